// Arguments with calls that also read elements and fields
// (`Mix(Pos('a', s) xor la[1])`, `Show(Bump(0) + gr.X)`): each element or
// field is read where it stands, after the calls before it, as the
// evaluator reads it; the compiled body gives the token reader's value,
// error, place, last value and hook trace, and reads no statement from the
// tokens.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Runs small Pascal units whose call arguments mix calls with reads of array elements and record
// fields, and checks that both ways of running them agree. The routines declared here have side
// effects: Bump and Grow change ga or gr, while Note and Show append digits to Log, so a read made
// too early or calls made out of order change the number main returns. The test joins these
// declarations to each case's main, and the run function turns one run into the text that is
// compared.
constexpr const char* CompiledExprArgumentsDecls =
    "unit A;\n"
    "type TR = record X: Integer; end;\n"
    "var ga: array of Integer; gr: TR; Log: Integer;\n"
    "function Mix(n: Integer): Integer;\nbegin\n  Result := n * 3 + 1;\nend;\n"
    "function Bump(n: Integer): Integer;\nbegin\n  ga[2] := ga[2] + 10;\n  gr.X := gr.X + 100;\n"
    "  Result := n;\nend;\n"
    "function Grow(n: Integer): Integer;\nbegin\n  SetLength(ga, n);\n  ga[n - 1] := 7;\n  Result := 0;\nend;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Log := Log * 10 + n;\n  Result := n;\nend;\n"
    "procedure Show(n: Integer);\nbegin\n  Log := Log * 100 + n;\nend;\n";

// Appends the program's last value to the outcome text, so two runs that end alike but leave
// different values still give different strings.
String CompiledExprArgumentsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                                std::vector<String>& Lines) {
  return ListenedOutcomeOf(P, Source, Listen, Lines) + " value " + VarToStr(P.Value());
}

}  // namespace

class CompiledExprArguments : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(CompiledExprArguments, ElementsAndFieldsBesideCallsInArguments) {
  struct TCase {
    const char* Name;
    const char* Main;
    const char* Result;
    bool Compiled;  // a second run reads no statement from the tokens
  };
  // Mix gives n * 3 + 1, so the result shows which n reached it. Bump(0) + ga[2] must read 11, not
  // 1: 11 * 3 + 1 is 34, while a read before the call would give 4. In the loop Show receives 2,
  // 4, 6 and 8, and two digits for each build 2040608. With ga[Note(2)] + Note(3), n is 5 + 3 and
  // Mix gives 25; the 23 left in Log shows that the index call came first.
  const TCase Cases[] = {
      {"an element beside a call",
       "function main: Integer;\nvar la: array [0..4] of Integer; s: String;\nbegin\n  s := 'xa';\n"
       "  la[1] := 6;\n  Result := Mix(Pos('a', s) xor la[1]);\nend;",
       "= 13", true},
      {"an element the call before it changed",
       "function main: Integer;\nbegin\n  SetLength(ga, 3);\n  ga[2] := 1;\n  Result := Mix(Bump(0) + ga[2]);\nend;",
       "= 34", true},
      {"an element the call before it made",
       "function main: Integer;\nbegin\n  SetLength(ga, 2);\n  Result := Mix(Grow(4) + ga[3]);\nend;",
       "= 22", true},
      {"an element still outside after the call",
       "function main: Integer;\nbegin\n  SetLength(ga, 2);\n  Log := 0;\n  Result := Mix(Note(1) + ga[9]);\nend;",
       "", false},
      {"a field the call before it changed",
       "function main: Integer;\nbegin\n  SetLength(ga, 3);\n  gr.X := 1;\n  Result := Mix(Bump(0) + gr.X);\nend;",
       "= 304", true},
      {"a call statement in a loop",
       "function main: Integer;\nvar la: array [0..4] of Integer; i: Integer; s: String;\nbegin\n  s := 'ab';\n"
       "  Log := 0;\n  for i := 0 to 3 do begin\n    la[i] := i * 2;\n    Show(Pos('b', s) + la[i]);\n  end;\n"
       "  Result := Log;\nend;",
       "= 2040608", true},
      {"a call in an argument beside an element",
       "function main: Integer;\nvar la: array [0..4] of Integer; n: Integer;\nbegin\n  n := 7;\n  la[2] := 5;\n"
       "  Result := Mix(Mix(2) + la[n mod 5]);\nend;",
       "= 37", true},
      {"an element whose index calls, inside an argument",
       "function main: Integer;\nbegin\n  SetLength(ga, 4);\n  ga[2] := 5;\n  Log := 0;\n"
       "  Result := Mix(ga[Note(2)] + Note(3)) * 1000 + Log;\nend;",
       "= 25023", true},
      {"an element whose index makes the array, inside an argument",
       "function main: Integer;\nbegin\n  SetLength(ga, 1);\n  Result := Mix(ga[Grow(4) + 3] + 1);\nend;",
       "= 25", true},
      {"an element indexed by a call, in a condition",
       "function main: Integer;\nvar la: array [0..4] of Integer; s: String;\nbegin\n  s := 'xxa';\n  la[3] := 4;\n"
       "  if Mix(la[Pos('a', s)]) > 12 then Result := 1 else Result := 2;\nend;",
       "= 1", true},
  };
  for (const TCase& C : Cases) {
    // The case's main ends with its own "end;", and the "end." added here closes the unit.
    const String Source = String(CompiledExprArgumentsDecls) + C.Main + "\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, C.Result,
                                               C.Compiled, CompiledExprArgumentsRun);
  }
}

}  // namespace kxtest
