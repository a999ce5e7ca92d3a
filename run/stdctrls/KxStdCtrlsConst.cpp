/*
 * Defines the message templates of the controls; the %s places are filled when formatted.
 */
#include "KxStdCtrlsConst.h"

namespace kx {

const String RsEInvalidDate = "'%s' is not a valid date";
const String RsENoDateDay = "'%s' cannot be entered: the edit keeps that day for \"no date\"";
const String RsEOutOfRange = "Value must be between %s and %s";

}  // namespace kx
