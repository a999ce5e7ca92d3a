// Message texts of the network components.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

extern const String RsBriskAgent;
extern const String RsDefaultOutputFileName;
extern const String RsEGrabberNotStopped;
extern const String RsENoGrabberForUrl;           // %s: the URL
extern const String RsEAtLeastOneGrabberRunning;
extern const String RsFileNotFoundFmt;            // %s: the path
extern const String RsELocalFileNotAllowedFmt;    // %s: the path
extern const String RsEHttpStatusFmt;             // %s: the status line's code and reason
extern const String RsETransferFailedFmt;         // %s: what the transfer layer said
extern const String RsEServerSaidFmt;             // %s, %s: the failure, the server's last reply
extern const String RsENoTransferLayer;

}  // namespace kx
