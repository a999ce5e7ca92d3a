// The control framework: child lists, alignment, anchors, property
// propagation, message dispatch, painting, mouse and keyboard focus.
#include "ControlsTestSupport.h"

#include "TypInfo.h"

using namespace vcl;
using namespace ctltest;

namespace ctltest {
VCL_CLASS(TTestPanel, TCustomControl)
VCL_CLASS(TTestEdit, TCustomControl)
VCL_CLASS(TTestBox, TGraphicControl)
}  // namespace ctltest

namespace {

// Gives each test a fresh form whose client area is 400 x 300, the size that the expected
// coordinates are worked out from.
class ControlsTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetName("Form");
    Form->SetBounds(100, 100, 408, 327);  // client 400 x 300
  }
  // The form goes first, and its controls with it, while what the base fixture set up still
  // exists.
  void TearDown() override {
    delete Form;
    ControlsFixture::TearDown();
  }
  template <class T>
  T* Make(const char* Name, TWinControl* Parent, Integer L = 0, Integer T_ = 0, Integer W = 0, Integer H = 0) {
    // The form owns the control whatever its parent, so deleting the form frees it. A width of 0
    // keeps the default bounds and ignores the given position too. Bounds are set before the
    // parent, so the control enters the child list with its preset position.
    T* C = new T(Form);
    C->SetName(Name);
    if (W) C->SetBounds(L, T_, W, H);
    C->SetParent(Parent);
    return C;
  }
  TForm* Form = nullptr;
};

// Records the child-list messages a container receives.
class TListWatcher : public TTestPanel {
 public:
  using TTestPanel::TTestPanel;
  std::vector<std::string> Seen;
  // Records before passing the message on, so "in" or "out" tells whether the control already had
  // this parent when the message arrived. WParam carries the control, and a nonzero LParam means
  // insertion.
  void WndProc(TMessage& M) override {
    if (M.Msg == CM_CONTROLLISTCHANGE || M.Msg == CM_CONTROLCHANGE) {
      auto* C = reinterpret_cast<TControl*>(M.WParam);
      bool InList = C->Parent() == this;
      Seen.push_back(MsgName(M.Msg) + (M.LParam ? "+" : "-") + (InList ? " in" : " out"));
    }
    TTestPanel::WndProc(M);
  }
};

TEST_F(ControlsTest, ControlListMessagesBracketInsertAndRemoveInTheFrameworkOrder) {
  auto* P = new TListWatcher(Form);
  P->SetParent(Form);
  auto* B = new TTestBox(Form);
  B->SetParent(P);
  B->SetParent(nullptr);
  // Removal mirrors insertion: the list message is the outer one and comes while the control is
  // out, the control message is the inner one and comes while it is in.
  EXPECT_EQ(P->Seen, (std::vector<std::string>{"CM_CONTROLLISTCHANGE+ out", "CM_CONTROLCHANGE+ in",
                                               "CM_CONTROLCHANGE- in", "CM_CONTROLLISTCHANGE- out"}));
  delete B;
  EXPECT_THROW(P->SetParent(P), EInvalidOperation);
  auto* Inner = new TTestPanel(Form);
  Inner->SetParent(P);
  // Inner already sits inside P, so this would close a loop of parents. The refused call must
  // leave P where it was.
  EXPECT_THROW(P->SetParent(Inner), EInvalidOperation);
  EXPECT_EQ(P->Parent(), Form);
  EXPECT_THROW(P->Controls(5), EListError);
}

TEST_F(ControlsTest, ChildrenListGraphicControlsBeforeWindowedOnes) {
  auto* W1 = Make<TTestPanel>("W1", Form);
  auto* G1 = Make<TTestBox>("G1", Form);
  auto* W2 = Make<TTestPanel>("W2", Form);
  auto* G2 = Make<TTestBox>("G2", Form);
  ASSERT_EQ(Form->ControlCount(), 4);
  EXPECT_EQ(Form->Controls(0), G1);
  EXPECT_EQ(Form->Controls(1), G2);
  EXPECT_EQ(Form->Controls(2), W1);
  EXPECT_EQ(Form->Controls(3), W2);
  // Moves G1 to the end of the graphic group only, index 1, and not past the windowed controls
  // that follow.
  G1->BringToFront();
  EXPECT_EQ(Form->Controls(1), G1);
}

