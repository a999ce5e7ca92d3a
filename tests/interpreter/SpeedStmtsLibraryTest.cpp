// Statements whose right side is one call of the library's own string
// routines (Pos, Copy, Length, Ord, Chr, IntToStr) given locals, literals
// and arguments without calls: the routine gets the locals' values as they
// stand. The compiled body gives the token reader's value, error, place,
// line, last error, stream position, last value, hook and name-event
// traces, whether the text is shared with other variables, holds
// characters of more than one byte, the arguments are of other types, the
// target refuses the result or a host routine of the same name answers.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Folds everything one run leaves behind into a single string: the outcome, then the last error if
// there is one, then the program's value. ExpectUnitCasesAgree is given this function as the way
// to run a case, so comparing two strings compares all of these at once. Lines is passed on to
// ListenedOutcomeOf untouched.
String SpeedStmtsLibraryRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                            std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // A run with no last error gets no such part at all, so two runs also differ when just one of
  // them recorded an error. Code, position and line are included because an error with the right
  // message at the wrong place must count as a difference.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // The value is read after failed runs too, so what a statement left behind before its error is
  // compared as well.
  return Out + " value " + VarToStr(P.Value());
}

// The cases hold routines alone, with no unit header; this text supplies the header and the two
// unit-level variables. G and GN serve the case where targets and arguments are not locals.
const char* const SpeedStmtsLibraryDecls = "unit S;\nvar\n  G: string;\n  GN: Integer;\n";

class SpeedStmtsLibrary : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so a test picked out by a filter still has its bindings.
  void SetUp() override { RegisterTestBindings(); }
};

