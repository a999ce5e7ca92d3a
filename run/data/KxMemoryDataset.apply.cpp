// The memory dataset's operations on the record list as a whole: sorting,
// locating and looking up, loading from and saving to other datasets, and
// applying the tracked changes to the source dataset.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "KxDBUtils.h"
#include "KxMemoryDataset.h"
#include "KxMemoryDataset.internal.h"
#include "SysUtils.h"

namespace kx {

namespace {

bool IsSortableType(TFieldType T) {
  return (T >= ftString && T <= ftAutoInc) || (T >= ftFixedChar && T <= ftADT) || T == ftVariant || T == ftGuid ||
         T == ftFMTBcd;
}

template <class T>
T Load(const void* P) {
  T V;
  std::memcpy(&V, P, sizeof V);
  return V;
}

template <class T>
Integer Compare3(T A, T B) {
  return A < B ? -1 : (A > B ? 1 : 0);
}

Integer Sign(Integer V) { return V < 0 ? -1 : (V > 0 ? 1 : 0); }

bool IsAscii(const String& S) {
  for (const char C : S)
    if (static_cast<unsigned char>(C) >= 0x80) return false;
  return true;
}

unsigned char LowerAscii(unsigned char C) { return C >= 'A' && C <= 'Z' ? C + 32 : C; }

// The collation of AnsiCompareStr / AnsiCompareText for ASCII texts, without
// building strings: letters compare without case first; with case, a lower
// case letter then comes before the upper case one at the first place they
// differ in case.
Integer CompareAsciiCollated(const char* A, size_t LenA, const char* B, size_t LenB, bool CaseInsensitive) {
  const size_t N = std::min(LenA, LenB);
  for (size_t I = 0; I < N; ++I) {
    const unsigned char X = LowerAscii(A[I]), Y = LowerAscii(B[I]);
    if (X != Y) return X < Y ? -1 : 1;
  }
  if (LenA != LenB) return LenA < LenB ? -1 : 1;
  if (CaseInsensitive) return 0;
  for (size_t I = 0; I < N; ++I) {
    const bool UA = A[I] >= 'A' && A[I] <= 'Z', UB = B[I] >= 'A' && B[I] <= 'Z';
    if (UA != UB) return UA ? 1 : -1;
  }
  return 0;
}

// Types whose stored values compare natively exactly as CompareFields
// compares them (strings only while they are ASCII).
bool IsNativeSortType(TFieldType T) {
  switch (T) {
    case ftString: case ftFixedChar: case ftSmallint: case ftInteger: case ftDate: case ftTime: case ftAutoInc:
    case ftLargeint: case ftWord: case ftBoolean: case ftFloat: case ftCurrency: case ftDateTime:
      return true;
    default:
      return false;
  }
}

// A floating-point value as an unsigned number in the same order; -0 is
// 0, and NaN (which has no place among numbers) comes after all of them,
// so that a sort meets a total order whatever the values.
UInt64 OrderedBits(Double D) {
  if (D != D) return ~UInt64(0);
  if (D == 0) D = 0;
  UInt64 Bits;
  std::memcpy(&Bits, &D, sizeof Bits);
  constexpr UInt64 Sign = UInt64(1) << 63;
  return Bits & Sign ? ~Bits : Bits | Sign;
}

// Compares two values of a fixed-size type (after their flag bytes).
Integer CompareNativeValues(const Byte* A, const Byte* B, TFieldType T) {
  switch (T) {
    case ftSmallint: return Compare3(Load<SmallInt>(A), Load<SmallInt>(B));
    case ftInteger: case ftDate: case ftTime: case ftAutoInc: return Compare3(Load<Integer>(A), Load<Integer>(B));
    case ftLargeint: return Compare3(Load<Int64>(A), Load<Int64>(B));
    case ftWord: return Compare3(Load<Word>(A), Load<Word>(B));
    case ftBoolean: return Compare3(Load<SmallInt>(A) != 0, Load<SmallInt>(B) != 0);
    default: return Compare3(OrderedBits(Load<Double>(A)), OrderedBits(Load<Double>(B)));
  }
}

String WideToUtf8(const void* P) {
  const Word Bytes = Load<Word>(P);
  WideString W(Bytes / 2, u'\0');
  std::memcpy(W.data(), static_cast<const Byte*>(P) + 2, size_t(Bytes / 2) * 2);
  return Utf16ToUtf8(W);
}

bool HoldsNoValue(const Variant& V) { return VarIsNull(V) || VarIsEmpty(V); }

bool SameValue(const Variant& A, const Variant& B) {
  if (HoldsNoValue(A) || HoldsNoValue(B)) return HoldsNoValue(A) && HoldsNoValue(B);
  try {
    return A == B;
  } catch (const EVariantError&) {
    return false;
  }
}

Variant KeyElement(const Variant& KeyValues, Integer Count, Integer I) {
  if (Count == 1 && !VarIsArray(KeyValues)) return KeyValues;
  return KeyValues.GetElement({VarArrayLowBound(KeyValues, 1) + I});
}

}  // namespace

// ===========================================================================
// Sorting
// ===========================================================================
void TKxMemoryData::CreateIndexList(const String& FieldNames) {
  FreeIndexList();
  Integer Pos = 1;
  while (Pos <= Length(FieldNames)) {
    TField* F = FieldByName(ExtractFieldNameEx(FieldNames, Pos));
    if (F->FieldKind() != fkData || !IsSortableType(F->DataType()))
      DatabaseErrorFmt(SFieldTypeMismatch, {F->DisplayName(), "a sortable data field", FieldTypeNames[F->DataType()]},
                       this);
    FIndexList.push_back(F);
  }
}

void TKxMemoryData::FreeIndexList() {
  FStore->Sorted = false;
  FIndexList.clear();
  FIndexSlots.clear();
}

bool TKxMemoryData::GetIsIndexField(TField* Field) {
  return std::find(FIndexList.begin(), FIndexList.end(), Field) != FIndexList.end();
}

void TKxMemoryData::SortOnFields(const String& FieldNames, bool CaseInsensitive, bool Descending) {
  const String Names = FieldNames.empty() ? FKeyFieldNames : FieldNames;
  if (Names.empty()) return;
  try {
    CreateIndexList(Names);
    FCaseInsensitiveSort = CaseInsensitive;
    FDescendingSort = Descending;
    Sort();
  } catch (...) {
    FreeIndexList();
    throw;
  }
}

void TKxMemoryData::Sort() {
  if (!GetActive() || RecordsStored() == 0) return;
  CheckBrowseMode();
  const TBookmark Mark = GetBookmark();
  // Where each sort field sits in a record buffer, looked up once.
  FIndexSlots.clear();
  for (TField* F : FIndexList) {
    auto It = FFieldNoToPos.find(F->FieldNo());
    FIndexSlots.emplace_back(It == FFieldNoToPos.end() ? -1 : Integer(FOffsets[size_t(It->second)]), F->DataType());
  }
  // Positions are rebuilt when next asked for, after the sort's own peak.
  FStore->DropPositions();
  FStore->Sorted = false;
  if (SortNative()) {
    FStore->Sorted = true;
  } else {
    // The general way: CompareRecords on two handles that are pointed at
    // the records compared. The comparison ends on the record IDs, so the
    // order is total.
    TKxMemoryRecord A(this, TKxMemoryRecord::NoSlot, 0), B(this, TKxMemoryRecord::NoSlot, 0);
    struct TUnhook {
      TKxMemoryRecord &A, &B;
      ~TUnhook() {
        A.FMemoryData = B.FMemoryData = nullptr;
        A.FSlot = B.FSlot = TKxMemoryRecord::NoSlot;
      }
    } Unhook{A, B};
    std::uint32_t* Order = FStore->Order;
    std::sort(Order, Order + FStore->Count, [&](std::uint32_t X, std::uint32_t Y) {
      A.FSlot = X;
      A.FID = IDOfSlot(X);
      B.FSlot = Y;
      B.FID = IDOfSlot(Y);
      return CompareRecords(&A, &B) < 0;
    });
    FStore->DropPositions();
  }
  CursorPosChanged();
  if (BookmarkValid(Mark)) {
    GotoBookmark(Mark);
  } else {
    FRecordPos = -1;
    First();
  }
}

namespace {

// A stored value of a sort field against another: null first, then the
// values (texts ASCII here).
Integer ComparePacked(const Byte* A, const Byte* B, TFieldType T, bool IgnoreCase) {
  if (T == ftString || T == ftFixedChar) {
    bool HasA, HasB;
    const char *CA, *CB;
    size_t LA, LB;
    PackedText(A, HasA, CA, LA);
    PackedText(B, HasB, CB, LB);
    if (HasA && HasB) return CompareAsciiCollated(CA, LA, CB, LB, IgnoreCase);
    return HasA ? 1 : (HasB ? -1 : 0);
  }
  if (A[0] && B[0]) return CompareNativeValues(A + 1, B + 1, T);
  return A[0] ? 1 : (B[0] ? -1 : 0);
}

}  // namespace

bool TKxMemoryData::SortNative() {
  // A descendant may compare in its own way: it gets the general sort.
  if (typeid(*this) != typeid(TKxMemoryData)) return false;
  TRecordStore& S = *FStore;
  const size_t N = S.Count;
  if (N < 2) return true;
  struct TPart {
    std::uint32_t Pos;
    TFieldType Type;
  };
  // Records are visited in the order they lie in memory (by slot) rather
  // than in the list's order, which after a sort jumps about; every listed
  // record has a slot and every slot in use is listed.
  size_t Live = 0;
  for (const auto& Block : S.Ids) Live += Block.Live;
  const bool BySlot = Live == N;
  auto ForEachSlot = [&](auto&& Visit) {
    if (!BySlot) {
      for (size_t I = 0; I < N; ++I)
        if (!Visit(S.Order[I])) return false;
      return true;
    }
    for (size_t B = 0; B < S.Ids.size(); ++B) {
      const std::uint32_t* Handles = S.Ids[B].Handles.get();
      if (!Handles) continue;
      for (size_t K = 0; K < TRecordStore::IdBlockSize; ++K)
        if (Handles[K] && !Visit(std::uint32_t((B << TRecordStore::IdBits) | K))) return false;
    }
    return true;
  };
  std::vector<TPart> Parts;
  // The characters that start the texts of the first sort field.
  constexpr size_t MaxPrefixChars = 32;
  bool Seen[128] = {};
  for (TField* F : FIndexList) {
    auto It = FFieldNoToPos.find(F->FieldNo());
    if (It == FFieldNoToPos.end()) continue;
    const TFieldType Type = F->DataType();
    if (!IsNativeSortType(Type)) return false;
    const std::uint32_t Pos = std::uint32_t(It->second);
    Parts.push_back({Pos, Type});
    if (Type != ftString && Type != ftFixedChar) continue;
    const bool First = Parts.size() == 1;
    UInt64 SeenLow = 0, SeenHigh = 0;  // characters 0-63, 64-127
    const bool Ascii = ForEachSlot([&](std::uint32_t Slot) {
      bool Has;
      const char* Chars;
      size_t Len;
      TRecordStore::TextOf(S.FieldAt(S.Record(Slot), Pos), Has, Chars, Len);
      if (!Has) return true;
      unsigned Any = 0;
      const size_t Marked = First ? std::min(Len, MaxPrefixChars) : 0;
      for (size_t K = 0; K < Marked; ++K) {
        const unsigned char C = LowerAscii(static_cast<unsigned char>(Chars[K])) & 0x7F;
        Any |= static_cast<unsigned char>(Chars[K]);
        const UInt64 Bit = UInt64(1) << (C & 63), High = UInt64(0) - UInt64(C >> 6);
        SeenHigh |= Bit & High;
        SeenLow |= Bit & ~High;
      }
      for (size_t K = Marked; K < Len; ++K) Any |= static_cast<unsigned char>(Chars[K]);
      return (Any & 0x80) == 0;
    });
    if (!Ascii) return false;
    for (unsigned C = 0; C < 128; ++C) Seen[C] = Seen[C] || (((C < 64 ? SeenLow : SeenHigh) >> (C & 63)) & 1);
  }
  // Each key is 12 bytes: a prefix that carries the first sort field in a
  // form that compares as an unsigned number, so that most comparisons
  // need not reach the record, and the record's slot in as many low bits
  // as the highest slot needs (the bits above it lengthen the prefix). The
  // prefix is 0 for null; else a marker bit before the start of a text or
  // before a number mapped so that its order is kept (64-bit numbers lose
  // their lowest bit there). A text's characters are taken without case
  // and numbered by their rank among the characters the texts use there (0
  // past the end), in as few bits as those ranks need: 15 characters of
  // texts that use at most 31 in a table of a million records. The keys
  // are built in the list's own memory, grown in place, and the sorted
  // slots are gathered back into it: the sort needs no second list.
  const bool UsePrefix = !Parts.empty();
  const TFieldType FirstType = UsePrefix ? Parts[0].Type : ftUnknown;
  const bool TextPrefix = FirstType == ftString || FirstType == ftFixedChar;
  Byte Rank[128] = {};
  unsigned RankBits = 1;
  if (TextPrefix) {
    unsigned Ranks = 0;
    for (unsigned C = 0; C < 128; ++C)
      if (Seen[C]) Rank[C] = Byte(++Ranks);
    while ((1u << RankBits) <= Ranks) ++RankBits;
  }
  unsigned SlotBits = 1;
  for (std::uint32_t Top = SlotOfID(FLastID); SlotBits < 32 && (Top >> SlotBits) != 0;) ++SlotBits;
  const unsigned TailBits = 32 - SlotBits;      // prefix bits beside the slot
  const unsigned PrefixBits = 64 + TailBits;
  const std::uint32_t SlotMask = SlotBits == 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << SlotBits) - 1;
  const size_t PrefixChars = std::min<size_t>((PrefixBits - 1) / RankBits, MaxPrefixChars);
  struct TKey {
    std::uint32_t High, Mid;  // the prefix's first 64 bits
    std::uint32_t Low;        // the rest of the prefix, then the slot
    UInt64 Head() const { return UInt64(High) << 32 | Mid; }
  };
  static_assert(sizeof(TKey) == 12 && sizeof(TKey) % sizeof(std::uint32_t) == 0);
  __extension__ using UInt128 = unsigned __int128;
  constexpr UInt64 Marker = UInt64(1) << 63;
  constexpr size_t Widen = sizeof(TKey) / sizeof(std::uint32_t);
  const size_t OldCapacity = S.Capacity;
  if (S.Capacity < N * Widen) {
    void* Grown = std::realloc(S.Order, N * sizeof(TKey));
    if (!Grown) throw std::bad_alloc();
    S.Order = static_cast<std::uint32_t*>(Grown);
    S.Capacity = N * Widen;
  }
  Byte* Raw = reinterpret_cast<Byte*>(S.Order);
  auto MakeKey = [&](std::uint32_t Slot) {
    UInt128 Prefix = 0;  // PrefixBits wide
    if (UsePrefix) {
      const Byte* Field = S.FieldAt(S.Record(Slot), Parts[0].Pos);
      if (TextPrefix) {
        bool Has;
        const char* Chars;
        size_t Len;
        TRecordStore::TextOf(Field, Has, Chars, Len);
        if (Has) {
          // The ranks gather in two words, joined once.
          const size_t Take = std::min(Len, PrefixChars);
          const size_t InFirst = std::min<size_t>(Take, 64 / RankBits);
          UInt64 A = 0, B = 0;
          for (size_t K = 0; K < InFirst; ++K) A = (A << RankBits) | Rank[LowerAscii(Chars[K])];
          for (size_t K = InFirst; K < Take; ++K) B = (B << RankBits) | Rank[LowerAscii(Chars[K])];
          const UInt128 Ranks = (UInt128(A) << (RankBits * (Take - InFirst))) | B;
          Prefix = (UInt128(1) << (PrefixBits - 1)) | (Ranks << (PrefixBits - 1 - RankBits * Take));
        }
      } else if (Field[0]) {
        const Byte* V = Field + 1;
        UInt64 Mapped;
        switch (FirstType) {
          case ftSmallint: Mapped = UInt64(Int64(Load<SmallInt>(V)) + 32768); break;
          case ftWord: Mapped = Load<Word>(V); break;
          case ftBoolean: Mapped = Load<SmallInt>(V) != 0; break;
          case ftLargeint: Mapped = (UInt64(Load<Int64>(V)) ^ Marker) >> 1; break;
          case ftFloat: case ftCurrency: case ftDateTime: Mapped = OrderedBits(Load<Double>(V)) >> 1; break;
          default: Mapped = UInt64(Int64(Load<Integer>(V)) + 2147483648LL); break;
        }
        Prefix = UInt128(Marker | Mapped) << TailBits;
      }
    }
    const UInt64 Head = UInt64(Prefix >> TailBits);
    const std::uint32_t Tail = TailBits ? std::uint32_t(Prefix & ((UInt128(1) << TailBits) - 1)) : 0;
    const TKey Key{std::uint32_t(Head >> 32), std::uint32_t(Head), TailBits ? (Tail << SlotBits) | Slot : Slot};
    return Key;
  };
  // In the list's order, from the last record back (key I lies over list
  // entries Widen * I and up, which have been read by then): a table sorted
  // before gives the sort keys close to their order. The records lie
  // scattered in that order, so each is asked for some keys ahead.
  constexpr size_t Ahead = 16;
  auto SlotOf = [&](size_t I) {
    std::uint32_t Slot;
    std::memcpy(&Slot, Raw + I * sizeof(std::uint32_t), sizeof Slot);
    return Slot;
  };
  for (size_t I = N; I-- > 0;) {
    if (I >= 2 * Ahead) {
      const std::uint32_t Far = SlotOf(I - 2 * Ahead);
      __builtin_prefetch(&S.Ids[Far >> TRecordStore::IdBits].Handles[Far & (TRecordStore::IdBlockSize - 1)]);
      __builtin_prefetch(S.Record(SlotOf(I - Ahead)));
    }
    const TKey Key = MakeKey(SlotOf(I));
    std::memcpy(Raw + I * sizeof(TKey), &Key, sizeof Key);
  }
  TKey* Keys = reinterpret_cast<TKey*>(Raw);
  const bool Descending = FDescendingSort, IgnoreCase = FCaseInsensitiveSort;
  // Numbers of up to 32 bits are whole in the prefix: equal prefixes need
  // not compare them again.
  const bool WholeFirst = UsePrefix && !TextPrefix && FirstType != ftLargeint && FirstType != ftFloat &&
                          FirstType != ftCurrency && FirstType != ftDateTime;
  const size_t FirstCompared = WholeFirst ? 1 : 0;
  std::sort(Keys, Keys + N, [&](const TKey& X, const TKey& Y) {
    const UInt64 HX = X.Head(), HY = Y.Head();
    if (HX != HY) return Descending ? HX > HY : HX < HY;
    const std::uint32_t TX = X.Low & ~SlotMask, TY = Y.Low & ~SlotMask;
    if (TX != TY) return Descending ? TX > TY : TX < TY;
    const std::uint32_t SX = X.Low & SlotMask, SY = Y.Low & SlotMask;
    if (FirstCompared < Parts.size()) {
      const Byte* RX = S.Record(SX);
      const Byte* RY = S.Record(SY);
      for (size_t K = FirstCompared; K < Parts.size(); ++K) {
        const TPart& P = Parts[K];
        const Integer R = ComparePacked(S.FieldAt(RX, P.Pos), S.FieldAt(RY, P.Pos), P.Type, IgnoreCase);
        if (R != 0) return Descending ? R > 0 : R < 0;
      }
    }
    // Slots rise with the IDs.
    return Descending ? SX > SY : SX < SY;
  });
  // Slot I goes to entry I, which lies over keys already read.
  for (size_t I = 0; I < N; ++I) {
    std::uint32_t Low;
    std::memcpy(&Low, Raw + I * sizeof(TKey) + offsetof(TKey, Low), sizeof Low);
    const std::uint32_t Slot = Low & SlotMask;
    std::memcpy(Raw + I * sizeof(std::uint32_t), &Slot, sizeof Slot);
  }
  if (S.Capacity != OldCapacity) {
    const size_t Keep = std::max(OldCapacity, N);
    if (void* Shrunk = std::realloc(S.Order, Keep * sizeof(std::uint32_t))) {
      S.Order = static_cast<std::uint32_t*>(Shrunk);
      S.Capacity = Keep;
    }
  }
  return true;
}

