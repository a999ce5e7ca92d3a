// Message texts of the HMI controls.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

// The extern keeps one shared definition of each text. Without it, these const objects would be
// private to each including unit and would lack their values.
extern const String RsEDuplicateDigitClass;
extern const String RsEInvalidClass;
extern const String RsEInvalidMappingFile;
extern const String RsEPropertyOutOfRange;
extern const String RsSelectCharacter;
extern const String RsSpecifyANewCharacter;
extern const String RsTheCurrentCharacterHasBeenModifiedA;
extern const String RsTheCurrentMappingHasBeenModifiedSav;
extern const String RsSegmentedLEDDisplayMappingFilessdms;

}  // namespace kx
