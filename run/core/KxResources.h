// Message and display texts of the library's foundation, shared by the
// packages built on it. Texts holding %d or %s take one integer or one
// string argument through Format.
#pragma once

#include "SysUtils.h"

namespace kx {
using namespace vcl;

// Schedule manager, schedules, appointments and view bases.
extern const String RsECouldNotRetrieveSchedule;
// The extern keyword matters: a const at namespace scope is otherwise local to each source file,
// and the definitions in the source file would not be reachable from others.
extern const String RsECouldNotReleaseSchedule;
extern const String RsEScheduleManagerNotificationFailedSc;
extern const String RsEScheduleNotificationFailed;
extern const String RsEAppointmentNotificationFailed;
extern const String RsECouldNotCreateAppointmentObject;
extern const String RsECouldNotCreateCustomImageMap;
extern const String RsECouldNotCreateNewAppointment;
// Used for dates in the wrong order; the times have their own text below, whose rule also excludes
// equal values.
extern const String RsEInvalidStartAndEndDates;
extern const String RsEInvalidStartAndEndTimes;
extern const String RsEInvalidTriggerForRefreshControls;
extern const String RsEInvalidScopeInReconcileRefresh;

// Printers.
extern const String RsECouldNotCreateADocumentBecauseA;
extern const String RsECouldNotFinishDocumentBecauseNo;
extern const String RsEDocumentDoesNotExist;
extern const String RsEDocumentPagesCannotBeAccessedIf;
extern const String RsEDocumentPagesAreInaccessibleUntil;
extern const String RsECouldNotRetrievePageCount;
extern const String RsEOnlyAFinishedDocumentCanBePrinted;
extern const String RsEThereAreNoPagesToPrint;
extern const String RsEDocumentMustBeFinishedToSaveToFile;
extern const String RsEThisPropertyCannotBeChangedIfA;
extern const String RsECouldNotCreateTKxTFPrinterPageLayou;
extern const String RsEThereIsNoDataToPrint;
extern const String RsENoPageInfoExists;
// This and the next two are patterns with one %d; shown without Format, they would display the
// placeholder itself.
extern const String RsEInvalidHeaderHeightd;
extern const String RsEInvalidFooterHeightd;
extern const String RsEInvalidRowd;

// Dates and the sparse matrix.
extern const String RsEInvalidMonthValue;
// This and the day of week text take the rejected number, while the two after them are complete
// sentences without arguments.
extern const String RsEInvalidDayOfWeekValue;
extern const String RsEResultDoesNotFallInMonth;
extern const String RsEMatrixMustBeEmpty;

// Day views and time blocks.
extern const String RsEColumnIndexOutOfBounds;
// Plain text without an index; RsEInvalidColIndexd and RsEInvalidRowIndexd are the forms that show
// the number.
extern const String RsERowIndexOutOfBounds;
extern const String RsEGridStartTimeCannotBeAfterGridEndTi;
extern const String RsEGridEndTimeCannotBePriorToGridStart;
extern const String RsEInvalidPrimeTimeStartTime;
extern const String RsEInvalidPrimeTimeEndTime;
extern const String RsEGridGranularityCannotBeGreater;
extern const String RsETimeBlockGranularityMustBeEvenly;
extern const String RsETimeBlocksMustBeginExactlyOn;
extern const String RsEATimeBlockNameCannotBeNull;
extern const String RsECorruptAppointmentMap;
extern const String RsEMapColNotFoundForAppointment;
// Takes the folder as a string argument.
extern const String RsEMapDumpNeedsAFolder;
// Takes the largest permitted number of days as an integer, not the rejected count.
extern const String RsELinearDayCountRange;
// This and the next text take the block's name as a string and put it in double quotes themselves,
// so pass the bare name.
extern const String RsEAnotherTimeBlockWithTheName;
extern const String RsEATimeBlockWithTheNamesDoesNotExist;

// Glance views and viewers.
extern const String RsECellDatesCannotBeChanged;
extern const String RsECellCannotBeSplit;
extern const String RsEASubcellCannotBeSplit;
extern const String RsECellObjectNotAssigned;
extern const String RsEGlanceControlNotAssigned;
// Takes a string, unlike the three index texts below, which take an integer.
extern const String RsECellMapHasBeenCorrupteds;
extern const String RsEInvalidColIndexd;
extern const String RsEInvalidRowIndexd;
extern const String RsEApptIndexOutOfBoundsd;

// Display texts.
extern const String RsGlanceMainTitle;
// A pattern with one %s, whereas the other display texts are used unchanged.
extern const String RsWeekOf;
extern const String RsThisIsTheMajorScale;
extern const String RsThisIsTheMinorScale;

// Storages
extern const String RsENotSupported;

}  // namespace kx
