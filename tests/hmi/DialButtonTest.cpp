// The dial knob turned by drag, auto-repeat and keys, and the blinking LED
// stepped on the frozen clock.
#include <cmath>

#include "HmiTestSupport.h"
#include "KxDialButton.h"
#include "KxLED.h"
#include "Regions.h"
#include "vcl/StdCtrls.h"

namespace hmitest {
namespace {

// Puts one knob on the fixture's form and counts its changes. Time stands still until Advance
// moves it, so delays and repeats can be checked to the millisecond.
class DialTest : public HmiFormFixture {
 protected:
  void SetUp() override {
    HmiFormFixture::SetUp();
    // Frozen before the knob exists, so that its timers count from the frozen clock.
    FreezeTickCount(true);
    Knob = new TKxDialButton(Form.get());
    Knob->SetParent(Form.get());
    Knob->SetBounds(20, 20, 80, 80);
    Knob->OnChange = [this](TObject*) { ++Changes; };
  }
  void TearDown() override {
    // A test may end with a button still held. The input state is reset first, and the clock runs
    // again after the base class has finished.
    ResetInputState();
    HmiFormFixture::TearDown();
    FreezeTickCount(false);
  }
  void ShowKnob() {
    Form->Show();
    Pump();
    // Keys go to the focused control, so the form must be showing before the knob can take the
    // focus.
    Knob->SetFocus();
    Form->Repaint();
    Pump();
  }
  // The client point at an angle and distance from the knob's centre.
  TPoint AtAngle(TKxDialAngle A, Integer R) {
    // Angles are tenths of a degree, clockwise from straight down: 900 points left, 1800 up and
    // 2700 right. For 2700 the sine is -1, so X becomes the centre plus R. Y grows downwards,
    // hence the plus sign before the cosine.
    double Rad = A * M_PI / 1800.0;
    TPoint C = Knob->GetCenter();
    return TPoint(C.X - Integer(std::lround(std::sin(Rad) * R)), C.Y + Integer(std::lround(std::cos(Rad) * R)));
  }
  // Pictures of the form are read in form coordinates, so a point on the knob is converted by way
  // of the screen.
  TPoint OnForm(const TPoint& P) { return Form->ScreenToClient(Knob->ClientToScreen(P)); }
  // Moving the clock alone runs nothing; timers that have become due fire while the messages are
  // pumped.
  void Advance(Cardinal Ms) {
    AdvanceTickCount(Ms);
    Pump();
  }
  TKxDialButton* Knob = nullptr;
  Integer Changes = 0;
};

TEST_F(DialTest, PublishedPropertiesCarryTheirDefaults) {
  // Default is what the property information declares, Value what a new knob really has. The two
  // must agree, because a form file leaves out a property that equals its declared default.
  struct {
    const char* Name;
    Int64 Default, Value;
  } Cases[] = {{"BorderStyle", bsNone, Knob->GetBorderStyle()},     {"ButtonEdge", 5, Knob->GetButtonEdge()},
               {"Frequency", 10, Knob->GetFrequency()},             {"LargeChange", 2, Knob->GetLargeChange()},
               {"Max", 100, Knob->GetMax()},                        {"MaxAngle", 3300, Knob->GetMaxAngle()},
               {"Min", 0, Knob->GetMin()},                          {"MinAngle", 300, Knob->GetMinAngle()},
               {"PointerColorOn", clBtnText, Knob->GetPointerColorOn()},
               {"PointerColorOff", clGrayText, Knob->GetPointerColorOff()},
               {"PointerSize", 33, Knob->GetPointerSize()},         {"PointerShape", psLine, Knob->GetPointerShape()},
               {"Position", 0, Knob->GetPosition()},                {"RepeatDelay", 400, Knob->GetRepeatDelay()},
               {"RepeatRate", 100, Knob->GetRepeatRate()},          {"SmallChange", 1, Knob->GetSmallChange()},
               {"State", 1, Knob->GetState()},                      {"TickStyle", tsAuto, Knob->GetTickStyle()},
               {"TabStop", 1, Knob->GetTabStop()},                  {"ParentColor", 1, Knob->GetParentColor()}};
  for (const auto& C : Cases) {
    PPropInfo P = GetPropInfo(Knob, C.Name);
    ASSERT_NE(P, nullptr) << C.Name;
    EXPECT_EQ(P->Default, C.Default) << C.Name;
    EXPECT_EQ(C.Value, C.Default) << C.Name;
  }
  for (const char* Name : {"Angle", "DefaultPos", "Radius", "OnChange", "OnDrawPointer", "OnKeyDown"})
    EXPECT_NE(GetPropInfo(Knob, Name), nullptr) << Name;
  // Ticks at 0 and 100 (long), and every 10 between, middle and long in turn.
  ASSERT_EQ(Knob->Ticks().size(), 11u);
  // The two end ticks come first in the list, so index 2 is the value 10 and index 3 the value 20.
  EXPECT_EQ(Knob->Ticks()[2]->Value, 10);
  EXPECT_EQ(Knob->Ticks()[2]->Length, tlMiddle);
  EXPECT_EQ(Knob->Ticks()[3]->Length, tlLong);
}

TEST_F(DialTest, PositionsAnglesAndLimits) {
  Knob->SetPosition(50);
  // The range 0 to 100 is spread over the angles 300 to 3300, so 50 gives 300 + 50 * 3000 / 100 =
  // 1800, straight up.
  EXPECT_EQ(Knob->GetAngle(), 1800);
  Knob->SetPosition(100);
  EXPECT_EQ(Knob->GetAngle(), 3300);
  Changes = 0;
  Knob->SetPosition(0);
  // Cleared again after the move to 0, so that the count below covers just the limited move from 0
  // to 100.
  Changes = 0;
  Knob->SetPosition(150);
  EXPECT_EQ(Knob->GetPosition(), 100);
  EXPECT_EQ(Changes, 1);
  Knob->SetAngle(100);  // below the arc: its start
  EXPECT_EQ(Knob->GetPosition(), 0);
  Knob->SetAngle(3600);
  EXPECT_EQ(Knob->GetPosition(), 100);

  // Each call breaks a limit: a minimum above the maximum 100, an end angle below the start angle
  // 300, a tick outside the range. The getters below show that a refused call leaves the old
  // values.
  EXPECT_THROW(Knob->SetMin(200), EInvalidOperation);
  EXPECT_THROW(Knob->SetMaxAngle(100), EInvalidOperation);
  EXPECT_THROW(Knob->SetTick(101, tlShort), EInvalidOperation);
  EXPECT_EQ(Knob->GetMin(), 0);
  EXPECT_EQ(Knob->GetMaxAngle(), 3300);
  EXPECT_EQ(Knob->GetPosition(), 100);

  // Step sizes are refused without an exception: a small step of 5 and a large step of 1 leave the
  // old 1 and 2 in place.
  Knob->SetSmallChange(5);
  EXPECT_EQ(Knob->GetSmallChange(), 1);
  Knob->SetLargeChange(1);
  EXPECT_EQ(Knob->GetLargeChange(), 2);
  // Lowering the maximum pulls the position down from 100 to 50.
  Knob->SetMax(50);
  EXPECT_EQ(Knob->GetPosition(), 50);
  EXPECT_EQ(Knob->Ticks().back()->Value, 40);  // the range's ticks follow it
}

TEST_F(DialTest, SizeAndRadius) {
  Knob->SetBounds(0, 0, 30, 30);
  EXPECT_EQ(Knob->Width(), 53);
  EXPECT_EQ(Knob->Height(), 53);
  // The radius is half the shorter side less 11: 53 / 2 - 11 = 15 here, and 50 - 11 = 39 for the
  // 121 by 101 knob below.
  EXPECT_EQ(Knob->GetRadius(), 15);
  Knob->SetBounds(0, 0, 121, 101);
  EXPECT_EQ(Knob->GetRadius(), 101 / 2 - 11);
  Knob->SetBorderStyle(bsSingle);
  Knob->SetBounds(0, 0, 30, 30);
  // The border is added to the smallest size on both sides, so the face keeps its room.
  EXPECT_EQ(Knob->Width(), 53 + 2 * GetSystemMetrics(SM_CXBORDER));
}

TEST_F(DialTest, KeysTurnTheFocusedKnob) {
  ShowKnob();
  Knob->SetPosition(50);
  // The cases run in order and each starts where the one before it ended. Page keys and Shift with
  // an arrow move by the large step 2; Ctrl with an arrow goes to the end of the range.
  struct {
    Integer Key;
    bool Shift, Ctrl;
    Integer Expected;
  } Cases[] = {{VK_UP, false, false, 51},   {VK_RIGHT, false, false, 52}, {VK_LEFT, false, false, 51},
               {VK_DOWN, false, false, 50}, {VK_PRIOR, false, false, 52}, {VK_NEXT, false, false, 50},
               {VK_UP, true, false, 52},    {VK_END, false, false, 100},  {VK_HOME, false, false, 0},
               {VK_UP, false, true, 100},   {VK_DOWN, false, true, 0}};
  for (const auto& C : Cases) {
    SimulateKeyPress(C.Key, C.Shift, C.Ctrl);
    Pump();
    EXPECT_EQ(Knob->GetPosition(), C.Expected) << C.Key << " shift " << C.Shift << " ctrl " << C.Ctrl;
  }
}

TEST_F(DialTest, DraggingThePointerSetsTheAngleOfTheMouse) {
  ShowKnob();
  Knob->SetPosition(50);  // pointing up
  Form->Repaint();
  Pump();
  TRect P = Knob->PointerRect();
  ASSERT_FALSE(P.IsEmpty());
  // The press must hit the pointer itself to begin a drag; a press beside it steps the knob
  // instead, as the next test shows. Pressing alone does not move the position.
  SimulateMouseDown(At(Knob, (P.Left + P.Right) / 2, (P.Top + P.Bottom) / 2));
  Pump();
  EXPECT_EQ(Knob->GetPosition(), 50);
  // A fast move straight to the right of the centre, then down-left.
  SimulateMouseMove(At(Knob, AtAngle(2700, 20).X, AtAngle(2700, 20).Y));
  Pump();
  // Comes to 80. The second move, to angle 900, gives 600 * 100 / 3000 = 20.
  EXPECT_EQ(Knob->GetPosition(), (2700 - 300) * 100 / 3000);
  SimulateMouseMove(At(Knob, AtAngle(900, 20).X, AtAngle(900, 20).Y));
  Pump();
  EXPECT_EQ(Knob->GetPosition(), 20);
  SimulateMouseUp(At(Knob, AtAngle(900, 20).X, AtAngle(900, 20).Y));
  Pump();
  // Released: moving the mouse turns nothing.
  SimulateMouseMove(At(Knob, AtAngle(1800, 20).X, AtAngle(1800, 20).Y));
  Pump();
  EXPECT_EQ(Knob->GetPosition(), 20);
}

TEST_F(DialTest, HoldingBesideThePointerRepeatsAfterTheDelay) {
  ShowKnob();
  TPoint Beside = AtAngle(2700, 20);  // past the pointer at 300: upwards
  SimulateMouseDown(At(Knob, Beside.X, Beside.Y));
  Pump();
  // The press itself makes the first small step; the repeat delay of 400 ms starts from there.
  EXPECT_EQ(Knob->GetPosition(), 1);
  // One millisecond short of the delay, so nothing may happen yet. After the first repeat the
  // shorter rate of 100 ms applies.
  Advance(399);
  EXPECT_EQ(Knob->GetPosition(), 1);
  Advance(1);
  EXPECT_EQ(Knob->GetPosition(), 2);
  Advance(100);
  EXPECT_EQ(Knob->GetPosition(), 3);
  Advance(100);
  EXPECT_EQ(Knob->GetPosition(), 4);
  SimulateMouseUp(At(Knob, Beside.X, Beside.Y));
  Pump();
  EXPECT_FALSE(Knob->Repeating());
  // Time for five more steps, had the timer gone on after the release.
  Advance(500);
  EXPECT_EQ(Knob->GetPosition(), 4);
  // A click flips the pointer's state.
  EXPECT_FALSE(Knob->GetState());
}

TEST_F(DialTest, LosingTheMouseOrTheFocusStopsTheRepeat) {
  auto* Other = new TEdit(Form.get());
  Other->SetParent(Form.get());
  Other->SetBounds(200, 20, 80, 20);
  ShowKnob();
  TPoint Beside = AtAngle(2700, 20);
  SimulateMouseDown(At(Knob, Beside.X, Beside.Y));
  Pump();
  ASSERT_TRUE(Knob->Repeating());
  // Capture is taken away while the button is still down, as another window might do.
  ReleaseCapture();
  Pump();
  EXPECT_FALSE(Knob->Repeating());
  Integer Pos = Knob->GetPosition();
  Advance(1000);
  EXPECT_EQ(Knob->GetPosition(), Pos);
  // Ends the first press, so that the next one starts with the button up.
  SimulateMouseUp(At(Knob, Beside.X, Beside.Y));
  Pump();

  SimulateMouseDown(At(Knob, Beside.X, Beside.Y));
  Pump();
  ASSERT_TRUE(Knob->Repeating());
  // The button stays held here; losing the focus alone has to end the repeat.
  Other->SetFocus();
  Pump();
  EXPECT_FALSE(Knob->Repeating());
}

TEST_F(DialTest, AKnobFreedWhileRepeatingLeavesNoTimerBehind) {
  ShowKnob();
  TPoint Beside = AtAngle(2700, 20);
  SimulateMouseDown(At(Knob, Beside.X, Beside.Y));
  Pump();
  delete Knob;
  Knob = nullptr;
  // Well past the delay of 400 ms: a timer still running would now call into the freed knob.
  Advance(1000);
  // The button was pressed and not released, and the control that took the press is gone.
  ResetInputState();
}

TEST_F(DialTest, AHandlerMayFreeTheKnobItIsHanded) {
  ShowKnob();
  TPoint Beside = AtAngle(2700, 20);
  // Freed by the step of the press itself.
  Knob->OnChange = [this](TObject* Sender) {
    EXPECT_EQ(Sender, Knob);
    TKxDialButton* K = Knob;
    // The pointer is copied and the member cleared before the delete. The delete destroys this
    // closure with its captures, so nothing captured may be used afterwards.
    Knob = nullptr;
    delete K;  // frees this handler too: nothing after it
  };
  SimulateMouseDown(At(Knob, Beside.X, Beside.Y));
  Pump();
  EXPECT_EQ(Knob, nullptr);
  // The release arrives when the knob that took the press no longer exists, and must be harmless.
  SimulateMouseUp(TPoint(0, 0));
  Pump();
  Advance(1000);
  // Freed by a repeated step.
  Knob = new TKxDialButton(Form.get());
  Knob->SetParent(Form.get());
  // The same bounds as before, so the point computed from the first knob still lies beside the
  // pointer.
  Knob->SetBounds(20, 20, 80, 80);
  ShowKnob();
  Integer Steps = 0;
  Knob->OnChange = [this, &Steps](TObject*) {
    // The press is step 1, the repeat after 400 ms step 2 and the one 100 ms later step 3, which
    // frees the knob from inside its own timer call.
    if (++Steps < 3) return;
    TKxDialButton* K = Knob;
    Knob = nullptr;
    delete K;
  };
  ResetInputState();
  SimulateMouseDown(At(Knob, Beside.X, Beside.Y));
  Pump();
  Advance(400);
  Advance(100);
  EXPECT_EQ(Knob, nullptr);
  Advance(1000);
  // Still three after another second: no step follows the one that freed the knob.
  EXPECT_EQ(Steps, 3);
  // Freed by a key.
  SimulateMouseUp(TPoint(0, 0));
  Pump();
  Knob = new TKxDialButton(Form.get());
  Knob->SetParent(Form.get());
  Knob->SetBounds(20, 20, 80, 80);
  ShowKnob();
  Knob->OnChange = [this](TObject*) {
    TKxDialButton* K = Knob;
    Knob = nullptr;
    delete K;
  };
  SimulateKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(Knob, nullptr);
}

TEST_F(DialTest, PointerShapesDrawAndOwnerDrawIsClippedToItsDot) {
  ShowKnob();
  Knob->SetPosition(50);
  for (TKxDialPointerShape S : {kx::psLine, kx::psTriangle, kx::psDot}) {
    Knob->SetPointerShape(S);
    auto B = Shot();
    // The knob points straight up at position 50. With a radius of 29 this is 29 * 95 / 100 - 3 =
    // 24 pixels above the centre, where each of the shapes must have painted.
    TPoint Tip = OnForm(AtAngle(1800, Knob->GetRadius() * 95 / 100 - 3));
    EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(Tip.X, Tip.Y)), ColorToRGB(clBtnText)) << S;
  }
  TRect Drawn;
  Knob->SetPointerShape(psOwnerDraw);
  Knob->OnDrawPointer = [&](TObject*, TRect R) {
    Drawn = R;
    // Paint far outside the dot: the clip keeps it inside.
    Knob->Canvas()->Brush()->SetColor(clRed);
    Knob->Canvas()->FillRect(TRect(0, 0, Knob->Width(), Knob->Height()));
  };
  // Taking the picture paints the knob and so runs the handler, which fills in Drawn.
  auto B = Shot();
  ASSERT_FALSE(Drawn.IsEmpty());
  TPoint Mid = OnForm(TPoint((Drawn.Left + Drawn.Right) / 2, (Drawn.Top + Drawn.Bottom) / 2));
  // Near the lower left corner, inside the handler's fill but far from the dot, so red here would
  // mean that the clip did not hold.
  TPoint Far = OnForm(TPoint(2, Knob->Height() - 3));
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(Mid.X, Mid.Y)), ColorToRGB(clRed));
  EXPECT_NE(ColorToRGB(B->Canvas()->GetPixel(Far.X, Far.Y)), ColorToRGB(clRed));
  // No region made for the clip may be left over after painting.
  EXPECT_EQ(LiveRegionCount(), 0);
}

