// The profiler: nested sections on the frozen tick counter, the name to ID
// mapping, and the report window (rows, sorting, trimming, saving).
#include "KxProfilerForm.h"
#include "NonVisualUtilSupport.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

using namespace kx;
using namespace nvutiltest;

namespace {

class ProfilerTest : public ::testing::Test {
 protected:
  // With the tick counter frozen, time passes only through Wait, so the tests can compare exact
  // milliseconds.
  void SetUp() override {
    FreezeTickCount(true);
    P.reset(new TKxProfiler(nullptr));
  }
  void TearDown() override {
    P.reset();
    // The report test's hook captures locals of that test by reference, so it must not outlive it;
    // the tick counter is likewise released for later tests.
    Application->SetModalHook(nullptr);
    FreezeTickCount(false);
  }
  // Sections are numbered from 0 in list order. Enabling comes last because renumbering the
  // sections switches the profiler off.
  void Names(const String& Text) {
    TStringList L;
    L.SetTextStr(Text);
    P->SetNames(&L);
    P->SetEnabled(true);
  }
  void Wait(Cardinal Ms) { AdvanceTickCount(Ms); }
  std::unique_ptr<TKxProfiler> P;
};

}  // namespace

TEST_F(ProfilerTest, NestedSectionsCountOnlyTheirOwnTime) {
  Names("A\nB\n");
  P->Start();
  P->EnterName("A");
  Wait(10);
  P->EnterName("B");
  Wait(20);
  P->ExitName("B");
  Wait(20);
  P->ExitName("A");
  P->Stop();
  // A was open for 10 + 20 + 20 = 50 ms; the 20 ms spent in B are taken off, leaving 30.
  EXPECT_EQ(P->Entry(0).TimeSpent, 30);
  EXPECT_EQ(P->Entry(0).Calls, 1);
  EXPECT_EQ(P->Entry(1).TimeSpent, 20);
  EXPECT_EQ(P->Entry(1).Calls, 1);
  EXPECT_EQ(P->StackDepth(), 0);

  // The same section entered twice: the first exit measures from the
  // second enter (7 ms), which the outer entry of the section then gives back.
  P->EnterID(1);
  Wait(5);
  P->EnterID(1);
  Wait(7);
  P->ExitID(1);
  EXPECT_EQ(P->Entry(1).TimeSpent, 20);
  // One call from before plus two enters make 3, although the outer entry is still open: calls are
  // counted on enter, not on exit.
  EXPECT_EQ(P->Entry(1).Calls, 3);
  EXPECT_EQ(P->StackDepth(), 1);
}

TEST_F(ProfilerTest, LeavingAnotherSectionThanTheInnermostRaisesAndKeepsTheTotals) {
  Names("A\nB\n");
  P->EnterID(0);
  P->EnterID(1);
  Wait(10);
  // The refused exit must leave both sections on the stack, so that they can still be left in the
  // right order below.
  EXPECT_THROW(P->ExitID(0), EQuillException);
  EXPECT_EQ(P->Entry(0).TimeSpent, 0);
  EXPECT_EQ(P->StackDepth(), 2);
  P->ExitID(1);
  P->ExitID(0);
  EXPECT_EQ(P->Entry(1).TimeSpent, 10);
  // All 10 ms passed inside section 1, so section 0 has no time of its own.
  EXPECT_EQ(P->Entry(0).TimeSpent, 0);
  // Nothing entered (the section may have begun before profiling was
  // switched on): passed over, the totals unchanged.
  EXPECT_NO_THROW(P->ExitID(0));
  EXPECT_EQ(P->Entry(0).TimeSpent, 0);
  // IDs outside the sections and a disabled profiler are ignored.
  P->EnterID(7);
  // Only IDs 0 and 1 exist, so 7 was not pushed; the stack depth of 0 below covers both this and
  // the enter while disabled.
  P->SetEnabled(false);
  P->EnterID(0);
  EXPECT_EQ(P->StackDepth(), 0);
}

