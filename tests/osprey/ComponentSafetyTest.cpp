// The components where outside trouble meets them: credentials that must not
// travel in statement texts, a blob write whose close fails, values at the
// edge of their type, a refresh that finds fewer rows, and the objects a
// dataset or statement uses freed under it.
#include "ComponentTestSupport.h"
#include "KxOspreyDataSet.h"

namespace kx::test {
namespace {

using FakeTexts = const char* (*)();
using FakeCreateDpb = const char* (*)(int* Len);

// Creating a database hands the user name and the password to the client in
// the parameter block, as an attach does; no statement text holds them.
TEST_F(FakeClientTest, CreateDatabaseKeepsCredentialsOutOfStatementTexts) {
  TKxOspreyDataBase D(nullptr);
  D.SetLibraryName(KX_FAKE_CLIENT);
  D.SetDatabaseName("/data/new.fdb");
  D.SetUserName("SYSDBA");
  D.SetPassWord("se'cret");
  D.WriteParamString("password_enc", "enc");
  D.SetCharacterSet(csWIN1252);
  D.CreateDatabase(8192);
  EXPECT_TRUE(D.GetConnected());
  const String Texts = reinterpret_cast<FakeTexts>(GetProcAddress(Module, "fake_texts"))();
  EXPECT_EQ(Texts.find("se'cret"), String::npos) << Texts;
  int Len = 0;
  const char* Dpb = reinterpret_cast<FakeCreateDpb>(GetProcAddress(Module, "fake_create_dpb"))(&Len);
  const String Block(Dpb, size_t(Len));
  for (const String& Entry : {String("\x1c\x06SYSDBA"), String("\x1d\x07se'cret"), String("\x04\x04\x00\x20\x00\x00", 6),
                              String("\x44\x07WIN1252"), String("\x3f\x01\x03", 3),
                              String("\x1e\x03") + "enc"})
    EXPECT_NE(Block.find(Entry), String::npos) << Entry.size();
  EXPECT_EQ(Block[0], '\1');
}

// A blob parameter whose write or close fails raises the client's error;
// the process goes on.
TEST_F(FakeClientTest, BlobWriteWhoseCloseFailsRaises) {
  TKxOspreyDataBase D(nullptr);
  D.SetLibraryName(KX_FAKE_CLIENT);
  D.SetDatabaseName("/db");
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(&D);
  TKxOspreyQuery Q(nullptr);
  Q.SetTransaction(&T);
  Q.GetSQL()->SetText("UPDATE T SET B = :B");
  for (bool WriteFails : {true, false}) {
    if (WriteFails) Fail("isc_put_segment", StatusOf7());
    Fail("isc_close_blob", StatusOf7());
    EXPECT_THROW(Q.ParamsSetBlob("B", String("data")), EOspreyError) << WriteFails;
    EXPECT_TRUE(T.GetInTransaction());
  }
}

// A database that counts how deep its lock is held.
class TCountingDataBase : public TKxOspreyDataBase {
 public:
  using TKxOspreyDataBase::TKxOspreyDataBase;
  void Lock() const override {
    ++Depth;
    TKxOspreyDataBase::Lock();
  }
  void UnLock() const override {
    --Depth;
    TKxOspreyDataBase::UnLock();
  }
  mutable int Depth = 0;
};

// Moving a transaction from one database to another leaves neither lock
// held (another thread would wait for it for ever) nor released unheld.
TEST(TransactionLockTest, ChangingTheDatabaseBalancesLocks) {
  TCountingDataBase D1(nullptr), D2(nullptr);
  TKxOspreyTransaction T(nullptr);
  for (TCountingDataBase* D : {&D1, &D2, static_cast<TCountingDataBase*>(nullptr)}) {
    T.SetDataBase(D);
    EXPECT_EQ(D1.Depth, 0);
    EXPECT_EQ(D2.Depth, 0);
  }
}

// Indexed access beyond the lists raises the framework's list error, which
// callers catch as any other error of the library.
TEST(TransactionLockTest, IndexedAccessBeyondTheListsRaisesListErrors) {
  TKxOspreyDataBase D(nullptr);
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(&D);
  EXPECT_EQ(T.GetDatabases(0), &D);
  EXPECT_THROW(T.GetDatabases(1), EListError);
  EXPECT_THROW(T.GetDatabases(-1), EListError);
  EXPECT_THROW(T.RemoveDatabase(Integer(3)), EListError);
  EXPECT_THROW(T.GetStatements(0), EListError);
  EXPECT_EQ(T.GetDatabasesCount(), 1);
}

class DataSetEdgeTest : public DataSetTest {
 protected:
  void Tables() override {
    Exec(D, "CREATE TABLE T (ID INTEGER)");
    for (int i = 1; i <= 6; ++i) Exec(D, "INSERT INTO T VALUES (" + IntToStr(i) + ")");
  }
};

// The smallest and largest scaled 64-bit values read as their exact decimals
// (a scale above 4 makes them FMTBcd fields, which hold every such value).
TEST_F(DataSetEdgeTest, ScaledNumericsAtTheEdgesOf64Bits) {
  Sql("SELECT CAST(-9223372036854.775807 AS NUMERIC(18,6)) - 0.000001 AS LO, "
      "CAST(9223372036854.775807 AS NUMERIC(18,6)) AS HI FROM RDB$DATABASE");
  DS->Open();
  EXPECT_EQ(DS->FieldByName("LO")->AsString(), "-9223372036854.775808");
  EXPECT_EQ(DS->FieldByName("HI")->AsString(), "9223372036854.775807");
}

// A refresh that finds fewer rows than were fetched stays on the last row
// that exists.
TEST_F(DataSetEdgeTest, RefreshAfterRowsWentAway) {
  Tr->SetOptions(TTransParams{tpReadCommitted, tpRecVersion, tpWait, tpWrite});
  Sql("SELECT ID FROM T ORDER BY ID");
  DS->Open();
  DS->Last();
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 6);
  Exec(D, "DELETE FROM T WHERE ID > 2");
  DS->Refresh();
  EXPECT_EQ(DS->RecordCount(), 2);
  EXPECT_EQ(DS->RecNo(), 2);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
  String Seen;
  for (DS->First(); !DS->Eof(); DS->Next()) Seen += DS->FieldByName("ID")->AsString();
  EXPECT_EQ(Seen, "12");
}

// A row the server cannot deliver while the user scrolls: the error reaches
// the caller, the statement ends with its error mode and the dataset closes
// without touching the buffers it freed.
TEST_F(DataSetEdgeTest, FetchErrorWhileScrolling) {
  Sql("SELECT ID, 12 / (ID - 3) AS Q FROM T ORDER BY ID");
  DS->Open();
  DS->Next();
  EXPECT_THROW(DS->Next(), EOspreyError);
  EXPECT_FALSE(DS->Active());
  EXPECT_FALSE(Tr->GetInTransaction());  // rolled back: the statement's error mode
  DS->Open();
  EXPECT_EQ(DS->FieldByName("Q")->AsInteger(), -6);
}

// Clearing the databases of an active transaction is refused: without them
// it could never be ended, and the server would keep the attachment busy.
TEST_F(DataSetEdgeTest, ClearingTheDatabasesOfAnActiveTransactionIsRefused) {
  Tr->StartTransaction();
  EXPECT_THROW(Tr->ClearDataBases(), Exception);
  EXPECT_EQ(Tr->GetDataBase(), D);
  EXPECT_TRUE(Tr->GetInTransaction());
  Tr->Commit();
  Tr->ClearDataBases();
  EXPECT_EQ(Tr->GetDatabasesCount(), 0);
  EXPECT_EQ(D->GetTransactionsCount(), 0);
}

// A one-way dataset has only the row it fetched last: going back to the
// first row runs the query again instead of showing the current row as the
// first.
TEST_F(DataSetEdgeTest, FirstOnAOneWayDataSetReadsTheFirstRow) {
  DS->SetUniDirectional(true);
  Sql("SELECT ID FROM T ORDER BY ID");
  DS->Open();
  DS->Next();
  DS->Next();
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 3);
  DS->First();
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
  String Seen;
  for (; !DS->Eof(); DS->Next()) Seen += DS->FieldByName("ID")->AsString();
  EXPECT_EQ(Seen, "123456");
  DS->First();
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
}

