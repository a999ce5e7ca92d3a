// What the two source files of the data-access bindings share.
#pragma once

#include "KxInterpreterAdapterKit.internal.h"
#include "KxInterpreter_Db.h"

namespace kx::KxInterpreter_Db {

// A set of the first Count ordinals of E from a set value, a script set or
// an integer mask; a bit beyond them is refused.
template <class E>
vcl::Set<E> SetArg(const Variant& V, int Count) {
  uint32_t Bits = uint32_t(adapt::ToSetBits(V));
  if (Count < 32 && (Bits >> Count)) throw EConvertError("Set value " + IntToStr(Integer(Bits)) + " out of range");
  return vcl::Set<E>::FromInt(Bits);
}

// Bookmarks go to scripts as pointer values that are numbers of the kit's
// handle table: a script can only hand them back, and one the table never
// gave (or freed since) is refused.
Variant BookmarkToVar(const TBookmark& B);
TBookmark VarToBookmark(const Variant& V);
void FreeBookmarkVar(const Variant& V);

// GetCurrentRecord for a script: the dataset copies its current record
// into a record buffer of its own making (an engine dataset's buffer holds
// more than RecordSize bytes, among them the address of its blob list), and
// only the answer goes back. A script string shorter than the record is
// refused, as the framework member demands that much room.
bool CurrentRecordOf(TDataSet* D, TKxInterpreterArgs& A, int I);

void RegisterDataSets(adapt::TUnitReg& R);
void RegisterLinks(adapt::TUnitReg& R);

}  // namespace kx::KxInterpreter_Db
