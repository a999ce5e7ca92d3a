// A weeks view at the first week of the calendar asked for a split rule
// whose week would begin before 0001-01-01: the refusal leaves the rule as
// it was, or the view follows the new rule within the calendar.
#include <functional>

#include "GlanceTestSupport.h"

using namespace tftest;

namespace {

class WeeksSplitRuleEnds : public GlanceFixture {};

TEST_F(WeeksSplitRuleEnds, ARefusedSplitRuleAtTheFirstWeekChangesNothing) {
  const TDateTime First = EncodeDate(1, 1, 1);  // a Monday
  auto* W = Make<TKxTFWeeks>(0, 0, 560, 400);
  Show();
  W->SetStartOfWeek(dowMonday);
  W->SetDisplayDate(First);
  Pump();
  ASSERT_EQ(W->GetSplitDay(), dowSunday);
  ASSERT_EQ(W->GetOriginDate(), First);
  // Monday as the split day would start the week on the Sunday before.
  bool Refused = false;
  try {
    W->SetSplitDay(dowMonday);
  } catch (EKxTFGlanceError&) {
    Refused = true;
  }
  Pump();
  if (Refused) {
    EXPECT_EQ(W->GetSplitDay(), dowSunday) << "refused, yet the split day changed";
    EXPECT_EQ(W->GetStartOfWeek(), dowMonday);
  } else {
    EXPECT_NE(W->GetStartOfWeek(), W->GetSplitDay()) << "a week begins on its split day";
  }
  // What the cells show follows the split day the view reports.
  for (Integer I = 0; I < W->GetCells()->Count(); ++I) {
    TKxTFGlanceCell* C = W->GetCells()->Items(I);
    EXPECT_GE(C->GetCellDate(), First);
    if (C->IsSplit()) {
      EXPECT_EQ(BorlToDOW(DayOfWeek(C->GetSubCell()->GetCellDate())), W->GetSplitDay());
    }
  }
}

// The other rules that bring the split day into play, at the same week: each
// is refused and leaves every rule, the week's first day and the cells as
// they were.
TEST_F(WeeksSplitRuleEnds, EveryRuleThatWouldStartTheWeekEarlierIsRefused) {
  const TDateTime First = EncodeDate(1, 1, 1);
  auto* W = Make<TKxTFWeeks>(0, 0, 560, 400);
  Show();
  W->SetStartOfWeek(dowMonday);
  W->SetDisplayDate(First);
  const TTFDaysOfWeek All = W->GetDisplayDays();
  struct {
    const char* Name;
    TTFDaysOfWeek Days;  // the rules before
    bool Ignore;
    std::function<void()> Set;
  } Cases[] = {
      {"splitting switched on", All, true, [&] { W->SetIgnoreSplit(false); }},
      {"the split day shown again", All - TTFDaysOfWeek{dowMonday}, false,
       [&] { W->SetDisplayDays(All); }},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    W->SetIgnoreSplit(true);
    W->SetDisplayDays(All);
    W->SetSplitDay(dowMonday);  // harmless while splitting is off
    W->SetDisplayDays(C.Days);
    W->SetIgnoreSplit(C.Ignore);
    Pump();
    ASSERT_EQ(W->GetOriginDate(), First);
    std::vector<TDateTime> Dates;
    for (Integer I = 0; I < W->GetCells()->Count(); ++I) Dates.push_back(W->GetCells()->Items(I)->GetCellDate());
    EXPECT_THROW(C.Set(), EKxTFGlanceError);
    Pump();
    EXPECT_EQ(W->GetIgnoreSplit(), C.Ignore);
    EXPECT_EQ(W->GetDisplayDays(), C.Days);
    EXPECT_EQ(W->GetSplitDay(), dowMonday);
    EXPECT_EQ(W->GetStartOfWeek(), dowMonday);
    EXPECT_EQ(W->GetOriginDate(), First);
    for (Integer I = 0; I < W->GetCells()->Count(); ++I)
      EXPECT_EQ(W->GetCells()->Items(I)->GetCellDate(), Dates[size_t(I)]) << "cell " << I;
  }
}

}  // namespace
