// The chained hash table of named entries.
#include "KxDockHashTable.h"

namespace kx {

// Keeps named pointers in buckets, each a doubly linked chain of nodes that the table owns; the
// Data pointers stay the caller's and are not freed. HashProc picks the bucket and CompareKey
// settles equality within the chain, so names equal under CompareKey must also hash alike to be
// found. Insert, FindNode and Remove all rely on this pair, and SetTableSize hashes each node
// again because bucket numbers depend on the table size.
VCL_CLASS_EX(TKxDockControlHashTable, TObject, nullptr, (void)0)

TKxDockControlHashTable::TKxDockControlHashTable(Integer TableSize, bool Duplicate) : FDuplicate(Duplicate) {
  CreateDictionary(TableSize);
}

TKxDockControlHashTable::~TKxDockControlHashTable() { MakeEmpty(); }

void TKxDockControlHashTable::CreateDictionary(Integer TableSize) {
  // Once buckets exist a further call does nothing, whatever size it asks for; resizing goes
  // through SetTableSize.
  if (!FBuckets.empty()) return;
  if (TableSize < 1) throw EKxDockError(RsDockTableIndexError);
  FBuckets.assign(size_t(TableSize), nullptr);
  FTableSize = TableSize;
}

// The order of characters does not count: in a table of 10, "AB" and "BA" both sum to 131 and
// share bucket 1.
Integer TKxDockControlHashTable::HashProc(const String& Name) const {
  // UTF-16 code units of the UTF-8 text: one per character of the basic
  // plane, a surrogate pair above it; a stray byte counts as itself.
  uint64_t Sum = 0;
  const auto* P = reinterpret_cast<const unsigned char*>(Name.data());
  const size_t N = Name.size();
  for (size_t I = 0; I < N;) {
    const unsigned char B = P[I];
    uint32_t Cp = B;
    size_t Len = 1;
    if (B >= 0xF0 && B < 0xF5) Len = 4, Cp = B & 0x07;
    else if (B >= 0xE0) Len = 3, Cp = B & 0x0F;
    else if (B >= 0xC2 && B < 0xE0) Len = 2, Cp = B & 0x1F;
    bool Ok = Len == 1 || I + Len <= N;
    for (size_t K = 1; Ok && K < Len; ++K) {
      if ((P[I + K] & 0xC0) != 0x80) Ok = false;
      else Cp = (Cp << 6) | (P[I + K] & 0x3F);
    }
    // A broken sequence adds only its first byte and advances by one, so the bytes after it are
    // decoded afresh.
    if (!Ok || (Len == 1 && B >= 0x80)) {
      Sum += B;
      I += 1;
      continue;
    }
    if (Cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which adds 0xD83D and then 0xDE00.
      Cp -= 0x10000;
      Sum += 0xD800 + (Cp >> 10);
      Sum += 0xDC00 + (Cp & 0x3FF);
    } else {
      Sum += Cp;
    }
    I += Len;
  }
  return Integer(Sum % uint64_t(FTableSize));
}

Integer TKxDockControlHashTable::CompareKey(const String& Name1, const String& Name2) const {
  return AnsiCompareStr(Name1, Name2);
}

void TKxDockControlHashTable::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= FTableSize || size_t(Index) >= FBuckets.size()) throw EKxDockError(RsDockTableIndexError);
}

Integer TKxDockControlHashTable::Insert(const String& Name, void* Data) {
  const Integer Index = HashProc(Name);
  CheckIndex(Index);
  TNode* Last = nullptr;
  for (TNode* N = FBuckets[size_t(Index)]; N; N = N->Next) {
    if (CompareKey(N->Name, Name) == 0) {
      if (FDuplicate) throw EKxDockError(RsDockNodeExistedError);
      return -1;
    }
    // After the loop Last is the chain's tail, or null for an empty bucket, so new nodes go to the
    // end.
    Last = N;
  }
  auto* Node = new TNode{Name, Data, Index, Last, nullptr};
  if (Last) Last->Next = Node;
  else FBuckets[size_t(Index)] = Node;
  return Index;
}

TKxDockControlHashTable::TNode* TKxDockControlHashTable::FindNode(const String& Name) const {
  const Integer Index = HashProc(Name);
  CheckIndex(Index);
  for (TNode* N = FBuckets[size_t(Index)]; N; N = N->Next)
    if (CompareKey(N->Name, Name) == 0) return N;
  return nullptr;
}

void* TKxDockControlHashTable::Find(const String& Name) const {
  TNode* N = FindNode(Name);
  return N ? N->Data : nullptr;
}

void TKxDockControlHashTable::Remove(const String& Name) {
  TNode* N = FindNode(Name);
  if (!N) return;
  // A node without Prev is its chain's head, so the bucket itself must move on to the next node.
  if (N->Prev) N->Prev->Next = N->Next;
  else FBuckets[size_t(N->Index)] = N->Next;
  if (N->Next) N->Next->Prev = N->Prev;
  delete N;
}

void TKxDockControlHashTable::DeleteListIndex(Integer Index) {
  CheckIndex(Index);
  TNode* N = FBuckets[size_t(Index)];
  FBuckets[size_t(Index)] = nullptr;
  while (N) {
    // Next is read before the delete, since the node's memory is gone afterwards.
    TNode* Next = N->Next;
    delete N;
    N = Next;
  }
}

void TKxDockControlHashTable::MakeEmpty() {
  for (Integer I = Integer(FBuckets.size()) - 1; I >= 0; --I) DeleteListIndex(I);
}

void TKxDockControlHashTable::SetTableSize(Integer Value) {
  if (Value < 1) throw EKxDockError(RsDockTableIndexError);
  if (Value == FTableSize) return;
  std::vector<TNode*> All;
  // The nodes are gathered first because clearing the buckets drops the only links to the chain
  // heads.
  for (TNode* Head : FBuckets)
    for (TNode* N = Head; N; N = N->Next) All.push_back(N);
  FBuckets.assign(size_t(Value), nullptr);
  FTableSize = Value;
  std::vector<TNode*> Tails(size_t(Value), nullptr);
  for (TNode* N : All) {
    const Integer I = HashProc(N->Name);
    // Remove uses the stored Index to find the bucket, so it must follow the move: a sum of 131
    // goes from bucket 1 of 10 to bucket 5 of 7.
    N->Index = I;
    N->Next = nullptr;
    N->Prev = Tails[size_t(I)];
    if (N->Prev) N->Prev->Next = N;
    else FBuckets[size_t(I)] = N;
    Tails[size_t(I)] = N;
  }
}

Integer TKxDockControlHashTable::Count() const {
  Integer C = 0;
  for (TNode* Head : FBuckets)
    for (TNode* N = Head; N; N = N->Next) ++C;
  return C;
}

}  // namespace kx
