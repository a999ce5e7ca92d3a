// The day printer's OnUpdateColTitles deleting the column it is handed (or
// the next one) while the document is prepared or the titles are redone:
// the other columns keep their titles and the document is made of them.
#include <functional>

#include "KxTFDays.h"
#include "PdfPrinterSupport.h"
#include "PrintingSupport.h"
#include "TimeframeTestSupport.h"

using namespace tftest;
using namespace printtest;

namespace {

constexpr TDateTime ReviewTitlesMonday = 45012;  // 2023-03-27

TEST(ReviewDaysPrinterTitlesTest, ATitleHandlerDeletingAColumnLeavesTheOthersTitled) {
  struct {
    const char* Name;
    bool Next;  // deletes the column after the one handed
    std::function<void(TKxTFDaysPrinter*)> Run;
  } Cases[] = {
      {"Prepare, the handed column", false, [](TKxTFDaysPrinter* P) { P->Prepare(); }},
      {"Prepare, the next column", true, [](TKxTFDaysPrinter* P) { P->Prepare(); }},
      {"Grouping, the handed column", false, [](TKxTFDaysPrinter* P) { P->SetGrouping(grDate); }},
      {"DateFormat, the next column", true, [](TKxTFDaysPrinter* P) { P->SetDateFormat("yyyy-mm-dd"); }},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempDir Dir;
    std::string Pdf = Dir / "titles.pdf";
    PdfPrinterScope Sheet{Pdf};
    ManualClock Clock(At(2023, 3, 27, 9));
    ApptStore Store;
    auto M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
    for (int I = 0; I < 3; ++I)
      Store.Add("A" + IntToStr(I), "Room", ReviewTitlesMonday + I + EncodeTime(9, 0, 0, 0),
                ReviewTitlesMonday + I + EncodeTime(10, 0, 0, 0), "Talk");
    std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
    auto* P = new TKxTFDaysPrinter(Form.get());
    P->SetScheduleManager(M.get());
    P->SetMeasure(pmPixels);
    P->SetGranularity(60);
    P->SetGridStartTime(EncodeTime(8, 0, 0, 0));
    P->SetGridEndTime(EncodeTime(18, 0, 0, 0));
    P->SetShowText(true);
    P->GetPageLayout()->SetColsPerPage(1);
    for (int I = 0; I < 3; ++I) P->GetCols()->Add()->SetSchedule("Room", ReviewTitlesMonday + I);
    bool Fired = false;
    P->OnUpdateColTitles = [&](TObject*, TKxTFDaysCol* Col, String&, String& Title) {
      Title = "T" + IntToStr(Col->Index());
      if (Fired || Col->Index() != 0) return;
      Fired = true;
      TKxTFDaysCol* Gone = C.Next ? static_cast<TKxTFDaysCol*>(P->GetCols()->Items(1)) : Col;
      delete Gone;
    };
    C.Run(P);
    EXPECT_TRUE(Fired);
    ASSERT_EQ(P->GetCols()->Count(), 2);
    // The column that now comes second was titled after the deletion.
    EXPECT_EQ(P->GetCols()->Items(1)->GetTitle(), "T1");
    P->OnUpdateColTitles = nullptr;
    P->Prepare();
    EXPECT_EQ(P->GetPageCount(), 2);
  }
}

}  // namespace
