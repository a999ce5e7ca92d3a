// Enhanced metafiles: recordings written as EMF records, EMF files played
// back into recordings.
#include "Graphics.emf.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Graphics.bitmap.h"
#include "Graphics.shaping.h"
#include "rtl/Classes.Streaming.internal.h"

namespace vcl::gfx {

namespace {

// Record types.
enum : uint32_t {
  // These numbers are part of the EMF format and must not change. The 16-bit poly records 85 to 89
  // stand in the same order as their 32-bit forms 2 to 6, and the player relies on that to turn
  // one into the other.
  EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6, EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13, EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47,
  EMR_EXTFLOODFILL = 53, EMR_LINETO = 54, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76,
  EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89, EMR_EXTCREATEPEN = 95, EMR_ALPHABLEND = 114, EMR_COMMENT = 70,
  EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91,
  EMR_POLYDRAW = 56, EMR_POLYDRAW16 = 92, EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_FLATTENPATH = 65,
  EMR_WIDENPATH = 66, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68, EMR_ANGLEARC = 41, EMR_ARCTO = 55,
  EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74, EMR_STRETCHBLT = 77,
  EMR_MASKBLT = 78, EMR_PLGBLT = 79, EMR_SETDIBITSTODEVICE = 80, EMR_POLYTEXTOUTA = 96,
  EMR_POLYTEXTOUTW = 97, EMR_SMALLTEXTOUT = 108, EMR_TRANSPARENTBLT = 116, EMR_GRADIENTFILL = 118
};
constexpr uint32_t EmfSignature = 0x464D4520;  // " EMF"
// A private comment of ours: the picture's exact size in pixels (the frame
// in 0.01 mm cannot carry every size exactly).
constexpr char SizeComment[4] = {'K', 'X', 'S', 'Z'};
// A handle with the top bit set names a stock object, not a slot of the file's table: 0x80000008
// is the null pen.
constexpr uint32_t StockObject = 0x80000000u;
constexpr uint32_t WHITE_BRUSH = 0, NULL_BRUSH = 5, BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13;
constexpr uint32_t MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
                   MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
// The reference device of written files: 96 pixels per inch.
constexpr Integer RefPixels = 9600, RefMM = 2540;

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
class TEmfWriter {
 public:
  // The whole file as it grows. Places in it are remembered as offsets, not pointers, because
  // appending can move the buffer.
  std::vector<uint8_t> B;
  uint32_t Records = 0;
  // Slot 0 belongs to the format. Slot 1 holds the pen, 2 the brush, 3 the font and 4 the brush of
  // a single fill, which is why the header announces five handles.
  bool Made[5] = {};  // which object slots hold an object

  // Frees the object in a slot before a new one takes it.
  void Replace(Integer Slot) {
    // The first object in a slot has nothing to replace, so the delete record is written from the
    // second one on.
    if (Made[Slot]) Simple(EMR_DELETEOBJECT, {Slot});
    Made[Slot] = true;
  }

  // Writes the type and a zero where the size belongs, and returns the record's offset. End needs
  // that offset to fill in the size, so each Begin is paired with an End before the next record
  // starts.
  size_t Begin(uint32_t Type) {
    size_t At = B.size();
    PutU32(B, Type);
    PutU32(B, 0);
    ++Records;
    return At;
  }
  void End(size_t At) {
    while (B.size() % 4) B.push_back(0);
    // The size counts the eight bytes of type and size and the padding to a multiple of four,
    // which the reader insists on. A record with one value comes to 12 bytes.
    uint32_t Size = uint32_t(B.size() - At);
    std::memcpy(&B[At + 4], &Size, 4);
  }
  void I32(Integer V) { PutU32(B, uint32_t(V)); }
  void Rect(const TRect& R) {
    for (Integer V : {R.Left, R.Top, R.Right, R.Bottom}) I32(V);
  }
  void Simple(uint32_t Type, std::initializer_list<Integer> Values) {
    size_t At = Begin(Type);
    for (Integer V : Values) I32(V);
    End(At);
  }
  // An identity transform (six floats).
  void Identity() {
    // The floats go out as their bit patterns, in the order M11, M12, M21, M22, Dx, Dy that
    // XformAt reads back.
    for (float F : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
      uint32_t U;
      std::memcpy(&U, &F, 4);
      PutU32(B, U);
    }
  }
  // System colours are resolved now, since a file has no palette to look them up in later. The
  // mask keeps the top byte of the stored colour zero.
  static uint32_t ColorRef(TColor C) { return uint32_t(ColorToRGB(C)) & 0xFFFFFFu; }

