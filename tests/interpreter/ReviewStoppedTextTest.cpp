// Text that stops an expression early (an operand right after an operand,
// an operator with nothing on one side, no expression at all) and for or
// repeat statements missing a word, met by compiled bodies: both engines
// must agree on the value, the error and its place, the last error, the
// hooks and the calls made before the stop, wherever that text stands
// (conditions, arguments, elements, case labels, loops, handlers, routines
// called many times, main blocks).
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// What the host routine RsMark was called with, in order.
String StoppedTextMarks;

// The marks are the trace that tells which calls ran before a stop and in what order: RsTwo(1)
// followed by RsTwo(2) leaves 101,102, in the string. The first parameter, the call's result, is
// left as it comes. Values[0] is read without a look at the count because RsMark is registered
// with one Integer argument.
void StoppedTextMark(Variant&, TKxInterpreterArgs& Args) {
  StoppedTextMarks += IntToStr(Args.Values[0].AsInteger()) + ",";
}

// Every group of cases calls this again, so it has to bear repetition: the static initialiser adds
// RsMark and the classes to the global adapter on the first call only, while RegisterTestBindings
// runs each time.
void StoppedTextRegister() {
  RegisterTestBindings();
  static bool Done = [] {
    // RsTwo, RsB and RsText all mark through RsMark, so the adapter must know it before any source
    // built on those declarations runs.
    GlobalKxInterpreterAdapter()->AddFunction("RsHost", "RsMark", StoppedTextMark, 1, {varInteger}, 0);
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Done;
}

// Two runs are compared by the outcome, the last error, the value left in the program and the
// marks. The marks add what the others can miss: two engines may report the same error 110 after
// having called different routines on the way to it.
String StoppedTextRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                      std::vector<String>& Lines) {
  // One string collects the marks of all runs, so it is emptied first; otherwise the marks of the
  // second engine would follow those of the first and the two could not match. For the same reason
  // these runs must not overlap on several threads.
  StoppedTextMarks = "";
  // The run happens while the arguments are evaluated, so WithLastErrorLine already sees P as the
  // run left it.
  String Out = WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
  return Out + " value " + VarToStr(P.Value()) + " marks " + StoppedTextMarks;
}

// RsTwo marks 100 + n and gives n; RsB marks 400 or 401 and gives its
// argument; RsText marks 300 and gives a string; RsBad raises; RsCount
// counts calls in G.
const char* const StoppedTextDecls =
    "unit S;\nvar G: Integer;\n"
    "function RsTwo(n: Integer): Integer;\nbegin\n  RsMark(100 + n);\n  Result := n;\nend;\n"
    "function RsB(b: Boolean): Boolean;\nbegin\n  if b then RsMark(401) else RsMark(400);\n  Result := b;\nend;\n"
    "function RsText: string;\nbegin\n  RsMark(300);\n  Result := 'x\xC3\xA4';\nend;\n"
    "function RsBad(n: Integer): Integer;\nbegin\n  raise Exception.Create('bad ' + IntToStr(n));\nend;\n"
    "function RsCount: Integer;\nbegin\n  G := G + 1;\n  Result := G;\nend;\n";

// The shared declarations open with the unit line and so stand before the text of a case. Changing
// them moves the error positions of every case that stops, in both engines alike.
void ExpectStoppedCases(std::initializer_list<TBothWaysCase> Cases) {
  StoppedTextRegister();
  ExpectUnitCasesAgree(StoppedTextDecls, Cases, StoppedTextRun);
}

}  // namespace

