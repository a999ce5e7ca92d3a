// A memo with scroll bars whose BorderStyle changes while it is shown: the
// sunken edge comes or goes around the bars, and the client area, the bars
// and the text follow it.
#include "MemoTestSupport.h"

using namespace vcl;
using namespace ctltest;

namespace {

class MemoBorderStyleTest : public MemoFixture {};

TEST_F(MemoBorderStyleTest, TheBarsAndTheClientAreaFollowTheBorder) {
  MakeMemo(TRect(100, 100, 500, 400), TRect(10, 10, 210, 130));
  String T;
  for (Integer I = 0; I < 30; ++I) T += "row " + IntToStr(I) + "\n";
  M->SetText(T);
  M->SetScrollBars(ssBoth);
  ShowFocused();
  const Integer Edge = GetSystemMetrics(SM_CXEDGE);
  const Integer VW = GetSystemMetrics(SM_CXVSCROLL), HH = GetSystemMetrics(SM_CYHSCROLL);
  for (TBorderStyle Border : {bsNone, bsSingle, bsNone}) {
    SCOPED_TRACE(int(Border));
    M->SetBorderStyle(Border);
    Pump();
    const bool Edged = Border == bsSingle;
    EXPECT_EQ((GetWindowLong(M->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0, Edged);
    const Integer Inset = Edged ? Edge : 0;
    EXPECT_EQ(M->ClientWidth(), M->Width() - 2 * Inset - VW);
    EXPECT_EQ(M->ClientHeight(), M->Height() - 2 * Inset - HH);
    // As shown: the memo's corner is its edge's or its white text area; the
    // vertical bar (not white) ends at the edge or at the memo's side.
    std::unique_ptr<TBitmap> Shot = RenderControl(M);
    Shot->SaveToPNGFile(String(::testing::TempDir()) + "memo-border-" + (Edged ? "single" : "none") + ".png");
    TCanvas* C = Shot->Canvas();
    EXPECT_EQ(C->GetPixel(0, M->Height() / 2) == clWhite, !Edged);
    const Integer Mid = M->Height() / 3;
    EXPECT_NE(C->GetPixel(M->Width() - 1 - Inset - VW / 2, Mid), clWhite);
    EXPECT_EQ(C->GetPixel(M->Width() - 1 - Inset - VW - 2, Mid), clWhite);
    // The arrow at the bar's bottom scrolls the text a row.
    TRect W;
    GetWindowRect(M->Handle(), W);
    M->SetSelStart(0);
    Pump();
    const Integer Before = GetScrollPos(M->Handle(), SB_VERT);
    SimulateClick(TPoint(W.Right - Inset - VW / 2, W.Bottom - Inset - HH - VW / 2));
    Pump();
    EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), Before + 1);
    ResetInputState();
  }
}

}  // namespace
