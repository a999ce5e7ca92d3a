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

}  // namespace kx
