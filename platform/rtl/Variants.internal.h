// Private helpers shared by the Variants sources. Not part of the API.
#pragma once

#include <atomic>
#include <vector>

#include "Variants.h"

namespace vcl::detail {

// ---------------------------------------------------------------------------
// Shared string blocks (VString of the three string codes; null is '')
// ---------------------------------------------------------------------------
struct TVarStrBlock {
  std::atomic<Integer> RefCount{1};
  String Text;
};

inline bool IsStrType(TVarType T) { return T == varString || T == varUString || T == varOleStr; }
inline const String& EmptyString() {
  static const String E;
  return E;
}
inline const String& StrOf(const TVarData& V) {
  auto* B = static_cast<const TVarStrBlock*>(V.VString);
  return B ? B->Text : EmptyString();
}
void* NewStrBlock(String&& S);
void ReleaseStrBlock(void* Block) noexcept;

// ---------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------
struct TVarArrayBound {
  Integer ElementCount = 0;
  Integer LowBound = 0;
};

}  // namespace vcl::detail

namespace vcl {
// Elements live in the vector matching the element type: Variants, Strings,
// interface pointers (one reference each) or raw bytes of plain scalars.
struct TVarArray {
  std::atomic<Integer> RefCount{1};
  Integer LockCount = 0;
  TVarType ElementType = varVariant;
  std::vector<detail::TVarArrayBound> Bounds;
  size_t Count = 0;
  std::vector<Variant> Vars;
  std::vector<String> Strs;
  std::vector<IInterface*> Intfs;
  std::vector<unsigned char> Raw;

  TVarArray() = default;
  TVarArray(const TVarArray& Source);
  ~TVarArray();
};
}  // namespace vcl

namespace vcl::detail {

TVarArray* ShareArray(TVarArray* A) noexcept;
void ReleaseArray(TVarArray* A) noexcept;

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------
[[noreturn]] void RaiseCastError(TVarType From, TVarType To);
[[noreturn]] void RaiseOverflowError(TVarType From, TVarType To);
[[noreturn]] void RaiseRangeError(TVarType From, TVarType To);
[[noreturn]] void RaiseInvalidOp();
[[noreturn]] void RaiseVarOverflow();
[[noreturn]] void RaiseBadVarType();

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------
// Takes the value out of V, leaving it Empty; the caller owns what it got.
inline TVarData Detach(Variant& V) {
  TVarData D = V.Data();
  V.Data().VType = varEmpty;
  return D;
}

// Payload size of the plain scalar codes, 0 for the others.
inline size_t FlatSize(TVarType T) {
  switch (T) {
    case varSmallint: case varWord: return 2;
    case varInteger: case varSingle: case varError: case varLongWord: return 4;
    case varDouble: case varCurrency: case varDate: case varInt64: return 8;
    case varBoolean: case varShortInt: case varByte: return 1;
    default: return 0;
  }
}

inline bool IsCustomType(TVarType T) { return T >= CFirstUserType && T <= CMaxVarType; }
// The registered type object of a custom code; raises EVariantBadVarTypeError
// for a code nobody owns.
TCustomVariantType* HandlerOf(TVarType T);

// The value a by-reference variant points at (Scratch holds it when it needs
// a home of its own); any other value is returned as it is.
const TVarData& ResolveByRef(const TVarData& V, Variant& Scratch);
inline const TVarData& Resolve(const TVarData& V, Variant& Scratch) {
  return (V.VType & varByRef) ? ResolveByRef(V, Scratch) : V;
}

// Readers of plain (resolved, non-custom) values. Target names the type asked
// for in error messages.
Int64 ReadOrdinal(const TVarData& V, TVarType Target, Int64 Min, Int64 Max);
Double ReadDouble(const TVarData& V, TVarType Target);
Currency ReadCurrency(const TVarData& V, TVarType Target);
Boolean ReadBoolean(const TVarData& V, TVarType Target);
String ReadString(const TVarData& V, TVarType Target);
TDateTime ReadDate(const TVarData& V, TVarType Target);

// Any value (by reference or custom too) converted to a plain value of type
// To; Dest is cleared first.
void CastData(TVarData& Dest, const TVarData& Source, TVarType To);

}  // namespace vcl::detail
