// Fields of script records keep their declared types, and records given for
// var parameters of script routines are the caller's own. Each script runs
// token-read and compiled, with the same value, error and error position.
#include "TestBindings.h"

#include <cstring>

using namespace kxtest;

namespace {

// The outcome of a run with where an error was raised.
String RecordTypesOutcome(TKxInterpreterProgram& P, const String& Source) {
  // The source has to be in the program before the outcome is asked for, since the helper is given
  // nothing but the program. Setting it again on the same object is how the second compiled run is
  // made.
  P.SetSource(Source);
  return PlacedOutcomeOf(P);
}

// Left open on purpose: each case appends its own main and the closing "end." of the unit. Twice
// hands its own var parameter on to Bump, so a store has to travel through two calls. Spoil stores
// 9 before the store that fails, so a caller that reads 9 afterwards saw the first store and not
// the second.
const char* const RecordTypesDecls =
    "unit R;\ntype\n  TP = record X, Y: Integer; end;\n"
    "type\n  TB = record P: TP; W: Integer; D: Double; N: string; V: Variant; end;\n"
    "var\n  Items: array [0..3] of TB;\n  G: TB;\n  S: string;\n"
    "function Text(z: Integer): string;\nbegin\n  Result := 'abc';\nend;\n"
    "procedure Bump(var x: TB; d: Integer);\nbegin\n  x.W := x.W + d;\n  x.P.X := d;\nend;\n"
    "procedure Twice(var x: TB);\nbegin\n  Bump(x, 1);\n  Bump(x, 2);\nend;\n"
    "procedure Whole(var x: TB);\nvar t: TB;\nbegin\n  t.W := 77;\n  t.N := 'new';\n  x := t;\nend;\n"
    "procedure Spoil(var x: TB);\nbegin\n  x.W := 9;\n  x.W := 'abc';\nend;\n"
    "procedure BumpThenRaise(var x: TB);\nbegin\n  x.W := 6;\n"
    "  raise Exception.Create('late');\nend;\n"
    "procedure ByValue(x: TB);\nbegin\n  x.W := 1;\nend;\n";

struct TRecordTypesCase {
  const char* Name;
  // The whole of main with its header and locals, ending in "end;" but without the unit's final
  // "end.".
  const char* Main;
  // Only a prefix, so an error case can name the message or code and leave out the position that
  // follows.
  const char* Result;  // the start of the outcome
};

// The token reader's outcome is the reference: it is held against the case's expected start, then
// the compiled runs must equal it in full, error position included.
void ExpectRecordTypesAgree(const TRecordTypesCase* Cases, size_t Count) {
  RegisterTestBindings();
  for (size_t I = 0; I < Count; ++I) {
    const TRecordTypesCase& C = Cases[I];
    const String Source = String(RecordTypesDecls) + C.Main + "\nend.";
    // Both programs are made anew for each case, so nothing left in Items, G or S by one script
    // can reach the next.
    TTokenRead Read;
    TKxInterpreterProgram Compiled(nullptr);
    const String Want = RecordTypesOutcome(Read, Source);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Want;
    // The second run finds the compiled body the first one kept.
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(RecordTypesOutcome(Compiled, Source), Want) << C.Name << ", run " << Run;
  }
}

}  // namespace

