/*
 * Defines the error text used for a rejected graphic signature.
 */
#include "KxDBFieldCtrlsConst.h"

namespace kx {

const String RsEBadGraphicSignature =
    "Invalid graphic signature: the pattern must not be empty, the offset not negative and the class given";

}  // namespace kx
