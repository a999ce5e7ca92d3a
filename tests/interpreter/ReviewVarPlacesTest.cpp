// Var parameters given elements and fields where the places alias one
// another, share their storage with other variables, or are chosen by an
// index the call itself changes; routines that fail part way; and the last
// value a procedure leaves. Each script runs token-read and compiled in
// every way of listening and must agree with the token reader.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Sets out in one string what two ways of running could differ in: the listened outcome, the last
// error with its position and line, and the last value. A difference in where an error is placed,
// or in what a procedure leaves behind, thus fails a case even when main's result is the same.
String ReviewVarPlacesRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                          std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // The pointer is null when the program has no last error; nothing is appended then.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // The last value may be one no string reads (a record): its type then.
  try {
    // VarToStr lies inside the try and Out is not changed by the line, so a value without a text
    // form leaves Out whole for the fallback below.
    return Out + " value " + VarToStr(P.Value());
  } catch (const Exception&) {
    // The type number still tells a record left by one way of running from, say, an Integer left
    // by another.
    return Out + Format(" value of type %d", {Integer(P.Value().Data().VType)});
  }
}

// Fill sets the values the expected texts start from: G is 1 2 3 4, D is 1 2 3, VA[i] is i,
// Bs[i].P is (i * 5, 7 - i) with Hits 0, and Pt is (3, 4). It leaves Lit, W and M2 alone, so a
// case that depends on their values has to set them itself. The order of statements in the
// routines counts once places alias: Two given the same place twice adds first and multiplies
// after, so 1 becomes 2 and then 20.
const char* const ReviewVarPlacesDecls =
    "unit V;\n"
    "type\n  TP = record X, Y: Integer; end;\n"
    "type\n  TB = record P: TP; Hits: Integer; Lit: Boolean; W: Variant; end;\n"
    "var\n  Bs: array [0..3] of TB;\n  G: array [0..3] of Integer;\n  VA: array [0..3] of Variant;\n"
    "  D: array of Integer;\n  M2: array [0..1, 0..2] of TP;\n  Pt: TReviewPlacesPoint;\n"
    "procedure Shift(var c: Integer; d: Integer);\nbegin\n  c := c + d;\nend;\n"
    "procedure Two(var a, b: Integer);\nbegin\n  a := a + 1;\n  b := b * 10;\nend;\n"
    "procedure Step(var k, n: Integer);\nbegin\n  k := k + 1;\n  n := n + 10;\nend;\n"
    "procedure Flip(var b: Boolean);\nbegin\n  b := not b;\nend;\n"
    "procedure Half(var a, b: Integer);\nbegin\n  a := a + 1;\n  b := b * 100000;\nend;\n"
    "function Fib(n: Integer): Integer;\nbegin\n  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\nend;\n"
    "function Deep(n: Integer): Integer;\nbegin\n  if n = 0 then Result := 0 else Result := Deep(n - 1) + 1;\nend;\n"
    "function Inv(n: Integer): Integer;\nbegin\n  Result := 100 div n;\nend;\n"
    "procedure PFib(var x: Integer);\nbegin\n  x := Fib(x);\nend;\n"
    "procedure PDeep(var x: Integer);\nbegin\n  x := Deep(x);\nend;\n"
    "procedure PInv(var x, y: Integer);\nbegin\n  x := x + 1;\n  y := Inv(y);\nend;\n"
    "procedure Nested(var n: Integer);\nvar b: Boolean;\nbegin\n  n := n + 1;\n  begin\n    begin\n      b := n > 2;\n    end;\n  end;\nend;\n"
    "procedure Nothing(var n: Integer);\nbegin\nend;\n"
    "procedure Empties(var n: Integer);\nbegin\n  n := n + 1;\n  ;\nend;\n"
    "procedure ValueLast(var n: Integer; k: Integer);\nbegin\n  n := n + k;\n  k := k * 3;\nend;\n"
    "procedure Leave(var n: Integer);\nbegin\n  n := n + 1;\n  if n > 2 then exit;\n  n := n * 7;\nend;\n"
    "procedure Pick(var n: Integer);\nbegin\n  n := n + 1;\n  case n of\n    1: n := 40;\n    2: n := 50;\n  end;\nend;\n"
    "procedure Loop(var n: Integer);\nvar i: Integer;\nbegin\n  for i := 1 to 2 do n := n + i;\nend;\n"
    "function Next(var n: Integer): Integer;\nbegin\n  n := n + 1;\n  Result := n * 2;\nend;\n"
    "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n"
    "function Big(n: Integer): Boolean;\nbegin\n  Result := n > 3;\nend;\n"
    "procedure SqLast(var n: Integer);\nbegin\n  n := Sq(n) + 1;\nend;\n"
    "procedure BigLast(var n: Integer);\nvar b: Boolean;\nbegin\n  n := n + 1;\n  b := Big(n);\nend;\n"
    "procedure Eight(var a, b, c, d, e, f, g, h: Integer);\nbegin\n  a := a + 1;\n  b := b + a;\n  c := c + b;\n  d := d + c;\n"
    "  e := e + d;\n  f := f + e;\n  g := g + f;\n  h := h + g;\nend;\n"
    "procedure Fill;\nvar i: Integer;\nbegin\n"
    "  for i := 0 to 3 do begin\n    Bs[i].P.X := i * 5;\n    Bs[i].P.Y := 7 - i;\n    Bs[i].Hits := 0;\n"
    "    G[i] := i + 1;\n    VA[i] := i;\n  end;\n  SetLength(D, 3);\n  D[0] := 1;\n  D[1] := 2;\n  D[2] := 3;\n"
    "  Pt.X := 3;\n  Pt.Y := 4;\nend;\n";

