// The script interpreter against Lua 5.4 on five program shapes: integer loop
// arithmetic, a sieve over an array, sorting an array in script code, many
// small recursive calls, and string building with Copy/Pos/concatenation.
// Each shape is a script in scripts/ beside a Lua script computing the same
// result; both run here, in one run, and the ratio of their best times is
// printed. Both sides are timed in processor time (Lua's os.clock is the C
// clock), so another program taking the processor counts against neither,
// and each shape runs in Trials turns of script then Lua, each turn at
// least MinRounds runs and until MinSeconds have gone by: the best run of
// each side is then a steady figure on a machine whose speed varies. Lua measures
// itself, so process start-up is not counted against it. The processors of
// a virtual machine need not run at one speed, so the run keeps to the
// processor it started on, and Lua, started from it, runs there too: both
// sides are timed on the same processor.
#include <sched.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "KxInterpreter.h"
#include "KxInterpreter_all.h"

using namespace kx;

namespace {

const std::string ScriptDir = KX_BENCH_SCRIPTS;

std::string ReadFile(const std::string& Name) {
  std::ifstream In(ScriptDir + Name);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

constexpr int MinRounds = 5;
constexpr int MaxRounds = 1000;
constexpr double MinSeconds = 0.05;
constexpr int Trials = 5;

// The processor time of this process, in seconds, as C's clock gives it.
double Clock() { return double(std::clock()) / CLOCKS_PER_SEC; }

// Best of the runs of the script, in seconds, and its result.
double TimeScript(TKxInterpreterProgram& P, std::string& Result) {
  double Best = 1e9, Total = 0;
  for (int I = 0; I < MaxRounds && (I < MinRounds || Total < MinSeconds); ++I) {
    const double T0 = Clock();
    P.Run();
    const double D = Clock() - T0;
    Total += D;
    Best = std::min(Best, D);
    Result = VarToStr(P.Value());
  }
  return Best;
}

// Best of the runs of the Lua script, timed inside Lua the same way.
double TimeLua(const std::string& Name, std::string& Result) {
  std::string Cmd = "lua5.4 -e \"local m = dofile('" + ScriptDir + Name +
                    ".lua'); local best, total, k = 1e9, 0, 0; local r; while k < " +
                    std::to_string(MaxRounds) + " and (k < " + std::to_string(MinRounds) +
                    " or total < " + std::to_string(MinSeconds) +
                    ") do local t = os.clock(); r = m(); local d = os.clock() - t; "
                    "total = total + d; k = k + 1; "
                    "if d < best then best = d end end; print(r); print(best)\"";
  FILE* F = popen(Cmd.c_str(), "r");
  if (!F) return -1;
  char Line[256];
  std::string Out[2];
  for (int I = 0; I < 2 && fgets(Line, sizeof Line, F); ++I) {
    Out[I] = Line;
    while (!Out[I].empty() && (Out[I].back() == '\n' || Out[I].back() == '\r')) Out[I].pop_back();
  }
  if (pclose(F) != 0 || Out[1].empty()) return -1;
  Result = Out[0];
  return std::stod(Out[1]);
}

}  // namespace

// With a shape's name as the argument, only that shape runs (for profiling).
int main(int argc, char** argv) {
  const std::string Only = argc > 1 ? argv[1] : "";
  const int Cpu = sched_getcpu();
  if (Cpu >= 0) {
    cpu_set_t One;
    CPU_ZERO(&One);
    CPU_SET(Cpu, &One);
    if (sched_setaffinity(0, sizeof One, &One) == 0)
      std::printf("script and lua5.4 both on processor %d\n", Cpu);
  }
  RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
  struct TShape {
    const char* Name;
    double Goal;
  };
  const TShape Shapes[] = {{"loop", 3}, {"sieve", 3}, {"sort", 3}, {"calls", 3}, {"strings", 1.5}};
  int Failures = 0;
  std::printf("%-8s %12s %12s %8s %6s\n", "shape", "script ms", "lua ms", "ratio", "goal");
  for (const TShape& S : Shapes) {
    if (!Only.empty() && Only != S.Name) continue;
    std::string ScriptResult, LuaResult;
    double TS = 1e9, TL = 1e9;
    bool Failed = false;
    TKxInterpreterProgram P(nullptr);
    P.SetSource(ReadFile(std::string(S.Name) + ".pas"));
    for (int T = 0; T < Trials && !Failed; ++T) {
      try {
        TS = std::min(TS, TimeScript(P, ScriptResult));
      } catch (Exception& E) {
        std::printf("%-8s script failed: %s\n", S.Name, E.Message().c_str());
        Failed = true;
        break;
      }
      const double L = TimeLua(S.Name, LuaResult);
      if (L < 0) {
        std::printf("%-8s lua5.4 did not run\n", S.Name);
        Failed = true;
        break;
      }
      TL = std::min(TL, L);
    }
    if (Failed) {
      ++Failures;
      continue;
    }
    double Ratio = TS / std::max(TL, 1e-6);
    bool Same = ScriptResult == LuaResult;
    std::printf("%-8s %12.2f %12.2f %8.2f %6.1f%s%s\n", S.Name, TS * 1000, TL * 1000, Ratio,
                S.Goal, Ratio <= S.Goal ? "" : "  (over goal)",
                Same ? "" : "  RESULTS DIFFER");
    if (!Same) {
      std::printf("  script %s, lua %s\n", ScriptResult.c_str(), LuaResult.c_str());
      ++Failures;
    }
  }
  return Failures ? 1 : 0;
}
