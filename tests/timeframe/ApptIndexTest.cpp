// The manager finds appointments by ID in any letter case, through its table
// of ID hashes once it holds more than a few, and keeps finding them while
// many are flushed and after.
#include "TimeframeTestSupport.h"

using namespace tftest;

namespace {

TEST(ApptIndexTest, IdsAreFoundInAnyCaseAndTheFirstOfASharedIdWins) {
  for (int Many : {3, 200}) {  // a scanned list and a hashed one
    SCOPED_TRACE(Many);
    TKxTFScheduleManager M(nullptr);
    for (int I = 0; I < Many; ++I) M.dbNewAppt("appt" + IntToStr(I));
    EXPECT_EQ(M.FindAppt("APPT2"), M.GetAppt(2));
    EXPECT_EQ(M.FindAppt("appt" + IntToStr(Many)), nullptr);
    // Two objects of one ID (made directly, as a descendant's loader may):
    // the one listed first is found until it goes.
    auto* First = new TKxTFAppt(&M, "Dup");
    auto* Second = new TKxTFAppt(&M, "dup");
    EXPECT_EQ(M.FindAppt("DUP"), First);
    delete First;
    EXPECT_EQ(M.FindAppt("dup"), Second);
    delete Second;
    EXPECT_EQ(M.FindAppt("dup"), nullptr);
    EXPECT_THROW(M.dbNewAppt("Appt1"), EKxTFScheduleManagerError);
  }
}

// A descendant that makes its appointments under another ID than the one
// asked for: each is still found by the ID it has.
class TPrefixingManager : public TKxTFScheduleManager {
 public:
  using TKxTFScheduleManager::TKxTFScheduleManager;
  TKxTFAppt* CreateAppt(const String& ID) override { return new TKxTFAppt(this, "X-" + ID); }
};

TEST(ApptIndexTest, AnAppointmentMadeUnderAnotherIdIsFoundByItsOwn) {
  TPrefixingManager M(nullptr);
  bool New = false;
  for (int I = 0; I < 40; ++I) M.RequestAppt("n" + IntToStr(I), New);
  for (int I = 0; I < 40; ++I) EXPECT_EQ(M.FindAppt("x-N" + IntToStr(I)), M.GetAppt(I)) << I;
  EXPECT_EQ(M.FindAppt("n1"), nullptr);
  TKxTFAppt* A = M.RequestAppt("x-n3", New);
  EXPECT_FALSE(New);
  EXPECT_EQ(A, M.GetAppt(3));
}

TEST(ApptIndexTest, AppointmentsLeftAfterABigFlushAreStillFound) {
  TKxTFScheduleManager M(nullptr);
  M.Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
  TKxTFSched* Kept = M.RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "Kept", Day10);
  Kept->Persistent = true;
  std::vector<String> Found;
  M.OnFlush = TKxTFFlushEvent([&](TObject*, TObject* Obj, bool&) {
    // A handler may look appointments up while the flush takes many off.
    if (auto* A = dynamic_cast<TKxTFAppt*>(Obj))
      if (M.FindAppt(A->ID()) == A) Found.push_back(A->ID());
  });
  for (int I = 0; I < 300; ++I) {
    TKxTFAppt* A = M.dbNewAppt("a" + IntToStr(I));
    A->SetStartEnd(Day10, EncodeTime(9, 0, 0, 0), Day10, EncodeTime(10, 0, 0, 0));
    if (I % 3 == 0) A->AddSchedule("Kept");  // shown, so kept
  }
  M.Flush(true);
  EXPECT_EQ(M.ApptCount(), 100);
  EXPECT_EQ(Found.size(), 200u);
  for (int I = 0; I < 300; ++I) {
    TKxTFAppt* A = M.FindAppt("A" + IntToStr(I));
    EXPECT_EQ(A != nullptr, I % 3 == 0) << I;
  }
  TKxTFAppt* Late = M.dbNewAppt("late");
  EXPECT_EQ(M.FindAppt("LATE"), Late);
}

}  // namespace
