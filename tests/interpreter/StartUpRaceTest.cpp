// Programs built and run on several threads at once as the first ones of
// the process: the interpreter's variant types (records, sets, arrays,
// pointers) come into being under one of them while the others already
// make, copy and free values of those types.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Helpers.h"

using namespace kx;

namespace {

// Records copied whole and into an array, a set compared, nil compared:
// every kind of value the interpreter keeps in a type of its own.
const char* const StartUpRaceSource =
    "unit S;\n"
    "type TP = record X, Y: Integer; end;\n"
    "function main: Integer;\n"
    "var r, q: TP; a: array[0..3] of TP; s: Variant; p: Variant; i: Integer;\n"
    "begin\n"
    "  r.X := 3; r.Y := 4; Result := 0;\n"
    "  for i := 0 to 3 do begin q := r; q.X := q.X + i; a[i] := q; end;\n"
    "  s := [1, 3];\n"
    "  if s = [3, 1] then Result := 100;\n"
    "  p := nil;\n"
    "  if p = nil then Result := Result + 1000;\n"
    "  Result := Result + a[3].X * 10 + a[0].Y + r.X;\n"
    "end;\n"
    "end.";

constexpr int StartUpRaceThreads = 4;
constexpr int StartUpRaceRuns = 3;

// The threads start together, each building its first program; the values
// the runs give and the record values copied out of them, as text.
int StartUpRaceBody() {
  std::atomic<int> Ready{0};
  std::vector<String> Got(StartUpRaceThreads);
  auto Run = [&](int N) {
    Ready.fetch_add(1);
    while (Ready.load() < StartUpRaceThreads) std::this_thread::yield();
    for (int K = 0; K < StartUpRaceRuns; ++K) {
      TKxInterpreterProgram P(nullptr);
      P.SetSource(StartUpRaceSource);
      try {
        P.Run();
        const Variant V = P.Value();
        Variant Copy = V;  // a copy made and dropped beside the other threads
        Got[size_t(N)] += VarToStr(Copy) + ";";
      } catch (Exception& E) {
        Got[size_t(N)] += "error " + E.Message() + ";";
      }
    }
  };
  std::vector<std::thread> Threads;
  for (int N = 0; N < StartUpRaceThreads; ++N) Threads.emplace_back(Run, N);
  for (std::thread& T : Threads) T.join();
  int Bad = 0;
  for (const String& G : Got)
    if (G != "1167;1167;1167;") {
      std::fprintf(stderr, "got %s\n", G.c_str());
      ++Bad;
    }
  return Bad;
}

}  // namespace

// Run in a process of its own (the test binary started again for this
// test alone), where no program ran before: there the types are made while
// the threads run.
TEST(StartUpRace, FirstProgramsOnSeveralThreadsAtOnce) {
  const std::string Style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(StartUpRaceBody()), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, Style);
  // And here, where the types may already exist.
  EXPECT_EQ(StartUpRaceBody(), 0);
}
