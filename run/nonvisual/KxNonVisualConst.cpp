#include "KxNonVisualConst.h"

namespace kx {

const String RsEProcessIsRunning = "A process is still running";
const String RsEProcessNotRunning = "No process is running";
const String RsEProcessNoProgram = "No program to start: the command line and the application name are empty";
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

}  // namespace kx
