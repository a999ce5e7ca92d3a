// The logic playground driven as a user drives it: elements taken from the
// palette, dragged into place, joined by wires dragged with the mouse,
// buttons clicked, lights read after stepped ticks of the palette's timer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>
#include <type_traits>

#include "BrennControlsSupport.h"
#include "KxBrennConst.h"
#include "KxSimLogic.h"
#include "vcl/ComponentWatch.h"
#include "vcl/ExtCtrls.h"

using namespace kx;
using testsupport::Pump;

namespace {

struct SimLogicTest : brennctl::TBrennFormTest {
  TKxSimLogicBox* Box = nullptr;
  void SetUp() override {
    TBrennFormTest::SetUp();
    F->SetBounds(40, 40, 640, 480);
    Box = Add<TKxSimLogicBox>(10, 10);
    Pump();
  }
  TPoint OnForm(Integer X, Integer Y) { return F->ClientToScreen(TPoint(X, Y)); }
  // A press at one form point, moves in Steps to another, and the release.
  void DragOnForm(TPoint From, TPoint To, Integer Steps = 3) {
    AdvanceTickCount(2000);
    SimulateMouseDown(OnForm(From.X, From.Y));
    Pump();
    for (Integer I = 1; I <= Steps; ++I) {
      AdvanceTickCount(20);
      SimulateMouseMove(
          OnForm(From.X + (To.X - From.X) * I / Steps, From.Y + (To.Y - From.Y) * I / Steps));
      Pump();
    }
    AdvanceTickCount(20);
    SimulateMouseUp(OnForm(To.X, To.Y));
    Pump();
  }
  // Presses a palette cell, releases, and drags the new element by its
  // margin to TopLeft.
  template <class T>
  T* FromPalette(Integer Cell, TPoint TopLeft) {
    static const TPoint Centre[5] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}, {80, 16}};
    Click(Box, Centre[Cell].X, Centre[Cell].Y);
    auto* E = dynamic_cast<T*>(F->Controls(F->ControlCount() - 1));
    EXPECT_NE(E, nullptr);
    if (!E) return nullptr;
    EXPECT_EQ(E->Left(), Box->Left());
    EXPECT_EQ(E->Top(), Box->Top() + Box->Height() + 10);
    if (!std::is_same_v<T, TKxSIMConnector>)
      DragOnForm(TPoint(E->Left() + 3, E->Top() + 3), TPoint(TopLeft.X + 3, TopLeft.Y + 3));
    return E;
  }
  // A wire from the palette whose source point ends at S and destination
  // point at D (D right of and not above S): the body is dragged first, then
  // the destination end.
  TKxSIMConnector* Wire(TPoint S, TPoint D) {
    auto* W = FromPalette<TKxSIMConnector>(0, TPoint());
    if (!W) return nullptr;
    DragOnForm(TPoint(W->Left() + 25, W->Top() + 25), TPoint(S.X - 4 + 25, S.Y - 4 + 25));
    DragOnForm(TPoint(W->Left() + W->Width() - 4, W->Top() + W->Height() - 4), TPoint(D.X + 1, D.Y + 1));
    EXPECT_EQ(W->SourcePoint(), S);
    EXPECT_EQ(W->DestinationPoint(), D);
    return W;
  }
  void Tick(Integer N = 1) {
    Box->Timer()->SetEnabled(true);
    for (Integer I = 0; I < N; ++I) {
      AdvanceTickCount(50);
      Pump();
    }
  }
  bool Alive(TControl* C) {
    for (Integer I = 0; I < F->ControlCount(); ++I)
      if (F->Controls(I) == C) return true;
    return false;
  }
};

// A button at (20, 150) wired to a light at (300, 150).
struct SimLogicLamp : SimLogicTest {
  TKxSimButton* Button = nullptr;
  TKxSimLight* Light = nullptr;
  TKxSIMConnector* W = nullptr;
  void SetUp() override {
    SimLogicTest::SetUp();
    Button = FromPalette<TKxSimButton>(2, TPoint(20, 150));
    Light = FromPalette<TKxSimLight>(3, TPoint(300, 150));
    ASSERT_TRUE(Button && Light);
    W = Wire(TPoint(88, 182), TPoint(298, 182));
    ASSERT_NE(W, nullptr);
  }
};

