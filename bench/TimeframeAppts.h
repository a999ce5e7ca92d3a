// The appointments both schedule benchmarks show: Appts of them over the
// Days days from Day0, starts spread over the day, 30 minutes to 3 hours
// long, so that a few overlap in every column; handed out when a schedule
// asks for its day.
#pragma once

#include <algorithm>

#include "KxTFDays.h"

namespace kx::bench {

inline void FeedAppts(TKxTFScheduleManager& Manager, TDateTime Day0, Integer Days, Integer Appts) {
  Manager.Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
  Manager.OnNeedAppts = TKxTFSchedEvent([&Manager, Day0, Days, Appts](TObject*, TKxTFSched* S) {
    const Integer Day = Integer(S->SchedDate() - Day0);
    for (Integer I = Day; I < Appts; I += Days) {
      bool New;
      TKxTFAppt* A = Manager.RequestAppt("a" + IntToStr(I), New);
      const Integer Start = (I * 67) % (23 * 60), Len = 30 + (I * 41) % 150;
      A->SetStartEnd(S->SchedDate(), Start / 1440.0, S->SchedDate(),
                     std::min(Start + Len, 1439) / 1440.0);
      A->SetDescription("Meeting " + IntToStr(I) + " about the plan");
      A->AddSchedule("Room");
    }
  });
}

}  // namespace kx::bench