TEST_F(ControlsTest, AlignmentFollowsTheFrameworkOrderAndPositions) {
  Form->Show();
  // Inserted out of order: bottom-aligned controls stack by their preset Top,
  // top-aligned by theirs, client takes what is left.
  auto* Client = Make<TTestPanel>("Client", Form, 0, 0, 10, 10);
  auto* B1 = Make<TTestPanel>("B1", Form, 0, 250, 10, 20);
  auto* B2 = Make<TTestPanel>("B2", Form, 0, 280, 10, 30);
  auto* T2 = Make<TTestPanel>("T2", Form, 0, 50, 10, 15);
  auto* T1 = Make<TTestPanel>("T1", Form, 0, 10, 10, 25);
  auto* L = Make<TTestPanel>("L", Form, 0, 0, 60, 10);
  auto* R = Make<TTestPanel>("R", Form, 0, 0, 70, 10);
  // Holds alignment back until all seven controls have their Align. Otherwise an early pass could
  // move controls while the rest are still unaligned, and the preset Top values would no longer
  // decide the order.
  Form->DisableAlign();
  Client->SetAlign(alClient);
  B1->SetAlign(alBottom);
  B2->SetAlign(alBottom);
  T2->SetAlign(alTop);
  T1->SetAlign(alTop);
  L->SetAlign(alLeft);
  R->SetAlign(alRight);
  Form->EnableAlign();
  // The tops take 25 + 15 = 40 and the bottoms 30 + 20 = 50 of the 300 high area, which leaves 210
  // for the sides and the client. Its width is 400 - 60 - 70 = 270. B2 lies below B1 because its
  // preset Top, 280, is the greater.
  struct {
    TControl* C;
    TRect Want;
  } Cases[] = {
      {T1, Bounds(0, 0, 400, 25)},     {T2, Bounds(0, 25, 400, 15)}, {B2, Bounds(0, 270, 400, 30)},
      {B1, Bounds(0, 250, 400, 20)},   {L, Bounds(0, 40, 60, 210)},  {R, Bounds(330, 40, 70, 210)},
      {Client, Bounds(60, 40, 270, 210)},
  };
  for (auto& C : Cases) EXPECT_EQ(C.C->BoundsRect(), C.Want) << C.C->GetName();
  // Constraints refuse part of a size; the rest of the space stays usable.
  T1->Constraints()->SetMaxHeight(20);
  EXPECT_EQ(T1->BoundsRect(), Bounds(0, 0, 400, 20));
  // T2 closes the gap and starts at 20, the height T1 really got, not at the 25 it had before.
  EXPECT_EQ(T2->BoundsRect(), Bounds(0, 20, 400, 15));
  // Hidden controls take no space.
  L->SetVisible(false);
  // The client takes over the 60 pixels of L, so its width is 400 - 70 = 330. It starts at 20 + 15
  // = 35 and ends at 250, where B1 begins.
  EXPECT_EQ(Client->BoundsRect(), Bounds(0, 35, 330, 215));
  // A border narrows the area.
  Form->SetBorderWidth(5);
  EXPECT_EQ(T1->BoundsRect(), Bounds(5, 5, 390, 20));
}

