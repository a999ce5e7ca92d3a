// The script component on the embedded engine: statements run in order,
// the script's own commands, AutoDDL, and what OnParse is shown.
#include "KxOspreyScript.h"
#include "KxOspreyService.h"
#include "MetaTestSupport.h"

namespace kx::test {
namespace {

// Runs short scripts through the script component against a scratch database and checks what
// OnParse reports and what the database holds afterwards. The fixture keeps one database,
// transaction and component for a whole test, so AutoDDL and an open transaction carry over from
// one Run to the next. Effects are mostly read back through a second transaction, which sees
// committed work only. The password cases need no database, as they split and mask text directly,
// and the form test copies components through their streamed form.
class ScriptComponentTest : public ComponentTest {
 protected:
  // The links are made from the database to the transaction to the script. A script without a
  // transaction raises, as the Lone component below shows.
  void SetUp() override {
    ComponentTest::SetUp();
    D = MakeDatabase("script");
    Tr = new TKxOspreyTransaction(Host.get());
    Tr->SetDataBase(D);
    S = new TKxOspreyScript(Host.get());
    S->SetTransaction(Tr);
  }
  // Replaces the previous script instead of adding to it. An exception from ExecuteScript passes
  // to the caller, which the failure tests rely on.
  void Run(const String& Text) {
    S->GetScript()->SetText(Text);
    S->ExecuteScript();
  }
  // Whether the table exists, seen from a transaction of its own.
  bool TableExists(const String& Name) {
    // A separate transaction does not see what Tr has left uncommitted, so a true result means the
    // table was committed. Query and transaction have no owner and end with this scope, the query
    // first.
    TKxOspreyTransaction T(nullptr);
    T.SetDataBase(D);
    TKxOspreyQuery Q(nullptr);
    Q.SetTransaction(&T);
    // Firebird stores unquoted names in upper case, so Name must be given that way. It goes into
    // the literal as it is and must hold no quote.
    Q.GetSQL()->SetText("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + Name + "'");
    Q.Open();
    const bool R = Q.GetFields()->GetAsInteger(0) == 1;
    Q.Close(etmCommit);
    return R;
  }
  TKxOspreyDataBase* D = nullptr;
  TKxOspreyTransaction* Tr = nullptr;
  TKxOspreyScript* S = nullptr;
};

TEST_F(ScriptComponentTest, StatementsRunInOrderWithBodiesAndTwoOnALine) {
  std::vector<std::pair<Integer, Integer>> Seen;
  std::vector<String> Texts;
  // The handler keeps references to these locals, so no script may run through S once the test
  // body has ended.
  S->OnParse = [&](TObject*, TSQLNodeType, const String& Text, Integer Pos, Integer Count) {
    Seen.emplace_back(Pos, Count);
    Texts.push_back(Text);
  };
  // Six statements, though there are more semicolons: the two between BEGIN and END belong to the
  // procedure and must not split it.
  Run("CREATE TABLE A (X INTEGER); CREATE TABLE B (Y INTEGER);\n"
      "/* a comment */ INSERT INTO A VALUES (1);\n"
      "CREATE PROCEDURE P (V INTEGER) RETURNS (W INTEGER) AS\n"
      "BEGIN\n  W = :V + 1;\n  SUSPEND;\nEND;\n"
      "INSERT INTO B SELECT W FROM P(41);\n"
      "COMMIT;");
  ASSERT_EQ(Seen.size(), 6u);
  // Pos counts from 0 and Count is the total from the first call on, so the calls come as (0, 6),
  // (1, 6) and so on up to (5, 6).
  for (Integer i = 0; i < 6; ++i) EXPECT_EQ(Seen[size_t(i)], std::make_pair(i, Integer(6)));
  // Two statements on one line are two texts, each run on its own.
  EXPECT_EQ(Trim(Texts[0]), "CREATE TABLE A (X INTEGER);");
  EXPECT_EQ(Trim(Texts[1]), "CREATE TABLE B (Y INTEGER);");
  EXPECT_FALSE(Tr->GetInTransaction());
  TKxOspreyQuery Q(nullptr);
  Q.SetTransaction(Tr);
  // The 42 is P(41), so the procedure was already in place when the INSERT selected from it.
  Q.GetSQL()->SetText("SELECT (SELECT X FROM A), (SELECT Y FROM B) FROM RDB$DATABASE");
  Q.Open();
  EXPECT_EQ(Q.GetFields()->GetAsInteger(0), 1);
  EXPECT_EQ(Q.GetFields()->GetAsInteger(1), 42);
  Q.Close(etmCommit);
}

TEST_F(ScriptComponentTest, EmptyScriptsAndParseErrorsRunNothing) {
  // The last text begins with a valid statement. It must not run either, so the whole text has to
  // be parsed before the first statement is executed.
  for (const char* Text : {"", "/* only a comment */\n", "CREATE TABLE OK1 (X INTEGER);\nCREATE TABLE (;"}) {
    SCOPED_TRACE(Text);
    EXPECT_THROW(Run(Text), EOspreyParser);
  }
  EXPECT_FALSE(TableExists("OK1"));
}

TEST_F(ScriptComponentTest, AutoDDLCommitsEachDefinitionOrLeavesThemToRollback) {
  Run("CREATE TABLE T1 (X INTEGER);");
  EXPECT_FALSE(Tr->GetInTransaction());
  EXPECT_TRUE(TableExists("T1"));
  // With AutoDDL off the CREATE stays in the open transaction and ROLLBACK takes it back. The
  // setting outlives the script that made it.
  Run("set autoddl off;\nCREATE TABLE T2 (X INTEGER);\nROLLBACK;");
  EXPECT_FALSE(S->AutoDDL);
  EXPECT_FALSE(TableExists("T2"));
  Run("SET AUTODDL on;");
  EXPECT_TRUE(S->AutoDDL);
  try {
    Run("SET AUTODDL yes;");
    ADD_FAILURE();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "\"SET AUTODDL\" must be \"ON\" or \"OFF\"");
  }
  EXPECT_TRUE(S->AutoDDL);
}

TEST_F(ScriptComponentTest, SetCommandsChangeTheDatabaseOrRaise) {
  Run("SET NAMES win1251;");
  EXPECT_EQ(D->GetCharacterSet(), csWIN1251);
  Run("SET SQL DIALECT 1;");
  EXPECT_EQ(D->GetSQLDialect(), 1);
  const std::pair<const char*, const char*> Bad[] = {{"SET NAMES KLINGON;", "Parse error: SET NAMES"},
                                                     {"SET SQL DIALECT 1.5;", "Parse error: SET SQL DIALECT"}};
  // Handlers are tried in order: a parser error is accepted with any text, while another Exception
  // must carry exactly the listed message. A run that raises nothing fails the test.
  for (const auto& [Text, Message] : Bad) {
    try {
      Run(Text);
      ADD_FAILURE() << Text;
    } catch (const EOspreyParser&) {
      // The grammar itself may refuse the value; nothing ran either way.
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), Message);
    }
  }
  TKxOspreyScript Lone(nullptr);
  Lone.GetScript()->SetText("COMMIT;");
  try {
    Lone.ExecuteScript();
    ADD_FAILURE();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Transaction not assigned.");
  }
}

