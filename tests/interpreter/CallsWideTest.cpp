// Statements with calls whose arguments or objects the compiled tree cannot
// work out ahead (an argument that raises on its way, a member of a name
// that holds no object now), getters read without arguments, and calls of
// light routines that change unit-level variables the caller reads after:
// the compiled body gives the token reader's value, error, place, line,
// last error, stream position and hook trace, and reads no statement from
// the tokens.
#include <cstdint>

#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// The outcome as ListenedOutcomeOf gives it, with the last error kept and
// the last value.
String CallsWideRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                    std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value());
}

const char* const CallsWideDecls =
    "unit W;\n"
    "var\n  Log, Acc: Integer;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Log := Log * 10 + n;\n  Result := n;\nend;\n"
    "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n"
    "procedure Add(n: Integer);\nbegin\n  Acc := Acc + n;\nend;\n"
    "function Bump(n: Integer): Integer;\nbegin\n  Acc := Acc + n;\n  Result := n;\nend;\n";

void ExpectCallsWideCases(std::initializer_list<TBothWaysCase> Cases) {
  ExpectUnitCasesAgree(CallsWideDecls, Cases, CallsWideRun);
}

}  // namespace

class CallsWide : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

// An argument without calls that fails (a division by zero) is read where
// it stands, after the calls before it ran, and raises there; the same
// statement keeps running compiled after many such failures.
TEST_F(CallsWide, ArgumentsThatFailAreReadWhereTheyStand) {
  ExpectCallsWideCases({
      {"a division by zero in a host routine's argument, uncaught",
       "function main: Integer;\nvar s: string; z: Integer;\nbegin\n  z := 0;\n  s := 'a';\n"
       "  s := s + IntToStr(1 div z);\n  Result := Length(s);\nend;",
       "EDivByZero", true},
      {"the call before the failing argument runs first",
       "function main: Integer;\nvar t, z: Integer;\nbegin\n  Log := 0;\n  z := 0;\n  try\n"
       "    t := Note(1) + Sq(10 div z) + Note(2);\n  except\n    Result := Log * 10 + 9;\n  end;\nend;",
       "= 19", true},
      {"a failing argument in a condition",
       "function main: Integer;\nvar z: Integer;\nbegin\n  z := 0;\n  Result := 1;\n  try\n"
       "    if Sq(10 div z) > Note(3) then Result := 2;\n  except\n    Result := Result + 40;\n  end;\nend;",
       "= 41", true},
      {"failing and not failing by turns, more often than a statement gives up",
       "function main: Integer;\nvar i: Integer; s: string;\nbegin\n  s := '';\n  for i := 1 to 40 do\n"
       "    try\n      s := s + IntToStr(i div (i mod 2));\n    except\n      s := s + 'x';\n    end;\n"
       "  Result := Length(s);\nend;",
       "= 55", true},
  });
}

// o.f where o holds no object now: the designator is read as the evaluator
// reads it, with its error.
TEST_F(CallsWide, MembersOfNamesHoldingNoObject) {
  ExpectCallsWideCases({
      {"a nil local's member beside a call",
       "function main: Integer;\nvar L: TStringList;\nbegin\n  Log := 0;\n"
       "  Result := Note(4) + L.Count;\nend;",
       "", true},
      {"an empty local's member, caught, then a live one",
       "function main: Integer;\nvar L, M: TStringList; i: Integer;\nbegin\n  Result := 0;\n"
       "  L := TStringList.Create;\n  L.Add('a');\n  for i := 1 to 3 do begin\n    if i = 3 then M := L;\n"
       "    try\n      Result := Result * 10 + Sq(M.Count + 1);\n"
       "    except\n      Result := Result * 10 + 7;\n    end;\n  end;\n  L.Free;\nend;",
       "= 774", true},
  });
}

// Getters without arguments (E.Message, Free) are called once found; an
// object a member freed is forgotten by the local that held it.
TEST_F(CallsWide, GettersWithoutArguments) {
  ExpectCallsWideCases({
      {"E.Message in a handler, raised again and again",
       "function main: Integer;\nvar i: Integer; s: string;\nbegin\n  s := '';\n  for i := 1 to 5 do\n"
       "    try\n      raise Exception.Create('m' + IntToStr(i));\n    except\n"
       "      on E: Exception do s := s + E.Message + IntToStr(Length(E.Message));\n    end;\n"
       "  Result := Length(s);\nend;",
       "= 15", true},
      // The local holds nothing after Free: comparing it fails.
      {"a local whose object Free freed",
       "function main: Integer;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Free;\n"
       "  if L = nil then Result := 1 else Result := 2;\nend;",
       "error 53", true},
  });
}

// Light routines that change unit-level variables: the caller reads the
// values they left, in the same statement and in the next one.
TEST_F(CallsWide, UnitVariablesAfterLightCalls) {
  ExpectCallsWideCases({
      {"a procedure adding to a unit-level variable in a loop",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Acc := 0;\n  for i := 1 to 30 do begin\n"
       "    Add(i);\n    Add((Sq(i) + 1) mod 7);\n  end;\n  Result := Acc;\nend;",
       "= ", true},
      {"the variable read in the statement of the call that changed it",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Acc := 1;\n  Result := 0;\n"
       "  for i := 1 to 4 do Result := Result * 10 + Bump(i) + Acc;\nend;",
       "= ", true},
  });
}

}  // namespace kxtest
