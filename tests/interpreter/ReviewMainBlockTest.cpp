// Programs driven through their main block and scripts of one expression,
// run token-read and compiled: the same value, error, place, line, last
// error, stream position, hook and name-event traces, and what the block
// left in the program's variables.
#include <memory>
#include <thread>
#include <tuple>

#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Runs Source and adds to its outcome what the run left behind. A wrong store that does not show
// in the program's value still changes the text, so comparing two such texts compares the
// variables too. The added part comes last, which lets a wanted text give just the head of the
// outcome.
String Q1MainRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  String Out = WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
  // The four names are looked up in a fixed order, so texts from two programs line up. FindVar
  // gives null for a name the program does not declare, and such a name is left out and not shown
  // as empty. Sources below use these names for the results they want seen; a variable of another
  // name would not be compared here.
  for (const char* Name : {"s", "n", "t", "i"})
    if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), Name))
      Out += String(" ") + Name + "=" + VarToStr(V->Value);
  // Added for failed runs as well, so a value left over in one way of running and not in the other
  // shows up as a difference.
  return Out + " value " + VarToStr(P.Value());
}

// Second run of Source in a fresh program reads no statement by tokens.
std::uint64_t Q1SecondRunReads(const String& Source) { return SecondRunTokenReads(Source, Q1MainRun); }

// Checks each case in up to three steps: both ways of running against each other and against Want,
// then that a second run reads no statement by tokens, then, on failure, a print of what the token
// reader gave. Want is matched against a text that Q1MainRun has lengthened with variables and
// value.
void Q1ExpectCases(std::initializer_list<TBothWaysCase> Cases) {
  for (const TBothWaysCase& C : Cases) {
    // The same source runs under three listening modes, since listening to statements or to names
    // may make the compiled run take other paths than a silent one.
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll}, C.Want, false,
                                               Q1MainRun);
    // Cases marked false have to agree as well, but a part of them may still be read by tokens;
    // sources with "on" handlers are among them. Turning a mark to true makes the test demand that
    // the second run no longer needs the token reader.
    if (C.Compiled) {
      EXPECT_EQ(Q1SecondRunReads(C.Source), 0u) << C.Name << "\n" << KxTokenReadKinds();
    }
    // HasFailure speaks of the whole running test, not of this case. Once one case has failed, the
    // cases after it print their token-read outcome too, so the first message is the one to start
    // from.
    if (::testing::Test::HasFailure()) {
      TTokenRead R;
      std::vector<String> L;
      // Runs the source once more in a fresh token reader without listening, just to print the
      // real outcome beside the wanted one.
      ADD_FAILURE() << C.Name << " token read gives: " << Q1MainRun(R, C.Source, ltNothing, L);
    }
  }
}

class ReviewMainBlock : public ::testing::Test {
 protected:
  // Registers the test bindings and not the host units; tests that make buttons or menus call
  // RegisterHostUnits themselves.
  void SetUp() override { RegisterTestBindings(); }
};

}  // namespace

// Routines the block calls change the program's variables by name and
// through var parameters; a routine's local or parameter of the same name
// hides the program's only inside it.
TEST_F(ReviewMainBlock, RoutinesChangeProgramVariables) {
  // The wanted value is what the last store left. With a local s, P makes n = 2 + 100 and the
  // block s = 1 + 102 = 103. With the var parameter x standing for s, x := 5 makes s 5, s + 1
  // makes x 6, and n gets 6. In n := s + F the 1 in s is read before F stores 100, so n is 6 and s
  // ends as 106. Touch sets i to 4, yet the loop still makes its 6 passes.
  Q1ExpectCases({
      {"a local of the same name",
       "program M;\nvar s, n: Integer;\nprocedure P;\nvar s: Integer;\nbegin\n  s := 100;\n  n := n + s;\nend;\n"
       "begin\n  s := 1;\n  n := 2;\n  P;\n  s := s + n;\nend.", "= 103", true},
      {"a parameter of the same name, by value and by var",
       "program M;\nvar s, n: Integer;\nprocedure P(s: Integer);\nbegin\n  s := s * 10;\n  n := s;\nend;\n"
       "procedure Q(var s: Integer);\nbegin\n  s := s + 5;\nend;\n"
       "begin\n  s := 1;\n  P(s);\n  Q(s);\n  Q(n);\nend.", "= 15", true},
      {"a var parameter aliasing the name it changes",
       "program M;\nvar s, n: Integer;\nprocedure P(var x: Integer);\nbegin\n  x := 5;\n  s := s + 1;\n  n := x;\nend;\n"
       "begin\n  s := 1;\n  P(s);\nend.", "= 6", true},
      {"a routine changing an operand read before its call",
       "program M;\nvar s, n: Integer;\nfunction F: Integer;\nbegin\n  s := 100;\n  Result := 5;\nend;\n"
       "begin\n  s := 1;\n  n := s + F;\n  s := s + n;\nend.", "= 106", true},
      {"a routine changing the loop's counter",
       "program M;\nvar s, i: Integer;\nprocedure Touch;\nbegin\n  s := s + 1;\n  if i = 2 then i := 4;\nend;\n"
       "begin\n  s := 0;\n  for i := 1 to 6 do Touch;\nend.", "= 6", true},
      {"a routine changing a while condition's variable",
       "program M;\nvar s, n: Integer;\nprocedure Step;\nbegin\n  n := n + 3;\nend;\n"
       "begin\n  n := 0;\n  s := 0;\n  while n < 10 do begin\n    Step;\n    s := s + 1;\n  end;\nend.", "= 4", true},
      {"a recursive routine over a program variable",
       "program M;\nvar s, n: Integer;\nprocedure R(k: Integer);\nbegin\n  if k = 0 then exit;\n  s := s + k;\n  R(k - 1);\nend;\n"
       "begin\n  s := 0;\n  R(10);\n  n := s;\nend.", "= 55", true},
      {"variables declared after the routines and between them",
       "program M;\nvar s: Integer;\nprocedure P;\nbegin\n  s := s + 1;\nend;\nvar n: Integer;\nprocedure Q;\nbegin\n  n := n + s;\nend;\n"
       "var t: string;\nbegin\n  s := 1;\n  P;\n  Q;\n  t := IntToStr(s) + IntToStr(n);\nend.", "= 22", true},
      {"an element and a field given by var",
       "program M;\ntype TR = record X: Integer; end;\nvar s, n: Integer; a: array[1..3] of Integer; r: TR;\n"
       "procedure Add(var x: Integer; k: Integer);\nbegin\n  x := x + k;\nend;\n"
       "begin\n  a[2] := 1;\n  Add(a[2], 4);\n  r.X := 2;\n  Add(r.X, a[2]);\n  s := a[2] * 100 + r.X;\nend.", "= 507", true},
      {"a string var parameter grown",
       "program M;\nvar t: string;\nprocedure Grow(var x: string);\nbegin\n  x := x + 'é';\nend;\n"
       "begin\n  t := 'ä';\n  Grow(t);\n  Grow(t);\nend.", "= äéé", true},
  });
}

// Exit, Break and Continue at top level, in loops there, inside try parts
// and in handlers the block hands to the token reader (an on clause naming
// its exception); Break in a routine called from a loop.
TEST_F(ReviewMainBlock, JumpsAtTopLevel) {
  // Share gives the handlers an error on demand: Share(0) divides by zero, the other arguments
  // used here do not. Since D stands before each source, the places and lines in wanted errors
  // count its text too.
  const String D = "program M;\nvar s, n, i: Integer; t: string;\nfunction Share(k: Integer): Integer;\nbegin\n  Result := 12 div k;\nend;\n";
  // Break or continue outside a loop ends the block as exit does: the finally part runs and
  // 'after' is not stored. In a routine's body the same break is refused while the text is read,
  // with "';' expected". In the loop with finally, passes 1 to 4 add "1f", "f", "3f" and "f", so
  // finally runs on continue and on break as well, and the '.' after the loop completes "1ff3ff.".
  const std::vector<std::tuple<const char*, String, const char*, bool>> Cases = {
      {"exit in a try with finally", D + "begin\n  t := '';\n  try\n    s := 1;\n    exit;\n    s := 2;\n  finally\n    t := 'f';\n  end;\n  t := 'after';\nend.", "= f", true},
      {"break outside a loop in a try with finally", D + "begin\n  t := '';\n  try\n    s := 1;\n    break;\n  finally\n    t := 'f';\n  end;\n  t := 'after';\nend.", "= f", true},
      {"continue outside a loop in a try with except", D + "begin\n  t := '';\n  try\n    s := 1;\n    continue;\n  except\n    t := 'x';\n  end;\n  t := 'after';\nend.", "= 1", true},
      {"continue and break in a try with finally in a loop",
       D + "begin\n  t := '';\n  for i := 1 to 5 do\n    try\n      if i = 2 then continue;\n      if i = 4 then break;\n"
           "      t := t + IntToStr(i);\n    finally\n      t := t + 'f';\n    end;\n  t := t + '.';\nend.", "= 1ff3ff.", true},
      {"exit from a loop", D + "begin\n  s := 0;\n  for i := 1 to 5 do begin\n    if i = 3 then exit;\n    s := s + i;\n  end;\n  s := 99;\nend.", "= 3", true},
      {"exit through two finally parts",
       D + "begin\n  try\n    try\n      exit;\n    finally\n      t := t + 'a';\n    end;\n  finally\n    t := t + 'b';\n  end;\n  t := 'no';\nend.", "= ab", true},
      {"exit in a routine ends the routine only",
       D + "procedure P;\nbegin\n  exit;\n  t := 'no';\nend;\nbegin\n  t := '';\n  P;\n  t := t + 'after';\nend.", "= after", true},
      {"break in a routine called from a loop",
       D + "procedure P;\nbegin\n  break;\n  t := t + 'no';\nend;\nbegin\n  t := '';\n  for i := 1 to 3 do begin\n    P;\n    t := t + IntToStr(i);\n  end;\nend.",
       "error 103 at 135 line 9: Error in unit 'M' on line 9 : ';' expected but 'break' found", false},
      {"a finally part raising after exit",
       D + "begin\n  t := '';\n  try\n    exit;\n  finally\n    raise Exception.Create('in finally');\n  end;\nend.", "Exception: in finally at 197", true},
      {"continue and break in on handlers in a loop",
       D + "begin\n  t := '';\n  for i := 0 to 5 do\n    try\n      n := Share(i mod 3);\n      t := t + IntToStr(n);\n    except\n"
           "      on E: EDivByZero do begin\n        t := t + 'z';\n        if i = 3 then continue;\n        if i = 4 then break;\n        t := t + '.';\n      end;\n    end;\n"
           "  t := t + '/' + IntToStr(i);\nend.", "= z.126z126/5", false},
      {"exit in an on handler in a loop",
       D + "begin\n  t := '';\n  for i := 0 to 5 do\n    try\n      n := Share(i mod 3);\n    except\n"
           "      on E: EDivByZero do begin\n        t := t + 'z';\n        if i = 3 then exit;\n      end;\n    end;\n  t := 'no';\nend.", "= zz", false},
      {"exit and break in on handlers",
       D + "begin\n  t := '';\n  try\n    try\n      raise Exception.Create('a');\n    except\n      on E: Exception do begin\n        t := E.Message;\n        exit;\n      end;\n    end;\n"
           "  finally\n    t := t + 'f';\n  end;\n  t := 'no';\nend.", "= af", false},
      {"continue in a plain handler", D + "begin\n  t := '';\n  for i := 1 to 3 do begin\n    try\n      if i = 2 then raise Exception.Create('x');\n      t := t + IntToStr(i);\n    except\n"
           "      t := t + 'e';\n      continue;\n    end;\n    t := t + ';';\n  end;\nend.", "= 1;e3;", true},
      {"break from while and continue in repeat, in handlers",
       D + "begin\n  n := 0;\n  while True do begin\n    n := n + 1;\n    try\n      if n > 3 then raise Exception.Create('stop');\n    except\n      on E: Exception do break;\n    end;\n  end;\n"
           "  i := 0;\n  repeat\n    i := i + 1;\n    try\n      s := Share(i - 2);\n    except\n      on E: Exception do continue;\n    end;\n    t := t + IntToStr(s);\n  until i > 4;\nend.", "= -121264", false},
      {"a handler raising again and one taking no exception",
       D + "begin\n  t := '';\n  try\n    raise Exception.Create('a');\n  except\n    on E: EConvertError do t := 'conv';\n    on E: Exception do begin\n      t := 'gen ' + E.Message;\n      raise Exception.Create('again');\n    end;\n  end;\nend.",
       "Exception: again at 316", false},
      {"an else part of handlers", D + "begin\n  t := '';\n  try\n    n := Share(0);\n  except\n    on E: EDivByZero do t := 'div';\n  else\n    t := 'else';\n  end;\n  s := n + 1;\nend.", "= 1", false},
  };
  // The fourth member of a tuple plays the part of TBothWaysCase's Compiled. The loop repeats the
  // checks of Q1ExpectCases without its extra print; the sources are Strings joined with D.
  for (const auto& [Name, Source, Want, Compiled] : Cases) {
    // One more trace, for the repeat loop: i = 1 gives Share(-1) = -12, i = 2 raises and
    // continues, then 12, 6 and 4 follow, which joined make "-121264". The continue still has to
    // reach the "until" test, or the loop would not go on to i = 3.
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Name, Source, {ltNothing, ltStatements, ltAll}, Want, false, Q1MainRun);
    if (Compiled) {
      EXPECT_EQ(Q1SecondRunReads(Source), 0u) << Name << "\n" << KxTokenReadKinds();
    }
  }
}