// Stopped conditions with operators of every kind and rank: the operands
// read before the stop are called in order, operators closed by a later one
// apply, those still waiting do not.
TEST(ReviewStoppedText, ConditionsStoppedWithEveryOperator) {
  // What a stop does to an operator depends on whether a later one has closed it. In RsTwo(1) +
  // RsTwo(2) * RsTwo(3) RsTwo(4) both operators are still waiting: 101, 102 and 103 are marked and
  // the error is 110. In RsTwo(1) div i with i = 0 the div waits and the error is 110 again, but a
  // minus after it closes it and EDivByZero comes first. In the same way 'a' * 2 + 1 i gives error
  // 53, as the plus closes the product, while 1 + 'a' * 2 i gives 110.
  ExpectStoppedCases({
      {"a + b * c d", "function main: string;\nbegin\n  if RsTwo(1) + RsTwo(2) * RsTwo(3) RsTwo(4) then RsMark(9);\nend;",
       "error 110", true},
      {"a * b + c d", "function main: string;\nbegin\n  if RsTwo(1) * RsTwo(2) + RsTwo(3) RsTwo(4) then RsMark(9);\nend;",
       "error 110", true},
      {"unary minus waiting", "function main: string;\nbegin\n  if -RsTwo(1) RsTwo(2) then RsMark(9);\nend;", "error 110", true},
      {"not, and", "function main: string;\nbegin\n  if not RsB(True) and RsB(False) RsB(True) then RsMark(9);\nend;",
       "error 110", true},
      {"or closed by or, short of its right",
       "function main: string;\nbegin\n  if RsB(True) or RsB(False) or RsB(True) RsMark(1) then RsMark(9);\nend;",
       "error 110", true},
      {"and closed by and, false on the left",
       "function main: string;\nbegin\n  if RsB(False) and RsB(True) and RsB(True) RsMark(1) then RsMark(9);\nend;",
       "error 110", true},
      {"in a set", "function main: string;\nbegin\n  if RsTwo(1) in [1, RsTwo(2)] RsTwo(3) then RsMark(9);\nend;", "error 105", true},
      {"inside the brackets of a set", "function main: string;\nbegin\n  if RsTwo(1) in [RsTwo(2) RsTwo(3)] then RsMark(9);\nend;",
       "error", true},
      {"strings with text beyond ASCII",
       "function main: string;\nbegin\n  if RsText + '\xE2\x82\xAC' = 'x\xC3\xA4\xE2\x82\xAC' '\xC3\xBC' then RsMark(9);\nend;",
       "error 110", true},
      {"variants", "function main: string;\nvar v: Variant;\nbegin\n  v := 3;\n  if v + RsTwo(1) > v v then RsMark(9);\nend;",
       "error 110", true},
      {"comparisons in a row", "function main: string;\nbegin\n  if RsTwo(1) < RsTwo(2) = RsB(True) RsTwo(3) then RsMark(9);\nend;",
       "error 110", true},
      {"mod and div closed", "function main: string;\nbegin\n  if RsTwo(7) mod RsTwo(4) div RsTwo(2) RsTwo(0) then RsMark(9);\nend;",
       "error 110", true},
      {"a division by zero waiting does not raise",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  if RsTwo(1) div i RsTwo(2) then RsMark(9);\nend;",
       "error 110", true},
      {"a division by zero closed raises",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  if RsTwo(1) div i - RsTwo(5) RsTwo(2) then RsMark(9);\nend;",
       "EDivByZero", true},
      {"a call that raises before the stop",
       "function main: string;\nbegin\n  if RsTwo(1) + RsBad(2) RsTwo(3) then RsMark(9);\nend;", "Exception", true},
      {"an operator with nothing on its right, Unicode before",
       "function main: string;\nbegin\n  Result := '\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D';\n  if Result + RsText = then RsMark(9);\nend;",
       "error 103", true},
      {"a bracket closed early", "function main: string;\nbegin\n  if RsTwo(1) + RsTwo(2)) > 0 then RsMark(9);\nend;", "error", true},
      {"a type error of an operator closed", "function main: string;\nvar i: Integer;\nbegin\n  if 'a' * 2 + 1 i then RsMark(9);\nend;",
       "error 53", true},
      {"a type error of an operator waiting", "function main: string;\nvar i: Integer;\nbegin\n  if 1 + 'a' * 2 i then RsMark(9);\nend;",
       "error 110", true},
      {"a comparison of two kinds closed", "function main: string;\nvar i: Integer;\nbegin\n  if 'a' < 1 = True i then RsMark(9);\nend;",
       "error 53", true},
      {"a Null variant", "function main: string;\nvar v: Variant;\nbegin\n  v := Null;\n  if v + 1 - 2 v then RsMark(9);\nend;",
       "error 110", true},
      {"sets", "function main: string;\nvar i: Integer;\nbegin\n  if [1] + [2] * 3 i then RsMark(9);\nend;", "error 110", true},
      {"a variable read before a call changes it",
       "function main: string;\nbegin\n  G := 1;\n  if G + RsCount - G G then RsMark(9);\nend;", "error 110", true},
      {"and, or and brackets mixed",
       "function main: string;\nbegin\n  if RsB(False) and (RsTwo(1) > 0) or RsB(True) RsB(False) then RsMark(9);\nend;",
       "error 110", true},
      {"or, and and brackets mixed",
       "function main: string;\nbegin\n  if RsB(True) or (RsTwo(1) > 0) and RsB(True) RsB(False) then RsMark(9);\nend;",
       "error 110", true},
      {"not not", "function main: string;\nvar s: string;\nbegin\n  if not not RsB(False) = RsB(True) s then RsMark(9);\nend;",
       "error 110", true},
      {"characters of a string", "function main: string;\nvar s: string;\nbegin\n  s := 'ab';\n  if s[1] + s[RsTwo(2)] = 'ab' s then RsMark(9);\nend;",
       "error 110", true},
      {"an if with a stop in a try part with a finally part",
       "function main: string;\nbegin\n  try if RsTwo(1) RsTwo(2) then RsMark(9); finally RsMark(5) end;\nend;", "error 110", true},
      {"in a handler", "function main: string;\nbegin\n  try RsBad(1) except on E: Exception do if E.Message 'x' then RsMark(9); end;\nend;",
       "error 110", true},
      {"deep in a recursion", "function Rec(n: Integer): Integer;\nbegin\n  Result := n;\n  if n > 0 then Rec(n - 1);\n"
       "  if n = 0 then if RsTwo(n) n then RsMark(9);\nend;\nfunction main: string;\nbegin\n  Rec(3);\nend;",
       "error 110", true},
      {"a unary minus on a string closed", "function main: string;\nvar i: Integer;\nbegin\n  if -'a' * 2 i then RsMark(9);\nend;",
       "error 53", true},
      {"a unary minus inside a product closed",
       "function main: string;\nvar i: Integer;\nbegin\n  if 2 * -RsTwo(1) + RsTwo(3) i then RsMark(9);\nend;", "error 110", true},
      {"minus minus", "function main: string;\nvar i: Integer;\nbegin\n  if RsTwo(1) - - RsTwo(2) * RsTwo(3) i then RsMark(9);\nend;",
       "error 110", true},
      {"an undeclared name before the stop", "function main: string;\nvar i: Integer;\nbegin\n  if RsTwo(1) + Unknown1 i then RsMark(9);\nend;",
       "error 104", true},
      {"a real division by zero closed", "function main: string;\nvar i: Integer;\nbegin\n  if 1 / 0 + 1 i then RsMark(9);\nend;",
       "EZeroDivide", true},
      {"a stop inside brackets", "function main: string;\nbegin\n  if RsTwo(1) + (RsTwo(2) RsTwo(3)) > 0 then RsMark(9);\nend;",
       "error 110", true},
      {"text beyond ASCII compared", "function main: string;\nbegin\n  if '\xC3\xA4' < RsText 'x' then RsMark(9);\nend;", "error 110", true},
      {"case selector", "function main: string;\nbegin\n  case RsTwo(1) + RsTwo(2) RsTwo(3) of\n    3: RsMark(9);\n  end;\nend;",
       "error 110", true},
      {"while on the third pass",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  while i < 5 do begin\n    i := i + 1;\n"
       "    if i = 3 then if RsTwo(i) RsTwo(1) then RsMark(9);\n  end;\nend;",
       "error 110", true},
      {"for bounds", "function main: string;\nvar i: Integer;\nbegin\n  for i := RsTwo(1) RsTwo(2) to 3 do RsMark(9);\nend;",
       "error", true},
      {"for last bound", "function main: string;\nvar i: Integer;\nbegin\n  for i := RsTwo(1) to RsTwo(2) * 2 RsTwo(3) do RsMark(9);\nend;",
       "error", true},
  });
}

