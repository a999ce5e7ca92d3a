// Lines far larger than the target (only the visible part is walked, with
// the dash pattern in the phase the whole line gives it), polylines and
// shape outlines through a clip that is not a rectangle, and metafiles
// whose size in pixels is near the 32-bit limit.
#include <gtest/gtest.h>

#include <limits>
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

TEST(GraphicsLineClip, ClippedLinesMatchTheWholeLineDrawnInView) {
  // The same lines on a target that holds all of them (shifted by 200) and
  // on a small clipped one: the pixels in view must agree, dashes included.
  struct TCase {
    TPoint A, B;
    TPenStyle Style;
  };
  const TCase Cases[] = {
      {{-150, -37}, {170, 95}, psSolid}, {{-150, -37}, {170, 95}, psDash},  {{95, -180}, {-20, 160}, psDashDot},
      {{-190, 60}, {190, 61}, psDot},    {{60, 190}, {20, -190}, psDashDotDot}, {{3, 3}, {3, 3}, psDash},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Integer(C.Style));
    std::unique_ptr<TBitmap> Whole(Blank(600, 600)), Part(Blank(100, 100));
    Whole->Canvas()->Pen()->SetStyle(C.Style);
    Whole->Canvas()->MoveTo(C.A.X + 200, C.A.Y + 200);
    Whole->Canvas()->LineTo(C.B.X + 200, C.B.Y + 200);
    Part->Canvas()->Pen()->SetStyle(C.Style);
    Part->Canvas()->IntersectClipRect(TRect(10, 20, 90, 70));
    Part->Canvas()->MoveTo(C.A.X, C.A.Y);
    Part->Canvas()->LineTo(C.B.X, C.B.Y);
    // Read through a copy: the clipped canvas answers nothing outside its clip.
    std::unique_ptr<TBitmap> Shown(Blank(100, 100));
    Shown->Canvas()->Draw(0, 0, Part.get());
    for (Integer Y = 0; Y < 100; ++Y)
      for (Integer X = 0; X < 100; ++X) {
        bool InClip = X >= 10 && X < 90 && Y >= 20 && Y < 70;
        ASSERT_EQ(Ink(*Shown, X, Y), InClip && Ink(*Whole, X + 200, Y + 200)) << X << "," << Y;
      }
  }
}

TEST(GraphicsLineClip, LinesAcrossThe32BitRangeDrawTheirVisiblePart) {
  std::unique_ptr<TBitmap> B(Blank(64, 8));
  TCanvas* C = B->Canvas();
  C->MoveTo(-2000000000, 2);
  C->LineTo(2000000000, 2);
  C->MoveTo(3, 2147483647);
  C->LineTo(3, -2147483647);
  for (Integer X = 0; X < 64; ++X) EXPECT_TRUE(Ink(*B, X, 2)) << X;
  for (Integer Y = 0; Y < 8; ++Y) EXPECT_TRUE(Ink(*B, 3, Y)) << Y;
  // A dashed line from far away arrives in the phase its length gives it:
  // 18 pixels on, 6 off, counted from its start.
  std::unique_ptr<TBitmap> D(Blank(64, 8));
  D->Canvas()->Pen()->SetStyle(psDash);
  D->Canvas()->MoveTo(-1000001, 5);
  D->Canvas()->LineTo(64, 5);
  for (Integer X = 0; X < 64; ++X) EXPECT_EQ(Ink(*D, X, 5), (X + 1000001) % 24 < 18) << X;
}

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

TEST(GraphicsMetafileLimits, HugeSizesSaveAFileThatLoads) {
  for (Integer W : {2000000000, std::numeric_limits<Integer>::max(), 84557}) {
    TMetafile M;
    M.SetWidth(W);
    M.SetHeight(W / 2);
    {
      TMetafileCanvas Canvas(&M, 0);
      Canvas.Rectangle(0, 0, 10, 10);
    }
    EXPECT_GE(M.GetMMWidth(), M.GetWidth()) << W;
    TMemoryStream S;
    M.SaveToStream(&S);
    S.SetPosition(0);
    TMetafile Back;
    Back.LoadFromStream(&S);
    EXPECT_EQ(Back.GetWidth(), W);
    EXPECT_EQ(Back.GetHeight(), W / 2);
    EXPECT_EQ(Back.GetMMWidth(), M.GetMMWidth());
    std::unique_ptr<TBitmap> B(Blank(20, 20));
    B->Canvas()->StretchDraw(TRect(0, 0, 20, 20), &Back);
  }
}
