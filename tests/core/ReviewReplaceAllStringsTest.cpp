// ReplaceAllStrings against the plain reading of its rules (at each
// character, the first word that matches there, compared with AnsiSameText,
// is replaced; otherwise the character is kept), on thousands of random
// texts: mixed case, letters whose case folding is special, combining
// marks, overlapping words, empty words, missing phrases, phrases holding
// their word, and texts with bytes that are no UTF-8.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "KxZEBUtils.h"
#include "Classes.h"

namespace {
using namespace kx;

// The characters of S by their lead bytes; continuation bytes at the very
// start are a character of their own.
std::vector<String> RrsChars(const String& S) {
  std::vector<String> Out;
  for (size_t I = 0; I < S.size(); ++I) {
    if ((static_cast<unsigned char>(S[I]) & 0xC0) != 0x80 || Out.empty()) Out.emplace_back();
    Out.back() += S[I];
  }
  return Out;
}

String RrsReference(const String& S, const std::vector<String>& Words, const std::vector<String>& Phrases) {
  const std::vector<String> C = RrsChars(S);
  String Out;
  size_t P = 0;
  while (P < C.size()) {
    bool Hit = false;
    for (size_t K = 0; K < Words.size() && !Hit; ++K) {
      const size_t N = RrsChars(Words[K]).size();
      if (N == 0 || P + N > C.size()) continue;
      String Piece;
      for (size_t I = P; I < P + N; ++I) Piece += C[I];
      if (AnsiSameText(Piece, Words[K])) {
        Out += K < Phrases.size() ? Phrases[K] : String();
        P += N;
        Hit = true;
      }
    }
    if (!Hit) Out += C[P++];
  }
  return Out;
}

TEST(ReviewReplaceAllStrings, AgreesWithThePlainRulesOnRandomTexts) {
  // Pieces with case pairs that fold specially: sharp s, Kelvin sign, dotted
  // and dotless i, final sigma, a combining accent, Cyrillic, a 4-byte
  // character, and (in some texts) bytes that are no UTF-8.
  const std::vector<String> Alphabet = {"a", "A", "b", "B", "s", "S", "k", "K", "i", "I", " ", "\xC3\x9F" /*ß*/,
                                        "\xE1\xBA\x9E" /*ẞ*/, "\xE2\x84\xAA" /*Kelvin*/, "\xC4\xB0" /*İ*/,
                                        "\xC4\xB1" /*ı*/, "\xCF\x83" /*σ*/, "\xCF\x82" /*ς*/, "\xCE\xA3" /*Σ*/,
                                        "\xCC\x81" /*combining acute*/, "\xC3\xA9" /*é*/, "\xC3\x89" /*É*/,
                                        "\xD0\xB4" /*д*/, "\xD0\x94" /*Д*/, "\xF0\x9F\x98\x80" /*emoji*/};
  const std::vector<String> Broken = {"\x80", "\xC3", "\xFF", "\xED\xA0\x80"};
  std::mt19937 Rng(20261220);
  const auto Pick = [&](size_t N) { return size_t(std::uniform_int_distribution<size_t>(0, N - 1)(Rng)); };
  const auto RandomText = [&](size_t MaxLen, bool WithBroken) {
    String T;
    const size_t Len = Pick(MaxLen + 1);
    for (size_t I = 0; I < Len; ++I) T += WithBroken && Pick(8) == 0 ? Broken[Pick(Broken.size())] : Alphabet[Pick(Alphabet.size())];
    return T;
  };
  int Mismatches = 0;
  for (int Round = 0; Round < 4000 && Mismatches < 5; ++Round) {
    const bool WithBroken = Round % 4 == 3;
    const String Text = RandomText(40, WithBroken);
    TStringList W, P;
    std::vector<String> Words, Phrases;
    const size_t Count = 1 + Pick(4);
    for (size_t K = 0; K < Count; ++K) {
      // A piece of the text itself (so it is found), with its case changed
      // now and then, or a random word; now and then an empty one.
      String Word;
      const std::vector<String> C = RrsChars(Text);
      if (!C.empty() && Pick(3) != 0) {
        const size_t From = Pick(C.size()), N = 1 + Pick(std::min<size_t>(4, C.size() - From));
        for (size_t I = From; I < From + N; ++I) Word += C[I];
        if (Pick(2)) Word = Pick(2) ? AnsiUpperCase(Word) : AnsiLowerCase(Word);
      } else if (Pick(5) != 0) {
        Word = RandomText(3, false);
      }
      Words.push_back(Word);
      W.Add(Word);
      if (K + 1 < Count || Pick(3) != 0) {  // the last word may have no phrase
        const String Phrase = Pick(4) == 0 ? Word + "x" + Word : RandomText(3, false);
        Phrases.push_back(Phrase);
        P.Add(Phrase);
      }
    }
    const String Got = ReplaceAllStrings(Text, &W, &P), Want = RrsReference(Text, Words, Phrases);
    if (Got != Want) {
      ++Mismatches;
      ADD_FAILURE() << "round " << Round << ": text \"" << Text << "\", got \"" << Got << "\", want \"" << Want << "\"";
    }
  }
}

}  // namespace