// Errors on the first line, on the last, at the '.' after the end, with
// line ends of other systems, raised in routines several calls down.
TEST_F(ReviewMainBlock, ErrorsKeepPlaceAndLine) {
  Q1ExpectCases({
      {"a name nothing declares, all on one line", "program M; var s: Integer; begin q := 1; end.", "error 104 at 33 line 1", true},
      {"a division by zero, all on one line", "program M; var s: Integer; begin s := 1 div 0; end.", "EDivByZero: Division by zero at 45", true},
      {"no '.' and a line end after the end", "program M;\nvar s: Integer;\nbegin\n  s := 1;\nend\n", "error 103 at 47 line 6", true},
      {"a space and a comment before the '.'", "program M;\nvar s: Integer;\nbegin\n  s := 1;\nend {c} .", "= 1", true},
      {"text after the '.'", "program M;\nvar s: Integer;\nbegin\n  s := 1;\nend. s := 2; garbage", "= 1 stream@47", true},
      {"the text ending in a statement", "program M;\nvar s: Integer;\nbegin\n  s := 1;\n  s := q", "error 104 at 50 line 5", true},
      {"no ';' before the end", "program M;\nvar s: Integer;\nbegin\n  s := 1;\n  s := 2\nend.", "= 2", true},
      {"a type mismatch", "program M;\nvar s: Integer;\nbegin\n  s := 1;\n  s := 'x' + 1;\nend.", "error 53 at 57 line 5", true},
      {"a condition of no Boolean", "program M;\nvar s: Integer;\nbegin\n  s := 1;\n  if s then s := 2;\nend.", "error 105 at 48 line 5", true},
      {"a begin left open", "program M;\nvar s: Integer;\nbegin\n  s := 1;\n  begin\n    s := 2;\nend.", "error 103 at 66 line 7", true},
      {"an empty block on one line", "program M;\nvar s: Integer;\nbegin end.", "=  stream@37", true},
      {"words in capitals", "PROGRAM M;\nvar s: Integer;\nBEGIN\n  S := 4;\nEND.", "= 4", true},
      {"lines ended by CR LF", "program M;\r\nvar s: Integer;\r\nbegin\r\n  s := 1;\r\n  s := s div 0;\r\nend.", "EDivByZero: Division by zero at 61 stream@62 last 6 at 61 line 5", true},
      {"lines ended by CR LF, no '.'", "program M;\r\nvar s: Integer;\r\nbegin\r\n  s := 1;\r\nend", "error 103 at 50 line 5", true},
      {"lines ended by CR", "program M;\rvar s: Integer;\rbegin\r  s := 1;\r  q := 2;\rend.", "error 104 at 45 line 5", true},
      {"a routine raising, a finally part in the block",
       "program M;\nvar s: Integer;\nprocedure P;\nbegin\n  s := s div 0;\nend;\nbegin\n  s := 1;\n  try\n    P;\n  finally\n    s := 5;\n  end;\nend.",
       "EDivByZero: Division by zero at 60 stream@124 last 6 at 60 line 5", true},
      {"a routine three calls down raising",
       "program M;\nvar s: Integer;\nprocedure P3;\nbegin\n  raise Exception.Create('deep');\nend;\nprocedure P2;\nbegin\n  P3;\nend;\n"
       "procedure P1;\nbegin\n  P2;\nend;\nbegin\n  s := 1;\n  P1;\n  s := 2;\nend.", "Exception: deep at 79 stream@169 last 6 at 79 line 5", true},
      {"a raise in an on handler", "program M;\nvar s: Integer; t: string;\nbegin\n  try\n    s := StrToInt('x');\n  except\n    on E: EConvertError do begin t := 'conv'; raise; end;\n  end;\nend.",
       "EConvertError: 'x' is not a valid integer value at 72", false},
  });
}

// Text that ends inside the block: the statements before the end run,
// then 'end' is missing where a list, run or passed over, reaches the end
// of the text; a jump out of the block before that ends it as usual.
TEST_F(ReviewMainBlock, TextEndingInsideTheBlock) {
  // D leaves s at 1, which decides what is run and what is passed over below: "if s = 0" and
  // "while s = 0" skip their open blocks, while "case s of 1:" enters its branch.
  const String D = "program M;\nvar s, n, i: Integer;\nbegin\n  s := 1;\n";
  // The wanted texts stop at "error 103"; its place and line are held by comparing the two ways of
  // running. The case with exit wants nothing beyond agreement. A break leaves just its loop, so
  // that source still runs on to the missing end and fails, where exit does not get so far.
  const std::vector<std::tuple<const char*, String, const char*, bool>> Cases = {
      {"the end missing after the last statement", D + "  s := s + 1;\n", "error 103", true},
      {"a block left open", D + "  begin\n    s := s + 2;\n", "error 103", true},
      {"a loop's block left open", D + "  for i := 1 to 3 do begin\n    s := s + i;\n", "error 103", true},
      {"a block left open, not run", D + "  if s = 0 then begin\n    s := 5;\n", "error 103", true},
      {"a block left open, not run, before an else", D + "  if s = 0 then begin\n    s := 5;\n  end else\n", "error 103", true},
      {"a while's block left open, not entered", D + "  while s = 0 do begin\n    s := 2;\n", "error 103", true},
      {"blocks left open three deep", D + "  begin\n    begin\n      begin\n        s := 9;\n", "error 103", true},
      {"an exit before the end", D + "  n := 4;\n  exit;\n  s := 2;\n", "", true},
      {"a break in a loop before the end", D + "  while True do begin\n    s := s + 1;\n    if s > 3 then break;\n  end;\n  n := s;\n",
       "error 103", true},
      {"a try part left open", D + "  try\n    s := 2;\n", "error 103", true},
      {"a finally part left open", D + "  try\n    s := 2;\n  finally\n    s := 3;\n", "error 103", true},
      {"a case left open", D + "  case s of\n    1: s := 7;\n", "error 103", true},
      {"a repeat left open", D + "  repeat\n    s := s + 1;\n", "error 103", true},
  };
  for (const auto& [Name, Source, Want, Compiled] : Cases) {
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Name, Source, {ltNothing, ltStatements, ltAll}, Want, false, Q1MainRun);
    if (Compiled) {
      EXPECT_EQ(Q1SecondRunReads(Source), 0u) << Name << "\n" << KxTokenReadKinds();
    }
  }
}

// Sixty ifs and loops nested, five hundred blocks nested and twenty
// thousand statements in a row, all compiled.
TEST_F(ReviewMainBlock, DeepAndLongBlocks) {
  // Sixty pairs of an if and a loop make 120 levels. The loops share the counter i, which does no
  // harm because each makes one pass, so the innermost statement runs once and s ends as 1.
  String Deep = "program M;\nvar s, i: Integer;\nbegin\n  s := 0;\n";
  for (int I = 0; I < 60; ++I) Deep += "  if s >= 0 then begin\n  for i := 1 to 1 do begin\n";
  Deep += "  s := s + 1;\n";
  for (int I = 0; I < 60; ++I) Deep += "  end;\n  end;\n";
  Deep += "end.";
  String Begins = "program M;\nvar s: Integer;\nbegin\n";
  // Five hundred blocks stay within the nesting the interpreter takes; the NestingLimits test goes
  // past it with 2001.
  for (int I = 0; I < 500; ++I) Begins += "begin ";
  Begins += "s := 7;";
  for (int I = 0; I < 500; ++I) Begins += " end;";
  Begins += "\nend.";
  String Long = "program M;\nvar s, n: Integer;\nbegin\n  s := 0;\n";
  // The numbers added repeat 0 to 6, a sum of 21 for seven statements. 20000 statements are 2857
  // full rounds and one more that adds 0, so s ends as 2857 * 21 = 59997.
  for (int I = 0; I < 20000; ++I) Long += "  s := s + " + IntToStr(I % 7) + ";\n";
  Long += "  n := s;\nend.";
  // The space at the end of each wanted text closes the number, so "= 7 " is not met by 70. There
  // is text after the value in each outcome, because Q1MainRun adds the variables.
  const std::pair<String, const char*> Cases[] = {{Deep, "= 1 "}, {Begins, "= 7 "}, {Long, "= 59997 "}};
  for (const auto& [Source, Want] : Cases) {
    // Runs without listening only, which keeps these large sources to one mode; the wanted text
    // also serves as the name of the case.
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Want, Source, {ltNothing}, Want, false, Q1MainRun);
    EXPECT_EQ(Q1SecondRunReads(Source), 0u) << Want << "\n" << KxTokenReadKinds();
  }
}


