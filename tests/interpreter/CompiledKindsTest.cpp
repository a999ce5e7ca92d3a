// Designators compiled bodies used to hand to the token reader: an element
// of a record's field (r.a[i], r.s[i], a[i].s[j], GR.a[1], a var
// parameter's r.a[1]) read, stored and compared, and an element whose index
// calls given as an argument beside fields (Abs(la[(gr.A or Pos('c', s))
// mod 5]), F1(gr.A) + la[Abs(l1)]). Each source runs token-read and
// compiled with the same value, error, place, line, last error, stream
// position, last value, hook and name-event traces; a case marked compiled
// reads no statement by tokens in its second run, and hands no expression
// to the token reader either.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String CompiledKindsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                        std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  Out = WithLastErrorLine(P, Out);
  return Out + " value " + VarToStr(P.Value());
}

// CkNote notes its argument in Trace and gives it back; CkSetA stores into
// the unit-level record GR and gives its argument back.
const char* const CompiledKindsDecls =
    "unit K;\n"
    "type TR = record x: Integer; s: string; a: array[1..3] of Integer; end;\n"
    "type TPair = record A, B: Integer; end;\n"
    "var Trace, GS: string; GR: TR; GP: TPair; GA: array[0..4] of Integer;\n"
    "function CkNote(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function CkSetA(n: Integer): Integer;\nbegin\n  GP.A := n;\n  Result := n;\nend;\n"
    "procedure CkFill(var r: TR);\nbegin\n  r.x := 4;\n  r.s := 'k';\n  r.a[1] := 3;\n  r.s[1] := 'm';\nend;\n";

class CompiledKinds : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Functions of libraries: CkAbs from the C library, CkInc adding one to
// its var parameter.
const String CompiledKindsLibDecls =
    "unit L;\n"
    "var GI: Integer; GA: array[1..2] of Integer;\n"
    "function CkAbs(n: Integer): Integer; external 'libc.so.6' name 'abs';\n"
    "procedure CkInc(var x: Integer); external '" KX_INTERPRETER_TESTLIB "' name 'kx_inc';\n";

void ExpectCases(std::initializer_list<TBothWaysCase> Cases, const char* Decls = CompiledKindsDecls) {
  ExpectUnitCasesAgree(Decls, Cases, CompiledKindsRun);
  for (const TBothWaysCase& C : Cases) ExpectNothingHandedOver(Decls, C, CompiledKindsRun);
}

}  // namespace

TEST_F(CompiledKinds, ElementsOfFieldsRunCompiled) {
  ExpectCases({
      {"an array field's elements stored, read and compared",
       "function main: Integer;\nvar r: TR; i, n: Integer;\nbegin\n  n := 0;\n"
       "  for i := 1 to 3 do r.a[i] := i;\n  r.a[2] := r.a[1] + r.a[3];\n"
       "  for i := 1 to 3 do if r.a[i] > 1 then n := n + r.a[i];\n"
       "  while r.a[1] < 3 do r.a[1] := r.a[1] + 1;\n  Result := n * 10 + r.a[1];\nend;",
       "= 73", true},
      {"a string field's characters",
       "function main: string;\nvar r: TR; i: Integer; c: string;\nbegin\n  r.s := 'abc';\n"
       "  for i := 1 to 2 do r.s[i] := UpperCase(r.s[i + 1]);\n  c := r.s[3];\n  r.s[3] := 'z';\n"
       "  Result := r.s + c;\nend;",
       "= BCzc", true},
      {"a unit-level record's fields",
       "function main: string;\nvar i: Integer;\nbegin\n  GR.s := 'ab';\n  for i := 1 to 2 do GR.s[i] := 'z';\n"
       "  GR.a[1] := 5;\n  GR.a[2] := StrToInt(IntToStr(GR.a[1] * 2));\n"
       "  Result := GR.s + IntToStr(GR.a[1] + GR.a[2]);\nend;",
       "= zz15", true},
      {"fields of an array's records",
       "function main: string;\nvar a: array[1..2] of TR; i: Integer;\nbegin\n"
       "  for i := 1 to 2 do begin a[i].s := 'xy'; a[i].s[i] := 'k'; a[i].a[i] := i * 10; end;\n"
       "  Result := a[1].s + a[2].s + IntToStr(a[2].a[2] + a[1].a[1]) + a[2].s[2];\nend;",
       "= kyxk30k", true},
      {"a var parameter's fields",
       "function main: string;\nvar r: TR;\nbegin\n  r.s := 'x';\n  CkFill(r);\n"
       "  Result := r.s + IntToStr(r.x + r.a[1]);\nend;",
       "= m7", true},
      {"an index read in order with the calls beside it",
       "function main: string;\nvar r: TR; n: Integer;\nbegin\n  Trace := '';\n  r.a[1] := 7;\n  r.a[2] := 8;\n"
       "  n := CkNote(1) + r.a[CkNote(2)] + CkNote(r.a[1]);\n  Result := Trace + IntToStr(n);\nend;",
       "= 1,2,7,16", true},
      {"a stored element outside the field's array",
       "function main: Integer;\nvar r: TR; i: Integer;\nbegin\n  i := 4;\n  r.a[i] := 1;\n  Result := 0;\nend;",
       "error 171", true},
      {"a read element outside the field's array",
       "function main: Integer;\nvar r: TR; n: Integer;\nbegin\n  n := r.a[0] + 1;\n  Result := n;\nend;",
       "error 171", true},
      {"a character past the field's text",
       "function main: string;\nvar r: TR;\nbegin\n  r.s := 'ab';\n  r.s[5] := 'q';\n  Result := r.s;\nend;",
       "ERangeError", true},
  });
}

