// Script bindings of the standard controls, their constants, and the event
// class that lets script functions serve owner-drawn lists and scroll bars.
#pragma once

#include "KxInterpreter.h"
#include "vcl/StdCtrls.h"

namespace kx {
namespace KxInterpreter_StdCtrls {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreter_StdCtrls

class TKxInterpreterStdCtrlsEvent : public TKxInterpreterEvent {
  VCL_DECLARE_CLASS(TKxInterpreterStdCtrlsEvent, TKxInterpreterEvent)
 public:
  using TKxInterpreterEvent::TKxInterpreterEvent;
  void HandleDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
  void HandleMeasureItem(TWinControl* Control, Integer Index, Integer& Height);
  void HandleScroll(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos);
};

}  // namespace kx
