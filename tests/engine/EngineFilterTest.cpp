// Filter text on engine datasets, and the engine API called by name:
// cursors, bookmarks, sequence numbers, engine filters, properties,
// statements and error stacks.
#include "EngineFixture.h"
#include "db/BDE.h"

namespace engtest {

// Checks which records an engine dataset shows, finds and counts once filter text, engine filters
// or handlers are in play, then calls the engine's own functions on the handles behind those
// datasets. Most tests fill a small table, take its cursor or database handle, and compare result
// codes and joined field values with the expected ones. Small dataset subclasses turn engine lists
// and in-memory tables into datasets by returning a cursor from CreateHandle, which runs when the
// dataset opens. Callbacks are plain functions, so they reach their state through ClientData or a
// global counter. Handles follow their owner: once a dataset or database closes, later calls on
// them report an invalid handle.
class FilterTest : public EngineTest {
 protected:
  // The towns are picked to tell the comparison rules apart: 'Oslo' and 'oslo' differ in case
  // alone, 'Os' is a bare prefix of 'Oslo', and Cy's is null. O'Neil carries a quote, so a filter
  // must double it to match him.
  std::unique_ptr<TTable> FivePeople() {
    return People({{1, "Ann", "Oslo"}, {2, "Bob", "Bergen"}, {3, "Cy", nullptr}, {4, "O'Neil", "oslo"}, {5, "Dag", "Os"}});
  }
};

// Names in each case is the comma-joined list expected in record order, and the record count is
// derived from the same string, so a case needs no separate number.
TEST_F(FilterTest, FilterTextSelectsRecordsAsWritten) {
  auto T = FivePeople();
  struct Case {
    const char* Text;
    TFilterOptions Options;
    const char* Names;
  } Cases[] = {
      {"Town = 'Oslo'", {}, "Ann"},
      {"[Town] = 'Oslo'", {foCaseInsensitive}, "Ann,O'Neil"},
      {"Town = 'Os*'", {}, "Ann,Dag"},
      {"Town = 'Os*'", {foNoPartialCompare}, ""},
      {"Town <> 'Os*'", {}, "Bob,O'Neil"},  // null towns pass no comparison
      {"Id > 1 and Id <= 3", {}, "Bob,Cy"},
      {"Id = 1 or (Id >= 4 and not Town = 'Os')", {}, "Ann,O'Neil"},
      {"Town is null", {}, "Cy"},
      {"Town = NULL", {}, "Cy"},
      {"Town is not null and Id < 3", {}, "Ann,Bob"},
      {"Name = 'O''Neil'", {}, "O'Neil"},
      {"Id * 2 - 1 = 5", {}, "Cy"},
      {"upper(Town) = 'OSLO'", {}, "Ann,O'Neil"},
      {"Id = '2'", {}, "Bob"},  // a text constant read as the field's type
      {"Name = 'x'' or 1=1 --'", {}, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    // The filter goes off before the options and text change; an active filter refilters at each
    // setter, which would run the new options against the previous case's text.
    T->SetFiltered(false);
    T->SetFilterOptions(C.Options);
    T->SetFilter(C.Text);
    T->SetFiltered(true);
    EXPECT_EQ(Names(T.get()), C.Names);
    Integer N = 0;
    // Counts the commas: "Ann,O'Neil" has one, so two records are expected. An empty list also has
    // no comma, which is why it is told apart below and expects 0 instead of 1.
    for (const char* P = C.Names; *P; ++P) N += *P == ',';
    EXPECT_EQ(T->RecordCount(), *C.Names ? N + 1 : 0);
  }
  // Changing the text or the options of an active filter refilters.
  T->SetFilter("Town = 'oslo'");
  // The last case left the options empty, so case counts here and Ann's 'Oslo' stays out until
  // foCaseInsensitive is set.
  EXPECT_EQ(Names(T.get()), "O'Neil");
  T->SetFilterOptions({foCaseInsensitive});
  EXPECT_EQ(Names(T.get()), "Ann,O'Neil");
  // Keys find only what the filter lets through; unfiltered all return.
  T->SetIndexFieldNames("Id");
  // Bob exists, but his town is Bergen, so the active filter hides him from the key search as
  // well.
  EXPECT_FALSE(T->FindKey({2}));
  EXPECT_TRUE(T->FindKey({4}));
  T->SetFiltered(false);
  EXPECT_EQ(T->RecordCount(), 5);
  // Read from the file directly: filtering changed what the dataset shows and removed no rows.
  EXPECT_EQ(Raw("SELECT count(*) FROM people"), "5");
}

// Here the filter works on a query's result, and its constants must be read as the field's type: a
// quoted date against ftDate and the text 'false' against ftBoolean. With the rows below, Cost >
// 15 holds for 20.0 and 30.25, but just the latter is also Done, so one record is left. Division
// by zero lets no record through and raises nothing.
TEST_F(FilterTest, FilterOnDatesNumbersAndBooleansOfAQuery) {
  auto T = NewTable("events");
  T->FieldDefs()->Add("Day", ftDate);
  T->FieldDefs()->Add("Cost", ftCurrency);
  T->FieldDefs()->Add("Done", ftBoolean);
  T->CreateTable();
  T->Open();
  T->AppendRecord({EncodeDate(2024, 2, 28), 10.5, true});
  T->AppendRecord({EncodeDate(2024, 2, 29), 20.0, false});
  T->AppendRecord({EncodeDate(2024, 3, 1), 30.25, true});
  TQuery Q(nullptr);
  Q.SetDatabaseName(Db->DatabaseName());
  Q.SQL()->SetText("SELECT * FROM events ORDER BY Day");
  Q.Open();
  struct Case {
    const char* Text;
    Integer Count;
  } Cases[] = {{"Day >= '2024-02-29'", 2}, {"Cost > 15 and Done = true", 1}, {"Done = 'false'", 1}, {"Cost / 0 = 1", 0}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    Q.SetFilter(C.Text);
    Q.SetFiltered(true);
    EXPECT_EQ(Q.RecordCount(), C.Count);
    // Switched off again so that the next text is set on an inactive filter and starts from the
    // full result.
    Q.SetFiltered(false);
  }
}

// An active filter parses new text at once, so a refused text must leave the old one in force. The
// bad texts cover a missing operand, an unknown field, an open quote, an open parenthesis, a
// constant that is no integer, a missing operator and an ordering against NULL, although = NULL is
// accepted as a test for null.
TEST_F(FilterTest, BadFilterTextIsRefusedAndChangesNothing) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Bergen"}});
  T->SetFilter("Town = 'Oslo'");
  T->SetFiltered(true);
  const char* Bad[] = {"Town = ", "Nope = 1", "Town = 'Oslo", "(Id = 1", "Id = 'many'", "Id 1", "Town < NULL"};
  for (const char* Text : Bad) {
    SCOPED_TRACE(Text);
    String Message;
    try {
      T->SetFilter(Text);
      // Records the failure without leaving the loop, so the remaining texts are still tried;
      // Message then stays empty and the position check fails too.
      ADD_FAILURE() << "accepted";
    } catch (EDatabaseError& E) {
      Message = E.Message();
    }
    EXPECT_NE(Message.find("position"), String::npos) << Message;
    EXPECT_EQ(T->Filter(), "Town = 'Oslo'");
    EXPECT_EQ(Names(T.get()), "Ann");
  }
  // Turning a bad filter on is refused; opening with it fails and leaves
  // the table closed.
  T->SetFiltered(false);
  // No error here: while the filter is off the text is just stored, and it is checked when the
  // filter is turned on.
  T->SetFilter("Nope = 1");
  EXPECT_THROW(T->SetFiltered(true), EDatabaseError);
  EXPECT_FALSE(T->Filtered());
  EXPECT_EQ(T->RecordCount(), 2);
  T->Close();
  // On a closed table even turning the filter on is accepted, since the check waits for Open,
  // which then fails.
  T->SetFiltered(true);
  EXPECT_THROW(T->Open(), EDatabaseError);
  EXPECT_FALSE(T->Active());
  // Filtered is still true from above, so replacing the text is enough for the next Open to
  // succeed with the filter in force.
  T->SetFilter("Id = 2");
  T->Open();
  EXPECT_EQ(Names(T.get()), "Bob");
}

// ---------------------------------------------------------------------------
// The engine API
// ---------------------------------------------------------------------------
namespace {
// Counts the runs of BdeOddIds. It is global to the tests, so it must be set to 0 right before the
// step whose calls are counted.
Integer GBdeCalls = 0;
// Engine filter callback: 1 keeps the record and 0 drops it. ClientData must be the address of the
// filtered TTable, which has to stay alive while the filter is registered. Comparing Id with the
// record number works because the test data numbers its people 1, 2, 3 and so on in the order of
// insertion.
Integer BdeOddIds(std::uintptr_t ClientData, TRecordBuffer, Integer PhyRecNum) {
  ++GBdeCalls;
  auto* T = reinterpret_cast<TTable*>(ClientData);
  // The fields read the record being filtered.
  EXPECT_EQ(T->FieldByName("Id")->AsInteger(), PhyRecNum);
  return PhyRecNum % 2 == 1 ? 1 : 0;
}
}  // namespace

TEST_F(FilterTest, CursorCallsCountPositionAndCompare) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Oslo"}, {3, "Cy", "Bergen"}});
  hDBICur C = T->Handle();
  CURProps P;
  ASSERT_EQ(DbiGetCursorProps(C, P), DBIERR_NONE);
  EXPECT_EQ(P.szName, "people");
  EXPECT_EQ(P.iFields, 3);
  EXPECT_EQ(P.iSeqNums, 1);
  EXPECT_TRUE(P.bBookMarkStable);
  uint32_t N = 0;
  ASSERT_EQ(DbiGetRecordCount(C, N), DBIERR_NONE);
  EXPECT_EQ(N, 3u);

