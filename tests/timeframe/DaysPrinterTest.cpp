// The schedule printers: a week of appointments printed to the PDF file
// printer and saved as EMF pages, the document's states, margins and
// units, and aborts in the middle of building or printing.
#include <filesystem>

#include "KxTFDays.h"
#include "PrintingSupport.h"
#include "TimeframeTestSupport.h"
#include "PdfPrinterSupport.h"

using namespace tftest;
using namespace printtest;

namespace {

constexpr TDateTime Monday = 45012;  // 2023-03-27

// The global printer replaced by the PDF file printer on an A4 sheet at 72
// pixels per inch (595 x 842 pixels, one pixel a point of the PDF).
class PrinterFixture : public ::testing::Test {
 protected:
  PrinterFixture() : Clock(At(2023, 3, 27, 9)) {
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
  }
  ~PrinterFixture() override {
    D.reset();
    M.reset();
  }

  // A day printer of a week of "Room" (one column a day, two columns a
  // page) from 08:00 to 18:00 in one-hour rows, lengths in pixels; every
  // day has "Meeting day N" from 09:00 to 11:00.
  void MakeWeek() {
    for (int I = 0; I < 7; ++I)
      Store.Add("A" + IntToStr(I), "Room", Monday + I + Hm(9), Monday + I + Hm(11),
                "Meeting day " + IntToStr(I + 1));
    D = std::make_unique<TKxTFDaysPrinter>(nullptr);
    D->SetScheduleManager(M.get());
    D->SetMeasure(pmPixels);
    D->SetGranularity(60);
    D->SetGridStartTime(Hm(8));
    D->SetGridEndTime(Hm(18));
    D->SetRowHdrWidth(60);
    D->SetColHdrHeight(30);
    D->SetShowText(true);
    D->GetApptAttr()->SetColor(clLime);
    D->GetApptAttr()->GetFont()->SetName("DejaVu Sans");
    D->GetApptAttr()->GetFont()->SetSize(10);
    D->GetPageLayout()->SetColsPerPage(2);
    D->SetDateFormat("yyyy-mm-dd");
    for (int I = 0; I < 7; ++I) D->GetCols()->Add()->SetSchedule("Room", Monday + I);
  }

  static TDateTime Hm(Word H, Word N = 0) { return EncodeTime(H, N, 0, 0); }

