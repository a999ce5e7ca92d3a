// Schedules are listed under numbers and keyed lists hash their keys past a
// few entries: lookups must still ignore letter case, accented letters
// included, and names given up must not leave stale numbers behind.
#include <gtest/gtest.h>

#include "KxTFManager.h"

namespace {
using namespace kx;

TEST(TFKeyedListHashed, FindsAnyLetterCaseAndHandsDuplicateKeysOn) {
  std::vector<TObject> Objs(12);
  TKxTFKeyedList<TObject> L;
  const char* Keys[] = {"Res1", "Zoë", "ÅSA", "appt7", "A", "b", "C", "d", "E", "f", "zoË", "G"};
  for (size_t I = 0; I < 12; ++I) L.Add(Keys[I], &Objs[I]);
  struct Case {
    const char* Key;
    TObject* Expected;
  } Cases[] = {{"RES1", &Objs[0]}, {"ZOË", &Objs[1]}, {"åsa", &Objs[2]}, {"APPT7", &Objs[3]},
               {"g", &Objs[11]},   {"Zoe", nullptr},  {"res", nullptr},  {"", nullptr}};
  for (const Case& T : Cases) EXPECT_EQ(L.Find(T.Key), T.Expected) << T.Key;
  // Two entries share "zoë": the first is found; once it goes the second is.
  L.Delete(L.IndexOf("Zoë"));
  EXPECT_EQ(L.Find("ZOË"), &Objs[10]);
  L.Delete(0);  // off the front
  EXPECT_EQ(L.Find("res1"), nullptr);
  EXPECT_EQ(L.Find("åSA"), &Objs[2]);
  L.Remove(&Objs[10]);
  EXPECT_EQ(L.Find("zoë"), nullptr);
  EXPECT_EQ(L.Count(), 9);
}

TEST(TFScheduleNumbers, NamesMatchInAnyCaseAcrossSpellingsAndComeBackAfterBeingFreed) {
  TKxTFScheduleManager M(nullptr);
  M.Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
  auto Req = [&](const char* N, TDateTime D) {
    return M.RequestSchedule(static_cast<TKxTFComponent*>(nullptr), N, D);
  };
  TKxTFSched* Zoe = Req("Zoë", 45000);
  EXPECT_EQ(Req("ZOË", 45000), Zoe);
  EXPECT_EQ(M.FindSchedule("zoë", 45000.5), Zoe);
  EXPECT_EQ(M.FindSchedule("Zoe", 45000), nullptr);
  // Days before 1899 and far ahead keep their own keys.
  TKxTFSched* Old = Req("zoë", -700);
  TKxTFSched* Far = Req("Zoë", 2900000);
  EXPECT_NE(Old, Zoe);
  EXPECT_NE(Far, Zoe);
  EXPECT_EQ(M.FindSchedule("ZOË", -700), Old);
  EXPECT_EQ(M.FindSchedule("ZOË", 2900000), Far);
  // An appointment reaches the schedule whatever the spelling of its name.
  TKxTFAppt* A = M.dbNewAppt("a1");
  A->SetStartEnd(45000, 0.25, 45000, 0.5);
  A->AddSchedule("ZOË");
  EXPECT_EQ(Zoe->ApptByID("A1"), A);
  ASSERT_EQ(A->ConnectionCount(), 1);
  EXPECT_EQ(A->GetConnection(0), Zoe);
  // Freed schedules give their name up; a new schedule of it is found again
  // and loads the appointments that still carry the name.
  M.Flush(true);
  EXPECT_EQ(M.ScheduleCount(), 0);
  EXPECT_EQ(M.FindSchedule("Zoë", 45000), nullptr);
  TKxTFSched* Again = M.RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "zoë", 45000);
  EXPECT_EQ(M.FindSchedule("ZOË", 45000), Again);
}

TEST(TFScheduleNumbers, AClientFindsItsSchedulesWithAndWithoutItsManager) {
  TKxTFScheduleManager M(nullptr);
  TKxTFComponent C(nullptr);
  C.SetScheduleManager(&M);
  TKxTFSched* S = C.RetrieveSchedule("Ann", 45000);
  EXPECT_EQ(C.FindSchedule("ANN", 45000), S);
  EXPECT_EQ(C.FindSchedule("Ann", 45001), nullptr);
  EXPECT_EQ(C.FindSchedule("Bob", 45000), nullptr);
  // A schedule another client holds is not this client's.
  TKxTFComponent D(nullptr);
  D.SetScheduleManager(&M);
  D.RetrieveSchedule("Bob", 45000);
  EXPECT_EQ(C.FindSchedule("bob", 45000), nullptr);
  C.SetScheduleManager(nullptr);
  EXPECT_EQ(C.ScheduleCount(), 0);
  EXPECT_EQ(C.FindSchedule("Ann", 45000), nullptr);
}

}  // namespace
