// The wallpaper with offsets far below the picture's size.

#include "AppFormTestSupport.h"
#include "KxFormWallpaper.h"

namespace appformtest {
namespace {

class ReviewWallpaperTest : public AppFormFixture {};

// A large negative offset draws the same tiling as the offset one picture
// period nearer, without an overflowing coordinate.
TEST_F(ReviewWallpaperTest, LargeNegativeOffsetsTileLikeTheirNearestEquivalent) {
  Form->SetBounds(100, 100, 90, 70);
  auto* W = new TKxFormWallpaper(Form.get());
  W->SetParent(Form.get());
  TBitmap Tile;
  Tile.SetSize(3, 3);
  Tile.Canvas()->Brush()->SetColor(clBlue);
  Tile.Canvas()->FillRect(TRect(0, 0, 3, 3));
  Tile.Canvas()->SetPixel(0, 0, clRed);
  Tile.Canvas()->SetPixel(1, 2, clLime);
  TPicture P;
  P.SetGraphic(&Tile);
  W->SetImage(&P);
  Form->Show();
  Pump();
  auto Render = [&](Integer Offset, TKxOffsetMode Mode) {
    W->SetOffsetMode(Mode);
    W->SetOffset(Offset);
    Pump();
    return Form->GetFormImage();
  };
  struct TCase {
    Integer Far, Near;
  } Cases[] = {{-3 * 1000000 - 1, -1}, {-3 * 7 - 2, -2}, {Integer(0x80000000u), Integer(0x80000000u) % 3}};
  for (TKxOffsetMode Mode : {omRows, omColumns})
    for (const TCase& K : Cases) {
      std::unique_ptr<TBitmap> Want = Render(K.Near, Mode);
      std::unique_ptr<TBitmap> Got = Render(K.Far, Mode);
      EXPECT_EQ(W->GetOffset(), K.Far);
      Integer Diff = 0;
      for (Integer Y = 0; Y < Want->Height(); ++Y)
        for (Integer X = 0; X < Want->Width(); ++X)
          Diff += Want->Canvas()->GetPixel(X, Y) != Got->Canvas()->GetPixel(X, Y);
      EXPECT_EQ(Diff, 0) << K.Far << " mode " << Integer(Mode);
    }
}

}  // namespace
}  // namespace appformtest
