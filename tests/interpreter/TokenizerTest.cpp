#include <gtest/gtest.h>

#include "KxInterpreter.h"

using namespace kx;

namespace {

struct TTok {
  String Text;
  TTokenKind Kind;
};

std::vector<TTok> Tokens(const String& Source) {
  TKxInterpreterParser P;
  P.SetSource(Source);
  std::vector<TTok> R;
  for (int Guard = 0; Guard < 100; ++Guard) {
    String T = P.Token();
    if (T.empty()) break;
    R.push_back({T, TokenTyp(T)});
  }
  return R;
}

struct TTokCase {
  const char* Source;
  std::vector<TTok> Expected;
};

}  // namespace

TEST(Tokenizer, CutsAndClassifiesTokens) {
  const TTokCase Cases[] = {
      {"BEGIN Begin begin", {{"BEGIN", ttBegin}, {"Begin", ttBegin}, {"begin", ttBegin}}},
      {"x", {{"x", ttIdentifier}}},
      {"a:=1", {{"a", ttIdentifier}, {":", ttColon}, {"=", ttEqu}, {"1", ttInteger}}},
      {"1..10", {{"1", ttInteger}, {"..", ttDoublePoint}, {"10", ttInteger}}},
      {"1.5", {{"1.5", ttFloat}}},
      {"1.2.3", {{"1.2.3", ttUnknown}}},
      {"1e5", {{"1e5", ttFloat}}},
      {"2.5E-3", {{"2.5E-3", ttFloat}}},
      {"1e", {{"1", ttInteger}, {"e", ttIdentifier}}},
      {"$1F", {{"$1F", ttInteger}}},
      {"$G", {{"$", ttUnknown}, {"G", ttIdentifier}}},
      {"'it''s'", {{"'it's'", ttString}}},
      {"''", {{"''", ttString}}},
      {"#65", {{"'A'", ttString}}},
      {"#321", {{"'A'", ttString}}},
      {"#13#10", {{"'\r'", ttString}, {"'\n'", ttString}}},
      {"a xor b", {{"a", ttIdentifier}, {"xor", ttXor}, {"b", ttIdentifier}}},
      {"XOR Shl DownTo", {{"XOR", ttXor}, {"Shl", ttShl}, {"DownTo", ttDownTo}}},
      {"<= >= <> < > =", {{"<=", ttEquLess}, {">=", ttEquGreater}, {"<>", ttNotEqu},
                          {"<", ttLess}, {">", ttGreater}, {"=", ttEqu}}},
      {"( ) [ ] , . ; \"", {{"(", ttLB}, {")", ttRB}, {"[", ttLS}, {"]", ttRS}, {",", ttCol},
                            {".", ttPoint}, {";", ttSemicolon}, {"\"", ttDoubleQuote}}},
      {"@ ^ &", {{"@", ttUnknown}, {"^", ttUnknown}, {"&", ttUnknown}}},
      {"_a1 a_", {{"_a1", ttIdentifier}, {"a_", ttIdentifier}}},
      {"a // note\r\nb { c } (* d *) e", {{"a", ttIdentifier}, {"b", ttIdentifier},
                                         {"e", ttIdentifier}}},
      {"ImplementatioN", {{"ImplementatioN", ttImplementation}}},
      {"implementations", {{"implementations", ttIdentifier}}},
  };
  for (const TTokCase& C : Cases) {
    std::vector<TTok> Got = Tokens(C.Source);
    ASSERT_EQ(Got.size(), C.Expected.size()) << C.Source;
    for (size_t I = 0; I < Got.size(); ++I) {
      EXPECT_EQ(Got[I].Text, C.Expected[I].Text) << C.Source;
      EXPECT_EQ(Got[I].Kind, C.Expected[I].Kind) << C.Source << " token " << I;
    }
  }
}