// Stops inside assignments: the target keeps its value.
TEST(ReviewStoppedText, AssignmentsStoppedKeepTheirTarget) {
  // G := 1 + G G is caught with G at 4, and the result, 4 followed by the message, shows both that
  // G was not written and which error was raised. In i := RsTwo(1) i := 4 the second i is met as
  // an operand right after an operand, so the first assignment stops and the second is not run.
  // The TStringList case puts the stop between try and finally: L.Count is 1 when it is read, and
  // error 110 has to come through the finally part that frees L.
  ExpectStoppedCases({
      {"a local after a sum", "function main: string;\nvar i: Integer;\nbegin\n  i := 2 + i i;\nend;", "error 110", true},
      {"a string after a string", "function main: string;\nbegin\n  Result := 'a' 'b';\nend;", "error 110", true},
      {"a string element", "function main: string;\nbegin\n  Result := 'ab';\n  Result := Result[1 2];\nend;", "error 110", true},
      {"a call, then the next statement's assignment",
       "function main: string;\nvar i: Integer;\nbegin\n  i := RsTwo(1) i := 4;\nend;", "error 110", true},
      {"a unit variable, caught",
       "function main: string;\nbegin\n  G := 4;\n  try\n    G := 1 + G G;\n  except on E: Exception do Result := IntToStr(G) + E.Message;\n  end;\nend;",
       "= 4Missing operator or semicolon", true},
      {"an object used in the stopped expression",
       "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  try\n    L.Add('a');\n"
       "    if L.Count + RsTwo(L.Count) L.Count then RsMark(9);\n  finally\n    L.Free;\n  end;\nend;",
       "error 110", true},
  });
}

