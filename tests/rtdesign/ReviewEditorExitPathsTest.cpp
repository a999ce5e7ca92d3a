// The program's OnExit on the in-place editor, with the focus going past the
// inspector every way a user (or the handler itself) sends it: it runs once,
// what was typed is stored, and whatever the handler frees or raises leaves
// nothing dangling and an inspector that edits again.
#include <functional>

#include "InspectorControlSupport.h"

namespace insptest::reviewexitpaths {

class ReviewEditorExitPaths : public TypedInspectorUiFixture {
 protected:
  // A fresh form for each case: Button1 before the inspector in the tab
  // order, Button2 after it.
  void ReviewExitPathsBuild() {
    delete Form;
    Pump();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(100, 100, 640, 420);
    Button = new TButton(Form);
    Button->SetParent(Form);
    Button->SetBounds(400, 20, 90, 30);
    Button->SetTabStop(true);
    Insp = PlaceInspector(Form);
    Insp->SetBounds(10, 10, 300, 360);
    Insp->SetDivider(120);
    Second = new TButton(Form);
    Second->SetParent(Form);
    Second->SetBounds(400, 80, 90, 30);
    Second->SetTabStop(true);
    Insp->OnItemValueError = TInspectorValueErrorEvent(
        [this](TObject*, TKxCustomInspectorItem*, Exception* E) { Errors.push_back(E->Message()); });
    Form->Show();
    Pump();
    Button->SetHint("old");
    Insp->SetInspectObject(Button);
    Pump();
  }
  TButton* Second = nullptr;
};

TEST_F(ReviewEditorExitPaths, OnExitRunsOnceWhateverSendsTheFocusAway) {
  enum class Then { Nothing, FocusElsewhere, FocusBackToEditor, FreeObject, FreeForm, Raise };
  struct Case {
    const char* Name;
    std::function<void(ReviewEditorExitPaths&)> Leave;
    Then InExit;
  };
  auto ClickSecond = [this](ReviewEditorExitPaths&) {
    AdvanceTickCount(2000);
    SimulateClick(Second->ClientToScreen(TPoint(10, 10)));
    Pump();
  };
  auto Tab = [](ReviewEditorExitPaths&) {
    SimulateKeyPress(VK_TAB, false, false, false);
    Pump();
  };
  auto BackTab = [](ReviewEditorExitPaths&) {
    SimulateKeyPress(VK_TAB, true, false, false);
    Pump();
  };
  const Case Cases[] = {
      {"Shift+Tab", BackTab, Then::Nothing},
      {"Tab, the handler focusing another control", Tab, Then::FocusElsewhere},
      {"a click, the handler focusing the editor again", ClickSecond, Then::FocusBackToEditor},
      {"a click, the handler freeing the inspected object", ClickSecond, Then::FreeObject},
      {"a click, the handler freeing the form", ClickSecond, Then::FreeForm},
      {"Tab, the handler raising", Tab, Then::Raise},
      {"a click, the handler raising", ClickSecond, Then::Raise},
      {"a click on another row, the handler raising",
       [this](ReviewEditorExitPaths&) { Click(NameAt(RowIndex("Caption"))); }, Then::Raise},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ReviewExitPathsBuild();
    int Exits = 0;
    Insp->BeforeEdit = TInspectorBeforeEditEvent([&](TObject*, TKxCustomInspectorItem* Item, TCustomEdit* E) {
      if (Item->GetDisplayName() != "Hint") return;
      E->OnExit = TNotifyEvent([&, E](TObject*) {
        ++Exits;
        switch (C.InExit) {
          case Then::Nothing: break;
          case Then::FocusElsewhere: Second->SetFocus(); break;
          case Then::FocusBackToEditor:
            if (E->CanFocus()) E->SetFocus();
            break;
          case Then::FreeObject:
            delete Button;
            Button = nullptr;
            break;
          case Then::FreeForm:
            delete Form;
            Form = nullptr;
            Insp = nullptr;
            Button = nullptr;
            Second = nullptr;
            break;
          case Then::Raise: throw Exception("refused");
        }
      });
    });
    PickRow("Hint");
    if (HasFatalFailure()) return;
    Editor()->SelectAll();
    Type("typed");
    try {
      C.Leave(*this);
      Pump();
    } catch (Exception&) {
      // A raising handler may reach the caller of the simulated input.
    }
    EXPECT_EQ(Exits, 1);
    if (!Form) continue;
    // The edit is over and its editor gone, however the handler ended.
    for (Integer K = 0; K < Insp->VisibleCount(); ++K) {
      TKxCustomInspectorItem* R = Insp->VisibleItems(K);
      EXPECT_EQ(R->GetEditCtrl() && R->GetEditCtrl()->GetVisible() && !R->GetEditing(), false) << R->GetDisplayName();
    }
    if (Button) EXPECT_EQ(Button->GetHint(), "typed");
    // Shift+Tab lands on the inspector itself (before its editor in the
    // tab order), Tab and the handler on a button.
    if (C.InExit == Then::Nothing) EXPECT_TRUE(Insp->Focused() || Button->Focused());
    if (C.InExit == Then::FocusElsewhere) EXPECT_TRUE(Second->Focused());
    // The inspector edits again: a row picked now has a working editor
    // whose text is the stored value.
    if (Button) {
      Insp->BeforeEdit = TInspectorBeforeEditEvent();
      PickRow("Hint");
      if (HasFatalFailure()) return;
      EXPECT_EQ(Editor()->GetText(), "typed");
      EXPECT_TRUE(Insp->GetSelected()->GetEditing());
      Editor()->SelectAll();
      Type("again");
      Key(VK_RETURN);
      EXPECT_EQ(Button->GetHint(), "again");
    }
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// The form losing the activation to another form (the editor loses the
// focus with no control of this form taking it) ends the edit as leaving
// it does: the value is stored, OnExit runs once, and coming back edits.
TEST_F(ReviewEditorExitPaths, AnotherFormTakingTheActivationEndsTheEditOnce) {
  ReviewExitPathsBuild();
  int Exits = 0;
  Insp->BeforeEdit = TInspectorBeforeEditEvent([&](TObject*, TKxCustomInspectorItem* Item, TCustomEdit* E) {
    if (Item->GetDisplayName() == "Hint") E->OnExit = TNotifyEvent([&](TObject*) { ++Exits; });
  });
  PickRow("Hint");
  ASSERT_FALSE(HasFatalFailure());
  Editor()->SelectAll();
  Type("typed");
  TButton* OtherButton = nullptr;
  TForm* Other = NewInspectorHostForm(OtherButton);
  Other->Show();
  Pump();
  AdvanceTickCount(2000);
  SimulateClick(OtherButton->ClientToScreen(TPoint(5, 5)));
  Pump();
  EXPECT_EQ(Button->GetHint(), "typed");
  EXPECT_EQ(Exits, 1);
  delete Other;
  Pump();
  Form->SetFocus();
  Pump();
  Insp->BeforeEdit = TInspectorBeforeEditEvent();
  PickRow("Hint");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(Editor()->GetText(), "typed");
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// A row with its drop-down list open: a click on another control closes the
// list (picking nothing), the next one takes the focus and runs the editor's
// OnExit once.
TEST_F(ReviewEditorExitPaths, LeavingWithTheListOpenRunsOnExitOnce) {
  ReviewExitPathsBuild();
  int Exits = 0;
  Insp->BeforeEdit = TInspectorBeforeEditEvent([&](TObject*, TKxCustomInspectorItem* Item, TCustomEdit* E) {
    if (Item->GetDisplayName() == "Cancel") E->OnExit = TNotifyEvent([&](TObject*) { ++Exits; });
  });
  PickRow("Cancel");
  ASSERT_FALSE(HasFatalFailure());
  TKxCustomInspectorItem* It = Insp->GetSelected();
  Key(VK_DOWN, false, false, true);
  ASSERT_TRUE(It->GetDroppedDown());
  Key(VK_DOWN);
  for (int K = 0; K < 2; ++K) {
    AdvanceTickCount(2000);
    SimulateClick(Second->ClientToScreen(TPoint(10, 10)));
    Pump();
  }
  EXPECT_FALSE(It->GetDroppedDown());
  EXPECT_EQ(It->GetEditCtrl(), nullptr);
  EXPECT_TRUE(Second->Focused());
  EXPECT_EQ(Exits, 1);
  EXPECT_FALSE(Button->GetCancel());
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// The row, the whole inspector or its form goes while the row's value is
// stored as the focus leaves (the program's OnItemValueChanged frees it):
// its editor goes with it. The program's OnExit runs once for a deleted
// row, and one that raises there ends nothing more than the edit; an
// inspector (or form) being freed takes its editor along without running
// it (not from inside the destructors, which must not raise).
TEST_F(ReviewEditorExitPaths, FreedAsTheValueIsStoredOnLeaving) {
  enum class Frees { TheRow, TheInspector, TheForm };
  for (Frees What : {Frees::TheRow, Frees::TheInspector, Frees::TheForm})
    for (bool Raises : {false, true}) {
      SCOPED_TRACE(std::string(What == Frees::TheRow ? "the row deleted"
                               : What == Frees::TheInspector ? "the inspector freed"
                                                             : "the form freed") +
                   (Raises ? ", OnExit raising" : ", OnExit counting"));
      ReviewExitPathsBuild();
      int Exits = 0;
      String Stored;
      Insp->BeforeEdit = TInspectorBeforeEditEvent([&](TObject*, TKxCustomInspectorItem* Item, TCustomEdit* E) {
        if (Item->GetDisplayName() != "Hint") return;
        E->OnExit = TNotifyEvent([&](TObject*) {
          ++Exits;
          if (Raises) throw Exception("refused");
        });
      });
      Insp->OnItemValueChanged = TInspectorItemEvent([&](TObject*, TKxCustomInspectorItem* Item) {
        if (Item->GetDisplayName() != "Hint") return;
        Stored = Button->GetHint();
        // (The handler goes with the inspector: nothing of it is read after.)
        if (What == Frees::TheInspector) {
          TKxInspector* Gone = Insp;
          Insp = nullptr;
          delete Gone;
        } else if (What == Frees::TheForm) {
          TForm* Gone = Form;
          Form = nullptr;
          Insp = nullptr;
          Button = nullptr;
          Second = nullptr;
          delete Gone;
        } else {
          Item->GetParent()->Delete(Item);
        }
      });
      PickRow("Hint");
      if (HasFatalFailure()) return;
      Editor()->SelectAll();
      Type("typed");
      const TPoint At = Second->ClientToScreen(TPoint(10, 10));
      try {
        AdvanceTickCount(2000);
        SimulateClick(At);
        Pump();
      } catch (Exception&) {
      }
      EXPECT_EQ(Exits, What == Frees::TheRow ? 1 : 0);
      EXPECT_EQ(Stored, "typed");
      if (!Insp) continue;
      EXPECT_TRUE(Second->Focused());
      Insp->OnItemValueChanged = TInspectorItemEvent();
      Insp->BeforeEdit = TInspectorBeforeEditEvent();
      PickRow("Name");
      if (HasFatalFailure()) return;
      EXPECT_TRUE(Insp->GetSelected()->GetEditing());
    }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// Two inspectors on one button, each with the Hint row open. What the user
// stores in one stays when the other's editor, left as it was loaded, ends
// its edit: by a click on another of its rows, or Enter in it.
TEST_F(ReviewEditorExitPaths, AnUntouchedEditorOfAnotherInspectorKeepsTheStoredValue) {
  for (bool ByEnter : {false, true}) {
    SCOPED_TRACE(ByEnter ? "Enter in the other editor" : "a click on another row of the other inspector");
    ReviewExitPathsBuild();
    TKxInspector* Other = PlaceInspector(Form);
    Other->SetBounds(320, 120, 300, 280);
    Other->SetInspectObject(Button);
    Pump();
    auto OtherRow = [&](const String& Name) -> TKxCustomInspectorItem* {
      for (Integer K = 0; K < Other->VisibleCount(); ++K)
        if (Other->VisibleItems(K)->GetDisplayName() == Name) return Other->VisibleItems(K);
      return nullptr;
    };
    Other->SetSelected(OtherRow("Hint"));
    Pump();
    ASSERT_NE(OtherRow("Hint")->GetEditCtrl(), nullptr);
    PickRow("Hint");
    if (HasFatalFailure()) return;
    Editor()->SelectAll();
    Type("typed");
    Key(VK_RETURN);
    ASSERT_EQ(Button->GetHint(), "typed");
    TCustomEdit* OtherEditor = OtherRow("Hint")->GetEditCtrl();
    ASSERT_NE(OtherEditor, nullptr);
    if (ByEnter) {
      AdvanceTickCount(2000);
      SimulateClick(OtherEditor->ClientToScreen(TPoint(3, 3)));
      Pump();
      Key(VK_RETURN);
    } else {
      TKxCustomInspectorItem* Caption = OtherRow("Caption");
      Integer Y = Other->IdxToY(Other->VisibleIndex(Caption)) - Other->IdxToY(Other->GetTopIndex()) +
                  Other->GetItemHeight() / 2;
      AdvanceTickCount(2000);
      SimulateClick(Other->ClientToScreen(TPoint(Other->GetDividerAbs() - 20, Y)));
      Pump();
      EXPECT_EQ(Other->GetSelected(), Caption);
    }
    EXPECT_EQ(Button->GetHint(), "typed");
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// Three inspectors on one button share each property's data object. Ending
// or starting the edits of that object runs the first row's handlers, which
// free another inspector, the third one's row, or every row of the object
// (and the object with them): the walk passes over whatever went.
TEST_F(ReviewEditorExitPaths, SharedDataWalkOverRowsOfThreeInspectors) {
  enum class Frees { OtherInspector, ThirdRow, EveryRow };
  struct Case {
    const char* Name;
    Frees What;
    bool Starting;  // the edits ended without storing and started again
  };
  const Case Cases[] = {
      {"ending, another inspector freed", Frees::OtherInspector, false},
      {"ending, the third row freed", Frees::ThirdRow, false},
      {"ending, every row of the object freed", Frees::EveryRow, false},
      {"starting, another inspector freed", Frees::OtherInspector, true},
      {"starting, every row of the object freed", Frees::EveryRow, true},
  };
  auto HintOf = [](TKxInspector* I) -> TKxCustomInspectorItem* {
    for (Integer K = 0; K < I->VisibleCount(); ++K)
      if (I->VisibleItems(K)->GetDisplayName() == "Hint") return I->VisibleItems(K);
    return nullptr;
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ReviewExitPathsBuild();
    TKxInspector* Others[2] = {PlaceInspector(Form), PlaceInspector(Form)};
    for (int K = 0; K < 2; ++K) {
      Others[K]->SetBounds(320 + K * 150, 120, 140, 280);
      Others[K]->SetInspectObject(Button);
    }
    Pump();
    PickRow("Hint");
    if (HasFatalFailure()) return;
    TKxCustomInspectorData* Data = Insp->GetSelected()->GetData();
    for (TKxInspector* O : Others) {
      ASSERT_NE(HintOf(O), nullptr);
      ASSERT_EQ(HintOf(O)->GetData(), Data);
      O->SetSelected(HintOf(O));
    }
    Pump();
    Editor()->SelectAll();
    Type("typed");
    bool Ran = false;
    auto Free = [&] {
      if (Ran) return;
      Ran = true;
      switch (C.What) {
        case Frees::OtherInspector:
          delete Others[0];
          Others[0] = nullptr;
          break;
        case Frees::ThirdRow:
          if (TKxCustomInspectorItem* R = HintOf(Others[1])) R->GetParent()->Delete(R);
          break;
        case Frees::EveryRow:
          for (TKxInspector* O : Others) O->SetInspectObject(nullptr);
          Insp->SetInspectObject(nullptr);
          break;
      }
    };
    Insp->OnItemValueChanged = TInspectorItemEvent([&](TObject*, TKxCustomInspectorItem*) { Free(); });
    Insp->BeforeEdit = TInspectorBeforeEditEvent([&](TObject*, TKxCustomInspectorItem*, TCustomEdit*) { Free(); });
    if (C.Starting) {
      Data->DoneEdits(true);
      Data->InitEdits();
    } else {
      Data->DoneEdits(false);
    }
    Pump();
    EXPECT_TRUE(Ran);
    EXPECT_EQ(Button->GetHint(), C.Starting ? "old" : "typed");
    Insp->OnItemValueChanged = TInspectorItemEvent();
    Insp->BeforeEdit = TInspectorBeforeEditEvent();
    // What is left edits on (a row picked anew: the walk ended its edit).
    if (C.What == Frees::EveryRow) Insp->SetInspectObject(Button);
    Pump();
    Insp->SetSelectedIndex(RowIndex("Caption"));
    Pump();
    PickRow("Hint");
    if (HasFatalFailure()) return;
    Editor()->SelectAll();
    Type("again");
    Key(VK_RETURN);
    EXPECT_EQ(Button->GetHint(), "again");
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

}  // namespace insptest::reviewexitpaths
