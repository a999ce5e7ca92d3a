// The family's non-drawing routines.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "../support/FormSupport.h"
#include "Classes.Streams.h"
#include "CrvSupport.h"
#include "KxcConst.h"
#include "KxcUtils.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace crvtest;
using namespace kx;

namespace {

// Checks the routines mostly through tables of input and expected result: the expression
// calculator and its error messages, transliteration, string helpers, unit conversion and system
// queries. The sound test swaps in another wave player and must put the old one back, since the
// player and the sound record outlive the test. The last tests use a fixture form with a known
// caption for typed keys, window and control lookups, and component text, and it resets the input
// state before and after each of them.
TEST(CrvCalc, Values) {
  // A comma works as a decimal point, a minus may follow another operator, and equal operators
  // group from the left: 8 - 2 - 1 is 5, not 7.
  struct {
    const char* Text;
    Single Value;
  } Cases[] = {{"2 + 3 * 4", 14},     {"(2+3)*4", 20},   {"1,5 * 2", 3},     {"1.25", 1.25f}, {"-2 * 3", -6},
               {"2 * -3", -6},        {"10 / 4", 2.5f},  {"8 - 2 - 1", 5},  {" 7 ", 7},      {"-(1 + 2)", -3},
               {"((1))", 1},          {"2 * 3 / 4", 1.5f}};
  for (auto& C : Cases) EXPECT_FLOAT_EQ(CalcMathString(C.Text), C.Value) << C.Text;
}

TEST(CrvCalc, Errors) {
  // Positions count from 1. In "2 +* 3" the first of the two signs is reported (3), in "1.2.3" the
  // second point (4), and in "2 +" the place just after the end (4).
  struct {
    const char* Text;
    String Message;
  } Cases[] = {{"10 / 0", RsEDivideBy},
               {"2 +* 3", Format(RsEDuplicateSignsAtPos, {3})},
               {"(1 + 2", RsERightBracketsNotFound},
               {"1 + 2)", Format(RsERightBracketHavntALeftOnePosd, {6})},
               {"   ", RsEExpressionStringIsEmpty},
               // Letters and blanks between numbers are not part of the language.
               {"12abc3", Format(RsEInvalidCharacterAtPosd, {3})},
               {"2 3", Format(RsEInvalidCharacterAtPosd, {3})},
               {"1.2.3", Format(RsEInvalidCharacterAtPosd, {4})},
               {"2 +", Format(RsEInvalidCharacterAtPosd, {4})}};
  for (auto& C : Cases) {
    // The message is compared as well as the throw, so EXPECT_THROW would not be enough.
    try {
      CalcMathString(C.Text);
      ADD_FAILURE() << C.Text << " gave no error";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), C.Message) << C.Text;
    }
  }
}

TEST(CrvTranslit, BothDirections) {
  // Letter groups are matched longest first: "shch" gives one letter, not those for "sh" and "ch".
  // Characters without a counterpart pass through, such as ё towards Latin and Q, W and x towards
  // Cyrillic.
  struct {
    const char* From;
    bool ToLatin;
    const char* To;
  } Cases[] = {{"Щука", true, "Shchuka"},   {"Чай", true, "Chai"},      {"Жора", true, "Gora"},
               {"Юля и Яна", true, "Iulia i Iana"}, {"Съел объём", true, "S\"el ob\"\u0451m"},
               {"ВЫЬ", true, "VY'"},        {"Gora", false, "Жора"},    {"shch", false, "щ"},
               {"Shchi", false, "Щи"},      {"kh ts ch sh iu ia", false, "х ц ч ш ю я"},
               {"Quiz Wax", false, "Qуиз Wаx"}, {"[_]", false, "[_]"}};
  for (auto& C : Cases) EXPECT_EQ(Transliterate(C.From, C.ToLatin), C.To) << C.From;
}

