// The progress bar and the segment digit display: what they show, judged by
// their pixels, and the values they refuse.
#include "CrvControlsSupport.h"
#include "KxcDigits.h"
#include "KxcProgress.h"

using namespace crvctl;
using namespace kx;

namespace {

// Each test sets a percentage, calls Paint and then reads pixels back through Row. Both gradients
// are switched on in different hues, and the background is black, so one pixel's colour tells the
// filled part, the unfilled part and a gap between segments apart.
struct CrvProgress : TCtlFormTest {
  TKxcProgress* P = nullptr;
  void SetUp() override {
    TCtlFormTest::SetUp();
    P = Add<TKxcProgress>(10, 10, 200, 20);
    P->GetColors()->SetBackground(clBlack);
    P->GetGradient()->SetActive(true);
    P->GetGradient()->SetFromColor(clRed);
    P->GetGradient()->SetToColor(clMaroon);
    P->GetGradientBack()->SetActive(true);
    P->GetGradientBack()->SetFromColor(clBlue);
    P->GetGradientBack()->SetToColor(clNavy);
    // Vertical bands run along the bar, as a progress bar's gradients do.
    P->GetGradient()->SetOrientation(fgdVertical);
    P->GetGradientBack()->SetOrientation(fgdVertical);
  }
  // The limits take in both ends of a gradient: clRed has 255 in its red channel and clMaroon 128,
  // both above 100, as clBlue and clNavy have in blue. Black fails both tests, so a gap counts as
  // neither.
  static bool Reddish(TColor C) { return GetRValue(C) > 100 && GetBValue(C) < 50 && GetGValue(C) < 50; }
  static bool Bluish(TColor C) { return GetBValue(C) > 100 && GetRValue(C) < 50 && GetGValue(C) < 50; }
  // Colours along the row y of the bar's interior.
  std::vector<TColor> Row(Integer Y) {
    // One picture serves the whole row. It is addressed in the form's coordinates, hence Left and
    // Top are added, while the index into the result counts from the bar's own left edge, bevel
    // included.
    auto B = Shot();
    std::vector<TColor> R;
    for (Integer X = 0; X < P->Width(); ++X) R.push_back(B->Canvas()->GetPixel(P->Left() + X, P->Top() + Y));
    return R;
  }
};

TEST_F(CrvProgress, Defaults) {
  // A separate bar is needed because SetUp has already changed the colours and gradients of P.
  TKxcProgress Fresh(nullptr);
  EXPECT_EQ(Fresh.Width(), 150);
  EXPECT_EQ(Fresh.Height(), 15);
  EXPECT_EQ(Fresh.GetStep(), 3);
  EXPECT_EQ(Fresh.GetInterspace(), 1);
  EXPECT_EQ(Fresh.GetCaptionAlignment(), taCenter);
  EXPECT_EQ(Fresh.GetCaptionStyle(), fstShadow);
  EXPECT_EQ(Fresh.GetBevelInner(), bvLowered);
  EXPECT_EQ(Fresh.GetColor(), clBlack);
  EXPECT_EQ(Fresh.GetFont()->GetColor(), clWhite);
  EXPECT_FALSE(Fresh.GetGradient()->GetActive());
}

TEST_F(CrvProgress, PercentOutsideTheRangeKeepsTheOldValue) {
  P->SetPercent(40);
  // Clamping would fail here: 150 and 101 would give 100 and -1 would give 0, while the bar must
  // stay at 40.
  for (Integer Bad : {150, 101, -1}) {
    P->SetPercent(Bad);
    EXPECT_EQ(P->GetPercent(), 40);
  }
  // The fill drawn comes from the gradient's own percentage, so a refused value must not reach
  // that copy either.
  EXPECT_EQ(P->GetGradient()->GetPercentFilling(), 40);
  P->SetPercent(100);
  EXPECT_EQ(P->GetGradient()->GetPercentFilling(), 100);
}

TEST_F(CrvProgress, CaptionFormatsThePercentage) {
  struct TCase {
    const char* Caption;
    const char* Shown;
  };
  // A caption that does not fit a single integer is shown as typed: "%s and %d" asks for a string
  // first, and a lone "%" is no complete specifier. Only in a caption that does fit is "%%"
  // reduced to one percent sign.
  const TCase Cases[] = {{"%d%%", "42%"}, {"Done: %d of 100", "Done: 42 of 100"}, {"Loading", "Loading"},
                         {"%s and %d", "%s and %d"}, {"%", "%"}};
  P->SetPercent(42);
  for (const TCase& C : Cases) {
    P->SetCaption(C.Caption);
    EXPECT_EQ(P->CaptionText(), String(C.Shown)) << C.Caption;
  }
}

TEST_F(CrvProgress, ZeroShowsOnlyTheBackground) {
  P->SetPercent(0);
  Paint();
  // At zero even the blue gradient of the unfilled part is missing, unlike at 50 percent, where it
  // covers the rest of the bar.
  for (TColor C : Row(10)) {
    EXPECT_FALSE(Reddish(C));
    EXPECT_FALSE(Bluish(C));
  }
}

TEST_F(CrvProgress, FilledShareAndSegmentGaps) {
  P->SetPercent(50);
  Paint();
  const auto R = Row(10);
  // Inside the bevel: gaps one pixel wide every four pixels, also over the
  // unfilled part, the filled share red and the rest blue.
  Integer Gaps = 0, Red = 0, Blue = 0;
  for (Integer X = 4; X < 190; ++X) {
    Gaps += R[size_t(X)] == Rgb(clBlack);
    Red += Reddish(R[size_t(X)]);
    Blue += Bluish(R[size_t(X)]);
  }
  // The default step of 3 and interspace of 1 repeat every 4 pixels. The scan covers 186 columns,
  // and 186 / 4 is 46 in integers, so 44 to 48 gaps pass.
  EXPECT_NEAR(Gaps, 186 / 4, 2);
  // Half of the 186 columns is 93, and three of every four carry colour, which makes about 70 for
  // each hue. The limit of 60 leaves room for the bevel and for where the fill ends.
  EXPECT_GT(Red, 60);
  EXPECT_GT(Blue, 60);
  for (Integer X = 4; X + 4 < 190; ++X)
    if (R[size_t(X)] == Rgb(clBlack)) {
      EXPECT_EQ(R[size_t(X + 4)], Rgb(clBlack)) << X;
    }
  // Either column of a pair may fall on a gap, but gaps are one pixel wide, so the other one shows
  // the colour.
  EXPECT_TRUE(Reddish(R[20]) || Reddish(R[21]));
  EXPECT_TRUE(Bluish(R[180]) || Bluish(R[181]));
}

// ---------------------------------------------------------------------------
// Digits
// ---------------------------------------------------------------------------
struct CrvDigits : TCtlFormTest {
  TKxcDigits* D = nullptr;
  void SetUp() override {
    TCtlFormTest::SetUp();
    D = Add<TKxcDigits>(10, 10);
    // Without the bevel the whole rectangle holds only background and segments, which the count of
    // 160 * 28 black pixels further down depends on.
    D->GetBevel()->SetActive(false);
    D->SetAlignment(taLeftJustify);
  }
  Integer Count(TColor C) {
    auto B = Shot();
    return crvtest::CountColor(*B, C, D->BoundsRect());
  }
};

TEST_F(CrvDigits, Defaults) {
  TKxcDigits Fresh(nullptr);
  EXPECT_EQ(Fresh.Width(), 160);
  EXPECT_EQ(Fresh.Height(), 28);
  EXPECT_EQ(Fresh.GetDigitSize()->GetX(), 10);
  EXPECT_EQ(Fresh.GetDigitSize()->GetY(), 21);
  EXPECT_EQ(Fresh.GetActiveColor(), TColor(0xFFFFFF));
  EXPECT_EQ(Fresh.GetPassiveColor(), TColor(0x202020));
  EXPECT_EQ(Fresh.GetInterspace(), 3);
  EXPECT_EQ(Fresh.GetInsertSpecialSymbolAt(), -1);
  EXPECT_EQ(Fresh.GetColor(), clBlack);
  // 0x7F has seven bits set and 0x50 two, as many as the segments an 8 and a 1 light.
  EXPECT_EQ(DigitsSet[8], 0x7F);
  EXPECT_EQ(DigitsSet[1], 0x50);
}

TEST_F(CrvDigits, TextOfTheValue) {
  struct TCase {
    Double Value;
    Integer Count, Positions;
    const char* Text;
  };
  // The count pads with zeros on the right and the positions pad with blanks on the left: 7 with
  // count 2 becomes "70", then "  70" in 4 positions. A count of -1 adds no zeros, and a count
  // below the length cuts nothing, so 123 stays whole.
  const TCase Cases[] = {{5, 3, 0, "500"}, {12, -1, 5, "   12"}, {7, 2, 4, "  70"}, {123, 2, 0, "123"}};
  for (const TCase& C : Cases) {
    D->SetValue(C.Value);
    D->SetDigitCount(C.Count);
    D->SetPositions(Word(C.Positions));
    EXPECT_EQ(D->DisplayText(), String(C.Text));
  }
}

TEST_F(CrvDigits, LitAndUnlitSegments) {
  D->SetValue(8);
  Paint();
  const Integer Lit8 = Count(TColor(0xFFFFFF));
  D->SetValue(1);
  Paint();
  const Integer Lit1 = Count(TColor(0xFFFFFF)), Unlit1 = Count(TColor(0x202020));
  EXPECT_GT(Lit8, 2 * Lit1);
  EXPECT_GT(Unlit1, Lit1);
  // Three blank cells before 1 and 2 show only unlit segments.
  D->SetValue(12);
  D->SetPositions(5);
  Paint();
  // Three blank cells hold about 3 * Lit8 unlit pixels, since an 8 lights every segment of its
  // cell. Half of that is asked for.
  EXPECT_GT(Count(TColor(0x202020)), 3 * Lit8 / 2);
  // With the gradient active the unlit segments are not drawn.
  D->GetGradient()->SetActive(true);
  // Both ends are navy so that no blended pixel can match the passive or the active colour being
  // counted.
  D->GetGradient()->SetFromColor(clNavy);
  D->GetGradient()->SetToColor(clNavy);
  Paint();
  EXPECT_EQ(Count(TColor(0x202020)), 0);
  EXPECT_GT(Count(TColor(0xFFFFFF)), 0);
}

TEST_F(CrvDigits, ANegativeValueDrawsOnlyTheBackground) {
  D->SetValue(-1);
  Paint();
  EXPECT_EQ(Count(TColor(0xFFFFFF)), 0);
  EXPECT_EQ(Count(TColor(0x202020)), 0);
  EXPECT_EQ(Count(clBlack), 160 * 28);
}

TEST_F(CrvDigits, SpecialSymbolNoneResetsItsPosition) {
  D->SetSpecialSymbol(ssyColon);
  D->SetInsertSpecialSymbolAt(2);
  EXPECT_EQ(D->GetInsertSpecialSymbolAt(), 2);
  // The position was moved to 2 first, so the -1 has to come from this call and not from the
  // default.
  D->SetSpecialSymbol(ssyNone);
  EXPECT_EQ(D->GetInsertSpecialSymbolAt(), -1);
}

TEST_F(CrvDigits, BackgroundColourFillsAtOnce) {
  D->SetValue(3);
  Paint();
  D->SetBackgroundColor(clGreen);
  // There is no Paint between the setter and this count, so the setter itself must have put the
  // colour on the form.
  EXPECT_GT(Count(clGreen), 100);
  Paint();
  EXPECT_GT(Count(clGreen), 0);
}

}  // namespace
