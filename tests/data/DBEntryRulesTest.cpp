// What the data-aware edits, pickers, radio panel, spin edit, combo boxes
// and check box do with input that must not change the record: texts that
// are no date, values that look like the null sentinel, days before
// 1899-12-30, read-only records reached by arrow keys and accelerators,
// and failures on the way out.
#include "DBControlsTestSupport.h"
#include "KxDBCheckBox.h"
#include "KxDBCombobox.h"
#include "KxDBControls.h"
#include "KxDBDatePickerEdit.h"
#include "KxDBDateTimePicker.h"
#include "KxDBRadioPanel.h"
#include "KxDBSearchComboBox.h"
#include "KxDBSpinEdit.h"
#include "KxStdCtrlsConst.h"
#include "KxToolEdit.h"
#include "vcl/Clipbrd.h"

using namespace dbctl;

namespace {

// The tests give data-aware controls simulated keys, typed text, clicks and messages, and then
// compare the control's text, the dataset's state and the stored field. A typical pass fills the
// dataset, adds a control bound to a field, focuses it, sends input, leaves it and cancels the
// edit so that the next case starts from an unchanged record. DS->Locked stands for a record that
// refuses edit mode, and Errors collects what the controls report. SetBorn posts its value, so a
// later Cancel returns to that date and not to the filled one.
class DBEntryRulesTest : public DBControlsFixture {
 protected:
  TDateTime Born() { return DS->FieldByName("Born")->AsDateTime(); }
  void SetBorn(TDateTime V) {
    DS->Edit();
    DS->FieldByName("Born")->SetAsDateTime(V);
    DS->Post();
  }
};

// ---------------------------------------------------------------------------
// Date edit: only a blank text clears the date
// ---------------------------------------------------------------------------
TEST_F(DBEntryRulesTest, DateEditRefusesATextThatIsNoDateAndKeepsTheStoredDate) {
  // Month 13 and a bare year both fail as dates, with and without CheckOnExit. Typing has already
  // put the dataset in edit mode, so the refusal has to come on the way out: one error, focus
  // kept, and the stored date untouched.
  Fill();
  struct Case {
    const char* Typed;  // after the whole text was deleted
    bool CheckOnExit;
  };
  const Case Cases[] = {{"19801345", false}, {"1981", false}, {"19801345", true}, {"1981", true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(C.Typed) + (C.CheckOnExit ? " checked on exit" : ""));
    auto* E = Add<TKxDBDateEdit>(10, 10, 140, 22, "Born");
    E->SetCheckOnExit(C.CheckOnExit);
    Integer Exits = 0;
    E->OnExit = TNotifyEvent([&](TObject*) { ++Exits; });
    Errors.clear();
    Focus(E);
    // With the text emptied first, the typed digits are the whole new text and do not mix with
    // 1980-05-17.
    E->SelectAll();
    Press(VK_DELETE);
    Type(C.Typed);
    EXPECT_EQ(DS->State(), dsEdit);
    Press(VK_TAB);
    // An ASSERT, because the next line indexes Errors[0].
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], Format(RsEInvalidDate, {E->GetText()}));
    EXPECT_TRUE(E->Focused());
    // The refused text stays fully selected, so the next key typed replaces it.
    EXPECT_EQ(E->GetSelLength(), E->GetTextLen());
    // The refusal comes before the exit event: a handler that relies on a valid date does not run.
    EXPECT_EQ(Exits, 0);
    EXPECT_DOUBLE_EQ(Born(), AnnBorn);
    // Cancel drops the edit that the typing began, so the next case's control is bound to a
    // browsing record.
    DS->Cancel();
    delete E;
  }
  // Characters that are neither digits nor the separator never reach the
  // text, whatever script they come from; a blank text clears the date.
  Errors.clear();
  auto* E = Add<TKxDBDateEdit>(10, 10, 140, 22, "Born");
  Focus(E);
  // The caret stands before the first digit, where a character that got through would show. The
  // dataset has to stay in browse state too: a refused character may not start an edit.
  E->SetSelStart(0);
  Type("Müller€日本");
  EXPECT_EQ(E->GetText(), "1980-05-17");
  EXPECT_EQ(DS->State(), dsBrowse);
  E->SelectAll();
  Press(VK_DELETE);
  Press(VK_TAB);
  EXPECT_TRUE(Errors.empty());
  EXPECT_TRUE(IsNull("Born"));
}