TEST_F(SimLogicLamp, AClickedButtonLightsTheLightAtTheNextTick) {
  EXPECT_EQ(Button->BoundsRect(), TRect(20, 150, 85, 215));
  Click(Button, 32, 32);
  EXPECT_TRUE(Button->GetDown());
  EXPECT_FALSE(Light->GetLit()) << "a box made in code does not tick by itself";
  Tick();
  EXPECT_TRUE(Light->GetLit());
  Click(Button, 32, 32);
  EXPECT_FALSE(Button->GetDown());
  Tick();
  EXPECT_FALSE(Light->GetLit());
  // A press on the button's margin moves it instead of toggling it.
  DragOnForm(TPoint(23, 153), TPoint(23, 163));
  EXPECT_FALSE(Button->GetDown());
  EXPECT_EQ(Button->Top(), 160);
}

TEST_F(SimLogicLamp, TheCircuitLooksAsItsState) {
  Click(Button, 32, 32);
  Tick();
  EXPECT_EQ(PixelOf(Light, 32, 32), TColor(clLime) & 0xFFFFFF);
  EXPECT_EQ(PixelOf(Button, 32, 32), TColor(clRed) & 0xFFFFFF) << "the lamp of a button that is down";
  // The wire's source square is red and its destination square green.
  EXPECT_EQ(PixelOf(W, 1, 1), TColor(clRed) & 0xFFFFFF);
  EXPECT_EQ(PixelOf(W, W->Width() - 2, W->Height() - 2), TColor(clLime) & 0xFFFFFF);
  Click(Button, 32, 32);
  Tick();
  EXPECT_EQ(PixelOf(Light, 32, 32), TColor(clGreen) & 0xFFFFFF);
}

TEST_F(SimLogicLamp, ADestinationEndDraggedAwayPutsTheLightOutAndBackOn) {
  Click(Button, 32, 32);
  Tick();
  ASSERT_TRUE(Light->GetLit());
  const TPoint End(W->Left() + W->Width() - 4, W->Top() + W->Height() - 4);
  DragOnForm(End, TPoint(End.X + 40, End.Y + 60));
  EXPECT_FALSE(Light->GetLit()) << "released elsewhere, the end clears what it fed";
  Tick(2);
  EXPECT_FALSE(Light->GetLit());
  DragOnForm(TPoint(W->Left() + W->Width() - 4, W->Top() + W->Height() - 4), End);
  Tick();
  EXPECT_TRUE(Light->GetLit());
}

TEST_F(SimLogicLamp, ALightFreedWhileItsWireIsHeldIsLeftAlone) {
  Click(Button, 32, 32);
  Tick();
  const TPoint End(W->Left() + W->Width() - 4, W->Top() + W->Height() - 4);
  AdvanceTickCount(2000);
  SimulateMouseDown(OnForm(End.X, End.Y));
  Pump();
  delete Light;  // the end's press remembered it
  AdvanceTickCount(20);
  SimulateMouseMove(OnForm(End.X + 30, End.Y + 30));
  Pump();
  SimulateMouseUp(OnForm(End.X + 30, End.Y + 30));
  Pump();
  Tick();
  EXPECT_TRUE(Alive(W));
}

TEST_F(SimLogicLamp, ADraggedLightCarriesTheWireEndAndBringsItBackWhole) {
  Click(Button, 32, 32);
  Tick();
  const TRect Before = W->BoundsRect();
  DragOnForm(TPoint(303, 153), TPoint(303, 193));
  EXPECT_EQ(Light->Top(), 190);
  EXPECT_EQ(W->DestinationPoint(), TPoint(298, 222));
  EXPECT_EQ(W->SourcePoint(), TPoint(88, 182)) << "the far end stays on the button";
  Tick();
  EXPECT_TRUE(Light->GetLit());
  // Up past the wire's other end (the wire flips) and back in one drag.
  AdvanceTickCount(2000);
  SimulateMouseDown(OnForm(303, 193));
  Pump();
  for (TPoint P : {TPoint(303, 120), TPoint(303, 53), TPoint(303, 153)}) {
    AdvanceTickCount(20);
    SimulateMouseMove(OnForm(P.X, P.Y));
    Pump();
    if (P.Y == 53) {
      EXPECT_EQ(W->ConPos(), jcpBL);
      EXPECT_EQ(W->Shape(), jcsTRBL);
    }
  }
  SimulateMouseUp(OnForm(303, 153));
  Pump();
  EXPECT_EQ(W->BoundsRect(), Before);
  EXPECT_EQ(W->ConPos(), jcpTL);
  Tick();
  EXPECT_TRUE(Light->GetLit());
}

