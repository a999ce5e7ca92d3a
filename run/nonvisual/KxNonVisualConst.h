// Messages and captions of the non-visual utility components.
#pragma once

#include "System.h"

namespace kx {
using vcl::String;

// The extern gives one shared object per text; a name declared here without a definition in the
// .cpp file compiles and fails only when a program that uses it is linked.
extern const String RsEProcessIsRunning;
extern const String RsEProcessNotRunning;
extern const String RsEProcessNoProgram;
extern const String RsEProcessFlagUnsupported;
extern const String RsEProcessPriority;
extern const String RsEProcessWindowsUnknown;
extern const String RsEProcessCannotEnd;
extern const String RsEProcessNoIconList;
extern const String RsIdle;
extern const String RsNormal;
extern const String RsHigh;
extern const String RsRealTime;
extern const String RsEMergeFrameIsForm;
extern const String RsETranslatorBadFile;
// Also thrown when the first component's hook failed to install, because its recogniser alone is
// enough to count as taken.
extern const String RsECannotHookTwice;
// The test for an existing recogniser comes first, so a thread ID of 0 raises this only when no
// other hook component is in place.
extern const String RsEHookAllThreads;
extern const String RsEMaxNumberOfIDsExceededd;
extern const String RsEMaxStackSizeExceededd;
extern const String RsEProfilerUnbalancedExit;
extern const String RsDefCaption;
extern const String RsTotalElapsedTimedms;
extern const String RsDefHeader;
extern const String RsProfilerCredit;
extern const String RsTextFormatsasctxtinfdocAllFiles;
extern const String RsEPatchDoesNotFit;
extern const String RsEPatchBadList;
extern const String RsEOwnerForm;
extern const String RsENoHelpEngine;
extern const String RsNoName;
extern const String RsENoItemFoundWithName;
extern const String RsTrue;
extern const String RsFalse;
extern const String RsELogLineBreak;
extern const String RsELogTimeBracket;
extern const String RsEEggNoForm;
extern const String SInvalidPropertyValue;
extern const String RsEEmbeddedDataDamaged;

}  // namespace kx