  // From here on, positions follow this index and not the order of insertion, so sequence numbers
  // and record numbers differ.
  T->SetIndexName("ByTownDesc");  // Town;Name descending: Oslo/Bob, Oslo/Ann, Bergen/Cy
  C = T->Handle();
  T->First();
  TBookmark First = T->GetBookmark();
  T->Next();
  uint32_t Seq = 0;
  ASSERT_EQ(DbiGetSeqNo(C, Seq), DBIERR_NONE);
  // Ann is second in this order although she was inserted first.
  EXPECT_EQ(Seq, 2u);
  TBookmark Second = T->GetBookmark();
  CMPBkMkRslt R;
  ASSERT_EQ(DbiCompareBookMarks(C, First, Second, R), DBIERR_NONE);
  // Bookmarks compare by their place in the current order, so Bob's comes before Ann's here
  // despite his higher Id.
  EXPECT_EQ(R, CMPLESS);
  ASSERT_EQ(DbiCompareBookMarks(C, Second, Second, R), DBIERR_NONE);
  EXPECT_EQ(R, CMPEQL);
  // A bookmark that this cursor did not hand out is answered with an error code and not with an
  // arbitrary order.
  EXPECT_EQ(DbiCompareBookMarks(C, First, TBookmark{1, 2}, R), DBIERR_INVALIDPARAM);