// ---------------------------------------------------------------------------
// Dates and times before 1899-12-30, and values equal to the null sentinel
// ---------------------------------------------------------------------------
TEST_F(DBEntryRulesTest, EditedPartsOfDatesBefore1900KeepTheOtherPart) {
  Fill();
  // TDateTime counts days from 1899-12-30 and its fraction runs forward within the day even below
  // zero, so this value is -18260.25. An hour later is -18260.2917, further from zero; plainly
  // adding 1/24 would give -18260.2083, which is 05:00.
  const TDateTime Old = EncodeDateTime(1850, 1, 1, 6, 0, 0, 0);  // a negative value
  SetBorn(Old);
  struct Case {
    TDateTimeKind Kind;
    TDateTime Stored;  // after Up on the first field (year or hour)
  };
  // One part moves and the other has to survive: the date picker takes 1850 to 1851 and keeps
  // 06:00, the time picker takes 6 to 7 and keeps 1 January 1850.
  const Case Cases[] = {{dtkDate, EncodeDateTime(1851, 1, 1, 6, 0, 0, 0)},
                        {dtkTime, EncodeDateTime(1850, 1, 1, 7, 0, 0, 0)}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(Integer(C.Kind));
    auto* P = Add<TKxDBDateTimePicker>(10, 10, 180, 22);
    P->SetKind(C.Kind);
    P->SetDataField("Born");
    Focus(P);
    Press(VK_UP);
    // Read before Leave, so the picker has to write at the key press. The tolerance of 1e-7 day is
    // about 9 milliseconds, enough for rounding but not for a lost second.
    EXPECT_NEAR(Born(), C.Stored, 1e-7);
    Leave();
    DS->Cancel();
    delete P;
  }
  // The date edits (and the calendar) keep the time of day too.
  auto TypeDay = [&](TCustomEdit* C, const char* Digits, TDateTime Stored) {
    // Types eight digits without separators over the selected text and leaves, which writes the
    // date. The final Cancel brings back 1850-01-01 06:00, so the next call starts from the same
    // time of day.
    Focus(C);
    C->SelectAll();
    Type(Digits);
    Leave();
    EXPECT_NEAR(Born(), Stored, 1e-7) << Digits;
    DS->Cancel();
  };
  auto* E = Add<TKxDBDateEdit>(10, 10, 140, 22, "Born");
  TypeDay(E, "18491231", EncodeDateTime(1849, 12, 31, 6, 0, 0, 0));
  TypeDay(Add<TKxDBDatePickerEdit>(10, 40, 160, 22, "Born"), "18491230", EncodeDateTime(1849, 12, 30, 6, 0, 0, 0));
  Focus(E);
  // Alt+Down opens the calendar on the stored day. Right moves from 1 to 2 January and Return
  // takes that day, again with 06:00 kept; the field is read without leaving the edit.
  Press(VK_DOWN, false, false, true);
  // Were the popup closed, Right and Return would go to the edit itself, so the test stops here.
  ASSERT_TRUE(E->GetPopupVisible());
  Press(VK_RIGHT);
  Press(VK_RETURN);
  EXPECT_NEAR(Born(), EncodeDateTime(1850, 1, 2, 6, 0, 0, 0), 1e-7);
}