  void Pen(const TPenData& P) {
    // Record fields in order: slot, style, width, an unused second width, colour. The style is
    // written as its ordinal, and PenOf reads it back the same way.
    Replace(1);
    size_t At = Begin(EMR_CREATEPEN);
    I32(1);
    I32(P.Style);
    I32(P.Width);
    I32(0);
    PutU32(B, ColorRef(P.Color));
    End(At);
    Simple(EMR_SELECTOBJECT, {1});
  }
  // Brushes with a pattern are written as a solid brush of their colour.
  void Brush(const TBrushData& Br, Integer Slot) {
    Replace(Slot);
    size_t At = Begin(EMR_CREATEBRUSHINDIRECT);
    I32(Slot);
    // The format counts 0 as solid, 1 as empty and 2 as hatched. The hatch number is the distance
    // from bsHorizontal, so bsHorizontal itself is written as 0; BrushOf reverses this.
    Integer Style = 0, Hatch = 0;
    if (!Br.Pattern && Br.Style == bsClear)
      Style = 1;
    else if (!Br.Pattern && Br.Style >= bsHorizontal) {
      Style = 2;
      Hatch = Br.Style - bsHorizontal;
    }
    I32(Style);
    PutU32(B, ColorRef(Br.Color));
    I32(Hatch);
    End(At);
    Simple(EMR_SELECTOBJECT, {Slot});
  }
  void Font(const TFontData& F) {
    Replace(3);
    size_t At = Begin(EMR_EXTCREATEFONTINDIRECTW);
    I32(3);
    I32(F.Height);
    // A width of zero leaves the character width to the font's own proportions.
    I32(0);
    I32(F.Orientation);  // escapement and orientation
    I32(F.Orientation);
    I32(F.Style.Contains(fsBold) ? 700 : 400);
    // Eight single bytes follow: italic, underline, strikeout, charset, three left at zero, and
    // the pitch. The reader finds them at offsets 32 to 39 of the record.
    B.push_back(F.Style.Contains(fsItalic));
    B.push_back(F.Style.Contains(fsUnderline));
    B.push_back(F.Style.Contains(fsStrikeOut));
    B.push_back(Byte(F.Charset));
    B.push_back(0);
    B.push_back(0);
    B.push_back(0);
    B.push_back(F.Pitch == fpFixed ? 1 : F.Pitch == fpVariable ? 2 : 0);
    // The face name has a fixed room of 32 UTF-16 units. Cutting at 31 leaves at least one zero at
    // the end, and the padding brings the font data to the 92 bytes the reader asks for.
    std::u16string Face = streaming::Utf8ToUtf16(F.Name).substr(0, 31);
    Face.resize(32, u'\0');
    for (char16_t C : Face) PutU16(B, C);
    End(At);
    Simple(EMR_SELECTOBJECT, {3});
  }
  void Clip(const TDeviceContext::TState& S) {
    size_t At = Begin(EMR_EXTSELECTCLIPRGN);
    std::vector<TRect> Rects = S.HasClip ? S.Clip.Rects() : std::vector<TRect>();
    bool Any = S.HasClip;
    // No clip is written as a region of zero bytes, which the reader takes as removing the clip. A
    // clip that is set but empty still gets its 32-byte header with a count of 0, so the two cases
    // stay apart. Two rectangles give 32 + 32 = 64 bytes.
    I32(Any ? Integer(32 + 16 * Rects.size()) : 0);
    I32(RGN_COPY);
    if (Any) {
      TRect Box = S.Clip.Bounds();
      // The region header: its own size, the type for rectangles, how many there are and how many
      // bytes they take. The bounding box completes the 32 bytes.
      for (Integer V : {32, 1, Integer(Rects.size()), Integer(16 * Rects.size())}) I32(V);
      Rect(Box);
      for (const TRect& R : Rects) Rect(R);
    }
    End(At);
  }
  // Writes the complete state each time, not the difference from the last one, so the records that
  // follow do not depend on what was selected before.
  void State(const TDeviceContext::TState& S) {
    Pen(S.Pen);
    Brush(S.Brush, 2);
    Font(S.Font);
    Simple(EMR_SETROP2, {S.Rop2});
    Simple(EMR_SETBKMODE, {S.BkMode});
    Simple(EMR_SETBKCOLOR, {Integer(ColorRef(S.BkColor))});
    Simple(EMR_SETTEXTCOLOR, {Integer(ColorRef(S.TextColor))});
    Simple(EMR_SETTEXTALIGN, {Integer(S.TextAlign)});
    Simple(EMR_SETPOLYFILLMODE, {S.PolyFillMode});
    Simple(EMR_SETBRUSHORGEX, {S.BrushOrigin.X, S.BrushOrigin.Y});
    Clip(S);
  }
  void Points(uint32_t Type, const std::vector<Integer>& I) {
    size_t At = Begin(Type);
    // The first integer is the number of points and the x, y pairs follow it, so point K sits at 1
    // + 2K and 2 + 2K.
    Integer N = I[0];
    // The box starts inside out so that the first point sets all four sides. Points (3, 9) and (1,
    // 4) give 1, 4, 3, 9. With no points the extreme values would remain, hence the empty
    // rectangle below.
    TRect Box(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (Integer K = 0; K < N; ++K) {
      Box.Left = std::min(Box.Left, I[1 + 2 * K]);
      Box.Right = std::max(Box.Right, I[1 + 2 * K]);
      Box.Top = std::min(Box.Top, I[2 + 2 * K]);
      Box.Bottom = std::max(Box.Bottom, I[2 + 2 * K]);
    }
    Rect(N ? Box : TRect());
    I32(N);
    for (Integer K = 0; K < 2 * N; ++K) I32(I[1 + K]);
    End(At);
  }
  void Text(const TMetafileOp& Op, const TDeviceContext::TState& S) {
    // The operation's integers are the position in 0 and 1, the options in 2 and the rectangle in
    // 3 to 6.
    const auto& I = Op.Ints;
    std::u16string W = streaming::Utf8ToUtf16(Op.Text);
    // Advances of each UTF-16 unit in the string's order, from one shaping
    // of the line with the font of the state: the difference of the rounded
    // ends, so they add up to the line's width. A cluster's width goes to
    // its first character; a surrogate pair's second unit takes it.
    std::vector<Integer> Dx(W.size(), 0);
    if (!W.empty()) {
      // A scratch context, used for nothing but to resolve the state's font for measuring.
      TDeviceContext M;
      M.SelectFont(S.Font);
      const std::vector<double> Ends = text::CharAdvanceEnds(M.Font(), Op.Text);
      Integer Prev = 0;
      size_t C = 0;  // the character of the repaired text
      for (size_t K = 0; K < W.size() && C < Ends.size(); ++K, ++C) {
        // A surrogate pair is one character but two units: K steps to the second unit while C
        // moves on by one, so the advance lands on the second unit and the first keeps 0.
        if (K + 1 < W.size() && W[K] >= 0xD800 && W[K] < 0xDC00 && W[K + 1] >= 0xDC00 && W[K + 1] < 0xE000) ++K;
        // Rounding the ends instead of the widths keeps the error from adding up. Ends of 7.4,
        // 14.8 and 22.2 round to 7, 15 and 22, giving advances of 7, 8 and 7, which add up to 22.
        const Integer Now = Integer(std::lround(Ends[C]));
        Dx[K] = Now - Prev;
        Prev = Now;
      }
    }
    size_t At = Begin(EMR_EXTTEXTOUTW);
    TRect R(I[3], I[4], I[5], I[6]);
    Rect(R);
    I32(1);  // GM_COMPATIBLE
    float One = 1.0f;
    uint32_t F;
    std::memcpy(&F, &One, 4);
    PutU32(B, F);
    PutU32(B, F);
    I32(I[0]);
    I32(I[1]);
    I32(Integer(W.size()));
    // The fixed part of the record is 76 bytes and the string follows it. The advances start at
    // the next multiple of four: three units take 6 bytes, padded to 8, so they begin at 84. The
    // padding after the string must agree with this sum.
    uint32_t OffString = 76, OffDx = uint32_t(76 + ((W.size() * 2 + 3) & ~size_t(3)));
    PutU32(B, OffString);
    I32(I[2]);
    Rect(R);
    PutU32(B, OffDx);
    for (char16_t C : W) PutU16(B, C);
    while (B.size() % 4) B.push_back(0);
    for (Integer D : Dx) I32(D);
    End(At);
  }
  // 32-bit top-down pixels as a BITMAPINFOHEADER and bits (bottom-up rows).
  void Dib(const TMetafileOp& Op, size_t At, size_t OffsetsAt, bool Premultiplied) {
    // Offsets in a bitmap record count from the start of the record, so At is taken off.
    size_t Bmi = B.size() - At;
    // A positive height says that the rows run from the bottom up, which is why the loop below
    // starts with the last row.
    for (Integer V : {40, Op.PixWidth, Op.PixHeight}) I32(V);
    PutU16(B, 1);
    PutU16(B, 32);
    // Zeros for compression, image size, the two resolutions and the two colour counts: plain
    // uncompressed pixels without a colour table.
    for (int K = 0; K < 6; ++K) I32(0);
    size_t Bits = B.size() - At;
    for (Integer Y = Op.PixHeight - 1; Y >= 0; --Y)
      for (Integer X = 0; X < Op.PixWidth; ++X) {
        uint32_t P = (*Op.Pixels)[size_t(Y) * size_t(Op.PixWidth) + size_t(X)];
        // For a plain copy the top byte is set to 255. Premultiplied pixels keep their alpha
        // there, since the blend record uses it.
        PutU32(B, Premultiplied ? P : P | 0xFF000000u);
      }
    // Fills the four fields the caller reserved as zeros: offset and size of the header, then
    // offset and size of the bits. They are known only now that the pixels are written.
    uint32_t V[4] = {uint32_t(Bmi), 40, uint32_t(Bits), uint32_t(B.size() - At - Bits)};
    std::memcpy(&B[OffsetsAt], V, 16);
  }
  void Pixmap(const TMetafileOp& Op) {
    const auto& I = Op.Ints;
    // An operation without pixels writes no record at all, so the file does not get a bitmap of
    // size zero.
    if (!Op.Pixels || Op.PixWidth <= 0 || Op.PixHeight <= 0) return;
    TRect D(I[0], I[1], I[2], I[3]);
    auto Kind = TBlitKind(I[4]);
    // The integers hold the target rectangle in 0 to 3, the kind in 4, the raster operation or
    // transparent colour in 5 and the opacity in 6. A raster copy can use the simpler stretch
    // record, which carries the operation itself.
    if (Kind == TBlitKind::Rop) {
      size_t At = Begin(EMR_STRETCHDIBITS);
      Rect(D);
      for (Integer V : {D.Left, D.Top, 0, 0, Op.PixWidth, Op.PixHeight}) I32(V);
      size_t Offsets = B.size();
      for (int K = 0; K < 4; ++K) I32(0);
      I32(0);  // DIB_RGB_COLORS
      I32(I[5]);
      I32(D.Width());
      I32(D.Height());
      Dib(Op, At, Offsets, false);
      End(At);
      return;
    }
    // Colour keys and alpha: an alpha blend of premultiplied pixels.
    TMetafileOp Copy = Op;
    // The pixels are changed below, so they are copied first: the recording must come out of a
    // save as it went in.
    auto Px = std::make_shared<std::vector<uint32_t>>(*Op.Pixels);
    for (auto& P : *Px) {
      if (Kind == TBlitKind::Transparent)
        P = (P & 0xFFFFFFu) == (uint32_t(ColorToPixel(TColor(I[5]))) & 0xFFFFFFu) ? 0 : P | 0xFF000000u;
      else if (Kind == TBlitKind::AlphaStraight)
        P = Premultiply(P);
    }
    Copy.Pixels = Px;
    size_t At = Begin(EMR_ALPHABLEND);
    Rect(D);
    for (Integer V : {D.Left, D.Top, D.Width(), D.Height()}) I32(V);
    // The opacity goes into bits 16 to 23, and the 1 in the top byte says that the pixels have
    // alpha of their own. An opacity of 128 gives 0x01800000. The player takes the same two parts
    // out again.
    PutU32(B, uint32_t(std::clamp(I[6], 0, 255)) << 16 | 0x01000000u);
    I32(0);
    I32(0);
    Identity();
    I32(0);
    I32(0);
    size_t Offsets = B.size();
    for (int K = 0; K < 4; ++K) I32(0);
    I32(Op.PixWidth);
    I32(Op.PixHeight);
    Dib(Copy, At, Offsets, true);
    End(At);
  }
  // A raster operation over a rectangle without a source.
  void Blt(const TRect& R, Cardinal Rop) {
    size_t At = Begin(EMR_BITBLT);
    Rect(R);
    for (Integer V : {R.Left, R.Top, R.Width(), R.Height()}) I32(V);
    I32(Integer(Rop));
    I32(0);
    I32(0);
    Identity();
    // The last four of these zeros are the offsets and sizes of the source bitmap. A header size
    // of 0 tells a reader that there is no source, and the player then calls PatBlt.
    for (int K = 0; K < 6; ++K) I32(0);
    End(At);
  }
  // Fills a rectangle (right and bottom excluded) with a brush.
  void Fill(const TRect& R, const TBrushData& Br, const TDeviceContext::TState& S) {
    // The brush goes into slot 4, so the state's brush in slot 2 survives. Selecting 1 and 2
    // afterwards brings the state's pen and brush back, which relies on State having filled those
    // slots earlier.
    Brush(Br, 4);
    Simple(EMR_SELECTOBJECT, {Integer(StockObject | NULL_PEN)});
    // Without a pen, a rectangle record covers one pixel less at the right and bottom, hence the
    // added 1. Filling 10 to 20 is written as 10 to 21 and covers pixels 10 to 19.
    Simple(EMR_RECTANGLE, {R.Left, R.Top, R.Right + 1, R.Bottom + 1});
    Simple(EMR_SELECTOBJECT, {1});
    Simple(EMR_SELECTOBJECT, {2});
  }
};

}  // namespace

bool IsEnhancedMetafile(const uint8_t* D, size_t N) {
  // The length is tested first, so the byte tests stay within the data. 88 bytes is the smallest
  // header, and the signature stands at offset 40.
  return N >= 88 && D[0] == 1 && D[1] == 0 && D[2] == 0 && D[3] == 0 && D[40] == ' ' && D[41] == 'E' &&
         D[42] == 'M' && D[43] == 'F';
}

// Writes the header, the size comment, one or more records for each operation that has a
// counterpart, and the end record, then returns to the header for the totals. A null Record gives
// a valid file that draws nothing.
std::vector<uint8_t> WriteEmf(const TMetafileRecord* Record, Integer Width, Integer Height, Integer MMWidth,
                              Integer MMHeight) {
  TEmfWriter W;
  size_t Head = W.Begin(EMR_HEADER);
  TRect Ext = Record ? Record->Extent : TRect();
  // The header's bounds include their last pixel while Extent excludes it, so a right edge of 100
  // is written as 99. The maximum keeps an empty extent from turning inside out.
  W.Rect(TRect(Ext.Left, Ext.Top, std::max(Ext.Left, Ext.Right - 1), std::max(Ext.Top, Ext.Bottom - 1)));
  W.Rect(TRect(0, 0, MMWidth, MMHeight));
  PutU32(W.B, EmfSignature);
  PutU32(W.B, 0x10000);
  W.I32(0);  // bytes, filled in at the end
  W.I32(0);  // records
  PutU16(W.B, 5);  // handles: the table slot 0 and four objects
  PutU16(W.B, 0);
  W.I32(0);  // no description
  W.I32(0);
  W.I32(0);  // no palette
  // The reference device: the recording's own, else the screen at 96 pixels
  // per inch (as 9600 pixels on 2540 mm).
  TSize DevPx(RefPixels, RefPixels), DevMM(RefMM, RefMM);
  // All four numbers must be positive, because the player divides by the millimetres and refuses a
  // file where one of them is zero or less.
  if (Record && Record->RefPixels.cx > 0 && Record->RefPixels.cy > 0 && Record->RefMM.cx > 0 && Record->RefMM.cy > 0) {
    DevPx = Record->RefPixels;
    DevMM = Record->RefMM;
  }
  for (Integer V : {DevPx.cx, DevPx.cy, DevMM.cx, DevMM.cy}) W.I32(V);
  for (Integer V : {0, 0, 0}) W.I32(V);  // no pixel format, no OpenGL
  // The device size again, in micrometres.
  for (Integer V : {DevMM.cx * 1000, DevMM.cy * 1000}) W.I32(V);
  W.End(Head);
  size_t Comment = W.Begin(EMR_COMMENT);
  // Twelve bytes of comment: the four-letter mark, then width and height. With type, size and this
  // length the record takes 24 bytes, the least the player accepts for it.
  W.I32(12);
  W.B.insert(W.B.end(), SizeComment, SizeComment + 4);
  W.I32(Width);
  W.I32(Height);
  W.End(Comment);
  const TDeviceContext::TState* S = nullptr;
  TDeviceContext::TState Default;
  if (Record)
    for (const TMetafileOp& Op : Record->Ops) {
      const auto& I = Op.Ints;
      if (Op.Code == moState) {
        // S points into the recording, which outlives this loop. Until the first state arrives,
        // texts and fills are given a default one.
        if (Op.State) {
          S = Op.State.get();
          W.State(*S);
        }
        continue;
      }
      const TDeviceContext::TState& St = S ? *S : Default;
      switch (Op.Code) {
        case moPolyline: W.Points(EMR_POLYLINE, I); break;
        case moPolygon: W.Points(EMR_POLYGON, I); break;
        case moPolyBezier: W.Points(EMR_POLYBEZIER, I); break;
        case moRectangle: W.Simple(EMR_RECTANGLE, {I[0], I[1], I[2], I[3]}); break;
        case moEllipse: W.Simple(EMR_ELLIPSE, {I[0], I[1], I[2], I[3]}); break;
        case moRoundRect: W.Simple(EMR_ROUNDRECT, {I[0], I[1], I[2], I[3], I[4], I[5]}); break;
        case moArc: W.Simple(EMR_ARC, {I[0], I[1], I[2], I[3], I[4], I[5], I[6], I[7]}); break;
        case moChord: W.Simple(EMR_CHORD, {I[0], I[1], I[2], I[3], I[4], I[5], I[6], I[7]}); break;
        case moPie: W.Simple(EMR_PIE, {I[0], I[1], I[2], I[3], I[4], I[5], I[6], I[7]}); break;
        case moFillRect: W.Fill(TRect(I[0], I[1], I[2], I[3]), Op.Brush, St); break;
        case moFrameRect: {
          TRect R(I[0], I[1], I[2], I[3]);
          if (R.IsEmpty()) break;
          // A frame is four fills, each one pixel thick. The corners are covered twice, which does
          // no harm when painting with the same brush.
          W.Fill(TRect(R.Left, R.Top, R.Right, R.Top + 1), Op.Brush, St);
          W.Fill(TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), Op.Brush, St);
          W.Fill(TRect(R.Left, R.Top, R.Left + 1, R.Bottom), Op.Brush, St);
          W.Fill(TRect(R.Right - 1, R.Top, R.Right, R.Bottom), Op.Brush, St);
          break;
        }
        case moInvertRect: W.Blt(TRect(I[0], I[1], I[2], I[3]), DSTINVERT); break;
        case moDrawFocusRect: {
          // The dotted frame becomes a solid inverted frame.
          TRect R(I[0], I[1], I[2], I[3]);
          if (R.IsEmpty()) break;
          W.Blt(TRect(R.Left, R.Top, R.Right, R.Top + 1), DSTINVERT);
          W.Blt(TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), DSTINVERT);
          // The side strips leave out the first and last row. Inverting a pixel twice restores it,
          // so corners shared with the top and bottom strips would vanish.
          W.Blt(TRect(R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1), DSTINVERT);
          W.Blt(TRect(R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1), DSTINVERT);
          break;
        }
        case moPatBlt: W.Blt(TRect(I[0], I[1], I[2], I[3]), Cardinal(I[4])); break;
        case moSetPixel: W.Simple(EMR_SETPIXELV, {I[0], I[1], Integer(TEmfWriter::ColorRef(TColor(I[2])))}); break;
        case moExtTextOut: W.Text(Op, St); break;
        case moDrawPixmap: W.Pixmap(Op); break;
        case moFloodFill:
          // The format uses 0 for filling up to a border and 1 for filling a surface, the reverse
          // of the recorded value. The player translates it back.
          W.Simple(EMR_EXTFLOODFILL, {I[0], I[1], Integer(TEmfWriter::ColorRef(TColor(I[2]))), I[3] ? 0 : 1});
          break;
        default: break;
      }
    }
  size_t Eof = W.Begin(EMR_EOF);
  // No palette entries, the offset where they would start, and the record's size once more: 8 + 12
  // = 20 bytes.
  for (Integer V : {0, 16, 20}) W.I32(V);
  W.End(Eof);
  uint32_t Bytes = uint32_t(W.B.size()), Count = W.Records;
  // Offsets 48 and 52 count from the start of the file, as the header is the first record. This
  // has to wait for the end record, which is part of both totals.
  std::memcpy(&W.B[48], &Bytes, 4);
  std::memcpy(&W.B[52], &Count, 4);
  return W.B;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
namespace {

// An affine transform for row vectors: x' = x * M11 + y * M21 + Dx and y' = x * M12 + y * M22 +
// Dy. The default is the identity.
struct TXform {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
  // The order matters. Doubling and then moving by 5 gives 2x + 5, while moving by 5 and then
  // doubling gives 2x + 10.
  TXform Then(const TXform& O) const {  // this, then O
    return {M11 * O.M11 + M12 * O.M21, M11 * O.M12 + M12 * O.M22, M21 * O.M11 + M22 * O.M21,
            M21 * O.M12 + M22 * O.M22, Dx * O.M11 + Dy * O.M21 + O.Dx, Dx * O.M12 + Dy * O.M22 + O.Dy};
  }
};

// What turns a record's logical coordinates into pixels. It is kept in one struct so that saving
// and restoring a state can copy it whole, next to the state the context saves itself.
struct TMapping {
  uint32_t MapMode = MM_TEXT;
  TPoint WindowOrg, ViewportOrg;
  TSize WindowExt{1, 1}, ViewportExt{1, 1};
  TXform World;
  TPoint Pos;
};

// Plays the records of one file into a context that records instead of painting, so the result is
// a recording and not pixels. Logical coordinates are turned into picture pixels before they reach
// the context. The data is borrowed and must stay alive until Play returns, and one player serves
// one file.
class TEmfPlayer {
 public:
  TEmfPlayer(const uint8_t* D, size_t N) : In(D, N), Data(D), Size(N) {}
  TEmfPicture Out;

