// Graphics: colours, fonts, pens, brushes, regions, device contexts, the
// canvas, and the image classes (bitmaps, icons, metafiles, pictures).
//
// Pixels live in Cairo ARGB32 image surfaces. Drawing keeps the OS's pixel
// conventions, because callers compute exact pixels:
// - rectangles exclude their right and bottom edge;
// - a one-pixel pen covers whole pixels and lines omit their end point;
// - shapes and lines are not anti-aliased (text is);
// - raster operations (pen modes, copy modes) are applied to the pixels
//   directly, so xor twice restores the original.
//
// Layers, bottom up:
// - TClipRegion: a set of pixels stored as bands of spans (what regions,
//   clipping and shape filling are built on).
// - TDeviceContext: the drawing engine behind an HDC. It holds what the OS
//   keeps in a device context: the selected pen, brush, font and bitmap, the
//   mix mode, text and background colours, origins, the clip region and a
//   save/restore stack. The OS drawing calls work on it.
// - TCanvas: the framework's object over a device context, with TPen, TBrush
//   and TFont objects that it selects before each drawing call.
#pragma once

#include <mutex>

#include "Classes.h"
#include "Types.h"

typedef struct _cairo_surface cairo_surface_t;

namespace vcl {

class TBitmap;
class TCanvas;
namespace gfx {
struct TImageData;
}
class TGraphic;
class TMetafile;
struct TMetafileRecord;
struct TMetafileOp;

VCL_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
VCL_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)

// ---------------------------------------------------------------------------
// Colours
//
// A TColor is $00BBGGRR for an RGB value. $FF0000nn names system colour nn,
// resolved by ColorToRGB from a fixed classic palette. clNone and clDefault
// are markers that callers interpret.
// ---------------------------------------------------------------------------
using TColor = Integer;
using TColorRef = Cardinal;

constexpr TColor clSystemColor = TColor(0xFF000000u);
constexpr TColor clScrollBar = TColor(0xFF000000u);
constexpr TColor clBackground = TColor(0xFF000001u);
constexpr TColor clActiveCaption = TColor(0xFF000002u);
constexpr TColor clInactiveCaption = TColor(0xFF000003u);
constexpr TColor clMenu = TColor(0xFF000004u);
constexpr TColor clWindow = TColor(0xFF000005u);
constexpr TColor clWindowFrame = TColor(0xFF000006u);
constexpr TColor clMenuText = TColor(0xFF000007u);
constexpr TColor clWindowText = TColor(0xFF000008u);
constexpr TColor clCaptionText = TColor(0xFF000009u);
constexpr TColor clActiveBorder = TColor(0xFF00000Au);
constexpr TColor clInactiveBorder = TColor(0xFF00000Bu);
constexpr TColor clAppWorkSpace = TColor(0xFF00000Cu);
constexpr TColor clHighlight = TColor(0xFF00000Du);
constexpr TColor clHighlightText = TColor(0xFF00000Eu);
constexpr TColor clBtnFace = TColor(0xFF00000Fu);
constexpr TColor clBtnShadow = TColor(0xFF000010u);
constexpr TColor clGrayText = TColor(0xFF000011u);
constexpr TColor clBtnText = TColor(0xFF000012u);
constexpr TColor clInactiveCaptionText = TColor(0xFF000013u);
constexpr TColor clBtnHighlight = TColor(0xFF000014u);
constexpr TColor cl3DDkShadow = TColor(0xFF000015u);
constexpr TColor cl3DLight = TColor(0xFF000016u);
constexpr TColor clInfoText = TColor(0xFF000017u);
constexpr TColor clInfoBk = TColor(0xFF000018u);
constexpr TColor clHotLight = TColor(0xFF00001Au);
constexpr TColor clGradientActiveCaption = TColor(0xFF00001Bu);
constexpr TColor clGradientInactiveCaption = TColor(0xFF00001Cu);
constexpr TColor clMenuHighlight = TColor(0xFF00001Du);
constexpr TColor clMenuBar = TColor(0xFF00001Eu);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
// What GetPixel answers outside the drawable area.
constexpr TColor CLR_INVALID = TColor(0xFFFFFFFFu);

constexpr Byte GetRValue(TColorRef C) { return Byte(C & 0xFF); }
constexpr Byte GetGValue(TColorRef C) { return Byte((C >> 8) & 0xFF); }
constexpr Byte GetBValue(TColorRef C) { return Byte((C >> 16) & 0xFF); }
constexpr TColorRef RGB(Byte R, Byte G, Byte B) {
  return TColorRef(R) | (TColorRef(G) << 8) | (TColorRef(B) << 16);
}
// The RGB value of a colour: system colours from the classic palette, other
// values with their top byte cleared (clNone and clDefault become $FFFFFF and
// $000000, as the OS makes of them).
TColor ColorToRGB(TColor Color);
// The classic palette entry of a system colour index (COLOR_BTNFACE...).
TColor GetSysColor(Integer Index);
// "clRed" for named colours, "$00RRGGBB"-style hex ("$00FF0000" is blue) for others.
String ColorToString(TColor Color);
// Accepts a colour name or a number ("$00FF0000", "255"); EConvertError otherwise.
TColor StringToColor(const String& S);
bool ColorToIdent(Integer Color, String& Ident);
bool IdentToColor(const String& Ident, Integer& Color);
// Calls Proc with every colour name, in the framework's order.
void GetColorValues(const std::function<void(const String&)>& Proc);
// Type information of TColor properties (an Integer type named "TColor").
PTypeInfo TypeInfoColor();

// ---------------------------------------------------------------------------
// Constants of the OS drawing interface. The OS API layer uses these; they
// live here because the device context implements them.
// ---------------------------------------------------------------------------
// Background modes.
constexpr Integer TRANSPARENT = 1;
constexpr Integer OPAQUE = 2;
// Mix modes of pens and brush fills (SetROP2).
constexpr Integer R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4,
                  R2_MASKPENNOT = 5, R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9,
                  R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12, R2_COPYPEN = 13,
                  R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
// Raster operations of BitBlt and friends: bits 16..23 hold the truth table
// of (Pattern, Source, Destination).
constexpr Cardinal SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                   SRCINVERT = 0x00660046, SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008,
                   NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226,
                   PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                   DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// Text alignment (SetTextAlign).
constexpr Cardinal TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
                   TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;
