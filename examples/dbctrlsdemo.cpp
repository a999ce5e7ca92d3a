// Data controls demo: a form of data-aware controls bound to a memory
// dataset of people, with a second dataset as the list of departments. It
// moves with the navigator, edits a record with simulated typing and clicks,
// posts it, and renders the form to dbctrlsdemo.png (in the folder given as
// the argument).
#include <cstdio>

#include "KxMemoryDataset.h"
#include "db/DBCtrls.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

// Builds the whole demo in main: two memory datasets, their two data sources and the controls are
// all owned by one form, so deleting the form frees them. The controls share Source, so its
// current record is what they show, and two of them may sit on one field. The lookup controls also
// read DeptSource for their list. The second half drives the form through focus and simulated
// keys, pumping messages after each step, and then reads the posted record back.
template <class C>
C* Make(TWinControl* Parent, Integer L, Integer T, Integer W, Integer H, TDataSource* Source = nullptr,
        const String& Field = String()) {
  // The owner is the parent's own owner, or the parent itself when it has none. The form is
  // created with a null owner, so controls placed on it belong to it.
  auto* Ctl = new C(Parent->Owner() ? Parent->Owner() : Parent);
  Ctl->SetParent(Parent);
  Ctl->SetBounds(L, T, W, H);
  // The constexpr test drops the call for TLabel, which is bound to no data here, so one template
  // serves plain and data-aware controls.
  if constexpr (!std::is_same_v<C, TLabel>) {
    if (Source) Ctl->SetDataSource(Source);
  }
  // The navigator works on the dataset as a whole, so it takes a source but no field.
  if constexpr (!std::is_same_v<C, TLabel> && !std::is_same_v<C, TDBNavigator>) {
    if (!Field.empty()) Ctl->SetDataField(Field);
  }
  return Ctl;
}

TLabel* Caption(TWinControl* Parent, Integer L, Integer T, const String& Text) {
  auto* Lbl = Make<TLabel>(Parent, L, T, 90, 16);
  Lbl->SetCaption(Text);
  return Lbl;
}

// The caller owns the bitmap. The background must be filled first, as the face, a circle 32 pixels
// across, and the body are drawn over it.
std::unique_ptr<TBitmap> Portrait(TColor Face, TColor Back) {
  auto B = std::make_unique<TBitmap>(64, 64);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(Back);
  C->FillRect(TRect(0, 0, 64, 64));
  C->Brush()->SetColor(Face);
  C->Pen()->SetColor(clBlack);
  C->Ellipse(16, 8, 48, 40);
  C->Rectangle(12, 42, 52, 64);
  return B;
}

Variant Key(TDBLookupControl* C) { return C->KeyValue(); }

}  // namespace

