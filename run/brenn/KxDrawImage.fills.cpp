// The generated fills of the paint image control: shaded spheres, columns,
// interpolated rectangles, the gradient brush and the textures.
#include <algorithm>
#include <cmath>
#include <memory>

#include "KxDrawImage.fills.h"
#include "KxDrawImage.h"
#include "KxDrawImage.internal.h"
#include "SysUtils.h"

namespace kx {

using namespace drawimage;

namespace drawimage {

namespace {
// The colour of a gradient line, one step per pixel from C1 towards C2 over
// Span pixels; each step is taken before its pixel is written.
struct TGradientStep {
  // The increments stay zero when Span is 0, so a line of one pixel is painted in C1.
  float R, G, Bl, SR = 0, SG = 0, SB = 0;
  TGradientStep(const TRgb3& C1, const TRgb3& C2, Integer Span) : R(float(C1.R)), G(float(C1.G)), Bl(float(C1.B)) {
    if (Span != 0) {
      SR = float(C2.R - C1.R) / float(Span);
      SG = float(C2.G - C1.G) / float(Span);
      SB = float(C2.B - C1.B) / float(Span);
    }
  }
  void Step() {
    R += SR;
    G += SG;
    Bl += SB;
  }
  // Writes the colour into a 24-bit pixel (blue, green, red).
  void Put(Byte* Px) const {
    // Stepping before the first write carries the last pixel one step beyond C2, so the clamp is
    // needed. From 0 to 255 over X = 10 to 14 the step is 63.75 and the fifth pixel reaches
    // 318.75, which would wrap in a Byte but is held at 255.
    Px[0] = Byte(std::clamp<Integer>(RoundEven(Bl), 0, 255));
    Px[1] = Byte(std::clamp<Integer>(RoundEven(G), 0, 255));
    Px[2] = Byte(std::clamp<Integer>(RoundEven(R), 0, 255));
  }
};
}  // namespace

void HorGradientLine(TBitmap* B, Integer X1, Integer X2, Integer Y, const TRgb3& C1, const TRgb3& C2, bool Smooth) {
  if (Y < 0 || Y >= B->GetHeight()) return;
  // Only the coordinates are swapped, not the colours, so C1 belongs to the smaller X whichever
  // way the caller passes the ends.
  if (X1 > X2) std::swap(X1, X2);
  TGradientStep C(C1, C2, X2 - X1);
  Byte* Row = Row24(B, Y);
  const Integer W = B->GetWidth();
  for (Integer X = X1; X <= X2; ++X) {
    // The colour advances for pixels left of the bitmap too, so a clipped line shows the same
    // colours in its visible part as an unclipped one.
    C.Step();
    if (X >= 0 && X < W) C.Put(Row + 3 * X);
  }
  // Smoothing touches the pixels just beyond both ends, not the line itself, and softens the
  // border with the background. Positions off the bitmap are dropped by SmoothPnt.
  if (Smooth) {
    SmoothPnt(B, X1 - 1, Y);
    SmoothPnt(B, X2 + 1, Y);
  }
}

void VerGradientLine(TBitmap* B, Integer Y1, Integer Y2, Integer X, const TRgb3& C1, const TRgb3& C2, bool Smooth) {
  if (X < 0 || X >= B->GetWidth()) return;
  if (Y1 > Y2) std::swap(Y1, Y2);
  TGradientStep C(C1, C2, Y2 - Y1);
  const Integer H = B->GetHeight();
  for (Integer Y = Y1; Y <= Y2; ++Y) {
    C.Step();
    // The row is looked up again for each pixel because a vertical line crosses a new scan line at
    // every step.
    if (Y >= 0 && Y < H) C.Put(Row24(B, Y) + 3 * X);
  }
  if (Smooth) {
    SmoothPnt(B, X, Y1 - 1);
    SmoothPnt(B, X, Y2 + 1);
  }
}

void SmoothPnt(TBitmap* B, Integer X, Integer Y) {
  // All four neighbours must exist, so the outermost rows and columns are refused. This also lets
  // the gradient lines pass positions such as -1 or the bitmap's width.
  if (!(X > 0 && X < B->GetWidth() - 1 && Y > 0 && Y < B->GetHeight() - 1)) return;
  Byte* Up = Row24(B, Y - 1);
  Byte* Mid = Row24(B, Y);
  Byte* Down = Row24(B, Y + 1);
  // The pixel's own value has no part in the mean. Four bytes add up to at most 1020, and a shift
  // by 2 brings that to 255, so the result fits a Byte.
  for (int K = 0; K < 3; ++K)
    Mid[3 * X + K] = Byte((Up[3 * X + K] + Mid[3 * (X + 1) + K] + Down[3 * X + K] + Mid[3 * (X - 1) + K]) >> 2);
}

void Sphere(TBitmap* B, Integer XC, Integer A, Integer YC, Integer Bb, const TRgb3& C1, const TRgb3& C2, bool Smooth) {
  // 64 bits: the terms pass 32 bits from semi-axes of about 1300 on.
  const Int64 A2 = 2 * Int64(A) * A, B2 = 2 * Int64(Bb) * Bb;
  // X is the half width of the current row pair and Y its distance from the centre. The walk
  // starts at the top and bottom tips and ends at the middle row, using integer sums only. With A
  // = Bb = 2 it draws half widths 0, 1 and 2 for Y = 2, 1 and 0.
  Integer X = 0, Y = Bb;
  Int64 F = 1, T = A2 * Bb - 1, D = T / 2;
  while (Y >= 0) {
    HorGradientLine(B, XC - X, XC + X, YC + Y, C1, C2, Smooth);
    HorGradientLine(B, XC - X, XC + X, YC - Y, C1, C2, Smooth);
    // D decides whether to widen, to move a row inwards, or both. Near the tips of a flat ellipse
    // X can grow several times on one row; the row is then redrawn wider, with its gradient
    // stretched anew, and the last pass stands.
    if (D >= 0) {
      F += B2;
      D = D - F - 1;
      ++X;
    }
    if (D < 0) {
      T -= A2;
      D = D + T - 1;
      --Y;
    }
  }
}

void InterpolateRect(TBitmap* B, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  const Integer XMin = std::min(X1, X2), XMax = std::max(X1, X2), YMin = std::min(Y1, Y2), YMax = std::max(Y1, Y2);
  if (XMin < 0 || YMin < 0 || XMax > B->GetWidth() - 1 || YMax > B->GetHeight() - 1) return;
  auto Px = [&](Integer X, Integer Y, int K) { return Integer(Row24(B, Y)[3 * X + K]); };
  // The corners are read before anything is written, since the fill overwrites those same pixels.
  Integer TL[3], TR[3], BL[3], BR[3];
  for (int K = 0; K < 3; ++K) {
    TL[K] = Px(XMin, YMin, K);
    TR[K] = Px(XMax, YMin, K);
    BL[K] = Px(XMin, YMax, K);
    BR[K] = Px(XMax, YMax, K);
  }
  // Weights are fixed point with 20 fraction bits. From 0 to 200 over a distance of 4 pixels, DXS
  // is 262144 and each step adds 50, giving 0, 50, 100, 150, 200. A side of one pixel gets 0
  // instead of a division by zero.
  const Integer One = 1 << 20;
  const Integer DXS = XMax == XMin ? 0 : One / (XMax - XMin);
  const Integer DYS = YMax == YMin ? 0 : One / (YMax - YMin);
  for (Integer Kr = 0; Kr <= YMax - YMin; ++Kr) {
    // The two weights add up to One on each row, so rounding in DYS cannot brighten or darken an
    // even area.
    const Int64 WT = One - Int64(Kr) * DYS, WB = Int64(Kr) * DYS;
    Int64 Run[3], Step[3];
    for (int K = 0; K < 3; ++K) {
      const Int64 Left = (TL[K] * WT + BL[K] * WB) >> 20;
      const Int64 Right = (TR[K] * WT + BR[K] * WB) >> 20;
      Run[K] = Left << 20;
      Step[K] = (Right - Left) * DXS;
    }
    Byte* Row = Row24(B, YMin + Kr);
    for (Integer J = 0; J <= XMax - XMin; ++J) {
      for (int K = 0; K < 3; ++K) {
        Row[3 * (XMin + J) + K] = Byte(std::clamp<Int64>(Run[K] >> 20, 0, 255));
        Run[K] += Step[K];
      }
    }
  }
}

void ApplyFilter(TBitmap* B, const SmallInt (&Kernel)[5][5]) {
  // Dividing by the sum of the weights keeps the overall brightness. A kernel whose weights cancel
  // out has no such sum, so its result is used undivided.
  Integer Div = 0;
  for (auto& Row : Kernel)
    for (SmallInt V : Row) Div += V;
  if (Div == 0) Div = 1;
  // Reading from a copy keeps pixels already filtered out of their neighbours' sums. Only the copy
  // is converted here; B is written with three bytes per pixel and must be 24-bit on entry.
  std::unique_ptr<TBitmap> Copy(new TBitmap());
  Copy->Assign(B);
  Make24(Copy.get());
  const Integer W = B->GetWidth(), H = B->GetHeight();
  std::vector<const Byte*> Rows(static_cast<size_t>(H));
  for (Integer Y = 0; Y < H; ++Y) Rows[size_t(Y)] = Row24(Copy.get(), Y);
  // Only the weights that count are visited.
  struct TTap {
    Integer DX, DY, W;
  };
  std::vector<TTap> Taps;
  // The first kernel index is the horizontal offset and the second the vertical one. This matters
  // only for a kernel that is not symmetric about its diagonal.
  for (int I = 0; I < 5; ++I)
    for (int J = 0; J < 5; ++J)
      if (Kernel[I][J] != 0) Taps.push_back({I - 2, J - 2, Kernel[I][J]});
  for (Integer Y = 0; Y < H; ++Y) {
    Byte* Out = Row24(B, Y);
    for (Integer X = 0; X < W; ++X) {
      Integer Sum[3] = {0, 0, 0};
      for (const TTap& T : Taps) {
        // Taps beyond the border read the nearest border pixel, so the divisor stays right at the
        // edges.
        const Byte* P = Rows[size_t(std::clamp(Y + T.DY, 0, H - 1))] + 3 * std::clamp(X + T.DX, 0, W - 1);
        Sum[0] += T.W * P[0];
        Sum[1] += T.W * P[1];
        Sum[2] += T.W * P[2];
      }
      for (int K = 0; K < 3; ++K) Out[3 * X + K] = Byte(std::clamp(Sum[K] / Div, 0, 255));
    }
  }
}

// Sixteen equal weights lie two pixels out, and the centre has none. Each pixel becomes the mean
// of the ring around it.
const SmallInt RingKernel[5][5] = {
    {1, 1, 1, 1, 1}, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1}};

TColor BlendColors(TColor C1, TColor C2, Integer P) {
  // P is the percentage of C1 in the mix; its sign is ignored and values above 100 count as 100.
  // The two shares are truncated separately, so 255 mixed with 255 at 36 gives 91 + 163 = 254.
  P = std::min(std::abs(P), 100);
  const TColorRef A = TColorRef(ColorToRGB(C1)), B = TColorRef(ColorToRGB(C2));
  auto Mix = [&](Byte X, Byte Y) { return Byte(Integer(P * X / 100.0) + Integer(Y * (100 - P) / 100.0)); };
  return TColor(RGB(Mix(GetRValue(A), GetRValue(B)), Mix(GetGValue(A), GetGValue(B)), Mix(GetBValue(A), GetBValue(B))));
}

TColor HighlightOf(TColor C) {
  const TColorRef V = TColorRef(C);
  const Integer R = GetRValue(V), G = GetGValue(V), B = GetBValue(V);
  // Adding 510 pulls each channel towards white, and the sum cannot pass 1020, so the shift by 2
  // stays within a Byte. Black gives 127 here and 81 after the blend.
  const Integer M = (R + G + B) / 3 + 510;
  const TColor HC = TColor(RGB(Byte((R + M) >> 2), Byte((G + M) >> 2), Byte((B + M) >> 2)));
  return BlendColors(C, HC, 36);
}

TColor ShadowOf(TColor C) {
  const TColorRef V = TColorRef(C);
  const TColor SC = TColor(RGB(Byte(Integer(GetRValue(V) * 0.82)), Byte(Integer(GetGValue(V) * 0.82)),
                               Byte(Integer(GetBValue(V) * 0.82))));
  // Slightly more than half of the original colour is kept. A channel of 255 darkens to 209 and
  // blends to 132 + 100 = 232.
  return BlendColors(C, SC, 52);
}

TRgb3 Rgb3Of(TColor C) {
  const TColorRef V = TColorRef(ColorToRGB(C));
  return {GetRValue(V), GetGValue(V), GetBValue(V)};
}

}  // namespace drawimage

