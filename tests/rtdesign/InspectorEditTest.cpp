// Editing through the inspector with simulated keys and mouse: values typed
// into the in-place editor reach the live button, drop-down lists, keys that
// move and expand, mouse drags and the wheel.
#include <algorithm>
#include <functional>

#include "InspectorControlSupport.h"

namespace insptest {

namespace {

class InspectorEdit : public InspectorUiFixture {
 protected:
  void SetUp() override {
    InspectorUiFixture::SetUp();
    Insp->AddComponent(Button, "Button", true);
    Insp->AddComponent(Button->GetFont(), "Button font", false);
    Insp->SetDivider(120);
    Insp->SetHeight(360);
    Pump();
    Shoot();
  }
  // Selects the row with a click on its name; the editor takes the focus.
  void Pick(const String& Name) {
    Integer I = RowIndex(Name);
    Insp->SetSelectedIndex(I);
    Shoot();
    Click(NameAt(Insp->GetSelectedIndex()));
    ASSERT_EQ(Insp->GetSelected(), Row(Name));
    ASSERT_TRUE(Editor());
  }
  void Edit(const String& Name, const String& Text) {
    Pick(Name);
    Type(Text);
  }
};

}  // namespace

TEST_F(InspectorEdit, EnterAppliesTheTypedTextAndEscapeRestoresIt) {
  Button->SetHint("Go");
  Pick("Hint");
  EXPECT_TRUE(Editor()->Focused());
  EXPECT_EQ(Editor()->GetText(), "Go");
  EXPECT_EQ(Editor()->GetSelLength(), 2) << "the editor starts with its text selected";
  Integer Beeps = BeepCount();
  Type("Stop");
  EXPECT_EQ(Button->GetHint(), "Go") << "nothing is applied before Enter";
  Key(VK_RETURN);
  EXPECT_EQ(Button->GetHint(), "Stop");
  EXPECT_EQ(Editor()->GetSelLength(), 4) << "the applied text stays selected";
  EXPECT_EQ(BeepCount(), Beeps);
  Type("Halt");
  Key(VK_ESCAPE);
  EXPECT_EQ(Editor()->GetText(), "Stop");
  EXPECT_EQ(Button->GetHint(), "Stop");
  // Unicode text goes through as typed, characters beyond 16 bits too.
  Editor()->SelectAll();
  Type("Los \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
  Key(VK_RETURN);
  EXPECT_EQ(Button->GetHint(), "Los \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
}

TEST_F(InspectorEdit, CaptionChangesTheButtonAsItIsTypedAndRepaintsIt) {
  Pick("Caption");
  EXPECT_TRUE(dynamic_cast<TKxInspectorMemo*>(Editor())) << "captions are edited in a memo";
  auto Before = RenderControl(Button);
  Type("Stop now");
  EXPECT_EQ(Button->Caption(), "Stop now");
  auto After = RenderControl(Button);
  bool Differs = false;
  for (Integer X = 0; X < Button->GetWidth() && !Differs; ++X)
    for (Integer Y = 0; Y < Button->GetHeight() && !Differs; ++Y)
      Differs = Before->Canvas()->GetPixel(X, Y) != After->Canvas()->GetPixel(X, Y);
  EXPECT_TRUE(Differs);
  Key(VK_RETURN);
  EXPECT_EQ(Button->Caption(), "Stop now");
}

TEST_F(InspectorEdit, WidthTakesNumbersAndARefusedValueKeepsTheOldOne) {
  Integer Changed = 0;
  Insp->OnItemValueChanged = TInspectorItemEvent([&](TObject*, TKxCustomInspectorItem*) { ++Changed; });
  Edit("Width", "120");
  Key(VK_RETURN);
  EXPECT_EQ(Button->GetWidth(), 120);
  EXPECT_EQ(Changed, 1);
  Type("wide");
  Key(VK_RETURN);
  EXPECT_EQ(Button->GetWidth(), 120);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("wide"), String::npos) << Errors[0];
  EXPECT_EQ(Editor()->GetText(), "120") << "the editor shows the stored value again";
  // A changing handler may veto: value and text stay as they are.
  Insp->OnItemValueChanging =
      TInspectorValueChangingEvent([](TObject*, TKxCustomInspectorItem*, String&, bool& Allow) { Allow = false; });
  Type("90");
  Key(VK_RETURN);
  EXPECT_EQ(Button->GetWidth(), 120);
  EXPECT_EQ(Editor()->GetText(), "90");
}

TEST_F(InspectorEdit, ARefusedValueWithoutAHandlerReachesTheApplication) {
  Insp->OnItemValueError = TInspectorValueErrorEvent();
  std::vector<String> Shown;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Shown.push_back(E->Message()); });
  Edit("Width", "abc!");
  Key(VK_RETURN);
  Application->OnException = TExceptionEvent();
  EXPECT_EQ(Button->GetWidth(), 90);
  ASSERT_EQ(Shown.size(), 1u);
  // The editor works on afterwards.
  Editor()->SetText("70");
  Key(VK_RETURN);
  EXPECT_EQ(Button->GetWidth(), 70);
}

