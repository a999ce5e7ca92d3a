// Opening files and programs "the way the shell does".
//
// ShellExecute goes through a replaceable hook. The default hook hands
// "open" (or an empty operation) of a document, folder or URL to xdg-open,
// runs a program with Parameters split into arguments (double quotes group,
// backslash-quote is a quote, as the OS's command lines have it), and
// "explore" opens a folder; no shell ever sees the texts. The programs are
// started detached. Other operations ("print", "edit", ...) have no
// handler here and return SE_ERR_NOASSOC.
//
// The result follows the OS: a value above 32 is success, 32 or below an
// error code (SE_ERR_FNF, SE_ERR_NOASSOC, ...), also set as the last error.
// Tests install a recording hook so they start nothing.
#pragma once

#include <functional>
#include <vector>

#include "win/WinTypes.h"

namespace vcl {

constexpr Integer SE_ERR_FNF = 2;
constexpr Integer SE_ERR_PNF = 3;
constexpr Integer SE_ERR_ACCESSDENIED = 5;
constexpr Integer SE_ERR_OOM = 8;
constexpr Integer SE_ERR_SHARE = 26;
constexpr Integer SE_ERR_ASSOCINCOMPLETE = 27;
constexpr Integer SE_ERR_NOASSOC = 31;

using TShellExecuteHook = std::function<HINSTANCE(HWND Wnd, const String& Operation, const String& File,
                                                  const String& Parameters, const String& Directory,
                                                  Integer ShowCmd)>;

HINSTANCE ShellExecute(HWND Wnd, const String& Operation, const String& File, const String& Parameters,
                       const String& Directory, Integer ShowCmd);

// Installs Hook (an empty one brings the default back) and returns the one
// it replaces.
TShellExecuteHook SetShellExecuteHook(const TShellExecuteHook& Hook);
// The default: xdg-open and programs through the process layer.
HINSTANCE DefaultShellExecute(HWND Wnd, const String& Operation, const String& File, const String& Parameters,
                              const String& Directory, Integer ShowCmd);
// Splits a parameter line into arguments the way the default hook does.
std::vector<String> SplitShellParameters(const String& Parameters);

}  // namespace vcl
