// CSV table and grid printing demo: a small CSV file is edited through a
// bound edit, combo box and check box and the navigator's buttons, the file
// is shown in a string grid, filtered, printed to csvgriddemo.pdf and shown
// in the preview; the table form is written to csvgriddemo.png and the
// preview to csvgriddemo-preview.png, in the folder given as the argument
// (the current folder without one).
#include <cstdio>
#include <fstream>

#include "KxCSVBaseControls.h"
#include "KxGridFilter.h"
#include "KxGridPreviewForm.h"
#include "KxGridPrinter.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

using namespace kx;

namespace {

void Pump() { Application->ProcessMessages(); }

void Press(TControl* C) {
  AdvanceTickCount(2000);
  SimulateClick(C->ClientToScreen(TPoint(C->Width() / 2, C->Height() / 2)));
  Pump();
}

void Snap(TCustomForm* F, const String& Out) {
  F->Repaint();
  Pump();
  TRect R;
  GetWindowRect(F->Handle(), R);
  TBitmap Shot(R.Width(), R.Height());
  CaptureWindow(F->Handle(), Shot.Canvas()->GetHandle());
  Shot.SaveToPNGFile(Out);
  std::printf("wrote %s\n", Out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const String Dir = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  FreezeTickCount(true);
  const String Csv = Dir + "csvgriddemo.csv";
  std::ofstream(Csv, std::ios::binary) << "Name,City,Member\r\n"
                                          "Ada Lovelace,London,True\r\n"
                                          "Blaise Pascal,Clermont,False\r\n"
                                          "Émilie du Châtelet,Paris,True\r\n";

  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(40, 40, 640, 420);
  F->SetCaption("CSV table");
  auto* T = new TKxCSVBase(F);
  auto Put = [&](auto* C, Integer Y, const char* Field) {
    C->SetParent(F);
    C->SetBounds(10, Y, 200, 22);
    C->SetCSVDataBase(T);
    C->SetCSVField(Field);
    return C;
  };
  auto* Name = Put(new TKxCSVEdit(F), 10, "Name");
  auto* City = Put(new TKxCSVComboBox(F), 40, "City");
  auto* Member = Put(new TKxCSVCheckBox(F), 70, "Member");
  Member->SetCaption("Member");
  auto* Nav = new TKxCSVNavigator(F);
  Nav->SetParent(F);
  Nav->SetBounds(10, 100, 221, 24);
  Nav->SetCSVDataBase(T);
  T->DataBaseOpen(Csv);
  F->Show();
  Pump();

  // A new record, typed into the bound controls and posted.
  Press(Nav->Button(TKxCSVNavigator::nbAdd));
  Name->SetText("Grace Hopper");
  City->SetText("New York");
  Press(Member);
  Press(Nav->Button(TKxCSVNavigator::nbPost));

  // The file in a grid, with many more rows for the printer.
  auto* G = new TStringGrid(F);
  G->SetParent(F);
  G->SetBounds(240, 10, 380, 360);
  TKxCSVBase Reader(nullptr);
  Reader.DataBaseOpen(Csv);
  std::vector<std::vector<String>> Rows;
  Rows.push_back({"#", "Name", "City", "Member", "Score"});
  TStringList L;
  Integer N = 0;
  for (bool More = Reader.RecordFirst(); More; More = Reader.RecordNext()) {
    Reader.RecordGet(&L, false);
    Rows.push_back({IntToStr(++N), L[0], L[1], L[2], IntToStr(N * 37 % 100) + ".5"});
  }
  for (Integer I = 0; I < 120; ++I)
    Rows.push_back({IntToStr(++N), "Student " + IntToStr(I), I % 3 ? "Paris" : "Zürich", I % 2 ? "True" : "False",
                    IntToStr(I * 7 % 100)});
  G->SetColCount(5);
  G->SetRowCount(Integer(Rows.size()));
  for (size_t R = 0; R < Rows.size(); ++R)
    for (size_t C = 0; C < Rows[R].size(); ++C) G->SetCells(Integer(C), Integer(R), Rows[R][C]);
  TKxGridFilter Filter(nullptr);
  Filter.SetGrid(G);
  Filter.Filter("[City] <> \"Clermont\" and [Member] = \"True\"");
  Snap(F, Dir + "csvgriddemo.png");

  // Printed to PDF, then shown in the preview.
  TPrinter* P = Printer();
  P->SetPrinterIndex(P->Printers()->IndexOf("PDF file"));
  P->FileName = Dir + "csvgriddemo.pdf";
  auto* GP = new TKxGridPrinter(F);
  GP->SetGrid(G);
  TKxPrintOptions* O = GP->GetPrintOptions();
  O->SetPageTitle("Members");
  O->SetBorderStyle(bsSingle);
  O->SetMarginLeft(40);
  O->SetMarginTop(30);
  O->SetMarginBottom(20);
  O->SetLeftpadding(3);
  Application->SetModalHook([&](TCustomForm* Form) {
    auto* Pv = static_cast<TKxGridPreviewForm*>(Form);
    Pv->SetBounds(20, 20, 760, 560);
    Pump();
    Press(Pv->btnprint);
    Pv->btnfullClick(Pv);
    Snap(Pv, Dir + "csvgriddemo-preview.png");
    Form->Close();
  });
  GP->Preview();
  Application->SetModalHook(nullptr);
  std::printf("wrote %s\n", P->FileName.c_str());
  delete F;
  return 0;
}