TEST_F(DialTest, AFormFileKeepsTheKnob) {
  // The reader creates components by class name, so the class must be registered before the form
  // is read.
  RegisterClass(TKxDialButton::StaticClass());
  Knob->SetName("Knob");
  Knob->SetPointerShape(psTriangle);
  auto* Low = new TKxDialButton(Form.get());
  Low->SetName("Low");
  Low->SetParent(Form.get());
  // Ranges below the defaults: a form file gives Max before Min.
  Low->SetMin(-50);
  Low->SetMax(-10);
  Low->SetMinAngle(100);
  Low->SetMaxAngle(200);
  Low->SetPosition(-20);
  Knob->SetMinAngle(0);
  Knob->SetMax(20);
  Knob->SetPosition(15);
  TMemoryStream S;
  S.WriteComponent(Form.get());
  S.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  S.ReadComponent(Copy.get());
  auto* K = dynamic_cast<TKxDialButton*>(Copy->FindComponent("Knob"));
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(K->GetMinAngle(), 0);
  EXPECT_EQ(K->GetMax(), 20);
  EXPECT_EQ(K->GetPosition(), 15);
  EXPECT_EQ(K->GetPointerShape(), psTriangle);
  auto* L = dynamic_cast<TKxDialButton*>(Copy->FindComponent("Low"));
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->GetMin(), -50);
  // On loading, this maximum arrives while the minimum is still its default 0, and must be
  // accepted all the same. The end angle 200, below the default start angle 300, is the same case.
  EXPECT_EQ(L->GetMax(), -10);
  EXPECT_EQ(L->GetPosition(), -20);
  EXPECT_EQ(L->GetMinAngle(), 100);
  EXPECT_EQ(L->GetMaxAngle(), 200);
  // The ticks are built from the loaded range, not from the default one.
  EXPECT_EQ(L->Ticks().front()->Value, -50);
}

