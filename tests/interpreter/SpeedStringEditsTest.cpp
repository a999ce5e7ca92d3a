// The library's Delete and Insert given a lone local as their var string
// argument store the new text straight into the local, and UpperCase,
// LowerCase and Trim given a string work it out in place. The compiled
// body gives the token reader's value, error, place, line, last error,
// stream position, last value, hook and name-event traces: texts shared
// with other variables, characters of more than one byte, the same
// variable given twice, bounds outside the text, var arguments of other
// types, unit-level and element arguments, and a host routine of the same
// name.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Gives one string per run, made of the outcome, the last error and the final value, so that the
// table helper can compare two runs by text alone. The order matters: the last error and the value
// belong to the run that ListenedOutcomeOf has just finished.
String SpeedStringEditsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                           std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  Out = WithLastErrorLine(P, Out);
  // Added whether the run returned or failed, so a value left over from a failed edit is compared
  // too.
  return Out + " value " + VarToStr(P.Value());
}

// The header and variables for cases that consist of routines only. G and the elements of GA are
// the var arguments that are not lone locals.
const char* const SpeedStringEditsDecls =
    "unit S;\nvar\n  G: string;\n  GA: array [1..2] of string;\n";

class SpeedStringEdits : public ::testing::Test {
 protected:
  // Done before each test, so neither test depends on the other having run.
  void SetUp() override { RegisterTestBindings(); }
};

