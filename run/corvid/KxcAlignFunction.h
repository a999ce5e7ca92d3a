// Aligning or spacing a selection of a window's child controls, the two
// font fixers of a form, and a memo without a background of its own.
#pragma once

#include <functional>
#include <memory>

#include "KxComponent.h"
#include "KxcTypes.h"
#include "vcl/StdCtrls.h"

namespace kx {

using TKxcAlignCheckProc = std::function<bool(TControl* Control)>;

// Arranges the child controls of Wnd that CheckProc accepts (all of them
// when CheckProc is empty); nothing when Wnd is null.
void AlignControlsInWindow(TWinControl* Wnd, const TKxcAlignCheckProc& CheckProc, TcrvHComponentAlign HAlign,
                           TcrvVComponentAlign VAlign);

// Gives a windowed control and everything it owns one font.
class TKxcFixFont : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcFixFont, TKxComponent)
 public:
  explicit TKxcFixFont(TComponent* AOwner);
  ~TKxcFixFont() override;
  TFont* GetFont() const { return FFont.get(); }
  // Copies the font (null is ignored).
  void SetFont(TFont* V);
  // The control's font, then every component the control owns: windowed
  // controls in turn, other controls' fonts.
  void FixFont(TWinControl* Control);

 protected:
  void Loaded() override;

 private:
  std::unique_ptr<TFont> FFont;
};

enum TcrvSmallFontsDefenseOption { fdoExcludeGrids };
VCL_DECLARE_ENUM(TcrvSmallFontsDefenseOption)
using TcrvSmallFontsDefenseOptions = Set<TcrvSmallFontsDefenseOption>;
VCL_DECLARE_SET(TcrvSmallFontsDefenseOptions)

// Renames "MS Sans Serif" fonts of a form to "Arial" where the system does
// not run with small fonts, and keeps the form from scaling.
class TKxcSmallFontsDefense : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcSmallFontsDefense, TKxComponent)
 public:
  explicit TKxcSmallFontsDefense(TComponent* AOwner);
  TcrvSmallFontsDefenseOptions GetOptions() const { return FOptions; }
  void SetOptions(TcrvSmallFontsDefenseOptions V);
  void UpdateFonts(TWinControl* Control);

 protected:
  void Loaded() override;

 private:
  TcrvSmallFontsDefenseOptions FOptions;
};

// The message the small-fonts defense shows in the designer on a system
// with large fonts.
extern const String RsTKxcSmallFontsDefenseCannotBeUsedWi;

// A memo that shows what lies behind it.
class TKxcTransparentMemo : public TMemo {
  VCL_DECLARE_CLASS(TKxcTransparentMemo, TMemo)
 public:
  using TMemo::TMemo;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgnd, TMessage)
  VCL_END_MESSAGE_MAP(TMemo)

 protected:
  void CreateParams(TCreateParams& Params) override;
  // The memo's own painting goes to a bitmap first; what it filled in its
  // colour lets the parent's image through.
  void Paint() override;
  void WMEraseBkgnd(TMessage& M);
};

}  // namespace kx
