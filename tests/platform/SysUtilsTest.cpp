// SysUtils: strings, numbers, Format, FormatFloat, currency, rounding, misc.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "StrUtils.h"
#include "SysConst.h"
#include "SysUtils.h"
#include "Variants.h"

using namespace vcl;

namespace {

// Runs F and returns the EConvertError message, or "<no exception>".
template <class F>
String ConvertMessage(F&& Fn) {
  // Only EConvertError is turned into text. An exception of another type leaves the helper and
  // makes the calling test fail.
  try {
    Fn();
  } catch (const EConvertError& E) {
    return E.Message();
  }
  // Compared with an expected message, this makes a missing exception show up as a readable
  // mismatch.
  return "<no exception>";
}

// Restores the global settings after a test changes them.
struct SettingsGuard {
  // Copied when the guard is constructed, so the guard must be declared before the first change to
  // FormatSettings.
  TFormatSettings Saved = FormatSettings;
  // Being a destructor, it also runs when an ASSERT leaves the test early.
  ~SettingsGuard() { FormatSettings = Saved; }
};

}  // namespace

// ---------------------------------------------------------------------------
// Basic strings
// ---------------------------------------------------------------------------
TEST(SysUtilsStrings, CopyEdgeCases) {
  struct {
    const char* S;
    // Index is one-based. A smaller one is taken as 1 without shortening Count, so index -5 with
    // count 2 still gives "ab". The row with MaxInt twice would break an implementation that adds
    // Index and Count in 32 bits.
    Integer Index, Count;
    const char* Want;
  } Cases[] = {
      {"abc", 1, 2, "ab"},  {"abc", 2, 10, "bc"}, {"abc", 4, 1, ""},   {"abc", 3, 1, "c"},
      {"abc", 0, 2, "ab"},  {"abc", -5, 2, "ab"}, {"abc", 2, -1, ""},  {"abc", 2, 0, ""},
      {"", 1, 1, ""},       {"abc", 1, MaxInt, "abc"}, {"abc", MaxInt, MaxInt, ""},
  };
  for (auto& C : Cases)
    EXPECT_EQ(Copy(C.S, C.Index, C.Count), C.Want) << C.S << " " << C.Index << " " << C.Count;
  EXPECT_EQ(Copy("abcdef", 3), "cdef");
}

TEST(SysUtilsStrings, PosAndPosEx) {
  EXPECT_EQ(Pos("b", "abc"), 2);
  // An empty search string counts as not found, so 0 covers both cases.
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("x", "abc"), 0);
  EXPECT_EQ(Pos("abc", "ab"), 0);
  EXPECT_EQ(Pos("bc", "abcbc"), 2);
  // The search starts at position 2, but the result still counts from the start of the string.
  // Offsets outside the string, tried below, give 0.
  EXPECT_EQ(PosEx("a", "aba", 2), 3);
  EXPECT_EQ(PosEx("a", "aba", 0), 0);
  EXPECT_EQ(PosEx("a", "aba", 4), 0);
  EXPECT_EQ(PosEx("a", "aba", -1), 0);
  // Three one-byte letters come before the match, so 4 is the answer in bytes as well as in
  // characters.
  EXPECT_EQ(AnsiPos("é", "caféé"), 4);
}

TEST(SysUtilsStrings, DeleteInsertSetLength) {
  String S = "abcdef";
  Delete(S, 2, 3);
  EXPECT_EQ(S, "aef");
  S = "abcdef";
  // Unlike Copy, Delete does not raise an index below 1 to 1: it leaves the string unchanged.
  Delete(S, 0, 2);
  EXPECT_EQ(S, "abcdef");
  Delete(S, 7, 1);
  EXPECT_EQ(S, "abcdef");
  // A count that runs past the end is cut to what is there, so "ef" goes.
  Delete(S, 5, 100);
  EXPECT_EQ(S, "abcd");
  Delete(S, 1, -1);
  EXPECT_EQ(S, "abcd");

  S = "abc";
  Insert("XY", S, 2);
  EXPECT_EQ(S, "aXYbc");
  // Insert pulls its position into range: 0 means the front, and 100 below means the end.
  Insert("<", S, 0);
  EXPECT_EQ(S, "<aXYbc");
  Insert(">", S, 100);
  EXPECT_EQ(S, "<aXYbc>");

  SetLength(S, 2);
  EXPECT_EQ(S, "<a");
  SetLength(S, 4);
  EXPECT_EQ(S.size(), 4u);
  // The added bytes are zero and part of the string, so its size is 4 although C functions would
  // stop at 2.
  EXPECT_EQ(S[3], '\0');
  SetLength(S, -1);
  EXPECT_EQ(S, "");
  // Length counts bytes, and the accented letter takes two in UTF-8: 4 + 2 = 6.
  EXPECT_EQ(Length("héllo"), 6);
  EXPECT_EQ(StringOfChar('x', 3), "xxx");
  EXPECT_EQ(StringOfChar('x', -2), "");
}

TEST(SysUtilsStrings, Trim) {
  struct {
    // A blank is any byte up to and including the space, so control characters such as \x01 go as
    // well as tabs and line ends.
    const char* S;
    const char* Both;
    const char* Left;
    const char* Right;
  } Cases[] = {
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"\t\r\n a\x01", "a", "a\x01", "\t\r\n a"},
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"x", "x", "x", "x"},
      {" é ", "é", "é ", " é"},  // bytes >= 0x80 are not blanks
  };
  for (auto& C : Cases) {
    EXPECT_EQ(Trim(C.S), C.Both) << '[' << C.S << ']';
    EXPECT_EQ(TrimLeft(C.S), C.Left) << '[' << C.S << ']';
    EXPECT_EQ(TrimRight(C.S), C.Right) << '[' << C.S << ']';
  }
}

