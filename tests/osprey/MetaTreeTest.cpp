// The metadata tree without a server: groups, lookups, the stream format
// and the DDL each node writes.
#include "KxOspreyMetaData.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// The constructor takes the table as parent, so the new field joins the tree there. The raw
// pointer returned is only for setting further properties, and callers must not delete it.
TMetaTableField* AddField(TMetaTable* T, const String& Name, TOspreyFieldType Type) {
  auto* F = new TMetaTableField(T, OIDTableField);
  F->Name = Name;
  F->FieldType = Type;
  return F;
}

// A table T (A INTEGER, B VARCHAR(10), C INTEGER) with a two-column primary
// key, an index on C and a unique constraint on B.
std::unique_ptr<TMetaDataBase> SmallTree() {
  // The returned pointer owns the root; the nodes below are created with a parent and never
  // deleted here.
  auto D = std::make_unique<TMetaDataBase>();
  auto* T = new TMetaTable(D.get(), OIDTable);
  T->Name = "T";
  AddField(T, "A", uftInteger)->NotNull = true;
  TMetaTableField* B = AddField(T, "B", uftVarchar);
  B->Length = 10;
  B->CharSet = "WIN1252";
  AddField(T, "C", uftInteger);
  auto* P = new TMetaPrimary(T, OIDPrimary);
  P->Name = "PK_T";
  P->AddField("A");
  P->AddField("B");
  auto* I = new TMetaIndex(T, OIDIndex);
  I->Name = "IX_C";
  I->AddField("C");
  auto* U = new TMetaUnique(T, OIDUnique);
  U->Name = "UQ_B";
  U->AddField("B");
  return D;
}

// Saves D and loads a second, independent tree from the same bytes. Bytes, when given, receives
// the saved form so that two saves can be compared.
std::unique_ptr<TMetaDataBase> ReadBack(TMetaDataBase* D, String* Bytes = nullptr) {
  TStringStream S;
  D->SaveToStream(&S);
  if (Bytes) *Bytes = S.DataString();
  // Saving leaves the position behind the last byte, so without this step the load would find
  // nothing to read.
  S.SetPosition(0);
  return TMetaDataBase::FromStream(&S);
}

TEST(MetaTree, NewDatabaseGroupsOptionsAndIndexErrors) {
  TMetaDataBase D;
  // the eight kinds, then collations, grants, SQL functions, packages, the database's triggers and
  // descriptions
  EXPECT_EQ(D.NodeCount(), 14);
  for (Integer g = 0; g < 14; ++g) EXPECT_EQ(D.GetCount(g), 0);
  // ToInt gives the option sets as bits: 255 is the low eight bits set, 127 the low seven, 3 the
  // low two and 1 the lowest alone.
  EXPECT_EQ(D.Objects.ToInt(), 255u);
  EXPECT_EQ(D.Tables.ToInt(), 127u);
  EXPECT_EQ(D.Views.ToInt(), 3u);
  EXPECT_EQ(D.Procedures.ToInt(), 3u);
  EXPECT_EQ(D.UDFs.ToInt(), 1u);
  EXPECT_FALSE(D.SysInfos);
  EXPECT_EQ(D.GetAsDDL(), "");  // nothing at all for an empty tree
  // Three generators take the indexes 0 to 2, so 3 is the first one past the end.
  for (int i = 0; i < 3; ++i) (new TMetaGenerator(&D, OIDGenerator))->Name = "G" + IntToStr(i);
  try {
    D.GetGenerators(3);
    ADD_FAILURE();
  } catch (const EOspreyError& E) {
    EXPECT_EQ(E.Message(), "Index out of bound (3)");
  }
  EXPECT_THROW(D.GetNodes(14), EOspreyError);
  // The lookups differ on an unknown name: FindTableName answers null, while FindTableIndex and
  // FindProcName raise.
  EXPECT_EQ(D.FindTableName("X"), nullptr);
  EXPECT_THROW(D.FindTableIndex("X"), Exception);
  EXPECT_THROW(D.FindProcName("X"), Exception);
}

