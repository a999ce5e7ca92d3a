// Batch moves with key-violation, problem and changed tables; aliases kept
// in the settings; primary indexes added to existing tables; server routines.
#include "EngineFixture.h"

#include <functional>
#include <optional>

#include "Registry.h"
#include "TypInfo.h"

namespace engtest {

using BatchTablesTest = EngineTest;

TEST_F(BatchTablesTest, RefusedAndChangedRecordsGoIntoTheirTables) {
  auto P = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", nullptr}});
  auto Dest = NewTable("dest");
  Dest->FieldDefs()->Add("Who", ftString, 20);
  Dest->FieldDefs()->Add("Town", ftString, 20, true);
  Dest->IndexDefs()->Add("", "Who", {ixPrimary});
  Dest->CreateTable();
  Db->Execute("INSERT INTO dest VALUES ('Ann', 'Bergen')");
  Db->Execute("CREATE TABLE keyviol (Old INT)");  // replaced by the move
  Db->Execute("INSERT INTO keyviol VALUES (7)");
  TBatchMove Move(nullptr);
  Move.SetSource(P.get());
  Move.SetDestination(Dest.get());
  Move.Mappings()->Add("Who=Name");
  Move.Mappings()->Add("Town");
  Move.SetKeyViolTableName("keyviol");
  Move.SetProblemTableName("problems.db");

  // Aborting at the clash leaves every file as it was, the old table too.
  EXPECT_EQ(EngineCode([&] { Move.Execute(); }), EngKeyViolation);
  EXPECT_EQ(Raw("SELECT group_concat(Old) FROM keyviol"), "7");
  EXPECT_EQ(Raw("SELECT count(*) FROM sqlite_master WHERE name = 'problems'"), "0");

  Move.SetAbortOnKeyViol(false);
  Move.SetAbortOnProblem(false);
  Move.Execute();
  EXPECT_EQ(Move.MovedCount(), 1);
  EXPECT_EQ(Move.KeyViolCount(), 1);
  EXPECT_EQ(Move.ProblemCount(), 1);  // Cid has no town: NOT NULL
  EXPECT_EQ(Raw("SELECT group_concat(Who || '@' || Town) FROM dest ORDER BY Who"), "Ann@Bergen,Bob@Rome");
  EXPECT_EQ(Raw("SELECT group_concat(Who || '@' || Town) FROM keyviol"), "Ann@Oslo");
  EXPECT_EQ(Raw("SELECT Who || '@' || ifnull(Town, '-') FROM problems"), "Cid@-");

  // Updates keep the records as they were before the change.
  TBatchMove Update(nullptr);
  Update.SetSource(P.get());
  Update.SetDestination(Dest.get());
  Update.Mappings()->Add("Who=Name");
  Update.Mappings()->Add("Town");
  Update.SetMode(batUpdate);
  Update.SetAbortOnProblem(false);
  Update.SetChangedTableName("changed");
  Update.Execute();
  EXPECT_EQ(Update.ChangedCount(), 2);
  EXPECT_EQ(Raw("SELECT group_concat(Who || '@' || Town) FROM (SELECT * FROM changed ORDER BY Who)"),
            "Ann@Bergen,Bob@Rome");
  EXPECT_EQ(Raw("SELECT Town FROM dest WHERE Who = 'Ann'"), "Oslo");

  // A side table may not be the destination.
  Update.SetChangedTableName("dest.db");
  EXPECT_THROW(Update.Execute(), EDatabaseError);
  EXPECT_EQ(Raw("SELECT count(*) FROM dest"), "2");
}

}  // namespace engtest

