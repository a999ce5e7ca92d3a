// The simulation set driven past its ranges and as a user drives it:
// scopes and bars with inverted and far-off ranges, wires and gates freed
// and dragged where the tests of the set do not go.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <memory>

#include "../formfiles/FormStreamSupport.h"
#include "BrennControlsSupport.h"
#include "KxBrennConst.h"
#include "KxSimIndicator.h"
#include "KxSimLogic.h"
#include "KxSimPID.h"
#include "KxSimPIDLinker.h"
#include "KxSimScope.h"

using namespace kx;
using testsupport::Pump;

namespace {

struct RevSimScope : brennctl::TBrennFormTest {
  TKxSimScope* S = nullptr;
  void SetUp() override {
    TBrennFormTest::SetUp();
    S = Add<TKxSimScope>(10, 10);
    Pump();
  }
  void Tick(Integer N = 1) {
    for (Integer I = 0; I < N; ++I) {
      AdvanceTickCount(Cardinal(S->GetInterval()) * 10);
      Pump();
    }
  }
  TColor Px(Integer X, Integer Y) { return S->Picture()->Canvas()->GetPixel(X, Y) & 0xFFFFFF; }
};

TEST_F(RevSimScope, AMaximumBelowTheMinimumTurnsThePictureUpsideDown) {
  auto* L = S->GetLines()->Add();
  L->SetPositionUnit(jluAbsolute);
  L->SetColor(clYellow);
  S->SetDisplayUnits(jduLogical);
  S->SetMinimum(100);
  S->SetMaximum(0);
  // 120 - Round((25 - 100) * 120 / (0 - 100)) = 120 - 90.
  EXPECT_EQ(S->GetLinePixelPosition(L, 25), 30);
  EXPECT_EQ(S->GetLinePixelPosition(L, 100), 120);
  EXPECT_EQ(S->GetLinePixelPosition(L, 0), 0);
  L->SetPosition(25);
  S->SetActive(true);
  Tick(3);
  EXPECT_EQ(Px(S->Width() - 1, 30), TColor(clYellow) & 0xFFFFFF) << "the trace is drawn at its row";
}

TEST_F(RevSimScope, FarOffValuesNeitherHangNorOverflow) {
  auto* L = S->GetLines()->Add();
  S->SetDisplayUnits(jduLogical);
  S->SetBaseLineUnit(jluAbsolute);
  // 100,000,000 grid steps below the picture: the grid lines within it lie
  // where those of a base line at 0 lie (rows 8, 24, ... 104).
  S->SetBaseLine(-16 * 100000000);
  EXPECT_EQ(Px(5, 8), TColor(clGreen) & 0xFFFFFF);
  EXPECT_EQ(Px(5, 104), TColor(clGreen) & 0xFFFFFF);
  EXPECT_EQ(Px(5, 9), TColor(clBlack) & 0xFFFFFF);
  S->SetBaseLineUnit(jluPercent);
  S->SetBaseLine(INT_MAX);
  S->SetBaseLine(INT_MIN);
  S->SetActive(true);
  for (Integer P : {INT_MAX, INT_MIN, 0, INT_MAX}) {
    L->SetPosition(P);
    Tick(2);
  }
  L->SetPositionUnit(jluAbsolute);
  S->SetMinimum(INT_MIN);
  S->SetMaximum(INT_MAX);
  L->SetPosition(INT_MIN);
  Tick(2);
  EXPECT_EQ(S->GetLinePixelPosition(L, INT_MIN), S->Height());
  EXPECT_EQ(S->GetLinePixelPosition(L, INT_MAX), 0);
  // Steps and grid distances at the top of their type.
  S->SetVerticalGridSize(INT_MAX);
  S->SetUpdateTimeSteps(INT_MAX);
  S->SetTotalTimeSteps(1);
  L->SetPosition(7);
  Tick(2);
  for (Integer I = 0; I < L->Values().Count(); ++I) EXPECT_EQ(L->Values().GetItem(I), 7);
}

TEST(RevSimIndicator, AnInvertedRangeCountsDownwardsAndTheExtremesStayInTheBar) {
  TKxSimIndicator I(nullptr);
  struct Case {
    Integer Min, Max, Value, Lit;
  } Cases[] = {
      {100, 0, 25, 15}, {100, 0, 100, 0}, {100, 0, 0, 20}, {100, 0, -5, 20}, {100, 0, 150, 0},
      {INT_MIN, INT_MAX, INT_MAX, 20}, {INT_MIN, INT_MAX, INT_MIN, 0}, {INT_MIN, INT_MAX, 0, 10},
      {7, 7, 7, 0}, {7, 7, 100, 0},
  };
  for (const Case& C : Cases) {
    I.SetMinimum(C.Min);
    I.SetMaximum(C.Max);
    I.SetValue(C.Value);
    EXPECT_EQ(I.LitSegments(), C.Lit) << C.Min << ".." << C.Max << " at " << C.Value;
  }
}

}  // namespace

