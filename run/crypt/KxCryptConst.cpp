/*
 * Defines the exception class and message texts with which the archive and genetic algorithm code
 * report errors. Texts holding %s or %d are patterns for Format, so the callers' values must match
 * them in number, order and type.
 */
#include "KxCryptConst.h"

namespace kx {

VCL_CLASS(EKxArchiveError, EQuillException)

const String RsEErrorSetupDll = "The cabinet library could not be initialised";
// Raised before a generation is touched, and also by Test for each member, since a handler can
// unassign the event during a run.
const String RsENoTest = "OnTestMember is not assigned: the genetic algorithm has no fitness function";
const String RsENoPopulation = "There is no generation to breed from: call NewGeneration first";
const String RsEArchiveUnsafeName = "Refused entry \"%s\": its name leads outside the target folder";
const String RsEArchiveNameTooLong = "\"%s\" is longer than the 255 bytes an archive entry can hold";
const String RsEArchiveTruncated = "The archive ends inside an entry (%s)";
const String RsEArchiveDamaged = "The data of entry \"%s\" is damaged";
const String RsEArchiveTooLarge = "Entry \"%s\" is larger than the limit of %s bytes";
const String RsEArchiveOutside = "Refused entry \"%s\": the target folder leads elsewhere through a link";
const String RsEArchiveLevel = "Compression level %d is outside -1 to 9";
const String RsECabinetOpen = "The cabinet \"%s\" cannot be read";
const String RsECabinetSpans = "\"%s\" continues in the next cabinet \"%s\", which was not given";

}  // namespace kx
