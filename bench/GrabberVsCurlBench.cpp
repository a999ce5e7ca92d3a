// The HTTP grabber against the curl command on the same download, in one
// run: a 200 MB file (KX_GRAB_BENCH_MB to change it) made in a temporary
// folder is served by the tests' private HTTP server on a loopback port and
// fetched into a file by a grabber and by `curl -o`, three turns each in
// alternation. Prints the best MB/s of both and the ratio of the grabber's
// speed to curl's (goal: at least 0.9). The folder goes at the end.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Classes.Threads.h"
#include "KxUrlGrabbers.h"

using namespace vcl;
using namespace kx;
namespace fs = std::filesystem;

namespace {

// Seconds on the steady clock, whose zero point means nothing: only the difference of two readings
// is a time.
double GvcClock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The constructor makes the file and starts the server; Port stays 0 unless the server reported
// one, so a caller checks it before using Url.
struct TGvcSetup {
  fs::path Root;
  double MB = 0;
  pid_t Server = -1;
  int Port = 0;
  TGvcSetup() {
    const char* Env = std::getenv("KX_GRAB_BENCH_MB");
    long Want = Env ? std::atol(Env) : 200;
    // atol gives 0 for text that is no number, so such a value falls back to 200 just as zero and
    // negatives do.
    if (Want <= 0) Want = 200;
    char Tmpl[] = "/tmp/kx-grab-bench-XXXXXX";
    Root = mkdtemp(Tmpl);
    fs::create_directories(Root / "served");
    {
      std::ofstream Out(Root / "served" / "big.bin", std::ios::binary);
      std::string Block(1 << 20, '\0');
      // A fixed seed gives the same bytes in every run; it must not be zero, since the shifts and
      // xors below would then yield only zeros.
      uint64_t Seed = 0x9E3779B97F4A7C15ull;
      for (long I = 0; I < Want; ++I) {
        for (char& C : Block) {
          Seed ^= Seed << 13;
          Seed ^= Seed >> 7;
          Seed ^= Seed << 17;
          C = char(Seed);
        }
        Out.write(Block.data(), std::streamsize(Block.size()));
      }
    }
    MB = double(Want);
#ifdef KX_NET_SERVER_SCRIPT
    std::string Script = KX_NET_SERVER_SCRIPT;
#else
    std::string Script = (fs::path(__FILE__).parent_path() / ".." / "tests" / "net" / "data" / "grab_server.py").string();
#endif
    std::string Python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::string Served = (Root / "served").string();
    int Pipe[2];
    if (pipe(Pipe) != 0) return;
    Server = fork();
    if (Server == 0) {
      // The kernel kills the server if the benchmark dies before its destructor can.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(Pipe[1], 1);
      close(Pipe[0]);
      execlp(Python.c_str(), Python.c_str(), Script.c_str(), "http", Served.c_str(), (char*)nullptr);
      _exit(127);
    }
    // With the parent's write end left open, the read below would never see the end of the pipe if
    // the child exits without printing a line.
    close(Pipe[1]);
    std::string Line;
    char C;
    while (read(Pipe[0], &C, 1) == 1 && C != '\n') Line += C;
    close(Pipe[0]);
    // "PORT 8080" gives 8080, read from just after the five characters of the prefix.
    if (Line.rfind("PORT ", 0) == 0) Port = std::atoi(Line.c_str() + 5);
  }
  ~TGvcSetup() {
    // Server is -1 when no child was started, and kill with -1 would signal every process it may.
    if (Server > 0) {
      kill(Server, SIGTERM);
      waitpid(Server, nullptr, 0);
    }
    fs::remove_all(Root);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port) + "/files/big.bin"; }
};

double GvcGrab(const TGvcSetup& S, const fs::path& Out) {
  TKxHttpUrlGrabber G(nullptr);
  G.SetProxyMode(pmNoProxy);
  G.SetUrl(S.Url());
  G.SetFileName(Out.string());
  // Closed ends the wait below, whatever the outcome; Done tells whether a file was finished.
  bool Closed = false, Done = false;
  G.OnDoneFile = TKxDoneFileEvent([&](TObject*, const String&, Int64, const String&) { Done = true; });
  G.OnConnectionClosed = TNotifyEvent([&](TObject*) { Closed = true; });
  double T0 = GvcClock();
  G.Start();
  while (!Closed) CheckSynchronize(50);
  double T = GvcClock() - T0;
  // The size is asked only once Done is set; 200 MB must come to 200 * 1048576 = 209715200 bytes.
  if (!Done || fs::file_size(Out) != uint64_t(S.MB * (1 << 20))) std::fprintf(stderr, "the grab failed\n");
  return T;
}

double GvcCurl(const TGvcSetup& S, const fs::path& Out) {
  std::string Cmd = "curl -s --noproxy '*' -o " + Out.string() + " " + S.Url();
  // The time taken includes starting the shell and curl.
  double T0 = GvcClock();
  if (std::system(Cmd.c_str()) != 0) std::fprintf(stderr, "curl failed\n");
  return GvcClock() - T0;
}

void BM_GrabberAgainstCurl(benchmark::State& State) {
  TGvcSetup S;
  if (!S.Port) {
    State.SkipWithError("the HTTP server did not start");
    return;
  }
  for (auto _ : State) {
    double BestGrab = 1e9, BestCurl = 1e9;
    for (int Turn = 0; Turn < 3; ++Turn) {
      BestGrab = std::min(BestGrab, GvcGrab(S, S.Root / "out-grab.bin"));
      BestCurl = std::min(BestCurl, GvcCurl(S, S.Root / "out-curl.bin"));
      fs::remove(S.Root / "out-grab.bin");
      fs::remove(S.Root / "out-curl.bin");
    }
    State.SetIterationTime(BestGrab);
    State.counters["grabber_MBps"] = S.MB / BestGrab;
    State.counters["curl_MBps"] = S.MB / BestCurl;
    // Speeds are the inverse of times, so curl's time goes on top: 0.5 s for the grabber and 0.4 s
    // for curl give 0.8.
    State.counters["ratio"] = BestCurl / BestGrab;
    std::printf("%.0f MB over HTTP: grabber %.1f MB/s, curl %.1f MB/s, ratio %.2f (goal: at least 0.9)\n", S.MB,
                S.MB / BestGrab, S.MB / BestCurl, BestCurl / BestGrab);
    std::fflush(stdout);
  }
}
// One iteration is enough, as it holds all three turns; manual time makes the reported figure the
// one passed to SetIterationTime.
BENCHMARK(BM_GrabberAgainstCurl)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