// In the first case 'brown' is found at 11, deleting six characters leaves 'the quick fox', and
// inserting '1 ' at 11 gives 'the quick 1 fox'. t and u were assigned from s before an edit and
// must keep the text they were given, so storing into s may not reach them.
TEST_F(SpeedStringEdits, DeleteAndInsertOnLocalsAgreeWithTheTokenReader) {
  // The bounds case fixes the edge rules. Insert(s, s, 2) turns 'abc' into 'aabcbc'; deleting from
  // 0, from 99 or with a count of -1 changes nothing, and deleting 100 from 5 leaves 'aabc'.
  // Inserting at -3 goes to the front, at 99 or 5000000000 to the end. The case that reads s again
  // in one statement fixes evaluation order: operands go left to right, Delete yields the new
  // text, and an s read earlier keeps its old one, hence "abcdef/cdef/cdef".
  ExpectUnitCasesAgree(
      SpeedStringEditsDecls,
      {
          {"an edited text shared with another local",
           "function main: string;\nvar s, t, u: string; i, p: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 5 do begin\n    s := 'the quick brown fox';\n    t := s;\n"
           "    p := Pos('brown', s);\n    Delete(s, p, 6);\n    u := s;\n"
           "    Insert(IntToStr(i) + ' ', s, p);\n"
           "    Result := Result + s + '|' + t + '|' + u + ';';\n  end;\nend;",
           "= the quick 1 fox|the quick brown fox|the quick fox;", true},
          {"the same variable given twice, and bounds outside the text",
           "function main: string;\nvar s, t: string; big: Int64;\nbegin\n  s := 'abc';\n"
           "  Insert(s, s, 2);\n  t := s;\n  Delete(t, 0, 2);\n  Delete(t, 99, 1);\n"
           "  Delete(t, 2, -1);\n  Delete(t, 5, 100);\n  Insert('<', t, -3);\n  Insert('>', t, 99);\n"
           "  big := 5000000000;\n  Insert('!', t, big);\n  Delete(s, 2, big);\n"
           "  Result := s + '/' + t;\nend;",
           "= a/<aabc>!", true},
          {"characters of two bytes, edited by bytes",
           "function main: string;\nvar s: string;\nbegin\n  s := 'h\xC3\xA9llo w\xC3\xB6rld';\n"
           "  Delete(s, 2, 2);\n  Insert('\xC3\xBC', s, 1);\n  Result := s + IntToStr(Length(s));\nend;",
           "= \xC3\xBChllo w\xC3\xB6rld13", true},
          {"a Variant local holding a text and one holding a number",
           "function main: string;\nvar v, w: Variant;\nbegin\n  v := 'abcdef';\n  Delete(v, 2, 3);\n"
           "  w := 12345;\n  Delete(w, 1, 1);\n  Insert('x', w, 2);\n"
           "  Result := v + '/' + w;\nend;",
           "= aef/2x345", true},
          {"an Integer local given for the text",
           "function main: Integer;\nvar n: Integer;\nbegin\n  n := 12345;\n  Delete(n, 1, 2);\n"
           "  Insert('9', n, 1);\n  Result := n;\nend;",
           "= 9345", true},
          {"an Integer local refusing the text",
           "function main: Integer;\nvar n: Integer;\nbegin\n  n := 12345;\n  Insert('x', n, 1);\n"
           "  Result := n;\nend;",
           "", false},
          {"unit-level and element arguments",
           "function main: string;\nbegin\n  G := 'unit text';\n  Delete(G, 1, 5);\n"
           "  GA[1] := 'first';\n  Insert('1', GA[1], 1);\n  Delete(GA[1], 3, 2);\n"
           "  Result := G + '/' + GA[1];\nend;",
           "= text/1fst", true},
          {"the edited text read again in the same statement",
           "function main: string;\nvar s, w: string;\nbegin\n  s := 'abcdef';\n"
           "  w := s + '/' + Delete(s, 1, 2) + '/' + s;\n"
           "  w := w + '|' + Insert('xy', s, 2) + '/' + s;\n"
           "  w := w + '|' + Copy(s, 1, 3) + Delete(s, 1, 1) + Copy(s, 1, 3) + IntToStr(Length(s));\n"
           "  Result := w;\nend;",
           "= abcdef/cdef/cdef|cxydef/cxydef|cxyxydefxyd5", true},
          {"a local never given a value",
           "function main: string;\nvar s: string;\nbegin\n  Delete(s, 1, 1);\n  Insert('a', s, 1);\n"
           "  Result := s;\nend;",
           "= a", true},
          {"the exception variable given for the text",
           "function main: string;\nvar s: string;\nbegin\n  s := 'x';\n  try\n"
           "    raise Exception.Create('boom');\n  except\n    on E: Exception do Delete(E, 1, 1);\n"
           "  end;\n  Result := s;\nend;",
           "", false},
          {"an edit in a routine given the text by reference",
           "procedure Cut(var t: string; n: Integer);\nbegin\n  Delete(t, 1, n);\n"
           "  Insert('[', t, 1);\nend;\n"
           "function main: string;\nvar s: string;\nbegin\n  s := 'abcdef';\n  Cut(s, 2);\n"
           "  Cut(s, 1);\n  Result := s;\nend;",
           "= [cdef", true},
      },
      SpeedStringEditsRun);
}

// The first case appends s last, after all three routines have had it, so a routine that worked in
// the caller's own text would show there. u is kept and lowered into l, which tests the same for
// UpperCase's result.
TEST_F(SpeedStringEdits, CaseAndTrimRoutinesAgreeWithTheTokenReader) {
  // The first wanted text is just the opening of the result, since the loop adds three bracketed
  // groups; the rest is held by the agreement of the two ways.
  ExpectUnitCasesAgree(
      SpeedStringEditsDecls,
      {
          {"texts, shared and with characters of two bytes",
           "function main: string;\nvar s, u, l, t: string; i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 3 do begin\n    s := '  Mixed Case \xC3\xA9 ' + IntToStr(i) + ' ';\n"
           "    u := UpperCase(s);\n    l := LowerCase(u);\n    t := Trim(s);\n"
           "    Result := Result + '[' + u + '|' + l + '|' + t + '|' + s + ']';\n  end;\nend;",
           "= [  MIXED CASE ", true},
          {"arguments of other types",
           "function main: string;\nvar v: Variant; n: Integer; d: Double; s: string;\nbegin\n"
           "  n := 42;\n  d := 1.5;\n  v := 'aBc';\n  s := UpperCase(n) + LowerCase(v) + Trim(d);\n"
           "  s := s + UpperCase(True);\n  Result := s;\nend;",
           "", false},
          {"an empty and a Null value",
           "function main: string;\nvar v: Variant; s: string;\nbegin\n  s := UpperCase(v) + Trim('');\n"
           "  v := Null;\n  s := s + LowerCase(v);\n  Result := s;\nend;",
           "", false},
      },
      SpeedStringEditsRun);
}

