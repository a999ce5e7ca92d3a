// Tab and page controls, status and progress bars, the date-time picker,
// the hot-key edit and up-down buttons, driven by simulated input.
#include "ControlsTestSupport.h"
#include "DateUtils.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

class ComCtrlsTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 420, 320);
    F->SetColor(clBtnFace);
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  template <class T>
  T* Add(Integer X, Integer Y, TWinControl* Parent = nullptr) {
    auto* C = new T(F);
    C->SetParent(Parent ? Parent : F);
    C->SetLeft(X);
    C->SetTop(Y);
    return C;
  }
  TTabSheet* Sheet(TPageControl* P, const char* Caption) {
    auto* S = new TTabSheet(F);
    S->SetPageControl(P);
    S->SetCaption(Caption);
    return S;
  }
  // A point inside a tab, in screen coordinates.
  TPoint TabPoint(TCustomTabControl* C, Integer Index) {
    TRect R = C->TabRect(Index);
    return C->ClientToScreen(TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
  }
  TForm* F = nullptr;
};

// ---------------------------------------------------------------------------
// Page control
// ---------------------------------------------------------------------------
TEST_F(ComCtrlsTest, PagesSwitchByClickAndCtrlTabAndOnChangingVetoes) {
  auto* P = Add<TPageControl>(10, 10);
  auto* A = Sheet(P, "&Alpha");
  auto* B = Sheet(P, "Beta");
  auto* C = Sheet(P, "Gamma");
  auto* EditA = Add<TEdit>(10, 10, A);
  Add<TEdit>(10, 10, B);
  // The first page becomes active by itself; the others wait hidden.
  EXPECT_EQ(P->ActivePage(), A);
  EXPECT_TRUE(A->GetVisible());
  EXPECT_FALSE(B->GetVisible());
  EXPECT_EQ(P->PageCount(), 3);
  EXPECT_EQ(C->TabIndex(), 2);
  bool Allow = true;
  std::vector<std::string> Events;
  P->OnChanging = TTabChangingEvent([&](TObject*, bool& AllowChange) {
    Events.push_back("changing");
    AllowChange = Allow;
  });
  P->OnChange = TNotifyEvent([&](TObject*) { Events.push_back("change"); });
  F->Show();
  EditA->SetFocus();
  Pump();

  SimulateClick(TabPoint(P, 1));
  Pump();
  EXPECT_EQ(P->ActivePage(), B);
  EXPECT_TRUE(B->GetVisible());
  EXPECT_FALSE(A->GetVisible());
  EXPECT_EQ(Events, (std::vector<std::string>{"changing", "change"}));

  // Ctrl+Tab goes on, Ctrl+Shift+Tab back, wrapping at the ends.
  static_cast<TWinControl*>(B->Controls(0))->SetFocus();
  Pump();
  SimulateKeyPress(VK_TAB, false, true);
  Pump();
  EXPECT_EQ(P->ActivePage(), C);
  SimulateKeyPress(VK_TAB, false, true);
  Pump();
  EXPECT_EQ(P->ActivePage(), A);
  SimulateKeyPress(VK_TAB, true, true);
  Pump();
  EXPECT_EQ(P->ActivePage(), C);

  // A veto keeps the page, for clicks and keys alike.
  Allow = false;
  Events.clear();
  SimulateClick(TabPoint(P, 0));
  SimulateKeyPress(VK_TAB, false, true);
  Pump();
  EXPECT_EQ(P->ActivePage(), C);
  EXPECT_EQ(Events, (std::vector<std::string>{"changing", "changing"}));

  // Setting the page from code tells neither event.
  Events.clear();
  P->SetActivePageIndex(1);
  EXPECT_EQ(P->ActivePage(), B);
  EXPECT_EQ(P->TabIndex(), 1);
  EXPECT_TRUE(Events.empty());
  // The accelerator of a tab selects it.
  Allow = true;
  SimulateKeyPress('A', false, false, true);
  Pump();
  EXPECT_EQ(P->ActivePage(), A);
}

TEST_F(ComCtrlsTest, HiddenTabsAreSkippedAndRemovingPagesKeepsOrder) {
  auto* P = Add<TPageControl>(10, 10);
  auto* A = Sheet(P, "A");
  auto* B = Sheet(P, "B");
  auto* C = Sheet(P, "C");
  auto* D = Sheet(P, "D");
  B->SetTabVisible(false);
  EXPECT_EQ(B->TabIndex(), -1);
  EXPECT_EQ(C->TabIndex(), 1);
  EXPECT_EQ(P->Tabs()->Count(), 3);
  EXPECT_EQ(P->FindNextPage(A, true, true), C);
  EXPECT_EQ(P->FindNextPage(A, true, false), B);
  EXPECT_EQ(P->FindNextPage(A, false, true), D);
  EXPECT_EQ(P->FindNextPage(nullptr, true, true), A);
  P->SelectNextPage(true);
  EXPECT_EQ(P->ActivePage(), C);
  // The tab of a page follows its page index.
  D->SetPageIndex(0);
  EXPECT_EQ(P->Pages(0), D);
  EXPECT_EQ(P->Tabs()->Get(0), "D");
  EXPECT_EQ(P->ActivePage(), C);
  EXPECT_EQ(P->TabIndex(), C->TabIndex());
  EXPECT_THROW(D->SetPageIndex(4), EListError);
  EXPECT_THROW(P->Pages(9), EListError);
  // Freeing a page in the background leaves the active one; freeing the
  // active page shows the next.
  delete A;
  EXPECT_EQ(P->ActivePage(), C);
  EXPECT_EQ(P->Tabs()->Get(P->TabIndex()), "C");
  delete C;
  EXPECT_EQ(P->ActivePage(), D);
  EXPECT_TRUE(D->GetVisible());
  // A sheet given another parent leaves the page control.
  D->SetParent(F);
  EXPECT_EQ(D->PageControl(), nullptr);
  EXPECT_EQ(P->PageCount(), 1);
  EXPECT_EQ(P->ActivePage(), nullptr);
  B->SetTabVisible(true);
  EXPECT_EQ(P->ActivePage(), B);
}

