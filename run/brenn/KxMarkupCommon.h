// The small tag language of the markup label and viewer: "b", "i", "u",
// "font" (with face, size and color attributes) and "br" tags around text.
// There is no escaping and no character entity: "<" always opens a tag.
//
// The parser turns markup into runs (TKxHTMLElement), each one piece of text
// in one font; the runs are measured once, and every layout pass breaks them
// into line pieces with Breakup.
#pragma once

#include "Classes.h"
#include "gfx/Graphics.h"

namespace kx {
using namespace vcl;

// One run of text in one font; on the tag stack, a saved font state.
class TKxHTMLElement : public TObject {
  VCL_DECLARE_CLASS(TKxHTMLElement, TObject)
 public:
  Integer FontSize = 0;
  String Text;
  String FontName;
  TFontStyles FontStyle;
  TColor FontColor = clBlack;
  Integer Ascent = 0;
  Integer Height = 0;
  Integer Width = 0;
  String SolText;  // the piece placed on the line being laid out
  String EolText;  // what still waits for a later line
  bool BreakLine = false;

  void SetFontSize(Integer V) { FontSize = V; }
  void SetText(const String& V) { Text = V; }
  void SetFontName(const String& V) { FontName = V; }
  void SetFontStyle(TFontStyles V) { FontStyle = V; }
  void SetFontColor(TColor V) { FontColor = V; }
  void SetAscent(Integer V) { Ascent = V; }
  void SetHeight(Integer V) { Height = V; }
  void SetWidth(Integer V) { Width = V; }
  void SetSolText(const String& V) { SolText = V; }
  void SetEolText(const String& V) { EolText = V; }
  void SetBreakLine(bool V) { BreakLine = V; }

  // Gives the canvas this run's font.
  void ApplyFont(TCanvas* Canvas) const;
  // Chooses the next piece of the run that fits MaxWidth pixels: the rest
  // of the run when it fits, else the longest prefix ending in a blank that
  // fits. When nothing fits, SolText and EolText stay as they were. Answers
  // whether a piece of text was placed (false for a run without text).
  bool Breakup(TCanvas* Canvas, Integer MaxWidth);
  // The width the smallest piece Breakup can place next needs: the text up
  // to and with its first blank, or all of it.
  Integer NextPieceWidth(TCanvas* Canvas) const;
};

// A list that owns its elements.
class TKxHTMLElementStack : public TList {
  VCL_DECLARE_CLASS(TKxHTMLElementStack, TList)
 public:
  TKxHTMLElementStack() = default;
  ~TKxHTMLElementStack() override;
  void Push(TKxHTMLElement* Element) { Add(Element); }
  // The last element, removed; the caller owns it. Null when empty.
  TKxHTMLElement* Pop();
  // The last element, kept. Null when empty.
  TKxHTMLElement* Peek() const;
  // Frees every element, last first, and empties the list.
  void Clear() override;
  TKxHTMLElement* Item(Integer Index) const { return static_cast<TKxHTMLElement*>(Get(Index)); }
};

// The two controls read colour values differently: the label takes "#" and
// "$" hex forms and names with or without "cl", the viewer only "#" hex and
// names without "cl".
enum class TKxMarkupDialect { Label, Viewer };

// The font a parse starts from.
struct TKxMarkupFont {
  String Name;
  Integer Size = 0;
  TFontStyles Style;
  TColor Color = clBlack;
};

// The text setters' normalisation: every CR LF pair becomes one blank, and
// trailing blanks and control characters go.
String NormalizeMarkupText(const String& Text);
// A colour value of the dialect; false when it reads as no colour.
bool ReadMarkupColor(const String& Value, TKxMarkupDialect Dialect, TColor& Color);
// Rebuilds Elements from the markup; Tags holds the saved font states while
// parsing. Never raises on malformed markup.
void ParseMarkup(const String& Text, const TKxMarkupFont& Start, TKxMarkupDialect Dialect,
                 TKxHTMLElementStack& Elements, TKxHTMLElementStack& Tags);
// Measures every run (font height, ascent and the width of its text).
void MeasureMarkup(TKxHTMLElementStack& Elements, TCanvas* Canvas);
// Empties SolText and EolText of every run; each layout pass starts so.
void ClearMarkupBreaks(TKxHTMLElementStack& Elements);

}  // namespace kx