// ---------------------------------------------------------------------------
// LED
// ---------------------------------------------------------------------------
class LEDTest : public HmiFormFixture {
 protected:
  // The clock is frozen before the lamp is made, so that its blinking follows the steps of the
  // tests.
  void SetUp() override {
    HmiFormFixture::SetUp();
    FreezeTickCount(true);
    Lamp = new TKxLED(Form.get());
    Lamp->SetParent(Form.get());
    Lamp->SetBounds(30, 30, 17, 17);
    Lamp->OnChange = [this](TObject*) { ++Changes; };
  }
  void TearDown() override {
    HmiFormFixture::TearDown();
    FreezeTickCount(false);
  }
  TColor LampCentre() {
    auto B = Shot();
    // The lamp's corner is at 30, 30 and its side is 17, so an offset of 10 falls well inside the
    // disc.
    return ColorToRGB(B->Canvas()->GetPixel(30 + 10, 30 + 10));
  }
  TKxLED* Lamp = nullptr;
  Integer Changes = 0;
};

TEST_F(LEDTest, PublishedPropertiesCarryTheirDefaults) {
  struct {
    const char* Name;
    Int64 Default, Value;
  } Cases[] = {{"Active", 0, Lamp->GetActive()},         {"ColorOn", clLime, Lamp->GetColorOn()},
               {"ColorOff", clRed, Lamp->GetColorOff()}, {"Interval", 1000, Lamp->GetInterval()},
               {"Status", 1, Lamp->GetStatus()},         {"Width", 17, Lamp->Width()},
               {"Height", 17, Lamp->Height()},           {"AutoSize", 0, Lamp->GetAutoSize()}};
  for (const auto& C : Cases) {
    PPropInfo P = GetPropInfo(Lamp, C.Name);
    ASSERT_NE(P, nullptr) << C.Name;
    EXPECT_EQ(P->Default, C.Default) << C.Name;
    EXPECT_EQ(C.Value, C.Default) << C.Name;
  }
}

