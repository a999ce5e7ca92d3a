// The script interpreter against Lua 5.4 on five program shapes: integer loop
// arithmetic, a sieve over an array, sorting an array in script code, many
// small recursive calls, and string building with Copy/Pos/concatenation.
// Each shape is a script in scripts/ beside a Lua script computing the same
// result; both run here, in one run, and the ratio of their best times is
// printed. Lua measures itself with os.clock, so process start-up is not
// counted against it.
#include <algorithm>
#include <chrono>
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

constexpr int Rounds = 5;

// Best of Rounds runs of the script, in seconds, and its result.
double TimeScript(const std::string& Name, std::string& Result) {
  TKxInterpreterProgram P(nullptr);
  P.SetSource(ReadFile(Name + ".pas"));
  double Best = 1e9;
  for (int I = 0; I < Rounds; ++I) {
    auto T0 = std::chrono::steady_clock::now();
    P.Run();
    auto T1 = std::chrono::steady_clock::now();
    Best = std::min(Best, std::chrono::duration<double>(T1 - T0).count());
    Result = VarToStr(P.Value());
  }
  return Best;
}

// Best of Rounds runs of the Lua script, timed inside Lua.
double TimeLua(const std::string& Name, std::string& Result) {
  std::string Cmd = "lua5.4 -e \"local m = dofile('" + ScriptDir + Name +
                    ".lua'); local best = 1e9; local r; for k = 1, " + std::to_string(Rounds) +
                    " do local t = os.clock(); r = m(); local d = os.clock() - t; "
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
    double TS;
    try {
      TS = TimeScript(S.Name, ScriptResult);
    } catch (Exception& E) {
      std::printf("%-8s script failed: %s\n", S.Name, E.Message().c_str());
      ++Failures;
      continue;
    }
    double TL = TimeLua(S.Name, LuaResult);
    if (TL < 0) {
      std::printf("%-8s lua5.4 did not run\n", S.Name);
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
