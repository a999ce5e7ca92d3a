// Field-layout storage of a dataset, as the data grid uses it for grids
// without persistent columns.
#pragma once

#include "KxAppStorage.h"
#include <vector>

#include "db/DB.h"

namespace kx {

// The words of a stored layout value: split at blanks and commas, empty
// words skipped.
std::vector<String> SplitLayoutWords(const String& S);
// The storage section of a dataset: its form's default section when a form
// owns it, else its component name.
String DataSetSectionName(TDataSet* DataSet);
// One value "index,display width,visible" per field under Path.
void InternalSaveFields(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path);
// Reads what InternalSaveFields wrote; malformed words keep the field's values.
void InternalRestoreFields(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path,
                           bool RestoreVisible);

}  // namespace kx
