// Script bindings of the library's utility routines: text and lines, SQL
// and INI sections, resources, text files, folders and paths, links, image
// lists and drawing, forms, controls and menus, message dialogs, owner-drawn
// markup items, lists, clipboard streams, run-time type information and a
// few integer routines. No unit registers them by itself: a host that wants
// them calls RegisterKxInterpreterAdapter (several of them change files and
// folders).
#pragma once

#include "KxInterpreter.h"

namespace kx {
namespace KxInterpreter_KxUtils {
// Registers the 114 routines, in table order (units KxUtils, KxStrUtil,
// Math and FileCtrl).
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreter_KxUtils
}  // namespace kx
