// The data grid's lookup list driven as a user would: opened on a record
// whose shown value several keys share, chosen by mouse, over an empty
// lookup dataset and in a read-only grid.
#include "GridTestSupport.h"
#include "vcl/Grids.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

class ReviewGridLookupListTest : public GridFixture<> {
 protected:
  void SetUp() override {
    GridFixture<>::SetUp();
    Offices = std::make_unique<TKxMemoryData>(nullptr);
    Offices->FieldDefs()->Add("CITY", ftString, 20);
    Offices->FieldDefs()->Add("TITLE", ftString, 20);
    Offices->Open();
    Offices->AppendRecord({"Oslo", "North"});
    Offices->AppendRecord({"Lyon", "North"});
    Offices->AppendRecord({"Nice", "South"});
    Offices->First();
    Look = AddLookup("BRANCH", "CITY", Offices.get(), "TITLE");
    DS->AppendRecord({1, "P1", "Lyon"});
    DS->AppendRecord({2, "P2", "Nice"});
    DS->First();
  }
  void TearDown() override {
    GridFixture<>::TearDown();
    Offices.reset();
  }
  TInplaceEditList* Editor() {
    for (Integer I = 0; I < G->ControlCount(); ++I)
      if (auto* E = dynamic_cast<TInplaceEditList*>(G->Controls(I))) return E;
    return nullptr;
  }
  TInplaceEditList* OpenEditor() {
    G->SetSelectedField(Look);
    G->ShowEditor();
    Pump();
    return Editor();
  }
  std::unique_ptr<TKxMemoryData> Offices;
  TField* Look = nullptr;
};

// The list opens on the record's own key; closing it unchanged (Alt+Down
// again, Enter) changes nothing, even where another key shows the same text.
TEST_F(ReviewGridLookupListTest, TheListStartsAtTheRecordsKeyAndAnUnchangedCloseWritesNothing) {
  ShowFocused();
  TInplaceEditList* E = OpenEditor();
  ASSERT_TRUE(E);
  ASSERT_EQ(E->GetEditStyle(), esPickList);
  struct TClose {
    const char* Name;
    Word Key;
    bool Alt;
  };
  for (const TClose& C : {TClose{"Alt+Down", VK_DOWN, true}, TClose{"F4", VK_F4, false},
                          TClose{"Enter", VK_RETURN, false}}) {
    SCOPED_TRACE(C.Name);
    SimulateKeyPress(VK_DOWN, false, false, true);
    Pump();
    ASSERT_TRUE(E->ListVisible());
    EXPECT_EQ(E->ListItemIndex(), 1) << "Lyon is the second item";
    SimulateKeyPress(C.Key, false, false, C.Alt);
    Pump();
    EXPECT_FALSE(E->ListVisible());
    EXPECT_EQ(DS->FieldByName("CITY")->AsString(), "Lyon");
    EXPECT_EQ(DS->State(), dsBrowse);
  }
}

TEST_F(ReviewGridLookupListTest, AClickOnAnItemTakesItsKey) {
  ShowFocused();
  TInplaceEditList* E = OpenEditor();
  ASSERT_TRUE(E);
  SimulateKeyPress(VK_DOWN, false, false, true);
  Pump();
  ASSERT_TRUE(E->ListVisible());
  const TRect L = E->ListRect();
  const Integer ItemH = (L.Height() - 2) / 3;
  // The first item: Oslo.
  SimulateClick(TPoint(L.Left + 10, L.Top + 1 + ItemH / 2));
  Pump();
  EXPECT_FALSE(E->ListVisible());
  EXPECT_EQ(DS->FieldByName("CITY")->AsString(), "Oslo");
  EXPECT_EQ(Look->AsString(), "North");
  EXPECT_EQ(Offices->FieldByName("CITY")->AsString(), "Oslo");
  DS->Cancel();
}

TEST_F(ReviewGridLookupListTest, AnEmptyLookupDatasetOrAReadOnlyGridChangesNothing) {
  ShowFocused();
  // Every lookup record gone: the list has nothing to offer.
  while (!Offices->IsEmpty()) Offices->Delete();
  TInplaceEditList* E = OpenEditor();
  ASSERT_TRUE(E);
  for (Word K : {Word(VK_F4), Word(VK_F4), Word(VK_ESCAPE)}) {
    SimulateKeyPress(K);
    Pump();
  }
  const TRect B = E->ButtonRect();
  SimulateClick(E->ClientToScreen(TPoint((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2)));
  Pump();
  EXPECT_FALSE(E->ListVisible());
  EXPECT_EQ(DS->FieldByName("CITY")->AsString(), "Lyon");
  EXPECT_EQ(DS->State(), dsBrowse);

  // A read-only grid opens no list and writes no key.
  G->HideEditor();
  Offices->AppendRecord({"Oslo", "North"});
  G->SetReadOnly(true);
  E = OpenEditor();
  if (E && E->Visible()) {
    EXPECT_NE(E->GetEditStyle(), esPickList);
  }
  SimulateKeyPress(VK_F4);
  SimulateKeyPress(VK_F4);
  Pump();
  if (E) {
    EXPECT_FALSE(E->ListVisible());
  }
  EXPECT_EQ(DS->FieldByName("CITY")->AsString(), "Lyon");
  EXPECT_EQ(DS->State(), dsBrowse);
}

}  // namespace
