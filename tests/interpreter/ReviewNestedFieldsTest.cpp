// Nested field paths (B[j].P.X, R.P.X) kept by a compiled body while what
// they lead through changes under them: arrays the callee resizes or lets
// go, records the callee assigns anew while one of their fields is a var
// argument, errors on the way, record types declared anew by reloaded
// units, programs freed and made anew, and programs on two threads. Each
// compiled run gives the token reader's outcome.
#include <cstdint>
#include <thread>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String ReviewNestedFieldsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                             std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

const char* const ReviewNestedFieldsDecls =
    "unit N;\n"
    "type\n  TP = record X, Y: Integer; S: string; end;\n"
    "type\n  TB = record P: TP; Hits: Integer; end;\n"
    "var\n  DB: array of TB;\n  R, R2: TB;\n"
    "procedure Grow(var n: Integer);\nbegin\n  SetLength(DB, 40);\n  DB[30].P.X := 9;\n  n := n + 5;\nend;\n"
    "procedure Drop(var n: Integer);\nbegin\n  SetLength(DB, 0);\n  n := 5;\nend;\n"
    "function GrowTo(k: Integer): Integer;\nbegin\n  SetLength(DB, k);\n  Result := k;\nend;\n"
    "procedure ReplaceR(var n: Integer);\nbegin\n  R := R2;\n  n := n + 7;\nend;\n"
    "procedure ReplaceIn(var b: TB; var n: Integer);\nbegin\n  b := R2;\n  n := n + 7;\nend;\n"
    "procedure Count(var n: Integer);\nbegin\n  n := n + 1;\nend;\n"
    "procedure Say(var s: string);\nbegin\n  s := s + '!';\nend;\n";

String ReviewNestedFieldsSource(const char* Main) {
  return String(ReviewNestedFieldsDecls) + Main + "\nend.\n";
}

struct TReviewNestedFieldsCase {
  const char* Name;
  const char* Main;
  const char* Result;
  bool Compiled;  // a second run reads no statement from the tokens
};

void ExpectReviewNestedFieldsCases(std::initializer_list<TReviewNestedFieldsCase> Cases) {
  for (const TReviewNestedFieldsCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, ReviewNestedFieldsSource(C.Main),
                                               {ltNothing, ltStatements, ltAll}, C.Result, C.Compiled,
                                               ReviewNestedFieldsRun);
}

void ReviewNestedFieldsUnitFrom(TKxInterpreterProgram& P, const String& Source) {
  P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([&Source](const String& Name, String& Out, bool& Done) {
    if (!Cmp(Name, "U")) return;
    Out = Source;
    Done = true;
  }));
}

}  // namespace

class ReviewNestedFields : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// The array or record a path leads through changed by the routine that got
// one of its fields as a var argument, or by a call on the right side.
TEST_F(ReviewNestedFields, ChangedUnderThePath) {
  ExpectReviewNestedFieldsCases({
      {"the callee grows the array",
       "function main: Integer;\nvar i: Integer;\nbegin\n  SetLength(DB, 3);\n"
       "  for i := 0 to 2 do DB[i].P.X := i + 1;\n  Grow(DB[2].P.X);\n"
       "  Result := Length(DB) * 10000 + DB[2].P.X * 100 + DB[30].P.X;\nend;",
       "= ", true},
      {"the callee lets the array go",
       "function main: Integer;\nbegin\n  SetLength(DB, 3);\n  DB[1].P.X := 4;\n  Drop(DB[1].P.X);\n"
       "  Result := Length(DB);\nend;",
       "= 0", true},
      {"the right side resizes the array stored in",
       "function main: Integer;\nbegin\n  SetLength(DB, 2);\n  DB[1].P.X := GrowTo(50);\n"
       "  DB[40].P.Y := GrowTo(45) + DB[40].P.Y;\n"
       "  Result := DB[1].P.X * 1000 + DB[40].P.Y + Length(DB);\nend;",
       "= ", true},
      {"the right side shrinks the array below the element",
       "function main: Integer;\nbegin\n  SetLength(DB, 8);\n  DB[6].P.X := GrowTo(3);\n"
       "  Result := Length(DB);\nend;",
       "", true},
      {"the callee assigns the unit-level record anew",
       "function main: Integer;\nbegin\n  R.P.X := 1;\n  R2.P.X := 50;\n  ReplaceR(R.P.X);\n"
       "  Result := R.P.X * 1000 + R2.P.X;\nend;",
       "= ", true},
      {"the callee assigns a var record anew",
       "function main: Integer;\nvar L: TB;\nbegin\n  L.P.X := 3;\n  R2.P.X := 60;\n  ReplaceIn(L, L.P.X);\n"
       "  Result := L.P.X * 1000 + R2.P.X;\nend;",
       "= ", true},
      {"a record copied keeps its fields apart",
       "function main: Integer;\nvar L: TB;\nbegin\n  R.P.X := 2;\n  L := R;\n  Count(L.P.X);\n"
       "  L.P.Y := 8;\n  Result := R.P.X * 1000 + L.P.X * 100 + R.P.Y * 10 + L.P.Y;\nend;",
       "= ", true},
  });
}

