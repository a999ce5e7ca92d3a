/*
 * Implements the variant value: how it owns its data, how it converts between types, and how
 * custom types plug in. Conversions first follow by-reference values with Resolve, then go either
 * through a custom type's handler or through the Read functions, which each produce one kind of
 * result. New values are built in a temporary variant and moved in with Detach, so a failed
 * conversion leaves the destination alone. Strings and arrays are reference-counted blocks, and
 * strings are recycled per thread. Custom types live in a global table of slots, indexed by type
 * code.
 */
#include "Variants.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>

#include "SysConst.h"
#include "SysUtils.h"
#include "Variants.internal.h"

namespace vcl {

VCL_CLASS(EVariantTypeCastError, EVariantError)
VCL_CLASS(EVariantInvalidOpError, EVariantError)
VCL_CLASS(EVariantInvalidArgError, EVariantError)
VCL_CLASS(EVariantBadVarTypeError, EVariantError)
VCL_CLASS(EVariantBadIndexError, EVariantError)
VCL_CLASS(EVariantArrayLockedError, EVariantError)
VCL_CLASS(EVariantNotAnArrayError, EVariantError)
VCL_CLASS(EVariantArrayCreateError, EVariantError)
VCL_CLASS(EVariantOverflowError, EVariantError)
VCL_CLASS(EVariantRangeCheckError, EVariantOverflowError)

namespace detail {

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------
void RaiseCastError(TVarType From, TVarType To) {
  throw EVariantTypeCastError(Format(SVarTypeCouldNotConvert, {VarTypeAsText(From), VarTypeAsText(To)}));
}
void RaiseOverflowError(TVarType From, TVarType To) {
  throw EVariantOverflowError(Format(SVarTypeConvertOverflow, {VarTypeAsText(From), VarTypeAsText(To)}));
}
void RaiseRangeError(TVarType From, TVarType To) {
  throw EVariantRangeCheckError(Format(SVarTypeRangeCheck2, {VarTypeAsText(From), VarTypeAsText(To)}));
}
void RaiseInvalidOp() { throw EVariantInvalidOpError(SInvalidVarOp); }
void RaiseVarOverflow() { throw EVariantOverflowError(SVarOverflow); }
void RaiseBadVarType() { throw EVariantBadVarTypeError(SVarBadType); }

// ---------------------------------------------------------------------------
// String blocks
// ---------------------------------------------------------------------------
namespace {
// Blocks freed by this thread, kept for its next strings: scripts make and
// drop short-lived strings at a high rate, and the allocator's round trip
// costs more than the text itself.
struct TStrBlockCache {
  static constexpr size_t Limit = 64;
  TVarStrBlock* Blocks[Limit];
  size_t Count = 0;
  // Strings outliving the thread's cache (globals freed at exit) are
  // deleted straight away.
  bool Closed = false;
  ~TStrBlockCache() {
    while (Count) delete Blocks[--Count];
    Closed = true;
  }
};
// Small enough for the static thread-local area, so reaching it is one
// load instead of a call into the dynamic loader.
__attribute__((tls_model("initial-exec"))) thread_local TStrBlockCache StrBlocks;
}  // namespace

// Gives the caller a block with one reference. Empty text gets no block at all, so a string
// variant may hold a null pointer, and sharing and releasing accept that.
void* NewStrBlock(String&& S) {
  if (S.empty()) return nullptr;
  TStrBlockCache& Cache = StrBlocks;
  TVarStrBlock* B;
  if (Cache.Count) {
    B = Cache.Blocks[--Cache.Count];
    // A cached block was left with a count of zero by its last release. No other thread can reach
    // it, so a relaxed store is enough.
    B->RefCount.store(1, std::memory_order_relaxed);
  } else {
    B = new TVarStrBlock;
  }
  B->Text = std::move(S);
  return B;
}

void ReleaseStrBlock(void* Block) noexcept {
  auto* B = static_cast<TVarStrBlock*>(Block);
  // Only the release that takes the count from 1 to 0 goes on; earlier ones just drop their share.
  if (!B || B->RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  TStrBlockCache& Cache = StrBlocks;
  // Long texts give their memory back; short ones live in the block.
  if (!Cache.Closed && Cache.Count < TStrBlockCache::Limit && B->Text.capacity() <= 64) {
    // Clearing keeps the text's buffer, which is why only small capacities are let in: a thread's
    // cache holds at most 64 blocks with at most 64 characters of capacity each.
    B->Text.clear();
    Cache.Blocks[Cache.Count++] = B;
  } else {
    delete B;
  }
}

namespace {
void ShareStrBlock(void* Block) {
  // Relaxed order is enough because the caller already holds a reference, so the block can't
  // vanish during the increment.
  if (Block) static_cast<TVarStrBlock*>(Block)->RefCount.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

// ---------------------------------------------------------------------------
// By-reference values
// ---------------------------------------------------------------------------
const TVarData& ResolveByRef(const TVarData& V, Variant& Scratch) {
  // The result may lie inside Scratch or inside the variable pointed to, so both must outlive its
  // use. A reference to a variant is followed without copying, while strings, interfaces and
  // numbers are loaded into Scratch. Null pointers and by-reference arrays raise.
  TVarType Base = V.VType & ~varByRef;
  if (!V.VPointer || (Base & varArray)) RaiseBadVarType();
  if (Base == varVariant) return Resolve(static_cast<const Variant*>(V.VPointer)->Data(), Scratch);
  if (IsStrType(Base)) {
    Scratch = Variant(*static_cast<const String*>(V.VPointer));
    // The String constructor tags its value as varString, so the referenced string type has to be
    // restored.
    Scratch.Data().VType = Base;
    return Scratch.Data();
  }
  if (Base == varUnknown || Base == varDispatch) {
    Scratch = Variant(*static_cast<IInterface* const*>(V.VPointer));
    Scratch.Data().VType = Base;
    return Scratch.Data();
  }
  size_t Size = FlatSize(Base);
  if (!Size) RaiseBadVarType();
  Scratch = Variant();
  TVarData& D = Scratch.Data();
  std::memcpy(&D.VInt64, V.VPointer, Size);
  D.VType = Base;
  return D;
}

// ---------------------------------------------------------------------------
// Readers of plain values
// ---------------------------------------------------------------------------
namespace {
Int64 FloatToOrdinal(long double D, TVarType From, TVarType Target, Int64 Min, Int64 Max) {
  long double R = std::nearbyint(D);  // the default rounding mode: halves to even
  // Written as a negated test so that NaN, for which every comparison is false, raises too. Halves
  // round to even: 2.5 gives 2 and 3.5 gives 4.
  if (!(R >= (long double)Min && R <= (long double)Max)) RaiseOverflowError(From, Target);
  return Int64(R);
}

Int64 RoundScaledCurrency(Int64 Scaled) {
  // Rounds halves to even in integer arithmetic, avoiding a detour through floating point. With a
  // Scale of 10000, 25000 splits into 2 and 5000 and stays 2, 35000 becomes 4, and -35000 splits
  // into -3 and -5000 and becomes -4.
  Int64 Q = Scaled / Currency::Scale, R = Scaled % Currency::Scale;
  Int64 Half = Currency::Scale / 2, AbsR = R < 0 ? -R : R;
  if (AbsR > Half || (AbsR == Half && (Q & 1))) Q += R < 0 ? -1 : 1;
  return Q;
}

Int64 StrToOrdinal(const String& S, TVarType From, TVarType Target, Int64 Min, Int64 Max) {
  Int64 I;
  // Whole numbers are tried first, so large Int64 text keeps all its digits. Text that only parses
  // as a float is rounded, and out of range it raises the overflow error where whole-number text
  // raises the range error.
  if (TryStrToInt64(S, I)) {
    if (I < Min || I > Max) RaiseRangeError(From, Target);
    return I;
  }
  Extended E;
  if (TryStrToFloat(S, E)) return FloatToOrdinal(E, From, Target, Min, Max);
  RaiseCastError(From, Target);
}

constexpr Int64 MaxCurrencyUnits = INT64_MAX / Currency::Scale;

Currency IntToCurrency(Int64 I, TVarType From, TVarType Target) {
  // Tested before multiplying, because the scaled product could overflow Int64.
  if (I > MaxCurrencyUnits || I < -MaxCurrencyUnits) RaiseOverflowError(From, Target);
  return Currency::FromScaled(I * Currency::Scale);
}

Currency FloatToCurrency(long double D, TVarType From, TVarType Target) {
  long double R = std::nearbyint(D * Currency::Scale);
  // The bounds are excluded because INT64_MAX may round up to 2^63 as a floating value, which
  // would no longer fit the cast. NaN fails the test as well.
  if (!(R > (long double)INT64_MIN && R < (long double)INT64_MAX)) RaiseOverflowError(From, Target);
  return Currency::FromScaled(Int64(R));
}
}  // namespace

// Reads a plain value as an integer within Min and Max. Empty gives 0 without a range test, which
// relies on every caller's range including 0. Null and other types that can't be read as numbers
// raise the cast error.
Int64 ReadOrdinal(const TVarData& V, TVarType Target, Int64 Min, Int64 Max) {
  Int64 R;
  switch (V.VType) {
    case varEmpty: return 0;
    case varSmallint: R = V.VSmallInt; break;
    case varInteger: R = V.VInteger; break;
    case varShortInt: R = V.VShortInt; break;
    case varByte: R = V.VByte; break;
    case varWord: R = V.VWord; break;
    case varLongWord: R = V.VLongWord; break;
    case varInt64: R = V.VInt64; break;
    // True counts as -1, so casting it to Byte, Word or LongWord raises the range error, while
    // signed types take it.
    case varBoolean: R = V.VBoolean ? -1 : 0; break;
    case varCurrency: R = RoundScaledCurrency(V.VCurrency.Value); break;
    case varSingle: return FloatToOrdinal(V.VSingle, V.VType, Target, Min, Max);
    case varDouble: return FloatToOrdinal(V.VDouble, V.VType, Target, Min, Max);
    case varDate: return FloatToOrdinal(V.VDate, V.VType, Target, Min, Max);
    case varOleStr: case varString: case varUString:
      return StrToOrdinal(StrOf(V), V.VType, Target, Min, Max);
    default: RaiseCastError(V.VType, Target);
  }
  if (R < Min || R > Max) RaiseRangeError(V.VType, Target);
  return R;
}

Double ReadDouble(const TVarData& V, TVarType Target) {
  switch (V.VType) {
    case varEmpty: return 0;
    case varSmallint: return V.VSmallInt;
    case varInteger: return V.VInteger;
    case varShortInt: return V.VShortInt;
    case varByte: return V.VByte;
    case varWord: return V.VWord;
    case varLongWord: return V.VLongWord;
    // A Double holds whole numbers exactly only up to 2^53; larger values may be rounded to a
    // neighbour.
    case varInt64: return Double(V.VInt64);
    case varBoolean: return V.VBoolean ? -1 : 0;
    case varCurrency: return V.VCurrency.ToDouble();
    case varSingle: return V.VSingle;
    case varDouble: return V.VDouble;
    case varDate: return V.VDate;
    case varOleStr: case varString: case varUString: {
      Double D;
      if (TryStrToFloat(StrOf(V), D)) return D;
      break;
    }
    default: break;
  }
  RaiseCastError(V.VType, Target);
}

Currency ReadCurrency(const TVarData& V, TVarType Target) {
  switch (V.VType) {
    case varCurrency: return V.VCurrency;
    case varSingle: return FloatToCurrency(V.VSingle, V.VType, Target);
    case varDouble: return FloatToCurrency(V.VDouble, V.VType, Target);
    case varDate: return FloatToCurrency(V.VDate, V.VType, Target);
    case varOleStr: case varString: case varUString: {
      Currency C;
      // Currency text is tried before floating point to keep decimal digits exact; the float
      // parser then catches forms the first one refuses.
      if (TryStrToCurr(StrOf(V), C)) return C;
      Extended E;
      if (TryStrToFloat(StrOf(V), E)) return FloatToCurrency(E, V.VType, Target);
      RaiseCastError(V.VType, Target);
    }
    // Integers, Booleans and Empty share the ordinal reader with the full Int64 range; the limit
    // that matters is then applied by IntToCurrency. Null raises inside ReadOrdinal.
    default: return IntToCurrency(ReadOrdinal(V, Target, INT64_MIN, INT64_MAX), V.VType, Target);
  }
}

Boolean ReadBoolean(const TVarData& V, TVarType Target) {
  switch (V.VType) {
    case varEmpty: return false;
    case varBoolean: return V.VBoolean;
    // Floats are compared with zero and not rounded first, so 0.4 is True here although the same
    // value reads as the integer 0.
    case varSingle: return V.VSingle != 0;
    case varDouble: return V.VDouble != 0;
    case varDate: return V.VDate != 0;
    case varCurrency: return V.VCurrency.Value != 0;
    case varOleStr: case varString: case varUString: {
      bool B;
      if (TryStrToBool(StrOf(V), B)) return B;
      RaiseCastError(V.VType, Target);
    }
    default: return ReadOrdinal(V, Target, INT64_MIN, INT64_MAX) != 0;
  }
}

String ReadString(const TVarData& V, TVarType Target) {
  switch (V.VType) {
    case varEmpty: return String();
    case varSmallint: return IntToStr(V.VSmallInt);
    case varInteger: return IntToStr(V.VInteger);
    case varShortInt: return IntToStr(V.VShortInt);
    case varByte: return IntToStr(V.VByte);
    case varWord: return IntToStr(V.VWord);
    case varLongWord: return IntToStr(V.VLongWord);
    case varInt64: return IntToStr(V.VInt64);
    case varBoolean: return BoolToStr(V.VBoolean, true);
    case varCurrency: return CurrToStr(V.VCurrency);
    case varSingle: return FloatToStr(Extended(V.VSingle));
    case varDouble: return FloatToStr(Extended(V.VDouble));
    case varDate: return DateTimeToStr(V.VDate);
    case varOleStr: case varString: case varUString: return StrOf(V);
    default: RaiseCastError(V.VType, Target);
  }
}

TDateTime ReadDate(const TVarData& V, TVarType Target) {
  // Only text is parsed as a date; other values go through ReadDouble, so a number is taken
  // directly as the date's numeric value.
  if (!IsStrType(V.VType)) return ReadDouble(V, Target);
  TDateTime D;
  if (TryStrToDateTime(StrOf(V), D)) return D;
  RaiseCastError(V.VType, Target);
}

// ---------------------------------------------------------------------------
// Casts
// ---------------------------------------------------------------------------
namespace {
void CastInto(TVarData& Out, const TVarData& Source, TVarType To);

void CastStandard(TVarData& Out, const TVarData& S, TVarType To) {
  switch (To) {
    case varSmallint: Out.VSmallInt = SmallInt(ReadOrdinal(S, To, INT16_MIN, INT16_MAX)); break;
    case varInteger: Out.VInteger = Integer(ReadOrdinal(S, To, INT32_MIN, INT32_MAX)); break;
    case varShortInt: Out.VShortInt = ShortInt(ReadOrdinal(S, To, INT8_MIN, INT8_MAX)); break;
    case varByte: Out.VByte = Byte(ReadOrdinal(S, To, 0, UINT8_MAX)); break;
    case varWord: Out.VWord = Word(ReadOrdinal(S, To, 0, UINT16_MAX)); break;
    case varLongWord: Out.VLongWord = LongWord(ReadOrdinal(S, To, 0, UINT32_MAX)); break;
    case varInt64: Out.VInt64 = ReadOrdinal(S, To, INT64_MIN, INT64_MAX); break;
    case varSingle: {
      Double D = ReadDouble(S, To);
      // Infinities and NaN pass through, while a finite value beyond the Single range, such as
      // 1e39, raises and does not turn into infinity.
      if (std::isfinite(D) && std::fabs(D) > FLT_MAX) RaiseOverflowError(S.VType, To);
      Out.VSingle = Single(D);
      break;
    }
    case varDouble: Out.VDouble = ReadDouble(S, To); break;
    case varDate: Out.VDate = ReadDate(S, To); break;
    case varCurrency: Out.VCurrency = ReadCurrency(S, To); break;
    case varBoolean: Out.VBoolean = ReadBoolean(S, To); break;
    case varOleStr: case varString: case varUString: Out.VString = NewStrBlock(ReadString(S, To)); break;
    case varUnknown: case varDispatch:
      // Empty turns into a nil interface, while Null raises the cast error below.
      if (S.VType == varEmpty) {
        Out.VUnknown = nullptr;
        break;
      }
      if (S.VType != varUnknown && S.VType != varDispatch) RaiseCastError(S.VType, To);
      Out.VUnknown = S.VUnknown;
      // Out becomes a second owner of the interface, so it needs its own reference.
      if (Out.VUnknown) Out.VUnknown->AddRef();
      break;
    default: RaiseCastError(S.VType, To);
  }
  // Set only after the reader has succeeded. If a reader raises, Out still says Empty and nothing
  // tries to release a half-written value.
  Out.VType = To;
}

// A custom value into another type: its own type object converts it, and
// what that gives is converted on when it is not yet of the type asked for.
void CastFromCustom(TVarData& Out, const TVarData& S, TVarType To) {
  Variant Tmp;
  try {
    HandlerOf(S.VType)->CastTo(Tmp.Data(), S, To);
  } catch (EVariantTypeCastError&) {
    // The source's handler had the first say. When it can't convert and the target is custom too,
    // the target's handler gets a chance; for any other target the error goes on to the caller.
    if (!IsCustomType(To)) throw;
    HandlerOf(To)->Cast(Out, S);
    return;
  }
  // A handler that returns its own type has made no progress, and converting on from there would
  // come straight back here.
  if (Tmp.Data().VType == S.VType) RaiseCastError(S.VType, To);
  if (Tmp.Data().VType == To) {
    Out = Detach(Tmp);
    return;
  }
  // The handler may stop at an intermediate type. If it gives a Double where an Integer was asked
  // for, this second pass does the rounding and range check.
  CastInto(Out, Tmp.Data(), To);
}

// Out is Empty on entry and stays Empty when the cast fails.
void CastInto(TVarData& Out, const TVarData& Source, TVarType To) {
  Variant Scratch;
  const TVarData& S = Resolve(Source, Scratch);
  // A cast to the same type is a copy with its own share of any string, interface or array.
  // Testing it first also lets Null cast to Null and an array to its own type, which the later
  // steps would refuse.
  if (S.VType == To) {
    Variant Copy(S);
    Out = Detach(Copy);
    return;
  }
  if (IsCustomType(S.VType)) return CastFromCustom(Out, S, To);
  if (IsCustomType(To)) return HandlerOf(To)->Cast(Out, S);
  if ((S.VType | To) & varArray) RaiseCastError(S.VType, To);
  CastStandard(Out, S, To);
}
}  // namespace

void CastData(TVarData& Dest, const TVarData& Source, TVarType To) {
  Variant Result;
  // The result is finished before Dest is cleared, so Dest and Source may be the same value, and a
  // failed cast leaves Dest unchanged.
  CastInto(Result.Data(), Source, To);
  VarDataClear(Dest);
  Dest = Detach(Result);
}

namespace {
// A reader applied to any value: by-reference values are followed and custom
// values converted by their type first.
template <class R>
R ReadAny(const TVarData& V, TVarType To, R (*Read)(const TVarData&, TVarType)) {
  Variant Scratch;
  const TVarData& S = Resolve(V, Scratch);
  if (!IsCustomType(S.VType)) return Read(S, To);
  Variant Tmp;
  CastData(Tmp.Data(), S, To);
  return Read(Tmp.Data(), To);
}

Int64 OrdinalOf(const TVarData& V, TVarType To, Int64 Min, Int64 Max) {
  // Does the work of ReadAny for the ordinal reader, whose extra limits don't fit that template's
  // function type.
  Variant Scratch;
  const TVarData& S = Resolve(V, Scratch);
  if (!IsCustomType(S.VType)) return ReadOrdinal(S, To, Min, Max);
  Variant Tmp;
  CastData(Tmp.Data(), S, To);
  return ReadOrdinal(Tmp.Data(), To, Min, Max);
}
}  // namespace

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------
// Raw values
// ---------------------------------------------------------------------------
void VarDataInit(TVarData& V) { V = TVarData(); }

void VarDataClear(TVarData& V) {
  TVarType T = V.VType;
  // Numbers, dates, Booleans and Null hold nothing to let go of.
  if (T <= varDate || T == varBoolean || (T >= varShortInt && T <= varInt64)) {
    V = TVarData();
    return;
  }
  if (IsStrType(T)) {
    ReleaseStrBlock(V.VString);
  } else if (T == varUnknown || T == varDispatch) {
    if (V.VUnknown) V.VUnknown->Release();
  } else if ((T & varArray) && !(T & varByRef)) {
    // Raised before anything is released, so the variant keeps its locked array. Arrays held by
    // reference belong to someone else and skip this branch.
    if (V.VArray && V.VArray->LockCount > 0) throw EVariantArrayLockedError(SVarArrayLocked);
    ReleaseArray(V.VArray);
  } else if (IsCustomType(T)) {
    TCustomVariantType* Handler;
    // If the handler is no longer registered, nobody can interpret the value, so it is simply
    // reset below.
    if (FindCustomVariantType(T, Handler)) Handler->Clear(V);
  }
  V = TVarData();
}

void VarDataCopy(TVarData& Dest, const TVarData& Source) {
  // Copied before Dest is cleared, because Source may be Dest itself or something that only Dest
  // keeps alive.
  Variant Copy(Source);
  VarDataClear(Dest);
  Dest = Detach(Copy);
}

void VarDataCastTo(TVarData& Dest, const TVarData& Source, TVarType AVarType) {
  CastData(Dest, Source, AVarType);
}

String VarDataToStr(const TVarData& V) {
  Variant Scratch;
  const TVarData& S = Resolve(V, Scratch);
  // Null becomes empty text here, whereas ReadString, and with it AsString, raises for Null.
  if (S.VType == varNull) return String();
  return ReadAny<String>(S, varString, ReadString);
}

void VarDataFromStr(TVarData& V, const String& Value) {
  void* Block = NewStrBlock(String(Value));
  VarDataClear(V);
  V.VString = Block;
  V.VType = varString;
}

bool VarDataIsStr(const TVarData& V) {
  TVarType T = V.VType & ~varByRef;
  if (T == varVariant && (V.VType & varByRef) && V.VPointer)
    return VarDataIsStr(static_cast<const Variant*>(V.VPointer)->Data());
  return IsStrType(T);
}

// ---------------------------------------------------------------------------
// Variant
// ---------------------------------------------------------------------------
void Variant::CopyFrom(const TVarData& S) {
  // Overwrites FData without clearing it, so FData must own nothing on entry. Flat values are
  // copied as bits, strings and interfaces gain a reference, and custom types copy themselves.
  TVarType T = S.VType;
  if (IsFlat(T)) {
    FData = S;
  } else if (IsStrType(T)) {
    ShareStrBlock(S.VString);
    FData = S;
  } else if (T == varUnknown || T == varDispatch) {
    if (S.VUnknown) S.VUnknown->AddRef();
    FData = S;
  } else if (T & varArray) {
    FData = S;
    // The pointer can differ from the source's, since a locked array is copied and not shared.
    FData.VArray = ShareArray(S.VArray);
  } else if (IsCustomType(T)) {
    TVarData D;
    // Copied into a local first, so a handler that raises leaves FData untouched.
    HandlerOf(T)->Copy(D, S, false);
    FData = D;
  } else {
    RaiseBadVarType();
  }
}

void Variant::Release() noexcept {
  try {
    VarDataClear(FData);
  } catch (...) {
    // A destructor cannot refuse: a locked array goes anyway and a custom
    // type's failure to clear cannot be reported from here.
    if (FData.VType & varArray) ReleaseArray(FData.VArray);
    FData = TVarData();
  }
}

// The new value is complete before the old one goes, so a failing copy or a
// clear that refuses (a locked array) leaves the variant as it was.
Variant& Variant::Assign(const Variant& Source) {
  if (this == &Source) return *this;
  Variant Copy(Source);
  if (!IsFlat(FData.VType)) VarDataClear(FData);
  FData = Detach(Copy);
  return *this;
}

Variant& Variant::Assign(Variant&& Source) {
  if (this == &Source) return *this;
  // Clearing comes before Source is emptied, so if it refuses, both variants keep their values.
  if (!IsFlat(FData.VType)) VarDataClear(FData);
  FData = Detach(Source);
  return *this;
}

Variant::Variant(char V) : Variant(String(1, V)) {}

Variant::Variant(unsigned long V) : Variant((unsigned long long)V) {}

Variant::Variant(unsigned long long V) {
  // The number is stored as a signed Int64, so values from 2^63 upwards raise and do not turn
  // negative.
  if (V > (unsigned long long)INT64_MAX) RaiseVarOverflow();
  Set(varInt64).VInt64 = Int64(V);
}

Variant::Variant(const String& V) : Variant(String(V)) {}

Variant::Variant(String&& V) {
  // The block is made before the type is set, so a failed allocation leaves an Empty variant
  // behind.
  FData.VString = NewStrBlock(std::move(V));
  FData.VType = varString;
}

Variant::Variant(const char* V) : Variant(V ? String(V) : String()) {}

Variant::Variant(IInterface* V) noexcept {
  // The variant holds its own reference. A null pointer still gives type varUnknown, which
  // VarIsClear reports as clear although VarIsEmpty does not.
  if (V) V->AddRef();
  FData.VUnknown = V;
  FData.VType = varUnknown;
}

Integer Variant::AsInteger() const {
  if (FData.VType == varInteger) return FData.VInteger;
  return Integer(OrdinalOf(FData, varInteger, INT32_MIN, INT32_MAX));
}

Int64 Variant::AsInt64() const {
  if (FData.VType == varInt64) return FData.VInt64;
  return OrdinalOf(FData, varInt64, INT64_MIN, INT64_MAX);
}

Double Variant::AsDouble() const {
  if (FData.VType == varDouble) return FData.VDouble;
  return ReadAny<Double>(FData, varDouble, ReadDouble);
}

Currency Variant::AsCurrency() const { return ReadAny<Currency>(FData, varCurrency, ReadCurrency); }

Boolean Variant::AsBoolean() const {
  if (FData.VType == varBoolean) return FData.VBoolean;
  return ReadAny<Boolean>(FData, varBoolean, ReadBoolean);
}

String Variant::AsString() const {
  if (FData.VType == varString) return StrOf(FData);
  return ReadAny<String>(FData, varString, ReadString);
}

TDateTime Variant::AsDateTime() const { return ReadAny<TDateTime>(FData, varDate, ReadDate); }

Variant Unassigned() { return Variant(); }

Variant Null() {
  Variant V;
  V.Data().VType = varNull;
  return V;
}

Variant VarFromDateTime(TDateTime DateTime) {
  Variant V;
  V.Data().VDate = DateTime;
  V.Data().VType = varDate;
  return V;
}

// ---------------------------------------------------------------------------
// Routines
// ---------------------------------------------------------------------------
namespace {
// Follows by-reference variants to the value they stand for.
const TVarData& FindVarData(const TVarData& V) {
  if (V.VType == (varByRef | varVariant) && V.VPointer)
    return FindVarData(static_cast<const Variant*>(V.VPointer)->Data());
  return V;
}
// Only references to variants are followed. A reference to an Integer keeps its by-reference flag,
// so VarIsType with varInteger says false for it, while VarIsOrdinal masks the flag off and says
// true.
TVarType BaseType(const Variant& V) { return FindVarData(V.Data()).VType; }

// The position in this table is the type code, so the order and the null gap must stay as they
// are.
const char* const StandardNames[] = {
    "Empty", "Null", "Smallint", "Integer", "Single", "Double", "Currency",
    "Date", "OleStr", "Dispatch", "Error", "Boolean", "Variant", "Unknown",
    "Decimal", nullptr, "ShortInt", "Byte", "Word", "LongWord", "Int64"};

String BaseTypeName(TVarType T) {
  if (T < std::size(StandardNames) && StandardNames[T]) return StandardNames[T];
  if (T == varString) return "String";
  if (T == varAny) return "Any";
  if (T == varUString) return "UnicodeString";
  TCustomVariantType* Handler;
  if (FindCustomVariantType(T, Handler)) {
    String Name = Handler->ClassName();
    // Drops the leading T of the handler's class name, so a class TMoney would be shown as
    // "Money".
    return Name.size() > 1 && Name[0] == 'T' ? Name.substr(1) : Name;
  }
  return "$" + IntToHex(int(T), 4);
}

WideString Utf8ToUtf16(const String& S) {
  WideString R;
  // UTF-16 never needs more units than the text has bytes, so one reservation is enough.
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    unsigned char C = S[I];
    int Extra = C < 0x80 ? 0 : C >= 0xF0 && C < 0xF5 ? 3 : C >= 0xE0 ? 2 : C >= 0xC2 && C < 0xE0 ? 1 : -1;
    char32_t Cp = Extra == 0 ? C : Extra == 1 ? C & 0x1F : Extra == 2 ? C & 0x0F : C & 0x07;
    // The sequence must end inside the text; a truncated one at the end counts as invalid.
    bool Valid = Extra >= 0 && I + Extra < S.size();
    for (int K = 1; Valid && K <= Extra; ++K) {
      unsigned char N = S[I + K];
      Valid = (N & 0xC0) == 0x80;
      // Each continuation byte adds six bits. E2 82 AC starts with 2, becomes 0x82 and ends as
      // U+20AC.
      Cp = (Cp << 6) | (N & 0x3F);
    }
    // Refuses overlong forms, encoded surrogates and values above U+10FFFF, which pass the bit
    // pattern test but are not valid UTF-8.
    if (Valid && ((Extra == 2 && (Cp < 0x800 || (Cp >= 0xD800 && Cp < 0xE000))) ||
                  (Extra == 3 && (Cp < 0x10000 || Cp > 0x10FFFF))))
      Valid = false;
    if (!Valid) {
      R += char16_t(0xFFFD);
      // Moves on by a single byte, so a valid character right after the bad byte is still found.
      ++I;
      continue;
    }
    I += Extra + 1;
    if (Cp < 0x10000) {
      R += char16_t(Cp);
    } else {
      // Splits the code point into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits 0x3D
      // give D83D and whose lower ten bits 0x200 give DE00.
      Cp -= 0x10000;
      R += char16_t(0xD800 + (Cp >> 10));
      R += char16_t(0xDC00 + (Cp & 0x3FF));
    }
  }
  return R;
}
}  // namespace

TVarType VarType(const Variant& V) { return V.Data().VType; }

Variant VarAsType(const Variant& V, TVarType AVarType) {
  Variant R;
  CastData(R.Data(), V.Data(), AVarType);
  return R;
}

bool VarIsType(const Variant& V, TVarType AVarType) { return BaseType(V) == AVarType; }

bool VarIsType(const Variant& V, std::initializer_list<TVarType> AVarTypes) {
  for (TVarType T : AVarTypes)
    if (VarIsType(V, T)) return true;
  return false;
}

bool VarIsEmpty(const Variant& V) { return BaseType(V) == varEmpty; }
bool VarIsNull(const Variant& V) { return BaseType(V) == varNull; }

bool VarIsClear(const Variant& V) {
  const TVarData& D = FindVarData(V.Data());
  if (D.VType == varEmpty) return true;
  // A nil interface counts as clear, but Null does not, so callers that treat both alike must test
  // for Null as well.
  if (D.VType == varUnknown || D.VType == varDispatch) return D.VUnknown == nullptr;
  TCustomVariantType* Handler;
  return IsCustomType(D.VType) && FindCustomVariantType(D.VType, Handler) && Handler->IsClear(D);
}

bool VarIsArray(const Variant& V) { return (BaseType(V) & varArray) != 0; }
bool VarIsByRef(const Variant& V) { return (V.Data().VType & varByRef) != 0; }

bool VarIsOrdinal(const Variant& V) {
  switch (BaseType(V) & ~varByRef) {
    case varSmallint: case varInteger: case varBoolean: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}

bool VarIsFloat(const Variant& V) {
  TVarType T = BaseType(V) & ~varByRef;
  // Currency counts as a float, whereas a date is neither float nor ordinal, so VarIsNumeric is
  // false for dates.
  return T == varSingle || T == varDouble || T == varCurrency;
}

bool VarIsNumeric(const Variant& V) { return VarIsOrdinal(V) || VarIsFloat(V); }
bool VarIsStr(const Variant& V) { return IsStrType(BaseType(V) & ~varByRef); }
bool VarIsCustom(const Variant& V) { return IsCustomType(BaseType(V)); }

String VarTypeAsText(TVarType AVarType) {
  String R = BaseTypeName(AVarType & varTypeMask);
  if (AVarType & varArray) R = "Array " + R;
  // Added last so that it comes first: a by-reference Integer array reads "ByRef Array Integer".
  if (AVarType & varByRef) R = "ByRef " + R;
  return R;
}

String VarToStr(const Variant& V) { return VarDataToStr(V.Data()); }

const String* VarStrPtr(const Variant& V) noexcept {
  // Points at the text V itself holds, without converting anything, so use it only while V stays
  // unchanged.
  return detail::IsStrType(V.Data().VType) ? &detail::StrOf(V.Data()) : nullptr;
}

String VarToStrDef(const Variant& V, const String& ADefault) {
  // Only Null gives the default; an Empty variant gives an empty string.
  return VarIsNull(V) ? ADefault : VarToStr(V);
}

WideString VarToWideStr(const Variant& V) { return Utf8ToUtf16(VarToStr(V)); }

TDateTime VarToDateTime(const Variant& V) { return V.AsDateTime(); }

void VarClear(Variant& V) { VarDataClear(V.Data()); }

void VarCopy(Variant& Dest, const Variant& Source) { Dest = Source; }

// ---------------------------------------------------------------------------
// Custom variant types
// ---------------------------------------------------------------------------
namespace {
constexpr size_t CustomSlotCount = CMaxVarType - CFirstUserType + 1;

// Lookups read the slots without locking; registration and removal lock.
// A retired code belonged to a destroyed type and is not handed out again.
struct TCustomTypeRegistry {
  std::mutex Lock;
  std::atomic<TCustomVariantType*> Slots[CustomSlotCount] = {};
  bool Retired[CustomSlotCount] = {};
};

TCustomTypeRegistry& Registry() {
  // Built on first use, so a custom type created during static initialisation finds it ready.
  // Being complete before such a static object is, it is also destroyed after it.
  static TCustomTypeRegistry R;
  return R;
}

String CodeText(TVarType T) { return "$" + IntToHex(int(T), 4); }
}  // namespace

TCustomVariantType* detail::HandlerOf(TVarType T) {
  TCustomVariantType* Handler;
  if (!FindCustomVariantType(T, Handler)) RaiseBadVarType();
  return Handler;
}

VCL_CLASS(TCustomVariantType, TObject)

TCustomVariantType::TCustomVariantType() {
  auto& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  // Takes the lowest code that is neither in use nor retired, and raises when no slot is left.
  for (size_t I = 0; I < CustomSlotCount; ++I)
    if (!R.Slots[I].load(std::memory_order_relaxed) && !R.Retired[I]) {
      FVarType = TVarType(CFirstUserType + I);
      // The release store publishes FVarType along with the pointer to lookups that read the slot
      // without the lock.
      R.Slots[I].store(this, std::memory_order_release);
      return;
    }
  throw EVariantError(SVarTypeTooManyCustom);
}

TCustomVariantType::TCustomVariantType(TVarType RequestedVarType) {
  if (!IsCustomType(RequestedVarType))
    throw EVariantError("Custom variant type (" + CodeText(RequestedVarType) + ") is out of range");
  auto& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  size_t I = RequestedVarType - CFirstUserType;
  if (TCustomVariantType* Owner = R.Slots[I].load(std::memory_order_relaxed))
    throw EVariantError(Format(SVarTypeAlreadyUsedWithPrefix, {"$", int(RequestedVarType), Owner->ClassName()}));
  FVarType = RequestedVarType;
  // An explicit request may take a retired code again; only the automatic choice passes over it.
  R.Retired[I] = false;
  R.Slots[I].store(this, std::memory_order_release);
}

TCustomVariantType::~TCustomVariantType() {
  auto& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  size_t I = FVarType - CFirstUserType;
  R.Slots[I].store(nullptr, std::memory_order_release);
  R.Retired[I] = true;
}

bool TCustomVariantType::IsClear(const TVarData&) { return false; }

// By default a type accepts no foreign values. Derived types override this to be the target of a
// cast.
void TCustomVariantType::Cast(TVarData&, const TVarData&) { RaiseCastError(); }

void TCustomVariantType::CastTo(TVarData& Dest, const TVarData& Source, TVarType AVarType) {
  // The base class converts only to its own type, by copying. For another custom target,
  // CastFromCustom catches this error and asks that type's handler.
  if (AVarType != FVarType) RaiseCastError();
  Copy(Dest, Source, true);
}

void TCustomVariantType::BinaryOp(TVarData&, const TVarData&, TVarOp) { RaiseInvalidOp(); }
void TCustomVariantType::UnaryOp(TVarData&, TVarOp) { RaiseInvalidOp(); }

bool TCustomVariantType::CompareOp(const TVarData& Left, const TVarData& Right, TVarOp Operator) {
  // The six comparisons are derived from one call to Compare, so a type that overrides Compare
  // gets them all. The base Compare raises, so a type without one supports no comparison.
  TVarCompareResult Rel = crEqual;
  Compare(Left, Right, Rel);
  switch (Operator) {
    case opCmpEQ: return Rel == crEqual;
    case opCmpNE: return Rel != crEqual;
    case opCmpLT: return Rel == crLessThan;
    case opCmpLE: return Rel != crGreaterThan;
    case opCmpGT: return Rel == crGreaterThan;
    case opCmpGE: return Rel != crLessThan;
    default: RaiseInvalidOp();
  }
}

void TCustomVariantType::Compare(const TVarData&, const TVarData&, TVarCompareResult&) { RaiseInvalidOp(); }

bool TCustomVariantType::LeftPromotion(const TVarData&, TVarOp, TVarType& RequiredVarType) {
  // By default the other operand is to be converted to this type, whichever side it stands on.
  RequiredVarType = FVarType;
  return true;
}

bool TCustomVariantType::RightPromotion(const TVarData&, TVarOp, TVarType& RequiredVarType) {
  RequiredVarType = FVarType;
  return true;
}

void TCustomVariantType::RaiseInvalidOp() const { detail::RaiseInvalidOp(); }
void TCustomVariantType::RaiseCastError() const { throw EVariantTypeCastError(SInvalidVarCast); }

// This and SimplisticCopy treat the value as plain bits, so they suit only types whose data owns
// nothing; an owned pointer would leak here and be shared without a count there.
void TCustomVariantType::SimplisticClear(TVarData& V) { V = TVarData(); }

void TCustomVariantType::SimplisticCopy(TVarData& Dest, const TVarData& Source, bool) { Dest = Source; }

bool FindCustomVariantType(TVarType AVarType, TCustomVariantType*& CustomVariantType) {
  // The code is tested before it is used as an index. The acquire load pairs with the release
  // store made at registration.
  CustomVariantType = IsCustomType(AVarType)
                          ? Registry().Slots[AVarType - CFirstUserType].load(std::memory_order_acquire)
                          : nullptr;
  return CustomVariantType != nullptr;
}

bool FindCustomVariantType(const String& TypeName, TCustomVariantType*& CustomVariantType) {
  auto& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  for (auto& Slot : R.Slots) {
    TCustomVariantType* Handler = Slot.load(std::memory_order_relaxed);
    // Matches the full class name without regard to case, including the leading T that
    // BaseTypeName leaves out.
    if (Handler && SameText(Handler->ClassName(), TypeName)) {
      CustomVariantType = Handler;
      return true;
    }
  }
  CustomVariantType = nullptr;
  return false;
}

// ---------------------------------------------------------------------------
// Format's view of variants
// ---------------------------------------------------------------------------
namespace {
struct TVariantHookInstaller {
  TVariantHookInstaller() { VariantToStringHook = &VarToStr; }
  ~TVariantHookInstaller() {
    // Removes the hook only if it is still this one, so a hook installed later by other code
    // survives.
    if (VariantToStringHook == &VarToStr) VariantToStringHook = nullptr;
  }
} VariantHookInstaller;
}  // namespace

}  // namespace vcl
