// Operands compiled loops and assignments read in place, at their edges: an
// index or value worked out as i + 1 or s + j that leaves the Integer range,
// loop conditions on Int64 and Double operands, for bounds past the Integer
// range, a statement hook switched on in the middle of a loop, record fields
// of records of several types read by one node. Each run must give what the
// token reader gives.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// The value left in the program is added beside the outcome and the last error, so a run that ends
// in an error is also compared by what it leaves there.
String ReviewSpeedPathsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                           std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  Out += " value " + VarToStr(P.Value());
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

// An Int64 at unit level lets a case hand a value past 32 bits to an element or a condition
// without going through a local.
const char* const ReviewSpeedPathsDecls =
    "unit RSP;\nvar\n  gh: Int64;\n";

// Adding 1 to 2147483647 has to raise EVariantRangeCheckError where the sum goes into an Integer
// or an index, not wrap to -2147483648. An Int64 local takes 2147483648 whole, and mod 1000 leaves
// 648.
TEST(ReviewSpeedPaths, StepOperandsPastTheIntegerRange) {
  RegisterTestBindings();
  // Among the index cases, 3 + 2 = 5 lies outside 0..4 and gives error 171, while 1 + 1.5 = 2.5
  // lands on element 2. The Double local takes 2 - 5 = -3, then -3 * 10 + 7 = -23. A Boolean local
  // accepts i + 1 = 2 without an error.
  ExpectUnitCasesAgree(
      ReviewSpeedPathsDecls,
      {
          {"index i + 1 past MaxInt",
           "function main: Integer;\nvar a: array [0..4] of Integer; i: Integer;\nbegin\n"
           "  i := 2147483647;\n  a[i + 1] := 3;\n  Result := 0;\nend;",
           "EVariantRangeCheckError", true},
          {"index i - 1 below MinInt",
           "function main: Integer;\nvar a: array [0..4] of Integer; i: Integer;\nbegin\n"
           "  i := -2147483647 - 1;\n  a[i - 1] := 3;\n  Result := 0;\nend;",
           "EVariantRangeCheckError", true},
          {"index s + j out of the bounds",
           "function main: Integer;\nvar a: array [0..4] of Integer; s, j: Integer;\nbegin\n"
           "  s := 3; j := 2;\n  a[s + j] := 3;\n  Result := 0;\nend;",
           "error 171", true},
          {"index s + j holding a Double",
           "function main: Integer;\nvar a: array [0..4] of Integer; s: Integer; j: Variant;\nbegin\n"
           "  s := 1; j := 1.5;\n  a[s + j] := 3;\n  Result := a[2];\nend;",
           "= 3", true},
          {"typed local given i + 1 past MaxInt",
           "function main: Integer;\nvar n, i: Integer;\nbegin\n"
           "  i := 2147483647;\n  n := i + 1;\n  Result := n;\nend;",
           "EVariantRangeCheckError", true},
          {"typed Int64 local given i + 1 past MaxInt",
           "function main: Integer;\nvar h: Int64; i: Integer;\nbegin\n"
           "  i := 2147483647;\n  h := i + 1;\n  Result := h mod 1000;\nend;",
           "= 648", true},
          {"typed Boolean local given i + 1",
           "function main: Integer;\nvar b: Boolean; i: Integer;\nbegin\n"
           "  i := 1;\n  b := i + 1;\n  Result := 0;\nend;",
           "= 0", true},
          {"typed Double local given k - 5 and s + j",
           "function main: Integer;\nvar d: Double; k, s, j: Integer;\nbegin\n"
           "  k := 2; s := 4; j := 3;\n  d := k - 5;\n  d := d * 10 + (s + j);\n  Result := Trunc(d);\nend;",
           "= -23", true},
          {"element value a unit-level Int64 past 32 bits",
           "function main: Integer;\nvar a: array [0..4] of Integer; i: Integer;\nbegin\n"
           "  gh := 5000000000; i := 1;\n  a[i] := gh;\n  Result := a[1];\nend;",
           "EVariantRangeCheckError", true},
          {"element value a string",
           "function main: Integer;\nvar a: array [0..4] of Integer; i: Integer; t: String;\nbegin\n"
           "  t := '12'; i := 1;\n  a[i] := t;\n  Result := a[1];\nend;",
           "= 12", true},
      },
      ReviewSpeedPathsRun);
}

