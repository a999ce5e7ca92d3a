// The flying text on the platform's timer, stepped with the frozen clock.
#include "CrvControlsSupport.h"
#include "KxcFlyingText.h"
#include "vcl/ExtCtrls.h"

using namespace crvctl;
using namespace kx;

namespace {

// The control sits on the test form and moves only when a test advances the frozen clock and pumps
// messages, so ticks can be counted exactly.
struct CrvFlyingText : TCtlFormTest {
  TKxcFlyingText* T = nullptr;
  void SetUp() override {
    TCtlFormTest::SetUp();
    T = Add<TKxcFlyingText>(10, 10, 300, 200);
    T->GetResultFont()->SetSize(20);
    Paint();
  }
  // Runs the timer until the animation stops or Max ticks passed.
  Integer RunTicks(Integer Max) {
    Integer N = 0;
    while (T->GetActive() && N < Max) {
      // One interval is added per turn, so each turn stands for one timer tick. A result equal to
      // Max usually means that the animation was still running.
      AdvanceTickCount(T->GetTimerInterval());
      Pump();
      ++N;
    }
    return N;
  }
};

TEST_F(CrvFlyingText, Defaults) {
  // A control of its own, because the fixture has already changed the font size of T.
  TKxcFlyingText Fresh(nullptr);
  EXPECT_EQ(Fresh.Width(), 105);
  EXPECT_EQ(Fresh.Height(), 105);
  EXPECT_EQ(Fresh.GetTextLines()->Count(), 2);
  EXPECT_EQ(Fresh.GetTextLines()->Strings(0), "Hello");
  EXPECT_EQ(Fresh.GetTextLines()->Strings(1), "World");
  EXPECT_EQ(Fresh.GetScalePercent(), 5);
  EXPECT_FLOAT_EQ(Fresh.GetStepScaleFactor(), 1.1f);
  EXPECT_EQ(Fresh.GetResultFont()->GetSize(), 90);
  EXPECT_EQ(Fresh.GetResultFont()->GetName(), "Times");
  EXPECT_TRUE(Fresh.GetGradient()->GetActive());
  EXPECT_EQ(Fresh.GetTimerInterval(), 10);
  EXPECT_FALSE(Fresh.GetActive());
  EXPECT_TRUE(Fresh.GetFastDraw());
}

TEST_F(CrvFlyingText, RunsThroughTheLinesAndStops) {
  std::vector<Integer> Ended;
  T->OnTextLineChanging = [&](TObject*, Integer Line) { Ended.push_back(Line); };
  T->SetActive(true);
  EXPECT_TRUE(T->Timer()->GetEnabled());
  const Integer Ticks = RunTicks(1000);
  EXPECT_LT(Ticks, 1000);
  EXPECT_FALSE(T->GetActive());
  EXPECT_FALSE(T->Timer()->GetEnabled());
  // The event carries the index of the line that has just ended, once for each line and in order.
  EXPECT_EQ(Ended, (std::vector<Integer>{0, 1}));
  EXPECT_EQ(T->CurrentLine(), 0);
  // From 5 % growing by 1.1 a step (the height, which starts 2 pixels up,
  // reaches full size first): some twenty-five steps a line.
  EXPECT_GT(Ticks, 40);
  // The width alone would need 32 steps from 5 % to full size, as 1.1 to the 31st is about 19 and
  // to the 32nd about 21. At some twenty-five steps a line, two lines take about fifty ticks, well
  // inside the limits.
  EXPECT_LT(Ticks, 70);
}

TEST_F(CrvFlyingText, CycledStartsAgain) {
  T->SetCycled(true);
  Integer Ends = 0;
  T->OnTextLineChanging = [&](TObject*, Integer) { ++Ends; };
  T->SetActive(true);
  RunTicks(200);
  EXPECT_TRUE(T->GetActive());
  // 200 ticks at some twenty-five a line make about eight ends, more than the two that a single
  // pass gives.
  EXPECT_GE(Ends, 5);
  T->SetActive(false);
}

TEST_F(CrvFlyingText, GrowsAndShrinks) {
  const Single W0 = T->ScaledWidth();
  EXPECT_NEAR(W0, T->TextBitmap()->GetWidth() * 0.05f, 0.01f);
  T->TimerStep();
  EXPECT_NEAR(T->ScaledWidth(), W0 * 1.1f, 0.01f);
  T->SetDirection(fsdRecessing);
  // Assigning the lines, even the control's own, starts again at the first one, now at full size
  // because the text recedes.
  T->SetTextLines(T->GetTextLines());
  EXPECT_FLOAT_EQ(T->ScaledWidth(), Single(T->TextBitmap()->GetWidth()));
  const Single Full = T->ScaledWidth();
  T->TimerStep();
  EXPECT_NEAR(T->ScaledWidth(), Full / 1.1f, 0.01f);
}

TEST_F(CrvFlyingText, RefusedAndClampedValues) {
  T->SetScalePercent(0);
  EXPECT_EQ(T->GetScalePercent(), 5);
  T->SetScalePercent(100);
  EXPECT_EQ(T->GetScalePercent(), 5);
  T->SetScalePercent(50);
  EXPECT_EQ(T->GetScalePercent(), 50);
  // A scale out of range is refused and the old value stays, but a step factor is pulled to the
  // nearest limit: 3 becomes 2 and 0.5 becomes 1.
  T->SetStepScaleFactor(3);
  EXPECT_FLOAT_EQ(T->GetStepScaleFactor(), 2.0f);
  T->SetStepScaleFactor(0.5f);
  EXPECT_FLOAT_EQ(T->GetStepScaleFactor(), 1.0f);
  // With 1 the size never changes and the line never ends.
  Integer Ends = 0;
  T->OnTextLineChanging = [&](TObject*, Integer) { ++Ends; };
  T->SetActive(true);
  RunTicks(50);
  EXPECT_TRUE(T->GetActive());
  EXPECT_EQ(Ends, 0);
  T->SetActive(false);
}

TEST_F(CrvFlyingText, LinesAreTrimmed) {
  TStringList L;
  L.Add("  padded  ");
  L.Add("\tTab\t");
  T->SetTextLines(&L);
  EXPECT_EQ(T->GetTextLines()->Strings(0), "padded");
  EXPECT_EQ(T->GetTextLines()->Strings(1), "Tab");
  EXPECT_EQ(T->CurrentLine(), 0);
}

TEST_F(CrvFlyingText, NoLinesStopAtTheFirstTick) {
  TStringList Empty;
  T->SetTextLines(&Empty);
  T->SetActive(true);
  // Starting without lines is allowed; the first tick finds nothing to show and switches the
  // animation off.
  EXPECT_EQ(RunTicks(10), 1);
  EXPECT_FALSE(T->GetActive());
  Paint();
}

TEST_F(CrvFlyingText, StepShiftMovesTheTextEachFrame) {
  T->GetStepShift()->SetX(2);
  T->SetActive(true);
  AdvanceTickCount(10);
  Pump();
  // The first tick only gives the base value, so the test measures the movement per frame and not
  // where the text starts.
  const Integer X0 = T->Shift().X;
  AdvanceTickCount(10);
  Pump();
  EXPECT_EQ(T->Shift().X, X0 + 2);
  AdvanceTickCount(10);
  Pump();
  EXPECT_EQ(T->Shift().X, X0 + 4);
  EXPECT_EQ(T->Shift().Y, 0);
  T->SetActive(false);
}

TEST_F(CrvFlyingText, HandlerFreesTheControl) {
  TKxcFlyingText** Slot = &T;
  T->OnTextLineChanging = [Slot](TObject*, Integer) {
    // The pointer is copied to a local and T is cleared before the delete, because the handler
    // belongs to the control and goes with it. Nothing captured may be used afterwards.
    TKxcFlyingText* Self = *Slot;
    *Slot = nullptr;
    delete Self;
  };
  T->SetActive(true);
  // RunTicks would ask T again after the tick that frees it, so this loop tests the pointer
  // itself.
  for (Integer I = 0; I < 100 && T; ++I) {
    AdvanceTickCount(10);
    Pump();
  }
  EXPECT_EQ(T, nullptr);
  // One more interval after the delete: no late tick may reach the freed control.
  AdvanceTickCount(10);
  Pump();
}

}  // namespace
