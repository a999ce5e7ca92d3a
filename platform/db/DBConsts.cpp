/*
 * Defines the message texts that the data layer raises or shows, with the placeholders their
 * callers fill in. A const at namespace scope is private to its source file unless declared extern
 * before, so the header must be included here for other files to link to these. The order in which
 * globals of different source files are set up is not fixed, so the constructors of other globals
 * should not read these texts. Placeholders are filled by position: changing their order or kind
 * means changing each caller too.
 */
#include "DBConsts.h"

namespace vcl {

const String SInvalidFieldSize = "Invalid field size";
const String SInvalidFieldKind = "Invalid FieldKind";
const String SInvalidFieldRegistration = "Invalid field registration";
const String SUnknownFieldType = "Field '%s' is of an unknown type";
const String SFieldNameMissing = "Field name missing";
const String SDuplicateFieldName = "Duplicate field name '%s'";
const String SFieldNotFound = "Field '%s' not found";
// The field name comes first and the type second; swapped arguments would still format, but the
// message would mislead.
const String SFieldAccessError = "Cannot access field '%s' as type %s";
const String SFieldValueError = "Invalid value for field '%s'";
// The %g placeholders need floating point arguments, with the field name as the only string among
// them.
const String SFieldRangeError = "%g is not a valid value for field '%s'. The allowed range is %g to %g";
// The same sentence with %s throughout, so that values and limits can be passed as text and keep
// digits a %g would round off.
const String SBcdFieldRangeError = "%s is not a valid value for field '%s'. The allowed range is %s to %s";
const String SInvalidIntegerValue = "'%s' is not a valid integer value for field '%s'";
const String SInvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
const String SInvalidFloatValue = "'%s' is not a valid floating point value for field '%s'";
const String SFieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
const String SFieldSizeMismatch = "Size mismatch for field '%s', expecting: %d actual: %d";
const String SInvalidVarByteArray = "Invalid variant type or size for field '%s'";
const String SFieldOutOfRange = "Value of field '%s' is out of range";
const String SFieldRequired = "Field '%s' must have a value";
const String SDataSetMissing = "Field '%s' has no dataset";
const String SInvalidCalcType = "Field '%s' cannot be a calculated or lookup field";
const String SFieldReadOnly = "Field '%s' cannot be modified";
const String SFieldIndexError = "Field index out of range";
const String SNoFieldIndexes = "No index currently active";
const String SNotIndexField = "Field '%s' is not indexed and cannot be modified";
const String SIndexFieldMissing = "Cannot access index field '%s'";
const String SDuplicateIndexName = "Duplicate index name '%s'";
const String SNoIndexForFields = "No index for fields '%s'";
const String SIndexNotFound = "Index '%s' not found";
const String SDuplicateName = "Duplicate name '%s' in %s";
const String SLookupInfoError = "Lookup information for field '%s' is incomplete";
const String SCircularDataLink = "Circular datalinks are not allowed";
const String SDataSourceChange = "DataSource cannot be changed";
const String SBadFieldType = "Field '%s' is of an unsupported type";

const String SDataSetOpen = "Cannot perform this operation on an open dataset";
const String SNotEditing = "Dataset not in edit or insert mode";
const String SDataSetClosed = "Cannot perform this operation on a closed dataset";
const String SDataSetEmpty = "Cannot perform this operation on an empty dataset";
const String SDataSetReadOnly = "Cannot modify a read-only dataset";
const String SDataSetUnidirectional = "Operation not allowed on a unidirectional dataset";
const String SRecordNotFound = "Record not found";
const String SRecordChanged = "Record not found or changed by another user";
const String SUnassignedVar = "Unassigned variant value";
const String SBlobNotSupported = "Field '%s': the dataset offers no blob streams";

const String SParameterNotFound = "Parameter '%s' not found";
// The limit is a %d and needs an integer, unlike the name before it.
const String SParamTooBig = "Parameter '%s', cannot save data larger than %d bytes";

const String SExprTermination = "Filter expression incorrectly terminated";
const String SExprNameError = "Unterminated field name";
const String SExprStringError = "Unterminated string constant";
// The quotes belong to the text, so the offending character is passed without any.
const String SExprInvalidChar = "Invalid filter expression character: '%s'";
const String SExprNoLParen = "'(' expected but %s found";
const String SExprNoRParen = "')' expected but %s found";
const String SExprExpected = "Expression expected but %s found";
const String SExprBadField = "Field '%s' cannot be used in a filter expression";
const String SExprBadNullTest = "NULL only allowed with '=' and '<>'";
const String SExprTypeMis = "Type mismatch in expression";
const String SExprIncorrect = "Incorrectly formed filter expression";
// A lower-case fragment: placed in SExprExpected it reads "Expression expected but nothing found".
const String SExprNothing = "nothing";

const String STextFalse = "False";
const String STextTrue = "True";
// Raised by StrToBcd for a well-formed number that does not fit a BCD, and by the conversions to
// Integer and Currency when the value is out of their range.
const String SBcdOverflow = "BCD overflow";
// Filled with the rejected text by StrToBcd, and with FloatToStr's text by DoubleToBcd for
// infinities and NaN.
const String SInvalidBcdValue = "%s is not a valid BCD value";
// Concerns text that cannot be read as a date and time; SInvalidSqlTimeStamp concerns a stamp
// whose parts form no valid date or time.
const String SCouldNotParseTimeStamp = "Could not parse SQL TimeStamp string";
const String SInvalidSqlTimeStamp = "Invalid SQL date/time values";

const String SDeleteRecordQuestion = "Delete record?";
const String SDeleteMultipleRecordsQuestion = "Delete all selected records?";
const String SPropDefByLookup = "Property already defined by lookup field";
const String SDataSourceFixed = "Operation not allowed in a DBCtrlGrid";
const String SNotReplicatable = "Control cannot be used in a DBCtrlGrid";
// The 256 is fixed in the text, not a placeholder, so it has to be edited by hand if that limit
// changes.
const String STooManyColumns = "Grid requested to display more than 256 columns";
const String SFirstRecord = "First record";
const String SPriorRecord = "Prior record";
const String SNextRecord = "Next record";
const String SLastRecord = "Last record";
const String SInsertRecord = "Insert record";
const String SDeleteRecord = "Delete record";
const String SEditRecord = "Edit record";
const String SPostEdit = "Post edit";
const String SCancelEdit = "Cancel edit";
const String SRefreshRecord = "Refresh data";

}  // namespace vcl
