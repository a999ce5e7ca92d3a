/*
 * Defines the run-time designer's message texts; Format fills each %s from its arguments, in order
 * of appearance.
 */
#include "KxDesignConst.h"

namespace kx {

const String RsEDesignNilFmt = "%s: %s is not assigned";
const String RsEDesignCannotSelect = "Cannot select an unassigned control";
const String RsEOldestFmt = "%s: the designed container does not sit on a form";
const String RsEDesignClassRefusedFmt = "Class %s is not allowed on this design surface";

}  // namespace kx
