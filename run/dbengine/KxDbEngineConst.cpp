#include "KxDbEngineConst.h"

namespace kx {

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

}  // namespace kx
