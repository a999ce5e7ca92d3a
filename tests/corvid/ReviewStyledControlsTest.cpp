// The styled labels, glyph and speed buttons, check box, progress bar,
// segment digits and flying text driven the way a user meets them: handlers
// that free the control, pictures taken from an image whose picture
// changes, presses whose control is disabled before the release, repaints
// that must keep what the first paint drew, and values far past their range.
#include "CrvControlsSupport.h"
#include "KxcButton.h"
#include "KxcCheckBox.h"
#include "KxcDigits.h"
#include "KxcFlyingText.h"
#include "KxcLabel.h"
#include "KxcProgress.h"
#include "KxcSpeedButton.h"
#include "KxcStaticText.h"
#include "vcl/ExtCtrls.h"

using namespace crvctl;
using namespace kx;

namespace {

// A picture of two colours: blue squares on red, red in the bottom-left
// corner (the colour the check box treats as transparent).
std::unique_ptr<TBitmap> RscChequer(Integer Size) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(Size, Size);
  B->Canvas()->Brush()->SetColor(clRed);
  B->Canvas()->FillRect(TRect(0, 0, Size, Size));
  B->Canvas()->Brush()->SetColor(clBlue);
  B->Canvas()->FillRect(TRect(0, 0, Size / 2, Size / 2));
  B->Canvas()->FillRect(TRect(Size / 2, Size / 2, Size, Size));
  return B;
}

Integer RscCount(TBitmap& B, TColor C, const TRect& R) {
  Integer N = 0;
  for (Integer Y = R.Top; Y < R.Bottom; ++Y)
    for (Integer X = R.Left; X < R.Right; ++X) N += B.Canvas()->GetPixel(X, Y) == Rgb(C);
  return N;
}

struct ReviewStyledControls : TCtlFormTest {
  // Press, release and move at a fixed screen point: the control may be gone.
  void PressAt(const TPoint& P) {
    AdvanceTickCount(2000);
    SimulateMouseMove(P);
    Pump();
    SimulateMouseDown(P);
    Pump();
  }
  void ReleaseAt(const TPoint& P) {
    AdvanceTickCount(20);
    SimulateMouseUp(P);
    Pump();
  }
};

// A mouse handler that frees the glyph button: nothing touches it
// afterwards, and the rest of the press lands on the form.
TEST_F(ReviewStyledControls, GlyphButtonFreedByItsMouseHandlers) {
  for (int Which = 0; Which < 3; ++Which) {
    SCOPED_TRACE(Which);
    auto* B = Add<TKxcButton>(10, 10);
    Paint();
    const TPoint In = At(B, 15, 15);
    bool Freed = false;
    auto Free = [&] {
      Freed = true;
      delete B;
    };
    if (Which == 0) B->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { Free(); };
    if (Which == 1) B->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { Free(); };
    if (Which == 2) B->OnMouseMove = [&](TObject*, TShiftState, Integer, Integer) { Free(); };
    PressAt(In);
    ReleaseAt(In);
    EXPECT_TRUE(Freed);
    Away();
  }
}

