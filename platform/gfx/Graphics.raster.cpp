// The device context: attributes, coordinate spaces, clipping, the state
// stack, and the rasterisation of lines, shapes, fills and blits.
#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>
#include <utility>

#include "Graphics.internal.h"

namespace vcl {

namespace {

// ---------------------------------------------------------------------------
// Handle table
// ---------------------------------------------------------------------------
std::mutex HandleLock;
// Never freed: statics end in the reverse order of their making, so a
// static bitmap or canvas made before the first context would outlive the
// table and leave it after its end.
std::map<uintptr_t, TDeviceContext*>& HandleTable() {
  static auto* Table = new std::map<uintptr_t, TDeviceContext*>;
  return *Table;
}
uintptr_t NextHandle = 0x10000;

// Dash patterns of one-pixel styled pens, in pixels: on, off, on, off...
const std::vector<Integer>& DashPattern(TPenStyle S) {
  static const std::vector<Integer> Dash{18, 6}, Dot{3, 3}, DashDot{9, 6, 3, 6},
      DashDotDot{9, 3, 3, 3, 3, 3}, None;
  switch (S) {
    case psDash: return Dash;
    case psDot: return Dot;
    case psDashDot: return DashDot;
    case psDashDotDot: return DashDotDot;
    default: return None;
  }
}

TRect Normalised(const TRect& R) {
  return TRect(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
               std::max(R.Top, R.Bottom));
}

// Shape coordinates are taken in 64 bits and held within a range whose
// widths still fit an Integer: the widest pen or a rectangle at the edge of
// the Integer range inflates without wrapping round.
constexpr Int64 FarCoord = (Int64(1) << 30) - 1;

Integer Saturated(Int64 V) { return Integer(std::clamp(V, -FarCoord, FarCoord)); }

TRect Inflated(TRect R, Integer D) {
  return TRect(Saturated(Int64(R.Left) - D), Saturated(Int64(R.Top) - D), Saturated(Int64(R.Right) + D),
               Saturated(Int64(R.Bottom) + D));
}

TClipRegion Shifted(const TClipRegion& R, Integer DX, Integer DY) {
  TClipRegion C = R;
  C.Offset(DX, DY);
  return C;
}

// The pixels of S with a 4-neighbour outside S.
TClipRegion Border(const TClipRegion& S) {
  TClipRegion Inner = S * Shifted(S, 1, 0) * Shifted(S, -1, 0) * Shifted(S, 0, 1) * Shifted(S, 0, -1);
  return S - Inner;
}

// Pixels of Bounds whose centres satisfy Pred.
template <class F>
TClipRegion RegionWhere(const TRect& Bounds, F&& Pred) {
  std::vector<TClipRegion::Band> Bands;
  for (Integer Y = Bounds.Top; Y < Bounds.Bottom; ++Y) {
    TClipRegion::Band B{Y, Y + 1, {}};
    Integer Start = 0;
    bool In = false;
    for (Integer X = Bounds.Left; X <= Bounds.Right; ++X) {
      bool P = X < Bounds.Right && Pred(X + 0.5, Y + 0.5);
      if (P && !In) Start = X;
      if (!P && In) B.Spans.emplace_back(Start, X);
      In = P;
    }
    if (!B.Spans.empty()) Bands.push_back(std::move(B));
  }
  return TClipRegion::FromBands(std::move(Bands));
}

// A thick polyline as a region: a quadrilateral per segment and a disc at
// each vertex (round joins and caps), centred on the pixel centres.
TClipRegion ThickPolyline(const std::vector<TPoint>& P, Integer Width, bool Closed, const TRect* Limit) {
  std::vector<TRect> Discs;
  TClipRegion R;
  double H = Width / 2.0;
  size_t N = P.size(), Segs = Closed ? N : N - 1;
  // Pieces wholly outside the limit are not built.
  auto Outside = [&](double L, double T, double R, double B) {
    return Limit && (R < Limit->Left || L > Limit->Right || B < Limit->Top || T > Limit->Bottom);
  };
  for (size_t I = 0; I < N; ++I) {
    const Int64 Lo = Int64(P[I].X) - (Width - 1) / 2, To = Int64(P[I].Y) - (Width - 1) / 2;
    if (Outside(double(Lo), double(To), double(Lo) + Width, double(To) + Width)) continue;
    R = R + TClipRegion::Ellipse(
                TRect(Saturated(Lo), Saturated(To), Saturated(Lo + Width), Saturated(To + Width)), Limit);
  }
  for (size_t I = 0; I < Segs && N > 1; ++I) {
    double X0 = P[I].X + 0.5, Y0 = P[I].Y + 0.5;
    double X1 = P[(I + 1) % N].X + 0.5, Y1 = P[(I + 1) % N].Y + 0.5;
    double DX = X1 - X0, DY = Y1 - Y0, L = std::hypot(DX, DY);
    if (L == 0 || Outside(std::min(X0, X1) - H, std::min(Y0, Y1) - H, std::max(X0, X1) + H, std::max(Y0, Y1) + H))
      continue;
    double NX = -DY / L * H, NY = DX / L * H;
    R = R + TClipRegion::PolygonF({{X0 + NX, Y0 + NY}, {X1 + NX, Y1 + NY}, {X1 - NX, Y1 - NY}, {X0 - NX, Y0 - NY}},
                                  WINDING, Limit);
  }
  return R;
}


// Cuts the segment (X0,Y0)-(X1,Y1) to the box; false when it misses it.
bool CutToBox(double& X0, double& Y0, double& X1, double& Y1, double L, double T, double R, double B) {
  const double DX = X1 - X0, DY = Y1 - Y0;
  double T0 = 0, T1 = 1;
  auto Cut = [&](double P, double Q) {  // keeps the part where P * t <= Q
    if (P == 0) return Q >= 0;
    const double U = Q / P;
    if (P < 0) {
      if (U > T1) return false;
      T0 = std::max(T0, U);
    } else {
      if (U < T0) return false;
      T1 = std::min(T1, U);
    }
    return true;
  };
  if (!(Cut(-DX, X0 - L) && Cut(DX, R - X0) && Cut(-DY, Y0 - T) && Cut(DY, B - Y0))) return false;
  const double AX = X0, AY = Y0;
  if (T1 < 1) X1 = AX + T1 * DX, Y1 = AY + T1 * DY;
  if (T0 > 0) X0 = AX + T0 * DX, Y0 = AY + T0 * DY;
  return true;
}

// A wide pen's polyline through Cairo's stroker: round caps and joins (the
// pens' only ones), centred on the pixel centres, each pixel whose centre
// the stroke covers painted once. Each segment is stroked on its own with
// round caps: where two meet, their caps make the round join exactly.
// (Stroked as one path, overlapping or joined segments lose and gain pixel
// centres near where their edges cross in Cairo's unsmoothed rasteriser.) A copying pen strokes the bitmap itself
// within the clip; other mixes take the stroke's pixels as a region first.
// False for a pen far wider than the clip (the caller builds regions, whose
// cost is what the clip holds, where Cairo's round caps would cost what
// the pen spans).
bool StrokeWide(TDeviceContext& DC, const std::vector<TPoint>& P, bool Closed) {
  const TPenData& Pen = DC.Pen();
  TBitmap* Bmp = DC.SelectedBitmap();
  const TClipRegion& Clip = TRaster::Clip(DC);
  if (P.empty() || !Bmp || Bmp->Empty() || Clip.IsEmpty()) return true;
  if (Int64(Pen.Width) > 2 * (Int64(Clip.Bounds().Width()) + Clip.Bounds().Height()) + 64) return false;
  // A segment reaching far beyond the bitmap is cut to the bitmap (parts
  // more than half the pen outside never show), which keeps its coordinates
  // well inside Cairo's range. Others are stroked as they are: the pixels
  // drawn never depend on the clip.
  const double Reach = Pen.Width / 2.0 + 2, Far = double(1 << 22);
  const TRect CB = Clip.Bounds();
  const double BL = -Reach, BT = -Reach, BR = Bmp->Width() + Reach, BB = Bmp->Height() + Reach;
  struct TSegment {
    double X0, Y0, X1, Y1;
  };
  std::vector<TSegment> Segments;
  double ML = HUGE_VAL, MT = HUGE_VAL, MR = -HUGE_VAL, MB = -HUGE_VAL;  // bounds of what is kept
  auto Keep = [&](double X, double Y) {
    ML = std::min(ML, X), MT = std::min(MT, Y), MR = std::max(MR, X), MB = std::max(MB, Y);
  };
  const size_t N = P.size(), Segs = N == 1 ? 1 : (Closed ? N : N - 1);
  for (size_t I = 0; I < Segs; ++I) {
    const TPoint &A = P[I], &B = P[(I + 1) % N];
    double X0 = A.X + 0.5, Y0 = A.Y + 0.5, X1 = B.X + 0.5, Y1 = B.Y + 0.5;
    const bool Near = std::max({std::abs(X0), std::abs(Y0), std::abs(X1), std::abs(Y1)}) < Far;
    if (!Near && !CutToBox(X0, Y0, X1, Y1, BL, BT, BR, BB)) continue;
    Segments.push_back({X0, Y0, X1, Y1});
    Keep(X0, Y0);
    Keep(X1, Y1);
  }
  if (Segments.empty()) return true;
  auto Trace = [&](cairo_t* Cr) {
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(Cr, Pen.Width);
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
    // Round caps finer than Cairo's default tolerance, so that no pixel
    // centre just inside the pen's circle is lost to the polygon.
    cairo_set_tolerance(Cr, 0.02);
    for (const TSegment& G : Segments) {
      cairo_move_to(Cr, G.X0, G.Y0);
      cairo_line_to(Cr, G.X1, G.Y1);
      cairo_stroke(Cr);
    }
  };
  if (DC.ROP2() == R2_COPYPEN) {
    cairo_surface_t* S = Bmp->CairoSurface();
    if (!S) return true;
    cairo_t* Cr = cairo_create(S);
    // The clip as Cairo's pixel-aligned rectangles.
    if (Clip.Kind() == SIMPLEREGION) {
      cairo_rectangle(Cr, CB.Left, CB.Top, CB.Width(), CB.Height());
    } else {
      Clip.ForEachRect([Cr](Integer Y1, Integer Y2, Integer X1, Integer X2) {
        cairo_rectangle(Cr, X1, Y1, X2 - X1, Y2 - Y1);
      });
    }
    cairo_clip(Cr);
    const uint32_t C = ColorToPixel(Pen.Color);
    cairo_set_operator(Cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(Cr, ((C >> 16) & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, (C & 0xFF) / 255.0);
    Trace(Cr);
    cairo_destroy(Cr);
    return true;
  }
  // A coverage mask over the part of the clip the stroke can reach.
  TRect Area;
  const TRect Reached(Integer(std::floor(ML - Reach)), Integer(std::floor(MT - Reach)), Integer(std::ceil(MR + Reach)),
                      Integer(std::ceil(MB + Reach)));
  if (!IntersectRect(Area, Reached, CB)) return true;
  cairo_surface_t* Mask = cairo_image_surface_create(CAIRO_FORMAT_A8, Area.Width(), Area.Height());
  cairo_t* Cr = cairo_create(Mask);
  cairo_translate(Cr, -Area.Left, -Area.Top);
  Trace(Cr);
  cairo_destroy(Cr);
  cairo_surface_flush(Mask);
  const unsigned char* Data = cairo_image_surface_get_data(Mask);
  const int Stride = cairo_image_surface_get_stride(Mask);
  std::vector<TClipRegion::Band> Bands;
  for (Integer Y = 0; Y < Area.Height() && Data; ++Y) {
    const unsigned char* Row = Data + size_t(Y) * size_t(Stride);
    TClipRegion::Band Band{Area.Top + Y, Area.Top + Y + 1, {}};
    for (Integer X = 0; X < Area.Width();) {
      if (!Row[X]) {
        ++X;
        continue;
      }
      Integer E = X;
      while (E < Area.Width() && Row[E]) ++E;
      Band.Spans.emplace_back(Area.Left + X, Area.Left + E);
      X = E;
    }
    if (!Band.Spans.empty()) Bands.push_back(std::move(Band));
  }
  cairo_surface_destroy(Mask);
  TRaster::PaintRegion(DC, TClipRegion::FromBands(std::move(Bands)), TRaster::SolidPaint(Pen.Color, DC.ROP2()));
  return true;
}

// Points of a cubic Bezier chain, flattened and rounded to pixels.
std::vector<TPoint> FlattenBezier(const TPoint* P, size_t Count) {
  std::vector<TPoint> Out;
  if (Count == 0) return Out;
  Out.push_back(P[0]);
  for (size_t I = 0; I + 3 < Count; I += 3) {
    const TPoint &A = P[I], &B = P[I + 1], &C = P[I + 2], &D = P[I + 3];
    double Len = std::hypot(B.X - A.X, B.Y - A.Y) + std::hypot(C.X - B.X, C.Y - B.Y) +
                 std::hypot(D.X - C.X, D.Y - C.Y);
    int Steps = std::clamp(int(Len / 2), 4, 1000);
    for (int S = 1; S <= Steps; ++S) {
      double T = double(S) / Steps, U = 1 - T;
      double X = U * U * U * A.X + 3 * U * U * T * B.X + 3 * U * T * T * C.X + T * T * T * D.X;
      double Y = U * U * U * A.Y + 3 * U * U * T * B.Y + 3 * U * T * T * C.Y + T * T * T * D.Y;
      TPoint Q(Integer(std::lround(X)), Integer(std::lround(Y)));
      if (Q != Out.back()) Out.push_back(Q);
    }
  }
  return Out;
}

// Points around an ellipse inscribed in R (pixel centres), for styled pens.
std::vector<TPoint> EllipseTrace(const TRect& R) {
  double CX = (R.Left + R.Right - 1) / 2.0, CY = (R.Top + R.Bottom - 1) / 2.0;
  double RX = (R.Width() - 1) / 2.0, RY = (R.Height() - 1) / 2.0;
  int N = std::clamp(int((RX + RY) * 4), 8, 20000);
  std::vector<TPoint> Out;
  for (int I = 0; I < N; ++I) {
    double A = 2 * M_PI * I / N;
    TPoint Q(Integer(std::lround(CX + RX * std::cos(A))), Integer(std::lround(CY - RY * std::sin(A))));
    if (Out.empty() || Q != Out.back()) Out.push_back(Q);
  }
  return Out;
}

// Angles of arcs: counter-clockwise with y pointing up.
double AngleOf(double CX, double CY, double X, double Y) { return std::atan2(CY - Y, X - CX); }
double Sweep(double From, double To) {
  double D = std::fmod(To - From + 4 * M_PI, 2 * M_PI);
  return D <= 1e-12 ? 2 * M_PI : D;
}

}  // namespace

// ---------------------------------------------------------------------------
// What to paint with
// ---------------------------------------------------------------------------
bool TPaintSpec::At(Integer X, Integer Y, uint32_t& C) const {
  if (Pattern && Pattern->Width > 0 && Pattern->Height > 0) {
    Integer PX = ((X - Origin.X) % Pattern->Width + Pattern->Width) % Pattern->Width;
    Integer PY = ((Y - Origin.Y) % Pattern->Height + Pattern->Height) % Pattern->Height;
    C = Pattern->Pixels[size_t(PY) * Pattern->Width + PX] | 0xFF000000u;
    return true;
  }
  if (Hatch >= 0) {
    Integer HX = (X - Origin.X) & 7, HY = (Y - Origin.Y) & 7;
    bool Line = false;
    switch (Hatch) {
      case bsHorizontal: Line = HY == 0; break;
      case bsVertical: Line = HX == 0; break;
      case bsFDiagonal: Line = HX == HY; break;
      case bsBDiagonal: Line = HX + HY == 7; break;
      case bsCross: Line = HX == 0 || HY == 0; break;
      case bsDiagCross: Line = HX == HY || HX + HY == 7; break;
      default: break;
    }
    if (Line) {
      C = Color;
      return true;
    }
    C = Bk;
    return BkOpaque;
  }
  if (Checker) {
    C = ((X - Origin.X + Y - Origin.Y) & 1) ? 0xFF000000u : 0xFFFFFFFFu;
    return true;
  }
  C = Color;
  return true;
}

TPaintSpec TRaster::SolidPaint(TColor C, Integer Rop2) {
  TPaintSpec P;
  P.Color = ColorToPixel(C);
  P.Rop2 = Rop2;
  return P;
}

TPaintSpec TRaster::BrushPaint(const TDeviceContext& DC, const TBrushData& B, Integer Rop2) {
  TPaintSpec P = SolidPaint(B.Color, Rop2);
  P.Pattern = B.Pattern;
  if (!B.Pattern && B.Style >= bsHorizontal) {
    P.Hatch = B.Style;
    P.Bk = ColorToPixel(DC.BkColor());
    P.BkOpaque = DC.BkMode() == OPAQUE;
  }
  TPoint O = DC.BrushOrigin() + DC.DeviceOrigin();
  P.Origin = O;
  return P;
}

TRaster::TTarget TRaster::Target(TDeviceContext& DC) {
  TTarget T;
  if (TBitmap* B = DC.SelectedBitmap(); B && !B->Empty()) {
    T.Bits = B->BeginWrite();
    T.Width = B->Width();
    T.Height = B->Height();
  }
  return T;
}

TRaster::TTarget TRaster::Target(TDeviceContext& DC, const TRect& Touch) {
  TTarget T;
  if (TBitmap* B = DC.SelectedBitmap(); B && !B->Empty()) {
    cairo_surface_t* S;
    {
      text::TKeepPendingText Keep;
      S = B->CairoSurface();
    }
    if (!S) return T;
    text::FlushPendingText(S, &Touch);
    T.Bits = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(S));
    T.Width = B->Width();
    T.Height = B->Height();
  }
  return T;
}

namespace {

// A hatch brush as its repeating 8 x 8 tile: the colour of each pixel and
// whether it is painted at all (the gaps of a transparent background are not).
// A row of the tile lists the columns it paints, so a sparse hatch over a
// transparent background costs its lines, not its area.
struct THatchTile {
  uint32_t Color[8][8];
  uint8_t Column[8][8];
  uint8_t Count[8] = {};
  explicit THatchTile(const TPaintSpec& P) {
    for (Integer Y = 0; Y < 8; ++Y)
      for (Integer X = 0; X < 8; ++X) {
        uint32_t C = 0;
        // The tile's pixel (X, Y) is the one at Origin + (X, Y).
        if (!P.At(P.Origin.X + X, P.Origin.Y + Y, C)) continue;
        Column[Y][Count[Y]] = uint8_t(X);
        Color[Y][Count[Y]++] = C | 0xFF000000u;
      }
  }
};

// Paints the rows Y1..Y2, columns X1..X2 of the target.
void PaintSpan(const TRaster::TTarget& T, const TPaintSpec& P, Integer Y1, Integer Y2, Integer X1, Integer X2,
               const THatchTile* Tile = nullptr) {
  const bool Plain = !P.Pattern && P.Hatch < 0 && !P.Checker;
  if (Plain && P.Rop2 == R2_COPYPEN && X1 < X2 && Y1 < Y2 &&
      pixman_fill(T.Bits, T.Width, 32, X1, Y1, X2 - X1, Y2 - Y1, P.Color | 0xFF000000u))
    return;
  for (Integer Y = Y1; Y < Y2; ++Y) {
    uint32_t* Row = &T.At(0, Y);
    if (Plain && P.Rop2 == R2_COPYPEN) {
      std::fill(Row + X1, Row + X2, P.Color | 0xFF000000u);
      continue;
    }
    if (Tile) {
      const Integer TY = (Y - P.Origin.Y) & 7, N = Tile->Count[TY];
      const uint32_t* C = Tile->Color[TY];
      const uint8_t* Col = Tile->Column[TY];
      // From the tile's start at or before X1, eight pixels a step.
      for (Integer X0 = X1 - ((X1 - P.Origin.X) & 7); X0 < X2; X0 += 8)
        for (Integer I = 0; I < N; ++I) {
          const Integer X = X0 + Col[I];
          if (X >= X1 && X < X2) Row[X] = C[I];
        }
      continue;
    }
    for (Integer X = X1; X < X2; ++X) {
      uint32_t C;
      if (P.At(X, Y, C)) Row[X] = P.Checker ? (Row[X] ^ (C & 0xFFFFFF)) | 0xFF000000u : Rop2(P.Rop2, C, Row[X]);
    }
  }
}

// Color over D with coverage A (1..254), as Cairo blends a text's glyphs
// onto pixels: per channel C * A / 255 + D * (255 - A) / 255, each part
// rounded to nearest, alpha likewise, so texts look the same whichever way
// they are drawn.
inline uint32_t BlendPixel(uint32_t Color, uint32_t D, uint32_t A) {
  const uint32_t Inv = 255 - A;
  // X / 255 rounded, for the two channels in the halves of the word.
  auto Div255 = [](uint32_t X) {
    X += 0x00800080u;
    return ((X + ((X >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  };
  auto Saturate = [](uint32_t V) { return std::min<uint32_t>(V, 0xFF); };
  const uint32_t RB = Div255((Color & 0x00FF00FFu) * A) + Div255((D & 0x00FF00FFu) * Inv);
  const uint32_t G = Div255(((Color >> 8) & 0xFFu) * A) + Div255(((D >> 8) & 0xFFu) * Inv);
  const uint32_t Alpha = A + Div255((D >> 24) * Inv);
  return (Saturate(Alpha) << 24) | (Saturate(RB >> 16) << 16) | (Saturate(G) << 8) | Saturate(RB & 0xFFFF);
}

// A premultiplied pixel S (alpha 1..254) over D: per channel
// S + D * (255 - alpha) / 255, the second part rounded to nearest, capped at
// 255.
inline uint32_t PremultipliedOver(uint32_t S, uint32_t D) {
  const uint32_t A = S >> 24, Inv = 255 - A;
  auto Div255 = [](uint32_t X) {
    X += 0x00800080u;
    return ((X + ((X >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  };
  auto Saturate = [](uint32_t V) { return std::min<uint32_t>(V, 0xFF); };
  const uint32_t AG = ((S >> 8) & 0x00FF00FFu) + Div255(((D >> 8) & 0x00FF00FFu) * Inv);
  const uint32_t RB = (S & 0x00FF00FFu) + Div255((D & 0x00FF00FFu) * Inv);
  return (Saturate(AG >> 16) << 24) | (Saturate(RB >> 16) << 16) | (Saturate(AG & 0xFFFF) << 8) | Saturate(RB & 0xFFFF);
}

// One row of a coverage mask over N pixels. Most of a text's box is empty:
// it is skipped eight mask bytes at a time.
void BlendRow(uint32_t* D, const uint8_t* M, Integer N, uint32_t Color) {
  const uint32_t Solid = Color | 0xFF000000u;
  Integer I = 0;
  while (I < N) {
    if (I + 8 <= N) {
      uint64_t Eight;
      std::memcpy(&Eight, M + I, sizeof Eight);
      if (Eight == 0) {
        I += 8;
        continue;
      }
    }
    const uint32_t A = M[I];
    if (A == 255)
      D[I] = Solid;
    else if (A)
      D[I] = BlendPixel(Color, D[I], A);
    ++I;
  }
}

}  // namespace

void TRaster::PaintRegion(TDeviceContext& DC, const TClipRegion& Region, const TPaintSpec& P) {
  if (Region.IsEmpty()) return;
  TTarget T = Target(DC, Region.Bounds());
  if (!T.Bits) return;
  // A clip rectangle around the whole region leaves it as it is.
  const TClipRegion& Clip = DC.EffectiveClip();
  TRect Both;
  const bool Inside = Clip.Kind() == SIMPLEREGION && IntersectRect(Both, Clip.Bounds(), Region.Bounds()) &&
                      Both == Region.Bounds();
  TClipRegion Cut;
  if (!Inside) Cut = Region * Clip;
  const TClipRegion& R = Inside ? Region : Cut;
  std::optional<THatchTile> Tile;
  if (P.Hatch >= 0 && !P.Pattern && P.Rop2 == R2_COPYPEN) Tile.emplace(P);
  const THatchTile* TP = Tile ? &*Tile : nullptr;
  R.ForEachRect([&](Integer Y1, Integer Y2, Integer X1, Integer X2) { PaintSpan(T, P, Y1, Y2, X1, X2, TP); });
}

void TRaster::PaintRect(TDeviceContext& DC, const TRect& R, const TPaintSpec& P, const TRect* Limit) {
  TRect Area = R;
  if (Area.IsEmpty() || (Limit && !IntersectRect(Area, Area, *Limit))) return;
  TTarget T = Target(DC, Area);
  if (!T.Bits) return;
  std::optional<THatchTile> Tile;
  if (P.Hatch >= 0 && !P.Pattern && P.Rop2 == R2_COPYPEN) Tile.emplace(P);
  const THatchTile* TP = Tile ? &*Tile : nullptr;
  ForEachClipped(DC, Area, [&](Integer Y1, Integer Y2, Integer X1, Integer X2) { PaintSpan(T, P, Y1, Y2, X1, X2, TP); });
}

void TRaster::PaintMask(TDeviceContext& DC, Integer X0, Integer Y0, Integer W, Integer H,
                        const uint8_t* Mask, Integer MaskStride, uint32_t Color, const TRect* Limit) {
  TRect Area = Bounds(X0, Y0, W, H);
  if (Area.IsEmpty() || (Limit && !IntersectRect(Area, Area, *Limit))) return;
  TTarget T = Target(DC, Area);
  if (!T.Bits) return;
  ForEachClipped(DC, Area, [&](Integer Y1, Integer Y2, Integer X1, Integer X2) {
    for (Integer Y = Y1; Y < Y2; ++Y)
      BlendRow(&T.At(X1, Y), Mask + size_t(Y - Y0) * MaskStride + (X1 - X0), X2 - X1, Color);
  });
}

// ---------------------------------------------------------------------------
// Lines and shapes
// ---------------------------------------------------------------------------
namespace {

struct TLinePlotter {
  TDeviceContext& DC;
  TRaster::TTarget T;
  const TClipRegion& Clip;
  uint32_t Color, Bk;
  bool BkOpaque;
  Integer Rop;
  const std::vector<Integer>& Dash;
  Integer& StylePos;
  // A clip of one rectangle (most are) is tested against its bounds.
  bool OneRect = Clip.Bands().size() == 1 && Clip.Bands()[0].Spans.size() == 1;
  TRect Box = Clip.Bounds();

  Integer DashTotal() const {
    Integer Total = 0;
    for (Integer D : Dash) Total += D;
    return Total;
  }

  void Plot(Integer X, Integer Y) {
    uint32_t C = Color;
    if (!Dash.empty()) {
      Integer Total = DashTotal();
      Integer Pos = StylePos % Total;
      StylePos = (Pos + 1) % Total;
      size_t I = 0;
      while (Pos >= Dash[I]) Pos -= Dash[I++];
      if (I % 2) {
        if (!BkOpaque) return;
        C = Bk;
      }
    }
    if (!T.Bits || !(OneRect ? X >= Box.Left && X < Box.Right && Y >= Box.Top && Y < Box.Bottom : Clip.Contains(X, Y)))
      return;
    uint32_t& D = T.At(X, Y);
    D = Rop2(Rop, C, D);
  }

  // The dash pattern moves on as if Count pixels were plotted.
  void Skip(Int64 Count) {
    if (Dash.empty() || Count <= 0) return;
    Integer Total = DashTotal();
    StylePos = Integer((Int64(StylePos % Total) + Count % Total) % Total);
  }

  // From A towards B, B itself excluded. Only the steps whose major
  // coordinate lies within the clip's bounds are walked: the walk starts
  // at the first of them with the state the whole walk would have there.
  void Line(TPoint A, TPoint B) {
    const Int64 DX = std::abs(Int64(B.X) - A.X), DY = std::abs(Int64(B.Y) - A.Y);
    const bool XMajor = DX >= DY;
    const Int64 Major = XMajor ? DX : DY, Minor = XMajor ? DY : DX;
    const Int64 SM = (XMajor ? A.X < B.X : A.Y < B.Y) ? 1 : -1, SN = (XMajor ? A.Y < B.Y : A.X < B.X) ? 1 : -1;
    const Int64 M0 = XMajor ? A.X : A.Y, N0 = XMajor ? A.Y : A.X;
    Int64 First = Major, Last = -1;  // steps to walk, inclusive
    if (T.Bits && !Clip.IsEmpty()) {
      const TRect Box = Clip.Bounds();
      const Int64 Lo = XMajor ? Box.Left : Box.Top, Hi = (XMajor ? Box.Right : Box.Bottom) - 1;
      First = std::max<Int64>(0, SM > 0 ? Lo - M0 : M0 - Hi);
      Last = std::min<Int64>(Major - 1, SM > 0 ? Hi - M0 : M0 - Lo);
    }
    if (First > Last) {
      Skip(Major);
      return;
    }
    Skip(First);
    // After I steps the minor coordinate moved K times, K the least with
    // Major / 2 - I * Minor + K * Major >= 0.
    const __int128 Owed = __int128(First) * Minor - Major / 2;
    const Int64 K = Owed <= 0 ? 0 : Int64((Owed + Major - 1) / Major);
    Int64 Err = Int64(Major / 2 - __int128(First) * Minor + __int128(K) * Major);
    Int64 M = M0 + SM * First, N = N0 + SN * K;
    for (Int64 I = First; I <= Last; ++I) {
      if (XMajor) Plot(Integer(M), Integer(N));
      else Plot(Integer(N), Integer(M));
      M += SM;
      Err -= Minor;
      if (Err < 0) {
        N += SN;
        Err += Major;
      }
    }
    Skip(Major - 1 - Last);
  }
};

}  // namespace

struct TShapeDrawer {
  TDeviceContext& DC;

  bool Thin() const { return DC.Pen().Width <= 1; }
  // Where shape building stops: a little beyond the clip, so clipped-away
  // parts of huge shapes (or of the band a wide pen draws) cost nothing. The
  // margin keeps the cut edge of a shape outside the clip, where the border
  // taken of a thin-pen shape never shows.
  TRect Limit() const {
    TRect B = TRaster::Clip(DC).Bounds();
    return Inflated(B, 2);
  }
  bool NoPen() const { return DC.Pen().Style == psClear; }

  // Touch, when given, holds every pixel the lines drawn will write.
  TLinePlotter Plotter(const TRect* Touch = nullptr) {
    const TPenData& P = DC.Pen();
    static const std::vector<Integer> Solid;
    const std::vector<Integer>& Dash = P.Width <= 1 ? DashPattern(P.Style) : Solid;
    return TLinePlotter{DC, Touch ? TRaster::Target(DC, *Touch) : TRaster::Target(DC), TRaster::Clip(DC), ColorToPixel(P.Color),
                        ColorToPixel(DC.BkColor()), DC.BkMode() == OPAQUE, DC.ROP2(), Dash, StylePos()};
  }
  Integer& StylePos();

  void PaintPen(const TClipRegion& R) {
    TRaster::PaintRegion(DC, R, TRaster::SolidPaint(DC.Pen().Color, DC.ROP2()));
  }
  void PaintBrush(const TClipRegion& R) {
    if (DC.Brush().Style == bsClear && !DC.Brush().Pattern) return;
    TRaster::PaintRegion(DC, R, TRaster::BrushPaint(DC, DC.Brush(), DC.ROP2()));
  }

  // A polyline in bitmap pixels with the pen.
  void Polyline(const std::vector<TPoint>& P, bool Closed) {
    if (NoPen() || P.empty()) return;
    if (!Thin()) {
      if (StrokeWide(DC, P, Closed)) return;
      // Painted as it is (no border is taken of it): the clip's bounds are enough.
      TRect L = Inflated(TRaster::Clip(DC).Bounds(), 2);
      PaintPen(ThickPolyline(P, DC.Pen().Width, Closed, &L));
      return;
    }
    // Thin lines plot pixels between their end points, both included.
    TRect Touch(P[0].X, P[0].Y, P[0].X + 1, P[0].Y + 1);
    for (const TPoint& Q : P)
      Touch = TRect(std::min(Touch.Left, Q.X), std::min(Touch.Top, Q.Y), std::max(Touch.Right, Q.X + 1),
                    std::max(Touch.Bottom, Q.Y + 1));
    TLinePlotter L = Plotter(&Touch);
    for (size_t I = 0; I + 1 < P.size(); ++I) L.Line(P[I], P[I + 1]);
    if (Closed && P.size() > 1) L.Line(P.back(), P.front());
  }

  // A closed shape given by its region maker over a pixel rectangle. Trace
  // gives the outline for styled pens (null: drawn solid).
  template <class Make>
  void Closed(const TRect& PR, Make&& MakeShape, std::vector<TPoint> (*Trace)(const TRect&)) {
    TRect L = Limit();
    auto MakeRegion = [&](const TRect& Q) { return MakeShape(Q, &L); };
    if (NoPen()) {
      PaintBrush(MakeRegion(TRect(PR.Left, PR.Top, PR.Right - 1, PR.Bottom - 1)));
      return;
    }
    Integer W = DC.Pen().Width;
    if (W <= 1) {
      TClipRegion Shape = MakeRegion(PR);
      TClipRegion Edge = Border(Shape);
      PaintBrush(Shape - Edge);
      // An empty figure has no outline, in a styled pen as in a solid one.
      if (Trace && !DashPattern(DC.Pen().Style).empty()) {
        if (!PR.IsEmpty()) Polyline(Trace(PR), true);
      } else {
        PaintPen(Edge);
      }
      return;
    }
    // Nor in a wide pen: a rubber band started where it ends leaves no dot.
    if (PR.IsEmpty()) return;
    TRect Outer = DC.Pen().Style == psInsideFrame ? PR : Inflated(PR, (W - 1) / 2);
    TClipRegion O = MakeRegion(Outer), I = MakeRegion(Inflated(Outer, -W));
    PaintBrush(I);
    PaintPen(O - I);
  }
};

Integer& TShapeDrawer::StylePos() { return TRaster::StylePos(DC); }

// ---------------------------------------------------------------------------
// TDeviceContext
// ---------------------------------------------------------------------------
TDeviceContext::TDeviceContext() {
  std::lock_guard<std::mutex> G(HandleLock);
  FHandle = reinterpret_cast<HDC>(NextHandle);
  NextHandle += 4;
  HandleTable()[reinterpret_cast<uintptr_t>(FHandle)] = this;
}

TDeviceContext::~TDeviceContext() {
  SelectBitmap(nullptr);
  std::lock_guard<std::mutex> G(HandleLock);
  HandleTable().erase(reinterpret_cast<uintptr_t>(FHandle));
}

TDeviceContext* TDeviceContext::FromHandle(HDC DC) {
  std::lock_guard<std::mutex> G(HandleLock);
  auto It = HandleTable().find(reinterpret_cast<uintptr_t>(DC));
  return It == HandleTable().end() ? nullptr : It->second;
}

void TDeviceContext::SelectBitmap(TBitmap* Bitmap) {
  if (Bitmap == FBitmap) return;
  if (FBitmap) std::erase(FBitmap->FContexts, this);
  FBitmap = Bitmap;
  if (FBitmap) FBitmap->FContexts.push_back(this);
  InvalidateClip();
}

void TDeviceContext::SetDeviceOrigin(const TPoint& P) {
  FDeviceOrigin = P;
  InvalidateClip();
}

void TDeviceContext::SetSystemClip(const TClipRegion* Region) {
  FHasSystemClip = Region != nullptr;
  FSystemClip = Region ? *Region : TClipRegion();
  InvalidateClip();
}

Integer TDeviceContext::SetROP2(Integer Mode) {
  Integer Old = FState.Rop2;
  if (Mode >= R2_BLACK && Mode <= R2_WHITE) FState.Rop2 = Mode;
  return Old;
}
Integer TDeviceContext::SetBkMode(Integer Mode) {
  Integer Old = FState.BkMode;
  if (Mode == TRANSPARENT || Mode == OPAQUE) FState.BkMode = Mode;
  return Old;
}
TColor TDeviceContext::SetBkColor(TColor C) { return std::exchange(FState.BkColor, C); }
TColor TDeviceContext::SetTextColor(TColor C) { return std::exchange(FState.TextColor, C); }
Cardinal TDeviceContext::SetTextAlign(Cardinal A) { return std::exchange(FState.TextAlign, A); }
TPoint TDeviceContext::SetBrushOrigin(const TPoint& P) { return std::exchange(FState.BrushOrigin, P); }
Integer TDeviceContext::SetPolyFillMode(Integer Mode) {
  Integer Old = FState.PolyFillMode;
  if (Mode == ALTERNATE || Mode == WINDING) FState.PolyFillMode = Mode;
  return Old;
}
TPoint TDeviceContext::SetWindowOrg(const TPoint& P) { return std::exchange(FState.WindowOrg, P); }
TPoint TDeviceContext::SetViewportOrg(const TPoint& P) { return std::exchange(FState.ViewportOrg, P); }

TPoint TDeviceContext::LogicalToDevice(const TPoint& P) const {
  return P - FState.WindowOrg + FState.ViewportOrg;
}
TPoint TDeviceContext::DeviceToLogical(const TPoint& P) const {
  return P + FState.WindowOrg - FState.ViewportOrg;
}
TRect TDeviceContext::LogicalToDevice(const TRect& R) const {
  return TRect(LogicalToDevice(R.TopLeft()), LogicalToDevice(R.BottomRight()));
}
TPoint TDeviceContext::ToPixels(const TPoint& P) const {
  // Kept well inside the integer range so extents never overflow.
  constexpr Int64 Lim = Int64(1) << 28;
  Int64 X = Int64(P.X) - FState.WindowOrg.X + FState.ViewportOrg.X + FDeviceOrigin.X;
  Int64 Y = Int64(P.Y) - FState.WindowOrg.Y + FState.ViewportOrg.Y + FDeviceOrigin.Y;
  return TPoint(Integer(std::clamp(X, -Lim, Lim)), Integer(std::clamp(Y, -Lim, Lim)));
}
TRect TDeviceContext::ToPixels(const TRect& R) const {
  return TRect(ToPixels(R.TopLeft()), ToPixels(R.BottomRight()));
}

const TClipRegion& TDeviceContext::EffectiveClip() const {
  if (FClipValid) return FClipCache;
  TRect Bounds;
  if (FBitmap)
    Bounds = TRect(0, 0, FBitmap->Width(), FBitmap->Height());
  else if (FRecorder)
    Bounds = TRect(-(1 << 28), -(1 << 28), 1 << 28, 1 << 28);
  TClipRegion R(Bounds);
  if (FHasSystemClip) R = R * FSystemClip;
  if (FState.HasClip) R = R * Shifted(FState.Clip, FDeviceOrigin.X, FDeviceOrigin.Y);
  FClipCache = std::move(R);
  FClipValid = true;
  return FClipCache;
}

TClipRegion TDeviceContext::ClipRegionOrBounds() const {
  if (FState.HasClip) return FState.Clip;
  return Shifted(EffectiveClip(), -FDeviceOrigin.X, -FDeviceOrigin.Y);
}

bool TDeviceContext::GetClipRegion(TClipRegion& Region) const {
  if (!FState.HasClip) return false;
  Region = FState.Clip;
  return true;
}

void TDeviceContext::SelectClipRegion(const TClipRegion* DeviceRegion) {
  FState.HasClip = DeviceRegion != nullptr;
  FState.Clip = DeviceRegion ? *DeviceRegion : TClipRegion();
  InvalidateClip();
}

Integer TDeviceContext::IntersectClipRegion(const TClipRegion& DeviceRegion) {
  TClipRegion R = FState.HasClip ? FState.Clip * DeviceRegion : DeviceRegion;
  SelectClipRegion(&R);
  return EffectiveClip().Kind();
}

Integer TDeviceContext::IntersectClipRect(const TRect& LogicalRect) {
  return IntersectClipRegion(TClipRegion(Normalised(LogicalToDevice(LogicalRect))));
}

Integer TDeviceContext::ExcludeClipRect(const TRect& LogicalRect) {
  TClipRegion R = ClipRegionOrBounds() - TClipRegion(Normalised(LogicalToDevice(LogicalRect)));
  SelectClipRegion(&R);
  return EffectiveClip().Kind();
}

Integer TDeviceContext::OffsetClipRegion(Integer DX, Integer DY) {
  if (FState.HasClip) {
    FState.Clip.Offset(DX, DY);
    InvalidateClip();
  }
  return EffectiveClip().Kind();
}

TRect TDeviceContext::ClipBox() const {
  TRect B = EffectiveClip().Bounds();
  OffsetRect(B, -FDeviceOrigin.X, -FDeviceOrigin.Y);
  return TRect(DeviceToLogical(B.TopLeft()), DeviceToLogical(B.BottomRight()));
}

bool TDeviceContext::PtVisible(const TPoint& P) const {
  TPoint Q = ToPixels(P);
  return EffectiveClip().Contains(Q);
}

Integer TDeviceContext::Save() {
  FSaved.push_back(FState);
  return Integer(FSaved.size());
}

bool TDeviceContext::Restore(Integer Level) {
  Integer N = Integer(FSaved.size());
  if (Level < 0) Level = N + 1 + Level;
  if (Level < 1 || Level > N) return false;
  FState = FSaved[size_t(Level - 1)];
  FSaved.resize(size_t(Level - 1));
  InvalidateClip();
  return true;
}

void TDeviceContext::MoveTo(Integer X, Integer Y) {
  FState.CurrentPos = TPoint(X, Y);
  FStylePos = 0;
}

// ---------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------
void TDeviceContext::Record(TMetafileOp&& Op) {
  TMetafileRecord& M = *FRecorder;
  if (!M.LastState || M.LastState->Pen != FState.Pen || !(M.LastState->Brush == FState.Brush) ||
      M.LastState->Font != FState.Font || M.LastState->Rop2 != FState.Rop2 ||
      M.LastState->BkMode != FState.BkMode || M.LastState->BkColor != FState.BkColor ||
      M.LastState->TextColor != FState.TextColor || M.LastState->TextAlign != FState.TextAlign ||
      M.LastState->BrushOrigin != FState.BrushOrigin || M.LastState->PolyFillMode != FState.PolyFillMode ||
      M.LastState->HasClip != FState.HasClip || M.LastState->Clip != FState.Clip) {
    auto S = std::make_shared<TState>(FState);
    S->WindowOrg = S->ViewportOrg = S->CurrentPos = TPoint();
    M.LastState = S;
    TMetafileOp StateOp;
    StateOp.Code = moState;
    StateOp.State = S;
    M.Ops.push_back(std::move(StateOp));
  }
  M.Ops.push_back(std::move(Op));
}

namespace {
// Device-coordinate values of points and rectangles for a record.
void PushPoint(std::vector<Integer>& V, const TPoint& P) { V.insert(V.end(), {P.X, P.Y}); }
void PushRect(std::vector<Integer>& V, const TRect& R) { V.insert(V.end(), {R.Left, R.Top, R.Right, R.Bottom}); }
void Extend(TMetafileRecord& M, TRect R, Integer Pad) {
  R = Inflated(Normalised(R), Pad);
  UnionRect(M.Extent, M.Extent, R);
}
}  // namespace

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
namespace {
void ClipLineToPixels(const TPoint& Origin, const TPoint& From, const TPoint& To, TPoint& A, TPoint& B) {
  // The same box ToPixels keeps each point in, but the line is cut where it
  // leaves the box, so it keeps its slope (clamping each end on its own
  // would bend a line whose ends lie far outside). A line wholly outside
  // the box keeps the clamped ends.
  constexpr double Lim = double(Int64(1) << 28);
  // Origin is where the logical origin lands in pixels.
  const double OX = Origin.X, OY = Origin.Y;
  const double X0 = From.X + OX, Y0 = From.Y + OY, DX = double(To.X) - From.X, DY = double(To.Y) - From.Y;
  double T0 = 0, T1 = 1;
  auto Cut = [&](double P, double Q) {  // keeps the part where P * t <= Q
    if (P == 0) return Q >= 0;
    const double R = Q / P;
    if (P < 0) {
      if (R > T1) return false;
      T0 = std::max(T0, R);
    } else {
      if (R < T0) return false;
      T1 = std::min(T1, R);
    }
    return true;
  };
  if (!(Cut(-DX, X0 + Lim) && Cut(DX, Lim - X0) && Cut(-DY, Y0 + Lim) && Cut(DY, Lim - Y0))) return;
  auto At = [&](double T) {
    return TPoint(Integer(std::clamp(Int64(std::llround(X0 + T * DX)), -(Int64(1) << 28), Int64(1) << 28)),
                  Integer(std::clamp(Int64(std::llround(Y0 + T * DY)), -(Int64(1) << 28), Int64(1) << 28)));
  };
  if (T0 > 0) A = At(T0);
  if (T1 < 1) B = At(T1);
}
}  // namespace

void TDeviceContext::LineTo(Integer X, Integer Y) {
  TPoint From = FState.CurrentPos, To(X, Y);
  FState.CurrentPos = To;
  if (FRecorder) {
    TMetafileOp Op{moPolyline};
    Op.Ints = {2};
    PushPoint(Op.Ints, LogicalToDevice(From));
    PushPoint(Op.Ints, LogicalToDevice(To));
    Extend(*FRecorder, TRect(LogicalToDevice(From), LogicalToDevice(To)), FState.Pen.Width);
    Record(std::move(Op));
    return;
  }
  TShapeDrawer S{*this};
  if (S.NoPen()) return;
  TPoint A = ToPixels(From), B = ToPixels(To);
  ClipLineToPixels(ToPixels(TPoint()), From, To, A, B);
  if (!S.Thin()) {
    if (StrokeWide(*this, {A, B}, false)) return;
    TRect L = S.Limit();
    S.PaintPen(ThickPolyline({A, B}, FState.Pen.Width, false, &L));
    return;
  }
  // A thin line plots pixels between its end points, both included.
  const TRect Touch(std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X) + 1, std::max(A.Y, B.Y) + 1);
  TLinePlotter L = S.Plotter(&Touch);
  L.Line(A, B);
}


namespace {
void RecordPoints(TDeviceContext& DC, uint16_t Code, const TPoint* P, size_t N) {
  TMetafileOp Op{Code};
  Op.Ints.push_back(Integer(N));
  // The bounds of the points, as LineTo takes them (a two-point polyline and
  // a line record the same op and must have the same bounds).
  TRect B;
  for (size_t I = 0; I < N; ++I) {
    TPoint D = DC.LogicalToDevice(P[I]);
    PushPoint(Op.Ints, D);
    B = I == 0 ? TRect(D, D)
               : TRect(std::min(B.Left, D.X), std::min(B.Top, D.Y), std::max(B.Right, D.X), std::max(B.Bottom, D.Y));
  }
  if (N) Extend(*DC.Recorder(), B, DC.Pen().Width);
  TRaster::Record(DC, std::move(Op));
}
}  // namespace

void TDeviceContext::Polyline(const TPoint* Points, size_t Count) {
  if (Count < 2) return;
  if (FRecorder) return RecordPoints(*this, moPolyline, Points, Count);
  std::vector<TPoint> P(Count);
  for (size_t I = 0; I < Count; ++I) P[I] = ToPixels(Points[I]);
  FStylePos = 0;
  TShapeDrawer{*this}.Polyline(P, false);
}

void TDeviceContext::Polygon(const TPoint* Points, size_t Count) {
  if (Count < 2) return;
  if (FRecorder) return RecordPoints(*this, moPolygon, Points, Count);
  std::vector<TPoint> P(Count);
  for (size_t I = 0; I < Count; ++I) P[I] = ToPixels(Points[I]);
  TShapeDrawer S{*this};
  TRect L = S.Limit();
  S.PaintBrush(TClipRegion::Polygon(P.data(), P.size(), FState.PolyFillMode, &L));
  FStylePos = 0;
  S.Polyline(P, true);
}

void TDeviceContext::PolyBezier(const TPoint* Points, size_t Count) {
  if (Count < 4) return;
  if (FRecorder) return RecordPoints(*this, moPolyBezier, Points, Count);
  std::vector<TPoint> P(Count);
  for (size_t I = 0; I < Count; ++I) P[I] = ToPixels(Points[I]);
  FStylePos = 0;
  TShapeDrawer{*this}.Polyline(FlattenBezier(P.data(), P.size()), false);
}

namespace {
std::vector<TPoint> RectTrace(const TRect& R) {
  return {{R.Left, R.Top}, {R.Right - 1, R.Top}, {R.Right - 1, R.Bottom - 1}, {R.Left, R.Bottom - 1}};
}
bool RecordShape(TDeviceContext& DC, uint16_t Code, const TRect& R, std::initializer_list<Integer> Extra) {
  if (!DC.Recorder()) return false;
  TMetafileOp Op{Code};
  PushRect(Op.Ints, DC.LogicalToDevice(R));
  Op.Ints.insert(Op.Ints.end(), Extra);
  Extend(*DC.Recorder(), DC.LogicalToDevice(R), DC.Pen().Width);
  TRaster::Record(DC, std::move(Op));
  return true;
}
}  // namespace

void TDeviceContext::Rectangle(const TRect& R) {
  if (RecordShape(*this, moRectangle, R, {})) return;
  FStylePos = 0;
  TShapeDrawer{*this}.Closed(
      Normalised(ToPixels(R)), [](const TRect& Q, const TRect*) { return TClipRegion(Q); }, RectTrace);
}

void TDeviceContext::RoundRect(const TRect& R, Integer CW, Integer CH) {
  if (RecordShape(*this, moRoundRect, R, {CW, CH})) return;
  FStylePos = 0;
  TShapeDrawer{*this}.Closed(
      Normalised(ToPixels(R)), [&](const TRect& Q, const TRect* L) { return TClipRegion::RoundRect(Q, CW, CH, L); },
      nullptr);
}

void TDeviceContext::Ellipse(const TRect& R) {
  if (RecordShape(*this, moEllipse, R, {})) return;
  FStylePos = 0;
  TShapeDrawer{*this}.Closed(
      Normalised(ToPixels(R)), [](const TRect& Q, const TRect* L) { return TClipRegion::Ellipse(Q, L); },
      EllipseTrace);
}

namespace {
enum TArcKind { akArc, akChord, akPie };

void DrawArc(TDeviceContext& DC, TArcKind Kind, const TRect& PR, TPoint S, TPoint E) {
  TShapeDrawer D{DC};
  if (PR.IsEmpty()) return;
  double CX = (PR.Left + PR.Right) / 2.0, CY = (PR.Top + PR.Bottom) / 2.0;
  double RX = PR.Width() / 2.0, RY = PR.Height() / 2.0;
  double A0 = AngleOf(CX, CY, S.X, S.Y), A1 = AngleOf(CX, CY, E.X, E.Y);
  double Span = Sweep(A0, A1);
  auto InSweep = [&](double X, double Y) {
    if (std::abs(X - CX) < 1e-9 && std::abs(Y - CY) < 1e-9) return true;
    return std::fmod(AngleOf(CX, CY, X, Y) - A0 + 4 * M_PI, 2 * M_PI) <= Span + 1e-9;
  };
  auto Radius = [&](double A) {
    double C = std::cos(A), Sn = std::sin(A);
    return 1 / std::sqrt(C * C / (RX * RX) + Sn * Sn / (RY * RY));
  };
  // Where a radial meets the ellipse, as a pixel just inside it.
  auto OnEllipse = [&](double A) {
    double T = Radius(A) - 0.5;
    return TPoint(Integer(std::floor(CX + T * std::cos(A) + 1e-9)), Integer(std::floor(CY - T * std::sin(A) + 1e-9)));
  };
  TPoint P0 = OnEllipse(A0), P1 = OnEllipse(A0 + Span);
  TPoint Centre(Integer(std::floor(CX)), Integer(std::floor(CY)));
  double MA = A0 + Span / 2;
  double MX = CX + Radius(MA) * std::cos(MA), MY = CY - Radius(MA) * std::sin(MA);
  // Side of the chord P0-P1 that holds the arc's middle.
  auto ChordSide = [&](double X, double Y) {
    double X0 = P0.X + 0.5, Y0 = P0.Y + 0.5, X1 = P1.X + 0.5, Y1 = P1.Y + 0.5;
    double Ref = (X1 - X0) * (MY - Y0) - (Y1 - Y0) * (MX - X0);
    double V = (X1 - X0) * (Y - Y0) - (Y1 - Y0) * (X - X0);
    return Ref >= 0 ? V >= -1e-9 : V <= 1e-9;
  };
  TRect Lim = D.Limit(), Area;
  IntersectRect(Area, Inflated(PR, DC.Pen().Width), Lim);
  TClipRegion Part = Kind == akChord ? RegionWhere(Area, ChordSide) : RegionWhere(Area, InSweep);
  TClipRegion Whole = TClipRegion::Ellipse(PR, &Lim);
  Integer W = DC.Pen().Width;
  TClipRegion Edge, Inside;
  if (W <= 1) {
    Edge = Border(Whole);
    Inside = Whole - Edge;
  } else {
    TRect Outer = DC.Pen().Style == psInsideFrame ? PR : Inflated(PR, (W - 1) / 2);
    TClipRegion O = TClipRegion::Ellipse(Outer, &Lim);
    Inside = TClipRegion::Ellipse(Inflated(Outer, -W), &Lim);
    Edge = O - Inside;
  }
  if (Kind != akArc) D.PaintBrush(Inside * Part);
  if (D.NoPen()) return;
  TClipRegion ArcPart = Edge * RegionWhere(Area, InSweep);
  if (Kind == akArc) {
    D.PaintPen(ArcPart);
    return;
  }
  std::vector<TPoint> Lines = Kind == akPie ? std::vector<TPoint>{P1, Centre, P0} : std::vector<TPoint>{P1, P0};
  TClipRegion LineRgn;
  if (W <= 1) {
    for (size_t I = 0; I + 1 < Lines.size(); ++I) {
      // Collect the line's pixels so the arc and lines are painted once.
      TPoint A = Lines[I], B = Lines[I + 1];
      Integer DX = std::abs(B.X - A.X), DY = std::abs(B.Y - A.Y), SX = A.X < B.X ? 1 : -1, SY = A.Y < B.Y ? 1 : -1;
      Integer X = A.X, Y = A.Y, Err = DX - DY;
      std::vector<TRect> Px;
      for (;;) {
        if (Lim.Contains(TPoint(X, Y))) Px.emplace_back(X, Y, X + 1, Y + 1);
        if (X == B.X && Y == B.Y) break;
        Integer E2 = 2 * Err;
        if (E2 > -DY) {
          Err -= DY;
          X += SX;
        }
        if (E2 < DX) {
          Err += DX;
          Y += SY;
        }
      }
      LineRgn = LineRgn + TClipRegion::FromRects(Px);
    }
  } else {
    LineRgn = ThickPolyline(Lines, W, false, &Lim);
  }
  D.PaintPen(ArcPart + LineRgn);
}
}  // namespace

void TDeviceContext::Arc(const TRect& R, const TPoint& Start, const TPoint& End) {
  if (RecordShape(*this, moArc, R, {LogicalToDevice(Start).X, LogicalToDevice(Start).Y, LogicalToDevice(End).X, LogicalToDevice(End).Y})) return;
  DrawArc(*this, akArc, Normalised(ToPixels(R)), ToPixels(Start), ToPixels(End));
}

void TDeviceContext::Chord(const TRect& R, const TPoint& Start, const TPoint& End) {
  if (RecordShape(*this, moChord, R, {LogicalToDevice(Start).X, LogicalToDevice(Start).Y, LogicalToDevice(End).X, LogicalToDevice(End).Y})) return;
  DrawArc(*this, akChord, Normalised(ToPixels(R)), ToPixels(Start), ToPixels(End));
}

void TDeviceContext::Pie(const TRect& R, const TPoint& Start, const TPoint& End) {
  if (RecordShape(*this, moPie, R, {LogicalToDevice(Start).X, LogicalToDevice(Start).Y, LogicalToDevice(End).X, LogicalToDevice(End).Y})) return;
  DrawArc(*this, akPie, Normalised(ToPixels(R)), ToPixels(Start), ToPixels(End));
}

namespace {
bool RecordBrushRect(TDeviceContext& DC, uint16_t Code, const TRect& R, const TBrushData& B) {
  if (!DC.Recorder()) return false;
  TMetafileOp Op{Code};
  PushRect(Op.Ints, DC.LogicalToDevice(R));
  Op.Brush = B;
  Extend(*DC.Recorder(), DC.LogicalToDevice(R), 0);
  TRaster::Record(DC, std::move(Op));
  return true;
}
}  // namespace

void TDeviceContext::FillRect(const TRect& R, const TBrushData& B) {
  if (RecordBrushRect(*this, moFillRect, R, B)) return;
  if (B.Style == bsClear && !B.Pattern) return;
  TRaster::PaintRect(*this, Normalised(ToPixels(R)), TRaster::BrushPaint(*this, B, R2_COPYPEN));
}

void TDeviceContext::FrameRect(const TRect& R, const TBrushData& B) {
  if (RecordBrushRect(*this, moFrameRect, R, B)) return;
  if (B.Style == bsClear && !B.Pattern) return;
  TRect P = Normalised(ToPixels(R));
  TClipRegion Frame = TClipRegion(P) - TClipRegion(Inflated(P, -1));
  TRaster::PaintRegion(*this, Frame, TRaster::BrushPaint(*this, B, R2_COPYPEN));
}

void TDeviceContext::FillRegion(const TClipRegion& LogicalRegion, const TBrushData& B) {
  TClipRegion R = LogicalRegion;
  TPoint O = ToPixels(TPoint());
  if (FRecorder) {
    TPoint D = LogicalToDevice(TPoint());
    R.Offset(D.X, D.Y);
    for (const TRect& Q : R.Rects()) {
      TMetafileOp Op{moFillRect};
      PushRect(Op.Ints, Q);
      Op.Brush = B;
      Extend(*FRecorder, Q, 0);
      Record(std::move(Op));
    }
    return;
  }
  if (B.Style == bsClear && !B.Pattern) return;
  R.Offset(O.X, O.Y);
  TRaster::PaintRegion(*this, R, TRaster::BrushPaint(*this, B, R2_COPYPEN));
}

void TDeviceContext::InvertRect(const TRect& R) {
  if (RecordShape(*this, moInvertRect, R, {})) return;
  TRaster::PaintRect(*this, Normalised(ToPixels(R)), TRaster::SolidPaint(clBlack, R2_NOT));
}

void TDeviceContext::DrawFocusRect(const TRect& R) {
  if (RecordShape(*this, moDrawFocusRect, R, {})) return;
  TRect P = Normalised(ToPixels(R));
  TPaintSpec Spec;
  Spec.Checker = true;
  Spec.Origin = FDeviceOrigin;
  TRaster::PaintRegion(*this, TClipRegion(P) - TClipRegion(Inflated(P, -1)), Spec);
}

void TDeviceContext::PatBlt(const TRect& R, Cardinal Rop) {
  if (RecordShape(*this, moPatBlt, R, {Integer(Rop)})) return;
  TRaster::TTarget T = TRaster::Target(*this, Normalised(ToPixels(R)));
  if (!T.Bits) return;
  TPaintSpec P = TRaster::BrushPaint(*this, FState.Brush, R2_COPYPEN);
  P.BkOpaque = true;
  TClipRegion Area = TClipRegion(Normalised(ToPixels(R))) * EffectiveClip();
  Area.ForEachRect([&](Integer Y1, Integer Y2, Integer X1, Integer X2) {
    for (Integer Y = Y1; Y < Y2; ++Y)
      for (Integer X = X1; X < X2; ++X) {
        uint32_t C = 0;
        P.At(X, Y, C);
        T.At(X, Y) = Rop3(Rop, C, 0, T.At(X, Y));
      }
  });
}

TColor TDeviceContext::GetPixel(Integer X, Integer Y) const {
  if (!FBitmap) return CLR_INVALID;
  TPoint P = ToPixels(TPoint(X, Y));
  if (!EffectiveClip().Contains(P)) return CLR_INVALID;
  TPixmap Px = FBitmap->Pixels();
  return PixelToColor(Px.At(P.X, P.Y));
}

TColor TDeviceContext::SetPixel(Integer X, Integer Y, TColor Color) {
  if (FRecorder) {
    TMetafileOp Op{moSetPixel};
    PushPoint(Op.Ints, LogicalToDevice(TPoint(X, Y)));
    Op.Ints.push_back(Color);
    Extend(*FRecorder, TRect(LogicalToDevice(TPoint(X, Y)), LogicalToDevice(TPoint(X + 1, Y + 1))), 0);
    Record(std::move(Op));
    return ColorToRGB(Color);
  }
  TPoint P = ToPixels(TPoint(X, Y));
  if (!FBitmap || !EffectiveClip().Contains(P)) return CLR_INVALID;
  TRaster::Target(*this, TRect(P.X, P.Y, P.X + 1, P.Y + 1)).At(P.X, P.Y) = ColorToPixel(Color);
  return ColorToRGB(Color);
}

bool TDeviceContext::FloodFill(Integer X, Integer Y, TColor Color, TFillStyle Style) {
  if (FRecorder) {
    TMetafileOp Op{moFloodFill};
    PushPoint(Op.Ints, LogicalToDevice(TPoint(X, Y)));
    Op.Ints.insert(Op.Ints.end(), {Color, Integer(Style)});
    Record(std::move(Op));
    return true;
  }
  TPoint P = ToPixels(TPoint(X, Y));
  const TClipRegion& Clip = EffectiveClip();
  if (!FBitmap || !Clip.Contains(P)) return false;
  TPixmap Px = FBitmap->Pixels();
  uint32_t Key = ColorToPixel(Color) & 0xFFFFFF;
  auto Fillable = [&](Integer FX, Integer FY) {
    bool Same = (Px.At(FX, FY) & 0xFFFFFF) == Key;
    return Style == fsSurface ? Same : !Same;
  };
  if (!Fillable(P.X, P.Y)) return false;
  TRect B = Clip.Bounds();
  std::vector<uint8_t> Seen(size_t(B.Width()) * B.Height());
  auto Mark = [&](Integer FX, Integer FY) -> uint8_t& { return Seen[size_t(FY - B.Top) * B.Width() + (FX - B.Left)]; };
  std::vector<TPoint> Stack{P};
  std::vector<TRect> Runs;
  while (!Stack.empty()) {
    TPoint S = Stack.back();
    Stack.pop_back();
    if (Mark(S.X, S.Y) || !Clip.Contains(S) || !Fillable(S.X, S.Y)) continue;
    Integer L = S.X, R = S.X;
    while (L - 1 >= B.Left && !Mark(L - 1, S.Y) && Clip.Contains(L - 1, S.Y) && Fillable(L - 1, S.Y)) --L;
    while (R + 1 < B.Right && !Mark(R + 1, S.Y) && Clip.Contains(R + 1, S.Y) && Fillable(R + 1, S.Y)) ++R;
    for (Integer I = L; I <= R; ++I) {
      Mark(I, S.Y) = 1;
      for (Integer NY : {S.Y - 1, S.Y + 1})
        if (NY >= B.Top && NY < B.Bottom && !Mark(I, NY)) Stack.emplace_back(I, NY);
    }
    Runs.emplace_back(L, S.Y, R + 1, S.Y + 1);
  }
  TRaster::PaintRegion(*this, TClipRegion::FromRects(Runs), TRaster::BrushPaint(*this, FState.Brush, R2_COPYPEN));
  return true;
}

// ---------------------------------------------------------------------------
// Blits
// ---------------------------------------------------------------------------
bool TDeviceContext::BitBlt(Integer X, Integer Y, Integer W, Integer H, TDeviceContext* Src, Integer SX,
                            Integer SY, Cardinal Rop) {
  return StretchBlt(Bounds(X, Y, W, H), Src, Bounds(SX, SY, W, H), Rop);
}

namespace {
// Blits between monochrome and colour bitmaps convert as the OS does: into a
// monochrome bitmap, source pixels of the source's background colour become
// white and all others black; out of one, white becomes the destination's
// background colour and black its text colour.
void ConvertMonochrome(const TDeviceContext& Dest, const TDeviceContext& Src, std::vector<uint32_t>& Px) {
  const bool ToMono = Dest.SelectedBitmap() && Dest.SelectedBitmap()->GetMonochrome();
  const bool FromMono = Src.SelectedBitmap()->GetMonochrome();
  if (ToMono == FromMono) return;
  if (ToMono) {
    const uint32_t Key = ColorToPixel(Src.BkColor()) & 0xFFFFFF;
    for (uint32_t& P : Px) P = (P & 0xFFFFFF) == Key ? 0xFFFFFFFFu : 0xFF000000u;
    return;
  }
  const uint32_t Bk = ColorToPixel(Dest.BkColor()) | 0xFF000000u, Fg = ColorToPixel(Dest.TextColor()) | 0xFF000000u;
  for (uint32_t& P : Px) P = (P & 0xFFFFFF) == 0xFFFFFF ? Bk : Fg;
}
// How a blit maps destination pixels to source pixels along one axis: the
// destination's pixels [D0, D0 + DW) onto the source's [0, SW) (counted
// from the source rectangle's low side), mirrored when Flip.
struct TBlitAxis {
  Int64 D0 = 0, DW = 1, SW = 1;
  bool Flip = false;
  static TBlitAxis Of(Integer DA, Integer DB, Integer SA, Integer SB) {
    TBlitAxis A;
    A.D0 = std::min(DA, DB);
    A.DW = DB < DA ? Int64(DA) - DB : Int64(DB) - DA;
    A.SW = SB < SA ? Int64(SA) - SB : Int64(SB) - SA;
    A.Flip = (DB < DA) != (SB < SA);
    return A;
  }
  // The source pixel, before mirroring, of destination pixel X.
  Int64 Unmirrored(Int64 X) const { return Int64((__int128(X - D0) * SW) / DW); }
  Int64 Local(Int64 X) const { return Flip ? SW - 1 - Unmirrored(X) : Unmirrored(X); }
  // The source range [Lo, Hi) that destination pixels [V0, V1) read.
  void Read(Int64 V0, Int64 V1, Int64& Lo, Int64& Hi) const {
    Int64 A = Local(V0), B = Local(V1 - 1);
    Lo = std::min(A, B);
    Hi = std::max(A, B) + 1;
  }
  // The first destination pixel whose unmirrored source pixel is at least R.
  Int64 FirstReading(Int64 R) const { return D0 + Int64((__int128(R) * DW + SW - 1) / SW); }
};

// A part of a recorded blit along one axis: destination [P0, P1) drawn from
// source [L0, L1) (counted as TBlitAxis does).
struct TBlitPiece {
  Int64 P0 = 0, P1 = 0, L0 = 0, L1 = 0;
};

// The part of a recorded blit that reads the source pixels [In0, In1). It
// starts and ends where the stretch repeats itself, so that its own mapping
// is the blit's one; a piece that would read far more than [In0, In1) that
// way takes [In0, In1) alone, at the price of a slightly different rounding.
TBlitPiece PieceReading(const TBlitAxis& A, Int64 In0, Int64 In1) {
  // Unmirrored source range.
  Int64 R0 = A.Flip ? A.SW - In1 : In0, R1 = A.Flip ? A.SW - In0 : In1;
  const Int64 G = std::gcd(A.SW, A.DW), SP = A.SW / G, DP = A.DW / G;
  const Int64 M0 = R0 / SP, M1 = (R1 + SP - 1) / SP;
  TBlitPiece P;
  if ((M1 - M0) * SP <= 2 * (R1 - R0) + 64) {
    P.P0 = A.D0 + M0 * DP;
    P.P1 = A.D0 + M1 * DP;
    R0 = M0 * SP;
    R1 = M1 * SP;
  } else {
    P.P0 = A.FirstReading(R0);
    P.P1 = A.FirstReading(R1);
  }
  P.L0 = A.Flip ? A.SW - R1 : R0;
  P.L1 = A.Flip ? A.SW - R0 : R1;
  return P;
}

TRect RectOf(const TBlitPiece& X, const TBlitPiece& Y) {
  return TRect(Integer(X.P0), Integer(Y.P0), Integer(X.P1), Integer(Y.P1));
}
}  // namespace

bool TDeviceContext::StretchBlt(const TRect& Dest, TDeviceContext* Src, const TRect& SrcRect, Cardinal Rop) {
  // Operations without a source need no source context.
  bool UsesSource = (((Rop >> 2) ^ Rop) & 0x330000) != 0;
  if (!UsesSource) {
    PatBlt(Dest, Rop);
    return true;
  }
  if (!Src || !Src->FBitmap || Src->FBitmap->Empty()) return false;
  TRect SP = Src->ToPixels(SrcRect);
  TPixmap Px = Src->FBitmap->Pixels();
  TRect N = Normalised(SP);
  TRect Local(0, 0, N.Width(), N.Height());
  if (SP.Right < SP.Left) std::swap(Local.Left, Local.Right);
  if (SP.Bottom < SP.Top) std::swap(Local.Top, Local.Bottom);
  if (Dest.Left == Dest.Right || Dest.Top == Dest.Bottom || N.IsEmpty()) return true;
  // Only the source pixels that can reach a pixel the blit may change are
  // copied (first, as the source may overlap the destination), and of them
  // only those inside the source bitmap: the others read as black.
  TRect Want = N;
  if (!FRecorder) {
    const TRect D = ToPixels(Dest);
    TRect Seen;
    if (!IntersectRect(Seen, Normalised(D), EffectiveClip().Bounds())) return true;
    const TBlitAxis AX = TBlitAxis::Of(D.Left, D.Right, Local.Left, Local.Right);
    const TBlitAxis AY = TBlitAxis::Of(D.Top, D.Bottom, Local.Top, Local.Bottom);
    Int64 X0, X1, Y0, Y1;
    AX.Read(Seen.Left, Seen.Right, X0, X1);
    AY.Read(Seen.Top, Seen.Bottom, Y0, Y1);
    Want = TRect(Integer(N.Left + X0), Integer(N.Top + Y0), Integer(N.Left + X1), Integer(N.Top + Y1));
  }
  TRect In;
  if (!IntersectRect(In, Want, TRect(0, 0, Px.Width, Px.Height))) In = TRect(Want.Left, Want.Top, Want.Left, Want.Top);
  std::vector<uint32_t> Copy(size_t(In.Width()) * size_t(In.Height()));
  for (Integer Y = In.Top; Y < In.Bottom; ++Y)
    for (Integer X = In.Left; X < In.Right; ++X) Copy[size_t(Y - In.Top) * In.Width() + (X - In.Left)] = Px.At(X, Y);
  // What the pixels beyond the bitmap read as, converted as the others are.
  std::vector<uint32_t> Beyond{0xFF000000u};
  ConvertMonochrome(*this, *Src, Copy);
  ConvertMonochrome(*this, *Src, Beyond);
  TPixmap Part{Copy.data(), In.Width(), In.Height(), In.Width()};
  OffsetRect(Local, N.Left - In.Left, N.Top - In.Top);
  if (FRecorder)
    TRaster::RecordPixmap(*this, Dest, Part, Local, TBlitKind::Rop, Rop, 255, Beyond[0]);
  else
    TRaster::DrawPixmapPixels(*this, Dest, Part, Local, TBlitKind::Rop, Rop, 255, Beyond[0]);
  return true;
}

void TDeviceContext::DrawPixmap(const TRect& Dest, const TPixmap& Src, const TRect& SrcRect, TBlitKind Kind,
                                Cardinal RopOrKey, Byte Opacity) {
  if (FRecorder)
    TRaster::RecordPixmap(*this, Dest, Src, SrcRect, Kind, RopOrKey, Opacity, 0xFF000000u);
  else
    TRaster::DrawPixmapPixels(*this, Dest, Src, SrcRect, Kind, RopOrKey, Opacity, 0xFF000000u);
}

void TRaster::RecordPixmap(TDeviceContext& DC, const TRect& Dest, const TPixmap& Src, const TRect& SrcRect,
                           TBlitKind Kind, Cardinal RopOrKey, Byte Opacity, uint32_t Outside) {
  if (Dest.Left == Dest.Right || Dest.Top == Dest.Bottom || SrcRect.Left == SrcRect.Right ||
      SrcRect.Top == SrcRect.Bottom)
    return;
  // Recorded unmirrored: the destination mirrors when the source would.
  TRect D = DC.LogicalToDevice(Dest);
  if (SrcRect.Right < SrcRect.Left) std::swap(D.Left, D.Right);
  if (SrcRect.Bottom < SrcRect.Top) std::swap(D.Top, D.Bottom);
  Extend(*DC.FRecorder, D, 0);
  // Played back, the destination is held to the range devices keep to.
  auto Held = [](Integer V) { return std::clamp<Integer>(V, -(1 << 28), 1 << 28); };
  D = TRect(Held(D.Left), Held(D.Top), Held(D.Right), Held(D.Bottom));
  if (D.Left == D.Right || D.Top == D.Bottom) return;
  const Integer SX = std::min(SrcRect.Left, SrcRect.Right), SY = std::min(SrcRect.Top, SrcRect.Bottom);
  // The recording is played back onto the whole block of pixels it keeps.
  TBlitAxis MX = TBlitAxis::Of(D.Left, D.Right, 0, 1), MY = TBlitAxis::Of(D.Top, D.Bottom, 0, 1);
  MX.SW = SrcRect.Right < SrcRect.Left ? Int64(SrcRect.Left) - SrcRect.Right : Int64(SrcRect.Right) - SrcRect.Left;
  MY.SW = SrcRect.Bottom < SrcRect.Top ? Int64(SrcRect.Top) - SrcRect.Bottom : Int64(SrcRect.Bottom) - SrcRect.Top;
  auto Add = [&](const TRect& R, std::shared_ptr<std::vector<uint32_t>> Pixels, Integer W, Integer H) {
    TMetafileOp Op{moDrawPixmap};
    PushRect(Op.Ints, R);
    Op.Ints.insert(Op.Ints.end(), {Integer(Kind), Integer(RopOrKey), Integer(Opacity)});
    Op.PixWidth = W;
    Op.PixHeight = H;
    Op.Pixels = std::move(Pixels);
    DC.Record(std::move(Op));
  };
  // The source pixels inside Src, counted from the source rectangle's side.
  const Int64 IX0 = std::max<Int64>(0, -Int64(SX)), IX1 = std::min<Int64>(MX.SW, Int64(Src.Width) - SX);
  const Int64 IY0 = std::max<Int64>(0, -Int64(SY)), IY1 = std::min<Int64>(MY.SW, Int64(Src.Height) - SY);
  const TRect Whole = Normalised(D);
  auto Filler = std::make_shared<std::vector<uint32_t>>(1, Outside);
  if (IX0 >= IX1 || IY0 >= IY1) {
    Add(Whole, Filler, 1, 1);
    return;
  }
  // The part that reads Src, with the part of the source around it that the
  // same stretch needs; the rest of the destination reads beyond Src alone
  // and is drawn from a single pixel.
  const TBlitPiece PX = PieceReading(MX, IX0, IX1), PY = PieceReading(MY, IY0, IY1);
  const Integer PW = Integer(PX.L1 - PX.L0), PH = Integer(PY.L1 - PY.L0);
  auto Pixels = std::make_shared<std::vector<uint32_t>>(size_t(PW) * size_t(PH), Outside);
  for (Int64 Y = std::max(PY.L0, IY0); Y < std::min(PY.L1, IY1); ++Y)
    for (Int64 X = std::max(PX.L0, IX0); X < std::min(PX.L1, IX1); ++X)
      (*Pixels)[size_t(Y - PY.L0) * size_t(PW) + size_t(X - PX.L0)] = Src.At(Integer(SX + X), Integer(SY + Y));
  TRect Mid = RectOf(PX, PY);
  if (D.Right < D.Left) std::swap(Mid.Left, Mid.Right);
  if (D.Bottom < D.Top) std::swap(Mid.Top, Mid.Bottom);
  Add(Mid, std::move(Pixels), PW, PH);
  const TRect M = RectOf(PX, PY);
  for (const TRect& R : {TRect(Whole.Left, Whole.Top, Whole.Right, M.Top),
                         TRect(Whole.Left, M.Bottom, Whole.Right, Whole.Bottom),
                         TRect(Whole.Left, M.Top, M.Left, M.Bottom), TRect(M.Right, M.Top, Whole.Right, M.Bottom)})
    if (R.Left < R.Right && R.Top < R.Bottom) Add(R, Filler, 1, 1);
}

void TRaster::DrawPixmapPixels(TDeviceContext& DC, const TRect& Dest, const TPixmap& Src, const TRect& SrcRect,
                               TBlitKind Kind, Cardinal RopOrKey, Byte Opacity, uint32_t Outside) {
  if (Dest.Left == Dest.Right || Dest.Top == Dest.Bottom || SrcRect.Left == SrcRect.Right ||
      SrcRect.Top == SrcRect.Bottom)
    return;
  TRaster::TTarget T = TRaster::Target(DC, Normalised(DC.ToPixels(Dest)));
  if (!T.Bits) return;
  TRect D = DC.ToPixels(Dest);
  bool FlipX = (D.Right < D.Left) != (SrcRect.Right < SrcRect.Left);
  bool FlipY = (D.Bottom < D.Top) != (SrcRect.Bottom < SrcRect.Top);
  D = Normalised(D);
  TRect S = Normalised(SrcRect);
  const Int64 DW = Int64(D.Right) - D.Left, DH = Int64(D.Bottom) - D.Top;
  const Int64 SW = Int64(S.Right) - S.Left, SH = Int64(S.Bottom) - S.Top;
  // An alpha blend whose pixels map one to one (and stay inside the source)
  // blends each clipped row span straight from the source row, two channels
  // a step; the values are those of the per-channel blend further down.
  const bool Straight = Kind == TBlitKind::AlphaStraight;
  if ((Straight || (Kind == TBlitKind::AlphaPremultiplied && Opacity == 255)) && !FlipX && !FlipY &&
      DW == SW && DH == SH && S.Left >= 0 && S.Top >= 0 && S.Right <= Src.Width &&
      S.Bottom <= Src.Height) {
    TRaster::ForEachClipped(DC, D, [&](Integer Y1, Integer Y2, Integer X1, Integer X2) {
      for (Integer Y = Y1; Y < Y2; ++Y) {
        const uint32_t* In =
            Src.Bits + size_t(S.Top + (Y - D.Top)) * size_t(Src.Stride) + size_t(S.Left + (X1 - D.Left));
        uint32_t* Out = &T.At(X1, Y);
        for (Integer I = 0, N = X2 - X1; I < N; ++I) {
          // Blends mostly cover little: four clear pixels are passed at once.
          while (I + 4 <= N && ((In[I] | In[I + 1] | In[I + 2] | In[I + 3]) >> 24) == 0) I += 4;
          if (I == N) break;
          const uint32_t SPx = In[I];
          const uint32_t SA = SPx >> 24;
          if (SA == 0) continue;
          if (Straight) {
            const uint32_t A = Opacity == 255 ? SA : (SA * Opacity + 127) / 255;
            if (A == 0) continue;
            Out[I] = A == 255 ? SPx | 0xFF000000u : BlendPixel(SPx & 0xFFFFFFu, Out[I], A);
          } else {
            Out[I] = SA == 255 ? SPx : PremultipliedOver(SPx, Out[I]);
          }
        }
      }
    });
    return;
  }
  // A transparent copy whose pixels map one to one (and stay inside the
  // source) walks each clipped row span straight from the source row.
  if (Kind == TBlitKind::Transparent && !FlipX && !FlipY && DW == SW && DH == SH && S.Left >= 0 && S.Top >= 0 &&
      S.Right <= Src.Width && S.Bottom <= Src.Height) {
    const uint32_t Key1 = ColorToPixel(TColor(RopOrKey)) & 0xFFFFFF;
    TRaster::ForEachClipped(DC, D, [&](Integer Y1, Integer Y2, Integer X1, Integer X2) {
      for (Integer Y = Y1; Y < Y2; ++Y) {
        const uint32_t* In =
            Src.Bits + size_t(S.Top + (Y - D.Top)) * size_t(Src.Stride) + size_t(S.Left + (X1 - D.Left));
        uint32_t* Out = &T.At(X1, Y);
        // Every pixel is written, the skipped ones with what they hold: the
        // loop then has no branch and runs several pixels a step (a dotted
        // line of every second pixel would mispredict half of them).
        for (Integer I = 0, N = X2 - X1; I < N; ++I) {
          const uint32_t SPx = In[I], Old = Out[I];
          Out[I] = (SPx & 0xFFFFFF) != Key1 ? SPx | 0xFF000000u : Old;
        }
      }
    });
    return;
  }
  TPaintSpec Pat = TRaster::BrushPaint(DC, DC.FState.Brush, R2_COPYPEN);
  Pat.BkOpaque = true;
  uint32_t Key = ColorToPixel(TColor(RopOrKey)) & 0xFFFFFF;
  TClipRegion Area = TClipRegion(D) * DC.EffectiveClip();
  // The source column of each target column, worked out once (-1: beyond
  // the source's pixels).
  const TRect AB = Area.Bounds();
  std::vector<Integer> ColOf(size_t(std::max<Integer>(0, AB.Width())));
  for (Integer X = AB.Left; X < AB.Right; ++X) {
    Int64 RX = (Int64(X - D.Left) * SW) / DW;
    if (FlipX) RX = SW - 1 - RX;
    const Int64 SXp = S.Left + RX;
    ColOf[size_t(X - AB.Left)] = SXp >= 0 && SXp < Src.Width ? Integer(SXp) : -1;
  }
  // A plain copy whose columns map one to one (or all to one source column)
  // copies or fills whole row spans, when all the columns it reads are there.
  const bool Spans = Kind == TBlitKind::Rop && RopOrKey == SRCCOPY && (SW == DW || SW == 1) && (!FlipX || SW == 1) &&
                     !ColOf.empty() && ColOf.front() >= 0 && ColOf.back() >= 0;
  // A target row drawn from the same source row as the one above it is a
  // copy of that row, unless the source is the target itself.
  const uint32_t* TargetEnd = T.Bits + size_t(T.Width) * size_t(T.Height);
  const bool SrcApart = Src.Bits + size_t(Src.Stride) * size_t(Src.Height) <= T.Bits || Src.Bits >= TargetEnd;
  const bool PlainCopy = Kind == TBlitKind::Rop && RopOrKey == SRCCOPY;
  Area.ForEachRect([&](Integer Y1, Integer Y2, Integer X1, Integer X2) {
    Integer LastRow = -1;
    for (Integer Y = Y1; Y < Y2; ++Y) {
      Int64 RY = (Int64(Y - D.Top) * SH) / DH;
      if (FlipY) RY = SH - 1 - RY;
      const bool RowIn = S.Top + RY >= 0 && S.Top + RY < Src.Height;
      const Integer SYp = RowIn ? Integer(S.Top + RY) : -1;
      const Integer* Cols = ColOf.data() + (X1 - AB.Left);
      if (Spans && RowIn) {
        uint32_t* Out = &T.At(X1, Y);
        if (SW == 1) std::fill(Out, Out + (X2 - X1), Src.At(Cols[0], SYp));
        else std::memcpy(Out, Src.Bits + size_t(SYp) * size_t(Src.Stride) + size_t(Cols[0]),
                         size_t(X2 - X1) * sizeof(uint32_t));
        LastRow = SYp;
        continue;
      }
      if (PlainCopy) {
        uint32_t* Out = &T.At(X1, Y);
        if (SrcApart && Y > Y1 && SYp == LastRow) {
          std::memcpy(Out, &T.At(X1, Y - 1), size_t(X2 - X1) * sizeof(uint32_t));
          continue;
        }
        LastRow = SYp;
        if (!RowIn) {
          std::fill(Out, Out + (X2 - X1), Outside);
          continue;
        }
        const uint32_t* In = Src.Bits + size_t(SYp) * size_t(Src.Stride);
        for (Integer I = 0; I < X2 - X1; ++I) Out[I] = Cols[I] >= 0 ? In[Cols[I]] : Outside;
        continue;
      }
      for (Integer X = X1; X < X2; ++X) {
        const Integer SXp = Cols[X - X1];
        uint32_t SPx = RowIn && SXp >= 0 ? Src.At(SXp, SYp) : Outside;
        uint32_t& DPx = T.At(X, Y);
        switch (Kind) {
          case TBlitKind::Rop: {
            if (RopOrKey == SRCCOPY) {
              DPx = SPx;
              break;
            }
            uint32_t P = 0;
            Pat.At(X, Y, P);
            DPx = Rop3(RopOrKey, P, SPx, DPx);
            break;
          }
          case TBlitKind::Transparent:
            if ((SPx & 0xFFFFFF) != Key) DPx = SPx | 0xFF000000u;
            break;
          case TBlitKind::AlphaStraight:
          case TBlitKind::AlphaPremultiplied: {
            uint32_t A = ((SPx >> 24) * Opacity + 127) / 255;
            if (A == 0) break;
            uint32_t Out = 0;
            for (int Sh = 0; Sh < 32; Sh += 8) {
              uint32_t SC = (SPx >> Sh) & 0xFF, DCh = (DPx >> Sh) & 0xFF;
              if (Sh == 24)
                SC = A;
              else if (Kind == TBlitKind::AlphaStraight)
                SC = (SC * A + 127) / 255;
              else
                SC = (SC * Opacity + 127) / 255;
              Out |= std::min<uint32_t>(255, SC + (DCh * (255 - A) + 127) / 255) << Sh;
            }
            DPx = Out;
            break;
          }
        }
      }
    }
  });
}

}  // namespace vcl
