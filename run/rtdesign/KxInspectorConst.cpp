/*
 * Defines the inspector's message texts, some shown in place of a value and others carried by
 * exceptions. The header must stay included: a namespace-level const is private to its source file
 * unless an extern declaration comes first.
 */
#include "KxInspectorConst.h"

namespace kx {

const String RsKxInspItemUnInitialized = "(uninitialized)";
const String RsKxInspItemNoValue = "(no value)";
const String RsKxInspItemUnassigned = "(unassigned)";
// The trailing space matters, as the exception's class name is appended directly.
const String RsKxInspItemValueException = "Exception ";
const String RsEKxInspItemHasParent = "The item already has a parent";
const String RsEInspectorInternalError = "Inspector internal error: another data object is registered for this value";
const String RsEKxInspDataNotInit = "The data object is not initialized";
const String RsEKxInspDataNotAssigned = "The value is not assigned";
const String RsEKxInspDataNoValue = "The data object has no value";
// Takes one argument, the type word an accessor passes, such as "Float" or "set".
const String RsEKxInspDataNoAccessAs = "The value cannot be accessed as %s";
const String RsEKxInspDataStrTooLong = "The text is too long";
// Raised by SetBytes when a set needs more than 32 bytes or has no usable size.
const String RsEKxInspDataSetTooLarge = "The set type has members outside 256 consecutive ordinals";
const String RsEKxAssertPropInfo = "No property information given";
// The order is fixed: property name first, class name second.
const String RsEKxInspDataForeignProp = "The property %s does not belong to the class %s";
const String RsEKxAssertClassInfo = "The class has no type information";
const String RsEKxAssertDataParent = "No set data given";
const String RsEKxAssertParent = "No parent item given";

}  // namespace kx

namespace kx {
const String RsEKxInspPaintNotActive = "The painter is not the inspector's active painter";
const String RsEKxInspReleaseNoWindow = "The inspector has no window to queue its release to";
const String RsEKxInspPaintOnlyUsedOnce = "A painter can serve only one inspector";
const String RsEKxAssertSetTopIndex = "No band starts at or before the top row";
const String RsKxInspCategoryTest = "Test category for Inspector";
const String RsEKxInspItemReadOnly = "The value is read-only";
}  // namespace kx