namespace {

// A crowded playground of Count elements and wires placed by a fixed
// pseudo-random sequence, so that wire ends fall on edges and bands.
struct RevSimCrowd {
  std::unique_ptr<TForm> Form{CreateNewForm<TForm>(nullptr)};
  TKxSimLogicBox* Box;
  explicit RevSimCrowd(unsigned Seed, Integer Count) {
    Box = new TKxSimLogicBox(Form.get());
    Box->SetParent(Form.get());
    unsigned R = Seed;
    const auto Next = [&R](Integer N) {
      R = R * 1103515245u + 12345u;
      return Integer((R >> 8) % unsigned(N));
    };
    for (Integer I = 0; I < Count; ++I) {
      TControl* C = nullptr;
      switch (Next(5)) {
        case 0: {
          auto* B = new TKxSimButton(Form.get());
          B->SetDown(Next(2) == 1);
          C = B;
          break;
        }
        case 1: {
          auto* G = new TKxLogic(Form.get());
          G->SetLogicFunc(TKxLogicFunc(Next(3)));
          C = G;
          break;
        }
        case 2: C = new TKxSimLight(Form.get()); break;
        case 3: C = new TKxSimReverse(Form.get()); break;
        default: {
          auto* W = new TKxSIMConnector(Form.get());
          W->SetParent(Form.get());
          W->PlaceEnds(TPoint(Next(420) - 10, Next(320) - 10), TPoint(Next(420) - 10, Next(320) - 10));
          continue;
        }
      }
      C->SetParent(Form.get());
      C->SetBounds(Next(400) - 10, Next(300) - 10, C->Width(), C->Height());
    }
  }
  // Every value the elements hold, in control order.
  std::vector<bool> State() const {
    std::vector<bool> V;
    for (Integer I = 0; I < Form->ControlCount(); ++I) {
      TControl* C = Form->Controls(I);
      if (auto* G = dynamic_cast<TKxLogic*>(C))
        for (Integer K = 1; K <= 3; ++K) V.insert(V.end(), {G->Input(K), G->Output(K)});
      else if (auto* R = dynamic_cast<TKxSimReverse*>(C))
        V.insert(V.end(), {R->GetInput1(), R->Output(1), R->Output(2), R->Output(3)});
      else if (auto* L = dynamic_cast<TKxSimLight*>(C))
        V.push_back(L->GetLit());
    }
    return V;
  }
};

TEST(RevSimTick, TheTickFindsWhatTheWalkOverEveryControlFinds) {
  for (unsigned Seed : {1u, 7u, 42u, 99u, 1234u}) {
    SCOPED_TRACE(Seed);
    RevSimCrowd Ticked(Seed, 160), Walked(Seed, 160);
    const std::vector<bool> Before = Ticked.State();
    for (Integer T = 0; T < 6; ++T) {
      Ticked.Box->CpuOnTimer(Ticked.Box);
      TWinControl* P = Walked.Form.get();
      for (Integer I = 0; I < P->ControlCount(); ++I)
        if (auto* W = dynamic_cast<TKxSIMConnector*>(P->Controls(I))) W->Connect();
      ASSERT_EQ(Ticked.State(), Walked.State()) << "tick " << T;
    }
    EXPECT_NE(Ticked.State(), Before) << "the crowd carries values";
  }
}

}  // namespace

