// The rich edit's line layout (internal to the control and its RTF code).
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>

#include "vcl/ComCtrls.RichEdit.h"

namespace vcl {

// Measures as the RTF formats hold them (16-bit parameters): indents and tab
// stops in twips, character heights in half points. Larger values are cut
// to these, so sums of indents and conversions to pixels cannot overflow.
constexpr Integer MaxIndentTwips = 32767;
constexpr Integer MaxHalfPoints = 32767;
inline Integer ClampIndentTwips(Int64 V) { return Integer(std::clamp<Int64>(V, -MaxIndentTwips, MaxIndentTwips)); }
// Keeps the first line's indent and the other lines' offset from it where
// RTF can write them: \li (FirstIndent + LeftIndent) and \fi (-LeftIndent)
// within MaxIndentTwips.
inline void ClampIndents(TCustomRichEdit::TParaFormat& P) {
  P.FirstIndent = std::clamp(P.FirstIndent, -2 * MaxIndentTwips, 2 * MaxIndentTwips);
  P.LeftIndent = std::clamp(P.LeftIndent, std::max(-MaxIndentTwips, -MaxIndentTwips - P.FirstIndent),
                            std::min(MaxIndentTwips, MaxIndentTwips - P.FirstIndent));
}
// A character height in twips from a size in points (or twips / 20).
inline Integer ClampFontTwips(Int64 V) { return Integer(std::clamp<Int64>(V, 10, Int64(MaxHalfPoints) * 10)); }

struct TRichEditLayoutLine {
  Integer Start = 0, End = 0;  // bytes [Start, End) of the text
  Integer Top = 0, Height = 0, Ascent = 0;
  Integer Left = 0;      // x of the first character
  Integer BulletX = -1;  // x of the bullet on a bulleted paragraph's first line
  Integer Para = 0;
  bool FirstOfPara = true;
};

// Lines of the document at a width, with the advance of every byte (on the
// first byte of each character). Widths are cached per format and character.
struct TRichEditLayout {
  using TLine = TRichEditLayoutLine;
  struct TMetrics {
    Integer Height = 0, Ascent = 0;
  };
  std::vector<TLine> Lines;
  std::vector<Integer> Adv;
  Integer Width = -1, TotalHeight = 0, PPI = 96;
  const String* Text = nullptr;  // the text laid out
  bool Valid = false;

  void Build(TCanvas* C, const TCustomRichEdit& E, Integer AWidth, bool Wrap);
  void Reset() {
    FMetrics.clear();
    FWidths.clear();
    Valid = false;
  }
  void Font(TCanvas* C, const TCustomRichEdit::TCharFormat& F) const;
  const TMetrics& Metrics(TCanvas* C, const TCustomRichEdit& E, Integer Format);
  Integer LineOf(Integer Pos) const;
  Integer XOf(Integer Pos) const;
  // The position nearest to X on a line.
  Integer PosAt(Integer Line, Integer X) const;

 private:
  Integer Advance(TCanvas* C, const TCustomRichEdit& E, Integer Format, const char* Ch, size_t Len);
  Integer TabStop(const TCustomRichEdit::TParaFormat& PF, Integer X, const std::function<Integer(Integer)>& Px) const;
  std::map<Integer, TMetrics> FMetrics;
  // Keyed by format (high half) and the character's UTF-8 bytes (low half).
  std::unordered_map<uint64_t, Integer> FWidths;
};

}  // namespace vcl
