// The formula parser: results, failures, syntax error codes and positions,
// the variable event, and the component in a form file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../formfiles/FormStreamSupport.h"
#include "KxVekTreeView.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// A parser whose variables are x = 4 and y_2 = 0.5; it records the names
// asked for and the error codes reported.
struct TFormulaRig {
  TKxMathParser P{nullptr};
  std::vector<String> Asked;
  std::vector<Integer> Errors;
  // Both handlers capture this, so a rig must stay where it was built: a copy's parser would still
  // write into the first rig's lists.
  TFormulaRig() {
    P.OnGetVar = [this](TObject*, String Name, Extended& Value, bool& Found) {
      // Recorded before the name is compared, so unknown names are listed too. Found is set only
      // on a match and otherwise stays as the parser passed it.
      Asked.push_back(Name);
      if (Name == "x" || Name == "X") { Value = 4; Found = true; }
      if (Name == "y_2") { Value = 0.5L; Found = true; }
    };
    P.OnParseError = [this](TObject*, Integer Code) { Errors.push_back(Code); };
  }
  // One rig runs whole tables, so the lists are emptied first. The parser itself is not replaced,
  // which also shows that no failure or error code survives into the next formula.
  void Run(const String& F) {
    Asked.clear();
    Errors.clear();
    P.SetParseString(F);
    P.Parse();
  }
};

// The rows fix how operators bind. Powers group from the right, so "2^3^2" is 2^9 = 512; a leading
// minus binds tighter than the power, so "-2^2" is 4. MOD ranks with * and / from the left: "7 MOD
// 4*2" is 3*2 = 6.
TEST(MathParserTest, ResultsInExtendedPrecision) {
  struct {
    const char* Formula;
    long double Want;
  } Cases[] = {
      {"1+2*3", 7},           {"2^3^2", 512},         {"2^-1", 0.5L},        {"-2^2", 4},
      {"-2^3", -8},           {"(-8)^(1/1)", -8},     {"0^2", 0},            {"0^0", 1},
      {"7 MOD 3 MOD 2", 1},   {"10 MOD -3", 1},       {"-10 MOD 3", -1},     {"7 MOD 4*2", 6},
      {"2*7 MOD 4", 2},       {"9/3 mod 2", 1},       {"7 MOD 2^2", 3},      {"2.5 MOD 2", 0},
      {"3.5 MOD 3", 1},       {"SQRT(16)+abs(-3)", 7}, {"round(2.5)", 2},    {"round(3.5)", 4},
      {"round(-2.5)", -2},    {"trunc(-2.7)", -2},    {".5+2", 2.5L},        {"1e3+1", 1001},
      {"1E+2", 100},          {"1e-2", 0.01L},        {"x*2", 8},            {"X*2", 8},
      {"y_2*x", 2},           {"sqr(3)", 9},          {"exp(0)", 1},         {"ln(exp(2))", 2},
      {"cos(0)+sin(0)", 1},   {"atan(1)*4", 3.14159265358979323846264338327950288L},
      {"8-3-2", 3},           {"8/4/2", 1},           {"((((((((((((1))))))))))))", 1},
      {"  1 +   2 ", 3},      {"0.1+0.2", 0.3L},      {"1.+2", 3},           {"007", 7},
  };
  TFormulaRig R;
  // MOD rounds its operands to whole numbers first, halves going to the even neighbour: "2.5 MOD
  // 2" is 2 MOD 2 = 0, but "3.5 MOD 3" is 4 MOD 3 = 1. The sign follows the left operand, so "-10
  // MOD 3" is -1.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Formula);
    R.Run(C.Formula);
    EXPECT_FALSE(R.P.Failed());
    EXPECT_EQ(R.P.SyntaxError(), 0);
    // Within a few units of the last place of an 80-bit number.
    EXPECT_NEAR(double(R.P.ResultValue() - C.Want), 0.0, double(std::fabs(C.Want) * 4e-19L + 1e-4000L));
    EXPECT_TRUE(R.Errors.empty());
  }
  R.Run("0.1+0.2");
  // The double 0.3 is about 1e-17 away from the long double value, so equality would mean that
  // precision was lost on the way.
  EXPECT_NE(R.P.ResultValue(), 0.3);  // computed in long double, not double
  R.Run("X*2");
  EXPECT_EQ(R.Asked, std::vector<String>{"X"});  // as written
}

