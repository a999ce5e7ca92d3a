// Second look at the engine tools, driven as a user would: query-by-example
// values and names that must keep their meaning, queries freed before their
// database, a filter handler that fails, capture mode losing its dataset,
// the in-memory table over every field type and an interrupted batch move,
// catalogue lists over awkward names, progress handlers that free what the
// engine calls next, the index combo box with the mouse and keyboard, and
// the datasets read back from a form file.
#include "DbEngineFixture.h"

#include "KxBDEFilter.h"
#include "KxBDEIndex.h"
#include "KxBDELists.h"
#include "KxBDEMemTable.h"
#include "KxBDEProgress.h"
#include "KxBDEQBE.h"
#include "Variants.h"
#include "db/BDE.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Windows.h"

namespace dbetest {
using namespace kx;

namespace {
class ReviewEngineTools : public DbEngineTest {
 protected:
  // Joins one field's values with commas, in the dataset's current order and through its current
  // filter. It moves the cursor and leaves the dataset at its end.
  String RevRows(TDataSet* D, const char* Field) {
    String R;
    for (D->First(); !D->Eof(); D->Next()) R += (R.empty() ? "" : ",") + D->FieldByName(Field)->GetAsString();
    return R;
  }
  // Runs one query-by-example form: Body is the table part, and the Query and EndQuery lines are
  // put round it. The query object is gone when the text is returned.
  String RevQbeRows(const String& Body, const char* Field) {
    TKxQBEQuery Q(nullptr);
    Q.SetDatabaseName(Db->DatabaseName());
    Q.QBE()->SetText("Query\n\n" + Body + "\n\nEndQuery\n");
    Q.Open();
    return RevRows(&Q, Field);
  }
};
}  // namespace

TEST_F(ReviewEngineTools, QbeWildcardsMatchOnlyDotsAndAt) {
  Db->Execute("CREATE TABLE codes (Code VARCHAR(20))");
  // The rows come in near pairs. If the percent sign or the underscore kept its LIKE meaning,
  // "50%.." would also find "500ff" and "A_.." would also find "AxB". The last row does the same
  // for the backslash.
  Db->Execute("INSERT INTO codes VALUES ('50%off'), ('500ff'), ('A_B'), ('AxB'), ('a\\b')");
  struct TCase {
    const char* Cell;
    const char* Rows;
  } Cases[] = {
      {"50%..", "50%off"},
      {"A_..", "A_B"},
      {"A_@", "A_B"},
      {"a\\..", "a\\b"},
      {"NOT 50%..", "500ff,A_B,AxB,a\\b"},
  };
  // In a cell, two dots stand for a run of characters and @ for a single one. The NOT case expects
  // the four rows that "50%.." does not match.
  for (const TCase& C : Cases)
    EXPECT_EQ(RevQbeRows(String("codes | Code |\n | Check ") + C.Cell + " |", "Code"), C.Rows) << C.Cell;
}

TEST_F(ReviewEngineTools, QbeNumbersMatchTextFieldsAsWritten) {
  Db->Execute("CREATE TABLE phones (Id INTEGER, Code VARCHAR(10), Price DOUBLE)");
  // The codes '007' and '7' are equal as numbers but differ as texts, and '1.50' would lose its
  // zero if it were turned into a number and back.
  Db->Execute("INSERT INTO phones VALUES (7, '007', 1.5), (8, '7', 2), (9, '1.50', 10)");
  struct TCase {
    const char* Cells;
    const char* Ids;
  } Cases[] = {
      {"| Check 007 | | |", "7"},   {"| Check | 007 | |", "7"},  {"| Check | 1.50 | |", "9"},
      {"| Check | | >=2 |", "8,9"}, {"| Check >7 | | |", "8,9"}, {"| Check | | 1.5 |", "7"},
      {"| Check | <>7 | |", "7,9"},
  };
  // The field's type decides how 007 is read: on Id it is the number 7, on Code the text '007'.
  // ">=2" on Price finds 2 and 10, which a comparison of texts would not, since "10" sorts before
  // "2".
  for (const TCase& C : Cases)
    EXPECT_EQ(RevQbeRows(String("phones | Id | Code | Price |\n ") + C.Cells, "Id"), C.Ids) << C.Cells;
}

TEST_F(ReviewEngineTools, QbeNamesWithBlanksQuotesAndUnicode) {
  Db->Execute("CREATE TABLE \"odd \"\"t\"\" \xC3\xA4\" (\"n\xC3\xB6\" INTEGER, \"a|b\" VARCHAR(5))");
  // SQL doubles a quote inside a name, while the form writes it with a backslash. The bar inside
  // "a|b" must not be taken for the end of a column.
  Db->Execute("INSERT INTO \"odd \"\"t\"\" \xC3\xA4\" VALUES (1, 'x'), (2, 'y')");
  // The table's name in double quotes (a quote inside written \"), as the
  // field names may be.
  EXPECT_EQ(RevQbeRows("\"odd \\\"t\\\" \xC3\xA4.db\" | \"n\xC3\xB6\" | \"a|b\" |\n | Check | y |", "n\xC3\xB6"), "2");
  // The same table without the ".db" ending: both spellings lead to it.
  EXPECT_EQ(RevQbeRows("\"odd \\\"t\\\" \xC3\xA4\" | \"n\xC3\xB6\" |\n | Check |", "n\xC3\xB6"), "1,2");
}

TEST_F(ReviewEngineTools, QbeParameterAfterABackslashValueIsStillWritten) {
  auto T = People({{1, "Ann\\", "Oslo"}, {2, "Bob", "Oslo"}});
  TKxQBEQuery Q(nullptr);
  Q.SetDatabaseName(Db->DatabaseName());
  // #Y is written first (the last parameter first); its value, ending in
  // a backslash, must not hide the second #X behind it.
  Q.QBE()->SetText("Query\n\npeople | Id | Name | Town |\n | Check | #X OR #Y | #X |\n\nEndQuery\n");
  // #X is used in two cells but is one parameter, so the count is 2.
  ASSERT_EQ(Q.Params()->Count(), 2);
  Q.ParamByName("X")->SetAsString("Oslo");
  Q.ParamByName("Y")->SetAsString("Ann\\");
  Q.Open();
  // The name must be "Oslo" or "Ann\" and the town "Oslo"; just the first record has both.
  EXPECT_EQ(RevRows(&Q, "Id"), "1");
}

namespace {
// Collects the messages that would be shown to the user, for as long as the object lives. The
// handler holds a pointer to the object, so it must stay in place until the destructor puts the
// saved handler back.
struct TRevShownErrors {
  TExceptionEvent Saved;
  std::vector<String> Seen;
  TRevShownErrors() : Saved(Application->OnException) {
    Application->OnException = TExceptionEvent([this](TObject*, Exception* E) { Seen.push_back(E->Message()); });
  }
  ~TRevShownErrors() { Application->OnException = Saved; }
};
}  // namespace

TEST_F(ReviewEngineTools, AFilterHandlerThatFailsStopsTheScanAtOnce) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Oslo"}, {4, "Dan", "Oslo"}});
  TDataSource Src(nullptr);
  Src.SetDataSet(T.get());
  TKxDBFilter F(nullptr);
  F.SetDataSource(&Src);
  TRevShownErrors Errors;
  Integer Asked = 0;
  // FieldByName raises for the missing field. Asked counts how many records the engine still
  // offers after that first failure.
  F.SetOnFiltering([&](TObject*, TDataSet* D) -> bool {
    ++Asked;
    return D->FieldByName("Nmae")->GetAsString() == "x";  // a misspelt field: fails on every record
  });
  // The engine stops at the first failure: one error shown, not one per
  // record, and the activation fails without leaving the filter applied.
  EXPECT_THROW(F.Activate(), EAbort);
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Errors.Seen.size(), 1u);
  EXPECT_FALSE(F.Active());
  // The scan shows all four names and asks the handler nothing more, so the failed activation left
  // no filter behind.
  EXPECT_EQ(RevRows(T.get(), "Name"), "Ann,Bob,Cid,Dan");
  EXPECT_EQ(Asked, 1);
  // Once the handler is mended, the records come through again.
  F.SetOnFiltering([](TObject*, TDataSet* D) { return D->FieldByName("Town")->GetAsString() == "Oslo"; });
  F.Activate();
  EXPECT_EQ(RevRows(T.get(), "Name"), "Ann,Cid,Dan");
  // Failing while active: the scan that meets it stops.
  bool Fail = false;
  // The same handler can fail or work, depending on a flag outside it, so the error can be
  // switched on while the filter is active.
  F.SetOnFiltering([&](TObject*, TDataSet* D) -> bool {
    if (Fail) throw Exception("bad record");
    return D->FieldByName("Town")->GetAsString() == "Oslo";
  });
  Fail = true;
  Errors.Seen.clear();
  // Applying the handler again raises EAbort, while the real message goes to the application's
  // handler once.
  EXPECT_THROW(F.UpdateFuncFilter(), EAbort);
  EXPECT_EQ(Errors.Seen.size(), 1u);
  Fail = false;
  // With the flag down the same call succeeds, so the failure did not wear out the filter.
  F.UpdateFuncFilter();
  EXPECT_EQ(RevRows(T.get(), "Name"), "Ann,Cid,Dan");
}