// Every error a nested path raises, with its place and line, in the
// middle of a longer body.
TEST_F(ReviewNestedFields, ErrorsKeepTheirPlace) {
  ExpectReviewNestedFieldsCases({
      {"read out of bounds in a condition",
       "function main: Integer;\nvar i: Integer;\nbegin\n  SetLength(DB, 2);\n  i := 2;\n"
       "  if DB[i].P.X > 0 then Result := 1\n  else Result := 2;\nend;",
       "error ", false},
      {"read out of bounds in a loop",
       "function main: Integer;\nvar i: Integer;\nbegin\n  SetLength(DB, 4);\n  Result := 0;\n"
       "  for i := 0 to 9 do\n    Result := Result + DB[i].P.Y + i;\nend;",
       "error ", false},
      {"stored out of bounds after the array was let go",
       "function main: Integer;\nbegin\n  SetLength(DB, 2);\n  SetLength(DB, 0);\n  DB[0].P.X := 1;\n"
       "  Result := 0;\nend;",
       "error ", false},
      {"an Integer field given a text as var argument",
       "function main: Integer;\nbegin\n  SetLength(DB, 2);\n  DB[1].P.S := 'x';\n  Say(DB[1].P.S);\n"
       "  Result := Length(DB[1].P.S);\n  DB[1].P.X := DB[1].P.S;\nend;",
       "EVariant", false},
      {"a text field counted",
       "function main: Integer;\nbegin\n  R.P.S := 'abc';\n  Count(R.P.S);\n  Result := 0;\nend;",
       "", false},
      {"a field the record type lacks",
       "function main: Integer;\nbegin\n  R.P.Z := 1;\n  Result := 0;\nend;",
       "error ", false},
  });
}

// Record types declared anew by a unit that is loaded again between runs
// of the same compiled body, fields moved and types of fields changed;
// a program freed and another made (often at its address) runs it afresh.
TEST_F(ReviewNestedFields, TypesAndProgramsMadeAnew) {
  const String Main =
      "unit M;\nuses U;\nvar\n  A: array of TB;\n"
      "procedure Count(var n: Integer);\nbegin\n  n := n + 1;\nend;\n"
      "function main: Integer;\nvar i: Integer;\nbegin\n  SetLength(A, 4);\n"
      "  for i := 0 to 3 do begin A[i].P.X := i; A[i].P.Y := 10 * i; end;\n"
      "  Count(A[2].P.Y);\n  for i := 1 to 3 do A[i].P.X := A[i].P.X + A[i - 1].P.Y;\n"
      "  Result := A[3].P.X * 1000 + A[2].P.Y;\nend;\nend.\n";
  const char* const Units[] = {
      "unit U;\ntype\n  TP = record X, Y: Integer; end;\ntype\n  TB = record P: TP; end;\nend.\n",
      "unit U;\ntype\n  TP = record Y: Integer; Pad: string; X: Integer; end;\n"
      "type\n  TB = record Q: Integer; P: TP; end;\nend.\n",
      "unit U;\ntype\n  TP = record X, Y: Double; end;\ntype\n  TB = record P: TP; end;\nend.\n",
      "unit U;\ntype\n  TP = record Y: Integer; end;\ntype\n  TB = record P: TP; end;\nend.\n",
  };
  String Unit;
  for (int Round = 0; Round < 3; ++Round) {
    auto* Compiled = new TKxInterpreterProgram(nullptr);
    ReviewNestedFieldsUnitFrom(*Compiled, Unit);
    for (const char* Text : Units) {
      Unit = Text;
      TTokenRead Read;
      ReviewNestedFieldsUnitFrom(Read, Unit);
      const String Want = OutcomeOf(Read, Main);
      EXPECT_EQ(OutcomeOf(*Compiled, Main), Want) << Text << ", round " << Round;
      EXPECT_EQ(OutcomeOf(*Compiled, Main), Want) << Text << ", round " << Round << " again";
      Read.SetOnGetUnitSource(TKxInterpreterGetUnitSource());
    }
    delete Compiled;
  }
}

// Two programs on two threads running the same source at once each get
// the outcome of a lone run.
TEST_F(ReviewNestedFields, TwoThreadsSameSource) {
  const String Source = ReviewNestedFieldsSource(
      "function main: Integer;\nvar i, j: Integer;\nbegin\n  SetLength(DB, 8);\n"
      "  for i := 1 to 3000 do begin j := i and 7;\n"
      "    DB[j].P.X := DB[j].P.X + DB[(j + 1) and 7].P.Y + 1;\n    Count(DB[j].P.Y);\n"
      "    DB[j].P.X := DB[j].P.X mod 10007;\n  end;\n  Result := DB[3].P.X * 100000 + DB[5].P.Y;\nend;");
  TKxInterpreterProgram Lone(nullptr);
  const String Want = OutcomeOf(Lone, Source);
  ASSERT_EQ(Want, "45100375");
  String Got[2];
  std::thread T[2];
  for (int K = 0; K < 2; ++K)
    T[K] = std::thread([&, K] {
      TKxInterpreterProgram P(nullptr);
      String Out;
      for (int Run = 0; Run < 3; ++Run) Out += OutcomeOf(P, Source) + ";";
      Got[K] = Out;
    });
  for (std::thread& Th : T) Th.join();
  const String All = Want + ";" + Want + ";" + Want + ";";
  EXPECT_EQ(Got[0], All);
  EXPECT_EQ(Got[1], All);
}

}  // namespace kxtest
