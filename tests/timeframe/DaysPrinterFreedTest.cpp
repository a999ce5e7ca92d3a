// The day printer while a print is under way: the schedule manager, a
// schedule or an appointment freed from an event handler, and the drawing
// of texts, headers and pages of the sizes met in practice.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>

#include "KxTFDays.h"
#include "PrintingSupport.h"
#include "TimeframeTestSupport.h"
#include "PdfPrinterSupport.h"
#include "../formfiles/FormStreamSupport.h"

using namespace tftest;
using namespace printtest;

namespace {

constexpr TDateTime PrintMonday = 45012;  // 2023-03-27

TDateTime PrintHm(Word H, Word N = 0) { return EncodeTime(H, N, 0, 0); }

// Three days of "Room", three appointments a day, printed to the PDF file
// printer at 72 pixels per inch.
class PrintUnderWayFixture : public ::testing::Test {
 protected:
  PrintUnderWayFixture() : Clock(At(2023, 3, 27, 9)) {
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
    for (int I = 0; I < 3; ++I)
      for (int J = 0; J < 3; ++J)
        Store.Add("A" + IntToStr(I * 3 + J), "Room", PrintMonday + I + PrintHm(9 + J),
                  PrintMonday + I + PrintHm(10 + J), "Talk " + IntToStr(I * 3 + J));
    D = std::make_unique<TKxTFDaysPrinter>(nullptr);
    D->SetScheduleManager(M.get());
    D->SetMeasure(pmPixels);
    D->SetGranularity(60);
    D->SetGridStartTime(PrintHm(8));
    D->SetGridEndTime(PrintHm(18));
    D->SetRowHdrWidth(60);
    D->SetColHdrHeight(30);
    D->SetShowText(true);
    for (int I = 0; I < 3; ++I) D->GetCols()->Add()->SetSchedule("Room", PrintMonday + I);
  }
  ~PrintUnderWayFixture() override {
    D.reset();
    M.reset();
  }

