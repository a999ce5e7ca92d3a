// The preview scrolled from the keyboard: arrows, PageUp/PageDown and
// Home/End, in a scale mode and in page modes.
#include <algorithm>

#include "PreviewSupport.h"

using namespace previewtest;

namespace {

class ReviewPreviewKeys : public PreviewFixture {
 protected:
  void Press(Integer Key, bool Ctrl = false) {
    SimulateKeyPress(Key, false, Ctrl, false);
    Pump();
  }
  Integer RowStep() {
    return Integer(Preview->GetOptions()->GetVertSpacing()) + Preview->PageHeightOnScreen();
  }
};

}  // namespace

// At a scale: arrows move by a third of a page each way (within the range), PageUp/PageDown by
// the client height, Home/End to the ends.
TEST_F(ReviewPreviewKeys, ScaleModeScrollsByLinesScreensAndEnds) {
  AddNumberedPages(6);
  TKxPreviewPageOptions* O = Preview->GetOptions();
  O->SetScaleMode(smScale);
  O->SetScale(100);
  Preview->SetFocus();
  Pump();
  ASSERT_FALSE(Preview->IsPageMode());
  const Integer CH = Preview->ClientHeight(), Bottom = Preview->VirtualHeight() - CH;
  ASSERT_GT(Bottom, 2 * CH);
  ASSERT_GT(Preview->VirtualWidth(), Preview->ClientWidth());
  Press(VK_DOWN);
  EXPECT_EQ(Preview->ScrollPosY(), RowStep() / 3);
  Press(VK_UP);
  EXPECT_EQ(Preview->ScrollPosY(), 0);
  Press(VK_RIGHT);
  EXPECT_EQ(Preview->ScrollPosX(),
            std::min(Preview->PageWidthOnScreen() / 3, Preview->VirtualWidth() - Preview->ClientWidth()));
  Press(VK_LEFT);
  EXPECT_EQ(Preview->ScrollPosX(), 0);
  Press(VK_NEXT);
  EXPECT_EQ(Preview->ScrollPosY(), CH);
  Press(VK_NEXT);
  EXPECT_EQ(Preview->ScrollPosY(), 2 * CH);
  Press(VK_PRIOR);
  EXPECT_EQ(Preview->ScrollPosY(), CH);
  Press(VK_END);
  EXPECT_EQ(Preview->ScrollPosY(), Bottom);
  Press(VK_DOWN);
  Press(VK_NEXT);
  EXPECT_EQ(Preview->ScrollPosY(), Bottom);
  Press(VK_HOME, true);
  EXPECT_EQ(Preview->ScrollPosY(), 0);
  Press(VK_UP);
  EXPECT_EQ(Preview->ScrollPosY(), 0);
}

// Page modes: arrows move by a row, PageUp/PageDown by the rows shown, the
// horizontal arrows do nothing; a key the application's OnKeyDown takes
// does not scroll.
TEST_F(ReviewPreviewKeys, PageModesScrollByRows) {
  AddNumberedPages(12);
  TKxPreviewPageOptions* O = Preview->GetOptions();
  struct TCase {
    TKxPreviewScaleMode Mode;
    Cardinal Cols, Rows;
  } Cases[] = {{smFullPage, 1, 1}, {smColsRows, 2, 2}};
  Preview->SetFocus();
  Pump();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Mode);
    O->SetScaleMode(C.Mode);
    O->SetCols(C.Cols);
    O->SetRows(C.Rows);
    Preview->First();
    ASSERT_TRUE(Preview->IsPageMode());
    ASSERT_EQ(Preview->RowsShown(), Integer(C.Rows));
    Press(VK_DOWN);
    EXPECT_EQ(Preview->GetTopRow(), 1);
    Press(VK_NEXT);
    EXPECT_EQ(Preview->GetTopRow(), 1 + Integer(C.Rows));
    Press(VK_PRIOR);
    EXPECT_EQ(Preview->GetTopRow(), 1);
    Press(VK_RIGHT);
    EXPECT_EQ(Preview->ScrollPosX(), 0);
    Press(VK_END);
    EXPECT_EQ(Preview->ScrollPosY(), Preview->VirtualHeight() - Preview->ClientHeight());
    Press(VK_HOME);
    EXPECT_EQ(Preview->ScrollPosY(), 0);
  }
  Preview->OnKeyDown = [](TObject*, Word& Key, TShiftState) { Key = 0; };
  Press(VK_DOWN);
  Press(VK_END);
  EXPECT_EQ(Preview->ScrollPosY(), 0);
}
