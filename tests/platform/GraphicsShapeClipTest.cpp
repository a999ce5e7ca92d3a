// Polylines and shape outlines, thin and wide, dashed, drawn through a clip
// that is not a rectangle: the pixels in view are those of the same figures
// drawn whole on a larger target.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Graphics.h"

using namespace vcl;

namespace {

// Whether (X, Y) of B was drawn on (the background is white).
bool Ink(TBitmap& B, Integer X, Integer Y) { return ColorToRGB(B.Canvas()->GetPixel(X, Y)) != clWhite; }

TBitmap* Blank(Integer W, Integer H) {
  auto* B = new TBitmap(W, H);
  B->Canvas()->Brush()->SetColor(clWhite);
  B->Canvas()->FillRect(TRect(0, 0, W, H));
  B->Canvas()->Pen()->SetColor(clBlack);
  return B;
}

// The figures drawn with the pen, moved by (D, D).
void Figures(TCanvas* C, Integer Width, TPenStyle Style, Integer D) {
  C->Pen()->SetStyle(Style);
  C->Pen()->SetWidth(Width);
  C->Brush()->SetStyle(bsClear);
  std::vector<TPoint> Pts = {{-150, -37}, {70, 95}, {-40, 30}, {95, -180}, {20, 160}};
  for (TPoint& P : Pts) P = TPoint(P.X + D, P.Y + D);
  C->Polyline(Pts);
  C->Rectangle(D - 30, D - 10, D + 70, D + 55);
  C->Ellipse(D - 130, D - 60, D + 85, D + 150);
  C->RoundRect(D + 5, D + 25, D + 300, D + 66, 30, 20);
}

}  // namespace

TEST(GraphicsShapeClip, ClippedFiguresMatchTheWholeFiguresInView) {
  for (Integer Width : {1, 3})
    for (TPenStyle Style : {psDash, psDot, psDashDot}) {
      SCOPED_TRACE(Width * 100 + Integer(Style));
      std::unique_ptr<TBitmap> Whole(Blank(600, 600)), Part(Blank(100, 100));
      Figures(Whole->Canvas(), Width, Style, 200);
      Part->Canvas()->IntersectClipRect(TRect(10, 20, 90, 70));
      Part->Canvas()->ExcludeClipRect(TRect(40, 30, 50, 60));
      Figures(Part->Canvas(), Width, Style, 0);
      // Read through a copy: the clipped canvas answers nothing outside its clip.
      std::unique_ptr<TBitmap> Shown(Blank(100, 100));
      Shown->Canvas()->Draw(0, 0, Part.get());
      for (Integer Y = 0; Y < 100; ++Y)
        for (Integer X = 0; X < 100; ++X) {
          bool InClip = X >= 10 && X < 90 && Y >= 20 && Y < 70 && !(X >= 40 && X < 50 && Y >= 30 && Y < 60);
          ASSERT_EQ(Ink(*Shown, X, Y), InClip && Ink(*Whole, X + 200, Y + 200)) << X << "," << Y;
        }
    }
}
