// What a memo paints: the lines of its view (scrolled to the caret), in their
// alignment, with the selection highlighted.
#include "MemoTestSupport.h"

using namespace vcl;
using namespace ctltest;

namespace {

class MemoPaintTest : public MemoFixture {
 protected:
  void SetUp() override {
    MemoFixture::SetUp();
    MakeMemo(TRect(100, 100, 500, 400), TRect(0, 0, 160, 200));
    M->HandleNeeded();
    LineH = RowHeightOf(M);
  }
  // Line I of the text: "WWW" on every third line, else empty; Starts gets
  // where each line begins.
  void SetLines(Integer N, bool TrailingBreak) {
    String T;
    Starts.clear();
    for (Integer I = 0; I < N; ++I) {
      Starts.push_back(Integer(T.size()));
      if (I % 3 == 0) T += "WWW";
      if (I + 1 < N || TrailingBreak) T += "\n";
    }
    M->SetText(T);
  }
  // For each text row of the area: where the ink lies (-1 for none), and
  // whether a row holds the highlight colour.
  struct TRow {
    Integer InkLeft = -1, InkRight = -1;
    bool Highlight = false;
  };
  std::vector<TRow> Rows() {
    TBitmap B(160, 200);
    M->PaintTo(B.Canvas(), 0, 0);
    const TRect A = M->TextArea();
    std::vector<TRow> R;
    for (Integer Y = A.Top; Y + LineH <= A.Bottom; Y += LineH) {
      TRow Row;
      for (Integer YY = Y; YY < Y + LineH; ++YY)
        for (Integer X = A.Left; X < A.Right; ++X) {
          const TColor C = B.Canvas()->GetPixel(X, YY);
          if (C == ColorToRGB(clHighlight)) Row.Highlight = true;
          if (C != clWhite && C != ColorToRGB(clHighlight)) {
            if (Row.InkLeft < 0) Row.InkLeft = X;
            Row.InkLeft = std::min(Row.InkLeft, X);
            Row.InkRight = std::max(Row.InkRight, X);
          }
        }
      R.push_back(Row);
    }
    return R;
  }
  Integer LineH = 0;
  std::vector<Integer> Starts;
};

TEST_F(MemoPaintTest, ShowsTheLinesOfItsViewScrolledToTheCaret) {
  for (bool Trailing : {false, true}) {
    SCOPED_TRACE(Trailing ? "trailing line break" : "no trailing line break");
    SetLines(100, Trailing);
    M->SetSelStart(0);
    auto Top = Rows();
    ASSERT_GT(Top.size(), 3u);
    for (size_t I = 0; I < Top.size(); ++I) EXPECT_EQ(Top[I].InkLeft >= 0, I % 3 == 0) << "line " << I;
    // The caret on line 60: that line is the last one shown.
    M->SetSelStart(Starts[60]);
    auto Down = Rows();
    const Integer First = 60 - Integer(Down.size()) + 1;
    for (size_t I = 0; I < Down.size(); ++I)
      EXPECT_EQ(Down[I].InkLeft >= 0, (First + Integer(I)) % 3 == 0) << "line " << First + Integer(I);
  }
  // The last lines: nothing is drawn below the text's end.
  SetLines(100, false);
  M->SetSelStart(Starts[99] + 3);
  auto End = Rows();
  EXPECT_GE(End.back().InkLeft, 0);  // line 99 holds "WWW" and is the last shown
}

TEST_F(MemoPaintTest, AlignsEachLineAndHighlightsTheSelection) {
  SetLines(10, false);
  const TRect A = M->TextArea();
  M->SetAlignment(taRightJustify);
  auto Right = Rows();
  ASSERT_GE(Right[0].InkLeft, 0);
  EXPECT_GT(Right[0].InkLeft, (A.Left + A.Right) / 2);
  EXPECT_GE(Right[3].InkRight, A.Right - 4);
  M->SetAlignment(taCenter);
  auto Centre = Rows();
  EXPECT_NEAR((Centre[3].InkLeft + Centre[3].InkRight) / 2, (A.Left + A.Right) / 2, 3);
  M->SetAlignment(taLeftJustify);
  // Line 3's text selected (the selection shows without the focus when it is not hidden).
  M->SetHideSelection(false);
  M->SetSelStart(Starts[3]);
  M->SetSelLength(3);
  auto Sel = Rows();
  for (size_t I = 0; I < Sel.size(); ++I) EXPECT_EQ(Sel[I].Highlight, I == 3) << "line " << I;
}

}  // namespace
