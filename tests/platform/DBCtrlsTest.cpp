// Data-aware edits, labels, check boxes, lists, radio groups and memos,
// driven with simulated input against a dataset.
#include "DBCtrlsTestSupport.h"

using namespace dbctltest;

namespace {

// ---------------------------------------------------------------------------
// TDBEdit
// ---------------------------------------------------------------------------
class DBEditTest : public DBControlsFixture {
 protected:
  // The edit is bound while the dataset is still closed, so opening and positioning it in Fill is
  // what brings "Ann" into the control.
  void SetUp() override {
    DBControlsFixture::SetUp();
    Edit = Add<TDBEdit>(10, 10, 150, 21, "Name");
    Fill();
  }
  TDBEdit* Edit = nullptr;
};

TEST_F(DBEditTest, ShowsTheFieldOfTheCurrentRecord) {
  EXPECT_EQ(Edit->Text(), "Ann");
  DS->Next();
  EXPECT_EQ(Edit->Text(), "Bob");
  // Rebinding on an open dataset shows the new field of the same record at once: the cursor is on
  // Bob, so the text becomes his ID, 2.
  Edit->SetDataField("ID");
  EXPECT_EQ(Edit->Text(), "2");
  EXPECT_EQ(Edit->Field(), DS->FieldByName("ID"));
  // the link is what CM_GETDATALINK answers
  auto* Link = reinterpret_cast<TFieldDataLink*>(Edit->Perform(CM_GETDATALINK));
  ASSERT_NE(Link, nullptr);
  EXPECT_EQ(Link->Field(), DS->FieldByName("ID"));
  DS->Close();
  EXPECT_EQ(Edit->Text(), "");
  // a control that goes away leaves its data source; one that stays lets go of a source that goes
  DS->Open();
  // The control goes before the dataset moves. If its link stayed registered, the Next below would
  // notify a destroyed object.
  delete Edit;
  DS->Next();
  auto* Text = Add<TDBText>(10, 40, 100, 17, "Name");
  delete Source;
  // The label outlives the source, so it must have dropped its pointer as well as its text.
  // Otherwise later use would reach freed memory.
  EXPECT_EQ(Text->GetDataSource(), nullptr);
  EXPECT_EQ(Text->Caption(), "");
}

TEST_F(DBEditTest, TypingEditsTheRecordAndLeavingWritesTheField) {
  Focus(Edit);
  EXPECT_EQ(StateName(), "Browse");
  Press(VK_END);
  Type("na");
  EXPECT_EQ(Edit->Text(), "Annna");
  EXPECT_EQ(StateName(), "Edit");
  // Fill cleared the log, so the single entry shows that the first character started the edit and
  // the second raised no further state change.
  EXPECT_EQ(Log.Text(), "State:Edit");
  // the field has not heard of it yet
  EXPECT_EQ(Value("Name"), "Ann");
  // Moving the focus to the other edit is what carries the text into the field. The record stays
  // in Edit until Post stores it.
  Press(VK_TAB);
  EXPECT_TRUE(Other->Focused());
  EXPECT_EQ(Value("Name"), "Annna");
  EXPECT_EQ(StateName(), "Edit");
  DS->Post();
  EXPECT_EQ(DS->StoredValue(0, "Name"), Variant("Annna"));
  EXPECT_TRUE(Errors.empty());
}

TEST_F(DBEditTest, EnterWritesTheFieldAndEscapeThrowsTheChangeAway) {
  Focus(Edit);
  Press(VK_END);
  Type("e");
  // Enter writes the field without leaving the control, and it selects the whole text, so the next
  // character replaces all of "Anne".
  Press(VK_RETURN);
  EXPECT_EQ(Value("Name"), "Anne");
  EXPECT_TRUE(Edit->Focused());
  Type("x");
  EXPECT_EQ(Edit->Text(), "x");  // Enter selected it all
  // Escape reads the field again. That gives the pending "Anne" written by Enter, not the stored
  // "Ann", and selects its four characters.
  Press(VK_ESCAPE);
  EXPECT_EQ(Edit->Text(), "Anne");
  EXPECT_EQ(Edit->SelLength(), 4);
  Press(VK_TAB);
  EXPECT_EQ(Value("Name"), "Anne");
  // Escape in the dataset's edit mode does not cancel the record
  EXPECT_EQ(StateName(), "Edit");
}

TEST_F(DBEditTest, ReadOnlyAnywhereMeansTypingChangesNothing) {
  // One barrier to editing: a label for failure messages and a closure that switches that barrier
  // on.
  struct TCase {
    const char* Name;
    std::function<void()> Arrange;
  };
  const TCase Cases[] = {
      {"control", [&] { Edit->SetReadOnly(true); }},
      {"field", [&] { DS->FieldByName("Name")->SetReadOnly(true); }},
      {"dataset", [&] { DS->ReadOnly = true; }},
      {"no auto edit", [&] { Source->SetAutoEdit(false); }},
  };
  for (const TCase& C : Cases) {
    // All four switches are reset before one is set. A barrier left over from the previous case
    // would otherwise hide a failure in the present one.
    Edit->SetReadOnly(false);
    DS->FieldByName("Name")->SetReadOnly(false);
    DS->ReadOnly = false;
    Source->SetAutoEdit(true);
    C.Arrange();
    Focus(Edit);
    // Characters, Backspace and Delete are all tried, since a control may handle each of these
    // kinds of input separately.
    Type("zz");
    Press(VK_BACK);
    Press(VK_DELETE);
    EXPECT_EQ(Edit->Text(), "Ann") << C.Name;
    EXPECT_EQ(StateName(), "Browse") << C.Name;
    // Leaving is the moment at which a changed text would be written, so the field and the error
    // list are checked after it. It also makes the next round enter the edit afresh.
    Focus(Other);
    EXPECT_EQ(Value("Name"), "Ann") << C.Name;
    EXPECT_TRUE(Errors.empty()) << C.Name;
  }
}

TEST_F(DBEditTest, ARefusedValueKeepsTheFocusAndTheStoredRecord) {
  // The handler runs when leaving the edit tries to write the field. Its exception passes through
  // the application's handler into Errors, which is how the test sees it.
  DS->FieldByName("Name")->SetOnValidate([](TField* F) {
    if (F->AsString().find('!') != String::npos) throw EDatabaseError("No exclamations");
  });
  Focus(Edit);
  Press(VK_END);
  Type("!");
  Press(VK_TAB);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "No exclamations");
  // The refused text "Ann!" stays in the control with its four characters selected, ready to be
  // corrected, while the field keeps "Ann".
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Edit->Text(), "Ann!");
  EXPECT_EQ(Edit->SelLength(), 4);
  EXPECT_EQ(Value("Name"), "Ann");
  // a character the field's type cannot hold is refused at the keyboard
  Edit->SetDataField("ID");
  // End puts the caret behind the "1" of the ID. The letter is dropped and the digit is taken,
  // giving "17".
  Press(VK_END);
  Type("x7");
  EXPECT_EQ(Edit->Text(), "17");
}

