// Script bindings of scrolling controls, forms, data modules, the screen and
// the application, the forms unit's routines and constants, and the event
// class that lets script functions serve close, close-query, exception and
// idle events.
#pragma once

#include "KxInterpreter.h"
#include "vcl/Forms.h"

namespace kx {
namespace KxInterpreter_Forms {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreter_Forms

// A module of non-visual components that scripts create; the screen counts
// the live ones.
class TDataModule : public TComponent {
  VCL_DECLARE_CLASS(TDataModule, TComponent)
 public:
  explicit TDataModule(TComponent* AOwner);
  ~TDataModule() override;
  static Integer Count();
  static TDataModule* Item(Integer Index);
};

class TKxInterpreterFormsEvent : public TKxInterpreterEvent {
  VCL_DECLARE_CLASS(TKxInterpreterFormsEvent, TKxInterpreterEvent)
 public:
  using TKxInterpreterEvent::TKxInterpreterEvent;
  void HandleClose(TObject* Sender, TCloseAction& Action);
  void HandleCloseQuery(TObject* Sender, bool& CanClose);
  void HandleException(TObject* Sender, Exception* E);
  void HandleIdle(TObject* Sender, bool& Done);
  void HandleShowHint(String& HintStr, bool& CanShow, THintInfo& HintInfo);
};

}  // namespace kx
