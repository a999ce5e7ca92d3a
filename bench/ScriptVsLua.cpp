// The script interpreter against Lua 5.4 on many program shapes: loops over
// integer and floating-point arithmetic with every operator, case, repeat,
// while and downto with break and continue, try inside a loop, sieves and
// sorts over local and unit-level arrays, a record array, recursion, calls
// of procedures with and without var parameters, unit-level scalars and
// constants (also beside calls that change them), string building,
// searching and indexing, a sorted string list, and small lists created in
// a loop beside a unit-level one, var arguments that are array elements and
// record fields, fields of nested records, a tokenizer (case over character
// codes in a while loop), string editing with Copy/Pos/Insert/Delete, an
// Int64 hash with xor/shl/shr, exceptions raised in a routine and caught in
// a loop, Format-built lines, var arguments that are fields of records nested
// in array elements, calls beside array elements and record fields in one
// expression, and exceptions raised in a try part and taken by one of
// several 'on' clauses, and a program's main block looping over the
// program's own variables. Each shape is a script in scripts/ beside
// a Lua script computing the same result, written the way a Lua programmer
// would; both run here, in one
// run. For each shape the best times of both sides are printed, the ratio
// of those best times, the median of the ratios of the turns (each turn's
// best run of the script over the best run of Lua in the same turn) and the
// worst of those turn ratios; the geometric mean is taken over the medians.
// How many statements went through the token-reading statement interpreter
// instead of a compiled body, and what compiled bodies left to it, by kind,
// are printed too.
//
// Lua runs in one lua5.4 process per shape, which answers turn after turn.
// The script and Lua take Turns short turns each, one after the other, the
// side that goes first changing from turn to turn, so that both see the
// machine in the same states; each turn is at least MinRounds runs and lasts
// until MinSeconds have gone by, and the best run of each side in the turn
// is kept. A turn ratio compares runs made moments apart, so a spell of
// load on the machine weighs on both sides of it; the median of them is
// what the goal is checked against. Both sides are timed in processor time
// (Lua's os.clock is the C clock), so another program taking the processor
// counts against neither, and Lua times itself, so neither process start-up
// nor the pipe counts against it. The processors of a virtual machine need
// not run at one speed, so the run keeps to the processor it started on, and
// Lua, started from it, runs there too.
//
// Arguments: a shape's name runs that shape alone; a number after it sets
// the turns (for profiling one shape over a longer run).
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

constexpr int MinRounds = 3;
constexpr int MaxRounds = 1000;
constexpr double MinSeconds = 0.01;
constexpr int DefaultTurns = 25;

// The processor time of this process, in seconds, as C's clock gives it.
double Clock() { return double(std::clock()) / CLOCKS_PER_SEC; }

// Best of one turn of runs of the script, in seconds, and its result; Runs
// counts the runs made.
double TimeScript(TKxInterpreterProgram& P, std::string& Result, std::uint64_t& Runs) {
  double Best = 1e9, Total = 0;
  for (int I = 0; I < MaxRounds && (I < MinRounds || Total < MinSeconds); ++I, ++Runs) {
    const double T0 = Clock();
    P.Run();
    const double D = Clock() - T0;
    Total += D;
    Best = std::min(Best, D);
    Result = VarToStr(P.Value());
  }
  return Best;
}

