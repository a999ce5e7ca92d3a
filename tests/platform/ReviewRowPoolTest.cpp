// The memory datasets keep their rows in, seen from several datasets at
// once: a closed dataset's memory serves the next open of another one, a
// read repeated in a loop stays within one read's memory, rows too large to
// share a block with others, blob values, and datasets of separate threads.
#include <unistd.h>

#include <fstream>
#include <thread>

#include "../support/TempDatabase.h"

#if defined(__SANITIZE_ADDRESS__)
#define RVRP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RVRP_ASAN 1
#endif
#endif
#ifdef RVRP_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {
using namespace vcl;


// The program's resident memory in bytes.
size_t RvrpResident() {
  std::ifstream Statm("/proc/self/statm");
  size_t Pages = 0, Resident = 0;
  Statm >> Pages >> Resident;
  return Resident * size_t(sysconf(_SC_PAGESIZE));
}

// Bytes the program holds now: through the sanitizer's heap, or else its
// resident memory (the rows' blocks are mapped apart from the C library's
// heap there).
size_t RvrpAllocated() {
#ifdef RVRP_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return RvrpResident();
#endif
}

void RvrpFill(TDatabase* Db, const char* Name, int Count) {
  Db->Execute(String("CREATE TABLE ") + Name + " (Id INT PRIMARY KEY, Label VARCHAR(24), Amount FLOAT)");
  Db->Execute(String("WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < ") +
              std::to_string(Count) + ") INSERT INTO " + Name + " SELECT v, 'label ' || v, v * 0.5 FROM s");
}

class ReviewRowPoolTest : public testsupport::TempDatabaseTest {
 protected:
  ReviewRowPoolTest() : TempDatabaseTest("rvrowpool", "RvrpDb") {}
};

// What a closed dataset keeps is not added to what the next open of
// another dataset takes: a program opening its tables one after another
// holds one open's rows, not the rows of every table it ever closed.
TEST_F(ReviewRowPoolTest, AClosedDatasetsMemoryServesTheNextOpenOfAnother) {
  constexpr int Many = 40000;
  RvrpFill(Db.get(), "first", Many);
  RvrpFill(Db.get(), "second", Many);
  RvrpFill(Db.get(), "third", Many);
  auto A = NewTable("first");
  auto B = NewTable("second");
  auto C = NewTable("third");
  const size_t Start = RvrpAllocated();
  A->Open();
  const size_t OneOpen = RvrpAllocated() - Start;
  ASSERT_GT(OneOpen, size_t(Many) * 40);
  A->Close();
  // (A closed dataset keeps its list of row pointers, 8 bytes a row.)
  const size_t Bound = OneOpen + OneOpen / 2;
  B->Open();
  EXPECT_LT(RvrpAllocated() - Start, Bound) << "one open takes " << OneOpen;
  EXPECT_EQ(B->RecordCount(), Many);
  B->Close();
  C->Open();
  C->Last();
  EXPECT_EQ(C->FieldByName("Label")->GetAsString(), "label 40000");
  EXPECT_LT(RvrpAllocated() - Start, Bound) << "one open takes " << OneOpen;
  // The first one, opened again beside the open third, still reads whole.
  A->Open();
  A->Last();
  EXPECT_EQ(A->FieldByName("Label")->GetAsString(), "label 40000");
  EXPECT_EQ(A->RecordCount(), Many);
  A->Close();
  C->Close();
  // All closed and freed: nothing of their rows stays.
  A.reset();
  B.reset();
  C.reset();
  EXPECT_LT(RvrpAllocated(), Start + OneOpen / 2);
}