Integer TKxMemoryData::CompareRecords(TKxMemoryRecord* Item1, TKxMemoryRecord* Item2) {
  if (FIndexSlots.size() != FIndexList.size()) {
    FIndexSlots.clear();
    for (TField* F : FIndexList) {
      auto It = FFieldNoToPos.find(F->FieldNo());
      FIndexSlots.emplace_back(It == FFieldNoToPos.end() ? -1 : Integer(FOffsets[size_t(It->second)]), F->DataType());
    }
  }
  const Byte* Data1 = Item1->Data();
  const Byte* Data2 = Item2->Data();
  for (const auto& [Offset, Type] : FIndexSlots) {
    Integer R = 0;
    if (Offset >= 0 && Data1 && Data2) {
      const Byte* A = Data1 + Offset;
      const Byte* B = Data2 + Offset;
      const bool HasA = A[0] != 0, HasB = B[0] != 0;
      if (HasA && HasB) {
        R = CompareFields(A + 1, B + 1, Type, FCaseInsensitiveSort);
      } else if (HasA) {
        R = 1;
      } else if (HasB) {
        R = -1;
      }
    }
    if (FDescendingSort) R = -R;
    if (R != 0) return R;
  }
  Integer R = Compare3(Item1->ID(), Item2->ID());
  return FDescendingSort ? -R : R;
}