// Registration has to come before the cases run, because the shared declarations give Pt the host
// type TReviewPlacesPoint. Without it the unit would not compile, whatever the case tests.
void ExpectReviewVarPlacesCases(std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  // A host record whose fields are stored as they are declared.
  static const bool Registered = [] {
    // The layout is given by hand for a record of 12 bytes: X at 0, Lit at 4, Y at 8. No C++
    // struct stands behind it here, so size and offsets must be changed together. With Lit between
    // the two Integers, a store at a wrong offset shows up in a neighbouring field.
    GlobalKxInterpreterAdapter()->AddRec("Test", "TReviewPlacesPoint", 12,
                                         {RFD("X", 0, varInteger), RFD("Lit", 4, varBoolean),
                                          RFD("Y", 8, varInteger)},
                                         nullptr, nullptr, nullptr);
    return true;
  }();
  (void)Registered;
  ExpectUnitCasesAgree(ReviewVarPlacesDecls, Cases, ReviewVarPlacesRun);
}

}  // namespace

// Each body runs three times, each time from the same state (Fill): the
// later calls find the routine compiled.
TEST(ReviewVarPlaces, PlacesThatAliasOrShareStorage) {
  // Places are found at the call, before the routine changes anything. In Step(Bs[0].Hits,
  // G[Bs[0].Hits]) with Hits 0, n stays G[0] although k makes Hits 1; three calls give 11 12 13
  // and Hits 3. With Two, Hits is 0 * 10, so each of the three calls raises G[0], from 1 to 4. A
  // result is stored after the routine's own write: Next(G[1]) makes G[1] 3 and returns 6, which
  // replaces it. In the last case G[n + 2] lies inside the array only for n = 1.
  ExpectReviewVarPlacesCases({
      {"the index of an element given is a field given before it",
       "function main: string;\nvar n, k: Integer;\nbegin\n  for n := 1 to 3 do begin\n    Fill;\n"
       "    for k := 1 to 3 do Step(Bs[0].Hits, G[Bs[0].Hits]);\n  end;\n"
       "  Result := IntToStr(G[0]) + ' ' + IntToStr(G[1]) + ' ' + IntToStr(G[2]) + ' ' + IntToStr(G[3]) + ' ' +\n"
       "    IntToStr(Bs[0].Hits);\nend;",
       "= 11 12 13 4 3", true},
      {"the index of an element given is a field given after it",
       "function main: string;\nvar n, k: Integer;\nbegin\n  for n := 1 to 3 do begin\n    Fill;\n"
       "    for k := 1 to 3 do Two(G[Bs[0].Hits], Bs[0].Hits);\n  end;\n"
       "  Result := IntToStr(G[0]) + ' ' + IntToStr(G[1]) + ' ' + IntToStr(G[2]) + ' ' + IntToStr(G[3]) + ' ' +\n"
       "    IntToStr(Bs[0].Hits);\nend;",
       "= 4 2 3 4 0", true},
      {"a field whose record's index is the other place, at times the same place",
       "function main: string;\nvar n, k: Integer;\nbegin\n  for n := 1 to 3 do begin\n    Fill;\n    Bs[1].Hits := 1;\n"
       "    for k := 1 to 3 do Step(Bs[1].Hits, Bs[Bs[1].Hits mod 4].Hits);\n  end;\n"
       "  Result := IntToStr(Bs[0].Hits) + ' ' + IntToStr(Bs[1].Hits) + ' ' + IntToStr(Bs[2].Hits) + ' ' +\n"
       "    IntToStr(Bs[3].Hits);\nend;",
       "= ", true},
      {"a unit-level array and a local one",
       "function main: string;\nvar L: array [0..3] of Integer;\n  n, k: Integer;\nbegin\n  for n := 1 to 3 do begin\n"
       "    Fill;\n    for k := 0 to 3 do L[k] := k;\n"
       "    for k := 1 to 2 do Two(G[1], L[1]);\n    Two(L[2], G[2]);\n    Shift(L[3], 100);\n  end;\n"
       "  Result := IntToStr(G[1]) + ' ' + IntToStr(L[1]) + ' ' + IntToStr(G[2]) + ' ' + IntToStr(L[2]) + ' ' +\n"
       "    IntToStr(G[3]) + ' ' + IntToStr(L[3]);\nend;",
       "= 4 100 30 3 4 103", true},
      {"elements of a unit-level and a local dynamic array",
       "function main: string;\nvar E: array of Integer;\n  n: Integer;\nbegin\n  for n := 1 to 3 do begin\n"
       "    Fill;\n    SetLength(E, 3);\n    E[1] := 7;\n    E[2] := 8;\n"
       "    Shift(E[1], 5);\n    Two(D[2], E[2]);\n    Two(D[1], D[1]);\n  end;\n"
       "  Result := IntToStr(D[1]) + ' ' + IntToStr(E[1]) + ' ' + IntToStr(D[2]) + ' ' + IntToStr(E[2]);\nend;",
       "= ", true},
      {"records held by two variables, one of them an element's field",
       "function main: string;\nvar R1, R2: TP;\n  n: Integer;\nbegin\n  for n := 1 to 3 do begin\n"
       "    Fill;\n    R1.X := 1;\n    R2 := R1;\n    Shift(R2.X, 5);\n"
       "    R1 := Bs[2].P;\n    Shift(R1.Y, 100);\n    Bs[3] := Bs[0];\n    Shift(Bs[3].P.X, 9);\n  end;\n"
       "  Result := IntToStr(R1.X) + ' ' + IntToStr(R2.X) + ' ' + IntToStr(Bs[2].P.Y) + ' ' + IntToStr(R1.Y) + ' ' +\n"
       "    IntToStr(Bs[0].P.X) + ' ' + IntToStr(Bs[3].P.X);\nend;",
       "= ", true},
      {"a host record held by two variables, and its Boolean field",
       "function main: string;\nvar Q: TReviewPlacesPoint;\n  n: Integer;\nbegin\n  for n := 1 to 3 do begin\n"
       "    Fill;\n    Q := Pt;\n    Shift(Q.X, 5);\n    Two(Pt.Y, Q.Y);\n    Pt.Lit := False;\n    Flip(Pt.Lit);\n  end;\n"
       "  Result := IntToStr(Pt.X) + ' ' + IntToStr(Q.X) + ' ' + IntToStr(Pt.Y) + ' ' + IntToStr(Q.Y);\n"
       "  if Pt.Lit then Result := Result + ' lit';\nend;",
       "= ", true},
      {"fields of elements of a two-dimensional array",
       "function main: string;\nvar i, j, n: Integer;\nbegin\n  for n := 1 to 3 do begin\n"
       "    for i := 0 to 1 do for j := 0 to 2 do M2[i, j].X := i * 10 + j;\n"
       "    Shift(M2[1, 2].X, 300);\n    Two(M2[0, 1].X, M2[0, 1].X);\n    Two(M2[1, 0].X, M2[0, 2].X);\n  end;\n"
       "  Result := '';\n  for i := 0 to 1 do for j := 0 to 2 do Result := Result + IntToStr(M2[i, j].X) + ' ';\nend;",
       // fpc: M2[0, 1] is both parameters of Two: 2, then 20
       "= 0 20 20 11 11 312 ", true},
      {"Variant places holding Booleans, Integers and other numbers",
       "function main: string;\nvar n: Integer;\nbegin\n  for n := 1 to 3 do begin\n    Result := '';\n    Fill;\n"
       "    VA[0] := True;\n    Flip(VA[0]);\n    Bs[0].W := False;\n    Flip(Bs[0].W);\n"
       "    Shift(VA[1], 1);\n    VA[2] := 2.5;\n    try Shift(VA[2], 1); except Result := 'double '; end;\n"
       "    VA[3] := True;\n    try Shift(VA[3], 1); except Result := Result + 'bool '; end;\n  end;\n"
       "  Result := Result + VarToStr(VA[0]) + ' ' + VarToStr(Bs[0].W) + ' ' + VarToStr(VA[1]) + ' ' + VarToStr(VA[2]) +\n"
       "    ' ' + VarToStr(VA[3]);\nend;",
       "= ", true},
      {"a function's result stored in the place it was given",
       "function main: string;\nvar n, k: Integer;\nbegin\n  for n := 1 to 3 do begin\n    Fill;\n    Bs[0].Hits := Next(Bs[0].Hits);\n"
       "    G[1] := Next(G[1]);\n    k := 2;\n    k := Next(G[k]);\n  end;\n"
       "  Result := IntToStr(Bs[0].Hits) + ' ' + IntToStr(G[1]) + ' ' + IntToStr(G[2]) + ' ' + IntToStr(k);\nend;",
       "= 2 6 4 8", true},
      {"eight places, some of them the same",
       "function main: string;\nvar n: Integer;\nbegin\n  for n := 1 to 3 do begin\n    Fill;\n"
       "    Eight(G[0], Bs[1].P.X, G[0], VA[2], Pt.X, Bs[1].P.X, D[2], G[3]);\n  end;\n"
       "  Result := IntToStr(G[0]) + ' ' + IntToStr(Bs[1].P.X) + ' ' + VarToStr(VA[2]) + ' ' + IntToStr(Pt.X) + ' ' +\n"
       "    IntToStr(D[2]) + ' ' + IntToStr(G[3]);\nend;",
       "= ", true},
      {"records held by Variants: a Variant field and a Variant local",
       "function main: string;\nvar R1: TP;\n  V1: Variant;\n  n: Integer;\nbegin\n  for n := 1 to 3 do begin\n    Fill;\n"
       "    R1.X := 1;\n    R1.Y := 2;\n    Bs[0].W := R1;\n    Shift(Bs[0].W.X, 5);\n    V1 := R1;\n    Two(V1.Y, R1.Y);\n  end;\n"
       "  Result := IntToStr(R1.X) + ' ' + IntToStr(R1.Y) + ' ' + IntToStr(Bs[0].W.X) + ' ' + IntToStr(V1.Y);\nend;",
       "", true},
      {"a second place outside its array after the first was found",
       "function main: string;\nvar n: Integer;\nbegin\n  for n := 1 to 3 do begin\n    Fill;\n    Result := '';\n"
       "    try Two(G[1], G[n + 2]); except Result := 'range '; end;\n  end;\n"
       "  Result := Result + IntToStr(G[1]) + ' ' + IntToStr(G[3]);\nend;",
       "", true},
  });
}

