// Case and try statements, statements whose right side or arguments change
// what they store into, and calls of routines that only compute on numbers,
// run compiled and by the token reader: the calls a run makes (in order), its
// value or error, place, line, last error, stream position and hook traces
// agree, and a case marked compiled reads no statement by tokens.
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Runs small scripts on a program that compiles and on one that reads tokens, and demands that
// both tell the same story. Most tests hand a table of cases to one helper, which registers the
// host functions, puts shared script declarations with each case and passes a runner that turns a
// whole run into one line of text. The script routines report to the host as they run, and those
// reports gather in a string shared by the whole process, so it is cleared at the start of each
// run and two runs must not overlap. The last tests drive a program directly instead, changing a
// unit variable or a source line between runs and comparing the values.
String CaseGivenMarks;

// Appends its argument and a comma, so the string grows in call order: N(2), N(1), N(2) leave
// "2,1,2,". The comma after each number keeps a 1 followed by a 2 apart from a 12. The result
// Variant is left alone, since the script routines call this as a statement and give their own
// argument back.
void CaseGivenMark(Variant&, TKxInterpreterArgs& Args) { CaseGivenMarks += IntToStr(Args.Values[0].AsInteger()) + ","; }

// Puts the host functions in place and may be called by every test: the part that adds to the
// global adapter sits in the initializer of a static local, which C++ runs once per process. It
// has to come before a run of CaseGivenDecls, whose routines all call CgMark except Bump.
void CaseGivenRegister() {
  RegisterTestBindings();
  // The lambda runs only when control first passes here. The adapter is global and outlives a
  // single test, so without this guard each later test would add CgMark to it again. The value
  // itself carries nothing, which is why it is cast to void below.
  static bool Done = [] {
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(A);
    // The script text finds the function by the name given here, so a new name must be changed in
    // CaseGivenDecls too. One Integer parameter is declared because CaseGivenMark reads
    // Args.Values[0] without looking at how many values came.
    A->AddFunction("CgHost", "CgMark", CaseGivenMark, 1, {varInteger}, 0);
    return true;
  }();
  (void)Done;
}

// The host calls first, so that a case can demand their order.
String CaseGivenRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  // The string is global and a case is run more than once, so it must be emptied before the script
  // starts. Otherwise the second run would begin with the first one's numbers, and two equal runs
  // would seem to differ.
  CaseGivenMarks = "";
  // The run has to be finished before the marks or the value are read: both are filled in by it.
  // An error in the script comes back as part of this text, as in "error 108" or "EDivByZero:
  // Division by zero", so a refused run can be compared like any other.
  const String Out = WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
  const Variant V = P.Value();
  String Value;
  // A run that stops part way can leave a value that has no text, and VarToStr then raises.
  // Letting that exception out would end the test at this case, although the two ways of running
  // may well agree on it.
  try {
    Value = VarToStr(V);
  } catch (Exception&) {
    // The type number stands in for the text, so two runs that leave values of different types
    // still give different strings.
    Value = "of type " + IntToStr(V.Data().VType);
  }
  // The marks come first so that an expected text can begin with them and go on to the outcome.
  // With marks it reads "marks 2,1,2, = b". With none the two blanks meet, so "marks  = a" needs
  // both of them, and dropping one makes a case fail. The value is added last, and the expected
  // texts in the tables stop before it.
  return "marks " + CaseGivenMarks + " " + Out + " value " + Value;
}

// N marks its argument and gives it back; Shrink and Grow set the length of
// DA, ShrinkC and GrowC that of DC, Kill frees GL and Drop sets it to nil,
// each before it gives its argument back.
const char* const CaseGivenDecls =
    "unit R;\n"
    "type TCell = record X: Integer; end;\n"
    "const K = 3; KS = 'ab';\n"
    "var G, Z: Integer; DA: array of Integer; DC: array of TCell; GL: TStringList;\n"
    "function N(v: Integer): Integer;\nbegin\n  CgMark(v);\n  Result := v;\nend;\n"
    "function Shrink(v: Integer): Integer;\nbegin\n  SetLength(DA, 1);\n  CgMark(v);\n  Result := v;\nend;\n"
    "function Grow(v: Integer): Integer;\nbegin\n  SetLength(DA, 1000);\n  CgMark(v);\n  Result := v;\nend;\n"
    "function ShrinkC(v: Integer): Integer;\nbegin\n  SetLength(DC, 1);\n  CgMark(v);\n  Result := v;\nend;\n"
    "function GrowC(v: Integer): Integer;\nbegin\n  SetLength(DC, 1000);\n  CgMark(v);\n  Result := v;\nend;\n"
    "function Kill(v: Integer): Integer;\nbegin\n  GL.Free;\n  CgMark(v);\n  Result := v;\nend;\n"
    "function Drop(v: Integer): Integer;\nbegin\n  GL := nil;\n  CgMark(v);\n  Result := v;\nend;\n"
    "procedure Bump(var x: Integer);\nbegin\n  x := x + 1;\nend;\n";

// Common entry for the tables that use CaseGivenDecls. A case therefore holds only its own
// routines and can use N, Shrink, Grow, Kill, Bump and the unit variables without declaring them.
// A test that needs another unit heading or another runner has to call ExpectUnitCasesAgree
// itself.
void ExpectCaseGivenCases(std::initializer_list<TBothWaysCase> Cases) {
  // Comes before the runs because the declarations themselves name CgMark, even for a case that
  // never calls a marking routine.
  CaseGivenRegister();
  // The same runner serves both ways of running, so a difference in the text can only come from
  // the run and not from how it was written down.
  ExpectUnitCasesAgree(CaseGivenDecls, Cases, CaseGivenRun);
}

}  // namespace

