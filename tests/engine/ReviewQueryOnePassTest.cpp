// A query over table columns reads its rows at the declared types when the
// values keep to them, and otherwise gives exactly what measuring the values
// first gives. An extra column without a declared type (NULL AS Z) makes the
// query measure first, so each case is compared against that reading.
#include <memory>

#include "EngineFixture.h"

namespace engtest {

class ReviewQueryOnePassTest : public EngineTest {
 protected:
  // What a query of the column V shows: its field's type and size and its
  // values as text, or the message the open failed with.
  String Reading(const String& Sql) {
    TQuery Q(nullptr);
    Q.SetDatabaseName(Db->DatabaseName());
    Q.SQL()->SetText(Sql);
    try {
      Q.Open();
    } catch (EDBEngineError& E) {
      return "error " + IntToStr(E.ErrorCount() ? E.Errors(0)->ErrorCode() : 0) + ": " + E.Message();
    }
    TField* F = Q.FieldByName("V");
    return IntToStr(Integer(F->DataType())) + "/" + IntToStr(F->Size()) + " " + Column(&Q, "V") + " fields " +
           IntToStr(Q.FieldCount());
  }
};

TEST_F(ReviewQueryOnePassTest, ReadingAtDeclaredTypesMatchesReadingMeasured) {
  struct TCase {
    const char* Decl;
    const char* Values;
  };
  const TCase Cases[] = {
      {"VARCHAR(5)", "('abc'), ('abcdefgh')"},
      {"VARCHAR(5)", "(NULL), (NULL), ('abcdefgh')"},
      {"VARCHAR(5)", "('ab'), (12)"},
      {"VARCHAR(30)", "('ab'), (1.25), (7)"},
      {"VARCHAR", "('a'), (NULL)"},
      {"CHAR(2)", "('ab'), (3)"},
      {"VARCHAR(4)", "('héé'), ('hééé')"},
      {"INTEGER", "(1), (1.5)"},
      {"INTEGER", "(NULL), ('x')"},
      {"INT", "(1), (3000000000)"},
      {"SMALLINT", "(1), (40000)"},
      {"SMALLINT", "(1), ('x')"},
      {"WORD", "(1), (-1)"},
      {"BOOLEAN", "(1), (0), ('yes')"},
      {"BOOLEAN", "(1), (2.5)"},
      {"NUMERIC", "(1), ('1.0'), (2.5)"},
      {"NUMERIC", "(1), ('abc')"},
      {"MONEY", "(1.5), ('lots')"},
      {"FLOAT", "(1.5), (x'00ff')"},
      {"DATE", "('2024-02-29'), (NULL)"},
      {"DATE", "('2024-02-29'), ('soon')"},
      {"DATE", "(20240229)"},
      {"DATETIME", "('2024-02-29 10:11:12'), ('later')"},
      {"TIME", "('10:11:12'), (5)"},
      {"DECIMALTEXT(10,2)", "('1.25'), ('many')"},
      {"GUID", "('{00000000-0000-0000-0000-000000000000}'), ('x')"},
      {"BYTES(2)", "(x'0102'), (x'010203')"},
      {"TEXT", "('long text'), (5)"},
      {"BLOB", "(x'01'), ('t')"},
      {"VARCHAR(5)", "('a'), (x'4142')"},
      {"VARCHAR(5)", "('a'), (x'41424344454647')"},
      {"GUID", "(5)"},
  };
  // The reading of V from Source at once, against the one measured first.
  auto Compare = [&](const String& Source) {
    String Once = Reading("SELECT V FROM " + Source);
    String Measured = Reading("SELECT V, NULL AS Z FROM " + Source);
    // The measured reading has one field more (Z).
    size_t At = Measured.rfind("fields ");
    if (At != String::npos) Measured = Measured.substr(0, At) + "fields " + IntToStr(StrToInt(Measured.substr(At + 7)) - 1);
    EXPECT_EQ(Once, Measured);
  };
  int N = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(String(C.Decl) + " " + C.Values);
    String Table = "r" + IntToStr(++N);
    Db->Execute("CREATE TABLE " + Table + " (V " + C.Decl + ")");
    Db->Execute("INSERT INTO " + Table + " (V) VALUES " + C.Values);
    Compare(Table + " ORDER BY rowid");
  }
  // The columns of a union take the declared types of its first select.
  Db->Execute("CREATE TABLE u1 (V VARCHAR(3))");
  Db->Execute("CREATE TABLE u2 (V INTEGER)");
  Db->Execute("INSERT INTO u1 VALUES ('abc')");
  Db->Execute("INSERT INTO u2 VALUES (123456), (2.5)");
  for (const char* Sql : {"SELECT V FROM u1 UNION ALL SELECT V FROM u2", "SELECT V FROM u2 UNION ALL SELECT V FROM u1"}) {
    SCOPED_TRACE(Sql);
    Compare(String("(") + Sql + ") ORDER BY 1");
  }
}

