// Assignments without calls whose right side or store fails at run time
// (a division by zero, a conversion the target refuses, a value out of
// the target's range, an operator on the wrong kind of value), and those
// whose value the quick stores refuse (records, narrower types): the
// compiled body gives the token reader's value, error, place, line, last
// error, stream position and hook trace, and reads no statement from the
// tokens.
#include <cstdint>
#include <sstream>
#include <string>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// The outcome of Source in P as ListenedOutcomeOf gives it, with the last
// error the program keeps and its last value.
String CompiledAssignErrorsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                               std::vector<String>& Lines) {
  // The last error and last value are read after the run has ended, so two runs that end alike but
  // leave different state in the program still differ.
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value());
}

// All that compiled code handed to the token reader so far: statements
// and the counts of every kind (expressions read alone among them).
std::uint64_t CompiledAssignErrorsHandedOver() {
  // Adds the statement counter to the counts listed per kind. The counters keep growing from run
  // to run, so the sum is useful only as a difference between two calls, and only a difference of
  // zero has a plain meaning.
  std::uint64_t N = KxTokenReadStatements();
  std::istringstream Kinds(KxTokenReadKinds());
  for (std::string Line; std::getline(Kinds, Line);) {
    // The count follows the last space of a line. Searching from the end matters because a kind's
    // name may contain spaces itself, as "chain assignment: owner" does. A line without a space is
    // passed over.
    const size_t Space = Line.rfind(' ');
    if (Space != std::string::npos) N += std::stoull(Line.substr(Space + 1));
  }
  return N;
}

// What a second compiled run of Source (the first compiles it) handed to
// the token reader, an error it raises taken as its outcome.
std::uint64_t CompiledAssignErrorsTokenReads(const String& Source) {
  // Both runs use this one program; a new one for the second run would have to compile the source
  // again and its reads would be counted.
  TKxInterpreterProgram P(nullptr);
  std::vector<String> Lines;
  CompiledAssignErrorsRun(P, Source, ltNothing, Lines);
  // Taken after the first run, so whatever that run read while compiling is left out of the
  // difference.
  const std::uint64_t Before = CompiledAssignErrorsHandedOver();
  CompiledAssignErrorsRun(P, Source, ltNothing, Lines);
  return CompiledAssignErrorsHandedOver() - Before;
}

// One script with the outcome expected of it. Source is a whole unit, with nothing added around
// it. Where Result is empty, the case fixes no outcome of its own and relies on the token reader's
// as the measure.
struct TCompiledAssignErrorsCase {
  const char* Name;
  const char* Source;
  const char* Result;  // how the outcome starts
};

// Makes two separate checks per case: that both ways agree at each of the three listening levels,
// and that a repeated compiled run hands nothing to the token reader. The second applies to
// failing scripts too, so raising an error is no excuse for falling back to tokens. On failure the
// message lists the kinds that were read.
void ExpectCompiledAssignErrorsCases(std::initializer_list<TCompiledAssignErrorsCase> Cases) {
  for (const TCompiledAssignErrorsCase& C : Cases) {
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll},
                                               C.Result, false, CompiledAssignErrorsRun);
    EXPECT_EQ(CompiledAssignErrorsTokenReads(C.Source), 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}

}  // namespace

class CompiledAssignErrors : public ::testing::Test {
 protected:
  // The scripts use bound names such as Exception and IntToStr, so the bindings have to be
  // registered before a source is run.
  void SetUp() override { RegisterTestBindings(); }
};