// ID is filled in, so the empty Name is what makes Post fail. The focus starts on the other edit,
// so finding it on the name edit proves that the failure moved it.
TEST_F(DBEditTest, AFieldThatFailsOnPostSendsTheFocusToItsControl) {
  DS->FieldByName("Name")->SetRequired(true);
  Focus(Other);
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(9);
  EXPECT_THROW(DS->Post(), EDatabaseError);
  EXPECT_TRUE(Edit->Focused());
  // There is no Tab or Enter before Post, so posting itself has to collect the text still waiting
  // in the control. The new record is the fourth, index 3.
  Type("Dee");
  DS->Post();
  EXPECT_EQ(DS->StoredValue(3, "Name"), Variant("Dee"));
}

TEST_F(DBEditTest, PaintedAsACopyItShowsTheFieldNotItsOwnText) {
  // Measures how much text a painted copy shows by counting dark pixels inside a 3 pixel margin. A
  // pixel is dark if its three channels add up to less than 384: black gives 0 and counts, white
  // gives 765 and does not.
  auto Ink = [this] {
    auto B = RenderControl(Edit);
    Integer N = 0;
    for (Integer Y = 3; Y < B->Height() - 3; ++Y)
      for (Integer X = 3; X < B->Width() - 3; ++X) {
        TColor C = ColorToRGB(B->Canvas()->GetPixel(X, Y));
        if (GetRValue(C) + GetGValue(C) + GetBValue(C) < 384) ++N;
      }
    return N;
  };
  Focus(Edit);
  // The baseline is taken with the focus already set and before any typing, so later differences
  // come from the text.
  Integer Field = Ink();
  EXPECT_GT(Field, 0);
  Press(VK_END);
  Type("zzzzzzzz");
  // The control now holds extra letters that the field has not received. The copy must still be
  // drawn from the field, with exactly the same pixel count.
  EXPECT_EQ(Ink(), Field);
  Press(VK_RETURN);
  // Enter has written the longer text, so the copy has to show clearly more ink. The margin of 20
  // pixels keeps a trivial difference from passing.
  EXPECT_GT(Ink(), Field + 20);
  EXPECT_EQ(Edit->Text(), "Annzzzzzzzz");
}

