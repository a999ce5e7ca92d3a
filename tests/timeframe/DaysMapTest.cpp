// The appointment map of a day-view column: first-fit sub-columns, group
// counts, rectangles and hit tests.
#include <filesystem>
#include <fstream>

#include "DaysTestSupport.h"

using namespace tftest;

namespace {

class DaysMapTest : public DaysFixture {
 protected:
  // The rows an appointment covers in column Col, with its map column on each.
  struct Placement { Integer MapCol, StartRow, EndRow; };
  Placement Where(TKxTFDaysCol* Col, const String& ID) {
    TKxTFAppt* A = Find(ID);
    Placement P{-2, -1, -1};
    for (Integer R = 0; R < V->RowCount(); ++R) {
      Integer C = Col->LocateMapCol(A, R);
      if (C < 1) continue;
      if (P.StartRow < 0) P = {C, R, R};
      EXPECT_EQ(C, P.MapCol) << ID << " changes map column on row " << R;
      P.EndRow = R;
    }
    return P;
  }
  // The group count of every row in From..To.
  std::vector<Integer> Counts(TKxTFDaysCol* Col, Integer From, Integer To) {
    std::vector<Integer> R;
    for (Integer Row = From; Row <= To; ++Row) R.push_back(Col->MapColCount(Row));
    return R;
  }
};

struct Slot { const char* ID; Word H1, M1, H2, M2; Integer MapCol, StartRow, EndRow; };
struct Scenario {
  const char* Name;
  std::vector<Slot> Appts;
  std::vector<std::pair<Integer, Integer>> CountOfRow;
};

TEST_F(DaysMapTest, OverlappingAppointmentsTakeTheLowestFreeSubColumn) {
  const Scenario Scenarios[] = {
      {"two overlapping then one after",
       {{"X", 9, 0, 10, 0, 1, 18, 19}, {"Y", 9, 30, 11, 0, 2, 19, 21}, {"Z", 11, 0, 12, 0, 1, 22, 23}},
       {{17, 0}, {18, 2}, {19, 2}, {20, 2}, {21, 2}, {22, 1}, {23, 1}, {24, 0}}},
      {"a long one holding two short ones",
       {{"A", 8, 0, 12, 0, 1, 16, 23}, {"B", 8, 0, 9, 0, 2, 16, 17}, {"C", 11, 0, 12, 0, 2, 22, 23}},
       {{16, 2}, {18, 2}, {20, 2}, {23, 2}, {24, 0}}},
      // Each appointment overlaps only the next, yet all three form one group.
      {"a chain of overlaps",
       {{"A", 8, 0, 9, 0, 1, 16, 17}, {"B", 8, 30, 10, 0, 2, 17, 19}, {"C", 9, 30, 10, 30, 1, 19, 20},
        {"D", 10, 30, 11, 0, 1, 21, 21}},
       {{15, 0}, {16, 2}, {18, 2}, {20, 2}, {21, 1}, {22, 0}}},
      {"up to midnight",
       {{"P", 22, 0, 0, 0, 1, 44, 47}, {"Q", 23, 0, 23, 30, 2, 46, 46}},
       {{43, 0}, {44, 2}, {45, 2}, {46, 2}, {47, 2}}},
  };
  for (const auto& S : Scenarios) {
    SCOPED_TRACE(S.Name);
    // A schedule of its own for each scenario.
    const String Room = S.Name;
    for (const auto& A : S.Appts) Appt(Room + A.ID, A.H1, A.M1, A.H2, A.M2, Room);
    TKxTFDaysCol* Col = Column(Room);
    for (const auto& A : S.Appts) {
      Placement P = Where(Col, Room + A.ID);
      EXPECT_EQ(P.MapCol, A.MapCol) << A.ID;
      EXPECT_EQ(P.StartRow, A.StartRow) << A.ID;
      EXPECT_EQ(P.EndRow, A.EndRow) << A.ID;
      EXPECT_TRUE(Col->ApptInCol(Find(Room + A.ID))) << A.ID;
    }
    for (auto [Row, Count] : S.CountOfRow) EXPECT_EQ(Col->MapColCount(Row), Count) << "row " << Row;
  }
}

TEST_F(DaysMapTest, AppointmentsReachingOutsideTheDayOrTheGridAreClipped) {
  Appt("Overnight", 23, 0, 1, 0, "Room", DayA - 1, DayA);
  Appt("Tomorrow", 23, 0, 1, 0, "Room", DayA, DayA + 1);
  Appt("Early", 7, 0, 8, 0);
  Appt("Late", 17, 0, 18, 0);
  Appt("Across", 16, 30, 17, 30);
  V->SetGridStartTime(Hm(8));
  V->SetGridEndTime(Hm(17));
  TKxTFDaysCol* Col = Column();
  EXPECT_FALSE(Col->ApptInCol(Find("Early")));  // ends exactly at the grid start
  EXPECT_FALSE(Col->ApptInCol(Find("Late")));   // starts at the grid end
  Placement P = Where(Col, "Across");
  EXPECT_EQ(P.StartRow, 17);
  EXPECT_EQ(P.EndRow, 17);
  EXPECT_THROW(V->GetApptRect(0, Find("Late")), EKxTFDaysError);

  V->SetGridStartTime(0);
  V->SetGridEndTime(0);
  P = Where(Col, "Overnight");  // from row 0 to its end on this day
  EXPECT_EQ(P.StartRow, 0);
  EXPECT_EQ(P.EndRow, 1);
  P = Where(Col, "Tomorrow");  // from its start to the last row
  EXPECT_EQ(P.StartRow, 46);
  EXPECT_EQ(P.EndRow, 47);
}

// Groups are found by following every appointment of a row, however many
// sub-columns the row uses: an appointment placed beyond the sixtieth
// sub-column still ties the rows it spans into one group.
TEST_F(DaysMapTest, GroupCountsHoldPastSixtyOverlappingAppointments) {
  for (int I = 0; I < 60; ++I) Appt("S" + IntToStr(I), 9, 0, 9, 30);
  Appt("Long", 9, 0, 12, 0);
  for (int I = 60; I < 69; ++I) Appt("S" + IntToStr(I), 9, 0, 9, 30);
  Appt("Later", 10, 30, 11, 0);
  V->SetApptBuffer(0);
  TKxTFDaysCol* Col = Column();
  EXPECT_EQ(Where(Col, "Long").MapCol, 61);
  EXPECT_EQ(Where(Col, "S68").MapCol, 70);
  EXPECT_EQ(Where(Col, "Later").MapCol, 1);
  EXPECT_EQ(Counts(Col, 18, 23), std::vector<Integer>(6, 70));
  EXPECT_EQ(Col->MapColCount(24), 0);

  const Integer W = Col->GetWidth();
  TRect Later = V->GetApptRect(0, Find("Later"));
  EXPECT_EQ(RectWidth(Later), W / 70 + (W % 70 > 0 ? 1 : 0));
  TRect Long = V->GetApptRect(0, Find("Long"));
  EXPECT_EQ(Long.Top, V->VirtualCellRect(0, 18).Top);
  EXPECT_EQ(Long.Bottom, V->VirtualCellRect(0, 23).Bottom);
}

TEST_F(DaysMapTest, RectanglesSplitTheCellWiderSubColumnsFirst) {
  Appt("A", 9, 0, 10, 0);
  Appt("B", 9, 0, 10, 0);
  Appt("C", 9, 30, 10, 0);
  V->SetAutoSizeCols(false);
  TKxTFDaysCol* Col = Column();
  Col->SetWidth(100);
  const Integer Left = V->VirtualCellRect(0, 18).Left;
  struct Case { const char* ID; Integer L, W; };
  for (const Case& C : {Case{"A", 0, 29}, Case{"B", 34, 28}, Case{"C", 67, 28}}) {
    TRect R = V->GetApptRect(0, Find(C.ID));
    EXPECT_EQ(R.Left - Left, C.L) << C.ID;
    EXPECT_EQ(RectWidth(R), C.W) << C.ID;
  }
  EXPECT_EQ(V->GetApptRect(0, Find("C")).Top, V->VirtualCellRect(0, 19).Top);
  EXPECT_EQ(V->GetApptRect(0, nullptr), (TRect{0, 0, 0, 0}));

  // Hit tests: the buffer strip right of each appointment is no hit.
  const TRect Cell = V->VirtualCellRect(0, 19);
  struct Hit { Integer Dx; const char* ID; };
  for (const Hit& H : {Hit{0, "A"}, Hit{28, "A"}, Hit{30, nullptr}, Hit{34, "B"}, Hit{99, nullptr}}) {
    TKxTFDaysCoord P = V->PtToCell(Cell.Left + H.Dx, Cell.Top + 2);
    EXPECT_EQ(P.Appt, H.ID ? Find(H.ID) : nullptr) << H.Dx;
  }
}

TEST(DaysLocateDivColTest, SubColumnUnderAnOffset) {
  struct Case { Integer X, Width, N, Expected; };
  const Case Cases[] = {
      {-4, 100, 3, 1}, {0, 100, 3, 1},  {33, 100, 3, 1}, {34, 100, 3, 2}, {66, 100, 3, 2},
      {67, 100, 3, 3}, {99, 100, 3, 3}, {150, 100, 3, 3}, {1, 5, 3, 1},   {2, 5, 3, 2},
      {3, 5, 3, 2},    {4, 5, 3, 3},    {1, 2, 5, 2},    {7, 10, 1, 1},  {69, 70, 70, 70},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(TKxTFDays::LocateDivCol(C.X, C.Width, C.N), C.Expected)
        << C.X << " in " << C.Width << "/" << C.N;
}

// A view that holds back the manager's refresh requests, as one does whose
// refresh is still queued when it paints.
class HeldView : public TKxTFDays {
 public:
  using TKxTFDays::TKxTFDays;
  void RefreshControl() override {
    if (!Hold) TKxTFDays::RefreshControl();
  }
  bool Hold = false;
};

// A map not yet rebuilt after an appointment moved: asking for the
// rectangle says so, while a hit test over the old place finds nothing
// instead of raising out of the mouse handler.
TEST_F(DaysMapTest, StaleMapRaisesOnRequestButNotInHitTests) {
  Appt("A", 9, 0, 10, 0);
  auto* H = new HeldView(Form.get());
  H->SetParent(Form.get());
  H->SetScheduleManager(M.get());
  TKxTFDaysCol* Col = H->GetCols()->Add();
  Col->SetSchedule("Room", DayA);
  TKxTFAppt* A = Find("A");
  const TRect Cell = H->VirtualCellRect(0, 18);
  ASSERT_EQ(H->PtToCell(Cell.Left + 1, Cell.Top + 1).Appt, A);
  H->Hold = true;
  A->SetStartEnd(DayA, Hm(14), DayA, Hm(15));
  try {
    H->GetApptRect(0, A);
    ADD_FAILURE() << "no error for a stale map";
  } catch (EKxTFDaysError& E) {
    EXPECT_EQ(E.Message(), RsEMapColNotFoundForAppointment);
  }
  TRect R;
  EXPECT_FALSE(H->TryGetApptRect(0, A, R));
  TKxTFDaysCoord P;
  EXPECT_NO_THROW(P = H->PtToCell(Cell.Left + 1, Cell.Top + 1));
  EXPECT_EQ(P.Appt, nullptr);
  EXPECT_EQ(P.Col, 0);
  H->Hold = false;
  H->Perform(TKxTFControl::CN_REQUESTREFRESH, 0, 0);
  EXPECT_EQ(H->GetApptRect(0, A).Top, H->VirtualCellRect(0, 28).Top);
}

// An appointment freed while the view's refresh is still to come: no map
// keeps it, the others stay where they were until the refresh.
TEST_F(DaysMapTest, AFreedAppointmentLeavesTheMapAtOnce) {
  Appt("A", 9, 0, 10, 0);
  Appt("B", 9, 30, 10, 30);
  auto* H = new HeldView(Form.get());
  H->SetParent(Form.get());
  H->SetScheduleManager(M.get());
  TKxTFDaysCol* Col = H->GetCols()->Add();
  Col->SetSchedule("Room", DayA);
  TKxTFAppt* B = Find("B");
  const TRect BRect = H->GetApptRect(0, B);
  H->Hold = true;
  delete Find("A");
  const TRect Cell = H->VirtualCellRect(0, 18);
  EXPECT_EQ(H->PtToCell(Cell.Left + 1, Cell.Top + 1).Appt, nullptr);
  EXPECT_EQ(Col->GetFirstAppt(), B);
  EXPECT_EQ(Col->GetLastAppt(), B);
  EXPECT_EQ(Col->LocateMapCol(B, 19), 2);
  EXPECT_EQ(H->GetApptRect(0, B), BRect);
  EXPECT_EQ(H->PtToCell(BRect.Left + 1, BRect.Top + 1).Appt, B);
  H->Hold = false;
  H->RefreshControl();
  EXPECT_EQ(Col->LocateMapCol(B, 19), 1);
  EXPECT_EQ(Col->MapColCount(19), 1);
}

TEST_F(DaysMapTest, NavigationWalksAppointmentsByRowThenSubColumn) {
  Appt("Z", 11, 0, 12, 0);
  Appt("Y", 9, 30, 11, 0);
  Appt("X", 9, 0, 10, 0);
  Appt("Other", 9, 0, 10, 0, "Hall");
  TKxTFDaysCol* Col = Column();
  TKxTFAppt *X = Find("X"), *Y = Find("Y"), *Z = Find("Z");
  EXPECT_EQ(Col->GetFirstAppt(), X);
  EXPECT_EQ(Col->GetLastAppt(), Z);
  EXPECT_EQ(Col->GetNextAppt(nullptr), X);
  EXPECT_EQ(Col->GetNextAppt(X), Y);
  EXPECT_EQ(Col->GetNextAppt(Z), nullptr);
  EXPECT_EQ(Col->GetPrevAppt(nullptr), Z);
  EXPECT_EQ(Col->GetPrevAppt(Y), X);
  EXPECT_EQ(Col->GetPrevAppt(X), nullptr);
  EXPECT_FALSE(Col->ApptInCol(Find("Other")));
  EXPECT_EQ(Col->GetNextAppt(Find("Other")), X);  // not listed: the first
  EXPECT_EQ(Col->GetPrevAppt(Find("Other")), Z);

  TKxTFDaysCol* Empty = Column("Hall", DayA + 1);
  EXPECT_EQ(Empty->GetFirstAppt(), nullptr);
  EXPECT_EQ(Empty->GetNextAppt(nullptr), nullptr);
}

TEST_F(DaysMapTest, MapsAreRebuiltWhenTheRowsChange) {
  Appt("X", 9, 0, 10, 0);
  Appt("Y", 9, 30, 11, 0);
  TKxTFDaysCol* Col = Column();
  V->SetGranularity(60);
  EXPECT_EQ(Where(Col, "X").StartRow, 9);
  EXPECT_EQ(Where(Col, "X").EndRow, 9);
  EXPECT_EQ(Where(Col, "Y").MapCol, 2);
  EXPECT_EQ(Where(Col, "Y").EndRow, 10);
  V->SetGridStartTime(Hm(9));
  EXPECT_EQ(Where(Col, "Y").StartRow, 0);
  EXPECT_EQ(Counts(Col, 0, 2), (std::vector<Integer>{2, 2, 0}));
}

TEST_F(DaysMapTest, MapDumpGoesToTheFolderGiven) {
  Appt("X", 9, 0, 9, 30);
  TKxTFDaysCol* Col = Column();
  auto Dir = std::filesystem::temp_directory_path() / ("daysmap-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  Col->DumpMap(Dir.string());
  std::ifstream In(Dir / "Map Dump (0).txt");
  std::string All((std::istreambuf_iterator<char>(In)), {});
  EXPECT_NE(All.find("(18, 1)"), std::string::npos) << All;
  EXPECT_NE(All.find("(18, 0) 1"), std::string::npos) << All;
  std::filesystem::remove_all(Dir);
  // No folder, or one that is not there: a clear error, nothing written.
  for (const String& Bad : {String(), String((Dir / "missing").string())})
    EXPECT_THROW(Col->DumpMap(Bad), EKxTFDaysError) << Bad;
  EXPECT_FALSE(std::filesystem::exists("/Map Dump (0).txt"));
}

}  // namespace

namespace {

// The manager going away, or the view leaving it, takes the schedules and
// their appointments out of every column.
TEST_F(DaysMapTest, ColumnsLetGoOfSchedulesWhenTheManagerGoes) {
  // The view may also leave through the framework's view base, as code that
  // knows views only by that base does.
  enum Way { ViewLeaves, BaseLeaves, ManagerFreed };
  for (Way How : {ViewLeaves, BaseLeaves, ManagerFreed}) {
    SCOPED_TRACE(How);
    const bool FreeManager = How == ManagerFreed;
    if (!M) {
      M = std::make_unique<TKxTFScheduleManager>(nullptr);
      Store.Bind(*M);
      V->SetScheduleManager(M.get());
    }
    Appt("A" + IntToStr(Integer(How)), 9, 0, 10, 0);
    TKxTFDaysCol* Col = Column();
    Column();  // a second column on the same schedule
    ASSERT_TRUE(Col->Connected());
    const TRect Cell = V->VirtualCellRect(0, 18);
    if (FreeManager) {
      M.reset();
    } else {
      if (How == BaseLeaves)
        static_cast<TKxTFControl*>(V)->SetScheduleManager(nullptr);
      else
        V->SetScheduleManager(nullptr);
      M->Flush(true);
    }
    EXPECT_FALSE(Col->Connected());
    EXPECT_FALSE(V->GetCols()->Items(1)->Connected());
    EXPECT_EQ(Col->MapColCount(18), 0);
    EXPECT_EQ(V->PtToCell(Cell.Left + 1, Cell.Top + 1).Appt, nullptr);
    V->RefreshControl();
    V->GetCols()->Clear();
    M.reset();
  }
}

}  // namespace
