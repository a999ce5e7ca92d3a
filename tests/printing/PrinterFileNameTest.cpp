// Where the PDF file printer writes when no file name is set, what a canvas
// used between documents leaves in the next one, and settings refused while
// a document is printed.
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "PrintingSupport.h"
#include "vcl/Printers.h"

using namespace vcl;
using namespace printtest;

namespace {

// Runs in a folder of its own, so the name made from the title lands there.
struct TInFolder {
  TTempDir Dir;
  std::filesystem::path Was = std::filesystem::current_path();
  TInFolder() { std::filesystem::current_path(Dir.Path / ""); }
  ~TInFolder() { std::filesystem::current_path(Was); }
};

}  // namespace

TEST(PrinterFileName, TitleNamesAFileInTheCurrentFolderOnly) {
  TInFolder Here;
  std::filesystem::create_directory(Here.Dir / "inner");
  std::filesystem::current_path(Here.Dir / "inner");
  struct {
    const char* Title;
    const char* File;  // in the current folder
  } Cases[] = {
      {"Report 2026", "Report 2026.pdf"},
      {"../escaped", ".._escaped.pdf"},
      {"/tmp/kx-abs", "_tmp_kx-abs.pdf"},
      {"..", "...pdf"},
      {"line\nbreak", "line_break.pdf"},
      {"", "document.pdf"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Title);
    TPrinter P;
    P.SetPrinterIndex(P.Printers()->IndexOf("PDF file"));
    P.Title = C.Title;
    P.BeginDoc();
    P.Canvas()->TextOut(100, 100, "Where am I");
    P.EndDoc();
    EXPECT_EQ(P.LastOutput(), C.File);
    EXPECT_TRUE(std::filesystem::exists(Here.Dir / ("inner/" + std::string(C.File))));
  }
  // Nothing was written beside the folder or at an absolute path.
  EXPECT_FALSE(std::filesystem::exists(Here.Dir / "escaped.pdf"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/kx-abs.pdf"));
}

TEST(PrinterFileName, CanvasUsedBetweenDocumentsLeavesNothingInTheNext) {
  TTempDir Dir;
  TPrinter P;
  P.SetPrinterIndex(P.Printers()->IndexOf("PDF file"));
  P.FileName = Dir / "first.pdf";
  P.BeginDoc();
  TCanvas* C = P.Canvas();
  C->TextOut(100, 100, "First document");
  P.EndDoc();
  C->TextOut(100, 200, "Stray after the end");  // the same canvas, between documents
  P.BeginDoc();
  P.Abort();
  C->TextOut(100, 300, "Stray after abort");
  P.FileName = Dir / "second.pdf";
  P.BeginDoc();
  P.Canvas()->TextOut(100, 100, "Second document");
  P.EndDoc();
  EXPECT_EQ(PdfInfo(Dir / "second.pdf", "Pages"), "1");
  std::string Text = PageText(Dir / "second.pdf", 1);
  EXPECT_NE(Text.find("Second document"), std::string::npos);
  EXPECT_EQ(Text.find("Stray"), std::string::npos);
  EXPECT_EQ(PageText(Dir / "first.pdf", 1).find("Stray"), std::string::npos);
}

TEST(PrinterFileName, SettingsRefusedWhilePrintingLoseNoPage) {
  TTempDir Dir;
  TPrinter P;
  P.SetPrinterIndex(P.Printers()->IndexOf("PDF file"));
  P.FileName = Dir / "kept.pdf";
  P.BeginDoc();
  P.Canvas()->TextOut(100, 100, "Page one stays");
  const Integer Width = P.PageWidth();
  TDeviceMode Mode;
  Mode.PaperName = "A3";
  EXPECT_THROW(P.SetPrinterIndex(0), EPrinter);
  EXPECT_THROW(P.SetPrinter("PDF file", "", "", Mode), EPrinter);
  EXPECT_THROW(P.SetCopies(2), EPrinter);
  EXPECT_THROW(P.Refresh(), EPrinter);
  EXPECT_TRUE(P.Printing());
  EXPECT_EQ(P.PageWidth(), Width);
  P.NewPage();
  P.Canvas()->TextOut(100, 100, "Page two stays");
  P.EndDoc();
  EXPECT_THROW(P.EndDoc(), EPrinter);
  EXPECT_THROW(P.Abort(), EPrinter);
  EXPECT_EQ(PdfInfo(Dir / "kept.pdf", "Pages"), "2");
  EXPECT_NE(PageText(Dir / "kept.pdf", 2).find("Page two stays"), std::string::npos);
}