TEST_F(SimLogicLamp, AWireFreedDuringTheDragOfItsElementIsDropped) {
  AdvanceTickCount(2000);
  SimulateMouseDown(OnForm(303, 153));
  Pump();
  ASSERT_EQ(Light->CarriedConnectors().size(), 1u);
  delete W;
  EXPECT_TRUE(Light->CarriedConnectors().empty());
  AdvanceTickCount(20);
  SimulateMouseMove(OnForm(303, 183));
  Pump();
  SimulateMouseUp(OnForm(303, 183));
  Pump();
  EXPECT_EQ(Light->Top(), 180);
}

TEST_F(SimLogicLamp, HandlersThatFreeTheElementTheyAreHandedEndTheDrag) {
  // The light freed by its own release handler, the wire by its press.
  Light->OnMouseUp = TMouseEvent([this](TObject*, TMouseButton, TShiftState, Integer, Integer) { delete Light; });
  DragOnForm(TPoint(303, 153), TPoint(Box->BinRect().Left + 3, Box->BinRect().Top + 3));
  EXPECT_FALSE(Alive(Light));
  W->OnMouseDown = TMouseEvent([this](TObject*, TMouseButton, TShiftState, Integer, Integer) { delete W; });
  DragOnForm(TPoint(W->Left() + 2, W->Top() + 2), TPoint(200, 300));
  EXPECT_FALSE(Alive(W));
  Tick();
}

// Two buttons into inputs 1 and 3 of a gate, its output into a light.
struct SimLogicGate : SimLogicTest {
  TKxSimButton *A = nullptr, *B = nullptr;
  TKxLogic* G = nullptr;
  TKxSimLight* L = nullptr;
  void SetUp() override {
    SimLogicTest::SetUp();
    A = FromPalette<TKxSimButton>(2, TPoint(20, 100));
    B = FromPalette<TKxSimButton>(2, TPoint(20, 180));
    G = FromPalette<TKxLogic>(1, TPoint(200, 170));
    L = FromPalette<TKxSimLight>(3, TPoint(400, 180));
    ASSERT_TRUE(A && B && G && L);
    Wire(TPoint(88, 132), TPoint(198, 180));
    Wire(TPoint(88, 212), TPoint(198, 225));
    Wire(TPoint(267, 204), TPoint(398, 210));
  }
  void Set(TKxSimButton* Btn, bool Down) {
    if (Btn->GetDown() != Down) Click(Btn, 32, 32);
  }
};

TEST_F(SimLogicGate, TheGateCombinesItsWiredInputsForEachFunction) {
  struct Row {
    TKxLogicFunc Func;
    bool A, B, Lit;
  };
  const Row Rows[] = {{jlfAND, false, false, false}, {jlfAND, true, false, false}, {jlfAND, false, true, false},
                      {jlfAND, true, true, true},    {jlfOR, false, false, false},  {jlfOR, true, false, true},
                      {jlfOR, false, true, true},    {jlfNOT, true, true, true},    {jlfNOT, false, false, true}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(testing::Message() << int(R.Func) << " " << R.A << R.B);
    while (G->GetLogicFunc() != R.Func) Click(G, 32, 32);
    Set(A, R.A);
    Set(B, R.B);
    Tick(3);
    EXPECT_EQ(L->GetLit(), R.Lit);
    EXPECT_FALSE(G->GetOutput1());
    EXPECT_FALSE(G->GetOutput3());
  }
}

TEST_F(SimLogicGate, ClickingTheCentreCyclesTheFunctionAndItsLamps) {
  struct Step {
    TKxLogicFunc Func;
    bool In1, In2, In3;
  };
  const Step Steps[] = {{jlfOR, true, false, true}, {jlfNOT, false, true, false}, {jlfAND, true, false, true}};
  for (const Step& S : Steps) {
    Click(G, 32, 32);
    EXPECT_EQ(G->GetLogicFunc(), S.Func);
    EXPECT_EQ(G->GetGate(0).Active, S.In1);
    EXPECT_EQ(G->GetGate(1).Active, S.In2);
    EXPECT_EQ(G->GetGate(2).Active, S.In3);
    EXPECT_TRUE(G->GetGate(4).Active);
    EXPECT_FALSE(G->GetGate(3).Active || G->GetGate(5).Active);
    // A shown lamp is drawn, a hidden one leaves the face silver.
    EXPECT_EQ(PixelOf(G, 7, 34) == (TColor(clSilver) & 0xFFFFFF), !S.In2);
  }
  // A press taken off the centre before the release changes nothing.
  Down(G, 32, 32);
  Up(G, 60, 60);
  EXPECT_EQ(G->GetLogicFunc(), jlfAND);
  EXPECT_THROW(G->GetGate(6), EKxSimError);
}

