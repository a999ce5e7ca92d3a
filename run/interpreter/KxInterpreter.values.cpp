// Script values: the interpreter's variant types, records, arrays, data types
// of declared variables and the value rules of assignment and conversion.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "KxInterpreter.h"
#include "KxInterpreterEval.internal.h"
#include "KxInterpreter_System.h"
#include "SysConst.h"
#include "SysUtils.h"

namespace kx {

// ===========================================================================
// Custom variant types
// ===========================================================================
VCL_CLASS_EX(TKxSimpleVariantType, TCustomVariantType, nullptr, (void)0)
VCL_CLASS_EX(TKxObjectVariantType, TKxSimpleVariantType, nullptr, (void)0)
VCL_CLASS_EX(TKxClassVariantType, TKxSimpleVariantType, nullptr, (void)0)
VCL_CLASS_EX(TKxPointerVariantType, TKxSimpleVariantType, nullptr, (void)0)
VCL_CLASS_EX(TKxSetVariantType, TKxSimpleVariantType, nullptr, (void)0)
VCL_CLASS_EX(TKxRecordVariantType, TKxSimpleVariantType, nullptr, (void)0)
VCL_CLASS_EX(TKxArrayVariantType, TKxSimpleVariantType, nullptr, (void)0)

namespace {

struct TKxVariantTypes {
  TKxRecordVariantType* Record = nullptr;
  TKxObjectVariantType* Object = nullptr;
  TKxClassVariantType* Class = nullptr;
  TKxPointerVariantType* Pointer = nullptr;
  TKxSetVariantType* Set = nullptr;
  TKxArrayVariantType* Array = nullptr;
};

TKxVariantTypes GTypes;
std::mutex GTypesLock;
// The codes, read on every value operation; set once the types exist.
std::atomic<Word> GVarRecord{0}, GVarObject{0}, GVarClass{0}, GVarPointer{0}, GVarSet{0},
    GVarArray{0};

void CreateVariantTypes() {
  std::lock_guard<std::mutex> Lock(GTypesLock);
  if (GVarArray.load()) return;
  GTypes.Record = new TKxRecordVariantType;
  GTypes.Object = new TKxObjectVariantType;
  GTypes.Class = new TKxClassVariantType;
  GTypes.Pointer = new TKxPointerVariantType;
  GTypes.Set = new TKxSetVariantType;
  GTypes.Array = new TKxArrayVariantType;
  GVarRecord = GTypes.Record->VarType();
  GVarObject = GTypes.Object->VarType();
  GVarClass = GTypes.Class->VarType();
  GVarPointer = GTypes.Pointer->VarType();
  GVarSet = GTypes.Set->VarType();
  GVarArray = GTypes.Array->VarType();
}

inline Word Code(std::atomic<Word>& C) {
  Word W = C.load(std::memory_order_acquire);
  if (W) return W;
  CreateVariantTypes();
  return C.load();
}

}  // namespace

// Frees the variant types; values of these types must be gone by then.
void KxInterpreterFreeVariantTypes() {
  std::lock_guard<std::mutex> Lock(GTypesLock);
  GVarRecord = GVarObject = GVarClass = GVarPointer = GVarSet = GVarArray = 0;
  delete GTypes.Record;
  delete GTypes.Object;
  delete GTypes.Class;
  delete GTypes.Pointer;
  delete GTypes.Set;
  delete GTypes.Array;
  GTypes = TKxVariantTypes();
}

Word varRecord() { return Code(GVarRecord); }
Word varObject() { return Code(GVarObject); }
Word varClass() { return Code(GVarClass); }
Word varPointer() { return Code(GVarPointer); }
Word varSet() { return Code(GVarSet); }
Word varArray() { return Code(GVarArray); }

void TKxSimpleVariantType::CastTo(TVarData& Dest, const TVarData& Source, TVarType AVarType) {
  // A record or an array value's word is its holder's address: no number
  // stands for it.
  if (Source.VType == varRecord() || Source.VType == varArray()) RaiseCastError();
  // The word goes over as it stands; a text or a reference-counted target
  // would take the word for something it owns, so those are refused.
  switch (AVarType) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varDate: case varBoolean: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      break;
    default:
      if (!(AVarType >= CFirstUserType && AVarType <= CMaxVarType)) RaiseCastError();
      break;
  }
  // An object cast to an object class keeps its handle. A pointer becomes
  // an object only when it names a live object the script was given (V2O),
  // never by taking its word for an address; no other value becomes one.
  const TVarData Kept = Source;
  if (AVarType == varObject() && Kept.VType != varObject()) {
    if (Kept.VType != varPointer()) throw EInvalidCast("Invalid class typecast");
    Variant From;
    From.Data() = Kept;  // a pointer value owns nothing
    Variant Obj = O2V(V2O(From));
    VarDataClear(Dest);
    Dest = Obj.Data();
    Obj.Data() = TVarData();
    return;
  }
  // An object (or a pointer naming one) becomes its token as an integer,
  // as by an integer typecast, never its address.
  Integer Token;
  const bool ToFloat = AVarType == varSingle || AVarType == varDouble || AVarType == varCurrency ||
                       AVarType == varDate;
  if (ToFloat && (Kept.VType == varObject() || Kept.VType == varClass() || Kept.VType == varPointer())) {
    // A floating-point target gets the token's number; an address or a
    // class, which have none, is refused rather than shown as a number.
    Variant From;
    From.Data() = Kept;  // owns nothing: simple values only reach here
    const bool Named = KxObjectTokenOf(From, Token);
    From.Data() = TVarData();
    if (!Named) RaiseCastError();
    Variant R = VarAsType(Variant(Int64(Token)), AVarType);
    VarDataClear(Dest);
    Dest = R.Data();
    R.Data() = TVarData();
    return;
  }
  const bool ToInteger = AVarType == varSmallint || AVarType == varInteger || AVarType == varShortInt ||
                         AVarType == varByte || AVarType == varWord || AVarType == varLongWord ||
                         AVarType == varInt64;
  // nil names nothing: no number or truth value stands for it, as no text
  // or floating-point number does (a cast by type name still gives 0).
  if ((ToInteger || AVarType == varBoolean) && Kept.VType == varPointer() && !Kept.VPointer) RaiseCastError();
  Variant From;
  From.Data() = Kept;  // owns nothing: simple values only reach here
  const bool AsToken = ToInteger && KxObjectTokenOf(From, Token);
  From.Data() = TVarData();
  VarDataClear(Dest);
  if (AVarType == Kept.VType) Dest = Kept;
  Dest.VInt64 = AsToken ? Int64(Token) : Kept.VInt64;
  Dest.VType = AVarType;
}

void TKxSimpleVariantType::Clear(TVarData& V) { SimplisticClear(V); }

void TKxSimpleVariantType::Copy(TVarData& Dest, const TVarData& Source, bool Indirect) {
  SimplisticCopy(Dest, Source, Indirect);
}

void TKxRecordVariantType::Clear(TVarData& V) {
  if (auto* H = static_cast<TKxInterpreterRecHolder*>(V.VPointer)) H->Release();
  SimplisticClear(V);
}

