// Start-up of the script bindings: when the package starts (the unit
// KxInterpreter_all), every standard adapter unit is entered into the global
// adapter once, so every interpreter of the process reaches them.
#pragma once

#include "KxInterpreter.h"

namespace kx {
// Registers the twenty standard adapter units into Adapter, in this order:
// System, SysUtils, Classes, Windows, Graphics, Controls, Buttons, StdCtrls,
// ComCtrls, ExtCtrls, Forms, Dialogs, Menus, Grids, Db, DBTables, DbCtrls,
// DbGrids, the code editor (KxEditor) and the script-form routines. The
// unit's start-up does the same into the global adapter. The Types, Contnrs,
// interpreter-error and utility-routine (KxUtils) adapters are left to the
// host. A unit that raises stops the sequence; the units before it stay. A
// start-up that fails so keeps the interpreter's unit in use, so the global
// adapter is not freed under the host that holds it.
void RegisterKxInterpreterAdapters(TKxInterpreterAdapter* Adapter);
}  // namespace kx
