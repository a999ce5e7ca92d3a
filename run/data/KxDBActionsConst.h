// Texts of the database actions and their engines.
#pragma once

#include "System.h"

namespace kx {

using vcl::String;

extern const String RsEDBActionEngineClass;

extern const String RsDBPosCurrentPosition;
extern const String RsDBPosNewPosition;
extern const String RsDBPosMovementType;
extern const String RsDBPosAbsolute;
extern const String RsDBPosForward;
extern const String RsDBPosBackward;
extern const String RsDBPosPercental;
extern const String RsDBPosDialogCaption;

extern const String SModifyAllCaption;
extern const String SModifyAllOkButton;
extern const String SModifyAllModifyField;
extern const String SModifyAllClearFieldValues;
extern const String SModifyAllChangeTo;
extern const String SModifyAllOnlyIfNull;
// Told to the user after the rows were changed (%d: their number).
extern const String SModifyAllRowsChanged;

extern const String SShowSQLStatementCaption;
extern const String SSQLStatementClipboardButton;

}  // namespace kx
