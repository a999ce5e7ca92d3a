// The grid printer: a grid of 300 rows and 30 columns printed to PDF (page
// count, column strips, titles, footers and text read back with poppler's
// tools, one page looked at as an image), the preview's pages and zoom, row
// heights with word wrap, footer placeholders and rows a filter hides.
#include <gtest/gtest.h>

#include <memory>
#include <cctype>
#include <cmath>

#include "../printing/PrintingSupport.h"
#include "../support/FormSupport.h"
#include "KxBrennConst.h"
#include "KxGridFilter.h"
#include "KxGridPreviewForm.h"
#include "KxGridPrinter.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "win/Windows.h"

using namespace kx;

namespace {

using printtest::TTempDir;

// Printing goes to the "PDF file" printer, into the test's folder.
struct GridPrinterTest : ::testing::Test {
  TTempDir Dir;
  TPrinter* Saved = nullptr;
  std::unique_ptr<TForm> Host;
  TStringGrid* Grid = nullptr;
  TKxGridPrinter* GP = nullptr;
  String Pdf;
  void SetUp() override {
    Saved = SetPrinter(new TPrinter);
    Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF file"));
    Pdf = Dir / "grid.pdf";
    Printer()->FileName = Pdf;
    Host.reset(CreateNewForm<TForm>(nullptr));
    Grid = new TStringGrid(Host.get());
    Grid->SetParent(Host.get());
    GP = new TKxGridPrinter(Host.get());
    GP->SetGrid(Grid);
  }
  void TearDown() override {
    Host.reset();
    delete SetPrinter(Saved);
  }
  // Rows x Cols printed cells "r<row>c<col>", headers "Col<col>", column 0
  // numbering the rows.
  void Fill(Integer Rows, Integer Cols) {
    Grid->SetColCount(Cols + 1);
    Grid->SetRowCount(Rows + 1);
    for (Integer C = 1; C <= Cols; ++C) Grid->SetCells(C, 0, "Col" + IntToStr(C));
    for (Integer R = 1; R <= Rows; ++R) {
      Grid->SetCells(0, R, IntToStr(R));
      for (Integer C = 1; C <= Cols; ++C) Grid->SetCells(C, R, "r" + IntToStr(R) + "c" + IntToStr(C));
    }
  }
  std::unique_ptr<TKxGridPreviewForm> PreviewForm() {
    auto P = std::make_unique<TKxGridPreviewForm>(nullptr);
    P->SetGridPrinter(GP);
    P->SetGrid(Grid);
    return P;
  }
  // How often Word stands in Text as a whole word (not inside a longer one).
  static Integer Occurrences(const std::string& Text, const std::string& Word) {
    auto Part = [](char Ch) { return std::isalnum(static_cast<unsigned char>(Ch)) != 0; };
    Integer N = 0;
    for (size_t P = Text.find(Word); P != std::string::npos; P = Text.find(Word, P + 1))
      if ((P == 0 || !Part(Text[P - 1])) && (P + Word.size() >= Text.size() || !Part(Text[P + Word.size()]))) ++N;
    return N;
  }
};

// The preview bitmap is 24-bit.
bool GridPreviewAllWhite(TBitmap* B) {
  for (Integer Y = 0; Y < B->GetHeight(); ++Y) {
    const auto* Row = static_cast<const unsigned char*>(B->ScanLine(Y));
    for (Integer I = 0; I < 3 * B->GetWidth(); ++I)
      if (Row[I] != 255) return false;
  }
  return true;
}

}  // namespace