Integer TKxMemoryData::CompareFields(const void* Data1, const void* Data2, TFieldType FieldType,
                                     bool CaseInsensitive) {
  switch (FieldType) {
    case ftString:
    case ftFixedChar: {
      const char* A = static_cast<const char*>(Data1);
      const char* B = static_cast<const char*>(Data2);
      return Sign(CaseInsensitive ? AnsiStrIComp(A, B) : AnsiStrComp(A, B));
    }
    case ftWideString: {
      const String A = WideToUtf8(Data1), B = WideToUtf8(Data2);
      return Sign(CaseInsensitive ? AnsiCompareText(A, B) : AnsiCompareStr(A, B));
    }
    case ftSmallint: return Compare3(Load<SmallInt>(Data1), Load<SmallInt>(Data2));
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc: return Compare3(Load<Integer>(Data1), Load<Integer>(Data2));
    case ftLargeint: return Compare3(Load<Int64>(Data1), Load<Int64>(Data2));
    case ftWord: return Compare3(Load<Word>(Data1), Load<Word>(Data2));
    case ftBoolean: return Compare3(Load<SmallInt>(Data1) != 0, Load<SmallInt>(Data2) != 0);
    case ftFloat:
    case ftCurrency:
    case ftDateTime:  // NaN after all numbers, so that a sort meets a total order
      return Compare3(OrderedBits(Load<Double>(Data1)), OrderedBits(Load<Double>(Data2)));
    case ftBCD:
    case ftFMTBcd: return BcdCompare(Load<TBcd>(Data1), Load<TBcd>(Data2));
    case ftGuid: return Sign(StrIComp(static_cast<const char*>(Data1), static_cast<const char*>(Data2)));
    default: return 0;
  }
}

