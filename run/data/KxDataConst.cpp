#include "KxDataConst.h"

namespace kx {

const String RsEInvalidHexLiteral = "Invalid hexadecimal literal";
const String RsETokenTooLong = "Token longer than %d characters: %s";

const String RsECsvErrFormat = "%s: %s";
const String RsECsvErrFormat2 = "%s: %s %d";
const String RsECsvStringTooLong = "CSV line too long (more than 2046 characters): %s...";
const String RsECsvRowTooLong = "The row would be longer than %d characters";
const String RsEInternalLimit = "CSV row over the internal limit of %d columns or 2048 characters";
const String RsECsvNoRecord = "No such row: %d";
const String RsErrorRowItem = "<ERROR>";
const String RsEFieldDefinitionError = "The field definition is empty";
const String RsEInvalidFieldTypeCharacter = "Invalid field type character: %s";
const String RsEUnexpectedError = "A field definition item has no name";

const String RsEInvalidTableName = "Table name (file name) not set";
const String RsETableNameNotSet = "Table name (file name) not set";
const String RsEInvalidCsvKeyDef = "Invalid key definition: it must name 1 to %d columns";
const String RsEInternalErrorParsingCsvKeyDef = "The key definition contains an empty name";
const String RsEContainsField = "The key definition names \"%s\", which is no column";
const String RsEErrorProcessingFirstLine = "Empty column name in the header line";
const String RsEFieldInFileButNotInDefinition = "Column \"%s\" is in the file but not in the field definition";
const String RsEFieldNotFound = "Column \"%s\" not found";
const String RsEUnableToLocateCSVFileInfo = "No column information for field \"%s\"";
const String RsEPhysicalLocationOfCSVField = "The position of column \"%s\" in the file is unknown";
const String RsEFieldTypeNotHandled = "Field type not handled";
const String RsETimeTConvError = "Date or time field of a kind that cannot be converted";
const String RsEGetMode = "Invalid record fetch mode";
const String RsEProblemReadingRow = "Problem reading row %d %s";
const String RsENoRecord = "No current record";
const String RsEInsertBlocked = "Inserting rows is blocked";
const String RsECannotInsertNewRow = "Cannot insert a new row: inserting is blocked";
const String RsEPostingHasBeenBlocked = "Posting has been blocked";
const String RsECannotPost = "Cannot post: the dataset is not in edit or insert mode";
const String RsEKeyNotUnique = "Key is not unique";
const String RsEDataSetNotOpen = "The dataset is not open";
const String RsECsvInvalidSeparatorFmt = "Invalid separator character: %s";
const String RsESortFailedCommaSeparated = "Sort failed: the field list is empty";
const String RsESortFailedFieldNames = "Sort failed: the field list contains an empty name";
const String RsESortFailedInvalidFieldNameInList = "Sort failed: \"%s\" is no column";
const String RsESortFailedTooManyFieldNames = "Sort failed: the list names more than %d fields";
const String RsENoFieldNamesMatch = "No field of \"%s\" matches a field of this dataset";
const String RsECsvFileNotFound = "File not found";
const String RsECsvMustBeClosed = "The dataset must be closed";
const String RsECsvFieldDefMustBeEmpty = "The field definition must be empty";
const String RsECsvNeedsTwoColumns = "The table must have at least two columns";
const String RsECsvNoFilterFunction = "No filter function given";
const String RsECsvWriteError = "Cannot write the file \"%s\": %s";
const String RsECsvLineBreakNeedsBackslash =
    "The value of field \"%s\" holds a line break, which the file keeps only with EnquoteBackslash on";

const String RsEMemNoRecords = "No data found";
const String RsEInsertError = "Error inserting a record into the source dataset";
const String RsEUpdateError = "Error updating a record of the source dataset";
const String RsERecordDuplicate = "The record's key already exists in the source dataset";
const String RsERecordInexistent = "The record's key no longer exists in the source dataset";
const String RsEDeleteError = "Error deleting a record of the source dataset";

}  // namespace kx
