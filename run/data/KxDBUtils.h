// Dataset routines without a control of their own: a full-scan multi-field
// locate, a record copier and small helpers shared by the datasets.
#pragma once

#include "Classes.h"
#include "db/DB.h"

namespace kx {
using namespace vcl;

// Raises EDatabaseError with Msg, with no component attached.
[[noreturn]] void _DBError(const String& Msg);
// The next name of a ';'-separated list, advancing Pos (one-based).
String ExtractFieldNameEx(const String& Fields, Integer& Pos);
// True when the dataset is closed or has no records.
bool IsDataSetEmpty(TDataSet* DataSet);
// Locate for datasets without a usable native one: tests the current
// record, then scans from the first record; goes back to the starting
// record when nothing matches. String fields compare as text (with the
// partial-key and case-insensitive options), all others as variants.
bool DataSetLocateThrough(TDataSet* DataSet, const String& KeyFields, const Variant& KeyValues,
                          TLocateOptions Options);
// Copies the current record of Source into Dest (which must be editing),
// field by field by name (ByName) or by definition position. Auto-increment
// fields of Dest are left alone; Dest is not posted.
void AssignRecord(TDataSet* Source, TDataSet* Dest, bool ByName);

}  // namespace kx
