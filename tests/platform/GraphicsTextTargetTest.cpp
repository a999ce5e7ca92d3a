// Texts drawn onto bitmaps that are freed, resized or partly transparent,
// and from threads that end.
#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "Graphics.h"

using namespace vcl;

namespace {

// A text drawn on a bitmap leaves nothing holding the bitmap's pixels once
// the bitmap is freed or its pixels replaced.
TEST(TextTarget, FreedOrResizedBitmapKeepsNoPixelsAlive) {
  for (bool Resize : {false, true}) {
    SCOPED_TRACE(Resize ? "resized" : "freed");
    auto B = std::make_unique<TBitmap>(800, 600);
    B->Canvas()->TextOut(5, 5, "Text on a large bitmap");
    cairo_surface_t* S = cairo_surface_reference(B->CairoSurface());
    if (Resize)
      B->SetSize(10, 10);
    else
      B.reset();
    EXPECT_EQ(cairo_surface_get_reference_count(S), 1u);
    cairo_surface_destroy(S);
    if (B) {
      // Text goes onto the new pixels.
      B->Canvas()->Brush()->SetColor(clWhite);
      B->Canvas()->FillRect(TRect(0, 0, 10, 10));
      B->Canvas()->Font()->SetColor(clBlack);
      B->Canvas()->TextOut(0, -2, "W");
      TPixmap P = B->Pixels();
      bool Ink = false;
      for (Integer I = 0; I < P.Width * P.Height; ++I) Ink |= (P.Bits[I] & 0xFFFFFF) != 0xFFFFFF;
      EXPECT_TRUE(Ink);
    }
  }
}

// Bitmaps made, drawn on and freed one after another (often at the same
// address), also by threads that end after drawing.
TEST(TextTarget, BitmapsFreedAfterTextAndThreadsThatEnd) {
  auto DrawSome = [] {
    for (int I = 0; I < 20; ++I) {
      TBitmap B(60 + I, 20);
      B.Canvas()->TextOut(1, 1, "Cell " + IntToStr(I));
      EXPECT_NE(B.Pixels().At(0, 0), 0u);
    }
  };
  DrawSome();
  std::thread A(DrawSome), B(DrawSome);
  A.join();
  B.join();
  DrawSome();
}

// Over transparent pixels a text is blended the same way under a plain clip
// and under a clip with a hole elsewhere.
TEST(TextTarget, TextOverTransparentPixelsLooksTheSameUnderAnyClip) {
  std::vector<uint32_t> Shots[2];
  for (int Holed = 0; Holed < 2; ++Holed) {
    TBitmap B(80, 24);
    B.SetPixelFormat(pf32bit);
    uint32_t* Px = B.BeginWrite();
    for (Integer I = 0; I < 80 * 24; ++I) Px[I] = I % 80 < 40 ? 0u : 0x80404040u;
    TCanvas* C = B.Canvas();
    if (Holed) C->ExcludeClipRect(TRect(78, 22, 80, 24));
    C->Font()->SetColor(TColor(0x2050F0));
    C->Font()->SetSize(12);
    C->Brush()->SetStyle(bsClear);
    C->TextOut(2, 2, "Wg transparent");
    TPixmap P = B.Pixels();
    Shots[Holed].assign(P.Bits, P.Bits + 80 * 24);
  }
  EXPECT_EQ(Shots[0], Shots[1]);
}

}  // namespace