// Down takes 01:00 to 00:00, a zero fraction, or 1900-12-30 to 1899-12-30, day number zero. Each
// result equals the null sentinel in the part the picker shows, yet it is a real value; a picker
// that told Null by comparing values would empty the field here.
TEST_F(DBEntryRulesTest, DateTimePickerStoresNullOnlyFromItsNullState) {
  Fill();
  struct Case {
    TDateTimeKind Kind;
    TDateTime Before;  // Down on the first field reaches the null sentinel's part
    TDateTime After;
  };
  const Case Cases[] = {
      {dtkTime, EncodeDateTime(1980, 5, 17, 1, 0, 0, 0), EncodeDateTime(1980, 5, 17, 0, 0, 0, 0)},
      {dtkDate, EncodeDateTime(1900, 12, 30, 9, 15, 0, 0), EncodeDateTime(1899, 12, 30, 9, 15, 0, 0)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Integer(C.Kind));
    SetBorn(C.Before);
    auto* P = Add<TKxDBDateTimePicker>(10, 10, 180, 22);
    P->SetKind(C.Kind);
    P->SetDataField("Born");
    Focus(P);
    Press(VK_DOWN);
    ASSERT_FALSE(IsNull("Born"));
    EXPECT_NEAR(Born(), C.After, 1e-7);
    EXPECT_FALSE(P->IsNull());
    Leave();
    // Posting must not turn the value into Null either, so it is compared again afterwards.
    DS->Post();
    EXPECT_NEAR(Born(), C.After, 1e-7);
    // Delete is the way to Null; a value picked after it is a value again.
    Focus(P);
    Press(VK_DELETE);
    EXPECT_TRUE(IsNull("Born"));
    EXPECT_TRUE(P->IsNull());
    Press(VK_UP);
    EXPECT_FALSE(IsNull("Born"));
    EXPECT_FALSE(P->IsNull());
    Leave();
    // Undoes the Delete and the Up, so the posted C.After is what the record holds when the next
    // case, or the check box part below, begins.
    DS->Cancel();
    delete P;
  }
  // An unticked box is Null too.
  auto* P = Add<TKxDBDateTimePicker>(10, 10, 180, 22, "Born");
  P->SetShowCheckbox(true);
  Focus(P);
  // Space unticks the box, which empties the field at once, without Leave.
  Press(VK_SPACE);
  EXPECT_FALSE(P->GetChecked());
  EXPECT_TRUE(IsNull("Born"));
}

// ---------------------------------------------------------------------------
// Radio panel: every way to another button asks the record first
// ---------------------------------------------------------------------------
class DBRadioEntryTest : public DBEntryRulesTest {
 protected:
  // Items and values pair up by line, so button 0 stands for F, 1 for M and 2 for X. The
  // ampersands give the accelerators that the Alt cases use.
  TKxDBRadioPanel* Sexes() {
    auto* P = Add<TKxDBRadioPanel>(10, 10, 210, 90, "Sex");
    P->GetItems()->SetText("&Female\n&Male\n&Other");
    std::unique_ptr<TStringList> V(new TStringList);
    V->SetText("F\nM\nX");
    P->SetValues(V.get());
    return P;
  }
};

TEST_F(DBRadioEntryTest, ArrowKeysAndAcceleratorsChangeOnlyARecordThatMayChange) {
  Fill();
  auto* P = Sexes();
  ASSERT_EQ(P->GetItemIndex(), 0);
  struct Case {
    const char* Way;
    Integer Key;
    bool Alt;
  };
  const Case Cases[] = {{"arrow", VK_DOWN, false}, {"accelerator", 'O', true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Way);
    // From button 0, Down reaches button 1, while Alt+O goes straight to button 2.
    const Integer Target = C.Key == VK_DOWN ? 1 : 2;
    // On the locked record the key must leave index, check marks, value and dataset state as they
    // were. Both the old and the target button are examined, since a moved check mark could
    // disagree with the index.
    DS->Locked = true;
    Focus(P->Buttons(0));
    Press(C.Key, false, false, C.Alt);
    EXPECT_EQ(P->GetItemIndex(), 0);
    EXPECT_TRUE(P->Buttons(0)->GetChecked());
    EXPECT_FALSE(P->Buttons(Target)->GetChecked());
    EXPECT_EQ(P->GetValue(), "F");
    EXPECT_EQ(DS->State(), dsBrowse);

    DS->Locked = false;
    // Focus is set again so that Down counts from button 0 in this half too.
    Focus(P->Buttons(0));
    Press(C.Key, false, false, C.Alt);
    EXPECT_EQ(DS->State(), dsEdit);
    EXPECT_EQ(P->GetItemIndex(), Target);
    Leave();
    // The panel's index changes at the key press; the field is compared after Leave, when the
    // choice has been written.
    EXPECT_EQ(Value("Sex"), P->GetButtonValue(Target));
    DS->Cancel();
  }
  // Refusing a locked record is silent: no error was reported in either case.
  EXPECT_TRUE(Errors.empty());
}