// One program object given new text between runs, through SetSource and
// through its lines: each run does what a fresh token reader does.
TEST_F(ReviewMainBlock, SourceChangedBetweenRuns) {
  // The order matters. Programs and expressions take turns, s changes its type from Integer to
  // string, the first text comes back after others have run, and the last one stores to an s it
  // does not declare although earlier ones did. A name or type kept from an earlier text would
  // show.
  const std::vector<String> Sources = {
      "program M;\nvar s: Integer;\nbegin\n  s := 1;\nend.",
      "program M;\nvar s: Integer;\nbegin\n  s := 2;\nend.",
      "program M;\nvar s: string;\nbegin\n  s := 'x';\nend.",
      "1 + 2",
      "3 * 4",
      "'ab'",
      "program M;\nvar s: Integer;\nbegin\n  s := 1;\nend.",
      "7 - 9",
      "program M;\nvar n: Integer;\nbegin\n  n := 3;\n  s := n;\nend.",
  };
  TKxInterpreterProgram Compiled(nullptr);
  // One object takes the texts one after another; a fresh object for each would not show what a
  // former text leaves behind.
  ExpectSourcesInTurnAgree(Compiled, Sources);
  // Through the lines: one line put, one inserted, one deleted.
  TKxInterpreterProgram P(nullptr);
  TTokenRead R;
  // The two lists are the programs' own source lines. Editing them changes the text without a call
  // of SetSource, so each edit below has to be made on both lists to keep the two programs
  // comparable.
  TStrings* L = P.GetPas();
  TStrings* RL = R.GetPas();
  const char* Lines[] = {"program M;", "var s: Integer;", "begin", "  s := 1;", "end."};
  for (const char* Line : Lines) {
    L->Add(Line);
    RL->Add(Line);
  }
  // Takes each program's text from its own lines and sets it again through Q1MainRun, so this also
  // compares the two texts as they stand after the edits, together with the traces.
  auto Same = [&](const char* What) {
    std::vector<String> A, B;
    EXPECT_EQ(Q1MainRun(P, P.GetPas()->GetTextStr(), ltStatements, A), Q1MainRun(R, R.GetPas()->GetTextStr(), ltStatements, B)) << What;
    EXPECT_EQ(A, B) << What;
  };
  // Calls Run with no new source given, so the compiled program has to notice by itself that its
  // lines were edited. Want is checked on the token reader first; the compiled program is then
  // compared with the reader and not with Want.
  auto Run = [&](const char* What, const char* Want) {
    P.Run();
    R.Run();
    EXPECT_EQ(VarToStr(R.Value()), Want) << What;
    EXPECT_EQ(VarToStr(P.Value()), VarToStr(R.Value())) << What;
  };
  Run("as added", "1");
  // Lines are counted from 0, so 3 is the statement after "begin".
  L->Put(3, "  s := 5;");
  RL->Put(3, "  s := 5;");
  Run("a line put", "5");
  // The new line goes in before "s := 5", which still runs last, so the value stays 5.
  L->Insert(3, "  s := 8;");
  RL->Insert(3, "  s := 8;");
  Run("a line inserted", "5");
  // The insertion moved "s := 5" from 3 to 4. Deleting 4 leaves "s := 8" as the one statement, and
  // the value becomes 8.
  L->Delete(4);
  RL->Delete(4);
  Run("a line deleted", "8");
  // Now the edited line fails, and the outcomes compared below include the error and its place.
  L->Put(3, "  s := s div 0;");
  RL->Put(3, "  s := s div 0;");
  EXPECT_EQ(PlacedOutcomeOf(P), PlacedOutcomeOf(R));
  Same("text");
}

// The adapter replaced, and the one used before freed, between runs.
TEST_F(ReviewMainBlock, AdapterReplacedBetweenRuns) {
  // F(1) gives 2, t becomes '2', and the length of '2abc' is 4, which is the "= 4 " wanted of the
  // first run. The routine and the calls of IntToStr and Length are there so that the run has to
  // look names up after the adapter has changed.
  const String Source =
      "program M;\nvar s, n: Integer; t: string;\nfunction F(k: Integer): Integer;\nbegin\n  Result := k + 1;\nend;\n"
      "begin\n  s := F(1);\n  t := IntToStr(s);\n  n := Length(t + 'abc');\nend.";
  // Runs the source, then twice swaps the adapter and runs it again on the same program, joining
  // the outcomes into one text. Written for the base class, so the token reader and the compiled
  // program go through the same steps.
  auto Runs = [&](TKxInterpreterProgram& P) {
    std::vector<String> L;
    String Out = Q1MainRun(P, Source, ltStatements, L);
    for (int Pass = 0; Pass < 2; ++Pass) {
      // Takes over the adapter in use, so that it can be freed here. The new one is set before the
      // old one is deleted, because in the other order the program would for a moment hold a freed
      // adapter.
      std::unique_ptr<TKxInterpreterAdapter> Old(P.GetAdapter());
      P.SetAdapter(new TKxInterpreterAdapter(&P));
      // The old adapter is gone before the next run. Anything the program compiled or remembered
      // that still points into it would be used after its end there.
      Old.reset();
      std::vector<String> Again;
      Out += " | " + Q1MainRun(P, Source, ltStatements, Again);
      // The statement trace of the first run is the measure, so a new adapter must not add, lose
      // or move a statement call.
      EXPECT_EQ(Again, L);
      // A script of one expression after it: the routine went with the adapter.
      P.SetSource("F(2) + Length('xy')");
      Out += " | " + PlacedOutcomeOf(P);
    }
    return Out;
  };
  TTokenRead R;
  TKxInterpreterProgram C(nullptr);
  const String Want = Runs(R);
  // Pins the token reader's own first outcome; without it the two ways could agree on a wrong
  // result.
  EXPECT_EQ(Want.substr(0, 4), "= 4 ");
  EXPECT_EQ(Runs(C), Want);
}

// A program using a unit: the unit's names read, stored and given by var
// from the block, a name both declare, the unit's routine raising.
TEST_F(ReviewMainBlock, UsedUnit) {
  // The unit declares an s of its own and Add raises that one, so a program that also declares s
  // shows which of the two a name means. Bump changes its argument through a var parameter, and
  // Fail(0) raises inside the unit.
  const String UnitU =
      "unit U;\nvar UV, s: Integer; UT: string;\nprocedure Add(k: Integer);\nbegin\n  UV := UV + k;\n  s := s + 1;\nend;\n"
      "procedure Bump(var x: Integer);\nbegin\n  x := x + 10;\nend;\n"
      "function Fail(k: Integer): Integer;\nbegin\n  Result := 10 div k;\nend;\nend.";
  // By Pascal's scoping the first text works on its own s: UV goes 2, 7, 17, s goes 1, 11, and the
  // last statement makes 11 * 100 + 17 = 1117. The second text has no s, so it stores to the
  // unit's: 3, then 4 after Add(1), which n takes. The last text names a unit that the program is
  // not given.
  const String Sources[] = {
      "program M;\nuses U;\nvar s: Integer;\nbegin\n  s := 1;\n  UV := 2;\n  Add(5);\n  Bump(UV);\n  Bump(s);\n  s := s * 100 + UV;\nend.",
      "program M;\nuses U;\nvar n: Integer;\nbegin\n  s := 3;\n  Add(1);\n  n := s;\nend.",
      "program M;\nuses U;\nvar n: Integer;\nbegin\n  n := 1;\n  n := Fail(0);\nend.",
      "program M;\nuses U;\nvar n: Integer;\nbegin\n  UT := 'ü';\n  UT := UT + UT;\n  n := Length(UT);\nend.",
      "program M;\nuses Missing;\nvar n: Integer;\nbegin\n  n := 1;\nend.",
  };
  for (const String& Source : Sources) {
    // Sets the source anew for each call, so the repeated runs below start from the text again. UV
    // is looked up along with the program's own names, and is left out of the text if the
    // program's variables do not hold it.
    auto Run = [&](TUnitsProgram& P) {
      P.SetSource(Source);
      String Out = PlacedOutcomeOf(P);
      Out = WithLastErrorLine(P, Out);
      for (const char* Name : {"s", "n", "UV"})
        if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), Name))
          Out += String(" ") + Name + "=" + VarToStr(V->Value);
      return Out;
    };
    TUnitsProgram Read({{"U", UnitU}});
    KxSetTokenReading(Read, true);
    const String Want = Run(Read);
    TUnitsProgram Compiled({{"U", UnitU}});
    EXPECT_EQ(Run(Compiled), Want) << Source;
    // The token reader has to repeat its own first outcome, which shows that Want does not depend
    // on what an earlier run left in the program or the unit.
    EXPECT_EQ(Run(Read), Want) << Source;
    // The count is taken here, after the token reader's runs, because those raise it. The
    // difference then belongs to the compiled program's second run alone; its first run, above,
    // may read by tokens.
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(Run(Compiled), Want) << Source;
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Source << "\n" << KxTokenReadKinds();
  }
}

// Host objects made and used in the block.
TEST_F(ReviewMainBlock, HostObjects) {
  // Needed before the sources run, as the fixture does not register the host units.
  member_sites::RegisterHostUnits();
  // Two calls of Click reach Clicked twice, so s is 2, and the caption read back with the width
  // gives 'Ça ✓40'. In the list, L[2] is the third square, 9, and L.Strings[4] the fifth, 25,
  // which makes '925' with a count of 5. The last statement of both is Free, and the value wanted
  // there is empty; the variables carry the result. The freed button is refused with error 109 at
  // the use of Caption.
  Q1ExpectCases({
      {"a button made, changed and freed",
       "program M;\nvar s: Integer; t: string; B: TObject;\nprocedure Clicked(Sender: TObject);\nbegin\n  s := s + 1;\nend;\n"
       "begin\n  B := TButton.Create(nil);\n  B.Caption := 'Ça ✓';\n  B.Width := 40;\n  B.OnClick := Clicked;\n  B.Click;\n  B.Click;\n"
       "  t := B.Caption + IntToStr(B.Width);\n  B.Free;\nend.", "=  stream@286 last -1 at -1 line -1:  s=2 t=Ça ✓40", true},
      {"a list filled and read",
       "program M;\nvar s, i: Integer; t: string; L: TStringList;\n"
       "begin\n  L := TStringList.Create;\n  for i := 1 to 5 do L.Add(IntToStr(i * i));\n  t := L[2] + L.Strings[4];\n  s := L.Count;\n  L.Free;\nend.", "=  stream@193 last -1 at -1 line -1:  s=5 t=925", true},
      {"a freed button used",
       "program M;\nvar s: Integer; t: string; B: TObject;\n"
       "begin\n  B := TButton.Create(nil);\n  B.Free;\n  s := 1;\n  t := B.Caption;\nend.", "error 109 at 113 line 7", false},
  });
}

