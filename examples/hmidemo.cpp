// HMI controls demo: a panel with segmented LED displays of the three digit
// classes, a row of lamps and a knob whose position a display shows, written
// to hmidemo.png in the folder given as the argument (the current folder
// without one).
#include <cstdio>
#include <memory>
#include <string>

#include "KxDialButton.h"
#include "KxLED.h"
#include "KxSegmentedLEDDisplay.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

// Class decides which kind of digit the display creates, so it is set before the loop adds any.
// The text comes last, when there are digits to show it. The form owns the display, and the
// returned pointer is only for further settings.
TKxSegmentedLEDDisplay* AddDisplay(TForm* F, TClass Class, Integer X, Integer Y, Integer Digits, const char* Text) {
  auto* D = new TKxSegmentedLEDDisplay(F);
  D->SetParent(F);
  D->SetLeft(X);
  D->SetTop(Y);
  D->SetDigitClass(Class);
  D->SetDigitHeight(40);
  D->SetDigitWidth(24);
  D->SetSegmentThickness(4);
  D->SetSlant(8);
  D->SetSegmentLitColor(clLime);
  for (Integer I = 0; I < Digits; ++I) D->GetDigits()->Add();
  D->SetText(Text);
  return D;
}

void AddLabel(TForm* F, Integer X, Integer Y, const char* Text) {
  auto* L = new TLabel(F);
  L->SetParent(F);
  L->SetBounds(X, Y, 200, 14);
  L->GetFont()->SetColor(clSilver);
  L->SetCaption(Text);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string Dir = argc > 1 ? argv[1] : ".";
  // The smart pointer owns the form and the form owns its controls, so everything is freed when
  // main returns.
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(0, 0, 560, 300);
  F->SetColor(TColor(0x202020));

  AddLabel(F.get(), 12, 6, "7 segments with decimal point and colon");
  TKxSegmentedLEDDisplay* Clock = AddDisplay(F.get(), TKx7SegmentedLEDDigit::StaticClass(), 12, 24, 5, "12:3.4");
  // Items count from zero, so this is the third digit. Five digits hold the six characters of
  // 12:3.4 because item 2 shows only the colon and item 3 shows the 3 together with its decimal
  // point. The cast relies on the digit class passed to AddDisplay just above.
  static_cast<TKx7SegmentedLEDDigit*>(Clock->GetDigits()->GetItem(2))->SetUseColon(scuColonOnly);
  static_cast<TKxBaseSegmentedLEDDigit*>(Clock->GetDigits()->GetItem(3))->SetUseDP(true);
  // The text is assigned again because AddDisplay set it before the colon and the decimal point
  // were enabled.
  Clock->SetText("12:3.4");
  AddLabel(F.get(), 12, 76, "14 segments");
  AddDisplay(F.get(), TKx14SegmentedLEDDigit::StaticClass(), 12, 94, 6, "HMI-14");
  AddLabel(F.get(), 12, 146, "16 segments, unlit in the background's tint");
  TKxSegmentedLEDDisplay* Sixteen = AddDisplay(F.get(), TKx16SegmentedLEDDigit::StaticClass(), 12, 164, 6, "KNOB%");
  Sixteen->SetSegmentLitColor(clAqua);
  // Detaches the display from the form's colour so that it keeps its own background, which the
  // unlit segments then refer to.
  Sixteen->SetParentColor(false);
  Sixteen->SetColor(TColor(0x402000));
  Sixteen->SetSegmentUnlitColor(clDefaultBackground);

  AddLabel(F.get(), 12, 222, "Lamps");
  const TColor Colors[] = {clLime, clRed, clYellow, clAqua, clFuchsia, clWhite};
  // Lamps sit 26 pixels apart, from 12 to 142. Even indexes are lit, so lime, yellow and fuchsia
  // are on while red, aqua and white are off.
  for (Integer I = 0; I < 6; ++I) {
    auto* L = new TKxLED(F.get());
    L->SetParent(F.get());
    L->SetBounds(12 + 26 * I, 242, 17, 17);
    L->SetColorOn(Colors[I]);
    L->SetStatus(I % 2 == 0);
  }

  AddLabel(F.get(), 380, 6, "Knob");
  auto* Knob = new TKxDialButton(F.get());
  Knob->SetParent(F.get());
  Knob->SetBounds(380, 24, 150, 150);
  Knob->SetColor(clBtnFace);
  Knob->SetPointerShape(kx::psTriangle);
  Knob->SetPointerColorOn(clMaroon);
  TKxSegmentedLEDDisplay* Value = AddDisplay(F.get(), TKx7SegmentedLEDDigit::StaticClass(), 400, 190, 3, "");
  Value->SetSegmentLitColor(clRed);
  // The handler keeps copies of two raw pointers. Both controls belong to the form, so neither
  // outlives the other in normal use.
  Knob->OnChange = [Value, Knob](TObject*) { Value->SetText(IntToStr(Knob->GetPosition())); };
  // Set after the handler is in place, so that the change to 72 reaches the display, which was
  // created with empty text.
  Knob->SetPosition(72);

  F->Show();
  Application->ProcessMessages();
  // Repaints and handles pending messages once more, so the image is taken from a fully drawn
  // form.
  F->Repaint();
  Application->ProcessMessages();
  const std::string Out = Dir + "/hmidemo.png";
  F->GetFormImage()->SaveToFile(Out);
  std::printf("wrote %s\n", Out.c_str());
  return 0;
}
