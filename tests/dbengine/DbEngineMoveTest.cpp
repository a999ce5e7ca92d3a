// The table move: three related tables into another database with new keys,
// references translated, problems counted, the key table kept to itself.
#include "DbEngineFixture.h"

#include "KxBDEMove.h"

namespace dbetest {
using namespace kx;

class TableMoveTest : public DbEngineTest {
 protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    DestDir = Dir + "/dest";
    std::filesystem::create_directory(DestDir);
    Dest = OpenDb("DbeMoveDest" + std::to_string(Counter()), DestDir);
    Db->Execute("CREATE TABLE CUSTOMER (CustNo INT NOT NULL PRIMARY KEY, Name VARCHAR(20))");
    Db->Execute("INSERT INTO CUSTOMER VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cid')");
    Db->Execute("CREATE TABLE ORDERS (OrderNo INT NOT NULL PRIMARY KEY, CustNo INT, Item VARCHAR(20))");
    Db->Execute("INSERT INTO ORDERS VALUES (10, 2, 'tea'), (11, 1, 'jam'), (12, NULL, 'cash sale'), (13, 2, 'oil')");
    Db->Execute("CREATE TABLE ITEMS (LineNo INT NOT NULL PRIMARY KEY, OrderNo INT, Qty INT)");
    Db->Execute("INSERT INTO ITEMS VALUES (100, 10, 1), (101, 13, 2), (102, 11, 3)");
    // The destination has rows already: the moved rows get numbers above them.
    Dest->Execute("CREATE TABLE CUSTOMER (CustNo INT NOT NULL PRIMARY KEY, Name VARCHAR(20))");
    Dest->Execute("INSERT INTO CUSTOMER VALUES (1, 'Old')");
    Dest->Execute("CREATE TABLE MYORDERS (OrderNo INT NOT NULL PRIMARY KEY, MyCustNo INT, Item VARCHAR(20))");
    Dest->Execute("CREATE TABLE ITEMS (LineNo INT NOT NULL PRIMARY KEY, OrderNo INT, Qty INT)");
    Shift = std::make_unique<TKxTableShift>(nullptr);
    Shift->SetSource(Db->DatabaseName());
    Shift->SetDestination(Dest->DatabaseName());
    Shift->Tables()->SetText("CUSTOMER\n; the orders of the customers\nORDERS=anything\nITEMS\n");
    Shift->References()->SetText("ORDERS.CustNo = CUSTOMER.CustNo\n ITEMS . OrderNo = ORDERS . OrderNo \n");
    Shift->Mappings()->SetText("ORDERS=MYORDERS\nORDERS.CustNo=MyCustNo\n");
    // Every record takes the next number above the largest of its table.
    Shift->OnMoveRecord = TMoveEvent([this](TKxTableShift*, TTable* T, TMoveAction& Action) {
      String Key = T->Fields()->Fields(0)->FieldName();
      String Max = Value("SELECT ifnull(max(" + Key + "), 0) FROM " + T->TableName(), Dest.get());
      T->Fields()->Fields(0)->SetAsInteger(std::stoi(Max) + 1);
      if (Integer Shift = OnMove ? OnMove(T, Action) : 0) T->Fields()->Fields(0)->SetAsInteger(std::stoi(Max) + 1 + Shift);
    });
  }
  void TearDown() override {
    Shift.reset();
    Dest.reset();
    DbEngineTest::TearDown();
  }
  String Dest_(const String& Sql) { return Value(Sql, Dest.get()); }

  String DestDir;
  std::unique_ptr<TDatabase> Dest;
  std::unique_ptr<TKxTableShift> Shift;
  std::function<Integer(TTable*, TMoveAction&)> OnMove;
};

