// Appointments on a printed page stay inside the data area: one that goes
// on from the page before is cut below the column headers, and what an
// appointment's own handler draws past it is cut too.
#include "KxTFDays.h"
#include "PdfPrinterSupport.h"
#include "PrintingSupport.h"
#include "TimeframeTestSupport.h"

using namespace tftest;
using namespace printtest;

namespace {

constexpr TDateTime CutMonday = 45012;  // 2023-03-27

TDateTime CutHm(Word H) { return EncodeTime(H, 0, 0, 0); }

TEST(DaysPrinterApptCut, AppointmentsStayBelowTheColumnHeaders) {
  TTempDir Dir;
  const std::string Pdf = Dir / "cut.pdf";
  PdfPrinterScope Sheet{Pdf};
  ManualClock Clock(At(2023, 3, 27, 9));
  ApptStore Store;
  TKxTFScheduleManager M(nullptr);
  Store.Bind(M);
  // Monday's 11:00 to 15:00 goes on over the page break at 13:00;
  // Tuesday's 16:00 to 17:00 lies inside the second page.
  Store.Add("Long", "Room", CutMonday + CutHm(11), CutMonday + CutHm(15), "Long");
  Store.Add("Late", "Room", CutMonday + 1 + CutHm(16), CutMonday + 1 + CutHm(17), "Late");
  TKxTFDaysPrinter P(nullptr);
  P.SetScheduleManager(&M);
  P.SetMeasure(pmPixels);
  P.SetGranularity(60);
  P.SetGridStartTime(CutHm(8));
  P.SetGridEndTime(CutHm(18));
  P.SetRowHdrWidth(60);
  P.SetColHdrHeight(30);
  P.GetApptAttr()->SetColor(clLime);
  P.GetPageLayout()->SetRowsPerPage(5);
  P.GetPageLayout()->SetAlwaysShowColHdr(true);
  P.GetPageLayout()->SetColsPerPage(2);
  for (int D = 0; D < 2; ++D) P.GetCols()->Add()->SetSchedule("Room", CutMonday + D);
  // The handler paints red from the appointment up to the top of the page.
  P.OnDrawAppt = [](TObject*, TCanvas* C, const TRect& R, TKxTFAppt* A, bool) {
    if (A->GetDescription() != "Late") return;
    C->Brush()->SetColor(clRed);
    C->FillRect(TRect(R.Left, 0, R.Right, R.Bottom));
  };
  P.Prepare();
  ASSERT_EQ(P.GetPageCount(), 2);
  P.Print();

  const TKxTFDaysPageInfo& I = P.GetPageInfo(2);
  const TRect Hdr = P.CellRect(0, -1, I), Cont = P.CellRect(0, I.StartRow, I), Late = P.CellRect(1, I.StartRow + 3, I);
  const int Left = P.GetBodyLeft(), Top = P.GetBodyTop();
  TRenderedPage R = RenderPage(Pdf, 2, 72, Dir / "p2");
  ASSERT_GE(R.Width, Late.Right);
  const int Monday = Left + (Cont.Left + Cont.Right) / 2, Tuesday = Left + (Late.Left + Late.Right) / 2;
  struct Probe {
    const char* What;
    int X, Y;
    TColor Expected;
  } Probes[] = {
      {"the column header above the continued appointment", Monday, Top + Hdr.Bottom - 4, clBtnFace},
      {"the continued appointment below it", Monday, Top + Cont.Top + 8, clLime},
      {"the column header above the handler's paint", Tuesday, Top + Hdr.Bottom - 4, clBtnFace},
      {"the handler's paint inside the data area", Tuesday, Top + Cont.Top + 8, clRed},
  };
  for (const Probe& Pr : Probes)
    EXPECT_TRUE(Near(R.At(Pr.X, Pr.Y), Pr.Expected)) << Pr.What << ": " << std::hex << R.At(Pr.X, Pr.Y);
}

}  // namespace