void TKxRecordVariantType::Copy(TVarData& Dest, const TVarData& Source, bool Indirect) {
  SimplisticCopy(Dest, Source, Indirect);
  if (auto* H = static_cast<TKxInterpreterRecHolder*>(Dest.VPointer)) H->AddRef();
}

namespace {
void ReleaseArrayRec(TKxInterpreterArrayRec* A) {
  if (A && --A->RefCount == 0) delete A;
}
}  // namespace

void TKxArrayVariantType::Clear(TVarData& V) {
  ReleaseArrayRec(static_cast<TKxInterpreterArrayRec*>(V.VPointer));
  SimplisticClear(V);
}

void TKxArrayVariantType::Copy(TVarData& Dest, const TVarData& Source, bool Indirect) {
  SimplisticCopy(Dest, Source, Indirect);
  if (auto* A = static_cast<TKxInterpreterArrayRec*>(Dest.VPointer)) ++A->RefCount;
}

// ===========================================================================
// Wrapping and unwrapping
// ===========================================================================
namespace {
Variant WordValue(Word Typ, const void* P) {
  Variant V;
  V.Data().VPointer = const_cast<void*>(P);
  V.Data().VType = Typ;
  return V;
}

bool IsZeroOrdinal(const TVarData& D) {
  switch (D.VType) {
    case varEmpty: case varNull: return true;
    case varSmallint: return D.VSmallInt == 0;
    case varInteger: return D.VInteger == 0;
    case varShortInt: return D.VShortInt == 0;
    case varByte: return D.VByte == 0;
    case varWord: return D.VWord == 0;
    case varLongWord: return D.VLongWord == 0;
    case varInt64: return D.VInt64 == 0;
    default: return false;
  }
}

// The word of a reference value; nil for empty values and integer zero.
// Anything else would be a number taken for an address.
void* RefWord(const Variant& V, std::initializer_list<Word> Accepted) {
  const TVarData& D = V.Data();
  for (Word T : Accepted)
    if (D.VType == T) return D.VPointer;
  if (IsZeroOrdinal(D)) return nullptr;
  throw EInvalidCast("Invalid class typecast");
}
}  // namespace

// ---------------------------------------------------------------------------
// The object table: checked handles of the objects scripts are given
// ---------------------------------------------------------------------------
// O2V gives each object a slot here (kept in the object's free watch) and
// puts the slot and its generation into the value beside the address. When
// the object is destroyed its slot's generation moves on, so every value of
// it is dead: checks compare generations and never read the object. Freed
// slots are used again oldest first; one whose generation has run through
// its 16 bits is retired, so a stale value can never name a new object.
//
// The table also answers for the objects scripts reach through numbers and
// addresses: the address of each live object it holds, and the integer
// token an object is given when a script turns it into an integer. Tokens
// are never given twice, so a token of a freed object names nothing.
namespace {
constexpr uint32_t SlotChunkBits = 12;
constexpr uint32_t SlotChunkSize = 1u << SlotChunkBits;
constexpr uint32_t MaxSlotChunks = 1u << 14;
constexpr uint16_t LastGeneration = 0xFFFF;

struct TObjectSlot {
  std::atomic<uint16_t> Generation{1};
  std::atomic<TObject*> Obj{nullptr};
  TClass Class = nullptr;  // the class of the object there now
  // The class of the object freed last from the slot, for the error naming
  // values of it: a value whose generation is one behind the slot's names
  // that object (Class may already be the next object's).
  TClass FreedClass = nullptr;
  uint32_t Token = 0;      // the object's integer form, once a script asked for it
};

// Tokens lie far above the numbers scripts count with, below the sign bit.
constexpr uint32_t FirstToken = 0x40000000;
constexpr uint32_t TokenLimit = 0x7FFFFFFF;

struct TObjectTable {
  std::mutex Lock;
  std::atomic<TObjectSlot*> Chunks[MaxSlotChunks] = {};
  uint32_t Used = 1;  // slot 0 means "no slot"
  std::deque<uint32_t> Free;
  using TByAddress = std::unordered_map<const void*, uint32_t>;
  TByAddress ByAddress;  // live objects only
  // Entries of freed objects kept for the next objects entered: a script
  // making and freeing objects in a loop then allocates no map entry each.
  std::vector<TByAddress::node_type> SpareEntries;
  std::unordered_map<uint32_t, uint32_t> ByToken;       // live objects only
  uint32_t NextToken = FirstToken;

  TObjectSlot& At(uint32_t Slot) {
    return Chunks[Slot >> SlotChunkBits].load(std::memory_order_acquire)[Slot & (SlotChunkSize - 1)];
  }
  // Enters the live object at P as held by Slot.
  void Enter(const void* P, uint32_t Slot) {
    if (SpareEntries.empty()) {
      ByAddress[P] = Slot;
      return;
    }
    TByAddress::node_type N = std::move(SpareEntries.back());
    SpareEntries.pop_back();
    N.key() = P;
    N.mapped() = Slot;
    auto R = ByAddress.insert(std::move(N));
    if (!R.inserted) R.position->second = Slot;
  }
  uint32_t Take() {
    if (!Free.empty()) {
      uint32_t S = Free.front();
      Free.pop_front();
      return S;
    }
    if (Used >= SlotChunkSize * MaxSlotChunks) throw EOutOfMemory("too many script objects");
    uint32_t S = Used++;
    if (!Chunks[S >> SlotChunkBits].load()) Chunks[S >> SlotChunkBits].store(new TObjectSlot[SlotChunkSize]);
    return S;
  }
  // The slot's objects are gone: its values die, the slot waits for reuse.
  void Retire(uint32_t Slot) {
    TObjectSlot& E = At(Slot);
    uint16_t G = E.Generation.load(std::memory_order_relaxed);
    auto A = ByAddress.find(E.Obj.load(std::memory_order_relaxed));
    if (A != ByAddress.end() && A->second == Slot) {
      if (SpareEntries.size() < 64) SpareEntries.push_back(ByAddress.extract(A));
      else ByAddress.erase(A);
    }
    if (E.Token) ByToken.erase(E.Token);
    E.Token = 0;
    E.Obj.store(nullptr, std::memory_order_relaxed);
    E.FreedClass = E.Class;
    if (G == LastGeneration) {
      // Never used again, and no value matches it: generations start at 1.
      E.Generation.store(0, std::memory_order_release);
      return;
    }
    E.Generation.store(uint16_t(G + 1), std::memory_order_release);
    Free.push_back(Slot);
  }
};

TObjectTable& Objects();

void ObjectFreed(TObject*, uint32_t Slot) {
  TObjectTable& T = Objects();
  std::lock_guard<std::mutex> G(T.Lock);
  T.Retire(Slot);
}

TObjectTable& Objects() {
  static TObjectTable* T = [] {
    auto* R = new TObjectTable;  // lives to the end of the process
    SetFreeWatchHook(&ObjectFreed);
    return R;
  }();
  return *T;
}

inline uint32_t SlotOf(const TVarData& D) { return uint32_t(D.Reserved2) | uint32_t(D.Reserved3) << 16; }
const char GDeadObject = 0;  // the address of a dead value read back from storage

}  // namespace

bool KxObjectSlotLive(const TVarData& D) {
  return Objects().At(SlotOf(D)).Generation.load(std::memory_order_acquire) == D.Reserved1;
}

