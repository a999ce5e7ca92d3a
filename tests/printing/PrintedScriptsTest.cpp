// Printed text in scripts the chosen font lacks: the page embeds the
// fallback fonts that hold them, and poppler reads the words back.
#include "PrintingSupport.h"
#include "vcl/Printers.h"

using namespace vcl;
using namespace printtest;

TEST(PrintedScripts, FallbackFontsAreEmbeddedAndTheWordsReadBack) {
  const char* Words[] = {"日本語", "한국어", "中文", "עברית", "Latin", "العربية", "हिन्दी", "\xF0\x9F\x98\x80"};
  TTempDir Dir;
  TPrinter P;
  TDeviceMode M;
  M.PaperName = "A4";
  M.Resolution = 150;
  P.SetPrinter("PDF file", "", Dir / "scripts.pdf", M);
  P.BeginDoc();
  TCanvas* C = P.Canvas();
  C->Font()->SetName("Tahoma");
  C->Font()->SetSize(14);
  Integer Y = 20;
  for (const char* W : Words) {
    C->TextOut(30, Y, W);
    Y += C->TextHeight(W) + 10;
  }
  P.EndDoc();
  const std::string Fonts = printtest::Run("pdffonts '" + Dir / "scripts.pdf" + "'");
  EXPECT_NE(Fonts.find("DroidSansFallback"), std::string::npos) << Fonts;
  EXPECT_NE(Fonts.find("LiberationSans"), std::string::npos) << Fonts;
  EXPECT_NE(Fonts.find("FreeSans"), std::string::npos) << Fonts;  // Devanagari
  // Two heading lines, then the chosen font and one for each of Chinese
  // and Japanese, Korean, Arabic and Devanagari at least.
  EXPECT_GE(std::count(Fonts.begin(), Fonts.end(), '\n'), 2 + 5) << Fonts;
  const std::string Text = PageText(Dir / "scripts.pdf", 1);
  for (const char* W : Words) {
    // The text behind the glyphs: Arabic letters, not their joined forms;
    // right-to-left words in reading order.
    EXPECT_NE(Text.find(W), std::string::npos) << W << " in " << Text;
  }
}
