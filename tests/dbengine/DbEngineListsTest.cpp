// The catalogue list datasets over a real database and its session.
#include "DbEngineFixture.h"

#include <algorithm>

#include "KxBDELists.h"
#include "KxDbEngineConst.h"

namespace dbetest {
using namespace kx;

namespace {
class DbEngineLists : public DbEngineTest {
 protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    Tbl = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Oslo"}});
    Db->Execute("CREATE TABLE orders (No INTEGER PRIMARY KEY, Person INTEGER NOT NULL REFERENCES people(Id), "
                "Qty INTEGER DEFAULT 1)");
  }
  template <class T>
  std::unique_ptr<T> OnDb() {
    auto L = std::make_unique<T>(nullptr);
    L->SetDatabaseName(Db->DatabaseName());
    return L;
  }
  std::unique_ptr<TTable> Tbl;
};

String ListsColumn(TDataSet* D, const char* Field) {
  String R;
  for (D->First(); !D->Eof(); D->Next()) R += (R.empty() ? "" : ",") + D->FieldByName(Field)->GetAsString();
  return R;
}
}  // namespace

TEST_F(DbEngineLists, EveryTableCatalogueListsTheTable) {
  struct TCase {
    TTabItemType Type;
    const char* Table;
    const char* Field;
    const char* Expected;
  } Cases[] = {
      {dtFields, "people", "NAME", "Id,Name,Town"},
      {dtIndices, "people", "KEYEXP", "Id,Name,Town"},
      {dtValChecks, "orders", "NAME", "Person,Qty"},
      {dtRefInt, "orders", "MASTER", "people"},
      {dtSecurity, "people", "NUM", ""},
      {dtFamily, "people", "TYPE", "TABLE,INDEX,INDEX,INDEX"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(int(C.Type));
    auto L = OnDb<TKxTableItems>();
    L->SetItemType(C.Type);
    L->SetTableName(C.Table);
    L->Open();
    EXPECT_EQ(ListsColumn(L.get(), C.Field), C.Expected);
    String E = C.Expected;
    EXPECT_EQ(L->RecordCount(), E.empty() ? 0 : Integer(std::count(E.begin(), E.end(), ',')) + 1);
  }
  // A table the database lacks is the engine's error.
  auto L = OnDb<TKxFieldList>();
  L->SetTableName("nosuch");
  EXPECT_EQ(EngineCodeOf([&] { L->Open(); }), EngNoSuchTable);
}

TEST_F(DbEngineLists, DatabaseCataloguesAndNames) {
  auto T = OnDb<TKxTableList>();
  T->Open();
  EXPECT_EQ(ListsColumn(T.get(), "NAME"), "orders,people");
  T->Locate("NAME", Variant("people"), TLocateOptions());
  EXPECT_EQ(T->GetTableName(), "people");
  // An open table list takes a new mask at once.
  T->SetFileMask("p*");
  EXPECT_TRUE(T->Active());
  EXPECT_EQ(ListsColumn(T.get(), "NAME"), "people");

  // The database's file, named with its extension.
  auto Files = OnDb<TKxDatabaseItems>();
  Files->SetItemType(dtFiles);
  Files->Open();
  ASSERT_FALSE(Files->IsEmpty());
  EXPECT_EQ(Files->GetItemName(), ExtractFileName(Db->FileName()));

  // Routines and functions are for SQL servers: refused on a local file.
  for (TDBItemType Type : {dtServerRoutines, dtFunctions}) {
    auto L = OnDb<TKxDatabaseItems>();
    L->SetItemType(Type);
    try {
      L->Open();
      ADD_FAILURE() << "opened";
    } catch (EDatabaseError& E) {
      EXPECT_EQ(E.Message(), RsELocalDatabase);
    }
    EXPECT_FALSE(L->Active());
  }
}

TEST_F(DbEngineLists, SessionCataloguesAndTheirSessionLink) {
  TSession* S = Sessions()->OpenSession("ListsSession");
  TStringList P;
  P.Add("PATH=" + Dir);
  S->AddAlias("ListsAlias", "STANDARD", &P);
  struct TCase {
    TKxBDEItemType Type;
    const char* Field;
    const char* Expected;  // null: one row at least
  } Cases[] = {{bdDatabases, "NAME", "ListsAlias"},
               {bdDrivers, "NAME", nullptr},
               {bdLangDrivers, "NAME", "UTF8"},
               {bdUsers, "USERNAME", nullptr},
               {bdRepositories, "NAME", ""}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(int(C.Type));
    TKxBDEItems L(nullptr);
    L.SetSessionName("ListsSession");
    L.SetItemType(C.Type);
    L.Open();
    if (C.Expected) {
      EXPECT_EQ(ListsColumn(&L, C.Field), C.Expected);
    } else {
      EXPECT_GT(L.RecordCount(), 0);
    }
  }
  // Closing the session frees its temporary databases: the list closes.
  TKxDatabaseList D(nullptr);
  D.SetSessionName("ListsSession");
  D.Open();
  EXPECT_THROW(D.SetSessionName("Other"), EDatabaseError);
  S->Close();
  EXPECT_FALSE(D.Active());
  EXPECT_THROW(D.RecordCount(), EDatabaseError);
  // It opens again on its session, and a name no session has is refused.
  D.Open();
  EXPECT_TRUE(D.Active());
  D.Close();
  D.SetSessionName("NoSuchSession");
  EXPECT_THROW(D.Open(), EDatabaseError);
  delete S;
}

TEST_F(DbEngineLists, ChangesToAnOpenTableListReopenOrClose) {
  auto L = OnDb<TKxFieldList>();
  L->SetTableName("people");
  L->Open();
  L->SetTableName("orders");
  EXPECT_TRUE(L->Active());
  EXPECT_EQ(ListsColumn(L.get(), "NAME"), "No,Person,Qty");
  // An empty name leaves the list closed; opening it then is refused.
  L->SetTableName("");
  EXPECT_FALSE(L->Active());
  EXPECT_THROW(L->Open(), EDatabaseError);
  // The item type of an open list is not changed under it.
  L->SetTableName("people");
  L->Open();
  EXPECT_THROW(L->SetItemType(dtIndices), EDatabaseError);

  // Locate scans, and only a found record raises the scroll events.
  Integer Before = 0, After = 0;
  L->BeforeScroll = [&](TDataSet*) { ++Before; };
  L->AfterScroll = [&](TDataSet*) { ++After; };
  EXPECT_TRUE(L->Locate("NAME", Variant("town"), TLocateOptions{loCaseInsensitive}));
  EXPECT_EQ(L->FieldByName("FLDNUM")->GetAsInteger(), 3);
  EXPECT_FALSE(L->Locate("NAME", Variant("nothing"), TLocateOptions()));
  EXPECT_EQ(L->FieldByName("FLDNUM")->GetAsInteger(), 3);
  EXPECT_GE(Before, 2);
  EXPECT_EQ(After, Before - 1);
}

TEST_F(DbEngineLists, DescriptionsOfDatabasesAndDrivers) {
  TStringList P;
  P.Add("PATH=" + Dir);
  Session()->AddAlias("DescAlias", "STANDARD", &P);
  TKxDatabaseDesc D("DescAlias");
  EXPECT_EQ(D.Description().szPhyName, Dir);
  TKxDriverDesc V("STANDARD");
  EXPECT_EQ(V.Description().szType, "STANDARD");
  EXPECT_THROW(TKxDatabaseDesc("NoSuchAlias"), EDBEngineError);
  Session()->DeleteAlias("DescAlias");
}

}  // namespace dbetest