// ---------------------------------------------------------------------------
// TDBText
// ---------------------------------------------------------------------------
TEST_F(DBControlsFixture, DBTextShowsTheDisplayTextOfTheCurrentRecord) {
  auto* Text = Add<TDBText>(10, 10, 100, 17, "Name");
  Fill();
  EXPECT_EQ(Text->Caption(), "Ann");
  // The handler puts brackets around the text for display alone, which tells whether the label
  // asks for the display text or the plain one.
  DS->FieldByName("Name")->SetOnGetText([](TField* F, String& S, bool Display) {
    S = Display ? "<" + F->AsString() + ">" : F->AsString();
  });
  // The scroll makes the label fetch its text again, now through the handler.
  DS->Next();
  EXPECT_EQ(Text->Caption(), "<Bob>");
  DS->Edit();
  // The label follows a write to the field immediately, before the record is posted.
  DS->FieldByName("Name")->SetAsString("Rob");
  EXPECT_EQ(Text->Caption(), "<Rob>");
  Text->SetDataSource(nullptr);
  EXPECT_EQ(Text->Caption(), "");
}

// ---------------------------------------------------------------------------
// TDBCheckBox
// ---------------------------------------------------------------------------
TEST_F(DBControlsFixture, DBCheckBoxReadsAndWritesABooleanField) {
  auto* Box = Add<TDBCheckBox>(10, 10, 100, 17, "Active");
  Fill();
  // The three records hold true, false and null, which the box shows as checked, unchecked and
  // grayed.
  EXPECT_EQ(Box->State(), cbChecked);
  DS->Next();
  EXPECT_EQ(Box->State(), cbUnchecked);
  DS->Next();
  EXPECT_EQ(Box->State(), cbGrayed);
  DS->Prior();
  Focus(Box);
  Press(VK_SPACE);
  EXPECT_EQ(Box->State(), cbChecked);
  EXPECT_EQ(StateName(), "Edit");
  // The box and the field differ on purpose here: the toggle has started an edit, but the value is
  // written when the focus leaves.
  EXPECT_FALSE(DS->FieldByName("Active")->AsBoolean());
  Press(VK_TAB);
  EXPECT_TRUE(DS->FieldByName("Active")->AsBoolean());
  // Escape before leaving shows the field again
  Focus(Box);
  // The click unchecks the box while the field still holds the true written by Tab, and that is
  // the value Escape brings back.
  Click(Box, 5, 8);
  EXPECT_EQ(Box->State(), cbUnchecked);
  Press(VK_ESCAPE);
  EXPECT_EQ(Box->State(), cbChecked);
  DS->Post();
  EXPECT_EQ(DS->StoredValue(1, "Active"), Variant(true));
}

TEST_F(DBControlsFixture, DBCheckBoxMatchesTextValuesWithoutCase) {
  auto* Box = Add<TDBCheckBox>(10, 10, 100, 17, "Color");
  // Each property takes a list of texts separated by semicolons. A field equal to one of them,
  // regardless of case, selects that state.
  Box->SetValueChecked("R;Red");
  Box->SetValueUnchecked("g;Green");
  Fill();
  EXPECT_EQ(Box->State(), cbChecked);  // "R"
  DS->Next();
  EXPECT_EQ(Box->State(), cbUnchecked);  // "G" matches "g"
  DS->Next();
  EXPECT_EQ(Box->State(), cbGrayed);  // "X" is neither
  // toggling writes the first text of the list
  Focus(Box);
  // From the grayed state the first toggle leads to unchecked and stores "g", the first text of
  // that list. The second leads to checked and stores "R".
  Press(VK_SPACE);
  Press(VK_TAB);
  EXPECT_EQ(Value("Color"), "g");
  Focus(Box);
  Press(VK_SPACE);
  Press(VK_TAB);
  EXPECT_EQ(Value("Color"), "R");
}

