// Review probes of the query with macros (quotes, non-ASCII names, values
// that hold macro references, form files) and of the query thread (its form
// freed by the error handler, its dataset freed before it ran).
#include "DbEngineFixture.h"

#include <chrono>

#include "../platform/FormTextSupport.h"
#include "KxBDEQuery.h"
#include "KxBDESQLScript.h"
#include "KxBdeUtils.h"
#include "vcl/Forms.h"

namespace dbetest {
using namespace kx;

namespace {
template <class F>
bool ReviewThreadPump(F&& Done) {
  auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > Until) return false;
    CheckSynchronize(5);
  }
  return true;
}
}  // namespace

TEST(ReviewMacroText, QuotesNonAsciiAndValuesWithReferences) {
  struct TCase {
    const char* Pattern;
    std::vector<std::pair<const char*, const char*>> Values;
    const char* Names;
    const char* Expanded;
  };
  const TCase Cases[] = {
      {"select * from %Straße where %Größe", {{"Straße", "wege"}, {"Größe", "x > 1"}}, "Straße,Größe",
       "select * from wege where x > 1"},
      {"select 'it''s %no', %Col from t", {{"Col", "a"}}, "Col", "select 'it''s %no', a from t"},
      {"select \"%no\" || '%no' || %Col", {{"Col", "b"}}, "Col", "select \"%no\" || '%no' || b"},
      {"where %\"two words\" and %Next", {{"two words", "a = 'é'"}, {"Next", "b = 2"}}, "two words,Next",
       "where a = 'é' and b = 2"},
      {"select %A, %B", {{"A", "1"}, {"B", "%A + 1"}}, "A,B", "select 1, 1 + 1"},
      {"select %Self", {{"Self", "(%Self)"}}, "Self", "select (%Self)"},
      {"select 7 % 3, 100%%, %Col", {{"Col", "c"}}, "Col", "select 7 % 3, 100%%, c"},
      {"select %ab, %a from t", {{"ab", "x"}, {"a", "y"}}, "ab,a", "select x, y from t"},
      {"select * from %Schema.orders", {{"Schema", "main"}}, "Schema", "select * from main.orders"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Pattern);
    TKxQuery Q(nullptr);
    Q.SQL()->SetText(C.Pattern);
    String Names;
    for (Integer I = 0; I < Q.GetMacroCount(); ++I) Names += (Names.empty() ? "" : ",") + Q.Macros()->Items(I)->Name();
    EXPECT_EQ(Names, C.Names);
    for (auto& [N, V] : C.Values) Q.MacroByName(N)->SetAsString(V);
    EXPECT_EQ(Trim(Q.GetRealSQL()), C.Expanded);
  }
}