TEST_F(ComCtrlsTest, TabHitTestingAndTheDisplayArea) {
  auto* P = Add<TPageControl>(0, 0);
  P->SetBounds(0, 0, 300, 200);
  F->Show();  // children align once there are windows
  auto* A = Sheet(P, "First");
  Sheet(P, "Second");
  TRect R0 = P->TabRect(0), R1 = P->TabRect(1);
  EXPECT_LT(R0.Right, R1.Right);
  EXPECT_GE(R0.Top, 0);
  EXPECT_EQ(P->IndexOfTabAt(R1.Left + 3, (R1.Top + R1.Bottom) / 2), 1);
  EXPECT_EQ(P->IndexOfTabAt(150, 150), -1);
  EXPECT_EQ(P->IndexOfTabAt(-5, 5), -1);
  EXPECT_TRUE(P->GetHitTestInfoAt(150, 150).Contains(htNowhere));
  EXPECT_TRUE(P->GetHitTestInfoAt(-5, 5).Empty());
  THitTests OnLabel = P->GetHitTestInfoAt((R1.Left + R1.Right) / 2, (R1.Top + R1.Bottom) / 2);
  EXPECT_TRUE(OnLabel.Contains(htOnItem));
  EXPECT_TRUE(OnLabel.Contains(htOnLabel));
  // Sheets fill the display area below the tabs, inside the border.
  TRect D = P->DisplayRect();
  EXPECT_GE(D.Top, R0.Bottom);
  EXPECT_EQ(A->BoundsRect(), D);
  P->SetTabPosition(tpBottom);
  TRect B0 = P->TabRect(0);
  EXPECT_GE(B0.Top, A->BoundsRect().Bottom);
  EXPECT_EQ(A->BoundsRect(), P->DisplayRect());
  P->SetTabPosition(tpLeft);
  EXPECT_TRUE(P->GetMultiLine());
  EXPECT_THROW(P->SetMultiLine(false), EListError);
  EXPECT_LE(P->TabRect(0).Right, A->Left());
  EXPECT_THROW(P->SetStyle(tsButtons), EInvalidOperation);
  EXPECT_THROW(P->SetTabWidth(-1), EInvalidOperation);
  // Many tabs on one line scroll; on several lines they wrap.
  P->SetTabPosition(tpTop);
  P->SetMultiLine(false);
  for (Integer I = 0; I < 12; ++I) Sheet(P, "Another page");
  EXPECT_EQ(P->RowCount(), 1);
  EXPECT_TRUE(P->TabRect(0).Right > 0);
  P->SetActivePageIndex(13);
  EXPECT_TRUE(P->TabRect(0).IsEmpty());  // scrolled out to show the last tab
  P->SetMultiLine(true);
  EXPECT_GT(P->RowCount(), 1);
  // The row of the selected tab lies next to the pages.
  EXPECT_LT(P->TabRect(0).Bottom, P->TabRect(13).Bottom);
  EXPECT_LE(P->TabRect(13).Bottom, P->DisplayRect().Top);
  P->SetActivePageIndex(0);
  EXPECT_GT(P->TabRect(0).Bottom, P->TabRect(13).Bottom);
  EXPECT_EQ(P->ActivePage()->BoundsRect(), P->DisplayRect());
}

