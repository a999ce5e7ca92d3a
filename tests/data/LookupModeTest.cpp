// The lookup controls over a data field that is itself a lookup field (they
// take their list from the field), freed while shown or with the lookup
// table freed under them, searching through the locate object, and the tree
// combo's drop-down.
#include "KxDBLookup.h"
#include "KxDBLookupComboEdit.h"
#include "KxDBLookupTreeView.h"
#include "KxDBUtils.h"
#include "LookupTestSupport.h"

using namespace lookuptest;

namespace {

// The controls here are bound to CatName, which stores nothing itself: its value is the Name of
// the Cats record whose ID equals Cat, so Cat 2 reads "Apples". A choice is therefore written to
// Cat, and the tests check Cat() for the key and CatName() or the shown text for the name.
class LookupModeTest : public LookupFixture {
 protected:
  void SetUp() override {
    LookupFixture::SetUp();
    // Orders gets persistent fields and the lookup field CatName: the name
    // of the order's category.
    Orders->Close();
    // A dataset that has persistent fields creates no others when it opens, so each field
    // definition needs its field here. With CatName alone, Cat would be missing and the lookup
    // would have no key.
    for (Integer I = 0; I < Orders->FieldDefs()->Count(); ++I) Orders->FieldDefs()->Items(I)->CreateField(Orders);
    auto* Name = new TStringField(Orders);
    Name->SetFieldName("CatName");
    Name->SetSize(50);
    Name->SetFieldKind(fkLookup);
    Name->SetKeyFields("Cat");
    Name->SetLookupDataSet(Cats);
    Name->SetLookupKeyFields("ID");
    Name->SetLookupResultField("Name");
    Name->SetDataSet(Orders);
    Orders->Open();
    // If the table comes back empty after closing, the two orders are put in again: 100 with
    // category 2 and 101 with none. The tests start on the first and use Next to reach a null key.
    if (Orders->RecordCount() == 0) {
      Orders->AppendRecord({100, 2});
      Orders->AppendRecord({101, nullptr});
    }
    Orders->First();
    // Exceptions raised while messages are handled end up in this handler and not in the test
    // body, so they are collected for the tests to check.
    Application->OnException = TExceptionEvent([this](TObject*, Exception* E) { Errors.push_back(E->Message()); });
  }
  void TearDown() override {
    // The handler captures this, so it is taken off before the fixture is torn down.
    Application->OnException = nullptr;
    LookupFixture::TearDown();
  }
  // Sets the data link and nothing of the list side. In this mode setting a lookup source raises
  // EDatabaseError, as the first test checks.
  template <class T>
  T* OnName(Integer X, Integer Y, Integer W, Integer H) {
    T* C = Add<T>(X, Y, W, H);
    C->SetDataSource(OrderSrc);
    C->SetDataField("CatName");
    return C;
  }
  template <class T>
  T* TreeOnName(Integer X, Integer Y, Integer W, Integer H) {
    return AddTree<T>(X, Y, W, H, "CatName");
  }
  String CatName() { return Orders->FieldByName("CatName")->AsString(); }
  std::vector<String> Errors;
};

TEST_F(LookupModeTest, ListShowsAndSearchesTheNames) {
  auto* L = OnName<TKxDBLookupList>(10, 10, 150, 120);
  ASSERT_TRUE(L->LookupMode());
  ASSERT_NE(L->DisplayField(), nullptr);
  EXPECT_EQ(L->DisplayField()->FieldName(), "Name");
  EXPECT_EQ(L->GetValue(), "2");
  EXPECT_EQ(L->GetDisplayValue(), "Apples");
  // The lookup field decides the list side.
  EXPECT_EQ(L->GetLookupSource(), nullptr);
  EXPECT_EQ(L->GetLookupField(), "");
  EXPECT_THROW(L->SetLookupSource(CatSrc), EDatabaseError);
  Focus(L);
  Type("gr");
  // The search finds Grapes by name, its key 8 goes into Cat, and CatName follows from that.
  EXPECT_EQ(Cat(), "8");
  EXPECT_EQ(CatName(), "Grapes");
  EXPECT_EQ(L->SearchTextNow(), "Gr");
}

TEST_F(LookupModeTest, ComboDropsDownTheNamesAndWritesTheKey) {
  auto* C = OnName<TKxDBLookupCombo>(10, 10, 150, 21);
  EXPECT_EQ(C->GetShownText(), "Apples");
  Focus(C);
  Type("d");  // opens and searches the drop-down
  ASSERT_TRUE(C->ListVisible());
  ASSERT_NE(C->PopupList()->DisplayField(), nullptr);
  EXPECT_EQ(C->PopupList()->DisplayField()->FieldName(), "Name");
  // The drop-down has moved to Dates (4), but the field is written only by the Return below.
  EXPECT_EQ(C->PopupList()->GetValue(), "4");
  Press(VK_RETURN);
  EXPECT_FALSE(C->ListVisible());
  EXPECT_EQ(Cat(), "4");
  EXPECT_EQ(C->GetShownText(), "Dates");
  // Steps while closed go by the lookup table's order.
  Press(VK_DOWN);
  // By name, Eggs (6) would come after Dates; in the table it is Smelt (5).
  EXPECT_EQ(Cat(), "5");
  EXPECT_EQ(C->GetShownText(), "Smelt");
}

TEST_F(LookupModeTest, TreeViewShowsNamesAndWritesTheChosenKey) {
  auto* V = TreeOnName<TKxDBLookupTreeView>(10, 10, 200, 200);
  F->Show();
  Pump();
  ASSERT_NE(V->Tree()->Items()->GetFirstNode(), nullptr);
  EXPECT_EQ(V->Tree()->Items()->GetFirstNode()->GetText(), "Fruit");
  ASSERT_NE(V->Tree()->Selected(), nullptr);
  EXPECT_EQ(V->Tree()->Selected()->GetText(), "Apples");
  TRect R = V->Tree()->FindNode(Variant(6))->DisplayRect(true);
  // DisplayRect(true) covers only the node's text, so a point 3 pixels inside it hits the label
  // and not the indent or the expand button. The node must be in view for this.
  Click(V->Tree(), R.Left + 3, R.Top + 3);
  EXPECT_EQ(Cat(), "6");
  EXPECT_EQ(CatName(), "Eggs");
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(LookupModeTest, TreeComboAcceptsAChoiceAndSearchesNames) {
  auto* C = TreeOnName<TKxDBLookupTreeViewCombo>(10, 10, 160, 21);
  C->SetDropDownHeight(200);
  EXPECT_EQ(C->GetShownText(), "Apples");
  EXPECT_EQ(C->GetKeyField(), "");
  Focus(C);
  Press(VK_DOWN, false, false, true);
  ASSERT_TRUE(C->ListVisible());
  // T is used again after the list has closed and reopened, so the popup has to keep the same tree
  // object between openings.
  TKxPopupTree* T = C->Popup()->Tree();
  ASSERT_NE(T->Selected(), nullptr);
  EXPECT_EQ(T->Selected()->GetText(), "Apples");
  Press(VK_DOWN);  // Smoked fish
  Press(VK_RETURN);
  EXPECT_FALSE(C->ListVisible());
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(Cat(), "3");
  EXPECT_EQ(C->GetShownText(), "Smoked fish");
  // A double click in the drop-down chooses as well.
  Press(VK_DOWN, false, false, true);
  TRect R = T->FindNode(Variant(8))->DisplayRect(true);
  SimulateDblClick(At(T, R.Left + 3, R.Top + 3));
  Pump();
  EXPECT_EQ(Cat(), "8");
  // Typing while closed searches the names.
  AdvanceTickCount(2500);
  // The clock was moved on by 2500 first, past the search time-out, so "ho" counts as a new
  // search.
  Type("ho");
  EXPECT_EQ(Cat(), "9");
  EXPECT_EQ(C->GetShownText(), "Honey");
}

TEST_F(LookupModeTest, ComboEditShowsTheNameAndTakesNoChange) {
  auto* E = OnName<TKxDBLookupComboEdit>(10, 10, 150, 22);
  auto* Other = Add<TKxDBLookupCombo>(10, 60, 150, 21);
  EXPECT_EQ(E->GetText(), "Apples");
  Focus(E);
  Type("x");
  Press(VK_BACK);
  Press(VK_DOWN);
  EXPECT_EQ(E->GetText(), "Apples");
  // Leaving raises nothing and lets the focus go.
  Other->SetFocus();
  // The focus change is carried out by messages, so an exception on leaving would show up only
  // after this call.
  Pump();
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_TRUE(Other->Focused());
  EXPECT_EQ(Cat(), "2");
}

TEST_F(LookupModeTest, FreeingAShownFormWithEveryControlIsSafe) {
  OnName<TKxDBLookupList>(10, 10, 120, 80);
  OnName<TKxDBLookupCombo>(140, 10, 120, 21);
  OnName<TKxDBLookupComboEdit>(140, 40, 120, 22);
  TreeOnName<TKxDBLookupTreeView>(10, 100, 150, 120);
  auto* TC = TreeOnName<TKxDBLookupTreeViewCombo>(170, 100, 120, 21);
  auto* LC = OnName<TKxDBLookupCombo>(170, 140, 120, 21);
  F->Show();
  Pump();
  Focus(TC);
  // The form is freed with this list still open, so the popup has to go together with its combo.
  TC->DropDown();
  ASSERT_TRUE(TC->ListVisible());
  delete F;
  F = nullptr;
  // Delivers whatever is still queued after the form is gone; a message reaching a freed control
  // would crash here. Getting to the end is the whole check.
  Pump();
  (void)LC;
  SUCCEED();
}

TEST_F(LookupModeTest, TheLookupTableFreedUnderTheControls) {
  auto* L = OnName<TKxDBLookupList>(10, 10, 120, 80);
  auto* C = OnName<TKxDBLookupCombo>(140, 10, 120, 21);
  auto* V = TreeOnName<TKxDBLookupTreeView>(10, 100, 150, 120);
  auto* TC = TreeOnName<TKxDBLookupTreeViewCombo>(170, 100, 120, 21);
  F->Show();
  Focus(TC);
  TC->DropDown();
  ASSERT_TRUE(TC->ListVisible());
  // The table goes while the tree combo's list is open and the other three controls are linked to
  // it through CatName. Each has to notice and turn inactive without keeping a pointer to it.
  delete Cats;
  Cats = nullptr;
  Pump();
  EXPECT_FALSE(L->ListActive());
  EXPECT_FALSE(C->ListActive());
  EXPECT_FALSE(V->ListActive());
  EXPECT_FALSE(TC->ListActive());
  // Moving off the record and back makes the controls update without a lookup table and ends on
  // the first order, whose key is 2.
  Orders->Next();
  Orders->Prior();
  Focus(C);
  Press(VK_DOWN);
  Type("a");
  EXPECT_EQ(Cat(), "2");
}

TEST_F(LookupModeTest, EmptyTablesTakeKeysQuietly) {
  while (!Cats->IsEmpty()) Cats->Delete();
  std::vector<TWinControl*> All{OnName<TKxDBLookupList>(10, 10, 120, 80), OnName<TKxDBLookupCombo>(140, 10, 120, 21),
                                OnName<TKxDBLookupComboEdit>(140, 40, 120, 22),
                                TreeOnName<TKxDBLookupTreeView>(10, 100, 150, 120),
                                TreeOnName<TKxDBLookupTreeViewCombo>(170, 100, 120, 21)};
  // The first round has orders but nothing to choose from; the second has no record on either
  // side.
  for (bool EmptyOrders : {false, true}) {
    if (EmptyOrders)
      while (!Orders->IsEmpty()) Orders->Delete();
    for (TWinControl* C : All) {
      Focus(C);
      Type("a");
      Press(VK_DOWN);
      Press(VK_UP);
      Press(VK_DOWN, false, false, true);
      Press(VK_RETURN);
      // Escape comes last so that a drop-down opened by Alt+Down does not stay open for the next
      // control.
      Press(VK_ESCAPE);
    }
  }
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  // No key may have inserted a record into the empty lookup table.
  EXPECT_EQ(Cats->RecordCount(), 0);
}

TEST_F(LookupModeTest, OpenDropDownsFreedWithTheirForm) {
  // This edit has no data field to take its list from, so its lookup side is set by hand.
  auto* E = Add<TKxDBLookupEdit>(10, 40, 120, 21);
  E->SetLookupSource(CatSrc);
  E->SetLookupField("ID");
  E->SetLookupDisplay("Name");
  Focus(E);
  Press(VK_DOWN, false, false, true);
  ASSERT_TRUE(E->GetPopupVisible());
  auto* LC = OnName<TKxDBLookupCombo>(10, 10, 120, 21);
  Focus(LC);
  LC->DropDown();
  ASSERT_TRUE(LC->ListVisible());
  delete F;
  F = nullptr;
  Pump();
  SUCCEED();
}

// --- Searching through the locate object ---

// A locator that finds nothing beyond the current record.
class TRefusingLocate : public TKxLocateObject {
 public:
  // The controls create and hold the locators, so the test has no pointer to ask; static counters
  // are reachable without one. They outlast a test and are set to zero before use.
  static inline Integer Made = 0;
  static inline Integer Searches = 0;

 protected:
  // The comma expression counts the call and then returns false, so each search is recorded and
  // fails.
  bool LocateFilter() override { return ++Searches, false; }
  bool LocateFull() override { return ++Searches, false; }
};

TEST_F(LookupModeTest, SearchesGoThroughTheLocateFactory) {
  TRefusingLocate::Made = TRefusingLocate::Searches = 0;
  CreateLocateObject = []() -> TKxLocateObject* {
    ++TRefusingLocate::Made;
    return new TRefusingLocate;
  };
  // CreateLocateObject is global. The destructor clears it however the test body is left;
  // otherwise later tests would get refusing locators too.
  struct TReset {
    ~TReset() { CreateLocateObject = nullptr; }
  } Reset;
  auto* L = AddLookup<TKxDBLookupList>(10, 10, 150, 120);
  auto* T = AddTreeLookup<TKxDBLookupTreeViewCombo>(10, 150, 150, 21);
  // Both controls have asked the factory by now, before any key is typed.
  EXPECT_GE(TRefusingLocate::Made, 2);
  Focus(L);
  Type("gr");
  EXPECT_GT(TRefusingLocate::Searches, 0);
  // Grapes is in the table, so a key still at 2 shows that the list did not search past its
  // locator.
  EXPECT_EQ(Cat(), "2");
  Focus(T);
  AdvanceTickCount(2500);
  Type("gr");
  EXPECT_EQ(Cat(), "2");
  // Without the factory the same typing finds Grapes.
  CreateLocateObject = nullptr;
  // L and T were set up while the factory was in place, so a new list is needed to see the search
  // without it.
  auto* L2 = AddLookup<TKxDBLookupList>(200, 10, 150, 120);
  Focus(L2);
  AdvanceTickCount(2500);
  Type("gr");
  EXPECT_EQ(Cat(), "8");
}

TEST_F(LookupModeTest, BackspaceThatFindsNothingKeepsTheSearch) {
  auto* L = AddLookup<TKxDBLookupList>(10, 10, 150, 120);
  Focus(L);
  Type("sm");
  EXPECT_EQ(Cat(), "3");
  EXPECT_EQ(L->SearchTextNow(), "Sm");
  // No name starts with "S" any longer.
  for (Integer Id : {3, 5}) {
    ASSERT_TRUE(Cats->Locate("ID", Id, TLocateOptions()));
    Cats->Edit();
    Cats->FieldByName("Name")->SetAsString(Id == 3 ? "Kippers" : "Krill");
    Cats->Post();
  }
  // Backspace would shorten "Sm" to "S", which now fits no record, so both the search text and the
  // key stay. Shortening to an empty text is another case, where the text does go.
  Press(VK_BACK);
  EXPECT_EQ(L->SearchTextNow(), "Sm");
  EXPECT_EQ(Cat(), "3");
}

// --- The tree combo ---

TEST_F(LookupModeTest, TreeComboHeightFollowsItsFont) {
  auto* C = Add<TKxDBLookupTreeViewCombo>(10, 10, 150, 21);
  TBitmap B(1, 1);
  B.Canvas()->SetFont(C->GetFont());
  // What the combo adds to the text height. If the text is 13 high and the combo 21, Frame is 8,
  // and text 26 high must then give a combo of 34.
  const Integer Frame = C->Height() - B.Canvas()->TextHeight("W");
  // Changes the combo's own font object instead of assigning a new one, so the combo has to react
  // to the change inside the font.
  C->GetFont()->SetSize(C->GetFont()->GetSize() * 2);
  B.Canvas()->SetFont(C->GetFont());
  EXPECT_EQ(C->Height(), B.Canvas()->TextHeight("W") + Frame);
  EXPECT_GT(Frame, 0);
}

TEST_F(LookupModeTest, TreeComboDropDownNeverEditsTheLookupTable) {
  auto* C = TreeOnName<TKxDBLookupTreeViewCombo>(10, 10, 160, 21);
  C->SetDropDownHeight(200);
  Focus(C);
  Press(VK_DOWN, false, false, true);
  ASSERT_TRUE(C->ListVisible());
  const Integer Count = Cats->RecordCount();
  Press(VK_INSERT);
  Press(VK_INSERT, false, false, true);
  // Should Ctrl+Delete ask for confirmation, the answer is already Yes and the record count below
  // would drop. The empty list of dialogs shows that the question never came.
  QueueMessageAnswer(mrYes);
  Press(VK_DELETE, false, true);
  Press(VK_F2);
  EXPECT_FALSE(C->Popup()->Tree()->IsEditing());
  EXPECT_EQ(Cats->RecordCount(), Count);
  EXPECT_EQ(Cats->State(), dsBrowse);
  EXPECT_TRUE(ShownDialogs().empty());
  Press(VK_ESCAPE);
}

// The tree shows the field's key whatever happens in the lookup table:
// edits, appends and moves of its cursor neither move the selection nor
// rename the selected node.
TEST_F(LookupModeTest, TreeViewKeepsShowingTheKeyWhileTheLookupTableChanges) {
  auto* V = TreeOnName<TKxDBLookupTreeView>(10, 10, 150, 200);
  // W shows the same key through an ordinary lookup set-up, so each step is checked in both modes.
  auto* W = AddTreeLookup<TKxDBLookupTreeView>(200, 10, 150, 200);
  F->Show();
  Pump();
  // Checks both trees after a step; a null Text means that no node may be selected. An ASSERT that
  // fails in here leaves only the lambda, and the test goes on with the next step.
  auto Shows = [&](const char* Text, const char* Step) {
    for (auto* T : {V, W}) {
      SCOPED_TRACE(String(Step) + (T == V ? " (lookup mode)" : ""));
      if (!Text) {
        EXPECT_EQ(T->Tree()->Selected(), nullptr);
        continue;
      }
      ASSERT_NE(T->Tree()->Selected(), nullptr);
      EXPECT_EQ(T->Tree()->Selected()->GetText(), Text);
      // The text alone could match on a wrong node that was renamed, so the node's key is compared
      // as well.
      EXPECT_TRUE(SameNodeValue(T->Tree()->DBSelected()->MasterValue, Variant(2)));
    }
  };
  Shows("Apples", "shown");
  ASSERT_TRUE(Cats->Locate("ID", 8, TLocateOptions()));
  Cats->Edit();
  Cats->FieldByName("Name")->SetAsString("Grapefruit");
  Shows("Apples", "lookup record edited");
  Cats->Post();
  Pump();
  Shows("Apples", "lookup record posted");
  for (auto* T : {V, W}) EXPECT_EQ(T->Tree()->FindNode(Variant(8))->GetText(), "Grapefruit");
  Cats->AppendRecord({20, nullptr, "Jam"});
  Pump();
  Shows("Apples", "lookup record appended");
  // AppendRecord left the cursor on the new record, so this removes Jam (20) and none of the
  // records the tree checks rely on.
  Cats->Delete();
  Pump();
  Shows("Apples", "lookup record deleted");
  Orders->Next();  // no category
  Pump();
  Shows(nullptr, "empty key");
  ASSERT_TRUE(Cats->Locate("ID", 9, TLocateOptions()));
  Cats->Edit();
  Cats->FieldByName("Name")->SetAsString("Jelly");
  Cats->Post();
  Pump();
  Shows(nullptr, "lookup record edited under an empty key");
  for (auto* T : {V, W}) EXPECT_EQ(T->Tree()->FindNode(Variant(9))->GetText(), "Jelly");
  // Neither tree has written a key into the order that has none.
  EXPECT_EQ(Cat(), "");
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(LookupModeTest, TreeViewOnAReadOnlyFieldKeepsItsValue) {
  auto* V = TreeOnName<TKxDBLookupTreeView>(10, 10, 200, 200);
  // Cat is made read-only, not CatName: a choice is written to the key field, so that is the one
  // to refuse it.
  Orders->FieldByName("Cat")->SetReadOnly(true);
  F->Show();
  Pump();
  TRect R = V->Tree()->FindNode(Variant(6))->DisplayRect(true);
  Click(V->Tree(), R.Left + 3, R.Top + 3);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(Cat(), "2");
  EXPECT_EQ(Orders->State(), dsBrowse);
  // The click may not leave Eggs selected; the tree has to go back to the node of the stored key.
  ASSERT_NE(V->Tree()->Selected(), nullptr);
  EXPECT_EQ(V->Tree()->Selected()->GetText(), "Apples");
}

}  // namespace
