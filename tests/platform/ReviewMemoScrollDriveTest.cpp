// A memo with scroll bars driven as a user drives it: the bars' ranges
// through edits, the wheel, presses on the bars released elsewhere, bars
// changed under a selection, handlers that free the memo while it scrolls,
// read-only and empty memos, and lines replaced under the view.
#include "MemoTestSupport.h"
#include "vcl/ComponentWatch.h"

using namespace vcl;
using namespace ctltest;

namespace {

// The memo's window less its sunken edge, inside which its bars lie.
TRect RmsBarsRect(TWinControl* C) {
  TRect W;
  GetWindowRect(C->Handle(), W);
  if (GetWindowLong(C->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
    InflateRect(W, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  return W;
}

TScrollInfo RmsInfo(TWinControl* C, Integer Bar) {
  TScrollInfo SI;
  SI.fMask = SIF_ALL;
  GetScrollInfo(C->Handle(), Bar, SI);
  return SI;
}

String RmsLines(Integer N) {
  String T;
  for (Integer I = 0; I < N; ++I) T += (I ? "\n" : "") + String("row ") + IntToStr(I);
  return T;
}

class ReviewMemoScrollDriveTest : public MemoFixture {
 protected:
  void SetUp() override {
    MemoFixture::SetUp();
    MakeMemo(TRect(100, 100, 520, 420), TRect(10, 10, 210, 130));
    Other = new TEdit(F);
    Other->SetParent(F);
    Other->SetBounds(10, 240, 120, 24);
    LineH = RowHeightOf(M);
  }
  // The horizontal range a memo made afresh with this text and font shows.
  Integer FreshWidth() {
    auto* Fresh = new TMemo(F);
    Fresh->SetParent(F);
    Fresh->SetBounds(220, 10, 150, 100);
    Fresh->SetScrollBars(ssBoth);
    Fresh->SetWordWrap(false);
    Fresh->SetFont(M->GetFont());
    Fresh->SetText(M->GetText());
    Fresh->Repaint();
    const Integer W = RmsInfo(Fresh, SB_HORZ).nMax;
    delete Fresh;
    return W;
  }
  Integer Shown() { return M->TextArea().Height() / LineH; }
  TPoint OnVertBar(double Along) {
    const TRect W = RmsBarsRect(M);
    const Integer VW = GetSystemMetrics(SM_CXVSCROLL);
    const bool Horz = GetWindowLong(M->Handle(), GWL_STYLE) & WS_HSCROLL;
    const Integer Len = W.Height() - (Horz ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    return TPoint(W.Right - VW / 2, W.Top + std::clamp(Integer(Len * Along), 1, Len - 2));
  }
  TEdit* Other = nullptr;
  Integer LineH = 0;
};

// The horizontal bar spans the widest row however the rows change: as wide
// as a memo measuring the same text afresh shows.
TEST_F(ReviewMemoScrollDriveTest, TheHorizontalRangeFollowsTheWidestRowThroughEdits) {
  M->SetScrollBars(ssBoth);
  M->SetWordWrap(false);
  M->SetText("short\nthe widest row of them all, by far\nmid row\nlast");
  ShowFocused();
  struct {
    const char* Name;
    std::function<void()> Edit;
  } Steps[] = {
      {"typing into the last row", [&] {
         SimulateKeyPress(VK_END, false, true);
         SimulateText(" grows and grows past every other row there is");
       }},
      {"a new first row, typed", [&] {
         SimulateKeyPress(VK_HOME, false, true);
         SimulateText("x");
         SimulateKeyPress(VK_RETURN);
       }},
      {"the widest row deleted", [&] {
         SimulateKeyPress(VK_END, false, true);
         SimulateKeyPress(VK_HOME, true);
         SimulateKeyPress(VK_BACK);
       }},
      {"a row split in two", [&] {
         M->SetSelStart(Integer(M->GetText().find("widest")) + 3);
         SimulateKeyPress(VK_RETURN);
       }},
      {"two rows joined", [&] {
         M->SetSelStart(Integer(M->GetText().find("mid row")) + 7);
         SimulateKeyPress(VK_DELETE);
       }},
      {"the lines replaced", [&] { M->Lines()->SetText("one\ntwo rows wide enough\nthree"); }},
      {"the same text in a larger font", [&] { M->GetFont()->SetSize(M->GetFont()->GetSize() + 6); }},
      {"the text emptied", [&] { M->SetText(""); }},
  };
  for (auto& S : Steps) {
    SCOPED_TRACE(S.Name);
    S.Edit();
    Pump();
    M->Repaint();
    EXPECT_EQ(RmsInfo(M, SB_HORZ).nMax, FreshWidth());
  }
}

// The wheel scrolls the rows a few at a time without moving the caret, and
// stops at the ends; a memo whose text fits passes the wheel on.
TEST_F(ReviewMemoScrollDriveTest, TheWheelScrollsTheRowsAndLeavesTheCaret) {
  M->SetScrollBars(ssVertical);
  M->SetText(RmsLines(40));
  ShowFocused();
  M->SetSelStart(0);
  Pump();
  const TPoint Mid = At(M, 50, 50);
  SimulateMouseWheel(Mid, -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), 3);
  EXPECT_EQ(M->GetSelStart(), 0);
  for (Integer I = 0; I < 30; ++I) SimulateMouseWheel(Mid, -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), 40 - Shown());
  SimulateMouseWheel(Mid, WHEEL_DELTA);
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), 40 - Shown() - 3);
  // A handler may take the wheel.
  M->OnMouseWheel = [](TObject*, TShiftState, Integer, TPoint, bool& Handled) { Handled = true; };
  SimulateMouseWheel(Mid, WHEEL_DELTA);
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), 40 - Shown() - 3);
  EXPECT_EQ(M->GetSelStart(), 0);
}