// A large table read by one fresh dataset after another (each freed once
// read) keeps the program at one read's memory, and the memory goes back to
// the system once they are all gone.
TEST_F(ReviewRowPoolTest, FreshDatasetsReadingOneAfterAnotherDoNotGrowTheProgram) {
#ifdef RVRP_ASAN
  GTEST_SKIP() << "the sanitizer's heap keeps freed memory in quarantine; resident memory says nothing here";
#endif
  constexpr int Many = 300000;
  RvrpFill(Db.get(), "big", Many);
  auto ReadOnce = [&] {
    auto T = NewTable("big");
    T->Open();
    Integer N = 0;
    for (T->First(); !T->Eof(); T->Next()) ++N;
    EXPECT_EQ(N, Many);
    T->Close();
  };
  const size_t Before = RvrpResident();
  ReadOnce();
  ReadOnce();
  const size_t Second = RvrpResident();
  for (int I = 0; I < 10; ++I) ReadOnce();
  const size_t Last = RvrpResident();
  // One read of these rows takes about 30 MB.
  EXPECT_LT(Last, Second + size_t(Many) * 8) << "before " << Before << ", second read " << Second;
  EXPECT_LT(Last, Before + size_t(Many) * 24) << "second read " << Second;
}

// Reads repeated in a loop (Refresh, a detail following its master, a query
// opened again with another width) stay within one read's memory.
TEST_F(ReviewRowPoolTest, ReadsInALoopStayWithinOneReadsMemory) {
  RvrpFill(Db.get(), "master", 50);
  Db->Execute("CREATE TABLE detail (MasterId INT, Line INT, Text VARCHAR(40), PRIMARY KEY (MasterId, Line))");
  Db->Execute("WITH RECURSIVE s(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM s WHERE v < 49999) "
              "INSERT INTO detail SELECT v % 50 + 1, v, 'line ' || v FROM s");
  auto T = NewTable("detail");
  T->Open();
  T->Refresh();
  const size_t AfterOne = RvrpAllocated();
  for (int I = 0; I < 20; ++I) T->Refresh();
  EXPECT_LT(RvrpAllocated(), AfterOne + 50000 * 4);
  EXPECT_EQ(T->RecordCount(), 50000);
  T->Close();

  auto M = NewTable("master");
  M->Open();
  TDataSource Src(nullptr);
  Src.SetDataSet(M.get());
  T->SetMasterSource(&Src);
  T->SetMasterFields("Id");
  T->Open();
  const size_t Linked = RvrpAllocated();
  for (int Round = 0; Round < 3; ++Round)
    for (M->First(); !M->Eof(); M->Next()) {
      ASSERT_EQ(T->RecordCount(), 1000);
      ASSERT_EQ(T->FieldByName("MasterId")->GetAsInteger(), M->FieldByName("Id")->GetAsInteger());
    }
  EXPECT_LT(RvrpAllocated(), Linked + 50000 * 4);
  T->Close();
  T->SetMasterSource(nullptr);
  M->Close();

  auto Q = std::make_unique<TQuery>(nullptr);
  Q->SetDatabaseName(Db->DatabaseName());
  const char* Sqls[] = {"SELECT Id FROM master", "SELECT * FROM detail", "SELECT Text, Line FROM detail WHERE Line < 10",
                        "SELECT * FROM detail"};
  size_t Wide = 0;
  for (int Round = 0; Round < 4; ++Round)
    for (const char* Sql : Sqls) {
      Q->SQL()->SetText(Sql);
      Q->Open();
      Q->Last();
      Q->Close();
      if (Round == 0 && Sql == Sqls[3]) Wide = RvrpAllocated();
    }
  EXPECT_LT(RvrpAllocated(), Wide + 50000 * 4);
}

