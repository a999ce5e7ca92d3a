// Per-thread message hooks of the WH_GETMESSAGE kind: each message a thread
// takes from its queue (PeekMessage, GetMessage) passes the thread's hooks,
// newest first, before it is returned. A hook may change the message (set it
// to WM_NULL to have it ignored) and passes it on with CallNextHookEx.
#pragma once

#include <functional>

#include "win/WinTypes.h"

namespace vcl {

constexpr Integer WH_GETMESSAGE = 3;
constexpr Integer WH_MOUSE = 7;
constexpr Integer HC_ACTION = 0;

// WH_MOUSE hooks see each mouse message (WM_MOUSEFIRST..WM_MOUSELAST and the
// WM_NC... ones) a thread takes from its queue with PM_REMOVE, before its
// WH_GETMESSAGE hooks: Code is HC_ACTION, WParam the message number and
// LParam a MOUSEHOOKSTRUCT*. A hook that answers non-zero discards the
// message (it becomes WM_NULL).
struct MOUSEHOOKSTRUCT {
  TPoint pt;  // screen coordinates
  HWND hwnd = 0;
  UINT wHitTestCode = 0;
  UINT_PTR dwExtraInfo = 0;
};
using PMouseHookStruct = MOUSEHOOKSTRUCT*;

// Code is HC_ACTION, WParam the PM_ flags of the retrieval (PM_REMOVE when
// the message leaves the queue), LParam the TMsg* of the message.
using THookProc = LRESULT (*)(Integer Code, WPARAM WParam, LPARAM LParam);
using THookFunction = std::function<LRESULT(Integer Code, WPARAM WParam, LPARAM LParam)>;

// Only WH_GETMESSAGE and WH_MOUSE for one thread (ThreadId 0: the calling
// one) are supported; 0 for anything else.
HHOOK SetWindowsHookEx(Integer IdHook, THookProc Proc, HINSTANCE Mod, DWORD ThreadId);
HHOOK SetWindowsHookEx(Integer IdHook, THookFunction Proc, DWORD ThreadId);
bool UnhookWindowsHookEx(HHOOK Hook);
LRESULT CallNextHookEx(HHOOK Hook, Integer Code, WPARAM WParam, LPARAM LParam);

// A message for the dialog window Dlg or one of its children is translated
// and dispatched here; true when it was.
bool IsDialogMessage(HWND Dlg, TMsg& Msg);

// Runs the calling thread's hooks on a message just retrieved.
void RunGetMessageHooks(TMsg& Msg, UINT RemoveFlags);

}  // namespace vcl
