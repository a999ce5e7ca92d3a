// A CUPS scheduler of the test's own: configuration, spool and socket in a
// temporary folder, queues whose device copies each job to a file. The
// scheduler is stopped when the object goes, passed or failed, and by the
// kernel when the test's process dies (killed or crashed).
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "PrintingSupport.h"

namespace printtest {

inline void CupsPause(long Millis) {
  timespec T{0, Millis * 1000000L};
  nanosleep(&T, nullptr);
}

inline void CupsWrite(const std::string& Name, const std::string& Text) { std::ofstream(Name) << Text; }

// A PPD for a queue that takes PDF as it is, A4 only, with the imageable
// area given ("left bottom right top" in points) and further lines.
inline std::string CupsA4Ppd(const std::string& Model, const std::string& ImageableArea,
                             const std::string& Extra = {}) {
  return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
         "*LanguageEncoding: ISOLatin1\n*PCFileName: \"KXTEST.PPD\"\n*Manufacturer: \"Kx\"\n"
         "*Product: \"(" + Model + ")\"\n*ModelName: \"" + Model + "\"\n*ShortNickName: \"" + Model + "\"\n"
         "*NickName: \"" + Model + "\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
         "*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
         "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n*cupsFilter: \"application/pdf 0 -\"\n"
         "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
         "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
         "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
         "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
         "*CloseUI: *PageRegion\n"
         "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"" + ImageableArea + "\"\n"
         "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n" + Extra;
}

// One queue: its name, the file its jobs are copied to (under the
// scheduler's folder) and its PPD (none: the job passes unchanged).
struct TCupsQueue {
  std::string Name, Output, Ppd;
};

class TPrivateCups {
 public:
  TTempDir Dir;
  std::string Socket, Failure;
  pid_t Pid = -1;

  // The path of a file in the folder the queues write to.
  std::string Out(const std::string& Name) const { return Dir / ("out/" + Name); }

  // Starts the scheduler with the queues given; the first is the default.
  // Each job goes to its queue's Output, with its copies and options beside
  // it in Output + ".options".
  bool Start(const std::vector<TCupsQueue>& Queues) {
    const char* Daemon = "/usr/sbin/cupsd";
    if (access(Daemon, X_OK) != 0) {
      Failure = "cupsd is not installed (Debian package cups-daemon)";
      return false;
    }
    for (const char* Sub : {"spool", "tmp", "cache", "state", "out", "bin/backend", "bin/daemon", "ppd"})
      std::filesystem::create_directories(Dir.Path / Sub);
    std::filesystem::permissions(Dir.Path, std::filesystem::perms(0755));
    Socket = Dir / "cups.sock";
    // The backend copies each job whole (written aside, then renamed).
    std::string Backend = Dir / "bin/backend/kxfile";
    CupsWrite(Backend,
              "#!/bin/sh\n"
              "if [ $# -eq 0 ]; then echo 'file kxfile \"Unknown\" \"Job files of the tests\"'; exit 0; fi\n"
              "out=\"${DEVICE_URI#kxfile:}\"\n"
              "printf 'copies=%s %s' \"$4\" \"$5\" > \"$out.options\"\n"
              "if [ $# -ge 6 ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi || exit 1\n"
              "mv \"$out.part\" \"$out\"\n");
    // Run by the scheduler as its owner only when no one else may read it.
    std::filesystem::permissions(Backend, std::filesystem::perms(0700));
    // The scheduler starts every program through its helper.
    std::filesystem::create_symlink("/usr/lib/cups/daemon/cups-exec", Dir.Path / "bin/daemon/cups-exec");
    for (const char* Sub : {"bin", "bin/backend", "bin/daemon"})
      std::filesystem::permissions(Dir.Path / Sub, std::filesystem::perms(0755));
    CupsWrite(Dir / "cupsd.conf",
              "Listen " + Socket + "\nLogLevel warn\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n");
    const std::string Root = Dir.Path.string();
    CupsWrite(Dir / "cups-files.conf",
              "ServerRoot " + Root + "\nRequestRoot " + Root + "/spool\nTempDir " + Root + "/tmp\nCacheDir " + Root +
                  "/cache\nStateDir " + Root + "/state\nServerBin " + Root + "/bin\nAccessLog " + Root +
                  "/access_log\nErrorLog " + Root + "/error_log\nPageLog " + Root + "/page_log\n");
    std::string Printers;
    for (size_t I = 0; I < Queues.size(); ++I) {
      const char* Tag = I == 0 ? "DefaultPrinter" : "Printer";
      Printers += std::string("<") + Tag + " " + Queues[I].Name + ">\nInfo Queue " + Queues[I].Name +
                  "\nDeviceURI kxfile:" + Queues[I].Output + "\nState Idle\nAccepting Yes\n</" + Tag + ">\n";
      if (!Queues[I].Ppd.empty()) CupsWrite(Dir / ("ppd/" + Queues[I].Name + ".ppd"), Queues[I].Ppd);
    }
    CupsWrite(Dir / "printers.conf", Printers);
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
      if (Connectable()) return true;
      int Status;
      if (waitpid(Pid, &Status, WNOHANG) == Pid) {
        Pid = -1;
        Failure = "cupsd stopped at once: " + ReadFile(Dir / "error_log");
        return false;
      }
      CupsPause(20);
    }
    Failure = "cupsd did not open its socket: " + ReadFile(Dir / "error_log");
    return false;
  }

  // Waits up to twenty seconds for a job file.
  bool WaitFor(const std::string& File) const {
    for (int I = 0; I < 1000 && !std::filesystem::exists(File); ++I) CupsPause(20);
    return std::filesystem::exists(File);
  }

  ~TPrivateCups() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      int Status;
      // A scheduler that does not stop within ten seconds is killed.
      for (int I = 0; I < 500 && waitpid(Pid, &Status, WNOHANG) == 0; ++I) CupsPause(20);
      if (waitpid(Pid, &Status, WNOHANG) == 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, &Status, 0);
      }
    }
    unsetenv("CUPS_SERVER");
  }

 private:
  bool Connectable() const {
    int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    std::snprintf(A.sun_path, sizeof A.sun_path, "%s", Socket.c_str());
    bool Ok = connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
    close(Fd);
    return Ok;
  }
};

// A test with a private scheduler running, named by CUPS_SERVER; the
// derived fixture gives the queues.
class PrivateCupsTest : public ::testing::Test {
 protected:
  TPrivateCups Cups;
  virtual std::vector<TCupsQueue> Queues() = 0;
  void SetUp() override {
    if (!Cups.Start(Queues())) {
      if (geteuid() != 0) GTEST_SKIP() << "a private cupsd cannot run here without root: " << Cups.Failure;
      FAIL() << Cups.Failure;
    }
    setenv("CUPS_SERVER", Cups.Socket.c_str(), 1);
  }
};

}  // namespace printtest
