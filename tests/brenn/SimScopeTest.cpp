// The trend scope ticked by its timer on the frozen clock, its picture, its
// sample buffers and settings; the bar indicator's segments.
#include <gtest/gtest.h>

#include <utility>

#include "BrennControlsSupport.h"
#include "KxBrennConst.h"
#include "KxSimIndicator.h"
#include "KxSimScope.h"

using namespace kx;
using testsupport::Pump;

namespace {

struct SimScopeTest : brennctl::TBrennFormTest {
  TKxSimScope* S = nullptr;
  Integer Updates = 0;
  void SetUp() override {
    TBrennFormTest::SetUp();
    S = Add<TKxSimScope>(10, 10);
    S->OnUpdate = TNotifyEvent([this](TObject*) { ++Updates; });
    Pump();
  }
  // The scope's own timer, stepped on the frozen clock.
  void Tick(Integer N = 1) {
    for (Integer I = 0; I < N; ++I) {
      AdvanceTickCount(Cardinal(S->GetInterval()) * 10);
      Pump();
    }
  }
  TColor Px(Integer X, Integer Y) { return S->Picture()->Canvas()->GetPixel(X, Y) & 0xFFFFFF; }
};

TEST_F(SimScopeTest, EachTickScrollsSamplesAndDrawsTheGridEveryEighthTick) {
  EXPECT_EQ(S->GetMaximum(), 120);
  EXPECT_EQ(S->GetTotalTimeSteps(), 208);
  auto* L = S->GetLines()->Add();
  L->SetColor(clYellow);
  L->SetPosition(25);
  EXPECT_EQ(L->Values().GetCapacity(), 208);
  S->ClearValues();
  Tick();
  EXPECT_EQ(Updates, 0) << "not active";
  S->SetActive(true);
  // Every 500 ms one tick: two samples, two pixels of scrolling; a vertical
  // grid line at the right edge on every eighth tick (row 5 lies off the
  // horizontal grid and the base line).
  for (Integer T = 1; T <= 16; ++T) {
    AdvanceTickCount(499);
    Pump();
    EXPECT_EQ(Updates, T - 1);
    AdvanceTickCount(1);
    Pump();
    ASSERT_EQ(Updates, T);
    EXPECT_EQ(L->Values().Count(), 2 + 2 * T);
    EXPECT_EQ(Px(207, 5) == (TColor(clGreen) & 0xFFFFFF), T % 8 == 0) << "tick " << T;
  }
  // The grid line of tick 8 has moved 16 pixels left since.
  EXPECT_EQ(Px(207 - 16, 5), TColor(clGreen) & 0xFFFFFF);
  // The trace at 25 % lies on row 120 - 30 = 90 at the right edge.
  EXPECT_EQ(S->GetLinePixelPosition(L, 25), 90);
  EXPECT_EQ(Px(206, 90), TColor(clYellow) & 0xFFFFFF);
  L->SetPosition(50);
  Tick(3);
  EXPECT_EQ(S->GetLinePixelPosition(L, 50), 60);
  EXPECT_EQ(Px(206, 60), TColor(clYellow) & 0xFFFFFF);
  // What the scope shows on the screen is its picture.
  EXPECT_EQ(PixelOf(S, 206, 60), TColor(clYellow) & 0xFFFFFF);
  S->SetActive(false);
  const Integer Seen = Updates;
  Tick(3);
  EXPECT_EQ(Updates, Seen);
}

TEST_F(SimScopeTest, AFullRedrawRebuildsTheTracesFromTheSamples) {
  auto* L = S->GetLines()->Add();
  L->SetColor(clAqua);
  L->SetPosition(100);
  S->ClearValues();
  S->SetActive(true);
  Tick(10);
  S->Clear();
  // The newest samples run along the top row up to the right edge.
  EXPECT_EQ(Px(205, 0), TColor(clAqua) & 0xFFFFFF);
  EXPECT_EQ(Px(100, 0), TColor(clBlack) & 0xFFFFFF) << "older than the samples";
  // Resizing a pixel-unit scope follows the new size and redraws.
  S->SetBounds(10, 10, 300, 100);
  EXPECT_EQ(S->GetMaximum(), 100);
  EXPECT_EQ(S->GetMinimum(), 0);
  EXPECT_EQ(S->GetTotalTimeSteps(), 300);
  EXPECT_EQ(S->Picture()->GetWidth(), 300);
  EXPECT_EQ(Px(297, 0), TColor(clAqua) & 0xFFFFFF);
  EXPECT_EQ(S->BaseLineRow(), 50);
  EXPECT_EQ(Px(10, 50), TColor(clRed) & 0xFFFFFF);
}

TEST_F(SimScopeTest, RangesAreSetWithLogicalUnitsOnly) {
  S->SetMaximum(500);
  EXPECT_EQ(S->GetMaximum(), 120) << "pixel units follow the height";
  S->SetDisplayUnits(jduLogical);
  S->SetMinimum(-100);
  S->SetMaximum(100);
  S->SetTotalTimeSteps(104);
  EXPECT_DOUBLE_EQ(S->PixelsPerStep(), 2);
  auto* L = S->GetLines()->Add();
  L->SetPositionUnit(jluAbsolute);
  EXPECT_EQ(S->GetLinePixelPosition(L, 0), 60);
  EXPECT_EQ(S->GetLinePixelPosition(L, 100), 0);
  S->SetDisplayUnits(jduPixels);
  EXPECT_EQ(S->GetMinimum(), 0);
  EXPECT_EQ(S->GetMaximum(), 120);
  // Grid sizes: -1 when they differ, values of 0 or less are not taken.
  S->SetHorizontalGridSize(10);
  EXPECT_EQ(S->GetGridSize(), -1);
  S->SetGridSize(8);
  EXPECT_EQ(S->GetHorizontalGridSize(), 8);
  EXPECT_EQ(S->GetVerticalGridSize(), 8);
  S->SetGridSize(0);
  EXPECT_EQ(S->GetGridSize(), 8);
}

TEST_F(SimScopeTest, RangesWithoutExtentAndBadSettingsNeitherHangNorCrash) {
  S->GetLines()->Add()->SetPositionUnit(jluAbsolute);
  S->SetDisplayUnits(jduLogical);
  for (auto [Min, Max] : {std::pair{50, 50}, std::pair{100, -100}}) {
    S->SetMinimum(Min);
    S->SetMaximum(Max);
    S->Clear();
    S->SetActive(true);
    Tick(2);
  }
  EXPECT_THROW(S->SetInterval(0), EKxSimError);
  EXPECT_EQ(S->GetInterval(), 50);
  EXPECT_THROW(S->SetTotalTimeSteps(0), EKxSimError);
  // A scope of no size ticks too.
  S->SetBounds(0, 0, 0, 0);
  Tick(2);
  EXPECT_GT(Updates, 0);
  delete S;  // with its timer running
  S = nullptr;
  AdvanceTickCount(1000);
  Pump();
}

TEST_F(SimScopeTest, AnUpdateHandlerMayFreeTheScope) {
  S->GetLines()->Add();
  // The handler lives in the scope: nothing of it is used after the delete.
  S->OnUpdate = TNotifyEvent([this](TObject*) {
    ++Updates;
    TKxSimScope* Victim = S;
    S = nullptr;
    delete Victim;
  });
  S->SetActive(true);
  AdvanceTickCount(500);
  Pump();
  EXPECT_EQ(Updates, 1);
  EXPECT_EQ(S, nullptr);
  AdvanceTickCount(500);
  Pump();
}

TEST(SimScopeValuesTest, TheRingBufferKeepsTheNewestSamplesInOrder) {
  TKxScopeLineValues V;
  V.SetCapacity(3);
  for (Integer I = 1; I <= 5; ++I) V.Add(I);
  ASSERT_EQ(V.Count(), 3);
  EXPECT_EQ(V.GetItem(0), 3);
  EXPECT_EQ(V.GetItem(2), 5);
  EXPECT_THROW(V.GetItem(3), EKxSimError);
  EXPECT_THROW(V.GetItem(-1), EKxSimError);
  // Growing a wrapped buffer keeps the order; new samples come last.
  V.SetCapacity(5);
  V.Add(6);
  const Integer Grown[] = {3, 4, 5, 6};
  for (Integer I = 0; I < 4; ++I) EXPECT_EQ(V.GetItem(I), Grown[I]);
  // Shrinking keeps the newest.
  V.SetCapacity(2);
  EXPECT_EQ(V.Count(), 2);
  EXPECT_EQ(V.GetItem(0), 5);
  EXPECT_EQ(V.GetItem(1), 6);
  V.Clear();
  EXPECT_EQ(V.Count(), 2);
  EXPECT_EQ(V.GetItem(1), 0);
  V.SetCapacity(0);
  V.Add(1);
  EXPECT_EQ(V.Count(), 0);
  EXPECT_THROW(V.SetCapacity(-1), EKxSimError);
}

TEST(SimScopeValuesTest, LinesAreFoundByNameAndCopiedWithTheirSamples) {
  TKxSimScope Scope(nullptr);
  TKxScopeLines* Lines = Scope.GetLines();
  auto* A = Lines->Add();
  A->SetName("Flow");
  A->Values().Add(7);
  Lines->Add()->SetName("flow");
  EXPECT_EQ(Lines->IndexOfName("flow"), 1);
  EXPECT_EQ(Lines->IndexOfName("Level"), -1);
  EXPECT_EQ(A->GetDisplayName(), "Flow");
  TKxSimScope Other(nullptr);
  Other.SetLines(Lines);
  ASSERT_EQ(Other.GetLines()->Count(), 2);
  EXPECT_EQ(Other.GetLines()->GetItem(0)->Values().GetItem(0), 7);
}

struct SimIndicatorTest : brennctl::TBrennFormTest {};

TEST_F(SimIndicatorTest, TheBarLightsItsShareOfTwentySegmentsAndNoMore) {
  auto* I = Add<TKxSimIndicator>(20, 20);
  struct Case {
    Integer Value, Min, Max, Lit;
  };
  const Case Cases[] = {{50, 0, 100, 10}, {-5, 0, 100, 0}, {100, 0, 100, 20},
                        {250, 0, 100, 20}, {7, 7, 7, 0},   {15, 10, 20, 10}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(testing::Message() << K.Value << " in " << K.Min << ".." << K.Max);
    I->SetMinimum(K.Min);
    I->SetMaximum(K.Max);
    I->SetValue(K.Value);
    EXPECT_EQ(I->LitSegments(), K.Lit);
    // Count the lit segments in the picture, from the bottom up.
    auto Img = ShotOf(I);
    const TRect R = I->BarRect();
    const Integer Pitch = R.Height() / 20;
    Integer Seen = 0;
    for (Integer N = 0; N < 20; ++N)
      if ((Img->Canvas()->GetPixel(R.Left + 3, R.Bottom - N * Pitch - Pitch / 2) & 0xFFFFFF) ==
          (TColor(clLime) & 0xFFFFFF))
        ++Seen;
    EXPECT_EQ(Seen, K.Lit);
    // Nothing above the bar: the frame and the face stay as they are.
    EXPECT_NE(Img->Canvas()->GetPixel(R.Left + 3, R.Top - 1) & 0xFFFFFF, TColor(clLime) & 0xFFFFFF);
  }
  TKxRect M(3, 4, 3, 4);
  I->SetMargins(&M);
  EXPECT_EQ(I->GetMargins()->GetTop(), 4);
  EXPECT_EQ(I->BarRect(), TRect(5, 6, 20, 94));
}

}  // namespace
