// Message texts of the data layer: datasets, fields, links, parameters and
// the data-aware controls that build on them. Texts with %s / %d / %g
// placeholders go through DatabaseErrorFmt or Format.
#pragma once

#include "System.h"

namespace vcl {

// Fields and field definitions
extern const String SInvalidFieldSize;
extern const String SInvalidFieldKind;
extern const String SInvalidFieldRegistration;
extern const String SUnknownFieldType;
extern const String SFieldNameMissing;
extern const String SDuplicateFieldName;
extern const String SFieldNotFound;
// Two strings: the field name, then the type asked for.
extern const String SFieldAccessError;
extern const String SFieldValueError;
// Four arguments in this order: the value, the field name, the lowest and the highest allowed
// value. All but the name are floating point.
extern const String SFieldRangeError;
// Takes the same four arguments as SFieldRangeError, but all as strings.
extern const String SBcdFieldRangeError;
// The rejected text comes first and the field name second, the reverse of SFieldAccessError; the
// boolean and floating point messages below follow the same order.
extern const String SInvalidIntegerValue;
extern const String SInvalidBoolValue;
extern const String SInvalidFloatValue;
// Three strings: the field name, the expected type and the actual one.
extern const String SFieldTypeMismatch;
// The field name is a string, but the expected and actual sizes are integers.
extern const String SFieldSizeMismatch;
extern const String SInvalidVarByteArray;
extern const String SFieldOutOfRange;
extern const String SFieldRequired;
extern const String SDataSetMissing;
extern const String SInvalidCalcType;
extern const String SFieldReadOnly;
extern const String SFieldIndexError;
extern const String SNoFieldIndexes;
extern const String SNotIndexField;
extern const String SIndexFieldMissing;
extern const String SDuplicateIndexName;
extern const String SNoIndexForFields;
extern const String SIndexNotFound;
// Two strings: the repeated name, then where it was found.
extern const String SDuplicateName;
extern const String SLookupInfoError;
extern const String SCircularDataLink;
extern const String SDataSourceChange;
extern const String SBadFieldType;

// Datasets
extern const String SDataSetOpen;
extern const String SNotEditing;
extern const String SDataSetClosed;
extern const String SDataSetEmpty;
extern const String SDataSetReadOnly;
extern const String SDataSetUnidirectional;
extern const String SRecordNotFound;
extern const String SRecordChanged;
extern const String SUnassignedVar;
extern const String SBlobNotSupported;

// Parameters
extern const String SParameterNotFound;
// A string and an integer: the parameter name and the size limit in bytes.
extern const String SParamTooBig;

// Filter expressions
extern const String SExprTermination;
extern const String SExprNameError;
extern const String SExprStringError;
// This text, SExprNoRParen and SExprExpected each take one string, naming what was found instead.
extern const String SExprInvalidChar;
extern const String SExprNoLParen;
extern const String SExprNoRParen;
extern const String SExprExpected;
extern const String SExprBadField;
extern const String SExprBadNullTest;
extern const String SExprTypeMis;
extern const String SExprIncorrect;
extern const String SExprNothing;

// Values
extern const String STextFalse;
extern const String STextTrue;
// Has no placeholder, so it goes to DatabaseError as it stands, as do the two time stamp texts
// below.
extern const String SBcdOverflow;
// Needs DatabaseErrorFmt with one string, the value that was refused.
extern const String SInvalidBcdValue;
extern const String SCouldNotParseTimeStamp;
extern const String SInvalidSqlTimeStamp;

// Data-aware controls and navigators
extern const String SDeleteRecordQuestion;
extern const String SDeleteMultipleRecordsQuestion;
extern const String SPropDefByLookup;
extern const String SDataSourceFixed;
extern const String SNotReplicatable;
extern const String STooManyColumns;
extern const String SFirstRecord;
extern const String SPriorRecord;
extern const String SNextRecord;
extern const String SLastRecord;
extern const String SInsertRecord;
extern const String SDeleteRecord;
extern const String SEditRecord;
extern const String SPostEdit;
extern const String SCancelEdit;
extern const String SRefreshRecord;

}  // namespace vcl
