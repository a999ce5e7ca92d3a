// Windows metafiles (WMF) with a placeable header, played into a recording.
// The placeable header gives the picture's bounds in logical units and how
// many of them make an inch; the records draw in those units.
#include <cmath>
#include <cstring>
#include <limits>

#include "Graphics.bitmap.h"
#include "Graphics.emf.h"
#include "rtl/Classes.Streaming.internal.h"

namespace vcl::gfx {

namespace {

// Stored low byte first, so the file begins with the bytes D7 CD C6 9A, which IsPlaceableWmf
// compares one by one.
constexpr uint32_t PlaceableKey = 0x9AC6CDD7u;

// Record functions.
enum : uint16_t {
  // The high byte of a function number is its nominal parameter count in 16-bit words. NeedBitmap
  // depends on that to tell a blit with a bitmap from one without.
  META_EOF = 0x0000, META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035, META_SETPALENTRIES = 0x0037,
  META_CREATEPALETTE = 0x00F7, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104,
  META_SETRELABS = 0x0105, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107,
  META_SETTEXTCHAREXTRA = 0x0108, META_RESTOREDC = 0x0127, META_INVERTREGION = 0x012A,
  META_PAINTREGION = 0x012B, META_SELECTCLIPREGION = 0x012C, META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E, META_RESIZEPALETTE = 0x0139, META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_DELETEOBJECT = 0x01F0, META_CREATEPATTERNBRUSH = 0x01F9, META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209, META_SETTEXTJUSTIFICATION = 0x020A, META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E,
  META_OFFSETWINDOWORG = 0x020F, META_OFFSETVIEWPORTORG = 0x0211, META_LINETO = 0x0213,
  META_MOVETO = 0x0214, META_OFFSETCLIPRGN = 0x0220, META_FILLREGION = 0x0228, META_SETMAPPERFLAGS = 0x0231,
  META_SELECTPALETTE = 0x0234, META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_POLYLINE = 0x0325,
  META_SCALEWINDOWEXT = 0x0410, META_SCALEVIEWPORTEXT = 0x0412, META_EXCLUDECLIPRECT = 0x0415,
  META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418, META_FLOODFILL = 0x0419, META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F, META_FRAMEREGION = 0x0429, META_ANIMATEPALETTE = 0x0436, META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538, META_EXTFLOODFILL = 0x0548, META_ROUNDRECT = 0x061C, META_PATBLT = 0x061D,
  META_ESCAPE = 0x0626, META_CREATEREGION = 0x06FF, META_ARC = 0x0817, META_PIE = 0x081A,
  META_CHORD = 0x0830, META_BITBLT = 0x0922, META_DIBBITBLT = 0x0940, META_EXTTEXTOUT = 0x0A32,
  META_STRETCHBLT = 0x0B23, META_DIBSTRETCHBLT = 0x0B41, META_SETDIBTODEV = 0x0D33,
  META_STRETCHDIB = 0x0F43
};

// Turns records into calls on a device context that has a recorder attached. The window and
// viewport mapping is worked out here, so the context receives pixel coordinates. The input is
// held by pointer and must outlive the player. Play consumes the state, so a player serves for one
// picture.
class TWmfPlayer {
 public:
  TWmfPlayer(const uint8_t* D, size_t N) : In(D, N), Data(D), Size(N) {}

