/*
 * Defines the message and display texts as constant String objects at namespace scope, grouped by
 * the area that reports them. They get external linkage from the extern declarations in the header
 * included here; without those, a namespace-scope const would stay private to this source file.
 * The strings hold no logic: a text with a placeholder is a pattern for Format, and the others can
 * be used as they stand. Initialization order between source files is not fixed, so a static
 * initializer elsewhere must not count on these objects being constructed already.
 */
#include "KxResources.h"

namespace kx {

// Schedule manager, schedules, appointments and view bases.
const String RsECouldNotRetrieveSchedule = "Could not retrieve the schedule";
const String RsECouldNotReleaseSchedule = "Could not release the schedule";
const String RsEScheduleManagerNotificationFailedSc = "Schedule manager notification failed: the schedule manager is not assigned";
const String RsEScheduleNotificationFailed = "Schedule notification failed: the schedule is not assigned";
const String RsEAppointmentNotificationFailed = "Appointment notification failed: the appointment is not assigned";
const String RsECouldNotCreateAppointmentObject = "Could not create the appointment object";
const String RsECouldNotCreateCustomImageMap = "Could not create the custom image map";
const String RsECouldNotCreateNewAppointment = "Could not create a new appointment";
// The wording covers only a start date after the end date; equal dates are not called invalid
// here, unlike the times in the next text.
const String RsEInvalidStartAndEndDates = "Invalid start and end dates: the start date lies after the end date";
// Equal times break this rule too, because the start has to come strictly before the end.
const String RsEInvalidStartAndEndTimes = "Invalid start and end times: the start time must come before the end time";
const String RsEInvalidTriggerForRefreshControls = "Invalid trigger for refreshing the controls";
const String RsEInvalidScopeInReconcileRefresh = "Invalid scope while reconciling the refresh";

// Printers.
const String RsECouldNotCreateADocumentBecauseA = "Could not create a document because a document already exists";
const String RsECouldNotFinishDocumentBecauseNo = "Could not finish the document because no document is being created";
const String RsEDocumentDoesNotExist = "The document does not exist";
// This text speaks of direct printing, while the next one speaks of a document that is still being
// built; keep the two conditions apart when choosing one.
const String RsEDocumentPagesCannotBeAccessedIf = "Document pages cannot be accessed while printing directly";
const String RsEDocumentPagesAreInaccessibleUntil = "Document pages are inaccessible until the document has been finished";
const String RsECouldNotRetrievePageCount = "Could not retrieve the page count";
const String RsEOnlyAFinishedDocumentCanBePrinted = "Only a finished document can be printed";
const String RsEThereAreNoPagesToPrint = "There are no pages to print";
const String RsEDocumentMustBeFinishedToSaveToFile = "The document must be finished before it can be saved to a file";
const String RsEThisPropertyCannotBeChangedIfA = "This property cannot be changed while a document exists";
const String RsECouldNotCreateTKxTFPrinterPageLayou = "Could not create the printer page layout";
const String RsEThereIsNoDataToPrint = "There is no data to print";
const String RsENoPageInfoExists = "No page information exists";
// The number fills %d, so a height of -5 reads "Invalid header height: -5".
const String RsEInvalidHeaderHeightd = "Invalid header height: %d";
const String RsEInvalidFooterHeightd = "Invalid footer height: %d";
const String RsEInvalidRowd = "Invalid row: %d";

// Dates and the sparse matrix.
const String RsEInvalidMonthValue = "Invalid month value: %d";
const String RsEInvalidDayOfWeekValue = "Invalid day of week value: %d";
const String RsEResultDoesNotFallInMonth = "The result does not fall in the month";
const String RsEMatrixMustBeEmpty = "The matrix must be empty";

// Day views and time blocks.
const String RsEColumnIndexOutOfBounds = "Column index out of bounds";
const String RsERowIndexOutOfBounds = "Row index out of bounds";
// This and the next text state the same ordering rule from its two ends, one naming the start time
// and the other the end time.
const String RsEGridStartTimeCannotBeAfterGridEndTi = "The grid start time cannot be after the grid end time";
const String RsEGridEndTimeCannotBePriorToGridStart = "The grid end time cannot be prior to the grid start time";
const String RsEInvalidPrimeTimeStartTime = "Invalid prime time start time";
const String RsEInvalidPrimeTimeEndTime = "Invalid prime time end time";
const String RsEGridGranularityCannotBeGreater = "The grid granularity cannot be greater than the time block granularity";
// A block of 30 over a grid of 15 meets this rule, since 30 divided by 15 leaves nothing; a grid
// of 20 breaks it with a remainder of 10.
const String RsETimeBlockGranularityMustBeEvenly = "The time block granularity must be evenly divisible by the grid granularity";
const String RsETimeBlocksMustBeginExactlyOn = "Time blocks must begin exactly on a grid time division";
const String RsEATimeBlockNameCannotBeNull = "A time block name cannot be empty";
const String RsECorruptAppointmentMap = "The appointment map is corrupt";
const String RsEMapColNotFoundForAppointment = "No map column was found for the appointment";
// The quotes around %s keep an empty folder name visible, as ''.
const String RsEMapDumpNeedsAFolder = "A map dump needs an existing folder: '%s'";
// Only the upper limit is an argument, and the lower limit of 1 is fixed in the text. With 31 it
// reads "A linear template shows from 1 to 31 days".
const String RsELinearDayCountRange = "A linear template shows from 1 to %d days";
const String RsEAnotherTimeBlockWithTheName = "Another time block with the name \"%s\" already exists";
const String RsEATimeBlockWithTheNamesDoesNotExist = "A time block with the name \"%s\" does not exist";

// Glance views and viewers.
const String RsECellDatesCannotBeChanged = "Cell dates cannot be changed";
const String RsECellCannotBeSplit = "The cell cannot be split";
const String RsEASubcellCannotBeSplit = "A subcell cannot be split";
const String RsECellObjectNotAssigned = "The cell object is not assigned";
const String RsEGlanceControlNotAssigned = "The glance control is not assigned";
// The argument is a string with the details, not an index as in the three texts that follow.
const String RsECellMapHasBeenCorrupteds = "The cell map has been corrupted: %s";
const String RsEInvalidColIndexd = "Invalid column index: %d";
const String RsEInvalidRowIndexd = "Invalid row index: %d";
const String RsEApptIndexOutOfBoundsd = "Appointment index out of bounds: %d";

// Display texts.
const String RsGlanceMainTitle = "Glance";
// The argument is a string, so a date has to be turned into text before it goes to Format.
const String RsWeekOf = "Week of %s";
const String RsThisIsTheMajorScale = "This is the major scale";
const String RsThisIsTheMinorScale = "This is the minor scale";

// The argument is text naming what lacks the operation; it ends the sentence, so it needs no full
// stop of its own.
const String RsENotSupported = "This operation is not supported by %s";

}  // namespace kx