  TEmfPicture Play() {
    if (!IsEnhancedMetafile(Data, Size)) Invalid("Enhanced metafile header is not valid");
    uint32_t HeadSize = In.U32(4);
    // The first record starts where the header ends, so its size has to lie within the data and be
    // a multiple of four.
    if (HeadSize < 88 || HeadSize > Size || HeadSize % 4) Invalid("Enhanced metafile header is not valid");
    TRect Frame(Integer(In.U32(24)), Integer(In.U32(28)), Integer(In.U32(32)), Integer(In.U32(36)));
    uint32_t Bytes = In.U32(48);
    // The header's own length rules from here on, and data after it is ignored. It may not be more
    // than what was handed in.
    if (Bytes < HeadSize || Bytes > Size) Invalid("Enhanced metafile is truncated");
    Integer DevW = Integer(In.U32(72)), DevH = Integer(In.U32(76)), MMW = Integer(In.U32(80)),
            MMH = Integer(In.U32(84));
    // These become divisors and scales below, so zero or negative values are refused.
    if (DevW <= 0 || DevH <= 0 || MMW <= 0 || MMH <= 0) Invalid("Enhanced metafile reference device is not valid");
    // Pixels per millimetre of the device the file was made for: 9600 pixels on 2540 mm give about
    // 3.78, that is 96 per inch.
    PxPerMMX = double(DevW) / MMW;
    PxPerMMY = double(DevH) / MMH;
    if (Frame.Right < Frame.Left || Frame.Bottom < Frame.Top) Invalid("Enhanced metafile frame is not valid");
    // The frame is in hundredths of a millimetre, hence the division by 100. A frame starting at
    // 2540 on a device with 96 pixels per inch has its origin at pixel 96, and that amount is
    // taken off every mapped coordinate.
    Origin = TPoint(Integer(std::lround(Frame.Left * PxPerMMX / 100)), Integer(std::lround(Frame.Top * PxPerMMY / 100)));
    // Computed in 64 bits because the difference of two 32-bit edges may not fit into 32.
    Int64 MMWide = Int64(Frame.Right) - Frame.Left, MMHigh = Int64(Frame.Bottom) - Frame.Top;
    constexpr Int64 Most = std::numeric_limits<Integer>::max();
    if (MMWide > Most || MMHigh > Most) Invalid("Enhanced metafile frame is not valid");
    Out.MMWidth = Integer(MMWide);
    Out.MMHeight = Integer(MMHigh);
    // A first size, from the frame. A size comment written by WriteEmf replaces it with the exact
    // one when its record is played.
    Out.Width = Integer(std::min<double>(std::lround(MMWide * PxPerMMX / 100), double(Most)));
    Out.Height = Integer(std::min<double>(std::lround(MMHigh * PxPerMMY / 100), double(Most)));
    uint16_t Handles = In.U16(56);
    // At least one slot, so the table is not empty. Slot 0 exists but is refused by Slot.
    Objects.resize(std::max<size_t>(Handles, 1));
    Out.Record = std::make_shared<TMetafileRecord>();
    Out.Record->RefPixels = TSize(DevW, DevH);  // kept for the next save
    Out.Record->RefMM = TSize(MMW, MMH);
    // From here on each drawing call on DC is added to the recording. It is detached again before
    // the result is returned.
    DC.SetRecorder(Out.Record.get());
    DC.SetBkMode(OPAQUE);
    size_t Pos = HeadSize;
    bool Ended = false;
    while (Pos < Bytes) {
      // Subtracting from Bytes, instead of adding to Pos, keeps the test from overflowing. Eight
      // bytes are needed to read type and size.
      if (Bytes - Pos < 8) Invalid("Enhanced metafile record is truncated");
      uint32_t Type = In.U32(Pos), RecSize = In.U32(Pos + 4);
      // A size below 8 would not get past the record's own head, and a size of 0 would keep the
      // loop in place for ever.
      if (RecSize < 8 || RecSize % 4 || RecSize > Bytes - Pos) Invalid("Enhanced metafile record size is not valid");
      if (Type == EMR_HEADER) Invalid("Enhanced metafile has a second header");
      // R and N describe the current record to all the reading helpers, so they are set before
      // Record runs.
      R = Pos;
      N = RecSize;
      Record(Type);
      Pos += RecSize;
      if (Type == EMR_EOF) {
        Ended = true;
        break;
      }
    }
    // Running out of data without an end record means that something was cut off, so the file is
    // refused instead of being shown in part.
    if (!Ended) Invalid("Enhanced metafile has no end record");
    DC.SetRecorder(nullptr);
    return Out;
  }

