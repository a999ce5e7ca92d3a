// Words wider than their line: with edit-control line breaking DrawText
// breaks them where they reach the edge, and an ellipsis of a very long line
// keeps the longest start that fits; both against texts measured piece by
// piece with TextWidth.
#include <gtest/gtest.h>

#include "Graphics.h"

using namespace vcl;

namespace {

size_t LongWordNextChar(const String& S, size_t I) {
  ++I;
  while (I < S.size() && (static_cast<unsigned char>(S[I]) & 0xC0) == 0x80) ++I;
  return I;
}

// Greedy word breaking measured candidate by candidate; a word that does not
// fit a line of its own is cut after the most characters that fit (one at
// least).
std::vector<String> BreakByHand(TCanvas* C, const String& S, Integer MaxWidth) {
  std::vector<String> Lines;
  size_t Start = 0, N = S.size();
  while (Start < N || Start == 0) {
    size_t End = Start;
    bool Any = false;
    while (End < N) {
      size_t WordEnd = End;
      while (WordEnd < N && S[WordEnd] == ' ') ++WordEnd;
      while (WordEnd < N && S[WordEnd] != ' ') ++WordEnd;
      if (C->TextWidth(S.substr(Start, WordEnd - Start)) <= MaxWidth) {
        Any = true;
        End = WordEnd;
        continue;
      }
      if (!Any) {
        End = LongWordNextChar(S, Start);
        for (size_t Cut = End; Cut < WordEnd; Cut = LongWordNextChar(S, Cut)) {
          const size_t Next = LongWordNextChar(S, Cut);
          if (C->TextWidth(S.substr(Start, Next - Start)) > MaxWidth) break;
          End = Next;
        }
      }
      break;
    }
    String Line = S.substr(Start, End - Start);
    while (!Line.empty() && Line.back() == ' ') Line.pop_back();
    Lines.push_back(Line);
    Start = End;
    while (Start < N && S[Start] == ' ') ++Start;
    if (Start >= N) break;
  }
  return Lines;
}

struct TLongWordPaper {
  TBitmap B{400, 200};
  TCanvas* C = B.Canvas();
  TLongWordPaper() {
    C->Font()->SetName("Tahoma");
    C->Font()->SetSize(9);
  }
};

}  // namespace

TEST(DrawTextLongWords, EditControlBreaksWordsWiderThanTheLine) {
  TLongWordPaper P;
  const Integer H = P.C->TextHeight("W");
  const String Texts[] = {
      "Supercalifragilisticexpialidocious",
      "a Supercalifragilisticexpialidocious word and more",
      "na\xC3\xAFve\xC3\xA9\xC3\xA8\xC3\xBB\xC3\x85ngstr\xC3\xB6mcaf\xC3\xA9 ok",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA8\xE6\xB7\xB7\xE5\x9C\xA8\xE6\x97\xA5\xE6\x9C\xAC",
  };
  for (const String& Text : Texts) {
    const Integer Full = P.C->TextWidth(Text);
    for (Integer W = 1; W <= Full + 2; ++W) {
      const std::string Where = Text + " at " + std::to_string(W);
      const std::vector<String> Lines = BreakByHand(P.C, Text, W);
      Integer Widest = 0;
      for (const String& L : Lines) Widest = std::max(Widest, P.C->TextWidth(L));
      String S = Text;
      TRect R(0, 0, W, 0);
      P.C->DC()->DrawText(S, R, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
      EXPECT_EQ(R.Height(), H * Integer(Lines.size())) << Where;
      EXPECT_EQ(R.Width(), Widest) << Where;
    }
  }
}

TEST(DrawTextLongWords, AnEllipsisOfAVeryLongLineKeepsTheLongestStartThatFits) {
  TLongWordPaper P;
  String Word;
  for (Integer I = 0; I < 20000; ++I) Word += char('a' + I % 26);
  String Words = Word;
  for (size_t I = 8; I < Words.size(); I += 9) Words[I] = ' ';
  for (Integer W : {1, 40, 137, 390}) {
    for (const Cardinal Kind : {Cardinal(DT_END_ELLIPSIS), Cardinal(DT_WORD_ELLIPSIS)}) {
      const String& Text = Kind == DT_WORD_ELLIPSIS ? Words : Word;
      const std::string Where = std::to_string(W) + (Kind == DT_WORD_ELLIPSIS ? " word" : " end");
      String S = Text;
      TRect R(0, 0, W, 40);
      P.C->DC()->DrawText(S, R, DT_SINGLELINE | Kind | DT_MODIFYSTRING | DT_NOPREFIX);
      ASSERT_GE(S.size(), 3u) << Where;
      ASSERT_EQ(S.substr(S.size() - 3), "...") << Where;
      const String Kept = S.substr(0, S.size() - 3);
      ASSERT_EQ(Text.compare(0, Kept.size(), Kept), 0) << Where;
      if (!Kept.empty()) {
        EXPECT_LE(P.C->TextWidth(S), W) << Where;
      }
      // One more character (a word ellipsis: one more word) would not fit.
      size_t More = LongWordNextChar(Text, Kept.size());
      if (Kind == DT_WORD_ELLIPSIS) {
        More = Text.find(' ', Kept.size() + 1);
        while (More > 0 && Text[More - 1] == ' ') --More;
      }
      EXPECT_GT(P.C->TextWidth(Text.substr(0, More) + "..."), W) << Where;
    }
  }
}
