// What prints through the global printer: forms, the rich edit over several
// pages, and the printing dialogs that choose the printer's settings.
#include <memory>

#include "../platform/ControlsTestSupport.h"
#include "PrintingSupport.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Printers.h"

using namespace vcl;
using namespace printtest;
using namespace ctltest;

namespace {

// Each test prints with a printer of its own on the PDF file printer (A5,
// 72 pixels per inch), put in place of the global one.
class PrintingUse : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    ClearDialogAnswers();
    File = Dir / "out.pdf";
    auto* P = new TPrinter();
    TDeviceMode M;
    M.PaperName = "A5";
    M.Resolution = 72;
    P->SetPrinter("PDF file", "", File, M);
    Old = SetPrinter(P);
  }
  void TearDown() override {
    delete SetPrinter(Old);
    ClearDialogAnswers();
    ControlsFixture::TearDown();
  }
  TTempDir Dir;
  String File;
  TPrinter* Old = nullptr;
};

// The bounds of the pixels of a colour on a rendered page.
TRect Extent(const TRenderedPage& P, TColor C) {
  TRect R(P.Width, P.Height, -1, -1);
  for (int Y = 0; Y < P.Height; ++Y)
    for (int X = 0; X < P.Width; ++X)
      if (Near(P.At(X, Y), C, 30)) {
        R.Left = std::min(R.Left, X);
        R.Top = std::min(R.Top, Y);
        R.Right = std::max(R.Right, X + 1);
        R.Bottom = std::max(R.Bottom, Y + 1);
      }
  return R;
}

}  // namespace

TEST_F(PrintingUse, FormPrintsItsImageScaledByPrintScale) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(0, 0, 300, 200);
  F->SetClientWidth(192);
  F->SetClientHeight(96);
  F->SetColor(clBlue);
  auto* Panel = new TPanel(F.get());
  Panel->SetParent(F.get());
  Panel->SetBounds(0, 0, 96, 48);
  Panel->SetColor(clRed);
  Panel->SetBevelOuter(bvNone);
  Panel->SetCaption("");
  struct {
    TPrintScale Scale;
    TRect Form;  // where the form lands on the 420x595 page
  } Cases[] = {
      {poNone, TRect(0, 0, 192, 96)},
      {poProportional, TRect(0, 0, 144, 72)},  // 96 screen pixels an inch, 72 printer pixels
      {poPrintToFit, TRect(0, 0, 420, 210)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(int(C.Scale));
    F->PrintScale = C.Scale;
    F->Print();
    EXPECT_EQ(PdfInfo(File, "Pages"), "1");
    TRenderedPage Page = RenderPage(File, 1, 72, Dir / "form");
    TRect Red = Extent(Page, clRed), Blue = Extent(Page, clBlue);
    EXPECT_NEAR(Blue.Right, C.Form.Right, 1);
    EXPECT_NEAR(Blue.Bottom, C.Form.Bottom, 1);
    EXPECT_NEAR(Red.Right, C.Form.Right / 2, 1);  // the panel fills the top-left quarter
    EXPECT_NEAR(Red.Bottom, C.Form.Bottom / 2, 1);
  }
}

TEST_F(PrintingUse, RichEditPrintsALongDocumentOverSeveralPages) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* E = new TRichEdit(F.get());
  E->SetParent(F.get());
  E->SetBounds(0, 0, 300, 200);
  String Text;
  for (int I = 1; I <= 150; ++I) Text += "Paragraph " + IntToStr(I) + " of the report\r\n";
  E->Lines()->SetTextStr(Text + "Closing line");
  E->Print("Long report");
  Integer Pages = StrToInt(PdfInfo(File, "Pages"));
  EXPECT_GE(Pages, 3);
  EXPECT_EQ(PdfInfo(File, "Title"), "Long report");
  // Every paragraph is printed once, in order, and no page is empty.
  String All;
  for (Integer P = 1; P <= Pages; ++P) {
    String T = PageText(File, P);
    EXPECT_NE(T.find("of the report"), String::npos) << "page " << P;
    All += T;
  }
  size_t At = 0;
  for (int I = 1; I <= 150; ++I) {
    size_t Found = All.find("Paragraph " + IntToStr(I) + " of", At);
    ASSERT_NE(Found, String::npos) << I;
    EXPECT_EQ(All.find("Paragraph " + IntToStr(I) + " of", Found + 1), String::npos) << I;
    At = Found;
  }
  EXPECT_NE(PageText(File, Pages).find("Closing line"), String::npos);

  // A smaller print area makes more pages.
  E->PageRect = TRect(36, 36, 384, 300);
  E->Print("Long report");
  EXPECT_GT(StrToInt(PdfInfo(File, "Pages")), Pages);
}

