/*
 * Defines the message texts and registers the exception class of these components.
 */
#include "KxAppFormConst.h"

namespace kx {

const String RsELinkCircularRef = "A form cannot be embedded in itself";
const String RsEFormLinkSingleInstanceOnly = "A form can carry only one embedded-form link";

VCL_CLASS(EKxAppFormError, EQuillException)

}  // namespace kx
