// DrawText with edit-control line breaking shows no partly visible last
// line: text cut by the bottom of its box stops at the last line that fits
// whole, as a multi-line edit control shows it.
#include <gtest/gtest.h>

#include "Graphics.h"

using namespace vcl;

namespace {

// Dark pixels in the rows Top..Bottom-1 of a bitmap.
Integer EditInkRows(TCanvas* C, Integer Width, Integer Top, Integer Bottom) {
  Integer Ink = 0;
  for (Integer Y = Top; Y < Bottom; ++Y)
    for (Integer X = 0; X < Width; ++X) {
      const TColor P = ColorToRGB(C->GetPixel(X, Y));
      Ink += (P & 0xFF) + ((P >> 8) & 0xFF) + ((P >> 16) & 0xFF) < 300;
    }
  return Ink;
}

}  // namespace

TEST(GraphicsTextEditControl, APartlyVisibleLastLineIsNotDrawn) {
  String Word;
  for (Integer I = 0; I < 400; ++I) Word += char('a' + I % 26);
  const String Texts[] = {Word, "many short words that wrap over many lines of the box and on and on"};
  for (const String& Text : Texts)
    for (const Cardinal Extra : {Cardinal(0), Cardinal(DT_END_ELLIPSIS)}) {
      SCOPED_TRACE(Text.substr(0, 20) + (Extra ? " with an end ellipsis" : ""));
      TBitmap B(120, 100);
      TCanvas* C = B.Canvas();
      C->Font()->SetName("Tahoma");
      C->Font()->SetSize(9);
      C->Font()->SetColor(clBlack);
      C->Brush()->SetColor(clWhite);
      C->FillRect(TRect(0, 0, 120, 100));
      const Integer H = C->TextHeight("Wq");
      // Two whole lines and most of a third.
      TRect R(0, 0, 120, 2 * H + H * 3 / 4);
      String S = Text;
      C->Brush()->SetStyle(bsClear);
      C->DC()->DrawText(S, R, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | Extra);
      EXPECT_GT(EditInkRows(C, 120, 0, 2 * H), 0) << "the two whole lines are drawn";
      EXPECT_EQ(EditInkRows(C, 120, 2 * H, R.Bottom), 0) << "the third line is cut by the box";
    }
}

// The first line is the exception: a box lower than one line still shows
// what fits of it, as an edit control does; without clipping every line is
// drawn.
TEST(GraphicsTextEditControl, TheFirstLineAndUnclippedTextAreDrawn) {
  const String Text = "many short words that wrap over many lines of the box";
  struct {
    const char* Name;
    Cardinal Extra;
    Integer Lines;  // the box's height in lines, times four
    bool ThirdLineInk;
  } Cases[] = {
      {"a box of half a line", 0, 2, false},
      {"unclipped", DT_NOCLIP, 11, true},
  };
  for (auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TBitmap B(120, 100);
    TCanvas* C = B.Canvas();
    C->Font()->SetName("Tahoma");
    C->Font()->SetSize(9);
    C->Font()->SetColor(clBlack);
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, 120, 100));
    const Integer H = C->TextHeight("Wq");
    TRect R(0, 0, 120, H * Case.Lines / 4);
    String S = Text;
    C->Brush()->SetStyle(bsClear);
    C->DC()->DrawText(S, R, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | Case.Extra);
    EXPECT_GT(EditInkRows(C, 120, 0, std::min(H, R.Bottom)), 0) << "the first line";
    EXPECT_EQ(EditInkRows(C, 120, 2 * H, 3 * H) > 0, Case.ThirdLineInk) << "the third line";
  }
}
