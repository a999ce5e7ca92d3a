// The CSV table against other writers of its file (a second table, a
// read-only file, a file that vanished) and values with blanks; the grid
// printer's emptied texts through a form file, wrapped cells with padding,
// logos that cannot be read and option values beyond any page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "../formfiles/FormStreamSupport.h"
#include "../printing/PrintingSupport.h"
#include "KxCSVBaseControls.h"
#include "KxGridPreviewForm.h"
#include "KxGridPrinter.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"

using namespace kx;

namespace {

using printtest::TTempDir;

void RvCsvWrite(const std::string& Name, const std::string& Text) { std::ofstream(Name, std::ios::binary) << Text; }

std::string RvCsvRead(const std::string& Name) { return printtest::ReadFile(Name); }

std::vector<String> RvCsvValues(TKxCSVBase* T) {
  TStringList L;
  T->RecordGet(&L, false);
  std::vector<String> V;
  for (Integer I = 0; I < L.Count(); ++I) V.push_back(L[I]);
  return V;
}

const char* const RvCsvStart = "A,B\r\n1,2\r\n";

}  // namespace

TEST(ReviewCSVTable, TwoTablesOnOneFileLoseNoRecord) {
  TTempDir Dir;
  const String Name = Dir / "two.csv";
  RvCsvWrite(Name, RvCsvStart);
  TKxCSVBase T(nullptr), U(nullptr);
  T.DataBaseOpen(Name);
  U.DataBaseOpen(Name);
  T.RecordNew();
  // The second table's copy is out of date: writing it would drop the
  // first table's record.
  EXPECT_THROW(U.RecordNew(), EKxCSVError);
  EXPECT_EQ(RvCsvRead(Name), "A,B\r\n1,2\r\n-,-\r\n");
  EXPECT_EQ(U.LineCount(), 2);
  EXPECT_EQ(U.Cursor(), 1);
  TStringList L;
  L.Add("A=9");
  EXPECT_THROW(U.RecordSet(&L, true), EKxCSVError);
  EXPECT_THROW(U.RecordDelete(), EKxCSVError);
  EXPECT_EQ(RvCsvValues(&U), (std::vector<String>{"1", "2"}));
  EXPECT_EQ(RvCsvRead(Name), "A,B\r\n1,2\r\n-,-\r\n");
  // Opened again, it sees and keeps the other's record; the first table's
  // own writes go on as long as nobody else wrote.
  U.DataBaseOpen(Name);
  U.RecordSet(&L, true);
  EXPECT_EQ(RvCsvRead(Name), "A,B\r\n9,2\r\n-,-\r\n");
  EXPECT_THROW(T.RecordDelete(), EKxCSVError);
  T.DataBaseOpen(Name);
  T.RecordLast();
  T.RecordDelete();
  T.RecordNew();
  T.RecordPost();
  EXPECT_EQ(RvCsvRead(Name), "A,B\r\n9,2\r\n-,-\r\n");
  // A file that vanished is written again whole.
  ::unlink(Name.c_str());
  T.RecordFirst();
  T.RecordSet(&L, true);
  EXPECT_EQ(RvCsvRead(Name), "A,B\r\n9,2\r\n-,-\r\n");
}