// The shared-text case would show a routine that changed its argument's storage in place. With i =
// 3, s and t both hold 'abcdefgh'; t becomes 'cdef', w is then taken from the untouched s as
// 'bcd', and s becomes 'cdefgh', adding "cdefgh/cdef/bcd;". In the division case k goes from 2 to
// 1 and then 0, so pass 1 succeeds and the error comes in pass 2, inside an argument.
TEST_F(SpeedStmtsLibrary, LibraryRoutinesGivenLocalsAgreeWithTheTokenReader) {
  // The unit-level case ends with G cut three times from 'unit text' to 't text', v shortened to
  // 'vari', and GN = 6 + 2 = 8. In the case of values left to the evaluator, Length(s) *
  // 2147483647 is 6442450941, which does not fit in 32 bits and has to reach the Int64 target
  // whole.
  ExpectUnitCasesAgree(
      SpeedStmtsLibraryDecls,
      {
          {"a search over a text",
           "function main: string;\nvar s, u, w, t: string; c: Char; i, p, n, k, total: Integer;\nbegin\n"
           "  s := 'THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG';\n  total := 0;\n"
           "  for i := 1 to 40 do begin\n    u := s;\n    p := Pos('FOX', u);\n"
           "    w := Copy(u, p, 3 + i mod 5);\n    n := Length(w);\n    c := Chr(65 + i mod 26);\n"
           "    k := Ord(c);\n    t := IntToStr(i * 7);\n    p := Pos(c, s);\n"
           "    total := total + p + n + k + Length(t);\n  end;\n"
           "  Result := IntToStr(total) + ' ' + w + ' ' + t + ' ' + c;\nend;",
           "= ", true},
          {"a text shared by two variables, taken as its own target",
           "function main: string;\nvar s, t, w: string; i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 4 do begin\n    s := 'abcdefgh';\n    t := s;\n    t := Copy(t, i, 4);\n"
           "    w := Copy(s, 2, i);\n    s := Copy(s, i, 100);\n"
           "    Result := Result + s + '/' + t + '/' + w + ';';\n  end;\nend;",
           "= ", true},
          {"a text with characters of two bytes",
           "function main: string;\nvar s, w: string; i, p, n: Integer;\nbegin\n"
           "  s := 'h\xC3\xA9llo w\xC3\xB6rld \xC3\xA9';\n  Result := '';\n  for i := 1 to 3 do begin\n"
           "    p := Pos('\xC3\xB6', s);\n    w := Copy(s, i, 3);\n    n := Length(w);\n"
           "    Result := Result + IntToStr(p) + ',' + IntToStr(n) + ',' + w + ';';\n  end;\n"
           "  n := Ord(s);\n  Result := Result + IntToStr(n) + IntToStr(Length(s));\nend;",
           "= ", true},
          {"unit-level variables as targets and arguments, and a Variant",
           "function main: string;\nvar v: Variant; i: Integer;\nbegin\n  G := 'unit text';\n"
           "  v := 'variant';\n  for i := 1 to 3 do begin\n    G := Copy(G, 2, 100);\n    GN := Length(G);\n"
           "    v := Copy(v, 1, 7 - i);\n    GN := GN + Pos('a', v);\n  end;\n"
           "  Result := G + ' ' + IntToStr(GN) + ' ' + v;\nend;",
           "= ", true},
          {"arguments of other types",
           "function main: string;\nvar s, w: string; v: Variant; d: Double; n: Integer;\nbegin\n"
           "  s := 'abcdef';\n  v := 3;\n  d := 2.0;\n  w := Copy(s, v, 2);\n  w := w + Copy(s, d, 2);\n"
           "  w := w + Copy(s, '2', 1);\n  n := Pos(3, '12345');\n  w := w + IntToStr(n);\n"
           "  v := 'xyz';\n  n := Length(v);\n  w := w + Chr(v = 'xyz');\n  Result := w + IntToStr(n);\nend;",
           "", false},
          {"a local never given a value",
           "function main: string;\nvar s: string; n: Integer;\nbegin\n  n := Length(s);\n"
           "  s := Copy(s, 1, 2);\n  n := n + Pos('a', s);\n  Result := IntToStr(n) + s;\nend;",
           "", false},
          {"the length of a number",
           "function main: Integer;\nvar k, n: Integer;\nbegin\n  k := 12345;\n  n := Length(k);\n"
           "  Result := n;\nend;",
           "", false},
          {"a target refusing the result",
           "function main: Integer;\nvar s: string; n: Integer;\nbegin\n  s := 'abc';\n  n := 1;\n"
           "  n := Copy(s, 2, 1);\n  Result := n;\nend;",
           "", false},
          {"a number target given a text of digits",
           "function main: Integer;\nvar s: string; n: Integer;\nbegin\n  s := 'a42';\n"
           "  n := Copy(s, 2, 2);\n  Result := n + 1;\nend;",
           "", false},
          {"a division by zero in an argument",
           "function main: string;\nvar s: string; i, k: Integer;\nbegin\n  s := 'abcdef';\n  k := 2;\n"
           "  Result := '';\n  for i := 1 to 3 do begin\n    k := k - 1;\n    s := Copy(s, 1, 10 div k);\n"
           "    Result := Result + s;\n  end;\nend;",
           "", false},
          {"operators over calls of them and locals",
           "function main: string;\nvar s, u, w: string; i, p, total: Integer; b: Boolean;\nbegin\n"
           "  s := 'the quick brown fox jumps';\n  total := 0;\n  w := '';\n  for i := 1 to 30 do begin\n"
           "    u := s + IntToStr(i);\n    p := Pos('fox', u);\n"
           "    total := total + p + Length(w) + Pos('s', u + w);\n"
           "    total := (total + Length(u) * 7 + Pos('fox', u)) mod 1000003;\n"
           "    w := Copy(u, i, 2) + IntToStr(i) + Chr(65 + i mod 26);\n    b := Pos('z', w) > 0;\n"
           "    if b then total := total + 1;\n  end;\n  Result := IntToStr(total) + ' ' + w;\nend;",
           "= ", true},
          {"operators over calls whose values the quick ways leave to the evaluator",
           "function main: string;\nvar s: string; n: Integer; d: Double; x: Int64;\nbegin\n"
           "  s := 'abc';\n  x := Length(s) * 2147483647;\n  d := Length(s) / 2;\n"
           "  n := Length(s) - Pos('c', s);\n  Result := IntToStr(x) + ' ' + FloatToStr(d) + ' ' + IntToStr(n) + Copy(s, 1, 1) + 1;\n"
           "end;",
           "", false},
          {"a division by zero beside a call",
           "function main: Integer;\nvar s: string; k: Integer;\nbegin\n  s := 'abc';\n  k := 0;\n"
           "  Result := Length(s) div k;\nend;",
           "", false},
          {"a text and a number added beside a call",
           "function main: Integer;\nvar s: string;\nbegin\n  s := 'abc';\n  Result := Length(s) + s;\nend;",
           "", false},
          {"a script routine beside a library routine",
           "function SpeedStmtsTwice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
           "function main: Integer;\nvar s: string; i: Integer;\nbegin\n  s := 'abcd';\n  Result := 0;\n"
           "  for i := 1 to 5 do Result := Result + SpeedStmtsTwice(i) + Length(s) + Pos('c', s);\nend;",
           "= ", true},
          {"calls as statements, and a procedure ending on one",
           "procedure main;\nvar s: string; i: Integer;\nbegin\n  s := 'abc';\n"
           "  for i := 1 to 3 do begin\n    Length(s);\n    Pos('b', s);\n  end;\n  Copy(s, 2, 1);\nend;",
           "", true},
      },
      SpeedStmtsLibraryRun);
}

