// A memo's ScrollBars: the bars it asks for are shown beside its text and
// scroll the view (arrows a row, or a step sideways; the track a page; the
// thumb where it is put) without moving the caret, until the caret moves
// and the view follows it again. A horizontal bar keeps the lines unwrapped.
#include "MemoTestSupport.h"
#include "vcl/ComCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

constexpr Integer MsbLines = 30;
// Line 3 goes on far past the memo's right edge.
const String MsbLongTail = " and a line far too long to be seen whole, much too long to be seen whole in the memo";

class MemoScrollBarsTest : public MemoFixture {
 protected:
  void SetUp() override {
    MemoFixture::SetUp();
    MakeMemo(TRect(100, 100, 500, 400), TRect(10, 10, 210, 130));
    String T;
    for (Integer I = 0; I < MsbLines; ++I) {
      Starts.push_back(Integer(T.size()));
      T += "row " + IntToStr(I) + (I == 3 ? MsbLongTail : "");
      if (I + 1 < MsbLines) T += "\n";
    }
    M->SetText(T);
    LineH = RowHeightOf(M);
    ShowFocused();
  }
  DWORD Style() { return DWORD(GetWindowLong(M->Handle(), GWL_STYLE)); }
  Integer Shown() { return M->TextArea().Height() / LineH; }
  // A screen point on a bar: At runs from 0 at the bar's start to 1 at its end.
  TPoint OnBar(bool Vert, double Along) {
    TRect W;
    GetWindowRect(M->Handle(), W);
    // The bars lie inside the window's sunken edge.
    if (GetWindowLong(M->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
      InflateRect(W, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
    const Integer VW = GetSystemMetrics(SM_CXVSCROLL), HH = GetSystemMetrics(SM_CYHSCROLL);
    const bool Both = (Style() & WS_VSCROLL) && (Style() & WS_HSCROLL);
    if (Vert) {
      const Integer Len = W.Height() - (Both ? HH : 0);
      return TPoint(W.Right - VW / 2, W.Top + std::clamp(Integer(Len * Along), 1, Len - 2));
    }
    const Integer Len = W.Width() - (Both ? VW : 0);
    return TPoint(W.Left + std::clamp(Integer(Len * Along), 1, Len - 2), W.Bottom - HH / 2);
  }
  void ClickBar(bool Vert, double Along) {
    SimulateClick(OnBar(Vert, Along));
    Pump();
  }
  // The offset a click a few pixels into the top text row lands on.
  Integer ClickTopRow() {
    const TRect A = M->TextArea();
    SimulateClick(At(M, A.Left + 1, A.Top + LineH / 2));
    Pump();
    ResetInputState();
    return M->GetSelStart();
  }
  Integer LineH = 0;
  std::vector<Integer> Starts;
};

TEST_F(MemoScrollBarsTest, EachStyleShowsItsBarsAndAHorizontalOneKeepsLinesWhole) {
  struct {
    TScrollStyle Bars;
    bool WordWrap, Vert, Horz, Wraps;
  } Cases[] = {
      {ssNone, true, false, false, true},      {ssVertical, true, true, false, true},
      {ssHorizontal, true, false, true, false}, {ssBoth, true, true, true, false},
      {ssNone, false, false, false, false},    {ssVertical, false, true, false, false},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(int(C.Bars) * 10 + int(C.WordWrap));
    M->SetWordWrap(C.WordWrap);
    M->SetScrollBars(C.Bars);
    Pump();
    EXPECT_EQ((Style() & WS_VSCROLL) != 0, C.Vert);
    EXPECT_EQ((Style() & WS_HSCROLL) != 0, C.Horz);
    // The client area leaves room for the bars (and the sunken edge around
    // them, the window's when there are bars).
    TRect W;
    GetWindowRect(M->Handle(), W);
    const Integer Edge = C.Vert || C.Horz ? 2 * GetSystemMetrics(SM_CXEDGE) : 0;
    EXPECT_EQ(M->ClientWidth(), W.Width() - Edge - (C.Vert ? GetSystemMetrics(SM_CXVSCROLL) : 0));
    EXPECT_EQ(M->ClientHeight(), W.Height() - Edge - (C.Horz ? GetSystemMetrics(SM_CYHSCROLL) : 0));
    // The long line 3 wraps onto row 4, or stays one row (line 4 on row 4).
    M->SetSelStart(0);
    Pump();
    const TRect A = M->TextArea();
    SimulateClick(At(M, A.Left + 1, A.Top + 4 * LineH + LineH / 2));
    Pump();
    ResetInputState();
    if (C.Wraps) {
      EXPECT_LT(M->GetSelStart(), Starts[4]);
    } else {
      EXPECT_EQ(M->GetSelStart(), Starts[4]);
    }
    if (C.Vert) {
      TScrollInfo SI;
      SI.fMask = SIF_ALL;
      ASSERT_TRUE(GetScrollInfo(M->Handle(), SB_VERT, SI));
      EXPECT_EQ(SI.nMin, 0);
      // One position a row: the wrapped long line takes more than one.
      if (C.Wraps) {
        EXPECT_GT(SI.nMax, MsbLines - 1);
      } else {
        EXPECT_EQ(SI.nMax, MsbLines - 1);
      }
      EXPECT_EQ(Integer(SI.nPage), Shown());
    }
  }
}

TEST_F(MemoScrollBarsTest, VerticalBarScrollsTheRowsAndLeavesTheCaret) {
  M->SetScrollBars(ssVertical);
  M->SetWordWrap(false);
  Pump();
  const Integer Page = Shown();
  const Integer Last = MsbLines - Page;
  ASSERT_GT(Last, Page);
  struct {
    const char* Name;
    double Along;  // where on the bar the click lands; < 0: a thumb drag to Pos
    Integer Pos;
    Integer Top;
  } Steps[] = {
      {"the down arrow scrolls a row", 0.99, 0, 1},
      {"again", 0.99, 0, 2},
      {"the up arrow scrolls back a row", 0.01, 0, 1},
      {"the track below the thumb scrolls a page", 0.85, 0, 1 + Page},
      {"the track above the thumb scrolls back a page", 0.2, 0, 1},
      {"the dragged thumb scrolls to its place", -1, 9, 9},
      {"the thumb dragged past the end stops at the last page", -1, 99, Last},
      {"the down arrow on the last page does nothing", 0.99, 0, Last},
  };
  M->SetSelStart(2);
  Pump();
  for (auto& S : Steps) {
    SCOPED_TRACE(S.Name);
    if (S.Along >= 0) {
      ClickBar(true, S.Along);
    } else {
      M->Perform(WM_VSCROLL, MakeWParam(Word(SB_THUMBTRACK), Word(S.Pos)), 0);
      M->Perform(WM_VSCROLL, SB_ENDSCROLL, 0);
      Pump();
    }
    EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), S.Top);
    EXPECT_EQ(M->GetSelStart(), 2) << "scrolling leaves the caret";
  }
  // The rows shown are the ones the bar says: a click lands on the top one.
  EXPECT_EQ(ClickTopRow(), Starts[size_t(Last)]);
  // Once the caret moves (to the first line) the view follows it back.
  SimulateKeyPress(VK_HOME, false, true);
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), 0);
  EXPECT_EQ(ClickTopRow(), 0);
  SaveControlToPNG(F, String(::testing::TempDir()) + "memo-scroll-bars.png");
}

