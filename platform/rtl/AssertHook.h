// The run time's assertion hook: Assert calls it with the failed
// assertion's message, file, line and the caller's address before it raises
// EAssertionFailed as usual. Null (the start value) calls nothing. A hook is
// installed and removed by whoever owns it, from the main thread.
#pragma once

#include "System.h"

namespace vcl {

using TAssertErrorProc = void (*)(const String& Message, const String& FileName, Integer LineNumber,
                                  void* ErrorAddr);
extern TAssertErrorProc AssertErrorProc;

}  // namespace vcl
