// Script bindings of the data-access unit: field and index definitions,
// fields of every kind, check constraints, datasets, data links and data
// sources with their constants, and the event class through which script
// functions serve the data events.
#pragma once

#include "KxInterpreter.h"
#include "db/DB.h"

namespace kx {
namespace KxInterpreter_Db {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreter_Db

class TKxInterpreterDbEvent : public TKxInterpreterEvent {
  VCL_DECLARE_CLASS(TKxInterpreterDbEvent, TKxInterpreterEvent)
 public:
  using TKxInterpreterEvent::TKxInterpreterEvent;
  void HandleFieldNotify(TField* Sender);
  void HandleFieldGetText(TField* Sender, String& Text, bool DisplayText);
  void HandleFieldSetText(TField* Sender, const String& Text);
  void HandleDataChange(TObject* Sender, TField* Field);
  void HandleDataSetNotify(TDataSet* DataSet);
  void HandleDataSetError(TDataSet* DataSet, EDatabaseError* E, TDataAction& Action);
  void HandleFilterRecord(TDataSet* DataSet, bool& Accept);
};

}  // namespace kx