 private:
  TByteReader In;
  const uint8_t* Data;
  size_t Size;
  size_t R = 0, N = 0;  // the current record
  TDeviceContext DC;
  TMapping Map;
  // One entry for each saved state: the mapping, which the context knows nothing about, with the
  // number the context's own Save returned.
  std::vector<std::pair<TMapping, Integer>> Saved;
  double PxPerMMX = 1, PxPerMMY = 1;
  TPoint Origin;
  // An entry of the object table. Kind says which of the three values counts; None marks a free or
  // deleted slot.
  struct TObj {
    enum { None, Pen, Brush, Font } Kind = None;
    TPenData P;
    TBrushData B;
    TFontData F;
  };
  std::vector<TObj> Objects;

  // Offsets are relative to the record, so comparing with its length keeps a read from running
  // into the next record. Direct reads through In need such a test first.
  void Need(size_t Bytes) const {
    if (Bytes > N) Invalid("Enhanced metafile record is too short");
  }
  // Offset 8 is the first field after type and size.
  Integer I(size_t Off) const {
    Need(Off + 4);
    return Integer(In.U32(R + Off));
  }
  // Masking the top byte keeps the value from being negative, so a colour from a file cannot be
  // taken for a system colour.
  TColor Color(size_t Off) const { return TColor(I(Off) & 0xFFFFFF); }

  // The page transform: logical units (after the world transform) to pixels.
  TXform Page() const {
    // In the metric and English modes y grows upwards, which the negative SY turns round. A unit
    // is 0.1 or 0.01 mm, 0.01 or 0.001 inch, or 1/1440 inch for twips; the factors convert it to
    // millimetres.
    double SX = 1, SY = 1;
    switch (Map.MapMode) {
      case MM_LOMETRIC: SX = PxPerMMX / 10, SY = -PxPerMMY / 10; break;
      case MM_HIMETRIC: SX = PxPerMMX / 100, SY = -PxPerMMY / 100; break;
      case MM_LOENGLISH: SX = PxPerMMX * 0.254, SY = -PxPerMMY * 0.254; break;
      case MM_HIENGLISH: SX = PxPerMMX * 0.0254, SY = -PxPerMMY * 0.0254; break;
      case MM_TWIPS: SX = PxPerMMX * 25.4 / 1440, SY = -PxPerMMY * 25.4 / 1440; break;
      case MM_ISOTROPIC:
      case MM_ANISOTROPIC:
        // A window extent of zero would divide by zero, so that axis falls back to a scale of 1.
        SX = Map.WindowExt.cx ? double(Map.ViewportExt.cx) / Map.WindowExt.cx : 1;
        SY = Map.WindowExt.cy ? double(Map.ViewportExt.cy) / Map.WindowExt.cy : 1;
        if (Map.MapMode == MM_ISOTROPIC) {
          // Both axes take the smaller scale, each keeping its sign so that mirroring survives. A
          // window of 100 x 100 on a viewport of 200 x 300 gives 2 and 2.
          double K = std::min(std::fabs(SX), std::fabs(SY));
          SX = SX < 0 ? -K : K;
          SY = SY < 0 ? -K : K;
        }
        break;
      default: break;
    }
    // Takes off the window origin, scales, adds the viewport origin and then makes the result
    // relative to the picture's corner. With a window origin of 50, a scale of 2 and the rest
    // zero, x = 60 lands on 20.
    return {SX, 0, 0, SY, Map.ViewportOrg.X - Map.WindowOrg.X * SX - Origin.X,
            Map.ViewportOrg.Y - Map.WindowOrg.Y * SY - Origin.Y};
  }
  static Integer Round(double V) {
    if (std::isnan(V)) Invalid("Enhanced metafile coordinates are not valid");
    // Coordinates are held within 2^28 either way, so the sum or difference of two still fits into
    // 32 bits. Halves round upwards: 2.5 gives 3 and -2.5 gives -2. A NaN passes through a clamp,
    // which is why it is caught before.
    return Integer(std::clamp(std::floor(V + 0.5), -double(1 << 28), double(1 << 28)));
  }
  // A length scaled by the mapping, kept within Lo..Hi.
  static Integer Scaled(double V, Integer Lo, Integer Hi) {
    if (std::isnan(V)) Invalid("Enhanced metafile coordinates are not valid");
    return Integer(std::clamp(std::round(V), double(Lo), double(Hi)));
  }
  // A world transform whose product with the page transform has no finite
  // value would turn every coordinate into nonsense.
  void SetWorld(const TXform& X) {
    TXform T = X.Then(Page());
    for (double V : {X.M11, X.M12, X.M21, X.M22, X.Dx, X.Dy, T.M11, T.M12, T.M21, T.M22, T.Dx, T.Dy})
      if (!std::isfinite(V)) Invalid("Enhanced metafile transform is not valid");
    Map.World = X;
  }
  TPoint Pt(double X, double Y) const {
    // World transform first, then the page. It is computed afresh for each point, so a change of
    // mapping takes effect with the next record.
    TXform T = Map.World.Then(Page());
    return TPoint(Round(X * T.M11 + Y * T.M21 + T.Dx), Round(X * T.M12 + Y * T.M22 + T.Dy));
  }
  TPoint PtAt(size_t Off) const { return Pt(I(Off), I(Off + 4)); }
  TRect RectAt(size_t Off) const {
    TPoint A = PtAt(Off), B = Pt(I(Off + 8), I(Off + 12));
    // Mapping can mirror an axis, as the metric modes do with y, so the corners are put back in
    // order.
    return TRect(std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y));
  }
  // Device pixels per logical unit (for pen widths, font heights, corners).
  double ScaleY() const {
    TXform T = Map.World.Then(Page());
    // The length of the image of a unit step along y, which stays right under rotation: a quarter
    // turn leaves M22 at 0 but the length at 1.
    return std::hypot(T.M21, T.M22);
  }
  double ScaleX() const {
    TXform T = Map.World.Then(Page());
    return std::hypot(T.M11, T.M12);
  }
  TXform XformAt(size_t Off) const {
    // The six floats are copied straight from the data, so their 24 bytes have to be checked as a
    // whole first.
    Need(Off + 24);
    float F[6];
    std::memcpy(F, Data + R + Off, 24);
    for (float V : F)
      if (!std::isfinite(V)) Invalid("Enhanced metafile transform is not valid");
    return {F[0], F[1], F[2], F[3], F[4], F[5]};
  }

  std::vector<TPoint> PointList(size_t CountOff, bool Short) {
    uint32_t Count = uint32_t(I(CountOff));
    size_t Each = Short ? 4 : 8;
    // Reading the count has already proved that the record reaches CountOff + 4, so the
    // subtraction cannot wrap. Dividing avoids a product that could. A record of 44 bytes with its
    // count at 24 has room for two 8-byte points.
    if (Count > (N - CountOff - 4) / Each) Invalid("Enhanced metafile point list is too long");
    std::vector<TPoint> P;
    for (uint32_t K = 0; K < Count; ++K) {
      size_t At = CountOff + 4 + K * Each;
      if (Short)
        P.push_back(Pt(int16_t(In.U16(R + At)), int16_t(In.U16(R + At + 2))));
      else
        P.push_back(PtAt(At));
    }
    return P;
  }

  TObj& Slot(Integer Index) {
    // Handle 0 stands for the metafile itself and holds no object, so a valid index starts at 1.
    if (Index <= 0 || size_t(Index) >= Objects.size()) Invalid("Enhanced metafile object index is not valid");
    return Objects[size_t(Index)];
  }
  // The object a create record makes, in the slot the record names.
  TObj& NewObject(decltype(TObj::Kind) Kind) {
    TObj& O = Slot(I(8));
    // The slot is cleared first, so nothing of an earlier object remains when a file reuses a slot
    // without deleting it.
    O = TObj();
    O.Kind = Kind;
    return O;
  }

  void Select(uint32_t H) {
    if (H & StockObject) {
      switch (H & ~StockObject) {
        case NULL_BRUSH: DC.SelectBrush(TBrushData{clWhite, bsClear, nullptr}); break;
        case NULL_PEN: DC.SelectPen(TPenData{clBlack, psClear, 1}); break;
        case BLACK_PEN: DC.SelectPen(TPenData{clBlack, psSolid, 1}); break;
        case WHITE_BRUSH: DC.SelectBrush(TBrushData{clWhite, bsSolid, nullptr}); break;
        case 1: DC.SelectBrush(TBrushData{TColor(0xC0C0C0), bsSolid, nullptr}); break;
        case 2: DC.SelectBrush(TBrushData{TColor(0x808080), bsSolid, nullptr}); break;
        case 3: DC.SelectBrush(TBrushData{TColor(0x404040), bsSolid, nullptr}); break;
        case 4: DC.SelectBrush(TBrushData{clBlack, bsSolid, nullptr}); break;
        case 6: DC.SelectPen(TPenData{clWhite, psSolid, 1}); break;
        // The stock fonts are all replaced by the default font data. Other unknown stock numbers
        // leave the selection as it is.
        default: if ((H & ~StockObject) >= 10 && (H & ~StockObject) <= 17) DC.SelectFont(TFontData()); break;
      }
      return;
    }
    const TObj& O = Slot(Integer(H));
    if (O.Kind == TObj::Pen) {
      TPenData P = O.P;
      // The table keeps the logical width, and scaling happens on selection with the mapping of
      // that moment. Selecting the same pen again under another mapping gives another width. A
      // width that scales to 0.1 still gives 1 pixel.
      P.Width = Scaled(P.Width * ScaleX(), 1, 10000);
      DC.SelectPen(P);
    } else if (O.Kind == TObj::Brush) {
      DC.SelectBrush(O.B);
    } else if (O.Kind == TObj::Font) {
      TFontData F = O.F;
      Integer Hh = Scaled(F.Height * ScaleY(), -1000000, 1000000);
      // The sign of the height has a meaning of its own and is kept. A height of -12 at a scale of
      // 0.02 rounds to 0, which would ask for a default size, so it becomes -1. Large values stop
      // at 2000 either way.
      F.Height = Hh == 0 && O.F.Height != 0 ? (O.F.Height < 0 ? -1 : 1) : std::clamp(Hh, -2000, 2000);
      DC.SelectFont(F);
    } else {
      Invalid("Enhanced metafile selects an object that does not exist");
    }
  }

