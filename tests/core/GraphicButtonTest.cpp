// The graphic button: groups, same size, drop-down menus, keyboard, mouse
// states and painting.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KxButton.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

// A button that shows its state as the colour of its face: pushed lime,
// hot yellow, otherwise silver; it records the font it painted with.
class TTestButton : public TKxCustomGraphicButton {
  VCL_DECLARE_CLASS(TTestButton, TKxCustomGraphicButton)
 public:
  using TKxCustomGraphicButton::TKxCustomGraphicButton;
  using TKxCustomGraphicButton::InsideBtn;
  // Read back after a paint to learn which font the inherited drawing left on the canvas. It holds
  // the last paint's value, so a test has to paint again before comparing it.
  String PaintedFontName;
  Integer Paints = 0;

 protected:
  void PaintFrame(TCanvas* C) override {
    ++Paints;
    // Pushed is tested before hot, so a button in both states comes out lime. The paint tests
    // depend on that order when they press a button that is already hot.
    TColor Face = FStates.Contains(gbPushed) ? clLime : FStates.Contains(gbHot) ? clYellow : clSilver;
    C->Brush()->SetColor(Face);
    // The whole client area is filled, with no edge, so a single pixel near the corner is enough
    // to read the state.
    C->FillRect(GetClientRect());
  }
  void PaintButton(TCanvas* C) override {
    // The inherited painting has to come first: it selects the font that the next line reads.
    TKxCustomGraphicButton::PaintButton(C);
    PaintedFontName = C->Font()->GetName();
  }
};
VCL_CLASS(TTestButton, TKxCustomGraphicButton)

void Pump() { Application->ProcessMessages(); }

class GraphicButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tick count stays frozen for the whole test. The freeze is global, not part of the
    // fixture, so TearDown has to lift it again.
    FreezeTickCount(true);
    ResetInputState();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 300, 200);
  }
  void TearDown() override {
    // Messages still in the queue are delivered while the form and the popup hook exist. The hook
    // goes next, because the tests' lambdas capture locals that are gone by now.
    Pump();
    SetPopupMenuHook(nullptr);
    // The form owns the controls created with it as owner, so this frees them too, and the tests
    // do not delete their buttons.
    delete F;
    ResetInputState();
    FreezeTickCount(false);
  }
  // The owner is F even when Parent is a panel, so lifetime hangs on the form and only position
  // and painting hang on Parent. The size is 40 by 30, unlike the constructor's 40 by 40; the
  // expected coordinates in the tests are worked out from it.
  TTestButton* Add(TWinControl* Parent, Integer X, Integer Y, const String& Name = String()) {
    auto* B = new TTestButton(F);
    if (!Name.empty()) B->SetName(Name);
    B->SetParent(Parent);
    B->SetBounds(X, Y, 40, 30);
    return B;
  }
  TForm* F = nullptr;
};

TEST_F(GraphicButtonTest, ConstructionDefaults) {
  TTestButton B(nullptr);
  EXPECT_EQ(B.Width(), 40);
  EXPECT_EQ(B.Height(), 40);
  EXPECT_FALSE(B.ControlStyle.Contains(csOpaque));
  EXPECT_FALSE(B.ControlStyle.Contains(csDoubleClicks));
  EXPECT_TRUE(B.GetStates().Empty());
  EXPECT_EQ(B.GetHotTrackFontOptions(), (TKxTrackFontOptions{hoFollowFont, hoPreserveColor, hoPreserveStyle}));
  EXPECT_NE(B.Bitmap(), nullptr);
  // The hit area is half open: with a width of 40, x runs from 0 to 39 and 40 is already outside.
  EXPECT_TRUE(B.InsideBtn(0, 0));
  EXPECT_TRUE(B.InsideBtn(39, 39));
  EXPECT_FALSE(B.InsideBtn(40, 10));
  EXPECT_FALSE(B.InsideBtn(-1, 10));
  // Setting Flat leaves csOpaque off, as it was after construction; clearing Flat is what adds it.
  B.SetFlat(true);
  EXPECT_FALSE(B.ControlStyle.Contains(csOpaque));
  B.SetFlat(false);
  EXPECT_TRUE(B.ControlStyle.Contains(csOpaque));
}