TEST_F(ComCtrlsTest, PageControlWithSheetsStreamsThroughTheFormText) {
  RegisterClasses({TPageControl::StaticClass(), TTabSheet::StaticClass(), TEdit::StaticClass(),
                   TStatusBar::StaticClass(), TStatusPanel::StaticClass(), TTabControl::StaticClass(),
                   TDateTimePicker::StaticClass()});
  auto* P = Add<TPageControl>(5, 5);
  P->SetName("Pages");
  auto* A = Sheet(P, "General");
  A->SetName("GeneralSheet");
  auto* B = Sheet(P, "Advanced");
  B->SetName("AdvancedSheet");
  B->SetImageIndex(3);
  auto* H = Sheet(P, "Hidden");
  H->SetName("HiddenSheet");
  H->SetTabVisible(false);
  auto* E = Add<TEdit>(8, 8, B);
  E->SetName("Edit1");
  E->SetText("on the second page");
  auto* SB = Add<TStatusBar>(0, 0);
  SB->SetName("Status");
  SB->Panels()->Add()->SetText("Ready");
  SB->Panels()->Items(0)->SetWidth(80);
  SB->Panels()->Add()->SetBevel(pbRaised);
  P->SetActivePage(B);
  auto* TC = Add<TTabControl>(300, 5);
  TC->SetName("Tabs1");
  TC->Tabs()->Add("North");
  TC->Tabs()->Add("South");
  TC->SetTabIndex(1);
  auto* DP = Add<TDateTimePicker>(300, 200);
  DP->SetName("When");
  DP->SetDateTime(EncodeDate(2021, 4, 5) + EncodeTime(6, 7, 8, 0));
  DP->SetKind(dtkTime);

  TMemoryStream M;
  M.WriteComponent(F);
  M.SetPosition(0);
  TStringStream Text;
  ObjectBinaryToText(&M, &Text);
  String T = Text.DataString();
  EXPECT_NE(T.find("ActivePage = AdvancedSheet"), String::npos) << T;
  EXPECT_NE(T.find("object HiddenSheet: TTabSheet"), String::npos);
  EXPECT_NE(T.find("TabVisible = False"), String::npos);
  EXPECT_EQ(T.find("PageIndex"), String::npos);  // implied by the order
  EXPECT_NE(T.find("Bevel = pbRaised"), String::npos);

  std::unique_ptr<TForm> G(CreateNewForm<TForm>(nullptr));
  TStringStream In(T), Bin;
  ObjectTextToBinary(&In, &Bin);
  Bin.SetPosition(0);
  Bin.ReadComponent(G.get());
  auto* RP = dynamic_cast<TPageControl*>(G->FindComponent("Pages"));
  ASSERT_NE(RP, nullptr);
  ASSERT_EQ(RP->PageCount(), 3);
  EXPECT_EQ(RP->Pages(0)->GetName(), "GeneralSheet");
  EXPECT_EQ(RP->Pages(1)->GetText(), "Advanced");
  EXPECT_EQ(RP->Pages(1)->GetImageIndex(), 3);
  EXPECT_FALSE(RP->Pages(2)->GetTabVisible());
  EXPECT_EQ(RP->Tabs()->Count(), 2);
  EXPECT_EQ(RP->ActivePage(), RP->Pages(1));
  EXPECT_TRUE(RP->Pages(1)->GetVisible());
  EXPECT_FALSE(RP->Pages(0)->GetVisible());
  auto* RE = dynamic_cast<TEdit*>(G->FindComponent("Edit1"));
  ASSERT_NE(RE, nullptr);
  EXPECT_EQ(RE->Parent(), RP->Pages(1));
  auto* RS = dynamic_cast<TStatusBar*>(G->FindComponent("Status"));
  ASSERT_NE(RS, nullptr);
  ASSERT_EQ(RS->Panels()->Count(), 2);
  EXPECT_EQ(RS->Panels()->Items(0)->GetText(), "Ready");
  EXPECT_EQ(RS->Panels()->Items(0)->GetWidth(), 80);
  EXPECT_EQ(RS->Panels()->Items(1)->GetBevel(), pbRaised);
  auto* RT = dynamic_cast<TTabControl*>(G->FindComponent("Tabs1"));
  ASSERT_NE(RT, nullptr);
  EXPECT_EQ(RT->Tabs()->Text(), "North\nSouth\n");
  EXPECT_EQ(RT->TabIndex(), 1);
  auto* RD = dynamic_cast<TDateTimePicker*>(G->FindComponent("When"));
  ASSERT_NE(RD, nullptr);
  EXPECT_EQ(RD->GetKind(), dtkTime);
  EXPECT_EQ(RD->DateTime(), EncodeDate(2021, 4, 5) + EncodeTime(6, 7, 8, 0));
}

// A tab control that watches its item messages, as styled descendants do.
class TWatchedTabs : public TTabControl {
 public:
  using TTabControl::TTabControl;
  std::vector<Integer> Inserted;
  void WndProc(TMessage& M) override {
    TTabControl::WndProc(M);
    if (M.Msg == TCM_INSERTITEM) {
      Inserted.push_back(Integer(M.Result));
      TTCItem Item;
      Item.mask = TCIF_IMAGE;
      Item.iImage = 7;
      Perform(TCM_SETITEM, WPARAM(M.Result), LPARAM(&Item));
    }
  }
};

