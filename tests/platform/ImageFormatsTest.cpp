// Image files written by other tools (see data/SOURCES.txt), files written
// here and read back, damaged files, and pictures on the clipboard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "GIFImg.h"
#include "Graphics.h"
#include "Jpeg.h"
#include "vcl/Clipbrd.h"
#include "win/Windows.h"

using namespace vcl;

namespace {

String DataFile(const String& Name) { return String(KX_TEST_DATA) + "/" + Name; }

std::string ReadDataFile(const String& Name) {
  std::ifstream F(DataFile(Name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// Pixel of a graphic as drawn onto a white bitmap.
TColor DrawnPixel(TGraphic* G, Integer X, Integer Y) {
  TBitmap B(G->Width(), G->Height());
  B.Canvas()->Draw(0, 0, G);
  return B.Canvas()->GetPixel(X, Y);
}

bool Near(TColor A, TColor B, int Tolerance) {
  for (int Shift : {0, 8, 16})
    if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > Tolerance) return false;
  return true;
}

// The four quadrants of the test images: red, green, blue, white (icons
// hold them at 32x32 too).
void ExpectQuadrants(TGraphic* G, int Tolerance, TColor BottomLeft = clBlue) {
  ASSERT_TRUE(G->Width() == 16 || G->Width() == 32) << G->Width();
  ASSERT_EQ(G->Height(), G->Width());
  Integer K = G->Width() / 16;
  EXPECT_PRED3(Near, DrawnPixel(G, 3 * K, 3 * K), clRed, Tolerance);
  EXPECT_PRED3(Near, DrawnPixel(G, 12 * K, 3 * K), clLime, Tolerance);
  EXPECT_PRED3(Near, DrawnPixel(G, 3 * K, 12 * K), BottomLeft, Tolerance);
  EXPECT_PRED3(Near, DrawnPixel(G, 12 * K, 12 * K), clWhite, Tolerance);
}

std::string SaveToString(TGraphic& G) {
  TStringStream S;
  G.SaveToStream(&S);
  return S.DataString();
}

}  // namespace

TEST(ImageFormats, FilesFromOtherToolsLoadByExtension) {
  struct TCase {
    const char* File;
    TGraphicClass Class;
    int Tolerance;
  };
  for (const TCase& C : {TCase{"quad.bmp", TBitmap::StaticClass(), 0}, TCase{"quad.png", TBitmap::StaticClass(), 0},
                         TCase{"quad.ico", TIcon::StaticClass(), 0}, TCase{"quad.jpg", TJPEGImage::StaticClass(), 24},
                         TCase{"quad-cmyk.jpg", TJPEGImage::StaticClass(), 24},
                         TCase{"quad.gif", TGIFImage::StaticClass(), 0}}) {
    SCOPED_TRACE(C.File);
    TPicture P;
    P.LoadFromFile(DataFile(C.File));
    ASSERT_TRUE(P.GetGraphic());
    EXPECT_EQ(P.GetGraphic()->ClassType(), C.Class);
    ExpectQuadrants(P.GetGraphic(), C.Tolerance);
  }
}

TEST(ImageFormats, IconsChooseTheImageOfTheRequestedSize) {
  TIcon Big, Small;
  Big.LoadFromFile(DataFile("quad.ico"));
  Small.SetSize(16, 16);
  Small.LoadFromFile(DataFile("quad.ico"));
  EXPECT_EQ(Big.ImageCount(), 2);
  EXPECT_EQ(Big.Width(), 32);
  EXPECT_EQ(Small.Width(), 16);
  ExpectQuadrants(&Small, 0);
}

TEST(ImageFormats, PictureStreamsAreRecognisedByContent) {
  for (const char* File : {"quad.bmp", "quad.png", "quad.ico", "quad.jpg", "quad.gif"}) {
    SCOPED_TRACE(File);
    TPicture P;
    TStringStream S("ignored" + ReadDataFile(File));
    S.SetPosition(7);
    P.LoadFromStream(&S);
    EXPECT_EQ(P.GetGraphic()->ClassType(), TPicture::GraphicClassOfContent(ReadDataFile(File)));
    ExpectQuadrants(P.GetGraphic(), 24);
  }
  TPicture P;
  P.LoadFromFile(DataFile("quad.png"));
  TStringStream Text("plain text is no picture");
  EXPECT_THROW(P.LoadFromStream(&Text), EInvalidGraphic);
  EXPECT_EQ(P.GetGraphic()->ClassType(), TBitmap::StaticClass());
  EXPECT_EQ(P.Width(), 16);
}

TEST(ImageFormats, JpegVariantsAndDecodingOptions) {
  TJPEGImage J;
  J.LoadFromFile(DataFile("quad-progressive-gray.jpg"));
  TColor Red = DrawnPixel(&J, 3, 3);
  EXPECT_EQ(GetRValue(Red), GetGValue(Red));  // grey
  EXPECT_EQ(GetGValue(Red), GetBValue(Red));

  J.LoadFromFile(DataFile("quad.jpg"));
  J.SetScale(jsHalf);
  EXPECT_EQ(J.Width(), 8);
  EXPECT_PRED3(Near, DrawnPixel(&J, 1, 1), clRed, 24);
  J.SetScale(jsFullSize);
  J.SetGrayscale(true);
  TColor Grey = DrawnPixel(&J, 3, 3);
  EXPECT_EQ(GetRValue(Grey), GetBValue(Grey));
  EXPECT_THROW(J.SetWidth(5), EInvalidGraphicOperation);
  EXPECT_THROW(J.SetCompressionQuality(0), EInvalidGraphicOperation);
  EXPECT_THROW(J.SetCompressionQuality(101), EInvalidGraphicOperation);
}

TEST(ImageFormats, SavedFilesReadBack) {
  TPicture Src;
  Src.LoadFromFile(DataFile("quad.png"));
  TBitmap* B = Src.Bitmap();

  // A loaded JPEG saves its file unchanged; a bitmap assigned to one is
  // encoded at the quality set, and lower quality gives a smaller file.
  TJPEGImage Loaded;
  Loaded.LoadFromFile(DataFile("quad.jpg"));
  EXPECT_EQ(SaveToString(Loaded), ReadDataFile("quad.jpg"));

  TJPEGImage Fine, Coarse;
  Fine.SetCompressionQuality(100);
  Fine.Assign(B);
  Coarse.SetCompressionQuality(10);
  Coarse.Assign(B);
  std::string FineBytes = SaveToString(Fine), CoarseBytes = SaveToString(Coarse);
  EXPECT_LT(CoarseBytes.size(), FineBytes.size());
  TJPEGImage Back;
  TStringStream S(FineBytes);
  Back.LoadFromStream(&S);
  ExpectQuadrants(&Back, 24);

  for (const char* Ext : {".bmp", ".png", ".jpg"}) {
    SCOPED_TRACE(Ext);
    String Name = String(::testing::TempDir()) + "/readback" + Ext;
    TPicture Out;
    if (String(Ext) == ".jpg") {
      TJPEGImage J;
      J.Assign(B);
      Out.SetGraphic(&J);
    } else {
      Out.Assign(B);
    }
    Out.SaveToFile(Name);
    TPicture In;
    In.LoadFromFile(Name);
    ExpectQuadrants(In.GetGraphic(), String(Ext) == ".jpg" ? 24 : 0);
    std::remove(Name.c_str());
  }

  // A JPEG converts to a bitmap and the bitmap takes its pixels.
  TBitmap FromJpeg;
  FromJpeg.Assign(&Loaded);
  ExpectQuadrants(&FromJpeg, 24);
}

TEST(ImageFormats, GifFirstFrameAndTransparency) {
  TGIFImage G;
  G.LoadFromFile(DataFile("quad-interlaced-transparent.gif"));
  EXPECT_TRUE(G.GetTransparent());
  // The transparent blue quadrant lets the white background through.
  ExpectQuadrants(&G, 0, clWhite);
  // A frame smaller than the logical screen: the rest is transparent.
  TGIFImage Offset;
  Offset.LoadFromFile(DataFile("offset-frame.gif"));
  EXPECT_EQ(Offset.Width(), 16);
  EXPECT_EQ(DrawnPixel(&Offset, 1, 1), clWhite);
  EXPECT_PRED3(Near, DrawnPixel(&Offset, 5, 5), clRed, 8);  // resized by the tool
  EXPECT_PRED3(Near, DrawnPixel(&Offset, 10, 10), clWhite, 8);
  EXPECT_PRED3(Near, DrawnPixel(&Offset, 5, 10), clBlue, 8);
  // Only GIFs that were read can be saved, and then byte for byte.
  EXPECT_EQ(SaveToString(G), ReadDataFile("quad-interlaced-transparent.gif"));
  TGIFImage FromBitmap;
  TBitmap B(4, 4);
  FromBitmap.Assign(&B);
  EXPECT_THROW(SaveToString(FromBitmap), EInvalidGraphicOperation);
}

TEST(ImageFormats, DamagedFilesRaiseAndKeepTheImage) {
  std::string Jpg = ReadDataFile("quad.jpg"), Gif = ReadDataFile("quad.gif"), Png = ReadDataFile("quad.png"),
              Bmp = ReadDataFile("quad.bmp"), Ico = ReadDataFile("quad.ico");
  auto Flip = [](std::string S, size_t At) {
    S[At] = char(~S[At]);
    return S;
  };
  auto Patched = [](std::string S, size_t At, const std::string& Bytes) { return S.replace(At, Bytes.size(), Bytes); };
  // The frame height of the JPEG's SOF0 segment (16 bits after its marker).
  size_t Sof = Jpg.find("\xFF\xC0");
  ASSERT_NE(Sof, std::string::npos);
  struct TCase {
    const char* Name;
    TGraphicClass Class;
    std::string Data;
  };
  const TCase Cases[] = {
      {"jpeg, header only", TJPEGImage::StaticClass(), Jpg.substr(0, 20)},
      {"jpeg, truncated scan", TJPEGImage::StaticClass(), Jpg.substr(0, Jpg.size() - 40)},
      {"jpeg, zero height", TJPEGImage::StaticClass(), Patched(Jpg, Sof + 5, std::string("\0\0", 2))},
      {"jpeg, no start marker", TJPEGImage::StaticClass(), Flip(Jpg, 1)},
      {"gif, truncated", TGIFImage::StaticClass(), Gif.substr(0, Gif.size() / 2)},
      {"gif, screen only", TGIFImage::StaticClass(), Gif.substr(0, 13)},
      {"gif, bad signature", TGIFImage::StaticClass(), Patched(Gif, 3, "99a")},
      {"png, truncated", TBitmap::StaticClass(), Png.substr(0, Png.size() / 2)},
      {"bmp, truncated", TBitmap::StaticClass(), Bmp.substr(0, 40)},
      {"icon, truncated", TIcon::StaticClass(), Ico.substr(0, 30)},
      {"empty", TJPEGImage::StaticClass(), std::string()},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TGraphic> G(static_cast<TGraphic*>(C.Class->Create()));
    TPicture Good;
    Good.LoadFromFile(DataFile(C.Class == TBitmap::StaticClass() ? "quad.png"
                               : C.Class == TIcon::StaticClass() ? "quad.ico"
                               : C.Class == TGIFImage::StaticClass() ? "quad.gif"
                                                                      : "quad.jpg"));
    G->Assign(Good.GetGraphic());
    Integer Width = G->Width();
    ASSERT_GT(Width, 0);
    TStringStream S(C.Data);
    try {
      G->LoadFromStream(&S);
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& E) {
      EXPECT_FALSE(E.Message().empty());
    }
    EXPECT_EQ(G->Width(), Width);  // unchanged
  }
}

TEST(ImageFormats, PlaceableWindowsMetafilesLoadAndOthersAreRefusedClearly) {
  TPicture P;
  P.LoadFromFile(DataFile("placeable.wmf"));  // bounds 100 x 100 at 1440 an inch, no drawing
  ASSERT_NE(dynamic_cast<TMetafile*>(P.GetGraphic()), nullptr);
  EXPECT_EQ(P.Width(), 7);
  // Without the placeable header a WMF file has no size of its own.
  String Plain = ReadDataFile("placeable.wmf").substr(22);
  TStringStream S(Plain);
  try {
    P.LoadFromStream(&S);
    FAIL() << "no error";
  } catch (const EInvalidGraphic& E) {
    EXPECT_NE(E.Message().find("WMF"), String::npos) << E.Message();
  }
}

TEST(ImageFormats, PicturesTravelThroughTheClipboard) {
  TPicture Src;
  Src.LoadFromFile(DataFile("quad.jpg"));
  for (Cardinal F : {CF_BITMAP, CF_METAFILEPICT, CF_ENHMETAFILE, CF_PICTURE})
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(F));
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(CF_TEXT));

