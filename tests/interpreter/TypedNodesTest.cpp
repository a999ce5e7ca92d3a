// Arithmetic, comparisons, string indexing and loops in compiled bodies give
// what the token reader gives: values, types, Double text, and errors with
// their codes, messages and positions, for operands of every kind the
// compiled operators read in place (locals, literals, groups, elements,
// fields) and for values that change type or overflow midway.
#include <gtest/gtest.h>

#include "Helpers.h"
#include "TestBindings.h"

namespace typednodes {
using namespace kxtest;

// A unit whose main function declares Vars and runs Body.
String UnitOf(const String& Vars, const String& Body) {
  return "unit T;\nfunction main: Variant;\nvar\n" + Vars + "\nbegin\n" + Body + "\nend;\nend.\n";
}

// What running P raises: 0 nothing, 1 an interpreter error, 2 anything else.
int Raises(TKxInterpreterProgram& P) {
  try {
    P.Run();
  } catch (EKxInterpreterError&) {
    return 1;
  } catch (...) {
    return 2;
  }
  return 0;
}

// Compiled and token-read runs of Source agree on the outcome (and, for an
// interpreter error, on its place); a run that raises nothing reads no
// statement from the tokens. The outcome.
String Agree(const String& Source, bool MayRead = false) {
  RegisterTestBindings();
  TTokenRead Read;
  Read.SetSource(Source);
  const int Fails = Raises(Read);
  const String Outcome = ExpectCompiledAgrees(Read, Source, "", Fails || MayRead ? -1 : 0);
  if (Fails == 1)
    ExpectCompiledError(ErrorOf(Read), Source, [](TKxInterpreterProgram& P) { return ErrorOf(P); },
                        Source.c_str());
  return Outcome;
}

struct TCase {
  const char* Body;
  const char* Want;  // "" where only the agreement matters
  // A statement of it may go the token-reading way though nothing fails.
  bool MayRead = false;
};

// Each case's body in a unit with Vars agrees (see Agree) and gives its Want.
template <size_t N>
void AgreeOnEach(const char* Vars, const TCase (&Cases)[N]) {
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Body);
    const String Outcome = Agree(UnitOf(Vars, C.Body), C.MayRead);
    if (*C.Want) {
      EXPECT_EQ(Outcome, C.Want);
    }
  }
}

const char* const NumVars =
    "  i, j: Integer;\n  x, y: Double;\n  v, w: Variant;\n  n: Int64;\n  b: Boolean;\n"
    "  s: string;\n  a: array [1..3] of Integer;\n  d: array [1..3] of Double;";

