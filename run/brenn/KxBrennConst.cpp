/*
 * Defines the texts that the controls, interpreters and file readers show or raise, and two
 * exception classes beside them. A text with %s or %d is a pattern: the caller hands it to Format
 * with arguments in the order of the placeholders, so a rewording must keep their number, kinds
 * and order. The include gives the constants external linkage, since a const at namespace scope
 * stays private to its file unless an extern declaration comes first. They are built at program
 * start, so a static object of another source file cannot count on them during its own
 * construction.
 */
#include "KxBrennConst.h"

namespace kx {

const String RsESourceBitmapTooSmall = "Source bitmap too small";
const String RsEBrennZeroSize = "the bitmap must be at least one pixel wide and high";
const String RsEBrennZeroAmount = "must not be 0";
const String RsEBrennNot24Bit = "the bitmaps must be 24-bit";
const String RsEBrennNoBitmap = "no bitmap given";

// The property comes first, then the rejected value, then the limit: "Radius", 0 and 1 give
// "Radius cannot be 0: it takes 1 or more". Both numbers are %d, so a swapped pair would still
// format.
const String RsEBrennDrawRange = "%s cannot be %d: it takes %d or more";
const String RsEBrennDrawMax = "%s cannot be %d: it takes at most %d";
const String RsImageMustBeSquare = "The picture must be square";
const String RsSumOfRadiTolarge = "The sum of both radii is too large for the picture";
const String RsBothRadiMustBeGr = "Both radii must be at least %d pixels";
const String RsPainterQuickBackdrops = "Painter quick backdrops";
const String RsEnterName = "Name of the backdrop:";
const String RsNoItemSelected = "No backdrop is selected";
const String RsErrorInPresets = "The backdrop preset is not valid";
const String RsEditStickerCaption = "Edit the note";

// Takes the reader's message, then the line, then the column; the two numbers are of one kind, so
// only their order tells them apart.
const String RsEXMLSyntax = "XML error: %s at line %d, column %d";
const String RsEXMLTooDeep = "XML elements are nested deeper than %d levels";
const String RsEXMLBadName = "\"%s\" cannot be written as an XML name";
const String RsEXMLBadText = "The text of element \"%s\" holds characters XML cannot hold";
const String RsEXMLDuplicateAttribute = "Attribute \"%s\" is given twice in element \"%s\"";
const String RsEXMLEmptyPathStep = "The name path \"%s\" has an empty step";

const String RsEBadTokenState = "Formula parser reached an invalid state";
const String RsEInvalidReduction = "Formula parser applied an invalid rule";

const String RsNewNode = "New node";
const String RsNew = "New";
const String RsRecalculateErr = "The formula \"%s\" cannot be worked out";
const String RsTreeViewFiles = "Outline files";
const String RsSaveCurrentTree = "Save the current outline?";
const String RsSearch = "Find";
const String RsSearchFor = "Find the text:";
const String RsNoMoresFound = "No more nodes hold \"%s\"";

const String RsENoDictionaryLoaded = "No dictionary is loaded";
const String RsESpellerBusy = "The spell checker is already checking a text";

const String RsToday = "Today";
// In VCL menu captions the letter after & is the access key. The captions from here to RsClearFind
// use Y, E, C, N, O, T, P, D, F and L, once each, so a new one needs a free letter if it is to
// share a menu with them.
const String RsYear = "&Year...";
const String RsYearGrid = "Year planner";
const String RsEnterYear = "Year:";
const String RsInvalidYear = "\"%s\" is not a year";
const String RsEdit = "&Edit...";
const String RsColor = "&Colour...";
const String RsNoColor = "&No colour";
const String RsCopyItem = "C&opy";
const String RsCutItem = "Cu&t";
const String RsPasteItem = "&Paste";
const String RsDeleteItem = "&Delete";
const String RsSaveAllInfo = "Save all notes as HTML";
const String RsSaveFoundInfo = "Save found notes as HTML";
const String RsBorderColor = "Border colour...";
const String RsBookMarkColor = "Bookmark colour...";
const String RsFindItem = "&Find...";
const String RsClearFind = "C&lear found";
const String RsYearGridFind = "Find in the year";
const String RsEnterSeachText = "Find the text:";
const String RsFounds = "Found %s";
const String RsEYearFileDamaged = "The year file \"%s\" is damaged at line %d: %s";
const String RsEYearFileNoName = "No year file is named";
// The limits stand in the text itself and not as placeholders, so a change of the accepted years
// has to be made here too.
const String RsEYearOutOfRange = "The year %d lies outside 1 to 9999";

// The CSV file table, its bound controls and navigator.
const String RsReplaceExistingDatabase = "The file %s exists already. Replace it?";
const String RsENoFieldsDefined = "No fields are defined";
const String RsECSVDamaged = "The CSV file %s is damaged at line %d: %s";
const String RsECSVWriteFailed = "The CSV file %s could not be written: %s";
const String RsECSVReadFailed = "The CSV file %s could not be read: %s";
// Raised before a write when the file's size or hash no longer matches what the table last read or
// wrote; the table then goes back to its state before the change.
const String RsECSVChanged = "The CSV file %s was changed by someone else since it was read; open it again";
const String RsCSVUnclosedQuote = "a quoted value is not closed";
const String RsCSVTextAfterQuote = "text follows the closing quote of a value";
const String RsCSVQuoteInValue = "a double quote stands inside a value that is not quoted";
const String RsCSVTooManyValues = "the record holds %d values, the header names %d fields";
// The navigator's constructor pairs the hints from here to RsRefreshHint with its buttons through
// their addresses, so the texts are read when a navigator is built.
const String RsFirstHint = "First record";
const String RsPreviousHint = "Previous record";
const String RsFindHint = "Find a record";
const String RsNextHint = "Next record";
const String RsLastHint = "Last record";
const String RsAddHint = "Add a record";
const String RsDeleteHint = "Delete the record";
const String RsPostHint = "Save the record";
const String RsRefreshHint = "Show the record again";
const String RsCVSDatabase = "CSV table";
const String RsFindText = "Text to find:";
// The grid printer and its preview.
const String RsPrintOptionsPageFooter = "date|time|page";
// A VCL date pattern and not a message: d is the day without a leading zero, mmm the short month
// name, yyyy the four-digit year.
const String RsPrintOptionsDateFormat = "d mmm yyyy";
// Here nn stands for the minutes, since mm by itself means the month in VCL patterns; five past
// nine gives 09:05.
const String RsPrintOptionsTimeFormat = "hh:nn";
const String RsPaged = "Page %d";
const String RsOfd = "of %d";
const String RsNoPrinterIsInstalled = "No printer is installed";

VCL_CLASS(EKxPaintFXError, EQuillException)

// The SAL interpreter and its word sets.
const String RsEUnterminatedIncludeDirectiveNears = "Unterminated include directive near '%s'";
const String RsEOngetUnitEventHandlerIsNotAssigned = "OnGetUnit event handler is not assigned";
const String RsECouldNotIncludeUnits = "Could not include unit '%s'";
const String RsEUnterminatedCommentNears = "Unterminated comment near '%s'";
const String RsESALUnterminatedStringNears = "Unterminated string near '%s'";
const String RsEUnterminatedProcedureNears = "Unterminated procedure near '%s'";
const String RsEVariablesAllreadyDefineds = "Variable '%s' is already defined, near '%s'";
const String RsEVariablesIsNotYetDefineds = "Variable '%s' is not yet defined, near '%s'";
const String RsEProceduresNears = "Unknown word '%s' near '%s'";
const String RsEUndefinedProcedures = "Undefined procedure '%s'";
const String RsECouldNotFindEndOfProcedure = "Could not find the end of the procedure";
const String RsEProgramStopped = "Program stopped";
const String RsESALStackOverflow = "Stack overflow";
const String RsESALStackUnderflow = "Stack underflow";
const String RsEBooleanStackOverflow = "Boolean stack overflow";
const String RsEBooleanStackUnderflow = "Boolean stack underflow";
const String RsESALReturnStackOverflow = "Return stack overflow";
const String RsESALReturnStackUnderflow = "Return stack underflow";
const String RsEUnclosedControlWords = "The control word '%s' is never closed";
// The closing word goes first: X and Y give "'X' cannot close the open 'Y'".
const String RsEControlWordMismatchs = "'%s' cannot close the open '%s'";
const String RsENoVariableSelected = "No variable is selected";
const String RsESALRunning = "The program is running";
const String RsESALFreedWhileRunning = "The interpreter was freed while its program ran";
const String RsEDivisionByZeroError = "Division by zero";
const String RsEVariablesIsNotInitialized = "Variable '%s' is not initialized";
const String RsEMissingendselect = "Missing endselect";
const String RsEWordSetFreed = "The word set of this word was freed";

// The turtle interpreter.
const String RsErrorCanvasNotAssigned = "error: canvas not assigned";
const String RsEmptyScript = "empty script";
const String RsSymbolsIsNotDefined = "symbol %s is not defined";
const String RsStackOverflow = "stack overflow";
const String RsStackUnderflow = "stack underflow";
const String RsStackUnderflowIns = "stack underflow in %s";
const String RsNumberStackOverflow = "number stack overflow";
const String RsNumberStackUnderflow = "number stack underflow";
const String RsInvalidIntegerIns = "invalid integer in %s";
const String RsInvalidColorIns = "invalid color in %s";
const String RsInvalidTextIns = "invalid text in %s";
const String RsErrorIns = "error in %s";
const String RsInvalidParameterIns = "invalid parameter in %s";
const String RsNotAllowedIns = "zero not allowed in %s";
// The limits 3 and 12 in this text and the next are literal and the one placeholder takes the
// word's name, so a changed limit means a changed text.
const String RsNeedMinimumOfSidesIns = "need a minimum of 3 sides in %s";
const String RsMaximumSidesExceededIns = "maximum of 12 sides exceeded in %s";
const String RsInvalidPenMode = "invalid pen mode";
const String RsInvalidCopyMode = "invalid copy mode";
const String RsMissingFontname = "missing font name";
const String RsDivisionByZero = "division by zero";
const String RsCanNotTakeSqrtOf = "cannot take the square root of 0 or less";
const String RsMissingAfterComment = "missing } after comment";
const String RsMissingAfterBlock = "missing ] after block";
const String RsNumberExpectedIns = "number expected in %s";
const String RsSymbolExpectedAfterIf = "symbol expected after if";
const String RsDivisionByZeroNotAllowedInIn = "division by zero not allowed in indiv";
const String RsTokenExpected = "token expected";
const String RssDoesNotExist = "%s does not exist";
const String RsTurtleFreedWhileRunning = "the turtle was freed while its program ran";
const String RsNumberOutOfRangeIns = "number out of range in %s";

// The logic simulation, the PID controller and linker, the trend scope and
// the bar indicator.
const String RsESimIndex = "%s index %d is out of range (0 to %d)";
const String RsESimNotANumber = "%s must be a number";
const String RsESimAtLeast = "%s cannot be %d: the lowest allowed is %d";
const String RsESimAtMost = "%s cannot be %d: the highest allowed is %d";
// Takes the sample index and then the count, not the highest index: for a line of 5 samples, index
// 5 reads "sample 5 is out of range: the line holds 5".
const String RsESimEmptyScope = "sample %d is out of range: the line holds %d";
VCL_CLASS(EKxSimError, EQuillException)

}  // namespace kx