TEST_F(ControlsTest, AnchorsKeepDistancesWhenTheParentResizes) {
  Form->HandleNeeded();
  auto* Stretch = Make<TTestPanel>("Stretch", Form, 10, 10, 100, 20);
  Stretch->SetAnchors(TAnchors{akLeft, akTop, akRight});
  auto* Corner = Make<TTestPanel>("Corner", Form, 350, 260, 40, 30);
  Corner->SetAnchors(TAnchors{akRight, akBottom});
  auto* Center = Make<TTestPanel>("Center", Form, 180, 140, 40, 20);
  Center->SetAnchors(TAnchors());
  Form->SetClientWidth(500);
  Form->SetClientHeight(400);
  // Both directions grow by 100. Stretch is held on both sides and widens from 100 to 200. Corner
  // keeps its distance to the right and bottom and moves by the full 100. Center has no anchors
  // and moves by half the growth, from 180 to 230 and from 140 to 190.
  EXPECT_EQ(Stretch->BoundsRect(), Bounds(10, 10, 200, 20));
  EXPECT_EQ(Corner->BoundsRect(), Bounds(450, 360, 40, 30));
  EXPECT_EQ(Center->BoundsRect(), Bounds(230, 190, 40, 20));
}

TEST_F(ControlsTest, FontColorAndHintFollowTheParentUntilSetLocally) {
  auto* P = Make<TTestPanel>("P", Form);
  auto* C = Make<TTestEdit>("C", P);
  C->SetParentColor(true);
  P->SetColor(clYellow);
  EXPECT_EQ(C->GetColor(), clYellow);
  C->SetColor(clLime);
  // Setting a colour of its own cuts the control off from its parent, so the later aqua does not
  // reach it.
  EXPECT_FALSE(C->GetParentColor());
  P->SetColor(clAqua);
  EXPECT_EQ(C->GetColor(), clLime);

  // The form's font passes through P to C, two levels down.
  Form->Font()->SetName("Courier New");
  EXPECT_EQ(P->Font()->GetName(), "Courier New");
  EXPECT_EQ(C->Font()->GetName(), "Courier New");
  // Changing only the size detaches the whole font: C keeps the name Courier New when the form
  // later turns to Tahoma.
  C->Font()->SetSize(14);
  EXPECT_FALSE(C->GetParentFont());
  Form->Font()->SetName("Tahoma");
  EXPECT_EQ(C->Font()->GetName(), "Courier New");
  EXPECT_EQ(P->Font()->GetName(), "Tahoma");

  Form->SetShowHint(true);
  EXPECT_TRUE(C->GetShowHint());
  // Leaving the parent's setting keeps the value in force at that moment, here true.
  C->SetParentShowHint(false);
  Form->SetShowHint(false);
  EXPECT_TRUE(C->GetShowHint());
}

// A handler that passes on to the base class and one that swallows.
class TDispatchProbe : public TTestPanel {
  // Messages without an entry here go on to the map of TTestPanel.
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_MOUSEENTER, CMMouseEnter, TMessage)
    VCL_MESSAGE_HANDLER(WM_USER, WMUser, TMessage)
  VCL_END_MESSAGE_MAP(TTestPanel)
 public:
  using TTestPanel::TTestPanel;
  bool PassOn = true;
  void CMMouseEnter(TMessage& M) {
    Log().push_back("probe");
    // The base class fires OnMouseEnter, so without this call the event stays silent, as the
    // second Perform in the test shows.
    if (PassOn) TTestPanel::Dispatch(M);
  }
  void WMUser(TMessage& M) { M.Result = 7; }
};

TEST_F(ControlsTest, HandlersFallBackToTheBaseClassAndWindowProcCanBeReplaced) {
  auto* P = new TDispatchProbe(Form);
  P->SetParent(Form);
  P->Logging = false;
  Integer Entered = 0;
  P->OnMouseEnter = TNotifyEvent([&](TObject*) { ++Entered; });
  P->Perform(CM_MOUSEENTER);
  EXPECT_EQ(Entered, 1);
  P->PassOn = false;
  P->Perform(CM_MOUSEENTER);
  EXPECT_EQ(Entered, 1);
  EXPECT_EQ(P->Perform(WM_USER), 7);
  EXPECT_EQ(SendMessage(P->Handle(), WM_USER), 7);  // through the window procedure too

  // Subclassing: keep the old WindowProc, chain to it, restore it.
  TWndMethod Old = P->WindowProc;
  std::vector<UINT> Seen;
  // Both SendMessage and Perform go through WindowProc, so the replacement sees messages from
  // either route. It answers WM_USER itself with 9 and leaves the rest to the old procedure.
  P->WindowProc = TWndMethod([&](TMessage& M) {
    Seen.push_back(M.Msg);
    if (M.Msg == WM_USER) {
      M.Result = 9;
      return;
    }
    Old(M);
  });
  EXPECT_EQ(SendMessage(P->Handle(), WM_USER), 9);
  EXPECT_EQ(P->Perform(WM_USER + 1), 0);
  EXPECT_EQ(Seen, (std::vector<UINT>{WM_USER, WM_USER + 1}));
  // The lambda refers to Seen and Old, which end with this test, while P lives on until TearDown.
  // Restoring the old procedure keeps P from calling into them.
  P->WindowProc = Old;
  EXPECT_EQ(P->Perform(WM_USER), 7);
}

