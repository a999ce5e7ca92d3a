// Review probes of the utilities and the line-by-line script component.
#include "DbEngineFixture.h"

#include "KxBDEQuery.h"
#include "KxBdeUtils.h"
#include "vcl/Dialogs.h"

namespace dbetest {
using namespace kx;

using ReviewUtilsTest = DbEngineTest;

// A semicolon inside a quoted text ends no statement.
TEST_F(ReviewUtilsTest, ScriptComponentKeepsSemicolonsOfQuotedTexts) {
  // The script below holds four inserts in several layouts, and the last check wants one row for
  // each.
  Db->Execute("CREATE TABLE t (a VARCHAR(20), b VARCHAR(20))");
  TKxSQLScript S(nullptr);
  S.SetDatabaseName(Db->DatabaseName());
  // The hard cases are semicolons inside single and double quotes, a doubled quote directly before
  // one ('it''s;'), two statements on one line, and a statement spread over two lines that ends
  // with a lone slash instead of a semicolon.
  S.SQL()->SetText(
      "insert into t values ('a;b', \"c;d\");\n"
      "insert into t values ('it''s;', 'x'); insert into t values ('y', 'z');\n"
      "insert into t\n values ('multi', 'line')\n/\n");
  S.ExecSQL();
  // A split inside a text would break a statement or lose part of a value. The doubled quote is
  // stored as one, so the second row reads "it's;|x".
  EXPECT_EQ(Value("SELECT group_concat(a || '|' || b, ',') FROM t"), "a;b|c;d,it's;|x,y|z,multi|line");
}

// The user asks to try again after an engine error, then cancels the login
// dialog: the attempts end there (the database stays closed), rather than
// showing the login again and again.
TEST_F(ReviewUtilsTest, CancelledLoginEndsTheAttempts) {
  TDatabase D(nullptr);
  D.SetDatabaseName("ReviewLogin");
  D.SetDirectory(Dir);
  D.Params()->Add("PASSWORD=x");
  int Calls = 0;
  ClearDialogAnswers();
  // The answers are queued before the call, in the order in which the boxes ask for them, since
  // nothing can answer a box while the call is running.
  QueueMessageAnswer(mrYes);  // try again after the engine error
  QueueMessageAnswer(mrOk);   // the cancelled login's error box
  // Starts as true, so the false expected below can only come from the return value.
  bool Connected = true;
  EXPECT_NO_THROW(Connected = LoginToDatabase(&D, TLoginEvent([&](TDatabase*, TStrings*) {
                    // The first attempt fails with an engine error, which leads to the question
                    // whether to try again. The second fails with the plain EDatabaseError that
                    // stands for the cancelled dialog. A third call would make Calls 3 and fail
                    // the test.
                    if (++Calls == 1) throw EDBEngineError(Word(10024));
                    throw EDatabaseError("Login cancelled");
                  })));
  // Answers that were not used must not reach the boxes of a later test.
  ClearDialogAnswers();
  EXPECT_FALSE(Connected);
  EXPECT_EQ(Calls, 2);
  EXPECT_FALSE(D.Connected());
}

// Asking a query for its fields or its expanded text must not execute it. A delete statement makes
// a mistake visible, because the row count would drop.
TEST_F(ReviewUtilsTest, InspectingAQueryRunsNothing) {
  People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  TKxQuery Q(nullptr);
  Q.SetDatabaseName(Db->DatabaseName());
  Q.SQL()->SetText("delete from people where %Cond");
  // Whether the update throws is left open, as a delete has no columns to describe. Only the row
  // count after it matters.
  try {
    Q.FieldDefs()->Update();
  } catch (const EDatabaseError&) {
  }
  EXPECT_EQ(Value("select count(*) from people"), "2");
  // A macro without a value expands to "0=0", so this statement would delete both rows if it ran.
  // The rows are counted again because GetRealSQL could also have touched the table.
  EXPECT_NE(Q.GetRealSQL().find("0=0"), String::npos);
  EXPECT_EQ(Value("select count(*) from people"), "2");
}

TEST_F(ReviewUtilsTest, PositionsOfFilteredAndEmptyDataSets) {
  auto T = People({{1, "a", "x"}, {2, "b", "y"}, {3, "c", "x"}});
  // The filter leaves records 1 and 3, so First and Next end on record 3, the second visible one.
  T->SetFilter("Town = 'x'");
  T->SetFiltered(true);
  T->First();
  T->Next();
  Integer No = 0;
  EXPECT_NO_THROW(No = DataSetRecNo(T.get()));
  // A filtered table may give no number (-1) or the position among the visible records (2). The
  // unfiltered position, 3, would be wrong.
  EXPECT_TRUE(No == -1 || No == 2) << No;
  EXPECT_NO_THROW(DataSetPositionStr(T.get()));
  // With no visible record there is no position: the number is -1, the text is empty and the count
  // is 0.
  T->SetFilter("Town = 'none'");
  T->First();
  EXPECT_EQ(DataSetRecNo(T.get()), -1);
  EXPECT_EQ(DataSetPositionStr(T.get()), "");
  EXPECT_EQ(DataSetRecordCount(T.get()), 0);
  T->SetFiltered(false);
  // No record has this town, so nothing may go, not even the record nearest to the key.
  DeleteRange(T.get(), {"Town"}, {Variant("none")});
  EXPECT_EQ(Column(T.get()), "a,b,c");
  // Both fields have to match. Record 1 shares the town "x" but is named "a", so only record 3
  // goes.
  DeleteRange(T.get(), {"Town", "Name"}, {Variant("x"), Variant("c")});
  EXPECT_EQ(Column(T.get()), "a,b");
}

TEST_F(ReviewUtilsTest, TextExportOfAnEmptyTableReadsBackEmpty) {
  auto Src = People({});
  auto Text = NewTable("empty.sch");
  ExportDataSetEx(Src.get(), Text.get(), ttDefault, "", true, '"', ',', 0);
  // The schema has to be written even when there are no rows. The text file is empty, so the field
  // names found further down cannot come from it.
  EXPECT_TRUE(std::filesystem::exists(Dir + "/empty.sch"));
  EXPECT_EQ(FileText(Dir + "/empty.txt"), "");
  auto In = NewTable("empty.txt");
  In->SetTableType(ttASCII);
  In->Open();
  EXPECT_NE(In->FindField("Name"), nullptr);
  EXPECT_TRUE(In->IsEmpty());
}

TEST_F(ReviewUtilsTest, TextExportKeepsNonAsciiTexts) {
  // The texts mix two-byte and three-byte UTF-8 characters, so a loss in either direction of the
  // round trip shows up in the comparison.
  auto Src = People({{1, "Grüße", "Zürich"}, {2, "日本", "東京"}});
  auto Text = NewTable("out.txt");
  ExportDataSetEx(Src.get(), Text.get(), ttDefault, "", true, '"', ',', 0);
  auto In = NewTable("out.txt");
  In->SetTableType(ttASCII);
  auto Back = NewTable("back");
  // Back is opened only after the import, since batCopy creates the destination table itself.
  ImportDataSet(In.get(), Back.get(), 0, nullptr, batCopy);
  Back->Open();
  EXPECT_EQ(Column(Back.get()), "Grüße,日本");
  EXPECT_EQ(Column(Back.get(), "Town"), "Zürich,東京");
}

}  // namespace dbetest

