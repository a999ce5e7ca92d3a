/*
 * Defines the message texts and captions that the rest of the family reads through the extern
 * declarations in its header. Including that header gives these const objects external linkage;
 * without it each would be private to this file and other units would fail to link. Initialisers
 * of globals in other units should not read them, since the order of initialisation across units
 * is not fixed.
 */
#include "KxcConst.h"

namespace kx {

const String RsEExpressionStringIsEmpty = "Expression string is empty";
const String RsERightBracketsNotFound = "Right bracket not found";
const String RsERightBracketHavntALeftOnePosd = "Right bracket at position %d has no left one";
const String RsEDivideBy = "Division by zero";
const String RsEDuplicateSignsAtPos = "Duplicate signs at position %d";
const String RsEInvalidCharacterAtPosd = "Invalid character at position %d";
const String RsEExpressionTooDeepAtPosd = "Brackets or signs nested too deep at position %d";
const String RsEExpressionOutOfRangeAtPosd = "Value out of range at position %d";
const String RsEOnlyOneInstanceOfTKxc3DLocalColors = "Only one instance of TKxc3DLocalColors is allowed on an owner";
// The class named in the text fills the first %s and the expected class the second, so the
// argument order matters.
const String RsEComponentTextClassMismatch = "Component text describes %s, not %s";
const String RsECannotTypeCharacter = "No key types the character %s";
const String RsYes = "Yes";
const String RsNo = "No";

// Reports, exports and the XML serializer.
const String RsErrorReadingComponent = "Error reading a report box";
const String RsErrorText = "Error";
const String RsOLELinkedObjectNotFound = "The linked picture was not found";
const String RsEDataSetIsUnassigned = "The dataset is not assigned";
const String RsEExcelNotAvailable = "No spreadsheet application is available";
const String RsENoExportFileName = "No file name is given for the export";
const String RsOpenXMLTagNotFound = "The opening tag <%s> was not found";
const String RsCloseXMLTagNotFound = "The closing tag </%s> was not found";
const String RsUnknownProperty = "%s names no published property";

}  // namespace kx
