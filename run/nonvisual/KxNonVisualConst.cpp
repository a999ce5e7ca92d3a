/*
 * Defines the message and caption texts that the non-visual components share. The header has to be
 * included here, because a const at namespace scope has internal linkage unless an extern
 * declaration was seen first; without it other files would not link. The texts are objects that
 * may be built only at program start, so a static initialiser in another source file may run
 * before them.
 */
#include "KxNonVisualConst.h"

namespace kx {

const String RsEProcessIsRunning = "A process is still running";
const String RsEProcessNotRunning = "No process is running";
const String RsEProcessNoProgram = "No program to start: the command line and the application name are empty";
// The %s and %d places are filled in order, so rewording must keep their number, kind and
// sequence.
const String RsEProcessFlagUnsupported = "The creation flag %s cannot be honoured on this system";
const String RsEProcessPriority = "Cannot set the priority %s: %s";
const String RsEProcessWindowsUnknown =
    "The windows of process %d cannot be found: only this program's own windows are known here";
const String RsEProcessCannotEnd = "Cannot reach process %d: %s";
const String RsEProcessNoIconList = "There is no system image list of file icons on this system";
const String RsIdle = "Idle";
const String RsNormal = "Normal";
const String RsHigh = "High";
const String RsRealTime = "Real time";
const String RsEMergeFrameIsForm = "The merge frame is not a child of a form";
const String RsETranslatorBadFile = "The language file cannot be read: %s";
const String RsECannotHookTwice = "Only one mouse gesture hook can be installed at a time";
const String RsEHookAllThreads = "A mouse gesture hook for all threads is not supported: name the thread to hook";
const String RsEMaxNumberOfIDsExceededd = "The profiler cannot number more than %d sections";
const String RsEMaxStackSizeExceededd = "Profiled sections cannot nest deeper than %d";
// Both places are %d, so swapped arguments would not show: the first is the section being left,
// the second the innermost one.
const String RsEProfilerUnbalancedExit = "The profiled section %d was left while section %d was the innermost one entered";
const String RsDefCaption = "Profiler Report";
const String RsTotalElapsedTimedms = "%s - total elapsed time: %d ms";
const String RsDefHeader = "Profiler report of %s, user %s, computer %s";
const String RsProfilerCredit = "Written by the profiler of the non-visual utility components";
// Caption and mask alternate between the bars, as a file dialog's filter expects; here they form
// two pairs, and the last mask, *, also takes names without an extension.
const String RsTextFormatsasctxtinfdocAllFiles = "Text files (*.txt;*.asc;*.inf;*.doc)|*.txt;*.asc;*.inf;*.doc|All files (*)|*";
const String RsEPatchDoesNotFit = "The patch does not fit %s: %s";
const String RsEPatchBadList = "The difference list is damaged: %s";
const String RsEOwnerForm = "The owner of a help component must be a form or sit on a form";
const String RsENoHelpEngine = "No help engine shows %s here: only help files opened through the application's help hook or HTML help files can be shown";
const String RsNoName = "(unnamed)";
const String RsENoItemFoundWithName = "No item named \"%s\" was found";
const String RsTrue = "True";
const String RsFalse = "False";
const String RsELogLineBreak = "A log record cannot hold a line break";
const String RsELogTimeBracket = "A log record's time cannot hold \"]\": it ends the time in the log file";
const String RsEEggNoForm = "The key sequence component must sit on a form";
const String SInvalidPropertyValue = "Invalid property value";
const String RsEEmbeddedDataDamaged = "The embedded data is damaged: it counts %d bytes but holds %d";

}  // namespace kx
