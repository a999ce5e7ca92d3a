// TClipRegion: pixel sets as bands of spans, and the set operations on them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Graphics.h"

namespace vcl {

namespace {

using Spans = std::vector<std::pair<Integer, Integer>>;
// Absorbs floating-point error: an edge computed a hair past a pixel centre still counts as on it,
// and a row just past the curve's end is not lost.
constexpr double Eps = 1e-9;

// Decides one pixel from its membership in A and B. Each mode gives false when both are false, so
// CombineSpans has closed its last span by the time both lists run out.
bool Apply(Integer Mode, bool A, bool B) {
  switch (Mode) {
    case RGN_AND: return A && B;
    case RGN_OR: return A || B;
    case RGN_XOR: return A != B;
    case RGN_DIFF: return A && !B;
    default: return A;
  }
}

// Combines two sorted span lists by sweeping their edges in order.
Spans CombineSpans(const Spans& A, const Spans& B, Integer Mode) {
  // Stands in for the next edge of a list that has run out, so the minimum reaches it only when
  // both lists are done.
  constexpr Integer End = std::numeric_limits<Integer>::max();
  Spans R;
  R.reserve(A.size() + B.size());
  size_t IA = 0, IB = 0;
  bool InA = false, InB = false, In = false;
  Integer Start = 0;
  for (;;) {
    // While inside a span the next edge is its right end, otherwise the left end of the span at
    // the index. The index therefore moves on only when a right end is passed.
    const Integer XA = IA < A.size() ? (InA ? A[IA].second : A[IA].first) : End;
    const Integer XB = IB < B.size() ? (InB ? B[IB].second : B[IB].first) : End;
    const Integer X = std::min(XA, XB);
    if (X == End) break;
    if (XA == X) {
      if (InA) ++IA;
      InA = !InA;
    }
    // Not an else: when both lists have an edge at X, both flags must flip before the mode is
    // applied. With A 0..5 and B 5..8 under RGN_OR the result stays inside at 5 and comes out as
    // the single span 0..8.
    if (XB == X) {
      if (InB) ++IB;
      InB = !InB;
    }
    const bool Now = Apply(Mode, InA, InB);
    // Only a change of the result opens or closes a span. For 0..10 RGN_DIFF 3..5 the result turns
    // on at 0, off at 3, on at 5 and off at 10, which gives 0..3 and 5..10.
    if (Now == In) continue;
    In = Now;
    if (!Now) {
      if (Start < X) R.emplace_back(Start, X);
    } else if (!R.empty() && R.back().second == X) {
      Start = R.back().first;  // touches the span before: one span
      R.pop_back();
    } else {
      Start = X;
    }
  }
  return R;
}

// Sorts and merges overlapping or touching spans.
void NormaliseSpans(Spans& S) {
  bool Normal = true;
  // The comparison between neighbours is strict, so touching spans such as 0..3 and 3..5 count as
  // not normal and are merged to 0..5 below. A list already in order skips the sort.
  for (size_t I = 0; I < S.size() && Normal; ++I)
    Normal = S[I].first < S[I].second && (I == 0 || S[I - 1].second < S[I].first);
  if (Normal) return;
  std::sort(S.begin(), S.end());
  Spans R;
  for (const auto& P : S) {
    if (P.first >= P.second) continue;
    // After sorting by left end, only the last span kept can meet the next one. The maximum
    // matters when one lies within the other: 0..10 followed by 2..4 must stay 0..10.
    if (!R.empty() && P.first <= R.back().second)
      R.back().second = std::max(R.back().second, P.second);
    else
      R.push_back(P);
  }
  S.swap(R);
}

// The pixels whose centres lie in [A, B] (inclusive of the edges).
std::pair<Integer, Integer> CentreSpan(double A, double B) {
  return {Integer(std::ceil(A - 0.5 - Eps)), Integer(std::floor(B - 0.5 + Eps)) + 1};
}

}  // namespace

TClipRegion::TClipRegion(const TRect& R) {
  if (R.IsEmpty()) return;
  FBands.push_back({R.Top, R.Bottom, {{R.Left, R.Right}}});
  FBounds = R;
}

// Expects bands from top to bottom without overlap, as it does not sort them; the spans within a
// band may come in any order. It drops empty bands and joins touching ones with equal spans, so
// rows 0..1 and 1..2 that both hold 3..7 become one band 0..2. Kind and operator== rely on this
// single form.
TClipRegion TClipRegion::FromBands(std::vector<Band> Bands) {
  TClipRegion Rgn;
  for (auto& B : Bands) {
    NormaliseSpans(B.Spans);
    if (B.Spans.empty() || B.Bottom <= B.Top) continue;
    if (!Rgn.FBands.empty() && Rgn.FBands.back().Bottom == B.Top && Rgn.FBands.back().Spans == B.Spans)
      Rgn.FBands.back().Bottom = B.Bottom;
    else
      Rgn.FBands.push_back(std::move(B));
  }
  Rgn.UpdateBounds();
  return Rgn;
}

void TClipRegion::UpdateBounds() {
  if (FBands.empty()) {
    FBounds = TRect();
    return;
  }
  // Spans are sorted, so the first and last of a band give its extremes. No stored band may have
  // an empty span list, or front() and back() would be undefined here.
  Integer L = FBands.front().Spans.front().first, R = FBands.front().Spans.back().second;
  for (const auto& B : FBands) {
    L = std::min(L, B.Spans.front().first);
    R = std::max(R, B.Spans.back().second);
  }
  FBounds = TRect(L, FBands.front().Top, R, FBands.back().Bottom);
}

TClipRegion TClipRegion::FromRects(const std::vector<TRect>& Rects) {
  // Many rectangles are joined half by half: each union costs what its
  // result holds, so rectangles that overlap one another (every band
  // touched by all of them) do not cost the square of their number.
  if (Rects.size() > 64) {
    const auto Mid = Rects.begin() + std::ptrdiff_t(Rects.size() / 2);
    return Combine(FromRects(std::vector<TRect>(Rects.begin(), Mid)), FromRects(std::vector<TRect>(Mid, Rects.end())),
                   RGN_OR);
  }
  // One sweep from top to bottom: each band takes the rectangles that span
  // it from a list of the active ones.
  std::vector<const TRect*> ByTop;
  ByTop.reserve(Rects.size());
  std::vector<Integer> Ys;
  Ys.reserve(Rects.size() * 2);
  for (const auto& R : Rects)
    if (!R.IsEmpty()) {
      ByTop.push_back(&R);
      Ys.insert(Ys.end(), {R.Top, R.Bottom});
    }
  std::sort(ByTop.begin(), ByTop.end(), [](const TRect* A, const TRect* B) { return A->Top < B->Top; });
  // Between two neighbouring values of Ys no rectangle starts or ends, so one span list holds for
  // all rows of that band.
  std::sort(Ys.begin(), Ys.end());
  Ys.erase(std::unique(Ys.begin(), Ys.end()), Ys.end());
  std::vector<Band> Bands;
  std::vector<const TRect*> Active;
  size_t Next = 0;
  for (size_t I = 0; I + 1 < Ys.size(); ++I) {
    Band B{Ys[I], Ys[I + 1], {}};
    while (Next < ByTop.size() && ByTop[Next]->Top <= B.Top) Active.push_back(ByTop[Next++]);
    // Rectangles that start at or above the band's top were added first, then those ended by it
    // go. For rows 0..4 and 2..6 the bands are 0..2 with the first, 2..4 with both and 4..6 with
    // the second.
    Active.erase(std::remove_if(Active.begin(), Active.end(), [&](const TRect* R) { return R->Bottom <= B.Top; }),
                 Active.end());
    for (const TRect* R : Active) B.Spans.emplace_back(R->Left, R->Right);
    if (!B.Spans.empty()) Bands.push_back(std::move(B));
  }
  return FromBands(std::move(Bands));
}

TClipRegion TClipRegion::Combine(const TClipRegion& A, const TClipRegion& B, Integer Mode) {
  if (Mode == RGN_COPY) return A;
  if (Mode == RGN_AND && (A.IsEmpty() || B.IsEmpty())) return TClipRegion();
  // The order of these shortcuts matters: RGN_AND with an empty side has already returned, so here
  // an empty B leaves A unchanged, and below an empty A leaves B for RGN_OR and RGN_XOR but
  // nothing for RGN_DIFF.
  if (Mode != RGN_AND && B.IsEmpty()) return A;
  if (A.IsEmpty()) return Mode == RGN_DIFF ? TClipRegion() : B;
  // A simple region is exactly its bounds, so no sweep is needed. The constructor turns an empty
  // intersection into an empty region.
  if (Mode == RGN_AND && A.Kind() == SIMPLEREGION && B.Kind() == SIMPLEREGION) {
    TRect R;
    IntersectRect(R, A.FBounds, B.FBounds);
    return TClipRegion(R);
  }
  // The band edges of each are in order already: merged, not sorted.
  std::vector<Integer> EA, EB, Ys;
  EA.reserve(A.FBands.size() * 2);
  EB.reserve(B.FBands.size() * 2);
  for (const auto& Bd : A.FBands) EA.insert(EA.end(), {Bd.Top, Bd.Bottom});
  for (const auto& Bd : B.FBands) EB.insert(EB.end(), {Bd.Top, Bd.Bottom});
  Ys.resize(EA.size() + EB.size());
  std::merge(EA.begin(), EA.end(), EB.begin(), EB.end(), Ys.begin());
  Ys.erase(std::unique(Ys.begin(), Ys.end()), Ys.end());
  // A named empty list lets SA and SB bind by reference; a temporary in its place would make the
  // conditional copy the spans.
  static const Spans None;
  std::vector<Band> Bands;
  size_t IA = 0, IB = 0;
  for (size_t I = 0; I + 1 < Ys.size(); ++I) {
    Integer Y = Ys[I];
    while (IA < A.FBands.size() && A.FBands[IA].Bottom <= Y) ++IA;
    while (IB < B.FBands.size() && B.FBands[IB].Bottom <= Y) ++IB;
    // The index stands at the first band that ends below Y, which may still start further down;
    // the test on Top tells a gap from a hit. Ys holds the edges of both regions, so a strip is
    // never partly inside a band.
    const Spans& SA = IA < A.FBands.size() && A.FBands[IA].Top <= Y ? A.FBands[IA].Spans : None;
    const Spans& SB = IB < B.FBands.size() && B.FBands[IB].Top <= Y ? B.FBands[IB].Spans : None;
    Spans S = CombineSpans(SA, SB, Mode);
    if (!S.empty()) Bands.push_back({Y, Ys[I + 1], std::move(S)});
  }
  return FromBands(std::move(Bands));
}

namespace {
// The rows of R worth computing.
std::pair<Integer, Integer> RowRange(const TRect& R, const TRect* Limit) {
  if (!Limit) return {R.Top, R.Bottom};
  // When R and Limit share no rows the first value is not below the second, and the callers' loops
  // do not run.
  return {std::max(R.Top, Limit->Top), std::min(R.Bottom, Limit->Bottom)};
}
}  // namespace

TClipRegion TClipRegion::Ellipse(const TRect& R, const TRect* Limit) {
  if (R.IsEmpty()) return TClipRegion();
  auto [Y0, Y1] = RowRange(R, Limit);
  double CX = (R.Left + R.Right) / 2.0, CY = (R.Top + R.Bottom) / 2.0;
  double RX = R.Width() / 2.0, RY = R.Height() / 2.0;
  std::vector<Band> Bands;
  for (Integer Y = Y0; Y < Y1; ++Y) {
    // Each row is sampled at its centre line. In a 4 by 4 box, row 0 has T = -0.75 and Half about
    // 1.32, so the edges 0.68 and 3.32 give pixels 1 and 2; row 1 fills all four.
    double T = (Y + 0.5 - CY) / RY;
    if (T * T > 1 + Eps) continue;
    // T * T may pass 1 by up to Eps, and the square root of a negative number would be NaN.
    double Half = RX * std::sqrt(std::max(0.0, 1 - T * T));
    auto S = CentreSpan(CX - Half, CX + Half);
    S.first = std::max(S.first, Limit ? std::max(R.Left, Limit->Left) : R.Left);
    S.second = std::min(S.second, Limit ? std::min(R.Right, Limit->Right) : R.Right);
    if (S.first < S.second) Bands.push_back({Y, Y + 1, {S}});
  }
  return FromBands(std::move(Bands));
}

TClipRegion TClipRegion::RoundRect(const TRect& R, Integer CornerWidth, Integer CornerHeight,
                                   const TRect* Limit) {
  if (R.IsEmpty()) return TClipRegion();
  // The corner sizes are whole ellipse widths and heights, capped at the rectangle's size and
  // halved to radii.
  double HW = std::min(CornerWidth, R.Width()) / 2.0, HH = std::min(CornerHeight, R.Height()) / 2.0;
  if (HW < 1 || HH < 1) return TClipRegion(R);
  auto [Y0, Y1] = RowRange(R, Limit);
  std::vector<Band> Bands;
  for (Integer Y = Y0; Y < Y1; ++Y) {
    double YC = Y + 0.5, Inset = 0;
    // D is how far the row's centre lies into a corner zone, as a fraction of HH, and 0 between
    // the zones. For a 20 by 20 box with corners of 8, row 0 has D = 0.875 and an inset of about
    // 2.06, which leaves pixels 2 to 17.
    double D = YC < R.Top + HH ? (R.Top + HH - YC) / HH : YC > R.Bottom - HH ? (YC - (R.Bottom - HH)) / HH : 0;
    if (D > 1 + Eps) continue;
    if (D > 0) Inset = HW - HW * std::sqrt(std::max(0.0, 1 - D * D));
    auto S = CentreSpan(R.Left + Inset, R.Right - Inset);
    S.first = std::max(S.first, Limit ? std::max(R.Left, Limit->Left) : R.Left);
    S.second = std::min(S.second, Limit ? std::min(R.Right, Limit->Right) : R.Right);
    if (S.first < S.second) Bands.push_back({Y, Y + 1, {S}});
  }
  return FromBands(std::move(Bands));
}

TClipRegion TClipRegion::Polygon(const TPoint* Points, size_t Count, Integer FillMode, const TRect* Limit) {
  std::vector<std::pair<double, double>> P;
  P.reserve(Count);
  for (size_t I = 0; I < Count; ++I) P.emplace_back(Points[I].X, Points[I].Y);
  return PolygonF(P, FillMode, Limit);
}

TClipRegion TClipRegion::PolygonF(const std::vector<std::pair<double, double>>& P, Integer FillMode,
                                  const TRect* Limit) {
  if (P.size() < 3) return TClipRegion();
  double MinY = P[0].second, MaxY = P[0].second;
  for (const auto& V : P) {
    MinY = std::min(MinY, V.second);
    MaxY = std::max(MaxY, V.second);
  }
  std::vector<Band> Bands;
  std::vector<std::pair<double, int>> Cross;
  Integer YA = Integer(std::max(-1e9, std::floor(MinY))), YB = Integer(std::min(1e9, std::ceil(MaxY)));
  if (Limit) {
    YA = std::max(YA, Limit->Top);
    YB = std::min(YB, Limit->Bottom);
  }
  for (Integer Y = YA; Y < YB; ++Y) {
    double YC = Y + 0.5;
    Cross.clear();
    for (size_t I = 0; I < P.size(); ++I) {
      auto [X0, Y0] = P[I];
      auto [X1, Y1] = P[(I + 1) % P.size()];
      // A level edge cannot bound a row sideways, and it would divide by zero in the crossing
      // below.
      if (Y0 == Y1) continue;
      int Dir = Y1 > Y0 ? 1 : -1;
      double Lo = std::min(Y0, Y1), Hi = std::max(Y0, Y1);
      // The lower bound counts and the upper does not, so a vertex exactly on the centre line is
      // counted once where two edges run on through it.
      if (YC < Lo || YC >= Hi) continue;
      Cross.emplace_back(X0 + (YC - Y0) * (X1 - X0) / (Y1 - Y0), Dir);
    }
    std::sort(Cross.begin(), Cross.end());
    Band B{Y, Y + 1, {}};
    int Wind = 0;
    for (size_t I = 0; I + 1 < Cross.size(); ++I) {
      Wind += Cross[I].second;
      bool Inside = FillMode == WINDING ? Wind != 0 : (I % 2) == 0;
      if (!Inside) continue;
      // Both ends are rounded up after taking off half a pixel, so a centre on the left edge is in
      // and one on the right edge is out. Crossings at 2 and 5 give 2..5, and shapes sharing an
      // edge do not both take a pixel.
      double L = Cross[I].first - 0.5, R = Cross[I + 1].first - 0.5;
      if (Limit) {  // only what the limit shows, so spans beyond it cost nothing
        L = std::max(L, double(Limit->Left));
        R = std::min(R, double(Limit->Right));
      }
      // Written as a negation so that NaN is skipped too.
      if (!(L < R)) continue;
      Integer X1 = Integer(std::ceil(std::max(L, -1e9))), X2 = Integer(std::ceil(std::min(R, 1e9)));
      if (X1 < X2) B.Spans.emplace_back(X1, X2);
    }
    if (!B.Spans.empty()) Bands.push_back(std::move(B));
  }
  return FromBands(std::move(Bands));
}

Integer TClipRegion::Kind() const {
  if (FBands.empty()) return NULLREGION;
  return FBands.size() == 1 && FBands[0].Spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

const TClipRegion::Band* TClipRegion::FindBand(Integer Y) const {
  // Searches by Bottom, which rises from band to band, for the first band ending below Y. Y may
  // still fall in the gap above that band, hence the check on Top.
  auto It = std::upper_bound(FBands.begin(), FBands.end(), Y,
                             [](Integer V, const Band& B) { return V < B.Bottom; });
  if (It == FBands.end() || It->Top > Y) return nullptr;
  return &*It;
}

bool TClipRegion::Contains(Integer X, Integer Y) const {
  const Band* B = FindBand(Y);
  if (!B) return false;
  for (const auto& S : B->Spans)
    if (X >= S.first && X < S.second) return true;
  return false;
}

bool TClipRegion::Intersects(const TRect& R) const {
  if (R.IsEmpty() || FBands.empty()) return false;
  for (const auto& B : FBands) {
    // Ends are exclusive on both sides, so a rectangle that only touches the region does not
    // intersect it.
    if (B.Bottom <= R.Top || B.Top >= R.Bottom) continue;
    for (const auto& S : B.Spans)
      if (S.first < R.Right && S.second > R.Left) return true;
  }
  return false;
}

// A shift keeps the order, the gaps and the equality of spans, so the bands need no new
// normalising and the bounds can simply move along.
void TClipRegion::Offset(Integer DX, Integer DY) {
  for (auto& B : FBands) {
    B.Top += DY;
    B.Bottom += DY;
    for (auto& S : B.Spans) {
      S.first += DX;
      S.second += DX;
    }
  }
  OffsetRect(FBounds, DX, DY);
}

std::vector<TRect> TClipRegion::Rects() const {
  std::vector<TRect> R;
  ForEachRect([&](Integer T, Integer B, Integer L, Integer Rt) { R.emplace_back(L, T, Rt, B); });
  return R;
}

TClipRegion TClipRegion::Transformed(double SX, double SY, double DX, double DY) const {
  std::vector<TRect> R;
  ForEachRect([&](Integer T, Integer B, Integer L, Integer Rt) {
    // Edges are rounded rather than widths, so rectangles that touch still touch afterwards: at
    // scale 1.5, 0..3 and 3..5 become 0..5 and 5..8.
    Integer X1 = Integer(std::lround(L * SX + DX)), X2 = Integer(std::lround(Rt * SX + DX));
    Integer Y1 = Integer(std::lround(T * SY + DY)), Y2 = Integer(std::lround(B * SY + DY));
    // A negative scale swaps the edges, so they are put back in order; otherwise the rectangle
    // would count as empty.
    R.emplace_back(std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2));
  });
  // Scaling can reverse the bands, make them overlap or shrink them to nothing, so the region is
  // built anew instead of changing the bands in place.
  return FromRects(R);
}

// Comparing bands is enough to compare pixels because FromBands leaves one form for each set. The
// bounds follow from the bands and are not compared.
bool TClipRegion::operator==(const TClipRegion& O) const {
  if (FBands.size() != O.FBands.size()) return false;
  for (size_t I = 0; I < FBands.size(); ++I)
    if (FBands[I].Top != O.FBands[I].Top || FBands[I].Bottom != O.FBands[I].Bottom ||
        FBands[I].Spans != O.FBands[I].Spans)
      return false;
  return true;
}

}  // namespace vcl