// The statement hook raising at its first, second, ... call: the error at
// the statement it stood at, in the block or in a routine it calls.
TEST_F(ReviewMainBlock, HookRaising) {
  // A short program whose hook calls alternate between the block and P, so the number of the call
  // at which the hook raises decides where the error is placed.
  const String Source =
      "program M;\nvar s, i: Integer;\nprocedure P;\nbegin\n  s := s + 1;\nend;\n"
      "begin\n  s := 0;\n  for i := 1 to 3 do P;\n  s := s * 10;\nend.";
  // The numbers fall in the block, in P and on later passes of the loop. The program is far too
  // short for 100 calls, so that run goes to its end and shows the whole trace.
  for (int At : {1, 2, 3, 5, 8, 100}) {
    auto Run = [&](TKxInterpreterProgram& P) {
      int Count = 0;
      std::vector<String> Pos;
      // The hook notes the place first and raises afterwards, so the place where the run stopped
      // is the last one in the list.
      P.SetOnStatement(TNotifyEvent([&](TObject*) {
        Pos.push_back(IntToStr(static_cast<TKxInterpreterExpression&>(P).PosBeg()));
        // Counted before the comparison, so At = 1 raises at the first call.
        if (++Count == At) throw Exception("stop");
      }));
      P.SetSource(Source);
      String Out = WithLastErrorLine(P, PlacedOutcomeOf(P));
      // The hook holds references to Count and Pos, which end with this lambda, while P lives on
      // and runs again. It has to be taken off before returning.
      P.SetOnStatement(TNotifyEvent());
      for (const String& X : Pos) Out += " " + X;
      if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), "s")) Out += " s=" + VarToStr(V->Value);
      return Out;
    };
    TTokenRead R;
    TKxInterpreterProgram C(nullptr);
    const String Want = Run(R);
    if (At == 5) {
      // The calls stand at 76, the first statement of the block, 82, the ';' after it, 86, the
      // "for", 105, the call of P, and 51, the statement in P. The fifth raises before s + 1 is
      // stored, so s is 0, and the error keeps the place and line inside P.
      EXPECT_EQ(Want, "Exception: stop at 51 last 6 at 51 line 5: Error in unit 'M' on line 5 : stop 76 82 86 105 51 s=0");
    }
    // The same program object runs twice. The second run starts from what a run broken off by the
    // hook left behind, and has to give the same text.
    EXPECT_EQ(Run(C), Want) << At;
    EXPECT_EQ(Run(C), Want) << At;
  }
}


namespace {

// Looks names up its own way (passing every one on) and logs each.
class TQ1Asking : public TKxInterpreterProgram {
 public:
  // Read picks the way of running, so both sides of a comparison are of the same class and differ
  // in nothing but token reading.
  explicit TQ1Asking(bool Read) : TKxInterpreterProgram(nullptr) {
    if (Read) KxSetTokenReading(*this, true);
  }
  std::vector<String> Log;
  // The place where the interpreter stands when it asks. Kept in each log entry, it makes a name
  // asked for at the wrong moment a difference even when the answer is right.
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  // Notes the name, the number of arguments and the place before asking the base class, so the
  // entry is made even if the base raises. The answer is the base's own, and the descendant
  // changes nothing but the log.
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Identifier + "/" + IntToStr(Args.Count) + Here());
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
  // Notes the value too, so a store made with a wrong value is seen even if a later one covers it.
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "=" + VarToStr(Value) + Here());
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
};

}  // namespace

TEST_F(ReviewMainBlock, AskingDescendant) {
  // Mostly texts of the tests above, run again in a class that overrides GetValue and SetValue.
  // There the interpreter has to ask through the overrides, and the number and order of questions
  // become part of the result. Host is declared nowhere and the descendant passes it on
  // unanswered. The text ending in "end junk" has its exit before that end.
  const char* Sources[] = {
      "program M;\nvar s, n: Integer;\nprocedure P;\nvar s: Integer;\nbegin\n  s := 100;\n  n := n + s;\nend;\n"
      "begin\n  s := 1;\n  n := 2;\n  P;\n  s := s + n;\nend.",
      "program M;\nvar s, n: Integer;\nprocedure P(var x: Integer);\nbegin\n  x := 5;\n  s := s + 1;\n  n := x;\nend;\n"
      "begin\n  s := 1;\n  P(s);\nend.",
      "program M;\nvar s, n: Integer;\nfunction F: Integer;\nbegin\n  s := 100;\n  Result := 5;\nend;\n"
      "begin\n  s := 1;\n  n := s + F;\n  s := s + n;\nend.",
      "program M;\nvar s, i: Integer;\nprocedure Touch;\nbegin\n  s := s + 1;\n  if i = 2 then i := 4;\nend;\n"
      "begin\n  s := 0;\n  for i := 1 to 6 do Touch;\nend.",
      "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  t := '';\n  try\n    s := 1;\n    exit;\n    s := 2;\n  finally\n    t := 'f';\n  end;\n  t := 'after';\nend.",
      "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  t := '';\n  try\n    s := 1;\n    break;\n  finally\n    t := 'f';\n  end;\n  t := 'after';\nend.",
      "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  t := '';\n  try\n    continue;\n  except\n    t := 'x';\n  end;\n  t := 'after';\nend.",
      "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  t := '';\n  for i := 1 to 5 do\n    try\n      if i = 2 then continue;\n      if i = 4 then break;\n"
      "      t := t + IntToStr(i);\n    finally\n      t := t + 'f';\n    end;\n  t := t + '.';\nend.",
      "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  try\n    try\n      exit;\n    finally\n      t := t + 'a';\n    end;\n  finally\n    t := t + 'b';\n  end;\n  t := 'no';\nend.",
      "program M;\nvar s: Integer;\nprocedure P;\nbegin\n  s := s div 0;\nend;\nbegin\n  s := 1;\n  try\n    P;\n  finally\n    s := 5;\n  end;\nend.",
      "program M;\nvar s: Integer; t: string;\nbegin\n  try\n    s := StrToInt('x');\n  except\n    on E: EConvertError do begin t := 'conv'; raise; end;\n  end;\nend.",
      "program M;\nvar s: Integer;\nbegin\n  s := 1;\nend",
      "program M;\nvar s: Integer;\nbegin\n  s := 1;\n  s := q",
      "program M;\nvar s: Integer;\nbegin\n  s := 1;\n  Host := s + 1;\n  s := Host * 2;\nend.",
      "program M;\ntype TR = record X: Integer; end;\nvar s, n: Integer; a: array[1..3] of Integer; r: TR;\n"
      "procedure Add(var x: Integer; k: Integer);\nbegin\n  x := x + k;\nend;\n"
      "begin\n  a[2] := 1;\n  Add(a[2], 4);\n  r.X := 2;\n  Add(r.X, a[2]);\n  s := a[2] * 100 + r.X;\nend.",
      "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  exit;\nend junk",
      "program M;\nvar t: string;\nbegin\n  t := 'Grüße ✓';\n  t := Copy(t, 1, 4) + IntToStr(Length(t));\nend.",
  };
  for (const char* Source : Sources) {
    // Both objects are kept over two runs: the first may still have to build its tree, the second
    // is held to use it.
    TQ1Asking Read(true), Asking(false);
    for (int Run = 1; Run <= 2; ++Run) {
      std::vector<String> A, B;
      // The logs belong to the objects and would pile up over the runs, so they are emptied before
      // each.
      Read.Log.clear();
      Asking.Log.clear();
      const String Want = Q1MainRun(Read, Source, ltStatements, B);
      // Taken after the token reader has run, since its reads raise the same count.
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(Q1MainRun(Asking, Source, ltStatements, A), Want) << Source;
      EXPECT_EQ(A, B) << Source;
      // Compares names, values, places and order of the questions. Agreement of the outcomes alone
      // would let a name be asked twice or too early.
      EXPECT_EQ(Asking.Log, Read.Log) << Source;
      // The first run is left out of this check, as a program may read by tokens until its tree is
      // made.
      if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Source << "\n" << KxTokenReadKinds();
    }
  }
}

// The descendant's block the text ends in runs on the asking tree as the
// token reader runs it, reading no statement by tokens once made.
TEST_F(ReviewMainBlock, AskingDescendantTextEndingInsideTheBlock) {
  const String D = "program M;\nvar s, n, i: Integer;\nbegin\n  s := 1;\n";
  // s is 1 after D, so "if s = 0" is passed over and "if s = 1" is run, which puts the end of the
  // text both in a statement that runs and in one that does not. The while loop goes from 1 to 4
  // and has to return to its condition although the text ends right after its body.
  const String Sources[] = {
      D + "  s := s + 1;\n",
      D + "  begin\n    s := s + 2;\n",
      D + "  for i := 1 to 3 do begin\n    s := s + i;\n",
      D + "  if s = 0 then begin\n    s := 5;\n",
      D + "  n := 4;\n  exit;\n  s := 2;\n",
      // The last statement ends at the text's end, run or passed over.
      D + "  s := s + 1",
      D + "  s := q",
      D + "  n := s * 3;\n  if s = 0 then n := 2",
      D + "  if s = 1 then n := s + 2",
      D + "  while s < 4 do s := s + 1",
  };
  for (const String& Source : Sources) {
    // As in the test before, the pair is kept for two runs so that the second can be held to the
    // tree.
    TQ1Asking Read(true), Asking(false);
    for (int Run = 1; Run <= 2; ++Run) {
      std::vector<String> A, B;
      Read.Log.clear();
      Asking.Log.clear();
      const String Want = Q1MainRun(Read, Source, ltStatements, B);
      // Counted from here so that the token reader's run just above is not charged to the asking
      // program.
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(Q1MainRun(Asking, Source, ltStatements, A), Want) << Source;
      if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Source << "\n" << KxTokenReadKinds();
      EXPECT_EQ(A, B) << Source;
      EXPECT_EQ(Asking.Log, Read.Log) << Source;
    }
  }
}


// Runs Source with a host that answers three names, and adds the program's value and the number of
// times Counter was read. Made to fit where Q1MainRun fits, so it can be given to the same
// comparing functions.
String Q1ExprRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  // Starts at 0 for each run, so repeated runs of one source give the same numbers.
  int Reads = 0;
  const String Out = AnsweredOutcomeOf(P, Source, Listen, Lines, [&](const String& Name, Variant& V) {
    if (Cmp(Name, "HostN")) {
      V = 5;
      return true;
    }
    // Each read gives the next number, which makes the order of reading visible: "Counter * 10 +
    // Counter" is 1 * 10 + 2 = 12, while the operands read in the other order would give 21. A
    // read repeated by mistake also shows in the count.
    if (Cmp(Name, "Counter")) {
      V = ++Reads;
      return true;
    }
    if (Cmp(Name, "HostText")) {
      V = String("Grüße");
      return true;
    }
    // Tells that the host does not know the name, so the interpreter goes on and reports it as
    // undeclared, as for "Missing".
    return false;
  });
  String Value;
  // The value itself may refuse to become text. The class of that error then takes the value's
  // place, so such a script is still compared and does not end the test.
  try {
    Value = VarToStr(P.Value());
  } catch (Exception& E) {
    Value = String(E.ClassName());
  }
  return WithLastErrorLine(P, Out) + " value " + Value + " reads " + IntToStr(Reads);
}

