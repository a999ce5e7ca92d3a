// The in-place editor's keys as a user types them, beside the platform's own
// edit and combo box driven with the same keys on a form of their own: Tab
// and Shift+Tab leave the inspector in their direction, ending the edit (the
// typed text stored, the program's OnExit run once) with the drop-down list
// open or closed; Enter, Escape, the arrows in and out of the list, Alt+Down,
// F4 (with or without a modifier), and a left or right click elsewhere with
// the list open do what they do in those controls.
#include <functional>
#include <vector>

#include "InspectorControlSupport.h"

namespace insptest::editorkeys {

// Tab order on both forms: a button, the control under test, a button.
class InspectorEditorKeys : public TypedInspectorUiFixture {
 protected:
  void SetUp() override {
    TypedInspectorUiFixture::SetUp();
    Button->SetTabStop(true);
    After = new TButton(Form);
    After->SetName("After");
    After->SetParent(Form);
    After->SetBounds(400, 80, 90, 30);
    After->SetTabStop(true);
    Subject = new TLabel(Form);
    Subject->SetName("Subject");
    Subject->SetParent(Form);
    Subject->SetBounds(400, 140, 90, 20);
    Insp->SetInspectObject(Subject);
    Insp->BeforeEdit = TInspectorBeforeEditEvent([this](TObject*, TKxCustomInspectorItem*, TCustomEdit* E) {
      E->OnExit = TNotifyEvent([this](TObject*) { ++Exits; });
    });
    Pump();
    Ref = CreateNewForm<TForm>(nullptr);
    Ref->SetBounds(100, 540, 400, 120);
    RefBefore = new TButton(Ref);
    RefBefore->SetParent(Ref);
    RefBefore->SetBounds(10, 10, 80, 30);
    RefBefore->SetTabStop(true);
    RefEdit = new TEdit(Ref);
    RefEdit->SetParent(Ref);
    RefEdit->SetBounds(100, 10, 100, 24);
    RefCombo = new TComboBox(Ref);
    RefCombo->SetParent(Ref);
    RefCombo->SetBounds(210, 10, 100, 24);
    RefAfter = new TButton(Ref);
    RefAfter->SetParent(Ref);
    RefAfter->SetBounds(320, 10, 60, 30);
    RefAfter->SetTabStop(true);
  }
  void TearDown() override {
    delete Ref;
    Pump();
    TypedInspectorUiFixture::TearDown();
  }
  // The reference control, alone between the two buttons of its form.
  TWinControl* ShowReference(bool Combo) {
    RefEdit->SetVisible(!Combo);
    RefCombo->SetVisible(Combo);
    RefEdit->SetText("old");
    RefCombo->Items()->Clear();
    for (const char* S : {"taLeftJustify", "taRightJustify", "taCenter"}) RefCombo->Items()->Add(S);
    RefCombo->SetItemIndex(0);
    Ref->Show();
    Pump();
    TWinControl* C = Combo ? static_cast<TWinControl*>(RefCombo) : RefEdit;
    C->SetFocus();
    Pump();
    return C;
  }
  // The inspector's form active again, the editor of the named row focused.
  void EditRow(const String& Name) {
    Ref->Hide();
    Form->Show();
    Form->BringToFront();
    SetForegroundWindow(Form->Handle());
    Insp->SetSelectedIndex(-1);
    Pump();
    Exits = 0;
    PickRow(Name);
  }
  // Where the focus went, as seen from the control that had it.
  enum class Went { Before, After, Stayed, Elsewhere };
  static Went Direction(TWinControl* BeforeIt, TWinControl* It, TWinControl* AfterIt) {
    if (BeforeIt->Focused()) return Went::Before;
    if (AfterIt->Focused()) return Went::After;
    return It->Focused() ? Went::Stayed : Went::Elsewhere;
  }
  Went InspectorWent() {
    // The inspector's focus is its editor's.
    if (Editor() && Editor()->Focused()) return Went::Stayed;
    return Direction(Button, Insp, After);
  }
  static const char* Name(Went W) {
    switch (W) {
      case Went::Before: return "before";
      case Went::After: return "after";
      case Went::Stayed: return "stayed";
      default: return "elsewhere";
    }
  }
  String AlignmentText() { return GetEnumName(TypeInfo<TAlignment>(), Integer(Subject->GetAlignment())); }

