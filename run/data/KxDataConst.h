// Message texts of the data package: the CSV routines, the CSV dataset and
// the memory dataset. Texts with %s / %d placeholders go through Format or
// DatabaseErrorFmt.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

// CSV text routines
extern const String RsEInvalidHexLiteral;
extern const String RsETokenTooLong;

// CSV file format and rows
extern const String RsECsvErrFormat;   // file name, message
extern const String RsECsvErrFormat2;  // file name, message, number
extern const String RsECsvStringTooLong;
extern const String RsECsvRowTooLong;
extern const String RsEInternalLimit;
extern const String RsECsvNoRecord;
extern const String RsErrorRowItem;
extern const String RsEFieldDefinitionError;
extern const String RsEInvalidFieldTypeCharacter;
extern const String RsEUnexpectedError;

// CSV dataset
extern const String RsEInvalidTableName;
extern const String RsETableNameNotSet;
extern const String RsEInvalidCsvKeyDef;
extern const String RsEInternalErrorParsingCsvKeyDef;
extern const String RsEContainsField;
extern const String RsEErrorProcessingFirstLine;
extern const String RsEFieldInFileButNotInDefinition;
extern const String RsEFieldNotFound;
extern const String RsEUnableToLocateCSVFileInfo;
extern const String RsEPhysicalLocationOfCSVField;
extern const String RsEFieldTypeNotHandled;
extern const String RsETimeTConvError;
extern const String RsEGetMode;
extern const String RsEProblemReadingRow;
extern const String RsENoRecord;
extern const String RsEInsertBlocked;
extern const String RsECannotInsertNewRow;
extern const String RsEPostingHasBeenBlocked;
extern const String RsECannotPost;
extern const String RsEKeyNotUnique;
extern const String RsEDataSetNotOpen;
extern const String RsECsvInvalidSeparatorFmt;
extern const String RsESortFailedCommaSeparated;
extern const String RsESortFailedFieldNames;
extern const String RsESortFailedInvalidFieldNameInList;
extern const String RsESortFailedTooManyFieldNames;
extern const String RsENoFieldNamesMatch;
extern const String RsECsvFileNotFound;
extern const String RsECsvMustBeClosed;
extern const String RsECsvFieldDefMustBeEmpty;
extern const String RsECsvNeedsTwoColumns;
extern const String RsECsvNoFilterFunction;
extern const String RsECsvWriteError;
extern const String RsECsvLineBreakNeedsBackslash;

// Memory dataset
extern const String RsEMemNoRecords;
extern const String RsEInsertError;
extern const String RsEUpdateError;
extern const String RsERecordDuplicate;
extern const String RsERecordInexistent;
extern const String RsEDeleteError;

}  // namespace kx