TEST(MathParserTest, ArithmeticFailuresMarkTheResultWithoutAnEvent) {
  // Several rows lie just past a limit: exp overflows an 80-bit number a little above 11356, and
  // sqr(1e2467) would be 1e4934, where the largest is near 1.2e4932. "5 MOD 0.4" fails because 0.4
  // rounds to 0.
  const char* Cases[] = {"1/0",        "ln(0)",       "ln(-1)",      "sqrt(-1)",    "5 MOD 0.4",  "(-2)^0.5",
                         "0^-1",       "2^20000",     "exp(11357)",  "round(2e9)",  "trunc(-2e9)", "sin(1e19)",
                         "sqr(1e2467)", "1e4000*1e4000", "!",         "1+!",         "1/0+2*3"};
  TFormulaRig R;
  for (const char* F : Cases) {
    SCOPED_TRACE(F);
    R.Run(F);
    EXPECT_TRUE(R.P.Failed());
    // A failed formula reads as 0, just like a genuine 0 from "0^2", so only Failed tells them
    // apart. In "1/0+2*3" the valid second half must not clear the mark.
    EXPECT_EQ(R.P.ResultValue(), 0);
    EXPECT_EQ(R.P.SyntaxError(), 0);
    EXPECT_TRUE(R.Errors.empty());
  }
  // A syntax error after an arithmetic one is still found and reported.
  R.Run("1/0+");
  EXPECT_EQ(R.Errors, std::vector<Integer>{3});
}

// Positions count from 1 and point at the token that does not fit, or one past the end when
// something is missing: "(1" lacks its bracket at 3. Twelve nested brackets still parse and
// thirteen give code 1, but so do four brackets with a sum pending at each level.
TEST(MathParserTest, SyntaxErrorsGiveTheirCodeAndTheOffendingToken) {
  struct {
    const char* Formula;
    Integer Code;
    Integer Pos;
  } Cases[] = {
      {"--5", 3, 2},       {"", 3, 1},          {"1+", 3, 3},          {"1.5.3", 4, 4},    {"3 y", 4, 3},
      {"(1", 6, 3},        {"1)", 4, 2},        {"sin 1", 5, 5},       {"2 3", 4, 3},      {"1+*2", 3, 3},
      {"1\t+1", 4, 2},     {"1 # 2", 4, 3},     {"1e+", 7, 1},         {"2+1e9999", 7, 3}, {"abs(1", 6, 6},
      {"1!", 4, 2},        {"-!", 3, 2},        {"(((((((((((((1)))))))))))))", 1, 15},
      {"1+(1+(1+(1+(1+1)))))", 1, 15},
  };
  TFormulaRig R;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Formula);
    R.Run(C.Formula);
    EXPECT_TRUE(R.P.Failed());
    EXPECT_EQ(R.P.ResultValue(), 0);
    EXPECT_EQ(R.P.SyntaxError(), C.Code);
    EXPECT_EQ(R.P.ScanPos(), C.Pos);
    EXPECT_EQ(R.Errors, std::vector<Integer>{C.Code});
  }
  // Positions beyond what 16 bits count.
  R.Run(String(70000, ' ') + "(1");
  EXPECT_EQ(R.P.SyntaxError(), 6);
  // The bracket stands at 70001, the digit at 70002, and the missing bracket is noticed at 70003.
  EXPECT_EQ(R.P.ScanPos(), 70003);
  R.Run(String(70000, ' ') + "1+2");
  EXPECT_FALSE(R.P.Failed());
  EXPECT_EQ(R.P.ResultValue(), 3);
}

TEST(MathParserTest, HugeAndLongNumbers) {
  TFormulaRig R;
  R.Run(String(200, '9'));  // longer than the 80 characters a number may have
  EXPECT_FALSE(R.P.Failed());
  // Two hundred nines are almost 1e200, so the quotient is 1 only if the digits past the eightieth
  // still count towards the size.
  EXPECT_NEAR(double(R.P.ResultValue() / 1e200L), 1.0, 1e-15);
  R.Run(String(6000, '9'));
  // Around 1e6000 is more than a long double holds, and this is a syntax error with its own code,
  // unlike an overflow during calculation.
  EXPECT_EQ(R.P.SyntaxError(), 7);
  R.Run("1e12345");  // four exponent digits are taken, the 5 is a second number
  EXPECT_EQ(R.P.SyntaxError(), 4);
}