TEST_F(SimLogicTest, AFanOutCopiesItsInputAndKeepsItWhenItsWireIsTakenAway) {
  auto* Btn = FromPalette<TKxSimButton>(2, TPoint(20, 150));
  auto* Fan = FromPalette<TKxSimReverse>(4, TPoint(300, 150));
  auto* Lt = FromPalette<TKxSimLight>(3, TPoint(400, 250));
  ASSERT_TRUE(Btn && Fan && Lt);
  // Into the fan-out's input on its right; from its bottom output away.
  auto* In = Wire(TPoint(88, 168), TPoint(342, 170));
  Wire(TPoint(320, 193), TPoint(398, 260));
  (void)In;
  Click(Btn, 32, 32);
  Tick(2);
  EXPECT_TRUE(Fan->GetInput1());
  EXPECT_TRUE(Fan->GetOutput1() && Fan->GetOutput2() && Fan->GetOutput3());
  const TPoint End(In->Left() + In->Width() - 4, In->Top() + In->Height() - 4);
  DragOnForm(End, TPoint(End.X + 60, End.Y + 100));
  Tick();
  EXPECT_TRUE(Fan->GetInput1());
}

TEST_F(SimLogicTest, ADraggedWireEndFlipsAcrossTheOtherEnd) {
  struct Case {
    Integer Dx, Dy;
    TKxConPos Pos;
    TKxConShape Shape;
    double Mid;
  };
  // The top-left (source) end dragged by (Dx, Dy) in one fast move.
  const Case Cases[] = {{50, 20, jcpTL, jcsTLBR, 0.3},
                        {130, 0, jcpTR, jcsTRBL, 0.7},
                        {0, 80, jcpBL, jcsTRBL, 0.3},
                        {130, 80, jcpBR, jcsTLBR, 0.7}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(testing::Message() << K.Dx << "," << K.Dy);
    auto* W = FromPalette<TKxSIMConnector>(0, TPoint());
    ASSERT_NE(W, nullptr);
    DragOnForm(TPoint(W->Left() + 25, W->Top() + 25), TPoint(225, 325));
    // The middle segment slid to 30% of the width.
    DragOnForm(TPoint(W->Left() + 50, W->Top() + 25), TPoint(W->Left() + 30, W->Top() + 25));
    EXPECT_DOUBLE_EQ(W->MidPos(), 0.3);
    const TPoint Grab(W->Left() + 2, W->Top() + 2), To(Grab.X + K.Dx, Grab.Y + K.Dy);
    DragOnForm(Grab, To, 1);
    EXPECT_EQ(W->ConPos(), K.Pos);
    EXPECT_EQ(W->Shape(), K.Shape);
    EXPECT_DOUBLE_EQ(W->MidPos(), K.Mid);
    // The dragged end is under the mouse, the other one where it was.
    const TPoint S = W->SourcePoint();
    EXPECT_LE(std::abs(S.X - To.X), W->ConSize()) << S.X;
    EXPECT_LE(std::abs(S.Y - To.Y), W->ConSize()) << S.Y;
    EXPECT_LE(std::abs(W->DestinationPoint().X - 295), 1);
    EXPECT_LE(std::abs(W->DestinationPoint().Y - 345), 1);
    delete W;
  }
}

TEST_F(SimLogicTest, AnElementReleasedOverTheBinIsFreedAndItsWiresForgetIt) {
  auto* G = FromPalette<TKxLogic>(1, TPoint(200, 200));
  auto* Lt = FromPalette<TKxSimLight>(3, TPoint(300, 200));
  auto* W = FromPalette<TKxSIMConnector>(0, TPoint());
  ASSERT_TRUE(G && Lt && W);
  W->SetFromLogic(G);
  W->SetToLogic(G);
  // The gate's top-left corner into the bin (the box's rightmost 32 pixels).
  const TRect Bin = Box->BinRect();
  EXPECT_EQ(Bin, TRect(108, 10, 140, 75));
  DragOnForm(TPoint(203, 203), TPoint(Bin.Left + 5 + 3, Bin.Top + 5 + 3));
  EXPECT_FALSE(Alive(G));
  EXPECT_EQ(W->GetFromLogic(), nullptr);
  EXPECT_EQ(W->GetToLogic(), nullptr);
  // A wire dropped there goes too; an element dropped elsewhere stays.
  DragOnForm(TPoint(W->Left() + 25, W->Top() + 25), TPoint(Bin.Left + 25, Bin.Top + 25));
  EXPECT_FALSE(Alive(W));
  DragOnForm(TPoint(303, 203), TPoint(203, 303));
  EXPECT_TRUE(Alive(Lt));
  Tick();
}

