// A floating-point value shown as seven-segment digits drawn with lines.
#pragma once

#include <memory>

#include "KxExControls.h"
#include "KxcCommClasses.h"

namespace kx {

// Declares a control that keeps a number with its layout settings and redraws itself when they
// change. Digit size, bevel and gradient are objects the control owns; their setters assign into
// them instead of replacing them, so the change handlers stay attached. FFill, FLastLength and
// FLastDot carry state from one paint to the next and let a small change of value be drawn over
// the old picture. The symbol names are listed again in the implementation and must match the
// enum.
enum TKxcSpecialSymbol { ssyNone, ssyColon, ssySlash, ssyBackslash };
VCL_DECLARE_ENUM(TKxcSpecialSymbol)
enum TKxcGraphDigitsElem { dlT, dlC, dlB, dlTL, dlTR, dlBL, dlBR, dlDOT };
using TKxcGraphDigitsElemSet = Set<TKxcGraphDigitsElem>;
// Lit elements per character class: digits 0..9, 10 a space, 11 a comma
// or point (bit 0 is dlT).
extern const Byte DigitsSet[12];

class TKxcDigits : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxcDigits, TKxExGraphicControl)
 public:
  explicit TKxcDigits(TComponent* AOwner);
  ~TKxcDigits() override;

  Double GetValue() const { return FValue; }
  void SetValue(Double V);
  TKxcPointClass* GetDigitSize() const { return FDigitSize.get(); }
  void SetDigitSize(TKxcPointClass* V) { FDigitSize->Assign(V); }
  TColor GetActiveColor() const { return FActiveColor; }
  void SetActiveColor(TColor V);
  TColor GetPassiveColor() const { return FPassiveColor; }
  void SetPassiveColor(TColor V);
  TColor GetBackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor V);
  Word GetPositions() const { return FPositions; }
  void SetPositions(Word V);
  Word GetPenWidth() const { return FPenWidth; }
  void SetPenWidth(Word V);
  Word GetGap() const { return FGap; }
  void SetGap(Word V);
  Word GetInterspace() const { return FInterspace; }
  void SetInterspace(Word V);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  Word GetInteriorOffset() const { return FInteriorOffset; }
  void SetInteriorOffset(Word V);
  Integer GetInsertSpecialSymbolAt() const { return FInsertSpecialSymbolAt; }
  void SetInsertSpecialSymbolAt(Integer V);
  TPenStyle GetPenStyle() const { return FPenStyle; }
  void SetPenStyle(TPenStyle V);
  TKxcSpecialSymbol GetSpecialSymbol() const { return FSpecialSymbol; }
  void SetSpecialSymbol(TKxcSpecialSymbol V);
  TKxcExtBevelOptions* GetBevel() const { return FBevel.get(); }
  void SetBevel(TKxcExtBevelOptions* V) { FBevel->Assign(V); }
  TKxcGradient* GetGradient() const { return FGradient.get(); }
  void SetGradient(TKxcGradient* V) { FGradient->Assign(V); }
  Integer GetDigitCount() const { return FDigitCount; }
  void SetDigitCount(Integer V);
  // The text the display shows for the value, padded as asked.
  String DisplayText() const;
  // Draws the display onto any canvas.
  void PaintTo(TCanvas* Canvas);
  // Whether the next paint fills the background first.
  bool FillPending() const { return FFill; }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_SIZE, WMSize, TMessage)
  VCL_END_MESSAGE_MAP(TKxExGraphicControl)

 protected:
  void Paint() override;
  void WMSize(TMessage& M);

 private:
  void StyleChanged(TObject* Sender);
  void Changed(bool Fill);

  Double FValue = 0;
  std::unique_ptr<TKxcPointClass> FDigitSize;
  TColor FActiveColor = TColor(0xFFFFFF), FPassiveColor = TColor(0x202020), FBackgroundColor = 0;
  // FInterspace is the space between digits and also the whole width of a comma or point. FGap
  // shortens a segment at both ends, which keeps neighbours apart at the corners.
  Word FPositions = 0, FPenWidth = 1, FGap = 1, FInterspace = 3, FInteriorOffset = 0;
  bool FTransparent = false;
  TAlignment FAlignment = taCenter;
  // Counts characters of the padded text from 1; zero, a negative number or one past the text
  // shows no symbol.
  Integer FInsertSpecialSymbolAt = -1;
  TPenStyle FPenStyle = psSolid;
  TKxcSpecialSymbol FSpecialSymbol = ssyNone;
  std::unique_ptr<TKxcExtBevelOptions> FBevel;
  std::unique_ptr<TKxcGradient> FGradient;
  // A least number of characters, separator included; a longer text is not cut. -1 adds no zeros.
  Integer FDigitCount = -1;
  // Length before padding; 1 fits the text "0" of the initial value.
  Integer FLastLength = 1;
  // Written by PaintTo as it draws a comma or point; -1 until then.
  Integer FLastDot = -1;
  // A transparent display or an active gradient skips the fill even when this is true.
  bool FFill = true;
};

}  // namespace kx