  // This moves the engine's cursor behind the dataset's back. CursorPosChanged tells the dataset
  // that its idea of the position is stale, and Resync then reloads its buffers; without them
  // FieldByName would still read the earlier record.
  ASSERT_EQ(DbiSetToSeqNo(C, 3), DBIERR_NONE);
  T->CursorPosChanged();
  T->Resync({});
  EXPECT_EQ(T->FieldByName("Name")->AsString(), "Cy");
  EXPECT_EQ(DbiSetToSeqNo(C, 9), DBIERR_EOF);
  RECProps Rp;
  ASSERT_EQ(DbiSetToBegin(C), DBIERR_NONE);
  // The beginning is a place before the first record, so there is no current record until
  // DbiGetNextRecord steps onto one. The end works the same way with DbiGetPriorRecord.
  EXPECT_EQ(DbiGetRecord(C, nullptr, &Rp), DBIERR_BOF);
  ASSERT_EQ(DbiGetNextRecord(C, nullptr, &Rp), DBIERR_NONE);
  EXPECT_EQ(Rp.iSeqNum, 1u);
  EXPECT_EQ(Rp.iPhyRecNum, 2u);  // Bob's rowid
  EXPECT_FALSE(Rp.bDeleteFlag);
  ASSERT_EQ(DbiSetToEnd(C), DBIERR_NONE);
  ASSERT_EQ(DbiGetPriorRecord(C, nullptr, &Rp), DBIERR_NONE);
  EXPECT_EQ(Rp.iSeqNum, 3u);
  EXPECT_EQ(DbiSaveChanges(C), DBIERR_NONE);

  // A closed dataset's handle is no cursor any more.
  T->Close();
  EXPECT_EQ(DbiGetRecordCount(C, N), DBIERR_INVALIDHNDL);
  EXPECT_EQ(DbiGetCursorProps(nullptr, P), DBIERR_INVALIDHNDL);
}

// Two filters are stacked on one cursor: an expression with priority 1 and a callback with
// priority 2. A record must pass each active filter to be shown.
TEST_F(FilterTest, EngineFiltersRunByPriorityAndCanBeSwitched) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Oslo"}, {3, "Cy", "Bergen"}, {4, "Dag", "Oslo"}, {5, "Eve", "Oslo"}});
  hDBICur C = T->Handle();
  hDBIFilter Expr = nullptr, Func = nullptr;
  ASSERT_EQ(DbiAddFilter(C, 0, 1, false, "Town = 'Oslo'", {}, nullptr, Expr), DBIERR_NONE);
  // A filter is given either an expression or a function; this one leaves the expression empty and
  // passes the table's address for the callback to read fields from.
  ASSERT_EQ(DbiAddFilter(C, reinterpret_cast<std::uintptr_t>(T.get()), 2, false, "", {}, &BdeOddIds, Func),
            DBIERR_NONE);
  EXPECT_EQ(Names(T.get()), "Ann,Bob,Cy,Dag,Eve");  // added, not yet active
  ASSERT_EQ(DbiActivateFilter(C, Expr), DBIERR_NONE);
  ASSERT_EQ(DbiActivateFilter(C, Func), DBIERR_NONE);
  GBdeCalls = 0;
  // Oslo keeps 1, 2, 4 and 5, and the odd record numbers among those are 1 and 5.
  EXPECT_EQ(Names(T.get()), "Ann,Eve");
  EXPECT_GT(GBdeCalls, 0);
  uint32_t N = 0;
  ASSERT_EQ(DbiGetExactRecordCount(C, N), DBIERR_NONE);
  EXPECT_EQ(N, 2u);
  ASSERT_EQ(DbiGetRecordCount(C, N), DBIERR_NONE);
  EXPECT_EQ(N, 5u);  // the count before filters
  // The callback runs only on what the expression (lower priority) passed.
  GBdeCalls = 0;
  DbiGetExactRecordCount(C, N);
  // Five records less Cy, whom the expression drops first, leave four for the callback. Running
  // the callback first would have counted five.
  EXPECT_EQ(GBdeCalls, 4);

  FILTERInfo Info;
  // With no filter handle given, the filter is picked by its number, and number 1 is the
  // expression.
  ASSERT_EQ(DbiGetFilterInfo(C, nullptr, 0, 1, Info), DBIERR_NONE);
  EXPECT_EQ(Info.hFilter, Expr);
  EXPECT_EQ(Info.szExpression, "Town = 'Oslo'");
  EXPECT_TRUE(Info.bActive);
  ASSERT_EQ(DbiDeactivateFilter(C, Func), DBIERR_NONE);
  EXPECT_EQ(Names(T.get()), "Ann,Bob,Dag,Eve");
  ASSERT_EQ(DbiDropFilter(C, Expr), DBIERR_NONE);
  EXPECT_EQ(DbiGetFilterInfo(C, Expr, 0, 0, Info), DBIERR_NOSUCHFILTER);
  EXPECT_EQ(DbiDropFilter(C, Expr), DBIERR_NOSUCHFILTER);
  EXPECT_EQ(Names(T.get()), "Ann,Bob,Cy,Dag,Eve");
  // A bad expression is refused with the parser's message on the stack.
  hDBIFilter Bad = nullptr;
  EXPECT_NE(DbiAddFilter(C, 0, 0, false, "Nope = 1", {}, nullptr, Bad), DBIERR_NONE);
  DBIResult Code = 0;
  String Message;
  DbiGetErrorEntry(1, Code, Message);
  EXPECT_NE(Message.find("Nope"), String::npos);
  EXPECT_EQ(DbiAddFilter(C, 0, 0, false, "", {}, nullptr, Bad), DBIERR_INVALIDPARAM);
  // Engine filters belong to the cursor: closing drops them.
  ASSERT_EQ(DbiActivateFilter(C, Func), DBIERR_NONE);
  T->Close();
  T->Open();
  EXPECT_EQ(T->RecordCount(), 5);
}

