// A seam for tests of the destructive folder routines (ClearDir, DeleteDir,
// DeleteFiles, CopyDir, DeleteReadOnlyFile): a hook called after their path
// check and before they touch the disk, so a test can change the disk in
// between. Not for use outside tests.
#pragma once

#include "System.h"

namespace kx {

// Called with the checked absolute path; nullptr (the default) for none.
using TKxCheckedPathHook = void (*)(const vcl::String& CheckedPath);
void SetCheckedPathHook(TKxCheckedPathHook Hook);

}  // namespace kx
