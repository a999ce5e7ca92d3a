// Printing to a CUPS queue of a private scheduler (see PrivateCups.h) with
// one plain queue and one that cannot print near the edges.
#include <cerrno>
#include <cmath>
#include <cstring>

#include "PrintingSupport.h"
#include "PrivateCups.h"
#include "vcl/Printers.h"
#include "win/Windows.h"

using namespace vcl;
using namespace printtest;

namespace {

void Pause(long Millis) { CupsPause(Millis); }

// The second queue describes a printer that cannot print near the edges and
// prints at 600 pixels an inch only (it too takes PDF as it is).
std::vector<TCupsQueue> QueueTestQueues(const TPrivateCups& Cups) {
  return {{"kxtest", Cups.Out("job.pdf"), ""},
          {"kxmargins", Cups.Out("margins.pdf"),
           CupsA4Ppd("Kx margins", "18 36 577 806",
                     "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n"
                     "*DefaultResolution: 600dpi\n*Resolution 600dpi/600 dpi: \"<</HWResolution[600 600]>>setpagedevice\"\n"
                     "*CloseUI: *Resolution\n")}};
}

// Whether a process runs (a zombie left to be reaped does not).
bool Running(pid_t Pid) {
  std::string Stat = ReadFile("/proc/" + std::to_string(Pid) + "/stat");
  size_t Close = Stat.rfind(')');
  return Close != std::string::npos && Close + 2 < Stat.size() && Stat[Close + 2] != 'Z';
}

}  // namespace

TEST(CupsQueue, SchedulerStopsWhenTheTestProcessIsKilled) {
  int Fds[2];
  ASSERT_EQ(pipe(Fds), 0);
  pid_t Test = fork();
  if (Test == 0) {  // a test process killed while its scheduler runs
    close(Fds[0]);
    auto* Cups = new TPrivateCups;
    char Msg[300] = {};
    pid_t Pid = Cups->Start(QueueTestQueues(*Cups)) ? Cups->Pid : -1;
    std::memcpy(Msg, &Pid, sizeof Pid);
    std::snprintf(Msg + sizeof Pid, sizeof Msg - sizeof Pid, "%s", Cups->Dir.Path.c_str());
    if (write(Fds[1], Msg, sizeof Msg) != ssize_t(sizeof Msg)) _exit(1);
    pause();
    _exit(0);
  }
  close(Fds[1]);
  char Msg[300] = {};
  ssize_t Got = read(Fds[0], Msg, sizeof Msg);
  close(Fds[0]);
  kill(Test, SIGKILL);
  int Status;
  waitpid(Test, &Status, 0);
  ASSERT_EQ(Got, ssize_t(sizeof Msg));
  pid_t Cupsd;
  std::memcpy(&Cupsd, Msg, sizeof Cupsd);
  TTempDir Left;  // the killed process could not remove its folder
  std::filesystem::remove(Left.Path);
  Left.Path = Msg + sizeof Cupsd;
  if (Cupsd <= 0) {
    if (geteuid() != 0) GTEST_SKIP() << "a private cupsd cannot run here without root";
    FAIL() << "the private cupsd did not start";
  }
  for (int I = 0; I < 500 && Running(Cupsd); ++I) Pause(20);
  EXPECT_FALSE(Running(Cupsd));
  if (Running(Cupsd)) kill(Cupsd, SIGKILL);
}

// Tests with the private scheduler's two queues.
class CupsScheduler : public PrivateCupsTest {
 protected:
  const std::string Output = Cups.Out("job.pdf"), Margins = Cups.Out("margins.pdf");
  std::vector<TCupsQueue> Queues() override { return QueueTestQueues(Cups); }
};

