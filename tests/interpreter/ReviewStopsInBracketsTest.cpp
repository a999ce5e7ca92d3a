// Expressions that stop inside brackets, parts that raise before the stop,
// arguments and element targets whose text stops, and round brackets left
// open in conditions: both engines agree on the value, the error and its
// place, the hooks and the host calls made before the error; the forms
// that run compiled read no statement by tokens.
#include <pthread.h>

#include <functional>

#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// What the host routine SbMark was called with, in order.
String SbkMarks;

void SbkMark(Variant&, TKxInterpreterArgs& Args) {
  SbkMarks += IntToStr(Args.Values[0].AsInteger()) + ",";
}

void SbkRegister() {
  RegisterTestBindings();
  static bool Done = [] {
    GlobalKxInterpreterAdapter()->AddFunction("SbHost", "SbMark", SbkMark, 1, {varInteger}, 0);
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Done;
}

String SbkRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  SbkMarks = "";
  String Out = WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
  return Out + " value " + VarToStr(P.Value()) + " marks " + SbkMarks;
}

// SbTwo marks 100 + n and gives n; SbB marks 400 or 401 and gives its
// argument; SbText marks 300 and gives a string beyond ASCII; SbBad raises.
const char* const SbkDecls =
    "unit S;\nvar G: Integer;\n"
    "function SbTwo(n: Integer): Integer;\nbegin\n  SbMark(100 + n);\n  Result := n;\nend;\n"
    "function SbB(b: Boolean): Boolean;\nbegin\n  if b then SbMark(401) else SbMark(400);\n  Result := b;\nend;\n"
    "function SbText: string;\nbegin\n  SbMark(300);\n  Result := 'x\xC3\xA4';\nend;\n"
    "function SbBad(n: Integer): Integer;\nbegin\n  raise Exception.Create('bad ' + IntToStr(n));\nend;\n"
    "procedure SbPair(a, b: Integer);\nbegin\n  SbMark(a * 10 + b);\nend;\n";

void ExpectSbkCases(std::initializer_list<TBothWaysCase> Cases) {
  SbkRegister();
  ExpectUnitCasesAgree(SbkDecls, Cases, SbkRun);
  for (const TBothWaysCase& C : Cases) ExpectNothingHandedOver(SbkDecls, C, SbkRun);
}

}  // namespace

// A stop inside a round bracket standing where an operand goes, wherever
// that bracket sits: nested, after a unary operator, after not, beside
// and/or, in a while or a case selector, around a part that raises.
TEST(ReviewStopsInBrackets, StopsInsideRoundBrackets) {
  ExpectSbkCases({
      {"nested brackets", "function main: string;\nbegin\n  if SbTwo(1) + ((SbTwo(2) SbTwo(3))) > 0 then SbMark(9);\nend;",
       "error", true},
      {"after unary minus", "function main: string;\nbegin\n  if -(SbTwo(1) SbTwo(2)) > 0 then SbMark(9);\nend;", "error", true},
      {"after not", "function main: string;\nbegin\n  if not (SbB(True) SbB(False)) then SbMark(9);\nend;", "error", true},
      {"right of and, left true", "function main: string;\nbegin\n  if SbB(True) and (SbB(False) SbB(True)) then SbMark(9);\nend;",
       "error", true},
      {"right of or, left true", "function main: string;\nbegin\n  if SbB(True) or (SbB(False) SbB(True)) then SbMark(9);\nend;",
       "error", true},
      {"right of and, left false", "function main: string;\nbegin\n  if SbB(False) and (SbB(False) SbB(True)) then SbMark(9);\nend;",
       "error", true},
      {"in a while", "function main: string;\nbegin\n  while SbTwo(1) * (SbTwo(2) + SbTwo(3) SbTwo(4)) > 0 do SbMark(9);\nend;",
       "error", true},
      {"in a case selector", "function main: string;\nbegin\n  case SbTwo(1) + (SbTwo(2) 3) of\n    3: SbMark(9);\n  end;\nend;",
       "error", true},
      {"a raising part inside the bracket", "function main: string;\nvar i: Integer;\nbegin\n  if SbTwo(1) + ('a' * 2 + 1 i) > 0 then SbMark(9);\nend;",
       "error", true},
      {"a call raising inside the bracket", "function main: string;\nbegin\n  if SbTwo(1) + (SbBad(2) SbTwo(3)) > 0 then SbMark(9);\nend;",
       "Exception", true},
      {"a string bracket beyond ASCII",
       "function main: string;\nbegin\n  if (SbText + '\xE2\x82\xAC' '\xC3\xBC') = '' then SbMark(9);\nend;", "error", true},
      {"an assignment", "function main: string;\nvar i: Integer;\nbegin\n  i := 7;\n  try i := SbTwo(1) + (SbTwo(2) i); except Result := IntToStr(i); end;\nend;",
       "= 7", true},
      {"a second bracket after a closed one", "function main: string;\nbegin\n  if (SbTwo(1) > 0) and (SbTwo(2) > (SbTwo(3) 4)) then SbMark(9);\nend;",
       "error", true},
  });
}

