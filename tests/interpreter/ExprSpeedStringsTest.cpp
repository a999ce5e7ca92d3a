// String built-ins whose arguments are read without copies and whose var
// argument gets its new text shared with the result (Delete, Insert,
// UpperCase, LowerCase, Trim, CompareStr, CompareText), in loops that edit
// the same strings again and again: a text shared with another variable
// keeps its own characters when one of them is edited in place afterwards,
// arguments of other types are converted as before, and bad counts or
// places behave as they did. The compiled body gives the token reader's
// value, error, place, line, last error, stream position, hook and
// name-event traces.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String ExprSpeedStringsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                           std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value());
}

const char* const ExprSpeedStringsDecls = "unit S;\nvar\n  G: string;\n";

class ExprSpeedStrings : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(ExprSpeedStrings, EditedTextsStayApartFromTheirCopies) {
  ExpectUnitCasesAgree(
      ExprSpeedStringsDecls,
      {
          {"Delete, then the text copied and edited in place",
           "function main: string;\nvar s, t, u: string; i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 12 do begin\n    s := 'the quick brown fox';\n    Delete(s, i, 3);\n"
           "    t := s;\n    s[1] := Chr(64 + i);\n    u := t + '|' + s;\n    t[2] := '*';\n"
           "    Result := Result + u + '/' + t + ';';\n  end;\nend;",
           "= ", true},
          {"Insert, then the text appended to and edited in place",
           "function main: string;\nvar s, t: string; i, p: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 10 do begin\n    s := 'abcdef';\n    p := i mod 8;\n"
           "    Insert(IntToStr(i) + '-', s, p);\n    t := s;\n    s := s + '!';\n    s[2] := '#';\n"
           "    Result := Result + s + '/' + t + ';';\n  end;\nend;",
           "= ", true},
          {"a unit-level string edited by Delete and Insert beside a local copy",
           "function main: string;\nvar t: string; i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 8 do begin\n    G := 'unit-level text';\n    Delete(G, i, 2);\n    t := G;\n"
           "    Insert('<>', G, i);\n    G[1] := 'X';\n    Result := Result + G + '/' + t + ';';\n  end;\nend;",
           "= ", true},
          {"case and trimming built-ins on strings and on other values",
           "function main: string;\nvar s, t: string; i, n: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 6 do begin\n    s := '  Mixed Case ' + IntToStr(i) + '  ';\n    t := UpperCase(s);\n"
           "    s[3] := 'q';\n    n := CompareStr(t, s) + CompareText(Trim(t), Trim(s)) * 10;\n"
           "    Result := Result + '[' + Trim(s) + '|' + t + '|' + LowerCase(t) + '|' + IntToStr(n) + ']';\n"
           "    Result := Result + UpperCase(i * 7) + LowerCase(True) + Trim(i);\n  end;\nend;",
           "= ", true},
          {"Delete and Insert with places and counts outside the text",
           "function main: string;\nvar s: string; i: Integer;\nbegin\n  Result := '';\n"
           "  for i := -2 to 9 do begin\n    s := 'abcde';\n    Delete(s, i, i - 1);\n"
           "    Result := Result + s + ',';\n    s := 'abcde';\n    Insert('xy', s, i);\n"
           "    Result := Result + s + ';';\n  end;\nend;",
           "= ", true},
          {"Delete of a number held by an untyped variable",
           "function main: string;\nvar v: Variant;\nbegin\n  v := 123456;\n  Delete(v, 2, 3);\n"
           "  Result := v + '/' + v;\nend;",
           "= ", false},
          {"an index that is no number",
           "function main: string;\nvar s: string;\nbegin\n  s := 'abcdef';\n  Delete(s, 'x', 2);\n"
           "  Result := s;\nend;",
           "", false},
      },
      ExprSpeedStringsRun);
}

}  // namespace
}  // namespace kxtest