// A press on an arrow scrolls once; the release elsewhere (in the text, or
// off the memo) neither scrolls again nor selects, and the next click in the
// text places the caret as usual.
TEST_F(ReviewMemoScrollDriveTest, APressOnAnArrowReleasedElsewhereScrollsOnce) {
  M->SetScrollBars(ssVertical);
  M->SetText(RmsLines(40));
  ShowFocused();
  M->SetSelStart(0);
  Pump();
  struct {
    const char* Name;
    TPoint Release;
  } Cases[] = {
      {"released in the text", At(M, 40, 40)},
      {"released off the memo", At(M, 300, 200)},
      {"released on the other arrow", OnVertBar(0.01)},
  };
  Integer Top = 0;
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    SimulateMouseDown(OnVertBar(0.99));
    Pump();
    EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), Top + 1);
    SimulateMouseMove(C.Release);
    Pump();
    SimulateMouseUp(C.Release);
    Pump();
    ResetInputState();
    ++Top;
    EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), Top);
    EXPECT_EQ(M->GetSelStart(), 0);
    EXPECT_EQ(M->GetSelLength(), 0);
  }
  // A click on the top row shown puts the caret there.
  SimulateClick(At(M, M->TextArea().Left + 1, M->TextArea().Top + LineH / 2));
  Pump();
  EXPECT_EQ(M->GetSelStart(), Integer(M->GetText().find("row " + IntToStr(Top))));
  EXPECT_EQ(M->GetSelLength(), 0);
}