TEST_F(ScriptComponentTest, ConnectAndCreateDatabaseTakeTheirSettingsAndHideThePassword) {
  const String Other = PathOf("scriptnew");
  Files.push_back(Other);
  // CREATE DATABASE refuses an existing file, so one left by an earlier run has to go first.
  std::filesystem::remove(Other);
  std::vector<String> Texts;
  S->OnParse = [&](TObject*, TSQLNodeType, const String& Text, Integer, Integer) { Texts.push_back(Text); };
  // CREATE DATABASE moves D to the new file, so NEWT lands there; CONNECT moves it back before
  // OLDT is made. A doubled quote stands for one, which makes the second password an'other.
  Run("CREATE DATABASE '" + Other + "' USER 'SYSDBA' PASSWORD 'it''s secret';\n"
      "CREATE TABLE NEWT (X INTEGER);\n"
      "CONNECT '" + D->GetDatabaseName() + "' USER 'SYSDBA' PASSWORD 'an''other';\n"
      "CREATE TABLE OLDT (X INTEGER);");
  EXPECT_EQ(D->GetPassWord(), "an'other");
  EXPECT_EQ(D->GetUserName(), "SYSDBA");
  EXPECT_TRUE(D->GetConnected());
  EXPECT_TRUE(TableExists("OLDT"));
  EXPECT_FALSE(TableExists("NEWT"));
  ASSERT_EQ(Texts.size(), 4u);
  for (const String& T : Texts) EXPECT_EQ(T.find("secret"), String::npos) << T;
  // Index 2 is the CONNECT statement. The search uses the doubled quote, the spelling the password
  // has in the script text.
  EXPECT_EQ(Texts[2].find("an''other"), String::npos);
  EXPECT_NE(Texts[2].find("PASSWORD '****'"), String::npos) << Texts[2];
  // NEWT went into the database the script created.
  D->SetConnected(false);
  D->SetDatabaseName(Other);
  D->SetConnected(true);
  EXPECT_TRUE(TableExists("NEWT"));
}

