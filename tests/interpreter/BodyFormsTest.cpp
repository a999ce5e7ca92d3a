// Forms compiled bodies used to hand to the token reader: set constructors
// of variables, a name followed by an operand (a 'with', which the language
// does not have, among them), and for loops whose counter no slot holds
// (a name only the host answers). They run compiled with the token
// reader's value, error, place, line, last error, stream position, hook
// and name-event trace.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// What the host variable HostI (answered by the name events alone) holds.
Integer BodyFormsHostI = 0;

// Runs Source once and puts all that must match into one string. The last error and the value are
// asked of P after the run, since the run is what sets them. Expected texts in the cases can
// therefore only be the start of this string.
String BodyFormsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                    std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  const Variant V = P.Value();
  // A set is written as fixed words instead of its elements, so two different sets look the same
  // here. Cases that care about the elements compare them in the script and return a string.
  return Out + " value " + (V.Data().VType == varSet() ? String("a set") : VarToStr(V));
}

// As BodyFormsRun, with the host answering HostI by its name events: each
// read and store goes into Lines with where the stream stood.
String BodyFormsHostRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                        std::vector<String>& Lines) {
  // The stream position is asked through the expression base class. The handlers below hold this
  // reference, so it has to outlive the run.
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // The host variable is shared by all runs, so it starts from 0 each time. Otherwise a second run
  // would see the last counter of the first, and the loop that makes no pass could not expect 0.
  BodyFormsHostI = 0;
  P.SetOnStatement(TNotifyEvent());
  // Any way of listening other than ltNothing gets the same statement hook here. The name events
  // below are attached in every case, so Lines can hold entries even with ltNothing.
  if (Listen != ltNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
        // Leaving Done untouched tells the interpreter the host has no such name. The case with
        // the counter Nowhere relies on this to get its error 104.
        if (!Cmp(Name, "HostI")) return;
        Lines.push_back("get@" + IntToStr(E.PosBeg()));
        V = BodyFormsHostI;
        Done = true;
      }));
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&](TObject*, const String& Name, const Variant& V, TKxInterpreterArgs&, bool& Done) {
        if (!Cmp(Name, "HostI")) return;
        // The store is logged with the value and stream position as they arrive, before the
        // conversion to Integer, so a compiled loop that sets its counter at another place or one
        // time too many shows up in the trace.
        Lines.push_back("set " + VarToStr(V) + "@" + IntToStr(E.PosBeg()));
        BodyFormsHostI = V.AsInteger();
        Done = true;
      }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  // The handlers refer to Lines, E and other things of this call, so they are taken off before it
  // returns. A later run of P would otherwise call them with references that no longer hold.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  Out += " stream@" + IntToStr(E.GetCurPos());
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // The final HostI is part of the outcome, so the counter's value after the loop is compared even
  // when the script never reads it.
  return Out + " value " + VarToStr(P.Value()) + " HostI " + IntToStr(BodyFormsHostI);
}

// BfTwice notes its argument in Trace; BfBump takes a var parameter.
const char* const BodyFormsDecls =
    "unit A;\n"
    "type TP = record X, Y: Integer; end;\n"
    "var G: Integer; Trace: String;\n"
    "function BfTwice(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n * 2;\nend;\n"
    "function BfIn(var n: Integer): String;\nvar s: Variant;\nbegin\n  s := [n, 2];\n  if s = [2, n] then Result := 'y' else Result := 'n';\n  s := [n + 1];\nend;\n"
    "function BfSeen: String;\nbegin\n  Result := IntToStr(HostI) + ',';\nend;\n";

}  // namespace