TEST_F(FilterTest, DatabaseCallsStatementsAndErrors) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Bergen"}});
  hDBIDb H = Db->Handle();
  XInfo X;
  ASSERT_EQ(DbiGetTranInfo(H, X), DBIERR_NONE);
  EXPECT_EQ(X.exState, xsINACTIVE);
  Db->StartTransaction();
  DbiGetTranInfo(H, X);
  EXPECT_EQ(X.exState, xsACTIVE);
  // Packing is refused while a transaction is open; the same call succeeds right after the
  // rollback.
  EXPECT_EQ(DbiPackTable(H, nullptr, "people", "", true), EngTransactionActive);
  Db->Rollback();
  EXPECT_EQ(DbiPackTable(H, nullptr, "people", "", true), DBIERR_NONE);
  EXPECT_EQ(DbiPackTable(H, nullptr, "nope", "", false), DBIERR_NOSUCHTABLE);
  EXPECT_EQ(DbiPackTable(H, nullptr, "people", "PARADOX", false), DBIERR_WRONGDRVTYPE);
  EXPECT_EQ(DbiRegenIndexes(T->Handle()), DBIERR_NONE);
  CRTblDesc Pack;
  Pack.szTblName = "people.db";
  Pack.bPack = true;
  EXPECT_EQ(DbiDoRestructure(H, Pack, false), DBIERR_NONE);
  Pack.szPassword = "secret";
  // A request for a password is answered as not supported and not quietly ignored, so the caller
  // learns that the table stays unprotected.
  EXPECT_EQ(DbiDoRestructure(H, Pack, false), DBIERR_NOTSUPPORTED);

  Int64 V = 0;
  ASSERT_EQ(DbiGetProp(H, dbQUOTECHAR, V), DBIERR_NONE);
  EXPECT_EQ(V, '"');
  ASSERT_EQ(DbiGetProp(T->Handle(), curSOFTDELETEON, V), DBIERR_NONE);
  EXPECT_EQ(V, 0);
  // The property can be read, as 0, but switching it on is refused.
  EXPECT_EQ(DbiSetProp(T->Handle(), curSOFTDELETEON, 1), DBIERR_NOTSUPPORTED);
  EXPECT_EQ(DbiGetProp(H, 0x7777, V), DBIERR_NOTSUPPORTED);
  String Dir;
  ASSERT_EQ(DbiGetDirectory(H, Dir), DBIERR_NONE);
  // The local Dir hides the fixture's member of the same name, hence the this-> on the expected
  // side.
  EXPECT_EQ(Dir, this->Dir);

  // Direct statements: a change tells the open table, a result is a cursor.
  hDBICur Cur = nullptr;
  // A statement without a result set leaves the cursor null. The open table shows the new town
  // below without a Refresh call.
  ASSERT_EQ(DbiQExecDirect(H, "UPDATE people SET Town = 'Hamar' WHERE Id = 2", &Cur), DBIERR_NONE);
  EXPECT_EQ(Cur, nullptr);
  EXPECT_EQ(Names(T.get(), "Town"), "Oslo,Hamar");
  ASSERT_EQ(DbiQExecDirect(H, "SELECT Name FROM people ORDER BY Id DESC", &Cur), DBIERR_NONE);
  ASSERT_NE(Cur, nullptr);
  uint32_t N = 0;
  DbiGetRecordCount(Cur, N);
  EXPECT_EQ(N, 2u);
  RECProps Rp;
  DbiSetToBegin(Cur);
  ASSERT_EQ(DbiGetNextRecord(Cur, nullptr, &Rp), DBIERR_NONE);
  EXPECT_EQ(DbiCloseCursor(Cur), DBIERR_NONE);
  EXPECT_EQ(Cur, nullptr);

  hDBIStmt St = nullptr;
  ASSERT_EQ(DbiQAlloc(H, St), DBIERR_NONE);
  // Execution needs a statement text first: the order is DbiQAlloc, DbiQPrepare, DbiQExec,
  // DbiQFree.
  EXPECT_EQ(DbiQExec(St, nullptr), DBIERR_INVALIDPARAM);  // not prepared
  ASSERT_EQ(DbiQPrepare(St, "DELETE FROM people WHERE Id = 1"), DBIERR_NONE);
  ASSERT_EQ(DbiQExec(St, nullptr), DBIERR_NONE);
  EXPECT_EQ(Raw("SELECT count(*) FROM people"), "1");
  ASSERT_EQ(DbiQFree(St), DBIERR_NONE);
  EXPECT_EQ(DbiQFree(St), DBIERR_INVALIDHNDL);

  // A failing statement leaves SQLite's message on the stack; Check raises it.
  DBIResult R = DbiQExecDirect(H, "SELEKT 1", &Cur);
  EXPECT_EQ(R, EngGeneralSQL);
  String All;
  // Error entries are numbered from 1, and a code of 0 marks the end of the stack. The messages
  // are joined because SQLite's text may stand in any of the entries.
  for (uint16_t I = 1;; ++I) {
    DBIResult Code = 0;
    String Message;
    DbiGetErrorEntry(I, Code, Message);
    if (!Code) break;
    All += Message + "|";
  }
  EXPECT_NE(All.find("syntax error"), String::npos) << All;
  // Check turns a result code other than DBIERR_NONE into an exception carrying the engine's code.
  EXPECT_EQ(EngineCode([&] { Check(DbiQExecDirect(H, "SELEKT 1", &Cur)); }), EngGeneralSQL);
  EXPECT_EQ(EngineCode([&] { DbiError(DBIERR_NOTSUPPORTED); }), EngNotSupported);
  EXPECT_NO_THROW(Check(DBIERR_NONE));
}


