// The family's check box driven by the mouse and the keyboard: toggling,
// radio groups, coupling to an edit, its looks.
#include "CrvControlsSupport.h"
#include "KxcCheckBox.h"

using namespace crvctl;
using namespace kx;

namespace {

// Adds nothing to TCtlFormTest; the derived name gives these tests a suite of their own. Each test
// starts with a newly shown form and a frozen tick count.
struct CrvCheckBox : TCtlFormTest {};

TEST_F(CrvCheckBox, DefaultsAndDefaultGlyphs) {
  // Add gets no width or height here and so keeps the size the constructor chose, which is what
  // the next two checks read.
  auto* B = Add<TKxcCheckBox>(10, 10);
  EXPECT_EQ(B->Width(), 80);
  EXPECT_EQ(B->Height(), 17);
  EXPECT_FALSE(B->GetChecked());
  EXPECT_EQ(B->GetAlignment(), taRightJustify);
  EXPECT_EQ(B->GetGlyphKind(), fgkDefault);
  EXPECT_EQ(B->GetOptions(), TcrvCheckBoxOptions{fcoFastDraw});
  EXPECT_EQ(B->GetIllumination()->GetShadowDepth(), 2);
  // The package's own check glyphs: on and off differ.
  ASSERT_FALSE(B->GetGlyphOn()->GetEmpty());
  ASSERT_FALSE(B->GetGlyphOff()->GetEmpty());
  EXPECT_GT(Differences(*B->GetGlyphOn(), *B->GetGlyphOff()), 5);
}

TEST_F(CrvCheckBox, ClickTogglesAndFiresOnClick) {
  auto* B = Add<TKxcCheckBox>(10, 10);
  B->SetCaption("Option");
  Integer Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Click(B, 5, 8);
  EXPECT_TRUE(B->GetChecked());
  // The second click lands well to the right of the first, so the caption area toggles the box as
  // the glyph side does.
  Click(B, 40, 8);
  EXPECT_FALSE(B->GetChecked());
  EXPECT_EQ(Clicks, 2);
}

TEST_F(CrvCheckBox, ReleaseOutsideDoesNotToggle) {
  auto* B = Add<TKxcCheckBox>(10, 10);
  Down(B, 5, 8);
  AdvanceTickCount(20);
  // The box is 80 by 17, so (150, 60) is outside it. The pointer leaves while the button is still
  // held, and the release then happens out there.
  SimulateMouseMove(At(B, 150, 60));
  Pump();
  Up(B, 150, 60);
  EXPECT_FALSE(B->GetChecked());
}

TEST_F(CrvCheckBox, DisabledOrIgnoringMouseIgnoresClicks) {
  auto* B = Add<TKxcCheckBox>(10, 10);
  Integer Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  B->SetOptions(B->GetOptions() + TcrvCheckBoxOptions{fcoIgnoreMouse});
  Click(B, 5, 8);
  EXPECT_FALSE(B->GetChecked());
  // Replacing the whole set drops fcoIgnoreMouse again, so the second click is refused because the
  // box is disabled and for no other reason. Clicks covers both halves of the test.
  B->SetOptions(TcrvCheckBoxOptions{fcoFastDraw});
  B->SetEnabled(false);
  Click(B, 5, 8);
  EXPECT_FALSE(B->GetChecked());
  EXPECT_EQ(Clicks, 0);
}

TEST_F(CrvCheckBox, RadioGroupByGroupIndex) {
  auto* A = Add<TKxcCheckBox>(10, 10);
  auto* B = Add<TKxcCheckBox>(10, 40);
  auto* Other = Add<TKxcCheckBox>(10, 70);
  A->SetGroupIndex(1);
  B->SetGroupIndex(1);
  // SetCheckedItemInGroup finds a box by its Tag, so the 7 passed further down means A.
  // GetCheckedItemInGroup answers with the box itself, and any member of the group can be asked.
  A->SetTag(7);
  B->SetTag(8);
  Other->SetChecked(true);  // group 0 stands apart
  Click(A, 5, 8);
  EXPECT_TRUE(A->GetChecked());
  Click(B, 5, 8);
  EXPECT_TRUE(B->GetChecked());
  EXPECT_FALSE(A->GetChecked());
  EXPECT_TRUE(Other->GetChecked());
  // A radio box cannot be unchecked, neither by code nor by a click.
  B->SetChecked(false);
  EXPECT_TRUE(B->GetChecked());
  Click(B, 5, 8);
  EXPECT_TRUE(B->GetChecked());
  EXPECT_EQ(A->GetCheckedItemInGroup(), B);
  A->SetCheckedItemInGroup(7);
  EXPECT_TRUE(A->GetChecked());
  EXPECT_FALSE(B->GetChecked());
  // Joining a group while checked unchecks the group's checked box.
  Other->SetGroupIndex(1);
  EXPECT_TRUE(Other->GetChecked());
  EXPECT_FALSE(A->GetChecked());
}

TEST_F(CrvCheckBox, CheckedItemInGroupOfGroupZero) {
  auto* A = Add<TKxcCheckBox>(10, 10);
  auto* B = Add<TKxcCheckBox>(10, 40);
  B->SetChecked(true);
  // Group 0 is no group: A does not see that B is checked, and B reports only itself.
  EXPECT_EQ(A->GetCheckedItemInGroup(), nullptr);
  EXPECT_EQ(B->GetCheckedItemInGroup(), B);
  // A's Tag is still 0 and would match the argument, yet A stays unchecked, as the lookup does not
  // apply in group 0.
  A->SetCheckedItemInGroup(0);
  EXPECT_FALSE(A->GetChecked());
}

TEST_F(CrvCheckBox, CouplingEnablesAndFocusesTheEdit) {
  auto* E = AddEdit(200, 10);
  auto* Other = AddEdit(200, 60);
  auto* B = Add<TKxcCheckBox>(10, 10);
  B->SetFocusControl(E);
  B->SetFocusControlMethod(fcmOnMouseUp);
  B->SetOptions(B->GetOptions() + TcrvCheckBoxOptions{fcoEnabledFocusControlWhileChecked});
  // The focus is parked on another edit first, so E can only have got it through the click.
  Other->SetFocus();
  Pump();
  Click(B, 5, 8);
  EXPECT_TRUE(B->GetChecked());
  EXPECT_TRUE(E->GetEnabled());
  EXPECT_TRUE(E->Focused());
  // Unchecking disables the edit while it holds the focus, so the focus has to move away from it.
  Click(B, 5, 8);
  EXPECT_FALSE(B->GetChecked());
  EXPECT_FALSE(E->GetEnabled());
  // Typing reaches the focused control, not the disabled edit.
  SimulateText("ab");
  Pump();
  EXPECT_EQ(E->GetText(), "");
}

TEST_F(CrvCheckBox, HoverFocusesWithMouseEnterMethod) {
  auto* E = AddEdit(200, 10);
  auto* Other = AddEdit(200, 60);
  auto* B = Add<TKxcCheckBox>(10, 10);
  B->SetFocusControl(E);
  B->SetFocusControlMethod(fcmOnMouseEnter);
  Other->SetFocus();
  Pump();
  Integer Enters = 0;
  B->OnMouseEnter = [&](TObject*) { ++Enters; };
  // No button is pressed: moving over the box is enough to focus the edit. The typed "x" then
  // confirms that keyboard input follows the focus.
  Hover(B, 20, 8);
  EXPECT_TRUE(B->IsActive());
  EXPECT_TRUE(E->Focused());
  EXPECT_EQ(Enters, 1);
  SimulateText("x");
  Pump();
  EXPECT_EQ(E->GetText(), "x");
  Away();
  EXPECT_FALSE(B->IsActive());
}

TEST_F(CrvCheckBox, ActiveWhileTheEditHasTheFocus) {
  auto* First = AddEdit(200, 60);
  auto* E = AddEdit(200, 10);
  auto* B = Add<TKxcCheckBox>(10, 10);
  B->SetFocusControl(E);
  B->SetOptions(B->GetOptions() + TcrvCheckBoxOptions{fcoActiveWhileControlFocused});
  First->SetFocus();
  Pump();
  // Tab follows the order of creation, so one Tab from First reaches E and the next one leaves it.
  SimulateKeyPress(VK_TAB);
  Pump();
  ASSERT_TRUE(E->Focused());
  EXPECT_TRUE(B->IsActive());
  // The pointer passing over and away does not end it while focused.
  Hover(B, 20, 8);
  Away();
  EXPECT_TRUE(B->IsActive());
  SimulateKeyPress(VK_TAB);
  Pump();
  EXPECT_FALSE(E->Focused());
  EXPECT_FALSE(B->IsActive());
}

TEST_F(CrvCheckBox, CoupledEditFreedFirst) {
  auto* E = AddEdit(200, 10);
  auto* B = Add<TKxcCheckBox>(10, 10);
  B->SetFocusControl(E);
  B->SetOptions(B->GetOptions() + TcrvCheckBoxOptions{fcoActiveWhileControlFocused, fcoEnabledFocusControlWhileChecked});
  // The box still points at the edit, and both options make it act on that edit. The reference
  // must be null before the click, or the toggle would enable freed memory.
  delete E;
  EXPECT_EQ(B->GetFocusControl(), nullptr);
  Click(B, 5, 8);
  EXPECT_TRUE(B->GetChecked());
}

TEST_F(CrvCheckBox, BoxFreedFirstLeavesTheEditWorking) {
  auto* E = AddEdit(200, 10);
  auto* B = Add<TKxcCheckBox>(10, 10);
  B->SetFocusControl(E);
  B->SetOptions(B->GetOptions() + TcrvCheckBoxOptions{fcoActiveWhileControlFocused});
  // The reverse order: the box was following the edit's focus, so focusing and typing afterwards
  // would reach a destroyed box if it were still attached.
  delete B;
  E->SetFocus();
  Pump();
  SimulateText("ok");
  Pump();
  EXPECT_EQ(E->GetText(), "ok");
}

TEST_F(CrvCheckBox, PressHandlerFreesTheBox) {
  auto* E = AddEdit(200, 10);
  auto* B = Add<TKxcCheckBox>(10, 10);
  B->SetFocusControl(E);
  // Slot points at the local variable B, not at the box, so the handler can clear B and the test
  // can see that it ran.
  TKxcCheckBox** Slot = &B;
  B->OnMouseDown = [Slot](TObject*, TMouseButton, TShiftState, Integer, Integer) {
    // The pointer is taken and the slot cleared before the delete, because destroying the box also
    // destroys this handler and the Slot it captured. The rest of the click then runs without the
    // box.
    TKxcCheckBox* Self = *Slot;
    *Slot = nullptr;
    delete Self;
  };
  Click(B, 5, 8);
  EXPECT_EQ(B, nullptr);
  Away();
  // B is assigned again, so the same Slot now leads to the new box, this time freed from its mouse
  // enter handler.
  B = Add<TKxcCheckBox>(10, 10);
  B->SetFocusControl(E);
  B->SetFocusControlMethod(fcmOnMouseEnter);
  B->OnMouseEnter = [Slot](TObject*) {
    TKxcCheckBox* Self = *Slot;
    *Slot = nullptr;
    delete Self;
  };
  Hover(B, 5, 8);
  EXPECT_EQ(B, nullptr);
}

TEST_F(CrvCheckBox, BoldExactlyWhileCheckedWithoutExtraPaint) {
  auto* B = Add<TKxcCheckBox>(10, 10, 120, 17);
  B->SetCaption("Bold");
  B->SetOptions(B->GetOptions() + TcrvCheckBoxOptions{fcoBoldChecked});
  Paint();
  EXPECT_FALSE(B->GetFont()->GetStyle().Contains(fsBold));
  Click(B, 5, 8);
  // The bold style is applied during painting, so the font is read only after a paint.
  Paint();
  EXPECT_TRUE(B->GetFont()->GetStyle().Contains(fsBold));
  // The paint's own font change asks for no further paint.
  const Integer N = B->PaintCount();
  // Setting the font normally asks for a repaint, which from within a paint would repeat without
  // end. Two rounds of the message queue would show such a request as a higher count.
  Pump();
  Pump();
  EXPECT_EQ(B->PaintCount(), N);
  Click(B, 5, 8);
  Paint();
  EXPECT_FALSE(B->GetFont()->GetStyle().Contains(fsBold));
}

TEST_F(CrvCheckBox, GlyphSidesByAlignment) {
  // A glyph that is red where it is not free: where it lands shows it.
  TBitmap G;
  G.SetSize(11, 11);
  G.Canvas()->Brush()->SetColor(clRed);
  G.Canvas()->FillRect(TRect(0, 0, 11, 11));
  G.Canvas()->Pixels[0][10] = TColor(0x008080);
  auto* B = Add<TKxcCheckBox>(10, 10, 100, 17);
  B->SetGlyphOn(&G);
  B->SetGlyphOff(&G);
  EXPECT_EQ(B->GetGlyphKind(), fgkCustom);
  Paint();
  EXPECT_EQ(PixelOf(B, 5, 8), Rgb(clRed));
  EXPECT_NE(PixelOf(B, 95, 8), Rgb(clRed));
  B->SetAlignment(taLeftJustify);
  // The glyph now sits at the right edge. A shift that applied there would move it, and one
  // counted from the left would put red at 5 + 30 = 35; neither happens.
  B->GetGlyphShift()->SetX(30);
  Paint();
  EXPECT_EQ(PixelOf(B, 95, 8), Rgb(clRed));
  EXPECT_NE(PixelOf(B, 5, 8), Rgb(clRed));
  EXPECT_NE(PixelOf(B, 35, 8), Rgb(clRed));
  // A centred glyph is refused with an exception, and the alignment set before stays in force.
  EXPECT_THROW(B->SetAlignment(taCenter), Exception);
  EXPECT_EQ(B->GetAlignment(), taLeftJustify);
}

TEST_F(CrvCheckBox, PaintingLeavesTheStoredGlyphsAsGiven) {
  TBitmap G;
  G.SetSize(9, 9);
  G.Canvas()->Brush()->SetColor(clRed);
  G.Canvas()->FillRect(TRect(0, 0, 9, 9));
  // The first index is the column, so this is the bottom left pixel. The 9-pixel glyph is centred
  // in a height of 17, starting at row (17 - 9) / 2 = 4, which puts this pixel at row 4 + 8 = 12
  // of the box.
  G.Canvas()->Pixels[0][8] = TColor(0x008080);
  auto* B = Add<TKxcCheckBox>(10, 10, 100, 17);
  B->GetColors()->SetBackground(clWhite);
  B->SetGlyphOn(&G);
  B->SetGlyph(&G);
  B->SetChecked(true);
  Paint();
  // Hovering and leaving adds paints in the active and the passive look, so the comparison below
  // covers both.
  Hover(B, 50, 8);
  Away();
  Paint();
  EXPECT_EQ(Differences(*B->GetGlyphOn(), G), 0);
  EXPECT_EQ(Differences(*B->GetGlyph(), G), 0);
  // On screen the free pixel shows the box's background.
  EXPECT_EQ(PixelOf(B, 0, (17 - 9) / 2 + 8), Rgb(clWhite));
}

TEST_F(CrvCheckBox, HoverShowsTheActiveBackground) {
  auto* B = Add<TKxcCheckBox>(10, 10, 120, 17);
  B->SetCaption("x");
  B->GetColors()->SetBackground(clWhite);
  B->GetColors()->SetBackgroundActive(clYellow);
  Paint();
  // Column 110 of 120 is far from the glyph and the one-letter caption, so only background is read
  // there.
  EXPECT_EQ(PixelOf(B, 110, 2), Rgb(clWhite));
  Hover(B, 60, 8);
  EXPECT_EQ(PixelOf(B, 110, 2), Rgb(clYellow));
  Away();
  EXPECT_EQ(PixelOf(B, 110, 2), Rgb(clWhite));
}

}  // namespace
