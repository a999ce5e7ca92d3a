// The styled tab and page controls: switching by click and keyboard, the
// native insert's answer, glyph assignment, tab colours, the painted tabs
// and form-file round trips.
#include <gtest/gtest.h>

#include <memory>

#include "../support/FormSupport.h"
#include "CrvSupport.h"
#include "KxcPage.h"
#include "KxcTab.h"
#include "KxcUtils.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Windows.h"

using namespace crvtest;
using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

struct TTabFormFixture : ::testing::Test {
  TForm* Form = nullptr;
  void SetUp() override {
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 420, 300);
  }
  void TearDown() override { delete Form; }
  TKxcTabControl* MakeTabs(std::initializer_list<const char*> Captions) {
    auto* T = new TKxcTabControl(Form);
    T->SetParent(Form);
    T->SetBounds(10, 10, 380, 200);
    for (const char* C : Captions) T->Tabs()->Add(C);
    return T;
  }
  void Show() {
    Form->Show();
    Pump();
  }
};

TColor TabPixelAt(TControl* C, const TPoint& P) {
  TBitmap B(C->GetWidth(), C->GetHeight());
  static_cast<TWinControl*>(C)->PaintTo(B.Canvas(), 0, 0);
  return B.Canvas()->GetPixel(P.X, P.Y);
}

TPoint TabCentre(TCustomTabControl* T, Integer Index) {
  TRect R = T->TabRect(Index);
  return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
}

// A strip of N solid 16 x 16 images.
std::unique_ptr<TImageList> TabGlyphs(Integer N) {
  auto L = std::make_unique<TImageList>(nullptr);
  for (Integer I = 0; I < N; ++I) {
    auto B = Filled(16, 16, TColor(0x10 * (I + 1)));
    L->Add(B.get(), nullptr);
  }
  return L;
}

// ---------------------------------------------------------------------------
// Switching tabs
// ---------------------------------------------------------------------------
TEST_F(TTabFormFixture, ClickAndKeysSwitchTabs) {
  TKxcTabControl* T = MakeTabs({"One", "Two", "Three"});
  T->SetTabStop(true);
  Integer Changes = 0;
  T->OnChange = [&](TObject*) { ++Changes; };
  Show();
  SimulateClick(At(T, TabCentre(T, 1).X, TabCentre(T, 1).Y));
  Pump();
  EXPECT_EQ(T->TabIndex(), 1);
  EXPECT_EQ(Changes, 1);
  ASSERT_TRUE(T->Focused());
  SimulateKeyPress(VK_RIGHT);
  Pump();
  EXPECT_EQ(T->TabIndex(), 2);
  SimulateKeyPress(VK_LEFT);
  SimulateKeyPress(VK_LEFT);
  Pump();
  EXPECT_EQ(T->TabIndex(), 0);
  EXPECT_EQ(Changes, 4);
}

TEST_F(TTabFormFixture, PageControlSwitchesPagesByClickAndCtrlTab) {
  auto* P = new TKxcPageControl(Form);
  P->SetParent(Form);
  P->SetBounds(10, 10, 380, 200);
  TTabSheet* Sheets[3];
  for (Integer I = 0; I < 3; ++I) {
    Sheets[I] = new TTabSheet(Form);
    Sheets[I]->SetPageControl(P);
    Sheets[I]->SetText("Page " + std::to_string(I));
  }
  auto* E = new TEdit(Form);
  E->SetParent(Sheets[0]);
  P->SetActivePage(Sheets[0]);
  Show();
  SimulateClick(At(P, TabCentre(P, 2).X, TabCentre(P, 2).Y));
  Pump();
  EXPECT_EQ(P->ActivePage(), Sheets[2]);
  P->SetActivePage(Sheets[0]);
  Pump();
  E->SetFocus();
  Pump();
  SimulateKeyPress(VK_TAB, false, true);
  Pump();
  EXPECT_EQ(P->ActivePage(), Sheets[1]);
}