// Scripts of one expression: both ways agree on value, error, place,
// stream position and name events (Counter counts its reads); the tree
// works out those marked, handing the evaluator nothing.
TEST_F(ReviewMainBlock, ExpressionScripts) {
  // Places count bytes of UTF-8: 'Grüße ✓' with its quotes is 9 characters but 13 bytes, hence
  // stream@13. "and" works out both sides, so Missing is refused at 13 although (1 = 2) is false
  // already. "HostN in [1, 5]" ends after HostN with 5, the stream standing past the word "in".
  // The nested Counter case is 1 * (2 + 3 * 4) = 14 with four reads.
  std::vector<std::tuple<String, String, bool>> Cases = {
      {"'Grüße ✓'", "= Grüße ✓ stream@13", true},
      {"Missing", "error 104 at 0 line -1: Undeclared identifier 'Missing' stream@7", true},
      {"   ", "error 103 at 3", true},
      {"{ only a comment }", "error 103 at 18", true},
      {"Counter * 10 + Counter", "= 12 stream@22 last -1 at -1 line -1:  value 12 reads 2", true},
      {"Counter * (Counter + (Counter * Counter))", "= 14 stream@41 last -1 at -1 line -1:  value 14 reads 4", true},
      {"Counter + Counter + Counter", "= 6 stream@27 last -1 at -1 line -1:  value 6 reads 3", true},
      {"2 * -Counter", "= -2", true},
      {"1 div 0", "EDivByZero: Division by zero at -1 stream@7", true},
      {"(1 = 2) and (Missing > 0)", "error 104 at 13", true},
      {"nil", "EVariantTypeCastError: Invalid variant type conversion at -1 stream@3", true},
      {"#65 + 'b'", "= Ab", true},
      {"$FF + 1", "= 256", true},
      {"Copy(HostText, 2, 3)", "= rü", true},
      {"Pos('ü', HostText)", "= 3", true},
      {"HostN in [1, 5]", "= 5 stream@8", true},
      {"HostN HostN", "error 110 at 11", true},
      {")", "error 103 at 0 line -1: Expression expected but ')' found", true},
      {"'unterminated", "error 103 at 0", true},
      {"1 + 2 {c} ", "= 3 stream@10", true},
      {"HostN.X", "error 109 at 6", true},
      {"HostN[1]", "error 176 at 8", true},
      {"IntToStr()", "error 182 at 10 line -1: Not enough actual parameters stream@10 last 182", true},
      {"IntToStr(1, 2)", "error 181 at 14", true},
      {"StrToInt('x')", "EConvertError: 'x' is not a valid integer value at 13 stream@13 last 6 at 13", true},
      {"High(Integer)", "error 104 at 5", true},
      {"'a' * 2", "error 53 at 7", true},
      {"not HostN", "= -6", true},
  };
  // Long scripts built around the limits of an expression, each starting from a single operand.
  // They are made by loops because the wanted places follow from their regular shape.
  String Right = "1", Left = "1", Flat = "1", Calls = "1", Mixed = "1", Right99 = "HostN";
  // The innermost 1 stands at 250 * 5 = 1250, with the closing brackets after it. The error at
  // 1351 is therefore at the 101st ')', once the expression is being closed and not while it is
  // opened.
  for (int I = 0; I < 250; ++I) Right = "1 + (" + Right + ")";
  // After 250 opening brackets and the 1 come groups of five characters, " + 1)". The error at
  // 1252 is the '+' of the 201st group: 251 + 200 * 5 + 1.
  for (int I = 0; I < 250; ++I) Left = "(" + Left + " + 1)";
  // Each " + Counter" is ten characters after the leading 1, so the '+' at 2002 is the 201st. The
  // 200 reads counted show that the additions before it were worked out before the refusal.
  for (int I = 0; I < 250; ++I) Flat += " + Counter";
  // Stays below the limits with 120 nested calls, each adding 1 to the starting 1, which gives
  // 121.
  for (int I = 0; I < 120; ++I) Calls = "Abs(" + Calls + " + 1)";
  // The 260 operators are 130 times "+ 2" and 130 times "* 1". That gives 1 + 130 * 2 = 261 and no
  // error, although there are more operators than in the refused row of additions.
  for (int I = 0; I < 260; ++I) Mixed += (I % 2 ? " * 1" : " + 2");
  // Ninety-nine levels pass. The name at the bottom is answered by the host, so the value is 99 +
  // 5 = 104.
  for (int I = 0; I < 99; ++I) Right99 = "1 + (" + Right99 + ")";
  Cases.emplace_back(Right, "error 8 at 1351", true);
  Cases.emplace_back(Left, "error 8 at 1252", true);
  Cases.emplace_back(Flat, "error 8 at 2002 line -1: Expression is too complex stream@2003 last -1 at -1 line -1:  value  reads 200", true);
  Cases.emplace_back(Calls, "= 121", true);
  Cases.emplace_back(Mixed, "= 261", true);
  Cases.emplace_back(Right99, "= 104", true);
  for (const auto& [Source, Want, Tree] : Cases) {
    const String Name = Source.substr(0, 40);
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Name.c_str(), Source, {ltNothing, ltAll}, Want.c_str(), false, Q1ExprRun);
    TKxInterpreterProgram P(nullptr);
    std::vector<String> L;
    // Taken after the comparison above, whose token reader may add to the list. If the two runs
    // below leave it unchanged, the program handed nothing to the token reader, not even on its
    // first run, which the checks on main blocks leave out.
    const String Kinds = KxTokenReadKinds();
    Q1ExprRun(P, Source, ltNothing, L);
    Q1ExprRun(P, Source, ltNothing, L);
    EXPECT_EQ(KxTokenReadKinds() == Kinds, Tree) << Name << "\n" << KxTokenReadKinds();
  }
}


// The host calling back into the program while its block runs: a routine
// called from the statement hook and from a host name's answer, and the
// program's routines and variables after a run that ended in an error.
TEST_F(ReviewMainBlock, HostCallsBack) {
  // Host is answered by calling F, which reads the s being built. On the first run s goes 1, 22,
  // 64, 148, as each pass adds 10 * 2 + s to s. The last statement divides by n - n, which is 0
  // whatever F has counted into n, so the run ends in an error after "Host := s".
  const String Source =
      "program M;\nvar s, n, i: Integer; t: string;\nfunction F(k: Integer): Integer;\nbegin\n  n := n + 1;\n  Result := k * 2 + s;\nend;\n"
      "begin\n  s := 1;\n  for i := 1 to 3 do begin\n    s := s + Host;\n    t := t + IntToStr(s);\n  end;\n  Host := s;\n  s := s div (n - n);\nend.";
  // Sets three handlers, runs the source, takes the handlers off, then calls F once more from
  // outside. Its text joins the outcome, the log of callbacks, the depth of the call stack and the
  // variables.
  auto Run = [&](TKxInterpreterProgram& P) {
    std::vector<String> Log;
    int Hooks = 0;
    // Tells that the hook is already at work. F has statements of its own, which call the hook
    // again; without this flag each such call could call F anew.
    bool In = false;
    P.SetOnStatement(TNotifyEvent([&](TObject*) {
      if (In) return;
      // Sets the flag back when the hook is left, even by an exception from CallFunction. A flag
      // left set would silence the hook for the rest of the run.
      struct TIn {
        bool& B;
        explicit TIn(bool& X) : B(X) { B = true; }
        ~TIn() { B = false; }
      } Guard(In);
      // F is called at every third statement, with the count as its argument, so each logged
      // result is different. The call also raises n in the middle of the block. The size of the
      // call stack is noted after F has returned, which shows whether its frame was taken off.
      if (++Hooks % 3 == 0) Log.push_back("hook F=" + VarToStr(P.CallFunction("F", nullptr, {Hooks})) + " frames " + IntToStr(P.GetFunStackCount()));
    }));
    P.SetOnGetValue(TKxInterpreterGetValue([&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
      if (!Cmp(Name, "Host")) return;
      // Runs a routine of the program while the program waits for this name in the middle of an
      // expression. The s on the left of "s + Host" has been read by then, and the run has to go
      // on from there undisturbed.
      V = P.CallFunction("F", nullptr, {10});
      Log.push_back("get Host=" + VarToStr(V));
      Done = true;
    }));
    P.SetOnSetValue(TKxInterpreterSetValue([&](TObject*, const String& Name, const Variant& V, TKxInterpreterArgs&, bool& Done) {
      // Notes whatever name comes here but takes the store of Host alone; others are left for the
      // interpreter to deal with.
      Log.push_back("set " + Name + "=" + VarToStr(V));
      Done = Cmp(Name, "Host");
    }));
    P.SetSource(Source);
    String Out = WithLastErrorLine(P, PlacedOutcomeOf(P));
    // The handlers hold references to Log, Hooks and In, which end with this lambda, while the
    // program is used again on the next pass. Taking them off here also keeps the call of F below
    // out of the log.
    P.SetOnStatement(TNotifyEvent());
    P.SetOnGetValue(TKxInterpreterGetValue());
    P.SetOnSetValue(TKxInterpreterSetValue());
    for (const String& L : Log) Out += " | " + L;
    // The run ended in an error, so this shows whether the frames were cleared on the way out.
    Out += " | after: frames " + IntToStr(P.GetFunStackCount());
    try {
      // The routines of a program whose run failed are called from outside. An error is written
      // into the text and not let through, so that it too is compared between the two ways.
      Out += " F(1)=" + VarToStr(P.CallFunction("F", nullptr, {1}));
    } catch (Exception& E) {
      Out += String(" F raised ") + E.ClassName() + " " + E.Message();
    }
    for (const char* Name : {"s", "n", "t"})
      if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), Name))
        Out += String(" ") + Name + "=" + VarToStr(V->Value);
    return Out;
  };
  TTokenRead R;
  TKxInterpreterProgram C(nullptr);
  // The second pass uses the same objects, so it starts after a failed run and after a call from
  // outside.
  for (int Pass = 1; Pass <= 2; ++Pass) {
    const String Want = Run(R);
    EXPECT_EQ(Run(C), Want) << Pass;
  }
}

// Texts that start otherwise than a program, run as before: a program
// header with faults, a bare block, declarations and a block, a unit; the
// unit class given a program's text and scripts of one expression.
TEST_F(ReviewMainBlock, OtherStarts) {
  // The places mark the word that was not expected: the "var" after a missing ';' is at 10, the
  // ';' in place of a name at 8. The text of declarations and a bare block runs through to 36, its
  // full length, with an empty value, while the unit gives the 4 that main returns.
  const std::pair<const char*, const char*> Cases[] = {
      {"program M\nvar s: Integer;\nbegin\n  s := 1;\nend.", "error 103 at 10 line 2: Error in unit 'M' on line 2 : ';' expected but 'var' found"},
      {"program ;\nbegin\nend.", "error 103 at 8 line -1: Identifier expected but ';' found"},
      {"program M;\nbegin\n  s := 1;\nend.", "error 104 at 19 line 3"},
      {"begin\n  s := 1;\nend.", "error 104 at 8 line -1"},
      {"var s: Integer;\nbegin\n  s := 3;\nend.", "=  stream@36"},
      {"unit U;\nvar s: Integer;\nfunction main: Integer;\nbegin\n  s := 4;\n  Result := s;\nend;\nend.", "= 4 stream@83"},
  };
  // Runs a text twice in the unit class and joins both outcomes with the place where the stream
  // stopped, so a second run that differs from the first shows as well.
  auto UnitRun = [](const String& Src, bool Read) {
    TKxInterpreterUnit U(nullptr);
    if (Read) KxSetTokenReading(U, true);
    String Out;
    for (int Pass = 0; Pass < 2; ++Pass) {
      U.SetSource(Src);
      try {
        U.Run();
        Out += "= " + VarToStr(U.Value());
      } catch (EKxInterpreterError& E) {
        Out += Format("error %d at %d line %d: %s", {E.ErrCode, E.ErrPos, E.ErrLine, E.Message()});
      } catch (Exception& E) {
        Out += String(E.ClassName()) + ": " + E.Message();
      }
      Out += " stream@" + IntToStr(static_cast<TKxInterpreterExpression&>(U).GetCurPos()) + "; ";
    }
    return Out;
  };
  for (const auto& [Src, Want] : Cases) {
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Src, Src, {ltNothing, ltStatements, ltAll}, Want, false, Q1MainRun);
    // Compares the unit class with itself, token-read and compiled; its outcome need not be that
    // of the program class on the line above.
    EXPECT_EQ(UnitRun(Src, false), UnitRun(Src, true)) << Src;
  }
  // The unit class does not know a program header and takes the word for the start of an
  // expression. Only the first 50 characters are compared, which ends the text within the refused
  // word.
  EXPECT_EQ(UnitRun(Cases[0].first, true).substr(0, 50), "error 103 at 0 line -1: Expression expected but 'p");
  // The empty text is here as well; whatever it gives, both ways must give the same.
  for (const char* Src : {"1 + 2 * 3", "IntToStr(7) + 'x'", "Missing + 1", ""}) EXPECT_EQ(UnitRun(Src, false), UnitRun(Src, true)) << Src;
}