// Labels are worked out in order until one matches, the selector once.
TEST(ReviewCaseTry, CaseLabelsAndSelectors) {
  // The marks show which labels were worked out. With 5 against N(1)..N(3) and N(4)..N(6) they are
  // 1,3,4,6 and no 7, as the second range matches. 705032704 is 5000000000 less 2^32, so a
  // selector cut to 32 bits would answer 'cut'. In the recursion, 3 mod 3 is 0 and raises: F(2) is
  // 2, F(3) becomes 100 + 2, and F(4) and F(5) each add 1, which gives 104. The label -N(1) comes
  // first in its case, so all four rounds mark it.
  ExpectCaseGivenCases({
      {"labels after the match not worked out",
       "function main: string;\nbegin\n  case N(2) of N(1): Result := 'a'; N(2): Result := 'b'; N(3): Result := 'c'; end;\nend;",
       "marks 2,1,2, = b", true},
      {"ranges of calls",
       "function main: string;\nbegin\n  case 5 of N(1)..N(3): Result := 'a'; N(4)..N(6): Result := 'b'; N(7): Result := 'c'; end;\nend;",
       "marks 1,3,4,6, = b", true},
      {"a label raising, caught",
       "function main: string;\nbegin\n  G := 0;\n  try\n    case 1 of N(5) div G: Result := 'a'; else Result := 'e'; end;\n"
       "  except on E: Exception do Result := E.ClassName; end;\nend;",
       "marks 5, = EDivByZero", true},
      {"a label that would raise after the match",
       "function main: string;\nbegin\n  G := 0;\n  case 1 of 1: Result := 'a'; 1 div G: Result := 'b'; end;\nend;",
       "marks  = a", true},
      {"a selector raising, caught",
       "function main: string;\nbegin\n  G := 0;\n  try\n    case N(1) div G of 0: Result := 'z'; end;\n"
       "  except on E: EDivByZero do Result := 'dz'; end;\nend;",
       "marks 1, = dz", true},
      {"a selector raising, uncaught",
       "function main: string;\nbegin\n  G := 0;\n  case N(1) div G of 0: Result := 'z'; end;\nend;",
       "marks 1, EDivByZero: Division by zero", true},
      {"an Int64 selector beyond the Integer range",
       "function main: string;\nvar w: Int64;\nbegin\n  w := 5000000000;\n"
       "  case w of 705032704: Result := 'cut'; 5000000000: Result := 'big'; else Result := 'none'; end;\nend;",
       "marks  = big", true},
      {"a Boolean selector",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do case i > 2 of True: Result := Result + 't'; False: Result := Result + 'f'; end;\nend;",
       "marks  error 108", true},
      {"negative labels and ranges",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := -4 to 0 do case i of -5..-3: Result := Result + 'a'; -2, 0: Result := Result + 'b'; else Result := Result + '-'; end;\nend;",
       "marks  = aab-b", true},
      {"a Variant selector holding Null",
       "function main: string;\nvar v: Variant;\nbegin\n  v := Null;\n  case v of 0: Result := 'z'; else Result := 'e'; end;\nend;",
       "marks  error 108", true},
      {"a negated call as a label, worked out in each round, and empty arms",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := -1 to 2 do case i of -N(1): Result := Result + 'n'; 1: ; 2: Result := Result + 't'; else ; end;\nend;",
       "marks 1,1,1,1, = nt", true},
      {"no semicolon before the else",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 2 do case i of 0: Result := Result + 'z' else Result := Result + 'e' end;\nend;",
       "marks  = zee", true},
      {"otherwise in place of else",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 2 do case i of 0: Result := Result + 'z'; otherwise Result := Result + 'o'; end;\nend;",
       "marks  error 103", true},
      {"a label given twice, the first arm taken",
       "function main: string;\nbegin\n  case 5 of 5: Result := 'a'; 5: Result := 'b'; end;\nend;", "marks  = a", true},
      {"an arm not taken calling a name nothing declares",
       "function main: string;\nbegin\n  case 1 of 1: Result := 'a'; 2: Nope; end;\n  Result := Result + 'x';\nend;", "marks  = ax", true},
      {"a case in a handler in a loop, continue and break from its arms",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 6 do\n    try\n      if i mod 2 = 0 then raise Exception.Create(IntToStr(i));\n"
       "      Result := Result + 'n';\n    except on E: Exception do\n      case StrToInt(E.Message) of 2: continue; 4: break; end;\n    end;\n"
       "  Result := Result + IntToStr(i);\nend;",
       "marks  = nn4", true},
      {"a case in a try in a case in a recursion",
       "function F(k: Integer): Integer;\nbegin\n  case k of\n    0: Result := 0;\n    else\n      try\n        case N(k) mod 3 of 0: raise Exception.Create('t'); else Result := F(k - 1) + 1; end;\n"
       "      except Result := 100 + F(k - 1); end;\n  end;\nend;\n"
       "function main: string;\nbegin\n  Result := IntToStr(F(5));\nend;",
       "marks 5,4,3,2,1, = 104", true},
  });
}

