/*
 * Keeps a process-wide table of units and starts and stops them by use count. Registration only
 * fills the table; starting a unit first starts the units it uses, then runs its Init and appends
 * it to the order list, and stopping walks the same path backwards. Packages are named lists of
 * units that take and drop one use of each member. Every entry point holds the table's recursive
 * lock, also while Init and Final run, so these may call back in on the same thread.
 */
#include "Units.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <strings.h>

namespace vcl {

namespace {
// Makes the map keys ignore case, so "classes" in a uses list finds a unit registered as
// "Classes".
struct CaseLess {
  bool operator()(const String& A, const String& B) const { return strcasecmp(A.c_str(), B.c_str()) < 0; }
};

struct UnitRec {
  String Name;
  std::vector<String> Uses;
  TUnitProc Init = nullptr, Final = nullptr;
  Integer UseCount = 0;
  // Set while the unit's dependencies and Init run; meeting it again in that state means a cycle.
  bool Initializing = false;
};

struct TUnitTable {
  std::recursive_mutex Lock;
  std::map<String, UnitRec, CaseLess> Units;
  std::vector<String> Order;  // initialised units, oldest first
  std::map<String, std::vector<String>, CaseLess> Packages;
};

TUnitTable& UnitsTable() {
  // Created on first use, so registrars in other files can run in any order during static
  // initialisation. It is never deleted, so it can still be used while the process exits.
  static TUnitTable* T = new TUnitTable;
  return *T;
}

std::vector<String> SplitUses(const String& Uses) {
  std::vector<String> R;
  String Cur;
  // The added comma flushes the last name. Empty names are dropped, so "Classes, ,SysUtils" gives
  // two entries.
  for (char C : Uses + ",") {
    if (C == ',') {
      if (!Cur.empty()) R.push_back(Cur);
      Cur.clear();
    } else if (C != ' ' && C != '\t') {
      Cur += C;
    }
  }
  return R;
}

UnitRec& FindUnitRec(TUnitTable& T, const String& Name) {
  auto It = T.Units.find(Name);
  if (It == T.Units.end()) throw EPackageError("Unit " + Name + " is not registered");
  return It->second;
}
}  // namespace

void RegisterUnit(const String& Name, const String& Uses, TUnitProc Init, TUnitProc Final) {
  TUnitTable& T = UnitsTable();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  // Registering a name again replaces its record's details but leaves the use count as it was.
  UnitRec& U = T.Units[Name];
  U.Name = Name;
  U.Uses = SplitUses(Uses);
  U.Init = Init;
  U.Final = Final;
}

void InitializeUnit(const String& Name) {
  TUnitTable& T = UnitsTable();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  UnitRec& U = FindUnitRec(T, Name);
  // A further use touches only this unit's count. Its dependencies hold one use per started user,
  // not one per call.
  if (U.UseCount > 0) {
    ++U.UseCount;
    return;
  }
  if (U.Initializing) throw EPackageError("Circular unit reference to " + Name);
  U.Initializing = true;
  // Counts the dependencies actually taken. If the third of three fails, Done is 2 and the handler
  // releases entries 1 and 0, leaving the failed one alone.
  size_t Done = 0;
  try {
    for (; Done < U.Uses.size(); ++Done) InitializeUnit(U.Uses[Done]);
    if (U.Init) U.Init();
  } catch (...) {
    U.Initializing = false;
    // give back what was taken, so a failed start leaves no half-started units
    while (Done > 0) FinalizeUnit(U.Uses[--Done]);
    throw;
  }
  U.Initializing = false;
  U.UseCount = 1;
  T.Order.push_back(U.Name);
}

void FinalizeUnit(const String& Name) {
  TUnitTable& T = UnitsTable();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  UnitRec& U = FindUnitRec(T, Name);
  if (U.UseCount == 0) return;
  if (--U.UseCount > 0) return;
  T.Order.erase(std::remove(T.Order.begin(), T.Order.end(), U.Name), T.Order.end());
  if (U.Final) U.Final();
  for (auto It = U.Uses.rbegin(); It != U.Uses.rend(); ++It) FinalizeUnit(*It);
}

void InitializePackage(const String& PackageName, const std::vector<String>& Units) {
  TUnitTable& T = UnitsTable();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  if (T.Packages.count(PackageName)) throw EPackageError("Package " + PackageName + " is already loaded");
  std::vector<String> Started;
  try {
    for (const String& U : Units) {
      InitializeUnit(U);
      Started.push_back(U);
    }
  } catch (...) {
    for (auto It = Started.rbegin(); It != Started.rend(); ++It) FinalizeUnit(*It);
    throw;
  }
  T.Packages[PackageName] = Units;
}

void FinalizePackage(const String& PackageName) {
  TUnitTable& T = UnitsTable();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  auto It = T.Packages.find(PackageName);
  if (It == T.Packages.end()) return;
  // Copied because erasing the entry destroys the list that the loop below walks.
  std::vector<String> Units = It->second;
  T.Packages.erase(It);
  for (auto U = Units.rbegin(); U != Units.rend(); ++U) FinalizeUnit(*U);
}

void InitializeUnits() {
  TUnitTable& T = UnitsTable();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  std::vector<String> Names;
  for (auto& [Name, U] : T.Units)
    if (U.UseCount == 0) Names.push_back(Name);
  // The count is tested again because an earlier name in the list may have started this unit as a
  // dependency; starting it twice would leave an extra use.
  for (const String& N : Names)
    if (FindUnitRec(T, N).UseCount == 0) InitializeUnit(N);
}

void FinalizeUnits() {
  TUnitTable& T = UnitsTable();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  T.Packages.clear();
  while (!T.Order.empty()) {
    UnitRec& U = FindUnitRec(T, T.Order.back());
    // Forces the count to the last use, so the unit stops however many packages still hold it.
    // Going newest first means the units that use it have already been stopped.
    U.UseCount = 1;
    FinalizeUnit(U.Name);
  }
}

Integer UnitUseCount(const String& Name) {
  TUnitTable& T = UnitsTable();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  auto It = T.Units.find(Name);
  return It == T.Units.end() ? 0 : It->second.UseCount;
}

bool UnitInitialized(const String& Name) { return UnitUseCount(Name) > 0; }

std::vector<String> InitializationOrder() {
  TUnitTable& T = UnitsTable();
  std::lock_guard<std::recursive_mutex> G(T.Lock);
  return T.Order;
}

}  // namespace vcl
