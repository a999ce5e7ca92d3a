/*
 * Implements an untyped pointer list, a locked wrapper around it and a growable bit set, and
 * registers the unit's classes for creation by name. The pointer list uses its vector's size as
 * capacity and keeps the item count apart, with the slots past the count held null. Add, Insert,
 * Put and Delete change the storage first and then report non-null items to Notify; Clear,
 * SetCount and Assign go through them, so descendants hear of the items affected. The locked
 * wrapper holds a recursive mutex for each call, or from LockList to UnlockList. The bit set packs
 * 64 bits to a word and keeps unused bits of the last word clear.
 */
#include "Classes.Lists.h"

#include <algorithm>
#include <unordered_set>

#include "SysUtils.h"

namespace vcl {

VCL_ENUM(TDuplicates, dupIgnore, dupAccept, dupError)
VCL_ENUM(TListNotification, lnAdded, lnExtracted, lnDeleted)
VCL_ENUM(TListAssignOp, laCopy, laAnd, laOr, laXor, laSrcUnique, laDestUnique)

VCL_CLASS(TList, TObject)
VCL_CLASS(TThreadList, TObject)
VCL_CLASS(TStrings, TPersistent)
VCL_CLASS(TStringList, TStrings)
VCL_CLASS(TCollectionItem, TPersistent)
VCL_CLASS(TCollection, TPersistent)
VCL_CLASS(TOwnedCollection, TCollection)
VCL_CLASS(TBits, TObject)

namespace {
// The classes of the unit can be created by name, as streaming and scripts do.
struct TListClassesRegistration {
  // Holds the StaticClass functions, not their results, so the table is a compile-time constant
  // and the classes are obtained when the registration object is constructed.
  static constexpr TClass (*Classes[])() = {
      &TList::StaticClass,           &TThreadList::StaticClass,     &TStrings::StaticClass,
      &TStringList::StaticClass,     &TCollectionItem::StaticClass, &TCollection::StaticClass,
      &TOwnedCollection::StaticClass, &TBits::StaticClass};
  // Runs during static initialization, so RegisterClass must already be usable then.
  TListClassesRegistration() {
    for (auto C : Classes) RegisterClass(C());
  }
  ~TListClassesRegistration() {
    for (auto C : Classes) UnRegisterClass(C());
  }
} ListClassesRegistration;
}  // namespace

// ---------------------------------------------------------------------------
// TList
// ---------------------------------------------------------------------------
TList::~TList() { Clear(); }

void TList::Error(const String& Msg, NativeInt Data) { throw EListError(Format(Msg, {Int64(Data)})); }

void* TList::Get(Integer Index) const {
  CheckIndex(Index);
  return FList[size_t(Index)];
}

void TList::Put(Integer Index, void* Item) {
  CheckIndex(Index);
  void* Old = FList[size_t(Index)];
  if (Old == Item) return;
  // Stored before either notification, so a handler sees the new item in place.
  FList[size_t(Index)] = Item;
  if (Old) Notify(Old, lnDeleted);
  if (Item) Notify(Item, lnAdded);
}

void TList::Grow() {
  Integer Cap = Capacity();
  // From empty, the capacity runs 0, 4, 8, 12, 28, 44, 60, 76, 95.
  Integer Delta = Cap > 64 ? Cap / 4 : (Cap > 8 ? 16 : 4);
  // Near the limit it asks for one more than allowed, which makes SetCapacity raise. Subtracting
  // Delta from the limit avoids overflowing the sum.
  SetCapacity(Cap > MaxListSize - Delta ? MaxListSize + 1 : Cap + Delta);
}

TList* TList::Expand() {
  if (FCount == Capacity()) Grow();
  return this;
}

Integer TList::Add(void* Item) {
  Integer Result = FCount;
  if (Result == Capacity()) Grow();
  FList[size_t(Result)] = Item;
  ++FCount;
  if (Item) Notify(Item, lnAdded);
  return Result;
}

void TList::Insert(Integer Index, void* Item) {
  if (Index < 0 || Index > FCount) Error(SListIndexError, Index);
  if (FCount == Capacity()) Grow();
  // The ranges overlap, so the move starts from the last item. The iterators are taken after Grow,
  // which may have reallocated the storage.
  std::move_backward(FList.begin() + Index, FList.begin() + FCount, FList.begin() + FCount + 1);
  FList[size_t(Index)] = Item;
  ++FCount;
  if (Item) Notify(Item, lnAdded);
}

void TList::Delete(Integer Index) {
  CheckIndex(Index);
  void* Old = FList[size_t(Index)];
  std::move(FList.begin() + Index + 1, FList.begin() + FCount, FList.begin() + Index);
  --FCount;
  // The vacated slot must be null, because SetCount can later raise the count over it without
  // writing to it.
  FList[size_t(FCount)] = nullptr;
  if (Old) Notify(Old, lnDeleted);
}

void TList::Clear() {
  // Has to come before SetCapacity, which refuses a capacity below the count, and it reports each
  // non-null item as deleted.
  SetCount(0);
  SetCapacity(0);
}

void TList::Exchange(Integer Index1, Integer Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[size_t(Index1)], FList[size_t(Index2)]);
}