TEST_F(ControlsTest, ChildNotificationsAreReflectedToTheChildAsCN) {
  auto* P = Make<TTestPanel>("P", Form);
  std::vector<std::pair<UINT, WPARAM>> Seen;
  // Old is captured by value, taken before the assignment replaces WindowProc, so the lambda
  // chains to the former procedure and not to itself.
  P->WindowProc = TWndMethod([&, Old = P->WindowProc](TMessage& M) {
    if (M.Msg >= CN_BASE && M.Msg < CN_BASE + 0x400) {
      Seen.emplace_back(M.Msg, M.WParam);
      // The result set by the child must travel back through the parent to the sender, which is
      // why the WM_COMMAND below returns 5.
      M.Result = 5;
      return;
    }
    Old(M);
  });
  HWND H = P->Handle();
  EXPECT_EQ(SendMessage(Form->Handle(), WM_COMMAND, MakeWParam(0, BN_CLICKED), LPARAM(H)), 5);
  TNMHdr N;
  N.hwndFrom = H;
  N.code = -759;
  // WM_NOTIFY names the child inside the structure, in hwndFrom, whereas the command and scroll
  // messages carry its window handle in LParam.
  SendMessage(Form->Handle(), WM_NOTIFY, 0, LPARAM(&N));
  SendMessage(Form->Handle(), WM_VSCROLL, SB_LINEDOWN, LPARAM(H));
  SendMessage(Form->Handle(), WM_COMMAND, 0, 0);  // from a menu: not reflected
  EXPECT_EQ(Seen, (std::vector<std::pair<UINT, WPARAM>>{{CN_COMMAND, MakeWParam(0, BN_CLICKED)}, {CN_NOTIFY, 0},
                                                        {CN_VSCROLL, WPARAM(SB_LINEDOWN)}}));
}

TEST_F(ControlsTest, CaptionTextGoesThroughTheTextMessages) {
  auto* P = Make<TTestPanel>("P", Form);
  Integer Changed = 0;
  P->WindowProc = TWndMethod([&, Old = P->WindowProc](TMessage& M) {
    if (M.Msg == CM_TEXTCHANGED) ++Changed;
    Old(M);
  });
  P->SetText("Hello");
  P->SetText("Hello");
  // The second SetText brings no change, so it sends no CM_TEXTCHANGED.
  EXPECT_EQ(Changed, 1);
  EXPECT_EQ(P->GetText(), "Hello");
  EXPECT_EQ(GetWindowText(P->Handle()), "Hello");
  P->RecreateWnd();
  EXPECT_EQ(P->GetText(), "Hello");  // survives a new window
}

