/*
 * Defines the message texts and the two Boolean words that the client's units share. Some texts
 * are complete, while others hold a %s or %d that the raising code fills through Format, so a
 * placeholder's kind and number must stay in step with the arguments passed there. Including the
 * header matters: its extern declarations give these const objects external linkage. Static
 * initialisers in other source files must not read them, as the order of initialisation between
 * files is not fixed.
 */
#include "KxOspreyConst.h"

namespace kx {

const String sOspreyTrue = "True";
const String sOspreyFalse = "False";
// Raised by TOspreyBaseLibrary::Load when the library opened but at least one entry point was not
// found in it.
const String EOsprey_INVALIDEIBVERSION = "Incorrect Database Server version, check compiler options.";
// Covers two cases in Load: a name refused before the loader is asked, and a load that failed. The
// placeholder takes the library name.
const String EOsprey_CANTLOADLIB = "Can't load library: %s.";
const String EOsprey_DBHANDLEALLREADYSET = "Database handle already assigned, first disconnect database.";
const String EOsprey_TRANSACTIONNOTDEF = "Transaction not assigned.";
const String EOsprey_DATABASENOTDEF = "Database not assigned.";
const String EOsprey_QUERYNOTOPEN = "Query not open.";
const String EOsprey_CASTERROR = "Cast error.";
// GetFieldData raises this for a column type it has no conversion for.
const String EOsprey_UNEXPECTEDERROR = "Unexpected error.";
const String EOsprey_FIELDNUMNOTFOUND = "Field num: %d not found.";
const String EOsprey_FIELDSTRNOTFOUND = "Field \"%s\" not found.";
const String EOsprey_PARAMSTRNOTFOUND = "Parameter \"%s\" not found.";
const String EOsprey_BLOBFIELDNOTFOUND = "Blob field num: %d not found.";
const String EOsprey_FETCHBLOBNOTSET = "FetchBlob property must be set to use this method.";
const String EOsprey_INDEXERROR = "Index out of bound (%d)";
const String EOsprey_SIZENAME = "Size name too big (%s)";
const String EOsprey_MUSTBEPREPARED = "The query must be prepared first.";
const String EOsprey_MUSTBEOPEN = "The query must be opened first.";
const String EOsprey_EXPLICITTRANS = "Transaction must be started explicitly.";
const String EOsprey_EXCEPTIONNOTFOUND = "Exception name %s, not found.";
const String EOsprey_EXPTIONREGISTERED = "Exception: %d already registered";
const String EOsprey_NOAUTOSTOP = "Transaction must be closed explicitly.";
const String EOsprey_NOGENERATOR = "Generator %s not found.";
const String EOsprey_NOFIELD = "Field not found.";
const String EOsprey_TABLESTRNOTFOUND = "Table \"%s\" not found.";
const String EOsprey_DOMAINSTRNOTFOUND = "Domain %s not found.";
const String EOsprey_PROCSTRNOTFOUND = "Procedure %s not found.";
const String EOsprey_CACHEDFETCHNOTSET = "CachedFetch property not set to True.";
const String EOsprey_PARSESQLDIALECT = "Parse error: SET SQL DIALECT";
const String EOsprey_PARSESETNAMES = "Parse error: SET NAMES";
const String EOsprey_BADAUTODLL = "\"SET AUTODDL\" must be \"ON\" or \"OFF\"";
const String EOsprey_CHARSETNOTFOUND = "CharacterSet %s not found.";
// GetFieldData raises this for a numeric column whose storage is neither a double nor one of the
// integer types it scales.
const String EOsprey_UNEXPECTEDCASTERROR = "Unexpected cast error.";
const String EKxOsprey_CantConnect = "Can't connect to server.";
const String EKxOsprey_ClassNotFound = "Class not found.";
const String EKxOsprey_DataType = "Data type error.";
const String EOsprey_DPBUNKNOWN = "Unknown database parameter: %s.";
const String EOsprey_DPBVALUE = "Invalid value for database parameter %s.";
const String EOsprey_DPBTOOLONG = "Value of database parameter %s is longer than 255 bytes.";
const String EOsprey_NOTLOADED = "The client library is not loaded.";
const String EOsprey_INFOITEMMISSING = "The client library's reply lacks item %d.";
// 32767 is the largest value of the signed 16-bit counts sqln and sqld in XSQLDA.
const String EOsprey_TOOMANYPARAMS = "A statement holds at most 32767 parameters.";
const String EOsprey_VALUETOOLONG = "Value too long for a parameter (%d bytes).";
const String EOsprey_UNCLOSEDCOMMENT = "Unclosed comment in the SQL text at character %d.";

}  // namespace kx