TEST_F(ReviewEngineTools, TheInMemoryTableKeepsEveryFieldTypeItTakes) {
  // One row for each field type, with its size and a value that tests it: 65535 is the top of a
  // 16-bit word, and 9007199254740993 is 2^53 + 1, which a double cannot hold. The texts of the
  // date and time rows are not read; those values are encoded directly.
  struct TCase {
    TFieldType Type;
    Integer Size;
    const char* Value;
  } Cases[] = {
      {ftString, 10, "abc"},         {ftSmallint, 0, "-12"},       {ftInteger, 0, "123456"},
      {ftWord, 0, "65535"},          {ftBoolean, 0, "True"},       {ftFloat, 0, "1.5"},
      {ftCurrency, 0, "2.25"},       {ftBCD, 2, "3.75"},           {ftDate, 0, "2024-02-29"},
      {ftTime, 0, "13:45:10"},       {ftDateTime, 0, "2024-02-29 13:45:10"},
      {ftAutoInc, 0, "7"},           {ftFixedChar, 4, "ab"},       {ftLargeint, 0, "9007199254740993"},
      {ftTimeStamp, 0, "2024-02-29 13:45:10"}, {ftFMTBcd, 2, "4.5"}, {ftFixedWideChar, 4, "\xC3\xA4\xC3\xB6"},
  };
  auto Src = std::make_unique<TKxBDEMemoryTable>(nullptr);
  Src->SetDatabaseName(Db->DatabaseName());
  Integer N = 0;
  // The fields are named F1, F2 and so on by their place in the list. The later loops restart N at
  // 0 and rely on the same order.
  for (const TCase& C : Cases) Src->FieldDefs()->Add("F" + IntToStr(++N), C.Type, C.Size, false);
  Src->CreateTable();
  Src->Append();
  N = 0;
  for (const TCase& C : Cases) {
    TField* Fld = Src->FieldByName("F" + IntToStr(++N));
    // Dates and times are set as values, so the result does not hang on the date format in force.
    if (C.Type == ftDate) Fld->SetAsDateTime(EncodeDate(2024, 2, 29));
    else if (C.Type == ftTime) Fld->SetAsDateTime(EncodeTime(13, 45, 10, 0));
    else if (C.Type == ftDateTime || C.Type == ftTimeStamp)
      Fld->SetAsDateTime(EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 10, 0));
    else Fld->SetAsString(C.Value);
  }
  Src->Post();
  // A batch move copies the structure and the values of all of them.
  TKxBDEMemoryTable Copy(nullptr);
  Copy.SetDatabaseName(Db->DatabaseName());
  // The return value is the number of records moved, here the single one.
  EXPECT_EQ(Copy.BatchMove(Src.get(), batCopy, 0), 1);
  // Checking the source as well tells a value lost when it was stored from one lost in the move.
  for (TKxBDEMemoryTable* M : {Src.get(), &Copy}) {
    N = 0;
    for (const TCase& C : Cases) {
      TField* Fld = M->FieldByName("F" + IntToStr(++N));
      if (C.Type == ftDate) {
        EXPECT_EQ(Fld->GetAsDateTime(), EncodeDate(2024, 2, 29)) << N;
      } else if (C.Type == ftTime) {
        EXPECT_EQ(Fld->GetAsDateTime(), EncodeTime(13, 45, 10, 0)) << N;
      } else if (C.Type == ftDateTime || C.Type == ftTimeStamp) {
        EXPECT_EQ(Fld->GetAsDateTime(), EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 10, 0)) << N;
      } else if (C.Type == ftBoolean) {
        EXPECT_TRUE(Fld->GetAsBoolean()) << N;
      } else if (C.Type == ftFloat || C.Type == ftCurrency || C.Type == ftBCD || C.Type == ftFMTBcd) {
        EXPECT_DOUBLE_EQ(Fld->GetAsFloat(), StrToFloat(C.Value)) << N;
      } else {
        // Trailing blanks are cut because a fixed-length field may pad its value, as with "ab" in
        // a field of four.
        EXPECT_EQ(TrimRight(Fld->GetAsString()), C.Value) << N << " " << Integer(C.Type);
      }
    }
  }
}

