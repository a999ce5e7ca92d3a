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
const String RsEComponentTextClassMismatch = "Component text describes %s, not %s";
const String RsECannotTypeCharacter = "No key types the character %s";
const String RsYes = "Yes";
const String RsNo = "No";

}  // namespace kx
