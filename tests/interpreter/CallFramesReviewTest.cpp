// Kept frames of light calls, looked at from the outside: routines left by
// exit, break and exceptions from inside loops and try blocks, a host
// routine running script code while a light call is under way, results of
// every plain type, locals given values of another type, sources swapped
// under one program object, and var parameters naming a local of a frame
// further up the same recursion.
#include <thread>

#include "Helpers.h"
#include "HookTrace.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

TKxInterpreterProgram* ReenterTarget = nullptr;

// ReviewReenter(n): runs the script's Inner(n) and gives its result.
void Reenter(Variant& Result, TKxInterpreterArgs& Args) {
  Result = ReenterTarget->CallFunction("Inner", nullptr, {Args.Values[0]});
}
// ReviewHookOff(n): the statement hook goes off again.
void HookOff(Variant&, TKxInterpreterArgs&) { THookTrace::Program->SetOnStatement(TNotifyEvent()); }

void RegisterReview() {
  RegisterTestBindings();
  static const bool Registered = [] {
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    A->AddFunction("Test", "ReviewReenter", Reenter, 1, {varInteger}, 0);
    A->AddFunction("Test", "ReviewHookOn", THookTrace::On, 1, {varInteger}, 0);
    A->AddFunction("Test", "ReviewHookOff", HookOff, 1, {varInteger}, 0);
    return true;
  }();
  (void)Registered;
}

struct TProbe {
  const char* Source;
  const char* Want;
  // The most statements a compiled run reads from the tokens (-1: any).
  int MaxRead = -1;
};

// Read and compiled (three runs in one program object, kept frames from
// the runs before): the same outcome, Want.
void Agrees(const TProbe& P) {
  TTokenRead Read;
  ReenterTarget = &Read;
  const String Want = OutcomeOf(Read, P.Source);
  EXPECT_EQ(Want, P.Want) << P.Source;
  TKxInterpreterProgram Compiled(nullptr);
  ReenterTarget = &Compiled;
  for (int Run = 1; Run <= 3; ++Run) {
    const uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(OutcomeOf(Compiled, P.Source), Want) << "run " << Run << "\n" << P.Source;
    if (P.MaxRead >= 0) {
      EXPECT_LE(KxTokenReadStatements() - Before, uint64_t(P.MaxRead)) << P.Source;
    }
  }
  ReenterTarget = nullptr;
}

const TProbe LeavingProbes[] = {
    // exit and break from inside loops, try/finally around calls, many
    // times over.
    {"unit T;\n"
     "function Find(n: Integer): Integer;\nvar i, j: Integer;\nbegin\n  Result := -1;\n  j := 0;\n"
     "  for i := 0 to 10 do\n    while j < 100 do begin\n      j := j + 1;\n"
     "      if j = n then begin\n        Result := i * 1000 + j;\n        exit;\n      end;\n"
     "      if j mod 7 = 0 then break;\n    end;\nend;\n"
     "function Loop(n: Integer): Integer;\nvar k: Integer;\nbegin\n  Result := 0;\n  k := 0;\n"
     "  repeat\n    k := k + 1;\n    if k = n then exit;\n    try\n      Result := Result + Find(k);\n"
     "    finally\n      Result := Result + 1;\n    end;\n  until k > 20;\nend;\n"
     "function main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
     "  for i := 1 to 30 do\n    while True do begin\n      Result := Result + Loop(i) + Find(i * 3);\n"
     "      break;\n    end;\nend;\nend.",
     "430988", 0},
    // Six hundred calls in one loop: each leaves the saved-state depth as
    // it found it.
    {"unit T;\n"
     "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n mod 1000;\nend;\n"
     "function Tag(s: string): Integer;\nbegin\n  Result := Length(s);\nend;\n"
     "function main: Integer;\nvar i: Integer; t: string;\nbegin\n  Result := 0;\n  t := 'abc';\n"
     "  for i := 1 to 600 do Result := Result + Sq(i) + Tag(t);\nend;\nend.",
     "274900", 0},
    // An exception from inside loops and try/finally, caught a level up
    // inside a loop, the routine called again at once.
    {"unit T;\n"
     "function Boom(n: Integer): Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
     "  for i := 1 to 5 do\n    try\n      while i < 10 do begin\n"
     "        if i = n then Result := 100 div (n - n);\n        Result := Result + i;\n        break;\n"
     "      end;\n    finally\n      Result := Result + 1;\n    end;\nend;\n"
     "function Safe(n: Integer): Integer;\nvar k: Integer;\nbegin\n  Result := 0;\n"
     "  for k := 0 to 3 do\n    try\n      Result := Result + Boom((n + k) mod 7);\n"
     "    except\n      Result := Result + 1000;\n    end;\nend;\n"
     "function main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
     "  for i := 1 to 20 do Result := Result * 3 mod 100003 + Safe(i);\nend;\nend.",
     "96576"},
    // raise from inside loops, caught by the routine's own compiled try
    // or left to the caller's.
    {"unit T;\n"
     "function Inner(n: Integer): Integer;\nvar i, k: Integer;\nbegin\n  Result := 0;\n  try\n"
     "    for i := 1 to 5 do begin\n      k := 0;\n      while k < 5 do begin\n        k := k + 1;\n"
     "        if (i * k) mod 11 = n mod 11 then raise EConvertError.Create('x');\n"
     "        if k = 4 then break;\n        Result := Result + k;\n      end;\n    end;\n"
     "  except\n    Result := Result + 1000;\n  end;\n"
     "  if n mod 13 = 0 then\n    for i := 1 to 3 do\n      while True do\n"
     "        raise EConvertError.Create('out');\nend;\n"
     "function Outer(n: Integer): Integer;\nvar j: Integer;\nbegin\n  Result := 0;\n"
     "  for j := 0 to 2 do\n    try\n      Result := Result + Inner(n + j);\n"
     "    except\n      Result := Result + 7;\n    end;\nend;\n"
     "function main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
     "  for i := 1 to 40 do Result := (Result * 3 + Outer(i)) mod 1000003;\nend;\nend.",
     "593134", 0},
    // A host routine runs the script's Inner in the middle of a light
    // call's loop; Inner leaves by exit from a loop, or raises.
    {"unit T;\n"
     "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n"
     "function Inner(n: Integer): Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
     "  if n = 9 then Result := 1 div (n - 9);\n"
     "  for i := 1 to n do begin\n    if i = 4 then exit;\n    Result := Result + Sq(i);\n  end;\nend;\n"
     "function Mid(n: Integer): Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
     "  for i := 1 to 3 do\n    try\n      Result := Result + ReviewReenter(n + i) + Sq(i);\n"
     "    except\n      Result := Result + 500;\n    end;\nend;\n"
     "function main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
     "  for i := 1 to 12 do Result := Result * 7 mod 100003 + Mid(i) + Sq(i);\nend;\nend.",
     "21189"},
};

