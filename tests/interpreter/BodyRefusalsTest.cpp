// Bodies holding text no statement is made of (a token that starts no
// statement, raise followed by no name, a condition without its then or
// do): the statements before it run compiled, and where the statement
// interpreter reaches that text the compiled body raises its error (code,
// message, place, line, last error, stream position, hook trace, the host
// calls made) instead of handing the whole body to the token reader. Text
// that is never reached (after an exit, in a branch not taken, in an except
// part no exception reaches) changes nothing.
#include <cstdint>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// What the host routine BrMark was called with, in order.
String BodyRefusalsMarks;

void BodyRefusalsMark(Variant&, TKxInterpreterArgs& Args) {
  BodyRefusalsMarks += IntToStr(Args.Values[0].AsInteger()) + ",";
}

void BodyRefusalsRegister() {
  RegisterTestBindings();
  static bool Done = [] {
    GlobalKxInterpreterAdapter()->AddFunction("BrHost", "BrMark", BodyRefusalsMark, 1, {varInteger}, 0);
    return true;
  }();
  (void)Done;
}

String BodyRefusalsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                       std::vector<String>& Lines) {
  BodyRefusalsMarks = "";
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value()) + " marks " + BodyRefusalsMarks;
}

// BrTwo marks and gives its argument, for conditions with calls.
// BrNext counts up from G; BrText gives a string; BrBad raises.
const char* const BodyRefusalsDecls =
    "unit B;\nvar G: Integer;\n"
    "function BrTwo(n: Integer): Integer;\nbegin\n  BrMark(100 + n);\n  Result := n;\nend;\n"
    "function BrNext: Integer;\nbegin\n  G := G + 1;\n  BrMark(200 + G);\n  Result := G;\nend;\n"
    "function BrText: string;\nbegin\n  BrMark(300);\n  Result := 'x';\nend;\n"
    "function BrBad(n: Integer): Integer;\nbegin\n  raise Exception.Create('bad ' + IntToStr(n));\nend;\n";

void ExpectBodyRefusalsCases(std::initializer_list<TBothWaysCase> Cases) {
  BodyRefusalsRegister();
  ExpectUnitCasesAgree(BodyRefusalsDecls, Cases, BodyRefusalsRun);
}

}  // namespace

