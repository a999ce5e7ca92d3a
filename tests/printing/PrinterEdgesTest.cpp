// The printer at its edges: a document title that is not UTF-8 sent to a
// CUPS queue, margins that differ on every side turned with the page, the
// page setup's paper on such a printer, and dialogs answered while a
// document is being printed.

#include <cmath>
#include <cstring>

#include "PrintingSupport.h"
#include "PrivateCups.h"
#include "vcl/Dialogs.h"
#include "vcl/Printers.h"
#include "win/Windows.h"

using namespace vcl;
using namespace printtest;

namespace {

// A scheduler of the test's own with two queues: "rvplain" (no driver) and
// "rvedges", A4 with margins of 10, 42, 30 and 20 points (left, top, right,
// bottom of the portrait sheet).
class CupsEdges : public PrivateCupsTest {
 protected:
  const std::string Plain = Cups.Out("plain.pdf"), Edges = Cups.Out("edges.pdf");
  std::vector<TCupsQueue> Queues() override {
    return {{"rvplain", Plain, ""}, {"rvedges", Edges, CupsA4Ppd("Rv edges", "10 20 565 800")}};
  }
};

// xMin and yMin of a word in poppler's boxes of the first page.
bool EdgeWordAt(const std::string& Pdf, const std::string& Word, double& X, double& Y) {
  std::string Box = Run("pdftotext -bbox -f 1 -l 1 '" + Pdf + "' -");
  size_t W = Box.find(">" + Word + "<");
  if (W == std::string::npos) return false;
  size_t At = Box.rfind("<word", W);
  X = std::stod(Box.substr(Box.find("xMin=\"", At) + 6));
  Y = std::stod(Box.substr(Box.find("yMin=\"", At) + 6));
  return true;
}

}  // namespace

// A Latin-1 title ("Café") is a valid title: the job is printed (the
// scheduler takes only UTF-8 job names).
TEST_F(CupsEdges, Latin1TitleReachesTheQueue) {
  TPrinter P;
  P.Refresh();
  ASSERT_NE(P.Printers()->IndexOf("rvplain"), -1) << ReadFile(Cups.Dir / "error_log");
  P.SetPrinterIndex(P.Printers()->IndexOf("rvplain"));
  P.Title = "Caf\xe9";
  P.BeginDoc();
  P.Canvas()->TextOut(100, 100, "Latin title");
  EXPECT_NO_THROW(P.EndDoc());
  ASSERT_TRUE(Cups.WaitFor(Plain)) << ReadFile(Cups.Dir / "error_log");
  EXPECT_EQ(PdfInfo(Plain, "Title"), "Caf\u00e9");
}

// Margins that differ on every side: the printable area starts at the
// sheet's left and top margins; a landscape page is the sheet turned a
// quarter counter-clockwise (its left margin the sheet's bottom one, its
// top the sheet's left one), in the device caps and on the printed page.
TEST_F(CupsEdges, UnevenMarginsTurnWithThePage) {
  TPrinter P;
  P.Refresh();
  Integer Index = P.Printers()->IndexOf("rvedges");
  ASSERT_NE(Index, -1) << P.Printers()->Text() << ReadFile(Cups.Dir / "error_log");
  P.SetPrinterIndex(Index);
  const Integer Ppi = P.GetResolution();
  auto Px = [Ppi](double Points) { return Integer(std::lround(Points * Ppi / 72)); };
  HDC H = P.Handle();
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALOFFSETX), Px(10), 2);
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALOFFSETY), Px(42), 2);
  EXPECT_NEAR(GetDeviceCaps(H, HORZRES), Px(595 - 10 - 30), 3);
  EXPECT_NEAR(GetDeviceCaps(H, VERTRES), Px(842 - 42 - 20), 3);
  P.SetOrientation(poLandscape);
  H = P.Handle();
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALOFFSETX), Px(20), 2);
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALOFFSETY), Px(10), 2);
  EXPECT_NEAR(GetDeviceCaps(H, HORZRES), Px(842 - 20 - 42), 3);
  EXPECT_NEAR(GetDeviceCaps(H, VERTRES), Px(595 - 10 - 30), 3);
  P.BeginDoc();
  P.Canvas()->Font()->SetSize(12);
  P.Canvas()->TextOut(0, 0, "Corner");
  const TSize Far = P.Canvas()->TextExtent("Far");
  P.Canvas()->TextOut(P.PageWidth() - Far.cx, P.PageHeight() - Far.cy, "Far");
  P.EndDoc();
  ASSERT_TRUE(Cups.WaitFor(Edges)) << ReadFile(Cups.Dir / "error_log");
  EXPECT_NEAR(std::stod(PdfInfo(Edges, "Page size")), 842, 1) << PdfInfo(Edges, "Page size");
  double X, Y;
  ASSERT_TRUE(EdgeWordAt(Edges, "Corner", X, Y));
  EXPECT_NEAR(X, 20, 1.5);
  EXPECT_NEAR(Y, 10, 3);
  ASSERT_TRUE(EdgeWordAt(Edges, "Far", X, Y));
  const double FarW = Far.cx * 72.0 / Ppi;
  EXPECT_NEAR(X + FarW, 842 - 42, 2);
}

