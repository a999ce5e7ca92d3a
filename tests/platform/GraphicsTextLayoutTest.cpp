// Word breaking and ellipses in DrawText against texts measured piece by
// piece with TextWidth: every break and every shortened line must be the one
// measuring each candidate on its own gives, whatever the characters.
#include <gtest/gtest.h>

#include "Graphics.h"

using namespace vcl;

namespace {

struct TLayoutCase {
  const char* Name;
  String Text;
};

// The explicit length 14 keeps the null byte and what follows it, where a plain literal would end
// after "nu". One accented literal is split before "e" because a hex escape would swallow that
// letter as another digit.
const std::vector<TLayoutCase>& Cases() {
  static const std::vector<TLayoutCase> All = {
      {"plain", "Meeting 12 about the plan"},
      {"accents", "na\xC3\xAFve caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                  "e \xC3\x85ngstr\xC3\xB6m"},
      {"wide", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text \xE3\x81\xA8 \xE6\xB7\xB7\xE5\x9C\xA8 mixed"},
      {"spaces", "  two  spaces   between    words "},
      {"broken bytes", "ab\xC3 cd\xFF\xFE ef\xE2\x82 gh\xF0\x9F\x98\x80 ij"},
      {"null", String("nu\0ll and more", 14)},
      {"one long word", "Supercalifragilisticexpialidocious"},
  };
  return All;
}

// Whether the character at I is an ideograph or a kana (U+3000..U+9FFF),
// which a line may break before or after.
bool LayoutIdeographAt(const String& S, size_t I) {
  const unsigned char C = S[I];
  return C >= 0xE3 && C <= 0xE9 && I + 2 < S.size();
}

// The lines greedy word breaking gives when each candidate is measured
// alone; words end at spaces and beside ideographs.
std::vector<String> WrapByHand(TCanvas* C, const String& S, Integer MaxWidth) {
  std::vector<String> Lines;
  size_t Start = 0, N = S.size();
  // The second condition lets an empty text through once, so it gives one empty line; the break at
  // the bottom ends the loop.
  while (Start < N || Start == 0) {
    size_t End = Start;
    bool Any = false;
    while (End < N) {
      // Spaces go with the word after them, so "  two  spaces" is measured as "  two", then as "
      // two  spaces".
      size_t WordEnd = End;
      while (WordEnd < N && S[WordEnd] == ' ') ++WordEnd;
      while (WordEnd < N && S[WordEnd] != ' ') {
        size_t Next = WordEnd + 1;
        while (Next < N && (static_cast<unsigned char>(S[Next]) & 0xC0) == 0x80) ++Next;
        // An ideograph on either side ends the word here without a space: "日本語" gives three
        // candidates.
        if (Next < N && S[Next] != ' ' && (LayoutIdeographAt(S, WordEnd) || LayoutIdeographAt(S, Next))) {
          WordEnd = Next;
          break;
        }
        WordEnd = Next;
      }
      // The first word is taken unmeasured, however wide. That moves Start on in each round and
      // makes a width of 0 give one word a line.
      if (Any && C->TextWidth(S.substr(Start, WordEnd - Start)) > MaxWidth) break;
      Any = true;
      End = WordEnd;
    }
    String Line = S.substr(Start, End - Start);
    while (!Line.empty() && Line.back() == ' ') Line.pop_back();
    Lines.push_back(Line);
    // Spaces at a break belong to neither line: the loop above strips them from the end, this one
    // skips them. Spaces that open the text stay, and trailing ones add no line.
    Start = End;
    while (Start < N && S[Start] == ' ') ++Start;
    if (Start >= N) break;
  }
  return Lines;
}

// Steps over continuation bytes (10xxxxxx), so from 0 in "日本" it returns 3. A stray 0xFF or 0xFE
// counts as a character of its own.
size_t NextCharStart(const String& S, size_t I) {
  ++I;
  while (I < S.size() && (static_cast<unsigned char>(S[I]) & 0xC0) == 0x80) ++I;
  return I;
}

// Shortened must be the longest start of Line that fits with "...".
void ExpectLongestThatFits(TCanvas* C, const String& Line, const String& Shortened, Integer MaxWidth,
                           const std::string& Where) {
  if (C->TextWidth(Line) <= MaxWidth) {
    EXPECT_EQ(Shortened, Line) << Where;
    return;
  }
  // A failed ASSERT leaves only this helper; the calling test goes on with its next width.
  ASSERT_GE(Shortened.size(), 3u) << Where;
  ASSERT_EQ(Shortened.substr(Shortened.size() - 3), "...") << Where;
  const String Kept = Shortened.substr(0, Shortened.size() - 3);
  ASSERT_EQ(Line.compare(0, Kept.size(), Kept), 0) << Where;
  // With nothing kept, the bare "..." may be wider than the line.
  if (!Kept.empty()) {
    EXPECT_LE(C->TextWidth(Shortened), MaxWidth) << Where;
  }
  if (Kept.size() < Line.size()) {
    EXPECT_GT(C->TextWidth(Line.substr(0, NextCharStart(Line, Kept.size())) + "..."), MaxWidth) << Where;
  }
}

struct TLayoutPaper {
  // B must stay declared before C, which is initialised from it.
  TBitmap B{400, 200};
  TCanvas* C = B.Canvas();
  explicit TLayoutPaper(bool Bold) {
    C->Font()->SetName(Bold ? "Times New Roman" : "Tahoma");
    C->Font()->SetSize(Bold ? 13 : 8);
    if (Bold) C->Font()->SetStyle({fsBold});
  }
};

}  // namespace

TEST(DrawTextLayout, WordBreakMatchesMeasuringEachLine) {
  for (bool Bold : {false, true}) {
    TLayoutPaper P(Bold);
    const Integer H = P.C->TextHeight("W");
    for (const TLayoutCase& Case : Cases()) {
      const Integer Full = P.C->TextWidth(Case.Text);
      // Runs from no room at all to just past the full width, so exact fits and fits missed by one
      // pixel both occur.
      for (Integer W = 0; W <= Full + 2; ++W) {
        const std::string Where = std::string(Case.Name) + (Bold ? " bold" : "") + " at " + std::to_string(W);
        const std::vector<String> Lines = WrapByHand(P.C, Case.Text, W);
        Integer Widest = 0;
        for (const String& L : Lines) Widest = std::max(Widest, P.C->TextWidth(L));
        String S = Case.Text;
        TRect R(0, 0, W, 0);
        P.C->DC()->DrawText(S, R, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        EXPECT_EQ(R.Height(), H * Integer(Lines.size())) << Where;
        // Widest can exceed W, since a single long word is not cut here.
        EXPECT_EQ(R.Width(), Widest) << Where;
      }
    }
  }
}

TEST(DrawTextLayout, EndEllipsisKeepsTheLongestStartThatFits) {
  for (bool Bold : {false, true}) {
    TLayoutPaper P(Bold);
    for (const TLayoutCase& Case : Cases()) {
      const Integer Full = P.C->TextWidth(Case.Text);
      for (Integer W = 0; W <= Full + 2; ++W) {
        const std::string Where = std::string(Case.Name) + (Bold ? " bold" : "") + " at " + std::to_string(W);
        // One line.
        String S = Case.Text;
        TRect R(0, 0, W, 40);
        P.C->DC()->DrawText(S, R, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX);
        ExpectLongestThatFits(P.C, Case.Text, S, W, Where);
        // Broken into lines, each shortened on its own.
        const std::vector<String> Lines = WrapByHand(P.C, Case.Text, W);
        String Wrapped = Case.Text;
        // At width 0 the "wide" text breaks into eight lines, which leaves 25 pixels of height for
        // each.
        R = TRect(0, 0, W, 200);
        P.C->DC()->DrawText(Wrapped, R, DT_WORDBREAK | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX);
        bool Shortened = false;
        for (const String& L : Lines) Shortened |= P.C->TextWidth(L) > W;
        // If no line is too wide, the string must come back untouched, with its spaces and without
        // inserted line breaks.
        if (!Shortened) {
          EXPECT_EQ(Wrapped, Case.Text) << Where;
          continue;
        }
        std::vector<String> Got;
        for (size_t From = 0;;) {
          const size_t Break = Wrapped.find('\n', From);
          // The last piece has no line break after it and runs to the end, so two breaks give
          // three pieces.
          Got.push_back(Wrapped.substr(From, Break == String::npos ? String::npos : Break - From));
          if (Break == String::npos) break;
          From = Break + 1;
        }
        // Must stop the test on a mismatch, as the loop below indexes Got by the line numbers of
        // Lines.
        ASSERT_EQ(Got.size(), Lines.size()) << Where;
        for (size_t I = 0; I < Lines.size(); ++I) ExpectLongestThatFits(P.C, Lines[I], Got[I], W, Where);
      }
    }
  }
}
