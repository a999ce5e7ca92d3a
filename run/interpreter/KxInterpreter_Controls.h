// Script bindings of the control base classes, image lists, the controls
// unit's routines and constants, and the event class that lets script
// functions serve mouse, key and drag events.
#pragma once

#include "KxInterpreter.h"
#include "vcl/Controls.h"

namespace kx {
namespace KxInterpreter_Controls {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreter_Controls

class TKxInterpreterControlsEvent : public TKxInterpreterEvent {
  VCL_DECLARE_CLASS(TKxInterpreterControlsEvent, TKxInterpreterEvent)
 public:
  using TKxInterpreterEvent::TKxInterpreterEvent;
  void HandleMouse(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void HandleMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
  void HandleKey(TObject* Sender, Word& Key, TShiftState Shift);
  void HandleKeyPress(TObject* Sender, char32_t& Key);
  void HandleDragOver(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State,
                      bool& Accept);
  void HandleDragDrop(TObject* Sender, TObject* Source, Integer X, Integer Y);
  void HandleStartDrag(TObject* Sender, TDragObject*& DragObject);
  void HandleEndDrag(TObject* Sender, TObject* Target, Integer X, Integer Y);
};

}  // namespace kx
