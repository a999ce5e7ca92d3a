// Scanner of SQL scripts: tokens of tricky inputs, positions, limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "KxOspreySQLGrammar.hpp"
#include "KxOspreySQLParser.h"

using namespace kx;

namespace {

// A token as the tests compare it: the code and the exact text must both match, so "starts" and
// "STARTING" differ although they share a code.
struct TTok {
  int Code;
  String Text;
  bool operator==(const TTok& O) const { return Code == O.Code && Text == O.Text; }
};

// googletest finds this function by its name and the argument type, and uses it to print tokens in
// failed comparisons.
void PrintTo(const TTok& T, std::ostream* Os) { *Os << "{" << T.Code << ", \"" << T.Text << "\"}"; }

// Collects the tokens up to the end of the text, which yylex reports as 0. The text of a token is
// copied into the result before the next call moves the scanner on.
std::vector<TTok> Scan(std::string_view Text) {
  TOspreyLexer L(Text);
  std::vector<TTok> R;
  for (int Code = L.yylex(); Code != 0; Code = L.yylex()) {
    R.push_back({Code, L.Text()});
    // The invalid token is kept as the last one and scanning stops there, so "a @b" gives a and @
    // but no b.
    if (Code == KXSQL_INVALID) break;
  }
  return R;
}

constexpr int kId = KXSQL_IDENT, kStr = KXSQL_STRING, kNum = KXSQL_NUMBER, kDec = KXSQL_DECIMAL,
              kBad = KXSQL_INVALID;

struct TScanCase {
  const char* Name;
  std::string_view Text;
  std::vector<TTok> Tokens;
};

TEST(SQLLexer, TokensOfTrickyInputs) {
  // Single-character tokens use the character itself as their code. A decimal needs digits on both
  // sides of the point, so "1." gives a number and a point. An open block comment silently runs to
  // the end of the script, whereas an open quote gives an invalid token that holds just the quote.
  const TScanCase Cases[] = {
      {"keywords any case, synonyms share a code", "select Reserv reserving starts STARTING Schema",
       {{KXSQL_KW_SELECT, "select"}, {KXSQL_KW_RESERVING, "Reserv"}, {KXSQL_KW_RESERVING, "reserving"},
        {KXSQL_KW_STARTING, "starts"}, {KXSQL_KW_STARTING, "STARTING"}, {KXSQL_KW_DATABASE, "Schema"}}},
      {"identifiers with dollar, underscore, digits; a keyword prefix is no keyword",
       "RDB$DB_KEY rdb$relations _x1 selected",
       {{KXSQL_KW_RDB_DB_KEY, "RDB$DB_KEY"}, {kId, "rdb$relations"}, {kId, "_x1"}, {kId, "selected"}}},
      {"quoted identifier keeps quotes, doubled quote inside", "\"My \"\"Table\"\"\" \"select\"",
       {{kId, "\"My \"\"Table\"\"\""}, {kId, "\"select\""}}},
      {"string literal keeps quotes and doubled quotes", "'it''s' '' ''''",
       {{kStr, "'it''s'"}, {kStr, "''"}, {kStr, "''''"}}},
      {"string across lines joins with LF, CR LF too", "'a\r\nb\rc'", {{kStr, "'a\nb\nc'"}}},
      {"Unicode inside literals and quoted names", "'Grüße ✓' \"Tàble\"",
       {{kStr, "'Grüße ✓'"}, {kId, "\"Tàble\""}}},
      {"line comment runs to the line end", "a -- b; c\nd", {{kId, "a"}, {kId, "d"}}},
      {"block comment spans lines", "a /* b;\n c */ d", {{kId, "a"}, {kId, "d"}}},
      {"block comment star before the slash", "a /* **/ b", {{kId, "a"}, {kId, "b"}}},
      {"unterminated block comment ends the script", "a /* b ; c", {{kId, "a"}}},
      {"a lone minus and slash are operators", "a-b/c", {{kId, "a"}, {'-', "-"}, {kId, "b"}, {'/', "/"}, {kId, "c"}}},
      {"numbers and decimals", "1.5 1. .5 007",
       {{kDec, "1.5"}, {kNum, "1"}, {'.', "."}, {'.', "."}, {kNum, "5"}, {kNum, "007"}}},
      {"no exponent form", "1e5", {{kNum, "1"}, {kId, "e5"}}},
      {"comparison operators",
       "< <= <> = > >= != !< !> ^= ^< ^> ~= ~< ~> ||",
       {{'<', "<"}, {KXSQL_LESS_EQ, "<="}, {KXSQL_NOT_EQUAL, "<>"}, {'=', "="}, {'>', ">"},
        {KXSQL_GREATER_EQ, ">="}, {KXSQL_NOT_EQUAL, "!="}, {KXSQL_NOT_LESS, "!<"}, {KXSQL_NOT_GREATER, "!>"},
        {KXSQL_NOT_EQUAL, "^="}, {KXSQL_NOT_LESS, "^<"}, {KXSQL_NOT_GREATER, "^>"}, {KXSQL_NOT_EQUAL, "~="},
        {KXSQL_NOT_LESS, "~<"}, {KXSQL_NOT_GREATER, "~>"}, {KXSQL_CONCAT, "||"}}},
      {"punctuation", ";(),[]:+*?", {{';', ";"}, {'(', "("}, {')', ")"}, {',', ","}, {'[', "["}, {']', "]"},
                                      {':', ":"}, {'+', "+"}, {'*', "*"}, {'?', "?"}}},
      {"parameters", ":p1 ?", {{':', ":"}, {kId, "p1"}, {'?', "?"}}},
      {"white space incl. form feed and backspace is skipped", " \t\f\b\na", {{kId, "a"}}},
      {"CR LF and CR alone end lines", "a\r\nb\rc", {{kId, "a"}, {kId, "b"}, {kId, "c"}}},
      {"SET TERM is plain words and an invalid caret", "SET TERM ^ ;",
       {{KXSQL_KW_SET, "SET"}, {kId, "TERM"}, {kBad, "^"}}},
      {"at sign outside quotes is invalid", "a @b", {{kId, "a"}, {kBad, "@"}}},
      {"accented letter outside quotes is invalid", "caf\xc3\xa9", {{kId, "caf"}, {kBad, "\xc3"}}},
      {"lone bar, bang, tilde are invalid", "|", {{kBad, "|"}}},
      {"unterminated string is invalid at its quote", "a 'b;\nc", {{kId, "a"}, {kBad, "'"}}},
      {"unterminated quoted name is invalid", "\"abc", {{kBad, "\""}}},
  };
  for (const auto& C : Cases) EXPECT_EQ(Scan(C.Text), C.Tokens) << C.Name;
}

TEST(SQLLexer, CountersFollowLoadedLines) {
  // The same script with LF and with CR LF line ends counts the same lines.
  for (std::string_view Text : {std::string_view("a\n\nbb cc\n"), std::string_view("a\r\n\r\nbb cc\r\n")}) {
    TOspreyLexer L(Text);
    ASSERT_EQ(L.yylex(), kId);
    EXPECT_EQ(L.LineCounter(), 1);
    EXPECT_EQ(L.ColumnCounter(), 2);
    ASSERT_EQ(L.yylex(), kId);
    EXPECT_EQ(L.Text(), "bb");
    EXPECT_EQ(L.LineCounter(), 3);
    EXPECT_EQ(L.ColumnCounter(), 3);
    // The position is just past the line loaded.
    EXPECT_EQ(L.SourcePosition(), Text.size());
    // Takes cc, so that the next two calls both meet the end.
    L.yylex();
    EXPECT_EQ(L.yylex(), 0);
    EXPECT_EQ(L.yylex(), 0) << "the end stays the end";
  }
}

TEST(SQLLexer, InvalidCharacterStopsAtItsPlace) {
  TOspreyLexer L("ab\n  #");
  L.yylex();
  EXPECT_EQ(L.yylex(), kBad);
  EXPECT_EQ(L.LineCounter(), 2);
  // The two blanks count as well: # is the third character of its line, so the column is 4.
  EXPECT_EQ(L.ColumnCounter(), 4);
}

TEST(SQLLexer, UnclosedQuoteReportsTheQuote) {
  // The rest of the text is not taken: the counters stand at the quote.
  TOspreyLexer L("x\n  'abc\ndef\nghi");
  L.yylex();
  EXPECT_EQ(L.yylex(), kBad);
  EXPECT_EQ(L.LineCounter(), 2);
  EXPECT_EQ(L.ColumnCounter(), 4);
}

TEST(SQLLexer, LongTokensAreBounded) {
  const size_t Max = TOspreyLexer::MaxTokenLength;
  // Names and numbers share the limit: exactly Max characters pass as one token, and one more
  // throws.
  for (char First : {'a', '1'}) {
    String Ok(Max, First);
    EXPECT_EQ(Scan(Ok).size(), 1u);
    String Long(Max + 1, First);
    try {
      Scan("\n " + Long);
      FAIL() << "no error for a token of " << Long.size();
    } catch (const EOspreyParser& E) {
      EXPECT_EQ(E.Line, 2);
      EXPECT_NE(E.Message().find("Token too long"), String::npos);
    }
  }
  // Quoted names are bounded as well, unlike string literals, which are tried next.
  EXPECT_THROW(Scan("\"" + String(Max + 5, 'q') + "\""), EOspreyParser);
  // Lines and string literals have no limit of their own.
  String Lit = "'" + String(100000, 'z') + "'";
  // With its quotes the literal has 100002 characters, behind 5000 blanks on the same line, and it
  // must come back whole.
  auto T = Scan(String(5000, ' ') + Lit);
  ASSERT_EQ(T.size(), 1u);
  EXPECT_EQ(T[0].Text, Lit);
}

TEST(SQLLexer, NeverReadsPastTheText) {
  // Every prefix in a heap block of its own size: the sanitizer sees any
  // read past the end.
  const String Buffer = "'ab''cd' 12.34 -- x\n/* y */ \"q\"|| Tail 1.";
  for (size_t N = 0; N <= Buffer.size(); ++N) {
    // The block holds N characters and no closing zero, so the scanner has to rely on the length
    // of the view. N runs from 0, the empty text, to the whole buffer.
    std::unique_ptr<char[]> Copy(new char[N]);
    std::copy(Buffer.begin(), Buffer.begin() + N, Copy.get());
    std::vector<TTok> T;
    // A cut inside a quote must not throw but give an invalid token: the first three characters,
    // 'ab, yield a lone quote.
    ASSERT_NO_THROW(T = Scan(std::string_view(Copy.get(), N)));
    // A token is never longer than the text it was taken from.
    for (const auto& Tok : T) EXPECT_LE(Tok.Text.size(), N);
  }
}

}  // namespace