TEST_F(GridPrinterTest, PrintsALargeGridInStripsOfPages) {
  Fill(300, 30);
  TKxPrintOptions* O = GP->GetPrintOptions();
  O->SetPageTitle("Inventory");
  O->SetJobTitle("grid job");
  O->SetBorderStyle(bsSingle);
  O->SetPageFooter("left|page|right");
  auto P = PreviewForm();
  const Integer Pages = P->PageCount();
  P->Print();
  ASSERT_TRUE(FileExists(Pdf));
  EXPECT_EQ(printtest::PdfInfo(Pdf, "Pages"), std::to_string(Pages)) << "counted and printed pages agree";
  ASSERT_EQ(Pages % 3, 0) << "three strips of equal length";
  const Integer PerStrip = Pages / 3;
  EXPECT_GT(PerStrip, 4);

  // pdftotext ends every page with a form feed.
  const std::string All = printtest::Run("pdftotext -layout '" + Pdf + "' -");
  std::vector<std::string> PageTexts;
  for (size_t Start = 0, Ff; (Ff = All.find('\f', Start)) != std::string::npos; Start = Ff + 1)
    PageTexts.push_back(All.substr(Start, Ff - Start));
  ASSERT_EQ(Integer(PageTexts.size()), Pages);
  for (Integer Page = 1; Page <= Pages; ++Page) {
    SCOPED_TRACE("page " + std::to_string(Page));
    const std::string& Text = PageTexts[size_t(Page - 1)];
    const Integer Strip = (Page - 1) / PerStrip + 1, InStrip = (Page - 1) % PerStrip + 1;
    EXPECT_EQ(Occurrences(Text, "Inventory"), 1);
    EXPECT_EQ(Occurrences(Text, "Page " + std::to_string(InStrip) + "-" + std::to_string(Strip)), 1);
    // Every page repeats the header row of its strip's columns.
    const Integer First = Strip == 1 ? 1 : Strip == 2 ? 13 : 25, Last = Strip == 3 ? 30 : First + 11;
    EXPECT_EQ(Occurrences(Text, "Col" + std::to_string(First)), 1);
    EXPECT_EQ(Occurrences(Text, "Col" + std::to_string(Last)), 1);
    EXPECT_EQ(Occurrences(Text, "Col" + std::to_string(Last + 1)), 0);
    EXPECT_EQ(Occurrences(Text, "Col" + std::to_string(First - 1)), 0);
  }
  // Every cell is printed once, column 0 never.
  for (Integer R : {1, 2, 150, 299, 300})
    for (Integer C : {1, 12, 13, 24, 25, 30}) {
      const std::string Cell = "r" + std::to_string(R) + "c" + std::to_string(C);
      EXPECT_EQ(Occurrences(All, Cell), 1) << Cell;
    }
  EXPECT_EQ(Occurrences(All, "r1c0"), 0);

  // The first page of the third strip: six columns with frames at the left,
  // white paper to their right; the title centred at the top.
  const auto Img = printtest::RenderPage(Pdf, 2 * PerStrip + 1, 50, Dir / "page");
  ASSERT_GT(Img.Width, 0);
  auto Dark = [&](Integer X0, Integer Y0, Integer X1, Integer Y1) {
    Integer N = 0;
    for (Integer Y = Y0; Y < Y1; ++Y)
      for (Integer X = X0; X < X1; ++X) N += vcl::GetRValue(vcl::ColorToRGB(Img.At(X, Y))) < 128;
    return N;
  };
  const Integer W = Img.Width, H = Img.Height;
  // Six columns of 65 screen pixels on a page 793 wide.
  const Integer TableRight = W * 6 * 65 / 793;
  EXPECT_GT(Dark(0, H / 10, TableRight, H * 8 / 10), 1000);
  EXPECT_EQ(Dark(TableRight + W / 40, H / 10, W, H * 8 / 10), 0);
  Integer Sum = 0, Count = 0;
  for (Integer Y = 0; Y < H / 80; ++Y)
    for (Integer X = 0; X < W; ++X)
      if (vcl::GetRValue(vcl::ColorToRGB(Img.At(X, Y))) < 128) Sum += X, ++Count;
  ASSERT_GT(Count, 0);
  EXPECT_NEAR(double(Sum) / Count, W / 2.0, W / 20.0);
}