// Fields of records Variants hold, given to var parameters: the
// evaluator's reading finds each place (see also
// ReviewHostMembersCompiled.MembersGivenToVarParameters).
TEST(ReviewVarPlaces, FieldsOfRecordsVariantsHold) {
  // Assigning R1 to a Variant copies the record, so R1.X keeps its 0 and its 2 while the Variant's
  // fields change. In the first case V.X goes 1, 10, 12, 120, 123, 1230, 1234, 12340: Shift adds
  // i, then Two multiplies by 10, while V.Y climbs from 1 to 5. In the second, VA[1].X starts at 2
  // and gets G[1], G[2] and G[3], that is 2 + 3 + 4, which makes 11.
  ExpectReviewVarPlacesCases({
      {"fields of a record a Variant holds, in a loop",
       "function main: string;\nvar V: Variant; R1: TP; i: Integer;\nbegin\n  R1.X := 0;\n  R1.Y := 1;\n  V := R1;\n"
       "  for i := 1 to 4 do begin\n    Shift(V.X, i);\n    Two(V.Y, V.X);\n  end;\n"
       "  Result := IntToStr(V.X) + ' ' + IntToStr(V.Y) + ' ' + IntToStr(R1.X);\nend;",
       "= 12340 5 0", true},
      {"a field of a record a Variant element holds, then a value parameter after it",
       "function main: string;\nvar R1: TP; i: Integer;\nbegin\n  Fill;\n  R1.X := 2;\n  VA[1] := R1;\n"
       "  for i := 1 to 3 do Shift(VA[1].X, G[i]);\n  Result := IntToStr(VA[1].X) + ' ' + IntToStr(R1.X);\nend;",
       "= 11 2", true},
  });
}

