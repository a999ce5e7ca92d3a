// A shown memo with scroll bars whose border is switched on and off again
// and again while the user has typed, selected and scrolled: each switch
// keeps the text, the selection, the caret, the scroll position, the
// modified flag and the focus.
#include "MemoTestSupport.h"

using namespace vcl;
using namespace ctltest;

namespace {

class ReviewMemoBorderToggleTest : public MemoFixture {};

TEST_F(ReviewMemoBorderToggleTest, EachSwitchKeepsWhatTheUserDid) {
  MakeMemo(TRect(100, 100, 500, 400), TRect(10, 10, 210, 130));
  String T;
  for (Integer I = 0; I < 40; ++I) T += "row " + IntToStr(I) + " of the memo's text\n";
  M->SetText(T);
  M->SetScrollBars(ssBoth);
  M->SetWordWrap(false);
  ShowFocused();
  // The user types a letter, scrolls a few rows down and selects a word.
  SimulateText("x");
  Pump();
  for (int I = 0; I < 6; ++I) SendMessage(M->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  Pump();
  M->SetSelStart(1 + 8 * 26 + 4);
  M->SetSelLength(3);
  for (int I = 0; I < 6; ++I) SendMessage(M->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  Pump();
  const String Text = M->Text();
  const Integer Start = M->SelStart(), Length = M->SelLength();
  const Integer VPos = GetScrollPos(M->Handle(), SB_VERT);
  ASSERT_GT(VPos, 0);
  ASSERT_TRUE(M->Modified());
  const TPoint Caret = M->CaretPos();
  int Shot = 0;
  for (TBorderStyle Border : {bsNone, bsSingle, bsNone, bsSingle, bsNone, bsSingle}) {
    SCOPED_TRACE(Shot);
    M->SetBorderStyle(Border);
    Pump();
    EXPECT_EQ(M->Text(), Text);
    EXPECT_EQ(M->SelStart(), Start);
    EXPECT_EQ(M->SelLength(), Length);
    EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), VPos);
    EXPECT_TRUE(M->Modified());
    EXPECT_TRUE(M->Focused());
    EXPECT_EQ(M->CaretPos(), Caret);
    std::unique_ptr<TBitmap> Img = RenderControl(F);
    Img->SaveToPNGFile(String(::testing::TempDir()) + "review-memo-border-" + IntToStr(Shot++) + ".png");
  }
  // It still scrolls and takes keys where the caret is.
  SimulateText("y");
  Pump();
  EXPECT_EQ(M->Text().substr(size_t(Start), 1), "y");
}

}  // namespace