TEST_F(SimLogicTest, WithoutAPaletteOnTheParentNothingIsBinned) {
  auto* P = Add<TPanel>(200, 100, 300, 300);
  auto* Lt = new TKxSimLight(F);
  Lt->SetParent(P);
  Lt->SetBounds(100, 100, 65, 65);
  Pump();
  // Dragged to the panel's top-left, where a palette's bin would be.
  DragOnForm(TPoint(303, 203), TPoint(203, 103));
  EXPECT_EQ(Lt->Parent(), P);
  EXPECT_EQ(Lt->Left(), 0);
}

TEST_F(SimLogicTest, AGateOfAnotherOwnerFreedLeavesNoDanglingWire) {
  TComponent Other(nullptr);
  auto* G = new TKxLogic(&Other);
  G->SetParent(F);
  G->SetBounds(200, 200, 65, 65);
  auto* W = Add<TKxSIMConnector>(260, 210);
  W->SetFromLogic(G);
  W->SetToLogic(G);
  W->Connect();  // reads the gate's output 2 into nothing
  delete G;
  EXPECT_EQ(W->GetFromLogic(), nullptr);
  EXPECT_EQ(W->GetToLogic(), nullptr);
  Tick();
}

TEST(SimLogicUnitTest, GatesAndFanOutsComputeTheirOutputs) {
  TKxLogic G(nullptr);
  struct Row {
    TKxLogicFunc Func;
    bool I1, I2, I3, Out2;
  };
  const Row Rows[] = {{jlfAND, true, false, true, true},  {jlfAND, true, true, false, false},
                      {jlfOR, false, true, false, false}, {jlfOR, false, false, true, true},
                      {jlfNOT, true, true, true, false},  {jlfNOT, true, false, true, true}};
  for (const Row& R : Rows) {
    G.SetLogicFunc(R.Func);
    G.SetInput1(R.I1);
    G.SetInput2(R.I2);
    G.SetInput3(R.I3);
    EXPECT_EQ(G.GetOutput2(), R.Out2) << int(R.Func) << R.I1 << R.I2 << R.I3;
    EXPECT_FALSE(G.GetOutput1() || G.GetOutput3());
  }
  TKxSimReverse Fan(nullptr);
  Fan.SetInput1(true);
  EXPECT_TRUE(Fan.GetOutput1() && Fan.GetOutput2() && Fan.GetOutput3());
  Fan.SetInput1(false);
  EXPECT_FALSE(Fan.GetOutput1() || Fan.GetOutput2() || Fan.GetOutput3());
  // Fixed sizes.
  G.SetBounds(0, 0, 10, 200);
  EXPECT_EQ(G.Width(), 65);
  EXPECT_EQ(G.Height(), 65);
  EXPECT_THROW(G.SetInput(4, true), EKxSimError);
}

TEST(SimLogicUnitTest, OneTickSettlesAChainOfGatesWiredInControlOrder) {
  // A button and 60 NOT gates in rows of ten, partly left of and above the
  // parent's origin, each output wired to the next gate's input.
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  auto* Box = new TKxSimLogicBox(Form.get());
  Box->SetParent(Form.get());
  auto* Btn = new TKxSimButton(Form.get());
  Btn->SetParent(Form.get());
  Btn->SetBounds(-250, -100, 65, 65);
  std::vector<TKxLogic*> Gates;
  for (Integer I = 0; I < 60; ++I) {
    auto* G = new TKxLogic(Form.get());
    G->SetParent(Form.get());
    G->SetBounds(-150 + (I % 10) * 100, -100 + (I / 10) * 80, 65, 65);
    G->SetLogicFunc(jlfNOT);
    Gates.push_back(G);
  }
  TPoint From(Btn->Left() + 67, Btn->Top() + 34);
  for (TKxLogic* G : Gates) {
    auto* W = new TKxSIMConnector(Form.get());
    W->SetParent(Form.get());
    W->PlaceEnds(From, TPoint(G->Left() - 2, G->Top() + 34));
    From = TPoint(G->Left() + 67, G->Top() + 34);
  }
  for (bool Down : {false, true, false}) {
    Btn->SetDown(Down);
    Box->CpuOnTimer(Box);
    for (Integer I = 0; I < 60; ++I) ASSERT_EQ(Gates[size_t(I)]->GetOutput2(), (I % 2 == 0) != Down) << I;
  }
}

}  // namespace
