// The query with macros: scanning, expansion, running on real tables,
// open-or-execute and direct execution, and the components' form files.
#include "DbEngineFixture.h"

#include "../platform/FormTextSupport.h"
#include "KxBDEMove.h"
#include "KxBDEQuery.h"
#include "KxBDESQLScript.h"
#include "KxBdeUtils.h"
#include "vcl/Forms.h"

namespace dbetest {
using namespace kx;

using MacroQueryTest = DbEngineTest;

namespace {
// Setting the text fills the macro list, so callers can use MacroByName at once. The query is
// returned closed and belongs to the caller.
std::unique_ptr<TKxQuery> MacroQuery(const String& DbName, const String& Pattern) {
  auto Q = std::make_unique<TKxQuery>(nullptr);
  Q->SetDatabaseName(DbName);
  Q->SQL()->SetText(Pattern);
  return Q;
}

// The names come in list order, joined with commas, so one string checks count, order and
// spelling.
String MacroNames(TKxQuery* Q) {
  String R;
  for (Integer I = 0; I < Q->GetMacroCount(); ++I) R += (R.empty() ? "" : ",") + Q->Macros()->Items(I)->Name();
  return R;
}
}  // namespace

TEST(DbEngineMacroScan, NamesFoundAndTextRewritten) {
  struct TCase {
    const char* Text;
    bool Macro;
    char Marker;
    const char* Names;
    const char* Rewritten;
  };
  // A name is listed once however often it occurs, and case is ignored: "%Tab %tab %Tab" gives one
  // entry but three question marks. Text in single quotes is left alone, a doubled marker shrinks
  // to one, and a zero marker switches the scan off.
  const TCase Cases[] = {
      {"select * from %Tab where %Cond", true, '%', "Tab,Cond", "select * from ? where ?"},
      {"%Tab %tab %Tab", true, '%', "Tab", "? ? ?"},
      {"a %% b", true, '%', "", "a % b"},
      {"x = '100%done' and %C", true, '%', "C", "x = '100%done' and ?"},
      {"%Schema.orders", true, '%', "Schema", "?.orders"},
      {"%\"two words\" x", true, '%', "two words", "? x"},
      {"select 7 % 3, 8 %", true, '%', "", "select 7 % 3, 8 %"},  // no name after the marker
      {"where a = :A and b = ':B' and c = :C", false, ':', "A,C", "where a = ? and b = ':B' and c = ?"},
      {"anything %x", true, '\0', "", "anything %x"},
  };
  for (const TCase& C : Cases) {
    TParams List(nullptr);
    // The scan rewrites its text in place, so it works on a copy and C.Text stays as written for
    // the messages.
    String Text = C.Text;
    // With the dot passed here, the name in %Schema.orders ends before it, and ".orders" stays in
    // the text.
    CreateQueryParams(&List, Text, C.Macro, C.Marker, ".");
    String Names;
    for (Integer I = 0; I < List.Count(); ++I) Names += (Names.empty() ? "" : ",") + List.Items(I)->Name();
    EXPECT_EQ(Names, C.Names) << C.Text;
    EXPECT_EQ(Text, C.Rewritten) << C.Text;
    if (C.Macro && List.Count()) {
      // A new macro starts as a condition that is true for every row, so a WHERE clause stays
      // valid before anyone fills it in.
      EXPECT_EQ(List.Items(0)->GetAsString(), "0=0");
      EXPECT_EQ(List.Items(0)->DataType(), ftString);
    }
    if (!C.Macro && List.Count()) {
      // An ordinary parameter gets no such default: its type stays open until a value or type is
      // set.
      EXPECT_EQ(List.Items(0)->DataType(), ftUnknown);
    }
  }
}

TEST(DbEngineMacroExpansion, ValuesGoWhereTheMacrosAreWritten) {
  struct TCase {
    const char* Pattern;
    std::vector<std::pair<const char*, const char*>> Values;
    const char* Expanded;
  };
  // Unlike the scan, expansion minds the case of a name: %tab stays as written when the listed
  // macro is Tab. A value is not searched again for its own name, since "(%a)" would then grow
  // without end. In the last case %second has to be replaced before %first, so that the %first it
  // brings in is also turned into 1.
  const TCase Cases[] = {
      {"select * from t where %Cond", {}, "select * from t where 0=0"},
      {"select %Cols from %Tab", {{"Cols", "a, b"}, {"Tab", "t"}}, "select a, b from t"},
      {"select * from %Schema.orders", {{"Schema", "main"}}, "select * from main.orders"},
      {"x = '%C' and %C", {{"C", "1=1"}}, "x = '%C' and 1=1"},
      {"%Tab and %tab", {{"Tab", "T"}}, "T and %tab"},
      {"a %%Tab %Tab", {{"Tab", "T"}}, "a %T T"},
      // A value holding its own macro is put in once.
      {"where %a", {{"a", "(%a)"}}, "where (%a)"},
      // A longer name first on the line does not hide the shorter one.
      {"%ab + %a", {{"a", "1"}, {"ab", "2"}}, "2 + 1"},
      // A name in quotes is replaced where it is written in quotes.
      {"where %\"my cond\"", {{"my cond", "z > 1"}}, "where z > 1"},
      // A value may hold macros made earlier.
      {"%first %second", {{"first", "1"}, {"second", "%first"}}, "1 1"},
  };
  for (const TCase& C : Cases) {
    // A new query for each case, because macros that keep their name also keep their value when
    // the text changes.
    TKxQuery Q(nullptr);
    Q.SQL()->SetText(C.Pattern);
    for (auto& [Name, V] : C.Values) Q.MacroByName(Name)->SetAsString(V);
    // The text of a string list ends with a line break, which Trim takes off before comparing.
    EXPECT_EQ(Trim(Q.GetRealSQL()), C.Expanded) << C.Pattern;
  }
}

TEST_F(MacroQueryTest, MacroQueriesRunOnTheTable) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Oslo"}});
  auto Q = MacroQuery(Db->DatabaseName(), "select %Cols from people where %Filter order by Id");
  Q->MacroByName("Cols")->SetAsString("Name");
  Q->Open();
  // Filter has not been set, so the statement runs with "where 0=0" and returns all three people.
  EXPECT_EQ(Column(Q.get()), "Ann,Bob,Cid");  // the default condition is always true
  Q->Close();
  Q->MacroByName("Filter")->SetAsString("Town = :Town");
  // The parameter :Town exists only inside the macro's value. Preparing expands the macros first,
  // and only then can ParamByName find it on the next line.
  Q->Prepare();
  Q->ParamByName("Town")->SetAsString("Oslo");
  Q->Open();
  EXPECT_EQ(Column(Q.get()), "Ann,Cid");

