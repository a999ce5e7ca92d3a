// Styled labels: the focus-coupled label base, the styled label that draws
// its caption raised, recessed, pushed, shadowed or volumetric in four
// directions, and the glyph label that also keeps three check glyphs.
#pragma once

#include <memory>

#include "KxExControls.h"
#include "KxcCommClasses.h"
#include "vcl/ComponentWatch.h"

namespace vcl {
class TImage;
}

namespace kx {

enum TFontWeight {
  fwDONTCARE, fwTHIN, fwEXTRALIGHT, fwLIGHT, fwNORMAL, fwMEDIUM, fwSEMIBOLD, fwBOLD, fwEXTRABOLD,
  fwHEAVY
};
VCL_DECLARE_ENUM(TFontWeight)

// Escapement per reading direction, tenths of a degree.
extern const Integer RadianEscapments[4];

// Watches the focus of a windowed control by chaining its WindowProc. The
// link stays in the chain when the control's window is made again; removing
// it while another hook sits above it leaves a link that only passes on.
class TKxcFocusHook {
 public:
  ~TKxcFocusHook() { Remove(); }
  // Called before the message goes on: Focused true for WM_SETFOCUS, false
  // for WM_KILLFOCUS; Destroyed for WM_DESTROY.
  std::function<void(bool Focused)> OnFocus;
  std::function<void()> OnDestroy;
  void Install(TWinControl* Control);
  void Remove();
  // Drops the link without touching the control, which is being destroyed.
  void Forget();
  bool Installed() const { return FControl != nullptr; }

 private:
  struct TLink {
    bool Alive = true;
    TKxcFocusHook* Owner = nullptr;
    TWndMethod Previous;
  };
  TWinControl* FControl = nullptr;
  std::shared_ptr<TLink> FLink;
  TWndMethod FMine;
};

// The foundation's mouse enter with OnMouseEnter held back, then the event
// from a copy: a handler that frees the control is not followed by any use
// of it.
#define KXC_FIRE_MOUSE_ENTER_DECL                                                   \
 protected:                                                                         \
  template <class Self>                                                             \
  friend void KxcFireMouseEnter(Self* S, TControl* AControl);                       \
  void BaseMouseEnter(TControl* AControl) { TKxExGraphicControl::MouseEnter(AControl); }

// A control's link with the input control it focuses: the control, kept
// through its free notification, the hook on that control's focus, and
// whether that control has the focus now.
struct TKxcFocusCoupling {
  TWinControl* Control = nullptr;
  bool Focused = false;
  TKxcFocusHook Hook;
  // Couples V in place of the control (none uncouples); Hooked puts the
  // hook on V.
  void Set(TComponent* Owner, TWinControl* V, bool Hooked);
  // From the owner's Notification: lets go of the control being freed.
  void Removed(TComponent* AComponent, TOperation Operation);
  // Gives the control the focus when it can take it and has it not.
  void Focus() const;
};

// The coupled control's focus arriving makes S enter as if the pointer
// came (unless S is active already: the pointer over it gave the focus),
// its leaving makes S leave. The enter handlers may free S.
template <class Self>
void KxcCoupledFocus(Self* S, bool Focused) {
  if (Focused) {
    vcl::TComponentWatch Watch(S);
    if (!S->IsActive()) S->MouseEnter(nullptr);
    if (!Watch.Gone()) S->FCoupling.Focused = true;
  } else {
    S->FCoupling.Focused = false;
    S->MouseLeave(nullptr);
  }
}

template <class Self>
void KxcFireMouseEnter(Self* S, TControl* AControl) {
  const TNotifyEvent E = S->OnMouseEnter;
  S->OnMouseEnter = nullptr;
  S->BaseMouseEnter(AControl);
  S->OnMouseEnter = E;
  if (E) E(S);
}

class TKxcCustomLabel : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxcCustomLabel, TKxExGraphicControl)
 public:
  explicit TKxcCustomLabel(TComponent* AOwner);
  ~TKxcCustomLabel() override;

  TWinControl* GetFocusControl() const { return FCoupling.Control; }
  void SetFocusControl(TWinControl* V);
  TFocusControlMethod GetFocusControlMethod() const { return FFocusControlMethod; }
  void SetFocusControlMethod(TFocusControlMethod V) { FFocusControlMethod = V; }
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V);
  // The mouse is over the label, or the coupled control has the focus.
  bool IsActive() const { return FActive; }
  bool ControlFocused() const { return FCoupling.Focused; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void TextChanged() override;
  void MouseEnter(TControl* AControl) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // Turns watching the coupled control's focus on or off.
  void SetHookEnabled(bool V);
  void FocusCoupled();
  virtual void HookFocus(bool Focused);
  KXC_FIRE_MOUSE_ENTER_DECL
  template <class Self>
  friend void KxcCoupledFocus(Self* S, bool Focused);

 protected:
  TFocusControlMethod FFocusControlMethod = fcmOnMouseDown;
  bool FTransparent = true;
  bool FHookEnabled = true;
  bool FActive = false;
  bool FRehookNeeded = false;
  TKxcFocusCoupling FCoupling;
};

class TKxcLabel : public TKxcCustomLabel {
  VCL_DECLARE_CLASS(TKxcLabel, TKxcCustomLabel)
 public:
  explicit TKxcLabel(TComponent* AOwner);
  ~TKxcLabel() override;

