// Script bindings of the framework's non-visual base classes (lists, persistent
// objects, collections, strings, streams, components) and the event class that
// lets script functions serve notification and help events.
#pragma once

#include "KxInterpreter.h"

namespace kx {
namespace KxInterpreter_Classes {

// The framework's help event: command, data and whether to call the help system.
using THelpEvent = TEvent<bool(Word Command, NativeInt Data, bool& CallHelp)>;

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreter_Classes

class TKxInterpreterClassesEvent : public TKxInterpreterEvent {
  VCL_DECLARE_CLASS(TKxInterpreterClassesEvent, TKxInterpreterEvent)
 public:
  using TKxInterpreterEvent::TKxInterpreterEvent;
  void HandleNotify(TObject* Sender);
  bool HandleHelp(Word Command, NativeInt Data, bool& CallHelp);
};

}  // namespace kx
