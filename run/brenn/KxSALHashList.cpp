/*
 * Stores words with their actions and parsers in a hash list of up to three levels, and looks them
 * up again. A slot holds a single word until a second one lands there; the two then move to a list
 * hashed by the secondary function, and words that collide there too share a plain list searched
 * in order. Filing and look-up must use the same hash functions, and names the compare function
 * treats as equal must hash alike.
 */
#include "KxSALHashList.h"

#include <mutex>

#include "SysUtils.h"

namespace kx {

namespace {

// T is a permutation of 0 to 255, since it is changed only by swaps, and T[0] stays 0. IT is T
// with capital letters sent to the entries of their small letters.
struct TKxSALByteTables {
  Byte T[256];
  Byte IT[256];
  TKxSALByteTables() {
    for (int I = 0; I < 256; ++I) T[I] = Byte(I);
    // The framework's generator, seeded with 255; run on a seed of its own
    // so that building the tables leaves the application's sequence alone.
    uint32_t Seed = 255;
    // Scales the 32-bit seed down to 0..Range - 1. The first step takes 255 to 8093948; times 255
    // that is still below 2^32, so the draw gives 0 and the loop below draws again.
    auto Draw = [&Seed](uint32_t Range) {
      Seed = Seed * 134775813u + 1u;
      return uint32_t((uint64_t(Seed) * Range) >> 32);
    };
    for (int I = 1; I < 256; ++I) {
      uint32_t A;
      do A = Draw(255);
      while (A == 0);
      std::swap(T[I], T[A]);
    }
    // Only ASCII letters are folded: 'A' (65) takes T[97], while bytes above 127 keep their own
    // entry.
    for (int C = 0; C < 256; ++C) IT[C] = T[C >= 'A' && C <= 'Z' ? C + 32 : C];
  }
};

const TKxSALByteTables& SalTables() {
  static const TKxSALByteTables Instance;  // built on first use
  return Instance;
}

inline Byte SalByte(const String& S, size_t I) { return Byte(S[I]); }

// Feeds each table value in as two nibbles, low one first. With Shift 12 a first value of 0x53
// gives U = 0x3000, then R = 0x5300. Results stay below 65536 for Shift 12 and below 2048 for
// Shift 7; zero is replaced by 1 to 8, because slots count from 1.
Integer SalNibble(const String& S, const Byte* Tab, size_t Count, unsigned Shift) {
  uint32_t R = 0;
  for (size_t I = 0; I < Count; ++I) {
    const uint32_t T = Tab[SalByte(S, I)];
    const uint32_t U = (R >> 4) ^ (((R ^ T) & 15u) << Shift);
    R = (U >> 4) ^ (((U ^ (T >> 4)) & 15u) << Shift);
  }
  if (R == 0) return Integer(S.size() % 8) + 1;
  return Integer(R);
}

// Uses the length and at most two characters. Length 2 with table values 100 and 50 gives 103,
// then 26.
Integer SalTiny(const String& S, const Byte* Tab) {
  Integer H = Integer(S.size());
  for (size_t I = 0; I < S.size() && I < 2; ++I) H = ((H + Tab[SalByte(S, I)]) % 128) + 1;
  return H;
}

}  // namespace

const Byte* KxSALHashTable() { return SalTables().T; }
const Byte* KxSALCaseInsensitiveHashTable() { return SalTables().IT; }

Integer CrcHash(const String& S) { return SalNibble(S, SalTables().T, S.size(), 12); }
Integer ICrcHash(const String& S) { return SalNibble(S, SalTables().IT, S.size(), 12); }
// Only the first three characters count, so longer words that begin alike usually share a slot and
// are told apart further down.
Integer SmallCrcHash(const String& S) { return SalNibble(S, SalTables().T, std::min<size_t>(S.size(), 3), 7); }
Integer ISmallCrcHash(const String& S) { return SalNibble(S, SalTables().IT, std::min<size_t>(S.size(), 3), 7); }
Integer TinyHash(const String& S) { return SalTiny(S, SalTables().T); }
Integer ITinyHash(const String& S) { return SalTiny(S, SalTables().IT); }

// Mixes length, last and first character into 1..16: length 3 with table values 20 (last) and 9
// (first) gives 8, then 2.
Integer HashSecondaryOne(const String& S) {
  if (S.empty()) return 1;
  const Byte* IT = SalTables().IT;
  Integer H = ((Integer(S.size()) + IT[SalByte(S, S.size() - 1)]) % 16) + 1;
  return ((H + IT[SalByte(S, 0)]) % 16) + 1;
}

Integer HashSecondaryTwo(const String& S) {
  const Byte* IT = SalTables().IT;
  Integer H = Integer(S.size());
  for (size_t I = S.size(); I-- > 0;) H = ((H + IT[SalByte(S, I)]) % 32) + 1;
  return H;
}

bool HashCompare(const String& A, const String& B) { return A == B; }

// Equal IT entries mean equal letters apart from case, because T repeats no value; this keeps the
// comparison in step with the hashes built on IT.
bool IHashCompare(const String& A, const String& B) {
  if (A.size() != B.size()) return false;
  const Byte* IT = SalTables().IT;
  for (size_t I = 0; I < A.size(); ++I)
    if (IT[Byte(A[I])] != IT[Byte(B[I])]) return false;
  return true;
}

// ---------------------------------------------------------------------------
void TKxBaseStringHashList::Put(Integer Index, TKxHashNode* Item) {
  // An index out of range is ignored, and a node already in the slot is replaced without being
  // freed; that is left to the caller.
  if (Index < 1 || Index > Capacity()) return;
  FList[size_t(Index - 1)] = Item;
}

void TKxBaseStringHashList::SetCapacity(Integer NewCapacity) {
  if (NewCapacity > Capacity()) FList.resize(size_t(NewCapacity), nullptr);
}

void TKxBaseStringHashList::Clear() {
  std::vector<TKxHashNode*> Old;
  Old.swap(FList);
  for (TKxHashNode* N : Old) delete N;
}

void TKxHashStrings::AddString(const String& S, const TKxSALProc& AAction, const TKxSALProc& AParser) {
  auto* W = new TKxHashWord(S, AAction, AParser);
  SetCapacity(Capacity() + 1);
  Put(Capacity(), W);
}

namespace {
// Files a word in slot I of a level: alone in an empty slot, into the next
// level's list a slot holds, or, where a slot holds one word, into a new
// list of the next level (made by MakeNext) taking both.
template <class TNext, class FMakeNext>
void FileWordAt(TKxBaseStringHashList& Level, Integer I, const String& S, const TKxSALProc& AAction,
                const TKxSALProc& AParser, FMakeNext MakeNext) {
  // Slots count from 1, so a word whose hash is 0 is not stored.
  if (I < 1) return;
  Level.SetCapacity(I);
  TKxHashNode* Old = Level.Get(I);
  if (!Old) {
    Level.Put(I, new TKxHashWord(S, AAction, AParser));
  } else if (auto* L = dynamic_cast<TNext*>(Old)) {
    L->AddString(S, AAction, AParser);
  } else {
    auto* W = static_cast<TKxHashWord*>(Old);
    TNext* L2 = MakeNext();
    // The older word is filed first, so of two equal names the earlier registration is found. W is
    // deleted only after its fields have been copied and its slot refilled.
    L2->AddString(W->Name, W->Action, W->Parser);
    L2->AddString(S, AAction, AParser);
    Level.Put(I, L2);
    delete W;
  }
}
}  // namespace

void TKxHashItems::AddString(const String& S, const TKxSALProc& AAction, const TKxSALProc& AParser) {
  FileWordAt<TKxHashStrings>(*this, FHash(S), S, AAction, AParser, [] { return new TKxHashStrings(); });
}

TKxSALHashList::TKxSALHashList(TKxStringHash APrimary, TKxStringHash ASecondary, TKxStringCompare ACompare)
    : TKxBaseStringHashList(APrimary), FSecondary(ASecondary), FCompare(ACompare) {}

void TKxSALHashList::AddString(const String& S, const TKxSALProc& AAction, const TKxSALProc& AParser) {
  FileWordAt<TKxHashItems>(*this, FHash(S), S, AAction, AParser, [this] { return new TKxHashItems(FSecondary); });
}

bool TKxSALHashList::Hash(const String& S, TKxSALProc& AAction, TKxSALProc& AParser) const {
  return HashEx(S, AAction, AParser, FHash(S));
}

// Node must be a single word, as the cast is unchecked; HashEx rules out the list types first. The
// outputs are left alone on a mismatch.
bool TKxSALHashList::Matches(const TKxHashNode* Node, const String& S, TKxSALProc& AAction,
                             TKxSALProc& AParser) const {
  auto* W = static_cast<const TKxHashWord*>(Node);
  if (!FCompare(W->Name, S)) return false;
  AAction = W->Action;
  AParser = W->Parser;
  return true;
}

// HashValue must be the primary hash of S. Both outputs are cleared first, so a failed look-up
// leaves them null.
bool TKxSALHashList::HashEx(const String& S, TKxSALProc& AAction, TKxSALProc& AParser, Integer HashValue) const {
  AAction = nullptr;
  AParser = nullptr;
  TKxHashNode* N = Get(HashValue);
  if (!N) return false;
  auto* Items = dynamic_cast<const TKxHashItems*>(N);
  if (!Items) return Matches(N, S, AAction, AParser);
  TKxHashNode* M = Items->Get(Items->HashFunction()(S));
  if (!M) return false;
  auto* Strings = dynamic_cast<const TKxHashStrings*>(M);
  if (!Strings) return Matches(M, S, AAction, AParser);
  for (Integer I = 1; I <= Strings->Capacity(); ++I)
    if (Matches(Strings->Get(I), S, AAction, AParser)) return true;
  return false;
}

}  // namespace kx
