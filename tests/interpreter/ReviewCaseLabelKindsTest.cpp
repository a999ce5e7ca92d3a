// Case labels of every kind met from the outside: character, Boolean and
// wide labels and selectors, labels of elements and fields in every
// combination, host names, and ':'s where no label ends; each case run
// compiled and token by token, which agree on outcome, place, stream,
// hooks and host reads.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

const char* const RclDecls =
    "unit C;\n"
    "type TP = record a, b: Integer; end;\n"
    "  TR = record x: Integer; p: TP; c: Char; arr: array[0..2] of Integer; end;\n"
    "const Lo = 'a'; Big = 3000000000; Yes = True;\n"
    "var Log: string; GV: Variant; GR: TR; GA: array[1..3] of Integer; GS: string; GW: Int64;\n"
    "  GRA: array[1..2] of TR; GC: array[1..2] of Char;\n"
    "function Lg(n: Integer): Integer;\nbegin\n  Log := Log + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function Ch(c: Char): Char;\nbegin\n  Log := Log + c;\n  Result := c;\nend;\n";

String RclRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  const String Out = WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
  // A run refused part way may leave a value of the library's own array
  // or record types, which has no text.
  const Variant V = P.Value();
  const Word T = V.Data().VType;
  if (VarIsArray(V) || T == kx::varArray() || T == kx::varRecord()) return Out + " value of type " + std::to_string(T);
  return Out + " value " + VarToStr(V);
}

void ExpectRclCases(std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  ExpectUnitCasesAgree(RclDecls, Cases, RclRun);
  for (const TBothWaysCase& C : Cases) ExpectNothingHandedOver(RclDecls, C, RclRun);
}

// A run whose host answers HV (2), HC ('c') and HArr (a Variant array of
// 1 and 3).
String HostRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  const THostAnswer Answer = [](const String& Name, Variant& V) {
    if (Name == "HV") V = 2;
    else if (Name == "HC") V = "c";
    else if (Name == "HArr") V = VarArrayOf({Variant(1), Variant(3)});
    else return false;
    return true;
  };
  return WithLastErrorLine(P, AnsweredOutcomeOf(P, Source, Listen, Lines, Answer)) + " value " + VarToStr(P.Value());
}

void ExpectHostCases(std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  ExpectUnitCasesAgree(RclDecls, Cases, HostRun);
  for (const TBothWaysCase& C : Cases) ExpectNothingHandedOver(RclDecls, C, HostRun);
}

}  // namespace

// Selectors are whole numbers: a character label, from an element, a
// field, a string's character, a call or a Variant element, is refused
// where its arm is reached.
TEST(ReviewCaseLabelKinds, CharacterLabels) {
  ExpectRclCases({
      {"a Char selector", "function main: string;\nvar c: Char;\nbegin\n  c := 'p';\n  case c of 'p': Result := 'x'; end;\nend;", "error 108", true},
      {"char labels of elements, fields and a string's characters",
       "function main: string;\nbegin\n  GS := 'xyz'; GC[1] := 'q'; GR.c := 'r';\n"
       "  try case 1 of GC[1]: Result := '1'; end; except on E: Exception do Result := E.Message; end;\n"
       "  try case 1 of GR.c: Result := '2'; end; except on E: Exception do Result := Result + E.Message; end;\n"
       "  try case 1 of GS[1]..GS[2]: Result := '3'; end; except on E: Exception do Result := Result + E.Message; end;\nend;",
       "= Incompatible typesIncompatible typesIncompatible types", true},
      {"a call label giving a character", 
       "function main: string;\nbegin\n  case 2 of Lg(1): Result := 'a'; Ch('b'): Result := 'b'; end;\nend;",
       "error 183", true},
      {"unicode text in a label",
       "function main: string;\nbegin\n  GS := '\xC3\xA9\xE2\x82\xAC';\n  case 1 of Length(GS) - 4: Result := 'one'; GS[2]: Result := 'e'; end;\nend;",
       "= one", true},
      {"a Variant element holding a character",
       "function main: string;\nbegin\n  GV := VarArrayOf(['a', 'bc']);\n  case 2 of Lg(2): Result := 'a'; GV[1]: Result := 'b'; end;\n  case 2 of GV[1]: Result := 'b'; end;\nend;",
       "error 108", true},
  });
}

