// The gradients: the colour pair, colour lines, gradient text and fills.
#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "KxcCommClasses.h"
#include "win/DeviceCaps.h"

namespace kx {

TKxcTwainColors::TKxcTwainColors() : FFromRGB(ColorToRGB(FFromColor)), FToRGB(ColorToRGB(FToColor)) {}

void TKxcTwainColors::SetFromColor(TColor V) {
  if (!KxcStore(FFromColor, V)) return;
  FFromRGB = ColorToRGB(V);
  Changed();
}

void TKxcTwainColors::SetToColor(TColor V) {
  if (!KxcStore(FToColor, V)) return;
  FToRGB = ColorToRGB(V);
  Changed();
}

void TKxcTwainColors::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxcTwainColors*>(Source);
  if (!S) return TPersistent::Assign(Source);
  SetFromColor(S->FFromColor);
  SetToColor(S->FToColor);
}

void TKxcCustomGradient::Assign(TPersistent* Source) {
  TKxcTwainColors::Assign(Source);
  auto* S = dynamic_cast<TKxcCustomGradient*>(Source);
  if (!S || S == this) return;
  bool Any = KxcStore(FActive, S->FActive);
  Any |= KxcStore(FBufferedDraw, S->FBufferedDraw);
  Any |= KxcStore(FOrientation, S->FOrientation);
  Any |= KxcStore(FSteps, S->FSteps);
  Any |= KxcStore(FPercentFilling, S->FPercentFilling);
  Any |= KxcStore(FBrushStyle, S->FBrushStyle);
  if (Any) Changed();
}

void TKxcCustomGradient::SetSteps(Integer V) {
  if (KxcStore(FSteps, std::clamp(V, 1, 255))) Changed();
}

void TKxcCustomGradient::SetPercentFilling(Integer V) {
  if (V < 0 || V > 100) return;
  if (KxcStore(FPercentFilling, V)) Changed();
}

TColor TKxcCustomGradient::GetColorFromGradientLine(Word LineLength, Word Position) const {
  if (LineLength == 0) return TColor(FFromRGB);
  auto Channel = [&](Byte From, Byte To) {
    Single V = Single(From) + (Single(To) - Single(From)) / Single(LineLength) * Single(Position);
    return Byte(std::clamp(Integer(std::trunc(V)), 0, 255));
  };
  return TColor(RGB(Channel(GetRValue(FFromRGB), GetRValue(FToRGB)), Channel(GetGValue(FFromRGB), GetGValue(FToRGB)),
                    Channel(GetBValue(FFromRGB), GetBValue(FToRGB))));
}

namespace {
// The strip colours of gradient text: channels start at the from colour and
// grow by their single-precision increments, truncated for each strip.
// Only strips First .. First + Count - 1 are kept (index 0 is strip First).
std::vector<TColorRef> StripColors(TColorRef From, TColorRef To, Integer Extent, Integer First, Integer Count) {
  Single Ch[3] = {Single(GetRValue(From)), Single(GetGValue(From)), Single(GetBValue(From))};
  const Single Inc[3] = {(Single(GetRValue(To)) - Ch[0]) / Single(Extent), (Single(GetGValue(To)) - Ch[1]) / Single(Extent),
                         (Single(GetBValue(To)) - Ch[2]) / Single(Extent)};
  auto Level = [](Single V) { return Byte(std::clamp(Integer(std::trunc(V)), 0, 255)); };
  for (Integer K = 0; K < First; ++K)
    for (int I = 0; I < 3; ++I) Ch[I] += Inc[I];
  std::vector<TColorRef> Out;
  Out.reserve(size_t(std::max(Count, 0)));
  for (Integer K = 0; K < Count; ++K) {
    Out.push_back(RGB(Level(Ch[0]), Level(Ch[1]), Level(Ch[2])));
    for (int I = 0; I < 3; ++I) Ch[I] += Inc[I];
  }
  return Out;
}

// The bitmap gradient text draws its letters' mask on, at least W x H. Masks
// up to a modest size share one bitmap per thread, whose drawing context
// keeps the font set up from one text to the next; larger ones are made in
// Own for the one text.
TBitmap& TextMaskBitmap(Integer W, Integer H, std::unique_ptr<TBitmap>& Own) {
  constexpr Int64 Kept = 512 * 512;
  if (Int64(W) * H > Kept) {
    Own = std::make_unique<TBitmap>(W, H);
    return *Own;
  }
  thread_local std::unique_ptr<TBitmap> Shared;
  if (!Shared)
    Shared = std::make_unique<TBitmap>(W, H);
  else if (Shared->Width() < W || Shared->Height() < H)
    Shared->SetSize(std::max(W, Shared->Width()), std::max(H, Shared->Height()));
  return *Shared;
}
}  // namespace

