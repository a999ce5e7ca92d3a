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
#include <cstring>
#include <ctime>

#include "PrintingSupport.h"
#include "vcl/Printers.h"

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
  std::string Socket, Output, Failure;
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
    // A queue without a driver passes the PDF to its device unchanged.
    Write(Dir / "printers.conf", "<DefaultPrinter kxtest>\nInfo Queue of the tests\nDeviceURI kxfile:" + Output +
                                     "\nState Idle\nAccepting Yes\n</DefaultPrinter>\n");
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

TEST(CupsQueue, PrivateSchedulerListsItsQueueAndPrintsAJob) {
  TPrivateCups Cups;
  if (!Cups.Start()) {
    if (geteuid() != 0) GTEST_SKIP() << "a private cupsd cannot run here without root: " << Cups.Failure;
    FAIL() << Cups.Failure;
  }
  setenv("CUPS_SERVER", Cups.Socket.c_str(), 1);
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
