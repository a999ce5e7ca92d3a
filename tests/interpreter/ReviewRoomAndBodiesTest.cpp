// Malformed statement lists of every kind and statements at the bottom of
// recursions that use up the evaluator's room, run compiled and by the
// token reader: both give the same value or error (code, message, place,
// line), last error, stream position, hook and name-event traces and host
// calls, also where a script handler catches the error and the run goes on.
#include <cstdint>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Collects what scripts pass to RvMark, in call order. It is one buffer for the whole test
// program, shared by the token reader's runs and the compiled ones, so it has to be emptied before
// a run; otherwise the second engine's outcome would also carry the first engine's marks and never
// match.
String ReviewRoomBodiesMarks;

// Host routine behind the script name RvMark. It leaves the result Variant untouched and only
// appends its argument and a comma, so RvMark(1) followed by RvMark(20 + 2) leaves "1,22,". The
// comma keeps marks 1 and 2 apart from a single mark 12.
void ReviewRoomBodiesMark(Variant&, TKxInterpreterArgs& Args) {
  ReviewRoomBodiesMarks += IntToStr(Args.Values[0].AsInteger()) + ",";
}

// Makes RvMark known to scripts. The three tests that use ExpectReviewRoomBodiesCases all come
// through here, in whatever order or selection they run, so it has to stand being called
// repeatedly.
void ReviewRoomBodiesRegister() {
  RegisterTestBindings();
  // A function-local static is initialised on the first call only, so the lambda adds RvMark to
  // the global adapter once per process. Called directly instead, AddFunction would run again for
  // each test.
  static bool Done = [] {
    GlobalKxInterpreterAdapter()->AddFunction("RvHost", "RvMark", ReviewRoomBodiesMark, 1, {varInteger}, 0);
    return true;
  }();
  (void)Done;
}

// Runner handed to ExpectUnitCasesAgree. It packs what can be observed of one run into a string,
// so two engines agree exactly when their strings are equal; the listener's lines go back through
// Lines instead of into the text. Anything new that the engines must agree on belongs in this
// string.
String ReviewRoomBodiesRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                           std::vector<String>& Lines) {
  ReviewRoomBodiesMarks = "";
  // This call performs the run. The last error, the value and the marks read below are what it
  // leaves behind, so they have to be read after it.
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // The last error is added whether or not the outcome itself is an error, so an error that a
  // script handler swallowed is still compared by code, position, line and message. A null pointer
  // adds nothing.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value()) + " marks " + ReviewRoomBodiesMarks;
}

// Declarations put before each case's own text. Each routine marks in a hundred of its own, so the
// mark list shows which calls ran and in what order: RvTwo(3) adds "103,", RvText "300,", RvHalf
// "400,", and RvNext adds 200 plus the new G, so "201," after G := 0. Cases that use RvNext set G
// to 0 first, because its result and its mark both depend on what G held.
const char* const ReviewRoomBodiesDecls =
    "unit R;\nvar G: Integer;\n"
    "function RvTwo(n: Integer): Integer;\nbegin\n  RvMark(100 + n);\n  Result := n;\nend;\n"
    "function RvNext: Integer;\nbegin\n  G := G + 1;\n  RvMark(200 + G);\n  Result := G;\nend;\n"
    "function RvHalf: Double;\nbegin\n  RvMark(400);\n  Result := 1.5;\nend;\n"
    "function RvText: string;\nbegin\n  RvMark(300);\n  Result := 'x';\nend;\n";

// Registration comes before the cases run, since both their texts and the shared declarations call
// RvMark.
void ExpectReviewRoomBodiesCases(std::initializer_list<TBothWaysCase> Cases) {
  ReviewRoomBodiesRegister();
  ExpectUnitCasesAgree(ReviewRoomBodiesDecls, Cases, ReviewRoomBodiesRun);
}

}  // namespace