// Right sides that raise, uncaught: the error at the operator's place, on
// its line, as LastError describes it.
TEST_F(CompiledAssignErrors, RightSidesThatRaise) {
  // The divisors are worked out at run time, as in 100 div (n - n) with n = 3, or n * 2 + 10 div
  // (n - k) - 1 with both at 4, where the failure lies in the middle of a longer expression. The
  // last case does not raise: 2147483647 + 1000000000 is past the Integer range, and the Variant
  // must hold 3147483647 instead of a wrapped number. Dividing Doubles by zero has no fixed
  // outcome here, only agreement.
  ExpectCompiledAssignErrorsCases({
      {"div by zero into an Integer",
       "unit A;\nfunction main: Integer;\nvar n: Integer;\nbegin\n  n := 3;\n"
       "  Result := 100 div (n - n);\nend;\nend.",
       "EDivByZero"},
      {"mod by zero into a Variant",
       "unit A;\nfunction main: Variant;\nvar v: Variant; z: Integer;\nbegin\n  z := 0;\n"
       "  v := 7;\n  v := v mod z + 1;\n  Result := v;\nend;\nend.",
       "EDivByZero"},
      {"div by zero inside a longer right side",
       "unit A;\nfunction main: Integer;\nvar n, k: Integer;\nbegin\n  n := 4;\n  k := 4;\n"
       "  Result := n * 2 + 10 div (n - k) - 1;\nend;\nend.",
       "EDivByZero"},
      {"Double division by zero",
       "unit A;\nfunction main: Double;\nvar x, y: Double;\nbegin\n  y := 0;\n"
       "  x := 1 / y;\n  Result := x;\nend;\nend.",
       ""},
      {"a string and a number added",
       "unit A;\nfunction main: Variant;\nvar s: Variant;\nbegin\n  s := 'abc';\n"
       "  s := s + 1;\n  Result := s;\nend;\nend.",
       "error 53"},
      {"not of a string",
       "unit A;\nfunction main: Variant;\nvar s, b: Variant;\nbegin\n  s := 'abc';\n"
       "  b := not s;\n  Result := b;\nend;\nend.",
       "error 53"},
      {"minus of a string into an Integer",
       "unit A;\nfunction main: Integer;\nvar s: String; n: Integer;\nbegin\n  s := 'x';\n"
       "  n := -s;\n  Result := n;\nend;\nend.",
       "error 53"},
      {"an Integer's overflow stays an Int64 in a Variant",
       "unit A;\nfunction main: Variant;\nvar n: Variant;\nbegin\n  n := 2147483647;\n"
       "  n := n + 1000000000;\n  Result := n;\nend;\nend.",
       "= 3147483647"},
  });
}

// Values the target refuses or converts: the store's own error where the
// statement interpreter raises it, or the converted value.
TEST_F(CompiledAssignErrors, StoresThatConvertOrRefuse) {
  // The string '42' converts and gives 43 after adding 1, while 'abc' has to raise. 5000000000 is
  // beyond an Integer and 60000 beyond a SmallInt, whose limit is 32767; for these two and for the
  // Boolean only agreement is checked. The Double case stores the Integer 3, adds 1 and divides by
  // 8, so 0.5 shows that the local did not stay with whole numbers.
  ExpectCompiledAssignErrorsCases({
      {"a string for an Integer",
       "unit A;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  i := 1;\n  i := 'abc';\n"
       "  Result := i;\nend;\nend.",
       "EVariantTypeCastError"},
      {"a number string for an Integer converts",
       "unit A;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  i := '42';\n  Result := i + 1;\nend;\nend.",
       "= 43"},
      {"an Int64 for an Integer",
       "unit A;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  i := 5000000000;\n"
       "  Result := i;\nend;\nend.",
       ""},
      {"out of a SmallInt result's range",
       "unit A;\nfunction main: SmallInt;\nbegin\n  Result := 60000;\nend;\nend.", ""},
      {"an Integer into a Double",
       "unit A;\nfunction main: Double;\nvar d: Double;\nbegin\n  d := 3;\n  d := d + 1;\n"
       "  Result := d / 8;\nend;\nend.",
       "= 0.5"},
      {"a Boolean for an Integer",
       "unit A;\nfunction main: Integer;\nvar i: Integer; b: Boolean;\nbegin\n  b := True;\n"
       "  i := b;\n  Result := i;\nend;\nend.",
       ""},
  });
}

