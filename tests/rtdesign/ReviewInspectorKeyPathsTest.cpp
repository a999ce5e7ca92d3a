// Ways of leaving the in-place editor as a user takes them: Tab and
// Shift+Tab from the rows of other editors (the multi-line editor, a class
// row), with WantTabs and the drop-down list open, from an inspector inside
// a panel, and with exit handlers that free the row, the inspector, the
// component or the whole form; and the mouse after a press with the list
// open went on to another control but was let go elsewhere.
#include <functional>
#include <vector>

#include "InspectorControlSupport.h"
#include "vcl/ExtCtrls.h"

namespace insptest::reviewkeypaths {

// Tab order: a button, the inspector, a button.
class ReviewInspectorKeyPaths : public TypedInspectorUiFixture {
 protected:
  void SetUp() override {
    TypedInspectorUiFixture::SetUp();
    KeyPathsMakeRest();
  }
  // What the fixture's form holds besides its button and inspector (again,
  // on a new form, when a handler freed the form).
  void KeyPathsMakeRest() {
    Button->SetTabStop(true);
    After = new TButton(Form);
    After->SetParent(Form);
    After->SetBounds(400, 80, 90, 30);
    After->SetTabStop(true);
    Subject = new TLabel(Form);
    Subject->SetParent(Form);
    Subject->SetBounds(400, 140, 90, 20);
    Subject->SetName("Subject");
    Insp->SetInspectObject(Subject);
    Pump();
  }
  void KeyPathsNewForm() {
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(100, 100, 640, 420);
    Button = new TButton(Form);
    Button->SetParent(Form);
    Button->SetBounds(400, 20, 90, 30);
    Insp = PlaceInspector(Form);
    Insp->SetDivider(120);
    Form->Show();
    KeyPathsMakeRest();
  }
  // The editor of the named row focused, with its form active.
  void KeyPathsEdit(const String& Name) {
    Form->Show();
    SetForegroundWindow(Form->Handle());
    Insp->SetSelectedIndex(-1);
    Pump();
    PickRow(Name);
  }
  TButton* After = nullptr;
  TLabel* Subject = nullptr;
};

// Tab and Shift+Tab leave the inspector in their direction from the rows of
// the multi-line editor and of a class, and from an inspector inside a panel
// (to the panel's next control, to the control before the panel); with
// WantTabs and the list open they close the list without taking the
// highlighted entry and move one row. The edit ends with OnExit run once.
TEST_F(ReviewInspectorKeyPaths, TabsFromOtherEditorsAndPlaces) {
  struct Case {
    const char* Name;
    const char* Row;
    bool Back, WantTabs, Open, InPanel;
  };
  const Case Cases[] = {
      {"Tab from the multi-line editor", "Caption", false, false, false, false},
      {"Shift+Tab from the multi-line editor", "Caption", true, false, false, false},
      {"Tab from a class row", "Font", false, false, false, false},
      {"Shift+Tab from a class row", "Font", true, false, false, false},
      {"Tab, WantTabs, the list open", "Alignment", false, true, true, false},
      {"Shift+Tab, WantTabs, the list open", "Alignment", true, true, true, false},
      {"Tab in a panel", "Hint", false, false, false, true},
      {"Shift+Tab in a panel", "Hint", true, false, false, true},
      {"Tab in a panel, the list open", "Alignment", false, false, true, true},
  };
  // The panel holds the inspector and a button after it; the form's buttons
  // come before and after the panel.
  auto* Panel = new TPanel(Form);
  Panel->SetParent(Form);
  Panel->SetBounds(5, 5, 330, 400);
  auto* Inner = new TButton(Form);
  Inner->SetParent(Panel);
  Inner->SetBounds(5, 370, 80, 24);
  Inner->SetTabStop(true);
  Button->SetTabOrder(0);
  Panel->SetTabOrder(1);
  After->SetTabOrder(2);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Panel->SetVisible(C.InPanel);
    Insp->SetParent(C.InPanel ? static_cast<TWinControl*>(Panel) : Form);
    Insp->SetTabOrder(C.InPanel ? 0 : 1);
    Insp->SetBounds(5, 5, 300, 360);
    Insp->SetWantTabs(C.WantTabs);
    Subject->SetAlignment(taLeftJustify);
    Pump();
    KeyPathsEdit(C.Row);
    if (HasFatalFailure()) return;
    TKxCustomInspectorItem* It = Insp->GetSelected();
    const Integer Index = Insp->GetSelectedIndex();
    if (C.Open) {
      Key(VK_DOWN, false, false, true);
      ASSERT_TRUE(It->GetDroppedDown());
      Key(VK_DOWN);
    }
    int Exits = 0;
    Editor()->OnExit = TNotifyEvent([&Exits](TObject*) { ++Exits; });
    Key(VK_TAB, C.Back);
    Pump();
    EXPECT_FALSE(It->GetDroppedDown());
    EXPECT_FALSE(It->GetEditing());
    EXPECT_EQ(Exits, 1);
    EXPECT_EQ(Subject->GetAlignment(), taLeftJustify);
    if (C.WantTabs) {
      EXPECT_EQ(Insp->GetSelectedIndex(), Index + (C.Back ? -1 : 1));
      EXPECT_TRUE(Insp->Focused());
    } else {
      TWinControl* Expected = C.Back ? static_cast<TWinControl*>(Button) : C.InPanel ? Inner : After;
      EXPECT_TRUE(Expected->Focused()) << "the focus on " << (Form->ActiveControl() ? Form->ActiveControl()->ClassName() : String("nothing"));
    }
  }
  Insp->SetWantTabs(false);
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// An OnExit handler run as Tab or Shift+Tab leaves the editor (the list
// open or closed) frees the row, clears the inspector, or frees the
// component, the inspector or the form holding them: it runs once, what was
// typed is stored while the component lives, and nothing freed is touched.
TEST_F(ReviewInspectorKeyPaths, ExitHandlersFreeingAsTabLeaves) {
  enum class Frees { Row, Clear, Component, Inspector, Form };
  struct Handler {
    const char* Name;
    Frees What;
  };
  const Handler Handlers[] = {
      {"deletes the row", Frees::Row},        {"clears the inspector", Frees::Clear},
      {"frees the component", Frees::Component}, {"frees the inspector", Frees::Inspector},
      {"frees the form", Frees::Form},
  };
  for (const Handler& H : Handlers) {
    for (bool Back : {false, true}) {
      for (bool Open : {false, true}) {
        SCOPED_TRACE(std::string(H.Name) + (Back ? ", Shift+Tab" : ", Tab") + (Open ? ", the list open" : ""));
        if (!Form) KeyPathsNewForm();
        if (!Subject) {
          Subject = new TLabel(Form);
          Subject->SetParent(Form);
          Subject->SetName("Subject");
        }
        if (!Insp) {
          Insp = PlaceInspector(Form);
          Insp->SetDivider(120);
        }
        Insp->SetInspectObject(Subject);
        Subject->SetHint("old");
        Subject->SetAlignment(taLeftJustify);
        Pump();
        KeyPathsEdit(Open ? "Alignment" : "Hint");
        if (HasFatalFailure()) return;
        if (Open) {
          Key(VK_DOWN, false, false, true);
          ASSERT_TRUE(Insp->GetSelected()->GetDroppedDown());
        } else {
          Editor()->SelectAll();
          Type("typed");
        }
        int Exits = 0;
        Editor()->OnExit = TNotifyEvent([&, What = H.What](TObject*) {
          if (Exits++) return;
          switch (What) {
            case Frees::Row:
              if (TKxCustomInspectorItem* R = Insp->GetSelected()) R->GetParent()->Delete(R);
              break;
            case Frees::Clear: Insp->Clear(); break;
            case Frees::Component:
              delete Subject;
              Subject = nullptr;
              break;
            case Frees::Inspector:
              delete Insp;
              Insp = nullptr;
              break;
            case Frees::Form:
              delete Form;
              Form = nullptr;
              Insp = nullptr;
              Subject = nullptr;
              break;
          }
        });
        Key(VK_TAB, Back);
        Pump();
        EXPECT_EQ(Exits, 1);
        if (Subject) {
          EXPECT_EQ(Subject->GetHint(), Open ? "old" : "typed");
          EXPECT_EQ(Subject->GetAlignment(), taLeftJustify);
        }
      }
    }
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// A press on another control with the list open goes on to that control;
// when its release goes there too (the control took the mouse, and the
// pointer left it), a list opened later still has its own releases: a click
// on the row's list button opens the list and stays there, and an entry
// clicked in the list is taken. No release reaches the other control.
TEST_F(ReviewInspectorKeyPaths, AReleaseAfterAPressPassedOnStaysWithTheList) {
  int AfterReleases = 0;
  After->OnMouseUp = TMouseEvent([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++AfterReleases; });
  KeyPathsEdit("Alignment");
  if (HasFatalFailure()) return;
  Key(VK_DOWN, false, false, true);
  ASSERT_TRUE(Insp->GetSelected()->GetDroppedDown());
  // Pressed on the button after the inspector, let go over the one before.
  AdvanceTickCount(2000);
  SimulateMouseDown(After->ClientToScreen(TPoint(10, 10)));
  Pump();
  SimulateMouseMove(Button->ClientToScreen(TPoint(10, 10)));
  Pump();
  SimulateMouseUp(Button->ClientToScreen(TPoint(10, 10)));
  Pump();
  ASSERT_TRUE(After->Focused());
  EXPECT_EQ(AfterReleases, 1);
  KeyPathsEdit("Alignment");
  if (HasFatalFailure()) return;
  TKxCustomInspectorItem* It = Insp->GetSelected();
  Shoot();
  const TRect B = It->GetRects(iprEditButton);
  ASSERT_FALSE(B.IsEmpty());
  AfterReleases = 0;
  Click(TPoint((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2));
  EXPECT_TRUE(It->GetDroppedDown());
  EXPECT_EQ(AfterReleases, 0) << "the release on the list button went to another control";
  // The last entry, clicked in the list.
  TKxInspectorListBox* List = It->GetListBox();
  ASSERT_TRUE(List);
  const TRect Last = List->ItemRect(List->Items()->Count() - 1);
  AdvanceTickCount(2000);
  SimulateClick(List->ClientToScreen(TPoint(Last.Left + 5, (Last.Top + Last.Bottom) / 2)));
  Pump();
  EXPECT_FALSE(It->GetDroppedDown());
  EXPECT_EQ(Subject->GetAlignment(), taCenter);
  EXPECT_EQ(AfterReleases, 0);
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// Page Up, Page Down, Home and End in the open list move its highlight, as
// in the platform's combo box (which picks the same entry on Enter); no row
// of the inspector moves and the list stays open until Enter.
TEST_F(ReviewInspectorKeyPaths, PageKeysInTheOpenListMoveItsHighlightNotTheRows) {
  auto* Combo = new TComboBox(Form);
  Combo->SetParent(Form);
  Combo->SetBounds(400, 200, 120, 24);
  for (const char* S : {"taLeftJustify", "taRightJustify", "taCenter"}) Combo->Items()->Add(S);
  Pump();
  for (Integer VK : {VK_NEXT, VK_PRIOR, VK_HOME, VK_END}) {
    SCOPED_TRACE(VK);
    Combo->SetItemIndex(1);
    Combo->SetFocus();
    Pump();
    Key(VK_DOWN, false, false, true);
    Key(VK);
    ASSERT_TRUE(Combo->GetDroppedDown()) << "the platform's combo box";
    Key(VK_RETURN);
    const String Picked = Combo->GetText();
    Subject->SetAlignment(taRightJustify);
    KeyPathsEdit("Alignment");
    if (HasFatalFailure()) return;
    TKxCustomInspectorItem* It = Insp->GetSelected();
    const Integer Index = Insp->GetSelectedIndex();
    Key(VK_DOWN, false, false, true);
    Key(VK);
    Pump();
    EXPECT_EQ(Insp->GetSelectedIndex(), Index);
    EXPECT_TRUE(It->GetDroppedDown());
    Key(VK_RETURN);
    EXPECT_EQ(GetEnumName(TypeInfo<TAlignment>(), Integer(Subject->GetAlignment())), Picked);
    EXPECT_EQ(Insp->GetSelected(), It);
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// Tab and Shift+Tab from a column of a compound row (its list open or not)
// leave the inspector as from any row, the column's edit ended.
TEST_F(ReviewInspectorKeyPaths, TabsFromACompoundRowsColumn) {
  Insp->Clear();
  TAlign Align = alNone;
  Integer N = 7;
  auto* Row = new TKxInspectorCompoundItem(Insp->GetRoot(), nullptr);
  Row->AddColumn(TKxInspectorVarData::New(Row, "Align", TypeInfo<TAlign>(), &Align));
  Row->AddColumn(TKxInspectorVarData::New(Row, "N", TypeInfo<Integer>(), &N));
  TKxCustomInspectorItem* ListColumn = Row->GetColumns(0)->GetItem();
  Pump();
  for (bool Back : {false, true}) {
    for (bool Open : {false, true}) {
      SCOPED_TRACE(std::string(Back ? "Shift+Tab" : "Tab") + (Open ? ", the list open" : ""));
      Form->Show();
      SetForegroundWindow(Form->Handle());
      Insp->SetSelectedIndex(-1);
      Pump();
      Shoot();
      Click(TPoint((ListColumn->GetRects(iprValue).Left + ListColumn->GetRects(iprValue).Right) / 2,
                   (ListColumn->GetRects(iprValue).Top + ListColumn->GetRects(iprValue).Bottom) / 2));
      ASSERT_EQ(Insp->GetSelected(), Row);
      ASSERT_TRUE(ListColumn->GetEditCtrl() && ListColumn->GetEditCtrl()->Focused());
      if (Open) {
        Key(VK_DOWN, false, false, true);
        ASSERT_TRUE(ListColumn->GetDroppedDown());
        Key(VK_DOWN);
      }
      Key(VK_TAB, Back);
      Pump();
      EXPECT_TRUE((Back ? Button : After)->Focused());
      EXPECT_FALSE(ListColumn->GetDroppedDown());
      EXPECT_FALSE(ListColumn->GetEditing());
      EXPECT_EQ(Align, alNone);
    }
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

}  // namespace insptest::reviewkeypaths
