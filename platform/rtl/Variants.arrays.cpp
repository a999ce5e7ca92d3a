// Variant arrays: shared blocks of elements, copied when a shared one is
// about to change.
#include <cstring>
#include <new>

#include "SysConst.h"
#include "Variants.h"
#include "Variants.internal.h"

namespace vcl {

using namespace detail;

namespace {
constexpr size_t MaxDimCount = 64;
// Element count above which an array is refused rather than attempted.
constexpr Int64 MaxElementCount = Int64(1) << 31;

// Tells which of the array block's four vectors holds the elements; the others stay empty.
enum class TStorage { Variants, Strings, Interfaces, Raw };

TStorage StorageOf(TVarType T) {
  if (T == varVariant) return TStorage::Variants;
  if (IsStrType(T)) return TStorage::Strings;
  if (T == varUnknown || T == varDispatch) return TStorage::Interfaces;
  return TStorage::Raw;
}

// Releases the references from index From onwards without changing the vector: shrinking passes
// the new size, the destructor passes 0.
void ReleaseInterfaces(std::vector<IInterface*>& Intfs, size_t From) {
  for (size_t I = From; I < Intfs.size(); ++I)
    if (Intfs[I]) Intfs[I]->Release();
}

void ResizeStorage(TVarArray& A, size_t Count) {
  switch (StorageOf(A.ElementType)) {
    case TStorage::Variants: A.Vars.resize(Count); break;
    case TStorage::Strings: A.Strs.resize(Count); break;
    case TStorage::Interfaces:
      ReleaseInterfaces(A.Intfs, Count);
      A.Intfs.resize(Count, nullptr);
      break;
    case TStorage::Raw: A.Raw.resize(Count * FlatSize(A.ElementType), 0); break;
  }
  // Set last, so a resize that runs out of memory leaves the old count in place.
  A.Count = Count;
}

[[noreturn]] void RaiseCreateError() { throw EVariantArrayCreateError(SVarArrayCreate); }
[[noreturn]] void RaiseBounds() { throw EVariantBadIndexError(SVarArrayBounds); }

// The variable a by-reference variant stands for, or A itself.
Variant& Referenced(Variant& A) {
  Variant* V = &A;
  while (V->Data().VType == (varByRef | varVariant) && V->Data().VPointer)
    V = static_cast<Variant*>(V->Data().VPointer);
  return *V;
}
const Variant& Referenced(const Variant& A) { return Referenced(const_cast<Variant&>(A)); }

const TVarArray& ArrayOf(const Variant& A) {
  const TVarData& D = Referenced(A).Data();
  // The type must carry the array flag and not the by-reference flag; anything else, or an array
  // without a block, raises.
  if ((D.VType & (varArray | varByRef)) != varArray || !D.VArray) throw EVariantNotAnArrayError(SVarNotArray);
  return *D.VArray;
}

// The array of A, made A's own first so that it can change.
TVarArray& OwnArray(Variant& A) {
  const TVarArray& Shared = ArrayOf(A);
  TVarData& D = Referenced(A).Data();
  if (Shared.RefCount.load(std::memory_order_acquire) > 1) {
    // The copy is complete before the shared block is released, so a failed allocation leaves A
    // with its old array.
    auto* Copy = new TVarArray(Shared);
    ReleaseArray(D.VArray);
    D.VArray = Copy;
  }
  return *D.VArray;
}

size_t OffsetOf(const TVarArray& A, std::span<const Integer> Indices) {
  if (Indices.size() != A.Bounds.size()) RaiseBounds();
  // The first index varies fastest. With bounds 0..1 and 0..2, indices (1, 2) give 1 * 1 + 2 * 2 =
  // 5, the last of six elements. The subtraction is done in Int64, so extreme bounds can't
  // overflow it.
  size_t Offset = 0, Stride = 1;
  for (size_t D = 0; D < Indices.size(); ++D) {
    const TVarArrayBound& B = A.Bounds[D];
    Int64 I = Int64(Indices[D]) - B.LowBound;
    if (I < 0 || I >= B.ElementCount) RaiseBounds();
    Offset += size_t(I) * Stride;
    Stride *= size_t(B.ElementCount);
  }
  return Offset;
}
}  // namespace

TVarArray::TVarArray(const TVarArray& Source)
    : ElementType(Source.ElementType), Bounds(Source.Bounds), Count(Source.Count), Vars(Source.Vars),
      Strs(Source.Strs), Intfs(Source.Intfs), Raw(Source.Raw) {
  // The copied pointers need references of their own, because each block's destructor releases
  // every interface it holds.
  for (IInterface* I : Intfs)
    if (I) I->AddRef();
}

TVarArray::~TVarArray() { ReleaseInterfaces(Intfs, 0); }

TVarArray* detail::ShareArray(TVarArray* A) noexcept {
  if (!A) return nullptr;
  // Someone holds a pointer into a locked array's elements: a copy must not see
  // what they write next.
  if (A->LockCount > 0) return new TVarArray(*A);
  A->RefCount.fetch_add(1, std::memory_order_relaxed);
  return A;
}

void detail::ReleaseArray(TVarArray* A) noexcept {
  // fetch_sub returns the count before the drop, so 1 marks the last owner, and only that one
  // deletes the block.
  if (A && A->RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete A;
}

bool VarTypeIsValidArrayType(TVarType AVarType) {
  switch (AVarType) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case varDate:
    case varOleStr: case varDispatch: case varError: case varBoolean: case varVariant: case varUnknown:
    case varShortInt: case varByte: case varWord: case varLongWord: case varInt64: case varString:
    case varUString:
      return true;
    default:
      return false;
  }
}

Variant VarArrayCreate(std::span<const Integer> Bounds, TVarType AVarType) {
  if (!VarTypeIsValidArrayType(AVarType)) throw EVariantBadVarTypeError(SVarBadType);
  if (Bounds.empty() || Bounds.size() % 2 || Bounds.size() / 2 > MaxDimCount) RaiseCreateError();
  auto A = std::make_unique<TVarArray>();
  A->ElementType = AVarType;
  Int64 Total = 1;
  for (size_t I = 0; I < Bounds.size(); I += 2) {
    // Bounds come as low and high pairs. 0 and -1 give a count of 0, an empty array; 5 and 2 give
    // -2 and are refused.
    Int64 Count = Int64(Bounds[I + 1]) - Bounds[I] + 1;
    if (Count < 0 || Count > MaxElementCount) RaiseCreateError();
    // Neither factor exceeds 2^31 here, so the product stays within Int64 and can be tested after
    // the multiplication.
    Total *= Count;
    if (Total > MaxElementCount) RaiseCreateError();
    A->Bounds.push_back({Integer(Count), Bounds[I]});
  }
  try {
    ResizeStorage(*A, size_t(Total));
  } catch (std::bad_alloc&) {
    RaiseCreateError();
  }
  Variant R;
  R.Data().VArray = A.release();
  R.Data().VType = varArray | AVarType;
  return R;
}

Variant VarArrayCreate(std::initializer_list<Integer> Bounds, TVarType AVarType) {
  return VarArrayCreate(std::span<const Integer>(Bounds.begin(), Bounds.size()), AVarType);
}

Variant VarArrayOf(std::span<const Variant> Values) {
  // An empty list asks for bounds 0 and -1, which creates an array without elements.
  Variant R = VarArrayCreate({0, Integer(Values.size()) - 1}, varVariant);
  auto& Vars = R.Data().VArray->Vars;
  for (size_t I = 0; I < Values.size(); ++I) Vars[I] = Values[I];
  return R;
}

Variant VarArrayOf(std::initializer_list<Variant> Values) {
  return VarArrayOf(std::span<const Variant>(Values.begin(), Values.size()));
}

Integer VarArrayDimCount(const Variant& A) {
  return VarIsArray(A) ? Integer(ArrayOf(A).Bounds.size()) : 0;
}

Integer VarArrayLowBound(const Variant& A, Integer Dim) {
  const TVarArray& Arr = ArrayOf(A);
  if (Dim < 1 || size_t(Dim) > Arr.Bounds.size()) RaiseBounds();
  return Arr.Bounds[Dim - 1].LowBound;
}

Integer VarArrayHighBound(const Variant& A, Integer Dim) {
  const TVarArray& Arr = ArrayOf(A);
  if (Dim < 1 || size_t(Dim) > Arr.Bounds.size()) RaiseBounds();
  const TVarArrayBound& B = Arr.Bounds[Dim - 1];
  // For an empty dimension this is one below the low bound, for example -1 when the low bound is
  // 0.
  return Integer(Int64(B.LowBound) + B.ElementCount - 1);
}

void VarArrayRedim(Variant& A, Integer HighBound) {
  const TVarArray& Arr = ArrayOf(A);
  // Resizing could move the elements away from the pointer a lock holder works with.
  if (Arr.LockCount > 0) throw EVariantArrayLockedError(SVarArrayLocked);
  Int64 NewCount = Int64(HighBound) - Arr.Bounds.back().LowBound + 1;
  if (NewCount < 0) RaiseBounds();
  Int64 Stride = 1;
  // Only the last dimension can change, since it varies slowest and existing offsets stay valid.
  // Going from 2 by 3 to 2 by 5 keeps a stride of 2, and element (1, 2) stays at offset 5.
  for (size_t D = 0; D + 1 < Arr.Bounds.size(); ++D) Stride *= Arr.Bounds[D].ElementCount;
  if (NewCount > MaxElementCount || Stride * NewCount > MaxElementCount) RaiseCreateError();
  // Taken only after the checks, so a refused size doesn't split a shared array.
  TVarArray& Own = OwnArray(A);
  try {
    ResizeStorage(Own, size_t(Stride * NewCount));
  } catch (std::bad_alloc&) {
    RaiseCreateError();
  }
  Own.Bounds.back().ElementCount = Integer(NewCount);
}

Variant Variant::GetElement(std::span<const Integer> Indices) const {
  const TVarArray& A = ArrayOf(*this);
  size_t I = OffsetOf(A, Indices);
  TVarType T = A.ElementType;
  switch (StorageOf(T)) {
    case TStorage::Variants: return A.Vars[I];
    case TStorage::Strings: {
      Variant R(A.Strs[I]);
      // The constructor tags the copy as varString; the array's own string type is put back here.
      // Interfaces below get the same treatment.
      R.FData.VType = T;
      return R;
    }
    case TStorage::Interfaces: {
      Variant R(A.Intfs[I]);
      R.FData.VType = T;
      return R;
    }
    case TStorage::Raw: break;
  }
  Variant R;
  size_t Size = FlatSize(T);
  std::memcpy(&R.FData.VInt64, &A.Raw[I * Size], Size);
  R.FData.VType = T;
  return R;
}

void Variant::PutElement(std::span<const Integer> Indices, const Variant& Value) {
  size_t I = OffsetOf(ArrayOf(*this), Indices);
  TVarType T = ArrayOf(*this).ElementType;
  // The value is converted before anything changes, so a value that does not
  // fit leaves the array as it was.
  Variant Item;
  if (T == varVariant) {
    Variant Scratch;
    // By-reference values are followed first, so the array stores the value and not a pointer to a
    // variable that may go away.
    Item = Variant(Resolve(Value.FData, Scratch));
  } else {
    CastData(Item.FData, Value.FData, T);
  }
  TVarArray& A = OwnArray(*this);
  switch (StorageOf(T)) {
    case TStorage::Variants: A.Vars[I] = std::move(Item); return;
    case TStorage::Strings: A.Strs[I] = StrOf(Item.FData); return;
    case TStorage::Interfaces:
      if (A.Intfs[I]) A.Intfs[I]->Release();
      // The reference Item holds moves into the array, so no AddRef is needed.
      A.Intfs[I] = Detach(Item).VUnknown;
      return;
    case TStorage::Raw: break;
  }
  size_t Size = FlatSize(T);
  std::memcpy(&A.Raw[I * Size], &Item.FData.VInt64, Size);
}

Variant VarArrayGet(const Variant& A, std::initializer_list<Integer> Indices) { return A.GetElement(Indices); }

void VarArrayPut(Variant& A, const Variant& Value, std::initializer_list<Integer> Indices) {
  A.PutElement(Indices, Value);
}

void* VarArrayLock(Variant& A) {
  // The array is unshared first, so writes through the returned pointer don't show in other
  // variants. While the lock count is above zero, sharing makes a real copy, and clearing or
  // resizing is refused. What the pointer aims at follows the storage: variants, strings,
  // interface pointers or raw bytes.
  TVarArray& Arr = OwnArray(A);
  ++Arr.LockCount;
  switch (StorageOf(Arr.ElementType)) {
    case TStorage::Variants: return Arr.Vars.data();
    case TStorage::Strings: return Arr.Strs.data();
    case TStorage::Interfaces: return Arr.Intfs.data();
    case TStorage::Raw: break;
  }
  return Arr.Raw.data();
}

void VarArrayUnlock(Variant& A) {
  if (ArrayOf(A).LockCount == 0) throw EVariantError("Variant or safe array is not locked");
  // Locks nest, and each needs its own unlock. A locked block gains no new sharers, so OwnArray
  // gives back the same block that was locked.
  --OwnArray(A).LockCount;
}

}  // namespace vcl