TEST(ReviewSpeedPaths, LoopConditionsOnOtherKindsOfOperands) {
  RegisterTestBindings();
  // Of the for bounds, n + 1 past 2147483647 must raise, and the break at s > 10 keeps a run that
  // does not raise from looping on. A Boolean as the start is refused with error 108, while gh = 4
  // is accepted as the end: 1 + 2 + 3 + 4 = 10.
  ExpectUnitCasesAgree(
      ReviewSpeedPathsDecls,
      {
          {"while against an Int64 local past 32 bits",
           "function main: Integer;\nvar n: Int64; i: Integer;\nbegin\n"
           "  n := 3000000000; i := 0;\n  while i < n do begin i := i + 1; if i > 5 then break; end;\n"
           "  Result := i;\nend;",
           "= 6", false},
          {"while against an Int64 literal",
           "function main: Integer;\nvar i: Integer;\nbegin\n"
           "  i := 0;\n  while i <> 3000000000 do begin i := i + 1; if i = 4 then break; end;\n"
           "  Result := i;\nend;",
           "= 4", false},
          {"while against a string literal",
           "function main: Integer;\nvar i: Integer;\nbegin\n"
           "  i := 0;\n  while i < 'x' do i := i + 1;\n  Result := i;\nend;",
           "error 53", false},
          {"while on a unit-level name turning Int64",
           "function main: Integer;\nvar i: Integer; v: Variant;\nbegin\n"
           "  v := 0; i := 0;\n  while v < 10 do begin i := i + 1; if i = 3 then v := gh + 5000000000 else v := v + 1; end;\n"
           "  Result := i;\nend;",
           "= 3", false},
          {"repeat until against a Double local",
           "function main: Integer;\nvar d: Double; i: Integer;\nbegin\n"
           "  d := 2.5; i := 0;\n  repeat i := i + 1; until i > d;\n  Result := i;\nend;",
           "= 3", false},
          {"repeat until on an empty Variant",
           "function main: Integer;\nvar v: Variant; i: Integer;\nbegin\n"
           "  i := 0;\n  repeat i := i + 1; until i > v;\n  Result := i;\nend;",
           "= 1", false},
          {"while over an empty dynamic array",
           "function main: Integer;\nvar d: array of Integer; i, n: Integer;\nbegin\n"
           "  SetLength(d, 0); n := Length(d); i := 0;\n"
           "  while i < n do begin d[i] := 1; i := i + 1; end;\n  Result := i * 10 + n;\nend;",
           "= 0", true},
          {"for to a bound past MaxInt",
           "function main: Integer;\nvar i, n, s: Integer;\nbegin\n"
           "  n := 2147483647; s := 0;\n  for i := n - 2 to n + 1 do begin s := s + 1; if s > 10 then break; end;\n"
           "  Result := s;\nend;",
           "EVariantRangeCheckError", true},
          {"for from a Boolean",
           "function main: Integer;\nvar i, s: Integer; b: Boolean;\nbegin\n"
           "  b := True; s := 0;\n  for i := b to 3 do s := s + i;\n  Result := s;\nend;",
           "error 108", false},
          {"for to a unit-level Int64",
           "function main: Integer;\nvar i, s: Integer;\nbegin\n"
           "  gh := 4; s := 0;\n  for i := 1 to gh do s := s + i;\n  Result := s;\nend;",
           "= 10", false},
      },
      ReviewSpeedPathsRun);
}