// Only a text starting with the 8 characters "program " is a program:
// spaces, a comment or a byte order mark before it, or a line end or a tab
// after the word, make it an expression, refused where the word stands.
TEST_F(ReviewMainBlock, ProgramIsToldByItsFirstEightCharacters) {
  for (const char* Src : {"  program M;\nvar s: Integer;\nbegin\n  s := 1;\nend.", "{c} program M;\nvar s: Integer;\nbegin\n  s := 1;\nend.",
                          "program\nM;\nvar s: Integer;\nbegin\n  s := 1;\nend.", "program\tM;\nvar s: Integer;\nbegin\n  s := 1;\nend.",
                          "\xEF\xBB\xBFprogram M;\nvar s: Integer;\nbegin\n  s := 1;\nend."}) {
    TTokenRead R;
    TKxInterpreterProgram C(nullptr);
    // The cast gives the list one element type, as the two pointers would otherwise be of
    // different classes.
    for (TKxInterpreterProgram* P : {static_cast<TKxInterpreterProgram*>(&R), &C}) {
      P->SetSource(Src);
      // The first 9 characters are "error 103", so the code is pinned while the place, which
      // differs from text to text, is not.
      EXPECT_EQ(PlacedOutcomeOf(*P).substr(0, 9), "error 103") << Src;
    }
  }
}

// Fault: after Exit (or Break or Continue) at top level the text after the
// block's end is not checked: 'end junk' and 'end;' pass, where without the
// Exit they raise "'.' expected".
TEST_F(ReviewMainBlock, DISABLED_TextAfterTheEndCheckedAfterExit) {
  const std::pair<const char*, const char*> Cases[] = {
      {"program M;\nvar s: Integer;\nbegin\n  exit;\nend junk", "error 103 at 45 line 5: Error in unit 'M' on line 5 : '.' expected but 'junk' found"},
      {"program M;\nvar s: Integer;\nbegin\n  if True then break;\nend;", "error 103 at 58 line 5: Error in unit 'M' on line 5 : '.' expected but ';' found"},
  };
  for (const auto& [Src, Want] : Cases) {
    TTokenRead R;
    TKxInterpreterProgram C(nullptr);
    for (TKxInterpreterProgram* P : {static_cast<TKxInterpreterProgram*>(&R), &C}) {
      P->SetSource(Src);
      EXPECT_EQ(PlacedOutcomeOf(*P), Want) << Src;
    }
  }
}

// Scripts of one expression, both ways: the expression ends before a token
// that cannot go on with it (a ')' after it is left, as 'in' is); an
// operator where an operand belongs says so (it gave "Internal interpreter
// error: " with nothing after it).
TEST_F(ReviewMainBlock, ExpressionScriptsRefuseBadText) {
  for (bool Read : {true, false}) {
    // Both ways share this body. The three texts run on one object in turn, so a refused
    // expression also has to leave the object fit for the next.
    std::unique_ptr<TKxInterpreterProgram> P(Read ? new TTokenRead : new TKxInterpreterProgram(nullptr));
    P->SetSource("1 + 2 )");
    EXPECT_EQ(PlacedOutcomeOf(*P), "= 3") << "token-read " << Read;
    P->SetSource("2 * * 3");
    // Place 4 is the second '*', the sign standing where an operand belongs, and not the first
    // one, which is in order.
    EXPECT_EQ(PlacedOutcomeOf(*P), "error 103 at 4 line -1: Expression expected but '*' found") << "token-read " << Read;
    P->SetSource("1 + * 2");
    EXPECT_EQ(PlacedOutcomeOf(*P), "error 103 at 4 line -1: Expression expected but '*' found") << "token-read " << Read;
  }
  // The same in routine bodies and a main block, compiled or not.
  for (const char* Body : {"Result := 1 + * 2;", "Result := 2 * * 3;", "Result := (4 - = 1);", "if 1 < * 2 then Result := 5;"}) {
    TTokenRead Read;
    const String Source = String("unit M;\nfunction main: Integer;\nbegin\n  ") + Body + "\nend;\nend.";
    EXPECT_EQ(ExpectCompiledAgrees(Read, Source, "", -1).substr(0, 9), "error 103") << Body;
    // A main block has no function result, so Result is declared as a plain variable here and the
    // same bodies fit both frames.
    const String Main = String("program M;\nvar Result: Integer;\nbegin\n  ") + Body + "\nend.";
    TTokenRead ReadMain;
    TKxInterpreterProgram Compiled(nullptr);
    ReadMain.SetSource(Main);
    Compiled.SetSource(Main);
    const String Want = PlacedOutcomeOf(ReadMain);
    EXPECT_EQ(Want.substr(0, 9), "error 103") << Body;
    EXPECT_EQ(PlacedOutcomeOf(Compiled), Want) << Body;
    // The second run of the same object: a refusal has to be repeated with the same text and not
    // be lost once the program has been worked through.
    EXPECT_EQ(PlacedOutcomeOf(Compiled), Want) << Body;
  }
}

// One program text whose used unit differs between program objects: what
// one object compiled does not decide what the other's names are.
TEST_F(ReviewMainBlock, SameTextOtherUnits) {
  // X, Y and Z come from the unit, so this text alone does not settle what they are. The five
  // units make X an Integer, a string, a Double or leave it out, and make Z a procedure or
  // function taking its argument by var or by value.
  const String Source = "program M;\nuses U;\nvar s: Integer; t: string;\nbegin\n  X := 3;\n  t := IntToStr(X) + '/' + Y;\n  Z(s);\nend.";
  const String Units[] = {
      "unit U;\nvar X: Integer; Y: string;\nprocedure Z(var k: Integer);\nbegin\n  k := k + X;\nend;\nend.",
      "unit U;\nvar X: string; Y: string;\nprocedure Z(k: Integer);\nbegin\n  Y := Y + '!';\nend;\nend.",
      "unit U;\nvar Y, X: Double;\nprocedure Z(var k: Integer);\nbegin\n  k := 7;\nend;\nend.",
      "unit U;\nvar Y: string;\nprocedure Z(var k: Integer);\nbegin\n  k := 7;\nend;\nend.",
      "unit U;\nvar X: Integer; Y: string;\nfunction Z(var k: Integer): Integer;\nbegin\n  k := k - 1;\n  Result := 0;\nend;\nend.",
  };
  // The text holds the variables as well, since Z may change s or leave it alone without any error
  // to tell the difference.
  auto Run = [&](TUnitsProgram& P) {
    P.SetSource(Source);
    String Out = WithLastErrorLine(P, PlacedOutcomeOf(P));
    for (const char* Name : {"s", "t", "X", "Y"})
      if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), Name))
        Out += String(" ") + Name + "=" + VarToStr(V->Value);
    return Out;
  };
  // One program of each kind for each unit, all kept alive together, so that whatever is shared
  // between objects for the same text is in use by all of them.
  std::vector<std::unique_ptr<TUnitsProgram>> Compiled, Read;
  for (const String& U : Units) {
    Compiled.emplace_back(new TUnitsProgram({{"U", U}}));
    Read.emplace_back(new TUnitsProgram({{"U", U}}));
    KxSetTokenReading(*Read.back(), true);
  }
  // The programs take turns within each pass, so between two runs of one object the same text has
  // run with the other units. Three passes let each object return to its own unit twice.
  for (int Pass = 0; Pass < 3; ++Pass)
    for (size_t I = 0; I < Compiled.size(); ++I) {
      const String Want = Run(*Read[I]);
      EXPECT_EQ(Run(*Compiled[I]), Want) << "unit " << I << " pass " << Pass;
    }
  // The same with plain programs, the unit's names given by the host.
  const String Plain = "program M;\nvar s: Integer;\nbegin\n  s := 2;\n  X := s + 1;\n  s := X * 2;\nend.";
  // Kind says how the host treats X: 0 does not know it, 1 answers 40, 2 answers the string "4".
  // The handlers are taken off at the end because they refer to Kind, which ends with the call.
  auto HostRun = [&](TKxInterpreterProgram& P, int Kind) {
    P.SetOnGetValue(TKxInterpreterGetValue([&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
      if (Kind == 0 || !Cmp(Name, "X")) return;
      V = Kind == 1 ? Variant(40) : Variant(String("4"));
      Done = true;
    }));
    P.SetOnSetValue(TKxInterpreterSetValue([&](TObject*, const String& Name, const Variant&, TKxInterpreterArgs&, bool& Done) {
      // The store of X is accepted and dropped. For kind 1, "X := s + 1" therefore does not show
      // in the next read, and s becomes 40 * 2 = 80.
      Done = Kind != 0 && Cmp(Name, "X");
    }));
    P.SetSource(Plain);
    String Out = WithLastErrorLine(P, PlacedOutcomeOf(P));
    P.SetOnGetValue(TKxInterpreterGetValue());
    P.SetOnSetValue(TKxInterpreterSetValue());
    return Out;
  };
  TTokenRead R;
  TKxInterpreterProgram C(nullptr);
  // One object runs the same text while the host's answers change in type and come and go, and
  // kinds 1 and 0 return later. What was found out about X on one run must not be taken as settled
  // for the next.
  for (int Kind : {1, 0, 2, 1, 0}) {
    const String Want = HostRun(R, Kind);
    EXPECT_EQ(HostRun(C, Kind), Want) << Kind;
  }
  // Parsed into tokens before the run.
  for (const char* Src : {"program M;\nvar s: Integer;\nbegin\n  s := 5;\n  s := s * s;\nend.", "2 + 3 * 4"}) {
    TTokenRead RP;
    TKxInterpreterProgram CP(nullptr);
    for (TKxInterpreterProgram* P : {static_cast<TKxInterpreterProgram*>(&RP), &CP}) {
      P->SetSource(Src);
      // Parse is called before the first run here, where the tests above go straight to running.
      // The runs after it have to give what the token reader gives, twice.
      P->Parse();
    }
    for (int Pass = 0; Pass < 2; ++Pass) EXPECT_EQ(PlacedOutcomeOf(CP), PlacedOutcomeOf(RP)) << Src;
  }
}