void KxObjectSlotFreed(const TVarData& D) {
  // Only the object freed last from the slot is known by its class; a value
  // of an earlier one names no class it cannot be sure of.
  TClass C = nullptr;
  {
    TObjectTable& T = Objects();
    std::lock_guard<std::mutex> G(T.Lock);
    const TObjectSlot& E = T.At(SlotOf(D));
    if (uint16_t(D.Reserved1 + 1) == E.Generation.load(std::memory_order_relaxed)) C = E.FreedClass;
  }
  KxInterpreterErrorN(112, -1, C ? C->Name : String("TObject"));
}

namespace {
// A value of type Typ naming the object in Slot at its current generation.
Variant SlotValue(Word Typ, const void* P, uint32_t Slot) {
  Variant V = WordValue(Typ, P);
  TVarData& D = V.Data();
  D.Reserved1 = Objects().At(Slot).Generation.load(std::memory_order_acquire);
  D.Reserved2 = Word(Slot);
  D.Reserved3 = Word(Slot >> 16);
  return V;
}
}  // namespace

Variant O2V(TObject* O) {
  if (!O || KxIsClassAsObject(O)) return WordValue(varObject(), O);
  TObjectTable& T = Objects();
  uint32_t Slot = O->FreeWatch();
  if (!Slot) {
    std::lock_guard<std::mutex> G(T.Lock);
    Slot = O->FreeWatch();  // another thread may have entered it meanwhile
    if (!Slot) {
      Slot = T.Take();
      T.At(Slot).Class = O->ClassType();
      T.At(Slot).Obj.store(O, std::memory_order_relaxed);
      T.Enter(O, Slot);
      O->SetFreeWatch(Slot);
    }
  }
  return SlotValue(varObject(), O, Slot);
}

namespace {
[[noreturn]] void NoObjectThere() {
  throw EInvalidCast(
      "Invalid class typecast: the value names no object the script was given (an object the host "
      "stores for scripts, as in a list's Objects or a node's Data, must first be given to scripts with O2V)");
}
// The slot of the live object at P; 0 for none. Nothing at P is read.
uint32_t SlotAt(const void* P) {
  if (!P) return 0;
  TObjectTable& T = Objects();
  std::lock_guard<std::mutex> G(T.Lock);
  auto It = T.ByAddress.find(P);
  return It == T.ByAddress.end() ? 0 : It->second;
}
// The live object whose token is N; error 112 for a token of a freed one.
TObject* ObjectOfToken(Int64 N) {
  TObjectTable& T = Objects();
  {
    std::lock_guard<std::mutex> G(T.Lock);
    if (N < FirstToken || N >= T.NextToken) NoObjectThere();
    auto It = T.ByToken.find(uint32_t(N));
    if (It != T.ByToken.end()) return T.At(It->second).Obj.load(std::memory_order_relaxed);
  }
  KxInterpreterErrorN(112, -1, String("TObject"));
}
}  // namespace

TObject* V2O(const Variant& V) {
  const TVarData& D = V.Data();
  if (D.VType == varObject()) {
    KxCheckObject(D);
    return static_cast<TObject*>(D.VPointer);
  }
  if (D.VType == varPointer()) {
    if (!D.VPointer) return nullptr;
    if (SlotOf(D)) {
      KxCheckObject(D);
      return static_cast<TObject*>(D.VPointer);
    }
    if (!SlotAt(D.VPointer)) NoObjectThere();
    return static_cast<TObject*>(D.VPointer);
  }
  if (IsZeroOrdinal(D)) return nullptr;
  if (VarIsOrdinal(V)) return ObjectOfToken(V.AsInt64());
  throw EInvalidCast("Invalid class typecast");
}

bool KxObjectTokenOf(const Variant& V, Integer& Token) {
  const TVarData& D = V.Data();
  uint32_t Slot = 0;
  if ((D.VType == varObject() || D.VType == varPointer()) && SlotOf(D)) {
    KxCheckObject(D);
    Slot = SlotOf(D);
  } else if (D.VType == varPointer()) {
    Slot = SlotAt(D.VPointer);
  }
  if (!Slot) return false;
  TObjectTable& T = Objects();
  std::lock_guard<std::mutex> G(T.Lock);
  TObjectSlot& E = T.At(Slot);
  if (!E.Token) {
    if (T.NextToken >= TokenLimit) throw EOutOfMemory("too many script objects turned into integers");
    E.Token = T.NextToken++;
    T.ByToken[E.Token] = Slot;
  }
  Token = Integer(E.Token);
  return true;
}

bool KxObjectKnownAt(const void* P) { return SlotAt(P) != 0; }

Variant KxStoredObject(TObject* O) {
  if (!O) return O2V(nullptr);
  if (!SlotAt(O)) NoObjectThere();
  return O2V(O);
}

Variant KxStoredPointer(const void* P) {
  const uint32_t Slot = SlotAt(P);
  return Slot ? SlotValue(varPointer(), P, Slot) : P2V(P);
}

void KxForgetObject(TObject* O) {
  if (!O || !O->FreeWatch()) return;
  TObjectTable& T = Objects();
  std::lock_guard<std::mutex> G(T.Lock);
  T.Retire(O->FreeWatch());
  O->SetFreeWatch(0);
}

size_t KxObjectTableSlots() {
  TObjectTable& T = Objects();
  std::lock_guard<std::mutex> G(T.Lock);
  return T.Used - 1;
}

// Storage of an object in 8 bytes (record fields, array elements): a value
// with a slot as the slot and generation with the top bit set, anything else
// as its address.
uint64_t KxObjectWord(const Variant& V) {
  const TVarData& D = V.Data();
  if (D.VType == varObject() && SlotOf(D))
    return (uint64_t(1) << 63) | uint64_t(SlotOf(D)) << 16 | D.Reserved1;
  // A pointer value or token of an object is kept as the object itself.
  if (D.VType != varObject() && D.VType != varClass()) {
    TObject* O = V2O(V);
    return O ? KxObjectWord(O2V(O)) : 0;
  }
  return uint64_t(reinterpret_cast<uintptr_t>(V2O(V)));
}

Variant KxObjectFromWord(uint64_t W) {
  if (!(W >> 63)) {
    auto* O = reinterpret_cast<TObject*>(uintptr_t(W));
    return KxIsClassAsObject(O) ? O2V(O) : KxStoredObject(O);
  }
  const uint32_t Slot = uint32_t(W >> 16);
  const uint16_t Gen = uint16_t(W);
  const TObjectSlot& E = Objects().At(Slot);
  TObject* O = E.Obj.load(std::memory_order_relaxed);
  const bool Live = E.Generation.load(std::memory_order_acquire) == Gen && O;
  Variant V = WordValue(varObject(), Live ? static_cast<const void*>(O) : &GDeadObject);
  TVarData& D = V.Data();
  D.Reserved1 = Gen;
  D.Reserved2 = Word(Slot);
  D.Reserved3 = Word(Slot >> 16);
  return V;
}
Variant C2V(TClass C) { return WordValue(varClass(), C); }

namespace {
struct TClassObjects {
  std::mutex Lock;
  std::vector<const void*> Items;
  std::atomic<bool> Any{false};
};
TClassObjects& ClassObjects() {
  static TClassObjects* L = new TClassObjects;  // lives to the end of the process
  return *L;
}
}  // namespace