// What a routine had already stored in its first place when a later statement failed must agree
// between the token reader and the compiled program, whether main catches the failure or lets it
// out.
TEST(ReviewVarPlaces, RoutinesThatFailOrRecurse) {
  // Half raises a from 5 to 6 before b * 100000 overflows: 100000 * 100000 is past the 2147483647
  // an Integer holds. PInv likewise raises Hits from 0 to 1 before Inv divides by G[0], which is
  // 0, and main has no try around it. Fib(15) is 610, and Deep(40) counts back up to 40.
  // Deep(3000) is meant to go past the nesting limit and end in error 2.
  ExpectReviewVarPlacesCases({
      {"an overflow after the first var parameter was assigned",
       "function main: string;\nbegin\n  Fill;\n  G[1] := 5;\n  Bs[0].P.X := 100000;\n"
       "  try\n    Half(G[1], Bs[0].P.X);\n  except\n    Result := 'failed ';\n  end;\n"
       "  Result := Result + IntToStr(G[1]) + ' ' + IntToStr(Bs[0].P.X);\nend;",
       "= ", false},
      {"a division by zero in a function the routine calls, raised out",
       "function main: Integer;\nbegin\n  Fill;\n  G[0] := 0;\n  PInv(Bs[1].Hits, G[0]);\n  Result := Bs[1].Hits;\nend;",
       "", false},
      {"recursion inside the routine, deep and shallow",
       "function main: string;\nbegin\n  Fill;\n  G[1] := 15;\n  PFib(G[1]);\n  Bs[2].Hits := 40;\n  PDeep(Bs[2].Hits);\n"
       "  Result := IntToStr(G[1]) + ' ' + IntToStr(Bs[2].Hits);\nend;",
       "= 610 40", false},
      {"recursion past the deepest nesting",
       "function main: Integer;\nbegin\n  Fill;\n  Bs[2].Hits := 3000;\n  PDeep(Bs[2].Hits);\n  Result := Bs[2].Hits;\nend;",
       "error 2 ", false},
  });
}

