/*
 * Evaluates short sources, mostly bare expressions, and checks either the resulting Variant's type
 * and value or the error's code, names and position. Most tests go through the Eval and ErrorOf
 * helpers with one source per call. The object comparison instead reuses one program whose hook
 * answers two names, and the last test drives the expression class by hand through its parsing and
 * evaluating steps.
 */
#include "Helpers.h"

using namespace kxtest;

namespace {
struct TExprCase {
  const char* Source;
  Variant Expected;
};
}  // namespace

TEST(Expression, PrecedenceAndAssociativity) {
  const TExprCase Cases[] = {
      {"1 + 2 * 3", 7},
      {"10 - 4 - 3", 3},
      {"2 * 3 mod 4", 2},
      {"- 2 * 3", -6},
      {"-(2)", -2},
      {"5 - -3", 8},
      {"+5", 5},
      {"(1 + 2) * 3", 9},
      {"7 div 2", 3},
      {"7 mod 2", 1},
      {"7 / 2", 3.5},
      {"1 shl 4", 16},
      {"256 shr 4", 16},
      {"$FF + 1", 256},
      {"1.5 * 2", 3.0},
      {"not true and false", false},
      {"not false and true", true},
      {"true or false and false", true},
      {"2 + 3 = 5", true},
      {"1 < 2 = true", true},
      {"1 = 1 >= true", true},
      {"1 xor 3 = 2", true},
      {"6 and 3", 2},
      {"6 or 3", 7},
      {"3 > 2", true},
      {"2 <> 2", false},
      {"2 >= 3", false},
      {"'a' + 'b'", "ab"},
      {"'it''s'", "it's"},
      {"#65 + 'b'", "Ab"},
      {"''", ""},
  };
  for (const TExprCase& C : Cases) {
    Variant V = Eval(C.Source);
    // The type is compared apart from the value, so 1.5 * 2 must come back with the type of 3.0
    // and not merely equal it.
    EXPECT_EQ(VarType(V), VarType(C.Expected)) << C.Source;
    EXPECT_TRUE(V == C.Expected) << C.Source << " gave " << VarToStr(V);
  }
}

TEST(Expression, SetConstructors) {
  Variant V = Eval("[1, 2]");
  EXPECT_EQ(VarType(V), varSet());
  // A set reads back as a bit mask: elements 1 and 2 give 2 + 4 = 6.
  EXPECT_EQ(V2S(V), 6);
  EXPECT_EQ(V2S(Eval("[]")), 0);
  // Set arithmetic keeps the set type.
  EXPECT_EQ(V2S(Eval("[1] + [2]")), 6);
  // Only element 3 remains, so the mask is 1 shl 3 = 8.
  EXPECT_EQ(V2S(Eval("[1, 3] - [1]")), 8);
  EXPECT_EQ(Eval("[1, 2] = [2, 1]").AsBoolean(), true);
  // Names contribute one bit each.
  Variant W = Eval(R"(
    unit U;
    const one = 1; two = 2;
    function main: Variant;
    begin
      Result := [one, two];
    end;
    end.)");
  EXPECT_EQ(V2S(W), 6);
}

TEST(Expression, Errors) {
  struct {
    const char* Source;
    Integer Code;
    const char* Name;
  } Cases[] = {
      {"'a' 'b'", 110, ""},
      {"#13#10", 110, ""},
      {"1 +", 103, "Expression"},
      {"(1 + 2", 103, "')'"},
      {"nothing_here", 104, "nothing_here"},
      {"1 + 'x'", 53, ""},
      {"[1, 'a']", 103, "']'"},
  };
  for (auto& C : Cases) {
    TErrorResult R = ErrorOf(C.Source);
    EXPECT_EQ(R.Code, C.Code) << C.Source;
    EXPECT_EQ(R.Name, C.Name) << C.Source;
  }
  TErrorResult R = ErrorOf("1 +");
  EXPECT_EQ(R.Name2, RsEInterpreter304);
  R = ErrorOf("(1 + 2;");
  EXPECT_EQ(R.Name2, "';'");
  // Positions count from zero: the ';' is the seventh character, hence 6. Name holds what was
  // expected and Name2 what stood there.
  EXPECT_EQ(R.Pos, 6);
}

TEST(Expression, ValueStackOverflowIsReported) {
  String Long = "1";
  // Makes 400 additions in one chain, more pending values than the stack can hold.
  for (int I = 0; I < 400; ++I) Long += " + 1";
  EXPECT_EQ(ErrorOf(Long).Code, 8);
  EXPECT_EQ(Eval("1 + 1 + 1 + 1").AsInteger(), 4);
}

TEST(Expression, ComparingObjectsComparesIdentity) {
  TComponent A(nullptr), B(nullptr);
  TKxInterpreterProgram P(nullptr);
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& Value, TKxInterpreterArgs&, bool& Done) {
        // The comma keeps both assignments under the if, so Done is set only for a name that
        // matched.
        if (Cmp(Name, "A")) Value = O2V(&A), Done = true;
        if (Cmp(Name, "B")) Value = O2V(&B), Done = true;
      }));
  auto Run = [&](const char* Source) {
    P.SetSource(Source);
    P.Run();
    return P.Value().AsBoolean();
  };
  EXPECT_TRUE(Run("A = A"));
  EXPECT_FALSE(Run("A = B"));
  EXPECT_TRUE(Run("A <> B"));
  EXPECT_FALSE(Run("A = nil"));
  EXPECT_TRUE(Run("nil = nil"));
}

TEST(Expression, PreParsedTokens) {
  TKxInterpreterExpression E(nullptr);
  E.SetSource("((1 + 2) * 3 - 4 = 5) and ('ab' + 'c' = 'abc')");
  E.Parse();
  // Evaluating by hand needs Init and then NextToken, so that Expression1 starts with a current
  // token.
  E.Init();
  E.NextToken();
  Variant V;
  E.Expression1(V);
  EXPECT_EQ(V.AsBoolean(), true);
  // The same object takes a new source, this time through Run: 5.0 + 16 = 21.
  E.SetSource("2.5 * 2 + $10");
  E.Parse();
  E.Run();
  EXPECT_EQ(E.Value().AsDouble(), 21.0);
}