namespace {

// Descendants answering a program's own names their own ways: GetValue
// answers s, SetValue takes stores of n, FindScriptVar gives a variable of
// its own for Extra and for t, DoOnStatement counts; Ahead says which
// names it answers first.
class TQ1Own : public TKxInterpreterProgram {
 public:
  // Fills the two variables once, when the object is made. Nothing here sets them back, so what a
  // script stores in them is still there on the next run of the same object.
  explicit TQ1Own(bool Read) : TKxInterpreterProgram(nullptr) {
    if (Read) KxSetTokenReading(*this, true);
    Extra.Identifier = "Extra";
    Extra.Value = 40;
    OwnT.Identifier = "t";
    OwnT.Value = String("own");
  }
  std::vector<String> Log;
  // FindScriptVar gives out pointers to these members, so they live exactly as long as the program
  // object that uses them. They are not among the variables the program declares, which is why
  // their values are added to the compared text separately.
  TKxInterpreterVar Extra, OwnT;
  // The place goes into each log entry, so the logs of the two ways differ if a name is asked for
  // at another point of the text.
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  // Answers s with 99 whatever the program stored in its own s. The test on Args.Obj keeps this to
  // bare names: a member called s of some object goes on to the base class.
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Identifier + Here());
    if (!Args.Obj && Cmp(Identifier, "s")) {
      Value = 99;
      return true;
    }
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
  // Reports a store of n as done without keeping the value, so n holds no trace of it through this
  // path; the log does.
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "=" + VarToStr(Value) + Here());
    if (!Args.Obj && Cmp(Identifier, "n")) return true;
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
  // Both names are given the descendant's variables even where the program declares a t of its
  // own. Other names go on to the base class after being logged.
  TKxInterpreterVar* FindScriptVar(const String& Identifier) override {
    Log.push_back("var " + Identifier + Here());
    if (Cmp(Identifier, "Extra")) return &Extra;
    if (Cmp(Identifier, "t")) return &OwnT;
    return TKxInterpreterProgram::FindScriptVar(Identifier);
  }
  // Logged among the name questions, which fixes their order against the statements and not just
  // among themselves.
  void DoOnStatement() override {
    Log.push_back("stmt" + Here());
    TKxInterpreterProgram::DoOnStatement();
  }
};

// Adds to TQ1Own the answers given before the usual lookup. NameAhead and AheadVar name the same
// single variable, Extra, and have to stay in step: a name announced by the first needs a variable
// from the second.
class TQ1Ahead : public TQ1Own {
 public:
  using TQ1Own::TQ1Own;

 protected:
  bool NamesAhead() override { return true; }
  bool NameAhead(const String& Identifier, bool) override { return Cmp(Identifier, "Extra"); }
  TKxInterpreterVar* AheadVar(const String& Identifier) override { return Cmp(Identifier, "Extra") ? &Extra : nullptr; }
};

// Runs one source twice in a token-reading and in a compiled object of class T, and compares
// outcome, the descendant's own variables, traces and logs. A template because T has to be made as
// its own class for the overrides to work.
template <class T>
void Q1ExpectOwnAgrees(const char* Source) {
  // Kept for both passes on purpose: the second starts with the Extra and t that the first left,
  // equally in both objects.
  T Read(true), Run(false);
  for (int Pass = 1; Pass <= 2; ++Pass) {
    Read.Log.clear();
    Run.Log.clear();
    std::vector<String> A, B;
    // The descendant's variables are added by hand, as Q1MainRun looks only among the program's
    // global variables.
    const String Want = Q1MainRun(Read, Source, ltStatements, B) + " Extra=" + VarToStr(Read.Extra.Value) + " ownt=" + VarToStr(Read.OwnT.Value);
    EXPECT_EQ(Q1MainRun(Run, Source, ltStatements, A) + " Extra=" + VarToStr(Run.Extra.Value) + " ownt=" + VarToStr(Run.OwnT.Value), Want) << Source;
    EXPECT_EQ(A, B) << Source;
    EXPECT_EQ(Run.Log, Read.Log) << Source;
  }
}

}  // namespace

TEST_F(ReviewMainBlock, DescendantsOwnNames) {
  // The texts read and store the names the descendant answers in plain statements, as var
  // arguments, in a loop and from a routine. A var argument needs a variable to refer to, so P(s),
  // P(n) and P(Extra) ask more than a read would.
  const char* Sources[] = {
      "program M;\nvar s, n: Integer; t: string;\nbegin\n  s := 1;\n  n := s + 1;\n  t := IntToStr(s) + IntToStr(n);\nend.",
      "program M;\nvar s, n: Integer; t: string;\nprocedure P(var x: Integer);\nbegin\n  x := x + 1;\nend;\n"
      "begin\n  s := 1;\n  P(s);\n  P(n);\n  Extra := Extra + s;\n  P(Extra);\n  t := t + IntToStr(Extra);\nend.",
      "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  for i := 1 to 3 do begin\n    n := n + i;\n    Extra := Extra + i;\n  end;\n  t := IntToStr(n);\nend.",
      "program M;\nvar s, n, i: Integer; t: string;\nfunction F: Integer;\nbegin\n  Result := s + Extra;\nend;\nbegin\n  s := F;\n  t := IntToStr(F);\nend.",
  };
  for (const char* Source : Sources) {
    // Each text goes through both classes, so names answered ahead and names answered in the usual
    // order are held to the same agreement.
    Q1ExpectOwnAgrees<TQ1Own>(Source);
    Q1ExpectOwnAgrees<TQ1Ahead>(Source);
  }
}


// One program object, one program text, the used unit's text changed by
// the host between runs.
TEST_F(ReviewMainBlock, UnitChangedBetweenRuns) {
  const String Source = "program M;\nuses U;\nvar s: Integer; t: string;\nbegin\n  X := 3;\n  t := IntToStr(X) + '/' + Y;\n  Z(s);\n  s := s + 1;\nend.";
  // The fourth unit puts A, B and C before X, so X is no longer where it was, and its Z takes the
  // argument by value. From s = 0 the first unit gives 3 + 1 = 4, the second 10 + 1 = 11, the
  // fourth 0 + 1 = 1. The third has no X. The last is the first again, a return to a text seen
  // before.
  const String Units[] = {
      "unit U;\nvar X: Integer; Y: string;\nprocedure Z(var k: Integer);\nbegin\n  k := k + X;\nend;\nend.",
      "unit U;\nvar Y: string; X: Double;\nprocedure Z(var k: Integer);\nbegin\n  k := k + 10;\nend;\nend.",
      "unit U;\nvar Y: string;\nprocedure Z(var k: Integer);\nbegin\n  k := 7;\nend;\nend.",
      "unit U;\nvar A, B, C, X: Integer; Y: string;\nfunction Z(k: Integer): Integer;\nbegin\n  Result := 0;\nend;\nend.",
      "unit U;\nvar X: Integer; Y: string;\nprocedure Z(var k: Integer);\nbegin\n  k := k + X;\nend;\nend.",
  };
  // Gives the program a new answer for the unit's text, then runs it. Other unit names are left
  // unanswered.
  auto Run = [&](TKxInterpreterProgram& P, const String& U, bool NewSource) {
    P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([&](const String& Name, String& Src, bool& Done) {
      if (!Cmp(Name, "U")) return;
      Src = U;
      Done = true;
    }));
    // Without this call nothing tells the program that something has changed; it has to find out
    // from the unit's text itself.
    if (NewSource) P.SetSource(Source);
    String Out = WithLastErrorLine(P, PlacedOutcomeOf(P));
    for (const char* Name : {"s", "t", "X", "Y"})
      if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), Name))
        Out += String(" ") + Name + "=" + VarToStr(V->Value);
    return Out;
  };
  // Goes through all units twice with the source set before each run, then with new objects that
  // got it once. The second way is the harder one, as code built for one unit is still at hand
  // when the next arrives.
  for (bool NewSource : {true, false}) {
    TTokenRead R;
    TKxInterpreterProgram C(nullptr);
    R.SetSource(Source);
    C.SetSource(Source);
    for (int Pass = 0; Pass < 2; ++Pass)
      for (const String& U : Units) {
        const String Want = Run(R, U, NewSource);
        EXPECT_EQ(Run(C, U, NewSource), Want) << U << " set again " << NewSource;
      }
  }
}


// Line ends of other systems, a byte order mark, tabs, comments holding
// 'end.', text in other scripts, and names written in them.
TEST_F(ReviewMainBlock, TextForms) {
  // Nothing is wanted of these by number; the two ways are compared with each other. The line ends
  // and tabs test how lines and places are counted, the "end." inside comments and a string must
  // not end the block, and the texts in other scripts mix characters of one to four bytes with
  // indexing, Copy and Length.
  const String Sources[] = {
      "program M;\r\nvar s: Integer;\r\nbegin\r\n  s := 1;\r\n  s := s div 0;\r\nend.",
      "program M;\r\nvar s: Integer;\r\nbegin\r\n  s := 1;\r\nend",
      "program M;\rvar s: Integer;\rbegin\r  s := 1;\r  q := 2;\rend.",
      "\xEF\xBB\xBFprogram M;\nvar s: Integer;\nbegin\n  s := 1;\nend.",
      "program M;\nvar s: Integer;\nbegin\n\ts := 1;\n\tif s = 1 then\n\t\ts := 2;\n\tq := 1;\nend.",
      "program M;\nvar s: Integer; t: string;\nbegin\n  { end. }\n  s := 1; // end.\n  (* end. *)\n  t := 'end.';\n  s := s + 1;\nend.",
      "program M;\nvar s: Integer; t: string;\nbegin\n  t := 'مرحبا שלום 😀';\n  s := Length(t);\n  t := t + Copy(t, 1, 4);\n  q := 1;\nend.",
      "program M;\nvar s: Integer; t: string;\nbegin\n  t := 'ü😀';\n  t[1] := 'x';\n  s := Ord(t[2]);\nend.",
      "program M;\nvar s: Integer; t: string;\nbegin\n  t := 'ab';\n  t := t + #$E9 + #233;\n  s := Length(t);\nend.",
      "program M;\nvar größe: Integer;\nbegin\n  größe := 1;\nend.",
      "program M;\nvar s: Integer; t: string;\nbegin\n  t := 'a' + 'ü';\n  s := Pos('ü', t);\n  t := UpperCase(t) + LowerCase('ÄB');\n  s := s + 'x';\nend.",
  };
  for (const String& Src : Sources) {
    ExpectBothWaysAgree<TTokenRead, TListenTo>("text", Src, {ltNothing, ltStatements, ltAll}, "", false, Q1MainRun);
    TTokenRead R;
    std::vector<String> L;
    // The cases share the name "text", so after a failure the source itself is printed with what
    // the token reader gives.
    if (HasFailure()) ADD_FAILURE() << Src << "\n token read gives: " << Q1MainRun(R, Src, ltNothing, L);
  }
}