// The label draws the picture its image component shows now: the image's
// picture replaced, cleared or turned into another kind of graphic never
// leaves the label drawing a freed bitmap, and the label never changes the
// image's picture itself.
TEST_F(ReviewStyledControls, LabelFollowsTheImagesPictureAndLeavesItAlone) {
  auto* I = Add<TImage>(300, 200, 16, 16);
  I->GetPicture()->Bitmap()->Assign(RscChequer(8).get());
  auto* L = Add<TKxcLabel>(10, 10);
  L->SetCaption("Pictures");
  L->SetBackgroundImage(I);
  L->SetTextureImage(I);
  Paint();
  const TRect Box(0, 0, L->Width(), L->Height());
  auto Tiled = Shot();
  EXPECT_GT(RscCount(*Tiled, clBlue, TRect(10, 10, 10 + Box.Right, 10 + Box.Bottom)), 20);

  // Cleared: nothing of the old picture is drawn (and nothing freed is read).
  I->GetPicture()->Assign(nullptr);
  Paint();
  auto Cleared = Shot();
  EXPECT_EQ(RscCount(*Cleared, clBlue, TRect(10, 10, 10 + Box.Right, 10 + Box.Bottom)), 0);

  // A new picture is taken up at the next paint.
  auto Green = std::make_unique<TBitmap>();
  Green->SetSize(8, 8);
  Green->Canvas()->Brush()->SetColor(clLime);
  Green->Canvas()->FillRect(TRect(0, 0, 8, 8));
  I->GetPicture()->Bitmap()->Assign(Green.get());
  Paint();
  auto Renewed = Shot();
  EXPECT_GT(RscCount(*Renewed, clLime, TRect(10, 10, 10 + Box.Right, 10 + Box.Bottom)), 20);

  // An image showing an icon keeps its icon when a label points at it.
  auto* Icon = Add<TImage>(340, 200, 16, 16);
  TIcon Ico;
  Ico.SetSize(16, 16);
  Icon->GetPicture()->SetGraphic(&Ico);
  auto* L2 = Add<TKxcLabel>(10, 60);
  L2->SetCaption("Icon");
  L2->SetTextureImage(Icon);
  L2->SetBackgroundImage(Icon);
  Paint();
  EXPECT_NE(dynamic_cast<TIcon*>(Icon->GetPicture()->GetGraphic()), nullptr);
}

