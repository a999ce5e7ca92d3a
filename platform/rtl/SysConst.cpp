/*
 * Defines the library's message texts and the English month and day names as constant strings with
 * external linkage. The header's extern declarations must be seen first, because a namespace-scope
 * const would otherwise be private to this file. Each definition carries an early initialisation
 * priority, so code in later-initialised globals can already read the strings. Nothing here
 * formats anything: texts with placeholders are templates, and whoever uses one supplies the
 * arguments.
 */
#include "SysConst.h"

namespace vcl {

// Priority 101: constructed before the library's other globals.
#define VCL_RS(Name_, Text_) const String Name_ __attribute__((init_priority(101))) = Text_;

// Each entry expands to a complete definition, semicolon included, so the lines carry none. A new
// entry also needs its extern declaration in the header. Placeholders are a contract with the code
// that formats the text: SOutOfRange, for instance, takes two integers, lower bound first, and
// SAssertError takes two strings and then an integer. Changing their number, order or type means
// changing every caller too. Some texts are the same under two names, such as SInvalidDateTime and
// SIllegalDateTime, but they are separate objects and can be reworded independently.
VCL_RS(SInvalidInteger, "'%s' is not a valid integer value")
VCL_RS(SInvalidFloat, "'%s' is not a valid floating point value")
VCL_RS(SInvalidCurrency, "'%s' is not a valid currency value")
VCL_RS(SInvalidDate, "'%s' is not a valid date")
VCL_RS(SInvalidTime, "'%s' is not a valid time")
VCL_RS(SInvalidDateTime, "'%s' is not a valid date and time")
VCL_RS(SInvalidBoolean, "'%s' is not a valid boolean value")
VCL_RS(SInvalidGUID, "'%s' is not a valid GUID value")
VCL_RS(SInvalidFormat, "Format '%s' invalid or incompatible with argument")
VCL_RS(SArgumentMissing, "No argument for format '%s'")
VCL_RS(SDateEncodeError, "Invalid argument to date encode")
VCL_RS(STimeEncodeError, "Invalid argument to time encode")
VCL_RS(SDayOfWeekError, "Invalid day of week")
VCL_RS(SInvalidDateDay, "(%d, %d) is not a valid DateDay pair")
VCL_RS(SInvalidDateWeek, "(%d, %d, %d) is not a valid DateWeek triplet")
VCL_RS(SInvalidDayOfWeekInMonth, "(%d, %d, %d, %d) is not a valid DayOfWeekInMonth quad")
VCL_RS(SInvalidUnixTime, "'%d' is not a valid Unix time")
VCL_RS(SIllegalDateTime, "'%s' is not a valid date and time")
VCL_RS(SInvalidSourceArray, "Invalid source array")

VCL_RS(STrueStr, "True")
VCL_RS(SFalseStr, "False")

VCL_RS(SOperationAborted, "Operation aborted")
VCL_RS(SOutOfMemory, "Out of memory")
VCL_RS(SInOutError, "I/O error %d")
VCL_RS(SFileNotFound, "File not found")
VCL_RS(SInvalidFilename, "Invalid filename")
VCL_RS(STooManyOpenFiles, "Too many open files")
VCL_RS(SAccessDenied, "File access denied")
VCL_RS(SEndOfFile, "Read beyond end of file")
VCL_RS(SDiskFull, "Disk full")
VCL_RS(SInvalidInput, "Invalid numeric input")
VCL_RS(SCannotCreateDir, "Unable to create directory")
VCL_RS(SDivByZero, "Division by zero")
VCL_RS(SRangeError, "Range check error")
VCL_RS(SOutOfRange, "Value must be between %d and %d")
VCL_RS(SIntOverflow, "Integer overflow")
VCL_RS(SInvalidOp, "Invalid floating point operation")
VCL_RS(SZeroDivide, "Floating point division by zero")
VCL_RS(SOverflow, "Floating point overflow")
VCL_RS(SUnderflow, "Floating point underflow")
VCL_RS(SInvalidPointer, "Invalid pointer operation")
VCL_RS(SInvalidCast, "Invalid class typecast")
VCL_RS(SAccessViolation, "Access violation at address %p. %s of address %p")
VCL_RS(SStackOverflow, "Stack overflow")
VCL_RS(SControlC, "Control-C hit")
VCL_RS(SPrivilege, "Privileged instruction")
VCL_RS(SException, "Exception %s in module %s at %p.\n%s%s")
VCL_RS(SExceptTitle, "Application Error")
VCL_RS(SAbstractError, "Abstract Error")
VCL_RS(SAssertionFailed, "Assertion failed")
VCL_RS(SAssertError, "%s (%s, line %d)")
VCL_RS(SIntfCastError, "Interface not supported")
VCL_RS(SSafecallException, "Exception in safecall method")
VCL_RS(SOSError, "System Error.  Code: %d.\n%s")
VCL_RS(SUnkOSError, "A call to an OS function failed")
VCL_RS(SNotImplemented, "Feature not implemented")

VCL_RS(SInvalidVarCast, "Invalid variant type conversion")
VCL_RS(SInvalidVarOp, "Invalid variant operation")
VCL_RS(SInvalidVarNullOp, "Invalid NULL variant operation")
VCL_RS(SInvalidVarOpWithHResultWithPrefix, "Invalid variant operation (%s%.8x)\n%s")
VCL_RS(SVarTypeCouldNotConvert, "Could not convert variant of type (%s) into type (%s)")
VCL_RS(SVarTypeConvertOverflow, "Overflow while converting variant of type (%s) into type (%s)")
VCL_RS(SVarOverflow, "Variant overflow")
VCL_RS(SVarInvalid, "Invalid argument")
VCL_RS(SVarBadType, "Invalid variant type")
VCL_RS(SVarNotImplemented, "Operation not supported")
VCL_RS(SVarUnexpected, "Unexpected variant error")
VCL_RS(SVarArrayCreate, "Error creating variant or safe array")
VCL_RS(SVarArrayBounds, "Variant or safe array index out of bounds")
VCL_RS(SVarArrayLocked, "Variant or safe array is locked")
VCL_RS(SVarNotArray, "Variant is not an array")
VCL_RS(SVarTypeRangeCheck1, "Range check error for variant of type (%s)")
VCL_RS(SVarTypeRangeCheck2, "Range check error while converting variant of type (%s) into type (%s)")
VCL_RS(SVarTypeTooManyCustom, "Too many custom variant types have been registered")
VCL_RS(SVarTypeAlreadyUsedWithPrefix, "Custom variant type (%s%.4x) already used by %s")

#undef VCL_RS

const String SShortMonthNames[12] __attribute__((init_priority(101))) = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Runs parallel to SShortMonthNames, so one index serves both. Indexes start at 0 while calendar
// months start at 1: March, month 3, is element 2.
const String SLongMonthNames[12] __attribute__((init_priority(101))) = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
// The week starts on Sunday at index 0, so Wednesday is element 3 and Saturday element 6. Code
// that counts days from 1, or from Monday, has to convert before indexing.
const String SShortDayNames[7] __attribute__((init_priority(101))) = {"Sun", "Mon", "Tue", "Wed",
                                                                      "Thu", "Fri", "Sat"};
// Must keep the same order as SShortDayNames, so that one day index gives matching short and long
// names. The array size is repeated in the header's declaration and has to agree with it.
const String SLongDayNames[7] __attribute__((init_priority(101))) = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace vcl
