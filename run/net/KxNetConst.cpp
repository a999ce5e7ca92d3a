#include "KxNetConst.h"

namespace kx {

const String RsBriskAgent = "Quill Brisk Grabber/1.0";
const String RsDefaultOutputFileName = "output.txt";
const String RsEGrabberNotStopped = "The grabber must be stopped before its URL can change";
const String RsENoGrabberForUrl = "No grabber can fetch the URL \"%s\"";
const String RsEAtLeastOneGrabberRunning = "The URL list cannot change while grabbers are running";
const String RsFileNotFoundFmt = "File \"%s\" not found";
const String RsELocalFileNotAllowedFmt = "Reading the local file \"%s\" is not allowed";
const String RsEHttpStatusFmt = "The server answered %s";
const String RsETransferFailedFmt = "Transfer failed: %s";
const String RsEServerSaidFmt = "%s (the server said: %s)";
const String RsENoTransferLayer = "The transfer library could not be started";

const String RsPVCReleaseTypeProduction = "Production";
const String RsPVCReleaseTypeBeta = "Beta";
const String RsPVCReleaseTypeAlpha = "Alpha";
const String RsPVSiceB = "%d Bytes";
const String RsPVSiceKB = "%.2f KB";
const String RsPVSiceMB = "%.2f MB";
const String RsPVSiceGB = "%.2f GB";
const String RsPVCDownloading = "Downloading ...";
const String RsPVTempFileNameExtension = ".tmp";
const String RSProgramVersionInfo_ObjectHint = "One published release of the program";
const String RSProgramVersionInfo_PropertyHint_DownloadPassword = "The download needs a password";
const String RSProgramVersionInfo_PropertyHint_LocalInstallerParams = "Parameters given to the installer";
const String RSProgramVersionInfo_PropertyHint_ProgramLocationPath = "Remote folder of the installer";
const String RSProgramVersionInfo_PropertyHint_ProgramLocationFileName = "Remote file name of the installer";
const String RSProgramVersionInfo_PropertyHint_ProgramVersion = "Version number, such as 2.10.0.4";
const String RSProgramVersionInfo_PropertyHint_VersionDescription = "What changed in this release";
const String RSProgramVersionInfo_PropertyHint_ProgramReleaseType = "Production, beta or alpha release";
const String RSProgramVersionInfo_PropertyHint_ProgramSize = "Size of the installer in bytes";
const String RSProgramVersionInfo_PropertyHint_ProgramReleaseDate = "Release date";
const String RSProgramVersionHistory = "Program versions";
const String RSProgramVersionHistory_ObjectHint = "The published releases of the program";
const String RSProgramVersionHistory_PropertyHint_Production = "The newest production release";
const String RSProgramVersionHistory_PropertyHint_beta = "The newest beta release";
const String RSProgramVersionHistory_PropertyHint_alpha = "The newest alpha release";
const String RsPVDefaultVersioninfoFileName = "versioninfo.ini";
const String RsPVCDialogCaption = "%s: a new version";
const String RsPVCDialogExecuteButton = "&Execute";
const String RsPVCNewVersionAvailable = "The version %s of %s is available.";
const String RsPVCChooseWhichVersion = "Which version do you want?";
const String RsPVInfoButtonCaption = "Info";
const String RsPVCChooseOperation = "What do you want to do?";
const String RsPVCOperationIgnore = "Ignore it";
const String RsPVCOperationDownloadOnly = "Download it only";
const String RsPVCOperationDownloadInstall = "Download and install it";
const String RsPVCWhatNewInS = "What is new in %s";
const String RsPVCChangesBetween = "Changes between %s and %s";
const String RsPVCFileDownloadNotSuccessful = "The file could not be downloaded.";
const String RsPVCDownloadCancelled = "The download was cancelled.";
const String RsPVCDownloadSuccessfulInstallManually = "The file was downloaded to %s. Please install it yourself.";
const String RsPVCDownloadSuccessfullInstallNow = "The file was downloaded. Install it now? The program will close.";
const String RsPVCErrorStartingSetup = "The installer could not be started (its signature did not verify, or it did not run).";
const String RsNoClientInstalled = "No mail transport is set up";
const String RsNoUserLogged = "No mail session is open";
const String RsRecipNotValid = "The recipient %s has no address";
const String RsAttachmentNotFound = "The attachment \"%s\" does not exist";
const String RsMailNoServer = "No mail server is set (SmtpServer)";
const String RsMailNoFolder = "No mail folder is set (MailFolder)";
const String RsMailFailedFmt = "The mail could not be sent: %s";
const String RsMailStalledFmt = "the server stopped answering (nothing for %d seconds)";
const String RsMailBadHeaderFmt = "The text \"%s\" cannot stand in a mail header";
const String RsMailNotSupportedFmt = "%s has no counterpart here";
const String RsMailMessageNotFoundFmt = "The message \"%s\" is not in the mail folder";
const String RsMailWriteFailedFmt = "The message could not be saved: %s";

}  // namespace kx