TEST_F(DBControlsFixture, DBCheckBoxOnAReadOnlyDatasetDoesNotToggle) {
  auto* Box = Add<TDBCheckBox>(10, 10, 100, 17, "Active");
  Fill();
  // The dataset is locked after Fill, which itself has to append records.
  DS->ReadOnly = true;
  Focus(Box);
  Click(Box, 5, 8);
  Press(VK_SPACE);
  EXPECT_EQ(Box->State(), cbChecked);
  EXPECT_EQ(StateName(), "Browse");
}

// ---------------------------------------------------------------------------
// TDBComboBox and TDBListBox
// ---------------------------------------------------------------------------
TEST_F(DBControlsFixture, DBComboBoxListStyleChoosesAnItemForTheField) {
  auto* Combo = Add<TDBComboBox>(10, 10, 120, 21, "Color");
  Combo->Items()->SetText("R\nG\nB");
  Combo->SetStyle(csDropDownList);
  Fill();
  EXPECT_EQ(Combo->ItemIndex(), 0);
  DS->Last();
  EXPECT_EQ(Combo->ItemIndex(), -1);  // "X" is not an item
  DS->First();
  Focus(Combo);
  Press(VK_DOWN);
  // The selection moves to "G" at once, but the field keeps "R" until Tab leaves the combo.
  EXPECT_EQ(Combo->ItemIndex(), 1);
  EXPECT_EQ(StateName(), "Edit");
  EXPECT_EQ(Value("Color"), "R");
  Press(VK_TAB);
  EXPECT_EQ(Value("Color"), "G");
  // choosing from the dropped list
  Focus(Combo);
  Click(Combo, 60, 10);
  ASSERT_TRUE(Combo->DroppedDown());
  TRect L = Combo->DropDownRect();
  // Two item heights below the top of the list is the start of item 2, and 5 more pixels land
  // inside it. The point comes from the list's own rectangle, so At is not needed.
  SimulateClick(TPoint(L.Left + 10, L.Top + 2 * Combo->GetItemHeight() + 5));
  Pump();
  EXPECT_EQ(Combo->ItemIndex(), 2);
  // Enter writes the chosen item while the focus stays on the combo.
  Press(VK_RETURN);
  EXPECT_EQ(Value("Color"), "B");
}

TEST_F(DBControlsFixture, DBComboBoxDropDownStyleTakesTypedText) {
  auto* Combo = Add<TDBComboBox>(10, 10, 120, 21, "Color");
  Combo->Items()->SetText("R\nG\nB");
  Fill();
  EXPECT_EQ(Combo->Text(), "R");
  Focus(Combo);
  // The result is "Red" and not "RRed", so the old text was selected on entry and the typing
  // replaced it.
  Type("Red");
  EXPECT_EQ(StateName(), "Edit");
  EXPECT_EQ(Value("Color"), "R");
  Press(VK_TAB);
  EXPECT_EQ(Value("Color"), "Red");
}

TEST_F(DBControlsFixture, DBComboBoxPaintsCopiesOfTheFieldThroughItsPaintControl) {
  auto* Combo = Add<TDBComboBox>(10, 10, 160, 21, "Name");
  Fill();
  // Counts dark pixels as the edit's test does, but stops 24 pixels short of the right edge so
  // that the drop-down button does not count as text.
  auto Ink = [&] {
    auto B = RenderControl(Combo);
    Integer N = 0;
    for (Integer Y = 3; Y < B->Height() - 3; ++Y)
      for (Integer X = 3; X < B->Width() - 24; ++X) {
        TColor C = ColorToRGB(B->Canvas()->GetPixel(X, Y));
        if (GetRValue(C) + GetGValue(C) + GetBValue(C) < 384) ++N;
      }
    return N;
  };
  Integer Field = Ink();
  EXPECT_GT(Field, 0);
  Focus(Combo);
  Type("Annabelle Lee");
  // The typed name is still in the control alone, so the copy must look as it did before. After
  // Enter it has to show the longer text.
  EXPECT_EQ(Ink(), Field);
  Press(VK_RETURN);
  EXPECT_EQ(Value("Name"), "Annabelle Lee");
  EXPECT_GT(Ink(), Field + 20);
  // a window class without a paint control says so
  TPaintControl Unknown(Combo, "STATIC");
  try {
    // The error comes from asking for the control, not from constructing the paint control.
    // Reaching the next line means that nothing was thrown, which must count as a failure.
    Unknown.Control();
    ADD_FAILURE() << "no error";
  } catch (EInvalidOperation& E) {
    EXPECT_NE(E.Message().find("STATIC"), String::npos);
  }
}