// X is the first field of TA, the third of TB and absent from TC, so the one expression a[i].X has
// to find its field anew as the element's type changes. The last case goes TA, TB, TA: (3 * 100 +
// 40) * 100 + 3 = 34003, and a place remembered from TB would spoil the last term. A record
// without the field gives error 104, an element that is no record error 109.
TEST(ReviewSpeedPaths, FieldsOfOneNodeOverManyRecords) {
  RegisterTestBindings();
  ExpectUnitCasesAgree(
      "unit RSF;\n"
      "type\n  TA = record X: Integer; S: String; end;\n"
      "type\n  TB = record S: String; D: Double; X: Int64; end;\n"
      "type\n  TC = record Q: Integer; end;\n"
      "var\n  a: array [0..2] of Variant;\n  ra: TA; rb: TB; rc: TC;\n",
      {
          {"the field an Integer, an Int64, then missing",
           "function main: Integer;\nvar i: Integer; h: Int64;\nbegin\n"
           "  ra.X := 7; rb.X := 5000000000; rc.Q := 1;\n  a[0] := ra; a[1] := rb; a[2] := rc; h := 0;\n"
           "  for i := 0 to 2 do h := h + a[i].X;\n  Result := h mod 1000;\nend;",
           "error 104", false},
          {"the field a string in the second type",
           "function main: Integer;\nvar i, s: Integer;\nbegin\n"
           "  ra.X := 3; rb.S := 'q';\n  a[0] := ra; a[1] := rb; s := 0;\n"
           "  for i := 0 to 1 do s := s + Length(a[i].S) * 10 + i;\n  Result := s;\nend;",
           "= 11", false},
          {"a record then a non-record element",
           "function main: Integer;\nvar i, s: Integer;\nbegin\n"
           "  ra.X := 3; a[0] := ra; a[1] := 4; s := 0;\n"
           "  for i := 0 to 1 do s := s + a[i].X;\n  Result := s;\nend;",
           "error 109", false},
          {"the kept type back after another",
           "function main: Integer;\nvar i, s: Integer;\nbegin\n"
           "  ra.X := 3; rb.X := 40; a[0] := ra; a[1] := rb; a[2] := ra; s := 0;\n"
           "  for i := 0 to 2 do s := s * 100 + a[i].X;\n  Result := s;\nend;",
           "= 34003", true},
      },
      ReviewSpeedPathsRun);
}

// A statement hook switched on by a name the host answers, in the middle
// of loops whose conditions and assignments are read in place: every
// statement from there on is counted as the token reader counts it.
TEST(ReviewSpeedPaths, HookSwitchedOnInsideLoops) {
  RegisterTestBindings();
  // StartCounting is reached partway, at j = 4, j = 3 and i = 6, so each loop has already made
  // passes without a hook when counting begins. The sums are 66, 45 and 60 and main returns s *
  // 100 + k, so the first body gives 6600 + k; a pass lost or repeated at the switch shows in the
  // value too.
  const char* const Bodies[] = {
      "  j := 0; s := 0;\n  while j < 12 do begin\n    a[j mod 5] := j;\n"
      "    if j = 4 then k := StartCounting;\n    s := s + a[j mod 5]; j := j + 1;\n  end;\n",
      "  j := 0; s := 0;\n  repeat\n    j := j + 1;\n    if j = 3 then k := StartCounting;\n"
      "    a[j mod 5] := s; s := s + j;\n  until j >= 9;\n",
      "  s := 0; j := 0;\n  for i := 0 to 9 do begin\n    a[i mod 5] := i + 1;\n"
      "    if i = 6 then k := StartCounting;\n    while j <= i do j := j + 2;\n    s := s + j;\n  end;\n",
  };
  for (const char* Body : Bodies) {
    const String Source = String("unit RSH;\nfunction main: Integer;\n"
                                 "var a: array [0..4] of Integer; i, j, k, s: Integer;\nbegin\n") +
                          Body + "  Result := s * 100 + k;\nend;\nend.\n";
    auto Count = [&](TKxInterpreterProgram& H) {
      Variant Value;
      const int N = CountStatementsOnceStarted(H, Source, 7, Value);
      return IntToStr(N) + " statements, " + VarToStr(Value);
    };
    TTokenRead Read;
    TKxInterpreterProgram Compiled(nullptr);
    const String Want = Count(Read);
    EXPECT_EQ(Count(Compiled), Want) << Body;
    EXPECT_EQ(Count(Compiled), Want) << Body;
    // Two counts of zero would agree without the hook having been on, so the token reader's own
    // count must not be zero.
    EXPECT_NE(Want.substr(0, 2), "0 ") << Want;
  }
}

