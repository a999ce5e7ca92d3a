// The CSV text routines: splitting, trimming, literals, conversions and the
// command-language tokenizer.
#include <cstring>

#include "DataTestSupport.h"
#include "KxCsvParse.h"

using namespace kx;

// StrSplit returns the number of items, or -1 when they do not all fit. The limit is the highest
// index it may fill, not a count: with 1, "a,b,c" fills items 0 and 1 and returns -1. Quotes stay
// in the items.
TEST(CsvParse, StrSplitKeepsQuotedSeparatorsAndReportsOverflow) {
  std::vector<String> Items(5);
  EXPECT_EQ(StrSplit("one,\"two, three\",four", ',', '"', Items, 4), 3);
  EXPECT_EQ(Items[0], "one");
  EXPECT_EQ(Items[1], "\"two, three\"");
  EXPECT_EQ(Items[2], "four");
  EXPECT_EQ(Items[3], "");

  // An empty text still counts as one empty item.
  EXPECT_EQ(StrSplit("", ',', '"', Items, 4), 1);
  EXPECT_EQ(Items[0], "");

  EXPECT_EQ(StrSplit("a,b,c", ',', '"', Items, 1), -1);
  EXPECT_EQ(Items[0], "a");
  EXPECT_EQ(Items[1], "b");
  // The first call left "four" here, so this also shows that old items do not survive into later
  // results.
  EXPECT_EQ(Items[2], "");

  // A limit beyond the array is held to the array's last index.
  std::vector<String> Two(2);
  EXPECT_EQ(StrSplit("a,b,c", ',', '"', Two, 99), -1);
  EXPECT_EQ(Two[1], "b");
  std::vector<String> None;
  // With no room for even one item the answer is -1.
  EXPECT_EQ(StrSplit("a", ',', '"', None, 3), -1);

  TStringList List;
  // The separator at the end opens a third, empty item.
  EXPECT_EQ(StrSplitStrings("x;\"y;z\";", ';', '"', &List), 3);
  EXPECT_EQ(List[1], "\"y;z\"");
  EXPECT_EQ(List[2], "");
}

TEST(CsvParse, TrimmingAndGetString) {
  EXPECT_EQ(StrStrip(" \t a b \t"), "a b");
  EXPECT_EQ(StrStrip("  \t "), "");
  String Long = " " + String(1100, 'x') + " ";
  // A text of 1102 characters comes back with its blanks still on, while a short one is trimmed.
  // Callers cannot count on trimming for long input.
  EXPECT_EQ(StrEatWhiteSpace(Long), Long);
  EXPECT_EQ(StrEatWhiteSpace(" x "), "x");
  char Buf[] = "\t  word  \t";
  // Trims inside the caller's buffer, so it needs a writable array and not a literal.
  PCharEatWhiteChars(Buf);
  EXPECT_STREQ(Buf, "word");
  char Blank[] = "   ";
  PCharEatWhiteChars(Blank);
  EXPECT_STREQ(Blank, "");

  String Text = " key = value ; rest";
  // Cuts the text at the first character found in the set, here '=' before ';'. The key is
  // returned trimmed and the terminator is dropped, but the rest keeps its leading blank.
  EXPECT_EQ(GetString(Text, TSysCharSet{'=', ';'}), "key");
  EXPECT_EQ(Text, " value ; rest");
  String Whole = " all ";
  // Without a terminator the whole text is taken and the source is left empty.
  EXPECT_EQ(GetString(Whole, TSysCharSet{'='}), "all");
  EXPECT_EQ(Whole, "");

  EXPECT_EQ(PadString("ab", 4, '.'), "ab..");
  // Padding only lengthens; a text already over the width is not cut.
  EXPECT_EQ(PadString("abcdef", 4, '.'), "abcdef");
  EXPECT_EQ(BuildPathName("", "f.csv"), "f.csv");
  EXPECT_EQ(BuildPathName("/data/", "f.csv"), "/data/f.csv");
  EXPECT_EQ(BuildPathName("/data", "f.csv"), "/data/f.csv");
}

