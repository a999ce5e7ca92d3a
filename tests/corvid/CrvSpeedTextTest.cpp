// The speed buttons and the justified static text, driven by the mouse.
#include "CrvControlsSupport.h"
#include "KxcSpeedButton.h"
#include "KxcStaticText.h"
#include "KxcUtils.h"

using namespace crvctl;
using namespace kx;

namespace {

// Checks the speed buttons and the static text on a real form: controls are added, properties set,
// the mouse or keyboard simulated, and the result is read back as property values or as pixels of
// the painted form. A property set directly is followed by Paint before pixels are read. The
// fixtures take the form F and the input helpers from TCtlFormTest, and the text fixture adds its
// own pixel and font measurements.
struct CrvSpeedButton : TCtlFormTest {};

TEST_F(CrvSpeedButton, Defaults) {
  TKxcSpeedButton B(nullptr);
  EXPECT_TRUE(B.GetFrame());
  EXPECT_EQ(B.GetFrameColor(), 0);
  EXPECT_FALSE(B.GetDefaultStyle());
  // The expected colours go through the same helpers from clBtnFace, so the test holds whatever
  // colour the system gives the button face.
  EXPECT_EQ(B.GetColor(), IncColor(clBtnFace, 30));
  EXPECT_EQ(B.GetActiveColor(), IncColor(B.GetColor(), 10));
  TKxcExtSpeedButton E(nullptr);
  EXPECT_EQ(E.GetStylePushed()->GetColor(), DecColor(IncColor(clBtnFace, 30), 10));
  EXPECT_EQ(E.GetStylePushed()->GetBevel()->GetInner(), bvLowered);
  EXPECT_EQ(E.GetStyle()->GetBevel()->GetInner(), bvRaised);
}

TEST_F(CrvSpeedButton, ClickSetsTheFormsModalResult) {
  auto* B = Add<TKxcSpeedButton>(10, 10, 80, 25);
  B->SetModalResult(mrOk);
  Integer Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Click(B, 40, 12);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(F->GetModalResult(), mrOk);
}

TEST_F(CrvSpeedButton, EnabledTravelsToTheControl) {
  auto* E = AddEdit(200, 10);
  auto* B = Add<TKxcSpeedButton>(10, 10, 80, 25);
  B->SetControl(E);
  B->SetEnabled(false);
  EXPECT_FALSE(E->GetEnabled());
  B->SetEnabled(true);
  EXPECT_TRUE(E->GetEnabled());
  // The button must drop its pointer when the coupled edit is destroyed.
  delete E;
  EXPECT_EQ(B->GetControl(), nullptr);
  // Nothing is compared here: the call only has to run through with no control left to pass the
  // state to.
  B->SetEnabled(false);
}

TEST_F(CrvSpeedButton, HoverColourFrameAndFlatBevel) {
  auto* B = Add<TKxcSpeedButton>(10, 10, 80, 25);
  B->SetColor(clWhite);
  B->SetActiveColor(clYellow);
  B->SetFrameColor(clRed);
  Paint();
  // x = 0 lies on the left edge, where frame or bevel is drawn; (40, 20) lies inside the face.
  // White, yellow and red differ, so each pixel tells which property painted it.
  EXPECT_EQ(PixelOf(B, 0, 12), Rgb(clRed));
  EXPECT_EQ(PixelOf(B, 40, 20), Rgb(clWhite));
  Hover(B, 40, 12);
  EXPECT_TRUE(B->Hovering());
  EXPECT_EQ(PixelOf(B, 40, 20), Rgb(clYellow));
  Away();
  B->SetFrame(false);
  Paint();
  EXPECT_NE(PixelOf(B, 0, 12), Rgb(clRed));
  // A flat button has no bevel until it is pressed.
  B->SetFlat(true);
  Paint();
  EXPECT_EQ(PixelOf(B, 0, 12), Rgb(clWhite));
  Down(B, 40, 12);
  // The pressed edge shows neither the hover colour nor the plain face colour, so a bevel must
  // have been drawn over it.
  EXPECT_NE(PixelOf(B, 0, 12), Rgb(clYellow));
  EXPECT_NE(PixelOf(B, 0, 12), Rgb(clWhite));
  Up(B, 40, 12);
}

TEST_F(CrvSpeedButton, ExtendedButtonTakesTheStyleOfItsState) {
  auto* B = Add<TKxcExtSpeedButton>(10, 10, 80, 25);
  B->GetStyle()->SetColor(clWhite);
  B->GetStyleActive()->SetColor(clYellow);
  B->GetStylePushed()->SetColor(clAqua);
  EXPECT_EQ(B->GetColor(), clWhite);
  // Writes through to the active style and replaces the yellow set above, which is why hovering
  // shows lime below.
  B->SetActiveColor(clLime);
  EXPECT_EQ(B->GetStyleActive()->GetColor(), clLime);
  Paint();
  EXPECT_EQ(PixelOf(B, 10, 12), Rgb(clWhite));
  Hover(B, 40, 12);
  EXPECT_EQ(PixelOf(B, 10, 12), Rgb(clLime));
  Down(B, 40, 12);
  EXPECT_EQ(B->CurrentStyle(), B->GetStylePushed());
  EXPECT_EQ(PixelOf(B, 10, 12), Rgb(clAqua));
  Up(B, 40, 12);
  // The mouse is still over the button after the release, so the active style returns, not the
  // normal one.
  EXPECT_EQ(B->CurrentStyle(), B->GetStyleActive());
}

// ---------------------------------------------------------------------------
// Static text
// ---------------------------------------------------------------------------
struct CrvStaticText : TCtlFormTest {
  // Pixels of the text drawn in red (the letters' edges are blended).
  Integer RedInk(TControl* C) {
    auto B = Shot();
    Integer N = 0;
    for (Integer Y = C->Top(); Y < C->Top() + C->Height(); ++Y)
      for (Integer X = C->Left(); X < C->Left() + C->Width(); ++X) {
        const TColor P = B->Canvas()->GetPixel(X, Y);
        // Adds 1 for a reddish pixel. Pure red (255, 0, 0) counts; an edge blended half with
        // white, about (255, 127, 127), does not.
        N += GetRValue(P) > 150 && GetGValue(P) < 110 && GetBValue(P) < 110;
      }
    return N;
  }
  // The rightmost column of a line's ink inside the control.
  Integer RightInk(TControl* C, Integer Top, Integer Bottom) {
    auto B = Shot();
    // The background is sampled 5 pixels right of the control, so that spot of the form must stay
    // empty and the control must share the form's background.
    const TColor Back = B->Canvas()->GetPixel(C->Left() + C->Width() + 5, C->Top() + 2);
    // Stays -1 when no pixel in the band differs from the background.
    Integer Right = -1;
    for (Integer Y = Top; Y < Bottom; ++Y)
      for (Integer X = 0; X < C->Width(); ++X)
        if (B->Canvas()->GetPixel(C->Left() + X, C->Top() + Y) != Back) Right = std::max(Right, X);
    return Right;
  }
  Integer LineHeight(TControl* C) {
    // A bitmap of one pixel is enough: only its canvas is needed to measure with the control's
    // font.
    TBitmap B;
    B.SetSize(1, 1);
    B.Canvas()->SetFont(C->GetFont());
    return B.Canvas()->TextHeight("Wg");
  }
  Integer TextWidth(TControl* C, const String& S) {
    TBitmap B;
    B.SetSize(1, 1);
    B.Canvas()->SetFont(C->GetFont());
    return B.Canvas()->TextWidth(S);
  }
};

TEST_F(CrvStaticText, ShortCaptionOnOneLine) {
  auto* T = Add<TKxcStaticText>(10, 10, 200, 100);
  T->SetCaption("Short text");
  Paint();
  // The height shrinks from 100 to one line, but not below 12, while the width stays as given.
  EXPECT_EQ(T->Height(), std::max(12, LineHeight(T)));
  EXPECT_EQ(T->Width(), 200);
}

TEST_F(CrvStaticText, LastLineJustifiedByItsLength) {
  auto* T = Add<TKxcStaticText>(10, 10, 200, 100);
  // A first full line, then a last line filling about 80 % or 50 %.
  auto Caption = [&](double Share) {
    // First takes words until one more would reach 195 of the 200 pixels. Last then grows in small
    // steps to at least 200 * Share, which is 160 pixels for 0.8.
    String First, Last;
    while (TextWidth(T, First + " wwww") < 195) First += First.empty() ? "wwww" : " wwww";
    // A wide first word cannot join the first line.
    Last = "wwwwwwwwwwww";
    while (TextWidth(T, Last + " ii") < 200 * Share) Last += " ii";
    return First + " " + Last;
  };
  const Integer LH = LineHeight(T);
  struct TCase {
    double Share;
    bool ShortLeft;
    bool Justified;
  };
  // A last line of about 80 % is justified, one of about 50 % is not, and ShortLinesLeftAligned
  // keeps even the 80 % line to the left.
  const TCase Cases[] = {{0.8, false, true}, {0.5, false, false}, {0.8, true, false}};
  for (const TCase& C : Cases) {
    // The trace number names the case: 8, 5 and 9 in this order.
    SCOPED_TRACE(C.Share * 10 + C.ShortLeft);
    T->SetShortLinesLeftAligned(C.ShortLeft);
    T->SetCaption(Caption(C.Share));
    Paint();
    // Two lines high proves that the caption broke once, so the band from LH to 2 * LH really is
    // the last line.
    EXPECT_EQ(T->Height(), 2 * LH);
    const Integer Right = RightInk(T, LH, 2 * LH);
    if (C.Justified) {
      EXPECT_GE(Right, 195);
    } else {
      EXPECT_LT(Right, 185);
    }
  }
}

TEST_F(CrvStaticText, HoverColourAndNoRepaintForTheSameColour) {
  auto* T = Add<TKxcStaticText>(10, 10, 200, 100);
  T->SetCaption("Hover over this text");
  T->SetActiveColor(clRed);
  Paint();
  Hover(T, 5, 5);
  EXPECT_TRUE(T->IsActive());
  EXPECT_GT(RedInk(T), 5);
  Away();
  EXPECT_EQ(RedInk(T), 0);
  // With both colours equal, hovering changes nothing visible. The Paint before the count is taken
  // keeps the repaint due to this setter out of it.
  T->SetActiveColor(T->GetFont()->GetColor());
  Paint();
  const Integer N = T->PaintCount();
  Hover(T, 5, 5);
  EXPECT_EQ(T->PaintCount(), N);
}

TEST_F(CrvStaticText, RightAlignedAutoSizeKeepsTheRightEdge) {
  auto* T = Add<TKxcStaticText>(10, 10, 300, 100);
  // With AutoSize off the box is still 300 wide when the alignment changes. Switching it on
  // shrinks the box to its text, and Left has to move so that the right edge stays at 10 + 300 =
  // 310.
  T->SetAutoSize(false);
  T->SetCaption("Right");
  T->SetAlignment(ftaRightJustify);
  T->SetAutoSize(true);
  EXPECT_EQ(T->Left() + T->Width(), 310);
  EXPECT_LT(T->Width(), 300);
}

TEST_F(CrvStaticText, LabelVariantFollowsTheEditsFocus) {
  auto* First = AddEdit(250, 100);
  auto* E = AddEdit(250, 10);
  auto* L = Add<TKxcStaticTextLabel>(10, 10, 200, 16);
  L->SetCaption("Coupled text");
  L->SetFocusControl(E);
  L->SetActiveColor(clRed);
  // Focus starts on the other edit so that Tab brings it to E and a second Tab takes it away
  // again.
  First->SetFocus();
  Pump();
  SimulateKeyPress(VK_TAB);
  Pump();
  ASSERT_TRUE(E->Focused());
  EXPECT_TRUE(L->IsActive());
  EXPECT_GT(RedInk(L), 5);
  SimulateKeyPress(VK_TAB);
  Pump();
  EXPECT_FALSE(L->IsActive());
  // The assignment replaces the whole option set, leaving only ftoIgnoreMouse, so the mouse can no
  // longer activate the label.
  L->SetOptions(TcrvStaticTextOptions{ftoIgnoreMouse});
  Hover(L, 5, 5);
  EXPECT_FALSE(L->IsActive());
}

}  // namespace
