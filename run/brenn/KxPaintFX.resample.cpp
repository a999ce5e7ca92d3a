// KxPaintFX: the reconstruction filters and the two-pass filtered stretch.
#include <algorithm>
#include <vector>

#include "KxPaintFX.internal.h"
#include "KxResample.h"

namespace kx {

using namespace fx;

// Only one end of the interval is included, so that a position midway between two samples counts
// one of them, not both or neither.
float BoxFilter(float X) { return (X > -0.5f && X <= 0.5f) ? 1.0f : 0.0f; }

float TriangleFilter(float X) {
  const float T = std::fabs(X);
  return T < 1 ? float(1.0L - T) : 0.0f;
}

float HermiteFilter(float X) {
  const long double T = std::fabs(X);
  return T < 1 ? float((2 * T - 3) * T * T + 1) : 0.0f;
}

// The two pieces meet at T = 0.5, where both give 0.5.
float BellFilter(float X) {
  const float T = std::fabs(X);
  if (T < 0.5f) return float(0.75L - (long double)T * T);
  if (T < 1.5f) {
    const float U = float((long double)T - 1.5L);
    return float(0.5L * ((long double)U * U));
  }
  return 0.0f;
}

// At distances 0 and 1 the weights are 2/3 and 1/6, so this filter softens a picture even at its
// own size.
float SplineFilter(float X) {
  const float T = std::fabs(X);
  if (T < 1) {
    const float TT = float((long double)T * T);
    return float(0.5L * TT * T - TT + 2.0L / 3.0L);
  }
  if (T < 2) {
    const float U = float(2.0L - T);
    return float((long double)U * U * U / 6.0L);
  }
  return 0.0f;
}

namespace {

// At 0 the quotient would be 0 / 0; its limit there is 1. The argument is rounded to float before
// the sine, which shows in the last digits of the weights.
long double Sinc(long double U) {
  if (U == 0) return 1;
  const float PU = float(M_PI * U);
  return std::sin((long double)PU) / PU;
}

}  // namespace

float Lanczos3Filter(float X) {
  const float T = std::fabs(X);
  return T < 3 ? float(Sinc(T) * Sinc((long double)T / 3)) : 0.0f;
}

// Slightly negative between about 1 and 2, like parts of Lanczos3, so weighted sums can fall
// outside 0 to 255. Both pieces give 1/18 at T = 1.
float MitchellFilter(float X) {
  const long double T = std::fabs(X);
  const long double TT = float(T * T);
  if (T < 1) return float((7 * (T * TT) - 12 * TT + 16.0L / 3) / 6);
  if (T < 2) return float((-7.0L / 3 * (T * TT) + 12 * TT - 20 * T + 32.0L / 3) / 6);
  return 0.0f;
}

// Grow picks its filter by position, so the order matters. The number is the distance from the
// centre beyond which the filter gives 0; a smaller one would cut the filter off.
const TKxResampleEntry ResampleFilters[7] = {
    {"Box", BoxFilter, 0.5f},          {"Triangle", TriangleFilter, 1.0f}, {"Hermite", HermiteFilter, 1.0f},
    {"Bell", BellFilter, 1.5f},        {"B-Spline", SplineFilter, 2.0f},   {"Lanczos3", Lanczos3Filter, 3.0f},
    {"Mitchell", MitchellFilter, 2.0f}};

namespace {

struct TContrib {
  Integer Index;
  float Weight;
};

// One list per destination index, all held in one array.
struct TContribs {
  // Has one entry more than there are lists; the last is the size of Items, so every list ends
  // where the next would start.
  std::vector<Integer> Start;  // Start[i] .. Start[i + 1]
  std::vector<TContrib> Items;
};

// Folds an index into 0 .. N - 1 by reflection at both edges, as often as
// needed for tiny sources and wide windows.
Integer Reflect(Integer J, Integer N) {
  // With N = 5, index -2 becomes 2, 5 becomes 4 and 6 becomes 3.
  while (J < 0 || J >= N) {
    if (J < 0)
      J = -J;
    else
      J = 2 * N - 1 - J;
    if (N == 1) return 0;
  }
  return J;
}

// Lists, for each of DN destination samples, the source samples under the filter and their
// weights. Enlarging uses the filter at its own width. Shrinking from 5 samples to 3 has Scale
// 0.5, so the triangle filter is widened to 2: destination 1 is centred on source 2 and takes
// samples 1, 2 and 3 with 0.25, 0.5 and 0.25. The weights are not normalised afterwards.
TContribs BuildContribs(Integer DN, Integer N, float Scale, TKxResampleFilter Filter, float AWidth) {
  TContribs L;
  L.Start.reserve(size_t(DN) + 1);
  for (Integer I = 0; I < DN; ++I) {
    L.Start.push_back(Integer(L.Items.size()));
    if (Scale < 1) {
      const float Window = AWidth / Scale, FScale = 1 / Scale;
      const float Centre = float(I) / Scale;
      const Integer J0 = Integer(std::floor(double(Centre) - Window)), J1 = Integer(std::ceil(double(Centre) + Window));
      for (Integer J = J0; J <= J1; ++J) {
        // Dividing by FScale makes up for the wider window, which holds more samples; without it a
        // shrunk picture would grow brighter.
        const float Wt = float(Filter(float((Centre - float(J)) / FScale)) / FScale);
        if (Wt == 0) continue;
        L.Items.push_back({Reflect(J, N), Wt});
      }
    } else {
      const float Centre = float(I) / Scale;
      const Integer J0 = Integer(std::floor(double(Centre) - AWidth)), J1 = Integer(std::ceil(double(Centre) + AWidth));
      for (Integer J = J0; J <= J1; ++J) {
        const float Wt = Filter(float(Centre - float(J)));
        if (Wt == 0) continue;
        L.Items.push_back({Reflect(J, N), Wt});
      }
    }
  }
  L.Start.push_back(Integer(L.Items.size()));
  return L;
}

inline Byte Settle(float S) { return S > 255 ? 255 : (S < 0 ? 0 : Byte(RoundI(S))); }

// Filters along the rows into Work, which has the new width and the old height, then along the
// columns into Dst, whose own size sets the scale. Both bitmaps given are left 24-bit. Quill only
// changes the exception type raised for an empty source.
void StretchImpl(TBitmap* Src, TBitmap* Dst, TKxResampleFilter Filter, float AWidth, bool Quill) {
  if (!Src || !Dst) throw EKxPaintFXError(String("Stretch: ") + RsEBrennNoBitmap);
  const Integer W = Src->GetWidth(), H = Src->GetHeight();
  if (W < 1 || H < 1) {
    if (Quill) throw EQuillException(RsESourceBitmapTooSmall);
    throw Exception(RsESourceBitmapTooSmall);
  }
  if (!Filter) throw EKxPaintFXError(String("Stretch: no filter given"));
  const Integer DW = Dst->GetWidth(), DH = Dst->GetHeight();
  Src->SetPixelFormat(pf24bit);
  Dst->SetPixelFormat(pf24bit);
  if (DW < 1 || DH < 1) return;
  std::unique_ptr<TBitmap> SrcCopy;
  if (Src == Dst) {
    SrcCopy = Copy24(Src);
    Src = SrcCopy.get();
  }
  TBitmap Work;
  Work.SetPixelFormat(pf24bit);
  Work.SetSize(DW, H);
  // One destination column (row) from several would give a scale of 0 and
  // an endless window: it takes DW / W, one sample centred on the first.
  auto ScaleOf = [](Integer D, Integer N) {
    // Subtracting 1 puts the first and last samples of both sides on each other: 5 to 9 gives a
    // scale of 2, and destination 8 reads source 4. With N = 1 that would divide by zero.
    return (N == 1 || D == 1) ? float(D) / float(N) : float(D - 1) / float(N - 1);
  };
  const float XScale = ScaleOf(DW, W), YScale = ScaleOf(DH, H);
  {
    // The column lists padded to one length with weight-0 entries (adding
    // 0 leaves a sum as it is) and laid out tap by tap, so that one tap of
    // every column is added in one sweep along the row.
    const TContribs C = BuildContribs(DW, W, XScale, Filter, AWidth);
    Integer Taps = 0;
    for (Integer I = 0; I < DW; ++I) Taps = std::max(Taps, C.Start[size_t(I) + 1] - C.Start[size_t(I)]);
    std::vector<Integer> Idx(size_t(Taps) * DW, 0);
    std::vector<float> Wt(size_t(Taps) * DW, 0.0f);
    for (Integer I = 0; I < DW; ++I)
      for (Integer N = C.Start[size_t(I)]; N < C.Start[size_t(I) + 1]; ++N) {
        // Tap first, column second: with DW = 100, the third entry of column 7 lies at 207.
        // Padding entries point at column 0, which exists because an empty source was refused
        // above.
        const size_t At = size_t(N - C.Start[size_t(I)]) * DW + size_t(I);
        Idx[At] = C.Items[size_t(N)].Index;
        Wt[At] = C.Items[size_t(N)].Weight;
      }
    std::vector<float> Acc(size_t(DW) * 3);
    for (Integer K = 0; K < H; ++K) {
      const TPx* S = Row(Src, K);
      std::fill(Acc.begin(), Acc.end(), 0.0f);
      for (Integer N = 0; N < Taps; ++N) {
        const Integer* Ix = &Idx[size_t(N) * DW];
        const float* Wn = &Wt[size_t(N) * DW];
        float* A = Acc.data();
        for (Integer I = 0; I < DW; ++I, A += 3) {
          const TPx& P = S[Ix[I]];
          const double Wi = Wn[I];
          // The sum goes back to float after each addition, here and in the second pass; a wider
          // accumulator could change the rounded bytes.
          A[0] = float(double(A[0]) + double(P.B) * Wi);
          A[1] = float(double(A[1]) + double(P.G) * Wi);
          A[2] = float(double(A[2]) + double(P.R) * Wi);
        }
      }
      TPx* D = Row(&Work, K);
      const float* A = Acc.data();
      for (Integer I = 0; I < DW; ++I, A += 3) D[I] = TPx{Settle(A[0]), Settle(A[1]), Settle(A[2])};
    }
  }
  // No padding is needed here, since one weight applies to a whole row of Work.
  const TContribs C = BuildContribs(DH, H, YScale, Filter, AWidth);
  std::vector<const TPx*> WR(static_cast<size_t>(H));
  for (Integer Y = 0; Y < H; ++Y) WR[size_t(Y)] = Row(&Work, Y);
  std::vector<TPx*> DR(static_cast<size_t>(DH));
  for (Integer Y = 0; Y < DH; ++Y) DR[size_t(Y)] = Row(Dst, Y);
  // Row by row, so that each destination row is written in one sweep; the
  // sums and their rounding are those of a column-wise walk.
  std::vector<float> Acc(size_t(DW) * 3);
  for (Integer I = 0; I < DH; ++I) {
    std::fill(Acc.begin(), Acc.end(), 0.0f);
    for (Integer N = C.Start[size_t(I)]; N < C.Start[size_t(I) + 1]; ++N) {
      const TContrib& E = C.Items[size_t(N)];
      const TPx* S = WR[size_t(E.Index)];
      float* A = Acc.data();
      for (Integer K = 0; K < DW; ++K, A += 3) {
        A[0] = float(double(A[0]) + double(S[K].B) * E.Weight);
        A[1] = float(double(A[1]) + double(S[K].G) * E.Weight);
        A[2] = float(double(A[2]) + double(S[K].R) * E.Weight);
      }
    }
    TPx* D = DR[size_t(I)];
    const float* A = Acc.data();
    for (Integer K = 0; K < DW; ++K, A += 3) D[K] = TPx{Settle(A[0]), Settle(A[1]), Settle(A[2])};
  }
}

}  // namespace

void TKxPaintFX::Stretch(TBitmap* Src, TBitmap* Dst, TKxResampleFilter Filter, float AWidth) {
  StretchImpl(Src, Dst, Filter, AWidth, false);
}

void ImgStretch(TBitmap* Src, TBitmap* Dst, TKxResampleFilter Filter, float AWidth) {
  StretchImpl(Src, Dst, Filter, AWidth, true);
}

// Lays Src2 over Src1 at (X, Y), stretched to the size of Src1 times Amount: a 200 by 100 Src1 and
// 0.5 give 100 by 50, whatever the size of Src2. Src2 is left 24-bit.
void TKxPaintFX::Grow(TBitmap* Src1, TBitmap* Src2, TBitmap* Dst, float Amount, Integer X, Integer Y) {
  NeedBitmap("Grow", Src1);
  NeedBitmap("Grow", Src2);
  NeedBitmap("Grow", Dst);
  const Integer W = RoundI(Src1->GetWidth() * double(Amount)), H = RoundI(Src1->GetHeight() * double(Amount));
  TBitmap Work;
  Work.SetSize(std::max(W, 0), std::max(H, 0));
  Stretch(Src2, &Work, ResampleFilters[4].Filter, ResampleFilters[4].Width);
  // Comes after the stretch, so that Src2 has been read before it is overwritten when it is also
  // Dst.
  if (Dst != Src1) Dst->Assign(Src1);
  Dst->Canvas()->Draw(X, Y, &Work);
}

}  // namespace kx