Variant ClassAsObject(TClass C) {
  if (C) {
    TClassObjects& L = ClassObjects();
    std::lock_guard<std::mutex> G(L.Lock);
    if (std::find(L.Items.begin(), L.Items.end(), C) == L.Items.end()) L.Items.push_back(C);
    L.Any = true;
  }
  return WordValue(varObject(), C);
}

bool KxIsClassAsObject(const void* P) {
  TClassObjects& L = ClassObjects();
  if (!P || !L.Any) return false;
  std::lock_guard<std::mutex> G(L.Lock);
  return std::find(L.Items.begin(), L.Items.end(), P) != L.Items.end();
}
TClass V2C(const Variant& V) {
  return static_cast<TClass>(RefWord(V, {varClass(), varPointer()}));
}
Variant P2V(const void* P) { return WordValue(varPointer(), P); }
void* V2P(const Variant& V) { return RefWord(V, {varPointer(), varObject(), varClass()}); }

Variant R2V(const String& TypeName, void* Data) {
  auto* H = new TKxInterpreterRecHolder(TypeName, Data);
  return WordValue(varRecord(), H);  // the value takes the holder's reference
}

void* V2R(const Variant& V) {
  if (V.Data().VType == varRecord() && V.Data().VPointer)
    return static_cast<TKxInterpreterRecHolder*>(V.Data().VPointer)->Data;
  KxInterpreterError(109, -1);
}

void* P2R(const void* P) {
  auto* H = dynamic_cast<const TKxInterpreterRecHolder*>(static_cast<const TObject*>(P));
  if (!H) KxInterpreterError(109, -1);
  return H->Data;
}

Variant S2V(Integer I) {
  Variant V;
  V.Data().VInteger = I;
  V.Data().VType = varSet();
  return V;
}

Integer V2S(const Variant& V) {
  if (VarIsArray(V) && VarArrayDimCount(V) == 1) {
    Integer Mask = 0;
    for (Integer I = VarArrayLowBound(V, 1), H = VarArrayHighBound(V, 1); I <= H; ++I)
      Mask |= Integer(1u << (unsigned(V.GetElement({I}).AsInteger()) & 31));
    return Mask;
  }
  return V.Data().VInteger;
}

void V2OA(const Variant& V, std::vector<TVarRec>& Items, std::vector<Variant>& ItemValues,
          Integer& Count) {
  Integer Low = 0, N = 0;
  TKxInterpreterArrayRec* A = nullptr;
  if (V.Data().VType == varArray()) {
    A = KxInterpreterArrayOf(V);
    if (A->DimCount != 1) throw EQuillException(RsESorryForOneDimensionalArraysOnly);
    Low = A->LowBounds[0];
    N = A->ElemCount;
  } else if (VarIsArray(V) && VarArrayDimCount(V) == 1) {
    Low = VarArrayLowBound(V, 1);
    N = VarArrayHighBound(V, 1) - Low + 1;
  } else {
    throw EQuillException(RsESorryForOneDimensionalArraysOnly);
  }
  if (N < 0) N = 0;
  ItemValues.assign(size_t(N), Variant());
  Items.assign(size_t(N), TVarRec());
  for (Integer I = 0; I < N; ++I) {
    Integer Index = Low + I;
    Variant E = A ? KxInterpreterArrayGet(A, &Index, 1) : V.GetElement({Index});
    switch (E.Data().VType) {
      case varSmallint:
      case varInteger:
        Items[size_t(I)] = TVarRec(E.AsInteger());
        break;
      case varDouble:
      case varCurrency:
        ItemValues[size_t(I)] = E.AsCurrency();
        Items[size_t(I)] = TVarRec(ItemValues[size_t(I)].Data().VCurrency);
        break;
      case varBoolean:
        Items[size_t(I)] = TVarRec(E.AsBoolean());
        break;
      default:
        ItemValues[size_t(I)] = E;
        Items[size_t(I)] = TVarRec(ItemValues[size_t(I)]);
        break;
    }
  }
  Count = N;
}

void* KxInterpreterAllocRecord(size_t Size) {
  void* P = std::calloc(1, Size ? Size : 1);
  if (!P) throw EOutOfMemory("Out of memory");
  return P;
}

void KxInterpreterFreeRecord(void* Data) { std::free(Data); }

// ===========================================================================
// Names and type names
// ===========================================================================
namespace {
inline bool IsAscii(const String& S) {
  for (unsigned char C : S)
    if (C >= 0x80) return false;
  return true;
}
inline char Lower(char C) { return (C >= 'A' && C <= 'Z') ? char(C + 32) : C; }
}  // namespace

bool Cmp(const String& S1, const String& S2) {
  size_t N = S1.size();
  if (N != S2.size()) return false;
  const char* A = S1.data();
  const char* B = S2.data();
  for (size_t I = 0; I < N; ++I) {
    char X = A[I], Y = B[I];
    if (X == Y) continue;
    if ((Byte(X) | Byte(Y)) >= 0x80) return AnsiSameText(S1, S2);
    if (Lower(X) != Lower(Y)) return false;
  }
  return true;
}

String KxFoldName(const String& S) {
  if (!IsAscii(S)) return AnsiLowerCase(S);
  String R(S);
  for (char& C : R) C = Lower(C);
  return R;
}

Word TypeName2VarTyp(const String& TypeName) {
  if (TypeName.empty()) return 0;
  struct TEntry {
    const char* Name;
    Word Code;  // 0xFFFF: the object code
  };
  static const TEntry Table[] = {
      {"ansistring", varString}, {"char", varString},      {"pchar", varString},
      {"string", varString},     {"shortstring", varString}, {"boolean", varBoolean},
      {"bool", varBoolean},      {"longbool", varBoolean}, {"wordbool", varBoolean},
      {"byte", varByte},         {"dword", varLongWord},   {"integer", varInteger},
      {"longint", varInteger},   {"double", varDouble},    {"smallint", varSmallint},
      {"word", varWord},         {"tobject", 0xFFFF},      {"tdatetime", varDate},
      {"shortint", varShortInt}, {"cardinal", varLongWord}, {"longword", varLongWord},
  };
  char First = Lower(TypeName[0]);
  for (const TEntry& E : Table) {
    if (E.Name[0] != First || std::strlen(E.Name) != TypeName.size()) continue;
    if (Cmp(TypeName, E.Name)) return E.Code == 0xFFFF ? varObject() : E.Code;
  }
  return 0;
}

Integer KxInterpreterTypeSize(Word Typ) {
  switch (Typ) {
    case varEmpty: case varVariant: return Integer(sizeof(Variant));
    case varOleStr: return Integer(sizeof(WideString));
    case varDispatch: case varUnknown: return Integer(sizeof(void*));
    case varSmallint: case varWord: return 2;
    case varInteger: case varSingle: case varBoolean: case varLongWord: return 4;
    case varDouble: case varDate: case varCurrency: return 8;
    case varByte: case varShortInt: return 1;
    case varString: return Integer(sizeof(String));
    default:
      if (Typ == varObject() || Typ == varClass() || Typ == varPointer()) return Integer(sizeof(void*));
      return 0;
  }
}

