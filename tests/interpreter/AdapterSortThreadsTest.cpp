// Programs on two threads that look host names up at the same moment, right
// after a registration left the shared adapter's lists unsorted.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Helpers.h"
#include "TestBindings.h"

using namespace kx;

namespace {

void AdapterSortThreadsNothing(Variant& Result, TKxInterpreterArgs&) { Result = 0; }

}  // namespace

// Each round registers a routine (the lists are unsorted again), then two
// programs compile and run at once; both look names up first thing. Only
// one of them may sort: two sorting the same lists at once lost or doubled
// entries (wrong lookups, entries freed twice when the adapter is cleared).
TEST(AdapterSortThreads, ProgramsLookingUpAtOnceAfterARegistration) {
  RegisterTestBindings();
  const String Source =
      "unit T;\nfunction main: string;\nvar i, n: Integer;\nbegin\n  n := 0;\n"
      "  for i := 1 to 20 do n := n + Length(IntToStr(i));\n"
      "  Result := IntToStr(n) + UpperCase('a') + Trim(' b ');\nend;\nend.";
  TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
  for (int Round = 0; Round < 60; ++Round) {
    A->AddFunction("Test", "AdapterSortThreadsProbe" + IntToStr(Round), AdapterSortThreadsNothing, 0,
                   {}, 0);
    std::atomic<int> Ready{0};
    String Got[2];
    auto Run = [&](int N) {
      TKxInterpreterProgram P(nullptr);
      Ready.fetch_add(1);
      while (Ready.load() < 2) std::this_thread::yield();
      Got[N] = OutcomeOf(P, Source);
    };
    std::thread T0(Run, 0), T1(Run, 1);
    T0.join();
    T1.join();
    ASSERT_EQ(Got[0], "31Ab") << "round " << Round;
    ASSERT_EQ(Got[1], "31Ab") << "round " << Round;
  }
  // Every routine registered is found by its name afterwards.
  TKxInterpreterProgram P(nullptr);
  for (int Round = 0; Round < 60; Round += 7)
    EXPECT_EQ(OutcomeOf(P, "unit T;\nfunction main: Integer;\nbegin\n  Result := AdapterSortThreadsProbe" +
                               IntToStr(Round) + " + 5;\nend;\nend."),
              "5")
        << Round;
}