TEST_F(InspectorEdit, LeavingARowAppliesItsEdit) {
  Edit("Width", "77");
  Key(VK_DOWN);
  EXPECT_EQ(Button->GetWidth(), 77);
  EXPECT_EQ(Insp->GetSelectedIndex(), RowIndex("Width") + 1);
  // Tab leaves the inspector (without WantTabs) and applies on the way out.
  Edit("Hint", "tabbed");
  Key(VK_TAB);
  EXPECT_FALSE(Insp->Focused());
  EXPECT_EQ(Button->GetHint(), "tabbed");
  // Focus leaving the inspector applies too.
  Edit("Hint", "Bye");
  Button->SetFocus();
  Pump();
  EXPECT_EQ(Button->GetHint(), "Bye");
}

TEST_F(InspectorEdit, ATypedValueStaysWithItsRowWhenTheListChanges) {
  Edit("Hint", "kept");
  TKxCustomInspectorItem* Hint = Insp->GetSelected();
  Integer Before = Insp->GetSelectedIndex();
  Row("Caption")->SetHidden(true);  // a row above goes: the hint moves up
  EXPECT_EQ(Insp->GetSelected(), Hint);
  EXPECT_EQ(Insp->GetSelectedIndex(), Before - 1);
  EXPECT_EQ(Editor()->GetText(), "kept");
  Key(VK_RETURN);
  EXPECT_EQ(Button->GetHint(), "kept");
  EXPECT_EQ(Button->Caption(), "Go");
  // A row that goes out of view takes its typed text to its own property.
  Type("gone");
  Row("Button")->SetExpanded(false);
  EXPECT_EQ(Insp->GetSelectedIndex(), -1);
  EXPECT_EQ(Button->GetHint(), "gone");
  EXPECT_EQ(Button->Caption(), "Go");
}

TEST_F(InspectorEdit, EnabledThroughItsDropDownList) {
  Pick("Enabled");
  TKxCustomInspectorItem* It = Insp->GetSelected();
  Type("xyz");
  EXPECT_EQ(Editor()->GetText(), "True") << "a list value: typing does not change the text";
  Key(VK_DOWN, false, false, true);  // Alt+Down
  ASSERT_TRUE(It->GetDroppedDown());
  TKxInspectorListBox* L = It->GetListBox();
  EXPECT_EQ(L->Items()->Count(), 2);
  EXPECT_EQ(L->GetItemIndex(), 1);
  EXPECT_EQ(L->GetHeight(), 2 * L->GetItemHeight() + 4);
  Key(VK_UP);
  EXPECT_EQ(L->GetItemIndex(), 0);
  Key(VK_RETURN);
  EXPECT_FALSE(It->GetDroppedDown());
  EXPECT_FALSE(Button->GetEnabled());
  // Escape closes without taking the highlighted entry.
  Key(VK_DOWN, false, false, true);
  Key(VK_DOWN);
  Key(VK_ESCAPE);
  EXPECT_FALSE(It->GetDroppedDown());
  EXPECT_FALSE(Button->GetEnabled());
  // Ctrl+Down and Ctrl+Up step through the list and wrap.
  Key(VK_DOWN, false, true);
  EXPECT_TRUE(Button->GetEnabled());
  Key(VK_DOWN, false, true);
  EXPECT_FALSE(Button->GetEnabled());
  Key(VK_UP, false, true);
  EXPECT_TRUE(Button->GetEnabled());
  // A click in the open list picks the entry under the mouse.
  Key(VK_DOWN, false, false, true);
  ASSERT_TRUE(It->GetDroppedDown());
  TPoint P = L->ClientToScreen(TPoint(5, L->GetItemHeight() / 2));
  AdvanceTickCount(2000);
  SimulateMouseDown(P);
  Pump();
  SimulateMouseUp(P);
  Pump();
  EXPECT_FALSE(It->GetDroppedDown());
  EXPECT_FALSE(Button->GetEnabled());
}

