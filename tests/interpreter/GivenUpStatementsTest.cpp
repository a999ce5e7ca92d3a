// Statements whose compiled nodes used to hand them to the token reader
// when something unusual came up as they ran: a name nothing declares, a
// routine given another number of arguments, a var parameter given a value,
// a record field or an element stored outside its array, a member of an
// object that is not there.
// Each source runs token-read and compiled with the same value, error,
// place, line, last error, stream position, last value, hook and name-event
// traces; a case marked compiled reads no statement by tokens in its second
// run and hands nothing to the token reader either.
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Has the signature ExpectUnitCasesAgree asks of its Run, so the token-read and the compiled run
// build their outcomes the same way and are compared as one text. The text starts with "= " and
// the value, or with the error, and then come the stream position, the last error and the last
// value. A case's Want is matched against the start only, so anything more to compare must be
// added at the end.
String GivenUpRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // Adds nothing when P holds no last error, so an error kept by one way of running and not by the
  // other shows as a difference even where both results are equal.
  Out = WithLastErrorLine(P, Out);
  // The last value may be an array or a record, which has no text.
  const Variant V = P.Value();
  // The value is read after errors too: what a run that raised leaves in P must also be the same
  // both ways.
  try {
    return Out + " value " + VarToStr(V);
  } catch (Exception&) {
    // With no text to compare, the type number stands in: the two runs must still end with the
    // same kind of value, though its contents are not compared.
    return Out + " value of type " + IntToStr(V.Data().VType);
  }
}

// TCell and TOuter are records for field targets. Note notes its argument
// (a digit) in Trace and gives it back; Bump and BumpOf add one to their
// var parameter; Twice takes two arguments.
const char* const GivenUpDecls =
    "unit G;\n"
    "type TCell = record X: Integer; S: string; end;\n"
    "type TOuter = record P: TCell; N: Integer; end;\n"
    "var Trace, GN: Integer; GC: array[0..2] of TCell; GO: array[1..2] of TOuter; GA: array[1..3] of Integer;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace * 10 + n;\n  Result := n;\nend;\n"
    "procedure Bump(var x: Integer);\nbegin\n  x := x + 1;\nend;\n"
    "function BumpOf(var x: Integer): Integer;\nbegin\n  x := x + 1;\n  Result := x;\nend;\n"
    "function Twice(a, b: Integer): Integer;\nbegin\n  Result := a * 10 + b;\nend;\n";

// The cases, and what the second run of each compiled one hands to the
// token reader by kind, expressions included: nothing.
void ExpectCases(std::initializer_list<TBothWaysCase> Cases, const char* Decls = GivenUpDecls) {
  // Compares outcomes and hook traces under the three ways of listening and, for compiled cases,
  // counts the statements read by tokens. The loop below is stricter: it also catches an
  // expression handed over from within a statement that itself ran compiled.
  ExpectUnitCasesAgree(Decls, Cases, GivenUpRun);
  for (const TBothWaysCase& C : Cases) {
    if (!C.Compiled) continue;
    const String Source = String(Decls) + C.Source + "\nend.";
    // A fresh program per case, so nothing kept from an earlier source can hide a handover.
    TKxInterpreterProgram P(nullptr);
    std::vector<String> Lines;
    // The first run compiles the source and may read tokens while doing so, which is why the
    // report is taken after it. Errors the script raises come back as text, so a case that fails
    // on purpose still gets its second run.
    GivenUpRun(P, Source, ltNothing, Lines);
    // The report covers more than this program's runs, so it is compared before and after instead
    // of being expected empty.
    const String Before = KxTokenReadKinds();
    GivenUpRun(P, Source, ltNothing, Lines);
    EXPECT_EQ(KxTokenReadKinds(), Before) << C.Name;
  }
}

// A unit-level list beside Note.
const char* const GivenUpListDecls =
    "unit L;\n"
    "var Trace: Integer; GL: TStringList;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace * 10 + n;\n  Result := n;\nend;\n";

}  // namespace

