// The XP container (a panel with bound lines, glyph, caption and an
// owner-paint event), the XP check box and the cylinder-shaded progress bar.
#pragma once

#include <memory>

#include "KxGradientProgressBar.h"
#include "KxXPCore.h"

namespace kx {
using namespace vcl;

// emAffectChilds is 0 and emNormal is 1, yet containers start at emNormal, so code that zeroes a
// mode instead of using the field's initializer gets the other one.
enum TKxXPEnabledMode { emAffectChilds, emNormal };
VCL_DECLARE_ENUM(TKxXPEnabledMode)
using TKxXPPaintEvent = TEvent<void(TObject* Sender, TRect Rect, TCanvas* ACanvas, TFont* AFont)>;

class TKxXPCustomContainer : public TKxXPCustomControl {
  VCL_DECLARE_CLASS(TKxXPCustomContainer, TKxXPCustomControl)
 public:
  explicit TKxXPCustomContainer(TComponent* AOwner);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TColor GetBoundColor() const { return FBoundColor; }
  void SetBoundColor(TColor V);
  TKxXPBoundLines GetBoundLines() const { return FBoundLines; }
  void SetBoundLines(TKxXPBoundLines V);
  TKxXPEnabledMode GetEnabledMode() const { return FEnabledMode; }
  void SetEnabledMode(TKxXPEnabledMode V);
  bool GetFocusable() const { return FFocusable; }
  // Stores the flag and nothing else: the call itself starts no relayout or repaint.
  void SetFocusable(bool V) { FFocusable = V; }
  // The container keeps ownership through FGlyph. Callers must not delete the returned bitmap or
  // hold it longer than the container lives.
  TBitmap* GetGlyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* V);
  TKxXPGlyphLayout GetGlyphLayout() const { return FGlyphLayout; }
  void SetGlyphLayout(TKxXPGlyphLayout V);
  TTextLayout GetLayout() const { return FLayout; }
  void SetLayout(TTextLayout V);
  bool GetShowBoundLines() const { return FShowBoundLines; }
  void SetShowBoundLines(bool V);
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool V);
  Byte GetSpacing() const { return FSpacing; }
  void SetSpacing(Byte V);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);
  TNotifyEvent OnEnabledChanged;
  TKxXPPaintEvent OnPaint;

 protected:
  // Rect is changed in place: what it holds on return is the area in which the VCL lays out
  // aligned child controls.
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void HookEnabledChanged() override;
  void HookMouseDown() override;
  void HookPosChanged() override;

 private:
  void Relayout();
  TAlignment FAlignment = taCenter;
  TColor FBoundColor = clGray;
  TKxXPBoundLines FBoundLines;
  TKxXPEnabledMode FEnabledMode = emNormal;
  bool FFocusable = false;
  std::unique_ptr<TBitmap> FGlyph;
  TKxXPGlyphLayout FGlyphLayout = glCenter;
  TTextLayout FLayout = tlCenter;
  bool FShowBoundLines = true, FShowCaption = false;
  // A Byte holds 0 to 255, so a negative distance cannot be stored: passing -1 to SetSpacing
  // arrives as 255.
  Byte FSpacing = 5;
  bool FWordWrap = false;
};

class TKxXPContainer : public TKxXPCustomContainer {
  VCL_DECLARE_CLASS(TKxXPContainer, TKxXPCustomContainer)
 public:
  using TKxXPCustomContainer::TKxXPCustomContainer;
};

class TKxXPCustomCheckControl : public TKxXPCustomStyleControl {
  VCL_DECLARE_CLASS(TKxXPCustomCheckControl, TKxXPCustomStyleControl)
 public:
  explicit TKxXPCustomCheckControl(TComponent* AOwner);
  TKxXPBoundLines GetBoundLines() const { return FBoundLines; }
  virtual void SetBoundLines(TKxXPBoundLines V);
  bool GetChecked() const { return FChecked; }
  virtual void SetChecked(bool V);
  // There is no matching setter; a descendant that needs another size than 13 assigns the
  // protected FCheckSize.
  Integer GetCheckSize() const { return FCheckSize; }
  Byte GetSpacing() const { return FSpacing; }
  virtual void SetSpacing(Byte V);

 protected:
  // Pure virtual, so this class cannot be created on its own. Each concrete check control supplies
  // its mark here, as TKxXPCheckbox does, and draws inside R.
  virtual void DrawCheckSymbol(const TRect& R) = 0;
  void Paint() override;
  void HookResized() override;
  // Key is passed by reference: by VCL convention a handler that sets it to 0 marks the key as
  // used up.
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void HookFocusedChanged() override;
  TKxXPBoundLines FBoundLines;
  bool FChecked = false;
  Integer FCheckSize = 13;
  Byte FSpacing = 3;
  // KeyUp alone cannot be relied on to clear this, because when the focus moves while Space is
  // down, Windows sends the release to the newly focused control.
  bool FSpaceHeld = false;  // Space is down (its repeats do not toggle)
  // Owned by the control and freed with it. The pointers start out null, so code using one must be
  // sure it has been filled first.
  std::unique_ptr<TBitmap> FBgGradient, FCkGradient, FHlGradient;
};

class TKxXPCheckbox : public TKxXPCustomCheckControl {
  VCL_DECLARE_CLASS(TKxXPCheckbox, TKxXPCustomCheckControl)
 public:
  using TKxXPCustomCheckControl::TKxXPCustomCheckControl;
  // Toggles Checked, then runs the base click (modal result, OnClick).
  void Click() override;

 protected:
  void DrawCheckSymbol(const TRect& R) override;
};

class TKxCustomXPProgressBar : public TKxCustomGradientProgressBar {
  VCL_DECLARE_CLASS(TKxCustomXPProgressBar, TKxCustomGradientProgressBar)
 public:
  explicit TKxCustomXPProgressBar(TComponent* AOwner);
  void DrawLine(TCanvas* ACanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, TColor AColor);
  void DrawBlock(TCanvas* ACanvas, const TRect& R);

 protected:
  // Replaces the bar drawing of the gradient base class, which leaves the rest of that class's
  // behaviour in use here.
  void DrawBar(TCanvas* ACanvas, Integer BarSize) override;
};

class TKxXPProgressBar : public TKxCustomXPProgressBar {
  VCL_DECLARE_CLASS(TKxXPProgressBar, TKxCustomXPProgressBar)
 public:
  using TKxCustomXPProgressBar::TKxCustomXPProgressBar;
};

}  // namespace kx