// ===========================================================================
// Value rules
// ===========================================================================
void KxInterpreterVarCopy(Variant& Dest, const Variant& Source) { Dest = Source; }

void KxInterpreterVarFree(Variant& V) { VarClear(V); }

namespace {

TKxInterpreterRecHolder* HolderOf(const Variant& V) {
  return static_cast<TKxInterpreterRecHolder*>(V.Data().VPointer);
}

// Copies one field of a record instance into another by its type.
void CopyField(const TKxInterpreterRecField& F, char* Dest, const char* Source) {
  Word T = F.Typ;
  if (T == 0) {
    KxInterpreterVarAssignment(*reinterpret_cast<Variant*>(Dest + F.Offset),
                               *reinterpret_cast<const Variant*>(Source + F.Offset));
  } else if (T == varVariant) {
    *reinterpret_cast<Variant*>(Dest + F.Offset) = *reinterpret_cast<const Variant*>(Source + F.Offset);
  } else if (T == varString) {
    *reinterpret_cast<String*>(Dest + F.Offset) = *reinterpret_cast<const String*>(Source + F.Offset);
  } else if (T == varOleStr) {
    *reinterpret_cast<WideString*>(Dest + F.Offset) =
        *reinterpret_cast<const WideString*>(Source + F.Offset);
  } else if (Integer Size = KxInterpreterTypeSize(T)) {
    std::memcpy(Dest + F.Offset, Source + F.Offset, size_t(Size));
  }
}

void CopyRecord(TKxInterpreterRecord* Desc, void* Dest, const void* Source) {
  for (const TKxInterpreterRecField& F : Desc->Fields)
    CopyField(F, static_cast<char*>(Dest), static_cast<const char*>(Source));
}

}  // namespace

bool KxNilIntoArray(Variant& Dest, const Variant& Source) {
  const TVarData& S = Source.Data();
  const TVarData& D = Dest.Data();
  if (S.VType != varPointer() || S.VPointer || D.VType != varArray() || !D.VPointer) return false;
  if (!static_cast<TKxInterpreterArrayRec*>(D.VPointer)->Dynamic) KxInterpreterError(183, -1);
  KxInterpreterArraySetLength(Dest, 0);
  return true;
}

void KxInterpreterVarAssignment(Variant& Dest, const Variant& Source) {
  Word T = Source.Data().VType;
  if (T == varArray()) NotImplemented(RsArrayToArrayAssignment);
  if (T != varRecord()) {
    Dest = Source;
    return;
  }
  TKxInterpreterRecHolder* S = HolderOf(Source);
  if (!S) {
    Dest = Source;
    return;
  }
  TKxInterpreterRecord* Desc = S->RecordDesc;
  if (!Desc) KxInterpreterErrorN(31, -1, RsEUnknownRecordType);
  if (Dest.Data().VType == varRecord() && HolderOf(Dest)) {
    TKxInterpreterRecHolder* D = HolderOf(Dest);
    if (D == S) return;
    bool Same = D->RecordDesc ? D->RecordDesc == Desc : Cmp(D->TypeName, S->TypeName);
    if (!Same) KxInterpreterErrorN(1, -1, RsERecordTypeMismatch);
    CopyRecord(Desc, D->Data, S->Data);
    return;
  }
  // An untyped target gets a record of its own, a copy of the source.
  Variant Copy;
  Desc->NewRecord(Copy);
  CopyRecord(Desc, HolderOf(Copy)->Data, S->Data);
  Dest = std::move(Copy);
}

const Variant& KxCharFitSlow(const String& Typ, const Variant& X) {
  const String* Text = VarStrPtr(X);
  if (!Text || Text->size() == 1 || !Cmp(Typ, "Char")) return X;
  if (Text->empty()) return KxInterpreter_System::OneCharString('\0');
  throw EVariantRangeCheckError(Format(SVarTypeRangeCheck2, {VarTypeAsText(varString), String("Char")}));
}

Variant KxCharOfOther(const Variant& X) {
  const Word T = X.Data().VType;
  if (T == varEmpty || T == varNull) return KxInterpreter_System::OneCharString('\0');
  if (T == varOleStr || T == varUString) {
    const Variant Text = X.AsString();
    return KxCharFitSlow("Char", Text);
  }
  KxInterpreterError(183, -1);
}

Variant KxInterpreterVarAsType(const Variant& V, Integer VarType) {
  Word T = V.Data().VType;
  if (T == varEmpty || T == varNull) {
    switch (VarType) {
      case varSmallint: return Variant(SmallInt(0));
      case varInteger: return Variant(Integer(0));
      case varByte: return Variant(Byte(0));
      case varShortInt: return Variant(static_cast<signed char>(0));
      case varWord: return Variant(Word(0));
      case varLongWord: return Variant(LongWord(0));
      case varSingle: return Variant(Single(0));
      case varDouble: return Variant(Double(0));
      case varCurrency: return Variant(Currency(0));
      case varDate: return VarFromDateTime(0);
      case varOleStr: case varString: case varUString: return Variant(String());
      case varBoolean: return Variant(false);
      case varVariant: return Null();
      case varEmpty: return V;
      default: return VarAsType(V, TVarType(VarType));
    }
  }
  if (T == varArray()) {
    if (VarType == 0 || VarType == varVariant || VarType == varArray()) return V;
    KxInterpreterError(1, -1);
  }
  // Nothing else stands for an array (nil into a dynamic one empties it
  // where it is stored: see KxNilIntoArray).
  if (VarType == varArray()) KxInterpreterError(183, -1);
  if (VarType == 0) return V;
  return VarAsType(V, TVarType(VarType));
}

bool KxInterpreterIsSimpleType(Integer VarType) {
  switch (VarType) {
    case varSmallint: case varInteger: case varByte: case varSingle: case varDouble:
    case varCurrency: case varDate: case varOleStr: case varString: case varUString:
    case varBoolean: case varShortInt: case varWord: case varLongWord:
      return true;
    default:
      return false;
  }
}

Variant KxInterpreterParamValue(Word ParamType, const Variant& Argument) {
  // A value parameter is a typed local like any other: it holds its declared
  // type from the start, as an assignment to it would make it. Var and const
  // parameters and untyped or structured ones take the argument as it is.
  if ((ParamType & varByRef) || SmallInt(ParamType) < 0) return Argument;
  const Word T = Argument.Data().VType;
  // An Int64 (a Cardinal's sum, a literal past Integer) converts too: the
  // range check of the declared type applies to it as to any number.
  if (!KxInterpreterIsSimpleType(ParamType) || T == ParamType) return Argument;
  if (!(KxInterpreterIsSimpleType(T) || T == varInt64 || T == varEmpty || T == varNull)) {
    // nil is no number, truth value or text: refused before the body runs,
    // as storing it into a variable of that type is.
    if (T == varPointer() && !Argument.Data().VPointer) return KxInterpreterVarAsType(Argument, ParamType);
    return Argument;
  }
  return KxInterpreterVarAsType(Argument, ParamType);
}

// ===========================================================================
// Data types
// ===========================================================================
const TGUID IKxInterpreterDataType::IID = TGUID::FromString("{8C5E4071-65AB-11D7-B235-00A0D2043DC7}");

void TKxInterpreterSimpleDataType::Init(Variant& V) {
  VarClear(V);
  if (FVarType != 0 && FVarType != varObject()) V = KxInterpreterVarAsType(Variant(), FVarType);
}

