/*
 * Holds the message texts of the script interpreter and ties numeric error codes to them. Texts
 * are defined first, then a table pairs codes with pointers to them. That table serves two
 * readers: a lookup that turns a code into its text, and a start-up step that registers the same
 * texts under resource identifiers offset by a common base. Texts are stored as templates, so
 * whoever reports an error has to fill in the %s and %d places.
 */
#include "KxInterpreterConst.h"

#include "SysUtils.h"

namespace kx {

// The number in each of these names equals the code in its table row, so renumbering a message
// means changing both. Gaps in the numbering are harmless because rows are matched by code, not by
// position.
const String RsEInterpreter0 = "Ok";
const String RsEInterpreter1 = "Type mismatch";
const String RsEInterpreter2 = "Internal interpreter error: %s";
const String RsEInterpreter3 = "Interpreter error";
const String RsEInterpreter4 = "Re-raising an exception only allowed in exception handler";
// Placeholders are filled in order: a string, an integer, then a string. Rewording must keep that
// order and those types, or the arguments no longer fit.
const String RsEInterpreter5 = "Error in unit '%s' on line %d : %s";
const String RsEInterpreter6 = "External error: %s";
const String RsEInterpreter7 = "Access denied to '%s'";
const String RsEInterpreter8 = "Expression is too complex";
// The whole text is the argument, so a ready-made message passes through unchanged under code 31.
const String RsEInterpreter31 = "%s";
const String RsEInterpreter52 = "Stack overflow";
const String RsEInterpreter53 = "Type mismatch in expression";
const String RsEInterpreter55 = "Function 'main' undefined";
const String RsEInterpreter56 = "Unit '%s' not found";
const String RsEInterpreter57 = "Event handler for event type '%s' not registered";
const String RsEInterpreter58 = "Form file for unit '%s' not found";
const String RsEInterpreter101 = "Error in remark";
const String RsEInterpreter103 = "%s expected but %s found";
const String RsEInterpreter104 = "Undeclared identifier '%s'";
const String RsEInterpreter105 = "Boolean expression expected";
const String RsEInterpreter106 = "Class type expected";
const String RsEInterpreter107 = "Variable not initialized";
const String RsEInterpreter108 = "Integer expression expected";
const String RsEInterpreter109 = "Record, object, class or interface expected";
const String RsEInterpreter110 = "Missing operator or semicolon";
const String RsEInterpreter111 = "Identifier '%s' redeclared";
const String RsEInterpreter112 = "Object of class '%s' was freed";
const String RsEInterpreter113 = "Object of class '%s' belongs to its %s, which frees it; a script cannot";
const String RsEInterpreter171 = "Array index out of bounds";
const String RsEInterpreter172 = "Too many array indexes";
const String RsEInterpreter173 = "Not enough array indexes";
const String RsEInterpreter174 = "Invalid array dimension count";
const String RsEInterpreter175 = "Upper bound of an array range is below its lower bound";
const String RsEInterpreter176 = "Array type required";
const String RsEInterpreter181 = "Too many actual parameters";
const String RsEInterpreter182 = "Not enough actual parameters";
const String RsEInterpreter183 = "Incompatible types";
const String RsEInterpreter184 = "Error loading library '%s'";
const String RsEInterpreter185 = "Invalid argument type in call to function '%s'";
const String RsEInterpreter186 = "Invalid result type in call to function '%s'";
const String RsEInterpreter187 = "Function not found in library";
const String RsEInterpreter188 = "Invalid argument type in call to method '%s'";
const String RsEInterpreter189 = "Invalid result type in call to method '%s'";
const String RsEInterpreter190 = "Unsupported calling convention of method '%s'";
// The first placeholder is %s, not %d, so an argument's position has to be supplied as text.
const String RsEInterpreter191 = "Argument %s of '%s' must be a variable: its parameter is var";
const String RsEInterpreter201 = "Call of automation member '%s' failed: %s";
// Codes 301 to 309 are noun phrases rather than full messages. They fit the slots of code 103, as
// in "Expression expected but end of file found".
const String RsEInterpreter301 = "Expression";
const String RsEInterpreter302 = "Identifier";
const String RsEInterpreter303 = "Declaration";
const String RsEInterpreter304 = "end of file";
const String RsEInterpreter305 = "Type declaration";
const String RsEInterpreter306 = "Integer constant";
const String RsEInterpreter307 = "Real constant";
const String RsEInterpreter308 = "String constant";
const String RsEInterpreter309 = "Statement";
const String RsEInterpreter401 = "Sorry, this feature is not supported";
const String RsEInterpreter402 = "Array or record argument of a script function";

// From here on the texts have no code and no table row, so they are reached by name and not
// through KxInterpreterErrorText.
const String RsEUnknownRecordType = "Unknown record type";
// The leading space lets this be appended straight after a name.
const String RsENotImplemented = " not implemented";
const String RsArrayToArrayAssignment = "Array to array assignment";
const String RsESorryForOneDimensionalArraysOnly = "Sorry, for one-dimensional arrays only";
const String RsESorryDynamicArraysSupportIsMadeForO =
    "Sorry, dynamic arrays support is made for one-dimensional arrays only";
// Carries the inner quotes only: placed between a and b with outer quotes added, it gives 'a' or
// 'b'.
const String RsEXOrX = "' or '";
const String RsERangeCheckError = "Range check error";
const String RsEOleNotAvailable = "OLE automation is not available on this platform";
// The limit is written into the text, so changing it elsewhere does not change this message.
const String RsEArgumentCount = "More than 33 arguments or open-array elements";
const String RsERecordTypeMismatch = "Record of another type";
const String RsENoReportProc = "No report preview procedure is registered";
const String RsENoReportProc2 = "No report preview procedure taking an interpreter is registered";

// KxInterpreterErrorCount must equal the number of rows. Too small a count fails to compile; too
// large a one leaves trailing rows with a null Description, which the loops below would
// dereference. A new message needs its string, its row and a higher count.
const TKxInterpreterErrorsDescr KxInterpreterErrors[KxInterpreterErrorCount] = {
    {0, &RsEInterpreter0},     {1, &RsEInterpreter1},     {2, &RsEInterpreter2},
    {3, &RsEInterpreter3},     {4, &RsEInterpreter4},     {5, &RsEInterpreter5},
    {6, &RsEInterpreter6},     {7, &RsEInterpreter7},     {8, &RsEInterpreter8},
    {31, &RsEInterpreter31},   {52, &RsEInterpreter52},   {53, &RsEInterpreter53},
    {55, &RsEInterpreter55},   {56, &RsEInterpreter56},   {57, &RsEInterpreter57},
    {58, &RsEInterpreter58},   {101, &RsEInterpreter101}, {103, &RsEInterpreter103},
    {104, &RsEInterpreter104}, {105, &RsEInterpreter105}, {106, &RsEInterpreter106},
    {107, &RsEInterpreter107}, {108, &RsEInterpreter108}, {109, &RsEInterpreter109},
    {110, &RsEInterpreter110}, {111, &RsEInterpreter111}, {112, &RsEInterpreter112}, {113, &RsEInterpreter113}, {171, &RsEInterpreter171},
    {172, &RsEInterpreter172}, {173, &RsEInterpreter173}, {174, &RsEInterpreter174},
    {175, &RsEInterpreter175}, {176, &RsEInterpreter176}, {181, &RsEInterpreter181},
    {182, &RsEInterpreter182}, {183, &RsEInterpreter183}, {184, &RsEInterpreter184},
    {185, &RsEInterpreter185}, {186, &RsEInterpreter186}, {187, &RsEInterpreter187},
    {188, &RsEInterpreter188}, {189, &RsEInterpreter189}, {190, &RsEInterpreter190},
    {191, &RsEInterpreter191}, {201, &RsEInterpreter201}, {301, &RsEInterpreter301}, {302, &RsEInterpreter302},
    {303, &RsEInterpreter303}, {304, &RsEInterpreter304}, {305, &RsEInterpreter305},
    {306, &RsEInterpreter306}, {307, &RsEInterpreter307}, {308, &RsEInterpreter308},
    {309, &RsEInterpreter309}, {401, &RsEInterpreter401},
};

// Scans the table from the start and returns the first match, so a duplicated code would hide the
// later row. For 103 it returns "%s expected but %s found" with the placeholders still unfilled.
const String& KxInterpreterErrorText(Integer ErrCode) {
  // Static because the function returns a reference; an ordinary local would be destroyed on
  // return and leave it dangling.
  static const String Empty;
  for (const auto& E : KxInterpreterErrors)
    if (E.ErrCode == ErrCode) return *E.Description;
  // A code without a row, such as 9, gives an empty string rather than an error.
  return Empty;
}

namespace {
// Registered when the program starts, so the texts are there before any
// script or host asks for them by identifier.
const bool ResourcesRegistered = [] {
  // Reads the strings through the table, so it has to stay below their definitions: globals in one
  // source file are initialized in order of definition. Code 103 is registered as
  // KxInterpreterResBase + 103.
  for (const auto& E : KxInterpreterErrors)
    RegisterResourceString(KxInterpreterResBase + E.ErrCode, *E.Description);
  // The value only gives the constant something to hold; initializing it is what makes the loop
  // run.
  return true;
}();
}  // namespace

}  // namespace kx