TEST(ReviewCSVTable, ReadOnlyFileIsNotRewritten) {
  TTempDir Dir;
  const String Name = Dir / "ro.csv";
  RvCsvWrite(Name, RvCsvStart);
  TKxCSVBase T(nullptr);
  T.DataBaseOpen(Name);
  ::chmod(Name.c_str(), 0444);
  EXPECT_THROW(T.RecordNew(), EKxCSVError);
  EXPECT_EQ(T.LineCount(), 2);
  EXPECT_EQ(T.Cursor(), 1);
  TStringList F;
  F.SetCommaText("A,C");
  EXPECT_THROW(T.SetCSVFieldNames(&F), EKxCSVError);
  EXPECT_EQ(T.GetCSVFileName(), Name);
  EXPECT_EQ(T.Cursor(), 1);
  EXPECT_THROW(T.DataBaseCreate(Name, &F, false, false), EKxCSVError);
  EXPECT_EQ(RvCsvRead(Name), RvCsvStart);
  struct stat St;
  ASSERT_EQ(::stat(Name.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0444u);
  ::chmod(Name.c_str(), 0644);
  T.RecordNew();
  EXPECT_EQ(RvCsvRead(Name), "A,B\r\n1,2\r\n-,-\r\n");
}

// Blanks around commas are skipped on reading; values the table writes
// with blanks at their ends (or made of blanks) are quoted and come back.
TEST(ReviewCSVTable, ValuesWithBlanksComeBackUnchanged) {
  const std::vector<String> Values = {" lead", "trail ", "  ", "", "\t", " two  words ", "a\rb", "x ,y"};
  TTempDir Dir;
  const String Name = Dir / "b.csv";
  String Header;
  for (size_t I = 0; I < Values.size(); ++I) Header += (I ? ",F" : "F") + IntToStr(Integer(I));
  RvCsvWrite(Name, Header + "\r\n");
  TKxCSVBase T(nullptr);
  T.DataBaseOpen(Name);
  T.RecordNew();
  TStringList L;
  for (const String& V : Values) L.Add(V);
  T.RecordSet(&L, false);
  TKxCSVBase Back(nullptr);
  Back.DataBaseOpen(Name);
  EXPECT_EQ(RvCsvValues(&Back), Values) << RvCsvRead(Name);
}

TEST(ReviewGridPrinter, EmptiedTextsSurviveAFormFile) {
  RegisterClasses({TKxGridPrinter::StaticClass()});
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* GP = new TKxGridPrinter(F.get());
    GP->SetName("GP");
    TKxPrintOptions* O = GP->GetPrintOptions();
    O->SetPageFooter("");
    O->SetDateFormat("");
    O->SetTimeFormat("");
    GP->SetNumberFormat("");
    auto* Kept = new TKxGridPrinter(F.get());
    Kept->SetName("Kept");
    Kept->GetPrintOptions()->SetPageFooter("a|b");
    auto Copy = formfiles::ReadBack<TForm>(F.get(), AsText);
    auto* GP2 = dynamic_cast<TKxGridPrinter*>(Copy->FindComponent("GP"));
    auto* Kept2 = dynamic_cast<TKxGridPrinter*>(Copy->FindComponent("Kept"));
    ASSERT_NE(GP2, nullptr);
    ASSERT_NE(Kept2, nullptr);
    EXPECT_EQ(GP2->GetPrintOptions()->GetPageFooter(), "");
    EXPECT_EQ(GP2->GetPrintOptions()->GetDateFormat(), "");
    EXPECT_EQ(GP2->GetPrintOptions()->GetTimeFormat(), "");
    EXPECT_EQ(GP2->GetNumberFormat(), "");
    EXPECT_EQ(Kept2->GetPrintOptions()->GetPageFooter(), "a|b");
    EXPECT_EQ(Kept2->GetPrintOptions()->GetDateFormat(), RsPrintOptionsDateFormat);
    EXPECT_EQ(Kept2->GetNumberFormat(), "%.2f");
  }
}

// ---------------------------------------------------------------------------
// The grid printer: printed to the "PDF file" printer
// ---------------------------------------------------------------------------
namespace {

struct ReviewGridPrint : ::testing::Test {
  TTempDir Dir;
  TPrinter* Saved = nullptr;
  std::unique_ptr<TForm> Host;
  TStringGrid* Grid = nullptr;
  TKxGridPrinter* GP = nullptr;
  std::unique_ptr<TKxGridPreviewForm> P;
  String Pdf;
  void SetUp() override {
    Saved = SetPrinter(new TPrinter);
    Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF file"));
    Pdf = Dir / "review.pdf";
    Printer()->FileName = Pdf;
    Host.reset(CreateNewForm<TForm>(nullptr));
    Grid = new TStringGrid(Host.get());
    Grid->SetParent(Host.get());
    Grid->SetColCount(3);
    Grid->SetRowCount(4);
    Grid->SetCells(1, 0, "Head");
    Grid->SetCells(2, 0, "Other");
    for (Integer R = 1; R < 4; ++R) Grid->SetCells(1, R, "cell" + IntToStr(R));
    GP = new TKxGridPrinter(Host.get());
    GP->SetGrid(Grid);
    P = std::make_unique<TKxGridPreviewForm>(nullptr);
    P->SetGridPrinter(GP);
    P->SetGrid(Grid);
  }
  void TearDown() override {
    P.reset();
    Host.reset();
    delete SetPrinter(Saved);
  }
  String PdfText() { return printtest::Run("pdftotext -layout '" + Pdf + "' -"); }
};

}  // namespace