TEST(CallFramesReview, LeftFromInsideLoopsAndTryBlocks) {
  RegisterReview();
  for (const TProbe& P : LeavingProbes) Agrees(P);
}

// Two program objects on two threads run the same sources at once: each
// keeps its own frames.
TEST(CallFramesReview, TwoProgramsOnTwoThreads) {
  RegisterReview();
  const TProbe& A = LeavingProbes[0];
  const TProbe& B = LeavingProbes[3];
  String Got[2];
  auto Run = [&](int N) {
    TKxInterpreterProgram P(nullptr);
    for (int I = 0; I < 10; ++I) Got[N] += OutcomeOf(P, (I + N) % 2 ? A.Source : B.Source) + "|";
  };
  std::thread T0(Run, 0), T1(Run, 1);
  T0.join();
  T1.join();
  for (int N = 0; N < 2; ++N) {
    String Want;
    for (int I = 0; I < 10; ++I) Want += String((I + N) % 2 ? A.Want : B.Want) + "|";
    EXPECT_EQ(Got[N], Want) << N;
  }
}

// Each plain result type, a Result never assigned, a Variant Result that
// holds a string on one call and a number on the next, and locals that each
// call finds as declared.
TEST(CallFramesReview, ResultsOfEveryPlainType) {
  RegisterReview();
  const TProbe Probes[] = {
      {"unit T;\n"
       "function Big(n: Integer): Int64;\nbegin\n  Result := n;\n  Result := Result * 3000000000;\nend;\n"
       "function Half(n: Integer): Double;\nbegin\n  Result := n / 4;\nend;\n"
       "function Cash(n: Integer): Currency;\nbegin\n  Result := n * 1.25;\nend;\n"
       "function Day(n: Integer): TDateTime;\nbegin\n  Result := n + 0.5;\nend;\n"
       "function Even(n: Integer): Boolean;\nbegin\n  Result := n mod 2 = 0;\nend;\n"
       "function Small(n: Integer): Byte;\nbegin\n  Result := n + 1;\nend;\n"
       "function Never(n: Integer): Integer;\nbegin\n  if n > 100 then Result := n;\nend;\n"
       "function Mixed(n: Integer): Variant;\nbegin\n  if n mod 2 = 0 then Result := 'e' + IntToStr(n)\n"
       "  else Result := n;\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n"
       "  for i := 1 to 4 do\n    Result := Result + IntToStr(Big(i)) + ' ' + FloatToStr(Half(i)) + ' ' +\n"
       "      FloatToStr(Cash(i)) + ' ' + FloatToStr(Day(i)) + ' ' + IntToStr(Ord(Even(i))) + ' ' +\n"
       "      IntToStr(Small(i)) + ' ' + IntToStr(Never(i)) + ' ' + VarToStr(Mixed(i)) + ';';\nend;\nend.",
       "3000000000 0.25 1.25 1.5 0 2 0 1;6000000000 0.5 2.5 2.5 1 3 0 e2;9000000000 0.75 3.75 3.5 0 4 0 3;"
       "12000000000 1 5 4.5 1 5 0 e4;"},
      // A Result given values of other types than declared.
      {"unit T;\n"
       "function Odd1(n: Integer): Integer;\nbegin\n  if n mod 2 = 0 then Result := IntToStr(n) + '0'\n"
       "  else Result := n;\nend;\n"
       "function Flag(n: Integer): Integer;\nbegin\n  Result := n > 2;\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n"
       "  for i := 1 to 5 do Result := Result + VarToStr(Odd1(i)) + '/' + VarToStr(Flag(i)) + ',';\n"
       "end;\nend.",
       "1/0,20/0,3/-1,40/-1,5/-1,", 0},
      // Numbers handed over to variables that held strings until then.
      {"unit T;\n"
       "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n"
       "function main: string;\nvar i: Integer; v: Variant; t: string;\nbegin\n  Result := '';\n"
       "  for i := 1 to 3 do begin\n    v := 'v' + IntToStr(i);\n    t := 't' + IntToStr(i);\n"
       "    v := Sq(i);\n    t := Sq(i + 1);\n    Result := Result + VarToStr(v) + t + VarToStr(Sq(i) + v) + ',';\n"
       "  end;\nend;\nend.",
       "142,498,91618,", 0},
      // Locals read before anything is assigned to them start as declared
      // on every call, in a frame of plain variables and in one with a
      // string.
      {"unit T;\n"
       "function Acc(n: Integer): Integer;\nvar s: Integer; d: Double; b: Boolean;\nbegin\n"
       "  s := s + n;\n  d := d + n / 2;\n  if not b then s := s + 100;\n  b := True;\n"
       "  Result := s + Trunc(d * 10);\nend;\n"
       "function Cat(n: Integer): string;\nvar t: string; k: Integer;\nbegin\n"
       "  t := t + IntToStr(n);\n  k := k + n;\n  Result := t + '/' + IntToStr(k);\nend;\n"
       "function main: string;\nvar i, a: Integer; c: string;\nbegin\n  Result := '';\n"
       "  for i := 1 to 4 do begin\n    a := Acc(i);\n    c := Cat(i);\n"
       "    Result := Result + IntToStr(a) + ' ' + c + ';';\n  end;\nend;\nend.",
       "106 1/1;112 2/2;118 3/3;124 4/4;", 0},
      // Six routines of one parameter and one local, each of other types,
      // called in turn: more than the pool keeps near, so each takes a
      // frame another one left.
      {"unit T;\n"
       "function FB(n: Integer): Byte;\nvar j: Byte;\nbegin\n  j := n * 3 + 200;\n  Result := n + 7 + j div 4;\nend;\n"
       "function FI(n: Integer): Integer;\nvar j: Integer;\nbegin\n  j := n * 3 + 250;\n  Result := n * 100 + 7 + j;\nend;\n"
       "function FD(n: Integer): Double;\nvar j: Double;\nbegin\n  j := n * 3 + 250;\n  Result := n * 100 + 7 + j / 8;\nend;\n"
       "function FS(s: string): string;\nvar j: string;\nbegin\n  j := s + '!';\n  Result := j + s;\nend;\n"
       "function FW(n: Integer): Smallint;\nvar j: Smallint;\nbegin\n  j := n * 3 + 250;\n  Result := n * 1000 + 7 + j;\nend;\n"
       "function FL(n: Integer): Boolean;\nvar j: Boolean;\nbegin\n  j := n > 2;\n  Result := j;\nend;\n"
       "function main: string;\nvar i, a, b, e: Integer; c: Double; d: string; f: Boolean;\nbegin\n  Result := '';\n"
       "  for i := 1 to 4 do begin\n    a := FB(i);\n    b := FI(i);\n    c := FD(i);\n    d := IntToStr(i);\n    d := FS(d);\n"
       "    e := FW(i);\n    f := FL(i);\n    Result := Result + IntToStr(a) + ' ' + IntToStr(b) + ' ' + FloatToStr(c) +\n"
       "      ' ' + d + ' ' + IntToStr(e) + ' ' + IntToStr(Ord(f)) + ';';\n  end;\nend;\nend.",
       "58 360 138.625 1!1 1260 0;60 463 239 2!2 2263 0;62 566 339.375 3!3 3266 1;64 669 439.75 4!4 4269 1;"},
  };
  for (const TProbe& P : Probes) Agrees(P);
}