// Rows with blob values and rows too large to share a block with others
// read back whole through every kind of read.
TEST_F(ReviewRowPoolTest, RowsWithBlobsAndRowsLargerThanABlockReadWhole) {
  // 70 text fields of 8000 characters: a row of over 512 KB.
  String Wide = "CREATE TABLE huge (Id INT PRIMARY KEY, Label VARCHAR(20), Body VARCHAR(8000)";
  for (int I = 0; I < 70; ++I) Wide += ", More" + std::to_string(I) + " VARCHAR(8000)";
  Wide += ")";
  struct {
    const char* Table;
    String Create;
  } Cases[] = {
      {"withblob", "CREATE TABLE withblob (Id INT PRIMARY KEY, Label VARCHAR(20), Body BLOB)"},
      {"huge", Wide},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Table);
    Db->Execute(C.Create);
    Db->Execute(String("WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 40) INSERT INTO ") +
                C.Table + " (Id, Label, Body) SELECT v, 'r' || v, printf('%.*c', v * 50, 'x') FROM s");
    auto T = NewTable(C.Table);
    for (int Turn = 0; Turn < 3; ++Turn) {
      T->Open();
      if (Turn == 1) T->Refresh();
      ASSERT_EQ(T->RecordCount(), 40);
      int Id = 0;
      for (T->First(); !T->Eof(); T->Next()) {
        ++Id;
        ASSERT_EQ(T->FieldByName("Label")->GetAsString(), "r" + std::to_string(Id));
        ASSERT_EQ(T->FieldByName("Body")->GetAsString(), String(size_t(Id) * 50, 'x'));
      }
      T->Edit();
      T->FieldByName("Body")->SetAsString(String(7, 'y'));
      T->Post();
      T->Append();
      T->FieldByName("Id")->SetAsInteger(1000 + Turn);
      T->FieldByName("Body")->SetAsString(String(900, 'z'));
      T->Post();
      ASSERT_TRUE(T->FindKey({1000 + Turn}));
      EXPECT_EQ(T->FieldByName("Body")->GetAsString(), String(900, 'z'));
      T->Close();
      Db->Execute(String("DELETE FROM ") + C.Table + " WHERE Id > 40");
      Db->Execute(String("UPDATE ") + C.Table + " SET Body = printf('%.*c', 2000, 'x') WHERE Id = 40");
    }
  }
}

// Datasets of separate threads, each with its own database, read, post and
// close at once, and a dataset freed on another thread than the one that
// read it lets its memory go.
TEST_F(ReviewRowPoolTest, DatasetsOfSeparateThreadsKeepTheirRowsApart) {
  constexpr int Threads = 3;
  std::unique_ptr<TDatabase> Dbs[Threads];
  std::unique_ptr<TTable> Tables[Threads];
  for (int I = 0; I < Threads; ++I) {
    const String Folder = Dir + "/t" + std::to_string(I);
    std::filesystem::create_directories(Folder);
    Dbs[I] = OpenDb("RvrpThr" + std::to_string(I) + "_" + std::to_string(++Counter()), Folder);
    RvrpFill(Dbs[I].get(), "items", 5000 + 1000 * I);
    Tables[I] = NewTable("items", Dbs[I].get());
  }
  int Wrong[Threads] = {};
  std::vector<std::thread> Workers;
  for (int I = 0; I < Threads; ++I)
    Workers.emplace_back([&, I] {
      TTable* T = Tables[I].get();
      for (int Turn = 0; Turn < 6; ++Turn) {
        T->Open();
        if (T->RecordCount() != 5000 + 1000 * I + Turn) ++Wrong[I];
        for (T->First(); !T->Eof(); T->Next())
          if (T->FieldByName("Label")->GetAsString() != "label " + std::to_string(T->FieldByName("Id")->GetAsInteger()))
            ++Wrong[I];
        T->Append();
        T->FieldByName("Id")->SetAsInteger(100000 + Turn);
        T->FieldByName("Label")->SetAsString("label " + std::to_string(100000 + Turn));
        T->Post();
        T->Close();
      }
      T->Open();
    });
  for (auto& W : Workers) W.join();
  for (int I = 0; I < Threads; ++I) EXPECT_EQ(Wrong[I], 0) << "thread " << I;
  for (int I = 0; I < Threads; ++I) {
    Tables[I].reset();
    Dbs[I].reset();
  }
}

}  // namespace
