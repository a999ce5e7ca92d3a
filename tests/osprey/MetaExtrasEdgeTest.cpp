// The kinds beyond the schema objects of old at their edges: names a
// database may hold that no plain identifier spells, sources of the new kinds
// ending in a line comment, rows of same-named objects of different kinds,
// damaged extended streams, and the database component's choice of extras.
#include "KxOspreyScript.h"
#include "MetaTestSupport.h"

namespace kx::test {
namespace {

class MetaExtrasEdgeTest : public ComponentTest {
 protected:
  std::unique_ptr<TMetaDataBase> Replay(const String& Ddl, const String& Name) {
    return RunDdlInto(MakeDatabase(Name), Ddl);
  }
};

String EdgeStreamOf(TMetaDataBase& T) {
  T.Name.clear();
  TStringStream S;
  T.SaveToStream(&S);
  return S.DataString();
}

// Names with quotes, blanks, semicolons, comment marks and lower case in
// every place the new kinds put a name: the script makes the same objects
// and runs nothing else.
TEST_F(MetaExtrasEdgeTest, OddNamesOfTheNewKindsRunBackAsTheSameObjects) {
  TKxOspreyDataBase* Src = MakeDatabase("odd");
  const std::vector<String> Schema = {
      "CREATE COLLATION \"co\"\"l; --x\" FOR UTF8 FROM UNICODE CASE INSENSITIVE",
      "CREATE DOMAIN \"d /* x\" AS VARCHAR(10) CHARACTER SET UTF8 CHECK (VALUE <> ';') COLLATE \"co\"\"l; --x\"",
      "CREATE TABLE \"t; DROP TABLE X\" (\"f\"\"1\" \"d /* x\", G VARCHAR(4) CHARACTER SET UTF8 COLLATE "
      "\"co\"\"l; --x\")",
      "CREATE ROLE \"r; GRANT\"",
      "CREATE FUNCTION \"fn\"\"x\" (\"a b\" INTEGER) RETURNS VARCHAR(3) CHARACTER SET UTF8 COLLATE "
      "\"co\"\"l; --x\" AS\nBEGIN\n  RETURN 'a;b';\nEND",
      "CREATE PACKAGE \"pk\"\"x\" AS\nBEGIN\n  PROCEDURE \"p q\";\nEND",
      "CREATE PACKAGE BODY \"pk\"\"x\" AS\nBEGIN\n  PROCEDURE \"p q\" AS\n  BEGIN\n    EXIT;\n  END\nEND",
      "GRANT SELECT ON \"t; DROP TABLE X\" TO ROLE \"r; GRANT\"",
      "GRANT UPDATE (\"f\"\"1\") ON \"t; DROP TABLE X\" TO USER \"joe; x\" WITH GRANT OPTION",
      "GRANT \"r; GRANT\" TO \"ann\"\"o\"",
      "GRANT EXECUTE ON FUNCTION \"fn\"\"x\" TO ROLE \"r; GRANT\"",
      "GRANT EXECUTE ON PACKAGE \"pk\"\"x\" TO USER \"u */ v\"",
  };
  for (const String& S : Schema) ASSERT_NO_THROW(Exec(Src, S)) << S;
  auto Tree = LoadTree(Src);
  ASSERT_EQ(Tree->GetCollationsCount(), 1);
  EXPECT_EQ(Tree->GetCollations(0)->Name, "co\"l; --x");
  ASSERT_EQ(Tree->GetGrantsCount(), 5);
  const String Ddl = Tree->GetAsDDL();
  // One statement an object: the names added none.
  auto Parsed = ParseSQLScript(Ddl);
  // Role, collation, domain and its check, the function's stub and body, the
  // package's header and body, the table and five grants.
  EXPECT_EQ(Parsed->GetNodCount(), 14) << Ddl;
  auto Copy = Replay(Ddl, "oddcopy");
  EXPECT_EQ(EdgeStreamOf(*Copy), EdgeStreamOf(*Tree)) << Ddl;
}

// Sources of the new kinds whose text ends inside a line comment.
TEST_F(MetaExtrasEdgeTest, NewKindsWhoseSourceEndsInALineCommentRunBack) {
  TKxOspreyDataBase* Src = MakeDatabase("cmt");
  const std::vector<String> Schema = {
      "CREATE DOMAIN D_POS AS INTEGER CHECK (VALUE > 0 -- positive\n)",
      "CREATE FUNCTION F_ONE RETURNS INTEGER AS\nBEGIN\n  RETURN 1;\nEND -- one",
      "CREATE PACKAGE PK AS\nBEGIN\n  PROCEDURE P;\nEND -- header",
      "CREATE PACKAGE BODY PK AS\nBEGIN\n  PROCEDURE P AS\n  BEGIN\n    EXIT;\n  END\nEND -- body",
      "CREATE PACKAGE PK2 AS\nBEGIN\n  FUNCTION G RETURNS INTEGER;\nEND -- header without body",
  };
  for (const String& S : Schema) Exec(Src, S);
  // A package's parameters with defaults, which its sources carry.
  Exec(Src, "CREATE PACKAGE PK3 AS\nBEGIN\n  PROCEDURE P (A INTEGER = 5, B VARCHAR(3) DEFAULT 'x');\nEND");
  Exec(Src, "CREATE PACKAGE BODY PK3 AS\nBEGIN\n  PROCEDURE P (A INTEGER, B VARCHAR(3)) AS\n"
            "  BEGIN\n    EXIT;\n  END\nEND");
  auto Tree = LoadTree(Src);
  const String Ddl = Tree->GetAsDDL();
  auto Copy = Replay(Ddl, "cmtcopy");
  EXPECT_EQ(Copy->GetFunctionsCount(), 1);
  EXPECT_EQ(Copy->GetPackagesCount(), 3);
  EXPECT_EQ(EdgeStreamOf(*Copy), EdgeStreamOf(*Tree)) << Ddl;
}

// A field of a domain with a collation may take its character set's own
// collation back: the script must say so, or the field gets the domain's.
TEST_F(MetaExtrasEdgeTest, FieldTakingBackTheDefaultCollationOfItsDomainRunsBack) {
  TKxOspreyDataBase* Src = MakeDatabase("coll");
  Exec(Src, "CREATE DOMAIN D_L AS VARCHAR(8) CHARACTER SET WIN1252 COLLATE PXW_INTL");
  Exec(Src, "CREATE TABLE T (A D_L COLLATE WIN1252, B D_L, C VARCHAR(3) CHARACTER SET WIN1252 COLLATE WIN1252)");
  auto Tree = LoadTree(Src);
  const TMetaTable* T = Tree->FindTableName("T");
  EXPECT_EQ(T->FindFieldName("A")->Collation, "WIN1252");
  EXPECT_EQ(T->FindFieldName("B")->Collation, "PXW_INTL");
  EXPECT_EQ(T->FindFieldName("C")->Collation, "");
  const String Ddl = Tree->GetAsDDL();
  auto Copy = Replay(Ddl, "collcopy");
  EXPECT_EQ(Copy->FindTableName("T")->FindFieldName("A")->Collation, "WIN1252") << Ddl;
  EXPECT_EQ(EdgeStreamOf(*Copy), EdgeStreamOf(*Tree)) << Ddl;
}

// Defaults of procedure and function parameters are held as the server
// keeps them, written after the type, kept by the stream (its fourth
// version), and the DDL makes them again.
TEST_F(MetaExtrasEdgeTest, ParameterDefaultsSurviveStreamAndDdl) {
  TKxOspreyDataBase* Src = MakeDatabase("defaults");
  Exec(Src, "CREATE DOMAIN D_TXT AS VARCHAR(10)");
  Exec(Src, "CREATE PROCEDURE P (A INTEGER, B INTEGER = 5, C D_TXT NOT NULL DEFAULT 'it''s' -- why\n) AS BEGIN "
            "EXIT; END");
  Exec(Src, "CREATE FUNCTION F (X INTEGER DEFAULT 2) RETURNS INTEGER AS BEGIN RETURN X; END");
  Exec(Src, "CREATE PROCEDURE Q (C INTEGER) AS BEGIN EXIT; END");
  auto Tree = LoadTree(Src);
  EXPECT_TRUE(Tree->Omitted.empty());
  const TMetaProcedure* P = Tree->FindProcName("P");
  EXPECT_EQ(P->GetInputFields(0)->ParamDefault, "");
  EXPECT_EQ(P->GetInputFields(1)->ParamDefault, "= 5");
  EXPECT_EQ(P->GetInputFields(2)->ParamDefault, "DEFAULT 'it''s' -- why");
  EXPECT_EQ(Tree->GetFunctions(0)->GetInputFields(0)->ParamDefault, "DEFAULT 2");
  const String Ddl = Tree->GetAsDDL();
  for (const char* Part : {"B INTEGER = 5,", "C D_TXT NOT NULL DEFAULT 'it''s' -- why\r)", "X INTEGER DEFAULT 2)"})
    EXPECT_NE(Ddl.find(Part), String::npos) << Part << "\n" << Ddl;

  const String Bytes = EdgeStreamOf(*Tree);
  ASSERT_EQ(Bytes.substr(4, 4), "KXM5");
  TStringStream In(Bytes);
  EXPECT_EQ(TMetaDataBase::FromStream(&In)->GetAsDDL(), Ddl);
  // Without the defaults the stream keeps the older version.
  for (Integer i = 1; i < 3; ++i) Tree->FindProcName("P")->GetInputFields(i)->ParamDefault.clear();
  Tree->GetFunctions(0)->GetInputFields(0)->ParamDefault.clear();
  EXPECT_EQ(EdgeStreamOf(*Tree).substr(4, 4), "KXM3");

  auto Copy = Replay(Ddl, "defaultscopy");
  EXPECT_EQ(Copy->GetAsDDL(), Ddl);
}

// Privileges to make, alter or drop objects of a kind are grants of the
// tree: written as GRANT CREATE|ALTER ANY|DROP ANY kind, kept by the
// stream's fourth version (older versions refuse their letters), made again
// by the DDL.
TEST_F(MetaExtrasEdgeTest, PrivilegesOnKindsOfObjectSurviveStreamAndDdl) {
  TKxOspreyDataBase* Src = MakeDatabase("ddlpriv");
  Exec(Src, "CREATE ROLE R");
  Exec(Src, "GRANT CREATE TABLE TO USER JOE");
  Exec(Src, "GRANT ALTER ANY PROCEDURE TO USER JOE WITH GRANT OPTION");
  Exec(Src, "GRANT DROP ANY VIEW TO ROLE R");
  Exec(Src, "GRANT ALTER DATABASE TO USER ANN");
  auto Tree = LoadTree(Src);
  EXPECT_TRUE(Tree->Omitted.empty());
  ASSERT_EQ(Tree->GetGrantsCount(), 4);
  const String Ddl = Tree->GetAsDDL();
  for (const char* Part : {"GRANT CREATE TABLE TO USER JOE;", "GRANT ALTER ANY PROCEDURE TO USER JOE WITH GRANT OPTION;",
                           "GRANT DROP ANY VIEW TO ROLE R;", "GRANT ALTER DATABASE TO USER ANN;"})
    EXPECT_NE(Ddl.find(Part), String::npos) << Part << "\n" << Ddl;
  const String Bytes = EdgeStreamOf(*Tree);
  ASSERT_EQ(Bytes.substr(4, 4), "KXM5");
  TStringStream In(Bytes);
  EXPECT_EQ(TMetaDataBase::FromStream(&In)->GetAsDDL(), Ddl);
  // The same letters under an older version's tag are damage.
  String Old = Bytes;
  Old[7] = '4';
  TStringStream OldIn(Old);
  EXPECT_THROW(TMetaDataBase::FromStream(&OldIn), EReadError);
  // A kind the tree does not know is refused, not written as something else.
  TMetaDataBase Odd;
  auto* G = new TMetaGrant(&Odd, OIDGrant);
  G->Name = "SQL$NOTHING";
  G->Privilege = 'C';
  G->Grantee = "JOE";
  EXPECT_THROW(Odd.GetAsDDL(), EOspreyError);

  auto Copy = Replay(Ddl, "ddlprivcopy");
  EXPECT_EQ(Copy->GetAsDDL(), Ddl);
}

// Each catalogue statement reads the children of every object at once; the
// rows must reach the object they belong to, also where names differ only
// in case or in blanks, and where a packaged routine bears the name of a
// standalone one.
TEST_F(MetaExtrasEdgeTest, RowsReachTheirOwnerAmongLikeNamedObjects) {
  TKxOspreyDataBase* Src = MakeDatabase("owners");
  const std::vector<String> Schema = {
      "CREATE TABLE T (UPPER_ONE INTEGER)",
      "CREATE TABLE \"t\" (LOWER_ONE INTEGER)",
      "CREATE TABLE \" T\" (BLANK_ONE INTEGER, CONSTRAINT CK_B CHECK (BLANK_ONE > 0))",
      "CREATE VIEW \"V\" (VA) AS SELECT UPPER_ONE FROM T",
      "CREATE VIEW \"v\" (VB, VC) AS SELECT LOWER_ONE, LOWER_ONE FROM \"t\"",
      "CREATE PROCEDURE P (A INTEGER) AS BEGIN EXIT; END",
      "CREATE FUNCTION F (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A; END",
      "CREATE PACKAGE PK AS BEGIN PROCEDURE P (X1 INTEGER, X2 INTEGER, X3 INTEGER); "
      "FUNCTION F (Y1 INTEGER, Y2 INTEGER) RETURNS SMALLINT; END",
      "CREATE PACKAGE BODY PK AS BEGIN PROCEDURE P (X1 INTEGER, X2 INTEGER, X3 INTEGER) AS BEGIN EXIT; END "
      "FUNCTION F (Y1 INTEGER, Y2 INTEGER) RETURNS SMALLINT AS BEGIN RETURN 1; END END",
  };
  for (const String& S : Schema) Exec(Src, S);
  auto Tree = LoadTree(Src);
  struct TCase {
    const char* Table;
    const char* Field;
  };
  for (const TCase& C : {TCase{"T", "UPPER_ONE"}, TCase{"t", "LOWER_ONE"}, TCase{" T", "BLANK_ONE"}}) {
    const TMetaTable* T = Tree->FindTableName(C.Table);
    ASSERT_NE(T, nullptr) << "[" << C.Table << "]";
    ASSERT_EQ(T->GetFieldsCount(), 1) << "[" << C.Table << "]";
    EXPECT_EQ(T->GetFields(0)->Name, C.Field);
    EXPECT_EQ(T->GetChecksCount(), String(C.Table) == " T" ? 1 : 0) << "[" << C.Table << "]";
  }
  EXPECT_EQ(Tree->GetTablesCount(), 3);
  ASSERT_EQ(Tree->GetViewsCount(), 2);
  EXPECT_EQ(Tree->GetViews(0)->GetFieldsCount() + Tree->GetViews(1)->GetFieldsCount(), 3);
  for (Integer i = 0; i < Tree->GetViewsCount(); ++i)
    EXPECT_EQ(Tree->GetViews(i)->GetFieldsCount(), Tree->GetViews(i)->Name == "V" ? 1 : 2);
  ASSERT_EQ(Tree->GetProceduresCount(), 1);
  EXPECT_EQ(Tree->GetProcedures(0)->GetInputFieldsCount(), 1);
  ASSERT_EQ(Tree->GetFunctionsCount(), 1);
  EXPECT_EQ(Tree->GetFunctions(0)->GetInputFieldsCount(), 1);
  EXPECT_EQ(Tree->GetFunctions(0)->GetResult()->ShortFieldType(), "INTEGER");
}

// An extended stream's header and each new kind's record: cut or damaged,
// the stream is refused with EReadError; whole, each kind comes back alone.
TEST(MetaExtrasStreamTest, DamagedHeadersAreRefusedAndEachNewKindRoundTrips) {
  for (const String& Bad : {String("\xfe\xff\xff\xffKXM3", 8) + String(8, '\0'),
                            String("\xfe\xff\xff\xffKX", 6), String("\xfe\xff\xff\xff", 4)}) {
    TStringStream In(Bad);
    EXPECT_THROW(TMetaDataBase::FromStream(&In), EReadError) << Bad.size();
  }

  using TBuild = std::function<void(TMetaDataBase&)>;
  const std::vector<std::pair<const char*, TBuild>> Kinds = {
      {"collation",
       [](TMetaDataBase& D) {
         auto* C = new TMetaCollation(&D, OIDCollation);
         C->Name = "C";
         C->CharSet = "UTF8";
         C->Base = "UNICODE";
         C->Attributes = 3;
         C->SpecificAttributes = "NUMERIC-SORT=1";
       }},
      {"grant",
       [](TMetaDataBase& D) {
         auto* G = new TMetaGrant(&D, OIDGrant);
         G->Name = "T";
         G->Privilege = 'U';
         G->Field = "F";
         G->Grantee = "JOE";
         G->Option = 1;
       }},
      {"function",
       [](TMetaDataBase& D) {
         auto* F = new TMetaFunction(&D, OIDFunction);
         F->Name = "F";
         F->Source = "BEGIN RETURN 1; END";
         F->Deterministic = true;
         (new TMetaProcInField(F, OIDProcFieldIn))->Name = "A";
         new TMetaProcOutField(F, OIDProcFieldOut);
       }},
      {"package",
       [](TMetaDataBase& D) {
         auto* P = new TMetaPackage(&D, OIDPackage);
         P->Name = "PK";
         P->Header = "BEGIN PROCEDURE P; END";
         P->Body = "BEGIN PROCEDURE P AS BEGIN EXIT; END END";
       }},
      {"domain check",
       [](TMetaDataBase& D) {
         auto* M = new TMetaDomain(&D, OIDDomain);
         M->Name = "D";
         M->FieldType = uftInteger;
         M->Check = "CHECK (VALUE > 0)";
       }},
      {"field collation",
       [](TMetaDataBase& D) {
         auto* T = new TMetaTable(&D, OIDTable);
         T->Name = "T";
         auto* F = new TMetaTableField(T, OIDTableField);
         F->Name = "F";
         F->FieldType = uftVarchar;
         F->Length = 4;
         F->CharSet = "WIN1252";
         F->Collation = "PXW_INTL";
       }},
  };
  for (const auto& [What, Build] : Kinds) {
    TMetaDataBase D;
    Build(D);
    const String Bytes = EdgeStreamOf(D);
    ASSERT_EQ(Bytes.substr(0, 8), String("\xfe\xff\xff\xffKXM2", 8)) << What;
    TStringStream In(Bytes);
    auto Back = TMetaDataBase::FromStream(&In);
    EXPECT_EQ(EdgeStreamOf(*Back), Bytes) << What;
    EXPECT_EQ(Back->GetAsDDL(), D.GetAsDDL()) << What;
    // A table read into a tree from a cut stream leaves the tree as it was.
    if (D.GetTablesCount() > 0) {
      TStringStream Whole;
      D.GetTables(0)->SaveToStream(&Whole);
      const String Table = Whole.DataString();
      TMetaDataBase Into;
      TStringStream Short(Table.substr(0, Table.size() - 1));
      EXPECT_THROW(CreateMetaNode(&NewMetaNode<TMetaTable>, &Into, OIDTable, &Short), EReadError);
      EXPECT_EQ(Into.GetTablesCount(), 0);
    }
    // Cut anywhere, the stream is refused.
    for (size_t Cut = 1; Cut < Bytes.size(); ++Cut) {
      TStringStream Short(Bytes.substr(0, Cut));
      EXPECT_THROW(TMetaDataBase::FromStream(&Short), EReadError) << What << " cut at " << Cut;
    }
  }
}

// The database component's metadata options choose the extras as they
// choose the other kinds: published with their default, kept by Assign,
// copied into the tree it builds.
TEST_F(MetaExtrasEdgeTest, MetadataOptionsChooseTheExtras) {
  const TOIDDatabaseExtras All{OIDCollation, OIDGrant, OIDFunction, OIDPackage, OIDDbTrigger, OIDDescription};
  EXPECT_EQ(TMetaDataOptions().Extras, All);
  EXPECT_EQ(TMetaDataBase().Extras, All);
  TKxOspreyDataBase* D = MakeDatabase("options");
  // The default is not written; another value is, and reads back.
  EXPECT_EQ(FormTextOf(Host.get()).find("Extras"), String::npos) << FormTextOf(Host.get());
  D->GetMetaDataOptions()->Extras = TOIDDatabaseExtras{OIDFunction, OIDPackage};
  EXPECT_NE(FormTextOf(Host.get()).find("Extras = [OIDFunction, OIDPackage]"), String::npos)
      << FormTextOf(Host.get());
  for (bool Text : {false, true}) {
    auto Copy = RoundTrip(Host.get(), Text);
    auto* D2 = static_cast<TKxOspreyDataBase*>(Copy->FindComponent("options"));
    ASSERT_NE(D2, nullptr);
    EXPECT_EQ(D2->GetMetaDataOptions()->Extras, (TOIDDatabaseExtras{OIDFunction, OIDPackage})) << Text;
    TMetaDataOptions Assigned;
    Assigned.Assign(D2->GetMetaDataOptions());
    EXPECT_EQ(Assigned.Extras, (TOIDDatabaseExtras{OIDFunction, OIDPackage}));
  }

  Exec(D, "CREATE ROLE R");
  Exec(D, "CREATE TABLE T (A INTEGER)");
  Exec(D, "GRANT SELECT ON T TO ROLE R");
  Exec(D, "CREATE FUNCTION F RETURNS INTEGER AS BEGIN RETURN 1; END");
  D->GetMetaDataOptions()->Extras = TOIDDatabaseExtras{OIDFunction};
  TMetaDataBase* Tree = D->GetMetadata(true);
  EXPECT_EQ(Tree->Extras, TOIDDatabaseExtras{OIDFunction});
  EXPECT_EQ(Tree->GetFunctionsCount(), 1);
  EXPECT_EQ(Tree->GetGrantsCount(), 0);
}

}  // namespace
}  // namespace kx::test