TEST(TypedNodes, NumericOperatorsAgreeOverMixedOperands) {
  const TCase Cases[] = {
      {"i := 3; x := 1.5; Result := x * i + i / 2 - (i + 0.25)", "2.75"},
      {"i := 3; x := 0.5; Result := (1.0 + i) * x - (2 + x) / (i - 1)", "0.75"},
      {"i := 7; Result := i / 2", "3.5"},
      {"i := 7; j := 2; Result := (i + j) / (i - j)", "1.8"},
      {"x := 1; for i := 1 to 10 do x := x * 0.999 + 1.5; Result := x", ""},
      {"x := 2.5; y := -x; Result := -y * (-1) + +x", ""},
      {"v := 3; x := 1.25; Result := v * x + v", "6.75"},
      {"v := 2.5; i := 4; Result := (i + v) * (v - i)", "-9.75"},
      {"v := 'ab'; x := 1.5; Result := x + v", ""},
      {"b := True; x := 1.5; Result := x + b", ""},
      {"i := 2147483647; Result := i + 1", "2147483648"},
      {"i := -2147483647; Result := i - 2", "-2147483649"},
      {"i := 65536; Result := i * i", "4294967296"},
      {"i := 65536; x := 0.5; Result := (i * i) * x", "2147483648"},
      {"n := 5000000000; x := 0.5; Result := n * x + 1", "2500000001"},
      {"n := 3; i := 4; Result := n * i - 1", "11"},
      {"x := 1e308; Result := x * 10", ""},
      {"x := 1e308; y := x * 10; Result := y", ""},
      {"x := 1e308; Result := x / (1 / (x * 10))", ""},
      {"x := 1.5; Result := x / 0", ""},
      {"i := 3; Result := i / 0", ""},
      {"i := 3; j := 0; Result := i div j", ""},
      {"i := 3; j := 0; Result := i mod j", ""},
      {"x := 0.1; y := 0.2; Result := x + y", "0.3"},
      {"x := 1 / 3; Result := x", ""},
      {"a[1] := 4; d[2] := 0.25; Result := a[1] * d[2] + a[1] / 8", "1.5"},
      {"x := 2; x := x / 4; i := 1; Result := x + i", "1.5"},
      {"x := 0.5; y := 0.25; Result := (x > y) and (y < x) and (x >= x) and (y <= y)", "True"},
      {"x := 0.5; y := 0.25; Result := (x = y * 2) and (x <> y) and not (x < y)", "True"},
      {"x := 0.1; y := 0.2; Result := x + y = 0.3", ""},
      {"x := 2.5; i := 2; Result := (x > i) or (i >= x)", ""},
      {"x := 2.5; b := True; Result := x = b", ""},
      {"x := 1.5; Result := -x * 2 + -(x - 3)", "-1.5"},
      {"x := 1.5; Result := not x", ""},
  };
  AgreeOnEach(NumVars, Cases);
}

TEST(TypedNodes, IntegerAndBooleanOperatorsAgree) {
  const TCase Cases[] = {
      {"i := 13; j := -5; Result := (i div j) * 100 + (i mod j)", "-197"},
      {"i := -13; j := 5; Result := (i div j) * 100 + (i mod j)", "-203"},
      {"i := 1; j := 33; Result := (i shl j) + (-8 shr 1)", ""},
      {"i := 200; j := 7; Result := (i xor j) + (i and 255) * 3 - (j or 17)", "784"},
      {"i := 9; Result := not i and 15", "6"},
      {"i := 3; j := 4; Result := (i < j) and not (i = j) or (i > 10)", "True"},
      {"i := 3; j := 4; Result := (i < j) xor (j >= 4)", "False"},
      {"b := True; i := 1; Result := b and (i = 1)", "True"},
      {"b := True; i := 1; Result := b + i", ""},
      {"b := True; i := 1; Result := (b = True) and (1 + i = 2)", "True"},
      {"i := -2147483647; Result := -(i - 1)", "2147483648"},
      {"i := 5; Result := (1 + i) * (2 - i)", "-18"},
      {"v := 7; i := 2; Result := (v mod i) + (v div i) * 10", "31"},
      {"v := 'x'; i := 2; Result := v + i", ""},
      {"i := 2; Result := i = 2.0", ""},
      {"i := -2147483647; j := i - 1; Result := -j", "2147483648"},
      {"i := 5; b := False; Result := (-i) * 2 + (not i) + Ord(not b)", "", true},
      {"b := True; Result := -b", ""},
      {"i := 6; Result := not (i and 3) and 7", "5"},
  };
  AgreeOnEach(NumVars, Cases);
}