TEST_F(ReviewEngineTools, AQbeQueryLeavesItsDatabaseWhenUnpreparedOrFreed) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Oslo"}});
  // The count is taken with the people table already open, so the later comparisons see just what
  // the queries add.
  const Integer Before = Db->DataSetCount();
  // Runs through the four combinations of a literal or a parameter with an explicit or an implied
  // Prepare.
  for (bool WithParam : {false, true})
    for (bool Prepared : {false, true}) {
      {
        TKxQBEQuery Q(nullptr);
        Q.SetDatabaseName(Db->DatabaseName());
        Q.QBE()->SetText(String("Query\n\npeople | Id | Town |\n | Check | ") + (WithParam ? "#X" : "Oslo") +
                         " |\n\nEndQuery\n");
        if (WithParam) Q.ParamByName("X")->SetAsString("Oslo");
        if (Prepared) Q.Prepare();
        Q.Open();
        EXPECT_EQ(RevRows(&Q, "Id"), "1,2");
        Q.Close();
        Q.UnPrepare();
        // After Close and UnPrepare the query no longer counts among the database's datasets. It
        // is then opened once more, so the end of the block frees it in the open state.
        EXPECT_EQ(Db->DataSetCount(), Before) << WithParam << Prepared;
        Q.Open();  // freed while open
      }
      EXPECT_EQ(Db->DataSetCount(), Before) << WithParam << Prepared;
    }
  {
    // A form the translation refuses leaves nothing behind either.
    TKxQBEQuery Q(nullptr);
    Q.SetDatabaseName(Db->DatabaseName());
    Q.QBE()->SetText("Query\n\npeople | Id |\n | CALC _x*2 |\n\nEndQuery\n");
    EXPECT_EQ(EngineCodeOf([&] { Q.Open(); }), DBIERR_QBESYNTAX);
    // Prepare meets the same syntax error as Open, and must not leave the query marked as
    // prepared.
    EXPECT_EQ(EngineCodeOf([&] { Q.Prepare(); }), DBIERR_QBESYNTAX);
    EXPECT_FALSE(Q.Prepared());
  }
  EXPECT_EQ(Db->DataSetCount(), Before);
  // The database closing now touches no freed query.
  T.reset();
  Db->Close();
}