void TKxcCustomGradient::TextOut(HDC DC, const String& Text, const TRect& R, Integer X, Integer Y) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D) return;
  if (!FActive || GetDeviceCaps(DC, BITSPIXEL) < 16) {
    D->TextOut(X, Y, Text);
    return;
  }
  const bool Columns = FOrientation == fgdVertical;
  const Integer E = Columns ? R.Width() : R.Height();
  if (E <= 0) return;
  // One strip a pixel: strip K covers row (column) K from R's edge, up to
  // the filled share.
  const Integer N = MulDiv(E, FPercentFilling, 100);
  const TRect Area = Columns ? TRect(R.Left, R.Top, R.Left + N + 1, R.Bottom) : TRect(R.Left, R.Top, R.Right, R.Top + N + 1);
  // Only strips that meet the clip box are worked on: a huge R costs no more
  // than the part of it that can be seen.
  TRect Vis;
  if (!IntersectRect(Vis, Area, D->ClipBox())) return;
  const Integer First = Columns ? Vis.Left - R.Left : Vis.Top - R.Top;
  const Integer Last = Columns ? Vis.Right - 1 - R.Left : Vis.Bottom - 1 - R.Top;
  const std::vector<TColorRef> Colors = StripColors(FFromRGB, FToRGB, E, First, Last - First + 1);
  if (D->SelectedBitmap() && !D->Recorder() && D->BkMode() == TRANSPARENT && !(D->TextAlign() & TA_UPDATECP)) {
    // The letters are drawn once as a coverage mask and the strip colours
    // blended through it in one blit: the same pixels as one clipped text
    // call a strip.
    const Integer VW = Vis.Width(), VH = Vis.Height();
    std::unique_ptr<TBitmap> Own;
    TBitmap& Mask = TextMaskBitmap(VW, VH, Own);
    TDeviceContext& M = *TDeviceContext::FromHandle(Mask.Canvas()->GetHandle());
    TBrushData Black;
    Black.Color = clBlack;
    M.FillRect(TRect(0, 0, VW, VH), Black);
    M.SelectFont(D->Font());
    M.SetTextAlign(D->TextAlign());
    M.SetBkMode(TRANSPARENT);
    M.SetTextColor(clWhite);
    M.TextOut(X - Vis.Left, Y - Vis.Top, Text);
    // One pass over the mask: every pixel takes its strip's colour with the
    // coverage as its alpha (uncovered ones are left out by the blend), and
    // the letters' bounds are kept so only they are blended.
    const TPixmap Cover = Mask.Pixels();
    const size_t Size = size_t(VW) * VH;
    std::unique_ptr<uint32_t[]> Paint(new uint32_t[Size]);
    std::vector<uint32_t> Rgb(Colors.size());
    for (size_t I = 0; I < Colors.size(); ++I)
      Rgb[I] = (uint32_t(GetRValue(Colors[I])) << 16) | (uint32_t(GetGValue(Colors[I])) << 8) | GetBValue(Colors[I]);
    TRect Ink(VW, VH, 0, 0);  // what the letters cover, in the mask
    for (Integer PY = 0; PY < VH; ++PY) {
      const uint32_t* In = Cover.Bits + size_t(PY) * size_t(Cover.Stride);
      uint32_t* Out = Paint.get() + size_t(PY) * VW;
      if (Columns)
        for (Integer PX = 0; PX < VW; ++PX) Out[PX] = ((In[PX] & 0xFF00u) << 16) | Rgb[size_t(PX)];
      else {
        const uint32_t RowRgb = Rgb[size_t(PY)];
        for (Integer PX = 0; PX < VW; ++PX) Out[PX] = ((In[PX] & 0xFF00u) << 16) | RowRgb;
      }
      Integer Lo = 0, Hi = VW;
      while (Lo < Hi && (Out[Lo] >> 24) == 0) ++Lo;
      if (Lo == Hi) continue;
      while ((Out[Hi - 1] >> 24) == 0) --Hi;
      Ink = TRect(std::min(Ink.Left, Lo), std::min(Ink.Top, PY), std::max(Ink.Right, Hi), PY + 1);
    }
    if (Ink.Left >= Ink.Right) return;
    TPixmap Src{Paint.get(), VW, VH, VW};
    TRect Dest = Ink;
    OffsetRect(Dest, Vis.Left, Vis.Top);
    D->DrawPixmap(Dest, Src, Ink, TBlitKind::AlphaStraight, 0, 255);
    return;
  }
  const TColor Saved = D->TextColor();
  for (Integer K = First; K <= Last; ++K) {
    D->SetTextColor(TColor(Colors[size_t(K - First)]));
    TRect Strip = Columns ? TRect(R.Left + K, R.Top, R.Left + K + 1, R.Bottom)
                          : TRect(R.Left, R.Top + K, R.Right, R.Top + K + 1);
    D->ExtTextOut(X, Y, ETO_CLIPPED, &Strip, Text);
  }
  D->SetTextColor(Saved);
}

