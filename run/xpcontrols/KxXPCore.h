// Base classes of the XP-style controls: the windowed base that turns
// component and window messages into overridable hooks and repaints on a
// per-class set of triggers, the theme object, the style manager that
// imposes one theme on many controls, and a stand-alone gradient.
#pragma once

#include <memory>
#include <vector>

#include "KxComponentBase.h"
#include "KxExControls.h"

namespace kx {
using namespace vcl;

enum TKxXPBoundLine { blLeft, blTop, blRight, blBottom };
VCL_DECLARE_ENUM(TKxXPBoundLine)
using TKxXPBoundLines = Set<TKxXPBoundLine>;
VCL_DECLARE_SET(TKxXPBoundLines)

enum TKxXPControlStyleItem {
  csRedrawCaptionChanged, csRedrawBorderChanged, csRedrawEnabledChanged, csRedrawFocusedChanged,
  csRedrawMouseDown, csRedrawMouseEnter, csRedrawMouseLeave, csRedrawMouseMove, csRedrawMouseUp,
  csRedrawParentColorChanged, csRedrawParentFontChanged, csRedrawPosChanged, csRedrawResized
};
VCL_DECLARE_ENUM(TKxXPControlStyleItem)
using TKxXPControlStyle = Set<TKxXPControlStyleItem>;

enum TKxXPDrawStateItem { dsDefault, dsHighlight, dsClicked, dsFocused };
VCL_DECLARE_ENUM(TKxXPDrawStateItem)
using TKxXPDrawState = Set<TKxXPDrawStateItem>;

enum TKxXPGlyphLayout { glBottom, glCenter, glTop };
VCL_DECLARE_ENUM(TKxXPGlyphLayout)
enum TKxXPTheme { WindowsXP, OfficeXP };
VCL_DECLARE_ENUM(TKxXPTheme)
// Number of colour bands, 2..255.
using TKxXPGradientColors = Byte;
enum TKxXPGradientStyle { gsLeft, gsTop, gsRight, gsBottom };
VCL_DECLARE_ENUM(TKxXPGradientStyle)

class TKxXPCustomComponent : public TKxComponent {
  VCL_DECLARE_CLASS(TKxXPCustomComponent, TKxComponent)
 public:
  using TKxComponent::TKxComponent;
};

class TKxXPWinControl : public TKxExWinControl {
  VCL_DECLARE_CLASS(TKxXPWinControl, TKxExWinControl)
 public:
  using TKxExWinControl::TKxExWinControl;
};

class TKxXPCustomControl : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxXPCustomControl, TKxExCustomControl)
 public:
  explicit TKxXPCustomControl(TComponent* AOwner);

  void WndProc(TMessage& Message) override;
  // Gives the parent form the control's ModalResult, then fires OnClick.
  void Click() override;

  // BeginUpdate suppresses repaints until EndUpdate, which repaints once
  // (the lock does not nest).
  virtual void BeginUpdate();
  virtual void EndUpdate();
  virtual void InternalRedraw();
  virtual void LockedInvalidate();
  // Runs the focus hook of every XP control inside Root (the parent form),
  // as a focus change anywhere on the form concerns all of them.
  static void NotifyFocusChanged(TWinControl* Root);

  bool LeftButtonDown = false;
  TKxXPDrawState DrawState{dsDefault};
  bool UpdateLocked = false;
  // At the last focus change the parent form's active control was an XP control.
  bool SiblingActive = false;
  TModalResult ModalResult = mrNone;
  TModalResult GetModalResult() const { return ModalResult; }
  void SetModalResult(TModalResult V) { ModalResult = V; }
  TKxXPControlStyle RedrawStyle{csRedrawCaptionChanged, csRedrawEnabledChanged,    csRedrawFocusedChanged,
                                csRedrawMouseDown,      csRedrawMouseEnter,        csRedrawMouseLeave,
                                csRedrawMouseUp,        csRedrawParentColorChanged};

 protected:
  virtual void HookBorderChanged();
  virtual void HookEnabledChanged();
  virtual void HookFocusedChanged();
  virtual void HookMouseDown();
  virtual void HookMouseEnter();
  virtual void HookMouseLeave();
  virtual void HookMouseMove(Integer X, Integer Y);
  virtual void HookMouseUp();
  virtual void HookParentColorChanged();
  virtual void HookParentFontChanged();
  virtual void HookPosChanged();
  virtual void HookResized();
  virtual void HookTextChanged();
  // Accelerator keys (CM_DIALOGCHAR); true when the message was answered.
  virtual bool DialogChar(TMessage& Message);
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // Capture loss (WM_CANCELMODE, WM_CAPTURECHANGED) ends a press.
  virtual void CancelPress();
  // The control fires OnMouseEnter / OnMouseLeave itself, from its hooks.
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  void RedrawOn(TKxXPControlStyleItem Trigger) {
    if (RedrawStyle.Contains(Trigger)) InternalRedraw();
  }
  // The colour of the parent control, else clBtnFace.
  TColor ParentColorValue() const;
};