TEST(CrvStrings, Helpers) {
  EXPECT_EQ(ExpandString("ab", 4), "ab  ");
  // The width is a minimum: longer text is not cut.
  EXPECT_EQ(ExpandString("abcdef", 4), "abcdef");
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Spaces(-1), "");
  EXPECT_EQ(DupChar('x', 2), "xx");
  EXPECT_EQ(DupStr("ab", 3), "ababab");
  EXPECT_EQ(DupStr("ab", 0), "");
  const char* Hay = "abcabd";
  EXPECT_EQ(StrPosExt(Hay, "abd", 6), Hay + 3);  // a match that ends at Str1Len counts
  // The match starts at offset 3 and needs 6 characters, one more than allowed here.
  EXPECT_EQ(StrPosExt(Hay, "abd", 5), nullptr);
  EXPECT_EQ(StrPosExt(Hay, "abc", 3), Hay);
  // Unlike strstr, an empty search text finds nothing.
  EXPECT_EQ(StrPosExt(Hay, "", 6), nullptr);
  EXPECT_EQ(StrPosExt(nullptr, "a", 6), nullptr);
  EXPECT_EQ(IIF(true, String("a"), String("b")), "a");
  EXPECT_EQ(IIF(false, Variant(1), Variant(2)), Variant(2));
  Integer A = 1, B = 2;
  SwapInt(A, B);
  // One number checks both variables: 2 * 10 + 1.
  EXPECT_EQ(A * 10 + B, 21);
  EXPECT_TRUE(IsEven(-4));
  EXPECT_FALSE(IsEven(7));
  EXPECT_EQ(RectW(TRect(2, 3, 10, 20)), 8);
  EXPECT_EQ(RectH(TRect(2, 3, 10, 20)), 17);
  struct {
    const char* Name;
    TcrvFileType Type;
  } Files[] = {{"a.JPG", fftJpeg}, {"a.jpeg", fftJpeg}, {"b.gif", fftGif}, {"c.Bmp", fftBmp},
               {"d.png", fftUndefined}, {"noext", fftUndefined}};
  for (auto& F : Files) EXPECT_EQ(GetFileType(F.Name), F.Type) << F.Name;
}

TEST(CrvUnits, PixelsFromTheContextsResolution) {
  auto B = Filled(2, 2, clWhite);
  // 1.5 inches at 96 pixels per inch; 2.54 cm below is one inch, so 96.
  EXPECT_EQ(InchesToPixels(HandleOf(*B), 1.5f, true), 144);
  EXPECT_EQ(CentimetersToPixels(HandleOf(*B), 2.54f, false), 96);
  EXPECT_EQ(InchesToPixels(HandleOf(*B), 0.0f, false), 0);
}

TEST(CrvSystem, Queries) {
  // Looked up by the effective user id, which can differ from the login name or the environment.
  passwd* P = getpwuid(geteuid());
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(UserName(), P->pw_name);
  EXPECT_FALSE(ComputerName().empty());
  EXPECT_EQ(SystemColorDepth(), 32);
  EXPECT_TRUE(IsSmallFonts());
  const String Ini = CreateIniFileName();
  EXPECT_EQ(Ini.substr(Ini.size() - 4), ".ini");
}

TEST(CrvSystem, WaveResourcesGoToTheSoundOutput) {
  static const unsigned char Wave[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
  RegisterResource(RT_RCDATA, "CRVTESTDING", Wave, sizeof Wave);
  // The record is shared, so the test compares against the count found here and does not expect
  // zero.
  const Integer Before = SoundRecord().Calls;
  EXPECT_TRUE(PlayWaveResource("CRVTESTDING"));
  EXPECT_EQ(SoundRecord().Calls, Before + 1);
  EXPECT_EQ(SoundRecord().LastName, "CRVTESTDING");
  EXPECT_EQ(SoundRecord().LastSize, sizeof Wave);
  EXPECT_FALSE(PlayWaveResource("CRVNOSUCHSOUND"));
  // An unknown resource never reaches the player.
  EXPECT_EQ(SoundRecord().Calls, Before + 1);
  // The call hands back the previous player, which is restored below so that later tests do not
  // get this failing one.
  TKxcWavePlayer Old = SetWavePlayer([](const void*, size_t) { return false; });
  EXPECT_FALSE(PlayWaveResource("CRVTESTDING"));  // a player that cannot start
  SetWavePlayer(Old);
  UnregisterResource(RT_RCDATA, "CRVTESTDING");
}

struct TCrvFormFixture : ::testing::Test {
  TForm* F = nullptr;
  void SetUp() override {
    ResetInputState();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 300, 200);
    F->SetCaption("CrvFindMe");
  }
  void TearDown() override {
    delete F;
    // Messages left by the form's destruction are handled before the input state is reset.
    testsupport::Pump();
    ResetInputState();
  }
};