// The panel keeps the field's value while it has no buttons to show it. When items arrive it looks
// the value up again: F is the second of M and F, hence index 1. No separate values are given
// here, so the item texts serve as values.
TEST_F(DBRadioEntryTest, ItemsGivenAfterTheFieldWasReadCheckItsValue) {
  Fill();
  auto* P = Add<TKxDBRadioPanel>(10, 10, 210, 90, "Sex");
  EXPECT_EQ(P->GetValue(), "F");
  P->GetItems()->SetText("M\nF");
  EXPECT_EQ(P->GetItemIndex(), 1);
  EXPECT_TRUE(P->Buttons(1)->GetChecked());
  // New items without the value check nothing.
  P->GetItems()->SetText("A\nB\nC");
  EXPECT_EQ(P->GetItemIndex(), -1);
  for (Integer I = 0; I < P->ButtonCount(); ++I) EXPECT_FALSE(P->Buttons(I)->GetChecked()) << I;
}

// ---------------------------------------------------------------------------
// Spin edit, search combo box, combo box copies
// ---------------------------------------------------------------------------
TEST_F(DBEntryRulesTest, SpinEditOnAReadOnlyRecordShowsWhatTheFieldHolds) {
  Fill();
  auto* S = Add<TKxDBSpinEdit>(10, 10, 120, 22, "Salary");
  DS->Locked = true;
  struct Case {
    Integer Record;
    const char* Shown;
  };
  for (const Case& C : {Case{0, "1200.5"}, Case{1, ""}}) {
    // Record counts from 0, the dataset's record number from 1.
    DS->SetRecNoValue(C.Record + 1);
    EXPECT_EQ(S->GetText(), C.Shown);
    Focus(S);
    for (Integer Key : {VK_UP, VK_DOWN}) {
      Press(Key);
      EXPECT_EQ(S->GetText(), C.Shown) << C.Record << " " << Key;
    }
    EXPECT_EQ(DS->State(), dsBrowse);
    Leave();
  }
}

TEST_F(DBEntryRulesTest, SearchComboBoxLeavesARecordBeingEditedAlone) {
  Fill();
  auto* C = Add<TKxDBSearchComboBox>(10, 10, 150, 22, "Name");
  ASSERT_EQ(C->Items()->Count(), 3);
  DS->Next();
  DS->Edit();
  DS->FieldByName("Name")->SetAsString("Bo");
  // Refresh and the two field changes make the box deal with its list again while Bo is still
  // unposted. Gathering names by moving through this dataset would end the edit, so state and
  // value are checked right after.
  C->Refresh();
  C->SetDataField("Phone");
  C->SetDataField("Name");
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(Value("Name"), "Bo");
  // Cancel brings Bob back only if nothing was posted on the way; list and index have to agree
  // with him again.
  DS->Cancel();
  EXPECT_EQ(Value("Name"), "Bob");
  EXPECT_EQ(C->Items()->Strings(1), "Bob");
  EXPECT_EQ(C->GetItemIndex(), 1);
}

TEST_F(DBEntryRulesTest, ListStyleComboBoxCopyShowsOnlyItsItems) {
  Fill();
  auto* C = Add<TKxDBComboBox>(10, 10, 140, 22);
  C->SetEnableValues(false);
  C->GetItems()->SetText("M\nMale");
  C->SetDataField("Sex");
  Form->Show();
  Pump();
  // Renders the box with csPaintCopy set, the state in which a grid paints a control for other
  // rows, and counts dark pixels. The strip skips the frame and ends at column 40, so the
  // drop-down button on the right does not count. The flag is removed again at once.
  auto DarkPixels = [&] {
    C->ControlState.Include(csPaintCopy);
    auto Img = RenderControl(C);
    C->ControlState.Exclude(csPaintCopy);
    Integer N = 0;
    for (Integer Y = 3; Y < C->Height() - 3; ++Y)
      for (Integer X = 3; X < 40; ++X) N += (ColorToRGB(Img->Canvas()->GetPixel(X, Y)) & 0xFF) < 90;
    return N;
  };
  EXPECT_EQ(DarkPixels(), 0);  // F is no item
  DS->Next();
  EXPECT_GT(DarkPixels(), 0);  // M is
  C->SetStyle(csDropDown);
  DS->First();
  EXPECT_GT(DarkPixels(), 0);  // a drop-down box shows any text
}