// A press whose check box is disabled (or told to ignore the mouse) before
// the release: the release still ends the mouse capture, so the rest of the
// form answers the mouse again, and the box does not toggle.
TEST_F(ReviewStyledControls, CheckBoxDisabledWhilePressedLetsTheMouseGo) {
  struct TCase {
    const char* Name;
    std::function<void(TKxcCheckBox*)> Turn;
  };
  const TCase Cases[] = {
      {"disabled", [](TKxcCheckBox* C) { C->SetEnabled(false); }},
      {"ignoring", [](TKxcCheckBox* C) { C->SetOptions(C->GetOptions() + TcrvCheckBoxOptions{fcoIgnoreMouse}); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto* C = Add<TKxcCheckBox>(10, 10);
    C->SetCaption("Box");
    auto* Btn = Add<TButton>(200, 10, 80, 24);
    Integer Clicks = 0;
    Btn->OnClick = [&](TObject*) { ++Clicks; };
    C->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { Case.Turn(C); };
    Paint();
    Click(C, 5, 5);
    EXPECT_FALSE(C->GetChecked());
    EXPECT_EQ(GetCaptureControl(), nullptr);
    Click(Btn, 10, 10);
    EXPECT_EQ(Clicks, 1);
    delete Btn;
    delete C;
  }
}

// The coupled edit's focus handler frees the check box while the box gives
// it the focus, on the release and on entering.
TEST_F(ReviewStyledControls, CheckBoxFreedWhileItFocusesItsEdit) {
  for (TFocusControlMethod Method : {fcmOnMouseUp, fcmOnMouseEnter}) {
    SCOPED_TRACE(Integer(Method));
    auto* E = AddEdit(200, 10);
    auto* Other = AddEdit(200, 60);
    auto* C = Add<TKxcCheckBox>(10, 10);
    C->SetCaption("Box");
    C->SetFocusControl(E);
    C->SetFocusControlMethod(Method);
    Paint();
    Other->SetFocus();
    Pump();
    E->OnEnter = [&](TObject*) { delete C; };
    const TPoint In = At(C, 5, 5);
    if (Method == fcmOnMouseEnter) {
      AdvanceTickCount(20);
      SimulateMouseMove(In);
      Pump();
    } else {
      PressAt(In);
      ReleaseAt(In);
    }
    EXPECT_TRUE(E->Focused());
    // The form answers the mouse again.
    EXPECT_EQ(GetCaptureControl(), nullptr);
    Away();
    delete E;
    delete Other;
  }
}

// The coupled edit gains the focus and the control's OnMouseEnter (run for
// it) frees the control: nothing touches it afterwards, and the edit keeps
// working.
TEST_F(ReviewStyledControls, CoupledControlFreedByTheFocusItWatches) {
  for (int Which = 0; Which < 3; ++Which) {
    SCOPED_TRACE(Which);
    auto* E = AddEdit(200, 10);
    auto* Other = AddEdit(200, 60);
    TControl* Doomed = nullptr;
    auto Free = [&](TObject*) {
      TControl* D = Doomed;
      Doomed = nullptr;
      delete D;
    };
    if (Which == 0) {
      auto* L = Add<TKxcLabel>(10, 10);
      L->SetFocusControl(E);
      L->OnMouseEnter = Free;
      Doomed = L;
    } else if (Which == 1) {
      auto* L = Add<TKxcStaticTextLabel>(10, 10);
      L->SetFocusControl(E);
      L->OnMouseEnter = Free;
      Doomed = L;
    } else {
      auto* C = Add<TKxcCheckBox>(10, 10);
      C->SetOptions(C->GetOptions() + TcrvCheckBoxOptions{fcoActiveWhileControlFocused});
      C->SetFocusControl(E);
      C->OnMouseEnter = Free;
      Doomed = C;
    }
    Doomed->SetText("Coupled");
    Paint();
    Other->SetFocus();
    Pump();
    E->SetFocus();
    Pump();
    EXPECT_EQ(Doomed, nullptr);
    SimulateText("ok");
    Pump();
    EXPECT_EQ(E->GetText(), "ok");
    Other->SetFocus();
    Pump();
    delete E;
    delete Other;
  }
}

// Entering a coupled control that gives its edit the focus on entering is
// one enter, not a second one when the edit's focus arrives.
TEST_F(ReviewStyledControls, EnteringThatFocusesTheEditEntersOnce) {
  for (int Which = 0; Which < 3; ++Which) {
    SCOPED_TRACE(Which);
    auto* E = AddEdit(200, 10);
    auto* Other = AddEdit(200, 60);
    TKxExGraphicControl* C = nullptr;
    if (Which == 0) {
      auto* L = Add<TKxcLabel>(10, 10);
      L->SetFocusControl(E);
      L->SetFocusControlMethod(fcmOnMouseEnter);
      C = L;
    } else if (Which == 1) {
      auto* L = Add<TKxcStaticTextLabel>(10, 10);
      L->SetFocusControl(E);
      L->SetFocusControlMethod(fcmOnMouseEnter);
      C = L;
    } else {
      auto* B = Add<TKxcCheckBox>(10, 10);
      B->SetOptions(B->GetOptions() + TcrvCheckBoxOptions{fcoActiveWhileControlFocused});
      B->SetFocusControl(E);
      B->SetFocusControlMethod(fcmOnMouseEnter);
      C = B;
    }
    C->SetText("Coupled");
    Integer Enters = 0;
    C->OnMouseEnter = [&](TObject*) { ++Enters; };
    Paint();
    Other->SetFocus();
    Pump();
    Away();
    Hover(C, 4, 4);
    EXPECT_TRUE(E->Focused());
    EXPECT_EQ(Enters, 1);
    Away();
    delete C;
    delete E;
    delete Other;
  }
}

// An image-list button moves the cursor on a press by the offset its hit
// test uses, also when that offset is set after the first paint, and back
// on the release.
TEST_F(ReviewStyledControls, GlyphButtonPushShiftFollowsItsOffset) {
  auto* B = Add<TKxcButton>(10, 10);
  Paint();
  B->GetShiftMaskWhenPushed()->SetX(3);
  B->GetShiftMaskWhenPushed()->SetY(2);
  Integer Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Hover(B, 15, 15);
  SimulateMouseDown(At(B, 15, 15));
  Pump();
  TPoint P;
  ASSERT_TRUE(GetCursorPos(P));
  EXPECT_EQ(P, At(B, 18, 17));
  SimulateMouseUp(P);
  Pump();
  ASSERT_TRUE(GetCursorPos(P));
  EXPECT_EQ(P, At(B, 15, 15));
  EXPECT_EQ(Clicks, 1);
}

// A glyph button disabled while it is held down does not act on the release.
TEST_F(ReviewStyledControls, GlyphButtonDisabledWhileHeldDoesNotClick) {
  auto* B = Add<TKxcButton>(10, 10);
  Paint();
  Integer Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Hover(B, 15, 15);
  Down(B, 15, 15);
  B->SetEnabled(false);
  Up(B, 15, 15);
  EXPECT_EQ(Clicks, 0);
  B->SetEnabled(true);
  Click(B, 15, 15);
  EXPECT_EQ(Clicks, 1);
}

// A gradient assigned to the progress bar fills the share of the bar's
// percentage, not the share the assigned gradient had.
TEST_F(ReviewStyledControls, ProgressAssignedGradientKeepsThePercentage) {
  auto* P = Add<TKxcProgress>(10, 10, 200, 20);
  P->SetInterspace(0);
  P->SetPercent(30);
  TKxcGradient Red;
  Red.SetActive(true);
  Red.SetFromColor(clRed);
  Red.SetToColor(clRed);
  Red.SetOrientation(fgdVertical);
  P->SetGradient(&Red);
  Paint();
  EXPECT_EQ(PixelOf(P, 20, 10), Rgb(clRed));
  EXPECT_NE(PixelOf(P, 160, 10), Rgb(clRed));
}

// The extra picture of a check box stays on screen through later paints
// with the default fast drawing, for both alignments.
TEST_F(ReviewStyledControls, CheckBoxExtraGlyphSurvivesRepaints) {
  auto Glyph = RscChequer(8);
  for (TAlignment A : {taLeftJustify, taRightJustify}) {
    SCOPED_TRACE(Integer(A));
    auto* C = Add<TKxcCheckBox>(10, 10, 120, 17);
    C->SetCaption("Extra");
    C->SetAlignment(A);
    C->SetGlyph(Glyph.get());
    // Right alignment puts the check glyph over the extra one: move it away.
    C->GetGlyphShift()->SetX(30);
    Paint();
    const TRect Area(10, 10, 18, 27);
    const Integer First = RscCount(*Shot(), clBlue, Area);
    EXPECT_GT(First, 20);
    Paint();
    Paint();
    EXPECT_EQ(RscCount(*Shot(), clBlue, Area), First);
    delete C;
  }
}

// Digit counts and cell sizes far past any screen: no arithmetic overflow,
// no text of a billion characters, and the visible cells still drawn.
TEST_F(ReviewStyledControls, DigitsFarPastTheirRange) {
  auto* D = Add<TKxcDigits>(10, 10);
  D->SetAlignment(taLeftJustify);
  D->SetValue(8);
  D->SetDigitCount(2000000000);
  EXPECT_LT(D->DisplayText().size(), size_t(100000));
  Paint();
  // The first cell is an 8: its top segment is lit.
  EXPECT_EQ(PixelOf(D, 3 + 5, (28 - 21) / 2), Rgb(clWhite));
  D->SetDigitCount(-1);
  D->GetDigitSize()->SetX(0x7FFFFFF0);
  D->SetValue(123);
  Paint();
  D->SetAlignment(taCenter);
  Paint();
  D->GetDigitSize()->SetX(10);
  D->GetDigitSize()->SetY(0x7FFFFFF0);
  D->SetPenWidth(65535);
  D->SetGap(65535);
  Paint();
  D->SetInsertSpecialSymbolAt(2);
  D->SetSpecialSymbol(ssySlash);
  D->GetDigitSize()->SetX(0x7FFFFFF0);
  Paint();
}

// Speed buttons that enable each other (or themselves) together: the state
// travels round the ring once.
TEST_F(ReviewStyledControls, SpeedButtonsThatAreEachOthersControl) {
  auto* A = Add<TKxcSpeedButton>(10, 10, 60, 24);
  auto* B = Add<TKxcSpeedButton>(80, 10, 60, 24);
  auto* C = Add<TKxcSpeedButton>(150, 10, 60, 24);
  A->SetControl(B);
  B->SetControl(C);
  C->SetControl(A);
  A->SetEnabled(false);
  EXPECT_FALSE(B->GetEnabled());
  EXPECT_FALSE(C->GetEnabled());
  C->SetEnabled(true);
  EXPECT_TRUE(A->GetEnabled());
  EXPECT_TRUE(B->GetEnabled());
  auto* Self = Add<TKxcSpeedButton>(10, 60, 60, 24);
  Self->SetControl(Self);
  Self->SetEnabled(false);
  EXPECT_FALSE(Self->GetEnabled());
}

// The platform's speed button read itself after its OnMouseDown or
// OnMouseEnter freed it.
TEST_F(ReviewStyledControls, SpeedButtonFreedByItsMouseHandlers) {
  for (int Which = 0; Which < 2; ++Which) {
    SCOPED_TRACE(Which);
    auto* B = Add<TKxcExtSpeedButton>(10, 10, 60, 24);
    Paint();
    const TPoint In = At(B, 15, 12);
    bool Freed = false;
    auto Free = [&] {
      Freed = true;
      delete B;
    };
    if (Which == 0) B->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { Free(); };
    if (Which == 1) B->OnMouseEnter = [&](TObject*) { Free(); };
    PressAt(In);
    ReleaseAt(In);
    EXPECT_TRUE(Freed);
    Away();
  }
}

// A see-through progress bar shows the parent's colour of now, also after
// the parent changed it.
TEST_F(ReviewStyledControls, TransparentProgressFollowsTheParentsColour) {
  auto* P = Add<TKxcProgress>(10, 10, 200, 20);
  P->SetOptions(TcrvProgressOptions{fpoTransparent});
  P->SetBevelInner(bvNone);
  Paint();
  EXPECT_EQ(PixelOf(P, 199, 19), Rgb(clBtnFace));
  F->SetColor(clTeal);
  Paint();
  EXPECT_EQ(PixelOf(P, 199, 19), Rgb(clTeal));
}

// Progress segments and label shadows as large as their 32-bit properties
// go: no arithmetic overflow, and the bar still shows its filled share.
TEST_F(ReviewStyledControls, ProgressAndLabelAtTheEndsOfTheirRanges) {
  auto* P = Add<TKxcProgress>(10, 10, 200, 20);
  TKxcGradient Red;
  Red.SetActive(true);
  Red.SetFromColor(clRed);
  Red.SetToColor(clRed);
  Red.SetOrientation(fgdVertical);
  P->SetGradient(&Red);
  P->SetPercent(50);
  const std::pair<Integer, Integer> StepGap[] = {{3, 0x7FFFFFFF}, {0x7FFFFFFF, 1}, {-0x7FFFFFFF, 1}};
  for (auto [Step, Gap] : StepGap) {
    SCOPED_TRACE(Step);
    P->SetStep(Step);
    P->SetInterspace(Gap);
    Paint();
  }
  // One huge gap at the start, the rest of the filled share red.
  P->SetStep(3);
  P->SetInterspace(0x7FFFFFFF);
  P->SetInterspace(1);
  P->SetStep(0x7FFFFFFF);
  Paint();
  EXPECT_EQ(PixelOf(P, 50, 10), Rgb(clRed));

  auto* L = Add<TKxcLabel>(10, 60);
  L->SetCaption("Deep");
  L->GetTextStyles()->SetPassive(fstShadow);
  L->GetIllumination()->SetShadowDepth(0x7FFFFFFF);
  L->SetAlignment(taCenter);
  for (TcrvLabelDir D : {fldLeftRight, fldRightLeft, fldUpDown, fldDownUp}) {
    L->SetDirection(D);
    Paint();
  }
  EXPECT_GT(L->Width(), 1000000);
}

// Flying text drifting by a huge step per frame: every frame is drawn
// without an error (no work bitmap of the whole way), and the drift never
// overflows however long it runs.
TEST_F(ReviewStyledControls, FlyingTextDriftsFarAway) {
  auto* FT = Add<TKxcFlyingText>(10, 10, 200, 150);
  FT->GetResultFont()->SetSize(20);
  FT->SetStepScaleFactor(1);
  FT->GetStepShift()->SetX(5000000);
  FT->GetStepShift()->SetY(-3000000);
  Integer Errors = 0;
  Application->OnException = [&](TObject*, Exception*) { ++Errors; };
  FT->SetActive(true);
  Paint();
  for (Integer I = 0; I < 800; ++I) {
    AdvanceTickCount(10);
    Pump();
  }
  Application->OnException = nullptr;
  EXPECT_EQ(Errors, 0);
  FT->SetActive(false);
}

}  // namespace