  TEmfPicture Play() {
    // 22 bytes of placeable header and 18 of standard header must be there before any field is
    // read. Invalid does not return, so the code after each check can rely on it.
    if (Size < 22 + 18 || In.U32(0) != PlaceableKey)
      Invalid("Windows metafile has no placeable header: its size is unknown");
    // The header's checksum is not checked: writers often leave it wrong,
    // and other readers take such files.
    const Integer L = int16_t(In.U16(6)), T = int16_t(In.U16(8)), R = int16_t(In.U16(10)), B = int16_t(In.U16(12));
    // Logical units per inch. Zero is refused below because the sizes are divided by it.
    const Integer Inch = In.U16(14);
    if (Inch == 0 || R <= L || B <= T) Invalid("Windows metafile bounds are not valid");
    TEmfPicture Out;
    // Pixels of the screen (96 an inch) and 0.01 mm.
    Out.Width = std::max(1, Integer(std::lround((R - L) * 96.0 / Inch)));
    Out.Height = std::max(1, Integer(std::lround((B - T) * 96.0 / Inch)));
    Out.MMWidth = Integer(std::lround((R - L) * 2540.0 / Inch));
    Out.MMHeight = Integer(std::lround((B - T) * 2540.0 / Inch));
    // Until a record changes the mapping, the header's bounds fill the picture exactly: (L, T)
    // lands on pixel (0, 0) and (R, B) on (Width, Height).
    WindowOrg = TPoint(L, T);
    WindowExt = TSize(R - L, B - T);
    ViewExt = TSize(Out.Width, Out.Height);
    // The standard header after the placeable one.
    const size_t H = 22;
    // The header gives its own size in words, and 9 words are the 18 bytes skipped below. Objects
    // is the number of slots the records may fill at one time.
    const uint16_t HeadWords = In.U16(H + 2), Version = In.U16(H + 4), Objects = In.U16(H + 10);
    if ((In.U16(H) != 1 && In.U16(H) != 2) || HeadWords != 9 || (Version != 0x0100 && Version != 0x0300))
      Invalid("Windows metafile header is not valid");
    // The table keeps this size throughout, so a reference from NewObject stays valid while its
    // record is read.
    Table.assign(Objects, TObj());
    Out.Record = std::make_shared<TMetafileRecord>();
    DC.SetRecorder(Out.Record.get());
    // Opaque is the mode a Windows device context starts with, so a file may rely on it without
    // setting it.
    DC.SetBkMode(OPAQUE);
    size_t Pos = H + 18;
    bool Ended = false;
    while (Pos < Size) {
      // A record starts with a 32-bit size and a 16-bit function number, 6 bytes together. The
      // loop condition keeps the subtraction from wrapping.
      if (Size - Pos < 6) Invalid("Windows metafile record is truncated");
      const uint64_t Words = In.U32(Pos);
      // The size counts 16-bit words, including the 3 of the record's header. A smaller value
      // could leave Pos standing still and loop forever. Words is 64 bits wide, so doubling it
      // cannot overflow.
      if (Words < 3 || Words * 2 > Size - Pos) Invalid("Windows metafile record size is not valid");
      // Set before Record runs, because the parameter readers work relative to Rp and check
      // against Rn.
      Rp = Pos;
      Rn = size_t(Words * 2);
      const uint16_t Fn = In.U16(Pos + 4);
      // Bytes after the end record are ignored, while running out of data without meeting one is
      // an error.
      if (Fn == META_EOF) {
        Ended = true;
        break;
      }
      Record(Fn);
      Pos += Rn;
    }
    if (!Ended) Invalid("Windows metafile has no end record");
    DC.SetRecorder(nullptr);
    return Out;
  }

 private:
  TByteReader In;
  // Kept beside the reader because DecodeDib takes a raw pointer.
  const uint8_t* Data;
  size_t Size;
  size_t Rp = 0, Rn = 0;  // the current record: where and how many bytes
  TDeviceContext DC;
  // Window values are in the file's logical units, viewport values in pixels. Pt maps from the
  // first to the second.
  TPoint WindowOrg, ViewOrg;
  TSize WindowExt{1, 1}, ViewExt{1, 1};
  // The context knows nothing of the mapping, so a saved state has to keep it next to the
  // context's own level.
  struct TMapping {
    TPoint WindowOrg, ViewOrg;
    TSize WindowExt, ViewExt;
    Integer Level;  // what the device context's Save gave
  };
  std::vector<TMapping> Saved;
  // Kind tells which of P, B and F counts. Pen widths and font heights stay in logical units here
  // and are scaled when selected.
  struct TObj {
    enum { None, Pen, Brush, Font, Other } Kind = None;
    TPenData P;
    TBrushData B;
    TFontData F;
  };
  std::vector<TObj> Table;

