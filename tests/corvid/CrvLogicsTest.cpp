// Logic flows: substitution, rules, variants, successors and the ends of a
// run (an empty flow, a loop).
#include <gtest/gtest.h>

#include "../platform/FormTextSupport.h"
#include "KxcLogics.h"

using namespace kx;

namespace {

struct CrvLogics : ::testing::Test {
  TKxcLogicProducer P{nullptr};
  TKxcLogics* L = P.GetLogics();
  TKxcLogicElement* Step(const String& Expr, TLogicRule Rule, const String& Value, const String& T,
                         const String& F) {
    TKxcLogicElement* E = L->Add();
    E->SetExpression(Expr);
    E->SetRule(Rule);
    E->SetValue(Value);
    E->SetTrueResult(T);
    E->SetFalseResult(F);
    E->Loaded();
    return E;
  }
};

TEST_F(CrvLogics, ElementDefaults) {
  TKxcLogicElement* E = L->Add();
  EXPECT_EQ(E->GetNextElementID(), -1);
  EXPECT_EQ(E->GetNextFalseElementID(), -1);
  EXPECT_EQ(E->GetCaption(), RsStep + IntToStr(E->ID()));
  EXPECT_EQ(E->GetRule(), lrEqual);
  EXPECT_EQ(E->NextElement(), nullptr);
  EXPECT_EQ(P.GetCommentAreas()->Add()->Text, RsComments);
  EXPECT_FALSE(P.GetIgnoreSpaces());
  EXPECT_EQ(LogicRuleLabels[lrContains], RsContains);
  EXPECT_EQ(LogicRuleLabels[lrContainsIn], RsIsContainedWithin);
}

TEST_F(CrvLogics, Substitution) {
  L->ResultText = "so far";
  L->GetDictionary()->Add("City=Oslo");
  struct TCase {
    const char* In;
    const char* Out;
  } Cases[] = {
      {"<[RESULT]> in [city]", "<so far> in Oslo"},
      {"a [unknown] b", "a  b"},
      {"[Result][RESULT]", "so farso far"},
      {"open [to the end", "open "},
      {"stray ] stays", "stray ] stays"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(L->ParseExpression(C.In), C.Out) << C.In;
}

TEST_F(CrvLogics, Rules) {
  struct TCase {
    TLogicRule Rule;
    const char* Expr;
    const char* Value;
    bool Expected;
  } Cases[] = {
      {lrEqual, "abc", "abc", true},       {lrEqual, "abc", "ABC", false},
      {lrBeginWith, "abcdef", "abc", true}, {lrBeginWith, "ab", "abc", false},
      {lrEndWith, "abcdef", "def", true},   {lrEndWith, "ef", "def", false},
      // The expression holds the value / lies within it; not found is false.
      {lrContains, "xxabcxx", "abc", true}, {lrContains, "abcxx", "abc", true},
      {lrContains, "xyz", "abc", false},    {lrContainsIn, "abc", "xxabcxx", true},
      {lrContainsIn, "abc", "abcxx", true}, {lrContainsIn, "abc", "xyz", false},
      {ltNotEmpty, "a", "", true},          {ltNotEmpty, "", "", false},
  };
  for (const TCase& C : Cases) {
    L->Clear();
    Step(C.Expr, C.Rule, C.Value, "T", "F");
    L->Analyze();
    EXPECT_EQ(L->ResultText, C.Expected ? "T" : "F") << GetEnumName(TypeInfo<TLogicRule>(), C.Rule) << " "
                                                     << C.Expr << " / " << C.Value;
  }
}

TEST_F(CrvLogics, AFlowRunsAlongItsSuccessors) {
  // Greets by the time of day; the second step quotes the result so far
  // and a dictionary entry.
  L->GetDictionary()->Add("name=Ada");
  TKxcLogicElement* A = Step("[hour]", lrEqual, "morning", "Good morning", "Hello");
  TKxcLogicElement* B = Step("x", lrEqual, "x", ", [name]! ([RESULT])", "");
  TKxcLogicElement* C = Step("x", lrEqual, "y", "never", " Bye.");
  A->SetNextElement(B);
  A->SetNextFalseElement(B);
  B->SetNextElement(C);
  std::vector<String> Trace;
  L->OnTraceMessage = [&](TKxcLogics*, bool R, const String& Step, const String& Parsed, const String& Msg) {
    Trace.push_back(Msg + "|" + Parsed);
    (void)R;
    (void)Step;
  };
  L->GetDictionary()->Add("hour=morning");
  L->Analyze();
  EXPECT_EQ(L->ResultText, "Good morning, Ada! (Good morning) Bye.");
  EXPECT_EQ(L->CurrentElement, nullptr);
  EXPECT_TRUE(A->Visited() && B->Visited() && C->Visited());
  ASSERT_EQ(Trace.size(), 3u);
  EXPECT_EQ(Trace[0], A->GetCaption() + "  :  TRUE  :  Good morning|Good morning");
  EXPECT_EQ(Trace[2], C->GetCaption() + "  :  FALSE  :   Bye.| Bye.");
}

TEST_F(CrvLogics, IgnoreSpacesTrimsTheExpressionOnly) {
  Step("  yes  ", lrEqual, "yes", "T", "F");
  L->Analyze();
  EXPECT_EQ(L->ResultText, "F");
  P.SetIgnoreSpaces(true);
  L->Analyze();
  EXPECT_EQ(L->ResultText, "T");
  L->Items(0)->GetLogicVariants()->Items(0)->Value = " yes";
  L->Analyze();
  EXPECT_EQ(L->ResultText, "F") << "the value is never trimmed";
}

TEST_F(CrvLogics, TheFirstDecidingVariantWins) {
  TKxcLogicElement* E = Step("apple pie", lrContains, "", "", "");
  E->GetLogicVariants()->Clear();
  auto Add = [&](const char* V, const char* T, const char* F) {
    TKxcLogicVariant* X = E->GetLogicVariants()->Add();
    X->Value = V;
    X->TrueResult = T;
    X->FalseResult = F;
  };
  Add("pear", "", "");  // false, without a false result: the search goes on
  Add("apple", "fruit", "");
  Add("pie", "cake", "");
  L->Analyze();
  EXPECT_EQ(L->ResultText, "fruit");
  // Without a deciding variant the last one stands with its outcome.
  E->GetLogicVariants()->Clear();
  Add("pear", "", "");
  Add("plum", "plum!", "");
  Add("fig", "", "");
  L->Analyze();
  EXPECT_EQ(L->ResultText, "");
}

TEST_F(CrvLogics, EndsOfARun) {
  // An empty flow gives an empty result.
  L->ResultText = "old";
  EXPECT_NO_THROW(L->Analyze());
  EXPECT_EQ(L->ResultText, "");
  L->AnalyzeStep();
  // An element made at run time, without Loaded and so without variants,
  // runs on its own value and results.
  TKxcLogicElement* Bare = L->Add();
  Bare->SetExpression("a");
  Bare->SetValue("a");
  Bare->SetTrueResult("own");
  L->Analyze();
  EXPECT_EQ(L->ResultText, "own");
  // A loop of three does not end: the run stops with an error after the
  // step limit and keeps what it reached.
  L->Clear();
  TKxcLogicElement* A = Step("x", lrEqual, "x", "a", "");
  TKxcLogicElement* B = Step("x", lrEqual, "x", "b", "");
  TKxcLogicElement* C = Step("x", lrEqual, "x", "c", "");
  A->SetNextElement(B);
  B->SetNextElement(C);
  C->SetNextElement(A);
  EXPECT_THROW(L->Analyze(), EKxcLogicsError);
  EXPECT_EQ(L->ResultText.size(), size_t(TKxcLogics::MaxAnalyzeSteps));
  EXPECT_EQ(L->ResultText.substr(0, 6), "abcabc");
}

TEST_F(CrvLogics, AStepAfterItsElementWasDeleted) {
  TKxcLogicElement* A = Step("x", lrEqual, "x", "a", "");
  L->StartAnalyze();
  EXPECT_EQ(L->CurrentElement, A);
  delete A;
  EXPECT_EQ(L->CurrentElement, nullptr);
  L->AnalyzeStep();
  EXPECT_EQ(L->ResultText, "");
}

TEST_F(CrvLogics, ThroughAFormFile) {
  RegisterClasses({TKxcLogicProducer::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("CrvLogicForm");
  auto* Prod = new TKxcLogicProducer(F.get());
  Prod->SetName("Producer1");
  Prod->SetIgnoreSpaces(true);
  Prod->GetDictionary()->Add("who=you");
  TKxcLogics* G = Prod->GetLogics();
  TKxcLogicElement* A = G->Add();
  A->SetExpression(" [who] ");
  A->SetRule(lrBeginWith);
  A->SetValue("yo");
  A->SetTrueResult("Hi [who]");
  A->SetLeft(30);
  A->SetTop(40);
  A->SetIsFirst(true);
  TKxcLogicElement* B = G->Add();
  B->SetExpression("z");
  B->SetRule(ltNotEmpty);
  B->SetTrueResult("!");
  A->SetNextElement(B);
  A->SetNextFalseElement(B);
  TKxcLogicVariant* V = A->GetLogicVariants()->Add();
  V->Value = "yo";
  V->TrueResult = "Hi [who]";
  TKxcCommentArea* Note = Prod->GetCommentAreas()->Add();
  Note->Width = 80;
  Note->Color = clYellow;
  const String Text = formtext::TextOf(F.get());
  for (const char* Item : {"Rule = lrBeginWith", "IsFirst = True", "IgnoreSpaces = True", "who=you", "Width = 80"})
    EXPECT_NE(Text.find(Item), String::npos) << Item << "\n" << Text;
  auto R = formtext::ReadForm(Text);
  // Loading gives an element without variants one of its own value and
  // results, as B->Loaded() does here.
  B->Loaded();
  EXPECT_EQ(formtext::TextOf(R.get()), formtext::TextOf(F.get()));
  auto* RP = dynamic_cast<TKxcLogicProducer*>(R->FindComponent("Producer1"));
  ASSERT_NE(RP, nullptr);
  ASSERT_EQ(RP->GetLogics()->Count(), 2);
  EXPECT_EQ(RP->GetLogics()->Items(0)->GetRule(), lrBeginWith);
  EXPECT_EQ(RP->GetLogics()->Items(0)->GetLeft(), 30);
  EXPECT_EQ(RP->GetCommentAreas()->Items(0)->Color, clYellow);
  // B had no variants: loading gave it one of its own value and results.
  EXPECT_EQ(RP->GetLogics()->Items(1)->GetLogicVariants()->Count(), 1);
  RP->GetLogics()->Analyze();
  EXPECT_EQ(RP->GetLogics()->ResultText, "Hi you!");
}

}  // namespace
