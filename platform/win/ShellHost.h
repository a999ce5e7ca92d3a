// A band site: what a shell gives the band objects it hosts. It answers
// IOleWindow with the window the band's form goes into, IInputObjectSite
// (focus changes are recorded) and, unless made without one,
// IOleCommandTarget (requests are recorded and answered with ExecResult).
// Hosts that play the shell (tests, demos) create the band object through
// CoCreateInstance and hand it this site.
#pragma once

#include <vector>

#include "win/ShlObj.h"

namespace vcl {

class TBandSite : public TInterfacedObject, public IOleWindow, public IInputObjectSite, public IOleCommandTarget {
  VCL_DECLARE_CLASS(TBandSite, TInterfacedObject)
 public:
  struct TFocusChange {
    IInterface* Object;
    bool SetFocus;
  };
  struct TExecCall {
    TGUID Group;
    DWORD CmdID;
    Variant In;
  };

  TBandSite(HWND Window, bool WithCommandTarget = true);

  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  Integer AddRef() override { return TInterfacedObject::AddRef(); }
  Integer Release() override { return TInterfacedObject::Release(); }

  HRESULT GetWindow(HWND& Wnd) override;
  HRESULT ContextSensitiveHelp(bool EnterMode) override;
  HRESULT OnFocusChangeIS(IInterface* Object, bool SetFocus) override;
  HRESULT QueryStatus(const TGUID* CmdGroup, Cardinal Count, TOleCmd* Cmds, void* CmdText) override;
  HRESULT Exec(const TGUID* CmdGroup, DWORD CmdID, DWORD CmdExecOpt, const Variant* In, Variant* Out) override;

  HWND Window = 0;
  bool WithCommandTarget;
  HRESULT ExecResult = S_OK;
  std::vector<TFocusChange> FocusChanges;
  std::vector<TExecCall> ExecCalls;
};

}  // namespace vcl
