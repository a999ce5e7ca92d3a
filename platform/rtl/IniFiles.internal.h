// File helpers shared by the settings stores (INI files and the registry).
#pragma once

#include <sys/types.h>

#include "System.h"

namespace vcl::detail {

enum class TReadResult { Ok, Missing, Failed };

// Reads the whole file. On Failed, Error holds errno.
TReadResult ReadWholeFile(const String& Path, String& Data, int& Error);

// Replaces Path's content through a temporary file in the same folder that
// is renamed over it, so readers see the old or the new content, never a
// mix, and a failure leaves the old file as it was. A symbolic link is
// followed (the link stays). An existing file keeps its permissions; a new
// one gets NewMode less the umask. Returns 0 or the errno of the failure.
int WriteFileAtomically(const String& Path, const String& Data, mode_t NewMode);

}  // namespace vcl::detail
