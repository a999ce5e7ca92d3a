// Statements without calls whose quick path refuses at run time: each is
// run by the token reader and compiled, and must agree on value, error,
// place, line, last error, stream position and hook trace; the target of
// a failed store keeps its old value, and a name the host answers is
// asked for once per reading.
#include <cstdint>
#include <sstream>
#include <string>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Both ways of running are summed up by this one function, which the tests hand to
// ExpectBothWaysAgree. It joins the listened outcome, the last error if there is one, and the
// value P holds afterwards, so a difference in just one of them makes the two texts differ. Lines
// is only passed on to ListenedOutcomeOf.
String ReviewCompiledAssignTwinsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                                    std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // A null pointer adds nothing here, so an error left behind by only one way of running shows as
  // a missing "last" part. When both leave one, code, position, line and message must all match.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // (An object's value has no text.)
  String Value;
  // Reading P.Value() as text can raise after a run that itself went well. The message then stands
  // in for the value, so the case still yields a text to compare instead of ending the test.
  try {
    Value = VarToStr(P.Value());
  } catch (const std::exception& E) {
    Value = E.what();
  }
  return Out + " value " + Value;
}

// One script with the start of its outcome. The members are plain pointers, so they must point at
// text that outlives the check; the cases here use string literals.
struct TReviewCompiledAssignTwinsCase {
  const char* Name;
  const char* Source;
  const char* Result;  // how the outcome starts
};

void ExpectReviewCompiledAssignTwinsCases(std::initializer_list<TReviewCompiledAssignTwinsCase> Cases) {
  for (const TReviewCompiledAssignTwinsCase& C : Cases) {
    // The try sits inside the loop so that a case that throws is reported under its own name and
    // the cases after it still run. ADD_FAILURE marks the test as failed without leaving the
    // function.
    try {
      // Each source is checked at three listening levels, from none to all, because a statement
      // hook may change which path a statement takes. The outcome must agree at each level.
      ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll},
                                                 C.Result, false, ReviewCompiledAssignTwinsRun);
    } catch (const std::exception& E) {
      ADD_FAILURE() << C.Name << ": " << E.what();
    }
  }
}

// "unit A; function main: String; var <Vars>; begin <Body> end; end."
// where each failing statement sits in a try and the log shows the
// exception's class and then the target's value.
String ReviewCompiledAssignTwinsKept(const char* Vars, const char* Init, const char* Failing,
                                     const char* Shown) {
  // The template declares TR, log and z itself, so a case can use them but must not declare them
  // again. Init brings its own semicolons, while Vars and Failing come without the last one. The
  // division by z has to wait for run time because z is a variable set to 0. Shown is read after
  // the try, outside the clause, so a case with its own local e reads that local and not the
  // exception variable E.
  return String("unit A;\ntype TR = record X: Integer; S: String; end;\n"
                "function main: String;\nvar ") +
         Vars + ";\n  log: String; z: Integer;\nbegin\n  z := 0;\n  log := '';\n" + Init +
         "\n  try\n    " + Failing + ";\n  except\n    on E: Exception do log := E.ClassName;\n  end;\n"
         "  Result := log + ' ' + " + Shown + ";\nend;\nend.";
}

// The host routine is a plain function with no object to keep state in, so its count lives at
// namespace level and has to be reset before each counted run.
int ReviewCompiledAssignTwinsBumps = 0;
void ReviewCompiledAssignTwinsBump(Variant& V, TKxInterpreterArgs& A) {
  ++ReviewCompiledAssignTwinsBumps;
  // The argument comes back unchanged, which lets a script choose the operand:
  // ReviewTwinsTick(255) + 1 is 256, one more than a Byte holds.
  V = A.Values[0];
}

// Source run in P, where the host answers the name Ext with a count of
// how often it was asked: the outcome, the times Ext was asked and the
// times the host routine ReviewTwinsTick ran.
String ReviewCompiledAssignTwinsCounted(TKxInterpreterProgram& P, const String& Source) {
  int Asked = 0;
  // Both counts start from zero for each call, so the numbers in the text belong to this run alone
  // and can be compared between programs and between repeated runs.
  ReviewCompiledAssignTwinsBumps = 0;
  // The handler captures the local Asked by reference, so it must not stay installed once this
  // function has returned.
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    // The comma puts both assignments under the if, so other names leave V and Done alone. Ext is
    // 1 at the first question, 2 at the second and so on: a statement that reads it once too often
    // changes later values as well as the count.
    if (SameText(Id, "Ext")) V = Integer(++Asked), Done = true;
  });
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  // An empty event replaces the handler before Asked goes out of scope. P is used again by the
  // caller, and a later question would otherwise write through a dangling reference.
  P.SetOnGetValue(TKxInterpreterGetValue());
  return Out + " asked " + IntToStr(Asked) + " bumped " + IntToStr(ReviewCompiledAssignTwinsBumps);
}

}  // namespace

