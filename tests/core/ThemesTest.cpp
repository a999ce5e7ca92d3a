// Drawing routines: gradients, track fonts, text, themed backgrounds, the
// print-client repair and the drag cursors.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KxQuillUtils.h"
#include "KxThemes.h"
#include "KxZEBUtils.h"
#include "Units.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// A unit started for one test and stopped after it.
class TUnitUse {
 public:
  explicit TUnitUse(const char* Name) : FName(Name) { InitializeUnit(FName); }
  // Runs on a failed ASSERT or an exception too, so whatever the unit installed does not leak into
  // later tests.
  ~TUnitUse() { FinalizeUnit(FName); }

 private:
  // Kept so that the destructor stops the same unit the constructor started.
  String FName;
};

// Pixels are compared as plain RGB values, so an expected system colour such as clBtnFace has to
// go through ColorToRGB as well.
TColor ThemesPixel(TBitmap& B, Integer X, Integer Y) { return ColorToRGB(B.Canvas()->GetPixel(X, Y)); }

// ---------------------------------------------------------------------------
// Rectangle sizes
// ---------------------------------------------------------------------------
TEST(ZEBUtils, RectSizesIgnoreTheOrderOfTheEdges) {
  // The size is the absolute distance between the edges: 10 to 2 gives 8, not -8.
  EXPECT_EQ(RectWidth(TRect(10, 0, 2, 0)), 8);
  EXPECT_EQ(RectHeight(TRect(0, 5, 0, 1)), 4);
  EXPECT_EQ(RectWidth(TRect(-3, 0, 4, 9)), 7);
  EXPECT_EQ(RectHeight(TRect(-3, 0, 4, 9)), 9);
}

// ---------------------------------------------------------------------------
// Gradients
// ---------------------------------------------------------------------------
struct GradientCase {
  const char* Name;
  TFillDirection Direction;
  TColor Start, End;
  // Number of bands asked for, at most 255 because of the type. With more bands than pixels, fewer
  // are drawn.
  Byte Colors;
  Integer Extent;                // pixels along the direction
  std::vector<TColor> Expected;  // colour of each pixel along the direction
};

constexpr TColor Grey(Byte V) { return TColor(RGB(V, V, V)); }

class GradientTest : public ::testing::TestWithParam<GradientCase> {};

// Paints one gradient into a framed bitmap and reads it back twice, once along the middle line and
// once along the edge, so both the order of the bands and their full width are checked.
TEST_P(GradientTest, BandsHaveTheColoursOfTheirPlace) {
  const GradientCase& C = GetParam();
  // The extent runs along the direction and the other side is three pixels, so fdTopDown with an
  // extent of 10 fills a rectangle 3 wide and 10 high.
  bool Vertical = C.Direction == fdTopDown || C.Direction == fdBottomUp;
  // The gradient sits inside a red frame that it must not touch.
  Integer W = Vertical ? 3 : C.Extent, H = Vertical ? C.Extent : 3;
  // Two pixels of margin on each side leave room for the red frame.
  TBitmap B(W + 4, H + 4);
  B.Canvas()->Brush()->SetColor(clRed);
  B.Canvas()->FillRect(TRect(0, 0, W + 4, H + 4));
  GradientFillRect(B.Canvas(), TRect(2, 2, 2 + W, 2 + H), C.Start, C.End, C.Direction, C.Colors);
  // The routine has to release every canvas lock it takes, or the canvas would stay locked for
  // later drawing.
  EXPECT_EQ(B.Canvas()->LockCount(), 0);
  std::vector<TColor> Got;
  // Coordinate 3 is the middle of the three pixels 2 to 4 across the direction.
  for (Integer I = 0; I < C.Extent; ++I) Got.push_back(Vertical ? ThemesPixel(B, 3, 2 + I) : ThemesPixel(B, 2 + I, 3));
  EXPECT_EQ(Got, C.Expected);
  // Across the direction every pixel of a band has the band's colour.
  for (Integer I = 0; I < C.Extent; ++I) {
    // Coordinate 2 is the first pixel across, where a band drawn too narrow would show red.
    TColor Side = Vertical ? ThemesPixel(B, 2, 2 + I) : ThemesPixel(B, 2 + I, 2);
    EXPECT_EQ(Side, C.Expected[size_t(I)]) << "pixel " << I;
  }
  // These are the frame pixels that touch the gradient diagonally: (1, 1) before its first corner,
  // (W + 2, H + 2) just past its last, since the right and bottom edges are exclusive.
  EXPECT_EQ(ThemesPixel(B, 1, 1), clRed);
  EXPECT_EQ(ThemesPixel(B, W + 2, H + 2), clRed);
}

