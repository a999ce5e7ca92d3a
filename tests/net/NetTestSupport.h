// Private servers for the grabber tests, started on free loopback ports the
// first time a test asks for one and stopped when the test program ends
// (and killed with it should it die), plus helpers that serve the workers'
// calls while a test waits for a grab.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Classes.Threads.h"
#include "KxUrlGrabbers.h"

namespace nettest {

// A folder of this test run, removed at its end (after the servers, which
// are made later and so stopped first).
inline std::string ScratchDir() {
  struct TScratch {
    std::string Dir;
    TScratch() {
      // The test servers are on loopback: no proxy of the environment between.
      setenv("no_proxy", "127.0.0.1,localhost", 1);
      setenv("NO_PROXY", "127.0.0.1,localhost", 1);
      char Tmpl[] = "/tmp/kx-net-test-XXXXXX";
      const char* D = mkdtemp(Tmpl);
      if (!D) throw std::runtime_error("no scratch folder");
      Dir = D;
    }
    ~TScratch() {
      std::error_code Ignored;
      for (const auto& E : std::filesystem::recursive_directory_iterator(Dir, Ignored))
        std::filesystem::permissions(E.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     Ignored);
      std::filesystem::remove_all(Dir, Ignored);
    }
  };
  static TScratch S;
  return S.Dir;
}

inline void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

inline std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Bytes that differ from position to position, so a shifted or cut copy shows.
inline std::string Pattern(size_t N) {
  std::string S(N, '\0');
  for (size_t I = 0; I < N; ++I) S[I] = char('a' + (I * 7 + I / 251) % 26);
  return S;
}

inline int RunQuiet(const std::string& Command) { return std::system((Command + " >/dev/null 2>&1").c_str()); }

// One server process; killed and reaped when the object goes.
class TServerProcess {
 public:
  explicit TServerProcess(const std::vector<std::string>& Args) {
    int Pipe[2];
    if (pipe(Pipe) != 0) throw std::runtime_error("pipe");
    FPid = fork();
    if (FPid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(Pipe[1], 1);
      // The servers' own logs only when asked for.
      if (!getenv("KX_NET_SERVER_LOG")) {
        int Null = open("/dev/null", O_WRONLY);
        if (Null >= 0) dup2(Null, 2);
      }
      close(Pipe[0]);
      close(Pipe[1]);
      std::vector<char*> Argv;
      for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
      Argv.push_back(nullptr);
      execvp(Argv[0], Argv.data());
      _exit(127);
    }
    close(Pipe[1]);
    std::string Line;
    char C;
    while (read(Pipe[0], &C, 1) == 1 && C != '\n') Line += C;
    close(Pipe[0]);
    if (Line.rfind("PORT ", 0) != 0) {
      Stop();
      throw std::runtime_error("the test server did not start: " + Args[0] + " " + Args[1]);
    }
    FPort = std::stoi(Line.substr(5));
  }
  ~TServerProcess() { Stop(); }
  int Port() const { return FPort; }

 private:
  void Stop() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
      FPid = -1;
    }
  }
  pid_t FPid = -1;
  int FPort = 0;
};

inline std::string ServerScript() { return std::string(KX_TEST_DATA) + "/grab_server.py"; }
// Debian's interpreter, which has Debian's pyftpdlib.
inline std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// The folder the servers serve from.
inline std::string ServedDir() {
  static std::string Dir = [] {
    std::string D = ScratchDir() + "/served";
    mkdir(D.c_str(), 0755);
    return D;
  }();
  return Dir;
}

inline const TServerProcess& HttpServer() {
  static TServerProcess S({Python(), ServerScript(), "http", ServedDir()});
  return S;
}

// A certificate for "localhost" only, made now with openssl.
inline std::string CertificateFile() {
  static std::string Cert = [] {
    std::string D = ScratchDir();
    std::string C = D + "/cert.pem";
    if (RunQuiet("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
                 "/CN=localhost -addext subjectAltName=DNS:localhost -keyout " +
                 D + "/key.pem -out " + C) != 0)
      throw std::runtime_error("openssl could not make a certificate");
    return C;
  }();
  return Cert;
}

inline const TServerProcess& HttpsServer() {
  static TServerProcess S(
      {Python(), ServerScript(), "http", ServedDir(), CertificateFile(), ScratchDir() + "/key.pem"});
  return S;
}