TEST(ReviewMacroText, FormFileKeepsMacroValuesAndScriptParams) {
  RegisterClasses({TKxQuery::StaticClass(), TKxSQLScript::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* Q = new TKxQuery(F.get());
  Q->SetName("Query1");
  Q->SQL()->SetText("select * from %Tab\nwhere %\"Name Filter\" and %Ünïcode");
  Q->MacroByName("Tab")->SetAsString("Straße");
  Q->MacroByName("Name Filter")->SetAsString("Name = 'O''Hara'\r\nor 1=1");
  Q->MacroByName("Ünïcode")->SetAsString("'%Tab'");
  auto* S = new TKxSQLScript(F.get());
  S->SetName("Script1");
  S->SQL()->SetText("update t set a = :A, b = :Bé where c = ':no'\n/\n");
  S->ParamByName("A")->SetAsString("x'y\"z");
  S->ParamByName("Bé")->SetAsFloat(2.5);
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    std::unique_ptr<TForm> Back;
    if (AsText) {
      Back = formtext::ReadForm(formtext::TextOf(F.get()));
    } else {
      TMemoryStream M;
      M.WriteComponent(F.get());
      M.SetPosition(0);
      Back.reset(CreateNewForm<TForm>(nullptr));
      M.ReadComponent(Back.get());
    }
    auto* Q2 = dynamic_cast<TKxQuery*>(Back->FindComponent("Query1"));
    ASSERT_NE(Q2, nullptr);
    ASSERT_EQ(Q2->GetMacroCount(), 3);
    EXPECT_EQ(Q2->MacroByName("Tab")->GetAsString(), "Straße");
    EXPECT_EQ(Q2->MacroByName("Name Filter")->GetAsString(), "Name = 'O''Hara'\r\nor 1=1");
    EXPECT_EQ(Q2->MacroByName("Ünïcode")->GetAsString(), "'%Tab'");
    auto* S2 = dynamic_cast<TKxSQLScript*>(Back->FindComponent("Script1"));
    ASSERT_NE(S2, nullptr);
    ASSERT_EQ(S2->GetParamsCount(), 2);
    EXPECT_EQ(S2->ParamByName("A")->GetAsString(), "x'y\"z");
    EXPECT_DOUBLE_EQ(S2->ParamByName("Bé")->GetAsFloat(), 2.5);
  }
}

// A macro switched off (ftUnknown) keeps its value "0=0"; reading that value
// back must not make it a string macro that is expanded again.
TEST(ReviewMacroText, SwitchedOffMacroStaysOffInTheFormFile) {
  RegisterClasses({TKxQuery::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* Off = new TKxQuery(F.get());
  Off->SetName("Query2");
  Off->SQL()->SetText("select %Keep from t");
  Off->MacroByName("Keep")->SetDataType(ftUnknown);
  ASSERT_EQ(Trim(Off->GetRealSQL()), "select %Keep from t");
  std::unique_ptr<TForm> Back = formtext::ReadForm(formtext::TextOf(F.get()));
  auto* Off2 = dynamic_cast<TKxQuery*>(Back->FindComponent("Query2"));
  ASSERT_NE(Off2, nullptr);
  EXPECT_EQ(Off2->MacroByName("Keep")->DataType(), ftUnknown);
  EXPECT_EQ(Trim(Off2->GetRealSQL()), "select %Keep from t");
}

// The query's own :name parameters and a script component's database
// come back from the form file too.
TEST(ReviewMacroText, FormFileKeepsQueryParamsAndDatabaseLinks) {
  RegisterClasses({TKxQuery::StaticClass(), TKxBDESQLScript::StaticClass(), TDatabase::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* D = new TDatabase(F.get());
  D->SetName("Base1");
  D->SetDatabaseName("ReviewFormBase");
  auto* Q = new TKxQuery(F.get());
  Q->SetName("Query1");
  Q->SetDatabaseName("ReviewFormBase");
  Q->SQL()->SetText("select * from people where Id = :Id and %Cond");
  ASSERT_NE(Q->Params()->FindParam("Id"), nullptr);
  Q->ParamByName("Id")->SetAsInteger(42);
  Q->MacroByName("Cond")->SetAsString("Town = 'Oslo'");
  auto* B = new TKxBDESQLScript(F.get());
  B->SetName("Bde1");
  B->SetDatabase(D);
  const String Stored = formtext::TextOf(F.get());
  F.reset();  // one database of that name at a time
  std::unique_ptr<TForm> Back = formtext::ReadForm(Stored);
  auto* Q2 = dynamic_cast<TKxQuery*>(Back->FindComponent("Query1"));
  ASSERT_NE(Q2, nullptr);
  ASSERT_NE(Q2->Params()->FindParam("Id"), nullptr);
  EXPECT_EQ(Q2->ParamByName("Id")->GetAsInteger(), 42);
  EXPECT_EQ(Q2->MacroByName("Cond")->GetAsString(), "Town = 'Oslo'");
  auto* B2 = dynamic_cast<TKxBDESQLScript*>(Back->FindComponent("Bde1"));
  ASSERT_NE(B2, nullptr);
  EXPECT_EQ(B2->Database(), Back->FindComponent("Base1"));
}

// A query stored open comes back open on its expanded text, with the
// macro values of the form file.
TEST(ReviewMacroText, QueryStoredOpenOpensWithItsMacros) {
  char Tmpl[] = "/tmp/kx-review-open-XXXXXX";
  ASSERT_NE(mkdtemp(Tmpl), nullptr);
  const String Folder = Tmpl;
  RegisterClasses({TKxQuery::StaticClass(), TDatabase::StaticClass()});
  Session()->AddStandardAlias("ReviewOpenAlias", Folder, "");
  String Stored;
  {
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* D = new TDatabase(F.get());
    D->SetName("Base1");
    D->SetDatabaseName("ReviewOpenBase");
    D->SetAliasName("ReviewOpenAlias");
    D->Open();
    D->Execute("CREATE TABLE people (Id INT, Name VARCHAR(20))");
    D->Execute("INSERT INTO people VALUES (1, 'Ann'), (2, 'Bob')");
    auto* Q = new TKxQuery(F.get());
    Q->SetName("Query1");
    Q->SetDatabaseName("ReviewOpenBase");
    Q->SQL()->SetText("select Name from people where %Cond");
    Q->MacroByName("Cond")->SetAsString("Id = 2");
    Q->Open();
    Stored = formtext::TextOf(F.get());
  }
  std::unique_ptr<TForm> Back;
  EXPECT_NO_THROW(Back = formtext::ReadForm(Stored)) << Stored;
  if (Back) {
    auto* Q2 = dynamic_cast<TKxQuery*>(Back->FindComponent("Query1"));
    ASSERT_NE(Q2, nullptr);
    EXPECT_EQ(Q2->MacroByName("Cond")->GetAsString(), "Id = 2");
    ASSERT_TRUE(Q2->Active());
    EXPECT_EQ(Q2->FieldByName("Name")->GetAsString(), "Bob");
  }
  Back.reset();
  Session()->DeleteAlias("ReviewOpenAlias");
  std::filesystem::remove_all(Folder);
}

TEST(ReviewMacroText, DefaultsAreNotWrittenAndComeBack) {
  RegisterClasses({TKxQuery::StaticClass(), TKxBDESQLScript::StaticClass(), TKxCloneDataset::StaticClass(),
                   TKxCloneDbDataset::StaticClass(), TKxCloneTable::StaticClass(), TKxSQLScript::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  (new TKxQuery(F.get()))->SetName("Q");
  (new TKxBDESQLScript(F.get()))->SetName("B");
  (new TKxCloneDataset(F.get()))->SetName("C1");
  (new TKxCloneDbDataset(F.get()))->SetName("C2");
  (new TKxCloneTable(F.get()))->SetName("C3");
  const String Text = formtext::TextOf(F.get());
  for (const char* Name : {"MacroChar", "Commit", "ReadOnly", "AboutQuill", "Database ="})
    EXPECT_EQ(Text.find(Name), String::npos) << Name << " in\n" << Text;
  std::unique_ptr<TForm> Back = formtext::ReadForm(Text);
  auto* Q = dynamic_cast<TKxQuery*>(Back->FindComponent("Q"));
  ASSERT_NE(Q, nullptr);
  EXPECT_EQ(Q->MacroChar(), '%');
  EXPECT_EQ(Q->GetMacroCount(), 0);
  EXPECT_EQ(Q->OpenStatus(), qsFailed);
  auto* B = dynamic_cast<TKxBDESQLScript*>(Back->FindComponent("B"));
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->Commit(), ctNone);
  EXPECT_EQ(B->Database(), nullptr);
  auto* C1 = dynamic_cast<TKxCloneDataset*>(Back->FindComponent("C1"));
  ASSERT_NE(C1, nullptr);
  EXPECT_FALSE(C1->ReadOnly());
  EXPECT_FALSE(C1->Active());
}

using ReviewThreadTest = DbEngineTest;

// The database (not the dataset) is freed while a table opens in the
// worker: the run is stopped and waited for, the controls come back.
TEST_F(ReviewThreadTest, FreeingTheDatabaseStopsTheRun) {
  auto* Base = new TDatabase(nullptr);
  Base->SetDatabaseName("ReviewThreadBase");
  Base->SetDirectory(Dir);
  Base->Open();
  Base->Execute("CREATE TABLE big (x INT)");
  auto T = std::make_unique<TTable>(nullptr);
  T->SetDatabaseName(Base->DatabaseName());
  T->SetTableName("big");
  std::atomic<bool> Started{false};
  T->BeforeOpen = TDataSetNotifyEvent([&](TDataSet*) { Started = true; });
  TExceptionEvent Saved = Application->OnException;
  Application->OnException = TExceptionEvent([&](TObject*, Exception*) {});
  new TKxQueryThread(T.get(), rqOpen, false, false);
  ASSERT_TRUE(ReviewThreadPump([&] { return Started.load(); }));
  delete Base;
  EXPECT_FALSE(T->Active());
  ASSERT_TRUE(ReviewThreadPump([&] { return !T->ControlsDisabled(); }));
  for (int I = 0; I < 20; ++I) CheckSynchronize(5);
  Application->OnException = Saved;
  T.reset();
}

// A prepared query whose open fails while it reads (here an integer
// overflow) stays on its database's list as long as it is prepared, so the
// database freed first lets it go and freeing the query then touches
// nothing freed. The query thread meets this when its run is stopped by
// freeing the database.
TEST_F(ReviewThreadTest, PreparedQueryWhoseOpenFailedOutlivesItsDatabase) {
  auto* Base = new TDatabase(nullptr);
  Base->SetDatabaseName("ReviewPreparedBase");
  Base->SetDirectory(Dir);
  Base->Open();
  auto Q = std::make_unique<TQuery>(nullptr);
  Q->SetDatabaseName("ReviewPreparedBase");
  Q->SQL()->SetText("select abs(-9223372036854775807 - 1) as a");
  EXPECT_ANY_THROW(Q->Open());
  delete Base;
  Q.reset();
}

// The error handler frees the form that owns the query and its database:
// the thread ends without touching either (sanitizers watch).
TEST_F(ReviewThreadTest, HandlerFreesTheFormOwningQueryAndDatabase) {
  TExceptionEvent Saved = Application->OnException;
  TForm* Form = CreateNewForm<TForm>(nullptr);
  auto* Base = new TDatabase(Form);
  Base->SetDatabaseName("ReviewThreadDb" + std::to_string(Counter()));
  Base->SetDirectory(Dir);
  Base->Open();
  auto* Q = new TKxQuery(Form);
  Q->SetDatabaseName(Base->DatabaseName());
  Q->SQL()->SetText("select * from %Tab");
  Q->MacroByName("Tab")->SetAsString("nowhere");
  int Seen = 0;
  bool SenderWasQuery = false;
  Application->OnException = TExceptionEvent([&](TObject* Sender, Exception*) {
    ++Seen;
    SenderWasQuery = Sender == Q;
    delete Form;
    Form = nullptr;
  });
  new TKxQueryThread(Q, rqOpen, true, false);
  ASSERT_TRUE(ReviewThreadPump([&] { return Form == nullptr; }));
  // Let the thread end and free itself.
  for (int I = 0; I < 40; ++I) CheckSynchronize(5);
  Application->OnException = Saved;
  EXPECT_EQ(Seen, 1);
  EXPECT_TRUE(SenderWasQuery);
}

// A thread made suspended and never started, then its dataset freed: it
// does no work and lets the dataset go.
TEST_F(ReviewThreadTest, SuspendedThreadOfAFreedDataSetDoesNothing) {
  People({{1, "Ann", "Oslo"}});
  auto Q = std::make_unique<TKxQuery>(nullptr);
  Q->SetDatabaseName(Db->DatabaseName());
  Q->SQL()->SetText("delete from people");
  new TKxQueryThread(Q.get(), rqExecute, false, true);
  EXPECT_TRUE(Q->ControlsDisabled());
  Q.reset();
  for (int I = 0; I < 40; ++I) CheckSynchronize(5);
  EXPECT_EQ(Value("select count(*) from people"), "1");
}

}  // namespace dbetest