TEST_F(ReviewQueryOnePassTest, AnOpenThatStartsOverFiresItsEventsOnceAndKeepsItsParameters) {
  Db->Execute("CREATE TABLE big (K INTEGER, V VARCHAR(4))");
  Db->Execute("BEGIN");
  for (int I = 0; I < 2000; ++I) Db->Execute("INSERT INTO big VALUES (" + IntToStr(I % 2) + ", 'ab')");
  // The one value the declared width does not keep is in the last row.
  Db->Execute("INSERT INTO big VALUES (1, 'abcdefgh')");
  Db->Execute("COMMIT");
  for (bool Uni : {false, true}) {
    SCOPED_TRACE(Uni ? "unidirectional" : "both ways");
    TQuery Q(nullptr);
    Q.SetDatabaseName(Db->DatabaseName());
    Q.SQL()->SetText("SELECT V FROM big WHERE K = :k ORDER BY rowid");
    Q.SetUniDirectionalValue(Uni);
    Q.SetRequestLive(true);
    Q.ParamByName("k")->SetAsInteger(1);
    int Before = 0, After = 0;
    Integer FieldsAtAfter = -1;
    Q.BeforeOpen = TDataSetNotifyEvent([&](TDataSet*) { ++Before; });
    Q.AfterOpen = TDataSetNotifyEvent([&](TDataSet* D) {
      ++After;
      FieldsAtAfter = D->FieldCount();
    });
    Q.Open();
    EXPECT_EQ(Before, 1);
    EXPECT_EQ(After, 1);
    EXPECT_EQ(FieldsAtAfter, 1);
    ASSERT_EQ(Q.FieldCount(), 1);
    EXPECT_EQ(Q.FieldByName("V")->Size(), 8);
    int Rows = 0;
    String Last;
    for (; !Q.Eof(); Q.Next()) {
      ++Rows;
      Last = Q.FieldByName("V")->AsString();
    }
    EXPECT_EQ(Rows, 1001);
    EXPECT_EQ(Last, "abcdefgh");
    // Read again with another parameter: the width is measured anew.
    Q.Close();
    Q.ParamByName("k")->SetAsInteger(0);
    Q.Open();
    EXPECT_EQ(Before, 2);
    EXPECT_EQ(After, 2);
    EXPECT_EQ(Q.FieldByName("V")->Size(), 4);
  }
}

