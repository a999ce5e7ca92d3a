// Fields of records nested in records, in array elements or not
// (B[j].P.X, C[i].B.P.X, R.P.X): read in expressions and conditions,
// assigned, and given as var arguments of script routines. The compiled body
// gives the token reader's value, error, place, line, last error, stream
// position and hook trace, and once compiled reads no statement from the
// tokens where the place can be found.
#include <cstdint>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// The outcome of Source in P as ListenedOutcomeOf gives it, with the last
// error the program keeps.
String NestedFieldsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                       std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

const char* const NestedFieldsDecls =
    "unit N;\n"
    "type\n  TP = record X, Y: Integer; end;\n"
    "type\n  TQ = record D: Double; S: string; end;\n"
    "type\n  TB = record P: TP; Q: TQ; Hits: Integer; end;\n"
    "type\n  TC = record B: TB; K: Integer; end;\n"
    "var\n  B: array [0..7] of TB;\n  C: array [0..3] of TC;\n  R: TB;\n  DB: array of TB;\n"
    "procedure Shift(var c: Integer; d: Integer);\nbegin\n  c := (c + d + 100) mod 100;\nend;\n"
    "procedure Count(var n: Integer);\nbegin\n  n := n + 1;\nend;\n"
    "procedure Cut(var n: Integer);\nbegin\n  SetLength(DB, 0);\n  n := 5;\nend;\n";

String NestedFieldsSource(const char* Main) { return String(NestedFieldsDecls) + Main + "\nend.\n"; }

struct TNestedFieldsCase {
  const char* Name;
  const char* Main;    // the function main, up to its end
  const char* Result;  // how the outcome starts
  bool Compiled;       // a second run reads no statement from the tokens
};

void ExpectNestedFieldsCases(std::initializer_list<TNestedFieldsCase> Cases) {
  for (const TNestedFieldsCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, NestedFieldsSource(C.Main),
                                               {ltNothing, ltStatements, ltAll}, C.Result,
                                               C.Compiled, NestedFieldsRun);
}

// Where a program finds the used unit U: the text Source holds when asked.
void NestedFieldsUnitFrom(TKxInterpreterProgram& P, const String& Source) {
  P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([&Source](const String& Name, String& Out, bool& Done) {
    if (!Cmp(Name, "U")) return;
    Out = Source;
    Done = true;
  }));
}

}  // namespace

class NestedFields : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Reads, stores and var arguments of nested fields in loops, as the
// benchmark's shape has them, and deeper or unit-level records.
TEST_F(NestedFields, ReadStoreAndPassAgree) {
  ExpectNestedFieldsCases({
      {"read and stored back in an element",
       "function main: Integer;\nvar i, t: Integer;\nbegin\n"
       "  for i := 0 to 7 do begin B[i].P.X := i; B[i].P.Y := 10 - i; end;\n"
       "  for i := 1 to 20 do B[i and 7].P.X := B[i and 7].P.X + B[(i + 1) and 7].P.Y;\n"
       "  t := 0;\n  for i := 0 to 7 do t := t * 7 + B[i].P.X;\n  Result := t;\nend;",
       "= ", true},
      {"var arguments and conditions",
       "function main: Integer;\nvar i, j, t: Integer;\nbegin\n"
       "  for i := 0 to 7 do begin B[i].P.X := i * 5; B[i].P.Y := i * 11 mod 17; B[i].Hits := 0; end;\n"
       "  for i := 1 to 50 do begin\n    j := (i * 3) and 7;\n    Shift(B[j].P.X, i mod 13 - 6);\n"
       "    Shift(B[j].P.Y, B[j].P.X mod 7 - 3);\n"
       "    if B[j].P.X < B[j].P.Y then Count(B[j].Hits);\n  end;\n"
       "  t := 0;\n  for i := 0 to 7 do t := (t * 31 + B[i].P.X * 7 + B[i].P.Y + B[i].Hits) mod 100003;\n"
       "  Result := t;\nend;",
       "= ", true},
      {"three records deep",
       "function main: Integer;\nvar i: Integer;\nbegin\n"
       "  for i := 0 to 3 do begin C[i].B.P.X := i + 1; C[i].K := 2; end;\n"
       "  for i := 0 to 3 do C[i].B.P.X := C[i].B.P.X * C[i].K + C[(i + 1) and 3].B.P.X;\n"
       "  Shift(C[2].B.P.X, 50);\n  Count(C[3].B.Hits);\n"
       "  Result := C[0].B.P.X * 1000000 + C[1].B.P.X * 10000 + C[2].B.P.X * 100 + C[3].B.P.X"
       " + C[3].B.Hits;\nend;",
       "= 4076013", true},
      {"a unit-level record and a local one",
       "function main: Integer;\nvar L: TB; i: Integer;\nbegin\n"
       "  R.P.X := 3;\n  L.P.X := 4;\n"
       "  for i := 1 to 5 do begin R.P.X := R.P.X * 2; L.P.X := L.P.X + R.P.X; Count(L.P.Y); end;\n"
       "  Result := R.P.X * 1000 + L.P.X * 10 + L.P.Y;\nend;",
       "= 97905", true},
      {"fields of other types converted as declared",
       "function main: string;\nvar i: Integer;\nbegin\n"
       "  B[1].Q.D := 3;\n  B[1].Q.S := 'a';\n"
       "  for i := 1 to 3 do begin B[1].Q.D := B[1].Q.D / 2; B[1].Q.S := B[1].Q.S + IntToStr(i); end;\n"
       "  B[2].Q.S := 7;\n"
       "  Result := FloatToStr(B[1].Q.D) + ' ' + B[1].Q.S + ' ' + B[2].Q.S;\nend;",
       "= 0.375 a123 7", true},
  });
}

