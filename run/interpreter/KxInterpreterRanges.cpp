#include "KxInterpreterRanges.internal.h"

#include <algorithm>

#include "SysUtils.h"

namespace kx {

void KxCheckOrdValue(vcl::PTypeInfo T, vcl::Int64 Value) {
  using namespace vcl;
  if (!T) return;
  if (T->Kind == tkSet) {
    PTypeInfo E = T->CompType;
    Int64 Top = E ? std::min<Int64>(E->MaxValue, 63) : 63;
    uint64_t Allowed = Top >= 63 ? ~uint64_t(0) : (uint64_t(2) << Top) - 1;
    if (uint64_t(Value) & ~Allowed)
      throw ERangeError("Range check error: the set holds an element that is no value of " +
                        (E ? E->Name : T->Name));
    return;
  }
  if (T->Kind != tkInteger && T->Kind != tkEnumeration && T->Kind != tkChar && T->Kind != tkWChar &&
      T->Kind != tkInt64)
    return;
  // An integer type record made without a range says nothing to check.
  if (T->Kind != tkEnumeration && T->MinValue == 0 && T->MaxValue == 0) return;
  if (Value < T->MinValue || Value > T->MaxValue)
    throw ERangeError("Range check error: " + std::to_string(Value) + " is no value of " + T->Name + " (" +
                      std::to_string(T->MinValue) + ".." + std::to_string(T->MaxValue) + ")");
}

}  // namespace kx
