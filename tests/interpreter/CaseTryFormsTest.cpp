// Case and try statements of every form a script writes, run compiled and
// by the token reader: both give the same value or error (code, message,
// place, line), last error, stream position, hook and name-event traces
// and host calls, and the compiled runs read no statement by tokens.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Numbers that scripts pass to CtMark, in call order, each followed by a comma. Every run shares
// this one string, so CaseTryRun must empty it before a script starts and read it only after the
// script has ended.
String CaseTryMarks;

// Host side of CtMark: CtMark(2) appends "2," here. It sets no result and reads the first argument
// without checking the count, so scripts must pass one whole number.
void CaseTryMark(Variant&, TKxInterpreterArgs& Args) { CaseTryMarks += IntToStr(Args.Values[0].AsInteger()) + ","; }

// Called at the start of each test's case list, so it has to bear being called repeatedly in one
// process.
void CaseTryRegister() {
  RegisterTestBindings();
  // A static local is initialized once per process, so CtMark is added to the global adapter a
  // single time however many tests run. The lambda returns true only to give the static a value to
  // hold.
  static bool Done = [] {
    GlobalKxInterpreterAdapter()->AddFunction("CtHost", "CtMark", CaseTryMark, 1, {varInteger}, 0);
    return true;
  }();
  (void)Done;
}

// Runner handed to ExpectUnitCasesAgree. It turns one run into a single text holding the outcome,
// last error, final value and host calls, so two ways of running a script that differ in any of
// these give different texts.
String CaseTryRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  // Without this, marks of the previous run would stand in front of this run's, and two runs
  // making the same calls would no longer give equal texts.
  CaseTryMarks = "";
  // The script runs while the arguments are worked out, so WithLastErrorLine sees the program as
  // the run left it. Keep this a statement of its own: C++ does not fix the order in which
  // operands of + are evaluated, so in one expression with the next line the value could be read
  // before the run.
  const String Out = WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
  // The text ends in the value and the marks, so an expected text such as "= e" can only be a part
  // of it. The tables do not spell out marks: a wrong order of host calls shows up only as a
  // difference between the ways of running.
  return Out + " value " + VarToStr(P.Value()) + " marks " + CaseTryMarks;
}

// Declarations shared by the cases, left without the unit's closing end so that a case can add
// routines of its own before main. CtTwo marks 100 + n, which keeps its calls apart from a direct
// CtMark: CtTwo(2) leaves "102,", CtMark(2) leaves "2,". Expected results rest on K being 3, as K
// + 1..K * 2 then covers 4 to 6.
const char* const CaseTryDecls =
    "unit C;\nconst K = 3;\nvar G: Integer;\nvar GV: Variant;\n"
    "function CtTwo(n: Integer): Integer;\nbegin\n  CtMark(100 + n);\n  Result := n;\nend;\n"
    "function CtNext: Integer;\nbegin\n  G := G + 1;\n  CtMark(200 + G);\n  Result := G;\nend;\n"
    "function CtCh: Char;\nbegin\n  CtMark(300);\n  Result := 'b';\nend;\n";

void ExpectCaseTryCases(std::initializer_list<TBothWaysCase> Cases) {
  // Has to come first, since the shared declarations and most scripts call CtMark.
  CaseTryRegister();
  ExpectUnitCasesAgree(CaseTryDecls, Cases, CaseTryRun);
}

}  // namespace

