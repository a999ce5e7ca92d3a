// The XP button's keys, mouse and pixels, and the tool button.
#include "KxXPButtons.h"
#include "XPTestSupport.h"

namespace {
using namespace kx;
using namespace xptest;

// Buttons are placed on a live form and driven by simulated mouse and key input, with Pump letting
// the messages arrive before each check. Clicks made through MakeButton's handler all land in one
// shared counter, so a test that must tell two buttons apart replaces the handler of one. Drawing
// is checked by reading single pixels, whose TColor values hold blue in the high byte and red in
// the low one.
class XPButtonTest : public XPFormFixture {
 protected:
  TKxXPButton* MakeButton(const char* Caption, Integer X = 20) {
    auto* B = Add<TKxXPButton>(X, 20);
    B->SetCaption(Caption);
    B->OnClick = [this](TObject*) { ++Clicks; };
    return B;
  }
  Integer Clicks = 0;
};

TEST_F(XPButtonTest, PublishedDefaults) {
  auto* B = MakeButton("OK");
  EXPECT_EQ(B->Width(), 73);
  EXPECT_EQ(B->Height(), 21);
  EXPECT_TRUE(B->GetTabStop());
  EXPECT_TRUE(B->GetAutoGray());
  EXPECT_TRUE(B->GetSmoothEdges());
  EXPECT_TRUE(B->GetWordWrap());
  EXPECT_TRUE(B->GetShowAccelChar());
  EXPECT_FALSE(B->GetShowFocusRect());
  EXPECT_EQ(B->GetSpacing(), 3);
  EXPECT_EQ(B->GetLayout(), blGlyphLeft);
  auto* T = Add<TKxXPToolButton>(0, 0);
  EXPECT_EQ(T->GetToolType(), ttClose);
  EXPECT_EQ(T->GetColor(), clBlack);
  EXPECT_EQ(T->GetImageIndex(), 0);
}

TEST_F(XPButtonTest, MouseClicksAndReleasingOutsideDoesNot) {
  auto* B = MakeButton("Go");
  ClickAt(B, 30, 10);
  EXPECT_EQ(Clicks, 1);
  ResetInputState();
  SimulateMouseMove(At(B, 30, 10));
  Pump();
  SimulateMouseDown(At(B, 30, 10));
  Pump();
  EXPECT_TRUE(B->DrawState.Contains(dsClicked));
  // The button is still held down here, so the release further on happens outside and must not
  // count.
  SimulateMouseMove(At(Form.get(), 300, 300));
  Pump();
  // Held and left: the ring shows (special state).
  EXPECT_TRUE(B->IsSpecialDrawState(true));
  SimulateMouseUp(At(Form.get(), 300, 300));
  Pump();
  EXPECT_EQ(Clicks, 1);
  // Losing the mouse mid-press drops the pressed state without a click.
  ResetInputState();
  SimulateMouseMove(At(B, 30, 10));
  Pump();
  SimulateMouseDown(At(B, 30, 10));
  Pump();
  // Windows sends this message when a window has to give up mouse capture. Perform delivers it
  // directly, so the state can be checked without a Pump.
  B->Perform(WM_CANCELMODE);
  EXPECT_FALSE(B->DrawState.Contains(dsClicked));
  EXPECT_FALSE(B->LeftButtonDown);
  // The release is over the button, yet its press was cancelled, so the count stays at 1.
  SimulateMouseUp(At(B, 30, 10));
  Pump();
  EXPECT_EQ(Clicks, 1);
}

TEST_F(XPButtonTest, EnterEscapeAndSpace) {
  auto* A = MakeButton("A");
  auto* Cancel = MakeButton("Cancel", 120);
  Cancel->SetCancel(true);
  A->SetFocus();
  Pump();
  // Enter goes to the focused button A, not to Cancel.
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Clicks, 1);
  SimulateKeyPress(VK_ESCAPE, true);  // Shift held: no click
  Pump();
  EXPECT_EQ(Clicks, 1);
  Integer CancelClicks = 0;
  // Until now Cancel shared the common counter, which is how the Shift test above could see that
  // it did not click.
  Cancel->OnClick = [&](TObject*) { ++CancelClicks; };
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(CancelClicks, 1);
  // Space shows the pressed face until the key comes up, then clicks.
  SimulateKeyDown(VK_SPACE);
  Pump();
  // Escape clicked Cancel without taking the focus from A, so Space still reaches A.
  EXPECT_TRUE(A->DrawState.Contains(dsClicked));
  EXPECT_EQ(Clicks, 1);
  SimulateKeyUp(VK_SPACE);
  Pump();
  EXPECT_FALSE(A->DrawState.Contains(dsClicked));
  EXPECT_EQ(Clicks, 2);
}