// Locals declared Integer, Boolean or Double given values of their own type
// and of others.
TEST(TypedNodes, TypedTargetsAgree) {
  const TCase Cases[] = {
      {"i := 5; i := i * 3 - 1; Result := i", "14"},
      {"i := 2147483647; i := i + 1; Result := i", ""},
      {"i := 7; i := i / 2; Result := i", ""},
      {"i := 1; i := 2.5; Result := i", ""},
      {"i := 1; i := i = 1; Result := i", ""},
      {"i := 1; i := 'x'; Result := i", ""},
      {"b := True; b := not b; Result := b", "False"},
      {"b := True; b := 1; Result := b", ""},
      {"b := False; i := 3; b := (i > 2) and (i < 4); Result := b", "True"},
      {"x := 3; Result := x", "3"},
      {"x := 1.5; x := x * 2; Result := x", "3"},
      {"x := 1.5; i := 4; x := i; Result := x / 8", "0.5"},
      {"x := 1.5; x := x > 1; Result := x", ""},
      {"x := 1.5; x := 'a'; Result := x", ""},
      {"x := 1e308; x := x * 10; Result := x", ""},
      {"x := 0.5; v := 2; x := v * x; Result := x", "1"},
      {"i := 3; x := 0.5; Result := 0; while x < i do begin x := x + 0.75; Result := Result + 1 end",
       "4"},
  };
  AgreeOnEach(NumVars, Cases);
}

// Elements of arrays of every element type read and written with values of
// their own type and of others, within and outside their bounds.
TEST(TypedNodes, ElementsAgree) {
  const char* const Vars =
      "  i, j: Integer;\n  x: Double;\n  v: Variant;\n  a: array [1..3] of Integer;\n"
      "  f: array [0..2] of Boolean;\n  d: array [1..3] of Double;\n  w: array [1..3] of Variant;\n"
      "  m: array [1..2, 1..2] of Integer;\n  g: array of Integer;";
  const TCase Cases[] = {
      {"for i := 1 to 3 do a[i] := i * i; a[a[1] + 1] := a[3] - a[2]; Result := a[1] + a[2] * 10 + a[3] * 100",
       "951"},
      {"a[1] := 5; i := 1; a[(i + 1)] := a[i] * 2; Result := a[2]", "10"},
      {"f[0] := True; f[1] := f[0] and False; f[2] := not f[1]; Result := f[2] and f[0]", "True"},
      {"f[1] := True; i := 1; if f[i] then Result := 1 else Result := 2", "1"},
      {"a[1] := True; Result := a[1]", ""},
      {"f[1] := 1; Result := f[1]", ""},
      {"a[2] := 2.5; Result := a[2]", ""},
      {"a[2] := 'x'; Result := a[2]", ""},
      {"d[1] := 3; d[2] := d[1] / 2; d[3] := d[2] * i; Result := d[1] + d[2] + d[3]", "4.5"},
      {"w[1] := 3; w[2] := True; w[3] := w[1] * 2; Result := w[3] + w[1]", "9"},
      {"w[1] := 'a'; w[1] := 2; Result := w[1] * 3", "6"},
      {"i := 4; a[i] := 1; Result := a[1]", ""},
      {"i := 0; j := a[i]; Result := j", ""},
      {"i := 3; f[i] := True; Result := f[0]", ""},
      {"x := 1; a[x] := 1; Result := a[1]", "", true},
      {"v := 2; a[v] := 7; Result := a[v] + a[2]", ""},
      {"m[1, 2] := 5; m[2, 1] := m[1, 2] + 1; Result := m[2, 1]", "6", true},
      {"m[1] := 5; Result := 0", ""},
      {"SetLength(g, 3); g[0] := 4; g[2] := g[0] * 2; Result := g[2] + Length(g)", "11", true},
      {"SetLength(g, 2); g[2] := 1; Result := 0", "", true},
      {"a[1] := 2147483647; a[2] := a[1] + 1; Result := a[2]", ""},
  };
  AgreeOnEach(Vars, Cases);
}