namespace {

bool IsRowSphere(const String& S) {
  return S == "MultiSphere" || S == "DropletSphere" || S == "WaveSphere" || S == "RisingWaveSphere";
}

// FillRelease cuts the figure's kind from these names, so their mixed capitals have to match its
// comparisons.
bool IsTexture(const String& S) {
  return S == "TexLines" || S == "TexRects" || S == "Texovals" || S == "Texcurves" || S == "Texpoly" ||
         S == "BlurLines" || S == "BlurRects" || S == "Blurovals" || S == "Blurcurves" || S == "Blurpoly";
}

}  // namespace

// Runs Work on the clip bitmap holding a 24-bit copy of the picture, then
// gives the picture the result.
template <class F>
static void OnWorkingCopy(TBitmap* Pic, TBitmap* Clip, F Work) {
  // The clip bitmap is overwritten on each call, so whatever it held before the fill is lost.
  Make24(Pic);
  Clip->Assign(Pic);
  Make24(Clip);
  Work(Clip);
  Pic->Assign(Clip);
}

bool TKxDrawImage::FillPress(Integer, Integer, TShiftState) {
  // Of the fills, only the gradient brush has work at the press. The others answer false here and
  // act in FillMove and FillRelease.
  if (FShape == "gradientbrush") {
    Make24(Picture()->Bitmap());
    return true;
  }
  return false;
}