// Host record types whose fields share their storage (an Integer and a
// Boolean at one offset) and another type with the same field elsewhere:
// one field node reading records of both types, raw fields of each type.
TEST(ReviewSpeedPaths, HostRecordsWithSharedStorage) {
  RegisterTestBindings();
  // The adapter is global, so the static initialiser registers the two record types once per
  // process even if the test is repeated.
  static const bool ReviewSpeedPathsRecords = [] {
    GlobalKxInterpreterAdapter()->AddRec(
        "Test", "TReviewSpeedShared", 8,
        {RFD("N", 0, varInteger), RFD("B", 0, varBoolean), RFD("M", 4, varInteger)}, nullptr, nullptr,
        nullptr);
    // N and M stand in swapped places: N at 0 and M at 4 in the type above, M at 0 and N at 4
    // here. A field node that kept the other type's offset would read the other field without
    // raising an error. D fills bytes 4 to 11 and so covers N.
    GlobalKxInterpreterAdapter()->AddRec("Test", "TReviewSpeedMoved", 12,
                                         {RFD("M", 0, varInteger), RFD("D", 4, varDouble), RFD("N", 4, varInteger)},
                                         nullptr, nullptr, nullptr);
    return true;
  }();
  (void)ReviewSpeedPathsRecords;
  // In the first case u.B is read before u.N grows, so s goes 4, 18, 152, 316, with the 100 added
  // when N is 1 and 3. In the second, the elements give N + M = 12, 42, 12 and again 12, 42, 12,
  // which fold by sevens into 307536. The Double 2.5 has zeros in its low four bytes, so on a
  // little-endian platform N reads 0 there.
  ExpectUnitCasesAgree(
      "unit RSV;\nvar\n  a: array [0..2] of Variant;\n  u: TReviewSpeedShared;\n  w: TReviewSpeedMoved;\n",
      {
          {"an Integer and a Boolean in one place",
           "function main: Integer;\nvar i, s: Integer;\nbegin\n"
           "  u.N := 0; u.M := 4; s := 0;\n  for i := 0 to 3 do begin\n    if u.B then s := s + 100;\n"
           "    u.N := u.N + i; s := s + u.N * 10 + u.M;\n  end;\n  Result := s;\nend;",
           "= 316", true},
          {"one field node over both types",
           "function main: Integer;\nvar i, s: Integer;\nbegin\n"
           "  u.N := 3; u.M := 9; w.M := 2; w.N := 40;\n  a[0] := u; a[1] := w; a[2] := u; s := 0;\n"
           "  for i := 0 to 5 do s := s * 7 + a[i mod 3].N + a[i mod 3].M;\n  Result := s;\nend;",
           "= 307536", true},
          {"a Double sharing the Integer's place",
           "function main: Integer;\nvar i, s: Integer;\nbegin\n"
           "  w.D := 2.5; a[0] := w; a[1] := u; s := 0;\n"
           "  for i := 0 to 1 do s := s + a[i].N mod 1000;\n  Result := s;\nend;",
           "= 0", false},
      },
      ReviewSpeedPathsRun);
}

