// Query by example: the translation to SQL, the rows against the
// equivalent SQL, parameters written into the text, and runs without an
// answer.
#include "DbEngineFixture.h"

#include "KxBDEQBE.h"
#include "db/BDE.h"
#include "vcl/Forms.h"

namespace dbetest {
using namespace kx;

namespace {
// Each test starts with the people and orders tables filled and a query component on the same
// database. The usual path is to set a query text, open it, and compare its rows, rendered as one
// string, with those of plain SQL run through SqlRows. The translation tests do not use this
// class, since QBEToSQL needs only text.
class DbEngineQBE : public DbEngineTest {
 protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    // Dan has no town, so BLANK has a row to find, and the name with a double quote puts the
    // escaping of parameter values to work.
    Tbl = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Oslo"}, {4, "Dan", nullptr},
                  {5, "Eve", "Rome"}, {1221, "O\"Hara", "Bern"}});
    Db->Execute("CREATE TABLE orders (No INTEGER PRIMARY KEY, Person INTEGER, Qty INTEGER)");
    // Ann has two orders, Cid and 1221 one each, and the others none. A join therefore repeats Ann
    // and leaves out Bob, Dan and Eve, and deleting the orders of person 1 removes two rows.
    Db->Execute("INSERT INTO orders VALUES (10, 1, 5), (11, 1, 7), (12, 3, 2), (13, 1221, 9)");
    Q = std::make_unique<TKxQBEQuery>(nullptr);
    Q->SetDatabaseName(Db->DatabaseName());
  }
  void SetText(const String& Body) { Q->QBE()->SetText("Query\n\n" + Body + "\n\nEndQuery\n"); }
  // Every row of D, fields joined with "|", rows with ",".
  static String QbeRows(TDataSet* D) {
    String R;
    for (D->First(); !D->Eof(); D->Next()) {
      String Row;
      for (Integer I = 0; I < D->Fields()->Count(); ++I) Row += (I ? "|" : "") + D->Fields()->Fields(I)->GetAsString();
      R += (R.empty() ? "" : ",") + Row;
    }
    return R;
  }
  // Both sides of a comparison go through QbeRows, so row order counts as well as content. The
  // result is a finished string, so the local query may end with the call.
  String SqlRows(const String& Sql) {
    TQuery S(nullptr);
    S.SetDatabaseName(Db->DatabaseName());
    S.SQL()->SetText(Sql);
    S.Open();
    return QbeRows(&S);
  }
  std::unique_ptr<TTable> Tbl;
  std::unique_ptr<TKxQBEQuery> Q;
};

// The same frame as the fixture's SetText, for tests that have no query component.
String QbeTextOf(const String& Body) { return "Query\n\n" + Body + "\n\nEndQuery\n"; }

// The engine code the translation of Text raised (0: none).
Word QbeCode(const String& Text) {
  try {
    QBEToSQL(Text);
  } catch (EDBEngineError& E) {
    // An engine error with an empty error list gives 1, so it cannot be mistaken for the 0 of a
    // successful translation. Other exception types pass through and fail the test.
    return E.ErrorCount() ? E.Errors(0)->ErrorCode() : Word(1);
  }
  return 0;
}
}  // namespace

