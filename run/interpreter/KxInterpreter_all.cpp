#include "KxInterpreter_all.h"

#include "KxInterpreter_Classes.h"
#include "KxInterpreter_ComCtrls.h"
#include "KxInterpreter_Controls.h"
#include "KxInterpreter_Forms.h"
#include "KxInterpreter_Buttons.h"
#include "KxInterpreter_Dialogs.h"
#include "KxInterpreter_ExtCtrls.h"
#include "KxInterpreter_Menus.h"
#include "KxInterpreter_StdCtrls.h"
#include "KxInterpreter_Graphics.h"
#include "KxInterpreter_SysUtils.h"
#include "KxInterpreter_System.h"
#include "KxInterpreter_Windows.h"
#include "KxInterpreterFm.h"
#include "Units.h"

namespace kx {

void RegisterKxInterpreterAdapters(TKxInterpreterAdapter* Adapter) {
  KxInterpreter_System::RegisterKxInterpreterAdapter(Adapter);
  KxInterpreter_SysUtils::RegisterKxInterpreterAdapter(Adapter);
  KxInterpreter_Classes::RegisterKxInterpreterAdapter(Adapter);
  KxInterpreter_Windows::RegisterKxInterpreterAdapter(Adapter);
  // The adapters of the visual units come here; the script-form unit is last.
  KxInterpreter_Graphics::RegisterKxInterpreterAdapter(Adapter);
  KxInterpreter_Controls::RegisterKxInterpreterAdapter(Adapter);
  KxInterpreter_StdCtrls::RegisterKxInterpreterAdapter(Adapter);
  KxInterpreter_Buttons::RegisterKxInterpreterAdapter(Adapter);
  KxInterpreter_ComCtrls::RegisterKxInterpreterAdapter(Adapter);
  KxInterpreter_Forms::RegisterKxInterpreterAdapter(Adapter);
  KxInterpreter_Dialogs::RegisterKxInterpreterAdapter(Adapter);
  KxInterpreter_Menus::RegisterKxInterpreterAdapter(Adapter);
  KxInterpreter_ExtCtrls::RegisterKxInterpreterAdapter(Adapter);
  KxInterpreterFm::RegisterKxInterpreterAdapter(Adapter);
}

namespace {
void InitUnit() { RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter()); }
// Nothing is unregistered: the global adapter goes with the interpreter's unit.
void FinalUnit() {}
}  // namespace

VCL_UNIT(KxInterpreter_all, "KxInterpreter", InitUnit, FinalUnit)

}  // namespace kx
