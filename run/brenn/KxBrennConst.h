// Message texts of the Brenn graphics.
#pragma once

#include "KxTypes.h"

namespace kx {

extern const String RsESourceBitmapTooSmall;
extern const String RsEBrennZeroSize;    // "... must be at least one pixel wide and high"
extern const String RsEBrennZeroAmount;  // "... must not be 0"
extern const String RsEBrennNot24Bit;    // "... must be 24-bit"
extern const String RsEBrennNoBitmap;    // "no bitmap given"

// The paint image control and its tool windows.
extern const String RsEBrennDrawRange;   // %s property, %d value, %d lowest allowed
extern const String RsEBrennDrawMax;     // %s property, %d value, %d highest allowed
extern const String RsImageMustBeSquare;
extern const String RsSumOfRadiTolarge;
extern const String RsBothRadiMustBeGr;  // %d the smallest radius
extern const String RsPainterQuickBackdrops;
extern const String RsEnterName;
extern const String RsNoItemSelected;
extern const String RsErrorInPresets;
// The sticky note.
extern const String RsEditStickerCaption;

// The XML object model: %s the reader's message, %d line and column.
extern const String RsEXMLSyntax;
extern const String RsEXMLTooDeep;            // %d the deepest level allowed
extern const String RsEXMLBadName;            // %s the name
extern const String RsEXMLBadText;            // %s the element's name
extern const String RsEXMLDuplicateAttribute; // %s the attribute, %s the element
extern const String RsEXMLEmptyPathStep;      // %s the path

// The formula parser's internal errors (states and rules it never reaches).
extern const String RsEBadTokenState;
extern const String RsEInvalidReduction;

// Raised by the effects when an argument would make them divide by zero or
// run outside their bitmaps; nothing has been changed when it is raised.
VCL_DECLARE_EXCEPTION(EKxPaintFXError, EQuillException)

}  // namespace kx