namespace dbetest {
using namespace kx;

TEST_F(ReviewUtilsTest, PrefixSearchOfNumbersInFilteredAndRangedTables) {
  auto T = People({{11, "a", "z"}, {2, "b", "y"}, {12, "c", "x"}, {13, "d", "w"}});
  // The index puts the records in an order unlike that of their numbers, so the search cannot rely
  // on sorted Ids. SetRange below also takes its bounds from this field.
  T->SetIndexFieldNames("Town");
  T->SetOnFilterRecord(TFilterRecordEvent([](TDataSet* D, bool& Accept) { Accept = D->FieldByName("Id")->GetAsInteger() != 13; }));
  T->SetFiltered(true);
  T->First();
  // In Town order: 13 (hidden), 12, 2, 11.
  EXPECT_TRUE(DataSetFindLike(T.get(), "1", "Id"));
  // Record 13 comes earlier and also starts with "1", but the filter hides it, so the search has
  // to pass over it.
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 12);
  T->SetFiltered(false);
  // The range from "y" to "z" keeps only 2 and 11. Record 12 has the town "x" and lies outside, so
  // the same search now has to end on 11.
  T->SetRange({Variant("y")}, {Variant("z")});
  T->First();
  EXPECT_TRUE(DataSetFindLike(T.get(), "1", "Id"));
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 11);
  // Neither 2 nor 11 starts with "3". A search that fails leaves the table on the record where it
  // stood.
  EXPECT_FALSE(DataSetFindLike(T.get(), "3", "Id"));
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 11);
}

