// The gradient-caption style: its gradient, its drop geometry over forms and
// tab controls, its options, and forms docked, tabbed and joined by drags.
#include <gtest/gtest.h>

#include <cmath>

#include "DockHostFixture.h"
#include "KxDockVIDStyle.h"
#include "TypInfo.h"
#include "vcl/ExtCtrls.h"

using namespace dockserver;

namespace {

// A style made as a form file makes it: with its options.
TKxDockVIDStyle* NewVID(TComponent* Owner) {
  // Plain new runs only the constructor, so AfterConstruction is called by hand before a test
  // reads the option objects. The owner passed in frees the style; the tests don't delete it.
  auto* S = new TKxDockVIDStyle(Owner);
  S->AfterConstruction();
  return S;
}

// ---------------------------------------------------------------------------
// The gradient
// ---------------------------------------------------------------------------
// The colour of band I of 256 from S to E, per channel.
TColor Band(TColor S, TColor E, Integer I) {
  // B - A is worked out as int, so a falling channel gets a negative step. From 200 to 0, band 128
  // is 200 + round(128 * -200 / 256) = 100. nearbyint takes halves to the even number by default,
  // so the rounding here must agree with the painter's exactly, not just to within one.
  auto Ch = [&](Byte A, Byte B) { return Byte(A + std::nearbyint(I * ((B - A) / 256.0))); };
  return TColor(RGB(Ch(GetRValue(S), GetRValue(E)), Ch(GetGValue(S), GetGValue(E)), Ch(GetBValue(S), GetBValue(E))));
}

TEST(DockVIDGradient, BandsCoverTheRectangleExactlyWithThePartsColours) {
  // One channel rises, one falls, and blue steps by exactly 0.5 a band, which puts every odd band
  // on a rounding tie: band 1 gives 0.5, rounded to 0, and band 3 gives 1.5, rounded to 2.
  const TColor S = TColor(RGB(10, 200, 0)), E = TColor(RGB(250, 0, 128));
  struct Case {
    // Lengths above 256 give each band at least one pixel; 100 and 7 leave many bands with no
    // pixel at all. Lengths that 256 does not divide make the band widths uneven.
    Integer Length;
    bool Vertical;
  } Cases[] = {{512, false}, {300, false}, {100, false}, {300, true}, {7, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Length << (C.Vertical ? " vertical" : " horizontal"));
    // The bitmap leaves two spare pixels at both ends of the gradient and one on either side,
    // filled with a marker colour, so that painting outside the rectangle can be seen.
    TBitmap B(C.Vertical ? 6 : C.Length + 4, C.Vertical ? C.Length + 4 : 6);
    B.Canvas()->Brush()->SetColor(clFuchsia);
    B.Canvas()->FillRect(TRect(0, 0, B.Width(), B.Height()));
    const TRect R = C.Vertical ? TRect(1, 2, 5, 2 + C.Length) : TRect(2, 1, 2 + C.Length, 5);
    PaintGradientBackground(B.Canvas(), R, S, E, C.Vertical);
    // Along counts from the start of the rectangle on a line through its inside, so -1 and
    // C.Length are the pixels just outside the two ends.
    auto At = [&](Integer Along) {
      return C.Vertical ? B.Canvas()->GetPixel(3, 2 + Along) : B.Canvas()->GetPixel(2 + Along, 3);
    };
    // Pixels per band, kept as a fraction. For length 100 it is 0.390625: bands 0 and 1 both start
    // at pixel 0 and band 2 rounds to pixel 1, so band 1 is the one seen at pixel 0.
    const double Step = C.Length / 256.0;
    for (Integer P = 0; P < C.Length; ++P) {
      // The band that owns pixel P is the last one starting at or before it.
      Integer I = 255;
      while (I > 0 && Integer(std::nearbyint(I * Step)) > P) --I;
      // ASSERT ends the test at the first wrong pixel, which is the useful one; an EXPECT would
      // repeat a shifted band for much of the length.
      ASSERT_EQ(At(P), Band(S, E, I)) << "pixel " << P;
    }
    EXPECT_EQ(At(-1), clFuchsia) << "nothing before the rectangle";
    EXPECT_EQ(At(C.Length), clFuchsia) << "nothing after it";
  }
  EXPECT_EQ(Band(S, E, 0), S);
  // Band 255 is 255/256 of the way: red stops at 10 + 239 = 249 instead of 250 and green at 1
  // instead of 0. A painter that divided by 255 would reach E and fail the loop above.
  EXPECT_NE(Band(S, E, 255), E) << "the last band is one step short of the end colour";
}

// The gradient drawn band by band with the canvas, as the reference.
void ReferenceBands(TCanvas* C, const TRect& R, TColor S, TColor E, bool Vertical) {
  // Only the axis along which the colour changes matters here; the other one is passed through to
  // FillRect whole.
  const Integer From = Vertical ? R.Top : R.Left, To = Vertical ? R.Bottom : R.Right;
  const double Step = (To - From) / 256.0;
  for (Integer I = 0; I < 256; ++I) {
    C->Brush()->SetColor(Band(S, E, I));
    // The offset is rounded before From is added, because ties go to the even number: offset 0.5
    // from 3 gives 3, while rounding 3.5 would give 4. A band's end is computed just like the next
    // band's start, so the bands leave no gap and don't overlap. When the rectangle is shorter
    // than 256, some bands have A equal to B and paint nothing.
    const Integer A = From + Integer(std::nearbyint(I * Step)),
                  B = std::min(To, From + Integer(std::nearbyint((I + 1) * Step)));
    C->FillRect(Vertical ? TRect(R.Left, A, R.Right, B) : TRect(A, R.Top, B, R.Bottom));
  }
}

// The rectangles stick out of the 50 by 24 bitmap or meet a clip region. The colours must still be
// counted from the rectangle's own start, not from the first visible pixel: with Left at -30 and a
// width of 100, pixel 0 already lies 30 percent into the gradient.
TEST(DockVIDGradient, ClippedOrOverhangingRectanglesMatchTheBandByBandFill) {
  const TColor S = TColor(RGB(0, 84, 227)), E = TColor(RGB(61, 149, 255));
  struct Case {
    TRect R;
    bool Vertical;
    bool Clip;
    bool Excluded;
  } Cases[] = {{TRect(-30, 2, 70, 9), false, false, false}, {TRect(3, -40, 9, 30), true, false, false},
               {TRect(0, 0, 60, 12), false, true, false},  {TRect(0, 0, 10, 40), true, true, false},
               {TRect(5, 1, 55, 20), false, false, true},  {TRect(2, 3, 13, 33), true, false, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.R.Left << "," << C.R.Top << (C.Vertical ? " vertical" : " horizontal"));
    // Both bitmaps get the same background and the same clip, so any difference between them comes
    // from the two ways of painting.
    TBitmap Got(50, 24), Want(50, 24);
    for (TBitmap* B : {&Got, &Want}) {
      B->Canvas()->Brush()->SetColor(clFuchsia);
      B->Canvas()->FillRect(TRect(0, 0, 50, 24));
      if (C.Clip) B->Canvas()->IntersectClipRect(TRect(7, 4, 31, 19));
      // Excluding a box from the middle leaves a clip region that is not a rectangle, so a painter
      // that looked at the clip's bounding box alone would paint over the hole.
      if (C.Excluded) B->Canvas()->ExcludeClipRect(TRect(10, 5, 20, 15));
    }
    PaintGradientBackground(Got.Canvas(), C.R, S, E, C.Vertical);
    ReferenceBands(Want.Canvas(), C.R, S, E, C.Vertical);
    // Read past the canvases' clips: what lies outside them must be untouched.
    Integer Fuchsia = 0;
    for (Integer Y = 0; Y < 24; ++Y) {
      // The rows are read as 32-bit pixels straight from the bitmap memory, which no clip region
      // affects; GetPixel on the canvas would be subject to the clip.
      const auto* G = static_cast<const uint32_t*>(Got.ScanLine(Y));
      const auto* W = static_cast<const uint32_t*>(Want.ScanLine(Y));
      for (Integer X = 0; X < 50; ++X) {
        ASSERT_EQ(G[X], W[X]) << X << "," << Y;
        // The mask drops the byte that holds no colour. Fuchsia reads the same with red and blue
        // swapped, and the gradient's green runs between 84 and 149, so no gradient pixel can be
        // counted as background.
        if ((G[X] & 0xFFFFFF) == 0xFF00FF) ++Fuchsia;
      }
    }
    // These two bounds keep the comparison from passing emptily, as it would if both ways painted
    // nothing or both covered the whole bitmap.
    EXPECT_GT(Fuchsia, 0) << "some background is left";
    EXPECT_LT(Fuchsia, 50 * 24) << "some gradient is drawn";
  }
}

TEST(DockVIDGradient, EqualColoursMakeOneUniformFillOfSystemColours) {
  TBitmap B(40, 10);
  PaintGradientBackground(B.Canvas(), TRect(0, 0, 40, 10), clBtnFace, clBtnFace, false);
  // clBtnFace is a system colour index and not an RGB value, so the painter has to resolve it
  // before it splits it into channels. The first, an inner and the last column must all show the
  // resolved colour.
  for (Integer X : {0, 17, 39}) EXPECT_EQ(B.Canvas()->GetPixel(X, 5), ColorToRGB(clBtnFace));
}

// ---------------------------------------------------------------------------
// Drop geometry
// ---------------------------------------------------------------------------
class DockVIDGeometry : public ::testing::Test {
 protected:
  // Target and Tabs get the same bounds, so the expected rectangles for both can be written in one
  // 500 by 400 client area. Without a bevel the panel's client area is its full size. The form is
  // shown and its messages handled before a test asks for screen positions.
  void SetUp() override {
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(50, 60, 700, 600);
    Target = new TPanel(Form);
    Target->SetParent(Form);
    Target->SetBevelOuter(bvNone);
    Target->SetBounds(20, 30, 500, 400);
    Tabs = new TKxDockCustomTabControl(Form);
    Tabs->SetParent(Form);
    Tabs->SetBounds(20, 30, 500, 400);
    // The dragged panel has an owner but no parent: the geometry tests use it for its width and
    // height.
    Dragged = new TPanel(Form);
    Dragged->SetBevelOuter(bvNone);
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override { delete Form; }
  // Both corners are mapped separately, which keeps the size, as client and screen coordinates
  // differ by a shift.
  TRect Screen(TControl* C, const TRect& R) {
    const TPoint A = C->ClientToScreen(R.TopLeft()), B = C->ClientToScreen(R.BottomRight());
    return TRect(A.X, A.Y, B.X, B.Y);
  }
  TForm* Form = nullptr;
  TPanel* Target = nullptr;
  TKxDockCustomTabControl* Tabs = nullptr;
  TPanel* Dragged = nullptr;
};

// The mouse positions sit next to the borders of the zones: 99 and 79 are the last pixels within a
// fifth of 500 and of 400, and 400 is the first of the right-hand fifth. The drop takes the
// dragged form's size, but at most half the target: a form 400 wide gets 250 of 500, one 120 wide
// gets its 120. In the corners left and right win over top and bottom.
TEST_F(DockVIDGeometry, RegionsAndRectanglesFollowTheMouse) {
  const Integer Cap = KxDockGetSysCaptionHeight();
  struct Case {
    const char* What;
    bool OverTabs;
    TPoint Mouse;
    Integer DragW, DragH;
    TAlign Align;
    TRect Rect;  // client coordinates of the target
  } Cases[] = {
      {"centre", false, {250, 200}, 120, 100, alNone, {}},
      {"title bar", false, {10, -1}, 120, 100, alClient, {0, -Cap, 500, 400}},
      {"left, narrow form", false, {10, 200}, 120, 100, alLeft, {0, 0, 120, 400}},
      {"left, wide form", false, {99, 200}, 400, 100, alLeft, {0, 0, 250, 400}},
      {"top", false, {250, 10}, 120, 100, alTop, {0, 0, 500, 100}},
      {"top, tall form", false, {250, 79}, 120, 300, alTop, {0, 0, 500, 200}},
      {"right", false, {490, 200}, 120, 100, alRight, {380, 0, 500, 400}},
      {"right, wide form", false, {400, 10}, 400, 100, alRight, {250, 0, 500, 400}},
      {"bottom", false, {250, 395}, 120, 100, alBottom, {0, 300, 500, 400}},
      {"bottom corner is left", false, {5, 395}, 120, 100, alLeft, {0, 0, 120, 400}},
      {"tab strip", true, {250, 400 - Cap}, 120, 100, alClient, {0, -Cap, 500, 400}},
      {"above the tab strip", true, {250, 399 - Cap}, 120, 100, alBottom, {100, 300, 400, 400 - Cap}},
      {"tab control centre", true, {250, 200}, 120, 100, alNone, {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    Dragged->SetBounds(0, 0, C.DragW, C.DragH);
    TControl* T = C.OverTabs ? static_cast<TControl*>(Tabs) : Target;
    // With alNone the rectangle must be left as it was, so it starts with a value that no case
    // expects.
    const TRect Sentinel(1, 2, 3, 4);
    TRect R = Sentinel;
    // The mouse goes in as client coordinates of the target, so y = -1 is on the title bar, while
    // the rectangle comes back in screen coordinates.
    EXPECT_EQ(ComputeVIDDockingRect(T, Dragged, R, C.Mouse), C.Align);
    EXPECT_EQ(R, C.Align == alNone ? Sentinel : Screen(T, C.Rect));
  }
  TRect R(1, 2, 3, 4);
  EXPECT_EQ(ComputeVIDDockingRect(nullptr, Dragged, R, TPoint(0, 0)), alNone);
  EXPECT_EQ(R, TRect(1, 2, 3, 4));
}

// ---------------------------------------------------------------------------
// Options and published defaults
// ---------------------------------------------------------------------------
Int64 DefaultOf(TObject* O, const char* Name) {
  PPropInfo P = GetPropInfo(O, Name);
  // EXPECT is used because ASSERT can't stand in a function that returns a value; a missing
  // property is reported and then read as 0 instead of dereferencing null.
  EXPECT_NE(P, nullptr) << Name;
  return P ? P->Default : 0;
}

TEST(DockVIDOptions, PublishedPropertiesCarryThePartsDefaults) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* S = NewVID(F.get());
  auto* C = S->VIDConjoinOption();
  auto* T = S->VIDTabOption();
  // The table below calls both options while it is being built, so a null pointer must end the
  // test here.
  ASSERT_TRUE(C && T);
  struct Case {
    TObject* O;
    const char* Name;
    // Default is what the type information declares and Now is the live value, read when the table
    // is built. A form file leaves out a property that equals its declared default, so the two
    // have to agree or the value would be lost on loading.
    Int64 Default;
    Int64 Now;
  } Cases[] = {
      {S, "AlwaysShowGrabber", NoDefault, S->GetAlwaysShowGrabber()},
      {C, "TextAlignment", taLeftJustify, C->GetTextAlignment()},
      {C, "ActiveTitleVerticalGradient", 0, C->GetActiveTitleVerticalGradient()},
      {C, "ActiveDockGrabber", 0, C->GetActiveDockGrabber()},
      {C, "InactiveTitleVerticalGradient", 0, C->GetInactiveTitleVerticalGradient()},
      {C, "TextEllipsis", 1, C->GetTextEllipsis()},
      {C, "SystemInfo", 1, C->GetSystemInfo()},
      {C, "GrabbersSize", 18, C->GetGrabbersSize()},
      {C, "SplitterWidth", 4, C->GetSplitterWidth()},
      {T, "ActiveSheetColor", clBtnFace, T->GetActiveSheetColor()},
      {T, "InactiveSheetColor", clBtnShadow, T->GetInactiveSheetColor()},
      {T, "HotTrackColor", clBlue, T->GetHotTrackColor()},
      {T, "ShowTabImages", 0, T->GetShowTabImages()},
      {T, "TabPosition", tpBottom, T->GetTabPosition()},
      {T, "ShowCloseButtonOnTabs", NoDefault, T->GetShowCloseButtonOnTabs()},
      {T, "ShowCloseButtonOnGrabber", 1, T->GetShowCloseButtonOnGrabber()},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    EXPECT_EQ(DefaultOf(K.O, K.Name), K.Default);
    // NoDefault marks a property that declares no default, so there is nothing to compare its
    // value with; those two are checked after the loop.
    if (K.Default != NoDefault) {
      EXPECT_EQ(K.Now, K.Default) << "starts at its default";
    }
  }
  EXPECT_FALSE(S->GetAlwaysShowGrabber());
  EXPECT_FALSE(T->GetShowCloseButtonOnTabs());
  // The system values of the caption.
  EXPECT_EQ(C->GetActiveTitleStartColor(), KxDockGetActiveTitleBeginColor());
  EXPECT_EQ(C->GetInactiveTitleEndColor(), KxDockGetInactiveTitleEndColor());
  EXPECT_TRUE(C->GetActiveFont()->GetStyle().Contains(fsBold));
  EXPECT_EQ(C->GetInactiveFont()->GetColor(), KxDockGetInactiveTitleFontColor());
  EXPECT_EQ(T->GetInactiveFont()->GetColor(), clWhite);
  for (const char* N : {"ActiveFont", "ActiveTitleStartColor", "InactiveTitleEndColor"})
    EXPECT_FALSE(IsStoredProp(C, GetPropInfo(C, N))) << N << " follows the system while SystemInfo is on";
}

TEST(DockVIDOptions, SystemInfoTurnsOffOnAnyChangeAndReloadsTheSystemValues) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* S = NewVID(F.get());
  auto* C = S->VIDConjoinOption();
  std::vector<bool> Told;
  // The handler records each value it is told. The test looks at the last one and not at the
  // count, so repeated notices are allowed.
  S->SystemInfoChange = [&](bool V) { Told.push_back(V); };
  C->SetGrabbersSize(20);
  EXPECT_FALSE(C->GetSystemInfo());
  C->SetGrabbersSize(18);
  EXPECT_FALSE(C->GetSystemInfo()) << "going back to 18 does not turn it on again";
  ASSERT_FALSE(Told.empty());
  EXPECT_FALSE(Told.back());
  // SystemInfo has to be on again here, or the colour change that follows could not be seen to
  // turn it off.
  C->SetSystemInfo(true);
  C->SetActiveTitleStartColor(clRed);
  EXPECT_FALSE(C->GetSystemInfo());
  EXPECT_TRUE(IsStoredProp(C, GetPropInfo(C, "ActiveTitleStartColor")));
  // This changes the font object itself and not a property of the option, and the reload must
  // reset that too.
  C->GetInactiveFont()->SetSize(20);
  C->SetSystemInfo(true);
  EXPECT_TRUE(C->GetSystemInfo());
  EXPECT_EQ(C->GetActiveTitleStartColor(), KxDockGetActiveTitleBeginColor()) << "the system values come back";
  EXPECT_NE(C->GetInactiveFont()->GetSize(), 20);
}

TEST(DockVIDOptions, AssignCopiesTheLookButNotTheCloseButtonFlags) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* A = (NewVID(F.get()))->VIDTabOption();
  auto* B = (NewVID(F.get()))->VIDTabOption();
  // Both flags are set to the opposite of what a new option has, so if Assign copied either of
  // them it would show in B.
  A->SetShowCloseButtonOnGrabber(false);
  A->SetShowCloseButtonOnTabs(true);
  A->SetHotTrackColor(clRed);
  A->SetTabPosition(tpTop);
  B->Assign(A);
  EXPECT_EQ(B->GetHotTrackColor(), clRed);
  EXPECT_EQ(B->GetTabPosition(), tpTop);
  EXPECT_TRUE(B->GetShowCloseButtonOnGrabber());
  EXPECT_FALSE(B->GetShowCloseButtonOnTabs());
  auto* CA = (NewVID(F.get()))->VIDConjoinOption();
  auto* CB = (NewVID(F.get()))->VIDConjoinOption();
  CA->SetTextAlignment(taCenter);
  CA->SetGrabbersSize(22);
  CB->Assign(CA);
  EXPECT_EQ(CB->GetTextAlignment(), taCenter);
  EXPECT_EQ(CB->GetGrabbersSize(), 22);
  EXPECT_FALSE(CB->GetSystemInfo());
}

// Going through a file must bring back SystemInfo as off together with the red colour: with it on,
// the title colours follow the system and the red would not last.
TEST(DockVIDOptions, ChangedValuesComeBackFromAFormFile) {
  for (bool Text : {false, true}) {
    SCOPED_TRACE(Text ? "text" : "binary");
    // The reader creates components from the class name in the file, so the class has to be
    // registered before ReadBack.
    RegisterClasses({TKxDockVIDStyle::StaticClass()});
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    F->SetName("F");
    auto* S = NewVID(F.get());
    S->SetName("Style");
    S->VIDConjoinOption()->SetActiveTitleEndColor(clRed);
    S->VIDTabOption()->SetTabPosition(tpTop);
    S->VIDTabOption()->SetShowCloseButtonOnGrabber(false);
    std::unique_ptr<TForm> Copy = ReadBack(F.get(), Text);
    auto* S2 = dynamic_cast<TKxDockVIDStyle*>(Copy->FindComponent("Style"));
    ASSERT_NE(S2, nullptr);
    EXPECT_EQ(S2->VIDConjoinOption()->GetActiveTitleEndColor(), clRed);
    EXPECT_FALSE(S2->VIDConjoinOption()->GetSystemInfo());
    EXPECT_EQ(S2->VIDTabOption()->GetTabPosition(), tpTop);
    EXPECT_FALSE(S2->VIDTabOption()->GetShowCloseButtonOnGrabber());
  }
}

// ---------------------------------------------------------------------------
// Drags in the style
// ---------------------------------------------------------------------------
class DockVIDDrags : public DockHosts {
 protected:
  // The base SetUp comes first, since Main and Server are used right after it. The style is owned
  // by Main and goes away with it.
  void SetUp() override {
    DockHosts::SetUp();
    VID = NewVID(Main);
    VID->SetName("VIDStyle");
    Server->SetDockStyle(VID);
    Pump();
  }
  TForm* Form(const char* Name, Integer X, Integer Y) {
    TForm* F = Big(Name, X, Y);
    // The form's own dock client gets the style as well as the server, so drops between floating
    // forms use it too.
    ClientOf(F)->SetDockStyle(VID);
    return F;
  }
  // F dragged by its caption onto Target's title bar.
  void OntoTitle(TForm* F, TForm* Target) {
    // Focusing F brings its window to the front, so that the press lands on its caption and not on
    // a window above it.
    F->SetFocus();
    Pump();
    Drag(CaptionOf(F), CaptionOf(Target));
  }
  TKxDockVIDStyle* VID = nullptr;
};

TEST_F(DockVIDDrags, TitleBarMakesTabsEdgesConjoinAndTheCentreNothing) {
  TForm* A = Form("A", 700, 100);
  TForm* B = Form("B", 700, 420);
  // The same pair of forms is first dropped on the centre and then on the title, so the different
  // results come from the drop point alone.
  DragOnto(B, A, A->ClientWidth() / 2, A->ClientHeight() / 2);
  EXPECT_EQ(B->HostDockSite(), nullptr) << "the centre of a form takes no drop";
  EXPECT_EQ(HostCount(), 0);
  // Elsewhere than before, so that the next press is no double click.
  B->SetBounds(740, 460, 280, 200);
  Pump();
  OntoTitle(B, A);
  TKxDockTabHostForm* Tabs = TabHostOf(A);
  ASSERT_NE(Tabs, nullptr);
  EXPECT_EQ(TabHostOf(B), Tabs);
  // The casts check that the host was built with this style's own page control, not just with some
  // tab control.
  EXPECT_TRUE(dynamic_cast<TKxDockVIDTabPageControl*>(Tabs->PageControl));
  TForm* C = Form("C", 100, 420);
  TForm* D = Form("D", 100, 100);
  DragOnto(D, C, 5, C->ClientHeight() / 2);
  TKxDockConjoinHostForm* Conjoin = ConjoinHostOf(C);
  ASSERT_NE(Conjoin, nullptr);
  EXPECT_TRUE(dynamic_cast<TKxDockVIDConjoinPanel*>(Conjoin->Panel));
  // Both forms now sit in one panel, so their Left values share an origin and can be compared.
  EXPECT_LT(D->Left(), C->Left()) << "D joins on the left";
}

TEST_F(DockVIDDrags, ADraggedConjoinHostBecomesPagesAfterTheTargetForm) {
  TForm* A = Form("A", 60, 100);
  TForm* B = Form("B", 60, 420);
  TForm* C = Form("C", 380, 420);
  // The conjoin host is built in two drops: B on the left edge of A, then C on the right edge of
  // the panel that holds both.
  DragOnto(B, A, 5, A->ClientHeight() / 2);
  TKxDockConjoinHostForm* Conjoin = ConjoinHostOf(A);
  ASSERT_NE(Conjoin, nullptr);
  Conjoin->SetBounds(60, 100, 400, 250);
  Pump();
  DragOnto(C, Conjoin->Panel, Conjoin->Panel->ClientWidth() - 4, 150);
  ASSERT_EQ(ConjoinHostOf(C), Conjoin);
  // The order is noted before the drag, because the drop takes the conjoin host apart and its
  // panel can't be asked afterwards.
  std::vector<TControl*> Order;
  for (Integer I = 0; I < Conjoin->Panel->DockClientCount(); ++I) Order.push_back(Conjoin->Panel->DockClients(I));
  TForm* D = Form("D", 700, 100);
  Conjoin->SetFocus();
  Pump();
  Drag(CaptionOf(Conjoin), CaptionOf(D));
  Pump();
  TKxDockTabHostForm* Tabs = TabHostOf(D);
  ASSERT_NE(Tabs, nullptr);
  // D's own page comes first and the three joined forms follow in the panel's order, so page I + 1
  // holds Order[I].
  ASSERT_EQ(Tabs->PageControl->GetCount(), 4);
  EXPECT_EQ(Tabs->PageControl->GetDockForm(0), D);
  for (Integer I = 0; I < 3; ++I) EXPECT_EQ(Tabs->PageControl->GetDockForm(I + 1), Order[size_t(I)]) << I;
  EXPECT_EQ(ConjoinHostOf(A), nullptr);
}

TEST_F(DockVIDDrags, ATabHostDroppedOnAFloatingTitleTakesTheFormAsFirstPage) {
  TForm* A = Form("A", 60, 100);
  TForm* B = Form("B", 60, 420);
  OntoTitle(B, A);
  TKxDockTabHostForm* Tabs = TabHostOf(A);
  ASSERT_NE(Tabs, nullptr);
  TForm* C = Form("C", 700, 100);
  // C's bounds are read while it still floats; once it is a page, its bounds are those inside the
  // host. The host must move to this place, as if it had replaced C.
  const TRect Was = C->BoundsRect();
  Tabs->SetFocus();
  Pump();
  Drag(CaptionOf(Tabs), CaptionOf(C));
  ASSERT_EQ(TabHostOf(C), Tabs);
  EXPECT_EQ(Tabs->PageControl->GetDockForm(0), C);
  EXPECT_EQ(Tabs->PageControl->GetCount(), 3);
  EXPECT_EQ(Tabs->BoundsRect(), Was);
}

TEST_F(DockVIDDrags, OverATabHostsTitleTheFeedbackShowsTheNewTab) {
  TForm* A = Form("A", 60, 100);
  TForm* B = Form("B", 60, 420);
  OntoTitle(B, A);
  TKxDockTabHostForm* Tabs = TabHostOf(A);
  ASSERT_NE(Tabs, nullptr);
  Tabs->SetBounds(60, 100, 400, 300);
  TForm* C = Form("C", 700, 100);
  C->SetFocus();
  Pump();
  // The drag is played step by step because Drag would also release the mouse, and the feedback
  // can be looked at only while the drag object exists.
  SimulateMouseDown(CaptionOf(C));
  Pump();
  // Moving away from the pressed point turns the press into a drag before the mouse reaches the
  // host's title.
  SimulateMouseMove(TPoint(CaptionOf(C).X - 40, CaptionOf(C).Y + 40));
  SimulateMouseMove(CaptionOf(Tabs));
  Pump();
  auto* D = dynamic_cast<TKxDockVIDDragDockObject*>(KxGlobalDockManager->DragObject());
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->DropAlign, alClient);
  auto* P = dynamic_cast<TKxDockVIDTabPageControl*>(Tabs->PageControl);
  EXPECT_EQ(D->DropTabControl, P);
  TKxAlphaBlendedForm* Tab = D->GetAlphaBlendedTab();
  EXPECT_TRUE(Tab->HandleAllocated() && IsWindowVisible(Tab->WindowHandle())) << "a tab shows where the form will appear";
  const TPoint Origin = P->ClientToScreen(TPoint(0, 0));
  // The feedback windows are placed in screen coordinates, so the page control's origin is mapped
  // to the screen first.
  EXPECT_EQ(Tab->Left(), Origin.X + P->GetTabLeftOffset());
  EXPECT_EQ(Tab->Top() + Tab->Height(), Origin.Y + P->Height()) << "at the bottom, where the tabs are";
  EXPECT_EQ(D->FeedbackForm()->Top() + D->FeedbackForm()->Height(), Tab->Top()) << "the page area above it";
  // Releasing far from the forms ends the drag without a drop, so C must not have become a page
  // just by showing the feedback.
  SimulateMouseUp(TPoint(300, 900));
  Pump();
  EXPECT_EQ(TabHostOf(C), nullptr);
}