// ---------------------------------------------------------------------------
// Fills
// ---------------------------------------------------------------------------
namespace {
// Puts the orientation and the colour ends back however the fill ends.
struct TConvergentGuard {
  TcrvGradientDir& Dir;
  TColorRef& From;
  TColorRef& To;
  TcrvGradientDir KeepDir = Dir;
  TColorRef KeepFrom = From, KeepTo = To;
  ~TConvergentGuard() {
    Dir = KeepDir;
    From = KeepFrom;
    To = KeepTo;
  }
};
}  // namespace

void TKxcGradient::Draw(HDC DC, const TRect& R, TPenStyle PenStyle, Integer PenWidth) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D || !FActive || crvGlobalData.GradientsOff || FSteps == 1 || GetDeviceCaps(DC, BITSPIXEL) < 16) return;
  const Integer W = R.Width(), H = R.Height();
  if (W <= 0 || H <= 0) return;
  if (FOrientation == fgdHorzConvergent || FOrientation == fgdVertConvergent) {
    const bool Horz = FOrientation == fgdHorzConvergent;
    TRect First = Horz ? TRect(R.Left, R.Top, R.Right, R.Bottom - H / 2) : TRect(R.Left, R.Top, R.Right - W / 2, R.Bottom);
    TRect Second = Horz ? TRect(R.Left, R.Top + H / 2, R.Right, R.Bottom) : TRect(R.Left + W / 2, R.Top, R.Right, R.Bottom);
    {
      TConvergentGuard Back{FOrientation, FFromRGB, FToRGB};
      FOrientation = Horz ? fgdHorizontal : fgdVertical;
      Draw(DC, First, PenStyle, PenWidth);
      std::swap(FFromRGB, FToRGB);
      Draw(DC, Second, PenStyle, PenWidth);
    }
    return;
  }
  if (!FBufferedDraw) return DrawPlain(*D, R, PenStyle, PenWidth);
  // Painted off screen, then copied to R: only the part of R the target can
  // show, so a huge R needs no bitmap of its size.
  TRect Seen;
  if (!IntersectRect(Seen, R, D->ClipBox())) return;
  TBitmap Mem(Seen.Width(), Seen.Height());
  TDeviceContext* M = Mem.Canvas()->DC();
  TRect Local = R;
  OffsetRect(Local, -Seen.Left, -Seen.Top);
  DrawPlain(*M, Local, PenStyle, PenWidth);
  D->BitBlt(Seen.Left, Seen.Top, Seen.Width(), Seen.Height(), M, 0, 0, SRCCOPY);
}

