// Data grid demo: the library's multi-sort grid over a memory dataset of
// orders, with title buttons sorting through the application's handler,
// a check-box column, alternate rows, a multi-selection and a footer with
// totals. It clicks a title, Ctrl-clicks a second one, selects rows, toggles
// a check box, prints what happened and renders the form to dbgriddemo.png
// (in the folder given as the argument).
#include <cstdio>

#include "KxDBGridFooter.h"
#include "KxDBUltimGrid.h"
#include "KxMemoryDataset.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

void ClickCell(TCustomGrid* G, Integer C, Integer R, bool Ctrl = false) {
  TRect Rc = G->CellRect(C, R);
  if (Ctrl) SimulateKeyDown(VK_CONTROL);
  SimulateClick(G->ClientToScreen(TPoint(Rc.Left + 5, Rc.Top + 5)));
  if (Ctrl) SimulateKeyUp(VK_CONTROL);
  Application->ProcessMessages();
}

}  // namespace

int main(int argc, char** argv) {
  String Folder = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();

  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetCaption("Orders");
  Form->SetBounds(40, 40, 620, 360);

  auto* Orders = new TKxMemoryData(Form);
  Orders->SetName("Orders");
  Orders->FieldDefs()->Add("ID", ftInteger);
  Orders->FieldDefs()->Add("Customer", ftString, 20);
  Orders->FieldDefs()->Add("City", ftString, 16);
  Orders->FieldDefs()->Add("Paid", ftBoolean);
  Orders->FieldDefs()->Add("Amount", ftFloat);
  Orders->Open();
  const char* Customers[] = {"Nordvik", "Alder", "Berg", "Casey", "Moreau", "Lind", "Ortega", "Haas"};
  const char* Cities[] = {"Oslo", "Rome", "Bergen", "Lyon"};
  for (Integer I = 0; I < 8; ++I)
    Orders->AppendRecord({I + 1, Customers[I], Cities[I % 4], I % 3 == 0, 10.5 * (I + 1)});
  Orders->First();
  auto* Source = new TDataSource(Form);
  Source->SetDataSet(Orders);

  auto* Grid = new TKxDBUltimGrid(Form);
  Grid->SetName("Grid");
  Grid->SetParent(Form);
  Grid->SetBounds(8, 8, 600, 280);
  Grid->SetTitleButtons(true);
  Grid->SetMultiSelect(true);
  Grid->SetAlternateRowColor(TColor(0xF2EEE8));
  Grid->SetDataSource(Source);
  // The memory dataset publishes no index properties, so the grid's index
  // and IndexFieldNames modes cannot serve it: it sorts through this
  // handler. SortOnFields takes one direction for all its fields, so every
  // field follows the first one, and the list handed back says so (the
  // title markers show what the rows really follow).
  Grid->OnUserSort = [Orders](TObject*, TSortFields& Fields, const String&, bool& OK) {
    String Names;
    for (TSortField& F : Fields) {
      F.Order = Fields.front().Order;
      Names += (Names.empty() ? "" : ";") + F.Name;
    }
    Orders->SortOnFields(Names, true, Fields.front().Order == SortDescending);
    std::printf("Sorted by %s %s\n", Names.c_str(), Fields.front().Order == SortDescending ? "DESC" : "ASC");
    OK = true;
  };

  auto* Footer = new TKxDBGridFooter(Form);
  Footer->SetParent(Form);
  Footer->SetBounds(8, 290, 600, 22);
  TFooterColumn* Total = Footer->Columns()->Add();
  Total->SetFieldName("Amount");
  Total->SetDisplayMask("%.2f");
  Total->SetAlignment(taRightJustify);
  TFooterColumn* Count = Footer->Columns()->Add();
  Count->SetFieldName("Customer");
  Footer->OnCalculate = [Orders](TObject*, const String& Field, Variant& Value) {
    if (Field == "Customer") {
      Value = Orders->RecordCount();
      return;
    }
    Double Sum = 0;
    TBookmark Here = Orders->GetBookmark();
    Orders->DisableControls();
    for (Orders->First(); !Orders->Eof(); Orders->Next()) Sum += Orders->FieldByName("Amount")->AsFloat();
    Orders->GotoBookmark(Here);
    Orders->EnableControls();
    Value = Sum;
  };
  Footer->OnDisplayText = [](TObject*, TFooterColumn* C, const Variant&, String& Text) {
    if (C->GetFieldName() == "Customer") Text = Text + " orders";
  };
  Footer->SetDBGrid(Grid);

  Form->Show();
  Grid->SetFocus();
  Application->ProcessMessages();
  Footer->ReCalc();

  auto ColOf = [Grid](const String& Name) {
    for (Integer I = 0; I < Grid->Columns()->Count(); ++I)
      if (Grid->Columns()->Items(I)->FieldName() == Name) return I + Grid->IndicatorOffset();
    return -1;
  };
  ClickCell(Grid, ColOf("City"), 0);
  ClickCell(Grid, ColOf("Customer"), 0, true);
  std::printf("Sort in force:");
  for (const TSortField& F : Grid->SortedFields()) std::printf(" %s %s", F.Name.c_str(), F.Order ? "ASC" : "DESC");
  std::printf("\n");

  ClickCell(Grid, 2, 2, true);
  ClickCell(Grid, 2, 4, true);
  std::printf("Selected rows: %d\n", Grid->SelCount());

  Grid->SetSelectedField(Orders->FieldByName("Paid"));
  Application->ProcessMessages();
  const bool Before = Orders->FieldByName("Paid")->AsBoolean();
  SimulateText(" ");
  Application->ProcessMessages();
  Orders->Post();
  std::printf("Paid of %s: %s -> %s\n", Orders->FieldByName("Customer")->AsString().c_str(), Before ? "yes" : "no",
              Orders->FieldByName("Paid")->AsBoolean() ? "yes" : "no");
  std::printf("Footer: %s | %s\n", Footer->Panels()->Items(ColOf("Customer"))->GetText().c_str(),
              Footer->Panels()->Items(ColOf("Amount"))->GetText().c_str());

  String File = Folder + "dbgriddemo.png";
  SaveControlToPNG(Form, File);
  std::printf("Rendered the orders grid to %s\n", File.c_str());
  delete Form;
  return 0;
}
