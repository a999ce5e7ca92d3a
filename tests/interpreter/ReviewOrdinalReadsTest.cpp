// Integer and Int64 operator trees over operands of every simple type, and
// record fields of array elements, run compiled beside the token reader:
// the same value, the same type, the same error.
#include <gtest/gtest.h>

#include <random>

#include "Helpers.h"

namespace {
using namespace kxtest;

// Runs Source in P: the value as text with its Variant type, or the error.
String RvOrdOutcome(TKxInterpreterProgram& P, const String& Source) {
  const String Text = OutcomeOf(P, Source);
  if (Text.rfind("error ", 0) == 0 || Text.find(": ") != String::npos) return Text;
  return Text + " " + IntToStr(VarType(P.Value()));
}

// Each source token-read, then twice compiled in one program that ran
// the sources before it: the token reader's outcome each time.
void RvOrdAgree(const std::vector<std::pair<String, String>>& Sources, int* Failures = nullptr) {
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  for (const auto& [Name, Source] : Sources) {
    const String Want = RvOrdOutcome(Read, Source);
    if (std::getenv("RVORD_PRINT")) std::printf("%s => %s\n", Name.c_str(), Want.c_str());
    for (int Run = 1; Run <= 2; ++Run) {
      const std::uint64_t Before = KxTokenReadStatements();
      const String Got = RvOrdOutcome(Compiled, Source);
      if (std::getenv("RVORD_PRINT") && Run == 2) std::printf("  token-read %d\n", int(KxTokenReadStatements() - Before));
      EXPECT_EQ(Got, Want) << Name << ", run " << Run;
      if (Got != Want && Failures) ++*Failures;
    }
  }
}

const char* const RvOrdLocals =
    "var i, j: Integer; h, g: Int64; b: Byte; w: Word; c: Cardinal; bo: Boolean;\n"
    "  d: Double; cu: Currency; v: Variant; s: String; k: Integer;\n";

// Two sets of starting values: boundaries, and small ones.
const char* const RvOrdStarts[] = {
    "i := 2147483647; j := -2147483647 - 1; h := 9223372036854775807; g := -h - 1;\n"
    "  b := 255; w := 32767; c := 4294967295; bo := True; d := 2.5; cu := 1.25; v := 7; s := '12';\n",
    "i := 7; j := -3; h := 5000000000; g := -1; b := 3; w := -20000; c := 3000000000;\n"
    "  bo := False; d := -0.5; cu := 3; v := '5'; s := 'x';\n",
};

String RvOrdSource(const char* Start, const String& Line) {
  return String("unit T;\nfunction main: Variant;\n") + RvOrdLocals + "begin\n  " + Start +
         "  for k := 1 to 2 do begin\n    " + Line + ";\n  end;\nend;\nend.";
}

TEST(ReviewOrdinalReads, EveryOperatorOverEveryOperandKind) {
  const char* const Operands[] = {"i", "j", "h", "g", "b", "w", "c", "bo", "d", "cu", "v", "s",
                                  "0", "-1", "31", "32", "63", "64", "$FFFFFFFF", "5000000000",
                                  "(i)", "(h + 0)"};
  const char* const Ops[] = {"+", "-", "*", "div", "mod", "and", "or", "xor", "shl", "shr", "<"};
  std::vector<std::pair<String, String>> Sources;
  for (const char* Start : RvOrdStarts)
    for (const char* Op : Ops)
      for (const char* L : Operands)
        for (const char* Rt : Operands) {
          const String E = String(L) + " " + Op + " " + Rt;
          Sources.emplace_back(E, RvOrdSource(Start, "Result := " + E));
          Sources.emplace_back("h := " + E, RvOrdSource(Start, "h := " + E + "; Result := h"));
        }
  int Failures = 0;
  RvOrdAgree(Sources, &Failures);
  EXPECT_EQ(Failures, 0);
}

TEST(ReviewOrdinalReads, RandomNestedTrees) {
  const char* const Leaves[] = {"i", "j", "h", "g", "b", "w", "c", "k", "v", "0", "1", "-1", "7",
                                "31", "32", "63", "64", "$7FFFFFFF", "$FFFFFFFF", "5000000000",
                                "-5", "2147483647"};
  const char* const Ops[] = {"+", "-", "*", "div", "mod", "and", "or", "xor", "shl", "shr"};
  std::mt19937 Rng(1234);
  std::function<String(int)> Tree = [&](int Depth) -> String {
    if (Depth == 0 || Rng() % 4 == 0) {
      String L = Leaves[Rng() % std::size(Leaves)];
      if (Rng() % 6 == 0) L = "-" + L;
      if (Rng() % 8 == 0) L = "not " + L;
      return L;
    }
    return "(" + Tree(Depth - 1) + " " + Ops[Rng() % std::size(Ops)] + " " + Tree(Depth - 1) + ")";
  };
  std::vector<std::pair<String, String>> Sources;
  for (int N = 0; N < 3000; ++N) {
    const String E = Tree(3);
    const char* Start = RvOrdStarts[N % 2];
    Sources.emplace_back(E, RvOrdSource(Start, "Result := " + E));
    Sources.emplace_back("h := " + E, RvOrdSource(Start, "h := " + E + "; Result := h"));
    Sources.emplace_back("i := " + E, RvOrdSource(Start, "i := " + E + "; Result := i"));
  }
  int Failures = 0;
  RvOrdAgree(Sources, &Failures);
  EXPECT_EQ(Failures, 0);
}

// A word of Text replaced by By wherever it stands alone.
String RvOrdRename(String Text, char Word, char By) {
  for (size_t P = 0; P < Text.size(); ++P)
    if (Text[P] == Word && (P == 0 || !std::isalnum(uint8_t(Text[P - 1]))) &&
        (P + 1 == Text.size() || !std::isalnum(uint8_t(Text[P + 1]))))
      Text[P] = By;
  return Text;
}

TEST(ReviewOrdinalReads, OperandsWhoseTypesChange) {
  std::vector<std::pair<String, String>> Sources;
  const char* const Exprs[] = {"a + 1", "a * 3", "a shl 3", "a shr 1", "a and 6", "a xor a",
                               "a div 2", "a mod 3", "-a", "not a", "a + a * 2", "(a + 1) * (a - 1)",
                               "a + 2147483647", "a * 5000000000", "(a shl 31) shr 31", "a - 1.5"};
  const char* const Args[] = {"5", "5000000000", "True", "2.5", "-2147483647 - 1", "'7'", "7"};
  for (const char* E : Exprs)
    for (size_t Last = 0; Last < std::size(Args); ++Last) {
      // One routine called with values of changing types, its last
      // result the outcome.
      String Calls;
      for (size_t A = 0; A < Last; ++A) Calls += String("  Sink := f(") + Args[A] + ");\n";
      Sources.emplace_back(String("f(a) = ") + E + " after " + IntToStr(Integer(Last)) + " calls",
                           String("unit T;\nvar Sink: Variant;\nfunction f(a: Variant): Variant;\nbegin\n"
                                  "  Result := ") + E + ";\nend;\nfunction main: Variant;\nbegin\n" + Calls +
                               "  Result := f(" + Args[Last] + ");\nend;\nend.");
      // A local whose type changes from one pass to the next.
      Sources.emplace_back(String("x := ") + RvOrdRename(E, 'a', 'y') + " at pass " + IntToStr(Integer(Last)),
                           String("unit T;\nfunction main: Variant;\nvar x, y: Variant; n: Integer;\n"
                                  "begin\n  for n := 0 to ") + IntToStr(Integer(Last)) +
                               " do begin\n    case n of 0: y := 3; 1: y := 3000000000; 2: y := 1.5; "
                               "3: y := 7; 4: y := False; 5: y := -9223372036854775807; 6: y := 'x'; end;\n"
                               "    x := " + RvOrdRename(E, 'a', 'y') + ";\n  end;\n  Result := x;\nend;\nend.");
    }
  // A local growing past 32 bits and back, untyped, Int64 and Integer.
  for (const char* Decl : {"Variant", "Int64", "Integer"})
    for (int Passes : {5, 19, 20, 21, 40})
      Sources.emplace_back(String("grow ") + Decl + " " + IntToStr(Passes),
                           String("unit T;\nfunction main: Variant;\nvar x: ") + Decl +
                               "; n: Integer;\nbegin\n  x := 3;\n  for n := 1 to " + IntToStr(Passes) +
                               " do begin\n    x := x * 3 + (x shr 2) - (x and 5);\n"
                               "    if n mod 8 = 0 then x := x div 1000;\n  end;\n  Result := x;\nend;\nend.");
  RvOrdAgree(Sources);
}

TEST(ReviewOrdinalReads, CallsInsideOperatorTrees) {
  // The unit's h and G changed by a call between the operand reads:
  // every read sees what the token reader sees.
  const char* const Exprs[] = {
      "h + Bump(1)", "Bump(1) + h", "(h shl 1) xor Bump(2)", "h * 2 + Bump(3) * h",
      "G + Bump(1)", "Bump(1) - G", "G div Bump(5)", "(G + 1) and Bump(1)",
      "h + Grow(1)", "Grow(1) + h", "G * Grow(2) + G", "(h + G) mod Grow(7)",
  };
  std::vector<std::pair<String, String>> Sources;
  for (const char* E : Exprs)
    for (const char* Tail : {"Result := Sink", "Result := h", "Result := G"})
      Sources.emplace_back(String(E) + "; " + Tail,
                           String("unit T;\nvar h: Int64; G: Integer; Sink: Variant;\n"
                                  "function Bump(n: Integer): Integer;\nbegin\n  h := h * 3 + n; G := G + n; "
                                  "Result := n;\nend;\n"
                                  "function Grow(n: Integer): Int64;\nbegin\n  h := h + 5000000000; "
                                  "G := G div 2; Result := h + n;\nend;\n"
                                  "function main: Variant;\nvar n: Integer;\nbegin\n"
                                  "  h := 7; G := 2147483000;\n  for n := 1 to 3 do\n    Sink := ") +
                               E + ";\n  " + Tail + ";\nend;\nend.");
  RvOrdAgree(Sources);
}

TEST(ReviewOrdinalReads, FieldsOfElementsChangedUnderTheRead) {
  const char* const Bodies[] = {
      // The element replaced, the array shortened or lengthened by a call
      // within the expression that reads a field of it.
      "Result := U[1].x + Swap(1)", "Result := Swap(1) + U[1].x", "Result := U[1].x + Swap(1) + U[1].x",
      "Result := U[2].x + Cut(1) + U[0].x", "Result := U[Cut(2)].x", "Result := U[2].x + Cut(1) + U[2].x",
      "Result := U[1].P.y * Swap(1) + U[1].P.y", "Result := U[2].P.y + Cut(1) + U[2].P.y",
      "Result := U[1].x + Longer(2) + U[4].x", "Result := U[k].x + Longer(2) + U[k + 2].P.y",
      "Result := (U[1].x shl Swap(1)) xor U[1].x",
      // Elements of empty arrays, outside the bounds, indexes of other types.
      "SetLength(L, 0); Result := L[0].x", "SetLength(U, 0); Result := U[0].P.y", "Result := L[-1].x",
      "Result := U[3].P.y", "Result := L[k + 2].x", "b := 1; Result := L[b].x", "Result := L[True].x",
      "Result := L[5000000000 - 4999999999].x", "Result := L[Cut(0)].x", "Result := U[Cut(0)].x",
      // A nested record replaced, then read through the element.
      "L[1].P := L[0].P; L[0].P.y := 99; Result := L[1].P.y + L[0].P.y",
      "U[1] := L[2]; L[2].x := 77; Result := U[1].x + L[2].x",
  };
  std::vector<std::pair<String, String>> Sources;
  for (const char* Body : Bodies)
    Sources.emplace_back(Body, String("unit T;\ntype\n  TQ = record y: Integer; end;\n"
                                      "type\n  TP = record x: Integer; P: TQ; end;\n"
                                      "var U: array of TP; One: TP;\n"
                                      "function Swap(n: Integer): Integer;\nbegin\n  One.x := One.x + 500; "
                                      "One.P.y := 600; U[n] := One; Result := n;\nend;\n"
                                      "function Cut(n: Integer): Integer;\nbegin\n  SetLength(U, n); Result := 0;\nend;\n"
                                      "function Longer(n: Integer): Integer;\nbegin\n  SetLength(U, 5); "
                                      "U[4].x := 44; U[3].P.y := 33; Result := n;\nend;\n"
                                      "function main: Variant;\nvar L: array of TP; i, k: Integer; b: Byte;\n"
                                      "begin\n  SetLength(L, 3); SetLength(U, 3); One.x := 100; One.P.y := 200;\n"
                                      "  for i := 0 to 2 do begin L[i].x := i * 10 + 1; L[i].P.y := i * 10 + 2; "
                                      "U[i].x := i * 10 + 3; U[i].P.y := i * 10 + 4; end;\n"
                                      "  for k := 1 to 2 do begin\n    ") +
                                   Body + ";\n  end;\nend;\nend.");
  RvOrdAgree(Sources);
}

TEST(ReviewOrdinalReads, OneFieldReadOverRecordsOfTwoTypes) {
  // The same code reads a field of records of two types held in one
  // array, one type lacking the field, in either order.
  std::vector<std::pair<String, String>> Sources;
  for (const char* Field : {"x", "z", "w"})
    for (const char* Order : {"0 to 1", "1 downto 0"})
      for (const char* Where : {"M", "Q"})
        for (const char* Use : {"Result := Result + %s", "Result := %s", "s := s + (%s shl 1)"}) {
          String Line = Use;
          Line.replace(Line.find("%s"), 2, String(Where) + "[k]." + Field);
          Sources.emplace_back(Line + " for k := " + Order,
                               String("unit T;\ntype\n  TA = record x: Integer; z: Int64; end;\n"
                                      "type\n  TB = record w: Double; x: Int64; end;\n"
                                      "var A: TA; B: TB; M: array [0..1] of Variant;\n"
                                      "function main: Variant;\nvar k, n: Integer; s: Int64; "
                                      "Q: array [0..1] of Variant;\nbegin\n"
                                      "  A.x := 5; A.z := 6000000000; B.w := 1.5; B.x := 7000000000;\n"
                                      "  M[0] := A; M[1] := B; Q[0] := A; Q[1] := B; Result := 0; s := 0;\n"
                                      "  for n := 1 to 2 do\n    for k := ") +
                                   Order + " do\n      " + Line + ";\n  if s <> 0 then Result := s;\nend;\nend.");
        }
  // A local holding records of either type, and an element of an array
  // of one type given a record of the other.
  for (const char* Field : {"x", "z", "w"})
    for (const char* First : {"A", "B"})
      for (const char* Use : {"Result := r.%s + 1", "s := s xor (r.%s shl 2)", "Result := E[1].%s + E[0].%s"}) {
        String Line = Use;
        for (size_t P = Line.find("%s"); P != String::npos; P = Line.find("%s")) Line.replace(P, 2, Field);
        const String Second = String(First) == "A" ? "B" : "A";
        Sources.emplace_back(Line + ", " + First + " first",
                             String("unit T;\ntype\n  TA = record x: Integer; z: Int64; end;\n"
                                    "type\n  TB = record w: Double; x: Int64; end;\n"
                                    "var A: TA; B: TB;\n"
                                    "function main: Variant;\nvar n: Integer; s: Int64; r: Variant; "
                                    "E: array [0..1] of TA;\nbegin\n"
                                    "  A.x := 5; A.z := 6000000000; B.w := 1.5; B.x := 7000000000; s := 0;\n"
                                    "  E[0].x := 1;\n  for n := 1 to 4 do begin\n"
                                    "    r := 0;\n    if n mod 2 = 1 then r := ") + First + " else r := " + Second +
                                 ";\n    if n = 3 then E[1] := " + Second + ";\n    " + Line +
                                 ";\n  end;\n  if s <> 0 then Result := s;\nend;\nend.");
      }
  RvOrdAgree(Sources);
}

}  // namespace
