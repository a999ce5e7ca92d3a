// The band site a host gives its bands (see ShellHost.h).
#include "win/ShellHost.h"

namespace vcl {

VCL_CLASS_EX(TBandSite, TInterfacedObject, nullptr, (void)0)

TBandSite::TBandSite(HWND AWindow, bool AWithCommandTarget) : Window(AWindow), WithCommandTarget(AWithCommandTarget) {}

// IInterface is reachable through several bases, so it is answered through IOleWindow each time,
// which gives callers one stable identity pointer.
HRESULT TBandSite::QueryInterface(const TGUID& IID, void** Obj) {
  if (!Obj) return E_POINTER;
  *Obj = nullptr;
  if (IID == IInterface::IID || IID == IOleWindow::IID)
    *Obj = static_cast<IOleWindow*>(this);
  else if (IID == IInputObjectSite::IID)
    *Obj = static_cast<IInputObjectSite*>(this);
  else if (IID == IOleCommandTarget::IID && WithCommandTarget)
    *Obj = static_cast<IOleCommandTarget*>(this);
  else
    return E_NOINTERFACE;
  // The caller receives its own reference and has to release it.
  AddRef();
  return S_OK;
}

HRESULT TBandSite::GetWindow(HWND& Wnd) {
  Wnd = Window;
  // Without a window, Wnd is still written, as 0, and the call fails.
  return Window ? S_OK : E_FAIL;
}

HRESULT TBandSite::ContextSensitiveHelp(bool) { return E_NOTIMPL; }

HRESULT TBandSite::OnFocusChangeIS(IInterface* Object, bool SetFocus) {
  // Object is stored as a plain pointer without a reference, so a record does not keep it alive.
  FocusChanges.push_back({Object, SetFocus});
  return S_OK;
}

HRESULT TBandSite::QueryStatus(const TGUID*, Cardinal, TOleCmd*, void*) { return E_NOTIMPL; }

HRESULT TBandSite::Exec(const TGUID* CmdGroup, DWORD CmdID, DWORD, const Variant* In, Variant*) {
  // A null group or argument is recorded as a default value, so the log does not tell the two
  // apart.
  ExecCalls.push_back({CmdGroup ? *CmdGroup : TGUID(), CmdID, In ? *In : Variant()});
  return ExecResult;
}

}  // namespace vcl
