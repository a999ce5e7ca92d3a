// Rows that go from under a handler: the selection lost because its row was
// hidden or folded away, with the handler told of it freeing the inspector,
// its form, the inspected component or the row being collapsed; the rows' own
// events set and replaced from their handlers; and several inspectors whose
// rows share one storage, emptied and freed in any order.
#include <cstring>
#include <functional>

#include "InspectorControlSupport.h"

namespace insptest::reviewrows {

// ---------------------------------------------------------------------------
// The selection's row hidden, and the handler frees the inspector
// ---------------------------------------------------------------------------
TEST(ReviewInspectorRows, HidingTheSelectedRowMayFreeTheInspectorFromTheSelectionHandler) {
  struct Case {
    const char* Name;
    bool FreeForm;
    // Hides the selected row (Size, inside the expanded Font).
    std::function<void(TKxCustomInspector*)> Hide;
  };
  auto RowNamed = [](TKxCustomInspector* I, const String& N) -> TKxCustomInspectorItem* {
    for (Integer K = 0; K < I->VisibleCount(); ++K)
      if (I->VisibleItems(K)->GetDisplayName() == N) return I->VisibleItems(K);
    return nullptr;
  };
  const Case Cases[] = {
      {"parent collapsed, inspector freed", false, [&](TKxCustomInspector* I) { RowNamed(I, "Font")->SetExpanded(false); }},
      {"parent collapsed, form freed", true, [&](TKxCustomInspector* I) { RowNamed(I, "Font")->SetExpanded(false); }},
      {"row hidden, inspector freed", false,
       [&](TKxCustomInspector* I) { TKxCustomInspectorItem* S = I->GetSelected();
         S->SetFlags(S->GetFlags() + TInspectorItemFlags{iifHidden}); }},
      {"parent made invisible, form freed", true,
       [&](TKxCustomInspector* I) { TKxCustomInspectorItem* P = RowNamed(I, "Font");
         P->SetFlags(P->GetFlags() - TInspectorItemFlags{iifVisible}); }},
      {"collapsed inside an update, form freed as it ends", true,
       [&](TKxCustomInspector* I) {
         I->BeginUpdate();
         RowNamed(I, "Font")->SetExpanded(false);
         I->EndUpdate();
       }},
      {"collapsed inside an update, another row picked before it ends", false,
       [&](TKxCustomInspector* I) {
         std::weak_ptr<void> Alive = I->GetAliveToken();
         I->BeginUpdate();
         RowNamed(I, "Font")->SetExpanded(false);
         I->SetSelectedIndex(0);
         if (!Alive.expired()) I->EndUpdate();
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TButton* B = nullptr;
    TForm* F = NewInspectorHostForm(B);
    auto* I = PlaceInspector(F);
    F->Show();
    Pump();
    I->SetInspectObject(B);
    Pump();
    ASSERT_TRUE(RowNamed(I, "Font"));
    RowNamed(I, "Font")->SetExpanded(true);
    Pump();
    ASSERT_TRUE(RowNamed(I, "Size"));
    I->SetSelectedIndex(I->VisibleIndex(RowNamed(I, "Size")));
    ASSERT_EQ(I->GetSelected(), RowNamed(I, "Size"));
    std::weak_ptr<void> Alive = I->GetAliveToken();
    bool Fired = false;
    // Kept outside the handler, which goes with the inspector.
    auto Free = [&] {
      if (Fired) return;
      Fired = true;
      if (C.FreeForm) {
        delete F;
        F = nullptr;
      } else {
        delete I;
      }
    };
    I->OnItemSelected = TNotifyEvent([&Free](TObject*) { Free(); });
    C.Hide(I);
    Pump();
    EXPECT_TRUE(Fired);
    EXPECT_TRUE(Alive.expired());
    delete F;
    Pump();
  }
}

// The handler frees what the rows show, or the very row being collapsed.
TEST(ReviewInspectorRows, TheSelectionHandlerOfACollapseMayFreeTheComponentOrTheCollapsedRow) {
  for (const bool FreeComponent : {true, false}) {
    SCOPED_TRACE(FreeComponent ? "component freed" : "collapsed row freed");
    TButton* B = nullptr;
    TForm* F = NewInspectorHostForm(B);
    auto* I = PlaceInspector(F);
    F->Show();
    Pump();
    I->SetInspectObject(B);
    Pump();
    auto RowNamed = [I](const String& N) -> TKxCustomInspectorItem* {
      for (Integer K = 0; K < I->VisibleCount(); ++K)
        if (I->VisibleItems(K)->GetDisplayName() == N) return I->VisibleItems(K);
      return nullptr;
    };
    TKxCustomInspectorItem* Font = RowNamed("Font");
    ASSERT_TRUE(Font);
    Font->SetExpanded(true);
    I->SetSelectedIndex(I->VisibleIndex(RowNamed("Size")));
    ASSERT_TRUE(I->GetSelected());
    std::weak_ptr<void> FontLife = Font->GetLife();
    bool Fired = false;
    auto Free = [&] {
      if (Fired) return;
      Fired = true;
      if (FreeComponent)
        delete B;
      else
        Font->GetParent()->Delete(Font);
    };
    I->OnItemSelected = TNotifyEvent([&Free](TObject*) { Free(); });
    Font->SetExpanded(false);
    Pump();
    EXPECT_TRUE(Fired);
    // (The rows of a component that went stay, showing nothing.)
    EXPECT_EQ(FontLife.expired(), !FreeComponent);
    EXPECT_EQ(I->GetSelected(), nullptr);
    // The inspector goes on: it shows, paints and edits the rows left.
    I->OnItemSelected = TNotifyEvent();
    I->Invalidate();
    I->Update();
    if (!FreeComponent) {
      ASSERT_TRUE(RowNamed("Caption"));
      RowNamed("Caption")->GetData()->SetAsString("still here");
      EXPECT_EQ(B->Caption(), "still here");
    }
    delete F;
    Pump();
  }
}

// ---------------------------------------------------------------------------
// The rows' and data objects' own events
// ---------------------------------------------------------------------------
class ReviewInspectorRowEvents : public InspectorUiFixture {
 protected:
  void SetUp() override {
    InspectorUiFixture::SetUp();
    Insp->BeforeItemCreate = nullptr;
    Insp->SetInspectObject(Button);
    Pump();
  }
};

TEST_F(ReviewInspectorRowEvents, HandlersAreSetReadBackReplacedAndClearedEvenFromThemselves) {
  TKxCustomInspectorItem* Hint = Row("Hint");
  ASSERT_TRUE(Hint);
  TKxCustomInspectorData* D = Hint->GetData();
  // Nothing set: nothing runs, and each reads back as an unassigned event.
  EXPECT_FALSE(Hint->OnValueChanged);
  EXPECT_FALSE(TNotifyEvent(D->OnDataChanged).Assigned());
  EXPECT_TRUE(Hint->OnGetValueList == nullptr);
  D->SetAsString("quiet");

  std::vector<String> Seen;
  const TNotifyEvent Second([&](TObject*) { Seen.push_back("second"); });
  // Each handler replaces itself while it runs: the row's with another
  // handler, the data object's with none.
  Hint->OnValueChanged = [&](TObject* S) {
    Seen.push_back(S == Hint ? "first" : "first, wrong sender");
    Hint->OnValueChanged = Second;
  };
  D->OnDataChanged = [&](TObject* S) {
    Seen.push_back(S == D ? "data" : "data, wrong sender");
    D->OnDataChanged = nullptr;
  };
  D->SetAsString("one");
  D->SetAsString("two");
  EXPECT_EQ(Seen, (std::vector<String>{"data", "first", "second"}));
  // What was set reads back as the same event; a copy of the row keeps it.
  EXPECT_TRUE(Hint->OnValueChanged == Second);
  const TNotifyEvent Read = Hint->OnValueChanged;
  EXPECT_EQ(Read, Second);
  EXPECT_FALSE(D->OnDataChanged);
  Hint->OnValueChanged = TNotifyEvent();
  D->SetAsString("three");
  EXPECT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Button->GetHint(), "three");

  // The value list's handler adds to the values a drop-down shows.
  Hint->OnGetValueList = TInspectorItemGetValueListEvent([](TKxCustomInspectorItem*, TStrings* S) { S->Add("extra"); });
  ASSERT_TRUE(Hint->OnGetValueList);
  auto* L = new TStringList();
  Hint->DoGetValueList(L);
  EXPECT_GE(L->IndexOf("extra"), 0);
  delete L;
  // Rows with handlers set go with a clear as any others.
  Insp->Clear();
  EXPECT_EQ(Insp->GetRoot()->GetCount(), 0);
}

// ---------------------------------------------------------------------------
// Several inspectors whose rows share the storage
// ---------------------------------------------------------------------------
TEST_F(ReviewInspectorRowEvents, InspectorsClearedAndFreedInAnyOrderLeaveTheOthersWhole) {
  // Rows of four inspectors interleave in the storage: one emptied, refilled
  // or freed leaves the others' rows, values and edits as they were.
  std::vector<TKxInspector*> All = {Insp};
  for (int K = 0; K < 3; ++K) {
    auto* I = new TKxInspector(Form);
    I->SetParent(Form);
    I->SetBounds(320, 10 + 100 * K, 300, 90);
    All.push_back(I);
  }
  auto Hint = [](TKxInspector* I) -> TKxCustomInspectorItem* {
    for (Integer K = 0; K < I->VisibleCount(); ++K)
      if (I->VisibleItems(K)->GetDisplayName() == "Hint") return I->VisibleItems(K);
    return nullptr;
  };
  const Integer Rows = Insp->VisibleCount();
  for (TKxInspector* I : All) {
    I->SetInspectObject(Button);
    I->GetRoot()->GetItems(0)->SetExpanded(true);
  }
  Pump();
  const char* Steps[] = {"clear 1", "fill 1", "free 2", "clear 0", "clear 3", "fill 0", "fill 3", "free 1"};
  Integer Round = 0;
  for (const char* Step : Steps) {
    SCOPED_TRACE(Step);
    const size_t Which = size_t(Step[std::strlen(Step) - 1] - '0');
    TKxInspector* I = All[Which];
    ASSERT_TRUE(I);
    if (Step[0] == 'c') {
      I->Clear();
      EXPECT_EQ(I->VisibleCount(), 0);
    } else if (Step[0] == 'f') {
      I->SetInspectObject(Button);
      EXPECT_EQ(I->VisibleCount(), Rows);
    } else {
      delete I;
      All[Which] = nullptr;
    }
    Pump();
    // Every inspector still showing rows reads and stores through them.
    const String Value = "round " + IntToStr(++Round);
    for (TKxInspector* Other : All) {
      if (!Other || Other->GetRoot()->GetCount() == 0) continue;
      TKxCustomInspectorItem* H = Hint(Other);
      ASSERT_TRUE(H);
      H->GetData()->SetAsString(Value);
      EXPECT_EQ(Button->GetHint(), Value);
      for (TKxInspector* Third : All)
        if (Third && Third->GetRoot()->GetCount() > 0) { EXPECT_EQ(Hint(Third)->GetDisplayValue(), Value); }
      Other->Invalidate();
    }
    Pump();
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

}  // namespace insptest::reviewrows