TEST_F(InspectorEdit, KeysTheOpenListUsesGoNoFurther) {
  Pick("Enabled");
  TKxCustomInspectorItem* It = Insp->GetSelected();
  It->SetFlags(It->GetFlags() + TInspectorItemFlags{iifAllowNonListValues});
  std::vector<Word> Seen;
  Insp->OnEditorKeyDown = TKeyEvent([&](TObject*, Word& K, TShiftState) { Seen.push_back(K); });
  Editor()->SetText("Maybe");
  Key(VK_DOWN, false, false, true);
  ASSERT_TRUE(It->GetDroppedDown());
  Key(VK_ESCAPE);
  EXPECT_FALSE(It->GetDroppedDown());
  EXPECT_EQ(Editor()->GetText(), "Maybe") << "closing the list keeps the typed text";
  EXPECT_EQ(std::count(Seen.begin(), Seen.end(), Word(VK_ESCAPE)), 0);
  EXPECT_TRUE(Button->GetEnabled());
  // Enter closes the list taking its entry; the editor's own Enter is not run as well.
  Key(VK_DOWN, false, false, true);
  Key(VK_UP);
  Key(VK_RETURN);
  EXPECT_FALSE(Button->GetEnabled());
  EXPECT_EQ(std::count(Seen.begin(), Seen.end(), Word(VK_RETURN)), 0);
}

TEST_F(InspectorEdit, ThingsThatGoDuringAnEditOrADrag) {
  // A row freed while its bottom is being dragged.
  TRect R = Row("Caption")->GetRects(iprItem);
  Down(TPoint(30, R.Bottom));
  Insp->Clear();
  Move(TPoint(30, R.Bottom + 40));
  Up(TPoint(30, R.Bottom + 40));
  // The inspected button freed while a value of it is being edited: the
  // edit ends at once with nothing stored or shown, and the row can still
  // be left.
  Insp->AddComponent(Button, "Button", true);
  Insp->OnItemValueError = TInspectorValueErrorEvent();
  std::vector<String> Shown;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Shown.push_back(E->Message()); });
  Edit("Hint", "orphan");
  Integer Sel = Insp->GetSelectedIndex();
  delete Button;
  Button = nullptr;
  Pump();
  Key(VK_RETURN);
  EXPECT_EQ(Shown.size(), 0u);
  Key(VK_DOWN);
  EXPECT_EQ(Insp->GetSelectedIndex(), Sel + 1);
  Key(VK_UP);
  Key(VK_DOWN);
  Application->OnException = TExceptionEvent();
  EXPECT_EQ(Shown.size(), 0u);
  EXPECT_EQ(Insp->GetSelectedIndex(), Sel + 1);
  // The inspector freed with an editor and its list open.
  Insp->SetSelectedIndex(-1);
  Insp->Clear();
  auto* B2 = new TButton(Form);
  B2->SetParent(Form);
  Insp->AddComponent(B2, "Button", true);
  Shoot();
  Pick("Enabled");
  Key(VK_DOWN, false, false, true);
  ASSERT_TRUE(Insp->GetSelected()->GetDroppedDown());
  delete Insp;
  Insp = nullptr;
  Pump();
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_TRUE(B2->GetEnabled());
}

