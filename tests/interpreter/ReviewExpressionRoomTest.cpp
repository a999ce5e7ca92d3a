// Expression forms compiled bodies read by their own nodes, against the
// token reader: run where the evaluator's value stack and call states are
// nearly used up (a recursion leaves a few values waiting per level, and
// at its bottom an expression of each form runs, at every depth across
// the point where the room runs out); element indexes whose calls change
// the array or string they index; Null under every operator; a list's
// default index in conditions while the variable holds nil or a freed
// list; fields of two-dimensional elements at their bounds. Each time the
// same value or error, place, line, last error and hook trace.
#include <cstdint>
#include <sstream>

#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String ReviewRoomOutcome(TKxInterpreterProgram& P, const String& Source) {
  std::vector<String> Lines;
  String Out = ListenedOutcomeOf(P, Source, ltStatements, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // The statement trace is long at depth; its length and end say enough.
  return Out + " value " + VarToStr(P.Value()) + " stmts " + IntToStr(Integer(Lines.size())) + " last " +
         (Lines.empty() ? String() : Lines.back());
}

// Step leaves Waiting values (0 to 2) on the evaluator's stack per level
// (a chain of '-' keeps its left operands there), or with Waiting 3 none
// but fourteen of the evaluator's levels; Leaf is the expression under
// test, run at the bottom.
String ReviewRoomSource(const char* Leaf, int Depth, int Waiting, bool Pure) {
  static const char* const Steps[] = {"(Step(n - 1))", "1 - 1 - (Step(n - 1))", "1 - 1 - 1 - (Step(n - 1))",
                                      "((((((((((((((Step(n - 1)))))))))))))))"};
  return String(
             "unit X;\n"
             "type\n  TCell = record\n    x: Integer;\n    s: string;\n  end;\n"
             "var\n  Trace: string;\n  ga: array of Integer;\n  gm: array [1..3, 0..2] of TCell;\n"
             "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
             "function Two(a: Integer; b: Boolean): Integer;\nbegin\n  if b then Result := a else Result := -a;\nend;\n"
             "function Grow(n: Integer): Integer;\nbegin\n  SetLength(ga, n);\n  ga[n - 1] := n * 10;\n"
             "  Result := n - 1;\nend;\n"
             "procedure Put(var n: Integer; v: Integer);\nbegin\n  n := v;\nend;\n"
             "function PLeaf(a: Integer): Integer;\nbegin\n  " + String(Pure ? Leaf : "Result := a") + ";\nend;\n"
             "function Leaf(a: Integer): Integer;\n"
             "var la: array [0..4] of Integer; i, k: Integer; s: string; v: Variant; b: Boolean;\nbegin\n"
             "  for i := 0 to 4 do la[i] := i + a;\n  k := 3;\n  s := 'cab';\n"
             "  Result := 0;\n  ") +
         (Pure ? "Result := 0" : Leaf) +
         ";\nend;\n"
         "function Step(n: Integer): Integer;\nbegin\n  if n = 0 then Result := " + (Pure ? "PLeaf(1)" : "Leaf(1)") + "\n"
         "  else Result := " + Steps[Waiting] + ";\nend;\n"
         "function main: string;\nbegin\n  Put(gm[2, 1].x, 7);\n  Put(gm[1, 2].x, 5);\n"
         "  Result := IntToStr(Step(" + IntToStr(Depth) + ")) + ' ' + Trace;\nend;\nend.";
}

// Everything compiled bodies handed to the token reader so far, of every
// kind (an expression given up counts too).
std::uint64_t ReviewRoomHandedOver() {
  std::istringstream In(KxTokenReadKinds());
  std::uint64_t Total = 0;
  for (std::string Line; std::getline(In, Line);) {
    const size_t Space = Line.rfind(' ');
    if (Space != std::string::npos) Total += std::stoull(Line.substr(Space + 1));
  }
  return Total;
}

struct TReviewRoomLeaf {
  const char* Name;
  const char* Statement;
  // Only Integer slots, assignments and ifs: the leaf and the recursion
  // above it are routines run without the interpreter's frames.
  bool Pure = false;
};

