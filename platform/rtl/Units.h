// Unit start-up and shutdown.
//
// A unit registers its initialisation and finalisation with the units it
// uses. Loading a package initialises its units in dependency order; each
// unit keeps a use count, so a unit that several packages share starts once
// and shuts down when its last user goes. Finalisation runs in the reverse
// order of initialisation.
//
//   VCL_UNIT(KxFoo, "Classes,SysUtils", InitFoo, FinalFoo)
#pragma once

#include "System.h"

namespace vcl {

using TUnitProc = void (*)();

// Records a unit; nothing runs yet. Called from static initialisation.
void RegisterUnit(const String& Name, const String& Uses, TUnitProc Init, TUnitProc Final);
// Takes one use of a unit, initialising it (and what it uses, first) when it
// was not initialised. Raises EPackageError for unknown units and cycles.
void InitializeUnit(const String& Name);
// Drops one use; the last one finalises the unit and then releases what it uses.
void FinalizeUnit(const String& Name);
// A package: a named set of units started and stopped together.
void InitializePackage(const String& PackageName, const std::vector<String>& Units);
void FinalizePackage(const String& PackageName);
// Every registered unit not yet started / every started unit, newest first.
void InitializeUnits();
void FinalizeUnits();
Integer UnitUseCount(const String& Name);
bool UnitInitialized(const String& Name);
// Unit names in the order their initialisations ran (for diagnostics).
std::vector<String> InitializationOrder();

struct TUnitRegistrar {
  TUnitRegistrar(const char* Name, const char* Uses, TUnitProc Init, TUnitProc Final) {
    RegisterUnit(Name, Uses, Init, Final);
  }
};

#define VCL_UNIT(Name_, Uses_, Init_, Final_) \
  static ::vcl::TUnitRegistrar UnitRegistrar_##Name_(#Name_, Uses_, Init_, Final_);

}  // namespace vcl
