// Message texts of the data package: the CSV routines, the CSV dataset and
// the memory dataset. Texts with %s / %d placeholders go through Format or
// DatabaseErrorFmt.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

// Database dialogs
extern const String RsChangePassword;
extern const String RsChangeButtonCaption;
extern const String RsButtonCancelCaption;
extern const String RsOldPasswordLabel;
extern const String RsNewPasswordLabel;
extern const String RsConfirmPasswordLabel;
// Not to be confused with RsPasswordsMismatch, which compares the new password with its
// repetition.
extern const String RsOldPasswordsMismatch;
extern const String RsPasswordsMismatch;
extern const String RsPasswordLengthToShort;         // minimum length
extern const String RsPasswordNotAllowedCharacters;  // the characters refused
extern const String RsPasswordChanged;
extern const String RsPasswordNotChanged;
// Split it with the empty items kept, as the index of an item is used as the type's ordinal;
// FMTBcd, the last, is at 37.
extern const String RsDataTypes;               // 38 type names, ';'-separated, empty when not offered
extern const String RsParamEditor;             // owner name, ".", dataset name
extern const String RsEInvalidParamFieldType;

// Logon dialog
extern const String RsLogonToDatabase;
extern const String RsBtnConnect;
extern const String RsBtnAdditional;
extern const String RsPageDefaultList;
extern const String RsPageByUser;
extern const String RsPageByDatabase;
extern const String RsPageByGroup;
extern const String RsCheckBoxGroupByDatabase;
extern const String RsCheckBoxGroupByUser;
extern const String RsCheckboxSavePasswords;
extern const String RsBtnHintAddDefinitionToList;
extern const String RsBtnHintSelectDefinitionFromList;
extern const String RsBtnHintDeleteDefinitionFromList;
extern const String RsUsername;
extern const String RsPassword;
extern const String RsDatabase;
extern const String RsShortcut;
extern const String RsConnectAs;
extern const String RsGroupNameUndefined;
extern const String RsConnectionListItemName;
extern const String RSExportConnectionList;
extern const String RSImportConnectionList;
// Has the form of a file dialog's Filter property and can be assigned without formatting.
extern const String RsConnectionListExportImportFilter;
extern const String RsNoConnectionEntriesFound;
// Answered by the two captions declared next, not by yes and no.
extern const String RsConnectionListImportAppendOverwriteExistingEntries;
extern const String RsConnectionListImportAppend;
extern const String RsConnectionListImportOverwrite;

// Threaded datasets
extern const String RsODSOpenQuery;
extern const String RsODSOpenQueryFetchRecords;
// Opening, fetching and refreshing each have such a text for the time between the request to
// cancel and its effect; going to the last row has none.
extern const String RsODSOpenQueryCancel;
extern const String RsODSFetchRecords;
extern const String RsODSFetchRecordsCancel;
extern const String RsODSGotoLastFetchRecords;
extern const String RsODSRefreshQuery;
extern const String RsODSRefreshQueryFetchRecords;
extern const String RsODSRefreshQueryCancel;
extern const String RsODSRowsFetchedContinue;  // row count
// This and the four captions after it answer the question in RsODSRowsFetchedContinue.
extern const String RsODSContinueYes;
extern const String RsODSContinuePause;
extern const String RsODSContinueNo;
extern const String RsODSContinueAll;
extern const String RsODSContinueClose;
extern const String RsODSOpenFetch;
extern const String RsODSCurrentRecord;

// CSV text routines
extern const String RsEInvalidHexLiteral;
// Takes the limit as an integer first and then the token as a string.
extern const String RsETokenTooLong;

// CSV file format and rows
extern const String RsECsvErrFormat;   // file name, message
extern const String RsECsvErrFormat2;  // file name, message, number
// Takes one string, the line or its beginning, and puts the dots after it itself. The limit is no
// argument.
extern const String RsECsvStringTooLong;
// Takes the limit as an integer, unlike RsECsvStringTooLong.
extern const String RsECsvRowTooLong;
// Takes the column limit alone; the character limit is fixed in the wording.
extern const String RsEInternalLimit;
// Takes the number of the row asked for.
extern const String RsECsvNoRecord;
extern const String RsErrorRowItem;
extern const String RsEFieldDefinitionError;
// Takes the offending character as a string.
extern const String RsEInvalidFieldTypeCharacter;
extern const String RsEUnexpectedError;

// CSV dataset
extern const String RsEInvalidTableName;
extern const String RsETableNameNotSet;
// Takes the highest number of columns a key may have.
extern const String RsEInvalidCsvKeyDef;
extern const String RsEInternalErrorParsingCsvKeyDef;
// Takes the name that was not found; in spite of the identifier, it reports a name that is missing
// from the columns.
extern const String RsEContainsField;
extern const String RsEErrorProcessingFirstLine;
// Takes the name of a column that the file has and the definition lacks.
extern const String RsEFieldInFileButNotInDefinition;
extern const String RsEColumnTwiceInHeader;
extern const String RsEFieldNotFound;
extern const String RsEUnableToLocateCSVFileInfo;
extern const String RsEPhysicalLocationOfCSVField;
extern const String RsEFieldTypeNotHandled;
extern const String RsETimeTConvError;
extern const String RsEGetMode;
// Takes the row number and then a string that ends the sentence. Nothing but a blank stands
// between them, so the string must read on from the number.
extern const String RsEProblemReadingRow;
extern const String RsENoRecord;
extern const String RsEInsertBlocked;
extern const String RsECannotInsertNewRow;
extern const String RsEPostingHasBeenBlocked;
extern const String RsECannotPost;
extern const String RsEKeyNotUnique;
extern const String RsEDataSetNotOpen;
// Takes the refused separator as a string.
extern const String RsECsvInvalidSeparatorFmt;
extern const String RsESortFailedCommaSeparated;
extern const String RsESortFailedFieldNames;
// Takes the unknown name. The two sort texts before it take no argument, and the one after it
// takes the field limit as an integer.
extern const String RsESortFailedInvalidFieldNameInList;
extern const String RsESortFailedTooManyFieldNames;
// Takes the name that appears in quotes, that of the side whose fields were compared with this
// dataset.
extern const String RsENoFieldNamesMatch;
extern const String RsECsvFileNotFound;
extern const String RsECsvMustBeClosed;
extern const String RsECsvFieldDefMustBeEmpty;
extern const String RsECsvNeedsTwoColumns;
extern const String RsECsvNoFilterFunction;
// Takes the file name first and the reason second.
extern const String RsECsvWriteError;
// Takes the field name; the setting that would allow the line break is named in the text.
extern const String RsECsvLineBreakNeedsBackslash;

// Memory dataset
extern const String RsEMemNoRecords;
// This and the four texts after it take no arguments, so the key or record concerned has to be
// reported separately.
extern const String RsEInsertError;
extern const String RsEUpdateError;
extern const String RsERecordDuplicate;
extern const String RsERecordInexistent;
extern const String RsEDeleteError;

}  // namespace kx
