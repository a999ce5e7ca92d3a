/*
 * Supplies the texts that the network, version check and mail code works with, from error messages
 * to dialog captions and two default file names. Each name is a reference bound to a heap String
 * that has no matching delete, so no static destructor takes the text away. Texts holding %s, %d
 * or %.2f are patterns filled by position, so the number, order and kind of their placeholders
 * must stay in step with the arguments the callers pass. The words around the placeholders carry
 * no such tie.
 */
#include "KxNetConst.h"

namespace kx {

// The texts outlive the program's static objects: grabber threads still
// running while the program ends may report with them.

const String& RsBriskAgent = *new String("Quill Brisk Grabber/1.0");
const String& RsDefaultOutputFileName = *new String("output.txt");
const String& RsEGrabberNotStopped = *new String("The grabber must be stopped before its URL can change");
// The doubled backslash quotes are part of the text: for the URL x:y the user reads: No grabber
// can fetch the URL "x:y".
const String& RsENoGrabberForUrl = *new String("No grabber can fetch the URL \"%s\"");
const String& RsEAtLeastOneGrabberRunning = *new String("The URL list cannot change while grabbers are running");
const String& RsFileNotFoundFmt = *new String("File \"%s\" not found");
const String& RsELocalFileNotAllowedFmt = *new String("Reading the local file \"%s\" is not allowed");
const String& RsEHttpStatusFmt = *new String("The server answered %s");
const String& RsETransferFailedFmt = *new String("Transfer failed: %s");
// Takes the failure first and the server's reply second; swapping the two arguments still formats
// but tells the story backwards.
const String& RsEServerSaidFmt = *new String("%s (the server said: %s)");
const String& RsENoTransferLayer = *new String("The transfer library could not be started");

const String& RsPVCReleaseTypeProduction = *new String("Production");
const String& RsPVCReleaseTypeBeta = *new String("Beta");
const String& RsPVCReleaseTypeAlpha = *new String("Alpha");
// The byte pattern takes a whole number, the larger units below a floating-point one, so a caller
// has to switch the argument's type together with the pattern.
const String& RsPVSiceB = *new String("%d Bytes");
// Two decimals are always printed: 1.5 gives "1.50 KB".
const String& RsPVSiceKB = *new String("%.2f KB");
const String& RsPVSiceMB = *new String("%.2f MB");
const String& RsPVSiceGB = *new String("%.2f GB");
const String& RsPVCDownloading = *new String("Downloading ...");
// The dot belongs to the text, so it is appended to a name as it stands.
const String& RsPVTempFileNameExtension = *new String(".tmp");
const String& RSProgramVersionInfo_ObjectHint = *new String("One published release of the program");
const String& RSProgramVersionInfo_PropertyHint_DownloadPassword = *new String("The download needs a password");
const String& RSProgramVersionInfo_PropertyHint_LocalInstallerParams = *new String("Parameters given to the installer");
const String& RSProgramVersionInfo_PropertyHint_ProgramLocationPath = *new String("Remote folder of the installer");
const String& RSProgramVersionInfo_PropertyHint_ProgramLocationFileName = *new String("Remote file name of the installer");
const String& RSProgramVersionInfo_PropertyHint_ProgramVersion = *new String("Version number, such as 2.10.0.4");
const String& RSProgramVersionInfo_PropertyHint_VersionDescription = *new String("What changed in this release");
const String& RSProgramVersionInfo_PropertyHint_ProgramReleaseType = *new String("Production, beta or alpha release");
const String& RSProgramVersionInfo_PropertyHint_ProgramSize = *new String("Size of the installer in bytes");
const String& RSProgramVersionInfo_PropertyHint_ProgramReleaseDate = *new String("Release date");
const String& RSProgramVersionHistory = *new String("Program versions");
const String& RSProgramVersionHistory_ObjectHint = *new String("The published releases of the program");
const String& RSProgramVersionHistory_PropertyHint_Production = *new String("The newest production release");
const String& RSProgramVersionHistory_PropertyHint_beta = *new String("The newest beta release");
const String& RSProgramVersionHistory_PropertyHint_alpha = *new String("The newest alpha release");
// The version check's constructor copies this into its local file name, so a change here moves the
// file for each check that sets no name of its own.
const String& RsPVDefaultVersioninfoFileName = *new String("versioninfo.ini");
const String& RsPVCDialogCaption = *new String("%s: a new version");
// The ampersand is not shown as such: it marks the E as the button's access key.
const String& RsPVCDialogExecuteButton = *new String("&Execute");
// The dialog passes the release type's text first and the application name second.
const String& RsPVCNewVersionAvailable = *new String("The version %s of %s is available.");
const String& RsPVCChooseWhichVersion = *new String("Which version do you want?");
const String& RsPVInfoButtonCaption = *new String("Info");
const String& RsPVCChooseOperation = *new String("What do you want to do?");
const String& RsPVCOperationIgnore = *new String("Ignore it");
const String& RsPVCOperationDownloadOnly = *new String("Download it only");
const String& RsPVCOperationDownloadInstall = *new String("Download and install it");
const String& RsPVCWhatNewInS = *new String("What is new in %s");
// Filled with the older version first: 1.0 and 2.0 give "Changes between 1.0 and 2.0".
const String& RsPVCChangesBetween = *new String("Changes between %s and %s");
// The fallback for a download that left neither a file nor an error text; when the location has an
// error text, that is shown instead.
const String& RsPVCFileDownloadNotSuccessful = *new String("The file could not be downloaded.");
const String& RsPVCDownloadCancelled = *new String("The download was cancelled.");
const String& RsPVCDownloadSuccessfulInstallManually = *new String("The file was downloaded to %s. Please install it yourself.");
// The promise that the program closes is kept by DownloadThreadOnFinishAll, which posts WM_CLOSE
// to the main form once the installer has started.
const String& RsPVCDownloadSuccessfullInstallNow = *new String("The file was downloaded. Install it now? The program will close.");
// Names both causes because StartInstaller answers a plain false for either of them.
const String& RsPVCErrorStartingSetup = *new String("The installer could not be started (its signature did not verify, or it did not run).");
const String& RsNoClientInstalled = *new String("No mail transport is set up");
const String& RsNoUserLogged = *new String("No mail session is open");
const String& RsRecipNotValid = *new String("The recipient %s has no address");
const String& RsAttachmentNotFound = *new String("The attachment \"%s\" does not exist");
const String& RsMailNoServer = *new String("No mail server is set (SmtpServer)");
const String& RsMailNoFolder = *new String("No mail folder is set (MailFolder)");
const String& RsMailFailedFmt = *new String("The mail could not be sent: %s");
// Starts in lower case, so that it reads on after the colon of a text such as RsMailFailedFmt.
const String& RsMailStalledFmt = *new String("the server stopped answering (nothing for %d seconds)");
const String& RsMailBadHeaderFmt = *new String("The text \"%s\" cannot stand in a mail header");
const String& RsMailNotSupportedFmt = *new String("%s has no counterpart here");
const String& RsMailMessageNotFoundFmt = *new String("The message \"%s\" is not in the mail folder");
const String& RsMailWriteFailedFmt = *new String("The message could not be saved: %s");

}  // namespace kx
