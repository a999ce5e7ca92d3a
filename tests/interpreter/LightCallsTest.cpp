// Calls that compiled bodies make without the token reader: procedures,
// var parameters written back, locals declared afresh on every call, the
// string routines worked out in place, shared one-character strings and
// raise statements. Each program runs compiled (twice: the second run takes
// frames and bodies kept from the first) and token-read, with the same
// outcome; where the compiled run must read no statement from the tokens,
// the count says so.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

// One row of the table below: a script program together with what its runs have to give. The rows
// are filled by position in braces, so the order of the fields is part of the table's format: a
// new field belongs at the end, where rows that leave it out get zero, null or false. The text
// fields are plain pointers to string literals, which live as long as the test program, so copying
// a row copies no script text and nothing has to be freed.
struct TLightCase {
  // Free text for the reader, telling what the row pins down. It holds blanks, commas and colons,
  // which GoogleTest does not accept in a test's name, so it could not serve as the name's suffix
  // as it stands. The test body does not read it, so rewording it does not change what that body
  // checks.
  const char* Name;
  // A whole unit, from "unit T;" to the final "end.", whose function main gives the outcome
  // through Result. The pieces of one program are adjacent literals that the C++ compiler joins,
  // so there must be no comma between them: a stray one would end the program early and push the
  // rest of it into Want. Main may return an Integer as well as a string, because the outcome is
  // compared as text: the first row's Integer result is written "1747612".
  const char* Source;
  // An uncaught exception counts as an outcome too, written as its class, a colon and its message.
  // In "raise in a loop, caught and uncaught", 20 of the 30 passes add 1 and the 10 multiples of 3
  // add 10 in the handler, so s is 120 and the last raise gives "Exception: end 120". Since empty
  // text means that no fixed value is set, a row cannot use it to demand an empty result. Such a
  // row still demands that both ways of running agree, but a change that alters both alike passes
  // unnoticed, so a literal value is the stronger check.
  const char* Want;  // the outcome; empty: whatever the token reader gives
  // False does not claim that some statement is read from the tokens, only that the count is left
  // unchecked. A row that leaves the field out would get false and lose the check without any
  // message. Set it to true where falling back to the token reader would itself be a regression,
  // even with the right result.
  bool AllCompiled;  // no statement read from the tokens in the compiled runs
};