// ---------------------------------------------------------------------------
// Catalogue lists, as a dataset whose cursor comes from the engine
// ---------------------------------------------------------------------------
namespace {
// Kind chooses the engine list and Mask is handed to it: a name pattern for Tables, a table name
// for the other kinds. Both are read in CreateHandle, so they take effect at the next Open and
// must be set while the dataset is closed.
class TBdeCatalogue : public TDBDataSet {
 public:
  enum TKind { Tables, Fields, Indexes, Rint };
  TKind Kind = Tables;
  String Mask;
  using TDBDataSet::TDBDataSet;

 protected:
  // The returned cursor becomes the dataset's handle. Check raises on failure, so an error leaves
  // through Open and the list stays closed.
  void* CreateHandle() override {
    hDBICur C = nullptr;
    switch (Kind) {
      case Tables: Check(DbiOpenTableList(DBHandle(), false, false, Mask, C)); break;
      case Fields: Check(DbiOpenFieldList(DBHandle(), Mask, "", false, C)); break;
      case Indexes: Check(DbiOpenIndexList(DBHandle(), Mask, "", C)); break;
      case Rint: Check(DbiOpenRintList(DBHandle(), Mask, "", C)); break;
    }
    return C;
  }
};
}  // namespace

// Each row of the table opens one list and compares a single column. The mask with a quote in it
// must match nothing, which shows that it is treated as a pattern and not as SQL. In KEYEXP the
// fields of a compound key are joined by a semicolon, as in Town;Name.
TEST_F(FilterTest, CatalogueListsAreReadOnlyDatasetsOverEngineCursors) {
  auto T = People({{1, "Ann", "Oslo"}});
  Db->Execute("CREATE TABLE orders (No INT PRIMARY KEY, Person INT REFERENCES people (Id) ON DELETE CASCADE)");
  TBdeCatalogue L(nullptr);
  L.SetDatabaseName(Db->DatabaseName());
  struct Case {
    TBdeCatalogue::TKind Kind;
    const char* Mask;
    const char* Field;
    const char* Values;
  } Cases[] = {
      {TBdeCatalogue::Tables, "", "NAME", "orders,people"},
      {TBdeCatalogue::Tables, "peo*.db", "NAME", "people"},
      {TBdeCatalogue::Tables, "x' OR '1'='1", "NAME", ""},
      {TBdeCatalogue::Fields, "people.db", "NAME", "Id,Name,Town"},
      {TBdeCatalogue::Fields, "people", "KEY", "1,0,0"},
      {TBdeCatalogue::Indexes, "people", "NAME", "ByName,ByTownDesc"},  // the primary index's name is ""
      {TBdeCatalogue::Indexes, "people", "PRIMARY", "1,0,0"},
      {TBdeCatalogue::Indexes, "people", "KEYEXP", "Id,Name,Town;Name"},
      {TBdeCatalogue::Rint, "orders", "MASTER", "people"},
      {TBdeCatalogue::Rint, "orders", "DELETE", "CASCADE"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Mask);
    L.Close();
    L.Kind = C.Kind;
    L.Mask = C.Mask;
    L.Open();
    EXPECT_EQ(Names(&L, C.Field), C.Values);
    EXPECT_FALSE(L.CanModify());
  }
  EXPECT_THROW(L.Edit(), EDatabaseError);
  // Refresh asks the engine again.
  L.Close();
  L.Kind = TBdeCatalogue::Tables;
  L.Mask = "";
  L.Open();
  Db->Execute("CREATE TABLE zoo (Id INT)");
  L.Refresh();
  EXPECT_EQ(Names(&L, "NAME"), "orders,people,zoo");
  // A missing table is the engine's error, and the list stays closed.
  L.Close();
  L.Kind = TBdeCatalogue::Fields;
  L.Mask = "nope";
  EXPECT_EQ(EngineCode([&] { L.Open(); }), EngNoSuchTable);
  EXPECT_FALSE(L.Active());
  // What SQLite has none of is an empty list; its one user is the program.
  hDBICur C = nullptr;
  // Starts at a value that neither list has, so the counts below can come from nowhere but the
  // calls.
  uint32_t N = 99;
  ASSERT_EQ(DbiOpenSPList(Db->Handle(), false, false, "", C), DBIERR_NONE);
  EXPECT_EQ(DbiGetRecordCount(C, N), DBIERR_NONE);
  EXPECT_EQ(N, 0u);
  DbiCloseCursor(C);
  ASSERT_EQ(DbiOpenUserList(C), DBIERR_NONE);
  EXPECT_EQ(DbiGetRecordCount(C, N), DBIERR_NONE);
  EXPECT_EQ(N, 1u);
  DbiCloseCursor(C);
  EXPECT_EQ(C, nullptr);
}

}  // namespace engtest

