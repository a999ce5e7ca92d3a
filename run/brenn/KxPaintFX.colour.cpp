// KxPaintFX: colour, light and neighbourhood effects.
#include <algorithm>
#include <vector>

#include "KxPaintFX.internal.h"
#include "SysUtils.h"

namespace kx {

using namespace fx;

namespace {

// Runs F on every pixel of a bitmap.
template <class F>
void EachPixel(TBitmap* B, F&& Fn) {
  // Rows are read as arrays of three-byte TPx, so callers must bring the bitmap to 24 bits, or
  // refuse other formats, before they come here. Fn gets a reference and changes the pixel in
  // place.
  const Integer W = B->GetWidth(), H = B->GetHeight();
  for (Integer Y = 0; Y < H; ++Y) {
    TPx* P = Row(B, Y);
    for (Integer X = 0; X < W; ++X) Fn(P[X]);
  }
}

template <class F>
void EachChannel(TBitmap* B, F&& Fn) {
  // One function serves all three channels, so it fits only effects in which a channel's new value
  // depends on nothing but its old one.
  EachPixel(B, [&](TPx& P) {
    P.B = Fn(P.B);
    P.G = Fn(P.G);
    P.R = Fn(P.R);
  });
}

}  // namespace

// Draws a separate random number for each channel, so the noise shifts the hue as well as the
// brightness.
void TKxPaintFX::AddColorNoise(TBitmap* Clip, Integer Amount) {
  NeedBitmap("AddColorNoise", Clip);
  TTemp24 Keep(Clip);
  Randomize();
  EachPixel(Clip, [&](TPx& P) {
    // Random gives 0 .. Amount - 1, and taking off half centres it: an Amount of 20 shifts a
    // channel by -10 .. 9. The sum is made in 64 bits so that a large Amount cannot overflow
    // before the clamp.
    P.R = ClampToByte64(int64_t(Random(Amount)) + P.R - Amount / 2);
    P.G = ClampToByte64(int64_t(Random(Amount)) + P.G - Amount / 2);
    P.B = ClampToByte64(int64_t(Random(Amount)) + P.B - Amount / 2);
  });
}

// Draws one random shift per pixel and adds it to all three channels, so a grey pixel stays grey.
void TKxPaintFX::AddMonoNoise(TBitmap* Clip, Integer Amount) {
  NeedBitmap("AddMonoNoise", Clip);
  TTemp24 Keep(Clip);
  Randomize();
  EachPixel(Clip, [&](TPx& P) {
    const Integer D = Integer(int64_t(Random(Amount)) - Amount / 2);
    P.R = ClampToByte(P.R + D);
    P.G = ClampToByte(P.G + D);
    P.B = ClampToByte(P.B + D);
  });
}

// Pushes each channel away from the middle value 127 in proportion to its distance from it; a
// negative Amount pulls it towards the middle.
void TKxPaintFX::Contrast(TBitmap* Clip, Integer Amount) {
  NeedBitmap("Contrast", Clip);
  TTemp24 Keep(Clip);
  EachChannel(Clip, [&](Byte C) {
    // 64-bit products: a huge amount saturates instead of wrapping.
    const int64_t D = int64_t(std::abs(127 - C)) * Amount / 255;
    // With an Amount of 100, a channel of 200 gets D = 73 * 100 / 255 = 28 and becomes 228, while
    // 50 gets D = 30 and becomes 20.
    return C > 127 ? ClampToByte64(C + D) : ClampToByte64(C - D);
  });
}

void TKxPaintFX::Lightness(TBitmap* Clip, Integer Amount) {
  NeedBitmap("Lightness", Clip);
  TTemp24 Keep(Clip);
  // Moves the channel by Amount / 255 of its distance to white: 55 with an Amount of 51 gains 51 *
  // 200 / 255 = 40 and becomes 95. An Amount of 255 gives white.
  EachChannel(Clip, [&](Byte C) { return ClampToByte64(C + int64_t(Amount) * (255 - C) / 255); });
}

void TKxPaintFX::Darkness(TBitmap* Clip, Integer Amount) {
  NeedBitmap("Darkness", Clip);
  TTemp24 Keep(Clip);
  // The counterpart of Lightness, scaled by the distance to black: 200 with an Amount of 51 loses
  // 40 and becomes 160. An Amount of 255 gives black.
  EachChannel(Clip, [&](Byte C) { return ClampToByte64(C - int64_t(Amount) * C / 255); });
}

// Scales each channel's distance from the pixel's grey level. An Amount of 255 changes nothing, 0
// leaves only grey, and more than 255 strengthens the colours.
void TKxPaintFX::Saturation(TBitmap* Clip, Integer Amount) {
  NeedBitmap("Saturation", Clip);
  if (Clip->GetPixelFormat() != pf24bit) Fail("Saturation", RsEBrennNot24Bit);
  EachPixel(Clip, [&](TPx& P) {
    // Taken before any channel is written, since all three results need the old average. Red 200,
    // green 100 and blue 60 average 120; with an Amount of 128 they become 160, 110 and 90.
    const Integer G = (P.R + P.G + P.B) / 3;
    P.B = ClampToByte64(G + int64_t(Amount) * (P.B - G) / 255);
    P.G = ClampToByte64(G + int64_t(Amount) * (P.G - G) / 255);
    P.R = ClampToByte64(G + int64_t(Amount) * (P.R - G) / 255);
  });
}

void TKxPaintFX::GrayScale(TBitmap* Clip) {
  NeedBitmap("GrayScale", Clip);
  TTemp24 Keep(Clip);
  EachPixel(Clip, [](TPx& P) {
    // The weights add up to 1, so white stays 255. Green counts most: a pure green of 255 becomes
    // 150.
    const Byte G = ClampToByte(RoundI(0.3 * P.R + 0.59 * P.G + 0.11 * P.B));
    P.B = P.G = P.R = G;
  });
}

void TKxPaintFX::Invert(TBitmap* Src) {
  NeedBitmap("Invert", Src);
  // The bitmap stays in 24-bit format afterwards. Inverting twice brings the colours back.
  Src->SetPixelFormat(pf24bit);
  EachChannel(Src, [](Byte C) { return Byte(255 - C); });
}

// Values above 255 (a factor above 1) are limited to 255.
void TKxPaintFX::KeepBlue(TBitmap* Src, float Factor) {
  NeedBitmap("KeepBlue", Src);
  Src->SetPixelFormat(pf24bit);
  // TPx lists its fields as blue, green, red, so the first value is the blue one; the other two
  // channels become 0.
  EachPixel(Src, [&](TPx& P) { P = TPx{ClampToByte(RoundI(double(Factor) * P.B)), 0, 0}; });
}

void TKxPaintFX::KeepGreen(TBitmap* Src, float Factor) {
  NeedBitmap("KeepGreen", Src);
  Src->SetPixelFormat(pf24bit);
  EachPixel(Src, [&](TPx& P) { P = TPx{0, ClampToByte(RoundI(double(Factor) * P.G)), 0}; });
}

void TKxPaintFX::KeepRed(TBitmap* Src, float Factor) {
  NeedBitmap("KeepRed", Src);
  Src->SetPixelFormat(pf24bit);
  EachPixel(Src, [&](TPx& P) { P = TPx{0, 0, ClampToByte(RoundI(double(Factor) * P.R))}; });
}

namespace {

enum TChan { chBlue, chGreen, chRed };

// Turns one channel into a two-level mask, 255 inside the range and 0 outside. KeepOthers decides
// whether the other two channels survive or are cleared.
void FilterImpl(const char* Op, TBitmap* Src, Integer Min, Integer Max, TChan Ch, bool KeepOthers) {
  NeedBitmap(Op, Src);
  if (Src->GetPixelFormat() != pf24bit) Fail(Op, RsEBrennNot24Bit);
  EachPixel(Src, [&](TPx& P) {
    Byte* C = Ch == chBlue ? &P.B : (Ch == chGreen ? &P.G : &P.R);
    // Both limits are exclusive: with Min 100 and Max 150, the values 101 to 149 give 255. V must
    // be worked out before the next line, because C points into the pixel that is cleared there.
    const Byte V = (Min < *C && *C < Max) ? 255 : 0;
    if (!KeepOthers) P = TPx{0, 0, 0};
    *C = V;
  });
}

}  // namespace

// These three clear the other channels, so the result holds only the mask in its own colour.
void TKxPaintFX::FilterRed(TBitmap* Src, Integer Min, Integer Max) { FilterImpl("FilterRed", Src, Min, Max, chRed, false); }
void TKxPaintFX::FilterGreen(TBitmap* Src, Integer Min, Integer Max) { FilterImpl("FilterGreen", Src, Min, Max, chGreen, false); }
void TKxPaintFX::FilterBlue(TBitmap* Src, Integer Min, Integer Max) { FilterImpl("FilterBlue", Src, Min, Max, chBlue, false); }
// The X forms leave the other two channels as they were.
void TKxPaintFX::FilterXRed(TBitmap* Src, Integer Min, Integer Max) { FilterImpl("FilterXRed", Src, Min, Max, chRed, true); }
void TKxPaintFX::FilterXGreen(TBitmap* Src, Integer Min, Integer Max) { FilterImpl("FilterXGreen", Src, Min, Max, chGreen, true); }
void TKxPaintFX::FilterXBlue(TBitmap* Src, Integer Min, Integer Max) { FilterImpl("FilterXBlue", Src, Min, Max, chBlue, true); }

// Brightens the middle tones along a quarter sine wave; Amount is the number of passes, not a
// strength.
void TKxPaintFX::SplitLight(TBitmap* Clip, Integer Amount) {
  NeedBitmap("SplitLight", Clip);
  if (Amount <= 0) return;
  TTemp24 Keep(Clip);
  Byte Curve[256];
  // The ends stay fixed, 0 at 0 and 255 at 255, while 128 becomes 181, and 229 after a second
  // pass. The table saves a sine for every channel of every pixel.
  for (Integer C = 0; C < 256; ++C) Curve[C] = Byte(RoundI(std::sin(C / 255.0 * M_PI / 2) * 255));
  for (Integer I = 0; I < Amount; ++I) EachChannel(Clip, [&](Byte C) { return Curve[C]; });
}

namespace {

// The destination of Solarize and Posterize: created when empty, a 24-bit
// copy of the source; it gets the source's pixel format at the end.
void PrepareCopy(TBitmap* Src, TBitmap*& Dst) {
  // Dst is a reference, so a bitmap made here reaches the caller, who then owns it. With Dst equal
  // to Src, the effect works in place.
  if (!Dst) Dst = new TBitmap();
  if (Dst != Src) Dst->Assign(Src);
  Dst->SetPixelFormat(pf24bit);
}

}  // namespace

void TKxPaintFX::Solarize(TBitmap* Src, TBitmap*& Dst, Integer Amount) {
  NeedBitmap("Solarize", Src);
  // Read before PrepareCopy, which changes the source's own format when source and destination are
  // the same bitmap.
  const TPixelFormat Old = Src->GetPixelFormat();
  PrepareCopy(Src, Dst);
  EachPixel(Dst, [&](TPx& P) {
    // Inverts only pixels whose average is above Amount: with 128, a pixel of 200, 150 and 100
    // averages 150 and becomes 55, 105 and 155, while an average of exactly 128 is kept.
    if ((P.B + P.G + P.R) / 3 > Amount) P = TPx{Byte(255 - P.B), Byte(255 - P.G), Byte(255 - P.R)};
  });
  Dst->SetPixelFormat(Old);
}

void TKxPaintFX::Posterize(TBitmap* Src, TBitmap*& Dst, Integer Amount) {
  NeedBitmap("Posterize", Src);
  // Amount is the distance between levels and a divisor below. With 100, a channel of 130 goes to
  // 100 and one of 160 to 200.
  NeedNonZero("Posterize", "Amount", Amount);
  const TPixelFormat Old = Src->GetPixelFormat();
  PrepareCopy(Src, Dst);
  // Levels above 255 (amount 100 and a channel of 255 gives 300) are limited.
  EachChannel(Dst, [&](Byte C) { return ClampToByte(Amount * RoundI(double(C) / Amount)); });
  Dst->SetPixelFormat(Old);
}

namespace {

void BlendImpl(const char* Op, TBitmap* Src1, TBitmap* Src2, TBitmap*& Dst, float Amount, bool WhiteKeys) {
  NeedBitmap(Op, Src1);
  NeedBitmap(Op, Src2);
  const Integer W = Src1->GetWidth(), H = Src1->GetHeight();
  // A larger second source is accepted; only its upper left part, the size of the first, is used.
  if (Src2->GetWidth() < W || Src2->GetHeight() < H) Fail(Op, "the second source is smaller than the first");
  // Both sources are converted themselves, not copies of them, and stay 24-bit afterwards.
  Src1->SetPixelFormat(pf24bit);
  Src2->SetPixelFormat(pf24bit);
  if (!Dst) Dst = new TBitmap();
  Dst->SetPixelFormat(pf24bit);
  Dst->SetSize(W, H);
  // Amount is the share of the second source: 0.25 mixes 100 and 200 into 125, 0 gives the first
  // source and 1 the second.
  const double K = Amount, K1 = 1 - double(Amount);
  // Src1 or Src2 may be the destination itself: each pixel is read before
  // it is written.
  for (Integer Y = 0; Y < H; ++Y) {
    const TPx* A = Row(Src1, Y);
    const TPx* B = Row(Src2, Y);
    TPx* D = Row(Dst, Y);
    for (Integer X = 0; X < W; ++X) {
      const TPx PA = A[X], PB = B[X];
      // Under WhiteKeys, a pure white pixel of the second source goes into the result unmixed,
      // whatever Amount is. A single channel of 254 is enough for the normal mix.
      if (WhiteKeys && PB.B == 255 && PB.G == 255 && PB.R == 255) {
        D[X] = PB;
        continue;
      }
      // Amounts outside 0 .. 1 are limited to the byte range.
      D[X].B = ClampToByte(RoundI(K1 * PA.B + K * PB.B));
      D[X].G = ClampToByte(RoundI(K1 * PA.G + K * PB.G));
      D[X].R = ClampToByte(RoundI(K1 * PA.R + K * PB.R));
    }
  }
}

}  // namespace

void TKxPaintFX::Blend(TBitmap* Src1, TBitmap* Src2, TBitmap*& Dst, float Amount) {
  BlendImpl("Blend", Src1, Src2, Dst, Amount, false);
}

void TKxPaintFX::Blend2(TBitmap* Src1, TBitmap* Src2, TBitmap*& Dst, float Amount) {
  BlendImpl("Blend2", Src1, Src2, Dst, Amount, true);
}

// Keeps the pixels of exactly one colour and paints the others in a single contrasting colour,
// which leaves a two-colour picture.
void TKxPaintFX::ExtractColor(TBitmap* Src, TColor AColor) {
  NeedBitmap("ExtractColor", Src);
  {
    // The block ends Keep's lifetime before the transparency settings are made.
    TTemp24 Keep(Src);
    const TColor K = ColorToRGB(AColor);
    // A TColor holds red in its lowest byte and blue in its third, so the shifts pick blue, green
    // and red in the order of TPx.
    const TPx KP{Byte(K >> 16), Byte(K >> 8), Byte(K)};
    const bool KBlack = (K & 0xFFFFFF) == 0;
    // The filler must differ from the kept colour, or a black key would disappear among blackened
    // pixels.
    const TPx Other = KBlack ? TPx{255, 255, 255} : TPx{0, 0, 0};
    EachPixel(Src, [&](TPx& P) {
      if (P.B != KP.B || P.G != KP.G || P.R != KP.R) P = Other;
    });
  }
  Src->SetTransparentColor(AColor == 0 ? clWhite : clBlack);
  Src->SetTransparent(true);
}

// Changes no pixel; the colour is only left out when the bitmap is drawn.
void TKxPaintFX::ExcludeColor(TBitmap* Src, TColor AColor) {
  NeedBitmap("ExcludeColor", Src);
  Src->SetTransparentColor(AColor);
  Src->SetTransparent(true);
}

// Replaces each pixel by the average of four pixels lying diagonally around it at the distance
// Amount.
void TKxPaintFX::SplitBlur(TBitmap* Clip, Integer Amount) {
  NeedBitmap("SplitBlur", Clip);
  if (Amount == 0) return;
  if (Clip->GetPixelFormat() != pf24bit) Fail("SplitBlur", RsEBrennNot24Bit);
  const Integer W = Clip->GetWidth(), H = Clip->GetHeight();
  // The mirrored row or column of a distance at least the image's size
  // lies outside it: such indexes are limited to the last row or column.
  std::vector<TPx*> Rows(static_cast<size_t>(H));
  for (Integer Y = 0; Y < H; ++Y) Rows[size_t(Y)] = Row(Clip, Y);
  std::vector<Integer> X1(static_cast<size_t>(W)), X2(static_cast<size_t>(W));
  for (Integer X = 0; X < W; ++X) {
    // A column too close to the left edge uses itself: with an Amount of 3, column 5 reads column
    // 2, but column 2 reads column 2. Y1 treats rows the same way.
    X1[size_t(X)] = ClampToRange(X - Amount < 0 ? X : X - Amount, 0, W - 1);
    X2[size_t(X)] = ClampToRange(X + Amount >= W ? W - X : X + Amount, 0, W - 1);
  }
  // The blur works in place from top to bottom, so rows above may already hold blurred values;
  // another order of rows would give another picture.
  for (Integer Y = 0; Y < H; ++Y) {
    const Integer Y1 = ClampToRange(Y - Amount < 0 ? Y : Y - Amount, 0, H - 1);
    const Integer Y2 = ClampToRange(Y + Amount >= H ? H - Y : Y + Amount, 0, H - 1);
    const TPx* R1 = Rows[size_t(Y1)];
    const TPx* R2 = Rows[size_t(Y2)];
    TPx* D = Rows[size_t(Y)];
    for (Integer X = 0; X < W; ++X) {
      const TPx& A = R1[X1[size_t(X)]];
      const TPx& B = R2[X1[size_t(X)]];
      const TPx& C = R1[X2[size_t(X)]];
      const TPx& E = R2[X2[size_t(X)]];
      // The sum of four bytes is at most 1020, so the shift by 2 always fits a byte. The
      // references may point at D[X] itself, which works because each channel is read before it is
      // written.
      D[X].B = Byte((A.B + B.B + C.B + E.B) >> 2);
      D[X].G = Byte((A.G + B.G + C.G + E.G) >> 2);
      D[X].R = Byte((A.R + B.R + C.R + E.R) >> 2);
    }
  }
}

void TKxPaintFX::GaussianBlur(TBitmap* Clip, Integer Amount) {
  NeedBitmap("GaussianBlur", Clip);
  // SplitBlur refuses formats other than 24-bit, so the conversion has to come before the loop.
  TTemp24 Keep(Clip);
  // The loop includes 0, so it makes Amount + 1 passes: 0 still blurs once and a negative Amount
  // does nothing. The distance stays 3; more passes spread the blur further.
  for (Integer I = Amount; I >= 0; --I) SplitBlur(Clip, 3);
}

void TKxPaintFX::Smooth(TBitmap* Src, Integer) {
  NeedBitmap("Smooth", Src);
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  if (W < 2 || H < 2) return;
  TTemp24 Keep(Src);
  // Neighbours are read from a copy; otherwise pixels smoothed earlier would feed into later ones.
  auto C = Copy24(Src);
  for (Integer Y = 0; Y < H; ++Y) {
    const TPx* Up = Row(C.get(), Y > 0 ? Y - 1 : Y);
    const TPx* Mid = Row(C.get(), Y);
    const TPx* Dn = Row(C.get(), Y < H - 1 ? Y + 1 : Y);
    TPx* D = Row(Src, Y);
    for (Integer X = 0; X < W; ++X) {
      const bool EdgeX = X == 0 || X == W - 1, EdgeY = Y == 0 || Y == H - 1;
      if (EdgeX && EdgeY) continue;  // corners stay
      // An edge pixel takes itself in place of its missing neighbour.
      const TPx& L = Mid[X > 0 ? X - 1 : X];
      const TPx& R = Mid[X < W - 1 ? X + 1 : X];
      const TPx& A = Up[X];
      const TPx& B = Dn[X];
      // Away from the edges the pixel's own value does not count: neighbours of 10, 20, 30 and 40
      // give 25 whatever the centre was.
      D[X].B = Byte((L.B + R.B + A.B + B.B) >> 2);
      D[X].G = Byte((L.G + R.G + A.G + B.G) >> 2);
      D[X].R = Byte((L.R + R.R + A.R + B.R) >> 2);
    }
  }
}

void TKxPaintFX::SmoothPoint(TBitmap* Clip, Integer XK, Integer YK) {
  NeedBitmap("SmoothPoint", Clip);
  const Integer W = Clip->GetWidth(), H = Clip->GetHeight();
  // The point needs all four neighbours, so points on the edge or outside the bitmap are left
  // alone.
  if (!(XK > 0 && XK < W - 1 && YK > 0 && YK < H - 1)) return;
  TTemp24 Keep(Clip);
  const TPx A = Row(Clip, YK - 1)[XK], B = Row(Clip, YK + 1)[XK];
  TPx* M = Row(Clip, YK);
  const TPx L = M[XK - 1], R = M[XK + 1];
  M[XK].B = Byte((A.B + R.B + B.B + L.B) >> 2);
  M[XK].G = Byte((A.G + R.G + B.G + L.G) >> 2);
  M[XK].R = Byte((A.R + R.R + B.R + L.R) >> 2);
}

void TKxPaintFX::AntiAlias(TBitmap* Clip) {
  NeedBitmap("AntiAlias", Clip);
  // The width and height lie one past the last column and row; AntiAliasRect cuts them back.
  AntiAliasRect(Clip, 0, 0, Clip->GetWidth(), Clip->GetHeight());
}

// Each pixel of the rectangle becomes the average of its four neighbours
// and itself, read from a copy; the bitmap's edge pixels use themselves for
// neighbours outside it.
void TKxPaintFX::AntiAliasRect(TBitmap* Clip, Integer XOrigin, Integer YOrigin, Integer XFinal, Integer YFinal) {
  NeedBitmap("AntiAliasRect", Clip);
  const Integer W = Clip->GetWidth(), H = Clip->GetHeight();
  // The corners may come in either order and both belong to the rectangle: 9 and 3 cover columns 3
  // to 9. Swapping comes before the limits below, which expect the smaller value first.
  if (XFinal < XOrigin) std::swap(XOrigin, XFinal);
  if (YFinal < YOrigin) std::swap(YOrigin, YFinal);
  XOrigin = std::max(XOrigin, 0);
  YOrigin = std::max(YOrigin, 0);
  XFinal = std::min(XFinal, W - 1);
  YFinal = std::min(YFinal, H - 1);
  // Also catches a rectangle wholly outside the bitmap and a bitmap without pixels.
  if (XOrigin > XFinal || YOrigin > YFinal) return;
  TTemp24 Keep(Clip);
  auto C = Copy24(Clip);
  for (Integer Y = YOrigin; Y <= YFinal; ++Y) {
    const TPx* Up = Row(C.get(), std::max(Y - 1, 0));
    const TPx* Mid = Row(C.get(), Y);
    const TPx* Dn = Row(C.get(), std::min(Y + 1, H - 1));
    TPx* D = Row(Clip, Y);
    for (Integer X = XOrigin; X <= XFinal; ++X) {
      const TPx& L = Mid[std::max(X - 1, 0)];
      const TPx& R = Mid[std::min(X + 1, W - 1)];
      // Unlike in Smooth, the centre counts: neighbours of 10, 20, 30 and 40 around 100 give 200 /
      // 5 = 40.
      D[X].B = Byte((L.B + R.B + Up[X].B + Dn[X].B + Mid[X].B) / 5);
      D[X].G = Byte((L.G + R.G + Up[X].G + Dn[X].G + Mid[X].G) / 5);
      D[X].R = Byte((L.R + R.R + Up[X].R + Dn[X].R + Mid[X].R) / 5);
    }
  }
}

void TKxPaintFX::Emboss(TBitmap*& Bmp) {
  NeedBitmap("Emboss", Bmp);
  TTemp24 Keep(Bmp);
  const Integer W = Bmp->GetWidth(), H = Bmp->GetHeight();
  // The last row and the last three columns have no partner and stay as they are.
  for (Integer Y = 0; Y + 1 < H; ++Y) {
    TPx* P = Row(Bmp, Y);
    const TPx* N = Row(Bmp, Y + 1);
    for (Integer X = 0; X + 3 < W; ++X) {
      const TPx& Q = N[X + 3];
      // Averages the pixel with the inverse of the one three columns right and one row down. Even
      // areas become 127, so only changes in the picture stand out. The partner row is still
      // unchanged, as rows run downwards.
      P[X].B = Byte(((255 - Q.B) + P[X].B) >> 1);
      P[X].G = Byte(((255 - Q.G) + P[X].G) >> 1);
      P[X].R = Byte(((255 - Q.R) + P[X].R) >> 1);
    }
  }
}

// Replaces each pixel by one picked at random nearby. It works in place, so a pixel can pass on a
// value that was itself moved earlier.
void TKxPaintFX::Spray(TBitmap* Clip, Integer Amount) {
  NeedBitmap("Spray", Clip);
  TTemp24 Keep(Clip);
  const Integer W = Clip->GetWidth(), H = Clip->GetHeight();
  std::vector<TPx*> Rows(static_cast<size_t>(H));
  for (Integer Y = 0; Y < H; ++Y) Rows[size_t(Y)] = Row(Clip, Y);
  for (Integer X = 0; X < W; ++X)
    for (Integer Y = 0; Y < H; ++Y) {
      // 64-bit offsets: a huge amount lands outside and moves nothing.
      const int64_t R = Random(Amount);
      const Integer R2 = Integer(std::min<int64_t>(2 * R, INT32_MAX));
      // The shift runs from R down to 1 - R: an R of 4 draws 0 .. 7 and moves by 4 .. -3. Both
      // axes share R but draw their own number.
      const int64_t SX = X + R - Random(R2);
      const int64_t SY = Y + R - Random(R2);
      if (SX >= 0 && SX < W && SY >= 0 && SY < H) Rows[size_t(Y)][X] = Rows[size_t(SY)][SX];
    }
}

void TKxPaintFX::Mosaic(TBitmap* Bm, Integer Size) {
  NeedBitmap("Mosaic", Bm);
  // A size of 0 would keep the loops below from ever advancing.
  if (Size < 1) Size = 1;
  TTemp24 Keep(Bm);
  const Integer W = Bm->GetWidth(), H = Bm->GetHeight();
  for (Integer BY = 0; BY < H; BY += Size) {
    const TPx* Top = Row(Bm, BY);
    for (Integer BX = 0; BX < W; BX += Size) {
      // Held by value, because the fill overwrites the very pixel it comes from. Tiles at the
      // right and bottom edges are cut: a width of 10 with a Size of 4 gives columns 0-3, 4-7 and
      // 8-9.
      const TPx C = Top[BX];
      for (Integer Y = BY; Y < std::min(H, BY + Size); ++Y) {
        TPx* P = Row(Bm, Y);
        std::fill(P + BX, P + std::min(W, BX + Size), C);
      }
    }
  }
}

// Draws black outlines where neighbouring pixels differ in an 8-bit copy of the picture. Colours
// that share a palette index there count as equal and get no line.
void TKxPaintFX::Trace(TBitmap* Src, Integer Intensity) {
  NeedBitmap("Trace", Src);
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  TBitmap Idx;
  Idx.SetSize(W, H);
  Idx.Canvas()->Draw(0, 0, Src);
  Idx.SetPixelFormat(pf8bit);
  Src->SetPixelFormat(pf24bit);
  if (W < 1 || H < 1) return;
  std::vector<const Byte*> IR(static_cast<size_t>(H));
  for (Integer Y = 0; Y < H; ++Y) IR[size_t(Y)] = static_cast<const Byte*>(Idx.ScanLine(Y));
  std::vector<TPx*> PR(static_cast<size_t>(H));
  for (Integer Y = 0; Y < H; ++Y) PR[size_t(Y)] = Row(Src, Y);
  bool First = false;
  Byte Ref = 0;
  auto Mark = [&](Integer X, Integer Y) { PR[size_t(Y)][X] = TPx{0, 0, 0}; };
  // The first difference found fixes Ref as the neighbour's index; from then on the line goes on
  // the side that is not Ref. With a Ref of 7, the pair 7 and 3 blackens the neighbour, the pair 3
  // and 7 the current pixel. Indexes come from Idx, which Mark never changes, so drawn lines
  // create no new edges.
  auto Rule = [&](Integer X, Integer Y, Integer NX, Integer NY) {
    const Byte Cur = IR[size_t(Y)][X], Nb = IR[size_t(NY)][NX];
    if (Nb == Cur) return;
    if (!First) {
      Ref = Nb;
      First = true;
      Mark(X, Y);
    } else if (Cur != Ref) {
      Mark(X, Y);
    } else {
      Mark(NX, NY);
    }
  };
  for (Integer I = 1; I <= Intensity; ++I) {
    for (Integer Y = 0; Y <= H - 2; ++Y)
      for (Integer X = 0; X <= W - 3; ++X) {
        Rule(X, Y, X + 1, Y);
        Rule(X, Y, X, Y + 1);
      }
    // From the second pass on, a sweep from the opposite corner compares with the left and upper
    // neighbours, and so reaches the last row and columns that the first sweep does not start
    // from.
    if (I > 1)
      for (Integer Y = H - 1; Y >= 1; --Y)
        for (Integer X = W - 1; X >= 2; --X) {
          Rule(X, Y, X - 1, Y);
          Rule(X, Y, X, Y - 1);
        }
  }
}

namespace {

// Spreads darker pixels by a diagonal offset, working on a 24-bit copy that replaces the source at
// the end.
void ShadowImpl(const char* Op, TBitmap* Src, Integer DX, Integer DY) {
  NeedBitmap(Op, Src);
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  auto Work = std::make_unique<TBitmap>();
  Work->SetPixelFormat(pf24bit);
  Work->SetSize(W, H);
  Work->Canvas()->Draw(0, 0, Src);
  std::vector<TPx*> R(static_cast<size_t>(H));
  for (Integer Y = 0; Y < H; ++Y) R[size_t(Y)] = Row(Work.get(), Y);
  // The limits are built for offsets of 4 either way: with a height of 10, rows 0 to 5 read rows 4
  // to 9, or rows 9 to 4 read rows 5 to 0. The sweep moves towards the row it reads, so that row
  // is still unchanged.
  const Integer Y0 = DY > 0 ? 0 : H - 1, Y1 = DY > 0 ? H - 5 : 4, SY = DY > 0 ? 1 : -1;
  const Integer X0 = DX > 0 ? 0 : W - 1, X1 = DX > 0 ? W - 5 : 4, SX = DX > 0 ? 1 : -1;
  if (H >= 5 && W >= 5)
    for (Integer Y = Y0; SY > 0 ? Y <= Y1 : Y >= Y1; Y += SY)
      for (Integer X = X0; SX > 0 ? X <= X1 : X >= X1; X += SX) {
        const TPx S = R[size_t(Y + DY)][X + DX];
        // The blue values decide: where the offset pixel's blue is lower, the pixel takes that
        // colour, one step lighter in each channel.
        TPx& P = R[size_t(Y)][X];
        // A channel of 255 stays 255.
        if (S.B < P.B) P = TPx{ClampToByte(S.B + 1), ClampToByte(S.G + 1), ClampToByte(S.R + 1)};
      }
  Src->Assign(Work.get());
}

}  // namespace

// Each pixel looks 4 to the right and 4 down, so dark shapes grow up and to the left; the other
// three mirror this.
void TKxPaintFX::ShadowUpLeft(TBitmap* Src) { ShadowImpl("ShadowUpLeft", Src, 4, 4); }
void TKxPaintFX::ShadowUpRight(TBitmap* Src) { ShadowImpl("ShadowUpRight", Src, -4, 4); }
void TKxPaintFX::ShadowDownLeft(TBitmap* Src) { ShadowImpl("ShadowDownLeft", Src, 4, -4); }
void TKxPaintFX::ShadowDownRight(TBitmap* Src) { ShadowImpl("ShadowDownRight", Src, -4, -4); }

namespace {

// Draws part of the source's pixels over the destination by whitening the rest in a copy and
// making white transparent. White pixels of the source itself therefore do not appear either.
void MaskedCopy(const char* Op, TBitmap* Src, TBitmap* Dst, bool Quarter) {
  NeedBitmap(Op, Src);
  NeedBitmap(Op, Dst);
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  TBitmap Work;
  Work.SetPixelFormat(pf24bit);
  Work.SetSize(W, H);
  Work.Canvas()->Draw(0, 0, Src);
  for (Integer Y = 0; Y < H; ++Y) {
    TPx* P = Row(&Work, Y);
    for (Integer X = 0; X < W; ++X) {
      // The plain pattern is a chequerboard that lets half of the pixels through; Quarter keeps
      // only odd columns of even rows, one pixel in four.
      const bool White = Quarter ? (Y % 2 == 1 || X % 2 == 0) : ((X + Y) % 2 == 0);
      if (White) P[X] = TPx{255, 255, 255};
    }
  }
  Work.SetTransparentColor(clWhite);
  Work.SetTransparent(true);
  Dst->Canvas()->Draw(0, 0, &Work);
}

}  // namespace

void TKxPaintFX::SemiOpaque(TBitmap* Src, TBitmap* Dst) { MaskedCopy("SemiOpaque", Src, Dst, false); }
void TKxPaintFX::QuartoOpaque(TBitmap* Src, TBitmap* Dst) { MaskedCopy("QuartoOpaque", Src, Dst, true); }

void TKxPaintFX::SpotLight(TBitmap* Src, Integer Amount, const TRect& Spot) {
  NeedBitmap("SpotLight", Src);
  // Must come before the mask is drawn. It darkens the whole picture, including the part that the
  // ellipse leaves visible.
  Darkness(Src, Amount);
  TBitmap Mask;
  Mask.SetSize(Src->GetWidth(), Src->GetHeight());
  Mask.Canvas()->Brush()->SetColor(clBlack);
  Mask.Canvas()->FillRect(TRect(0, 0, Src->GetWidth(), Src->GetHeight()));
  Mask.Canvas()->Brush()->SetColor(clWhite);
  Mask.Canvas()->Ellipse(Spot);
  // White marks the hole: the ellipse lets the picture show through, while the black around it
  // covers the rest.
  Mask.SetTransparentColor(clWhite);
  Mask.SetTransparent(true);
  Src->Canvas()->Draw(0, 0, &Mask);
}

}  // namespace kx
