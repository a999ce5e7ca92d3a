// The day printer while a print is under way: the schedule manager, a
// schedule or an appointment freed from an event handler, and the drawing
// of texts, headers and pages of the sizes met in practice.
#include "KxTFDays.h"
#include "PrintingSupport.h"
#include "TimeframeTestSupport.h"
#include "vcl/Printers.h"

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
    auto* P = new vcl::TPrinter();
    TDeviceMode Mode;
    Mode.PaperName = "A4";
    Mode.Resolution = 72;
    P->SetPrinter("PDF file", "", Pdf, Mode);
    Old = vcl::SetPrinter(P);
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
    delete vcl::SetPrinter(Old);
  }

  TTempDir Dir;
  std::string Pdf = Dir / "days.pdf";
  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
  std::unique_ptr<TKxTFDaysPrinter> D;
  vcl::TPrinter* Old = nullptr;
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
}  // namespace