TEST_F(DockVIDDrags, ADragStartsAndEndsWithoutAnEarlierDropRectangle) {
  TForm* A = Form("A", 700, 100);
  TForm* B = Form("B", 700, 420);
  A->SetFocus();
  Pump();
  // The last drop rectangle is shared by all drags, so a stale one is planted here to show that
  // starting a drag clears it.
  KxDockVIDSetLastDockRect(TRect(1, 2, 300, 400));
  SimulateMouseDown(CaptionOf(B));
  Pump();
  SimulateMouseMove(TPoint(CaptionOf(B).X + 40, CaptionOf(B).Y + 40));
  Pump();
  ASSERT_NE(KxGlobalDockManager->DragObject(), nullptr);
  EXPECT_TRUE(dynamic_cast<TKxDockVIDDragDockObject*>(KxGlobalDockManager->DragObject()));
  EXPECT_TRUE(KxDockVIDLastDockRect().IsEmpty()) << "a new drag forgets the last one's rectangle";
  SimulateMouseMove(CaptionOf(A));
  Pump();
  EXPECT_FALSE(KxDockVIDLastDockRect().IsEmpty()) << "over a title bar the drop rectangle is kept";
  // Leaving the title bar before the release makes this a drop on nothing, after which the kept
  // rectangle must be empty again.
  SimulateMouseMove(TPoint(300, 900));
  Pump();
  SimulateMouseUp(TPoint(300, 900));
  Pump();
  EXPECT_TRUE(KxDockVIDLastDockRect().IsEmpty());
  EXPECT_TRUE(PtInRect(B->BoundsRect(), TPoint(300, 900))) << "dropped on no site, the form floats under the mouse";
}

}  // namespace