// The array case stores 0 to 3, then fails at i = 0 on 'x', leaving 0 * 10 + 1 = 1. In the Double
// case 3 / 2 gives 1.5, and the 5 before it is varDouble. The string case gives '5' + '5' = 55,
// where a field still holding an Integer would give 10.
TEST(RecordFieldTypes, FieldsKeepTheirDeclaredTypes) {
  // In the first case -1 would mean that the bad store raised nothing, as the except part leaves
  // main before that line.
  const TRecordTypesCase Cases[] = {
      {"a string for an Integer field is refused and the field keeps its value",
       "function main: Integer;\nvar r: TB;\nbegin\n  r.W := 4;\n  try\n    r.W := 'abc';\n"
       "  except\n    Result := r.W;\n    Exit;\n  end;\n  Result := -1;\nend;",
       "= 4"},
      {"the error of a string for an Integer field, where it is raised",
       "function main: Integer;\nvar r: TB;\nbegin\n  r.W := 4;\n  r.W := 'abc';\n  Result := 1;\nend;",
       "EVariantTypeCastError: Could not convert variant of type (String) into type (Integer)"},
      {"a string variable for a field of an array element, in a loop",
       "function main: Integer;\nvar i: Integer;\nbegin\n  S := 'x';\n  for i := 0 to 3 do Items[i].W := i;\n"
       "  try\n    for i := 0 to 3 do Items[i].W := S;\n  except\n  end;\n"
       "  Result := Items[0].W * 10 + Items[1].W;\nend;",
       "= 1"},
      {"a string for a nested Integer field",
       "function main: Integer;\nbegin\n  Items[2].P.X := Text(0);\n  Result := 1;\nend;",
       "EVariantTypeCastError"},
      {"a string that reads as a number is converted",
       "function main: Integer;\nvar r: TB;\nbegin\n  r.W := '12';\n  Result := r.W + 1;\nend;",
       "= 13"},
      {"an Integer for a Double field becomes a Double",
       "function main: string;\nvar r: TB;\nbegin\n  r.D := 3;\n  r.D := r.D / 2;\n"
       "  Result := IntToStr(VarType(r.D)) + ' ' + FloatToStr(r.D);\nend;",
       "= 5 1.5"},
      {"an Integer for a string field becomes a string",
       "function main: string;\nvar r: TB;\nbegin\n  r.N := 5;\n  Result := r.N + r.N;\nend;",
       "= 55"},
      {"a Variant field takes any value",
       "function main: string;\nvar r: TB;\nbegin\n  r.V := 4;\n  r.V := 'q';\n  Result := r.V;\nend;",
       "= q"},
  };
  ExpectRecordTypesAgree(Cases, std::size(Cases));
}

// Bump(r, 3) turns W from 5 into 8 and sets P.X to 3, hence 803. Twice adds 1 and 2, also reaching
// 8, but P.X keeps the last 2, hence 802. In the loop Items[0].W becomes 10 and Items[3].W 13, so
// 10 + 1300 = 1310. A callee working on a copy would leave the 5 in place.
TEST(RecordFieldTypes, RecordsGivenForVarParametersAreTheCallersOwn) {
  const TRecordTypesCase Cases[] = {
      {"a local record",
       "function main: Integer;\nvar r: TB;\nbegin\n  r.W := 5;\n  Bump(r, 3);\n"
       "  Result := r.W * 100 + r.P.X;\nend;",
       "= 803"},
      {"a unit-level record, passed on by the callee",
       "function main: Integer;\nbegin\n  G.W := 5;\n  Twice(G);\n  Result := G.W * 100 + G.P.X;\nend;",
       "= 802"},
      {"an element of a record array, in a loop",
       "function main: Integer;\nvar i: Integer;\nbegin\n  for i := 0 to 3 do Items[i].W := i;\n"
       "  for i := 0 to 3 do Bump(Items[i], 10);\n  Result := Items[0].W + Items[3].W * 100;\nend;",
       "= 1310"},
      {"the callee assigns the whole record",
       "function main: string;\nvar r: TB;\nbegin\n  r.W := 5;\n  Whole(r);\n"
       "  Result := IntToStr(r.W) + r.N;\nend;",
       "= 77new"},
      {"a field the callee changed before raising stays changed",
       "function main: Integer;\nvar r: TB;\nbegin\n  r.W := 5;\n  try\n    BumpThenRaise(r);\n"
       "  except\n    Result := r.W;\n  end;\nend;",
       "= 6"},
      {"the callee's type error on a field",
       "function main: Integer;\nvar r: TB;\nbegin\n  r.W := 5;\n  try\n    Spoil(r);\n"
       "  except\n  end;\n  Result := r.W;\nend;",
       "= 9"},
      {"a record for a value parameter is still refused",
       "function main: Integer;\nvar r: TB;\nbegin\n  ByValue(r);\n  Result := 1;\nend;",
       "error 2 at"},
  };
  ExpectRecordTypesAgree(Cases, std::size(Cases));
}
