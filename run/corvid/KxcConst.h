// Message texts of the Corvid family. Texts holding %d take the position
// in the expression through Format.
#pragma once

#include "SysUtils.h"

namespace kx {
using namespace vcl;

extern const String RsEExpressionStringIsEmpty;
extern const String RsERightBracketsNotFound;
extern const String RsERightBracketHavntALeftOnePosd;
extern const String RsEDivideBy;
extern const String RsEDuplicateSignsAtPos;
extern const String RsEInvalidCharacterAtPosd;
extern const String RsEExpressionTooDeepAtPosd;
extern const String RsEExpressionOutOfRangeAtPosd;
extern const String RsEOnlyOneInstanceOfTKxc3DLocalColors;
extern const String RsEComponentTextClassMismatch;
extern const String RsECannotTypeCharacter;
// Captions of the answer list's buttons.
extern const String RsYes;
extern const String RsNo;

// Reports, exports and the XML serializer.
extern const String RsErrorReadingComponent;
extern const String RsErrorText;
extern const String RsOLELinkedObjectNotFound;
extern const String RsEDataSetIsUnassigned;
extern const String RsEExcelNotAvailable;
extern const String RsENoExportFileName;
extern const String RsOpenXMLTagNotFound;
extern const String RsCloseXMLTagNotFound;
extern const String RsUnknownProperty;

}  // namespace kx
