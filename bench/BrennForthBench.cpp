// The Brenn postfix script language beside Lua 5.4 (embedded, same process)
// doing the same work in the same run:
//   loops: nested counted loops of arithmetic and stack words, about 10
//          million steps of the script;
//   calls: recursive Fibonacci of 27, a word call per step.
// Columns: ours_s and peer_s (processor seconds, best of seven alternating
// turns, on the one processor the run started on) and ratio (ours / peer;
// goal: within 3x). Then growth against a tenth of the size (goal: about
// 10, linear): 20,000 keyed records set in a table, and a script of 50,000
// subroutine starts without their ";" compiled. KX_BRENN_BENCH_DIV divides
// the loop sizes.
#include <benchmark/benchmark.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "CpuClock.h"
#include "KxForth.h"
#include "SysUtils.h"

using namespace vcl;
using namespace kx;

namespace {

int Div() {
  const char* D = std::getenv("KX_BRENN_BENCH_DIV");
  int V = D ? std::atoi(D) : 1;
  return V < 1 ? 1 : V;
}

// Runs Source in a fresh Lua state and returns its integer result.
long long RunLua(lua_State* L, const String& Source) {
  if (luaL_dostring(L, Source.c_str()) != LUA_OK) {
    std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
    std::exit(1);
  }
  long long R = lua_tointeger(L, -1);
  lua_pop(L, 1);
  return R;
}

// Turns of ours and the peer's, alternating so that a change of the
// machine's load meets both; the best turn of each counts.
template <class A, class B>
void BestOfTurns(A&& Ours, B&& Peer, double& OursBest, double& PeerBest) {
  // The processors of a virtual machine need not run at one speed.
  cpu_set_t One;
  CPU_ZERO(&One);
  CPU_SET(sched_getcpu(), &One);
  sched_setaffinity(0, sizeof One, &One);
  OursBest = PeerBest = 1e30;
  for (int I = 0; I < 7; ++I) {
    double T0 = CpuSeconds();
    Ours();
    OursBest = std::min(OursBest, CpuSeconds() - T0);
    T0 = CpuSeconds();
    Peer();
    PeerBest = std::min(PeerBest, CpuSeconds() - T0);
  }
}

void Compare(benchmark::State& S, const char* Name, const String& Forth, const String& Lua) {
  double Ours = 0, Peer = 0;
  long long RO = 0, RP = 0;
  for (auto _ : S) {
    TKxForthScript F(nullptr);
    F.SetScriptTimeOut(600);
    F.SetScript(Forth);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    BestOfTurns([&] { RO = F.Execute().AsInt64(); }, [&] { RP = RunLua(L, Lua); }, Ours, Peer);
    lua_close(L);
  }
  S.counters["ours_s"] = Ours;
  S.counters["peer_s"] = Peer;
  S.counters["ratio"] = Ours / Peer;
  std::printf("%s: ours %.3f s, lua %.3f s, ratio %.2f (results %lld / %lld)\n", Name, Ours, Peer, Ours / Peer, RO,
              RP);
}

// 12 steps an inner round: s = (s + j) * 3 - (s + j), kept to 16 bits.
void Loops(benchmark::State& S) {
  const int Outer = 834 / Div() + 1;
  const String Forth = "0 :s.set " + IntToStr(Outer) +
                       " :i.set repeat 1000 :j.set repeat :s.get :j.get + dup 3 * swap - 65535 and :s.set "
                       ":j.1-?0 until :i.1-?0 until :s.get";
  const String Lua = "local s = 0 local i = " + IntToStr(Outer) +
                     " repeat local j = 1000 repeat local t = s + j s = (t * 3 - t) & 65535 j = j - 1 until j == 0 "
                     "i = i - 1 until i == 0 return s";
  Compare(S, "loops", Forth, Lua);
}
BENCHMARK(Loops)->Iterations(1)->Unit(benchmark::kMillisecond);

void Calls(benchmark::State& S) {
  const String Forth = "fib= dup 2 < if else dup 1 - fib swap 2 - fib + endif ; 27 fib";
  const String Lua =
      "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(27)";
  Compare(S, "calls", Forth, Lua);
}
BENCHMARK(Calls)->Iterations(1)->Unit(benchmark::kMillisecond);

// N records set by key in a table, then a second field of each under the
// key in capitals.
double KeyedRecordsSeconds(Integer N) {
  return Seconds(
      [&] {
        TKxVekDSO T;
        for (Integer I = 0; I < N; ++I) T.SetValue("k" + IntToStr(I), "n", IntToStr(I));
        for (Integer I = 0; I < N; ++I) T.SetValue("K" + IntToStr(I), "m", "x");
        benchmark::DoNotOptimize(T.Count());
      },
      1);
}

// A script of N subroutine starts with one ";" at the end compiled.
double OpenSubroutinesSeconds(Integer N) {
  String Src;
  for (Integer I = 0; I < N; ++I) Src += "a" + IntToStr(I) + "= ";
  Src += "; 7";
  return Seconds(
      [&] {
        TKxForthScript F(nullptr);
        F.SetScript(Src);
      },
      1);
}

void Growth(benchmark::State& S) {
  struct {
    const char* Name;
    Integer Size;
    double (*Run)(Integer);
  } Cases[] = {{"keyed records set", 20000, KeyedRecordsSeconds},
               {"open subroutines compiled", 50000, OpenSubroutinesSeconds}};
  for (auto _ : S)
    for (const auto& C : Cases) {
      const Integer N = C.Size / Div();
      const double Small = C.Run(N / 10), Large = C.Run(N);
      std::printf("growth, %s: %d %.3f s, %d %.3f s, ratio %.1f (goal: about 10, linear)\n", C.Name, int(N / 10),
                  Small, int(N), Large, Large / Small);
    }
}
BENCHMARK(Growth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
