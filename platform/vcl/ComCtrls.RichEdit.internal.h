// The rich edit's line layout (internal to the control and its RTF code).
#pragma once

#include <functional>
#include <map>
#include <unordered_map>

#include "vcl/ComCtrls.RichEdit.h"

namespace vcl {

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
