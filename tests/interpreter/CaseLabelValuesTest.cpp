// Case labels worked out as their arms are reached: elements of arrays and
// Variant arrays, elements of elements and record fields, and labels whose
// value is no whole number; with them, conditions and bounds reading
// elements of Variant arrays. Compiled and token by token they agree on
// value or error, place, line, last error, stream position, hook and
// name-event traces, and a second compiled run hands nothing, expressions
// included, to the token reader.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

const char* const ClvDecls =
    "unit C;\n"
    "type TR = record x: Integer; s: string; end;\n"
    "const Lo = 'a'; D = 2.5; S = 'text';\n"
    "var Log: string; GV: Variant; GR: TR; GA: array[1..3] of Integer;\n"
    "function Lg(n: Integer): Integer;\nbegin\n  Log := Log + IntToStr(n) + ',';\n  Result := n;\nend;\n";

String ClvRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  const String Out = WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
  const Variant V = P.Value();
  return Out + " value " + (VarIsArray(V) ? String("an array") : VarToStr(V));
}

void ExpectClvCases(std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  ExpectUnitCasesAgree(ClvDecls, Cases, ClvRun);
  for (const TBothWaysCase& C : Cases) ExpectNothingHandedOver(ClvDecls, C, ClvRun);
}

}  // namespace

// Each label read where its arm is reached, so one the arms change is
// read as it stands then.
TEST(CaseLabelValues, ElementsAndFields) {
  ExpectClvCases({
      {"elements of a local array, alone and as a range",
       "function main: string;\nvar A: array[1..3] of Integer; i: Integer;\nbegin\n  for i := 1 to 3 do A[i] := i * 2;\n"
       "  for i := 1 to 6 do\n    case i of A[1]: Result := Result + 'a'; A[2]..A[3]: Result := Result + 'b'; else Result := Result + '-'; end;\nend;",
       "= -a-bbb", true},
      {"elements of a Variant array and an element of an element",
       "function main: string;\nvar i: Integer;\nbegin\n  GV := VarArrayOf([2, VarArrayOf([1, 4])]);\n"
       "  for i := 1 to 5 do\n    case i of GV[0]: Result := Result + 'a'; GV[1][1]: Result := Result + 'b'; else Result := Result + '-'; end;\nend;",
       "= -a-b-", true},
      {"fields of a local and of a unit-level record",
       "function main: string;\nvar r: TR; i: Integer;\nbegin\n  r.x := 2; GR.x := 3;\n"
       "  for i := 1 to 4 do\n    case i of r.x: Result := Result + 'r'; GR.x: Result := Result + 'g'; else Result := Result + '-'; end;\nend;",
       "= -rg-", true},
      {"labels the arms change",
       "function main: string;\nvar i: Integer;\nbegin\n  GA[1] := 1; GA[2] := 5;\n"
       "  for i := 1 to 4 do\n    case i of GA[1]: begin Result := Result + 'a'; GA[1] := GA[1] + 2; end; GA[2] - 1: Result := Result + 'b'; else Result := Result + '-'; end;\nend;",
       "= a-ab", true},
      {"a label beside calls in the list",
       "function main: string;\nvar i: Integer;\nbegin\n  GA[2] := 3;\n"
       "  for i := 1 to 3 do\n    case i of Lg(1), GA[2]: Result := Result + 'x'; else Result := Result + '-'; end;\n  Result := Result + Log;\nend;",
       "= x-x1,1,1,", true},
      {"an element outside its Variant array",
       "function main: string;\nbegin\n  GV := VarArrayOf([1, 2]);\n  case 1 of 2: Result := 'two'; GV[5]: Result := 'five'; end;\nend;",
       "error 171 at 344 line 13", true},
      {"an element outside its array, caught",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 2 to 4 do\n    try\n      case 1 of GA[i]: Result := Result + 'a'; else Result := Result + '-'; end;\n"
       "    except on E: Exception do Result := Result + '(' + E.Message + ')'; end;\nend;",
       "= --(Array index out of bounds)", true},
  });
}

// A label whose value is no whole number is refused where its arm is
// reached: a character as incompatible (183), anything else as no whole
// number (108), at the label, the labels before it read.
TEST(CaseLabelValues, LabelsOfAnotherKind) {
  ExpectClvCases({
      {"a Char constant", "function main: string;\nbegin\n  case 2 of Lg(1): Result := '1'; Lo: Result := 'a'; end;\nend;", "error 183", true},
      {"a Double constant", "function main: string;\nbegin\n  case 2 of 1: Result := '1'; D: Result := 'd'; end;\nend;", "error 108", true},
      {"a string constant", "function main: string;\nbegin\n  case 2 of 1..1: Result := '1'; S: Result := 's'; end;\nend;", "error 108", true},
      {"a Boolean expression", "function main: string;\nbegin\n  case 2 of 1: Result := '1'; GA[1] = 0: Result := 'b'; end;\nend;", "error 108", true},
      {"a Variant element holding a character",
       "function main: string;\nbegin\n  GV := VarArrayOf(['x', 2]);\n  case 2 of GV[1]: Result := 'two'; end;\n  case 2 of GV[0]: Result := 'x'; end;\nend;",
       "error 183", true},
      {"a field holding a text", "function main: string;\nvar r: TR;\nbegin\n  r.s := 'ab';\n  case 2 of r.s: Result := 's'; end;\nend;", "error 108", true},
      {"refused in a loop, caught each time",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    try\n      case i of 1: Result := Result + '1'; Lo: Result := Result + 'a'; D..3: Result := Result + 'd'; end;\n"
       "    except on E: Exception do Result := Result + '(' + E.Message + ')'; end;\nend;",
       "= 1(Incompatible types)(Incompatible types)", true},
      {"passed over once an arm ran", "function main: string;\nbegin\n  case 1 of 1: Result := '1'; Lo: Result := 'a'; end;\nend;", "= 1", true},
  });
}

// Conditions and bounds reading elements of Variant arrays and fields.
TEST(CaseLabelValues, ConditionsAndBoundsOfVariantElements) {
  ExpectClvCases({
      {"a while and an if over Variant elements",
       "function main: string;\nvar i: Integer;\nbegin\n  GV := VarArrayOf([1, 5, 0]);\n  i := 0;\n  while GV[i] <> 0 do i := i + 1;\n"
       "  if GV[1] > 2 then Result := IntToStr(i);\nend;",
       "= 2", true},
      {"an element of an element in a condition",
       "function main: string;\nbegin\n  GV := VarArrayOf([VarArrayOf([1, 3])]);\n  if GV[0][1] = 3 then Result := 'three';\n  repeat Result := Result + '.' until GV[0][0] = 1;\nend;",
       "= three.", true},
      {"for bounds and a selector of Variant elements",
       "function main: string;\nvar i: Integer;\nbegin\n  GV := VarArrayOf([2, 4]);\n  for i := GV[0] to GV[1] do Result := Result + IntToStr(i);\n"
       "  case GV[1] of 4: Result := Result + 'c'; end;\nend;",
       "= 234c", true},
      {"an element outside its Variant array in a condition",
       "function main: string;\nbegin\n  GV := VarArrayOf([1]);\n  Result := 'a';\n  if GV[3] > 0 then Result := 'b';\nend;",
       "error 171 at 332 line 14", true},
  });
}

}  // namespace kxtest