TEST_F(TableMoveTest, ThreeRelatedTablesGetNewKeysAndKeepTheirReferences) {
  // A second reference to the customers' key records no second key row.
  Shift->References()->Add("INVOICES.CustNo = CUSTOMER.CustNo");
  Shift->SetProgress(true);
  Shift->Execute();
  EXPECT_EQ(Shift->Tables()->Strings(2), "ORDERS");  // normalised
  EXPECT_EQ(Shift->TotalRecords(), 10);
  EXPECT_EQ(Shift->RecordsDone(), 10);
  EXPECT_EQ(Shift->ProblemCount(), 0);
  EXPECT_EQ(Dest_("SELECT group_concat(CustNo || Name) FROM (SELECT * FROM CUSTOMER ORDER BY CustNo)"),
            "1Old,2Ann,3Bob,4Cid");
  // Each order holds its customer's new number; the cash sale stays null.
  EXPECT_EQ(Dest_("SELECT group_concat(o.Item || '>' || ifnull(c.Name, '-')) FROM (SELECT * FROM MYORDERS ORDER BY "
                  "OrderNo) o LEFT JOIN CUSTOMER c ON c.CustNo = o.MyCustNo"),
            "tea>Bob,jam>Ann,cash sale>-,oil>Bob");
  EXPECT_EQ(Dest_("SELECT group_concat(OrderNo) FROM MYORDERS ORDER BY OrderNo"), "1,2,3,4");
  // Each item holds its order's new number.
  EXPECT_EQ(Dest_("SELECT group_concat(i.Qty || o.Item) FROM (SELECT * FROM ITEMS ORDER BY LineNo) i JOIN MYORDERS o "
                  "ON o.OrderNo = i.OrderNo"),
            "1tea,2oil,3jam");
  EXPECT_EQ(Dest_("SELECT count(*) FROM sqlite_master WHERE name = '_TnTMP1_'"), "0");
  ASSERT_EQ(Shift->CompiledReferences().size(), 3u);
  EXPECT_EQ(Shift->CompiledReferences()[1].MasterField, "OrderNo");
  EXPECT_TRUE(Shift->CompiledReferences()[0].First);
  EXPECT_FALSE(Shift->CompiledReferences()[2].First);
  EXPECT_EQ(Shift->Map("ORDERS", "CustNo"), "MyCustNo");
  EXPECT_EQ(Shift->Map("ORDERS", ""), "MYORDERS");
  EXPECT_EQ(Shift->Map("ITEMS", "Qty"), "Qty");
}

TEST_F(TableMoveTest, RecordsThatCannotMoveAreCounted) {
  // Ignored customers record no key: their orders are dropped as problems.
  OnMove = [](TTable* T, TMoveAction& Action) -> Integer {
    if (T->FindField("Name") && T->FieldByName("Name")->GetAsString() == "Bob") Action = maIgnore;
    return 0;
  };
  Shift->Tables()->SetText("CUSTOMER\nORDERS\n");
  Shift->Execute();
  EXPECT_EQ(Shift->TotalRecords(), -1);
  EXPECT_EQ(Dest_("SELECT group_concat(Name) FROM CUSTOMER ORDER BY CustNo"), "Old,Ann,Cid");
  EXPECT_EQ(Dest_("SELECT group_concat(Item) FROM MYORDERS ORDER BY OrderNo"), "jam,cash sale");
  EXPECT_EQ(Shift->ProblemCount(), 2);

  // A record the destination refuses (a key taken) is counted, not lost
  // in silence; the others move.
  Dest->Execute("DELETE FROM MYORDERS");
  Shift->Tables()->SetText("ORDERS\n");
  Shift->References()->Clear();
  OnMove = [](TTable* T, TMoveAction&) -> Integer { return T->FieldByName("Item")->GetAsString() == "jam" ? -1 : 0; };
  Shift->Execute();
  EXPECT_EQ(Dest_("SELECT count(*) FROM MYORDERS"), "3");
  EXPECT_EQ(Shift->ProblemCount(), 1);

  // A key that cannot be recorded (no new value) counts too.
  Shift->Tables()->SetText("CUSTOMER\n");
  Shift->References()->SetText("ORDERS.CustNo = CUSTOMER.CustNo\n");
  OnMove = [](TTable* T, TMoveAction& Action) -> Integer {
    T->FieldByName("CustNo")->Clear();
    Action = maMap;
    return 0;
  };
  Shift->Execute();
  EXPECT_EQ(Shift->ProblemCount(), 3);
  EXPECT_EQ(Dest_("SELECT count(*) FROM CUSTOMER"), "3");  // nothing posted
}