const TReviewRoomLeaf ReviewRoomLeaves[] = {
    {"a long chain of one operator",
     "Result := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - 14 - 15 - 16 - 17 - 18 - 19 - 20"},
    {"a long chain with calls",
     "Result := a - Note(1) - 2 - Note(3) - 4 - k - 6 - Note(7) - 8 - 9 - Note(10) - 11 - 12"},
    {"twelve calls, each given a product",
     "Result := Note(a * 5) + Note(a * 5) + Note(a * 5) + Note(a * 5) + Note(a * 5) + Note(a * 5) +\n"
     "    Note(a * 5) + Note(a * 5) + Note(a * 5) + Note(a * 5) + Note(a * 5) + Note(a * 5)"},
    {"deeply grouped operands",
     "Result := 1 + (2 * (3 + (4 - (5 + (6 + (7 + (8 + (9 - (10 + (a - 36))))))))))"},
    {"calls only in elements' indexes",
     "Result := la[Note(1) mod 5] - la[Pos('a', s) mod 5] - la[Note(k) mod 5] - la[(Note(4) + 1) mod 5] - 1 - 2"},
    {"an index call resizing the array read",
     "SetLength(ga, 1);\n  Result := ga[Grow(3)] - ga[Grow(2)] - 1 - 2 - 3 - 4"},
    {"unary operands beside calls in arguments",
     "Result := Two(Note(1) - -k - 1 - 2 - 3, Note(2) = -(15)) - Two(-k + Note(4), not b and (Note(5) > -1))"},
    {"a condition with calls in indexes",
     "if la[Note(1) mod 5] - la[Note(2) mod 5] - 1 - 2 - 3 - 4 - 5 < la[Pos('c', s)] then Result := 1 else Result := 2"},
    {"fields of two-dimensional elements",
     "Result := gm[2, 1].x - gm[1, 2].x - 1 - 2 - gm[2, 1].x - Note(gm[1, 2].x) - 3"},
    {"Null among operands",
     "v := Null;\n  if VarIsNull(v) and VarIsNull(Null) and (v <> 1 - 2 - 3 - 4 - 5 - 6) then Result := 1"},
    {"a long chain in a condition and a right side, in routines of Integers only",
     "if a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 < 0 then\n"
     "    Result := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - 14 - 15 - 16 - 17\n  else Result := 1",
     true},
    {"deeply grouped operands, in routines of Integers only",
     "Result := 1 + (2 * (3 + (4 - (5 + (6 + (7 + (8 + (9 - (10 + (a - 36))))))))))", true},
};

}  // namespace

class ReviewExpressionRoom : public ::testing::Test {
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

// Across the depths where the call states, the value stack or the
// evaluator's levels run out,
// each compiled form gives what the token reader gives, on a first and a
// second run.
TEST_F(ReviewExpressionRoom, FormsAgreeAsTheRoomRunsOut) {
  struct TRange {
    int Waiting, From, To;
  };
  for (const TReviewRoomLeaf& L : ReviewRoomLeaves) {
    for (const TRange R : {TRange{0, 192, 201}, TRange{1, 172, 200}, TRange{2, 84, 101},
                           TRange{3, 108, 122}}) {
      bool SawError = false, SawValue = false;
      for (int Depth = R.From; Depth <= R.To; ++Depth) {
        const String Source = ReviewRoomSource(L.Statement, Depth, R.Waiting, L.Pure);
        TTokenRead Read;
        const String Want = ReviewRoomOutcome(Read, Source);
        (Want.starts_with("= ") ? SawValue : SawError) = true;
        TKxInterpreterProgram Compiled(nullptr);
        for (int Pass = 1; Pass <= 2; ++Pass)
          EXPECT_EQ(ReviewRoomOutcome(Compiled, Source), Want)
              << L.Name << ", depth " << Depth << ", " << R.Waiting << " waiting a level, run " << Pass;
      }
      // The range crosses the point where the room runs out.
      EXPECT_TRUE(SawValue && SawError) << L.Name << ", " << R.Waiting << " waiting a level";
    }
    // Where there is room, the compiled body hands nothing to the token
    // reader, the leaf's statement included.
    TKxInterpreterProgram P(nullptr);
    P.SetSource(ReviewRoomSource(L.Statement, 3, 2, L.Pure));
    P.Run();
    const std::uint64_t Before = ReviewRoomHandedOver();
    P.Run();
    EXPECT_EQ(ReviewRoomHandedOver() - Before, 0u) << L.Name << "\n" << KxTokenReadKinds();
  }
}

namespace {

String ReviewFormsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  String Value;
  try {
    Value = VarToStr(P.Value());
  } catch (Exception&) {
    Value = "(no text)";
  }
  return Out + " value " + Value;
}

// Shrink, Grow and GrowC resize the unit's arrays, Cut cuts its string,
// each giving an index into what it left.
const char* const ReviewFormsDecls =
    "unit X;\n"
    "type\n  TCell = record\n    x: Integer;\n    s: string;\n  end;\n"
    "var\n  Trace: string;\n  gc: array of TCell;\n  a: array of Integer;\n  s: string;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function Shrink(n: Integer): Integer;\nbegin\n  SetLength(a, n);\n  Result := n - 1;\nend;\n"
    "function Grow(n: Integer): Integer;\nbegin\n  SetLength(a, n);\n  a[n - 1] := n * 10;\n"
    "  Result := n - 1;\nend;\n"
    "function GrowC(n: Integer): Integer;\nbegin\n  SetLength(gc, n);\n  gc[n - 1].x := n * 5;\n  Result := n - 1;\nend;\n"
    "function Cut(n: Integer): Integer;\nbegin\n  s := Copy(s, 1, n);\n  Result := n;\nend;\n"
    "procedure Bump(var n: Integer);\nbegin\n  n := n + 1;\nend;\n";

}  // namespace