// ---------------------------------------------------------------------------
// The native insert
// ---------------------------------------------------------------------------
TEST_F(TTabFormFixture, InsertAnswersWhatTheNativeControlDid) {
  TKxcTabControl* T = MakeTabs({"A", "B"});
  auto Glyphs = TabGlyphs(4);
  T->SetGlyphs(Glyphs.get());
  String Text = "C";
  TTCItem Item;
  Item.mask = TCIF_TEXT;
  Item.pszText = Text.data();
  // A failed insert is reported as a failure, and adds nothing.
  EXPECT_EQ(T->Perform(TCM_INSERTITEM, WPARAM(-1), LPARAM(&Item)), -1);
  EXPECT_EQ(T->Perform(TCM_INSERTITEM, 0, 0), -1);
  EXPECT_EQ(T->Tabs()->Count(), 2);
  // An index past the end lands at the end: the answer and the glyph follow
  // the tab where it went.
  EXPECT_EQ(T->Perform(TCM_INSERTITEM, 50, LPARAM(&Item)), 2);
  EXPECT_EQ(T->GetGlyphIndex(2), 2);
  EXPECT_EQ(T->Tabs()->Get(2), "C");
  EXPECT_EQ(T->Perform(TCM_INSERTITEM, 0, LPARAM(&Item)), 0);
  EXPECT_EQ(T->GetGlyphIndex(0), 0);
  // The strings route reports it too.
  EXPECT_THROW(T->Tabs()->Insert(-1, "X"), Exception);
  EXPECT_EQ(T->Tabs()->Count(), 4);
}

// ---------------------------------------------------------------------------
// Glyphs and colours
// ---------------------------------------------------------------------------
TEST_F(TTabFormFixture, GlyphsGoToTabsThatHaveAnImageOfTheirIndex) {
  TKxcTabControl* T = MakeTabs({"0", "1", "2", "3", "4"});
  auto Three = TabGlyphs(3);
  T->SetGlyphs(Three.get());
  // Tabs 3 and 4 keep the images the framework gave them (their index).
  const Integer Want[] = {0, 1, 2, 3, 4};
  for (Integer I = 0; I < 5; ++I) EXPECT_EQ(T->GetGlyphIndex(I), Want[I]) << I;
  T->SetSingleGlyph(true);
  for (Integer I = 0; I < 5; ++I) EXPECT_EQ(T->GetGlyphIndex(I), 0) << I;
  // Tabs that have their own image keep it when another list comes.
  T->SetGlyphIndex(1, 2);
  auto Other = TabGlyphs(5);
  T->SetGlyphs(Other.get());
  EXPECT_EQ(T->GetGlyphIndex(1), 2);
  EXPECT_EQ(T->GetGlyphIndex(3), 0);
  // An empty list or an empty control changes no tab.
  TKxcTabControl* Empty = MakeTabs({});
  auto None = TabGlyphs(0);
  Empty->SetGlyphs(None.get());
  EXPECT_EQ(Empty->GetGlyphIndex(0), -1);
  // A list freed under the control is let go.
  Three.reset();
  Other.reset();
  EXPECT_EQ(T->GetGlyphs(), nullptr);
  EXPECT_EQ(T->GetGlyphIndex(0), -1);
}

TEST_F(TTabFormFixture, TabColorsHaveAHundredSlots) {
  TKxcTabControl* T = MakeTabs({"A"});
  for (Integer I : {-1, 100, 1000}) {
    T->SetTabColor(I, clRed);
    EXPECT_EQ(T->GetTabColor(I), TColor(-1)) << I;
  }
  T->SetTabColor(99, clRed);
  EXPECT_EQ(T->GetTabColor(99), clRed);
}

TEST_F(TTabFormFixture, SideSetsTheCaptionDirection) {
  TKxcTabControl* T = MakeTabs({"A"});
  const struct {
    TcrvSide Side;
    TcrvLabelDir Dir;
  } Cases[] = {{fsdLeft, fldDownUp}, {fsdRight, fldUpDown}, {fsdBottom, fldLeftRight}, {fsdTop, fldLeftRight}};
  for (const auto& C : Cases) {
    T->SetTabsPosition(C.Side);
    EXPECT_EQ(T->GetFontDirection(), C.Dir) << C.Side;
    EXPECT_EQ(T->NormalFont()->GetOrientation(), C.Dir == fldDownUp ? 900 : C.Dir == fldUpDown ? -900 : 0);
  }
  // Without the automatic option the direction stays.
  T->SetOptions(TcrvTabOptions{ftoExcludeGlyphs});
  T->SetTabsPosition(fsdLeft);
  EXPECT_EQ(T->GetFontDirection(), fldLeftRight);
  // Buttons stand on top only: the refusal leaves the control as it was.
  EXPECT_THROW(T->SetLookLikeButtons(true), Exception);
  EXPECT_FALSE(T->GetLookLikeButtons());
}