namespace {

struct RevSimPlay : brennctl::TBrennFormTest {
  TKxSimLogicBox* Box = nullptr;
  void SetUp() override {
    TBrennFormTest::SetUp();
    F->SetBounds(40, 40, 640, 480);
    Box = Add<TKxSimLogicBox>(10, 10);
    Pump();
  }
  TPoint OnForm(Integer X, Integer Y) { return F->ClientToScreen(TPoint(X, Y)); }
  void Press(TPoint P) {
    AdvanceTickCount(2000);
    SimulateMouseDown(OnForm(P.X, P.Y));
    Pump();
  }
  void MoveTo(TPoint P) {
    AdvanceTickCount(20);
    SimulateMouseMove(OnForm(P.X, P.Y));
    Pump();
  }
  void Release(TPoint P) {
    AdvanceTickCount(20);
    SimulateMouseUp(OnForm(P.X, P.Y));
    Pump();
  }
  void Drag(TPoint From, TPoint To) {
    Press(From);
    MoveTo(TPoint((From.X + To.X) / 2, (From.Y + To.Y) / 2));
    MoveTo(To);
    Release(To);
  }
  bool Alive(TControl* C) {
    for (Integer I = 0; I < F->ControlCount(); ++I)
      if (F->Controls(I) == C) return true;
    return false;
  }
  void Tick(Integer N = 1) {
    Box->Timer()->SetEnabled(true);
    for (Integer I = 0; I < N; ++I) {
      AdvanceTickCount(50);
      Pump();
    }
  }
};

TEST_F(RevSimPlay, ThingsFreedInTheMiddleOfAGestureLeaveNothingDangling) {
  // The palette freed while a cell is held.
  Press(TPoint(26, 26));
  delete Box;
  Box = nullptr;
  MoveTo(TPoint(60, 60));
  Release(TPoint(60, 60));
  Box = Add<TKxSimLogicBox>(10, 10);
  Pump();
  // A gate from the palette, dragged into the bin; the palette freed before
  // the queue runs.
  AdvanceTickCount(2000);
  SimulateClick(OnForm(10 + 48, 10 + 16));
  Pump();
  auto* G = dynamic_cast<TKxLogic*>(F->Controls(F->ControlCount() - 1));
  ASSERT_NE(G, nullptr);
  Drag(TPoint(G->Left() + 3, G->Top() + 3), TPoint(Box->BinRect().Left + 5, Box->BinRect().Top + 5));
  EXPECT_FALSE(Alive(G));
  // A light freed while it is dragged.
  auto* L = Add<TKxSimLight>(300, 300);
  auto* W = Add<TKxSIMConnector>(200, 300);
  W->PlaceEnds(TPoint(250, 320), TPoint(302, 330));
  Pump();
  Press(TPoint(305, 305));
  ASSERT_EQ(L->CarriedConnectors().size(), 1u);
  MoveTo(TPoint(315, 315));
  delete L;
  MoveTo(TPoint(325, 325));
  Release(TPoint(325, 325));
  // A wire dragged off the form and released outside it.
  Drag(TPoint(W->Left() + 25, W->Top() + 10), TPoint(-200, 900));
  EXPECT_LT(W->Left(), 0);
  EXPECT_GT(W->Top(), F->ClientHeight());
  Drag(TPoint(-100, 100), TPoint(-300, 100));
  Tick(2);
  // Box freed while an element waits for the bin.
  auto* B = Add<TKxSimButton>(300, 100);
  Pump();
  Drag(TPoint(303, 103), TPoint(Box->BinRect().Left + 5, Box->BinRect().Top + 5));
  EXPECT_FALSE(Alive(B));
  auto* Lt = Add<TKxSimLight>(300, 200);
  Pump();
  Press(TPoint(303, 203));
  MoveTo(TPoint(Box->BinRect().Left + 5, Box->BinRect().Top + 5));
  SimulateMouseUp(OnForm(Box->BinRect().Left + 5, Box->BinRect().Top + 5));
  delete Box;
  Box = nullptr;
  Pump();
  EXPECT_EQ(Lt->Parent(), F);
}

}  // namespace