// The array or string an index's call changes, read after the call:
// grown, shrunk under the index and emptied.
TEST_F(ReviewExpressionRoom, IndexCallsChangingWhatTheyIndex) {
  ExpectUnitCasesAgree(ReviewFormsDecls, {
      {"a dynamic array grown by its index's call",
       "function main: string;\nvar i, t: Integer;\nbegin\n  SetLength(a, 1);\n"
       "  for i := 2 to 40 do t := t + a[Grow(i)] - Length(a);\n  Result := IntToStr(t);\nend;",
       "= ", true},
      {"a dynamic array shrunk so the index is past its end",
       "function main: string;\nvar t: Integer;\nbegin\n  SetLength(a, 50);\n"
       "  t := a[3] +\n    a[Shrink(2) + 5];\n  Result := IntToStr(t);\nend;",
       "error", true},
      {"a dynamic array emptied by its index's call",
       "function main: string;\nvar t: Integer;\nbegin\n  SetLength(a, 50);\n"
       "  t := 1 + a[Shrink(0) + 1];\n  Result := IntToStr(t);\nend;",
       "error", true},
      {"an element stored from an element of the same array its index's call grows or shrinks",
       "function main: string;\nvar i: Integer;\nbegin\n  SetLength(a, 2);\n"
       "  for i := 3 to 6 do a[1] := a[Grow(i)] + a[1];\n  Result := IntToStr(a[1]) + ' ' + IntToStr(Length(a));\n"
       "  try\n    a[5] := a[Shrink(3)] + 1;\n  except\n    on E: Exception do Result := Result + ' ' + E.ClassName;\n  end;\n"
       "  Result := Result + ' ' + IntToStr(Length(a));\nend;",
       "= ", true},
      {"names before and after an element whose index's call changes them",
       "function SetG(n: Integer): Integer;\nbegin\n  s := s + 'g';\n  Result := n;\nend;\n"
       "function SetV(var k: Integer): Integer;\nbegin\n  k := k * 10;\n  Result := 1;\nend;\n"
       "function main: string;\nvar k, t: Integer; c: string;\nbegin\n  SetLength(a, 3);\n  a[1] := 7;\n  k := 2;\n"
       "  t := k + a[SetV(k)] + k;\n  Result := IntToStr(t) + ' ' + IntToStr(k);\n"
       "  t := k - a[SetV(k)] * k;\n  Result := Result + ' ' + IntToStr(t) + ' ' + IntToStr(k);\n"
       "  s := 'x';\n  c := s + IntToStr(a[SetG(1)]) + s;\n  Result := Result + ' ' + c;\n"
       "  if (k + a[SetV(k)] > k) then Result := Result + ' up' else Result := Result + ' down';\n"
       "  Result := Result + ' ' + IntToStr(k);\nend;",
       "= ", true},
      {"a string cut by its index's call",
       "function main: string;\nvar c: string;\nbegin\n  s := 'abcdef';\n"
       "  c := s[Cut(3)] + s[1];\n  Result := c + s + s[Cut(9) - 8];\nend;",
       "= ", true},
      {"a string cut under its index, caught",
       "function main: string;\nvar c: string;\nbegin\n  s := 'abcdef';\n"
       "  try c := s[5 + Cut(2)]; except on E: Exception do c := E.ClassName; end;\n  Result := c + s;\nend;",
       "= ", true},
      {"a field of a unit-level element grown and shrunk by index calls",
       "function main: string;\nvar t: Integer;\nbegin\n  t := gc[GrowC(30)].x + gc[GrowC(2)].x;\n"
       "  Result := IntToStr(t) + ' ' + IntToStr(Length(gc)) + ' ' + IntToStr(gc[0].x);\nend;",
       "= 160 2 0", true},
      {"an element whose call shrinks the array, then a field past the end",
       "function main: string;\nvar t: Integer;\nbegin\n  GrowC(10);\n  t := gc[GrowC(3) + 4].x;\n  Result := IntToStr(t);\nend;",
       "error", true},
  }, ReviewFormsRun);
}