// Handlers and finally parts left by exit, break and continue, exceptions
// raised again, clause variables hiding other names, handlers in
// recursions.
TEST(ReviewCaseTry, HandlersAndFinallyParts) {
  // Marks made in finally parts and handlers show the order of unwinding. For F(2) the first
  // rounds mark 21, 11 and 1 on the way down. F(0) then exits at i = 2 and marks 2, and its
  // callers add 10 each and mark 12 and 22, which leaves 20. In R(5) the handlers at 0, 1 and 2
  // raise again, the one at 3 answers 100, and two returns make it 102. An exception object lives
  // no longer than its handler, so a variable that kept it finds it freed.
  ExpectCaseGivenCases({
      {"handlers in a recursion, raised again below a depth",
       "function R(n: Integer): Integer;\nbegin\n  try\n    if n = 0 then raise Exception.Create('0');\n    Result := R(n - 1) + 1;\n"
       "  except on E: Exception do begin\n    CgMark(n);\n    if n < 3 then raise;\n    Result := 100;\n  end; end;\nend;\n"
       "function main: string;\nbegin\n  Result := IntToStr(R(5));\nend;",
       "marks 0,1,2,3, = 102", true},
      {"exit from a handler",
       "function main: string;\nbegin\n  try raise Exception.Create('x') except Result := 'h'; exit; end;\n  Result := 'after';\nend;",
       "marks  = h", true},
      {"exit from a try part runs the finally part",
       "function main: string;\nbegin\n  try Result := 'a'; exit; finally Result := Result + 'f'; end;\n  Result := 'no';\nend;",
       "marks  = af", true},
      {"exit from a try part inside a loop in a recursion",
       "function F(n: Integer): Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n  for i := 1 to 3 do\n    try\n      if i = 2 then begin\n        if n > 0 then Result := F(n - 1) + 10;\n        exit;\n      end;\n"
       "    finally CgMark(n * 10 + i); end;\nend;\n"
       "function main: string;\nbegin\n  Result := IntToStr(F(2));\nend;",
       "marks 21,11,1,2,12,22, = 20", true},
      {"break from a finally part",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do try CgMark(i) finally if i = 2 then break; end;\n  Result := IntToStr(i);\nend;",
       "", true},
      {"continue from a finally part",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do begin try CgMark(i) finally if i = 2 then continue; end; Result := Result + IntToStr(i); end;\nend;",
       "", true},
      {"exit from a finally part while an exception is raised",
       "function main: string;\nbegin\n  Result := 'x';\n  try raise Exception.Create('e') finally exit end;\n  Result := 'after';\nend;",
       "", true},
      {"break from a handler in a nested loop",
       "function main: string;\nvar i, j: Integer;\nbegin\n  for i := 1 to 2 do\n    for j := 1 to 3 do\n      try\n        if j = 2 then raise Exception.Create('b');\n"
       "        Result := Result + IntToStr(i * 10 + j) + ',';\n      except break; end;\nend;",
       "marks  = 11,21,", true},
      {"a raise with nothing raised",
       "function main: string;\nbegin\n  try raise; except on E: Exception do Result := E.ClassName; end;\nend;",
       "", true},
      {"a raise in a finally part replaces the exception",
       "function main: string;\nbegin\n  try\n    try raise Exception.Create('a') finally raise Exception.Create('b') end;\n"
       "  except on E: Exception do Result := E.Message; end;\nend;",
       "marks  = b", true},
      {"a handler raising another exception, caught outside",
       "function main: string;\nbegin\n  try\n    try raise EAbort.Create('a') except on E: EAbort do raise EConvertError.Create(E.Message + 'c'); end;\n"
       "  except on X: EConvertError do Result := X.ClassName + X.Message; end;\nend;",
       "marks  = EConvertErrorac", true},
      {"an else part raising again",
       "function main: string;\nbegin\n  try\n    try raise EAbort.Create('a') except on E: EConvertError do Result := 'c'; else begin CgMark(1); raise; end; end;\n"
       "  except on X: Exception do Result := X.ClassName; end;\nend;",
       "marks 1, = EAbort", true},
      {"the clause variable hiding a parameter",
       "function F(E: Integer): string;\nbegin\n  try raise EAbort.Create('m') except on E: EAbort do Result := E.Message; end;\n"
       "  Result := Result + IntToStr(E);\nend;\nfunction main: string;\nbegin\n  Result := F(4);\nend;",
       "marks  = m4", true},
      {"the clause variable hiding a unit variable",
       "function main: string;\nbegin\n  G := 6;\n  try raise EAbort.Create('u') except on G: EAbort do Result := G.Message; end;\n"
       "  Result := Result + IntToStr(G);\nend;",
       "marks  = u6", true},
      {"clause variables of one name in nested handlers",
       "function main: string;\nbegin\n  try raise Exception.Create('o') except on E: Exception do begin\n"
       "    try raise EAbort.Create('i') except on E: EAbort do Result := E.Message; end;\n    Result := Result + E.Message;\n  end; end;\nend;",
       "marks  = io", true},
      {"an exception from a routine the handler calls",
       "function Bad(n: Integer): Integer;\nbegin\n  Result := 10 div n;\nend;\n"
       "function main: string;\nbegin\n  try\n    try raise EAbort.Create('a') except on E: EAbort do Result := IntToStr(Bad(0)); end;\n"
       "  except on X: Exception do Result := X.ClassName; end;\nend;",
       "marks  = EDivByZero", true},
      {"a clause naming no class",
       "function main: string;\nbegin\n  try raise EAbort.Create('a') except on E: TNoSuchClass do Result := 'n'; end;\nend;",
       "", true},
      {"labels reading variables that change",
       "function main: string;\nvar i, y: Integer;\nbegin\n  for i := 1 to 4 do begin\n    y := 5 - i;\n    G := i;\n"
       "    case i of y: Result := Result + 'y'; y - 1..y + 1: Result := Result + 'r'; else Result := Result + '-'; end;\n"
       "    case 2 of N(G): Result := Result + 'm'; end;\n  end;\nend;",
       "marks 1,2,3,4, = -rmr-", true},
      {"continue from a handler runs the finally part around it",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    try\n      try\n        if i = 2 then raise Exception.Create('x');\n"
       "        Result := Result + 'b';\n      except continue; end;\n    finally CgMark(i); end;\n  Result := Result + IntToStr(i);\nend;",
       "marks 1,2,3, = bb3", true},
      {"exit from a handler runs the finally part around it",
       "function main: string;\nbegin\n  try\n    try raise Exception.Create('x'); except Result := 'h'; exit; end;\n"
       "  finally CgMark(9); Result := Result + 'f'; end;\n  Result := 'after';\nend;",
       "marks 9, = hf", true},
      {"break and continue from a case in a try part with a finally part",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    try\n      case i of 1: continue; 2: break; end;\n"
       "    finally CgMark(i); end;\n  Result := IntToStr(i);\nend;",
       "marks 1,2, = 2", true},
      {"a finally part raising after an exit",
       "function main: string;\nbegin\n  try\n    try exit; finally raise Exception.Create('fin'); end;\n"
       "  except on E: Exception do Result := E.Message; end;\nend;",
       "marks  = fin", true},
      {"a raise with nothing named in a routine a handler calls",
       "function Rr: Integer;\nbegin\n  raise;\nend;\nfunction main: string;\nbegin\n  try\n    try raise EAbort.Create('x'); except Rr; end;\n"
       "  except on E: Exception do Result := E.ClassName + E.Message; end;\nend;",
       "marks  = EAbortx", true},
      {"the clause variable hiding a string local, twice",
       "function main: string;\nvar E: string;\nbegin\n  E := 'loc';\n"
       "  try raise EAbort.Create('x'); except on E: EAbort do begin E.Message := 'y'; Result := E.Message; end; end;\n"
       "  Result := Result + E;\n  try raise EAbort.Create('z'); except on E: Exception do Result := Result + E.Message; end;\n"
       "  Result := Result + E;\nend;",
       "marks  = yloczloc", true},
      {"a recursion's handlers passing another class up",
       "function F(k: Integer): string;\nbegin\n  try\n    if k = 0 then raise EAbort.Create('bottom');\n    Result := F(k - 1);\n"
       "  except on E: EAbort do begin\n    if k < 2 then raise EConvertError.Create(E.Message + IntToStr(k));\n"
       "    Result := E.ClassName + E.Message;\n  end; end;\nend;\n"
       "function main: string;\nbegin\n  try Result := F(4); except on E: Exception do Result := 'out ' + E.Message; end;\nend;",
       "marks  = out bottom0", true},
      {"the clause variable hiding a unit variable a called routine reads",
       "function ReadG: Integer;\nbegin\n  Result := G;\nend;\nfunction main: string;\nbegin\n  G := 5;\n"
       "  try raise EAbort.Create('m'); except on G: EAbort do Result := G.Message + IntToStr(ReadG); end;\nend;",
       "marks  = m5", true},
      {"the clause variable hiding a routine, called",
       "function main: string;\nbegin\n  try raise EAbort.Create('m'); except on N: EAbort do Result := N.Message + IntToStr(N(1)); end;\nend;",
       "marks  error 181", true},
      {"the routine a clause variable hid called after the handler",
       "function main: string;\nbegin\n  try raise EAbort.Create('m'); except on N: EAbort do Result := N.Message; end;\n"
       "  Result := Result + IntToStr(N(2));\nend;",
       "marks 2, = m2", true},
      {"labels raising in some rounds of a loop",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 4 do\n    try\n"
       "      case 2 of 6 div (i - 2): Result := Result + 'a'; 2 div (i - 3): Result := Result + 'b'; else Result := Result + '-'; end;\n"
       "    except on E: EDivByZero do Result := Result + 'z'; end;\nend;",
       "marks  = -zzb", true},
      {"the clause variable kept past its handler, read",
       "function main: string;\nvar O: Exception;\nbegin\n  try raise EAbort.Create('k'); except on E: EAbort do O := E; end;\n"
       "  try Result := O.Message; except on X: Exception do Result := X.ClassName + ': ' + X.Message; end;\nend;",
       "marks  = EKxInterpreterError: Object of class 'EAbort' was freed", true},
      {"the clause variable kept past its handler, raised",
       "function main: string;\nvar O: Exception;\nbegin\n  try raise EAbort.Create('k'); except on E: EAbort do O := E; end;\n"
       "  try raise O; except on X: Exception do Result := X.ClassName + ': ' + X.Message; end;\nend;",
       "marks  = EKxInterpreterError: Object of class 'EAbort' was freed", true},
      {"a finally part's exit in a recursion keeps the results",
       "function F(n: Integer): Integer;\nbegin\n  Result := n;\n  try\n    if n > 0 then Result := Result + F(n - 1);\n  finally\n    CgMark(n);\n  end;\nend;\n"
       "function main: string;\nbegin\n  Result := IntToStr(F(3));\nend;",
       "marks 0,1,2,3, = 6", true},
  });
}

