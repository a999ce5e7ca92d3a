// Monthly and yearly alarms keep the day they were set for: a month too short
// for it takes its last day for that one occurrence only.
#include "KxAlarms.h"
#include "NonVisualUtilSupport.h"

using namespace kx;
using namespace nvutiltest;

namespace {

TDateTime RvAlarmStepAt(Word Y, Word M, Word D, Word H = 0, Word N = 0, Word S = 0) {
  return EncodeDate(Y, M, D) + EncodeTime(H, N, S, 0);
}

String RvAlarmStepText(TDateTime T) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", T); }

struct RvAlarmStepCheck {
  TDateTime CheckAt;   // the wall clock is set here, then a check runs
  TDateTime NextTime;  // the alarm's time after that check
};

struct RvAlarmStepCase {
  const char* Name;
  TDateTime SetFor;
  TKxTriggerKind Kind;
  std::vector<RvAlarmStepCheck> Checks;
};

// Runs the checks one after the other on one alarm set for SetFor.
void RvAlarmStepRun(TKxAlarms& A, NvManualClock& Clock, const RvAlarmStepCase& C, Integer Index = 0) {
  Integer Fired = 0;
  A.OnAlarm = [&](TObject*, const TKxAlarmItem* Item, TDateTime) {
    if (Item->GetIndex() == Index) ++Fired;
  };
  for (const RvAlarmStepCheck& K : C.Checks) {
    const Integer Before = Fired;
    Clock.Set(K.CheckAt);
    Clock.Advance(1500);
    EXPECT_EQ(Fired, Before + 1) << C.Name << ": no shot at " << RvAlarmStepText(K.CheckAt);
    if (Index >= A.GetAlarms()->Count()) {
      ADD_FAILURE() << C.Name << ": the alarm is gone";
      break;
    }
    EXPECT_EQ(RvAlarmStepText(A.GetAlarms()->GetItems(Index)->GetTime()), RvAlarmStepText(K.NextTime))
        << C.Name << ", checked at " << RvAlarmStepText(K.CheckAt);
  }
  A.OnAlarm = nullptr;
}

}  // namespace

TEST(ReviewAlarmStep, MonthlyAndYearlyStepsKeepTheDayTheAlarmWasSetFor) {
  const std::vector<RvAlarmStepCase> Cases = {
      {"29 February, yearly",
       RvAlarmStepAt(2024, 2, 29, 10, 0),
       tkEachYear,
       {{RvAlarmStepAt(2024, 2, 29, 10, 0, 5), RvAlarmStepAt(2025, 2, 28, 10, 0)},
        {RvAlarmStepAt(2025, 2, 28, 10, 0, 5), RvAlarmStepAt(2026, 2, 28, 10, 0)},
        {RvAlarmStepAt(2026, 2, 28, 10, 0, 5), RvAlarmStepAt(2027, 2, 28, 10, 0)},
        {RvAlarmStepAt(2027, 2, 28, 10, 0, 5), RvAlarmStepAt(2028, 2, 29, 10, 0)},
        // Checked again only after a year passed unchecked: the series still
        // comes back to 29 February in the next leap year.
        {RvAlarmStepAt(2029, 3, 1), RvAlarmStepAt(2030, 2, 28, 10, 0)},
        {RvAlarmStepAt(2031, 6, 1), RvAlarmStepAt(2032, 2, 29, 10, 0)}}},
      {"31 January, monthly",
       RvAlarmStepAt(2026, 1, 31, 9, 0),
       tkEachMonth,
       {{RvAlarmStepAt(2026, 1, 31, 9, 0, 5), RvAlarmStepAt(2026, 2, 28, 9, 0)},
        {RvAlarmStepAt(2026, 2, 28, 9, 0, 5), RvAlarmStepAt(2026, 3, 31, 9, 0)},
        {RvAlarmStepAt(2026, 3, 31, 9, 0, 5), RvAlarmStepAt(2026, 4, 30, 9, 0)},
        {RvAlarmStepAt(2026, 4, 30, 9, 0, 5), RvAlarmStepAt(2026, 5, 31, 9, 0)},
        // Two months skipped, checked on 15 July: the last day of July.
        {RvAlarmStepAt(2026, 7, 15), RvAlarmStepAt(2026, 7, 31, 9, 0)}}},
      {"30 January of a leap year, monthly",
       RvAlarmStepAt(2028, 1, 30, 23, 59),
       tkEachMonth,
       {{RvAlarmStepAt(2028, 1, 30, 23, 59, 5), RvAlarmStepAt(2028, 2, 29, 23, 59)},
        {RvAlarmStepAt(2028, 2, 29, 23, 59, 5), RvAlarmStepAt(2028, 3, 30, 23, 59)}}},
  };
  for (const RvAlarmStepCase& C : Cases) {
    NvManualClock Clock(C.SetFor);
    TKxAlarms A(nullptr);
    A.SetActive(true);
    A.Add("a", C.SetFor, C.Kind);
    RvAlarmStepRun(A, Clock, C);
  }
}

TEST(ReviewAlarmStep, ACopiedAlarmKeepsItsDayAndANewTimeSetsANewOne) {
  NvManualClock Clock(RvAlarmStepAt(2024, 2, 29, 10, 0));
  TKxAlarms A(nullptr);
  A.SetActive(true);
  A.Add("leap", RvAlarmStepAt(2024, 2, 29, 10, 0), tkEachYear);
  A.Add("rent", RvAlarmStepAt(2024, 1, 31, 9, 0), tkEachMonth);
  Clock.Set(RvAlarmStepAt(2024, 2, 29, 10, 0, 5));
  Clock.Advance(1500);
  ASSERT_EQ(RvAlarmStepText(A.GetAlarms()->GetItems(0)->GetTime()), RvAlarmStepText(RvAlarmStepAt(2025, 2, 28, 10, 0)));

  // A copy made after the step (the collection's Assign) goes on with the
  // day of the original.
  TKxAlarms B(nullptr);
  B.SetAlarms(A.GetAlarms());
  B.SetActive(true);
  RvAlarmStepRun(B, Clock,
                 {"copy of 29 February, yearly",
                  0,
                  tkEachYear,
                  {{RvAlarmStepAt(2025, 2, 28, 10, 0, 5), RvAlarmStepAt(2026, 2, 28, 10, 0)},
                   {RvAlarmStepAt(2027, 2, 28, 10, 0, 5), RvAlarmStepAt(2028, 2, 29, 10, 0)}}});

  // Setting the time anew sets the day anew: the monthly alarm of the 31st,
  // set to 28 February and made yearly, stays on 28 February.
  A.GetAlarms()->GetItems(1)->SetTime(RvAlarmStepAt(2029, 2, 28, 9, 0));
  A.GetAlarms()->GetItems(1)->SetKind(tkEachYear);
  A.GetAlarms()->Delete(0);
  RvAlarmStepRun(A, Clock,
                 {"28 February, yearly, set after a step",
                  0,
                  tkEachYear,
                  {{RvAlarmStepAt(2029, 2, 28, 9, 0, 5), RvAlarmStepAt(2030, 2, 28, 9, 0)},
                   {RvAlarmStepAt(2031, 3, 1), RvAlarmStepAt(2032, 2, 28, 9, 0)}}});
}
