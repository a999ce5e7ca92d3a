// Message texts of the Brenn graphics.
#pragma once

#include "KxTypes.h"

namespace kx {

extern const String RsESourceBitmapTooSmall;
extern const String RsEBrennZeroSize;    // "... must be at least one pixel wide and high"
extern const String RsEBrennZeroAmount;  // "... must not be 0"
extern const String RsEBrennNot24Bit;    // "... must be 24-bit"
extern const String RsEBrennNoBitmap;    // "no bitmap given"

// The paint image control and its tool windows.
extern const String RsEBrennDrawRange;   // %s property, %d value, %d lowest allowed
extern const String RsEBrennDrawMax;     // %s property, %d value, %d highest allowed
extern const String RsImageMustBeSquare;
extern const String RsSumOfRadiTolarge;
extern const String RsBothRadiMustBeGr;  // %d the smallest radius
extern const String RsPainterQuickBackdrops;
extern const String RsEnterName;
extern const String RsNoItemSelected;
extern const String RsErrorInPresets;
// The sticky note.
extern const String RsEditStickerCaption;

// The XML object model: %s the reader's message, %d line and column.
extern const String RsEXMLSyntax;
extern const String RsEXMLTooDeep;            // %d the deepest level allowed
extern const String RsEXMLBadName;            // %s the name
extern const String RsEXMLBadText;            // %s the element's name
extern const String RsEXMLDuplicateAttribute; // %s the attribute, %s the element
extern const String RsEXMLEmptyPathStep;      // %s the path

// The formula parser's internal errors (states and rules it never reaches).
extern const String RsEBadTokenState;
extern const String RsEInvalidReduction;

// The formula outline (tree view).
extern const String RsNewNode;
extern const String RsNew;
extern const String RsRecalculateErr;      // %s the expression
extern const String RsTreeViewFiles;
extern const String RsSaveCurrentTree;
extern const String RsSearch;
extern const String RsSearchFor;
extern const String RsNoMoresFound;        // %s the search text

// The spell checker.
extern const String RsENoDictionaryLoaded;
extern const String RsESpellerBusy;

// The year planner.
extern const String RsToday;
extern const String RsYear;
extern const String RsYearGrid;
extern const String RsEnterYear;
extern const String RsInvalidYear;         // %s the text entered
extern const String RsEdit;
extern const String RsColor;
extern const String RsNoColor;
extern const String RsCopyItem;
extern const String RsCutItem;
extern const String RsPasteItem;
extern const String RsDeleteItem;
extern const String RsSaveAllInfo;
extern const String RsSaveFoundInfo;
extern const String RsBorderColor;
extern const String RsBookMarkColor;
extern const String RsFindItem;
extern const String RsClearFind;
extern const String RsYearGridFind;
extern const String RsEnterSeachText;
extern const String RsFounds;              // %s the name (no folder) of the export
extern const String RsEYearFileDamaged;    // %s file name, %d line, %s what is wrong
extern const String RsEYearFileNoName;
extern const String RsEYearOutOfRange;     // %d the year asked for

// The CSV file table, its bound controls and navigator.
extern const String RsReplaceExistingDatabase;  // %s the file name
extern const String RsENoFieldsDefined;
extern const String RsECSVDamaged;              // %s the file, %d the line, %s what is wrong
extern const String RsECSVWriteFailed;          // %s the file, %s the system's reason
extern const String RsECSVReadFailed;           // %s the file, %s the system's reason
extern const String RsECSVChanged;              // %s the file
extern const String RsCSVUnclosedQuote;
extern const String RsCSVTextAfterQuote;
extern const String RsCSVQuoteInValue;
extern const String RsCSVTooManyValues;         // %d values, %d fields
extern const String RsFirstHint;
extern const String RsPreviousHint;
extern const String RsFindHint;
extern const String RsNextHint;
extern const String RsLastHint;
extern const String RsAddHint;
extern const String RsDeleteHint;
extern const String RsPostHint;
extern const String RsRefreshHint;
extern const String RsCVSDatabase;
extern const String RsFindText;
// The grid printer and its preview.
extern const String RsPrintOptionsPageFooter;
extern const String RsPrintOptionsDateFormat;
extern const String RsPrintOptionsTimeFormat;
extern const String RsPaged;                    // %d the page within its strip
extern const String RsOfd;                      // %d the number of pages
extern const String RsNoPrinterIsInstalled;

// Raised by the effects when an argument would make them divide by zero or
// run outside their bitmaps; nothing has been changed when it is raised.
VCL_DECLARE_EXCEPTION(EKxPaintFXError, EQuillException)

// The SAL interpreter and its word sets.
extern const String RsEUnterminatedIncludeDirectiveNears;  // %s the 50 characters from the directive
extern const String RsEOngetUnitEventHandlerIsNotAssigned;
extern const String RsECouldNotIncludeUnits;         // %s unit name
extern const String RsEUnterminatedCommentNears;     // %s the remaining text
extern const String RsESALUnterminatedStringNears;   // %s the remaining text
extern const String RsEUnterminatedProcedureNears;   // %s the remaining text
extern const String RsEVariablesAllreadyDefineds;    // %s token, %s the remaining text
extern const String RsEVariablesIsNotYetDefineds;    // %s token, %s the remaining text
extern const String RsEProceduresNears;              // %s token, %s the remaining text
extern const String RsEUndefinedProcedures;          // %s the "proc-" name
extern const String RsECouldNotFindEndOfProcedure;
extern const String RsEProgramStopped;
extern const String RsESALStackOverflow;
extern const String RsESALStackUnderflow;
extern const String RsEBooleanStackOverflow;
extern const String RsEBooleanStackUnderflow;
extern const String RsESALReturnStackOverflow;
extern const String RsESALReturnStackUnderflow;
extern const String RsEUnclosedControlWords;   // %s the word left open
extern const String RsEControlWordMismatchs;   // %s the closing word, %s the open word
extern const String RsENoVariableSelected;
extern const String RsESALRunning;
extern const String RsESALFreedWhileRunning;
extern const String RsEDivisionByZeroError;
extern const String RsEVariablesIsNotInitialized;  // %s the variable's name
extern const String RsEMissingendselect;
extern const String RsEWordSetFreed;

// The turtle interpreter; the ones ending in "Ins" take the word's name.
extern const String RsErrorCanvasNotAssigned;
extern const String RsEmptyScript;
extern const String RsSymbolsIsNotDefined;  // %s the token
extern const String RsStackOverflow;
extern const String RsStackUnderflow;
extern const String RsStackUnderflowIns;
extern const String RsNumberStackOverflow;
extern const String RsNumberStackUnderflow;
extern const String RsInvalidIntegerIns;
extern const String RsInvalidColorIns;
extern const String RsInvalidTextIns;
extern const String RsErrorIns;
extern const String RsInvalidParameterIns;
extern const String RsNotAllowedIns;
extern const String RsNeedMinimumOfSidesIns;
extern const String RsMaximumSidesExceededIns;
extern const String RsInvalidPenMode;
extern const String RsInvalidCopyMode;
extern const String RsMissingFontname;
extern const String RsDivisionByZero;
extern const String RsCanNotTakeSqrtOf;
extern const String RsMissingAfterComment;
extern const String RsMissingAfterBlock;
extern const String RsNumberExpectedIns;
extern const String RsSymbolExpectedAfterIf;
extern const String RsDivisionByZeroNotAllowedInIn;
extern const String RsTokenExpected;
extern const String RssDoesNotExist;  // %s the variable's name
extern const String RsTurtleFreedWhileRunning;
extern const String RsNumberOutOfRangeIns;

// The logic simulation, the PID controller and linker, the trend scope and
// the bar indicator.
extern const String RsESimIndex;        // %s what is indexed, %d the index, %d the highest allowed
extern const String RsESimNotANumber;   // %s the property
extern const String RsESimAtLeast;      // %s the property, %d the value, %d the lowest allowed
extern const String RsESimAtMost;       // %s the property, %d the value, %d the highest allowed
extern const String RsESimEmptyScope;   // %d the sample index, %d the count
// Raised by the simulation controls for a value they cannot take; nothing
// has been changed when it is raised.
VCL_DECLARE_EXCEPTION(EKxSimError, EQuillException)

}  // namespace kx
