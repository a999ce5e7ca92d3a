// The in-place editor's OnExit, set by the program, runs once when the edit
// ends by the focus leaving for another control (Tab, a click on it), as it
// does for the other ways; an OnExit freeing the row or the inspector there
// leaves nothing dangling. Two inspectors showing one object share its data
// objects: ending or starting the edits of such an object passes over a row
// that an editor's handler freed meanwhile.
#include <functional>

#include "InspectorControlSupport.h"

namespace insptest::editorexit {

class InspectorEditorExit : public TypedInspectorUiFixture {
 protected:
  void EditorExitShow() {
    Button->SetHint("old");
    Insp->SetInspectObject(Button);
    Pump();
  }
};

TEST_F(InspectorEditorExit, LeavingForAnotherControlRunsTheProgramsOnExit) {
  enum class Frees { Nothing, TheRow, TheInspector };
  struct Case {
    const char* Name;
    bool ByTab;
    Frees What;
  };
  const Case Cases[] = {
      {"Tab", true, Frees::Nothing},
      {"a click on the button", false, Frees::Nothing},
      {"Tab, the handler deleting the row", true, Frees::TheRow},
      {"a click, the handler deleting the row", false, Frees::TheRow},
      {"Tab, the handler freeing the inspector", true, Frees::TheInspector},
      {"a click, the handler freeing the inspector", false, Frees::TheInspector},
  };
  Button->SetTabStop(true);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!Insp) {
      Insp = PlaceInspector(Form);
      Insp->SetBounds(10, 10, 300, 360);
      Insp->SetDivider(120);
      Pump();
    }
    EditorExitShow();
    int Exits = 0;
    Insp->BeforeEdit = TInspectorBeforeEditEvent([&](TObject*, TKxCustomInspectorItem* Item, TCustomEdit* E) {
      if (Item->GetDisplayName() != "Hint") return;
      E->OnExit = TNotifyEvent([&, Item](TObject*) {
        ++Exits;
        if (C.What == Frees::TheRow) Item->GetParent()->Delete(Item);
        if (C.What == Frees::TheInspector) {
          delete Insp;
          Insp = nullptr;
        }
      });
    });
    PickRow("Hint");
    if (HasFatalFailure()) return;
    Editor()->SelectAll();
    Type("typed");
    if (C.ByTab) {
      Key(VK_TAB);
    } else {
      AdvanceTickCount(2000);
      SimulateClick(Button->ClientToScreen(TPoint(10, 10)));
      Pump();
    }
    Pump();
    EXPECT_EQ(Exits, 1);
    EXPECT_EQ(Button->GetHint(), "typed");
    EXPECT_TRUE(Button->Focused());
    if (Insp) {
      Insp->BeforeEdit = TInspectorBeforeEditEvent();
      if (C.What == Frees::TheRow) {
        bool Shown = false;
        for (Integer K = 0; K < Insp->VisibleCount(); ++K) Shown |= Insp->VisibleItems(K)->GetDisplayName() == "Hint";
        EXPECT_FALSE(Shown);
      }
      Insp->Clear();
      Pump();
    }
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// A second inspector on the same button: each property's data object holds
// a row in both. A handler run while the first row's edit ends (or starts)
// frees the second inspector's row, which the walk then passes over.
TEST_F(InspectorEditorExit, SharedDataPassesOverARowFreedByAnotherRowsHandler) {
  TKxInspector* Other = PlaceInspector(Form);
  Other->SetBounds(320, 60, 300, 300);
  Other->SetDivider(120);
  EditorExitShow();
  Other->SetInspectObject(Button);
  Pump();
  auto OtherHint = [&]() -> TKxCustomInspectorItem* {
    for (Integer K = 0; K < Other->VisibleCount(); ++K)
      if (Other->VisibleItems(K)->GetDisplayName() == "Hint") return Other->VisibleItems(K);
    return nullptr;
  };
  auto FreeOtherHint = [&] {
    if (TKxCustomInspectorItem* R = OtherHint()) R->GetParent()->Delete(R);
  };
  struct Case {
    const char* Name;
    std::function<void(TKxCustomInspectorData*)> Walk;
    bool Stores;
  };
  const Case Cases[] = {
      {"ending the edits", [](TKxCustomInspectorData* D) { D->DoneEdits(false); }, true},
      {"starting the edits again", [](TKxCustomInspectorData* D) {
         D->DoneEdits(true);
         D->InitEdits();
       }, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!OtherHint()) {
      Other->SetInspectObject(nullptr);
      Other->SetInspectObject(Button);
      Pump();
    }
    Button->SetHint("old");
    PickRow("Hint");
    if (HasFatalFailure()) return;
    TKxCustomInspectorItem* Mine = Insp->GetSelected();
    ASSERT_NE(OtherHint(), nullptr);
    ASSERT_EQ(OtherHint()->GetData(), Mine->GetData());
    Other->SetSelected(OtherHint());
    Pump();
    ASSERT_TRUE(OtherHint()->GetEditing());
    Editor()->SelectAll();
    Type("typed");
    // The first row's own handlers free the other row (whose edit, ending
    // as it goes, may store what its editor holds: the value is taken as
    // the first row stored it).
    String Stored = "none";
    Insp->OnItemValueChanged = TInspectorItemEvent([&](TObject*, TKxCustomInspectorItem*) {
      Stored = Button->GetHint();
      FreeOtherHint();
    });
    Insp->BeforeEdit = TInspectorBeforeEditEvent([&](TObject*, TKxCustomInspectorItem*, TCustomEdit*) { FreeOtherHint(); });
    C.Walk(Mine->GetData());
    Pump();
    Insp->OnItemValueChanged = TInspectorItemEvent();
    Insp->BeforeEdit = TInspectorBeforeEditEvent();
    EXPECT_EQ(OtherHint(), nullptr);
    EXPECT_EQ(Stored, C.Stores ? "typed" : "none");
    Insp->Clear();
    Pump();
    Insp->SetInspectObject(Button);
    Pump();
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

}  // namespace insptest::editorexit
