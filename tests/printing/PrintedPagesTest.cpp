// Printed pages checked with poppler: text fitted with TextWidth stays on the
// sheet at every resolution, text that is not UTF-8 neither blanks its page
// nor fails the document, stretched bitmaps stay sharp, the canvas keeps its
// font size over BeginDoc, and a refused dialog answer changes nothing.
#include <cstring>
#include <memory>
#include <sstream>

#include "PrintingSupport.h"
#include "vcl/Dialogs.h"
#include "vcl/Printers.h"

using namespace vcl;
using namespace printtest;

namespace {

std::unique_ptr<TPrinter> PagesPrinter(const String& File, Integer Resolution, const String& Paper = "A4") {
  auto P = std::make_unique<TPrinter>();
  TDeviceMode M;
  M.PaperName = Paper;
  M.Resolution = Resolution;
  P->SetPrinter("PDF file", "", File, M);
  return P;
}

// The words pdftotext finds with their boxes (in points).
struct TWordBox {
  std::string Word;
  double XMin, YMin, XMax, YMax;
};
std::vector<TWordBox> WordBoxes(const std::string& Pdf, const std::string& Html) {
  Run("pdftotext -bbox '" + Pdf + "' '" + Html + "'");
  std::vector<TWordBox> Out;
  std::istringstream In(ReadFile(Html));
  std::string Line;
  while (std::getline(In, Line)) {
    size_t W = Line.find("<word ");
    if (W == std::string::npos) continue;
    TWordBox B{};
    auto Num = [&](const char* Key) {
      size_t K = Line.find(std::string(Key) + "=\"", W);
      return K == std::string::npos ? -1.0 : std::stod(Line.substr(K + std::strlen(Key) + 2));
    };
    B.XMin = Num("xMin");
    B.YMin = Num("yMin");
    B.XMax = Num("xMax");
    B.YMax = Num("yMax");
    size_t Open = Line.find('>', W), Close = Line.find("</word>", W);
    if (Open != std::string::npos && Close != std::string::npos) B.Word = Line.substr(Open + 1, Close - Open - 1);
    Out.push_back(B);
  }
  return Out;
}

}  // namespace

TEST(PrintedPages, TextFittedWithTextWidthStaysOnTheSheet) {
  for (Integer Ppi : {72, 150, 300}) {
    SCOPED_TRACE(Ppi);
    TTempDir Dir;
    auto P = PagesPrinter(Dir / "fit.pdf", Ppi);
    P->BeginDoc();
    TCanvas* C = P->Canvas();
    C->Font()->SetName("DejaVu Sans");
    C->Font()->SetSize(11);
    const Integer Right = P->PageWidth(), LineH = C->TextHeight("Wg") + 2;
    // Lines filled with words up to the sheet's right edge, as a text
    // control lays them out.
    const char* Words[] = {"justified", "paragraphs", "overflow", "when", "glyphs", "outgrow", "measures", "wmw"};
    Integer Count = 0, Y = 0;
    for (Integer Line = 0; Line < 30; ++Line, Y += LineH) {
      String Text;
      for (Integer K = 0;; ++K) {
        String Next = Text + (Text.empty() ? "" : " ") + Words[(Line + K) % 8] + std::to_string(Count + K);
        if (C->TextWidth(Next) > Right) {
          Count += K;
          break;
        }
        Text = Next;
      }
      C->TextOut(0, Y, Text);
    }
    P->EndDoc();
    double SheetPt = Right * 72.0 / Ppi;
    auto Boxes = WordBoxes(Dir / "fit.pdf", Dir / "fit.html");
    ASSERT_EQ(Integer(Boxes.size()), Count);  // no word lost past the edge
    for (const auto& B : Boxes) EXPECT_LE(B.XMax, SheetPt + 0.5) << B.Word;
  }
}

TEST(PrintedPages, TextThatIsNotUtf8PrintsAsLatin1) {
  TTempDir Dir;
  auto P = PagesPrinter(Dir / "latin.pdf", 72, "A5");
  P->Title = "Caf\xe9 menu";
  P->BeginDoc();
  P->Canvas()->Font()->SetName("DejaVu Sans");
  P->Canvas()->TextOut(20, 20, "Caf\xe9 au lait");
  P->Canvas()->TextOut(20, 60, "What follows");
  P->EndDoc();
  std::string Text = PageText(Dir / "latin.pdf", 1);
  EXPECT_NE(Text.find("Café au lait"), std::string::npos) << Text;
  EXPECT_NE(Text.find("What follows"), std::string::npos) << Text;
  EXPECT_EQ(PdfInfo(Dir / "latin.pdf", "Title"), "Café menu");
}

TEST(PrintedPages, StretchedBitmapsStaySharp) {
  TTempDir Dir;
  auto P = PagesPrinter(Dir / "sharp.pdf", 72, "A5");
  P->BeginDoc();
  TBitmap Bmp(2, 1);
  Bmp.Canvas()->Pixels[0][0] = clBlack;
  Bmp.Canvas()->Pixels[1][0] = clWhite;
  P->Canvas()->StretchDraw(TRect(0, 0, 200, 100), &Bmp);
  P->EndDoc();
  TRenderedPage Page = RenderPage(Dir / "sharp.pdf", 1, 72, Dir / "sharp");
  ASSERT_GT(Page.Width, 200);
  // As the canvas stretches it: two blocks, no ramp between them.
  EXPECT_EQ(Page.At(96, 50), clBlack);
  EXPECT_EQ(Page.At(104, 50), clWhite);
}

TEST(PrintedPages, BeginDocKeepsTheFontSize) {
  TTempDir Dir;
  auto P = PagesPrinter(Dir / "size.pdf", 300, "A5");
  P->Canvas()->Font()->SetSize(20);
  P->Canvas()->Font()->SetName("Liberation Serif");
  P->BeginDoc();
  EXPECT_EQ(P->Canvas()->Font()->GetSize(), 20);
  EXPECT_EQ(P->Canvas()->Font()->GetName(), "Liberation Serif");
  // 20 points at 300 pixels an inch.
  EXPECT_NEAR(-P->Canvas()->Font()->GetHeight(), 83, 1);
  P->EndDoc();
}

TEST(PrintedPages, RefusedSetupAnswerChangesNothing) {
  TPrinter* Old = SetPrinter(new TPrinter);
  struct TPutBack {
    TPrinter* Old;
    ~TPutBack() { delete SetPrinter(Old); }
  } PutBack{Old};
  TTempDir Dir;
  TDeviceMode M;
  M.PaperName = "A5";
  M.Resolution = 150;
  Printer()->SetPrinter("PDF file", "", Dir / "x.pdf", M);
  const Integer W = Printer()->PageWidth(), Res = Printer()->GetResolution();
  TPrinterSetupDialog Setup(nullptr);
  TDialogAnswer A;
  A.Kind = TDialogKind::PrinterSetup;
  A.PrinterIndex = -1;  // chooses the default again, which resets the paper ...
  A.PaperName = "no-such-paper";  // ... before this is refused
  QueueDialogAnswer(A);
  EXPECT_THROW(Setup.Execute(), EDialogError);
  ClearDialogAnswers();
  EXPECT_EQ(Printer()->PageWidth(), W);
  EXPECT_EQ(Printer()->GetResolution(), Res);
}
