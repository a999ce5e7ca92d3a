// Right sides and conditions the compiled body used to leave to the token
// reader: calls standing only in the indexes of elements, unary operators
// on plain operands inside arguments that call, long expressions run
// where values already stand on the evaluator's stack, Null as an operand
// and the default index of a list in a condition. Each runs both ways with
// the same value, error, place, line, last error, stream position and hook
// trace, and a second compiled run hands nothing to the token reader.
#include <cstdint>
#include <sstream>

#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String ExpressionFormsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                          std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value());
}

// Everything compiled bodies handed to the token reader so far, of every
// kind (an expression given up counts, though no statement is read).
std::uint64_t ExpressionFormsHandedOver() {
  std::istringstream In(KxTokenReadKinds());
  std::uint64_t Total = 0;
  for (std::string Line; std::getline(In, Line);) {
    const size_t Space = Line.rfind(' ');
    if (Space != std::string::npos) Total += std::stoull(Line.substr(Space + 1));
  }
  return Total;
}

// Trace keeps the order calls ran in; Grow resizes the unit-level array;
// Note gives its argument back after noting it.
const char* const ExpressionFormsDecls =
    "unit X;\n"
    "type\n  TCell = record\n    x: Integer;\n    s: string;\n  end;\n"
    "var\n  Trace: string;\n  ga: array of Integer;\n  gc: array of TCell;\n  gs: string;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function Two(a: Integer; b: Boolean): Integer;\nbegin\n"
    "  Trace := Trace + IntToStr(a) + ':';\n  if b then Trace := Trace + 'T,' else Trace := Trace + 'F,';\n"
    "  Result := a;\nend;\n"
    "function Grow(n: Integer): Integer;\nbegin\n  SetLength(ga, n);\n  ga[n - 1] := n * 10;\n"
    "  Result := n - 1;\nend;\n"
    "function GrowC(n: Integer): Integer;\nbegin\n  SetLength(gc, n);\n  gc[n - 1].x := n * 5;\n"
    "  Result := n - 1;\nend;\n"
    "procedure Bump(var n: Integer);\nbegin\n  n := n + 1;\nend;\n"
    "procedure Put(var n: Integer; v: Integer);\nbegin\n  n := v;\nend;\n"
    "procedure PutS(var s: string; v: string);\nbegin\n  s := v;\nend;\n"
    "function Deep(n: Integer): Integer;\nbegin\n"
    "  if n = 0 then Result := 0\n"
    "  else Result := 1 + (2 * (3 + (4 - (5 + (6 + (7 + (8 + Deep(n - 1) - 36)))))));\nend;\n";

