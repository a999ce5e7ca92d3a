// Messages and captions of the non-visual utility components.
#pragma once

#include "System.h"

namespace kx {
using vcl::String;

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

}  // namespace kx