bool TKxDrawImage::FillMove(Integer X, Integer Y, TShiftState Shift) {
  TCanvas* C = DrawCanvas();
  TKxDrawStroke& S = FStroke;
  const TPoint O = S.Origin, L = S.Last;
  if (FShape == "interSphere" || IsRowSphere(FShape)) {
    // Drawing an outline twice in this mode restores the pixels beneath. The first ellipse
    // therefore erases the previous outline and the second shows the new one, which works only if
    // Last is kept up to date.
    C->Pen()->SetMode(pmNotXor);
    C->Ellipse(O.X, O.Y, L.X, L.Y);
    C->Ellipse(O.X, O.Y, X, Y);
    S.Last = TPoint(X, Y);
    return true;
  }
  if (FShape == "interColumn" || FShape == "Interprect") {
    C->Pen()->SetMode(pmNotXor);
    C->Rectangle(O.X, O.Y, L.X, L.Y);
    C->Rectangle(O.X, O.Y, X, Y);
    S.Last = TPoint(X, Y);
    return true;
  }
  if (FShape == "gradientbrush") {
    TBitmap* Pic = Picture()->Bitmap();
    const Integer W = C->Pen()->GetWidth();
    if (!Shift.Contains(ssAlt)) {
      // Both end colours are sampled before the first row is drawn, so the three rows share them.
      // With a pen width of 10 at (50, 20), the samples come from X = 40 and 60 and rows 20 to 22
      // are painted between them.
      const TRgb3 CL = Rgb3Of(C->GetPixel(X - W, Y)), CR = Rgb3Of(C->GetPixel(X + W, Y));
      for (Integer K = 0; K < 3; ++K)
        OnWorkingCopy(Pic, FClip, [&](TBitmap* B) { HorGradientLine(B, X - W, X + W, Y + K, CL, CR, true); });
    } else {
      const TRgb3 CT = Rgb3Of(C->GetPixel(X, Y - W)), CB = Rgb3Of(C->GetPixel(X, Y + W));
      for (Integer K = 0; K < 3; ++K)
        OnWorkingCopy(Pic, FClip, [&](TBitmap* B) { VerGradientLine(B, Y - W, Y + W, X - K, CT, CB, true); });
    }
    return true;
  }
  return false;
}