// ---------------------------------------------------------------------------
// Painted tabs
// ---------------------------------------------------------------------------
TEST_F(TTabFormFixture, TabsArePaintedInTheirStateAndColour) {
  auto* P = new TKxcPageControl(Form);
  P->SetParent(Form);
  P->SetBounds(10, 10, 380, 200);
  for (Integer I = 0; I < 3; ++I) {
    auto* S = new TTabSheet(Form);
    S->SetPageControl(P);
    S->SetText("");
  }
  P->SetActivePageIndex(0);
  Show();
  // The page control's styles: the selected tab in button face, the others
  // in button shadow.
  EXPECT_EQ(TabPixelAt(P, TabCentre(P, 0)), Rgb(clBtnFace));
  EXPECT_EQ(TabPixelAt(P, TabCentre(P, 1)), Rgb(clBtnShadow));
  P->SetTabColor(2, clRed);
  EXPECT_EQ(TabPixelAt(P, TabCentre(P, 2)), Rgb(clRed));
  // The item colour event wins over the table.
  P->OnGetItemColor = [](TObject*, Integer Index, TColor& C) {
    if (Index == 2) C = clLime;
  };
  EXPECT_EQ(TabPixelAt(P, TabCentre(P, 2)), Rgb(clLime));
  // A disabled control draws its selected tab with the normal style.
  P->SetEnabled(false);
  EXPECT_EQ(TabPixelAt(P, TabCentre(P, 0)), Rgb(clBtnShadow));
}

TEST_F(TTabFormFixture, WallpaperFillsTheTabs) {
  TKxcTabControl* T = MakeTabs({"", ""});
  auto W = Filled(8, 8, clYellow);
  T->GetWallpaper()->SetBitmap(W.get());
  T->GetTabStyle()->SetBackgrColor(clRed);
  Show();
  // Filled captions are drawn transparent: the wallpaper, not the fill.
  EXPECT_EQ(TabPixelAt(T, TabCentre(T, 1)), Rgb(clYellow));
  T->GetWallpaper()->SetFillCaptions(false);
  EXPECT_EQ(TabPixelAt(T, TabCentre(T, 1)), Rgb(clRed));
  // A picture control of another owner, freed under the control.
  auto* Picture = new TImage(nullptr);
  Picture->GetPicture()->SetGraphic(Filled(8, 8, clLime).get());
  T->GetWallpaper()->SetImage(Picture);
  T->GetWallpaper()->SetFillCaptions(true);
  EXPECT_EQ(TabPixelAt(T, TabCentre(T, 1)), Rgb(clLime));
  delete Picture;
  EXPECT_EQ(T->GetWallpaper()->GetImage(), nullptr);
  EXPECT_EQ(TabPixelAt(T, TabCentre(T, 1)), Rgb(clYellow));
}

// The two button-face lines a selected tab on the right or bottom draws
// along its inner edge, and the frame of tabs on top.
TEST(CrvDrawOwnTab, FrameAndInnerLinesBySide) {
  TBitmap B(60, 40);
  TDrawItemStruct Req;
  Req.CtlType = ODT_TAB;
  Req.hDC = B.Canvas()->GetHandle();
  Req.rcItem = TRect(10, 5, 50, 35);
  TKxcTabStyle Style;
  Style.SetBackgrColor(clRed);
  TDRAWTABSTRUCT S;
  S.DrawItemStruct = &Req;
  S.Style = &Style;
  S.BackgrColor = clRed;
  S.TabsCount = 1;
  auto Reset = [&] { B.Canvas()->Brush()->SetColor(clBlack), B.Canvas()->FillRect(TRect(0, 0, 60, 40)); };
  Req.itemState = ODS_SELECTED;
  S.Position = fsdRight;
  Reset();
  DrawOwnTab(S);
  // The frame covers them but for the end the frame leaves free.
  EXPECT_EQ(Px(B, 10, 32), Rgb(clBtnFace));
  EXPECT_EQ(Px(B, 11, 32), Rgb(clBtnFace));
  EXPECT_EQ(Px(B, 12, 32), Rgb(clBlack));
  EXPECT_EQ(Px(B, 10, 20), Rgb(clRed));
  S.Position = fsdBottom;
  Reset();
  DrawOwnTab(S);
  EXPECT_EQ(Px(B, 10, 5), Rgb(clBtnFace));
  EXPECT_EQ(Px(B, 12, 6), Rgb(clBtnFace));
  EXPECT_EQ(Px(B, 10, 7), Rgb(clBlack));
  EXPECT_EQ(Px(B, 30, 6), Rgb(clRed));
  // Tabs on top: unselected from the item's top + 2 to its bottom, left +1
  // and right -2 (the fill reaches one pixel beyond the box).
  S.Position = fsdTop;
  Req.itemState = 0;
  Reset();
  DrawOwnTab(S);
  EXPECT_EQ(Px(B, 30, 6), Rgb(clBlack));
  EXPECT_EQ(Px(B, 30, 7), Rgb(clRed));
  EXPECT_EQ(Px(B, 10, 20), Rgb(clBlack));
  EXPECT_EQ(Px(B, 11, 20), Rgb(clRed));
  Req.itemState = ODS_SELECTED;
  Reset();
  DrawOwnTab(S);
  EXPECT_EQ(Px(B, 12, 20), Rgb(clBlack));
  EXPECT_EQ(Px(B, 13, 20), Rgb(clRed));
  EXPECT_EQ(Px(B, 30, 34), Rgb(clBlack));
  // No request, no drawing.
  S.DrawItemStruct = nullptr;
  Reset();
  DrawOwnTab(S);
  EXPECT_EQ(CountColor(B, clBlack, TRect(0, 0, 60, 40)), 60 * 40);
}

