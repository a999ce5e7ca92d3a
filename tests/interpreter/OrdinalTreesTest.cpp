// Trees of integer operators over Int64s and Integers read from locals,
// literals, elements and record fields, and record fields of array
// elements read and written, in compiled bodies: the value, its type and
// the errors the token reader gives.
#include <gtest/gtest.h>

#include "Helpers.h"

namespace {
using namespace kxtest;

// Runs Source in P: the value as text with its Variant type, or the error.
String OrdTreeOutcome(TKxInterpreterProgram& P, const String& Source) {
  const String Text = OutcomeOf(P, Source);
  if (Text.rfind("error ", 0) == 0) return Text;
  return Text + " " + IntToStr(VarType(P.Value()));
}

// Each source token-read and twice compiled (the second run finds what the
// first kept): the same outcome each time. The token reader's outcomes.
std::vector<String> OrdTreeAgree(const std::vector<std::pair<String, String>>& Sources) {
  std::vector<String> Outcomes;
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  for (const auto& [Name, Source] : Sources) {
    const String Want = OrdTreeOutcome(Read, Source);
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(OrdTreeOutcome(Compiled, Source), Want) << Name << ", run " << Run;
    Outcomes.push_back(Want);
  }
  return Outcomes;
}

TEST(OrdinalTrees, NestedOperatorsAgreeWithTheTokenReader) {
  // h: Int64 starting past 32 bits, i counts 1 to 3, D[] and P.x Integers.
  const char* const Exprs[] = {
      "(h * 31 + (h shr 7)) and 1099511627775",
      "h xor ((h shl 5) and 1099511627775)",
      "h xor D[i]",
      "(h + P.x) * 3 - (D[i] shl 40)",          // an Integer shifted: 32 bits
      "i * 2000000000 + h",                      // Integers overflow into an Int64
      "(i + 2147483647) * 2 - 1",
      "(h - h) + 2147483647 + 1",                // Int64 operands stay Int64
      "h mod -1 + (h and not 0)",
      "((h shr 60) or 5) - 9223372036854775807",
      "i + i * 3 xor 7 shl 2",                   // Integers only
      "(h shl 63) div -1",                       // the smallest Int64 div -1
      "h * h * h",                               // past the Int64 range
      "(h div (i - i)) + 1",                     // a zero divisor
      "(h mod (D[i] - D[i])) xor 1",
      "h + 1.5",
      "(h and 7) + 'x'",
  };
  std::vector<std::pair<String, String>> Sources;
  for (const char* E : Exprs) {
    // Into an Int64, into an untyped Result, and as the right side of a
    // comparison.
    for (const char* Use : {"h := %s; Result := h", "Result := %s",
                            "if %s > 0 then Result := 1 else Result := 0"}) {
      String Line = Use;
      Line.replace(Line.find("%s"), 2, E);
      Sources.emplace_back(Line, String("unit T;\ntype TP = record x: Integer; end;\n"
                                        "var D: array [0..3] of Integer; P: TP;\n"
                                        "function main: Variant;\nvar h: Int64; i: Integer;\n"
                                        "begin\n  h := 5000000000; P.x := -3;\n"
                                        "  for i := 0 to 3 do D[i] := i * 1000 + 7;\n"
                                        "  for i := 1 to 3 do begin\n    ") +
                                     Line + ";\n  end;\nend;\nend.");
    }
  }
  const std::vector<String> Outcomes = OrdTreeAgree(Sources);
  // A few pinned, so that both ways going wrong alike shows too.
  EXPECT_EQ(Outcomes[1 * 3], "612107530752 " + IntToStr(varInt64));
  EXPECT_EQ(Outcomes[6 * 3 + 1], "2147483648 " + IntToStr(varInt64));
  EXPECT_EQ(Outcomes[9 * 3 + 1], "16 " + IntToStr(varInteger));
  EXPECT_EQ(Outcomes[11 * 3].rfind("error ", 0), 0u) << Outcomes[11 * 3];
  EXPECT_NE(Outcomes[12 * 3].find("Division by zero"), String::npos) << Outcomes[12 * 3];
}

TEST(OrdinalTrees, FieldsOfElementsAgreeWithTheTokenReader) {
  const char* const Bodies[] = {
      "ps[i].x := ps[i].x + ps[i].y; Result := ps[i].x",
      "ps[i mod 3 + 1].y := ps[i].x * 2; Result := ps[2].y",
      "ps[k[i]].x := ps[k[i]].x - 1; Result := ps[k[i]].x",  // the index an element
      "Result := ps[i + 1].x",                               // past the last element
      "Result := ps[i - 1].y",                               // before the first
      "Result := ps[1.5].x",                                 // no ordinal index
      "Result := ps['a'].x",
      "B[i].P.X := B[i].P.X + B[i].V.X; Result := B[i].P.X",  // nested records
      "B[i].V.X := -B[i].V.X; Result := B[i].V.X + B[1].P.X",
      "if (ps[i].x < 0) or (ps[i].y > 4) then Result := ps[i].y else Result := -ps[i].x",
  };
  std::vector<std::pair<String, String>> Sources;
  for (const char* Body : Bodies)
    Sources.emplace_back(Body, String("unit T;\ntype\n  TP = record x, y: Integer; end;\n"
                                      "type\n  TB = record P: TP; V: TP; end;\n"
                                      "var ps: array [1..3] of TP; B: array [0..3] of TB;\n"
                                      "  k: array [1..3] of Integer;\n"
                                      "function main: Variant;\nvar i: Integer;\nbegin\n"
                                      "  for i := 1 to 3 do begin ps[i].x := i * 7 - 10; ps[i].y := i; "
                                      "k[i] := 4 - i; B[i].P.X := i; B[i].V.X := i - 5; end;\n"
                                      "  for i := 1 to 3 do begin\n    ") +
                                   Body + ";\n  end;\nend;\nend.");
  const std::vector<String> Outcomes = OrdTreeAgree(Sources);
  EXPECT_EQ(Outcomes[0], "14 " + IntToStr(varInteger));
  EXPECT_EQ(Outcomes[3].rfind("error ", 0), 0u) << Outcomes[3];
  EXPECT_EQ(Outcomes[7], "1 " + IntToStr(varInteger));
}

}  // namespace
