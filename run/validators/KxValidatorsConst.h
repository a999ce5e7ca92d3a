// Message texts of the validators and the error indicator.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

// A const object at namespace scope has internal linkage by default in C++. These extern
// declarations, which the defining file sees through its include, give the texts external linkage
// so that other units can link to them.
extern const String RsEInvalidIndexd;
extern const String RsEInsertNilValidator;
extern const String RsERemoveNilValidator;
extern const String RsEValidatorNotChild;
extern const String RsENotAValidationSummary;
extern const String RsENotAnErrorIndicator;
extern const String RsEControlNotFoundInGetError;
extern const String RsEControlNotFoundInGetImageAlignment;
extern const String RsEControlNotFoundInGetImagePadding;
extern const String RsEUnableToAddControlInSetError;
extern const String RsEUnableToAddControlInSetImageAlignme;
extern const String RsEUnableToAddControlInSetImagePadding;

}  // namespace kx
