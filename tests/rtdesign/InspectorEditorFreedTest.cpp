// A program's handlers on the in-place editor (set in BeforeEdit or on the
// editor shown) may free the edited row, clear the inspector, or free the
// component or the inspector while the editor leaves. The editor goes
// cleanly, nothing freed is read, and the typed text is stored whenever the
// component and the row still live when the edit ends.
#include <functional>

#include "InspectorControlSupport.h"

namespace insptest::editorfreed {

enum class EditorFreedFrees { DeletesTheRow, Clears, Component, Inspector };

class InspectorEditorFreed : public TypedInspectorUiFixture {
 protected:
  void EditorFreedShow() {
    Insp->SetInspectObject(Button);
    Pump();
    Row("Font")->SetExpanded(true);
    Pump();
  }
  // The row named Name anywhere under Item, shown or not.
  static TKxCustomInspectorItem* EditorFreedFind(TKxCustomInspectorItem* Item, const String& Name) {
    for (Integer I = 0; I < Item->GetCount(); ++I) {
      TKxCustomInspectorItem* C = Item->GetItems(I);
      if (C->GetDisplayName() == Name) return C;
      if (TKxCustomInspectorItem* F = EditorFreedFind(C, Name)) return F;
    }
    return nullptr;
  }
  void EditorFreedRun(EditorFreedFrees Frees, const String& Edited) {
    switch (Frees) {
      case EditorFreedFrees::DeletesTheRow:
        if (TKxCustomInspectorItem* R = EditorFreedFind(Insp->GetRoot(), Edited)) R->GetParent()->Delete(R);
        break;
      case EditorFreedFrees::Clears:
        Insp->Clear();
        break;
      case EditorFreedFrees::Component:
        delete Button;
        Button = nullptr;
        break;
      case EditorFreedFrees::Inspector:
        delete Insp;
        Insp = nullptr;
        break;
    }
  }
};

struct EditorFreedWay {
  const char* Name;
  bool Stores;  // whether this way stores the edit (else it drops it)
  std::function<void()> Leave;
};

struct EditorFreedHandler {
  const char* Name;
  EditorFreedFrees Frees;
};

const EditorFreedHandler EditorFreedHandlers[] = {
    {"deletes the row", EditorFreedFrees::DeletesTheRow},
    {"clears the inspector", EditorFreedFrees::Clears},
    {"frees the component", EditorFreedFrees::Component},
    {"frees the inspector", EditorFreedFrees::Inspector},
};

// The ways that hand the focus back to the inspector (a click on another
// row, the program clearing) end the edit first, then the editor's OnExit
// handler frees what the row lives on while the editor is being let go.
// (Focus leaving the inspector altogether ends the edit on the editor's
// loss of focus, which lets go of the editor before any exit is told.)
TEST_F(InspectorEditorFreed, AnExitHandlerFreeingTheEditedRowLeavesNothingDangling) {
  const EditorFreedWay Ways[] = {
      {"a click on another row", true, [this] { Click(NameAt(RowIndex("Name"))); }},
      {"Enter, then a click on another row", true,
       [this] {
         Key(VK_RETURN);
         Click(NameAt(RowIndex("Name")));
       }},
      {"the program clearing the inspector", true, [this] { Insp->Clear(); }},
      {"the program saving the values", true, [this] { Insp->SaveValues(); }},
      {"the program refreshing the values", false, [this] { Insp->RefreshValues(); }},
      {"the program making the inspector read-only", false, [this] { Insp->SetReadOnly(true); }},
      {"the row's data refreshing its edits", false, [this] { Insp->GetSelected()->GetData()->RefreshEdits(); }},
  };
  for (const EditorFreedWay& W : Ways) {
    for (const EditorFreedHandler& H : EditorFreedHandlers) {
      SCOPED_TRACE(std::string(W.Name) + " / " + H.Name);
      if (!Button) {
        Button = new TButton(Form);
        Button->SetParent(Form);
        Button->SetBounds(400, 20, 90, 30);
      }
      if (!Insp) {
        Insp = PlaceInspector(Form);
        Insp->SetBounds(10, 10, 300, 360);
        Insp->SetDivider(120);
        Insp->OnItemValueError = TInspectorValueErrorEvent(
            [this](TObject*, TKxCustomInspectorItem*, Exception* E) { Errors.push_back(E->Message()); });
      }
      Button->SetHint("old");
      EditorFreedShow();
      PickRow("Hint");
      if (HasFatalFailure()) return;
      Editor()->SelectAll();
      Type("typed");
      ASSERT_EQ(Editor()->GetText(), "typed");
      int Left = 0;
      Editor()->OnExit = TNotifyEvent([&](TObject*) {
        ++Left;
        EditorFreedRun(H.Frees, "Hint");
      });
      W.Leave();
      Pump();
      EXPECT_EQ(Left, 1);
      // Every way ends the edit (storing or dropping what was typed) before
      // the focus leaves the editor.
      if (Button) {
        EXPECT_EQ(Button->GetHint(), W.Stores ? "typed" : "old");
      }
      if (Insp) {
        Insp->SetReadOnly(false);
        Insp->Clear();
        Pump();
      }
    }
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// The editor's OnChange handler (typed input, a value picked from the
// drop-down list), its OnEnter handler (the editor taking the focus when its
// row is clicked) or the inspector's BeforeEdit freeing what the row lives
// on.
TEST_F(InspectorEditorFreed, ChangeAndEnterHandlersFreeingTheEditedRowLeaveNothingDangling) {
  struct Way {
    const char* Name;
    const char* Row;
    // The handler: OnChange of the editor, OnEnter of the editor (set as it
    // is made), or BeforeEdit itself.
    enum { Change, Enter, BeforeEdit } On;
    std::function<void()> Act;
  };
  const Way Ways[] = {
      {"typing", "Hint", Way::Change, [this] { Type("x"); }},
      {"a value picked from the list", "Pitch", Way::Change,
       [this] {
         Key(VK_DOWN, false, false, true);
         Key(VK_DOWN);
         Key(VK_RETURN);
       }},
      {"the editor taking the focus", "Hint", Way::Enter, [this] { Click(NameAt(RowIndex("Hint"))); }},
      {"the editor being made", "Hint", Way::BeforeEdit, [this] { Click(NameAt(RowIndex("Hint"))); }},
  };
  for (const Way& W : Ways) {
    for (const EditorFreedHandler& H : EditorFreedHandlers) {
      SCOPED_TRACE(std::string(W.Name) + " / " + H.Name);
      if (!Button) {
        Button = new TButton(Form);
        Button->SetParent(Form);
        Button->SetBounds(400, 20, 90, 30);
      }
      if (!Insp) {
        Insp = PlaceInspector(Form);
        Insp->SetBounds(10, 10, 300, 360);
        Insp->SetDivider(120);
        Insp->OnItemValueError = TInspectorValueErrorEvent(
            [this](TObject*, TKxCustomInspectorItem*, Exception* E) { Errors.push_back(E->Message()); });
      }
      Button->SetHint("old");
      Button->GetFont()->SetPitch(fpDefault);
      EditorFreedShow();
      int Told = 0;
      auto Free = [&](TObject*) {
        if (Told++ == 0) EditorFreedRun(H.Frees, "Hint");
      };
      if (W.On != Way::Change) {
        Insp->BeforeEdit = TInspectorBeforeEditEvent([&](TObject*, TKxCustomInspectorItem* Item, TCustomEdit* E) {
          if (Item->GetDisplayName() != W.Row) return;
          if (W.On == Way::Enter)
            E->OnEnter = TNotifyEvent(Free);
          else
            Free(E);
        });
        // The row below, so that the row to click is in view.
        PickRow(Insp->VisibleItems(RowIndex(W.Row) + 1)->GetDisplayName());
      } else {
        PickRow(W.Row);
        if (HasFatalFailure()) return;
        Editor()->SelectAll();
        Editor()->OnChange = TNotifyEvent(Free);
      }
      if (HasFatalFailure()) return;
      W.Act();
      Pump();
      EXPECT_EQ(Told, 1);
      // A row lost while edited stores what its editor holds (the typed
      // text, the value picked); nothing is written once the component or
      // the inspector went.
      const bool Stored = W.On == Way::Change && (H.Frees == EditorFreedFrees::DeletesTheRow || H.Frees == EditorFreedFrees::Clears);
      if (Button) {
        EXPECT_EQ(Button->GetHint(), Stored && String(W.Row) == "Hint" ? "x" : "old");
        EXPECT_EQ(Button->GetFont()->GetPitch() != fpDefault, Stored && String(W.Row) == "Pitch");
      }
      if (Insp) {
        Insp->BeforeEdit = TInspectorBeforeEditEvent();
        Insp->Clear();
        Pump();
      }
    }
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

}  // namespace insptest::editorfreed
