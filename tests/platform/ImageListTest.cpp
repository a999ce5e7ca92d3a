/*
 * Tests the image list by adding small generated strips, drawing the stored images onto a bitmap
 * and checking single pixels. Strip builds the pictures, so each expected colour follows from its
 * layout: a fuchsia border, a 2x2 square and one white pixel. Each test has its own list, and
 * images are named by an index that shifts as others are moved or deleted. The last test sends the
 * list's properties through a component stream instead of drawing.
 */
#include <gtest/gtest.h>

#include "ImgList.h"

using namespace vcl;

namespace {

// A strip of N 4x4 images, each a coloured square on fuchsia with a white
// pixel in its middle.
TBitmap* Strip(int N) {
  // FillRect leaves out the right and bottom edges, so image 1 has its square at x 5 to 6 and y 1
  // to 2, with the white pixel at (6, 2). The caller owns the bitmap.
  static const TColor Colors[] = {clRed, clLime, clBlue};
  auto* B = new TBitmap(4 * N, 4);
  B->Canvas()->Brush()->SetColor(clFuchsia);
  B->Canvas()->FillRect(TRect(0, 0, 4 * N, 4));
  for (int I = 0; I < N; ++I) {
    B->Canvas()->Brush()->SetColor(Colors[I % 3]);
    B->Canvas()->FillRect(TRect(4 * I + 1, 1, 4 * I + 3, 3));
    B->Canvas()->Pixels[4 * I + 2][2] = clWhite;
  }
  return B;
}

}  // namespace

TEST(ImageList, AddSplitsStripsAndMasks) {
  TImageList L(4, 4);
  int Changes = 0;
  L.OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  std::unique_ptr<TBitmap> S(Strip(3));
  // The 12-pixel strip is cut by the list's width of 4 into three images. The result is the index
  // of the first one, and the whole strip raises a single change event.
  EXPECT_EQ(L.AddMasked(S.get(), clFuchsia), 0);
  EXPECT_EQ(L.Count(), 3);
  EXPECT_EQ(Changes, 1);

  TBitmap Dst(12, 4);
  Dst.Canvas()->Brush()->SetColor(clYellow);
  Dst.Canvas()->FillRect(TRect(0, 0, 12, 4));
  L.Draw(Dst.Canvas(), 0, 0, 1);
  EXPECT_EQ(Dst.Canvas()->Pixels[0][0], clYellow);  // masked
  EXPECT_EQ(Dst.Canvas()->Pixels[1][1], clLime);
  L.Draw(Dst.Canvas(), 4, 0, 7);  // a bad index draws nothing
  EXPECT_EQ(Dst.Canvas()->Pixels[5][1], clYellow);

  // A mask bitmap: white is transparent.
  TBitmap Mask(4, 4);
  // Only the left half is painted, so the right half keeps the colour of a new bitmap, which has
  // to be white for x = 11 (image column 3) to stay yellow. The fuchsia at x = 8 is drawn because
  // this overload masks by bitmap, not by colour.
  Mask.Canvas()->Brush()->SetColor(clBlack);
  Mask.Canvas()->FillRect(TRect(0, 0, 2, 4));
  std::unique_ptr<TBitmap> One(Strip(1));
  EXPECT_EQ(L.Add(One.get(), &Mask), 3);
  L.Draw(Dst.Canvas(), 8, 0, 3);
  EXPECT_EQ(Dst.Canvas()->Pixels[8][0], clFuchsia);
  EXPECT_EQ(Dst.Canvas()->Pixels[11][0], clYellow);

  TBitmap Got;
  EXPECT_TRUE(L.GetBitmap(0, &Got));
  EXPECT_EQ(Got.Width(), 4);
  EXPECT_EQ(Got.Canvas()->Pixels[1][1], clRed);
  EXPECT_FALSE(L.GetBitmap(9, &Got));
}

