// Seams for tests of the destructive folder routines (ClearDir, DeleteDir,
// DeleteFiles, CopyDir, DeleteReadOnlyFile): a hook called after their path
// check and before they touch the disk, so a test can change the disk in
// between, and one that changes the device an entry seems to lie on. Not for
// use outside tests.
#pragma once

#include "System.h"

namespace kx {

// Called with the checked absolute path; nullptr (the default) for none.
using TKxCheckedPathHook = void (*)(const vcl::String& CheckedPath);
void SetCheckedPathHook(TKxCheckedPathHook Hook);

// Called for the folder that ClearDir or DeleteDir works on and each folder
// they meet inside it (and for each folder CopyDir is about to enter in its
// destination, the answer unused there), with the folder's name (without its path) and device number;
// answers the device number the routine goes by, so a test can make a
// folder look like the mount point of another file system. nullptr (the
// default) for none.
using TKxEntryDeviceHook = unsigned long long (*)(const vcl::String& EntryName, unsigned long long Device);
void SetEntryDeviceHook(TKxEntryDeviceHook Hook);

}  // namespace kx