// Fields of records, named as declared and in another case, in locals and
// in unit-level arrays of records.
TEST(TypedNodes, RecordFieldsAgree) {
  const String Source = R"(unit T;
type
  TP = record
    x, y: Integer;
    Speed: Double;
    Tag: Variant;
  end;
var
  ps: array [0..3] of TP;
function main: Variant;
var i: Integer; p: TP;
begin
  for i := 0 to 3 do begin
    ps[i].x := i; ps[i].Y := i * 2; ps[i].speed := i / 4; ps[i].tag := i mod 2 = 0;
  end;
  for i := 0 to 3 do begin
    ps[i].X := ps[i].x + ps[i].y;
    if ps[i].TAG then ps[i].Speed := -ps[i].SPEED * ps[i].x;
    ps[i].Tag := ps[i].Tag and (ps[i].X > 2);
  end;
  p.x := 5; p.X := p.x * 2; p.Tag := 'a'; p.tag := p.TAG + 'b';
  Result := FloatToStr(ps[2].Speed) + ' ' + IntToStr(ps[3].x) + ' ' + p.Tag + IntToStr(p.x);
  if ps[2].tag then Result := Result + '!';
end;
end.
)";
  EXPECT_EQ(Agree(Source, true), "-3 9 ab10!");
}

TEST(TypedNodes, StringIndexAndCharRoutinesAgree) {
  const TCase Cases[] = {
      {"s := 'abc'; Result := Ord(s) + Length(s) * 1000", "3097"},
      {"s := ''; Result := Ord(s) + Length(s)", "0"},
      {"s := 'q'; i := Ord(s) + 1; Result := i", "114"},
      {"s := 'q'; Result := Ord(s)", "113"},
      {"i := 66; Result := Ord(i) + Length(s)", "66"},
      {"v := 'xy'; Result := Length(v) * Ord(v)", "240"},
      {"i := 3; Result := Length(i)", "", true},
      {"s := 'abcd'; for i := 1 to Length(s) do if i mod 2 = 0 then s[i] := Chr(64 + i); Result := s",
       "aBcD"},
      {"s := 'abc'; w := s; s[2] := Chr(88); Result := s + w", "aXcabc"},
      // Chr of a code outside 0..255 is a range error (as fpc -Cr gives);
      // the Char cast takes the low byte.
      {"s := 'abc'; i := 321; s[1] := Chr(i); Result := s", "ERangeError: Range check error"},
      {"s := 'abc'; i := 321; s[1] := Char(i); Result := s", "Abc"},
      {"s := 'abc'; v := 67; s[3] := Chr(v); Result := s", "abC"},
      {"s := 'abc'; s[2] := Chr(-190); Result := s", "ERangeError: Range check error"},  // as Chr(321)
      {"s := 'abc'; s[4] := Chr(65); Result := s", ""},
      {"s := 'abc'; s[0] := Chr(65); Result := s", ""},
      {"s := ''; s[1] := Chr(65); Result := s", ""},
      {"s := 'abc'; s[2] := Chr(0); Result := Length(s) * 10 + Ord(s[2])", "30"},
      {"s := 'h\u00e9llo'; for i := 1 to Length(s) do j := j * 3 + Ord(s[i]); Result := j", ""},
      {"s := 'abc'; x := 66; s[1] := Chr(x); Result := s", "", true},
      {"s := 'abc'; s[1] := Chr(66); Result := s", "Bbc"},
  };
  AgreeOnEach(NumVars, Cases);
}

// A statement hook a host sets in the middle of a repeat loop's body counts
// the rest of that pass (its ';' too) and every pass after, as it does when
// the body is read token by token.
TEST(TypedNodes, HookSetInsideRepeatCountsFromThere) {
  auto CountFromInside = [](TKxInterpreterProgram& H) {
    Variant Value;
    const int Count = CountStatementsOnceStarted(
        H,
        "var i, n: Integer; begin n := 0; i := 0; repeat n := n + 1; if n = 2 then i := StartCounting; "
        "n := n + i; until n >= 6; Result := n; end",
        1, Value);
    EXPECT_EQ(Value.AsInteger(), 7);
    return Count;
  };
  TKxInterpreterProgram Compiled(nullptr);
  TTokenRead Read;
  const int Want = CountFromInside(Read);
  EXPECT_GT(Want, 0);
  EXPECT_EQ(CountFromInside(Compiled), Want);
}

}  // namespace typednodes