// Where the host routine AddHostCopy registers a host routine named Copy.
TKxInterpreterAdapter* SpeedStmtsLibraryTarget = nullptr;
// The index and count are added together so that both show in the result: Copy('abcdef', 2, 2)
// gives "host:abcdef4". The prefix tells this answer from the library's.
void SpeedStmtsLibraryCopy(Variant& V, TKxInterpreterArgs& A) {
  V = "host:" + A.Values[0].AsString() + IntToStr(A.Values[1].AsInteger() + A.Values[2].AsInteger());
}
// Called by the script in the middle of its loop. It has no program to work from, so
// SpeedStmtsLibraryTarget must already point at the adapter of the running program.
void SpeedStmtsLibraryAddCopy(Variant& V, TKxInterpreterArgs&) {
  // Three parameters of the same kinds the script passes, a text and two integers, so the existing
  // call in the loop fits the new routine unchanged.
  SpeedStmtsLibraryTarget->AddFunction("", "Copy", SpeedStmtsLibraryCopy, 3,
                                       {varString, varInteger, varInteger}, varString);
  V = 0;
}

// A host routine registered under Copy's name while the loop calling it
// runs answers the statement from the next pass on, both ways alike.
TEST_F(SpeedStmtsLibrary, HostRoutineOfTheSameNameAnswersFromTheNextPass) {
  // The static's initializer runs once per process, so repeating the test does not add the routine
  // to the global adapter a second time.
  static const bool Added = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "SpeedStmtsLibraryAddCopy",
                                              SpeedStmtsLibraryAddCopy, 0, {}, varInteger);
    return true;
  }();
  (void)Added;
  // Pass 1 takes 'ab' from the library and registers the host routine only afterwards. Passes 2
  // and 3 run the same statement and get the host's text with 2 + 2 = 4 and 3 + 2 = 5.
  const String Source =
      "unit A;\nfunction main: String;\nvar s, t: String; i, k: Integer;\nbegin\n  s := 'abcdef';\n"
      "  Result := '';\n  for i := 1 to 3 do begin\n    t := Copy(s, i, 2);\n    Result := Result + t + '.';\n"
      "    if i = 1 then k := SpeedStmtsLibraryAddCopy;\n  end;\nend;\nend.";
  auto Run = [&](TKxInterpreterProgram& P) {
    // Set anew for every run, since two programs take turns and the registering routine reaches an
    // adapter solely through this pointer.
    SpeedStmtsLibraryTarget = P.GetAdapter();
    P.SetSource(Source);
    // An exception becomes its message, so a failing run shows up as a differing text in the
    // checks below.
    try {
      P.Run();
      return VarToStr(P.Value());
    } catch (Exception& X) {
      return X.Message();
    }
  };
  // Both programs live through both rounds, so round 1 runs a program that has already met the
  // change of routine once.
  TKxInterpreterProgram Compiled(nullptr);
  TTokenRead Read;
  for (int Pass = 0; Pass < 2; ++Pass) {
    // The second round wants "ab." first again: the Copy registered during the first run must not
    // answer the opening pass of the next one. Both programs are held to the same literal, so
    // agreeing on a wrong text also fails.
    EXPECT_EQ(Run(Read), "ab.host:abcdef4.host:abcdef5.") << "run " << Pass;
    EXPECT_EQ(Run(Compiled), "ab.host:abcdef4.host:abcdef5.") << "run " << Pass;
  }
}

}  // namespace
}  // namespace kxtest
