// The memory dataset's operations on the record list as a whole: sorting,
// locating and looking up, loading from and saving to other datasets, and
// applying the tracked changes to the source dataset.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "KxDBUtils.h"
#include "KxMemoryDataset.h"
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

bool IsAscii(const char* S) {
  for (; *S; ++S)
    if (static_cast<unsigned char>(*S) >= 0x80) return false;
  return true;
}

unsigned char LowerAscii(unsigned char C) { return C >= 'A' && C <= 'Z' ? C + 32 : C; }

// The collation of AnsiCompareStr / AnsiCompareText for ASCII texts, without
// building strings: letters compare without case first; with case, a lower
// case letter then comes before the upper case one at the first place they
// differ in case.
Integer CompareAsciiCollated(const char* A, const char* B, bool CaseInsensitive) {
  size_t I = 0;
  for (;; ++I) {
    const unsigned char X = LowerAscii(A[I]), Y = LowerAscii(B[I]);
    if (X != Y) return X < Y ? -1 : 1;
    if (!X) break;
  }
  if (CaseInsensitive) return 0;
  for (I = 0; A[I]; ++I) {
    const bool UA = A[I] >= 'A' && A[I] <= 'Z', UB = B[I] >= 'A' && B[I] <= 'Z';
    if (UA != UB) return UA ? 1 : -1;
  }
  return 0;
}

// Types whose data-block values compare natively exactly as CompareFields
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

Integer CompareNative(const Byte* A, const Byte* B, TFieldType T, bool CaseInsensitive) {
  switch (T) {
    case ftString:
    case ftFixedChar:
      return CompareAsciiCollated(reinterpret_cast<const char*>(A), reinterpret_cast<const char*>(B), CaseInsensitive);
    case ftSmallint: return Compare3(Load<SmallInt>(A), Load<SmallInt>(B));
    case ftInteger: case ftDate: case ftTime: case ftAutoInc: return Compare3(Load<Integer>(A), Load<Integer>(B));
    case ftLargeint: return Compare3(Load<Int64>(A), Load<Int64>(B));
    case ftWord: return Compare3(Load<Word>(A), Load<Word>(B));
    case ftBoolean: return Compare3(Load<SmallInt>(A) != 0, Load<SmallInt>(B) != 0);
    default: return Compare3(Load<Double>(A), Load<Double>(B));
  }
}

String WideToUtf8(const void* P) {
  const Word Bytes = Load<Word>(P);
  WideString W(Bytes / 2, u'\0');
  std::memcpy(W.data(), static_cast<const Byte*>(P) + 2, size_t(Bytes / 2) * 2);
  String Out;
  for (size_t I = 0; I < W.size(); ++I) {
    uint32_t C = W[I];
    if (C >= 0xD800 && C < 0xDC00 && I + 1 < W.size() && W[I + 1] >= 0xDC00 && W[I + 1] < 0xE000)
      C = 0x10000 + ((C - 0xD800) << 10) + (W[++I] - 0xDC00);
    if (C < 0x80) {
      Out += char(C);
    } else if (C < 0x800) {
      Out += char(0xC0 | (C >> 6));
      Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
      Out += char(0xE0 | (C >> 12));
      Out += char(0x80 | ((C >> 6) & 0x3F));
      Out += char(0x80 | (C & 0x3F));
    } else {
      Out += char(0xF0 | (C >> 18));
      Out += char(0x80 | ((C >> 12) & 0x3F));
      Out += char(0x80 | ((C >> 6) & 0x3F));
      Out += char(0x80 | (C & 0x3F));
    }
  }
  return Out;
}

bool NoValue(const Variant& V) { return VarIsNull(V) || VarIsEmpty(V); }