void TKxcGradient::DrawPlain(TDeviceContext& D, const TRect& R, TPenStyle PenStyle, Integer PenWidth) {
  Integer W = R.Width(), H = R.Height();
  const Integer DR = Integer(GetRValue(FToRGB)) - GetRValue(FFromRGB);
  const Integer DG = Integer(GetGValue(FToRGB)) - GetGValue(FFromRGB);
  const Integer DB = Integer(GetBValue(FToRGB)) - GetBValue(FFromRGB);
  const bool Lines = FOrientation == fgdLeftBias || FOrientation == fgdRightBias;
  Integer N = 0;
  Integer X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  switch (FOrientation) {
    case fgdVertical: N = std::min(FSteps, W); break;
    case fgdLeftBias:
    case fgdRightBias:
      N = std::min(FSteps, W + H);
      X0 = X1 = FOrientation == fgdLeftBias ? R.Left : R.Right;
      Y0 = Y1 = R.Top;
      // A width below one counts as one (a negative one would walk the lines
      // away from R); past W + H every point leaves R at the first move, so
      // a larger width changes nothing but could overflow the positions.
      PenWidth = std::clamp(PenWidth, 1, std::max(1, W + H));
      break;
    case fgdRectangle:
      W /= 2;
      H /= 2;
      N = std::min(FSteps, std::min(W, H));
      break;
    default: N = std::min(FSteps, H); break;
  }
  if (N <= 0) return;
  if ((FOrientation == fgdVertical || FOrientation == fgdRectangle) && FBrushStyle == bsSolid && !D.Recorder() &&
      D.SelectedBitmap())
    return DrawSolid(D, R, N, DR, DG, DB);
  if (Lines && PenStyle == psSolid && PenWidth == 1 && D.ROP2() == R2_COPYPEN && !D.Recorder() && D.SelectedBitmap())
    return DrawBias(D, R, N, DR, DG, DB);
  const TPenData OwnPen = D.Pen();
  // Bias lines run on to R's bottom and side edges and wide pens reach past
  // them: the lines are clipped to R, so the fill never paints its
  // neighbours.
  struct TClipToR {
    TDeviceContext& D;
    Integer Level;
    TClipToR(TDeviceContext& AD, const TRect& R, bool On) : D(AD), Level(On ? AD.Save() : 0) {
      if (On) D.IntersectClipRect(R);
    }
    ~TClipToR() {
      if (Level) D.Restore(Level);
    }
  } Clip(D, R, Lines);
  for (Integer I = 0; I < N; ++I) {
    // A single step has no second colour to run to: it takes the from colour.
    auto Step = [&](Byte From, Integer Delta) { return Byte(From + (N > 1 ? MulDiv(I, Delta, N - 1) : 0)); };
    const TColor C = TColor(RGB(Step(GetRValue(FFromRGB), DR), Step(GetGValue(FFromRGB), DG), Step(GetBValue(FFromRGB), DB)));
    if (!Lines) {
      TBrushData B;
      B.Color = C;
      B.Style = FBrushStyle;
      TRect Part;
      switch (FOrientation) {
        case fgdVertical:
          Part = FReverse ? TRect(R.Right - MulDiv(I + 1, W, N), R.Top, R.Right - MulDiv(I, W, N), R.Bottom)
                          : TRect(R.Left + MulDiv(I, W, N), R.Top, R.Left + MulDiv(I + 1, W, N), R.Bottom);
          break;
        case fgdRectangle:
          Part = TRect(R.Left + MulDiv(I, W, N), R.Top + MulDiv(I, H, N), R.Right - MulDiv(I, W, N),
                       R.Bottom - MulDiv(I, H, N));
          break;
        default:
          Part = FReverse ? TRect(R.Left, R.Bottom - MulDiv(I + 1, H, N), R.Right, R.Bottom - MulDiv(I, H, N))
                          : TRect(R.Left, R.Top + MulDiv(I, H, N), R.Right, R.Top + MulDiv(I + 1, H, N));
          break;
      }
      if (FBrushStyle != bsClear) D.FillRect(Part, B);
    } else {
      D.SelectPen(TPenData{C, PenStyle, PenWidth});
      const Integer Count = MulDiv(I + 1, W + H, N) - MulDiv(I, W + H, N);
      for (Integer K = 0; K < Count; ++K) {
        if (FOrientation == fgdLeftBias) {
          if (Y0 < R.Bottom) Y0 += PenWidth; else X0 += PenWidth;
          if (X1 < R.Right) X1 += PenWidth; else Y1 += PenWidth;
        } else {
          if (X0 > R.Left) X0 -= PenWidth; else Y0 += PenWidth;
          if (Y1 < R.Bottom) Y1 += PenWidth; else X1 -= PenWidth;
        }
        D.MoveTo(X0, Y0);
        D.LineTo(X1, Y1);
      }
      D.SelectPen(OwnPen);
    }
    if (Single(FPercentFilling) < Single(I) * 100.0f / Single(N)) break;
  }
}