// The marks in FieldInfos follow from the constraints and indexes that name a field. B is in both
// the primary key and the unique constraint, so it carries two marks after loading.
TEST(MetaTree, StreamRebuildsFieldsConstraintsAndTheirMarks) {
  auto D = SmallTree();
  String Bytes;
  auto R = ReadBack(D.get(), &Bytes);
  TMetaTable* T = R->GetTables(0);
  EXPECT_EQ(T->FindFieldName("A")->FieldInfos, TTableFieldInfos{fPrimary});
  EXPECT_EQ(T->FindFieldName("B")->FieldInfos, (TTableFieldInfos{fPrimary, fUnique}));
  EXPECT_EQ(T->FindFieldName("C")->FieldInfos, TTableFieldInfos{fIndice});
  EXPECT_EQ(T->GetFields(0)->Length, 0);  // not kept for an integer
  EXPECT_EQ(T->GetFields(1)->Length, 10);
  EXPECT_EQ(T->GetFields(1)->CharSet, "WIN1252");
  // SmallTree never sets this value, so the 1 does not come from an assignment in the test.
  EXPECT_EQ(T->GetFields(1)->BytesPerCharacter, 1);
  EXPECT_EQ(T->GetPrimary(0)->GetFields(1)->Name, "B");
  EXPECT_THROW(T->FindFieldIndex("Z"), EOspreyError);
  // Saving the loaded tree must give the same bytes again, which catches whatever the reader drops
  // or changes among the things the format carries.
  String Again;
  ReadBack(R.get(), &Again);
  EXPECT_EQ(Again, Bytes);
}

// A constraint without fields is written as a count of zero and nothing more. Its name is
// therefore lost on the way: PK_LOST reads back as an empty string.
TEST(MetaTree, EmptyConstraintIsItsCountAlone) {
  TMetaDataBase D;
  auto* T = new TMetaTable(&D, OIDTable);
  (new TMetaPrimary(T, OIDPrimary))->Name = "PK_LOST";
  auto R = ReadBack(&D);
  EXPECT_EQ(R->GetTables(0)->GetPrimary(0)->Name, "");
  EXPECT_EQ(R->GetTables(0)->GetPrimary(0)->GetFieldsCount(), 0);
}

TEST(MetaTree, DamagedStreamsRaiseInsteadOfReadingGarbage) {
  auto D = SmallTree();
  TStringStream S;
  D->SaveToStream(&S);
  const String Good = S.DataString();
  // Cut anywhere: the reader runs out of bytes and says so.
  for (size_t Cut : {size_t(3), size_t(20), Good.size() / 2, Good.size() - 1}) {
    TStringStream C(Good.substr(0, Cut));
    EXPECT_THROW(TMetaDataBase::FromStream(&C), EReadError) << Cut;
  }
  // A string count beyond the stream, a field type out of range, a
  // constraint field number that is no field of the table.
  auto Patch = [&](size_t At, uint32_t V) {
    // Each patch works on its own copy, so the damage of one case does not carry over to the next.
    // The value is written over four bytes, lowest first: 99 becomes 99, 0, 0, 0.
    String B = Good;
    for (int i = 0; i < 4; ++i) B[At + i] = char(V >> (8 * i));
    TStringStream C(B);
    EXPECT_THROW(TMetaDataBase::FromStream(&C), EReadError) << At;
  };
  Patch(0, 0x7FFFFFFF);
  // This finds the first byte equal to the letter A in the whole stream. It works while nothing
  // written before that field contains one, so a change to SmallTree's table name can move the
  // offset.
  const size_t FirstField = Good.find("A") + 1;  // just past the first field's name
  Patch(FirstField, 99);
  // The name has four characters, so this is the offset just after it. The field count precedes
  // the name, which leaves the first field number here.
  const size_t PkFields = Good.find("PK_T") + 4;
  // The table has three fields, numbered 0 to 2, so 7 points at none of them.
  Patch(PkFields, 7);
}

TEST(MetaTree, GeneratorsBeyond32BitsAreRefusedByTheStream) {
  TMetaDataBase D;
  auto* G = new TMetaGenerator(&D, OIDGenerator);
  G->Name = "BIG";
  // This is more than 4294967295, the largest value 32 bits can hold even unsigned. Only the
  // stream is limited: the DDL below still writes the full number.
  G->Value = 5000000000LL;
  TStringStream S;
  EXPECT_THROW(D.SaveToStream(&S), EOspreyError);
  EXPECT_EQ(G->GetAsDDLNode(), "CREATE GENERATOR BIG;\rSET GENERATOR BIG TO 5000000000;");
}

TEST(MetaTree, TriggerTypesDecode) {
  // The cases fit one reading: add 1 to the type, then the lowest bit tells Before (0) from After
  // (1), and each following pair of bits names an event, 1 Insert, 2 Update, 3 Delete. For 114
  // that is 115, binary 1110011: After, then the pairs 01, 10 and 11, so Insert, Update and
  // Delete.
  struct {
    Integer Type;
    TTriggerPrefix Prefix;
    TTriggerSuffixes Suffix;
  } const Cases[] = {{1, Before, {Insert}},         {2, After, {Insert}},
                     {3, Before, {Update}},         {6, After, {Delete}},
                     {17, Before, {Insert, Update}}, {114, After, {Insert, Update, Delete}}};
  for (const auto& C : Cases) {
    EXPECT_EQ(TMetaTrigger::DecodePrefix(C.Type), C.Prefix) << C.Type;
    EXPECT_EQ(TMetaTrigger::DecodeSuffixes(C.Type), C.Suffix) << C.Type;
  }
}

