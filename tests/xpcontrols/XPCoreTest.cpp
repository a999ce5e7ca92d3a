// Drawing routines, the base control's hooks and the style manager.
#include "KxXPButtons.h"
#include "KxXPCoreUtils.h"
#include "XPTestSupport.h"

namespace {
using namespace kx;
using namespace xptest;

// Drawing routines are run on in-memory bitmaps and judged pixel by pixel, while the base control
// and style manager tests use real controls on a form. Colours are passed through ColorToRGB, so
// that system colours and plain values compare alike, and read as 0xBBGGRR: 0x0000FF is red. Tests
// that reuse one bitmap depend on the order of their calls, because each drawing works on what the
// previous one left.
TColor Px(TBitmap& B, Integer X, Integer Y) { return TColor(ColorToRGB(B.Canvas()->GetPixel(X, Y))); }

TEST(XPGradient, SizesBandsAndReversal) {
  TBitmap B(3, 3);
  B.Canvas()->Brush()->SetColor(clRed);
  // The red fill makes it visible if a call with an empty size touches the bitmap.
  B.Canvas()->FillRect(TRect(0, 0, 3, 3));
  // A zero width and a negative height are both ignored: the bitmap keeps its size of 3 and its
  // red pixels.
  KxXPCreateGradientRect(0, 10, clWhite, clBlack, 16, gsLeft, false, &B);
  KxXPCreateGradientRect(10, -1, clWhite, clBlack, 16, gsLeft, false, &B);
  EXPECT_EQ(B.GetWidth(), 3);
  EXPECT_EQ(Px(B, 1, 1), TColor(0x0000FF));
  // Two bands are exactly the two colours; gsRight starts with the end colour.
  KxXPCreateGradientRect(10, 4, TColor(0x102030), TColor(0xA0B0C0), 2, gsLeft, false, &B);
  // The routine resizes the bitmap to the requested 10 by 4, so (9, 3) is its last pixel.
  EXPECT_EQ(Px(B, 0, 0), TColor(0x102030));
  EXPECT_EQ(Px(B, 9, 3), TColor(0xA0B0C0));
  KxXPCreateGradientRect(10, 4, TColor(0x102030), TColor(0xA0B0C0), 2, gsRight, false, &B);
  EXPECT_EQ(Px(B, 0, 0), TColor(0xA0B0C0));
  // gsBottom runs upwards: the start colour is in the last row and the end colour in row 0.
  KxXPCreateGradientRect(4, 10, TColor(0x000000), TColor(0x0000FF), 2, gsBottom, false, &B);
  EXPECT_EQ(Px(B, 0, 0), TColor(0x0000FF));
  EXPECT_EQ(Px(B, 0, 9), TColor(0x000000));
  // Without dithering every stripe is solid: band i of 4 over 40 columns.
  KxXPCreateGradientRect(40, 20, TColor(0x000000), TColor(0x0000FF), 4, gsLeft, false, &B);
  // Samples both sides of the band edges at 10 and 20. X / 10 is an integer division giving the
  // band, so column 19 is band 1 with red 1 * 255 / 3 = 85, and column 39 is band 3 with 255.
  for (Integer X : {0, 9, 10, 19, 20, 39})
    for (Integer Y : {0, 19}) EXPECT_EQ(Px(B, X, Y), TColor(Integer(Round(X / 10 * 255.0 / 3)))) << X;
}

TEST(XPGradient, DitheringIsFixedBySeedAndRepeatsEverySixteenRows) {
  auto Render = [](Integer Seed) {
    // The scatter draws on the global random seed, so it is set before each rendering.
    RandSeed = Seed;
    auto B = std::make_unique<TBitmap>();
    KxXPCreateGradientRect(64, 40, TColor(0x000000), TColor(0xFFFFFF), 4, gsLeft, true, B.get());
    return B;
  };
  auto A = Render(1234), B = Render(1234), C = Render(99);
  // Scattered shows that dithering mixes bands at all, and Diff that the seed has an effect;
  // without them the equality checks would pass on a plain gradient too.
  Integer Scattered = 0, Diff = 0;
  for (Integer Y = 0; Y < 40; ++Y)
    for (Integer X = 0; X < 64; ++X) {
      ASSERT_EQ(Px(*A, X, Y), Px(*B, X, Y));
      if (Px(*A, X, Y) != Px(*C, X, Y)) ++Diff;
      // Compares rows 0 to 23 with rows 16 to 39; lower rows have no partner in a bitmap 40 high.
      if (Y + 16 < 40) {
        ASSERT_EQ(Px(*A, X, Y), Px(*A, X, Y + 16));
      }
      // Pixels of band 1 (columns 16..31) that took band 0's colour.
      if (X >= 16 && X < 32 && Px(*A, X, Y) == TColor(0)) ++Scattered;
    }
  EXPECT_GT(Scattered, 0);
  EXPECT_GT(Diff, 0);
}

TEST(XPDrawing, LinesFramesGreyAndColour) {
  TBitmap B(10, 10);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, 10, 10));
  KxXPDrawBoundLines(C, TKxXPBoundLines{blBottom}, clBlack, TRect(2, 2, 8, 8));
  // The right and bottom edges of a rectangle are exclusive, so the line is in row 7 and covers
  // columns 2 to 7.
  for (Integer X = 0; X < 10; ++X) EXPECT_EQ(Px(B, X, 7), X >= 2 && X < 8 ? TColor(0) : TColor(0xFFFFFF)) << X;
  EXPECT_EQ(Px(B, 2, 6), TColor(0xFFFFFF));
  TRect R(0, 0, 20, 20);
  // Each side moves in by the spacing of 2, and a side with a bound line by 1 more: left 3, top 2,
  // right 20 - 2 = 18, bottom 20 - 3 = 17.
  KxXPAdjustBoundRect(2, true, TKxXPBoundLines{blLeft, blBottom}, R);
  EXPECT_EQ(R, TRect(3, 2, 18, 17));
  R = TRect(0, 0, 20, 20);
  KxXPAdjustBoundRect(0, false, TKxXPBoundLines{blLeft, blBottom}, R);
  EXPECT_EQ(R, TRect(0, 0, 20, 20));

  C->FillRect(TRect(0, 0, 10, 10));
  // With the last argument false, the first colour takes the left and top edges and the second the
  // right and bottom; true swaps them.
  KxXPFrame3D(C, TRect(0, 0, 10, 10), clRed, clBlue, false);
  EXPECT_EQ(Px(B, 0, 5), TColor(0x0000FF));
  EXPECT_EQ(Px(B, 5, 0), TColor(0x0000FF));
  EXPECT_EQ(Px(B, 9, 5), TColor(0xFF0000));
  EXPECT_EQ(Px(B, 5, 9), TColor(0xFF0000));
  KxXPFrame3D(C, TRect(0, 0, 10, 10), clRed, clBlue, true);
  EXPECT_EQ(Px(B, 0, 5), TColor(0xFF0000));

  B.Canvas()->SetPixel(1, 1, clBlack);
  B.Canvas()->SetPixel(2, 2, TColor(0x9B9B9B));  // average 155
  B.Canvas()->SetPixel(3, 3, TColor(0x000030));
  TBitmap G;
  // Grey conversion works on a copy, because the colouring step below needs the original pixels.
  G.Assign(&B);
  KxXPConvertToGray2(&G);
  // The expected greys equal the channel average plus 100: 0 gives 100 (0x64), 155 gives 255, and
  // 0x30 / 3 = 16 gives 116 (0x74).
  EXPECT_EQ(Px(G, 1, 1), TColor(0x646464));
  EXPECT_EQ(Px(G, 2, 2), TColor(0xFFFFFF));
  EXPECT_EQ(Px(G, 3, 3), TColor(0x747474));
  KxXPColorizeBitmap(&B, clGreen);
  // Black pixels take the new colour; the dark red one at (3, 3) stays as it was.
  EXPECT_EQ(Px(B, 1, 1), TColor(0x008000));
  EXPECT_EQ(Px(B, 3, 3), TColor(0x000030));

  Integer Flags = 0;
  KxXPSetDrawFlags(taRightJustify, false, Flags);
  EXPECT_EQ(Flags, DT_END_ELLIPSIS | DT_RIGHT | DT_SINGLELINE);
  // Flags still holds the first result, so this also shows that the old alignment and single-line
  // bits are cleared.
  KxXPSetDrawFlags(taCenter, true, Flags);
  EXPECT_EQ(Flags, DT_END_ELLIPSIS | DT_CENTER | DT_WORDBREAK);
}