  // A new pattern keeps the values of the macros it still has.
  Q->Close();
  Q->SQL()->SetText("select %Cols from people where Id > %Min");
  EXPECT_EQ(MacroNames(Q.get()), "Cols,Min");
  EXPECT_EQ(Q->MacroByName("Cols")->GetAsString(), "Name");
  EXPECT_EQ(Q->MacroByName("Min")->GetAsString(), "0=0");
  // Filter is not in the new pattern, so its entry has gone along with its value.
  EXPECT_THROW(Q->MacroByName("Filter"), EDatabaseError);
  // The default condition makes no sense after "Id >", so this macro needs a value before the
  // open. With 1, rows 2 and 3 remain.
  Q->MacroByName("Min")->SetAsString("1");
  Q->Open();
  EXPECT_EQ(Column(Q.get()), "Bob,Cid");

  // Another marker rebuilds the list at once.
  Q->Close();
  Q->SQL()->SetText("select Name from people where Id = #Id");
  // While the marker was still %, the text held no macro. Changing the marker scans the same text
  // again and finds Id.
  Q->SetMacroChar('#');
  EXPECT_EQ(MacroNames(Q.get()), "Id");
  Q->MacroByName("Id")->SetAsString("2");
  Q->Open();
  EXPECT_EQ(Column(Q.get()), "Bob");