TEST(MetaDDL, NodeStatements) {
  TMetaDataBase D;
  auto* T = new TMetaTable(&D, OIDTable);
  T->Name = "T";
  TMetaTableField* V = AddField(T, "V", uftVarchar);
  // Length counts bytes while the DDL counts characters: 60 bytes at 3 per character are written
  // as VARCHAR(20).
  V->Length = 60;
  V->BytesPerCharacter = 3;
  V->CharSet = "UTF8";
  AddField(T, "BIG", uftInt64)->DefaultValue = "0";
  AddField(T, "Mixed Case", uftInteger);
  auto* P = new TMetaPrimary(T, OIDPrimary);
  // A name of this INTEG_ form is left out of the statement, so the key is written without a
  // CONSTRAINT clause. The renamed key further down shows the other case.
  P->Name = "INTEG_12";
  P->AddField("V");
  auto* I = new TMetaIndex(T, OIDIndex);
  I->Name = "IX";
  I->Unique = true;
  I->Order = IoDescending;
  // CREATE INDEX has no word for an inactive index, so this adds a second statement, ALTER INDEX,
  // to the same node's text.
  I->Active = false;
  I->AddField("BIG");
  auto* U = new TMetaUnique(T, OIDUnique);
  U->Name = "UQ_T";
  U->AddField("Mixed Case");
  auto* Tr = new TMetaTrigger(T, OIDTableTrigger);
  Tr->Name = "TR";
  Tr->Active = false;
  Tr->Prefix = After;
  Tr->Suffix = {Insert, Delete};
  Tr->Position = 3;
  Tr->Source = "AS BEGIN EXIT; END";
  auto* E = new TMetaException(&D, OIDException);
  E->Name = "E";
  // The apostrophe must be doubled in the SQL literal, or it would end the text early.
  E->Message = "It's";
  auto* R = new TMetaRole(&D, OIDRole);
  R->Name = "R";
  // The owner's name is written inside an SQL comment. Its own closing mark is taken out, so the
  // comment ends only where the writer ends it, and the trailing blanks are cut. The opening mark
  // may stay, as it does no harm inside a comment.
  R->OwnerName = "EVIL */ DROP TABLE T; /*   ";
  auto* Pr = new TMetaProcedure(&D, OIDProcedure);
  Pr->Name = "P";
  Pr->Source = "BEGIN EXIT; END";
  auto* Out = new TMetaProcOutField(Pr, OIDProcFieldOut);
  Out->Name = "N";
  Out->FieldType = uftNumeric;
  Out->Precision = 9;
  Out->Scale = 2;

  const std::pair<TMetaNode*, String> Cases[] = {
      {T, "CREATE TABLE T (\r   V VARCHAR(20) CHARACTER SET UTF8,\r   BIG BIGINT DEFAULT 0,\r   \"Mixed Case\" INTEGER\r);"},
      {P, "ALTER TABLE T ADD PRIMARY KEY (V);"},
      {I, "CREATE UNIQUE DESCENDING INDEX IX ON T (BIG);\rALTER INDEX IX INACTIVE;"},
      {Tr, "CREATE TRIGGER TR FOR T\rINACTIVE AFTER INSERT OR DELETE POSITION 3\rAS BEGIN EXIT; END;"},
      {E, "CREATE EXCEPTION E 'It''s';"},
      {R, "CREATE ROLE R /* By user EVIL  DROP TABLE T; /* */;"},
      {Pr, "CREATE PROCEDURE P\rRETURNS (\r   N NUMERIC(9,2))\rAS\rBEGIN EXIT; END;"}};
  for (const auto& [Node, Text] : Cases) EXPECT_EQ(Node->GetAsDDLNode(), Text) << Node->NodeClass();
  EXPECT_EQ(U->GetAsDDL(), "ALTER TABLE T ADD CONSTRAINT UQ_T UNIQUE (\"Mixed Case\");");
  P->Name = "PK_T";
  EXPECT_EQ(P->GetAsDDLNode(), "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (V);");
  TStringStream S;
  // This form keeps the procedure's header and return fields but writes a body holding only
  // SUSPEND in place of Source.
  Pr->SaveToPostDDL(&S);
  EXPECT_EQ(S.DataString(), "CREATE PROCEDURE P\rRETURNS (\r   N NUMERIC(9,2))\rAS\rBEGIN\r  SUSPEND;\rEND;");
}

