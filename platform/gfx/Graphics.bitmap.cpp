// TBitmap: pixels in a Cairo ARGB32 surface, ScanLine rows in the layout of
// the pixel format, and the BMP and PNG file formats.
#include <cairo.h>
#include <png.h>

#include <bit>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "Graphics.bitmap.h"
#include "Graphics.decoded.h"
#include "Graphics.internal.h"
#include "SysUtils.h"

namespace vcl {

// Keeps a bitmap as 32-bit pixels, top row first, in one Cairo surface, and converts them to and
// from packed rows, BMP and PNG. Decoders check the sizes in the data, fill a TImageData and leave
// the bitmap alone; LoadImageData then takes the result over, so a decoding error leaves the old
// picture in place. Saving goes the other way, from ImageData into an encoder. ScanLine hands out
// a second, packed copy of the pixels for formats below 32 bits, tracked by FRowsValid and
// FRowsDirty. FlushRows writes that copy back and draws waiting texts, so it has to run before the
// surface is read or changed.
VCL_ENUM(TPixelFormat, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom)
VCL_ENUM(TTransparentMode, tmAuto, tmFixed)
VCL_ENUM(TAlphaFormat, afIgnored, afDefined, afPremultiplied)

VCL_CLASS_EX(TBitmap, TGraphic, &DefaultFactory<TBitmap>, {
  Published<TBitmap>(Rec)
      .Prop("PixelFormat", &TBitmap::GetPixelFormat, &TBitmap::SetPixelFormat).Default(pfDevice)
      .Prop("TransparentColor", &TBitmap::GetTransparentColor, &TBitmap::SetTransparentColor).Type(TypeInfoColor())
      .Prop("TransparentMode", &TBitmap::GetTransparentMode, &TBitmap::SetTransparentMode).Default(tmAuto)
      .Prop("Transparent", &TBitmap::GetTransparent, &TBitmap::SetTransparent).Default(false);
  // A colour of its own only: the automatic one follows the pixels, and
  // reading a colour would fix it.
  for (auto& P : Rec->Props)
    if (P->Name == "TransparentColor")
      P->StoredFn = [](const TObject* O) { return static_cast<const TBitmap*>(O)->GetTransparentMode() == tmFixed; };
})

namespace gfx {

// ---------------------------------------------------------------------------
// Little-endian byte access with bounds checks
// ---------------------------------------------------------------------------
[[noreturn]] void Invalid(const String& Why) { throw EInvalidGraphic(Why); }

// Keeps a bare pointer and a length without copying, so the bytes must outlive the reader.
TByteReader::TByteReader(const uint8_t* Data, size_t Size) : P(Data), N(Size) {}
// Compares Count with what is left after Pos instead of adding the two, so a huge offset taken
// from a file cannot wrap round and pass. With N = 10, Pos = 8 and Count = 4 the test is 4 > 2 and
// throws.
void TByteReader::Need(size_t Pos, size_t Count) const {
  if (Pos > N || Count > N - Pos) Invalid("Image data is truncated");
}
uint8_t TByteReader::U8(size_t Pos) const {
  Need(Pos, 1);
  return P[Pos];
}
uint16_t TByteReader::U16(size_t Pos) const {
  Need(Pos, 2);
  return uint16_t(P[Pos] | (P[Pos + 1] << 8));
}
// The bytes are widened to uint32_t before shifting, because a byte of 128 or more shifted by 24
// would not fit a signed int.
uint32_t TByteReader::U32(size_t Pos) const {
  Need(Pos, 4);
  return uint32_t(P[Pos]) | (uint32_t(P[Pos + 1]) << 8) | (uint32_t(P[Pos + 2]) << 16) | (uint32_t(P[Pos + 3]) << 24);
}

// Low byte first whatever the machine's own byte order: 0x1234 is appended as 0x34, 0x12.
void PutU16(std::vector<uint8_t>& B, uint16_t V) { B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8)}); }
void PutU32(std::vector<uint8_t>& B, uint32_t V) {
  B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)});
}

// Takes 64-bit values so that sizes read from a file arrive unclipped and the product cannot
// overflow; the sides are tested first, so the product is formed from sides already within the
// limit. Decoders call this before they allocate pixels.
void CheckImageSize(Int64 W, Int64 H) {
  if (W <= 0 || H <= 0 || W > MaxImageSide || H > MaxImageSide || W * H > MaxImagePixels)
    Invalid("Image size " + IntToStr(W) + "x" + IntToStr(H) + " is not supported");
}

// Reads from the current position to the end of the stream, which may be more than the image
// itself. Start is handed back so that LoadFromStream can put the stream just behind the bytes the
// decoder used.
std::vector<uint8_t> ReadRest(TStream* Stream, Int64& Start) {
  if (!Stream) throw EInvalidGraphic("No stream to read the image from");
  Start = Stream->Position();
  Int64 Size = Stream->Size() - Start;
  if (Size <= 0) Invalid("Image data is empty");
  // Tested before the buffer is allocated, so an oversized stream costs no memory.
  if (Size > MaxImageFileBytes) Invalid("Image file is too large");
  std::vector<uint8_t> B(static_cast<size_t>(Size));
  Stream->ReadBuffer(B.data(), Int64(B.size()));
  return B;
}

// ---------------------------------------------------------------------------
// Palettes and row encodings
// ---------------------------------------------------------------------------
Integer BitsPerPixel(TPixelFormat F) {
  switch (F) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    // pfDevice and pfCustom land here too, so they are handled in memory as 32-bit formats.
    default: return 32;
  }
}

// Rounds a row up to a multiple of 4 bytes. A 24-bit row of 5 pixels has 120 bits: (120 + 31) / 32
// = 4 words, so 16 bytes, the last of them padding. The product is formed in 64 bits.
Integer RowBytes(Integer Width, Integer Bpp) { return Integer(((Int64(Width) * Bpp + 31) / 32) * 4); }