  // Parameter K (16-bit words after the record's header).
  void Need(size_t Words) const {
    // Rn includes the 6 header bytes, so Need(2) asks for a record of at least 10 bytes.
    if (6 + 2 * Words > Rn) Invalid("Windows metafile record is too short");
  }
  int16_t S(size_t K) const {
    Need(K + 1);
    return int16_t(In.U16(Rp + 6 + 2 * K));
  }
  uint16_t W(size_t K) const {
    Need(K + 1);
    return In.U16(Rp + 6 + 2 * K);
  }
  // The low word comes first. Color then drops the top byte and keeps the 24 colour bits.
  uint32_t U(size_t K) const { return uint32_t(W(K)) | uint32_t(W(K + 1)) << 16; }
  TColor Color(size_t K) const { return TColor(U(K) & 0xFFFFFF); }

  // A negative extent gives a negative scale, which mirrors the axis. Lengths such as pen widths
  // therefore use the absolute value.
  double SX() const { return double(ViewExt.cx) / (WindowExt.cx ? WindowExt.cx : 1); }
  double SY() const { return double(ViewExt.cy) / (WindowExt.cy ? WindowExt.cy : 1); }
  // Halves round up, so 2.5 gives 3 and -2.5 gives -2. The clamp comes before the conversion,
  // because turning an out-of-range double into an integer is undefined.
  static Integer Round(double V) { return Integer(std::clamp(std::floor(V + 0.5), -double(1 << 28), double(1 << 28))); }
  // With a window origin of 100, a window extent of 2000 and a viewport extent of 200 from 0, X =
  // 1100 becomes (1100 - 100) * 0.1 = 100.
  TPoint Pt(Integer X, Integer Y) const {
    return TPoint(Round((X - WindowOrg.X) * SX() + ViewOrg.X), Round((Y - WindowOrg.Y) * SY() + ViewOrg.Y));
  }
  // A rectangle given as bottom, right, top, left from parameter K on.
  TRect RectAt(size_t K) const {
    // The corners are sorted after mapping, since a negative extent can swap left with right or
    // top with bottom.
    TPoint A = Pt(S(K + 3), S(K + 2)), B = Pt(S(K + 1), S(K));
    return TRect(std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y));
  }
  TPoint PtAt(size_t K) const { return Pt(S(K + 1), S(K)); }  // y, x

  // A created object takes the lowest free slot.
  TObj& NewObject(decltype(TObj::Kind) Kind) {
    // Records refer to objects by slot number, so this order must match that of the program that
    // wrote the file. If slots 0 to 2 are full and 1 is deleted, the next object created gets 1.
    // The slot is reset first so that nothing of an earlier object remains.
    for (TObj& O : Table)
      if (O.Kind == TObj::None) {
        O = TObj();
        O.Kind = Kind;
        return O;
      }
    Invalid("Windows metafile creates more objects than its header has room for");
  }
  // Scaling works on a copy and uses the mapping in force at this moment. The table entry keeps
  // its logical size, so selecting it again after an extent change gives a new pixel size.
  void Select(uint16_t Index) {
    if (Index >= Table.size()) Invalid("Windows metafile object index is not valid");
    const TObj& O = Table[Index];
    switch (O.Kind) {
      case TObj::Pen: {
        TPenData P = O.P;
        P.Width = std::clamp(Round(P.Width * std::fabs(SX())), 1, 10000);
        DC.SelectPen(P);
        break;
      }
      case TObj::Brush: DC.SelectBrush(O.B); break;
      case TObj::Font: {
        TFontData F = O.F;
        Integer H = Round(F.Height * std::fabs(SY()));
        // A font height of zero asks for a default size, so a small height that rounds to zero
        // becomes 1 with its sign kept: -3 at a scale of 0.1 rounds to 0 and is passed as -1.
        F.Height = H == 0 && O.F.Height != 0 ? (O.F.Height < 0 ? -1 : 1) : std::clamp(H, -2000, 2000);
        DC.SelectFont(F);
        break;
      }
      case TObj::Other: break;  // palettes and regions select nothing that draws
      // Reached for an empty slot, that is, one not yet filled or already deleted.
      default: Invalid("Windows metafile selects an object that does not exist");
    }
  }