// ---------------------------------------------------------------------------
// Check box, calculator edit and the clipboard messages
// ---------------------------------------------------------------------------
TEST_F(DBEntryRulesTest, CheckBoxDirectEditReportsAFailedWriteAndShowsTheField) {
  Fill();
  auto* C = Add<TKxDBCheckBox>(10, 10, 120, 20, "Active");
  // The write fails inside the field, after the click has been accepted. The box then has to
  // report the error, go back to the field's value and leave OnChange unfired.
  DS->FieldByName("Active")->SetOnValidate(TFieldNotifyEvent([](TField*) { throw EDatabaseError("frozen"); }));
  Integer Changes = 0;
  C->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  Form->Show();
  Click(C, 6, 10);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "frozen");
  EXPECT_EQ(Changes, 0);
  EXPECT_TRUE(DS->FieldByName("Active")->AsBoolean());
  EXPECT_TRUE(C->GetChecked());
  // Leaving and posting would be the next chances to write the refused value, so the field is
  // checked once more after them.
  Leave();
  DS->Post();
  EXPECT_TRUE(DS->FieldByName("Active")->AsBoolean());
}

TEST_F(DBEntryRulesTest, CalcEditEscapeAndAValueOutOfRangeOnExit) {
  Fill();
  auto* E = Add<TKxDBCalcEdit>(10, 10, 140, 22, "Salary");
  E->SetMinValue(0);
  E->SetMaxValue(5000);
  Focus(E);
  E->SelectAll();
  Type("77");
  EXPECT_EQ(DS->State(), dsEdit);
  Press(VK_ESCAPE);
  EXPECT_EQ(E->GetValue(), 1200.5);
  EXPECT_EQ(E->GetSelLength(), E->GetTextLen());
  // Escape put 1200.5 back; leaving must not bring the abandoned 77 into the field.
  Leave();
  EXPECT_EQ(DS->FieldByName("Salary")->AsFloat(), 1200.5);
  Focus(E);
  E->SelectAll();
  Type("9000");
  Leave();
  // 9000 exceeds the maximum of 5000, so the exit fails with focus kept. A count of exactly one
  // also shows that the Escape half reported nothing.
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_TRUE(E->Focused());
  EXPECT_EQ(DS->FieldByName("Salary")->AsFloat(), 1200.5);
}

// Cut, paste and undo can arrive as messages with no key press before them, so a check in the key
// handlers would not see them. Each message is sent first to a locked record, where text and state
// must not move, and then to an unlocked one, where it has to start an edit.
TEST_F(DBEntryRulesTest, ClipboardMessagesAskForEditMode) {
  Fill();
  struct Case {
    const char* Name;
    TWinControl* Edit;
    UINT Msg;
  };
  auto* Mask = Add<TKxDBMaskEdit>(10, 10, 120, 22, "Name");
  auto* Combo = Add<TKxDBComboEdit>(10, 40, 120, 22, "Name");
  auto* Date = Add<TKxDBDateEdit>(10, 70, 120, 22, "Born");
  auto* Calc = Add<TKxDBCalcEdit>(10, 100, 120, 22, "Salary");
  const Case Cases[] = {{"mask cut", Mask, WM_CUT},     {"mask paste", Mask, WM_PASTE}, {"mask undo", Mask, WM_UNDO},
                        {"combo cut", Combo, WM_CUT},   {"combo paste", Combo, WM_PASTE},
                        {"date cut", Date, WM_CUT},     {"date paste", Date, WM_PASTE},
                        {"calc cut", Calc, WM_CUT},     {"calc paste", Calc, WM_PASTE}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Clipboard()->SetAsText("1");
    Focus(C.Edit);
    DS->Locked = true;
    // Taken after Focus, so a change of text that focusing brings is not blamed on the message.
    const String Before = C.Edit->GetText();
    C.Edit->Perform(C.Msg, 0, 0);
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(C.Edit->GetText(), Before);
    DS->Locked = false;
    C.Edit->Perform(C.Msg, 0, 0);
    EXPECT_EQ(DS->State(), dsEdit);
    DS->Cancel();
  }
}

}  // namespace