void ExpectExpressionForms(std::initializer_list<TBothWaysCase> Cases) {
  ExpectUnitCasesAgree(ExpressionFormsDecls, Cases, ExpressionFormsRun);
  for (const TBothWaysCase& C : Cases) {
    if (!C.Compiled) continue;
    const String Source = String(ExpressionFormsDecls) + C.Source + "\nend.";
    TKxInterpreterProgram P(nullptr);
    std::vector<String> Lines;
    ExpressionFormsRun(P, Source, ltNothing, Lines);
    const std::uint64_t Before = ExpressionFormsHandedOver();
    ExpressionFormsRun(P, Source, ltNothing, Lines);
    EXPECT_EQ(ExpressionFormsHandedOver() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}

}  // namespace

class ExpressionForms : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

// The only calls of the statement stand in an element's index: the
// element is read where it stands, after them, from the array as they
// left it, with the token reader's error where it has no such element.
TEST_F(ExpressionForms, CallsOnlyInAnElementsIndex) {
  ExpectExpressionForms({
      {"a local element indexed by a library call, in a loop",
       "function main: string;\nvar a: array [0..4] of Integer; i, l: Integer; s: string;\nbegin\n"
       "  for i := 0 to 4 do a[i] := i * 7;\n  s := 'abcab';\n"
       "  for i := 1 to 5 do l := l + a[(Pos(s[i], 'cab') + i) mod 5];\n"
       "  Result := IntToStr(l);\nend;",
       "= 77", true},
      {"a unit-level element whose index call resizes it, read after the call",
       "function main: string;\nvar i, t: Integer;\nbegin\n  SetLength(ga, 1);\n"
       "  for i := 2 to 6 do t := t + ga[Grow(i)] * 2 + 1;\n  Result := IntToStr(t) + ' ' + IntToStr(Length(ga));\nend;",
       "= 405 6", true},
      {"an element as the target and the source, indexes calling on the right only",
       "function main: string;\nvar a: array [0..4] of Integer; i: Integer;\nbegin\n"
       "  for i := 0 to 4 do a[i] := i;\n  for i := 0 to 4 do a[(i + 1) mod 5] := a[Note(i)] + a[Note(4 - i)];\n"
       "  Result := IntToStr(a[0]) + IntToStr(a[1]) + IntToStr(a[4]) + ' ' + Trace;\nend;",
       "= 18418 0,4,1,3,2,2,3,1,4,0,", true},
      {"a condition and a loop condition on elements whose indexes call",
       "function main: string;\nvar a: array [0..4] of Integer; i, n: Integer;\nbegin\n"
       "  for i := 0 to 4 do a[i] := 4 - i;\n  n := 0;\n"
       "  while a[Note(n)] > 1 do n := n + 1;\n"
       "  if a[Note(1)] + a[Length(Trace) mod 5] = 4 then Result := 'yes ' else Result := 'no ';\n"
       "  Result := Result + IntToStr(n) + ' ' + Trace;\nend;",
       "= ", true},
      {"a field of an element whose index call resizes the array, read after the call",
       "function main: string;\nvar i, t: Integer;\nbegin\n"
       "  for i := 1 to 4 do t := t + gc[GrowC(i + 1)].x - Length(gc);\n"
       "  Result := IntToStr(t) + ' ' + IntToStr(Length(gc));\nend;",
       "= 56 5", true},
      {"an index the call puts out of bounds, uncaught",
       "function main: string;\nvar a: array [0..4] of Integer; l: Integer;\nbegin\n"
       "  l := 1 +\n    a[Note(3) + Note(4)];\n  Result := IntToStr(l);\nend;",
       "error", true},
      {"an index out of bounds caught on some passes",
       "function main: string;\nvar a: array [0..4] of Integer; i, l: Integer;\nbegin\n"
       "  for i := 0 to 8 do\n    try\n      l := l + a[Note(i)] + 1;\n"
       "    except\n      on E: Exception do Trace := Trace + '!';\n    end;\n"
       "  Result := IntToStr(l) + ' ' + Trace;\nend;",
       "= 5 ", true},
  });
}

// A unary operator on an operand without calls (a literal, a local, an
// element) inside an argument that calls: applied where it stands, with
// the token reader's error 53 and place for an operand it refuses.
TEST_F(ExpressionForms, UnaryOperatorsBesideCallsInArguments) {
  ExpectExpressionForms({
      {"minus and not of literals and locals in arguments that call",
       "function main: string;\nvar k, t: Integer; b: Boolean;\nbegin\n  k := 3;\n  b := False;\n"
       "  t := Two(Note(1) - -k, Note(2) = -(15)) + Two(-k + Note(4), not b and (Note(5) > -1));\n"
       "  Result := IntToStr(t) + ' ' + Trace;\nend;",
       "= 5 1,2,4:", true},
      {"minus of a string local inside an argument that calls, uncaught",
       "function main: string;\nvar s: string; t: Integer;\nbegin\n  s := 'abc';\n"
       "  t := Note(Note(1) +\n    -s);\n  Result := IntToStr(t);\nend;",
       "error", true},
      {"not of an element in an argument that calls",
       "function main: string;\nvar a: array [0..2] of Boolean; t: Integer;\nbegin\n  a[1] := True;\n"
       "  t := Two(Note(7), not a[1] or (Note(8) = 8));\n  Result := IntToStr(t) + ' ' + Trace;\nend;",
       "= 7 7,8,7:T,", true},
  });
}

// An expression of many tokens with calls, in a routine called while the
// caller's operands wait on the evaluator's stack and its levels are
// taken: run compiled, and where the stack or the nesting runs out, with
// the token reader's error at its place.
TEST_F(ExpressionForms, LongExpressionsWithValuesWaiting) {
  ExpectExpressionForms({
      {"a long condition with calls in a routine called deep inside expressions",
       "function Probe(a, b: Integer): Integer;\nvar la: array [0..4] of Integer; l1, x, i: Integer; ls: string;\n"
       "begin\n  ls := 'cab';\n  l1 := 3;\n  for i := 0 to 4 do la[i] := i;\n"
       "  if (((abs(la[((abs(Length(ls)))) mod 5])) div (((Note(((la[(l1) mod 5] + Pos('c', ls))) mod 10007) +\n"
       "      ((Pos('b', ls) and 1023) shr 0) + ((Length(ls) - ((l1 mod ((la[((-(a)) mod 5 + 5) mod 5]) mod 7 + 8)) *\n"
       "      (l1 or b))) xor ((abs((abs(la[4])))) - ((la[3] and Pos('a', ls)) * (l1 or a)))) + 7)) mod 7 + 8)) <\n"
       "      (Pos('c', ls) div 7 + 1)) and ((Pos('a', ls) + la[1] * 2 - (l1 xor 5)) <> 99) and\n"
       "      ((Note(la[2]) - Length(ls) * (l1 + 1)) <> -(la[4] + 77)) and ((la[0] or Pos('b', ls)) >= 0)\n"
       "    then x := 1 else x := 2;\n  Result := x;\nend;\n"
       "function Down(n, i: Integer): Integer;\nbegin\n  if n = 0 then Result := Probe(i, 2)\n"
       "  else Result := 1 + (2 * (3 + (4 - (5 + (6 + (7 + (8 + Down(n - 1, i) - 36)))))));\nend;\n"
       "function main: string;\nvar x, i: Integer;\nbegin\n"
       "  for i := 1 to 3 do x := x + Down(i * 4, i);\n"
       "  Result := IntToStr(x) + ' ' + Trace;\nend;",
       "= ", true},
      {"a recursion with values waiting at every level, until the product leaves the Integers",
       "function main: string;\nbegin\n  Result := IntToStr(Deep(10)) + ' ' + IntToStr(Deep(100));\nend;",
       "EVariantRangeCheckError: Range check error while converting variant of type (Int64) into type (Integer)", false},
  });
}

// Null as an operand of its own: the Null value, compared, passed and
// stored as the token reader reads the name.
TEST_F(ExpressionForms, NullAsAnOperand) {
  ExpectExpressionForms({
      {"Null stored, passed alone and tested",
       "function main: string;\nvar v, w: Variant; i: Integer;\nbegin\n"
       "  for i := 1 to 3 do begin\n    v := Null;\n    if VarIsNull(v) then w := i;\n  end;\n"
       "  Result := VarToStr(w) + ' ' + VarToStr(VarIsNull(Null));\nend;",
       "= 3 True", true},
      {"Null under operators, each caught where it raises",
       "function main: string;\nvar v, w: Variant; b: Boolean; s: string;\nbegin\n  v := 3;\n"
       "  try w := Null + 1; s := s + VarToStr(w) + ','; except on E: Exception do s := s + E.ClassName; end;\n"
       "  try b := v = Null; s := s + VarToStr(b) + ','; except on E: Exception do s := s + E.ClassName; end;\n"
       "  try w := Null = Null; s := s + VarToStr(w) + ','; except on E: Exception do s := s + E.ClassName; end;\n"
       "  try if Null = v then s := s + 'y,' else s := s + 'n,'; except on E: Exception do s := s + E.ClassName; end;\n"
       "  try w := -Null; s := s + VarToStr(w) + ','; except on E: Exception do s := s + E.ClassName; end;\n"
       "  try w := Null and True; s := s + VarToStr(w) + ','; except on E: Exception do s := s + E.ClassName; end;\n"
       "  Result := s;\nend;",
       "= ,False,True,n,,,", true},
  });
}

// The default index of a list a local declared of a class holds, read in
// a condition, is the list's element, also once the list is freed under it.
TEST_F(ExpressionForms, DefaultIndexInConditions) {
  ExpectExpressionForms({
      {"a list's items compared in an if and a while",
       "function main: string;\nvar L: TStringList; i: Integer; s: string;\nbegin\n"
       "  L := TStringList.Create;\n  for i := 0 to 9 do L.Add(IntToStr(i * 3));\n  i := 0;\n"
       "  while L[i] <> '12' do i := i + 1;\n"
       "  for i := 0 to 9 do\n    if L[i] = '6' then s := s + IntToStr(i);\n"
       "  L.Free;\n  Result := s;\nend;",
       "= 2", true},
      {"an index past the list's end in a condition, uncaught",
       "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
       "  try\n    if L[3] = 'a' then Result := 'yes';\n  finally\n    L.Free;\n  end;\nend;",
       "", true},
  });
}

// A field of an element of a two-dimensional array of records, read in
// sums, conditions, beside calls and given for var parameters (which
// write it back), and one outside the array with the token reader's error.
TEST_F(ExpressionForms, FieldsOfTwoDimensionalElements) {
  ExpectExpressionForms({
      {"fields of 2-d elements read, compared and passed",
       "function main: string;\nvar m: array [1..3, 0..2] of TCell; i, j, t: Integer;\nbegin\n"
       "  for i := 1 to 3 do\n    for j := 0 to 2 do begin\n      Put(m[i, j].x, i * 10 + j);\n      PutS(m[i, j].s, Chr(48 + j));\n    end;\n"
       "  for i := 1 to 3 do begin\n    t := t + m[i, 1].x * 2 + m[4 - i, i - 1].x;\n"
       "    if m[i, 2].x > 21 then t := t + Note(m[i, 0].x) + Length(m[i, 2].s);\n  end;\n"
       "  Bump(m[2, 2].x);\n  Result := IntToStr(t) + ' ' + IntToStr(m[2, 2].x) + ' ' + Trace;\nend;",
       "= 241 23 20,30,", true},
      {"a 2-d element's field outside the array, uncaught",
       "function main: string;\nvar m: array [1..3, 0..2] of TCell; t: Integer;\nbegin\n"
       "  t := 1 +\n    m[2, 3].x;\n  Result := IntToStr(t);\nend;",
       "error", false},
  });
}

}  // namespace kxtest
