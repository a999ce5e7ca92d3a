// Schemas carried whole: a database's tree, its DDL run by the script
// component into a fresh database, and the tree of that database again.
#include "KxOspreyScript.h"
#include "MetaTestSupport.h"

namespace kx::test {
namespace {

// The stream of a tree with what no script can carry over: the file name,
// the numbers the server gives the constraints it names itself, and the
// numbers of exceptions (counted in the order they were made).
String Stream(TMetaDataBase* Tree) {
  Tree->Name.clear();
  for (Integer e = 0; e < Tree->GetExceptionsCount(); ++e) Tree->GetExceptions(e)->Number = 0;
  for (Integer t = 0; t < Tree->GetTablesCount(); ++t) {
    TMetaTable* T = Tree->GetTables(t);
    for (Integer g : {Integer(OIDPrimary), Integer(OIDForeign), Integer(OIDUnique), Integer(OIDCheck)})
      for (Integer i = 0; i < T->GetCount(g); ++i) {
        TMetaNode* C = T->GetItems(g, i);
        if (C->Name.compare(0, 6, "INTEG_") == 0) C->Name = "INTEG_";
      }
  }
  TStringStream S;
  Tree->SaveToStream(&S);
  return S.DataString();
}

class MetaRoundTripTest : public ComponentTest {
 protected:
  // Runs Ddl through the script component into a new database; its tree.
  std::unique_ptr<TMetaDataBase> Replay(const String& Ddl, const String& Name) {
    return RunDdlInto(MakeDatabase(Name), Ddl);
  }
};

TEST_F(MetaRoundTripTest, EveryKindOfObjectSurvivesDdlAndScript) {
  TKxOspreyDataBase* Src = MakeDatabase("src");
  for (const String& S : EveryKindSchema()) Exec(Src, S);
  auto Tree = LoadTree(Src);
  ASSERT_EQ(Tree->GetTablesCount(), 4);
  const String Ddl = Tree->GetAsDDL();
  auto Copy = Replay(Ddl, "dst");
  EXPECT_EQ(Stream(Copy.get()), Stream(Tree.get())) << Ddl;
  // The copy's DDL is the original's, but for the names the server chose.
  EXPECT_EQ(Copy->GetAsDDL().size(), Ddl.size());
}

TEST_F(MetaRoundTripTest, EmployeeDatabaseSurvivesDdlAndScript) {
  TKxOspreyDataBase* Src = new TKxOspreyDataBase(Host.get());
  Src->SetDatabaseName(PathOf("employee"));
  Files.push_back(Src->GetDatabaseName());
  ASSERT_EQ(CopyEmployeeDatabase(Src->GetDatabaseName()), "");
  Src->SetUserName("SYSDBA");
  Src->SetConnected(true);
  auto Tree = LoadTree(Src);
  EXPECT_GT(Tree->GetTablesCount(), 5);
  EXPECT_GT(Tree->GetProceduresCount(), 5);
  const String Ddl = Tree->GetAsDDL();
  auto Copy = Replay(Ddl, "empcopy");
  EXPECT_EQ(Stream(Copy.get()), Stream(Tree.get())) << Ddl;
}

}  // namespace
}  // namespace kx::test