TEST(ReviewStringListEvents, AnExceptionFromTheChangeHandlerReachesTheCaller) {
  TStringList L;
  L.SetOnChange([](TObject*) { throw Exception("refused"); });
  EXPECT_THROW(L.Add("x"), Exception);
  EXPECT_THROW(L.SetText("a\nb"), Exception);
  EXPECT_THROW(L.Clear(), Exception);
  // The handler is taken off before the list is read and freed. The list is empty although each of
  // the three calls, Clear included, ended in an exception.
  L.SetOnChange(nullptr);
  EXPECT_EQ(L.Count(), 0);
}

TEST_F(ReviewEngineTools, CataloguesOverAwkwardNames) {
  // The table is called it's "q" with a letter outside ASCII behind it, and one column holds an
  // apostrophe. A catalogue query that pasted such names in unquoted would break.
  Db->Execute("CREATE TABLE \"it's \"\"q\"\" \xC3\xA4\" (\"f\xC3\xB6\" INTEGER, \"a'b\" VARCHAR(5))");
  Db->Execute("CREATE INDEX \"ix \xC3\xA4\" ON \"it's \"\"q\"\" \xC3\xA4\" (\"a'b\")");
  TKxTableList Tables(nullptr);
  Tables.SetDatabaseName(Db->DatabaseName());
  Tables.Open();
  EXPECT_EQ(RevRows(&Tables, "NAME"), "it's \"q\" \xC3\xA4");
  // Each kind of list must open on this table; the contents are compared just for fields and
  // indices.
  for (TTabItemType K : {dtFields, dtIndices, dtValChecks, dtRefInt, dtSecurity, dtFamily}) {
    TKxTableItems L(nullptr);
    L.SetDatabaseName(Db->DatabaseName());
    L.SetItemType(K);
    // Tables has been read to its end, and GetItemName still gives the name in its one row.
    L.SetTableName(Tables.GetItemName());
    EXPECT_NO_THROW(L.Open()) << Integer(K);
    if (K == dtFields) {
      EXPECT_EQ(RevRows(&L, "NAME"), "f\xC3\xB6,a'b");
    } else if (K == dtIndices) {
      EXPECT_EQ(RevRows(&L, "NAME"), "ix \xC3\xA4");
    }
  }
  // A table dropped under an open list: the list still reads.
  TKxFieldList Fields(nullptr);
  Fields.SetDatabaseName(Db->DatabaseName());
  Fields.SetTableName(Tables.GetItemName());
  Fields.Open();
  Db->Execute("DROP TABLE \"it's \"\"q\"\" \xC3\xA4\"");
  // The open list goes on giving the rows it had when it was opened. The catalogue is read anew
  // when a list is reopened, which is why Tables is empty afterwards and Fields cannot open.
  EXPECT_EQ(RevRows(&Fields, "NAME"), "f\xC3\xB6,a'b");
  Tables.Close();
  Tables.Open();
  EXPECT_EQ(Tables.RecordCount(), 0);
  EXPECT_TRUE(Tables.Eof());
  Fields.Close();
  EXPECT_ANY_THROW(Fields.Open());
}

namespace {
// A visible form with an index combo on the people table. The form owns the data source and the
// combo; the table belongs to the fixture.
class ReviewIndexCombo : public DbEngineTest {
 protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    Tbl = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Bern"}});
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(10, 10, 300, 200);
    Src = new TDataSource(Form.get());
    Src->SetDataSet(Tbl.get());
    Combo = new TKxDBIndexCombo(Form.get());
    Combo->SetParent(Form.get());
    Combo->SetBounds(10, 10, 150, 24);
    Combo->SetDataSource(Src);
    Form->Show();
    // Lets the form finish showing before a test sends clicks to screen positions.
    Application->ProcessMessages();
  }
  // The form goes first because its data source and combo still refer to the table, and the base
  // class follows when the table is gone.
  void TearDown() override {
    Form.reset();
    Tbl.reset();
    DbEngineTest::TearDown();
  }
  TPoint RevScreen(Integer X, Integer Y) { return Combo->ClientToScreen(TPoint(X, Y)); }
  // Takes screen coordinates. Pending messages are handled before it returns, so the effect of the
  // click can be checked at once.
  void RevClick(const TPoint& P) {
    SimulateClick(P);
    Application->ProcessMessages();
  }
  std::unique_ptr<TTable> Tbl;
  std::unique_ptr<TForm> Form;
  TDataSource* Src = nullptr;
  TKxDBIndexCombo* Combo = nullptr;
};
}  // namespace

