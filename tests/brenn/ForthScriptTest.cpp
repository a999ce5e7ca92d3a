// The postfix script component: compiling, the run loop, stacks, includes,
// time-outs and the words that work on the stack alone.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "KxForth.h"
#include "SysUtils.h"
#include "Variants.h"

using namespace kx;

namespace {

// The message of the script error Script raises on compiling or running;
// "" when it raises none.
String ForthErrorOf(TKxForthScript& F, const String& Script) {
  try {
    F.SetScript(Script);
    F.Execute();
  } catch (EKxVekScriptError& E) {
    return E.Message();
  }
  return String();
}

String ForthErrorOf(const String& Script) {
  TKxForthScript F(nullptr);
  return ForthErrorOf(F, Script);
}

Variant ForthRunOf(const String& Script) {
  TKxForthScript F(nullptr);
  F.SetScript(Script);
  return F.Execute();
}

String ForthRepeat(const String& Word, int Times) {
  String S;
  for (int I = 0; I < Times; ++I) S += Word + " ";
  return S;
}

// Stops the clock for a test and starts it again afterwards.
struct ForthFrozenClock {
  ForthFrozenClock() { FreezeTickCount(true); }
  ~ForthFrozenClock() { FreezeTickCount(false); }
};

struct ForthCase {
  const char* Script;
  Variant Result;
};

TEST(ForthScriptTest, ProgramsReturnTheValueLeftOnTop) {
  const ForthCase Cases[] = {
      {"2 3 +", 5},
      {"1 if 10 else 20 endif", 10},
      {"0 if 10 else 20 endif", 20},
      {"0 if 10 endif", Null()},
      {"1 if 10 endif 1 if 30 endif +", 40},
      {"0 repeat 1 + dup 5 = until", 5},
      {"sq= dup * ; 7 sq", 49},
      {"SQ= dup * ; 7 sq", 49},  // calls are found without regard to case
      {"a= 1 ; a= 2 ; a", 1},    // a second definition is compiled, calls go to the first
      {"fib= dup 2 < if else dup 1 - fib swap 2 - fib + endif ; 10 fib", 55},
      {"\"a{b}c\"", "ac"},       // comments go before tokenising, also inside texts
      {"\"ab\"dup +", "abab"},   // a text and a word without a blank between them
      {"{ only a comment }", Null()},
      {"", Null()},
      {"1\r\n2 +", 3},
      {"1\n2\t+", 3},            // line feeds and tabs separate words too
      {"[1 3] [5 7]", "5 7"},
      {"1.5 2 *", 3.0},
      {"0 if 10", Null()},       // an if left open jumps to the end
      {"1 if 10", 10},
      {"1 :i.set 0 repeat :i.get + :i.1+ :i.get 10 > until", 55},
      {"3 :n.set 0 repeat 1 + :n.1-?0 until", 3},
      {"2.0 :n.set 0 repeat 1 + :n.1-?0 until", 2},  // not an integer: the general way
      {"1.5 2 + 2 *", 7.0},
      {"\"1\" 2 +", 3.0},
      {"2147483647 :n.set :n.1+ :n.get", Int64(2147483648LL)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Script);
    Variant R;
    ASSERT_NO_THROW(R = ForthRunOf(C.Script));
    EXPECT_TRUE(VarSameValue(R, C.Result)) << VarToStr(R);
    EXPECT_EQ(VarIsNull(R), VarIsNull(C.Result));
  }
}

TEST(ForthScriptTest, CompileAndRunErrorsNameTheirPlace) {
  const struct {
    const char* Script;
    const char* Message;
  } Cases[] = {
      {"7 sq sq= dup * ;", "Undefined word 'sq' near 'sq= dup * ;'"},
      {"1 2 DUP", "Undefined word 'DUP'"},
      {"1 ;", "Return stack underflow"},
      {"endif", "Return stack underflow"},
      {"1 until", "Return stack underflow"},
      {"1 repeat 1 endif", "'endif' does not close the open block near ''"},
      {"1 if 0 until", "'until' does not close the open block"},
      {"{ a } 1 { b", "Missing comment terminator near '{ b'"},
      {"1 \"abc", "Unterminated string near '\"abc'"},
      {"1 [abc", "Unterminated block near '[abc'"},
      {":x 1", "Missing internal variable method specifier near ':x 1'"},
      {":.get", "Missing internal variable method specifier"},
      {">x.", "Missing external variable method specifier"},
      {")x", "Missing system method specifier"},
      {"_t", "Missing data source method specifier"},
      {"?d", "Missing XML method specifier"},
      {"drop", "Stack underflow"},
      {"1 swap", "Stack underflow"},
      {"+", "Stack underflow"},
      {"r= r ; r", "Return stack overflow"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Script);
    String M = ForthErrorOf(C.Script);
    EXPECT_NE(M.find(C.Message), String::npos) << M;
  }
  // A failed compile keeps the new text and the atoms made before the error.
  TKxForthScript F(nullptr);
  EXPECT_THROW(F.SetScript("1 2 DUP 3"), EKxVekScriptError);
  EXPECT_EQ(F.GetScript(), "1 2 DUP 3");
  EXPECT_EQ(F.AtomCount(), 2);
  EXPECT_EQ(F.Execute().AsInteger(), 2);
}

TEST(ForthScriptTest, StacksHoldAThousandEntries) {
  EXPECT_EQ(ForthErrorOf(ForthRepeat("1", 1000)), "");
  EXPECT_EQ(ForthErrorOf(ForthRepeat("1", 1001)), RsEStackOverflow);
  EXPECT_EQ(ForthErrorOf(ForthRepeat("1", 999) + "dup dup"), RsEStackOverflow);
  EXPECT_EQ(ForthErrorOf(ForthRepeat("1", 1000) + "2 +"), RsEStackOverflow);  // the 2 has no room
  EXPECT_EQ(ForthErrorOf(ForthRepeat("1", 999) + "2 +"), "");
  EXPECT_EQ(ForthErrorOf("repeat :n.1-?0 until"), Format(RsEVariablesNotDefined_, {"n"}));
  // 1000 open blocks compile, the 1001st does not.
  EXPECT_EQ(ForthErrorOf(ForthRepeat("repeat", 1000)), "");
  EXPECT_EQ(ForthErrorOf(ForthRepeat("repeat", 1001)), RsEReturnStackOverflow);
  // Nested calls: depth 1000 runs, 1001 overflows.
  const String Down = "down= dup if 1 - down else endif ; ";
  EXPECT_EQ(ForthErrorOf(Down + "999 down"), "");
  EXPECT_EQ(ForthErrorOf(Down + "1000 down"), RsEReturnStackOverflow);

  TKxForthScript F(nullptr);
  for (int I = 0; I < TKxForthScript::StackSize; ++I) F.PushValue(I);
  EXPECT_FALSE(F.CanPushValue());
  EXPECT_THROW(F.PushValue(0), EKxVekScriptError);
  // Execute starts from an empty stack; what a script leaves below the top
  // is there for the host afterwards.
  F.SetScript("1 2");
  EXPECT_EQ(F.Execute().AsInteger(), 2);
  ASSERT_TRUE(F.CanPopValue());
  EXPECT_EQ(F.PopValue().AsInteger(), 1);
  EXPECT_FALSE(F.CanPopValue());
  EXPECT_THROW(F.PopValue(), EKxVekScriptError);
}

TEST(ForthScriptTest, IncludesAreFetchedOnceEach) {
  TKxForthScript F(nullptr);
  std::vector<String> Asked;
  std::map<String, String> Files = {{"lib.vek", "$$other; 5 +"}, {"other.vek", "2"}, {"a.vek", "$$b; 1"},
                                    {"b.vek", "$$a; 2"}, {"sub/lib.vek", "40"}, {"empty.vek", ""},
                                    {"dollar.vek", "$"}};
  F.OnInclude = [&](TObject*, String Name, String& Value, bool& Handled, String&) {
    Asked.push_back(Name);
    auto It = Files.find(Name);
    if (It == Files.end()) return;
    Value = It->second;
    Handled = true;
  };
  F.SetScript("$$empty; 1");
  EXPECT_EQ(F.Execute().AsInteger(), 1);
  Asked.clear();
  F.SetScript("$$lib; $$lib; $$other;");
  EXPECT_EQ(F.Execute().AsInteger(), 7);
  EXPECT_EQ(Asked, (std::vector<String>{"lib.vek", "other.vek"}));
  // Files that include each other: each is fetched once, the loop ends.
  Asked.clear();
  F.SetScript("$$a;");
  EXPECT_EQ(F.Execute().AsInteger(), 1);
  EXPECT_EQ(Asked, (std::vector<String>{"a.vek", "b.vek"}));
  F.SetScript("$$sub/lib; 2 +");
  EXPECT_EQ(F.Execute().AsInteger(), 42);
  // Included text that ends in "$" before a "$" of the script makes a directive.
  F.SetScript("2 $$dollar;$sub/lib; +");
  EXPECT_EQ(F.Execute().AsInteger(), 42);
  // Directives of files already included go, however many there are.
  F.SetScript(ForthRepeat("$$empty;", 3) + "5");
  EXPECT_EQ(F.AtomCount(), 1);

  const struct {
    const char* Script;
    const char* Message;
  } Cases[] = {
      {"$$missing; 1", "Cannot find include file 'missing.vek'"},
      {"$$my lib; 1", "Illegal space character in the include file name 'my lib.vek'"},
      {"1 $$lib", "Unterminated include near '$$lib'"},
      {"$$../secret;", "'../secret.vek' leads out of the include folder"},
      {"$$sub/../../secret;", "leads out of the include folder"},
      {"$$/etc/passwd;", "leads out of the include folder"},
      {"$$c:\\x;", "leads out of the include folder"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Script);
    Asked.clear();
    String M = ForthErrorOf(F, C.Script);
    EXPECT_NE(M.find(C.Message), String::npos) << M;
    if (String(C.Message).find("leads out") != String::npos) {
      EXPECT_TRUE(Asked.empty());
    }
  }
  // A handler's own message replaces the default.
  F.OnInclude = [](TObject*, String, String&, bool&, String& Error) { Error = "no library here"; };
  EXPECT_EQ(ForthErrorOf(F, "$$x;"), "no library here");
  F.OnInclude = nullptr;
  EXPECT_NE(ForthErrorOf(F, "1 $$x; 2").find("OnInclude handler not assigned"), String::npos);
}

TEST(ForthScriptTest, TimeLimitsStopRunawayScripts) {
  // A loop that never ends by itself, on the real clock: 0 seconds ends it
  // at the first clock reading after a millisecond.
  TKxForthScript F(nullptr);
  F.SetScriptTimeOut(0);
  EXPECT_EQ(ForthErrorOf(F, "1 repeat 0 until"), Format(RsEScriptTimedOutAfterdSeconds, {0}));

  ForthFrozenClock Clock;
  F.SetScriptTimeOut(1);
  int Reads = 0;
  F.OnGetVariable = [&](TObject*, String, Variant& V, bool& Handled, String&) {
    ++Reads;
    AdvanceTickCount(400);
    V = 0;
    Handled = true;
  };
  EXPECT_EQ(ForthErrorOf(F, "repeat >t.get drop 0 until"), Format(RsEScriptTimedOutAfterdSeconds, {1}));
  EXPECT_EQ(Reads, 3);  // the clock is read after every host word
  // A run within the limit is not stopped, and each run has a limit of its own.
  Reads = 0;
  EXPECT_EQ(ForthErrorOf(F, ">t.get >t.get"), "");
  EXPECT_EQ(ForthErrorOf(F, ">t.get >t.get"), "");

  // Includes that keep naming new files end with the parser's time-out.
  int N = 0;
  F.OnInclude = [&](TObject*, String, String& Value, bool& Handled, String&) {
    AdvanceTickCount(300);
    Value = "$$f" + IntToStr(++N) + ";";
    Handled = true;
  };
  String M = ForthErrorOf(F, "$$f0;");
  EXPECT_NE(M.find("Parser timed out after 1 seconds"), String::npos) << M;
}

// Handlers that free the component, change its script or run it again.
TEST(ForthScriptTest, HandlersMayFreeOrReenterTheComponent) {
  auto* F = new TKxForthScript(nullptr);
  F->OnGetVariable = [&](TObject*, String, Variant&, bool& Handled, String&) {
    Handled = true;
    delete F;
  };
  F->SetScript("1 >v.get 2 +");
  EXPECT_THROW(F->Execute(), EKxVekScriptError);

  auto* G = new TKxForthScript(nullptr);
  G->OnInclude = [&](TObject*, String, String&, bool& Handled, String&) {
    Handled = true;
    delete G;
  };
  EXPECT_THROW(G->SetScript("$$lib; 1 2 +"), EKxVekScriptError);

  TKxForthScript H(nullptr);
  String Inner;
  H.OnGetVariable = [&](TObject*, String Name, Variant& V, bool& Handled, String&) {
    try {
      if (Name == "script") H.SetScript("99");
      else H.Execute();
    } catch (EKxVekScriptError& E) {
      Inner = E.Message();
    }
    V = 1;
    Handled = true;
  };
  H.SetScript(">script.get 2 +");
  EXPECT_EQ(H.Execute().AsInteger(), 3);
  EXPECT_EQ(Inner, RsEScriptChangedWhileRunning);
  Inner.clear();
  H.SetScript(">again.get 3 +");
  EXPECT_EQ(H.Execute().AsInteger(), 4);
  EXPECT_EQ(Inner, RsEScriptChangedWhileRunning);
}

// The words of the stack: what each leaves, and of which type.
TEST(ForthWordsTest, WordsLeaveTheirResults) {
  const struct {
    const char* Script;
    Variant Result;
    TVarType Type;
  } Cases[] = {
      {"3 dup *", 9, varInteger},
      {"1 2 drop", 1, varInteger},
      {"3 4 swap -", 1, varInteger},
      {"\"ab\" \"cd\" +", "abcd", varString},
      {"\"12\" 3 +", 15.0, varDouble},
      {"7 2 /", 3.5, varDouble},
      {"8 2 /", 4.0, varDouble},
      {"2 3 ^", 8.0, varDouble},
      {"5 --", -5, varInteger},
      {"-5 abs", 5.0, varDouble},
      {"4 sqr", 16.0, varDouble},
      {"16 sqrt", 4.0, varDouble},
      {"0 sin", 0.0, varDouble},
      {"0 cos", 1.0, varDouble},
      {"0 tan", 0.0, varDouble},
      {"1 arcsin 2 *", 3.141592653589793, varDouble},
      {"1 arccos", 0.0, varDouble},
      {"1 arctan 4 *", 3.141592653589793, varDouble},
      {"pi", 3.141592653589793, varDouble},
      {"2147483647 1 +", Int64(2147483648LL), varInt64},  // widens instead of wrapping
      {"3 2 =", false, varBoolean},
      {"3 2 <>", true, varBoolean},
      {"3 2 >", true, varBoolean},
      {"3 2 <", false, varBoolean},
      {"3 3 >=", true, varBoolean},
      {"3 3 <=", true, varBoolean},
      {"\"b\" \"a\" >", true, varBoolean},
      {"\"10\" 9 >", true, varBoolean},  // a text against a number: as numbers
      {"2.5 2 >", true, varBoolean},
      {"1 1 = 2 2 = and", true, varBoolean},
      {"1 1 = 1 2 = or", true, varBoolean},
      {"1 1 = 1 1 = xor", false, varBoolean},
      {"6 3 and", 2, varInteger},
      {"6 3 or", 7, varInteger},
      {"6 3 xor", 5, varInteger},
      {"0 not", -1, varInteger},
      {"1 2 = not", true, varBoolean},
      {"\"abc\" 5 left", "abc", varString},
      {"\"abc\" 2 left", "ab", varString},
      {"\"abc\" 2 right", "bc", varString},
      {"\"abc\" 0 left", "", varString},
      {"\"abc\" -1 right", "", varString},
      {"\"\xC3\xA4" "bc\" 1 left", "\xC3\xA4", varString},  // characters, not bytes
      {"\"ab\xE2\x82\xAC\" 1 right", "\xE2\x82\xAC", varString},
      {"\"\xC3\xA4\" 5 right", "\xC3\xA4", varString},
      {"\"Hello World\" \"WORLD\" like", true, varBoolean},
      {"\"Hello World\" \"WORLD\" unlike", false, varBoolean},
      {"\"Hello\" \"xyz\" like", false, varBoolean},
      {"12 cstr", "12", varString},
      {"crlf", "\r\n", varString},
      {"7 [1 3 5..9] in", true, varBoolean},
      {"4 [1 3 5..9] in", false, varBoolean},
      {"\"pear\" [apple pear] in", true, varBoolean},
      {"\"kiwi\" [a..m] in", true, varBoolean},
      {"\"Kiwi\" [kiwi] in", false, varBoolean},
      {"\"a b\" [x \"a b\"] in", true, varBoolean},
      {"2.5 [1 2..3] in", true, varBoolean},
      {"3 [x 3] in", false, varBoolean},  // the search ends at x
      {"3 [] in", false, varBoolean},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Script);
    Variant R;
    ASSERT_NO_THROW(R = ForthRunOf(C.Script));
    EXPECT_EQ(VarType(R), C.Type);
    if (VarType(R) == varDouble) {
      EXPECT_NEAR(R.AsDouble(), C.Result.AsDouble(), 1e-12);
    } else {
      EXPECT_TRUE(VarSameValue(R, C.Result)) << VarToStr(R);
    }
  }
  EXPECT_NEAR(ForthRunOf("1 0 arctan2").AsDouble(), 1.5707963, 1e-6);
  EXPECT_NEAR(ForthRunOf("0 -1 arctan2").AsDouble(), 3.1415926, 1e-6);
  // Dates: a literal in the locale's short format, membership by day.
  const TDateTime Day = EncodeDate(2004, 3, 5);
  Variant D = ForthRunOf(DateToStr(Day));
  EXPECT_EQ(VarType(D), varDate);
  EXPECT_EQ(D.AsDateTime(), Day);
  EXPECT_TRUE(ForthRunOf(DateToStr(Day) + " [" + DateToStr(Day - 1) + ".." + DateToStr(Day + 1) + "] in").AsBoolean());
  EXPECT_EQ(VarType(ForthRunOf("now")), varDate);
  EXPECT_EQ(ForthRunOf("datestr").AsString(), FormatDateTime("dd-mmm-yyyy", Now()));
  EXPECT_EQ(ForthRunOf("timestr").AsString().size(), 8u);
}

TEST(ForthWordsTest, BadOperandsRaise) {
  const struct {
    const char* Script;
    const char* Message;  // a script error's message; empty: the framework's error
  } Cases[] = {
      {"1 1 = [1] in", "Unrecognized data type in set operation"},
      {"1.5 [1 x] in", "Invalid number 'x'"},
      {"1 [\"a] in", "Unterminated string near '\"a'"},
      {"\"ab\" 3 +", ""},
      {"-1 sqrt", ""},
      {"2 arcsin", ""},
      {"1 0 /", ""},
      {"\"abc\" \"y\" left", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Script);
    if (*C.Message) {
      EXPECT_NE(ForthErrorOf(C.Script).find(C.Message), String::npos) << ForthErrorOf(C.Script);
      continue;
    }
    bool Raised = false;
    try {
      ForthRunOf(C.Script);
    } catch (EKxVekScriptError&) {
      ADD_FAILURE() << "a script error instead of the framework's";
    } catch (Exception&) {
      Raised = true;
    }
    EXPECT_TRUE(Raised);
  }
}

}  // namespace
