// The printer at its edges: a document title that is not UTF-8 sent to a
// CUPS queue, margins that differ on every side turned with the page, the
// page setup's paper on such a printer, and dialogs answered while a
// document is being printed.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "PrintingSupport.h"
#include "vcl/Dialogs.h"
#include "vcl/Printers.h"
#include "win/Windows.h"

using namespace vcl;
using namespace printtest;

namespace {

void EdgeSleep(long Millis) {
  timespec T{0, Millis * 1000000L};
  nanosleep(&T, nullptr);
}

void EdgeWrite(const std::string& Name, const std::string& Text) { std::ofstream(Name) << Text; }

// A scheduler of the test's own with two queues whose device copies each job
// to a file: "rvplain" (no driver) and "rvedges", A4 with margins of 10, 42,
// 30 and 20 points (left, top, right, bottom of the portrait sheet).
struct TEdgeCups {
  TTempDir Dir;
  std::string Socket, Plain, Edges, Failure;
  pid_t Pid = -1;

  bool Start() {
    if (access("/usr/sbin/cupsd", X_OK) != 0) return Failure = "cupsd is not installed", false;
    for (const char* Sub : {"spool", "tmp", "cache", "state", "out", "bin/backend", "bin/daemon", "ppd"})
      std::filesystem::create_directories(Dir.Path / Sub);
    std::filesystem::permissions(Dir.Path, std::filesystem::perms(0755));
    Socket = Dir / "cups.sock";
    Plain = Dir / "out/plain.pdf";
    Edges = Dir / "out/edges.pdf";
    std::string Backend = Dir / "bin/backend/rvfile";
    EdgeWrite(Backend,
                "#!/bin/sh\n"
                "if [ $# -eq 0 ]; then echo 'file rvfile \"Unknown\" \"Edge files\"'; exit 0; fi\n"
                "out=\"${DEVICE_URI#rvfile:}\"\n"
                "if [ $# -ge 6 ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi || exit 1\n"
                "mv \"$out.part\" \"$out\"\n");
    std::filesystem::permissions(Backend, std::filesystem::perms(0700));
    std::filesystem::create_symlink("/usr/lib/cups/daemon/cups-exec", Dir.Path / "bin/daemon/cups-exec");
    for (const char* Sub : {"bin", "bin/backend", "bin/daemon"})
      std::filesystem::permissions(Dir.Path / Sub, std::filesystem::perms(0755));
    EdgeWrite(Dir / "cupsd.conf",
                "Listen " + Socket + "\nLogLevel warn\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n");
    const std::string Root = Dir.Path.string();
    EdgeWrite(Dir / "cups-files.conf", "ServerRoot " + Root + "\nRequestRoot " + Root + "/spool\nTempDir " + Root +
                                             "/tmp\nCacheDir " + Root + "/cache\nStateDir " + Root +
                                             "/state\nServerBin " + Root + "/bin\nErrorLog " + Root + "/error_log\n");
    EdgeWrite(Dir / "printers.conf",
                "<DefaultPrinter rvplain>\nDeviceURI rvfile:" + Plain + "\nState Idle\nAccepting Yes\n</DefaultPrinter>\n"
                "<Printer rvedges>\nDeviceURI rvfile:" + Edges + "\nState Idle\nAccepting Yes\n</Printer>\n");
    EdgeWrite(Dir / "ppd/rvedges.ppd",
                "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
                "*LanguageEncoding: ISOLatin1\n*PCFileName: \"RVEDGES.PPD\"\n*Manufacturer: \"Rv\"\n"
                "*Product: \"(Rv edges)\"\n*ModelName: \"Rv edges\"\n*ShortNickName: \"Rv edges\"\n"
                "*NickName: \"Rv edges\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
                "*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
                "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n*cupsFilter: \"application/pdf 0 -\"\n"
                "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
                "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
                "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                "*CloseUI: *PageRegion\n"
                "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"10 20 565 800\"\n"
                "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n");
    const std::string C = Dir / "cupsd.conf", S = Dir / "cups-files.conf";
    const pid_t Parent = getpid();
    Pid = fork();
    if (Pid == 0) {
      if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != Parent) _exit(126);
      execl("/usr/sbin/cupsd", "/usr/sbin/cupsd", "-f", "-c", C.c_str(), "-s", S.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int I = 0; I < 500; ++I) {
      int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un A{};
      A.sun_family = AF_UNIX;
      std::snprintf(A.sun_path, sizeof A.sun_path, "%s", Socket.c_str());
      bool Ok = connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
      close(Fd);
      if (Ok) return true;
      int Status;
      if (waitpid(Pid, &Status, WNOHANG) == Pid) {
        Pid = -1;
        return Failure = "cupsd stopped: " + ReadFile(Dir / "error_log"), false;
      }
      EdgeSleep(20);
    }
    return Failure = "cupsd did not open its socket", false;
  }
  bool WaitFor(const std::string& File) {
    for (int I = 0; I < 1000 && !std::filesystem::exists(File); ++I) EdgeSleep(20);
    return std::filesystem::exists(File);
  }
  ~TEdgeCups() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      int Status;
      for (int I = 0; I < 500 && waitpid(Pid, &Status, WNOHANG) == 0; ++I) EdgeSleep(20);
      if (waitpid(Pid, &Status, WNOHANG) == 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, &Status, 0);
      }
    }
    unsetenv("CUPS_SERVER");
  }
};

