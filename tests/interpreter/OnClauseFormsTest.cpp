// Statements of 'on' clauses the compiled tree used to leave to the token
// reader: calling or indexing the clause's variable while it hides a local
// or a routine of its name. They run compiled with the token reader's
// value, error, place, line, last error, stream position and hook trace.
// A 'with' (which the language does not have) in a clause stays with the
// token reader, which refuses it where it runs and where it passes it by.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String OnClauseFormsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                        std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  const Variant V = P.Value();
  return Out + " value " + (V.Data().VType == varObject() ? String("an object") : VarToStr(V));
}

const char* const OnClauseFormsDecls =
    "unit A;\n"
    "var Trace: String;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n * 2;\nend;\n";

}  // namespace

class OnClauseForms : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(OnClauseForms, CalledOrIndexedClauseVariablesRunCompiled) {
  ExpectUnitCasesAgree(
      OnClauseFormsDecls,
      {
          {"the variable named like a routine, called beside the routine's other uses",
           "function main: String;\nvar s: String; n, i: Integer;\nbegin\n  s := '';\n  n := 0;\n"
           "  for i := 1 to 2 do\n    try\n      raise EConvertError.Create('c' + IntToStr(Twice(i)));\n"
           "    except\n      on Twice: EConvertError do begin s := s + Twice(i).Message; n := n + 1; end;\n"
           "    end;\n  Result := s + IntToStr(n) + Trace;\nend;",
           // The variable hides the routine and takes no arguments.
           "error 181", true},
          {"the variable called in a condition",
           "function main: String;\nvar n: Integer;\nbegin\n  n := 0;\n  try\n    raise EConvertError.Create('c');\n"
           "  except\n    on Twice: EConvertError do if Twice(3) = 6 then n := -1 else n := 10;\n  end;\n"
           "  Result := IntToStr(n);\nend;",
           "error 181", true},
          {"a hidden String indexed in the clause",
           "function main: String;\nvar E: String;\nbegin\n  E := 'abc';\n  try\n    raise EAbort.Create('m');\n"
           "  except\n    on E: EAbort do Result := E[1];\n  end;\n  Result := Result + E;\nend;",
           "error 176", true},
          {"the variable called with an argument that calls, its member read",
           "function main: String;\nvar E: Integer;\nbegin\n  E := 4;\n  try\n    raise EAbort.Create('four');\n"
           "  except\n    on E: EAbort do Result := E(Twice(Length(Trace))).Message + Trace;\n  end;\n"
           "  Result := Result + IntToStr(E);\nend;",
           "", true},
          {"with in a clause",
           "function main: String;\nbegin\n  Result := 'a';\n  try\n    raise EAbort.Create('m');\n"
           "  except\n    on E: EAbort do with E do Result := Message;\n  end;\nend;",
           "error 104", false},
      },
      OnClauseFormsRun);
}

}  // namespace kxtest