TEST_F(ReviewIndexCombo, TheMousePicksAnIndexAndADisabledComboDoesNothing) {
  ASSERT_EQ(Combo->Items()->Count(), 3);  // Id, Name, Town
  // Eight pixels from the right edge is on the drop-down button.
  RevClick(RevScreen(Combo->Width() - 8, 12));
  ASSERT_TRUE(Combo->GetDroppedDown());
  const Integer H = Combo->GetItemHeight();
  TPoint ListTop = RevScreen(0, Combo->Height());
  // The list opens right below the combo. One pixel is its border, two item heights skip Id and
  // Name, and half a height lands in the middle of Town.
  RevClick(TPoint(ListTop.X + 20, ListTop.Y + 1 + H * 2 + H / 2));
  EXPECT_FALSE(Combo->GetDroppedDown());
  EXPECT_EQ(Tbl->IndexFieldNames(), "Town");
  // Ordered by town: Bern, Oslo, Rome.
  EXPECT_EQ(Column(Tbl.get()), "Cid,Ann,Bob");
  // Disabled: neither the mouse nor the keys reach the table.
  Combo->SetEnabled(false);
  RevClick(RevScreen(Combo->Width() - 8, 12));
  EXPECT_FALSE(Combo->GetDroppedDown());
  SimulateKeyPress(VK_UP);
  Application->ProcessMessages();
  EXPECT_EQ(Tbl->IndexFieldNames(), "Town");
  // A disabled combo also gives up its items, and fills them again when it is enabled.
  EXPECT_EQ(Combo->Items()->Count(), 0);
  // Enabled again, it shows the table's index.
  Combo->SetEnabled(true);
  EXPECT_EQ(Combo->Text(), "Town");
}

TEST_F(ReviewIndexCombo, ATableWithoutIndexes) {
  // No key and no index, so the combo finds nothing to list.
  Db->Execute("CREATE TABLE plain (A INTEGER, B VARCHAR(5))");
  Db->Execute("INSERT INTO plain VALUES (2, 'x'), (1, 'y')");
  auto P = NewTable("plain");
  P->Open();
  Src->SetDataSet(P.get());
  EXPECT_EQ(Combo->Items()->Count(), 0);
  Combo->SetFocus();
  SimulateKeyPress(VK_DOWN);
  Application->ProcessMessages();
  // With an empty list the arrow key has nothing to pick and leaves the table's order alone.
  EXPECT_EQ(P->IndexFieldNames(), "");
  Combo->SetNoIndexItemName("(none)");
  Combo->SetEnableNoIndex(true);
  // The "no index" entry is now the single item, and it is shown because the table has no index
  // set. Moving down from it changes nothing.
  ASSERT_EQ(Combo->Items()->Count(), 1);
  EXPECT_EQ(Combo->Text(), "(none)");
  SimulateKeyPress(VK_DOWN);
  Application->ProcessMessages();
  EXPECT_EQ(P->IndexFieldNames(), "");
  EXPECT_EQ(P->IndexName(), "");
  // The data source lives on until TearDown, so it is detached before the table it points to is
  // freed.
  Src->SetDataSet(nullptr);
  P.reset();
}

TEST_F(ReviewEngineTools, AnInterruptedBatchMoveLeavesBothUsable) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Oslo"}, {4, "Dan", "Oslo"}});
  // The source is closed, so the move has to open it itself. The checks after the failure expect
  // it closed again.
  T->Close();
  TKxBDEMemoryTable M(nullptr);
  M.SetDatabaseName(Db->DatabaseName());
  Integer Posts = 0;
  M.BeforePost = [&](TDataSet*) {
    // The third post fails: two records are already stored and the third is being inserted.
    if (++Posts == 3) throw Exception("full");
  };
  EXPECT_THROW(M.BatchMove(T.get(), batCopy, 0), Exception);
  EXPECT_FALSE(T->Active());
  EXPECT_FALSE(T->ControlsDisabled());
  EXPECT_FALSE(M.ControlsDisabled());
  ASSERT_TRUE(M.Active());
  // Browse state means that the half-made third record was dropped. The two posted before it stay.
  EXPECT_EQ(M.State(), dsBrowse);
  EXPECT_EQ(RevRows(&M, "Name"), "Ann,Bob");
  // Values that do not fit stop SetFieldValues with the table as usable.
  M.BeforePost = nullptr;
  // The text cannot become an integer. The edit that was begun has to be given up and the controls
  // released.
  EXPECT_ANY_THROW(M.SetFieldValues({"Id"}, {Variant("not a number")}));
  EXPECT_EQ(M.State(), dsBrowse);
  EXPECT_FALSE(M.ControlsDisabled());
  EXPECT_EQ(RevRows(&M, "Id"), "1,2");
}