// ExtTextOut options.
constexpr Cardinal ETO_OPAQUE = 2, ETO_CLIPPED = 4;
// DrawText formats.
constexpr Cardinal DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                   DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20,
                   DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80, DT_NOCLIP = 0x100,
                   DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
                   DT_INTERNAL = 0x1000, DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000,
                   DT_END_ELLIPSIS = 0x8000, DT_MODIFYSTRING = 0x10000, DT_RTLREADING = 0x20000,
                   DT_WORD_ELLIPSIS = 0x40000, DT_NOFULLWIDTHCHARBREAK = 0x80000,
                   DT_HIDEPREFIX = 0x100000, DT_PREFIXONLY = 0x200000;
// Polygon fill modes.
constexpr Integer ALTERNATE = 1, WINDING = 2;
// Region combination (CombineRgn) and region kinds.
constexpr Integer RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
constexpr Integer NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
// Character sets.
constexpr Byte ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128,
               HANGEUL_CHARSET = 129, GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136,
               OEM_CHARSET = 255, JOHAB_CHARSET = 130, HEBREW_CHARSET = 177,
               ARABIC_CHARSET = 178, GREEK_CHARSET = 161, TURKISH_CHARSET = 162,
               VIETNAMESE_CHARSET = 163, THAI_CHARSET = 222, EASTEUROPE_CHARSET = 238,
               RUSSIAN_CHARSET = 204, MAC_CHARSET = 77, BALTIC_CHARSET = 186;

// An opaque handle of a device context; TDeviceContext::FromHandle maps it back.
struct HDC__;
using HDC = HDC__*;

// ---------------------------------------------------------------------------
// Enumerations of the drawing objects
// ---------------------------------------------------------------------------
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
VCL_DECLARE_ENUM(TFontStyle)
using TFontStyles = Set<TFontStyle>;
VCL_DECLARE_SET(TFontStyles)
enum TFontPitch { fpDefault, fpVariable, fpFixed };
VCL_DECLARE_ENUM(TFontPitch)
using TFontCharset = Byte;
using TFontName = String;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
VCL_DECLARE_ENUM(TPenStyle)
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
VCL_DECLARE_ENUM(TPenMode)
// The R2_ mix mode of a pen mode.
Integer PenModeToROP2(TPenMode Mode);

enum TBrushStyle {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};
VCL_DECLARE_ENUM(TBrushStyle)

enum TFillStyle { fsSurface, fsBorder };
VCL_DECLARE_ENUM(TFillStyle)
enum TFillMode { fmAlternate, fmWinding };
VCL_DECLARE_ENUM(TFillMode)

using TCopyMode = Integer;
constexpr TCopyMode cmBlackness = BLACKNESS, cmDstInvert = DSTINVERT, cmMergeCopy = MERGECOPY,
                    cmMergePaint = MERGEPAINT, cmNotSrcCopy = NOTSRCCOPY,
                    cmNotSrcErase = NOTSRCERASE, cmPatCopy = PATCOPY, cmPatInvert = PATINVERT,
                    cmPatPaint = PATPAINT, cmSrcAnd = SRCAND, cmSrcCopy = SRCCOPY,
                    cmSrcErase = SRCERASE, cmSrcInvert = SRCINVERT, cmSrcPaint = SRCPAINT,
                    cmWhiteness = WHITENESS;

enum TCanvasStates { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = Set<TCanvasStates>;

enum TTextFormats {
  tfBottom, tfCalcRect, tfCenter, tfEditControl, tfEndEllipsis, tfPathEllipsis, tfExpandTabs,
  tfExternalLeading, tfLeft, tfModifyString, tfNoClip, tfNoPrefix, tfRight, tfRtlReading,
  tfSingleLine, tfTop, tfVerticalCenter, tfWordBreak, tfHidePrefix, tfNoFullWidthCharBreak,
  tfPrefixOnly, tfTabStop, tfWordEllipsis, tfComposited
};
VCL_DECLARE_ENUM(TTextFormats)
using TTextFormat = Set<TTextFormats>;
// The DT_ flags of a text format.
Cardinal TextFormatToDT(const TTextFormat& Format);

// ---------------------------------------------------------------------------
// What a device context draws with: plain values, as selected into it.
// ---------------------------------------------------------------------------
struct TPenData {
  TColor Color = clBlack;
  TPenStyle Style = psSolid;
  Integer Width = 1;
  bool operator==(const TPenData&) const = default;
};

// A brush pattern: ARGB32 pixels, tiled from the brush origin.
struct TBrushPattern {
  Integer Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};

struct TBrushData {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  std::shared_ptr<const TBrushPattern> Pattern;  // overrides Style when set
  bool operator==(const TBrushData& O) const {
    return Color == O.Color && Style == O.Style && Pattern == O.Pattern;
  }
};

struct TFontData {
  String Name = "Tahoma";
  // Negative: character (em) height in pixels; positive: cell height; 0: default.
  Integer Height = -11;
  TFontStyles Style;
  TFontCharset Charset = DEFAULT_CHARSET;
  TFontPitch Pitch = fpDefault;
  // Angle of the baseline in tenths of a degree, counter-clockwise.
  Integer Orientation = 0;
  bool operator==(const TFontData&) const = default;
};

// Metrics of the selected font, in pixels (the OS's TEXTMETRIC).
struct TTextMetric {
  Integer tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0,
          tmExternalLeading = 0, tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 400,
          tmOverhang = 0, tmDigitizedAspectX = 96, tmDigitizedAspectY = 96;
  char tmFirstChar = ' ', tmLastChar = '~', tmDefaultChar = '?', tmBreakChar = ' ';
  Byte tmItalic = 0, tmUnderlined = 0, tmStruckOut = 0, tmPitchAndFamily = 0, tmCharSet = 0;
};

// The installed font family a face name is drawn with: the framework's usual
// names map to metric-compatible families (Tahoma, MS Sans Serif and Arial to
// Liberation Sans; Times New Roman to Liberation Serif; Courier New to
// Liberation Mono); other names go through fontconfig.
String ResolveFontFamily(const String& Name);
// Families fontconfig knows, sorted.
std::vector<String> InstalledFontFamilies();

// ---------------------------------------------------------------------------
// TClipRegion: a set of pixels, kept as horizontal bands of sorted spans.
// Value type; cheap to copy when it is one rectangle.
// ---------------------------------------------------------------------------
class TClipRegion {
 public:
  TClipRegion() = default;
  explicit TClipRegion(const TRect& R);
  // Pixels whose centres lie inside the shape (or on its edge), as the OS
  // builds elliptic, rounded and polygonal regions.
  // Limit, when given, restricts the work (and the result) to those rows.
  static TClipRegion Ellipse(const TRect& R, const TRect* Limit = nullptr);
  static TClipRegion RoundRect(const TRect& R, Integer CornerWidth, Integer CornerHeight,
                               const TRect* Limit = nullptr);
  static TClipRegion Polygon(const TPoint* Points, size_t Count, Integer FillMode = ALTERNATE,
                             const TRect* Limit = nullptr);
  static TClipRegion PolygonF(const std::vector<std::pair<double, double>>& Points, Integer FillMode,
                              const TRect* Limit = nullptr);
  // The union of any number of rectangles.
  static TClipRegion FromRects(const std::vector<TRect>& Rects);
  // RGN_AND / RGN_OR / RGN_XOR / RGN_DIFF / RGN_COPY (copies A).
  static TClipRegion Combine(const TClipRegion& A, const TClipRegion& B, Integer Mode);