TEST(BodyRefusals, TokensThatStartNoStatementRaiseWhereReached) {
  ExpectBodyRefusalsCases({
      {"a number among statements",
       "function main: string;\nbegin\n  Result := 'a';\n  BrMark(1);\n  5;\n  BrMark(2);\nend;",
       "error 103", true},
      {"an else among statements", "function main: string;\nbegin\n  BrMark(1);\n  else BrMark(2);\nend;",
       "error 103", true},
      {"a do in a nested block",
       "function main: string;\nbegin\n  begin BrMark(1); do end;\n  BrMark(2);\nend;", "error 103", true},
      {"a bracket deep in blocks, with blocks after it",
       "function main: string;\nbegin\n  if True then begin\n    BrMark(1);\n    begin BrMark(2); ) ; "
       "begin BrMark(3) end; case 1 of 1: BrMark(4) end end;\n  end;\n  BrMark(5);\nend;",
       "error 103", true},
      {"on the third pass of a loop",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 5 do begin\n    BrMark(i);\n"
       "    if i = 3 then begin BrMark(10); 7 end;\n  end;\nend;",
       "error 103", true},
      {"after an exit", "function main: string;\nbegin\n  Result := 'x';\n  BrMark(1);\n  if True then exit;\n  ) ;\nend;",
       "= x", true},
      {"after a break", "function main: string;\nbegin\n  Result := 'b';\n  while True do begin BrMark(1); break; 5 end;\nend;",
       "= b", true},
      {"in a branch not taken",
       "function main: string;\nbegin\n  if False then begin BrMark(1); 5 end else BrMark(2);\n  Result := 'y';\nend;",
       "= y", true},
      {"in a finally part",
       "function main: string;\nbegin\n  try BrMark(1); finally BrMark(2); 8 end;\n  BrMark(3);\nend;",
       "error 103", true},
      {"in a finally part after a raise",
       "function main: string;\nbegin\n  try raise Exception.Create('e'); finally BrMark(2); 8; BrMark(3) end;\nend;",
       "error 103", true},
      {"in an except part an exception reaches",
       "function main: string;\nbegin\n  try raise Exception.Create('e'); except BrMark(1); 9 end;\n  BrMark(2);\nend;",
       "error 103", true},
      {"in an except part no exception reaches",
       "function main: string;\nbegin\n  try BrMark(1); except 9 end;\n  Result := 'z';\nend;", "= z", true},
      {"in a try part reached",
       "function main: string;\nbegin\n  try BrMark(1); 5; BrMark(2) except Result := 'h' end;\nend;",
       "error 103", true},
      {"in a try part after a raise: no handler runs",
       "function main: string;\nbegin\n  try BrMark(1); raise Exception.Create('e'); 5 except BrMark(2) end;\nend;",
       "error 103", true},
      {"in a try part after a raise in a nested block",
       "function main: string;\nbegin\n  try begin BrMark(1); raise Exception.Create('e') end; 5 finally BrMark(2) "
       "end;\nend;",
       "error 103", true},
      {"in a try part after an exit: no finally part runs",
       "function main: string;\nbegin\n  Result := 'f';\n  try BrMark(1); exit; 5 finally BrMark(2) end;\nend;",
       "error 103", true},
      {"in a try part after a break",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do try BrMark(i); if i = 2 then break; "
       "6 finally BrMark(10) end;\nend;",
       "error 103", true},
      {"in a try part after a host error",
       "function main: string;\nvar i: Integer;\nbegin\n  try i := StrToInt('q'); 5 except BrMark(2) end;\nend;",
       "error 103", true},
      {"in a try part inside a try part",
       "function main: string;\nbegin\n  try\n    try BrMark(1); 5 finally BrMark(2) end;\n  except\n"
       "    BrMark(3);\n    Result := 'outer';\n  end;\nend;",
       "= outer", true},
  });
}

// A repeat's list holding a token that starts no statement: the statements
// before it run, then the error comes there; a continue passes over the
// list to it, a break or an exit leaves the loop past its condition, and
// passing over the whole repeat never reads the list.
TEST(BodyRefusals, RepeatListsWithABadTokenRaiseWhereReached) {
  ExpectBodyRefusalsCases({
      {"an else in the list", "function main: string;\nbegin\n  repeat BrMark(1); else BrMark(2) until True;\nend;",
       "error 103", true},
      {"left by a break", "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  repeat i := i + 1; if i > 0 then break; 5 until True;\n"
       "  Result := IntToStr(i);\nend;", "= 1", true},
      {"left by an exit, its condition never read",
       "function main: string;\nvar i: Integer;\nbegin\n  Result := 'x';\n  repeat BrMark(1); if BrTwo(1) > 0 then exit; 5 begin end until BrTwo(9) > 0;\n"
       "  Result := 'y';\nend;", "= x", true},
      {"a continue before a do", "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  repeat i := i + 1; if i > 0 then continue; do until True;\nend;",
       "error 103", true},
      {"a break on the second pass of a loop, caught",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    try\n      repeat BrMark(i); if i = 2 then break; ) until True;\n"
       "    except on E: Exception do Result := Result + IntToStr(i);\n    end;\nend;", "= 13", true},
      {"a nested repeat before the bad token",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  repeat\n    repeat i := i + 1 until i > 2;\n    if i > 2 then break;\n    5\n  until False;\n"
       "  Result := IntToStr(i);\nend;", "= 3", true},
      {"as a branch not taken", "function main: string;\nbegin\n  if False then repeat BrMark(1); 5 until True;\n  Result := 'n';\nend;",
       "= n", true},
  });
}

