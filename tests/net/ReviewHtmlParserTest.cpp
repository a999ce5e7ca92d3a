// The rule-based HTML parser driven the hostile way: handlers that analyse
// again or free the parser, and pages of many start tags that never close.
#include <gtest/gtest.h>

#include <memory>

#include "../platform/FormTextSupport.h"
#include "KxHtmlParser.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

// The outer text has 24 characters and the inner one 50 * 17 = 850, so a position left over from
// the inner run would lie far outside the outer text.
TEST(ReviewHtmlParserHandlers, AHandlerThatAnalysesALongerTextEndsTheOuterRunQuietly) {
  TKxHTMLParser P(nullptr);
  P.AddCondition("cell", "<td>", "</td>", 0);
  const String Outer = "<td a=1>x</td><td>y</td>";
  String Inner;
  for (int I = 0; I < 50; ++I) Inner += "<td>zzzzzzzz</td>";
  std::vector<String> Seen;
  bool Nested = false;
  P.OnKeyFoundEx = TKxKeyFoundExEvent(
      [&](TObject*, const String&, const String& Results, const String&, const TTagInfo&, TStrings*) {
        Seen.push_back(Results);
        if (!Nested) {
          // Set before the nested call, because the inner run raises this same event; otherwise
          // each match would start another analysis without end.
          Nested = true;
          P.AnalyseString(Inner);
        }
      });
  EXPECT_NO_THROW(P.AnalyseString(Outer));
  // Every reported text belongs to the text it was reported for.
  for (const String& S : Seen) EXPECT_TRUE(S == "x" || S == "y" || S == "zzzzzzzz") << S;
}

TEST(ReviewHtmlParserHandlers, AHandlerMayFreeTheParser) {
  // A raw pointer, because the handler deletes the parser; the test must not delete it again.
  auto* P = new TKxHTMLParser(nullptr);
  P->AddCondition("a", "<a>", "</a>", 0);
  P->AddCondition("b", "<b", ">", 0);
  Integer Calls = 0;
  P->OnKeyFound = TKxKeyFoundEvent([&](TObject*, const String&, const String&, const String&) {
    // Counting comes before the delete, since the parser holds this handler in its own OnKeyFound.
    ++Calls;
    delete P;
  });
  // The text offers three matches, two for rule "a" and one for rule "b". The first event deletes
  // the parser, so neither the same rule nor the next one may report anything more.
  P->AnalyseString("<a>1</a><b x><a>2</a>");
  EXPECT_EQ(Calls, 1) << "no event after the parser is gone";
}

TEST(ReviewHtmlParserCost, MatchesWithoutAnEndTagOrClosingBracketAreAllFound) {
  // Many start tags and no end tag, for a plain and a closed start tag (the
  // cost against a smaller page: bench/HtmlParserBench.cpp).
  auto Run = [](const String& StartTag, Integer N) {
    String Page;
    Page.reserve(size_t(N) * 4);
    for (Integer I = 0; I < N; ++I) Page += "<td ";
    TKxHTMLParser P(nullptr);
    P.AddCondition("cell", StartTag, "</td>", 0);
    // The page contains no line break, so this rule never finds its end text either.
    P.AddCondition("line", "<td", "\n", 3);
    Integer Matches = 0;
    P.OnKeyFoundEx = TKxKeyFoundExEvent(
        [&](TObject*, const String&, const String&, const String&, const TTagInfo&, TStrings*) { ++Matches; });
    P.AnalyseString(Page);
    // Each of the N start tags counts once per rule: 2000 tags give 4000 matches, 40000 give
    // 80000. This also holds for "<td>", although the page has no closing bracket.
    EXPECT_EQ(Matches, 2 * N);
  };
  for (const char* Tag : {"<td", "<td>"}) {
    SCOPED_TRACE(Tag);
    Run(Tag, 2000);
    Run(Tag, 40000);
  }
}

TEST(ReviewHtmlParserFormFiles, ADamagedRuleTextStillLoadsAndCanBeCorrected) {
  RegisterClasses({TKxHTMLParser::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* P = new TKxHTMLParser(F.get());
  P->SetName("ReviewParser");
  TStringList Rules;
  // One rule takes five lines, the last a number. 20202 is distinctive enough to be found again in
  // the form text, where it is replaced by a word that is no number.
  for (const char* L : {"k", "<b>", "</b>", "0", "20202"}) Rules.Add(L);
  P->SetParser(&Rules);
  String Text = formtext::TextOf(F.get());
  size_t At = Text.find("20202");
  ASSERT_NE(At, String::npos) << Text;
  Text.replace(At, 5, "two");
  std::unique_ptr<TForm> Back;
  // Loading must not throw on the bad number, or the whole form would be lost with the rule.
  ASSERT_NO_THROW(Back = formtext::ReadForm(Text));
  auto* P2 = dynamic_cast<TKxHTMLParser*>(Back->FindComponent("ReviewParser"));
  ASSERT_NE(P2, nullptr);
  EXPECT_EQ(P2->GetParser()->Count(), 5) << "the rule text is kept to be corrected";
  TStringList Fixed;
  Fixed.Assign(P2->GetParser());
  // Index 4 is the fifth line, the damaged one. The correction is made in a copy and handed back
  // through SetParser, after which the rule has to match again.
  Fixed.Put(4, "0");
  P2->SetParser(&Fixed);
  std::vector<String> Found;
  P2->OnKeyFound = TKxKeyFoundEvent(
      [&](TObject*, const String&, const String& R, const String&) { Found.push_back(R); });
  P2->AnalyseString("<b>bold</b>");
  EXPECT_EQ(Found, std::vector<String>{"bold"});
}

}  // namespace
