// Loading the metadata tree from the system tables of a database made by
// the embedded engine.
#include "MetaTestSupport.h"

namespace kx::test {
namespace {

// Every test here loads a tree from a database filled with EveryKindSchema and compares it with
// literals taken from that schema. The expected counts and positions follow that list, so an
// object added to it can shift them.
class MetaLoadTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    D = MakeDatabase("meta");
    for (const String& S : EveryKindSchema()) Exec(D, S);
  }
  // Options is applied to the empty tree before the load, since it decides what the load reads.
  std::unique_ptr<TMetaDataBase> Load(std::function<void(TMetaDataBase&)> Options) { return LoadTree(D, Options); }
  TKxOspreyDataBase* D = nullptr;
};

TEST_F(MetaLoadTest, EveryKindLoadsWithItsDetails) {
  auto Tree = LoadTree(D);
  EXPECT_EQ(Tree->Name, D->GetDatabaseName());
  ASSERT_EQ(Tree->GetDomainsCount(), 3);  // the server's own domains stay out
  EXPECT_EQ(Tree->GetRolesCount(), 1);    // RDB$ADMIN stays out
  EXPECT_EQ(Tree->GetRoles(0)->Name, "R_READER");
  EXPECT_EQ(Tree->GetGenerators(0)->Value, 42);
  EXPECT_EQ(Tree->GetExceptions(0)->Message, "It's bad");
  // Only the external F_ABS counts here; F_TWICE, which is written in SQL, does not.
  ASSERT_EQ(Tree->GetUDFSCount(), 1);
  EXPECT_EQ(Tree->GetUDFS(0)->Entry, "IB_UDF_abs");
  EXPECT_EQ(Tree->GetUDFS(0)->GetFieldsCount(), 2);

  TMetaDomain* Name = Tree->GetDomains(Tree->FindDomainIndex("D_NAME"));
  EXPECT_EQ(Name->FieldType, uftVarchar);
  EXPECT_EQ(Name->Length, 80);  // 20 characters of 4 bytes
  EXPECT_EQ(Name->BytesPerCharacter, 4);
  EXPECT_EQ(Name->CharSet, "UTF8");
  EXPECT_EQ(Name->DefaultValue, "'x'");
  EXPECT_TRUE(Name->NotNull);

  TMetaTable* Emp = Tree->FindTableName("EMP");
  ASSERT_NE(Emp, nullptr);
  EXPECT_EQ(Emp->FindFieldName("SM")->DefaultValue, "1");
  EXPECT_EQ(Emp->FindFieldName("TWICE")->ComputedSource, "(ID * 2)");
  EXPECT_EQ(Emp->FindFieldName("BIGV")->FieldType, uftInt64);
  // The server stores scales as negative numbers; the tree holds the 2 of NUMERIC(4,2) as a
  // positive one.
  EXPECT_EQ(Emp->FindFieldName("PRICE")->Scale, 2);
  EXPECT_EQ(Emp->FindFieldName("PRICE")->Precision, 4);
  EXPECT_EQ(Emp->FindFieldName("D")->SubType, 2);  // DECIMAL, kept apart from NUMERIC
  EXPECT_NE(Emp->GetAsDDL().find("D DECIMAL(10,3)"), String::npos);
  // The indices come back in name order (BIG, TS, UPPER) although IX_EMP_TS was created first, and
  // those behind the primary and foreign keys are not among them.
  ASSERT_EQ(Emp->GetIndicesCount(), 3);
  TMetaIndex* Big = Emp->GetIndices(0);
  TMetaIndex* Ts = Emp->GetIndices(1);
  TMetaIndex* Upper = Emp->GetIndices(2);  // on an expression: no fields
  EXPECT_EQ(Upper->GetFieldsCount(), 0);
  EXPECT_EQ(Upper->Expression, "(UPPER(\"Mixed Name\") || ID)");
  EXPECT_TRUE(Upper->Unique);
  EXPECT_EQ(Upper->Order, IoDescending);
  EXPECT_TRUE(Big->Unique);
  EXPECT_FALSE(Big->Active);
  EXPECT_EQ(Ts->Order, IoDescending);
  EXPECT_EQ(Ts->GetFieldsCount(), 2);
  // DT is the second field of IX_EMP_TS, so a field need not lead an index to get this mark.
  EXPECT_TRUE(Emp->FindFieldName("DT")->FieldInfos.Contains(fIndice));
  ASSERT_EQ(Emp->GetChecksCount(), 2);
  ASSERT_EQ(Emp->GetTriggersCount(), 2);  // not the triggers of the checks
  EXPECT_FALSE(Emp->GetTriggers(1)->Active);
  EXPECT_EQ(Emp->GetTriggers(1)->Suffix, (TTriggerSuffixes{Update, Delete}));
  EXPECT_EQ(Emp->GetTriggers(1)->Prefix, After);
  ASSERT_EQ(Emp->GetForeignCount(), 1);
  EXPECT_EQ(Emp->GetForeign(0)->OnDelete, Cascade);
  EXPECT_EQ(Emp->GetForeign(0)->OnUpdate, SetNull);

  TMetaForeign* Pair = Tree->FindTableName("PAIR_REF")->GetForeign(0);
  EXPECT_EQ(Pair->GetFieldsCount(), 2);
  EXPECT_EQ(Pair->GetForFields(1)->Name, "B");
  EXPECT_EQ(Pair->OnDelete, SetDefault);
  // NO ACTION (the default) refuses the change as RESTRICT does: nothing is
  // written, rather than a SET DEFAULT that changes what the key does.
  EXPECT_EQ(Pair->OnUpdate, Restrict);
  EXPECT_EQ(Pair->GetAsDDLNode().find("ON UPDATE"), String::npos);

  TMetaProcedure* Count = Tree->FindProcName("P_COUNT");
  EXPECT_EQ(Count->GetInputFieldsCount(), 2);
  EXPECT_EQ(Count->GetOutputFields(1)->ShortFieldType(), "NUMERIC(15,2)");
  EXPECT_EQ(Tree->GetViews(0)->GetTriggersCount(), 1);
  // The name comes from the view's own column list, not from D.NAME, which its query selects.
  EXPECT_EQ(Tree->GetViews(0)->GetFields(1)->Name, "DEPT_NAME");
}

