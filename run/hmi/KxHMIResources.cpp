/*
 * Defines the texts that the HMI controls show in messages, prompts and file dialogs. The header
 * has to come first: a namespace-scope const has internal linkage by default, and the extern
 * declarations there are what let other units link to these strings.
 */
#include "KxHMIResources.h"

namespace kx {

const String RsEDuplicateDigitClass = "The digit class is already registered";
const String RsEInvalidClass = "The class is not a segmented LED digit class";
const String RsEInvalidMappingFile = "The file is no character mapping of this digit class";
const String RsEPropertyOutOfRange = "%s: property value out of range";
const String RsSelectCharacter = "Select character";
const String RsSpecifyANewCharacter = "Character (or # and its code):";
const String RsTheCurrentCharacterHasBeenModifiedA =
    "The current character has been modified. Apply the changes?";
const String RsTheCurrentMappingHasBeenModifiedSav = "The current mapping has been modified. Save it?";
// Pairs of description and pattern, separated by bars.
const String RsSegmentedLEDDisplayMappingFilessdms =
    "Segmented LED display mapping files (*.sdm)|*.sdm|All files (*)|*";

}  // namespace kx
