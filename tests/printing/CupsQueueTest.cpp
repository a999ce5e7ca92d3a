// Printing to a CUPS queue of a private scheduler: a cupsd of the test's own
// (configuration, spool and socket in a temporary folder) with one queue
// whose file device writes each job to a file. The scheduler is stopped
// when the test ends, passed or failed, and by the kernel when the test's
// process dies (killed or crashed).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "PrintingSupport.h"
#include "vcl/Printers.h"
#include "win/Windows.h"

using namespace vcl;
using namespace printtest;

namespace {

void Pause(long Millis) {
  timespec T{0, Millis * 1000000L};
  nanosleep(&T, nullptr);
}

bool Connectable(const std::string& Socket) {
  int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un A{};
  A.sun_family = AF_UNIX;
  std::snprintf(A.sun_path, sizeof A.sun_path, "%s", Socket.c_str());
  bool Ok = connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
  close(Fd);
  return Ok;
}

void Write(const std::string& Name, const std::string& Text) { std::ofstream(Name) << Text; }

class TPrivateCups {
 public:
  TTempDir Dir;
  std::string Socket, Output, Margins, Failure;
  pid_t Pid = -1;

  bool Start() {
    const char* Daemon = "/usr/sbin/cupsd";
    if (access(Daemon, X_OK) != 0) {
      Failure = "cupsd is not installed (Debian package cups-daemon)";
      return false;
    }
    for (const char* Sub : {"spool", "tmp", "cache", "state", "out", "bin/backend"})
      std::filesystem::create_directories(Dir.Path / Sub);
    std::filesystem::permissions(Dir.Path, std::filesystem::perms(0755));
    Socket = Dir / "cups.sock";
    Output = Dir / "out/job.pdf";
    // The queue's backend copies each job to the file its device names,
    // whole (written aside, then renamed).
    std::string Backend = Dir / "bin/backend/kxfile";
    Write(Backend,
          "#!/bin/sh\n"
          "if [ $# -eq 0 ]; then echo 'file kxfile \"Unknown\" \"Job files of the tests\"'; exit 0; fi\n"
          "out=\"${DEVICE_URI#kxfile:}\"\n"
          "printf 'copies=%s %s' \"$4\" \"$5\" > \"$out.options\"\n"
          "if [ $# -ge 6 ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi || exit 1\n"
          "mv \"$out.part\" \"$out\"\n");
    // Run by the scheduler as its owner only when no one else may read it.
    std::filesystem::permissions(Backend, std::filesystem::perms(0700));
    // The scheduler starts every program through its helper.
    std::filesystem::create_directories(Dir.Path / "bin/daemon");
    std::filesystem::create_symlink("/usr/lib/cups/daemon/cups-exec", Dir.Path / "bin/daemon/cups-exec");
    for (const char* Sub : {"bin", "bin/backend", "bin/daemon"})
      std::filesystem::permissions(Dir.Path / Sub, std::filesystem::perms(0755));
    Write(Dir / "cupsd.conf",
          "Listen " + Socket + "\nLogLevel warn\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
          "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n");
    std::string Root = Dir.Path.string();
    Write(Dir / "cups-files.conf", "ServerRoot " + Root + "\nRequestRoot " + Root + "/spool\nTempDir " + Root +
                                       "/tmp\nCacheDir " + Root + "/cache\nStateDir " + Root +
                                       "/state\nServerBin " + Root + "/bin\nAccessLog " + Root + "/access_log\nErrorLog " + Root +
                                       "/error_log\nPageLog " + Root + "/page_log\n");
    // A queue without a driver passes the PDF to its device unchanged; the
    // second one describes a printer that cannot print near the edges and
    // prints at 600 pixels an inch only (it too takes PDF as it is).
    Margins = Dir / "out/margins.pdf";
    Write(Dir / "printers.conf", "<DefaultPrinter kxtest>\nInfo Queue of the tests\nDeviceURI kxfile:" + Output +
                                     "\nState Idle\nAccepting Yes\n</DefaultPrinter>\n"
                                     "<Printer kxmargins>\nInfo Margins of the tests\nDeviceURI kxfile:" + Margins +
                                     "\nState Idle\nAccepting Yes\n</Printer>\n");
    std::filesystem::create_directories(Dir.Path / "ppd");
    Write(Dir / "ppd/kxmargins.ppd",
          "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
          "*LanguageEncoding: ISOLatin1\n*PCFileName: \"KXMARGIN.PPD\"\n*Manufacturer: \"Kx\"\n"
          "*Product: \"(Kx margins)\"\n*ModelName: \"Kx margins\"\n*ShortNickName: \"Kx margins\"\n"
          "*NickName: \"Kx margins\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
          "*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
          "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
          "*cupsFilter: \"application/pdf 0 -\"\n"
          "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
          "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
          "*CloseUI: *PageSize\n"
          "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
          "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
          "*CloseUI: *PageRegion\n"
          "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 36 577 806\"\n"
          "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n"
          "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n"
          "*DefaultResolution: 600dpi\n*Resolution 600dpi/600 dpi: \"<</HWResolution[600 600]>>setpagedevice\"\n"
          "*CloseUI: *Resolution\n");
    // Only async-signal-safe calls between fork and exec.
    const std::string C = Dir / "cupsd.conf", S = Dir / "cups-files.conf";
    const pid_t Parent = getpid();
    Pid = fork();
    if (Pid == 0) {
      // Stopped with the process that started it, however that ends.
      if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != Parent) _exit(126);
      execl(Daemon, Daemon, "-f", "-c", C.c_str(), "-s", S.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int I = 0; I < 500; ++I) {
      if (Connectable(Socket)) return true;
      int Status;
      if (waitpid(Pid, &Status, WNOHANG) == Pid) {
        Pid = -1;
        Failure = "cupsd stopped at once: " + ReadFile(Dir / "error_log");
        return false;
      }
      Pause(20);
    }
    Failure = "cupsd did not open its socket: " + ReadFile(Dir / "error_log");
    return false;
  }