void* TList::Extract(void* Item) {
  Integer I = IndexOf(Item);
  if (I < 0) return nullptr;
  // cleared first so that Delete does not report it as deleted
  FList[size_t(I)] = nullptr;
  Delete(I);
  if (Item) Notify(Item, lnExtracted);
  return Item;
}

void* TList::First() const { return Get(0); }
// On an empty list this asks for index -1, which raises EListError.
void* TList::Last() const { return Get(FCount - 1); }

Integer TList::IndexOf(void* Item) const {
  for (Integer I = 0; I < FCount; ++I)
    if (FList[size_t(I)] == Item) return I;
  return -1;
}

void TList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  // Rotating in place sends no notifications, so a descendant that frees deleted items keeps this
  // one. With A B C D E, moving 1 to 3 gives A C D B E.
  auto B = FList.begin();
  if (CurIndex < NewIndex)
    std::rotate(B + CurIndex, B + CurIndex + 1, B + NewIndex + 1);
  else
    std::rotate(B + NewIndex, B + CurIndex, B + CurIndex + 1);
}

Integer TList::Remove(void* Item) {
  Integer I = IndexOf(Item);
  if (I >= 0) Delete(I);
  return I;
}

void TList::Pack() {
  // null items are never notified, so compacting in one pass is equivalent
  // to deleting them one by one
  auto B = FList.begin();
  // The remaining items keep their order, and the capacity stays as it was.
  auto NewEnd = std::remove(B, B + FCount, nullptr);
  std::fill(NewEnd, B + FCount, nullptr);
  FCount = Integer(NewEnd - B);
}

void TList::SetCapacity(Integer NewCapacity) {
  if (NewCapacity < FCount || NewCapacity > MaxListSize) Error(SListCapacityError, NewCapacity);
  if (NewCapacity == Capacity()) return;
  FList.resize(size_t(NewCapacity), nullptr);
  // Resizing alone keeps the vector's memory. It is handed back when less than half would be used,
  // which spares small reductions a reallocation.
  if (NewCapacity < Integer(FList.capacity()) / 2) FList.shrink_to_fit();
}

void TList::SetCount(Integer NewCount) {
  if (NewCount < 0 || NewCount > MaxListSize) Error(SListCountError, NewCount);
  if (NewCount > Capacity()) SetCapacity(NewCount);
  if (NewCount >= FCount) {
    FCount = NewCount;  // slots past the count are kept null
    return;
  }
  // one by one from the end, so descendants hear of every item
  while (FCount > NewCount) Delete(FCount - 1);
}

void TList::Sort(const TListSortCompare& Compare) {
  if (FCount < 2 || !Compare) return;
  std::vector<void*> Items(FList.begin(), FList.begin() + FCount);
  std::stable_sort(Items.begin(), Items.end(), [&](void* A, void* B) { return Compare(A, B) < 0; });
  std::copy(Items.begin(), Items.end(), FList.begin());
}