namespace {
uint32_t PixelOf(TColor C) {
  const TColorRef V = TColorRef(C);
  return 0xFF000000u | (uint32_t(GetRValue(V)) << 16) | (uint32_t(GetGValue(V)) << 8) | GetBValue(V);
}
}  // namespace

// Solid vertical and rectangle fills built in memory and copied once: the
// same pixels as one brush fill a step. Columns of a vertical fill are one
// row stretched down R; each rectangle step is painted only where the next
// step does not paint over it.
void TKxcGradient::DrawSolid(TDeviceContext& D, const TRect& R, Integer N, Integer DR, Integer DG, Integer DB) {
  const Integer W = R.Width(), H = R.Height();
  auto StepColor = [&](Integer I) {
    auto Step = [&](Byte From, Integer Delta) { return Byte(From + (N > 1 ? MulDiv(I, Delta, N - 1) : 0)); };
    return PixelOf(TColor(RGB(Step(GetRValue(FFromRGB), DR), Step(GetGValue(FFromRGB), DG), Step(GetBValue(FFromRGB), DB))));
  };
  // Steps 0 .. Last are painted.
  Integer Last = N - 1;
  for (Integer I = 0; I < N; ++I)
    if (Single(FPercentFilling) < Single(I) * 100.0f / Single(N)) {
      Last = I;
      break;
    }
  // Only the part that can be seen is built: V in R's own coordinates.
  TRect V;
  if (!IntersectRect(V, R, D.ClipBox())) return;
  OffsetRect(V, -R.Left, -R.Top);
  if (FOrientation == fgdVertical) {
    std::vector<uint32_t> Row(size_t(V.Width()), 0);
    Integer Lo = V.Right, Hi = V.Left;
    for (Integer I = 0; I <= Last; ++I) {
      Integer A = MulDiv(I, W, N), B = MulDiv(I + 1, W, N);
      if (FReverse) std::tie(A, B) = std::pair(W - B, W - A);
      A = std::max(A, V.Left);
      B = std::min(B, V.Right);
      for (Integer X = A; X < B; ++X) Row[size_t(X - V.Left)] = StepColor(I);
      if (A < B) Lo = std::min(Lo, A), Hi = std::max(Hi, B);
    }
    if (Lo >= Hi) return;
    TPixmap Src{Row.data(), V.Width(), 1, V.Width()};
    D.DrawPixmap(TRect(R.Left + Lo, R.Top + V.Top, R.Left + Hi, R.Top + V.Bottom), Src,
                 TRect(Lo - V.Left, 0, Hi - V.Left, 1), TBlitKind::Rop, SRCCOPY);
    return;
  }
  // Rectangle: W and H of the steps are the halves.
  const Integer HW = W / 2, HH = H / 2, VW = V.Width(), VH = V.Height();
  std::vector<uint32_t> Px(size_t(VW) * VH, 0);
  auto Fill = [&](Integer L, Integer T, Integer Rt, Integer B, uint32_t C) {
    L = std::max(L, V.Left) - V.Left, T = std::max(T, V.Top) - V.Top;
    Rt = std::min(Rt, V.Right) - V.Left, B = std::min(B, V.Bottom) - V.Top;
    for (Integer Y = T; Y < B; ++Y)
      std::fill(Px.begin() + size_t(Y) * VW + L, Px.begin() + size_t(Y) * VW + std::max(L, Rt), C);
  };
  auto StepRect = [&](Integer I) {
    return TRect(MulDiv(I, HW, N), MulDiv(I, HH, N), W - MulDiv(I, HW, N), H - MulDiv(I, HH, N));
  };
  for (Integer I = 0; I <= Last; ++I) {
    const TRect S = StepRect(I);
    const uint32_t C = StepColor(I);
    const TRect Next = StepRect(I + 1);
    if (I == Last || Next.Left >= Next.Right || Next.Top >= Next.Bottom) {
      Fill(S.Left, S.Top, S.Right, S.Bottom, C);
      continue;
    }
    Fill(S.Left, S.Top, S.Right, Next.Top, C);
    Fill(S.Left, Next.Bottom, S.Right, S.Bottom, C);
    Fill(S.Left, Next.Top, Next.Left, Next.Bottom, C);
    Fill(Next.Right, Next.Top, S.Right, Next.Bottom, C);
  }
  TPixmap Src{Px.data(), VW, VH, VW};
  D.DrawPixmap(TRect(R.Left + V.Left, R.Top + V.Top, R.Left + V.Right, R.Top + V.Bottom), Src, TRect(0, 0, VW, VH),
               TBlitKind::Rop, SRCCOPY);
}

