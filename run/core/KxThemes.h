// Backgrounds that blend with a parent's background, the theme-services
// object, and the start-up repair that makes every windowed control hand
// back a device context it printed into in the state it got it.
//
// There is no visual-styles engine on this desktop: ThemeServices reports
// themes off unless a host switches them on, and then draws a parent's
// background by asking the parent to erase and paint into the context.
#pragma once

#include "gfx/Graphics.h"
#include "vcl/Buttons.h"

namespace kx {
using namespace vcl;

// Themed elements the library draws itself: the window's close buttons and
// the scroll bar's arrow buttons, each normal or pushed.
enum TThemedElement { teWindow, teScrollBar };
enum TThemedWindow {
  twWindowDontCare, twCloseButtonNormal, twCloseButtonPushed, twSmallCloseButtonNormal, twSmallCloseButtonPushed
};
enum TThemedScrollBar {
  tsScrollBarDontCare, tsArrowBtnUpNormal, tsArrowBtnUpPushed, tsArrowBtnDownNormal, tsArrowBtnDownPushed,
  tsArrowBtnLeftNormal, tsArrowBtnLeftPushed, tsArrowBtnRightNormal, tsArrowBtnRightPushed
};

// Which element to draw: its class, its part and its state. Part and State
// follow the numbering of the system's theme parts (close button 18, small
// close button 19, arrow button 1; normal 1 and pushed 3 for the window
// buttons, 1 + 4 * direction (+2 pushed) for the arrows: up, down, left,
// right). Part 0 is "don't care" and draws nothing.
struct TThemedElementDetails {
  TThemedElement Element = teWindow;
  Integer Part = 0;
  Integer State = 0;
  bool operator==(const TThemedElementDetails&) const = default;
};

class TThemeServices : public TObject {
  VCL_DECLARE_CLASS(TThemeServices, TObject)
 public:
  bool ThemesAvailable() const { return FThemesEnabled; }
  bool ThemesEnabled() const { return FThemesEnabled; }
  // Hosts that draw with themed parents switch this on; off by default.
  void SetThemesEnabled(bool Value) { FThemesEnabled = Value; }
  // Paints the background of Wnd's parent (its erase and its client
  // painting) into DC, whose origin is Wnd's client origin, limited to
  // Bounds (Wnd's client coordinates; null: no limit). The context comes
  // back in the state it was given. Details and OnlyIfTransparent are
  // accepted for the framework's shape: every window counts as transparent.
  void DrawParentBackground(HWND Wnd, HDC DC, const void* Details, bool OnlyIfTransparent,
                            const TRect* Bounds = nullptr);

  TThemedElementDetails GetElementDetails(TThemedWindow Detail) const;
  TThemedElementDetails GetElementDetails(TThemedScrollBar Detail) const;
  // Draws the element into R of DC (logical coordinates), limited to Clip
  // when given: a button face, raised or (pushed) sunken, with its glyph in
  // the button text colour. The context comes back in the state it was given.
  void DrawElement(HDC DC, const TThemedElementDetails& Details, const TRect& R,
                   const TRect* Clip = nullptr) const;

 private:
  bool FThemesEnabled = false;
};

// The shared theme-services object.
TThemeServices* ThemeServices();

// Fills R of Canvas with the canvas's brush colour (or Color), unless the
// control should show its parent's background there: then the parent paints
// into R. That happens only when themes are on, the control has a parent,
// is not being designed, its colour is the parent's (as a value or as RGB),
// and - when NeedsParentBackground - its style holds csParentBackground.
void DrawThemedBackground(TControl* Control, TCanvas* Canvas, const TRect& R, bool NeedsParentBackground = true);
void DrawThemedBackground(TControl* Control, TCanvas* Canvas, const TRect& R, TColor Color,
                          bool NeedsParentBackground = true);
// The same on a bare device context, with a solid brush of BrushColor.
void DrawThemedBackground(TControl* Control, HDC DC, const TRect& R, TColor BrushColor,
                          bool NeedsParentBackground = true);

// Adds or removes control styles (usually csParentBackground) while themes
// are on; with themes off the style stays as it is.
void IncludeThemeStyle(TControl* Control, TControlStyle Style);
void ExcludeThemeStyle(TControl* Control, TControlStyle Style);

// Draws a push-button face in Client and returns the area left for its
// content. There is no themed look to draw here: every button gets the
// classic face (raised, or sunken when down, BevelWidth pixels; a frame
// line for the old style and for a focused button). Rounded and hot faces
// look the same.
TRect DrawThemedButtonFace(TControl* Control, TCanvas* Canvas, const TRect& Client, Integer BevelWidth,
                           TButtonStyle Style, bool IsRounded, bool IsDown, bool IsFocused, bool IsHot);

}  // namespace kx