// Stops inside brackets (arguments, var arguments, elements, a bracket
// left open): both engines agree. A call of a name nothing declares (Inc)
// is read by tokens.
TEST(ReviewStoppedText, StopsInsideBracketsAgree) {
  // RsTwo(2) marks 102 as it is read, and a call of the outer RsMark would add a mark of its own,
  // so the marks tell how far a call with a stopped argument got. With a[RsTwo(1) RsTwo(2)] the
  // stop lies in the index, once for an element read and once for an element written. In the last
  // case the sum itself is whole and what is missing is the closing bracket, which gives 103 and
  // not the 110 of two operands in a row.
  ExpectStoppedCases({
      {"an argument of a host routine", "function main: string;\nbegin\n  RsMark(1);\n  RsMark(RsTwo(2) 3);\nend;", "error", true},
      {"an argument of a script routine", "function main: string;\nbegin\n  RsMark(1);\n  Result := IntToStr(RsTwo(RsTwo(2) 3));\nend;",
       "error", true},
      {"a var argument", "function main: string;\nvar i: Integer;\nbegin\n  i := 1;\n  Inc(i RsTwo(2));\n  Result := IntToStr(i);\nend;",
       "error", false},
      {"an element", "function main: string;\nvar a: array[0..3] of Integer;\nbegin\n  a[1] := 5;\n  Result := IntToStr(a[RsTwo(1) RsTwo(2)]);\nend;",
       "error", true},
      {"an element target", "function main: string;\nvar a: array[0..3] of Integer;\nbegin\n  a[RsTwo(1) RsTwo(2)] := 5;\nend;",
       "error", true},
      {"a bracket left open", "function main: string;\nbegin\n  if (RsTwo(1) + RsTwo(2) then RsMark(9);\nend;", "error 103", true},
  });
}

// The same stops where ordinary code meets them: in loops, in routines
// called again and again, caught each time; what ran before the stop
// stays done and nothing after it is stored.
TEST(ReviewStoppedText, StopsInsideBracketsInOrdinaryCode) {
  // In the first case RsCount < n is False on every call, 1 < 1 up to 5 < 5, and yet the stop in
  // the second bracket is met each time. G rises by one per call, hence 1,2,3,4,5, as the result.
  // In the Bump case k becomes 1, 3 and 6 through the first call alone; the second, whose argument
  // stops, must store nothing. The array case reads a[i] in its handler and gets 123, the values
  // from before the stop.
  ExpectStoppedCases({
      {"a while condition stopped inside its second bracket, caught each call",
       "function Inner(n: Integer): Integer;\nbegin\n  Result := 0;\n  while (RsCount < n) and (RsTwo(n) n) do Result := Result + 1;\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  G := 0;\n  for i := 1 to 5 do\n"
       "    try Inner(i) except on E: Exception do Result := Result + IntToStr(G) + ','; end;\nend;",
       "= 1,2,3,4,5,", true},
      {"a while whose bracket is left open, in a routine called from a loop, caught",
       "function Inner(n: Integer): Integer;\nbegin\n  Result := RsTwo(n);\n  while (Result >= n + RsTwo(0) do Result := Result - 1;\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    try Inner(i) except on E: Exception do Result := Result + IntToStr(i) + ','; end;\nend;",
       "= 1,2,3,", true},
      {"a bracket left open after an operator waiting",
       "function main: string;\nbegin\n  while RsB(True) and (RsTwo(1) + RsTwo(2) > 0 do RsMark(9);\nend;", "error 103", true},
      // Passing over such text refuses it too: read by tokens.
      {"a bracket left open in a branch not taken",
       "function main: string;\nbegin\n  if RsB(False) then if (RsTwo(1) then RsMark(9);\n  RsMark(2);\nend;", "error 103", false},
      {"a bracket left open in a try part left by an exception",
       "function main: string;\nbegin\n  try RsBad(1); if (RsTwo(1) then RsMark(9); except RsMark(5) end;\nend;", "error 103", false},
      {"nested brackets after not",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do\n    try\n"
       "      if not ((RsB(i > 1)) or (RsTwo(i) i)) then RsMark(9);\n"
       "    except Result := Result + IntToStr(i);\n    end;\nend;",
       "= 12", true},
      {"an element target whose index stops keeps the array",
       "function main: string;\nvar a: array[1..3] of Integer;\n  i: Integer;\nbegin\n  for i := 1 to 3 do a[i] := i;\n"
       "  for i := 1 to 3 do\n    try a[RsTwo(i) i] := 0; except Result := Result + IntToStr(a[i]); end;\nend;",
       "= 123", true},
      {"a call statement whose argument stops, beside calls that store through var",
       "procedure Bump(var n: Integer; d: Integer);\nbegin\n  n := n + d;\nend;\n"
       "function main: string;\nvar i, k: Integer;\nbegin\n  k := 0;\n  for i := 1 to 3 do\n    try\n      Bump(k, i);\n"
       "      Bump(k, RsTwo(i) * 2 i);\n    except Result := Result + IntToStr(k) + ',';\n    end;\nend;",
       "= 1,3,6,", true},
      {"a type error before the stop in a routine's condition",
       "function Check(s: string): Boolean;\nbegin\n  Result := False;\n  if s * 2 + 1 s then Result := True;\nend;\n"
       "function main: string;\nbegin\n  RsMark(1);\n  Check('a');\nend;",
       "error 53", true},
  });
}