// Picks colours for a format with a palette when the bitmap brings no usable one. One and four
// bits get fixed tables; otherwise the picture's own colours are used if there are at most 256, in
// order of first appearance. With a Count of 0 that list is empty.
std::vector<TColor> DefaultPalette(TPixelFormat F, const uint32_t* Px, size_t Count) {
  if (F == pf1bit) return {clBlack, clWhite};
  if (F == pf4bit)
    return {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
            0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  std::vector<TColor> Pal;
  std::unordered_map<uint32_t, bool> Seen;
  // The fourth byte is masked off, so pixels that differ in alpha alone count as one colour. The
  // loop stops once a 257th colour turns up, since the exact palette is then ruled out.
  for (size_t I = 0; I < Count && Seen.size() <= 256; ++I)
    if (Seen.emplace(Px[I] & 0xFFFFFF, true).second) Pal.push_back(PixelToColor(Px[I]));
  if (Seen.size() <= 256) return Pal;
  Pal.clear();
  // Too many colours: a cube of 6 levels per channel in steps of 51 gives 216 entries, and 40
  // greys fill the table to 256.
  for (int R = 0; R < 6; ++R)
    for (int G = 0; G < 6; ++G)
      for (int B = 0; B < 6; ++B) Pal.push_back(TColor(RGB(Byte(R * 51), Byte(G * 51), Byte(B * 51))));
  for (int I = 1; I <= 40; ++I) {
    // The greys run from 6 (1 * 255 / 41) to 248 (40 * 255 / 41). Black and white are left out
    // because the cube already holds them.
    Byte V = Byte(I * 255 / 41);
    Pal.push_back(TColor(RGB(V, V, V)));
  }
  return Pal;
}

TNearest::TNearest(const std::vector<TColor>& Palette) : Pal(Palette) {}
// Returns the index of the palette entry with the smallest squared RGB distance and remembers it
// by colour, so a repeated colour costs one lookup. Alpha plays no part. An empty palette gives
// index 0.
uint8_t TNearest::operator()(uint32_t Px) {
  Px &= 0xFFFFFF;
  auto It = Cache.find(Px);
  if (It != Cache.end()) return It->second;
  int R = (Px >> 16) & 0xFF, G = (Px >> 8) & 0xFF, B = Px & 0xFF;
  size_t Best = 0;
  long BestD = -1;
  // Stops at 256 entries because the index is returned in one byte.
  for (size_t I = 0; I < Pal.size() && I < 256; ++I) {
    TColor C = Pal[I];
    long DR = R - GetRValue(C), DG = G - GetGValue(C), DB = B - GetBValue(C);
    long D = DR * DR + DG * DG + DB * DB;
    // The strict comparison keeps the lowest index when two entries are equally near, so
    // duplicates in a palette resolve the same way each time.
    if (BestD < 0 || D < BestD) {
      BestD = D;
      Best = I;
    }
  }
  return Cache[Px] = uint8_t(Best);
}

// Packs one row of W pixels into the layout of F. Out must have room for RowBytes of that width.
// DecodeRow is the counterpart; the formats below 24 bits lose precision or colours on the way.
void EncodeRow(TPixelFormat F, const uint32_t* Px, Integer W, uint8_t* Out, TNearest& Near) {
  switch (F) {
    case pf1bit:
    case pf4bit:
    case pf8bit: {
      Integer Bpp = BitsPerPixel(F);
      // The pixels below are merged in with OR, so the row must start as zeros; this also clears
      // the padding.
      std::fill(Out, Out + RowBytes(W, Bpp), 0);
      for (Integer X = 0; X < W; ++X) {
        uint8_t I = Near(Px[X]);
        if (Bpp == 8)
          Out[X] = I;
        else if (Bpp == 4)
          Out[X / 2] |= uint8_t((I & 15) << (X % 2 ? 0 : 4));
        else if (I & 1)
          Out[X / 8] |= uint8_t(0x80 >> (X % 8));
      }
      break;
    }
    case pf15bit:
    case pf16bit:
      for (Integer X = 0; X < W; ++X) {
        uint32_t P = Px[X], R = (P >> 16) & 0xFF, G = (P >> 8) & 0xFF, B = P & 0xFF;
        // Low bits are cut off, not rounded: a red of 200 becomes 25 in five bits. The 5:6:5 form
        // gives green a sixth bit, the 5:5:5 form leaves the top bit 0.
        uint16_t V = F == pf16bit ? uint16_t(((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3))
                                  : uint16_t(((R >> 3) << 10) | ((G >> 3) << 5) | (B >> 3));
        Out[X * 2] = uint8_t(V);
        Out[X * 2 + 1] = uint8_t(V >> 8);
      }
      break;
    case pf24bit:
      std::fill(Out, Out + RowBytes(W, 24), 0);
      for (Integer X = 0; X < W; ++X) {
        Out[X * 3] = uint8_t(Px[X]);
        Out[X * 3 + 1] = uint8_t(Px[X] >> 8);
        Out[X * 3 + 2] = uint8_t(Px[X] >> 16);
      }
      break;
    default:
      // Copied whole, alpha included, in the machine's own byte order.
      std::memcpy(Out, Px, size_t(W) * 4);
      break;
  }
}

namespace {
// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 = 255
// and 16 gives 128 | 4 = 132. A plain shift would leave white at 248.
uint32_t Expand5(uint32_t V) { return (V << 3) | (V >> 2); }
uint32_t Expand6(uint32_t V) { return (V << 2) | (V >> 4); }
}  // namespace

// Unpacks one row into W pixels. The forms below 32 bits carry no alpha and come out opaque;
// 32-bit rows keep their fourth byte as it is.
void DecodeRow(TPixelFormat F, const uint8_t* In, Integer W, uint32_t* Px, const std::vector<TColor>& Pal) {
  // An index past the end of the palette gives opaque black instead of reading beyond the table,
  // since a palette may have fewer entries than the bits can address.
  auto FromPal = [&](size_t I) { return I < Pal.size() ? ColorToPixel(Pal[I]) : 0xFF000000u; };
  for (Integer X = 0; X < W; ++X) {
    switch (F) {
      case pf1bit: Px[X] = FromPal((In[X / 8] >> (7 - X % 8)) & 1); break;
      case pf4bit: Px[X] = FromPal((In[X / 2] >> (X % 2 ? 0 : 4)) & 15); break;
      case pf8bit: Px[X] = FromPal(In[X]); break;
      case pf15bit: {
        uint32_t V = In[X * 2] | (In[X * 2 + 1] << 8);
        Px[X] = 0xFF000000u | (Expand5((V >> 10) & 31) << 16) | (Expand5((V >> 5) & 31) << 8) | Expand5(V & 31);
        break;
      }
      case pf16bit: {
        uint32_t V = In[X * 2] | (In[X * 2 + 1] << 8);
        Px[X] = 0xFF000000u | (Expand5((V >> 11) & 31) << 16) | (Expand6((V >> 5) & 63) << 8) | Expand5(V & 31);
        break;
      }
      case pf24bit:
        Px[X] = 0xFF000000u | (uint32_t(In[X * 3 + 2]) << 16) | (uint32_t(In[X * 3 + 1]) << 8) | In[X * 3];
        break;
      default: std::memcpy(&Px[X], In + X * 4, 4); break;
    }
  }
}

// ---------------------------------------------------------------------------
// BMP decoding
// ---------------------------------------------------------------------------
namespace {

// Bit masks of the channels inside a 16 or 32-bit pixel. An A of 0 means that the pixels carry no
// alpha.
struct TMasks {
  uint32_t R = 0, G = 0, B = 0, A = 0;
};

// Cuts out one channel and scales it to 0..255 with rounding. For the mask 0x7C00 a stored 16
// gives (16 * 255 + 15) / 31 = 132, and 31 gives 255. A mask of 0 returns early, because Max would
// be 0 and the division below would fail.
uint32_t Channel(uint32_t V, uint32_t Mask) {
  if (!Mask) return 0;
  int Shift = std::countr_zero(Mask), Bits = std::popcount(Mask);
  uint64_t Max = (uint64_t(1) << Bits) - 1;
  return uint32_t((((V & Mask) >> Shift) * 255 + Max / 2) / Max);
}

// Run-length data (bottom-up rows); pixels outside the image are ignored.
// The data must reach the end-of-bitmap mark, or end every row: data that
// stop before are a cut file, whose missing rows would come out as colour 0.
// Returns where the data end.
size_t DecodeRle(const TByteReader& In, size_t Pos, size_t End, Integer Bpp, Integer W, Integer H,
                 std::vector<uint8_t>& Index) {
  Integer X = 0, Y = 0;
  bool EndMark = false;
  // X moves on even when the pixel is dropped, so a run that crosses the right edge does not shift
  // what follows it in the row.
  auto Put = [&](uint8_t V) {
    if (X < W && Y < H) Index[size_t(Y) * W + X] = V;
    ++X;
  };
  while (Pos + 2 <= End && Y < H) {
    uint8_t Count = In.U8(Pos), Val = In.U8(Pos + 1);
    Pos += 2;
    if (Count > 0) {
      // In 4-bit data the value byte holds two colours that alternate: count 5 with value 0x12
      // gives 1, 2, 1, 2, 1.
      for (int I = 0; I < Count; ++I) Put(Bpp == 8 ? Val : uint8_t(I % 2 ? Val & 15 : Val >> 4));
      continue;
    }
    // A count of 0 is an escape: the second byte ends the row (0), ends the bitmap (1), moves the
    // position (2), or gives the number of pixels that follow unpacked (3 and more).
    if (Val == 0) {
      X = 0;
      ++Y;
    } else if (Val == 1) {
      EndMark = true;
      break;
    } else if (Val == 2) {
      // Two more bytes move right and on by rows. Pixels skipped this way keep index 0 from the
      // caller's buffer.
      X += In.U8(Pos);
      Y += In.U8(Pos + 1);
      Pos += 2;
    } else {
      // Two 4-bit pixels share a byte, so 5 pixels take 3 bytes.
      size_t Bytes = Bpp == 8 ? Val : (Val + 1) / 2;
      In.Need(Pos, Bytes);
      for (int I = 0; I < Val; ++I) {
        uint8_t B = In.U8(Pos + (Bpp == 8 ? I : I / 2));
        Put(Bpp == 8 ? B : uint8_t(I % 2 ? B & 15 : B >> 4));
      }
      // Unpacked stretches are padded to an even length: 3 bytes of pixels advance by 4. Without
      // the rounding the next pair would be read one byte off.
      Pos += (Bytes + 1) & ~size_t(1);
    }
  }
  if (!EndMark && Y < H) Invalid("Bitmap run-length data end before the end of the image");
  // The end mark after the last row's end of line belongs to the bitmap.
  if (!EndMark && Pos + 2 <= End && In.U8(Pos) == 0 && In.U8(Pos + 1) == 1) Pos += 2;
  return Pos;
}

}  // namespace

// Decodes a bitmap that starts at its info header, without the file header in front. PixelOffset
// counts from that header, and size_t(-1) means that the pixels follow the palette directly.
// Out.Consumed tells where the pixel data end. In IconMode the stored height covers the picture
// and its 1-bit mask together.
void DecodeDib(const uint8_t* Data, size_t Size, size_t PixelOffset, TImageData& Out, bool IconMode,
               std::vector<uint8_t>* AndMask) {
  TByteReader In(Data, Size);
  uint32_t HeaderSize = In.U32(0);
  Int64 W, H;
  Integer Bpp;
  uint32_t Compression = 0, ClrUsed = 0;
  size_t PalEntry = 4;
  // The short 12-byte header has 16-bit sizes and palette entries of 3 bytes; the longer ones have
  // 32-bit sizes and 4-byte entries.
  if (HeaderSize == 12) {
    W = In.U16(4);
    H = int16_t(In.U16(6));
    Bpp = In.U16(10);
    PalEntry = 3;
  } else if (HeaderSize >= 40 && HeaderSize <= 124) {
    W = int32_t(In.U32(4));
    H = int32_t(In.U32(8));
    Bpp = In.U16(14);
    Compression = In.U32(16);
    ClrUsed = In.U32(32);
  } else {
    Invalid("Bitmap header is not valid");
  }
  // A negative height means that the top row comes first. H is 64 bits wide, so negating even the
  // lowest 32-bit value cannot overflow.
  bool TopDown = H < 0;
  H = TopDown ? -H : H;
  // Icons stack the mask on the picture, so a stored height of 64 means a picture of 32 rows.
  if (IconMode) H /= 2;
  // A bitmap with a side of 0 is empty but keeps the other side.
  const bool EmptyImage = !IconMode && (W == 0 || H == 0);
  if (EmptyImage)
    CheckImageSize(std::max<Int64>(W, 1), std::max<Int64>(H, 1));
  else
    CheckImageSize(W, H);
  if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32) Invalid("Bitmap bit count is not supported");
  constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
  bool Rle = Compression == BI_RLE8 || Compression == BI_RLE4;
  bool Fields = Compression == BI_BITFIELDS || Compression == BI_ALPHABITFIELDS;
  // Run lengths go with their own bit count, and masks go with 16 or 32 bits; other pairs would
  // send the pixel loops below into data they cannot read.
  if (!(Compression == BI_RGB || (Compression == BI_RLE8 && Bpp == 8) || (Compression == BI_RLE4 && Bpp == 4) ||
        (Fields && (Bpp == 16 || Bpp == 32))))
    Invalid("Bitmap compression is not supported");

  size_t Pos = HeaderSize;
  TMasks M;
  if (Fields) {
    // Headers of 52 bytes or more contain the masks at offset 40. With shorter ones the masks
    // stand between header and palette, which is why Pos then moves on by 12 or 16.
    size_t MaskPos = HeaderSize >= 52 ? 40 : Pos;
    M.R = In.U32(MaskPos);
    M.G = In.U32(MaskPos + 4);
    M.B = In.U32(MaskPos + 8);
    if (Compression == BI_ALPHABITFIELDS || HeaderSize >= 56) M.A = In.U32(MaskPos + 12);
    if (HeaderSize < 52) Pos += Compression == BI_ALPHABITFIELDS ? 16 : 12;
  } else if (Bpp == 16) {
    // Sixteen bits without masks are 5:5:5 with the top bit unused.
    M = {0x7C00, 0x03E0, 0x001F, 0};
  }
  // For 8 bits and fewer, a colour count of 0 means a full table, so 4 bits give 16 entries.
  // Deeper images may still carry a table; it is not read, but its size is needed to find the
  // pixels.
  size_t PalCount = Bpp <= 8 ? (ClrUsed ? ClrUsed : (size_t(1) << Bpp)) : ClrUsed;
  if (Bpp <= 8 && PalCount > (size_t(1) << Bpp)) Invalid("Bitmap palette is too large");
  // The cap keeps the size computed below small, so the multiplication cannot wrap.
  if (PalCount > 65536) Invalid("Bitmap palette is too large");
  In.Need(Pos, PalCount * PalEntry);
  std::vector<TColor> Pal;
  // Entries are stored blue, green, red, so the third byte is the red one. A fourth byte, if the
  // header has it, is skipped.
  if (Bpp <= 8)
    for (size_t I = 0; I < PalCount; ++I)
      Pal.push_back(TColor(RGB(In.U8(Pos + I * PalEntry + 2), In.U8(Pos + I * PalEntry + 1), In.U8(Pos + I * PalEntry))));
  Pos += PalCount * PalEntry;
  if (PixelOffset == size_t(-1)) PixelOffset = Pos;
  if (PixelOffset > Size) Invalid("Bitmap pixel data is missing");
  // Leaves before pixels are allocated, yet hands on format and palette, so an empty bitmap keeps
  // its settings through saving and loading.
  if (EmptyImage) {
    Out.Width = Integer(W);
    Out.Height = Integer(H);
    Out.Pixels.clear();
    Out.Palette = Pal;
    Out.Alpha = afIgnored;
    Out.Format = Bpp == 1 ? pf1bit : Bpp == 4 ? pf4bit : Bpp == 8 ? pf8bit : Bpp == 24 ? pf24bit
               : Bpp == 32 ? pf32bit : (M.G == 0x07E0 ? pf16bit : pf15bit);
    Out.Consumed = PixelOffset;
    return;
  }

  Integer IW = Integer(W), IH = Integer(H);
  Integer Stride = RowBytes(IW, Bpp);
  // Uncompressed pixels must all be there before the image is allocated.
  if (!Rle) In.Need(PixelOffset, size_t(Stride) * IH);
  Out.Width = IW;
  Out.Height = IH;
  Out.Pixels.assign(size_t(IW) * IH, 0xFF000000u);
  Out.Palette = Pal;
  Out.Alpha = afIgnored;
  // Maps a row of the file to a row of the image, whose first row is the top: with 10 rows stored
  // bottom-up, file row 0 goes to row 9.
  auto RowOf = [&](Integer FileRow) { return TopDown ? FileRow : IH - 1 - FileRow; };

  if (Rle) {
    // Unpacked first as indexes in file order and turned round afterwards, because position moves
    // in the data count rows as the file has them. The zeros are what skipped pixels show.
    std::vector<uint8_t> Index(size_t(IW) * IH, 0);
    Out.Consumed = DecodeRle(In, PixelOffset, Size, Bpp, IW, IH, Index);
    for (Integer Y = 0; Y < IH; ++Y)
      for (Integer X = 0; X < IW; ++X) {
        uint8_t I = Index[size_t(Y) * IW + X];
        Out.Pixels[size_t(RowOf(Y)) * IW + X] = I < Pal.size() ? ColorToPixel(Pal[I]) : 0xFF000000u;
      }
    Out.Format = Bpp == 8 ? pf8bit : pf4bit;
    return;
  }
  bool AnyAlpha = false;
  for (Integer Y = 0; Y < IH; ++Y) {
    const uint8_t* Row = Data + PixelOffset + size_t(Y) * Stride;
    uint32_t* Dst = &Out.Pixels[size_t(RowOf(Y)) * IW];
    for (Integer X = 0; X < IW; ++X) {
      uint32_t P = 0xFF000000u;
      if (Bpp <= 8) {
        size_t I = Bpp == 8 ? Row[X] : Bpp == 4 ? (Row[X / 2] >> (X % 2 ? 0 : 4)) & 15 : (Row[X / 8] >> (7 - X % 8)) & 1;
        P = I < Pal.size() ? ColorToPixel(Pal[I]) : 0xFF000000u;
      } else if (Bpp == 24) {
        P = 0xFF000000u | (uint32_t(Row[X * 3 + 2]) << 16) | (uint32_t(Row[X * 3 + 1]) << 8) | Row[X * 3];
      } else {
        uint32_t V = Bpp == 16 ? uint32_t(Row[X * 2] | (Row[X * 2 + 1] << 8))
                               : uint32_t(Row[X * 4]) | (uint32_t(Row[X * 4 + 1]) << 8) |
                                     (uint32_t(Row[X * 4 + 2]) << 16) | (uint32_t(Row[X * 4 + 3]) << 24);
        if (Bpp == 32 && !Fields) {
          // The fourth byte is unused in a plain bitmap (other programs
          // leave anything there); icons keep their alpha in it.
          P = IconMode ? V : V | 0xFF000000u;
          AnyAlpha |= IconMode && (V >> 24) != 0;
        } else {
          uint32_t A = M.A ? Channel(V, M.A) : 255;
          AnyAlpha |= M.A != 0 && A != 0;
          P = (A << 24) | (Channel(V, M.R) << 16) | (Channel(V, M.G) << 8) | Channel(V, M.B);
        }
      }
      Dst[X] = P;
    }
  }
  // Alpha named by a mask (16 or 32 bits) makes a 32-bit bitmap with alpha;
  // a mask whose alpha is 0 throughout is taken as none.
  if (AnyAlpha) {
    // From here on the pixels count as straight, not premultiplied, alpha.
    Out.Alpha = afDefined;
  } else if (Bpp >= 16) {
    // Makes the picture opaque when the alpha turned out to be 0 everywhere; otherwise such an
    // icon would be completely invisible.
    for (auto& P : Out.Pixels) P |= 0xFF000000u;
  }
  // Of the 16-bit layouts, a green mask of 0x07E0 marks 5:6:5, and the rest are taken as 5:5:5.
  Out.Format = Bpp == 1 ? pf1bit : Bpp == 4 ? pf4bit : Bpp == 8 ? pf8bit : Bpp == 24 ? pf24bit
             : Bpp == 32 || AnyAlpha ? pf32bit : (M.G == 0x07E0 ? pf16bit : pf15bit);
  if (IconMode && AndMask) {
    Integer MStride = RowBytes(IW, 1);
    size_t MPos = PixelOffset + size_t(Stride) * IH;
    // Starts as zeros and stays so when the data end before a complete mask; a missing mask is no
    // error here.
    AndMask->assign(size_t(IW) * IH, 0);
    if (MPos + size_t(MStride) * IH <= Size)
      for (Integer Y = 0; Y < IH; ++Y)
        for (Integer X = 0; X < IW; ++X)
          (*AndMask)[size_t(RowOf(Y)) * IW + X] = (Data[MPos + size_t(Y) * MStride + X / 8] >> (7 - X % 8)) & 1;
  }
  Out.Consumed = PixelOffset + size_t(Stride) * IH;
}

// Reads the 14-byte file header and passes the rest on. The offsets in the file count from its
// start, so 14 is taken off before the call and added again to the length returned.
size_t DecodeBmpFile(const uint8_t* Data, size_t Size, TImageData& Out) {
  TByteReader In(Data, Size);
  if (Size < 14 + 12 || Data[0] != 'B' || Data[1] != 'M') Invalid("Bitmap image is not valid");
  uint32_t FileSize = In.U32(2), OffBits = In.U32(10);
  // An offset below 14 would wrap round to a huge number in the subtraction below.
  if (OffBits < 14 || OffBits > Size) Invalid("Bitmap pixel data is missing");
  // The file size field is often wrong (or 0); the data itself decides
  // where it ends.
  size_t Avail = FileSize >= 14 + 12 && FileSize <= Size ? std::max<size_t>(FileSize, OffBits) : 0;
  DecodeDib(Data + 14, Size - 14, OffBits - 14, Out, false, nullptr);
  // The larger of the two ends wins, so bytes which a believable size field counts after the
  // pixels are skipped as well.
  return std::max(Avail, 14 + Out.Consumed);
}

// ---------------------------------------------------------------------------
// BMP encoding
// ---------------------------------------------------------------------------
std::vector<uint8_t> EncodeBmp(const TImageData& Img) {
  // pfDevice and pfCustom count as 32 bits in memory but are written with 24.
  TPixelFormat F = Img.Format == pfDevice || Img.Format == pfCustom ? pf24bit : Img.Format;
  Integer W = Img.Width, H = Img.Height, Bpp = BitsPerPixel(F), Stride = RowBytes(W, Bpp);
  std::vector<TColor> Pal = Bpp <= 8 ? Img.Palette : std::vector<TColor>();
  // A palette that is missing or too long for the bit count is replaced, since the indexes written
  // below must fit the format.
  if (Bpp <= 8 && (Pal.empty() || Pal.size() > (size_t(1) << Bpp)))
    Pal = DefaultPalette(F, Img.Pixels.data(), Img.Pixels.size());
  // The fourth byte of a plain 32-bit bitmap is unused, so alpha goes in a
  // version 5 header that names it in its masks (straight, sRGB).
  bool Alpha = F == pf32bit && Img.Alpha != afIgnored;
  // A 5:5:5 bitmap needs no masks because that is the plain meaning of 16 bits; 5:6:5 has to name
  // its masks, and so does alpha.
  bool Fields = F == pf16bit || Alpha;
  uint32_t HeaderSize = Alpha ? 124 : 40;
  // Must equal the number of bytes appended before the first row: for an 8-bit bitmap with 256
  // colours, 14 + 40 + 1024 = 1078.
  uint32_t Offset = 14 + HeaderSize + (F == pf16bit ? 12 : 0) + uint32_t(Pal.size()) * 4;
  uint32_t ImageSize = uint32_t(Stride) * uint32_t(H);
  std::vector<uint8_t> B;
  B.reserve(Offset + ImageSize);
  B.insert(B.end(), {'B', 'M'});
  PutU32(B, Offset + ImageSize);
  PutU32(B, 0);
  PutU32(B, Offset);
  PutU32(B, HeaderSize);
  PutU32(B, uint32_t(W));
  PutU32(B, uint32_t(H));
  PutU16(B, 1);
  PutU16(B, uint16_t(Bpp));
  PutU32(B, Fields ? 3 : 0);
  PutU32(B, ImageSize);
  PutU32(B, 3780);
  PutU32(B, 3780);
  PutU32(B, uint32_t(Pal.size()));
  PutU32(B, 0);
  // These three masks follow the 40-byte header and are the 12 bytes counted in Offset.
  if (F == pf16bit)
    for (uint32_t M : {0xF800u, 0x07E0u, 0x001Fu}) PutU32(B, M);
  // The additions complete the longer header: 40 bytes so far, 16 of masks, 4, 48, 4 and 12 make
  // 124.
  if (Alpha) {
    for (uint32_t M : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) PutU32(B, M);
    PutU32(B, 0x73524742);  // colour space 'sRGB'
    B.resize(B.size() + 36 + 12);  // end points and gamma, unused with sRGB
    PutU32(B, 4);  // rendering intent: pictures
    B.resize(B.size() + 12);  // no profile; reserved
  }
  for (TColor C : Pal) B.insert(B.end(), {GetBValue(C), GetGValue(C), GetRValue(C), 0});
  TNearest Near(Pal);
  std::vector<uint8_t> Row(static_cast<size_t>(Stride));
  std::vector<uint32_t> Px(static_cast<size_t>(W));
  // Rows go out from the bottom up, which is what the positive height in the header says.
  for (Integer Y = H - 1; Y >= 0; --Y) {
    const uint32_t* Src = Img.Pixels.data() + size_t(Y) * W;
    std::fill(Row.begin(), Row.end(), 0);
    if (F == pf32bit) {
      for (Integer X = 0; X < W; ++X) {
        uint32_t P = Src[X];
        // The file stores straight alpha, so premultiplied pixels are divided back here; without
        // alpha the unused byte is written as 0.
        Px[X] = Img.Alpha == afIgnored ? P & 0xFFFFFF : Img.Alpha == afPremultiplied ? Unpremultiply(P) : P;
      }
      std::memcpy(Row.data(), Px.data(), size_t(W) * 4);
    } else {
      EncodeRow(F, Src, W, Row.data(), Near);
    }
    B.insert(B.end(), Row.begin(), Row.end());
  }
  return B;
}

// ---------------------------------------------------------------------------
// PNG through libpng, with straight alpha as the format stores it
// ---------------------------------------------------------------------------
namespace {

uint32_t BE32(const uint8_t* P) { return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3]; }

// The bytes up to the end of the IEND chunk: what the image occupies when
// more data follow it in a stream.
size_t PngLength(const uint8_t* Data, size_t Size) {
  size_t Pos = 8;
  while (Size - Pos >= 12) {
    uint32_t Len = BE32(Data + Pos);
    // A length that runs past the data ends the walk, which also keeps Pos from exceeding Size.
    if (Len > Size - Pos - 12) break;
    bool End = std::memcmp(Data + Pos + 4, "IEND", 4) == 0;
    Pos += 12 + size_t(Len);
    if (End) return Pos;
  }
  Invalid("PNG image is truncated");
}

// ARGB32 pixels in memory order.
constexpr auto PngPixelFormat = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

// Owns what libpng attaches to the image and frees it on any way out, exceptions included. It
// cannot be copied, because two copies would free the same memory.
struct TPngImage : png_image {
  TPngImage() : png_image{} { version = PNG_IMAGE_VERSION; }
  ~TPngImage() { png_image_free(this); }
  TPngImage(const TPngImage&) = delete;
  TPngImage& operator=(const TPngImage&) = delete;
};

}  // namespace