TEST(BodyRefusals, RaiseOfNoNameRaisesWhereReached) {
  ExpectBodyRefusalsCases({
      {"a number", "function main: string;\nbegin\n  BrMark(1);\n  raise 5;\n  BrMark(2);\nend;", "error 106", true},
      {"a bracketed object", "function main: string;\nbegin\n  BrMark(1);\n  raise (Exception.Create('p'));\nend;",
       "error 106", true},
      {"a number in a branch not taken: the number is reached",
       "function main: string;\nbegin\n  if False then raise 5;\n  Result := 'r';\nend;", "error 103", true},
      {"a number in a try part",
       "function main: string;\nbegin\n  try BrMark(1); raise 5; except Result := 'h'; end;\nend;", "error 103",
       true},
      {"a number in a nested block of a try part: the handler runs",
       "function main: string;\nbegin\n  try begin BrMark(1); raise 5 end; except Result := 'h'; end;\nend;",
       "= h", true},
      {"a number in a handler",
       "function main: string;\nbegin\n  try raise Exception.Create('e'); except on E: Exception do begin "
       "BrMark(1); raise 5 end; end;\nend;",
       "error 106", true},
  });
}

TEST(BodyRefusals, ConditionsWithoutTheirKeywordRaiseWhereReached) {
  ExpectBodyRefusalsCases({
      // A name after a call's result is no operator the evaluator knows.
      {"if without then after a call", "function main: string;\nbegin\n  BrMark(1);\n  if BrTwo(2) = 2 Result := 'a';\n  BrMark(3);\nend;",
       "error 110", true},
      {"if without then", "function main: string;\nvar i: Integer;\nbegin\n  BrMark(1);\n  if i = 0 BrMark(2);\nend;",
       "error", true},
      {"if with do for then", "function main: string;\nbegin\n  if True do Result := 'a'\nend;", "error 103", true},
      {"if whose condition is no Boolean", "function main: string;\nbegin\n  if BrTwo(5) Result := 'a';\nend;",
       "error", true},
      {"if followed by end", "function main: string;\nbegin\n  BrMark(1);\n  if BrTwo(1) > 0\nend;", "error 103",
       true},
      {"if followed by a block", "function main: string;\nbegin\n  if BrTwo(1) > 0 begin BrMark(2) end;\n  BrMark(3);\nend;",
       "error 103", true},
      {"an assignment for a condition", "function main: string;\nvar a: Boolean;\nbegin\n  if a := True then a := False;\nend;",
       "error 103", true},
      {"while with then for do",
       "function main: string;\nbegin\n  while BrTwo(1) > 5 then BrMark(2);\n  BrMark(3);\nend;", "error 103", true},
      {"in a block on the second pass of a loop",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do begin BrMark(i); if i = 2 then "
       "begin if BrTwo(i) = 2 BrMark(9) end end;\nend;",
       "error 110", true},
      {"in a block of a branch not taken",
       "function main: string;\nbegin\n  if False then begin if True BrMark(1) end;\n  Result := 'n';\nend;",
       "= n", true},
      // Passed over as a statement (not inside a block), the statement
      // interpreter's skip refuses it too, with its own error.
      {"as a branch not taken",
       "function main: string;\nbegin\n  if False then if True BrMark(1);\n  Result := 'n';\nend;", "error 103",
       true},
      {"as a loop body", "function main: string;\nbegin\n  while False do while True then BrMark(1);\n  Result := 'n';\nend;",
       "error 103", true},
  });
}