// Null beside every operator and comparison, as an argument and under
// the unary operators: the token reader's value or error each time.
TEST_F(ReviewExpressionRoom, NullUnderEveryOperator) {
  ExpectUnitCasesAgree(ReviewFormsDecls, {
      {"Null on either side of each operator and comparison",
       "function Attempt(n: Integer): string;\nvar v: Variant; b: Boolean;\nbegin\n  b := True;\n"
       "  try\n    case n of\n"
       "      0: v := Null + 1;  1: v := 1 + Null;  2: v := Null - 1;  3: v := 2 * Null;\n"
       "      4: v := Null / 2;  5: v := Null div 2;  6: v := 7 mod Null;  7: v := Null and True;\n"
       "      8: v := b or Null;  9: v := Null xor 1;  10: v := Null shl 1;  11: v := 1 shr Null;\n"
       "      12: v := Null < 1;  13: v := 1 > Null;  14: v := Null <= Null;  15: v := Null >= 0;\n"
       "      16: v := Null = 1;  17: v := 1 <> Null;  18: v := Null = Null;  19: v := Null <> Null;\n"
       "      20: v := -Null;  21: v := not Null;  22: v := Null + 'a';  23: v := 'a' = Null;\n"
       "      24: v := Null = nil;  25: v := (Null);  26: v := Null + Null;  27: v := Null * Note(2);\n"
       "    end;\n    Result := VarToStr(v) + '/' + IntToStr(VarType(v));\n"
       "  except\n    on E: Exception do Result := E.ClassName + ':' + E.Message;\n  end;\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 27 do Result := Result + IntToStr(i) + '=' + Attempt(i) + ' ';\nend;",
       "= ", true},
      {"Null in conditions",
       "function main: string;\nvar v: Variant; i: Integer;\nbegin\n  v := Null;\n"
       "  for i := 1 to 2 do begin\n    if v = Null then Result := Result + 'a';\n    if Null <> v then Result := Result + 'b';\n"
       "    if VarIsNull(Null) then Result := Result + 'c';\n    while v = Null do v := i;\n  end;\n"
       "  Result := Result + VarToStr(v);\nend;",
       "= ", true},
      {"Null as an argument",
       "function main: string;\nvar v: Variant;\nbegin\n  v := VarToStr(Null) + 'x';\n  Result := v + IntToStr(VarType(Null));\n"
       "  Result := Result + IntToStr(Note(Null));\nend;",
       "", true},
      {"a routine of the unit named Null",
       "function Null: Integer;\nbegin\n  Result := 7;\nend;\n"
       "function main: string;\nvar v: Variant;\nbegin\n  v := Null;\n  Result := VarToStr(v) + VarToStr(Null + 1) + IntToStr(Note(Null));\nend;",
       "", false},
      {"Null where a Boolean is required, uncaught",
       "function main: string;\nbegin\n  if Null then Result := 'y' else Result := 'n';\nend;",
       "", true},
      {"Null beside a call in an argument",
       "function main: string;\nvar v: Variant;\nbegin\n  v := Note(1) + Null;\n  Result := VarToStr(v) + IntToStr(Note(2) + Length(VarToStr(Null)));\nend;",
       "", true},
  }, ReviewFormsRun);
}