namespace engtest {
namespace {
// Closes the dataset in the middle of its own filtering and then accepts the record, so the caller
// returns to a cursor that is gone.
Integer BdeClosingFilter(std::uintptr_t ClientData, TRecordBuffer, Integer) {
  reinterpret_cast<TTable*>(ClientData)->Close();
  return 1;
}
}  // namespace

// Both ways of filtering, the engine callback and OnFilterRecord, must end in an EDatabaseError
// with the table closed, and not go on reading through the closed cursor.
TEST_F(FilterTest, AFilterThatClosesItsDatasetIsRefused) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Oslo"}});
  hDBIFilter F = nullptr;
  ASSERT_EQ(DbiAddFilter(T->Handle(), reinterpret_cast<std::uintptr_t>(T.get()), 0, false, "", {}, &BdeClosingFilter, F),
            DBIERR_NONE);
  ASSERT_EQ(DbiActivateFilter(T->Handle(), F), DBIERR_NONE);
  EXPECT_THROW(T->First(), EDatabaseError);
  EXPECT_FALSE(T->Active());
  // The engine filter went away with the old cursor, so the reopened table can be read without
  // being closed again.
  T->Open();
  EXPECT_EQ(T->RecordCount(), 2);
  // Shows that the exception below came after the handler had run, and not from an earlier
  // refusal.
  bool Closed = false;
  T->SetOnFilterRecord([&](TDataSet* D, bool& Accept) {
    Closed = true;
    D->Close();
    Accept = true;
  });
  EXPECT_THROW(T->SetFiltered(true), EDatabaseError);  // moves to the first record: the handler closes
  EXPECT_TRUE(Closed);
  EXPECT_FALSE(T->Active());
}
}  // namespace engtest

// ---------------------------------------------------------------------------
// In-memory tables
// ---------------------------------------------------------------------------
namespace engtest {
namespace {
// The field definitions must be filled in before Open, because CreateHandle builds the table from
// them. Each opening creates a new table, so nothing carries over from the one before.
class TBdeMemTable : public TDBDataSet {
 public:
  using TDBDataSet::TDBDataSet;

 protected:
  // Works in three steps: describe the fields as logical types, let the engine translate them to
  // physical ones, then create the table and return its cursor. The subtype matters for types that
  // share a base type: currency travels as fldFLOAT with fldstMONEY and would otherwise come back
  // as a plain float.
  void* CreateHandle() override {
    std::vector<FLDDesc> Logical, Physical;
    for (Integer I = 0; I < FieldDefs()->Count(); ++I) {
      TFieldDef* D = FieldDefs()->Items(I);
      FLDDesc F;
      F.szName = D->Name();
      F.iFldType = FldTypeMap[D->DataType()];
      F.iSubType = FldSubTypeMap[D->DataType()];
      F.iUnits1 = int16_t(D->Size());
      Logical.push_back(F);
    }
    Check(DbiTranslateRecordStructure("", Logical, Physical));
    hDBICur C = nullptr;
    Check(DbiCreateInMemTable(DBHandle(), "$InMem$", Physical, C));
    return C;
  }
};

// Counts the tables in the connection's temporary schema, where the in-memory tables live, and
// returns the number as text. The text is copied into R before sqlite3_finalize, which ends the
// life of the pointer that sqlite3_column_text returned.
String BdeTempTables(TDatabase* Db) {
  sqlite3_stmt* S = Db->Prepare("SELECT count(*) FROM sqlite_temp_schema WHERE type = 'table'");
  sqlite3_step(S);
  String R = reinterpret_cast<const char*>(sqlite3_column_text(S, 0));
  sqlite3_finalize(S);
  return R;
}
}  // namespace

TEST_F(FilterTest, InMemoryTablesLiveWhileOpenAndTakeEdits) {
  TBdeMemTable M(nullptr);
  M.SetDatabaseName(Db->DatabaseName());
  M.FieldDefs()->Add("Code", ftString, 10);
  M.FieldDefs()->Add("Qty", ftInteger);
  M.FieldDefs()->Add("Price", ftCurrency);
  M.Open();
  EXPECT_TRUE(M.CanModify());
  EXPECT_EQ(BdeTempTables(Db.get()), "1");
  M.AppendRecord({"a", 1, 1.5});
  M.AppendRecord({"b", 2, 2.5});
  M.AppendRecord({"c", 3, 3.5});
  M.First();
  M.Next();
  // The cursor stands on "b", the second record, so "a" and "c" remain.
  M.Delete();
  M.First();
  M.Edit();
  M.FieldByName("Qty")->SetAsInteger(10);
  M.Post();
  // Reads the rows again, so the checks below see what was stored and not what was left in the
  // edit buffers.
  M.Refresh();
  EXPECT_EQ(Names(&M, "Code"), "a,c");
  EXPECT_EQ(Names(&M, "Qty"), "10,3");
  EXPECT_EQ(M.FieldByName("Price")->DataType(), ftCurrency);

  // The engine calls on the table's own cursor (the dataset's).
  std::vector<FLDDesc> F;
  ASSERT_EQ(DbiGetFieldDescs(M.Handle(), F), DBIERR_NONE);
  ASSERT_EQ(F.size(), 3u);
  EXPECT_EQ(F[2].iFldType, fldFLOAT);
  EXPECT_EQ(F[2].iSubType, fldstMONEY);
  EXPECT_EQ(FieldTypeOfLogical(F[2].iFldType, F[2].iSubType), ftCurrency);
  TRecordBuffer B = M.ActiveBuffer();
  bool Blank = true;
  ASSERT_EQ(DbiGetField(M.Handle(), 1, B, Blank), DBIERR_NONE);
  EXPECT_FALSE(Blank);
  // Field numbers count from 1 to 3 here; one beyond the last is refused.
  EXPECT_EQ(DbiGetField(M.Handle(), 9, B, Blank), DBIERR_INVALIDPARAM);

  // Closing drops the table; opening again starts empty.
  M.Close();
  EXPECT_EQ(BdeTempTables(Db.get()), "0");
  M.Open();
  EXPECT_EQ(M.RecordCount(), 0);
  M.Close();
  std::vector<FLDDesc> Bad(1), Out;
  Bad[0].szName = "X";
  Bad[0].iFldType = 99;
  EXPECT_EQ(DbiTranslateRecordStructure("", Bad, Out), DBIERR_INVALIDFLDTYPE);
  hDBICur C = nullptr;
  EXPECT_EQ(DbiCreateInMemTable(Db->Handle(), "t", Bad, C), DBIERR_INVALIDFLDTYPE);
  // A refused field type must not leave a half-made table behind.
  EXPECT_EQ(BdeTempTables(Db.get()), "0");
}

// The database is destroyed while the in-memory table is still open, and the dataset itself
// afterwards. Its destructor must therefore cope with a database that no longer exists.
TEST_F(FilterTest, AnInMemoryTableWhoseDatabaseGoesFirst) {
  auto M = std::make_unique<TBdeMemTable>(nullptr);
  M->SetDatabaseName(Db->DatabaseName());
  M->FieldDefs()->Add("Code", ftString, 10);
  M->Open();
  M->AppendRecord({"a"});
  Db.reset();  // closes both datasets
  EXPECT_FALSE(M->Active());
  M.reset();
}
}  // namespace engtest

