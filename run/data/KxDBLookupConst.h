// Messages of the lookup controls and the data tree views.
#pragma once

#include "System.h"

namespace kx {
using vcl::String;

// These are declarations only, and each constant is an object defined in a source file. Code that
// runs during the static initialisation of another source file must not use one, since it may not
// be constructed yet.
extern const String RsEInvalidFormatNotAllowed;
extern const String RsEInvalidFormatsNotAllowed;

extern const String RsEDataSetNotActive;
extern const String RsMasterFieldError;
extern const String RsDetailFieldError;
extern const String RsItemFieldError;
extern const String RsIconFieldError;
extern const String RsMasterFieldEmpty;
extern const String RsDetailFieldEmpty;
extern const String RsItemFieldEmpty;
extern const String RsEErrorValueForDetailValue;
extern const String RsEInternalError;
extern const String RsEMoveToModeError;
extern const String RsEMoveIntoOwnSubtree;
extern const String RsEMoveForeignNode;
extern const String RsDeleteNode;
extern const String RsDeleteNode2;

}  // namespace kx