  TButton* After = nullptr;
  TLabel* Subject = nullptr;
  int Exits = 0;
  TForm* Ref = nullptr;
  TButton* RefBefore = nullptr;
  TButton* RefAfter = nullptr;
  TEdit* RefEdit = nullptr;
  TComboBox* RefCombo = nullptr;
};

// Tab and Shift+Tab from the editor of a text row and of a list row, the
// list closed or open (an entry other than the stored one highlighted or
// not): the inspector's focus goes where the platform's edit or combo box
// sends it, the list closes, the value ends as the combo box's does, and the
// edit ends with the typed text stored and OnExit run once.
TEST_F(InspectorEditorKeys, TabAndShiftTabLeaveTheEditorAsFromThePlatformsControls) {
  struct Case {
    const char* Name;
    bool List;      // the Alignment row (an enumeration) in place of the Hint row
    bool Open;      // the list opened with Alt+Down first
    bool Highlight; // Down pressed in the open list
    bool Back;      // Shift+Tab
  };
  const Case Cases[] = {
      {"Tab from a text row", false, false, false, false},
      {"Shift+Tab from a text row", false, false, false, true},
      {"Tab from a list row", true, false, false, false},
      {"Shift+Tab from a list row", true, false, false, true},
      {"Tab with the list open", true, true, false, false},
      {"Shift+Tab with the list open", true, true, false, true},
      {"Tab with another entry highlighted", true, true, true, false},
      {"Shift+Tab with another entry highlighted", true, true, true, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The platform's control first.
    TWinControl* R = ShowReference(C.List);
    if (!C.List) {
      RefEdit->SelectAll();
      Type("typed");
    }
    if (C.Open) {
      Key(VK_DOWN, false, false, true);
      ASSERT_TRUE(RefCombo->GetDroppedDown());
    }
    if (C.Highlight) Key(VK_DOWN);
    Key(VK_TAB, C.Back);
    const Went RefWent = Direction(RefBefore, R, RefAfter);
    ASSERT_STREQ(Name(RefWent), Name(C.Back ? Went::Before : Went::After)) << "the platform's own control";
    if (C.List) EXPECT_FALSE(RefCombo->GetDroppedDown());
    const String RefText = C.List ? RefCombo->GetText() : RefEdit->GetText();
    // The inspector with the same keys.
    Subject->SetHint("old");
    Subject->SetAlignment(taLeftJustify);
    EditRow(C.List ? "Alignment" : "Hint");
    if (HasFatalFailure()) return;
    TKxCustomInspectorItem* It = Insp->GetSelected();
    if (!C.List) {
      Editor()->SelectAll();
      Type("typed");
    }
    if (C.Open) {
      Key(VK_DOWN, false, false, true);
      ASSERT_TRUE(It->GetDroppedDown());
    }
    if (C.Highlight) Key(VK_DOWN);
    Key(VK_TAB, C.Back);
    Pump();
    EXPECT_STREQ(Name(InspectorWent()), Name(RefWent));
    EXPECT_FALSE(It->GetDroppedDown());
    EXPECT_FALSE(It->GetEditing());
    EXPECT_EQ(Exits, 1);
    EXPECT_EQ(C.List ? AlignmentText() : Subject->GetHint(), RefText);
    // Coming back starts the edit again.
    Insp->SetFocus();
    Pump();
    EXPECT_TRUE(It->GetEditing());
    EXPECT_EQ(Exits, 1);
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// A key pressed (or a click on the button after the control under test, or
// on the bare form beside it).
struct EditorKeysStep {
  Integer VK;  // 0: the click
  bool Shift = false, Ctrl = false, Alt = false;
  bool Right = false;   // the click with the right button
  bool OnForm = false;  // the click on the form, not on the button
};

// The list keys of a combo box (F4 toggling the list as Alt+Down does; Alt+Up
// and Alt+Down close the inspector's list taking the entry, as Enter does), and
// Enter in an edit, pressed in the inspector's editor, and clicks elsewhere
// (a right click leaves the list open): the value taken (or not), whether
// the list is left open, and whether the focus stays, as in the platform's
// control; keys in the open list move no rows.
TEST_F(InspectorEditorKeys, ListAndEnterKeysDoWhatThePlatformsControlsDo) {
  const EditorKeysStep AltDown{VK_DOWN, false, false, true}, AltUp{VK_UP, false, false, true}, Down{VK_DOWN}, Up{VK_UP}, Enter{VK_RETURN},
      Escape{VK_ESCAPE}, ClickAfter{0}, F4{VK_F4}, ShiftF4{VK_F4, true}, CtrlF4{VK_F4, false, true},
      AltF4{VK_F4, false, false, true}, RightClickAfter{0, false, false, false, true},
      RightClickForm{0, false, false, false, true, true};
  struct Case {
    const char* Name;
    bool List;
    std::vector<EditorKeysStep> Steps;
    // Where the inspector differs from the combo box on purpose: what the
    // combo box is given instead (Alt+Up and Alt+Down close the inspector's
    // list taking the highlighted entry, as Enter does in both).
    std::vector<EditorKeysStep> RefSteps = {};
  };
  const Case Cases[] = {
      {"Alt+Down opens the list", true, {AltDown}},
      {"Enter takes the highlighted entry", true, {AltDown, Down, Enter}},
      {"Escape closes without taking it", true, {AltDown, Down, Escape}},
      {"Alt+Down again closes the list taking the entry", true, {AltDown, Down, AltDown}, {AltDown, Down, Enter}},
      {"Alt+Up closes the list taking the entry", true, {AltDown, Down, AltUp}, {AltDown, Down, Enter}},
      {"Up at the first entry stays there", true, {AltDown, Up, Up, Enter}},
      {"Down past the last entry stays at the last", true, {AltDown, Down, Down, Down, Down, Enter}},
      {"a click elsewhere with the list open", true, {AltDown, Down, ClickAfter}},
      {"Enter in a text row", false, {Enter}},
      {"a click elsewhere from a text row", false, {ClickAfter}},
      {"F4 opens the list", true, {F4}},
      {"F4 again closes without taking the entry", true, {F4, Down, F4}},
      {"F4 opens, Enter takes the entry", true, {F4, Down, Enter}},
      {"F4 closes a list Alt+Down opened", true, {AltDown, Down, F4}},
      {"Alt+Down closes a list F4 opened taking the entry", true, {F4, Down, AltDown}, {F4, Down, Enter}},
      {"Shift+F4 and Ctrl+F4 toggle the list", true, {ShiftF4, Down, CtrlF4}},
      {"Alt+F4 with the list closed", true, {AltF4}},
      {"Alt+F4 with the list open", true, {AltDown, Down, AltF4}},
      {"F4 in a text row leaves the typed text", false, {F4, Enter}},
      {"a right click elsewhere with the list open", true, {AltDown, Down, RightClickAfter}},
      {"a right click on the form with the list open", true, {F4, Down, RightClickForm}},
      {"Enter after a right click elsewhere", true, {AltDown, Down, RightClickAfter, Enter}},
      {"a click after a right click elsewhere", true, {AltDown, Down, RightClickAfter, ClickAfter}},
      {"a right click elsewhere with the list closed", true, {RightClickAfter}},
  };
  auto Run = [&](const std::vector<EditorKeysStep>& Steps, TButton* Next) {
    for (const EditorKeysStep& S : Steps) {
      if (S.VK) {
        Key(S.VK, S.Shift, S.Ctrl, S.Alt);
      } else {
        AdvanceTickCount(2000);
        // The bare form below the button.
        const TPoint At = S.OnForm ? TPoint(10, Next->GetHeight() + 20) : TPoint(10, 10);
        SimulateClick(Next->ClientToScreen(At), S.Right ? TSimButton::Right : TSimButton::Left);
        Pump();
      }
    }
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TWinControl* R = ShowReference(C.List);
    if (!C.List) {
      RefEdit->SelectAll();
      Type("typed");
    }
    Run(C.RefSteps.empty() ? C.Steps : C.RefSteps, RefAfter);
    const Went RefWent = Direction(RefBefore, R, RefAfter);
    const bool RefOpen = C.List && RefCombo->GetDroppedDown();
    const String RefText = C.List ? RefCombo->GetText() : RefEdit->GetText();
    if (RefOpen) RefCombo->SetDroppedDown(false);
    Subject->SetHint("old");
    Subject->SetAlignment(taLeftJustify);
    EditRow(C.List ? "Alignment" : "Hint");
    if (HasFatalFailure()) return;
    TKxCustomInspectorItem* It = Insp->GetSelected();
    if (!C.List) {
      Editor()->SelectAll();
      Type("typed");
    }
    Run(C.Steps, After);
    Pump();
    EXPECT_STREQ(Name(InspectorWent()), Name(RefWent));
    EXPECT_EQ(Insp->GetSelected(), It) << "no row moved";
    EXPECT_EQ(It->GetDroppedDown(), RefOpen);
    EXPECT_EQ(C.List ? AlignmentText() : Subject->GetHint(), RefText);
    if (RefWent == Went::Stayed) {
      ASSERT_TRUE(Editor());
      EXPECT_EQ(Editor()->GetText(), C.List && RefOpen ? String("taLeftJustify") : RefText);
      EXPECT_EQ(Exits, 0);
    } else {
      EXPECT_FALSE(It->GetEditing());
      EXPECT_EQ(Exits, 1);
    }
    if (It->GetDroppedDown()) Key(VK_ESCAPE);
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// The typed letter s shares its code with F4: as a character it opens no
// list, in the combo box or in a list row, and a typed value is taken.
TEST_F(InspectorEditorKeys, TypedLettersThatShareF4sCodeOpenNoList) {
  ShowReference(true);
  Type("s");
  EXPECT_FALSE(RefCombo->GetDroppedDown());
  Subject->SetShowAccelChar(true);
  EditRow("ShowAccelChar");
  if (HasFatalFailure()) return;
  TKxCustomInspectorItem* It = Insp->GetSelected();
  Editor()->SelectAll();
  Type("False");
  EXPECT_FALSE(It->GetDroppedDown());
  Key(VK_RETURN);
  EXPECT_FALSE(Subject->GetShowAccelChar());
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// A right click with the list open leaves it open, as the combo box's list
// stays open: on another control that control gets the press and the
// release, as the one beside the combo box does; on another row of the
// inspector nothing moves. The list then still takes its entry with Enter,
// and a left click elsewhere still closes it.
TEST_F(InspectorEditorKeys, RightClicksWithTheListOpenLeaveItOpen) {
  struct Seen {
    int Downs = 0, Ups = 0;
  };
  auto Watch = [](TButton* B, Seen& S) {
    B->OnMouseDown = TMouseEvent([&S](TObject*, TMouseButton Btn, TShiftState, Integer, Integer) {
      if (Btn == mbRight) ++S.Downs;
    });
    B->OnMouseUp = TMouseEvent([&S](TObject*, TMouseButton Btn, TShiftState, Integer, Integer) {
      if (Btn == mbRight) ++S.Ups;
    });
  };
  auto RightClick = [](const TPoint& Screen) {
    AdvanceTickCount(2000);
    SimulateClick(Screen, TSimButton::Right);
    Pump();
  };
  Seen RefSeen, InspSeen;
  Watch(RefAfter, RefSeen);
  Watch(After, InspSeen);
  ShowReference(true);
  Key(VK_F4);
  Key(VK_DOWN);
  RightClick(RefAfter->ClientToScreen(TPoint(10, 10)));
  ASSERT_TRUE(RefCombo->GetDroppedDown());
  ASSERT_TRUE(RefCombo->Focused());
  EXPECT_EQ(RefSeen.Downs, 1);
  EXPECT_EQ(RefSeen.Ups, 1);
  RefCombo->SetDroppedDown(false);

  struct Case {
    const char* Name;
    bool OnRow;  // on another row of the inspector, not on the button after it
    bool ThenEnter;
  };
  const Case Cases[] = {
      {"on the button after it, then Enter", false, true},
      {"on the button after it, then a click elsewhere", false, false},
      {"on another row, then Enter", true, true},
      {"on another row, then a click elsewhere", true, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Subject->SetAlignment(taLeftJustify);
    EditRow("Alignment");
    if (HasFatalFailure()) return;
    TKxCustomInspectorItem* It = Insp->GetSelected();
    const Integer Index = Insp->GetSelectedIndex();
    InspSeen = Seen();
    Key(VK_F4);
    Key(VK_DOWN);
    ASSERT_TRUE(It->GetDroppedDown());
    RightClick(C.OnRow ? At(NameAt(Index > 0 ? Index - 1 : Index + 1)) : After->ClientToScreen(TPoint(10, 10)));
    EXPECT_TRUE(It->GetDroppedDown());
    EXPECT_EQ(Insp->GetSelected(), It) << "no row moved";
    ASSERT_TRUE(Editor());
    EXPECT_TRUE(Editor()->Focused());
    EXPECT_EQ(InspSeen.Downs, C.OnRow ? 0 : RefSeen.Downs);
    EXPECT_EQ(InspSeen.Ups, C.OnRow ? 0 : RefSeen.Ups);
    if (C.ThenEnter) {
      Key(VK_RETURN);
      EXPECT_FALSE(It->GetDroppedDown());
      EXPECT_EQ(Editor()->GetText(), "taRightJustify");
    } else {
      Click(Insp->ScreenToClient(After->ClientToScreen(TPoint(10, 10))));
      EXPECT_FALSE(It->GetDroppedDown());
      EXPECT_TRUE(After->Focused());
      EXPECT_EQ(AlignmentText(), "taLeftJustify");
    }
    EXPECT_EQ(Exits, C.ThenEnter ? 0 : 1);
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);

  // The right-clicked control frees the shown component on the press, then
  // the inspector on the release: the list goes with its row, and nothing
  // passed on is left pointing at it.
  for (bool FreeInspector : {false, true}) {
    SCOPED_TRACE(FreeInspector ? "the inspector freed on the release" : "the component freed on the press");
    EditRow("Alignment");
    if (HasFatalFailure()) return;
    Key(VK_F4);
    ASSERT_TRUE(Insp->GetSelected()->GetDroppedDown());
    After->OnMouseDown = TMouseEvent([this, FreeInspector](TObject*, TMouseButton, TShiftState, Integer, Integer) {
      if (FreeInspector) return;
      delete Subject;
      Subject = nullptr;
    });
    After->OnMouseUp = TMouseEvent([this, FreeInspector](TObject*, TMouseButton, TShiftState, Integer, Integer) {
      if (!FreeInspector) return;
      delete Insp;
      Insp = nullptr;
    });
    RightClick(After->ClientToScreen(TPoint(10, 10)));
    After->OnMouseDown = nullptr;
    After->OnMouseUp = nullptr;
    if (FreeInspector) {
      EXPECT_EQ(Insp, nullptr);
    } else {
      EXPECT_TRUE(!Insp->GetSelected() || !Insp->GetSelected()->GetDroppedDown());
      Subject = new TLabel(Form);
      Subject->SetParent(Form);
      Insp->SetInspectObject(Subject);
      Pump();
    }
    // The mouse is the button's again.
    AdvanceTickCount(2000);
    SimulateClick(After->ClientToScreen(TPoint(10, 10)));
    Pump();
    EXPECT_TRUE(After->Focused());
  }
}

// Escape in a text row puts back the stored value and stores nothing (the
// platform's edit has no such key: the inspector's editor undoes as a
// grid's cell editor does); Tab and Shift+Tab from the first and the last
// row leave the inspector in their direction (the edit ended, the value left
// as it was), with WantTabs they move to the next or previous row.
TEST_F(InspectorEditorKeys, EscapeAndTabsAtTheEndsOfTheRows) {
  Subject->SetHint("old");
  EditRow("Hint");
  if (HasFatalFailure()) return;
  Editor()->SelectAll();
  Type("typed");
  Key(VK_ESCAPE);
  EXPECT_EQ(Editor()->GetText(), "old");
  EXPECT_EQ(Subject->GetHint(), "old");
  EXPECT_TRUE(Editor()->Focused());
  struct Case {
    const char* Name;
    bool Last, Back, WantTabs;
  };
  const Case Cases[] = {
      {"Tab at the first row", false, false, false},      {"Shift+Tab at the first row", false, true, false},
      {"Tab at the last row", true, false, false},        {"Shift+Tab at the last row", true, true, false},
      {"Tab at the first row, WantTabs", false, false, true}, {"Shift+Tab at the last row, WantTabs", true, true, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Insp->SetWantTabs(C.WantTabs);
    Pump();
    Insp->SetSelectedIndex(-1);
    Pump();
    const Integer Index = C.Last ? Insp->VisibleCount() - 1 : 0;
    TKxCustomInspectorItem* It = Insp->VisibleItems(Index);
    const String RowName = It->GetDisplayName();
    const String Before = It->GetDisplayValue();
    EditRow(RowName);
    if (HasFatalFailure()) return;
    Key(VK_TAB, C.Back);
    Pump();
    if (C.WantTabs) {
      EXPECT_EQ(Insp->GetSelectedIndex(), Index + (C.Back ? -1 : 1));
      ASSERT_TRUE(Editor());
      EXPECT_TRUE(Editor()->Focused());
    } else {
      EXPECT_STREQ(Name(InspectorWent()), Name(C.Back ? Went::Before : Went::After));
      EXPECT_FALSE(It->GetEditing());
      EXPECT_EQ(Exits, 1);
    }
    EXPECT_EQ(Row(RowName)->GetDisplayValue(), Before);
  }
  Insp->SetWantTabs(false);
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

}  // namespace insptest::editorkeys