TEST_F(ReviewEngineTools, ListsOverAnEmptyDatabaseAndASessionFreedUnderThem) {
  for (TDBItemType K : {dtTables, dtFiles}) {
    TKxDatabaseItems L(nullptr);
    L.SetDatabaseName(Db->DatabaseName());
    L.SetItemType(K);
    // For the file list the mask matches nothing; the table list is empty because the database has
    // no tables.
    L.SetFileMask("*.nothing");
    L.Open();
    EXPECT_EQ(L.RecordCount(), 0) << Integer(K);
    EXPECT_TRUE(L.Eof());
    // On an empty list the name is an empty text and Locate returns false, without an error.
    EXPECT_EQ(L.GetItemName(), "");
    EXPECT_FALSE(L.Locate("NAME", Variant("x"), TLocateOptions()));
  }
  // A session freed while a list on it is open, and the other way round.
  TSession* S = Sessions()->OpenSession("RevListsSession");
  auto L = std::make_unique<TKxDatabaseList>(nullptr);
  L->SetSessionName("RevListsSession");
  L->Open();
  delete S;
  // Freeing the session closed the list, so the list can be freed afterwards without going back to
  // the session.
  EXPECT_FALSE(L->Active());
  L.reset();
  S = Sessions()->OpenSession("RevListsSession");
  L = std::make_unique<TKxDatabaseList>(nullptr);
  L->SetSessionName("RevListsSession");
  L->Open();
  L.reset();
  // The other order: a list freed while open must take its database entry out of the session.
  EXPECT_EQ(S->DatabaseCount(), 0);
  delete S;
}

TEST_F(ReviewEngineTools, NonDefaultValuesGoThroughAFormFile) {
  // The reader creates components from the class names in the stream, so the classes have to be
  // registered before it runs.
  RegisterClasses({TKxBDEMemoryTable::StaticClass(), TKxTableItems::StaticClass(), TKxDatabaseItems::StaticClass(),
                   TKxDBProgress::StaticClass(), TKxQBEQuery::StaticClass(), TKxBDEItems::StaticClass()});
  auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  auto* M = new TKxBDEMemoryTable(Form.get());
  // The names are what FindComponent looks for in the form that is read back.
  M->SetName("Mem1");
  M->SetEnableDelete(false);
  M->SetTableName("Scratch");
  auto* T = new TKxTableItems(Form.get());
  T->SetName("Items1");
  T->SetItemType(dtIndices);
  T->SetPhysTypes(true);
  T->SetTableName("people");
  auto* D = new TKxDatabaseItems(Form.get());
  D->SetName("DbItems1");
  D->SetItemType(dtFiles);
  D->SetExtendedInfo(true);
  D->SetSystemItems(true);
  D->SetFileMask("*.db");
  auto* B = new TKxBDEItems(Form.get());
  B->SetName("Bde1");
  B->SetItemType(bdLangDrivers);
  auto* P = new TKxDBProgress(Form.get());
  P->SetName("Progress1");
  // From here on, as above, properties get values other than their defaults: a form file leaves
  // defaults out, so a default would come back right even if it had not been written.
  P->SetActive(false);
  P->SetTrace(true);
  P->SetTraceFlags(TTraceFlags{tfQExecute});
  auto* Q = new TKxQBEQuery(Form.get());
  Q->SetName("Qbe1");
  Q->SetAuxiliaryTables(false);
  Q->SetBlankAsZero(true);
  Q->SetConstrained(true);
  Q->SetStartParam('~');
  Q->SetParamCheck(false);
  Q->SetRequestLive(true);
  Q->SetUpdateMode(upWhereKeyOnly);
  TMemoryStream S;
  S.WriteComponent(Form.get());
  // The original is freed before reading, so what is checked can come from the stream alone.
  // Position 0 is needed because writing left the stream at its end.
  Form.reset();
  S.SetPosition(0);
  auto Back = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  S.ReadComponent(Back.get());
  auto* M2 = dynamic_cast<TKxBDEMemoryTable*>(Back->FindComponent("Mem1"));
  auto* T2 = dynamic_cast<TKxTableItems*>(Back->FindComponent("Items1"));
  auto* D2 = dynamic_cast<TKxDatabaseItems*>(Back->FindComponent("DbItems1"));
  auto* B2 = dynamic_cast<TKxBDEItems*>(Back->FindComponent("Bde1"));
  auto* P2 = dynamic_cast<TKxDBProgress*>(Back->FindComponent("Progress1"));
  auto* Q2 = dynamic_cast<TKxQBEQuery*>(Back->FindComponent("Qbe1"));
  // Stops the test if a component is missing or of another class, since the lines below use the
  // pointers.
  ASSERT_TRUE(M2 && T2 && D2 && B2 && P2 && Q2);
  EXPECT_FALSE(M2->GetEnableDelete());
  EXPECT_EQ(M2->GetTableName(), "Scratch");
  EXPECT_EQ(T2->GetItemType(), dtIndices);
  EXPECT_TRUE(T2->GetPhysTypes());
  EXPECT_EQ(T2->GetTableName(), "people");
  EXPECT_EQ(D2->GetItemType(), dtFiles);
  EXPECT_TRUE(D2->GetExtendedInfo());
  EXPECT_TRUE(D2->GetSystemItems());
  EXPECT_EQ(D2->GetFileMask(), "*.db");
  EXPECT_EQ(B2->GetItemType(), bdLangDrivers);
  EXPECT_FALSE(P2->Active());
  EXPECT_TRUE(P2->Trace());
  EXPECT_TRUE(P2->TraceFlags().Contains(tfQExecute));
  EXPECT_FALSE(Q2->GetAuxiliaryTables());
  EXPECT_TRUE(Q2->GetBlankAsZero());
  EXPECT_TRUE(Q2->GetConstrained());
  EXPECT_EQ(Q2->GetStartParam(), '~');
  EXPECT_FALSE(Q2->GetParamCheck());
  EXPECT_TRUE(Q2->GetRequestLive());
  EXPECT_EQ(Q2->GetUpdateMode(), upWhereKeyOnly);
}