class CupsEdges : public ::testing::Test {
 protected:
  TEdgeCups Cups;
  void SetUp() override {
    if (!Cups.Start()) {
      if (geteuid() != 0) GTEST_SKIP() << "a private cupsd cannot run here without root: " << Cups.Failure;
      FAIL() << Cups.Failure;
    }
    setenv("CUPS_SERVER", Cups.Socket.c_str(), 1);
  }
};

// xMin and yMin of a word in poppler's boxes of the first page.
bool EdgeWordAt(const std::string& Pdf, const std::string& Word, double& X, double& Y) {
  std::string Box = Run("pdftotext -bbox -f 1 -l 1 '" + Pdf + "' -");
  size_t W = Box.find(">" + Word + "<");
  if (W == std::string::npos) return false;
  size_t At = Box.rfind("<word", W);
  X = std::stod(Box.substr(Box.find("xMin=\"", At) + 6));
  Y = std::stod(Box.substr(Box.find("yMin=\"", At) + 6));
  return true;
}

}  // namespace

// A Latin-1 title ("Café") is a valid title: the job is printed (the
// scheduler takes only UTF-8 job names).
TEST_F(CupsEdges, Latin1TitleReachesTheQueue) {
  TPrinter P;
  P.Refresh();
  ASSERT_NE(P.Printers()->IndexOf("rvplain"), -1) << ReadFile(Cups.Dir / "error_log");
  P.SetPrinterIndex(P.Printers()->IndexOf("rvplain"));
  P.Title = "Caf\xe9";
  P.BeginDoc();
  P.Canvas()->TextOut(100, 100, "Latin title");
  EXPECT_NO_THROW(P.EndDoc());
  ASSERT_TRUE(Cups.WaitFor(Cups.Plain)) << ReadFile(Cups.Dir / "error_log");
  EXPECT_EQ(PdfInfo(Cups.Plain, "Title"), "Caf\u00e9");
}

// Margins that differ on every side: the printable area starts at the
// sheet's left and top margins; a landscape page is the sheet turned a
// quarter counter-clockwise (its left margin the sheet's bottom one, its
// top the sheet's left one), in the device caps and on the printed page.
TEST_F(CupsEdges, UnevenMarginsTurnWithThePage) {
  TPrinter P;
  P.Refresh();
  Integer Index = P.Printers()->IndexOf("rvedges");
  ASSERT_NE(Index, -1) << P.Printers()->Text() << ReadFile(Cups.Dir / "error_log");
  P.SetPrinterIndex(Index);
  const Integer Ppi = P.GetResolution();
  auto Px = [Ppi](double Points) { return Integer(std::lround(Points * Ppi / 72)); };
  HDC H = P.Handle();
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALOFFSETX), Px(10), 2);
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALOFFSETY), Px(42), 2);
  EXPECT_NEAR(GetDeviceCaps(H, HORZRES), Px(595 - 10 - 30), 3);
  EXPECT_NEAR(GetDeviceCaps(H, VERTRES), Px(842 - 42 - 20), 3);
  P.SetOrientation(poLandscape);
  H = P.Handle();
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALOFFSETX), Px(20), 2);
  EXPECT_NEAR(GetDeviceCaps(H, PHYSICALOFFSETY), Px(10), 2);
  EXPECT_NEAR(GetDeviceCaps(H, HORZRES), Px(842 - 20 - 42), 3);
  EXPECT_NEAR(GetDeviceCaps(H, VERTRES), Px(595 - 10 - 30), 3);
  P.BeginDoc();
  P.Canvas()->Font()->SetSize(12);
  P.Canvas()->TextOut(0, 0, "Corner");
  const TSize Far = P.Canvas()->TextExtent("Far");
  P.Canvas()->TextOut(P.PageWidth() - Far.cx, P.PageHeight() - Far.cy, "Far");
  P.EndDoc();
  ASSERT_TRUE(Cups.WaitFor(Cups.Edges)) << ReadFile(Cups.Dir / "error_log");
  EXPECT_NEAR(std::stod(PdfInfo(Cups.Edges, "Page size")), 842, 1) << PdfInfo(Cups.Edges, "Page size");
  double X, Y;
  ASSERT_TRUE(EdgeWordAt(Cups.Edges, "Corner", X, Y));
  EXPECT_NEAR(X, 20, 1.5);
  EXPECT_NEAR(Y, 10, 3);
  ASSERT_TRUE(EdgeWordAt(Cups.Edges, "Far", X, Y));
  const double FarW = Far.cx * 72.0 / Ppi;
  EXPECT_NEAR(X + FarW, 842 - 42, 2);
}