// Element, character and field targets whose right side or store fails,
// and records copied whole.
TEST_F(CompiledAssignErrors, ElementsFieldsAndRecords) {
  // Copies must be independent of their source. U takes X values 0, 5 and 10 from L, and setting
  // L[1].X to 99 afterwards leaves their sum at 15, hence '15r99'; likewise q.X stays 4 while p.X
  // becomes 9, giving 49. With i = 9 outside 0..3 and a zero divisor, EDivByZero is expected, so
  // the right side must be worked out before the index is refused. A Word takes 60000 but not
  // 70000, as it ends at 65535.
  ExpectCompiledAssignErrorsCases({
      {"an element given a division by zero",
       "unit A;\nfunction main: Integer;\nvar a: array [0..3] of Integer; i, z: Integer;\nbegin\n"
       "  z := 0;\n  i := 2;\n  a[i] := 7;\n  a[i] := 10 div z;\n  Result := a[i];\nend;\nend.",
       "EDivByZero"},
      {"a string for an Integer element",
       "unit A;\nfunction main: Integer;\nvar a: array [0..3] of Integer;\nbegin\n  a[2] := 'x';\n"
       "  Result := a[2];\nend;\nend.",
       ""},
      {"a character given a division by zero",
       "unit A;\nfunction main: String;\nvar s: String; z: Integer;\nbegin\n  z := 0;\n  s := 'abc';\n"
       "  s[2] := 10 div z;\n  Result := s;\nend;\nend.",
       "EDivByZero"},
      {"records of an array copied element by element",
       "unit A;\ntype TR = record X: Integer; S: String; end;\n"
       "function main: String;\nvar L, U: array [0..2] of TR; i: Integer;\nbegin\n"
       "  for i := 0 to 2 do begin\n    L[i].X := i * 5;\n    L[i].S := 'r';\n  end;\n"
       "  for i := 0 to 2 do\n    U[i] := L[i];\n  L[1].X := 99;\n"
       "  Result := IntToStr(U[0].X + U[1].X + U[2].X) + U[2].S + IntToStr(L[1].X);\nend;\nend.",
       "= 15r99"},
      {"a record local copied whole",
       "unit A;\ntype TR = record X: Integer; end;\n"
       "function main: Integer;\nvar p, q: TR;\nbegin\n  p.X := 4;\n  q := p;\n  p.X := 9;\n"
       "  Result := q.X * 10 + p.X;\nend;\nend.",
       "= 49"},
      {"out of a Word field's range",
       "unit A;\ntype TR = record F: Word; end;\nvar G: TR;\n"
       "function main: Integer;\nbegin\n  G.F := 7;\n  G.F := 60000;\n  G.F := 70000;\n"
       "  Result := G.F;\nend;\nend.",
       ""},
      {"a nested field of an element given a string",
       "unit A;\ntype TP = record Q: Integer; end;\ntype TR = record P: TP; end;\n"
       "var G: array [0..2] of TR;\nfunction main: Integer;\nbegin\n  G[1].P.Q := 3;\n"
       "  G[1].P.Q := 'abc';\n  Result := G[1].P.Q;\nend;\nend.",
       ""},
      {"an index outside the array, refused after the right side",
       "unit A;\nfunction main: Integer;\nvar a: array [0..3] of Integer; i: Integer;\nbegin\n  i := 4;\n"
       "  a[i] := i * 2;\n  Result := a[0];\nend;\nend.",
       ""},
      {"an index outside the array, the right side raising first",
       "unit A;\nfunction main: Integer;\nvar a: array [0..3] of Integer; i, z: Integer;\nbegin\n  i := 9;\n"
       "  z := 0;\n  a[i] := i div z;\n  Result := a[0];\nend;\nend.",
       "EDivByZero"},
      {"a character outside the string",
       "unit A;\nfunction main: String;\nvar s: String; i: Integer;\nbegin\n  s := 'abc';\n  i := 0;\n"
       "  s[i] := 'x';\n  Result := s;\nend;\nend.",
       ""},
      {"a field given a division by zero",
       "unit A;\ntype TR = record x: Integer; end;\n"
       "function main: Integer;\nvar r: TR; z: Integer;\nbegin\n  z := 0;\n  r.x := 4;\n"
       "  r.x := 10 div z;\n  Result := r.x;\nend;\nend.",
       "EDivByZero"},
  });
}

