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

// Logins: the storage value names, the database hint and the refusal
// (which never tells whether the user or the password was wrong).
extern const String RsLastLoginUserName;
extern const String RsSelectDatabase;
extern const String RsLastAliasName;
extern const String RsDatabaseName;
extern const String RsEInvalidUserName;
extern const String RsELoginServerNotNamed;
extern const String RsEPasswordFieldTooShort;
// The engine error dialog (the wizard has an RsNextButtonCaption of its own).
extern const String RsDBExceptCaption;
extern const String RsBDEErrorLabel;
extern const String RsServerErrorLabel;
extern const String RsDbeNextButtonCaption;
extern const String RsDbePrevButtonCaption;
extern const String RsDetailsLeftCaption;
extern const String RsDetailsRightCaption;
extern const String RsDbeOKButton;
extern const String RsDbeCancelButton;

}  // namespace kx