class ReviewCompiledAssignTwins : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    // SetUp runs before each test, but the adapter is global. The static initialiser runs once per
    // process, so the routine is added a single time however many tests use the fixture.
    static const bool Registered = [] {
      GlobalKxInterpreterAdapter()->AddFunction("Test", "ReviewTwinsTick", ReviewCompiledAssignTwinsBump, 1, {0}, 0);
      return true;
    }();
    (void)Registered;
  }
};

// Each refusal of the quick path, handled: the error's class and the
// target's value afterwards, as the token reader leaves them.
TEST_F(ReviewCompiledAssignTwins, TargetsKeepTheirValueAfterEachRefusal) {
  // There is no field for an expected result: the token reader's own run supplies it. Shown is a
  // string expression of the script that makes the target's value visible after the failure.
  struct TKept {
    const char* Name;
    const char* Vars;
    const char* Init;
    const char* Failing;
    const char* Shown;
  };
  // Most range cases step just outside the type: 200 + 100 is 300 where a Byte ends at 255, and
  // 4000000000 + 400000000 is 4400000000 where a Cardinal ends at 4294967295. In the case of a
  // record copied whole, Failing holds two statements. The copy succeeds first, so q.X is already
  // 1 when the division raises, and Shown gives 1 for both records rather than the 2 that q.X
  // began with.
  const TKept Cases[] = {
      {"div by zero", "n: Integer", "n := 5;", "n := n div z", "IntToStr(n)"},
      {"mod by zero into a Double", "d: Double", "d := 2.5;", "d := 7 mod z", "FloatToStr(d)"},
      {"Byte over", "b: Byte", "b := 200;", "b := b + 100", "IntToStr(b)"},
      {"Byte under", "b: Byte", "b := 2;", "b := b - 5", "IntToStr(b)"},
      {"ShortInt over", "b: ShortInt", "b := 100;", "b := b + 100", "IntToStr(b)"},
      {"SmallInt over", "b: SmallInt", "b := 30000;", "b := b + 30000", "IntToStr(b)"},
      {"Word over", "b: Word", "b := 60000;", "b := b + 10000", "IntToStr(b)"},
      {"Word under", "b: Word", "b := 1;", "b := b - 2", "IntToStr(b)"},
      {"LongWord under", "b: LongWord", "b := 1;", "b := b - 2", "IntToStr(b)"},
      {"Cardinal over", "b: Cardinal", "b := 4000000000;", "b := b + 400000000", "IntToStr(b)"},
      {"Integer over", "b: Integer", "b := 2147483647;", "b := b + 1", "IntToStr(b)"},
      {"Integer under", "b: Integer", "b := -2147483647;", "b := b - 5", "IntToStr(b)"},
      {"Int64 over", "b: Int64", "b := 9223372036854775807;", "b := b + 1", "IntToStr(b)"},
      {"Int64 into an Integer", "b: Integer; h: Int64", "b := 3; h := 6000000000;", "b := h", "IntToStr(b)"},
      {"a string an Integer refuses", "b: Integer", "b := 3;", "b := 'x' + 'y'", "IntToStr(b)"},
      {"a string a Boolean refuses", "b: Boolean", "b := True;", "b := 'maybe'", "BoolToStr(b)"},
      {"a string a Double refuses", "d: Double", "d := 1.5;", "d := 'x1'", "FloatToStr(d)"},
      {"a Double an Integer refuses", "b: Integer; d: Double", "b := 3; d := 2.5;", "b := d * 2", "IntToStr(b)"},
      {"an Integer into a record", "r: TR", "r.X := 4;", "r := z div z", "IntToStr(r.X)"},
      {"a record copied whole, the right side raising", "p, q: TR", "p.X := 1; q.X := 2;", "q := p; q.X := q.X div z",
       "IntToStr(q.X) + IntToStr(p.X)"},
      {"a static array's index past the end", "a: array [0..3] of Integer; i: Integer", "a[3] := 8; i := 4;",
       "a[i] := a[3] + 1", "IntToStr(a[3])"},
      {"a static array's index before the start", "a: array [1..3] of Integer; i: Integer", "a[1] := 8; i := 0;",
       "a[i] := 5", "IntToStr(a[1])"},
      {"a dynamic array's index past the end", "a: array of Integer; i: Integer", "SetLength(a, 2); a[1] := 6; i := 2;",
       "a[i] := 1", "IntToStr(a[1]) + IntToStr(Length(a))"},
      {"an empty dynamic array", "a: array of Integer; i: Integer", "i := 0;", "a[i] := 1", "IntToStr(Length(a))"},
      {"a dynamic array's index below zero", "a: array of Integer; i: Integer", "SetLength(a, 2); i := -1;",
       "a[i] := i", "IntToStr(a[0])"},
      {"a 2-d array's first index outside", "m: array [0..1, 0..2] of Integer; i, j: Integer",
       "m[1, 2] := 7; i := 2; j := 0;", "m[i, j] := 1", "IntToStr(m[1, 2])"},
      {"a 2-d array's second index outside", "m: array [0..1, 0..2] of Integer; i, j: Integer",
       "m[1, 2] := 7; i := 1; j := 3;", "m[i, j] := m[1, 2] * 2", "IntToStr(m[1, 2])"},
      {"a 2-d element given a division by zero", "m: array [0..1, 0..2] of Integer; i, j: Integer",
       "m[1, 2] := 7; i := 1; j := 2;", "m[i, j] := m[i, j] div z", "IntToStr(m[1, 2])"},
      {"a string index 0", "s: String; i: Integer", "s := 'abc'; i := 0;", "s[i] := 'x'", "s"},
      {"a string index past the end", "s: String; i: Integer", "s := 'abc'; i := 4;", "s[i] := 'x'", "s"},
      {"an empty string", "s: String; i: Integer", "s := ''; i := 1;", "s[i] := 'x'", "s + '|'"},
      {"a string read at index 0", "s, t: String; i: Integer", "s := 'abc'; t := 'k'; i := 0;", "t := s[i]", "t"},
      {"a string read past the end", "s, t: String; i: Integer", "s := 'abc'; t := 'k'; i := 9;", "t := s[i] + 'q'", "t"},
      {"an element read outside", "a: array [0..3] of Integer; n, i: Integer", "n := 2; i := 7;", "n := a[i] + 1",
       "IntToStr(n)"},
      {"a 2-d element read outside", "m: array [0..1, 0..1] of Integer; n, i: Integer", "n := 2; i := 2;",
       "n := m[i, 0] * 3", "IntToStr(n)"},
      {"a character given two characters", "s: String; i: Integer", "s := 'abc'; i := 2;", "s[i] := 'xy'", "s"},
      {"a character given a non-ASCII one", "s: String; i: Integer", "s := 'abc'; i := 2;", "s[i] := '\u00e9'", "s"},
      {"a character given a number", "s: String; i: Integer", "s := 'abc'; i := 2;", "s[i] := i + 63", "s"},
      {"a character of a non-ASCII string", "s: String; i: Integer", "s := '\u00e9t\u00e9'; i := 3;",
       "s[i] := s[i div z]", "s"},
      {"a nested field of a plain record", "p: record Q: TR; end", "p.Q.X := 5;", "p.Q.X := p.Q.X div z",
       "IntToStr(p.Q.X)"},
      {"a field given a division by zero", "r: TR", "r.X := 4;", "r.X := r.X div z", "IntToStr(r.X)"},
      {"a field given a string", "r: TR", "r.X := 4;", "r.X := 'abc'", "IntToStr(r.X)"},
      {"an element's field outside", "L: array [0..1] of TR; i: Integer", "L[1].X := 3; i := 2;", "L[i].X := 1",
       "IntToStr(L[1].X)"},
      {"an element's field given a division by zero", "L: array [0..1] of TR; i: Integer", "L[1].X := 3; i := 1;",
       "L[i].X := L[i].X div z", "IntToStr(L[1].X)"},
      {"a nil object's member written", "e: Exception", "e := nil;", "e.HelpContext := 3", "'nil'"},
      {"a nil object's member read", "e: Exception; n: Integer", "e := nil; n := 4;", "n := e.HelpContext + 1",
       "IntToStr(n)"},
      {"a freed object's member written", "e: Exception", "e := Exception.Create('a'); e.Free; e := nil;",
       "e.HelpContext := 1 div z", "'gone'"},
      {"a member keeps its value", "e: Exception", "e := Exception.Create('a'); e.HelpContext := 6;",
       "e.HelpContext := e.HelpContext div z", "IntToStr(e.HelpContext)"},
  };
  for (const TKept& C : Cases) {
    // Source is a named String that lives for the whole turn, since the check below runs it
    // several times.
    const String Source = ReviewCompiledAssignTwinsKept(C.Vars, C.Init, C.Failing, C.Shown);
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, "", false,
                                               ReviewCompiledAssignTwinsRun);
  }
}

