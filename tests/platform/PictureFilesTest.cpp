// Bitmap files from other tools (see data/SOURCES.txt): run-length encoded
// bitmaps whole and cut, alpha through PNG and BMP, and transparent pictures
// converted to bitmaps.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "GIFImg.h"
#include "Graphics.h"

using namespace vcl;

namespace {

std::string ReadFile(const String& Name) {
  std::ifstream F(String(KX_TEST_DATA) + "/" + Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

void Load(TGraphic& G, const std::string& Data) {
  TStringStream S(Data);
  G.LoadFromStream(&S);
}

std::string PngOf(TBitmap& B) {
  TStringStream S;
  B.SaveToPNGStream(&S);
  return S.DataString();
}

std::string BmpOf(TBitmap& B) {
  TStringStream S;
  B.SaveToStream(&S);
  return S.DataString();
}

uint32_t Le32(const std::string& S, size_t At) {
  uint32_t V;
  std::memcpy(&V, S.data() + At, 4);
  return V;
}

std::vector<uint32_t> PixelsOf(TBitmap& B) {
  TPixmap P = B.Pixels();
  return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
}

// The quadrants: red, green, blue, white (ARGB, opaque).
uint32_t Quadrant(Integer X, Integer Y) {
  return Y < 8 ? (X < 8 ? 0xFFFF0000u : 0xFF00FF00u) : (X < 8 ? 0xFF0000FFu : 0xFFFFFFFFu);
}

// The straight pixels of alpha-low.png, as make-test-pictures.py made them.
std::vector<uint32_t> LowAlphaPixels() {
  std::vector<uint32_t> R;
  static const uint32_t Lower[] = {0, 1, 127, 128, 254, 255};
  for (uint32_t Y = 0; Y < 16; ++Y)
    for (uint32_t X = 0; X < 16; ++X) {
      uint32_t A = Y < 8 ? X + 1 : Lower[(X + Y) % 6];
      R.push_back((A << 24) | (((X * 17) & 255) << 16) | (((Y * 16 + X) & 255) << 8) | ((255 - X * 13) & 255));
    }
  return R;
}

// A PNG read by libpng itself into straight ARGB pixels, apart from the
// library's own reader.
std::vector<uint32_t> ReadByLibpng(const std::string& Png) {
  png_image Img{};
  Img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&Img, Png.data(), Png.size())) return {};
  Img.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> Px(size_t(Img.width) * Img.height);
  if (!png_image_finish_read(&Img, nullptr, Px.data(), 0, nullptr)) Px.clear();
  png_image_free(&Img);
  return Px;
}

}  // namespace

TEST(PictureFiles, RunLengthBitmapsLoadWholeAndCutOnesAreRefused) {
  struct TCase {
    const char* File;
    TPixelFormat Format;
  };
  for (const TCase& C : {TCase{"quad-rle8.bmp", pf8bit}, TCase{"quad-rle4.bmp", pf4bit}}) {
    SCOPED_TRACE(C.File);
    std::string File = ReadFile(C.File);
    ASSERT_GT(File.size(), 54u);
    TBitmap B;
    Load(B, File);
    EXPECT_EQ(B.GetPixelFormat(), C.Format);
    std::vector<uint32_t> Px = PixelsOf(B);
    ASSERT_EQ(Px.size(), 256u);
    // The RLE4 file's top row is its palette in order (absolute mode).
    bool PaletteRow = C.Format == pf4bit;
    for (Integer Y = PaletteRow ? 1 : 0; Y < 16; ++Y)
      for (Integer X = 0; X < 16; ++X) ASSERT_EQ(Px[size_t(Y) * 16 + X], Quadrant(X, Y)) << X << "," << Y;
    if (PaletteRow) {
      EXPECT_EQ(Px[0], 0xFF000000u);
      EXPECT_EQ(Px[1], 0xFFFF0000u);
      EXPECT_EQ(Px[15], 0xFFC86437u);
    }

    // Data that end before the last row is complete: every cut is refused
    // and the bitmap keeps what it held.
    size_t PixelStart = Le32(File, 10);
    for (size_t Cut = PixelStart; Cut + 2 < File.size(); ++Cut) {
      SCOPED_TRACE(Cut);
      EXPECT_THROW(Load(B, File.substr(0, Cut)), EInvalidGraphic);
    }
    EXPECT_EQ(PixelsOf(B), Px);
    // Every row ended, only the end-of-bitmap mark missing: nothing is lost.
    Load(B, File.substr(0, File.size() - 2));
    EXPECT_EQ(PixelsOf(B), Px);
  }
}