TEST_F(GridPrinterTest, PreviewShowsTheCountedPages) {
  Fill(120, 30);
  auto P = PreviewForm();
  const Integer Pages = P->PageCount();
  ASSERT_EQ(Pages % 3, 0);
  TKxPrintOptions* O = GP->GetPrintOptions();
  // The page at printer size seen at screen resolution.
  P->UpdatePreview(P->PreviewBitmap()->Canvas());
  TBitmap* B = P->PreviewBitmap();
  EXPECT_EQ(B->GetWidth(), Printer()->PageWidth() * 96 / Printer()->GetResolution());
  EXPECT_EQ(B->GetHeight(), Printer()->PageHeight() * 96 / Printer()->GetResolution());
  EXPECT_FALSE(GridPreviewAllWhite(B));
  // The first page of the second strip holds the second strip's columns:
  // its header row starts with ink at the left like every first page, and a
  // page after the last is white.
  O->SetPreviewPage(Cardinal(Pages / 3 + 1));
  P->UpdatePreview(B->Canvas());
  EXPECT_FALSE(GridPreviewAllWhite(B));
  O->SetPreviewPage(Cardinal(Pages + 1));
  P->UpdatePreview(B->Canvas());
  EXPECT_TRUE(GridPreviewAllWhite(B));
}

TEST_F(GridPrinterTest, PreviewFormPicksPagesZoomsAndPrints) {
  Fill(60, 4);
  GP->GetPrintOptions()->SetPageTitle("Shown");
  bool Ran = false;
  Application->SetModalHook([&](TCustomForm* Form) {
    auto* P = dynamic_cast<TKxGridPreviewForm*>(Form);
    ASSERT_NE(P, nullptr);
    Ran = true;
    testsupport::Pump();
    EXPECT_EQ(P->Header->GetText(), "Shown");
    EXPECT_EQ(P->PreviewPage->GetMax(), P->PageCount());
    EXPECT_EQ(P->lblpages->GetText(), Format(RsOfd, {P->PageCount()}));
    TBitmap* B = P->PreviewBitmap();
    EXPECT_EQ(P->PreviewImage->Picture()->Width(), B->GetWidth());
    // A click on the image at full size shrinks it to 80%: each further
    // click enlarges by a quarter until it is above 80% again.
    auto ClickImage = [&] {
      AdvanceTickCount(2000);
      SimulateClick(testsupport::At(P->PreviewImage, 3, 3));
      testsupport::Pump();
    };
    P->Zoom(0.5);
    testsupport::Pump();
    EXPECT_EQ(P->PreviewImage->Picture()->Width(), std::lround(0.5 * B->GetWidth()));
    const Integer Bw = B->GetWidth();
    for (Integer Shown = Integer(std::lround(0.5 * Bw)); Shown <= std::lround(0.8 * Bw);) {
      Shown = Integer(std::lround(double(Shown) / 0.8));
      ClickImage();
      EXPECT_EQ(P->PreviewImage->Picture()->Width(), Shown);
    }
    ClickImage();
    EXPECT_EQ(P->PreviewImage->Picture()->Width(), Bw) << "back at full size";
    P->FullSize();
    EXPECT_EQ(P->PreviewImage->Picture()->Width(), P->ScrollBox1->ClientWidth());
    // Editing the options through the lists while Live is on.
    auto ClickAt = [&](TControl* C, TPoint Pt) {
      AdvanceTickCount(2000);
      SimulateClick(testsupport::At(C, Pt.X, Pt.Y));
      testsupport::Pump();
    };
    auto ClickItem = [&](TListBox* L, Integer Index) {
      L->SetTopIndex(Index);
      testsupport::Pump();
      const TRect R = L->ItemRect(Index);
      ClickAt(L, TPoint(R.Left + 5, (R.Top + R.Bottom) / 2));
      EXPECT_EQ(L->GetItemIndex(), Index);
    };
    ClickAt(P->cklive, TPoint(6, P->cklive->Height() / 2));
    EXPECT_TRUE(P->cklive->GetChecked());
    ClickItem(P->Margins, 6);  // HeaderSize
    EXPECT_EQ(P->Margin->GetMin(), 6);
    EXPECT_EQ(P->Margin->GetMax(), 72);
    EXPECT_EQ(P->Margin->GetPosition(), 14);
    ClickAt(P->Margin, TPoint(P->Margin->Width() / 2, 3));  // the upper arrow
    EXPECT_EQ(GP->GetPrintOptions()->GetHeaderSize(), 15u);
    ClickAt(P->PreviewPage, TPoint(P->PreviewPage->Width() / 2, 3));
    EXPECT_EQ(GP->GetPrintOptions()->GetPreviewPage(), 2u);
    ClickAt(P->PreviewPage, TPoint(P->PreviewPage->Width() / 2, P->PreviewPage->Height() - 3));
    EXPECT_EQ(GP->GetPrintOptions()->GetPreviewPage(), 1u);
    ClickItem(P->Headers, 1);  // FooterText
    EXPECT_EQ(P->Header->GetText(), RsPrintOptionsPageFooter);
    P->Header->SetText("only|page");
    EXPECT_EQ(GP->GetPrintOptions()->GetPageFooter(), "only|page");
    // The picture button picks the logo while "Logo" is selected.
    TBitmap Pic(8, 8);
    Pic.SaveToFile(Dir / "pic.bmp");
    ClickItem(P->Headers, 4);
    QueueFileAnswer(Dir / "pic.bmp");
    ClickAt(P->btnpic, TPoint(5, 5));
    EXPECT_EQ(GP->GetPrintOptions()->GetLogo(), Dir / "pic.bmp");
    EXPECT_EQ(P->Header->GetText(), Dir / "pic.bmp");
    EXPECT_EQ(PendingDialogAnswers(), 0);
    GP->GetPrintOptions()->SetLogo("");
    P->ckborders->SetChecked(false);
    EXPECT_EQ(GP->GetPrintOptions()->GetBorderStyle(), bsNone);
    AdvanceTickCount(2000);
    SimulateClick(testsupport::At(P->btnprint, 5, 5));
    testsupport::Pump();
    Form->Close();
  });
  EXPECT_TRUE(GP->Preview());
  Application->SetModalHook(nullptr);
  EXPECT_TRUE(Ran);
  ASSERT_TRUE(FileExists(Pdf));
  const std::string Text = printtest::PageText(Pdf, 1);
  EXPECT_EQ(Occurrences(Text, "Shown"), 1);
  EXPECT_EQ(Occurrences(Text, "only"), 1);
  EXPECT_EQ(Occurrences(Text, "r1c4"), 1);
  GP->SetGrid(nullptr);
  EXPECT_FALSE(GP->Preview());
}