bool SameValue(const Variant& A, const Variant& B) {
  if (NoValue(A) || NoValue(B)) return NoValue(A) && NoValue(B);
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
  if (!GetActive() || FRecords.Count() == 0) return;
  CheckBrowseMode();
  const TBookmark Mark = GetBookmark();
  // Where each sort field sits in a data block, looked up once.
  FIndexSlots.clear();
  for (TField* F : FIndexList) {
    auto It = FFieldNoToPos.find(F->FieldNo());
    FIndexSlots.emplace_back(It == FFieldNoToPos.end() ? -1 : Integer(FOffsets[size_t(It->second)]), F->DataType());
  }
  if (!SortNative()) {
    void** Items = FRecords.List();
    // The comparison ends on the record IDs, so the order is total.
    std::sort(Items, Items + FRecords.Count(), [this](void* A, void* B) {
      return CompareRecords(static_cast<TKxMemoryRecord*>(A), static_cast<TKxMemoryRecord*>(B)) < 0;
    });
  }
  CursorPosChanged();
  if (BookmarkValid(Mark)) {
    GotoBookmark(Mark);
  } else {
    FRecordPos = -1;
    First();
  }
}

bool TKxMemoryData::SortNative() {
  // A descendant may compare in its own way: it gets the general sort.
  if (typeid(*this) != typeid(TKxMemoryData)) return false;
  const Integer N = FRecords.Count();
  for (const auto& [Offset, Type] : FIndexSlots) {
    if (Offset < 0) continue;
    if (!IsNativeSortType(Type)) return false;
    if (Type != ftString && Type != ftFixedChar) continue;
    for (Integer I = 0; I < N; ++I) {
      const Byte* Slot = GetMemoryRecord(I)->Data() + Offset;
      if (Slot[0] && !IsAscii(reinterpret_cast<const char*>(Slot + 1))) return false;
    }
  }
  // Each key carries its first field in a form that compares as two
  // unsigned numbers, so that most comparisons need not reach the record:
  // 0 for null; else a marker bit before a text's first 13 characters
  // without case (7 bits each: the texts are ASCII here), or before a
  // number mapped so that its order is kept. The record is named by its
  // position in the list, which stays as it is until the keys are sorted:
  // a key is 16 bytes, a large part of the peak memory of a sort.
  const TFieldType FirstType = FIndexSlots.empty() ? ftUnknown : FIndexSlots[0].second;
  const Integer FirstOffset = FIndexSlots.empty() ? -1 : FIndexSlots[0].first;
  const bool TextPrefix = FirstOffset >= 0 && (FirstType == ftString || FirstType == ftFixedChar);
  const bool UsePrefix = FirstOffset >= 0 && IsNativeSortType(FirstType);
  struct TKey {
    UInt64 Prefix;
    std::uint32_t Prefix2;
    std::uint32_t Index;
  };
  static_assert(sizeof(TKey) == 16);
  constexpr UInt64 Marker = UInt64(1) << 63;
  void** Items = FRecords.List();
  std::vector<TKey> Keys(static_cast<size_t>(N));
  for (Integer I = 0; I < N; ++I) {
    const TKxMemoryRecord* Rec = static_cast<TKxMemoryRecord*>(Items[I]);
    UInt64 Prefix = 0;
    std::uint32_t Prefix2 = 0;
    if (UsePrefix && !TextPrefix) {
      const Byte* Slot = Rec->FData + FirstOffset;
      if (Slot[0]) {
        const Byte* V = Slot + 1;
        UInt64 Mapped;
        switch (FirstType) {
          case ftSmallint: Mapped = UInt64(Int64(Load<SmallInt>(V))) ^ Marker; break;
          case ftWord: Mapped = Load<Word>(V); break;
          case ftBoolean: Mapped = Load<SmallInt>(V) != 0; break;
          case ftLargeint: Mapped = UInt64(Load<Int64>(V)) ^ Marker; break;
          case ftFloat: case ftCurrency: case ftDateTime: {
            Double D = Load<Double>(V);
            if (D != D) return false;  // NaN has no place in an order
            if (D == 0) D = 0;         // -0 and 0 are equal
            UInt64 Bits;
            std::memcpy(&Bits, &D, sizeof Bits);
            Mapped = Bits & Marker ? ~Bits : Bits | Marker;
            break;
          }
          default: Mapped = UInt64(Int64(Load<Integer>(V))) ^ Marker; break;
        }
        Prefix = Marker | (Mapped >> 1);
        Prefix2 = std::uint32_t(Mapped & 1);
      }
    } else if (UsePrefix) {
      const Byte* Slot = Rec->FData + FirstOffset;
      if (Slot[0]) {
        Prefix = Marker;
        const unsigned char* Text = Slot + 1;
        int K = 0;
        for (; K < 9 && Text[K]; ++K) Prefix |= UInt64(LowerAscii(Text[K])) << (7 * (8 - K));
        if (K == 9)
          for (int J = 0; J < 4 && Text[K + J]; ++J) Prefix2 |= std::uint32_t(LowerAscii(Text[K + J])) << (7 * (3 - J) + 4);
      }
    }
    Keys[size_t(I)] = {Prefix, Prefix2, std::uint32_t(I)};
  }
  const bool Descending = FDescendingSort, IgnoreCase = FCaseInsensitiveSort;
  std::sort(Keys.begin(), Keys.end(), [&](const TKey& X, const TKey& Y) {
    if (X.Prefix != Y.Prefix) return Descending ? X.Prefix > Y.Prefix : X.Prefix < Y.Prefix;
    if (X.Prefix2 != Y.Prefix2) return Descending ? X.Prefix2 > Y.Prefix2 : X.Prefix2 < Y.Prefix2;
    const TKxMemoryRecord* RX = static_cast<TKxMemoryRecord*>(Items[X.Index]);
    const TKxMemoryRecord* RY = static_cast<TKxMemoryRecord*>(Items[Y.Index]);
    for (const auto& [Offset, Type] : FIndexSlots) {
      if (Offset < 0) continue;
      const Byte* A = RX->FData + Offset;
      const Byte* B = RY->FData + Offset;
      Integer R;
      if (A[0] && B[0]) R = CompareNative(A + 1, B + 1, Type, IgnoreCase);
      else R = A[0] ? 1 : (B[0] ? -1 : 0);
      if (R != 0) return Descending ? R > 0 : R < 0;
    }
    return Descending ? RX->FID > RY->FID : RX->FID < RY->FID;
  });
  // The new order is gathered in the keys themselves (a record's address
  // in place of its prefix), as a second list would raise the peak again.
  for (TKey& K : Keys) K.Prefix = reinterpret_cast<UInt64>(Items[K.Index]);
  for (Integer I = 0; I < N; ++I) Items[I] = reinterpret_cast<void*>(Keys[size_t(I)].Prefix);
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
  for (const auto& [Offset, Type] : FIndexSlots) {
    Integer R = 0;
    if (Offset >= 0) {
      const Byte* A = Item1->Data() + Offset;
      const Byte* B = Item2->Data() + Offset;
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
    case ftDateTime: return Compare3(Load<Double>(Data1), Load<Double>(Data2));
    case ftBCD:
    case ftFMTBcd: return BcdCompare(Load<TBcd>(Data1), Load<TBcd>(Data2));
    case ftGuid: return Sign(StrIComp(static_cast<const char*>(Data1), static_cast<const char*>(Data2)));
    default: return 0;
  }
}

// ===========================================================================
// Locate and lookup
// ===========================================================================
bool TKxMemoryData::LocateNative(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options,
                                 bool& Found) {
  Found = false;
  // A filter decides which records may be found: the general way asks it.
  if (typeid(*this) != typeid(TKxMemoryData) || (Filtered() && GetOnFilterRecord())) return false;
  CheckBrowseMode();
  std::vector<TField*> Fields;
  GetFieldList(Fields, KeyFields);
  if (Fields.empty()) return false;
  // The key of each field in native form.
  struct TKeyPart {
    Integer Offset;
    TFieldType Type;
    Integer Size;
    bool Null;
    String Text;
    Int64 Number;
  };
  std::vector<TKeyPart> Parts;
  const bool OneElementArray = Fields.size() == 1 && VarIsArray(KeyValues) &&
                               VarArrayHighBound(KeyValues, 1) == VarArrayLowBound(KeyValues, 1);
  for (size_t I = 0; I < Fields.size(); ++I) {
    TField* F = Fields[I];
    if (F->FieldKind() != fkData) return false;
    Variant Key;
    if (Fields.size() == 1) Key = OneElementArray ? KeyValues.GetElement({VarArrayLowBound(KeyValues, 1)}) : KeyValues;
    else Key = KeyValues.GetElement({VarArrayLowBound(KeyValues, 1) + Integer(I)});
    auto It = FFieldNoToPos.find(F->FieldNo());
    if (It == FFieldNoToPos.end() || F->IsBlob()) return false;
    TKeyPart P{Integer(FOffsets[size_t(It->second)]), F->DataType(), F->Size(), VarIsNull(Key) || VarIsEmpty(Key),
               String(), 0};
    switch (P.Type) {
      case ftString:
        if (!P.Null) {
          P.Text = VarToStr(Key);
          if (Options.Contains(loCaseInsensitive) && !IsAscii(P.Text.c_str())) return false;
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
  const bool Partial = Options.Contains(loPartialKey), IgnoreCase = Options.Contains(loCaseInsensitive);
  auto Matches = [&](const Byte* Data) {
    for (const TKeyPart& P : Parts) {
      const Byte* Slot = Data + P.Offset;
      if (P.Type == ftString) {
        if (P.Null) {
          if (Slot[0]) return false;
          continue;
        }
        const char* Value = Slot[0] ? reinterpret_cast<const char*>(Slot + 1) : "";
        size_t Len = strnlen(Value, size_t(std::max(P.Size, 0)));
        if (Partial) Len = std::min(Len, P.Text.size());
        if (Len != P.Text.size()) return false;
        if (!IgnoreCase) {
          if (std::memcmp(Value, P.Text.data(), Len) != 0) return false;
          continue;
        }
        if (!IsAscii(String(Value, Len).c_str())) {
          if (AnsiCompareText(String(Value, Len), P.Text) != 0) return false;
          continue;
        }
        for (size_t K = 0; K < Len; ++K)
          if (LowerAscii(static_cast<unsigned char>(Value[K])) != LowerAscii(static_cast<unsigned char>(P.Text[K])))
            return false;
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
  if (IsEmpty()) return true;
  // The current record first, as the general way does; then from the top.
  UpdateCursorPos();
  const Integer Count = FRecords.Count();
  Integer Hit = -1;
  if (FRecordPos >= 0 && FRecordPos < Count && Matches(GetMemoryRecord(FRecordPos)->Data())) {
    Hit = FRecordPos;
  } else {
    for (Integer I = 0; I < Count && Hit < 0; ++I)
      if (Matches(GetMemoryRecord(I)->Data())) Hit = I;
  }
  if (Hit < 0) return true;
  FRecordPos = Hit;
  Resync({});
  Found = true;
  return true;
}

bool TKxMemoryData::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  DoBeforeScroll();
  bool Found = false;
  if (!LocateNative(KeyFields, KeyValues, Options, Found))
    Found = DataSetLocateThrough(this, KeyFields, KeyValues, Options);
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
  if (RecordMatchesLookup(Fields, KeyValues)) return GetFieldValue(ResultFields);
  // Every stored record is examined, also those the filter hides.
  TRecordBuffer Scratch = TempBuffer();
  const TDataSetState Saved = SetTempState(dsCalcFields);
  try {
    for (Integer I = 0; I < FRecords.Count(); ++I) {
      RecordToBuffer(GetMemoryRecord(I), Scratch);
      FCalcBuffer = Scratch;
      if (RecordMatchesLookup(Fields, KeyValues)) {
        Result = GetFieldValue(ResultFields);
        break;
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
      if (SavedRecNo >= 1 && SavedRecNo <= FRecords.Count()) SetRecNo(SavedRecNo);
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
          SetStatusInData(GetMemoryRecord(FRecordPos)->Data(), rsOriginal);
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