TEST_F(ReviewUtilsTest, QueryTextWrittenDirectlyAndMacroCharChanged) {
  People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  TKxQuery Q(nullptr);
  Q.SetDatabaseName(Db->DatabaseName());
  // The text goes straight into the SQL list, and the macro has to be there at once, because
  // MacroByName is called on the next line.
  Q.SQL()->SetText("select Name from people where %Cond order by Id");
  Q.MacroByName("Cond")->SetAsString("Id = 2");
  Q.Open();
  EXPECT_EQ(Column(&Q), "Bob");
  // Changing the pattern while open closes the query; the value stays.
  Q.SQL()->SetText("select Name from people where %Cond order by Id desc");
  EXPECT_FALSE(Q.Active());
  EXPECT_EQ(Q.MacroByName("Cond")->GetAsString(), "Id = 2");
  // With another marker "%Cond" is no macro: the statement is the pattern
  // as written, not the text expanded with the old marker.
  Q.SetMacroChar('&');
  EXPECT_EQ(Q.GetMacroCount(), 0);
  // The engine now receives "%Cond" literally, which is no valid condition, so opening fails.
  EXPECT_THROW(Q.Open(), EDatabaseError);
  EXPECT_EQ(Trim(Q.GetRealSQL()), "select Name from people where %Cond order by Id desc");
  Q.SetMacroChar('%');  // a macro again, new: "0=0"
  Q.Open();
  // Both rows come back in descending order, so the old value "Id = 2" did not survive the change
  // of marker.
  EXPECT_EQ(Column(&Q), "Bob,Ann");
}

TEST_F(ReviewUtilsTest, ScriptComponentTransactionRollsBackOnFailure) {
  Db->Execute("CREATE TABLE t (a INT)");
  TKxSQLScript S(nullptr);
  S.SetDatabaseName(Db->DatabaseName());
  S.SetTransaction(true);
  // The third insert names a table that does not exist. By then two rows are written, and the
  // rollback has to take them back.
  S.SQL()->SetText("insert into t values (1);\ninsert into t values (2);\ninsert into nowhere values (3);\n");
  EXPECT_THROW(S.ExecSQL(), EDatabaseError);
  // The component has to end its own transaction when it fails, otherwise the connection would
  // stay inside it for the next run.
  EXPECT_FALSE(Db->InTransaction());
  EXPECT_EQ(Value("select count(*) from t"), "0");
  // The same component is used again after the failure. A count of 2 shows that this run was kept
  // and that nothing of the first one came back.
  S.SQL()->SetText("insert into t values (1);\ninsert into t values (2);\n");
  S.ExecSQL();
  EXPECT_FALSE(Db->InTransaction());
  EXPECT_EQ(Value("select count(*) from t"), "2");
}

TEST_F(ReviewUtilsTest, SmallRoutinesOnEmptyAndHiddenRecords) {
  // With no rows there is no current record, and each routine below has to cope with that instead
  // of reading one.
  auto T = People({});
  EXPECT_NO_THROW(FetchAllRecords(T.get()));
  EXPECT_NO_THROW(DataSetShowDeleted(T.get(), false));
  EXPECT_FALSE(CurrentRecordDeleted(T.get()));
  EXPECT_EQ(DataSetPositionStr(T.get()), "");
  // A query that returns no row gives Null, not an empty string or an error.
  EXPECT_TRUE(VarIsNull(GetQueryResult(Db->DatabaseName(), "select Name from people")));
}

}  // namespace dbetest
