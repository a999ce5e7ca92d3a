// Printing demo: an invoice form printed on the PDF file printer to
// printdemo-form.pdf, a rich edit's long text to printdemo-report.pdf (over
// several pages), and the form's printed page rendered to printdemo.png with
// poppler's pdftoppm (all in the folder given as the argument).
#include <cstdio>
#include <cstdlib>

#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Printers.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

int main(int argc, char** argv) {
  String Folder = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();

  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetCaption("Invoice");
  Form->SetBounds(40, 40, 480, 320);
  Form->SetColor(clWhite);
  auto* Head = new TPanel(Form);
  Head->SetParent(Form);
  Head->SetAlign(alTop);
  Head->SetHeight(48);
  Head->SetColor(clNavy);
  Head->Font()->SetColor(clWhite);
  Head->Font()->SetSize(16);
  Head->SetCaption("Invoice 2026-0042");
  const char* Lines[] = {"Screws, 200 pieces", "Nails, 1 kg", "Spade", "Seeds, mixed"};
  // The lines start below the 48 pixel header, at 64, 88, 112 and 136. The loop leaves Y at 160,
  // which puts the total at 172.
  int Y = 64;
  for (const char* L : Lines) {
    auto* Lbl = new TLabel(Form);
    Lbl->SetParent(Form);
    Lbl->SetBounds(20, Y, 300, 18);
    Lbl->SetCaption(L);
    Y += 24;
  }
  auto* Total = new TLabel(Form);
  Total->SetParent(Form);
  Total->SetBounds(20, Y + 12, 300, 20);
  Total->Font()->SetStyle(TFontStyles{fsBold});
  Total->SetCaption("Total: 87.40");

  auto* Edit = new TRichEdit(Form);
  Edit->SetParent(Form);
  // Hidden, so the report's text doesn't appear on the invoice; the control serves only to hold
  // and print the lines.
  Edit->SetVisible(false);
  String Text;
  for (int I = 1; I <= 120; ++I) Text += "Line " + IntToStr(I) + " of the delivery report\r\n";
  Edit->Lines()->SetTextStr(Text);

  TDeviceMode Mode;
  Mode.PaperName = "A4";
  Mode.Resolution = 150;
  String FormPdf = Folder + "printdemo-form.pdf", ReportPdf = Folder + "printdemo-report.pdf";
  Printer()->SetPrinter("PDF file", "", FormPdf, Mode);
  // Must be set before Print: it scales the page by the screen's pixels per inch, so the form
  // comes out at about its size on screen.
  Form->PrintScale = poProportional;
  Form->Print();
  std::printf("form printed to %s\n", FormPdf.c_str());
  // Only the output file changes for the second job, so this has to wait until the form has been
  // printed to the first one.
  Printer()->FileName = ReportPdf;
  Edit->Print("Delivery report");
  std::printf("report printed to %s\n", ReportPdf.c_str());

  // No extension here: pdftoppm adds ".png" itself, and -singlefile keeps it from adding a page
  // number. At 72 dots per inch an A4 page gives about 595 x 842 pixels.
  String Png = Folder + "printdemo";
  String Cmd = "pdftoppm -png -r 72 -singlefile -f 1 -l 1 '" + FormPdf + "' '" + Png + "'";
  int Rc = std::system(Cmd.c_str());
  // Deleted before the result is tested, so that both ways out of main free the form. The PDF
  // files stay even when the rendering fails.
  delete Form;
  if (Rc != 0) {
    std::fprintf(stderr, "pdftoppm (poppler-utils) could not render %s\n", FormPdf.c_str());
    return 1;
  }
  std::printf("first page rendered to %s.png\n", Png.c_str());
  return 0;
}