TEST_F(ReviewEngineTools, CaptureEndsWhenItsDatasetClosesLeavesOrGoes) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  auto Other = NewTable("people");
  Other->Open();
  TDataSource Src(nullptr);
  Src.SetDataSet(T.get());
  auto F = std::make_unique<TKxDBFilter>(nullptr);
  F->SetDataSource(&Src);
  Integer Releases = 0;
  // Counts the releases, so that a second notice for the same capture would be seen.
  F->OnReleaseCapture = [&](TObject*) { ++Releases; };
  // Closed while capturing: the table can be edited again once reopened.
  F->SetCapture();
  // While capturing, the field takes a search value and not an edit. After reopening, the first
  // record still has "Oslo".
  T->FieldByName("Town")->SetAsString("Rome");
  T->Close();
  EXPECT_FALSE(F->Captured());
  EXPECT_EQ(Releases, 1);
  T->Open();
  EXPECT_EQ(RevRows(T.get(), "Name"), "Ann,Bob");
  T->First();
  T->Edit();
  EXPECT_EQ(T->FieldByName("Town")->GetAsString(), "Oslo");
  T->FieldByName("Name")->SetAsString("Al");
  T->Post();
  // An ordinary edit reaches the database again, so the capture has let go of the table.
  EXPECT_EQ(Value("SELECT Name FROM people WHERE Id = 1"), "Al");
  // The data source given another dataset while capturing: the first one
  // gets its own handlers back and the filter takes the new one.
  F->SetCapture();
  Src.SetDataSet(Other.get());
  EXPECT_FALSE(F->Captured());
  EXPECT_EQ(T->State(), dsBrowse);
  // The handler the filter put on the first table is gone. The edit after F is freed would
  // otherwise call into the freed filter.
  EXPECT_FALSE(T->BeforePost);
  F.reset();
  T->Edit();
  T->Post();
  // The dataset freed while capturing.
  F = std::make_unique<TKxDBFilter>(nullptr);
  F->SetDataSource(&Src);
  F->SetCapture();
  Other.reset();
  EXPECT_FALSE(F->Captured());
  Src.SetDataSet(T.get());
  F->Filter()->SetText("Town = 'Rome'");
  F->Activate();
  // The filter that lost its dataset during a capture still works on another one: Bob is the one
  // in Rome.
  EXPECT_EQ(RevRows(T.get(), "Name"), "Bob");
}

// The datasets are open when they are written, so reading the form back must restore the database
// name and the open state together.
TEST_F(ReviewEngineTools, DatasetsOnAFormKeepTheirDatabaseAndOpenFromIt) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  RegisterClasses({TKxBDEMemoryTable::StaticClass(), TKxTableList::StaticClass(), TKxFieldList::StaticClass(),
                   TKxQBEQuery::StaticClass(), TKxDatabaseList::StaticClass()});
  auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  auto* Q = new TKxQBEQuery(Form.get());
  Q->SetName("Qbe1");
  Q->SetDatabaseName(Db->DatabaseName());
  Q->QBE()->SetText("Query\n\npeople | Name | Town |\n | Check | Rome |\n\nEndQuery\n");
  Q->Open();
  auto* L = new TKxTableList(Form.get());
  L->SetName("Tables1");
  L->SetDatabaseName(Db->DatabaseName());
  L->Open();
  auto* F = new TKxFieldList(Form.get());
  F->SetName("Fields1");
  F->SetDatabaseName(Db->DatabaseName());
  F->SetTableName("people");
  F->Open();
  auto* M = new TKxBDEMemoryTable(Form.get());
  M->SetName("Mem1");
  M->SetDatabaseName(Db->DatabaseName());
  M->FieldDefs()->Add("N", ftInteger, 0, false);
  // The memory table has no stored data to come back to. Its field definition travels in the
  // stream, and N is looked for after the read.
  M->CreateTable();
  auto* D = new TKxDatabaseList(Form.get());
  D->SetName("Dbs1");
  D->Open();
  TMemoryStream S;
  S.WriteComponent(Form.get());
  Form.reset();
  S.SetPosition(0);
  auto Back = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  S.ReadComponent(Back.get());
  auto* Q2 = dynamic_cast<TKxQBEQuery*>(Back->FindComponent("Qbe1"));
  auto* L2 = dynamic_cast<TKxTableList*>(Back->FindComponent("Tables1"));
  auto* F2 = dynamic_cast<TKxFieldList*>(Back->FindComponent("Fields1"));
  auto* M2 = dynamic_cast<TKxBDEMemoryTable*>(Back->FindComponent("Mem1"));
  auto* D2 = dynamic_cast<TKxDatabaseList*>(Back->FindComponent("Dbs1"));
  ASSERT_TRUE(Q2 && L2 && F2 && M2 && D2);
  for (TDBDataSet* X : std::initializer_list<TDBDataSet*>{Q2, L2, F2, M2}) {
    EXPECT_EQ(X->DatabaseName(), Db->DatabaseName()) << X->Name();
    EXPECT_TRUE(X->Active()) << X->Name();
  }
  // Checked apart from the loop, as this list was given no database name.
  EXPECT_TRUE(D2->Active());
  EXPECT_EQ(RevRows(Q2, "Name"), "Bob");
  EXPECT_EQ(RevRows(F2, "NAME"), "Id,Name,Town");
  EXPECT_EQ(M2->FieldByName("N")->DataType(), ftInteger);
  Back.reset();
}