TEST_F(InspectorEdit, AValueChangeHandlerMayRebuildTheRowsUnderTheEdit) {
  // Handlers that inspect the object again free the row whose value is
  // being stored, its editor and its list, in the middle of their messages.
  Insp->SetInspectObject(Button);
  Integer Rebuilds = 0;
  Insp->OnItemValueChanged = TInspectorItemEvent([&](TObject*, TKxCustomInspectorItem*) {
    ++Rebuilds;
    Insp->SetInspectObject(Button);
  });
  struct Case {
    const char* Row;
    const char* Typed;
    std::function<void()> Finish;
  };
  const Case Cases[] = {
      {"Hint", "by Enter", [&] { Key(VK_RETURN); }},
      {"Hint", "by Down", [&] { Key(VK_DOWN); }},
      {"Hint", "by focus", [&] { Button->SetFocus(); }},
      {"Hint", "by click", [&] { Click(NameAt(Insp->GetSelectedIndex() - 1)); }},
      {"Enabled", nullptr, [&] { Key(VK_DOWN, false, true); }},
      {"Enabled", nullptr, [&] {
         Key(VK_DOWN, false, false, true);
         Key(Button->GetEnabled() ? VK_UP : VK_DOWN);  // the other entry
         Key(VK_RETURN);
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Typed ? C.Typed : "list");
    Shoot();
    Pick(C.Row);
    bool Enabled = Button->GetEnabled();
    if (C.Typed) Type(C.Typed);
    Integer Before = Rebuilds;
    C.Finish();
    Pump();
    EXPECT_EQ(Rebuilds, Before + 1);
    if (C.Typed) {
      EXPECT_EQ(Button->GetHint(), C.Typed);
    } else {
      EXPECT_NE(Button->GetEnabled(), Enabled);
    }
    // Keys still queued for the editor that went reach nothing.
    Type("z");
    Key(VK_RETURN);
  }
  // A caption is written at every keystroke: the data's own notification
  // may rebuild the rows as well.
  Insp->OnItemValueChanged = TInspectorItemEvent();
  Insp->OnDataValueChanged = TInspectorDataEvent([&](TObject*, TKxCustomInspectorData*) {
    ++Rebuilds;
    Insp->SetInspectObject(Button);
  });
  Shoot();
  Pick("Caption");
  Type("xyz");
  EXPECT_EQ(Button->Caption(), "x");
  // A handler that ends the selection while the value is stored takes the
  // editor away with it.
  Insp->OnDataValueChanged =
      TInspectorDataEvent([&](TObject*, TKxCustomInspectorData*) { Insp->SetSelectedIndex(-1); });
  Shoot();
  Pick("Hint");
  TKxCustomInspectorItem* Hint = Insp->GetSelected();
  Type("ended");
  Key(VK_RETURN);
  EXPECT_EQ(Button->GetHint(), "ended");
  EXPECT_EQ(Insp->GetSelectedIndex(), -1);
  EXPECT_FALSE(Hint->GetEditCtrl()) << "no editor left over the row";
}

TEST_F(InspectorEdit, DropDownSizeFollowsTheValueCount) {
  Pick("Enabled");
  TKxCustomInspectorItem* It = Insp->GetSelected();
  struct { Integer Values; Integer Rows; } Cases[] = {{20, 8}, {0, 1}, {3, 3}};
  for (auto C : Cases) {
    It->OnGetValueList = TInspectorItemGetValueListEvent([&](TKxCustomInspectorItem*, TStrings* S) {
      S->Clear();
      for (Integer K = 0; K < C.Values; ++K) S->Add("V" + IntToStr(K));
    });
    It->DropDown();
    TKxInspectorListBox* L = It->GetListBox();
    EXPECT_EQ(L->GetHeight(), C.Rows * L->GetItemHeight() + 4) << C.Values;
    TRect W;
    GetWindowRect(L->Handle(), W);
    EXPECT_EQ(W.Top, Insp->ClientToScreen(TPoint(0, It->GetRects(iprValueArea).Bottom)).Y + 1) << "below the row";
    It->CloseUp(false);
  }
}

TEST_F(InspectorEdit, FontSizeEditedThroughTheFontCategory) {
  Row("Button font")->SetExpanded(true);
  Shoot();
  Edit("Size", "14");
  Key(VK_RETURN);
  EXPECT_EQ(Button->GetFont()->GetSize(), 14);
}

TEST_F(InspectorEdit, KeysMoveTheSelectionAndExpandOrCollapse) {
  Insp->SetSelectedIndex(0);
  Insp->SetFocus();
  Pump();
  ASSERT_TRUE(Row("Button")->GetExpanded());
  Key(VK_SUBTRACT);
  EXPECT_FALSE(Row("Button")->GetExpanded());
  EXPECT_EQ(Insp->VisibleCount(), 2);
  Key(VK_ADD);
  EXPECT_TRUE(Row("Button")->GetExpanded());
  Key(VK_LEFT, false, true);
  EXPECT_FALSE(Row("Button")->GetExpanded());
  Key(VK_RIGHT, false, true);
  EXPECT_TRUE(Row("Button")->GetExpanded());
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Insp->GetSelectedIndex(), 2);
  EXPECT_TRUE(Editor() && Editor()->Focused()) << "the editor of the new row has the focus";
  Key(VK_UP);
  EXPECT_EQ(Insp->GetSelectedIndex(), 1);
  Key(VK_NEXT);
  EXPECT_EQ(Insp->GetSelectedIndex(), Insp->GetLastFullVisible());
  Key(VK_NEXT);
  EXPECT_GT(Insp->GetTopIndex(), 0);
  EXPECT_EQ(Insp->GetSelectedIndex(), Insp->GetLastFullVisible());
  Key(VK_PRIOR);
  EXPECT_EQ(Insp->GetSelectedIndex(), Insp->GetTopIndex());
}

