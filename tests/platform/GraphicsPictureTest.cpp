/*
 * Checks that icons, metafiles and pictures load, save, draw and reject damaged input. Saved
 * graphics pass through memory as byte vectors: Save takes a graphic's stream out,
 * LoadPictureBytes feeds one in, and the tests compare or damage the bytes in between. Icon files
 * are built by hand from DIB and PNG entries, so each test knows the exact offsets it changes.
 * Metafiles are recorded through a canvas, then played back and compared with the same drawing
 * made directly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <cstdio>
#include <cstring>

#include "Graphics.h"

using namespace vcl;

namespace {

// The bytes are copied out because the stream, and the memory P points into, end with this call.
std::vector<uint8_t> Save(TGraphic& G) {
  TMemoryStream S;
  G.SaveToStream(&S);
  auto* P = static_cast<const uint8_t*>(S.Memory());
  return std::vector<uint8_t>(P, P + S.Size());
}

// Writing leaves the position at the end, so the stream is rewound before loading. An empty vector
// skips the write and gives an empty stream.
void LoadPictureBytes(TGraphic& G, const std::vector<uint8_t>& B) {
  TMemoryStream S;
  if (!B.empty()) S.WriteBuffer(B.data(), Int64(B.size()));
  S.SetPosition(0);
  G.LoadFromStream(&S);
}

void Put16(std::vector<uint8_t>& B, uint16_t V) { B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8)}); }
void Append32(std::vector<uint8_t>& B, uint32_t V) {
  B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)});
}

// An icon file from image entries (each a DIB or a PNG).
std::vector<uint8_t> MakeIco(const std::vector<std::pair<int, std::vector<uint8_t>>>& Entries) {
  std::vector<uint8_t> B;
  Put16(B, 0);
  Put16(B, 1);
  Put16(B, uint16_t(Entries.size()));
  // Image data starts after the 6-byte header and one 16-byte directory entry per image: three
  // entries put the first image at 6 + 48 = 54. Each Offset step must match the order in which the
  // data is appended below.
  uint32_t Offset = 6 + 16 * uint32_t(Entries.size());
  for (const auto& [Size, Data] : Entries) {
    // Width and height are single bytes, so a size of 256 would be stored as 0.
    B.insert(B.end(), {uint8_t(Size), uint8_t(Size), 0, 0});
    Put16(B, 1);
    Put16(B, 32);
    Append32(B, uint32_t(Data.size()));
    Append32(B, Offset);
    Offset += uint32_t(Data.size());
  }
  for (const auto& E : Entries) B.insert(B.end(), E.second.begin(), E.second.end());
  return B;
}

// A 24-bit icon entry: the DIB of a bitmap with a doubled height and an AND
// mask whose left column is transparent.
std::vector<uint8_t> DibEntry(Integer Size, TColor Color) {
  TBitmap B(Size, Size);
  B.Canvas()->Brush()->SetColor(Color);
  B.Canvas()->FillRect(TRect(0, 0, Size, Size));
  B.SetPixelFormat(pf24bit);
  auto File = Save(B);
  // A BMP file begins with a 14-byte file header that an icon entry does not have; what remains
  // starts at the DIB header, with its height field at byte 8.
  std::vector<uint8_t> D(File.begin() + 14, File.end());
  uint32_t H = uint32_t(Size * 2);
  std::memcpy(&D[8], &H, 4);
  // Mask rows hold one bit per pixel, padded to 32 bits: sizes 8 and 32 both give 4 bytes, and 33
  // would give 8.
  Integer Stride = ((Size + 31) / 32) * 4;
  for (Integer Y = 0; Y < Size; ++Y) {
    std::vector<uint8_t> Row(size_t(Stride), 0);
    // The top bit of a row's first byte is its leftmost pixel; a set bit means transparent.
    Row[0] = 0x80;
    D.insert(D.end(), Row.begin(), Row.end());
  }
  return D;
}

std::vector<uint8_t> PngEntry(Integer Size, TColor Color) {
  TBitmap B(Size, Size);
  B.Canvas()->Brush()->SetColor(Color);
  B.Canvas()->FillRect(TRect(0, 0, Size, Size));
  TMemoryStream S;
  B.SaveToPNGStream(&S);
  auto* P = static_cast<const uint8_t*>(S.Memory());
  return std::vector<uint8_t>(P, P + S.Size());
}

}  // namespace

// Drawn at (2, 2), the 32-pixel icon covers 2 to 33 both ways, so (33, 33) is its last pixel and
// (34, 34) is untouched background. Column 2 shows the background through the mask.
TEST(Picture, IconEntriesAndTheirMasks) {
  auto File = MakeIco({{8, DibEntry(8, clRed)}, {16, PngEntry(16, clBlue)}, {32, DibEntry(32, clLime)}});
  TIcon I;
  LoadPictureBytes(I, File);
  EXPECT_EQ(I.ImageCount(), 3);
  EXPECT_EQ(I.Width(), 32);  // nearest to the usual 32x32
  TBitmap Dst(40, 40);
  Dst.Canvas()->Draw(2, 2, &I);
  EXPECT_EQ(Dst.Canvas()->Pixels[2][2], clWhite);  // masked column
  EXPECT_EQ(Dst.Canvas()->Pixels[3][2], clLime);
  EXPECT_EQ(Dst.Canvas()->Pixels[33][33], clLime);
  EXPECT_EQ(Dst.Canvas()->Pixels[34][34], clWhite);

  TIcon Small;
  // The size is requested before loading, so the 16-pixel PNG entry is picked, seen by its opaque
  // blue. Once an image is loaded, asking for another size raises.
  Small.SetWidth(16);
  Small.SetHeight(16);
  LoadPictureBytes(Small, File);
  EXPECT_EQ(Small.Width(), 16);
  EXPECT_EQ(Small.Pixels().At(0, 0), 0xFF0000FFu);
  EXPECT_THROW(Small.SetWidth(48), EInvalidGraphicOperation);

  // Saving writes every entry back unchanged.
  EXPECT_EQ(Save(I), File);
}

// Alpha must come back exactly, while the half-transparent red may be off by one.
TEST(Picture, IconFromPixelsRoundTrips) {
  std::vector<uint32_t> Px(4 * 4, 0xFFFF0000u);
  Px[0] = 0;           // transparent
  Px[1] = 0x80800000;  // half-transparent red, premultiplied
  TIcon I;
  I.SetPixels(4, 4, Px);
  TIcon J;
  LoadPictureBytes(J, Save(I));
  ASSERT_EQ(J.Width(), 4);
  TPixmap P = J.Pixels();
  EXPECT_EQ(P.At(0, 0), 0u);
  EXPECT_EQ(P.At(1, 0) >> 24, 0x80u);
  EXPECT_NEAR(int((P.At(1, 0) >> 16) & 0xFF), 0x80, 1);
  EXPECT_EQ(P.At(3, 3), 0xFFFF0000u);
}

TEST(Picture, MalformedIconsRaise) {
  auto Good = MakeIco({{8, DibEntry(8, clRed)}});
  auto NoImages = Good;
  NoImages[4] = 0;
  auto BadType = Good;
  BadType[2] = 7;
  auto PastEnd = Good;
  // The offset goes from 22 to 255 with the entry's size unchanged, so its data would end 233
  // bytes past the file.
  PastEnd[18] = 0xFF;  // the entry's data offset
  auto Short = std::vector<uint8_t>(Good.begin(), Good.begin() + 30);
  // The directory is sound here; only the 40 bytes of image data are nonsense.
  auto BadDib = MakeIco({{8, std::vector<uint8_t>(40, 0xEE)}});
  for (const auto& File : {NoImages, BadType, PastEnd, Short, BadDib}) {
    TIcon I;
    // A good icon is loaded first to show that a failed load leaves the earlier image in place.
    LoadPictureBytes(I, Good);
    EXPECT_THROW(LoadPictureBytes(I, File), EInvalidGraphic);
    EXPECT_EQ(I.Width(), 8);
  }
}

TEST(Metafile, ReplaysRecordedDrawingAtAnyScale) {
  auto Record = [](TMetafile& M) {
    // The canvas must be destroyed to complete the recording, which happens when the lambda
    // returns, before M is measured or drawn.
    TMetafileCanvas C(&M, nullptr);
    C.Pen()->SetColor(clBlue);
    C.Brush()->SetColor(clRed);
    C.Rectangle(2, 2, 10, 8);
    C.Brush()->SetColor(clLime);
    C.Ellipse(12, 2, 20, 10);
    C.Brush()->SetStyle(bsClear);
    C.Font()->SetColor(clBlack);
    C.TextOut(2, 10, "Kx");
    C.MoveTo(0, 19);
    C.LineTo(20, 19);
  };
  auto Direct = [](TCanvas* C) {
    C->Pen()->SetColor(clBlue);
    C->Brush()->SetColor(clRed);
    C->Rectangle(2, 2, 10, 8);
    C->Brush()->SetColor(clLime);
    C->Ellipse(12, 2, 20, 10);
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(clBlack);
    C->TextOut(2, 10, "Kx");
    C->MoveTo(0, 19);
    C->LineTo(20, 19);
  };
  TMetafile M;
  Record(M);
  TBitmap Measure(1, 1);
  EXPECT_EQ(M.Width(), 21);  // from what was drawn: the line, the text below it
  EXPECT_EQ(M.Height(), 10 + Measure.Canvas()->TextHeight("Kx"));
  // The unit is a hundredth of a millimetre at 96 dots per inch, in integer division: 53340 / 96
  // gives 555.
  EXPECT_EQ(M.GetMMWidth(), 21 * 2540 / 96);

  TBitmap Played(M.Width(), M.Height()), Drawn(M.Width(), M.Height());
  Played.Canvas()->Draw(0, 0, &M);
  Direct(Drawn.Canvas());
  TPixmap A = Played.Pixels(), B = Drawn.Pixels();
  size_t Bytes = size_t(M.Width()) * M.Height() * 4;
  // One comparison spans the whole image, so it relies on rows lying back to back at 4 bytes per
  // pixel.
  EXPECT_EQ(std::memcmp(A.Bits, B.Bits, Bytes), 0);

  TBitmap Twice(M.Width() * 2, M.Height() * 2);
  Twice.Canvas()->StretchDraw(TRect(0, 0, M.Width() * 2, M.Height() * 2), &M);
  // Doubled, the rectangle covers 4 to 19 across and 4 to 15 down, so (19, 15) is its last border
  // pixel and (20, 15) lies just outside. The ellipse's centre (16, 6) lands on (32, 12).
  EXPECT_EQ(Twice.Canvas()->Pixels[4][4], clBlue);
  EXPECT_EQ(Twice.Canvas()->Pixels[10][10], clRed);
  EXPECT_EQ(Twice.Canvas()->Pixels[19][15], clBlue);
  EXPECT_EQ(Twice.Canvas()->Pixels[20][15], clWhite);
  EXPECT_EQ(Twice.Canvas()->Pixels[32][12], clLime);

  // Saved and loaded, it plays back the same.
  TMetafile L;
  LoadPictureBytes(L, Save(M));
  EXPECT_EQ(L.RecordCount(), M.RecordCount());
  TBitmap Again(M.Width(), M.Height());
  Again.Canvas()->Draw(0, 0, &L);
  EXPECT_EQ(std::memcmp(Again.Pixels().Bits, B.Bits, Bytes), 0);
}

TEST(Metafile, KeepsClipsBitmapsAndTheCallersState) {
  TMetafile M;
  M.SetWidth(10);
  M.SetHeight(10);
  {
    TMetafileCanvas C(&M, nullptr);
    C.SaveState();
    C.IntersectClipRect(TRect(0, 0, 5, 10));
    C.Brush()->SetColor(clRed);
    C.FillRect(TRect(0, 0, 10, 5));
    // Dot is destroyed before the recording canvas and long before playback, so the metafile has
    // to hold the pixels itself.
    TBitmap Dot(1, 1);
    Dot.Canvas()->Pixels[0][0] = clBlue;
    // Going back to the last saved state lifts the clip; with it still on, the bitmap at (6, 6)
    // would fall outside.
    C.RestoreState(-1);
    C.StretchDraw(TRect(6, 6, 8, 8), &Dot);
  }
  TMetafile L;
  LoadPictureBytes(L, Save(M));
  TBitmap B(10, 10);
  // Yellow is the caller's own brush. Playback paints (0, 0) red, and the fill at the end turns it
  // yellow only if playback put the brush back.
  B.Canvas()->Brush()->SetColor(clYellow);
  B.Canvas()->Draw(0, 0, &L);
  EXPECT_EQ(B.Canvas()->Pixels[4][4], clRed);
  EXPECT_EQ(B.Canvas()->Pixels[5][4], clWhite);
  EXPECT_EQ(B.Canvas()->Pixels[7][7], clBlue);
  EXPECT_EQ(B.Canvas()->ClipRect(), TRect(0, 0, 10, 10));
  B.Canvas()->FillRect(TRect(0, 0, 1, 1));
  EXPECT_EQ(B.Canvas()->Pixels[0][0], clYellow);
}

TEST(Metafile, MalformedFilesRaise) {
  // Streams of the platform's earlier metafile format (still read for stored
  // data); damaged enhanced metafiles are tested with the printing family.
  std::ifstream In(String(KX_TEST_DATA) + "/../../fuzz/corpus/pictures/shapes.vmf", std::ios::binary);
  std::vector<uint8_t> Good((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // An unopened file reads as empty and stops here, before the edits below index into it.
  ASSERT_GT(Good.size(), 24u);
  auto BadMagic = Good;
  BadMagic[0] = 'X';
  auto Truncated = std::vector<uint8_t>(Good.begin(), Good.end() - 3);
  auto NewVersion = Good;
  NewVersion[4] = 9;
  // A drawing record with no state before it.
  auto NoState = std::vector<uint8_t>(Good.begin(), Good.begin() + 24);
  NoState[20] = 1;
  NoState[21] = NoState[22] = NoState[23] = 0;
  // Copied before a record is appended, so both variants share the same 24 bytes and differ only
  // in the record's last four: a count of 0 against 0x7FFFFFFF.
  auto HugeCount = NoState;
  std::vector<uint8_t> Poly = {2, 0, 4, 0, 0, 0, 0, 0, 0, 0};
  NoState.insert(NoState.end(), Poly.begin(), Poly.end());
  // The polyline's point count claims far more points than the record holds.
  std::vector<uint8_t> Huge = {2, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  HugeCount.insert(HugeCount.end(), Huge.begin(), Huge.end());
  TMetafile M;
  LoadPictureBytes(M, Good);
  // With no records in the good file, the count check in the loop could not tell a kept drawing
  // from an emptied one.
  ASSERT_GT(M.RecordCount(), 0);
  for (const auto& File : {BadMagic, Truncated, NewVersion, HugeCount, NoState}) {
    TMetafile L;
    LoadPictureBytes(L, Good);
    EXPECT_THROW(LoadPictureBytes(L, File), EInvalidGraphic);
    EXPECT_EQ(L.RecordCount(), M.RecordCount());
  }
}

TEST(Picture, LoadsByExtensionAndCreatesOnDemand) {
  TPicture P;
  int Changes = 0;
  // Set before Bitmap() is called, so that creating the bitmap on demand can be counted as well as
  // resizing it.
  P.OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  TBitmap* B = P.Bitmap();
  B->SetSize(3, 2);
  EXPECT_EQ(P.Width(), 3);
  EXPECT_GE(Changes, 2);
  String Name = "/tmp/kx_picture_test.png";
  P.SaveToFile(Name);

  TPicture Q;
  Q.LoadFromFile(Name);
  ASSERT_TRUE(Is<TBitmap>(Q.GetGraphic()));
  EXPECT_EQ(Q.Height(), 2);
  // No such file is written, yet the error expected is the one for an unknown graphic, and the
  // earlier picture stays.
  EXPECT_THROW(Q.LoadFromFile("/tmp/kx_picture_test.xyz"), EInvalidGraphic);
  EXPECT_EQ(Q.Height(), 2);
  std::remove(Name.c_str());

  // Called for its effect: asking for an icon replaces the bitmap held until now.
  Q.Icon();
  EXPECT_TRUE(Is<TIcon>(Q.GetGraphic()));
  Q.Assign(&P);
  ASSERT_TRUE(Is<TBitmap>(Q.GetGraphic()));
  // Assign makes a graphic of its own instead of sharing P's.
  EXPECT_NE(Q.GetGraphic(), P.GetGraphic());
  Q.Assign(nullptr);
  EXPECT_EQ(Q.GetGraphic(), nullptr);

  // The lookup accepts a leading dot and ignores case, while GraphicExtension answers without a
  // dot.
  EXPECT_EQ(TPicture::GraphicClassOf(".ICO"), TIcon::StaticClass());
  EXPECT_EQ(TPicture::GraphicExtension(TMetafile::StaticClass()), "emf");
  String Filter = TPicture::GraphicFilter(TBitmap::StaticClass());
  EXPECT_EQ(Filter.find("All (*.bmp;*.png)|*.bmp;*.png|"), 0u);
  EXPECT_NE(Filter.find("|Bitmaps (*.bmp)|*.bmp"), String::npos);
  EXPECT_EQ(Filter.find("ico"), String::npos);
}