const TColor K = clBlack, Wh = clWhite;

// Band i of n has the colour start + (end - start) * i / (n - 1), and its size is the extent
// divided by n, rounded down. TopDown4 has 10 / 4 = 2 pixels a band and greys 0, 85, 170 and 255.
// A reversed direction swaps the two colours but not the sweep: BottomUp4 still has its two spare
// pixels at the bottom, now black. The last argument builds the test names, so Name must be unique
// and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Directions, GradientTest,
    ::testing::Values(
        // Four bands of two pixels, then the two pixels left over in the end colour.
        GradientCase{"TopDown4", fdTopDown, K, Wh, 4, 10,
                     {K, K, Grey(85), Grey(85), Grey(170), Grey(170), Wh, Wh, Wh, Wh}},
        GradientCase{"BottomUp4", fdBottomUp, K, Wh, 4, 10,
                     {Wh, Wh, Grey(170), Grey(170), Grey(85), Grey(85), K, K, K, K}},
        // 255 / 2 rounds to the nearest value.
        GradientCase{"LeftRight3", fdLeftRight, K, Wh, 3, 7, {K, K, Grey(128), Grey(128), Wh, Wh, Wh}},
        GradientCase{"RightLeft2", fdRightLeft, K, Wh, 2, 5, {Wh, Wh, K, K, K}},
        // More colours than pixels: one band per pixel.
        GradientCase{"OnePixelBands", fdTopDown, K, Wh, 255, 4, {K, Grey(85), Grey(170), Wh}},
        // Channels run on their own, rounding half away from zero both ways.
        GradientCase{"Channels", fdLeftRight, TColor(RGB(255, 0, 0)), TColor(RGB(0, 0, 255)), 3, 3,
                     {TColor(RGB(255, 0, 0)), TColor(RGB(127, 0, 128)), TColor(RGB(0, 0, 255))}},
        // System colours are resolved first.
        GradientCase{"SystemColours", fdTopDown, clWindow, clWindowText, 2, 2,
                     {ColorToRGB(clWindow), ColorToRGB(clWindowText)}},
        // One colour or equal colours: a solid fill with the colour at the start of the direction.
        GradientCase{"OneColour", fdTopDown, K, Wh, 1, 3, {K, K, K}},
        GradientCase{"OneColourReversed", fdBottomUp, K, Wh, 1, 3, {Wh, Wh, Wh}},
        GradientCase{"EqualColours", fdLeftRight, clBlue, clBlue, 8, 3, {clBlue, clBlue, clBlue}},
        // One pixel: two bands of no size, and the pixel takes the end colour.
        GradientCase{"OnePixel", fdTopDown, K, Wh, 4, 1, {Wh}},
        GradientCase{"OnePixelReversed", fdRightLeft, K, Wh, 4, 1, {K}}),
    [](const ::testing::TestParamInfo<GradientCase>& I) { return std::string(I.param.Name); });

// Covers three cases with nothing to draw: both colours clNone, a rectangle of width 0, and one
// whose edges are swapped. Here swapped edges mean empty, unlike in RectWidth, where 8 to 2 would
// count as 6.
TEST(Gradient, NoneToNoneAndEmptyRectanglesDrawNothing) {
  TBitmap B(10, 10);
  B.Canvas()->Brush()->SetColor(clRed);
  B.Canvas()->FillRect(TRect(0, 0, 10, 10));
  GradientFillRect(B.Canvas(), TRect(0, 0, 10, 10), clNone, clNone, fdTopDown, 4);
  GradientFillRect(B.Canvas(), TRect(5, 5, 5, 10), clBlack, clWhite, fdTopDown, 4);
  GradientFillRect(B.Canvas(), TRect(8, 8, 2, 2), clBlack, clWhite, fdLeftRight, 4);
  // Scans the whole bitmap, since a stray fill could land outside the given rectangle. ASSERT
  // stops at the first wrong pixel instead of reporting up to a hundred.
  for (Integer Y = 0; Y < 10; ++Y)
    for (Integer X = 0; X < 10; ++X) ASSERT_EQ(ThemesPixel(B, X, Y), clRed) << X << "," << Y;
  // The early exits must leave the lock count balanced as well.
  EXPECT_EQ(B.Canvas()->LockCount(), 0);
}

// ---------------------------------------------------------------------------
// Track fonts
// ---------------------------------------------------------------------------
struct TrackFontCase {
  const char* Name;
  TKxTrackFontOptions Options;
  // True means that the track font ends up with the font's value, false that it keeps its own.
  bool Charset, Color, Height, FontName, Pitch, Style;  // copied from the font
};

