/*
 * Checks bitmaps through resizing, the BMP, PNG and resource formats, direct access to rows,
 * transparency and stretched drawing. Sample supplies small coloured pictures, while MakeBmp
 * builds BMP files field by field so that unusual and broken ones can be made. LoadBitmapBytes
 * sends such bytes through a stream into a graphic, and BitmapPixelsOf turns a bitmap into a list
 * that can be compared at once. Round trips compare those lists, and the tests with damaged files
 * expect an exception and an unchanged target.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "Graphics.h"

using namespace vcl;

namespace {

// Copies the whole stream whatever its position, so the result can be altered and used after the
// stream is gone.
std::vector<uint8_t> Bytes(TMemoryStream& S) {
  auto* P = static_cast<const uint8_t*>(S.Memory());
  return std::vector<uint8_t>(P, P + S.Size());
}

void LoadBitmapBytes(TGraphic& G, const std::vector<uint8_t>& B) {
  TMemoryStream S;
  // Empty input skips the write and leaves an empty stream, which is a case of its own in the
  // tests of damaged files.
  if (!B.empty()) S.WriteBuffer(B.data(), Int64(B.size()));
  S.SetPosition(0);
  G.LoadFromStream(&S);
}

// Stores V with its lowest byte first, as BMP files need: 0x01020304 becomes 04 03 02 01. The four
// bytes from At on must exist already.
void Put32(std::vector<uint8_t>& B, size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I) B[At + I] = uint8_t(V >> (8 * I));
}

// A BMP file from its parts: the fixture for hand-made and broken files.
std::vector<uint8_t> MakeBmp(int32_t W, int32_t H, uint16_t Bpp, uint32_t Compression,
                             const std::vector<uint32_t>& Palette, const std::vector<uint8_t>& Pixels,
                             const std::vector<uint32_t>& Masks = {}) {
  // A file header of 14 bytes and an info header of 40, all zero, so fields not set below stay 0.
  std::vector<uint8_t> B(14 + 40);
  B[0] = 'B';
  B[1] = 'M';
  Put32(B, 14, 40);
  Put32(B, 18, uint32_t(W));
  // A negative height, which marks a top-down image, keeps its bit pattern through the cast.
  Put32(B, 22, uint32_t(H));
  B[26] = 1;
  B[28] = uint8_t(Bpp);
  Put32(B, 30, Compression);
  Put32(B, 46, uint32_t(Palette.size()));
  for (uint32_t M : Masks) {
    B.resize(B.size() + 4);
    Put32(B, B.size() - 4, M);
  }
  for (uint32_t C : Palette) {
    B.resize(B.size() + 4);
    Put32(B, B.size() - 4, C);
  }
  // The offset of the pixels is known only once masks and palette are in place: with three masks
  // it is 54 + 12 = 66. For the same reason the file size is written last.
  Put32(B, 10, uint32_t(B.size()));
  B.insert(B.end(), Pixels.begin(), Pixels.end());
  Put32(B, 2, uint32_t(B.size()));
  return B;
}

// The colour index is (X + 2 * Y) % 6, so the top row starts red, lime, blue and the next one
// starts blue. Neighbours differ in both directions, which exposes swapped or shifted rows. The
// caller owns the bitmap.
TBitmap* Sample(Integer W, Integer H) {
  static const TColor Colors[] = {clRed, clLime, clBlue, clWhite, clBlack, clYellow};
  auto* B = new TBitmap(W, H);
  for (Integer Y = 0; Y < H; ++Y)
    for (Integer X = 0; X < W; ++X) B->Canvas()->Pixels[X][Y] = Colors[(X + 2 * Y) % 6];
  return B;
}

// Lists the pixels row by row from the top left. The list does not tell 2 by 3 from 3 by 2, so
// sizes need their own check.
std::vector<TColor> BitmapPixelsOf(TBitmap& B) {
  std::vector<TColor> R;
  for (Integer Y = 0; Y < B.Height(); ++Y)
    for (Integer X = 0; X < B.Width(); ++X) R.push_back(B.Canvas()->Pixels[X][Y]);
  return R;
}

}  // namespace

TEST(Bitmap, SizeKeepsPixelsAndFillsWhite) {
  TBitmap B(4, 4);
  B.Canvas()->Pixels[1][1] = clRed;
  // One side grows while the other shrinks: (1, 1) lies in the part that is kept, (5, 2) in the
  // new columns.
  B.SetSize(6, 3);
  EXPECT_EQ(B.Canvas()->Pixels[1][1], clRed);
  EXPECT_EQ(B.Canvas()->Pixels[5][2], clWhite);
  EXPECT_THROW(B.SetSize(40000, 10), EOutOfResources);
  EXPECT_EQ(B.Width(), 6);
  EXPECT_EQ(B.Canvas()->Pixels[1][1], clRed);
  B.SetSize(0, 0);
  EXPECT_TRUE(B.Empty());
  B.Canvas()->FillRect(TRect(0, 0, 5, 5));  // drawing on an empty bitmap does nothing
}

TEST(Bitmap, BmpRoundTripInEveryPixelFormat) {
  // The number is the depth expected in the file: 15-bit pixels are stored in 16 bits, and the
  // device format is written as 24.
  const std::pair<TPixelFormat, uint16_t> Formats[] = {{pf1bit, 1},   {pf4bit, 4},   {pf8bit, 8},
                                                       {pf15bit, 16}, {pf16bit, 16}, {pf24bit, 24},
                                                       {pf32bit, 32}, {pfDevice, 24}};
  for (const auto& [Format, Bpp] : Formats) {
    SCOPED_TRACE(Bpp);
    std::unique_ptr<TBitmap> B(Sample(7, 5));
    if (Format == pf1bit) B->SetMonochrome(true);
    B->SetPixelFormat(Format);
    // Taken after the conversion, so colours lost to a low depth do not count as errors of the
    // round trip.
    auto Expected = BitmapPixelsOf(*B);
    TMemoryStream S;
    B->SaveToStream(&S);
    auto File = Bytes(S);
    EXPECT_EQ(File[28], Bpp & 0xFF);
    TBitmap C;
    LoadBitmapBytes(C, File);
    EXPECT_EQ(C.Width(), 7);
    EXPECT_EQ(C.Height(), 5);
    EXPECT_EQ(BitmapPixelsOf(C), Expected);
    EXPECT_EQ(C.GetPixelFormat(), Format == pfDevice ? pf24bit : Format);
  }
}

TEST(Bitmap, ReadsHandMadeFiles) {
  // 2x2, 24 bits, top-down: the first row in the file is the top row.
  std::vector<uint8_t> Px24 = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  TBitmap B;
  // A row is two pixels of B, G, R and two bytes of padding, 8 in all. The bytes 0, 0, 255 are
  // therefore red.
  LoadBitmapBytes(B, MakeBmp(2, -2, 24, 0, {}, Px24));
  EXPECT_EQ(B.Canvas()->Pixels[0][0], clRed);
  EXPECT_EQ(B.Canvas()->Pixels[1][0], clLime);
  EXPECT_EQ(B.Canvas()->Pixels[0][1], clBlue);
  EXPECT_EQ(B.Canvas()->Pixels[1][1], clWhite);
  // The same bottom-up.
  LoadBitmapBytes(B, MakeBmp(2, 2, 24, 0, {}, Px24));
  EXPECT_EQ(B.Canvas()->Pixels[0][1], clRed);
  EXPECT_EQ(B.Canvas()->Pixels[0][0], clBlue);
  // RLE8: runs, an absolute run and the end marker (palette: black, red, lime).
  std::vector<uint8_t> Rle = {2, 1, 2, 2, 0, 0, 0, 3, 1, 2, 1, 0, 1, 2, 0, 1};
  // The file's first row is the bottom one: two red, two lime, end of line. Then 0, 3 announces
  // three literal pixels, 1, 2, 1, with a padding byte, followed by one lime and the end mark. The
  // list below starts with the top row: red, lime, red, lime.
  LoadBitmapBytes(B, MakeBmp(4, 2, 8, 1, {0x000000, 0xFF0000, 0x00FF00}, Rle));
  EXPECT_EQ(B.GetPixelFormat(), pf8bit);
  EXPECT_EQ(BitmapPixelsOf(B), std::vector<TColor>({clRed, clLime, clRed, clLime, clRed, clRed, clLime, clLime}));
  // 16 bits with 5-6-5 bit fields.
  std::vector<uint8_t> Px16 = {0x00, 0xF8, 0xE0, 0x07};
  // The three masks select red, green and blue. The first pixel, bytes 00 F8, is 0xF800, so all
  // its red bits are set.
  LoadBitmapBytes(B, MakeBmp(2, 1, 16, 3, {}, Px16, {0xF800, 0x07E0, 0x001F}));
  EXPECT_EQ(B.GetPixelFormat(), pf16bit);
  EXPECT_EQ(B.Canvas()->Pixels[0][0], clRed);
  EXPECT_EQ(B.Canvas()->Pixels[1][0], clLime);
  // Plain 32 bits: the fourth byte is unused, the pixel opaque.
  LoadBitmapBytes(B, MakeBmp(1, 1, 32, 0, {}, {10, 20, 30, 128}));
  EXPECT_EQ(B.GetAlphaFormat(), afIgnored);
  EXPECT_EQ(static_cast<uint8_t*>(B.ScanLine(0))[3], 255);
  EXPECT_EQ(B.Canvas()->Pixels[0][0], TColor(RGB(30, 20, 10)));
}

TEST(Bitmap, MalformedFilesRaiseAndKeepTheImage) {
  std::vector<uint8_t> Px24(12, 0);
  auto BadHeader = MakeBmp(2, 2, 24, 0, {}, Px24);
  // Offset 14 holds the size of the info header, and 5 is too small for one.
  Put32(BadHeader, 14, 5);
  auto BadOffset = MakeBmp(2, 2, 24, 0, {}, Px24);
  auto HeaderOnly = MakeBmp(2, 2, 24, 0, {}, {});
  // Cuts the file 6 bytes into the info header.
  HeaderOnly.resize(20);
  Put32(BadOffset, 10, 100000);
  const std::pair<const char*, std::vector<uint8_t>> Cases[] = {
      {"empty", {}},
      {"not a bitmap", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
      {"header only", HeaderOnly},
      {"truncated pixels", MakeBmp(2, 2, 24, 0, {}, {1, 2, 3})},
      {"huge height", MakeBmp(2, 100000, 24, 0, {}, Px24)},
      {"huge area", MakeBmp(30000, 30000, 1, 0, {}, Px24)},
      {"odd bit count", MakeBmp(2, 2, 7, 0, {}, Px24)},
      {"palette too large", MakeBmp(2, 2, 1, 0, {0, 0, 0}, Px24)},
      {"jpeg inside", MakeBmp(2, 2, 24, 4, {}, Px24)},
      {"rle with 24 bits", MakeBmp(2, 2, 24, 1, {}, Px24)},
      {"bad header size", BadHeader},
      {"pixel offset past the end", BadOffset},
  };
  for (const auto& [Name, File] : Cases) {
    SCOPED_TRACE(Name);
    // The target already holds a picture, which shows whether a failed load touches it: the file
    // must prove good before the old image is replaced.
    TBitmap B(3, 3);
    B.Canvas()->Pixels[1][1] = clRed;
    EXPECT_THROW(LoadBitmapBytes(B, File), EInvalidGraphic);
    EXPECT_EQ(B.Width(), 3);
    EXPECT_EQ(B.Canvas()->Pixels[1][1], clRed);
  }
}

TEST(Bitmap, RunLengthDataNeverWritesOutsideTheImage) {
  // Runs and deltas that point past the edges are dropped.
  std::vector<uint8_t> Rle = {200, 1, 0, 2, 250, 250, 5, 2, 0, 0, 0, 5, 1, 1};
  TBitmap B;
  // The run of 200 fills the bottom row's three pixels and the rest is dropped. The jump by (250,
  // 250) then leads far outside, so the lime run vanishes. The last literal run promises five
  // pixels with two bytes left, and loading must still end normally.
  LoadBitmapBytes(B, MakeBmp(3, 2, 8, 1, {0x000000, 0xFF0000, 0x00FF00}, Rle));
  EXPECT_EQ(B.Canvas()->Pixels[0][1], clRed);
}

TEST(Bitmap, LoadingLeavesTheStreamAfterTheImage) {
  std::unique_ptr<TBitmap> B(Sample(3, 2));
  for (bool Png : {false, true}) {
    TMemoryStream S;
    if (Png)
      B->SaveToPNGStream(&S);
    else
      B->SaveToStream(&S);
    // The loader must consume its image exactly, so that data stored behind it in the same stream
    // can be read next.
    S.WriteBuffer("XYZ", 3);
    S.SetPosition(0);
    TBitmap C;
    C.LoadFromStream(&S);
    char Tail[4] = {};
    EXPECT_EQ(S.Read(Tail, 3), 3);
    EXPECT_STREQ(Tail, "XYZ");
    EXPECT_EQ(BitmapPixelsOf(C), BitmapPixelsOf(*B));
  }
}

TEST(Bitmap, PngRoundTripWithAndWithoutAlpha) {
  std::unique_ptr<TBitmap> B(Sample(5, 4));
  TMemoryStream S;
  B->SaveToPNGStream(&S);
  auto File = Bytes(S);
  ASSERT_GE(File.size(), 8u);
  EXPECT_EQ(std::memcmp(File.data(), "\x89PNG", 4), 0);
  TBitmap C;
  LoadBitmapBytes(C, File);
  EXPECT_EQ(BitmapPixelsOf(C), BitmapPixelsOf(*B));
  EXPECT_EQ(C.GetAlphaFormat(), afIgnored);

  TBitmap A(2, 1);
  A.SetPixelFormat(pf32bit);
  A.SetAlphaFormat(afPremultiplied);
  auto* Row = static_cast<uint32_t*>(A.ScanLine(0));
  Row[0] = 0x80400000;  // red at half opacity, premultiplied
  Row[1] = 0x00000000;  // fully transparent
  TMemoryStream S2;
  A.SaveToPNGStream(&S2);
  TBitmap D;
  LoadBitmapBytes(D, Bytes(S2));
  // PNG holds straight alpha, and so does the bitmap read from it.
  EXPECT_EQ(D.GetPixelFormat(), pf32bit);
  EXPECT_EQ(D.GetAlphaFormat(), afDefined);
  auto* DRow = static_cast<uint32_t*>(D.ScanLine(0));
  EXPECT_EQ(DRow[0] >> 24, 0x80u);
  // Straight red is the premultiplied value divided by the opacity: 0x40 * 255 / 0x80 = 127.5, so
  // rounding may go either way and a tolerance of 1 is allowed.
  EXPECT_NEAR(int((DRow[0] >> 16) & 0xFF), 0x80, 1);
  EXPECT_EQ(DRow[1], 0u);
  // Drawn over white, the transparent pixel leaves white and the other blends.
  TBitmap W(2, 1);
  W.Canvas()->Draw(0, 0, &D);
  EXPECT_EQ(W.Canvas()->Pixels[1][0], clWhite);
  // The source has no green, so what remains is white's share: 255 * (1 - 128 / 255) = 127.
  EXPECT_NEAR(GetGValue(W.Canvas()->Pixels[0][0]), 127, 2);
}

TEST(Bitmap, MalformedPngRaises) {
  std::unique_ptr<TBitmap> B(Sample(4, 4));
  TMemoryStream S;
  B->SaveToPNGStream(&S);
  auto Good = Bytes(S);
  auto Truncated = std::vector<uint8_t>(Good.begin(), Good.begin() + Good.size() / 2);
  auto BadCrc = Good;
  // The signature takes 8 bytes and the IHDR chunk 25, so byte 40 is the last letter of the second
  // chunk's type. The checksum covers it and no longer matches.
  BadCrc[40] ^= 0xFF;
  auto Huge = Good;
  Huge[16] = 0x7F;  // width 2^30 and more
  for (const auto& File : {Truncated, BadCrc, Huge}) {
    TBitmap C(1, 1);
    EXPECT_THROW(LoadBitmapBytes(C, File), EInvalidGraphic);
    EXPECT_EQ(C.Width(), 1);
  }
  TBitmap Empty;
  TMemoryStream Out;
  EXPECT_THROW(Empty.SaveToPNGStream(&Out), EInvalidGraphicOperation);
}

TEST(Bitmap, FilesByExtension) {
  std::unique_ptr<TBitmap> B(Sample(3, 3));
  String Png = "/tmp/kx_gfx_test.png", Bmp = "/tmp/kx_gfx_test.bmp";
  B->SaveToFile(Png);
  B->SaveToFile(Bmp);
  // The file is opened again to look at its first bytes: the extension alone must have chosen PNG.
  TFileStream F(Png, fmOpenRead);
  char Sig[4] = {};
  F.Read(Sig, 4);
  EXPECT_EQ(std::memcmp(Sig, "\x89PNG", 4), 0);
  for (const String& Name : {Png, Bmp}) {
    TBitmap C;
    C.LoadFromFile(Name);
    EXPECT_EQ(BitmapPixelsOf(C), BitmapPixelsOf(*B));
    std::remove(Name.c_str());
  }
}

TEST(Bitmap, ScanLineLayouts) {
  TBitmap B(10, 2);
  B.Canvas()->Pixels[1][0] = TColor(RGB(1, 2, 3));
  B.SetPixelFormat(pf24bit);
  // Pixel 1 starts at byte 3. Ten pixels take 30 bytes, which padding brings to the 32 checked
  // below.
  auto* Row24 = static_cast<uint8_t*>(B.ScanLine(0));
  EXPECT_EQ(Row24[3], 3);  // B, G, R
  EXPECT_EQ(Row24[4], 2);
  EXPECT_EQ(Row24[5], 1);
  Row24[6] = 0xFF;  // pixel 2 becomes blue
  Row24[7] = 0;
  Row24[8] = 0;
  EXPECT_EQ(B.Canvas()->Pixels[2][0], clBlue);
  // Rows are top-down, padded to four bytes.
  EXPECT_EQ(static_cast<uint8_t*>(B.ScanLine(1)) - static_cast<uint8_t*>(B.ScanLine(0)), 32);

  B.SetPixelFormat(pf32bit);
  // The row is fetched again after each change of format, since size and layout of the pixels
  // differ. Pixel 2, made blue through the 24-bit row, now starts at byte 8 with full opacity in
  // byte 11.
  auto* Row32 = static_cast<uint8_t*>(B.ScanLine(0));
  EXPECT_EQ(Row32[8], 0xFF);  // B, G, R, A
  EXPECT_EQ(Row32[11], 0xFF);

  B.SetPixelFormat(pf16bit);
  auto* Row16 = static_cast<uint16_t*>(B.ScanLine(0));
  EXPECT_EQ(Row16[2], 0x001F);
  Row16[3] = 0xF800;
  EXPECT_EQ(B.Canvas()->Pixels[3][0], clRed);

  // The palette is set before the switch to 8 bits, so the bytes become indexes into it: blue is 3
  // and red is 2.
  B.SetPalette({clBlack, clWhite, clRed, clBlue});
  B.SetPixelFormat(pf8bit);
  auto* Row8 = static_cast<uint8_t*>(B.ScanLine(0));
  EXPECT_EQ(Row8[2], 3);
  EXPECT_EQ(Row8[3], 2);
  Row8[0] = 2;
  EXPECT_EQ(B.Canvas()->Pixels[0][0], clRed);

  B.SetMonochrome(true);
  auto* Row1 = static_cast<uint8_t*>(B.ScanLine(1));
  EXPECT_EQ(Row1[0], 0xFF);  // white row: all bits set, left pixel in the top bit
  // 0x7F clears only the top bit, so pixel 0 turns black and pixel 1 stays white.
  Row1[0] = 0x7F;
  EXPECT_EQ(B.Canvas()->Pixels[0][1], clBlack);
  EXPECT_EQ(B.Canvas()->Pixels[1][1], clWhite);
  EXPECT_THROW(B.ScanLine(2), EInvalidGraphicOperation);
}

TEST(Bitmap, TransparencyMasksAndMonochrome) {
  TBitmap B(4, 4);
  B.Canvas()->Brush()->SetColor(clFuchsia);
  B.Canvas()->FillRect(TRect(0, 0, 4, 4));
  B.Canvas()->Pixels[1][1] = clRed;
  EXPECT_EQ(B.GetTransparentColor(), clFuchsia);  // bottom-left pixel
  B.SetTransparent(true);
  TBitmap Dst(4, 4);
  Dst.Canvas()->Draw(0, 0, &B);
  EXPECT_EQ(Dst.Canvas()->Pixels[0][0], clWhite);
  EXPECT_EQ(Dst.Canvas()->Pixels[1][1], clRed);
  // Choosing a colour ends the automatic choice by the corner pixel. Now fuchsia is drawn and red
  // is left out; the red still found at (1, 1) in Dst comes from the first draw.
  B.SetTransparentColor(clRed);
  EXPECT_EQ(B.GetTransparentMode(), tmFixed);
  Dst.Canvas()->Draw(0, 0, &B);
  EXPECT_EQ(Dst.Canvas()->Pixels[0][0], clFuchsia);
  EXPECT_EQ(Dst.Canvas()->Pixels[1][1], clRed);

  TBitmap M;
  M.Assign(&B);
  // The mask is white where the pixel had the given colour and black elsewhere.
  M.Mask(clFuchsia);
  EXPECT_TRUE(M.GetMonochrome());
  EXPECT_EQ(M.Canvas()->Pixels[0][0], clWhite);
  EXPECT_EQ(M.Canvas()->Pixels[1][1], clBlack);

  B.Canvas()->Pixels[2][2] = clWhite;
  B.SetMonochrome(true);
  EXPECT_EQ(B.Canvas()->Pixels[2][2], clWhite);
  EXPECT_EQ(B.Canvas()->Pixels[0][0], clBlack);
}

TEST(Bitmap, StretchDrawAndAssign) {
  std::unique_ptr<TBitmap> B(Sample(2, 2));
  TBitmap Big(6, 6);
  // Each source pixel covers a 3 by 3 block, so x = 2 still belongs to the first column and x = 3
  // to the second.
  Big.Canvas()->StretchDraw(TRect(0, 0, 6, 6), B.get());
  EXPECT_EQ(Big.Canvas()->Pixels[2][2], B->Canvas()->Pixels[0][0]);
  EXPECT_EQ(Big.Canvas()->Pixels[3][2], B->Canvas()->Pixels[1][0]);
  EXPECT_EQ(Big.Canvas()->Pixels[5][5], B->Canvas()->Pixels[1][1]);
  TBitmap Copy;
  Copy.Assign(B.get());
  // Changing the source after Assign must not show in the copy.
  B->Canvas()->Pixels[0][0] = clPurple;
  EXPECT_NE(Copy.Canvas()->Pixels[0][0], clPurple);
  Copy.Assign(nullptr);
  EXPECT_TRUE(Copy.Empty());
}

TEST(Bitmap, ResourcesHoldDibsOrFiles) {
  std::unique_ptr<TBitmap> B(Sample(3, 2));
  TMemoryStream S;
  B->SaveToStream(&S);
  auto File = Bytes(S);
  // A bitmap resource has no file header, so the first 14 bytes are left off.
  String Dib(File.begin() + 14, File.end());
  RegisterResourceData(MAKEINTRESOURCE(2), "KXTESTBMP", Dib);
  TBitmap C;
  // The name is given in small letters on purpose: resource names are found regardless of case.
  C.LoadFromResourceName(0, "kxtestbmp");
  EXPECT_EQ(BitmapPixelsOf(C), BitmapPixelsOf(*B));
  UnregisterResource(MAKEINTRESOURCE(2), "KXTESTBMP");
  EXPECT_THROW(C.LoadFromResourceName(0, "KXTESTBMP"), EResNotFound);
}