class BodyForms : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Elements must lie in 0..31: 40, 32 and 5000000000 are expected to raise error 31, whether they
// come from a variable or a literal.
TEST_F(BodyForms, SetConstructorsOfVariablesRunCompiled) {
  // In the case of joined sets a is 4, so [4] + [1, 4, 2] gives 1, 2 and 4, and taking away [2]
  // leaves [1, 4]. The comma in [a,] adds no element, so [a] - [a,] is empty. The range case
  // assigns nothing to Result, so "= " only asks that no error comes.
  ExpectUnitCasesAgree(
      BodyFormsDecls,
      {
          {"locals and literals, compared",
           "function main: String;\nvar a, b: Integer; s: Variant;\nbegin\n  a := 1; b := 3;\n  s := [a, b, 5];\n"
           "  if s = [b, 5, a] then Result := 'same';\n  if s <> [a] then Result := Result + '-diff';\n  s := 0;\nend;",
           "= same-diff", true},
          {"joined and taken away, empty, a comma before the bracket",
           "function main: String;\nvar a: Integer; s: Variant;\nbegin\n  a := 4;\n  s := [a] + [1, a, 2] - [2];\n"
           "  if (s = [1, 4]) and ([] = [a] - [a,]) then Result := 'ops';\n  s := 0;\nend;",
           "= ops", true},
          {"a unit-level variable beside a call",
           "function main: String;\nvar a: Integer; s: Variant;\nbegin\n  a := 4; G := 7;\n  s := [a, G];\n"
           "  Result := IntToStr(BfTwice(3));\n  if (s = [G, a]) and (BfTwice(1) = 2) then Result := Result + 'g' + Trace;\n"
           "  s := 0;\nend;",
           "= 6g3,1,", true},
          {"in a loop's condition",
           "function main: String;\nvar i: Integer;\nbegin\n  i := 0;\n  while [i] <> [3] do i := i + 1;\n"
           "  Result := IntToStr(i);\nend;",
           "= 3", true},
          {"a var parameter's element, then an element that is no name",
           "function main: String;\nvar k: Integer;\nbegin\n  k := 5;\n  Result := BfIn(k);\nend;", "error", false},
          {"an element past 31", "function main: String;\nvar a: Integer; s: Variant;\nbegin\n  a := 40;\n  s := [1, a];\nend;",
           "error 31", true},
          {"a negative element beside a call",
           "function main: String;\nvar a: Integer;\nbegin\n  a := -1;\n  if BfTwice(1) = 2 then Result := 'x';\n"
           "  if [a] = [BfTwice(1)] then Result := 'y';\nend;",
           "error", false},
          {"a literal past 31", "function main: String;\nvar s: Variant;\nbegin\n  s := [3, 32];\nend;", "error 31", true},
          {"an Int64 literal", "function main: String;\nvar s: Variant;\nbegin\n  s := [5000000000];\nend;", "error 31",
           true},
          // A Byte is a set element as any whole number is: one past 31
          // raises error 31 (one of 0..31 is taken).
          {"a Byte variable past 31", "function main: String;\nvar b: Byte; s: Variant;\nbegin\n  b := 40;\n  s := [b];\nend;",
           "error 31", true},
          {"a string variable in a condition",
           "function main: String;\nvar t: String;\nbegin\n  t := '3';\n  if [t] = [3] then Result := 't';\nend;",
           "error 108", true},
          {"a string element: ']' expected there, after the elements before it",
           "function main: String;\nvar a: Integer; s: Variant;\nbegin\n  a := 2;\n  s := [a, 'x'];\nend;", "error", true},
          {"two names without a comma, in a condition beside a call",
           "function main: String;\nvar a, b: Integer;\nbegin\n  a := 2;\n  if (BfTwice(a) = 4) and ([a b] = [2]) then Result := 'x';\nend;",
           "error", true},
          {"a bracketed element", "function main: String;\nvar s: Variant;\nbegin\n  s := [(1)];\nend;", "error", true},
          {"a range of variables",
           "function main: String;\nvar a, b: Integer; s: Variant;\nbegin\n  a := 1; b := 3;\n  s := [a..b];\nend;",
           "= ", true},
      },
      BodyFormsRun);
}

// The word with is read as an ordinary name that nothing answers, so reaching it gives error 104,
// the code an unknown loop counter also gets. When the statement is passed over instead, the name
// followed by an operand is refused with error 103.
TEST_F(BodyForms, NamesBeforeAnOperandRaiseCompiled) {
  // In the loop case i is 1 on the first pass, so the branch is passed over there. That is why 103
  // is expected and not the 104 of a with that runs.
  ExpectUnitCasesAgree(
      BodyFormsDecls,
      {
          {"with over a record",
           "function main: String;\nvar r: TP;\nbegin\n  Result := 'a';\n  with r do X := 1;\n  Result := 'w';\nend;",
           "error 104", true},
          {"with over a nested field, a function result and an element",
           "function main: String;\nvar r: TP; a: array[0..2] of TP;\nbegin\n  Result := 'a';\n  BfTwice(1);\n"
           "  with a[BfTwice(2)].X do Y := 1;\n  with BfTwice(3) do X := 1;\nend;",
           "error 104", true},
          {"with in a branch not taken", "function main: String;\nvar r: TP;\nbegin\n  if False then with r do X := 1;\n  Result := 'w';\nend;",
           "error 103", true},
          {"with in a loop's third pass",
           "function main: String;\nvar r: TP; i: Integer;\nbegin\n  for i := 1 to 5 do begin\n    BfTwice(i);\n"
           "    if i = 3 then with r do X := i;\n  end;\nend;",
           "error 103", true},
          {"with and an assignment after the name",
           "function main: String;\nvar r: TP;\nbegin\n  Result := 'a';\n  with r X := 1;\n  Result := 'w';\nend;",
           "error 104", true},
          {"a routine's name and a number: the routine is called",
           "function main: String;\nbegin\n  Result := 'a';\n  BfTwice 3;\nend;", "error 182", true},
          {"a function without parameters and a name: it runs, then ';' is missing",
           "function main: String;\nbegin\n  Trace := '';\n  BfSeenNot x;\nend;\nfunction BfSeenNot: String;\nbegin\n"
           "  Trace := 'ran';\nend;",
           "error", true},
          {"a local and a string", "function main: String;\nvar n: Integer;\nbegin\n  n := 2;\n  n 'x';\nend;", "error",
           true},
      },
      BodyFormsRun);
}