class TKxXPUnlimitedControl : public TKxXPCustomControl {
  VCL_DECLARE_CLASS(TKxXPUnlimitedControl, TKxXPCustomControl)
 public:
  using TKxXPCustomControl::TKxXPCustomControl;
};

class TKxXPCustomStyleControl;
class TKxXPStyleManager;

class TKxXPStyle : public TPersistent {
  VCL_DECLARE_CLASS(TKxXPStyle, TPersistent)
 public:
  explicit TKxXPStyle(TKxXPCustomStyleControl* AParent = nullptr) : FParent(AParent) {}
  void Assign(TPersistent* Source) override;
  TKxXPCustomStyleControl* Parent() const { return FParent; }
  // The theme in force: the manager's when UseStyleManager is set and the
  // control has a manager, else this style's own.
  TKxXPTheme GetTheme() const;
  TKxXPTheme GetOwnTheme() const { return FTheme; }
  virtual void SetTheme(TKxXPTheme Value);
  bool GetUseStyleManager() const { return FUseStyleManager; }
  virtual void SetUseStyleManager(bool Value);

 private:
  TKxXPCustomStyleControl* FParent;
  TKxXPTheme FTheme = WindowsXP;
  bool FUseStyleManager = true;
};

class TKxXPStyleManager : public TKxXPCustomComponent {
  VCL_DECLARE_CLASS(TKxXPStyleManager, TKxXPCustomComponent)
 public:
  explicit TKxXPStyleManager(TComponent* AOwner);
  ~TKxXPStyleManager() override;
  void RegisterControls(std::initializer_list<TKxXPCustomControl*> Controls);
  void UnregisterControls(std::initializer_list<TKxXPCustomControl*> Controls);
  void InvalidateControls();
  const std::vector<TKxXPCustomControl*>& Controls() const { return FControls; }
  TKxXPTheme GetTheme() const { return FTheme; }
  virtual void SetTheme(TKxXPTheme Value);
  TNotifyEvent OnThemeChanged;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::vector<TKxXPCustomControl*> FControls;
  TKxXPTheme FTheme = WindowsXP;
};

class TKxXPCustomStyleControl : public TKxXPCustomControl {
  VCL_DECLARE_CLASS(TKxXPCustomStyleControl, TKxXPCustomControl)
 public:
  explicit TKxXPCustomStyleControl(TComponent* AOwner);
  ~TKxXPCustomStyleControl() override;
  TKxXPStyle* GetStyle() const { return FStyle.get(); }
  void SetStyle(TKxXPStyle* V) { FStyle->Assign(V); }
  TKxXPStyleManager* GetStyleManager() const { return FStyleManager; }
  virtual void SetStyleManager(TKxXPStyleManager* Value);
  TKxXPTheme Theme() const { return FStyle->GetTheme(); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::unique_ptr<TKxXPStyle> FStyle;
  TKxXPStyleManager* FStyleManager = nullptr;
};

class TKxXPGradient : public TPersistent {
  VCL_DECLARE_CLASS(TKxXPGradient, TPersistent)
 public:
  explicit TKxXPGradient(TKxXPCustomControl* AParent = nullptr);
  ~TKxXPGradient() override;
  void Assign(TPersistent* Source) override;
  TBitmap* Bitmap() const { return FBitmap.get(); }
  virtual void RecreateBands();
  bool GetDithered() const { return FDithered; }
  virtual void SetDithered(bool V);
  TKxXPGradientColors GetColors() const { return FColors; }
  // Outside 2..255 raises ERangeError and keeps the value.
  virtual void SetColors(TKxXPGradientColors V);
  bool GetEnabled() const { return FEnabled; }
  virtual void SetEnabled(bool V);
  TColor GetEndColor() const { return FEndColor; }
  virtual void SetEndColor(TColor V);
  TColor GetStartColor() const { return FStartColor; }
  virtual void SetStartColor(TColor V);
  TKxXPGradientStyle GetStyle() const { return FStyle; }
  virtual void SetStyle(TKxXPGradientStyle V);

 private:
  void Changed(bool Rebuild);
  TKxXPCustomControl* FParent;
  std::unique_ptr<TBitmap> FBitmap;
  bool FDithered = true;
  TKxXPGradientColors FColors = 16;
  bool FEnabled = false;
  TColor FEndColor = clSilver;
  TColor FStartColor = clGray;
  TKxXPGradientStyle FStyle = gsLeft;
};

}  // namespace kx