// Parts that raise on their own before the stop: the error comes from the
// operator, after the calls before it.
TEST(ReviewStopsInBrackets, PartsRaisingBeforeTheStop) {
  ExpectSbkCases({
      {"a call, then a string times a number", "function main: string;\nvar i: Integer;\nbegin\n  if SbTwo(1) + SbText * 2 i then SbMark(9);\nend;",
       "error", true},
      {"strings subtracted", "function main: string;\nvar i: Integer;\nbegin\n  if 'a' - 'b' + 1 i then SbMark(9);\nend;", "error", true},
      {"an integer division by zero of constants", "function main: string;\nvar i: Integer;\nbegin\n  if 1 div 0 + 1 i then SbMark(9);\nend;",
       "E", true},
      {"a mod by zero after a call", "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  if SbTwo(5) mod i + 1 i then SbMark(9);\nend;",
       "E", true},
      {"not on a string", "function main: string;\nvar i: Integer;\nbegin\n  if (not 'a') or True i then SbMark(9);\nend;", "error", true},
      {"a string and a Boolean", "function main: string;\nvar i: Integer;\nbegin\n  if SbText and True or False i then SbMark(9);\nend;", "error",
       true},
      {"caught in a loop", "function main: string;\nvar i, k: Integer;\nbegin\n  for k := 1 to 3 do\n    try\n"
       "      if SbTwo(k) + 'a' * 2 - 1 i then SbMark(9);\n    except on E: Exception do Result := Result + IntToStr(k);\n    end;\nend;",
       "= 123", true},
  });
}

// Call statements and element targets whose brackets hold a stop.
TEST(ReviewStopsInBrackets, ArgumentsAndIndexesStopping) {
  ExpectSbkCases({
      {"a second argument", "function main: string;\nbegin\n  SbPair(SbTwo(1), SbTwo(2) 3);\nend;", "error", true},
      {"an argument in a bracket", "function main: string;\nbegin\n  SbMark((SbTwo(2) 3));\nend;", "error", true},
      {"a call inside an argument", "function main: string;\nbegin\n  SbMark(SbTwo(SbTwo(1) 2));\nend;", "error", true},
      {"a raising part in an argument", "function main: string;\nvar i: Integer;\nbegin\n  SbMark(SbTwo(1) + 'a' * 2 + 1 i);\nend;", "error", true},
      {"a method argument", "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  try\n    L.Add('a');\n"
       "    try L.Add(SbText '\xC3\xBC'); except Result := IntToStr(L.Count); end;\n  finally\n    L.Free;\n  end;\nend;",
       "= 1", true},
      {"two indexes, the second stops", "function main: string;\nvar a: array[0..2, 0..2] of Integer;\nbegin\n  a[1, 1] := 4;\n"
       "  try a[SbTwo(1), SbTwo(1) 1] := 5; except Result := IntToStr(a[1, 1]); end;\nend;",
       "= 4", true},
      {"chained indexes, the second stops", "function main: string;\nvar a: array[0..2] of array[0..2] of Integer;\nbegin\n  a[1][1] := 4;\n"
       "  try a[SbTwo(1)][SbTwo(1) 1] := 5; except Result := IntToStr(a[1][1]); end;\nend;",
       "= 4", true},
      {"a string element target", "function main: string;\nbegin\n  Result := 'ab';\n  try Result[SbTwo(1) 1] := 'x'; except Result := Result + '!'; end;\nend;",
       "= ab!", true},
      {"an index raising before the stop", "function main: string;\nvar a: array[0..2] of Integer;\n  i: Integer;\nbegin\n  a[0] := 4;\n"
       "  try a['a' * 2 + 1 i] := 5; except Result := IntToStr(a[0]); end;\nend;",
       "= 4", true},
      {"a stopped index in a bracket", "function main: string;\nvar a: array[0..2] of Integer;\nbegin\n  a[0] := 4;\n"
       "  try a[(SbTwo(0) 1)] := 5; except Result := IntToStr(a[0]); end;\nend;",
       "= 4", true},
  });
}