// A dialog answered while a document is printing: the printer refuses the
// change, the dialog raises EDialogError and the document goes on.
TEST(PrinterEdges, DialogAnsweredWhilePrintingIsRefusedAsADialogError) {
  TPrinter* Was = SetPrinter(new TPrinter);
  TTempDir Dir;
  Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF file"));
  Printer()->FileName = Dir / "busy.pdf";
  Printer()->BeginDoc();
  Printer()->Canvas()->TextOut(10, 10, "Busy");
  TPrintDialog Dialog(nullptr);
  TDialogAnswer A;
  A.Kind = TDialogKind::Print;
  A.Accepted = true;
  A.Copies = 2;
  QueueDialogAnswer(A);
  EXPECT_THROW(Dialog.Execute(), EDialogError);
  EXPECT_TRUE(Printer()->Printing());
  TPrinterSetupDialog Setup(nullptr);
  TDialogAnswer S;
  S.Kind = TDialogKind::PrinterSetup;
  S.Accepted = true;
  S.Orientation = poLandscape;
  QueueDialogAnswer(S);
  EXPECT_THROW(Setup.Execute(), EDialogError);
  EXPECT_TRUE(Printer()->Printing());
  // Paper and orientation are not the page setup's to change here: only its
  // margins, which leave no page.
  TPageSetupDialog Page(nullptr);
  Page.SetOptions(TPageSetupDialogOptions{psoDisablePaper, psoDisableOrientation, psoDisablePrinter});
  TDialogAnswer G;
  G.Kind = TDialogKind::PageSetup;
  G.Accepted = true;
  G.Margins = TRect(30000, 0, 0, 0);
  QueueDialogAnswer(G);
  EXPECT_THROW(Page.Execute(), EDialogError);
  EXPECT_TRUE(Printer()->Printing());
  Printer()->EndDoc();
  EXPECT_EQ(PdfInfo(Dir / "busy.pdf", "Pages"), "1");
  delete SetPrinter(Was);
}


// The page setup dialog measures the paper (its margins count from the
// paper's edges), also on a printer that cannot print near the edges.
TEST_F(CupsEdges, PageSetupMeasuresTheWholePaper) {
  TPrinter* Was = SetPrinter(new TPrinter);
  Printer()->Refresh();
  ASSERT_NE(Printer()->Printers()->IndexOf("rvedges"), -1) << ReadFile(Cups.Dir / "error_log");
  Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("rvedges"));
  TPageSetupDialog Dialog(nullptr);
  Dialog.SetUnits(pmMillimeters);
  TDialogAnswer A;
  A.Kind = TDialogKind::PageSetup;
  A.Accepted = true;
  A.Margins = TRect(1000, 1000, 1000, 1000);  // 10 mm each
  QueueDialogAnswer(A);
  ASSERT_TRUE(Dialog.Execute());
  EXPECT_NEAR(Dialog.GetPageWidth(), 21000, 20);  // A4, in 0.01 mm
  EXPECT_NEAR(Dialog.GetPageHeight(), 29700, 20);
  delete SetPrinter(Was);
}
