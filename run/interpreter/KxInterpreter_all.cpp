#include "KxInterpreter_all.h"
#include "KxInterpreter_all.stephook.h"

#include "KxInterpreter_Buttons.h"
#include "KxInterpreter_Classes.h"
#include "KxInterpreter_ComCtrls.h"
#include "KxInterpreter_Controls.h"
#include "KxInterpreter_DBTables.h"
#include "KxInterpreter_Db.h"
#include "KxInterpreter_DbCtrls.h"
#include "KxInterpreter_DbGrids.h"
#include "KxInterpreter_Dialogs.h"
#include "KxInterpreter_ExtCtrls.h"
#include "KxInterpreter_Forms.h"
#include "KxInterpreter_Graphics.h"
#include "KxInterpreter_Grids.h"
#include "KxInterpreter_KxEditor.h"
#include "KxInterpreter_Menus.h"
#include "KxInterpreter_StdCtrls.h"
#include "KxInterpreter_SysUtils.h"
#include "KxInterpreter_System.h"
#include "KxInterpreter_Windows.h"
#include "KxInterpreterFm.h"
#include "Units.h"

namespace kx {

namespace {
using TRegisterProc = void (*)(TKxInterpreterAdapter*);
TKxAdapterSetStepHook AdapterSetStepHook = nullptr;

// The order matters where lookups go by registration order: the default
// indexed entries (TCollection's, from Classes, answer before those of
// TIndexDefs and TDBGridColumns) and the event types.
constexpr TRegisterProc KxAdapterSet[] = {
    KxInterpreter_System::RegisterKxInterpreterAdapter,
    KxInterpreter_SysUtils::RegisterKxInterpreterAdapter,
    KxInterpreter_Classes::RegisterKxInterpreterAdapter,
    KxInterpreter_Windows::RegisterKxInterpreterAdapter,
    KxInterpreter_Graphics::RegisterKxInterpreterAdapter,
    KxInterpreter_Controls::RegisterKxInterpreterAdapter,
    KxInterpreter_Buttons::RegisterKxInterpreterAdapter,
    KxInterpreter_StdCtrls::RegisterKxInterpreterAdapter,
    KxInterpreter_ComCtrls::RegisterKxInterpreterAdapter,
    KxInterpreter_ExtCtrls::RegisterKxInterpreterAdapter,
    KxInterpreter_Forms::RegisterKxInterpreterAdapter,
    KxInterpreter_Dialogs::RegisterKxInterpreterAdapter,
    KxInterpreter_Menus::RegisterKxInterpreterAdapter,
    KxInterpreter_Grids::RegisterKxInterpreterAdapter,
    KxInterpreter_Db::RegisterKxInterpreterAdapter,
    KxInterpreter_DBTables::RegisterKxInterpreterAdapter,
    KxInterpreter_DbCtrls::RegisterKxInterpreterAdapter,
    KxInterpreter_DbGrids::RegisterKxInterpreterAdapter,
    KxInterpreter_KxEditor::RegisterKxInterpreterAdapter,
    KxInterpreterFm::RegisterKxInterpreterAdapter,
};
}  // namespace

void SetAdapterSetStepHook(TKxAdapterSetStepHook Hook) { AdapterSetStepHook = Hook; }

// No exception handling on purpose: a unit that raises stops the sequence,
// and the units before it stay registered.
void RegisterKxInterpreterAdapters(TKxInterpreterAdapter* Adapter) {
  for (TRegisterProc Register : KxAdapterSet) Register(Adapter);
}

namespace {
// Runs when the unit's use count leaves zero, once per load of the package.
// A unit that raises stops the start-up, and the unit system then gives
// back the use this unit took of the interpreter's unit; when that was the
// only use, the interpreter's shutdown would free the global adapter under
// the host that holds it, with the host's own entries and the units already
// registered. So a failed start-up keeps one use of the interpreter's unit:
// the global adapter lives on until the interpreter's unit is shut down.
void InitUnit() {
  TKxInterpreterAdapter* Global = GlobalKxInterpreterAdapter();
  try {
    Integer Index = 0;
    for (TRegisterProc Register : KxAdapterSet) {
      if (AdapterSetStepHook) AdapterSetStepHook(Index);
      Register(Global);
      ++Index;
    }
  } catch (...) {
    InitializeUnit("KxInterpreter");
    throw;
  }
}
// Nothing is unregistered: the entries go with the global adapter when the
// interpreter's unit shuts down.
void FinalUnit() {}
}  // namespace

VCL_UNIT(KxInterpreter_all, "KxInterpreter", InitUnit, FinalUnit)

}  // namespace kx
