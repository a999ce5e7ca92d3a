// The index combo box: its list of the table's indexes, switching the
// table's index from the keyboard, and what it does with other datasets.
#include "DbEngineFixture.h"

#include "KxBDEIndex.h"
#include "KxBDEQuery.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace dbetest {
using namespace kx;

namespace {
class DbEngineIndexCombo : public DbEngineTest {
 protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    Tbl = PeopleIndexedBy("ByTownDown", "Town", TIndexOptions{ixDescending},
                          {{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Bern"}});
    // A second index over the fields of another appears once.
    Tbl->Close();
    Tbl->AddIndex("ByNameAgain", "Name", TIndexOptions());
    Tbl->FieldDefs()->Update();
    Tbl->Open();
    Tbl->FieldByName("Name")->SetDisplayLabel("Full name");
    Form.reset(CreateNewForm<TForm>(nullptr));
    Src = new TDataSource(Form.get());
    Src->SetDataSet(Tbl.get());
    Combo = new TKxDBIndexCombo(Form.get());
    Combo->SetParent(Form.get());
    Combo->SetDataSource(Src);
  }
  void TearDown() override {
    Form.reset();
    Tbl.reset();
    DbEngineTest::TearDown();
  }
  String ComboItems() {
    String R;
    for (Integer I = 0; I < Combo->Items()->Count(); ++I) R += (I ? "," : "") + Combo->Items()->Strings(I);
    return R;
  }
  void ComboKey(Integer Key) {
    SimulateKeyPress(Key);
    Application->ProcessMessages();
  }
  std::unique_ptr<TTable> Tbl;
  std::unique_ptr<TForm> Form;
  TDataSource* Src = nullptr;
  TKxDBIndexCombo* Combo = nullptr;
};
}  // namespace

TEST_F(DbEngineIndexCombo, ListsTheIndexesAndSwitchesThemFromTheKeyboard) {
  EXPECT_EQ(ComboItems(), "Id,Full name,Town");
  EXPECT_EQ(Combo->ItemIndex(), -1);  // the table runs in no index's order
  Form->Show();
  Combo->SetFocus();
  Application->ProcessMessages();
  Integer Changes = 0;
  Combo->OnChange = [&](TObject*) { ++Changes; };
  ComboKey(VK_DOWN);
  EXPECT_EQ(Tbl->IndexFieldNames(), "Id");
  ComboKey(VK_DOWN);
  EXPECT_EQ(Tbl->IndexFieldNames(), "Name");
  EXPECT_EQ(Column(Tbl.get()), "Ann,Bob,Cid");
  // A descending index is chosen by its name.
  ComboKey(VK_DOWN);
  EXPECT_EQ(Tbl->IndexName(), "ByTownDown");
  EXPECT_EQ(Tbl->IndexFieldNames(), "");
  EXPECT_EQ(Column(Tbl.get()), "Bob,Ann,Cid");
  EXPECT_EQ(Changes, 3);
  EXPECT_EQ(Combo->ItemIndex(), 2);
  // The table switched in code: the combo follows.
  Tbl->SetIndexFieldNames("Id");
  EXPECT_EQ(Combo->ItemIndex(), 0);
  // Other display modes.
  Combo->SetDisplayMode(dmFieldNames);
  EXPECT_EQ(ComboItems(), "Id,Name,Town");
  Combo->SetDisplayMode(dmIndexName);
  EXPECT_EQ(ComboItems(), ",ByName,ByTownDown,ByNameAgain");
}

TEST_F(DbEngineIndexCombo, TheNoIndexEntry) {
  Combo->SetNoIndexItemName("(none)");
  Combo->SetEnableNoIndex(true);
  EXPECT_EQ(ComboItems(), "Id,Full name,Town,(none)");
  EXPECT_EQ(Combo->Text(), "(none)");
  // The primary index, which has no name, shows under the no-index name.
  Combo->SetDisplayMode(dmIndexName);
  EXPECT_EQ(ComboItems(), "(none),ByName,ByTownDown,ByNameAgain");
  Combo->SetDisplayMode(dmFieldLabels);
  Tbl->SetIndexName("ByName");
  EXPECT_EQ(Combo->Text(), "Full name");
  Form->Show();
  Combo->SetFocus();
  ComboKey(VK_END);
  EXPECT_EQ(Tbl->IndexName(), "");
  EXPECT_EQ(Tbl->IndexFieldNames(), "");
}

TEST_F(DbEngineIndexCombo, DisabledOrWithoutATableItListsNothing) {
  Combo->SetEnabled(false);
  EXPECT_EQ(ComboItems(), "");
  Tbl->SetIndexFieldNames("Name");
  EXPECT_EQ(ComboItems(), "");
  Combo->SetEnabled(true);
  EXPECT_EQ(Combo->Text(), "Full name");
  // A query is no table.
  TKxQuery Q(nullptr);
  Q.SetDatabaseName(Db->DatabaseName());
  Q.SQL()->SetText("select * from people");
  Q.Open();
  Src->SetDataSet(&Q);
  EXPECT_EQ(ComboItems(), "");
  Src->SetDataSet(Tbl.get());
  EXPECT_EQ(ComboItems(), "Id,Full name,Town");
  Tbl->Close();
  EXPECT_EQ(ComboItems(), "");
  // The data source freed under it is let go.
  delete Src;
  EXPECT_EQ(Combo->DataSource(), nullptr);
}

TEST_F(DbEngineIndexCombo, TheComboGoesThroughAFormFile) {
  RegisterClasses({TKxDBIndexCombo::StaticClass(), TDataSource::StaticClass()});
  Src->SetName("Src1");
  Combo->SetName("Combo1");
  Combo->SetNoIndexItemName("(none)");
  Combo->SetEnableNoIndex(true);
  Combo->SetDisplayMode(dmIndexName);
  TMemoryStream M;
  M.WriteComponent(Form.get());
  M.SetPosition(0);
  auto Back = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  M.ReadComponent(Back.get());
  auto* C2 = dynamic_cast<TKxDBIndexCombo*>(Back->FindComponent("Combo1"));
  ASSERT_NE(C2, nullptr);
  EXPECT_EQ(C2->DataSource(), Back->FindComponent("Src1"));
  EXPECT_EQ(C2->NoIndexItemName(), "(none)");
  EXPECT_TRUE(C2->EnableNoIndex());
  EXPECT_EQ(C2->DisplayMode(), dmIndexName);
  EXPECT_EQ(C2->GetStyle(), csDropDownList);
  EXPECT_EQ(C2->GetDropDownCount(), 8);
}

}  // namespace dbetest

namespace dbetest {
TEST_F(DbEngineIndexCombo, IndexDefinitionsReadAgainUnderTheList) {
  Form->Show();
  Combo->SetFocus();
  Application->ProcessMessages();
  // The table reads its index definitions again: the entries' objects are
  // new ones, and picking still works on them.
  Tbl->IndexDefs()->Update();
  ComboKey(VK_DOWN);
  ComboKey(VK_DOWN);
  EXPECT_EQ(Tbl->IndexFieldNames(), "Name");
  // The table freed under the combo: the list empties.
  Tbl.reset();
  EXPECT_EQ(ComboItems(), "");
}
}  // namespace dbetest