// A lua5.4 process running one shape's script: each line "t" sent to it
// makes it take a turn, timed inside Lua as the script's turns are, and
// answer with its best run and the result.
class TLuaPeer {
 public:
  explicit TLuaPeer(const std::string& Name) {
    const std::string Code =
        "local m = dofile('" + ScriptDir + Name + ".lua')\n"
        "for line in io.lines() do\n"
        "  if line ~= 't' then break end\n"
        "  local best, total, k, r = 1e9, 0, 0\n"
        "  while k < " + std::to_string(MaxRounds) + " and (k < " + std::to_string(MinRounds) +
        " or total < " + std::to_string(MinSeconds) + ") do\n"
        "    local t = os.clock(); r = m(); local d = os.clock() - t\n"
        "    total = total + d; k = k + 1\n"
        "    if d < best then best = d end\n"
        "  end\n"
        "  io.write(string.format('%.9g', best), '\\t', tostring(r), '\\n'); io.flush()\n"
        "end\n";
    int ToLua[2], FromLua[2];
    if (pipe(ToLua) != 0) return;
    if (pipe(FromLua) != 0) {
      close(ToLua[0]);
      close(ToLua[1]);
      return;
    }
    Pid = fork();
    if (Pid == 0) {
      dup2(ToLua[0], 0);
      dup2(FromLua[1], 1);
      close(ToLua[0]);
      close(ToLua[1]);
      close(FromLua[0]);
      close(FromLua[1]);
      execlp("lua5.4", "lua5.4", "-e", Code.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ToLua[0]);
    close(FromLua[1]);
    if (Pid < 0) {
      close(ToLua[1]);
      close(FromLua[0]);
      return;
    }
    To = fdopen(ToLua[1], "w");
    From = fdopen(FromLua[0], "r");
  }
  ~TLuaPeer() {
    if (To) {
      std::fputs("q\n", To);
      std::fclose(To);
    }
    if (From) std::fclose(From);
    if (Pid > 0) waitpid(Pid, nullptr, 0);
  }
  // One turn: the best of its runs in seconds, or -1 when Lua did not answer.
  double Turn(std::string& Result) {
    if (!To || !From) return -1;
    std::fputs("t\n", To);
    std::fflush(To);
    char Line[512];
    if (!std::fgets(Line, sizeof Line, From)) return -1;
    std::string S = Line;
    while (!S.empty() && (S.back() == '\n' || S.back() == '\r')) S.pop_back();
    const size_t Tab = S.find('\t');
    if (Tab == std::string::npos) return -1;
    Result = S.substr(Tab + 1);
    try {
      return std::stod(S.substr(0, Tab));
    } catch (...) {
      return -1;
    }
  }

 private:
  pid_t Pid = -1;
  FILE* To = nullptr;
  FILE* From = nullptr;
};

// The median of the values (not empty).
double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  const size_t N = V.size();
  return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string Only = argc > 1 ? argv[1] : "";
  int Turns = DefaultTurns;
  if (argc > 2) {
    // The whole argument must be the number ("5x" or "1e3" are refused too).
    char* End = nullptr;
    errno = 0;
    const long N = std::strtol(argv[2], &End, 10);
    Turns = errno == 0 && End != argv[2] && *End == '\0' && N >= 1 && N <= 100000 ? int(N) : 0;
    if (Turns < 1) {
      std::fprintf(stderr, "turns must be a whole number from 1 to 100000, not '%s'\n", argv[2]);
      return 2;
    }
  }
  // A Lua process that ends early must not end this one.
  signal(SIGPIPE, SIG_IGN);
  const int Cpu = sched_getcpu();
  if (Cpu >= 0) {
    cpu_set_t One;
    CPU_ZERO(&One);
    CPU_SET(Cpu, &One);
    if (sched_setaffinity(0, sizeof One, &One) == 0)
      std::printf("script and lua5.4 both on processor %d\n", Cpu);
  }
  RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
  // Every shape's goal is 3 times Lua's time; the geometric mean's is 1.5.
  const char* const Shapes[] = {"loop",    "sieve",   "gsieve",    "sort",     "bubble",
                                "matmul",  "dynarray", "records",  "intops",   "floats",
                                "cases",   "loops",   "tryloop",   "calls",    "ackermann",
                                "strings", "search",  "strindex",  "strlist",  "varparams",
                                "globals", "proccalls", "unitcalls", "objects",  "varelems",
                                "nestedrec", "tokenizer", "strbuild", "hash64",  "raises",
                                "report", "varnested", "callmix", "onclauses", "mainblock"};
  if (!Only.empty() && std::find_if(std::begin(Shapes), std::end(Shapes), [&](const char* N) {
                         return Only == N;
                       }) == std::end(Shapes)) {
    std::fprintf(stderr, "no shape named '%s'\n", Only.c_str());
    return 2;
  }
  constexpr double Goal = 3, MeanGoal = 1.5;
  int Failures = 0, Measured = 0;
  double LogSum = 0;
  const std::uint64_t TokenReadBefore = KxTokenReadStatements();
  std::printf("%-10s %10s %10s %8s %8s %8s %12s\n", "shape", "script ms", "lua ms", "best",
              "median", "worst", "token-read/run");
  for (const char* Name : Shapes) {
    if (!Only.empty() && Only != Name) continue;
    std::string ScriptResult, LuaResult;
    double TS = 1e9, TL = 1e9;
    bool Failed = false;
    TKxInterpreterProgram P(nullptr);
    P.SetSource(ReadFile(std::string(Name) + ".pas"));
    TLuaPeer Lua(Name);
    const std::uint64_t Before = KxTokenReadStatements();
    // How many runs a turn makes depends on the time they take, and so
    // does the total of token-read statements: the count per run does not.
    std::uint64_t Runs = 0;
    std::vector<double> TurnRatios;
    for (int T = 0; T < Turns && !Failed; ++T) {
      // Odd turns give Lua the first go.
      double S = -1, L = -1;
      for (int Side = 0; Side < 2 && !Failed; ++Side) {
        if ((Side == 0) == (T % 2 == 0)) {
          try {
            S = TimeScript(P, ScriptResult, Runs);
          } catch (Exception& E) {
            std::printf("%-10s script failed: %s\n", Name, E.Message().c_str());
            Failed = true;
          }
        } else {
          L = Lua.Turn(LuaResult);
          if (L < 0) {
            std::printf("%-10s lua5.4 did not run\n", Name);
            Failed = true;
          }
        }
      }
      if (Failed) break;
      TS = std::min(TS, S);
      TL = std::min(TL, L);
      TurnRatios.push_back(S / std::max(L, 1e-6));
    }
    if (Failed) {
      ++Failures;
      continue;
    }
    const std::uint64_t TokenRead = KxTokenReadStatements() - Before;
    const double Best = TS / std::max(TL, 1e-6);
    const double Ratio = Median(TurnRatios);
    const double Worst = *std::max_element(TurnRatios.begin(), TurnRatios.end());
    LogSum += std::log(Ratio);
    ++Measured;
    const bool Same = ScriptResult == LuaResult;
    std::printf("%-10s %10.2f %10.2f %8.2f %8.2f %8.2f %12llu%s%s\n", Name, TS * 1000, TL * 1000,
                Best, Ratio, Worst,
                static_cast<unsigned long long>(Runs ? TokenRead / Runs : TokenRead),
                Ratio <= Goal ? "" : "  (over goal)",
                Same ? "" : "  RESULTS DIFFER");
    if (!Same) {
      std::printf("  script %s, lua %s\n", ScriptResult.c_str(), LuaResult.c_str());
      ++Failures;
    }
  }
  if (Measured > 0) {
    const double Mean = std::exp(LogSum / Measured);
    std::printf("geometric mean of %d median ratios: %.2f (goal %.1f)%s\n", Measured, Mean,
                MeanGoal, Mean <= MeanGoal ? "" : "  (over goal)");
  }
  std::printf("statements run by the token reader: %llu\n",
              static_cast<unsigned long long>(KxTokenReadStatements() - TokenReadBefore));
  // What compiled bodies left to the token reader, by kind, over all runs.
  const String Kinds = KxTokenReadKinds();
  if (!Kinds.empty()) std::printf("left to the token reader, by kind:\n%s", Kinds.c_str());
  return Failures ? 1 : 0;
}