TEST_F(ComCtrlsTest, TabControlItemsGoThroughTheTabMessages) {
  auto* T = new TWatchedTabs(F);
  T->SetParent(F);
  T->Tabs()->Add("One");
  T->Tabs()->Add("Two");
  T->Tabs()->Insert(0, "Zero");
  EXPECT_EQ(T->Inserted, (std::vector<Integer>{0, 1, 0}));
  EXPECT_EQ(T->TabIndex(), 1);  // the first tab added stays selected
  char Buf[8];
  TTCItem Item;
  Item.mask = TCIF_TEXT | TCIF_IMAGE;
  Item.pszText = Buf;
  Item.cchTextMax = 3;  // truncated safely
  ASSERT_EQ(T->Perform(TCM_GETITEM, 2, LPARAM(&Item)), 1);
  EXPECT_STREQ(Buf, "Tw");
  EXPECT_EQ(Item.iImage, 7);
  EXPECT_EQ(T->Perform(TCM_GETITEM, 9, LPARAM(&Item)), 0);
  T->SetTabIndex(5);  // out of range: ignored
  EXPECT_EQ(T->TabIndex(), 1);
  T->Tabs()->Delete(1);
  EXPECT_EQ(T->TabIndex(), -1);
  // Owner drawing goes through CN_DRAWITEM to OnDrawTab.
  std::vector<Integer> Drawn;
  T->SetOwnerDraw(true);
  T->OnDrawTab = TDrawTabEvent([&](TCustomTabControl* C, Integer I, const TRect& R, bool Active) {
    Drawn.push_back(I);
    C->Canvas()->Brush()->SetColor(clLime);
    C->Canvas()->FillRect(R);
  });
  auto Img = RenderControl(F);
  EXPECT_EQ(Drawn.size(), 2u);
  TRect R = T->TabRect(0);
  TPoint Pt = T->ClientToScreen(TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
  TRect FR;
  GetWindowRect(F->Handle(), FR);
  EXPECT_EQ(Img->Canvas()->GetPixel(Pt.X - FR.Left, Pt.Y - FR.Top), clLime);
  // Arrow keys move the selection like clicks, with both notifications.
  Integer Changes = 0;
  T->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  F->Show();
  T->SetFocus();
  T->SetTabIndex(0);
  SimulateKeyPress(VK_RIGHT);
  Pump();
  EXPECT_EQ(T->TabIndex(), 1);
  EXPECT_EQ(Changes, 1);
  SimulateKeyPress(VK_RIGHT);  // already the last
  Pump();
  EXPECT_EQ(Changes, 1);
}

// ---------------------------------------------------------------------------
// Status bar
// ---------------------------------------------------------------------------
TEST_F(ComCtrlsTest, StatusPanelsPaintBevelsTextAndOwnerDrawnParts) {
  auto* S = Add<TStatusBar>(0, 0);
  F->Show();
  EXPECT_EQ(S->Align(), alBottom);
  EXPECT_EQ(S->Width(), F->ClientWidth());
  TStatusPanel* P0 = S->Panels()->Add();
  P0->SetText("Left");
  P0->SetWidth(100);
  TStatusPanel* P1 = S->Panels()->Add();
  P1->SetWidth(60);
  P1->SetStyle(psOwnerDraw);
  TStatusPanel* P2 = S->Panels()->Add();
  P2->SetBevel(pbRaised);
  P2->SetText("Last");
  std::vector<TStatusPanel*> Drawn;
  S->OnDrawPanel = TDrawPanelEvent([&](TStatusBar* B, TStatusPanel* P, const TRect& R) {
    Drawn.push_back(P);
    B->Canvas()->Brush()->SetColor(clRed);
    B->Canvas()->FillRect(R);
  });
  // The last panel reaches the right edge (the form is sizeable: up to the grip).
  EXPECT_EQ(S->PanelRect(0), TRect(0, 2, 100, S->ClientHeight()));
  EXPECT_EQ(S->PanelRect(1).Left, 102);
  EXPECT_TRUE(S->SizeGripShowing());
  EXPECT_GT(S->PanelRect(2).Right, 300);
  TRect R;
  EXPECT_EQ(S->Perform(SB_GETRECT, 1, LPARAM(&R)), 1);
  EXPECT_EQ(R, S->PanelRect(1));
  EXPECT_EQ(S->PanelAt(150, 5), 1);

  auto Img = RenderControl(F);
  TRect FR;
  GetWindowRect(F->Handle(), FR);
  auto Px = [&](Integer X, Integer Y) {
    TPoint P = S->ClientToScreen(TPoint(X, Y));
    return ColorToRGB(Img->Canvas()->GetPixel(P.X - FR.Left, P.Y - FR.Top));
  };
  EXPECT_EQ(Drawn, std::vector<TStatusPanel*>{P1});
  EXPECT_EQ(Px(0, 2), ColorToRGB(clBtnShadow));        // lowered: dark top-left
  EXPECT_EQ(Px(99, 10), ColorToRGB(clBtnHighlight));   // ... light bottom-right
  EXPECT_EQ(Px(130, 10), ColorToRGB(clRed));           // owner drawn inside its bevel
  TRect L = S->PanelRect(2);
  EXPECT_EQ(Px(L.Left, 2), ColorToRGB(clBtnHighlight));  // raised
  // Text in the first panel, none in the empty part of the last.
  auto Ink = [&](Integer X0, Integer X1) {
    for (Integer X = X0; X < X1; ++X)
      for (Integer Y = 4; Y < S->ClientHeight() - 2; ++Y)
        if (Px(X, Y) != ColorToRGB(clBtnFace)) return true;
    return false;
  };
  EXPECT_TRUE(Ink(2, 40));
  EXPECT_FALSE(Ink(L.Left + 60, L.Left + 100));

  // The simple panel shows one text over the whole bar; AutoHint feeds it.
  S->SetSimplePanel(true);
  S->SetAutoHint(true);
  THintAction H(nullptr);
  H.SetHint("Saves the file");
  EXPECT_TRUE(S->ExecuteAction(&H));
  EXPECT_EQ(S->GetSimpleText(), "Saves the file");
  S->SetSimplePanel(false);
  EXPECT_TRUE(S->ExecuteAction(&H));
  EXPECT_EQ(P0->GetText(), "Saves the file");
  // The application's hint reaches the bar of the active form by itself,
  // unless an OnHint handler takes it.
  F->Show();
  Application->SetHint("Opens a file");
  EXPECT_EQ(P0->GetText(), "Opens a file");
  Application->OnHint = TNotifyEvent([](TObject*) {});
  Application->SetHint("Closes the file");
  EXPECT_EQ(P0->GetText(), "Opens a file");
  Application->OnHint = TNotifyEvent();
  Application->SetHint("");
  S->SetAutoHint(false);
  EXPECT_FALSE(S->ExecuteAction(&H));
}

// ---------------------------------------------------------------------------
// Progress bar
// ---------------------------------------------------------------------------
TEST_F(ComCtrlsTest, ProgressBarKeepsItsLimitsAndWrapsOnStep) {
  auto* P = Add<TProgressBar>(10, 10);
  P->SetPosition(150);
  EXPECT_EQ(P->Position(), 100);
  P->SetPosition(-3);
  EXPECT_EQ(P->Position(), 0);
  EXPECT_THROW(P->SetMin(200), EInvalidOperation);
  EXPECT_EQ(P->Min(), 0);
  EXPECT_THROW(P->SetMax(-1), EInvalidOperation);
  P->SetRange(10, 50);
  EXPECT_EQ(P->Position(), 10);
  P->SetStep(15);
  P->StepIt();
  P->StepIt();
  EXPECT_EQ(P->Position(), 40);
  P->StepIt();  // 55 is past 50: starts again from the minimum
  EXPECT_EQ(P->Position(), 15);
  P->StepBy(100);  // a delta is kept inside the range
  EXPECT_EQ(P->Position(), 50);
  P->StepBy(-100);
  EXPECT_EQ(P->Position(), 10);
  EXPECT_EQ(P->Perform(PBM_SETPOS, 30), 10);
  EXPECT_EQ(P->Perform(PBM_GETPOS), 30);
  TPBRange Range;
  EXPECT_EQ(P->Perform(PBM_GETRANGE, 1, LPARAM(&Range)), 10);
  EXPECT_EQ(Range.iHigh, 50);
  P->Perform(PBM_SETRANGE32, 0, 200);
  EXPECT_EQ(P->Max(), 200);

  // Painted: blocks in the highlight colour up to the position.
  P->SetRange(0, 100);
  P->SetPosition(50);
  P->SetBounds(10, 10, 204, 20);
  auto Img = RenderControl(F);
  TRect FR;
  GetWindowRect(F->Handle(), FR);
  auto Px = [&](Integer X, Integer Y) {
    TPoint Pt = P->ClientToScreen(TPoint(X, Y));
    return ColorToRGB(Img->Canvas()->GetPixel(Pt.X - FR.Left, Pt.Y - FR.Top));
  };
  EXPECT_EQ(Px(3, 10), ColorToRGB(clHighlight));
  EXPECT_EQ(Px(150, 10), ColorToRGB(clBtnFace));
  EXPECT_EQ(Px(0, 0), ColorToRGB(clBtnShadow));
  P->SetSmooth(true);
  P->SetOrientation(pbVertical);
  EXPECT_EQ(P->Width(), 20);
  Img = RenderControl(F);
  EXPECT_EQ(Px(10, P->Height() - 5), ColorToRGB(clHighlight));
  EXPECT_EQ(Px(10, 5), ColorToRGB(clBtnFace));
}

// ---------------------------------------------------------------------------
// Date-time picker
// ---------------------------------------------------------------------------
// Watches the notifications the picker reflects to itself.
class TWatchedPicker : public TDateTimePicker {
 public:
  using TDateTimePicker::TDateTimePicker;
  std::vector<Integer> Codes;
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CN_NOTIFY, CNNotifyWatch, TMessage)
  VCL_END_MESSAGE_MAP(TDateTimePicker)
  void CNNotifyWatch(TMessage& M) {
    Codes.push_back(reinterpret_cast<TNMHdr*>(M.LParam)->code);
    TDateTimePicker::Dispatch(M);
  }
};

