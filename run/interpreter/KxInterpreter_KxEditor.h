// Script bindings of the library's code editor: the key table, the editor's
// exception class, the editor base with its caret, selection, scrolling,
// clipboard, undo-group and bookmark members, and the command numbers as
// constants. Part of the package's adapter set (KxInterpreter_all.h).
#pragma once

#include "KxInterpreter.h"

namespace kx {
namespace KxInterpreter_KxEditor {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreter_KxEditor
}  // namespace kx