TEST_F(ControlsTest, GraphicChildrenPaintAfterTheParentClippedAndUnderWindowedSiblings) {
  Form->SetColor(clWhite);
  auto* Panel = Make<TTestPanel>("Panel", Form, 20, 20, 200, 100);
  Panel->SetColor(clBlue);
  auto* Box = Make<TTestBox>("Box", Panel, 10, 10, 50, 30);
  Box->Overdraw = 5;  // paints past its bounds: must be clipped
  auto* Over = Make<TTestPanel>("Over", Panel, 40, 20, 40, 40);  // windowed sibling above the box
  Over->SetColor(clLime);
  auto Img = Form->GetFormImage();
  TCanvas* C = Img->Canvas();
  // The points are in form coordinates. Box covers 30,30 to 80,60 and Over covers 60,40 to 100,80.
  // So 28,28 lies in the strip that Box overdraws, 65,45 in the overlap of the two, and 75,70 in
  // Over alone.
  EXPECT_EQ(C->GetPixel(5, 5), clWhite);
  EXPECT_EQ(C->GetPixel(25, 25), clBlue);    // panel outside the box
  EXPECT_EQ(C->GetPixel(35, 35), clRed);     // the box
  EXPECT_EQ(C->GetPixel(28, 28), clBlue);    // overdraw clipped away
  EXPECT_EQ(C->GetPixel(65, 45), clLime);    // the windowed sibling covers the box
  EXPECT_EQ(C->GetPixel(75, 70), clLime);
}

TEST_F(ControlsTest, ClicksReachGraphicControlsAndEnterLeaveFollowTheMouse) {
  Form->Show();
  Pump();
  auto* Panel = Make<TTestPanel>("Panel", Form, 0, 0, 200, 100);
  auto* Box = Make<TTestBox>("Box", Panel, 10, 10, 50, 30);
  auto* Other = Make<TTestEdit>("Other", Form, 250, 10, 80, 20);
  Integer Clicks = 0, Dbl = 0;
  Box->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  Box->OnDblClick = TNotifyEvent([&](TObject*) { ++Dbl; });
  Pump();
  // Drops what showing the form and creating the controls logged, so that the comparison below
  // starts from the first simulated move.
  Log().clear();
  SimulateMouseMove(At(Panel, 150, 50));
  Pump();
  SimulateClick(At(Box, 5, 5));
  Pump();
  SimulateMouseMove(At(Other, 5, 5));
  Pump();
  EXPECT_EQ(Clicks, 1);
  // The parent's window procedure sees the mouse messages first and hands
  // them to the graphic control under the mouse.
  std::vector<std::string> Want{"Panel:CM_MOUSEENTER", "Panel:WM_MOUSEMOVE",   "Panel:CM_MOUSELEAVE",
                                "Box:CM_MOUSEENTER",   "Panel:WM_MOUSEMOVE",   "Box:WM_MOUSEMOVE",
                                "Panel:WM_LBUTTONDOWN", "Box:WM_LBUTTONDOWN",  "Panel:WM_LBUTTONUP",
                                "Box:WM_LBUTTONUP",    "Box:CM_MOUSELEAVE",    "Other:CM_MOUSEENTER",
                                "Other:WM_MOUSEMOVE"};
  EXPECT_EQ(Log(), Want);
  SimulateDblClick(At(Box, 5, 5));
  Pump();
  EXPECT_EQ(Dbl, 1);
  // The pair of presses adds one double click and only one plain click, from 1 to 2.
  EXPECT_EQ(Clicks, 2);
  // A press that ends outside the control is no click.
  SimulateMouseDown(At(Box, 5, 5));
  // Box is 50 wide, so x = 100 falls outside it, though still over the panel.
  SimulateMouseUp(At(Box, 100, 5));
  Pump();
  EXPECT_EQ(Clicks, 2);
}

