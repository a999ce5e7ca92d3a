// Enhanced metafiles from other hands: bitmap records whose source reaches
// past the bitmap, and files whose second save must equal the first.
#include <atomic>
#include <cstring>
#include <memory>

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer's run-time calls these on every allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*Malloc)(const volatile void*, size_t),
                                                         void (*Free)(const volatile void*));
#endif

#include "PrintingSupport.h"
#include "rtl/Classes.h"

using namespace vcl;
using namespace printtest;

namespace {

String Saved(TMetafile& M) {
  TStringStream S;
  M.SaveToStream(&S);
  return S.DataString();
}

// The offset of the first record of a type, or 0.
size_t FindRecord(const String& B, uint32_t Want) {
  uint32_t Pos;
  std::memcpy(&Pos, B.data() + 4, 4);
  while (Pos + 8 <= B.size()) {
    uint32_t Type, Size;
    std::memcpy(&Type, &B[Pos], 4);
    std::memcpy(&Size, &B[Pos + 4], 4);
    if (Type == Want) return Pos;
    if (Size < 8) break;
    Pos += Size;
  }
  return 0;
}

// A metafile of Width x 40 holding a 4x4 bitmap (blue, its top rows red)
// stretched onto Dest, saved; At receives the offset of its stretch record.
String StretchedBitmap(Integer Width, const TRect& Dest, Integer RedRows, size_t& At) {
  TMetafile M;
  M.SetWidth(Width);
  M.SetHeight(40);
  {
    TMetafileCanvas C(&M, nullptr);
    TBitmap Bmp(4, 4);
    Bmp.Canvas()->Brush()->SetColor(clBlue);
    Bmp.Canvas()->FillRect(TRect(0, 0, 4, 4));
    Bmp.Canvas()->Brush()->SetColor(clRed);
    Bmp.Canvas()->FillRect(TRect(0, 0, 4, RedRows));
    C.StretchDraw(Dest, &Bmp);
  }
  String B = Saved(M);
  At = FindRecord(B, 81);  // stretch DIB bits
  return B;
}

}  // namespace

// A 4x4 blue bitmap stretched onto the left half of an 80x40 picture; the
// record's source is then moved or widened past the bitmap. Only the part of
// the source inside the bitmap is drawn, onto the part of the destination it
// maps to; nothing is allocated for the part outside.
TEST(EnhancedMetafileBitmaps, SourceOutsideTheBitmapDrawsOnlyWhatIsInside) {
  size_t At;
  const String Base = StretchedBitmap(80, TRect(0, 0, 40, 40), 0, At);
  ASSERT_NE(At, 0u);
  struct {
    const char* What;
    int32_t SrcX, SrcWidth;
    TColor At10, At30;  // pixels of the left half of the picture
  } Cases[] = {
      {"whole bitmap", 0, 4, clBlue, clBlue},
      {"source twice as wide", 0, 8, clBlue, clWhite},
      {"source starting at -4", -4, 8, clWhite, clBlue},
      {"mirrored", 4, -4, clBlue, clBlue},
      {"source far past the end", 0x7FFFFFFF, 4, clWhite, clWhite},
      {"huge source width", 0, 0x20000004, clWhite, clWhite},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    String D = Base;
    std::memcpy(&D[At + 32], &C.SrcX, 4);
    std::memcpy(&D[At + 40], &C.SrcWidth, 4);
    TMetafile Back;
    TStringStream In(D);
    Back.LoadFromStream(&In);
    TBitmap B(80, 40);
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(TRect(0, 0, 80, 40));
    B.Canvas()->Draw(0, 0, &Back);
    EXPECT_EQ(ColorToRGB(B.Canvas()->GetPixel(10, 20)), C.At10);
    EXPECT_EQ(ColorToRGB(B.Canvas()->GetPixel(30, 20)), C.At30);
    EXPECT_EQ(ColorToRGB(B.Canvas()->GetPixel(60, 20)), clWhite);
  }
}

// The writer stores bitmaps bottom-up, so a source of the first two rows
// counted from the bottom is the bitmap's lower half.
TEST(EnhancedMetafileBitmaps, StretchSourceRowsCountFromTheBottom) {
  size_t At;
  String D = StretchedBitmap(40, TRect(0, 0, 40, 40), 2, At);
  ASSERT_NE(At, 0u);
  const int32_t Rows = 2;
  std::memcpy(&D[At + 44], &Rows, 4);
  TMetafile Back;
  TStringStream In(D);
  Back.LoadFromStream(&In);
  TBitmap B(40, 40);
  B.Canvas()->Draw(0, 0, &Back);
  EXPECT_EQ(ColorToRGB(B.Canvas()->GetPixel(20, 5)), clBlue);
  EXPECT_EQ(ColorToRGB(B.Canvas()->GetPixel(20, 35)), clBlue);
}

#ifdef __SANITIZE_ADDRESS__
namespace {
std::atomic<size_t> Largest{0};
void OnMalloc(const volatile void*, size_t Size) {
  size_t Was = Largest.load();
  while (Size > Was && !Largest.compare_exchange_weak(Was, Size)) {
  }
}
void OnFree(const volatile void*) {}
}  // namespace

// A bitmap header that declares far more pixels than its record holds is
// refused before anything of that size is allocated.
TEST(EnhancedMetafileBitmaps, DeclaredSizeIsCheckedBeforeAllocating) {
  size_t At;
  String D = StretchedBitmap(8, TRect(0, 0, 8, 8), 0, At);
  ASSERT_NE(At, 0u);
  uint32_t OffBmi;
  std::memcpy(&OffBmi, &D[At + 48], 4);
  const int32_t Side = 8000;  // 256 MB of pixels; the record holds 64 bytes
  std::memcpy(&D[At + OffBmi + 4], &Side, 4);
  std::memcpy(&D[At + OffBmi + 8], &Side, 4);
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  Largest = 0;
  TMetafile Back;
  TStringStream In(D);
  EXPECT_THROW(Back.LoadFromStream(&In), EInvalidGraphic);
  EXPECT_LT(Largest.load(), size_t(1) << 24);
}
#endif

// A file read and saved, then read and saved again, gives the same bytes:
// lines drawn with MoveTo/LineTo (as libEMF writes them) and the polylines
// they are saved as have the same bounds.
TEST(EnhancedMetafileBitmaps, SecondSaveEqualsTheFirst) {
  TMetafile First;
  First.LoadFromFile(String(KX_TEST_DATA) + "/libemf-shapes.emf");
  const String Bytes = Saved(First);
  TMetafile Second;
  TStringStream In(Bytes);
  Second.LoadFromStream(&In);
  EXPECT_EQ(Saved(Second), Bytes);

  TMetafile Lines;
  Lines.SetWidth(50);
  Lines.SetHeight(30);
  {
    TMetafileCanvas C(&Lines, nullptr);
    C.Pen()->SetWidth(3);
    C.MoveTo(40, 25);
    C.LineTo(5, 5);
  }
  const String L1 = Saved(Lines);
  TMetafile Again;
  TStringStream In2(L1);
  Again.LoadFromStream(&In2);
  EXPECT_EQ(Saved(Again), L1);
}