TEST_F(ReviewQueryOnePassTest, ATableFollowsAMasterQueryWhoseOpenStartedOver) {
  // The master's key column holds a real: its open starts over at FLOAT.
  Db->Execute("CREATE TABLE heads (Id INTEGER, Name VARCHAR(3))");
  Db->Execute("INSERT INTO heads VALUES (1, 'a'), (2, 'b'), (2.5, 'c')");
  auto Detail = NewTable("lines");
  Detail->FieldDefs()->Add("Head", ftFloat);
  Detail->FieldDefs()->Add("Item", ftString, 10);
  Detail->IndexDefs()->Add("ByHead", "Head", {});
  Detail->CreateTable();
  Db->Execute("INSERT INTO lines VALUES (1, 'pen'), (2, 'ink'), (2.5, 'cap')");
  TQuery Master(nullptr);
  Master.SetDatabaseName(Db->DatabaseName());
  Master.SQL()->SetText("SELECT Id, Name FROM heads ORDER BY Id");
  TDataSource Src(nullptr);
  Src.SetDataSet(&Master);
  Detail->SetIndexName("ByHead");
  Detail->SetMasterSource(&Src);
  Detail->SetMasterFields("Id");
  Detail->Open();
  Master.Open();
  EXPECT_EQ(Master.FieldByName("Id")->DataType(), ftFloat);
  EXPECT_EQ(Column(Detail.get(), "Item"), "pen");
  Master.Last();
  EXPECT_EQ(Column(Detail.get(), "Item"), "cap");
  Master.Close();
  Master.Open();
  Master.Next();
  EXPECT_EQ(Column(Detail.get(), "Item"), "ink");
}

TEST_F(ReviewQueryOnePassTest, AValueNoFieldCanHoldIsReportedWithItsRow) {
  // The first column of a query is a value, not the row: the message names
  // the row the value is in (for a table, its rowid).
  Db->Execute("CREATE TABLE wide (Name VARCHAR(5), N INT)");
  Db->Execute("INSERT INTO wide VALUES ('a', 1), ('b', 3000000000)");
  String Message = Reading("SELECT N AS V, Name FROM wide ORDER BY rowid");
  EXPECT_NE(Message.find("\"3000000000\" in row 2"), String::npos) << Message;
  Db->Execute("CREATE TABLE days2 (D DATE)");
  Db->Execute("INSERT INTO days2 (rowid, D) VALUES (7, '2024-01-01'), (9, 'soon')");
  Message = Reading("SELECT D AS V FROM days2 ORDER BY rowid");
  EXPECT_NE(Message.find("\"soon\" in row 2"), String::npos) << Message;
  auto T = NewTable("days2");
  try {
    T->Open();
    ADD_FAILURE() << "opened";
  } catch (EDBEngineError& E) {
    EXPECT_NE(String(E.Message()).find("\"soon\" in row 9"), String::npos) << E.Message();
  }
}

TEST_F(ReviewQueryOnePassTest, AFilterMeetsTheFieldsOfTheOpenThatFinished) {
  // V is declared a number but holds text: its field ends up a string.
  Db->Execute("CREATE TABLE tags (V INTEGER)");
  Db->Execute("INSERT INTO tags VALUES (1), ('abc'), ('abd')");
  for (const char* Extra : {"", ", NULL AS Z"}) {
    SCOPED_TRACE(Extra);
    TQuery Q(nullptr);
    Q.SetDatabaseName(Db->DatabaseName());
    Q.SQL()->SetText(String("SELECT V") + Extra + " FROM tags ORDER BY rowid");
    Q.SetFilter("V = 'abc'");
    Q.SetFiltered(true);
    EXPECT_NO_THROW(Q.Open());
    if (Q.Active()) { EXPECT_EQ(Column(&Q, "V"), "abc"); }
  }
  // Where the values keep to the number, the filter is still refused.
  Db->Execute("CREATE TABLE counts (V INTEGER)");
  Db->Execute("INSERT INTO counts VALUES (1), (2)");
  TQuery Q(nullptr);
  Q.SetDatabaseName(Db->DatabaseName());
  Q.SQL()->SetText("SELECT V FROM counts");
  Q.SetFilter("V = 'abc'");
  Q.SetFiltered(true);
  EXPECT_THROW(Q.Open(), EDatabaseError);
  EXPECT_FALSE(Q.Active());
  Q.SetFilter("V = 2");
  Q.Open();
  EXPECT_EQ(Column(&Q, "V"), "2");
}

}  // namespace engtest
