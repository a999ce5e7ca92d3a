/*
 * Defines the message texts, captions and labels of the password, logon and parameter dialogs, the
 * fetch progress display and the CSV and memory datasets. The header has to be included here: a
 * const object at namespace scope is local to its source file unless an extern declaration comes
 * first. The texts are set up during static initialisation, so a static object in another source
 * file cannot count on finding them filled.
 */
#include "KxDataConst.h"

namespace kx {

const String RsChangePassword = "Change password";
// The ampersand makes the next letter the access key and is not displayed, so the button reads
// Change.
const String RsChangeButtonCaption = "&Change";
const String RsButtonCancelCaption = "Cancel";
const String RsOldPasswordLabel = "&Old password:";
const String RsNewPasswordLabel = "&New password:";
const String RsConfirmPasswordLabel = "&Retype the new password:";
// Concerns the old password alone; a retyped password that differs from the new one is the case of
// the next text.
const String RsOldPasswordsMismatch = "The old password is not correct.";
const String RsPasswordsMismatch = "The new password and its confirmation differ.";
// The argument is the lowest length accepted: with 8 the text says that 8 characters are enough.
const String RsPasswordLengthToShort = "The new password must have at least %d characters.";
const String RsPasswordNotAllowedCharacters = "The new password must not contain these characters: %s";
const String RsPasswordChanged = "The password has been changed.";
const String RsPasswordNotChanged = "The password has not been changed.";
// A name's place, counted from 0, is its TFieldType ordinal: String is 1, Graphic 17, FixedChar
// 23, TimeStamp 36. The runs of separators keep the places of types that are not offered, so a new
// name has to fill an empty place; inserting or removing a separator shifts the names after it.
const String RsDataTypes =
    ";String;SmallInt;Integer;Word;Boolean;Float;Currency;BCD;Date;Time;DateTime;Bytes;VarBytes;;Blob;Memo;"
    "Graphic;;;;;;FixedChar;WideString;LargeInt;;;;;;;;;;;TimeStamp;FMTBcd";
// With Form1, a dot and Query1 the title reads "Form1.Query1 parameters". The dot is an argument
// of its own, so it can be left empty together with the owner.
const String RsParamEditor = "%s%s%s parameters";
const String RsEInvalidParamFieldType = "You must select a data type for the parameter";

const String RsLogonToDatabase = "Logon to database";
const String RsBtnConnect = "&Connect";
const String RsBtnAdditional = "&Additional";
const String RsPageDefaultList = "&List";
const String RsPageByUser = "By &user";
const String RsPageByDatabase = "By &database";
const String RsPageByGroup = "By &group";
const String RsCheckBoxGroupByDatabase = "Group by database";
const String RsCheckBoxGroupByUser = "Group by user";
const String RsCheckboxSavePasswords = "&Save passwords";
const String RsBtnHintAddDefinitionToList = "Add the connection to the list";
const String RsBtnHintSelectDefinitionFromList = "Take the connection from the list";
const String RsBtnHintDeleteDefinitionFromList = "Remove the connection from the list";
const String RsUsername = "&Username";
const String RsPassword = "&Password";
const String RsDatabase = "&Database";
const String RsShortcut = "&Shortcut";
const String RsConnectAs = "Connect &as";
const String RsGroupNameUndefined = "(no group)";
const String RsConnectionListItemName = "Connection";
const String RSExportConnectionList = "&Export connection list...";
const String RSImportConnectionList = "&Import connection list...";
// Pairs of description and mask, separated by bars. The order fixes the dialog's filter index,
// which counts from 1: XML is 1, INI 2 and all files 3.
const String RsConnectionListExportImportFilter = "XML files (*.xml)|*.xml|INI files (*.ini)|*.ini|All files (*)|*";
const String RsNoConnectionEntriesFound = "No connection entries were found in the file.";
// The question offers two ways to go on instead of yes and no, so its wording has to match the two
// captions that follow.
const String RsConnectionListImportAppendOverwriteExistingEntries =
    "The connection list already has entries. Append the imported entries, or overwrite the list?";
const String RsConnectionListImportAppend = "&Append";
const String RsConnectionListImportOverwrite = "&Overwrite";

// The phase comes first and a step within it follows the colon, as in "Opening query: fetching
// rows...".
const String RsODSOpenQuery = "Opening query...";
const String RsODSOpenQueryFetchRecords = "Opening query: fetching rows...";
const String RsODSOpenQueryCancel = "Opening query: cancelling...";
const String RsODSFetchRecords = "Fetching rows...";
const String RsODSFetchRecordsCancel = "Fetching rows: cancelling...";
const String RsODSGotoLastFetchRecords = "Going to the last row: fetching rows...";
const String RsODSRefreshQuery = "Refreshing query...";
const String RsODSRefreshQueryFetchRecords = "Refreshing query: fetching rows...";
const String RsODSRefreshQueryCancel = "Refreshing query: cancelling...";
// The argument is the number of rows fetched so far.
const String RsODSRowsFetchedContinue = "%d rows have been fetched. Fetch more?";
const String RsODSContinueYes = "&Continue";
const String RsODSContinuePause = "&Pause";
const String RsODSContinueNo = "&Stop";
const String RsODSContinueAll = "&All";
// The access key is L, as C belongs to &Continue in the same group.
const String RsODSContinueClose = "C&lose";
const String RsODSOpenFetch = "Open/fetch:";
const String RsODSCurrentRecord = "Rows:";

const String RsEInvalidHexLiteral = "Invalid hexadecimal literal";
const String RsETokenTooLong = "Token longer than %d characters: %s";

const String RsECsvErrFormat = "%s: %s";
// With data.csv, "Bad row" and 12 it gives "data.csv: Bad row 12". The message is inserted as it
// stands, so a percent sign in it is not read as a placeholder.
const String RsECsvErrFormat2 = "%s: %s %d";
// The 2046 is part of the wording, so a change of the line limit has to be repeated here by hand.
const String RsECsvStringTooLong = "CSV line too long (more than 2046 characters): %s...";
const String RsECsvRowTooLong = "The row would be longer than %d characters";
const String RsEInternalLimit = "CSV row over the internal limit of %d columns or 2048 characters";
const String RsECsvNoRecord = "No such row: %d";
const String RsErrorRowItem = "<ERROR>";
const String RsEFieldDefinitionError = "The field definition is empty";
const String RsEInvalidFieldTypeCharacter = "Invalid field type character: %s";
const String RsEUnexpectedError = "A field definition item has no name";

const String RsEInvalidTableName = "Table name (file name) not set";
// Worded like RsEInvalidTableName; to keep the two alike, change both.
const String RsETableNameNotSet = "Table name (file name) not set";
// With a limit of 10 it asks for 1 to 10 columns, which fits an empty definition as well as one
// that is too long.
const String RsEInvalidCsvKeyDef = "Invalid key definition: it must name 1 to %d columns";
const String RsEInternalErrorParsingCsvKeyDef = "The key definition contains an empty name";
const String RsEContainsField = "The key definition names \"%s\", which is no column";
const String RsEErrorProcessingFirstLine = "Empty column name in the header line";
const String RsEFieldInFileButNotInDefinition = "Column \"%s\" is in the file but not in the field definition";
const String RsEColumnTwiceInHeader = "Column \"%s\" is named more than once in the header line";
const String RsEFieldNotFound = "Column \"%s\" not found";
// Here the field is known but nothing is recorded about its column; the next text is for a column
// whose place in the file is unknown.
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
// The dataset's state stands in the way here, whereas the text above speaks of a block.
const String RsECannotPost = "Cannot post: the dataset is not in edit or insert mode";
const String RsEKeyNotUnique = "Key is not unique";
const String RsEDataSetNotOpen = "The dataset is not open";
const String RsECsvInvalidSeparatorFmt = "Invalid separator character: %s";
// An empty list gets this text; a list with a gap, such as "A,,B", fits the next one.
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
// EnquoteBackslash is the name of a setting and has to stay as it is in a translation.
const String RsECsvLineBreakNeedsBackslash =
    "The value of field \"%s\" holds a line break, which the file keeps only with EnquoteBackslash on";

const String RsEMemNoRecords = "No data found";
const String RsEInsertError = "Error inserting a record into the source dataset";
const String RsEUpdateError = "Error updating a record of the source dataset";
// The key is present where it must be new; the next text is the reverse, a key that should be
// there and is gone.
const String RsERecordDuplicate = "The record's key already exists in the source dataset";
const String RsERecordInexistent = "The record's key no longer exists in the source dataset";
const String RsEDeleteError = "Error deleting a record of the source dataset";

}  // namespace kx