// ---------------------------------------------------------------------------
// Progress and trace callbacks
// ---------------------------------------------------------------------------
namespace engtest {
namespace {
// What one registration has heard. AbortAfter below 0 means the callback does not ask for a stop,
// and LastPercent stays at -1 until progress is reported.
struct TBdeHeard {
  Integer Calls = 0;
  Integer AbortAfter = -1;
  Integer LastPercent = -1;
  String Trace;
};
// ClientData must point to a live TBdeHeard. Info has a different type for each callback kind, so
// it is cast after Type has been checked. With AbortAfter at 2 the first two calls return
// cbrUSEDEF and the third returns cbrABORT.
CBRType BdeHear(CBType Type, std::uintptr_t ClientData, void* Info) {
  auto* H = reinterpret_cast<TBdeHeard*>(ClientData);
  ++H->Calls;
  if (Type == cbTRACE) H->Trace += static_cast<TRACEDesc*>(Info)->pszTrace + "|";
  if (Type == cbGENPROGRESS) H->LastPercent = static_cast<CBPROGRESSDesc*>(Info)->iPercentDone;
  return H->AbortAfter >= 0 && H->Calls > H->AbortAfter ? cbrABORT : cbrUSEDEF;
}
}  // namespace

TEST_F(FilterTest, ProgressCallbacksCanStopQueriesAndMovesAndTraceHearsStatements) {
  // The engine holds the addresses of these locals while they are registered, so each registration
  // is taken back before the test ends.
  TBdeHeard Q, G, T;
  // Registers BdeHear for H, or removes the registration of that type when H is null.
  auto Reg = [](CBType Type, TBdeHeard* H) {
    return DbiRegisterCallBack(nullptr, Type, reinterpret_cast<std::uintptr_t>(H), 0, nullptr, H ? &BdeHear : nullptr);
  };
  ASSERT_EQ(Reg(cbQRYPROGRESS, &Q), DBIERR_NONE);
  std::uintptr_t Data = 0;
  uint16_t Len = 0;
  void* Buf = nullptr;
  pfDBICallBack Fn = nullptr;
  ASSERT_EQ(DbiGetCallBack(nullptr, cbQRYPROGRESS, Data, Len, Buf, Fn), DBIERR_NONE);
  EXPECT_EQ(Fn, &BdeHear);
  EXPECT_EQ(Data, reinterpret_cast<std::uintptr_t>(&Q));

  TQuery Long(nullptr);
  Long.SetDatabaseName(Db->DatabaseName());
  // Counts 300000 generated rows, which is work enough for the progress callback to be heard
  // several times.
  Long.SQL()->SetText("WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 300000) "
                      "SELECT count(*) FROM n");
  Long.Open();
  EXPECT_EQ(Long.Fields()->Fields(0)->AsInteger(), 300000);
  EXPECT_GT(Q.Calls, 0);
  Long.Close();
  Q.Calls = 0;
  Q.AbortAfter = 2;
  // The third callback asks for a stop, so the query fails as an SQL error and does not open with
  // a partial result.
  EXPECT_EQ(EngineCode([&] { Long.Open(); }), EngGeneralSQL);
  EXPECT_FALSE(Long.Active());
  ASSERT_EQ(Reg(cbQRYPROGRESS, nullptr), DBIERR_NONE);
  ASSERT_EQ(DbiGetCallBack(nullptr, cbQRYPROGRESS, Data, Len, Buf, Fn), DBIERR_NONE);
  EXPECT_EQ(Fn, nullptr);

  // A batch move stopped half way leaves its destination as it was.
  auto P = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Rome"}, {4, "Dag", "Oslo"}});
  auto Dest = NewTable("dest");
  Dest->FieldDefs()->Add("Who", ftString, 20);
  Dest->CreateTable();
  TBatchMove Move(nullptr);
  Move.SetSource(P.get());
  Move.SetDestination(Dest.get());
  Move.Mappings()->Add("Who=Name");
  ASSERT_EQ(Reg(cbGENPROGRESS, &G), DBIERR_NONE);
  Move.Execute();
  EXPECT_EQ(G.Calls, 4);
  // Four calls for four records with 75 as the last figure: progress is reported before the record
  // at hand is counted, so the last report covers 3 of 4.
  EXPECT_EQ(G.LastPercent, 75);
  G.Calls = 0;
  G.AbortAfter = 2;
  // The stop comes at the third record, after two were handled. The destination must still hold
  // the 4 rows of the first move and not 6.
  EXPECT_THROW(Move.Execute(), EAbort);
  EXPECT_EQ(Raw("SELECT count(*) FROM dest"), "4");  // the first move only
  Reg(cbGENPROGRESS, nullptr);

  // Trace messages while the session's flags ask for them.
  ASSERT_EQ(Reg(cbTRACE, &T), DBIERR_NONE);
  Db->Execute("SELECT 1");
  // Registering is not enough: without a trace flag on the session the callback hears nothing.
  EXPECT_EQ(T.Trace, "");
  Db->Session()->SetTraceFlags({tfQExecute});
  Db->Execute("SELECT 42");
  EXPECT_NE(T.Trace.find("SELECT 42"), String::npos) << T.Trace;
  Db->Session()->SetTraceFlags({});
  Reg(cbTRACE, nullptr);
  EXPECT_EQ(DbiRegisterCallBack(nullptr, CBType(99), 0, 0, nullptr, &BdeHear), DBIERR_NOTSUPPORTED);
}
}  // namespace engtest