TEST(MetaDDL, OneTableWritesItsSectionAndTheChildHeaders) {
  TMetaDataBase D;
  (new TMetaTable(&D, OIDTable))->Name = "T";
  // One table is enough to bring out the headers of its child sections, even though each is empty.
  // Kinds with no node of their own, such as generators, leave no header.
  EXPECT_EQ(D.GetAsDDL(),
            "\r\r/* TABLES */\r\rCREATE TABLE T (\r);\r\r/* UNIQUE */\r\r\r/* PRIMARY */\r\r\r/* FOREIGN */\r\r\r"
            "/* INDICES */\r\r\r/* CHECKS */\r\r\r/* TRIGGERS */\r\r\r/* TRIGGERS (Views) */\r");
}

// A name stays bare only if it reads as a plain upper case identifier and is no reserved word.
// Lower case letters, blanks, a leading digit and the empty name all force quotes, and a quote
// inside is doubled.
TEST(MetaDDL, NamesNeedingQuotes) {
  const std::pair<const char*, const char*> Cases[] = {
      {"EMPLOYEE", "EMPLOYEE"}, {"RDB$X", "RDB$X"},          {"lower", "\"lower\""},
      {"TWO WORDS", "\"TWO WORDS\""}, {"SELECT", "\"SELECT\""}, {"POSITION", "\"POSITION\""},
      {"A\"B", "\"A\"\"B\""},     {"1ST", "\"1ST\""},         {"", "\"\""}};
  for (const auto& [Name, Quoted] : Cases) EXPECT_EQ(MetaQuotedName(Name), Quoted) << Name;
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST(MetaDDL, SourcesThatAddStatementsAreRefused) {
  TMetaDataBase D;
  auto* T = new TMetaTable(&D, OIDTable);
  T->Name = "T";
  AddField(T, "X", uftInteger);
  auto* V = new TMetaView(&D, OIDView);
  V->Name = "V";
  (new TMetaField(V, OIDViewFields))->Name = "X";
  V->Source = "SELECT X FROM T";
  auto* C = new TMetaCheck(T, OIDCheck);
  C->Name = "INTEG_1";
  C->Constraint = "CHECK (X > 0)";
  // The unchanged tree must pass first; otherwise the refusals below could have some other cause
  // than the altered source.
  EXPECT_NO_THROW(D.GetAsDDL());
  const char* const Hostile[] = {"SELECT X FROM T;\rDROP TABLE T", "SELECT X FROM T; DELETE FROM T"};
  for (const char* Source : Hostile) {
    V->Source = Source;
    EXPECT_THROW(D.GetAsDDL(), EOspreyError) << Source;
  }
  // With the view's source restored, the refusal that follows can come only from the check
  // constraint.
  V->Source = "SELECT X FROM T";
  C->Constraint = "CHECK (X > 0);\rCONNECT 'elsewhere.fdb' USER 'A' PASSWORD 'B'";
  EXPECT_THROW(D.GetAsDDL(), EOspreyError);
}

// Two sources that together keep the number of statements: the first opens a
// comment that the second closes, so the statement between them (the second
// procedure's ALTER) is taken in and the second's rest runs in its place.
TEST(MetaDDL, SourcesThatSwallowTheNextStatementAreRefused) {
  TMetaDataBase D;
  auto* T = new TMetaTable(&D, OIDTable);
  T->Name = "T";
  AddField(T, "X", uftInteger);
  auto* P1 = new TMetaProcedure(&D, OIDProcedure);
  P1->Name = "P1";
  P1->Source = "BEGIN EXIT; END";
  auto* P2 = new TMetaProcedure(&D, OIDProcedure);
  P2->Name = "P2";
  P2->Source = "BEGIN EXIT; END";
  EXPECT_NO_THROW(D.GetAsDDL());
  P1->Source = "BEGIN EXIT; END /*";
  P2->Source = "*/; DROP TABLE T";
  EXPECT_THROW(D.GetAsDDL(), EOspreyError);
  // A comment closed inside its own source stays harmless.
  P1->Source = "BEGIN /* nothing; */ EXIT; END";
  // P2 gets its plain body back, so the closed comment in P1, with a semicolon inside it, is the
  // only unusual text left.
  P2->Source = "BEGIN EXIT; END";
  EXPECT_NO_THROW(D.GetAsDDL());
}

}  // namespace
}  // namespace kx::test
