// Styled hints: the application shows its hints in the family style through
// the hint window class installed here (a bevelled box with the style's
// colour or gradient, a glyph and aligned, word-wrapped text). One hint
// component per owner; the last one created is the style source of every
// hint window. The application's one hint window is reused for every hint.
#pragma once

#include <memory>

#include "KxComponent.h"
#include "KxcCommClasses.h"
#include "vcl/Forms.h"

namespace kx {

extern const String RsEOnlyOneInstanceOfTKxcHint;
class TKxcHint;

class TKxcHintWindow : public THintWindow {
  VCL_DECLARE_CLASS(TKxcHintWindow, THintWindow)
 public:
  explicit TKxcHintWindow(TComponent* AOwner);
  ~TKxcHintWindow() override;
  void ActivateHint(TRect Rect, const String& AHint) override;
  TRect CalcHintRect(Integer MaxWidth, const String& AHint, void* AData) override;
  TKxcHint* HintSource() const { return FHint; }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_ACTIVATE, WMActivate, TMessage)
  VCL_END_MESSAGE_MAP(THintWindow)

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void WMActivate(TMessage& M);

 private:
  friend class TKxcHint;
  TKxcHint* FHint = nullptr;
};

class TKxcHint : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcHint, TKxComponent)
 public:
  explicit TKxcHint(TComponent* AOwner);
  ~TKxcHint() override;

  bool GetActive() const { return FActive; }
  void SetActive(bool V) { FActive = V; }
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool V) { FShowHint = V; }
  TBitmap* GetGlyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* V);
  // The built-in help glyph, which a new component starts with, is not
  // written to form files.
  bool IsGlyphStored() const;
  // Written when True or once installed (never the designer's False).
  bool IsShowHintStored() const;
  TKxcHintStyle* GetStyle() const { return FStyle.get(); }
  void SetStyle(TKxcHintStyle* V) { FStyle->Assign(V); }
  Integer GetSpacing() const { return FSpacing; }
  void SetSpacing(Integer V) { FSpacing = V; }
  TKxc2DAlign* GetGlyphAlign() const { return FGlyphAlign.get(); }
  void SetGlyphAlign(TKxc2DAlign* V) { FGlyphAlign->Assign(V); }
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V) { FAlignment = V; }

  // Shows Text at the screen point in the component's own hint window,
  // which is made once and reused.
  void ShowHintAt(Integer X, Integer Y, const String& Text);
  // The window ShowHintAt shows, or null before the first call.
  TKxcHintWindow* OwnHintWindow() const { return FOwnWindow; }
  TControl* LastHintControl() const { return FHintControl; }
  // The hint component that installed itself last, or null.
  static TKxcHint* Current();

  TShowHintEvent OnShowHint;
  TNotifyEvent OnHint;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TKxcHintWindow;
  void InitHint();
  // Leaves the chain of installed components, mending it round the gap.
  void Uninstall();
  void NewHint(TObject* Sender);
  void NewShowHint(String& HintStr, bool& CanShow, THintInfo& HintInfo);

  std::unique_ptr<TBitmap> FGlyph;
  std::unique_ptr<TKxcHintStyle> FStyle;
  std::unique_ptr<TKxc2DAlign> FGlyphAlign;
  bool FActive = false, FShowHint = false;
  Integer FSpacing = 0;
  TAlignment FAlignment = taLeftJustify;
  bool FSaved = false;
  TNotifyEvent FOldOnHint;
  TShowHintEvent FOldOnShowHint;
  TControl* FHintControl = nullptr;
  TKxcHintWindow* FOwnWindow = nullptr;
  TKxcHintWindow* FLastWindow = nullptr;
};

}  // namespace kx