// Calls the lookup refuses, after their arguments or other calls ran.
TEST(ReviewGivenUp, CallsRefused) {
  // Where marks are given, they tell a refused call from one that failed inside the routine. In
  // the case with four arms only 1 is marked: N(2, 3) is refused before N's body can mark its 2.
  // In the loop above it, N(i) has already run and its text is already added when Nope(i) is
  // refused, so the even rounds give "2!" and "4!". The last case checks that a var parameter
  // still writes back to elements: 0 becomes 1 and 5 becomes 6, hence "16".
  ExpectCaseGivenCases({
      {"a name nothing declares as a statement, given calls",
       "function main: string;\nbegin\n  try Nope(N(1), N(2)); except on E: Exception do Result := 'c'; end;\nend;", "", true},
      {"a name nothing declares in a condition",
       "function main: string;\nbegin\n  if Nope(N(1)) > 0 then Result := 't' else Result := 'f';\nend;", "", true},
      {"a name nothing declares as a selector",
       "function main: string;\nbegin\n  Result := 's';\n  case Nope(N(1)) of 1: Result := 'a'; end;\nend;", "", true},
      {"a name nothing declares as a loop's bound",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := N(1) to Nope(3) do Result := Result + 'x';\nend;", "", true},
      {"a name nothing declares in a loop's condition",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  while (i < 3) and (Nope(i) > 0) do i := i + 1;\nend;", "", true},
      {"a function given no arguments",
       "function main: string;\nbegin\n  G := N() + 1;\n  Result := IntToStr(G);\nend;", "", true},
      {"a function given two as a statement",
       "function main: string;\nbegin\n  N(1, 2);\n  Result := 'r';\nend;", "", true},
      {"a procedure given none",
       "function main: string;\nbegin\n  G := 1;\n  Bump;\n  Result := IntToStr(G);\nend;", "", true},
      {"a call given too many among calls that ran",
       "function main: string;\nbegin\n  try G := N(1) + N(N(2), 3); except Result := 'c'; end;\nend;", "", true},
      {"a var parameter given a call",
       "function main: string;\nbegin\n  Bump(N(1));\n  Result := 'r';\nend;", "", true},
      {"refused calls in some rounds of a loop, caught",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 4 do\n    try\n      Result := Result + IntToStr(N(i));\n"
       "      if i mod 2 = 0 then Nope(i);\n      Result := Result + '+';\n    except on E: Exception do Result := Result + '!'; end;\nend;",
       "marks 1,2,3,4, = 1+2!3+4!", true},
      {"each kind of refusal in the arms of a case",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 4 do\n    try\n"
       "      case i of 1: G := N(1); 2: G := N(2, 3); 3: Bump(7); else Nope; end;\n"
       "    except on E: Exception do Result := Result + IntToStr(i) + ';'; end;\nend;",
       "marks 1, = 2;3;4;", true},
      {"var parameters given elements write back",
       "function main: string;\nvar a: array[1..2] of Integer;\nbegin\n  SetLength(DA, 2);\n  Bump(DA[1]);\n  a[2] := 5;\n  Bump(a[2]);\n"
       "  Result := IntToStr(DA[1]) + IntToStr(a[2]);\nend;",
       "marks  = 16", true},
  });
}

// The right side frees, drops or resizes what the statement stores into.
TEST(ReviewGivenUp, TargetsChangedByTheRightSide) {
  // The order of working out decides these results. In the loop over three elements the right side
  // runs before the index is refused, so 3 and 4 are marked as well. DA[1] := Grow(9) stores into
  // the grown array and reads back 9 of 1000. In DA[Grow(3)] + Grow(1) the element read after
  // growing still holds 2, so the sum is 3. With Renew the object is picked before the right side
  // runs, so the store meets the freed list and the new one keeps Capacity 0.
  ExpectCaseGivenCases({
      {"the object freed by the right side",
       "function main: string;\nbegin\n  GL := TStringList.Create;\n  GL.Capacity := Kill(5);\n  Result := 'r';\nend;", "", true},
      {"the object set to nil by the right side",
       "function main: string;\nbegin\n  GL := TStringList.Create;\n  GL.Capacity := Drop(5);\n  Result := 'r';\nend;", "", true},
      {"a local holding the object the right side frees",
       "function main: string;\nvar L: TStringList;\nbegin\n  GL := TStringList.Create;\n  L := GL;\n  L.Capacity := Kill(6);\n  Result := 'r';\nend;", "", true},
      {"an element past the end once the right side shrank the array",
       "function main: string;\nbegin\n  SetLength(DA, 5);\n  DA[3] := Shrink(7);\n  Result := IntToStr(Length(DA));\nend;", "", true},
      {"an element of an array the right side grew",
       "function main: string;\nbegin\n  SetLength(DA, 2);\n  DA[1] := Grow(9);\n  Result := IntToStr(DA[1]) + '/' + IntToStr(Length(DA));\nend;",
       "marks 9, = 9/1000", true},
      {"an element of a loop's array the right side grew",
       "function main: string;\nvar i: Integer;\nbegin\n  SetLength(DA, 2);\n  for i := 0 to 1 do DA[i] := Grow(i + 1) + DA[0];\n  Result := IntToStr(DA[0]) + IntToStr(DA[1]);\nend;",
       "", true},
      {"a field of an array the right side grew",
       "function main: string;\nbegin\n  SetLength(DC, 2);\n  DC[1].X := GrowC(4);\n  Result := IntToStr(DC[1].X) + '/' + IntToStr(Length(DC));\nend;",
       "marks 4, = 4/1000", true},
      {"a local copy of the array the right side grew",
       "function main: string;\nvar a: array of Integer;\nbegin\n  SetLength(DA, 2);\n  a := DA;\n  a[1] := Grow(3);\n  Result := IntToStr(a[1]) + '/' + IntToStr(Length(a));\nend;",
       "", true},
      {"a method's argument freeing the object",
       "function main: string;\nbegin\n  GL := TStringList.Create;\n  GL.Add(IntToStr(Kill(1)));\n  Result := 'r';\nend;",
       "marks 1, error 112", true},
      {"an index shrinking the array",
       "function main: string;\nbegin\n  SetLength(DA, 5);\n  DA[Shrink(3)] := 5;\n  Result := IntToStr(Length(DA));\nend;",
       "marks 3, error 171", true},
      {"an element read after the right side grew the array",
       "function main: string;\nbegin\n  SetLength(DA, 5);\n  DA[3] := 2;\n  DA[1] := DA[Grow(3)] + Grow(1);\n"
       "  Result := IntToStr(DA[1]) + '/' + IntToStr(Length(DA));\nend;",
       "marks 3,1, = 3/1000", true},
      {"stores past the end caught in a loop",
       "function main: string;\nvar i: Integer;\nbegin\n  SetLength(DA, 3);\n  for i := 0 to 4 do\n"
       "    try DA[i] := N(i); except on E: Exception do Result := Result + IntToStr(i) + ';'; end;\nend;",
       "marks 0,1,2,3,4, = 3;4;", true},
      {"the object freed and made again by the right side",
       "function Renew(v: Integer): Integer;\nbegin\n  GL.Free;\n  GL := TStringList.Create;\n  Result := v;\nend;\n"
       "function main: string;\nvar L: TStringList;\nbegin\n  GL := TStringList.Create;\n  L := GL;\n"
       "  try L.Capacity := Renew(50); except on E: Exception do Result := E.Message + ';'; end;\n"
       "  try GL.Capacity := Renew(60); except on E: Exception do Result := Result + E.Message + ';'; end;\n"
       "  Result := Result + IntToStr(GL.Capacity);\nend;",
       "marks  = Object of class 'TStringList' was freed;Object of class 'TStringList' was freed;0", true},
      {"an index and a right side both calling",
       "function main: string;\nbegin\n  SetLength(DA, 3);\n  DA[N(1)] := N(2);\n  DC := nil;\n  SetLength(DC, 3);\n  DC[N(2)].X := N(3);\n"
       "  Result := IntToStr(DA[1]) + IntToStr(DC[2].X);\nend;",
       "", true},
  });
}

// Indexes at and past the ends, up to Int64's, with a right side that
// calls and without.
TEST(ReviewGivenUp, IndexesAtTheEnds) {
  // Each index sits on an edge. For array[0..2] High is 2, so 2 is the last good index and stores
  // N(1), read back as 1, while -1 and 3 lie just outside. A dynamic array of length 2 ends at 1,
  // an array set to nil has no element 0, and a string's first character is number 1. The indexes
  // are held in variables, apart from the literal 0 used on the nil array.
  ExpectCaseGivenCases({
      {"a fixed array at -1", "function main: string;\nvar a: array[0..2] of Integer; i: Integer;\nbegin\n  i := -1;\n  a[i] := N(1);\nend;", "", true},
      {"a fixed array one past High", "function main: string;\nvar a: array[0..2] of Integer; i: Integer;\nbegin\n  i := High(a) + 1;\n  a[i] := N(1);\nend;", "", true},
      {"a fixed array at High", "function main: string;\nvar a: array[0..2] of Integer; i: Integer;\nbegin\n  i := High(a);\n  a[i] := N(1);\n  Result := IntToStr(a[2]);\nend;", "marks 1, = 1", true},
      {"a dynamic array at -1", "function main: string;\nvar i: Integer;\nbegin\n  SetLength(DA, 2);\n  i := -1;\n  DA[i] := N(1);\nend;", "", true},
      {"a dynamic array at its length", "function main: string;\nvar i: Integer;\nbegin\n  SetLength(DA, 2);\n  i := Length(DA);\n  DA[i] := N(1);\nend;", "", true},
      {"an empty dynamic array at 0", "function main: string;\nbegin\n  DA := nil;\n  DA[0] := N(1);\nend;", "", true},
      {"a character at 0", "function main: string;\nvar s: string; i: Integer;\nbegin\n  s := 'ab';\n  i := 0;\n  s[i] := Chr(64 + N(1));\n  Result := s;\nend;", "", true},
  });
}

// Stores and calls that still go wrong.
// A constant names no variable: a var parameter given one, of a script
// routine or of the host's, is refused before the routine runs, and the
// constant keeps its value.
TEST(ReviewGivenUp, ConstantsGivenToVarParameters) {
  // The refusal comes when the call is reached and not before: in N(1) + Length(Bump(K)) the 1 is
  // marked first. A local variable named K hides the constant, so Bump takes it from 5 to 6 as
  // usual. The local constant is the only case here whose last field is false, so it alone is not
  // required to run without reading statements by tokens.
  ExpectCaseGivenCases({
      {"a script routine's", "function main: string;\nbegin\n  Bump(K);\n  Result := IntToStr(K);\nend;", "marks  error 191", true},
      {"the constant unchanged, the routine not run",
       "function main: string;\nbegin\n  G := 0;\n  try Bump(K); except on E: Exception do Result := IntToStr(K) + ',' + IntToStr(G); end;\nend;",
       "marks  = 3,0", true},
      {"Delete of a text", "function main: string;\nbegin\n  Delete(KS, 1, 1);\n  Result := KS;\nend;", "marks  error 191", true},
      {"SetLength of a text", "function main: string;\nbegin\n  SetLength(KS, 1);\n  Result := KS;\nend;", "marks  error 191", true},
      {"in an expression", "function main: string;\nbegin\n  G := N(1) + Length(Bump(K));\nend;", "marks 1, error 191", true},
      {"a variable of the name still given",
       "function main: string;\nvar K: Integer;\nbegin\n  K := 5;\n  Bump(K);\n  Result := IntToStr(K);\nend;", "marks  = 6", true},
      {"a local constant", "function main: string;\nconst L = 2;\nbegin\n  Bump(L);\n  Result := IntToStr(L);\nend;", "marks  error 191", false},
  });
}

// The same for a constant of another unit.
TEST(ReviewGivenUp, AnotherUnitsConstantGivenToVarParameters) {
  // Needed here because this test goes to ExpectUnitCasesAgree directly and so misses the
  // registration done by ExpectCaseGivenCases. It has its own unit heading, with a uses clause,
  // and a runner that can supply the second unit.
  CaseGivenRegister();
  // Wraps CaseGivenRun, so the text has the same form as in the other tables. The wrapping is done
  // per run because each program it is handed needs its own answer for unit B.
  const auto Run = [](TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
    // Set before the run, since the uses clause of unit A makes the program ask for B's source.
    // The lambda captures nothing, so the program may hold it without depending on any local of
    // this test.
    P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([](const String& Name, String& Text, bool& Done) {
      Text = "unit B;\nconst KB = 8;\nend.";
      // The text is filled in for any name, but only a request for B is reported as answered.
      // Another unit name would not be taken for B.
      Done = Cmp(Name, "B");
    }));
    // The outcome is kept in a local so that the handler can be taken off again before it is
    // returned.
    const String Out = CaseGivenRun(P, Source, Listen, Lines);
    // The program belongs to the caller. An empty handler leaves it without this test's source for
    // B once the run is over.
    P.SetOnGetUnitSource(TKxInterpreterGetUnitSource());
    return Out;
  };
  // This unit has a Bump of its own because CaseGivenDecls is not part of it, and nothing in it
  // calls CgMark, so the marks stay empty. In the first case the 8 at the end of the expected text
  // is no part of the message: the handler reads KB again after the refusal, which shows that the
  // constant kept its value.
  ExpectUnitCasesAgree("unit A;\nuses B;\nprocedure Bump(var x: Integer);\nbegin\n  x := x + 1;\nend;\n",
                       {
                           {"a script routine's",
                            "function main: string;\nbegin\n  try Bump(KB); except on E: Exception do Result := E.Message + ' ' + IntToStr(KB); end;\nend;",
                            "marks  = Argument 1 of 'Bump' must be a variable: its parameter is var 8", true},
                           {"SetLength", "function main: string;\nbegin\n  SetLength(KB, 1);\nend;", "marks  error 191", true},
                       },
                       Run);
}

// googletest builds a test whose name starts with DISABLED_ but leaves it out of a normal run. It
// runs when --gtest_also_run_disabled_tests is given. The tables must therefore go on compiling
// when the case type or the helper changes.
TEST(ReviewGivenUp, DISABLED_Faults) {
  ExpectCaseGivenCases({
      // A field stored past the end of an array the right side shrank is lost without an error.
      {"a field past the end once the right side shrank the array",
       "function main: string;\nbegin\n  SetLength(DC, 5);\n  DC[3].X := ShrinkC(7);\n  Result := IntToStr(Length(DC));\nend;",
       "marks 7, error 171", true},
      // An indexed store into an object whose index frees it is refused by a statement read from the tokens.
      {"an object's index freeing it",
       "function main: string;\nbegin\n  GL := TStringList.Create;\n  GL.Add('a');\n  GL[Kill(0)] := 'x';\n  Result := 'r';\nend;",
       "marks 0, error 176", true},
  });
}

// Arms whose labels or statements do not parse leave the case to the
// token reader ("case or try: beyond the tree").
TEST(ReviewCaseTry, DISABLED_MalformedArms) {
  ExpectCaseGivenCases({
      {"a range without its end", "function main: string;\nbegin\n  case 5 of 1..: Result := 'a'; end;\nend;", "marks  error 103", true},
      {"an arm not taken with an argument list cut short",
       "function main: string;\nbegin\n  case 2 of 1: Nope(; 2: Result := 'b'; end;\nend;", "marks  error 103", true},
  });
}

// An index of Int64 outside the Integer range gives the statement back to
// the token reader (TCallAssign, TElemAssign without a call).
TEST(ReviewGivenUp, DISABLED_IndexesBeyondInteger) {
  // The indexes near 2^32 are picked for their low 32 bits: 4294967296 leaves 0 and 4294967297
  // leaves 1, both good places in the arrays used. The scripts then read element 0 or 1 back, so a
  // store through a cut index would show in the result.
  ExpectCaseGivenCases({
      {"a fixed array at Int64's top", "function main: string;\nvar a: array[0..2] of Integer; i: Int64;\nbegin\n  i := 9223372036854775807;\n  a[i] := N(1);\nend;", "marks 1, EVariantRangeCheckError", true},
      {"a fixed array at Int64's bottom", "function main: string;\nvar a: array[0..2] of Integer; i: Int64;\nbegin\n  i := -9223372036854775807 - 1;\n  a[i] := N(1);\nend;", "marks 1, EVariantRangeCheckError", true},
      {"a fixed array at 2^32", "function main: string;\nvar a: array[0..2] of Integer; i: Int64;\nbegin\n  i := 4294967296;\n  a[i] := N(1);\n  Result := IntToStr(a[0]);\nend;", "marks 1, EVariantRangeCheckError", true},
      {"a fixed array at 2^32 without calls", "function main: string;\nvar a: array[0..2] of Integer; i: Int64;\nbegin\n  i := 4294967297;\n  a[i] := 5;\n  Result := IntToStr(a[1]);\nend;", "marks  EVariantRangeCheckError", true},
      {"a dynamic array at 2^32 + 1", "function main: string;\nvar i: Int64;\nbegin\n  SetLength(DA, 2);\n  i := 4294967297;\n  DA[i] := N(1);\n  Result := IntToStr(DA[1]);\nend;", "marks 1, EVariantRangeCheckError", true},
      {"a field at 2^32", "function main: string;\nvar i: Int64;\nbegin\n  SetLength(DC, 2);\n  i := 4294967296;\n  DC[i].X := N(1);\n  Result := IntToStr(DC[0].X);\nend;", "marks  EVariantRangeCheckError", true},
      {"a character at 2^32 + 1", "function main: string;\nvar s: string; i: Int64;\nbegin\n  s := 'ab';\n  i := 4294967297;\n  s[i] := Chr(64 + N(1));\n  Result := s;\nend;", "marks 1, EVariantRangeCheckError", true},
  });
}

// A local Integer given an argument list, as a call statement or inside an
// expression, is refused by a statement read from the tokens.
TEST(ReviewGivenUp, DISABLED_LocalCalledWithArguments) {
  ExpectCaseGivenCases({
      {"as a statement", "function main: string;\nvar x: Integer;\nbegin\n  x := 1;\n  x(2);\nend;", "marks  error 181", true},
      {"on a right side", "function main: string;\nvar x: Integer;\nbegin\n  x := 1;\n  G := x(2) + 1;\nend;", "marks  error 181", true},
      {"as an argument", "function main: string;\nvar x: Integer;\nbegin\n  x := 1;\n  Result := IntToStr(X(2));\nend;", "marks  error 181", true},
  });
}

// Routines computing on Integers and Booleans at the ends of the range, and
// given values of other types.
TEST(ReviewPure, RangesAndArguments) {
  // Inputs straddle the last value that fits. 46340 squared is 2147395600, and 46341 squared is
  // past 2147483647. Shifts work on 32 bits with the count taken modulo 32 and shr filling with
  // zeros: 3 by 32 gives 3 + 3 = 6, by 33 gives 6 + 1 = 7, and -1 by 33 gives -2 + 2147483647. Z
  // goes from 2147483600 to 620 and then 641 in its last digits. Adding 22 would pass the top, so
  // the store does not happen and Z stays at 2147483641.
  ExpectCaseGivenCases({
      {"a product leaving the range",
       "function Sq(a: Integer): Integer;\nbegin\n  Result := a * a;\nend;\nfunction main: string;\nvar i: Integer;\nbegin\n"
       "  for i := 46339 to 46342 do\n    try Result := Result + IntToStr(Sq(i)) + ','; except on E: Exception do Result := Result + E.ClassName + ','; end;\nend;",
       "marks  = 2147302921,2147395600,EVariantRangeCheckError,EVariantRangeCheckError,", true},
      {"a sum at the top",
       "function Inc1(a: Integer): Integer;\nbegin\n  Result := a + 1;\nend;\nfunction main: string;\nvar i: Integer;\nbegin\n"
       "  for i := 2147483645 to 2147483647 do\n    try Result := Result + IntToStr(Inc1(i)) + ','; except on E: Exception do Result := Result + E.ClassName + ','; end;\nend;",
       "marks  = 2147483646,2147483647,EVariantRangeCheckError,", true},
      {"div and mod of negatives, by zero and of the bottom by -1",
       "function Dv(a, b: Integer): Integer;\nbegin\n  Result := a div b + a mod b;\nend;\nfunction main: string;\nvar i: Integer;\nbegin\n"
       "  for i := -2 to 2 do\n    try Result := Result + IntToStr(Dv(-7, i)) + ','; except on E: Exception do Result := Result + E.ClassName + ','; end;\n"
       "  try Result := Result + IntToStr(Dv(-2147483647 - 1, -1)); except on E: Exception do Result := Result + E.ClassName; end;\nend;",
       "marks  = 2,7,EDivByZero,-7,-4,EVariantRangeCheckError", true},
      {"shifts by 30 to 33",
       "function Sh(a, b: Integer): Integer;\nbegin\n  Result := (a shl b) + (a shr b);\nend;\nfunction main: string;\nvar i: Integer;\nbegin\n"
       "  for i := 30 to 33 do Result := Result + IntToStr(Sh(3, i)) + ',';\n  for i := 30 to 33 do Result := Result + IntToStr(Sh(-1, i)) + ',';\nend;",
       "marks  = -1073741824,-2147483648,6,7,-1073741821,-2147483647,-2,2147483645,", true},
      {"negating the bottom",
       "function Ab(n: Integer): Integer;\nbegin\n  if n < 0 then Result := -n else Result := n;\nend;\nfunction main: string;\nvar i: Integer;\nbegin\n"
       "  i := -2147483647 - 1;\n  try Result := IntToStr(Ab(i)); except on E: Exception do Result := E.ClassName; end;\n"
       "  Result := Result + ',' + IntToStr(Ab(i + 1));\nend;",
       "marks  = EVariantRangeCheckError,2147483647", true},
      {"an Int64, a Double, a Byte, a Boolean and a string given to Integers",
       "function Less(a, b: Integer): Boolean;\nbegin\n  Result := a < b;\nend;\n"
       "function main: string;\nvar w: Int64; x: Double; b: Byte; t: Boolean; r: Integer;\nbegin\n"
       "  w := 5000000000; x := 3.0; b := 255; t := True;\n"
       "  try if Less(w, 1) then Result := 't' else Result := 'f'; except on E: Exception do Result := E.ClassName; end;\n"
       "  if Less(x, 4) then Result := Result + 't' else Result := Result + 'f';\n"
       "  if Less(b, 256) then Result := Result + 't' else Result := Result + 'f';\n"
       "  if Less(t, 2) then Result := Result + 't' else Result := Result + 'f';\n"
       "  if Less('5', 6) then Result := Result + 't' else Result := Result + 'f';\n"
       "  try r := 0; while Less(r, w) and (r < 3) do r := r + 1; except on E: Exception do Result := Result + E.ClassName; end;\nend;",
       "marks  = EVariantRangeCheckErrorttttEVariantRangeCheckError", true},
      {"Integers given to a Boolean",
       "function Pb(b: Boolean; n: Integer): Integer;\nbegin\n  if b then Result := n else Result := -n;\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  for i := -1 to 2 do Result := Result + IntToStr(Pb(i, 5)) + ',';\nend;",
       "marks  = 5,-5,5,5,", true},
      {"a Byte parameter given values past 255",
       "function Fb(b: Byte): Integer;\nbegin\n  Result := b + 1;\nend;\nfunction main: string;\nvar i: Integer;\nbegin\n"
       "  for i := 254 to 257 do\n    try Result := Result + IntToStr(Fb(i)) + ','; except on E: Exception do Result := Result + E.ClassName + ','; end;\nend;",
       "marks  = 255,256,EVariantRangeCheckError,EVariantRangeCheckError,", true},
      {"a recursion past the nesting limit caught, the routine called again",
       "function Down(k: Integer): Integer;\nbegin\n  if k = 0 then Result := 0 else Result := Down(k - 1) + 1;\nend;\n"
       "function Even(k: Integer): Boolean;\nbegin\n  if k = 0 then Result := True else Result := not Even(k - 1);\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do begin\n"
       "    try Result := Result + IntToStr(Down(100000)); except on E: Exception do Result := Result + 'E;'; end;\n"
       "    try if Even(5000) then Result := Result + 't'; except on E: Exception do Result := Result + 'E;'; end;\n"
       "    Result := Result + IntToStr(Down(50)) + ';';\n    if Even(7) then Result := Result + 't;' else Result := Result + 'f;';\n  end;\nend;",
       "marks  = E;E;50;f;E;E;50;f;", true},
      {"calls as a case's selector and labels, one dividing by zero",
       "function Dv(a, b: Integer): Integer;\nbegin\n  Result := a div b;\nend;\nfunction main: string;\nvar i: Integer;\nbegin\n"
       "  for i := -1 to 1 do\n    try\n"
       "      case Dv(6, i) of -6: Result := Result + 'm'; Dv(12, 2): Result := Result + 's'; Dv(1, i)..Dv(7, 1): Result := Result + 'r'; end;\n"
       "    except on E: EDivByZero do Result := Result + 'z' + IntToStr(Dv(4, 2)); end;\nend;",
       "marks  = mz2s", true},
      {"calls as a loop's bound and in a handler of their own overflow",
       "function Tw(a: Integer): Integer;\nbegin\n  if a > 1000 then Result := a * a else Result := a * 2;\nend;\n"
       "function main: string;\nvar i, s: Integer;\nbegin\n  s := 0;\n  for i := 1 to Tw(3) do s := s + Tw(i);\n"
       "  try s := s + Tw(50000); except on E: Exception do s := s + Tw(1); end;\n  Result := IntToStr(s);\nend;",
       "marks  = 44", true},
      {"a recursion's product leaving the range",
       "function Fact(n: Integer): Integer;\nbegin\n  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 11 to 13 do\n"
       "    try Result := Result + IntToStr(Fact(i)) + ','; except on E: Exception do Result := Result + E.ClassName + IntToStr(Fact(3)) + ','; end;\nend;",
       "marks  = 39916800,479001600,EVariantRangeCheckError6,", true},
      {"a unit variable summed past the top, kept as it was",
       "function Cnt(n: Integer): Integer;\nbegin\n  Result := n;\n  Z := Z + n;\nend;\nfunction main: string;\nvar i: Integer;\nbegin\n"
       "  Z := 2147483600;\n  for i := 20 to 23 do\n    try Cnt(i); Result := Result + IntToStr(Z mod 100) + ','; except on E: Exception do Result := Result + E.ClassName + ','; end;\n"
       "  Result := Result + IntToStr(Z);\nend;",
       "marks  = 20,41,EVariantRangeCheckError,EVariantRangeCheckError,2147483641", true},
  });
}

namespace {

// A host function gets only its result and arguments, so the program to change reaches
// CaseGivenPoke through this pointer. It is borrowed, not owned, and must point to the running
// program before a script calls CgPoke.
TKxInterpreterProgram* CaseGivenPoked = nullptr;

// Sets the unit variable Lim of the program running, as host code would.
void CaseGivenPoke(Variant&, TKxInterpreterArgs& Args) {
  // Writes the variable's storage from outside, without any assignment in the script that could
  // show the change coming. The unit and variable names must match those in CaseGivenPokedSource,
  // because the result of FindVar is used without a test for null.
  CaseGivenPoked->GetDebugPointerToGlobalVars()->FindVar("H", "Lim")->Value = Args.Values[0].AsInteger();
}

// Count calls Below in its loop condition and has the host raise Lim to 6 when i reaches 2. The
// first Count starts with Lim at 3 but must go on to 6; with a Lim remembered from the start of
// the loop it would stop at 3. The second Count begins with Lim already 6 and gives 6 again, so
// main returns 6 * 100 + 6 = 606.
const char* const CaseGivenPokedSource =
    "unit H;\nvar Lim: Integer;\n"
    "function Below(n: Integer): Boolean;\nbegin\n  Result := n < Lim;\nend;\n"
    "function Count: Integer;\nvar i: Integer;\nbegin\n  i := 0;\n  while Below(i) do begin\n    i := i + 1;\n"
    "    if i = 2 then CgPoke(6);\n  end;\n  Result := i;\nend;\n"
    "function main: Integer;\nbegin\n  Lim := 3;\n  Result := Count * 100 + Count;\nend;\nend.";

// main, then Count after the host set Lim to each of Limits: the values.
String CaseGivenPokedRuns(TKxInterpreterProgram& P, std::initializer_list<int> Limits) {
  // Must precede Run, since main already reaches CgPoke. It is set anew on each call because the
  // test passes different programs in turn.
  CaseGivenPoked = &P;
  P.SetSource(CaseGivenPokedSource);
  // Runs main, which sets Lim to 3 itself. Whatever an earlier use of the same program left in Lim
  // therefore has no effect on this first value.
  P.Run();
  String Out = VarToStr(P.Value());
  for (int L : Limits) {
    // Set after main has run and just before the call. Running main again would put Lim back to 3,
    // so Count is called by itself.
    P.GetDebugPointerToGlobalVars()->FindVar("H", "Lim")->Value = L;
    // Limit 1 stops at 1, before the host is called. Limit 9 reaches 2, where Lim drops to 6, and
    // ends at 6. Limit -5 never enters the loop and gives 0. Limit 2 would end at 2, but the host
    // raises it to 6 at that very moment, so it gives 6.
    Out += "," + VarToStr(P.CallFunction("Count", nullptr, {}));
  }
  return Out;
}

}  // namespace

// A unit variable a routine reads, set by host code while a loop calls it
// and between calls from the host.
TEST(ReviewPure, UnitVariableSetByTheHost) {
  // The script of this test uses CgPoke and not CgMark, so the common bindings and the function
  // added below are enough.
  RegisterTestBindings();
  // A guard of its own, apart from the one in CaseGivenRegister: either test may run first or
  // alone, and each adds just the function that it needs, once per process.
  static bool Done = [] {
    GlobalKxInterpreterAdapter()->AddFunction("CgHost", "CgPoke", CaseGivenPoke, 1, {varInteger}, 0);
    return true;
  }();
  (void)Done;
  // The reading by tokens sets the standard. It is a separate object from the compiling program,
  // so nothing that one keeps between calls can reach the other.
  TTokenRead Read;
  const String Want = CaseGivenPokedRuns(Read, {1, 9, -5, 2});
  // Pins the values themselves: 606 from main, then one number for each limit. Comparing only the
  // two programs would let a mistake made by both go by. EXPECT_EQ does not stop the test, so the
  // comparisons below run even if this one fails.
  EXPECT_EQ(Want, "606,1,6,0,6");
  TKxInterpreterProgram P(nullptr);
  // The first use of a fresh program, in which the host changes Lim both inside the loop and
  // between calls from outside.
  EXPECT_EQ(CaseGivenPokedRuns(P, {1, 9, -5, 2}), Want);
  // The same program again, now with the results of the first pass behind it. Lim was left at 6 by
  // the last call, and anything kept about Below or Count must still give the same list.
  EXPECT_EQ(CaseGivenPokedRuns(P, {1, 9, -5, 2}), Want);
}

// A routine whose body changes between runs of one program, by a new source
// and by one line of it changed.
TEST(ReviewPure, RoutineChangedBetweenRuns) {
  RegisterTestBindings();
  // Builds whole units that differ only in Tw's body, so that a changed sum can come from nothing
  // else. The first piece is made a String because two plain literals and a pointer cannot be
  // joined with +. The body lands on the fourth line, which the string list counts as 3, and the
  // edits below depend on that: adding a line above it would move them.
  auto Src = [](const char* Body) {
    return String("unit T;\nfunction Tw(n: Integer): Integer;\nbegin\n") + Body +
           "\nend;\nfunction main: Integer;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
           "  for i := 1 to 10 do s := s + Tw(i);\n  Result := s;\nend;\nend.";
  };
  // Tw is summed over 1 to 10, whose plain sum is 55, so A gives 110 and B gives 165. C divides by
  // zero in the first round and ends in an error.
  const String A = Src("  Result := n * 2;"), B = Src("  Result := n * 3;"), C = Src("  Result := n div 0;");
  TKxInterpreterProgram P(nullptr);
  // One program takes all four sources in turn. A comes back last, after B and the failing C, so
  // neither another body nor a broken run may leave anything behind that changes its result.
  ExpectSourcesInTurnAgree(P, std::vector<String>{A, B, C, A});
  // Line 3 of the source is Tw's only statement.
  P.GetPas()->SetTextStr(A);
  // Gives the starting point for the edits: twice 55 is 110.
  P.Run();
  EXPECT_EQ(VarToStr(P.Value()), "110");
  // Changes one line in place, without handing over a new source. The new line is exactly as long
  // as the old one, so no later position in the text moves and only the characters themselves tell
  // that the body is different.
  P.GetPas()->Put(3, "  Result := n + 1;");
  P.Run();
  // 55 plus 1 in each of ten rounds. A body kept from the run before would give 110 again.
  EXPECT_EQ(VarToStr(P.Value()), "65");
  // This line is four characters shorter than the last, so everything after it, main included,
  // moves forward in the text. The edit before kept every position, so the two cover both
  // situations.
  P.GetPas()->Put(3, "  Result := n;");
  P.Run();
  // Tw now returns its argument, which leaves the plain sum of 1 to 10.
  EXPECT_EQ(VarToStr(P.Value()), "55");
}

}  // namespace kxtest
