// The lookup combo and its list under right-to-left alignment: the button
// on the left, the text beside it, the list's columns mirrored.
#include "KxDBLookup.h"
#include "LookupTestSupport.h"
#include "TypInfo.h"

using namespace lookuptest;

namespace {

class LookupRightToLeftTest : public LookupFixture {
 protected:
  // Whether a pixel of R (client coordinates) is dark in Img, a rendering
  // of the control alone whose client area starts at Origin.
  static bool DarkAt(TBitmap* Img, TPoint Origin, TRect R) {
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X)
        if (Luma(Img->Canvas()->GetPixel(Origin.X + X, Origin.Y + Y)) < 90) return true;
    return false;
  }
};

TEST_F(LookupRightToLeftTest, TheButtonMovesLeftAndTheListMirrorsItsColumns) {
  auto* Plain = AddLookup<TKxDBLookupCombo>(10, 10, 180, 21);
  auto* Mirrored = AddLookup<TKxDBLookupCombo>(10, 50, 180, 21);
  SetEnumProp(Mirrored, "BiDiMode", "bdRightToLeft");
  ASSERT_EQ(Mirrored->GetShownText(), "Apples");
  Focus(Plain);
  const Integer BW = Mirrored->ButtonWidth(), CW = Mirrored->ClientWidth(), CH = Mirrored->ClientHeight();
  for (auto* C : {Plain, Mirrored}) {
    SCOPED_TRACE(C == Plain ? "left to right" : "right to left");
    std::unique_ptr<TBitmap> Img = RenderControl(C);
    const bool RTL = C == Mirrored;
    // The button's arrow, and nothing dark where the button is not.
    const TRect Left(4, 5, BW - 4, CH - 5), Right(CW - BW + 4, 5, CW - 4, CH - 5);
    EXPECT_TRUE(DarkAt(Img.get(), TPoint(0, 0), RTL ? Left : Right));
    if (RTL) {
      EXPECT_FALSE(DarkAt(Img.get(), TPoint(0, 0), Right)) << "no arrow on the right";
    }
    // The text starts beside the button.
    EXPECT_TRUE(DarkAt(Img.get(), TPoint(0, 0), RTL ? TRect(BW + 2, 3, BW + 40, CH - 3) : TRect(2, 3, 40, CH - 3)));
  }

  // The open list puts the left-aligned names at the right of their column.
  Focus(Mirrored);
  Mirrored->DropDown();
  ASSERT_TRUE(Mirrored->ListVisible());
  Pump();
  TKxPopupDataList* L = Mirrored->PopupList();
  EXPECT_EQ(L->GetBiDiMode(), bdRightToLeft);
  std::unique_ptr<TBitmap> P = RenderControl(L);
  const TPoint LO = L->ClientToScreen(TPoint(0, 0));
  const TPoint LW(LO.X - L->Left(), LO.Y - L->Top());
  const Integer H = L->GetItemHeight();
  // The third row ("Smoked fish"), not the highlighted one.
  const Integer Row = 2;
  TRect RowR(0, Row * H + 1, L->ClientWidth(), (Row + 1) * H - 1);
  EXPECT_TRUE(DarkAt(P.get(), LW, TRect(L->ClientWidth() - 40, RowR.Top, L->ClientWidth() - 2, RowR.Bottom)));
  EXPECT_FALSE(DarkAt(P.get(), LW, TRect(4, RowR.Top, 24, RowR.Bottom)));
  Mirrored->CloseUp(false);
}

}  // namespace