// A kept frame's slots of unit-level variables: bound again on every call
// in a run, and each run declares the variables afresh while the frames
// kept from the run before are taken again.
TEST(CallFramesReview, UnitLevelSlotsOfAKeptFrameAcrossRuns) {
  RegisterReview();
  Agrees({"unit T;\nvar g, h: Integer;\n"
          "function Add(n: Integer): Integer;\nbegin\n  g := g + n;\n  Result := g + h;\nend;\n"
          "function main: Integer;\nvar i: Integer;\nbegin\n  g := 0;\n  h := 5;\n  Result := 0;\n"
          "  for i := 1 to 20 do Result := Result + Add(i);\nend;\nend.",
          "1640", 0});
}

// var parameters naming a local of a frame further up the same recursion.
TEST(CallFramesReview, VarParametersIntoFramesFurtherUp) {
  RegisterReview();
  Agrees({"unit T;\n"
          "procedure Bump(var x: Integer; n: Integer);\nvar t: Integer;\nbegin\n  t := x;\n"
          "  if n > 0 then begin\n    x := x + n;\n    Bump(t, n - 1);\n    x := x + t;\n  end;\nend;\n"
          "function main: Integer;\nvar a, i: Integer;\nbegin\n  Result := 0;\n"
          "  for i := 1 to 6 do begin\n    a := i;\n    Bump(a, 12);\n    Result := Result * 3 mod 1000003 + a;\n"
          "  end;\nend;\nend.",
          "35451", 0});
}