// ===========================================================================
// Locate and lookup
// ===========================================================================
namespace {

// A located field's key in the form its stored values take.
struct TKeyPart {
  TField* Field;
  std::uint32_t Pos;
  TFieldType Type;
  size_t Size;
  bool Null;
  String Text;   // ftString
  String Lower;  // ftString: the text without case (ASCII)
  Int64 Number;  // integer types
};

// Where a stored value stands against a key in the order of a sort on
// stored values (null first, texts by their characters without case,
// shorter first): -1 before the values that can match, 0 among them, 1
// after them. Every value that matches the key stands among them.
Integer KeyRank(const Byte* Slot, const TKeyPart& P, bool Partial) {
  if (P.Type != ftString) {
    if (P.Null) return Slot[0] ? 1 : 0;
    if (!Slot[0]) return -1;
    Int64 V;
    switch (P.Type) {
      case ftSmallint: V = Load<SmallInt>(Slot + 1); break;
      case ftWord: V = Load<Word>(Slot + 1); break;
      default: V = Load<Integer>(Slot + 1); break;
    }
    return Compare3(V, P.Number);
  }
  bool Has;
  const char* Chars;
  size_t Len;
  PackedText(Slot, Has, Chars, Len);
  // An empty text reads as null.
  if (P.Null) return Has && Len ? 1 : 0;
  // A null text matches an empty key, as an empty text does.
  if (!Has) return P.Lower.empty() ? 0 : -1;
  const size_t KeyLen = P.Lower.size();
  const size_t N = std::min(Len, KeyLen);
  for (size_t K = 0; K < N; ++K) {
    const unsigned char X = LowerAscii(static_cast<unsigned char>(Chars[K]));
    const unsigned char Y = static_cast<unsigned char>(P.Lower[K]);
    if (X != Y) return X < Y ? -1 : 1;
  }
  if (Len < KeyLen) return -1;
  return Partial || Len == KeyLen ? 0 : 1;
}

}  // namespace