TEST_F(LEDTest, StatusPicksTheLampColourAndTheMaskKeepsTheBackground) {
  EXPECT_EQ(LampCentre(), ColorToRGB(clLime));
  auto B = Shot();
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(30, 30)), ColorToRGB(clBlack));  // the form shows at the corner
  Lamp->SetStatus(false);
  // One change for the status; the colours set afterwards are checked by the pixels.
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(LampCentre(), ColorToRGB(clRed));
  Lamp->SetColorOff(clBlue);
  EXPECT_EQ(LampCentre(), ColorToRGB(clBlue));
  Lamp->SetColorOn(clYellow);  // not in use: nothing to see
  EXPECT_EQ(LampCentre(), ColorToRGB(clBlue));
}

TEST_F(LEDTest, AnActiveLampBlinksEveryIntervalUnlessMinimised) {
  Lamp->SetInterval(250);
  Lamp->SetActive(true);
  Form->Show();
  Pump();
  // One millisecond before the interval ends the lamp must still be on; the next one flips it.
  AdvanceTickCount(249);
  Pump();
  EXPECT_TRUE(Lamp->GetStatus());
  AdvanceTickCount(1);
  Pump();
  EXPECT_FALSE(Lamp->GetStatus());
  EXPECT_EQ(LampCentre(), ColorToRGB(clRed));
  AdvanceTickCount(250);
  Pump();
  EXPECT_TRUE(Lamp->GetStatus());

  TForm* OldMain = Application->MainForm();
  // The form is made the main form for the minimised check, and the former one is put back below
  // because Application outlives this test.
  Application->SetMainForm(Form.get());
  Form->SetWindowState(wsMinimized);
  AdvanceTickCount(1000);
  Pump();
  EXPECT_TRUE(Lamp->GetStatus());
  Form->SetWindowState(wsNormal);
  Application->SetMainForm(OldMain);
  Lamp->SetActive(false);
  AdvanceTickCount(1000);
  Pump();
  EXPECT_TRUE(Lamp->GetStatus());
  // The two blinks before minimising are all that count. Status alone could not show this: 1000 ms
  // holds four intervals of 250, and four flips end in the state they began with.
  EXPECT_EQ(Changes, 2);
}