// Places that cannot be read or stored: the token reader's error, place and
// line, and a field that refuses a value keeps the one it had.
TEST_F(NestedFields, ErrorsAgree) {
  ExpectNestedFieldsCases({
      {"an element out of bounds read",
       "function main: Integer;\nvar i: Integer;\nbegin\n  i := 9;\n  Result := B[i].P.X + 1;\nend;",
       "error ", false},
      {"an element out of bounds stored",
       "function main: Integer;\nvar i: Integer;\nbegin\n  i := -1;\n  B[i].P.X := 2;\n  Result := 0;\nend;",
       "error ", false},
      {"an element out of bounds given for a var parameter",
       "function main: Integer;\nvar i: Integer;\nbegin\n  i := 8;\n  Count(B[i].P.X);\n  Result := 0;\nend;",
       "error ", false},
      {"a text an Integer field refuses",
       "function main: Integer;\nbegin\n  B[3].P.X := 12;\n  try\n    B[3].P.X := 'abc';\n"
       "  except\n    Result := B[3].P.X;\n  end;\nend;",
       "= 12", false},
      {"an element of a dynamic array the callee let go",
       "function main: Integer;\nbegin\n  SetLength(DB, 3);\n  DB[2].P.X := 1;\n  Cut(DB[2].P.X);\n"
       "  Result := Length(DB);\nend;",
       "= 0", false},
  });
}

// The same compiled body run again after the used unit declaring its
// record types changed their fields' order (and so where each field
// stands): every read and store finds the fields of the types now declared,
// as the token reader does.
TEST_F(NestedFields, RecordTypesDeclaredAnewFindTheirFields) {
  const String Main =
      "unit M;\nuses U;\nvar\n  B: array [0..3] of TB;\n"
      "procedure Count(var n: Integer);\nbegin\n  n := n + 1;\nend;\n"
      "function main: Integer;\nvar i: Integer;\nbegin\n"
      "  for i := 0 to 3 do begin B[i].P.X := i; B[i].P.Y := 10 * i; B[i].W := 100 * i; end;\n"
      "  Count(B[2].P.Y);\n"
      "  if B[3].P.X < B[3].P.Y then B[3].P.X := B[3].P.X + B[1].P.Y + B[3].W;\n"
      "  Result := B[2].P.Y * 10000 + B[3].P.X * 10 + B[1].P.X;\nend;\nend.\n";
  const char* const Units[] = {
      "unit U;\ntype\n  TP = record X, Y: Integer; end;\ntype\n  TB = record P: TP; W: Integer; end;\n"
      "end.\n",
      "unit U;\ntype\n  TP = record Pad: string; Y: Integer; Z: Double; X: Integer; end;\n"
      "type\n  TB = record W: Integer; Q: string; P: TP; end;\nend.\n",
      "unit U;\ntype\n  TP = record Y, X: Integer; end;\ntype\n  TB = record W: Integer; P: TP; end;\n"
      "end.\n",
  };
  String Unit;
  TKxInterpreterProgram Compiled(nullptr);
  NestedFieldsUnitFrom(Compiled, Unit);
  for (int Pass = 0; Pass < 2; ++Pass)
    for (const char* Text : Units) {
      Unit = Text;
      TTokenRead Read;
      NestedFieldsUnitFrom(Read, Unit);
      const String Want = OutcomeOf(Read, Main);
      EXPECT_EQ(Want, "213131") << Text;
      EXPECT_EQ(OutcomeOf(Compiled, Main), Want) << Text << ", pass " << Pass;
      Read.SetOnGetUnitSource(TKxInterpreterGetUnitSource());
    }
  Compiled.SetOnGetUnitSource(TKxInterpreterGetUnitSource());
}

}  // namespace kxtest