bool TKxMemoryData::FindNative(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options,
                               Integer& Hit) {
  Hit = -1;
  // A descendant may keep its records in its own way: it gets the general search.
  if (typeid(*this) != typeid(TKxMemoryData) || Fields.empty()) return false;
  const bool Partial = Options.Contains(loPartialKey), IgnoreCase = Options.Contains(loCaseInsensitive);
  std::vector<TKeyPart> Parts;
  const bool OneElementArray = Fields.size() == 1 && VarIsArray(KeyValues) &&
                               VarArrayHighBound(KeyValues, 1) == VarArrayLowBound(KeyValues, 1);
  for (size_t I = 0; I < Fields.size(); ++I) {
    TField* F = Fields[I];
    if (F->FieldKind() != fkData || F->IsBlob()) return false;
    Variant Key;
    if (Fields.size() == 1) Key = OneElementArray ? KeyValues.GetElement({VarArrayLowBound(KeyValues, 1)}) : KeyValues;
    else Key = KeyValues.GetElement({VarArrayLowBound(KeyValues, 1) + Integer(I)});
    auto It = FFieldNoToPos.find(F->FieldNo());
    if (It == FFieldNoToPos.end()) return false;
    TKeyPart P{F, std::uint32_t(It->second), F->DataType(), size_t(std::max(F->Size(), 0)),
               VarIsNull(Key) || VarIsEmpty(Key), String(), String(), 0};
    switch (P.Type) {
      case ftString:
        if (!P.Null) {
          P.Text = VarToStr(Key);
          if (!IsAscii(P.Text)) {
            // Texts without case beyond ASCII follow the locale: the general way.
            if (IgnoreCase) return false;
          }
          P.Lower = P.Text;
          for (char& C : P.Lower) C = char(LowerAscii(static_cast<unsigned char>(C)));
        } else if (!VarIsNull(Key)) {
          // Unassigned compares as an empty text for strings.
          P.Null = false;
        }
        break;
      case ftInteger:
      case ftSmallint:
      case ftWord:
      case ftAutoInc:
        if (!P.Null) {
          if (!VarIsOrdinal(Key) || VarType(Key) == varBoolean) return false;
          P.Number = Key.AsInt64();
        }
        break;
      default:
        return false;
    }
    Parts.push_back(std::move(P));
  }
  const TRecordStore& S = *FStore;
  auto Matches = [&](const Byte* Data) {
    for (const TKeyPart& P : Parts) {
      const Byte* Slot = S.FieldAt(Data, P.Pos);
      if (P.Type == ftString) {
        bool Has;
        const char* Value;
        size_t Len;
        PackedText(Slot, Has, Value, Len);
        if (P.Null) {
          // An empty text reads as null.
          if (Has && Len) return false;
          continue;
        }
        // A null text compares as an empty one; a text never reaches past its field size.
        Len = Has ? std::min(Len, P.Size) : 0;
        if (Partial) Len = std::min(Len, P.Text.size());
        if (Len != P.Text.size()) return false;
        if (!IgnoreCase) {
          if (Len && std::memcmp(Value, P.Text.data(), Len) != 0) return false;
          continue;
        }
        const String Stored(Value, Len);
        if (!IsAscii(Stored)) {
          if (AnsiCompareText(Stored, P.Text) != 0) return false;
          continue;
        }
        for (size_t K = 0; K < Len; ++K)
          if (LowerAscii(static_cast<unsigned char>(Value[K])) != static_cast<unsigned char>(P.Lower[K])) return false;
        continue;
      }
      if (!Slot[0] || P.Null) {
        if (Slot[0] || !P.Null) return false;
        continue;
      }
      Int64 V;
      switch (P.Type) {
        case ftSmallint: V = Load<SmallInt>(Slot + 1); break;
        case ftWord: V = Load<Word>(Slot + 1); break;
        default: V = Load<Integer>(Slot + 1); break;
      }
      if (V != P.Number) return false;
    }
    return true;
  };
  const Integer Count = RecordsStored();
  if (Count == 0) return true;
  // The current record first, as the general way does.
  UpdateCursorPos();
  if (FRecordPos >= 0 && FRecordPos < Count && Matches(S.Record(S.Order[FRecordPos]))) {
    Hit = FRecordPos;
    return true;
  }
  // Sorted on a located field (the first sort field): the values that can
  // match stand together, found by halving; the first match among them is
  // the first in the list. Texts rank there by their ASCII characters.
  const TKeyPart* Ranked = nullptr;
  if (S.Sorted && !FIndexList.empty())
    for (const TKeyPart& P : Parts)
      if (P.Field == FIndexList[0] && (P.Type != ftString || IsAscii(P.Text))) Ranked = &P;
  if (Ranked) {
    const Integer Sign = FDescendingSort ? -1 : 1;
    auto Rank = [&](Integer I) {
      return Sign * KeyRank(S.FieldAt(S.Record(S.Order[I]), Ranked->Pos), *Ranked, Partial);
    };
    Integer Low = 0, High = Count;
    while (Low < High) {
      const Integer Mid = Low + (High - Low) / 2;
      if (Rank(Mid) < 0) Low = Mid + 1;
      else High = Mid;
    }
    for (Integer I = Low; I < Count && Rank(I) == 0; ++I)
      if (Matches(S.Record(S.Order[I]))) {
        Hit = I;
        break;
      }
    return true;
  }
  // Otherwise every record in the list's order; the records are asked for
  // some places ahead.
  constexpr Integer Ahead = 8;
  for (Integer I = 0; I < Count; ++I) {
    if (I + Ahead < Count) __builtin_prefetch(S.Record(S.Order[I + Ahead]));
    if (Matches(S.Record(S.Order[I]))) {
      Hit = I;
      break;
    }
  }
  return true;
}

