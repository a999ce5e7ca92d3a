// A memo with WordWrap shows each line broken into display rows that fit its
// width; the caret, clicks, drags and the arrow keys go by those rows, while
// Lines and the text stay as typed.
#include "MemoTestSupport.h"

using namespace vcl;
using namespace ctltest;

namespace {

class MemoWordWrapTest : public MemoFixture {
 protected:
  void SetUp() override {
    MemoFixture::SetUp();
    MakeMemo(TRect(100, 100, 600, 400), TRect(0, 0, 185, 89));
    LineH = RowHeightOf(M);
    ShowFocused();
  }
  Integer Width(const String& S) {
    TBitmap Probe(1, 1);
    Probe.Canvas()->SetFont(M->GetFont());
    return Probe.Canvas()->TextWidth(S);
  }
  // Sizes the memo so that its text area is AreaWidth wide and Rows rows high.
  void SizeArea(Integer AreaWidth, Integer Rows = 6) {
    M->SetBounds(10, 10, 200, 200);
    const TRect A = M->TextArea();
    M->SetBounds(10, 10, AreaWidth + 200 - A.Width(), Rows * LineH + 200 - A.Height());
    Pump();
  }
  // The ink of each row of the area in the painted memo (-1 for none).
  struct TInk {
    Integer Left = -1, Right = -1;
  };
  std::vector<TInk> RowInk() {
    TBitmap B(M->GetWidth(), M->GetHeight());
    M->PaintTo(B.Canvas(), 0, 0);
    const TRect A = M->TextArea();
    // The client area's place in the painted window (inside a window edge).
    TRect W;
    GetWindowRect(M->Handle(), W);
    const TPoint O = M->ClientToScreen(TPoint(0, 0)) - W.TopLeft();
    std::vector<TInk> R;
    for (Integer Y = A.Top; Y + LineH <= A.Bottom; Y += LineH) {
      TInk Ink;
      for (Integer YY = Y; YY < Y + LineH; ++YY)
        for (Integer X = A.Left; X < A.Right; ++X)
          if (B.Canvas()->GetPixel(X + O.X, YY + O.Y) != clWhite) {
            Ink.Left = Ink.Left < 0 ? X : std::min(Ink.Left, X);
            Ink.Right = std::max(Ink.Right, X);
          }
      R.push_back(Ink);
    }
    return R;
  }
  // Screen point in row Row of the area, X pixels into the text area.
  TPoint InRow(Integer Row, Integer X) {
    const TRect A = M->TextArea();
    return At(M, A.Left + X, A.Top + Row * LineH + LineH / 2);
  }
  void Press(Integer Key, bool Shift = false) {
    SimulateKeyPress(Key, Shift);
    Pump();
  }
  Integer LineH = 0;
};

// "aaaa bbbb " fits the area and "aaaa bbbb c" does not: rows "aaaa bbbb "
// and "cccc dddd".
const String WrapWords = "aaaa bbbb cccc dddd";

TEST_F(MemoWordWrapTest, TypedLineShowsInRowsBrokenAtBlanksAndLinesStayAsTyped) {
  SizeArea(Width("aaaa bbbb") + 2);
  ASSERT_LT(Width("aaaa bbbb") + 2, Width("aaaa bbbb c"));
  SimulateText(WrapWords);
  Pump();
  EXPECT_EQ(M->GetText(), WrapWords);
  EXPECT_EQ(M->Lines()->Count(), 1);
  EXPECT_EQ(M->Lines()->Get(0), WrapWords);
  const TRect A = M->TextArea();
  auto Ink = RowInk();
  ASSERT_GE(Ink.size(), 3u);
  EXPECT_GE(Ink[0].Left, 0);
  EXPECT_GE(Ink[1].Left, 0) << "the rest of the line goes on the second row";
  EXPECT_LT(Ink[0].Right, A.Left + Width("aaaa bbbb") + 1);
  EXPECT_LT(Ink[1].Right, A.Left + Width("cccc dddd") + 2);  // the caret stands after "dddd"
  EXPECT_LT(Ink[2].Left, 0);
  // The caret, typed at the text's end, is on the second row: Home goes to
  // its start, Up to the first row, End to that row's end.
  Press(VK_HOME);
  EXPECT_EQ(M->GetSelStart(), 10);
  Press(VK_UP);
  EXPECT_EQ(M->GetSelStart(), 0);
  Press(VK_END);
  EXPECT_EQ(M->GetSelStart(), 10);
  // Still shown at the first row's end: Down goes to the end of the second.
  Press(VK_DOWN);
  EXPECT_EQ(M->GetSelStart(), 19);
  Press(VK_HOME, true);
  EXPECT_EQ(M->GetSelText(), "cccc dddd");
  // The line's own ends are Ctrl+Home and Ctrl+End; CaretPos counts in Lines.
  SimulateKeyPress(VK_HOME, false, true);
  Pump();
  EXPECT_EQ(M->GetSelStart(), 0);
  SimulateKeyPress(VK_END, false, true);
  Pump();
  EXPECT_EQ(M->GetSelStart(), 19);
  EXPECT_EQ(M->CaretPos(), TPoint(19, 0));
}

TEST_F(MemoWordWrapTest, ClicksAndDragsLandOnTheRowsShown) {
  SizeArea(Width("aaaa bbbb") + 2);
  M->SetText(WrapWords);
  Pump();
  SimulateClick(InRow(1, 1));
  Pump();
  EXPECT_EQ(M->GetSelStart(), 10);
  ResetInputState();
  // Past the first row's end the caret stays on that row: typing goes in
  // there, and Down takes it to the second row's end.
  SimulateClick(InRow(0, Width("aaaa bbbb") + 1));
  Pump();
  EXPECT_EQ(M->GetSelStart(), 10);
  Press(VK_DOWN);
  EXPECT_EQ(M->GetSelStart(), 19);
  ResetInputState();
  // A drag from the first row's start into the second row selects across the break.
  SimulateMouseDown(InRow(0, 0));
  SimulateMouseMove(InRow(1, Width("cccc") + 1));
  SimulateMouseUp(InRow(1, Width("cccc") + 1));
  Pump();
  EXPECT_EQ(M->GetSelText(), "aaaa bbbb cccc");
  ResetInputState();
  // Below the last row: the text's end.
  SimulateClick(InRow(4, 1));
  Pump();
  EXPECT_EQ(M->GetSelStart(), 19);
}

TEST_F(MemoWordWrapTest, WordsWiderThanTheRowBreakBetweenWholeCharacters) {
  struct TCase {
    const char* Name;
    String Unit;    // one character (a letter with its mark for the last)
    size_t Bytes;   // the unit's UTF-8 length
  } Cases[] = {
      {"ASCII", "m", 1},
      {"two-byte letters", "\xC3\xA4", 2},
      {"ideographs", "\xE6\x97\xA5", 3},
      {"letter and combining accent", "e\xCC\x81", 3},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    String Word;
    for (int I = 0; I < 40; ++I) Word += C.Unit;
    SizeArea(Width(C.Unit + C.Unit + C.Unit + C.Unit) + 1);
    M->SetText("");
    SimulateText(Word);
    Pump();
    ASSERT_EQ(M->GetText(), Word);
    EXPECT_EQ(M->Lines()->Count(), 1);
    // The caret at the end: Home goes to the last row's start, a whole
    // number of characters in.
    Press(VK_HOME);
    const Integer RowStart = M->GetSelStart();
    EXPECT_GT(RowStart, 0);
    EXPECT_LT(RowStart, Integer(Word.size()));
    EXPECT_EQ(size_t(RowStart) % C.Bytes, 0u);
    Press(VK_END, true);
    EXPECT_EQ(M->GetSelText(), Word.substr(size_t(RowStart)));
    // Every row up to the text's start holds four characters.
    Press(VK_UP);
    Press(VK_HOME);
    EXPECT_EQ(M->GetSelStart(), RowStart - Integer(4 * C.Bytes));
    // The area stays full of rows (the view does not keep the previous case's scroll).
    for (const auto& Ink : RowInk()) EXPECT_GE(Ink.Left, 0);
  }
}

TEST_F(MemoWordWrapTest, SwitchingWrapOffOrAddingHorizontalScrollingShowsWholeLines) {
  // Still the rows "aaaa bbbb " and "cccc dddd" when wrapped.
  SizeArea(Width("aaaa bbbb cc") - 1);
  M->SetText(WrapWords);
  Pump();
  const TRect A = M->TextArea();
  ASSERT_GE(RowInk()[1].Left, 0);
  ASSERT_LT(RowInk()[0].Right, A.Left + Width("aaaa bbbb"));
  auto ExpectOneRow = [&] {
    auto Ink = RowInk();
    EXPECT_GE(Ink[0].Left, 0);
    EXPECT_LT(Ink[1].Left, 0);
    EXPECT_GT(Ink[0].Right, A.Left + Width("aaaa bbbb ")) << "the line runs on past the edge";
    // A click on the second row is below the text; End goes to the line's end.
    SimulateClick(InRow(1, 1));
    Pump();
    EXPECT_EQ(M->GetSelStart(), 19);
    ResetInputState();
    Press(VK_HOME);
    EXPECT_EQ(M->GetSelStart(), 0);
    Press(VK_END);
    EXPECT_EQ(M->GetSelStart(), 19);
  };
  M->SetWordWrap(false);
  ExpectOneRow();
  M->SetWordWrap(true);
  for (TScrollStyle S : {ssHorizontal, ssBoth}) {
    SCOPED_TRACE(int(S));
    M->SetScrollBars(S);
    // The same text area beside the scroll bars.
    SizeArea(Width("aaaa bbbb cc") - 1);
    ExpectOneRow();
  }
  M->SetScrollBars(ssVertical);
  EXPECT_GE(RowInk()[1].Left, 0);
  EXPECT_EQ(M->GetText(), WrapWords);
}

TEST_F(MemoWordWrapTest, ResizingRewraps) {
  SizeArea(Width("aaaa bbbb") + 2);
  M->SetText(WrapWords);
  M->SetSelStart(19);
  Pump();
  Press(VK_HOME);
  EXPECT_EQ(M->GetSelStart(), 10);
  SizeArea(Width(WrapWords) + 4);
  EXPECT_LT(RowInk()[1].Left, 0);
  Press(VK_END);
  Press(VK_HOME);
  EXPECT_EQ(M->GetSelStart(), 0);
  SizeArea(Width("aaaa") + 2);
  auto Ink = RowInk();
  for (size_t I = 0; I < 4; ++I) EXPECT_GE(Ink[I].Left, 0) << "row " << I;
  EXPECT_LT(Ink[4].Left, 0);
  Press(VK_DOWN);
  Press(VK_DOWN);
  EXPECT_EQ(M->GetSelStart(), 10);
  // A larger font in the same width rewraps too: End of the text is no
  // longer on the line's first row.
  SizeArea(Width(WrapWords) + 4);
  M->GetFont()->SetSize(16);
  SimulateKeyPress(VK_END, false, true);
  Press(VK_HOME);
  EXPECT_GT(M->GetSelStart(), 0);
}

TEST_F(MemoWordWrapTest, AlignmentPlacesEachRow) {
  SizeArea(Width("aaaa bbbb") + 4);
  M->SetText("aaaa bbbb    cccc\nd");  // rows "aaaa bbbb    ", "cccc" and "d"
  M->SetSelStart(0);
  const TRect A = M->TextArea();
  M->SetAlignment(taRightJustify);
  auto Right = RowInk();
  // Each row ends at the right edge: the blanks the break hangs do not count.
  for (size_t I = 0; I < 3; ++I) EXPECT_GE(Right[I].Right, A.Right - 3) << "row " << I;
  // A click between the second and third "c" of the second row.
  SimulateClick(InRow(1, A.Width() - Width("cc") + 1));
  Pump();
  EXPECT_EQ(M->GetSelStart(), 15);
  M->SetAlignment(taCenter);
  auto Centre = RowInk();
  for (size_t I = 0; I < 3; ++I)
    EXPECT_NEAR((Centre[I].Left + Centre[I].Right) / 2, (A.Left + A.Right) / 2, 3) << "row " << I;
}

TEST_F(MemoWordWrapTest, PagesAndScrollsByRows) {
  SizeArea(Width("aaaa bbbb") + 2, 3);
  String T;
  for (int I = 0; I < 6; ++I) T += I ? " aaaa bbbb" : "aaaa bbbb";  // six rows
  M->SetText(T);
  M->SetSelStart(Integer(T.size()));
  auto Ink = RowInk();
  ASSERT_EQ(Ink.size(), 3u);
  for (const auto& R : Ink) EXPECT_GE(R.Left, 0);
  // Rows 3 to 5 are shown: a click on the top one is on row 3.
  SimulateClick(InRow(0, 1));
  Pump();
  EXPECT_EQ(M->GetSelStart(), 30);
  ResetInputState();
  Press(VK_PRIOR);
  EXPECT_EQ(M->GetSelStart(), 0);
  Press(VK_NEXT);
  EXPECT_EQ(M->GetSelStart(), 30);
  Press(VK_NEXT);
  EXPECT_EQ(M->GetSelStart(), 50);
  EXPECT_EQ(M->Lines()->Count(), 1);
}

}  // namespace
