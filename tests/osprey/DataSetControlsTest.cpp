// The dataset under the library's data grid and a data-aware edit: rows
// shown and scrolled with keys, the edit following the grid's row, typing
// refused because the query is read-only, and an empty result.
#include "../platform/GridsTestSupport.h"
#include "ComponentTestSupport.h"
#include "KxDBGrid.h"
#include "KxOspreyDataSet.h"
#include "db/DBCtrls.h"
#include "db/DBGrids.h"

namespace kx::test {
namespace {

class DataSetControlsTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    ctltest::Pump();
    D = MakeDatabase();
    Exec(D, "CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))");
    for (const char* Row : {"1, 'Åse'", "2, 'Bjørn'", "3, 'Chen 陈'"})
      Exec(D, String("INSERT INTO T VALUES (") + Row + ")");
    Tr = new TKxOspreyTransaction(Host.get());
    Tr->SetDataBase(D);
    DS = new TKxOspreyDataSet(Host.get());
    DS->SetTransaction(Tr);
    Source = new TDataSource(Host.get());
    Source->SetDataSet(DS);
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(40, 40, 500, 300);
    G = new TKxDBGrid(F);
    G->SetParent(F);
    G->SetBounds(0, 0, 480, 200);
    E = new TDBEdit(F);
    E->SetParent(F);
    E->SetBounds(0, 210, 200, 24);
  }
  void TearDown() override {
    delete F;
    ctltest::Pump();
    ComponentTest::TearDown();
  }
  void Show(const String& Sql) {
    TStringList L;
    L.SetText(Sql);
    DS->SetSQL(&L);
    DS->Open();
    G->SetDataSource(Source);
    E->SetDataSource(Source);
    E->SetDataField("NAME");
    F->Show();
    G->SetFocus();
    ctltest::Pump();
  }
  TKxOspreyDataBase* D = nullptr;
  TKxOspreyTransaction* Tr = nullptr;
  TKxOspreyDataSet* DS = nullptr;
  TDataSource* Source = nullptr;
  TForm* F = nullptr;
  TKxDBGrid* G = nullptr;
  TDBEdit* E = nullptr;
};

TEST_F(DataSetControlsTest, GridScrollsRowsAndEditFollows) {
  Show("SELECT ID, NAME FROM T ORDER BY ID");
  EXPECT_EQ(E->GetText(), "Åse");
  ctltest::Key(VK_DOWN);
  ctltest::Key(VK_DOWN);
  EXPECT_EQ(DS->RecNo(), 3);
  EXPECT_EQ(E->GetText(), "Chen 陈");
  ctltest::Key(VK_UP);
  EXPECT_EQ(E->GetText(), "Bjørn");
  ctltest::Key(VK_END, false, true);
  EXPECT_EQ(DS->RecNo(), 3);
  // Typing into the edit or the grid changes nothing: the query is read-only.
  E->SetFocus();
  ctltest::Key('X');
  G->SetFocus();
  ctltest::Key(VK_F2);
  ctltest::Key('Y');
  ctltest::Key(VK_RETURN);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Chen 陈");
  EXPECT_EQ(E->GetText(), "Chen 陈");
}

TEST_F(DataSetControlsTest, EmptyResultShowsNoRows) {
  Show("SELECT ID, NAME FROM T WHERE ID < 0");
  EXPECT_EQ(E->GetText(), "");
  ctltest::Key(VK_DOWN);
  EXPECT_TRUE(DS->IsEmpty());
  EXPECT_EQ(DS->State(), dsBrowse);
  // Closing the query under the controls leaves them empty, not dangling.
  Tr->Commit();
  ctltest::Pump();
  EXPECT_FALSE(DS->Active());
  EXPECT_EQ(E->GetText(), "");
}

// The transaction ending under a grid with rows: the grid and the edit go
// empty, keys do nothing, and the reopened query (its transaction started
// again) shows the rows. The dataset freed under them leaves them unbound.
TEST_F(DataSetControlsTest, TransactionEndAndFreedDataSetUnderTheGrid) {
  Show("SELECT ID, NAME FROM T ORDER BY ID");
  ctltest::Key(VK_DOWN);
  EXPECT_EQ(E->GetText(), "Bjørn");
  Tr->Commit();
  ctltest::Pump();
  EXPECT_FALSE(DS->Active());
  EXPECT_EQ(E->GetText(), "");
  for (Word K : {VK_DOWN, VK_END, VK_INSERT, VK_DELETE, VK_F2}) ctltest::Key(K);
  ctltest::Pump();
  EXPECT_FALSE(DS->Active());
  DS->Open();
  ctltest::Pump();
  EXPECT_TRUE(Tr->GetInTransaction());
  EXPECT_EQ(DS->RecordCount(), 3);
  EXPECT_EQ(E->GetText(), "Åse");
  ctltest::Key(VK_END, false, true);
  EXPECT_EQ(E->GetText(), "Chen 陈");
  delete DS;
  DS = nullptr;
  ctltest::Pump();
  EXPECT_EQ(E->GetText(), "");
  for (Word K : {VK_UP, VK_HOME}) ctltest::Key(K);
  ctltest::Pump();
}

// A grid that selects several rows keeps one bookmark per row: bookmarks
// order like the rows and stay good while the rows are there.
TEST_F(DataSetControlsTest, GridSelectsSeveralRowsByBookmark) {
  Show("SELECT ID, NAME FROM T ORDER BY ID");
  auto* P = new TDBGrid(F);
  P->SetParent(F);
  P->SetBounds(0, 240, 300, 50);
  TDBGridOptions O = P->GetOptions();
  P->SetOptions(O << dgMultiSelect);
  P->SetDataSource(Source);
  ctltest::Pump();
  TBookmarkList* Rows = P->SelectedRows();
  Rows->SetCurrentRowSelected(true);
  DS->Next();
  DS->Next();
  Rows->SetCurrentRowSelected(true);
  EXPECT_EQ(Rows->Count(), 2);
  EXPECT_TRUE(Rows->GetCurrentRowSelected());
  DS->Prior();
  EXPECT_FALSE(Rows->GetCurrentRowSelected());
  EXPECT_FALSE(Rows->Refresh());  // both still name rows of the result
  EXPECT_EQ(Rows->Count(), 2);
  DS->GotoBookmark(Rows->Items(0));
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
  EXPECT_LT(DS->CompareBookmarks(Rows->Items(0), Rows->Items(1)), 0);
  EXPECT_FALSE(DS->BookmarkValid(TBookmark{9, 0, 0, 0}));
}


// A one-way query under a grid: every row the grid holds reads its own
// row, and the current record is the one the grid marks.
TEST_F(DataSetControlsTest, OneWayQueryUnderTheGridShowsTrueRows) {
  DS->SetUniDirectional(true);
  Show("SELECT ID, NAME FROM T ORDER BY ID");
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
  EXPECT_EQ(E->GetText(), "Åse");
  TDataLink* L = G->DataLink();
  auto RowsShown = [&] {
    String Seen;
    const Integer Was = L->ActiveRecord();
    for (Integer i = 0; i < L->RecordCount(); ++i) {
      L->SetActiveRecord(i);
      Seen += DS->FieldByName("ID")->AsString();
    }
    L->SetActiveRecord(Was);
    return Seen;
  };
  EXPECT_EQ(RowsShown(), "1");
  ctltest::Key(VK_DOWN);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(E->GetText(), "Bjørn");
  EXPECT_EQ(RowsShown(), "2");
}

}  // namespace
}  // namespace kx::test