TEST(SysUtilsStrings, AsciiCase) {
  // These functions touch only the letters A to Z, so the accented letter stays as it is. The Ansi
  // versions in the next test convert it.
  EXPECT_EQ(UpperCase("abcé"), "ABCé");
  EXPECT_EQ(LowerCase("ABCÉ"), "abcÉ");
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(CompareText("Hello", "hELLO"), 0);
  // Plain byte order: 'a' is 97 and 'B' is 66. AnsiCompareStr orders the same pair the other way
  // round.
  EXPECT_GT(CompareStr("a", "B"), 0);
  EXPECT_LT(CompareStr("ab", "abc"), 0);
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("Hello", "hELLO!"));
  EXPECT_FALSE(SameStr("a", "A"));
}

TEST(SysUtilsStrings, AnsiCaseAndCompare) {
  EXPECT_EQ(AnsiUpperCase("abcé"), "ABCÉ");
  EXPECT_EQ(AnsiLowerCase("ÀÉÎ"), "àéî");
  EXPECT_EQ(AnsiUpperCase("жук"), "ЖУК");
  EXPECT_EQ(AnsiUpperCase("straße"), "STRAßE");  // simple case mapping
  EXPECT_EQ(AnsiUpperCase("a\xff" "b"), "A\xff" "B");  // invalid bytes pass through

  EXPECT_LT(AnsiCompareStr("a", "B"), 0);   // alphabetical first
  EXPECT_LT(AnsiCompareStr("a", "A"), 0);   // then lower before upper
  EXPECT_GT(AnsiCompareStr("b", "A"), 0);
  EXPECT_EQ(AnsiCompareStr("abc", "abc"), 0);
  EXPECT_EQ(AnsiCompareText("é", "É"), 0);
  EXPECT_LT(AnsiCompareText("é", "f"), 0);  // accented letters sort with their base
  // The accent still decides between two otherwise equal letters, so the order is e, é, f.
  EXPECT_GT(AnsiCompareText("é", "e"), 0);
  EXPECT_LT(AnsiCompareText("abc", "ABCD"), 0);
  EXPECT_TRUE(AnsiSameText("ÉCOLE", "école"));
  EXPECT_FALSE(AnsiSameText("ecole", "école"));
  EXPECT_TRUE(AnsiSameStr("x", "x"));
  EXPECT_EQ(AnsiStrIComp("ÄB", "äb"), 0);
  // The first letter takes two bytes and the B one, which uses up the limit of 3. The differing
  // last characters are never compared.
  EXPECT_EQ(AnsiStrLIComp("ÄBc", "äbX", 3), 0);  // MaxLen counts bytes

  // An array and not a pointer, since the conversion happens in place. It fits because both cases
  // of this letter take two bytes.
  char Buf[] = "äbc";
  AnsiStrUpper(Buf);
  EXPECT_STREQ(Buf, "ÄBC");
}

TEST(SysUtilsStrings, StringReplace) {
  struct {
    const char* S;
    const char* Old;
    const char* New;
    // Without rfReplaceAll only the first match is replaced. The search goes on behind the
    // replaced text, so "aaa" with "aa" to "b" gives "ba". An empty Old matches nothing and leaves
    // S unchanged.
    TReplaceFlags Flags;
    const char* Want;
  } Cases[] = {
      {"aXbXc", "X", "-", {rfReplaceAll}, "a-b-c"},
      {"aXbXc", "X", "-", {}, "a-bXc"},
      {"aXbxc", "x", "-", {rfReplaceAll}, "aXb-c"},
      {"aXbxc", "x", "-", {rfReplaceAll, rfIgnoreCase}, "a-b-c"},
      {"aXbxc", "x", "-", {rfIgnoreCase}, "a-bxc"},
      {"Ärger ärger", "ä", "a", {rfReplaceAll, rfIgnoreCase}, "arger arger"},
      {"abc", "", "x", {rfReplaceAll}, "abc"},
      {"aaa", "aa", "b", {rfReplaceAll}, "ba"},
      {"", "a", "b", {rfReplaceAll}, ""},
      {"abab", "ab", "", {rfReplaceAll}, ""},
  };
  for (auto& C : Cases) EXPECT_EQ(StringReplace(C.S, C.Old, C.New, C.Flags), C.Want) << C.S;
}

TEST(SysUtilsStrings, Quoting) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("say \"hi\"", '"'), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  EXPECT_EQ(AnsiDequotedStr("abc", '\''), "abc");
  // Without a closing quote the text comes back untouched, with its opening quote still there.
  EXPECT_EQ(AnsiDequotedStr("'abc", '\''), "'abc");
  EXPECT_EQ(AnsiDequotedStr("''", '\''), "");
  // P is advanced by the call to just behind the closing quote. The doubled quote stands for one
  // quote character and does not end the text.
  const char* P = "'a''b' rest";
  EXPECT_EQ(AnsiExtractQuotedStr(P, '\''), "a'b");
  EXPECT_STREQ(P, " rest");
  const char* Q = "noquote";
  // Without a leading quote nothing is consumed. The result is "" as for an empty quoted text, so
  // the unmoved pointer is what tells the two apart.
  EXPECT_EQ(AnsiExtractQuotedStr(Q, '\''), "");
  EXPECT_STREQ(Q, "noquote");
}

TEST(SysUtilsStrings, LineBreaksAndWrap) {
  EXPECT_EQ(AdjustLineBreaks("a\r\nb\rc\nd"), "a\nb\nc\nd");
  EXPECT_EQ(AdjustLineBreaks("a\r\nb\rc\nd", tlbsCRLF), "a\r\nb\r\nc\r\nd");
  // The first \r is a break of its own and the following \r\n is one more, which makes two and not
  // three.
  EXPECT_EQ(AdjustLineBreaks("\r\r\n"), "\n\n");

  String W = WrapText("The quick brown fox jumps over the lazy dog", 10);
  // The blank stays at the end of the line it closes and counts towards the limit. "jumps over "
  // would be 11 columns, so the break comes right after "jumps ".
  EXPECT_EQ(W, "The quick \nbrown fox \njumps \nover the \nlazy dog");
  EXPECT_EQ(WrapText("short", 10), "short");
  // quoted text is not broken
  EXPECT_EQ(WrapText("aa 'b c d e f' g", "\n", {' '}, 5), "aa \n'b c d e f' g");
  EXPECT_EQ(WrapText("abc\ndef ghi jkl", "\n", {' '}, 5), "abc\ndef \nghi \njkl");  // existing breaks kept
}

