// Texts and error classes of the cipher, archive, cabinet and genetic
// algorithm components.
#pragma once

#include "Classes.h"

namespace kx {
using namespace vcl;

// A bad archive or cabinet (a hostile name, a damaged entry, a size beyond
// the limit) or a file that cannot go into an archive.
VCL_DECLARE_EXCEPTION(EKxArchiveError, EQuillException)

extern const String RsEErrorSetupDll;
extern const String RsENoTest;
extern const String RsENoPopulation;
extern const String RsEArchiveUnsafeName;
extern const String RsEArchiveNameTooLong;
extern const String RsEArchiveTruncated;
extern const String RsEArchiveDamaged;
extern const String RsEArchiveTooLarge;
extern const String RsEArchiveOutside;
extern const String RsEArchiveLevel;
extern const String RsECabinetOpen;
extern const String RsECabinetSpans;

}  // namespace kx
