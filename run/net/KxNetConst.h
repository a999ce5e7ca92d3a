// Message texts of the network components.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

// With extern and no initializer these lines only declare; each name needs its one definition in
// KxNetConst.cpp, or the program does not link. The references are bound during static
// initialization, whose order between source files is not fixed, so a static object elsewhere must
// not read them in its constructor.
extern const String& RsBriskAgent;
extern const String& RsDefaultOutputFileName;
extern const String& RsEGrabberNotStopped;
extern const String& RsENoGrabberForUrl;           // %s: the URL
extern const String& RsEAtLeastOneGrabberRunning;
extern const String& RsFileNotFoundFmt;            // %s: the path
extern const String& RsELocalFileNotAllowedFmt;    // %s: the path
extern const String& RsEHttpStatusFmt;             // %s: the status line's code and reason
extern const String& RsETransferFailedFmt;         // %s: what the transfer layer said
extern const String& RsEServerSaidFmt;             // %s, %s: the failure, the server's last reply
extern const String& RsENoTransferLayer;

// Version check.
extern const String& RsPVCReleaseTypeProduction;
extern const String& RsPVCReleaseTypeBeta;
extern const String& RsPVCReleaseTypeAlpha;
// Takes %d, a whole number of bytes.
extern const String& RsPVSiceB;
// This and the next two take %.2f, a floating-point value already scaled to the unit; the pattern
// does no dividing.
extern const String& RsPVSiceKB;
extern const String& RsPVSiceMB;
extern const String& RsPVSiceGB;
extern const String& RsPVCDownloading;
// Includes the leading dot.
extern const String& RsPVTempFileNameExtension;
extern const String& RSProgramVersionInfo_ObjectHint;
extern const String& RSProgramVersionInfo_PropertyHint_DownloadPassword;
extern const String& RSProgramVersionInfo_PropertyHint_LocalInstallerParams;
extern const String& RSProgramVersionInfo_PropertyHint_ProgramLocationPath;
extern const String& RSProgramVersionInfo_PropertyHint_ProgramLocationFileName;
extern const String& RSProgramVersionInfo_PropertyHint_ProgramVersion;
extern const String& RSProgramVersionInfo_PropertyHint_VersionDescription;
extern const String& RSProgramVersionInfo_PropertyHint_ProgramReleaseType;
extern const String& RSProgramVersionInfo_PropertyHint_ProgramSize;
extern const String& RSProgramVersionInfo_PropertyHint_ProgramReleaseDate;
extern const String& RSProgramVersionHistory;
extern const String& RSProgramVersionHistory_ObjectHint;
extern const String& RSProgramVersionHistory_PropertyHint_Production;
extern const String& RSProgramVersionHistory_PropertyHint_beta;
extern const String& RSProgramVersionHistory_PropertyHint_alpha;
extern const String& RsPVDefaultVersioninfoFileName;
// %s: the application name.
extern const String& RsPVCDialogCaption;
extern const String& RsPVCDialogExecuteButton;
// %s, %s: the release type's text, the application name.
extern const String& RsPVCNewVersionAvailable;
extern const String& RsPVCChooseWhichVersion;
extern const String& RsPVInfoButtonCaption;
extern const String& RsPVCChooseOperation;
extern const String& RsPVCOperationIgnore;
extern const String& RsPVCOperationDownloadOnly;
extern const String& RsPVCOperationDownloadInstall;
// %s: the application name.
extern const String& RsPVCWhatNewInS;
// %s, %s: the version changed from, the version changed to.
extern const String& RsPVCChangesBetween;
extern const String& RsPVCFileDownloadNotSuccessful;
extern const String& RsPVCDownloadCancelled;
// %s: the path of the downloaded installer.
extern const String& RsPVCDownloadSuccessfulInstallManually;
extern const String& RsPVCDownloadSuccessfullInstallNow;
extern const String& RsPVCErrorStartingSetup;
extern const String& RsNoClientInstalled;
extern const String& RsNoUserLogged;
// %s: the recipient as the user is to see it.
extern const String& RsRecipNotValid;
// %s: the attachment.
extern const String& RsAttachmentNotFound;
extern const String& RsMailNoServer;
extern const String& RsMailNoFolder;
// %s: the cause, which follows a colon.
extern const String& RsMailFailedFmt;
// %d: the seconds without an answer, a whole number.
extern const String& RsMailStalledFmt;
// %s: the refused text.
extern const String& RsMailBadHeaderFmt;
extern const String& RsMailNotSupportedFmt;
// %s: the message that was looked for.
extern const String& RsMailMessageNotFoundFmt;
// %s: the cause, which follows a colon.
extern const String& RsMailWriteFailedFmt;

}  // namespace kx
