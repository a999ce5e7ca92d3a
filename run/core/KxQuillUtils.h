// Gradient fills, hot-track fonts that follow a control's font, and the
// library's drag cursors.
#pragma once

#include "KxFoundationUtils.h"  // GetDefaultSection
#include "gfx/Graphics.h"
#include "vcl/Controls.h"

namespace kx {
using namespace vcl;

// Where a gradient starts: fdTopDown puts the start colour at the top,
// fdLeftRight at the left; the other two run the opposite way.
enum TFillDirection { fdTopDown, fdBottomUp, fdLeftRight, fdRightLeft };
VCL_DECLARE_ENUM(TFillDirection)

// Which attributes of a hot-track font keep their own value when the font
// follows the control's font (hoFollowFont).
enum TKxTrackFontOption {
  hoFollowFont, hoPreserveCharSet, hoPreserveColor, hoPreserveHeight, hoPreserveName, hoPreservePitch,
  hoPreserveStyle
};
VCL_DECLARE_ENUM(TKxTrackFontOption)
using TKxTrackFontOptions = Set<TKxTrackFontOption>;
VCL_DECLARE_SET(TKxTrackFontOptions)
// The usual choice of the library's controls.
inline const TKxTrackFontOptions DefaultTrackFontOptions{hoFollowFont, hoPreserveColor, hoPreserveStyle};

// The library's drag cursors, registered with the screen at start-up.
constexpr TCursor crMultiDragLink = 100;
constexpr TCursor crDragAlt = 101;
constexpr TCursor crMultiDragAlt = 102;
constexpr TCursor crMultiDragLinkAlt = 103;

// Fills ARect with Colors bands running from StartColor to EndColor. The
// canvas is locked for the call. Both colours clNone: nothing is drawn.
// Fewer than two colours, or equal colours, give a solid fill with the
// colour at the start of the direction (EndColor for the reversed ones).
// Pixels left over after the bands take the colour at the far edge.
void GradientFillRect(TCanvas* Canvas, const TRect& ARect, TColor StartColor, TColor EndColor,
                      TFillDirection Direction, Byte Colors);

// With hoFollowFont, copies the attributes of Font into TrackFont that the
// options do not preserve; without it, leaves TrackFont alone.
void UpdateTrackFont(TFont* TrackFont, TFont* Font, TKxTrackFontOptions TrackOptions);

}  // namespace kx