inline const TServerProcess& FtpServer() {
  static TServerProcess S({Python(), ServerScript(), "ftp", ServedDir(), "alice", "s3cret-pw"});
  return S;
}

inline std::string HttpUrl(const std::string& Path) {
  return "http://127.0.0.1:" + std::to_string(HttpServer().Port()) + Path;
}
inline std::string HttpsUrl(const std::string& Host, const std::string& Path) {
  return "https://" + Host + ":" + std::to_string(HttpsServer().Port()) + Path;
}
inline std::string FtpUrl(const std::string& Auth, const std::string& Path) {
  return "ftp://" + Auth + "127.0.0.1:" + std::to_string(FtpServer().Port()) + Path;
}

// Serves the workers' calls until Done holds; false when it did not within
// the limit (a hung grab fails its test instead of hanging the run).
inline bool PumpUntil(const std::function<bool()>& Done, double Seconds = 20) {
  auto Limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > Limit) return false;
    vcl::CheckSynchronize(20);
  }
  return true;
}

// Threads of this process now.
inline int ThreadCount() {
  int N = 0;
  if (DIR* D = opendir("/proc/self/task")) {
    while (dirent* E = readdir(D))
      if (E->d_name[0] != '.') ++N;
    closedir(D);
  }
  return N;
}

// Waits (serving calls) until the process is back to at most N threads.
inline bool ThreadsBackTo(int N, double Seconds = 10) {
  return PumpUntil([N] { return ThreadCount() <= N; }, Seconds);
}

// Everything a grabber reports, in order.
struct TGrabLog {
  std::vector<std::string> Statuses;  // the named status events
  std::vector<long long> Positions;   // OnProgress positions
  std::string Error;
  std::string Data;                   // what OnDoneStream handed over
  std::string DoneFile;
  long long DoneSize = -1;
  int Errors = 0, Done = 0, Closed = 0;
  // Set from OnProgress: the handler's answer for Continue.
  std::function<bool(long long Position)> ContinueAt;

  void Attach(kx::TKxCustomUrlGrabber* G) {
    using namespace vcl;
    G->OnError = kx::TKxErrorEvent([this](TObject*, const String& M) {
      ++Errors;
      Error = M;
    });
    G->OnDoneStream = kx::TKxDoneStreamEvent([this](TObject*, TStream* S, Int64 Size, const String&) {
      ++Done;
      DoneSize = Size;
      Data.assign(size_t(S->Size() - S->Position()), '\0');
      if (!Data.empty()) S->ReadBuffer(&Data[0], Integer(Data.size()));
    });
    G->OnDoneFile = kx::TKxDoneFileEvent([this](TObject*, const String& F, Int64 Size, const String&) {
      ++Done;
      DoneSize = Size;
      DoneFile = F;
    });
    G->OnProgress =
        kx::TKxUrlGrabberProgressEvent([this](TObject*, Int64 P, Int64, const String&, bool& Continue) {
          Positions.push_back(P);
          if (ContinueAt && !ContinueAt(P)) Continue = false;
        });
    G->OnConnectionClosed = TNotifyEvent([this](TObject*) { ++Closed; });
    auto Named = [this](const char* N) { return TNotifyEvent([this, N](TObject*) { Statuses.push_back(N); }); };
    G->OnResolvingName = Named("ResolvingName");
    G->OnNameResolved = Named("NameResolved");
    G->OnConnectingToServer = Named("ConnectingToServer");
    G->OnConnectedToServer = Named("ConnectedToServer");
    G->OnSendingRequest = Named("SendingRequest");
    G->OnRequestSent = Named("RequestSent");
    G->OnReceivingResponse = Named("ReceivingResponse");
    G->OnResponseReceived = Named("ResponseReceived");
    G->OnRequestComplete = Named("RequestComplete");
    G->OnRedirect = Named("Redirect");
    G->OnClosingConnection = Named("ClosingConnection");
  }
  // Runs one grab to its end.
  bool Run(kx::TKxCustomUrlGrabber* G, double Seconds = 20) {
    G->Start();
    return PumpUntil([this] { return Closed > 0; }, Seconds);
  }
};

}  // namespace nettest