// A dialog answered while a document is printing: the printer refuses the
// change, the dialog raises EDialogError and the document goes on.
TEST(PrinterEdges, DialogAnsweredWhilePrintingIsRefusedAsADialogError) {
  TPrinter* Was = SetPrinter(new TPrinter);
  TTempDir Dir;
  Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF file"));
  Printer()->FileName = Dir / "busy.pdf";
  Printer()->BeginDoc();
  Printer()->Canvas()->TextOut(10, 10, "Busy");
  TPrintDialog Dialog(nullptr);
  TDialogAnswer A;
  A.Kind = TDialogKind::Print;
  A.Accepted = true;
  A.Copies = 2;
  QueueDialogAnswer(A);
  EXPECT_THROW(Dialog.Execute(), EDialogError);
  EXPECT_TRUE(Printer()->Printing());
  TPrinterSetupDialog Setup(nullptr);
  TDialogAnswer S;
  S.Kind = TDialogKind::PrinterSetup;
  S.Accepted = true;
  S.Orientation = poLandscape;
  QueueDialogAnswer(S);
  EXPECT_THROW(Setup.Execute(), EDialogError);
  EXPECT_TRUE(Printer()->Printing());
  // Paper and orientation are not the page setup's to change here: only its
  // margins, which leave no page.
  TPageSetupDialog Page(nullptr);
  Page.SetOptions(TPageSetupDialogOptions{psoDisablePaper, psoDisableOrientation, psoDisablePrinter});
  TDialogAnswer G;
  G.Kind = TDialogKind::PageSetup;
  G.Accepted = true;
  G.Margins = TRect(30000, 0, 0, 0);
  QueueDialogAnswer(G);
  EXPECT_THROW(Page.Execute(), EDialogError);
  EXPECT_TRUE(Printer()->Printing());
  Printer()->EndDoc();
  EXPECT_EQ(PdfInfo(Dir / "busy.pdf", "Pages"), "1");
  delete SetPrinter(Was);
}


// The page setup dialog measures the paper (its margins count from the
// paper's edges), also on a printer that cannot print near the edges.
TEST_F(CupsEdges, PageSetupMeasuresTheWholePaper) {
  TPrinter* Was = SetPrinter(new TPrinter);
  Printer()->Refresh();
  ASSERT_NE(Printer()->Printers()->IndexOf("rvedges"), -1) << ReadFile(Cups.Dir / "error_log");
  Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("rvedges"));
  TPageSetupDialog Dialog(nullptr);
  Dialog.SetUnits(pmMillimeters);
  TDialogAnswer A;
  A.Kind = TDialogKind::PageSetup;
  A.Accepted = true;
  A.Margins = TRect(1000, 1000, 1000, 1000);  // 10 mm each
  QueueDialogAnswer(A);
  ASSERT_TRUE(Dialog.Execute());
  EXPECT_NEAR(Dialog.GetPageWidth(), 21000, 20);  // A4, in 0.01 mm
  EXPECT_NEAR(Dialog.GetPageHeight(), 29700, 20);
  delete SetPrinter(Was);
}