  bool IsEmpty() const { return FBands.empty(); }
  // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
  Integer Kind() const;
  TRect Bounds() const { return FBounds; }
  bool Contains(Integer X, Integer Y) const;
  bool Contains(const TPoint& P) const { return Contains(P.X, P.Y); }
  // True when some pixel of R is in the region.
  bool Intersects(const TRect& R) const;
  void Offset(Integer DX, Integer DY);
  // Every rectangle, top to bottom, left to right (the OS's region data).
  std::vector<TRect> Rects() const;
  // The region with each rectangle mapped by x*SX+DX, y*SY+DY (rounded).
  TClipRegion Transformed(double SX, double SY, double DX, double DY) const;
  bool operator==(const TClipRegion& O) const;
  bool operator!=(const TClipRegion& O) const { return !(*this == O); }

  TClipRegion operator*(const TClipRegion& O) const { return Combine(*this, O, RGN_AND); }
  TClipRegion operator+(const TClipRegion& O) const { return Combine(*this, O, RGN_OR); }
  TClipRegion operator-(const TClipRegion& O) const { return Combine(*this, O, RGN_DIFF); }

  // Calls Fn(X1, X2) for each run [X1, X2) of row Y inside [Left, Right).
  template <class F>
  void ForEachSpan(Integer Y, Integer Left, Integer Right, F&& Fn) const {
    const Band* B = FindBand(Y);
    if (!B) return;
    for (const auto& S : B->Spans) {
      Integer A = std::max(S.first, Left), Z = std::min(S.second, Right);
      if (A < Z) Fn(A, Z);
    }
  }
  // Calls Fn(Y1, Y2, X1, X2) for each rectangle [X1,X2)x[Y1,Y2).
  template <class F>
  void ForEachRect(F&& Fn) const {
    for (const auto& B : FBands)
      for (const auto& S : B.Spans) Fn(B.Top, B.Bottom, S.first, S.second);
  }

  struct Band {
    Integer Top = 0, Bottom = 0;
    std::vector<std::pair<Integer, Integer>> Spans;  // sorted, disjoint, not touching
  };
  // Builds a region from bands (sorted by row, non-overlapping); merges
  // vertically adjacent equal bands.
  static TClipRegion FromBands(std::vector<Band> Bands);
  const std::vector<Band>& Bands() const { return FBands; }

 private:
  const Band* FindBand(Integer Y) const;
  void UpdateBounds();
  std::vector<Band> FBands;
  TRect FBounds;
};

// ---------------------------------------------------------------------------
// TPixmap: a read-only view of 32-bit pixels (B, G, R, A bytes; stride in
// pixels), the source of blits.
// ---------------------------------------------------------------------------
struct TPixmap {
  const uint32_t* Bits = nullptr;
  Integer Width = 0, Height = 0, Stride = 0;
  uint32_t At(Integer X, Integer Y) const { return Bits[size_t(Y) * size_t(Stride) + size_t(X)]; }
};

// How blits treat the source.
enum class TBlitKind { Rop, Transparent, AlphaStraight, AlphaPremultiplied };

// ---------------------------------------------------------------------------
// TDeviceContext: the drawing engine behind an HDC.
//
// Coordinates: drawing calls take logical coordinates. Device coordinates are
// logical - WindowOrg + ViewportOrg; pixels of the selected bitmap are device
// coordinates + DeviceOrigin (the place of a child window in its form's back
// buffer). Clip regions given to SelectClipRegion are in device coordinates;
// IntersectClipRect/ExcludeClipRect take logical rectangles, as the OS does.
// Drawing is limited to the bitmap, the system clip (the visible part of a
// window, in bitmap pixels) and the clip region.
// ---------------------------------------------------------------------------
class TDeviceContext {
 public:
  TDeviceContext();
  ~TDeviceContext();
  TDeviceContext(const TDeviceContext&) = delete;
  TDeviceContext& operator=(const TDeviceContext&) = delete;

  HDC Handle() const { return FHandle; }
  // The context of a handle, or null for an unknown or released handle.
  static TDeviceContext* FromHandle(HDC DC);

  // Target. A context without a bitmap measures text and records (metafile
  // contexts) but draws nothing.
  void SelectBitmap(TBitmap* Bitmap);
  TBitmap* SelectedBitmap() const { return FBitmap; }
  TPoint DeviceOrigin() const { return FDeviceOrigin; }
  void SetDeviceOrigin(const TPoint& P);
  // Null removes the system clip. Bitmap pixel coordinates.
  void SetSystemClip(const TClipRegion* Region);

  // Selected objects and modes.
  const TPenData& Pen() const { return FState.Pen; }
  void SelectPen(const TPenData& P) { FState.Pen = P; }
  const TBrushData& Brush() const { return FState.Brush; }
  void SelectBrush(const TBrushData& B) { FState.Brush = B; }
  const TFontData& Font() const { return FState.Font; }
  void SelectFont(const TFontData& F) { FState.Font = F; }
  Integer ROP2() const { return FState.Rop2; }
  Integer SetROP2(Integer Mode);  // returns the previous mode
  Integer BkMode() const { return FState.BkMode; }
  Integer SetBkMode(Integer Mode);
  TColor BkColor() const { return FState.BkColor; }
  TColor SetBkColor(TColor C);
  TColor TextColor() const { return FState.TextColor; }
  TColor SetTextColor(TColor C);
  Cardinal TextAlign() const { return FState.TextAlign; }
  Cardinal SetTextAlign(Cardinal A);
  TPoint BrushOrigin() const { return FState.BrushOrigin; }
  TPoint SetBrushOrigin(const TPoint& P);
  Integer PolyFillMode() const { return FState.PolyFillMode; }
  Integer SetPolyFillMode(Integer Mode);

