// Unary operators whose operand calls routines (-F(x), not G(x) = 1) and
// routines called by their plain name without brackets beside other
// operands (n + Count * 2, F(Count)): compiled, they make the calls in the
// order reading the tokens makes them, with the same value, error, error
// position and host hooks, and read no statement token by token.
#include "MemberSites.h"
#include "TestBindings.h"

#include <cstring>

using namespace kxtest;

namespace {

// The levels add up: blAll sets the statement hook as well as the value hook.
enum TBesideListen { blNothing, blStatements, blAll };

// Gives the outcome with its place and the final stream position, and fills Lines with the hook
// calls in order. The hooks hold Lines by reference and stay set on return, so Lines must outlive
// any further run of P that does not first replace them.
String BesideCallsRun(TKxInterpreterProgram& P, const String& Source, TBesideListen Listen,
                      std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // P may come from a run with another level, so both hooks are emptied before the wanted ones are
  // set.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  if (Listen != blNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  // The hook leaves the value and the flag it is handed untouched, so listening records the lookup
  // without answering it.
  if (Listen == blAll)
    P.SetOnGetValue(TKxInterpreterGetValue(
        [&](TObject*, const String& Name, Variant&, TKxInterpreterArgs& Args, bool&) {
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()));
        }));
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  return Out + " stream@" + IntToStr(E.GetCurPos());
}

// Log keeps the call order as decimal digits: Note and Yes append their argument, Count appends 9,
// so Count, Count, Note(2) leaves 992. Count also returns how many times it has run, which makes
// swapped or repeated calls change the value. Both variables are globals, so a main that relies on
// one sets it to 0 first.
const char* const BesideCallsDecls =
    "unit O;\nvar\n  Log, Calls: Integer;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Log := Log * 10 + n;\n  Result := n;\nend;\n"
    "function Count: Integer;\nbegin\n  Calls := Calls + 1;\n  Log := Log * 10 + 9;\n  Result := Calls;\nend;\n"
    "function Yes(n: Integer): Boolean;\nbegin\n  Log := Log * 10 + n;\n  Result := n > 2;\nend;\n"
    "function Text(n: Integer): string;\nbegin\n  Result := 'abc';\nend;\n"
    "function Boom(n: Integer): Integer;\nbegin\n  raise Exception.Create('boom');\nend;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n";

}  // namespace

TEST(OperandsBesideCalls, CompiledAgreesWithReadingTheTokens) {
  RegisterTestBindings();
  struct TCase {
    const char* Name;
    const char* Main;
    // Starts with "= " for a value or "error " for a failure; the place and stream position that
    // follow are compared between the two ways but not pinned here.
    const char* Result;  // the start of the outcome
    bool Compiled;       // no statement read token by token once compiled
  };
  // The first case gives 1 - -2 * 3 = 7 with Log 123, hence 7123. In the smallest Integer case,
  // Note(n) - 1 is -2147483648, whose negation no longer fits 32 bits, and 0 minus that gives
  // -2147483648 again. Beside other operands, Count + Count * Note(2) is 1 + 2 * 2 = 5 with Log
  // 992. In the condition case Count yields 1, then 2 and 3, then 4 and 5, so Result is 2 * 3 + 2
  // * 5 = 16. Where a call raises, Log is still 1, as Note(1) ran first.
  const TCase Cases[] = {
      {"minus of a call, in order with the calls beside it",
       "function main: Integer;\nvar n: Integer;\nbegin\n  Log := 0;\n  n := Note(1) - -Note(2) * Note(3);\n"
       "  Result := n * 1000 + Log;\nend;",
       "= 7123", true},
      {"not of a comparison with a call, in a condition and a loop",
       "function main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0;\n  Log := 0;\n"
       "  for i := 1 to 4 do if not (Note(i) < 3) then n := n + i;\n  Result := n * 10000 + Log;\nend;",
       "= 71234", true},
      {"not of a Boolean routine beside and",
       "function main: Boolean;\nbegin\n  Log := 0;\n  Result := not Yes(1) and not Yes(2);\nend;",
       "= True", true},
      {"minus of a call as an argument",
       "function main: Integer;\nbegin\n  Result := Twice(-Note(4)) + Twice(+Note(5));\nend;",
       "= 2", true},
      {"minus of the smallest Integer a call gives",
       "function main: string;\nvar n: Integer;\nbegin\n  n := -2147483647;\n"
       "  Result := VarToStr(-Twice(0) - (-(Note(n) - 1)));\nend;",
       "= -2147483648", true},
      {"minus of a string a call gives: the operator's error where reading raises it",
       "function main: Integer;\nbegin\n  Result := 1 + -Text(0);\nend;",
       "error 53", false},
      {"not of a raising call",
       "function main: Integer;\nbegin\n  Log := 0;\n  try\n    Result := Note(1) + not Boom(0);\n"
       "  except\n    Result := Log;\n  end;\nend;",
       "= 1", false},
      {"a routine called by its name beside other operands",
       "function main: Integer;\nvar n: Integer;\nbegin\n  Calls := 0;\n  Log := 0;\n"
       "  n := Count + Count * Note(2);\n  Result := n * 1000 + Log;\nend;",
       "= 5992", true},
      {"a routine called by its name as an argument and in a condition",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Calls := 0;\n  Result := 0;\n"
       "  for i := 1 to 3 do if Count > 1 then Result := Result + Twice(Count);\nend;",
       "= 16", true},
      {"a name that names nothing beside a call",
       "function main: Integer;\nbegin\n  Result := Note(1) + Nowhere;\nend;",
       "error 104", false},
  };
  for (const TCase& C : Cases) {
    const String Source = String(BesideCallsDecls) + C.Main + "\nend.";
    // Every case runs at all three levels, since hooks have to see the same calls at the same
    // positions whichever way the script runs.
    ExpectBothWaysAgree<TTokenRead, TBesideListen>(C.Name, Source, {blNothing, blStatements, blAll}, C.Result,
                                                   C.Compiled, BesideCallsRun);
  }
}

// A routine's lone name assigned to an event binds the event, also when
// the routine takes no parameters: it is not called then.
TEST(OperandsBesideCalls, LoneRoutineNameForAnEventBindsIt) {
  member_sites::RegisterHostUnits();
  // Hits tells binding from calling: a call of Tick at the assignment would leave 1, while binding
  // leaves 0 because nothing clicks the button before Hits is read.
  const char* Source =
      "unit E;\nvar Hits: Integer;\n"
      "procedure Tick;\nbegin\n  Hits := Hits + 1;\nend;\n"
      "function main: string;\nvar B: TButton;\nbegin\n  Hits := 0;\n  B := TButton.Create(nil);\n"
      "  B.OnClick := Tick;\n  Result := IntToStr(Hits);\n"
      "  B.Free;\nend;\nend.";
  member_sites::TTokenReadProgram Read;
  const String Want = OutcomeOf(Read, Source);
  // Pins the token reader's own answer, so that both ways calling Tick alike would fail too.
  EXPECT_EQ(Want, "0");
  TKxInterpreterProgram Compiled(nullptr);
  // The same program runs the source twice, so the binding must also hold when the second run uses
  // what the first kept.
  for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << "run " << Run;
}