  TPenData PenOf(Integer Style, Integer Width, TColor C) {
    TPenData P;
    // The low four bits are the line style; the caps, joins and pen type stored above them are
    // dropped. Styles past psInsideFrame are treated as that one.
    P.Style = TPenStyle(std::clamp(Style & 0xF, 0, Integer(psInsideFrame)));
    P.Width = std::max(1, Width);
    P.Color = C;
    return P;
  }

  TBrushData BrushOf(uint32_t Style, TColor C, uint32_t Hatch) {
    TBrushData B;
    B.Color = C;
    // The counterpart of TEmfWriter::Brush. Styles other than 1 and 2, pattern brushes among them,
    // come out as a solid brush of the given colour. There are six hatches, so larger numbers take
    // the last.
    if (Style == 1)
      B.Style = bsClear;
    else if (Style == 2)
      B.Style = TBrushStyle(bsHorizontal + Integer(std::min<uint32_t>(Hatch, 5)));
    return B;
  }

  void Text(bool Wide) {
    TRect Bounds;
    Integer Mode = I(24);
    (void)Mode;
    TPoint At = PtAt(36);
    uint32_t Chars = uint32_t(I(44)), Off = uint32_t(I(48)), Options = uint32_t(I(52));
    TRect Rc = RectAt(56);
    size_t Unit = Wide ? 2 : 1;
    // Chars and Off are compared with the record's length on their own first, so the product and
    // the difference that follow stay in range. The offset comes from the file and counts from the
    // record's start.
    if (Chars > N || Off > N || Chars * Unit > N - Off) Invalid("Enhanced metafile text is outside its record");
    String S;
    if (Wide) {
      std::u16string W;
      for (uint32_t K = 0; K < Chars; ++K) W.push_back(char16_t(In.U16(R + Off + 2 * K)));
      S = streaming::Utf16ToUtf8(W);
    } else {
      for (uint32_t K = 0; K < Chars; ++K) {
        uint8_t C = In.U8(R + Off + K);
        if (C < 0x80) S.push_back(char(C));
        else S += streaming::Utf16ToUtf8(std::u16string(1, char16_t(C)));  // Latin-1
      }
    }
    // The rectangle is passed when an option uses it. The advances in the record are not read, so
    // the text is laid out again with the selected font.
    bool HasRect = (Options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    DC.ExtTextOut(At.X, At.Y, Options & (ETO_OPAQUE | ETO_CLIPPED), HasRect ? &Rc : nullptr, S);
  }

  // Offsets in the record: destination point and size, the four DIB
  // offsets and sizes, source point and size (0: the destination's).
  void Bitmap(size_t DestOff, size_t DestSizeOff, size_t OffsetsOff, size_t SrcOff, size_t SrcSizeOff, Cardinal Rop,
              TBlitKind Kind, Byte Opacity, bool RowsFromBottom = false, bool SourceAlpha = false) {
    uint32_t OffBmi = uint32_t(I(OffsetsOff)), CbBmi = uint32_t(I(OffsetsOff + 4)),
             OffBits = uint32_t(I(OffsetsOff + 8)), CbBits = uint32_t(I(OffsetsOff + 12));
    if (CbBmi == 0) {  // no source: a raster operation with the brush
      // The far corner is added up in floating point, because position plus size may exceed 32
      // bits. Both corners go through the mapping, so a rotation or a mirroring is respected.
      TRect D(PtAt(DestOff), Pt(double(I(DestOff)) + I(DestSizeOff), double(I(DestOff + 4)) + I(DestSizeOff + 4)));
      DC.PatBlt(D, Rop);
      return;
    }
    // Header and bits must each lie within the record, with the bits after the header. Otherwise
    // the distance between them, used below, would wrap to a huge number.
    if (OffBmi > N || CbBmi > N - OffBmi || OffBits > N || CbBits > N - OffBits || OffBits < OffBmi)
      Invalid("Enhanced metafile bitmap is outside its record");
    TImageData Img;
    // The decoder gets one block from the header to the end of the bits, with the position of the
    // bits relative to the header: offsets 80 and 120 give 40.
    DecodeDib(Data + R + OffBmi, size_t(OffBits - OffBmi) + CbBits, OffBits - OffBmi, Img, false, nullptr);
    double SX = I(SrcOff), SY = I(SrcOff + 4);
    double DW = I(DestSizeOff), DH = I(DestSizeOff + 4);
    double SW = SrcSizeOff ? I(SrcSizeOff) : DW, SH = SrcSizeOff ? I(SrcSizeOff + 4) : DH;
    // The source size is a divisor when the visible part is mapped to the destination.
    if (SW == 0 || SH == 0) return;
    // StretchDIBits counts the source rows of a bottom-up bitmap from its
    // bottom (the header was read whole above).
    if (RowsFromBottom) {
      // A header of 12 bytes is the old form with a 16-bit height at offset 6. The other forms
      // have a 32-bit height at offset 8, where a positive value means rows from the bottom up.
      uint32_t Head = In.U32(R + OffBmi);
      bool BottomUp = Head == 12 ? int16_t(In.U16(R + OffBmi + 6)) > 0 : int32_t(In.U32(R + OffBmi + 8)) > 0;
      // Converts to rows counted from the top, as the decoded image has them: 40 rows from 0 in a
      // bitmap 100 high start at row 60.
      if (BottomUp) SY = Img.Height - SY - SH;
    }
    // Only the part of the source inside the bitmap is drawn, onto the part
    // of the destination it maps to (a source may be mirrored).
    auto Part = [](double S, double Len, double Limit, double& Lo, double& Hi) {
      Lo = std::clamp(Len > 0 ? S : S + Len, 0.0, Limit);
      Hi = std::clamp(Len > 0 ? S + Len : S, 0.0, Limit);
      // A negative length runs backwards from S. S = 8 and Len = -10 covers -2 to 8, is cut to 0
      // to 8 and then swapped to 8 and 0, so the mirroring is kept in the order of the two ends.
      if (Len < 0) std::swap(Lo, Hi);
      return Lo != Hi;
    };
    double L, Rt, T, B;
    if (!Part(SX, SW, Img.Width, L, Rt) || !Part(SY, SH, Img.Height, T, B)) return;
    double DX = I(DestOff), DY = I(DestOff + 4);
    // The cut edges are carried over in proportion. A source from -10 with width 20, drawn 40 wide
    // at 0 from a bitmap at least 10 wide, keeps its part from 0 to 10, which fills 20 to 40 of
    // the destination.
    TRect D(Pt(DX + (L - SX) * DW / SW, DY + (T - SY) * DH / SH), Pt(DX + (Rt - SX) * DW / SW, DY + (B - SY) * DH / SH));
    TRect Src{Integer(L), Integer(T), Integer(Rt), Integer(B)};
    if (Kind == TBlitKind::AlphaPremultiplied) {
      // A blend's source alpha: premultiplied pixels, in the fourth byte of
      // a plain 32-bit bitmap (which a bitmap file otherwise leaves unused).
      bool HasAlpha = SourceAlpha && (Img.Alpha != afIgnored || ReadSourceAlpha(OffBmi, OffBits, CbBits, Img));
      if (HasAlpha) {
        for (auto& Px : Img.Pixels) {  // a colour above its alpha is not premultiplied data
          uint32_t A = Px >> 24;
          // Each colour part is limited to the alpha, since a premultiplied colour cannot be
          // larger.
          Px = A << 24 | std::min(A, (Px >> 16) & 0xFF) << 16 | std::min(A, (Px >> 8) & 0xFF) << 8 | std::min(A, Px & 0xFF);
        }
      } else {
        for (auto& Px : Img.Pixels) Px |= 0xFF000000u;
        // Opaque pixels at full opacity need no blend, so they are recorded as a plain copy with
        // the raster operation passed in.
        if (Opacity == 255) Kind = TBlitKind::Rop;
      }
    }
    TPixmap P{Img.Pixels.data(), Img.Width, Img.Height, Img.Width};
    DC.DrawPixmap(D, P, Src, Kind, Rop, Opacity);
  }

  // The alpha bytes of a plain 32-bit bitmap into Img; false when it has
  // none (not 32 bits, or an alpha of 0 throughout, as careless writers leave).
  bool ReadSourceAlpha(uint32_t OffBmi, uint32_t OffBits, uint32_t CbBits, TImageData& Img) {
    // Accepts headers of at least 40 bytes with 32 bits per pixel and no compression, where the
    // fourth byte is free to carry alpha. The first test makes sure that the fields up to offset
    // 20 are there.
    if (N - OffBmi < 20 || In.U32(R + OffBmi) < 40 || In.U16(R + OffBmi + 14) != 32 || In.U32(R + OffBmi + 16) != 0)
      return false;
    bool BottomUp = int32_t(In.U32(R + OffBmi + 8)) > 0;
    size_t W = size_t(Img.Width), H = size_t(Img.Height);
    // Dividing the byte count instead of multiplying width and height keeps the check itself from
    // overflowing.
    if (W == 0 || H == 0 || CbBits / 4 / W < H) return false;
    // The alpha is gathered in a copy, so Img keeps its pixels when all alpha bytes turn out to be
    // 0.
    std::vector<uint32_t> Px = Img.Pixels;
    bool Any = false;
    for (size_t Y = 0; Y < H; ++Y) {
      // The decoded image runs from the top, the file's rows perhaps from the bottom, so the row
      // is mirrored to find the matching byte.
      size_t Row = BottomUp ? H - 1 - Y : Y;
      for (size_t X = 0; X < W; ++X) {
        uint32_t A = In.U8(R + OffBits + (Row * W + X) * 4 + 3);
        Any |= A != 0;
        Px[Y * W + X] = (Px[Y * W + X] & 0xFFFFFFu) | A << 24;
      }
    }
    if (Any) Img.Pixels.swap(Px);
    return Any;
  }

  // Region data (a 32-byte header and its rectangles) at Off in the record.
  // Clip regions are in device units; the regions a record fills are in
  // logical units and go through the mapping.
  TClipRegion RegionAt(size_t Off, uint32_t Cb, bool Logical) {
    if (Cb < 32 || Cb > N || Off > N - Cb) Invalid("Enhanced metafile region is not valid");
    uint32_t Count = uint32_t(I(Off + 8));
    // The count is checked against the bytes present before memory is reserved for it. 64 bytes
    // hold the header and at most two rectangles.
    if (Count > (Cb - 32) / 16) Invalid("Enhanced metafile region is not valid");
    std::vector<TRect> Rects;
    Rects.reserve(Count);
    for (uint32_t K = 0; K < Count; ++K) {
      size_t At = Off + 32 + 16 * size_t(K);
      if (Logical)
        Rects.push_back(RectAt(At));
      else
        Rects.emplace_back(Round(double(I(At)) - Origin.X), Round(double(I(At + 4)) - Origin.Y),
                           Round(double(I(At + 8)) - Origin.X), Round(double(I(At + 12)) - Origin.Y));
    }
    // Only the part over the picture can matter: a region far larger than it
    // is cut first, so its size costs nothing.
    const TRect Pic = Picture();
    for (TRect& Q : Rects) {
      TRect Cut;
      IntersectRect(Cut, Q, Pic);
      Q = Cut;
    }
    return TClipRegion::FromRects(Rects);
  }
  void CombineClip(TClipRegion Rgn, Integer Mode) {
    TClipRegion Cur;
    bool Has = DC.GetClipRegion(Cur);
    switch (Mode) {
      case RGN_AND: DC.IntersectClipRegion(Rgn); break;
      case RGN_OR:
        // Without a clip everything is already visible, and adding a region changes nothing, so
        // the clip stays off.
        if (Has) Rgn = Cur + Rgn;
        DC.SelectClipRegion(Has ? &Rgn : nullptr);
        break;
      case RGN_XOR:
        if (Has) Rgn = TClipRegion::Combine(Cur, Rgn, RGN_XOR);
        DC.SelectClipRegion(&Rgn);
        break;
      case RGN_DIFF:
        if (Has) Rgn = Cur - Rgn;
        if (Has) DC.SelectClipRegion(&Rgn);
        break;
      default: DC.SelectClipRegion(&Rgn); break;
    }
  }

  // The picture in the device units the records are played in, with a pixel
  // to spare: what a region or a fill can touch.
  TRect Picture() const {
    // One less than the largest integer, so that adding the spare pixel cannot overflow.
    constexpr Integer Most = std::numeric_limits<Integer>::max() - 1;
    return TRect(-1, -1, std::min(Out.Width, Most) + 1, std::min(Out.Height, Most) + 1);
  }

  // Paths and poly-polygons, as figures of device points.
  struct TFigure {
    std::vector<TPoint> P;
    bool Closed = false;
  };
  // True between the begin and end records of a path. Meanwhile lines and shapes are collected in
  // Path and not drawn.
  bool InPath = false;
  // Remains after the path has ended, until a fill, stroke or clip record uses it up or a new path
  // begins.
  std::vector<TFigure> Path;

  // A cubic curve from A, flattened onto Out (A itself is not added).
  static void AddBezier(std::vector<TPoint>& Out, TPoint A, TPoint B, TPoint C, TPoint D) {
    constexpr int Steps = 16;
    // Starts at 1 because the list already ends with A. The last step has T = 1 and U = 0, which
    // gives exactly D, so the next segment joins without a gap.
    for (int K = 1; K <= Steps; ++K) {
      double T = double(K) / Steps, U = 1 - T;
      double X = U * U * U * A.X + 3 * U * U * T * B.X + 3 * U * T * T * C.X + T * T * T * D.X;
      double Y = U * U * U * A.Y + 3 * U * U * T * B.Y + 3 * U * T * T * C.Y + T * T * T * D.Y;
      Out.emplace_back(Round(X), Round(Y));
    }
  }
  // The figure that the next line of a path continues.
  TFigure& OpenFigure() {
    // After a closed figure, or at the start of a path, a line begins at the context's current
    // position, which becomes the first point of a new figure.
    if (Path.empty() || Path.back().Closed) Path.push_back({{DC.CurrentPos()}, false});
    return Path.back();
  }

  std::vector<TFigure> PolyPolyAt(bool Short, bool Closed) {
    uint32_t Polys = uint32_t(I(24)), Total = uint32_t(I(28));
    size_t Each = Short ? 4 : 8;
    // The counts take four bytes each and the points follow them. Both tests divide what is left
    // of the record, so neither can overflow.
    if (Polys > (N - 32) / 4 || Total > (N - 32 - 4 * size_t(Polys)) / Each)
      Invalid("Enhanced metafile polygon list is too long");
    size_t At = 32 + 4 * size_t(Polys);
    // Kept in 64 bits so that large counts cannot wrap round to a small sum and pass the test
    // against Total.
    uint64_t Sum = 0;
    std::vector<TFigure> Out;
    for (uint32_t K = 0; K < Polys; ++K) {
      uint32_t Count = uint32_t(I(32 + 4 * size_t(K)));
      Sum += Count;
      if (Sum > Total) Invalid("Enhanced metafile polygon counts exceed its points");
      TFigure F;
      F.Closed = Closed;
      for (uint32_t J = 0; J < Count; ++J, At += Each)
        F.P.push_back(Short ? Pt(int16_t(In.U16(R + At)), int16_t(In.U16(R + At + 2))) : PtAt(At));
      Out.push_back(std::move(F));
    }
    return Out;
  }

  std::vector<TFigure> PolyDrawAt(bool Short) {
    uint32_t Count = uint32_t(I(24));
    size_t Each = Short ? 4 : 8;
    // Each point brings its coordinates and one type byte, hence Each + 1. The type bytes stand
    // together after the last point.
    if (Count > (N - 28) / (Each + 1)) Invalid("Enhanced metafile point list is too long");
    std::vector<TPoint> P;
    for (uint32_t K = 0; K < Count; ++K) {
      size_t At = 28 + K * Each;
      P.push_back(Short ? Pt(int16_t(In.U16(R + At)), int16_t(In.U16(R + At + 2))) : PtAt(At));
    }
    const size_t Types = 28 + Count * Each;
    std::vector<TFigure> Out;
    TPoint Cur = DC.CurrentPos();
    auto Figure = [&]() -> TFigure& {
      // A line or curve that follows a closed figure opens a new one at the last point reached.
      if (Out.empty() || Out.back().Closed) Out.push_back({{Cur}, false});
      return Out.back();
    };
    for (uint32_t K = 0; K < Count; ++K) {
      uint8_t T = In.U8(R + Types + K);
      // The lowest bit is the flag that closes the figure. It is masked here and looked at after
      // the switch.
      switch (T & ~1u) {
        case 6: Out.push_back({{P[K]}, false}); break;  // PT_MOVETO
        case 2: Figure().P.push_back(P[K]); break;       // PT_LINETO
        case 4:                                          // PT_BEZIERTO: three points
          if (K + 2 >= Count) Invalid("Enhanced metafile curve is incomplete");
          {
            TFigure& F = Figure();
            AddBezier(F.P, F.P.back(), P[K], P[K + 1], P[K + 2]);
          }
          K += 2;
          // A curve uses up three points, and its close flag is on the third, so the type is read
          // again there.
          T = In.U8(R + Types + K);
          break;
        default: Invalid("Enhanced metafile point type is not valid");
      }
      Cur = P[K];
      if (T & 1 && !Out.empty()) Out.back().Closed = true;  // PT_CLOSEFIGURE
    }
    DC.MoveTo(Cur.X, Cur.Y);
    return Out;
  }

  // The pixels the figures enclose under the fill mode. The rings are joined
  // into one polygon through the first point: each joining edge is walked
  // there and back, so it adds nothing under either fill mode.
  static std::vector<TPoint> JoinedFigures(const std::vector<TFigure>& Figures) {
    std::vector<TPoint> Joined;
    for (const TFigure& F : Figures) {
      // Fewer than three points enclose no area.
      if (F.P.size() < 3) continue;
      if (Joined.empty()) Joined.push_back(F.P.front());
      TPoint Anchor = Joined.front();
      // With rings A B C and D E F the list becomes A, A B C, A, A, D E F, D, A: the way from A to
      // D is walked once in each direction.
      Joined.insert(Joined.end(), F.P.begin(), F.P.end());
      Joined.push_back(F.P.front());
      Joined.push_back(Anchor);
    }
    return Joined;
  }
  TClipRegion FiguresRegion(const std::vector<TFigure>& Figures) const {
    std::vector<TPoint> Joined = JoinedFigures(Figures);
    if (Joined.empty()) return TClipRegion();
    const TRect Pic = Picture();
    // The picture's bounds are passed along to limit the region, so a huge polygon does not cost
    // more than the picture is large.
    return TClipRegion::Polygon(Joined.data(), Joined.size(), DC.PolyFillMode(), &Pic);
  }
  // The figures filled as one polygon joined as FiguresRegion joins them,
  // without its outline: on paper it stays a shape, not a stair of bands.
  void FillFigures(const std::vector<TFigure>& Figures) {
    std::vector<TPoint> Joined = JoinedFigures(Figures);
    if (Joined.empty()) return;
    // The pen is kept by value and selected again afterwards, so filling leaves the state of the
    // context as it was.
    const TPenData Pen = DC.Pen();
    DC.SelectPen(TPenData{clBlack, psClear, 1});
    DC.Polygon(Joined.data(), Joined.size());
    DC.SelectPen(Pen);
  }
  void StrokeFigures(const std::vector<TFigure>& Figures) {
    TPoint Keep = DC.CurrentPos();
    for (const TFigure& F : Figures) {
      std::vector<TPoint> P = F.P;
      // Polyline does not join its ends, so a closed figure repeats its first point.
      if (F.Closed && P.size() > 1) P.push_back(P.front());
      if (P.size() > 1) DC.Polyline(P.data(), P.size());
    }
    DC.MoveTo(Keep.X, Keep.Y);
  }

  // Lines and curves of a poly record inside a path bracket.
  void AddToPath(uint32_t Base, std::vector<TPoint> P) {
    if (P.empty()) return;
    bool Bezier = Base == EMR_POLYBEZIER || Base == EMR_POLYBEZIERTO;
    TFigure* F;
    if (Base == EMR_POLYLINETO || Base == EMR_POLYBEZIERTO) {  // from the current position
      F = &OpenFigure();
      // With the last point of the open figure in front, both branches leave a list whose first
      // point is already in the figure. The code below can then add from index 1 in either case.
      P.insert(P.begin(), F->P.back());
    } else {
      Path.push_back({{P.front()}, Base == EMR_POLYGON});
      F = &Path.back();
    }
    // A chain of curves is one start point and three more for each curve, so 4 or 7 points are
    // complete and 5 are not.
    if (Bezier && P.size() % 3 != 1) Invalid("Enhanced metafile curve is incomplete");
    if (Bezier)
      for (size_t K = 1; K + 2 < P.size(); K += 3) AddBezier(F->P, P[K - 1], P[K], P[K + 1], P[K + 2]);
    else
      F->P.insert(F->P.end(), P.begin() + 1, P.end());
    // Keeps the context's position in step with the path, as the next record may continue from it.
    DC.MoveTo(P.back().X, P.back().Y);
  }

  // Carries out one record with R and N set to it. Inside a path bracket shapes go to Path, and
  // those that cannot be collected are refused. Numbers not listed fall to the default and are
  // passed over.
  void Record(uint32_t Type) {
    switch (Type) {
      case EMR_EOF: break;
      case EMR_COMMENT:
        // The length is tested before the fields are read, so comments of other programs of any
        // size are skipped without an error. Negative sizes are ignored, which leaves the size
        // from the frame.
        if (N >= 24 && uint32_t(I(8)) >= 12 && std::memcmp(Data + R + 12, SizeComment, 4) == 0 && I(16) >= 0 &&
            I(20) >= 0) {
          Out.Width = I(16);
          Out.Height = I(20);
        }
        break;
      case EMR_SETMAPMODE: Map.MapMode = uint32_t(I(8)); break;
      case EMR_SETWINDOWORGEX: Map.WindowOrg = TPoint(I(8), I(12)); break;
      case EMR_SETVIEWPORTORGEX: Map.ViewportOrg = TPoint(I(8), I(12)); break;
      case EMR_SETWINDOWEXTEX: Map.WindowExt = TSize(I(8), I(12)); break;
      case EMR_SETVIEWPORTEXTEX: Map.ViewportExt = TSize(I(8), I(12)); break;
      case EMR_SETWORLDTRANSFORM: SetWorld(XformAt(8)); break;
      case EMR_MODIFYWORLDTRANSFORM: {
        TXform X = XformAt(8);
        switch (I(32)) {
          case 1: Map.World = TXform(); break;  // MWT_IDENTITY
          // Mode 2 applies the new transform before the present one, mode 3 after it, and mode 4
          // replaces it. SetWorld tests the product, as combining two finite transforms can still
          // overflow.
          case 2: SetWorld(X.Then(Map.World)); break;
          case 3: SetWorld(Map.World.Then(X)); break;
          case 4: SetWorld(X); break;
          default: break;
        }
        break;
      }
      case EMR_SETBKMODE: DC.SetBkMode(I(8) == TRANSPARENT ? TRANSPARENT : OPAQUE); break;
      case EMR_SETPOLYFILLMODE: DC.SetPolyFillMode(I(8) == WINDING ? WINDING : ALTERNATE); break;
      // The value is kept within the sixteen raster operations the format knows.
      case EMR_SETROP2: DC.SetROP2(std::clamp(I(8), R2_BLACK, R2_WHITE)); break;
      // The flag that draws text at the current position is removed, because the reference point
      // of each text record is passed on instead.
      case EMR_SETTEXTALIGN: DC.SetTextAlign(Cardinal(I(8)) & ~TA_UPDATECP); break;
      case EMR_SETTEXTCOLOR: DC.SetTextColor(Color(8)); break;
      case EMR_SETBKCOLOR: DC.SetBkColor(Color(8)); break;
      case EMR_SETBRUSHORGEX: DC.SetBrushOrigin(TPoint(I(8), I(12))); break;
      case EMR_SAVEDC:
        // Puts a bound on what a file can pile up by saving without restoring.
        if (Saved.size() > 10000) Invalid("Enhanced metafile saves too many states");
        Saved.emplace_back(Map, DC.Save());
        break;
      case EMR_RESTOREDC: {
        Integer Rel = I(8);
        // The number counts back from the latest save, so -1 is the last one. Negating in 64 bits
        // also works for the smallest 32-bit value.
        if (Rel >= 0 || size_t(-Int64(Rel)) > Saved.size()) break;  // nothing to return to
        // With three saved states and -2, Keep is 1: the second state is restored, and it and the
        // third are removed.
        size_t Keep = Saved.size() - size_t(-Int64(Rel));
        Map = Saved[Keep].first;
        DC.Restore(Saved[Keep].second - 1);
        Saved.resize(Keep);
        break;
      }
      case EMR_CREATEPEN: NewObject(TObj::Pen).P = PenOf(I(12), I(16), Color(24)); break;
      // The extended record has four bitmap offsets before the pen itself, so style, width and
      // colour stand 16 bytes or more further on than in the simple one.
      case EMR_EXTCREATEPEN: NewObject(TObj::Pen).P = PenOf(I(28), I(32), Color(40)); break;
      case EMR_CREATEBRUSHINDIRECT:
        NewObject(TObj::Brush).B = BrushOf(uint32_t(I(12)), Color(16), uint32_t(I(20)));
        break;
      case EMR_EXTCREATEFONTINDIRECTW: {
        // The whole font structure is checked at once, because the single bytes and the name below
        // are read directly without the test in I.
        Need(12 + 92);
        TObj& O = NewObject(TObj::Font);
        O.F.Height = I(12);
        O.F.Orientation = I(20) % 3600;  // the escapement: the angle the text runs at
        // The file stores a weight from 0 to 1000, while the style knows bold or not; 600 and
        // above count as bold.
        if (I(28) >= 600) O.F.Style.Include(fsBold);
        if (In.U8(R + 32)) O.F.Style.Include(fsItalic);
        if (In.U8(R + 33)) O.F.Style.Include(fsUnderline);
        if (In.U8(R + 34)) O.F.Style.Include(fsStrikeOut);
        O.F.Charset = TFontCharset(In.U8(R + 35));
        Byte Pitch = In.U8(R + 39) & 3;
        O.F.Pitch = Pitch == 1 ? fpFixed : Pitch == 2 ? fpVariable : fpDefault;
        std::u16string Face;
        // The name ends at the first zero, or after 32 units if there is none.
        for (size_t K = 0; K < 32; ++K) {
          char16_t C = char16_t(In.U16(R + 40 + 2 * K));
          if (!C) break;
          Face.push_back(C);
        }
        O.F.Name = Face.empty() ? String("Arial") : streaming::Utf16ToUtf8(Face);
        break;
      }
      case EMR_SELECTOBJECT: Select(uint32_t(I(8))); break;
      case EMR_DELETEOBJECT: {
        Integer H = I(8);
        // An index outside the table is ignored here, whereas selecting or creating with one is
        // refused.
        if (H > 0 && size_t(H) < Objects.size()) Objects[size_t(H)] = TObj();
        break;
      }
      case EMR_MOVETOEX: {
        Map.Pos = TPoint(I(8), I(12));
        TPoint P = PtAt(8);
        if (InPath) {
          // A move right after another move leaves a figure of a single point. It is dropped so
          // that Path does not collect figures without a line.
          if (!Path.empty() && !Path.back().Closed && Path.back().P.size() == 1) Path.pop_back();
          Path.push_back({{P}, false});
        }
        DC.MoveTo(P.X, P.Y);
        break;
      }
      case EMR_LINETO: {
        TPoint P = PtAt(8);
        if (InPath) {
          OpenFigure().P.push_back(P);
          DC.MoveTo(P.X, P.Y);
        } else {
          DC.LineTo(P.X, P.Y);
        }
        break;
      }
      case EMR_POLYLINE:
      case EMR_POLYLINE16:
      case EMR_POLYGON:
      case EMR_POLYGON16:
      case EMR_POLYBEZIER:
      case EMR_POLYBEZIER16:
      case EMR_POLYLINETO:
      case EMR_POLYLINETO16:
      case EMR_POLYBEZIERTO:
      case EMR_POLYBEZIERTO16: {
        bool Short = Type >= EMR_POLYBEZIER16;
        std::vector<TPoint> P = PointList(24, Short);
        // Brings the 16-bit types onto their 32-bit forms: 87 - 85 + 2 = 4, the polyline. After
        // this, one set of tests serves both.
        uint32_t Base = Short ? Type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : Type;
        if (InPath) {
          AddToPath(Base, P);
          break;
        }
        if (Base == EMR_POLYLINETO || Base == EMR_POLYBEZIERTO) {
          // These two records list only the points after the start, so the current position is put
          // in front before drawing.
          P.insert(P.begin(), DC.CurrentPos());
          if (!P.empty()) DC.MoveTo(P.back().X, P.back().Y);
        }
        if (Base == EMR_POLYGON)
          DC.Polygon(P.data(), P.size());
        else if (Base == EMR_POLYBEZIER || Base == EMR_POLYBEZIERTO) {
          // A list that is not one point plus a multiple of three draws nothing here, while the
          // same list inside a path is refused.
          if (P.size() % 3 == 1) DC.PolyBezier(P.data(), P.size());
        } else
          DC.Polyline(P.data(), P.size());
        if (Base == EMR_POLYLINETO || Base == EMR_POLYBEZIERTO) DC.MoveTo(P.back().X, P.back().Y);
        break;
      }
      case EMR_RECTANGLE:
        if (InPath) {
          TRect Q = RectAt(8);
          Path.push_back({{TPoint(Q.Left, Q.Top), TPoint(Q.Right, Q.Top), TPoint(Q.Right, Q.Bottom),
                           TPoint(Q.Left, Q.Bottom)}, true});
        } else {
          DC.Rectangle(RectAt(8));
        }
        break;
      case EMR_ELLIPSE:
        if (InPath) {
          TRect Q = RectAt(8);
          TFigure F{{}, true};
          constexpr int Steps = 64;
          // The outline is approximated by 64 points, starting at the right and going up because y
          // is subtracted: K = 16 is the top. The figure is closed, so the first point is not
          // repeated.
          for (int K = 0; K < Steps; ++K) {
            double A = 2 * M_PI * K / Steps;
            F.P.emplace_back(Round((Q.Left + Q.Right) / 2.0 + Q.Width() / 2.0 * std::cos(A)),
                             Round((Q.Top + Q.Bottom) / 2.0 - Q.Height() / 2.0 * std::sin(A)));
          }
          Path.push_back(std::move(F));
        } else {
          DC.Ellipse(RectAt(8));
        }
        break;
      case EMR_ROUNDRECT:
        if (InPath) Invalid("Enhanced metafile path holds a shape that is not supported here");
        // The corner sizes are lengths, not positions, so they are scaled along their axis and do
        // not get the origin's offset.
        DC.RoundRect(RectAt(8), Scaled(I(24) * ScaleX(), -(1 << 28), 1 << 28), Scaled(I(28) * ScaleY(), -(1 << 28), 1 << 28));
        break;
      case EMR_ARC:
        if (InPath) Invalid("Enhanced metafile path holds a shape that is not supported here");
        DC.Arc(RectAt(8), PtAt(24), PtAt(32));
        break;
      case EMR_CHORD:
        if (InPath) Invalid("Enhanced metafile path holds a shape that is not supported here");
        DC.Chord(RectAt(8), PtAt(24), PtAt(32));
        break;
      case EMR_PIE:
        if (InPath) Invalid("Enhanced metafile path holds a shape that is not supported here");
        DC.Pie(RectAt(8), PtAt(24), PtAt(32));
        break;
      case EMR_SETPIXELV: {
        TPoint P = PtAt(8);
        DC.SetPixel(P.X, P.Y, Color(16));
        break;
      }
      case EMR_EXTFLOODFILL: {
        TPoint P = PtAt(8);
        DC.FloodFill(P.X, P.Y, Color(16), I(20) == 0 ? fsBorder : fsSurface);
        break;
      }
      case EMR_INTERSECTCLIPRECT: DC.IntersectClipRect(RectAt(8)); break;
      case EMR_EXCLUDECLIPRECT: DC.ExcludeClipRect(RectAt(8)); break;
      case EMR_EXTSELECTCLIPRGN: {
        uint32_t Cb = uint32_t(I(8));
        Integer Mode = I(12);
        if (Cb == 0) {
          // A copy without region data removes the clip. Other modes without data change nothing.
          if (Mode == RGN_COPY) DC.SelectClipRegion(nullptr);
          break;
        }
        CombineClip(RegionAt(16, Cb, false), Mode);
        break;
      }
      case EMR_FILLRGN: {
        TClipRegion Rgn = RegionAt(32, uint32_t(I(24)), true);
        // The brush comes from the object table by its number and is handed over directly, so the
        // brush selected in the context stays.
        const TObj& O = Slot(I(28));
        if (O.Kind != TObj::Brush) Invalid("Enhanced metafile fills a region with an object that is not a brush");
        DC.FillRegion(Rgn, O.B);
        break;
      }
      case EMR_PAINTRGN: DC.FillRegion(RegionAt(28, uint32_t(I(24)), true), DC.Brush()); break;
      case EMR_INVERTRGN:
        for (const TRect& Q : RegionAt(28, uint32_t(I(24)), true).Rects()) DC.InvertRect(Q);
        break;
      case EMR_POLYPOLYLINE:
      case EMR_POLYPOLYGON:
      case EMR_POLYPOLYLINE16:
      case EMR_POLYPOLYGON16: {
        bool Short = Type == EMR_POLYPOLYLINE16 || Type == EMR_POLYPOLYGON16;
        bool Closed = Type == EMR_POLYPOLYGON || Type == EMR_POLYPOLYGON16;
        std::vector<TFigure> Rings = PolyPolyAt(Short, Closed);
        // Inside a path the rings are added as figures and wait for the record that fills or
        // strokes the path.
        if (InPath) {
          Path.insert(Path.end(), Rings.begin(), Rings.end());
          break;
        }
        // Fill first and outline second, so the pen's line lies on top of the interior.
        if (Closed) FillFigures(Rings);
        StrokeFigures(Rings);
        break;
      }
      case EMR_POLYDRAW:
      case EMR_POLYDRAW16: {
        std::vector<TFigure> Figures = PolyDrawAt(Type == EMR_POLYDRAW16);
        if (InPath)
          Path.insert(Path.end(), Figures.begin(), Figures.end());
        else
          StrokeFigures(Figures);
        break;
      }
      case EMR_BEGINPATH:
        Path.clear();
        InPath = true;
        break;
      // Path is kept, as the records that draw it or clip to it come after the end of the bracket.
      case EMR_ENDPATH: InPath = false; break;
      case EMR_ABORTPATH:
        Path.clear();
        InPath = false;
        break;
      case EMR_CLOSEFIGURE:
        if (InPath && !Path.empty()) Path.back().Closed = true;
        break;
      case EMR_FLATTENPATH: break;  // curves are flattened as they are added
      case EMR_FILLPATH:
      case EMR_STROKEANDFILLPATH:
      case EMR_STROKEPATH:
        // A path must be ended before it is used.
        if (InPath) Invalid("Enhanced metafile draws a path that is still open");
        if (Type != EMR_STROKEPATH) {
          for (auto& F : Path) F.Closed = true;  // filling closes every figure
          FillFigures(Path);
        }
        if (Type != EMR_FILLPATH) StrokeFigures(Path);
        // Drawing uses the path up, so a second fill or stroke record without a new path draws
        // nothing.
        Path.clear();
        break;
      case EMR_SELECTCLIPPATH:
        if (InPath) Invalid("Enhanced metafile clips to a path that is still open");
        // Without a path (none made, or used up by a fill) the call fails
        // for the program that drew: the clip stays as it was.
        if (!Path.empty()) CombineClip(FiguresRegion(Path), I(8));
        Path.clear();
        break;
      case EMR_WIDENPATH:
      case EMR_ANGLEARC:
      case EMR_ARCTO:
      case EMR_FRAMERGN:
      case EMR_MASKBLT:
      case EMR_PLGBLT:
      case EMR_POLYTEXTOUTA:
      case EMR_POLYTEXTOUTW:
      case EMR_SMALLTEXTOUT:
      case EMR_GRADIENTFILL:
        // Drawing records this reader cannot play: refused rather than
        // read as a picture that silently lacks them.
        Invalid("Enhanced metafile record " + IntToStr(Integer(Type)) + " is not supported here");
      case EMR_EXTTEXTOUTW:
      case EMR_EXTTEXTOUTA:
        if (InPath) Invalid("Enhanced metafile path holds text, which is not supported here");
        Text(Type == EMR_EXTTEXTOUTW);
        break;
      case EMR_STRETCHDIBITS:
        // The destination size stands at 72 in this record, behind the raster operation, and not
        // next to the position as in the blit records.
        Bitmap(24, 72, 48, 32, 40, Cardinal(I(68)), TBlitKind::Rop, 255, true);
        break;
      case EMR_SETDIBITSTODEVICE: {
        // Only whole bitmaps: a band of scan lines would need the bitmap's
        // other bands from later records.
        uint32_t Start = uint32_t(I(68)), Scans = uint32_t(I(72));
        uint32_t OffBmi = uint32_t(I(48));
        // The header offset comes from the file, so the 12 bytes up to the end of the height are
        // checked before the height is read.
        Need(size_t(OffBmi) + 12);
        // A bitmap with rows from the top has a negative height; its size is what counts for the
        // number of scan lines.
        Integer H = std::abs(int32_t(In.U32(R + OffBmi + 8)));
        if (Start != 0 || Scans < uint32_t(H)) Invalid("Enhanced metafile bitmap bands are not supported here");
        // This record does not scale: offset 40 is given both as the destination size and as the
        // source size.
        Bitmap(24, 40, 48, 32, 40, SRCCOPY, TBlitKind::Rop, 255, true);
        break;
      }
      // A plain blit has no source size of its own, and the 0 makes Bitmap use the destination's.
      case EMR_BITBLT: Bitmap(24, 32, 84, 44, 0, Cardinal(I(40)), TBlitKind::Rop, 255); break;
      case EMR_STRETCHBLT: Bitmap(24, 32, 84, 44, 100, Cardinal(I(40)), TBlitKind::Rop, 255); break;
      case EMR_TRANSPARENTBLT:
        Bitmap(24, 32, 84, 44, 100, Cardinal(ColorToRGB(Color(40))), TBlitKind::Transparent, 255);
        break;
      case EMR_ALPHABLEND: {
        // The reverse of what Pixmap writes: 0x01800000 gives an opacity of 128 with source alpha
        // in use. Without the flag in the top byte, the alpha in the pixels is not looked at.
        uint32_t Blend = uint32_t(I(40));
        Bitmap(24, 32, 84, 44, 100, SRCCOPY, TBlitKind::AlphaPremultiplied, Byte((Blend >> 16) & 0xFF), false,
               (Blend >> 24) & 1);
        break;
      }
      default: break;  // records that do not draw here (comments, palettes, paths)
    }
  }
};

}  // namespace

// The bytes are needed for the length of this call. A file that is damaged or holds a refused
// record ends in the error raised by Invalid, so a partly played picture is not returned.
TEmfPicture ReadEmf(const uint8_t* Data, size_t Size) {
  TEmfPlayer P(Data, Size);
  return P.Play();
}

}  // namespace vcl::gfx