// Each row gives a name, the script and the start of the expected outcome: "error 103" where the
// stray token's error leaves main, "= " and main's result where a handler caught it or the token
// was never reached. Rows come in contrasting pairs: a try part holding a stray 5 gives "= n" in a
// branch, loop body, case arm or on clause that does not run, but error 103 in a case arm that is
// taken.
TEST(ReviewRoomAndBodies, StrayTokensInEveryKindOfList) {
  // The rows with exit, break, continue or a raise before the stray token fix which event wins. In
  // the first exit row Result is 'a' when exit runs, yet the 5 behind it raises while the try part
  // is being left, so the outer handler sets 'o' and main returns that. After raise
  // Exception.Create('lost') the message that arrives is "'finally' expected but '5' found", not
  // 'lost', and it names finally even though that try ends in except.
  ExpectReviewRoomBodiesCases({
      {"repeat list", "function main: string;\nbegin\n  RvMark(1);\n  repeat RvMark(2); 5 until True;\nend;", "error 103", true},
      {"case else list", "function main: string;\nbegin\n  case 1 of 2: RvMark(1); else RvMark(2); 5 end;\nend;", "error 103", true},
      {"case arm block", "function main: string;\nbegin\n  case 1 of 1: begin RvMark(1); 5 end; end;\n  RvMark(2);\nend;", "error 103", true},
      {"on clause list", "function main: string;\nbegin\n  try raise Exception.Create('e'); except on E: Exception do RvMark(1); 5 end;\nend;", "error 103", true},
      {"on clause else list", "function main: string;\nbegin\n  try raise Exception.Create('e'); except on E: EConvertError do RvMark(1); else RvMark(2); 5 end;\nend;", "error 103", true},
      {"after exit in a try part, caught outside",
       "function main: string;\nbegin\n  Result := 'a';\n  try\n    try RvMark(1); exit; 5 finally RvMark(2) end;\n  except\n    RvMark(3);\n    Result := 'o';\n  end;\n  RvMark(4);\nend;", "= o", true},
      {"after break in a try part, caught in the loop",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do begin\n    try\n      try RvMark(i); if i = 2 then break; 5 finally RvMark(10) end;\n    except RvMark(20 + i) end;\n  end;\n  Result := 'e';\nend;", "= e", true},
      {"after continue in a try part, caught in the loop",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do begin\n    try\n      try RvMark(i); if i = 2 then continue; 5 finally RvMark(10) end;\n    except RvMark(20 + i) end;\n    RvMark(30 + i);\n  end;\n  Result := 'c';\nend;", "= c", true},
      {"after a re-raise in a try part, caught outside",
       "function main: string;\nbegin\n  try\n    try\n      try raise Exception.Create('in') except RvMark(1); raise end; 5\n    finally RvMark(2) end;\n  except on E: Exception do Result := E.Message end;\nend;", "= 'finally' expected but '5' found", true},
      {"after exit in a try part of a routine called",
       "function RvInner: Integer;\nbegin\n  Result := 3;\n  try RvMark(1); exit; 5 finally RvMark(2) end;\nend;\n"
       "function main: string;\nbegin\n  try RvMark(RvInner) except RvMark(9) end;\n  Result := 'k';\nend;", "= k", true},
      {"in a try part after a raise, caught as an object",
       "function main: string;\nbegin\n  try\n    try raise Exception.Create('lost'); 5 except RvMark(1) end;\n  except on E: Exception do Result := E.Message end;\nend;", "= 'finally' expected but '5' found", true},
      {"a bad token right after then", "function main: string;\nbegin\n  if True then 5;\n  RvMark(1);\nend;", "error 103", false},
      {"a bad token in else block taken", "function main: string;\nbegin\n  if False then RvMark(1) else begin RvMark(2); 5 end;\nend;", "error 103", true},
      {"a bad token in a while body block", "function main: string;\nbegin\n  G := 0;\n  while G < 3 do begin G := G + 1; RvMark(G); if G = 2 then begin 5 end end;\nend;", "error 103", true},
      {"a bad token after a nested try in a block",
       "function main: string;\nbegin\n  begin try RvMark(1) finally RvMark(2) end; 5 end;\nend;", "error 103", true},
      {"a bad token after a case in a block",
       "function main: string;\nbegin\n  begin case 1 of 1: RvMark(1) end; ) end;\n  RvMark(2);\nend;", "error 103", true},
      {"a bad token after a repeat in a block",
       "function main: string;\nbegin\n  begin repeat RvMark(1) until True; 5 end;\nend;", "error 103", true},
      {"a bad token on a later line", "function main: string;\nbegin\n  RvMark(1);\n\n\n     [ ;\nend;", "error 103", true},
      {"two bad tokens", "function main: string;\nbegin\n  RvMark(1);\n  5 6;\nend;", "error 103", true},
      {"a bad token after the last semicolon of a finally part after exit",
       "function main: string;\nbegin\n  Result := 'q';\n  try exit finally RvMark(1); 5 end;\nend;", "error 103", true},
      {"bad token in a try part of a try in a finally part",
       "function main: string;\nbegin\n  try RvMark(1) finally try RvMark(2); 5 except RvMark(3) end end;\nend;", "error 103", true},
      {"a string for a statement", "function main: string;\nbegin\n  RvMark(1);\n  'abc';\nend;", "error 103", true},
      {"an of for a statement", "function main: string;\nbegin\n  RvMark(1);\n  of;\nend;", "error 103", true},
      {"an until for a statement", "function main: string;\nbegin\n  RvMark(1);\n  until;\nend;", "error 103", true},
      {"a then for a statement", "function main: string;\nbegin\n  RvMark(1);\n  then RvMark(2);\nend;", "error 103", true},
      {"an except for a statement", "function main: string;\nbegin\n  RvMark(1);\n  except;\nend;", "error 103", true},
      {"in a try part after an object that is no exception is raised",
       "function main: string;\nbegin\n  try RvMark(1); raise TObject.Create; 5 except RvMark(2) end;\nend;", "error 103", true},
      {"in a try part after an abort",
       "function main: string;\nbegin\n  try RvMark(1); Abort; 5 except RvMark(2) end;\nend;", "error 103", true},
      {"in a try part after a recursion without end",
       "function RvRec(n: Integer): Integer;\nbegin\n  Result := RvRec(n + 1) + 1;\nend;\n"
       "function main: string;\nbegin\n  try RvMark(1); RvMark(RvRec(1)); 5 except RvMark(2) end;\nend;", "error 103", true},
      {"in a try part after a division by zero in a handler of a nested try",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  try\n    try RvMark(1 div i) except RvMark(2 div i) end; 5\n"
       "  finally RvMark(3) end;\nend;", "error 103", true},
      {"a bad token after text and comments beyond ASCII",
       "function main: string;\nbegin\n  Result := '\u00f1\u00e9\u6f22\u5b57 \U0001F600';\n  { \u05e9\u05dc\u05d5\u05dd e\u0301 }\n"
       "  RvMark(Length(Result)); // \u6f22\n  (* \u00e9 *) 5;\nend;", "error 103", true},
      {"if without then after text beyond ASCII",
       "function main: string;\nbegin\n  Result := '\u6f22\u5b57';\n  if Result = '\u6f22' RvMark(1);\nend;", "error 110", true},
      {"a try part with a bad token as a branch not taken",
       "function main: string;\nbegin\n  if False then try RvMark(1); 5 finally RvMark(2) end;\n  Result := 'n';\nend;", "= n", true},
      {"a try part with a bad token as an else branch not taken",
       "function main: string;\nbegin\n  if True then RvMark(3) else try RvMark(1); 5 except RvMark(2) end;\n  Result := 'n';\nend;", "= n", true},
      {"a try part with a bad token as a loop body not run",
       "function main: string;\nbegin\n  while False do try 5 except end;\n  Result := 'n';\nend;", "= n", true},
      {"a try part with a bad token as a for body not run",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 2 to 1 do try 5 finally end;\n  Result := 'n';\nend;", "= n", true},
      {"a try part with a bad token in a case arm not taken",
       "function main: string;\nbegin\n  case 2 of 1: try 5 finally end; 2: RvMark(2) end;\n  Result := 'n';\nend;", "= n", true},
      {"a try part with a bad token in a case arm taken",
       "function main: string;\nbegin\n  case 1 of 1: try RvMark(1); 5 finally end; 2: RvMark(2) end;\n  Result := 'n';\nend;", "error 103", true},
      {"a try part with a bad token in a repeat",
       "function main: string;\nbegin\n  repeat try RvMark(1); 5 finally end until True;\n  Result := 'n';\nend;", "error 103", true},
      {"a try part with a bad token in an on clause not reached",
       "function main: string;\nbegin\n  try RvMark(0) except on E: Exception do try 5 finally end end;\n  Result := 'n';\nend;", "= n", true},
      {"an else in a try part", "function main: string;\nbegin\n  try RvMark(1); else RvMark(2) finally RvMark(3) end;\nend;", "error 103", true},
      {"a do in a finally part", "function main: string;\nbegin\n  try RvMark(1) finally RvMark(2); do end;\nend;", "error 103", true},
      {"an else in an except part reached", "function main: string;\nbegin\n  try raise Exception.Create('e') except RvMark(2); else end;\nend;", "error 103", true},
      {"a bad token first in the body", "function main: string;\nbegin\n  5;\n  RvMark(1);\nend;", "error 103", true},
      {"a bad token after empty statements", "function main: string;\nbegin\n  ; ; RvMark(1); ; 5\nend;", "error 103", true},
      {"a finally in a begin block", "function main: string;\nbegin\n  begin RvMark(1); finally RvMark(2) end;\nend;", "error 103", true},
  });
}

// Raise without an object gives error 106, and a condition without its then or do gives 110. The
// missing word is reported even when the condition is False, but not after an exit, where the rest
// of the body is not read. A condition that raises comes first: StrToInt('q') held in a variable
// ends in EConvertError, because the condition is evaluated before the word after it is looked
// for.
TEST(ReviewRoomAndBodies, RaisesAndConditionsWithoutTheirWords) {
  // The begin and end around some faulty statements matter. With the if inside a block in the try
  // part, the handler catches the missing then and main returns 'c'; with the same if directly in
  // the try part the expected outcome is error 103, and the handler does not run. Removing a block
  // that looks redundant therefore changes what the row tests.
  ExpectReviewRoomBodiesCases({
      {"raise a string", "function main: string;\nbegin\n  RvMark(1);\n  raise 'x';\nend;", "error 106", true},
      {"raise a negative number", "function main: string;\nbegin\n  RvMark(1);\n  raise -1;\nend;", "error 106", true},
      {"raise nil", "function main: string;\nbegin\n  RvMark(1);\n  raise nil;\nend;", "error 106", true},
      {"raise a number in a finally part", "function main: string;\nbegin\n  try RvMark(1) finally raise 5 end;\nend;", "error 106", true},
      {"raise a number in a case arm", "function main: string;\nbegin\n  case 1 of 1: raise 5 end;\nend;", "error 106", true},
      {"raise a number in a repeat", "function main: string;\nbegin\n  repeat RvMark(1); raise 5 until True;\nend;", "error 106", true},
      {"raise a number, caught outside",
       "function main: string;\nbegin\n  try RvMark(1); begin raise 5 end except on E: Exception do Result := E.Message end;\nend;", "= Class type expected", true},
      {"if without then, its condition on lines", "function main: string;\nbegin\n  if RvTwo(1) > 0\n\n    RvMark(2);\nend;", "error 110", true},
      {"if without then, in a finally part", "function main: string;\nbegin\n  try RvMark(1) finally if RvTwo(2) > 0 RvMark(3) end;\nend;", "error 110", true},
      {"if without then, in a try part", "function main: string;\nbegin\n  try RvMark(1); if RvTwo(2) > 0 RvMark(3) except Result := 'h' end;\nend;", "error 103", true},
      {"if without then, in an except part", "function main: string;\nbegin\n  try raise Exception.Create('e') except RvMark(1); if RvTwo(2) > 0 RvMark(3) end;\nend;", "error 110", true},
      {"if without then, caught outside",
       "function main: string;\nbegin\n  try\n    begin RvMark(1); if RvTwo(2) > 0 RvMark(3) end;\n  except on E: Exception do Result := 'c' end;\n  RvMark(4);\nend;", "= c", true},
      {"while without do, condition with calls", "function main: string;\nbegin\n  G := 0;\n  while RvNext < 3 RvMark(1);\nend;", "error 110", true},
      {"while without do, condition false", "function main: string;\nbegin\n  while False RvMark(1);\n  Result := 'w';\nend;", "error 110", true},
      {"if without then, condition false", "function main: string;\nbegin\n  if False RvMark(1);\n  Result := 'w';\nend;", "error 110", true},
      {"if without then after exit", "function main: string;\nbegin\n  Result := 'x';\n  exit;\n  if True RvMark(1);\nend;", "= x", true},
      {"if without then, then a bad token", "function main: string;\nbegin\n  if True RvMark(1); 5;\nend;", "error 110", true},
      {"if without then, in a loop body block", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do begin RvMark(i); if i > 5 RvMark(9) end;\nend;", "error 110", true},
      {"a condition that raises before the missing then",
       "function main: string;\nbegin\n  try if StrToInt('q') > 0 RvMark(1) except on E: Exception do Result := 'c' end;\nend;", "error 103", true},
      {"a condition whose call raises before the missing then",
       "function main: string;\nvar s: string;\nbegin\n  s := 'q';\n  if StrToInt(s) > RvTwo(1) RvMark(1);\nend;", "EConvertError", true},
  });
}

// Case labels here are calls, so they are evaluated while the case runs, and the marks show which
// labels were reached. Error 108 is expected where the label's value does not fit: a Double, a
// string, a Char, a procedure or an unassigned Variant. A Variant holding 2 does match selector 2.
// In the loop row RvTwo(3) matches when i is 3, and break leaves i at 3, hence "= 3".
TEST(ReviewRoomAndBodies, CaseLabelsWithCalls) {
  // The Int64 row guards against comparing labels in 32 bits: 5000000000 - 4294967296 = 705032704,
  // so a label cut to its low 32 bits would equal the selector and give 'wrapped'. The expected
  // 'not' needs the comparison at full width.
  ExpectReviewRoomBodiesCases({
      {"a label of a Double function", "function main: string;\nbegin\n  case 2 of 1: RvMark(1); RvHalf: RvMark(2); end;\nend;", "error 108", true},
      {"a label of a Double function with a hook", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do case i of RvTwo(i): RvMark(1) end;\nend;", "= ", true},
      {"a label whose call comes on a string selector", "function main: string;\nbegin\n  case 'x' of 'y': RvMark(1); RvText: RvMark(2); end;\nend;", "error 108", true},
      {"a label call with an else part", "function main: string;\nbegin\n  case 7 of RvTwo(1): RvMark(1); RvTwo(2): RvMark(2) else RvMark(3) end;\nend;", "= ", true},
      {"a label sum of calls", "function main: string;\nbegin\n  case 3 of RvTwo(1) + RvTwo(2): RvMark(1) end;\nend;", "= ", true},
      {"a label call followed by a range of calls", "function main: string;\nbegin\n  G := 0;\n  case 5 of RvNext..RvTwo(3): RvMark(1); RvTwo(4)..RvNext + 10: RvMark(2) end;\nend;", "= ", true},
      {"a label call whose selector has a call", "function main: string;\nbegin\n  G := 0;\n  case RvNext of RvNext: RvMark(1); RvNext - 1: RvMark(2) end;\nend;", "= ", true},
      {"a label call in a nested case", "function main: string;\nbegin\n  case 1 of RvTwo(1): case 2 of RvTwo(2): RvMark(1) end end;\nend;", "= ", true},
      {"a label call missing its colon", "function main: string;\nbegin\n  case 1 of RvTwo(1) RvMark(1) end;\nend;", "error 110", true},
      {"a label call that is a procedure", "procedure RvP;\nbegin\n  RvMark(5);\nend;\nfunction main: string;\nbegin\n  case 1 of RvP: RvMark(1) end;\nend;", "error 108", true},
      {"a label call after exit in the arm before", "function main: string;\nbegin\n  Result := 'a';\n  case 1 of 1: exit; RvTwo(1): RvMark(1) end;\nend;", "= a", true},
      {"labels of negated, bracketed and scaled calls",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := -1 to 4 do\n    case i of\n      -RvTwo(1): RvMark(1);\n"
       "      (RvTwo(2)): RvMark(2);\n      RvTwo(2) * 2: RvMark(3);\n      RvTwo(3) div 1: RvMark(4);\n    end;\nend;", "error 103", true},
      {"a label call on a Char selector",
       "function RvCh: Char;\nbegin\n  Result := 'b';\nend;\nfunction main: string;\nbegin\n  case 'b' of 'a': RvMark(1); RvCh: RvMark(2) end;\nend;", "error 108", true},
      {"a label call whose routine exits early",
       "function RvE(n: Integer): Integer;\nbegin\n  Result := n;\n  if n > 0 then exit;\n  Result := 9;\nend;\n"
       "function main: string;\nbegin\n  case 2 of RvE(1): RvMark(1); RvE(2): RvMark(2) end;\nend;", "= ", true},
      {"a label call in a loop with break in the arm",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 5 do case i of RvTwo(3): break; RvTwo(9): RvMark(0) end;\n  Result := IntToStr(i);\nend;", "= 3", true},
      {"a label call giving a Variant", "function RvVar: Variant;\nbegin\n  Result := 2;\nend;\nfunction main: string;\nbegin\n  case 2 of RvVar: Result := 'v' end;\nend;", "= v", true},
      {"a label call giving an unassigned Variant", "function RvVar: Variant;\nbegin\nend;\nfunction main: string;\nbegin\n  case 2 of RvVar: Result := 'v' end;\nend;", "error 108", true},
      {"a label call giving a huge Int64", "function RvBig: Int64;\nbegin\n  Result := 5000000000;\nend;\nfunction main: string;\nbegin\n  case 705032704 of RvBig: Result := 'wrapped' else Result := 'not' end;\nend;", "= not", true},
  });
}

namespace {

// Counterpart of ReviewRoomBodiesRun for the recursion tests. It folds the listener's lines into
// the returned text, so one EXPECT_EQ covers them too, and it leaves out the marks, because these
// scripts record their calls in their own Trace variable.
String ReviewRoomBodiesOutcome(TKxInterpreterProgram& P, const String& Source, TListenTo Listen) {
  std::vector<String> Lines;
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  Out += " value " + VarToStr(P.Value()) + " trace";
  for (const String& S : Lines) Out += " " + S;
  return Out;
}

// A recursion leaving Waiting values (2) or evaluator levels (3) per step;
// at its bottom Leaf runs after stores of every kind, and main catches what
// the recursion raises, then shows what was stored.
String ReviewRoomBodiesSource(const char* Leaf, int Depth, int Waiting) {
  // Indexed directly by Waiting; the first two entries are empty so that 2 and 3 select the real
  // forms, and nothing checks other values. In form 2 the left side, 1 - 1 - 1 = -1, waits on the
  // value stack while the next level runs, so a step returns -1 minus the level below: a leaf of 5
  // gives -6 one level up and 5 again two levels up. Form 3 returns the value unchanged and spends
  // only nesting.
  static const char* const Steps[] = {"", "", "1 - 1 - 1 - (RvStep(n - 1))",
                                      "((((((((((((((RvStep(n - 1)))))))))))))))"};
  // The leaf always gets a = 1 and first stores into a global, an array, a local record and a
  // global record, then notes 12 + 13 as "25;". Main ends its result with gi, gr.y and Trace, so "
  // 11 14 25;" means the leaf's own statement was reached, while " 0 0 " means the recursion ran
  // out on the way down. Leaf is pasted in before ";", so its text must not end with a semicolon
  // of its own.
  return String(
             "unit Q;\n"
             "type TRvPair = record x, y: Integer; end;\n"
             "var\n  Trace: string;\n  gi: Integer;\n  gr: TRvPair;\n"
             "function RvNote(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n"
             "  Result := n;\nend;\n"
             "procedure RvKeep(n: Integer);\nbegin\n  gi := n;\nend;\n"
             "function RvLeaf(a: Integer): Integer;\n"
             "var la: array [0..4] of Integer; m: array [0..2, 0..2] of Integer; k: Integer; r: TRvPair;\n"
             "  v: Variant; s: string;\nbegin\n"
             "  k := 3;\n  v := 2;\n  s := 'ab';\n  Result := 0;\n  gi := 11;\n  la[1] := 12;\n  r.y := 13;\n  gr.y := 14;\n"
             "  Trace := Trace + IntToStr(la[1] + r.y) + ';';\n  ") +
         Leaf +
         ";\nend;\n"
         "function RvStep(n: Integer): Integer;\nbegin\n  if n = 0 then Result := RvLeaf(1)\n"
         "  else Result := " + Steps[Waiting] + ";\nend;\n"
         "function main: string;\nbegin\n  Trace := '';\n  gi := 0;\n  gr.y := 0;\n"
         "  try\n    Result := IntToStr(RvStep(" + IntToStr(Depth) + "));\n"
         "  except\n    on E: Exception do Result := 'caught ' + E.Message;\n  end;\n"
         "  Result := Result + ' ' + IntToStr(gi) + ' ' + IntToStr(gr.y) + ' ' + Trace;\n"
         "end;\nend.";
}

}  // namespace

// Statements of the forms a recursion can end on, where the value stack or
// the evaluator's levels run out: what they read, stored and called before
// the error, and the error a handler catches further up, are what the token
// reader gives, on first and second runs, with or without hooks and name
// events.
TEST(ReviewRoomAndBodies, StatementsWhereTheRoomRunsOutAndTheErrorIsCaught) {
  RegisterTestBindings();
  // Fails: the statement raises an error of its own where there is room.
  struct TLeaf {
    // One or more script statements, the last without its semicolon. They may use what RvLeaf
    // declares and sets: a is 1, k is 3, v is 2, s is 'ab', la[1] is 12.
    const char* Text;
    bool Fails = false;
  };
  // The long chains make a statement need much room while keeping its result simple. Index chains
  // subtract zeros to stay in range: a - 1 - 0 ... selects la[0], and the two chains into m select
  // m[0, 1], which the leaf reads back. RvNote inside a chain shows how far evaluation came: with
  // RvNote(1) first and RvNote(11) last, Trace ends in "1,11," if the statement finished and in
  // "1," if the room ran out in between.
  static const TLeaf Leaves[] = {
      {"r.x := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - 14;\n  Result := r.x"},
      {"gr.x := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - 14;\n  Result := gr.x"},
      {"RvKeep(a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - 14)"},
      {"RvKeep(RvNote(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11)"},
      {"if la[a - 1 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0] = 0 then Result := 1 else Result := 2"},
      {"try\n    k := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - 14;\n"
       "  except\n    on E: Exception do k := -5;\n  end;\n  Result := k"},
      {"try\n    gi := RvNote(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11;\n"
       "  finally\n    gr.y := 99;\n  end"},
      {"Result := a - RvNote(1) - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - RvNote(11)"},
      {"la[RvNote(1)] := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11;\n  Result := la[1]"},
      {"repeat k := k - 1 until ((((((((((k < a))))))))));\n  Result := k"},
      {"v := v * (a + (1 + (2 + (3 + (4 + (5 + (6 + (7 + 8))))))));\n  Result := v"},
      {"Result := RvNote(RvNote(RvNote(RvNote(a - 1 - 2 - 3 - 4 - 5 - 6 - 7))))"},
      {"m[a - 1 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0, k - 2 - 0 - 0 - 0 - 0 - 0 - 0 - 0] := 5;\n  Result := m[0, 1]"},
      {"la[la[la[a - 1 + 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0]]] := 4;\n  Result := la[0]"},
      {"Result := la[RvNote(a) - 1 + 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 + 1]"},
      {"Result := RvNote(la[RvNote(1)] + la[RvNote(a) + 0 - 0 - 0 - 0 - 0 - 0])"},
      {"Result := m[RvNote(a) - 1 + 0 - 0 - 0 - 0, la[RvNote(1)] - 12 + 0 - 0 - 0 - 0]"},
      // Operands that raise before or after the place where the room runs out.
      {"k := a * 2147483647 * 2147483647 - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12", true},
      {"k := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - 14 - (a div (a - 1))", true},
      {"k := a div (a - 1) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - 14", true},
      {"s := s + 'c' + 'd' + 'e' + 'f' + 'g' + 'h' + 'i' + 'j' + a", true},
      {"v := Null;\n  v := v + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12;\n  Result := 3"},
      {"k := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - la[a + 9]", true},
  };
  struct TRange {
    int Waiting, From, To;
  };
  for (const TLeaf& L : Leaves) {
    const char* const Leaf = L.Text;
    // Each way of using up room has its own window of depths, as nesting lasts for more levels
    // than the value stack does. A window must start where the leaf still finishes and end where
    // the room is gone. Changing the evaluator's limits or the text of the steps moves that point,
    // and the windows have to follow.
    for (const TRange R : {TRange{2, 89, 100}, TRange{3, 112, 121}}) {
      // The depths cross from where the leaf runs to where it is caught.
      bool SawCaught = false, SawValue = false;
      for (int Depth = R.From; Depth <= R.To; ++Depth) {
        const String Source = ReviewRoomBodiesSource(Leaf, Depth, R.Waiting);
        // The expected text is made anew for each kind of listening, because the trace is part of
        // it and differs between the two.
        for (TListenTo Listen : {ltNothing, ltAll}) {
          TTokenRead Read;
          // Main starts its result with 'caught ' when its handler ran, and a returned value is
          // shown after "= ", so this prefix tells the two outcomes apart. Anything else, an error
          // that leaves main included, counts as a value.
          const String Want = ReviewRoomBodiesOutcome(Read, Source, Listen);
          (Want.starts_with("= caught") ? SawCaught : SawValue) = true;
          // Declared outside the pass loop so that the second pass runs the same program object
          // again, with whatever the first run left in it. A new object per pass would test the
          // first run twice.
          TKxInterpreterProgram Compiled(nullptr);
          for (int Pass = 1; Pass <= 2; ++Pass)
            EXPECT_EQ(ReviewRoomBodiesOutcome(Compiled, Source, Listen), Want)
                << Leaf << "\ndepth " << Depth << ", " << R.Waiting << " waiting, listening " << Listen
                << ", run " << Pass;
        }
      }
      // Guards against a window that no longer crosses the limit, where the engines could agree
      // without the room ever running out. A leaf marked Fails is excused from giving a value: a
      // div (a - 1) is 1 div 0, so its error is caught at every depth, even where there is room.
      EXPECT_TRUE(SawCaught && (SawValue || L.Fails)) << Leaf << "\n" << R.Waiting << " waiting";
    }
  }
}

namespace {

// Like ReviewRoomBodiesOutcome, with the host answering the name RvAsked
// with a count of how often it was asked, each asking in the trace.
String ReviewRoomBodiesAskedOutcome(TKxInterpreterProgram& P, const String& Source) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // The counter starts at 0 in each run and is also the answer given, so one extra or missing
  // question changes values as well as the trace. The leaf adding eight RvAsked gives 1 + 2 + ...
  // + 8 = 36.
  int Asked = 0;
  String Trace;
  // Statement and set-value handlers are cleared so that the name event below is the only one in
  // place during the run.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnSetValue(TKxInterpreterSetValue());
  // The lambda refers to this function's locals Asked, Trace and E, so the handler may only stay
  // installed while the function is running.
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
        // For any other name it returns with Done and V untouched, so the host claims RvAsked
        // alone. The comparison ignores case, as Pascal names do.
        if (!SameText(Name, "RvAsked")) return;
        // The position is taken at the moment of asking, so two engines that ask equally often but
        // at different places in the source still produce different text.
        Trace += " asked@" + IntToStr(E.PosBeg());
        V = ++Asked;
        Done = true;
      }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  // Needed before returning: the caller runs the same Compiled object twice, and a handler left in
  // it would refer to locals that no longer exist.
  P.SetOnGetValue(TKxInterpreterGetValue());
  // Where the source stream stands after the run is compared too, so an engine that reaches the
  // same result but stops reading elsewhere is noticed.
  Out += " stream@" + IntToStr(E.GetCurPos());
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value()) + Trace;
}

}  // namespace

// Names the host answers, read where the room runs out: the host is asked
// as often, and at the same places, as the token reader asks it.
TEST(ReviewRoomAndBodies, HostNamesWhereTheRoomRunsOut) {
  RegisterTestBindings();
  // RvAsked stands at different places relative to where the room runs out. First in a chain, it
  // can be asked before the error; last, as in "- 13 - RvAsked", it may never be asked, and the
  // trace must then show no question. As an index its first answer, 1, selects la[1], which the
  // leaf reads back afterwards.
  static const char* const Leaves[] = {
      "k := RvAsked - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - 14;\n  Result := k",
      "k := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - RvAsked;\n  Result := k",
      "gi := ((((((((((RvAsked + a))))))))));\n  Result := gi",
      "la[RvAsked] := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11;\n  Result := la[1]",
      "if RvAsked - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 < 0 then Result := 1",
      "v := RvAsked + RvAsked + RvAsked + RvAsked + RvAsked + RvAsked + RvAsked + RvAsked;\n  Result := v",
  };
  for (const char* Leaf : Leaves) {
    for (const int Waiting : {2, 3}) {
      // Both windows start a little earlier than those in the test above, and the value-stack one
      // by three levels. They serve the same purpose: some depths must return a value and others
      // must be caught.
      const int From = Waiting == 2 ? 86 : 110, To = Waiting == 2 ? 100 : 122;
      bool SawCaught = false, SawValue = false;
      for (int Depth = From; Depth <= To; ++Depth) {
        const String Source = ReviewRoomBodiesSource(Leaf, Depth, Waiting);
        TTokenRead Read;
        const String Want = ReviewRoomBodiesAskedOutcome(Read, Source);
        (Want.starts_with("= caught") ? SawCaught : SawValue) = true;
        TKxInterpreterProgram Compiled(nullptr);
        for (int Pass = 1; Pass <= 2; ++Pass)
          EXPECT_EQ(ReviewRoomBodiesAskedOutcome(Compiled, Source), Want)
              << Leaf << "\ndepth " << Depth << ", " << Waiting << " waiting, run " << Pass;
      }
      // None of these leaves raises an error of its own, so both outcomes are required without
      // exception. If one is missing, the window has to be moved, not the check relaxed.
      EXPECT_TRUE(SawCaught && SawValue) << Leaf << "\n" << Waiting << " waiting";
    }
  }
}

}  // namespace kxtest