// The SQL is compared letter by letter, so alias numbers, quoting and clause order all count.
// Check gives DISTINCT and an ORDER BY on the checked columns, while CheckPlus gives neither. The
// unquoted pattern A.. becomes LIKE 'A%', but in quotes it is the plain text 'A..'. The example
// element _p stands for T1."Id" where it first appears and turns into T2."Person" = T1."Id" at its
// second place.
TEST(DbEngineQBEText, TranslatesTheExampleForms) {
  struct TCase {
    const char* Body;
    const char* Sql;
  } Cases[] = {
      {"people.db | Id | Name |\n | Check | Check |",
       "SELECT DISTINCT T1.\"Id\" AS \"Id\", T1.\"Name\" AS \"Name\" FROM \"people\" AS T1 "
       "ORDER BY T1.\"Id\", T1.\"Name\""},
      {"people | Name | Town |\n | CheckPlus | Oslo, NOT BLANK |",
       "SELECT T1.\"Name\" AS \"Name\" FROM \"people\" AS T1 WHERE (T1.\"Town\" = 'Oslo') AND "
       "(T1.\"Town\" IS NOT NULL)"},
      {"people | Id | Name |\n | CheckDescending >2 OR <=1 | A.. |",
       "SELECT DISTINCT T1.\"Id\" AS \"Id\" FROM \"people\" AS T1 WHERE (T1.\"Id\" > 2 OR T1.\"Id\" <= 1) AND "
       "(T1.\"Name\" LIKE 'A%' ESCAPE '\\') ORDER BY T1.\"Id\" DESC"},
      {"people | Name | Town |\n | Check | \"A..\" |",
       "SELECT DISTINCT T1.\"Name\" AS \"Name\" FROM \"people\" AS T1 WHERE (T1.\"Town\" = 'A..') "
       "ORDER BY T1.\"Name\""},
      {"people | Id | Name |\n | _p | Check |\n\norders | Person | Qty |\n | _p | Check >5 |",
       "SELECT DISTINCT T1.\"Name\" AS \"Name\", T2.\"Qty\" AS \"Qty\" FROM \"people\" AS T1, \"orders\" AS T2 "
       "WHERE (T2.\"Person\" = T1.\"Id\") AND (T2.\"Qty\" > 5) ORDER BY T1.\"Name\", T2.\"Qty\""},
      {"people | Town |\nDelete | BLANK |", "DELETE FROM \"people\" WHERE (\"Town\" IS NULL)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Body);
    EXPECT_EQ(QBEToSQL(QbeTextOf(C.Body)), C.Sql);
  }
}

TEST(DbEngineQBEText, FormsNotTakenAreTheEnginesSyntaxError) {
  const char* Bad[] = {
      "people | Id |\n | Check CALC COUNT |",            // calculations
      "people | Id |\n | CheckGroup |",                   // grouping
      "people | Id |\n | 5 |",                            // nothing checked
      "people | Id |\nInsert | 5 |",                      // other row operators
      "people | Id | Name |\n | Check | |\n | Check |",   // a short row
      "people | Id |\n | Check > _x |",                   // an element never bound
      "people | Id |\n | Check \"open |",                 // an unclosed quote
      "people | Id\n | Check |",                          // no closing bar
  };
  for (const char* B : Bad) {
    SCOPED_TRACE(B);
    EXPECT_EQ(QbeCode(QbeTextOf(B)), DBIERR_QBESYNTAX);
  }
  // Passed without QbeTextOf, because the lack of the Query and EndQuery lines is the error here.
  EXPECT_EQ(QbeCode("people | Id |\n | Check |\n"), DBIERR_QBESYNTAX);
}

TEST_F(DbEngineQBE, AnswersMatchTheEquivalentSQL) {
  struct TCase {
    const char* Body;
    const char* Sql;
  } Cases[] = {
      {"people | Name | Town |\n | Check | Check Oslo |",
       "SELECT DISTINCT Name, Town FROM people WHERE Town = 'Oslo' ORDER BY Name, Town"},
      {"people | Id | Town |\n | Check >1, <5 | |\n | Check | Bern |",
       "SELECT DISTINCT Id FROM people WHERE (Id > 1 AND Id < 5) OR Town = 'Bern' ORDER BY Id"},
      {"people | Name | Town |\n | Check | BLANK |", "SELECT Name FROM people WHERE Town IS NULL"},
      {"people | Id | Name |\n | _p | Check |\n\norders | Person | Qty |\n | _p | CheckPlus |",
       "SELECT p.Name, o.Qty FROM people p JOIN orders o ON o.Person = p.Id ORDER BY p.Name"},
      {"people | Name |\n | Check NOT @ob |", "SELECT Name FROM people WHERE Name NOT LIKE '_ob' ORDER BY Name"},
  };
  // One component serves all cases, so each pass closes it before the next text is set. In the
  // second case the two example rows are alternatives: >1, <5 gives 2, 3 and 4, and Bern adds
  // 1221.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Body);
    SetText(C.Body);
    Q->Open();
    EXPECT_EQ(QbeRows(Q.get()), SqlRows(C.Sql));
    EXPECT_FALSE(Q->CanModify());
    Q->Close();
  }
  // A form the engine does not take fails the open and leaves it closed.
  SetText("people | Id |\n | Check SUM |");
  EXPECT_EQ(EngineCodeOf([&] { Q->Open(); }), DBIERR_QBESYNTAX);
  EXPECT_FALSE(Q->Active());
  // The failed open must not leave a half-made statement behind, or the next open could take it as
  // ready.
  EXPECT_FALSE(Q->Prepared());
}