// The loop keeps its own count and stores it into HostI at the start of each pass. A body that
// changes HostI therefore alters neither the number of passes nor the next value, and after the
// last pass HostI stays where it was, not one past the bound.
TEST_F(BodyForms, CountersTheHostAnswersAreSetByName) {
  // With 2 to 4 and a body adding 1 to HostI, the passes still see 2, 3 and 4: n becomes 9 and
  // HostI ends at 5, giving 95. Without that change HostI ends at 4, giving 94. Counting down from
  // 5, the pass for 4 is skipped and the break comes at 2, so n goes 5, 53, 532.
  ExpectUnitCasesAgree(
      BodyFormsDecls,
      {
          {"up, seen by a routine the body calls, and after the loop",
           "function main: String;\nbegin\n  Result := '';\n  for HostI := 1 to 3 do Result := Result + BfSeen;\n"
           "  Result := Result + IntToStr(HostI);\nend;",
           "= 1,2,3,3", true},
          {"down in a block, with continue and break",
           "function main: String;\nvar n: Integer;\nbegin\n  n := 0;\n  for HostI := 5 downto 1 do begin\n"
           "    if HostI = 4 then continue;\n    n := n * 10 + HostI;\n    if HostI = 2 then break;\n  end;\n"
           "  Result := IntToStr(n) + '/' + IntToStr(HostI);\nend;",
           "= 532/2", true},
          {"bounds that call, and a body the counter is changed in",
           "function main: String;\nvar n: Integer;\nbegin\n  n := 0;\n  for HostI := BfTwice(1) to BfTwice(2) do begin\n"
           "    n := n + HostI;\n    HostI := HostI + 1;\n  end;\n  Result := IntToStr(n) + Trace + IntToStr(HostI);\nend;",
           "= 91,2,5", true},
          {"a body that changes the counter",
           "function main: String;\nvar n: Integer;\nbegin\n  n := 0;\n  for HostI := 2 to 4 do begin\n"
           "    n := n + HostI;\n    HostI := HostI + 1;\n  end;\n  Result := IntToStr(n) + IntToStr(HostI);\nend;",
           "= 95", true},
          {"a body that adds the counter",
           "function main: String;\nvar n: Integer;\nbegin\n  n := 0;\n  for HostI := 2 to 4 do n := n + HostI;\n"
           "  Result := IntToStr(n) + IntToStr(HostI);\nend;",
           "= 94", true},
          {"no pass", "function main: String;\nbegin\n  for HostI := 3 to 1 do Result := 'x';\n  Result := Result + IntToStr(HostI);\nend;",
           "= 0", true},
          {"a counter nothing answers",
           "function main: String;\nbegin\n  Result := 'a';\n  for Nowhere := 1 to 2 do Result := 'b';\nend;", "error 104",
           true},
          {"an exit from the body",
           "function main: String;\nbegin\n  for HostI := 1 to 9 do if HostI = 4 then exit else Result := Result + BfSeen;\nend;",
           "= 1,2,3,", true},
      },
      BodyFormsHostRun);
}