// The programs are built so that a mistake shows up in the result. In "locals start as declared on
// every call", each Bump sees k = 1, Length(s) = 2 and f = 0.5, so total goes 3, 33, 333; had f
// kept its value, the second call would have f = 1.0 and add 1000. In the Ord and Chr row, a and b
// both take s[1] before a[1] is overwritten: the result starts with "q" and then "xB", so the
// write through a must not reach b, s or t. Char(321) keeps 321 - 256 = 65, the "A" in "xAz".
const TLightCase LightCases[] = {
    {"var parameters written back in order, locals in the callee",
     "unit T;\n"
     "procedure Exchange(var a, b: Integer);\nvar t: Integer;\nbegin\n  t := a;\n  a := b;\n  b := t;\nend;\n"
     "procedure Step(var x, acc: Integer; k: Integer);\nbegin\n"
     "  x := (x * 17 + k) mod 10007;\n  acc := acc + x;\nend;\n"
     "function main: Integer;\nvar i, x, y, acc: Integer;\nbegin\n"
     "  x := 1;\n  y := 2;\n  acc := 0;\n"
     "  for i := 1 to 50 do begin\n    Step(x, acc, i);\n    if x > y then Exchange(x, y);\n  end;\n"
     "  Result := acc * 7 + x * 3 + y;\nend;\nend.",
     "1747612", true},
    {"locals start as declared on every call",
     "unit T;\n"
     "procedure Bump(var total: Integer);\nvar k: Integer; s: string; f: Double;\nbegin\n"
     "  k := k + 1;\n  s := s + 'ab';\n  f := f + 0.5;\n"
     "  total := total * 10 + k + Length(s);\n  if f > 0.6 then total := total + 1000;\nend;\n"
     "function main: Integer;\nvar t: Integer;\nbegin\n  t := 0;\n  Bump(t);\n  Bump(t);\n  Bump(t);\n"
     "  Result := t;\nend;\nend.",
     "333", true},
    {"routines called in turn, one of them a procedure on a unit variable",
     "unit T;\nvar acc: Integer;\n"
     "procedure Add(n: Integer);\nbegin\n  acc := (acc + n) mod 1000003;\nend;\n"
     "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
     "function Below(n, limit: Integer): Boolean;\nbegin\n  Result := n < limit;\nend;\n"
     "function main: Integer;\nvar i, j: Integer;\nbegin\n  acc := 0;\n"
     "  for i := 1 to 100 do begin\n    Add(i);\n    Add((Twice(i) + 1) mod 7);\n  end;\n"
     "  j := 0;\n  while Below(j, 30) do j := j + 1;\n  Result := acc * 100 + j;\nend;\nend.",
     "535230", true},
    {"a var parameter given a unit variable and a recursive routine with a local",
     "unit T;\nvar g: Integer;\n"
     "procedure Fold(var x: Integer; n: Integer);\nvar d: Integer;\nbegin\n"
     "  d := n mod 3;\n  x := x * 3 + d;\n  if n > 0 then Fold(x, n - 1);\n  x := x + d;\nend;\n"
     "function main: Integer;\nbegin\n  g := 1;\n  Fold(g, 6);\n  Result := g;\nend;\nend.",
     "", true},
    {"a var parameter whose value needs converting on the way back",
     "unit T;\n"
     "procedure Inc2(var x: Integer);\nbegin\n  x := x + 2;\nend;\n"
     "function main: string;\nvar d: Double; s: string;\nbegin\n"
     "  d := 1;\n  Inc2(d);\n  s := '5';\n  Inc2(s);\n  Result := FloatToStr(d) + '/' + s;\nend;\nend.",
     "", false},
    {"a routine that raises writes no var parameter back",
     "unit T;\n"
     "procedure P(var x: Integer);\nbegin\n  x := 5;\n  raise Exception.Create('e');\nend;\n"
     "function main: Integer;\nvar x: Integer;\nbegin\n  x := 1;\n  try\n    P(x);\n  except\n"
     "    x := x + 10;\n  end;\n  Result := x;\nend;\nend.",
     "", true},
    {"Ord and Chr, shared one-character strings written through one name",
     "unit T;\n"
     "function main: string;\nvar s, t, a, b: string;\nbegin\n"
     "  s := 'xyz';\n  t := s;\n  a := s[1];\n  b := s[1];\n  a[1] := 'q';\n"
     // Chr(321) is a range error (as fpc -Cr gives): the Char cast takes
     // the low byte.
     "  s[2] := Char(321);\n  b := b + Chr(66);\n"
     "  Result := a + b + s + t + Chr(65) + IntToStr(Ord('')) + IntToStr(Ord(s[3])) + IntToStr(Ord(7));\n"
     "  Result := Result + '/' + IntToStr(Ord(s[3]) * 2000000000) + IntToStr(Ord(s[1]) - Ord(s[3]));\n"
     "  if Ord(s[1]) < Ord(s[3]) then Result := Result + '<';\n"
     "end;\nend.",
     "qxBxAzxyzA01227/244000000000-2<", true},
    {"characters copied into a Char local, then shared, appended and written back",
     "unit T;\nvar g: Char;\n"
     "function main: string;\nvar s, d, e: string; c: Char; i, h: Integer;\nbegin\n"
     "  s := 'abcd';\n  h := 0;\n  d := '';\n"
     "  for i := 1 to Length(s) do begin\n    c := s[i];\n    h := (h * 31 + Ord(c)) mod 1000003;\n"
     "    if i = 2 then e := c;\n    d := d + c;\n    g := s[5 - i];\n  end;\n"
     "  c := s[1];\n  s[1] := s[4];\n  s[4] := c;\n  c := c;\n  c := s[2];\n"
     "  Result := d + '/' + e + c + g + s + '/';\n  Result := Result + IntToStr(h);\nend;\nend.",
     "abcd/bbadbca/987068", true},
    {"a character copied into a Char that other variables then share, and the Char overwritten",
     "unit T;\nvar u: string;\nprocedure Keep(x: string);\nbegin\n  u := x;\nend;\n"
     "function main: string;\nvar s, e, f, t: string; c: Char; a: array[1..2] of string;\nbegin\n"
     "  s := 'abcd';\n  c := s[1];\n  c := s[2];\n  e := c;\n  a[1] := c;\n  Keep(c);\n  f := c;\n  t := e;\n"
     "  c := s[3];\n  Result := e + f + t + a[1] + u + c;\nend;\nend.",
     "bbbbbc", true},
    {"a character out of the text and Ord of a call in a sum",
     "unit T;\nfunction Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
     "function main: Integer;\nvar s: string; c: Char; n: Integer;\nbegin\n"
     "  s := 'xy';\n  c := s[2];\n  n := 2147483647;\n"
     "  n := (n + 0) * 2 + Twice(3) + Ord(c) - Ord(s[1]);\n  c := s[3];\n  Result := n;\nend;\nend.",
     "", false},
    {"raise in a loop, caught and uncaught",
     "unit T;\n"
     "function main: Integer;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
     "  for i := 1 to 30 do begin\n    try\n"
     "      if i mod 3 = 0 then raise Exception.Create('third');\n      s := s + 1;\n"
     "    except\n      s := s + 10;\n    end;\n  end;\n"
     "  if s > 0 then raise Exception.Create('end ' + IntToStr(s));\nend;\nend.",
     "Exception: end 120", true},
    {"raise out of loops and case to a compiled handler, which raises it again",
     "unit T;\n"
     "function Inner(n: Integer): Integer;\nvar i, k, s: Integer;\nbegin\n  s := 0;\n  try\n"
     "    for i := 1 to 5 do begin\n      k := 0;\n      repeat\n        k := k + 1;\n"
     "        case (i * k) mod 7 of\n"
     "          3: while k < 100 do begin\n"
     "               if (n + k) mod 4 = 0 then raise Exception.Create('inner');\n"
     "               k := k + 1;\n             end;\n"
     "          5: s := s + 100;\n        end;\n        s := s + k;\n      until k > 3;\n    end;\n"
     "  except\n    s := s * 2 + 1;\n    if n mod 3 = 0 then raise;\n  end;\n  Result := s;\nend;\n"
     "function main: Integer;\nvar n, t: Integer;\nbegin\n  t := 0;\n"
     "  for n := 1 to 9 do\n    try\n      t := (t * 7 + Inner(n)) mod 100003;\n"
     "    except\n      t := t + 1000;\n    end;\n  Result := t;\nend;\nend.",
     "", false},
    {"raise from a nested call and a nested try, then break and continue in the handler",
     "unit T;\n"
     "function Check(n: Integer): Integer;\nbegin\n"
     "  if n mod 4 = 0 then raise Exception.Create('four');\n  Result := n * 3;\nend;\n"
     "function main: Integer;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
     "  for i := 1 to 40 do begin\n    try\n      s := s + Check(i);\n      try\n"
     "        if i mod 6 = 0 then raise Exception.Create('six');\n        s := s + 1;\n"
     "      except\n        s := s + 5;\n        if i > 30 then break;\n        continue;\n      end;\n"
     "      s := s + 2;\n    except\n      s := s - 7;\n    end;\n  end;\n"
     "  Result := s;\nend;\nend.",
     "", false},
    {"raise in a try part and in the finally part of a try within a try",
     "unit T;\n"
     "function main: Integer;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
     "  for i := 1 to 12 do\n    try\n      try\n"
     "        if i mod 3 = 0 then raise Exception.Create('try');\n        s := s + 1;\n"
     "      finally\n        s := s + 10;\n"
     "        if i mod 4 = 0 then raise Exception.Create('finally');\n      end;\n"
     "      s := s + 100;\n    except\n      s := s + 1000;\n    end;\n"
     "  Result := s;\nend;\nend.",
     "", false},
    {"raise picked by class in on clauses, and host routines raising",
     "unit T;\n"
     "function main: Integer;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
     "  for i := 1 to 6 do begin\n    try\n"
     "      if i mod 3 = 0 then raise Exception.Create('plain');\n"
     "      s := s + StrToInt(Copy('1x2y3z', i, 1));\n"
     "    except\n      on E: EConvertError do s := s + 100000;\n"
     "      on E: Exception do s := s + Length(E.Message) * 1000;\n    end;\n"
     "    try\n      s := s + StrToInt(Copy('12z', i mod 3 + 1, 1));\n    except\n      s := s + 7;\n    end;\n"
     "  end;\n  Result := s;\nend;\nend.",
     "210024", false},
    {"an exception raised in a try part leaves the routine through its finally part",
     "unit T;\nvar log: string;\n"
     "procedure P(n: Integer);\nbegin\n  try\n    log := log + 'a';\n"
     "    if n > 1 then raise Exception.Create('p' + IntToStr(n));\n    log := log + 'b';\n"
     "  finally\n    log := log + 'f';\n  end;\nend;\n"
     "function main: string;\nbegin\n  log := '';\n  P(1);\n  P(2);\n  Result := log;\nend;\nend.",
     "Exception: p2", false},
    {"ExceptObject in compiled handlers, raised by the script and by a host routine",
     "unit T;\n"
     "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n"
     "  for i := 1 to 3 do\n    try\n"
     "      if i = 1 then raise Exception.Create('boom')\n      else if i = 2 then i := i + StrToInt('x');\n"
     "      Result := Result + '-';\n"
     "    except\n      Result := Result + '[' + ExceptObject.Message + ']';\n    end;\nend;\nend.",
     "[boom]['x' is not a valid integer value]-", false},
    {"SetLength on local and unit-level arrays and strings, written back to the names",
     "unit T;\nvar g: array of Integer; gs: string;\n"
     "function main: string;\nvar a: array of Integer; s: string; i, n, t: Integer;\nbegin\n"
     "  t := 0;\n  s := 'abcdef';\n  gs := 'xy';\n"
     "  for n := 1 to 4 do begin\n    SetLength(a, n * 3);\n    SetLength(g, n + 1);\n"
     "    for i := 0 to n * 3 - 1 do a[i] := a[i] + i + n;\n    g[n] := n * 7;\n"
     "    for i := 0 to n * 3 - 1 do t := t + a[i];\n    t := t + g[n] + g[0];\n  end;\n"
     "  SetLength(s, 3);\n  SetLength(gs, 4);\n  t := t * 100 + g[4];\n"
     "  Result := s + '[' + gs + ']';\n  Result := Result + IntToStr(t) + IntToStr(Length(a));\nend;\nend.",
     "", true},
    {"SetLength given an element or a number",
     "unit T;\n"
     "function main: string;\nvar a: array[1..2] of string; i: Integer;\nbegin\n"
     "  a[1] := 'abc';\n  SetLength(a[1], 1);\n  i := 5;\n  Result := a[1];\n  SetLength(i, 2);\nend;\nend.",
     "", false},
    {"raise of a descendant class keeps the class for on clauses and the caller",
     "unit T;\n"
     "function Pick(n: Integer): string;\nbegin\n  try\n"
     "    case n of\n      1: raise EConvertError.Create('c');\n      2: raise EZeroDivide.Create('z');\n"
     "      3: raise Exception.CreateHelp('h', 7);\n      4: raise EAbort.CreateHelp('a', 9);\n    end;\n"
     "    Result := '-';\n  except\n"
     "    on E: EConvertError do Result := 'conv ' + E.Message;\n"
     "    on E: EMathError do Result := 'math ' + E.Message;\n"
     "    on E: EAbort do Result := 'abort ' + IntToStr(E.HelpContext);\n"
     "    on E: Exception do Result := 'base ' + E.Message + IntToStr(E.HelpContext);\n  end;\nend;\n"
     "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n"
     "  for i := 0 to 4 do Result := Result + Pick(i) + ',';\n  raise EConvertError.Create('out');\nend;\nend.",
     "EConvertError: out", false},
    {"an exception object named by a variable lives on after it was raised",
     "unit T;\nvar g: Exception;\n"
     "function main: string;\nvar x, y: Exception; i: Integer;\nbegin\n  Result := '';\n"
     "  x := Exception.Create('m');\n  g := Exception.Create('g');\n  y := x;\n"
     "  for i := 1 to 3 do\n    try\n      if i = 2 then raise g else raise x;\n"
     "    except\n      Result := Result + ExceptObject.Message + x.Message + y.Message + g.Message;\n    end;\n"
     "  g.Free;\n  x.Message := 'n';\n  Result := Result + x.Message;\n  raise x;\nend;\nend.",
     "Exception: n", false},
    {"raise of something that is no exception",
     "unit T;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  i := 1;\n  raise i;\nend;\nend.",
     "", false},
    {"Ord of characters, Integers and empty strings, in sums, products and comparisons",
     "unit T;\nfunction main: string;\nvar s: string; c: Char; i, h: Integer; v: Variant;\nbegin\n"
     "  s := 'az09';\n  h := 0;\n"
     "  for i := 1 to Length(s) do begin\n    c := s[i];\n"
     "    h := (h * 31 + Ord(c) - Ord(s[i]) + Ord(s[i]) * 2) mod 1000003;\n"
     "    if Ord(c) >= Ord('a') then h := h + 1;\n  end;\n"
     "  v := Ord(c);\n  Result := IntToStr(h) + '/' + IntToStr(VarType(v)) + '/' + IntToStr(VarType(Ord(7)));\n"
     "  v := Ord(s[1]) * 2000000000;\n  Result := Result + '/' + IntToStr(Ord('')) + IntToStr(Ord(255)) + VarToStr(v);\n"
     "  Result := Result + '/' + IntToStr(Ord(s[1]) - Ord(s[4]) + Ord(5) * 3);\nend;\nend.",
     "", true},
    {"Chr of sums written into a string's characters, and Length of strings and arrays",
     "unit T;\nfunction main: string;\nvar s, t: string; a: array of Integer; i, h: Integer;\nbegin\n"
     "  s := 'abcdefgh';\n  t := s;\n  h := 7;\n  SetLength(a, 5);\n"
     "  for i := 1 to Length(s) do begin\n    h := (h * 31 + i) mod 1000;\n"
     "    if (i + h) mod 3 = 0 then s[i] := Chr(65 + h mod 26);\n  end;\n"
     "  Result := s + t + Chr(321) + Chr(48 + Length(a)) + IntToStr(Length(s) + Length(''));\nend;\nend.",
     "", true},
    {"arguments the nodes do not take: Booleans and Doubles",
     "unit T;\nfunction main: string;\nvar b: Boolean; d: Double;\nbegin\n"
     "  b := True;\n  d := 65;\n  Result := IntToStr(Ord(b)) + Chr(Ord(b) + 64) + IntToStr(Ord(Chr(66)));\n"
     "  Result := Result + Chr(d);\nend;\nend.",
     "", false},
    {"Length of a two-dimensional array raises the routine's error",
     "unit T;\nfunction main: string;\nvar m: array[1..2, 1..2] of Integer;\nbegin\n"
     "  Result := 'x';\n  Result := Result + IntToStr(Length(m));\nend;\nend.",
     "", false},
    {"the names among calls of script routines, and an argument whose operator fails",
     "unit T;\nfunction Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
     "function main: string;\nvar s: string; b: Boolean; n: Integer;\nbegin\n  s := 'xyz';\n  b := False;\n"
     "  n := Twice(2) + Ord(s[2]) + Length(s) * Twice(Ord(s[1]));\n"
     "  n := n + Twice(1) + Ord(b);\n  Result := IntToStr(n) + Chr(Twice(33));\nend;\nend.",
     "", false},
    {"an argument whose operator fails, among calls",
     "unit T;\nfunction Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
     "function main: Integer;\nvar s: string;\nbegin\n  s := 'xyz';\n"
     "  Result := Twice(1) + Ord(s * 2);\nend;\nend.",
     "", false},
    {"a string's characters given strings of other lengths, a number and a shared string",
     "unit T;\nfunction main: string;\nvar s, t, u: string; i: Integer;\nbegin\n"
     "  s := 'abcd';\n  t := 'xyz';\n  u := s;\n  i := 2;\n"
     "  s[1] := t;\n  s[i] := '';\n  s[3] := 7;\n  s[4] := Chr(Length(t) + 64);\n"
     "  t[i] := s;\n  Result := s + '/' + t + '/' + u;\nend;\nend.",
     "", true},
    {"a script routine of the same name and a local of the same name",
     "unit T;\nfunction Ord(x: Integer): Integer;\nbegin\n  Result := x + 1000;\nend;\n"
     "function Len(Length: Integer): Integer;\nbegin\n  Result := Length * 2;\nend;\n"
     "function main: string;\nvar c: Char;\nbegin\n  c := 'A';\n"
     "  Result := IntToStr(Ord(c)) + '/' + IntToStr(Ord(3)) + '/' + IntToStr(Len(4));\nend;\nend.",
     "", false},
    {"var parameters given the same variable twice, and three parameters",
     "unit T;\nprocedure Step(var x, acc: Integer; k: Integer);\nbegin\n  x := (x * 17 + k) mod 10007;\n  acc := acc + x;\nend;\n"
     "function main: string;\nvar i, x, y: Integer;\nbegin\n  x := 1;\n  y := 0;\n"
     "  for i := 1 to 5 do begin\n    Step(x, x, i);\n    Step(x, y, i);\n  end;\n"
     "  Result := IntToStr(x) + '/' + IntToStr(y);\nend;\nend.",
     "", true},
};