bool IsPng(const uint8_t* Data, size_t Size) {
  static const uint8_t Sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return Size >= 8 && std::memcmp(Data, Sig, 8) == 0;
}

// Multiplies the colour channels by alpha with rounding: a level of 200 at alpha 128 gives (25600
// + 127) / 255 = 100.
uint32_t Premultiply(uint32_t P) {
  uint32_t A = P >> 24;
  if (A == 255) return P;
  auto Pre = [&](int Sh) { return ((((P >> Sh) & 0xFF) * A + 127) / 255) << Sh; };
  return (A << 24) | Pre(16) | Pre(8) | Pre(0);
}

// Divides alpha out again. The result is not exact: the 100 above comes back as (25500 + 64) / 128
// = 199. Alpha 0 returns early because there is nothing to divide by, and the cap at 255 catches
// colours brighter than their alpha allows.
uint32_t Unpremultiply(uint32_t P) {
  uint32_t A = P >> 24;
  if (A == 0 || A == 255) return P;
  auto Un = [&](int Sh) { return std::min<uint32_t>(255, (((P >> Sh) & 0xFF) * 255 + A / 2) / A) << Sh; };
  return (A << 24) | Un(16) | Un(8) | Un(0);
}

size_t DecodePng(const uint8_t* Data, size_t Size, TImageData& Out) {
  // The 33 bytes are the signature and the complete first chunk, so the width at 16 and the height
  // at 20 can be read without further checks.
  if (!IsPng(Data, Size) || Size < 33 || std::memcmp(Data + 12, "IHDR", 4) != 0) Invalid("PNG image is not valid");
  // The size is judged from the raw header, before libpng starts on the data.
  CheckImageSize(BE32(Data + 16), BE32(Data + 20));
  size_t Length = PngLength(Data, Size);
  TPngImage Img;
  if (!png_image_begin_read_from_memory(&Img, Data, Length)) Invalid(String("PNG image is not valid: ") + Img.message);
  CheckImageSize(Img.width, Img.height);
  Integer W = Integer(Img.width), H = Integer(Img.height);
  Img.format = PngPixelFormat;
  // 16-bit samples with no gamma chunk are sRGB levels like 8-bit ones, as
  // other programs read them; libpng would take them for linear light.
  Img.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  std::vector<uint32_t> Px(size_t(W) * H);
  if (!png_image_finish_read(&Img, nullptr, Px.data(), 0, nullptr))
    Invalid(String("PNG image is not valid: ") + Img.message);
  // Decides the format by the pixels, not by the file's colour type: a PNG with an alpha channel
  // that is 255 throughout becomes a plain 24-bit bitmap.
  bool AnyTransparent = std::any_of(Px.begin(), Px.end(), [](uint32_t P) { return (P >> 24) != 255; });
  Out.Width = W;
  Out.Height = H;
  Out.Pixels = std::move(Px);
  Out.Format = AnyTransparent ? pf32bit : pf24bit;
  Out.Alpha = AnyTransparent ? afDefined : afIgnored;
  Out.Palette.clear();
  return Length;
}

