// Field controls demo: a customer table shown through the library's
// data-aware rich edit, spin edit, progress bar, markup label, image, search
// edit, search combo box and find edit. It searches with the find edit,
// steps a quantity with the spin edit, posts, and renders the form to
// fieldctrlsdemo.png (in the folder given as the argument), or shows it on
// the X display with --display.
#include <cstdio>

#include "DemoDisplay.h"
#include "KxDBFindEdit.h"
#include "KxDBHTLabel.h"
#include "KxDBImage.h"
#include "KxDBProgressBar.h"
#include "KxDBRichEdit.h"
#include "KxDBSearchComboBox.h"
#include "KxDBSearchEdit.h"
#include "KxDBSpinEdit.h"
#include "KxMemoryDataset.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

namespace {

// The new control is owned by the form, so deleting the form frees it and callers never delete the
// returned pointer. C can be any control class whose constructor accepts the form as its owner.
template <class C>
C* Place(TForm* Form, Integer L, Integer T, Integer W, Integer H) {
  auto* Ctl = new C(Form);
  Ctl->SetParent(Form);
  Ctl->SetBounds(L, T, W, H);
  return Ctl;
}

// Builds on Place and then ties the control to one field, the source first and the field name
// second. C must offer both SetDataSource and SetDataField.
template <class C>
C* Bound(TForm* Form, Integer L, Integer T, Integer W, Integer H, TDataSource* Source, const String& Field) {
  auto* Ctl = Place<C>(Form, L, T, W, H);
  Ctl->SetDataSource(Source);
  Ctl->SetDataField(Field);
  return Ctl;
}

// Draws a filled disc on white, inset 4 pixels from each edge of a 48 by 48 bitmap, and returns
// the saved bitmap's bytes in a String. The String serves as a byte container here, so it may hold
// zero bytes and its length must come from size().
String Picture(TColor Color) {
  TBitmap B(48, 48);
  B.Canvas()->Brush()->SetColor(clWhite);
  B.Canvas()->FillRect(TRect(0, 0, 48, 48));
  B.Canvas()->Brush()->SetColor(Color);
  B.Canvas()->Ellipse(4, 4, 44, 44);
  TMemoryStream M;
  B.SaveToStream(&M);
  String S(size_t(M.Size()), '\0');
  // Saving leaves the stream positioned after the written bytes. Without this rewind the read
  // would start at the end and find nothing.
  M.SetPosition(0);
  M.ReadBuffer(S.data(), Integer(S.size()));
  return S;
}

}  // namespace

int main(int argc, char** argv) {
  bool Failed = false;
  const bool Display = demo::WantsDisplay(argc, argv, Failed);
  if (Failed) return 1;
  // Stays empty with --display or without an argument, and the picture's name is then relative to
  // the current folder.
  String Folder = !Display && argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();

  TKxMemoryData Table(nullptr);
  Table.FieldDefs()->Add("Name", ftString, 20);
  Table.FieldDefs()->Add("Notes", ftMemo);
  Table.FieldDefs()->Add("Qty", ftInteger);
  Table.FieldDefs()->Add("Photo", ftBlob);
  Table.Open();
  Table.FieldByName("Name")->SetDisplayLabel("Customer");
  struct TRow {
    const char* Name;
    const char* Notes;
    int Qty;
    TColor Color;
  };
  for (const TRow& R : {TRow{"Adams", "Pays on time.", 20, clTeal}, TRow{"Baker", "Asks for samples.", 45, clMaroon},
                        TRow{"Carter", "New this year.", 70, clNavy}}) {
    Table.Append();
    Table.FieldByName("Name")->SetAsString(R.Name);
    Table.FieldByName("Notes")->SetAsString(R.Notes);
    Table.FieldByName("Qty")->SetAsInteger(R.Qty);
    Table.FieldByName("Photo")->SetAsString(Picture(R.Color));
    Table.Post();
  }
  // Appending left the cursor on Carter, the last row, so this returns to Adams before the
  // controls are attached.
  Table.First();

  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetCaption("Customers");
  Form->SetBounds(80, 80, 470, 300);
  auto* Source = new TDataSource(Form);
  Source->SetDataSet(&Table);

  // Made with Place because the mask below names its fields itself. The label needs a data source
  // but no data field.
  auto* Title = Place<TKxDBHTLabel>(Form, 12, 10, 300, 18);
  Title->SetDataSource(Source);
  Title->SetMask("<FIELDLABEL=\"Name\">: <b><FIELD=\"Name\"></b>, <FIELD=\"Qty\"> ordered");
  auto* Find = Bound<TKxDBFindEdit>(Form, 12, 36, 140, 22, Source, "Name");
  auto* Search = Bound<TKxDBSearchEdit>(Form, 160, 36, 140, 22, Source, "Name");
  Search->SetClearOnEnter(false);
  auto* Combo = Bound<TKxDBSearchComboBox>(Form, 308, 36, 140, 22, Source, "Name");
  (void)Combo;
  Bound<TKxDBRichEdit>(Form, 12, 68, 288, 110, Source, "Notes");
  auto* Qty = Bound<TKxDBSpinEdit>(Form, 12, 190, 100, 22, Source, "Qty");
  Bound<TKxDBProgressBar>(Form, 120, 194, 180, 14, Source, "Qty");
  auto* Photo = Bound<TKxDBImage>(Form, 308, 68, 140, 110, Source, "Photo");
  Photo->SetProportional(true);
  Photo->SetCenter(true);

  Form->Show();
  Find->SetText("bak");
  // Of the three names only Baker starts with these letters, ignoring case. Baker's quantity
  // before the steps below is 45.
  Find->Find("bak");
  Qty->SetFocus();
  // The click handler is called directly with the control as sender, so no mouse position is
  // involved.
  Qty->UpClick(Qty);
  Qty->UpClick(Qty);
  // Focus leaves the spin edit before the post, which lets the control finish its entry first.
  Find->SetFocus();
  Application->ProcessMessages();
  // Posts only when the steps above left the table in edit state, as otherwise there is no pending
  // change to store.
  if (Table.State() == dsEdit) Table.Post();

  if (Display) {
    demo::RunUntilClosed(Form);
  } else {
    String File = Folder + "fieldctrlsdemo.png";
    SaveControlToPNG(Form, File);
    std::printf("%s: %s, quantity %d\n", File.c_str(), Table.FieldByName("Name")->GetAsString().c_str(),
                Table.FieldByName("Qty")->GetAsInteger());
  }
  // The form owns the data source, which points at Table on the stack. Deleting the form here,
  // before main returns, ensures that the source goes before the table does.
  delete Form;
  return 0;
}