namespace engtest {

TEST_F(BatchTablesTest, SavedAliasesComeBackInANewSession) {
  // The settings of this test stay in memory and in its folder.
  struct TEnvKeep {
    const char* Name;
    std::optional<std::string> Old;
    TEnvKeep(const char* N, const String& V) : Name(N) {
      if (const char* O = std::getenv(N)) Old = O;
      setenv(N, V.c_str(), 1);
    }
    ~TEnvKeep() { Old ? (void)setenv(Name, Old->c_str(), 1) : (void)unsetenv(Name); }
  } Config("XDG_CONFIG_HOME", Dir);
  // The store is chosen now, before the sessions below use it: a variable
  // read only when the process first touched the settings, or a settings
  // file an earlier test loaded, would send the aliases to the user's file.
  struct TMemoryStore {
    bool Was = RegistryUsesMemoryStore();
    TMemoryStore() { RegistryUseMemoryStore(true); }
    ~TMemoryStore() { RegistryUseMemoryStore(Was); }
  } Memory;
  TSession A(nullptr);
  A.SetSessionName("CfgA");
  A.Open();
  TStringList P;
  P.Add("PATH=" + Dir);
  A.SetConfigMode({cfmPersistent});
  A.AddAlias("CfgSaved", "STANDARD", &P);
  A.SetConfigMode({cfmVirtual, cfmPersistent, cfmSession});  // the default: this session only
  A.AddAlias("CfgSessionOnly", "STANDARD", &P);
  A.SaveConfigFile();

  TSession B(nullptr);
  B.SetSessionName("CfgB");
  B.Open();
  EXPECT_TRUE(B.IsAlias("CfgSaved"));
  EXPECT_FALSE(B.IsAlias("CfgSessionOnly"));
  TStringList L;
  B.GetAliasParams("CfgSaved", &L);
  EXPECT_EQ(L.Values("PATH"), Dir);
  B.GetConfigParams("\\Aliases\\CfgSaved", "", &L);
  EXPECT_EQ(L.Values("TYPE"), "STANDARD");
  EXPECT_EQ(EngineCode([&] { B.GetConfigParams("\\Aliases", "Nope", &L); }), EngRecordNotFound);
  // Saving again without the alias drops it.
  A.DeleteAlias("CfgSaved");
  A.SaveConfigFile();
  TSession C(nullptr);
  C.SetSessionName("CfgC");
  C.Open();
  EXPECT_FALSE(C.IsAlias("CfgSaved"));
}

}  // namespace engtest

namespace engtest {

TEST_F(BatchTablesTest, APrimaryIndexAddedLaterKeepsRowsIndexesAndViews) {
  auto T = NewTable("loose");
  T->FieldDefs()->Add("Code", ftString, 10, true);
  T->FieldDefs()->Add("Qty", ftInteger);
  T->IndexDefs()->Add("ByQty", "Qty", {});
  T->CreateTable();
  Db->Execute("INSERT INTO loose VALUES ('b', 2), ('a', 1), ('c', 3)");
  Db->Execute("CREATE VIEW big AS SELECT Code FROM loose WHERE Qty > 1");
  T->Open();
  T->Last();
  TBookmark Mark = T->GetBookmark();  // 'c'
  T->AddIndex("", "Code", {ixPrimary, ixUnique});
  // The open table now keeps the primary order; bookmarks still hold.
  EXPECT_EQ(Names(T.get(), "Code"), "a,b,c");
  T->GotoBookmark(Mark);
  EXPECT_EQ(T->FieldByName("Code")->AsString(), "c");
  EXPECT_TRUE(T->FindKey({"b"}));
  EXPECT_EQ(Raw("SELECT group_concat(Code) FROM big"), "b,c");
  EXPECT_EQ(Raw("SELECT count(*) FROM sqlite_schema WHERE name = 'loose.ByQty'"), "1");
  T->Append();
  T->FieldByName("Code")->SetAsString("a");
  EXPECT_EQ(EngineCode([&] { T->Post(); }), EngKeyViolation);
  T->Cancel();

  // Duplicate keys refuse the index and leave the table as it was; a table
  // with a key already, or one others refer to, is refused.
  auto D = NewTable("dups");
  D->FieldDefs()->Add("K", ftInteger);
  D->CreateTable();
  Db->Execute("INSERT INTO dups VALUES (1), (1)");
  EXPECT_EQ(EngineCode([&] { D->AddIndex("", "K", {ixPrimary}); }), EngKeyViolation);
  EXPECT_EQ(Raw("SELECT count(*) FROM dups"), "2");
  EXPECT_EQ(Raw("SELECT count(*) FROM sqlite_schema WHERE name LIKE 'dups.%'"), "0");
  EXPECT_THROW(T->AddIndex("", "Qty", {ixPrimary}), EDatabaseError);
  Db->Execute("CREATE TABLE parent (Id INT)");
  Db->Execute("CREATE TABLE child (P INT REFERENCES parent (Id))");
  auto Parent = NewTable("parent");
  EXPECT_EQ(EngineCode([&] { Parent->AddIndex("", "Id", {ixPrimary}); }), EngNotSupported);
  EXPECT_THROW(D->AddIndex("", "Nope", {ixPrimary}), EDatabaseError);
}

}  // namespace engtest


