/*
 * Computes and paints for the XP-style controls: it renders gradients, shrinks rectangles, strokes
 * edges, recolours bitmaps and places captions. The routines keep no state of their own and work
 * on the canvas, bitmap or rectangle passed in, so pen, brush and font settings made here stay on
 * the canvas after the call. Colour work goes through RgbOf and ColorOf, bitmap recolouring
 * through EachPixel. Captions go through KxXPPlaceText, which runs KxXPRenderText twice, first to
 * measure and then to draw.
 */
#include "KxXPCoreUtils.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KxZEBUtils.h"

namespace kx {

bool KxXPMethodsEqual(const TMethod& A, const TMethod& B) { return A.Code == B.Code && A.Data == B.Data; }

namespace {
struct TRgb {
  Integer R, G, B;
};
// ColorToRGB resolves system colours such as clBtnFace first, as those hold an index and not
// channels. Red sits in the low byte: 0xA53800 gives R 0, G 56, B 165.
TRgb RgbOf(TColor C) {
  const Cardinal V = Cardinal(ColorToRGB(C));
  return {Integer(V & 0xFF), Integer((V >> 8) & 0xFF), Integer((V >> 16) & 0xFF)};
}
TColor ColorOf(Integer R, Integer G, Integer B) {
  auto Clamp = [](Integer X) { return std::clamp(X, 0, 255); };
  return TColor(Clamp(R) | (Clamp(G) << 8) | (Clamp(B) << 16));
}
}  // namespace

void KxXPCreateGradientRect(Integer AWidth, Integer AHeight, TColor StartColor, TColor EndColor,
                            TKxXPGradientColors Colors, TKxXPGradientStyle Style, bool Dithered,
                            TBitmap* Bitmap) {
  if (AWidth <= 0 || AHeight <= 0 || !Bitmap) return;
  Bitmap->SetHeight(AHeight);
  Bitmap->SetWidth(AWidth);
  Bitmap->SetPixelFormat(pf24bit);
  // Colors is a Byte and may arrive as 0 or 1; at least two bands keep N - 1, the divisor below,
  // from being zero.
  const Integer N = std::clamp<Integer>(Colors, 2, 255);
  // The bands are painted from left to right or top to bottom, so gsRight and gsBottom swap the
  // ends to put StartColor on the side the style names.
  const bool Reversed = Style == gsRight || Style == gsBottom;
  const TRgb C1 = RgbOf(Reversed ? EndColor : StartColor), C2 = RgbOf(Reversed ? StartColor : EndColor);
  // Dividing by N - 1 makes the first band exactly C1 and the last exactly C2. A channel going
  // from 0 to 150 in 16 bands rises by 10 a band.
  const double DR = double(C2.R - C1.R) / (N - 1), DG = double(C2.G - C1.G) / (N - 1),
               DB = double(C2.B - C1.B) / (N - 1);
  std::vector<TColor> Bands(N);
  for (Integer I = 0; I < N; ++I)
    Bands[I] = ColorOf(C1.R + Integer(Round(I * DR)), C1.G + Integer(Round(I * DG)), C1.B + Integer(Round(I * DB)));

  TCanvas* C = Bitmap->Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(StartColor);
  C->FillRect(TRect(0, 0, AWidth, AHeight));
  const bool AlongX = Style == gsLeft || Style == gsRight;
  // Neighbouring bands compute their shared edge with the same MulDiv, so rounding leaves no gap
  // between them. With more bands than pixels some come out empty: at 11 pixels and 16 bands, band
  // 1 runs from 1 to 1.
  for (Integer I = 0; I < N; ++I) {
    C->Brush()->SetColor(Bands[I]);
    if (AlongX)
      C->FillRect(TRect(MulDiv(I, AWidth, N), 0, MulDiv(I + 1, AWidth, N), AHeight));
    else
      C->FillRect(TRect(0, MulDiv(I, AHeight, N), AWidth, MulDiv(I + 1, AHeight, N)));
  }
  if (!Dithered) return;
  for (Integer I = 1; I < N; ++I) {
    if (AlongX) {
      const Integer X0 = MulDiv(I, AWidth, N);
      // Only the first 16 rows are dithered pixel by pixel; the copy at the end repeats them down
      // the bitmap.
      for (Integer Y = 0; Y < std::min<Integer>(16, AHeight); ++Y)
        for (Integer K = 0; K <= AWidth / (N - 1); ++K) {
          // Random(K) stays below K and K grows from 0, so small offsets come up more often and
          // the scatter thins out away from the edge. At width 150 with 16 bands K reaches 10 and
          // the offset at most 9.
          const Integer X = X0 + Random(K);
          if (X < AWidth) C->SetPixel(X, Y, Bands[I - 1]);
        }
    } else {
      const Integer Y0 = MulDiv(I, AHeight, N);
      for (Integer K = 0; K <= AHeight / (N - 1); ++K) {
        const Integer Y = Y0 + Random(K);
        if (Y >= AHeight) continue;
        for (Integer X = 0; X < std::min<Integer>(16, AWidth); ++X) C->SetPixel(X, Y, Bands[I - 1]);
      }
    }
  }
  // The dithered strip repeats across the gradient.
  if (AlongX) {
    const TRect Strip(0, 0, AWidth, std::min<Integer>(16, AHeight));
    // The last copy may run past the bottom and is clipped: a height of 40 copies to rows 16 and
    // 32, the second showing 8 rows. Below 16 rows the loop does not run, so the strip is not
    // stretched.
    for (Integer J = 1; J <= AHeight / 16; ++J) C->CopyRect(TRect(0, 16 * J, AWidth, 16 * J + 16), C, Strip);
  } else {
    const TRect Strip(0, 0, std::min<Integer>(16, AWidth), AHeight);
    for (Integer J = 1; J <= AWidth / 16; ++J) C->CopyRect(TRect(16 * J, 0, 16 * J + 16, AHeight), C, Strip);
  }
}

void KxXPDrawLine(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  Canvas->MoveTo(X1, Y1);
  Canvas->LineTo(X2, Y2);
}

void KxXPAdjustBoundRect(Byte BorderWidth, bool ShowBoundLines, TKxXPBoundLines BoundLines, TRect& R) {
  R.Left += BorderWidth;
  R.Top += BorderWidth;
  R.Right -= BorderWidth;
  R.Bottom -= BorderWidth;
  if (!ShowBoundLines) return;
  if (BoundLines.Contains(blLeft)) ++R.Left;
  if (BoundLines.Contains(blTop)) ++R.Top;
  if (BoundLines.Contains(blRight)) --R.Right;
  if (BoundLines.Contains(blBottom)) --R.Bottom;
}

// Right and Bottom lie just outside R, hence the - 1. LineTo leaves out its end point, so the
// vertical lines stop above the bottom row, which belongs to the blBottom line.
void KxXPDrawBoundLines(TCanvas* Canvas, TKxXPBoundLines BoundLines, TColor AColor, const TRect& R) {
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetColor(AColor);
  if (BoundLines.Contains(blLeft)) KxXPDrawLine(Canvas, R.Left, R.Top, R.Left, R.Bottom - 1);
  if (BoundLines.Contains(blTop)) KxXPDrawLine(Canvas, R.Left, R.Top, R.Right, R.Top);
  if (BoundLines.Contains(blRight)) KxXPDrawLine(Canvas, R.Right - 1, R.Top, R.Right - 1, R.Bottom - 1);
  if (BoundLines.Contains(blBottom)) KxXPDrawLine(Canvas, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
}

namespace {
template <class F>
void EachPixel(TBitmap* Bitmap, F Fn) {
  TCanvas* C = Bitmap->Canvas();
  for (Integer Y = 0; Y < Bitmap->GetHeight(); ++Y)
    for (Integer X = 0; X < Bitmap->GetWidth(); ++X) {
      const TColor Old = C->GetPixel(X, Y);
      const TColor New = Fn(Old);
      if (New != Old) C->SetPixel(X, Y, New);
    }
}
}  // namespace

// The added 100 bleaches the picture: black becomes grey 100, while an average of 155 or more,
// such as silver at 192, ends as white.
void KxXPConvertToGray2(TBitmap* Bitmap) {
  if (!Bitmap) return;
  EachPixel(Bitmap, [](TColor C) {
    const TRgb P = RgbOf(C);
    const Integer G = std::min<Integer>(255, (P.R + P.G + P.B) / 3 + 100);
    return ColorOf(G, G, G);
  });
}

void KxXPRenderText(TControl* AParent, TCanvas* Canvas, String AText, TFont* AFont, bool AEnabled,
                    bool AShowAccelChar, TRect& ARect, Integer Flags) {
  // An empty text would measure with no height, and so would a lone "&" taken as an accelerator
  // prefix; a space gives them the height of a line.
  if ((Flags & DT_CALCRECT) && (AText.empty() || (AShowAccelChar && AText == "&"))) AText += " ";
  if (!AShowAccelChar) Flags |= DT_NOPREFIX;
  if (AParent) Flags = Integer(AParent->DrawTextBiDiModeFlags(Cardinal(Flags)));
  Canvas->SetFont(AFont);
  if (AEnabled) {
    kx::DrawText(Canvas, AText, -1, ARect, Flags);
    return;
  }
  const TColor Saved = Canvas->Font()->GetColor();
  // The highlight copy goes first so that the shadow copy covers it. The offset is undone before
  // the second call, which leaves ARect at the caller's origin for measuring too.
  OffsetRect(ARect, 1, 1);
  Canvas->Font()->SetColor(clBtnHighlight);
  kx::DrawText(Canvas, AText, -1, ARect, Flags);
  OffsetRect(ARect, -1, -1);
  Canvas->Font()->SetColor(clBtnShadow);
  kx::DrawText(Canvas, AText, -1, ARect, Flags);
  Canvas->Font()->SetColor(Saved);
}

void KxXPFrame3D(TCanvas* Canvas, const TRect& R, TColor TopColor, TColor BottomColor, bool Swapped) {
  if (Swapped) std::swap(TopColor, BottomColor);
  Canvas->Pen()->SetColor(TopColor);
  Canvas->Polyline({TPoint(R.Left, R.Bottom - 1), TPoint(R.Left, R.Top), TPoint(R.Right - 1, R.Top)});
  Canvas->Pen()->SetColor(BottomColor);
  Canvas->Polyline({TPoint(R.Right - 1, R.Top + 1), TPoint(R.Right - 1, R.Bottom - 1), TPoint(R.Left, R.Bottom - 1)});
}

// Only exact black is replaced, so a background colour used as the transparent key survives.
// AColor is resolved beforehand because the pixels hold plain RGB values.
void KxXPColorizeBitmap(TBitmap* Bitmap, TColor AColor) {
  if (!Bitmap) return;
  const TColor To = TColor(ColorToRGB(AColor));
  EachPixel(Bitmap, [To](TColor C) { return ColorToRGB(C) == 0 ? To : C; });
}

// Flags is overwritten, not added to, so callers combine further flags such as DT_CALCRECT
// afterwards.
void KxXPSetDrawFlags(TAlignment AAlignment, bool AWordWrap, Integer& Flags) {
  Flags = DT_END_ELLIPSIS;
  if (AAlignment == taRightJustify) Flags |= DT_RIGHT;
  if (AAlignment == taCenter) Flags |= DT_CENTER;
  Flags |= AWordWrap ? DT_WORDBREAK : DT_SINGLELINE;
}

void KxXPPlaceText(TControl* AParent, TCanvas* Canvas, const String& AText, TFont* AFont, bool AEnabled,
                   bool AShowAccelChar, TAlignment AAlignment, bool AWordWrap, TRect& ARect) {
  // The room is noted first because the measuring call shrinks ARect to the text. A 40 x 13 text
  // centred in 100 x 17 moves by (30, 2). On return ARect holds the place of the text, not the
  // caller's rectangle.
  const Integer W = ARect.Width(), H = ARect.Height();
  Integer Flags = 0;
  KxXPSetDrawFlags(AAlignment, AWordWrap, Flags);
  KxXPRenderText(AParent, Canvas, AText, AFont, AEnabled, AShowAccelChar, ARect, Flags | DT_CALCRECT);
  const Integer TW = ARect.Width(), TH = ARect.Height();
  Integer DX = 0;
  if (AAlignment == taRightJustify) DX = W - TW;
  if (AAlignment == taCenter) DX = (W - TW) / 2;
  OffsetRect(ARect, DX, (H - TH) / 2);
  KxXPRenderText(AParent, Canvas, AText, AFont, AEnabled, AShowAccelChar, ARect, Flags);
}

}  // namespace kx
