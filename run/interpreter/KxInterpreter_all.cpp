#include "KxInterpreter_all.h"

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

// No exception handling on purpose: a unit that raises stops the sequence,
// and the units before it stay registered.
void RegisterKxInterpreterAdapters(TKxInterpreterAdapter* Adapter) {
  for (TRegisterProc Register : KxAdapterSet) Register(Adapter);
}

namespace {
// Runs when the unit's use count leaves zero, once per load of the package.
void InitUnit() {
  for (TRegisterProc Register : KxAdapterSet) Register(GlobalKxInterpreterAdapter());
}
// Nothing is unregistered: the entries go with the global adapter when the
// interpreter's unit shuts down.
void FinalUnit() {}
}  // namespace

VCL_UNIT(KxInterpreter_all, "KxInterpreter", InitUnit, FinalUnit)

}  // namespace kx