// The fixture takes its parameter type from the template argument, so GetParam() in the test gives
// a TLightCase. The class adds nothing of its own; it is there to give the suite its name, which
// TEST_P and INSTANTIATE_TEST_SUITE_P below must both use for the rows to reach the test. The test
// calls ExpectCompiledAgrees itself instead of the Check that the simpler tables use, because here
// the limit on statements read from the tokens differs from row to row.
class LightCalls : public TCompiledAgreesTable<TLightCase> {};

// Runs once for each row, and the token reader is the measure for the compiled runs. Where Want is
// empty, the program's own arithmetic tells the possible behaviours apart: in "a routine that
// raises writes no var parameter back", x is 1 before the call and the handler adds 10, so 11
// means that x was left alone, while 15 would mean that the 5 set inside P had come back. Where
// Want is given, it can be worked out by hand: in "raise picked by class in on clauses", the first
// try gives 1 + 100000 + 5000 + 100000 + 3 + 5000 and the second 2 + 7 + 1 twice, together 210024.
TEST_P(LightCalls, CompiledAgreesWithTheTokenReader) {
  // A reference is enough, since GoogleTest keeps the parameter alive for as long as the test
  // runs.
  const TLightCase& C = GetParam();
  // The program object that reads statements from the tokens, made anew for each row so that unit
  // variables or anything else kept from one script cannot reach the next. It has to be a separate
  // object from the one that runs compiled, or there would be nothing independent to compare with.
  TTokenRead Read;
  // The flag becomes the largest number of statements that a compiled run may read from the
  // tokens: 0 forbids even one, -1 sets no limit. For the row "routines called in turn", acc ends
  // at 5050 + 302 = 5352 and j at 30, so the outcome must be 535230; as its flag is true, that
  // number alone is not enough, and a single statement that fell back to the tokens would fail the
  // row. Passing 0 for the other rows would turn a permitted fallback into a failure.
  ExpectCompiledAgrees(Read, C.Source, C.Want, C.AllCompiled ? 0 : -1);
}

// Without this line the body above would run for no row at all. ValuesIn takes the whole array, so
// a row added to LightCases becomes a test of its own with no count to keep in step. The last
// argument builds each test's name suffix; GoogleTest requires these to be unique within the suite
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, LightCalls, ::testing::ValuesIn(LightCases), CaseIndexName<TLightCase>);

}  // namespace
