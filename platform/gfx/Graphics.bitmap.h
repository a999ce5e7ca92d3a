// Image codecs shared by the bitmap and icon classes (internal).
#pragma once

#include <unordered_map>

#include "Graphics.internal.h"

namespace vcl::gfx {

// Bounds applied to every image size, including sizes read from files.
constexpr Integer MaxImageSide = 32767;
constexpr Int64 MaxImagePixels = Int64(1) << 26;
constexpr Int64 MaxImageFileBytes = Int64(1) << 30;

// Decoded pixels (ARGB32, top-down) and what the file said about them.
struct TImageData {
  Integer Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  TPixelFormat Format = pf24bit;
  std::vector<TColor> Palette;
  TAlphaFormat Alpha = afIgnored;
  size_t Consumed = 0;  // bytes of the DIB used, from its header on
};

[[noreturn]] void Invalid(const String& Why);

// A bitmap's settings in form files, after its image: "KxBs", then the
// pixel format, the transparent mode and Transparent (a byte each) and the
// transparent colour (4 bytes, little-endian).
void WriteBitmapSettings(TBitmap* B, TStream* S);

// Little-endian reads that raise EInvalidGraphic past the end.
class TByteReader {
 public:
  TByteReader(const uint8_t* Data, size_t Size);
  void Need(size_t Pos, size_t Count) const;
  uint8_t U8(size_t Pos) const;
  uint16_t U16(size_t Pos) const;
  uint32_t U32(size_t Pos) const;

 private:
  const uint8_t* P;
  size_t N;
};

void PutU16(std::vector<uint8_t>& B, uint16_t V);
void PutU32(std::vector<uint8_t>& B, uint32_t V);
void CheckImageSize(Int64 W, Int64 H);
// The rest of a stream; Start receives the position it began at.
std::vector<uint8_t> ReadRest(TStream* Stream, Int64& Start);

Integer BitsPerPixel(TPixelFormat F);
Integer RowBytes(Integer Width, Integer Bpp);
std::vector<TColor> DefaultPalette(TPixelFormat F, const uint32_t* Px, size_t Count);

// Nearest palette entry of a pixel, remembered per colour.
class TNearest {
 public:
  explicit TNearest(const std::vector<TColor>& Palette);
  uint8_t operator()(uint32_t Px);

 private:
  const std::vector<TColor>& Pal;
  std::unordered_map<uint32_t, uint8_t> Cache;
};

void EncodeRow(TPixelFormat F, const uint32_t* Px, Integer W, uint8_t* Out, TNearest& Near);
void DecodeRow(TPixelFormat F, const uint8_t* In, Integer W, uint32_t* Px, const std::vector<TColor>& Pal);

// A DIB (info header, palette, pixels). PixelOffset is where the pixels
// start, relative to Data; size_t(-1) means right after the palette. In icon
// mode the height counts the XOR image and the AND mask that follows it.
void DecodeDib(const uint8_t* Data, size_t Size, size_t PixelOffset, TImageData& Out, bool IconMode,
               std::vector<uint8_t>* AndMask);
// A BMP file; returns the bytes it occupies.
size_t DecodeBmpFile(const uint8_t* Data, size_t Size, TImageData& Out);
std::vector<uint8_t> EncodeBmp(const TImageData& Img);
bool IsPng(const uint8_t* Data, size_t Size);
// A Windows metafile: placeable or plain WMF, or EMF.
bool IsWindowsMetafile(const std::vector<uint8_t>& Data);
// PNG keeps straight alpha: pixels come out and go in with afDefined alpha
// (or opaque), so a file read and written again keeps every pixel.
size_t DecodePng(const uint8_t* Data, size_t Size, TImageData& Out);
std::vector<uint8_t> EncodePng(const TImageData& Img);
// An ARGB32 pixel with straight alpha premultiplied, and back (rounded).
uint32_t Premultiply(uint32_t P);
uint32_t Unpremultiply(uint32_t P);

}  // namespace vcl::gfx
