// Shared internals of the graphics engine (not part of the public surface).
#pragma once

#include "Graphics.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vcl {

// Pixels are 0xAARRGGBB words (B, G, R, A bytes in memory).
inline uint32_t ColorToPixel(TColor C) {
  TColor R = ColorToRGB(C);
  return 0xFF000000u | (uint32_t(GetRValue(R)) << 16) | (uint32_t(GetGValue(R)) << 8) | GetBValue(R);
}
inline TColor PixelToColor(uint32_t P) {
  return TColor(RGB(Byte(P >> 16), Byte(P >> 8), Byte(P)));
}

// Mix of a pen or brush (P) with the destination (D) by an R2_ code.
inline uint32_t Rop2(Integer Code, uint32_t P, uint32_t D) {
  switch (Code) {
    case R2_COPYPEN: return P | 0xFF000000u;
    case R2_XORPEN: return (P ^ D) | 0xFF000000u;
    case R2_NOP: return D;
    default: break;
  }
  unsigned C = unsigned(Code - 1);
  uint32_t R = 0;
  if (C & 1) R |= ~P & ~D;
  if (C & 2) R |= ~P & D;
  if (C & 4) R |= P & ~D;
  if (C & 8) R |= P & D;
  return R | 0xFF000000u;
}

// A ternary raster operation: bits 16..23 of Rop index (P, S, D).
inline uint32_t Rop3(Cardinal Rop, uint32_t P, uint32_t S, uint32_t D) {
  switch (Rop) {
    case SRCCOPY: return S;
    case SRCAND: return (S & D) | 0xFF000000u;
    case SRCPAINT: return (S | D) | 0xFF000000u;
    case SRCINVERT: return (S ^ D) | 0xFF000000u;
    default: break;
  }
  unsigned Code = (Rop >> 16) & 0xFF;
  uint32_t R = 0;
  for (unsigned I = 0; I < 8; ++I)
    if ((Code >> I) & 1) R |= ((I & 4) ? P : ~P) & ((I & 2) ? S : ~S) & ((I & 1) ? D : ~D);
  return R | 0xFF000000u;
}

// What fills a shape or span.
struct TPaintSpec {
  uint32_t Color = 0xFF000000u;
  std::shared_ptr<const TBrushPattern> Pattern;
  Integer Hatch = -1;  // TBrushStyle of a hatched brush
  uint32_t Bk = 0xFFFFFFFFu;
  bool BkOpaque = false;
  TPoint Origin;  // pattern origin in bitmap pixels
  Integer Rop2 = R2_COPYPEN;
  bool Checker = false;  // inverts every other pixel (focus frames)
  // The colour at a pixel; false where a hatch leaves the pixel alone.
  bool At(Integer X, Integer Y, uint32_t& C) const;
};

// A drawing call kept by a metafile context (device coordinates).
struct TMetafileOp {
  TMetafileOp() = default;
  explicit TMetafileOp(uint16_t C) : Code(C) {}
  uint16_t Code = 0;
  std::vector<Integer> Ints;
  String Text;
  TBrushData Brush;
  Integer PixWidth = 0, PixHeight = 0;
  std::shared_ptr<const std::vector<uint32_t>> Pixels;
  std::shared_ptr<const TDeviceContext::TState> State;
};

enum TMetafileOpCode : uint16_t {
  moState = 1, moPolyline, moPolygon, moPolyBezier, moRectangle, moRoundRect, moEllipse, moArc,
  moChord, moPie, moFillRect, moFrameRect, moInvertRect, moDrawFocusRect, moPatBlt, moSetPixel,
  moExtTextOut, moDrawPixmap, moFloodFill
};

struct TMetafileRecord {
  std::vector<TMetafileOp> Ops;
  TRect Extent;  // union of what the drawing calls touch
  std::shared_ptr<const TDeviceContext::TState> LastState;
  // The reference device the drawing was made for: its size in pixels and
  // in millimetres (zero: the screen at 96 pixels per inch).
  TSize RefPixels, RefMM;
};