TEST(XPDrawing, TextMeasuresEmptyCaptionsAndPlacesRightAligned) {
  TBitmap B(200, 60);
  TCanvas* C = B.Canvas();
  TFont F;
  TRect Line(0, 0, 200, 0);
  // DT_CALCRECT measures without drawing and stores the height of one line in the rectangle, as
  // the yardstick for the captions below.
  KxXPRenderText(nullptr, C, "Xy", &F, true, true, Line, DT_CALCRECT | DT_SINGLELINE);
  const Integer LineH = Line.Height();
  ASSERT_GT(LineH, 0);
  // Neither caption has a visible character, a lone "&" being only a prefix, yet both must measure
  // one full line.
  for (const char* Caption : {"", "&"}) {
    TRect R(5, 5, 200, 5);
    KxXPRenderText(nullptr, C, Caption, &F, true, true, R, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(R.Height(), LineH) << Caption;
    EXPECT_EQ(R.Left, 5);
  }
  C->Brush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, 200, 60));
  C->Brush()->SetStyle(bsClear);
  F.SetColor(clBlack);
  TRect R(50, 10, 150, 50);
  KxXPPlaceText(nullptr, C, "IIII", &F, true, true, taRightJustify, false, R);
  EXPECT_EQ(R.Right, 150);
  Integer Rightmost = -1;
  for (Integer X = 0; X < 200; ++X)
    for (Integer Y = 0; Y < 60; ++Y)
      if (testsupport::Luma(C->GetPixel(X, Y)) < 128) Rightmost = std::max(Rightmost, X);
  // Right-aligned text has to end close to the edge at 150, which is itself exclusive, so the last
  // dark column is between 141 and 149.
  EXPECT_GT(Rightmost, 140);
  EXPECT_LT(Rightmost, 150);
}