TEST_F(ControlsTest, TabMovesFocusInTabOrderWithEnterAndExitMessages) {
  auto* P1 = Make<TTestPanel>("P1", Form, 0, 0, 200, 100);
  auto* P2 = Make<TTestPanel>("P2", Form, 0, 120, 200, 100);
  auto* A = Make<TTestEdit>("A", P1, 5, 5, 50, 20);
  auto* B = Make<TTestEdit>("B", P2, 5, 5, 50, 20);
  auto* C = Make<TTestEdit>("C", P2, 5, 35, 50, 20);
  auto* Hidden = Make<TTestEdit>("Hidden", P2, 5, 65, 50, 20);
  Hidden->SetVisible(false);
  auto* NoStop = Make<TTestEdit>("NoStop", Form, 250, 5, 50, 20);
  NoStop->SetTabStop(false);
  // The tab sequence is now A in P1, then C and B in P2. Order counts within each parent, so C
  // comes before B without affecting A.
  C->SetTabOrder(0);  // C before B inside P2
  Form->Show();
  Pump();
  EXPECT_EQ(Form->ActiveControl(), A);
  EXPECT_TRUE(A->Focused());
  // Writes the form's focus message into the same log as the controls' messages, so that its place
  // in the sequence can be checked too.
  Form->WindowProc = TWndMethod([Old = Form->WindowProc](TMessage& M) {
    if (M.Msg == CM_FOCUSCHANGED) Log().push_back("Form:CM_FOCUSCHANGED " + reinterpret_cast<TControl*>(M.LParam)->GetName());
    Old(M);
  });
  Log().clear();
  SimulateKeyPress(VK_TAB);
  Pump();
  EXPECT_TRUE(C->Focused());
  // WM_SETFOCUS reaches C's window procedure, which moves the form's focus
  // chain (exits up to the common parent, enters down to C) before handling it.
  std::vector<std::string> Want{"A:WM_KILLFOCUS", "C:WM_SETFOCUS", "A:CM_EXIT", "P1:CM_EXIT",
                                "P2:CM_ENTER",    "C:CM_ENTER",    "Form:CM_FOCUSCHANGED C"};
  // Keeps only the focus traffic. The key and character messages of the Tab press itself are left
  // out of the comparison.
  std::vector<std::string> Got;
  for (auto& L : Log())
    if (L.find("KEY") == std::string::npos && L.find("CHAR") == std::string::npos) Got.push_back(L);
  EXPECT_EQ(Got, Want);
  EXPECT_EQ(Screen->ActiveControl(), C);
  SimulateKeyPress(VK_TAB);
  Pump();
  EXPECT_TRUE(B->Focused());
  SimulateKeyPress(VK_TAB);
  Pump();
  EXPECT_TRUE(A->Focused());  // wraps, skipping the hidden and non-tab-stop ones
  // The second argument holds Shift down, which walks backwards: from A, the first, round to B,
  // the last.
  SimulateKeyPress(VK_TAB, true);
  Pump();
  EXPECT_TRUE(B->Focused());
  // A control that wants Tab keeps it.
  B->DlgCode = DLGC_WANTTAB;
  SimulateKeyPress(VK_TAB);
  Pump();
  EXPECT_TRUE(B->Focused());
  // Disabling the focused control moves the focus away from it.
  B->SetEnabled(false);
  EXPECT_FALSE(B->Focused());
  // A disabled control refuses an explicit request for focus with an exception instead of ignoring
  // it.
  EXPECT_THROW(B->SetFocus(), EInvalidOperation);
}

TEST_F(ControlsTest, KeysReachTheFocusedControlAndKeyPreviewSeesThemFirst) {
  auto* E = Make<TTestEdit>("E", Form, 5, 5, 80, 20);
  Form->Show();
  Pump();
  ASSERT_TRUE(E->Focused());
  std::vector<std::string> Events;
  E->OnKeyDown = TKeyEvent([&](TObject*, Word& K, TShiftState S) {
    Events.push_back("down " + std::to_string(K) + (S.Contains(ssShift) ? " shift" : ""));
  });
  E->OnKeyUp = TKeyEvent([&](TObject*, Word& K, TShiftState) { Events.push_back("up " + std::to_string(K)); });
  SimulateText("Hi!");
  Pump();
  EXPECT_EQ(E->Typed, "Hi!");
  EXPECT_EQ(Events.front(), "down 16 shift");  // Shift itself, already down
  // The numbers are virtual key codes: 72 is the H key, whatever the case of the letter typed.
  EXPECT_EQ(Events[1], "down 72 shift");
  Form->SetKeyPreview(true);
  // The character is passed by reference, and setting it to 0 ends its way before the focused
  // control gets it. So "axb" adds only "ab".
  Form->OnKeyPress = TKeyPressEvent([](TObject*, char32_t& K) {
    if (K == 'x') K = 0;  // the form eats x
  });
  SimulateText("axb");
  Pump();
  EXPECT_EQ(E->Typed, "Hi!ab");
  // Keys typed ahead go to the window that has the focus when they are
  // handled, as on the OS: here the one Tab moved to.
  auto* E2 = Make<TTestEdit>("E2", Form, 5, 35, 80, 20);
  // There is no Pump between these three calls on purpose. Pumping after the Tab would move the
  // focus before "d" is even sent, and the typed-ahead case would not be tested.
  SimulateText("c");
  SimulateKeyPress(VK_TAB);
  SimulateText("d");
  Pump();
  EXPECT_EQ(E->Typed, "Hi!abc");
  EXPECT_EQ(E2->Typed, "d");
}