// Two sources run in turn in one program, each declaring its record types
// afresh on every run (the types of a run before are freed once nothing
// holds them): a field node kept from an earlier run of its source must
// find the field in the new type, wherever that type was made.
TEST(ReviewSpeedPaths, RecordTypesMadeAnewOnEveryRun) {
  RegisterTestBindings();
  // s gathers the X of a[0] and a[1] in turn, 2, 7, 2, 7, and the nested p.N.X = 5 comes last, so
  // both sources give 27275.
  const String Body =
      "var\n  a: array [0..1] of Variant;\n  p: TP; q: TQ;\n"
      "function main: Integer;\nvar i, s: Integer;\nbegin\n"
      "  p.X := 2; p.N.X := 5; q.X := 7; a[0] := p; a[1] := q; s := 0;\n"
      "  for i := 0 to 3 do s := s * 10 + a[i mod 2].X;\n  Result := s * 10 + p.N.X;\nend;\nend.\n";
  // Both sources use the same type names and Body but place X differently. In TP it is first here
  // and last in Second; in TQ it is third here and the only field there; in TI it is second here
  // and the only field there. A kept position would pick another field or none.
  const String First = "unit RSA;\ntype\n  TI = record Y, X: Integer; end;\ntype\n  TP = record X: Integer; N: TI; end;\n"
                       "type\n  TQ = record Z, Y, X: Integer; end;\n" + Body;
  const String Second = "unit RSB;\ntype\n  TI = record X: Integer; end;\ntype\n  TP = record W: Integer; N: TI; X: Integer; end;\n"
                        "type\n  TQ = record X: Integer; end;\n" + Body;
  TKxInterpreterProgram Compiled(nullptr);
  ExpectSourcesInTurnAgree(Compiled, std::vector<String>{First, Second, First, Second, First});
  // Here the value itself is checked, not only that the two engines agree on it.
  EXPECT_EQ(OutcomeOf(Compiled, Second), "27275");
  // A second run of First must make no token reads, which shows that the agreement does not come
  // from falling back to the token reader.
  EXPECT_EQ(SecondRunTokenReads(First, ReviewSpeedPathsRun), 0u) << KxTokenReadKinds();
}

// Loops nested as deep as the saved-state stack lets while loops nest (195
// of them between repeats), and past that: each loop level runs through
// its runner, a call more per level; the result, or error 2 at the same
// place, must be the token reader's.
TEST(ReviewSpeedPaths, LoopsNestedToTheLimit) {
  for (int Depth : {390, 420}) {
    String Source = "unit RSN;\nfunction main: Integer;\nvar i, n: Integer;\nbegin\n  i := 0; n := 0;\n";
    // Even levels open a repeat and odd ones a while. Setting i to 1 in the innermost body ends
    // every loop after a single pass, so n is 1 however deep the nesting goes.
    for (int K = 0; K < Depth; ++K) Source += K % 2 ? "while i < 1 do begin\n" : "repeat\n";
    Source += "n := n + 1; i := 1;\n";
    // The endings are written from the innermost level outwards with the same parity test, so each
    // loop is closed by its own kind of ending.
    for (int K = Depth - 1; K >= 0; --K) Source += K % 2 ? "end;\n" : "until i >= 1;\n";
    Source += "  Result := n;\nend;\nend.\n";
    TTokenRead Read;
    TKxInterpreterProgram Compiled(nullptr);
    const String Want = OutcomeOf(Read, Source);
    EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << Depth;
    EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << Depth;
    // Agreement alone would not show on which side of the limit a depth lies. Seven characters
    // hold the text error 2, and an outcome of 1 is shorter than that, so depth 390 must give 1
    // and nothing more while depth 420 must start with the error.
    EXPECT_EQ(Want.substr(0, 7), Depth < 400 ? "1" : "error 2") << Want;
  }
}

}  // namespace
}  // namespace kxtest