// ---------------------------------------------------------------------------
// Form files
// ---------------------------------------------------------------------------
TEST_F(TTabFormFixture, RoundTripKeepsTheStylesAndOptions) {
  TKxcTabControl* T = MakeTabs({"A", "B"});
  T->SetName("CrvTabs");
  const String Plain = ComponentToString(T);
  SCOPED_TRACE(Plain);
  // Defaults are not written; the options always are.
  EXPECT_EQ(Plain.find(" LookLikeButtons"), String::npos);
  EXPECT_EQ(Plain.find(" FontDirection"), String::npos);
  EXPECT_NE(Plain.find("Options = [ftoAutoFontDirection, ftoExcludeGlyphs]"), String::npos);
  T->GetTabStyle()->SetBackgrColor(clNavy);
  T->GetTabSelectedStyle()->SetCaptionHAlign(fhaRight);
  T->GetWallpaper()->SetFillClient(true);
  T->SetOptions(TcrvTabOptions{ftoWordWrap});
  T->SetTabsPosition(fsdLeft);
  T->SetFontDirection(fldLeftRight);
  T->SetDrawGlyphsOption(fwoTile);
  const String Text = ComponentToString(T);
  auto Owned = std::make_unique<TKxcTabControl>(nullptr);
  TKxcTabControl* U = Owned.get();
  StringToComponent(U, Text);
  EXPECT_EQ(U->GetTabStyle()->GetBackgrColor(), clNavy);
  EXPECT_EQ(U->GetTabSelectedStyle()->GetCaptionHAlign(), fhaRight);
  EXPECT_TRUE(U->GetWallpaper()->GetFillClient());
  EXPECT_EQ(U->GetOptions(), TcrvTabOptions{ftoWordWrap});
  EXPECT_EQ(U->GetTabsPosition(), fsdLeft);
  EXPECT_EQ(U->GetFontDirection(), fldLeftRight);
  EXPECT_EQ(U->GetDrawGlyphsOption(), fwoTile);
  EXPECT_EQ(U->Tabs()->Count(), 2);
  // Loading does not turn the direction by the side, even with the option.
  T->SetOptions(TcrvTabOptions{ftoAutoFontDirection});
  T->SetFontDirection(fldRightLeft);
  auto OwnedV = std::make_unique<TKxcTabControl>(nullptr);
  TKxcTabControl* V = OwnedV.get();
  StringToComponent(V, ComponentToString(T));
  EXPECT_EQ(V->GetFontDirection(), fldRightLeft);
  EXPECT_EQ(V->NormalFont()->GetOrientation(), -1800);
}

TEST_F(TTabFormFixture, PageControlRoundTripKeepsItsStyleDefaults) {
  auto* P = new TKxcPageControl(Form);
  P->SetName("CrvPages");
  EXPECT_EQ(P->GetTabStyle()->GetBackgrColor(), clBtnShadow);
  EXPECT_EQ(P->GetTabStyle()->GetFont()->GetColor(), clBtnHighlight);
  EXPECT_EQ(P->GetTabSelectedStyle()->GetCaptionHAlign(), fhaCenter);
  EXPECT_EQ(P->GetTabStyle()->GetFont()->GetName(), "Arial");
  P->GetTabSelectedStyle()->SetBevelOuter(bvRaised);
  auto Q = std::make_unique<TKxcPageControl>(nullptr);
  StringToComponent(Q.get(), ComponentToString(P));
  EXPECT_EQ(Q->GetTabSelectedStyle()->GetBevelOuter(), bvRaised);
  EXPECT_EQ(Q->GetTabStyle()->GetBackgrColor(), clBtnShadow);
}

}  // namespace