class GivenUpStatements : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. The class adapter goes into the global adapter, which
  // outlives a test, so a static local registers it once; the TStringList cases need it.
  void SetUp() override {
    RegisterTestBindings();
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

TEST_F(GivenUpStatements, CallsTheLookupRefusesRaiseCompiled) {
  // Trace shows which calls ran before the refusal. For 1295, Note(1) and Note(2) make Trace 12,
  // the handler makes it 129, and n is still 5: the arguments run before the unknown name is
  // refused. For 3494, Note(3) and Note(4) give 34, then 349, with n still 4. For 51, Bump makes n
  // 2, the left operand is read as 2 before BumpOf makes n 3 and returns 3, so n is 5, and GN goes
  // from 0 to 1; reading n after the call would give 61.
  ExpectCases({
      {"a name nothing declares on the right side",
       "function main: Integer;\nvar x: Integer;\nbegin\n  x := 2;\n  x := x + Nope(x * 2);\n  Result := x;\nend;",
       "error 104", true},
      {"a name nothing declares after calls that ran, the error caught",
       "function main: Integer;\nvar n: Integer;\nbegin\n  Trace := 0;\n  n := 5;\n"
       "  try\n    n := Note(1) + Nope(Note(2), n);\n  except\n    Trace := Trace * 10 + 9;\n  end;\n"
       "  Result := Trace * 10 + n;\nend;",
       "= 1295", true},
      {"a name nothing declares as a statement",
       "function main: Integer;\nbegin\n  GN := 1;\n  Nope(GN, 2);\n  Result := GN;\nend;",
       "error 104", true},
      {"a name nothing declares given a field and an element",
       "function main: Integer;\nvar a: array[1..2] of Integer;\nbegin\n  a[1] := 3;\n  GN := Nope(a[1]) + 1;\n"
       "  Result := GN;\nend;",
       "error 104", true},
      {"a routine given too many arguments",
       "function main: Integer;\nvar n: Integer;\nbegin\n  n := 1;\n  n := Note(n, 2) + 1;\n  Result := n;\nend;",
       "error", true},
      {"a routine given too few arguments after a call that ran",
       "function main: Integer;\nvar n: Integer;\nbegin\n  Trace := 0;\n  n := 4;\n"
       "  try\n    n := Note(3) + Twice(Note(n));\n  except\n    Trace := Trace * 10 + 9;\n  end;\n"
       "  Result := Trace * 10 + n;\nend;",
       "= 3494", true},
      {"a procedure given too few arguments as a statement",
       "function main: Integer;\nbegin\n  GN := 1;\n  Twice(GN);\n  Result := GN;\nend;",
       "error", true},
      {"a var parameter given a sum",
       "function main: Integer;\nvar n: Integer;\nbegin\n  n := 1;\n  n := BumpOf(n + 1);\n  Result := n;\nend;",
       "error", true},
      {"a var parameter given a literal as a statement",
       "function main: Integer;\nbegin\n  GN := 1;\n  Bump(5);\n  Result := GN;\nend;",
       "error", true},
      {"var parameters given variables still write back",
       "function main: Integer;\nvar n: Integer;\nbegin\n  n := 1;\n  Bump(n);\n  n := n + BumpOf(n);\n"
       "  Bump(GN);\n  Result := n * 10 + GN;\nend;",
       "= 51", true},
  });
}

// For a field of an array element the index is checked before the right side runs, the reverse of
// a plain element store, so compiled code must keep the two orders apart.
TEST_F(GivenUpStatements, FieldTargetsOutsideTheirArrayRaiseCompiled) {
  // In the first case Note(3) must not run: Trace goes from 0 to 9, where a right side run first
  // would give 39. The loop stores for 1 to 3 and raises at 4. The last case guards stores within
  // the bounds: m[1, 0].X is 2, a[2].X is 3 + 2 = 5 and GO[2].P.X is 4, which gives 54.
  ExpectCases({
      {"an index past the bound, the right side's calls not made",
       "function main: Integer;\nvar a: array[1..3] of TCell; i: Integer;\nbegin\n  Trace := 0;\n  i := 4;\n"
       "  try\n    a[i].X := Note(3);\n  except\n    Trace := Trace * 10 + 9;\n  end;\n  Result := Trace;\nend;",
       "= 9", true},
      {"a loop storing past the end",
       "function main: Integer;\nvar a: array[1..3] of TCell; i: Integer;\nbegin\n  Trace := 0;\n"
       "  for i := 1 to 4 do a[i].X := Note(i) + a[1].X;\n  Result := a[3].X;\nend;",
       "error 171", true},
      {"a right side without calls",
       "function main: Integer;\nvar a: array[0..1] of TCell; i: Integer;\nbegin\n  i := -1;\n  a[i].X := 5;\n"
       "  Result := 1;\nend;",
       "error 171", true},
      {"a unit-level array's string field",
       "function main: Integer;\nbegin\n  GN := 3;\n  GC[GN].S := 'x' + IntToStr(Note(1));\n  Result := 1;\nend;",
       "error 171", true},
      {"a second index past its bound",
       "function main: Integer;\nvar m: array[0..1, 0..1] of TCell;\nbegin\n  m[1, 1].X := 2;\n"
       "  m[0, 2].X := Note(m[1, 1].X);\n  Result := 1;\nend;",
       "error 171", true},
      {"a field of a nested record",
       "function main: Integer;\nvar i: Integer;\nbegin\n  i := 0;\n  GO[i].P.X := Note(1);\n  Result := 1;\nend;",
       "error 171", true},
      {"an index inside the array still stores",
       "function main: Integer;\nvar m: array[0..1, 0..1] of TCell; a: array[1..2] of TCell;\nbegin\n"
       "  m[1, 0].X := Note(2);\n  a[2].X := Note(3) + m[1, 0].X;\n  GO[2].P.X := Note(4);\n"
       "  Result := a[2].X * 10 + GO[2].P.X;\nend;",
       "= 54", true},
  });
}

TEST_F(GivenUpStatements, ElementsOutsideTheirArrayRefusedAfterTheRightSide) {
  // In the first case Note(1) runs before the store is refused, so Trace is 1 and then 19. The
  // character case expects ERangeError, an exception that is not an interpreter error, so its
  // outcome starts with the class name instead of a code. In the last case a[1] is 2, a[3] is 6,
  // s[2] is Chr(67) and GA[2] is 4: 2 + 6 + 67 + 4 = 79.
  ExpectCases({
      {"an array's element past its bound, the error caught",
       "function main: Integer;\nvar a: array[1..3] of Integer; i: Integer;\nbegin\n  Trace := 0;\n  i := 5;\n"
       "  try\n    a[i] := Note(1) + 1;\n  except\n    Trace := Trace * 10 + 9;\n  end;\n  Result := Trace;\nend;",
       "= 19", true},
      {"a unit-level array's element before its bound",
       "function main: Integer;\nbegin\n  GN := 0;\n  GA[GN] := Note(2);\n  Result := 1;\nend;",
       "error", true},
      {"a character past the string's end",
       "function main: string;\nvar s: string; i: Integer;\nbegin\n  s := 'ab';\n  i := 3;\n"
       "  s[i] := Chr(64 + Note(1));\n  Result := s;\nend;",
       "ERangeError", true},
      {"a loop storing past the end",
       "function main: Integer;\nvar a: array[1..3] of Integer; i: Integer;\nbegin\n  Trace := 0;\n"
       "  for i := 1 to 4 do a[i] := Note(i);\n  Result := a[3];\nend;",
       "error", true},
      {"elements inside still stored",
       "function main: Integer;\nvar a: array[1..3] of Integer; s: string; i: Integer;\nbegin\n  s := 'ab';\n"
       "  for i := 1 to 3 do a[i] := Note(i) * 2;\n  s[2] := Chr(64 + Note(3));\n  GA[2] := Note(4);\n"
       "  Result := a[1] + a[3] + Ord(s[2]) + GA[2];\nend;",
       "= 79", true},
  });
}

// What the variable holds decides both the error and the order. With nil or an unassigned Variant
// the right side's calls are not made; with a class they are made before the error. A freed object
// gives 109 through the local it was freed by, but 112 through a second local still holding it.
TEST_F(GivenUpStatements, MembersOfObjectsNotThereRaiseCompiled) {
  // The nil local gives 9 because Note(1) is skipped, and the unassigned Variant gives 999, one 9
  // for each of three passes. The class in a local gives 19, since Note(1) ran first; the space
  // closing its Want keeps a longer number such as 190 from matching. The live list reads back 4
  // from its text and 5 + 10 from Capacity, again 19.
  ExpectCases(
      {
          {"a nil local, the right side's calls not made",
           "function main: Integer;\nvar L: TStringList;\nbegin\n  Trace := 0;\n  L := nil;\n"
           "  try\n    L.Text := IntToStr(Note(1));\n  except\n    Trace := Trace * 10 + 9;\n  end;\n"
           "  Result := Trace;\nend;",
           "= 9", true},
          {"a local never assigned",
           "function main: Integer;\nvar L: TStringList;\nbegin\n  L.Text := IntToStr(Note(1));\n  Result := 1;\nend;",
           "error 109", true},
          {"a local whose object was freed",
           "function main: Integer;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Free;\n"
           "  L.Capacity := Note(2) + 1;\n  Result := 1;\nend;",
           "error 109", true},
          {"a Variant holding nil",
           "function main: Integer;\nvar v: Variant;\nbegin\n  v := nil;\n  v.Text := IntToStr(Note(1));\n  Result := 1;\nend;",
           "error 109", true},
          {"the unit-level list set to nil",
           "function main: Integer;\nbegin\n  GL := nil;\n  GL.Text := IntToStr(Note(1));\n  Result := 1;\nend;",
           "error 109", true},
          {"an Integer local",
           "function main: Integer;\nvar i: Integer;\nbegin\n  i := 4;\n  i.Text := IntToStr(Note(1));\n  Result := 1;\nend;",
           "error 109", true},
          {"a freed object a second local still holds",
           "function main: Integer;\nvar L, x: TStringList;\nbegin\n  Trace := 0;\n  L := TStringList.Create;\n  x := L;\n"
           "  L.Free;\n  x.Text := IntToStr(Note(1));\n  Result := 1;\nend;",
           "error 112", true},
          {"a Variant never assigned, caught on each pass",
           "function main: Integer;\nvar v: Variant; i: Integer;\nbegin\n  Trace := 0;\n  for i := 1 to 3 do\n"
           "    try\n      v.Text := IntToStr(Note(i));\n    except\n      Trace := Trace * 10 + 9;\n    end;\n"
           "  Result := Trace;\nend;",
           "= 999", true},
          {"texts, numbers and arrays, without calls on the right",
           "function main: Integer;\nvar s: string; d: Double; a: array[1..2] of Integer;\nbegin\n  Trace := 0;\n"
           "  s := 'ab';\n  d := 1.5;\n  try\n    s.Text := 'c';\n  except\n    Trace := 1;\n  end;\n"
           "  try\n    d.Tag := 2;\n  except\n    Trace := Trace * 10 + 2;\n  end;\n  a.Count := 3;\n  Result := Trace;\nend;",
           "error 109", true},
          {"a class held in a local, the right side's calls made",
           "function main: Integer;\nvar k: TClass;\nbegin\n  Trace := 0;\n  k := TStringList;\n"
           "  try\n    k.Text := IntToStr(Note(1));\n  except\n    Trace := Trace * 10 + 9;\n  end;\n"
           "  Result := Trace;\nend;",
           "= 19 ", true},
          {"Result of an object function never assigned",
           "function Make: TStringList;\nbegin\n  Result.Text := IntToStr(Note(1));\nend;\n"
           "function main: Integer;\nbegin\n  Make;\n  Result := 1;\nend;",
           "error 109", true},
          {"a live list still stores",
           "function main: Integer;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n"
           "  L.Text := IntToStr(Note(4));\n  L.Capacity := Note(5) + 10;\n  Result := StrToInt(L[0]) + L.Capacity;\n"
           "  L.Free;\nend;",
           "= 19", true},
      },
      GivenUpListDecls);
}

// Arguments to var parameters that name no variable, refused where the
// token reader refuses them: after the arguments before them ran.
TEST_F(GivenUpStatements, VarParametersGivenNoVariableRaiseCompiled) {
  // In the first case Note runs as part of the refused argument itself: pass one leaves Trace at
  // 19, pass two makes it 192 and then 1929. In the last case the handler sets Trace to 9 and
  // GA[1] keeps its 2, hence 92.
  ExpectCases({
      {"a library routine given a call's result, caught on each pass",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Trace := 0;\n  for i := 1 to 2 do\n    try\n"
       "      Delete(Copy('abc', 1, Note(i)), 1, 1);\n    except\n      Trace := Trace * 10 + 9;\n    end;\n"
       "  Result := Trace;\nend;",
       "= 1929", true},
      {"a library routine given a literal beside a call",
       "function main: Integer;\nbegin\n  Trace := 0;\n  GN := Note(1) + Pos('a', 'abc');\n  Insert('x', 'abc', Note(2));\n"
       "  Result := GN;\nend;",
       "error 191", true},
      {"a name nothing declares given an element and a field",
       "function main: Integer;\nbegin\n  Trace := 0;\n  GA[1] := 2;\n  GC[0].X := 3;\n  try\n"
       "    GN := Nope(GA[1], GC[0].X) + Note(1);\n  except\n    Trace := 9;\n  end;\n"
       "  Result := Trace * 10 + GA[1];\nend;",
       "= 92", true},
  });
}

// An adapter given a handler for every name while the script runs (by
// the host routine GivenUpWatchNames): the calls of a statement are asked
// for by their names as the token reader asks them (each ask goes through
// the handler, which answers Magic itself), and run compiled.
namespace {
// Set before a run to the adapter of the program about to run: the host routine is registered
// once, without captures, and finds its target through these two pointers.
TKxInterpreterAdapter* GivenUpWatched = nullptr;
String* GivenUpAsked = nullptr;
}  // namespace

TEST_F(GivenUpStatements, CallsBesideAHandlerOfEveryNameRunCompiled) {
  // The routine stays in the global adapter after the test, so it is added once even if the test
  // is repeated in the same process.
  static const bool Once = (GlobalKxInterpreterAdapter()->AddFunction(
                                "Test", "GivenUpWatchNames",
                                [](Variant&, TKxInterpreterArgs&) {
                                  // Copied when the script calls the routine, so the handler goes
                                  // on writing to that run's log after GivenUpAsked is pointed at
                                  // another string.
                                  String* Log = GivenUpAsked;
                                  GivenUpWatched->AddOnGet(TKxInterpreterGetHandler(
                                      [Log](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args,
                                            bool& Done) {
                                        *Log += Name + "/" + IntToStr(Args.Count) + " ";
                                        // The comma puts both assignments under the if. Other
                                        // names leave Done as it came, so the lookup goes on and
                                        // finds Sq in the script.
                                        if (SameText(Name, "Magic")) V = 3, Done = true;
                                      }));
                                },
                                0, {}, 0),
                            true);
  (void)Once;
  // GivenUpWatchNames is called before the loop, so the handler arrives while main is already
  // running. With Magic 3, each pass adds 3 * i * i + 9: 3 * 30 + 4 * 9 = 126.
  const String Source =
      "unit H;\nfunction Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n"
      "function main: Integer;\nvar i, t: Integer;\nbegin\n  GivenUpWatchNames;\n  t := 0;\n"
      "  for i := 1 to 4 do\n    t := t + Sq(i) * Magic + Sq(Magic);\n  Result := t;\nend;\nend.";
  TKxInterpreterProgram Compiled(nullptr);
  TTokenRead Read;
  String Want, WantAsked, Asked;
  GivenUpWatched = Read.GetAdapter();
  GivenUpAsked = &WantAsked;
  // The reference run: it fills WantAsked with the names, argument counts and order that the
  // compiled runs must repeat.
  Want = OutcomeOf(Read, Source);
  EXPECT_EQ(Want, "126");
  GivenUpWatched = Compiled.GetAdapter();
  GivenUpAsked = &Asked;
  for (int Run = 1; Run <= 2; ++Run) {
    // The handler appends, so the log is emptied to hold the names of one run.
    Asked = "";
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << "run " << Run;
    EXPECT_EQ(Asked, WantAsked) << "run " << Run;
    // Checked on the second run, as the first one still has to compile the source.
    if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << KxTokenReadKinds();
  }
  // Both pointers refer to locals of this test, so they are cleared before those go away.
  GivenUpWatched = nullptr;
  GivenUpAsked = nullptr;
}

}  // namespace kxtest
