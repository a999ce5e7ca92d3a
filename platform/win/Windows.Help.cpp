// The help engine (see Help.h).
#include <mutex>

#include "SysUtils.h"
#include "win/Help.h"
#include "win/ShellAPI.h"
#include "win/Windows.h"

namespace vcl {

namespace {

// Sends help requests to an installed hook, or to a fallback that opens HTML files through the
// shell when none is set.
std::mutex HelpLock;
THelpHook& CurrentHelpHook() {
  static THelpHook Hook;
  return Hook;
}

bool DefaultHelp(HWND Wnd, const String& HelpFile, UINT Command, UINT_PTR) {
  const String Ext = LowerCase(ExtractFileExt(HelpFile));
  const bool Html = Ext == ".htm" || Ext == ".html";
  if (Html && Command == HELP_QUIT) return true;
  // ShellExecute reports success as a value above 32.
  if (Html && (Command == HELP_CONTENTS || Command == HELP_FINDER) && FileExists(HelpFile))
    return UINT_PTR(ShellExecute(Wnd, "open", HelpFile, String(), String(), SW_SHOWNORMAL)) > 32;
  SetLastError(ERROR_NOT_SUPPORTED_HELP);
  return false;
}

}  // namespace

bool WinHelp(HWND Wnd, const String& HelpFile, UINT Command, UINT_PTR Data) {
  // The hook is copied under the lock but called after its release, so it may itself call
  // SetHelpHook without a deadlock.
  THelpHook Hook;
  {
    std::lock_guard<std::mutex> G(HelpLock);
    Hook = CurrentHelpHook();
  }
  return Hook ? Hook(Wnd, HelpFile, Command, Data) : DefaultHelp(Wnd, HelpFile, Command, Data);
}

THelpHook SetHelpHook(const THelpHook& Hook) {
  std::lock_guard<std::mutex> G(HelpLock);
  THelpHook Old = CurrentHelpHook();
  CurrentHelpHook() = Hook;
  return Old;
}

}  // namespace vcl