// Round brackets left open in if and while conditions.
TEST(ReviewStopsInBrackets, BracketsLeftOpen) {
  ExpectSbkCases({
      {"nested, inner closed", "function main: string;\nbegin\n  if ((SbTwo(1)) + SbTwo(2) then SbMark(9);\nend;", "error", true},
      {"after a comparison", "function main: string;\nbegin\n  if SbTwo(1) > (SbTwo(2) then SbMark(9);\nend;", "error", true},
      {"after not", "function main: string;\nbegin\n  if not (SbB(True) then SbMark(9);\nend;", "error", true},
      {"after a closed bracket", "function main: string;\nbegin\n  if (SbTwo(1) > 0) and (SbTwo(2) then SbMark(9);\nend;", "error", true},
      {"beyond ASCII", "function main: string;\nbegin\n  if (SbText = 'x\xC3\xA4' then SbMark(9);\nend;", "error", true},
      {"ended by a semicolon", "function main: string;\nbegin\n  if (SbTwo(1) > 0;\n  SbMark(2);\nend;", "error", true},
      {"ended by end", "function main: string;\nbegin\n  SbMark(1);\n  if (SbTwo(1) > 0\nend;", "error", true},
      {"a while ended by do", "function main: string;\nbegin\n  while (SbTwo(1) > 5 do SbMark(9);\nend;", "error", true},
      {"a raising part inside", "function main: string;\nbegin\n  if ('a' * 2 + 1 then SbMark(9);\nend;", "error", true},
      {"a call raising inside", "function main: string;\nbegin\n  if (SbBad(1) + 1 then SbMark(9);\nend;", "Exception", true},
      {"with an else", "function main: string;\nbegin\n  if (SbTwo(1) then SbMark(9) else SbMark(8);\nend;", "error", true},
      {"never reached after an exit", "function main: string;\nbegin\n  SbMark(1);\n  if SbB(True) then Exit;\n  if (SbTwo(1) then SbMark(9);\nend;",
       "= ", true},
      {"after a loop that ran", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do SbMark(i);\n  while (SbTwo(i) > 0 do SbMark(9);\nend;",
       "error", true},
      {"caught by the caller each time",
       "function Inner(n: Integer): Boolean;\nbegin\n  Result := False;\n  if (SbTwo(n) > n then Result := True;\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    try Inner(i); except on E: Exception do Result := Result + IntToStr(i) + E.Message; end;\nend;",
       "=", true},
  });
}

// Shows these open-bracket conditions (empty, two open, an operator or a
// second operand inside) still read by tokens.
TEST(ReviewStopsInBrackets, DISABLED_BracketsLeftOpenOfOtherShapesRunCompiled) {
  ExpectSbkCases({
      {"empty", "function main: string;\nbegin\n  SbMark(1);\n  if ( then SbMark(9);\nend;", "error", true},
      {"nested, both open", "function main: string;\nbegin\n  if ((SbTwo(1) then SbMark(9);\nend;", "error", true},
      {"an operator waiting inside", "function main: string;\nbegin\n  if (SbTwo(1) + then SbMark(9);\nend;", "error", true},
      {"a stop inside the open bracket", "function main: string;\nbegin\n  if (SbTwo(1) SbTwo(2) then SbMark(9);\nend;", "error", true},
      {"a closed bracket inside, then a stop", "function main: string;\nbegin\n  if ((SbTwo(1) SbTwo(2)) then SbMark(9);\nend;", "error", true},
  });
}

// The same forms in a program's main block, where the unit's routines are
// not there: a stop in a bracket, a stopped argument, a bracket left open.
TEST(ReviewStopsInBrackets, InAMainBlock) {
  SbkRegister();
  const TBothWaysCase Cases[] = {
      {"a stop in a bracket", "program P;\nvar i: Integer;\nbegin\n  i := 3;\n  if i + (i i) > 0 then SbMark(9);\nend.", "error", true},
      {"a stopped argument", "program P;\nvar i: Integer;\nbegin\n  SbMark(1);\n  SbMark(i 2);\nend.", "error", true},
      {"a bracket left open", "program P;\nvar i: Integer;\nbegin\n  SbMark(1);\n  if (i + 1 > 0 then SbMark(9);\nend.", "error", true},
  };
  for (const TBothWaysCase& C : Cases) {
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll}, C.Want, false, SbkRun);
    if (C.Compiled) EXPECT_EQ(SecondRunTokenReads(C.Source, SbkRun), 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}

// Runs Work on a thread with a stack of Bytes and waits for it.
void SbkOnThread(size_t Bytes, const std::function<void()>& Work) {
  pthread_attr_t A;
  ASSERT_EQ(pthread_attr_init(&A), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&A, Bytes), 0);
  pthread_t T;
  auto Run = [](void* W) -> void* {
    (*static_cast<const std::function<void()>*>(W))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&T, &A, Run, const_cast<std::function<void()>*>(&Work)), 0);
  pthread_join(T, nullptr);
  pthread_attr_destroy(&A);
}

