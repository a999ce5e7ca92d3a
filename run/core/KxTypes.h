// Shared types of the foundation: the design-time "about" property that
// every library component publishes and the library's own component
// messages.
#pragma once

#include "Classes.h"
#include "win/Messages.h"

namespace kx {
using namespace vcl;

// The library's component messages, numbered from the framework's CM_BASE.
constexpr UINT CM_KXBUTTONPRESSED = CM_BASE + 81;    // $B051
constexpr UINT CM_KXFORCESIZE = CM_BASE + 85;        // $B055
constexpr UINT CM_KXNOSUBCLASSQUERY = CM_BASE + 2000;  // $B7D0

// The type of the published AboutQuill property. It carries no data: a
// design-time editor opens the library's about box from it. Never stored.
enum TQuillAboutInfo { qaiAbout };
VCL_DECLARE_ENUM(TQuillAboutInfo)

}  // namespace kx

// The non-visual component base, which code has long found here.
#include "KxComponentBase.h"
