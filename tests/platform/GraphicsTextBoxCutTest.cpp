// Formatted text cut off by its box: whatever part of a line reaches into
// the box shows exactly as the same text drawn without a clip, and nothing
// shows outside the box, for boxes that end anywhere in a line. With
// edit-control line breaking a line the box cuts is not drawn at all (the
// first line excepted), as a multi-line edit control shows it.
#include <gtest/gtest.h>

#include <algorithm>

#include "Graphics.h"

using namespace vcl;

namespace {

struct TCutCase {
  const char* Name;
  String Text;
  TFontStyles Style;
  Integer Size;
  TTextFormat Format;
  bool AlsoOpaque = false;  // drawn again on an opaque background
};

const TCutCase Cases[] = {
    {"wrapped words", "Meeting 12 about the plan for the week ahead", {}, 8, {tfWordBreak, tfEditControl, tfNoPrefix}, true},
    {"ellipsis", "Meeting 12 about the plan for the week ahead", {}, 8,
     {tfWordBreak, tfEditControl, tfNoPrefix, tfEndEllipsis}},
    {"tall marks", "\xC3\x85\xC3\x89 \xC7\xBA\xC3\x8A gjpq \xC3\x85ngstr\xC3\xB6m \xC5\xBD\xC3\x9C", {}, 11,
     {tfWordBreak}},
    {"italic underlined", "Quick fox jumps over the lazy dog again", {fsItalic, fsUnderline}, 10, {tfWordBreak}, true},
    {"wide script", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text \xE3\x81\xA8 \xE6\xB7\xB7\xE5\x9C\xA8 mixed", {fsBold}, 9,
     {tfWordBreak}},
    {"line breaks", "first\nsecond line\r\nthird &accel\n\nfifth", {}, 8, {}},
};

constexpr Integer Side = 96;

std::vector<uint32_t> Drawn(const TCutCase& Case, const TRect& Box, bool Clip, TColor Back) {
  TBitmap B(Side, Side);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(TColor(0x20A0E0));
  C->FillRect(TRect(0, 0, Side, Side));
  C->Font()->SetSize(Case.Size);
  C->Font()->SetStyle(Case.Style);
  C->Font()->SetColor(clBlack);
  if (Back == clNone) {
    C->Brush()->SetStyle(bsClear);
  } else {
    C->Brush()->SetColor(Back);
  }
  TRect R = Box;
  String Text = Case.Text;
  TTextFormat Format = Case.Format;
  if (!Clip) Format.Include(tfNoClip);
  C->TextRect(R, Text, Format);
  TPixmap P = B.Pixels();
  return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
}

Integer LineHeightOf(const TCutCase& Case) {
  TBitmap B(1, 1);
  B.Canvas()->Font()->SetSize(Case.Size);
  B.Canvas()->Font()->SetStyle(Case.Style);
  return B.Canvas()->TextHeight("Wq");
}

TEST(TextBoxCut, CutLinesShowWhatReachesIntoTheBox) {
  const std::vector<uint32_t> Paper = Drawn(TCutCase{"", "", {}, 8, {}, false}, TRect(0, 0, 1, 1), true, clNone);
  for (const TCutCase& Case : Cases)
    for (TColor Back : {clNone, clWhite}) {
      if (Back != clNone && !Case.AlsoOpaque) continue;
      // Lines are laid out by the box's width alone, so one unclipped
      // drawing serves every bottom edge; the edge walks through the lines.
      const std::vector<uint32_t> Free = Drawn(Case, TRect(14, 6, 84, 54), false, Back);
      const bool WholeLines = Case.Format.Contains(tfEditControl);
      const Integer LineH = LineHeightOf(Case);
      for (Integer Bottom = 7; Bottom <= 54; ++Bottom) {
        const TRect Box(14, 6, 84, Bottom);
        // Where the lines drawn end: at the box, or after the last line
        // that fits whole (the first one at least).
        const Integer LinesEnd = WholeLines ? Box.Top + LineH * std::max<Integer>(1, (Bottom - Box.Top) / LineH)
                                         : Bottom;
        SCOPED_TRACE(std::string(Case.Name) + " bottom " + std::to_string(Bottom) + (Back == clNone ? "" : " opaque"));
        const std::vector<uint32_t> Cut = Drawn(Case, Box, true, Back);
        Integer Wrong = 0, Shown = 0;
        for (Integer Y = 0; Y < Side; ++Y)
          for (Integer X = 0; X < Side; ++X) {
            const size_t I = size_t(Y) * Side + X;
            const bool In = X >= Box.Left && X < Box.Right && Y >= Box.Top && Y < Box.Bottom;
            Wrong += Cut[I] != (In && Y < LinesEnd ? Free[I] : Paper[I]);
            Shown += In && Cut[I] != Paper[I];
          }
        EXPECT_EQ(Wrong, 0);
        if (Bottom >= 20) {
          EXPECT_GT(Shown, 0);
        }
      }
    }
}

}  // namespace
