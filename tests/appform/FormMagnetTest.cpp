// Forms dragged by their caption snap to the work area and the main form,
// and touching forms move along.
#include "AppFormTestSupport.h"
#include "KxFormMagnet.h"
#include "win/Desktop.h"

namespace appformtest {
namespace {

class FormMagnetTest : public AppFormFixture {
 protected:
  void SetUp() override {
    AppFormFixture::SetUp();
    Magnet = new TKxFormMagnet(Form.get());
    Magnet->SetActive(true);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    SetHeadlessMonitors({});
    if (Application->MainForm() == Main.get()) Application->SetMainForm(nullptr);
    Main.reset();
    AppFormFixture::TearDown();
  }
  // Presses the caption, moves the pointer by each offset in turn (from the
  // press point) and lets go.
  void Drag(std::initializer_list<TPoint> Offsets, Cardinal MsBetween = 0) {
    // Each drag is a fresh press, never the second half of a double click.
    ResetInputState();
    const TPoint P = CaptionPoint(Form.get());
    SimulateMouseDown(P);
    Pump();
    ASSERT_TRUE(CaptionMoveActive());
    for (const TPoint& O : Offsets) {
      SimulateMouseMove(TPoint(P.X + O.X, P.Y + O.Y));
      AdvanceTickCount(MsBetween);
    }
    SimulateMouseUp(TPoint(P.X + Offsets.end()[-1].X, P.Y + Offsets.end()[-1].Y));
    Pump();
  }
  TKxFormMagnet* Magnet = nullptr;
  std::unique_ptr<TForm> Main;
};

TEST_F(FormMagnetTest, TheLeftEdgeSnapsHoldsAndIsThrownPastWhenFree) {
  const TRect WA = GetWorkArea();
  // From x = 100 to 10 pixels off the work area's left edge: snaps onto it.
  Drag({TPoint(WA.Left + 10 - 100, 0)});
  EXPECT_EQ(Form->Left(), WA.Left);
  // 5 pixels beyond within 250 ms: it stays.
  Drag({TPoint(-5, 0)});
  EXPECT_EQ(Form->Left(), WA.Left);
  // After 250 ms the same push throws it the whole area beyond.
  AdvanceTickCount(300);
  Drag({TPoint(-5, 0)});
  EXPECT_EQ(Form->Left(), WA.Left - 15);
  EXPECT_EQ(Form->Width(), 400);
}

TEST_F(FormMagnetTest, EdgesOfTheWorkAreaSnapFromEverySide) {
  const TRect WA = GetWorkArea();
  struct Case {
    const char* Name;
    TPoint To;  // proposed top-left
    TPoint Want;
  };
  const Integer W = Form->Width(), H = Form->Height();
  const Case Cases[] = {
      {"right edge near", TPoint(WA.Right - W - 8, 100), TPoint(WA.Right - W, 100)},
      {"top edge near", TPoint(100, WA.Top + 7), TPoint(100, WA.Top)},
      {"bottom edge near", TPoint(100, WA.Bottom - H - 6), TPoint(100, WA.Bottom - H)},
      {"far from every edge", TPoint(300, 200), TPoint(300, 200)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    AdvanceTickCount(1000);
    Form->SetBounds(200, 150, W, H);
    Drag({TPoint(C.To.X - 200, C.To.Y - 150)});
    EXPECT_EQ(Form->BoundsRect().TopLeft(), C.Want);
  }
}

TEST_F(FormMagnetTest, AreaLimitsOfTheRules) {
  const TRect S(0, 0, 1000, 800);
  struct Case {
    Cardinal Area;
    Integer NewLeft;  // moving left from 100, width 200
    Integer WantLeft;
  };
  const Case Cases[] = {
      {0, 5, 5},        // the [2..A] rules never match with an area of 0
      {1, 3, 3},        // nor with 1
      {1, 1, 0},        // one pixel off still snaps
      {300, 260, 260},  // above 255 the interval rules stop at 255 ...
      {300, 200, 0},    // ... (200 is within)
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Area);
    TKxFormMagnet M(Form.get());
    M.SetArea(C.Area);
    TRect New = Bounds(C.NewLeft, 300, 200, 100);
    M.MagnetScreen(Bounds(C.NewLeft + 400, 300, 200, 100), New, S);
    EXPECT_EQ(New.Left, C.WantLeft);
    EXPECT_EQ(New.Width(), 200);
  }
  // A held edge compares the distance with the full area: 280 < 300 snaps.
  TKxFormMagnet M(Form.get());
  M.SetArea(300);
  M.SetClock([] { return UInt64(5000); });
  TRect New = Bounds(200, 300, 200, 100);
  M.MagnetScreen(Bounds(600, 300, 200, 100), New, S);
  ASSERT_EQ(New.Left, 0);
  New = Bounds(280, 300, 200, 100);
  M.MagnetScreen(Bounds(400, 300, 200, 100), New, S);
  EXPECT_EQ(New.Left, 0);
}

TEST_F(FormMagnetTest, TouchingFormsMoveAlong) {
  const TRect F = Form->BoundsRect();
  std::unique_ptr<TForm> Side(CreateNewForm<TForm>(nullptr));
  Side->SetBounds(F.Right, F.Top + 50, 150, 100);
  Side->Show();
  std::unique_ptr<TForm> Corner(CreateNewForm<TForm>(nullptr));
  Corner->SetBounds(F.Right, F.Bottom + 1, 150, 100);
  Corner->Show();
  Pump();
  Drag({TPoint(60, 40)});
  EXPECT_EQ(Form->Left(), F.Left + 60);
  EXPECT_EQ(Side->Left(), F.Right + 60);
  EXPECT_EQ(Side->Top(), F.Top + 50 + 40);
  EXPECT_EQ(Corner->Left(), F.Right);
  EXPECT_EQ(Corner->Top(), F.Bottom + 1);
}

TEST_F(FormMagnetTest, ADraggedFormDocksOnTheMainFormFromAbove) {
  Main.reset(CreateNewForm<TForm>(nullptr));
  Main->SetBounds(150, 500, 500, 300);
  Main->Show();
  Application->SetMainForm(Main.get());
  Magnet->SetMainFormMagnet(true);
  Form->Show();
  SetActiveWindow(Form->Handle());
  Pump();
  // Bottom from 400 to 5 pixels into the main form: it sits on its top.
  Drag({TPoint(20, 105)});
  EXPECT_EQ(Form->BoundsRect().Bottom, 500);
  EXPECT_EQ(Form->Left(), 120);
}

TEST_F(FormMagnetTest, AFormOnASecondMonitorSnapsToThatMonitor) {
  SetHeadlessMonitors({{TRect(0, 0, 1280, 1024), TRect(0, 0, 1280, 994)},
                       {TRect(1280, 0, 2560, 1024), TRect(1280, 0, 2560, 1000)}});
  Form->SetBounds(1400, 200, 400, 300);
  Pump();
  Drag({TPoint(-110, 0)});
  EXPECT_EQ(Form->Left(), 1280);
  SetHeadlessMonitors({});
  AdvanceTickCount(1000);
  Form->SetBounds(1400, 200, 400, 300);
  Drag({TPoint(-110, 0)});
  EXPECT_EQ(Form->Left(), 1290);
}

TEST_F(FormMagnetTest, AnInactiveMagnetLeavesTheMoveAlone) {
  Magnet->SetActive(false);
  Drag({TPoint(-95, 0)});
  EXPECT_EQ(Form->Left(), 5);
}

TEST_F(FormMagnetTest, AFormFileKeepsTheSettings) {
  RegisterClass(TKxFormMagnet::StaticClass());
  Magnet->SetName("Magnet");
  Magnet->SetArea(30);
  Magnet->SetFormGlue(false);
  std::unique_ptr<TForm> Copy = RoundTripForm(Form.get());
  auto* C = dynamic_cast<TKxFormMagnet*>(Copy->FindComponent("Magnet"));
  ASSERT_NE(C, nullptr);
  EXPECT_TRUE(C->GetActive());
  EXPECT_EQ(C->GetArea(), 30u);
  EXPECT_FALSE(C->GetFormGlue());
  EXPECT_TRUE(C->GetScreenMagnet());
}

}  // namespace
}  // namespace appformtest
