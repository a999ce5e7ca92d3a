// Routines that only compute, run on frames of plain numbers, reading and
// writing unit-level Integer and Boolean variables and var parameters given
// lone locals: recursion through a routine that writes a unit-level
// variable (also up to and past the nesting limit), a caller's local of the
// same name, the unit-level variable given to a var parameter (read and
// written beside it), a caller's own var parameter and the loop's counter
// given on, a Boolean given for an Integer, a value out of range, a variable
// of a new type, the last value a call leaves, a hook switched on mid-run,
// sources loaded in turn and programs of two threads: what the token reader
// gives.
#include <thread>

#include "Helpers.h"

namespace kxtest {
namespace {

// The last error's code, position, line and message go on the end of the outcome, so two runs that
// give the same result still differ when they leave different error details in the program.
String ReviewSpeedCallsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                           std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

// These routines make the order of reads and writes visible. RunR(n) reads cnt before SumR(n)
// changes it, so the n + 1 increments inside SumR are overwritten and cnt grows by n alone. DeepR
// reads cnt again after the recursive call returns: from cnt = 0, DeepR(1) raises it to 2 and
// gives 2 * 10 + 2 = 22. PeekR and MixR touch acc beside their var parameter, which shows whether
// x and acc are one storage when the caller passes acc. The text has no main and no closing end,
// so a source built from it by hand must add both.
const char* const ReviewSpeedCallsDecls =
    "unit RV;\n"
    "var\n  acc, cnt: Integer;\n  flag: Boolean;\n"
    "procedure AddR(n: Integer);\nbegin\n  acc := acc + n;\nend;\n"
    "function GetR: Integer;\nbegin\n  Result := acc;\nend;\n"
    "function DeepR(n: Integer): Integer;\nbegin\n  cnt := cnt + 1;\n"
    "  if n <= 0 then Result := cnt else Result := DeepR(n - 1) * 10 + cnt;\nend;\n"
    "procedure CountR(n: Integer);\nbegin\n  cnt := cnt + DeepR(n);\nend;\n"
    "function PeekR(var x: Integer): Integer;\nbegin\n  x := 7;\n  Result := acc;\nend;\n"
    "procedure MixR(var x: Integer);\nbegin\n  x := x + 1;\n  acc := acc * 2;\nend;\n"
    "procedure GrowR(var x: Integer; k: Integer);\nbegin\n  x := x * k;\nend;\n"
    "procedure WalkR(var x, y: Integer; k: Integer);\nbegin\n  x := x + k;\n  y := y * 2 + x;\nend;\n"
    "procedure OuterR(var y: Integer);\nbegin\n  GrowR(y, 3);\n  MixR(y);\nend;\n"
    "procedure FlipR(var b: Boolean);\nbegin\n  b := not b;\nend;\n"
    "function SumR(n: Integer): Integer;\nbegin\n  cnt := cnt + 1;\n"
    "  if n <= 0 then Result := 0 else Result := SumR(n - 1) + 1;\nend;\n"
    "procedure RunR(n: Integer);\nbegin\n  cnt := cnt + SumR(n);\n  acc := cnt;\nend;\n";

// Passing acc to a var parameter tells shared storage from a copy written back on return. In the
// PeekR loop shared storage makes r 7777, where a late write-back would make it 1234. Four
// MixR(acc) calls from 5 give 12, 26, 54, 110 when shared and 6, 7, 8, 9 when the copy lands last.
// These cases name no number: what counts is that the compiled run gives what the token reader
// gives.
TEST(ReviewSpeedCalls, UnitVariablesAndVarLocalsAgreeWithTheTokenReader) {
  RegisterTestBindings();
  // WalkR(a, a, a) takes k by value, so with x and y shared a pass multiplies a by 6 before the
  // mod: 3, 18, 108, 648, 888. GrowR(x, 3) reaches 1162261467 on pass 19, and from pass 20 the
  // product leaves the Integer range, so the handler runs. Near the nesting limit, three RunR(150)
  // calls leave cnt at 450; SumR counts on entry, so cnt at the catch tells how deep the failing
  // call got.
  ExpectUnitCasesAgree(
      ReviewSpeedCallsDecls,
      {
          {"recursion writing a unit-level variable",
           "function main: Integer;\nbegin\n  cnt := 0;\n  CountR(4);\n  CountR(2);\n"
           "  Result := cnt;\nend;",
           "= ", false},
          {"a caller's local of the same name",
           "function main: Integer;\nvar acc, i: Integer;\nbegin\n  acc := 1000;\n"
           "  for i := 1 to 3 do AddR(i);\n  Result := acc * 1000 + GetR;\nend;",
           "= ", false},
          {"given to a var parameter, then read beside it",
           "function main: Integer;\nvar r, i: Integer;\nbegin\n  r := 0;\n"
           "  for i := 1 to 4 do begin acc := i; r := r * 10 + PeekR(acc); end;\n"
           "  Result := r * 100 + acc;\nend;",
           "= ", false},
          {"given to a var parameter, written beside it",
           "function main: Integer;\nvar i: Integer;\nbegin\n  acc := 5;\n"
           "  for i := 1 to 4 do MixR(acc);\n  Result := acc;\nend;",
           "= ", false},
          {"a caller's var parameter given on",
           "function main: Integer;\nvar z: Integer;\nbegin\n  acc := 1; z := 2;\n  OuterR(z);\n"
           "  OuterR(acc);\n  Result := z * 1000 + acc;\nend;",
           "= ", false},
          {"a local given twice and by value",
           "function main: Integer;\nvar a, i: Integer;\nbegin\n  a := 3;\n"
           "  for i := 1 to 4 do begin WalkR(a, a, a); a := a mod 1000; end;\n  Result := a;\nend;",
           "= ", false},
          {"a Boolean given for an Integer",
           "function main: Integer;\nvar b: Boolean;\nbegin\n  b := True;\n  GrowR(b, 2);\n"
           "  if b then Result := 1 else Result := 0;\nend;",
           "", false},
          {"an Integer given for a Boolean",
           "function main: Integer;\nvar n: Integer;\nbegin\n  n := 3;\n  FlipR(n);\n  Result := n;\nend;",
           "", false},
          {"out of range, caught: the local keeps its value",
           "function main: Integer;\nvar x: Integer;\nbegin\n  x := 3;\n"
           "  try\n    GrowR(x, 2147483647);\n  except\n    Result := x;\n    exit;\n  end;\n"
           "  Result := -1;\nend;",
           "", false},
          {"a unit-level Integer given a Boolean, then added to",
           "function main: Integer;\nbegin\n  acc := 1;\n  AddR(1);\n  acc := True;\n  AddR(1);\n"
           "  Result := acc;\nend;",
           "", false},
          {"a unit-level Integer given a string of digits",
           "function main: Integer;\nbegin\n  acc := 1;\n  AddR(1);\n  acc := '40';\n  AddR(2);\n"
           "  Result := acc;\nend;",
           "", false},
          {"an on-clause variable named as the unit-level one",
           "function main: Integer;\nvar i: Integer;\nbegin\n  acc := 0;\n  for i := 1 to 4 do AddR(i);\n"
           "  try\n    i := 0;\n    i := 5 div i;\n  except\n    on acc: Exception do AddR(1);\n  end;\n"
           "  for i := 1 to 4 do AddR(i);\n  Result := acc;\nend;",
           "", false},
          {"a unit-level for counter",
           "function main: Integer;\nbegin\n  cnt := 0; acc := 0;\n"
           "  for acc := 1 to 5 do begin AddR(0); cnt := cnt + DeepR(1); end;\n"
           "  Result := acc * 1000 + cnt;\nend;",
           "", false},
          {"calls in a loop, then a stop, then calls again",
           "function main: Integer;\nvar i, x: Integer;\nbegin\n  acc := 0; x := 1;\n"
           "  for i := 1 to 40 do begin\n    AddR(i);\n    try GrowR(x, 3); except x := x - acc; end;\n  end;\n"
           "  Result := acc * 10000 + x mod 10000;\nend;",
           "", false},
          {"a var local that also takes the function's result",
           "function main: Integer;\nvar x: Integer;\nbegin\n  acc := 2; x := 3;\n"
           "  x := PeekR(x);\n  acc := PeekR(acc) + acc;\n  Result := x * 100 + acc;\nend;",
           "", false},
          {"the loop's own counter given to a var parameter",
           "function main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0;\n"
           "  for i := 1 to 20 do begin GrowR(i, 2); n := (n * 10 + i) mod 100000; end;\n  Result := n + i;\nend;",
           "", false},
          {"recursion near the nesting limit and past it, caught",
           "function main: Integer;\nvar i, n: Integer;\nbegin\n  cnt := 0; n := 0;\n"
           "  for i := 1 to 3 do RunR(150);\n  n := cnt;\n"
           "  try\n    for i := 1 to 3 do RunR(199);\n  except\n    Result := n * 10000 + cnt;\n    exit;\n  end;\n"
           "  Result := -1;\nend;",
           "", false},
          {"the last value: a procedure ending in a unit-level assignment",
           "procedure main;\nvar i: Integer;\nbegin\n  acc := 1; cnt := 0;\n  for i := 1 to 5 do RunR(i);\n"
           "  RunR(3);\nend;",
           "= 18", false},
          {"the last value: a Boolean var parameter",
           "procedure main;\nvar i: Integer;\nbegin\n  flag := True;\n  for i := 1 to 5 do FlipR(flag);\n"
           "  FlipR(flag);\nend;",
           "", false},
          {"a unit-level Boolean flipped through a var parameter",
           "function main: Integer;\nbegin\n  flag := False;\n  FlipR(flag);\n  FlipR(flag);\n"
           "  FlipR(flag);\n  if flag then Result := 1 else Result := 0;\nend;",
           "= 1", false},
      },
      ReviewSpeedCallsRun);
}

// A statement hook switched on while calls that write a unit-level variable
// or a var local run: the statements counted from there and the value.
TEST(ReviewSpeedCalls, HookSwitchedOnMidRun) {
  // PeekR(k) returns acc and sets k to 7, so acc doubles on top of each AddR: 2, 8, 22 and, after
  // 20 passes, 4194260. Five more passes give 134216434; a sixth would push acc * 10 past the
  // Integer range, so the second loop has to stay short. That loop also takes k as its bound while
  // its body overwrites k.
  const String Source = String(ReviewSpeedCallsDecls) +
                        "function main: Integer;\nvar i, k: Integer;\nbegin\n  acc := 0;\n"
                        "  k := 1; flag := False;\n  for i := 1 to 20 do begin\n    AddR(i);\n    FlipR(flag);\n    acc := acc + PeekR(k);\n  end;\n"
                        "  k := StartCounting;\n"
                        "  for i := 1 to k do begin\n    AddR(i);\n    FlipR(flag);\n    acc := acc + PeekR(k);\n  end;\n"
                        "  Result := acc * 10 + k;\nend;\nend.";
  TTokenRead Read;
  Variant WantValue;
  const int Want = CountStatementsOnceStarted(Read, Source, 5, WantValue);
  // Without this, a hook that was not switched on would give zero on both sides and the comparison
  // below would pass.
  EXPECT_GT(Want, 0);
  TKxInterpreterProgram Compiled(nullptr);
  // The second run uses the same program and source, so whatever the program keeps from the first
  // is in play as well.
  for (int Run = 1; Run <= 2; ++Run) {
    Variant Got;
    EXPECT_EQ(CountStatementsOnceStarted(Compiled, Source, 5, Got), Want) << "run " << Run;
    EXPECT_EQ(Got.AsInteger(), WantValue.AsInteger()) << "run " << Run;
  }
}

// Sources loaded in turn into one program: the unit-level variables the
// kept trees were bound to are gone, others stand where they stood.
TEST(ReviewSpeedCalls, SourcesLoadedInTurn) {
  TKxInterpreterProgram Compiled(nullptr);
  // With acc an Integer, main gives 2 + 55 = 57. Integer, Boolean and Variant have seven letters
  // each, so Body begins at the same offset in every source but S2, whose extra pad moves both the
  // text and the place of acc among the variables. Offsets alone therefore cannot tell one acc
  // from another.
  const String Body =
      "procedure AddR(n: Integer);\nbegin\n  acc := acc + n;\nend;\n"
      "function main: Integer;\nvar i: Integer;\nbegin\n  acc := 2;\n"
      "  for i := 1 to 10 do AddR(i);\n  Result := acc;\nend;\nend.";
  // S1 and S3 come back after other sources, so a routine last bound to an Integer acc meets a
  // Boolean one at the same place, and the other way round.
  ExpectSourcesInTurnAgree(Compiled,
                           std::vector<String>{
                               "unit S1;\nvar acc: Integer;\n" + Body,
                               "unit S2;\nvar pad: Variant; acc: Integer;\n" + Body,
                               "unit S3;\nvar acc: Boolean;\n" + Body,
                               "unit S4;\nvar acc: Variant;\n" + Body,
                               "unit S5;\nvar acc: Integer;\n" + Body,
                               "unit S1;\nvar acc: Integer;\n" + Body,
                               "unit S3;\nvar acc: Boolean;\n" + Body,
                               "unit S1;\nvar acc: Integer;\n" + Body,
                           });
}

// Programs of two threads running the same source at once: each writes its
// own unit-level variables and locals.
TEST(ReviewSpeedCalls, ProgramsOfTwoThreads) {
  RegisterTestBindings();
  const String Source = String(ReviewSpeedCallsDecls) +
                        "function main: Integer;\nvar i, x, y: Integer;\nbegin\n  acc := 0; cnt := 0; x := 1; y := 0;\n"
                        "  for i := 1 to 300 do begin\n    AddR(i);\n    CountR(i mod 4);\n"
                        "    WalkR(x, y, i);\n    x := x mod 1000; y := y mod 1000;\n  end;\n"
                        "  Result := (acc mod 1000) * 1000000 + (cnt mod 1000) * 1000 + y;\nend;\nend.";
  TTokenRead Read;
  const String Want = OutcomeOf(Read, Source);
  // Each thread appends to its own element, so the strings need no lock; they are read only after
  // both joins.
  String Got[2];
  // The program is built inside the thread that runs it, so the threads share none. Source and Got
  // are captured by reference, which holds because both outlive the joins.
  auto Run = [&](int N) {
    TKxInterpreterProgram P(nullptr);
    for (int I = 0; I < 8; ++I) Got[N] += OutcomeOf(P, Source) + "|";
  };
  std::thread T0(Run, 0), T1(Run, 1);
  // Both threads must end before Got is read, and a std::thread destroyed while still joinable
  // ends the process.
  T0.join();
  T1.join();
  String All;
  // Eight copies of the expected outcome, each closed by a bar, mirror the way Run builds its
  // string, so one differing run out of eight is enough to fail.
  for (int I = 0; I < 8; ++I) All += Want + "|";
  EXPECT_EQ(Got[0], All);
  EXPECT_EQ(Got[1], All);
}

// The host gives a unit-level Integer a string between two calls of a
// routine that adds to it (read by the host name Spoil): the next call
// meets the string as the token reader does.
String ReviewSpeedCallsSpoiled(TKxInterpreterProgram& H, const String& Source) {
  // Spoil is read in the middle of main, so the handler runs between two AddR calls and can alter
  // acc without a script assignment. It stays in place for this one run only.
  H.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
        if (!Cmp(Name, "Spoil")) return;
        // If the variable is not found nothing is altered and Spoil still gives 0. The string goes
        // into Value directly, so no assignment to an Integer variable takes place that could
        // convert or refuse it.
        if (TKxInterpreterVar* Acc = H.GetDebugPointerToGlobalVars()->FindVar("RV", "acc"))
          Acc->Value = Variant(String("7x"));
        // Spoil itself is worth 0, so main returns 0 if the AddR call after it goes through and -1
        // if that call raises.
        V = 0;
        Done = true;
      }));
  const String Out = OutcomeOf(H, Source);
  H.SetOnGetValue(TKxInterpreterGetValue());
  return Out;
}

TEST(ReviewSpeedCalls, HostGivesAUnitVariableAString) {
  RegisterTestBindings();
  // Twenty calls come before Spoil, so AddR has already worked on an Integer acc many times when
  // the string turns up.
  const String Source = String(ReviewSpeedCallsDecls) +
                        "function main: Integer;\nvar i, k: Integer;\nbegin\n  acc := 0;\n"
                        "  for i := 1 to 20 do AddR(i);\n  k := Spoil;\n"
                        "  try\n    AddR(1);\n  except\n    Result := -1;\n    exit;\n  end;\n"
                        "  Result := k;\nend;\nend.";
  TTokenRead Read;
  const String Want = ReviewSpeedCallsSpoiled(Read, Source);
  TKxInterpreterProgram Compiled(nullptr);
  for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(ReviewSpeedCallsSpoiled(Compiled, Source), Want) << "run " << Run;
}

}  // namespace
}  // namespace kxtest