  TKxcLabelTextStyles* GetTextStyles() const { return FTextStyles.get(); }
  void SetTextStyles(TKxcLabelTextStyles* V) { FTextStyles->Assign(V); }
  TKxcLabelColors* GetColors() const { return FColors.get(); }
  void SetColors(TKxcLabelColors* V) { FColors->Assign(V); }
  TKxcGradient* GetGradient() const { return FGradient.get(); }
  void SetGradient(TKxcGradient* V) { FGradient->Assign(V); }
  TKxcIllumination* GetIllumination() const { return FIllumination.get(); }
  void SetIllumination(TKxcIllumination* V) { FIllumination->Assign(V); }
  TcrvLabelDir GetDirection() const { return FDirection; }
  void SetDirection(TcrvLabelDir V);
  TFontWeight GetFontWeight() const { return FFontWeight; }
  void SetFontWeight(TFontWeight V);
  TcrvLabelOptions GetOptions() const { return FOptions; }
  void SetOptions(TcrvLabelOptions V);
  TBitmap* GetTexture() const;
  void SetTexture(TBitmap* V);
  TBitmap* GetBackground() const;
  void SetBackground(TBitmap* V);
  TImage* GetTextureImage() const { return FTextureImage; }
  void SetTextureImage(TImage* V);
  TImage* GetBackgroundImage() const { return FBackgroundImage; }
  void SetBackgroundImage(TImage* V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  bool IsTextureStored() const { return FTexture && !FTexture->GetEmpty(); }
  bool IsBackgroundStored() const { return FBackground && !FBackground->GetEmpty(); }
  // The font the caption is drawn with: Font turned by the direction.
  TFont* RotatedFont() const { return FRotatedFont.get(); }

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;
  void FontChanged() override;
  void GradientChanged(TObject* Sender);
  void ColorsChanged(TObject* Sender);
  void MakeRotatedFont();
  void ChooseBitmaps();
  // The hover test both mouse enter and leave run.
  void UpdateActiveLook();
  void RepaintLabel();

  std::unique_ptr<TKxcLabelTextStyles> FTextStyles;
  std::unique_ptr<TKxcLabelColors> FColors;
  std::unique_ptr<TKxcGradient> FGradient;
  std::unique_ptr<TKxcIllumination> FIllumination;
  TcrvLabelDir FDirection = fldLeftRight;
  TFontWeight FFontWeight = fwDONTCARE;
  TcrvLabelOptions FOptions{floActiveWhileControlFocused};
  mutable std::unique_ptr<TBitmap> FTexture, FBackground;
  TImage* FTextureImage = nullptr;
  TImage* FBackgroundImage = nullptr;
  // Whether the image component's picture comes before the own copy; the
  // bitmap in use is looked up at each paint, as the image's picture may
  // have been replaced since.
  bool FTextureImageFirst = false;
  bool FBackgroundImageFirst = false;
  TBitmap* TextureInUse() const;
  TBitmap* BackgroundInUse() const;
  TAlignment FAlignment = taLeftJustify;
  std::unique_ptr<TFont> FRotatedFont;
  std::unique_ptr<TBitmap> FBuffer, FMask;
  bool FFaceOnly = false;
  bool FFirstPaintDone = false;
};

// A control's three check glyphs and their kind: the package's own or
// custom ones.
struct TKxcCheckGlyphs {
  TcrvGlyphKind Kind = fgkDefault;
  mutable std::unique_ptr<TBitmap> On, Off, Disabled;
  // The glyph, made empty when missing.
  TBitmap* GetOn() const;
  TBitmap* GetOff() const;
  TBitmap* GetDisabled() const;
  // A copy of V; a new on or off glyph makes the glyphs custom ones.
  void SetOn(TBitmap* V);
  void SetOff(TBitmap* V);
  void SetDisabled(TBitmap* V);
  // Custom glyphs being read start empty; the default kind loads the
  // package's glyphs.
  void SetKind(TcrvGlyphKind V, bool Reading);
};

class TKxcGlyphLabel : public TKxcLabel {
  VCL_DECLARE_CLASS(TKxcGlyphLabel, TKxcLabel)
 public:
  explicit TKxcGlyphLabel(TComponent* AOwner);
  ~TKxcGlyphLabel() override;
  TcrvGlyphKind GetGlyphKind() const { return FGlyphs.Kind; }
  void SetGlyphKind(TcrvGlyphKind V);
  TBitmap* GetGlyphOn() const { return FGlyphs.GetOn(); }
  void SetGlyphOn(TBitmap* V);
  TBitmap* GetGlyphOff() const { return FGlyphs.GetOff(); }
  void SetGlyphOff(TBitmap* V);
  TBitmap* GetGlyphDisabled() const { return FGlyphs.GetDisabled(); }
  void SetGlyphDisabled(TBitmap* V);
  bool IsCustomGlyphs() const { return FGlyphs.Kind == fgkCustom; }

 private:
  TKxcCheckGlyphs FGlyphs;
};

// Loads the package's three check glyphs into the bitmaps (made when
// missing), marked transparent by their bottom-left pixel.
void KxcLoadCheckGlyphs(std::unique_ptr<TBitmap>& On, std::unique_ptr<TBitmap>& Off,
                        std::unique_ptr<TBitmap>& Disabled);
// The bitmap, made empty when missing.
TBitmap* KxcMadeBitmap(std::unique_ptr<TBitmap>& B);
// A copy of V into B (made when missing); none or empty makes B empty.
void KxcCopyBitmap(std::unique_ptr<TBitmap>& B, TBitmap* V);

}  // namespace kx
