// The data tree view over a self-referencing table: lazy levels, following
// the dataset both ways, editing, inserting, deleting and dragging nodes.
#include "KxDBTreeView.h"
#include "KxDBLookupConst.h"
#include "LookupTestSupport.h"

using namespace lookuptest;

namespace {

class DBTreeViewTest : public LookupFixture {
 protected:
  TKxDBTreeView* Tree(const String& Start = String()) {
    auto* T = Add<TKxDBTreeView>(10, 10, 200, 250);
    T->SetMasterField("ID");
    T->SetDetailField("Parent");
    T->SetItemField("Name");
    T->SetStartMasterValue(Start);
    T->SetDataSource(CatSrc);
    T->HandleNeeded();
    return T;
  }
  static std::vector<String> Level(TTreeNode* First) {
    std::vector<String> R;
    for (TTreeNode* N = First; N; N = N->GetNextSibling()) R.push_back(N->GetText());
    return R;
  }
  static TKxDBTreeNode* Node(TKxDBTreeView* T, Integer Id) { return T->FindNode(Variant(Id)); }
  String CatName() { return Cats->FieldByName("Name")->AsString(); }
  Integer CatId() { return Cats->FieldByName("ID")->AsInteger(); }
};

TEST_F(DBTreeViewTest, RootsAreTheRecordsOfTheStartValueAndLevelsLoadLazily) {
  // A negative parent is an ordinary value, not a root marker.
  Cats->AppendRecord({10, -1, "Orphan"});
  TKxDBTreeView* T = Tree();
  EXPECT_EQ(Level(T->Items()->GetFirstNode()), (std::vector<String>{"Fruit", "Dates", "Eggs", "Grapes", "Honey"}));
  TKxDBTreeNode* Fruit = Node(T, 1);
  EXPECT_TRUE(Fruit->HasChildren());
  EXPECT_EQ(Fruit->Count(), 0);
  EXPECT_FALSE(Node(T, 6)->HasChildren());
  Fruit->Expand(false);
  EXPECT_EQ(Level(Fruit->GetFirstChild()), (std::vector<String>{"Apples", "Smoked fish"}));
  // Collapsing drops the loaded level; it loads again on the next expansion.
  Fruit->Collapse(false);
  EXPECT_EQ(Fruit->Count(), 0);
  EXPECT_TRUE(Fruit->HasChildren());
  Fruit->Expand(false);
  EXPECT_EQ(Fruit->Count(), 2);
  T->SetPersistentNode(true);
  Fruit->Collapse(false);
  EXPECT_EQ(Fruit->Count(), 2);
  // Another start value makes its children the root level.
  T->SetStartMasterValue("1");
  EXPECT_EQ(Level(T->Items()->GetFirstNode()), (std::vector<String>{"Apples", "Smoked fish"}));
}

TEST_F(DBTreeViewTest, TreeAndDatasetFollowEachOther) {
  TKxDBTreeView* T = Tree();
  Cats->Locate("ID", 4, TLocateOptions());
  ASSERT_NE(T->Selected(), nullptr);
  EXPECT_EQ(T->Selected()->GetText(), "Dates");
  // Selecting a nested record expands its ancestors one level after another.
  EXPECT_EQ(T->SelectNode(Variant(5))->GetText(), "Smelt");
  EXPECT_TRUE(Node(T, 3)->Expanded());
  EXPECT_EQ(CatName(), "Smelt");
  // A click on a node moves the dataset.
  F->Show();
  TRect R = Node(T, 8)->DisplayRect(true);
  Click(T, R.Left + 3, R.Top + 3);
  EXPECT_EQ(CatId(), 8);
}

TEST_F(DBTreeViewTest, EditingARecordUpdatesAndMovesItsNode) {
  TKxDBTreeView* T = Tree();
  Node(T, 4)->Expand(false);
  T->SelectNode(Variant(2));
  Cats->Edit();
  Cats->FieldByName("Name")->SetAsString("Green apples");
  EXPECT_EQ(Node(T, 2)->GetText(), "Green apples");
  // A new parent that is loaded takes the node as its last child.
  Cats->FieldByName("Parent")->SetAsInteger(4);
  EXPECT_EQ(Node(T, 2)->Parent(), Node(T, 4));
  // A record that becomes a root record moves to the root level.
  Cats->FieldByName("Parent")->Clear();
  EXPECT_EQ(Node(T, 2)->Parent(), nullptr);
  Cats->Post();
  EXPECT_EQ(Level(T->Items()->GetFirstNode()).back(), "Green apples");
}

TEST_F(DBTreeViewTest, LabelEditsWriteTheItemField) {
  TKxDBTreeView* T = Tree();
  Focus(T);
  T->SelectNode(Variant(6));
  Press(VK_F2);
  ASSERT_TRUE(T->IsEditing());
  T->GetEditControl()->SetText("Duck eggs");
  Press(VK_RETURN);
  EXPECT_FALSE(T->IsEditing());
  EXPECT_EQ(Cats->State(), dsBrowse);
  ASSERT_TRUE(Cats->Locate("ID", 6, TLocateOptions()));
  EXPECT_EQ(CatName(), "Duck eggs");
}

TEST_F(DBTreeViewTest, InsertAddsARecordAndEscapeTakesItBack) {
  Cats->FieldByName("ID")->SetRequired(false);
  TKxDBTreeView* T = Tree();
  Focus(T);
  T->SelectNode(Variant(1));
  Integer Count = Cats->RecordCount();
  // Alt+Insert adds a child of the selected node.
  Press(VK_INSERT, false, false, true);
  ASSERT_TRUE(T->IsEditing());
  EXPECT_EQ(Cats->State(), dsInsert);
  EXPECT_EQ(Cats->FieldByName("Parent")->AsInteger(), 1);
  Press(VK_ESCAPE);
  EXPECT_EQ(Cats->State(), dsBrowse);
  EXPECT_EQ(Cats->RecordCount(), Count);
  EXPECT_EQ(T->Selected(), Node(T, 1));
  EXPECT_EQ(Node(T, 1)->Count(), 2);
  // Insert adds a sibling; its label becomes the new record's name.
  T->SelectNode(Variant(2));
  Press(VK_INSERT);
  Cats->FieldByName("ID")->SetAsInteger(30);
  T->GetEditControl()->SetText("Pears");
  Press(VK_RETURN);
  EXPECT_EQ(Cats->RecordCount(), Count + 1);
  ASSERT_TRUE(Cats->Locate("Name", "Pears", TLocateOptions()));
  EXPECT_EQ(Cats->FieldByName("Parent")->AsInteger(), 1);
  EXPECT_EQ(Node(T, 1)->Count(), 3);
}

TEST_F(DBTreeViewTest, CtrlDeleteAsksThenDeletesAndSelectsANeighbour) {
  TKxDBTreeView* T = Tree();
  Focus(T);
  T->SelectNode(Variant(3));  // Smoked fish, the last child of Fruit, has a child
  QueueMessageAnswer(mrNo);
  Press(VK_DELETE, false, true);
  ASSERT_EQ(ShownDialogs().size(), 1u);
  EXPECT_NE(ShownDialogs()[0].Text.find("Smoked fish"), String::npos);
  EXPECT_NE(ShownDialogs()[0].Text.find("children"), String::npos);
  EXPECT_TRUE(Cats->Locate("ID", 3, TLocateOptions()));
  QueueMessageAnswer(mrYes);
  Press(VK_DELETE, false, true);
  EXPECT_FALSE(Cats->Locate("ID", 3, TLocateOptions()));
  EXPECT_EQ(Node(T, 3), nullptr);
  EXPECT_EQ(T->Selected(), Node(T, 2));  // the previous sibling of a last child
  // An only child hands the selection to its parent.
  QueueMessageAnswer(mrYes);
  Press(VK_DELETE, false, true);
  EXPECT_EQ(T->Selected(), Node(T, 1));
  EXPECT_EQ(CatId(), 1);
}

TEST_F(DBTreeViewTest, DraggingANodeReparentsItsRecord) {
  TKxDBTreeView* T = Tree();
  F->Show();
  T->SetDragMode(dmAutomatic);
  T->SelectNode(Variant(6));  // Eggs
  TRect Target = Node(T, 8)->DisplayRect(true);
  bool Accept = false;
  T->DragOver(T, Target.Left + 3, Target.Top + 3, dsDragMove, Accept);
  EXPECT_TRUE(Accept);
  // Onto the label: the last child of the target.
  T->DragDrop(T, Target.Left + 3, Target.Top + 3);
  EXPECT_EQ(Cats->FieldByName("Parent")->AsInteger(), 8);
  Cats->Post();
  ASSERT_NE(Node(T, 8), nullptr);
  Node(T, 8)->Expand(false);
  EXPECT_EQ(Node(T, 6)->Parent(), Node(T, 8));
  // Onto the indent area of a nested node: a sibling of it.
  Node(T, 1)->Expand(false);
  T->SelectNode(Variant(6));
  TRect Apples = Node(T, 2)->DisplayRect(false);
  T->DragDrop(T, Apples.Left + 2, Apples.Top + 3);
  EXPECT_EQ(Cats->FieldByName("Parent")->AsInteger(), 1);
  Cats->Post();
  EXPECT_EQ(Node(T, 6)->Parent(), Node(T, 1));
  // A node cannot be dropped on its own descendant.
  T->SelectNode(Variant(1));
  TRect Child = Node(T, 2)->DisplayRect(true);
  Accept = false;
  T->DragOver(T, Child.Left + 3, Child.Top + 3, dsDragMove, Accept);
  EXPECT_FALSE(Accept);
}

TEST_F(DBTreeViewTest, FilteredLevelsLoadOverTheMemoryTable) {
  // Keys with a quote in them; the memory table filters through its event.
  auto* Texts = new TKxMemoryData(F);
  Texts->FieldDefs()->Add("Code", ftString, 10);
  Texts->FieldDefs()->Add("Up", ftString, 10);
  Texts->FieldDefs()->Add("Name", ftString, 20);
  Texts->Open();
  Texts->AppendRecord({"o'b", nullptr, "Root"});
  Texts->AppendRecord({"c1", "o'b", "Child"});
  Texts->AppendRecord({"c2", "o'b", "Hidden"});
  Texts->AppendRecord({"r2", nullptr, "Second"});
  auto* Src = new TDataSource(F);
  Src->SetDataSet(Texts);
  auto* T = Add<TKxDBTreeView>(10, 10, 200, 200);
  T->SetMasterField("Code");
  T->SetDetailField("Up");
  T->SetItemField("Name");
  T->SetUseFilter(true);
  T->SetDataSource(Src);
  T->HandleNeeded();
  ASSERT_EQ(Level(T->Items()->GetFirstNode()), (std::vector<String>{"Root", "Second"}));
  T->Items()->GetFirstNode()->Expand(false);
  EXPECT_EQ(Level(T->Items()->GetFirstNode()->GetFirstChild()), (std::vector<String>{"Child", "Hidden"}));
  EXPECT_FALSE(Texts->Filtered());
  EXPECT_EQ(Texts->Filter(), "");
  EXPECT_FALSE(bool(Texts->GetOnFilterRecord()));

  // An application filter in force still applies, the level's condition is
  // added to its text (quotes doubled), and both come back afterwards.
  std::vector<String> Seen;
  Texts->SetFilter("Name <> 'Hidden'");
  Texts->SetOnFilterRecord(TFilterRecordEvent([&](TDataSet* DS, bool& Accept) {
    if (Seen.empty() || Seen.back() != DS->Filter()) Seen.push_back(DS->Filter());
    Accept = DS->FieldByName("Name")->AsString() != "Hidden";
  }));
  Texts->SetFiltered(true);
  T->Items()->GetFirstNode()->Collapse(false);
  T->Items()->GetFirstNode()->Expand(false);
  EXPECT_EQ(Level(T->Items()->GetFirstNode()->GetFirstChild()), (std::vector<String>{"Child"}));
  EXPECT_NE(std::find(Seen.begin(), Seen.end(), "(Name <> 'Hidden') and (Up = 'o''b')"), Seen.end());
  EXPECT_TRUE(Texts->Filtered());
  EXPECT_EQ(Texts->Filter(), "Name <> 'Hidden'");
}

TEST_F(DBTreeViewTest, WrongFieldsWarnAndOperationsNeedAnOpenDataset) {
  TKxDBTreeView* T = Tree();
  QueueMessageAnswer(mrOk);
  T->SetItemField("Nope");
  EXPECT_EQ(T->GetItemField(), "Name");
  ASSERT_EQ(ShownDialogs().size(), 1u);
  EXPECT_NE(ShownDialogs()[0].Text.find(RsItemFieldError), String::npos);
  Cats->Close();
  EXPECT_EQ(T->Items()->Count(), 0);
  EXPECT_THROW(T->AddChildNode(nullptr, true), EKxDBTreeViewError);
  EXPECT_THROW(T->UpdateTree(), EKxDBTreeViewError);
}

// --- Changes that must keep the table a tree ---

class DBTreeViewSafetyTest : public DBTreeViewTest {
 protected:
  void SetUp() override {
    DBTreeViewTest::SetUp();
    Application->OnException = TExceptionEvent([this](TObject*, Exception* E) { Errors.push_back(E->Message()); });
  }
  void TearDown() override {
    Application->OnException = nullptr;
    DBTreeViewTest::TearDown();
  }
  // Every record's parent is a record (or none): nothing is left unreachable.
  bool NoOrphans() {
    std::vector<Integer> Ids, Parents;
    for (Cats->First(); !Cats->Eof(); Cats->Next()) {
      Ids.push_back(CatId());
      if (!Cats->FieldByName("Parent")->IsNull()) Parents.push_back(Cats->FieldByName("Parent")->AsInteger());
    }
    for (Integer P : Parents)
      if (std::find(Ids.begin(), Ids.end(), P) == Ids.end()) return false;
    return true;
  }
  bool Has(Integer Id) { return Cats->Locate("ID", Id, TLocateOptions()); }
  std::vector<String> Errors;
};

TEST_F(DBTreeViewSafetyTest, DeletingANodeDeletesItsWholeSubtree) {
  TKxDBTreeView* T = Tree();
  Focus(T);
  T->SelectNode(Variant(1));  // Fruit { Apples, Smoked fish { Smelt } }, children not loaded below
  Node(T, 1)->Collapse(false);
  QueueMessageAnswer(mrYes);
  Press(VK_DELETE, false, true);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  for (Integer Id : {1, 2, 3, 5}) EXPECT_FALSE(Has(Id)) << Id;
  EXPECT_EQ(Cats->RecordCount(), 5);
  EXPECT_TRUE(NoOrphans());
  EXPECT_EQ(Level(T->Items()->GetFirstNode()), (std::vector<String>{"Dates", "Eggs", "Grapes", "Honey"}));
}

TEST_F(DBTreeViewSafetyTest, AFailedDeletionStopsWithNoOrphan) {
  TKxDBTreeView* T = Tree();
  Cats->BeforeDelete = TDataSetNotifyEvent([](TDataSet* DS) {
    if (DS->FieldByName("ID")->AsInteger() == 2) DatabaseError("Apples are kept");
  });
  T->SelectNode(Variant(1));
  EXPECT_THROW(T->DeleteNode(), EDatabaseError);
  EXPECT_TRUE(Has(1));
  EXPECT_TRUE(Has(2));
  EXPECT_TRUE(NoOrphans());
  EXPECT_EQ(Cats->State(), dsBrowse);
  // The tree shows what is left.
  ASSERT_NE(Node(T, 1), nullptr);
  Node(T, 1)->Expand(false);
  EXPECT_EQ(Level(Node(T, 1)->GetFirstChild()), (std::vector<String>{"Apples"}));
}

TEST_F(DBTreeViewSafetyTest, DropsAreCheckedWhateverOnDragOverSaid) {
  TKxDBTreeView* T = Tree();
  auto* Other = Add<TKxDBTreeView>(220, 10, 100, 100);
  F->Show();
  T->SetDragMode(dmAutomatic);
  T->OnDragOver = TDragOverEvent([](TObject*, TObject*, Integer, Integer, TDragState, bool& Accept) { Accept = true; });
  Node(T, 1)->Expand(false);
  // Fruit onto its own child Apples: as a child, and as a sibling.
  T->SelectNode(Variant(1));
  TRect Apples = Node(T, 2)->DisplayRect(true);
  bool Accept = false;
  T->DragOver(T, Apples.Left + 3, Apples.Top + 3, dsDragMove, Accept);
  EXPECT_TRUE(Accept);  // the application's answer stands
  T->DragDrop(T, Apples.Left + 3, Apples.Top + 3);
  TRect Indent = Node(T, 2)->DisplayRect(false);
  T->DragDrop(T, Indent.Left + 2, Indent.Top + 3);
  ASSERT_TRUE(Has(1));
  EXPECT_TRUE(Cats->FieldByName("Parent")->IsNull());
  EXPECT_EQ(Cats->State(), dsBrowse);
  // A drop that comes from another control moves nothing.
  T->SelectNode(Variant(6));
  TRect Grapes = Node(T, 8)->DisplayRect(true);
  T->DragDrop(Other, Grapes.Left + 3, Grapes.Top + 3);
  ASSERT_TRUE(Has(6));
  EXPECT_TRUE(Cats->FieldByName("Parent")->IsNull());
  // Moving by code is refused the same way.
  EXPECT_THROW(T->MoveTo(Node(T, 1), Node(T, 2), naAddChild), EKxDBTreeViewError);
  EXPECT_THROW(T->MoveTo(Node(T, 1), Node(T, 2), naAdd), EKxDBTreeViewError);
  ASSERT_TRUE(Has(1));
  EXPECT_TRUE(Cats->FieldByName("Parent")->IsNull());
  EXPECT_TRUE(NoOrphans());
}

TEST_F(DBTreeViewSafetyTest, ARecordEditedBelowItselfStaysWhereItWas) {
  TKxDBTreeView* T = Tree();
  T->SelectNode(Variant(2));  // loads Fruit's level
  T->SelectNode(Variant(1));
  Cats->Edit();
  Cats->FieldByName("Parent")->SetAsInteger(2);  // Fruit under its own child
  ASSERT_NE(Node(T, 1), nullptr);
  EXPECT_EQ(Node(T, 1)->Parent(), nullptr);
  EXPECT_EQ(Node(T, 2)->Parent(), Node(T, 1));
  Cats->Cancel();
}

TEST_F(DBTreeViewSafetyTest, ARefusedLabelEditGivesTheNodeItsTextBack) {
  TKxDBTreeView* T = Tree();
  Cats->BeforePost = TDataSetNotifyEvent([](TDataSet* DS) {
    if (DS->FieldByName("Name")->AsString().empty()) DatabaseError("A name is needed");
  });
  Focus(T);
  T->SelectNode(Variant(6));
  Press(VK_F2);
  ASSERT_TRUE(T->IsEditing());
  T->GetEditControl()->SetText("");
  Press(VK_RETURN);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Node(T, 6)->GetText(), "Eggs");
  EXPECT_EQ(Cats->State(), dsBrowse);
  ASSERT_TRUE(Has(6));
  EXPECT_EQ(CatName(), "Eggs");
}

}  // namespace