// The default index of a list held by a variable declared of its class,
// read in a condition while the variable holds nil or a freed list.
TEST_F(ReviewExpressionRoom, DefaultIndexOnNilAndFreedLists) {
  ExpectUnitCasesAgree(ReviewFormsDecls, {
      {"a list variable that holds nil",
       "function main: string;\nvar L: TStringList;\nbegin\n  L := nil;\n  if L[0] = 'a' then Result := 'y';\nend;",
       "", true},
      {"a list variable never set",
       "function main: string;\nvar L: TStringList;\nbegin\n  while L[0] <> 'a' do Result := 'y';\nend;",
       "", true},
      {"a list freed under its variable",
       "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n  L.Free;\n"
       "  if L[0] = 'a' then Result := 'y' else Result := 'n';\nend;",
       "", true},
      {"a list freed under its variable, caught, then a new one",
       "function main: string;\nvar L: TStringList; i: Integer;\nbegin\n  for i := 1 to 3 do begin\n"
       "    L := TStringList.Create;\n    L.Add(IntToStr(i));\n    if L[0] = '2' then Result := Result + 'y';\n    L.Free;\n"
       "    try\n      if L[0] = '2' then Result := Result + 'z';\n    except\n      on E: Exception do Result := Result + '!';\n    end;\n"
       "  end;\nend;",
       "", true},
      {"a list's items beside calls and members in conditions",
       "function main: string;\nvar L: TStringList; i: Integer;\nbegin\n  L := TStringList.Create;\n"
       "  for i := 0 to 5 do L.Add(IntToStr(i * 2));\n"
       "  for i := 0 to 5 do begin\n    if Length(L[i]) = 2 then Result := Result + 'a';\n"
       "    if (L[i] = '4') and (L.Count = 6) then Result := Result + 'b';\n"
       "    if L[Note(i) mod 3] <> L[i] then Result := Result + 'c';\n  end;\n"
       "  L.Free;\n  Result := Result + Trace;\nend;",
       "= ", true},
      {"a list's item beside a record's field and a call in a condition",
       "function main: string;\nvar L: TStringList; c: TCell; i: Integer;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n  L.Add('b');\n"
       "  c.x := 1;\n  for i := 0 to 1 do\n    if (L[i] = 'b') and (c.x = Note(1)) then Result := Result + L[i] else Result := Result + '-';\n"
       "  L.Free;\n  Result := Result + Trace;\nend;",
       "= -b", true},
      {"a negative index in a condition",
       "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
       "  try\n    if L[-1] = 'a' then Result := 'y';\n  finally\n    L.Free;\n  end;\nend;",
       "", true},
  }, ReviewFormsRun);
}

// Unary operators on operands without calls inside arguments that call:
// operands of every kind, refused ones raising where the token reader
// raises, each in turn caught.
TEST_F(ReviewExpressionRoom, UnaryOperandsInArgumentsThatCall) {
  ExpectUnitCasesAgree(ReviewFormsDecls, {
      {"each operand kind under minus and not",
       "function Attempt(n: Integer): string;\nvar k: Integer; b: Boolean; st: string; v: Variant;\nbegin\n"
       "  k := 4;\n  b := True;\n  st := 'q';\n  v := Null;\n  GrowC(2);\n"
       "  try\n    case n of\n"
       "      0: k := Note(Note(1) - -gc[1].x);  1: k := Note(-k * Note(2));  2: b := Odd(Note(3) + -(k));\n"
       "      3: k := Note(Note(1) + not 'a');  4: k := Note(Note(1) - -st);  5: k := Note(Note(2) + -v);\n"
       "      6: k := Note(Note(1) + -Null);  7: b := Odd(Note(1) + not b);  8: k := Note(Length(st) + -k + Note(5));\n"
       "      9: k := Note(+k - Note(1));  10: k := Note(Note(1) + - - -k);  11: k := Note(not k + Note(0));\n"
       "    end;\n    Result := IntToStr(k) + '/' + VarToStr(b);\n"
       "  except\n    on E: Exception do Result := E.ClassName + ':' + E.Message;\n  end;\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 11 do Result := Result + IntToStr(i) + '=' + Attempt(i) + ' ';\n"
       "  Result := Result + Trace;\nend;",
       "= ", false},
      {"a refused operand uncaught, on a later line",
       "function main: string;\nvar st: string; k: Integer;\nbegin\n  st := 'q';\n"
       "  k := Note(Note(1) +\n    not st);\n  Result := IntToStr(k);\nend;",
       "error", true},
  }, ReviewFormsRun);
}