  TTempDir Dir;
  std::string Pdf = Dir / "days.pdf";
  PdfPrinterScope Sheet{Pdf};
  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
  std::unique_ptr<TKxTFDaysPrinter> D;
};

TEST_F(PrintUnderWayFixture, ManagerFreedFromTheProgressEvent) {
  D->OnApptProgress = TKxTFProgressEvent([this](TObject*, Integer Current, Integer) {
    if (Current == 1) M.reset();
  });
  D->Prepare();
  EXPECT_EQ(D->GetScheduleManager(), nullptr);
  EXPECT_EQ(D->State(), spsFinished);
  EXPECT_EQ(D->GetPageCount(), 1);
  EXPECT_FALSE(D->GetCols()->Items(0)->Connected());
}

TEST_F(PrintUnderWayFixture, AppointmentFreedFromTheProgressEvent) {
  D->OnApptProgress = TKxTFProgressEvent([this](TObject*, Integer Current, Integer) {
    if (Current != 1) return;
    TKxTFSched* S = D->GetCols()->Items(0)->Schedule();
    ASSERT_GE(S->ApptCount(), 2);
    S->GetAppt(1)->Delete();
  });
  D->Prepare();
  EXPECT_EQ(D->State(), spsFinished);
}

// An appointment added to a later column while the pages are drawn is
// printed, and the progress never passes its total.
TEST_F(PrintUnderWayFixture, AppointmentAddedDuringThePrintKeepsProgressWithinTotal) {
  Integer Last = 0, LastTotal = 0;
  D->OnApptProgress = TKxTFProgressEvent([&](TObject*, Integer Current, Integer Total) {
    EXPECT_LE(Current, Total);
    Last = Current;
    LastTotal = Total;
    if (Current != 1) return;
    bool New;
    TKxTFAppt* A = M->RequestAppt("Late", New);
    A->SetStartEnd(PrintMonday + 2, PrintHm(15), PrintMonday + 2, PrintHm(16));
    A->AddSchedule("Room");
  });
  D->Prepare();
  EXPECT_EQ(Last, 10);
  EXPECT_EQ(LastTotal, 10);
}
// The sheet of the pagination example: 4000 x 5000 printer pixels (400 x
// 500 mm at 254 pixels per inch), no margins, lengths in pixels.
TEST_F(PrintUnderWayFixture, BandsOfALargeSheetRunDownTheRowsFirst) {
  TDeviceMode Mode;
  Mode.PaperWidth = 4000;
  Mode.PaperLength = 5000;
  Mode.Resolution = 254;
  Sheet.Replace(Mode);
  D = std::make_unique<TKxTFDaysPrinter>(nullptr);
  D->SetMeasure(pmPixels);
  ASSERT_EQ(D->GetBodyWidth(), 4000);
  ASSERT_EQ(D->GetBodyHeight(), 5000);
  D->SetGranularity(30);
  D->SetRowHdrWidth(300);
  D->SetColHdrHeight(200);
  for (int I = 0; I < 10; ++I) D->GetCols()->Add()->SetSchedule("Room", PrintMonday + I);
  D->SetMinColWidth(500);
  struct Case {
    Integer MinRowHeight;
    std::vector<std::array<Integer, 7>> Pages;  // cols, rows, width, height, row hdr
  } Cases[] = {
      {150,
       {{0, 6, 0, 31, 500, 150, 1}, {0, 6, 32, 47, 500, 150, 1},
        {7, 9, 0, 31, 500, 150, 0}, {7, 9, 32, 47, 500, 150, 0}}},
      {100, {{0, 6, 0, 47, 500, 100, 1}, {7, 9, 0, 47, 500, 100, 0}}},
  };
  for (const Case& C : Cases) {
    D->SetMinRowHeight(C.MinRowHeight);
    D->CalcPageInfo();
    ASSERT_EQ(D->PageInfoCount(), Integer(C.Pages.size())) << C.MinRowHeight;
    for (size_t N = 0; N < C.Pages.size(); ++N) {
      const TKxTFDaysPageInfo& I = D->GetPageInfo(Integer(N) + 1);
      const auto& E = C.Pages[N];
      EXPECT_EQ((std::array<Integer, 7>{I.StartCol, I.EndCol, I.StartRow, I.EndRow, I.PageColWidth,
                                        I.PageRowHeight, I.ShowRowHdr}),
                E)
          << "page " << N + 1 << " at " << C.MinRowHeight;
      EXPECT_EQ(I.ShowColHdr, I.StartRow == 0);
    }
  }
}

// Three appointments at once share a 100-pixel column: 34, 33 and 33 pixels,
// each less the buffer on its right.
TEST_F(PrintUnderWayFixture, OverlappingAppointmentsSplitTheColumn) {
  for (int I = 0; I < 3; ++I)
    Store.Add("O" + IntToStr(I), "Hall", PrintMonday + PrintHm(9), PrintMonday + PrintHm(10 + I));
  D->GetCols()->Clear();
  D->GetCols()->Add()->SetSchedule("Hall", PrintMonday);
  D->SetApptBuffer(5);
  D->Prepare();
  TKxTFSched* S = D->GetCols()->Items(0)->Schedule();
  ASSERT_EQ(S->ApptCount(), 3);
  TKxTFDaysPageInfo I;
  I.PageNum = 1;
  I.EndRow = D->RowCount() - 1;
  I.PageRowHeight = 10;
  I.PageColWidth = 100;
  std::vector<std::pair<Integer, Integer>> Spans;
  for (Integer A = 0; A < 3; ++A) {
    const TRect R = D->GetApptRect(0, S->GetAppt(A), I);
    Spans.push_back({R.Left, R.Right});
    EXPECT_EQ(R.Top, 10) << A;  // 09:00 is the second row from 08:00
  }
  std::sort(Spans.begin(), Spans.end());
  EXPECT_EQ(Spans, (std::vector<std::pair<Integer, Integer>>{{0, 29}, {34, 62}, {67, 95}}));
}

// The minute labels of the time-of-day row header: the hour only where a
// reader needs it (the page's first row inside an hour, the first row of the
// last hour when it starts mid-hour, an hour band starting the page).
TEST_F(PrintUnderWayFixture, MinorLabelsOfTheTimeOfDayHeader) {
  D->SetGranularity(30);  // rows from 08:00: row 1 is 08:30, row 4 10:00
  struct Case {
    Integer StartRow, EndRow, Row;
    bool Hr2400;
    String Label;
  } Cases[] = {
      {0, 5, 0, false, ":00"},   {0, 5, 1, false, ":30"},     {1, 5, 1, false, "8:30a"},
      {1, 5, 2, false, ":00"},   {4, 5, 4, false, "10:00a"},  {4, 5, 5, false, ":30"},
      {1, 5, 1, true, "8:30"},   {9, 11, 9, false, "12:30p"}, {3, 4, 4, false, ":00"},
  };
  for (const Case& C : Cases) {
    D->GetFancyRowHdrAttr()->SetHr2400(C.Hr2400);
    TKxTFDaysPageInfo I;
    I.StartRow = C.StartRow;
    I.EndRow = C.EndRow;
    EXPECT_EQ(D->GetMinorLabel(C.Row, I), C.Label) << C.StartRow << ".." << C.EndRow << " row " << C.Row;
  }
  D->SetGranularity(60);
  TKxTFDaysPageInfo I;
  I.EndRow = 3;
  EXPECT_EQ(D->GetMinorLabel(1, I), "9:00a");
}

// Pages saved into a folder with spaces in its name; a folder that does not
// exist is an error, not a silent success.
TEST_F(PrintUnderWayFixture, SavingPagesNeedsAFolderThatExists) {
  D->Prepare();
  ASSERT_EQ(D->GetPageCount(), 1);
  const std::string Spaced = Dir / "my plans";
  std::filesystem::create_directory(Spaced);
  D->SaveDocToFiles(Spaced + "/week one");
  EXPECT_GT(std::filesystem::file_size(Spaced + "/week one_1.emf"), 0u);
  EXPECT_ANY_THROW(D->SaveDocToFiles(Dir / "missing/week"));
  EXPECT_FALSE(std::filesystem::exists(std::string(Dir / "missing")));
}

// Texts in any script reach the paper as text.
TEST_F(PrintUnderWayFixture, UnicodeTextsPrintAsText) {
  Store.Add("U", "Hall", PrintMonday + PrintHm(9), PrintMonday + PrintHm(12), "Café Ωmega 会議");
  D->GetCols()->Clear();
  D->GetCols()->Add()->SetSchedule("Hall", PrintMonday);
  D->GetApptAttr()->GetFont()->SetName("DejaVu Sans");
  D->Prepare();
  D->Print();
  const std::string Text = PageText(Pdf, 1);
  EXPECT_NE(Text.find("Café Ωmega"), std::string::npos) << Text;
}
// A printer in millimetres written to a form file reads back with the same
// lengths: the stored lengths are already in the stored unit.
TEST_F(PrintUnderWayFixture, LengthsInMillimetresComeBackFromAFormFile) {
  RegisterClasses({TKxTFDaysPrinter::StaticClass()});
  for (bool AsText : {false, true}) {
    std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
    auto* P = new TKxTFDaysPrinter(Src.get());
    P->SetName("Printer");
    P->SetMeasure(pmMM);
    P->SetGroupHdrHeight(25);  // the stream default, in tenths of a millimetre now
    P->SetColHdrHeight(70);
    P->SetRowHdrWidth(150);
    P->SetMinColWidth(300);
    P->GetPageLayout()->SetMarginLeft(200);
    P->GetPageLayout()->SetHeaderHeight(100);
    auto Copy = formfiles::ReadBack<TForm>(Src.get(), AsText);
    auto* Q = static_cast<TKxTFDaysPrinter*>(Copy->FindComponent("Printer"));
    ASSERT_NE(Q, nullptr);
    EXPECT_EQ(Q->GetMeasure(), pmMM);
    EXPECT_EQ(Q->GetGroupHdrHeight(), 25) << AsText;
    EXPECT_EQ(Q->GetColHdrHeight(), 70) << AsText;
    EXPECT_EQ(Q->GetRowHdrWidth(), 150) << AsText;
    EXPECT_EQ(Q->GetMinColWidth(), 300) << AsText;
    EXPECT_EQ(Q->GetGranularity(), 30) << AsText;
    EXPECT_EQ(Q->GetPageLayout()->GetMarginLeft(), 200) << AsText;
    EXPECT_EQ(Q->GetPageLayout()->GetHeaderHeight(), 100) << AsText;
  }
}
// A body lower than one pixel a row still pages down the rows, whatever the
// unit of the minimum row height (0 tenths of a millimetre is no pixel).
TEST_F(PrintUnderWayFixture, RowsOfOnePixelWhenTheBodyIsLow) {
  D->SetMeasure(pmMM);
  D->SetGranularity(5);  // 120 rows from 08:00 to 18:00
  D->SetColHdrHeight(0);
  D->GetPageLayout()->SetHeaderHeight(2610);  // 740 of the 842 pixels
  ASSERT_LT(D->GetBodyHeight(), D->RowCount());
  D->CalcPageInfo();
  ASSERT_GE(D->PageInfoCount(), 2);
  EXPECT_EQ(D->GetPageInfo(1).PageRowHeight, 1);
  EXPECT_EQ(D->GetPageInfo(D->PageInfoCount()).EndRow, D->RowCount() - 1);
}
// Columns grouped by date over two column bands: a group that began on the
// earlier band is drawn from the left edge of the later one, and its title
// is printed on both pages.
TEST_F(PrintUnderWayFixture, AGroupSplitOverColumnBandsStartsAtTheEdge) {
  D->GetCols()->Clear();
  for (int Day = 0; Day < 2; ++Day)
    for (const char* Name : {"Room", "Hall"}) D->GetCols()->Add()->SetSchedule(Name, PrintMonday + Day);
  D->SetDateFormat("yyyy-mm-dd");
  D->SetGrouping(grDate);
  D->SetGroupHdrHeight(20);
  D->GetPageLayout()->SetColsPerPage(3);
  D->Prepare();
  ASSERT_EQ(D->GetPageCount(), 2);
  Integer S, E;
  D->GetGroupStartEndCols(3, S, E);
  EXPECT_EQ(S, 2);
  EXPECT_EQ(E, 3);
  const TKxTFDaysPageInfo& P1 = D->GetPageInfo(1);
  const TKxTFDaysPageInfo& P2 = D->GetPageInfo(2);
  EXPECT_EQ(P2.StartCol, 3);
  EXPECT_FALSE(P2.ShowRowHdr);
  const Integer W1 = P1.PageColWidth, W2 = P2.PageColWidth;
  EXPECT_EQ(D->VirtualGroupHdrRect(3, P2), TRect(-W2, 0, W2, 20));
  EXPECT_EQ(D->CellRect(3, -2, P2), TRect(0, 0, W2, 20));
  // On the first page the second group is cut at the data area's right edge.
  EXPECT_EQ(D->CellRect(2, -2, P1), TRect(60 + 2 * W1, 0, 60 + D->GetDataWidth(true), 20));
  EXPECT_EQ(D->CellRect(3, -1, P2), TRect(0, 20, W2, 50));
  D->Print();
  const std::string Tuesday = FormatDateTime("yyyy-mm-dd", PrintMonday + 1);
  EXPECT_NE(PageText(Pdf, 1).find(Tuesday), std::string::npos);
  EXPECT_NE(PageText(Pdf, 2).find(Tuesday), std::string::npos) << PageText(Pdf, 2);
}
// The look of a day view on paper: screen lengths become printer lengths
// (96 screen to 72 printer pixels a inch here), the rest is copied as is.
TEST_F(PrintUnderWayFixture, SetPropertiesTakesTheLookOfADayView) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* V = new TKxTFDays(F.get());
  V->SetParent(F.get());
  V->SetGranularity(15);
  V->SetGridStartTime(PrintHm(7));
  V->SetGridEndTime(PrintHm(19));
  V->SetColHdrHeight(40);
  V->SetRowHdrWidth(80);
  V->SetRowHeight(24);
  V->SetGroupHdrHeight(32);
  V->SetApptBuffer(8);
  V->SetColor(clAqua);
  V->SetGrouping(grResource);
  V->SetTimeFormat("hh:nn");
  V->GetApptBar()->SetWidth(12);
  V->GetHdrAttr()->SetColor(clMaroon);
  TKxTFDaysOptions O = V->GetOptions();
  O.Include(agoShowPics);
  O.Exclude(agoShowText);
  V->SetOptions(O);
  D->SetMinRowHeight(7);
  D->SetProperties(V);
  EXPECT_EQ(D->GetGranularity(), 15);
  EXPECT_EQ(D->GetGridStartTime(), PrintHm(7));
  EXPECT_EQ(D->GetGridEndTime(), PrintHm(19));
  EXPECT_EQ(D->RowCount(), 48);
  EXPECT_EQ(D->GetColHdrHeight(), 30);
  EXPECT_EQ(D->GetRowHdrWidth(), 60);
  EXPECT_EQ(D->GetRowHeight(), 18);
  EXPECT_EQ(D->GetGroupHdrHeight(), 24);
  EXPECT_EQ(D->GetApptBuffer(), 6);
  EXPECT_EQ(D->GetApptBar()->GetWidth(), 9);
  EXPECT_EQ(D->GetColor(), clAqua);
  EXPECT_EQ(D->GetGrouping(), grResource);
  EXPECT_EQ(D->GetTimeFormat(), "hh:nn");
  EXPECT_EQ(D->GetHdrAttr()->GetColor(), clMaroon);
  EXPECT_TRUE(D->GetShowPics());
  EXPECT_FALSE(D->GetShowText());
  EXPECT_EQ(D->GetMinRowHeight(), 7);  // not a view setting
  // In hundredths of an inch: 40 screen pixels are 30 printer pixels.
  D->SetMeasure(pmInches);
  D->SetProperties(V);
  EXPECT_EQ(D->GetColHdrHeight(), 42);
  D->Prepare();
  EXPECT_THROW(D->SetProperties(V), EKxTFPrinterError);
}
// The time stamp of the bar: the appointment's share of the rows it covers,
// reaching the bar's ends for days that begin or end elsewhere.
TEST_F(PrintUnderWayFixture, TimeStampMarksThePartOfTheBarTheAppointmentTakes) {
  Store.Add("T1", "Hall", PrintMonday + PrintHm(9), PrintMonday + PrintHm(9, 30));
  Store.Add("T2", "Hall", PrintMonday - 1 + PrintHm(20), PrintMonday + 2 + PrintHm(9));
  Store.Add("T3", "Hall", PrintMonday + PrintHm(17), PrintMonday + 1 + PrintHm(9));
  D->GetCols()->Clear();
  D->GetCols()->Add()->SetSchedule("Hall", PrintMonday);
  std::map<String, std::pair<TRect, TRect>> Seen;
  D->OnDrawApptBar = [&](TObject*, TCanvas*, TKxTFAppt* A, Integer, const TRect& Bar, const TRect& TS) {
    Seen[A->ID()] = {Bar, TS};
  };
  D->Prepare();
  ASSERT_EQ(Seen.size(), 3u);
  for (const auto& [ID, R] : Seen) {
    EXPECT_EQ(R.second.Left, R.first.Left) << ID;
    EXPECT_EQ(R.second.Right, R.first.Right) << ID;
    EXPECT_EQ(R.second.Top, R.first.Top) << ID;  // each starts on its first row or earlier
  }
  // 09:00 to 09:30 of a bar over 09:00 to 09:59:59.
  const TRect& Bar = Seen["T1"].first;
  EXPECT_EQ(Seen["T1"].second.Bottom, Bar.Top + Integer(std::nearbyint(Bar.Height() * 1800.0 / 3599)));
  EXPECT_EQ(Seen["T2"].second.Bottom, Seen["T2"].first.Bottom);
  EXPECT_EQ(Seen["T3"].second.Bottom, Seen["T3"].first.Bottom);
}
// Columns without appointments, or without a schedule at all, print their
// empty grid; a PDF that cannot be written is an error, not a printed page.
TEST_F(PrintUnderWayFixture, EmptyColumnsPrintAndAnUnwritableFileIsAnError) {
  D->GetCols()->Clear();
  D->GetCols()->Add()->SetSchedule("Nobody", PrintMonday);
  D->GetCols()->Add();  // no schedule named
  D->SetDateFormat("yyyy-mm-dd");
  Integer Total = -1;
  D->OnApptProgress = [&](TObject*, Integer, Integer T) { Total = T; };
  D->Prepare();
  EXPECT_EQ(Total, 0);
  ASSERT_EQ(D->GetPageCount(), 1);
  D->Print();
  EXPECT_NE(PageText(Pdf, 1).find("Nobody"), std::string::npos);

  TDeviceMode Mode = A4At72();
  PdfPrinterScope Elsewhere(Dir / "missing/days.pdf", Mode);
  D->Prepare();
  EXPECT_ANY_THROW(D->Print());
  EXPECT_FALSE(vcl::Printer()->Printing());
  EXPECT_FALSE(std::filesystem::exists(std::string(Dir / "missing")));
}
// Straight to the printer: the pages go out while they are drawn, nothing is
// kept, and a document made before does not stand in the way.
TEST_F(PrintUnderWayFixture, PrintDirectSendsThePagesAndKeepsNothing) {
  D->GetPageLayout()->SetRowsPerPage(5);  // two pages
  D->Prepare();
  ASSERT_EQ(D->GetPageCount(), 2);
  D->PrintDirect();
  EXPECT_EQ(D->State(), spsNoDoc);
  EXPECT_FALSE(D->GetDirectPrint());
  EXPECT_FALSE(vcl::Printer()->Printing());
  ASSERT_EQ(PdfInfo(Pdf, "Pages"), "2");
  EXPECT_NE(PageText(Pdf, 1).find("Talk 0"), std::string::npos) << PageText(Pdf, 1);
  EXPECT_NE(PageText(Pdf, 2).find("13:00"), std::string::npos) << PageText(Pdf, 2);

  // An abort button pressed while the first page goes out: the job is
  // dropped, and the printer is ready for the next one.
  D->OnApptProgress = [this](TObject*, Integer Current, Integer) {
    if (Current == 2) D->AbortPrint();
  };
  EXPECT_NO_THROW(D->PrintDirect());
  EXPECT_EQ(D->State(), spsNoDoc);
  EXPECT_FALSE(D->GetDirectPrint());
  EXPECT_FALSE(vcl::Printer()->Printing());
  D->OnApptProgress = nullptr;
  D->Prepare();
  EXPECT_EQ(D->GetPageCount(), 2);
}
}  // namespace
