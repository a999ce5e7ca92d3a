// Messages and captions of the data-aware edits, labels, combo boxes, date
// pickers, radio panel and check box.
#pragma once

#include "System.h"

namespace kx {
using vcl::String;

extern const String RsEDateOutOfRange;  // date, minimum, maximum
extern const String RsEDateOutOfMin;    // date, minimum
extern const String RsEDateOutOfMax;    // date, maximum

// The status label's default captions, one per dataset state it names.
extern const String RsInactiveData;
extern const String RsBrowseData;
extern const String RsEditData;
extern const String RsInsertData;
extern const String RsSetKeyData;
extern const String RsCalcFieldsData;

}  // namespace kx
