// The rows that follow a component while it goes: rows freed by handlers
// that run while the component's end is being told, a component freed by a
// handler in the middle of a clear, the rows of several components and two
// inspectors going in a mixed order with rows made again in between, and
// the program ending with lists of followed rows still alive.
#include <algorithm>
#include <functional>
#include <random>

#include "InspectorControlSupport.h"
#include "KxInspectorConst.h"

namespace insptest::reviewwatch {

class ReviewInspectorWatch : public TypedInspectorUiFixture {};

// A component goes while a row of it is edited: the editor leaves, and a
// handler of its leaving frees rows of the same component, some not yet
// told of its end. Those are not told afterwards (the address sanitizer
// would see it), every row left hears of the end, and the inspector goes on
// working.
TEST_F(ReviewInspectorWatch, RowsFreedWhileTheirComponentsEndIsToldAreNotToldAfterwards) {
  struct Case {
    const char* Name;
    // Which rows the handler deletes, the edited one never among them.
    std::function<bool(Integer Index, Integer Edited)> Deleted;
  };
  const Case Cases[] = {
      {"the rows after the edited one", [](Integer I, Integer E) { return I > E; }},
      {"every row but the edited one", [](Integer I, Integer E) { return I != E; }},
      {"every other row after the edited one", [](Integer I, Integer E) { return I > E && (I - E) % 2 == 1; }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* Shown = new TButton(Form);
    Shown->SetParent(Form);
    Shown->SetName("Shown");
    TKxInspectorPropData::New(Insp->GetRoot(), Shown, tkProperties);
    Pump();
    ASSERT_GT(Insp->GetRoot()->GetCount(), 20);
    // An early row (a component's rows are told in the order they came).
    PickRow("Caption");
    if (HasFatalFailure()) return;
    int Left = 0;
    Editor()->OnExit = TNotifyEvent([&](TObject*) {
      ++Left;
      TKxCustomInspectorItem* Root = Insp->GetRoot();
      const Integer Edited = Root->IndexOf(Insp->GetSelected());
      for (Integer I = Root->GetCount() - 1; I >= 0; --I)
        if (C.Deleted(I, Edited)) Root->Delete(I);
    });
    delete Shown;
    Pump();
    EXPECT_EQ(Left, 1);
    ASSERT_GT(Insp->GetRoot()->GetCount(), 0);
    for (Integer I = 0; I < Insp->GetRoot()->GetCount(); ++I)
      EXPECT_EQ(Insp->GetRoot()->GetItems(I)->GetValueText(), RsKxInspItemUnInitialized);
    Insp->Clear();
    Insp->SetInspectObject(Button);
    Pump();
    ASSERT_GT(Insp->GetRoot()->GetCount(), 0);
    Insp->Clear();
    Pump();
  }
}

// Whether every one of Rows reads as uninitialised (its component gone).
static bool ReviewWatchAllGone(const std::vector<TKxCustomInspectorItem*>& Rows) {
  for (TKxCustomInspectorItem* R : Rows)
    if (R->GetValueText() != RsKxInspItemUnInitialized) return false;
  return true;
}

// Rows of three components, in two inspectors (which share the data objects
// of the same property), go in a shuffled order with rows made again in
// between, past the point where the followers' lists are packed; then the
// components go one by one. Each component's end reaches every row of it
// still shown and none of another component, and no freed row (the address
// sanitizer would see it); either inspector may go first.
TEST_F(ReviewInspectorWatch, MixedRowsOfSeveralComponentsHearOnlyTheirOwnEnd) {
  for (bool InspectorFirst : {false, true}) {
    SCOPED_TRACE(InspectorFirst ? "an inspector freed first" : "inspectors kept");
    std::mt19937 Rng(InspectorFirst ? 7 : 3);
    auto* Second = new TKxInspector(Form);
    Second->SetParent(Form);
    Second->SetBounds(320, 10, 300, 200);
    std::vector<TControl*> Ctls;
    for (int K = 0; K < 3; ++K) {
      TControl* Ctl = K == 1 ? static_cast<TControl*>(new TEdit(Form)) : new TButton(Form);
      Ctl->SetParent(Form);
      Ctls.push_back(Ctl);
      TKxInspectorPropData::New(Insp->GetRoot(), Ctl, tkProperties);
    }
    // The second inspector shows the first component's properties too.
    TKxInspectorPropData::New(Second->GetRoot(), Ctls[0], tkProperties);
    Pump();
    TKxCustomInspectorItem* Root = Insp->GetRoot();
    ASSERT_GT(Root->GetCount(), 90);
    // Thin out in a shuffled order, making a few rows again now and then.
    for (int Round = 0; Round < 3; ++Round) {
      for (int K = 0; K < 60 && Root->GetCount() > 10; ++K)
        Root->Delete(Integer(Rng() % unsigned(Root->GetCount())));
      for (TControl* Ctl : Ctls) {
        TKxInspectorPropData::New(Root, Ctl, "Tag");
        TKxInspectorPropData::New(Root, Ctl, "Hint");
      }
    }
    for (int K = 0; K < 30 && Second->GetRoot()->GetCount() > 4; ++K)
      Second->GetRoot()->Delete(Integer(Rng() % unsigned(Second->GetRoot()->GetCount())));
    Pump();
    if (InspectorFirst) {
      delete Second;
      Second = nullptr;
      Pump();
    }
    auto RowsOf = [&](TKxCustomInspector* I, TControl* Ctl) {
      std::vector<TKxCustomInspectorItem*> Rows;
      for (Integer K = 0; I && K < I->GetRoot()->GetCount(); ++K) {
        TKxCustomInspectorItem* R = I->GetRoot()->GetItems(K);
        if (static_cast<TKxInspectorPropData*>(R->GetData())->GetInstance() == Ctl) Rows.push_back(R);
      }
      return Rows;
    };
    for (size_t Gone : {size_t(1), size_t(0), size_t(2)}) {
      std::vector<TKxCustomInspectorItem*> Own = RowsOf(Insp, Ctls[Gone]), Others, Second0;
      for (size_t K = 0; K < Ctls.size(); ++K)
        if (K != Gone && Ctls[K]) {
          auto R = RowsOf(Insp, Ctls[K]);
          Others.insert(Others.end(), R.begin(), R.end());
        }
      ASSERT_FALSE(Own.empty());
      delete Ctls[Gone];
      Ctls[Gone] = nullptr;
      Pump();
      EXPECT_TRUE(ReviewWatchAllGone(Own)) << "component " << Gone;
      for (TKxCustomInspectorItem* R : Others) EXPECT_NE(R->GetValueText(), RsKxInspItemUnInitialized);
      if (Second)
        for (Integer K = 0; K < Second->GetRoot()->GetCount(); ++K)
          EXPECT_EQ(Second->GetRoot()->GetItems(K)->GetValueText() == RsKxInspItemUnInitialized, Ctls[0] == nullptr);
    }
    Insp->Clear();
    delete Second;
    Pump();
  }
}

// A handler run while the rows are cleared (the selection moving off the
// selected row) frees components whose rows are still to go: their rows
// hear of it, and the clear goes on to the end.
TEST_F(ReviewInspectorWatch, ComponentsFreedByAHandlerInTheMiddleOfAClear) {
  auto* A = new TButton(Form);
  auto* B = new TEdit(Form);
  A->SetParent(Form);
  B->SetParent(Form);
  TKxInspectorPropData::New(Insp->GetRoot(), A, tkProperties);
  TKxInspectorPropData::New(Insp->GetRoot(), B, tkProperties);
  Pump();
  const Integer Count = Insp->GetRoot()->GetCount();
  ASSERT_GT(Count, 40);
  // A row of B half way up the list (the clear goes from the end).
  Insp->SetSelected(Insp->GetRoot()->GetItems(Count - 10));
  Pump();
  int Told = 0;
  Insp->BeforeSelection = TInspectorItemBeforeSelectEvent([&](TObject*, TKxCustomInspectorItem*, bool&) {
    if (Told++ > 0) return;
    delete A;
    delete B;
  });
  Insp->GetRoot()->Clear();
  Pump();
  Insp->BeforeSelection = TInspectorItemBeforeSelectEvent();
  EXPECT_EQ(Told, 1);
  EXPECT_EQ(Insp->GetRoot()->GetCount(), 0);
  Insp->SetInspectObject(Button);
  Pump();
  ASSERT_GT(Insp->GetRoot()->GetCount(), 0);
  Insp->Clear();
}

// The program ends with components followed by lists of rows that have
// gaps (rows freed out of order), shown in two inspectors.
TEST(ReviewInspectorWatchExit, TheProgramEndsWithGappedFollowersAlive) {
  EXPECT_EXIT(
      {
        TForm* F = CreateNewForm<TForm>(nullptr);
        F->SetBounds(0, 0, 640, 400);
        std::vector<TKxInspector*> Insps;
        for (int K = 0; K < 2; ++K) {
          auto* I = new TKxInspector(F);
          I->SetParent(F);
          I->SetBounds(K * 320, 0, 300, 300);
          Insps.push_back(I);
        }
        for (int K = 0; K < 2; ++K) {
          auto* B = new TButton(F);
          B->SetParent(F);
          for (TKxInspector* I : Insps) TKxInspectorPropData::New(I->GetRoot(), B, tkProperties);
        }
        F->Show();
        Pump();
        for (TKxInspector* I : Insps)
          for (Integer K = I->GetRoot()->GetCount() - 2; K >= 0; K -= 3) I->GetRoot()->Delete(K);
        Insps[1]->SetSelectedIndex(2);
        Pump();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace insptest::reviewwatch