TEST(PictureFiles, PngKeepsStraightAlphaPixelForPixel) {
  std::string File = ReadFile("alpha-low.png");
  const std::vector<uint32_t> Expected = LowAlphaPixels();
  TBitmap B;
  Load(B, File);
  EXPECT_EQ(B.GetPixelFormat(), pf32bit);
  EXPECT_EQ(B.GetAlphaFormat(), afDefined);
  EXPECT_EQ(PixelsOf(B), Expected);

  // Written again: the same pixels for libpng and for the library.
  std::string Saved = PngOf(B);
  EXPECT_EQ(ReadByLibpng(Saved), Expected);
  TBitmap Back;
  Load(Back, Saved);
  EXPECT_EQ(PixelsOf(Back), Expected);
  EXPECT_EQ(Back.GetAlphaFormat(), afDefined);

  // A PNG followed by other data: the stream is left right after it.
  TStringStream S(File + "tail");
  Back.LoadFromStream(&S);
  EXPECT_EQ(S.Position(), Int64(File.size()));
  // Cut inside or right before its end chunk, it is refused.
  for (size_t Cut : {File.size() - 1, File.size() - 12, size_t(40)})
    EXPECT_THROW(Load(Back, File.substr(0, Cut)), EInvalidGraphic) << Cut;

  // An opaque bitmap is written without alpha (colour type 2, RGB).
  TBitmap Quad;
  Load(Quad, ReadFile("quad.png"));
  std::string QuadPng = PngOf(Quad);
  EXPECT_EQ(QuadPng[25], 2);
  EXPECT_EQ(ReadByLibpng(QuadPng), PixelsOf(Quad));
}

TEST(PictureFiles, PlainThirtyTwoBitBmpIsOpaqueAndAlphaBitmapsKeepTheirs) {
  // From another program, with anything in the unused fourth byte.
  std::string Junk = ReadFile("quad-alpha-junk.bmp");
  ASSERT_EQ(Junk[28], 32);
  ASSERT_EQ(Le32(Junk, 30), 0u);  // BI_RGB
  TBitmap B;
  Load(B, Junk);
  EXPECT_EQ(B.GetAlphaFormat(), afIgnored);
  std::vector<uint32_t> Px = PixelsOf(B);
  for (Integer Y = 0; Y < 16; ++Y)
    for (Integer X = 0; X < 16; ++X) ASSERT_EQ(Px[size_t(Y) * 16 + X], Quadrant(X, Y)) << X << "," << Y;
  TBitmap OnWhite(16, 16);
  OnWhite.Canvas()->Draw(0, 0, &B);
  EXPECT_EQ(OnWhite.Canvas()->GetPixel(2, 2), clRed);

  // A bitmap with alpha is written with a version 5 header whose masks name
  // the alpha byte, and reads back with it; one without alpha stays plain.
  TBitmap Alpha;
  Load(Alpha, ReadFile("alpha-low.png"));
  std::string Bmp = BmpOf(Alpha);
  EXPECT_EQ(Le32(Bmp, 14), 124u);
  EXPECT_EQ(Le32(Bmp, 30), 3u);  // BI_BITFIELDS
  EXPECT_EQ(Le32(Bmp, 14 + 52), 0xFF000000u);
  EXPECT_EQ(Le32(Bmp, 10), 14u + 124u);
  TBitmap Back;
  Load(Back, Bmp);
  EXPECT_EQ(Back.GetAlphaFormat(), afDefined);
  EXPECT_EQ(PixelsOf(Back), LowAlphaPixels());

  // Premultiplied pixels are written straight.
  TBitmap Pre(1, 1);
  Pre.SetPixelFormat(pf32bit);
  Pre.SetAlphaFormat(afPremultiplied);
  *static_cast<uint32_t*>(Pre.ScanLine(0)) = 0x80400000u;
  Load(Back, BmpOf(Pre));
  EXPECT_EQ(PixelsOf(Back), std::vector<uint32_t>{0x80800000u});

  std::string Plain = BmpOf(B);
  EXPECT_EQ(Le32(Plain, 14), 40u);
  Load(Back, Plain);
  EXPECT_EQ(PixelsOf(Back), Px);
}