// Conditions, case selectors and for bounds that raise or give a value of
// another kind, and selectors and bounds with calls.
TEST_F(CompiledAssignErrors, ConditionsSelectorsAndBounds) {
  // In the case selector Pos gives 3 and Twice(1) gives 2, so (i + 5) mod 3 runs through 0, 1, 2
  // twice and the branches add 1, 10 and 100 two times each: 222. The for bounds are 2 and 3 + 4 =
  // 7, giving 234567. In the handled condition i = 4 and i = 8 divide by zero and add 100 each,
  // while the other seven passes add 1: 207. An Int64 bound is accepted when its value fits, as 3
  // does, and raises when it does not.
  ExpectCompiledAssignErrorsCases({
      {"an if condition dividing by zero",
       "unit A;\nfunction main: Integer;\nvar n, z: Integer;\nbegin\n  n := 5;\n  z := 0;\n"
       "  if n div z > 0 then n := 1;\n  Result := n;\nend;\nend.",
       "EDivByZero"},
      {"a while condition dividing by zero",
       "unit A;\nfunction main: Integer;\nvar n, z: Integer;\nbegin\n  n := 0;\n  z := 0;\n"
       "  while n mod z = 0 do n := n + 1;\n  Result := n;\nend;\nend.",
       "EDivByZero"},
      {"a repeat condition adding a string and a number",
       "unit A;\nfunction main: Integer;\nvar n: Integer; s: String;\nbegin\n  n := 0;\n  s := 'x';\n"
       "  repeat\n    n := n + 1;\n  until s + n = 'y';\n  Result := n;\nend;\nend.",
       ""},
      {"a string for a condition",
       "unit A;\nfunction main: Integer;\nvar s: Variant;\nbegin\n  s := 'abc';\n"
       "  if s then Result := 1 else Result := 2;\nend;\nend.",
       "error 105"},
      {"a case selector dividing by zero",
       "unit A;\nfunction main: Integer;\nvar n, z: Integer;\nbegin\n  n := 5;\n  z := 0;\n"
       "  case n div z of\n    0: Result := 1;\n  else\n    Result := 2;\n  end;\nend;\nend.",
       "EDivByZero"},
      {"a string for a case selector",
       "unit A;\nfunction main: Integer;\nvar s: Variant;\nbegin\n  s := 'abc';\n"
       "  case s of\n    0: Result := 1;\n  end;\nend;\nend.",
       "error 108"},
      {"a for bound dividing by zero",
       "unit A;\nfunction main: Integer;\nvar i, n, z: Integer;\nbegin\n  n := 5;\n  z := 0;\n  Result := 0;\n"
       "  for i := 1 to n div z do Result := Result + i;\nend;\nend.",
       "EDivByZero"},
      {"an Int64 for a for bound",
       "unit A;\nfunction main: Integer;\nvar i: Integer; h: Int64;\nbegin\n  h := 5000000000;\n  Result := 0;\n"
       "  for i := h downto 3 do Result := Result + i;\nend;\nend.",
       "EVariantRangeCheckError"},
      {"an Int64 that fits for a for bound",
       "unit A;\nfunction main: Integer;\nvar i: Integer; h: Int64;\nbegin\n  h := 3;\n  Result := 0;\n"
       "  for i := 1 to h do Result := Result + i;\nend;\nend.",
       "= 6"},
      {"a case selector with calls in a loop",
       "unit A;\nfunction Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
       "function main: Integer;\nvar i: Integer; s: String;\nbegin\n  s := 'abcabc';\n  Result := 0;\n"
       "  for i := 1 to 6 do\n    case (i + Pos('c', s) + Twice(1)) mod 3 of\n      0: Result := Result + 1;\n"
       "      1: Result := Result + 10;\n    else\n      Result := Result + 100;\n    end;\nend;\nend.",
       "= 222"},
      {"for bounds with calls",
       "unit A;\nfunction Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
       "function main: Integer;\nvar i: Integer; s: String;\nbegin\n  s := 'abc';\n  Result := 0;\n"
       "  for i := Twice(1) to Length(s) + Twice(2) do Result := Result * 10 + i;\nend;\nend.",
       "= 234567"},
      {"a condition raising now and then, handled",
       "unit A;\nfunction main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0;\n"
       "  for i := 1 to 9 do\n    try\n      if 12 div (i mod 4) > 3 then n := n + 1;\n"
       "    except\n      n := n + 100;\n    end;\n  Result := n;\nend;\nend.",
       "= 207"},
  });
}