  // The count is followed by pairs with x first, unlike the single points of other records. The
  // length is checked before memory is reserved, so a false count cannot ask for more than the
  // record holds.
  std::vector<TPoint> Points(size_t CountAt) {
    const Integer N = S(CountAt);
    if (N < 0) Invalid("Windows metafile point count is not valid");
    Need(CountAt + 1 + 2 * size_t(N));
    std::vector<TPoint> P;
    P.reserve(size_t(N));
    for (Integer K = 0; K < N; ++K) P.push_back(Pt(S(CountAt + 1 + 2 * K), S(CountAt + 2 + 2 * K)));
    return P;
  }

  // An 8-bit string of Count bytes from parameter K on, read as Latin-1.
  String Text(size_t K, size_t Count) const {
    // Strings are padded to whole words: 5 bytes take 3 words.
    Need(K + (Count + 1) / 2);
    String Out;
    for (size_t I = 0; I < Count; ++I) {
      uint8_t C = In.U8(Rp + 6 + 2 * K + I);
      // ASCII bytes are the same in UTF-8. Higher ones are converted, so 0xE9 becomes the two
      // bytes of U+00E9.
      if (C < 0x80)
        Out.push_back(char(C));
      else
        Out += streaming::Utf16ToUtf8(std::u16string(1, char16_t(C)));
    }
    return Out;
  }

  // A device-independent bitmap from parameter K to the record's end,
  // drawn from its source part onto Dest.
  // Source rows count from the bottom of a bottom-up bitmap when RowsFromBottom.
  void Dib(size_t K, const TRect& Dest, double SrcX, double SrcY, double SrcW, double SrcH, Cardinal Rop,
           bool RowsFromBottom) {
    const size_t Off = 6 + 2 * K;
    if (Off >= Rn) Invalid("Windows metafile bitmap is outside its record");
    TImageData Img;
    // The decoder is given the bytes up to the record's end, so a bitmap cannot read into the next
    // record.
    DecodeDib(Data + Rp + Off, Rn - Off, size_t(-1), Img, false, nullptr);
    // Source rows of a bottom-up bitmap count from its bottom.
    const bool BottomUp = In.U32(Rp + Off) != 12 && int32_t(In.U32(Rp + Off + 8)) > 0;
    // In a bitmap 100 rows high, 30 rows starting 10 from the bottom begin at row 100 - 10 - 30 =
    // 60 from the top.
    if (RowsFromBottom && BottomUp) SrcY = Img.Height - SrcY - SrcH;
    double L = std::clamp(std::min(SrcX, SrcX + SrcW), 0.0, double(Img.Width));
    double R = std::clamp(std::max(SrcX, SrcX + SrcW), 0.0, double(Img.Width));
    double T = std::clamp(std::min(SrcY, SrcY + SrcH), 0.0, double(Img.Height));
    double B = std::clamp(std::max(SrcY, SrcY + SrcH), 0.0, double(Img.Height));
    // A source part that is empty or lies wholly outside the bitmap draws nothing and is not an
    // error.
    if (L >= R || T >= B || SrcW == 0 || SrcH == 0) return;
    // Makes the pixels opaque, whatever the decoder left in the alpha byte.
    for (auto& Px : Img.Pixels) Px |= 0xFF000000u;
    // P points into Img.Pixels, so Img has to live until the drawing call is done.
    TPixmap P{Img.Pixels.data(), Img.Width, Img.Height, Img.Width};
    TRect Src{Integer(L), Integer(T), Integer(R), Integer(B)};
    DC.DrawPixmap(Dest, P, Src, TBlitKind::Rop, Rop);
  }

  // A blit record without its bitmap (a raster operation only) is one this
  // reader does not play.
  void NeedBitmap(uint16_t Fn) const {
    // Without a bitmap the record is exactly its nominal parameters plus the 3 header words: 9 + 3
    // = 12 words for META_DIBBITBLT.
    if (Rn / 2 == size_t(Fn >> 8) + 3) Invalid("Windows metafile blit without a bitmap is not supported here");
  }