// Shows x := <call> <operand>; (a call before the stop, ';' after it) read by tokens.
TEST(ReviewStoppedText, DISABLED_AssignmentsStoppedAfterACallRunCompiled) {
  // GoogleTest leaves out a test whose name begins with DISABLED_ unless told to run those as
  // well, so an ordinary run compiles these cases without executing them. In the last one, only
  // the first RsCount of n * RsCount RsCount may be called: G is then 1 in the first handler and 2
  // in the next, and the result begins with !1!. Calling both would make it begin with !2!.
  ExpectStoppedCases({
      {"a call, then a name", "function main: string;\nvar i: Integer;\nbegin\n  i := RsTwo(1) i;\nend;", "error 110", true},
      {"a sum of calls, then a name", "function main: string;\nvar i: Integer;\nbegin\n  i := RsTwo(1) + RsTwo(2) i;\nend;",
       "error 110", true},
      {"a unit variable", "function main: string;\nbegin\n  G := RsTwo(1) G;\nend;", "error 110", true},
      {"a string with text beyond ASCII after the stop",
       "function main: string;\nbegin\n  Result := 'a';\n  Result := Result + RsText '\xF0\x9F\x98\x80';\nend;", "error 110", true},
      {"a Boolean", "function main: string;\nvar b: Boolean;\nbegin\n  b := RsB(True) and RsB(False) RsB(True);\nend;",
       "error 110", true},
      {"in a routine called in a while, caught",
       "function Inner(n: Integer): Integer;\nbegin\n  Result := n;\n  Result := n * RsCount RsCount;\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  G := 0;\n  i := 0;\n  while i < 10 do begin\n    i := i + 1;\n"
       "    try Result := Result + IntToStr(Inner(i)) except Result := Result + '!' + IntToStr(G); end;\n  end;\nend;",
       "= !1!", true},
  });
}

