// The library's data-aware edits demo: a memory dataset of staff shown by
// masked, button, date and calculator edits, a combo box storing codes, a
// date-time picker, a radio panel, a direct-edit check box, a status label
// and a transparent navigator. It edits the second record with simulated
// typing, key presses and clicks, posts it, prints the stored values, and
// renders the form to kxdbeditsdemo.png (in the folder given as argument).
#include <cstdio>

#include "DateUtils.h"
#include "KxDBCheckBox.h"
#include "KxDBCombobox.h"
#include "KxDBControls.h"
#include "KxDBDatePickerEdit.h"
#include "KxDBDateTimePicker.h"
#include "KxDBRadioPanel.h"
#include "KxMemoryDataset.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

// Creates a control owned by the form and binds it to the source. An empty Field leaves the field
// unset, so the caller can first fill lists or choose a kind and then call SetDataField itself.
// The combo box, the time picker and the radio panel are made that way.
template <class C>
C* Make(TForm* Form, Integer L, Integer T, Integer W, Integer H, TDataSource* Source, const String& Field) {
  auto* Ctl = new C(Form);
  Ctl->SetParent(Form);
  Ctl->SetBounds(L, T, W, H);
  Ctl->SetDataSource(Source);
  if (!Field.empty()) Ctl->SetDataField(Field);
  return Ctl;
}

// Callers pass a top 2 pixels below that of the matching edit, for example 12 beside 10, so that
// the text lines up with the edit's content.
void Caption(TForm* Form, Integer L, Integer T, const String& Text) {
  auto* Lbl = new TLabel(Form);
  Lbl->SetParent(Form);
  Lbl->SetBounds(L, T, 90, 16);
  Lbl->SetCaption(Text);
}

// Handles the queued messages. It is called after each simulated action so that its effects are
// complete before the next step or before values are printed.
void Pump() { Application->ProcessMessages(); }

}  // namespace

