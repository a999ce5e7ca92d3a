/*
 * Checks and converts values for the ordinal, set and character types of scripts. Its three entry
 * points do not depend on each other: one tests a number against a type's range, one reduces a
 * Variant to the bits of a set, and one turns a string's first UTF-8 character into its code. A
 * value that does not fit raises ERangeError instead of being cut down.
 */
#include "KxInterpreterRanges.internal.h"

#include <algorithm>

#include "KxInterpreter.h"
#include "SysConst.h"
#include "SysUtils.h"

namespace kx {

void KxCheckOrdValue(vcl::PTypeInfo T, vcl::Int64 Value) {
  using namespace vcl;
  if (!T) return;
  if (T->Kind == tkSet) {
    PTypeInfo E = T->CompType;
    Int64 Top = E ? std::min<Int64>(E->MaxValue, 63) : 63;
    // One bit for each ordinal up to Top: with Top = 2, (2 << 2) - 1 = 7 allows the elements 0, 1
    // and 2.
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

namespace {

// One element of a set given as an array: an ordinal a 32-bit set can hold.
uint32_t ElementBit(const vcl::Variant& E) {
  vcl::Int64 N = E.AsInt64();
  if (N < 0 || N > 31)
    throw vcl::ERangeError("Range check error: " + std::to_string(N) +
                           " is no element of a set (0..31)");
  return uint32_t(1) << N;
}

}  // namespace

// The result is the 32-bit mask widened without sign, so it lies in 0..4294967295.
vcl::Int64 KxSetBits(const vcl::Variant& V) {
  using namespace vcl;
  const TVarData& D = V.Data();
  uint32_t Bits = 0;
  if (D.VType == varSet()) return Int64(uint32_t(D.VInteger));
  if (D.VType == varEmpty || D.VType == varNull) return 0;
  if (D.VType == varArray()) {
    TKxInterpreterArrayRec* R = KxInterpreterArrayOf(V);
    if (R->DimCount != 1) KxInterpreterError(176, -1);
    // Bits are joined with or, so order and duplicates do not matter: 1, 3, 3 gives 2 | 8 = 10.
    for (Integer I = R->LowBounds[0]; I <= R->HighBounds[0]; ++I) Bits |= ElementBit(KxInterpreterArrayGet(R, &I, 1));
    return Bits;
  }
  if (VarIsArray(V)) {
    if (VarArrayDimCount(V) != 1) KxInterpreterError(176, -1);
    for (Integer I = VarArrayLowBound(V, 1), H = VarArrayHighBound(V, 1); I <= H; ++I)
      Bits |= ElementBit(V.GetElement({I}));
    return Bits;
  }
  if (D.VType == varObject() || D.VType == varClass() || D.VType == varPointer()) {
    // A null reference counts as the empty set; any other object, class or pointer is refused.
    if (!D.VPointer) return 0;
    throw EInvalidCast(SInvalidCast);
  }
  Int64 N = V.AsInt64();
  // Signed and unsigned readings of 32 bits are both accepted, so -1 and 4294967295 give the same
  // full set.
  if (N < Int64(INT32_MIN) || N > Int64(UINT32_MAX))
    throw ERangeError("Range check error: " + std::to_string(N) + " holds more than the 32 bits of a set");
  return Int64(uint32_t(N));
}

// Only the first character counts and later ones are ignored; an empty string gives 0.
vcl::Int64 KxCharValue(vcl::PTypeInfo T, const vcl::String& S) {
  using namespace vcl;
  if (S.empty()) return 0;
  // The first character's code point; a broken sequence is no character.
  auto B = [&](size_t I) { return I < S.size() ? uint32_t(Byte(S[I])) : 0u; };
  uint32_t C = B(0);
  // The lead byte tells the length; 0 stands for a byte that cannot start a character.
  size_t Len = C < 0x80 ? 1 : (C & 0xE0) == 0xC0 ? 2 : (C & 0xF0) == 0xE0 ? 3 : (C & 0xF8) == 0xF0 ? 4 : 0;
  bool Valid = Len != 0;
  // Strips the length marks from the lead byte. For the bytes C3 A9, C3 & 1F = 3, and the loop
  // makes (3 << 6) | 29 = E9 in hex.
  if (Len > 1) C &= 0x3F >> (Len - 1);
  for (size_t I = 1; Valid && I < Len; ++I) {
    // Past the end B gives 0, which fails this test, so a cut-off sequence is invalid too.
    if ((B(I) & 0xC0) != 0x80) Valid = false;
    C = (C << 6) | (B(I) & 0x3F);
  }
  Int64 Top = T && T->Kind == tkWChar ? 0xFFFF : 0x7F;
  // Surrogate codes are refused even for a wide character, although they lie below its limit.
  if (!Valid || C > Top || (C >= 0xD800 && C <= 0xDFFF))
    throw ERangeError("Range check error: " + (Valid ? "'" + S.substr(0, Len) + "'" : String("a broken UTF-8 sequence")) +
                      " is no character of " + (T ? T->Name : String("Char")));
  return Int64(C);
}

}  // namespace kx