// The stray path taken again and again: a routine whose condition stops,
// called from a loop whose handler catches the error and goes on.
TEST(ReviewStoppedText, StoppedTextRunManyTimesCaughtEachTime) {
  // An expected text can be just the beginning of the result: forty caught calls append the
  // numbers 1 to 40, and the case names the first three. Case labels are read in order until one
  // hits, so with i = 1 the arm for 1 runs before a bad label further down is reached. That is why
  // the label i div z gives a result starting with 2, and why RsTwo(2) div z raises EDivByZero
  // although the label 1 after it would match. Two strings in a row as a label give 108, not 110.
  ExpectStoppedCases({
      {"an if in a routine called forty times",
       "function Inner(n: Integer): Integer;\nbegin\n  Result := n;\n  if RsCount + n RsTwo(n) then Result := 0;\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  G := 0;\n  for i := 1 to 40 do\n"
       "    try Inner(i) except on E: Exception do Result := Result + IntToStr(G) + ','; end;\nend;",
       "= 1,2,3,", true},
      {"a stopped until caught, the loop goes on",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 5 do\n    try\n      repeat RsMark(i) until RsTwo(i) > 0 i;\n"
       "    except on E: Exception do Result := Result + IntToStr(i);\n    end;\nend;",
       "= 12345", true},
      {"a stopped case label caught each pass",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 4 do\n    try\n      case i of\n        1: RsMark(1);\n"
       "        RsTwo(2) RsTwo(3): RsMark(2);\n        4: RsMark(4);\n      end;\n"
       "    except on E: Exception do Result := Result + IntToStr(i);\n    end;\nend;",
       "= ", true},
      {"a label list stopped", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    case i of\n      1, 2 3: RsMark(1);\n"
       "      3: RsMark(3);\n    end;\nend;",
       "error 110", true},
      {"a range stopped", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    case i of\n      1: RsMark(1);\n"
       "      2..RsTwo(2) RsTwo(9): RsMark(2);\n    end;\nend;",
       "error 110", true},
      {"string labels stopped", "function main: string;\nbegin\n  case 'a' of\n    'a' 'b': RsMark(1);\n  end;\nend;", "error 108", true},
      {"a label without ':' before an else part",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    case i of\n      1: RsMark(1);\n      2 RsMark(2);\n"
       "    else RsMark(7);\n    end;\nend;",
       "error 103", true},
      {"a label without ':' before the arm that hits",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 5;\n  case i of\n    1: RsMark(1);\n    2 RsMark(2);\n    5: RsMark(5);\n  end;\nend;",
       "error 110", true},
      {"a label of calls dividing by zero",
       "function main: string;\nvar z: Integer;\nbegin\n  z := 0;\n  case RsTwo(1) of\n    RsTwo(2) div z: RsMark(1);\n    1: RsMark(3);\n  end;\nend;",
       "EDivByZero", true},
      {"an assignment for a condition with a call on its left",
       "function main: string;\nbegin\n  RsMark(1);\n  if RsB(True) := True then RsMark(2);\nend;", "error 103", true},
      {"an assignment for a condition in a block of a branch",
       "function main: string;\nvar b: Boolean;\nbegin\n  if RsB(True) then begin if b := True then RsMark(2) end;\nend;", "error 103", true},
      {"a label dividing by zero, caught each pass",
       "function main: string;\nvar i, z: Integer;\nbegin\n  z := 0;\n  for i := 1 to 3 do\n    try\n      case i of\n        1: RsMark(1);\n"
       "        i div z: RsMark(2);\n      end;\n"
       "    except on E: Exception do Result := Result + IntToStr(i) + E.ClassName;\n    end;\nend;",
       "= 2", true},
      {"an if with an assignment for a condition in a loop",
       "function main: string;\nvar i: Integer;\n b: Boolean;\nbegin\n  for i := 1 to 3 do\n    try\n      RsMark(i);\n      if b := RsB(True) then RsMark(9);\n"
       "    except on E: Exception do Result := Result + E.Message;\n    end;\nend;",
       "error 103", true},
  });
}