// The thumb, held and dragged, scrolls the view as it goes (past the end it
// stops at the last page) and stays where it is let go, wherever the
// release is; the caret stays.
TEST_F(ReviewMemoScrollDriveTest, ADraggedThumbScrollsTheViewAsItGoes) {
  M->SetScrollBars(ssVertical);
  M->SetText(RmsLines(40));
  ShowFocused();
  M->SetSelStart(0);
  Pump();
  const TRect W = RmsBarsRect(M);
  const Integer X = W.Right - GetSystemMetrics(SM_CXVSCROLL) / 2;
  const Integer ThumbY = W.Top + GetSystemMetrics(SM_CYVSCROLL) + 3;  // the thumb at the top
  SimulateMouseDown(TPoint(X, ThumbY));
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), 0);
  SimulateMouseMove(TPoint(X, ThumbY + 20));
  Pump();
  const Integer Mid = GetScrollPos(M->Handle(), SB_VERT);
  EXPECT_GT(Mid, 0);
  // Off the bar, the drag goes on; back up it follows.
  SimulateMouseMove(TPoint(X - 120, ThumbY + 10));
  Pump();
  const Integer Less = GetScrollPos(M->Handle(), SB_VERT);
  EXPECT_GT(Less, 0);
  EXPECT_LT(Less, Mid);
  SimulateMouseMove(TPoint(X, W.Bottom + 200));
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), 40 - Shown());
  // Let go off the bar: the view stays, nothing is selected.
  SimulateMouseMove(TPoint(X - 150, W.Bottom + 200));
  Pump();
  SimulateMouseUp(TPoint(X - 150, W.Bottom + 200));
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), 40 - Shown());
  EXPECT_EQ(M->GetSelStart(), 0);
  EXPECT_EQ(M->GetSelLength(), 0);
  // The pointer's moves after the release are the text's again.
  SimulateMouseMove(At(M, 40, 60));
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), 40 - Shown());
  SaveControlToPNG(F, String(::testing::TempDir()) + "review-memo-thumb-dragged.png");
}

// A line wider than a scroll message's 16-bit position: the dragged thumb
// still takes the view to the line's end (and back to its start).
TEST_F(ReviewMemoScrollDriveTest, ADraggedThumbReachesTheEndOfAVeryLongLine) {
  M->SetScrollBars(ssHorizontal);
  String Long;
  for (Integer I = 0; I < 2400; ++I) Long += "word" + IntToStr(I % 10) + " ";
  M->SetText(Long);
  ShowFocused();
  M->SetSelStart(0);
  Pump();
  const TScrollInfo SI = RmsInfo(M, SB_HORZ);
  ASSERT_GT(SI.nMax, 70000);
  const TRect W = RmsBarsRect(M);
  const Integer Y = W.Bottom - GetSystemMetrics(SM_CYHSCROLL) / 2;
  const Integer ThumbX = W.Left + GetSystemMetrics(SM_CXHSCROLL) + 3;
  SimulateMouseDown(TPoint(ThumbX, Y));
  Pump();
  for (Integer X : {ThumbX + 60, W.Right + 100}) {
    SimulateMouseMove(TPoint(X, Y));
    Pump();
  }
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_HORZ), SI.nMax + 1 - Integer(SI.nPage));
  SimulateMouseUp(TPoint(W.Right + 100, Y));
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_HORZ), SI.nMax + 1 - Integer(SI.nPage));
  EXPECT_EQ(M->GetSelStart(), 0);
}

// The memo's sunken edge goes around its text and its bars alike: the
// window's outermost pixels are the edge's, beside the bars too, and the
// text keeps the room it has without bars.
TEST_F(ReviewMemoScrollDriveTest, TheSunkenEdgeEnclosesTheBars) {
  M->SetText(RmsLines(40));
  ShowFocused();
  const TRect Plain = M->TextArea();
  M->SetScrollBars(ssBoth);
  Pump();
  M->Repaint();
  const Integer VW = GetSystemMetrics(SM_CXVSCROLL), HH = GetSystemMetrics(SM_CYHSCROLL);
  EXPECT_EQ(M->TextArea().Width(), Plain.Width() - VW);
  EXPECT_EQ(M->TextArea().Height(), Plain.Height() - HH);
  std::unique_ptr<TBitmap> B = F->GetFormImage();
  TRect W;
  GetWindowRect(M->Handle(), W);
  const TPoint WO = F->ScreenToClient(W.TopLeft());
  const Integer R = WO.X + W.Width() - 1, Bo = WO.Y + W.Height() - 1;
  struct {
    const char* Name;
    Integer X, Y;
    TColor Color;
  } Spots[] = {
      {"left of the horizontal bar", WO.X, Bo - HH / 2, clBtnShadow},
      {"above the vertical bar", WO.X + W.Width() - VW / 2, WO.Y, clBtnShadow},
      {"right of the vertical bar", R, WO.Y + W.Height() / 2, clBtnHighlight},
      {"below the horizontal bar", WO.X + W.Width() / 2, Bo, clBtnHighlight},
  };
  for (auto& S : Spots) {
    SCOPED_TRACE(S.Name);
    EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(S.X, S.Y)), ColorToRGB(S.Color));
  }
  SaveControlToPNG(F, String(::testing::TempDir()) + "review-memo-edge.png");
}

