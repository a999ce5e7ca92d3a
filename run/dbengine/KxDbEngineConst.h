// Messages of the database engine tools.
#pragma once

#include "System.h"

namespace kx {
using vcl::String;

extern const String RsRetryLogin;
extern const String RsELocalDatabase;
extern const String RsETableNotOpen;
extern const String RsETableNotOpenExclusively;
extern const String RsETableNotInExclusiveMode;
extern const String RsENoParadoxDBaseTable;
extern const String RsEInvalidReferenceDescriptor;
extern const String RsETempTableExists;
extern const String RsEBadTerm;
extern const String RsEQueryThreadMode;
extern const String RsEScriptErrorAtLine;
extern const String RsECaptureFilter;
extern const String RsENotCaptureFilter;

}  // namespace kx
