// Include directives of the postfix script: names compared without regard
// to case, fetched text read in front of what follows, directives that
// fetched text and the script make together, and many includes.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "KxForth.h"
#include "SysUtils.h"
#include "Variants.h"

using namespace kx;

namespace {

struct TIncludeFiles {
  TKxForthScript F{nullptr};
  std::map<String, String> Files;
  std::vector<String> Asked;
  TIncludeFiles() {
    F.OnInclude = [this](TObject*, String Name, String& Value, bool& Handled, String&) {
      Asked.push_back(Name);
      auto It = Files.find(Name);
      if (It == Files.end()) return;
      Value = It->second;
      Handled = true;
    };
  }
  String ErrorOf(const String& Script) {
    try {
      F.SetScript(Script);
    } catch (EKxVekScriptError& E) {
      return E.Message();
    }
    return String();
  }
};

TEST(ReviewForthIncludes, NamesEqualButForCaseAreFetchedOnce) {
  TIncludeFiles I;
  I.Files = {{"Lib.vek", "1 +"},
             {"\xC3\x84pfel.vek", "10 +"},   // Äpfel
             {"\xCF\x82.vek", "100 +"},       // final sigma
             {"e.vek", "1000 +"},
             {"\xC3\xA9.vek", "10000 +"}};    // é: another name
  I.F.SetScript("0 $$Lib; $$LIB; $$lib; $$\xC3\x84pfel; $$\xC3\xA4PFEL; "
                "$$\xCF\x82; $$\xCF\x83; $$\xCE\xA3; $$e; $$\xC3\xA9;");
  EXPECT_EQ(I.F.Execute().AsInteger(), 11111);
  EXPECT_EQ(I.Asked, (std::vector<String>{"Lib.vek", "\xC3\x84pfel.vek", "\xCF\x82.vek", "e.vek", "\xC3\xA9.vek"}));
}

TEST(ReviewForthIncludes, FetchedTextIsReadBeforeWhatFollows) {
  TIncludeFiles I;
  I.Files = {{"four.vek", "4"},  {"half.vek", "$$y"}, {"yz.vek", "2"}, {"open.vek", "$$b"},
             {"inner.vek", "$$four; 3 -"}, {"dollar.vek", "5 $"}};
  const struct {
    const char* Script;
    Integer Result;
  } Runs[] = {
      {"10 $$four; -", 6},
      {"10 $$inner; -", 9},        // 10 (4 3 -) -
      {"$$half;z; 1 +", 3},        // "$$y" and the script's "z;" name yz
      {"1 $$dollar;$four; + +", 10},  // "5 $" and "$four;" make a directive
  };
  for (const auto& R : Runs) {
    SCOPED_TRACE(R.Script);
    I.F.SetScript(R.Script);
    EXPECT_EQ(I.F.Execute().AsInteger(), R.Result);
  }
  // A directive that fetched text leaves open is quoted with what follows.
  EXPECT_EQ(I.ErrorOf("$$open; 1 2"), "Unterminated include near '$$b 1 2'");
  I.F.OnInclude = nullptr;
  EXPECT_NE(I.ErrorOf("1 $$x; 2").find("near '$$x; 2'"), String::npos);
}

TEST(ReviewForthIncludes, ManyIncludesOfManyFiles) {
  TIncludeFiles I;
  String Script = "0";
  for (int N = 0; N < 400; ++N) {
    I.Files["f" + IntToStr(N) + ".vek"] = N % 2 ? "$$f" + IntToStr(N - 1) + "; 1 +" : "2 +";
    Script += " $$f" + IntToStr(N) + "; $$F" + IntToStr(N / 2) + ";";
  }
  I.F.SetScript(Script);
  // Each file once: 200 odd ones add 1, 200 even ones add 2.
  EXPECT_EQ(I.F.Execute().AsInteger(), 600);
  EXPECT_EQ(I.Asked.size(), 400u);
}

}  // namespace