TEST(CsvParse, LiteralChecks) {
  struct Case {
    const char* Text;
    bool Numeric, Int, Hex, Str;
  };
  // The checks look at form only: a lone "-" passes as numeric and integer, and a lone "." as
  // numeric, so a pass does not promise a digit. A single quote character passes as a string,
  // being both its first and last character.
  const Case Cases[] = {
      {"", false, false, false, false},     {"-", true, true, false, false},
      {"12", true, true, false, false},     {"-1.5", true, false, false, false},
      {"1.2.3", false, false, false, false}, {".", true, false, false, false},
      {"$1aF", false, false, true, false},  {"$1G", false, false, false, false},
      {"$", false, false, false, false},    {"\"x\"", false, false, false, true},
      {"\"", false, false, false, true},    {"\"x", false, false, false, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(ValidNumericLiteral(C.Text), C.Numeric);
    EXPECT_EQ(ValidIntLiteral(C.Text), C.Int);
    EXPECT_EQ(ValidHexLiteral(C.Text), C.Hex);
    EXPECT_EQ(ValidStringLiteral(C.Text), C.Str);
  }
  // "and" is refused as an identifier, yet "SeT" is accepted.
  EXPECT_FALSE(ValidIdentifier("and"));
  EXPECT_TRUE(ValidIdentifier("SeT"));
  EXPECT_TRUE(ValidIdentifier("_a1"));
  EXPECT_FALSE(ValidIdentifier("1a"));
  EXPECT_FALSE(ValidIdentifier(""));
  // 32 characters is the longest identifier accepted.
  EXPECT_TRUE(ValidIdentifier(String(32, 'a').c_str()));
  EXPECT_FALSE(ValidIdentifier(String(33, 'a').c_str()));
  EXPECT_TRUE(IsKeyword("arraycopy"));
  EXPECT_TRUE(IsExpressionKeyword("Shl"));
  EXPECT_TRUE(EndChar('\0'));
  EXPECT_TRUE(EndChar('#'));
  EXPECT_FALSE(EndChar('-'));
}

TEST(CsvParse, Conversions) {
  EXPECT_EQ(HexPCharToInt("$FF"), 255);
  // Eight digits fill all 32 bits, so the signed result wraps to -1. A ninth digit throws, as do a
  // missing "$", a bare "$" and a non-hex digit.
  EXPECT_EQ(HexPCharToInt("$ffffffff"), -1);
  for (const char* Bad : {"$123456789", "$", "FF", "$1G", ""}) {
    SCOPED_TRACE(Bad);
    EXPECT_THROW(HexPCharToInt(Bad), EQuillException);
  }
  EXPECT_EQ(StripQuotes("\"abc\""), "abc");
  EXPECT_EQ(StripQuotes("abc"), "abc");
  EXPECT_EQ(StripPCharQuotes("\"abc\""), "abc");
  // 302 characters go in and 253 come out: the version for character pointers cuts long text
  // without an error.
  EXPECT_EQ(StripPCharQuotes(("\"" + String(300, 'x') + "\"").c_str()), String(253, 'x'));
  EXPECT_EQ(AsciiToHex("A\x01z"), "41017A");
  EXPECT_EQ(HexToAscii("41017A"), "A\x01z");
  // Read in pairs: 41 gives "A", G2 gives 02, and 00 stops the loop before 41 and 42.
  EXPECT_EQ(HexToAscii("41G2004142"), "A\x02");  // non-hex counts as 0; a zero byte ends it
  // The odd last digit has no partner and is dropped.
  EXPECT_EQ(HexToAscii("414"), "A");
  // 600 digits would make 300 characters, but the result is held to 257.
  EXPECT_EQ(HexToAscii(String(600, '4')).size(), 257u);
}

// Entries may use ':' or '=' after the name. The value is all that follows that separator, so
// "z:a=b" gives "a=b". Names are case-sensitive, an unknown name gives an empty text, and a null
// list gives "NIL".
TEST(CsvParse, ResultStringLookups) {
  TStringList List;
  List.Add("x:1");
  List.Add("y=2");
  List.Add("noise");
  List.Add("z:a=b");
  EXPECT_EQ(GetValueFromResultString("y", &List), "2");
  EXPECT_EQ(GetValueFromResultString("x", &List), "1");
  EXPECT_EQ(GetValueFromResultString("z", &List), "a=b");
  EXPECT_EQ(GetValueFromResultString("w", &List), "");
  EXPECT_EQ(GetValueFromResultString("Y", &List), "");
  EXPECT_EQ(GetValueFromResultString("y", nullptr), "NIL");
  EXPECT_EQ(GetIntValueFromResultString("x", &List, 7), 1);
  // "a=b" is not a number, so the caller's default 7 comes back.
  EXPECT_EQ(GetIntValueFromResultString("z", &List, 7), 7);
}

// Each GetToken call removes the token from the front of Source, and an empty token marks the end.
// The counter lives outside the call, so it is reset first to keep other tests out of the total.
TEST(CsvParse, GetTokenReadsOperatorsAndQuotes) {
  char Source[KxTokenBufferSize] = "  a<=b \"x y\"(c)<>d";
  char Token[KxTokenBufferSize];
  ResetTokenCount();
  std::vector<String> Tokens;
  for (;;) {
    GetToken(Source, Token);
    if (!*Token) break;
    Tokens.push_back(Token);
  }
  EXPECT_EQ(Tokens, (std::vector<String>{"a", "<=", "b", "\"x y\"", "(", "c", ")", "<>", "d"}));
  // Nine tokens plus the last call, which found nothing but is counted too.
  EXPECT_EQ(GetTokenCount(), 10);
  ResetTokenCount();
  EXPECT_EQ(GetTokenCount(), 0);
}

// The length check comes before the source is changed, so a caller that catches the error still
// has its full text. A token of exactly KxMaxTokenLength characters is accepted.
TEST(CsvParse, OverlongTokenIsRefusedWithoutTouchingTheSource) {
  String Text = String(KxMaxTokenLength + 1, 'a') + " rest";
  std::vector<char> Source(Text.begin(), Text.end());
  Source.push_back(0);
  char Token[KxTokenBufferSize];
  EXPECT_THROW(GetToken(Source.data(), Token), EQuillException);
  EXPECT_EQ(String(Source.data()), Text);

  String Fits = String(KxMaxTokenLength, 'b');
  std::vector<char> Source2(Fits.begin(), Fits.end());
  Source2.push_back(0);
  GetToken(Source2.data(), Token);
  EXPECT_EQ(String(Token), Fits);
}

TEST(CsvParse, GetParenthesis) {
  char Source[200] = "(a (b) c) d";
  char Result[KxTokenBufferSize];
  EXPECT_TRUE(GetParenthesis(Source, Result));
  // The group is rebuilt from its tokens with a blank after each one, so the original spacing is
  // lost. The outer parentheses are dropped and the inner ones kept.
  EXPECT_STREQ(Result, "a ( b ) c ");
  EXPECT_STREQ(Source, " d");

  char Open[200] = "(a (b) c d";
  // Without a closing parenthesis the result is emptied and the source is left as it was, so the
  // caller can try something else.
  EXPECT_FALSE(GetParenthesis(Open, Result));
  EXPECT_STREQ(Result, "");
  EXPECT_STREQ(Open, "(a (b) c d");

  char NoParen[200] = "a (b)";
  // The group has to start the text; one further along is not looked for.
  EXPECT_FALSE(GetParenthesis(NoParen, Result));
  EXPECT_STREQ(NoParen, "a (b)");

  // The rest after the group survives even beyond the part that is examined.
  String Long = "(x) " + String(300, 'y');
  std::vector<char> Buf(Long.begin(), Long.end());
  Buf.push_back(0);
  EXPECT_TRUE(GetParenthesis(Buf.data(), Result));
  EXPECT_EQ(String(Buf.data()), " " + String(300, 'y'));
}

TEST(CsvParse, VariableReferences) {
  char Source[200] = "arr [ i + 1 ] tail";
  char Name[KxTokenBufferSize], Index[KxTokenBufferSize];
  // The blanks inside the brackets are removed, and "tail" appears in neither output.
  GetVarReference(Source, Name, Index);
  EXPECT_STREQ(Name, "arr");
  EXPECT_STREQ(Index, "i+1");
  char Plain[200] = "name";
  GetVarReference(Plain, Name, Index);
  EXPECT_STREQ(Name, "name");
  EXPECT_STREQ(Index, "");

  EXPECT_TRUE(ValidVarReference("abc"));
  EXPECT_TRUE(ValidVarReference("abc[1]"));
  // Brackets may nest, and a blank may stand before the first one, but nothing may follow the
  // last.
  EXPECT_TRUE(ValidVarReference("abc [a[2]]"));
  EXPECT_FALSE(ValidVarReference("abc[1"));
  EXPECT_FALSE(ValidVarReference("1abc"));
  EXPECT_FALSE(ValidVarReference("abc[1] x"));
  EXPECT_FALSE(ValidVarReference(String(200, 'a').c_str()));
}