// Works on a copy of the pixels, since both branches rewrite them in place. Callers must not pass
// an empty image.
std::vector<uint8_t> EncodePng(const TImageData& Img) {
  TPngImage Png;
  Png.width = png_uint_32(Img.Width);
  Png.height = png_uint_32(Img.Height);
  std::vector<uint32_t> Px = Img.Pixels;
  if (Img.Alpha == afIgnored) {
    Png.format = PngPixelFormat & ~(PNG_FORMAT_FLAG_ALPHA | PNG_FORMAT_FLAG_AFIRST);
    // Three bytes a pixel, in the order the format names.
    auto* Bytes = reinterpret_cast<uint8_t*>(Px.data());
    // Closes the gaps left by the alpha bytes in place. Going forwards is essential: pixel 2 moves
    // from byte 8 to byte 6, so a write never reaches a pixel that has yet to be moved. In the
    // ARGB order alpha comes first and is stepped over.
    for (size_t I = 0; I < Px.size(); ++I) std::memmove(Bytes + I * 3, Bytes + I * 4 + (PngPixelFormat == PNG_FORMAT_ARGB), 3);
  } else {
    Png.format = PngPixelFormat;
    if (Img.Alpha == afPremultiplied) std::transform(Px.begin(), Px.end(), Px.begin(), Unpremultiply);
  }
  png_alloc_size_t Size = 0;
  // Without a buffer to fill, libpng reports the size it needs; the second call then writes.
  if (!png_image_write_get_memory_size(Png, Size, 0, Px.data(), 0, nullptr))
    throw EInvalidGraphicOperation(String("PNG image could not be written: ") + Png.message);
  std::vector<uint8_t> Out(Size);
  if (!png_image_write_to_memory(&Png, Out.data(), &Size, 0, Px.data(), 0, nullptr))
    throw EInvalidGraphicOperation(String("PNG image could not be written: ") + Png.message);
  Out.resize(Size);
  return Out;
}

}  // namespace gfx