// Where SpeedStringEditsAddHost registers host routines named Delete and
// UpperCase.
TKxInterpreterAdapter* SpeedStringEditsTarget = nullptr;
void SpeedStringEditsHostDelete(Variant& V, TKxInterpreterArgs& A) {
  // Writing to Values[0] is what sends the text back to the caller's variable, as the parameter is
  // registered by reference. The result is set to the same text.
  A.Values[0] = "host:" + A.Values[0].AsString();
  V = A.Values[0];
}
void SpeedStringEditsHostUpper(Variant& V, TKxInterpreterArgs& A) { V = "up:" + A.Values[0].AsString(); }
// Reached from inside the running script, so SpeedStringEditsTarget has to be set before the run
// begins.
void SpeedStringEditsAddHost(Variant& V, TKxInterpreterArgs&) {
  // varByRef on the first parameter matches the library routine's var string; without it the new
  // text would have no way back into s.
  SpeedStringEditsTarget->AddFunction("", "Delete", SpeedStringEditsHostDelete, 3,
                                      {varString | varByRef, varInteger, varInteger}, 0);
  SpeedStringEditsTarget->AddFunction("", "UpperCase", SpeedStringEditsHostUpper, 1, {varString},
                                      varString);
  V = 0;
}

// Host routines registered under the library's names while the loop
// calling them runs answer from the next pass on, both ways alike; the
// text goes back through the host Delete's var parameter.
TEST_F(SpeedStringEdits, HostRoutinesOfTheLibrarysNamesAnswerFromTheNextPass) {
  // A static initialized once per process, which keeps repeated runs of the test from registering
  // the routine again.
  static const bool Added = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "SpeedStringEditsAddHost",
                                              SpeedStringEditsAddHost, 0, {}, varInteger);
    return true;
  }();
  (void)Added;
  // s and t share 'abc' before the edit in both passes. In pass 2 the host Delete turns s into
  // "host:abc" while t must stay 'abc', which UpperCase(t) then confirms with "up:abc".
  const String Source =
      "unit A;\nfunction main: string;\nvar s, t: string; i, k: Integer;\nbegin\n  Result := '';\n"
      "  for i := 1 to 2 do begin\n    s := 'abc';\n    t := s;\n    Delete(s, 1, 1);\n"
      "    Result := Result + s + '/' + t + '/' + UpperCase(t) + ';';\n"
      "    if i = 1 then k := SpeedStringEditsAddHost;\n  end;\nend;\nend.";
  auto Run = [&](TKxInterpreterProgram& P) {
    // The pointer is set just before the run, because the two programs below alternate.
    SpeedStringEditsTarget = P.GetAdapter();
    return OutcomeOf(P, Source);
  };
  // Kept outside the loop so the second round reuses programs that have already switched routines
  // once.
  TKxInterpreterProgram Compiled(nullptr);
  TTokenRead Read;
  for (int Pass = 1; Pass <= 2; ++Pass) {
    // Both rounds start with "bc/abc/ABC", so the library must answer the first pass again even
    // after a run that registered the host routines.
    EXPECT_EQ(Run(Read), "bc/abc/ABC;host:abc/abc/up:abc;") << "run " << Pass;
    EXPECT_EQ(Run(Compiled), "bc/abc/ABC;host:abc/abc/up:abc;") << "run " << Pass;
  }
}

}  // namespace
}  // namespace kxtest