// For statements missing a word, and repeat lists holding a bad token,
// in nested loops with break, continue and exit before the bad text.
TEST(ReviewStoppedText, BadForAndRepeatInNestedLoops) {
  // Here a bad statement raises when control reaches it. For an even n the break leaves the repeat
  // before the stray bracket, so calls 1 to 6 fail for the odd n and give 135; the for i = 1 under
  // n mod 3 = 0 fails for 3 and 6 and gives 36. A break or exit ahead of the bad for lets the
  // results b and e stand. A break in an inner for does not leave the repeat around it, so that
  // case still comes to its 7 when i is 2.
  ExpectStoppedCases({
      {"bad for after continue on the last pass",
       "function main: string;\nvar i, j: Integer;\nbegin\n  for j := 1 to 3 do begin\n    RsMark(j);\n    if j < 3 then continue;\n"
       "    for i := 1 to 2 RsMark(9);\n  end;\nend;",
       "error 110", true},
      {"bad for left by a break", "function main: string;\nvar i, j: Integer;\nbegin\n  for j := 1 to 3 do begin\n    RsMark(j);\n"
       "    if j = 2 then break;\n    if j = 5 then begin for i = 1 to 2 do RsMark(9) end;\n  end;\n  Result := 'b';\nend;",
       "= b", true},
      {"bad for after an exit in a nested loop",
       "function main: string;\nvar i, j: Integer;\nbegin\n  Result := 'e';\n  for j := 1 to 3 do\n    while True do begin\n      RsMark(j);\n"
       "      if j = 2 then exit;\n      break;\n      for i := 1 downto do RsMark(9);\n    end;\nend;",
       "= e", true},
      {"for missing do inside a case arm", "function main: string;\nvar i: Integer;\nbegin\n  case RsTwo(1) of\n    1: begin for i := 1 to 2 RsMark(9) end;\n  end;\nend;",
       "error 110", true},
      {"bad repeat after continue in a for",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    repeat\n      if i < 3 then continue;\n      RsMark(i);\n      5\n"
       "    until True;\nend;",
       "error 103", true},
      {"bad repeat whose break leaves an inner loop only",
       "function main: string;\nvar i, j: Integer;\nbegin\n  i := 0;\n  repeat\n    i := i + 1;\n    for j := 1 to 3 do if j = 2 then break;\n"
       "    RsMark(j);\n    if i = 2 then begin 7 end\n  until i > 3;\nend;",
       "error 103", true},
      {"repeat missing until", "function main: string;\nbegin\n  repeat RsMark(1); RsMark(2) end;\n  RsMark(3);\nend;", "error", true},
      {"repeat missing until, left by exit",
       "function main: string;\nbegin\n  Result := 'q';\n  repeat RsMark(1); exit; RsMark(2) end;\nend;", "", true},
      {"repeat with a bad token in a routine called from a loop, caught",
       "function Inner(n: Integer): Integer;\nbegin\n  Result := n;\n  repeat\n    RsMark(n);\n    if n mod 2 = 0 then break;\n    ) \n  until True;\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 6 do\n    try Inner(i) except Result := Result + IntToStr(i); end;\nend;",
       "= 135", true},
      {"bad for in a routine called from a loop, caught",
       "function Inner(n: Integer): Integer;\nvar i: Integer;\nbegin\n  Result := n;\n  if n mod 3 = 0 then begin for i = 1 to n do RsMark(9) end;\n  RsMark(n);\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 6 do\n    try Inner(i) except Result := Result + IntToStr(i); end;\nend;",
       "= 36", true},
      {"a stopped if in a repeat list", "function main: string;\nbegin\n  repeat if RsTwo(1) RsTwo(2) then RsMark(9); until True;\nend;",
       "error 110", true},
      {"a stopped while in a repeat list", "function main: string;\nbegin\n  repeat RsMark(1); while RsTwo(1) RsTwo(2) do RsMark(9); until True;\nend;",
       "error 110", true},
      {"a break, then a bad token, in a repeat in a while",
       "function main: string;\nvar i: Integer;\nbegin\n  while True do begin RsMark(1); repeat RsMark(2); break; 5 until True; break; end;\n"
       "  for i := 1 to 2 do begin repeat RsMark(i); continue; 6 until True; end;\nend;",
       "error 103", true},
      {"repeat without until, ended by end", "function main: string;\nbegin\n  repeat RsMark(1) until\nend;", "error 103", true},
      {"repeat until else", "function main: string;\nbegin\n  repeat RsMark(1) until RsTwo(1) > 0 else;\nend;", "error 103", true},
      {"repeat with a bad token passed over", "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  if i > 0 then begin repeat RsMark(1); do until True end;\n  Result := 'p';\nend;",
       "= p", true},
  });
}

// A bad for or a bad token standing alone as the branch of an if or the
// arm of a case (no statement list around it): both engines agree. Those
// whose passing over raises too (a for with no do after it, a number as a
// branch) are still read by tokens.
TEST(ReviewStoppedText, BadStatementsStandingAloneAgree) {
  // With no begin and end around the bad for, a branch not taken has to be passed over from the
  // bad text itself. In Inner, n mod 3 is not 0 for 1, 2, 4 and 5, so the for i = 1 is passed
  // over, which its do makes possible, and RsMark(n) runs. Calls 3 and 6 raise and are caught,
  // which gives 36.
  ExpectStoppedCases({
      {"a bad for as a branch reached", "function main: string;\nvar i: Integer;\nbegin\n  RsMark(1);\n  if True then for i = 1 to 2 do RsMark(9);\nend;",
       "error 103", true},
      {"a for without do as a case arm", "function main: string;\nvar i: Integer;\nbegin\n  case RsTwo(1) of\n    1: for i := 1 to 2 RsMark(9);\n  end;\nend;",
       "error 110", false},
      {"a number as a branch in a repeat",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  repeat\n    i := i + 1;\n    RsMark(i);\n    if i = 2 then 7\n  until i > 3;\nend;",
       "error 103", false},
      {"a bad for as a branch in a routine called from a loop, caught",
       "function Inner(n: Integer): Integer;\nvar i: Integer;\nbegin\n  Result := n;\n  if n mod 3 = 0 then for i = 1 to n do RsMark(9);\n  RsMark(n);\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 6 do\n    try Inner(i) except Result := Result + IntToStr(i); end;\nend;",
       "= 36", true},
  });
}