// Boolean selectors are refused; labels and selectors past Integer are
// compared as whole numbers; Variant elements of other kinds are refused.
TEST(ReviewCaseLabelKinds, BooleanAndWideSelectors) {
  ExpectRclCases({
      {"boolean selector against constant and expression labels",
       "function main: string;\nvar b: Boolean; i: Integer;\nbegin\n  for i := 0 to 1 do begin\n    b := i = 1;\n"
       "    case b of Yes: Result := Result + 'y'; GA[1] = 0: Result := Result + 'n'; end;\n  end;\nend;",
       "error 108 at 582 line 22", true},
      {"boolean selector against a whole label",
       "function main: string;\nbegin\n  case True of 1: Result := 'one'; end;\nend;",
       "error 108", true},
      {"a label past Integer with a wide selector",
       "function main: string;\nbegin\n  GW := Big;\n  case GW of 1: Result := 'one'; Big: Result := 'big'; end;\nend;",
       "= big", true},
      {"a label past Integer with an Integer selector",
       "function main: string;\nbegin\n  case 5 of Big: Result := 'big'; 5: Result := 'five'; end;\nend;",
       "= five", true},
      {"a Variant element holding a whole number past Integer",
       "function main: string;\nbegin\n  GV := VarArrayOf([Big]);\n  GW := Big;\n  case GW of GV[0]: Result := 'big'; end;\nend;",
       "= big", true},
      {"a Variant element holding a Double",
       "function main: string;\nbegin\n  GV := VarArrayOf([2.0]);\n  case 2 of GV[0]: Result := 'two'; end;\nend;",
       "error 108", true},
      {"a Variant element left empty",
       "function main: string;\nbegin\n  GV := VarArrayCreate([0, 1], varVariant);\n  case 2 of GV[0]: Result := 'two'; end;\nend;",
       "error", true},
  });
}

// Labels that are elements and fields in every combination, ended by ':'.
TEST(ReviewCaseLabelKinds, ElementsFieldsAndColons) {
  ExpectRclCases({
      {"nested fields, an element's field and an element's nested field",
"function main: string;\nvar r: TR; i: Integer;\nbegin\n  r.p.b := 1; GR.p.a := 2; GRA[2].x := 3; GRA[1].p.a := 4;\n"
       "  for i := 1 to 5 do\n    case i of r.p.b: Result := Result + 'a'; GR.p.a: Result := Result + 'b'; GRA[2].x: Result := Result + 'c'; GRA[1].p.a: Result := Result + 'd'; else Result := Result + '-'; end;\nend;",
       "= abcd-", true},
      {"ranges and lists of elements and fields",
       "function main: string;\nvar i: Integer;\nbegin\n  GA[1] := 2; GA[2] := 3; GR.x := 5; GV := VarArrayOf([VarArrayOf([6, 7])]);\n"
       "  for i := 1 to 8 do\n    case i of GA[1]..GA[2]: Result := Result + 'a'; GR.x, GV[0][0]..GV[0][1]: Result := Result + 'b'; else Result := Result + '-'; end;\nend;",
       "= -aa-bbb-", true},
      {"element labels of a nested case",
       "function main: string;\nvar i, j: Integer;\nbegin\n  GA[1] := 1; GA[2] := 2;\n"
       "  for i := 1 to 2 do for j := 1 to 2 do\n    case i of GA[1]: case j of GA[2]: Result := Result + 'x'; else Result := Result + 'y'; end; GA[2]: Result := Result + 'z'; end;\nend;",
       "= yxzz", true},
      {"an element whose index calls",
       "function main: string;\nbegin\n  GA[2] := 7;\n  case 7 of GA[Lg(1)]: Result := 'one'; GA[Lg(2)]: Result := 'two'; GA[Lg(3)]: Result := 'three'; end;\n  Result := Result + Log;\nend;",
       "= two1,2,", true},
      {"negated and summed elements",
       "function main: string;\nbegin\n  GA[1] := 3;\n  case -3 of GA[1]: Result := 'p'; -GA[1]: Result := 'n'; end;\n  case 4 of GA[1] + 1: Result := Result + 's'; end;\nend;",
       "= ns", true},
      {"an element of an element outside its array, caught, run on",
       "function main: string;\nvar i: Integer;\nbegin\n  GV := VarArrayOf([VarArrayOf([1])]);\n  for i := 0 to 1 do\n    try\n      case 1 of GV[0][i]: Result := Result + 'a'; end;\n"
       "    except on E: Exception do Result := Result + '!'; end;\nend;",
       "= a!", true},
      {"a built-in call and a routine call ended by ':'",
       "function main: string;\nvar i: Integer;\nbegin\n  GS := 'ab';\n  for i := 1 to 3 do\n    case i of Length(GS): Result := Result + 'l'; Lg(3): Result := Result + 'g'; else Result := Result + '-'; end;\n  Result := Result + Log;\nend;",
       "= -lg3,3,", true},
      {"a field of a record the arm overwrites",
       "function main: string;\nvar i: Integer;\nbegin\n  GR.x := 1;\n  for i := 1 to 3 do\n    case i of GR.x: begin Result := Result + 'a'; GR.x := GR.x + 1; end; else Result := Result + '-'; end;\nend;",
       "= aaa", true},
  });
}