TEST_F(LEDTest, AFormFileKeepsTheLampAndStartsItsBlink) {
  RegisterClass(TKxLED::StaticClass());
  Lamp->SetName("Lamp");
  Lamp->SetColorOn(clAqua);
  Lamp->SetInterval(300);
  Lamp->SetActive(true);
  TMemoryStream S;
  S.WriteComponent(Form.get());
  S.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  S.ReadComponent(Copy.get());
  auto* L = dynamic_cast<TKxLED*>(Copy->FindComponent("Lamp"));
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->GetColorOn(), clAqua);
  // The current colour follows the status, which is on by default, so it is the loaded ColorOn.
  EXPECT_EQ(L->GetColor(), clAqua);
  EXPECT_EQ(L->GetInterval(), 300u);
  // Nothing sets Active on the copy by hand; reading the form has to start the timer.
  EXPECT_TRUE(L->Blinking());
}

TEST_F(LEDTest, AutoSizeTakesTheLampSize) {
  Lamp->SetAutoSize(true);
  // The requested 40 by 50 is overruled by the lamp's own size of 17 by 17.
  Lamp->SetBounds(0, 0, 40, 50);
  EXPECT_EQ(Lamp->Width(), 17);
  EXPECT_EQ(Lamp->Height(), 17);
}

}  // namespace
}  // namespace hmitest