  // Coordinate spaces.
  TPoint WindowOrg() const { return FState.WindowOrg; }
  TPoint SetWindowOrg(const TPoint& P);
  TPoint ViewportOrg() const { return FState.ViewportOrg; }
  TPoint SetViewportOrg(const TPoint& P);
  TPoint LogicalToDevice(const TPoint& P) const;
  TPoint DeviceToLogical(const TPoint& P) const;
  TRect LogicalToDevice(const TRect& R) const;

  // Clipping. GetClipRegion gives false when no clip region is selected.
  bool GetClipRegion(TClipRegion& Region) const;
  void SelectClipRegion(const TClipRegion* DeviceRegion);
  // Each returns the kind of the resulting clip (NULLREGION...).
  Integer IntersectClipRect(const TRect& LogicalRect);
  Integer ExcludeClipRect(const TRect& LogicalRect);
  Integer IntersectClipRegion(const TClipRegion& DeviceRegion);
  Integer OffsetClipRegion(Integer DX, Integer DY);
  // Bounds of the drawable area in logical coordinates.
  TRect ClipBox() const;
  bool PtVisible(const TPoint& LogicalPoint) const;

  // State stack: Save returns the new level; Restore(-1) pops one level,
  // Restore(N) returns to the state saved at level N. False for a bad level.
  Integer Save();
  bool Restore(Integer Level);
  Integer SaveLevel() const { return Integer(FSaved.size()); }

  TPoint CurrentPos() const { return FState.CurrentPos; }
  void MoveTo(Integer X, Integer Y);

  // Drawing with the selected objects, logical coordinates.
  void LineTo(Integer X, Integer Y);
  void Polyline(const TPoint* Points, size_t Count);
  void Polygon(const TPoint* Points, size_t Count);
  // 1 + 3n points: start, then control, control, end for each curve.
  void PolyBezier(const TPoint* Points, size_t Count);
  void Rectangle(const TRect& R);
  void RoundRect(const TRect& R, Integer CornerWidth, Integer CornerHeight);
  void Ellipse(const TRect& R);
  // Counter-clockwise from the radial through Start to the radial through End.
  void Arc(const TRect& R, const TPoint& Start, const TPoint& End);
  void Chord(const TRect& R, const TPoint& Start, const TPoint& End);
  void Pie(const TRect& R, const TPoint& Start, const TPoint& End);
  void FillRect(const TRect& R, const TBrushData& B);
  void FrameRect(const TRect& R, const TBrushData& B);
  void FillRegion(const TClipRegion& LogicalRegion, const TBrushData& B);
  void InvertRect(const TRect& R);
  // The dotted focus frame, drawn by inversion: a second call removes it.
  void DrawFocusRect(const TRect& R);
  // A raster operation with the selected brush and no source.
  void PatBlt(const TRect& R, Cardinal Rop);
  TColor GetPixel(Integer X, Integer Y) const;
  // Returns the colour set, or CLR_INVALID when the point is not drawable.
  TColor SetPixel(Integer X, Integer Y, TColor Color);
  // Surface: fill the area of Color around X,Y; Border: fill up to Color.
  bool FloodFill(Integer X, Integer Y, TColor Color, TFillStyle Style);

  // Blits. Src is another context (its selected bitmap) in its logical
  // coordinates; Dest and SrcRect may differ in size (nearest-pixel
  // stretching; a negative width or height mirrors). False when nothing can
  // be read from the source.
  bool StretchBlt(const TRect& Dest, TDeviceContext* Src, const TRect& SrcRect, Cardinal Rop);
  bool BitBlt(Integer X, Integer Y, Integer W, Integer H, TDeviceContext* Src, Integer SX,
              Integer SY, Cardinal Rop);
  // Pixels drawn straight from memory: a raster operation, a colour key
  // (Key: skipped colour, RGB), or alpha blending with a constant opacity.
  void DrawPixmap(const TRect& Dest, const TPixmap& Src, const TRect& SrcRect, TBlitKind Kind,
                  Cardinal RopOrKey = SRCCOPY, Byte Opacity = 255);

  // Text with the selected font. TextOut honours TextAlign (TA_UPDATECP
  // moves the current position) and the background mode.
  TTextMetric GetTextMetrics() const;
  TSize TextExtent(const String& Text) const;
  void TextOut(Integer X, Integer Y, const String& Text);
  void ExtTextOut(Integer X, Integer Y, Cardinal Options, const TRect* R, const String& Text);
  // The OS's DrawText. Returns the text height (with DT_VCENTER/DT_BOTTOM in
  // single-line mode: the offset of the text's bottom from R.Top). With
  // DT_CALCRECT it only measures, setting R.Right and R.Bottom. With
  // DT_MODIFYSTRING and an ellipsis the shortened text is stored in Text.
  Integer DrawText(String& Text, TRect& R, Cardinal Format);

  // Metafile recording: while a recorder is attached, drawing calls are
  // recorded in device coordinates instead of drawn.
  void SetRecorder(TMetafileRecord* Recorder) { FRecorder = Recorder; }
  TMetafileRecord* Recorder() const { return FRecorder; }

  // The attributes a drawing call uses; what save/restore keeps.
  struct TState {
    TPenData Pen;
    TBrushData Brush;
    TFontData Font;
    Integer Rop2 = R2_COPYPEN;
    Integer BkMode = OPAQUE;
    TColor BkColor = clWhite;
    TColor TextColor = clBlack;
    Cardinal TextAlign = TA_LEFT | TA_TOP;
    TPoint BrushOrigin;
    Integer PolyFillMode = ALTERNATE;
    TPoint WindowOrg, ViewportOrg;
    TPoint CurrentPos;
    bool HasClip = false;
    TClipRegion Clip;  // device coordinates
  };
  const TState& State() const { return FState; }

 private:
  friend struct TRaster;
  friend class TMetafile;
  friend class TBitmap;
  void InvalidateClip() { FClipValid = false; }
  const TClipRegion& EffectiveClip() const;  // bitmap pixels
  TPoint ToPixels(const TPoint& LogicalPoint) const;
  TRect ToPixels(const TRect& LogicalRect) const;
  TClipRegion ClipRegionOrBounds() const;
  void Record(TMetafileOp&& Op);

  HDC FHandle = nullptr;
  TBitmap* FBitmap = nullptr;
  TPoint FDeviceOrigin;
  bool FHasSystemClip = false;
  TClipRegion FSystemClip;
  TState FState;
  std::vector<TState> FSaved;
  mutable bool FClipValid = false;
  mutable TClipRegion FClipCache;
  mutable Integer FStylePos = 0;
  TMetafileRecord* FRecorder = nullptr;
};

// ---------------------------------------------------------------------------
// Drawing objects
// ---------------------------------------------------------------------------
class TGraphicsObject : public TPersistent {
  VCL_DECLARE_CLASS(TGraphicsObject, TPersistent)
 public:
  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
};

class TFont : public TGraphicsObject {
  VCL_DECLARE_CLASS(TFont, TGraphicsObject)
 public:
  TFont();
  void Assign(TPersistent* Source) override;