// The hook on for a while and off again, an Integer parameter and local
// given their number as a string at each statement it sees: the frames it
// saw serve later calls.
TEST(CallFramesReview, HostWritesAnotherTypeThenFramesServeAgain) {
  RegisterReview();
  const String Source =
      "unit T;\n"
      "function Twice(n: Integer): Integer;\nvar j: Integer;\nbegin\n  j := n;\n  Result := j * 2;\nend;\n"
      "function Down(n: Integer): Integer;\nvar j: Integer;\nbegin\n  j := n;\n"
      "  if n = 0 then Result := Twice(j)\n  else Result := Down(n - 1) + Twice(j);\nend;\n"
      "function main: Integer;\nvar i: Integer;\nbegin\n  Result := Down(5);\n"
      "  for i := 1 to 4 do begin\n    if i = 2 then ReviewHookOn(0);\n    if i = 3 then ReviewHookOff(0);\n"
      "    Result := Result * 10 mod 100003 + Down(i + 3) + Twice(i);\n  end;\nend;\nend.";
  auto Touch = [](TKxInterpreterVar& V) {
    if ((V.Identifier == "j" || V.Identifier == "n") && V.Value.Data().VType == varInteger)
      V.Value = IntToStr(V.Value.AsInteger());
  };
  TTokenRead Read;
  const std::vector<String> Want = THookTrace::Run(Read, Source, Touch);
  TKxInterpreterProgram Compiled(nullptr);
  EXPECT_EQ(THookTrace::Run(Compiled, Source, Touch), Want);
  EXPECT_EQ(THookTrace::Run(Compiled, Source, Touch), Want);
  EXPECT_GT(Want.size(), 60u);
  EXPECT_EQ(Want.back(), "25935");
}

// One program object runs sources in turn whose routine at the same place
// has locals of other types, and the first source again.
TEST(CallFramesReview, SourcesSwappedUnderOneProgram) {
  RegisterReview();
  auto Source = [](const char* Decl, const char* Use) {
    return String("unit T;\nfunction Sum(m, n: Integer): Integer;\nvar ") + Decl +
           ";\nbegin\n  j := " + Use + ";\n  if m = 0 then Result := n + Length(VarToStr(j))\n"
           "  else Result := Sum(m - 1, n + 1);\nend;\n"
           "function main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
           "  for i := 1 to 5 do Result := Result + Sum(i, i);\nend;\nend.";
  };
  const String Sources[] = {Source("j: Integer", "m * 100"), Source("j: string", "'ab' + IntToStr(m)"),
                            Source("j: Double", "m / 3"), Source("j: Integer", "m * 100"),
                            Source("j: string", "'ab' + IntToStr(m)")};
  TKxInterpreterProgram Compiled(nullptr);
  for (const String& S : Sources) {
    TTokenRead Read;
    const String Want = OutcomeOf(Read, S);
    EXPECT_EQ(OutcomeOf(Compiled, S), Want) << S;
    EXPECT_EQ(OutcomeOf(Compiled, S), Want) << S;
  }
}

}  // namespace