TEST_F(ProfilerTest, NamesMapToTheirSectionsAcrossEmptyLinesAndSorting) {
  Names("Zeta\n\nAlpha\n");
  // The empty line gets no ID: Zeta is 0 and Alpha is 1.
  EXPECT_EQ(P->LastProcID(), 1);
  P->EnterName("Alpha");
  Wait(4);
  P->ExitName("Alpha");
  EXPECT_EQ(P->Entry(1).Name, "Alpha");
  EXPECT_EQ(P->Entry(1).TimeSpent, 4) << "the empty line does not shift Alpha onto another section";
  P->EnterName("Missing");
  EXPECT_EQ(P->StackDepth(), 0);

  // Sorting swaps the IDs, so Alpha becomes 0 and Zeta 1; an ID obtained earlier would now name
  // the other section.
  P->SetSorted(true);
  EXPECT_FALSE(P->GetEnabled()) << "renumbering disables the profiler";
  EXPECT_EQ(P->Entry(0).Name, "Alpha");
  EXPECT_EQ(P->IDOfName("Zeta"), 1);

  String Many;
  for (int I = 0; I < KxMaxProfEntries + 1; ++I) Many += "S" + IntToStr(I) + "\n";
  TStringList L;
  L.SetTextStr(Many);
  EXPECT_THROW(P->SetNames(&L), EQuillException);
  // One name too many raises, but the names that fit have been taken, so the last ID is the
  // highest possible.
  EXPECT_EQ(P->LastProcID(), KxMaxProfEntries - 1);
}

TEST_F(ProfilerTest, TheReportListsSortsTrimsAndSaves) {
  Names("Load\nSave\nIdle\n");
  P->Start();
  P->EnterID(0);
  Wait(30);
  P->ExitID(0);
  P->EnterID(1);
  Wait(10);
  P->ExitID(1);
  P->EnterID(1);
  Wait(20);
  P->ExitID(1);
  // These 40 ms lie in no section, yet count towards the run: 30 + 10 + 20 + 40 = 100 ms, the base
  // of the percentages.
  Wait(40);
  NvTempDir Dir;
  const String File = Dir.Path("report.txt");
  std::vector<std::vector<String>> Rows;
  String Caption;
  // The hook stands in for the user while the report is shown modally, so all work on the window
  // happens inside ShowReport. A failed ASSERT here leaves only the hook, not the test.
  Application->SetModalHook([&](TCustomForm* F) {
    auto* R = dynamic_cast<TProfReport*>(F);
    ASSERT_NE(R, nullptr);
    Caption = R->Caption();
    auto Snapshot = [&] {
      Rows.clear();
      for (Integer I = 0; I < R->lvReport->Items()->Count(); ++I) {
        TListItem* It = R->lvReport->Items()->Item(I);
        std::vector<String> Row{It->Caption()};
        for (Integer K = 0; K < It->SubItems()->Count(); ++K) Row.push_back(It->SubItems()->Strings(K));
        Rows.push_back(Row);
      }
    };
    // Save has 10 + 20 = 30 ms in two calls, hence an average of 15 and 30 percent of the 100 ms
    // run.
    Snapshot();
    EXPECT_EQ(Rows, (std::vector<std::vector<String>>{{"Load", "30.00", "1", "30.00", "30.00"},
                                                      {"Save", "30.00", "2", "15.00", "30.00"},
                                                      {"Idle", "0.00", "0", "0.00", "0.00"}}));
    // The first click sorts descending, the next one ascending.
    R->lvReport->OnColumnClick(R->lvReport, R->lvReport->Columns()->Items(2));
    Snapshot();
    EXPECT_EQ(Rows[0][0], "Save");
    EXPECT_EQ(Rows[2][0], "Idle");
    // The direction flips although another column is clicked: names now run upwards as Idle, Load,
    // Save.
    R->lvReport->OnColumnClick(R->lvReport, R->lvReport->Columns()->Items(0));
    Snapshot();
    EXPECT_EQ(Rows[0][0], "Idle");
    // Trimming removes Idle, the section that was never entered.
    R->TrimBtn->Click();
    EXPECT_EQ(R->lvReport->Items()->Count(), 2);
    // The answer must be queued before the click, which asks for the file name.
    QueueFileAnswer(File);
    R->SaveBtn->Click();
    R->OKBtn->Click();
  });
  P->ShowReport();
  EXPECT_FALSE(P->Running()) << "the report stops the run";
  EXPECT_NE(Caption.find("100"), String::npos) << Caption;
  TStringList Saved;
  Saved.LoadFromFile(File);
  ASSERT_EQ(Saved.Count(), 5);
  EXPECT_EQ(Saved.Strings(2), "Function / Procedure \tTotal time (ms)\tCalls\tAverage time (ms)\tPercent (%)\t");
  // The file holds the rows as the list last showed them: trimmed, and sorted by name.
  EXPECT_EQ(Saved.Strings(3), "Load\t30.00\t1\t30.00\t30.00\t");
  EXPECT_EQ(Saved.Strings(4), "Save\t30.00\t2\t15.00\t30.00\t");
}