TEST_F(MemoScrollBarsTest, HorizontalBarScrollsTheLinesSideways) {
  M->SetScrollBars(ssBoth);
  Pump();
  const TRect A = M->TextArea();
  TScrollInfo SI;
  SI.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(M->Handle(), SB_HORZ, SI));
  EXPECT_EQ(Integer(SI.nPage), A.Width());
  ASSERT_GT(SI.nMax, 2 * A.Width()) << "as wide as the longest line";
  // The right arrow, then the track right of the thumb.
  ClickBar(false, 0.99);
  const Integer Step = GetScrollPos(M->Handle(), SB_HORZ);
  EXPECT_GT(Step, 0);
  ClickBar(false, 0.8);
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_HORZ), Step + A.Width());
  // A click at the left of the view lands past the start of the line there.
  const Integer Row3 = Starts[3];
  M->Perform(WM_VSCROLL, MakeWParam(Word(SB_THUMBPOSITION), Word(3)), 0);
  Pump();
  const Integer Hit = ClickTopRow();
  EXPECT_GT(Hit, Row3 + 5);
  EXPECT_LT(Hit, Starts[4]);
  // The left arrow goes back; the thumb dragged to the start shows the start.
  const Integer Before = GetScrollPos(M->Handle(), SB_HORZ);
  ClickBar(false, 0.01);
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_HORZ), Before - Step);
  M->Perform(WM_HSCROLL, MakeWParam(Word(SB_THUMBTRACK), Word(0)), 0);
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_HORZ), 0);
  // End on the long line brings its end into view.
  M->SetSelStart(Row3);
  SimulateKeyPress(VK_END);
  Pump();
  EXPECT_EQ(M->GetSelStart(), Starts[4] - 1);
  // As far as the bar goes: the caret at the area's right edge.
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_HORZ), SI.nMax + 1 - A.Width());
  SaveControlToPNG(F, String(::testing::TempDir()) + "memo-scroll-bars-both.png");
}

// The rich edit, a memo too, lays out and scrolls its text itself: its
// ScrollBars ask for no window bars.
TEST_F(MemoScrollBarsTest, ARichEditTakesNoBars) {
  auto* R = new TRichEdit(F);
  R->SetParent(F);
  R->SetBounds(220, 10, 150, 100);
  R->SetScrollBars(ssBoth);
  Pump();
  EXPECT_EQ(DWORD(GetWindowLong(R->Handle(), GWL_STYLE)) & (WS_VSCROLL | WS_HSCROLL), 0u);
}

}  // namespace
