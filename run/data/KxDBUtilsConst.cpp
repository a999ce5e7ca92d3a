/*
 * Defines the condition and save texts; the header's extern declarations give these const objects
 * external linkage.
 */
#include "KxDBUtilsConst.h"

namespace kx {

const String RsConfirmSave = "The record has been changed. Save the changes?";
const String RsESQLEmptyFieldName = "A condition needs a field name";
// With abc and AGE it ends in "cannot be compared with the field AGE".
const String RsESQLNotANumber = "'%s' is not a number and cannot be compared with the field %s";
const String RsESQLNotABoolean = "'%s' is not a Boolean value and cannot be compared with the field %s";
const String RsESQLBadOperator = "'%s' is not a comparison operator";
const String RsESQLBadNumber = "The field %s cannot be compared with a value that is not a finite number";

}  // namespace kx
