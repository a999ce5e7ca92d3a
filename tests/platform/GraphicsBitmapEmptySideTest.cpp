// A bitmap with one side 0 is empty, yet it keeps the other side however
// the sizes are set, and through the calls that rebuild its image.
#include <gtest/gtest.h>

#include "Graphics.h"

using namespace vcl;

namespace {

void ExpectSize(TBitmap& B, Integer W, Integer H) {
  EXPECT_EQ(B.Width(), W);
  EXPECT_EQ(B.Height(), H);
  EXPECT_EQ(B.Empty(), W == 0 || H == 0);
}

TEST(BitmapEmptySide, EachSideIsKeptWhateverOrderTheyAreSetIn) {
  auto B = std::make_unique<TBitmap>();
  B->SetWidth(40);
  ExpectSize(*B, 40, 0);
  B->SetHeight(10);
  ExpectSize(*B, 40, 10);
  EXPECT_EQ(B->Canvas()->Pixels[39][9], clWhite);

  TBitmap H;
  H.SetHeight(10);
  ExpectSize(H, 0, 10);
  H.SetWidth(40);
  ExpectSize(H, 40, 10);

  // Shrinking one side to 0 and back keeps the other.
  H.Canvas()->Pixels[1][1] = clRed;
  H.SetWidth(0);
  ExpectSize(H, 0, 10);
  EXPECT_THROW(H.ScanLine(0), EInvalidGraphicOperation) << "no rows to write into";
  H.SetWidth(40);
  ExpectSize(H, 40, 10);
  EXPECT_EQ(H.Canvas()->Pixels[1][1], clWhite) << "the lost pixels come back white";

  TBitmap S;
  S.SetSize(0, 7);
  ExpectSize(S, 0, 7);
  TBitmap C(0, 7);
  ExpectSize(C, 0, 7);
  C.FreeImage();
  ExpectSize(C, 0, 0);
}

TEST(BitmapEmptySide, PixelFormatAssignAndStreamsKeepBothSides) {
  const std::pair<Integer, Integer> Sizes[] = {{40, 0}, {0, 10}};
  for (auto [W, H] : Sizes) {
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    TBitmap B;
    B.SetSize(W, H);
    for (TPixelFormat F : {pf1bit, pf8bit, pf24bit, pf32bit}) {
      B.SetPixelFormat(F);
      ExpectSize(B, W, H);
    }
    B.SetMonochrome(true);
    ExpectSize(B, W, H);
    B.Mask(clWhite);
    ExpectSize(B, W, H);

    TBitmap Copy(3, 3);
    Copy.Assign(&B);
    ExpectSize(Copy, W, H);

    // Saved and loaded back: the empty image keeps its sides and format.
    B.SetPixelFormat(pf24bit);
    TMemoryStream S;
    B.SaveToStream(&S);
    S.SetPosition(0);
    TBitmap Back(5, 5);
    Back.LoadFromStream(&S);
    ExpectSize(Back, W, H);
    EXPECT_EQ(Back.GetPixelFormat(), pf24bit);
    EXPECT_EQ(S.Position(), S.Size()) << "the whole saved bitmap is read";
    TMemoryStream Png;
    EXPECT_THROW(B.SaveToPNGStream(&Png), EInvalidGraphicOperation);

    // Drawing it, or onto it, does nothing.
    TBitmap Dst(4, 4);
    Dst.Canvas()->Draw(0, 0, &B);
    EXPECT_EQ(Dst.Canvas()->Pixels[0][0], clWhite);
    B.Canvas()->FillRect(TRect(0, 0, 5, 5));
    ExpectSize(B, W, H);
  }
}

}  // namespace
