// Script bindings of the desktop database engine: sessions, databases, the
// engine datasets and tables, statement parameters, queries, server
// routines, batch moves, update statements and blob streams, with the
// constants of their enumerations, under the unit name "DbTables".
#pragma once

#include "KxInterpreter.h"

namespace kx::KxInterpreter_DBTables {
// Registers the unit's classes, members and constants into Adapter, and the
// engine's component classes with the framework's streaming.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace kx::KxInterpreter_DBTables
