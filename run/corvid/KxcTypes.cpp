// Type information of the family's enumerations and sets, and the global record.
#include "KxcTypes.h"

namespace kx {

// Holds the single instance of the family's shared record and registers the header's enumerations
// and option sets with the framework through its macros. The record's initialisers are constants,
// so it is ready before any dynamic initialisation of static objects runs. From then on the
// drawing code reads it directly: DrawBoxEx, for one, takes its bevel colours from Active3DColors
// when that is set and from the system colours when it is null. The enumerations come first, and
// the sets follow, each built on one of them.
TcrvGlobalData crvGlobalData;

// Each list repeats the enumerators of the header's declaration in the same order. The two are
// written out separately, so adding, renaming or moving an enumerator there needs the same edit
// here. Order counts because the enumerators have no explicit values: fboWordWrap is the fifteenth
// name of its list and therefore has the value 14, and a name inserted before it would shift it to
// 15.
VCL_ENUM(TcrvItemsDrawStyle, idsNone, idsRecessed, idsRaised)
VCL_ENUM(TcrvWallpaperOption, fwoNone, fwoStretch, fwoPropStretch, fwoTile)
VCL_ENUM(TcrvDrawState, fdsDefault, fdsDisabled, fdsDelicate)
VCL_ENUM(TcrvVertAlign, fvaTop, fvaCenter, fvaBottom)
VCL_ENUM(TcrvHorAlign, fhaLeft, fhaCenter, fhaRight)
VCL_ENUM(TcrvSizingDir, fsdIncrease, fsdDecrease)
VCL_ENUM(TcrvScalingDir, fsdRaising, fsdRecessing)
VCL_ENUM(TcrvTextStyle, fstNone, fstRaised, fstRecessed, fstPushed, fstShadow, fstVolumetric)
VCL_ENUM(TcrvAutoTransparentColor, ftcUser, ftcLeftTopPixel, ftcLeftBottomPixel, ftcRightTopPixel, ftcRightBottomPixel)
VCL_ENUM(TcrvGradientDir, fgdHorizontal, fgdVertical, fgdLeftBias, fgdRightBias, fgdRectangle, fgdHorzConvergent, fgdVertConvergent)
VCL_ENUM(TcrvLinesDir, fldHorizontal, fldVertical, fldLeftBias, fldRightBias)
VCL_ENUM(TThreeDGradientType, fgtFlat, fgt3D)
VCL_ENUM(TcrvLabelDir, fldLeftRight, fldRightLeft, fldUpDown, fldDownUp)
VCL_ENUM(TcrvAlignment, ftaLeftJustify, ftaRightJustify, ftaCenter, ftaBroadwise)
VCL_ENUM(TcrvGlyphKind, fgkCustom, fgkDefault)
VCL_ENUM(TcrvFileType, fftUndefined, fftGif, fftJpeg, fftBmp)
VCL_ENUM(TcrvLabelOption, floActiveWhileControlFocused, floBufferedDraw, floDelineatedText, floIgnoreMouse, floTransparentFont)
VCL_ENUM(TcrvStaticTextOption, ftoActiveWhileControlFocused, ftoBroadwiseLastLine, ftoIgnoreMouse, ftoUnderlinedActive)
VCL_ENUM(TcrvCheckBoxOption, fcoActiveWhileControlFocused, fcoBoldChecked, fcoEnabledFocusControlWhileChecked, fcoIgnoreMouse, fcoDelineatedText, fcoFastDraw, fcoUnderlinedActive)
VCL_ENUM(TcrvGroupBoxOption, fgoCanCollapse, fgoCollapseOther, fgoFilledCaption, fgoFluentlyCollapse, fgoFluentlyExpand, fgoResizeParent, fgoHideChildrenWhenCollapsed, fgoIgnoreMouse, fgoDelineatedText, fgoBufferedDraw, fgoOneAlwaysExpanded, fgoSaveChildFocus)
VCL_ENUM(TcrvListBoxOption, fboAutoCtl3DColors, fboBufferedDraw, fboChangeGlyphColor, fboDelineatedText, fboExcludeGlyphs, fboHideText, fboHotTrack, fboHotTrackSelect, fboItemColorAsGradientFrom, fboItemColorAsGradientTo, fboMouseMoveSentensive, fboShowFocus, fboSingleGlyph, fboTransparent, fboWordWrap)
VCL_ENUM(TcrvProgressOption, fpoDelineatedText, fpoTransparent)
VCL_ENUM(TcrvTabOption, ftoAutoFontDirection, ftoExcludeGlyphs, ftoHideGlyphs, ftoInheriteTabFonts, ftoTabColorAsGradientFrom, ftoTabColorAsGradientTo, ftoWordWrap)
VCL_ENUM(TcrvTreeViewOption, ftvFlatScroll)
VCL_ENUM(TFocusControlMethod, fcmOnMouseEnter, fcmOnMouseDown, fcmOnMouseUp)
VCL_ENUM(TcrvBoxStyle, fbsFlat, fbsCtl3D, fbsStatusControl, fbsRecessed, fbsRaised, fbsRaisedFrame, fbsRecessedFrame)
VCL_ENUM(TcrvSide, fsdLeft, fsdTop, fsdRight, fsdBottom)
VCL_ENUM(TcrvOrigin, forLeftTop, forRightBottom)
VCL_ENUM(TcrvHComponentAlign, haNoChange, haLeft, haCenters, haRight, haSpaceEqually, haCenterWindow, haClose)
VCL_ENUM(TcrvVComponentAlign, vaNoChange, vaTops, vaCenters, vaBottoms, vaSpaceEqually, vaCenterWindow, vaClose)
VCL_ENUM(TcrvCheckKind, fckCheckBoxes, fckRadioButtons)

VCL_SET(TcrvLabelOptions, TcrvLabelOption)
VCL_SET(TcrvStaticTextOptions, TcrvStaticTextOption)
VCL_SET(TcrvCheckBoxOptions, TcrvCheckBoxOption)
VCL_SET(TcrvGroupBoxOptions, TcrvGroupBoxOption)
VCL_SET(TcrvListBoxOptions, TcrvListBoxOption)
VCL_SET(TcrvProgressOptions, TcrvProgressOption)
VCL_SET(TcrvTabOptions, TcrvTabOption)
VCL_SET(TcrvTreeViewOptions, TcrvTreeViewOption)
VCL_SET(TcrvSides, TcrvSide)

}  // namespace kx
