// Appointments and schedules through their published properties, as a
// script or an inspector reaches them.
#include "TimeframeTestSupport.h"

#include "TypInfo.h"

using namespace tftest;

namespace {

// What one published property is expected to look like: its type kind, whether it can be written,
// and its declared default, or NoDefault where none is declared.
struct PropCase {
  const char* Name;
  TTypeKind Kind;
  bool Writable;
  Int64 Default;
};

// Compares the published properties of an object's class with the given list. The count is checked
// first, so a property added to the class without a row here fails as well as a missing one. The
// object must be newly made, because its current values are compared with the declared defaults.
void ExpectProps(TObject* O, std::initializer_list<PropCase> Cases) {
  EXPECT_EQ(GetPropList(O->ClassType()).size(), Cases.size());
  for (const PropCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    PPropInfo P = GetPropInfo(O, C.Name);
    // A missing property ends the helper here, before the null pointer is used, and the remaining
    // rows go unchecked.
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Kind(), C.Kind);
    EXPECT_EQ(P->IsWritable(), C.Writable);
    EXPECT_EQ(P->Default, C.Default);
    if (C.Default != NoDefault) { EXPECT_EQ(GetOrdProp(O, P), C.Default); }  // a fresh object holds it
  }
}

TEST(ApptPublishedTest, AppointmentsAndSchedulesPublishTheirPropertiesWithTheirDefaults) {
  TKxTFScheduleManager M(nullptr);
  TKxTFAppt* A = M.dbNewAppt("a1");
  ExpectProps(A, {{"ID", tkLString, false, NoDefault},
                  {"StartDate", tkFloat, false, NoDefault},
                  {"EndDate", tkFloat, false, NoDefault},
                  {"StartTime", tkFloat, false, NoDefault},
                  {"EndTime", tkFloat, false, NoDefault},
                  {"StartDateTime", tkFloat, false, NoDefault},
                  {"EndDateTime", tkFloat, false, NoDefault},
                  {"Description", tkLString, true, NoDefault},
                  {"AlarmEnabled", tkEnumeration, true, NoDefault},
                  {"AlarmAdvance", tkInteger, true, NoDefault},
                  {"Data", tkInteger, true, NoDefault},
                  {"Persistent", tkEnumeration, true, NoDefault},
                  {"Color", tkInteger, true, clDefault},
                  {"BarColor", tkInteger, true, clDefault},
                  {"Glyph", tkClass, true, NoDefault}});
  // The kind is tkFloat for dates, times and combined values alike, so the exact type is checked
  // separately to tell them apart.
  EXPECT_EQ(GetPropInfo(A, "StartDate")->PropType, TypeInfoDate());
  EXPECT_EQ(GetPropInfo(A, "EndTime")->PropType, TypeInfoTime());
  EXPECT_EQ(GetPropInfo(A, "StartDateTime")->PropType, TypeInfoDateTime());

  TKxTFSched* S = M.RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "Room", Day10);
  ExpectProps(S, {{"SchedDisplayName", tkLString, true, NoDefault},
                  {"SchedName", tkLString, false, NoDefault},
                  {"SchedDate", tkFloat, false, NoDefault},
                  {"ScheduleManager", tkClass, false, NoDefault},
                  {"Data", tkInteger, true, NoDefault},
                  {"Persistent", tkEnumeration, true, NoDefault}});
  EXPECT_EQ(GetObjectProp(S, "ScheduleManager"), &M);
  EXPECT_EQ(GetFloatProp(S, "SchedDate"), Day10);
}

// Writes through the properties behave as the setters do: they mark the
// appointment, post it and repaint; reads go through the manager's events.
TEST(ApptPublishedTest, WritesThroughPropertiesPostAndReadsPassTheManagersEvents) {
  // A client holding the schedule the appointment is on makes repaints countable, and the bound
  // store shows whether a write was really posted.
  ManualClock Clock(At(2023, 3, 28, 9));
  TKxTFScheduleManager M(nullptr);
  ApptStore Store;
  Store.Bind(M);
  RecordingClient C(nullptr);
  C.SetScheduleManager(&M);
  TKxTFSched* S = C.RetrieveSchedule("Room", Day10);
  TKxTFAppt* A = M.dbNewAppt("a1");
  A->SetStartEnd(Day10, EncodeTime(9, 0, 0, 0), Day10, EncodeTime(10, 0, 0, 0));
  A->AddSchedule("Room");
  ASSERT_EQ(S->ApptCount(), 1);

  // Taken after the setup, whose own changes may repaint too, so the later comparison concerns the
  // property writes.
  Integer Refreshes = C.Refreshes;
  SetStrProp(A, "Description", "Budget");
  SetOrdProp(A, "Color", clRed);
  // A negative advance is accepted but limited to 0, as the getter shows below.
  SetOrdProp(A, "AlarmAdvance", -5);
  EXPECT_EQ(Store.Field("a1", "Descr"), "Budget");
  EXPECT_EQ(A->GetColor(), clRed);
  EXPECT_EQ(A->GetAlarmAdvance(), 0);
  EXPECT_FALSE(A->Modified());  // posted
  EXPECT_GT(C.Refreshes, Refreshes);

  // The event changes what a reader gets, not what was written: "Budget" was posted to the store
  // and now reads as "[Budget]".
  M.OnGetApptDescription =
      TKxTFApptDescEvent([](TObject*, TKxTFAppt*, String& D) { D = "[" + D + "]"; });
  EXPECT_EQ(GetStrProp(A, "Description"), "[Budget]");
  EXPECT_DOUBLE_EQ(GetFloatProp(A, "EndDateTime"), Day10 + EncodeTime(10, 0, 0, 0));

  // Read-only properties refuse writes and keep their values.
  EXPECT_THROW(SetStrProp(A, "ID", "other"), EPropReadOnly);
  // The refusal has to come before anything is stored, so the ID and start date are compared with
  // their old values afterwards.
  EXPECT_THROW(SetFloatProp(A, "StartDate", Day10 + 1), EPropReadOnly);
  EXPECT_THROW(SetStrProp(S, "SchedName", "Hall"), EPropReadOnly);
  EXPECT_EQ(A->ID(), "a1");
  EXPECT_EQ(A->StartDate(), Day10);

  // The display name is separate from SchedName, which identifies the schedule and has just
  // refused a write.
  SetStrProp(S, "SchedDisplayName", "Room one");
  EXPECT_EQ(S->GetSchedDisplayName(), "Room one");
  C.SetScheduleManager(nullptr);
}

}  // namespace