// A stop deep inside nested brackets, and an open bracket around them, on
// a thread of 256 KB: both engines agree, nothing overflows.
TEST(ReviewStopsInBrackets, DeepBracketsOnASmallStack) {
  SbkRegister();
  for (int Depth : {20, 60}) {
    String Open, Close;
    for (int I = 0; I < Depth; ++I) Open += "(", Close += ")";
    const String Stopped = String(SbkDecls) + "function main: string;\nbegin\n  if SbTwo(1) + " + Open + "SbTwo(2) 3" + Close +
                           " > 0 then SbMark(9);\nend;\nend.";
    const String LeftOpen = String(SbkDecls) + "function main: string;\nbegin\n  if (SbTwo(1) + " + Open + "SbTwo(2)" + Close +
                            " > 0 then SbMark(9);\nend;\nend.";
    SbkOnThread(256 * 1024, [&] {
      for (const String& S : {Stopped, LeftOpen}) {
        ExpectBothWaysAgree<TTokenRead, TListenTo>("deep", S, {ltNothing, ltAll}, "error", false, SbkRun);
        EXPECT_EQ(SecondRunTokenReads(S, SbkRun), 0u) << Depth << "\n" << KxTokenReadKinds();
      }
    });
  }
}

// Host names the program's OnGetValue answers (Hv counts its reads) in
// the same forms: the reads before the stop happen, in order, as many
// times in both engines.
TEST(ReviewStopsInBrackets, HostNamesBeforeTheStop) {
  SbkRegister();
  const auto Run = [](TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
    SbkMarks = "";
    int Reads = 0;
    const String Out = AnsweredOutcomeOf(P, Source, Listen, Lines, [&](const String& Name, Variant& V) {
      if (!SameText(Name, "Hv")) return false;
      V = ++Reads;
      return true;
    });
    return WithLastErrorLine(P, Out) + " reads " + IntToStr(Reads) + " marks " + SbkMarks;
  };
  const TBothWaysCase Cases[] = {
      {"in a bracket", "function main: string;\nbegin\n  if SbTwo(Hv) + (Hv Hv) > 0 then SbMark(9);\nend;", "error", true},
      {"an argument", "function main: string;\nbegin\n  SbMark(Hv);\n  SbMark(Hv Hv);\nend;", "error", true},
      {"an element target", "function main: string;\nvar a: array[0..9] of Integer;\nbegin\n  a[Hv Hv] := 1;\nend;", "error", true},
      {"a bracket left open", "function main: string;\nbegin\n  if (Hv + SbTwo(Hv) > 0 then SbMark(9);\nend;", "error", true},
      {"caught, again and again", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n"
       "    try SbMark(Hv + (Hv i)); except Result := Result + IntToStr(i); end;\nend;", "= 123", true},
  };
  for (const TBothWaysCase& C : Cases) {
    const String Source = String(SbkDecls) + C.Source + "\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, C.Want, false, Run);
    if (C.Compiled) EXPECT_EQ(SecondRunTokenReads(Source, Run), 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}

// Shows a condition whose call argument stops, inside a round bracket,
// given up to the token reader as an expression.
TEST(ReviewStopsInBrackets, DISABLED_ArgumentStoppedInsideABracketRunsCompiled) {
  ExpectSbkCases({
      {"an argument inside a bracket", "function main: string;\nbegin\n  if (SbTwo(SbTwo(1) 2) + 1) > 0 then SbMark(9);\nend;", "error",
       true},
  });
}

}  // namespace kxtest
