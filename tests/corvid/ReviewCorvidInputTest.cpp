// Outside input through the family's utility routines: hostile expressions,
// text that is not valid UTF-8, any Unicode text typed on the keyboard,
// component text from outside, colour shifts past their range.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "../support/FormSupport.h"
#include "CrvSupport.h"
#include "KxcCommClasses.h"
#include "KxcConst.h"
#include "KxcUtils.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace crvtest;
using namespace kx;

namespace {

// ---------------------------------------------------------------------------
// Calculator
// ---------------------------------------------------------------------------
TEST(ReviewCorvidCalc, DeepNestingIsRefusedNotACrash) {
  // Brackets and unary minus chains far deeper than any real expression: a
  // clear error, never a stack overflow.
  const Integer Deep = 100000;
  const String Brackets = String(size_t(Deep), '(') + "1" + String(size_t(Deep), ')');
  EXPECT_THROW(CalcMathString(Brackets), Exception);
  EXPECT_THROW(CalcMathString(String(size_t(Deep), '-') + "1"), Exception);
  // A reasonable depth still works.
  EXPECT_FLOAT_EQ(CalcMathString(String(50, '(') + "2*3" + String(50, ')')), 6.0f);
  EXPECT_FLOAT_EQ(CalcMathString("----2"), 2.0f);
}

TEST(ReviewCorvidCalc, ResultsBeyondSinglePrecisionAreRangeErrors) {
  // No infinity passes for a result.
  for (const char* Text : {"1000000000000000000000000000000000000000000000000000",
                           "340000000000000000000000000000000000000 * 10",
                           "0 - 340000000000000000000000000000000000000 * 10",
                           "10000000000000000000000 * 10000000000000000000000",
                           "1 / 0.0000000000000000000000000000000000000000000000001"}) {
    SCOPED_TRACE(Text);
    EXPECT_THROW(CalcMathString(Text), Exception);
  }
  EXPECT_FLOAT_EQ(CalcMathString("3000000000 * 2"), 6e9f);
}

// ---------------------------------------------------------------------------
// Transliteration of text that is not valid UTF-8
// ---------------------------------------------------------------------------
TEST(ReviewCorvidTranslit, BrokenBytesNeverSwallowWhatFollows) {
  struct TCase {
    const char* In;
    bool ToLatin;
    const char* Out;
  };
  // A broken sequence becomes one replacement character; the letters after
  // it are transliterated as usual.
  const TCase Cases[] = {
      {"\xD0" "abc", false, "\xEF\xBF\xBD" "абц"},
      {"\xE0" "ab", false, "\xEF\xBF\xBD" "аб"},
      {"\xF0\x9F" "da", false, "\xEF\xBF\xBD" "да"},
      {"x\xFFy", false, "x\xEF\xBF\xBDы"},
      {"\xD0" "Щука", true, "\xEF\xBF\xBD" "Shchuka"},
      {"\x80" "чай", true, "\xEF\xBF\xBD" "chai"},
      {"\xC0\xAF" "da", false, "\xEF\xBF\xBD\xEF\xBF\xBD" "да"},  // overlong
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.In);
    EXPECT_EQ(Transliterate(C.In, C.ToLatin), String(C.Out));
  }
  // Valid text beyond the Cyrillic block passes through untouched.
  EXPECT_EQ(Transliterate("€ 😀 Ё", true), String("€ 😀 Ё"));
}

// ---------------------------------------------------------------------------
// Keyboard typing of any Unicode text
// ---------------------------------------------------------------------------
struct ReviewCorvidTyping : ::testing::Test {
  TForm* F = nullptr;
  TEdit* E = nullptr;
  void SetUp() override {
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(40, 40, 300, 120);
    E = new TEdit(F);
    E->SetParent(F);
    F->Show();
    E->SetFocus();
    testsupport::Pump();
  }
  void TearDown() override {
    delete F;
    testsupport::Pump();
    ResetInputState();
  }
};

TEST_F(ReviewCorvidTyping, AnyUnicodeTextIsTyped) {
  const String Text = "Grüße, Жора € 日本 😀!";
  TypeStringOnKeyboard(Text);
  testsupport::Pump();
  EXPECT_EQ(E->GetText(), Text);
}

TEST_F(ReviewCorvidTyping, BrokenTextTypesNothing) {
  // Refused before any key goes out, so no half of it lands in the edit.
  EXPECT_THROW(TypeStringOnKeyboard("abc\xC3"), Exception);
  testsupport::Pump();
  EXPECT_EQ(E->GetText(), "");
  EXPECT_THROW(TypeStringOnKeyboard("ok\x01"), Exception);
  testsupport::Pump();
  EXPECT_EQ(E->GetText(), "");
}

// ---------------------------------------------------------------------------
// Zero-terminated search
// ---------------------------------------------------------------------------
TEST(ReviewCorvidStrPos, NothingBeyondTheTerminatorIsFound) {
  const char Buffer[] = "ab\0cdxx";
  EXPECT_EQ(StrPosExt(Buffer, "cd", sizeof Buffer), nullptr);
  EXPECT_EQ(StrPosExt(Buffer, "b", sizeof Buffer), Buffer + 1);
}

