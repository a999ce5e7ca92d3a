// The Corvid family's enumerations, option sets, item-colour event and the
// family's one global record.
#pragma once

#include "gfx/Graphics.h"
#include "vcl/Controls.h"

namespace kx {
using namespace vcl;

// Gives the family's drawing code and controls one vocabulary: enumerations that select a branch
// in the drawing routines, sets that combine options, and a record shared by the whole family. A
// caller passes a style or a set of sides, and routines such as DrawBox, DrawBevel and
// CreateBitmapExt switch on it. The colour sets publish themselves through the record, where
// DrawBoxEx picks them up. The window-image routines reach a control's painting through
// TKxcPublicWinControl. The record holds just a pointer to the colour class, so this forward
// declaration is enough here.
class TKxc3DLocalColors;

enum TcrvItemsDrawStyle { idsNone, idsRecessed, idsRaised };
// CreateBitmapExt reads this. Proportional stretching uses the smaller of the two ratios: a 100 by
// 50 image in a 200 by 200 area is scaled by 2 to 200 by 100. Tiles are cut at the right and
// bottom edges of the area.
enum TcrvWallpaperOption { fwoNone, fwoStretch, fwoPropStretch, fwoTile };
enum TcrvDrawState { fdsDefault, fdsDisabled, fdsDelicate };
enum TcrvVertAlign { fvaTop, fvaCenter, fvaBottom };
enum TcrvHorAlign { fhaLeft, fhaCenter, fhaRight };
enum TcrvSizingDir { fsdIncrease, fsdDecrease };
enum TcrvScalingDir { fsdRaising, fsdRecessing };
enum TcrvTextStyle { fstNone, fstRaised, fstRecessed, fstPushed, fstShadow, fstVolumetric };
// Picks the corner GetTransparentColor samples: for a 16 by 16 bitmap, ftcRightBottomPixel reads
// pixel (15, 15). With ftcUser, or with an empty bitmap, it returns clBlack.
enum TcrvAutoTransparentColor {
  ftcUser, ftcLeftTopPixel, ftcLeftBottomPixel, ftcRightTopPixel, ftcRightBottomPixel
};
enum TcrvGradientDir {
  fgdHorizontal, fgdVertical, fgdLeftBias, fgdRightBias, fgdRectangle, fgdHorzConvergent,
  fgdVertConvergent
};
enum TcrvLinesDir { fldHorizontal, fldVertical, fldLeftBias, fldRightBias };
enum TThreeDGradientType { fgtFlat, fgt3D };
enum TcrvLabelDir { fldLeftRight, fldRightLeft, fldUpDown, fldDownUp };
enum TcrvAlignment { ftaLeftJustify, ftaRightJustify, ftaCenter, ftaBroadwise };
enum TcrvGlyphKind { fgkCustom, fgkDefault };
enum TcrvFileType { fftUndefined, fftGif, fftJpeg, fftBmp };
enum TcrvLabelOption {
  floActiveWhileControlFocused, floBufferedDraw, floDelineatedText, floIgnoreMouse,
  floTransparentFont
};
enum TcrvStaticTextOption {
  ftoActiveWhileControlFocused, ftoBroadwiseLastLine, ftoIgnoreMouse, ftoUnderlinedActive
};
enum TcrvCheckBoxOption {
  fcoActiveWhileControlFocused, fcoBoldChecked, fcoEnabledFocusControlWhileChecked,
  fcoIgnoreMouse, fcoDelineatedText, fcoFastDraw, fcoUnderlinedActive
};
enum TcrvGroupBoxOption {
  fgoCanCollapse, fgoCollapseOther, fgoFilledCaption, fgoFluentlyCollapse, fgoFluentlyExpand,
  fgoResizeParent, fgoHideChildrenWhenCollapsed, fgoIgnoreMouse, fgoDelineatedText,
  fgoBufferedDraw, fgoOneAlwaysExpanded, fgoSaveChildFocus
};
enum TcrvListBoxOption {
  fboAutoCtl3DColors, fboBufferedDraw, fboChangeGlyphColor, fboDelineatedText, fboExcludeGlyphs,
  fboHideText, fboHotTrack, fboHotTrackSelect, fboItemColorAsGradientFrom,
  fboItemColorAsGradientTo, fboMouseMoveSentensive, fboShowFocus, fboSingleGlyph,
  fboTransparent, fboWordWrap
};
enum TcrvProgressOption { fpoDelineatedText, fpoTransparent };
enum TcrvTabOption {
  ftoAutoFontDirection, ftoExcludeGlyphs, ftoHideGlyphs, ftoInheriteTabFonts,
  ftoTabColorAsGradientFrom, ftoTabColorAsGradientTo, ftoWordWrap
};
enum TcrvTreeViewOption { ftvFlatScroll };
enum TFocusControlMethod { fcmOnMouseEnter, fcmOnMouseDown, fcmOnMouseUp };
// DrawBox has no case for fbsFlat and fbsStatusControl, so they draw nothing and leave the
// rectangle as it was.
enum TcrvBoxStyle {
  fbsFlat, fbsCtl3D, fbsStatusControl, fbsRecessed, fbsRaised, fbsRaisedFrame, fbsRecessedFrame
};
// These enumerators are unscoped and share the fsd prefix with TcrvSizingDir and TcrvScalingDir,
// so a new name in one of the three must not occur in the others.
enum TcrvSide { fsdLeft, fsdTop, fsdRight, fsdBottom };
enum TcrvOrigin { forLeftTop, forRightBottom };
enum TcrvHComponentAlign {
  haNoChange, haLeft, haCenters, haRight, haSpaceEqually, haCenterWindow, haClose
};
enum TcrvVComponentAlign {
  vaNoChange, vaTops, vaCenters, vaBottoms, vaSpaceEqually, vaCenterWindow, vaClose
};
enum TcrvCheckKind { fckCheckBoxes, fckRadioButtons };

// Each declaration here has its VCL_ENUM counterpart in KxcTypes.cpp; a new enumeration needs
// both.
VCL_DECLARE_ENUM(TcrvItemsDrawStyle)
VCL_DECLARE_ENUM(TcrvWallpaperOption)
VCL_DECLARE_ENUM(TcrvDrawState)
VCL_DECLARE_ENUM(TcrvVertAlign)
VCL_DECLARE_ENUM(TcrvHorAlign)
VCL_DECLARE_ENUM(TcrvSizingDir)
VCL_DECLARE_ENUM(TcrvScalingDir)
VCL_DECLARE_ENUM(TcrvTextStyle)
VCL_DECLARE_ENUM(TcrvAutoTransparentColor)
VCL_DECLARE_ENUM(TcrvGradientDir)
VCL_DECLARE_ENUM(TcrvLinesDir)
VCL_DECLARE_ENUM(TThreeDGradientType)
VCL_DECLARE_ENUM(TcrvLabelDir)
VCL_DECLARE_ENUM(TcrvAlignment)
VCL_DECLARE_ENUM(TcrvGlyphKind)
VCL_DECLARE_ENUM(TcrvFileType)
VCL_DECLARE_ENUM(TcrvLabelOption)
VCL_DECLARE_ENUM(TcrvStaticTextOption)
VCL_DECLARE_ENUM(TcrvCheckBoxOption)
VCL_DECLARE_ENUM(TcrvGroupBoxOption)
VCL_DECLARE_ENUM(TcrvListBoxOption)
VCL_DECLARE_ENUM(TcrvProgressOption)
VCL_DECLARE_ENUM(TcrvTabOption)
VCL_DECLARE_ENUM(TcrvTreeViewOption)
VCL_DECLARE_ENUM(TFocusControlMethod)
VCL_DECLARE_ENUM(TcrvBoxStyle)
VCL_DECLARE_ENUM(TcrvSide)
VCL_DECLARE_ENUM(TcrvOrigin)
VCL_DECLARE_ENUM(TcrvHComponentAlign)
VCL_DECLARE_ENUM(TcrvVComponentAlign)
VCL_DECLARE_ENUM(TcrvCheckKind)

using TcrvLabelOptions = Set<TcrvLabelOption>;
using TcrvStaticTextOptions = Set<TcrvStaticTextOption>;
using TcrvCheckBoxOptions = Set<TcrvCheckBoxOption>;
using TcrvGroupBoxOptions = Set<TcrvGroupBoxOption>;
using TcrvListBoxOptions = Set<TcrvListBoxOption>;
using TcrvProgressOptions = Set<TcrvProgressOption>;
using TcrvTabOptions = Set<TcrvTabOption>;
using TcrvTreeViewOptions = Set<TcrvTreeViewOption>;
using TcrvSides = Set<TcrvSide>;
// The set declarations come after the aliases they name, which in turn need the enumerations
// above.
VCL_DECLARE_SET(TcrvLabelOptions)
VCL_DECLARE_SET(TcrvStaticTextOptions)
VCL_DECLARE_SET(TcrvCheckBoxOptions)
VCL_DECLARE_SET(TcrvGroupBoxOptions)
VCL_DECLARE_SET(TcrvListBoxOptions)
VCL_DECLARE_SET(TcrvProgressOptions)
VCL_DECLARE_SET(TcrvTabOptions)
VCL_DECLARE_SET(TcrvTreeViewOptions)
VCL_DECLARE_SET(TcrvSides)

inline const TcrvSides crvAllSides{fsdLeft, fsdTop, fsdRight, fsdBottom};

// Lets an owner override the colour of item Index.
using TcrvOnGetItemColorEvent = TEvent<void(TObject* Sender, Integer Index, TColor& Color)>;

// The family's one global record, zero at start.
struct TcrvGlobalData {
  // No gradient of the family is painted while set.
  bool GradientsOff = false;
  // The 3D colour set bevels use; set and cleared by the colour sets.
  TKxc3DLocalColors* Active3DColors = nullptr;
};
extern TcrvGlobalData crvGlobalData;

// Makes the protected painting operations of any windowed control callable;
// both run the framework's own behaviour.
class TKxcPublicWinControl : public TWinControl {
 public:
  // C++ lets a derived class name a protected base member only through itself, so the pointer is
  // formed from TKxcPublicWinControl. Its type still belongs to TWinControl, so it can be applied
  // to a control of another class, and a virtual member would still dispatch to that class.
  // Control is not checked, so callers pass a non-null one.
  static void PaintWindowOf(TWinControl* Control, HDC DC) {
    void (TWinControl::*Paint)(HDC) = &TKxcPublicWinControl::PaintWindow;
    (Control->*Paint)(DC);
  }
  static void RecreateWndOf(TWinControl* Control) { Control->RecreateWnd(); }
};

}  // namespace kx