TEST(PictureFiles, TransparentGifConvertedToBitmapKeepsItsAlpha) {
  TGIFImage Gif;
  Load(Gif, ReadFile("quad-interlaced-transparent.gif"));
  TBitmap B;
  B.Assign(&Gif);
  ASSERT_EQ(B.Width(), 16);
  EXPECT_NE(B.GetAlphaFormat(), afIgnored);
  EXPECT_EQ(B.Pixels().At(3, 12) >> 24, 0u);  // the transparent blue
  EXPECT_EQ(B.Pixels().At(3, 3), 0xFFFF0000u);

  // Saved as PNG and read again, the transparent part still lets the
  // background through.
  TBitmap Back;
  Load(Back, PngOf(B));
  EXPECT_EQ(Back.Pixels().At(3, 12) >> 24, 0u);
  EXPECT_EQ(Back.Pixels().At(12, 12), 0xFFFFFFFFu);
  TBitmap OnBlack(16, 16);
  OnBlack.Canvas()->Brush()->SetColor(clBlack);
  OnBlack.Canvas()->FillRect(TRect(0, 0, 16, 16));
  OnBlack.Canvas()->Draw(0, 0, &Back);
  EXPECT_EQ(OnBlack.Canvas()->GetPixel(3, 12), clBlack);
  EXPECT_EQ(OnBlack.Canvas()->GetPixel(3, 3), clRed);

  // Through a picture too: a picture holding the GIF gives a bitmap its pixels.
  TPicture P;
  P.SetGraphic(&Gif);
  TBitmap FromPicture;
  FromPicture.Assign(&P);
  EXPECT_EQ(FromPicture.Pixels().At(3, 12) >> 24, 0u);
}

TEST(PictureFiles, SixteenBitPngWithoutGammaChunkKeepsItsLevels) {
  // No gAMA, sRGB or iCCP chunk: the samples are the usual sRGB levels, not
  // linear light, so the upper byte of each is its 8-bit level.
  struct TCase {
    const char* File;
    uint32_t Pixel;
  };
  for (const TCase& C : {TCase{"rgb16-untagged.png", 0xFF808080u}, TCase{"grey16-untagged.png", 0xFF404040u}}) {
    SCOPED_TRACE(C.File);
    TBitmap B;
    Load(B, ReadFile(C.File));
    ASSERT_EQ(B.Width(), 4);
    EXPECT_EQ(PixelsOf(B), std::vector<uint32_t>(16, C.Pixel));
  }
}

TEST(PictureFiles, SixteenBitBmpWithAlphaMaskKeepsItsAlpha) {
  // ARGB4444 from ImageMagick: the alpha the mask names is kept as in a
  // 32-bit bitmap, and what is transparent lets the background through.
  TBitmap B;
  Load(B, ReadFile("alpha-low-4444.bmp"));
  EXPECT_EQ(B.GetPixelFormat(), pf32bit);
  EXPECT_EQ(B.GetAlphaFormat(), afDefined);
  const std::vector<uint32_t> Expected = LowAlphaPixels(), Px = PixelsOf(B);
  ASSERT_EQ(Px.size(), Expected.size());
  for (size_t I = 0; I < Px.size(); ++I)
    for (int Sh : {24, 16, 8, 0})
      ASSERT_NEAR(int((Px[I] >> Sh) & 255), int((Expected[I] >> Sh) & 255), 17) << I << " channel " << Sh;
  TBitmap OnBlack(16, 16);
  OnBlack.Canvas()->Brush()->SetColor(clBlack);
  OnBlack.Canvas()->FillRect(TRect(0, 0, 16, 16));
  OnBlack.Canvas()->Draw(0, 0, &B);
  EXPECT_EQ(OnBlack.Canvas()->GetPixel(0, 0), clBlack);  // alpha 1 of 255, 0 in four bits
  TBitmap Back;
  Load(Back, PngOf(B));
  EXPECT_EQ(PixelsOf(Back), Px);
}

TEST(PictureFiles, BmpWithoutFileSizeLeavesTheStreamRightAfterIt) {
  // Other writers leave the file size at 0; the pixels decide where the
  // bitmap ends, so what follows it in a stream is still there to read.
  for (const char* File : {"quad.bmp", "quad-rle8.bmp", "quad-rle4.bmp"}) {
    SCOPED_TRACE(File);
    std::string Bmp = ReadFile(File);
    ASSERT_GT(Bmp.size(), 54u);
    std::memset(Bmp.data() + 2, 0, 4);
    TStringStream S(Bmp + "next");
    TBitmap B;
    B.LoadFromStream(&S);
    EXPECT_EQ(B.Width(), 16);
    EXPECT_EQ(S.Position(), Int64(Bmp.size()));
  }
}
