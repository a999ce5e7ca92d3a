// Statement lists the statement interpreter passes over one statement at a
// time, holding a token that starts no statement, run three ways: token by
// token, compiled in a program of the library's own class, and on the tree
// that asks a descendant answering names itself. All three must agree
// (outcome, place, stream, last error, every question asked, the hook
// stopping the run at each statement in turn), and none may hang.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String RalText(const Variant& V) {
  const Word T = V.Data().VType;
  if (VarIsOrdinal(V) || KxIsStrType(T) || T == varBoolean || T == varDouble) return VarToStr(V);
  return "type " + IntToStr(T);
}

// Logs every lookup and statement with where the stream stands; answers
// Tick (one more on each read).
class TRalHost : public TKxInterpreterProgram {
 public:
  TRalHost() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Log;
  int Ticks = 0;
  int StopAfter = -1;
  int Told = 0;
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    const String Head = "get " + Identifier + "/" + IntToStr(Args.Count) + (Args.Obj ? " of" : "") + Here();
    if (!Args.Obj && Cmp(Identifier, "Tick")) {
      Value = ++Ticks;
      Log.push_back(Head + " = " + IntToStr(Ticks));
      return true;
    }
    const bool Found = TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    Log.push_back(Head + (Found ? " = " + RalText(Value) : String(" none")));
    return Found;
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "=" + RalText(Value) + Here());
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
  void DoOnStatement() override {
    Log.push_back("stmt" + Here());
    if (StopAfter >= 0 && ++Told > StopAfter) throw EAbort("stopped");
    TKxInterpreterProgram::DoOnStatement();
  }
};

String RalRun(TRalHost& P, const String& Source, TListenTo Listen, int StopAfter) {
  P.Log.clear();
  P.Ticks = 0;
  P.Told = 0;
  P.StopAfter = StopAfter;
  std::vector<String> Lines;
  String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  for (const String& L : Lines) Out += "\n  listener " + L;
  for (const String& L : P.Log) Out += "\n  " + L;
  return Out;
}

String RalSource(const char* Body) {
  return String("unit A;\nvar T: Integer;\nfunction Tick: Integer;\nbegin\n  T := T + 1;\n  Result := T;\nend;\n"
                "function main: String;\nvar X: Exception;\n  i: Integer;\nbegin\n  T := 0;\n") +
         Body + "end;\nend.";
}

// Run in a child process given a few seconds of processor time: what Run
// gave, or how the child ended (a pass that never ends is killed there).
String RalInChild(const std::function<String()>& Run) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t Child = fork();
  if (Child < 0) return "no fork";
  if (Child == 0) {
    close(Pipe[0]);
    struct rlimit NoCore {0, 0};
    setrlimit(RLIMIT_CORE, &NoCore);
    struct rlimit Cpu {20, 20};
    setrlimit(RLIMIT_CPU, &Cpu);
    const std::string Out = Run();
    size_t Done = 0;
    while (Done < Out.size()) {
      const ssize_t N = write(Pipe[1], Out.data() + Done, Out.size() - Done);
      if (N <= 0) break;
      Done += size_t(N);
    }
    _exit(0);
  }
  close(Pipe[1]);
  std::string Got;
  char Buf[4096];
  for (;;) {
    const ssize_t N = read(Pipe[0], Buf, sizeof Buf);
    if (N <= 0) break;
    Got.append(Buf, size_t(N));
  }
  close(Pipe[0]);
  int Status = 0;
  waitpid(Child, &Status, 0);
  if (WIFSIGNALED(Status)) return "killed by signal " + IntToStr(WTERMSIG(Status));
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return "exited with " + IntToStr(Status);
  return Got;
}

}  // namespace

class ReviewAskingLists : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(ReviewAskingLists, Probe) {
  std::vector<std::string> Bodies;
  {
    FILE* In = std::fopen("/tmp/b15/RD-probe.txt", "r");
    std::string Cur;
    char Line[1000];
    while (In && std::fgets(Line, sizeof Line, In)) {
      if (std::strcmp(Line, "====\n") == 0) {
        Bodies.push_back(Cur);
        Cur.clear();
      } else {
        Cur += Line;
      }
    }
    if (In) std::fclose(In);
  }
  for (const std::string& B : Bodies) {
    const String Source = RalSource(B.c_str());
    const String Got = RalInChild([&] {
      String Out;
      for (int Stop : {-1, 0, 1, 2, 3, 4, 5, 6, 8, 12}) {
        TRalHost Run, Read;
        KxSetTokenReading(Read, true);
        for (int Pass = 1; Pass <= 2; ++Pass) {
          const std::uint64_t Before = KxTokenReadStatements();
          const String A = RalRun(Run, Source, ltAll, Stop);
          const std::uint64_t Reads = KxTokenReadStatements() - Before;
          const String W = RalRun(Read, Source, ltAll, Stop);
          if (A != W) Out += "ASKING DIFFERS stop " + IntToStr(Stop) + "\n" + A + "\nreader:\n" + W + "\n";
          if (Pass == 2 && Reads) Out += "asking token reads " + IntToStr(int(Reads)) + " stop " + IntToStr(Stop) + "\n";
          if (Stop < 0 && Pass == 1) Out += "reader: " + W.substr(0, W.find('\n')) + "\n";
        }
      }
      if (std::getenv("RD_DEEP")) {
        const int From = std::atoi(std::getenv("RD_DEEP"));
        for (int K = From; K <= From + 24; ++K) {
          std::string Wrapped;
          for (int I = 0; I < K; ++I) Wrapped += "begin ";
          Wrapped += "\n" + B;
          for (int I = 0; I < K; ++I) Wrapped += "end;";
          Wrapped += "\n";
          const String DS = RalSource(Wrapped.c_str());
          TRalHost Run, Read;
          KxSetTokenReading(Read, true);
          const String A = RalRun(Run, DS, ltNothing, -1);
          const String W = RalRun(Read, DS, ltNothing, -1);
          if (A != W) Out += "DEEP " + IntToStr(K) + " DIFFERS\n" + A + "\nreader:\n" + W + "\n";
          else if (std::getenv("RD_SHOW")) Out += "deep " + IntToStr(K) + " " + W.substr(0, 60) + "\n";
        }
      }
      for (TListenTo L : {ltNothing, ltAll}) {
        TKxInterpreterProgram Plain(nullptr);
        TTokenRead PR;
        for (int Pass = 1; Pass <= 2; ++Pass) {
          std::vector<String> LA, LB;
          const std::uint64_t Before = KxTokenReadStatements();
          const String A = ListenedOutcomeAndLastError(Plain, Source, L, LA);
          const std::uint64_t Reads = KxTokenReadStatements() - Before;
          const String W = ListenedOutcomeAndLastError(PR, Source, L, LB);
          if (A != W || LA != LB) Out += "PLAIN DIFFERS\n" + A + "\n" + W + "\n";
          if (Pass == 2 && Reads && L == ltNothing) Out += "plain token reads " + IntToStr(int(Reads)) + "\n";
          if (Pass == 1 && L == ltNothing) Out += "plain reader: " + W + "\n";
        }
      }
      return Out;
    });
    std::printf("#### %s\n%s\n", B.c_str(), Got.c_str());
  }
}

}  // namespace kxtest
