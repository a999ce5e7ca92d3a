// A day printer freed by one of its own event handlers (or with the form
// that owns it) while it builds, assembles or prints a document: the call
// under way ends with EInvalidOperation, touches nothing of the freed
// printer, leaves no printer job open, and the next printer prints.
#include <filesystem>
#include <functional>

#include "KxTFDays.h"
#include "PdfPrinterSupport.h"
#include "PrintingSupport.h"
#include "TimeframeTestSupport.h"

using namespace tftest;
using namespace printtest;

namespace {

constexpr TDateTime FreedMonday = 45012;  // 2023-03-27

TDateTime FreedHm(Word H) { return EncodeTime(H, 0, 0, 0); }

class FreedInEventFixture : public ::testing::Test {
 protected:
  FreedInEventFixture() : Clock(At(2023, 3, 27, 9)) {
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
    for (int I = 0; I < 2; ++I)
      for (int J = 0; J < 2; ++J)
        Store.Add("A" + IntToStr(I * 2 + J), "Room", FreedMonday + I + FreedHm(9 + J),
                  FreedMonday + I + FreedHm(10 + J), "Talk " + IntToStr(I * 2 + J));
    Form.reset(CreateNewForm<TForm>(nullptr));
  }
  // A printer of two pages (one a column) owned by the form.
  TKxTFDaysPrinter* NewPrinter() {
    auto* P = new TKxTFDaysPrinter(Form.get());
    P->SetScheduleManager(M.get());
    P->SetMeasure(pmPixels);
    P->SetGranularity(60);
    P->SetGridStartTime(FreedHm(8));
    P->SetGridEndTime(FreedHm(18));
    P->SetShowText(true);
    P->GetPageLayout()->SetColsPerPage(1);
    for (int I = 0; I < 2; ++I) P->GetCols()->Add()->SetSchedule("Room", FreedMonday + I);
    return P;
  }

  TTempDir Dir;
  std::string Pdf = Dir / "freed.pdf";
  PdfPrinterScope Sheet{Pdf};
  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
  std::unique_ptr<TForm> Form;
};

TEST_F(FreedInEventFixture, FreeingThePrinterInItsOwnEventEndsTheCallWithAnError) {
  // Each case hooks a handler that runs Free (once) and starts the call.
  struct Case {
    const char* Name;
    std::function<void(TKxTFDaysPrinter*, std::function<void()>)> Hook;
    std::function<void(TKxTFDaysPrinter*)> Run;
  };
  auto Prepare = [](TKxTFDaysPrinter* P) { P->Prepare(); };
  auto PrepareAndPrint = [](TKxTFDaysPrinter* P) {
    P->Prepare();
    P->Print();
  };
  auto Direct = [](TKxTFDaysPrinter* P) { P->PrintDirect(); };
  auto AtProgress = [](TKxTFDaysPrinter* P, std::function<void()> Free) {
    P->OnApptProgress = [Free](TObject*, Integer Current, Integer) {
      if (Current == 1) Free();
    };
  };
  const Case Cases[] = {
      {"appointment progress", AtProgress, Prepare},
      {"appointment look",
       [](TKxTFDaysPrinter* P, std::function<void()> Free) {
         P->OnGetApptDrawInfo = [Free](TObject*, TKxTFAppt*, TKxTFDaysApptDrawInfo*) { Free(); };
       },
       Prepare},
      {"data cell",
       [](TKxTFDaysPrinter* P, std::function<void()> Free) {
         P->OnDrawDataCell = [Free](TObject*, TCanvas*, const TRect&, Integer, Integer) { Free(); };
       },
       Prepare},
      {"body",
       [](TKxTFDaysPrinter* P, std::function<void()> Free) {
         P->OnDrawBody = [Free](TObject*, TCanvas*, TRect, Integer) { Free(); };
       },
       Prepare},
      {"header of the second page",
       [](TKxTFDaysPrinter* P, std::function<void()> Free) {
         P->OnDrawHeader = [Free](TObject*, TCanvas*, TRect, Integer Page) {
           if (Page == 2) Free();
         };
       },
       Prepare},
      {"assembly progress",
       [](TKxTFDaysPrinter* P, std::function<void()> Free) {
         P->OnAssembleProgress = [Free](TObject*, Integer Current, Integer) {
           if (Current == 1) Free();
         };
       },
       Prepare},
      {"print progress",
       [](TKxTFDaysPrinter* P, std::function<void()> Free) {
         P->OnPrintProgress = [Free](TObject*, Integer Current, Integer) {
           if (Current == 1) Free();
         };
       },
       PrepareAndPrint},
      {"appointment progress of a direct print", AtProgress, Direct},
      // The manager loads a column's schedule while Prepare connects it.
      {"the manager needing appointments",
       [this](TKxTFDaysPrinter*, std::function<void()> Free) {
         // The schedules of the cases before are let go, and the one the
         // freed printer held goes at once.
         M->Flush(true);
         M->Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
         M->OnNeedAppts = [Load = M->OnNeedAppts, Free](TObject* Sender, TKxTFSched* S) {
           Load(Sender, S);
           Free();
         };
       },
       Prepare},
  };
  for (const Case& C : Cases)
    for (bool WithForm : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (WithForm ? ", the form freed" : ", the printer freed"));
      std::filesystem::remove(Pdf);
      TKxTFDaysPrinter* P = NewPrinter();
      bool Freed = false;
      C.Hook(P, [&, P] {
        if (Freed) return;
        Freed = true;
        if (WithForm)
          Form.reset();
        else
          delete P;
      });
      EXPECT_THROW(C.Run(P), EInvalidOperation);
      EXPECT_TRUE(Freed);
      EXPECT_FALSE(vcl::Printer()->Printing());
      EXPECT_FALSE(std::filesystem::exists(Pdf));
      if (!Form) Form.reset(CreateNewForm<TForm>(nullptr));
      Store.Bind(*M);
    }
  // The manager and the global printer serve the next printer as before.
  TKxTFDaysPrinter* Next = NewPrinter();
  Next->Prepare();
  Next->Print();
  ASSERT_EQ(PdfInfo(Pdf, "Pages"), "2");
  EXPECT_NE(PageText(Pdf, 2).find("Talk 2"), std::string::npos) << PageText(Pdf, 2);
}

// A handler that frees the printer and then fails itself: its error becomes
// the printer's, which no cleanup of the freed printer follows.
TEST_F(FreedInEventFixture, AHandlerFailingAfterTheFreeStillTouchesNothing) {
  TKxTFDaysPrinter* P = NewPrinter();
  P->OnApptProgress = [P](TObject*, Integer Current, Integer) {
    if (Current != 1) return;
    delete P;
    throw Exception("handler failed");
  };
  EXPECT_THROW(P->Prepare(), EInvalidOperation);
  // A failing handler that frees nothing keeps its own error, and the
  // printer is ready for the next document.
  P = NewPrinter();
  P->OnApptProgress = [](TObject*, Integer Current, Integer) {
    if (Current == 1) throw Exception("handler failed");
  };
  try {
    P->Prepare();
    ADD_FAILURE() << "no error";
  } catch (const EInvalidOperation&) {
    ADD_FAILURE() << "taken for a free";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "handler failed");
  }
  EXPECT_EQ(P->State(), spsNoDoc);
  P->OnApptProgress = nullptr;
  P->Prepare();
  EXPECT_EQ(P->GetPageCount(), 2);
}

}  // namespace
