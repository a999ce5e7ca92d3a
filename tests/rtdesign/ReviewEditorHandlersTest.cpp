// Handlers the program sets on the in-place editor (BeforeEdit, the editor's
// OnExit) that free nothing leave the edit as it is without them: what is
// typed is stored on Enter and a click elsewhere, Escape drops it, the
// drop-down list picks, and the next row's editor works.
#include <functional>

#include "InspectorControlSupport.h"

namespace insptest::reviewhandlers {

class ReviewEditorHandlers : public TypedInspectorUiFixture {
 protected:
  void ReviewHandlersShow() {
    Insp->SetInspectObject(Button);
    Pump();
    Row("Font")->SetExpanded(true);
    Pump();
  }
};

TEST_F(ReviewEditorHandlers, HarmlessHandlersKeepEveryWayOfEndingTheEdit) {
  struct Case {
    const char* Name;
    bool Stores;
    std::function<void()> Leave;
  };
  const Case Cases[] = {
      {"Enter", true, [this] { Key(VK_RETURN); }},
      {"Escape", false, [this] { Key(VK_ESCAPE); }},
      {"a click on another row", true, [this] { Click(NameAt(RowIndex("Name"))); }},
      {"the program saving", true, [this] { Insp->SaveValues(); }},
      {"the program refreshing", false, [this] { Insp->RefreshValues(); }},
  };
  for (const Case& C : Cases) {
    for (bool WithBeforeEdit : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (WithBeforeEdit ? " / BeforeEdit set" : ""));
      Button->SetHint("old");
      int Before = 0, Exits = 0;
      String SeenInBeforeEdit;
      Insp->BeforeEdit = TInspectorBeforeEditEvent();
      if (WithBeforeEdit)
        Insp->BeforeEdit = TInspectorBeforeEditEvent([&](TObject*, TKxCustomInspectorItem* Item, TCustomEdit* E) {
          if (Item->GetDisplayName() != "Hint") return;
          if (Before++ == 0) SeenInBeforeEdit = E->GetText();
          E->OnExit = TNotifyEvent([&](TObject*) { ++Exits; });
        });
      ReviewHandlersShow();
      PickRow("Hint");
      if (HasFatalFailure()) return;
      EXPECT_EQ(Editor()->GetText(), "old");
      Editor()->SelectAll();
      Type("typed");
      C.Leave();
      Pump();
      EXPECT_EQ(Button->GetHint(), C.Stores ? "typed" : "old");
      if (WithBeforeEdit) {
        EXPECT_GE(Before, 1);
        EXPECT_EQ(SeenInBeforeEdit, "old");
      }
      // Whatever row is selected now edits normally.
      Insp->BeforeEdit = TInspectorBeforeEditEvent();
      PickRow("Hint");
      if (HasFatalFailure()) return;
      Editor()->SelectAll();
      Type("again");
      Key(VK_RETURN);
      EXPECT_EQ(Button->GetHint(), "again");
      Insp->Clear();
      Pump();
    }
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// The drop-down list picks with a BeforeEdit set, and an OnExit that frees the
// row about to be selected (not the edited one) stores the edit and selects
// nothing freed.
TEST_F(ReviewEditorHandlers, ListPicksAndAnExitFreeingTheClickedRow) {
  Button->GetFont()->SetPitch(fpDefault);
  int Before = 0;
  Insp->BeforeEdit = TInspectorBeforeEditEvent([&](TObject*, TKxCustomInspectorItem*, TCustomEdit*) { ++Before; });
  ReviewHandlersShow();
  PickRow("Pitch");
  if (HasFatalFailure()) return;
  Key(VK_DOWN, false, false, true);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_NE(Button->GetFont()->GetPitch(), fpDefault);
  EXPECT_GE(Before, 1);

  Insp->BeforeEdit = TInspectorBeforeEditEvent();
  Button->SetHint("old");
  PickRow("Hint");
  if (HasFatalFailure()) return;
  Editor()->SelectAll();
  Type("typed");
  const TPoint Target = NameAt(RowIndex("Name"));
  Editor()->OnExit = TNotifyEvent([this](TObject*) {
    if (TKxCustomInspectorItem* R = Row("Name")) R->GetParent()->Delete(R);
  });
  Click(Target);
  Pump();
  EXPECT_EQ(Button->GetHint(), "typed");
  if (TKxCustomInspectorItem* S = Insp->GetSelected()) {
    EXPECT_NE(S->GetDisplayName(), "Name");
  }
  Insp->Clear();
  Pump();
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// The focus coming back to the inspector from another control starts the
// selected row's edit again; a BeforeEdit freeing the row, the component or
// the inspector there leaves nothing dangling.
TEST_F(ReviewEditorHandlers, BeforeEditFreeingWhenTheFocusComesBack) {
  enum class Frees { TheRow, Clears, Component, Inspector };
  struct Case {
    const char* Name;
    Frees What;
    bool ByClick;
  };
  const Case Cases[] = {
      {"deletes the row / focus set", Frees::TheRow, false},
      {"clears / focus set", Frees::Clears, false},
      {"frees the component / focus set", Frees::Component, false},
      {"frees the inspector / focus set", Frees::Inspector, false},
      {"deletes the row / click", Frees::TheRow, true},
      {"clears / click", Frees::Clears, true},
      {"frees the component / click", Frees::Component, true},
      {"frees the inspector / click", Frees::Inspector, true},
  };
  TButton* Other = new TButton(Form);
  Other->SetParent(Form);
  Other->SetBounds(400, 100, 90, 30);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!Button) {
      Button = new TButton(Form);
      Button->SetParent(Form);
      Button->SetBounds(400, 20, 90, 30);
    }
    if (!Insp) {
      Insp = PlaceInspector(Form);
      Insp->SetBounds(10, 10, 300, 360);
      Insp->SetDivider(120);
    }
    Button->SetHint("old");
    ReviewHandlersShow();
    PickRow("Hint");
    if (HasFatalFailure()) return;
    const TPoint HintName = NameAt(RowIndex("Hint"));
    Other->SetFocus();
    Pump();
    int Told = 0;
    // Kept apart from the handler: freeing the inspector frees its handlers.
    auto Free = [&](TKxCustomInspectorItem* Item) {
      switch (C.What) {
        case Frees::TheRow:
          Item->GetParent()->Delete(Item);
          break;
        case Frees::Clears:
          Insp->Clear();
          break;
        case Frees::Component:
          delete Button;
          Button = nullptr;
          break;
        case Frees::Inspector:
          delete Insp;
          Insp = nullptr;
          break;
      }
    };
    Insp->BeforeEdit = TInspectorBeforeEditEvent([&](TObject*, TKxCustomInspectorItem* Item, TCustomEdit*) {
      if (Item->GetDisplayName() != "Hint" || Told++ != 0) return;
      Free(Item);
    });
    if (C.ByClick)
      Click(HintName);
    else
      Insp->SetFocus();
    Pump();
    EXPECT_EQ(Told, 1);
    if (Button) {
      EXPECT_EQ(Button->GetHint(), "old");
    }
    if (Insp) {
      Insp->BeforeEdit = TInspectorBeforeEditEvent();
      Insp->Clear();
      Pump();
    }
  }
}

// A value picked with the mouse from the drop-down list changes the editor's
// text; its OnChange freeing the row, the component or the inspector leaves
// nothing dangling (the list itself goes with the row).
TEST_F(ReviewEditorHandlers, AListPickByMouseWhoseChangeHandlerFreesTheRow) {
  enum class Frees { TheRow, Clears, Component, Inspector };
  const Frees All[] = {Frees::TheRow, Frees::Clears, Frees::Component, Frees::Inspector};
  for (Frees What : All) {
    SCOPED_TRACE(int(What));
    if (!Button) {
      Button = new TButton(Form);
      Button->SetParent(Form);
      Button->SetBounds(400, 20, 90, 30);
    }
    if (!Insp) {
      Insp = PlaceInspector(Form);
      Insp->SetBounds(10, 10, 300, 360);
      Insp->SetDivider(120);
    }
    Button->GetFont()->SetPitch(fpDefault);
    ReviewHandlersShow();
    PickRow("Pitch");
    if (HasFatalFailure()) return;
    Key(VK_DOWN, false, false, true);
    TKxInspectorListBox* List = Insp->GetSelected()->GetListBox();
    ASSERT_TRUE(List);
    ASSERT_TRUE(List->GetVisible());
    ASSERT_GE(List->Items()->GetCount(), 2);
    const TPoint Entry = List->ClientToScreen(TPoint(5, List->GetItemHeight() + List->GetItemHeight() / 2));
    int Told = 0;
    auto Free = [&] {
      switch (What) {
        case Frees::TheRow:
          if (TKxCustomInspectorItem* R = Row("Pitch")) R->GetParent()->Delete(R);
          break;
        case Frees::Clears:
          Insp->Clear();
          break;
        case Frees::Component:
          delete Button;
          Button = nullptr;
          break;
        case Frees::Inspector:
          delete Insp;
          Insp = nullptr;
          break;
      }
    };
    Editor()->OnChange = TNotifyEvent([&](TObject*) {
      if (Told++ == 0) Free();
    });
    AdvanceTickCount(2000);
    SimulateClick(Entry);
    Pump();
    EXPECT_EQ(Told, 1);
    if (Insp) {
      Insp->Clear();
      Pump();
    }
  }
}

// Keys in the editor that move to the next row start that row's edit; a
// BeforeEdit freeing that row, the component or the inspector while the key
// is still being handled leaves nothing dangling and stores the edit left
// (as Tab, which leaves the inspector, does).
TEST_F(ReviewEditorHandlers, KeysMovingToARowWhoseBeforeEditFrees) {
  enum class Frees { TheRow, Clears, Component, Inspector };
  struct Case {
    const char* Name;
    Integer VK;
    bool Shift;
    bool MovesRow;  // Tab leaves the inspector for the next control
  };
  const Case Keys[] = {{"Down", VK_DOWN, false, true},
                       {"Up", VK_UP, false, true},
                       {"Tab", VK_TAB, false, false},
                       {"Shift+Tab", VK_TAB, true, false}};
  const Frees All[] = {Frees::TheRow, Frees::Clears, Frees::Component, Frees::Inspector};
  for (const Case& K : Keys) {
    for (Frees What : All) {
      SCOPED_TRACE(std::string(K.Name) + " / " + std::to_string(int(What)));
      if (!Button) {
        Button = new TButton(Form);
        Button->SetParent(Form);
        Button->SetBounds(400, 20, 90, 30);
      }
      if (!Insp) {
        Insp = PlaceInspector(Form);
        Insp->SetBounds(10, 10, 300, 360);
        Insp->SetDivider(120);
      }
      Button->SetHint("old");
      ReviewHandlersShow();
      PickRow("Hint");
      if (HasFatalFailure()) return;
      Editor()->SelectAll();
      Type("typed");
      TKxCustomInspectorItem* Edited = Insp->GetSelected();
      int Told = 0;
      auto Free = [&](TKxCustomInspectorItem* Item) {
        switch (What) {
          case Frees::TheRow:
            Item->GetParent()->Delete(Item);
            break;
          case Frees::Clears:
            Insp->Clear();
            break;
          case Frees::Component:
            delete Button;
            Button = nullptr;
            break;
          case Frees::Inspector:
            delete Insp;
            Insp = nullptr;
            break;
        }
      };
      Insp->BeforeEdit = TInspectorBeforeEditEvent([&](TObject*, TKxCustomInspectorItem* Item, TCustomEdit*) {
        if (Item == Edited || Told++ != 0) return;
        Free(Item);
      });
      Key(K.VK, K.Shift);
      Pump();
      EXPECT_EQ(Told, K.MovesRow ? 1 : 0);
      if (Button) {
        EXPECT_EQ(Button->GetHint(), "typed");
      }
      if (Insp) {
        Insp->BeforeEdit = TInspectorBeforeEditEvent();
        Insp->Clear();
        Pump();
      }
    }
  }
}

}  // namespace insptest::reviewhandlers
