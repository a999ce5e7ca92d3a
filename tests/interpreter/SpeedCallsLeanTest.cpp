// Lean calls (value parameters of their own types, plain frames) of
// routines that only compute run their tree straight from the call's
// dispatch, and fall to the frame when the tree cannot run: recursion too
// deep for the room left, a sum no longer an Integer (the stop counted once
// per call, the tree given up after a few), a division by zero, an argument
// of another type, a routine calling itself through the tree, a procedure
// writing a unit-level variable and a statement hook must give what the
// token reader gives: value, error, place, hook trace, stream and last error.
#include "AdapterKit.h"
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String SpeedCallsLeanRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                         std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

const char* const SpeedCallsLeanDecls =
    "unit L;\n"
    "var\n  total: Integer;\n"
    "function Deep(n: Integer): Integer;\nbegin\n"
    "  if n = 0 then Result := 0 else Result := Deep(n - 1) + 1;\nend;\n"
    "function Grow(x: Integer): Integer;\nbegin\n  Result := x * 3 + 1;\nend;\n"
    "function Part(x, d: Integer): Integer;\nbegin\n  Result := x div d;\nend;\n"
    "procedure Tally(n: Integer);\nbegin\n  total := (total + n) mod 1000003;\nend;\n"
    "function Below(n, limit: Integer): Boolean;\nbegin\n  Result := n < limit;\nend;\n";

TEST(SpeedCallsLean, LeanCallsOfRoutinesThatOnlyCompute) {
  static const bool Registered = [] {
    RegisterTestBindings();
    RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Registered;
  ExpectUnitCasesAgree(
      SpeedCallsLeanDecls,
      {
          {"calls in a loop, a procedure writing a unit-level variable",
           "function main: Integer;\nvar i, j: Integer;\nbegin\n  total := 0;\n"
           "  for i := 1 to 200 do begin\n    Tally(i);\n    Tally(Grow(i) mod 7);\n  end;\n"
           "  j := 0;\n  while Below(j, 50) do j := j + 1;\n  Result := total * 100 + j;\nend;",
           "= 2070150", true},
          {"recursion within the room",
           "function main: Integer;\nvar i, t: Integer;\nbegin\n  t := 0;\n"
           "  for i := 1 to 20 do t := t + Deep(i);\n  Result := t;\nend;",
           "= 210", true},
          {"recursion deeper than the room",
           "function main: Integer;\nvar i, t: Integer;\nbegin\n  t := 0;\n"
           "  for i := 1 to 3 do t := t + Deep(i * 1000);\n  Result := t;\nend;",
           "error 2 at 127 ", false},
          {"a sum no longer an Integer, again and again",
           "function main: Integer;\nvar i, x, t: Integer;\nbegin\n  t := 0;\n"
           "  for i := 1 to 12 do begin\n    x := Grow(i);\n"
           "    try\n      x := Grow(2147483647 - i);\n    except\n      t := t + 1;\n    end;\n"
           "    t := t + x mod 5;\n  end;\n  Result := t;\nend;",
           "= 38 ", true},
          {"a division by zero caught each time",
           "function main: Integer;\nvar i, t: Integer;\nbegin\n  t := 0;\n"
           "  for i := 1 to 8 do\n    try\n      t := t + Part(100, i mod 3);\n"
           "    except\n      on E: Exception do t := t + 1000;\n    end;\n  Result := t;\nend;",
           "= 2450 ", true},
          {"an argument of another type",
           "function main: Integer;\nvar v: Variant; i, t: Integer;\nbegin\n  t := 0;\n"
           "  for i := 1 to 6 do begin\n    if i mod 2 = 0 then v := i else v := IntToStr(i);\n"
           "    t := t + Grow(v);\n  end;\n  Result := t;\nend;",
           "= 69 ", true},
      },
      SpeedCallsLeanRun);
}

}  // namespace
}  // namespace kxtest