TKxInterpreterRecordDataType::TKxInterpreterRecordDataType(TKxInterpreterRecord* ARecordDesc)
    : FRecordDesc(ARecordDesc) {
  if (FRecordDesc) FRecordDesc->AddRef();
}

TKxInterpreterRecordDataType::~TKxInterpreterRecordDataType() {
  if (FRecordDesc) FRecordDesc->Release();
}

void TKxInterpreterRecordDataType::Init(Variant& V) { FRecordDesc->NewRecord(V); }

void TKxInterpreterArrayDataType::Init(Variant& V) {
  V = KxInterpreterArrayCreate(FDimCount, FLowBounds.data(), FHighBounds.data(), FElemType,
                               FElemDataType);
  // Only 'array of' declares these bounds: a range below its start is refused.
  if (FDimCount == 1 && FLowBounds[0] == 0 && FHighBounds[0] == -1)
    KxInterpreterArrayOf(V)->Dynamic = true;
}

// ===========================================================================
// Records
// ===========================================================================
const TKxInterpreterRecField RFDNull;

TKxInterpreterRecField RFD(const String& Identifier, Integer Offset, Word Typ) {
  TKxInterpreterRecField F;
  F.Identifier = Identifier;
  F.Offset = Offset;
  F.Typ = Typ;
  return F;
}

VCL_CLASS_EX(TKxInterpreterRecord, TKxInterpreterIdentifier, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterRecHolder, TKxInterpreterIdentifier, nullptr, (void)0)

void TKxInterpreterRecord::AddField(const String&, const String& AIdentifier, const String&, Word,
                                    const Variant&, const IKxInterpreterDataTypePtr& DataType) {
  TKxInterpreterRecField F;
  F.Identifier = AIdentifier;
  F.Typ = 0;
  F.Offset = InstanceSize;
  F.DataType = DataType;
  Fields.push_back(F);
  InstanceSize += Integer(sizeof(Variant));
}

const TKxInterpreterRecField* TKxInterpreterRecord::FindField(const String& Name) const {
  for (const TKxInterpreterRecField& F : Fields)
    if (Cmp(F.Identifier, Name)) return &F;
  return nullptr;
}

void TKxInterpreterRecord::NewRecord(Variant& Value) {
  void* Data = nullptr;
  if (CreateProc) {
    CreateProc(Data);
  } else {
    Data = KxInterpreterAllocRecord(size_t(InstanceSize));
    char* P = static_cast<char*>(Data);
    for (const TKxInterpreterRecField& F : Fields) {
      if (F.Offset < 0 || F.Offset + KxInterpreterTypeSize(F.Typ) > InstanceSize) continue;
      switch (F.Typ) {
        case varString: new (P + F.Offset) String(); break;
        case varOleStr: new (P + F.Offset) WideString(); break;
        case varVariant: new (P + F.Offset) Variant(); break;
        case 0: {
          auto* V = new (P + F.Offset) Variant(Null());
          if (F.DataType) F.DataType->Init(*V);
          break;
        }
        default: break;
      }
    }
  }
  auto* H = new TKxInterpreterRecHolder(Identifier, Data);
  H->SetRecordDesc(this);
  VarClear(Value);
  Value.Data().VPointer = H;
  Value.Data().VType = varRecord();
}

TKxInterpreterRecHolder::TKxInterpreterRecHolder(const String& ATypeName, void* AData)
    : TypeName(ATypeName), Data(AData) {
  assert(!TypeName.empty() && "a record value needs its type name");
  Identifier = ATypeName;
}

void TKxInterpreterRecHolder::SetRecordDesc(TKxInterpreterRecord* Desc) {
  if (Desc == RecordDesc) return;
  if (Desc) Desc->AddRef();
  if (RecordDesc) RecordDesc->Release();
  RecordDesc = Desc;
}

TKxInterpreterRecHolder::~TKxInterpreterRecHolder() {
  if (!Data) {
    SetRecordDesc(nullptr);
    return;
  }
  if (!RecordDesc) {
    // Never resolved against a record type: nothing is known of its fields.
    KxInterpreterFreeRecord(Data);
    return;
  }
  if (RecordDesc->FreeProc) {
    RecordDesc->FreeProc(Data);
  } else {
    char* P = static_cast<char*>(Data);
    for (const TKxInterpreterRecField& F : RecordDesc->Fields) {
      if (F.Offset < 0 || F.Offset + KxInterpreterTypeSize(F.Typ) > RecordDesc->InstanceSize)
        continue;
      switch (F.Typ) {
        case varString: reinterpret_cast<String*>(P + F.Offset)->~String(); break;
        case varOleStr: reinterpret_cast<WideString*>(P + F.Offset)->~WideString(); break;
        case varVariant:
        case 0: reinterpret_cast<Variant*>(P + F.Offset)->~Variant(); break;
        default: break;
      }
    }
    KxInterpreterFreeRecord(Data);
  }
  SetRecordDesc(nullptr);
}

namespace {

// Value as an ordinal of the narrow type T (Byte, ShortInt, SmallInt, Word), for
// storage of that size: a value outside T's range raises the
// range error a variable of T raises, never keeps its low bits.
Integer NarrowOrdinal(const Variant& Value, Word T) {
  return KxInterpreterVarAsType(Value, T).AsInteger();
}

// The same for a LongWord (0..4294967295), whose upper half is past Integer.
LongWord NarrowUnsigned(const Variant& Value) {
  return KxInterpreterVarAsType(Value, varLongWord).Data().VLongWord;
}

}  // namespace

// Reads and writes one field of a record instance (member access).
Variant KxInterpreterReadField(const TKxInterpreterRecField& F, const void* Data) {
  const char* P = static_cast<const char*>(Data) + F.Offset;
  switch (F.Typ) {
    case 0:
    case varVariant: return *reinterpret_cast<const Variant*>(P);
    case varSmallint: return Variant(*reinterpret_cast<const SmallInt*>(P));
    case varInteger: return Variant(*reinterpret_cast<const Integer*>(P));
    case varSingle: return Variant(*reinterpret_cast<const Single*>(P));
    case varDouble: return Variant(*reinterpret_cast<const Double*>(P));
    case varCurrency: return Variant(*reinterpret_cast<const Currency*>(P));
    case varDate: return VarFromDateTime(*reinterpret_cast<const Double*>(P));
    case varOleStr: return Variant(vcl::Utf16ToUtf8(*reinterpret_cast<const WideString*>(P)));
    case varBoolean: return Variant(*reinterpret_cast<const Integer*>(P) != 0);
    case varByte: return Variant(*reinterpret_cast<const Byte*>(P));
    case varShortInt: return Variant(*reinterpret_cast<const signed char*>(P));
    case varWord: return Variant(*reinterpret_cast<const Word*>(P));
    case varLongWord: return Variant(*reinterpret_cast<const LongWord*>(P));
    case varString: return Variant(*reinterpret_cast<const String*>(P));
    default:
      if (F.Typ == varObject()) return KxObjectFromWord(*reinterpret_cast<const uint64_t*>(P));
      if (F.Typ == varClass()) return C2V(*reinterpret_cast<const TClass*>(P));
      if (F.Typ == varPointer()) return P2V(*reinterpret_cast<void* const*>(P));
      return Variant();
  }
}