// A for statement missing a word of its own raises where it is reached,
// after the bounds before that word are read as the loop reads them.
TEST(BodyRefusals, ForStatementsWithoutTheirWordsRaiseWhereReached) {
  ExpectBodyRefusalsCases({
      {"= for :=", "function main: string;\nvar i: Integer;\nbegin\n  BrMark(1);\n  for i = 1 to 3 do BrMark(2);\nend;",
       "error 103", true},
      {"no :=", "function main: string;\nvar i: Integer;\nbegin\n  for i 1 to 3 do BrMark(2);\nend;", "error 103", true},
      {"a ':' without its '='", "function main: string;\nvar i: Integer;\nbegin\n  for i : 1 to 3 do BrMark(2);\nend;",
       "error 103", true},
      {"no counter", "function main: string;\nbegin\n  BrMark(1);\n  for := 1 to 3 do BrMark(2);\nend;", "error 103", true},
      {"of for to, after a call", "function main: string;\nvar i: Integer;\nbegin\n  for i := BrTwo(1) of 3 do BrMark(2);\nend;",
       "error 103", true},
      {"a first bound of no ordinal", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1.5 of 3 do BrMark(2);\nend;",
       "error 108", true},
      {"no do, both bounds called", "function main: string;\nvar i: Integer;\nbegin\n  for i := BrTwo(1) to BrTwo(3) begin BrMark(5) end;\nend;",
       "error 103", true},
      {"no do, bounds of two kinds", "function main: string;\nvar i: Integer;\nbegin\n  for i := BrTwo(1) to 'c' then BrMark(5);\nend;",
       "error 108", true},
      {"no do, the last bound stopped at a name",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 downto BrTwo(0) BrMark(5);\nend;", "error 110", true},
      {"on the second pass of a loop",
       "function main: string;\nvar i, j: Integer;\nbegin\n  for j := 1 to 3 do begin\n    BrMark(j);\n"
       "    if j = 2 then begin for i := 1 to j then BrMark(9) end\n  end;\nend;",
       "error 103", true},
      {"in a block of a branch not taken",
       "function main: string;\nvar i: Integer;\nbegin\n  if False then begin for i = 1 to 2 do BrMark(1) end;\n  Result := 'n';\nend;",
       "= n", true},
      {"in a try part: passing over it again refuses it",
       "function main: string;\nvar i: Integer;\nbegin\n  try\n    BrMark(1);\n    for i := 1 to 2 BrMark(2);\n  except on E: Exception do Result := E.Message;\n  end;\nend;",
       "error 103", true},
      {"caught by a handler of the caller",
       "function Inner(n: Integer): Integer;\nvar i: Integer;\nbegin\n  Result := n;\n  for i := n to BrTwo(n) then BrMark(2);\nend;\n"
       "function main: string;\nbegin\n  try Inner(3) except on E: Exception do Result := E.Message; end;\nend;",
       "= Error in unit 'B' on line 27 : 'do' expected but 'then' found", true},
      // Passed over as a statement, the statement interpreter skips it up
      // to its do and past its body.
      {"as a branch not taken", "function main: string;\nvar i: Integer;\nbegin\n  if False then for i = 1 to 2 do BrMark(1);\n  Result := 'n';\nend;",
       "= n", true},
  });
}

// The evaluator stops at an operand right after an operand (error 110) or
// at an operator with nothing on its left ("expression expected"): what
// stands before runs as it reads it, each operand read and each operator
// applied that a later one of lower or equal rank closed, while those still
// waiting for their right operand never apply.
TEST(BodyRefusals, ConditionsStoppedInsideRunWhatCameBefore) {
  ExpectBodyRefusalsCases({
      {"while without do, calls on both sides",
       "function main: string;\nbegin\n  while BrTwo(1) < BrTwo(2) BrMark(3);\nend;", "error 110", true},
      {"an operator waiting would refuse its operands",
       "function main: string;\nbegin\n  if 'a' + BrTwo(1) BrMark(2) then Result := 'r';\nend;", "error 110", true},
      {"an operator applied before raises first",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  if 1 div i + BrTwo(1) > 0 BrMark(2);\nend;",
       "EDivByZero", true},
      {"operators of every rank, the first ones applied",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 3;\n  if BrTwo(i) * 2 - BrTwo(1) = i + BrTwo(4) BrMark(5);\nend;",
       "error 110", true},
      {"a not waiting", "function main: string;\nbegin\n  BrMark(1);\n  if not BrTwo(3) BrMark(2);\nend;", "error 110", true},
      {"a string after a name", "function main: string;\nbegin\n  Result := 'a';\n  if Result = Result 'b' then BrMark(1);\nend;",
       "error 110", true},
      {"an until condition", "function main: string;\nbegin\n  repeat BrMark(1) until BrTwo(2) > 1 BrMark(3);\nend;",
       "error 110", true},
      {"an operator with nothing on its left",
       "function main: string;\nbegin\n  if BrTwo(1) < * 2 then BrMark(2);\nend;", "error 103", true},
      {"an operator with nothing on its left, first",
       "function main: string;\nbegin\n  BrMark(1);\n  while * BrTwo(2) do BrMark(2);\nend;", "error 103", true},
      {"an operator with nothing on its right",
       "function main: string;\nbegin\n  while BrTwo(1) > BrTwo(2) - do BrMark(2);\nend;", "error 103", true},
      {"no condition at all", "function main: string;\nbegin\n  BrMark(1);\n  if then BrMark(2);\nend;", "error 103", true},
      {"an until with no condition",
       "function main: string;\nbegin\n  repeat BrMark(1) until ;\n  BrMark(2);\nend;", "error 103", true},
      {"caught by a handler of the caller",
       "function Inner(n: Integer): Integer;\nbegin\n  Result := n;\n  if BrTwo(n) > 0 BrMark(2);\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do\n    try Inner(i) except on E: Exception do "
       "Result := Result + IntToStr(i) + E.Message; end;\nend;",
       "= 1Error in unit 'B' on line 26 : Missing operator or semicolon2", true},
      {"an assignment for a condition, after a call",
       "function main: string;\nvar a: Boolean;\nbegin\n  BrMark(1);\n  while a := BrTwo(1) > 0 do BrMark(2);\nend;",
       "error 103", true},
  });
}

// Labels with calls are worked out, in order, as each arm is reached; arms
// after the one that hits are passed over without their calls.
TEST(BodyRefusals, CaseLabelsWithCallsRunInTheirOrder) {
  ExpectBodyRefusalsCases({
      {"labels of a routine called without brackets",
       "function main: string;\nvar i: Integer;\nbegin\n  G := 0;\n  for i := 1 to 4 do\n    case i of\n"
       "      BrNext: BrMark(1);\n      BrNext..BrNext: BrMark(2);\n      BrTwo(i) + 1: BrMark(3);\n    end;\n"
       "  Result := IntToStr(G);\nend;",
       "= ", true},
      {"a list of labels with calls and an else part",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    case i * 2 of\n"
       "      BrTwo(1), BrTwo(2): BrMark(1);\n      BrTwo(3)..BrTwo(5), 9: BrMark(2);\n    else BrMark(3);\n    end;\n"
       "end;",
       "= ", true},
      {"a label whose call gives a string",
       "function main: string;\nbegin\n  case 2 of\n    1: BrMark(1);\n    BrText: BrMark(2);\n  end;\nend;",
       "error", true},
      {"a label whose call raises, caught",
       "function main: string;\nbegin\n  try\n    case 2 of\n      BrTwo(1): BrMark(1);\n      BrBad(2): BrMark(2);\n"
       "    end;\n  except on E: Exception do Result := E.Message;\n  end;\nend;",
       "= bad 2", true},
      {"a label with calls after the arm that hit",
       "function main: string;\nbegin\n  case 1 of\n    1: BrMark(1);\n    BrBad(2): BrMark(2);\n  end;\n"
       "  Result := 'ok';\nend;",
       "= ok", true},
  });
}

// An assignment whose right side stops at an operand after an operand (a
// ';' left out before the next statement): what comes before it runs, the
// target keeps its value, and error 110 comes at that operand, also where
// a handler catches it.
TEST(BodyRefusals, AssignmentsLeftOpenRunWhatCameBefore) {
  ExpectBodyRefusalsCases({
      {"a local, the next statement's name after a call",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 1;\n  i := BrTwo(2) + BrTwo(3)\n  i := 4;\n"
       "  Result := IntToStr(i);\nend;",
       "error 110", true},
      // Passing over the try part again stops at the ':' the raise left.
      {"a unit-level target in a try part",
       "function main: string;\nvar i: Integer;\nbegin\n  G := 7;\n  for i := 1 to 2 do\n    try\n"
       "      G := i * BrTwo(i)\n      G := 5;\n    except\n      Result := Result + IntToStr(G);\n    end;\nend;",
       "error 103", true},
      {"a name only the host could answer",
       "function main: string;\nbegin\n  Nobody := BrTwo(1)\n  Nobody := 2;\nend;",
       "error 110", true},
  });
}

// A routine's text ending inside a statement (the last routine of a unit
// missing its end): what comes before the end runs, then the error where
// the statement interpreter runs out of text, whether the statement there
// runs or is passed over.
TEST(BodyRefusals, TextEndingInsideAStatementRunsWhatCameBefore) {
  ExpectBodyRefusalsCases({
      {"a branch assigned last", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  if BrTwo(1) = 1 then Result := 'a'", "error 103", true},
      {"a branch not taken, assigned last", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  if BrTwo(1) = 2 then Result := 'a'", "error 103", true},
      {"a branch missing", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  if BrTwo(1) = 1 then", "error 103", true},
      {"an else missing after the branch ran", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  if BrTwo(1) = 1 then BrMark(5) else", "error 103", true},
      {"an else missing, reached", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  if BrTwo(1) = 0 then BrMark(5) else", "error 103", true},
      {"a loop's body missing", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  while BrNext < 3 do", "error 103", true},
      {"a loop's body missing, never entered", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  while BrNext > 3 do", "error 103", true},
      {"a loop's body assigned last", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  while BrNext < 3 do G := G + 10", "error 103", true},
      {"a for's body missing", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  for i := 1 to BrTwo(2) do", "error 103", true},
      {"an arm's statement missing", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  case BrTwo(2) of\n    1: BrMark(1);\n    2:", "error 103", true},
      {"an arm not taken, the arms left open", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  case BrTwo(3) of\n    1: BrMark(1);\n", "error 103", true},
      {"an else part run, left open", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  case BrTwo(3) of\n    1: BrMark(1);\n  else\n    BrMark(7);\n", "error 103", true},
      {"an else part passed over, left open", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  case BrTwo(1) of\n    1: BrMark(1);\n  else\n    BrMark(7);\n", "error 103", true},
      {"a unit-level target assigned last", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  G := BrTwo(4) * 2", "error 103", true},
      {"an element assigned last", "function main: string;\nvar a: array[0..2] of Integer;\nbegin\n  a[1] := 3;\n  a[BrTwo(2)] := a[1] + BrNext", "error 103", true},
      {"a host name assigned last", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  Nobody := BrTwo(1)", "error 103", true},
      {"Result assigned last in a block", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  begin\n    Result := BrText + 'y'", "error 103", true},
      {"a repeat left open", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  repeat\n    BrMark(BrNext);\n", "error 103", true},
      {"a repeat left open after a break", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do BrMark(i);\n"
       "  repeat\n    BrMark(BrNext);\n    break;\n    BrMark(9);\n", "error 103", true},
  });
}

// A for missing a word of its own as a branch, a loop's body or in a
// repeat list: passing over it goes as far as the statement interpreter
// skips it, and it raises each time it is reached.
TEST(BodyRefusals, ForStatementsMissingAWordStandingAlone) {
  ExpectBodyRefusalsCases({
      {"a branch reached on one pass, caught",
       "function main: string;\nvar i, j: Integer;\nbegin\n  for i := 1 to 3 do\n    try\n"
       "      if i = 2 then for j := 1 of 3 do BrMark(9);\n      BrMark(i);\n"
       "    except on E: Exception do Result := Result + E.Message + ';';\n    end;\nend;",
       "= ", true},
      {"an else branch passed over", "function main: string;\nvar j: Integer;\nbegin\n  if BrTwo(1) = 1 then BrMark(1) else for j = 1 to 2 do BrMark(9);\n  Result := 'n';\nend;",
       "= n", true},
      {"a loop's body never entered", "function main: string;\nvar j: Integer;\nbegin\n  while BrNext > 5 do for j := BrTwo(1) 3 do BrMark(9);\n  Result := 'n';\nend;",
       "= n", true},
      {"a loop's body reached", "function main: string;\nvar j: Integer;\nbegin\n  while BrNext < 5 do for j := BrTwo(1) of 3 do BrMark(9);\n  Result := 'n';\nend;",
       "error 103", true},
      {"an arm passed over, the next one run",
       "function main: string;\nvar j: Integer;\nbegin\n  case BrTwo(2) of\n    1: for j = 1 to 2 do BrMark(9);\n    2: BrMark(2);\n  end;\n  Result := 'n';\nend;",
       "= n", true},
      {"in a repeat list after a continue",
       "function main: string;\nvar j: Integer;\nbegin\n  repeat\n    if BrNext < 3 then continue;\n    for j := 1 to 2 BrMark(9) do;\n  until G > 4;\nend;",
       "error", true},
  });
}

// An if or while in a list whose statement the statement interpreter
// refuses both when it runs it and when it skips it: the condition is read,
// then either error comes, on every pass of a loop.
TEST(BodyRefusals, StatementsRefusedWhenSkippedToo) {
  ExpectBodyRefusalsCases({
      // Passing over the try part again refuses it once more: no handler runs.
      {"a branch without then in a try part",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    try\n"
       "      if i = 2 then if BrTwo(i) > 0 BrMark(9) else BrMark(8);\n      BrMark(i);\n"
       "    except on E: Exception do Result := Result + E.Message + ';';\n    end;\nend;",
       "error 103", true},
      {"a branch for without do, taken", "function main: string;\nvar j: Integer;\nbegin\n  BrMark(1);\n  if BrTwo(1) = 1 then for j := 1 to BrTwo(2) BrMark(9);\n  BrMark(3);\nend;",
       "error 110", true},
      {"a branch for without do, not taken", "function main: string;\nvar j: Integer;\nbegin\n  BrMark(1);\n  if BrTwo(1) = 2 then for j := 1 to BrTwo(2) BrMark(9);\n  BrMark(3);\nend;",
       "error", true},
      {"an else branch without then, the then branch run",
       "function main: string;\nbegin\n  if BrTwo(1) = 1 then BrMark(2) else if True BrMark(9);\n  BrMark(3);\nend;", "error 103", true},
      {"an else branch without then, reached",
       "function main: string;\nbegin\n  if BrTwo(1) = 2 then BrMark(2) else if BrTwo(3) = 3 BrMark(9);\n  BrMark(3);\nend;", "error 110", true},
      {"an else branch without then, the then branch breaking out",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do begin\n    BrMark(i);\n"
       "    if i = 1 then break else if True BrMark(9);\n  end;\n  Result := IntToStr(i);\nend;",
       "= 1", true},
      {"a loop's body without do, entered", "function main: string;\nbegin\n  while BrNext < 3 do while BrTwo(G) > 0 then BrMark(9);\n  Result := 'n';\nend;",
       "error 103", true},
  });
}

}  // namespace kxtest
