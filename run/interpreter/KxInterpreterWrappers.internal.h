// Shared pieces of the adapter units: argument conversions and the checks
// that every wrapper makes before it touches the instance it is given.
#pragma once

#include <cstring>

#include "KxInterpreter.h"
#include "SysConst.h"
#include "SysUtils.h"

namespace kx::wrap {

// The argument i as a string, integer, ... (platform conversions).
inline String S(TKxInterpreterArgs& A, int I) { return A.Values[size_t(I)].AsString(); }
inline Integer I(TKxInterpreterArgs& A, int I) { return A.Values[size_t(I)].AsInteger(); }
inline Int64 I64(TKxInterpreterArgs& A, int I) { return A.Values[size_t(I)].AsInt64(); }
inline Double D(TKxInterpreterArgs& A, int I) { return A.Values[size_t(I)].AsDouble(); }
inline bool B(TKxInterpreterArgs& A, int I) { return A.Values[size_t(I)].AsBoolean(); }
inline Currency Cur(TKxInterpreterArgs& A, int I) { return A.Values[size_t(I)].AsCurrency(); }
// The argument i as a string without copying one that already is; Scratch
// holds the converted text otherwise.
inline const String& SRef(TKxInterpreterArgs& A, int I, String& Scratch) {
  if (const String* P = VarStrPtr(A.Values[size_t(I)])) return *P;
  Scratch = A.Values[size_t(I)].AsString();
  return Scratch;
}
// The first character of the argument's string form; #0 for an empty one.
inline Char C(TKxInterpreterArgs& A, int I) {
  String T = S(A, I);
  return T.empty() ? '\0' : T[0];
}

// An object argument cast to T with the class verified (nil passes).
template <class T>
T* Obj(const Variant& V) {
  TObject* O = V2O(V);
  if (O && !O->InheritsFrom(T::StaticClass())) throw EInvalidCast(SInvalidCast);
  return static_cast<T*>(O);
}
template <class T>
T* Obj(TKxInterpreterArgs& A, int I) {
  return Obj<T>(A.Values[size_t(I)]);
}

// The instance a member is asked of. A member asked of a class value has no
// instance to work on: refused with an interpreter error rather than reading
// the class record as an object.
template <class T>
T* Self(TKxInterpreterArgs& A) {
  if (A.ObjTyp == varClass() || !A.Obj)
    KxInterpreterErrorN(1, -1, A.Identifier);
  return static_cast<T*>(static_cast<TObject*>(A.Obj));
}

// The open array of argument I as a plain array of items.
struct TOpen {
  const TVarRec* Items;
  size_t Count;
};
inline TOpen Open(TKxInterpreterArgs& A, int I) {
  A.OpenArray(I);
  return {A.OpenArrayItems.data(), size_t(A.OpenArrayCount)};
}

inline Variant DateV(TDateTime D) { return VarFromDateTime(D); }

// A text read from a character pointer up to its terminator; nil gives ''.
inline String PStr(const char* P) { return P ? String(P) : String(); }

}  // namespace kx::wrap