TEST_F(ControlsTest, MouseWheelGoesToTheFocusedControlThenUpItsParents) {
  auto* P = Make<TTestPanel>("P", Form, 0, 0, 200, 100);
  auto* E = Make<TTestEdit>("E", P, 5, 5, 80, 20);
  Form->Show();
  Pump();
  std::vector<std::string> Seen;
  // E leaves H unset, so the wheel message counts as unhandled and goes on to its parent.
  E->OnMouseWheel = TMouseWheelEvent([&](TObject*, TShiftState, Integer D, TPoint, bool& H) {
    Seen.push_back("E " + std::to_string(D));
  });
  P->OnMouseWheelDown = TMouseWheelUpDownEvent([&](TObject*, TShiftState, TPoint, bool& H) {
    Seen.push_back("P down");
    H = true;
  });
  // The mouse is over P and outside E, yet E hears of the wheel first because it has the focus.
  // The negative delta then reaches P as a wheel-down event.
  SimulateMouseWheel(At(P, 150, 50), -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Seen, (std::vector<std::string>{"E -120", "P down"}));
}

TEST_F(ControlsTest, BevelsAndBorderWidthNarrowTheArea) {
  Form->Show();
  auto* P = Make<TTestPanel>("P", Form, 10, 10, 100, 80);
  P->SetBevelKind(bkTile);  // inner and outer cut, one pixel each, outside the client area
  // Two cuts of one pixel on each side take 4 from both dimensions: 100 x 80 becomes 96 x 76.
  EXPECT_EQ(P->ClientRect(), TRect(0, 0, 96, 76));
  auto* C = Make<TTestPanel>("C", P);
  C->SetAlign(alClient);
  P->SetBorderWidth(3);  // inside the client area: only alignment sees it
  // The border takes 3 on each side of the 96 x 76 client area, which leaves 90 x 70.
  EXPECT_EQ(C->BoundsRect(), Bounds(3, 3, 90, 70));
  auto Img = RenderControl(P);
  // Halfway down the left edge, x = 0 and x = 1 each hit one of the two cuts, clear of the
  // corners.
  EXPECT_EQ(Img->Canvas()->GetPixel(0, 40), ColorToRGB(clBtnShadow));  // outer cut lowered
  EXPECT_EQ(Img->Canvas()->GetPixel(1, 40), ColorToRGB(clBtnHighlight));  // inner raised
}

TEST_F(ControlsTest, PublishedPropertiesStreamWithDefaults) {
  auto* P = Make<TTestPanel>("P", Form, 1, 2, 30, 40);
  EXPECT_EQ(GetOrdProp(P, "Width"), 30);
  SetEnumProp(P, "Align", "alTop");
  EXPECT_EQ(P->Align(), alTop);
  PPropInfo Visible = GetPropInfo(P, "Visible");
  ASSERT_NE(Visible, nullptr);
  EXPECT_TRUE(IsDefaultPropValue(P, Visible));
  PPropInfo Color = GetPropInfo(P, "Color");
  ASSERT_NE(Color, nullptr);
  EXPECT_TRUE(IsStoredProp(P, Color));  // its own colour
  auto* E = Make<TTestEdit>("E", Form);
  E->SetParentColor(true);
  // A colour taken from the parent is not stored; P above stores its colour because it is its own.
  EXPECT_FALSE(IsStoredProp(E, GetPropInfo(E, "Color")));
  // The right anchor comes from the alTop set above, since a top-aligned control spans the width
  // of its parent.
  EXPECT_EQ(GetSetProp(P, "Anchors", true), "[akLeft,akTop,akRight]");
  EXPECT_NE(GetPropInfo(E, "OnKeyPress"), nullptr);
  EXPECT_NE(GetPropInfo(E, "TabOrder"), nullptr);
}