// ---------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------
TEST_F(GraphicButtonTest, OnlyOneButtonOfAnExclusiveGroupIsDown) {
  auto* B1 = Add(F, 0, 0);
  auto* B2 = Add(F, 50, 0);
  auto* B3 = Add(F, 100, 0);
  auto* Other = Add(F, 150, 0);
  // The group comes before Down, since a button without a group refuses to go down.
  for (auto* B : {B1, B2, B3}) B->SetGroupIndex(1);
  Other->SetGroupIndex(2);
  Other->SetDown(true);
  B1->SetDown(true);
  B2->Click();
  EXPECT_FALSE(B1->GetDown());
  EXPECT_TRUE(B2->GetDown());
  EXPECT_FALSE(B3->GetDown());
  // Another group is not touched.
  EXPECT_TRUE(Other->GetDown());
  // Clicking the down button again, or setting Down, does not release it.
  B2->Click();
  EXPECT_TRUE(B2->GetDown());
  B2->SetDown(false);
  EXPECT_TRUE(B2->GetDown());
  // Setting Down releases the rest of the group just as a click does.
  B3->SetDown(true);
  EXPECT_FALSE(B2->GetDown());
  EXPECT_TRUE(B3->GetDown());
}

TEST_F(GraphicButtonTest, AllowAllUpSpreadsThroughTheGroup) {
  auto* B1 = Add(F, 0, 0);
  auto* B2 = Add(F, 50, 0);
  auto* B3 = Add(F, 100, 0);
  for (auto* B : {B1, B2, B3}) B->SetGroupIndex(1);
  // Set on one button, the flag has to reach the other two, which the clicks below then rely on to
  // release.
  B2->SetAllowAllUp(true);
  EXPECT_TRUE(B1->GetAllowAllUp());
  EXPECT_TRUE(B3->GetAllowAllUp());
  B1->Click();
  EXPECT_TRUE(B1->GetDown());
  B1->Click();
  EXPECT_FALSE(B1->GetDown());
  B3->SetDown(true);
  B3->SetDown(false);
  EXPECT_FALSE(B3->GetDown());
  // Back to exclusive, for all of them.
  B3->SetAllowAllUp(false);
  EXPECT_FALSE(B1->GetAllowAllUp());
  EXPECT_FALSE(B2->GetAllowAllUp());
}

TEST_F(GraphicButtonTest, AButtonWithoutGroupNeverStaysDown) {
  auto* B = Add(F, 0, 0);
  Integer Clicks = 0;
  // Refusing to stay down must not swallow the click: the handler still runs once.
  B->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  B->SetDown(true);
  EXPECT_FALSE(B->GetDown());
  B->Click();
  EXPECT_FALSE(B->GetDown());
  EXPECT_EQ(Clicks, 1);
}

TEST_F(GraphicButtonTest, PressedBroadcastsReachOnlyButtonsOfTheGroup) {
  auto* B1 = Add(F, 0, 0);
  auto* Edit = new TEdit(F);
  Edit->SetParent(F);
  B1->SetGroupIndex(4);
  B1->SetDown(true);
  // Messages with a sender that is no button, or another group, change nothing.
  B1->Perform(CM_KXBUTTONPRESSED, 4, LPARAM(static_cast<TObject*>(Edit)));
  auto* B2 = Add(F, 50, 0);
  B2->SetGroupIndex(5);
  // The flag is set so that a wrongly accepted message would show: B1 is in group 4, and taking
  // B2's message for group 5 could change its AllowAllUp as well as its Down.
  B2->SetAllowAllUp(true);
  B1->Perform(CM_KXBUTTONPRESSED, 5, LPARAM(static_cast<TObject*>(B2)));
  EXPECT_TRUE(B1->GetDown());
  EXPECT_FALSE(B1->GetAllowAllUp());
  // A button does not answer its own broadcast.
  B1->Perform(CM_KXBUTTONPRESSED, 4, LPARAM(static_cast<TObject*>(B1)));
  EXPECT_TRUE(B1->GetDown());
}