// Bias fills with one-pixel solid lines, in memory: line J of the fill is
// the diagonal J pixels from the corner it starts at (the top-left corner
// for the left bias, the top-right one for the right bias), so the lines
// cover R exactly, each pixel once.
void TKxcGradient::DrawBias(TDeviceContext& D, const TRect& R, Integer N, Integer DR, Integer DG, Integer DB) {
  const Integer W = R.Width(), H = R.Height(), Total = W + H;
  Integer Last = N - 1;
  for (Integer I = 0; I < N; ++I)
    if (Single(FPercentFilling) < Single(I) * 100.0f / Single(N)) {
      Last = I;
      break;
    }
  // Lines Bound[I] .. Bound[I + 1] - 1 take the colour of step I; lines
  // from Bound[Last + 1] on are not drawn.
  std::vector<Integer> Bound(size_t(Last) + 2);
  std::vector<uint32_t> StepPixel(size_t(Last) + 1);
  for (Integer I = 0; I <= Last + 1; ++I) Bound[size_t(I)] = MulDiv(I, Total, N);
  for (Integer I = 0; I <= Last; ++I) {
    auto Step = [&](Byte From, Integer Delta) { return Byte(From + (N > 1 ? MulDiv(I, Delta, N - 1) : 0)); };
    StepPixel[size_t(I)] =
        PixelOf(TColor(RGB(Step(GetRValue(FFromRGB), DR), Step(GetGValue(FFromRGB), DG), Step(GetBValue(FFromRGB), DB))));
  }
  const Integer Lines = Bound[size_t(Last) + 1];
  const bool Whole = W + H - 1 <= Lines;
  TRect V;
  if (!IntersectRect(V, R, D.ClipBox())) return;
  OffsetRect(V, -R.Left, -R.Top);
  const Integer VW = V.Width(), VH = V.Height();
  std::vector<uint32_t> Px(size_t(VW) * VH, 0);
  const Integer Dir = FOrientation == fgdLeftBias ? 1 : -1;
  // The colour of every line that crosses the visible part, looked up by
  // line: lines JMin .. JMax meet it, no more than its width plus height.
  const Integer JMin = (Dir > 0 ? V.Left : W - V.Right) + V.Top;
  const Integer JMax = (Dir > 0 ? V.Right - 1 : W - 1 - V.Left) + V.Bottom - 1;
  std::vector<uint32_t> LineColor(size_t(JMax - JMin + 1), 0);
  for (Integer I = 0; I <= Last; ++I)
    for (Integer J = std::max(Bound[size_t(I)], JMin), E = std::min({Bound[size_t(I) + 1], JMax + 1, Lines}); J < E; ++J)
      LineColor[size_t(J - JMin)] = StepPixel[size_t(I)];
  for (Integer Y = V.Top; Y < V.Bottom; ++Y) {
    uint32_t* Out = Px.data() + size_t(Y - V.Top) * VW;
    Integer J = (Dir > 0 ? V.Left : W - 1 - V.Left) + Y;
    for (Integer X = 0; X < VW; ++X, J += Dir)
      if (J < Lines) Out[X] = LineColor[size_t(J - JMin)];
  }
  TPixmap Src{Px.data(), VW, VH, VW};
  // Lines not drawn leave the target as it was.
  D.DrawPixmap(TRect(R.Left + V.Left, R.Top + V.Top, R.Left + V.Right, R.Top + V.Bottom), Src, TRect(0, 0, VW, VH),
               Whole ? TBlitKind::Rop : TBlitKind::AlphaStraight, SRCCOPY, 255);
}

}  // namespace kx