class TrackFontTest : public ::testing::TestWithParam<TrackFontCase> {};

// Font and Track differ in all six properties, so the value found afterwards tells which of the
// two it came from. A property set alike in both would make its check pass in either case.
TEST_P(TrackFontTest, CopiesWhatIsNotPreserved) {
  const TrackFontCase& C = GetParam();
  TFont Font, Track;
  Font.SetName("Courier New");
  Font.SetHeight(-20);
  Font.SetColor(clRed);
  Font.SetStyle(TFontStyles{fsBold, fsItalic});
  Font.SetCharset(RUSSIAN_CHARSET);
  Font.SetPitch(fpFixed);
  Track.SetName("Arial");
  Track.SetHeight(-9);
  Track.SetColor(clBlue);
  Track.SetStyle(TFontStyles{fsUnderline});
  Track.SetCharset(ANSI_CHARSET);
  Track.SetPitch(fpVariable);
  UpdateTrackFont(&Track, &Font, C.Options);
  EXPECT_EQ(Track.GetCharset(), C.Charset ? RUSSIAN_CHARSET : ANSI_CHARSET);
  EXPECT_EQ(Track.GetColor(), C.Color ? clRed : clBlue);
  EXPECT_EQ(Track.GetHeight(), C.Height ? -20 : -9);
  EXPECT_EQ(Track.GetName(), C.FontName ? "Courier New" : "Arial");
  EXPECT_EQ(Track.GetPitch(), C.Pitch ? fpFixed : fpVariable);
  EXPECT_EQ(Track.GetStyle(), C.Style ? (TFontStyles{fsBold, fsItalic}) : TFontStyles{fsUnderline});
}

// Each hoPreserve option switches off the copying of one property. HeightAndName, for example,
// leaves the track font at -9 and Arial while the other four properties follow.
INSTANTIATE_TEST_SUITE_P(
    Options, TrackFontTest,
    ::testing::Values(
        TrackFontCase{"LibraryDefault", DefaultTrackFontOptions, true, false, true, true, true, false},
        TrackFontCase{"FollowAll", TKxTrackFontOptions{hoFollowFont}, true, true, true, true, true, true},
        TrackFontCase{"PreserveEverything",
                      TKxTrackFontOptions{hoFollowFont, hoPreserveCharSet, hoPreserveColor, hoPreserveHeight,
                                          hoPreserveName, hoPreservePitch, hoPreserveStyle},
                      false, false, false, false, false, false},
        TrackFontCase{"HeightAndName", TKxTrackFontOptions{hoFollowFont, hoPreserveHeight, hoPreserveName},
                      true, true, false, false, true, true},
        // Without hoFollowFont nothing follows, whatever else is set.
        TrackFontCase{"NotFollowing", TKxTrackFontOptions{hoPreserveColor}, false, false, false, false, false,
                      false}),
    [](const ::testing::TestParamInfo<TrackFontCase>& I) { return std::string(I.param.Name); });

