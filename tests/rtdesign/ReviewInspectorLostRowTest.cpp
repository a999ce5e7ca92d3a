// A selected row with a typed, not yet stored value is lost every way a
// program loses it (cleared, another object inspected, folded away, deleted)
// while the selection's handlers free the inspector, its form or the
// component behind the value. Nothing is written into what went, nothing
// freed is touched, and what was typed is stored when its row and its
// component still live.
#include <functional>

#include "InspectorControlSupport.h"

namespace insptest::reviewlostrow {

class ReviewInspectorLostRow : public TypedInspectorUiFixture {
 protected:
  void TearDown() override {
    if (!Form) {
      Pump();
      ResetInputState();
      FreezeTickCount(false);
      return;
    }
    TypedInspectorUiFixture::TearDown();
  }
  void ReviewLostRowShow(TObject* Obj) {
    Insp->SetInspectObject(Obj);
    Pump();
    Row("Font")->SetExpanded(true);
    Pump();
  }
  void ReviewLostRowTypeInto(const String& Name, const String& Text) {
    PickRow(Name);
    if (HasFatalFailure()) return;
    Editor()->SelectAll();
    Type(Text);
  }
};

// Besides freeing, a handler may move the selection itself or clear the
// inspector from inside the change.
enum class ReviewLostRowFree { Nothing, Inspector, Form, Component, SelectsFirstRow, Clears, DeletesTheRow };

// The row named Name anywhere under Item, shown or not.
TKxCustomInspectorItem* ReviewLostRowFind(TKxCustomInspectorItem* Item, const String& Name) {
  for (Integer I = 0; I < Item->GetCount(); ++I) {
    TKxCustomInspectorItem* C = Item->GetItems(I);
    if (C->GetDisplayName() == Name) return C;
    if (TKxCustomInspectorItem* F = ReviewLostRowFind(C, Name)) return F;
  }
  return nullptr;
}

// Every way of losing the selected row, with every handler that frees
// something the row depends on.
TEST_F(ReviewInspectorLostRow, HandlersFreeingWhatTheLostRowNeedsLeaveNothingDangling) {
  struct Way {
    const char* Name;
    const char* Row;
    std::function<void()> Lose;
  };
  const Way Ways[] = {
      {"inspector cleared", "Hint", [this] { Insp->Clear(); }},
      {"root cleared", "Hint", [this] { Insp->GetRoot()->Clear(); }},
      {"nothing inspected", "Hint", [this] { Insp->SetInspectObject(nullptr); }},
      {"the form inspected", "Hint", [this] { Insp->SetInspectObject(Form); }},
      {"folded", "Size", [this] { Row("Font")->SetExpanded(false); }},
      {"folded in an update", "Size",
       [this] {
         Insp->BeginUpdate();
         Row("Font")->SetExpanded(false);
         if (Insp) Insp->EndUpdate();
       }},
      {"folded in an update, cleared before the news", "Size",
       [this] {
         Insp->BeginUpdate();
         Row("Font")->SetExpanded(false);
         (void)Insp->VisibleCount();
         Insp->Clear();
         if (Insp) Insp->EndUpdate();  // unless a handler freed it
       }},
      {"row deleted", "Size", [this] { Row("Font")->Delete(Row("Size")); }},
  };
  struct Handler {
    const char* Name;
    bool Before;  // BeforeSelection, else OnItemSelected
    ReviewLostRowFree Frees;
  };
  const Handler Handlers[] = {
      {"before: nothing", true, ReviewLostRowFree::Nothing},
      {"before: frees the inspector", true, ReviewLostRowFree::Inspector},
      {"before: frees the form", true, ReviewLostRowFree::Form},
      {"before: frees the component", true, ReviewLostRowFree::Component},
      {"before: selects the first row", true, ReviewLostRowFree::SelectsFirstRow},
      {"before: clears", true, ReviewLostRowFree::Clears},
      {"selected: clears", false, ReviewLostRowFree::Clears},
      {"before: deletes the row", true, ReviewLostRowFree::DeletesTheRow},
      {"selected: deletes the row", false, ReviewLostRowFree::DeletesTheRow},
      {"selected: frees the inspector", false, ReviewLostRowFree::Inspector},
      {"selected: frees the form", false, ReviewLostRowFree::Form},
      {"selected: frees the component", false, ReviewLostRowFree::Component},
  };
  for (const Way& W : Ways) {
    for (const Handler& H : Handlers) {
      SCOPED_TRACE(std::string(W.Name) + " / " + H.Name);
      if (!Form) {
        Form = CreateNewForm<TForm>(nullptr);
        Form->SetBounds(100, 100, 640, 420);
        Button = nullptr;
        Insp = nullptr;
      }
      if (!Button) {
        Button = new TButton(Form);
        Button->SetParent(Form);
        Button->SetBounds(400, 20, 90, 30);
      }
      if (!Insp) {
        Insp = new TKxInspector(Form);
        Insp->SetParent(Form);
        Insp->SetBounds(10, 10, 300, 360);
        Insp->SetDivider(120);
        Insp->OnItemValueError = TInspectorValueErrorEvent(
            [this](TObject*, TKxCustomInspectorItem*, Exception* E) { Errors.push_back(E->Message()); });
      }
      Form->Show();
      Pump();
      Button->SetHint("old");
      Button->GetFont()->SetSize(9);
      ReviewLostRowShow(Button);
      const String Typed = String(W.Row) == "Size" ? String("17") : String("Gr\u00f6\u00dfe \u2713 \u6587\u5b57 e\u0301");
      ReviewLostRowTypeInto(W.Row, Typed);
      if (HasFatalFailure()) return;
      bool Fired = false;
      auto Free = [&] {
        if (Fired) return;
        Fired = true;
        switch (H.Frees) {
          case ReviewLostRowFree::Nothing:
            break;
          case ReviewLostRowFree::Inspector:
            delete Insp;
            Insp = nullptr;
            break;
          case ReviewLostRowFree::Form:
            delete Form;
            Form = nullptr;
            Insp = nullptr;
            Button = nullptr;
            break;
          case ReviewLostRowFree::Component:
            delete Button;
            Button = nullptr;
            break;
          case ReviewLostRowFree::SelectsFirstRow:
            Insp->SetSelectedIndex(0);
            break;
          case ReviewLostRowFree::Clears:
            Insp->Clear();
            break;
          case ReviewLostRowFree::DeletesTheRow:
            if (TKxCustomInspectorItem* R = ReviewLostRowFind(Insp->GetRoot(), W.Row))
              R->GetParent()->Delete(R);
            break;
        }
      };
      if (H.Before)
        Insp->BeforeSelection =
            TInspectorItemBeforeSelectEvent([&](TObject*, TKxCustomInspectorItem*, bool&) { Free(); });
      else
        Insp->OnItemSelected = TNotifyEvent([&](TObject*) { Free(); });
      W.Lose();
      Pump();
      EXPECT_TRUE(Fired || H.Frees == ReviewLostRowFree::Nothing);
      // The typed value reaches the component whenever it still lives and
      // its row lived on to the end of the edit.
      const bool RowLivesToStore = !(H.Before && (H.Frees == ReviewLostRowFree::Inspector ||
                                                  H.Frees == ReviewLostRowFree::Form ||
                                                  H.Frees == ReviewLostRowFree::Component));
      if (Button && RowLivesToStore) {
        if (String(W.Row) == "Size")
          EXPECT_EQ(Button->GetFont()->GetSize(), 17);
        else
          EXPECT_EQ(Button->GetHint(), Typed);
      }
      if (Insp) {
        Insp->BeforeSelection = TInspectorItemBeforeSelectEvent();
        Insp->OnItemSelected = TNotifyEvent();
        // A deleted row hands the selection to the row above it.
        const String Selected = Insp->GetSelected() ? Insp->GetSelected()->GetDisplayName() : String("none");
        if (H.Frees != ReviewLostRowFree::SelectsFirstRow && H.Frees != ReviewLostRowFree::Clears &&
            H.Frees != ReviewLostRowFree::DeletesTheRow)
          EXPECT_EQ(Selected, String(W.Row) == "Size" && std::string(W.Name) == "row deleted" ? "Font" : "none");
        Insp->Clear();
        Pump();
      }
    }
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}


// The component behind an edit freed while its list is dropped down, or
// while its row's loss is still to be told (the editor hidden): the edit
// ends without writing, the list leaves the screen, and keys and clicks
// afterwards reach nothing freed.
TEST_F(ReviewInspectorLostRow, TheComponentFreedUnderADroppedListOrAHiddenEditor) {
  for (bool Dropped : {true, false}) {
    SCOPED_TRACE(Dropped ? "list dropped down" : "editor hidden, news to come");
    auto* Gone = new TButton(Form);
    Gone->SetParent(Form);
    Gone->SetBounds(400, 80, 90, 30);
    ReviewLostRowShow(Gone);
    ReviewLostRowTypeInto(Dropped ? "Pitch" : "Size", Dropped ? String() : String("21"));
    if (HasFatalFailure()) return;
    TKxCustomInspectorItem* Edited = Insp->GetSelected();
    int Changed = 0;
    Insp->OnItemValueChanged = TInspectorItemEvent([&](TObject*, TKxCustomInspectorItem*) { ++Changed; });
    if (Dropped) {
      Key(VK_DOWN, false, false, true);
      ASSERT_TRUE(Edited->GetDroppedDown());
      Key(VK_DOWN);
    } else {
      Insp->BeginUpdate();
      Row("Font")->SetExpanded(false);
      (void)Insp->VisibleCount();
    }
    TKxInspectorListBox* List = Edited->GetListBox();
    delete Gone;
    if (List) EXPECT_FALSE(List->GetVisible() && List->HandleAllocated() && IsWindowVisible(List->Handle()));
    if (!Dropped) {
      Pump();
      Insp->EndUpdate();
    }
    Pump();
    EXPECT_EQ(Changed, 0);
    Key(VK_DOWN);
    Key(VK_RETURN);
    Type("5");
    Click(NameAt(0));
    Pump();
    EXPECT_EQ(Changed, 0);
    Insp->OnItemValueChanged = TInspectorItemEvent();
    Insp->Clear();
    Pump();
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// A handler of OnItemValueChanging that frees the component whose value is
// about to be stored: nothing reaches the freed component, the editor goes
// and the failure to store is told, not passed over.
TEST_F(ReviewInspectorLostRow, TheComponentFreedByTheHandlerAskedBeforeStoring) {
  auto* Gone = new TButton(Form);
  Gone->SetParent(Form);
  ReviewLostRowShow(Gone);
  ReviewLostRowTypeInto("Caption", "never stored");
  if (HasFatalFailure()) return;
  TKxCustomInspectorItem* Edited = Insp->GetSelected();
  Insp->OnItemValueChanging = TInspectorValueChangingEvent(
      [&](TObject*, TKxCustomInspectorItem*, String&, bool&) { delete Gone; Gone = nullptr; });
  Key(VK_RETURN);
  Insp->OnItemValueChanging = TInspectorValueChangingEvent();
  EXPECT_EQ(Gone, nullptr);
  EXPECT_FALSE(Edited->GetEditing());
  EXPECT_EQ(Editor(), nullptr);
  Pump();
  Errors.clear();
  Insp->Clear();
  Pump();
}

// A compound row folded away under its category while its column is edited:
// the column's editor leaves the screen at once, and either the news stores
// what was typed or, the row selected again first, the editor comes back
// over that column and Enter stores it.
class ReviewInspectorLostCompoundRow : public InspectorUiFixture {
 protected:
  TKxInspectorCompoundItem* ReviewLostRowMake() {
    Cat = new TKxInspectorCustomCategoryItem(Insp->GetRoot(), nullptr);
    Cat->SetDisplayName("Cat");
    auto* C = new TKxInspectorCompoundItem(Cat, nullptr);
    for (Integer I = 0; I < 2; ++I)
      C->AddColumn(TKxInspectorVarData::New(C, String(1, char('A' + I)), TypeInfo<Integer>(), &V[I]));
    TKxInspectorVarData::New(Insp->GetRoot(), "Below", TypeInfo<Integer>(), &V[2]);
    Cat->SetExpanded(true);
    Pump();
    return C;
  }
  static bool ReviewLostRowOnScreen(TWinControl* C) {
    return C->GetVisible() && C->HandleAllocated() && IsWindowVisible(C->Handle());
  }
  TKxCustomInspectorItem* Cat = nullptr;
  Integer V[3] = {1, 2, 3};
};

TEST_F(ReviewInspectorLostCompoundRow, ItsColumnEditorGoesAtOnceAndComesBackWhenSelectedAgain) {
  for (bool SelectAgain : {false, true}) {
    SCOPED_TRACE(SelectAgain ? "selected again" : "news told");
    V[1] = 2;
    TKxInspectorCompoundItem* Row = ReviewLostRowMake();
    TKxCustomInspectorItem* Column = Row->GetColumns(1)->GetItem();
    Shoot();
    const TRect R = Column->GetRects(iprValue);
    Click(TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
    ASSERT_EQ(Insp->GetSelected(), Row);
    ASSERT_EQ(Row->GetSelectedColumnIndex(), 1);
    TCustomEdit* E = Column->GetEditCtrl();
    ASSERT_TRUE(E);
    Editor()->SelectAll();
    Type("55");
    Insp->BeginUpdate();
    Cat->SetExpanded(false);
    (void)Insp->VisibleCount();
    EXPECT_FALSE(ReviewLostRowOnScreen(E));
    EXPECT_EQ(GetFocus(), Insp->Handle());
    if (SelectAgain) {
      // Told of the loss, a handler shows and selects the row again.
      bool Reselected = false;
      Insp->BeforeSelection = TInspectorItemBeforeSelectEvent([&](TObject*, TKxCustomInspectorItem* New, bool&) {
        if (New || Reselected) return;
        Reselected = true;
        Cat->SetExpanded(true);
        Insp->SetSelected(Row);
      });
      Insp->EndUpdate();
      Pump();
      Insp->BeforeSelection = TInspectorItemBeforeSelectEvent();
      ASSERT_TRUE(Reselected);
      ASSERT_EQ(Insp->GetSelected(), Row);
      ASSERT_EQ(Column->GetEditCtrl(), E);
      EXPECT_TRUE(ReviewLostRowOnScreen(E));
      EXPECT_EQ(E->GetText(), "55");
      EXPECT_EQ(V[1], 2);
      Key(VK_RETURN);
    } else {
      Pump();
      Insp->EndUpdate();
      Pump();
    }
    EXPECT_EQ(V[1], 55);
    EXPECT_EQ(V[0], 1);
    Insp->GetRoot()->Clear();
    Pump();
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

}  // namespace insptest::reviewlostrow