  const TFontName& GetName() const { return FData.Name; }
  void SetName(const TFontName& V);
  // Point size at PixelsPerInch; Size and Height are two views of one value.
  Integer GetSize() const;
  void SetSize(Integer V);
  Integer GetHeight() const { return FData.Height; }
  void SetHeight(Integer V);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor V);
  TFontStyles GetStyle() const { return FData.Style; }
  void SetStyle(TFontStyles V);
  TFontCharset GetCharset() const { return FData.Charset; }
  void SetCharset(TFontCharset V);
  TFontPitch GetPitch() const { return FData.Pitch; }
  void SetPitch(TFontPitch V);
  // Tenths of a degree, counter-clockwise; text drawn with the font turns
  // about its reference point. Any value, taken modulo a full turn.
  Integer GetOrientation() const { return FData.Orientation; }
  void SetOrientation(Integer V);
  Integer PixelsPerInch = 96;

  const TFontData& Data() const { return FData; }
  void SetData(const TFontData& D);

 private:
  TFontData FData;
  TColor FColor = clWindowText;
};

class TPen : public TGraphicsObject {
  VCL_DECLARE_CLASS(TPen, TGraphicsObject)
 public:
  void Assign(TPersistent* Source) override;
  TColor GetColor() const { return FData.Color; }
  void SetColor(TColor V);
  TPenStyle GetStyle() const { return FData.Style; }
  void SetStyle(TPenStyle V);
  Integer GetWidth() const { return FData.Width; }
  void SetWidth(Integer V);  // values below 1 become 1
  TPenMode GetMode() const { return FMode; }
  void SetMode(TPenMode V);
  const TPenData& Data() const { return FData; }

 private:
  TPenData FData;
  TPenMode FMode = pmCopy;
};

class TBrush : public TGraphicsObject {
  VCL_DECLARE_CLASS(TBrush, TGraphicsObject)
 public:
  TBrush();
  ~TBrush() override;
  void Assign(TPersistent* Source) override;
  TColor GetColor() const { return FData.Color; }
  // Setting a colour turns a clear brush solid, as the framework does.
  void SetColor(TColor V);
  TBrushStyle GetStyle() const { return FData.Style; }
  void SetStyle(TBrushStyle V);
  // A pattern bitmap (not owned; its pixels are taken when the brush is used).
  TBitmap* GetBitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* V);
  // The brush as a device context selects it.
  TBrushData Data() const;

 private:
  TBrushData FData;
  TBitmap* FBitmap = nullptr;
};

// ---------------------------------------------------------------------------
// TCanvas
// ---------------------------------------------------------------------------
class TCanvas : public TPersistent {
  VCL_DECLARE_CLASS(TCanvas, TPersistent)
 public:
  TCanvas();
  ~TCanvas() override;

  // The device context. Reading it creates it when a descendant can
  // (bitmap canvases); a plain canvas draws on a handle given to SetHandle.
  HDC GetHandle();
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return FDC != nullptr; }
  // The context itself, for the OS drawing calls (created as GetHandle does).
  TDeviceContext* DC();

  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* V) { FFont->Assign(V); }
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* V) { FPen->Assign(V); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* V) { FBrush->Assign(V); }
  TFont* Font() const { return FFont.get(); }
  TPen* Pen() const { return FPen.get(); }
  TBrush* Brush() const { return FBrush.get(); }
  TCopyMode GetCopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode V) { FCopyMode = V; }
  TPoint GetPenPos();
  void SetPenPos(const TPoint& P);
  TRect GetClipRect();
  TRect ClipRect() { return GetClipRect(); }
  TCanvasState State() const;

  void MoveTo(Integer X, Integer Y);
  void LineTo(Integer X, Integer Y);
  void Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3);
  void Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  void Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void Polygon(const std::vector<TPoint>& Points);
  void Polyline(const std::vector<TPoint>& Points);
  void PolyBezier(const std::vector<TPoint>& Points);
  // Fills with the brush (no pen, ignores the pen mode).
  void FillRect(const TRect& R);
  // A one-pixel frame in the brush.
  void FrameRect(const TRect& R);
  void DrawFocusRect(const TRect& R);
  void FloodFill(Integer X, Integer Y, TColor Color, TFillStyle FillStyle);

  // Text: TextOut moves PenPos to the end of the text.
  void TextOut(Integer X, Integer Y, const String& Text);
  // Text at X,Y clipped to R, on the brush when the brush is not clear.
  void TextRect(const TRect& R, Integer X, Integer Y, const String& Text);
  // Formatted text in R (DrawText); tfCalcRect measures into R instead.
  void TextRect(TRect& R, String& Text, const TTextFormat& Format = TTextFormat());
  Integer TextWidth(const String& Text);
  Integer TextHeight(const String& Text);
  TSize TextExtent(const String& Text);
  TTextMetric GetTextMetrics();

  void Draw(Integer X, Integer Y, TGraphic* Graphic);
  // Draws with an opacity (0..255).
  void Draw(Integer X, Integer Y, TGraphic* Graphic, Byte Opacity);
  void StretchDraw(const TRect& R, TGraphic* Graphic);
  // Copies Source of Canvas to Dest with CopyMode (stretching if sizes differ).
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  // Copies Source of Bitmap, turning Color into the brush.
  void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);

  TColor GetPixel(Integer X, Integer Y);
  void SetPixel(Integer X, Integer Y, TColor Color);
  // Canvas->Pixels[X][Y] reads and writes pixels.
  struct TPixelRef {
    TCanvas* C;
    Integer X, Y;
    operator TColor() const { return C->GetPixel(X, Y); }
    TPixelRef& operator=(TColor V) { C->SetPixel(X, Y, V); return *this; }
  };
  struct TPixelColumn {
    TCanvas* C;
    Integer X;
    TPixelRef operator[](Integer Y) const { return {C, X, Y}; }
  };
  struct TPixelsProp {
    TCanvas* C;
    TPixelColumn operator[](Integer X) const { return {C, X}; }
  };
  const TPixelsProp Pixels{this};

  // Clipping through the canvas (logical coordinates).
  void IntersectClipRect(const TRect& R);
  void ExcludeClipRect(const TRect& R);
  void SelectClipRegion(const TClipRegion* DeviceRegion);
  Integer SaveState();
  void RestoreState(Integer Level = -1);
  TPoint GetBrushOrigin();
  void SetBrushOrigin(const TPoint& P);
  TPoint GetWindowOrg();
  void SetWindowOrg(const TPoint& P);

  // Locking for drawing from several threads.
  void Lock();
  bool TryLock();
  void Unlock();
  Integer LockCount() const { return FLockCount; }
  // The objects are selected anew before every drawing call, so there is
  // nothing stale to drop; kept for the framework's callers.
  void Refresh() {}

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void CreateHandle() {}
  // Detaches from the context (deleting it when this canvas created it).
  void FreeHandle();
  // Attaches a context this canvas owns.
  void SetOwnedDC(std::unique_ptr<TDeviceContext> DC);
  virtual void Changing();
  virtual void Changed();
  // Makes sure the context exists and holds this canvas's objects.
  TDeviceContext& Required(bool NeedPen, bool NeedBrush, bool NeedFont);

 private:
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  TDeviceContext* FDC = nullptr;
  std::unique_ptr<TDeviceContext> FOwnedDC;
  TCopyMode FCopyMode = cmSrcCopy;
  std::recursive_mutex FLock;
  Integer FLockCount = 0;
};