bool TKxMemoryData::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  DoBeforeScroll();
  bool Found = false;
  Integer Hit = -1;
  // A filter decides which records may be found: the general way asks it.
  bool Native = !(Filtered() && GetOnFilterRecord());
  if (Native) {
    CheckBrowseMode();
    std::vector<TField*> Fields;
    GetFieldList(Fields, KeyFields);
    Native = FindNative(Fields, KeyValues, Options, Hit);
  }
  if (!Native) {
    Found = DataSetLocateThrough(this, KeyFields, KeyValues, Options);
  } else if (Hit >= 0) {
    if (Hit != FRecordPos) {
      FRecordPos = Hit;
      Resync({});
    }
    Found = true;
  }
  if (Found) {
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
  }
  return Found;
}

bool TKxMemoryData::RecordMatchesLookup(const std::vector<TField*>& Fields, const Variant& KeyValues) {
  const Integer Count = Integer(Fields.size());
  for (Integer I = 0; I < Count; ++I) {
    TField* F = Fields[size_t(I)];
    const Variant Key = KeyElement(KeyValues, Count, I);
    if (F->DataType() == ftString) {
      if (VarIsNull(Key)) {
        if (!F->IsNull()) return false;
      } else if (F->AsString() != VarToStr(Key)) {
        return false;
      }
    } else if (!SameValue(F->Value(), Key)) {
      return false;
    }
  }
  return true;
}

Variant TKxMemoryData::Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) {
  Variant Result = Null();
  CheckBrowseMode();
  if (IsEmpty()) return Result;
  std::vector<TField*> Fields;
  GetFieldList(Fields, KeyFields);
  // Stored key fields compare as an exact, case-sensitive Locate does,
  // over every stored record (also those the filter hides).
  Integer Hit = -1;
  const bool Native = FindNative(Fields, KeyValues, {}, Hit);
  if (Native ? Hit == FRecordPos && Hit >= 0 : RecordMatchesLookup(Fields, KeyValues))
    return GetFieldValue(ResultFields);
  if (Native && Hit < 0) return Result;
  TRecordBuffer Scratch = TempBuffer();
  const TDataSetState Saved = SetTempState(dsCalcFields);
  try {
    if (Native) {
      // Only the record found is read into the buffer and calculated.
      LoadRecord(SlotAt(Hit), Scratch);
      FCalcBuffer = Scratch;
      Result = GetFieldValue(ResultFields);
    } else {
      for (Integer I = 0; I < RecordsStored(); ++I) {
        LoadRecord(SlotAt(I), Scratch);
        FCalcBuffer = Scratch;
        if (RecordMatchesLookup(Fields, KeyValues)) {
          Result = GetFieldValue(ResultFields);
          break;
        }
      }
    }
  } catch (...) {
    RestoreState(Saved);
    throw;
  }
  RestoreState(Saved);
  return Result;
}

// ===========================================================================
// Loading and saving
// ===========================================================================
Integer TKxMemoryData::CopyFromDataSet() {
  if (!FSrcDataSet) return 0;
  const Integer Last = FieldDefs()->Count() - (FApplyMode != amNone ? 2 : 1);
  if (Last < 1) return 0;
  const bool WasOpen = FSrcDataSet->Active();
  if (!WasOpen) {
    try {
      FSrcDataSet->Open();
    } catch (const Exception&) {
      return 0;
    }
  }
  Integer Count = 0;
  if (!FSrcDataSet->IsEmpty()) {
    TDisableControls SourceControls(FSrcDataSet);
    TDisableControls OwnControls(this);
    FSaveLoadState = slsLoading;
    try {
      TField* Status = FApplyMode != amNone ? FindField(FStatusName) : nullptr;
      const Integer Top = std::min(Last, FieldCount() - 1);
      FSrcDataSet->First();
      while (!FSrcDataSet->Eof()) {
        Append();
        for (Integer I = 0; I <= Top; ++I) {
          TField* Own = Fields()->GetField(I);
          TField* Src = FSrcDataSet->FindField(Own->FieldName());
          if (!Src || Own == Status) continue;
          if (Src->IsNull()) Own->Clear();
          else Own->SetValue(Src->Value());
        }
        if (Status) Status->SetAsInteger(rsOriginal);
        Post();
        ++Count;
        FSrcDataSet->Next();
      }
    } catch (...) {
      if (dsEditModes.Contains(GetState())) Cancel();
      FSaveLoadState = slsNone;
      throw;
    }
    FSaveLoadState = slsNone;
  }
  if (!WasOpen && FDataSetClosed) FSrcDataSet->Close();
  return Count;
}