TEST(SysUtilsStrings, Delimiters) {
  EXPECT_TRUE(IsDelimiter("/\\", "a/b", 2));
  EXPECT_FALSE(IsDelimiter("/\\", "a/b", 1));
  // Positions are one-based, and those outside the string are simply not delimiters.
  EXPECT_FALSE(IsDelimiter("/", "a/b", 0));
  EXPECT_FALSE(IsDelimiter("/", "a/b", 4));
  // The first argument is a set of characters, not a substring. The last slash is byte 6, behind
  // the dot at byte 4.
  EXPECT_EQ(LastDelimiter("./", "a/b.c/d"), 6);
  EXPECT_EQ(LastDelimiter(".", "abc"), 0);
}

TEST(SysUtilsStrings, IsValidIdent) {
  struct {
    const char* S;
    // When true, a dot may join identifiers, but each part must be valid by itself. That rules out
    // "a..b", "a." and also "a.1", whose second part starts with a digit.
    bool Dots;
    bool Want;
  } Cases[] = {{"_a1", false, true}, {"a", false, true},    {"1a", false, false},
               {"", false, false},   {"a b", false, false}, {"a.b", false, false},
               {"a.b", true, true},  {"a..b", true, false}, {"a.", true, false},
               {".a", true, false},  {"a.1", true, false},  {"é", false, false}};
  for (auto& C : Cases) EXPECT_EQ(IsValidIdent(C.S, C.Dots), C.Want) << C.S;
}

TEST(SysUtilsStrings, NullTerminated) {
  char Buf[16];
  StrCopy(Buf, "hello");
  EXPECT_EQ(StrLen(Buf), 5u);
  EXPECT_EQ(StrPas(Buf), "hello");
  EXPECT_EQ(StrPas(nullptr), "");
  // The limit counts characters without the terminator, so the buffer needs room for one more
  // byte.
  StrLCopy(Buf, "abcdefgh", 3);
  EXPECT_STREQ(Buf, "abc");
  StrPLCopy(Buf, String("xyz123"), 4);
  EXPECT_STREQ(Buf, "xyz1");
  StrPCopy(Buf, String("ab"));
  StrCat(Buf, "cd");
  EXPECT_STREQ(Buf, "abcd");
  // The limit is the total length after appending, not the number of characters added: "abcd" has
  // 4, so two more fit.
  StrLCat(Buf, "efghijklmnop", 6);  // capacity 6 characters
  EXPECT_STREQ(Buf, "abcdef");
  StrLCat(Buf, "zz", 3);  // already longer: nothing appended
  EXPECT_STREQ(Buf, "abcdef");
  EXPECT_EQ(StrEnd(Buf), Buf + 6);
  EXPECT_EQ(StrScan(Buf, 'c'), Buf + 2);
  EXPECT_EQ(StrScan(Buf, 'z'), nullptr);
  StrCopy(Buf, "abcabc");
  EXPECT_EQ(StrRScan(Buf, 'b'), Buf + 4);
  EXPECT_EQ(StrPos(Buf, "ca"), Buf + 2);
  EXPECT_EQ(StrPos(Buf, "zz"), nullptr);
  EXPECT_LT(StrComp("a", "b"), 0);
  EXPECT_EQ(StrIComp("ABC", "abc"), 0);
  EXPECT_EQ(StrLComp("abcX", "abcY", 3), 0);
  EXPECT_EQ(StrLIComp("ABCX", "abcY", 3), 0);
  EXPECT_NE(StrLIComp("ABCX", "abcY", 4), 0);
  StrUpper(Buf);
  EXPECT_STREQ(Buf, "ABCABC");
  StrLower(Buf);
  EXPECT_STREQ(Buf, "abcabc");
  // Moves "abc" one place to the right within the same buffer. A plain forward byte copy would
  // read bytes it had just written and leave "aaaabc".
  StrMove(Buf + 1, Buf, 3);  // overlapping
  EXPECT_STREQ(Buf, "aabcbc");
  // StrNew returns a copy on the heap that belongs to the caller, who gives it back with
  // StrDispose.
  char* N = StrNew("dup");
  EXPECT_STREQ(N, "dup");
  StrDispose(N);
}

TEST(StrUtils, Basics) {
  EXPECT_EQ(LeftStr("abcdef", 2), "ab");
  EXPECT_EQ(LeftStr("ab", 5), "ab");
  EXPECT_EQ(RightStr("abcdef", 2), "ef");
  EXPECT_EQ(RightStr("ab", 5), "ab");
  EXPECT_EQ(RightStr("ab", -1), "");
  EXPECT_EQ(MidStr("abcdef", 2, 3), "bcd");
  // The Ansi versions count characters where LeftStr and MidStr count bytes. Two bytes would hold
  // just the first of these letters.
  EXPECT_EQ(AnsiLeftStr("äöü", 2), "äö");
  EXPECT_EQ(AnsiRightStr("äöü", 1), "ü");
  EXPECT_EQ(AnsiMidStr("äöüß", 2, 2), "öü");
  EXPECT_TRUE(AnsiContainsText("Hello World", "WORLD"));
  EXPECT_FALSE(AnsiContainsStr("Hello World", "WORLD"));
  // Case folding works one character at a time, so ß does not match the two letters SS.
  EXPECT_TRUE(AnsiContainsText("Grüße", "ÜSS") == false);
  EXPECT_TRUE(AnsiContainsText("GRÜßE", "grüß"));
  // The part to look for comes first and the text second, the reverse of AnsiContainsText above.
  EXPECT_TRUE(AnsiStartsText("HEL", "hello"));
  EXPECT_FALSE(AnsiStartsStr("HEL", "hello"));
  EXPECT_TRUE(AnsiStartsStr("", "hello"));
  EXPECT_TRUE(AnsiEndsText("LLO", "hello"));
  EXPECT_TRUE(AnsiEndsText("É", "café"));
  EXPECT_FALSE(AnsiEndsStr("LLO", "hello"));
  EXPECT_FALSE(AnsiEndsStr("hello!", "hello"));
  EXPECT_EQ(AnsiReplaceText("aXbx", "x", "-"), "a-b-");
  EXPECT_EQ(AnsiReplaceStr("aXbx", "x", "-"), "aXb-");
  EXPECT_EQ(DupeString("ab", 3), "ababab");
  EXPECT_EQ(DupeString("ab", 0), "");
  EXPECT_EQ(ReverseString("abc"), "cba");
  // Whole characters are reversed. Swapping single bytes would tear the two-byte letter apart and
  // give invalid UTF-8.
  EXPECT_EQ(ReverseString("aé"), "éa");
  EXPECT_EQ(StuffString("abcdef", 2, 3, "XY"), "aXYef");
  EXPECT_EQ(IfThen(true, "y", "n"), "y");
  EXPECT_EQ(IfThen(false, "y"), "");
  // List positions count from 0 and -1 means not found, while string positions such as PosText
  // below count from 1.
  EXPECT_EQ(AnsiIndexText("B", {"a", "b", "c"}), 1);
  EXPECT_EQ(AnsiIndexStr("B", {"a", "b", "c"}), -1);
  EXPECT_EQ(AnsiIndexStr("c", {"a", "b", "c"}), 2);
  EXPECT_TRUE(AnsiMatchText("X", {"x"}));
  EXPECT_EQ(PosText("LO", "hello"), 4);
}

