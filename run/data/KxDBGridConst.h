// Message texts of the data grids, their footer and the column dialog.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

extern const String RsEKxDBGridControlPropertyNotAssigned;  // field name
extern const String RsEKxDBGridUserSortNotAssigned;
extern const String RsEKxDBGridIndexPropertyMissing;
extern const String RsEKxDBGridBadFieldKind;  // field name
extern const String RsEKxDBGridIndexMissing;  // sort text
extern const String RsKxDBGridSelectTitle;
extern const String RsKxDBGridSelectWarning;
extern const String RsKxDBGridSelectOption;
extern const String RsKxDBGridOKCaption;

}  // namespace kx
