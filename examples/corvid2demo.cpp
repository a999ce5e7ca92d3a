// Corvid controls demo: styled labels, justified text, glyph and speed
// buttons, check boxes in a radio group, a gradient progress bar, segment
// digits and flying text on one form, rendered to corvid2demo.png in the
// folder given as the argument; with --display the form opens on the X
// display instead, where the controls answer the mouse and the text flies.
#include <cstdio>

#include "DemoDisplay.h"
#include "KxcButton.h"
#include "KxcCheckBox.h"
#include "KxcDigits.h"
#include "KxcFlyingText.h"
#include "KxcLabel.h"
#include "KxcProgress.h"
#include "KxcSpeedButton.h"
#include "KxcStaticText.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

// Creates a control of type T with F as its owner and parent, so deleting the form also frees the
// control and main can find it among F's components. A negative width or height keeps the size the
// control has at that moment: Place<TKxcLabel>(F, 16, 10) moves the label only, while a call with
// 200, 60 fixes both.
template <class T>
T* Place(TForm* F, Integer X, Integer Y, Integer W = -1, Integer H = -1) {
  auto* C = new T(F);
  C->SetParent(F);
  C->SetBounds(X, Y, W < 0 ? C->Width() : W, H < 0 ? C->Height() : H);
  return C;
}

// Draws a ten-point star on a 24 by 24 bitmap and hands ownership to the caller. Colours hold blue
// in the high byte and red in the low one, so 0x008080 is an olive ground and 0x0060C0 an orange
// star.
std::unique_ptr<TBitmap> StarGlyph() {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(24, 24);
  B->Canvas()->Brush()->SetColor(TColor(0x008080));
  B->Canvas()->FillRect(TRect(0, 0, 24, 24));
  B->Canvas()->Brush()->SetColor(TColor(0x0060C0));
  B->Canvas()->Pen()->SetColor(TColor(0x003070));
  // Outer tips and inner corners alternate, starting at the top tip (12, 1); the polygon closes
  // itself from (9, 9) back to that tip.
  B->Canvas()->Polygon({TPoint(12, 1), TPoint(15, 9), TPoint(23, 9), TPoint(17, 14), TPoint(19, 22),
                        TPoint(12, 17), TPoint(5, 22), TPoint(7, 14), TPoint(1, 9), TPoint(9, 9)});
  return B;
}