using namespace gfx;

// ---------------------------------------------------------------------------
// TBitmapCanvas
// ---------------------------------------------------------------------------
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* B) : FBitmap(B) {}

 protected:
  // Draws through a device context with the bitmap selected, so drawing on the canvas lands in the
  // bitmap's own surface.
  void CreateHandle() override {
    auto DC = std::make_unique<TDeviceContext>();
    DC->SelectBitmap(FBitmap);
    SetOwnedDC(std::move(DC));
  }
  // Passes a change made through the canvas on to the bitmap, which reports it to its own
  // listeners.
  void Changed() override {
    TCanvas::Changed();
    FBitmap->Changed(FBitmap);
  }

 private:
  // Not owned: the bitmap owns this canvas and destroys it first, so the pointer stays valid for
  // as long as the canvas exists.
  TBitmap* FBitmap;
};

// ---------------------------------------------------------------------------
// TBitmap
// ---------------------------------------------------------------------------
namespace {

// Contexts kept on bitmap surfaces for drawing (texts go straight onto the
// pixels through them), by surface. A context holds its surface: it is
// freed with the surface, so the pixels go with the bitmap.
std::mutex DrawContextLock;
// The map is created once and never freed, so bitmaps destroyed late in program exit still find
// it.
std::unordered_map<cairo_surface_t*, cairo_t*>& DrawContexts() {
  static auto* M = new std::unordered_map<cairo_surface_t*, cairo_t*>;
  return *M;
}

// Drops waiting texts first, then the context, then the surface. The map entry has to go too: a
// new surface could get the same address and would find the old context.
void ReleaseSurface(cairo_surface_t* S) {
  if (!S) return;
  text::DiscardPendingText(S);
  {
    std::lock_guard<std::mutex> G(DrawContextLock);
    if (auto It = DrawContexts().find(S); It != DrawContexts().end()) {
      cairo_destroy(It->second);
      DrawContexts().erase(It);
    }
  }
  cairo_surface_destroy(S);
}

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(Integer AWidth, Integer AHeight) { SetSize(AWidth, AHeight); }

// The order matters: the canvas and the contexts refer to the bitmap and its surface, so they let
// go before the surface is released.
TBitmap::~TBitmap() {
  FCanvas.reset();
  DetachContexts();
  ReleaseSurface(FSurface);
}

void TBitmap::DetachContexts() {
  // Walks over a copy, so the loop holds even if FContexts changes while a context lets go of the
  // bitmap.
  for (TDeviceContext* DC : std::vector<TDeviceContext*>(FContexts)) DC->SelectBitmap(nullptr);
}

// Replaces the surface with one of the new size, white where nothing is copied. The new one is
// complete before the old one is released, so a failure leaves the bitmap as it was.
void TBitmap::Allocate(Integer W, Integer H, bool KeepPixels) {
  if (W < 0 || H < 0 || W > MaxImageSide || H > MaxImageSide || Int64(W) * H > MaxImagePixels)
    throw EOutOfResources("Not enough storage is available for a " + IntToStr(W) + "x" + IntToStr(H) + " bitmap");
  // Edits made through ScanLine must reach the old surface before it is copied, because the row
  // buffer is given up below.
  FlushRows();
  cairo_surface_t* New = nullptr;
  if (W > 0 && H > 0) {
    New = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    if (cairo_surface_status(New) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(New);
      throw EOutOfResources("Not enough storage is available for the bitmap");
    }
    auto* Dst = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(New));
    std::fill(Dst, Dst + size_t(W) * H, 0xFFFFFFFFu);
    if (KeepPixels && FSurface) {
      cairo_surface_flush(FSurface);
      auto* Src = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(FSurface));
      Integer CW = std::min(W, FWidth), CH = std::min(H, FHeight);
      // Copies the shared top left part row by row, as the row lengths differ. Rows of this
      // surface format are exactly 4 bytes a pixel without padding, which the indexing by width in
      // this class depends on.
      for (Integer Y = 0; Y < CH; ++Y) std::memcpy(Dst + size_t(Y) * W, Src + size_t(Y) * FWidth, size_t(CW) * 4);
    }
    cairo_surface_mark_dirty(New);
  }
  ReleaseSurface(FSurface);
  FSurface = New;
  // An empty bitmap (one side 0) has no surface but keeps both sides.
  FWidth = W;
  FHeight = H;
  FRowsValid = FRowsDirty = false;
  for (TDeviceContext* DC : FContexts) DC->InvalidateClip();
}