// ---------------------------------------------------------------------------
// Integers
// ---------------------------------------------------------------------------
TEST(SysUtilsNumbers, IntToStrAndHex) {
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(IntToStr(Int64(9223372036854775807LL)), "9223372036854775807");
  // The smallest Int64 has no positive counterpart, so a conversion that negates first would
  // overflow on this value.
  EXPECT_EQ(IntToStr(std::numeric_limits<Int64>::min()), "-9223372036854775808");
  // The unsigned overload has to be picked, since as a signed 32-bit value this number would print
  // as negative.
  EXPECT_EQ(IntToStr(Cardinal(4000000000u)), "4000000000");
  EXPECT_EQ(IntToStr(short(-3)), "-3");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The digit count is a minimum and never cuts. A negative value prints as its two's complement:
  // 8 digits for 32 bits, 16 for Int64.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(Int64(-1), 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(0, 0), "0");
  EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
}

TEST(SysUtilsNumbers, StrToInt) {
  struct {
    const char* S;
    // Blanks may lead but not trail. The hex prefixes are "$", "0x" and "x", and hex covers the
    // full 32 bits, so $FFFFFFFF is -1 while $100000000 needs a 33rd bit and fails. 2147483648 is
    // accepted only with a minus sign.
    bool Ok;
    Integer Want;
  } Cases[] = {
      {"12", true, 12},           {" 12", true, 12},          {"12 ", false, 0},
      {"+5", true, 5},            {"-5", true, -5},           {"$FF", true, 255},
      {"0x1f", true, 31},         {"0X1F", true, 31},         {"x10", true, 16},
      {"-$10", true, -16},        {"$FFFFFFFF", true, -1},    {"$100000000", false, 0},
      {"2147483647", true, MaxInt}, {"2147483648", false, 0}, {"-2147483648", true, -MaxInt - 1},
      {"-2147483649", false, 0},  {"", false, 0},             {"-", false, 0},
      {"$", false, 0},            {"1e3", false, 0},          {"abc", false, 0},
      {"1.0", false, 0},          {"0x", false, 0},           {"007", true, 7},
  };
  for (auto& C : Cases) {
    // A value no row expects, so a call that reports success without storing a result is noticed.
    Integer V = 12345;
    EXPECT_EQ(TryStrToInt(C.S, V), C.Ok) << '[' << C.S << ']';
    if (C.Ok) {
      EXPECT_EQ(V, C.Want) << '[' << C.S << ']';
    }
    // The same table drives both functions, so they must agree on which texts are valid.
    EXPECT_EQ(StrToIntDef(C.S, -99), C.Ok ? C.Want : -99) << '[' << C.S << ']';
  }
  EXPECT_EQ(ConvertMessage([] { StrToInt("abc"); }), "'abc' is not a valid integer value");
  EXPECT_EQ(StrToInt64("9223372036854775807"), 9223372036854775807LL);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<Int64>::min());
  EXPECT_EQ(StrToInt64Def("9223372036854775808", 1), 1);
  // Hex input may use all 64 bits, and the top one becomes the sign.
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64("$100000000"), 4294967296LL);
  EXPECT_EQ(ConvertMessage([] { StrToInt64(""); }), "'' is not a valid integer value");
}

TEST(SysUtilsNumbers, Booleans) {
  EXPECT_TRUE(StrToBool("True"));
  EXPECT_TRUE(StrToBool("true"));
  EXPECT_FALSE(StrToBool("FALSE"));
  EXPECT_TRUE(StrToBool("-1"));
  // Numbers are accepted as well as words, and any non-zero one tried here is true.
  EXPECT_TRUE(StrToBool("2"));
  EXPECT_FALSE(StrToBool("0"));
  EXPECT_TRUE(StrToBoolDef("maybe", true));
  EXPECT_EQ(ConvertMessage([] { StrToBool("maybe"); }), "'maybe' is not a valid boolean value");
  // The default form is numeric, with -1 for true. The second argument switches to words.
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false, true), "False");
}