// 69 is 64 + 4 + 1, so three options are set, which agrees with the LibraryDefault row: the font
// is followed, but colour and style are preserved. Reordering the option enum would change this
// number even if the set stayed the same.
TEST(TrackFont, DefaultOptionsAreSetValue69) {
  EXPECT_EQ(DefaultTrackFontOptions.ToInt(), 69u);
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------
TEST(ZEBUtils, DrawTextReturnsTheHeightAndMeasuresWithCalcRect) {
  TBitmap B(200, 100);
  TCanvas* C = B.Canvas();
  C->Font()->SetName("Arial");
  C->Font()->SetHeight(-12);
  // The line height is measured, not written as a number, so the checks hold whichever font the
  // system supplies for Arial.
  Integer Line = C->TextHeight("Ag");
  TRect R(0, 0, 200, 100);
  EXPECT_EQ(kx::DrawText(C, String("Hello"), -1, R, DT_SINGLELINE), Line);

  // Measuring only sets the rectangle; word breaks give more lines.
  TRect M(0, 0, 40, 0);
  Integer H = kx::DrawText(C, String("one two three four"), -1, M, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GE(H, 3 * Line);
  EXPECT_EQ(M.Bottom, H);
  EXPECT_LE(M.Right, 40);

  // Len counts bytes; -1 and a length past the end take the whole text.
  TRect P(0, 0, 0, 0), Q(0, 0, 0, 0), Whole(0, 0, 0, 0);
  // With DT_CALCRECT the right edge receives the text width, so comparing it with TextWidth shows
  // how many bytes were taken: 3 must measure as "abc", 100 as the whole text.
  kx::DrawText(C, "abcdef", 3, P, DT_CALCRECT | DT_SINGLELINE);
  kx::DrawText(C, "abcdef", 100, Q, DT_CALCRECT | DT_SINGLELINE);
  kx::DrawText(C, "abcdef", -1, Whole, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(P.Right, C->TextWidth("abc"));
  EXPECT_EQ(Q.Right, C->TextWidth("abcdef"));
  EXPECT_EQ(Whole.Right, Q.Right);
}

// In the Windows API, DT_MODIFYSTRING lets DrawText write the shortened text back into the
// caller's buffer. The 60-pixel rectangle is too narrow for the caption, so the ellipsis case
// arises, and the caller's string must still stay intact.
TEST(ZEBUtils, DrawTextNeverWritesToTheText) {
  TBitmap B(60, 20);
  const String Long = "A rather long caption that cannot fit";
  String Text = Long;
  TRect R(0, 0, 60, 20);
  kx::DrawText(B.Canvas(), Text, -1, R, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  EXPECT_EQ(Text, Long);
  // Drawing happened: some pixel is no longer white.
  bool Drawn = false;
  // Relies on a new bitmap being white, and stops at the first pixel of any other colour.
  for (Integer X = 0; X < 60 && !Drawn; ++X)
    for (Integer Y = 0; Y < 20 && !Drawn; ++Y) Drawn = ThemesPixel(B, X, Y) != clWhite;
  EXPECT_TRUE(Drawn);
}

// ---------------------------------------------------------------------------
// Themed backgrounds
// ---------------------------------------------------------------------------
// A container whose background is a pattern of its own, so that a copy of
// it can be told from a plain fill: each column x is grey level 10 * x.
class TPatternPanel : public TCustomControl {
  VCL_DECLARE_CLASS(TPatternPanel, TCustomControl)
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgnd, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)
 public:
  explicit TPatternPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = TControlStyle{csAcceptsControls, csOpaque};
    SetBounds(0, 0, 24, 10);
    // A fixed colour that does not follow the form's. The themed controls are compared with it, so
    // a colour inherited from the form would make the results depend on the form.
    FColor = clBtnFace;
    FParentColor = false;
  }
  // Valid for columns 0 to 25. Column 26 would give 260, which wraps to 4 in a Byte, so keep the
  // panel no wider than 26; it is 24 wide here, ending at grey 230.
  static TColor Expected(Integer X) { return Grey(Byte(10 * X)); }

 protected:
  // Draws one strip per column into the context passed in WParam, using the panel's own
  // coordinates. A child that shows the right part of the pattern must therefore have shifted the
  // origin by its own position before asking for it.
  void WMEraseBkgnd(TMessage& M) {
    TDeviceContext* D = TDeviceContext::FromHandle(HDC(M.WParam));
    for (Integer X = 0; X < Width(); ++X) {
      TBrushData B;
      B.Color = Expected(X);
      D->FillRect(TRect(X, 0, X + 1, Height()), B);
    }
    // A nonzero result says the background has been erased, so no default fill is needed on top.
    M.Result = 1;
  }
};
VCL_CLASS(TPatternPanel, TCustomControl)

// A graphic control that paints its background the themed way.
class TThemedBox : public TGraphicControl {
  VCL_DECLARE_CLASS(TThemedBox, TGraphicControl)
 public:
  explicit TThemedBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    // The assignment replaces the inherited style, so the box starts with csParentBackground and
    // nothing else. ThemedSolidTest takes it away again in some cases.
    ControlStyle = TControlStyle{csParentBackground};
    SetBounds(0, 0, 8, 6);
  }
  // Passed on as the last argument of DrawThemedBackground, so that a test can choose it before
  // rendering.
  bool NeedsParent = true;
  // Brush colour just before and after the routine. Both start as clNone, so equal values mean
  // something only once Paint has run.
  TColor BrushBefore = clNone, BrushAfter = clNone;

 protected:
  void Paint() override {
    // Yellow is not a colour the themed tests expect, so a brush left changed by the routine shows
    // up in BrushAfter.
    Canvas()->Brush()->SetColor(clYellow);
    BrushBefore = Canvas()->Brush()->GetColor();
    DrawThemedBackground(this, Canvas(), GetClientRect(), GetColor(), NeedsParent);
    BrushAfter = Canvas()->Brush()->GetColor();
  }
};
VCL_CLASS(TThemedBox, TGraphicControl)

// A windowed control that does the same.
class TThemedWin : public TCustomControl {
  VCL_DECLARE_CLASS(TThemedWin, TCustomControl)
 public:
  explicit TThemedWin(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = TControlStyle{csParentBackground, csOpaque};
    SetBounds(0, 0, 8, 6);
  }

 protected:
  // Leaves out the last argument, so this control also covers the routine's default for it.
  void Paint() override { DrawThemedBackground(this, Canvas(), GetClientRect(), GetColor()); }
};
VCL_CLASS(TThemedWin, TCustomControl)

class ThemedBackgroundTest : public ::testing::Test {
 protected:
  // The form owns the panel, and the tests make it own their controls too, so deleting the form in
  // TearDown frees them. Themes are not switched on here; tests that need them do so themselves.
  void SetUp() override {
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(0, 0, 100, 60);
    Panel = new TPatternPanel(F);
    Panel->SetParent(F);
    Panel->SetBounds(0, 0, 24, 10);
  }
  void TearDown() override {
    // The setting belongs to the shared theme service and not to the form, so it would carry over
    // to the next test, and ThemesOffFillWithTheColourAndKeepTheBrush expects it off.
    ThemeServices()->SetThemesEnabled(false);
    delete F;
  }
  // The panel with its children, rendered.
  std::unique_ptr<TBitmap> Render() {
    auto B = std::make_unique<TBitmap>(Panel->Width(), Panel->Height());
    // Painting at 0, 0 makes bitmap coordinates equal to panel coordinates, so ShowsPattern and
    // ShowsColour can use a child's Left and Top directly.
    Panel->PaintTo(B->Canvas(), 0, 0);
    return B;
  }
  // Whether the control's area shows the parent's pattern.
  static bool ShowsPattern(TBitmap& B, TControl* C) {
    // X is a column of the panel, not of the control: a box at Left 5 has to start with grey 50.
    // Had the parent's background been drawn without the offset, it would start with grey 0 and
    // fail.
    for (Integer X = C->Left(); X < C->Left() + C->Width(); ++X)
      for (Integer Y = C->Top(); Y < C->Top() + C->Height(); ++Y)
        if (ThemesPixel(B, X, Y) != TPatternPanel::Expected(X)) return false;
    return true;
  }
  static bool ShowsColour(TBitmap& B, TControl* C, TColor Color) {
    for (Integer X = C->Left(); X < C->Left() + C->Width(); ++X)
      for (Integer Y = C->Top(); Y < C->Top() + C->Height(); ++Y)
        if (ThemesPixel(B, X, Y) != ColorToRGB(Color)) return false;
    return true;
  }
  TForm* F = nullptr;
  TPatternPanel* Panel = nullptr;
};

TEST_F(ThemedBackgroundTest, ThemesOffFillWithTheColourAndKeepTheBrush) {
  auto* Box = new TThemedBox(F);
  Box->SetParent(Panel);
  Box->SetBounds(5, 2, 8, 6);
  // The same colour as the panel's, so only the disabled themes can be the reason for the plain
  // fill.
  Box->SetColor(clBtnFace);
  EXPECT_FALSE(ThemeServices()->ThemesEnabled());
  auto B = Render();
  EXPECT_TRUE(ShowsColour(*B, Box, clBtnFace));
  EXPECT_EQ(Box->BrushAfter, Box->BrushBefore);
}

TEST_F(ThemedBackgroundTest, ThemesOnShowTheParentAtTheControlsPlace) {
  ThemeServices()->SetThemesEnabled(true);
  auto* Box = new TThemedBox(F);
  Box->SetParent(Panel);
  Box->SetBounds(5, 2, 8, 6);
  // The parent's system colour written as its RGB value counts as the same.
  Box->SetColor(ColorToRGB(clBtnFace));
  auto* Win = new TThemedWin(F);
  Win->SetParent(Panel);
  // Columns 15 to 20 lie clear of the box at 5 to 12, so neither control can hide the other's
  // result.
  Win->SetBounds(15, 3, 6, 5);
  Win->SetColor(clBtnFace);
  auto B = Render();
  EXPECT_TRUE(ShowsPattern(*B, Box));
  EXPECT_TRUE(ShowsPattern(*B, Win));
  EXPECT_EQ(Box->BrushAfter, Box->BrushBefore);

  // A double-buffered windowed control goes through the parent's erase.
  Win->SetDoubleBuffered(true);
  Win->Invalidate();
  B = Render();
  EXPECT_TRUE(ShowsPattern(*B, Win));
}

// One row of the decision between a plain fill and the parent's background. The expected outcome
// is written out and not computed, so the test does not repeat the rule it checks.
struct SolidCase {
  const char* Name;
  bool ThemesOn;
  TColor Color;          // of the control; the parent's is clBtnFace
  bool ParentStyle;      // csParentBackground in the control's style
  bool NeedsParent;      // the routine's argument
  bool Designing;
  bool ShowsParent;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ThemedSolidTest : public ThemedBackgroundTest, public ::testing::WithParamInterface<SolidCase> {};

TEST_P(ThemedSolidTest, DecidesBetweenFillAndParent) {
  const SolidCase& C = GetParam();
  ThemeServices()->SetThemesEnabled(C.ThemesOn);
  auto* Box = new TThemedBox(F);
  Box->SetParent(Panel);
  Box->SetBounds(4, 1, 8, 6);
  Box->SetColor(C.Color);
  Box->NeedsParent = C.NeedsParent;
  if (!C.ParentStyle) Box->ControlStyle -= TControlStyle{csParentBackground};
  if (C.Designing) Box->SetDesigning(true, false);
  auto B = Render();
  // Checked in both directions: the pattern must be absent when a fill is expected, and then the
  // whole area must have the control's own colour.
  EXPECT_EQ(ShowsPattern(*B, Box), C.ShowsParent);
  if (!C.ShowsParent) {
    EXPECT_TRUE(ShowsColour(*B, Box, C.Color));
  }
}

// The parent shows only with themes on, the parent's colour, no design mode, and either
// csParentBackground in the style or NeedsParent false. Four rows change one condition of the
// ThemesOn row. NoParentStyleNotNeeded changes two and shows the parent again, because the missing
// style matters only when it is asked for.
INSTANTIATE_TEST_SUITE_P(
    Rules, ThemedSolidTest,
    ::testing::Values(SolidCase{"ThemesOn", true, clBtnFace, true, true, false, true},
                      SolidCase{"ThemesOff", false, clBtnFace, true, true, false, false},
                      SolidCase{"OtherColour", true, clAqua, true, true, false, false},
                      SolidCase{"NoParentStyle", true, clBtnFace, false, true, false, false},
                      SolidCase{"NoParentStyleNotNeeded", true, clBtnFace, false, false, false, true},
                      SolidCase{"Designing", true, clBtnFace, true, true, true, false}),
    [](const ::testing::TestParamInfo<SolidCase>& I) { return std::string(I.param.Name); });

TEST_F(ThemedBackgroundTest, WithoutParentOrOnABareContextTheFillIsSolid) {
  ThemeServices()->SetThemesEnabled(true);
  // With no owner and no parent there is no background to borrow, so the fill stays solid although
  // themes are on. Living on the stack, the control is not freed by the form.
  TThemedBox Orphan(nullptr);
  Orphan.SetColor(clLime);
  TBitmap B(8, 6);
  TCanvas* C = B.Canvas();
  DrawThemedBackground(&Orphan, C, TRect(0, 0, 8, 6), clLime);
  EXPECT_EQ(ThemesPixel(B, 3, 3), clLime);
  // The overload that takes a bare context handle fills only the rectangle it is given: columns 0
  // to 3 turn navy, and column 6 keeps the lime of the first call.
  DrawThemedBackground(&Orphan, C->GetHandle(), TRect(0, 0, 4, 6), clNavy);
  EXPECT_EQ(ThemesPixel(B, 1, 1), clNavy);
  EXPECT_EQ(ThemesPixel(B, 6, 1), clLime);
}

TEST_F(ThemedBackgroundTest, ThemeStylesChangeOnlyWhileThemesAreOn) {
  auto* Box = new TThemedBox(F);
  // Cleared first, because the constructor sets csParentBackground and would otherwise hide
  // whether the call added it.
  Box->ControlStyle = TControlStyle();
  IncludeThemeStyle(Box, TControlStyle{csParentBackground});
  EXPECT_FALSE(Box->ControlStyle.Contains(csParentBackground));
  ThemeServices()->SetThemesEnabled(true);
  IncludeThemeStyle(Box, TControlStyle{csParentBackground});
  EXPECT_TRUE(Box->ControlStyle.Contains(csParentBackground));
  ExcludeThemeStyle(Box, TControlStyle{csParentBackground});
  EXPECT_FALSE(Box->ControlStyle.Contains(csParentBackground));
}

TEST(ThemedButtonFace, ClassicFaceAndItsContentArea) {
  TBitmap B(20, 10);
  TCanvas* C = B.Canvas();
  TRect Up = DrawThemedButtonFace(nullptr, C, TRect(0, 0, 20, 10), 2, bsNew, false, false, false, false);
  // A bevel of width 2 takes two pixels from each side of the 20 by 10 face, which leaves 2 to 18
  // and 2 to 8.
  EXPECT_EQ(Up, TRect(2, 2, 18, 8));
  EXPECT_EQ(ThemesPixel(B, 0, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(ThemesPixel(B, 1, 1), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(ThemesPixel(B, 19, 9), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ThemesPixel(B, 5, 5), ColorToRGB(clBtnFace));
  // The content area is again inset by 2, though the bevel is only 1 wide: the window-frame line
  // takes the outermost pixel and the bevel the next. Shadow at the top left and highlight at the
  // bottom right give the sunken look, the reverse of the raised face above.
  TRect Down = DrawThemedButtonFace(nullptr, C, TRect(0, 0, 20, 10), 1, bsNew, false, true, true, false);
  EXPECT_EQ(Down, TRect(2, 2, 18, 8));
  EXPECT_EQ(ThemesPixel(B, 0, 0), ColorToRGB(clWindowFrame));
  EXPECT_EQ(ThemesPixel(B, 1, 1), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ThemesPixel(B, 18, 8), ColorToRGB(clBtnHighlight));
}

// ---------------------------------------------------------------------------
// The print-client repair
// ---------------------------------------------------------------------------
// A control that leaves its own drawing state in the context it paints.
class TMessyControl : public TCustomControl {
  VCL_DECLARE_CLASS(TMessyControl, TCustomControl)
 public:
  explicit TMessyControl(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 20, 20); }
  bool Fail = false;

 protected:
  // Disturbs most of what TDCSnapshot compares: pen, brush, font, drawing mode, position, origin,
  // clip and background mode. The fill comes before the origin and clip are changed, since those
  // changes would move or cut it.
  void Paint() override {
    Canvas()->Brush()->SetColor(clFuchsia);
    Canvas()->Pen()->SetColor(clLime);
    Canvas()->Pen()->SetMode(pmXor);
    Canvas()->Font()->SetHeight(-30);
    Canvas()->FillRect(TRect(0, 0, 5, 5));
    Canvas()->MoveTo(1, 1);
    Canvas()->LineTo(10, 10);
    TDeviceContext* D = TDeviceContext::FromHandle(Canvas()->GetHandle());
    D->SetWindowOrg(TPoint(7, 7));
    D->IntersectClipRect(TRect(0, 0, 3, 3));
    D->SetBkMode(TRANSPARENT);
    // Thrown last, so the exception leaves the context with every change already made.
    if (Fail) throw EQuillException("paint failed");
  }
};
VCL_CLASS(TMessyControl, TCustomControl)

struct TDCSnapshot {
  explicit TDCSnapshot(TDeviceContext& D)
      : Pen(D.Pen()), Brush(D.Brush()), Font(D.Font()), Rop2(D.ROP2()), BkMode(D.BkMode()),
        BkColor(D.BkColor()), TextColor(D.TextColor()), WindowOrg(D.WindowOrg()),
        Pos(D.CurrentPos()), Level(D.SaveLevel()) {
    // Done in the body because Clip is declared after HasClip: filling it from HasClip's
    // initializer would write to a member not yet constructed.
    HasClip = D.GetClipRegion(Clip);
  }
  // Clip is compared only when a clip exists; without one its content says nothing. The save level
  // is included so that a save without its matching restore is noticed even if all the other
  // values agree.
  bool operator==(const TDCSnapshot& O) const {
    return Pen == O.Pen && Brush == O.Brush && Font == O.Font && Rop2 == O.Rop2 && BkMode == O.BkMode &&
           BkColor == O.BkColor && TextColor == O.TextColor && WindowOrg == O.WindowOrg && Pos == O.Pos &&
           Level == O.Level && HasClip == O.HasClip && (!HasClip || Clip == O.Clip);
  }
  TPenData Pen;
  TBrushData Brush;
  TFontData Font;
  Integer Rop2, BkMode;
  TColor BkColor, TextColor;
  TPoint WindowOrg, Pos;
  Integer Level;
  bool HasClip = false;
  TClipRegion Clip;
};

class PrintClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    F = CreateNewForm<TForm>(nullptr);
    C = new TMessyControl(F);
    C->SetParent(F);
    Target = std::make_unique<TBitmap>(40, 40);
    D = TDeviceContext::FromHandle(Target->Canvas()->GetHandle());
    // The caller's own state: a blue brush, an origin and a clip.
    TBrushData B;
    // The state set up here is deliberately not the default one, so a repair that merely reset the
    // context, instead of restoring it, would fail the comparison.
    B.Color = clBlue;
    D->SelectBrush(B);
    D->SetWindowOrg(TPoint(-2, -3));
    D->IntersectClipRect(TRect(0, 0, 30, 30));
    D->MoveTo(4, 4);
  }
  void TearDown() override {
    Target.reset();
    delete F;
  }
  // Sends the message directly to the control, so it passes through whichever print-client handler
  // is installed at that moment. That lets one helper serve with and without the unit running.
  void Print() { C->Perform(WM_PRINTCLIENT, WPARAM(D->Handle()), LPARAM(PRF_CLIENT)); }
  TForm* F = nullptr;
  TMessyControl* C = nullptr;
  std::unique_ptr<TBitmap> Target;
  // Points to the context behind Target's canvas and is not owned, so it must not be used once
  // Target has been reset.
  TDeviceContext* D = nullptr;
};

TEST_F(PrintClientTest, PrintingLeavesTheContextAsItWas) {
  TDCSnapshot Before(*D);
  {
    // The inner scope stops the unit before the second Print, which has to run without the repair.
    TUnitUse Themes("KxThemes");
    Print();
    // Compared before the pixel is read, so reading it cannot disturb the state under test. The
    // pixel lies inside the 5 by 5 fill but off the diagonal line, whose xor drawing would change
    // the colour.
    EXPECT_TRUE(TDCSnapshot(*D) == Before);
    // The control did print: its fill shows at its origin in the caller's coordinates.
    EXPECT_EQ(ThemesPixel(*Target, 4, 3), ColorToRGB(clFuchsia));
  }
  // Without the repair the same control leaves its state behind, which is
  // what the repair exists for; and the framework's handling is back.
  Print();
  EXPECT_FALSE(TDCSnapshot(*D) == Before);
}

TEST_F(PrintClientTest, ContextIsRestoredWhenPrintingRaises) {
  TUnitUse Themes("KxThemes");
  TDCSnapshot Before(*D);
  C->Fail = true;
  // The exception has to reach the caller as well: restoring the context must not swallow it.
  EXPECT_THROW(Print(), EQuillException);
  EXPECT_TRUE(TDCSnapshot(*D) == Before);
}

TEST(PrintClientRepair, ChainsToAHandlerInstalledBeforeIt) {
  // Static because a lambda converted to a plain function pointer cannot capture a local variable.
  // It is set to 0 again below, so the test also works when repeated in one process.
  static Integer Calls = 0;
  Calls = 0;
  TPrintClientHandler Earlier = [](TWinControl* W, TMessage& M, void (*Inherited)(TWinControl*, TMessage&)) {
    ++Calls;
    Inherited(W, M);
  };
  // Must come before the unit starts, so that the unit finds Earlier as the handler to chain to
  // and to put back. Kept is what was installed before the test and is restored at its end.
  TPrintClientHandler Kept = SetPrintClientHandler(Earlier);
  {
    TUnitUse Themes("KxThemes");
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* C = new TMessyControl(F.get());
    C->SetParent(F.get());
    TBitmap B(20, 20);
    C->Perform(WM_PRINTCLIENT, WPARAM(B.Canvas()->GetHandle()), LPARAM(PRF_CLIENT));
    // Exactly one call: the repair passes the message to Earlier once, and Earlier passes it on to
    // the framework's handling.
    EXPECT_EQ(Calls, 1);
  }
  // Shutting the unit down puts the earlier handler back.
  EXPECT_EQ(SetPrintClientHandler(Kept), Earlier);
}

// ---------------------------------------------------------------------------
// Drag cursors
// ---------------------------------------------------------------------------
TEST(QuillUtils, DragCursorsAreRegisteredWhileTheUnitRuns) {
  // An index with no cursor registered gives the arrow, as the last check shows, so this handle
  // serves as the sign for "not registered".
  HCURSOR Arrow = Screen->GetCursors(crArrow);
  {
    TUnitUse Quill("KxQuillUtils");
    EXPECT_EQ(Screen->GetCursors(crMultiDragLink), Screen->GetCursors(crMultiDrag));
    EXPECT_EQ(Screen->GetCursors(crDragAlt), Screen->GetCursors(crDrag));
    EXPECT_EQ(Screen->GetCursors(crMultiDragAlt), Screen->GetCursors(crMultiDrag));
    EXPECT_EQ(Screen->GetCursors(crMultiDragLinkAlt), Screen->GetCursors(crMultiDrag));
    // Without this check the comparisons above could hold merely because both sides fell back to
    // the arrow.
    EXPECT_NE(Screen->GetCursors(crDragAlt), Arrow);
  }
  EXPECT_EQ(Screen->GetCursors(crDragAlt), Arrow);
}

}  // namespace
