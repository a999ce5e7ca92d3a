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
  // Web addresses found in the text laid out (with URL detection on): one
  // flag per byte.
  std::vector<bool> Link;
  // Settings of the library's rich edit (vcl/ComCtrls.RichEdit.extras.h),
  // kept with the control's layout.
  struct TUndoStep {
    String Text;
    // The format of each byte as runs: (count, format index).
    std::vector<std::pair<Integer, Integer>> Runs;
    std::vector<TCustomRichEdit::TCharFormat> Formats;
    std::vector<TCustomRichEdit::TParaFormat> Paras;
    Integer SelStart = 0, SelLength = 0;
    size_t Bytes() const { return Text.size() + Runs.size() * sizeof(Runs[0]) + Paras.size() * sizeof(Paras[0]); }
  };
  // The history keeps at most this many bytes of snapshots (the oldest go).
  static constexpr size_t MaxUndoBytes = 64u << 20;
  struct TExtras {
    Integer Zoom = 100;  // percent; the screen's text only, never printing
    bool DetectUrls = false;
    Integer UndoLimit = -1;  // -1: the edit's own single step
    std::vector<TUndoStep> Undo, Redo;
    Integer TypingEnd = -1;  // where the last typed character ended
    bool Restoring = false;
  } X;
  static TRichEditLayout& Of(TCustomRichEdit& E) { return *E.FLayout; }
  // The model as an undo step, and putting one back.
  static TUndoStep Snapshot(const TCustomRichEdit& E);
  static void Restore(TCustomRichEdit& E, TUndoStep&& S);
  // Before a change the user makes: keeps the model as it is for undo.
  static void RecordUndo(TCustomRichEdit& E, bool Typing, Integer Start, Integer Inserted);
  static void FindLinks(const String& T, std::vector<bool>& Link);
  // The link under a client point, or empty.
  static String UrlAt(TCustomRichEdit& E, Integer X, Integer Y);
  const String* Text = nullptr;  // the text laid out
  bool Valid = false;

  void Build(TCanvas* C, const TCustomRichEdit& E, Integer AWidth, bool Wrap);
  // Lines from the paragraph that starts at byte Start (paragraph index
  // Para) on, with tops from 0, until Enough says so after a line (or the
  // text ends). Advances are kept for the bytes laid out only.
  void BuildFrom(TCanvas* C, const TCustomRichEdit& E, Integer AWidth, bool Wrap, size_t Start, Integer Para,
                 const std::function<bool(const TLine&)>& Enough);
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