void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
  if (AWidth == FWidth && AHeight == FHeight) return;
  Allocate(AWidth, AHeight, true);
  Changed(this);
}

TCanvas* TBitmap::Canvas() {
  // Made once even when two threads ask for it first at the same time.
  static std::mutex MakeLock;
  // One lock serves all bitmaps; it is held just long enough to create the canvas.
  std::lock_guard<std::mutex> G(MakeLock);
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

// Returns a view into the live surface, not a copy. It must not be used after the bitmap is
// resized or destroyed.
TPixmap TBitmap::Pixels() {
  if (!FSurface) return TPixmap();
  FlushRows();
  cairo_surface_flush(FSurface);
  return TPixmap{reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(FSurface)), FWidth, FHeight, FWidth};
}

// Gives direct access for writing. Pending row edits are stored first, then the packed rows are
// marked stale so that the next ScanLine builds them again. Returns null for an empty bitmap.
uint32_t* TBitmap::BeginWrite() {
  if (!FSurface) return nullptr;
  FlushRows();
  FRowsValid = false;
  cairo_surface_flush(FSurface);
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(FSurface));
}

// Finds or creates the cached Cairo context for the bitmap selected in DC. Returns null when there
// is no bitmap, when it is empty, or when the context is in an error state.
cairo_t* TRaster::DrawContext(TDeviceContext& DC) {
  TBitmap* B = DC.SelectedBitmap();
  cairo_surface_t* S = nullptr;
  if (B) {
    // Texts draw through the context: those already waiting stay so.
    text::TKeepPendingText Keep;
    S = B->CairoSurface();
  }
  if (!S) return nullptr;
  std::lock_guard<std::mutex> G(DrawContextLock);
  // The reference points into the map: a missing entry appears as null and is filled in by the
  // next line.
  cairo_t*& Cr = DrawContexts()[S];
  if (!Cr) Cr = cairo_create(S);
  if (cairo_status(Cr) != CAIRO_STATUS_SUCCESS) {
    // The texts waiting on the broken context cannot be drawn through it.
    text::DiscardPendingText(S);
    cairo_destroy(Cr);
    // A Cairo context never leaves its error state, so it is removed and the next call starts with
    // a new one.
    DrawContexts().erase(S);
    return nullptr;
  }
  return Cr;
}

// Hands the surface out for drawing by others. It is treated as a write, since the caller may
// change pixels without telling the bitmap.
cairo_surface_t* TBitmap::CairoSurface() {
  if (!FSurface) return nullptr;
  BeginWrite();
  cairo_surface_mark_dirty(FSurface);
  return FSurface;
}

void TBitmap::FlushRows() const {
  // Every access to the pixels passes here first: texts waiting to be drawn
  // on them are drawn now.
  if (FSurface) text::FlushPendingText(FSurface);
  if (!FRowsDirty || !FSurface) return;
  // The rows stay valid after they are written back, but they no longer count as edited. A pointer
  // obtained earlier from ScanLine therefore needs a new call before further writes are noticed.
  FRowsDirty = false;
  auto* Px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(FSurface));
  for (Integer Y = 0; Y < FHeight; ++Y)
    DecodeRow(FPixelFormat, &FRows[size_t(Y) * FRowBytes], FWidth, Px + size_t(Y) * FWidth, FPalette);
  cairo_surface_mark_dirty(FSurface);
}

// At 32 bits the pointer leads straight into the surface. Other formats get a packed copy that is
// built once and shared by later calls, so going through the rows in a loop converts the picture a
// single time.
void* TBitmap::ScanLine(Integer Row) {
  if (Row < 0 || Row >= FHeight || !FSurface) throw EInvalidGraphicOperation("Scan line index out of range");
  Integer Bpp = BitsPerPixel(FPixelFormat);
  if (Bpp == 32) return BeginWrite() + size_t(Row) * FWidth;
  if (!FRowsValid) {
    text::FlushPendingText(FSurface);
    cairo_surface_flush(FSurface);
    const auto* Px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(FSurface));
    FRowBytes = RowBytes(FWidth, Bpp);
    FRows.assign(size_t(FRowBytes) * FHeight, 0);
    TNearest Near(FPalette);
    for (Integer Y = 0; Y < FHeight; ++Y)
      EncodeRow(FPixelFormat, Px + size_t(Y) * FWidth, FWidth, &FRows[size_t(Y) * FRowBytes], Near);
    FRowsValid = true;
  }
  // Set on every call, because the caller may write through the pointer and there is no later sign
  // of it.
  FRowsDirty = true;
  return &FRows[size_t(Row) * FRowBytes];
}