// A bad for (or one whose bound stops) inside a repeat list: the statements
// before it run, then its error, also after a continue passed over it. One
// with no do after it, which passing over refuses, is still read by tokens.
TEST(ReviewStoppedText, ForStatementsInARepeatListRunCompiled) {
  // In the last case j = 1 takes the continue, which goes on to the until; 1 > 3 is False, so the
  // loop comes round and j = 2 reaches for i := 1 3 do. Error 110 therefore comes on the second
  // pass, after the bad for has been passed over once. In the other two cases RsMark(1) stands
  // before the bad for, so the mark 1 has to be there whichever engine runs.
  ExpectStoppedCases({
      {"for without do", "function main: string;\nvar i: Integer;\nbegin\n  repeat RsMark(1); for i := 1 to 3 RsMark(9); until True;\nend;",
       "error 110", false},
      {"for with = for :=", "function main: string;\nvar i: Integer;\nbegin\n  repeat RsMark(1); for i = 1 to 3 do RsMark(9); until True;\nend;",
       "error 103", true},
      {"for without to after continue", "function main: string;\nvar i, j: Integer;\nbegin\n  j := 0;\n  repeat\n    j := j + 1;\n"
       "    if j < 2 then continue;\n    for i := 1 3 do RsMark(9);\n  until j > 3;\nend;",
       "error 110", true},
  });
}

// `if b := c then` as a lone branch (after then, else, do): its skip refuses
// it too.
TEST(ReviewStoppedText, AssignmentForAConditionAsABranchRunsCompiled) {
  // The conditions decide how the branch is reached: RsB(False) marks 400 and goes on to the else,
  // RsB(True) marks 401 and goes on to the then branch or the loop body. In the while case the
  // condition is True whenever it is read, so nothing but error 103 ends the loop; an engine that
  // took b := True for a valid condition would not finish.
  ExpectStoppedCases({
      {"after else", "function main: string;\nvar b: Boolean;\nbegin\n  if RsB(False) then RsMark(1) else if b := True then RsMark(2);\nend;",
       "error 103", true},
      {"after then", "function main: string;\nvar b: Boolean;\nbegin\n  if RsB(True) then if b := True then RsMark(2);\nend;", "error 103", true},
      {"after do", "function main: string;\nvar b: Boolean;\nbegin\n  while RsB(True) do if b := True then RsMark(2);\nend;", "error 103", true},
  });
}

// The same forms in a program's main block.
TEST(ReviewStoppedText, StoppedTextInAMainBlock) {
  // These sources do not pass through ExpectStoppedCases, which registers the host routine for the
  // other groups, so it is done here.
  StoppedTextRegister();
  // Each text is a whole program with its own variables, so RsMark is there to call but the script
  // routines of StoppedTextDecls are not. In the first, RsMark(2) stands inside the condition and
  // runs before the stop, after RsMark(1). The third and fourth make one full pass before the bad
  // text is reached, at j = 2 and i = 2. The last catches the stop on each of its three passes and
  // marks i in the handler, so its loop runs to the end.
  const char* Sources[] = {
      "program P;\nvar i: Integer;\nbegin\n  RsMark(1);\n  if RsMark(2) = 3 i then RsMark(9);\nend.",
      "program P;\nvar i: Integer;\nbegin\n  i := 1;\n  i := i + 2 i;\nend.",
      "program P;\nvar i, j: Integer;\nbegin\n  for j := 1 to 2 do begin\n    RsMark(j);\n    if j = 2 then begin for i := 1 to 2 RsMark(9) end;\n  end;\nend.",
      "program P;\nvar i: Integer;\nbegin\n  i := 0;\n  repeat i := i + 1; RsMark(i); if i = 2 then begin 5 end until i > 4;\nend.",
      "program P;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    try\n      if i + 1 i then RsMark(9);\n    except RsMark(i);\n    end;\nend.",
  };
  for (const char* Source : Sources) {
    // The comparison is made with no listener, with statements listened to and with everything
    // listened to, since a stop has to look the same to the hooks as it does in the outcome.
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Source, Source, {ltNothing, ltStatements, ltAll}, "", false,
                                               StoppedTextRun);
    // Agreement could also come from the compiled program handing its text to the token reader. A
    // count of zero on the second run rules that out for each source, and the source is printed if
    // the check fails.
    EXPECT_EQ(SecondRunTokenReads(Source, StoppedTextRun), 0u) << Source << "\n" << KxTokenReadKinds();
  }
}

}  // namespace kxtest
