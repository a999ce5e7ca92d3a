/*
 * Defines the captions, labels and message templates that the database actions and their engines
 * show. Texts with a % placeholder are templates for Format.
 */
#include "KxDBActionsConst.h"

namespace kx {

// RegisterEngine fills %s with the rejected class's name, or with "nil" when it got no class.
const String RsEDBActionEngineClass = "%s is not a database action engine class";

const String RsDBPosCurrentPosition = "Current Position:";
const String RsDBPosNewPosition = "New Position:";
const String RsDBPosMovementType = "Movement Type";
const String RsDBPosAbsolute = "Absolute";
const String RsDBPosForward = "Forward";
const String RsDBPosBackward = "Backward";
const String RsDBPosPercental = "Percentage";
const String RsDBPosDialogCaption = "Go to Position";

const String SModifyAllCaption = "Modify all selected records";
// The ampersand makes M the button's access key and isn't drawn itself.
const String SModifyAllOkButton = "&Modify";
const String SModifyAllModifyField = "Field to modify:";
const String SModifyAllClearFieldValues = "Clear the values";
const String SModifyAllChangeTo = "Change to:";
const String SModifyAllOnlyIfNull = "Only empty values";
const String SModifyAllRowsChanged = "%d row(s) changed.";

const String SShowSQLStatementCaption = "SQL statement";
const String SSQLStatementClipboardButton = "&Copy to clipboard";

}  // namespace kx