TImageData TBitmap::ImageData() {
  TImageData D;
  D.Width = FWidth;
  D.Height = FHeight;
  D.Format = FPixelFormat;
  D.Palette = FPalette;
  D.Alpha = FAlphaFormat;
  TPixmap P = Pixels();
  if (P.Bits) D.Pixels.assign(P.Bits, P.Bits + size_t(FWidth) * FHeight);
  return D;
}

// Takes over a decoded image. D.Pixels must hold exactly Width * Height pixels, or none when a
// side is 0, because its full length is copied into the surface.
void TBitmap::LoadImageData(TImageData&& D) {
  // Texts still waiting are drawn before the new image replaces them.
  if (FSurface) text::FlushPendingText(FSurface);
  DetachRowsAndResize(D.Width, D.Height);
  if (FSurface) {
    std::memcpy(cairo_image_surface_get_data(FSurface), D.Pixels.data(), D.Pixels.size() * 4);
    cairo_surface_mark_dirty(FSurface);
  }
  FPixelFormat = D.Format;
  FPalette = std::move(D.Palette);
  FAlphaFormat = D.Alpha;
  Changed(this);
}

void TBitmap::DetachRowsAndResize(Integer W, Integer H) {
  // Cleared before Allocate runs, so that its FlushRows does not decode edits of a picture which
  // is about to be replaced.
  FRowsValid = FRowsDirty = false;
  if (W != FWidth || H != FHeight) Allocate(W, H, false);
}

// Sends the pixels through the current format and back, so the surface shows what that format can
// hold: in 5:6:5 a red of 200 is stored as 25 and returns as 206. BeginWrite comes before the test
// for 32 bits, so stale rows are dropped in that case too.
void TBitmap::Quantise() {
  Integer Bpp = BitsPerPixel(FPixelFormat);
  uint32_t* Px = BeginWrite();
  if (!Px) return;
  if (Bpp == 32) return;
  std::vector<uint8_t> Row(static_cast<size_t>(RowBytes(FWidth, Bpp)));
  TNearest Near(FPalette);
  for (Integer Y = 0; Y < FHeight; ++Y) {
    uint32_t* R = Px + size_t(Y) * FWidth;
    // Formats below 32 bits have no alpha, so the pixels are made opaque first.
    for (Integer X = 0; X < FWidth; ++X) R[X] |= 0xFF000000u;
    EncodeRow(FPixelFormat, R, FWidth, Row.data(), Near);
    DecodeRow(FPixelFormat, Row.data(), FWidth, R, FPalette);
  }
  cairo_surface_mark_dirty(FSurface);
}

void TBitmap::SetPixelFormat(TPixelFormat V) {
  if (V == FPixelFormat) return;
  // Has to happen while the old format and palette are still set, as the edited rows are laid out
  // for them.
  FlushRows();
  FRowsValid = false;
  FPixelFormat = V;
  Integer Bpp = BitsPerPixel(V);
  if (Bpp <= 8) {
    TPixmap P = Pixels();
    // A palette that fits the new format is kept, so going from 4 to 8 bits leaves the colours
    // unchanged.
    if (FPalette.empty() || FPalette.size() > (size_t(1) << Bpp))
      FPalette = DefaultPalette(V, P.Bits, size_t(FWidth) * FHeight);
  } else {
    FPalette.clear();
  }
  if (Bpp != 32) FAlphaFormat = afIgnored;
  Quantise();
  Changed(this);
}

void TBitmap::SetMonochrome(bool V) {
  if (V == GetMonochrome()) return;
  if (!V) {
    SetPixelFormat(pfDevice);
    return;
  }
  // As the OS converts to monochrome: white stays white, all else is black.
  if (uint32_t* Px = BeginWrite()) {
    for (size_t I = 0; I < size_t(FWidth) * FHeight; ++I)
      Px[I] = (Px[I] & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFFFu : 0xFF000000u;
    cairo_surface_mark_dirty(FSurface);
  }
  // Set before the format changes: with two entries it fits, so SetPixelFormat keeps it.
  FPalette = {clBlack, clWhite};
  SetPixelFormat(pf1bit);
}

void TBitmap::SetAlphaFormat(TAlphaFormat V) {
  if (V == FAlphaFormat) return;
  FAlphaFormat = V;
  Changed(this);
}

void TBitmap::SetPalette(const std::vector<TColor>& Entries) {
  if (Entries.size() > 256) throw EInvalidGraphicOperation("A palette has at most 256 entries");
  // Edited rows hold indexes into the old palette and must be turned into pixels before it goes.
  // The pixels stay as they are; the next ScanLine matches them to the new entries.
  FlushRows();
  FRowsValid = false;
  FPalette.clear();
  for (TColor C : Entries) FPalette.push_back(ColorToRGB(C));
  Changed(this);
}

// A fixed colour is returned as it is; otherwise the bottom left pixel decides. In a bitmap 4 wide
// and 3 high that is pixel 2 * 4 = 8.
TColor TBitmap::GetTransparentColor() const {
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (GetEmpty()) return clDefault;
  FlushRows();
  cairo_surface_flush(FSurface);
  const auto* Px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(FSurface));
  return PixelToColor(Px[size_t(FHeight - 1) * FWidth]);
}

void TBitmap::SetTransparentColor(TColor V) {
  if (V == FTransparentColor) return;
  FTransparentColor = V;
  FTransparentMode = V == clDefault ? tmAuto : tmFixed;
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode V) {
  if (V == FTransparentMode) return;
  if (V == tmAuto)
    FTransparentColor = clDefault;
  else
    FTransparentColor = GetTransparentColor();
  FTransparentMode = V;
  Changed(this);
}

// Turns the picture into its own mask: pixels of the given colour become white, the others black.
// The format is set directly, since the pixels already consist of the two palette colours and need
// no conversion.
void TBitmap::Mask(TColor TransparentColor) {
  uint32_t Key = ColorToPixel(TransparentColor) & 0xFFFFFF;
  if (uint32_t* Px = BeginWrite()) {
    for (size_t I = 0; I < size_t(FWidth) * FHeight; ++I)
      Px[I] = (Px[I] & 0xFFFFFF) == Key ? 0xFFFFFFFFu : 0xFF000000u;
    cairo_surface_mark_dirty(FSurface);
  }
  FPalette = {clBlack, clWhite};
  FPixelFormat = pf1bit;
  FAlphaFormat = afIgnored;
  Changed(this);
}

void TBitmap::Changed(TObject* Sender) { TGraphic::Changed(Sender); }