TEST(Tokenizer, EveryKeywordInAnyCase) {
  const char* Words[] = {"true", "false", "or", "and", "not", "div", "mod", "begin", "end", "if",
                         "then", "else", "while", "do", "repeat", "until", "procedure",
                         "function", "for", "to", "break", "continue", "var", "try", "finally",
                         "except", "on", "raise", "external", "unit", "uses", "const", "public",
                         "private", "protected", "published", "property", "class", "type",
                         "interface", "implementation", "exit", "array", "of", "case",
                         "program", "in", "record", "downto", "shl", "shr", "xor"};
  std::vector<TTokenKind> Seen;
  for (const char* W : Words) {
    String Lower = W, Upper = W;
    for (char& Ch : Upper) Ch = char(std::toupper(Byte(Ch)));
    TTokenKind K = TokenTyp(Lower);
    EXPECT_NE(K, ttIdentifier) << W;
    EXPECT_NE(K, ttUnknown) << W;
    EXPECT_EQ(TokenTyp(Upper), K) << W;
    Seen.push_back(K);
  }
  std::sort(Seen.begin(), Seen.end());
  EXPECT_EQ(std::unique(Seen.begin(), Seen.end()), Seen.end());
}

TEST(Tokenizer, UnterminatedStringsAreUnknownTokens) {
  TKxInterpreterParser P;
  P.SetSource("'abc\nx");
  String T;
  Integer Start;
  EXPECT_EQ(P.Scan(T, Start), ttUnknown);
  EXPECT_EQ(T, "'abc\n");
  EXPECT_EQ(P.Token(), "x");

  P.SetSource("'abc''");
  EXPECT_EQ(P.Scan(T, Start), ttUnknown);
  EXPECT_EQ(P.GetPos(), 6);
  EXPECT_EQ(P.Token(), "");
  EXPECT_EQ(P.GetPos(), 6);
}

TEST(Tokenizer, CommentErrorsCarryTheOffendingOffset) {
  struct {
    const char* Source;
    Integer Pos;
  } Cases[] = {{"a { b", 2}, {"a (* b", 2}, {"x *) y", 2}, {"ab } c", 3}};
  for (auto& C : Cases) {
    TKxInterpreterParser P;
    P.SetSource(C.Source);
    try {
      for (int I = 0; I < 5; ++I) P.Token();
      ADD_FAILURE() << C.Source;
    } catch (EKxInterpreterError& E) {
      EXPECT_EQ(E.ErrCode, 101) << C.Source;
      EXPECT_EQ(E.ErrPos, C.Pos) << C.Source;
    }
  }
}

TEST(Tokenizer, PositionsAndTheEndOfSource) {
  TKxInterpreterParser P;
  P.SetSource("abc  def");
  EXPECT_EQ(P.Token(), "abc");
  EXPECT_EQ(P.GetPos(), 3);
  EXPECT_EQ(P.Token(), "def");
  EXPECT_EQ(P.Token(), "");
  EXPECT_EQ(P.Token(), "");
  EXPECT_EQ(P.GetPos(), 8);
  P.SetPos(5);
  EXPECT_EQ(P.Token(), "def");
  P.SetPos(1000);
  EXPECT_EQ(P.GetPos(), 8);
  P.SetPos(-4);
  EXPECT_EQ(P.Token(), "abc");
  // An embedded zero ends the source.
  P.SetSource(String("ab\0cd", 5));
  EXPECT_EQ(P.Token(), "ab");
  EXPECT_EQ(P.Token(), "");
}

TEST(Tokenizer, CharacterCodeBeyondIntegerRangeIsAConversionError) {
  TKxInterpreterParser P;
  P.SetSource("#99999999999");
  EXPECT_THROW(P.Token(), EConvertError);
}

TEST(Tokenizer, Priorities) {
  EXPECT_EQ(Prior(ttNot), 8);
  for (TTokenKind K : {ttMul, ttDiv, ttIntDiv, ttMod, ttShl, ttShr}) EXPECT_EQ(Prior(K), 6);
  EXPECT_EQ(Prior(ttAnd), 5);
  for (TTokenKind K : {ttPlus, ttMinus, ttOr}) EXPECT_EQ(Prior(K), 4);
  for (TTokenKind K : {ttEqu, ttGreater, ttLess, ttNotEqu, ttXor}) EXPECT_EQ(Prior(K), 3);
  EXPECT_LT(Prior(ttEquGreater), Prior(ttEqu));
  EXPECT_EQ(Prior(ttEquLess), 2);
  EXPECT_EQ(Prior(ttIdentifier), 0);
  EXPECT_EQ(TypToken(ttBegin), "?? not implemented !!");
}
