// The memory a table keeps its rows in: kept by the dataset across Close
// and Open (a second open writes its rows into it instead of asking for new
// memory), given back when an open needs less or the dataset is freed, and
// handed from row to row as records are edited, deleted and added, without
// one row's value showing in another's.
#include <unistd.h>

#include <fstream>
#include <map>

#include "../support/TempDatabase.h"

#if defined(__SANITIZE_ADDRESS__)
#define ERSP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ERSP_ASAN 1
#endif
#endif
#ifdef ERSP_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {
using namespace vcl;

// Bytes the program holds now: through the sanitizer's heap, or else its
// resident memory (the rows' blocks are mapped apart from the C library's
// heap there).
size_t ErspAllocated() {
#ifdef ERSP_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  std::ifstream Statm("/proc/self/statm");
  size_t Pages = 0, Resident = 0;
  Statm >> Pages >> Resident;
  return Resident * size_t(sysconf(_SC_PAGESIZE));
#endif
}

class EngineRowStorePoolTest : public testsupport::TempDatabaseTest {
 protected:
  EngineRowStorePoolTest() : TempDatabaseTest("rowpool", "ErspDb") {}

  // A table Name of Count rows (Id 1.., a text and a number).
  void ErspFill(const char* Name, int Count) {
    Db->Execute(String("CREATE TABLE ") + Name + " (Id INT PRIMARY KEY, Label VARCHAR(24), Amount FLOAT)");
    Db->Execute(String("WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < ") +
                std::to_string(Count) + ") INSERT INTO " + Name + " SELECT v, 'label ' || v, v * 0.5 FROM s");
  }
};

TEST_F(EngineRowStorePoolTest, ReopeningReusesTheRowsMemoryAndLessIsKeptWhenLessIsRead) {
  constexpr int Many = 60000;
  ErspFill("many", Many);
  ErspFill("few", 10);
  auto T = NewTable("many");
  T->Open();
  T->Close();
  const size_t Closed = ErspAllocated();
  T->Open();
  const size_t Reopened = ErspAllocated();
  // The rows take more than 60 bytes each; reopened, they take none anew.
  EXPECT_LT(Reopened, Closed + size_t(Many) * 8) << "closed " << Closed << ", reopened " << Reopened;
  EXPECT_EQ(T->RecordCount(), Many);
  T->Last();
  EXPECT_EQ(T->FieldByName("Label")->GetAsString(), "label 60000");
  T->Close();

  // An open of fewer rows keeps the memory of those rows only.
  const size_t BeforeFew = ErspAllocated();
  T->SetTableName("few");
  T->Open();
  EXPECT_EQ(T->RecordCount(), 10);
  EXPECT_LT(ErspAllocated() + size_t(Many) * 40, BeforeFew);
  T->Close();

  // Refreshing reads into the same memory too.
  T->SetTableName("many");
  T->Open();
  const size_t Open = ErspAllocated();
  T->Refresh();
  EXPECT_LT(ErspAllocated(), Open + size_t(Many) * 8);
  EXPECT_EQ(T->RecordCount(), Many);
  T->Close();

  // The memory goes with the dataset.
  const size_t Kept = ErspAllocated();
  T.reset();
  EXPECT_LT(ErspAllocated() + size_t(Many) * 60, Kept);
}

TEST_F(EngineRowStorePoolTest, RowsKeepTheirOwnValuesAsTheirMemoryPassesFromRowToRow) {
  ErspFill("items", 3000);
  std::map<int, String> Expected;
  for (int I = 1; I <= 3000; ++I) Expected[I] = "label " + std::to_string(I);
  auto T = NewTable("items");
  T->Open();
  auto Check = [&](const char* When) {
    SCOPED_TRACE(When);
    ASSERT_EQ(T->RecordCount(), Integer(Expected.size()));
    T->First();
    for (auto& [Id, Label] : Expected) {
      ASSERT_FALSE(T->Eof());
      ASSERT_EQ(T->FieldByName("Id")->GetAsInteger(), Id);
      ASSERT_EQ(T->FieldByName("Label")->GetAsString(), Label);
      T->Next();
    }
    EXPECT_TRUE(T->Eof());
  };
  // Edits (each posted row takes the room an earlier one gave back),
  // deletes and appends, mixed.
  for (int I = 1; I <= 3000; I += 2) {
    ASSERT_TRUE(T->FindKey({I}));
    T->Edit();
    Expected[I] = "edited " + std::to_string(I);
    T->FieldByName("Label")->SetAsString(Expected[I]);
    T->Post();
    if (I % 3 == 0) {
      ASSERT_TRUE(T->FindKey({I + 1}));
      T->Delete();
      Expected.erase(I + 1);
    }
    if (I % 5 == 0) {
      T->Append();
      T->FieldByName("Id")->SetAsInteger(10000 + I);
      Expected[10000 + I] = "added " + std::to_string(I);
      T->FieldByName("Label")->SetAsString(Expected[10000 + I]);
      T->Post();
    }
  }
  Check("after the changes");
  T->Close();
  T->Open();
  Check("read again");

  // Another record layout between two opens: the kept memory takes rows
  // of the new size.
  T->Close();
  Db->Execute("ALTER TABLE items ADD COLUMN Note VARCHAR(200) DEFAULT 'n'");
  T->FieldDefs()->SetUpdated(false);
  T->Open();
  Check("with a wider layout");
  T->FindKey({2});
  EXPECT_EQ(T->FieldByName("Note")->GetAsString(), "n");
  T->Close();
  Db->Execute("CREATE TABLE narrow AS SELECT Id, Label FROM items");
  Db->Execute("DROP TABLE items");
  Db->Execute("ALTER TABLE narrow RENAME TO items");
  T->FieldDefs()->SetUpdated(false);
  T->Open();
  Check("with a narrower layout");
  EXPECT_EQ(T->FindField("Amount"), nullptr);

  // A dataset freed with its rows open lets go of them and their memory.
  T.reset();
}

// Cached changes keep copies of rows apart from the dataset's memory:
// cancelling them, applying them and closing with them pending leave every
// row whole.
TEST_F(EngineRowStorePoolTest, CachedChangesOverTheKeptRowsStayWhole) {
  ErspFill("items", 500);
  auto T = NewTable("items");
  T->Open();
  T->SetCachedUpdates(true);
  for (int I = 1; I <= 500; I += 7) {
    ASSERT_TRUE(T->FindKey({I}));
    T->Edit();
    T->FieldByName("Label")->SetAsString("cached " + std::to_string(I));
    T->Post();
  }
  T->CancelUpdates();
  ASSERT_TRUE(T->FindKey({8}));
  EXPECT_EQ(T->FieldByName("Label")->GetAsString(), "label 8");
  for (int I = 1; I <= 500; I += 7) {
    ASSERT_TRUE(T->FindKey({I}));
    T->Delete();
  }
  T->ApplyUpdates();
  T->CommitUpdates();
  EXPECT_EQ(T->RecordCount(), 500 - 72);
  ASSERT_TRUE(T->FindKey({9}));
  EXPECT_EQ(T->FieldByName("Label")->GetAsString(), "label 9");
  ASSERT_TRUE(T->FindKey({10}));
  T->Edit();
  T->FieldByName("Label")->SetAsString("pending");
  T->Post();
  T->Close();  // the change pending goes with the rows
  T->Open();
  ASSERT_TRUE(T->FindKey({10}));
  EXPECT_EQ(T->FieldByName("Label")->GetAsString(), "label 10");
}

}  // namespace
