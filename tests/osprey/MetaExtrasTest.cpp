// What the tree holds beyond the schema objects of old: collations made by
// the database, the collations of text fields, domain checks and grants;
// how they load, how the stream carries them, and that streams without them
// keep the plain format.
#include "MetaTestSupport.h"

namespace kx::test {
namespace {

class MetaExtrasTest : public ComponentTest {
 protected:
  // A database with the schema of every kind of object.
  TKxOspreyDataBase* EveryKind() {
    TKxOspreyDataBase* D = MakeDatabase("extras");
    for (const String& S : EveryKindSchema()) Exec(D, S);
    return D;
  }
};

String StreamOf(const TMetaDataBase& T) {
  TStringStream S;
  T.SaveToStream(&S);
  return S.DataString();
}

TEST_F(MetaExtrasTest, CollationsChecksAndGrantsLoad) {
  TKxOspreyDataBase* D = EveryKind();
  auto Tree = LoadTree(D);
  ASSERT_EQ(Tree->GetCollationsCount(), 1);
  const TMetaCollation* C = Tree->GetCollations(0);
  EXPECT_EQ(C->Name, "C_NUM");
  EXPECT_EQ(C->CharSet, "UTF8");
  EXPECT_EQ(C->Base, "UNICODE");
  EXPECT_EQ(C->Attributes & 2, 2);  // case insensitive
  EXPECT_NE(C->SpecificAttributes.find("NUMERIC-SORT=1"), String::npos);

  const TMetaDomain* Amount = Tree->GetDomains(Tree->FindDomainIndex("D_AMOUNT"));
  EXPECT_EQ(UpperCase(Amount->Check), "CHECK (VALUE >= 0)");
  const TMetaDomain* Label = Tree->GetDomains(Tree->FindDomainIndex("D_LABEL"));
  EXPECT_EQ(Label->Collation, "PXW_INTL");
  EXPECT_EQ(Tree->GetDomains(Tree->FindDomainIndex("D_NAME"))->Collation, "");  // the set's default

  const TMetaTable* Dept = Tree->FindTableName("DEPT");
  EXPECT_EQ(Dept->FindFieldName("TAG")->Collation, "PXW_INTL");  // the domain's
  EXPECT_EQ(Dept->FindFieldName("TAG2")->Collation, "WIN_PTBR");
  EXPECT_EQ(Dept->FindFieldName("SORTED")->Collation, "C_NUM");
  EXPECT_EQ(Dept->FindFieldName("CODE")->Collation, "");
  const String DeptDdl = Dept->GetAsDDLNode();
  EXPECT_NE(DeptDdl.find("TAG D_LABEL,"), String::npos) << DeptDdl;
  EXPECT_NE(DeptDdl.find("TAG2 D_LABEL COLLATE WIN_PTBR,"), String::npos) << DeptDdl;
  EXPECT_EQ(Tree->FindProcName("P_COUNT")->GetInputFields(1)->Collation, "UNICODE_CI");

  // Grants others were given, each privilege on its own; the owner's own
  // privileges stay out.
  std::multiset<String> Grants;
  for (Integer i = 0; i < Tree->GetGrantsCount(); ++i) Grants.insert(Tree->GetGrants(i)->GetAsDDLNode());
  const std::multiset<String> Expected = {
      "GRANT SELECT ON DEPT TO ROLE R_READER;",
      "GRANT INSERT ON DEPT TO USER JOE WITH GRANT OPTION;",
      "GRANT UPDATE (NAME) ON DEPT TO USER JOE WITH GRANT OPTION;",
      "GRANT SELECT ON V_EMP TO PUBLIC;",
      "GRANT EXECUTE ON PROCEDURE P_COUNT TO ROLE R_READER;",
      "GRANT SELECT ON EMP TO PROCEDURE P_COUNT;",
      "GRANT R_READER TO ANN WITH ADMIN OPTION;",
      "GRANT USAGE ON GENERATOR G_ID TO USER JOE;",
      "GRANT USAGE ON EXCEPTION E_BAD TO ROLE R_READER;",
      "GRANT EXECUTE ON FUNCTION F_TWICE TO ROLE R_READER;",
      "GRANT SELECT ON DEPT TO FUNCTION F_TWICE;",
      "GRANT EXECUTE ON PACKAGE PK_UTIL TO USER JOE;",
      "GRANT SELECT ON EMP TO PACKAGE PK_UTIL;",
  };
  EXPECT_EQ(Grants, Expected);

  ASSERT_EQ(Tree->GetFunctionsCount(), 1);
  const TMetaFunction* F = Tree->GetFunctions(0);
  EXPECT_TRUE(F->Deterministic);
  ASSERT_EQ(F->GetInputFieldsCount(), 2);
  EXPECT_EQ(F->GetInputFields(1)->Name, "S");
  EXPECT_EQ(F->GetResult()->ShortFieldType(), "NUMERIC(9,2)");
  EXPECT_NE(F->Source.find("RETURN :A * 2;"), String::npos);

  ASSERT_EQ(Tree->GetPackagesCount(), 1);
  EXPECT_NE(Tree->GetPackages(0)->Header.find("PROCEDURE TOUCH;"), String::npos);
  EXPECT_NE(Tree->GetPackages(0)->Body.find("RETURN A / 2;"), String::npos);

  auto Without = LoadTree(D, [](TMetaDataBase& T) { T.Extras = TOIDDatabaseExtras{}; });
  EXPECT_EQ(Without->GetGrantsCount() + Without->GetCollationsCount() + Without->GetFunctionsCount() +
                Without->GetPackagesCount(),
            0);
}

TEST_F(MetaExtrasTest, StreamCarriesTheExtrasAndKeepsThePlainFormatWithout) {
  auto Tree = LoadTree(EveryKind());
  const String Extended = StreamOf(*Tree);
  TStringStream In(Extended);
  auto Back = TMetaDataBase::FromStream(&In);
  EXPECT_EQ(In.Position(), In.Size());
  EXPECT_EQ(StreamOf(*Back), Extended);
  EXPECT_EQ(Back->GetGrantsCount(), Tree->GetGrantsCount());
  EXPECT_EQ(Back->FindTableName("DEPT")->FindFieldName("SORTED")->Collation, "C_NUM");
  EXPECT_EQ(Back->GetDomains(Back->FindDomainIndex("D_AMOUNT"))->Check, Tree->GetDomains(Tree->FindDomainIndex("D_AMOUNT"))->Check);

  // Without the extras the tree is written as before: its stream starts
  // with the name, and a plain stream followed by other data reads back
  // without taking any of it.
  TMetaDataBase Plain;
  Plain.Name = "P";
  (new TMetaRole(&Plain, OIDRole))->Name = "R";
  const String Bytes = StreamOf(Plain);
  EXPECT_EQ(Bytes.substr(0, 5), String("\x01\x00\x00\x00P", 5));
  TStringStream Two(Bytes + String("\xfe\xff\xff\xffKXM2", 8));
  auto Again = TMetaDataBase::FromStream(&Two);
  EXPECT_EQ(Again->GetRoles(0)->Name, "R");
  EXPECT_EQ(Two.Position(), Int64(Bytes.size()));

  // A stream cut inside the extras is refused.
  TStringStream Cut(Extended.substr(0, Extended.size() - 3));
  EXPECT_THROW(TMetaDataBase::FromStream(&Cut), EReadError);
}

TEST_F(MetaExtrasTest, ObjectsTheTreeDoesNotHoldAreNamedInTheDdl) {
  TKxOspreyDataBase* D = MakeDatabase("omitted");
  Exec(D, "CREATE TABLE DEPT (NAME VARCHAR(10))");
  Exec(D, "CREATE FUNCTION F_ONE RETURNS INTEGER AS BEGIN RETURN 1; END");
  Exec(D, "CREATE PACKAGE PK AS BEGIN PROCEDURE P2; END");
  Exec(D, "CREATE TRIGGER T_CONNECT ON CONNECT AS BEGIN END");
  Exec(D, "CREATE INDEX IX_UPPER ON DEPT COMPUTED BY (UPPER(NAME))");
  auto Tree = LoadTree(D);
  EXPECT_EQ(Tree->FindTableName("DEPT")->GetIndicesCount(), 0);
  const std::multiset<String> Omitted(Tree->Omitted.begin(), Tree->Omitted.end());
  EXPECT_EQ(Omitted, (std::multiset<String>{"TRIGGER T_CONNECT", "INDEX IX_UPPER"}));
  EXPECT_EQ(Tree->GetFunctionsCount() + Tree->GetPackagesCount(), 2);  // these are held
  const String Ddl = Tree->GetAsDDL();
  EXPECT_NE(Ddl.find("/* NOT EXTRACTED: "), String::npos);
  EXPECT_NE(Ddl.find("TRIGGER T_CONNECT"), String::npos);
}

}  // namespace
}  // namespace kx::test
