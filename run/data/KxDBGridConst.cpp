/*
 * Defines the message constants once for all users of the header. The include matters: a
 * namespace-level const is local to its file unless an extern declaration comes first. Texts with
 * %s need one string argument when formatted.
 */
#include "KxDBGridConst.h"

namespace kx {

const String RsEKxDBGridControlPropertyNotAssigned = "No edit control named for the field \"%s\"";
const String RsEKxDBGridUserSortNotAssigned = "The grid sorts with a handler, but OnUserSort is not assigned";
const String RsEKxDBGridIndexPropertyMissing = "The dataset does not publish the index properties the grid needs to sort";
const String RsEKxDBGridBadFieldKind = "The field \"%s\" cannot be sorted on";
const String RsEKxDBGridIndexMissing = "The dataset has no index on \"%s\"";
const String RsKxDBGridSelectTitle = "Select columns";
const String RsKxDBGridSelectWarning = "At least one column must be visible!";
const String RsKxDBGridSelectOption = "Show field names";
const String RsKxDBGridOKCaption = "&OK";

}  // namespace kx
