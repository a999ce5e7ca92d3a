// The glyph button: its shape decides hover and clicks, pictures come from
// the default list or one glyph, and one timer blinks the buttons of a form.
#include "CrvControlsSupport.h"
#include "ImgList.h"
#include "KxcButton.h"
#include "vcl/ExtCtrls.h"

using namespace crvctl;
using namespace kx;

namespace {

// The tests aim at two points of one known glyph: (10, 10) lies in its black square and (2, 2) on
// the transparent border, though both are inside the button's rectangle. AutoButton paints before
// it returns, so tests start with the pictures and the size in place.
struct CrvGlyphButton : TCtlFormTest {
  // A 20x20 glyph: a black square from 5 to 15 on the transparent colour.
  static std::unique_ptr<TBitmap> SquareGlyph() {
    auto B = std::make_unique<TBitmap>();
    B->SetSize(20, 20);
    B->Canvas()->Brush()->SetColor(TColor(0x008080));
    B->Canvas()->FillRect(TRect(0, 0, 20, 20));
    B->Canvas()->Brush()->SetColor(clBlack);
    // FillRect leaves out the right and bottom edge, so the square covers pixels 5 to 14. The
    // colour around it is the button's default transparent colour, which is why only the square
    // counts as shape.
    B->Canvas()->FillRect(TRect(5, 5, 15, 15));
    return B;
  }
  TKxcButton* AutoButton(Integer X, Integer Y, TDrawMode Mode) {
    auto* B = Add<TKxcButton>(X, Y);
    B->SetDrawMode(Mode);
    B->SetGlyph(SquareGlyph().get());
    B->SetOptions(B->GetOptions() - TcrvButtonOptions{boShiftMouseOnPush});
    Paint();
    return B;
  }
};

TEST_F(CrvGlyphButton, DefaultListSizesTheButton) {
  auto* B = Add<TKxcButton>(10, 10);
  EXPECT_EQ(B->GetDrawMode(), dmUseImageList);
  ASSERT_NE(B->GetGlyphsList(), nullptr);
  EXPECT_EQ(B->GetGlyphsList()->Count(), 4);
  EXPECT_EQ(B->GetTransparentColor(), TColor(0x008080));
  EXPECT_EQ(B->GetGlyphsIndexes()->GetDisabled(), -1);
  Paint();
  // The size is checked only after a paint, here and wherever the pictures have changed.
  EXPECT_EQ(B->Width(), 31);
  EXPECT_EQ(B->Height(), 31);
}

TEST_F(CrvGlyphButton, ShapeDecidesHoverAndClick) {
  auto* B = Add<TKxcButton>(10, 10);
  Paint();
  Integer Clicks = 0, Enters = 0, Leaves = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  B->OnMouseEnter = [&](TObject*) { ++Enters; };
  B->OnMouseLeave = [&](TObject*) { ++Leaves; };
  // The corner lies outside the round picture.
  Hover(B, 2, 2);
  EXPECT_FALSE(B->InShape());
  Click(B, 2, 2);
  EXPECT_EQ(Clicks, 0);
  // The corner is within the 31 by 31 rectangle, so a button that went by its bounds would have
  // reported an enter and a click here.
  EXPECT_EQ(Enters, 0);
  Hover(B, 15, 15);
  EXPECT_TRUE(B->InShape());
  EXPECT_EQ(Enters, 1);
  Click(B, 15, 15);
  EXPECT_EQ(Clicks, 1);
  Away();
  EXPECT_FALSE(B->InShape());
  EXPECT_EQ(Leaves, 1);
}

TEST_F(CrvGlyphButton, ReleasingOutsideTheShapeDoesNotClick) {
  auto* B = AutoButton(10, 10, dmAutoFlat);
  Integer Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Down(B, 2, 2);
  Up(B, 2, 2);
  EXPECT_EQ(Clicks, 0);
  // Pressed inside, slid out of the picture and then off the button.
  Down(B, 10, 10);
  EXPECT_TRUE(B->Pressed());
  // The point (2, 2) is still on the button but outside the picture, while (60, 60) below is off
  // the button altogether. Letting go at either must cancel the press.
  Hover(B, 2, 2);
  Up(B, 2, 2);
  Down(B, 10, 10);
  Hover(B, 60, 60);
  Up(B, 60, 60);
  EXPECT_EQ(Clicks, 0);
  // A plain click still counts exactly once, so the cancelled presses left no state behind.
  Click(B, 10, 10);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(CrvGlyphButton, GeneratedPicturesPerMode) {
  for (TDrawMode Mode : {dmAutoCtrl3D, dmAutoFlat, dmAutoShadow}) {
    SCOPED_TRACE(Integer(Mode));
    auto* B = AutoButton(10, 10, Mode);
    const Integer Grow = Mode == dmAutoShadow ? 5 : 3;
    // The generated picture is larger than the glyph, and the button is one pixel larger still: a
    // 20 pixel glyph gives 23 and 24, or 25 and 26 with the shadow.
    EXPECT_EQ(B->GetGlyphs()->GetGlyphInactive()->GetWidth(), 20 + Grow);
    EXPECT_EQ(B->Width(), 21 + Grow);
    EXPECT_EQ(B->GetGlyphsIndexes()->GetMask(), -1);
    // Pressing draws another picture than resting.
    Away();
    Paint();
    // The mouse was moved away first, so this is the resting picture and not the one shown under
    // the mouse.
    auto Rest = Shot();
    Down(B, 10, 10);
    Paint();
    auto Pressed = Shot();
    // The mouse button goes up before the control is deleted, so the next mode does not begin in
    // the middle of a press.
    Up(B, 10, 10);
    EXPECT_GT(Differences(*Rest, *Pressed), 10);
    delete B;
  }
}

TEST_F(CrvGlyphButton, DisabledButtonIgnoresTheMouse) {
  auto* B = AutoButton(10, 10, dmAutoCtrl3D);
  Integer Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  auto Enabled = Shot();
  B->SetEnabled(false);
  auto Disabled = Shot();
  EXPECT_GT(Differences(*Enabled, *Disabled), 10);
  // This point lies in the black square, where an enabled button would click, so only the disabled
  // state can hold the click back.
  Click(B, 10, 10);
  EXPECT_EQ(Clicks, 0);
}

TEST_F(CrvGlyphButton, RefusedValues) {
  auto* B = Add<TKxcButton>(10, 10);
  B->SetNumGlyphs(1);
  EXPECT_EQ(B->GetNumGlyphs(), 3);
  B->SetGlyphsList(nullptr);
  // The button is not left without a list: null does not clear it.
  EXPECT_NE(B->GetGlyphsList(), nullptr);
  B->SetGlyph(SquareGlyph().get());
  B->SetAutoTransparentColor(ftcLeftTopPixel);
  EXPECT_EQ(B->GetTransparentColor(), TColor(0x008080));
  // While the colour is taken from the corner pixel, one set by hand is ignored; it is accepted
  // only after the switch to ftcUser.
  B->SetTransparentColor(clRed);
  EXPECT_EQ(B->GetTransparentColor(), TColor(0x008080));
  B->SetAutoTransparentColor(ftcUser);
  B->SetTransparentColor(clRed);
  EXPECT_EQ(B->GetTransparentColor(), clRed);
}

TEST_F(CrvGlyphButton, ListFreedUnderTheButton) {
  auto* L = new TImageList(F);
  L->SetWidth(16);
  L->SetHeight(16);
  TBitmap Strip;
  Strip.SetSize(32, 16);
  Strip.Canvas()->Brush()->SetColor(clRed);
  Strip.Canvas()->FillRect(TRect(0, 0, 32, 16));
  // The strip of 32 by 16 holds two pictures of 16 by 16, hence the two glyphs and the width of 16
  // + 1 below.
  L->AddMasked(&Strip, TColor(0x008080));
  auto* B = Add<TKxcButton>(10, 10);
  B->SetGlyphsList(L);
  Paint();
  EXPECT_EQ(B->Width(), 17);
  EXPECT_EQ(B->GetNumGlyphs(), 2);
  delete L;
  // The button must drop the freed list and fall back to another; after the next paint it has the
  // default width of 31 again.
  EXPECT_NE(B->GetGlyphsList(), nullptr);
  Paint();
  EXPECT_EQ(B->Width(), 31);
}

TEST_F(CrvGlyphButton, SharedTimerBlinksBothButtons) {
  auto* T = new TTimer(F);
  T->SetInterval(100);
  auto* A = AutoButton(10, 10, dmAutoCtrl3D);
  auto* B = AutoButton(60, 10, dmAutoCtrl3D);
  for (TKxcButton* Btn : {A, B}) {
    Btn->SetOptions(Btn->GetOptions() + TcrvButtonOptions{boBlinkWhenInactive});
    Btn->GetChangeColorOnActivate()->SetFromColor(clBlack);
    Btn->GetChangeColorOnActivate()->SetToColor(clRed);
    // Both buttons share one timer, which has a single OnTimer handler. The button set last holds
    // it, so its tick has to reach the other one too.
    Btn->SetBlinkTimer(T);
  }
  Paint();
  auto Tick = [&] {
    AdvanceTickCount(100);
    Pump();
  };
  // Either state may come first, so the test compares before and after a tick and expects no fixed
  // value.
  const bool A0 = A->BlinkColorOn(), B0 = B->BlinkColorOn();
  Tick();
  EXPECT_NE(A->BlinkColorOn(), A0);
  EXPECT_NE(B->BlinkColorOn(), B0);
  // The button whose handler the timer holds lets go: the other blinks on.
  B->SetBlinkTimer(nullptr);
  A->SetBlinkTimer(nullptr);
  EXPECT_EQ(A->GetBlinkTimer(), nullptr);
  B->SetBlinkTimer(T);
  A->SetBlinkTimer(T);
  // The timer was given to B and then to A, so here the holder of the handler leaves and B has to
  // go on blinking.
  A->SetBlinkTimer(nullptr);
  const bool B1 = B->BlinkColorOn();
  Tick();
  EXPECT_NE(B->BlinkColorOn(), B1);
  // A freed timer is no longer reported, and the button lives on.
  delete T;
  EXPECT_EQ(B->GetBlinkTimer(), nullptr);
  // Time goes on after the timer is gone, and the buttons must not touch it any more.
  Tick();
}

TEST_F(CrvGlyphButton, ButtonFreedWhileHoldingTheTimer) {
  auto* T = new TTimer(F);
  T->SetInterval(100);
  auto* A = AutoButton(10, 10, dmAutoCtrl3D);
  auto* B = AutoButton(60, 10, dmAutoCtrl3D);
  B->SetOptions(B->GetOptions() + TcrvButtonOptions{boBlinkWhenInactive});
  B->GetChangeColorOnActivate()->SetToColor(clRed);
  B->SetBlinkTimer(T);
  // A comes second and so holds the handler when it is deleted; the timer must then call B and not
  // the freed button.
  A->SetBlinkTimer(T);
  delete A;
  ASSERT_TRUE(T->GetOnTimer().Assigned());
  // Data is the object that the handler belongs to, so this shows directly who took over.
  EXPECT_EQ(T->GetOnTimer().Data(), static_cast<void*>(B));
  const bool B0 = B->BlinkColorOn();
  AdvanceTickCount(100);
  Pump();
  Paint();
  EXPECT_NE(B->BlinkColorOn(), B0);
  delete B;
  AdvanceTickCount(100);
  Pump();
  // With the last button gone the handler must be cleared, because the timer lives on and would
  // call into freed memory.
  EXPECT_FALSE(T->GetOnTimer().Assigned());
}

}  // namespace
