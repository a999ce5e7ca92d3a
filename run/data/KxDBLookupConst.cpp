/*
 * Defines the message texts as shared String constants, some with %s placeholders that the caller
 * fills in. Constants at namespace scope are local to their source unless declared extern
 * beforehand, so the include has to stay above them.
 */
#include "KxDBLookupConst.h"

namespace kx {

const String RsEInvalidFormatNotAllowed = "Invalid format: % not allowed at the end";
// The doubled percent sign survives formatting as a single one, and only the last %s takes an
// argument: with %d the text ends in "only %s allowed, not %d".
const String RsEInvalidFormatsNotAllowed = "Invalid format: only %%s allowed, not %s";

const String RsEDataSetNotActive = "Dataset is not active";
const String RsMasterFieldError = "\"MasterField\" must be a string or integer field";
const String RsDetailFieldError = "\"DetailField\" must be a string or integer field";
const String RsItemFieldError = "\"ItemField\" must be a string, date or number field";
const String RsIconFieldError = "\"IconField\" must be an integer field";
const String RsMasterFieldEmpty = "\"MasterField\" property must be filled";
const String RsDetailFieldEmpty = "\"DetailField\" property must be filled";
const String RsItemFieldEmpty = "\"ItemField\" property must be filled";
const String RsEErrorValueForDetailValue = "Error value for DetailValue";
const String RsEInternalError = "Internal error";
const String RsEMoveToModeError = "Invalid move mode for a data tree node";
const String RsEMoveIntoOwnSubtree = "A node cannot be moved below itself";
const String RsEMoveForeignNode = "Only a node of this tree can be moved in it";
const String RsDeleteNode = "Delete %s?";
const String RsDeleteNode2 = "Delete %s (with all its children)?";

}  // namespace kx
