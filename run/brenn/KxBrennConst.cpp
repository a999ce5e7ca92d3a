#include "KxBrennConst.h"

namespace kx {

const String RsESourceBitmapTooSmall = "Source bitmap too small";
const String RsEBrennZeroSize = "the bitmap must be at least one pixel wide and high";
const String RsEBrennZeroAmount = "must not be 0";
const String RsEBrennNot24Bit = "the bitmaps must be 24-bit";
const String RsEBrennNoBitmap = "no bitmap given";

const String RsEBrennDrawRange = "%s cannot be %d: it takes %d or more";
const String RsEBrennDrawMax = "%s cannot be %d: it takes at most %d";
const String RsImageMustBeSquare = "The picture must be square";
const String RsSumOfRadiTolarge = "The sum of both radii is too large for the picture";
const String RsBothRadiMustBeGr = "Both radii must be at least %d pixels";
const String RsPainterQuickBackdrops = "Painter quick backdrops";
const String RsEnterName = "Name of the backdrop:";
const String RsNoItemSelected = "No backdrop is selected";
const String RsErrorInPresets = "The backdrop preset is not valid";
const String RsEditStickerCaption = "Edit the note";

const String RsEXMLSyntax = "XML error: %s at line %d, column %d";
const String RsEXMLTooDeep = "XML elements are nested deeper than %d levels";
const String RsEXMLBadName = "\"%s\" cannot be written as an XML name";
const String RsEXMLBadText = "The text of element \"%s\" holds characters XML cannot hold";
const String RsEXMLDuplicateAttribute = "Attribute \"%s\" is given twice in element \"%s\"";
const String RsEXMLEmptyPathStep = "The name path \"%s\" has an empty step";

const String RsEBadTokenState = "Formula parser reached an invalid state";
const String RsEInvalidReduction = "Formula parser applied an invalid rule";

VCL_CLASS(EKxPaintFXError, EQuillException)

}  // namespace kx