Integer TKxMemoryData::LoadFromDataSet(TDataSet* Source, Integer RecordCount, TLoadMode Mode,
                                       bool DisableAllControls) {
  if (!Source || Source == this) return 0;
  FSaveLoadState = slsLoading;
  const bool SourceActive = Source->Active();
  const TBookmark SourceMark = SourceActive ? Source->GetBookmark() : TBookmark();
  if (DisableAllControls) {
    Source->DisableControls();
    DisableControls();
  }
  const TBookmark OwnMark = GetActive() ? GetBookmark() : TBookmark();
  Integer Count = 0;
  auto Finish = [&] {
    FixReadOnlyFields(true);
    FDstAutoIncField = nullptr;
    FSrcAutoIncField = nullptr;
    try {
      if (GetActive()) {
        First();
        if (BookmarkValid(OwnMark)) GotoBookmark(OwnMark);
      }
    } catch (...) {
    }
    if (DisableAllControls) EnableControls();
    try {
      if (Source->Active() && !Source->IsEmpty() && Source->BookmarkValid(SourceMark)) Source->GotoBookmark(SourceMark);
      if (!SourceActive) Source->Close();
    } catch (...) {
    }
    if (DisableAllControls) Source->EnableControls();
    FSaveLoadState = slsNone;
  };
  try {
    TDataSet::SetFiltered(false);
    Source->Open();
    Source->CheckBrowseMode();
    Source->UpdateCursorPos();
    if (Mode == lmCopy) {
      Close();
      CopyStructure(Source, FAutoIncAsInteger);
    }
    FreeIndexList();
    if (!GetActive()) Open();
    else CheckBrowseMode();
    if (RecordCount <= 0) {
      Source->First();
      RecordCount = MaxInt;
    }
    FixReadOnlyFields(false);
    if (Mode == lmCopy) {
      for (TField* F : *Source->Fields())
        if (F->DataType() == ftAutoInc) {
          FSrcAutoIncField = F;
          break;
        }
    }
    // The current record is copied even when the source stands on its last
    // record, where Eof is already set.
    while (!Source->IsEmpty() && Count < RecordCount) {
      Append();
      try {
        AssignRecord(Source, this, true);
        if (FDstAutoIncField && FSrcAutoIncField && !FSrcAutoIncField->IsNull() &&
            FSrcAutoIncField->AsInteger() > FAutoInc)
          FAutoInc = FSrcAutoIncField->AsInteger();
        Post();
      } catch (...) {
        if (dsEditModes.Contains(GetState())) Cancel();
        throw;
      }
      ++Count;
      Source->Next();
      if (Source->Eof()) break;
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
  return Count;
}

Integer TKxMemoryData::SaveToDataSet(TDataSet* Dest, Integer RecordCount, bool DisableAllControls) {
  if (!Dest || Dest == this) return 0;
  CheckBrowseMode();
  UpdateCursorPos();
  if (DisableAllControls) {
    DisableControls();
    Dest->DisableControls();
  }
  FSaveLoadState = slsSaving;
  const TBookmark OwnMark = GetBookmark();
  const TBookmark DestMark = Dest->Active() ? Dest->GetBookmark() : TBookmark();
  Integer Count = 0;
  auto Finish = [&] {
    try {
      if (Dest->Active()) {
        Dest->First();
        if (Dest->BookmarkValid(DestMark)) Dest->GotoBookmark(DestMark);
      }
      if (BookmarkValid(OwnMark)) GotoBookmark(OwnMark);
    } catch (...) {
    }
    if (DisableAllControls) {
      EnableControls();
      Dest->EnableControls();
    }
    FSaveLoadState = slsNone;
  };
  try {
    if (Dest->Active()) Dest->CheckBrowseMode();
    else Dest->Open();
    if (RecordCount <= 0) {
      First();
      RecordCount = MaxInt;
    }
    while (!IsEmpty() && Count < RecordCount) {
      Dest->Append();
      try {
        AssignRecord(this, Dest, true);
        Dest->Post();
      } catch (...) {
        if (dsEditModes.Contains(Dest->State())) Dest->Cancel();
        throw;
      }
      ++Count;
      Next();
      if (Eof()) break;
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
  return Count;
}

// ===========================================================================
// Change tracking
// ===========================================================================
Variant TKxMemoryData::GetValues(const String& FieldNames) {
  const String Names = FieldNames.empty() ? FKeyFieldNames : FieldNames;
  if (Names.empty()) return Null();
  std::vector<TField*> Fields;
  GetFieldList(Fields, Names);
  Variant Result = VarArrayCreate({0, Integer(Fields.size()) - 1}, varVariant);
  for (size_t I = 0; I < Fields.size(); ++I) Result.PutElement({Integer(I)}, Fields[I]->Value());
  return Result;
}

Integer TKxMemoryData::FindDeleted(const Variant& KeyValues) {
  if (VarIsNull(KeyValues) || VarIsEmpty(KeyValues)) return -1;
  const bool IsArray = VarIsArray(KeyValues);
  const Integer Low = IsArray ? VarArrayLowBound(KeyValues, 1) : 0;
  const Integer Count = IsArray ? VarArrayHighBound(KeyValues, 1) - Low + 1 : 1;
  for (size_t I = 0; I < FDeletedValues.size(); ++I) {
    const Variant& Entry = FDeletedValues[I];
    const bool EntryArray = VarIsArray(Entry);
    const Integer EntryLow = EntryArray ? VarArrayLowBound(Entry, 1) : 0;
    const Integer EntryCount = EntryArray ? VarArrayHighBound(Entry, 1) - EntryLow + 1 : 1;
    if (EntryCount != Count) continue;
    bool Equal = true;
    for (Integer K = 0; K < Count && Equal; ++K) {
      const Variant A = EntryArray ? Entry.GetElement({EntryLow + K}) : Entry;
      const Variant B = IsArray ? KeyValues.GetElement({Low + K}) : KeyValues;
      Equal = SameValue(A, B);
    }
    if (Equal) return Integer(I);
  }
  return -1;
}

bool TKxMemoryData::IsDeleted(Integer& Index) {
  Index = FindDeleted(GetValues(FKeyFieldNames));
  return Index >= 0;
}

bool TKxMemoryData::IsInserted() {
  TField* F = FindField(FStatusName);
  return F && !F->IsNull() && F->AsInteger() == rsInserted;
}

bool TKxMemoryData::IsUpdated() {
  TField* F = FindField(FStatusName);
  return F && !F->IsNull() && F->AsInteger() == rsUpdated;
}

bool TKxMemoryData::IsOriginal() {
  TField* F = FindField(FStatusName);
  return F && (F->IsNull() || F->AsInteger() == rsOriginal);
}

void TKxMemoryData::DoBeforeApply() {
  if (FBeforeApply) FBeforeApply(this);
}

void TKxMemoryData::DoAfterApply() {
  if (FAfterApply) FAfterApply(this);
}

void TKxMemoryData::DoBeforeApplyRecord(TDataSet* ADataSet, TRecordStatus RS, bool Found) {
  if (FBeforeApplyRecord) FBeforeApplyRecord(ADataSet, RS, Found);
}

void TKxMemoryData::DoAfterApplyRecord(TDataSet* ADataSet, TRecordStatus RS, bool Apply) {
  if (FAfterApplyRecord) FAfterApplyRecord(ADataSet, RS, Apply);
}

bool TKxMemoryData::WriteToSource(TDataSet* Source, bool Insert) {
  try {
    if (Insert) Source->Append();
    else Source->Edit();
    // A record is written whole or not at all: a field that cannot be
    // written fails the record instead of posting it incomplete.
    for (TField* F : *Fields()) {
      if (F->FieldKind() != fkData || F->FieldName() == FStatusName) continue;
      TField* S = Source->FindField(F->FieldName());
      if (!S) continue;
      if (F->IsNull()) S->Clear();
      else S->SetValue(F->Value());
    }
    Source->Post();
    return true;
  } catch (const Exception&) {
    if (dsEditModes.Contains(Source->State())) {
      try {
        Source->Cancel();
      } catch (...) {
      }
    }
    if (FExactApply) DatabaseError(Insert ? RsEInsertError : RsEUpdateError, this);
    return false;
  }
}

Integer TKxMemoryData::ApplyTheChanges() {
  TDataSet* Source = FSrcDataSet;
  TDisableControls SourceControls(Source);
  TDisableControls OwnControls(this);
  const Integer SavedRecNo = GetRecNo();
  FSaveLoadState = slsSaving;
  Integer Applied = 0;
  std::vector<size_t> AppliedDeletes;
  auto Finish = [&] {
    for (auto It = AppliedDeletes.rbegin(); It != AppliedDeletes.rend(); ++It)
      FDeletedValues.erase(FDeletedValues.begin() + std::ptrdiff_t(*It));
    FSaveLoadState = slsNone;
    try {
      if (SavedRecNo >= 1 && SavedRecNo <= RecordsStored()) SetRecNo(SavedRecNo);
      else First();
    } catch (...) {
    }
  };
  try {
    First();
    while (!Eof()) {
      const Integer Status = StatusOf(ActiveBuffer());
      if (Status != rsOriginal) {
        const Variant Keys = GetValues(FKeyFieldNames);
        const bool Found = Source->Locate(FKeyFieldNames, Keys, {});
        DoBeforeApplyRecord(Source, TRecordStatus(Status), Found);
        bool Done = false;
        if (Status == rsInserted) {
          if (!Found) Done = WriteToSource(Source, true);
          else if (FApplyMode == amMerge) Done = WriteToSource(Source, false);
          else if (FExactApply) DatabaseError(RsERecordDuplicate, this);
        } else if (Status == rsUpdated) {
          if (Found) Done = WriteToSource(Source, false);
          else if (FApplyMode == amMerge) Done = WriteToSource(Source, true);
          else if (FExactApply) DatabaseError(RsERecordInexistent, this);
        }
        if (Done) {
          // An applied change is no longer pending, whatever happens to the rest.
          UpdateCursorPos();
          SetStoredStatus(SlotAt(FRecordPos), rsOriginal);
          --FRowsChanged;
          ++Applied;
        }
        DoAfterApplyRecord(Source, TRecordStatus(Status), Done);
      }
      Next();
    }
    if (FApplyMode == amMerge) {
      for (size_t I = 0; I < FDeletedValues.size(); ++I) {
        const bool Found = Source->Locate(FKeyFieldNames, FDeletedValues[I], {});
        DoBeforeApplyRecord(Source, rsDeleted, Found);
        bool Done = false;
        if (!Found) {
          if (FExactApply) DatabaseError(RsERecordInexistent, this);
          Done = true;
        } else {
          try {
            Source->Delete();
            Done = true;
          } catch (const Exception&) {
            if (FExactApply) DatabaseError(RsEDeleteError, this);
          }
        }
        if (Done) {
          AppliedDeletes.push_back(I);
          --FRowsChanged;
          ++Applied;
        }
        DoAfterApplyRecord(Source, rsDeleted, Done);
      }
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
  return Applied;
}

bool TKxMemoryData::ApplyChanges() {
  if (!FSrcDataSet || FApplyMode == amNone || FKeyFieldNames.empty() || FieldDefs()->Count() - 2 < 1) return false;
  const bool SourceWasOpen = FSrcDataSet->Active();
  if (!SourceWasOpen) {
    try {
      FSrcDataSet->Open();
    } catch (const Exception&) {
      return false;
    }
  }
  CheckBrowseMode();
  DoBeforeApply();
  FSaveLoadState = slsSaving;
  bool Result;
  if (FRowsChanged == 0 || (IsEmpty() && FDeletedValues.empty())) {
    FRowsAffected = 0;
    Result = FRowsChanged == 0;
  } else {
    try {
      FRowsAffected = ApplyTheChanges();
    } catch (...) {
      FSaveLoadState = slsNone;
      FRowsAffected = 0;
      throw;
    }
    // Success only when nothing is left pending.
    Result = FRowsChanged == 0;
  }
  FSaveLoadState = slsNone;
  if (Result) ClearChanges();
  DoAfterApply();
  FRowsAffected = 0;
  if (Result) FRowsChanged = 0;
  if (SourceWasOpen && FDataSetClosed && FSrcDataSet->Active()) FSrcDataSet->Close();
  return Result;
}

void TKxMemoryData::ClearChanges() {
  FDeletedValues.clear();
  FRowsChanged = 0;
  EmptyTable();
  if (!FLoadRecords) return;
  FRowsOriginal = CopyFromDataSet();
  if (FRowsOriginal <= 0) return;
  if (!FKeyFieldNames.empty()) SortOnFields(FKeyFieldNames, true, false);
  if (FApplyMode == amAppend) Last();
  else First();
}

void TKxMemoryData::CancelChanges() {
  if (GetActive()) CheckBrowseMode();
  if (FSrcDataSet && FApplyMode != amNone && !FKeyFieldNames.empty()) {
    ClearChanges();
    FRowsChanged = 0;
    FRowsAffected = 0;
  }
}

}  // namespace kx