// Fills R with Color in a solid brush (the canvas keeps that brush).
void FillSolid(TCanvas* C, const TRect& R, TColor Color);

// A canvas on a control's window. The control framework installs the hooks
// that hand out and take back a device context for a control.
class TControlCanvas : public TCanvas {
  VCL_DECLARE_CLASS(TControlCanvas, TCanvas)
 public:
  ~TControlCanvas() override;
  TObject* GetControl() const { return FControl; }
  void SetControl(TObject* AControl);
  // Frees the context so the next drawing gets a fresh one.
  void FreeHandle() { ReleaseControlDC(); }

  static inline HDC (*GetControlDCHook)(TObject* Control) = nullptr;
  static inline void (*ReleaseControlDCHook)(TObject* Control, HDC DC) = nullptr;

 protected:
  void CreateHandle() override;

 private:
  void ReleaseControlDC();
  TObject* FControl = nullptr;
  HDC FControlDC = nullptr;
};

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------
class TGraphic : public TPersistent {
  VCL_DECLARE_CLASS(TGraphic, TPersistent)
 public:
  virtual bool GetEmpty() const = 0;
  bool Empty() const { return GetEmpty(); }
  virtual Integer GetWidth() const = 0;
  virtual Integer GetHeight() const = 0;
  virtual void SetWidth(Integer V) = 0;
  virtual void SetHeight(Integer V) = 0;
  virtual void SetSize(Integer AWidth, Integer AHeight);
  Integer Width() const { return GetWidth(); }
  Integer Height() const { return GetHeight(); }
  virtual bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool V);
  bool Modified() const { return FModified; }
  void SetModified(bool V);

  // Stream formats: see each class. Loading a malformed image raises
  // EInvalidGraphic and leaves the graphic as it was.
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  virtual void LoadFromFile(const String& FileName);
  virtual void SaveToFile(const String& FileName);
  virtual void LoadFromResourceName(HINST Instance, const String& ResName);
  // Clipboard data are byte blocks on the platform's clipboard. The base
  // class uses CF_PICTURE (the class name, a zero byte, then the graphic's
  // stream); bitmaps use CF_BITMAP and metafiles CF_ENHMETAFILE or
  // CF_METAFILEPICT (their own stream formats). An unknown format or
  // damaged data raise EInvalidGraphic and leave the graphic as it was.
  // These live with the clipboard (vcl/Clipbrd.h), as do TPicture's.
  virtual void LoadFromClipboardFormat(Cardinal AFormat, const std::string& AData);
  virtual void SaveToClipboardFormat(Cardinal& AFormat, std::string& AData);

  TNotifyEvent OnChange;

 protected:
  friend class TCanvas;
  friend class TPicture;
  friend class TMetafile;
  // Form files: the binary property Data holds what WriteData writes (the
  // graphic's stream; nothing for an empty graphic).
  void DefineProperties(TFiler* Filer) override;
  virtual void ReadData(TStream* Stream);
  virtual void WriteData(TStream* Stream);
  // Draws the whole graphic into R of the canvas's context.
  virtual void Draw(TDeviceContext& DC, const TRect& R, Byte Opacity) = 0;
  virtual void Changed(TObject* Sender);

 private:
  bool FTransparent = false;
  bool FModified = false;
};
using TGraphicClass = TClass;

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
VCL_DECLARE_ENUM(TPixelFormat)
enum TTransparentMode { tmAuto, tmFixed };
VCL_DECLARE_ENUM(TTransparentMode)
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };
VCL_DECLARE_ENUM(TAlphaFormat)

// TBitmap keeps its pixels in an ARGB32 surface whatever its PixelFormat;
// the format decides the ScanLine layout, what BMP files are saved as, and
// quantises the pixels when set to an indexed or 16-bit format.
//
// ScanLine(Row) returns row Row counted from the top (rows are top-down, the
// next row is at a higher address). Layout by PixelFormat:
//   pfDevice, pf32bit, pfCustom: 4 bytes per pixel, B, G, R, A; this is the
//       live surface memory. A is 255 in everything drawn; with
//       AlphaFormat afPremultiplied colours are premultiplied by A.
//   pf24bit: 3 bytes per pixel, B, G, R; rows padded to 4 bytes.
//   pf16bit: little-endian words, 5-6-5 bits R, G, B (R in the high bits).
//   pf15bit: little-endian words, 5-5-5 bits R, G, B, top bit 0.
//   pf8bit: one palette index per byte; pf4bit: two per byte, the left pixel
//       in the high nibble; pf1bit: eight per byte, the left pixel in the top
//       bit. Rows are padded to 4 bytes. Indexes refer to Palette().
// For formats other than 32 bits the rows are a converted copy: what is
// written there reaches the image at the next drawing, reading or saving
// call on the bitmap, and a drawing call makes earlier row pointers stale.
//
// New pixels (of a new bitmap or after growing) are white.
class TBitmap : public TGraphic {
  VCL_DECLARE_CLASS(TBitmap, TGraphic)
 public:
  TBitmap();
  TBitmap(Integer AWidth, Integer AHeight);
  ~TBitmap() override;
  // Takes a bitmap's, icon's or decoded picture's pixels with their alpha;
  // other graphics are drawn onto white.
  void Assign(TPersistent* Source) override;