TEST_F(ComCtrlsTest, DatePickerKeyEditingNotifiesEveryChange) {
  auto* D = new TWatchedPicker(F);
  D->SetParent(F);
  D->SetDate(EncodeDate(2024, 1, 31));
  EXPECT_EQ(D->DisplayText(), "2024-01-31");
  EXPECT_EQ(D->FieldCount(), 3);
  Integer Changes = 0;
  D->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  F->Show();
  D->SetFocus();
  Pump();
  // The year has the focus first; Right moves to the month.
  SimulateKeyPress(VK_RIGHT);
  SimulateKeyPress(VK_UP);  // February has no 31st: the last day
  Pump();
  EXPECT_EQ(D->Date(), EncodeDate(2024, 2, 29));
  SimulateKeyPress(VK_DOWN);
  SimulateKeyPress(VK_DOWN);  // wraps within the field, no carry
  Pump();
  EXPECT_EQ(D->Date(), EncodeDate(2024, 12, 29));
  EXPECT_EQ(Changes, 3);
  EXPECT_EQ(D->Codes, (std::vector<Integer>{-759, -759, -759}));
  // Digits type into the field: "0", "7" is July.
  SimulateText("07");
  Pump();
  EXPECT_EQ(D->Date(), EncodeDate(2024, 7, 29));
  SimulateKeyPress(VK_RIGHT);
  SimulateText("4");
  Pump();
  EXPECT_EQ(D->Date(), EncodeDate(2024, 7, 4));
  SimulateKeyPress(VK_END);
  Pump();
  EXPECT_EQ(D->Date(), EncodeDate(2024, 7, 31));
  // The year is taken when its four digits are in.
  SimulateKeyPress(VK_LEFT);
  SimulateKeyPress(VK_LEFT);
  SimulateText("199");
  Pump();
  EXPECT_EQ(YearOf(D->Date()), 2024);
  EXPECT_EQ(D->DisplayText(), "199-07-31");
  SimulateText("9");
  Pump();
  EXPECT_EQ(D->Date(), EncodeDate(1999, 7, 31));
  // Changes from code tell no one.
  Integer Before = Changes;
  D->SetDate(EncodeDate(2024, 2, 29));
  EXPECT_EQ(Changes, Before);
  // The long format names the weekday, which is shown but not edited.
  D->SetDateFormat(dfLong);
  EXPECT_EQ(D->DisplayText(), "Thursday, February 29, 2024");
  EXPECT_EQ(D->FieldCount(), 3);
  D->SetFormat("'Day' d 'of' MMM");
  EXPECT_EQ(D->GetText(), "Day 29 of Feb");
}

