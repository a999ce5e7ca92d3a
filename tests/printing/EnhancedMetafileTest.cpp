// Enhanced metafiles: files written here are read back and draw the same,
// a file libEMF wrote draws what it holds, and damaged files are refused
// without losing the picture that was loaded.
//
// data/libemf-shapes.emf was made with libEMF (Debian libemf-dev) by
// data/make_reference_emf.cc (how to build and run it is written at its top).
#include <cstring>
#include <memory>

#include "PrintingSupport.h"
#include "rtl/Classes.h"

using namespace vcl;
using namespace printtest;

namespace {

String Fixture(const String& Name) { return String(KX_TEST_DATA) + "/" + Name; }

TBitmap* Blank(Integer W, Integer H) {
  auto* B = new TBitmap(W, H);
  B->Canvas()->Brush()->SetColor(clWhite);
  B->Canvas()->FillRect(TRect(0, 0, W, H));
  return B;
}

void Record(TMetafile& M) {
  M.SetWidth(240);
  M.SetHeight(160);
  TMetafileCanvas C(&M, nullptr);
  C.Brush()->SetColor(clYellow);
  C.FillRect(TRect(0, 0, 240, 160));
  C.Pen()->SetColor(clNavy);
  C.Pen()->SetWidth(3);
  C.Brush()->SetColor(clRed);
  C.Rectangle(10, 10, 80, 60);
  C.Brush()->SetColor(clLime);
  C.Ellipse(90, 10, 170, 70);
  C.Pen()->SetWidth(1);
  C.Pen()->SetColor(clBlack);
  C.Polygon({{180, 60}, {230, 60}, {205, 10}});
  C.MoveTo(10, 80);
  C.LineTo(230, 80);
  C.Font()->SetName("DejaVu Sans");
  C.Font()->SetSize(12);
  C.Font()->SetColor(clMaroon);
  C.Brush()->SetStyle(bsClear);
  C.TextOut(10, 90, "Grüße EMF");
  TBitmap Bmp(4, 4);
  Bmp.Canvas()->Brush()->SetColor(clBlue);
  Bmp.Canvas()->FillRect(TRect(0, 0, 4, 4));
  Bmp.Canvas()->SetPixel(0, 0, clFuchsia);
  C.StretchDraw(TRect(150, 100, 190, 140), &Bmp);
  Integer L = C.SaveState();
  C.IntersectClipRect(TRect(200, 100, 220, 150));
  C.Brush()->SetStyle(bsSolid);
  C.Brush()->SetColor(clGreen);
  C.FillRect(TRect(195, 95, 240, 160));
  C.RestoreState(L);
}

}  // namespace

TEST(EnhancedMetafile, SavedFileIsEmfAndReadsBackTheSame) {
  TTempDir Dir;
  TMetafile M;
  Record(M);
  M.SaveToFile(Dir / "page_1.emf");
  String Bytes = ReadFile(Dir / "page_1.emf");
  ASSERT_GT(Bytes.size(), 108u);
  EXPECT_EQ(Bytes.substr(40, 4), " EMF");
  uint32_t Size;
  std::memcpy(&Size, Bytes.data() + 48, 4);
  EXPECT_EQ(Size, Bytes.size());  // the header's byte count

  TMetafile Back;
  Back.LoadFromFile(Dir / "page_1.emf");
  EXPECT_EQ(Back.Width(), 240);
  EXPECT_EQ(Back.Height(), 160);
  EXPECT_EQ(Back.GetMMWidth(), M.GetMMWidth());
  std::unique_ptr<TBitmap> A(Blank(240, 160)), B(Blank(240, 160));
  A->Canvas()->Draw(0, 0, &M);
  B->Canvas()->Draw(0, 0, &Back);
  Integer Differ = 0;
  for (Integer Y = 0; Y < 160; ++Y)
    for (Integer X = 0; X < 240; ++X) Differ += A->Canvas()->GetPixel(X, Y) != B->Canvas()->GetPixel(X, Y);
  EXPECT_EQ(Differ, 0);
  // Telling pixels of what was recorded.
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(40, 30)), clRed);
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(130, 40)), clLime);
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(170, 120)), clBlue);
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(151, 101)), clFuchsia);
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(210, 120)), clGreen);   // inside the clip
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(230, 120)), clYellow);  // outside it
}