TEST_F(XPButtonTest, DefaultButtonTakesEnterAndShowsTheFocusRing) {
  auto* Def = MakeButton("Default");
  Def->SetDefault(true);
  Pump();
  // Not focused, no other XP control active: the blue focus ring at (1, 1).
  const TColor Ring = PixelOf(Def, 1, Def->Height() / 2);
  // The value is 0xBBGGRR, so shifting by 16 leaves the blue channel.
  EXPECT_GT((Ring >> 16) & 0xFF, 0xC0) << std::hex << Ring;  // bluish: high blue channel
  auto* Plain = MakeButton("Plain", 120);
  const TColor NoRing = PixelOf(Plain, 2, Plain->Height() / 2);
  EXPECT_NE(Ring, NoRing);
  // Neither button was given the focus; Enter finds its way through the Default setting.
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Clicks, 1);
}

TEST_F(XPButtonTest, BorderColoursFollowEnabledState) {
  auto* B = MakeButton("X");
  // The middle of the top row keeps clear of the corners. 0x733800 is a dark blue: red 0, green
  // 0x38, blue 0x73.
  EXPECT_EQ(PixelOf(B, B->Width() / 2, 0), TColor(0x733800));
  B->SetEnabled(false);
  EXPECT_EQ(PixelOf(B, B->Width() / 2, 0), TColor(0xBDC7CE));
}

TEST_F(XPButtonTest, GlyphOnlyButtonCentresItsPictureAndShiftsWhenPressed) {
  auto* B = MakeButton("");
  TBitmap G(4, 4);
  G.Canvas()->Brush()->SetColor(clRed);
  G.Canvas()->FillRect(TRect(0, 0, 4, 4));
  G.Canvas()->SetPixel(0, 3, clBlue);  // the lower-left pixel is the transparent colour
  G.Canvas()->SetPixel(3, 0, clLime);
  B->GetGlyph()->SetGraphic(&G);
  // For the default 73 by 21 button, integer division gives X = 34 and Y = 8.
  const Integer X = (B->Width() - 4) / 2, Y = (B->Height() - 4) / 2;
  EXPECT_EQ(PixelOf(B, X + 1, Y + 1), TColor(0x0000FF));
  // The lime pixel sits at (3, 0) in the glyph and serves as a marker for its position.
  EXPECT_EQ(PixelOf(B, X + 3, Y), TColor(0x00FF00));
  // The blue corner is the transparent colour and must not be painted.
  EXPECT_NE(PixelOf(B, X, Y + 3), TColor(0xFF0000));
  ResetInputState();
  SimulateMouseMove(At(B, 5, 5));
  Pump();
  SimulateMouseDown(At(B, 5, 5));
  Pump();
  // Pressing moves the picture one pixel right and down, so the lime marker goes from (X + 3, Y)
  // to (X + 4, Y + 1).
  EXPECT_EQ(PixelOf(B, X + 4, Y + 1), TColor(0x00FF00));
  SimulateMouseUp(At(B, 5, 5));
  Pump();
}

TEST_F(XPButtonTest, ToolButtonSnapsBackAndRecoloursItsGlyph) {
  auto* T = Add<TKxXPToolButton>(10, 10);
  T->SetBounds(10, 10, 40, 30);
  // Except for the image type, the button forces itself back to 15 by 15 whatever bounds it is
  // given.
  EXPECT_EQ(T->Width(), 15);
  EXPECT_EQ(T->Height(), 15);
  // Looks for the wanted colour, dark or not, anywhere on the button, so the test does not depend
  // on the glyph's shape.
  auto Dark = [&](TColor Want) {
    for (Integer X = 0; X < 15; ++X)
      for (Integer Y = 0; Y < 15; ++Y)
        if (PixelOf(T, X, Y) == Want) return true;
    return false;
  };
  EXPECT_TRUE(Dark(TColor(0)));
  T->SetColor(clRed);
  EXPECT_TRUE(Dark(TColor(0x0000FF)));
  // The glyph must be recoloured completely, with no black pixel left.
  EXPECT_FALSE(Dark(TColor(0)));
  T->SetToolType(ttImage);
  // The first call was snapped back, so the bounds are set again now that the type allows them.
  T->SetBounds(10, 10, 40, 30);
  EXPECT_EQ(T->Width(), 40);
}

}  // namespace