int main(int argc, char** argv) {
  // Without an argument Folder stays empty and the picture goes to the current directory.
  String Folder = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();

  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetCaption("People");
  Form->SetBounds(40, 40, 560, 380);

  auto* Depts = new TKxMemoryData(Form);
  Depts->SetName("Departments");
  Depts->FieldDefs()->Add("ID", ftInteger);
  Depts->FieldDefs()->Add("Title", ftString, 30);
  Depts->Open();
  Depts->AppendRecord({1, "Engineering"});
  Depts->AppendRecord({2, "Mathematics"});
  Depts->AppendRecord({3, "Astronomy"});
  auto* DeptSource = new TDataSource(Form);
  DeptSource->SetDataSet(Depts);

  auto* People = new TKxMemoryData(Form);
  People->SetName("People");
  People->FieldDefs()->Add("ID", ftInteger, 0, true);
  People->FieldDefs()->Add("Name", ftString, 40);
  People->FieldDefs()->Add("Active", ftBoolean);
  People->FieldDefs()->Add("Level", ftString, 1);
  People->FieldDefs()->Add("City", ftString, 20);
  People->FieldDefs()->Add("Dept", ftInteger);
  People->FieldDefs()->Add("Notes", ftMemo);
  People->FieldDefs()->Add("Photo", ftGraphic);
  People->Open();
  // Values follow the order of the field definitions. Seven are given for eight fields; Photo is
  // assigned separately below.
  People->AppendRecord({1, "Ada Lovelace", true, "S", "London", 2, "Wrote the first program."});
  People->AppendRecord({2, "Charles Babbage", true, "S", "London", 1, "Designed the engines."});
  People->AppendRecord({3, "Caroline Herschel", false, "J", "Bath", 3, "Found eight comets."});
  People->First();
  auto Ada = Portrait(clYellow, clSkyBlue);
  // A field can be assigned only while its record is being edited, hence Edit and Post around each
  // portrait. The third record gets none.
  People->Edit();
  People->FieldByName("Photo")->Assign(Ada.get());
  People->Post();
  People->Next();
  auto Charles = Portrait(clMoneyGreen, clCream);
  People->Edit();
  People->FieldByName("Photo")->Assign(Charles.get());
  People->Post();
  // Back to Ada, so that the single nbNext click further down lands on Charles.
  People->First();
  auto* Source = new TDataSource(Form);
  Source->SetDataSet(People);

  auto* Nav = Make<TDBNavigator>(Form, 8, 8, 250, 25, Source);
  Nav->SetShowHint(true);
  Caption(Form, 8, 46, "Name");
  auto* Name = Make<TDBEdit>(Form, 90, 44, 200, 21, Source, "Name");
  Caption(Form, 8, 74, "Record");
  auto* Id = Make<TDBText>(Form, 90, 74, 60, 16, Source, "ID");
  Id->SetFont(Form->GetFont());
  auto* Active = Make<TDBCheckBox>(Form, 90, 96, 120, 17, Source, "Active");
  Active->SetCaption("Active");
  Caption(Form, 8, 124, "City");
  auto* City = Make<TDBComboBox>(Form, 90, 122, 200, 21, Source, "City");
  City->Items()->SetText("London\nBath\nParis\nSlough");
  Caption(Form, 8, 152, "Department");
  auto* Dept = Make<TDBLookupComboBox>(Form, 90, 150, 200, 21, Source, "Dept");
  // ID is the value kept in the Dept field and Title is what the user reads: Ada's 2 shows as
  // Mathematics.
  Dept->SetListSource(DeptSource);
  Dept->SetKeyField("ID");
  Dept->SetListField("Title");
  auto* Level = Make<TDBRadioGroup>(Form, 8, 180, 282, 44, Source, "Level");
  Level->SetCaption("Level");
  Level->SetColumns(2);
  Level->Items()->SetText("Junior\nSenior");
  // Values pair with Items by position: a stored "S" is the second value and so selects Senior.
  TStringList LevelValues;
  LevelValues.SetText("J\nS");
  Level->SetValues(&LevelValues);
  auto* Notes = Make<TDBMemo>(Form, 8, 232, 282, 60, Source, "Notes");
  auto* Photo = Make<TDBImage>(Form, 310, 44, 100, 100, Source, "Photo");
  auto* Cities = Make<TDBListBox>(Form, 310, 152, 100, 72, Source, "City");
  Cities->Items()->Assign(City->Items());
  auto* Departments = Make<TDBLookupListBox>(Form, 420, 44, 120, 60, Source, "Dept");
  Departments->SetListSource(DeptSource);
  Departments->SetKeyField("ID");
  Departments->SetListField("Title");
  Departments->SetRowCount(3);
  (void)Notes;
  (void)Photo;

  Form->Show();
  Application->ProcessMessages();

  // Move to the second record with the navigator, then edit it as a user would.
  Nav->BtnClick(nbNext);
  Name->SetFocus();
  // End puts the caret behind the existing text, so the typing gives "Charles Babbage FRS".
  SimulateKeyPress(VK_END);
  SimulateText(" FRS");
  Application->ProcessMessages();
  Cities->SetFocus();
  // Charles starts at London, the first item, so one step down means Bath.
  SimulateKeyPress(VK_DOWN);
  Application->ProcessMessages();
  Departments->SetFocus();
  // From department 1 one step down is 2, Mathematics.
  SimulateKeyPress(VK_DOWN);
  Application->ProcessMessages();
  Nav->BtnClick(nbPost);
  Application->ProcessMessages();
  // The key and text come from the combo box although the list box was used, which shows that both
  // follow the Dept field.
  std::printf("Record %s: %s, %s, department %s (%s)\n", People->FieldByName("ID")->AsString().c_str(),
              People->FieldByName("Name")->AsString().c_str(), People->FieldByName("City")->AsString().c_str(),
              VarToStr(Key(Dept)).c_str(), Dept->Text().c_str());

  String File = Folder + "dbctrlsdemo.png";
  SaveControlToPNG(Form, File);
  std::printf("Rendered the people form to %s\n", File.c_str());
  delete Form;
  return 0;
}