TEST(EnhancedMetafile, ReadsWhatLibEmfWrote) {
  TMetafile M;
  M.LoadFromFile(Fixture("libemf-shapes.emf"));
  EXPECT_NEAR(M.Width(), 200, 1);
  EXPECT_NEAR(M.Height(), 100, 1);
  std::unique_ptr<TBitmap> B(Blank(M.Width(), M.Height()));
  B->Canvas()->Draw(0, 0, &M);
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(30, 30)), clRed);    // the filled rectangle
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(10, 30)), clBlack);  // its pen
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(130, 20)), clBlue);  // the line, 3 pixels wide
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(130, 24)), clWhite);
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(110, 60)), clLime);  // the ellipse
  Integer Dark = 0;
  for (Integer Y = 58; Y < 80; ++Y)
    for (Integer X = 8; X < 100; ++X) Dark += GetRValue(ColorToRGB(B->Canvas()->GetPixel(X, Y))) < 100;
  EXPECT_GT(Dark, 60);  // the text
  // Through a picture, by content.
  TPicture P;
  P.LoadFromFile(Fixture("libemf-shapes.emf"));
  EXPECT_TRUE(dynamic_cast<TMetafile*>(P.GetGraphic()) != nullptr);
}

TEST(EnhancedMetafile, DamagedFilesRaiseAndKeepThePicture) {
  TMetafile Good;
  Record(Good);
  TMemoryStream S;
  Good.SaveToStream(&S);
  String Base(static_cast<const char*>(S.Memory()), size_t(S.Size()));
  auto Patch = [&](size_t At, uint32_t V) {
    String D = Base;
    std::memcpy(&D[At], &V, 4);
    return D;
  };
  uint32_t HeadSize;
  std::memcpy(&HeadSize, Base.data() + 4, 4);
  size_t First = HeadSize;  // the first record after the header
  struct {
    const char* What;
    String Data;
  } Cases[] = {
      {"cut in the middle", Base.substr(0, Base.size() / 2)},
      {"cut in the header", Base.substr(0, 60)},
      {"record size zero", Patch(First + 4, 0)},
      {"record size past the end", Patch(First + 4, 0x7FFFFFF0)},
      {"record size not a multiple of 4", Patch(First + 4, 13)},
      {"byte count past the end", Patch(48, uint32_t(Base.size() + 100))},
      {"no reference device", Patch(72, 0)},
      {"header size too small", Patch(4, 40)},
      {"no end record", Patch(48, uint32_t(Base.size() - 20))},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TMetafile M;
    Record(M);
    Integer Before = M.RecordCount();
    TStringStream In(C.Data);
    EXPECT_THROW(M.LoadFromStream(&In), EInvalidGraphic);
    EXPECT_EQ(M.RecordCount(), Before);
    EXPECT_EQ(M.Width(), 240);
  }
  // An object index the header does not have room for.
  String Bad = Base;
  for (size_t Pos = First; Pos + 12 <= Bad.size();) {
    uint32_t Type, Size;
    std::memcpy(&Type, &Bad[Pos], 4);
    std::memcpy(&Size, &Bad[Pos + 4], 4);
    if (Type == 37) {  // select object
      uint32_t Index = 4000;
      std::memcpy(&Bad[Pos + 8], &Index, 4);
      break;
    }
    Pos += Size;
  }
  TStringStream In(Bad);
  TMetafile M;
  EXPECT_THROW(M.LoadFromStream(&In), EInvalidGraphic);
}

TEST(EnhancedMetafile, EarlierPlatformStreamStillReads) {
  // Stored data written before metafiles became EMF.
  TMetafile M;
  M.LoadFromFile(String(KX_TEST_DATA) + "/../../fuzz/corpus/pictures/shapes.vmf");
  EXPECT_GT(M.RecordCount(), 0);
  TMemoryStream S;
  M.SaveToStream(&S);  // written as EMF from now on
  EXPECT_EQ(String(static_cast<const char*>(S.Memory()) + 40, 4), " EMF");
}