namespace {

// A device context on a white bitmap with a 14 pixel font.
struct TTargetPaper {
  TBitmap B{140, 40};
  TDeviceContext& DC;
  TTargetPaper() : DC(*B.Canvas()->DC()) {
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(TRect(0, 0, 140, 40));
    TFontData F;
    F.Height = -14;
    DC.SelectFont(F);
    DC.SetTextColor(clBlack);
    DC.SetBkColor(TColor(0x00C0FF));
  }
  std::vector<uint32_t> Shot() {
    TPixmap P = B.Pixels();
    return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
  }
};

// Aligned texts land where the same text drawn from its top-left does,
// in both background modes; the current position moves past the text.
TEST(TextTarget, AlignedTextsLandWhereTheirTopLeftSays) {
  const String Text = "Wig 42";
  for (Integer Mode : {TRANSPARENT, OPAQUE}) {
    SCOPED_TRACE(Mode);
    TTargetPaper Ref;
    Ref.DC.SetBkMode(Mode);
    const Integer W = Ref.DC.TextExtent(Text).cx, Ascent = Ref.DC.GetTextMetrics().tmAscent;
    Ref.DC.TextOut(20, 6, Text);
    const std::vector<uint32_t> Want = Ref.Shot();
    struct Case {
      Cardinal Align;
      TPoint At;
    } Cases[] = {{TA_RIGHT, {20 + W, 6}}, {TA_BASELINE, {20, 6 + Ascent}}, {TA_RIGHT | TA_BASELINE, {20 + W, 6 + Ascent}},
                 {TA_UPDATECP, {20, 6}}};
    for (const Case& K : Cases) {
      SCOPED_TRACE(K.Align);
      TTargetPaper P;
      P.DC.SetBkMode(Mode);
      P.DC.SetTextAlign(K.Align);
      if (K.Align & TA_UPDATECP) P.DC.MoveTo(K.At.X, K.At.Y);
      P.DC.TextOut(K.Align & TA_UPDATECP ? 0 : K.At.X, K.Align & TA_UPDATECP ? 0 : K.At.Y, Text);
      EXPECT_EQ(P.Shot(), Want);
      if (K.Align & TA_UPDATECP) {
        EXPECT_EQ(P.DC.CurrentPos(), TPoint(20 + W, 6));
      }
    }
  }
}

// ExtTextOut's rectangle: opaque fills it, clipped keeps the text and any
// background inside it, in both background modes; the clip is left as it was.
TEST(TextTarget, ExtTextOutRectangleOptions) {
  const TRect R(30, 8, 60, 24);
  const uint32_t White = 0xFFFFFFFFu, Bk = 0xFFFFC000u;  // BkColor as a pixel
  for (Integer Mode : {TRANSPARENT, OPAQUE})
    for (Cardinal Options : {ETO_OPAQUE, ETO_CLIPPED, ETO_OPAQUE | ETO_CLIPPED}) {
      SCOPED_TRACE(::testing::Message() << "mode " << Mode << " options " << Options);
      TTargetPaper P;
      P.DC.SetBkMode(Mode);
      P.DC.ExcludeClipRect(TRect(0, 0, 2, 2));  // a region clip
      const TRect Clip = P.DC.ClipBox();
      P.DC.ExtTextOut(22, 6, Options, &R, "WWWWWWWWWW");
      EXPECT_EQ(P.DC.ClipBox(), Clip);
      TPixmap Px = P.B.Pixels();
      bool OutsideInk = false, InsideInk = false;
      for (Integer Y = 0; Y < 40; ++Y)
        for (Integer X = 0; X < 140; ++X) {
          const uint32_t C = Px.At(X, Y);
          const bool In = X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
          if (In) {
            InsideInk |= C != White && C != Bk;
            if (Options & ETO_OPAQUE) {
              EXPECT_NE(C, White) << X << "," << Y;
            }
          } else {
            OutsideInk |= C != White;
          }
        }
      EXPECT_TRUE(InsideInk);
      EXPECT_EQ(OutsideInk, !(Options & ETO_CLIPPED));
    }
}

// Texts under a clip of several rectangles, then one rectangle, then
// several again: each leaves ink only inside the clip it was drawn under.
TEST(TextTarget, TextsBetweenClipChangesKeepToTheirClip) {
  TTargetPaper P;
  TCanvas* C = P.B.Canvas();
  auto InkIn = [&](const TRect& Box) {
    TPixmap Px = P.B.Pixels();
    std::vector<TPoint> Ink;
    for (Integer Y = Box.Top; Y < Box.Bottom; ++Y)
      for (Integer X = Box.Left; X < Box.Right; ++X)
        if (Px.At(X, Y) != 0xFFFFFFFFu) Ink.push_back(TPoint(X, Y));
    return Ink;
  };
  C->Brush()->SetStyle(bsClear);
  C->ExcludeClipRect(TRect(10, 0, 14, 40));
  C->TextOut(2, 2, "WWWWW");  // row 1, a hole at 10..14
  C->IntersectClipRect(TRect(0, 0, 60, 40));
  C->ExcludeClipRect(TRect(0, 0, 140, 2));
  C->IntersectClipRect(TRect(20, 0, 50, 40));  // one rectangle: 20..50 x 2..40
  C->TextOut(2, 20, "WWWWWWWWWW");
  C->ExcludeClipRect(TRect(30, 0, 34, 40));
  C->TextOut(60, 2, "WWWWW");  // outside: nothing
  EXPECT_TRUE(InkIn(TRect(10, 0, 14, 20)).empty());
  EXPECT_FALSE(InkIn(TRect(0, 0, 10, 20)).empty());
  EXPECT_TRUE(InkIn(TRect(0, 20, 20, 40)).empty());
  EXPECT_TRUE(InkIn(TRect(50, 20, 140, 40)).empty());
  EXPECT_FALSE(InkIn(TRect(20, 20, 50, 40)).empty());
  EXPECT_TRUE(InkIn(TRect(55, 0, 140, 20)).empty());
}

}  // namespace
