// Review: the knob at the ends of the integer range, and its automatic ticks
// over wide ranges.
#include <climits>

#include "HmiTestSupport.h"
#include "KxDialButton.h"

namespace hmitest {
namespace {

class ReviewDialTest : public HmiFormFixture {
 protected:
  void SetUp() override {
    HmiFormFixture::SetUp();
    Knob = new TKxDialButton(Form.get());
    Knob->SetParent(Form.get());
    Knob->SetBounds(20, 20, 80, 80);
  }
  void TearDown() override {
    ResetInputState();
    HmiFormFixture::TearDown();
  }
  TKxDialButton* Knob = nullptr;
};

// Min and Max at the ends of Integer: angles, the steps of the keys and the
// large step stop at the ends instead of overflowing (and wrapping round to
// the other end).
TEST_F(ReviewDialTest, TheWholeIntegerRangeTurnsWithoutOverflow) {
  Knob->SetTickStyle(tsManual);
  Knob->SetMax(INT_MAX);
  Knob->SetMin(INT_MIN);
  Knob->SetPosition(INT_MAX);
  EXPECT_EQ(Knob->GetAngle(), 3300);
  Knob->SetPosition(INT_MIN);
  EXPECT_EQ(Knob->GetAngle(), 300);
  Knob->SetPosition(0);
  EXPECT_EQ(Knob->GetAngle(), 1800);
  Knob->SetAngle(3300);
  EXPECT_EQ(Knob->GetPosition(), INT_MAX);
  Knob->SetAngle(300);
  EXPECT_EQ(Knob->GetPosition(), INT_MIN);

  Knob->SetLargeChange(1000);
  Form->Show();
  Pump();
  Knob->SetFocus();
  struct {
    Integer Start;
    Word Key;
    bool Shift;
    Integer Expected;
  } Cases[] = {{INT_MAX, VK_UP, false, INT_MAX},       {INT_MAX, VK_RIGHT, true, INT_MAX},
               {INT_MAX - 10, VK_PRIOR, false, INT_MAX}, {INT_MIN, VK_DOWN, false, INT_MIN},
               {INT_MIN, VK_LEFT, true, INT_MIN},      {INT_MIN + 10, VK_NEXT, false, INT_MIN}};
  for (const auto& C : Cases) {
    Knob->SetPosition(C.Start);
    SimulateKeyPress(C.Key, C.Shift, false);
    Pump();
    EXPECT_EQ(Knob->GetPosition(), C.Expected) << C.Start << " key " << C.Key;
  }
  // The large step stays at least the small one, also at the top of the range.
  Knob->SetLargeChange(INT_MAX);
  Knob->SetSmallChange(INT_MAX);
  Knob->SetLargeChange(5);
  EXPECT_EQ(Knob->GetLargeChange(), INT_MAX);
}

// A wide range with the automatic ticks: the arc has 3600 tenths of a degree,
// so ticks beyond one per tenth only lie on each other. They widen to a
// multiple of Frequency and still run from Min to Max, so setting a large Max
// neither hangs the program nor fills the memory.
TEST_F(ReviewDialTest, AutomaticTicksOfAWideRangeStayFew) {
  Knob->SetMax(200000);
  const auto& Ticks = Knob->Ticks();
  ASSERT_LE(Ticks.size(), 3601u);
  EXPECT_EQ(Ticks[0]->Value, 0);
  EXPECT_EQ(Ticks[1]->Value, 200000);
  Integer Step = Ticks[3]->Value - Ticks[2]->Value;
  EXPECT_EQ(Step % 10, 0);
  EXPECT_EQ(Ticks[2]->Value, Step);
  EXPECT_GT(Ticks.back()->Value, 200000 - 2 * Step);
  for (size_t I = 3; I < Ticks.size(); ++I) EXPECT_EQ(Ticks[I]->Value - Ticks[I - 1]->Value, Step) << I;

  Knob->SetMax(INT_MAX);
  Knob->SetMin(INT_MIN);
  EXPECT_LE(Knob->Ticks().size(), 3601u);
  EXPECT_EQ(Knob->Ticks()[0]->Value, INT_MIN);
  EXPECT_EQ(Knob->Ticks()[1]->Value, INT_MAX);
  // An ordinary range keeps one tick per Frequency.
  Knob->SetMin(0);
  Knob->SetMax(1000);
  Knob->SetFrequency(1);
  EXPECT_EQ(Knob->Ticks().size(), 1001u);
}

}  // namespace
}  // namespace hmitest