void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    SetSize(0, 0);
    return;
  }
  if (auto* B = dynamic_cast<TBitmap*>(Source)) {
    if (B == this) return;
    // The source is copied completely before this bitmap is touched.
    TImageData D = B->ImageData();
    FTransparentColor = B->FTransparentColor;
    FTransparentMode = B->FTransparentMode;
    SetTransparent(B->GetTransparent());
    LoadImageData(std::move(D));
    return;
  }
  if (auto* I = dynamic_cast<TIcon*>(Source)) {
    TPixmap P = I->Pixels();
    TImageData D;
    D.Width = P.Width;
    D.Height = P.Height;
    D.Pixels.assign(P.Bits, P.Bits + size_t(P.Width) * P.Height);
    D.Format = pf32bit;
    D.Alpha = afPremultiplied;
    LoadImageData(std::move(D));
    return;
  }
  // A decoded picture hands over its pixels with their alpha (its AssignTo);
  // drawing it would put it on an opaque background.
  if (dynamic_cast<TDecodedGraphic*>(Source)) return TGraphic::Assign(Source);
  if (auto* G = dynamic_cast<TGraphic*>(Source)) {
    TImageData D;
    D.Width = G->Width();
    D.Height = G->Height();
    // A graphic without pixels to hand over is drawn on white, which stays visible wherever it
    // draws nothing.
    D.Pixels.assign(size_t(D.Width) * D.Height, 0xFFFFFFFFu);
    LoadImageData(std::move(D));
    if (!G->Empty()) Canvas()->StretchDraw(TRect(0, 0, FWidth, FHeight), G);
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::Draw(TDeviceContext& DC, const TRect& R, Byte Opacity) {
  if (GetEmpty()) return;
  TPixmap P = Pixels();
  std::vector<uint32_t> Copy;
  if (DC.SelectedBitmap() == this) {
    // Drawing a bitmap onto itself would read pixels that the same operation has already
    // overwritten, so the source is copied first.
    Copy.assign(P.Bits, P.Bits + size_t(FWidth) * FHeight);
    P.Bits = Copy.data();
  }
  TRect Src(0, 0, FWidth, FHeight);
  if (FAlphaFormat != afIgnored && FPixelFormat == pf32bit)
    DC.DrawPixmap(R, P, Src, FAlphaFormat == afDefined ? TBlitKind::AlphaStraight : TBlitKind::AlphaPremultiplied,
                  0, Opacity);
  else if (GetTransparent())
    DC.DrawPixmap(R, P, Src, TBlitKind::Transparent, Cardinal(ColorToRGB(GetTransparentColor())));
  else if (Opacity < 255)
    DC.DrawPixmap(R, P, Src, TBlitKind::AlphaPremultiplied, 0, Opacity);
  else
    DC.DrawPixmap(R, P, Src, TBlitKind::Rop, SRCCOPY);
}

void TBitmap::LoadFromStream(TStream* Stream) {
  Int64 Start;
  std::vector<uint8_t> B = ReadRest(Stream, Start);
  TImageData D;
  size_t Used;
  if (IsPng(B.data(), B.size()))
    Used = DecodePng(B.data(), B.size(), D);
  else if (B.size() >= 2 && B[0] == 'B' && B[1] == 'M')
    Used = DecodeBmpFile(B.data(), B.size(), D);
  else
    Invalid("Bitmap image is not valid");
  // Sets the stream just behind the image, because ReadBuffer went to the end. ReadData relies on
  // this to find the settings that may follow.
  Stream->SetPosition(Start + Int64(std::min(Used, B.size())));
  LoadImageData(std::move(D));
}

namespace gfx {
constexpr char SettingsTag[4] = {'K', 'x', 'B', 's'};
// Four bytes of tag, one each for format, mode and the transparent flag, and four for the colour.
// It must match what WriteBitmapSettings appends.
constexpr Int64 SettingsSize = 11;

void WriteBitmapSettings(TBitmap* B, TStream* S) {
  std::vector<uint8_t> T(SettingsTag, SettingsTag + 4);
  // Stored as the number of the enumeration value, so changing the order of the formats would
  // change the meaning of saved data.
  T.push_back(uint8_t(B->GetPixelFormat()));
  T.push_back(uint8_t(B->GetTransparentMode()));
  T.push_back(uint8_t(B->GetTransparent()));
  PutU32(T, uint32_t(B->GetTransparentMode() == tmFixed ? B->GetTransparentColor() : clDefault));
  S->WriteBuffer(T.data(), Int64(T.size()));
}

namespace {
// Whether the settings follow at the stream's position.
bool SettingsFollow(TStream* S) {
  char Tag[4];
  const Int64 At = S->Position();
  if (S->Size() - At < SettingsSize) return false;
  S->ReadBuffer(Tag, 4);
  S->SetPosition(At);
  return std::memcmp(Tag, SettingsTag, 4) == 0;
}
}  // namespace
}  // namespace gfx

void TBitmap::ReadData(TStream* Stream) {
  // Settings a form file gave before the image (a glyph's published ones);
  // the settings after the image, when there are, hold the same.
  TPixelFormat Format = FPixelFormat;
  TTransparentMode Mode = FTransparentMode;
  TColor Color = FTransparentColor;
  bool Transparent = GetTransparent();
  if (gfx::SettingsFollow(Stream))
    SetSize(0, 0);
  else
    LoadFromStream(Stream);
  if (gfx::SettingsFollow(Stream)) {
    uint8_t T[gfx::SettingsSize];
    Stream->ReadBuffer(T, gfx::SettingsSize);
    gfx::TByteReader R(T, sizeof T);
    // Checked before the casts below, so damaged data cannot produce values outside the
    // enumerations.
    if (R.U8(4) > pfCustom || R.U8(5) > tmFixed) gfx::Invalid("Bitmap settings are damaged");
    Format = TPixelFormat(R.U8(4));
    Mode = TTransparentMode(R.U8(5));
    Transparent = R.U8(6) != 0;
    Color = TColor(int32_t(R.U32(7)));
  }
  // Comes after loading, because LoadFromStream sets the format of the file.
  SetPixelFormat(Format);
  // The fields are set directly: SetTransparentMode would replace the stored colour with one read
  // from the pixels.
  FTransparentColor = Mode == tmFixed ? Color : clDefault;
  FTransparentMode = Mode;
  SetTransparent(Transparent);
}

void TBitmap::SaveToStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to save the bitmap to");
  std::vector<uint8_t> B = EncodeBmp(ImageData());
  Stream->WriteBuffer(B.data(), Int64(B.size()));
}

void TBitmap::SaveToPNGStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to save the bitmap to");
  // PNG has no form for an image with a side of 0, whereas BMP can store one.
  if (GetEmpty()) throw EInvalidGraphicOperation("An empty bitmap cannot be saved as PNG");
  std::vector<uint8_t> B = EncodePng(ImageData());
  Stream->WriteBuffer(B.data(), Int64(B.size()));
}

void TBitmap::SaveToPNGFile(const String& FileName) {
  TFileStream S(FileName, fmCreate);
  SaveToPNGStream(&S);
}

void TBitmap::SaveToFile(const String& FileName) {
  // The extension alone selects PNG, in upper or lower case; other names take the inherited way of
  // saving.
  if (SameText(ExtractFileExt(FileName), ".png"))
    SaveToPNGFile(FileName);
  else
    TGraphic::SaveToFile(FileName);
}

void TBitmap::LoadFromResourceName(HINST Instance, const String& ResName) {
  const void* Data = nullptr;
  size_t Size = 0;
  // Looks under resource type 2 first and then under RT_RCDATA, and fails when neither has the
  // name.
  if (!FindResourceData(MAKEINTRESOURCE(2), ResName.c_str(), Data, Size) &&
      !FindResourceData(RT_RCDATA, ResName.c_str(), Data, Size))
    throw EResNotFound("Resource " + ResName + " not found");
  LoadFromResourceData(Data, Size);
}

void TBitmap::LoadFromResourceID(HINST Instance, Integer ResID) {
  const void* Data = nullptr;
  size_t Size = 0;
  if (!FindResourceData(MAKEINTRESOURCE(2), MAKEINTRESOURCE(ResID), Data, Size) &&
      !FindResourceData(RT_RCDATA, MAKEINTRESOURCE(ResID), Data, Size))
    throw EResNotFound("Resource " + IntToStr(ResID) + " not found");
  LoadFromResourceData(Data, Size);
}

// Accepts a PNG, a complete BMP file, or a bitmap without the file header. The last has no offset
// to its pixels, so size_t(-1) tells DecodeDib to look right after the palette.
void TBitmap::LoadFromResourceData(const void* Data, size_t Size) {
  const auto* P = static_cast<const uint8_t*>(Data);
  TImageData D;
  if (IsPng(P, Size))
    DecodePng(P, Size, D);
  else if (Size >= 2 && P[0] == 'B' && P[1] == 'M')
    DecodeBmpFile(P, Size, D);
  else
    DecodeDib(P, Size, size_t(-1), D, false, nullptr);
  LoadImageData(std::move(D));
}

}  // namespace vcl