namespace engtest {
namespace {
// Derives from TBDEDataSet and not TDBDataSet because three of its lists belong to the session and
// need no database. Files is the exception: the caller must set Db to an open database's handle,
// and Mask if wanted, before opening.
class TBdeSessionList : public TBDEDataSet {
 public:
  enum TKind { Databases, Drivers, LangDrivers, Files };
  TKind Kind = Databases;
  hDBIDb Db = nullptr;
  String Mask;
  using TBDEDataSet::TBDEDataSet;

 protected:
  void* CreateHandle() override {
    hDBICur C = nullptr;
    switch (Kind) {
      case Databases: Check(DbiOpenDatabaseList(C)); break;
      case Drivers: Check(DbiOpenDriverList(C)); break;
      case LangDrivers: Check(DbiOpenLdList(C)); break;
      case Files: Check(DbiOpenFileList(Db, Mask, C)); break;
    }
    return C;
  }
};
}  // namespace

// The alias is added, listed, deleted and listed again; the list is reopened in between because
// its rows are gathered when the cursor is created.
TEST_F(FilterTest, SessionListsAndFileListsAreDatasetsToo) {
  TStringList P;
  P.Add("PATH=" + Dir);
  Session()->AddAlias("BdeListAlias", "STANDARD", &P);
  TBdeSessionList L(nullptr);
  L.Open();
  ASSERT_TRUE(L.Locate("NAME", "BdeListAlias", {}));
  EXPECT_EQ(L.FieldByName("PHYNAME")->AsString(), Dir);
  EXPECT_EQ(L.FieldByName("DBTYPE")->AsString(), "STANDARD");
  EXPECT_FALSE(L.CanModify());
  L.Close();
  Session()->DeleteAlias("BdeListAlias");
  L.Open();
  EXPECT_FALSE(L.Locate("NAME", "BdeListAlias", {}));
  L.Close();
  L.Kind = TBdeSessionList::LangDrivers;
  L.Open();
  EXPECT_EQ(Names(&L, "NAME"), "UTF8");
  L.Close();

  auto T = People({{1, "Ann", "Oslo"}});
  std::FILE* F = std::fopen((Dir + "/notes.txt").c_str(), "w");
  std::fputs("x", F);
  std::fclose(F);
  L.Kind = TBdeSessionList::Files;
  L.Db = Db->Handle();
  L.Mask = "*.txt";
  L.Open();
  // The list splits a file name in two: "notes" is in FILENAME and "txt" in EXTENSION. SIZE is 1
  // for the single character written above.
  EXPECT_EQ(Names(&L, "FILENAME"), "notes");
  EXPECT_EQ(L.FieldByName("EXTENSION")->AsString(), "txt");
  EXPECT_EQ(L.FieldByName("SIZE")->AsInteger(), 1);
  L.Close();
  L.Mask = "";
  L.Open();
  EXPECT_TRUE(L.Locate("FILENAME", "tables", {}));
  L.Close();
  hDBICur C = nullptr;
  ASSERT_EQ(DbiOpenRepositoryList(C), DBIERR_NONE);  // SQLite keeps none: empty
  uint32_t N = 99;
  EXPECT_EQ(DbiGetRecordCount(C, N), DBIERR_NONE);
  EXPECT_EQ(N, 0u);
  DbiCloseCursor(C);
}
}  // namespace engtest

namespace engtest {
// A statement and a cursor are left open while their database is destroyed. Using them afterwards
// must give DBIERR_INVALIDHNDL, yet closing and freeing them still succeeds, so the caller
// releases both in the usual way whichever goes first.
TEST_F(FilterTest, StatementsAndCursorsOutliveTheirDatabaseSafely) {
  auto T = People({{1, "Ann", "Oslo"}});
  hDBIDb H = Db->Handle();
  hDBIStmt St = nullptr;
  ASSERT_EQ(DbiQAlloc(H, St), DBIERR_NONE);
  ASSERT_EQ(DbiQPrepare(St, "SELECT 1"), DBIERR_NONE);
  hDBICur Cur = nullptr;
  ASSERT_EQ(DbiQExecDirect(H, "SELECT Name FROM people", &Cur), DBIERR_NONE);
  // The table goes before its database, which leaves the statement and the cursor as the handles
  // under test.
  T.reset();
  Db.reset();  // the statement's and the cursor's database goes
  hDBICur Out = nullptr;
  EXPECT_EQ(DbiQExec(St, &Out), DBIERR_INVALIDHNDL);
  EXPECT_EQ(DbiQPrepare(St, "SELECT 2"), DBIERR_INVALIDHNDL);
  uint32_t N = 0;
  EXPECT_EQ(DbiGetRecordCount(Cur, N), DBIERR_INVALIDHNDL);
  EXPECT_EQ(DbiCloseCursor(Cur), DBIERR_NONE);
  EXPECT_EQ(DbiQFree(St), DBIERR_NONE);
}
}  // namespace engtest