  // A JPEG goes as CF_PICTURE and comes back as a JPEG.
  Clipboard()->Assign(&Src);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_PICTURE));
  TPicture Pasted;
  Pasted.Assign(Clipboard());
  EXPECT_EQ(Pasted.GetGraphic()->ClassType(), TJPEGImage::StaticClass());
  ExpectQuadrants(Pasted.GetGraphic(), 24);

  // A bitmap goes as CF_BITMAP; HasFormat(CF_PICTURE) sees any picture.
  TBitmap Bits;
  Bits.Assign(Src.GetGraphic());
  Clipboard()->Assign(&Bits);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_PICTURE));
  TBitmap B;
  B.Assign(Clipboard());
  ExpectQuadrants(&B, 24);

  // A metafile goes as an enhanced metafile.
  TMetafile M;
  {
    TMetafileCanvas C(&M, 0);
    C.Brush()->SetColor(clRed);
    C.FillRect(TRect(0, 0, 10, 10));
  }
  Clipboard()->Assign(&M);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_ENHMETAFILE));
  Pasted.Assign(Clipboard());
  EXPECT_EQ(Pasted.GetGraphic()->ClassType(), TMetafile::StaticClass());

  // Text is no picture; a block naming a class that is no picture class
  // is refused before anything is built.
  Clipboard()->SetAsText("hello");
  EXPECT_EQ(Clipboard()->GetAsText(), "hello");
  EXPECT_FALSE(Clipboard()->HasFormat(CF_PICTURE));
  EXPECT_THROW(Pasted.Assign(Clipboard()), EClipboardException);
  EXPECT_THROW(Pasted.LoadFromClipboardFormat(CF_PICTURE, std::string("TStringList\0x", 13)), EInvalidGraphic);
  EXPECT_THROW(Pasted.LoadFromClipboardFormat(CF_BITMAP, "BM broken"), EInvalidGraphic);
  EXPECT_EQ(Pasted.GetGraphic()->ClassType(), TMetafile::StaticClass());
  Clipboard()->Clear();
}