// ---------------------------------------------------------------------------
// Floats
// ---------------------------------------------------------------------------
TEST(SysUtilsFloat, FloatToStr) {
  struct {
    // Output has at most 15 significant digits, so 2/3 ends in a rounded 7. Exponent form starts
    // at 1E15 and below 0.0001, and negative zero loses its sign.
    Extended V;
    const char* Want;
  } Cases[] = {
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {1e15, "1E15"},
      {123456789012345.0, "123456789012345"},
      {1e-5, "1E-5"},
      {0.0001, "0.0001"},
      {-1.5, "-1.5"},
      {0, "0"},
      {-0.0, "0"},
      {1.23e-10, "1.23E-10"},
      {100, "100"},
      {1e100, "1E100"},
      {-2.5e-7, "-2.5E-7"},
      {1234567.125, "1234567.125"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (auto& C : Cases) EXPECT_EQ(FloatToStr(C.V), C.Want) << double(C.V);
  TFormatSettings FS;
  FS.DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(1.5, FS), "1,5");
}

TEST(SysUtilsFloat, FloatToStrF) {
  struct {
    Extended V;
    TFloatFormat F;
    // P is the number of significant digits. D is the number of decimals, but for ffExponent the
    // minimum number of exponent digits: 0.00012 with 3 and 3 is "1.20E-004". With ffFixed, P
    // rounds first, so 123.456 with 4 and 2 becomes 123.5 and is then padded to "123.50".
    Integer P, D;
    // Halves move away from zero, as in 0.125 to "0.13", and a result that rounds to zero carries
    // no minus. A value with more integer digits than P, such as 1e20, falls back to exponent
    // form.
    const char* Want;
  } Cases[] = {
      {1234.5678, ffFixed, 15, 2, "1234.57"},
      {1234.5678, ffNumber, 15, 2, "1,234.57"},
      {1234.5678, ffExponent, 6, 2, "1.23457E+03"},
      {1234.5678, ffExponent, 1, 0, "1E+3"},
      {0.00012, ffExponent, 3, 3, "1.20E-004"},
      {0, ffExponent, 4, 2, "0.000E+00"},
      {1234.5678, ffGeneral, 6, 0, "1234.57"},
      {1234.5678, ffGeneral, 2, 0, "1.2E3"},
      {1234.5, ffCurrency, 15, 2, "$1,234.50"},
      {-1234.5, ffCurrency, 15, 2, "-$1,234.50"},
      {123.456, ffFixed, 4, 2, "123.50"},
      {1e20, ffFixed, 15, 2, "1E20"},
      {0.5, ffFixed, 15, 0, "1"},
      {-0.001, ffFixed, 15, 2, "0.00"},
      {999.999, ffNumber, 15, 2, "1,000.00"},
      {-1234567.0, ffNumber, 15, 0, "-1,234,567"},
      {0.125, ffFixed, 15, 2, "0.13"},
  };
  for (auto& C : Cases)
    EXPECT_EQ(FloatToStrF(C.V, C.F, C.P, C.D), C.Want) << double(C.V) << " " << int(C.F);
}

TEST(SysUtilsFloat, CurrencyFormats) {
  // The loop below writes to the global settings, which later tests read.
  SettingsGuard G;
  struct {
    // CurrFmt applies to positive values and NegFmt to negative ones, where it sets the sign and
    // the place of the symbol by itself. With 0 and 5, -1.5 puts "$" last although format 0 puts
    // it first.
    Byte CurrFmt, NegFmt;
    Extended V;
    const char* Want;
  } Cases[] = {
      {0, 0, 1.5, "$1.50"},       {1, 0, 1.5, "1.50$"},        {2, 0, 1.5, "$ 1.50"},
      {3, 0, 1.5, "1.50 $"},      {0, 0, -1.5, "($1.50)"},     {0, 1, -1.5, "-$1.50"},
      {0, 2, -1.5, "$-1.50"},     {0, 3, -1.5, "$1.50-"},      {0, 4, -1.5, "(1.50$)"},
      {0, 5, -1.5, "-1.50$"},     {0, 8, -1.5, "-1.50 $"},     {0, 9, -1.5, "-$ 1.50"},
      {0, 12, -1.5, "$ -1.50"},   {0, 14, -1.5, "($ 1.50)"},   {0, 15, -1.5, "(1.50 $)"},
  };
  for (auto& C : Cases) {
    FormatSettings.CurrencyFormat = C.CurrFmt;
    FormatSettings.NegCurrFormat = C.NegFmt;
    EXPECT_EQ(FloatToStrF(C.V, ffCurrency, 15, 2), C.Want) << int(C.CurrFmt) << "/" << int(C.NegFmt);
  }
}

TEST(SysUtilsFloat, FormatFloatSections) {
  struct {
    // Up to three sections, split by semicolons: positive, negative, zero. A separate negative
    // section gets no automatic minus, so -12.3 under "(0.00)" is "(12.30)". The zero section is
    // chosen after rounding, which is why 0.001 under "0.00" prints "zero".
    const char* Fmt;
    // "0" forces a digit and "#" drops one that is not needed, so 0.5 under "#.##" is ".5".
    // Integer digits beyond the pattern are kept, and "%" is copied without multiplying by 100. A
    // value as large as 1e25 ignores the pattern.
    Extended V;
    const char* Want;
  } Cases[] = {
      {"0.00", 1234.567, "1234.57"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0", 999, "999"},
      {"#,##0", 1000, "1,000"},
      {"#,##0", -1234567, "-1,234,567"},
      {"#.##", 0.5, ".5"},
      {"0.###", 1.5, "1.5"},
      {"0.0##", 1, "1.0"},
      {"000", 7, "007"},
      {"00.00", 1.5, "01.50"},
      {"#", 0, ""},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0", 123456, "123456"},
      {"0.00;(0.00)", -12.3, "(12.30)"},
      {"0.00;(0.00)", 12.3, "12.30"},
      {"0.00;(0.00);\"zero\"", 0, "zero"},
      {"0.00;;\"zero\"", 0.001, "zero"},
      {"0.00;;'zero'", -0.001, "zero"},
      {"0.00;;Nil", 5, "5.00"},
      {"0.00", -0.001, "0.00"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.0E-0", 0.00012, "1.2E-4"},
      {"0.0E-0", 12000, "1.2E4"},
      {"0.###E+000", 1.5, "1.5E+000"},
      {"00.0E+0", 12345, "12.3E+3"},
      {"0.00E+00", 0, "0.00E+00"},
      {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
      {"x0x", 5, "x5x"},
      {"0 'units'", 3, "3 units"},
      {"0%", 45, "45%"},
      {"", 1.5, "1.5"},
      {"#,##0.00", -0.5, "-0.50"},
      {"0.00", 1e25, "1E25"},
  };
  for (auto& C : Cases) EXPECT_EQ(FormatFloat(C.Fmt, C.V), C.Want) << C.Fmt << " " << double(C.V);
  TFormatSettings FS;
  FS.DecimalSeparator = ',';
  FS.ThousandSeparator = '.';
  // In the pattern, "." and "," are fixed symbols for decimals and grouping. The settings decide
  // only which characters are printed.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, FS), "1.234,50");
  // FromScaled takes ten-thousandths, so 12345678 is 1234.5678.
  EXPECT_EQ(FormatCurr("#,##0.00##", Currency::FromScaled(12345678)), "1,234.5678");
  // -50 is -0.0050, an exact half at two decimals, and it moves away from zero.
  EXPECT_EQ(FormatCurr("0.00", Currency::FromScaled(-50)), "-0.01");
}

TEST(SysUtilsFloat, StrToFloat) {
  struct {
    const char* S;
    // Blanks are allowed on both sides here, while the integer parser refuses trailing ones. Hex,
    // a second decimal point and an exponent without digits fail, and so does a number too large
    // to represent.
    bool Ok;
    Extended Want;
  } Cases[] = {
      {"1.5", true, 1.5},     {" 1.5 ", true, 1.5},   {"-2", true, -2},     {"+3", true, 3},
      {"1e3", true, 1000},    {"1E-2", true, 0.01},   {".5", true, 0.5},    {"5.", true, 5},
      {"abc", false, 0},      {"1.5.", false, 0},     {"", false, 0},       {"1e", false, 0},
      {".", false, 0},        {"1,5", false, 0},      {"1 5", false, 0},    {"0x10", false, 0},
      {"1e99999", false, 0},  {"--1", false, 0},
  };
  for (auto& C : Cases) {
    Extended V = -1;
    EXPECT_EQ(TryStrToFloat(C.S, V), C.Ok) << '[' << C.S << ']';
    if (C.Ok) {
      EXPECT_DOUBLE_EQ(double(V), double(C.Want)) << '[' << C.S << ']';
    }
  }
  Extended V;
  EXPECT_TRUE(TryStrToFloat("INF", V));
  EXPECT_TRUE(std::isinf(V));
  EXPECT_TRUE(TryStrToFloat("-inf", V));
  EXPECT_LT(V, 0);
  EXPECT_TRUE(TryStrToFloat("NAN", V));
  EXPECT_TRUE(std::isnan(V));
  TFormatSettings FS;
  FS.DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(double(StrToFloat("1,5", FS)), 1.5);
  // With a comma as separator the dot is not kept as a second choice, so "1.5" is rejected.
  EXPECT_FALSE(TryStrToFloat("1.5", V, FS));
  EXPECT_EQ(ConvertMessage([] { StrToFloat("x1"); }), "'x1' is not a valid floating point value");
  EXPECT_DOUBLE_EQ(double(StrToFloatDef("bad", 2.5)), 2.5);
  double D;
  // The largest double is about 1.8e308. The double overload reports failure here and does not
  // return infinity.
  EXPECT_FALSE(TryStrToFloat("1e400", D));
  EXPECT_TRUE(TryStrToFloat("0.25", D));
  // 0.25 is exact in binary, so plain equality works.
  EXPECT_EQ(D, 0.25);
  // round trip of FloatToStr at 15 digits
  EXPECT_EQ(FloatToStr(StrToFloat("3.14159265358979")), "3.14159265358979");
}

TEST(SysUtilsFloat, Currency) {
  EXPECT_EQ(CurrToStr(Currency(1234.5)), "1234.5");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(-1)), "-0.0001");
  EXPECT_EQ(CurrToStr(Currency(100)), "100");
  EXPECT_EQ(CurrToStr(Currency(0)), "0");
  // These 19 digits exceed the precision of a double, so the text has to come from the stored
  // integer.
  EXPECT_EQ(CurrToStr(Currency::FromScaled(std::numeric_limits<Int64>::max())), "922337203685477.5807");
  EXPECT_EQ(CurrToStrF(Currency::FromScaled(12345678), ffFixed, 2), "1234.57");
  EXPECT_EQ(CurrToStrF(Currency::FromScaled(12345678), ffCurrency, 2), "$1,234.57");
  EXPECT_EQ(CurrToStrF(Currency::FromScaled(-50), ffFixed, 2), "-0.01");
  EXPECT_EQ(CurrToStrF(Currency::FromScaled(12345678), ffNumber, 4), "1,234.5678");

  struct {
    const char* S;
    bool Ok;
    // The expected count of ten-thousandths. Extra decimals round half to even: 0.00005 is half a
    // unit and gives 0, 0.00015 is one and a half and gives 2, and 0.000050001 is just above half
    // and gives 1.
    Int64 Scaled;
  } Cases[] = {
      {"1.5", true, 15000},       {"-1.5", true, -15000},     {"1.23456", true, 12346},
      {"0.00005", true, 0},       {"0.00015", true, 2},       {"0.000050001", true, 1},
      {"1e2", true, 1000000},     {"1.5e-4", true, 2},        {"0", true, 0},
      {"922337203685477.5807", true, std::numeric_limits<Int64>::max()},
      {"922337203685477.5808", false, 0},
      {"-922337203685477.5808", true, std::numeric_limits<Int64>::min()},
      {"1e20", false, 0},         {"abc", false, 0},          {"INF", false, 0},
  };
  for (auto& C : Cases) {
    Currency V;
    EXPECT_EQ(TryStrToCurr(C.S, V), C.Ok) << C.S;
    if (C.Ok) {
      // Compares the stored integers, so a difference of one unit cannot be hidden by floating
      // point.
      EXPECT_EQ(V.Value, C.Scaled) << C.S;
    }
  }
  EXPECT_EQ(ConvertMessage([] { StrToCurr("zz"); }), "'zz' is not a valid floating point value");
}

// ---------------------------------------------------------------------------
// Format
// ---------------------------------------------------------------------------
TEST(SysUtilsFormat, Cases) {
  String Abc = "abc";
  struct {
    // Argument positions count from 0, and a specifier without one takes the argument after the
    // last used. "%1:s %s %0:s" on a, b, c therefore gives b, c, a.
    String Fmt;
    // A "*" takes its width or precision from the list before the value itself, so {8, 3, 3.14159}
    // under "%*.*f" is width 8 with 3 decimals.
    std::vector<TVarRec> Args;
    // Precision depends on the type: minimum digits for %d and %x, decimals for %f, maximum bytes
    // for %s, but significant digits for %e, where "%.3e" of 12345.678 is "1.23E+004".
    const char* Want;
  } Cases[] = {
      {"%d", {42}, "42"},
      {"%5d|", {42}, "   42|"},
      {"%-5d|", {42}, "42   |"},
      {"%.5d", {42}, "00042"},
      {"%.5d", {-42}, "-00042"},
      {"%8.5d", {-42}, "  -00042"},
      {"%.1d", {1234}, "1234"},
      {"%d", {Int64(-9000000000LL)}, "-9000000000"},
      {"%u", {-1}, "4294967295"},
      {"%x", {255}, "FF"},
      {"%X", {255}, "FF"},
      {"%.4x", {255}, "00FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%x", {Int64(-1)}, "FFFFFFFFFFFFFFFF"},
      {"%s", {Abc}, "abc"},
      {"%5s|", {Abc}, "  abc|"},
      {"%-5s|", {Abc}, "abc  |"},
      {"%.2s", {Abc}, "ab"},
      {"%.1s", {"éa"}, ""},  // never splits a UTF-8 sequence
      {"%s", {'x'}, "x"},
      {"%s", {"lit"}, "lit"},
      {"%s", {(const char*)nullptr}, ""},
      {"%1:s %0:s", {"a", "b"}, "b a"},
      {"%0:s %s", {"a", "b"}, "a b"},
      {"%1:s %s %0:s", {"a", "b", "c"}, "b c a"},
      {"%*d", {5, 42}, "   42"},
      {"%-*d|", {5, 42}, "42   |"},
      {"%.*f", {2, 3.14159}, "3.14"},
      {"%*.*f", {8, 3, 3.14159}, "   3.142"},
      {"%%", {}, "%"},
      {"100%% %d", {5}, "100% 5"},
      {"%f", {1.5}, "1.50"},
      {"%.0f", {2.5}, "3"},
      {"%.2f", {0.125}, "0.13"},
      {"%.1f", {-0.05}, "-0.1"},
      {"%.3f", {-1.0}, "-1.000"},
      {"%e", {1.5}, "1.50000000000000E+000"},
      {"%.3e", {12345.678}, "1.23E+004"},
      {"%.3e", {-0.00012345}, "-1.23E-004"},
      {"%g", {0.1}, "0.1"},
      {"%g", {1e20}, "1E20"},
      {"%.3g", {1234.5}, "1.23E3"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%.0n", {1234567.891}, "1,234,568"},
      {"%m", {1234.5}, "$1,234.50"},
      {"%m", {-1234.5}, "-$1,234.50"},
      {"%.0m", {1234.5}, "$1,235"},
      {"%m", {Currency(1234.5)}, "$1,234.50"},
      {"%f", {Currency::FromScaled(12345)}, "1.23"},
      {"%p", {(const void*)nullptr}, "0000000000000000"},
      {"%10.4f|%-6s|%3d", {3.14159, "ab", 7}, "    3.1416|ab    |  7"},
      {"plain", {}, "plain"},
      {"%s=%d", {"x", 1}, "x=1"},
  };
  for (auto& C : Cases) EXPECT_EQ(Format(C.Fmt, C.Args), C.Want) << C.Fmt;
}

TEST(SysUtilsFormat, Errors) {
  struct {
    String Fmt;
    // Arguments are not converted between integer and floating point: 1.5 fails for %d and 1 fails
    // for %f. Position 2 is already out of range for two arguments.
    std::vector<TVarRec> Args;
    // The message quotes the whole format string, not just the specifier that failed.
    const char* Want;
  } Cases[] = {
      {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
      {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
      {"%s", {1}, "Format '%s' invalid or incompatible with argument"},
      {"%s", {true}, "Format '%s' invalid or incompatible with argument"},
      {"%x", {"a"}, "Format '%x' invalid or incompatible with argument"},
      {"%z", {1}, "Format '%z' invalid or incompatible with argument"},
      {"abc %", {1}, "Format 'abc %' invalid or incompatible with argument"},
      {"%*d", {"5", 1}, "Format '%*d' invalid or incompatible with argument"},
      {"%d", {}, "No argument for format '%d'"},
      {"%d %d", {1}, "No argument for format '%d %d'"},
      {"%2:d", {1, 2}, "No argument for format '%2:d'"},
  };
  for (auto& C : Cases) {
    EXPECT_EQ(ConvertMessage([&] { Format(C.Fmt, C.Args); }), C.Want) << C.Fmt;
  }
}

TEST(SysUtilsFormat, SettingsAndVariants) {
  TFormatSettings FS;
  FS.DecimalSeparator = ',';
  FS.ThousandSeparator = '.';
  FS.CurrencyString = "EUR";
  // Format 3 puts the symbol last with a space before it, as the "1.234,50 EUR" below shows.
  FS.CurrencyFormat = 3;
  EXPECT_EQ(Format("%.2f", {1.5}, FS), "1,50");
  EXPECT_EQ(Format("%n", {1234.5}, FS), "1.234,50");
  EXPECT_EQ(Format("%m", {1234.5}, FS), "1.234,50 EUR");
  // Variants render through VariantToStringHook, installed by Variants.cpp.
  ASSERT_NE(VariantToStringHook, nullptr);
  Variant VS = String("text"), VI = 42;
  // The same Variant serves both %d and %5s. A plain integer passed to %s is an error, as the
  // previous test shows.
  EXPECT_EQ(Format("%s|%d|%5s", {VS, VI, VI}), "text|42|   42");
}

TEST(SysUtilsFormat, BufferForms) {
  char Buf[32];
  StrFmt(Buf, "%d-%s", {7, "x"});
  EXPECT_STREQ(Buf, "7-x");
  // The limit of 3 does not count the terminator, and the rest of the digits is dropped.
  StrLFmt(Buf, 3, "%d", {123456});
  EXPECT_STREQ(Buf, "123");
  // The arguments are buffer, capacity, format and format length. The result is the number of
  // characters written, and the next check uses that count and does not look for a terminator.
  Cardinal N = FormatBuf(Buf, 4, "%s", 2, {"abcdef"});
  EXPECT_EQ(N, 4u);
  EXPECT_EQ(String(Buf, N), "abcd");
  String R;
  FmtStr(R, "<%s>", {"q"});
  EXPECT_EQ(R, "<q>");
}

// ---------------------------------------------------------------------------
// Rounding and misc
// ---------------------------------------------------------------------------
TEST(SysUtilsRounding, BankersRound) {
  struct {
    // Exact halves go to the even neighbour: 2.5 to 2 and 3.5 to 4. 1e15 + 0.5 is still exact in a
    // double, so it is a real half and goes down to the even number.
    Extended V;
    Int64 Want;
  } Cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},   {3.5, 4},   {-0.5, 0}, {-1.5, -2},
               {-2.5, -2}, {3.7, 4},  {-3.7, -4}, {2.4999, 2}, {0, 0},   {1e15 + 0.5, 1000000000000000}};
  for (auto& C : Cases) EXPECT_EQ(Round(C.V), C.Want) << double(C.V);
  EXPECT_EQ(Trunc(-3.7), -3);
  EXPECT_EQ(Trunc(3.7), 3);
  // Frac keeps the sign of its argument, so that Int and Frac together add up to the value again.
  EXPECT_DOUBLE_EQ(double(Frac(-3.75)), -0.75);
  EXPECT_DOUBLE_EQ(double(Int(-3.7)), -3.0);
  // 1e30 does not fit an Int64, and NaN below has no integer value. Both raise instead of
  // returning an arbitrary number.
  EXPECT_THROW(Round(1e30), EInvalidOp);
  EXPECT_THROW(Trunc(std::nan("")), EInvalidOp);
}

TEST(SysUtilsRounding, MulDiv) {
  struct {
    // Computes A * B / C with halves moving away from zero: 10 * 3 / 4 is 7.5 and gives 8. The
    // product needs more than 32 bits, as MaxInt in all three places shows. A zero divisor or a
    // result out of range gives -1, which a valid division can give too.
    Integer A, B, C, Want;
  } Cases[] = {{10, 3, 4, 8},  {-10, 3, 4, -8}, {10, -3, 4, -8}, {1, 1, 0, -1},
               {5, 1, 2, 3},   {7, 1, 2, 4},    {-5, 1, 2, -3},  {6, 1, 4, 2},
               {MaxInt, 2, 1, -1}, {MaxInt, MaxInt, MaxInt, MaxInt}, {100, 200, 3, 6667}};
  for (auto& C : Cases) EXPECT_EQ(MulDiv(C.A, C.B, C.C), C.Want) << C.A << "*" << C.B << "/" << C.C;
}

TEST(SysUtilsMisc, RandomIsDeterministic) {
  // The seed is global state. It is saved here and written back at the end so that other tests
  // keep their own sequence.
  Integer Saved = RandSeed;
  RandSeed = 0;
  EXPECT_EQ(Random(100), 0);  // the framework's generator from seed 0
  EXPECT_EQ(Random(100), 3);
  RandSeed = 1234;
  Integer A[5];
  for (Integer& X : A) X = Random(1000);
  RandSeed = 1234;
  // Setting the same seed again must replay the same five numbers in the same order.
  for (Integer X : A) EXPECT_EQ(Random(1000), X);
  for (int I = 0; I < 1000; ++I) {
    Integer R = Random(7);
    EXPECT_GE(R, 0);
    EXPECT_LT(R, 7);
    Extended F = Random();
    EXPECT_GE(F, 0);
    // Without an argument the result is a fraction that may be 0 but never reaches 1.
    EXPECT_LT(F, 1);
  }
  // An empty range gives 0 and does not divide by zero.
  EXPECT_EQ(Random(0), 0);
  RandSeed = Saved;
}

TEST(SysUtilsMisc, AssertTicksSleep) {
  EXPECT_NO_THROW(Assert(true, "fine"));
  try {
    Assert(false, "boom", "unit.pas", 12);
    // Reached only if Assert returned normally. FAIL records the failure and leaves the test.
    FAIL();
  } catch (const EAssertionFailed& E) {
    EXPECT_EQ(E.Message(), "boom (unit.pas, line 12)");
  }
  EXPECT_THROW(Assert(false), EAssertionFailed);
  // The pause is measured with the standard steady clock, because the tick count may stand still
  // during tests.
  auto C0 = std::chrono::steady_clock::now();
  UInt64 T0 = GetTickCount64();
  Sleep(20);
  auto Slept = std::chrono::steady_clock::now() - C0;
  EXPECT_GE(Slept, std::chrono::milliseconds(20));
  EXPECT_GE(GetTickCount64(), T0);  // the platform clock (tests may freeze it)
  Beep();
}

TEST(SysUtilsMisc, GlobalAccessors) {
  SettingsGuard G;
  EXPECT_EQ(DecimalSeparator(), '.');
  EXPECT_EQ(ShortDateFormat(), "yyyy-mm-dd");
  // Month names count from 1, so slot 1 is January. The day names below also count from 1 and
  // start with Sunday.
  EXPECT_EQ(ShortMonthNames()[1], "Jan");
  EXPECT_EQ(LongDayNames()[1], "Sunday");
  // The accessor returns a reference into FormatSettings, so assigning to it changes the global
  // settings, and FloatToStr without settings follows.
  DecimalSeparator() = ',';
  EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
  EXPECT_EQ(FloatToStr(2.5), "2,5");
  // Create starts from the defaults and does not copy the comma just set globally.
  EXPECT_EQ(TFormatSettings::Create().DecimalSeparator, '.');
}

TEST(SysUtilsMisc, Guids) {
  TGUID G;
  ASSERT_TRUE(CreateGUID(G));
  String S = GUIDToString(G);
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(S.size(), 38u);
  EXPECT_TRUE(StringToGUID(S) == G);
  // Index 15 counts from 0: a brace, 8 digits, a hyphen, 4 digits and a hyphen take up 0 to 14.
  // The first digit of the third group holds the version.
  EXPECT_EQ(S[15], '4');  // version 4
}
