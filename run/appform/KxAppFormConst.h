// Messages and the exception class of the application and form components.
#pragma once

#include "KxTypes.h"

namespace kx {

VCL_DECLARE_EXCEPTION(EKxAppFormError, EQuillException)

extern const String RsELinkCircularRef;
extern const String RsEFormLinkSingleInstanceOnly;

}  // namespace kx
