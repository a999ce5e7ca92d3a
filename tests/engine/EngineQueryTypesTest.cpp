// The field types a query gives its columns: the declared types of table
// columns, unless the values stored do not keep to them (SQLite lets any
// column hold any value), in which case the values decide.
#include "EngineFixture.h"

namespace engtest {

class QueryTypesTest : public EngineTest {
 protected:
  std::unique_ptr<TQuery> OpenQuery(const String& Sql) {
    auto Q = std::make_unique<TQuery>(nullptr);
    Q->SetDatabaseName(Db->DatabaseName());
    Q->SQL()->SetText(Sql);
    Q->Open();
    return Q;
  }
};

TEST_F(QueryTypesTest, ValuesThatDoNotKeepToTheDeclaredTypeDecideTheField) {
  struct TCase {
    const char* Decl;
    const char* Values;  // the VALUES list of the INSERT, in rowid order
    TFieldType Type;
    Integer Size;        // 0: not checked
    const char* Texts;   // the values read back as text, joined with ","
  };
  const TCase Cases[] = {
      {"VARCHAR(10)", "('ab'), ('cde')", ftString, 10, "ab,cde"},
      {"INT", "(7), (-3)", ftInteger, 0, "7,-3"},
      {"INT", "(1), ('x')", ftString, 24, "1,x"},
      {"INT", "(1), (2.5)", ftFloat, 0, "1,2.5"},
      {"BIGINT", "(5), (0.25)", ftFloat, 0, "5,0.25"},
      {"FLOAT", "(1.5), ('n/a')", ftString, 24, "1.5,n/a"},
      {"BOOLEAN", "(1), ('yes')", ftString, 24, "1,yes"},
      {"VARCHAR(3)", "('abc'), ('abcdef')", ftString, 6, "abc,abcdef"},
      // Text affinity: the number is stored as its text.
      {"VARCHAR(3)", "('ab'), (123456)", ftString, 6, "ab,123456"},
      {"VARCHAR(3)", "('ok'), (NULL)", ftString, 3, "ok,"},
  };
  int N = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(String(C.Decl) + " " + C.Values);
    String Table = "t" + IntToStr(++N);
    Db->Execute("CREATE TABLE " + Table + " (V " + C.Decl + ")");
    Db->Execute("INSERT INTO " + Table + " (V) VALUES " + C.Values);
    auto Q = OpenQuery("SELECT V FROM " + Table + " ORDER BY rowid");
    TField* F = Q->FieldByName("V");
    EXPECT_EQ(F->DataType(), C.Type);
    if (C.Size) { EXPECT_EQ(F->Size(), C.Size); }
    EXPECT_EQ(Column(Q.get(), "V"), C.Texts);
  }
}

TEST_F(QueryTypesTest, AValueNoFieldTypeCanHoldStillRefusesTheOpen) {
  Db->Execute("CREATE TABLE days (D DATE)");
  Db->Execute("INSERT INTO days VALUES ('2024-02-29'), ('soon')");
  try {
    OpenQuery("SELECT D FROM days");
    FAIL() << "opened";
  } catch (EDBEngineError& E) {
    ASSERT_GT(E.ErrorCount(), 0);
    EXPECT_EQ(E.Errors(0)->ErrorCode(), 13058);
    EXPECT_NE(String(E.Message()).find("soon"), String::npos);
  }
}

TEST_F(QueryTypesTest, PersistentFieldsMeetTheMeasuredTypes) {
  Db->Execute("CREATE TABLE mixed (V INT)");
  Db->Execute("INSERT INTO mixed VALUES (1), ('two')");
  TQuery Q(nullptr);
  Q.SetDatabaseName(Db->DatabaseName());
  Q.SQL()->SetText("SELECT V FROM mixed ORDER BY rowid");
  auto* F = new TStringField(&Q);
  F->SetFieldName("V");
  F->SetSize(24);
  F->SetDataSet(&Q);
  Q.Open();
  EXPECT_EQ(Column(&Q, "V"), "1,two");
}

}  // namespace engtest