TEST(ImageList, DisabledImagesAreEmbossed) {
  TImageList L(4, 4);
  std::unique_ptr<TBitmap> S(Strip(1));
  L.AddMasked(S.get(), clDefault);  // the bottom-left pixel: fuchsia
  TBitmap Dst(6, 6);
  Dst.Canvas()->Brush()->SetColor(clBtnFace);
  Dst.Canvas()->FillRect(TRect(0, 0, 6, 6));
  L.Draw(Dst.Canvas(), 0, 0, 0, false);
  TColor Shadow = ColorToRGB(clBtnShadow), Light = ColorToRGB(clBtnHighlight), Face = ColorToRGB(clBtnFace);
  // The dark pixels (1,1), (2,1) and (1,2) form the shape, drawn in shadow with a highlight one
  // pixel down and right. So (3,2) is the highlight of (2,1), and (2,2) shows that of (1,1)
  // because the white pixel there casts no shadow.
  EXPECT_EQ(Dst.Canvas()->Pixels[1][1], Shadow);
  EXPECT_EQ(Dst.Canvas()->Pixels[0][0], Face);
  EXPECT_EQ(Dst.Canvas()->Pixels[3][2], Light);  // the highlight below right
  EXPECT_EQ(Dst.Canvas()->Pixels[2][2], Light);  // light colours are not part of the shape
}

TEST(ImageList, EditingKeepsOrderAndChecksIndexes) {
  TImageList L(4, 4);
  std::unique_ptr<TBitmap> S(Strip(3));
  L.AddMasked(S.get(), clFuchsia);
  // Samples (1,1), which lies in the square but is not the white pixel, so it identifies the
  // image.
  auto Colour = [&](Integer I) {
    TBitmap B;
    L.GetBitmap(I, &B);
    return TColor(B.Canvas()->Pixels[1][1]);
  };
  // Red, lime, blue becomes lime, blue, red; deleting index 0 then leaves blue, red.
  L.Move(0, 2);
  EXPECT_EQ(Colour(0), clLime);
  EXPECT_EQ(Colour(2), clRed);
  L.Delete(0);
  EXPECT_EQ(L.Count(), 2);
  EXPECT_EQ(Colour(0), clBlue);
  std::unique_ptr<TBitmap> One(Strip(1));
  L.ReplaceMasked(1, One.get(), clFuchsia);
  EXPECT_EQ(Colour(1), clRed);
  EXPECT_THROW(L.Delete(5), EInvalidOperation);
  EXPECT_THROW(L.Replace(-1, One.get(), nullptr), EInvalidOperation);
  TIcon Icon;
  L.GetIcon(0, &Icon);
  EXPECT_EQ(Icon.Width(), 4);
  EXPECT_EQ(L.AddIcon(&Icon), 2);
  EXPECT_EQ(Colour(2), clBlue);
  L.SetWidth(8);  // a new size empties the list
  EXPECT_EQ(L.Count(), 0);
}

TEST(ImageList, DrawingStylesAndBackground) {
  TImageList L(4, 4);
  std::unique_ptr<TBitmap> S(Strip(1));
  L.AddMasked(S.get(), clFuchsia);
  TBitmap Dst(4, 4);
  L.SetBkColor(clAqua);
  L.Draw(Dst.Canvas(), 0, 0, 0);
  EXPECT_EQ(Dst.Canvas()->Pixels[0][0], clAqua);
  L.SetBlendColor(clBlue);
  L.Draw(Dst.Canvas(), 0, 0, 0, dsSelected, itImage);
  // Red mixed half and half with the blue blend colour gives about (127, 0, 128); the tolerance
  // allows for rounding.
  TColor Half = Dst.Canvas()->Pixels[1][1];
  EXPECT_NEAR(GetRValue(Half), 127, 2);
  EXPECT_NEAR(GetBValue(Half), 128, 2);
  L.Draw(Dst.Canvas(), 0, 0, 0, dsNormal, itMask);
  EXPECT_EQ(Dst.Canvas()->Pixels[0][0], clWhite);
  EXPECT_EQ(Dst.Canvas()->Pixels[1][1], clBlack);
  EXPECT_EQ(GetOrdProp(&L, "BkColor"), clAqua);
}

TEST(ImageList, StreamsItsPropertiesWithColourNames) {
  RegisterClass(TImageList::StaticClass());
  TImageList L(nullptr);
  L.SetName("Images");
  L.SetWidth(24);
  L.SetBkColor(clAqua);
  TMemoryStream Bin, Text;
  Bin.WriteComponent(&L);
  // Writing leaves the position at the end, so the stream is rewound before each reading.
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Text);
  String S(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
  EXPECT_NE(S.find("BkColor = clAqua"), String::npos) << S;
  EXPECT_NE(S.find("Width = 24"), String::npos) << S;
  // Height was never changed, and a property at its default is not written.
  EXPECT_EQ(S.find("Height"), String::npos) << S;
  Bin.SetPosition(0);
  TImageList Back(nullptr);
  Bin.ReadComponent(&Back);
  EXPECT_EQ(Back.GetBkColor(), clAqua);
  EXPECT_EQ(Back.GetWidth(), 24);
}