namespace {

TEST(RevSimFormFile, ElementsReadFromAFormFileRecomputeTheirOutputs) {
  RegisterClasses({TKxLogic::StaticClass(), TKxSimReverse::StaticClass(), TKxSimPID::StaticClass()});
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* G = new TKxLogic(F.get());
    G->SetName("Gate");
    G->SetParent(F.get());
    G->SetLogicFunc(jlfOR);
    G->SetInput1(true);
    G->SetOutput2(false);  // set by hand against the function
    auto* Fan = new TKxSimReverse(F.get());
    Fan->SetName("Fan");
    Fan->SetParent(F.get());
    Fan->SetInput1(true);
    Fan->SetOutput3(false);
    auto Copy = formfiles::ReadBack<TForm>(F.get(), AsText);
    auto* G2 = dynamic_cast<TKxLogic*>(Copy->FindComponent("Gate"));
    auto* Fan2 = dynamic_cast<TKxSimReverse*>(Copy->FindComponent("Fan"));
    ASSERT_TRUE(G2 && Fan2);
    // Each input and the function set from the file compute the outputs.
    EXPECT_TRUE(G2->GetOutput2());
    EXPECT_TRUE(Fan2->GetOutput1() && Fan2->GetOutput2() && Fan2->GetOutput3());
  }
}

}  // namespace

namespace {

TEST(RevSimLinker, GapsAndRepeatedControllersInTheSlots) {
  TComponent Other(nullptr);
  TKxSimPIDLinker Linker(nullptr);
  auto* A = new TKxSimPID(&Other);
  auto* B = new TKxSimPID(&Other);
  auto* C = new TKxSimPID(&Other);
  // A B _ C C _ ... B in slot 15: pairs (0,1) and (3,4) only.
  Linker.SetPID(0, A);
  Linker.SetPID(1, B);
  Linker.SetPID(3, C);
  Linker.SetPID(4, C);
  Linker.SetPID(15, B);
  B->SetCV(20);
  C->SetCV(90);
  Linker.Execute();
  EXPECT_EQ(A->GetMV(), 20);
  EXPECT_EQ(B->GetMV(), 50) << "slot 14 is empty";
  // C fed from itself: MV 90, CV = 50 - 0.5 * 40.
  EXPECT_EQ(C->GetMV(), 90);
  EXPECT_EQ(C->GetCV(), 30);
  Linker.Execute();
  EXPECT_EQ(C->GetMV(), 30);
  // B freed: both of its slots empty; C in two slots goes from both.
  delete B;
  EXPECT_EQ(Linker.GetPID(1), nullptr);
  EXPECT_EQ(Linker.GetPID(15), nullptr);
  delete C;
  EXPECT_EQ(Linker.GetPID(3), nullptr);
  EXPECT_EQ(Linker.GetPID(4), nullptr);
  Linker.Execute();
  EXPECT_EQ(A->GetMV(), 20);
}

}  // namespace
namespace {

TEST(RevSimFormFile, AControllerComesBackWithTheControlValueItWasSavedWith) {
  RegisterClasses({TKxSimPID::StaticClass()});
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* P = new TKxSimPID(F.get());
    P->SetName("Pid");
    P->SetParent(F.get());
    P->SetKI(0.1);
    P->SetKD(0.5);
    // A measured value of 0 is written after the others: reading it must not
    // run a control step over the control value already read.
    P->SetMV(0);
    P->SetMV(0);
    const Extended CV = P->GetCV();
    auto Copy = formfiles::ReadBack<TForm>(F.get(), AsText);
    auto* P2 = dynamic_cast<TKxSimPID*>(Copy->FindComponent("Pid"));
    ASSERT_NE(P2, nullptr);
    EXPECT_EQ(P2->GetMV(), 0);
    EXPECT_EQ(P2->GetCV(), CV);
    EXPECT_DOUBLE_EQ(double(P2->GetKI()), 0.1);
  }
}

}  // namespace

