// Locate on the engine's own datasets (the memory table and the catalogue
// lists): a record found is a move, with both scroll events and a change
// notice to the data links; a miss raises only the before-scroll event and
// leaves the record where it was. (The search's own steps through the
// records raise their scroll events in pairs.)
#include "DbEngineFixture.h"

#include "KxBDELists.h"
#include "KxBDEMemTable.h"
#include "Variants.h"

namespace dbetest {
using namespace kx;

using DbEngineLocateEvents = DbEngineTest;

TEST_F(DbEngineLocateEvents, FoundRecordsScrollAndMissesStay) {
  auto Src = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Bern"}});
  TKxBDEMemoryTable Mem(nullptr);
  Mem.SetDatabaseName(Db->DatabaseName());
  ASSERT_EQ(Mem.BatchMove(Src.get(), batCopy, 0), 3);
  TKxTableList Tables(nullptr);
  Tables.SetDatabaseName(Db->DatabaseName());
  Tables.Open();
  TKxBDEItems Drivers(nullptr);
  Drivers.SetItemType(bdDrivers);
  Drivers.Open();

  struct TCase {
    TDataSet* D;
    const char* Field;
  } Cases[] = {{&Mem, "Name"}, {&Tables, "NAME"}, {&Drivers, "NAME"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.D->ClassName());
    ASSERT_TRUE(C.D->Active());
    // The last record's value is sought from the first record.
    C.D->Last();
    const String Sought = C.D->FieldByName(C.Field)->GetAsString();
    C.D->First();
    const String First = C.D->FieldByName(C.Field)->GetAsString();
    Integer Before = 0, After = 0, Changes = 0;
    C.D->BeforeScroll = [&](TDataSet*) { ++Before; };
    C.D->AfterScroll = [&](TDataSet*) { ++After; };
    TDataSource Link(nullptr);
    Link.SetDataSet(C.D);
    Link.OnDataChange = [&](TObject*, TField* F) {
      if (!F) ++Changes;
    };

    EXPECT_TRUE(C.D->Locate(C.Field, Variant(Sought), TLocateOptions()));
    EXPECT_EQ(C.D->FieldByName(C.Field)->GetAsString(), Sought);
    EXPECT_GE(After, 1);
    EXPECT_EQ(Before, After);
    EXPECT_GE(Changes, 1);

    C.D->First();
    const Integer BeforeMiss = Before, AfterMiss = After;
    EXPECT_FALSE(C.D->Locate(C.Field, Variant("no such value"), TLocateOptions()));
    EXPECT_EQ(C.D->FieldByName(C.Field)->GetAsString(), First);
    EXPECT_EQ(Before - BeforeMiss, After - AfterMiss + 1);
    C.D->BeforeScroll = nullptr;
    C.D->AfterScroll = nullptr;
  }
}

}  // namespace dbetest
