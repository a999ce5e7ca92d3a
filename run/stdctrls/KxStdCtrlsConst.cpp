#include "KxStdCtrlsConst.h"

namespace kx {

const String RsEInvalidDate = "'%s' is not a valid date";
const String RsEOutOfRange = "Value must be between %s and %s";

}  // namespace kx