// Fields of elements of two-dimensional arrays: each index at and past
// both its bounds, arrays of other element types, and var arguments.
TEST_F(ReviewExpressionRoom, TwoDimensionalFieldsAtTheirBounds) {
  ExpectUnitCasesAgree(ReviewFormsDecls, {
      {"each index one past each bound",
       "function Attempt(i, j: Integer): string;\nvar m: array [1..3, 0..2] of TCell; a, b: Integer;\nbegin\n"
       "  for a := 1 to 3 do for b := 0 to 2 do m[a, b].x := a * 10 + b;\n"
       "  try Result := IntToStr(m[i, j].x); except on E: Exception do Result := E.ClassName + ':' + E.Message; end;\nend;\n"
       "function main: string;\nbegin\n"
       "  Result := Attempt(1, 0) + ' ' + Attempt(3, 2) + ' ' + Attempt(0, 0) + ' ' + Attempt(4, 0) + ' ' + Attempt(1, -1) + ' ' +\n"
       "    Attempt(1, 3) + ' ' + Attempt(2, 3) + ' ' + Attempt(3, 3);\nend;",
       "= 10 32 ", false},
      {"a field of a 2-d array of integers",
       "function main: string;\nvar m: array [1..3, 0..2] of Integer;\nbegin\n  m[1, 1] := 4;\n  Result := IntToStr(m[1, 1].x);\nend;",
       "", false},
      {"a var argument of a 2-d element's field, beside reads",
       "function main: string;\nvar m: array [0..1, 0..1] of TCell; i: Integer;\nbegin\n"
       "  for i := 1 to 5 do Bump(m[i mod 2, 1].x);\n"
       "  Result := IntToStr(m[0, 1].x) + IntToStr(m[1, 1].x) + IntToStr(m[1, 0].x) + IntToStr(m[0, 1].x * 10 + Note(m[1, 1].x));\nend;",
       "= 23023", true},
      {"a var argument of a 2-d element's field out of range",
       "function main: string;\nvar m: array [0..1, 0..1] of TCell;\nbegin\n  Bump(m[1, 2].x);\n  Result := IntToStr(m[1, 1].x);\nend;",
       "", false},
      {"a field of a record in a 2-d element's record",
       "type\n  TOuter = record\n    c: TCell;\n    n: Integer;\n  end;\n"
       "function main: string;\nvar m: array [0..1, 2..3] of TOuter; i: Integer;\nbegin\n"
       "  for i := 0 to 1 do begin\n    Bump(m[i, 3].c.x);\n    Bump(m[i, 3].c.x);\n    Bump(m[1, 2].n);\n  end;\n"
              "  Result := IntToStr(m[0, 3].c.x + m[1, 3].c.x * 10 + m[1, 2].n * 100 + Note(m[1, 2].c.x)) + ' ' + Trace;\nend;",
       "= 222 0,", true},
      {"nested record field and string field of a 2-d element",
       "function main: string;\nvar m: array [0..1, 0..1] of TCell; i, j: Integer;\nbegin\n"
       "  for i := 0 to 1 do for j := 0 to 1 do m[i, j].s := Chr(65 + i * 2 + j);\n"
       "  for i := 0 to 1 do for j := 0 to 1 do Result := Result + m[j, i].s + IntToStr(Length(m[i, j].s));\nend;",
       "= A1C1B1D1", false},
  }, ReviewFormsRun);
}

}  // namespace kxtest