TEST_F(PrintingUse, PrintDialogAnswersSetThePrinter) {
  TPrintDialog D(nullptr);
  D.SetOptions(TPrintDialogOptions{poPageNums, poPrintToFile});
  D.SetMinPage(1);
  D.SetMaxPage(9);
  TDialogAnswer A;
  A.Kind = TDialogKind::Print;
  A.PrintRange = prPageNums;
  A.FromPage = 2;
  A.ToPage = 5;
  A.Copies = 3;
  A.Collate = true;
  A.PrintToFile = true;
  A.Files = {Dir / "chosen.pdf"};
  QueueDialogAnswer(A);
  ASSERT_TRUE(D.Execute());
  EXPECT_EQ(D.GetPrintRange(), prPageNums);
  EXPECT_EQ(D.GetFromPage(), 2);
  EXPECT_EQ(D.GetToPage(), 5);
  EXPECT_EQ(D.GetCopies(), 3);
  EXPECT_TRUE(D.GetCollate());
  EXPECT_EQ(Printer()->GetCopies(), 3);
  EXPECT_EQ(Printer()->FileName, Dir / "chosen.pdf");
  EXPECT_EQ(ShownDialogs().back().Kind, TDialogKind::Print);

  // Answers the dialog would not allow are refused and change nothing.
  struct {
    const char* What;
    void (*Change)(TDialogAnswer&);
  } Refused[] = {
      {"pages past the last", [](TDialogAnswer& X) { X.ToPage = 10; }},
      {"pages in reverse", [](TDialogAnswer& X) { X.FromPage = 6; }},
      {"no copies", [](TDialogAnswer& X) { X.Copies = 0; }},
      {"selection not offered", [](TDialogAnswer& X) { X.PrintRange = prSelection; }},
      {"file without a name", [](TDialogAnswer& X) { X.Files.clear(); }},
  };
  for (const auto& R : Refused) {
    SCOPED_TRACE(R.What);
    TDialogAnswer Bad = A;
    Bad.Copies = 2;
    R.Change(Bad);
    QueueDialogAnswer(Bad);
    EXPECT_THROW(D.Execute(), EDialogError);
    ClearDialogAnswers();
    EXPECT_EQ(D.GetCopies(), 3);
    EXPECT_EQ(Printer()->GetCopies(), 3);
  }
  QueueCancelAnswer(TDialogKind::Print);
  EXPECT_FALSE(D.Execute());
  // No answer at all is an error, not a silent default.
  EXPECT_THROW(D.Execute(), EDialogError);
}

TEST_F(PrintingUse, SetupDialogsChoosePaperOrientationAndMargins) {
  TPrinterSetupDialog Setup(nullptr);
  TDialogAnswer A;
  A.Kind = TDialogKind::PrinterSetup;
  A.PaperName = "A4";
  A.Orientation = poLandscape;
  QueueDialogAnswer(A);
  ASSERT_TRUE(Setup.Execute());
  EXPECT_EQ(Printer()->GetOrientation(), poLandscape);
  EXPECT_EQ(Printer()->PageWidth(), 842);
  EXPECT_EQ(Printer()->PageHeight(), 595);
  A.PaperName = "no-such-paper";
  QueueDialogAnswer(A);
  EXPECT_THROW(Setup.Execute(), EDialogError);
  ClearDialogAnswers();
  EXPECT_EQ(Printer()->PageWidth(), 842);

  TPageSetupDialog Page(nullptr);
  Page.SetUnits(pmMillimeters);
  TDialogAnswer P;
  P.Kind = TDialogKind::PageSetup;
  P.PaperName = "A5";
  P.Orientation = poPortrait;
  P.Margins = TRect(1000, 1500, 1000, 1500);  // 0.01 mm
  QueueDialogAnswer(P);
  ASSERT_TRUE(Page.Execute());
  EXPECT_EQ(Page.GetMarginTop(), 1500);
  EXPECT_NEAR(Page.GetPageWidth(), 14800, 20);
  EXPECT_NEAR(Page.GetPageHeight(), 21000, 20);
  EXPECT_EQ(Printer()->GetOrientation(), poPortrait);
  // Margins wider than the sheet are refused; the printer keeps its paper.
  P.PaperName = "A4";
  P.Margins = TRect(11000, 0, 11000, 0);
  QueueDialogAnswer(P);
  EXPECT_THROW(Page.Execute(), EDialogError);
  EXPECT_EQ(Page.GetMarginTop(), 1500);
  EXPECT_EQ(Printer()->PageWidth(), 420);
}