  bool GetEmpty() const override { return FWidth == 0 || FHeight == 0; }
  Integer GetWidth() const override { return FWidth; }
  Integer GetHeight() const override { return FHeight; }
  void SetWidth(Integer V) override { SetSize(V, FHeight); }
  void SetHeight(Integer V) override { SetSize(FWidth, V); }
  // Keeps the pixels that still fit. Sizes above 32767 raise EOutOfResources.
  void SetSize(Integer AWidth, Integer AHeight) override;
  TCanvas* Canvas();

  TPixelFormat GetPixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat V);
  bool GetMonochrome() const { return FPixelFormat == pf1bit; }
  void SetMonochrome(bool V);
  TAlphaFormat GetAlphaFormat() const { return FAlphaFormat; }
  void SetAlphaFormat(TAlphaFormat V);
  // Entries of the palette of indexed formats (RGB colours).
  const std::vector<TColor>& GetPalette() const { return FPalette; }
  void SetPalette(const std::vector<TColor>& Entries);
  bool IgnorePalette = false;

  void* ScanLine(Integer Row);

  TColor GetTransparentColor() const;
  void SetTransparentColor(TColor V);
  TTransparentMode GetTransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode V);
  // Turns the bitmap into its monochrome mask: TransparentColor pixels
  // white, the others black.
  void Mask(TColor TransparentColor);
  // Frees the image (empty bitmap).
  void FreeImage() { SetSize(0, 0); }
  void Dormant() {}

  // LoadFromStream reads a BMP (1, 4, 8, 16, 24, 32 bits, RLE4/RLE8,
  // bitfields, bottom-up or top-down) or a PNG file, recognised by content.
  // Plain 32-bit BMPs read opaque (their fourth byte is unused); alpha comes
  // from an alpha mask (a 16-bit bitmap with alpha loads as a 32-bit one),
  // or from a PNG as straight alpha (afDefined).
  // SaveToStream writes a BMP of the pixel format (pfDevice: 24 bits); a
  // 32-bit bitmap with alpha gets a version 5 header with an alpha mask.
  // PNGs are written with straight alpha, or as RGB without it.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  // By extension: ".png" saves a PNG, anything else a BMP.
  void SaveToFile(const String& FileName) override;
  void SaveToPNGStream(TStream* Stream);
  void SaveToPNGFile(const String& FileName);
  // A bitmap resource: RT_BITMAP data (a BMP without its file header, or a
  // whole BMP/PNG file), found in the program's resource table.
  void LoadFromResourceName(HINST Instance, const String& ResName) override;
  void LoadFromResourceID(HINST Instance, Integer ResID);

  // Drawing-engine access: the pixels as they are now; the surface memory
  // for writing (ScanLine rows are flushed first and go stale); the Cairo
  // surface for drawing with Cairo directly (SetModified(true) afterwards
  // tells the bitmap's listeners).
  TPixmap Pixels();
  uint32_t* BeginWrite();
  cairo_surface_t* CairoSurface();

 protected:
  void Draw(TDeviceContext& DC, const TRect& R, Byte Opacity) override;
  void Changed(TObject* Sender) override;
  // A form file gives PixelFormat and the transparency settings before the
  // image: loading the image keeps them.
  void ReadData(TStream* Stream) override;

 private:
  friend class TDeviceContext;
  friend class TBitmapCanvas;
  void Allocate(Integer W, Integer H, bool KeepPixels);
  void FlushRows() const;
  gfx::TImageData ImageData();
  void LoadImageData(gfx::TImageData&& D);
  void DetachRowsAndResize(Integer W, Integer H);
  void LoadFromResourceData(const void* Data, size_t Size);
  void Quantise();
  void DetachContexts();

  Integer FWidth = 0, FHeight = 0;
  cairo_surface_t* FSurface = nullptr;
  TPixelFormat FPixelFormat = pfDevice;
  TAlphaFormat FAlphaFormat = afIgnored;
  std::vector<TColor> FPalette;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
  std::unique_ptr<TCanvas> FCanvas;
  std::vector<TDeviceContext*> FContexts;  // contexts this bitmap is selected into
  // Converted rows for ScanLine of non-32-bit formats.
  mutable std::vector<uint8_t> FRows;
  mutable bool FRowsValid = false, FRowsDirty = false;
  Integer FRowBytes = 0;
};

// Icons: an ICO file holds images of several sizes; the one used is the
// image nearest to the requested size (32x32 unless set with SetSize before
// loading), preferring more colours. Saving writes back every image.
class TIcon : public TGraphic {
  VCL_DECLARE_CLASS(TIcon, TGraphic)
 public:
  TIcon();
  void Assign(TPersistent* Source) override;
  bool GetEmpty() const override { return FImages.empty(); }
  Integer GetWidth() const override;
  Integer GetHeight() const override;
  // Changing the size of a loaded icon raises EInvalidGraphicOperation.
  void SetWidth(Integer V) override;
  void SetHeight(Integer V) override;
  bool GetTransparent() const override { return true; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  Integer ImageCount() const { return Integer(FImages.size()); }
  Integer CurrentImage() const { return FCurrent; }

  // The selected image as premultiplied ARGB32 pixels.
  TPixmap Pixels() const;
  // Makes the icon one 32-bit image from premultiplied ARGB32 pixels.
  void SetPixels(Integer W, Integer H, const std::vector<uint32_t>& Premultiplied);

 protected:
  void Draw(TDeviceContext& DC, const TRect& R, Byte Opacity) override;

 private:
  struct TImage {
    Integer Width = 0, Height = 0, BitCount = 32;
    std::vector<uint32_t> Pixels;  // premultiplied ARGB32
    std::vector<uint8_t> Raw;      // the entry's bytes (DIB or PNG)
    std::vector<uint8_t> Entry;    // its directory entry as read (first 8 bytes)
  };
  void SelectImage();
  std::vector<TImage> FImages;
  Integer FCurrent = -1;
  Integer FRequestedWidth = 32, FRequestedHeight = 32;
  Word FResourceType = 1;  // 1 icon, 2 cursor
};

// The recorded drawing of a metafile (shared, immutable once recorded).
struct TMetafileRecord;

// Metafiles: recorded drawing, played back at any size.
//
// The drawing calls made through a TMetafileCanvas are recorded as a display
// list in the canvas's device coordinates and replayed scaled into the
// destination rectangle (coordinates, pen widths and font heights scale;
// bitmaps are stretched).
//
// Files are enhanced metafiles (EMF): SaveToStream writes EMF records (with
// a 96 pixels-per-inch reference device) and LoadFromStream reads EMF files
// other programs wrote. Streams of the platform's earlier format are still
// read, as stored data holds them:
// Earlier format (".vmf", all integers little-endian):
//   header: "KXMF" magic, u16 version (1), u16 flags (bit 0: Enhanced),
//           i32 Width, i32 Height (pixels), i32 MMWidth, i32 MMHeight
//           (0.01 mm), u32 record count
//   each record: u16 opcode, u32 payload size, payload
// Payload values: i32 integers, colours as u32 $00BBGGRR, strings as u32
// length + UTF-8 bytes, points as two i32, rectangles as four i32
// (left, top, right, bottom), pixel blocks as i32 width, i32 height and
// width*height u32 ARGB values.
//   1 State: pen (colour, style, width), brush (colour, style, pattern pixel
//     block, 0x0 for none), font (name, height, style bits, charset, pitch),
//     rop2, bk mode, bk colour, text colour, text align, brush origin,
//     poly fill mode, clip flag, clip rectangle count and rectangles
//   2 Polyline, 3 Polygon, 4 PolyBezier: point count, points
//   5 Rectangle, 7 Ellipse, 13 InvertRect, 14 DrawFocusRect: rectangle
//   6 RoundRect: rectangle, corner width, corner height
//   8 Arc, 9 Chord, 10 Pie: rectangle, start point, end point
//   11 FillRect, 12 FrameRect: rectangle, brush colour, style, pattern block
//   15 PatBlt: rectangle, rop
//   16 SetPixel: point, colour
//   17 ExtTextOut: point, options, rectangle, text
//   18 DrawPixmap: destination rectangle, kind, rop or key, opacity, pixel block
//   19 FloodFill: point, colour, fill style
// Each drawing record uses the attributes of the last State record. Unknown
// opcodes are skipped, so later versions can add records.
class TMetafile : public TGraphic {
  VCL_DECLARE_CLASS(TMetafile, TGraphic)
 public:
  TMetafile();
  ~TMetafile() override;
  void Assign(TPersistent* Source) override;
  bool GetEmpty() const override;
  Integer GetWidth() const override { return FWidth; }
  Integer GetHeight() const override { return FHeight; }
  void SetWidth(Integer V) override;
  void SetHeight(Integer V) override;
  // Size in 0.01 mm (at 96 pixels per inch unless set).
  Integer GetMMWidth() const;
  Integer GetMMHeight() const;
  void SetMMWidth(Integer V);
  void SetMMHeight(Integer V);
  bool Enhanced = true;
  void Clear();
  Integer RecordCount() const;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