// The same refusals left uncaught: error, place, line and LastError.
TEST_F(ReviewCompiledAssignTwins, UncaughtRefusalsAtTheirPlace) {
  // Here nothing in the script catches the error, so its place and line become part of the
  // compared text. Some cases end normally: after H := G the field G.X becomes 5 while H.X stays
  // 4, so the result is 4 * 10 + 5 = 45, which a shared record would turn into 55. In the Byte
  // function the first store of 200 fits and only 200 + 200 = 400 is too large.
  ExpectReviewCompiledAssignTwinsCases({
      {"a Byte result over",
       "unit A;\nfunction main: Byte;\nvar n: Integer;\nbegin\n  n := 200;\n  Result := n;\n  Result := n + n;\nend;\nend.",
       ""},
      {"a unit-level nested field dividing by zero",
       "unit A;\ntype TP = record X: Integer; end;\ntype TR = record P: TP; end;\nvar G: TR; z: Integer;\n"
       "function main: Integer;\nbegin\n  z := 0;\n  G.P.X := 3;\n  G.P.X := G.P.X * 2 + 1 div z;\n"
       "  Result := G.P.X;\nend;\nend.",
       "EDivByZero"},
      {"a unit-level target dividing by zero",
       "unit A;\nvar G, z: Integer;\nfunction main: Integer;\nbegin\n  z := 0;\n  G := 4;\n  G := G div z;\n"
       "  Result := G;\nend;\nend.",
       "EDivByZero"},
      {"a unit-level record copied whole",
       "unit A;\ntype TR = record X: Integer; end;\nvar G, H: TR;\nfunction main: Integer;\nbegin\n  G.X := 4;\n"
       "  H := G;\n  G.X := 5;\n  Result := H.X * 10 + G.X;\nend;\nend.",
       "= 45"},
      {"a refusal inside a clause whose variable hides a local",
       "unit A;\nfunction main: Integer;\nvar E, n, z: Integer;\nbegin\n  E := 5;\n  z := 0;\n  n := 1;\n"
       "  try\n    n := n div z;\n  except\n    on E: Exception do begin\n      n := n + Length(E.Message);\n"
       "      if Length(E.Message) div z = 0 then n := 0;\n    end;\n  end;\n  Result := n + E;\nend;\nend.",
       ""},
      {"a refusal inside a clause whose variable is read as the local",
       "unit A;\nfunction main: Integer;\nvar E, n, z: Integer;\nbegin\n  E := 5;\n  z := 0;\n  n := 1;\n"
       "  for E := 1 to 2 do\n    try\n      n := n div z;\n    except\n      on X: Exception do n := n + E div z;\n"
       "    end;\n  Result := n;\nend;\nend.",
       ""},
      {"Byte over, uncaught",
       "unit A;\nfunction main: Integer;\nvar b: Byte;\nbegin\n  b := 250;\n  b := b + 10;\n  Result := b;\nend;\nend.",
       ""},
      {"a 2-d index outside, uncaught",
       "unit A;\nfunction main: Integer;\nvar m: array [0..1, 0..1] of Integer; i: Integer;\nbegin\n  i := 5;\n"
       "  m[0, i] := 1;\n  Result := 0;\nend;\nend.",
       ""},
      {"a dynamic index outside, uncaught",
       "unit A;\nfunction main: Integer;\nvar a: array of Integer; i: Integer;\nbegin\n  SetLength(a, 1);\n  i := 1;\n"
       "  a[i] := 4;\n  Result := 0;\nend;\nend.",
       ""},
      {"a string index 0, uncaught",
       "unit A;\nfunction main: String;\nvar s: String; i: Integer;\nbegin\n  s := 'ab';\n  i := 0;\n"
       "  s[i] := 'x';\n  Result := s;\nend;\nend.",
       ""},
      {"a nil member, uncaught",
       "unit A;\nfunction main: Integer;\nvar e: Exception;\nbegin\n  e := nil;\n"
       "  e.HelpContext := 1;\n  Result := 0;\nend;\nend.",
       ""},
      {"a case selector that is a Double",
       "unit A;\nfunction main: Integer;\nvar d: Double;\nbegin\n  d := 1.5;\n  case d * 2 of\n    3: Result := 1;\n"
       "  else\n    Result := 2;\n  end;\nend;\nend.",
       ""},
      {"a for bound that is a string",
       "unit A;\nfunction main: Integer;\nvar i: Integer; s: String;\nbegin\n  s := 'x';\n  Result := 0;\n"
       "  for i := 1 to s + 'y' do Result := Result + 1;\nend;\nend.",
       ""},
      {"a while condition that is an Integer",
       "unit A;\nfunction main: Integer;\nvar n: Integer;\nbegin\n  n := 3;\n  while n * 2 do n := n - 1;\n"
       "  Result := n;\nend;\nend.",
       ""},
      {"a for bound that is an Int64 past Integer",
       "unit A;\nfunction main: Integer;\nvar i: Integer; h: Int64;\nbegin\n  h := 3000000000;\n  Result := 0;\n"
       "  for i := 1 to h * 2 do Result := Result + 1;\nend;\nend.",
       ""},
      {"a case selector with calls giving a string",
       "unit A;\nfunction main: Integer;\nvar s: String;\nbegin\n  s := 'abc';\n  case Copy(s, 1, 1) + s of\n"
       "    3: Result := 1;\n  else\n    Result := 2;\n  end;\nend;\nend.",
       ""},
      {"a for bound with calls dividing by zero",
       "unit A;\nfunction main: Integer;\nvar i, z: Integer; s: String;\nbegin\n  s := 'abc';\n  z := 0;\n"
       "  Result := 0;\n  for i := 1 to Length(s) div z do Result := Result + 1;\nend;\nend.",
       ""},
  });
}