void KxInterpreterWriteField(const TKxInterpreterRecField& F, void* Data, const Variant& Value) {
  char* P = static_cast<char*>(Data) + F.Offset;
  switch (F.Typ) {
    case 0: {
      // A script record's field keeps its declared type as a typed variable
      // does: another value is converted first (and refused when it cannot be).
      const Word Base = F.DataType ? F.DataType->GetTyp() : Word(0);
      const Word T = Value.Data().VType;
      if (Base == varArray() && KxNilIntoArray(*reinterpret_cast<Variant*>(P), Value)) break;
      // A var argument comes back holding the very array the field shares
      // (SetLength(R.A, n) resized it in place): there is nothing to copy.
      if (T == varArray() && reinterpret_cast<Variant*>(P)->Data().VType == varArray() &&
          KxInterpreterArrayOf(Value) == KxInterpreterArrayOf(*reinterpret_cast<Variant*>(P)))
        break;
      if (Base == 0 || Base == varVariant || Base == T || Base == varArray())
        KxInterpreterVarAssignment(*reinterpret_cast<Variant*>(P), KxCharFit(F.DataType.get(), Value));
      else
        KxInterpreterVarAssignment(*reinterpret_cast<Variant*>(P), KxVarAsTypeFor(F.DataType.get(), Value, Base));
      break;
    }
    case varVariant: *reinterpret_cast<Variant*>(P) = Value; break;
    case varSmallint: *reinterpret_cast<SmallInt*>(P) = SmallInt(NarrowOrdinal(Value, varSmallint)); break;
    case varInteger: *reinterpret_cast<Integer*>(P) = Value.AsInteger(); break;
    case varSingle: *reinterpret_cast<Single*>(P) = Single(Value.AsDouble()); break;
    case varDouble: *reinterpret_cast<Double*>(P) = Value.AsDouble(); break;
    case varCurrency: *reinterpret_cast<Currency*>(P) = Value.AsCurrency(); break;
    case varDate: *reinterpret_cast<Double*>(P) = Value.AsDateTime(); break;
    case varOleStr: *reinterpret_cast<WideString*>(P) = VarToWideStr(Value); break;
    case varBoolean: *reinterpret_cast<Integer*>(P) = Value.AsBoolean() ? 1 : 0; break;
    case varByte: *reinterpret_cast<Byte*>(P) = Byte(NarrowOrdinal(Value, varByte)); break;
    case varShortInt: *reinterpret_cast<signed char*>(P) = static_cast<signed char>(NarrowOrdinal(Value, varShortInt)); break;
    case varWord: *reinterpret_cast<Word*>(P) = Word(NarrowOrdinal(Value, varWord)); break;
    case varLongWord: *reinterpret_cast<LongWord*>(P) = NarrowUnsigned(Value); break;
    case varString: *reinterpret_cast<String*>(P) = Value.AsString(); break;
    default:
      if (F.Typ == varObject()) *reinterpret_cast<uint64_t*>(P) = KxObjectWord(Value);
      else if (F.Typ == varClass()) *reinterpret_cast<TClass*>(P) = V2C(Value);
      else if (F.Typ == varPointer()) *reinterpret_cast<void**>(P) = V2P(Value);
      break;
  }
}

// ===========================================================================
// Arrays
// ===========================================================================
namespace {

enum class TStorage { Vars, Strs, Raw };

TStorage StorageOf(Word ElemType) {
  switch (ElemType) {
    case varSmallint: case varInteger: case varDouble: case varDate: case varByte:
    case varShortInt: case varWord: case varLongWord:
      return TStorage::Raw;
    case varString:
      return TStorage::Strs;
    default:
      return ElemType == varObject() ? TStorage::Raw : TStorage::Vars;
  }
}

// Arrays larger than this are refused rather than attempted.
constexpr Int64 MaxArrayBytes = Int64(1) << 31;

void InitElements(TKxInterpreterArrayRec* A, Integer From) {
  if (StorageOf(A->ElemType) == TStorage::Strs && KxIsCharType(A->ElemDataType.get())) {
    for (size_t I = size_t(From); I < A->Strs.size(); ++I) A->Strs[I] = String(1, '\0');
    return;
  }
  if (A->ElemType != 0 || !A->ElemDataType) {
    if (A->ElemType != 0 && A->ElemType != varVariant && StorageOf(A->ElemType) == TStorage::Vars)
      for (size_t I = size_t(From); I < A->Vars.size(); ++I)
        A->Vars[I] = KxInterpreterVarAsType(Variant(), A->ElemType);
    return;
  }
  for (size_t I = size_t(From); I < A->Vars.size(); ++I) A->ElemDataType->Init(A->Vars[I]);
}

void Resize(TKxInterpreterArrayRec* A, Integer Count) {
  switch (StorageOf(A->ElemType)) {
    case TStorage::Vars: A->Vars.resize(size_t(Count)); break;
    case TStorage::Strs: A->Strs.resize(size_t(Count)); break;
    case TStorage::Raw: A->Raw.resize(size_t(Count) * size_t(A->ElemSize)); break;
  }
  A->ElemCount = Count;
}

Integer ElementOffset(TKxInterpreterArrayRec* A, const Integer* Indexes, Integer Count) {
  Integer Offset = 0, Extent = 1;
  for (Integer K = 0; K < Count; ++K) {
    if (Indexes[K] < A->LowBounds[size_t(K)] || Indexes[K] > A->HighBounds[size_t(K)])
      KxInterpreterError(171, -1);
    Offset += (Indexes[K] - A->LowBounds[size_t(K)]) * Extent;
    Extent *= A->HighBounds[size_t(K)] - A->LowBounds[size_t(K)] + 1;
  }
  return Offset;
}

TKxInterpreterArrayRec* OneDim(const Variant& V, const String& Message) {
  TKxInterpreterArrayRec* A = KxInterpreterArrayOf(V);
  if (A->DimCount != 1) throw EQuillException(Message);
  return A;
}

}  // namespace

Variant KxInterpreterArrayCreate(Integer DimCount, const Integer* LowBounds,
                                 const Integer* HighBounds, Word ElemType,
                                 const IKxInterpreterDataTypePtr& ElemDataType) {
  if (DimCount < 1 || DimCount > KxMaxArrayDims) KxInterpreterError(174, -1);
  Int64 Count = 1;
  for (Integer K = 0; K < DimCount; ++K) {
    if (HighBounds[K] < LowBounds[K] && DimCount > 1 && LowBounds[K] != 0 && HighBounds[K] != -1)
      KxInterpreterError(175, -1);
    Int64 Extent = Int64(HighBounds[K]) - LowBounds[K] + 1;
    Count *= Extent > 0 ? Extent : 0;
    if (Count > MaxArrayBytes) break;
  }
  auto A = std::make_unique<TKxInterpreterArrayRec>();
  A->DimCount = DimCount;
  for (Integer K = 0; K < DimCount; ++K) {
    A->LowBounds[size_t(K)] = LowBounds[K];
    A->HighBounds[size_t(K)] = HighBounds[K];
  }
  A->ElemType = ElemType;
  A->ElemDataType = ElemDataType;
  TStorage S = StorageOf(ElemType);
  A->ElemSize = S == TStorage::Raw ? KxInterpreterTypeSize(ElemType) : S == TStorage::Vars
                                                                          ? Integer(sizeof(Variant))
                                                                          : 0;
  if (Count * (A->ElemSize ? A->ElemSize : Integer(sizeof(String))) > MaxArrayBytes)
    throw EOutOfMemory("Array too large");
  Resize(A.get(), Integer(Count));
  InitElements(A.get(), 0);
  Variant V;
  V.Data().VPointer = A.release();
  V.Data().VType = varArray();
  return V;
}

