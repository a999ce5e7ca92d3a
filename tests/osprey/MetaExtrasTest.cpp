// What the tree holds beyond the schema objects of old: collations made by
// the database, the collations of text fields, domain checks and grants;
// how they load, how the stream carries them, and that streams without them
// keep the plain format.
#include <algorithm>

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
      "GRANT CREATE TABLE TO USER JOE;",
      "GRANT ALTER ANY PROCEDURE TO ROLE R_READER WITH GRANT OPTION;",
      "GRANT DROP ANY GENERATOR TO USER ANN;",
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
  Exec(D, "CREATE TRIGGER T_DDL BEFORE ANY DDL STATEMENT AS BEGIN END");
  Exec(D, "CREATE INDEX IX_UPPER ON DEPT COMPUTED BY (UPPER(NAME))");
  auto Tree = LoadTree(D);
  ASSERT_EQ(Tree->FindTableName("DEPT")->GetIndicesCount(), 1);
  const TMetaIndex* Upper = Tree->FindTableName("DEPT")->GetIndices(0);
  EXPECT_EQ(Upper->GetFieldsCount(), 0);
  EXPECT_EQ(Upper->Expression, "(UPPER(NAME))");
  EXPECT_NE(Tree->GetAsDDL().find("CREATE INDEX IX_UPPER ON DEPT COMPUTED BY (UPPER(NAME));"), String::npos);
  EXPECT_EQ(Tree->Omitted, std::vector<String>{"TRIGGER T_DDL"});
  {
    // The stream keeps the expression and the name of such an index.
    TStringStream Out;
    Tree->SaveToStream(&Out);
    TStringStream In(Out.DataString());
    auto Back = TMetaDataBase::FromStream(&In);
    EXPECT_EQ(Back->FindTableName("DEPT")->GetIndices(0)->Name, "IX_UPPER");
    EXPECT_EQ(Back->FindTableName("DEPT")->GetIndices(0)->Expression, "(UPPER(NAME))");
  }
  // these are held
  EXPECT_EQ(Tree->GetFunctionsCount() + Tree->GetPackagesCount() + Tree->GetDbTriggersCount(), 3);
  const String Ddl = Tree->GetAsDDL();
  EXPECT_NE(Ddl.find("/* NOT EXTRACTED: "), String::npos);
  EXPECT_NE(Ddl.find("TRIGGER T_DDL"), String::npos);
  // Without the database triggers among the extras, those of connections
  // are named as left out again.
  auto Without = LoadTree(D, [](TMetaDataBase& T) { T.Extras.Exclude(OIDDbTrigger); });
  EXPECT_EQ(Without->GetDbTriggersCount(), 0);
  EXPECT_EQ(std::count(Without->Omitted.begin(), Without->Omitted.end(), "TRIGGER T_CONNECT"), 1);
}

// The database's own triggers (of connections and transactions) are held:
// loaded with their event, activity and position, written as CREATE
// TRIGGER ... ON event, kept by the stream (a version of its own: older
// versions read as before), and the DDL makes them again.
TEST_F(MetaExtrasTest, DatabaseTriggersSurviveStreamAndDdl) {
  TKxOspreyDataBase* D = MakeDatabase("dbtrig");
  Exec(D, "CREATE TABLE LOG_T (N INTEGER)");
  Exec(D, "CREATE TRIGGER T_ON_CONNECT ACTIVE ON CONNECT POSITION 3 AS\nBEGIN\n  EXIT;\nEND");
  Exec(D, "CREATE TRIGGER T_ON_ROLLBACK INACTIVE ON TRANSACTION ROLLBACK POSITION 0 AS\nBEGIN\n  "
          "INSERT INTO LOG_T VALUES (1);\nEND");
  auto Tree = LoadTree(D);
  ASSERT_EQ(Tree->GetDbTriggersCount(), 2);
  const TMetaDbTrigger* C = Tree->GetDbTriggers(0);
  const TMetaDbTrigger* R = Tree->GetDbTriggers(1);
  EXPECT_EQ(C->Name, "T_ON_CONNECT");
  EXPECT_EQ(C->Event, TMetaDbTrigger::deConnect);
  EXPECT_TRUE(C->Active);
  EXPECT_EQ(C->Position, 3);
  EXPECT_EQ(R->Event, TMetaDbTrigger::deTransactionRollback);
  EXPECT_FALSE(R->Active);
  EXPECT_TRUE(Tree->Omitted.empty());
  const String Ddl = Tree->GetAsDDL();
  for (const char* Part : {"/* DATABASE TRIGGERS */", "CREATE TRIGGER T_ON_CONNECT\rACTIVE ON CONNECT POSITION 3\r",
                           "CREATE TRIGGER T_ON_ROLLBACK\rINACTIVE ON TRANSACTION ROLLBACK POSITION 0\r"})
    EXPECT_NE(Ddl.find(Part), String::npos) << Part << "\n" << Ddl;

  TStringStream Out;
  Tree->SaveToStream(&Out);
  ASSERT_EQ(Out.DataString().substr(0, 8), String("\xfe\xff\xff\xffKXM5", 8));
  TStringStream In(Out.DataString());
  auto Back = TMetaDataBase::FromStream(&In);
  EXPECT_EQ(Back->GetAsDDL(), Ddl);
  for (size_t Cut = 8; Cut < Out.DataString().size(); Cut += 5) {
    TStringStream Part(Out.DataString().substr(0, Cut));
    EXPECT_THROW(TMetaDataBase::FromStream(&Part), EReadError) << Cut;
  }
  // An event beyond the five is damage.
  String Bad = Out.DataString();
  const size_t At = Bad.find("T_ON_CONNECT") + 12;
  Bad[At] = 5;
  TStringStream BadIn(Bad);
  EXPECT_THROW(TMetaDataBase::FromStream(&BadIn), EReadError);

  auto Copy = RunDdlInto(MakeDatabase("dbtrigcopy"), Ddl);
  Copy->Name = Tree->Name;
  EXPECT_EQ(Copy->GetAsDDL(), Ddl);
}