  // A pattern without macros runs as written.
  Q->Close();
  Q->SetMacroChar('%');
  Q->SQL()->SetText("select 7 % 3 as R");
  // The percent sign is the active marker again, but a space follows it, so it stays the remainder
  // operator and 7 % 3 gives 1.
  EXPECT_EQ(Q->GetMacroCount(), 0);
  Q->Open();
  EXPECT_EQ(Q->FieldByName("R")->GetAsInteger(), 1);
}

TEST_F(MacroQueryTest, OpenOrExecAndDirectExecution) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  T->Close();
  auto Q = MacroQuery(Db->DatabaseName(), "update people set Town = 'Bern' where %Cond");
  Q->MacroByName("Cond")->SetAsString("Id = 2");
  Q->OpenOrExec(true);
  // An update has no rows to show, so it is executed, and the query stays closed.
  EXPECT_EQ(Q->OpenStatus(), qsExecuted);
  EXPECT_FALSE(Q->Active());
  EXPECT_EQ(Value("select Town from people where Id = 2"), "Bern");

  Q->SQL()->SetText("select Name from people where %Cond");
  Q->OpenOrExec(true);
  EXPECT_EQ(Q->OpenStatus(), qsOpened);
  // Cond still holds "Id = 2" from the update, since the new pattern uses the same name.
  EXPECT_EQ(Column(Q.get()), "Bob");
  EXPECT_THROW(Q->ExecDirect(), EDatabaseError);  // open
  Q->Close();

  Q->SQL()->SetText("delete from people where %Cond");
  Q->ExecSQL();  // expands first
  // The kept condition removes only Bob. Ann is the one row left.
  EXPECT_EQ(Value("select count(*) from people"), "1");
  Q->SQL()->SetText("insert into people (Id, Name) values (5, 'Eve')");
  Q->ExecDirect();
  EXPECT_EQ(Q->OpenStatus(), qsExecuted);
  EXPECT_EQ(Value("select Name from people where Id = 5"), "Eve");
  Q->SQL()->Clear();
  EXPECT_THROW(Q->ExecDirect(), EDatabaseError);
  Q->SQL()->SetText("select nonsense from nowhere");
  EXPECT_THROW(Q->OpenOrExec(true), EDatabaseError);
  // The exception reaches the caller, but the status is set as well and can be read after it has
  // been caught.
  EXPECT_EQ(Q->OpenStatus(), qsFailed);

  // Writing the framework query's own text makes it the pattern.
  static_cast<TQuery*>(Q.get())->SQL()->SetText("select Name from people where %C");
  // The cast reaches the SQL property of the base class, which TKxQuery hides with its own. Text
  // written there must end up in the pattern and also rebuild the macro list.
  EXPECT_EQ(Trim(Q->SQL()->Text()), "select Name from people where %C");
  EXPECT_EQ(MacroNames(Q.get()), "C");
}