TEST_F(GridPrinterTest, FooterPlaceholdersAreReplacedOncePerPart) {
  Fill(3, 2);
  TKxPrintOptions* O = GP->GetPrintOptions();
  O->SetDateFormat("yyyy-mm-dd");
  O->SetTimeFormat("hh'h'nn");
  O->SetPageFooter("date date|page page|time time|page");
  const TDateTime Before = Now();
  PreviewForm()->Print();
  const TDateTime After = Now();
  const std::string Text = printtest::PageText(Pdf, 1);
  EXPECT_EQ(Occurrences(Text, "date"), 1);
  EXPECT_EQ(Occurrences(Text, "page"), 1);
  EXPECT_EQ(Occurrences(Text, "time"), 1);
  EXPECT_EQ(Occurrences(Text, "Page 1"), 1) << "no strip suffix with one strip; a fourth part is left out";
  EXPECT_TRUE(Text.find(FormatDateTime("yyyy-mm-dd", Before)) != std::string::npos ||
              Text.find(FormatDateTime("yyyy-mm-dd", After)) != std::string::npos)
      << Text;
  EXPECT_TRUE(Text.find(FormatDateTime("hh'h'nn", Before)) != std::string::npos ||
              Text.find(FormatDateTime("hh'h'nn", After)) != std::string::npos)
      << Text;
}