bool TKxDrawImage::FillRelease(Integer X, Integer Y, TShiftState Shift) {
  TCanvas* C = DrawCanvas();
  TKxDrawStroke& S = FStroke;
  const TPoint O = S.Origin;
  TBitmap* Pic = Picture()->Bitmap();
  if (FShape == "interSphere" || IsRowSphere(FShape)) {
    // A drag without width or height draws nothing but still counts as handled. It also keeps Len
    // above zero for the sine divisions below.
    if (X == O.X || Y == O.Y) return true;
    TRgb3 C1, C2;
    if (!Shift.Contains(ssAlt)) {
      C1 = Rgb3Of(S.DownPenColor);
      C2 = Rgb3Of(S.DownBrushColor);
    } else {
      C1 = Rgb3Of(C->GetPixel(O.X, O.Y));
      C2 = Rgb3Of(C->GetPixel(X, Y));
    }
    const Integer X1 = std::min(O.X, X), X2 = std::max(O.X, X), Y1 = std::min(O.Y, Y), Y2 = std::max(O.Y, Y);
    if (FShape == "interSphere") {
      const Integer A = (X2 - X1) / 2, B = (Y2 - Y1) / 2;
      OnWorkingCopy(Pic, FClip, [&](TBitmap* Bm) { Sphere(Bm, X1 + A, A, Y1 + B, B, C1, C2, true); });
      return true;
    }
    // The last outline is erased before the working copy is taken, or it would be copied along
    // with the picture.
    C->Pen()->SetMode(pmNotXor);
    C->Ellipse(O.X, O.Y, X, Y);
    C->Pen()->SetMode(pmCopy);
    const Integer W = X2 - X1, H = Y2 - Y1, A = W / 2, B = H / 2;
    // The count follows the proportions of the drag, and the + 1 avoids a division by zero. A 200
    // x 40 drag gives 100 / 21 = 4 spheres in a row, 50 pixels apart, with radius 25 for
    // "MultiSphere" and 20 for the others.
    const Integer N = std::max<Integer>(1, A > B ? A / (B + 1) : B / (A + 1));
    const Integer SX = W / N, SY = H / N;
    const bool Row = SX > SY;
    const Integer Sz = Row ? SX : SY;
    const Integer R = FShape == "MultiSphere" ? Sz / 2 : ((Sz / 2) * 4) / 5;
    const double Len = Row ? W : H;
    OnWorkingCopy(Pic, FClip, [&](TBitmap* Bm) {
      for (Integer I = 0; I < N; ++I) {
        const Integer P = I * Sz + R;
        Integer Rad = R;
        // Centres stay evenly spaced because P uses R, and only the radius follows the sine. In
        // the 200 x 40 drag, "WaveSphere" gets radii 19, 9, 6, 18, smallest near the middle, and
        // "RisingWaveSphere" gets 6, 18, 19, 9.
        if (FShape == "WaveSphere") Rad = std::abs(RoundEven(std::sin(P * M_PI / Len - M_PI / 2) * R));
        else if (FShape == "RisingWaveSphere") Rad = std::abs(RoundEven(std::sin(P * M_PI / Len) * R));
        if (Row) Sphere(Bm, X1 + I * SX + R, Rad, Y1 + B, Rad, C1, C2, true);
        else Sphere(Bm, X1 + A, Rad, Y1 + I * SY + R, Rad, C1, C2, true);
      }
    });
    return true;
  }
  if (FShape == "interColumn") {
    const Integer X1 = std::min(O.X, X), X2 = std::max(O.X, X), Y1 = std::min(O.Y, Y), Y2 = std::max(O.Y, Y);
    const TRgb3 C1 = Rgb3Of(C->GetPixel(X1, Y1)), C2 = Rgb3Of(C->GetPixel(X2, Y2));
    OnWorkingCopy(Pic, FClip, [&](TBitmap* B) {
      for (Integer Yy = Y1; Yy <= Y2; ++Yy) HorGradientLine(B, X1, X2, Yy, C1, C2, true);
    });
    return true;
  }
  if (FShape == "Interprect") {
    // The drag may run in any direction, as InterpolateRect sorts the corners itself.
    OnWorkingCopy(Pic, FClip, [&](TBitmap* B) { InterpolateRect(B, O.X, O.Y, X, Y); });
    return true;
  }
  if (IsTexture(FShape)) {
    const String Kind = FShape.substr(FShape.rfind("Tex", 0) == 0 ? 3 : 4);  // "Lines", "Rects", ...
    const bool Lines = Kind == "Lines";
    const Integer DX = X - O.X, DY = Y - O.Y;
    const Integer L = std::abs(RoundEven(std::sqrt(double(DX) * DX + double(DY) * DY)));
    // The least cell size keeps CW from being zero in the division below and keeps both tiling
    // loops moving after a click without a drag.
    const Integer Least = Lines ? 1 : 3;
    const Integer CW = std::max(std::abs(DX), Least), CH = std::max(std::abs(DY), Least);
    // L and M limit the random offsets and exceed the cell on a slanted drag, so figures spill
    // into neighbouring cells and hide the grid. A drag of 30 by 40 gives cells of 30 x 40 with L
    // = 50 and M = 67.
    const Integer M = RoundEven(double(CH) / CW * L);
    const Integer W = GetWidth(), H = GetHeight();
    const TColor Pen = C->Pen()->GetColor(), Brush = C->Brush()->GetColor();
    const bool Boxes = Kind == "Rects" || Kind == "ovals";
    if (Boxes) {
      C->Brush()->SetColor(Pen);
      C->Brush()->SetStyle(bsSolid);
    }
    const TColor Hi = HighlightOf(Pen), Sh = ShadowOf(Pen);
    auto Rx = [&](Integer OX) { return OX + Random(L); };
    auto Ry = [&](Integer OY) { return OY + Random(M); };
    // The drag sets only the cell size; tiling starts at 0, 0 and covers the control's whole width
    // and height.
    for (Integer OY = 0; OY <= H - 1; OY += CH) {
      for (Integer OX = 0; OX <= W - 1; OX += CW) {
        if (Lines) {
          for (int I = 0; I < 10; ++I) {
            // One random pair of ends serves all three lines. The highlight lies one pixel up and
            // left and the shadow one pixel down and right, which makes the stroke look raised.
            const Integer X1 = Rx(OX), Y1 = Ry(OY), X2 = Rx(OX), Y2 = Ry(OY);
            C->Pen()->SetColor(Pen);
            C->MoveTo(X1, Y1);
            C->LineTo(X2, Y2);
            C->Pen()->SetColor(Hi);
            C->MoveTo(X1 - 1, Y1 - 1);
            C->LineTo(X2 - 1, Y2 - 1);
            C->Pen()->SetColor(Sh);
            C->MoveTo(X1 + 1, Y1 + 1);
            C->LineTo(X2 + 1, Y2 + 1);
          }
        } else if (Boxes) {
          const bool Rects = Kind == "Rects";
          auto Box = [&](Integer A, Integer B, Integer Cc, Integer D) {
            if (Rects) C->Rectangle(A, B, Cc, D);
            else C->Ellipse(A, B, Cc, D);
          };
          for (int I = 0; I < 3; ++I) {
            const Integer X1 = Rx(OX), Y1 = Ry(OY), X2 = Rx(OX), Y2 = Ry(OY);
            // The order matters: shadow and highlight go down first, and the face then covers all
            // but their two-pixel rims.
            C->Pen()->SetColor(Sh);
            C->Brush()->SetColor(Sh);
            Box(X1, Y1, X2 + 2, Y2 + 2);
            C->Pen()->SetColor(Hi);
            C->Brush()->SetColor(Hi);
            Box(X1 - 2, Y1 - 2, X2, Y2);
            C->Pen()->SetColor(Pen);
            C->Brush()->SetColor(Pen);
            Box(X1, Y1, X2, Y2);
          }
        } else {
          for (int I = 0; I < 10; ++I) {
            TPoint P[4];
            P[0] = TPoint(Rx(OX), Ry(OY));
            P[3] = TPoint(Rx(OX), Ry(OY));
            P[1] = TPoint(Rx(OX), Ry(OY));
            P[2] = TPoint(Rx(OX), Ry(OY));
            C->Pen()->SetColor(Pen);
            if (Kind == "poly") C->Polyline({P[0], P[1], P[2], P[3]});
            else C->PolyBezier({P[0], P[1], P[2], P[3]});
          }
        }
      }
    }
    // The loops leave the pen and brush on highlight, shadow or face colours, so the host's
    // colours are put back.
    C->Pen()->SetColor(Pen);
    if (Boxes) C->Brush()->SetColor(Brush);
    if (FShape.rfind("Blur", 0) == 0) {
      ClipAll();
      // Filled figures get a Gaussian blur before the ring filter, while lines, curves and
      // polylines get the ring filter alone. Both work on the clip bitmap, and the picture changes
      // only at the final Assign.
      if (Boxes) TKxPaintFX::GaussianBlur(FClip, 4);
      ApplyFilter(FClip, RingKernel);
      Pic->Assign(FClip);
    }
    return true;
  }
  return false;
}

}  // namespace kx