  // Parameters are stored in the reverse of the order in the matching Windows call, so y usually
  // comes before x. A record that cannot be played fails the whole picture, while those known not
  // to draw are skipped.
  void Record(uint16_t Fn) {
    switch (Fn) {
      case META_SETBKCOLOR: DC.SetBkColor(Color(0)); break;
      case META_SETTEXTCOLOR: DC.SetTextColor(Color(0)); break;
      case META_SETBKMODE: DC.SetBkMode(W(0) == TRANSPARENT ? TRANSPARENT : OPAQUE); break;
      case META_SETPOLYFILLMODE: DC.SetPolyFillMode(W(0) == WINDING ? WINDING : ALTERNATE); break;
      case META_SETROP2: DC.SetROP2(std::clamp(Integer(W(0)), R2_BLACK, R2_WHITE)); break;
      // The flag for moving the current position is removed, so text is placed by the coordinates
      // in its own record.
      case META_SETTEXTALIGN: DC.SetTextAlign(Cardinal(W(0)) & ~TA_UPDATECP); break;
      case META_SETMAPMODE:
        // Placeable files draw in the units of their header whatever mode
        // they name; only the anisotropic window and viewport change that.
        break;
      case META_SETWINDOWORG: WindowOrg = TPoint(S(1), S(0)); break;
      case META_SETWINDOWEXT:
        // Zero is refused here because the scale divides by the window extent, and a zero viewport
        // would flatten the picture.
        if (S(0) == 0 || S(1) == 0) Invalid("Windows metafile window extent is not valid");
        WindowExt = TSize(S(1), S(0));
        break;
      case META_SETVIEWPORTORG: ViewOrg = TPoint(S(1), S(0)); break;
      case META_SETVIEWPORTEXT:
        if (S(0) == 0 || S(1) == 0) Invalid("Windows metafile viewport extent is not valid");
        ViewExt = TSize(S(1), S(0));
        break;
      case META_OFFSETWINDOWORG: WindowOrg = TPoint(WindowOrg.X + S(1), WindowOrg.Y + S(0)); break;
      case META_OFFSETVIEWPORTORG: ViewOrg = TPoint(ViewOrg.X + S(1), ViewOrg.Y + S(0)); break;
      case META_SCALEWINDOWEXT:
      case META_SCALEVIEWPORTEXT: {
        // x * XNum / XDenom, y * YNum / YDenom (parameters: yDenom, yNum, xDenom, xNum).
        if (S(0) == 0 || S(2) == 0) Invalid("Windows metafile extent scale is not valid");
        TSize& E = Fn == META_SCALEWINDOWEXT ? WindowExt : ViewExt;
        // The product is taken in 64 bits and the division truncates: 1000 * 3 / 2 gives 1500, but
        // 1 * 1 / 2 gives 0 and is refused on the next line.
        TSize N(Integer(Int64(E.cx) * S(3) / S(2)), Integer(Int64(E.cy) * S(1) / S(0)));
        if (N.cx == 0 || N.cy == 0) Invalid("Windows metafile extent scale is not valid");
        E = N;
        break;
      }
      case META_SAVEDC:
        // Bounds the memory that a file made of save records can take.
        if (Saved.size() > 10000) Invalid("Windows metafile saves too many states");
        Saved.push_back({WindowOrg, ViewOrg, WindowExt, ViewExt, DC.Save()});
        break;
      case META_RESTOREDC: {
        const Integer Rel = S(0);
        // A negative value counts back from the latest save. With 3 states saved, -2 gives Keep =
        // 1: the second state returns, and it and the third are dropped.
        if (Rel >= 0 || size_t(-Int64(Rel)) > Saved.size()) break;  // nothing to return to
        const size_t Keep = Saved.size() - size_t(-Int64(Rel));
        WindowOrg = Saved[Keep].WindowOrg;
        ViewOrg = Saved[Keep].ViewOrg;
        WindowExt = Saved[Keep].WindowExt;
        ViewExt = Saved[Keep].ViewExt;
        DC.Restore(Saved[Keep].Level - 1);
        Saved.resize(Keep);
        break;
      }
      case META_CREATEPENINDIRECT: {
        TObj& O = NewObject(TObj::Pen);
        // The low four bits hold the line style. The higher bits are ignored, and values beyond
        // the last known style are clamped to it.
        O.P.Style = TPenStyle(std::clamp(Integer(W(0) & 0xF), 0, Integer(psInsideFrame)));
        // The width is stored as a point whose y has no use, hence the colour at word 3. Zero
        // becomes one logical unit.
        O.P.Width = std::max<Integer>(1, S(1));
        O.P.Color = Color(3);
        break;
      }
      case META_CREATEBRUSHINDIRECT: {
        TObj& O = NewObject(TObj::Brush);
        const uint16_t Style = W(0);
        O.B.Color = Color(1);
        // 1 is the hollow style and 2 the hatched one, whose pattern number sits in word 3. Other
        // styles keep the default of a fresh object.
        if (Style == 1)
          O.B.Style = bsClear;
        else if (Style == 2)
          O.B.Style = TBrushStyle(bsHorizontal + Integer(std::min<uint16_t>(W(3), 5)));
        break;
      }
      case META_CREATEFONTINDIRECT: {
        // Five words and eight single bytes make 9 words, which covers the reads up to the pitch
        // byte. The face name has its own limit below.
        Need(9);
        TObj& O = NewObject(TObj::Font);
        O.F.Height = S(0);
        // Tenths of a degree. The remainder keeps its sign, so -900 stays -900.
        O.F.Orientation = S(2) % 3600;
        if (S(4) >= 600) O.F.Style.Include(fsBold);
        const size_t At = Rp + 6 + 10;
        if (In.U8(At)) O.F.Style.Include(fsItalic);
        if (In.U8(At + 1)) O.F.Style.Include(fsUnderline);
        if (In.U8(At + 2)) O.F.Style.Include(fsStrikeOut);
        O.F.Charset = TFontCharset(In.U8(At + 3));
        const Byte Pitch = In.U8(At + 7) & 3;
        O.F.Pitch = Pitch == 1 ? fpFixed : Pitch == 2 ? fpVariable : fpDefault;
        String Face;
        // The name ends at a zero byte, after 32 bytes or at the record's end, whichever comes
        // first.
        for (size_t K = 0; K < 32 && At + 8 + K < Rp + Rn; ++K) {
          const uint8_t C = In.U8(At + 8 + K);
          if (!C) break;
          if (C < 0x80)
            Face.push_back(char(C));
          else
            Face += streaming::Utf16ToUtf8(std::u16string(1, char16_t(C)));
        }
        O.F.Name = Face.empty() ? String("Arial") : Face;
        break;
      }
      case META_CREATEPALETTE:
      case META_CREATEPATTERNBRUSH:
      case META_DIBCREATEPATTERNBRUSH:
      case META_CREATEREGION:
        // Objects this reader does not draw with still take their slot, so
        // that the indexes of the objects after them stay right. A pattern
        // brush draws as a grey brush.
        if (Fn == META_CREATEPATTERNBRUSH || Fn == META_DIBCREATEPATTERNBRUSH)
          NewObject(TObj::Brush).B = TBrushData{TColor(0x808080), bsSolid, nullptr};
        else
          NewObject(TObj::Other);
        break;
      case META_SELECTOBJECT: Select(W(0)); break;
      case META_SELECTPALETTE:
      case META_REALIZEPALETTE:
      case META_SETPALENTRIES:
      case META_RESIZEPALETTE:
      case META_ANIMATEPALETTE:
      case META_SETRELABS:
      case META_SETSTRETCHBLTMODE:
      case META_SETTEXTCHAREXTRA:
      case META_SETTEXTJUSTIFICATION:
      case META_SETMAPPERFLAGS:
      case META_ESCAPE:
        break;  // records that do not draw
      case META_DELETEOBJECT: {
        const uint16_t Index = W(0);
        // Frees the slot for the next NewObject. An index outside the table is ignored here,
        // though Select refuses it.
        if (Index < Table.size()) Table[Index] = TObj();
        break;
      }
      case META_MOVETO: {
        TPoint P = PtAt(0);
        DC.MoveTo(P.X, P.Y);
        break;
      }
      case META_LINETO: {
        TPoint P = PtAt(0);
        DC.LineTo(P.X, P.Y);
        break;
      }
      case META_POLYLINE: {
        std::vector<TPoint> P = Points(0);
        DC.Polyline(P.data(), P.size());
        break;
      }
      case META_POLYGON: {
        std::vector<TPoint> P = Points(0);
        DC.Polygon(P.data(), P.size());
        break;
      }
      case META_POLYPOLYGON: {
        const uint16_t Polys = W(0);
        Need(1 + size_t(Polys));
        // The ring sizes come first, then the points of all rings in a row. For rings of 4 and 3
        // points, the points start at word 3 and the second ring at word 11.
        size_t At = 1 + size_t(Polys);
        std::vector<std::vector<TPoint>> Rings;
        for (uint16_t K = 0; K < Polys; ++K) {
          const uint16_t Count = W(1 + K);
          Need(At + 2 * size_t(Count));
          std::vector<TPoint> Ring;
          for (uint16_t J = 0; J < Count; ++J, At += 2) Ring.push_back(Pt(S(At), S(At + 1)));
          Rings.push_back(std::move(Ring));
        }
        // One polygon under the fill mode without its outline (rings joined
        // through the first point, walked there and back), then each ring's
        // outline.
        std::vector<TPoint> Joined;
        for (const auto& Ring : Rings) {
          // Fewer than three points enclose no area, so such a ring has no part in the fill.
          if (Ring.size() < 3) continue;
          if (Joined.empty()) Joined.push_back(Ring.front());
          // Rings A B C and D E F become A, A B C A A, D E F D A. The link from A to D is walked
          // both ways, so it cancels out under either fill mode.
          const TPoint Anchor = Joined.front();
          Joined.insert(Joined.end(), Ring.begin(), Ring.end());
          Joined.push_back(Ring.front());
          Joined.push_back(Anchor);
        }
        if (!Joined.empty()) {
          // The clear pen hides the links between the rings. The file's own pen must be back
          // before the outlines are drawn.
          const TPenData Pen = DC.Pen();
          DC.SelectPen(TPenData{clBlack, psClear, 1});
          DC.Polygon(Joined.data(), Joined.size());
          DC.SelectPen(Pen);
        }
        for (auto Ring : Rings)
          if (Ring.size() > 1) {
            // Ring is a copy, so adding the closing point leaves Rings as it was.
            Ring.push_back(Ring.front());
            DC.Polyline(Ring.data(), Ring.size());
          }
        break;
      }
      case META_RECTANGLE: DC.Rectangle(RectAt(0)); break;
      case META_ELLIPSE: DC.Ellipse(RectAt(0)); break;
      case META_ROUNDRECT:
        // The corner sizes are lengths, so they are scaled without the origin and without the sign
        // of a mirrored axis.
        DC.RoundRect(RectAt(2), Round(S(1) * std::fabs(SX())), Round(S(0) * std::fabs(SY())));
        break;
      // The end point is stored first, then the start point, then the rectangle.
      case META_ARC: DC.Arc(RectAt(4), PtAt(2), PtAt(0)); break;
      case META_PIE: DC.Pie(RectAt(4), PtAt(2), PtAt(0)); break;
      case META_CHORD: DC.Chord(RectAt(4), PtAt(2), PtAt(0)); break;
      case META_SETPIXEL: {
        TPoint P = PtAt(2);
        DC.SetPixel(P.X, P.Y, Color(0));
        break;
      }
      case META_FLOODFILL:
      case META_EXTFLOODFILL: {
        // The extended record has a mode word in front, which moves the colour and the point one
        // word along. Mode 1 fills the area that has the given colour; otherwise that colour is
        // the border.
        TPoint P = PtAt(Fn == META_EXTFLOODFILL ? 3 : 2);
        const bool Surface = Fn == META_EXTFLOODFILL && W(0) == 1;
        DC.FloodFill(P.X, P.Y, Color(Fn == META_EXTFLOODFILL ? 1 : 0), Surface ? fsSurface : fsBorder);
        break;
      }
      case META_PATBLT: {
        TPoint A = Pt(S(5), S(4));
        // The far corner is mapped as a point rather than adding a scaled size, so rectangles that
        // touch in logical units also touch in pixels.
        TPoint B = Pt(S(5) + S(3), S(4) + S(2));
        DC.PatBlt(TRect(A, B), Cardinal(U(0)));
        break;
      }
      case META_INTERSECTCLIPRECT: DC.IntersectClipRect(RectAt(0)); break;
      case META_EXCLUDECLIPRECT: DC.ExcludeClipRect(RectAt(0)); break;
      case META_TEXTOUT: {
        const Integer Len = S(0);
        if (Len < 0) Invalid("Windows metafile text length is not valid");
        // The position follows the padded string. For 5 characters the text fills words 1 to 3, y
        // is word 4 and x is word 5.
        const size_t After = 1 + (size_t(Len) + 1) / 2;
        String T = Text(1, size_t(Len));
        TPoint P = Pt(S(After + 1), S(After));
        DC.TextOut(P.X, P.Y, T);
        break;
      }
      case META_EXTTEXTOUT: {
        TPoint P = PtAt(0);
        const Integer Len = S(2);
        const uint16_t Options = W(3);
        if (Len < 0) Invalid("Windows metafile text length is not valid");
        // The rectangle is stored only when one of these options is set, which moves the string
        // from word 4 to word 8. It is stored with left and top first, unlike the rectangles
        // RectAt reads.
        const bool HasRect = (Options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        TRect Rc;
        size_t At = 4;
        if (HasRect) {
          TPoint A = Pt(S(4), S(5)), B = Pt(S(6), S(7));
          Rc = TRect(std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y));
          At = 8;
        }
        String T = Text(At, size_t(Len));
        DC.ExtTextOut(P.X, P.Y, Options & (ETO_OPAQUE | ETO_CLIPPED), HasRect ? &Rc : nullptr, T);
        break;
      }
      case META_DIBBITBLT: {
        // RasterOp, YSrc, XSrc, Height, Width, YDest, XDest, DIB.
        NeedBitmap(Fn);
        const Cardinal Rop = U(0);
        TPoint A = Pt(S(7), S(6)), B = Pt(S(7) + S(5), S(6) + S(4));
        // This blit counts its source rows from the top, while META_STRETCHDIB passes true to
        // count them from the bottom.
        Dib(8, TRect(A, B), S(3), S(2), S(5), S(4), Rop, false);
        break;
      }
      case META_DIBSTRETCHBLT: {
        // RasterOp, SrcHeight, SrcWidth, YSrc, XSrc, DestHeight, DestWidth, YDest, XDest, DIB.
        const Cardinal Rop = U(0);
        TPoint A = Pt(S(9), S(8)), B = Pt(S(9) + S(7), S(8) + S(6));
        NeedBitmap(Fn);
        Dib(10, TRect(A, B), S(5), S(4), S(3), S(2), Rop, false);
        break;
      }
      case META_STRETCHDIB: {
        // RasterOp, ColorUsage, SrcHeight, SrcWidth, YSrc, XSrc, DestHeight, DestWidth, yDst, xDst, DIB.
        const Cardinal Rop = U(0);
        TPoint A = Pt(S(10), S(9)), B = Pt(S(10) + S(8), S(9) + S(7));
        Dib(11, TRect(A, B), S(6), S(5), S(4), S(3), Rop, true);
        break;
      }
      case META_INVERTREGION:
      case META_PAINTREGION:
      case META_FILLREGION:
      case META_FRAMEREGION:
      case META_SELECTCLIPREGION:
      case META_OFFSETCLIPRGN:
      case META_BITBLT:
      case META_STRETCHBLT:
      case META_SETDIBTODEV:
        // Drawing records this reader cannot play: refused rather than read
        // as a picture that silently lacks them.
        Invalid("Windows metafile record " + IntToStr(Integer(Fn)) + " is not supported here");
      default:
        // The number is shown in decimal: 0x0922 would read 2338.
        Invalid("Windows metafile record " + IntToStr(Integer(Fn)) + " is not known");
    }
  }
};

}  // namespace

// Looks at the key alone. Play checks the rest of the headers, so a match here does not mean that
// the file can be read.
bool IsPlaceableWmf(const uint8_t* Data, size_t Size) {
  return Size >= 4 && Data[0] == 0xD7 && Data[1] == 0xCD && Data[2] == 0xC6 && Data[3] == 0x9A;
}

TEmfPicture ReadWmf(const uint8_t* Data, size_t Size) {
  TWmfPlayer P(Data, Size);
  return P.Play();
}

}  // namespace vcl::gfx