void TList::Assign(TList* ListA, TListAssignOp AOperator, TList* ListB) {
  TList* Source = ListA;
  if (ListB) {
    Assign(ListA, laCopy);
    Source = ListB;
  }
  // A null source leaves the list unchanged instead of emptying it.
  if (!Source) return;
  if (Source == this && AOperator == laCopy) return;
  // a snapshot, so that combining a list with itself works
  const std::vector<void*> Src(Source->begin(), Source->end());
  const std::unordered_set<void*> InSource(Src.begin(), Src.end());
  // Goes backwards so that a deletion does not shift items still to be visited. The index is
  // tested again because Notify may have shortened the list.
  auto DeleteWhere = [&](bool InSrc) {
    for (Integer I = FCount - 1; I >= 0; --I)
      if (I < FCount && (InSource.count(FList[size_t(I)]) != 0) == InSrc) Delete(I);
  };
  switch (AOperator) {
    case laCopy:
      Clear();
      SetCapacity(Integer(Src.size()));
      for (void* P : Src) Add(P);
      break;
    case laAnd:
      DeleteWhere(false);
      break;
    case laOr: {
      // Mine grows with each addition, so an item repeated in the source is added once.
      std::unordered_set<void*> Mine(begin(), end());
      for (void* P : Src)
        if (Mine.insert(P).second) Add(P);
      break;
    }
    case laXor: {
      const std::unordered_set<void*> Mine(begin(), end());
      std::vector<void*> OnlyInSource;
      for (void* P : Src)
        if (!Mine.count(P)) OnlyInSource.push_back(P);
      // The source's own items must be collected before this deletion, or the shared ones would
      // look absent and be added back. For 12345 and 346, 6 is collected, 3 and 4 are deleted, and
      // adding 6 gives 1256.
      DeleteWhere(true);
      for (void* P : OnlyInSource) Add(P);
      break;
    }
    case laSrcUnique:
      DeleteWhere(true);
      break;
    case laDestUnique: {
      const std::unordered_set<void*> Mine(begin(), end());
      std::vector<void*> OnlyInSource;
      for (void* P : Src)
        if (!Mine.count(P)) OnlyInSource.push_back(P);
      Clear();
      for (void* P : OnlyInSource) Add(P);
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// TThreadList
// ---------------------------------------------------------------------------
void TThreadList::Add(void* Item) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  // With dupAccept the linear search is skipped; with dupIgnore a duplicate is dropped silently.
  if (FDuplicates == dupAccept || FList.IndexOf(Item) < 0)
    FList.Add(Item);
  else if (FDuplicates == dupError)
    TList::Error(SDuplicateItem, NativeInt(Item));
}

void TThreadList::Clear() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  FList.Clear();
}

void TThreadList::Remove(void* Item) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  FList.Remove(Item);
}

TList* TThreadList::LockList() {
  // Stays locked after the return. The same thread may still call Add or Remove, as the mutex is
  // recursive, and must be the one that calls UnlockList.
  FLock.lock();
  return &FList;
}

void TThreadList::UnlockList() { FLock.unlock(); }

// ---------------------------------------------------------------------------
// TBits
// ---------------------------------------------------------------------------
static void BitsError() { throw EBitsError(SBitsIndexError); }

void TBits::SetSize(Integer Value) {
  if (Value < 0) BitsError();
  if (Value == FSize) return;
  // Rounds up to whole words: 70 bits need (70 + 63) / 64 = 2 words, and the mask below then keeps
  // the low 6 bits of the second.
  FBits.resize((size_t(Value) + 63) / 64, 0);
  // clear the bits cut off, so that growing again shows them as clear
  if (Value % 64) FBits.back() &= (uint64_t(1) << (Value % 64)) - 1;
  FSize = Value;
}

bool TBits::GetBit(Integer Index) const {
  if (Index < 0 || Index >= FSize) BitsError();
  return (FBits[size_t(Index) / 64] >> (Index % 64)) & 1;
}

void TBits::SetBit(Integer Index, bool Value) {
  // MaxInt is refused because Index + 1 below would overflow.
  if (Index < 0 || Index == MaxInt) BitsError();
  // Clearing a bit past the end grows the set as well.
  if (Index >= FSize) SetSize(Index + 1);
  uint64_t Mask = uint64_t(1) << (Index % 64);
  if (Value)
    FBits[size_t(Index) / 64] |= Mask;
  else
    FBits[size_t(Index) / 64] &= ~Mask;
}

Integer TBits::OpenBit() const {
  for (size_t W = 0; W < FBits.size(); ++W) {
    uint64_t Free = ~FBits[W];
    // The test is needed because __builtin_ctzll is undefined for zero.
    if (Free) {
      Integer I = Integer(W * 64) + __builtin_ctzll(Free);
      // Unused bits of the last word read as free. With 70 bits all set, the first free one is 64
      // + 6 = 70, which is not below the size, so the size is returned.
      return I < FSize ? I : FSize;
    }
  }
  return FSize;
}

}  // namespace vcl
