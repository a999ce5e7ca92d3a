/*
 * Defines the texts once for the whole program; the header's extern declarations give these
 * constants external linkage, which a const at namespace level would not have otherwise.
 */
#include "KxDBControlsConst.h"

namespace kx {

const String RsEDateOutOfRange = "%s is not a valid date: it must lie between %s and %s";
const String RsEDateOutOfMin = "%s is not a valid date: it must not lie before %s";
const String RsEDateOutOfMax = "%s is not a valid date: it must not lie after %s";

const String RsInactiveData = "Closed";
const String RsBrowseData = "Browse";
const String RsEditData = "Edit";
const String RsInsertData = "Insert";
const String RsSetKeyData = "Search";
const String RsCalcFieldsData = "Calculate";

}  // namespace kx