// Wrapped cells are drawn indented by the padding: the row must be as tall
// as the text wrapped in what is left, or its last lines run into the next
// row and are cut off.
TEST_F(ReviewGridPrint, WrappedCellsFitTheirPaddedWidth) {
  Grid->SetColWidths(1, 120);
  Grid->SetCells(1, 1, "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda");
  Grid->SetCells(1, 2, "next");
  TKxPrintOptions* O = GP->GetPrintOptions();
  P->UpdatePreview(P->PreviewBitmap()->Canvas());
  const Integer Plain = P->RowHeights()[1];
  O->SetLeftpadding(60);
  P->UpdatePreview(P->PreviewBitmap()->Canvas());
  EXPECT_GT(P->RowHeights()[1], Plain) << "the preview measures the rows again";
  P->Print();
  const std::string Text = PdfText();
  for (const char* W : {"alpha", "theta", "iota", "kappa", "lambda"})
    EXPECT_NE(Text.find(W), std::string::npos) << W << "\n" << Text;
  const size_t Next = Text.find("next");
  ASSERT_NE(Next, std::string::npos);
  EXPECT_GT(Next, Text.find("lambda")) << Text;
  const size_t Eol = Text.find('\n', Next), Bol = Text.rfind('\n', Next);
  EXPECT_EQ(Trim(Text.substr(Bol + 1, Eol - Bol - 1)), "next") << "the next row is not overprinted";
}

TEST_F(ReviewGridPrint, UnreadableLogoLeavesThePreviewUsable) {
  const Integer Pages = P->PageCount();
  TKxPrintOptions* O = GP->GetPrintOptions();
  RvCsvWrite(Dir / "bad.bmp", "BM this is no bitmap");
  TBitmap Empty;
  Empty.SetPixelFormat(pf24bit);
  Empty.SaveToFile(Dir / "empty.bmp");
  for (const char* Name : {"bad.bmp", "empty.bmp"}) {
    SCOPED_TRACE(Name);
    O->SetLogo(Dir / Name);
    EXPECT_EQ(P->PageCount(), Pages);
    EXPECT_NO_THROW(P->UpdatePreview(P->PreviewBitmap()->Canvas()));
    // The preview opens, so that the logo can be corrected there.
    bool Shown = false;
    Application->SetModalHook([&](TCustomForm* Form) {
      Shown = true;
      Form->Close();
    });
    EXPECT_NO_THROW(GP->Preview());
    Application->SetModalHook(nullptr);
    EXPECT_TRUE(Shown);
  }
  // A picture of no pixels prints without a logo; a damaged one raises
  // and leaves no printed file.
  P->Print();
  EXPECT_TRUE(FileExists(Pdf));
  std::filesystem::remove(std::string(Pdf));
  O->SetLogo(Dir / "bad.bmp");
  EXPECT_THROW(P->Print(), Exception);
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_FALSE(FileExists(Pdf));
}

// Margins, padding and font sizes set from code or a form file may be any
// Cardinal: the layout stays within Integer (the sanitizer stops the run
// otherwise) and lays the pages out as at the largest sensible value.
TEST_F(ReviewGridPrint, OptionsBeyondAnyPageStayInRange) {
  TKxPrintOptions* O = GP->GetPrintOptions();
  auto SetAll = [&](Cardinal V, Cardinal Size) {
    O->SetMarginTop(V);
    O->SetMarginLeft(V);
    O->SetMarginRight(V);
    O->SetMarginBottom(V);
    O->SetPageTitleMargin(V);
    O->SetLeftpadding(V);
    O->SetHeaderSize(Size);
    O->SetFooterSize(Size);
  };
  O->SetPageTitle("T");
  SetAll(32767, 1000);
  const Integer Pages = P->PageCount();
  for (Cardinal V : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(V);
    SetAll(V, V);
    EXPECT_EQ(P->PageCount(), Pages);
    P->UpdatePreview(P->PreviewBitmap()->Canvas());
    P->Print();
  }
  EXPECT_EQ(printtest::PdfInfo(Pdf, "Pages"), std::to_string(Pages));
}