TEST_F(DbEngineQBE, ParametersAreWrittenIntoTheText) {
  SetText("people | Id | Name |\n | Check #Cust | Check |");
  ASSERT_EQ(Q->GetParamsCount(), 1);
  Q->ParamByName("Cust")->SetAsInteger(1221);
  // An integer is written bare, with no quotes, in place of the marker and name.
  EXPECT_NE(Q->ExpandedText().find("| Check 1221 |"), String::npos) << Q->ExpandedText();
  Q->Open();
  EXPECT_EQ(QbeRows(Q.get()), "1221|O\"Hara");
  // A new value prepares again on the next open.
  Q->Close();
  Q->ParamByName("Cust")->SetAsInteger(2);
  Q->Open();
  // A statement kept from the first open would still answer with row 1221.
  EXPECT_EQ(QbeRows(Q.get()), "2|Bob");
  Q->Close();

  // Texts go in quoted and literal: quotes, bars and operators in a value
  // cannot change the query.
  SetText("people | Name | Town |\n | Check #N | |");
  struct TCase {
    Variant Value;
    const char* Written;
    const char* Rows;
  } Cases[] = {{Variant("O\"Hara"), "\"O\\\"Hara\"", "O\"Hara"},
               {Variant("Ann | Check"), "\"Ann | Check\"", ""},
               {Variant(">A"), "\">A\"", ""},
               {Variant(""), "\"\"", ""},
               {Null(), "BLANK", ""}};
  // A bar inside a quoted value stays within its cell, so "Ann | Check" is just a name nobody has.
  // Likewise ">A" is compared as text; as an operator it would have matched names such as Ann and
  // Bob. An empty text and a null differ: the first is written as "", the second as BLANK.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Written);
    Q->ParamByName("N")->SetDataType(ftString);
    Q->ParamByName("N")->SetValue(C.Value);
    // The search takes in the Check before the value and the bar after it, so anything extra
    // written into the cell would fail it.
    EXPECT_NE(Q->ExpandedText().find(String("Check ") + C.Written + " |"), String::npos) << Q->ExpandedText();
    Q->Open();
    EXPECT_EQ(QbeRows(Q.get()), C.Rows);
    Q->Close();
  }
  Q->ParamByName("N")->SetAsString("a\nb");
  // The query text is laid out in lines, so a value with a line break is refused at the open.
  EXPECT_THROW(Q->Open(), EDatabaseError);

  // A doubled marker is the marker itself; names found keep their values.
  SetText("people | Name | Town |\n | Check | ##x, #N |");
  ASSERT_EQ(Q->GetParamsCount(), 1);
  // N still holds the value set under the earlier text, because its name occurs in both.
  EXPECT_EQ(Q->ParamByName("N")->GetAsString(), "a\nb");
  // Without ParamCheck the list stays as it is.
  Q->SetParamCheck(false);
  SetText("people | Name |\n | Check #Other |");
  // The one entry is still N, although the text now refers only to Other.
  EXPECT_EQ(Q->GetParamsCount(), 1);
  EXPECT_NE(Q->Params()->FindParam("N"), nullptr);
  // A reference without a value is refused, not compared as text.
  Q->SetParamCheck(true);
  SetText("people | Name |\n | Check #Other |");
  // Unlike N above, which was set to null and written as BLANK, Other has been given nothing at
  // all.
  EXPECT_THROW(Q->Open(), EDatabaseError);
}

TEST_F(DbEngineQBE, DeleteQueriesCountTheirRows) {
  SetText("orders | Person |\nDelete | 1 |");
  Q->ExecQBE();
  EXPECT_EQ(Q->GetRowsAffected(), 2);
  Q->UnPrepare();
  // The count has to outlive the prepared statement it came from.
  EXPECT_EQ(Q->GetRowsAffected(), 2);
  EXPECT_EQ(Value("SELECT count(*) FROM orders"), "2");
  // Running with an answer wanted is refused for a query that has none,
  // and preparing an open query is refused.
  SetText("people | Name |\n | Check |");
  Q->Open();
  EXPECT_THROW(Q->Prepare(), EDatabaseError);
  EXPECT_THROW(Q->ExecQBE(), EDatabaseError);
  Q->Close();
  Q->QBE()->Clear();
  // An empty query text raises an error instead of giving an empty answer.
  EXPECT_THROW(Q->Open(), EDatabaseError);
}

TEST_F(DbEngineQBE, TheComponentGoesThroughAFormFile) {
  // The reader creates components by class name, so the class has to be registered before the form
  // is read back.
  RegisterClasses({TKxQBEQuery::StaticClass()});
  auto F = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  auto* Q1 = new TKxQBEQuery(F.get());
  Q1->SetName("Qbe1");
  // Set before the text, so that the scan for names looks for ~ and makes the Cust parameter used
  // below.
  Q1->SetStartParam('~');
  Q1->QBE()->SetText(QbeTextOf("people | Id |\n | Check ~Cust |"));
  Q1->ParamByName("Cust")->SetAsInteger(7);
  Q1->SetAuxiliaryTables(false);
  TMemoryStream M;
  M.WriteComponent(F.get());
  M.SetPosition(0);
  auto Back = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  M.ReadComponent(Back.get());
  auto* Q2 = dynamic_cast<TKxQBEQuery*>(Back->FindComponent("Qbe1"));
  ASSERT_NE(Q2, nullptr);
  EXPECT_EQ(Q2->StartParam(), '~');
  EXPECT_FALSE(Q2->AuxiliaryTables());
  EXPECT_TRUE(Q2->ParamCheck());
  ASSERT_EQ(Q2->GetParamsCount(), 1);
  // Reading the text back must not replace the stored parameter with a fresh one that has no
  // value.
  EXPECT_EQ(Q2->ParamByName("Cust")->GetAsInteger(), 7);
  EXPECT_EQ(Q2->QBE()->Text(), Q1->QBE()->Text());
}

}  // namespace dbetest