TEST_F(MetaLoadTest, OptionsSelectWhatLoads) {
  auto Sys = Load([](TMetaDataBase& T) { T.SysInfos = true; });
  EXPECT_NE(Sys->FindTableName("RDB$DATABASE"), nullptr);
  EXPECT_GT(Sys->GetDomainsCount(), 3);
  EXPECT_GT(Sys->FindTableName("EMP")->GetTriggersCount(), 2);  // the checks' triggers too

  auto NoFields = Load([](TMetaDataBase& T) { T.Tables -= TOIDTables{OIDTableField}; });
  TMetaTable* Emp = NoFields->FindTableName("EMP");
  // Counts cannot be negative, so a sum of 0 means all four are empty: without fields, the keys
  // and indices stay out too, while the checks and triggers below still load.
  EXPECT_EQ(Emp->GetFieldsCount() + Emp->GetPrimaryCount() + Emp->GetIndicesCount() + Emp->GetForeignCount(), 0);
  EXPECT_EQ(Emp->GetChecksCount(), 2);
  EXPECT_EQ(Emp->GetTriggersCount(), 2);

  auto Some = Load([](TMetaDataBase& T) { T.Objects = TOIDDatabases{OIDGenerator}; });
  EXPECT_EQ(Some->GetTablesCount(), 0);
  EXPECT_EQ(Some->GetGeneratorsCount(), 1);
}

TEST_F(MetaLoadTest, GeneratorNamesAreIdentifiersAndValuesKeep64Bits) {
  // A name made to close the statement it is put into.
  Exec(D, "CREATE GENERATOR \"G\"\", 0), 99 FROM RDB$DATABASE --\"");
  // Inside a quoted identifier a doubled quote stands for one. If the name were put into a
  // statement undoubled, the identifier would end after G and the rest would be read as SQL.
  Exec(D, "SET GENERATOR \"G\"\", 0), 99 FROM RDB$DATABASE --\" TO 7");
  Exec(D, "CREATE GENERATOR BIG");
  // The value is above 2^32 (4294967296); cut to 32 bits it would come back as 705032704.
  Exec(D, "SET GENERATOR BIG TO 5000000000");
  Exec(D, "CREATE TABLE ARR (A INTEGER [1:3, 0:1], S VARCHAR(4) [2] CHARACTER SET OCTETS)");
  auto Tree = LoadTree(D);
  ASSERT_EQ(Tree->GetGeneratorsCount(), 3);
  // BIG comes first, then the quoted name, then G_ID, because a quote character sorts before an
  // underscore.
  EXPECT_EQ(Tree->GetGenerators(0)->Value, 5000000000LL);
  EXPECT_EQ(Tree->GetGenerators(1)->Value, 7);
  EXPECT_EQ(Tree->GetGenerators(1)->GetAsDDLNode().substr(0, 20), "CREATE GENERATOR \"G\"");
  // S was declared with [2]; a lower bound left out is 1, so the DDL spells it [1:2].
  EXPECT_NE(Tree->FindTableName("ARR")->GetAsDDLNode().find("A INTEGER [1:3,0:1],\r   S VARCHAR(4) [1:2] CHARACTER SET OCTETS"),
            String::npos)
      << Tree->FindTableName("ARR")->GetAsDDLNode();
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST_F(MetaLoadTest, DatabaseComponentKeepsOneTreeUntilRefreshOrDisconnect) {
  D->GetMetaDataOptions()->Objects = TOIDDatabases{OIDTable, OIDDomain};
  TMetaDataBase* Tree = D->GetMetadata();
  EXPECT_EQ(D->GetMetadata(), Tree);
  EXPECT_EQ(Tree->GetTablesCount(), 4);
  EXPECT_EQ(Tree->GetGeneratorsCount(), 0);
  Exec(D, "CREATE TABLE LATER (X INTEGER)");
  // The kept tree was loaded before LATER was made; passing true is what reads the schema again.
  EXPECT_EQ(D->GetMetadata()->FindTableName("LATER"), nullptr);
  EXPECT_NE(D->GetMetadata(true)->FindTableName("LATER"), nullptr);
  D->SetConnected(false);
  D->SetConnected(true);
  // The tree refreshed above held LATER. As the table is dropped only after reconnecting, the null
  // below shows that the old tree did not outlive the disconnect.
  Exec(D, "DROP TABLE LATER");
  EXPECT_EQ(D->GetMetadata()->FindTableName("LATER"), nullptr);
}

}  // namespace
}  // namespace kx::test