// ---------------------------------------------------------------------------
// Colour shifts past their range
// ---------------------------------------------------------------------------
TEST(ReviewCorvidShift, HugeShiftsSaturate) {
  TKxcLabelColors C;
  C.SetAutoHighlight(true);
  C.SetAutoShadow(true);
  C.SetColorHighlightShift(2147483647);
  C.SetColorShadowShift(2147483647);
  CalcShadowAndHighlightColors(TColor(RGB(10, 128, 250)), &C);
  EXPECT_EQ(C.GetHighlight(), TColor(RGB(255, 255, 255)));
  EXPECT_EQ(C.GetShadow(), TColor(RGB(0, 0, 0)));
  C.SetColorHighlightShift(-2147483647 - 1);
  C.SetColorShadowShift(-2147483647 - 1);
  CalcShadowAndHighlightColors(TColor(RGB(10, 128, 250)), &C);
  EXPECT_EQ(C.GetHighlight(), TColor(RGB(0, 0, 0)));
  EXPECT_EQ(C.GetShadow(), TColor(RGB(255, 255, 255)));
}

// ---------------------------------------------------------------------------
// Component text from outside
// ---------------------------------------------------------------------------
struct ReviewCorvidText : ::testing::Test {
  TForm* F = nullptr;
  void SetUp() override {
    F = CreateNewForm<TForm>(nullptr);
    F->SetName("RvTextForm");
  }
  void TearDown() override {
    delete F;
    testsupport::Pump();
  }
};

TEST_F(ReviewCorvidText, AFailedTextLeavesNoChildBehind) {
  const Integer Before = F->ComponentCount();
  const String Bad =
      "object RvTextForm: TForm\n"
      "  Tag = 7\n"
      "  object RvNewButton: TButton\n"
      "    Caption = 'new'\n"
      "  end\n"
      "  object RvBroken: TButton\n"
      "    NoSuchProperty = 1\n"
      "  end\n"
      "end\n";
  EXPECT_THROW(StringToComponent(F, Bad), Exception);
  EXPECT_EQ(F->ComponentCount(), Before);
  EXPECT_EQ(F->FindComponent("RvNewButton"), nullptr);
  EXPECT_EQ(F->GetTag(), 0);
}

TEST_F(ReviewCorvidText, EventsAndUnknownClassesFromOutside) {
  auto* B = new TButton(F);
  B->SetName("RvBtn");
  B->SetParent(F);
  // An event names a method of the form: the text cannot bind code the form
  // does not publish.
  EXPECT_THROW(StringToComponent(B, "object RvBtn: TButton\n  OnClick = RvNoSuchMethod\nend\n"), Exception);
  EXPECT_FALSE(B->OnClick);
  EXPECT_THROW(StringToComponent(F, "object RvTextForm: TForm\n  object X: TRvUnknownThing\n  end\nend\n"),
               Exception);
  EXPECT_EQ(F->FindComponent("X"), nullptr);
  // Empty and damaged texts.
  for (const char* Text : {"", "   ", "object", "object RvBtn: TButton\n", "object RvBtn: TButton\n  Caption = 'x\nend\n",
                           "object RvBtn: TButton\n  Caption = \xFF\xFE\nend\n"}) {
    SCOPED_TRACE(Text);
    EXPECT_THROW(StringToComponent(B, Text), Exception);
  }
}

}  // namespace

namespace {

TEST_F(ReviewCorvidText, FilesThatAreNoComponentText) {
  auto* B = new TButton(F);
  B->SetName("RvFileBtn");
  B->SetCaption("kept");
  // A folder, a missing file, an empty file and binary junk.
  char Name[] = "/tmp/rvcrvXXXXXX";
  const int Fd = mkstemp(Name);
  ASSERT_GE(Fd, 0);
  close(Fd);
  EXPECT_THROW(LoadComponentFromTextFile(B, "/tmp"), Exception);
  EXPECT_THROW(LoadComponentFromTextFile(B, String(Name) + ".none"), Exception);
  EXPECT_THROW(LoadComponentFromTextFile(B, Name), Exception);
  {
    FILE* Out = std::fopen(Name, "wb");
    const unsigned char Junk[] = {'T', 'P', 'F', '0', 0xFF, 0x00, 0x13, 0x80, 0x7F};
    std::fwrite(Junk, 1, sizeof Junk, Out);
    std::fclose(Out);
  }
  EXPECT_THROW(LoadComponentFromTextFile(B, Name), Exception);
  EXPECT_EQ(B->Caption(), "kept");
  std::remove(Name);
}

}  // namespace

namespace {

// Long texts of multi-letter pairs come through whole (the time they take
// is measured in bench/ScalingBench.cpp).
TEST(ReviewCorvidTranslit, LongTextsComeThroughWhole) {
  for (bool ToLatin : {true, false}) {
    SCOPED_TRACE(ToLatin);
    const size_t Count = 50000;
    String Text;
    for (size_t I = 0; I < Count; ++I) Text += ToLatin ? "\xD1\x89\xD1\x88" : "shchkh";
    const String Out = Transliterate(Text, ToLatin);
    ASSERT_EQ(Out.size(), ToLatin ? Count * 6 : Count * 4);
    EXPECT_EQ(Out.substr(Out.size() - (ToLatin ? 6 : 4)), ToLatin ? "shchsh" : "\xD1\x89\xD1\x85");
  }
}

}  // namespace
