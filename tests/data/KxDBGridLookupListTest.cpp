// The data grid's in-place editor on a lookup field: its button drops down
// the lookup dataset's values, and the choice writes the record's key.
#include "GridTestSupport.h"
#include "vcl/Grids.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

class KxDBGridLookupListTest : public GridFixture<> {
 protected:
  void SetUp() override {
    GridFixture<>::SetUp();
    Branches = std::make_unique<TKxMemoryData>(nullptr);
    Branches->FieldDefs()->Add("CITY", ftString, 20);
    Branches->FieldDefs()->Add("TITLE", ftString, 20);
    Branches->Open();
    // Two branches share a title: the list tells them apart by their keys.
    Branches->AppendRecord({"Oslo", "North"});
    Branches->AppendRecord({"Lyon", "North"});
    Branches->AppendRecord({"Nice", "South"});
    Branches->First();
    Look = AddLookup("BRANCH", "CITY", Branches.get(), "TITLE");
    DS->AppendRecord({1, "P1", "Oslo"});
    DS->AppendRecord({2, "P2", "Nice"});
    DS->First();
  }
  void TearDown() override {
    GridFixture<>::TearDown();
    Branches.reset();
  }
  TInplaceEditList* OpenEditor(TField* Field) {
    G->SetSelectedField(Field);
    G->ShowEditor();
    Pump();
    for (Integer I = 0; I < G->ControlCount(); ++I)
      if (auto* E = dynamic_cast<TInplaceEditList*>(G->Controls(I))) return E;
    return nullptr;
  }
  std::unique_ptr<TKxMemoryData> Branches;
  TField* Look = nullptr;
};

TEST_F(KxDBGridLookupListTest, TheButtonListsTheLookupValuesAndAChoiceWritesItsKey) {
  ShowFocused();
  TInplaceEditList* E = OpenEditor(Look);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->GetEditStyle(), esPickList);
  // The button drops the list down.
  const TRect B = E->ButtonRect();
  SimulateClick(E->ClientToScreen(TPoint((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2)));
  Pump();
  ASSERT_TRUE(E->ListVisible());
  EXPECT_EQ(E->PickList()->Text(), "North\nNorth\nSouth\n");
  // The second "North" is Lyon.
  EXPECT_EQ(E->ListItemIndex(), 0);
  SimulateKeyPress(VK_DOWN);
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_FALSE(E->ListVisible());
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(DS->FieldByName("CITY")->AsString(), "Lyon");
  EXPECT_EQ(Look->AsString(), "North");
  EXPECT_EQ(E->GetText(), "North");
  // The lookup dataset stays where it was.
  EXPECT_EQ(Branches->FieldByName("CITY")->AsString(), "Oslo");
  DS->Post();

  // Escape closes the list without a change.
  SimulateKeyPress(VK_DOWN, false, false, true);
  Pump();
  ASSERT_TRUE(E->ListVisible());
  SimulateKeyPress(VK_DOWN);
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(E->ListVisible());
  EXPECT_EQ(DS->FieldByName("CITY")->AsString(), "Lyon");
}

TEST_F(KxDBGridLookupListTest, ReadOnlyColumnsAndKeysGetNoList) {
  ShowFocused();
  DS->FieldByName("CITY")->SetReadOnly(true);
  TInplaceEditList* E = OpenEditor(Look);
  if (E) {
    EXPECT_NE(E->GetEditStyle(), esPickList);
  }
  DS->FieldByName("CITY")->SetReadOnly(false);
  // A closed lookup dataset gives no list either.
  G->HideEditor();
  Branches->Close();
  E = OpenEditor(Look);
  if (E) {
    EXPECT_NE(E->GetEditStyle(), esPickList);
  }
}

}  // namespace
