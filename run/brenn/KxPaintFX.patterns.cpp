// KxPaintFX: generated patterns and displacements.
#include <algorithm>
#include <vector>

#include "KxPaintFX.internal.h"
#include "SysUtils.h"

namespace kx {

using namespace fx;

namespace {

// The kinds differ in the offset formulas and in how the two offsets are added. mk5 has the
// formulas of mk1 and differs only in its scan order.
enum TMarbleKind { mk1, mk2, mk3, mk4, mk5, mk6, mk7, mk8 };

// Pushes each source pixel to a computed place, so some target pixels are hit several times and
// others not at all; the latter keep the source picture assigned beforehand. A null Src returns
// before anything is created. A null Dst is replaced by a new bitmap that the caller then owns.
// Dst ends in the pixel format Src had on entry.
void MarbleImpl(const char* Op, TMarbleKind K, TBitmap* Src, TBitmap*& Dst, float Scale, Integer Turb) {
  if (!Src) return;
  NeedNonZero(Op, "Scale", Scale);
  NeedNonZero(Op, "Turbulence", Turb);
  const TPixelFormat Old = Src->GetPixelFormat();
  if (!Dst) Dst = new TBitmap();
  // Reading from a copy keeps pixels already moved from being read again when Dst is Src.
  auto Pix = Copy24(Src);
  if (Dst != Src) Dst->Assign(Src);
  Dst->SetPixelFormat(pf24bit);
  const Integer W = Pix->GetWidth(), H = Pix->GetHeight();
  const double S = Scale;
  std::vector<TPx*> DR(static_cast<size_t>(H));
  for (Integer Y = 0; Y < H; ++Y) DR[size_t(Y)] = Row(Dst, Y);
  // With mk1, Scale 10 and Turb 20, the pixel at (25, 0) has TX = 5 / 10, OX = -4.79 and OY = 10.
  // EX is then 30.21 and EY 5.21, so it lands on (30, 5).
  auto Pixel = [&](Integer X, Integer Y, const TPx* SRow, float OY) {
    const double TX = double(X % Turb) / S;
    float OX;
    switch (K) {
      case mk4: OX = float(-S * std::cos(TX)); break;
      case mk6: OX = float(-std::tan(TX) / S); break;
      case mk7: OX = float(-std::tan(TX) / (S * S)); break;
      case mk8: OX = float(-S * std::sin(2 * TX) * std::cos(TX)); break;
      default: OX = float(-S * std::sin(TX)); break;
    }
    double EX, EY;
    switch (K) {
      case mk2: EX = X + double(OX) - OY; EY = Y + double(OY) - OX; break;
      case mk3: EX = X - double(OX) + OY; EY = Y - double(OY) + OX; break;
      default: EX = X + double(OX) + OY; EY = Y + double(OY) + OX; break;
    }
    EX = std::fabs(EX);
    EY = std::fabs(EY);
    // The test is made on the doubles because the tangent kinds can give values too large for an
    // Integer. It is loose by one pixel; the exact bound is checked after rounding, where 99.6
    // becomes 100 and is dropped at a width of 100.
    if (!(EX < W + 1.0) || !(EY < H + 1.0)) return;  // also drops NaN
    const Integer XM = RoundI(EX), YM = RoundI(EY);
    if (YM < H && XM < W) DR[size_t(YM)][XM] = SRow[X];
  };
  auto RowOffset = [&](Integer Y) -> float {
    const double TY = double(Y % Turb) / S;
    switch (K) {
      case mk4: case mk7: return float(S * std::sin(TY));
      case mk8: return float(S * std::sin(TY) * std::cos(1.5 * TY));
      default: return float(S * std::cos(TY));
    }
  };
  // The last write wins where several pixels share a target, so walking backwards lets the upper
  // and left source pixels win instead of the lower and right ones.
  if (K == mk5) {
    for (Integer Y = H - 1; Y >= 0; --Y) {
      const TPx* SR = Row(Pix.get(), Y);
      const float OY = RowOffset(Y);
      for (Integer X = W - 1; X >= 0; --X) Pixel(X, Y, SR, OY);
    }
  } else {
    for (Integer Y = 0; Y < H; ++Y) {
      const TPx* SR = Row(Pix.get(), Y);
      const float OY = RowOffset(Y);
      for (Integer X = 0; X < W; ++X) Pixel(X, Y, SR, OY);
    }
  }
  Dst->SetPixelFormat(Old);
}

}  // namespace

void TKxPaintFX::Marble(TBitmap* S, TBitmap*& D, float Sc, Integer T) { MarbleImpl("Marble", mk1, S, D, Sc, T); }
void TKxPaintFX::Marble2(TBitmap* S, TBitmap*& D, float Sc, Integer T) { MarbleImpl("Marble2", mk2, S, D, Sc, T); }
void TKxPaintFX::Marble3(TBitmap* S, TBitmap*& D, float Sc, Integer T) { MarbleImpl("Marble3", mk3, S, D, Sc, T); }
void TKxPaintFX::Marble4(TBitmap* S, TBitmap*& D, float Sc, Integer T) { MarbleImpl("Marble4", mk4, S, D, Sc, T); }
void TKxPaintFX::Marble5(TBitmap* S, TBitmap*& D, float Sc, Integer T) { MarbleImpl("Marble5", mk5, S, D, Sc, T); }
void TKxPaintFX::Marble6(TBitmap* S, TBitmap*& D, float Sc, Integer T) { MarbleImpl("Marble6", mk6, S, D, Sc, T); }
void TKxPaintFX::Marble7(TBitmap* S, TBitmap*& D, float Sc, Integer T) { MarbleImpl("Marble7", mk7, S, D, Sc, T); }
void TKxPaintFX::Marble8(TBitmap* S, TBitmap*& D, float Sc, Integer T) { MarbleImpl("Marble8", mk8, S, D, Sc, T); }

// Fetches each target pixel from Src1 at an offset chosen by the blue byte of Src2. With Scale 20
// and Turbulence 10, blue 16 gives DX = -20 and DY = -1, so (50, 50) takes the pixel at (30, 49).
// Where the offset leaves the picture, Dst keeps what it held.
void TKxPaintFX::Plasma(TBitmap* Src1, TBitmap* Src2, TBitmap* Dst, float Scale, float Turbulence) {
  const char* Op = "Plasma";
  NeedBitmap(Op, Src1);
  NeedBitmap(Op, Src2);
  NeedBitmap(Op, Dst);
  const Integer W = Src1->GetWidth(), H = Src1->GetHeight();
  for (TBitmap* B : {Src1, Src2, Dst}) {
    if (B->GetPixelFormat() != pf24bit) Fail(Op, RsEBrennNot24Bit);
    if (B->GetWidth() < W || B->GetHeight() < H) Fail(Op, "the bitmaps must be at least as large as the first source");
  }
  if (Scale < 5) Scale = 5;
  if (Turbulence < 10) Turbulence = 10;
  Integer DX[256], DY[256];
  for (Integer I = 0; I < 256; ++I) {
    const double S = std::sin(I / double(Turbulence)), C = std::cos(I / double(Turbulence));
    DX[I] = RoundI(-S * Scale);
    DY[I] = RoundI(C * Scale);
  }
  // Only Src1 is read at displaced positions, so only it needs a copy when it is also the target.
  // Src2 is read at the very position about to be written.
  auto Copy = Src1 == Dst ? Copy24(Src1) : nullptr;
  TBitmap* From = Copy ? Copy.get() : Src1;
  std::vector<const TPx*> FR(static_cast<size_t>(H));
  for (Integer Y = 0; Y < H; ++Y) FR[size_t(Y)] = Row(From, Y);
  for (Integer Y = 0; Y < H; ++Y) {
    const TPx* B = Row(Src2, Y);
    TPx* D = Row(Dst, Y);
    for (Integer X = 0; X < W; ++X) {
      const Integer SX = X + DX[B[X].B], SY = Y + DY[B[X].B];
      if (SX >= 0 && SX < W && SY >= 0 && SY < H) D[X] = FR[size_t(SY)][SX];
    }
  }
}

namespace {

// Returns 1 to 65: the step at which the point leaves the circle of radius 2, or 65 if it has not
// left by then. CR = 1, CI = 0 gives 2.
Integer MandelEscapeCount(long double CR, long double CI) {
  long double X = 0, Y = 0;
  Integer N = 0;
  do {
    const long double NX = X * X - Y * Y + CR;
    Y = 2 * X * Y + CI;
    X = NX;
    ++N;
  } while (!(X * X + Y * Y >= 4 || N > 64));
  return N;
}

}  // namespace

// Replaces the whole picture and leaves it 24-bit. Points that hold out longer than Factor steps
// turn white, so a Factor of 65 or more gives all black and one of 0 or less all white.
void TKxPaintFX::Mandelbrot(TBitmap* Src, Integer Factor) {
  NeedBitmap("Mandelbrot", Src);
  Src->SetPixelFormat(pf24bit);
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  const long double KX = 3.25L / W, KY = 2.5L / H;
  for (Integer Y = 0; Y < H; ++Y) {
    TPx* P = Row(Src, Y);
    for (Integer X = 0; X < W; ++X) {
      const bool White = MandelEscapeCount(X * KX - 2, Y * KY - 1.25L) > Factor;
      P[X] = White ? TPx{255, 255, 255} : TPx{0, 0, 0};
    }
  }
}

// White is the transparent colour, so only the black part of the pattern is drawn and the picture
// shows through elsewhere.
void TKxPaintFX::MaskMandelbrot(TBitmap* Src, Integer Factor) {
  NeedBitmap("MaskMandelbrot", Src);
  TBitmap M;
  M.SetPixelFormat(pf24bit);
  M.SetSize(Src->GetWidth(), Src->GetHeight());
  Mandelbrot(&M, Factor);
  M.SetTransparentColor(clWhite);
  M.SetTransparent(true);
  Src->Canvas()->Draw(0, 0, &M);
}

TColor PaletteColor16(Integer Index) {
  static const TColor Colors[16] = {0x000000, 0x800000, 0x008000, 0xFFFF00, 0x0000FF, 0x800080,
                                    0x000080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0x008080,
                                    0xFF00FF, 0x808000, 0x00FFFF, 0xFFFFFF};
  return Index >= 0 && Index < 16 ? Colors[Index] : TColor(0xFFFFFF);
}

// Spreads the rectangle from (X0, Y0) to (X1, Y1) over the picture and colours each point by its
// escape count. With Mandel the point is the constant and the iteration starts at 0; otherwise the
// point is the start and the constant is fixed at 0 + 1i.
void TKxPaintFX::DrawMandelJulia(TBitmap* Src, float X0, float Y0, float X1, float Y1, Integer Niter,
                                 bool Mandel) {
  NeedBitmap("DrawMandelJulia", Src);
  Src->SetPixelFormat(pf24bit);
  TPx Pal[16];
  for (Integer I = 0; I < 16; ++I) {
    const TColor C = PaletteColor16(I);
    Pal[I] = TPx{Byte(C >> 16), Byte(C >> 8), Byte(C)};
  }
  if (Niter < 16) Niter = 16;
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  const double DX = (double(X1) - X0) / W, DY = (double(Y1) - Y0) / H;
  for (Integer Y = 0; Y < H; ++Y) {
    TPx* P = Row(Src, Y);
    for (Integer X = 0; X < W; ++X) {
      double ZX = X0 + X * DX, ZY = Y0 + Y * DY, CX = 0, CY = 1;
      if (Mandel) {
        CX = ZX;
        CY = ZY;
        ZX = ZY = 0;
      }
      Integer N = 0;
      double S = 0;
      while (N <= Niter && S < 4) {
        const double XX = ZX * ZX, YY = ZY * ZY;
        S = XX + YY;
        ZY = 2 * ZX * ZY + CY;
        ZX = XX - YY + CX;
        ++N;
      }
      // The last pass counted only found the point outside, or ran past the limit. A point that
      // never escapes thus ends at exactly Niter and gets colour 0.
      --N;
      Integer Idx = N == Niter ? 0 : RoundI(N / (Niter / 16.0));
      // A late escape of a long iteration rounds to one past the palette:
      // it is drawn in its last colour, as the palette lookup answers.
      if (Idx > 15) Idx = 15;
      P[X] = Pal[Idx];
    }
  }
}

// Holds one colour along a row and picks up a new one at columns set by T1 and T2, which change
// from row to row. It can work in place because a column is read before it is overwritten.
void TKxPaintFX::Triangles(TBitmap* Src, Integer Amount) {
  NeedBitmap("Triangles", Src);
  Src->SetPixelFormat(pf24bit);
  if (Amount < 5) Amount = 5;
  Amount = (Amount / 2) * 2 + 1;
  const Integer Half = Amount / 2;
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  for (Integer Y = 0; Y < H; ++Y) {
    TPx* P = Row(Src, Y);
    if (W < 1) break;
    TPx Cur = P[0];
    // For Amount 7 the rows give T1 = 7, 1, 2, 3, 2, 1, 7; the zero is replaced because T1 is a
    // divisor below.
    Integer T1 = Y % (Amount - 1);
    if (T1 > Half) T1 = 2 * Half - T1;
    if (T1 == 0) T1 = Amount;
    const Integer T2 = std::abs(Half - (Y % Amount)) + Half;
    for (Integer X = 0; X < W; ++X) {
      if (X % T1 == 0) Cur = P[X];
      if (X % T2 == 1) Cur = P[X];
      P[X] = Cur;
    }
  }
}

namespace {

enum TRipple { rpTooth, rpTriangle, rpRandom };

// Copies each pixel down by D rows, with D between 0 and A. Starting at row H - 1 - A keeps Y + D
// inside the bitmap, and going upwards means that a row is read before anything is written to it,
// so no copy is needed.
void RippleImpl(TBitmap* Src, Integer Amount, TRipple Kind) {
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  // A negative amount would move rows below the bitmap.
  const Integer A = std::max(0, std::min(H / 2, Amount));
  if (Kind == rpRandom) Randomize();
  std::vector<TPx*> R(static_cast<size_t>(H));
  for (Integer Y = 0; Y < H; ++Y) R[size_t(Y)] = Row(Src, Y);
  for (Integer Y = H - 1 - A; Y >= 0; --Y) {
    Integer D = 0;
    bool Rising = true;
    for (Integer X = 0; X < W; ++X) {
      R[size_t(Y + D)][X] = R[size_t(Y)][X];
      switch (Kind) {
        case rpTooth:
          D = D + 1 > A ? 0 : D + 1;
          break;
        // With A = 3 the offset runs 0, 1, 2, 3, 2, 1, 0, 1; the tooth kind jumps from 3 straight
        // back to 0.
        case rpTriangle:
          if (A == 0) break;  // no room to ripple: the offset stays 0
          if (Rising) {
            if (D + 1 > A) {
              Rising = false;
              D = A - 1;
            } else {
              ++D;
            }
          } else if (D == 0) {
            Rising = true;
            D = 1;
          } else {
            --D;
          }
          break;
        case rpRandom:
          D = Random(A);
          break;
      }
    }
  }
}

}  // namespace

void TKxPaintFX::RippleTooth(TBitmap* Src, Integer Amount) {
  NeedBitmap("RippleTooth", Src);
  Src->SetPixelFormat(pf24bit);
  RippleImpl(Src, Amount, rpTooth);
}

void TKxPaintFX::RippleTriangle(TBitmap* Src, Integer Amount) {
  NeedBitmap("RippleTriangle", Src);
  // The tooth and random ripples convert the bitmap; this one refuses any other format.
  if (Src->GetPixelFormat() != pf24bit) Fail("RippleTriangle", RsEBrennNot24Bit);
  RippleImpl(Src, Amount, rpTriangle);
}

void TKxPaintFX::RippleRandom(TBitmap* Src, Integer Amount) {
  NeedBitmap("RippleRandom", Src);
  Src->SetPixelFormat(pf24bit);
  RippleImpl(Src, Amount, rpRandom);
}

namespace {

// Shrinks the whole picture to one square tile and lays that over the picture in a grid. The tile
// is finished before the first draw, so it never contains itself. With Overlap and C = 30 the step
// is 20, and each tile covers a third of the one before.
void TexturizeImpl(TBitmap* Src, Integer Amount, bool Overlap) {
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  const Integer C = std::min(std::min(W / 2, Amount), H / 2);
  // No tile fits (an image one pixel wide or high, or no amount): the
  // image is left as it is.
  if (C <= 0) return;
  const Integer Step = Overlap ? RoundI(2.0 * C / 3) : C;
  if (Step <= 0) return;
  TBitmap T;
  T.SetPixelFormat(pf24bit);
  T.SetSize(C, C);
  T.Canvas()->StretchDraw(TRect(0, 0, C, C), Src);
  for (Integer PY = 0; PY < H; PY += Step)
    for (Integer PX = 0; PX < W; PX += Step) Src->Canvas()->Draw(PX, PY, &T);
}

}  // namespace

void TKxPaintFX::TexturizeTile(TBitmap* Src, Integer Amount) {
  NeedBitmap("TexturizeTile", Src);
  TexturizeImpl(Src, Amount, false);
}

void TKxPaintFX::TexturizeOverlap(TBitmap* Src, Integer Amount) {
  NeedBitmap("TexturizeOverlap", Src);
  TexturizeImpl(Src, Amount, true);
}

// Lifts each pixel by its mean brightness: with Amount 50 a white pixel in row 80 goes to row 30.
// Rows run downwards, so a lower pixel covers a higher one on the same spot, and spots never hit
// keep the picture. A negative Amount moves pixels down, hence the lower bound check.
void TKxPaintFX::HeightMap(TBitmap* Src, Integer Amount) {
  NeedBitmap("HeightMap", Src);
  Src->SetPixelFormat(pf24bit);
  auto C = Copy24(Src);
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  for (Integer Y = 0; Y < H; ++Y) {
    const TPx* S = Row(C.get(), Y);
    for (Integer X = 0; X < W; ++X) {
      const int64_t Hgt = std::llrint((S[X].B + S[X].G + S[X].R) / 3.0 / 255 * Amount);
      if (Y - Hgt >= 0 && Y - Hgt < H) Row(Src, Integer(Y - Hgt))[X] = S[X];
    }
  }
}

}  // namespace kx