struct TRaster {
  struct TTarget {
    uint32_t* Bits = nullptr;
    Integer Width = 0, Height = 0;
    uint32_t& At(Integer X, Integer Y) const { return Bits[size_t(Y) * size_t(Width) + size_t(X)]; }
  };
  // The selected bitmap's pixels for writing (Bits null without one). Texts
  // still waiting to be drawn on them are drawn first: all of them, or with
  // Touch, the area the caller writes, only when it meets one of them.
  static TTarget Target(TDeviceContext& DC);
  static TTarget Target(TDeviceContext& DC, const TRect& Touch);
  static const TClipRegion& Clip(const TDeviceContext& DC) { return DC.EffectiveClip(); }
  // A Cairo context on the selected bitmap's pixels (null without them),
  // kept with the bitmap. Texts alone draw through it, and they keep their
  // clip, source and font set on it from one text to the next.
  static cairo_t* DrawContext(TDeviceContext& DC);
  // Off, texts set up their drawing context afresh for each run and draw
  // every line of a box: the plain way, for checking the quick one against
  // (all threads; on by default).
  static void SetTextShortcuts(bool On);
  // Off, every text is drawn at once instead of being gathered with the
  // texts after it into one glyph call (all threads; on by default). The
  // pixels are the same either way.
  static void SetDeferredText(bool On);
  static TPaintSpec BrushPaint(const TDeviceContext& DC, const TBrushData& B, Integer Rop2);
  static TPaintSpec SolidPaint(TColor C, Integer Rop2);
  // Paints a region (bitmap pixels), clipped.
  static void PaintRegion(TDeviceContext& DC, const TClipRegion& Region, const TPaintSpec& P);
  // Paints a rectangle (bitmap pixels), clipped, and narrowed to Limit when given.
  static void PaintRect(TDeviceContext& DC, const TRect& R, const TPaintSpec& P, const TRect* Limit = nullptr);
  // Blends Color through an 8-bit coverage mask placed at X,Y (bitmap pixels),
  // clipped, and narrowed to Limit when given.
  static void PaintMask(TDeviceContext& DC, Integer X, Integer Y, Integer W, Integer H,
                        const uint8_t* Mask, Integer MaskStride, uint32_t Color, const TRect* Limit = nullptr);
  // Calls Fn(Y1, Y2, X1, X2) for the parts of R inside the clip; builds no region.
  template <class F>
  static void ForEachClipped(const TDeviceContext& DC, const TRect& R, F&& Fn) {
    if (R.IsEmpty()) return;
    for (const TClipRegion::Band& B : DC.EffectiveClip().Bands()) {
      if (B.Bottom <= R.Top) continue;
      if (B.Top >= R.Bottom) break;
      Integer Y1 = std::max(B.Top, R.Top), Y2 = std::min(B.Bottom, R.Bottom);
      for (const auto& S : B.Spans) {
        if (S.second <= R.Left) continue;
        if (S.first >= R.Right) break;
        Fn(Y1, Y2, std::max(S.first, R.Left), std::min(S.second, R.Right));
      }
    }
  }
  // DrawPixmap onto the selected bitmap and into the recording, with the
  // colour that source pixels beyond Src's own read as.
  static void DrawPixmapPixels(TDeviceContext& DC, const TRect& Dest, const TPixmap& Src, const TRect& SrcRect,
                               TBlitKind Kind, Cardinal RopOrKey, Byte Opacity, uint32_t Outside);
  static void RecordPixmap(TDeviceContext& DC, const TRect& Dest, const TPixmap& Src, const TRect& SrcRect,
                           TBlitKind Kind, Cardinal RopOrKey, Byte Opacity, uint32_t Outside);
  static void Record(TDeviceContext& DC, TMetafileOp&& Op) { DC.Record(std::move(Op)); }
  static Integer& StylePos(TDeviceContext& DC) { return DC.FStylePos; }
};

// Text engine (Graphics.text.cpp).
namespace text {
// Normalises invalid UTF-8 to U+FFFD so every string can be measured.
String SanitiseUTF8(const String& S);

// Texts on a bitmap's surface are gathered and drawn in one glyph call per
// font, colour and clip when their turn comes: whatever reads or writes the
// surface's pixels first draws what is pending (all of it, or with Touch
// only when Touch meets a pending text's ink).
void FlushPendingText(cairo_surface_t* S, const TRect* Touch = nullptr);
// Forgets the texts pending on a surface about to be freed.
void DiscardPendingText(cairo_surface_t* S);
// While one lives on a thread, FlushPendingText does nothing there: for the
// text engine's own access to a surface it draws onto.
struct TKeepPendingText {
  TKeepPendingText();
  ~TKeepPendingText();
  TKeepPendingText(const TKeepPendingText&) = delete;
  TKeepPendingText& operator=(const TKeepPendingText&) = delete;
};
}  // namespace text

}  // namespace vcl
