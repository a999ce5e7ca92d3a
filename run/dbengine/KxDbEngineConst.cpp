/*
 * Supplies the message texts, captions and value names that the database engine tools share, each
 * defined once as a constant string.
 */
#include "KxDbEngineConst.h"

namespace kx {

// A namespace-scope const is private to its source file unless it was declared extern before; the
// included header does that, so a string added here without a declaration there could not be
// linked from other files.
const String RsRetryLogin = "Do you want to try to connect again?";
const String RsELocalDatabase = "This operation is not allowed on a local database";
const String RsETableNotOpen = "The table must be open";
const String RsETableNotOpenExclusively = "The table must be open exclusively";
const String RsETableNotInExclusiveMode = "The table must be open in exclusive mode";
const String RsENoParadoxDBaseTable = "The table is neither a Paradox nor a dBASE table";
const String RsEInvalidReferenceDescriptor = "Invalid reference descriptor \"%s\"";
const String RsETempTableExists =
    "The key table \"%s\" exists in the destination database; the move does not replace it";
const String RsEBadTerm = "Bad term";
const String RsEQueryThreadMode = "The dataset %s cannot run in this mode";
const String RsEScriptErrorAtLine = "Error at line %d";

const String RsECaptureFilter = "This operation is not allowed while the filter captures values";
const String RsENotCaptureFilter = "The filter is not capturing values";

const String RsLastLoginUserName = "LastUser";
const String RsSelectDatabase = "SelectDatabase";
const String RsLastAliasName = "LastAlias";
const String RsDatabaseName = "Database: %s";
const String RsEInvalidUserName = "The user name or the password is not valid.";
const String RsELoginServerNotNamed = "The server \"%s\" is not one this application logs in to.";
// The arguments go in the order field name, length found, length needed: "PWD", 20 and 60 give
// "The password field PWD holds 20 characters, too few for a password hash (60)."
const String RsEPasswordFieldTooShort = "The password field %s holds %d characters, too few for a password hash (%d).";
const String RsDBExceptCaption = "Database Engine Error";
const String RsBDEErrorLabel = "Engine error code:";
const String RsServerErrorLabel = "Server error code:";
// In VCL captions the ampersand marks the shortcut letter. Both Details captions below keep D, so
// the key stays the same when the caption changes.
const String RsDbeNextButtonCaption = "&Next >";
const String RsDbePrevButtonCaption = "< &Back";
const String RsDetailsLeftCaption = "<< &Details";
const String RsDetailsRightCaption = "&Details >>";
const String RsDbeOKButton = "OK";
const String RsDbeCancelButton = "Cancel";

}  // namespace kx
