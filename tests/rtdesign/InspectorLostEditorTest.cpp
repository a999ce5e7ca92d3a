// A row's in-place editor leaves the screen the moment the row is lost: the
// selection gone with a fold the inspector learns of while only answering a
// question (the news still to come from the queue), or the component behind
// the value freed under the edit. BeforeSelection hears of every selection
// lost, as it hears of a user's change, and its answer cannot keep the row.
#include <functional>

#include "InspectorControlSupport.h"

namespace insptest::losteditor {

class InspectorLostEditor : public TypedInspectorUiFixture {
 protected:
  // Selects the row with a click on its name and types Text over its value.
  void TypeInto(const String& Name, const String& Text) {
    PickRow(Name);
    if (HasFatalFailure()) return;
    Editor()->SelectAll();
    Type(Text);
  }
  void ShowWithFont(TObject* Obj) {
    Insp->SetInspectObject(Obj);
    Pump();
    Row("Font")->SetExpanded(true);
    Pump();
  }
  static bool OnScreen(TWinControl* C) { return C->GetVisible() && C->HandleAllocated() && IsWindowVisible(C->Handle()); }
};

// The news of a selection lost to a fold inside an update comes from the
// queue; the editor (and a list dropped down from it) goes at once, the
// focus back on the inspector, and the news still stores what was typed.
TEST_F(InspectorLostEditor, AnEditorLeavesTheScreenAsSoonAsItsRowIsNoLongerShown) {
  struct Case {
    const char* Name;
    const char* Row;
    bool DropDown;
    std::function<void(TKxInspector*)> Ask;
  };
  const Case Cases[] = {
      {"rows counted", "Size", false, [](TKxInspector* I) { (void)I->VisibleCount(); }},
      {"a paint", "Size", false,
       [](TKxInspector* I) {
         TBitmap Frame;
         Frame.SetSize(I->GetWidth(), I->GetHeight());
         I->PaintTo(Frame.Canvas(), 0, 0);
       }},
      {"a list dropped down", "Pitch", true, [](TKxInspector* I) { (void)I->GetImageHeight(); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Button->GetFont()->SetSize(9);
    ShowWithFont(Button);
    TypeInto(C.Row, C.DropDown ? String() : String("17"));
    if (HasFatalFailure()) return;
    TKxCustomInspectorItem* Lost = Insp->GetSelected();
    TCustomEdit* E = Editor();
    ASSERT_TRUE(OnScreen(E));
    if (C.DropDown) {
      Key(VK_DOWN, false, false, true);
      ASSERT_TRUE(Lost->GetDroppedDown());
      ASSERT_TRUE(OnScreen(Lost->GetListBox()));
    }
    int Told = 0;
    Insp->OnItemSelected = TNotifyEvent([&](TObject*) { ++Told; });
    Insp->BeginUpdate();
    Row("Font")->SetExpanded(false);
    C.Ask(Insp);
    // Nothing told yet, and nothing left on the screen.
    EXPECT_EQ(Told, 0);
    EXPECT_EQ(Insp->GetSelected(), nullptr);
    EXPECT_TRUE(Lost->GetEditing());
    EXPECT_FALSE(OnScreen(E));
    EXPECT_FALSE(Lost->GetDroppedDown());
    if (Lost->GetListBox()) EXPECT_FALSE(OnScreen(Lost->GetListBox()));
    EXPECT_EQ(GetFocus(), Insp->Handle());
    Pump();
    EXPECT_EQ(Told, 1);
    EXPECT_FALSE(Lost->GetEditing());
    EXPECT_EQ(Button->GetFont()->GetSize(), C.DropDown ? 9 : 17);
    Insp->EndUpdate();
    Pump();
    EXPECT_EQ(Told, 1);
    Insp->OnItemSelected = TNotifyEvent();
    Insp->Clear();
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// Selected again before the news comes, the row keeps its edit and shows
// its editor again.
TEST_F(InspectorLostEditor, ARowSelectedAgainBeforeTheNewsShowsItsEditorAgain) {
  ShowWithFont(Button);
  TypeInto("Size", "15");
  if (HasFatalFailure()) return;
  TKxCustomInspectorItem* Size = Insp->GetSelected();
  TCustomEdit* E = Editor();
  // A handler told of the loss selects the row again.
  bool Reselected = false;
  Insp->BeforeSelection = TInspectorItemBeforeSelectEvent([&](TObject*, TKxCustomInspectorItem* New, bool&) {
    if (New || Reselected) return;
    Reselected = true;
    Insp->BeginUpdate();
    Row("Font")->SetExpanded(true);
    Insp->EndUpdate();
    Insp->SetSelected(Row("Size"));
  });
  Insp->BeginUpdate();
  Row("Font")->SetExpanded(false);
  (void)Insp->VisibleCount();
  EXPECT_FALSE(OnScreen(E));
  Insp->EndUpdate();
  Pump();
  EXPECT_TRUE(Reselected);
  Insp->BeforeSelection = TInspectorItemBeforeSelectEvent();
  ASSERT_EQ(Insp->GetSelected(), Size);
  EXPECT_TRUE(Size->GetEditing());
  ASSERT_NE(Editor(), nullptr);
  EXPECT_TRUE(OnScreen(Editor()));
  Key(VK_RETURN);
  EXPECT_EQ(Button->GetFont()->GetSize(), 15);
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// The component behind an edited value freed: the edit ends there and then,
// nothing written, its editor off the screen; keys and clicks afterwards
// reach no freed editor, and the rows go and come back as ever.
TEST_F(InspectorLostEditor, AnEditEndsAtOnceWhenTheComponentBehindItIsFreed) {
  for (const char* Name : {"Caption", "Size"}) {
    SCOPED_TRACE(Name);
    auto* Gone = new TButton(Form);
    Gone->SetParent(Form);
    Gone->SetBounds(400, 80, 90, 30);
    ShowWithFont(Gone);
    TypeInto(Name, "never stored");
    if (HasFatalFailure()) return;
    TKxCustomInspectorItem* Edited = Insp->GetSelected();
    TCustomEdit* E = Editor();
    ASSERT_TRUE(OnScreen(E));
    int Changed = 0;
    Insp->OnItemValueChanged = TInspectorItemEvent([&](TObject*, TKxCustomInspectorItem*) { ++Changed; });
    delete Gone;
    EXPECT_FALSE(Edited->GetEditing());
    EXPECT_EQ(Edited->GetEditCtrl(), nullptr);
    EXPECT_FALSE(OnScreen(E));
    Pump();
    EXPECT_EQ(Changed, 0);
    EXPECT_EQ(Editor(), nullptr);
    Key(VK_RETURN);
    Type("x");
    Click(NameAt(Insp->GetSelectedIndex()));
    EXPECT_EQ(Editor(), nullptr);
    Insp->OnItemValueChanged = TInspectorItemEvent();
    Insp->GetRoot()->Clear();
    Pump();
    EXPECT_EQ(Insp->GetRoot()->GetCount(), 0);
  }
  Insp->SetInspectObject(Button);
  Pump();
  TypeInto("Caption", "shown again");
  Key(VK_RETURN);
  EXPECT_EQ(Button->Caption(), "shown again");
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// However the selected row is lost, BeforeSelection is told of the change
// to no row before the typed value is stored and OnItemSelected fires; a
// handler refusing every change keeps neither the row nor the typed text
// from being stored.
TEST_F(InspectorLostEditor, BeforeSelectionIsToldOfALostRowAndCannotKeepIt) {
  struct Case {
    const char* Name;
    const char* Row;
    std::function<void()> Lose;
    std::vector<String> Seen;
    bool RowsGo;
  };
  const std::vector<String> Size = {"before none", "changed Size=17", "selected none"};
  const std::vector<String> Hint = {"before none", "changed Hint=17", "selected none"};
  const Case Cases[] = {
      {"folded", "Size", [this] { Row("Font")->SetExpanded(false); }, Size, false},
      {"folded inside an update, told from the queue", "Size",
       [this] {
         Insp->BeginUpdate();
         Row("Font")->SetExpanded(false);
         (void)Insp->VisibleCount();
         Pump();
         Insp->EndUpdate();
       },
       Size, false},
      {"the row deleted", "Size",
       [this] {
         TKxCustomInspectorItem* Font = Row("Font");
         Font->Delete(Row("Size"));
       },
       {"before Font", "before none", "changed Size=17", "selected none"}, false},
      {"the root cleared", "Hint", [this] { Insp->GetRoot()->Clear(); }, Hint, true},
      {"the inspector cleared", "Hint", [this] { Insp->Clear(); }, Hint, true},
      {"nothing inspected", "Hint", [this] { Insp->SetInspectObject(nullptr); }, Hint, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Button->SetHint("old");
    Button->GetFont()->SetSize(9);
    ShowWithFont(Button);
    TypeInto(C.Row, "17");
    if (HasFatalFailure()) return;
    std::vector<String> Seen;
    Insp->BeforeSelection = TInspectorItemBeforeSelectEvent([&](TObject*, TKxCustomInspectorItem* New, bool& Allow) {
      Seen.push_back("before " + (New ? New->GetDisplayName() : String("none")));
      Allow = false;
    });
    Insp->OnItemValueChanged = TInspectorItemEvent([&](TObject*, TKxCustomInspectorItem* Item) {
      Seen.push_back("changed " + Item->GetDisplayName() + "=" + Item->GetValueText());
    });
    Insp->OnItemSelected = TNotifyEvent([&](TObject*) {
      Seen.push_back(String("selected ") + (Insp->GetSelected() ? Insp->GetSelected()->GetDisplayName() : "none"));
    });
    C.Lose();
    Pump();
    EXPECT_EQ(Seen, C.Seen);
    EXPECT_EQ(Insp->GetSelected(), nullptr);
    EXPECT_EQ(Editor(), nullptr);
    if (String(C.Row) == "Size")
      EXPECT_EQ(Button->GetFont()->GetSize(), 17);
    else
      EXPECT_EQ(Button->GetHint(), "17");
    if (C.RowsGo) EXPECT_EQ(Insp->GetRoot()->GetCount(), 0);
    // A user's change is still refused.
    Insp->SetInspectObject(Button);
    Pump();
    Seen.clear();
    Insp->SetSelectedIndex(RowIndex("Caption"));
    EXPECT_EQ(Seen, std::vector<String>{"before Caption"});
    EXPECT_EQ(Insp->GetSelected(), nullptr);
    Insp->BeforeSelection = TInspectorItemBeforeSelectEvent();
    Insp->OnItemValueChanged = TInspectorItemEvent();
    Insp->OnItemSelected = TNotifyEvent();
    Insp->Clear();
    Pump();
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

}  // namespace insptest::losteditor
