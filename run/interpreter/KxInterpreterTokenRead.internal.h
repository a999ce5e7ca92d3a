// Which interpreters run routine bodies compiled: the library's own classes
// and descendants that answer names the library's way, unless an instance
// was set to read tokens (a switch the interpreter's tests use to get the
// token reader's run as the reference a compiled run must match); and
// which adapters compiled code may pass by, reading their tables or a
// record's storage itself.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "KxInterpreter.h"

namespace kx {

// Makes F read every body token by token (On), or lets it run the way its
// class runs (not On), from the next routine body F enters on. The setting
// is F's own: it goes with F. Internal, for tests only.
void KxSetTokenReading(TKxInterpreterFunction& F, bool On);
// Whether F reads its bodies token by token: set so, or of a class that
// looks names up its own way.
bool KxTokenReading(TKxInterpreterFunction& F);

// Whether F looks names up in the library's own order, locals first: its
// class is one of the library's own (not the form interpreter, which says
// which names it answers ahead), or derives from one and overrides none of
// the virtual lookups the compiled code would otherwise pass by.
bool KxLooksUpAsOwnClass(TKxInterpreterFunction& F);

// Whether the adapter A, of a class derived from the library's, overrides
// one of the lookups (GetValue, SetValue, GetElement, SetElement,
// CheckAction, NewRecord, SetRecord, FindFunDesc, GetSrcClass,
// CurUnitChanged, UnitExists, IsEvent, NewEvent) that compiled code
// passes by when it reads the adapter's tables itself.
bool KxAdapterOverridesLookups(TKxInterpreterAdapter& A);

// Whether compiled code may read A's tables in place of asking it: A is of
// the library's adapter class (at no cost), or a descendant that overrides
// no lookup (registering, clearing and sorting its own way changes the
// tables the lookups read as well).
inline bool KxAdapterAnswersAsOwn(TKxInterpreterAdapter& A) {
  return typeid(A) == typeid(TKxInterpreterAdapter) || !KxAdapterOverridesLookups(A);
}

// The adapters a compiled body last found answering records' fields as the
// library's own, and the lookup epoch then: freeing an adapter moves the
// epoch, so one built where a freed one stood is looked at anew.
struct TKxFieldAdapters {
  const void* A = nullptr;
  const void* S = nullptr;
  uint64_t Epoch = 0;
};

// KxFieldsInPlace when the adapters or the epoch differ from Seen's:
// decides anew and keeps the answer in Seen when it is yes.
bool KxFieldsInPlaceAnew(TKxInterpreterAdapter* A, TKxInterpreterAdapter* S, TKxFieldAdapters& Seen);

// Whether compiled code may read and store a record's fields in the
// record's storage while F's adapters stand. The token reader asks F's
// adapter and then the shared one for every field (the record as the
// member's owner), and the library's adapters answer from the storage;
// an adapter of a class overriding a lookup may answer its own way, so
// its fields are left to the path that asks it. Checked at every field
// site against the adapters of the last answer: one set or replaced
// during a run (by host code the script called) is seen at the next
// field.
[[gnu::always_inline]] inline bool KxFieldsInPlace(const TKxInterpreterExpression& F, TKxFieldAdapters& Seen) {
  TKxInterpreterAdapter *A = F.GetAdapter(), *S = F.GetSharedAdapter();
  if (A == Seen.A && S == Seen.S && Seen.Epoch == KxInterpreterLookupEpoch()) [[likely]]
    return true;
  return KxFieldsInPlaceAnew(A, S, Seen);
}

}  // namespace kx
