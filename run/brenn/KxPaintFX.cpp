// KxPaintFX: the class, its shared helpers and the geometric transforms.
#include "KxPaintFX.internal.h"

#include <algorithm>
#include <vector>

#include "TypInfo.h"

namespace kx {

// Moves pixels to new places: scaling, rotating, warping, tiling, folding, mirroring and blending
// seams. An operation checks its arguments with the Need helpers, which throw on failure, then
// brings the bitmaps it indexes to 24 bits through a Copy24 working copy, a scoped TTemp24 or a
// direct format change, because Row is used as an array of three-byte TPx. FishEye and Twist work
// backwards, computing a source point for a destination pixel and fetching it with WrapSample,
// while SqueezeHor and SplitRound leave the scaling of single rows to StretchDraw. No state is
// kept between calls.
VCL_ENUM(TLightBrush, lbBrightness, lbContrast, lbSaturation, lbFisheye, lbrotate, lbtwist, lbrimple, mbHor,
         mbTop, mbBottom, mbDiamond, mbWaste, mbRound, mbRound2, mbSplitRound, mbSplitWaste)

VCL_CLASS_EX(TKxPaintFX, TComponent, &DefaultFactory<TKxPaintFX>, {})

namespace fx {

// Gives the direction of (X, Y) in radians, from -Pi/2 to below 3*Pi/2, unlike the range of atan2.
// atan covers the right half plane, so Pi is added for negative X: (-1, -1) gives Pi/4 + Pi =
// 5*Pi/4. X = 0 is handled first because the quotient would divide by zero; (0, 0) gives -Pi/2.
float AngleOf(float X, float Y) {
  const double Pi = M_PI;
  if (X == 0) return Y > 0 ? float(Pi / 2) : float(-Pi / 2);
  double A = std::atan(double(Y) / double(X));
  if (X < 0) A += Pi;
  return float(A);
}

// Throws on every call, so code after a failed check is not reached and callers need no return of
// their own.
void Fail(const char* Op, const String& What) { throw EKxPaintFXError(String(Op) + ": " + What); }

void NeedBitmap(const char* Op, TBitmap* B) {
  if (!B) Fail(Op, RsEBrennNoBitmap);
}

// The null check comes first because the size is read through the pointer.
void NeedPixels(const char* Op, TBitmap* B) {
  NeedBitmap(Op, B);
  if (B->GetWidth() < 1 || B->GetHeight() < 1) Fail(Op, RsEBrennZeroSize);
}

// Guards values that callers divide by, such as Amount in Wave. The test is for exact zero, so
// negative values pass and must be handled by the caller.
void NeedNonZero(const char* Op, const char* Arg, double V) {
  if (V == 0) Fail(Op, String(Arg) + " " + RsEBrennZeroAmount);
}

// The format is set after Assign, so the picture taken over ends up with three bytes a pixel. The
// caller owns the result and can read from it while overwriting the bitmap it came from.
std::unique_ptr<TBitmap> Copy24(TBitmap* Src) {
  auto B = std::make_unique<TBitmap>();
  B->Assign(Src);
  B->SetPixelFormat(pf24bit);
  return B;
}

// FOld is read in the initialiser list, before the body changes the format it has to remember.
TTemp24::TTemp24(TBitmap* B) : FBitmap(B), FOld(B->GetPixelFormat()) { B->SetPixelFormat(pf24bit); }
// Runs on early returns and exceptions too, so the caller gets its format back. The bitmap must
// outlive this object.
TTemp24::~TTemp24() { FBitmap->SetPixelFormat(FOld); }

}  // namespace fx

using namespace fx;

void TKxPaintFX::SmoothResize(TBitmap*& Src, TBitmap*& Dst) {
  const char* Op = "SmoothResize";
  NeedPixels(Op, Src);
  NeedPixels(Op, Dst);
  if (Src->GetPixelFormat() != pf24bit || Dst->GetPixelFormat() != pf24bit) Fail(Op, RsEBrennNot24Bit);
  const Integer SW = Src->GetWidth(), SH = Src->GetHeight();
  const Integer DW = Dst->GetWidth(), DH = Dst->GetHeight();
  // Keeps (SW - 1) << 15 inside a signed 32-bit value: 65535 << 15 is 2147450880, just under 2^31.
  if (SW > 65536 || SH > 65536) Fail(Op, "the source is larger than 65536 pixels");
  // A single bitmap passed as both ends already has the wanted size.
  if (Src == Dst) return;
  if (SW == DW && SH == DH) {
    // The fixed-point steps would blend every column with its neighbour.
    for (Integer Y = 0; Y < SH; ++Y) std::copy_n(Row(Src, Y), SW, Row(Dst, Y));
    return;
  }
  // Source step per destination pixel, in units of 1/32768. Dividing by DW keeps the last position
  // below SW - 1, so a right neighbour exists: SW = 5 and DW = 8 give 131072 / 8 = 16384, half a
  // column, and column 7 lands at 3.5, between columns 3 and 4.
  const Integer XScale = Integer((uint32_t(SW - 1) << 15)) / DW;
  const Integer YScale = Integer((uint32_t(SH - 1) << 15)) / DH;
  std::vector<TPx*> Rows(static_cast<size_t>(SH));
  for (Integer Y = 0; Y < SH; ++Y) Rows[size_t(Y)] = Row(Src, Y);
  // The column and fraction of every destination column, once.
  std::vector<uint32_t> Cols(static_cast<size_t>(DW)), Fracs(static_cast<size_t>(DW));
  for (Integer X = 0; X < DW; ++X) {
    const uint32_t SX = uint32_t(X) * uint32_t(XScale);
    Cols[size_t(X)] = SX >> 15;
    Fracs[size_t(X)] = SX & 0x7FFF;
  }
  // For a source one pixel wide the right neighbour has weight 0 and is not
  // read: it is taken from the same column.
  const uint32_t Right = SW > 1 ? 1 : 0;
  uint32_t SY = 0;
  for (Integer Y = 0; Y < DH; ++Y) {
    const uint32_t R0 = SY >> 15;
    // With a one-row source the test is 0 < 0 and R1 stays on row 0. Otherwise R0 is at most SH -
    // 2, so R0 + 1 is a valid row.
    const uint32_t R1 = (SY >> 16) < uint32_t(SH - 1) ? R0 + 1 : R0;
    const Byte* P0 = &Rows[R0]->B;
    const Byte* P1 = &Rows[R1]->B;
    const uint32_t FY = SY & 0x7FFF, W1 = 0x8000 - FY;
    Byte* D = &Row(Dst, Y)->B;
    for (Integer X = 0; X < DW; ++X, D += 3) {
      const uint32_t FX = Fracs[size_t(X)];
      // Z2 weighs the top right pixel, Z3 the bottom left and Z4 the bottom right. Halfway both
      // ways, FX = FY = 16384, each is 8192, which leaves 8192 for the top left. Taking Z3 as FY -
      // Z4 keeps the lower pair's sum exact despite the truncating shifts.
      const Integer Z2 = Integer((FX * W1) >> 15), Z4 = Integer((FX * FY) >> 15), Z3 = Integer(FY) - Z4;
      // The four weights add up to $8000, so the sum is the top-left value
      // shifted up plus the other three as differences from it: the same
      // result with one multiplication less per channel.
      const Byte* A = P0 + 3 * Cols[size_t(X)];
      const Byte* C = P1 + 3 * Cols[size_t(X)];
      const Byte* B = A + 3 * Right;
      const Byte* E = C + 3 * Right;
      for (Integer K = 0; K < 3; ++K)
        D[K] = Byte(A[K] + (((B[K] - A[K]) * Z2 + (C[K] - A[K]) * Z3 + (E[K] - A[K]) * Z4) >> 15));
    }
    SY += uint32_t(YScale);
  }
}

// Walks the destination and looks up where each pixel comes from, so the turned picture has no
// holes. Destination pixels whose source point falls outside Src keep their old value.
void TKxPaintFX::SmoothRotate(TBitmap*& Src, TBitmap*& Dst, Integer CX, Integer CY, float Angle) {
  const char* Op = "SmoothRotate";
  NeedBitmap(Op, Src);
  NeedBitmap(Op, Dst);
  // The sign is reversed because the mapping runs from destination to source. With row 0 at the
  // top, a positive Angle turns the picture clockwise: at 90 degrees the pixel below the centre is
  // read from the right of it.
  const float Theta = float(-double(Angle) * M_PI / 180);
  const double S = std::sin(double(Theta)), C = std::cos(double(Theta));
  const Integer SW = Src->GetWidth(), SH = Src->GetHeight();
  const Integer DW = Dst->GetWidth(), DH = Dst->GetHeight();
  // Centres the source in a destination of another size: with DW = 120 and SW = 100, XDiff is 10,
  // and at angle 0 destination column 10 reads source column 0.
  const Integer XDiff = (DW - SW) / 2, YDiff = (DH - SH) / 2;
  auto Work = Copy24(Src);  // the source may be the destination
  // Pixels are written three bytes each: a destination of another format
  // is converted (keeping its picture) rather than overrun.
  Dst->SetPixelFormat(pf24bit);
  for (Integer Y = 0; Y < DH; ++Y) {
    const double PY = 2.0 * (Y - CY) + 1;
    TPx* D = Row(Dst, Y);
    for (Integer X = 0; X < DW; ++X) {
      // Coordinates are doubled plus one so that the rotation acts on pixel centres; the - 1 and /
      // 2 below undo this.
      const double PX = 2.0 * (X - CX) + 1;
      const float FX = float(((PX * C - PY * S) - 1) / 2 + CX - XDiff);
      const float FY = float(((PX * S + PY * C) - 1) / 2 + CY - YDiff);
      const Integer IFX = RoundI(FX), IFY = RoundI(FY);
      if (IFX < 0 || IFX >= SW || IFY < 0 || IFY >= SH) continue;
      const float EW = FX - float(IFX), NS = FY - float(IFY);
      // On the last row or column the neighbour is the pixel itself, so nothing is read past the
      // edge.
      const Integer IY1 = ClampToRange(IFY + 1, 0, SH - 1), IX1 = ClampToRange(IFX + 1, 0, SW - 1);
      const TPx* R0 = Row(Work.get(), IFY);
      const TPx* R1 = Row(Work.get(), IY1);
      // Blends along the upper and lower row by EW, then between the two results by NS.
      auto Mix = [&](Byte NW, Byte NE, Byte SWp, Byte SE) {
        const float Top = float(NW + EW * float(NE - NW));
        const float Bottom = float(SWp + EW * float(SE - SWp));
        return ClampToByte(RoundI(double(Top) + double(Bottom - Top) * double(NS)));
      };
      D[X].B = Mix(R0[IFX].B, R0[IX1].B, R1[IFX].B, R1[IX1].B);
      D[X].G = Mix(R0[IFX].G, R0[IX1].G, R1[IFX].G, R1[IX1].G);
      D[X].R = Mix(R0[IFX].R, R0[IX1].R, R1[IFX].R, R1[IX1].R);
    }
  }
}

namespace {

// Bilinear sample at (FX, FY) that wraps around the edges of the source.
TPx WrapSample(TBitmap* Src, double FX, double FY) {
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  // The cast needs finite coordinates within Integer range. FishEye filters its points for this,
  // and Twist keeps them within R of the centre.
  Integer IX = Integer(std::trunc(FX)), IY = Integer(std::trunc(FY));
  float X[2], Yw[2];
  if (FY >= 0) {
    Yw[1] = float(FY - IY);
    Yw[0] = 1 - Yw[1];
  } else {
    // trunc rounds towards zero, so for negative values the fraction weighs the first pixel
    // instead of the second. In both branches the two weights add up to 1.
    Yw[0] = float(IY - FY);
    Yw[1] = 1 - Yw[0];
  }
  if (FX >= 0) {
    X[1] = float(FX - IX);
    X[0] = 1 - X[1];
  } else {
    X[0] = float(IX - FX);
    X[1] = 1 - X[0];
  }
  // Wraps from the far edge: on a width of 10, FX = -1.25 gives IX = -1 and weights 0.25 and 0.75,
  // IX becomes 10 - 1 - 1 = 8, and columns 8 and 9 are blended.
  if (IX < 0) IX = W - ((-IX) % W) - 1;
  if (IX > W - 1) IX = IX % W;
  if (IY < 0) IY = H - ((-IY) % H) - 1;
  if (IY > H - 1) IY = IY % H;
  float SB = 0, SG = 0, SR = 0;
  for (Integer I = 0; I < 2; ++I)
    for (Integer J = 0; J < 2; ++J) {
      // IY is at most H - 1 here, so the sum can reach H but not pass it, and H - IY - J is then
      // 0: the last row blends with the first. Columns work alike.
      Integer Ry = IY + J >= H ? H - IY - J : IY + J;
      Integer Cx = IX + I >= W ? W - IX - I : IX + I;
      // The mirrored index of a one-pixel-wide edge can still fall outside.
      Ry = ClampToRange(Ry, 0, H - 1);
      Cx = ClampToRange(Cx, 0, W - 1);
      const TPx& P = Row(Src, Ry)[Cx];
      const float K = X[I] * Yw[J];
      SB = float(SB + K * P.B);
      SG = float(SG + K * P.G);
      SR = float(SR + K * P.R);
    }
  // The four weights are not negative and add up to 1, so the sums stay within a byte without a
  // clamp.
  return TPx{Byte(RoundI(SB)), Byte(RoundI(SG)), Byte(RoundI(SR))};
}

}  // namespace

// Enlarges the middle of the picture and compresses it towards the rim, at a distance of
// destination width times Amount. Src is a copy taken before any write, so Bmp and Dst may be the
// same bitmap.
void TKxPaintFX::FishEye(TBitmap*& Bmp, TBitmap*& Dst, float Amount) {
  const char* Op = "FishEye";
  NeedPixels(Op, Bmp);
  NeedBitmap(Op, Dst);
  NeedNonZero(Op, "Amount", Amount);
  auto Src = Copy24(Bmp);
  Dst->SetPixelFormat(pf24bit);  // written three bytes a pixel
  const double XMid = Src->GetWidth() / 2.0, YMid = Src->GetHeight() / 2.0;
  const double Radius = Dst->GetWidth() * double(Amount);
  for (Integer Y = 0; Y < Dst->GetHeight(); ++Y) {
    TPx* D = Row(Dst, Y);
    for (Integer X = 0; X < Dst->GetWidth(); ++X) {
      const double DX = X - XMid, DY = Y - YMid, R = std::sqrt(DX * DX + DY * DY);
      double FX = XMid, FY = YMid;
      if (R != 0) {
        // On the rim of the lens the sample point lies at infinity: the
        // pixel keeps its value.
        if (R == Radius) continue;
        // With Radius = 100, a pixel at R = 20 reads from (1 / 0.8 - 1) * 50 = 12.5, which
        // enlarges; R = 50 reads from 50, and R = 75 from 150, which shrinks. Near the centre the
        // enlargement approaches two.
        const double RNew = (1 / (1 - R / Radius) - 1) * (Radius / 2);
        FX = XMid + DX * RNew / R;
        FY = YMid + DY * RNew / R;
      }
      // Close to the rim RNew grows without limit; such points would not fit the Integer cast in
      // WrapSample, so the pixel is left alone.
      if (!std::isfinite(FX) || !std::isfinite(FY) || std::fabs(FX) > 1e9 || std::fabs(FY) > 1e9) continue;
      D[X] = WrapSample(Src.get(), FX, FY);
    }
  }
}

void TKxPaintFX::Twist(TBitmap*& Bmp, TBitmap*& Dst, Integer Amount) {
  const char* Op = "Twist";
  NeedPixels(Op, Bmp);
  NeedBitmap(Op, Dst);
  NeedNonZero(Op, "Amount", Amount);
  auto Src = Copy24(Bmp);
  Dst->SetPixelFormat(pf24bit);  // written three bytes a pixel
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  const double XC = (W - 1) / 2.0, YC = (H - 1) / 2.0;
  // Only the area common to both bitmaps is written; the rest of a larger Dst stays as it was.
  const Integer XN = std::min(W, Dst->GetWidth()), YN = std::min(H, Dst->GetHeight());
  for (Integer Y = 0; Y < YN; ++Y) {
    TPx* D = Row(Dst, Y);
    for (Integer X = 0; X < XN; ++X) {
      const double DX = X - XC, DY = Y - YC, R = std::sqrt(DX * DX + DY * DY);
      double OX = 0, OY = 0;
      if (R != 0) {
        // The turn grows with distance, one radian for every Amount pixels, on top of a fixed
        // quarter turn. Turned corners can land outside the picture, where WrapSample wraps them.
        const double A = double(AngleOf(float(DX), float(DY))) - R / Amount + M_PI / 2;
        OX = R * std::cos(A);
        OY = R * std::sin(A);
      }
      D[X] = WrapSample(Src.get(), XC + OX, YC + OY);
    }
  }
}

// Displaces rows vertically along a curve, reading from a copy so that moved pixels are not picked
// up again. Styles other than 0 to 2 give no curve, just a plain move down by Amount.
void TKxPaintFX::Wave(TBitmap* Clip, Integer Amount, Integer Inference, Integer Style) {
  const char* Op = "Wave";
  NeedBitmap(Op, Clip);
  NeedNonZero(Op, "Amount", Amount);
  if (Amount < 0) Fail(Op, "Amount must be positive");
  auto Src = Copy24(Clip);
  TTemp24 Keep(Clip);
  const Integer W = Clip->GetWidth(), H = Clip->GetHeight();
  // A quarter wave spans Amount columns, so a full sine takes 4 * Amount.
  const double Step = (M_PI / 2) / Amount;
  // A huge amount leaves no row to move (and must not wrap around).
  if (int64_t(H) - 1 - 2 * int64_t(Amount) < Amount) return;
  // Shift stays between -Amount and Amount, so row Y lands between Y and Y + 2 * Amount, at most H
  // - 1. With H = 100 and Amount = 10, rows 79 down to 10 are moved; lower rows go first, and rows
  // handled later overwrite them where they meet.
  for (Integer Y = H - 1 - 2 * Amount; Y >= Amount; --Y) {
    const TPx* S = Row(Src.get(), Y);
    Integer Shift = 0;
    for (Integer X = 0; X < W; ++X) {
      const Integer TY = ClampToRange(Y + Amount + Shift, 0, H - 1);
      Row(Clip, TY)[X] = S[X];
      // The shift computed here applies to the next column; column 0 uses 0.
      switch (Style) {
        case 0: Shift = RoundI(Amount * std::sin(X * Step)); break;
        case 1: Shift = RoundI(Amount * std::sin(X * Step) * std::cos(X * Step)); break;
        case 2: Shift = RoundI(Amount * std::sin(X * Step) * std::sin(Inference * Step * X)); break;
        default: break;
      }
    }
  }
}

void TKxPaintFX::SqueezeHor(TBitmap* Src, TBitmap* Dst, Integer Amount, TLightBrush Style) {
  const char* Op = "SqueezeHor";
  NeedPixels(Op, Src);
  NeedBitmap(Op, Dst);
  // Relies on the declaration order of TLightBrush, so a style inserted between these two would be
  // accepted.
  if (Style < mbHor || Style > mbRound2) Fail(Op, "the style must be one of mbHor to mbRound2");
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  // At half the width the two insets meet; a larger value would make them cross.
  Amount = std::min(Amount, W / 2);
  const Integer XMid = W / 2;
  auto Src24 = Copy24(Src);
  TBitmap Line;
  Line.SetPixelFormat(pf24bit);
  Line.SetSize(W, 1);
  // Avoids a division by zero for a one-row picture.
  const double HM1 = H > 1 ? H - 1 : 1;
  for (Integer Y = 0; Y < H; ++Y) {
    std::copy_n(Row(Src24.get(), Y), W, Row(&Line, 0));
    Integer D = 0;
    TRect R;
    // D is the inset from both sides, except for the two round styles, where it is half the width
    // of a strip about XMid. For mbDiamond with Amount = 20 and H = 101, row 0 is inset by 20 and
    // row 50 by 0, so the middle row is widest.
    switch (Style) {
      case mbHor: D = Amount; break;
      case mbTop: D = RoundI(Amount * (double(H - 1 - Y) / H)); break;
      case mbBottom: D = RoundI(Amount * (double(Y) / H)); break;
      case mbDiamond: D = RoundI(Amount * std::fabs(std::cos(Y / HM1 * M_PI))); break;
      case mbWaste:
      case mbRound: D = RoundI(Amount * std::fabs(std::sin(Y / HM1 * M_PI))); break;
      case mbRound2: D = RoundI(Amount * std::fabs(std::sin(Y / HM1 * M_PI * 2))); break;
      default: break;
    }
    if (Style == mbRound || Style == mbRound2)
      R = TRect(XMid - D, Y, XMid + D, Y + 1);
    else
      R = TRect(D, Y, W - D, Y + 1);
    Dst->Canvas()->StretchDraw(R, &Line);
  }
}

void TKxPaintFX::SplitRound(TBitmap* Src, TBitmap* Dst, Integer Amount, TLightBrush Style) {
  const char* Op = "SplitRound";
  NeedBitmap(Op, Src);
  NeedBitmap(Op, Dst);
  // Comes before NeedPixels, so an empty source is accepted when Amount is 0.
  if (Amount == 0) {
    Dst->Canvas()->Draw(0, 0, Src);
    return;
  }
  NeedPixels(Op, Src);
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  Amount = std::min(Amount, W / 2);
  const Integer Half = W / 2;
  if (Half < 1) return;
  auto Src24 = Copy24(Src);
  TBitmap L, R;
  for (TBitmap* B : {&L, &R}) {
    B->SetPixelFormat(pf24bit);
    B->SetSize(Half, 1);
  }
  const double HM1 = H > 1 ? H - 1 : 1;
  Integer D = 0;
  for (Integer Y = 0; Y < H; ++Y) {
    const TPx* S = Row(Src24.get(), Y);
    std::copy_n(S, Half, Row(&L, 0));
    std::copy_n(S + Half, Half, Row(&R, 0));
    // mbSplitRound makes the halves widest in the middle row, mbSplitWaste in the first and last.
    // For other styles D stays 0 and the rectangles are empty.
    if (Style == mbSplitRound)
      D = RoundI(Amount * std::fabs(std::sin(Y / HM1 * M_PI)));
    else if (Style == mbSplitWaste)
      D = RoundI(Amount * std::fabs(std::cos(Y / HM1 * M_PI)));
    Dst->Canvas()->StretchDraw(TRect(0, Y, D, Y + 1), &L);
    Dst->Canvas()->StretchDraw(TRect(W - 1 - D, Y, W - 1, Y + 1), &R);
  }
}

void TKxPaintFX::Tile(TBitmap* Src, TBitmap* Dst, Integer Amount) {
  const char* Op = "Tile";
  NeedBitmap(Op, Src);
  NeedBitmap(Op, Dst);
  // Done first, so the plain copy remains when the tiles would be under 5 pixels, and also under
  // the strip that rounding leaves: with W = 100 and Amount = 3, tiles of 33 cover 99 columns.
  Dst->Assign(Src);
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  if (Amount <= 0 || W / Amount < 5 || H / Amount < 5) return;
  auto Src24 = Copy24(Src);
  auto TileBmp = new TBitmap();
  std::unique_ptr<TBitmap> Own(TileBmp);
  TileBmp->SetPixelFormat(pf24bit);
  TileBmp->SetSize(W / Amount, H / Amount);
  // SmoothResize takes references to raw pointers and demands 24 bits at both ends, hence the
  // named pointers beside their owners.
  TBitmap* S = Src24.get();
  SmoothResize(S, TileBmp);
  for (Integer I = 0; I < Amount; ++I)
    for (Integer J = 0; J < Amount; ++J) Dst->Canvas()->Draw(J * (W / Amount), I * (H / Amount), TileBmp);
}

void TKxPaintFX::FoldRight(TBitmap* Src1, TBitmap* Src2, TBitmap* Dst, float Amount) {
  const char* Op = "FoldRight";
  NeedBitmap(Op, Src1);
  NeedBitmap(Op, Src2);
  NeedBitmap(Op, Dst);
  Src1->SetPixelFormat(pf24bit);
  Src2->SetPixelFormat(pf24bit);
  Dst->SetPixelFormat(pf24bit);
  const Integer W = Src1->GetWidth();
  Dst->SetSize(W, Src2->GetHeight());
  const Integer H = std::min(Src1->GetHeight(), Src2->GetHeight());
  // X is the fold line. With W = 100 and Amount = 0.25 it is 25: columns 0 to 25 show Src2, the
  // left part of Src1 is mirrored onto 26 to 50, and 51 onwards keeps Src1.
  const Integer X = RoundI(W * double(Amount));
  for (Integer Y = 0; Y < H; ++Y) {
    const TPx* A = Row(Src1, Y);
    const TPx* B = Row(Src2, Y);
    TPx* D = Row(Dst, Y);
    for (Integer I = 0; I <= X; ++I) {
      if (I >= 0 && 2 * X - I < W && 2 * X - I >= 0 && I < W && I < Src2->GetWidth()) {
        // At I = X both writes hit the same column, and the second one, from Src2, stays.
        D[2 * X - I] = A[I];
        D[I] = B[I];
      }
    }
    for (Integer I = std::max(0, 2 * X + 1); I < W; ++I) D[I] = A[I];
  }
}

void TKxPaintFX::Shake(TBitmap* Src, TBitmap* Dst, float Factor) {
  const char* Op = "Shake";
  NeedBitmap(Op, Src);
  NeedBitmap(Op, Dst);
  Dst->Canvas()->Draw(0, 0, Src);
  Dst->SetPixelFormat(pf24bit);
  const Integer W = Dst->GetWidth(), H = Dst->GetHeight();
  const Integer A = RoundI(W * double(Factor));
  if (A <= 0 || A > W / 2) return;
  for (Integer Y = 0; Y < H; ++Y) {
    TPx* P = Row(Dst, Y);
    if (Y % 2 == 0)
      for (Integer X = A; X < W; ++X) P[X - A] = P[X];
    else
      for (Integer X = W - 1; X >= A; --X) P[X] = P[X - A];
  }
}

void TKxPaintFX::ShakeDown(TBitmap* Src, TBitmap* Dst, float Factor) {
  const char* Op = "ShakeDown";
  NeedBitmap(Op, Src);
  NeedBitmap(Op, Dst);
  Dst->Canvas()->Draw(0, 0, Src);
  Dst->SetPixelFormat(pf24bit);
  const Integer W = Dst->GetWidth(), H = Dst->GetHeight();
  const Integer A = RoundI(H * double(Factor));
  if (A <= 0 || A > H / 2) return;
  // Even columns move up from the top row onwards and odd columns move down from the bottom, so no
  // row is read after being overwritten in the same columns.
  for (Integer Y = A; Y < H; ++Y) {
    const TPx* S = Row(Dst, Y);
    TPx* D = Row(Dst, Y - A);
    for (Integer X = 0; X < W; X += 2) D[X] = S[X];
  }
  for (Integer Y = H - A - 1; Y >= 0; --Y) {
    const TPx* S = Row(Dst, Y);
    TPx* D = Row(Dst, Y + A);
    for (Integer X = 1; X < W; X += 2) D[X] = S[X];
  }
}

void TKxPaintFX::FlipDown(TBitmap* Bmp) {
  NeedBitmap("FlipDown", Bmp);
  auto C = Copy24(Bmp);
  const Integer H = Bmp->GetHeight(), W = Bmp->GetWidth();
  auto D = Copy24(Bmp);
  for (Integer Y = 0; Y < H; ++Y) std::copy_n(Row(C.get(), H - 1 - Y), W, Row(D.get(), Y));
  Bmp->Assign(D.get());
}

void TKxPaintFX::FlipRight(TBitmap* Bmp) {
  NeedBitmap("FlipRight", Bmp);
  auto D = Copy24(Bmp);
  const Integer H = Bmp->GetHeight(), W = Bmp->GetWidth();
  for (Integer Y = 0; Y < H; ++Y) {
    TPx* P = Row(D.get(), Y);
    std::reverse(P, P + W);
  }
  Bmp->Assign(D.get());
}

void TKxPaintFX::MirrorRight(TBitmap* Bmp) {
  NeedBitmap("MirrorRight", Bmp);
  Bmp->SetPixelFormat(pf24bit);
  const Integer H = Bmp->GetHeight(), W = Bmp->GetWidth();
  for (Integer Y = 0; Y < H; ++Y) {
    TPx* P = Row(Bmp, Y);
    // The left half wins. The step at W / 2 changes nothing: with W = 10, X = 5 writes P[4] from
    // P[5], which X = 4 has just made equal.
    for (Integer X = 0; X <= W / 2 && X < W; ++X) P[W - 1 - X] = P[X];
  }
}

void TKxPaintFX::MirrorDown(TBitmap* Bmp) {
  NeedBitmap("MirrorDown", Bmp);
  Bmp->SetPixelFormat(pf24bit);
  const Integer H = Bmp->GetHeight(), W = Bmp->GetWidth();
  for (Integer Y = 0; Y <= H / 2 && Y < H; ++Y) std::copy_n(Row(Bmp, Y), W, Row(Bmp, H - 1 - Y));
}

namespace {

void TurnImpl(const char* Op, TBitmap* Src, TBitmap* Dst, bool Clockwise) {
  NeedBitmap(Op, Src);
  NeedBitmap(Op, Dst);
  Src->SetPixelFormat(pf24bit);
  std::unique_ptr<TBitmap> Keep;
  TBitmap* S = Src;
  // Resizing and writing Dst would destroy the source, so turning in place reads from a copy.
  if (Src == Dst) {
    Keep = Copy24(Src);
    S = Keep.get();
  }
  const Integer W = S->GetWidth(), H = S->GetHeight();
  Dst->SetPixelFormat(pf24bit);
  // Width and height swap. Clockwise sends the top left pixel to the top right corner, the other
  // way to the bottom left.
  Dst->SetSize(H, W);
  for (Integer Y = 0; Y < H; ++Y) {
    const TPx* P = Row(S, Y);
    for (Integer X = 0; X < W; ++X) {
      if (Clockwise)
        Row(Dst, X)[H - 1 - Y] = P[X];
      else
        Row(Dst, W - 1 - X)[Y] = P[X];
    }
  }
}

}  // namespace

void TKxPaintFX::Turn(TBitmap* Src, TBitmap* Dst) { TurnImpl("Turn", Src, Dst, false); }
void TKxPaintFX::TurnRight(TBitmap* Src, TBitmap* Dst) { TurnImpl("TurnRight", Src, Dst, true); }

void TKxPaintFX::MakeSeamlessClip(TBitmap*& Clip, Integer Seam) {
  const char* Op = "MakeSeamlessClip";
  NeedPixels(Op, Clip);
  NeedNonZero(Op, "the seam divisor", Seam);
  TTemp24 Keep(Clip);
  const Integer W = Clip->GetWidth(), H = Clip->GetHeight();
  // Widths of the blended bands: H = 100 and Seam = 4 give 25 rows. A divisor larger than the size
  // gives 0, and just the edge line is copied.
  const Integer YS = H / Seam, XS = W / Seam;
  // Makes top and bottom equal; the band below is then blended from this row to row YS to hide the
  // jump.
  std::copy_n(Row(Clip, H - 1), W, Row(Clip, 0));
  auto Lerp = [](Byte From, Byte To, double N, Integer F) {
    // From 100 to 200 over 25 steps, step 5 gives 100 / 25 * 5 + 100 = 120.
    return Byte(RoundI((double(To) - double(From)) / N * F + From));
  };
  if (YS > 0 && YS < H) {
    const TPx* R0 = Row(Clip, 0);
    const TPx* RS = Row(Clip, YS);
    for (Integer Y = 1; Y < YS; ++Y) {
      TPx* P = Row(Clip, Y);
      for (Integer X = 0; X < W; ++X) {
        P[X].B = Lerp(R0[X].B, RS[X].B, YS, Y);
        P[X].G = Lerp(R0[X].G, RS[X].G, YS, Y);
        P[X].R = Lerp(R0[X].R, RS[X].R, YS, Y);
      }
    }
  }
  for (Integer Y = 0; Y < H; ++Y) {
    TPx* P = Row(Clip, Y);
    P[W - 1] = P[0];
    if (XS <= 0) continue;
    // Held by value because the last step, F = XS - 1, overwrites P[W - XS] itself.
    const TPx From = P[W - 1], To = P[W - XS];
    for (Integer F = 1; F < XS; ++F) {
      P[W - 1 - F].B = Lerp(From.B, To.B, XS, F);
      P[W - 1 - F].G = Lerp(From.G, To.G, XS, F);
      P[W - 1 - F].R = Lerp(From.R, To.R, XS, F);
    }
  }
}

}  // namespace kx
