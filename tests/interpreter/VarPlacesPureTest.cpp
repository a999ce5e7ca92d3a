// Var parameters given elements and fields of routines that only compute:
// the value goes in from the place and back to it, in order, as the token
// reader writes it, with its errors where the quick run has to stop or the
// place is not one it takes. Each script runs token-read and compiled, in
// every way of listening: value, error, place, line, last error, stream
// position, hook trace and last value agree, and the shapes that compile
// read no statement from the tokens once the body has run.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String VarPlacesPureRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                        std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value());
}

const char* const VarPlacesPureDecls =
    "unit V;\n"
    "type\n  TP = record X, Y: Integer; end;\n"
    "type\n  TB = record P: TP; Hits: Integer; Lit: Boolean; W: Variant; D: Double; end;\n"
    "var\n  Bs: array [0..3] of TB;\n  G: array [0..3] of Integer;\n  VA: array [0..3] of Variant;\n"
    "  BA: array [0..1] of Boolean;\n  Pt: TVarPlacesPoint;\n  Total: Integer;\n"
    "procedure Shift(var c: Integer; d: Integer);\nbegin\n  c := (c + d + 1000) mod 1000;\nend;\n"
    "procedure Two(var a, b: Integer);\nbegin\n  a := a + 1;\n  b := b * 10;\nend;\n"
    "procedure AddTo(var a: Integer; b: Integer);\nbegin\n  a := a + b;\nend;\n"
    "procedure Flip(var b: Boolean);\nbegin\n  b := not b;\nend;\n"
    "procedure Scale(var n: Integer; k: Integer);\nbegin\n  n := n * k;\nend;\n"
    "procedure Cut(var n: Integer; k: Integer);\nbegin\n  n := n div k;\nend;\n"
    "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n"
    "procedure Nest(var n: Integer);\nbegin\n  n := Sq(n) + 1;\nend;\n"
    "function Next(var n: Integer): Integer;\nbegin\n  n := n + 1;\n  Result := n * 2;\nend;\n"
    "procedure Step(var k, n: Integer);\nbegin\n  k := k + 1;\n  n := n + 10;\nend;\n"
    "procedure Guard(var n: Integer);\nbegin\n  n := n + 1;\n  if n > 100 then n := 0;\nend;\n"
    "procedure Mark(var n: Integer);\nvar b: Boolean;\nbegin\n  n := n + 1;\n  b := n > 3;\nend;\n"
    "procedure Tail(var n: Integer);\nbegin\n  n := n + 1;\n  if Sq(n) > 10 then;\nend;\n"
    "procedure Fill;\nvar i: Integer;\nbegin\n"
    "  for i := 0 to 3 do begin\n    Bs[i].P.X := i * 5;\n    Bs[i].P.Y := 7 - i;\n    Bs[i].Hits := 0;\n"
    "    G[i] := i + 1;\n    VA[i] := i;\n  end;\n  Pt.X := 3;\n  Pt.Y := 4;\nend;\n";

void ExpectVarPlacesPureCases(std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  // A host record whose fields are stored as Integers, not as Variants.
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddRec("Test", "TVarPlacesPoint", 8,
                                         {RFD("X", 0, varInteger), RFD("Y", 4, varInteger)}, nullptr,
                                         nullptr, nullptr);
    return true;
  }();
  (void)Registered;
  ExpectUnitCasesAgree(VarPlacesPureDecls, Cases, VarPlacesPureRun);
}

}  // namespace

// Places the quick run takes: Integer fields of nested script records and
// of a host record, elements of an Integer array and of a Variant array,
// Booleans held as Variants; each found once, given back in order.
TEST(VarPlacesPure, ValuesGoBackToTheirPlaces) {
  ExpectVarPlacesPureCases({
      {"fields of nested records, elements and a host record's field in a loop",
       "function main: Integer;\nvar i, j: Integer;\nbegin\n  Fill;\n"
       "  for i := 1 to 60 do begin\n    j := (i * 7) and 3;\n    Shift(Bs[j].P.X, i mod 13 - 6);\n"
       "    Shift(Bs[j].P.Y, Bs[j].P.X mod 7 - 3);\n    if Bs[j].P.X < Bs[j].P.Y then Shift(Bs[j].Hits, 1);\n"
       "    Shift(G[(i * 5) and 3], i mod 5);\n    Shift(VA[i and 3], 2);\n    Shift(Pt.Y, i);\n  end;\n"
       "  Result := Bs[1].P.X * 1000000 + Bs[2].P.Y * 1000 + Bs[3].Hits * 100 + G[2] + VA[1] * 7 + Pt.Y;\n"
       "end;",
       "= ", true},
      {"one place for two var parameters, and a value parameter reading the place written",
       "function main: string;\nvar k: Integer;\nbegin\n  for k := 1 to 3 do begin\n    Fill;\n"
       "    Two(G[1], G[1]);\n    Two(Bs[0].P.X, Bs[0].P.X);\n    Bs[1].P.X := 6;\n    AddTo(Bs[1].P.X, Bs[1].P.X);\n"
       "    Two(Bs[2].Hits, G[3]);\n    Two(Pt.X, Pt.X);\n  end;\n"
       "  Result := IntToStr(G[1]) + ' ' + IntToStr(Bs[0].P.X) + ' ' + IntToStr(Bs[1].P.X) + ' ' +\n"
       "    IntToStr(Bs[2].Hits) + ' ' + IntToStr(G[3]) + ' ' + IntToStr(Pt.X);\nend;",
       // fpc: 30 10 12 1 40 40 (a parameter given the place another one holds is that place)
       "= 30 10 12 1 40 40", true},
      {"Booleans of a record field and of an array",
       "function main: string;\nvar i: Integer;\nbegin\n  Bs[0].Lit := False;\n  BA[0] := True;\n"
       "  BA[1] := False;\n  for i := 1 to 5 do begin\n    Flip(Bs[0].Lit);\n    Flip(BA[i and 1]);\n  end;\n"
       "  Result := '';\n  if Bs[0].Lit then Result := 'T' else Result := 'F';\n"
       "  if BA[0] then Result := Result + 'T' else Result := Result + 'F';\n"
       "  if BA[1] then Result := Result + 'T' else Result := Result + 'F';\nend;",
       "= TTT", true},
      {"a routine calling another, a function's result stored in a local and a unit variable",
       "function main: Integer;\nvar i, k: Integer;\nbegin\n  for i := 1 to 3 do begin\n    Fill;\n"
       "    Nest(Bs[1].P.X);\n    Nest(G[2]);\n    k := Next(Bs[2].P.Y);\n    Total := Next(Pt.X);\n  end;\n"
       "  Result := Bs[1].P.X * 100000 + G[2] * 1000 + k * 100 + Bs[2].P.Y * 10 + Total + Pt.X;\nend;",
       "= 2611272", true},
  });
}