namespace {

TEST_F(RevSimScope, AHugeTimeStepCountCostsOnlyTheSamplesTaken) {
  S->SetDisplayUnits(jduLogical);
  S->SetTotalTimeSteps(INT_MAX);
  auto* L = S->GetLines()->Add();  // room for 2^31 - 1 samples, none stored yet
  EXPECT_EQ(L->Values().GetCapacity(), INT_MAX);
  L->SetPosition(30);
  S->SetActive(true);
  Tick(3);
  ASSERT_EQ(L->Values().Count(), 6);
  EXPECT_EQ(L->Values().GetItem(5), 30);
  // A copy keeps the room and the samples.
  TKxScopeLineValues Copy;
  Copy.Assign(L->Values());
  EXPECT_EQ(Copy.GetCapacity(), INT_MAX);
  EXPECT_EQ(Copy.Count(), 6);
}

TEST(RevSimRing, CapacityChangesAfterTheRingWrappedKeepTheOrder) {
  TKxScopeLineValues V;
  V.SetCapacity(3);
  for (Integer I = 1; I <= 5; ++I) V.Add(I);  // 3 4 5, the ring wrapped
  V.SetCapacity(5);
  V.Add(6);
  V.Add(7);
  V.Add(8);  // 4 5 6 7 8
  ASSERT_EQ(V.Count(), 5);
  for (Integer I = 0; I < 5; ++I) EXPECT_EQ(V.GetItem(I), 4 + I);
  V.SetCapacity(2);
  ASSERT_EQ(V.Count(), 2);
  EXPECT_EQ(V.GetItem(0), 7);
  EXPECT_EQ(V.GetItem(1), 8);
  V.Add(9);
  EXPECT_EQ(V.GetItem(0), 8);
  EXPECT_EQ(V.GetItem(1), 9);
}

}  // namespace

namespace {

struct RevSimBar : brennctl::TBrennFormTest {};

TEST_F(RevSimBar, MarginsAtTheEndsOfTheirTypePaintWithoutOverflow) {
  auto* I = Add<TKxSimIndicator>(10, 10);
  I->SetValue(100);
  Pump();
  for (Integer M : {INT_MAX, INT_MIN}) {
    I->GetMargins()->SetRect(TRect(M, M, M, M));
    I->Repaint();
    Pump();
    const TRect B = I->BarRect();
    EXPECT_EQ(B.Left > 0, M > 0) << M;
  }
  // Ordinary margins still place the bar: 2 + margin from each edge.
  I->GetMargins()->SetRect(TRect(3, 4, 5, 6));
  EXPECT_EQ(I->BarRect(), TRect(5, 6, 25 - 7, 100 - 8));
}

}  // namespace

namespace {

TEST_F(RevSimPlay, TheDestinationEndDraggedPastTheSourceInOneMoveLeavesTheSourceInPlace) {
  struct Case {
    Integer Dx, Dy;
    TKxConPos Pos;
    TKxConShape Shape;
  };
  // The bottom-right (destination) end of a 100 x 50 wire at (200, 200).
  const Case Cases[] = {{-30, -20, jcpTL, jcsTLBR},
                        {-150, 0, jcpTR, jcsTRBL},
                        {0, -90, jcpBL, jcsTRBL},
                        {-150, -90, jcpBR, jcsTLBR},
                        {60, 70, jcpTL, jcsTLBR}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(testing::Message() << K.Dx << "," << K.Dy);
    auto* W = Add<TKxSIMConnector>(200, 200);
    Pump();
    const TPoint Source = W->SourcePoint();
    const TPoint Grab(200 + 100 - 3, 200 + 50 - 3), To(Grab.X + K.Dx, Grab.Y + K.Dy);
    Press(Grab);
    MoveTo(To);
    Release(To);
    EXPECT_EQ(W->ConPos(), K.Pos);
    EXPECT_EQ(W->Shape(), K.Shape);
    // The fixed end stays (a flip moves its point by the pixel that lies
    // between the end squares' left and right insets).
    EXPECT_LE(std::abs(W->SourcePoint().X - Source.X), 1);
    EXPECT_LE(std::abs(W->SourcePoint().Y - Source.Y), 1);
    const TPoint D = W->DestinationPoint();
    EXPECT_LE(std::abs(D.X - To.X), W->ConSize()) << D.X;
    EXPECT_LE(std::abs(D.Y - To.Y), W->ConSize()) << D.Y;
    delete W;
  }
}

}  // namespace

namespace {

TEST_F(RevSimScope, AnIntervalBeyondTheTimersRangeIsRefused) {
  S->SetInterval(429496729);
  EXPECT_EQ(S->Timer()->GetInterval(), 4294967290u);
  EXPECT_THROW(S->SetInterval(429496730), EKxSimError);
  EXPECT_THROW(S->SetInterval(INT_MAX), EKxSimError);
  EXPECT_EQ(S->GetInterval(), 429496729);
  EXPECT_EQ(S->Timer()->GetInterval(), 4294967290u) << "not wrapped round";
}

}  // namespace