TEST_F(ComCtrlsTest, DatePickerLimitsRaiseFromCodeAndClampTheUser) {
  auto* D = Add<TDateTimePicker>(10, 10);
  D->SetDate(EncodeDate(2020, 6, 15));
  D->SetMinDate(EncodeDate(2020, 1, 1));
  D->SetMaxDate(EncodeDate(2020, 12, 31));
  EXPECT_THROW(D->SetDate(EncodeDate(2021, 1, 1)), ECommonCalendarError);
  EXPECT_THROW(D->SetDate(EncodeDate(2019, 12, 31)), ECommonCalendarError);
  EXPECT_EQ(D->Date(), EncodeDate(2020, 6, 15));  // kept
  EXPECT_THROW(D->SetMinDate(EncodeDate(2021, 1, 1)), ECommonCalendarError);
  try {
    D->SetDate(EncodeDate(2025, 1, 1));
  } catch (ECommonCalendarError& E) {
    EXPECT_EQ(E.Message(), "Date exceeds maximum of 2020-12-31");
  }
  // The OS messages answer the same limits without raising.
  TSystemTime ST;
  DateTimeToSystemTime(EncodeDate(2022, 3, 3), ST);
  EXPECT_EQ(D->Perform(DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&ST)), 0);
  EXPECT_EQ(D->Date(), EncodeDate(2020, 6, 15));
  TSystemTime Range[2];
  EXPECT_EQ(D->Perform(DTM_GETRANGE, 0, LPARAM(Range)), GDTR_MIN | GDTR_MAX);
  EXPECT_EQ(Range[1].wYear, 2020);
  EXPECT_EQ(Range[1].wMonth, 12);
  // The user cannot step past the limits.
  F->Show();
  D->SetFocus();
  SimulateKeyPress(VK_UP);  // the year
  Pump();
  EXPECT_EQ(D->Date(), EncodeDate(2020, 6, 15));
  // Moving the limit moves the value inside.
  D->SetMaxDate(EncodeDate(2020, 3, 1));
  EXPECT_EQ(D->Date(), EncodeDate(2020, 3, 1));
}

TEST_F(ComCtrlsTest, DatePickerSystemTimeAndTheCheckBox) {
  auto* D = Add<TDateTimePicker>(10, 10);
  D->SetDateTime(EncodeDate(2023, 5, 6) + EncodeTime(7, 8, 9, 0));
  TSystemTime ST;
  EXPECT_EQ(D->Perform(DTM_GETSYSTEMTIME, 0, LPARAM(&ST)), GDT_VALID);
  EXPECT_EQ(ST.wYear, 2023);
  EXPECT_EQ(ST.wHour, 7);
  EXPECT_EQ(ST.wDayOfWeek, 6);  // a Saturday
  // GDT_NONE means nothing without the check box.
  EXPECT_EQ(D->Perform(DTM_SETSYSTEMTIME, GDT_NONE, 0), 0);
  D->SetShowCheckbox(true);
  EXPECT_EQ(D->Perform(DTM_SETSYSTEMTIME, GDT_NONE, 0), 1);
  EXPECT_FALSE(D->GetChecked());
  EXPECT_EQ(D->Perform(DTM_GETSYSTEMTIME, 0, LPARAM(&ST)), GDT_NONE);
  EXPECT_EQ(D->GetText(), "");
  ST = TSystemTime();
  ST.wYear = 2001;
  ST.wMonth = 2;
  ST.wDay = 30;  // no such day
  EXPECT_EQ(D->Perform(DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&ST)), 0);
  ST.wDay = 3;
  EXPECT_EQ(D->Perform(DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&ST)), 1);
  EXPECT_TRUE(D->GetChecked());
  EXPECT_EQ(D->Date(), EncodeDate(2001, 2, 3));
  // The user's click on the box unchecks, with a notification.
  std::vector<bool> Seen;
  D->OnChange = TNotifyEvent([&](TObject*) { Seen.push_back(D->GetChecked()); });
  F->Show();
  TRect B = D->CheckboxRect();
  SimulateClick(D->ClientToScreen(TPoint(B.Left + 4, B.Top + 4)));
  SimulateKeyPress(VK_SPACE);
  Pump();
  EXPECT_EQ(Seen, (std::vector<bool>{false, true}));
  // Text set from code is read as a date; text that is none is ignored.
  D->SetText("2010-10-10");
  EXPECT_EQ(D->Date(), EncodeDate(2010, 10, 10));
  D->SetText("not a date");
  EXPECT_EQ(D->Date(), EncodeDate(2010, 10, 10));
}