// A ':' after an element or a field where no label ends: refused alike.
TEST(ReviewCaseLabelKinds, StrayColons) {
  ExpectRclCases({
      {"after an element in an if", "function main: string;\nbegin\n  if GA[1]: then Result := 'a';\nend;", "error", false},
      {"after a field in a while", "function main: string;\nbegin\n  while GR.x: do Result := 'a';\nend;", "error", false},
      {"after an element of an element in an until", "function main: string;\nbegin\n  GV := VarArrayOf([VarArrayOf([1])]);\n  repeat until GV[0][0]:;\nend;", "error", false},
      {"after a selector element", "function main: string;\nbegin\n  case GA[1]: of 0: Result := 'a'; end;\nend;", "error", false},
      {"after an element inside a label's brackets", "function main: string;\nbegin\n  case 0 of (GA[1]:): Result := 'a'; end;\nend;", "error", false},
      {"after an element in a for bound", "function main: string;\nvar i: Integer;\nbegin\n  for i := GA[1]: to 2 do Result := 'a';\nend;", "error", false},
      {"two colons after a label", "function main: string;\nbegin\n  case 0 of GA[1]:: Result := 'a'; end;\nend;", "error", false},
  });
}

// Host names as labels: each read where its label is, once per arm
// reached, in order with the hooks.
TEST(ReviewCaseLabelKinds, HostNamesAsLabels) {
  ExpectHostCases({
      {"a host value", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    case i of 1, HV: Result := Result + 'a'; else Result := Result + '-'; end;\nend;", "= aa-", true},
      {"a host character", "function main: string;\nbegin\n  case 1 of HV: Result := 'v'; HC: Result := 'c'; end;\nend;", "error 183", true},
      {"a host character passed over", "function main: string;\nbegin\n  case 2 of HV: Result := 'v'; HC: Result := 'c'; end;\nend;", "= v", true},
  });
}

// An element of a host array as a label (HArr[0]:) compiles as it does in
// a condition or with an operator after it (HArr[0] + 0:).
TEST(ReviewCaseLabelKinds, HostArrayElementAsALabel) {
  ExpectHostCases({
      {"alone", "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    case i of HArr[0]: Result := Result + 'a'; end;\nend;", "= a", true},
      {"beside a host value",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 4 do\n    case i of HV: Result := Result + 'v'; HArr[0], HArr[1]: Result := Result + 'a'; else Result := Result + '-'; end;\nend;",
       "= ava-", true},
  });
}

// An element of a record's field as a label (r.arr[2]:, GR.arr[2]:)
// compiles as it does with an operator after it (r.arr[2] + 0:).
TEST(ReviewCaseLabelKinds, ElementOfAFieldAsALabel) {
  ExpectRclCases({
      {"an element of a local record's field",
       "function main: string;\nvar r: TR; i: Integer;\nbegin\n  r.arr[2] := 2;\n  for i := 1 to 3 do\n    case i of r.arr[2]: Result := Result + 'a'; else Result := Result + '-'; end;\nend;",
       "= -a-", true},
      {"an element of a unit-level record's field",
       "function main: string;\nbegin\n  GR.arr[2] := 2;\n  case 2 of GR.arr[2]: Result := 'y'; end;\nend;", "= y", true},
  });
}

}  // namespace kxtest