TEST(MathParserTest, WithoutAVariableHandlerIdentifiersAreBad) {
  TKxMathParser P(nullptr);
  P.SetParseString("x+1");
  P.Parse();
  EXPECT_TRUE(P.Failed());
  // The same code as for a missing operand: a name nobody resolves does not count as a value.
  EXPECT_EQ(P.SyntaxError(), 3);
}

TEST(MathParserTest, AHandlerThatFreesTheParserEndsTheParse) {
  auto* P = new TKxMathParser(nullptr);
  int Calls = 0;
  P->OnGetVar = [&](TObject* Sender, String, Extended&, bool&) {
    ++Calls;
    // The handler destroys the parser while Parse is still running, so Parse may not touch a
    // member once the event returns. The single call shows that "y" is never asked for.
    delete static_cast<TKxMathParser*>(Sender);
  };
  P->SetParseString("x+y");
  P->Parse();
  EXPECT_EQ(Calls, 1);
  auto* Q = new TKxMathParser(nullptr);
  // The same rule for the error event, set off here by the unclosed bracket. The handler does the
  // deleting, so the test must not delete Q itself.
  Q->OnParseError = [&](TObject* Sender, Integer) { delete static_cast<TKxMathParser*>(Sender); };
  Q->SetParseString("(1");
  Q->Parse();
}

class TFormulaHostForm : public TForm {
  VCL_DECLARE_CLASS(TFormulaHostForm, TForm)
 public:
  using TForm::TForm;
  // The value is the length of the name, so "abc" is 3 and the result shows that the name arrived
  // whole.
  void ParserGetVar(TObject*, String Name, Extended& Value, bool& Found) {
    Value = Name.size();
    Found = true;
  }
  void ParserError(TObject*, Integer Code) { LastError = Code; }
  Integer LastError = 0;
};
// The form file stores an event as a method name, so both handlers are published under the names
// that Bind is given below.
VCL_CLASS_EX(TFormulaHostForm, TForm, &DefaultFactory<TFormulaHostForm>, {
  Published<TFormulaHostForm>(Rec)
      .Method<&TFormulaHostForm::ParserGetVar>("ParserGetVar")
      .Method<&TFormulaHostForm::ParserError>("ParserError");
})

TEST(MathParserTest, PublishedPropertiesAndAFormFile) {
  TKxMathParser Fresh(nullptr);
  EXPECT_EQ(Fresh.GetParseString(), "");
  for (const char* Name : {"ParseString", "OnGetVar", "OnParseError"}) EXPECT_NE(GetPropInfo(&Fresh, Name), nullptr) << Name;
  RegisterClasses({TKxMathParser::StaticClass(), TFormulaHostForm::StaticClass()});
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    std::unique_ptr<TFormulaHostForm> F(CreateNewForm<TFormulaHostForm>(nullptr));
    auto* P = new TKxMathParser(F.get());
    P->SetName("Calc");
    P->SetParseString("abc*2+(1");
    P->OnGetVar = TGetVarEvent::Bind<&TFormulaHostForm::ParserGetVar>(F.get(), "ParserGetVar");
    P->OnParseError = TParseErrorEvent::Bind<&TFormulaHostForm::ParserError>(F.get(), "ParserError");
    // Writes the form and reads it into a new one; everything checked from here on belongs to the
    // copy.
    auto Copy = formfiles::ReadBack<TFormulaHostForm>(F.get(), AsText);
    auto* Q = dynamic_cast<TKxMathParser*>(Copy->FindComponent("Calc"));
    ASSERT_NE(Q, nullptr);
    EXPECT_EQ(Q->GetParseString(), "abc*2+(1");
    Q->Parse();
    // The code must arrive in Copy, not in F: the stored handler names are bound to the form that
    // was read. The formula lacks its closing bracket, hence 6.
    EXPECT_EQ(Copy->LastError, 6);
    Q->SetParseString("abc*2");
    Q->Parse();
    // Three letters times 2 make 6, so the restored variable event works as well.
    EXPECT_EQ(Q->ResultValue(), 6);
  }
}

}  // namespace
