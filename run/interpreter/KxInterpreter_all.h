// Start-up of the script bindings: the framework units' adapters entered into
// the global adapter once, when the package starts.
#pragma once

#include "KxInterpreter.h"

namespace kx {
// Registers the System, SysUtils, Classes, Windows, Graphics, Controls, StdCtrls, Buttons,
// ComCtrls, Forms, Dialogs and Menus adapters, in that order,
// and the script-form routines last.
// The Types, Contnrs and interpreter-error adapters are left to the host.
void RegisterKxInterpreterAdapters(TKxInterpreterAdapter* Adapter);
}  // namespace kx