// Changing the bars of a focused memo with a selection keeps the focus, the
// selection and the caret's row in view.
TEST_F(ReviewMemoScrollDriveTest, ChangingTheBarsKeepsFocusSelectionAndView) {
  M->SetText(RmsLines(40));
  ShowFocused();
  const Integer Start = Integer(M->GetText().find("row 30"));
  M->SetSelStart(Start);
  M->SetSelLength(6);
  Pump();
  for (TScrollStyle S : {ssBoth, ssNone, ssHorizontal, ssVertical}) {
    SCOPED_TRACE(int(S));
    M->SetScrollBars(S);
    Pump();
    EXPECT_TRUE(M->Focused());
    EXPECT_EQ(M->GetSelStart(), Start);
    EXPECT_EQ(M->GetSelLength(), 6);
    // The selected row is among those shown: the top row shown (where a
    // click lands) is at most a page above it.
    SimulateClick(At(M, M->TextArea().Left + 1, M->TextArea().Top + LineH / 2));
    Pump();
    ResetInputState();
    const String T = M->GetText();
    const Integer Top = StrToInt(T.substr(size_t(M->GetSelStart()) + 4, T.find('\n', size_t(M->GetSelStart())) -
                                                                            size_t(M->GetSelStart()) - 4));
    EXPECT_LE(Top, 30);
    EXPECT_GT(Top + Shown(), 30);
    M->SetSelStart(Start);
    M->SetSelLength(6);
    Pump();
  }
  SimulateText("Z");
  Pump();
  EXPECT_NE(M->GetText().find("Z\nrow 31"), String::npos);
}

// Handlers that free the memo (or its form) while the memo scrolls end the
// input there; what is left of the form takes the next input.
TEST_F(ReviewMemoScrollDriveTest, AHandlerFreeingTheMemoWhileItScrollsEndsTheInput) {
  enum TWay { wType, wPageDown, wEnter, wClickBar, wClickText };
  struct {
    const char* Name;
    TWay Way;
    bool FreesForm;
  } Cases[] = {
      {"OnChange, typing at the end of a long line", wType, false},
      {"OnChange freeing the form", wType, true},
      {"OnKeyDown, Page Down", wPageDown, false},
      {"OnKeyDown freeing the form", wPageDown, true},
      {"OnKeyPress, Enter", wEnter, false},
      {"OnMouseDown, a click on the scrolled text", wClickText, false},
      {"OnMouseDown freeing the form", wClickText, true},
      {"OnChange by nothing: a click on the bar", wClickBar, false},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!F) SetUp();
    M->SetScrollBars(ssBoth);
    M->SetText(RmsLines(40) + "\nthe last line, long enough to scroll the view sideways when typed at");
    ShowFocused();
    SimulateKeyPress(VK_END, false, true);
    Pump();
    TComponentWatch FormWatch(F), MemoWatch(M);
    bool Fired = false;
    auto Free = [&] {
      if (Fired) return;
      Fired = true;
      if (C.FreesForm) delete F;
      else delete M;
    };
    switch (C.Way) {
      case wType: M->OnChange = [&](TObject*) { Free(); }; break;
      case wPageDown: M->OnKeyDown = [&](TObject*, Word&, TShiftState) { Free(); }; break;
      case wEnter: M->OnKeyPress = [&](TObject*, char32_t&) { Free(); }; break;
      case wClickText: M->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { Free(); }; break;
      case wClickBar: M->OnChange = [&](TObject*) { Free(); }; break;
    }
    switch (C.Way) {
      case wType: SimulateText("abc"); break;
      case wPageDown: SimulateKeyPress(VK_PRIOR); break;
      case wEnter: SimulateKeyPress(VK_RETURN); break;
      case wClickText: SimulateClick(At(M, 30, 30)); break;
      case wClickBar: SimulateClick(OnVertBar(0.01)); break;
    }
    Pump();
    ResetInputState();
    EXPECT_EQ(Fired, C.Way != wClickBar);
    EXPECT_EQ(FormWatch.Gone(), C.FreesForm && Fired);
    ExpectTheFormGoesOn(FormWatch.Gone(), F, Other);
    F = nullptr;
  }
  SetUp();
}