// Labels of every kind, worked out in order as each arm is reached.
TEST(CaseTryForms, Labels) {
  // The division case shows that labels are read only as far as needed. With i = 1 the first label
  // is 6 div -1 = -6, no match, and the second raises on 6 div 0; with i = 2 the first label
  // raises; with i = 3 it is 6, so the arm adds 'a' and the later range is not needed.
  ExpectCaseTryCases({
      {"labels calling a routine", "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 3 do\n    case i of CtTwo(1): Result := Result + 'a'; CtTwo(2), CtTwo(3): Result := Result + 'b'; else Result := Result + '-'; end;\nend;", "= -abb", true},
      {"named constants and constant expressions", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 7 do\n    case i of K: Result := Result + 'k'; K + 1..K * 2: Result := Result + 'r'; 1, 2: Result := Result + 'o'; end;\nend;", "= ookrrr", true},
      {"a list mixing values and ranges", "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 8 do\n    case i of 1, 3..5, 7: Result := Result + IntToStr(i); end;\nend;", "= 13457", true},
      {"an else of several statements", "function main: string;\nbegin\n  case 9 of 1: CtMark(1); else CtMark(2); CtMark(3); Result := 'e'; end;\nend;", "= e", true},
      {"an else of several statements skipped", "function main: string;\nbegin\n  case 1 of 1: CtMark(1); else CtMark(2); CtMark(3); Result := 'e'; end;\nend;", "= ", true},
      {"an element of an element", "function main: string;\nvar n: Integer;\nbegin\n  GV := VarArrayOf([VarArrayOf([1, 3])]);\n  n := 3;\n  case n of GV[0][1]: Result := 'three'; else Result := 'other'; end;\nend;", "= three", true},
      {"a label that divides by zero, caught", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    try\n      case 6 of 6 div (i - 2): Result := Result + 'a'; 1..6 div (i - 1): Result := Result + 'b'; else Result := Result + '-'; end;\n    except on E: Exception do Result := Result + '(' + E.Message + ')'; end;\nend;", "= (Division by zero)(Division by zero)a", true},
      {"case inside try inside case", "function main: string;\nvar i, j: Integer;\nbegin\n  for i := 1 to 2 do\n    case i of\n      1: try\n           for j := 1 to 3 do case j of 1: CtMark(1); 2..3: if j = 3 then raise Exception.Create('j'); end;\n         except on E: Exception do Result := Result + E.Message; end;\n      2: Result := Result + '2';\n    end;\nend;", "= j2", true},
  });
}

// Arms the statement interpreter refuses: a label starting with a string or
// a bracket, labels without their ':'; refused where reached, passed over
// after an arm ran.
TEST(CaseTryForms, RefusedArms) {
  // What follows an arm that ran is still scanned, and the scan is not equally strict about
  // everything: CtTwo(2) without its colon is passed over, while "2 ;" and a string label are
  // errors. A break leaves before that scan, so its case ends with i = 1. In the loop case the
  // first pass runs arm 1 and gets by; the second reaches the faulty label, so the message appears
  // once.
  ExpectCaseTryCases({
      {"a value missing its colon", "function main: string;\nbegin\n  case 1 of 1 ; end;\nend;", "error", true},
      {"a label missing its colon after an arm ran", "function main: string;\nbegin\n  case 1 of 1: CtMark(1); CtTwo(2) CtMark(2); 3: CtMark(3) end;\n  Result := 'passed';\nend;", "= passed", true},
      {"a value missing its colon after an arm ran", "function main: string;\nbegin\n  case 1 of 1: CtMark(1); 2 ; end;\nend;", "error", true},
      {"a string label after an arm ran", "function main: string;\nbegin\n  case 1 of 1: CtMark(1); 'a': CtMark(2) end;\nend;", "error 103", true},
      {"a string label not reached after a break", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do case i of 1: break; 'a': CtMark(2) end;\n  Result := IntToStr(i);\nend;", "= 1", true},
      {"a label missing its colon before an else, in a loop", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do\n    try\n      case i of 1: CtMark(1); CtTwo(2) CtMark(2); 3: begin CtMark(3); CtMark(4) end; else CtMark(5); if i > 0 then CtMark(6) end;\n    except on E: Exception do Result := Result + E.Message; end;\nend;", "= Missing operator or semicolon", true},
      {"a refused case passed over", "function main: string;\nbegin\n  if CtTwo(0) > 0 then case 1 of (1): CtMark(1) end else Result := 'else';\nend;", "= else", true},
  });
}

// Which clause takes an exception, and how it travels outward when none does, when a handler
// raises it again, or when a finally part stands between.
TEST(CaseTryForms, Handlers) {
  // Results are built up in steps so that their order shows. In "hin" the inner handler writes 'h'
  // before raise passes the same exception to the outer one, which adds its message 'in'. In
  // "finf" the finally part sets 'fin' before the outer handler adds 'f'. In "CcAX" the three
  // passes add 'Cc', 'A' and, through the else, 'X'.
  ExpectCaseTryCases({
      {"a clause reading the message and class", "function main: string;\nbegin\n  try raise EConvertError.Create('m') except on E: EConvertError do Result := E.Message + E.ClassName; end;\nend;", "= mEConvertError", true},
      {"several clauses and an else", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    try\n      case i of 1: raise EConvertError.Create('c'); 2: raise EAbort.Create('a'); else raise Exception.Create('x'); end;\n    except\n      on E: EConvertError do Result := Result + 'C' + E.Message;\n      on EAbort do Result := Result + 'A';\n    else\n      Result := Result + 'X';\n      CtMark(i);\n    end;\nend;", "= CcAX", true},
      {"a re-raise inside a handler", "function main: string;\nbegin\n  try\n    try raise Exception.Create('in') except on E: Exception do begin Result := 'h'; raise; end; end;\n  except on E: Exception do Result := Result + E.Message; end;\nend;", "= hin", true},
      {"a re-raise in a plain handler", "function main: string;\nbegin\n  try\n    try CtMark(1); raise Exception.Create('p') except CtMark(2); raise end;\n  except on E: Exception do Result := E.Message; end;\nend;", "= p", true},
      {"try finally nested in try except", "function main: string;\nbegin\n  try\n    try CtMark(1); raise Exception.Create('f') finally CtMark(2); Result := 'fin' end;\n  except on E: Exception do Result := Result + E.Message; end;\nend;", "= finf", true},
      {"an exception raised by host code", "function main: string;\nbegin\n  try HostFail('host') except on E: EConvertError do Result := E.ClassName + ':' + E.Message; end;\nend;", "= EConvertError:host", true},
      {"host code's exception passed by a clause", "function main: string;\nbegin\n  try\n    try HostFail('h') except on E: EAbort do Result := 'a'; end;\n  except on E: Exception do Result := 'outer ' + E.Message; end;\nend;", "= outer h", true},
  });
}

// Statements of a clause that read, index, pass, store or raise its
// variable, alone or among statements of any kind.
TEST(CaseTryForms, ClauseVariables) {
  // The clause variable lives only within its clause: the local E it hides still holds 7
  // afterwards, giving "h7". String indexes start at 1, so E.Message[2] of 'abc' is 'b'. In
  // "abEAbortc" the loop copies 'a' and 'b', the case on length 3 adds the class name, and
  // E.Message[3] adds 'c'. The case storing E in O returns a fixed text and does not read O after
  // the handler.
  ExpectCaseTryCases({
      {"the clause variable passed", "function CtLen(X: Exception): Integer;\nbegin\n  Result := Length(X.Message);\nend;\nfunction main: string;\nbegin\n  try raise EAbort.Create('abc') except on E: Exception do begin Result := IntToStr(CtLen(E)); end; end;\nend;", "= 3", true},
      {"a member of the clause variable beside a call", "function CtLen(X: Exception): Integer;\nbegin\n  Result := Length(X.Message);\nend;\nfunction main: string;\nbegin\n  try raise EAbort.Create('abc') except on E: Exception do Result := E.Message[2] + IntToStr(CtLen(E)); end;\nend;", "= b3", true},
      {"a member of the clause variable indexed", "function main: string;\nbegin\n  try raise EAbort.Create('abc') except on E: Exception do Result := E.Message[2]; end;\nend;", "= b", true},
      {"the clause variable raised again by name", "function main: string;\nbegin\n  try\n    try raise EAbort.Create('n') except on E: EAbort do raise E; end;\n  except on X: Exception do Result := X.ClassName + X.Message; end;\nend;", "= EAbortn", true},
      {"the clause variable hiding a local", "function main: string;\nvar E: Integer;\nbegin\n  E := 7;\n  try raise EAbort.Create('h') except on E: EAbort do Result := E.Message; end;\n  Result := Result + IntToStr(E);\nend;", "= h7", true},
      {"the clause variable stored in a local", "function main: string;\nvar O: TObject;\nbegin\n  try raise EAbort.Create('s') except on E: EAbort do O := E; end;\n  Result := 'kept';\nend;", "= kept", true},
      {"the clause variable in loops, cases and a nested try", "function main: string;\nvar i: Integer;\nbegin\n  try raise EAbort.Create('abc') except on E: Exception do begin\n    for i := 1 to 2 do Result := Result + Copy(E.Message, i, 1);\n    case Length(E.Message) of 3: Result := Result + E.ClassName; end;\n    try Result := Result + E.Message[3] finally CtMark(1) end;\n  end; end;\nend;", "= abEAbortc", true},
      {"a member of the clause variable stored", "function main: string;\nbegin\n  try raise EAbort.Create('abc') except on E: Exception do begin E.Message := 'new'; Result := E.Message; end; end;\nend;", "= new", true},
  });
}

// A statement after the clauses that is no else part is refused ('end'
// expected) once the exception reaches the clauses; a try part ending in an
// if without its then is refused when passed over again.
TEST(CaseTryForms, RefusedHandlers) {
  // A refusal is itself an exception: raised inside an inner try, it reaches the outer handler in
  // place of the script's own 'x'. A try part left early by exit is still scanned for its end, so
  // the if without then after it gives error 103 although it is not run. In the last case a then
  // does come later, the scan gets by, and the except part sets 'h'.
  ExpectCaseTryCases({
      {"statements after the clauses, one taking the exception", "function main: string;\nbegin\n  try raise EAbort.Create('a') except on E: EAbort do CtMark(1); CtMark(2); end;\n  Result := 'after';\nend;", "error 103", true},
      {"statements after the clauses, none taking the exception", "function main: string;\nbegin\n  try\n    try raise Exception.Create('x') except on E: EAbort do CtMark(1); CtMark(2) end;\n  except on E: Exception do Result := 'outer ' + E.Message; end;\nend;", "= outer 'end' expected but 'CtMark' found", true},
      {"an else after statements after the clauses", "function main: string;\nbegin\n  try raise Exception.Create('e') except on E: Exception do CtMark(1); CtMark(2); else CtMark(3) end;\nend;", "error", true},
      {"a bad token in the else part run", "function main: string;\nbegin\n  try raise Exception.Create('e') except on E: EAbort do CtMark(1); else CtMark(2); 5 end;\nend;", "error 103", true},
      {"if without then after an exit in a try part", "function main: string;\nbegin\n  Result := 'x';\n  try exit; if CtTwo(2) > 0 CtMark(3) except Result := 'h' end;\nend;", "error 103", true},
      {"if without then in a try part with a finally part", "function main: string;\nbegin\n  try CtMark(1); if CtTwo(2) > 0 CtMark(3) finally CtMark(4) end;\nend;", "error 103", true},
      {"if without then whose then comes later in a try part", "function main: string;\nbegin\n  try if CtTwo(1) > 0 CtMark CtMark(2) then CtMark(3) except Result := 'h' end;\nend;", "= h", true},
  });
}

}  // namespace kxtest