TEST_F(ComCtrlsTest, TimePickerStepsWithItsUpDownButtons) {
  auto* D = Add<TDateTimePicker>(10, 10);
  D->SetKind(dtkTime);
  D->SetDateTime(EncodeDate(2023, 5, 6) + EncodeTime(23, 59, 30, 0));
  EXPECT_EQ(D->DisplayText(), "23:59:30");
  F->Show();
  D->SetFocus();
  TRect B = D->ButtonRect();
  SimulateClick(D->ClientToScreen(TPoint(B.Left + 3, B.Top + 2)));  // up: the hour wraps to 0
  Pump();
  EXPECT_EQ(D->Time(), EncodeTime(0, 59, 30, 0));
  EXPECT_EQ(D->Date(), EncodeDate(2023, 5, 6));  // no carry into the date
  SimulateKeyPress(VK_RIGHT);
  SimulateText("7");  // the minute: "7" could still become 7x? no: 70 > 59, so it is taken
  Pump();
  EXPECT_EQ(D->Time(), EncodeTime(0, 7, 30, 0));
  D->SetFormat("hh':'mm tt");
  EXPECT_EQ(D->DisplayText(), "12:07 AM");
  D->SetFocusedField(2);
  SimulateText("p");
  Pump();
  EXPECT_EQ(D->Time(), EncodeTime(12, 7, 0, 0) + EncodeTime(0, 0, 30, 0));
  // Dropping down does nothing for times.
  D->SetDroppedDown(true);
  EXPECT_FALSE(D->DroppedDown());
}

TEST_F(ComCtrlsTest, DropDownCalendarIsClickedWithoutBlocking) {
  auto* D = Add<TDateTimePicker>(10, 10);
  D->SetDate(EncodeDate(2024, 3, 10));
  D->SetMaxDate(EncodeDate(2024, 3, 20));
  std::vector<std::string> Events;
  D->OnDropDown = TNotifyEvent([&](TObject*) { Events.push_back("drop"); });
  D->OnCloseUp = TNotifyEvent([&](TObject*) { Events.push_back("close"); });
  D->OnChange = TNotifyEvent([&](TObject*) { Events.push_back("change"); });
  F->Show();
  D->SetFocus();
  Pump();
  TRect B = D->ButtonRect();
  SimulateClick(D->ClientToScreen(TPoint(B.Left + 4, B.Top + 4)));
  Pump();
  ASSERT_TRUE(D->DroppedDown());
  TMonthCalendar* C = D->DropDownCalendar();
  ASSERT_NE(C, nullptr);
  EXPECT_TRUE(IsWindowVisible(C->Handle()));
  EXPECT_EQ(C->GetVisibleMonth(), EncodeDate(2024, 3, 1));
  EXPECT_GE(C->Top(), D->ClientToScreen(TPoint(0, D->Height())).Y);
  // A day past MaxDate cannot be chosen; an allowed one closes the calendar.
  TRect Late = C->DayRect(EncodeDate(2024, 3, 25));
  SimulateClick(C->ClientToScreen(TPoint(Late.Left + 3, Late.Top + 3)));
  Pump();
  EXPECT_TRUE(D->DroppedDown());
  TRect Day = C->DayRect(EncodeDate(2024, 3, 14));
  SimulateClick(C->ClientToScreen(TPoint(Day.Left + 3, Day.Top + 3)));
  Pump();
  EXPECT_FALSE(D->DroppedDown());
  EXPECT_EQ(D->Date(), EncodeDate(2024, 3, 14));
  EXPECT_EQ(Events, (std::vector<std::string>{"drop", "close", "change"}));
  EXPECT_TRUE(D->Focused());
  // Keys: F4 opens, arrows move in the calendar, Escape leaves the date.
  Events.clear();
  SimulateKeyPress(VK_F4);
  SimulateKeyPress(VK_LEFT);
  Pump();
  EXPECT_EQ(D->DropDownCalendar()->Date(), EncodeDate(2024, 3, 13));
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(D->Date(), EncodeDate(2024, 3, 14));
  // Enter takes the day the arrows reached.
  SimulateKeyPress(VK_F4);
  SimulateKeyPress(VK_UP);
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(D->Date(), EncodeDate(2024, 3, 7));
  EXPECT_EQ(Events, (std::vector<std::string>{"drop", "close", "drop", "close", "change"}));
}

// ---------------------------------------------------------------------------
// Hot key and up-down
// ---------------------------------------------------------------------------
TEST_F(ComCtrlsTest, HotKeyRecordsTypedCombinationsUnderItsRules) {
  auto* H = Add<THotKey>(10, 10);
  EXPECT_EQ(H->HotKey(), TShortCut(scAlt | 'A'));
  Integer Changes = 0;
  H->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  F->Show();
  H->SetFocus();
  Pump();
  SimulateKeyDown(VK_CONTROL);
  SimulateKeyDown(VK_SHIFT);
  Pump();
  EXPECT_EQ(H->HotKeyText(), "Ctrl + Shift + ");
  SimulateKeyPress('K');
  SimulateKeyUp(VK_SHIFT);
  SimulateKeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(H->HotKey(), TShortCut(scCtrl | scShift | 'K'));
  EXPECT_EQ(H->HotKeyText(), "Ctrl + Shift + K");
  // A key alone is an invalid combination: the rule's modifier is added.
  SimulateKeyPress(VK_F5);
  Pump();
  EXPECT_EQ(H->HotKey(), TShortCut(scAlt | VK_F5));
  SimulateKeyPress('Q', true);  // Shift alone is invalid too
  Pump();
  EXPECT_EQ(H->HotKey(), TShortCut(scShift | scAlt | 'Q'));
  H->SetInvalidKeys(THKInvalidKeys{});
  SimulateKeyPress('Q');
  Pump();
  EXPECT_EQ(H->HotKey(), TShortCut('Q'));
  SimulateKeyPress(VK_BACK);
  Pump();
  EXPECT_EQ(H->HotKey(), 0);
  EXPECT_EQ(H->HotKeyText(), "None");
  EXPECT_EQ(Changes, 5);
  H->Perform(HKM_SETHOTKEY, MakeWParam(Word('Z') | (HOTKEYF_CONTROL << 8), 0));
  EXPECT_EQ(H->HotKey(), TShortCut(scCtrl | 'Z'));
  EXPECT_EQ(H->Perform(HKM_GETHOTKEY), LRESULT('Z' | (HOTKEYF_CONTROL << 8)));
}