// A read-only memo scrolls by its bars, wheel and keys but keeps its text;
// an empty memo's bars do nothing; lines replaced under a scrolled view keep
// the view inside the new rows.
TEST_F(ReviewMemoScrollDriveTest, ReadOnlyEmptyAndReplacedMemosScrollWithinTheirRows) {
  M->SetScrollBars(ssBoth);
  M->SetReadOnly(true);
  M->SetText(RmsLines(40));
  ShowFocused();
  SimulateClick(OnVertBar(0.99));
  SimulateMouseWheel(At(M, 40, 40), -WHEEL_DELTA);
  SimulateKeyPress(VK_NEXT);
  SimulateText("q");
  Pump();
  EXPECT_GT(GetScrollPos(M->Handle(), SB_VERT), 3);
  EXPECT_EQ(M->GetText(), RmsLines(40));
  // Scrolled to the end, then most lines go.
  M->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  Pump();
  M->Lines()->SetText(RmsLines(3));
  Pump();
  M->Repaint();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), 0);
  SimulateClick(At(M, M->TextArea().Left + 1, M->TextArea().Top + LineH / 2));
  Pump();
  EXPECT_EQ(M->GetSelStart(), 0);
  // Empty: every part of the bars is a no-op.
  M->SetReadOnly(false);
  M->SetText("");
  Pump();
  for (double Along : {0.01, 0.5, 0.99}) {
    SimulateClick(OnVertBar(Along));
    Pump();
  }
  SimulateMouseWheel(At(M, 40, 40), -WHEEL_DELTA);
  SimulateKeyPress(VK_NEXT);
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_VERT), 0);
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_HORZ), 0);
  SimulateText("ok");
  Pump();
  EXPECT_EQ(M->GetText(), "ok");
}

// Long lines of ideographs, emoji and combining marks typed into a memo with
// a horizontal bar: the caret stays in view, and the bar spans the line.
TEST_F(ReviewMemoScrollDriveTest, TypedUnicodeLinesKeepTheCaretInView) {
  M->SetScrollBars(ssBoth);
  ShowFocused();
  const String Line = "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xAE\xE8\xA1\x8C "   // ideographs and kana
                      "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD "   // emoji, with a skin tone
                      "e\xCC\x81" "a\xCC\x88" "o\xCC\x83 ";                 // combining marks
  for (Integer I = 0; I < 4; ++I) SimulateText(Line);
  SimulateKeyPress(VK_RETURN);
  SimulateText(Line);
  Pump();
  EXPECT_EQ(M->GetText(), Line + Line + Line + Line + "\n" + Line);
  SimulateKeyPress(VK_UP);
  SimulateKeyPress(VK_END);
  Pump();
  const TScrollInfo SI = RmsInfo(M, SB_HORZ);
  EXPECT_GT(SI.nPos, 0);
  EXPECT_EQ(SI.nPos, SI.nMax + 1 - Integer(SI.nPage));
  SaveControlToPNG(F, String(::testing::TempDir()) + "review-memo-unicode-end.png");
  // Back to the line's start, the view goes back too; a click at the
  // left of the view then lands at the start.
  SimulateKeyPress(VK_HOME);
  Pump();
  EXPECT_EQ(GetScrollPos(M->Handle(), SB_HORZ), 0);
  SimulateClick(At(M, M->TextArea().Left + 1, M->TextArea().Top + LineH / 2));
  Pump();
  EXPECT_EQ(M->GetSelStart(), 0);
  SaveControlToPNG(F, String(::testing::TempDir()) + "review-memo-unicode-home.png");
}

}  // namespace