TEST_F(InspectorEdit, MouseExpandsByButtonAndDoubleClickAndDragsTheDivider) {
  Row("Button")->SetExpanded(false);
  Shoot();
  TKxCustomInspectorItem* Font = Row("Button font");
  TRect B = Font->GetRects(iprBtnDstRect);
  ASSERT_FALSE(B.IsEmpty());
  Click(TPoint(B.Left + 4, B.Top + 4));

  EXPECT_TRUE(Font->GetExpanded());
  Shoot();
  DblClick(NameAt(RowIndex("Button font")));
  EXPECT_FALSE(Font->GetExpanded());
  // A right click on the button applies to the whole subtree.
  Row("Button")->SetExpanded(false);
  Shoot();
  B = Row("Button")->GetRects(iprBtnDstRect);
  Click(TPoint(B.Left + 4, B.Top + 4), TSimButton::Right);
  EXPECT_TRUE(Row("Button")->GetExpanded());
  // The divider follows the mouse, within its limits.
  Shoot();
  Integer D = Insp->GetDividerAbs();
  Down(TPoint(D, 5));
  Move(TPoint(D + 40, 5));
  Up(TPoint(D + 40, 5));
  EXPECT_EQ(Insp->GetDivider(), D + 40);
  Down(TPoint(D + 40, 5));
  Move(TPoint(2, 5));
  Up(TPoint(2, 5));
  EXPECT_EQ(Insp->GetDivider(), 32);
}

TEST_F(InspectorEdit, ASizableRowGrowsWhenItsBottomIsDragged) {
  TKxCustomInspectorItem* Caption = Row("Caption");
  ASSERT_TRUE(Caption->GetRowSizing()->GetSizable());
  TRect R = Caption->GetRects(iprItem);
  Integer Before = Caption->GetHeight();
  Integer NextTop = Insp->IdxToY(RowIndex("Caption") + 1);
  Down(TPoint(30, R.Bottom));
  Move(TPoint(30, R.Bottom + 40));
  Up(TPoint(30, R.Bottom + 40));
  EXPECT_GT(Caption->GetHeight(), Before);
  EXPECT_LE(Caption->GetHeight(), R.Height() + 41);
  EXPECT_EQ(Insp->IdxToY(RowIndex("Caption") + 1) - NextTop, Caption->GetHeight() - Before)
      << "the rows below move down by what the row grew";
}

TEST_F(InspectorEdit, WheelScrollsFiveRowsPerNotch) {
  Row("Button font")->SetExpanded(true);
  Insp->SetHeight(120);
  Insp->SetSelectedIndex(0);
  Insp->SetFocus();
  Pump();
  ASSERT_GT(Insp->GetImageHeight(), Insp->ClientHeight());
  SimulateMouseWheel(At(TPoint(30, 30)), -120);
  Pump();
  EXPECT_EQ(Insp->GetTopIndex(), 5);
  SimulateMouseWheel(At(TPoint(30, 30)), 240);
  Pump();
  EXPECT_EQ(Insp->GetTopIndex(), 0);
  // While a list is open the wheel scrolls the list, not the rows.
  Insp->SetHeight(360);
  Pick("Enabled");
  TKxCustomInspectorItem* It = Insp->GetSelected();
  It->OnGetValueList = TInspectorItemGetValueListEvent([](TKxCustomInspectorItem*, TStrings* S) {
    for (Integer K = 0; K < 30; ++K) S->Add("V" + IntToStr(K));
  });
  Insp->SetHeight(120);
  It->ScrollInView();
  Integer Top = Insp->GetTopIndex();
  Key(VK_DOWN, false, false, true);
  ASSERT_TRUE(It->GetDroppedDown());
  Integer ListTop = It->GetListBox()->GetTopIndex();
  SimulateMouseWheel(At(TPoint(30, 30)), -120);
  Pump();
  EXPECT_GT(It->GetListBox()->GetTopIndex(), ListTop);
  EXPECT_EQ(Insp->GetTopIndex(), Top);
}

TEST_F(InspectorEdit, EditButtonClicksOnlyWhenReleasedOnIt) {
  Pick("Hint");
  auto* It = static_cast<TTextItem*>(Insp->GetSelected());
  It->SetFlags(It->GetFlags() + TInspectorItemFlags{iifEditButton});
  Shoot();
  TRect B = It->GetRects(iprEditButton);
  ASSERT_FALSE(B.IsEmpty());
  TPoint In(B.Left + 3, B.Top + 3);
  Down(In);
  EXPECT_TRUE(It->GetPressed());
  Move(TPoint(B.Left - 30, B.Top + 3));
  EXPECT_FALSE(It->GetPressed());
  Up(TPoint(B.Left - 30, B.Top + 3));
  EXPECT_EQ(It->ButtonClicks, 0);
  Click(In);
  EXPECT_EQ(It->ButtonClicks, 1);
}

}  // namespace insptest
