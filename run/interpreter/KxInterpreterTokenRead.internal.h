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
// Whether F reads and stores elements and fields only as the library does
// (KxLooksUpAsOwnClass, or the form interpreter or a descendant of it that
// overrides none of GetValue, SetValue, GetElement and SetElement): a var
// parameter given an element or a field may then hold that place while its
// routine runs, since making the two one again is seen by nobody.
bool KxStoresAsOwnClass(TKxInterpreterFunction& F);

// Told by KxSetTokenReading: a class whose lookups answer names itself runs
// its bodies as a tree asking them (see KxInterpreter.asking.cpp) unless its
// instance was switched to read tokens. Kept by the instance's serial,
// which no other instance ever has.
void KxNoteTokenReadingSwitch(TKxInterpreterFunction& F, bool On);
// Whether F's class answers names itself in a way bodies compiled to ask
// its members can follow (it overrides no FastLocal and is no form
// interpreter): cached per class.
bool KxAsksItsLookups(TKxInterpreterFunction& F);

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

// Whether records' fields must be asked of the adapters A (an
// interpreter's own) and S (the shared one) rather than read and stored in
// the record's storage by compiled code. The token reader asks A and then
// S for every field (the record as the member's owner), and the library's
// adapters answer from the storage; an adapter of a class overriding a
// lookup may answer its own way, so its fields are left to the path that
// asks it. Compiled runs work this out as they start and again wherever
// host code may have set or replaced an adapter since (see
// TCompiled::FieldsNow), so one set during a run is seen at the next field.
bool KxFieldsAsked(TKxInterpreterAdapter* A, TKxInterpreterAdapter* S);

}  // namespace kx