TKxInterpreterArrayRec* KxInterpreterArrayOf(const Variant& V) {
  if (V.Data().VType != varArray() || !V.Data().VPointer) KxInterpreterError(176, -1);
  return static_cast<TKxInterpreterArrayRec*>(V.Data().VPointer);
}

Variant KxInterpreterArrayGet(TKxInterpreterArrayRec* A, const Integer* Indexes, Integer Count) {
  size_t I = size_t(ElementOffset(A, Indexes, Count));
  switch (StorageOf(A->ElemType)) {
    case TStorage::Vars: return A->Vars[I];
    case TStorage::Strs: return Variant(A->Strs[I]);
    case TStorage::Raw: break;
  }
  const unsigned char* P = A->Raw.data() + I * size_t(A->ElemSize);
  switch (A->ElemType) {
    case varSmallint: return Variant(*reinterpret_cast<const SmallInt*>(P));
    case varInteger: return Variant(*reinterpret_cast<const Integer*>(P));
    case varDouble: return Variant(*reinterpret_cast<const Double*>(P));
    case varDate: return VarFromDateTime(*reinterpret_cast<const Double*>(P));
    case varByte: return Variant(*P);
    case varShortInt: return Variant(*reinterpret_cast<const signed char*>(P));
    case varWord: return Variant(*reinterpret_cast<const Word*>(P));
    case varLongWord: return Variant(*reinterpret_cast<const LongWord*>(P));
    default: return KxObjectFromWord(*reinterpret_cast<const uint64_t*>(P));
  }
}

void KxInterpreterArraySet(TKxInterpreterArrayRec* A, const Integer* Indexes, Integer Count,
                           const Variant& Value) {
  size_t I = size_t(ElementOffset(A, Indexes, Count));
  switch (StorageOf(A->ElemType)) {
    case TStorage::Vars:
      if (A->ElemType == 0 || A->ElemType == varVariant) {
        // (An element that is an array itself takes nil, see KxNilIntoArray.)
        if (A->ElemType == varVariant || !KxNilIntoArray(A->Vars[I], Value))
          KxInterpreterVarAssignment(A->Vars[I], Value);
      } else {
        A->Vars[I] = KxInterpreterVarAsType(Value, A->ElemType);
      }
      return;
    case TStorage::Strs:
      if (Value.Data().VType != varString && KxIsCharType(A->ElemDataType.get()))
        A->Strs[I] = KxCharOfOther(Value).AsString();
      else
        A->Strs[I] = KxCharFit(A->ElemDataType.get(), Value).AsString();
      return;
    case TStorage::Raw:
      break;
  }
  unsigned char* P = A->Raw.data() + I * size_t(A->ElemSize);
  switch (A->ElemType) {
    case varSmallint: *reinterpret_cast<SmallInt*>(P) = SmallInt(NarrowOrdinal(Value, varSmallint)); break;
    case varInteger: *reinterpret_cast<Integer*>(P) = Value.AsInteger(); break;
    case varDouble: *reinterpret_cast<Double*>(P) = Value.AsDouble(); break;
    case varDate: *reinterpret_cast<Double*>(P) = Value.AsDouble(); break;
    case varByte: *P = Byte(NarrowOrdinal(Value, varByte)); break;
    case varShortInt: *reinterpret_cast<signed char*>(P) = static_cast<signed char>(NarrowOrdinal(Value, varShortInt)); break;
    case varWord: *reinterpret_cast<Word*>(P) = Word(NarrowOrdinal(Value, varWord)); break;
    case varLongWord: *reinterpret_cast<LongWord*>(P) = NarrowUnsigned(Value); break;
    default: *reinterpret_cast<uint64_t*>(P) = KxObjectWord(Value); break;
  }
}

void KxInterpreterArraySetLength(const Variant& V, Integer Length) {
  TKxInterpreterArrayRec* A = OneDim(V, RsESorryDynamicArraysSupportIsMadeForO);
  if (Length < 0) Length = 0;
  if (Int64(Length) * (A->ElemSize ? A->ElemSize : Integer(sizeof(String))) > MaxArrayBytes)
    throw EOutOfMemory("Array too large");
  Integer N = A->ElemCount;
  Resize(A, Length);
  if (Length > N) InitElements(A, N);
  A->HighBounds[0] = A->LowBounds[0] + Length - 1;
}

Integer KxInterpreterArrayLength(const Variant& V) {
  return OneDim(V, RsESorryForOneDimensionalArraysOnly)->ElemCount;
}

Integer KxInterpreterArrayLow(const Variant& V) {
  return OneDim(V, RsESorryForOneDimensionalArraysOnly)->LowBounds[0];
}

Integer KxInterpreterArrayHigh(const Variant& V) {
  return OneDim(V, RsESorryForOneDimensionalArraysOnly)->HighBounds[0];
}

void KxInterpreterArrayElementDelete(const Variant& V, Integer Index) {
  TKxInterpreterArrayRec* A = OneDim(V, RsESorryForOneDimensionalArraysOnly);
  size_t I = size_t(ElementOffset(A, &Index, 1));
  switch (StorageOf(A->ElemType)) {
    case TStorage::Vars: A->Vars.erase(A->Vars.begin() + std::ptrdiff_t(I)); break;
    case TStorage::Strs: A->Strs.erase(A->Strs.begin() + std::ptrdiff_t(I)); break;
    case TStorage::Raw: {
      auto B = A->Raw.begin() + std::ptrdiff_t(I * size_t(A->ElemSize));
      A->Raw.erase(B, B + A->ElemSize);
      break;
    }
  }
  --A->ElemCount;
  --A->HighBounds[0];
}

void KxInterpreterArrayElementInsert(const Variant& V, Integer Index, const Variant& Value) {
  TKxInterpreterArrayRec* A = OneDim(V, RsESorryForOneDimensionalArraysOnly);
  size_t I = size_t(ElementOffset(A, &Index, 1));
  switch (StorageOf(A->ElemType)) {
    case TStorage::Vars:
      A->Vars.insert(A->Vars.begin() + std::ptrdiff_t(I), Variant());
      if (A->ElemType == 0 && A->ElemDataType) A->ElemDataType->Init(A->Vars[I]);
      break;
    case TStorage::Strs: A->Strs.insert(A->Strs.begin() + std::ptrdiff_t(I), String()); break;
    case TStorage::Raw:
      A->Raw.insert(A->Raw.begin() + std::ptrdiff_t(I * size_t(A->ElemSize)), size_t(A->ElemSize), 0);
      break;
  }
  ++A->ElemCount;
  ++A->HighBounds[0];
  KxInterpreterArraySet(A, &Index, 1, Value);
}

}  // namespace kx