// A right side that reads something with a side effect (a name the host
// answers, a host routine) and then raises: each is asked for once per
// reading, as the token reader asks, however the statement is run.
TEST_F(ReviewCompiledAssignTwins, SideEffectsOfARightSideThatRaisesHappenOnce) {
  // The operand with the side effect comes before the part that fails, so it has already run when
  // the statement gives up. With Ext at 1, b := Ext + 300 gives 301 for a Byte, a[Ext + 5] means
  // index 6 in an array that ends at 3, and s[Ext + 7] means character 8 of a string of three.
  // Starting such a statement over from the beginning would ask a second time.
  const char* Failing[] = {
      "n := Ext + 10 div z",
      "n := Ext * 2 + 'x'",
      "b := Ext + 300",
      "a[Ext + 5] := 1",
      "a[1] := Ext div z",
      "s[Ext + 7] := 'q'",
      "r.X := Ext div z",
      "n := ReviewTwinsTick(3) + 10 div z",
      "n := ReviewTwinsTick(Ext) div z",
      "b := ReviewTwinsTick(255) + 1",
      "a[ReviewTwinsTick(9)] := 1",
      "if Ext div z = 1 then n := 0",
      "case Ext div z of 1: n := 0; end",
      "for n := 1 to Ext div z do b := 1",
      "while Ext mod z = 0 do n := n + 1",
  };
  for (const char* F : Failing) {
    // The failing statement runs in three turns of a loop, each with its own try, so the later
    // turns meet a statement that has already failed once. The log collects the class of each
    // exception, and n and s at the end show whether a failed store changed them.
    const String Source =
        String("unit A;\ntype TR = record X: Integer; end;\nfunction main: String;\n"
               "var n, i, z: Integer; b: Byte; a: array [0..3] of Integer; s: String; r: TR; log: String;\n"
               "begin\n  z := 0;\n  n := 7;\n  s := 'abc';\n  log := '';\n  for i := 1 to 3 do\n    try\n      ") +
        F + ";\n    except\n      on E: Exception do log := log + E.ClassName + ';';\n    end;\n"
            "  Result := log + IntToStr(n) + s;\nend;\nend.";
    // Both programs are built inside this loop, so the second pass repeats the whole sequence with
    // fresh programs and must give the same answers.
    for (int Pass = 1; Pass <= 2; ++Pass) {
      TTokenRead Read;
      TKxInterpreterProgram Compiled(nullptr);
      const String Want = ReviewCompiledAssignTwinsCounted(Read, Source);
      EXPECT_EQ(ReviewCompiledAssignTwinsCounted(Compiled, Source), Want) << F;
      // The counter is read only after the token reader and the first compiled run are done. The
      // difference below therefore covers the second compiled run alone.
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(ReviewCompiledAssignTwinsCounted(Compiled, Source), Want) << F << " (again)";
      // Agreement alone would also hold if the compiled program fell back to reading tokens. A
      // difference of 0 shows that the repeated run read no statement that way, even though its
      // statements raise. The kinds are printed to help find the one that did.
      EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << F << "\n" << KxTokenReadKinds();
    }
  }
}

}  // namespace kxtest
