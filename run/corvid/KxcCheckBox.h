// The family's check box: a bitmap check glyph, an optional extra glyph and
// a styled caption; boxes of one owner with the same non-zero group index
// behave as radio buttons. It can enable and focus a coupled input control.
#pragma once

#include <memory>

#include "KxcLabel.h"

namespace kx {

class TKxcCheckBox : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxcCheckBox, TKxExGraphicControl)
 public:
  explicit TKxcCheckBox(TComponent* AOwner);
  ~TKxcCheckBox() override;

  bool GetChecked() const { return FChecked; }
  void SetChecked(bool V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TcrvGlyphKind GetGlyphKind() const { return FGlyphs.Kind; }
  void SetGlyphKind(TcrvGlyphKind V);
  TBitmap* GetGlyphOn() const { return FGlyphs.GetOn(); }
  void SetGlyphOn(TBitmap* V);
  TBitmap* GetGlyphOff() const { return FGlyphs.GetOff(); }
  void SetGlyphOff(TBitmap* V);
  TBitmap* GetGlyphDisabled() const { return FGlyphs.GetDisabled(); }
  void SetGlyphDisabled(TBitmap* V);
  TBitmap* GetGlyph() const;
  void SetGlyph(TBitmap* V);
  Integer GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer V);
  TKxcPointClass* GetGlyphShift() const { return FGlyphShift.get(); }
  void SetGlyphShift(TKxcPointClass* V) { FGlyphShift->Assign(V); }
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V);
  TKxcLabelTextStyles* GetTextStyles() const { return FTextStyles.get(); }
  void SetTextStyles(TKxcLabelTextStyles* V) { FTextStyles->Assign(V); }
  TKxcLabelColors* GetColors() const { return FColors.get(); }
  void SetColors(TKxcLabelColors* V) { FColors->Assign(V); }
  TcrvCheckBoxOptions GetOptions() const { return FOptions; }
  void SetOptions(TcrvCheckBoxOptions V);
  TKxcGradient* GetGradient() const { return FGradient.get(); }
  void SetGradient(TKxcGradient* V) { FGradient->Assign(V); }
  TKxcIllumination* GetIllumination() const { return FIllumination.get(); }
  void SetIllumination(TKxcIllumination* V) { FIllumination->Assign(V); }
  TColor GetDisabledMaskColor() const { return FDisabledMaskColor; }
  void SetDisabledMaskColor(TColor V);
  Integer GetInterspace() const { return FInterspace; }
  void SetInterspace(Integer V);
  TWinControl* GetFocusControl() const { return FCoupling.Control; }
  void SetFocusControl(TWinControl* V);
  TFocusControlMethod GetFocusControlMethod() const { return FFocusControlMethod; }
  void SetFocusControlMethod(TFocusControlMethod V) { FFocusControlMethod = V; }
  TNotifyEvent AfterPaint;
  bool IsCustomGlyphs() const { return FGlyphs.Kind == fgkCustom; }
  bool IsGlyphStored() const { return FGlyph && !FGlyph->GetEmpty(); }

  // The checked box of this box's group: itself when checked, none for
  // group 0, else the first checked box of the owner in that group.
  TKxcCheckBox* GetCheckedItemInGroup();
  // Checks the first box of the group whose Tag is the argument.
  void SetCheckedItemInGroup(Integer TagNo);
  bool IsActive() const { return FActive; }
  // Paints since creation (tests look at whether a change repaints).
  Integer PaintCount() const { return FPaintCount; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void TextChanged() override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;
  void FontChanged() override;
  void WndProc(TMessage& Msg) override;
  KXC_FIRE_MOUSE_ENTER_DECL
  template <class Self>
  friend void KxcCoupledFocus(Self* S, bool Focused);

 private:
  void FaceChanged(TObject* Sender);
  void ColorsChanged(TObject* Sender);
  void UncheckGroup();
  // The hover test mouse enter and leave share.
  void UpdateActiveLook();
  void FocusCoupled();
  void HookFocus(bool Focused);

  bool FChecked = false;
  TAlignment FAlignment = taRightJustify;
  TKxcCheckGlyphs FGlyphs;
  mutable std::unique_ptr<TBitmap> FGlyph;
  Integer FGroupIndex = 0;
  std::unique_ptr<TKxcPointClass> FGlyphShift;
  bool FTransparent = false;
  std::unique_ptr<TKxcLabelTextStyles> FTextStyles;
  std::unique_ptr<TKxcLabelColors> FColors;
  TcrvCheckBoxOptions FOptions{fcoFastDraw};
  std::unique_ptr<TKxcGradient> FGradient;
  std::unique_ptr<TKxcIllumination> FIllumination;
  TColor FDisabledMaskColor = 0;
  Integer FInterspace = 0;
  TFocusControlMethod FFocusControlMethod = fcmOnMouseDown;
  std::unique_ptr<TBitmap> FBuffer;
  bool FActive = false, FFaceOnly = false, FGlyphRedrawNeeded = true,
       FPainting = false, FToggled = false;
  Integer FPaintCount = 0;
  TKxcFocusCoupling FCoupling;
};

}  // namespace kx