// Descriptions (COMMENT ON) of the objects the tree holds load in the order
// of their kinds and names, are written after the routines' bodies, kept by
// the stream, and the DDL gives them back; those of objects the tree leaves
// out are passed over, so that the script never names a missing object.
TEST_F(MetaExtrasTest, DescriptionsOfHeldObjectsSurviveStreamAndDdl) {
  TKxOspreyDataBase* D = MakeDatabase("descr");
  for (const char* S : {"CREATE TABLE T (A INTEGER, \"b c\" VARCHAR(5))", "CREATE EXCEPTION E 'e'",
                        "CREATE PROCEDURE P (X INTEGER) AS BEGIN EXIT; END", "COMMENT ON DATABASE IS 'Whole'",
                        "COMMENT ON TABLE T IS 'It''s T'", "COMMENT ON COLUMN T.\"b c\" IS 'Quoted'",
                        "COMMENT ON PROCEDURE PARAMETER P.X IS 'X'", "COMMENT ON EXCEPTION E IS 'Left out'"})
    Exec(D, S);
  auto Tree = LoadTree(D, [](TMetaDataBase& T) { T.Objects.Exclude(OIDException); });
  ASSERT_EQ(Tree->GetDescriptionsCount(), 4);
  EXPECT_EQ(Tree->GetDescriptions(0)->Kind, TMetaDescription::dkDatabase);
  EXPECT_EQ(Tree->GetDescriptions(0)->Text, "Whole");
  EXPECT_EQ(Tree->GetDescriptions(2)->Part, "b c");
  const String Ddl = Tree->GetAsDDL();
  for (const char* Part : {"/* DESCRIPTIONS */", "COMMENT ON DATABASE IS 'Whole';\rCOMMENT ON TABLE T IS 'It''s T';\r"
                           "COMMENT ON COLUMN T.\"b c\" IS 'Quoted';\rCOMMENT ON PROCEDURE PARAMETER P.X IS 'X';"})
    EXPECT_NE(Ddl.find(Part), String::npos) << Part << "\n" << Ddl;
  EXPECT_EQ(Ddl.find("Left out"), String::npos);

  TStringStream Out;
  Tree->SaveToStream(&Out);
  ASSERT_EQ(Out.DataString().substr(4, 4), "KXM5");
  TStringStream In(Out.DataString());
  EXPECT_EQ(TMetaDataBase::FromStream(&In)->GetAsDDL(), Ddl);
  TStringStream Cut(Out.DataString().substr(0, Out.DataString().size() - 2));
  EXPECT_THROW(TMetaDataBase::FromStream(&Cut), EReadError);

  auto Copy = RunDdlInto(MakeDatabase("descrcopy"), Ddl);
  ASSERT_EQ(Copy->GetDescriptionsCount(), 4);
  for (Integer i = 0; i < 4; ++i) EXPECT_EQ(Copy->GetDescriptions(i)->GetAsDDLNode(), Tree->GetDescriptions(i)->GetAsDDLNode());
}

}  // namespace
}  // namespace kx::test