TEST_F(DBControlsFixture, DBComboBoxOnAReadOnlyDatasetKeepsItsValue) {
  auto* Combo = Add<TDBComboBox>(10, 10, 120, 21, "Color");
  Combo->Items()->SetText("R\nG\nB");
  Combo->SetStyle(csDropDownList);
  Fill();
  DS->ReadOnly = true;
  Focus(Combo);
  // Three ways to change a list-style combo are tried: an arrow, the letter of an item and opening
  // the list. Index 0 and the Browse state must survive them all.
  Press(VK_DOWN);
  Type("B");
  Click(Combo, 60, 10);
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_EQ(Combo->ItemIndex(), 0);
  EXPECT_EQ(StateName(), "Browse");
}

TEST_F(DBControlsFixture, DBListBoxSelectsTheFieldsItemAndStoresTheChosenOne) {
  auto* List = Add<TDBListBox>(10, 10, 100, 80, "Color");
  List->Items()->SetText("R\nG\nB");
  Fill();
  EXPECT_EQ(List->ItemIndex(), 0);
  DS->Next();
  EXPECT_EQ(List->ItemIndex(), 1);
  Focus(List);
  Click(List, 10, List->ItemRect(2).Top + 3);
  EXPECT_EQ(List->ItemIndex(), 2);
  EXPECT_EQ(StateName(), "Edit");
  // Moves from the clicked "B" back to "G", so leaving the list writes the item selected last, not
  // the one clicked.
  Press(VK_UP);
  Press(VK_TAB);
  EXPECT_EQ(Value("Color"), "G");
  Focus(List);
  Press(VK_DOWN);
  EXPECT_EQ(List->ItemIndex(), 2);
  // The field still holds "G", so Escape returns the selection from item 2 to item 1.
  Press(VK_ESCAPE);
  EXPECT_EQ(List->ItemIndex(), 1);
  // read-only: clicks and keys change nothing
  DS->Cancel();
  // The pending edit was cancelled just before, so the Browse state checked at the end shows that
  // neither the click nor the key began a new one.
  DS->ReadOnly = true;
  Click(List, 10, List->ItemRect(0).Top + 3);
  Press(VK_DOWN);
  EXPECT_EQ(List->ItemIndex(), 1);
  EXPECT_EQ(StateName(), "Browse");
}

// ---------------------------------------------------------------------------
// TDBRadioGroup
// ---------------------------------------------------------------------------
TEST_F(DBControlsFixture, DBRadioGroupStoresTheValueOfTheCheckedButton) {
  auto* Group = Add<TDBRadioGroup>(10, 10, 150, 100, "Color");
  Group->Items()->SetText("Red\nGreen\nBlue");
  TStringList V;
  // The middle line is empty, so the second button falls back to its item text, "Green", as the
  // value it stands for. The other two stand for "R" and "B".
  V.SetText("R\n\nB");
  Group->SetValues(&V);
  Integer Changes = 0;
  Group->OnChange = [&](TObject*) { ++Changes; };
  Fill();
  EXPECT_EQ(Group->ItemIndex(), 0);
  EXPECT_EQ(Group->Value(), "R");
  DS->Next();
  EXPECT_EQ(Group->ItemIndex(), -1);  // "G": the second button's value is its text
  DS->Edit();
  // The group follows a write to the field, and "Green" matches the second button through its item
  // text.
  DS->FieldByName("Color")->SetAsString("Green");
  EXPECT_EQ(Group->ItemIndex(), 1);
  DS->Cancel();
  // Opening, scrolling and editing may have raised the event already. Resetting the counter makes
  // the later check cover the click alone.
  Changes = 0;
  Focus(Group);
  TRadioButton* Blue = Group->Buttons(2);
  Click(Blue, 5, 8);
  EXPECT_EQ(Group->ItemIndex(), 2);
  EXPECT_EQ(Group->Value(), "B");
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(StateName(), "Edit");
  // The chosen value "B" is written when the focus leaves the group, as with the other controls.
  Press(VK_TAB);
  EXPECT_EQ(Value("Color"), "B");
  // items given after the group is bound check the field's button
  auto* Late = Add<TDBRadioGroup>(200, 10, 150, 100, "Color");
  EXPECT_EQ(Late->ItemIndex(), -1);
  // The group was bound while it had no buttons and so could check none. Supplying the items makes
  // it match the field again, and the pending "B" selects index 2.
  Late->Items()->SetText("R\nG\nB");
  EXPECT_EQ(Late->ItemIndex(), 2);
}

