// Case statements given what is no whole number (Chars, strings, labels in
// brackets) and try statements with a statement after their on clauses:
// compiled, by the tree that asks a descendant answering names itself, and
// token by token, all agreeing (value or error, place, line, last error,
// stream position, hook traces).
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

const char* const CclDecls =
    "unit C;\nconst Lo = 'a';\nconst Two = 2;\nvar G: Integer;\n"
    "function CclCh(n: Integer): Char;\nbegin\n  G := G + 1;\n  Result := Chr(Ord('a') + n);\nend;\n";

String CclRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  const String Out = WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
  return Out + " value " + VarToStr(P.Value());
}

// Answers every name as the library does, which sends the compiled tree
// the asking way.
class TCclAsker : public TKxInterpreterProgram {
 public:
  TCclAsker() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Log;
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    const bool Found = TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    Log.push_back(Identifier + (Found ? "" : " none"));
    return Found;
  }
};

void ExpectCclCases(std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  ExpectUnitCasesAgree(CclDecls, Cases, CclRun);
  for (const TBothWaysCase& C : Cases) {
    const String Source = String(CclDecls) + C.Source + "\nend.";
    TCclAsker Asked, Read;
    KxSetTokenReading(Read, true);
    for (int Pass = 1; Pass <= 2; ++Pass) {
      std::vector<String> A, B;
      const std::uint64_t Before = KxTokenReadStatements();
      const String Got = ListenedOutcomeAndLastError(Asked, Source, ltAll, A);
      const std::uint64_t Reads = KxTokenReadStatements() - Before;
      const String Want = ListenedOutcomeAndLastError(Read, Source, ltAll, B);
      EXPECT_EQ(Got, Want) << C.Name << ", asking, run " << Pass;
      EXPECT_EQ(A, B) << C.Name << ", asking, run " << Pass;
      EXPECT_EQ(Asked.Log, Read.Log) << C.Name << ", asking, run " << Pass;
      if (C.Compiled && Pass == 2) {
        EXPECT_EQ(Reads, 0u) << C.Name << ", asking\n" << KxTokenReadKinds();
      }
      Asked.Log.clear();
      Read.Log.clear();
    }
  }
}

}  // namespace

// A case takes whole numbers only: a Char selector is no whole number
// (108 at the selector), a label starting with a string or a bracket is no
// label ('end' expected where the arm is reached, or passed over after an
// arm ran), a label whose value is a character is incompatible (183).
TEST(CaseCharLabels, WholeNumbersOnly) {
  ExpectCclCases({
      {"a Char selector",
       "function main: string;\nvar s: string;\n  i: Integer;\nbegin\n  s := 'aZ9_ -q';\n"
       "  for i := 1 to Length(s) do\n"
       "    case s[i] of\n      'a'..'z', 'A'..'Z': Result := Result + 'L';\n    else\n      Result := Result + 'O';\n    end;\nend;",
       "error 108", true},
      {"a Char selector from a call", "function main: string;\nbegin\n  case CclCh(0) of 1: Result := 'x'; end;\nend;", "error 108", true},
      {"a string label against an Integer",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 2;\n  case i of 1: Result := '1'; 'b': Result := 'b'; end;\nend;",
       "error 103", true},
      {"a label in brackets", "function main: string;\nbegin\n  case 1 of (1): Result := 'a'; end;\nend;", "error 103", true},
      {"a named Char constant as a label", "function main: string;\nbegin\n  case 2 of 1: Result := '1'; Lo: Result := 'a'; end;\nend;", "error 183", true},
      {"a string label after the arm that ran", "function main: string;\nbegin\n  case 1 of 1: Result := 'one'; 'a': Result := 'a'; end;\nend;", "error 103", true},
      {"a string selector",
       "function main: string;\nvar s: string;\nbegin\n  s := 'abc';\n  case s of 1: Result := 's'; end;\nend;", "error 108", true},
      {"a Boolean selector",
       "function main: string;\nbegin\n  case G = 0 of 1: Result := 't'; end;\nend;", "error 108", true},
  });
}

// Only an else part or the end follows the on clauses: a statement there
// is refused ('end' expected) where the exception's handling reaches it,
// after the clause that took it ran or when none did.
TEST(CaseCharLabels, StatementsAfterOnClauses) {
  ExpectCclCases({
      {"after the clause that took the exception",
       "function main: string;\nbegin\n  try\n    raise EAbort.Create('x');\n  except\n    on E: EAbort do Result := 'a';\n"
       "    Result := Result + 'b';\n  end;\nend;",
       "error 103 at 258 line 16: Error in unit 'C' on line 16 : 'end' expected but 'Result' found", true},
      {"after clauses none of which took it",
       "function main: string;\nbegin\n  try\n    raise EAbort.Create('x');\n  except\n    on E: EConvertError do Result := 'a';\n"
       "    on EZeroDivide do Result := 'z';\n    G := 1;\n  end;\nend;",
       "error 103 at", true},
      {"past an empty statement, before an else",
       "function main: string;\nbegin\n  try\n    raise EAbort.Create('x');\n  except\n    on E: EConvertError do Result := 'a';;\n"
       "    G := 1;\n  else\n    Result := 'e';\n  end;\nend;",
       "error 103 at", true},
      {"a try part raising nothing passes over the clauses whole",
       "function main: string;\nbegin\n  try\n    Result := 't';\n  except\n    on E: EAbort do Result := 'a';\n    G := 1;\n  end;\nend;",
       "= t", true},
      {"a clause that exits first",
       "function main: string;\nbegin\n  try\n    raise EAbort.Create('x');\n  except\n    on E: EAbort do exit;\n    G := 1;\n  end;\nend;",
       "= ", true},
      {"an else part's statements run",
       "function main: string;\nbegin\n  try\n    raise EAbort.Create('x');\n  except\n    on E: EConvertError do Result := 'a';\n"
       "  else\n    Result := 'e';\n    Result := Result + 'f';\n  end;\nend;",
       "= ef", true},
  });
}

}  // namespace kxtest