// Where the quick run must not decide: a result no Integer holds, a
// division by zero, a place holding another kind of value or of another
// type, an index outside the array, and a var parameter that is the index
// of the other's element (the element is the one the index named at the
// call). Outcomes and errors are the token reader's.
TEST(VarPlacesPure, PlacesTheQuickRunLeavesAlone) {
  ExpectVarPlacesPureCases({
      {"a product past the Integer range into a field and an element",
       "function main: string;\nvar k: Integer;\nbegin\n  Fill;\n  Result := '';\n  for k := 1 to 3 do begin\n"
       "    Bs[0].P.X := 7;\n    if k = 3 then Bs[0].P.X := 70000;\n    try\n      Scale(Bs[0].P.X, 70000);\n"
       "    except\n      on E: Exception do Result := Result + 'field ' + E.Message;\n    end;\n"
       "    G[0] := 7;\n    if k = 3 then G[0] := 70000;\n    try\n      Scale(G[0], 70000);\n"
       "    except\n      on E: Exception do Result := Result + ' element';\n    end;\n  end;\n"
       "  Result := Result + ' ' + IntToStr(Bs[0].P.X) + ' ' + IntToStr(G[0]);\nend;",
       "= ", false},
      {"the same overflow again and again, then in range",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 1 to 20 do begin\n"
       "    G[1] := 2000000000;\n    try\n      Scale(G[1], 2);\n    except\n      G[1] := -1;\n    end;\n"
       "    G[2] := 3;\n    Scale(G[2], 5);\n  end;\n  Result := G[1] * 100 + G[2];\nend;",
       "= ", false},
      {"a division by zero in the routine, where it is raised",
       "function main: Integer;\nvar k: Integer;\nbegin\n  Fill;\n  Bs[1].Hits := 900;\n"
       "  for k := 3 downto 0 do\n    Cut(Bs[1].Hits, k);\n  Result := Bs[1].Hits;\nend;",
       "", false},
      {"a Variant element and field holding a string, a Double field, then the numbers they took",
       "function main: string;\nvar k: Integer;\nbegin\n  Fill;\n  VA[2] := '41';\n  Bs[0].W := '8';\n"
       "  Bs[0].D := 2.5;\n  for k := 1 to 3 do begin\n    Shift(VA[2], 1);\n    Shift(Bs[0].W, 2);\n"
       "    Shift(Bs[0].D, 1);\n  end;\n"
       "  Result := VarToStr(VA[2]) + ' ' + VarToStr(Bs[0].W) + ' ' + FloatToStr(Bs[0].D);\nend;",
       "", false},
      {"a Variant element that comes to hold a string no Integer reads",
       "function main: Integer;\nvar k: Integer;\nbegin\n  Fill;\n  for k := 1 to 3 do begin\n"
       "    if k = 3 then VA[3] := 'abc';\n    Shift(VA[3], 1);\n  end;\n  Result := VA[3];\nend;",
       "", false},
      {"the index of the element given is the other var parameter",
       "function main: string;\nvar i, k: Integer;\nbegin\n  Fill;\n  i := 0;\n  for k := 1 to 2 do begin\n"
       "    Step(i, G[i]);\n    Step(i, Bs[i].P.X);\n  end;\n"
       "  Result := IntToStr(i) + ' ' + IntToStr(G[0]) + ' ' + IntToStr(G[2]) + ' ' + IntToStr(Bs[1].P.X) + ' ' +\n"
       "    IntToStr(Bs[3].P.X);\nend;",
       "= 4 11 13 15 25", false},
  });
}

// A procedure leaves the value its last assignment stored as the last value
// (a Boolean local's, a var parameter's), and a condition or a call after it
// changes that as the routine's own run does; seen where the next statement
// fails before it reads anything.
TEST(VarPlacesPure, TheLastValueAProcedureLeaves) {
  ExpectVarPlacesPureCases({
      {"an Integer var parameter assigned last",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 1 to 4 do\n    Shift(G[i], 1);\n"
       "  Result := G[3];\nend;",
       "", false},
      {"a Boolean local assigned last",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 1 to 4 do begin\n    Mark(G[1]);\n"
       "    Shift(G[i], 1);\n  end;\n  Result := G[3];\nend;",
       "", false},
      {"a condition, with no assignment it picks, then a call in a condition",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Fill;\n  for i := 1 to 4 do begin\n    Guard(G[1]);\n"
       "    Tail(Bs[1].Hits);\n    Shift(G[i], 1);\n  end;\n  Result := G[3];\nend;",
       "", false},
  });
}

}  // namespace kxtest
