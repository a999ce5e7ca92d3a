// Texts drawn into their own boxes (TextRect), two to a row as a list's
// columns are: whether a text's ink fits its box or crosses an edge of it
// (overhanging italics, descenders, marks above the line, fallback fonts,
// right-to-left text), the pixels are those of the plain way that clips
// every text to its box afresh, and nothing reaches past the boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Graphics.h"
#include "Graphics.internal.h"

using namespace vcl;

namespace {

constexpr Integer BoxInkW = 220, BoxInkH = 60;

struct TBoxInkCase {
  const char* Name;
  String Text;
  TFontStyles Style;
  // How the second box lies against its text's cell: moved in from each
  // side (a positive number cuts the text there).
  Integer CutLeft, CutTop, CutRight, CutBottom;
};

std::vector<TBoxInkCase> BoxInkCases() {
  const String Marks = "\xC7\xBA\xC3\x85\xC5\xBD gjpq";
  const String Hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc";
  const String Emoji = "x \xF0\x9F\x98\x80 y";
  return {
      {"plain, box fits the cell", "HelpContext", {}, 0, 0, 0, 0},
      {"italic overhang, box fits the cell", "ffj Wolf", {fsItalic}, 0, 0, 0, 0},
      {"italic overhang cut on the right", "ffj Wolf", {fsItalic}, 0, 0, 1, 0},
      {"italic cut on the left", "jff", {fsItalic}, 1, 0, 0, 0},
      {"bold cut on the right", "WAVE", {fsBold}, 0, 0, 2, 0},
      {"descenders cut at the bottom", "gjpqy", {}, 0, 0, 0, 2},
      {"marks above the line cut at the top", Marks, {}, 0, 2, 0, 0},
      {"marks above the line, box fits the cell", Marks, {}, 0, 0, 0, 0},
      {"fallback font, box fits the cell", Emoji, {}, 0, 0, 0, 0},
      {"fallback font cut on the right", Emoji, {}, 0, 0, 3, 0},
      {"right to left cut on the left", Hebrew, {}, 2, 0, 0, 0},
      {"box one pixel wider all round", "Caption", {fsItalic}, -1, -1, -1, -1},
  };
}

// Two boxes on a row: a name that fits its box, then the case's text in a
// box placed against its cell as the case says. Returns the pixels and the
// two boxes.
std::vector<uint32_t> BoxInkPaint(const TBoxInkCase& C, bool Shortcuts, TRect& First, TRect& Second) {
  TRaster::SetTextShortcuts(Shortcuts);
  TBitmap B(BoxInkW, BoxInkH);
  TCanvas* Cv = B.Canvas();
  Cv->Brush()->SetColor(clWhite);
  Cv->FillRect(TRect(0, 0, BoxInkW, BoxInkH));
  Cv->Font()->SetName("Tahoma");
  Cv->Font()->SetSize(11);
  Cv->Brush()->SetColor(TColor(0xE0E0E0));
  Cv->Font()->SetColor(clBlack);
  First = TRect(4, 20, 70, 20 + Cv->TextHeight("Name") + 2);
  Cv->TextRect(First, First.Left + 2, First.Top + 1, "Name");
  Cv->Font()->SetStyle(C.Style);
  Cv->Font()->SetColor(clNavy);
  const Integer X = 90, Y = 20;
  const TRect Cell(X, Y, X + Cv->TextWidth(C.Text), Y + Cv->TextHeight(C.Text));
  Second = TRect(Cell.Left + C.CutLeft, Cell.Top + C.CutTop, Cell.Right - C.CutRight, Cell.Bottom - C.CutBottom);
  Cv->TextRect(Second, X, Y, C.Text);
  TRaster::SetTextShortcuts(true);
  TPixmap P = B.Pixels();
  std::vector<uint32_t> Out;
  for (Integer PY = 0; PY < P.Height; ++PY)
    for (Integer PX = 0; PX < P.Width; ++PX) Out.push_back(P.At(PX, PY) & 0xFFFFFF);
  return Out;
}

TEST(TextBoxInk, TextsInTheirBoxesDrawAsWhenEachIsClippedAfresh) {
  for (const TBoxInkCase& C : BoxInkCases()) {
    SCOPED_TRACE(C.Name);
    TRect First, Second;
    const std::vector<uint32_t> Plain = BoxInkPaint(C, false, First, Second);
    const std::vector<uint32_t> Painted = BoxInkPaint(C, true, First, Second);
    ASSERT_EQ(Plain.size(), Painted.size());
    size_t Differ = 0, At = 0;
    for (size_t I = 0; I < Plain.size(); ++I)
      if (Plain[I] != Painted[I] && Differ++ == 0) At = I;
    EXPECT_EQ(Differ, 0u) << "first at " << At % BoxInkW << "," << At / BoxInkW;
    // The text is drawn in its box, and nothing of it outside the boxes.
    size_t Ink = 0, Outside = 0;
    for (Integer Y = 0; Y < BoxInkH; ++Y)
      for (Integer X = 0; X < BoxInkW; ++X) {
        const uint32_t P = Painted[size_t(Y) * BoxInkW + X];
        const TPoint Pt(X, Y);
        const bool InSecond = PtInRect(Second, Pt), InFirst = PtInRect(First, Pt);
        if (InSecond && P != 0xE0E0E0) ++Ink;
        if (!InSecond && !InFirst && P != 0xFFFFFF) ++Outside;
      }
    EXPECT_GT(Ink, 10u);
    EXPECT_EQ(Outside, 0u);
  }
}

}  // namespace
