// The in-memory table: structure, batch moves, deleting, emptying, lookup.
#include "DbEngineFixture.h"

#include "KxBDEMemTable.h"
#include "Variants.h"

namespace dbetest {
using namespace kx;

namespace {
class DbEngineMemTable : public DbEngineTest {
 protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    Src = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Oslo"}, {4, "Dan", "Bern"},
                  {5, "Eve", "Rome"}, {6, "Fay", "Oslo"}, {7, "Gus", "Bern"}, {8, "Hal", "Oslo"}});
    Mem = std::make_unique<TKxBDEMemoryTable>(nullptr);
    Mem->SetDatabaseName(Db->DatabaseName());
  }
  // Counts of the open, close and scroll events of Mem.
  String MemEvents() { return IntToStr(Opens) + "/" + IntToStr(Closes); }
  void WatchMem() {
    Mem->AfterOpen = [this](TDataSet*) { ++Opens; };
    Mem->AfterClose = [this](TDataSet*) { ++Closes; };
  }
  std::unique_ptr<TTable> Src;
  std::unique_ptr<TKxBDEMemoryTable> Mem;
  Integer Opens = 0, Closes = 0;
};
}  // namespace

TEST_F(DbEngineMemTable, FillsFromABatchMoveAndVanishesWhenClosed) {
  Src->Close();
  EXPECT_EQ(Mem->BatchMove(Src.get(), batCopy, 0), 8);
  EXPECT_FALSE(Src->Active());
  ASSERT_TRUE(Mem->Active());
  EXPECT_EQ(Mem->RecNo(), 1);
  EXPECT_EQ(Mem->RecordCount(), 8);
  EXPECT_EQ(Column(Mem.get()), "Ann,Bob,Cid,Dan,Eve,Fay,Gus,Hal");
  // Five from the source's third record on.
  Src->Open();
  Src->First();
  Src->Next();
  Src->Next();
  Mem->EmptyTable();
  EXPECT_EQ(Mem->BatchMove(Src.get(), batAppend, 5), 5);
  EXPECT_EQ(Column(Mem.get()), "Cid,Dan,Eve,Fay,Gus");
  // Closing drops the table: opening again gives an empty one.
  Mem->Close();
  EXPECT_THROW(Mem->RecordCount(), EDatabaseError);
  Mem->Open();
  EXPECT_EQ(Mem->RecordCount(), 0);
  // Bad arguments.
  EXPECT_THROW(Mem->BatchMove(nullptr, batCopy, 0), EDatabaseError);
  EXPECT_THROW(Mem->BatchMove(Mem.get(), batAppend, 0), EDatabaseError);
  EXPECT_THROW(Mem->BatchMove(Src.get(), batUpdate, 0), EDatabaseError);
}

TEST_F(DbEngineMemTable, PersistentFieldsMakeTheStructure) {
  auto* Id = new TIntegerField(Mem.get());
  Id->SetFieldName("Id");
  Id->SetDataSet(Mem.get());
  auto* Name = new TStringField(Mem.get());
  Name->SetFieldName("Name");
  Name->SetSize(10);
  Name->SetDataSet(Mem.get());
  Mem->CreateTable();
  Mem->AppendRecord({1, "x"});
  EXPECT_EQ(Mem->FieldByName("Name")->GetAsString(), "x");
  Mem->DeleteTable();
  // A memo cannot live in the in-memory table.
  auto* Memo = new TMemoField(Mem.get());
  Memo->SetFieldName("Notes");
  Memo->SetDataSet(Mem.get());
  try {
    Mem->Open();
    ADD_FAILURE() << "opened";
  } catch (EDatabaseError& E) {
    EXPECT_NE(E.Message().find("Notes"), String::npos) << E.Message();
  }
  EXPECT_FALSE(Mem->Active());
}

TEST_F(DbEngineMemTable, DeletingKeepsTheOthersAndMovesToThePrevious) {
  Src->First();
  Mem->BatchMove(Src.get(), batCopy, 5);
  WatchMem();
  Mem->GotoRecord(3);
  EXPECT_EQ(Mem->FieldByName("Name")->GetAsString(), "Cid");
  Mem->Delete();
  EXPECT_EQ(Column(Mem.get(), "Name"), "Ann,Bob,Dan,Eve");
  Mem->GotoRecord(3);
  Mem->Delete();
  EXPECT_EQ(Mem->FieldByName("Name")->GetAsString(), "Bob");
  EXPECT_EQ(Mem->RecordCount(), 3);
  EXPECT_EQ(MemEvents(), "0/0");
  // Emptying keeps it open and raises no events either.
  Mem->EmptyTable();
  EXPECT_TRUE(Mem->Active());
  EXPECT_EQ(Mem->RecordCount(), 0);
  EXPECT_EQ(MemEvents(), "0/0");
  // With deleting switched off the record stays and the refusal is told.
  Mem->AppendRecord({9, "Ivy", "Oslo"});
  Mem->SetEnableDelete(false);
  EXPECT_THROW(Mem->Delete(), EDatabaseError);
  EXPECT_EQ(Mem->RecordCount(), 1);
}

TEST_F(DbEngineMemTable, LookupFindsAndFieldValuesFillEveryRecord) {
  Mem->BatchMove(Src.get(), batCopy, 0);
  Mem->GotoRecord(2);
  EXPECT_EQ(VarToStr(Mem->Lookup("Name", Variant("Eve"), "Town")), "Rome");
  EXPECT_TRUE(VarIsNull(Mem->Lookup("Name", Variant("Zed"), "Town")));
  EXPECT_EQ(Mem->RecNo(), 2);
  // Three names, two values: the first two fields change everywhere.
  Mem->SetFieldValues({"Town", "Name", "Id"}, {Variant("Lund"), Variant("X")});
  EXPECT_EQ(Column(Mem.get(), "Town"), "Lund,Lund,Lund,Lund,Lund,Lund,Lund,Lund");
  EXPECT_EQ(Column(Mem.get(), "Name"), "X,X,X,X,X,X,X,X");
  EXPECT_EQ(Column(Mem.get(), "Id"), "1,2,3,4,5,6,7,8");
  EXPECT_TRUE(Mem->Locate("Id", Variant(6), TLocateOptions()));
  EXPECT_EQ(Mem->RecNo(), 6);
}

}  // namespace dbetest
