// Message texts of the dataset routines (KxDBUtils). Texts with %s
// placeholders go through Format.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

// Asked before a modified record is left.
extern const String RsConfirmSave;
// SQL condition builders refusing what they cannot write safely.
extern const String RsESQLEmptyFieldName;
extern const String RsESQLNotANumber;    // the value, the field name
extern const String RsESQLNotABoolean;   // the value, the field name
extern const String RsESQLBadOperator;   // the operator
extern const String RsESQLBadNumber;     // the field name

}  // namespace kx