TEST_F(ComCtrlsTest, UpDownStepsItsBuddyAndWraps) {
  auto* E = Add<TEdit>(10, 10);
  E->SetWidth(80);
  auto* U = Add<TUpDown>(0, 0);
  U->SetMax(3);
  U->SetAssociate(E);
  EXPECT_EQ(E->Width(), 80 - U->Width());
  EXPECT_EQ(U->Left(), E->Left() + E->Width());
  EXPECT_EQ(E->GetText(), "0");
  std::vector<TUDBtnType> Clicks;
  U->OnClick = TUDClickEvent([&](TObject*, TUDBtnType B) { Clicks.push_back(B); });
  F->Show();
  Pump();
  SimulateClick(U->ClientToScreen(TPoint(5, 2)));
  SimulateClick(U->ClientToScreen(TPoint(5, 2)));
  Pump();
  EXPECT_EQ(U->GetPosition(), 2);
  EXPECT_EQ(E->GetText(), "2");
  EXPECT_TRUE(E->Focused());
  // The buddy's arrow keys step too; typed text is taken as the position.
  E->SetText("1");
  SimulateKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(U->GetPosition(), 2);
  SimulateKeyPress(VK_UP);
  SimulateKeyPress(VK_UP);  // stays at the maximum
  Pump();
  EXPECT_EQ(E->GetText(), "3");
  U->SetWrap(true);
  SimulateKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(E->GetText(), "0");
  EXPECT_EQ(Clicks.size(), 6u);
  EXPECT_EQ(Clicks.front(), btNext);
  delete U;  // the buddy gets its own window procedure back
  SimulateKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(E->GetText(), "0");
}

// ---------------------------------------------------------------------------
// A form holding them all, rendered
// ---------------------------------------------------------------------------
TEST_F(ComCtrlsTest, FormWithTheCommonControlsRendersToPNG) {
  auto* S = Add<TStatusBar>(0, 0);
  S->Panels()->Add()->SetText("Ready");
  S->Panels()->Items(0)->SetWidth(120);
  S->Panels()->Add()->SetText("Line 1");
  auto* P = Add<TPageControl>(8, 8);
  P->SetBounds(8, 8, 250, 150);
  auto* A = Sheet(P, "General");
  Sheet(P, "Details");
  auto* Bar = Add<TProgressBar>(10, 10, A);
  Bar->SetPosition(60);
  auto* D = Add<TDateTimePicker>(10, 40, A);
  D->SetDate(EncodeDate(2024, 2, 29));
  auto* H = Add<THotKey>(10, 70, A);
  H->SetHotKey(TShortCut(scCtrl | 'S'));
  auto* T = Add<TTabControl>(270, 8);
  T->SetBounds(270, 8, 130, 100);
  T->Tabs()->Add("One");
  T->Tabs()->Add("Two");
  T->SetTabIndex(1);
  F->Show();
  D->SetFocus();
  Pump();
  auto Img = RenderControl(F);
  Img->SaveToPNGFile(String(::testing::TempDir()) + "comctrls-form.png");
  TRect FR;
  GetWindowRect(F->Handle(), FR);
  auto Px = [&](TControl* C, Integer X, Integer Y) {
    TPoint Pt = C->ClientToScreen(TPoint(X, Y));
    return ColorToRGB(Img->Canvas()->GetPixel(Pt.X - FR.Left, Pt.Y - FR.Top));
  };
  // Selected tab: raised above the others, light left edge.
  TRect Sel = P->TabRect(0);
  EXPECT_EQ(Px(P, Sel.Left - 2, Sel.Top + 4), ColorToRGB(clBtnHighlight));
  TRect Other = P->TabRect(1);
  EXPECT_EQ(Px(P, Other.Left + 5, Other.Top - 1), ColorToRGB(clBtnFace));  // not raised
  EXPECT_EQ(Px(P, Other.Left + 5, Other.Top), ColorToRGB(clBtnHighlight));
  // The border below the unselected tab, not below the selected one.
  EXPECT_EQ(Px(P, Other.Left + 5, Other.Bottom), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(Px(P, Sel.Left + 5, Sel.Bottom), ColorToRGB(clBtnFace));
  // Progress blocks, the focused date field, the status bar's bevels.
  EXPECT_EQ(Px(Bar, 4, 8), ColorToRGB(clHighlight));
  TRect Year = D->FieldRect(0);
  EXPECT_EQ(Px(D, Year.Left + 1, Year.Top + 1), ColorToRGB(clHighlight));
  EXPECT_EQ(Px(S, 0, 2), ColorToRGB(clBtnShadow));
  TRect TTab = T->TabRect(1);
  EXPECT_EQ(Px(T, TTab.Left - 2, TTab.Top + 4), ColorToRGB(clBtnHighlight));
}

}  // namespace