TEST_F(DBControlsFixture, DBRadioGroupOnAReadOnlyDatasetPutsTheCheckBack) {
  auto* Group = Add<TDBRadioGroup>(10, 10, 150, 100, "Color");
  Group->Items()->SetText("R\nG\nB");
  Fill();
  DS->ReadOnly = true;
  Focus(Group);
  // A radio button checks itself when clicked, so the group has to restore the button of the
  // field's value, "R".
  Click(Group->Buttons(1), 5, 8);
  EXPECT_EQ(Group->ItemIndex(), 0);
  EXPECT_TRUE(Group->Buttons(0)->Checked());
  EXPECT_FALSE(Group->Buttons(1)->Checked());
  EXPECT_EQ(StateName(), "Browse");
  // a dataset that refuses edit mode reports through the application
  DS->ReadOnly = false;
  DS->FailEdit = true;
  // The dataset is writable again, but its Edit call fails. The message reaches Errors once, and
  // the check returns to the first button here too.
  Click(Group->Buttons(2), 5, 8);
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_TRUE(Group->Buttons(0)->Checked());
  EXPECT_EQ(Value("Color"), "R");
}

// ---------------------------------------------------------------------------
// TDBMemo
// ---------------------------------------------------------------------------
TEST_F(DBControlsFixture, DBMemoEditsAMemoFieldLineByLine) {
  auto* Memo = Add<TDBMemo>(10, 10, 200, 80, "Notes");
  Fill();
  EXPECT_EQ(Memo->Text(), "first line");
  Focus(Memo);
  // Ctrl+End goes to the end of the whole text, so Enter and the typing add a second line after
  // the stored one.
  SimulateKeyPress(VK_END, false, true);
  Press(VK_RETURN);
  Type("second");
  EXPECT_EQ(StateName(), "Edit");
  Press(VK_TAB);
  EXPECT_EQ(Value("Notes"), "first line\nsecond");
  DS->Post();
  // The second record's Notes is null, which the memo shows as empty text.
  DS->Next();
  EXPECT_EQ(Memo->Text(), "");
}

TEST_F(DBControlsFixture, DBMemoWithoutAutoDisplayLoadsOnRequest) {
  auto* Memo = Add<TDBMemo>(10, 10, 200, 80, "Notes");
  // Switched off before the dataset opens, so the memo starts with the field name in parentheses
  // instead of the stored text.
  Memo->SetAutoDisplay(false);
  Fill();
  EXPECT_EQ(Memo->Text(), "(Notes)");
  EXPECT_FALSE(Memo->MemoLoaded());
  Focus(Memo);
  // The typing has to be discarded: an edit based on the placeholder would replace the real note
  // with "(Notes)" and the typed letters.
  Type("lost");
  EXPECT_EQ(Memo->Text(), "(Notes)");
  EXPECT_EQ(StateName(), "Browse");
  SimulateDblClick(At(Memo, 20, 10));
  Pump();
  EXPECT_EQ(Memo->Text(), "first line");
  Type("!");
  EXPECT_EQ(StateName(), "Edit");
  Press(VK_TAB);
  // Where the double click leaves the caret is not assumed. The checks ask that the text changed
  // and contains the typed character.
  EXPECT_NE(Value("Notes"), "first line");
  EXPECT_NE(Value("Notes").find('!'), String::npos);
}

}  // namespace
