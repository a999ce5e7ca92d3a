/*
 * Defines the message texts that the header declares. Texts with %d or %s are format strings, so a
 * caller has to pass one argument of that kind; the rest take none.
 */
#include "KxValidatorsConst.h"

namespace kx {

const String RsEInvalidIndexd = "Invalid validator index: %d";
const String RsEInsertNilValidator = "Cannot insert a nil validator";
const String RsERemoveNilValidator = "Cannot remove a nil validator";
const String RsEValidatorNotChild = "The validator does not belong to this container";
// Replacing %s here means changing the callers' argument too, because format and arguments are
// matched at run time.
const String RsENotAValidationSummary = "%s does not implement IKxValidationSummary";
const String RsENotAnErrorIndicator = "%s does not implement IKxErrorIndicator";
const String RsEControlNotFoundInGetError = "Control not found in GetError";
const String RsEControlNotFoundInGetImageAlignment = "Control not found in GetImageAlignment";
const String RsEControlNotFoundInGetImagePadding = "Control not found in GetImagePadding";
const String RsEUnableToAddControlInSetError = "Unable to add the control in SetError";
const String RsEUnableToAddControlInSetImageAlignme = "Unable to add the control in SetImageAlignment";
const String RsEUnableToAddControlInSetImagePadding = "Unable to add the control in SetImagePadding";

}  // namespace kx