TEST_F(GraphicButtonTest, AFailingClickClearsThePushedState) {
  F->Show();
  Pump();
  auto* B = Add(F, 10, 10);
  B->OnClick = TNotifyEvent([](TObject*) { throw EQuillException("click failed"); });
  // A press with no release leaves the button pushed, so the exception from Click finds a state to
  // clean up.
  B->Perform(WM_LBUTTONDOWN, 0, MakeLParam(5, 5));
  EXPECT_TRUE(B->GetStates().Contains(gbPushed));
  EXPECT_THROW(B->Click(), EQuillException);
  EXPECT_FALSE(B->GetStates().Contains(gbPushed));
  // No button-up message follows the press, so the capture is given back by hand.
  B->SetMouseCapture(false);
}

// ---------------------------------------------------------------------------
// Same size
// ---------------------------------------------------------------------------
TEST_F(GraphicButtonTest, ForceSameSizeResizesTheButtonsDirectlyOnTheForm) {
  auto* B1 = Add(F, 0, 0);
  auto* B2 = Add(F, 50, 5);
  auto* Panel = new TPanel(F);
  Panel->SetParent(F);
  Panel->SetBounds(0, 100, 200, 60);
  auto* Inner = Add(Panel, 5, 5);
  auto* Edit = new TEdit(F);
  Edit->SetParent(F);
  Edit->SetBounds(150, 0, 80, 21);
  B1->SetForceSameSize(true);
  // The receivers do not pass the size on again.
  B2->SetForceSameSize(true);
  // B2 takes the size but keeps its place: from (50, 5), 70 by 25 ends at (120, 30). The button in
  // the panel stays 40 by 30, ending at (45, 35), and the edit is no button and keeps its bounds.
  B1->SetBounds(0, 0, 70, 25);
  EXPECT_EQ(B2->BoundsRect(), TRect(50, 5, 120, 30));
  EXPECT_EQ(Inner->BoundsRect(), TRect(5, 5, 45, 35));
  EXPECT_EQ(Edit->BoundsRect(), TRect(150, 0, 230, 21));
  // Without the flag the size stays the sender's own.
  B1->SetForceSameSize(false);
  B1->SetBounds(0, 0, 33, 33);
  EXPECT_EQ(B2->Width(), 70);
  // A button inside a panel sizes the form's buttons too.
  Inner->SetForceSameSize(true);
  // B1's own flag is off by now and it is resized all the same: the sender's flag decides, not the
  // receiver's. B2 at (50, 5) with 44 by 22 ends at (94, 27).
  Inner->SetBounds(5, 5, 44, 22);
  EXPECT_EQ(B1->BoundsRect(), TRect(0, 0, 44, 22));
  EXPECT_EQ(B2->BoundsRect(), TRect(50, 5, 94, 27));
}

// ---------------------------------------------------------------------------
// Drop-down menus
// ---------------------------------------------------------------------------
class DropDownTest : public GraphicButtonTest {
 protected:
  void SetUp() override {
    // The base fixture has to run first, as it creates the form that the menu and the button are
    // built on.
    GraphicButtonTest::SetUp();
    Chosen.clear();
    Menu = NewPopupMenu(F, "Menu", paLeft, true,
                        {NewItem("&First", 0, false, true, TNotifyEvent([this](TObject*) { Chosen.push_back("first"); }),
                                 0, "")});
    B = Add(F, 20, 30, "DropBtn");
    B->SetDropDownMenu(Menu);
    // The form must be visible before input is simulated, because the tests aim at screen points.
    F->Show();
    Pump();
  }
  // Turns a point relative to the button into the screen point that both the input simulation and
  // PopupPoint use.
  TPoint Screen(Integer X, Integer Y) { return B->ClientToScreen(TPoint(X, Y)); }
  TTestButton* B = nullptr;
  TPopupMenu* Menu = nullptr;
  std::vector<std::string> Chosen;
};