int main(int argc, char** argv) {
  String Folder = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetBounds(40, 40, 480, 330);
  Form->SetCaption("Staff");

  // Owned by the form like the controls, so it must not be used once the form is deleted.
  auto* Staff = new TKxMemoryData(Form);
  Staff->SetName("Staff");
  Staff->FieldDefs()->Add("Name", ftString, 20);
  Staff->FieldDefs()->Add("Phone", ftString, 8);
  Staff->FieldDefs()->Add("Hired", ftDateTime);
  Staff->FieldDefs()->Add("Salary", ftFloat);
  Staff->FieldDefs()->Add("Sex", ftString, 1);
  Staff->FieldDefs()->Add("Shift", ftString, 1);
  Staff->FieldDefs()->Add("Active", ftBoolean);
  Staff->Open();
  // The mask has three parts: three digits, a hyphen and four digits; a 1, which keeps the hyphen
  // in the stored text; and the character shown for blanks. A stored value such as 555-1234
  // therefore takes 8 characters, exactly the field's size.
  Staff->FieldByName("Phone")->SetEditMask("000-0000;1;_");
  Staff->AppendRecord({"Ann Lee", "555-1234", VarFromDateTime(EncodeDateTime(2019, 3, 4, 9, 0, 0, 0)), 4200.0, "F",
                       "E", true});
  Staff->AppendRecord({"Bob Stone", "555-9876", VarFromDateTime(EncodeDateTime(2021, 6, 1, 8, 30, 0, 0)), 3900.0,
                       "M", "L", false});
  // The appends leave the cursor on the last record. Starting from the first makes the navigator's
  // Next step below land on Bob Stone.
  Staff->First();
  auto* Source = new TDataSource(Form);
  Source->SetDataSet(Staff);

  Caption(Form, 10, 12, "Name");
  auto* Name = Make<TKxDBMaskEdit>(Form, 100, 10, 150, 22, Source, "Name");
  Caption(Form, 10, 40, "Phone");
  Make<TKxDBComboEdit>(Form, 100, 38, 150, 22, Source, "Phone");
  Caption(Form, 10, 68, "Hired");
  auto* Hired = Make<TKxDBDateEdit>(Form, 100, 66, 150, 22, Source, "Hired");
  Caption(Form, 10, 96, "Salary");
  auto* Salary = Make<TKxDBCalcEdit>(Form, 100, 94, 150, 22, Source, "Salary");
  Caption(Form, 10, 124, "Sex");
  auto* Sex = Make<TKxDBComboBox>(Form, 100, 122, 150, 22, Source, String());
  // Items and values pair up by line: Male is stored as M and Female as F. A new entry has to go
  // into both lists at the same place.
  Sex->GetItems()->SetText("Male\nFemale");
  Sex->GetValues()->SetText("M\nF");
  // Bound only after both lists are filled, so the stored code has an entry to match.
  Sex->SetDataField("Sex");
  Caption(Form, 10, 152, "Since");
  Make<TKxDBDatePickerEdit>(Form, 100, 150, 150, 22, Source, "Hired");
  Caption(Form, 10, 180, "Start time");
  // Shares the Hired field with the date edit and the date picker. This one edits the time of day,
  // and its kind is set before the field is attached.
  auto* Start = Make<TKxDBDateTimePicker>(Form, 100, 178, 150, 22, Source, String());
  Start->SetKind(dtkTime);
  Start->SetDataField("Hired");
  auto* Shift = Make<TKxDBRadioPanel>(Form, 270, 10, 190, 80, Source, String());
  Shift->GetItems()->SetText("Early\nLate\nNight");
  // Pairs with the captions by line, so a stored L selects Late.
  Shift->GetValues()->SetText("E\nL\nN");
  Shift->SetDataField("Shift");
  auto* Active = Make<TKxDBCheckBox>(Form, 270, 100, 120, 20, Source, "Active");
  Active->SetCaption("Active");
  auto* State = new TKxDBStatusLabel(Form);
  State->SetParent(Form);
  State->SetBounds(270, 130, 190, 20);
  State->SetShowOptions(doBoth);
  State->SetDataSource(Source);
  auto* RecNo = new TKxDBStatusLabel(Form);
  RecNo->SetParent(Form);
  RecNo->SetBounds(270, 156, 80, 20);
  RecNo->SetStyle(lsRecordNo);
  RecNo->SetDataSource(Source);
  auto* Nav = new TKxDBNavigator(Form);
  Nav->SetParent(Form);
  Nav->SetBounds(10, 220, 450, 26);
  Nav->SetDataSource(Source);

  Form->Show();
  Pump();

  // The second record, edited as a user would.
  Nav->BtnClick(nbNext);
  Name->SetFocus();
  // Moves the caret behind the existing text, so the typing extends Bob Stone to Bob Stone Jr
  // instead of replacing it. The result has 12 characters and the field allows 20.
  SimulateKeyPress(VK_END);
  SimulateText(" Jr");
  Pump();
  Hired->SetFocus();
  // With everything selected, the typed digits replace the old date rather than being added to it.
  Hired->SelectAll();
  SimulateText("20220115");
  Pump();
  Salary->SetFocus();
  Salary->SelectAll();
  SimulateText("4100");
  Pump();
  Sex->SetFocus();
  // The record holds M, the first entry, so one step down chooses Female and its code F.
  SimulateKeyPress(VK_DOWN);
  Pump();
  Start->SetFocus();
  SimulateKeyPress(VK_UP);  // one hour later
  Pump();
  // Buttons count from zero in the order of the items, so 2 is Night, stored as N.
  TGroupButton* Night = Shift->Buttons(2);
  // The click takes screen coordinates, so the point is converted from the button's own: 4 pixels
  // from its left edge at half its height.
  SimulateClick(Night->ClientToScreen(TPoint(4, Night->Height() / 2)));
  Pump();
  // The record starts as not active, and this click on the left part of the box ticks it.
  SimulateClick(Active->ClientToScreen(TPoint(6, 10)));
  Pump();
  // Read before the post, because posting ends the edit state that the label reports.
  std::printf("Status while editing: %s\n", State->GetLabelCaption().c_str());
  Nav->BtnClick(nbPost);
  Pump();
  // The values come from the dataset's fields rather than from the controls, so the line shows
  // what was really stored.
  std::printf("Record %s: %s, hired %s, salary %s, sex %s, shift %s, active %s\n", RecNo->GetLabelCaption().c_str(),
              Staff->FieldByName("Name")->AsString().c_str(),
              FormatDateTime("yyyy-mm-dd hh:nn", Staff->FieldByName("Hired")->AsDateTime()).c_str(),
              Staff->FieldByName("Salary")->AsString().c_str(), Staff->FieldByName("Sex")->AsString().c_str(),
              Staff->FieldByName("Shift")->AsString().c_str(), Staff->FieldByName("Active")->AsString().c_str());

  String File = Folder + "kxdbeditsdemo.png";
  SaveControlToPNG(Form, File);
  std::printf("Rendered the staff form to %s\n", File.c_str());
  // Frees the dataset, the data source and the controls together, so all printing and rendering
  // has to come before it.
  delete Form;
  return 0;
}