// Statements nested deeper than a hundred levels, to the statement
// interpreter's own limit and past it: compiled, with its nesting error
// where it raises it.
TEST_F(BodyForms, DeeplyNestedStatementsRunCompiled) {
  // The first two depths must finish with 2, the last two must raise an error.
  for (int Depth : {150, 600, 1990, 2100}) {
    String Body;
    // The levels repeat as an if, a begin and a while. Since n starts at 1, the innermost
    // assignment makes it 2, which ends every while around it, so the result is 2 however many
    // loops there are.
    for (int I = 0; I < Depth; ++I) Body += I % 3 == 0 ? "if n >= 0 then " : I % 3 == 1 ? "begin " : "while n < 2 do ";
    Body += "n := n + 1";
    for (int I = 0; I < Depth; ++I)
      if (I % 3 == 1) Body += " end";
    const String Source = String(BodyFormsDecls) + "function main: String;\nvar n: Integer;\nbegin\n  n := 1;\n  " +
                          Body + ";\n  Result := IntToStr(n);\nend;\nend.";
    const std::string Name = "nested " + std::to_string(Depth);
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Name.c_str(), Source, {ltNothing, ltStatements},
                                               Depth < 1990 ? "= 2" : "error 2", false, BodyFormsRun);
    // This holds for the depths that raise as well: on a second run even the nesting error must
    // come from the compiled body.
    EXPECT_EQ(SecondRunTokenReads(Source, BodyFormsRun), 0u) << Name << "\n" << KxTokenReadKinds();
  }
}

// A statement nested past the limit that never runs: passed over by
// counting its blocks it raises nothing, and what follows it runs; passed
// over through nested ifs and loops it raises the nesting error where the
// statement interpreter's pass does, run or passed over after statements
// that ran.
TEST_F(BodyForms, StatementsPastTheNestingLimitPassedOver) {
  // Builds Depth levels, by turns an if that is true for n = 1 and a begin, around Inner, then
  // closes each begin. A depth of 4 gives "if n >= 0 then begin if n >= 0 then begin Inner end
  // end".
  auto Nest = [](int Depth, const char* Inner) {
    String Body;
    for (int I = 0; I < Depth; ++I) Body += I % 2 == 0 ? "if n >= 0 then " : "begin ";
    Body += Inner;
    for (int I = 0; I < Depth; ++I)
      if (I % 2 == 1) Body += " end";
    return Body;
  };
  // These levels have no begin, so there is no block to count: passing over them means going
  // through each if and while in turn.
  String Ifs;
  for (int I = 0; I < 2100; ++I) Ifs += I % 2 == 0 ? "if n > 0 then " : "while n > 5 do ";
  Ifs += "n := n + 1";
  // Every body starts with n = 1. In the first three the deep text sits in a block that is passed
  // over, so n stays 1, becomes 3 through the else, or becomes 2 after the loop. With Ifs the
  // error comes either way, as n > 5 is false and the rest is passed over even when the first if
  // is taken. The last body has an assignment without a right side, which goes unnoticed because a
  // block passed over by counting is not read as statements.
  const std::pair<String, const char*> Cases[] = {
      {"  if n < 0 then begin " + Nest(2100, "n := 5") + " end;\n  Result := IntToStr(n);", "= 1"},
      {"  if n < 0 then begin " + Nest(2100, "n := 5") + " end else n := n + 2;\n  Result := IntToStr(n);", "= 3"},
      {"  while n > 1 do begin " + Nest(2100, "n := 5") + " end;\n  n := n + 1;\n  Result := IntToStr(n);", "= 2"},
      {"  if n < 0 then " + Ifs + " else n := 7;\n  Result := IntToStr(n);", "error 8"},
      {"  if n > 0 then " + Ifs + " else n := 7;\n  Result := IntToStr(n);", "error 8"},
      {"  n := 3;\n  " + Nest(2100, "n := 5") + ";\n  Result := IntToStr(n);", "error 8"},
      {"  if n < 0 then begin " + Nest(2100, "n := ") + " end;\n  Result := IntToStr(n);", "= 1"},
  };
  for (const auto& [Body, Want] : Cases) {
    const String Source = String(BodyFormsDecls) + "function main: String;\nvar n: Integer;\nbegin\n  n := 1;\n" + Body +
                          "\nend;\nend.";
    // The bodies run to thousands of characters, so their first 60 serve as the name. The
    // temporary string lives until the call returns, which keeps the pointer valid.
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Body.substr(0, 60).c_str(), Source, {ltNothing, ltStatements}, Want, false,
                                               BodyFormsRun);
    EXPECT_EQ(SecondRunTokenReads(Source, BodyFormsRun), 0u) << Body.substr(0, 60) << "\n" << KxTokenReadKinds();
  }
}

}  // namespace kxtest