// Locate and Lookup (what lookup fields use) find rows of the query, fetched
// or not yet fetched, and leave the cursor where they say.
TEST_F(DataSetEdgeTest, LocateAndLookup) {
  Sql("SELECT ID, ID * 10 AS TEN FROM T ORDER BY ID");
  DS->Open();
  EXPECT_TRUE(DS->Locate("ID", Variant(5), {}));
  EXPECT_EQ(DS->FieldByName("TEN")->AsInteger(), 50);
  EXPECT_EQ(DS->RecNo(), 5);
  EXPECT_EQ(DS->Lookup("ID", Variant(2), "TEN").AsInteger(), 20);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 5);
  EXPECT_FALSE(DS->Locate("ID", Variant(9), {}));
  EXPECT_TRUE(VarIsNull(DS->Lookup("ID", Variant(9), "TEN")));
}

// The database or the transaction freed under an open dataset closes it;
// nothing reads the freed objects afterwards.
TEST_F(DataSetEdgeTest, DatabaseOrTransactionFreedUnderTheDataSet) {
  for (bool FreeDatabase : {true, false}) {
    Sql("SELECT ID FROM T ORDER BY ID");
    DS->SetDatabase(D);
    DS->Open();
    DS->Next();
    if (FreeDatabase) {
      delete D;
      EXPECT_EQ(DS->GetDatabase(), nullptr);
    } else {
      delete Tr;
      EXPECT_EQ(DS->GetTransaction(), nullptr);
    }
    EXPECT_FALSE(DS->Active());
    EXPECT_THROW(DS->Open(), Exception);
    if (FreeDatabase) {
      D = MakeDatabase("db2");
      Exec(D, "CREATE TABLE T (ID INTEGER)");
      Tr->SetDataBase(D);
    }
  }
}

// A statement with its own database: freeing that database while a cursor
// is open drops the handle through the binding that is still alive.
TEST_F(DataSetEdgeTest, StatementDatabaseFreedWhileOpen) {
  TKxOspreyQuery Q(nullptr);
  Q.SetTransaction(Tr);
  Q.SetDataBase(D);
  Q.GetSQL()->SetText("SELECT ID FROM T");
  Q.Open();
  ASSERT_EQ(Q.State(), qsExecute);
  delete D;
  D = nullptr;
  EXPECT_EQ(Q.GetDataBase(), nullptr);
  EXPECT_LT(Q.State(), qsStatement);
  EXPECT_THROW(Q.Open(), Exception);
}

}  // namespace
}  // namespace kx::test