  ~TPrivateCups() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      int Status;
      // A scheduler that does not stop within ten seconds is killed.
      for (int I = 0; I < 500 && waitpid(Pid, &Status, WNOHANG) == 0; ++I) Pause(20);
      if (waitpid(Pid, &Status, WNOHANG) == 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, &Status, 0);
      }
    }
    unsetenv("CUPS_SERVER");
  }
};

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
    pid_t Pid = Cups->Start() ? Cups->Pid : -1;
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

// Tests with a private scheduler running, named by CUPS_SERVER.
class CupsScheduler : public ::testing::Test {
 protected:
  TPrivateCups Cups;
  void SetUp() override {
    if (!Cups.Start()) {
      if (geteuid() != 0) GTEST_SKIP() << "a private cupsd cannot run here without root: " << Cups.Failure;
      FAIL() << Cups.Failure;
    }
    setenv("CUPS_SERVER", Cups.Socket.c_str(), 1);
  }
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
  for (int I = 0; I < 1000 && !std::filesystem::exists(Cups.Output); ++I) Pause(20);
  std::string Pdf = ReadFile(Cups.Output);
  ASSERT_EQ(Pdf.substr(0, 5), "%PDF-") << ReadFile(Cups.Dir / "error_log");
  EXPECT_EQ(PdfInfo(Cups.Output, "Pages"), "2");
  EXPECT_NE(PageText(Cups.Output, 1).find("Sent through CUPS"), String::npos);
  EXPECT_NE(PageText(Cups.Output, 2).find("Its second page"), String::npos);
}

TEST_F(CupsScheduler, CopiesAndCollateReachTheJob) {
  TPrinter P;
  P.Refresh();
  ASSERT_NE(P.Printers()->IndexOf("kxtest"), -1);
  for (bool Collate : {true, false}) {
    SCOPED_TRACE(Collate);
    std::filesystem::remove(Cups.Output);
    P.SetCopies(2);
    P.SetCollate(Collate);
    P.BeginDoc();
    P.Canvas()->TextOut(100, 100, "Two copies");
    P.EndDoc();
    for (int I = 0; I < 1000 && !std::filesystem::exists(Cups.Output); ++I) Pause(20);
    std::string Options = ReadFile(Cups.Output + ".options");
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
  for (int I = 0; I < 1000 && !std::filesystem::exists(Cups.Margins); ++I) Pause(20);
  ASSERT_TRUE(std::filesystem::exists(Cups.Margins)) << ReadFile(Cups.Dir / "error_log");
  EXPECT_NEAR(std::stod(PdfInfo(Cups.Margins, "Page size")), 595, 1);  // the whole sheet
  std::string Box = printtest::Run("pdftotext -bbox '" + Cups.Margins + "' -");
  size_t W = Box.find(">Corner<");
  ASSERT_NE(W, std::string::npos) << Box;
  size_t X = Box.rfind("xMin=\"", W);
  EXPECT_NEAR(std::stod(Box.substr(X + 6)), 18, 1.5);
}