// Builds the form with all its controls but does not show it. It has no owner, so the caller must
// delete it, as main does on both of its ways out.
TForm* MakeForm() {
  auto* F = CreateNewForm<TForm>(nullptr);
  F->SetText("Corvid controls");
  F->SetBounds(60, 60, 680, 460);
  F->SetColor(clBtnFace);

  auto* Title = Place<TKxcLabel>(F, 16, 10);
  Title->SetCaption("Styled labels");
  Title->GetFont()->SetSize(16);
  Title->GetTextStyles()->SetPassive(fstShadow);
  Title->GetColors()->SetText(TColor(0x804000));
  auto* Raised = Place<TKxcLabel>(F, 16, 44);
  Raised->SetCaption("Raised");
  Raised->GetFont()->SetSize(14);
  auto* Recessed = Place<TKxcLabel>(F, 110, 44);
  Recessed->SetCaption("Recessed");
  Recessed->GetFont()->SetSize(14);
  Recessed->GetTextStyles()->SetPassive(fstRecessed);
  auto* Grad = Place<TKxcLabel>(F, 220, 40);
  Grad->SetCaption("Gradient");
  Grad->GetFont()->SetSize(18);
  Grad->GetFont()->SetStyle(TFontStyles{fsBold});
  Grad->GetTextStyles()->SetPassive(fstNone);
  Grad->GetGradient()->SetActive(true);
  Grad->GetGradient()->SetOrientation(fgdVertical);
  Grad->GetGradient()->SetFromColor(clRed);
  Grad->GetGradient()->SetToColor(clBlue);
  auto* Vertical = Place<TKxcLabel>(F, 630, 10);
  Vertical->SetCaption("Down to up");
  Vertical->SetDirection(fldDownUp);

  auto* Name = Place<TKxcLabel>(F, 16, 84);
  Name->SetCaption("Name:");
  auto* Edit = new TEdit(F);
  Edit->SetParent(F);
  Edit->SetBounds(70, 82, 150, 22);
  Edit->SetText("coupled to the label");
  // The edit has to exist before the label can point to it, so this link comes last.
  Name->SetFocusControl(Edit);

  auto* Text = Place<TKxcStaticText>(F, 250, 84, 200, 60);
  Text->SetCaption("Justified static text spreads its words across the whole width of the control, "
                   "line after line, and changes colour under the mouse.");
  Text->SetActiveColor(clBlue);

  // Check boxes: two of a radio group and one on its own.
  const char* Choices[] = {"Small", "Large", "Remember"};
  // The rows are 22 pixels apart, with tops at 120, 142 and 164. The first two boxes join group 1
  // and the third keeps its default group index.
  for (Integer I = 0; I < 3; ++I) {
    auto* C = Place<TKxcCheckBox>(F, 16, 120 + I * 22, 120, 17);
    C->SetCaption(Choices[I]);
    if (I < 2) C->SetGroupIndex(1);
    // Small (0) starts unchecked, Large (1) and Remember (2) checked, which leaves one checked box
    // in group 1.
    C->SetChecked(I != 0);
  }
  auto* Hot = Place<TKxcCheckBox>(F, 140, 120, 100, 17);
  Hot->SetCaption("Outlined");
  // Adds to the current set, so the default options stay on.
  Hot->SetOptions(Hot->GetOptions() + TcrvCheckBoxOptions{fcoDelineatedText});
  Hot->GetColors()->SetText(clNavy);

  // Glyph buttons: the default list, and one glyph in the three automatic looks.
  Place<TKxcButton>(F, 16, 196);
  // This function keeps ownership of the star: four buttons get the bare pointer, and the bitmap
  // is freed when MakeForm returns.
  auto Star = StarGlyph();
  Integer X = 60;
  // X runs through 60, 104 and 148 and ends at 192, where the disabled button is placed after the
  // loop.
  for (TDrawMode M : {dmAutoCtrl3D, dmAutoFlat, dmAutoShadow}) {
    auto* B = Place<TKxcButton>(F, X, 196);
    B->SetDrawMode(M);
    B->SetGlyph(Star.get());
    X += 44;
  }
  auto* Off = Place<TKxcButton>(F, X, 196);
  Off->SetDrawMode(dmAutoCtrl3D);
  Off->SetGlyph(Star.get());
  Off->SetEnabled(false);

  // Speed buttons.
  auto* Ok = Place<TKxcSpeedButton>(F, 250, 160, 90, 26);
  Ok->SetCaption("OK");
  Ok->SetModalResult(mrOk);
  auto* Fancy = Place<TKxcExtSpeedButton>(F, 350, 160, 110, 26);
  Fancy->SetCaption("Styled");
  Fancy->GetStyle()->GetGradient()->SetActive(true);
  Fancy->GetStyle()->GetGradient()->SetFromColor(TColor(0xFFF0E0));
  Fancy->GetStyle()->GetGradient()->SetToColor(TColor(0xC08040));
  Fancy->GetStyle()->SetTextStyle(fstRaised);

  // Progress bars.
  auto* P = Place<TKxcProgress>(F, 16, 250, 300, 20);
  // Written as a printf-style pattern, in which %% stands for one literal percent sign: with 65
  // put in for %d it reads "65% done".
  P->SetCaption("%d%% done");
  P->GetGradient()->SetActive(true);
  P->GetGradient()->SetOrientation(fgdVertical);
  P->GetGradient()->SetFromColor(clGreen);
  P->GetGradient()->SetToColor(clYellow);
  P->GetGradientBack()->SetActive(true);
  P->GetGradientBack()->SetOrientation(fgdVertical);
  P->GetGradientBack()->SetFromColor(clBlack);
  P->GetGradientBack()->SetToColor(TColor(0x004000));
  P->GetColors()->SetBackground(clBlack);
  P->SetPercent(65);
  auto* Plain = Place<TKxcProgress>(F, 16, 280, 300, 16);
  Plain->SetCaption("Plain %d");
  Plain->SetPercent(30);
  Plain->GetGradient()->SetActive(true);
  Plain->GetGradient()->SetOrientation(fgdVertical);
  Plain->GetGradient()->SetFromColor(clNavy);
  Plain->GetGradient()->SetToColor(clAqua);

  // Segment digits: a clock-like value with a colon.
  auto* D = Place<TKxcDigits>(F, 340, 250, 200, 40);
  // Four digits 14 wide take 56 pixels before any gaps, and the height of 28 stays within the
  // control's 40.
  D->GetDigitSize()->SetX(14);
  D->GetDigitSize()->SetY(28);
  D->SetPenWidth(2);
  D->SetActiveColor(clLime);
  D->SetPassiveColor(TColor(0x203020));
  D->SetValue(1234);
  D->SetSpecialSymbol(ssyColon);
  D->SetInsertSpecialSymbolAt(3);

  // Flying text, stopped half grown.
  auto* Fly = Place<TKxcFlyingText>(F, 340, 300, 300, 100);
  Fly->GetResultFont()->SetSize(36);
  Fly->GetGradient3D()->SetDepth(6);
  Fly->GetGradient()->SetFromColor(clYellow);
  Fly->GetGradient()->SetToColor(clRed);
  // This is only the starting scale. The text is not activated here, because main either steps it
  // by hand for the picture or activates it on the display.
  Fly->SetScalePercent(60);
  Fly->SetCycled(true);
  return F;
}

}  // namespace

int main(int argc, char** argv) {
  bool Failed;
  // Failed has no initial value, so this call must come before the test below.
  const bool OnDisplay = demo::WantsDisplay(argc, argv, Failed);
  if (Failed) return 1;
  // The added delimiter lets the file name be appended directly. Without an argument the string
  // stays empty and the picture goes to the current folder; on the display no folder is needed.
  const String Folder = !OnDisplay && argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  TForm* F = MakeForm();
  F->Show();
  Application->ProcessMessages();
  if (OnDisplay) {
    // Looks through the components F owns; the cast gives null for everything but flying text, so
    // other controls are passed over.
    for (Integer I = 0; I < F->ComponentCount(); ++I)
      if (auto* Fly = dynamic_cast<TKxcFlyingText*>(F->Components(I))) Fly->SetActive(true);
    demo::RunUntilClosed(F);
    delete F;
    return 0;
  }
  // Three direct steps replace the timer, so the text's progress in the picture does not depend on
  // how long the program took to get here.
  for (Integer I = 0; I < F->ComponentCount(); ++I)
    if (auto* Fly = dynamic_cast<TKxcFlyingText*>(F->Components(I)))
      for (Integer Step = 0; Step < 3; ++Step) Fly->TimerStep();
  // Paints the form again after the steps, before it is saved.
  F->Repaint();
  Application->ProcessMessages();
  const String Out = Folder + "corvid2demo.png";
  SaveControlToPNG(F, Out);
  std::printf("wrote %s\n", Out.c_str());
  delete F;
  return 0;
}