// Host code the block calls replaces the adapter (and frees the one in use)
// while the block runs.
TEST_F(ReviewMainBlock, AdapterReplacedDuringTheBlock) {
  // Swap is read on the second pass, so the loop has run a whole pass with the first adapter and
  // goes on with another. The call of F right after it makes the block look for a routine again at
  // once.
  const String Source =
      "program M;\nvar s, i: Integer; t: string;\nfunction F(k: Integer): Integer;\nbegin\n  Result := k + 1;\nend;\n"
      "begin\n  s := 0;\n  for i := 1 to 4 do begin\n    if i = 2 then s := s + Swap;\n    s := F(s);\n    t := t + IntToStr(s);\n  end;\nend.";
  // Runs the source with a host that swaps the adapter when asked for Swap, and returns the
  // outcome with t, which gathers s from each pass that was completed.
  auto Run = [&](TKxInterpreterProgram& P) {
    std::vector<std::unique_ptr<TKxInterpreterAdapter>> Gone;
    P.SetOnGetValue(TKxInterpreterGetValue([&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
      if (!Cmp(Name, "Swap")) return;
      // The adapter in use passes to Gone, the new one is set, and clearing Gone frees the old
      // one. All this happens while the block and the expression that asked are still running, so
      // neither may go back to the old adapter after the answer.
      Gone.emplace_back(P.GetAdapter());
      P.SetAdapter(new TKxInterpreterAdapter(&P));
      Gone.clear();
      V = 100;
      Done = true;
    }));
    P.SetSource(Source);
    String Out = WithLastErrorLine(P, PlacedOutcomeOf(P));
    // The handler refers to Gone and P, and Gone ends here, so it must not stay set for the next
    // pass.
    P.SetOnGetValue(TKxInterpreterGetValue());
    if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), "t")) Out += " t=" + VarToStr(V->Value);
    return Out;
  };
  TTokenRead R;
  TKxInterpreterProgram C(nullptr);
  // The second pass begins with the adapter that the first one put in place.
  for (int Pass = 0; Pass < 2; ++Pass) {
    const String Want = Run(R);
    EXPECT_EQ(Run(C), Want);
  }
}


// Programs of their own on two threads at once, the same texts in each,
// with a descendant among them.
TEST_F(ReviewMainBlock, Threads) {
  // A program with a routine, a loop and caught exceptions, an expression with a host name, and a
  // program that ends dividing by zero. Together they take the threads through running, asking and
  // failing.
  const String Sources[] = {
      "program M;\nvar s, i: Integer; t: string;\nfunction F(k: Integer): Integer;\nbegin\n  Result := k * 2;\nend;\n"
      "begin\n  s := 0;\n  for i := 1 to 200 do begin\n    s := s + F(i);\n    try\n      if i mod 50 = 0 then raise Exception.Create('x');\n    except\n      on E: Exception do t := t + E.Message;\n    end;\n  end;\nend.",
      "HostN * 2 + Length('abc')",
      "program M;\nvar s: Integer;\nbegin\n  s := 1;\n  s := s div (s - 1);\nend.",
  };
  // The measure is worked out by token readers before a thread starts, so it does not depend on
  // what the threads do.
  std::vector<String> Want;
  for (const String& S : Sources) {
    TTokenRead R;
    std::vector<String> L;
    Want.push_back(Q1ExprRun(R, S, ltNothing, L));
  }
  // Each thread makes its own program and fills its own vector, so the test itself shares nothing
  // that is written to; Sources is only read. What remains shared is the interpreter's own common
  // data.
  auto Run = [&](int Which, std::vector<String>* Got) {
    std::unique_ptr<TKxInterpreterProgram> P(Which ? new TQ1Asking(false) : new TKxInterpreterProgram(nullptr));
    for (int Pass = 0; Pass < 30; ++Pass)
      for (const String& S : Sources) {
        std::vector<String> L;
        Got->push_back(Q1ExprRun(*P, S, ltNothing, L));
      }
  };
  std::vector<String> A, B, C;
  // Two threads use the plain program and one the descendant, so the same texts are met both by
  // equal and by different classes at the same time.
  std::thread T0(Run, 0, &A), T1(Run, 1, &B), T2(Run, 0, &C);
  T0.join();
  T1.join();
  T2.join();
  for (const std::vector<String>* Got : {&A, &B, &C})
    for (size_t I = 0; I < Got->size(); ++I) EXPECT_EQ((*Got)[I], Want[I % Want.size()]) << I;
}


namespace {
// Hands the owner of the running program to Q1OwnerOf, which is a plain function and has no other
// way to get at it. As a single global it serves one run at a time.
TComponent* Q1OwnerObject = nullptr;
void Q1OwnerOf(Variant& V, TKxInterpreterArgs&) { V = O2V(Q1OwnerObject); }
}  // namespace

// Source run in a program owned by a component that Q1Owner gives the
// script: the outcome, the owner freed after.
String Q1OwnedOutcome(const char* Source, bool TokenRead) {
  // The program is made with Owner as its owner and so is freed along with it. That is why P is a
  // bare pointer and is not deleted here.
  auto* Owner = new TComponent(nullptr);
  auto* P = new TKxInterpreterProgram(Owner);
  if (TokenRead) KxSetTokenReading(*P, true);
  Q1OwnerObject = Owner;
  P->SetSource(Source);
  const String Got = PlacedOutcomeOf(*P);
  // Cleared before the owner is deleted, so Q1Owner cannot give a script a freed component. Got
  // holds the outcome as text by then and needs neither object.
  Q1OwnerObject = nullptr;
  delete Owner;
  return Got;
}

void Q1RegisterOwner() {
  member_sites::RegisterHostUnits();
  // A static set once in the process: the two tests that call this share the global adapter, and
  // Q1Owner is added to it a single time.
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "Q1Owner", Q1OwnerOf, 0, {}, varObject());
    return true;
  }();
  (void)Registered;
}

// A routine the block calls freeing the component that owns the
// interpreter is refused.
TEST_F(ReviewMainBlock, RoutineOfTheBlockFreeingTheOwnerIsRefused) {
  Q1RegisterOwner();
  // The script catches the refusal and keeps its message in t, so the value shows which way it
  // went: 'freed' would mean that Free had returned.
  const char* Source =
      "program M;\nvar t: string;\nprocedure P;\nbegin\n  Q1Owner.Free;\nend;\nbegin\n  try\n    P;\n    t := 'freed';\n  except\n"
      "    on E: Exception do t := E.Message;\n  end;\nend.";
  // Run compiled first and token-read after it, with an owner of its own for each run.
  for (bool TokenRead : {false, true})
    EXPECT_EQ(Q1OwnedOutcome(Source, TokenRead), "= Cannot free TComponent while a script of an interpreter it holds runs")
        << "token-read " << TokenRead;
}

// The block itself, or a script of one expression, freeing the component
// that owns the interpreter is refused, as from a routine: the interpreter
// counts itself running there too (it freed itself under the running
// script before).
TEST_F(ReviewMainBlock, BlockFreeingTheOwnerIsRefused) {
  Q1RegisterOwner();
  const char* Block =
      "program M;\nvar t: string;\nbegin\n  try\n    Q1Owner.Free;\n    t := 'freed';\n  except\n    on E: Exception do t := E.Message;\n  end;\nend.";
  for (bool TokenRead : {false, true}) {
    EXPECT_EQ(Q1OwnedOutcome(Block, TokenRead), "= Cannot free TComponent while a script of an interpreter it holds runs")
        << "token-read " << TokenRead;
    // A script of one expression has no handler, so the refusal comes out as the outcome itself
    // with its class before the message. The 48 characters compared end after "while ".
    EXPECT_EQ(Q1OwnedOutcome("Q1Owner.Free", TokenRead).substr(0, 48), "EInvalidOperation: Cannot free TComponent while ")
        << "token-read " << TokenRead;
  }
}


// A host answer calling a routine of the program run before, while a
// script of one expression runs: the expression replaced the program, so
// the routine is not found (it used to compile the expression's text as a
// unit: "'unit' expected but 'Host' found").
TEST_F(ReviewMainBlock, RoutineOfAReplacedProgramCalledWhileAnExpressionRuns) {
  // This program is run first, so that F is known to the object before the expression takes its
  // place.
  const String Prog = "program M;\nvar s: Integer;\nfunction F(k: Integer): Integer;\nbegin\n  s := s + 1;\n  Result := k * 3;\nend;\nbegin\n  s := 10;\nend.";
  for (bool Read : {true, false}) {
    std::unique_ptr<TKxInterpreterProgram> P(Read ? new TTokenRead : new TKxInterpreterProgram(nullptr));
    P->SetSource(Prog);
    EXPECT_EQ(PlacedOutcomeOf(*P), "= 10");
    P->SetOnGetValue(TKxInterpreterGetValue([&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
      if (!Cmp(Name, "Host")) return;
      // Called while "Host + 1" is being worked out. F is not found, and the error leaves through
      // this handler into the expression's outcome as error 104.
      V = P->CallFunction("F", nullptr, {4});
      Done = true;
    }));
    P->SetSource("Host + 1");
    EXPECT_EQ(PlacedOutcomeOf(*P).substr(0, 9), "error 104") << "token-read " << Read;
    // The handler refers to P and is taken off while P still exists.
    P->SetOnGetValue(TKxInterpreterGetValue());
  }
}


// Nesting at the interpreter's limits in the block, and recursion from it.
TEST_F(ReviewMainBlock, NestingLimits) {
  // The text before the inner blocks is 33 characters and each "begin " has 6. The error at 12033
  // = 33 + 2000 * 6 is at the 2001st of them, so 2000 inner blocks are taken and the next is
  // refused.
  String Begins = "program M;\nvar s: Integer;\nbegin\n";
  for (int I = 0; I < 2001; ++I) Begins += "begin ";
  Begins += "s := 7;";
  for (int I = 0; I < 2001; ++I) Begins += " end;";
  Begins += "\nend.";
  // Ifs without blocks are nested 1500 deep and pass. stream@21057 is the full length of the text:
  // 45 characters, 1500 times 14, and 12 at the end.
  String Ifs = "program M;\nvar s: Integer;\nbegin\n  s := 1;\n  ";
  for (int I = 0; I < 1500; ++I) Ifs += "if s > 0 then ";
  Ifs += "s := 2;\nend.";
  auto Rec = [](int N) {
    return "program M;\nvar s: Integer;\nprocedure R(k: Integer);\nbegin\n  s := s + 1;\n  if k > 0 then R(k - 1);\nend;\nbegin\n  s := 0;\n  R(" +
           IntToStr(N) + ");\nend.";
  };
  const std::pair<String, const char*> Cases[] = {
      {Begins, "error 8 at 12033 line 4"},
      {Ifs, "= 2 stream@21057"},
      {Rec(199), "= 200 "},
      {Rec(201), "error 2 at 96 line 6: Error in unit 'M' on line 6 : Internal interpreter error: calls and statements nest more than 200 deep"},
  };
  // The wanted text is also the name of the case. The runs listen to nothing or to statements, so
  // the limits have to hold at the same place with a statement hook set.
  for (const auto& [Source, Want] : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Want, Source, {ltNothing, ltStatements}, Want, false, Q1MainRun);
}

}  // namespace kxtest