TEST_F(ReviewEngineTools, AGaugeWithoutARangeIsNoErrorPerReport) {
  Db->Execute("CREATE TABLE src (Id INTEGER PRIMARY KEY, Name VARCHAR(20))");
  // The recursive query makes 2000 rows, enough for the move to report its progress many times.
  Db->Execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) "
              "INSERT INTO src SELECT x, 'n' || x FROM c");
  Db->Execute("CREATE TABLE dst (Id INTEGER PRIMARY KEY, Name VARCHAR(20))");
  auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  auto* Lbl = new TLabel(Form.get());
  Lbl->SetParent(Form.get());
  TKxDBProgress P(nullptr);
  P.SetGauge(Lbl);  // a control without Max and Position
  Integer Reports = 0;
  P.OnPercentChange = [&](TObject*, Integer) { ++Reports; };
  TRevShownErrors Errors;
  auto S = NewTable("src"), D = NewTable("dst");
  TBatchMove M(nullptr);
  M.SetSource(S.get());
  M.SetDestination(D.get());
  M.SetMode(batAppend);
  M.Execute();
  EXPECT_EQ(M.MovedCount(), 2000);
  EXPECT_GT(Reports, 10);
  // More than ten reports arrive, but the unsuitable gauge may cause one message at most.
  EXPECT_LE(Errors.Seen.size(), 1u);
}

TEST_F(ReviewEngineTools, AProgressHandlerFreeingTheComponentItChainsTo) {
  Db->Execute("CREATE TABLE src (Id INTEGER PRIMARY KEY, Name VARCHAR(20))");
  Db->Execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 500) "
              "INSERT INTO src SELECT x, 'n' || x FROM c");
  Db->Execute("CREATE TABLE dst (Id INTEGER PRIMARY KEY, Name VARCHAR(20))");
  auto First = std::make_unique<TKxDBProgress>(nullptr);  // registered first
  TKxDBProgress Second(nullptr);                          // chains to it
  Integer FirstCalls = 0, SecondCalls = 0;
  First->OnProgress = [&](TObject*, bool&) { ++FirstCalls; };
  Second.OnProgress = [&](TObject*, bool&) {
    // Second runs its own handler before passing the call on. In the third call it frees First, so
    // First has been called twice by then and must not be reached again.
    if (++SecondCalls == 3) First.reset();
  };
  auto S = NewTable("src"), D = NewTable("dst");
  TBatchMove M(nullptr);
  M.SetSource(S.get());
  M.SetDestination(D.get());
  M.SetMode(batAppend);
  M.Execute();
  EXPECT_EQ(M.MovedCount(), 500);
  EXPECT_EQ(FirstCalls, 2);
  // The move goes on and Second keeps getting reports after the component behind it has gone.
  EXPECT_GT(SecondCalls, 3);
}

TEST_F(ReviewEngineTools, CheckOpenRaisesWithTheEnginesMessage) {
  TKxFieldList L(nullptr);
  L.SetDatabaseName(Db->DatabaseName());
  TDatabase* D = L.OpenDatabase();
  hDBICur C = nullptr;
  // Fails on purpose, to get a real error code with the table's name in the engine's error state.
  DBIResult R = DbiOpenFieldList(D->Handle(), "nosuch", String(), false, C);
  ASSERT_EQ(R, DBIERR_NOSUCHTABLE);
  String Message;
  EXPECT_EQ(EngineCodeOf([&] {
              try {
                L.CheckOpen(R);
              } catch (EDBEngineError& E) {
                Message = E.Message();
                throw;
              }
            }),
            DBIERR_NOSUCHTABLE);
  EXPECT_NE(Message.find("nosuch"), String::npos) << Message;
  // The success code raises nothing and gives true.
  EXPECT_TRUE(L.CheckOpen(DBIERR_NONE));
  // Pairs with the OpenDatabase call above, which handed out D.
  L.CloseDatabase(D);
}
}  // namespace dbetest