// The password never reaches OnParse, however the statement places it.
TEST(ScriptPasswords, EveryPlaceOfThePasswordIsMasked) {
  // Neither a comment or line break before the literal nor a clause after it may hide the
  // password. In the third case the same literal also names the database, and the check below
  // wants no trace of it, so that one has to be masked too.
  const char* const Cases[] = {
      "CONNECT 'db.fdb' USER 'SYSDBA' PASSWORD /* the secret: */ 'hush';",
      "CONNECT 'db.fdb' USER 'SYSDBA' PASSWORD\n-- below\n'hush';",
      "CONNECT 'hush' USER 'SYSDBA' PASSWORD 'hush';",
      "CREATE DATABASE 'db.fdb' USER 'SYSDBA' PASSWORD /**/'hush' PAGE_SIZE 4096;",
  };
  for (const char* Text : Cases) {
    const TSQLScriptParts Parts = SplitSQLScript(Text);
    ASSERT_EQ(Parts.Texts.size(), 1u) << Text;
    const String Shown = MaskScriptPasswords(Parts.Root->GetNodeArg(0), Parts.Texts[0]);
    EXPECT_EQ(Shown.find("hush"), String::npos) << Shown;
    EXPECT_NE(Shown.find("'****'"), String::npos) << Shown;
  }
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST(ScriptAndServiceForms, PublishedValuesSurviveAFormAndPasswordsStayOut) {
  // Reading a form creates its components by class name, so the classes must be registered before
  // RoundTrip.
  RegisterClasses({TKxOspreyScript::StaticClass(), TKxOspreyRestore::StaticClass(), TKxOspreyBackup::StaticClass()});
  TOspreyHost Host(nullptr);
  Host.SetName("Host");
  auto* S = new TKxOspreyScript(&Host);
  S->SetName("Script");
  S->AutoDDL = false;
  S->GetScript()->SetText("CREATE TABLE T (X INTEGER);\nCOMMIT;");
  auto* R = new TKxOspreyRestore(&Host);
  R->SetName("Restore");
  // This differs from the default checked in the last line, so finding it in the copy shows that
  // it was streamed and not just set by the constructor.
  R->Options = TRestoreOptions{roReplace};
  R->PageSize = 8192;
  R->SetPassWord("hidden");
  R->GetBackupFiles()->Add("/b/x.fbk");
  auto* B = new TKxOspreyBackup(&Host);
  B->SetName("Backup");
  String Text;
  auto Copy = RoundTrip(&Host, true, &Text);
  EXPECT_EQ(Text.find("hidden"), String::npos);
  auto* S2 = dynamic_cast<TKxOspreyScript*>(Copy->FindComponent("Script"));
  auto* R2 = dynamic_cast<TKxOspreyRestore*>(Copy->FindComponent("Restore"));
  auto* B2 = dynamic_cast<TKxOspreyBackup*>(Copy->FindComponent("Backup"));
  // dynamic_cast gives null for a component that is absent or of another class, so this must hold
  // before the pointers are used.
  ASSERT_TRUE(S2 && R2 && B2);
  EXPECT_FALSE(S2->AutoDDL);
  EXPECT_EQ(S2->GetScript()->Text(), S->GetScript()->Text());
  EXPECT_EQ(R2->Options, TRestoreOptions{roReplace});
  EXPECT_EQ(R2->PageSize, 8192u);
  EXPECT_EQ(R2->GetPassWord(), "");
  EXPECT_EQ(R2->GetBackupFiles()->Text(), R->GetBackupFiles()->Text());
  EXPECT_EQ(B2->Options, TBackupOptions{});
  EXPECT_EQ(TKxOspreyRestore(nullptr).Options, TRestoreOptions{roCreateNewDB});
}

// A SELECT in a script runs as a query; a failing statement stops the run
// and leaves what ran before it in the transaction.
TEST_F(ScriptComponentTest, SelectRunsAndAFailureKeepsWhatRan) {
  S->AutoDDL = true;
  Run("CREATE TABLE R (X INTEGER);\n"
      "INSERT INTO R VALUES (1);\n"
      "SELECT X FROM R;\n"
      "INSERT INTO R VALUES (2);");
  // The SELECT names an unknown column and fails after 3 went in, so 4 is not reached. Had it run,
  // the count below would be 4 and the sum 10.
  EXPECT_THROW(Run("INSERT INTO R VALUES (3);\nSELECT NOPE FROM R;\nINSERT INTO R VALUES (4);"), EOspreyError);
  ASSERT_TRUE(Tr->GetInTransaction());
  Tr->Commit();
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(D);
  TKxOspreyQuery Q(nullptr);
  Q.SetTransaction(&T);
  Q.GetSQL()->SetText("SELECT COUNT(*), SUM(X) FROM R");
  Q.Open();
  EXPECT_EQ(Q.GetFields()->GetAsInteger(0), 3);
  EXPECT_EQ(Q.GetFields()->GetAsInteger(1), 6);  // rows 1, 2 and 3
  Q.Close(etmCommit);
}

// Firebird 3's sets by name: SET NAMES takes them, and a database made under
// such a set has it.
TEST_F(ScriptComponentTest, Firebird3CharacterSets) {
  for (const char* Name : {"UTF8", "win1258", "KOI8R", "GB18030"}) {
    Run(String("SET NAMES ") + Name + ";");
    EXPECT_EQ(String(CharacterSetStr[D->GetCharacterSet()]), UpperCase(Name));
  }
  auto* U = new TKxOspreyDataBase(Host.get());
  U->SetDatabaseName(PathOf("utf8db"));
  Files.push_back(U->GetDatabaseName());
  std::filesystem::remove(U->GetDatabaseName());
  U->SetUserName("SYSDBA");
  // The set is chosen before CreateDatabase because the new database takes its default character
  // set from it.
  U->WriteParamString("lc_ctype", "UTF8");
  EXPECT_EQ(U->GetCharacterSet(), csUTF8);
  U->CreateDatabase(4096);
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(U);
  TKxOspreyQuery Q(nullptr);
  Q.SetTransaction(&T);
  Q.GetSQL()->SetText("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE");
  Q.Open();
  EXPECT_EQ(Q.GetFields()->GetAsString(0), "UTF8");
  Q.Close(etmCommit);
  // A set the client does not know makes no database of another set.
  auto* K = new TKxOspreyDataBase(Host.get());
  K->SetDatabaseName(PathOf("klingon"));
  Files.push_back(K->GetDatabaseName());
  K->SetUserName("SYSDBA");
  K->WriteParamString("lc_ctype", "KLINGON");
  EXPECT_THROW(K->CreateDatabase(4096), Exception);
  EXPECT_FALSE(std::filesystem::exists(K->GetDatabaseName()));
}

}  // namespace
}  // namespace kx::test