TEST_F(GridPrinterTest, RowHeightsWrapNumbersAndHiddenRows) {
  Fill(8, 2);
  Grid->SetCells(1, 5, "one two three four five six seven eight nine ten eleven");
  Grid->SetCells(2, 3, "12.5");
  Grid->SetCells(2, 4, "12.5x");
  auto P = PreviewForm();
  P->UpdateRowHeights();
  const Integer Def = Grid->GetDefaultRowHeight();
  for (Integer R = 1; R <= 8; ++R) {
    SCOPED_TRACE(R);
    if (R == 5) {
      EXPECT_GT(P->RowHeights()[5], 2 * Def);
    } else {
      EXPECT_EQ(P->RowHeights()[size_t(R)], Def);
    }
  }
  GP->SetWordWrap(false);
  P->UpdateRowHeights();
  EXPECT_EQ(P->RowHeights()[5], Def);
  GP->SetWordWrap(true);
  // Rows a filter hides are not printed.
  TKxGridFilter Filter(nullptr);
  Filter.SetGrid(Grid);
  Filter.Filter("[Col1] <> \"r2c1\"");
  GP->SetNumberFormat("%.3f");
  P->Print();
  const std::string Text = printtest::PageText(Pdf, 1);
  EXPECT_EQ(Occurrences(Text, "r2c2"), 0);
  EXPECT_EQ(Occurrences(Text, "r8c2"), 1);
  EXPECT_NE(Text.find("12.500"), std::string::npos) << Text;
  EXPECT_NE(Text.find("12.5x"), std::string::npos) << "not a number: printed as it is";
  // A format that takes no number is refused when set.
  EXPECT_THROW(GP->SetNumberFormat("%s and %s"), Exception);
  EXPECT_EQ(GP->GetNumberFormat(), "%.3f");
}

TEST_F(GridPrinterTest, LogoLandscapeAndRowsTallerThanAPage) {
  Fill(6, 3);
  // A cell of so many words that its row is taller than a page.
  String Long;
  for (Integer I = 0; I < 900; ++I) Long += "word ";
  Grid->SetCells(2, 3, Long);
  TBitmap Logo(40, 30);
  Logo.SetPixelFormat(pf24bit);
  Logo.Canvas()->Brush()->SetColor(clRed);
  Logo.Canvas()->FillRect(TRect(0, 0, 40, 30));
  Logo.SaveToFile(Dir / "logo.bmp");
  TKxPrintOptions* O = GP->GetPrintOptions();
  O->SetLogo(Dir / "logo.bmp");
  O->SetOrientation(poLandscape);
  O->SetMarginLeft(50);
  O->SetMarginTop(40);
  auto P = PreviewForm();
  const Integer Pages = P->PageCount();
  EXPECT_EQ(Pages, 3) << "rows 1-2, the tall row alone, rows 4-6";
  P->Print();
  EXPECT_EQ(printtest::PdfInfo(Pdf, "Pages"), std::to_string(Pages));
  std::string All = printtest::Run("pdftotext -layout '" + Pdf + "' -");
  for (Integer R = 1; R <= 6; ++R) EXPECT_EQ(Occurrences(All, "r" + std::to_string(R) + "c1"), 1) << R;
  // Landscape: wider than high; the red logo at the top left margins.
  const auto Img = printtest::RenderPage(Pdf, 1, 48, Dir / "land");
  ASSERT_GT(Img.Width, Img.Height);
  // At 48 dpi a screen pixel is half a pixel: the logo spans x 25..45, y 20..35.
  EXPECT_TRUE(printtest::Near(Img.At(35, 27), clRed)) << std::hex << Img.At(35, 27);
  EXPECT_TRUE(printtest::Near(Img.At(20, 27), clWhite));
  EXPECT_TRUE(printtest::Near(Img.At(35, 16), clWhite));
  // A logo that is not there: no logo, no error.
  O->SetLogo(Dir / "missing.bmp");
  EXPECT_EQ(P->PageCount(), 3);
  // Nothing but column 0: nothing to print, no job.
  std::filesystem::remove(std::string(Pdf));
  Grid->SetColCount(1);
  EXPECT_EQ(P->PageCount(), 0);
  P->Print();
  EXPECT_FALSE(FileExists(Pdf));
}

TEST_F(GridPrinterTest, GridAndPrinterFreedUnderThePreview) {
  Fill(2, 2);
  auto P = PreviewForm();
  delete Grid;
  EXPECT_EQ(P->GetGrid(), nullptr);
  EXPECT_EQ(GP->GetGrid(), nullptr);
  EXPECT_EQ(P->PageCount(), 0);
  P->Print();
  EXPECT_FALSE(FileExists(Pdf));
  delete GP;
  EXPECT_EQ(P->GetGridPrinter(), nullptr);
}