TEST_F(DropDownTest, LeftPressPopsTheMenuUpBelowTheButton) {
  Integer Popups = 0, Closes = 0;
  TPoint At;
  TKxGraphicButtonStates During;
  // The hook plays the user while the menu is up: it notes the point and the button's state, then
  // picks the first item, which ends the popup.
  SetPopupMenuHook([&](TPopupMenu* M) {
    ++Popups;
    At = M->PopupPoint();
    During = B->GetStates();
    EXPECT_EQ(M->PopupComponent(), B);
    M->Choose(M->Items()->Items(0));
  });
  // The pushed state must be gone before this event fires, not just after the whole click.
  B->OnDropDownClose = TNotifyEvent([&](TObject*) {
    ++Closes;
    EXPECT_FALSE(B->GetStates().Contains(gbPushed));
  });
  SimulateMouseDown(Screen(5, 5));
  Pump();
  SimulateMouseUp(Screen(5, 5));
  Pump();
  EXPECT_EQ(Popups, 1);
  EXPECT_EQ(Closes, 1);
  // The button is 30 high, so with left alignment the menu hangs from its bottom left corner, (0,
  // 30).
  EXPECT_EQ(At, Screen(0, 30));
  EXPECT_TRUE(During.Contains(gbPushed));
  EXPECT_EQ(Chosen, (std::vector<std::string>{"first"}));
  EXPECT_FALSE(B->GetStates().Contains(gbPushed));
  EXPECT_FALSE(B->GetMouseCapture());
}

TEST_F(DropDownTest, TheMenuAlignmentMovesThePoint) {
  std::vector<TPoint> Points;
  SetPopupMenuHook([&](TPopupMenu* M) {
    Points.push_back(M->PopupPoint());
    M->CloseMenu();
  });
  Menu->SetAlignment(paRight);
  SimulateClick(Screen(5, 5));
  Pump();
  Menu->SetAlignment(paCenter);
  SimulateClick(Screen(5, 5));
  Pump();
  // An assertion that stops the test, because the next lines index both points.
  ASSERT_EQ(Points.size(), 2u);
  // The button is 40 wide: right alignment uses its right edge, x 40, and centring its middle, 40
  // / 2 = 20.
  EXPECT_EQ(Points[0], Screen(40, 30));
  EXPECT_EQ(Points[1], Screen(20, 30));
}

TEST_F(DropDownTest, RightPressesAndHandledRequestsKeepTheMenuClosed) {
  Integer Popups = 0, Closes = 0, Asked = 0;
  SetPopupMenuHook([&](TPopupMenu* M) {
    ++Popups;
    M->CloseMenu();
  });
  B->OnDropDownClose = TNotifyEvent([&](TObject*) { ++Closes; });
  SimulateClick(Screen(5, 5), TSimButton::Right);
  Pump();
  EXPECT_EQ(Popups, 0);
  // The handler is offered the same screen point the menu would open at. Setting Handled
  // suppresses the popup and the close event with it, and the button must still come up again.
  B->OnDropDownMenu = TContextPopupEvent([&](TObject* Sender, TPoint MousePos, bool& Handled) {
    ++Asked;
    EXPECT_EQ(Sender, B);
    EXPECT_EQ(MousePos, Screen(0, 30));
    Handled = true;
  });
  SimulateClick(Screen(5, 5));
  Pump();
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Popups, 0);
  EXPECT_EQ(Closes, 0);
  EXPECT_FALSE(B->GetStates().Contains(gbPushed));
}

