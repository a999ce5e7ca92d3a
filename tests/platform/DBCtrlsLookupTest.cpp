// Lookup list box and lookup combo box: choosing a record of a list dataset
// by its key, with the mouse and the keyboard.
#include "DBCtrlsTestSupport.h"

using namespace dbctltest;

namespace {

// Lookup controls here sit between two datasets: the people table of the base fixture holds the
// Category field being edited, and a second table of ID and Title pairs supplies the choices. Keys
// 10, 20 and 30 stand for Books, Music and Tools, so the first person shows Books, the second
// Music, and the third, whose Category is null, no choice. A test adds a control, calls Fill to
// open the people table, and then compares the control's key and text with the field and the
// dataset state after simulated input.
class DBLookupTest : public DBControlsFixture {
 protected:
  void SetUp() override {
    DBControlsFixture::SetUp();
    Cats = new TTestDataSet(Form);
    Cats->SetName("Categories");
    Cats->FieldDefs()->Add("ID", ftInteger);
    Cats->FieldDefs()->Add("Title", ftString, 20);
    CatSource = new TDataSource(Form);
    CatSource->SetDataSet(Cats);
    Cats->Open();
    Cats->AppendRecord({10, "Books"});
    Cats->AppendRecord({20, "Music"});
    Cats->AppendRecord({30, "Tools"});
    // Appending leaves the cursor on the newest row. Going back to key 10 gives the list box test
    // a known position to check again later.
    Cats->First();
  }
  template <class C>
  C* AddLookup(Integer L, Integer T, Integer W, Integer H) {
    // Add has already tied the control to the people table's Category. The three calls below
    // describe the other side: where the choices come from, which column is the key and which one
    // is shown.
    auto* Ctl = Add<C>(L, T, W, H, "Category");
    Ctl->SetListSource(CatSource);
    Ctl->SetKeyField("ID");
    Ctl->SetListField("Title");
    return Ctl;
  }
  TTestDataSet* Cats = nullptr;
  TDataSource* CatSource = nullptr;
};

TEST_F(DBLookupTest, ListBoxShowsTheListAndTheRecordsKey) {
  auto* List = AddLookup<TDBLookupListBox>(10, 10, 120, 80);
  Fill();
  ASSERT_EQ(List->RowCountInList(), 3);
  EXPECT_EQ(List->RowText(2), "Tools");
  EXPECT_EQ(List->KeyValue(), Variant(10));
  EXPECT_EQ(List->SelectedItem(), "Books");
  DS->Next();
  EXPECT_EQ(List->SelectedItem(), "Music");
  DS->Next();
  // The third person has a null Category, so there is no key to look up and no row to mark.
  EXPECT_TRUE(VarIsNull(List->KeyValue()));
  EXPECT_EQ(List->KeyRow(), -1);
  // reading the list left the list dataset where it was
  EXPECT_EQ(Cats->FieldByName("ID")->AsInteger(), 10);
  // a changed list is read again
  Cats->Last();
  // The cursor was moved to the last row first, so this edit changes "Tools", the row whose text
  // is read back below.
  Cats->Edit();
  Cats->FieldByName("Title")->SetAsString("Tools & more");
  Cats->Post();
  EXPECT_EQ(List->RowText(2), "Tools & more");
}

TEST_F(DBLookupTest, ChoosingInTheListBoxWritesTheKeyAtOnce) {
  auto* List = AddLookup<TDBLookupListBox>(10, 10, 120, 80);
  Fill();
  Focus(List);
  Integer H = List->ItemHeight();
  // Two whole item heights skip rows 0 and 1, and the small constants carry the point into row 2,
  // which holds key 30.
  Click(List, 10, 2 + 2 * H + 3);
  EXPECT_EQ(StateName(), "Edit");
  EXPECT_EQ(DS->FieldByName("Category")->AsInteger(), 30);
  EXPECT_EQ(List->SelectedItem(), "Tools");
  // The field follows the arrow at once, from 30 to 20, with no Tab or Enter in between.
  Press(VK_UP);
  EXPECT_EQ(DS->FieldByName("Category")->AsInteger(), 20);
  Press(VK_HOME);
  EXPECT_EQ(DS->FieldByName("Category")->AsInteger(), 10);
  DS->Post();
  EXPECT_EQ(DS->StoredValue(0, "Category"), Variant(10));
  // nothing is chosen in a read-only record
  DS->ReadOnly = true;
  // The field stands at 10, so a key or click that got through would show as 20 or 30 and as a
  // dataset in Edit.
  Press(VK_DOWN);
  Click(List, 10, 2 + 2 * H + 3);
  EXPECT_EQ(DS->FieldByName("Category")->AsInteger(), 10);
  EXPECT_EQ(StateName(), "Browse");
}

TEST_F(DBLookupTest, ComboBoxDropsDownAndChoosesWithKeysOrTheMouse) {
  auto* Combo = AddLookup<TDBLookupComboBox>(10, 10, 140, 21);
  Integer Drops = 0, Closes = 0;
  Combo->OnDropDown = [&](TObject*) { ++Drops; };
  Combo->OnCloseUp = [&](TObject*) { ++Closes; };
  Fill();
  EXPECT_EQ(Combo->Text(), "Books");
  Focus(Combo);
  Click(Combo, 130, 10);
  ASSERT_TRUE(Combo->ListVisible());
  // The list opens on the row of the current key, 10, so two Down presses reach row 2.
  EXPECT_EQ(Combo->HighlightedRow(), 0);
  Press(VK_DOWN);
  Press(VK_DOWN);
  EXPECT_EQ(DS->FieldByName("Category")->AsInteger(), 10);  // only highlighted so far
  Press(VK_RETURN);
  EXPECT_FALSE(Combo->ListVisible());
  EXPECT_EQ(DS->FieldByName("Category")->AsInteger(), 30);
  EXPECT_EQ(Combo->Text(), "Tools");
  // Escape closes the list and keeps the key
  Press(VK_DOWN, false, false);
  EXPECT_EQ(DS->FieldByName("Category")->AsInteger(), 30);  // closed: the arrow steps, but Tools is last
  // Press has no parameter for the fourth flag, so the key is sent directly and needs its own
  // Pump. With the flag set, Down opens the list instead of stepping.
  SimulateKeyPress(VK_DOWN, false, false, true);
  Pump();
  ASSERT_TRUE(Combo->ListVisible());
  Press(VK_UP);
  Press(VK_ESCAPE);
  EXPECT_FALSE(Combo->ListVisible());
  EXPECT_EQ(DS->FieldByName("Category")->AsInteger(), 30);
  // a click on a row of the open list chooses it
  Click(Combo, 130, 10);
  TRect L = Combo->ListRect();
  // Aims at row 1 by splitting the list's inner height among its three rows. With a height of 41,
  // (41 - 2) / 3 is 13, so the point lies 1 + 13 + 2 = 16 pixels below the top, inside the second
  // row.
  SimulateClick(TPoint(L.Left + 10, L.Top + 1 + 1 * (L.Height() - 2) / 3 + 2));
  Pump();
  EXPECT_FALSE(Combo->ListVisible());
  EXPECT_EQ(DS->FieldByName("Category")->AsInteger(), 20);
  // The button opened the list twice and the flagged Down key once. Enter, Escape and the row
  // click closed it once each.
  EXPECT_EQ(Drops, 3);
  EXPECT_EQ(Closes, 3);
  // the arrows of a closed combo step through the list
  Press(VK_UP);
  EXPECT_EQ(DS->FieldByName("Category")->AsInteger(), 10);
}

TEST_F(DBLookupTest, AComboOnAReadOnlyRecordDoesNotOpen) {
  auto* Combo = AddLookup<TDBLookupComboBox>(10, 10, 140, 21);
  Fill();
  // The flag is set after Fill, because the fields come into being when the dataset opens and Fill
  // still has to write Category.
  DS->FieldByName("Category")->SetReadOnly(true);
  Focus(Combo);
  Click(Combo, 130, 10);
  EXPECT_FALSE(Combo->ListVisible());
  Press(VK_DOWN);
  EXPECT_EQ(DS->FieldByName("Category")->AsInteger(), 10);
  EXPECT_EQ(StateName(), "Browse");
}

TEST_F(DBLookupTest, ALookupFieldBringsItsOwnListAndWritesItsKeyField) {
  for (const char* N : {"ID", "Name", "Active", "Color", "Notes", "Photo", "Category"})
    DS->FieldDefs()->Find(N)->CreateField(DS);
  // With a persistent field present, opening creates no default ones, so the loop above had to
  // create the seven stored fields. This one joins as the eighth, which keeps the positional
  // values in Fill lined up with the stored fields.
  auto* Title = new TStringField(DS);
  Title->SetFieldName("CategoryTitle");
  Title->SetSize(20);
  Title->SetFieldKind(fkLookup);
  Title->SetLookupDataSet(Cats);
  Title->SetKeyFields("Category");
  Title->SetLookupKeyFields("ID");
  Title->SetLookupResultField("Title");
  Title->SetDataSet(DS);
  auto* Combo = Add<TDBLookupComboBox>(10, 10, 140, 21, "CategoryTitle");
  Fill();
  EXPECT_EQ(Combo->Text(), "Books");
  EXPECT_EQ(Combo->GetKeyField(), "ID");
  EXPECT_EQ(Combo->GetListField(), "Title");
  // The lookup field already determines the list, so a second source for the same control is
  // refused.
  EXPECT_THROW(Combo->SetListSource(CatSource), EDatabaseError);
  Focus(Combo);
  // One step takes the key from 10 to 20. The control writes Category, and the lookup field then
  // resolves to "Music".
  Press(VK_DOWN);
  EXPECT_EQ(StateName(), "Edit");
  EXPECT_EQ(DS->FieldByName("Category")->AsInteger(), 20);
  EXPECT_EQ(Title->AsString(), "Music");
  EXPECT_EQ(Combo->Text(), "Music");
}

TEST_F(DBLookupTest, UnboundTheChoiceIsTheKeyValue) {
  // Built by hand because Add would attach the people data source, and this test needs the
  // control's own key to be the sole place the choice is kept.
  auto* List = new TDBLookupListBox(Form);
  List->SetParent(Form);
  List->SetBounds(10, 10, 120, 80);
  List->SetListSource(CatSource);
  List->SetKeyField("ID");
  List->SetListField("Title");
  Integer Changes = 0;
  List->OnChange = [&](TObject*) { ++Changes; };
  // Setting the key from code raises OnChange just as a key press does, which is why the count
  // reaches 2 after the Down key.
  List->SetKeyValue(20);
  EXPECT_EQ(List->SelectedItem(), "Music");
  EXPECT_EQ(Changes, 1);
  Focus(List);
  Press(VK_DOWN);
  EXPECT_EQ(List->KeyValue(), Variant(30));
  EXPECT_EQ(Changes, 2);
  // a missing key field is reported in the control's name
  List->SetName("Lookup1");
  EXPECT_THROW(List->SetKeyField("Nope"), EDatabaseError);
}

}  // namespace