TEST_F(CupsScheduler, PrivateSchedulerListsItsQueueAndPrintsAJob) {
  TPrinter P;
  P.Refresh();
  Integer Index = P.Printers()->IndexOf("kxtest");
  ASSERT_NE(Index, -1) << P.Printers()->Text();
  EXPECT_EQ(P.Printers()->Strings(P.Printers()->Count() - 1), "PDF file");
  // The scheduler's default printer is the default here.
  EXPECT_EQ(P.GetPrinterIndex(), Index);
  EXPECT_FALSE(P.IsPdfPrinter());
  EXPECT_FALSE(P.Papers().empty());

  P.Title = "Job of the tests";
  P.BeginDoc();
  P.Canvas()->Font()->SetSize(12);
  P.Canvas()->TextOut(100, 100, "Sent through CUPS");
  P.NewPage();
  P.Canvas()->TextOut(100, 100, "Its second page");
  P.EndDoc();
  EXPECT_EQ(P.LastOutput().rfind("kxtest-", 0), 0u) << P.LastOutput();

  // The backend writes the job when the scheduler gets to it.
  for (int I = 0; I < 1000 && !std::filesystem::exists(Output); ++I) Pause(20);
  std::string Pdf = ReadFile(Output);
  ASSERT_EQ(Pdf.substr(0, 5), "%PDF-") << ReadFile(Cups.Dir / "error_log");
  EXPECT_EQ(PdfInfo(Output, "Pages"), "2");
  EXPECT_NE(PageText(Output, 1).find("Sent through CUPS"), String::npos);
  EXPECT_NE(PageText(Output, 2).find("Its second page"), String::npos);
}

TEST_F(CupsScheduler, CopiesAndCollateReachTheJob) {
  TPrinter P;
  P.Refresh();
  ASSERT_NE(P.Printers()->IndexOf("kxtest"), -1);
  for (bool Collate : {true, false}) {
    SCOPED_TRACE(Collate);
    std::filesystem::remove(Output);
    P.SetCopies(2);
    P.SetCollate(Collate);
    P.BeginDoc();
    P.Canvas()->TextOut(100, 100, "Two copies");
    P.EndDoc();
    for (int I = 0; I < 1000 && !std::filesystem::exists(Output); ++I) Pause(20);
    std::string Options = ReadFile(Output + ".options");
    EXPECT_NE(Options.find("copies=2"), std::string::npos) << Options;
    EXPECT_NE(Options.find(Collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies"),
              std::string::npos)
        << Options;
  }
}

TEST_F(CupsScheduler, PrinterMarginsAndDefaultResolutionAreKept) {
  TPrinter P;
  P.Refresh();
  Integer Index = P.Printers()->IndexOf("kxmargins");
  ASSERT_NE(Index, -1) << P.Printers()->Text() << ReadFile(Cups.Dir / "error_log");
  P.SetPrinterIndex(Index);
  EXPECT_EQ(P.GetResolution(), 600);
  // Margins of 18, 36, 18, 36 points on the A4 sheet, at 600 pixels an inch.
  auto Pt = [](double Points) { return Integer(std::lround(Points * 600 / 72)); };
  HDC H = P.Handle();
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALWIDTH), Pt(595), 2);
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALOFFSETX), Pt(18), 2);
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALOFFSETY), Pt(36), 2);
  EXPECT_NEAR(GetDeviceCaps(H, HORZRES), Pt(577 - 18), 3);
  EXPECT_NEAR(P.PageHeight(), Pt(806 - 36), 3);
  P.SetOrientation(poLandscape);
  H = P.Handle();
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALOFFSETX), Pt(36), 2);  // the sheet's bottom margin
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALOFFSETY), Pt(18), 2);
  EXPECT_NEAR(P.PageWidth(), Pt(806 - 36), 3);
  P.SetOrientation(poPortrait);
  // The canvas's 0,0 is the printable area's corner; the PDF is the sheet.
  P.BeginDoc();
  P.Canvas()->Font()->SetSize(12);
  P.Canvas()->TextOut(0, 0, "Corner");
  P.EndDoc();
  for (int I = 0; I < 1000 && !std::filesystem::exists(Margins); ++I) Pause(20);
  ASSERT_TRUE(std::filesystem::exists(Margins)) << ReadFile(Cups.Dir / "error_log");
  EXPECT_NEAR(std::stod(PdfInfo(Margins, "Page size")), 595, 1);  // the whole sheet
  std::string Box = printtest::Run("pdftotext -bbox '" + Margins + "' -");
  size_t W = Box.find(">Corner<");
  ASSERT_NE(W, std::string::npos) << Box;
  size_t X = Box.rfind("xMin=\"", W);
  EXPECT_NEAR(std::stod(Box.substr(X + 6)), 18, 1.5);
}