 protected:
  void Draw(TDeviceContext& DC, const TRect& R, Byte Opacity) override;

 private:
  friend class TMetafileCanvas;
  std::shared_ptr<const TMetafileRecord> FRecord;
  Integer FWidth = 0, FHeight = 0;
  Integer FMMWidth = 0, FMMHeight = 0;
};

// Records drawing into a metafile; the recording replaces the metafile's
// content when the canvas is destroyed.
class TMetafileCanvas : public TCanvas {
  VCL_DECLARE_CLASS(TMetafileCanvas, TCanvas)
 public:
  // ReferenceDevice is accepted for the OS's shape; text is measured with
  // the installed fonts either way.
  TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice);
  ~TMetafileCanvas() override;

 private:
  TMetafile* FMetafile;
  std::unique_ptr<TMetafileRecord> FRecord;
};

// TPicture: holds one graphic of any registered class.
class TPicture : public TPersistent {
  VCL_DECLARE_CLASS(TPicture, TPersistent)
 public:
  TPicture();
  ~TPicture() override;
  void Assign(TPersistent* Source) override;

  TGraphic* GetGraphic() const { return FGraphic; }
  // Stores a copy of Value (of the same class); null clears.
  void SetGraphic(TGraphic* Value);
  // Each accessor replaces the graphic by an empty one of its class when the
  // graphic is of another class.
  TBitmap* Bitmap();
  TIcon* Icon();
  TMetafile* Metafile();
  Integer Width() const { return FGraphic ? FGraphic->Width() : 0; }
  Integer Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // The class is chosen by extension; unknown extensions raise EInvalidGraphic.
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);
  // The class is chosen by the content (BMP, PNG, ICO, JPEG, GIF, the
  // platform's metafiles); anything else raises EInvalidGraphic and keeps
  // the picture as it was.
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);
  // The graphic class of a stream's content (from its position), or null.
  static TGraphicClass GraphicClassOfContent(const std::string& Head);

  // Clipboard formats: CF_BITMAP, CF_METAFILEPICT, CF_ENHMETAFILE and
  // CF_PICTURE are built in; more can be registered per graphic class.
  static bool SupportsClipboardFormat(Cardinal AFormat);
  static void RegisterClipboardFormat(Cardinal AFormat, TGraphicClass AGraphicClass);
  void LoadFromClipboardFormat(Cardinal AFormat, const std::string& AData);
  void SaveToClipboardFormat(Cardinal& AFormat, std::string& AData);
  // The class registered for a clipboard format, or null; the format
  // registered for a class, or 0.
  static TGraphicClass ClipboardFormatClass(Cardinal AFormat);
  static Cardinal ClipboardFormatOf(TGraphicClass AGraphicClass);
  // A registered graphic class (file or clipboard format) by its name, or
  // null: data from outside can name only these.
  static TGraphicClass GraphicClassNamed(const String& Name);
  // An empty graphic of class C; EInvalidGraphic when C makes no graphic.
  static std::unique_ptr<TGraphic> NewGraphic(TGraphicClass C);

  static void RegisterFileFormat(const String& Extension, const String& Description, TGraphicClass GraphicClass);
  static void UnregisterGraphicClass(TGraphicClass GraphicClass);
  // Class of an extension ("bmp" or ".bmp"), or null.
  static TGraphicClass GraphicClassOf(const String& Extension);
  // "All (*.bmp;*.png)|*.bmp;*.png|Bitmaps (*.bmp)|*.bmp|..." for a class and
  // its descendants (null: all).
  static String GraphicFilter(TGraphicClass GraphicClass);
  static String GraphicExtension(TGraphicClass GraphicClass);
  static String GraphicFileMask(TGraphicClass GraphicClass);

  TNotifyEvent OnChange;

 protected:
  void AssignTo(TPersistent* Dest) override;
  virtual void Changed(TObject* Sender);
  // Form files: the binary property Data holds the graphic's class name as a
  // short string, then the graphic's own Data.
  void DefineProperties(TFiler* Filer) override;
  void ReadData(TStream* Stream);
  void WriteData(TStream* Stream);

 private:
  void ReadGraphic(const String& ClassName, const std::string& Bytes);
  void ForceType(TGraphicClass C);
  void SetGraphicObject(TGraphic* G);  // takes ownership
  TGraphic* FGraphic = nullptr;
};

}  // namespace vcl