TEST_F(CompiledKinds, ElementsWhoseIndexCallsBesideFieldsRunCompiled) {
  ExpectCases({
      {"in an argument, a field and a call in the index",
       "function main: Integer;\nbegin\n  GP.A := 2;\n  GS := 'abc';\n  GA[3] := -5;\n"
       "  Result := Abs(GA[(GP.A or Pos('c', GS)) mod 5]);\nend;",
       "= 5", true},
      {"after a field given as an argument",
       "function main: Integer;\nvar l1: Integer;\nbegin\n  GP.A := 2;\n  l1 := -1;\n  GA[1] := 7;\n"
       "  Result := CkNote(GP.A) + GA[Abs(l1)];\nend;",
       "= 9", true},
      {"in a condition and a case selector",
       "function main: Integer;\nvar l1, x: Integer;\nbegin\n  GP.A := 2;\n  GS := 'abc';\n  l1 := 1;\n  GA[2] := 7;\n"
       "  if CkNote(GP.A) + GA[Pos('b', GS)] > 8 then x := 1 else x := 2;\n"
       "  case (l1 + CkNote(GP.A) + GA[Pos('b', GS)]) mod 5 of\n    0: x := x + 10;\n  else x := x + 20;\n  end;\n"
       "  Result := x;\nend;",
       "= 11", true},
      {"a field a call before it changes",
       "function main: string;\nvar n: Integer;\nbegin\n  Trace := '';\n  GP.A := 1;\n  GA[1] := 10;\n  GA[3] := 30;\n"
       "  n := CkNote(GP.A) + CkNote(CkSetA(3)) + GA[CkNote(GP.A) mod 5];\n  Result := Trace + IntToStr(n);\nend;",
       "= 1,3,3,34", true},
  });
}

TEST_F(CompiledKinds, LibraryFunctionsRunCompiled) {
  ExpectCases(
      {
          {"called in a loop, as a statement and in a condition",
           "function main: Integer;\nvar v, i: Integer;\nbegin\n  v := 0;\n"
           "  for i := 1 to 3 do begin v := v + CkAbs(-i); CkAbs(i); end;\n"
           "  if CkAbs(-v) > 3 then v := v * 2;\n  Result := v;\nend;",
           "= 12", true},
          {"var parameters given a local, an element and a unit-level name",
           "function main: string;\nvar v: Integer; a: array[1..2] of Integer;\nbegin\n"
           "  v := 1;\n  a[2] := 5;\n  GI := 7;\n  GA[1] := 9;\n"
           "  CkInc(v); CkInc(a[2]); CkInc(GI); CkInc(GA[1]);\n"
           "  Result := IntToStr(v) + ' ' + IntToStr(a[2]) + ' ' + IntToStr(GI) + ' ' + IntToStr(GA[1]);\nend;",
           "= 2 6 8 10", true},
          {"a var parameter given no variable",
           "function main: Integer;\nbegin\n  CkInc(3);\n  Result := 0;\nend;",
           "error", true},
          {"arguments the parameters refuse",
           "function main: Integer;\nbegin\n  Result := CkAbs(-1, 2);\nend;",
           "error", true},
      },
      CompiledKindsLibDecls.c_str());
}

}  // namespace kxtest