TEST(XPDrawing, DisabledCaptionIsEngravedHighlightFirst) {
  TBitmap B(100, 30);
  TCanvas* C = B.Canvas();
  // On black, both the highlight and the shadow colour stand out from the background.
  C->Brush()->SetColor(clBlack);
  C->FillRect(TRect(0, 0, 100, 30));
  C->Brush()->SetStyle(bsClear);
  TFont F;
  F.SetSize(14);
  TRect R(0, 0, 100, 30);
  KxXPRenderText(nullptr, C, "I", &F, false, false, R, DT_SINGLELINE);
  bool Highlight = false, Shadow = false;
  for (Integer X = 0; X < 100; ++X)
    for (Integer Y = 0; Y < 30; ++Y) {
      const TColor P = TColor(ColorToRGB(C->GetPixel(X, Y)));
      Highlight |= P == TColor(ColorToRGB(clBtnHighlight));
      Shadow |= P == TColor(ColorToRGB(clBtnShadow));
    }
  // Both colours must remain visible: neither copy of the letter may cover the other completely.
  EXPECT_TRUE(Highlight);
  EXPECT_TRUE(Shadow);
}

class XPBaseTest : public XPFormFixture {};

TEST_F(XPBaseTest, HoverFollowsThePointerAndFiresEnterAndLeave) {
  auto* B = Add<TKxXPButton>(10, 10);
  Integer Enter = 0, Leave = 0;
  B->OnMouseEnter = [&](TObject*) { ++Enter; };
  B->OnMouseLeave = [&](TObject*) { ++Leave; };
  SimulateMouseMove(At(B, 5, 5));
  Pump();
  EXPECT_TRUE(B->DrawState.Contains(dsHighlight));
  SimulateMouseMove(At(Form.get(), 300, 300));
  Pump();
  EXPECT_FALSE(B->DrawState.Contains(dsHighlight));
  // Exactly one of each: moving in and out must not repeat an event.
  EXPECT_EQ(Enter, 1);
  EXPECT_EQ(Leave, 1);
}

TEST_F(XPBaseTest, StyleManagerThemesRegisteredControlsAndIsForgottenWhenFreed) {
  auto* M = new TKxXPStyleManager(Form.get());
  auto* T = Add<TKxXPToolButton>(10, 10);
  auto* Plain = Add<TKxXPButton>(40, 10);
  EXPECT_EQ(T->Theme(), WindowsXP);
  T->SetStyleManager(M);
  M->SetTheme(OfficeXP);
  EXPECT_EQ(T->Theme(), OfficeXP);
  // Plain was never attached to the manager, so the theme change passes it by.
  EXPECT_EQ(Plain->Theme(), WindowsXP);
  // The control stays attached to the manager but falls back to its own theme.
  T->GetStyle()->SetUseStyleManager(false);
  EXPECT_EQ(T->Theme(), WindowsXP);
  // T is given twice and is already attached, yet the list holds each control once. The removal
  // below accepts a repeated entry in the same way.
  M->RegisterControls({T, T, Plain});
  EXPECT_EQ(M->Controls().size(), 2u);
  M->UnregisterControls({Plain, Plain});
  EXPECT_EQ(M->Controls().size(), 1u);
  // A control registered by hand and freed leaves the list.
  M->RegisterControls({Plain});
  delete Plain;
  EXPECT_EQ(M->Controls().size(), 1u);
  // Walks the list after the deletion; an entry left behind for Plain would be a dangling pointer
  // here.
  M->InvalidateControls();
  delete M;
  // Freeing the manager must clear the reference in T, or its next theme lookup would use a freed
  // object.
  EXPECT_EQ(T->GetStyleManager(), nullptr);
  EXPECT_EQ(T->Theme(), WindowsXP);
}

TEST_F(XPBaseTest, GradientObjectRebuildsForItsParent) {
  auto* B = Add<TKxXPButton>(10, 10, 40, 20);
  TKxXPGradient G(B);
  EXPECT_TRUE(G.GetDithered());
  EXPECT_EQ(G.GetColors(), 16);
  EXPECT_EQ(G.GetStartColor(), clGray);
  EXPECT_EQ(G.GetEndColor(), clSilver);
  // Without dithering the first pixel is exactly the start colour, so it can be compared below.
  G.SetDithered(false);
  // The bitmap takes its width from the parent button.
  EXPECT_EQ(G.Bitmap()->GetWidth(), 40);
  EXPECT_EQ(Px(*G.Bitmap(), 0, 0), TColor(0x808080));
  // A count of 1 is out of range, and the previous 16 is kept.
  EXPECT_THROW(G.SetColors(1), ERangeError);
  EXPECT_EQ(G.GetColors(), 16);
}

}  // namespace