TEST_F(DropDownTest, AFreedMenuIsForgotten) {
  // A menu owned by another form.
  std::unique_ptr<TForm> Other(CreateNewForm<TForm>(nullptr));
  // Owned by the other form, so the menu dies before the button that refers to it.
  auto* Foreign = new TPopupMenu(Other.get());
  B->SetDropDownMenu(Foreign);
  Other.reset();
  EXPECT_EQ(B->GetDropDownMenu(), nullptr);
  // With a stale pointer this click would reach a destroyed menu; it has to pass as a press
  // without one.
  SimulateClick(Screen(5, 5));
  Pump();
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------
TEST_F(GraphicButtonTest, AltAcceleratorClicksButNotWithCtrl) {
  auto* B = Add(F, 0, 0);
  B->SetCaption("&Open");
  Integer Clicks = 0;
  B->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  // Bit 29 of a key message's lParam, which Windows sets while Alt is held.
  const LPARAM AltDown = 0x20000000;
  // A result other than zero reports the character as used; the refused cases below return zero.
  EXPECT_NE(B->Perform(CM_DIALOGCHAR, 'o', AltDown), 0);
  EXPECT_EQ(Clicks, 1);
  // Without Alt, another letter, or while disabled: no click.
  EXPECT_EQ(B->Perform(CM_DIALOGCHAR, 'o', 0), 0);
  EXPECT_EQ(B->Perform(CM_DIALOGCHAR, 'x', AltDown), 0);
  B->SetEnabled(false);
  EXPECT_EQ(B->Perform(CM_DIALOGCHAR, 'o', AltDown), 0);
  B->SetEnabled(true);
  Byte Keys[256] = {};
  // The high bit of an entry in the key state table means the key is down. Ctrl with Alt is also
  // what AltGr produces, so such a character must not click.
  Keys[VK_CONTROL] = 0x80;
  SetKeyboardState(Keys);
  EXPECT_EQ(B->Perform(CM_DIALOGCHAR, 'o', AltDown), 0);
  // Lets go of Ctrl again, or the key typed on the form below would be refused as well.
  ResetInputState();
  EXPECT_EQ(Clicks, 1);
  // Typed on the form.
  F->Show();
  Pump();
  SimulateKeyPress('O', false, false, true);
  Pump();
  EXPECT_EQ(Clicks, 2);
}

// ---------------------------------------------------------------------------
// Mouse states and painting
// ---------------------------------------------------------------------------
class PaintTest : public GraphicButtonTest {
 protected:
  void SetUp() override {
    GraphicButtonTest::SetUp();
    Panel = new TPanel(F);
    Panel->SetParent(F);
    Panel->SetBounds(0, 0, 120, 60);
    // Without a bevel and with a white ground, the panel adds none of the colours the tests look
    // for on the button.
    Panel->SetBevelOuter(bvNone);
    Panel->SetColor(clWhite);
    B = Add(Panel, 10, 10);
    F->Show();
    Pump();
  }
  TColor Face() { return At(2, 2); }
  // Paints the panel with its button afresh on each call, so the pixel shows the state of this
  // moment. X and Y are relative to the button, which sits at (10, 10): At(2, 2) reads pixel (12,
  // 12). ColorToRGB turns system colours into plain ones for comparing.
  TColor At(Integer X, Integer Y) {
    TBitmap Img(Panel->Width(), Panel->Height());
    Panel->PaintTo(Img.Canvas(), 0, 0);
    return ColorToRGB(Img.Canvas()->GetPixel(B->Left() + X, B->Top() + Y));
  }
  TPanel* Panel = nullptr;
  TTestButton* B = nullptr;
};

TEST_F(PaintTest, StatesFollowTheMouseAndShowOnTheFace) {
  EXPECT_EQ(Face(), clSilver);
  B->Perform(CM_MOUSEENTER, 0, LPARAM(static_cast<TControl*>(B)));
  EXPECT_EQ(B->GetStates(), TKxGraphicButtonStates{gbHot});
  EXPECT_TRUE(B->MouseInside());
  EXPECT_EQ(Face(), clYellow);
  B->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  EXPECT_EQ(B->GetStates(), (TKxGraphicButtonStates{gbHot, gbPushed}));
  EXPECT_EQ(Face(), clLime);
  // Dragged outside while held: no longer hot, still pushed.
  B->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(60, 5));
  EXPECT_EQ(B->GetStates(), TKxGraphicButtonStates{gbPushed});
  B->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(6, 6));
  EXPECT_EQ(B->GetStates(), (TKxGraphicButtonStates{gbHot, gbPushed}));
  // Released inside, the button loses the pushed state and stays hot, as the mouse is still over
  // it.
  B->Perform(WM_LBUTTONUP, 0, MakeLParam(6, 6));
  EXPECT_EQ(B->GetStates(), TKxGraphicButtonStates{gbHot});
  EXPECT_FALSE(B->GetMouseCapture());
  B->Perform(CM_MOUSELEAVE, 0, LPARAM(static_cast<TControl*>(B)));
  EXPECT_TRUE(B->GetStates().Empty());
  EXPECT_EQ(Face(), clSilver);
}

TEST_F(PaintTest, DisabledButtonsForgetTheirStateAndIgnoreTheMouse) {
  B->Perform(CM_MOUSEENTER, 0, LPARAM(static_cast<TControl*>(B)));
  B->SetEnabled(false);
  EXPECT_TRUE(B->GetStates().Empty());
  B->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  EXPECT_TRUE(B->GetStates().Empty());
  B->Perform(WM_LBUTTONUP, 0, MakeLParam(5, 5));
  B->Perform(CM_MOUSELEAVE, 0, LPARAM(static_cast<TControl*>(B)));
  // The leave was ignored: the mouse still counts as inside.
  EXPECT_TRUE(B->MouseInside());
  B->SetEnabled(true);
  // The mouse already counts as inside, so this enter does not make the button hot.
  B->Perform(CM_MOUSEENTER, 0, LPARAM(static_cast<TControl*>(B)));
  EXPECT_TRUE(B->GetStates().Empty());
}

