// Resource strings of the run-time library: the framework's English message
// texts. Defined once in SysConst.cpp (initialised before other globals of the
// library, so static initialisers may use them).
#pragma once

#include "System.h"

namespace vcl {

// Conversions
extern const String SInvalidInteger;     // '%s' is not a valid integer value
extern const String SInvalidFloat;       // '%s' is not a valid floating point value
extern const String SInvalidCurrency;    // '%s' is not a valid currency value
extern const String SInvalidDate;        // '%s' is not a valid date
extern const String SInvalidTime;        // '%s' is not a valid time
extern const String SInvalidDateTime;    // '%s' is not a valid date and time
extern const String SInvalidBoolean;     // '%s' is not a valid boolean value
extern const String SInvalidGUID;        // '%s' is not a valid GUID value
extern const String SInvalidFormat;      // Format '%s' invalid or incompatible with argument
extern const String SArgumentMissing;    // No argument for format '%s'
extern const String SDateEncodeError;    // Invalid argument to date encode
extern const String STimeEncodeError;    // Invalid argument to time encode
extern const String SDayOfWeekError;
extern const String SInvalidDateDay;      // (%d, %d) is not a valid DateDay pair
extern const String SInvalidDateWeek;
extern const String SInvalidDayOfWeekInMonth;
extern const String SInvalidUnixTime;
extern const String SIllegalDateTime;
extern const String SInvalidSourceArray;

// Booleans
extern const String STrueStr;             // True
extern const String SFalseStr;            // False

// Errors
extern const String SOperationAborted;
extern const String SOutOfMemory;
extern const String SInOutError;          // I/O error %d
extern const String SFileNotFound;
extern const String SInvalidFilename;
extern const String STooManyOpenFiles;
extern const String SAccessDenied;
extern const String SEndOfFile;
extern const String SDiskFull;
extern const String SInvalidInput;
extern const String SCannotCreateDir;     // Unable to create directory
extern const String SDivByZero;
extern const String SRangeError;
// A value outside its type's bounds: formatted with the two bounds.
extern const String SOutOfRange;
extern const String SIntOverflow;
extern const String SInvalidOp;
extern const String SZeroDivide;
extern const String SOverflow;
extern const String SUnderflow;
extern const String SInvalidPointer;
extern const String SInvalidCast;
extern const String SAccessViolation;     // Access violation at address %p. %s of address %p
extern const String SStackOverflow;
extern const String SControlC;
extern const String SPrivilege;
extern const String SException;
extern const String SExceptTitle;
extern const String SAbstractError;
extern const String SAssertionFailed;     // Assertion failed
extern const String SAssertError;         // %s (%s, line %d)
extern const String SIntfCastError;
extern const String SSafecallException;
extern const String SOSError;             // System Error.  Code: %d.\n%s
extern const String SUnkOSError;          // A call to an OS function failed
extern const String SNotImplemented;

// Variants
extern const String SInvalidVarCast;      // Invalid variant type conversion
extern const String SInvalidVarOp;        // Invalid variant operation
extern const String SInvalidVarNullOp;    // Invalid NULL variant operation
extern const String SInvalidVarOpWithHResultWithPrefix;
extern const String SVarTypeCouldNotConvert;   // Could not convert variant of type (%s) into type (%s)
extern const String SVarTypeConvertOverflow;   // Overflow while converting variant of type (%s) into type (%s)
extern const String SVarOverflow;         // Variant overflow
extern const String SVarInvalid;          // Invalid argument
extern const String SVarBadType;          // Invalid variant type
extern const String SVarNotImplemented;   // Operation not supported
extern const String SVarUnexpected;       // Unexpected variant error
extern const String SVarArrayCreate;      // Error creating variant or safe array
extern const String SVarArrayBounds;      // Variant or safe array index out of bounds
extern const String SVarArrayLocked;      // Variant or safe array is locked
extern const String SVarNotArray;         // Variant is not an array
extern const String SVarTypeRangeCheck1;  // Range check error for variant of type (%s)
extern const String SVarTypeRangeCheck2;  // Range check error while converting variant of type (%s) into type (%s)
extern const String SVarTypeTooManyCustom;
extern const String SVarTypeAlreadyUsedWithPrefix;

// Day and month names (the defaults of TFormatSettings)
extern const String SShortMonthNames[12];
extern const String SLongMonthNames[12];
extern const String SShortDayNames[7];
extern const String SLongDayNames[7];

}  // namespace vcl
