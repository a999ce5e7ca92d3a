// Sources that end in a line comment: the generated script must still end
// each statement where the object ends, and run back into a fresh database.
#include "KxOspreyScript.h"
#include "MetaTestSupport.h"

namespace kx::test {
namespace {

// Carries a schema whose sources hold line comments through a generated script into a second
// database, then compares the two trees and uses the copied table.
class MetaSourceCommentTest : public ComponentTest {};

TEST_F(MetaSourceCommentTest, ObjectsWhoseSourceEndsInALineCommentRunBack) {
  TKxOspreyDataBase* Src = MakeDatabase("src");
  // Where a comment closes the string, a terminator written on the same line would become part of
  // that comment, and the statement would run on into the next one.
  const std::vector<String> Schema = {
      "CREATE DOMAIN D_POS AS INTEGER DEFAULT 1 -- the default\n NOT NULL",
      "CREATE TABLE T (A INTEGER DEFAULT 0 -- zero\n, B INTEGER, "
      "CONSTRAINT CK_T CHECK (A >= 0 -- never negative\n), C D_POS)",
      "CREATE VIEW V (A) AS SELECT A FROM T -- all rows",
      "CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT POSITION 0 AS\nBEGIN\n  NEW.B = 1;\nEND -- sets B",
      "CREATE PROCEDURE P RETURNS (N INTEGER) AS\nBEGIN\n  N = 2;\n  SUSPEND;\nEND -- one row",
      "CREATE PROCEDURE Q AS\nBEGIN\n  EXIT;\nEND\n-- on a line of its own",
  };
  for (const String& S : Schema) Exec(Src, S);
  auto Tree = LoadTree(Src);
  const String Ddl = Tree->GetAsDDL();

  TKxOspreyDataBase* Dst = MakeDatabase("dst");
  TKxOspreyTransaction Tr(nullptr);
  Tr.SetDataBase(Dst);
  TKxOspreyScript Script(nullptr);
  Script.SetTransaction(&Tr);
  Script.GetScript()->SetText(Ddl);
  ASSERT_NO_THROW(Script.ExecuteScript()) << Ddl;
  // LoadTree reads in a transaction of its own, which would not see objects left uncommitted here.
  if (Tr.GetInTransaction()) Tr.Commit();
  auto Copy = LoadTree(Dst);
  TStringStream A, B;
  // Name holds the database name, which differs between the two and would make the streams
  // unequal.
  Tree->Name.clear();
  Copy->Name.clear();
  Tree->SaveToStream(&A);
  Copy->SaveToStream(&B);
  EXPECT_EQ(B.DataString(), A.DataString()) << Ddl;
  // Every object made it, and the trigger and defaults still work.
  EXPECT_EQ(Copy->GetProceduresCount(), 2);
  EXPECT_EQ(Copy->GetViewsCount(), 1);
  ASSERT_EQ(Copy->GetTablesCount(), 1);
  EXPECT_EQ(Copy->GetTables(0)->GetTriggersCount(), 1);
  EXPECT_EQ(Copy->GetTables(0)->GetChecksCount(), 1);
  // Only A is given: B gets its 1 from the trigger T_BI, and C its 1 from the default of D_POS.
  Exec(Dst, "INSERT INTO T (A) VALUES (3)");
  TKxOspreyTransaction R(nullptr);
  R.SetDataBase(Dst);
  TKxOspreyQuery Q(nullptr);
  Q.SetTransaction(&R);
  Q.GetSQL()->SetText("SELECT B, C FROM T");
  Q.Open();
  EXPECT_EQ(Q.GetFields()->GetAsInteger(0), 1);
  EXPECT_EQ(Q.GetFields()->GetAsInteger(1), 1);
  Q.Close(etmCommit);
}

}  // namespace
}  // namespace kx::test
