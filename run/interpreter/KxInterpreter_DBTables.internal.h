// What the source files of the engine bindings share.
#pragma once

#include "KxInterpreterAdapterKit.internal.h"
#include "KxInterpreter_DBTables.h"
#include "KxInterpreter_Db.internal.h"
#include "db/DBTables.h"

namespace kx::KxInterpreter_DBTables {

// Most values one open-array argument carries (the argument block's size).
constexpr size_t MaxOpenValues = size_t(KxMaxArgs);

// The open array of argument I as Variants, through the interpreter's
// open-array conversion (integers, currency for floating-point values,
// Booleans, Variants for the rest); more than MaxOpenValues is refused.
std::vector<Variant> OpenValues(TKxInterpreterArgs& A, int I);

// A set as the interpreter's set value of its bit mask.
template <class E>
Variant SetValue(const vcl::Set<E>& X) {
  return S2V(Integer(uint32_t(X.ToInt())));
}

// An update kind (0 modify, 1 insert, 2 delete); anything else is refused.
TUpdateKind UpdateKindArg(const Variant& V);

// An object argument that the member reads through: nil is refused too.
template <class T>
T* NeedValue(const Variant& V, const String& Member) {
  T* O = adapt::ToObj<T>(V);
  if (!O) throw EInvalidOperation(Member + " needs a " + T::StaticClass()->Name + ", not nil");
  return O;
}

// The number scripts get for an engine handle: the interpreter's token of
// the object behind it (never an address), 0 when there is none.
Integer HandleNumber(TObject* Owner, bool HasHandle);

// Bytes handed over by a script as a string; a pointer or any other value
// is refused naming Member, since nothing a script holds is a buffer the
// engine could read or fill.
const String& BytesArg(TKxInterpreterArgs& A, int I, const String& Member);

// A session or database as scripts get it: the engine's default session
// and the temporary databases sessions make for themselves are the
// engine's to free (Held), any other is a value like the rest.
Variant SessionValue(TSession* S);
Variant DatabaseValue(TDatabase* D);

// The parts of the registration, in the unit's order.
void RegisterSessions(adapt::TUnitReg& R);
void RegisterDataSets(adapt::TUnitReg& R);
void RegisterBatchMove(adapt::TUnitReg& R);
void RegisterQueries(adapt::TUnitReg& R);
void RegisterUpdatesAndBlobs(adapt::TUnitReg& R);

}  // namespace kx::KxInterpreter_DBTables