// A procedure returns nothing, yet the last value stored while it ran can be seen from outside,
// and ReviewVarPlacesRun adds P.Value() to the outcome. The cases differ in how the procedure
// ends, since each ending could leave another value there in compiled code than in token reading.
TEST(ReviewVarPlaces, TheLastValueAProcedureLeaves) {
  // The arrays end at 3, so the pass with i = 4 names an element outside them, ahead of main's
  // Result := 0. The passes before it give the values: Leave finds 2, 3 and 4 in G, gets past 2
  // each time and takes its exit; Pick turns Hits 0 into 1 and then 40; Loop makes 9 of Bs[1].P.Y,
  // 6 + 1 + 2; SqLast makes 5, 10 and 17; BigLast ends with False for 3, then True for 4 and 5.
  ExpectReviewVarPlacesCases({
      {"ending in nested blocks", "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 1 to 4 do\n    Nested(G[i]);\n  Result := 0;\nend;", "", false},
      {"an empty body", "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  Shift(G[1], 1);\n  for i := 1 to 4 do\n    Nothing(G[i]);\n  Result := 0;\nend;", "", false},
      {"an empty statement last", "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 1 to 4 do\n    Empties(G[i]);\n  Result := 0;\nend;", "", false},
      {"a value parameter assigned last", "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 1 to 4 do\n    ValueLast(G[i], i);\n  Result := 0;\nend;", "", false},
      {"an exit", "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 1 to 4 do\n    Leave(G[i]);\n  Result := 0;\nend;", "", false},
      {"a case", "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 1 to 4 do\n    Pick(Bs[i].Hits);\n  Result := 0;\nend;", "", false},
      {"a for loop", "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 1 to 4 do\n    Loop(Bs[i].P.Y);\n  Result := 0;\nend;", "", false},
      {"a function called in the last assignment", "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 1 to 4 do\n    SqLast(G[i]);\n  Result := 0;\nend;", "", false},
      {"a Boolean function called in the last assignment", "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 1 to 4 do\n    BigLast(G[i]);\n  Result := 0;\nend;", "", false},
      {"a Boolean place", "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 0 to 4 do\n    Flip(Bs[i].Lit);\n  Result := 0;\nend;", "", false},
  });
}

}  // namespace kxtest
