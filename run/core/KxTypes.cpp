/*
 * Defines the enumeration information behind the published AboutQuill property.
 */
#include "KxTypes.h"

#include "TypInfo.h"

namespace kx {

VCL_ENUM(TQuillAboutInfo, qaiAbout)

}  // namespace kx