  TTempDir Dir;
  std::string Pdf = Dir / "week.pdf";
  PdfPrinterScope Sheet{Pdf};
  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
  std::unique_ptr<TKxTFDaysPrinter> D;
};

// Page geometry of MakeWeek on A4 at 72 pixels per inch: the body starts
// one pixel down; columns are (595 - 60) / 2 wide, rows (842 - 30) / 10 high.
constexpr int ColW = 267, RowH = 81, X0 = 60, Y0 = 1 + 30;

TEST_F(PrinterFixture, AWeekPrintsToPdfWithItsTextsAndColours) {
  MakeWeek();
  EXPECT_EQ(D->GetColor(), clWhite);  // paper is not black
  D->Prepare();
  EXPECT_EQ(D->State(), spsFinished);
  ASSERT_EQ(D->GetPageCount(), 4);
  EXPECT_EQ(D->GetPageInfo(1).PageColWidth, ColW);
  EXPECT_EQ(D->GetPageInfo(1).PageRowHeight, RowH);
  const TKxTFDaysPageInfo& I = D->GetPageInfo(4);
  EXPECT_EQ(I.StartCol, 6);
  EXPECT_EQ(I.EndCol, 6);
  EXPECT_EQ(I.PageColWidth, 595 / 2);  // no row headers on the later bands
  EXPECT_FALSE(I.ShowRowHdr);
  D->Print();
  ASSERT_EQ(PdfInfo(Pdf, "Pages"), "4");

  const std::string Expected[4][2] = {
      {"Meeting day 1", "Meeting day 2"}, {"Meeting day 3", "Meeting day 4"},
      {"Meeting day 5", "Meeting day 6"}, {"Meeting day 7", ""}};
  for (int P = 0; P < 4; ++P) {
    const std::string Text = PageText(Pdf, P + 1);
    for (const auto& E : Expected[P])
      if (!E.empty()) { EXPECT_NE(Text.find(E), std::string::npos) << "page " << P + 1 << ": " << Text; }
    EXPECT_NE(Text.find("Room - " + FormatDateTime("yyyy-mm-dd", Monday + 2 * P)), std::string::npos) << Text;
    // No appointment of another page leaks onto this one.
    for (int Other = 0; Other < 4; ++Other)
      if (Other != P) { EXPECT_EQ(Text.find(Expected[Other][0]), std::string::npos) << P + 1; }
  }
  EXPECT_NE(PageText(Pdf, 1).find("9:00"), std::string::npos);  // row headers on the first band
  EXPECT_EQ(PageText(Pdf, 2).find("9:00"), std::string::npos);  // and only there

  TRenderedPage R = RenderPage(Pdf, 1, 72, Dir / "p1");
  ASSERT_EQ(R.Width, 595);
  // 10:30 in the first column: inside the appointment, right of its bar.
  EXPECT_TRUE(Near(R.At(X0 + 150, Y0 + 2 * RowH + 40), clLime));
  // 15:30 is prime time (08:00 to 17:00); 17:30 is the page colour.
  EXPECT_TRUE(Near(R.At(X0 + 150, Y0 + 7 * RowH + 40), clYellow));
  EXPECT_TRUE(Near(R.At(X0 + 150, Y0 + 9 * RowH + 40), clWhite));
  // The appointment's bar at its left edge.
  EXPECT_TRUE(Near(R.At(X0 + 2, Y0 + 2 * RowH + 40), clBlue)) << std::hex << R.At(X0 + 2, Y0 + 2 * RowH + 40);
}

TEST_F(PrinterFixture, RotatedTitlesPrintTurned) {
  MakeWeek();
  D->SetColHdrHeight(200);
  D->SetColTitleStyle(ctsRotated);
  D->GetHdrAttr()->SetTitleRotation(900);
  D->GetHdrAttr()->GetFont()->SetName("DejaVu Sans");
  D->GetHdrAttr()->GetFont()->SetSize(12);
  D->Prepare();
  TBitmap Bmp(595, 842);
  Bmp.Canvas()->Draw(0, 0, D->GetPage(0));
  // The ink of the first title: taller than wide when turned.
  int L = 595, R = -1, T = 842, B = -1;
  for (int Y = 3; Y < 1 + 200 - 3; ++Y)
    for (int X = X0 + 3; X < X0 + ColW - 3; ++X)
      if (ColorToRGB(Bmp.Canvas()->GetPixel(X, Y)) == clBlack) {
        L = std::min(L, X), R = std::max(R, X), T = std::min(T, Y), B = std::max(B, Y);
      }
  ASSERT_GE(R, L);
  EXPECT_GT(B - T, 3 * (R - L)) << L << "," << T << " " << R << "," << B;
}

TEST_F(PrinterFixture, PagesSavedAsEmfReadBackThroughTheMetafile) {
  MakeWeek();
  D->Prepare();
  const String Base = Dir / "week";
  D->SaveDocToFiles(Base);
  for (int P = 1; P <= 4; ++P) EXPECT_TRUE(std::filesystem::exists(Base + "_" + std::to_string(P) + ".emf"));
  EXPECT_FALSE(std::filesystem::exists(Base + "_5.emf"));

  TMetafile Mf;
  Mf.LoadFromFile(Base + "_2.emf");
  EXPECT_GT(Mf.RecordCount(), 10);
  TBitmap Bmp(Mf.GetWidth(), Mf.GetHeight());
  Bmp.Canvas()->Draw(0, 0, &Mf);
  // Page 2 has no row headers: its columns start at the body's left edge.
  EXPECT_EQ(ColorToRGB(Bmp.Canvas()->GetPixel(150, Y0 + 2 * RowH + 40)), clLime);
  EXPECT_EQ(ColorToRGB(Bmp.Canvas()->GetPixel(150, Y0 + 9 * RowH + 40)), clWhite);
}

TEST_F(PrinterFixture, PicturesPrintLeftOfTheTextAtPaperSize) {
  MakeWeek();
  auto Solid = [](TColor C) {
    auto B = std::make_unique<TBitmap>(16, 16);
    B->Canvas()->Brush()->SetColor(C);
    B->Canvas()->FillRect(TRect(0, 0, 16, 16));
    return B;
  };
  TCustomImageList Custom(16, 16), State(16, 16);
  Custom.Add(Solid(clRed).get(), nullptr);
  State.Add(Solid(clNavy).get(), nullptr);
  State.Add(Solid(clFuchsia).get(), nullptr);
  M->SetCustomImages(&Custom);
  M->SetStateImages(&State);
  M->StateImageMap()->SetImage(spAlarmEnabled, 0);
  M->StateImageMap()->SetImage(spAlarmDisabled, 1);
  D->SetShowPics(true);
  D->Prepare();  // loads the appointments
  M->FindAppt("A0")->ImageMap()->Add("phone", 0);
  D->Prepare();
  TBitmap Bmp(595, 842);
  Bmp.Canvas()->Draw(0, 0, D->GetPage(0));
  // The content area starts right of the 5-pixel bar, inset by 2; a 16-pixel
  // screen picture takes 18 * 72 / 96 = 13 printer pixels.
  const int L = X0 + 5 + 2, T = Y0 + RowH + 2;
  EXPECT_EQ(ColorToRGB(Bmp.Canvas()->GetPixel(L + 5, T + 5)), clRed);
  EXPECT_EQ(ColorToRGB(Bmp.Canvas()->GetPixel(L + 13 + 2 + 5, T + 5)), clFuchsia);  // alarm off
  // The second day's appointment has no picture of its own.
  EXPECT_EQ(ColorToRGB(Bmp.Canvas()->GetPixel(L + ColW + 5, T + 5)), clFuchsia);
  M->SetCustomImages(nullptr);
  M->SetStateImages(nullptr);
}

TEST_F(PrinterFixture, AbortInTheMiddleLeavesNothingStuckAndTheNextPrintWorks) {
  MakeWeek();
  // Building: an abort button pressed while the third appointment is drawn.
  D->OnApptProgress = TKxTFProgressEvent([this](TObject*, Integer Current, Integer Total) {
    EXPECT_LE(Current, Total);
    if (Current == 3) D->AbortPrint();
  });
  EXPECT_NO_THROW(D->Prepare());
  EXPECT_EQ(D->State(), spsNoDoc);
  EXPECT_THROW(D->GetPageCount(), EKxTFPrinterError);
  D->OnApptProgress = nullptr;

  // Printing: aborted after the second page went out.
  D->Prepare();
  ASSERT_EQ(D->GetPageCount(), 4);
  D->OnPrintProgress = TKxTFProgressEvent([this](TObject*, Integer Current, Integer) {
    if (Current == 2) D->AbortPrint();
  });
  D->Print();
  EXPECT_FALSE(vcl::Printer()->Printing());
  EXPECT_EQ(D->State(), spsFinished);
  D->OnPrintProgress = nullptr;
  D->Print();
  EXPECT_EQ(PdfInfo(Pdf, "Pages"), "4");
}

TEST_F(PrinterFixture, ProgressCountsAnAppointmentOnceOverRowBands) {
  MakeWeek();
  D->GetPageLayout()->SetRowsPerPage(1);  // 09:00 to 11:00 spans two pages
  Integer Last = -1, Total = -1;
  D->OnApptProgress = TKxTFProgressEvent([&](TObject*, Integer C, Integer T) {
    EXPECT_LE(C, T);
    Last = C;
    Total = T;
  });
  D->Prepare();
  EXPECT_EQ(D->GetPageCount(), 40);
  EXPECT_EQ(Total, 7);
  EXPECT_EQ(Last, 7);
}

TEST_F(PrinterFixture, RowsWorkBeforeGranularityIsSetAndPagesAlwaysAdvance) {
  D = std::make_unique<TKxTFDaysPrinter>(nullptr);
  EXPECT_EQ(D->GetGranularity(), 30);
  EXPECT_EQ(D->RowCount(), 48);  // a whole day
  struct Case {
    Integer Set, Stored;
  } Cases[] = {{7, 6}, {25, 20}, {59, 30}, {0, 1}, {90, 60}};
  for (auto C : Cases) {
    D->SetGranularity(C.Set);
    EXPECT_EQ(D->GetGranularity(), C.Stored) << C.Set;
  }
  D->SetGranularity(30);
  D->SetGridStartTime(Hm(8));
  EXPECT_EQ(D->RowCount(), 32);
  D->SetGridEndTime(Hm(17));
  EXPECT_EQ(D->RowCount(), 18);
  EXPECT_THROW(D->SetGridEndTime(Hm(7)), EKxTFDaysError);

  // No columns: no page at all.
  EXPECT_THROW(D->Prepare(), EKxTFPrinterError);
  EXPECT_EQ(D->State(), spsNoDoc);
  // A column wider than the page would never let the bands advance.
  D->SetMeasure(pmPixels);
  D->GetCols()->Add()->SetSchedule("Room", Monday);
  D->SetMinColWidth(5000);
  EXPECT_THROW(D->Prepare(), EKxTFPrinterError);
  EXPECT_EQ(D->State(), spsNoDoc);
  D->SetMinColWidth(5);
  D->SetMinRowHeight(5000);
  EXPECT_THROW(D->Prepare(), EKxTFPrinterError);
  EXPECT_THROW(D->GetPageInfo(1), EKxTFPrinterError);
  D->SetMinRowHeight(1);
  D->Prepare();
  EXPECT_EQ(D->GetPageCount(), 1);
}

// The base, drawn by the application.
TEST_F(PrinterFixture, TheDocumentFollowsItsStatesAndTheBodyGetsItsOwnRectangle) {
  TKxTFUniversalPrinter P(nullptr);
  EXPECT_EQ(P.GetMeasure(), pmInches);
  EXPECT_THROW(P.GetPageCount(), EKxTFPrinterError);
  EXPECT_THROW(P.GetDocDateTime(), EKxTFPrinterError);
  P.SetMeasure(pmPixels);
  P.GetPageLayout()->SetMarginLeft(20);
  P.GetPageLayout()->SetMarginTop(10);
  P.GetPageLayout()->SetHeaderHeight(50);
  P.GetPageLayout()->SetFooterHeight(40);
  std::vector<TRect> Bodies;
  std::vector<Integer> Order;
  P.OnDrawBody = TKxTFPrinterDrawEvent([&](TObject*, TCanvas* C, TRect R, Integer N) {
    Bodies.push_back(R);
    Order.push_back(N);
    C->Brush()->SetColor(clRed);
    C->FillRect(R);
  });
  TRect Header;
  P.OnDrawHeader = TKxTFPrinterDrawEvent([&](TObject*, TCanvas*, TRect R, Integer N) {
    Header = R;
    Order.push_back(100 + N);
  });

  P.CreateDoc();
  EXPECT_EQ(P.GetPageCount(), 0);
  EXPECT_THROW(P.CreateDoc(), EKxTFPrinterError);
  EXPECT_THROW(P.GetPage(0), EKxTFPrinterError);
  EXPECT_THROW(P.GetPageLayout()->SetHeaderHeight(10), EKxTFPrinterError);
  EXPECT_THROW(P.Print(), EKxTFPrinterError);
  P.NewPage();
  P.NewPage();
  EXPECT_EQ(P.GetPageCount(), 2);
  P.FinishDoc();
  EXPECT_EQ(P.State(), spsFinished);
  EXPECT_EQ(Order, (std::vector<Integer>{1, 2, 101, 102}));
  // Drawn at the body's corner, the body's rectangle starts at the origin.
  const TRect Body(0, 0, 595 - 20 - 0, 842 - 10 - 0 - 50 - 40);
  ASSERT_EQ(Bodies.size(), 2u);
  EXPECT_EQ(Bodies[0], Body);
  EXPECT_EQ(Header, TRect(20, 10, 20 + 575, 60));
  TBitmap Bmp(595, 842);
  Bmp.Canvas()->Draw(0, 0, P.GetPage(1));
  EXPECT_EQ(ColorToRGB(Bmp.Canvas()->GetPixel(20, 61)), clRed);              // body's corner
  EXPECT_EQ(ColorToRGB(Bmp.Canvas()->GetPixel(594, 61 + Body.Bottom - 1)), clRed);  // and its far one
  EXPECT_NE(ColorToRGB(Bmp.Canvas()->GetPixel(19, 61)), clRed);

  // Changing the unit is allowed with a document; inches to tenths of a mm.
  P.SetMeasure(pmInches);
  const Integer HeaderInches = P.GetPageLayout()->GetHeaderHeight();
  P.SetMeasure(pmMM);
  EXPECT_EQ(P.GetPageLayout()->GetHeaderHeight(), Integer(std::nearbyint(HeaderInches * 2.54)));
  P.FreeDoc();
  EXPECT_EQ(P.State(), spsNoDoc);

  // A finished document without pages cannot be printed.
  P.CreateDoc();
  P.FinishDoc();
  EXPECT_THROW(P.Print(), EKxTFPrinterError);
  P.NewDoc();
  EXPECT_EQ(P.State(), spsCreating);

  // An abort before FinishDoc gives the document up instead of leaving it
  // half built.
  P.NewPage();
  P.AbortPrint();
  P.NewPage();
  EXPECT_EQ(P.GetPageCount(), 1);
  P.FinishDoc();
  EXPECT_EQ(P.State(), spsNoDoc);
  P.CreateDoc();
  P.NewPage();
  P.FinishDoc();
  EXPECT_EQ(P.GetPageCount(), 1);
}

TEST_F(PrinterFixture, MarginsInsideTheUnprintableAreaAndHeightsThatLeaveNoBody) {
  TKxTFUniversalPrinter P(nullptr);
  P.SetMeasure(pmPixels);
  int Errors = 0;
  P.OnMarginError = TNotifyEvent([&](TObject*) { ++Errors; });
  P.GetPageLayout()->SetMarginLeft(-15);  // the PDF sheet is printable to its edge
  EXPECT_EQ(P.GetPageLayout()->GetMarginLeft(), 0);
  EXPECT_EQ(Errors, 1);
  P.GetPageLayout()->SetMarginLeft(30);
  EXPECT_EQ(P.GetMarginOffset(1), 30);
  EXPECT_EQ(Errors, 1);
  EXPECT_THROW(P.GetPageLayout()->SetHeaderHeight(842), EKxTFPrinterError);
  EXPECT_EQ(P.GetPageLayout()->GetHeaderHeight(), 0);
  P.GetPageLayout()->SetFooterHeight(-5);
  EXPECT_EQ(P.GetPageLayout()->GetFooterHeight(), 0);
  // 72 pixels are one inch: 100 hundredths, 254 tenths of a millimetre.
  EXPECT_EQ(P.ConvertMeasure(72, pmPixels, pmInches, true), 100);
  EXPECT_EQ(P.ConvertMeasure(72, pmPixels, pmMM, false), 254);
  EXPECT_EQ(P.ConvertMeasure(254, pmMM, pmPixels, true), 72);
  EXPECT_EQ(P.ScreenToPrinter(96, true), 72);
}

}  // namespace
