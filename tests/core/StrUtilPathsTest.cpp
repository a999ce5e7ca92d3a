// The foundation's string, code-page, path-check and command-line routines
// at the edges a script cannot reach: exact code-page bytes, line breaks of
// every kind, Russian number forms, the refusals of the paths nobody may
// delete (checked without deleting anything), switch parsing over a given
// command line and case-sensitive masks.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "KxStrUtil.h"
#include "KxZEBUtils.h"
#include "Masks.h"

namespace {
using namespace kx;

TEST(StrUtilCodePages, BytesOfEachCodePageAndTheWayBack) {
  struct TCase {
    const char* Utf8;
    const char* Dos;
    const char* Koi;
  };
  const TCase Cases[] = {
      {"Привет", "\x8F\xE0\xA8\xA2\xA5\xE2", "\xF0\xD2\xC9\xD7\xC5\xD4"},
      {"Ёлка ёж", "\xF0\xAB\xAA\xA0 \xF1\xA6", "\xB3\xCC\xCB\xC1 \xA3\xD6"},
      {"Яя", "\x9F\xEF", "\xF1\xD1"},
      {"plain ASCII 123", "plain ASCII 123", "plain ASCII 123"},
      {"─┼", "\xC4\xC5", "\x80\x8A"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Utf8);
    EXPECT_EQ(Win2DosRes(C.Utf8), C.Dos);
    EXPECT_EQ(Win2Koi(C.Utf8), C.Koi);
    EXPECT_EQ(Dos2WinRes(C.Dos), C.Utf8);
    String T = C.Utf8;
    Win2Dos(T);
    Dos2Win(T);
    EXPECT_EQ(T, C.Utf8);
  }
  // Text that is UTF-8 already is never read as code-page bytes, and bytes
  // that are no UTF-8 are not converted a second time.
  EXPECT_EQ(Dos2WinRes("日本 ☃ naïve"), "日本 ☃ naïve");
  EXPECT_EQ(Win2DosRes("\x8F\xE0"), "\x8F\xE0");
  EXPECT_EQ(Win2Koi("日€"), "??");
  // The limit of that rule: code-page bytes that happen to be well-formed
  // UTF-8 (here "─│", which reads as one Latin letter) stay as they are.
  EXPECT_EQ(Dos2WinRes("\xC4\xB3"), "\xC4\xB3");
}

TEST(StrUtilLines, EveryKindOfLineBreakAndColumnsInCharacters) {
  const String T = "ab\r\ncd\ref\ngh";
  struct TCase {
    Integer Pos, X, Y;
  };
  const TCase Cases[] = {{1, 0, 0}, {3, 2, 0}, {4, 2, 0}, {5, 0, 1}, {7, 2, 1},
                         {8, 0, 2}, {11, 0, 3}, {12, 1, 3}, {100, 2, 3}, {-5, 0, 0}};
  for (const TCase& C : Cases) {
    Integer X = -1, Y = -1;
    GetXYByPos(T, C.Pos, X, Y);
    EXPECT_EQ(X, C.X) << C.Pos;
    EXPECT_EQ(Y, C.Y) << C.Pos;
    EXPECT_EQ(GetLineByPos(T, C.Pos), C.Y) << C.Pos;
  }
  Integer X, Y;
  GetXYByPos("x\nжук!", 9, X, Y);  // after the three two-byte letters
  EXPECT_EQ(X, 3);
  EXPECT_EQ(Y, 1);
}

TEST(StrUtilWords, WordBoundsAndPieces) {
  Integer B = 0, E = 0;
  EXPECT_EQ(GetWordOnPosEx("one, two_2", 7, B, E), "two_2");
  EXPECT_EQ(B, 6);
  EXPECT_EQ(E, 11);
  EXPECT_EQ(GetWordOnPosEx("one  two", 5, B, E), "");
  EXPECT_EQ(B, 5);
  EXPECT_EQ(E, 5);
  EXPECT_EQ(GetWordOnPos("мир", 2), "мир");  // inside a two-byte letter
  EXPECT_EQ(SubStrBySeparator("x|a|b", 0, "|", 3), "a");
  EXPECT_EQ(SubStrBySeparator("abc", 0, ""), "abc");
  EXPECT_EQ(SubStrBySeparator("abc", -1, ","), "");
  EXPECT_EQ(ReplaceString("a-b-c", "-", "+", 3), "a-b+c");
  EXPECT_EQ(ReplaceString("aaa", "a", "aa"), "aaaaaa");  // replaced text is not searched again
  EXPECT_EQ(MinimizeString("abc", 0), "");
}

TEST(StrUtilDates, RussianFormsOfEveryRange) {
  const TDateTime Today = EncodeDate(2026, 12, 20) + 0.75;
  struct TCase {
    Integer DaysAgo;
    const char* Want;
  };
  const TCase Cases[] = {
      {0, "сегодня"},          {1, "вчера"},           {-1, "завтра"},         {2, "2 дня назад"},
      {5, "5 дней назад"},     {7, "1 неделю назад"},  {14, "2 недели назад"}, {30, "4 недели назад"},
      {31, "1 месяц назад"},   {60, "2 месяца назад"}, {150, "5 месяцев назад"}, {365, "1 год назад"},
      {730, "2 года назад"},   {1825, "5 лет назад"},  {365 * 21, "21 год назад"}, {365 * 12, "12 лет назад"},
      {-3, "через 3 дня"},     {-21, "через 3 недели"},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(LastDateRUS(EncodeDate(2026, 12, 20) - C.DaysAgo + 0.1, Today), C.Want) << C.DaysAgo;
}

TEST(ZebPathChecks, PathsNobodyMayDeleteAreRefusedWithoutTouchingThem) {
  std::vector<String> Refused = {"", " ", "/", "//", "/.", "/tmp/..", "/tmp/../", "/../tmp", ".", "./", "..",
                                 "a/../..", "a/b/../../c/../..", GetCurrentDir(), ExtractFileDir(GetCurrentDir())};
  for (const String& Home : {GetEnvironmentVariable("HOME"),
                             String(getpwuid(getuid()) ? getpwuid(getuid())->pw_dir : "")}) {
    if (Home.empty()) continue;
    Refused.push_back(Home);
    Refused.push_back(Home + "/");
    Refused.push_back(Home + "/.");
    Refused.push_back(ExtractFileDir(ExcludeTrailingPathDelimiter(Home)));  // holds the home folder
  }
  for (const String& P : Refused) {
    try {
      CheckDeletablePath("ClearDir", P);
      ADD_FAILURE() << "accepted \"" << P << "\"";
    } catch (const EKxUnsafePath& E) {
      EXPECT_NE(E.Message().find("ClearDir refuses"), String::npos) << E.Message();
    }
  }
  // Paths below a folder that is none of those, ".." that stays below
  // where it leads included.
  char Tmpl[] = "/tmp/kxpathcheckXXXXXX";
  ASSERT_NE(mkdtemp(Tmpl), nullptr);
  const String T = Tmpl;
  EXPECT_EQ(CheckDeletablePath("DeleteDir", T + "/x/"), T + "/x");
  EXPECT_EQ(CheckDeletablePath("DeleteDir", T + "/a/b/../c"), T + "/a/c");
  EXPECT_THROW(CheckDeletablePath("DeleteDir", T + "/a/.."), EKxUnsafePath);
  rmdir(Tmpl);
}

TEST(ZebCommandLine, SwitchesValuesAndParameters) {
  const std::vector<String> Params = {"-v", "--level=3", "-name:x y", "-", "file.txt", "-Empty="};
  EXPECT_TRUE(HasSwitch("v", Params));
  EXPECT_TRUE(HasSwitch("-v", Params));
  EXPECT_TRUE(HasSwitch("level", Params));
  EXPECT_FALSE(HasSwitch("V", Params));  // case matters
  EXPECT_FALSE(HasSwitch("file.txt", Params));
  EXPECT_FALSE(HasSwitch("", Params));
  EXPECT_EQ(Switch("level", Params), "3");
  EXPECT_EQ(Switch("name", Params), "x y");
  EXPECT_EQ(Switch("v", Params), "");
  EXPECT_EQ(Switch("Empty", Params), "");
  EXPECT_TRUE(HasSwitch("Empty", Params));
  EXPECT_EQ(GetParameter(Params), "-");  // a lone dash is no switch
  EXPECT_EQ(GetParameter({"-a", "b.txt"}), "b.txt");
  EXPECT_EQ(GetParameter({"-a"}), "");
  EXPECT_TRUE(HasParam("file.txt", Params));
  EXPECT_FALSE(HasParam("File.txt", Params));
}

TEST(ZebMasks, CaseSensitiveMatchingAndBadMasks) {
  struct TCase {
    const char* Name;
    const char* Mask;
    bool Sensitive, Want;
  };
  const TCase Cases[] = {
      {"A.TXT", "*.txt", true, false},    {"A.TXT", "*.txt", false, true},  {"a.txt", "[!b]*.t?t", true, true},
      {"b.txt", "[!b]*.t?t", true, false}, {"жук.txt", "?ук.*", true, true}, {"ЖУК.txt", "жук.*", false, true},
      {"/d/x.c", "/d/*.c", true, true},    {"x.c", "*", true, true},        {"", "*", true, true},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FileEquMask(C.Name, C.Mask, C.Sensitive), C.Want) << C.Name << " " << C.Mask;
  EXPECT_THROW(FileEquMask("a", "[ab", true), EMaskException);
  EXPECT_THROW(FileEquMask("a", "[ab", false), EMaskException);
  EXPECT_EQ(MakeValidFileName(String("a\tb|c\x7F"), U'_'), "a_b_c_");
  EXPECT_EQ(IntPower(-1, 7), -1);
  EXPECT_EQ(IntPower(-2, 31), INT32_MIN);
  EXPECT_THROW(IntPower(3, 40), EIntOverflow);
}

}  // namespace
