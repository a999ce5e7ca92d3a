// The help engine: WinHelp hands a help request for a help file to the
// application's help hook (SetHelpHook), which a program with a help viewer
// of its own (or a test recording the requests) installs.
//
// Without a hook, the only help files this system can show are HTML pages
// (".htm", ".html"): HELP_CONTENTS, HELP_INDEX and HELP_FINDER open them
// with the desktop's viewer (ShellExecute "open"), and HELP_QUIT succeeds.
// Every other request, and every other kind of help file (the OS's ".hlp"
// and ".chm" files have no engine here), answers false with the last error
// ERROR_NOT_SUPPORTED.
#pragma once

#include <functional>

#include "win/WinTypes.h"

namespace vcl {

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_SETINDEX = 0x0005;
constexpr UINT HELP_SETCONTENTS = 0x0005;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
constexpr UINT HELP_FORCEFILE = 0x0009;
constexpr UINT HELP_KEY = 0x0101;
constexpr UINT HELP_COMMAND = 0x0102;
constexpr UINT HELP_PARTIALKEY = 0x0105;
constexpr UINT HELP_MULTIKEY = 0x0201;
constexpr UINT HELP_SETWINPOS = 0x0203;
constexpr UINT HELP_FINDER = 0x000B;
constexpr DWORD ERROR_NOT_SUPPORTED_HELP = 50;

// The window information of HELP_SETWINPOS (28 bytes, as the OS lays it out).
struct HELPWININFO {
  int32_t wStructSize = 28;
  int32_t x = 0, y = 0, dx = 0, dy = 0;
  int32_t wMax = 0;
  char rgchMember[4] = {};  // the window's name; empty selects the main window
};

// Data is the request's argument: a context number, a pointer to a text
// (HELP_KEY, HELP_PARTIALKEY, HELP_COMMAND) or to a HELPWININFO.
using THelpHook = std::function<bool(HWND Wnd, const String& HelpFile, UINT Command, UINT_PTR Data)>;

bool WinHelp(HWND Wnd, const String& HelpFile, UINT Command, UINT_PTR Data);
// Installs Hook (an empty one brings the default back) and returns the one
// it replaces.
THelpHook SetHelpHook(const THelpHook& Hook);

}  // namespace vcl