TEST_F(TableMoveTest, MasterAfterDetailDropsReferringRows) {
  Shift->Tables()->SetText("ORDERS\nCUSTOMER\n");
  Shift->References()->SetText("ORDERS.CustNo = CUSTOMER.CustNo\n");
  Shift->Execute();
  EXPECT_EQ(Dest_("SELECT group_concat(Item) FROM MYORDERS"), "cash sale");
  EXPECT_EQ(Shift->ProblemCount(), 3);
}

TEST_F(TableMoveTest, BadReferencesAndAnExistingKeyTableMoveNothing) {
  for (const char* Line : {"ORDERS.CustNo", "ORDERS = CUSTOMER.CustNo", "ORDERS.CustNo = CUSTOMER"}) {
    Shift->References()->SetText(Line);
    EXPECT_THROW(Shift->Execute(), EKxTableShiftError) << Line;
    EXPECT_EQ(Dest_("SELECT count(*) FROM CUSTOMER"), "1") << Line;
    EXPECT_EQ(Dest_("SELECT count(*) FROM sqlite_master WHERE name = '_TnTMP1_'"), "0") << Line;
  }
  // A table of the key table's name is someone else's: it stays.
  Dest->Execute("CREATE TABLE keep (v INT)");
  Dest->Execute("INSERT INTO keep VALUES (42)");
  Shift->SetTempTable("keep");
  Shift->References()->Clear();
  EXPECT_THROW(Shift->Execute(), EKxTableShiftError);
  EXPECT_EQ(Dest_("SELECT group_concat(v) FROM keep"), "42");
  EXPECT_EQ(Dest_("SELECT count(*) FROM CUSTOMER"), "1");

  // The handler's silent abort ends the run; the key table goes.
  Shift->SetTempTable("_TnTMP1_");
  OnMove = [](TTable*, TMoveAction&) -> Integer { Abort(); };
  EXPECT_THROW(Shift->Execute(), EAbort);
  EXPECT_EQ(Dest_("SELECT count(*) FROM sqlite_master WHERE name = '_TnTMP1_'"), "0");
}

TEST_F(TableMoveTest, TablesWithMoreThanAThousandFieldsMove) {
  String Cols, Values;
  for (int I = 0; I < 1030; ++I) {
    Cols += (I ? ", c" : "c") + std::to_string(I) + " INT";
    Values += (I ? ", " : "") + std::to_string(I == 0 ? 1 : I == 1029 ? 77 : I);
  }
  for (TDatabase* D : {Db.get(), Dest.get()}) {
    D->Execute("CREATE TABLE WIDE (" + Cols + ")");
    D->Execute("CREATE TABLE LINKS (Id INT NOT NULL PRIMARY KEY, Wide INT)");
  }
  Db->Execute("INSERT INTO WIDE VALUES (" + Values + ")");
  Db->Execute("INSERT INTO LINKS VALUES (5, 77)");
  Shift->Tables()->SetText("WIDE\nLINKS\n");
  Shift->References()->SetText("LINKS.Wide = WIDE.c1029\n");
  // The key at field 1030 gets a new value; the link follows it.
  OnMove = [](TTable* T, TMoveAction&) -> Integer {
    if (TField* F = T->FindField("c1029")) F->SetAsInteger(900);
    return 0;
  };
  Shift->Execute();
  EXPECT_EQ(Shift->ProblemCount(), 0);
  EXPECT_EQ(Dest_("SELECT c1029 || '/' || c1028 FROM WIDE"), "900/1028");
  EXPECT_EQ(Dest_("SELECT Wide FROM LINKS"), "900");
}

}  // namespace dbetest