// A replacement print-client handler that counts and may skip the default.
Integer GPrintCalls = 0;
// These are globals because the handler is a plain function pointer and cannot capture anything
// from the test.
bool GPrintDefault = true;
// The default painting arrives as Inherited, and unless the handler calls it the control paints
// nothing.
void CountingPrintClient(TWinControl* C, TMessage& M, void (*Inherited)(TWinControl*, TMessage&)) {
  ++GPrintCalls;
  if (GPrintDefault) Inherited(C, M);
}

TEST_F(ControlsTest, PrintClientPaintsIntoTheGivenDCThroughAReplaceableHandler) {
  auto* P = Make<TTestPanel>("P", Form, 20, 20, 100, 60);
  P->SetColor(clRed);
  auto* Box = Make<TTestBox>("Box", P, 10, 10, 30, 20);
  Box->SetColor(clBlue);
  Form->Show();
  Pump();
  TBitmap Bmp(100, 60);
  Bmp.Canvas()->Brush()->SetColor(clWhite);
  Bmp.Canvas()->FillRect(TRect(0, 0, 100, 60));
  HDC DC = Bmp.Canvas()->GetHandle();
  // The default paints the client area and the graphic children into the DC.
  SendMessage(P->Handle(), WM_PRINTCLIENT, WPARAM(DC), PRF_CLIENT);
  EXPECT_EQ(Bmp.Canvas()->GetPixel(80, 50), ColorToRGB(clRed));
  EXPECT_EQ(Bmp.Canvas()->GetPixel(15, 15), ColorToRGB(clBlue));
  EXPECT_FALSE(P->ControlState.Contains(csPaintCopy));

  EXPECT_EQ(SetPrintClientHandler(&CountingPrintClient), nullptr);
  GPrintDefault = false;
  // Fills the bitmap white again to wipe the red of the first print. Only then does a white pixel
  // prove that nothing was painted.
  Bmp.Canvas()->FillRect(TRect(0, 0, 100, 60));
  SendMessage(P->Handle(), WM_PRINTCLIENT, WPARAM(DC), PRF_CLIENT);
  EXPECT_EQ(GPrintCalls, 1);
  EXPECT_EQ(Bmp.Canvas()->GetPixel(80, 50), ColorToRGB(clWhite));  // the handler skipped the painting
  // WM_PRINT of the form prints every windowed control through the handler.
  GPrintDefault = true;
  TBitmap Whole(Form->Width(), Form->Height());
  SendMessage(Form->Handle(), WM_PRINT, WPARAM(Whole.Canvas()->GetHandle()),
              PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  // Two more calls, one for the form and one for P. Box is a graphic control that its parent
  // paints, so it has no call of its own.
  EXPECT_EQ(GPrintCalls, 3);
  TPoint At = P->ClientToScreen(TPoint(80, 50));
  TRect WR;
  GetWindowRect(Form->Handle(), WR);
  // The bitmap holds the whole window including its frame, so the point goes to screen coordinates
  // first and then has the window's top left corner subtracted.
  EXPECT_EQ(Whole.Canvas()->GetPixel(At.X - WR.Left, At.Y - WR.Top), ColorToRGB(clRed));
  // Setting a handler returns the one it replaces. Passing null brings the default back, and the
  // count stays at 3 although P prints once more.
  EXPECT_EQ(SetPrintClientHandler(nullptr), &CountingPrintClient);
  SendMessage(P->Handle(), WM_PRINTCLIENT, WPARAM(DC), PRF_CLIENT);
  EXPECT_EQ(GPrintCalls, 3);
}

}  // namespace