namespace engtest {

TEST_F(BatchTablesTest, ServerRoutinesSayThatSQLiteHasNone) {
  TServerRoutine R(nullptr);
  R.SetDatabaseName(Db->DatabaseName());
  for (const char* Name : {"ServerRoutineName", "Overload", "ParamBindMode", "Params", "DatabaseName"})
    EXPECT_NE(GetPropInfo(&R, Name), nullptr) << Name;
  R.SetServerRoutineName("totals");
  R.Params()->CreateParam(ftInteger, "Year", ptInput);
  EXPECT_EQ(R.ParamCount(), 1);
  TParams Copy;
  R.CopyParams(&Copy);
  EXPECT_EQ(Copy.Count(), 1);
  EXPECT_FALSE(R.DescriptionsAvailable());
  for (auto Call : {std::function<void()>([&] { R.Prepare(); }), std::function<void()>([&] { R.SetPrepared(true); }),
                    std::function<void()>([&] { R.ExecProc(); }), std::function<void()>([&] { R.GetResults(); }),
                    std::function<void()>([&] { R.Open(); })}) {
    String Message;
    EXPECT_EQ(EngineCode(Call, &Message), EngNotSupported);
    EXPECT_NE(Message.find("SQLite has none"), String::npos) << Message;
  }
  EXPECT_FALSE(R.Prepared());
  EXPECT_FALSE(R.Active());
}

}  // namespace engtest

namespace engtest {

TEST_F(BatchTablesTest, BatchMovesAndUpdateObjectsPublishTheirProperties) {
  TBatchMove M(nullptr);
  for (const char* Name : {"AbortOnKeyViol", "AbortOnProblem", "ChangedTableName", "CommitCount", "Destination",
                           "KeyViolTableName", "Mappings", "Mode", "ProblemTableName", "RecordCount", "Source",
                           "Transliterate"})
    EXPECT_NE(GetPropInfo(&M, Name), nullptr) << Name;
  EXPECT_EQ(GetOrdProp(&M, "AbortOnKeyViol"), 1);
  EXPECT_EQ(GetOrdProp(&M, "Mode"), Int64(batAppend));
  SetStrProp(&M, GetPropInfo(&M, "KeyViolTableName"), "kv");
  EXPECT_EQ(M.KeyViolTableName(), "kv");
  TUpdateSQL U(nullptr);
  for (const char* Name : {"ModifySQL", "InsertSQL", "DeleteSQL"}) EXPECT_NE(GetPropInfo(&U, Name), nullptr) << Name;
  TStringList L;
  L.Add("DELETE FROM t WHERE Id = :OLD_Id");
  U.SetDeleteSQL(&L);
  EXPECT_EQ(U.DeleteSQL()->Text(), L.Text());
}

}  // namespace engtest