TEST_F(TCrvFormFixture, KeystrokesTypeTheText) {
  auto* E = new TEdit(F);
  E->SetParent(F);
  F->Show();
  // The keystrokes go to whichever control has the focus, so the edit needs it before typing
  // starts.
  E->SetFocus();
  testsupport::Pump();
  TypeStringOnKeyboard("Hello World 42!");
  testsupport::Pump();
  EXPECT_EQ(E->GetText(), "Hello World 42!");
  // A control character that cannot be typed is an error and is not skipped silently.
  EXPECT_THROW(TypeStringOnKeyboard("\x01"), Exception);
}

TEST_F(TCrvFormFixture, LookupsFindFormsWindowsAndControls) {
  auto* Panel = new TPanel(F);
  Panel->SetParent(F);
  Panel->SetBounds(10, 10, 100, 100);
  auto* Low = new TPanel(F);
  Low->SetParent(Panel);
  Low->SetBounds(0, 0, 50, 50);
  auto* High = new TPanel(F);
  High->SetParent(Panel);
  High->SetBounds(20, 20, 50, 50);
  // (30, 30) lies in both Low (0 to 50) and High (20 to 70); High was created later, stands above
  // and wins.
  EXPECT_EQ(FindControlAtPt(Panel, TPoint(30, 30), TPanel::StaticClass()), High);
  EXPECT_EQ(FindControlAtPt(Panel, TPoint(5, 5), TPanel::StaticClass()), Low);
  EXPECT_EQ(FindControlAtPt(Panel, TPoint(30, 30), TEdit::StaticClass()), nullptr);
  // The point is inside Panel but on no child: the search does not return the control it starts
  // from, though its class fits.
  EXPECT_EQ(FindControlAtPt(Panel, TPoint(90, 90), TPanel::StaticClass()), nullptr);
  // Qualified because the VCL has a function of the same name.
  EXPECT_EQ(kx::GetParentForm(High), F);
  EXPECT_EQ(kx::GetParentForm(F), F);
  F->Show();
  EXPECT_EQ(FindMainWindow("", "CrvFindMe"), F->Handle());
  // Two empty criteria match no window rather than the first one found.
  EXPECT_EQ(FindMainWindow("", ""), HWND(0));
  EXPECT_EQ(FindMainWindow("", "CrvNoSuchWindow"), HWND(0));
  // Given a nested control, it raises the whole form.
  BringParentWindowToTop(High);
  EXPECT_EQ(GetTopWindow(0), F->Handle());
}

TEST_F(TCrvFormFixture, ComponentTextRefusesWhatAFormFileMayNotSet) {
  auto* E = new TEdit(F);
  E->SetName("Edit1");
  E->SetText("kept");
  const String Text = ComponentToString(E);
  EXPECT_NE(Text.find("Edit1: TEdit"), String::npos) << Text;
  auto* Other = new TEdit(F);
  Other->SetName("Edit2");
  // A good text loads first, so the refusals below come from their content and not from the
  // target.
  StringToComponent(Other, "object Edit2: TEdit\n  Text = 'from text'\nend\n");
  EXPECT_EQ(Other->GetText(), "from text");
  // Another class, an unknown property, an unknown child class.
  EXPECT_THROW(StringToComponent(Other, "object Edit2: TPanel\n  Caption = 'x'\nend\n"), EReadError);
  // The valid Text line comes before the unknown property, so a loader that applied values as it
  // read them would leave "half" behind.
  EXPECT_THROW(StringToComponent(Other, "object Edit2: TEdit\n  Text = 'half'\n  NoSuchThing = 1\nend\n"), Exception);
  EXPECT_EQ(Other->GetText(), "from text");  // a failed text changes nothing
  EXPECT_THROW(StringToComponent(Other, "object Edit2: TEdit\n  object X: TCrvNoSuchClass\n  end\nend\n"),
               Exception);
  EXPECT_EQ(Other->GetText(), "from text");

  // An array and not a pointer to a literal: mkstemp writes the final name into it.
  char Name[] = "/tmp/crvtextXXXXXX";
  const int Fd = mkstemp(Name);
  ASSERT_GE(Fd, 0);
  // Only the unique name is needed; the save opens the file itself.
  close(Fd);
  SaveComponentToTextFile(E, Name);
  // Changed between save and load, so "kept" can only come from the file.
  E->SetText("changed");
  LoadComponentFromTextFile(E, Name);
  EXPECT_EQ(E->GetText(), "kept");
  std::remove(Name);
  EXPECT_THROW(LoadComponentFromTextFile(Other, "/tmp/crv-no-such-dir/none.txt"), Exception);
}

}  // namespace