TEST(DbEngineFormFiles, ComponentsComeBackFromTheirFormFile) {
  RegisterClasses({TKxQuery::StaticClass(), TKxSQLScript::StaticClass(), TKxBDESQLScript::StaticClass(),
                   TKxTableShift::StaticClass(), TKxCloneDataset::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* Q = new TKxQuery(F.get());
  Q->SetName("Query1");
  // The marker comes before the text, so that &Tab is already a macro when its value is set below.
  Q->SetMacroChar('&');
  Q->SQL()->SetText("select * from &Tab where &Cond");
  Q->MacroByName("Tab")->SetAsString("orders");
  auto* S = new TKxSQLScript(F.get());
  S->SetName("Script1");
  S->SQL()->SetText("update t set a = :A\n/\n");
  S->ParamByName("A")->SetAsInteger(7);
  // This and the next settings differ from the defaults, because a default value may be left out
  // of the form file and would then prove nothing on return.
  S->SetTerm('#');
  S->SetSemicolonTerm(false);
  S->SetTransaction(true);
  auto* B = new TKxBDESQLScript(F.get());
  B->SetName("BdeScript1");
  B->Script()->SetText("select 1;");
  B->SetCommit(ctAll);
  auto* C = new TKxCloneDataset(F.get());
  C->SetName("Clone1");
  C->SetReadOnly(true);
  auto* M = new TKxTableShift(F.get());
  M->SetName("Shift1");
  M->Tables()->SetText("CUSTOMER\nORDERS\n");
  M->References()->SetText("ORDERS.CustNo = CUSTOMER.CustNo\n");
  M->SetTempTable("keys");
  M->SetProgress(true);

  // The form is stored as text here, so the test can look at what was written as well as at what
  // comes back.
  const String Stored = formtext::TextOf(F.get());
  EXPECT_EQ(Stored.find("from orders"), String::npos) << Stored;  // the pattern is kept, not its expansion
  std::unique_ptr<TForm> Back = formtext::ReadForm(Stored);
  auto* Q2 = dynamic_cast<TKxQuery*>(Back->FindComponent("Query1"));
  ASSERT_NE(Q2, nullptr);
  EXPECT_EQ(Q2->MacroChar(), '&');
  EXPECT_EQ(Trim(Q2->SQL()->Text()), "select * from &Tab where &Cond");
  EXPECT_EQ(Q2->MacroByName("Tab")->GetAsString(), "orders");
  // Cond was never set before storing and returns with the usual default, next to the stored value
  // of Tab.
  EXPECT_EQ(Q2->MacroByName("Cond")->GetAsString(), "0=0");
  // Expanding after the load shows that marker, pattern and macro values still fit together,
  // whatever order they were read in.
  EXPECT_EQ(Trim(Q2->GetRealSQL()), "select * from orders where 0=0");
  auto* S2 = dynamic_cast<TKxSQLScript*>(Back->FindComponent("Script1"));
  ASSERT_NE(S2, nullptr);
  EXPECT_EQ(S2->ParamByName("A")->GetAsInteger(), 7);
  EXPECT_EQ(S2->Term(), '#');
  EXPECT_FALSE(S2->SemicolonTerm());
  EXPECT_TRUE(S2->Transaction());
  auto* B2 = dynamic_cast<TKxBDESQLScript*>(Back->FindComponent("BdeScript1"));
  ASSERT_NE(B2, nullptr);
  EXPECT_EQ(B2->Commit(), ctAll);
  EXPECT_EQ(Trim(B2->Script()->Text()), "select 1;");
  auto* C2 = dynamic_cast<TKxCloneDataset*>(Back->FindComponent("Clone1"));
  ASSERT_NE(C2, nullptr);
  EXPECT_TRUE(C2->ReadOnly());
  auto* M2 = dynamic_cast<TKxTableShift*>(Back->FindComponent("Shift1"));
  ASSERT_NE(M2, nullptr);
  // Each line of the stored text is one table name, here CUSTOMER and ORDERS.
  EXPECT_EQ(M2->Tables()->Count(), 2);
  EXPECT_EQ(M2->TempTable(), "keys");
  EXPECT_TRUE(M2->Progress());

  // Defaults are not written.
  std::unique_ptr<TForm> Plain(CreateNewForm<TForm>(nullptr));
  (new TKxTableShift(Plain.get()))->SetName("S");
  (new TKxSQLScript(Plain.get()))->SetName("T");
  // Both components have only a name, so whatever else appears in this text was written in spite
  // of being at its default.
  String Text = formtext::TextOf(Plain.get());
  EXPECT_EQ(Text.find("TempTable"), String::npos) << Text;
  EXPECT_EQ(Text.find("SemicolonTerm"), String::npos) << Text;
  // This text would also be found inside "SemicolonTerm =", so its absence covers both properties.
  EXPECT_EQ(Text.find("Term ="), String::npos) << Text;
  EXPECT_NE(Text.find("Transaction = False"), String::npos) << Text;  // always written
  // The parameter list is written even though this script has no text and so no parameters.
  EXPECT_NE(Text.find("ParamData"), String::npos) << Text;
}

}  // namespace dbetest