// Members of objects a local holds, given right sides that raise or
// values the member refuses.
TEST_F(CompiledAssignErrors, MembersOfObjects) {
  // In the loop i mod 3 gives 1, 2, 0 twice. The member takes 12 and then 6, and the third pass
  // divides by zero and adds 100 in the handler, so the total is 2 * (12 + 6 + 100) = 236. If a
  // failed assignment did not skip the addition after it, the member's old value would be counted
  // again and the total would differ.
  ExpectCompiledAssignErrorsCases({
      {"a member given a division by zero",
       "unit A;\nfunction main: Integer;\nvar e: Exception; z: Integer;\nbegin\n  e := Exception.Create('a');\n"
       "  z := 0;\n  e.HelpContext := 4;\n  e.HelpContext := 10 div z;\n  Result := e.HelpContext;\nend;\nend.",
       "EDivByZero"},
      {"a string for an Integer member",
       "unit A;\nfunction main: Integer;\nvar e: Exception;\nbegin\n  e := Exception.Create('a');\n"
       "  e.HelpContext := 'abc';\n  Result := e.HelpContext;\nend;\nend.",
       ""},
      {"a member raising in a loop, handled",
       "unit A;\nfunction main: Integer;\nvar e: Exception; i: Integer;\nbegin\n  e := Exception.Create('a');\n"
       "  Result := 0;\n  for i := 1 to 6 do\n    try\n      e.HelpContext := 12 div (i mod 3);\n"
       "      Result := Result + e.HelpContext;\n    except\n      Result := Result + 100;\n    end;\n"
       "  e.Free;\nend;\nend.",
       "= 236"},
  });
}

// Raised and handled again and again: the handler sees each exception,
// the target keeps its value, and nothing is read from the tokens.
TEST_F(CompiledAssignErrors, HandledInLoops) {
  // Seven of the numbers from 1 to 50 are multiples of 7. Those passes raise before s := s + 1 and
  // add 100 in the handler, the other 43 add 1, so the result is 743. In the second case n := i
  // comes first, so the n written to the log beside the class name tells whether a failed store
  // left the target alone. Its expected text "= " only says that main returned; the log itself is
  // compared between the two ways.
  ExpectCompiledAssignErrorsCases({
      {"handled in a loop",
       "unit A;\nfunction main: Integer;\nvar i, s, z: Integer;\nbegin\n  s := 0;\n  z := 0;\n"
       "  for i := 1 to 50 do\n    try\n      if i mod 7 = 0 then s := s div z;\n      s := s + 1;\n"
       "    except\n      s := s + 100;\n    end;\n  Result := s;\nend;\nend.",
       "= 743"},
      {"each kind of failure in turn, the message kept",
       "unit A;\nfunction main: String;\nvar i, z, n: Integer; v: Variant; log: String;\nbegin\n"
       "  z := 0;\n  log := '';\n  for i := 0 to 3 do\n    try\n      n := i;\n"
       "      if i = 0 then n := 1 div z;\n      if i = 1 then n := 'abc';\n"
       "      if i = 2 then v := not 'abc';\n      if i = 3 then n := 5000000000;\n"
       "      log := log + IntToStr(n) + ';';\n    except\n"
       "      on E: Exception do log := log + E.ClassName + ':' + IntToStr(n) + ';';\n    end;\n"
       "  Result := log;\nend;\nend.",
       "= "},
  });
}

}  // namespace kxtest