TEST_F(PaintTest, TheDropArrowIsATriangleBelowTheMiddle) {
  auto* Menu = new TPopupMenu(F);
  B->SetDropArrow(true);
  // Without a menu there is no arrow.
  EXPECT_EQ(At(24, 15), clSilver);
  B->SetDropDownMenu(Menu);
  // Width 40, height 30: the arrow rectangle is (24, 15, 31, 24).
  auto Row = [&](Integer Y, Integer X1, Integer X2) {
    // X2 is exclusive, and the loop runs past both ends of the arrow, so stray pixels beside it
    // are caught too.
    for (Integer X = 22; X < 34; ++X) {
      TColor Expected = (X >= X1 && X < X2) ? ColorToRGB(clWindowText) : ColorToRGB(clSilver);
      EXPECT_EQ(At(X, Y), Expected) << "x " << X << " y " << Y;
    }
  };
  // Each row loses a pixel at both ends: 7, 5, 3 and 1 wide. The last call has an empty range, so
  // the whole row must be silver.
  Row(15, 24, 31);
  Row(16, 25, 30);
  Row(17, 26, 29);
  Row(18, 27, 28);
  Row(19, 0, 0);
  // Pushed, it moves one pixel right and down. (The press comes without
  // the menu, which would pop up.)
  B->SetDropDownMenu(nullptr);
  B->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  B->SetDropDownMenu(Menu);
  // The top row, 24 to 30 at y 15, is now 25 to 31 at y 16, which leaves x 24 showing the pushed
  // face.
  EXPECT_EQ(At(24, 16), clLime);
  EXPECT_EQ(At(25, 16), ColorToRGB(clWindowText));
  EXPECT_EQ(At(31, 16), ColorToRGB(clWindowText));
  B->Perform(WM_LBUTTONUP, 0, MakeLParam(60, 5));
  // Disabled, it is drawn in the inactive caption colour.
  B->SetEnabled(false);
  // The arrow is back at its unshifted place after the release.
  EXPECT_EQ(At(24, 15), ColorToRGB(clInactiveCaption));
}

TEST_F(PaintTest, HotTrackFontFollowsTheFontAndIsUsedWhileHot) {
  B->GetFont()->SetName("Courier New");
  B->GetFont()->SetColor(clRed);
  B->GetFont()->SetHeight(-15);
  EXPECT_EQ(B->GetHotTrackFont()->GetName(), "Courier New");
  EXPECT_EQ(B->GetHotTrackFont()->GetHeight(), -15);
  // The default options include hoPreserveColor, so name and height follow the font but the red
  // does not. Once the options are hoFollowFont alone, the colour comes across too.
  EXPECT_NE(B->GetHotTrackFont()->GetColor(), clRed);
  // Changing the options applies them at once.
  B->SetHotTrackFontOptions(TKxTrackFontOptions{hoFollowFont});
  EXPECT_EQ(B->GetHotTrackFont()->GetColor(), clRed);
  TFont Hot;
  Hot.SetName("Times New Roman");
  B->SetHotFont(&Hot);
  EXPECT_EQ(B->GetHotTrackFont()->GetName(), "Times New Roman");

  B->Perform(CM_MOUSEENTER, 0, LPARAM(static_cast<TControl*>(B)));
  // Called for the painting, which records the font; the colour it returns is not needed.
  Face();
  EXPECT_EQ(B->PaintedFontName, "Courier New");
  // Being hot is not enough to change the font: HotTrack has to be on as well. Turning it on while
  // the mouse is inside works without a new enter.
  B->SetHotTrack(true);
  Face();
  EXPECT_EQ(B->PaintedFontName, "Times New Roman");
  B->Perform(CM_MOUSELEAVE, 0, LPARAM(static_cast<TControl*>(B)));
  Face();
  EXPECT_EQ(B->PaintedFontName, "Courier New");
}

}  // namespace
