// The data layer: data objects that read and write the value behind a row.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "KxInspector.h"
#include "KxInspectorConst.h"
#include "KxInspector.internal.h"
#include "PublishedTables.h"
#include "SysConst.h"
#include "SysUtils.h"
#include "Variants.h"

namespace kx {

VCL_CLASS_EX(TKxCustomInspectorData, TPersistent, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorVarData, TKxCustomInspectorData, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorPropData, TKxCustomInspectorData, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorSetMemberData, TKxCustomInspectorData, nullptr, (void)0)

namespace {
bool IsKindOf(PTypeInfo T, TTypeKinds Kinds) { return T && Kinds.Contains(T->Kind); }

const TTypeKinds DataOrdinalKinds{tkInteger, tkChar, tkEnumeration, tkSet, tkWChar};
const TTypeKinds WritableOrdinalKinds{tkInteger, tkChar, tkEnumeration, tkWChar};

// Widens a raw ordinal by the type's width and signedness.
Int64 Widen(PTypeInfo T, Int64 Raw) {
  switch (T->OrdType) {
    case otSByte: return int8_t(Raw);
    case otUByte: return uint8_t(Raw);
    case otSWord: return int16_t(Raw);
    case otUWord: return uint16_t(Raw);
    case otSLong: return int32_t(Raw);
    case otULong: return uint32_t(Raw);
  }
  return Raw;
}

// Bytes of the buffer a set value travels in.
constexpr Integer SetBufferBytes = 32;

[[noreturn]] void OutOfRange(Int64 Min, Int64 Max) { throw ERangeError(Format(SOutOfRange, {Min, Max})); }

// Refuses an ordinal outside the type's bounds (taken unsigned for unsigned
// 32-bit types, whose maximum does not fit a signed comparison of the raw
// value otherwise).
void CheckOrdinalRange(PTypeInfo T, Int64 Value) {
  if (T->Kind == tkInt64 || T->OrdType != otULong) {
    if (Value < T->MinValue || Value > T->MaxValue) OutOfRange(T->MinValue, T->MaxValue);
    return;
  }
  if (Value < 0 || uint64_t(Value) < uint64_t(T->MinValue) || uint64_t(Value) > uint64_t(T->MaxValue))
    OutOfRange(T->MinValue, T->MaxValue);
}

Integer OrdinalSize(PTypeInfo T) {
  switch (T->OrdType) {
    case otSByte: case otUByte: return 1;
    case otSWord: case otUWord: return 2;
    default: return 4;
  }
}

// The range error of an amount: the bounds as the user types amounts.
[[noreturn]] void CurrencyOutOfRange() {
  String Msg = SOutOfRange;
  for (const char* Bound : {"-922337203685477.5808", "922337203685477.5807"})
    if (size_t At = Msg.find("%d"); At != String::npos) Msg.replace(At, 2, Bound);
  throw ERangeError(Msg);
}

Int64 CurrencyFromFloat(Extended Value) {
  long double Scaled = std::nearbyintl(Value * 10000.0L);  // ties to even
  if (!(Scaled >= -9223372036854775808.0L && Scaled < 9223372036854775808.0L)) CurrencyOutOfRange();
  return Int64(Scaled);
}

// A published set value whose bits all stand for members of its type (bit n
// for the member with ordinal n); a stray bit would store a non-member.
uint64_t CheckedSetBits(PTypeInfo T, uint64_t Bits) {
  PTypeInfo C = T->CompType;
  Int64 Min = C ? std::max<Int64>(C->MinValue, 0) : 0, Max = C ? std::min<Int64>(C->MaxValue, 63) : 63;
  uint64_t Allowed = 0;
  for (Int64 N = Min; N <= Max; ++N) Allowed |= uint64_t(1) << N;
  if (Bits & ~Allowed) OutOfRange(Min, Max);
  return Bits;
}

void CheckShortStringLength(PTypeInfo T, const String& Value) {
  if (Value.size() > T->MaxLength) throw EKxInspectorData(RsEKxInspDataStrTooLong);
}

// The accessors of a property cast the instance to the class declaring it: a
// property of another class would read and write foreign memory.
void CheckPropOwner(TObject* Instance, PPropInfo Prop) {
  if (Instance && Prop->Owner && !Instance->InheritsFrom(Prop->Owner))
    throw EKxInspectorData(Format(RsEKxInspDataForeignProp, {Prop->Name, Instance->ClassName()}));
}

}  // namespace

// Components under inspection tell the data objects that show them when
// they go; other objects cannot be followed.
class TKxInspInstanceWatch : public TComponent {
 public:
  TKxInspInstanceWatch() : TComponent(nullptr) {}
  static void Follow(TComponent* C, TKxInspectorPropData* Data, bool On) {
    if (!C) return;
    if (On) {
      if (!FWatch) FWatch = new TKxInspInstanceWatch;
      TWatchList& List = FWatch->ListOf(C);
      // A list being told of its component's end is still followed.
      if (List.Live == 0 && !List.Telling) {
        C->FreeNotification(FWatch);
        List.Seq = ++FWatch->FSeq;
      }
      // Holes a teardown left in a list that stayed.
      if (!List.Telling && List.Slots.size() > 2 * List.Live + 16) List.Pack();
      Data->FWatchAt = uint32_t(List.Slots.size());
      List.Slots.push_back(Data);
      ++List.Live;
      return;
    }
    if (!FWatch) return;
    // The rows of one component go one after another: its list is kept
    // at hand between calls.
    TWatchList* ListAt = FWatch->FLastKey == C ? FWatch->FLastList : nullptr;
    if (!ListAt) {
      auto Found = FWatch->FData.find(C);
      if (Found == FWatch->FData.end()) return;
      ListAt = &Found->second;
      FWatch->FLastKey = C;
      FWatch->FLastList = ListAt;
    }
    // Each object knows its place in the list: it leaves a hole there, so
    // that rows going in any order (a sorted list goes by name) cost no
    // search. Holes at the end go at once, the others when they outnumber
    // the objects.
    TWatchList& List = *ListAt;
    const size_t At = Data->FWatchAt;
    if (At >= List.Slots.size() || List.Slots[At] != Data) return;
    List.Slots[At] = nullptr;
    --List.Live;
    // The list is being told of its component's end: the objects still to
    // be told keep their places, and the list goes when all are told.
    if (List.Telling) return;
    // In a teardown (a clear of the rows of many components) lists mostly
    // empty whole: the holes stay until the list goes, or is next added to.
    const bool Teardown = DataRegister()->InTeardown();
    if (!Teardown)
      while (!List.Slots.empty() && !List.Slots.back()) List.Slots.pop_back();
    if (List.Live == 0) {
      const uint64_t Seq = List.Seq;
      FWatch->Forget(C);
      // In a teardown (a clear of the rows of many components) the
      // component leaves the watch's notification list at its end, with
      // the others: removing each alone searches that list every time.
      if (Teardown)
        FWatch->FUnfollowed.emplace_back(Seq, C);
      else
        FWatch->RemoveFreeNotification(C);
    } else if (!Teardown && List.Slots.size() > 2 * List.Live + 16) {
      List.Pack();
    }
    if (FWatch->FData.empty()) {
      FWatch->DropUnfollowed();
      delete FWatch;
      FWatch = nullptr;
    }
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (!FUnfollowed.empty()) std::erase_if(FUnfollowed, [AComponent](const auto& U) { return U.second == AComponent; });
    auto Found = FData.find(AComponent);
    if (Found == FData.end()) return;
    // Told in place, in the order they came: what an object does when told
    // (an editor leaving, its handlers) may free objects still to be told,
    // which then leave their places empty, or make new ones, which are told
    // too. The list stays (a node's value: it stays put) until all are told.
    TWatchList& List = Found->second;
    List.Telling = true;
    for (size_t I = 0; I < List.Slots.size(); ++I) {
      TKxInspectorPropData* D = List.Slots[I];
      if (!D) continue;
      List.Slots[I] = nullptr;
      --List.Live;
      D->InstanceFreed();
    }
    Forget(AComponent);
    if (FData.empty() && FWatch == this) {
      FWatch = nullptr;
      // Released after the notifying component is done with its list.
      FPendingDelete.reset(this);
    }
  }

 private:
  // The data objects showing one component, in the order they came; an
  // object gone leaves a hole (null) until the holes are packed.
  struct TWatchList {
    std::vector<TKxInspectorPropData*> Slots;
    size_t Live = 0;
    uint64_t Seq = 0;  // when its component was last put on the notification list
    bool Telling = false;  // its component is going and telling it now
    void Pack() {
      size_t To = 0;
      for (TKxInspectorPropData* D : Slots)
        if (D) {
          D->FWatchAt = uint32_t(To);
          Slots[To++] = D;
        }
      Slots.resize(To);
    }
  };
  using TWatchMap = std::unordered_map<TComponent*, TWatchList>;
  // Lists of components that went, with the room of their slots, kept for
  // the next components followed: clearing the rows of many components would
  // otherwise free a list per component amid the rows' own frees, and the
  // allocator sorts through everything freed so far at each of those.
  // The room kept is bounded as a whole (slots of all spares together), so
  // that lists of components followed by many objects do not pile up.
  static constexpr size_t MaxSpareLists = 4096, MaxSpareSlots = size_t(1) << 14, MaxSpareRoom = size_t(1) << 18;
  static std::vector<TWatchMap::node_type>& SpareLists() {
    // Room for all made at once: keeping a list (in a destructor's path)
    // never allocates.
    static auto* S = [] {
      auto* V = new std::vector<TWatchMap::node_type>;
      V->reserve(MaxSpareLists);
      return V;
    }();
    return *S;
  }
  static size_t& SpareRoom() {
    static size_t Room = 0;  // slots kept by the spares
    return Room;
  }
  // The list of C, made (or taken from the spares) when there is none.
  TWatchList& ListOf(TComponent* C) {
    if (FLastKey == C && FLastList) return *FLastList;
    auto It = FData.find(C);
    if (It == FData.end()) {
      std::vector<TWatchMap::node_type>& Spares = SpareLists();
      if (Spares.empty()) {
        It = FData.try_emplace(C).first;
      } else {
        TWatchMap::node_type Node = std::move(Spares.back());
        Spares.pop_back();
        SpareRoom() -= Node.mapped().Slots.capacity();
        Node.key() = C;
        It = FData.insert(std::move(Node)).position;
      }
    }
    FLastKey = C;
    FLastList = &It->second;  // a node's value: stays where it is
    return It->second;
  }
  void Forget(TComponent* C) {
    if (FLastKey == C) {
      FLastKey = nullptr;
      FLastList = nullptr;
    }
    TWatchMap::node_type Node = FData.extract(C);
    if (Node.empty()) return;
    std::vector<TWatchMap::node_type>& Spares = SpareLists();
    TWatchList& L = Node.mapped();
    const size_t Room = L.Slots.capacity();
    if (Spares.size() >= MaxSpareLists || Room > MaxSpareSlots || SpareRoom() + Room > MaxSpareRoom) return;
    L.Slots.clear();
    L.Live = 0;
    L.Telling = false;
    Spares.push_back(std::move(Node));
    SpareRoom() += Room;
  }
  // The teardown ended: the components followed no more leave the
  // notification list (unless followed again meanwhile).
  // Newest followed first: each is then found at the end of the list.
  void DropUnfollowed() {
    std::vector<std::pair<uint64_t, TComponent*>> L;
    L.swap(FUnfollowed);
    std::sort(L.begin(), L.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
    for (const auto& [Seq, C] : L)
      if (!FData.count(C)) RemoveFreeNotification(C);
  }
  friend void InspectorWatchTeardownEnded();
  TWatchMap FData;
  // Components no longer followed, still in the notification list until the
  // register's teardown ends (or the watch goes, taking them out).
  std::vector<std::pair<uint64_t, TComponent*>> FUnfollowed;
  uint64_t FSeq = 0;  // counts the components followed
  TComponent* FLastKey = nullptr;  // whose list FLastList is (a node's value: stays put)
  TWatchList* FLastList = nullptr;
  static TKxInspInstanceWatch* FWatch;
  static std::unique_ptr<TKxInspInstanceWatch> FPendingDelete;
};
TKxInspInstanceWatch* TKxInspInstanceWatch::FWatch = nullptr;
std::unique_ptr<TKxInspInstanceWatch> TKxInspInstanceWatch::FPendingDelete;

void InspectorWatchTeardownEnded() {
  if (TKxInspInstanceWatch* W = TKxInspInstanceWatch::FWatch) W->DropUnfollowed();
}

Int64 WidenOrdinal(PTypeInfo T, Int64 Raw) { return Widen(T, Raw); }
void CheckOrdinalBounds(PTypeInfo T, Int64 Value) { CheckOrdinalRange(T, Value); }
void CheckShortStringMax(PTypeInfo T, const String& Value) { CheckShortStringLength(T, Value); }
void CheckFloatBounds(PTypeInfo T, Extended Value) {
  if (!T || T->Kind != tkFloat) return;
  if (T->FloatType == ftCurr) {
    (void)CurrencyFromFloat(Value);
  } else if (T->FloatType == ftComp) {
    long double R = std::nearbyintl(Value);
    if (!(R >= -9223372036854775808.0L && R < 9223372036854775808.0L)) OutOfRange(INT64_MIN, INT64_MAX);
  }
}

// ---------------------------------------------------------------------------
// Sets
// ---------------------------------------------------------------------------
Integer SetTypeByteCount(PTypeInfo SetType) {
  PTypeInfo C = SetType ? SetType->CompType : nullptr;
  if (!C) return 0;
  return Integer(C->MaxValue / 8 - C->MinValue / 8 + 1);
}

Integer SetTypeFirstOrdinal(PTypeInfo SetType) {
  PTypeInfo C = SetType ? SetType->CompType : nullptr;
  return C ? Integer(8 * (C->MinValue / 8)) : 0;
}

// ---------------------------------------------------------------------------
// Base data
// ---------------------------------------------------------------------------
TKxCustomInspectorData::TKxCustomInspectorData(const String& AName, PTypeInfo ATypeInfo) {
  FName = AName;
  FTypeInfo = ATypeInfo;
}

TKxCustomInspectorData::~TKxCustomInspectorData() {
  FDestroying = true;
  while (!FItems.empty()) {
    TKxCustomInspectorItem* Item = FItems.back();
    FItems.pop_back();
    Item->FData = nullptr;
    delete Item;
  }
  if (FRegistered) DataRegister()->Unfile(this);
}

TKxCustomInspectorData* TKxCustomInspectorData::RegisterInstance(TKxCustomInspectorData* Data) {
  return DataRegister()->Add(Data);
}

void TKxCustomInspectorData::Rekey() {
  if (FRegistered) DataRegister()->Rekey(this);
}

void TKxCustomInspectorData::CheckReadAccess() {
  if (!IsInitialized()) throw EKxInspectorData(RsEKxInspDataNotInit);
  if (!IsAssigned()) throw EKxInspectorData(RsEKxInspDataNotAssigned);
  if (!HasValue()) throw EKxInspectorData(RsEKxInspDataNoValue);
}

void TKxCustomInspectorData::CheckWriteAccess() {
  if (!IsInitialized()) throw EKxInspectorData(RsEKxInspDataNotInit);
  if (!HasValue()) throw EKxInspectorData(RsEKxInspDataNoValue);
}

void TKxCustomInspectorData::NoAccessAs(const char* TypeWord) const {
  throw EKxInspectorData(Format(RsEKxInspDataNoAccessAs, {String(TypeWord)}));
}

namespace {
[[noreturn]] void Abstract() { throw EAbstractError(SAbstractError); }
}  // namespace

Extended TKxCustomInspectorData::GetAsFloat() { Abstract(); }
Int64 TKxCustomInspectorData::GetAsInt64() { Abstract(); }
TMethod TKxCustomInspectorData::GetAsMethod() { Abstract(); }
Int64 TKxCustomInspectorData::GetAsOrdinal() { Abstract(); }
String TKxCustomInspectorData::GetAsString() { Abstract(); }
Variant TKxCustomInspectorData::GetAsVariant() { Abstract(); }
void TKxCustomInspectorData::GetAsSet(void*) { Abstract(); }
void TKxCustomInspectorData::SetAsFloat(Extended) { Abstract(); }
void TKxCustomInspectorData::SetAsInt64(Int64) { Abstract(); }
void TKxCustomInspectorData::SetAsMethod(const TMethod&) { Abstract(); }
void TKxCustomInspectorData::SetAsOrdinal(Int64) { Abstract(); }
void TKxCustomInspectorData::SetAsString(const String&) { Abstract(); }
void TKxCustomInspectorData::SetAsVariant(const Variant&) { Abstract(); }
void TKxCustomInspectorData::SetAsSet(const void*) { Abstract(); }
bool TKxCustomInspectorData::HasValue() { Abstract(); }
bool TKxCustomInspectorData::IsAssigned() { Abstract(); }
bool TKxCustomInspectorData::IsInitialized() { Abstract(); }
bool TKxCustomInspectorData::IsReadOnlyProperty() { Abstract(); }

void TKxCustomInspectorData::SetName(const String& Value) {
  if (Value == FName) return;
  FName = Value;
  Invalidate();
}

void TKxCustomInspectorData::SetTypeInfo(PTypeInfo Value) {
  if (Value == FTypeInfo) return;
  FTypeInfo = Value;
  Invalidate();
}

void TKxCustomInspectorData::Invalidate() {
  for (auto It = FItems.rbegin(); It != FItems.rend(); ++It) (*It)->InvalidateItem();
}

void TKxCustomInspectorData::DoDataChanged() {
  if (OnDataChanged) OnDataChanged.Call(this);
}

bool TKxCustomInspectorData::ShowsItem(const TKxCustomInspectorItem* Item) const {
  return std::find(FItems.begin(), FItems.end(), Item) != FItems.end();
}

void TKxCustomInspectorData::InvalidateData() {
  TKeepAlive Keep(this);
  std::vector<TKxCustomInspector*> Inspectors;
  for (TKxCustomInspectorItem* I : FItems) {
    TKxCustomInspector* Insp = I->GetInspector();
    if (Insp && std::find(Inspectors.begin(), Inspectors.end(), Insp) == Inspectors.end()) Inspectors.push_back(Insp);
  }
  DoDataChanged();
  // Handlers may free rows (and their inspectors): tell only those still here.
  auto StillShownBy = [this](TKxCustomInspector* Insp) {
    for (TKxCustomInspectorItem* I : FItems)
      if (I->GetInspector() == Insp) return true;
    return false;
  };
  for (TKxCustomInspector* Insp : Inspectors)
    if (StillShownBy(Insp)) Insp->DoDataValueChanged(this);
  for (TKxCustomInspectorItem* I : TKxInspectorItemInstances(FItems.begin(), FItems.end()))
    if (ShowsItem(I)) I->InvalidateValue();
}

void TKxCustomInspectorData::Changed() {
  TKeepAlive Keep(this);
  InvalidateData();
  Invalidate();
}

bool TKxCustomInspectorData::IsEqualReference(TKxCustomInspectorData*) { return false; }

TKxInspectorRegister* TKxCustomInspectorData::ItemRegister() { return ItemRegisterOf(StaticClass()); }

TKxCustomInspectorItem* TKxCustomInspectorData::NewItem(TKxCustomInspectorItem* AParent) {
  TKxCustomInspector* Insp = AParent ? AParent->GetInspector() : nullptr;
  if (Insp) Insp->DoAfterDataCreate(this);
  TKxCustomInspectorRegItem* Reg = GetItemRegister()->FindMatch(this);
  if (!Reg) return nullptr;
  TClass ItemClass = Reg->GetItemClass();
  if (Insp) Insp->DoBeforeItemCreate(this, ItemClass);
  if (!ItemClass) return nullptr;
  TKxCustomInspectorItem* Item = CreateInspectorItem(ItemClass, AParent, this);
  Reg->ApplyDefaults(Item);
  FItems.push_back(Item);
  FFreePending = false;
  Item->InvalidateMetaData();
  Item->DoAfterItemCreate();
  return Item;
}

namespace {
// The rows of a data object with their lives, taken before any of them runs
// an editor's handlers: those may free rows still to come (in this or
// another inspector showing the same object), or this object's last row and
// with it the object; a freed row is passed over.
std::vector<std::pair<TKxCustomInspectorItem*, std::weak_ptr<void>>> RowsWithLives(const TKxInspItemRefs& Rows) {
  std::vector<std::pair<TKxCustomInspectorItem*, std::weak_ptr<void>>> Out;
  Out.reserve(Rows.size());
  for (TKxCustomInspectorItem* I : Rows) Out.emplace_back(I, I->GetLife());
  return Out;
}
}  // namespace

void TKxCustomInspectorData::InitEdits() {
  for (auto& [I, Life] : RowsWithLives(FItems))
    if (!Life.expired() && I->GetInspector() && I->GetInspector()->GetFocusedItem() == I) I->InitEdit();
}

void TKxCustomInspectorData::DoneEdits(bool CancelEdits) {
  for (auto& [I, Life] : RowsWithLives(FItems))
    if (!Life.expired() && I->GetEditing()) I->DoneEdit(CancelEdits);
}

void TKxCustomInspectorData::RefreshEdits() {
  // The editors' handlers may free rows still to come (or this object's
  // last row, and with it this object): each row's life is taken first.
  std::vector<std::pair<TKxCustomInspectorItem*, std::weak_ptr<void>>> Items;
  for (TKxCustomInspectorItem* I : FItems) Items.emplace_back(I, I->GetLife());
  for (auto It = Items.rbegin(); It != Items.rend(); ++It)
    if (!It->second.expired() && It->first->GetEditing()) {
      It->first->DoneEdit(true);
      if (!It->second.expired()) It->first->InitEdit();
    }
}

void TKxCustomInspectorData::RemoveItem(TKxCustomInspectorItem* Item) {
  for (auto It = FItems.rbegin(); It != FItems.rend(); ++It)
    if (*It == Item) {
      FItems.erase(std::next(It).base());
      break;
    }
  if (!FItems.empty() || FDestroying) return;
  if (FBusy > 0)
    FFreePending = true;  // goes when the running notification ends
  else
    delete this;
}

TKxCustomInspectorItem* TKxCustomInspectorData::GetItems(Integer I) const {
  if (I < 0 || I >= GetItemCount()) TList::Error(SListIndexError, I);
  return FItems[size_t(I)];
}

// ---------------------------------------------------------------------------
// Variable data
// ---------------------------------------------------------------------------
TKxInspectorVarData::TKxInspectorVarData(const String& AName, PTypeInfo ATypeInfo, void* AAddress)
    : TKxCustomInspectorData(AName, ATypeInfo), FAddress(AAddress) {}

TKxCustomInspectorItem* TKxInspectorVarData::New(TKxCustomInspectorItem* AParent, const String& AName,
                                                 PTypeInfo ATypeInfo, void* AAddress) {
  return NewItemOrDrop(RegisterInstance(new TKxInspectorVarData(AName, ATypeInfo, AAddress)), AParent);
}

void TKxInspectorVarData::SetAddress(void* Value) {
  if (Value == FAddress) return;
  FAddress = Value;
  Rekey();
  Invalidate();
}

bool TKxInspectorVarData::IsEqualReference(TKxCustomInspectorData* Ref) {
  // A record and its first field share an address but not a value.
  auto* V = dynamic_cast<TKxInspectorVarData*>(Ref);
  return V && V->FAddress == FAddress && V->GetTypeInfo() == GetTypeInfo();
}

bool TKxInspectorVarData::IsInitialized() { return GetTypeInfo() && FAddress; }

bool TKxInspectorVarData::HasValue() {
  if (!IsInitialized()) return false;
  return GetTypeInfo()->Kind != tkVariant || !VarIsNull(*static_cast<Variant*>(FAddress));
}

bool TKxInspectorVarData::IsAssigned() {
  if (!IsInitialized()) return false;
  return GetTypeInfo()->Kind != tkVariant || !VarIsEmpty(*static_cast<Variant*>(FAddress));
}

Extended TKxInspectorVarData::GetAsFloat() {
  CheckReadAccess();
  if (!IsKindOf(GetTypeInfo(), {tkFloat})) NoAccessAs("Float");
  switch (GetTypeInfo()->FloatType) {
    case ftSingle: return *static_cast<float*>(FAddress);
    case ftDouble: return *static_cast<double*>(FAddress);
    case ftExtended: return *static_cast<long double*>(FAddress);
    case ftComp: return Extended(*static_cast<Int64*>(FAddress));
    case ftCurr: return Extended(*static_cast<Int64*>(FAddress)) / 10000.0L;
  }
  return 0;
}

void TKxInspectorVarData::SetAsFloat(Extended Value) {
  CheckWriteAccess();
  if (!IsKindOf(GetTypeInfo(), {tkFloat})) NoAccessAs("Float");
  switch (GetTypeInfo()->FloatType) {
    case ftSingle: *static_cast<float*>(FAddress) = float(Value); break;
    case ftDouble: *static_cast<double*>(FAddress) = double(Value); break;
    case ftExtended: *static_cast<long double*>(FAddress) = Value; break;
    case ftComp: {
      long double R = std::nearbyintl(Value);
      if (!(R >= -9223372036854775808.0L && R < 9223372036854775808.0L)) OutOfRange(INT64_MIN, INT64_MAX);
      *static_cast<Int64*>(FAddress) = Int64(R);
      break;
    }
    case ftCurr: *static_cast<Int64*>(FAddress) = CurrencyFromFloat(Value); break;
  }
  Changed();
}

Int64 TKxInspectorVarData::GetAsInt64() {
  CheckReadAccess();
  if (!IsKindOf(GetTypeInfo(), {tkInt64})) NoAccessAs("Int64");
  return *static_cast<Int64*>(FAddress);
}

void TKxInspectorVarData::SetAsInt64(Int64 Value) {
  CheckWriteAccess();
  if (!IsKindOf(GetTypeInfo(), {tkInt64})) NoAccessAs("Int64");
  CheckOrdinalRange(GetTypeInfo(), Value);
  *static_cast<Int64*>(FAddress) = Value;
  Changed();
}

TMethod TKxInspectorVarData::GetAsMethod() {
  CheckReadAccess();
  if (!IsKindOf(GetTypeInfo(), {tkMethod})) NoAccessAs("TMethod");
  return *static_cast<TMethod*>(FAddress);
}

void TKxInspectorVarData::SetAsMethod(const TMethod& Value) {
  CheckWriteAccess();
  if (!IsKindOf(GetTypeInfo(), {tkMethod})) NoAccessAs("TMethod");
  *static_cast<TMethod*>(FAddress) = Value;
  Changed();
}

Int64 TKxInspectorVarData::GetAsOrdinal() {
  CheckReadAccess();
  PTypeInfo T = GetTypeInfo();
  if (T->Kind == tkClass) return Int64(reinterpret_cast<intptr_t>(*static_cast<TObject**>(FAddress)));
  if (!IsKindOf(T, DataOrdinalKinds)) NoAccessAs("Ordinal");
  Int64 Raw = 0;
  std::memcpy(&Raw, FAddress, size_t(OrdinalSize(T)));
  return Widen(T, Raw);
}

void TKxInspectorVarData::SetAsOrdinal(Int64 Value) {
  CheckWriteAccess();
  PTypeInfo T = GetTypeInfo();
  if (T->Kind == tkClass) {
    *static_cast<TObject**>(FAddress) = reinterpret_cast<TObject*>(intptr_t(Value));
  } else {
    if (!IsKindOf(T, WritableOrdinalKinds)) NoAccessAs("Ordinal");
    CheckOrdinalRange(T, Value);
    std::memcpy(FAddress, &Value, size_t(OrdinalSize(T)));  // little-endian: the low bytes
  }
  Changed();
}

String TKxInspectorVarData::GetAsString() {
  CheckReadAccess();
  PTypeInfo T = GetTypeInfo();
  if (!IsKindOf(T, tkStrings)) NoAccessAs("string");
  switch (T->Kind) {
    case tkString: {
      auto* P = static_cast<const unsigned char*>(FAddress);
      size_t Len = std::min<size_t>(P[0], T->MaxLength);
      return String(reinterpret_cast<const char*>(P + 1), Len);
    }
    case tkWString: return Utf16ToUtf8(*static_cast<WideString*>(FAddress));
    default: return *static_cast<String*>(FAddress);
  }
}

void TKxInspectorVarData::SetAsString(const String& Value) {
  CheckWriteAccess();
  PTypeInfo T = GetTypeInfo();
  if (!IsKindOf(T, tkStrings)) NoAccessAs("string");
  switch (T->Kind) {
    case tkString: {
      CheckShortStringLength(T, Value);
      auto* P = static_cast<unsigned char*>(FAddress);
      P[0] = static_cast<unsigned char>(Value.size());
      std::memcpy(P + 1, Value.data(), Value.size());
      break;
    }
    case tkWString: *static_cast<WideString*>(FAddress) = VarToWideStr(Variant(Value)); break;
    default: *static_cast<String*>(FAddress) = Value; break;
  }
  Changed();
}

Variant TKxInspectorVarData::GetAsVariant() {
  CheckReadAccess();
  if (!IsKindOf(GetTypeInfo(), {tkVariant})) NoAccessAs("variant");
  return *static_cast<Variant*>(FAddress);
}

void TKxInspectorVarData::SetAsVariant(const Variant& Value) {
  CheckWriteAccess();
  if (!IsKindOf(GetTypeInfo(), {tkVariant})) NoAccessAs("variant");
  *static_cast<Variant*>(FAddress) = Value;
  Changed();
}

namespace {
// Bytes a set variable copies; the set buffer holds at most 256 members.
size_t SetVariableBytes(PTypeInfo T) {
  Integer N = SetTypeByteCount(T);
  if (N <= 0 || N > SetBufferBytes) throw EKxInspectorData(RsEKxInspDataSetTooLarge);
  return size_t(N);
}
}  // namespace

void TKxInspectorVarData::GetAsSet(void* Buffer) {
  CheckReadAccess();
  if (!IsKindOf(GetTypeInfo(), {tkSet})) NoAccessAs("set");
  std::memcpy(Buffer, FAddress, SetVariableBytes(GetTypeInfo()));
}

void TKxInspectorVarData::SetAsSet(const void* Buffer) {
  CheckWriteAccess();
  if (!IsKindOf(GetTypeInfo(), {tkSet})) NoAccessAs("set");
  std::memcpy(FAddress, Buffer, SetVariableBytes(GetTypeInfo()));
  Changed();
}

// ---------------------------------------------------------------------------
// Property data
// ---------------------------------------------------------------------------
TKxInspectorPropData::TKxInspectorPropData(const String& AName, TObject* AInstance, PPropInfo AProp)
    : TKxCustomInspectorData(AName, AProp ? AProp->PropType : nullptr), FInstance(AInstance), FProp(AProp) {
  Follow(FInstance, true);
}

TKxInspectorPropData::~TKxInspectorPropData() { Follow(FInstance, false); }

void TKxInspectorPropData::Follow(TObject* Instance, bool On) {
  // Decided while the instance is alive: once freed it cannot be asked.
  if (On) FFollowed = dynamic_cast<TComponent*>(Instance) != nullptr;
  // Any other object may be gone by now: it must not be asked again. A
  // followed one is a component, known without asking its type again.
  if (!FFollowed) return;
  TKxInspInstanceWatch::Follow(static_cast<TComponent*>(Instance), this, On);
}

void TKxInspectorPropData::InstanceFreed() {
  if (!FInstance) return;
  FInstance = nullptr;
  Rekey();
  // Objects shown under this value's rows that are not components (a
  // control's font, its string list) belong to the freed object and go with
  // it, but cannot tell anyone: let go of them too.
  std::vector<TKxInspectorPropData*> Parts;
  std::vector<TKxCustomInspectorItem*> Pending;
  for (Integer I = 0; I < GetItemCount(); ++I) Pending.push_back(GetItems(I));
  while (!Pending.empty()) {
    TKxCustomInspectorItem* Item = Pending.back();
    Pending.pop_back();
    for (Integer I = 0; I < Item->GetCount(); ++I) {
      TKxCustomInspectorItem* Child = Item->GetItems(I);
      Pending.push_back(Child);
      auto* D = dynamic_cast<TKxInspectorPropData*>(Child->GetData());
      if (D && D->FInstance && !D->FFollowed &&
          std::find(Parts.begin(), Parts.end(), D) == Parts.end())
        Parts.push_back(D);
    }
  }
  for (TKxInspectorPropData* D : Parts) D->InstanceFreed();
  // An edit open on the value has nothing left to write to: it ends now,
  // its editor leaving the screen, not when the user next moves on. An
  // inspector (or form) that is going takes its editors along.
  TKxInspectorItemInstances Editing;
  for (Integer I = 0; I < GetItemCount(); ++I)
    if (GetItems(I)->GetEditing()) Editing.push_back(GetItems(I));
  for (TKxCustomInspectorItem* Item : Editing) {
    TKxCustomInspector* Insp = Item->GetInspector();
    if (ShowsItem(Item) && Item->GetEditing() && Insp && Insp->CanRebuildList() && !InspectorUnitEnding())
      Item->DoneEdit(true);
  }
  Invalidate();
}

TKxCustomInspectorItem* TKxInspectorPropData::New(TKxCustomInspectorItem* AParent, TObject* AInstance,
                                                  PPropInfo AProp) {
  if (!AProp) throw EKxInspectorData(RsEKxAssertPropInfo);
  CheckPropOwner(AInstance, AProp);
  TKxCustomInspectorData* D = RegisterInstance(new TKxInspectorPropData(AProp->Name, AInstance, AProp));
  if (auto* Map = dynamic_cast<TKxInspectorTypeInfoMapperRegItem*>(TypeInfoMapRegister()->FindMatch(D)))
    D->SetTypeInfo(Map->GetNewTypeInfo());
  return NewItemOrDrop(D, AParent);
}

TKxCustomInspectorItem* TKxInspectorPropData::New(TKxCustomInspectorItem* AParent, TObject* AInstance,
                                                  const String& PropName) {
  PPropInfo P = GetPropInfo(AInstance, PropName);
  return P ? New(AParent, AInstance, P) : nullptr;
}

namespace {
TClass ClassWithTypeInfo(TObject* Instance) {
  if (!Instance || !Instance->ClassType()->TypeInfo) throw EKxInspectorData(RsEKxAssertClassInfo);
  return Instance->ClassType();
}

// The published properties of a class of the given kinds, sorted by name, as
// GetPropList gives them. Showing many objects of a few classes asks for the
// same lists over and over, and making one compares every property's name
// with those of the class and its ancestors: each list is kept per class and
// made again once any published table has changed since (a property added,
// declared again in place of its old entry, hidden or removed: the entries a
// kept list points to may be gone even where a table kept its length).
const std::vector<PPropInfo>& SortedPropList(TClass AClass, TTypeKinds Kinds) {
  struct TEntry {
    TClass Class;
    TTypeKinds Kinds;
    uint64_t Version;  // of the published tables when the list was made
    std::vector<PPropInfo> Props;
  };
  thread_local std::vector<TEntry> Cache;
  thread_local size_t Last = 0;
  const uint64_t Version = PublishedTablesVersion();
  TEntry* Found = nullptr;
  if (Last < Cache.size() && Cache[Last].Class == AClass && Cache[Last].Kinds == Kinds) {
    Found = &Cache[Last];
  } else {
    for (size_t I = 0; I < Cache.size(); ++I)
      if (Cache[I].Class == AClass && Cache[I].Kinds == Kinds) {
        Found = &Cache[I];
        Last = I;
        break;
      }
  }
  if (!Found) {
    Cache.push_back(TEntry{AClass, Kinds, Version, {}});
    Last = Cache.size() - 1;
    Found = &Cache.back();
  } else if (Found->Version == Version) {
    return Found->Props;
  }
  Found->Props = GetPropList(AClass, Kinds, true);
  Found->Version = Version;
  return Found->Props;
}
}  // namespace

TKxInspectorItemInstances TKxInspectorPropData::New(TKxCustomInspectorItem* AParent, TObject* AInstance,
                                                    TTypeKinds TypeKinds) {
  // A copy: the rows made may show objects of other classes, whose lists
  // are kept beside this one.
  const std::vector<PPropInfo> Props = SortedPropList(ClassWithTypeInfo(AInstance), TypeKinds);
  return New(AParent, AInstance, Props);
}

TKxInspectorItemInstances TKxInspectorPropData::New(TKxCustomInspectorItem* AParent, TObject* AInstance,
                                                    const std::vector<PPropInfo>& Props) {
  TKxInspectorItemInstances Result;
  Result.reserve(Props.size());
  for (PPropInfo P : Props) Result.push_back(New(AParent, AInstance, P));
  return Result;
}

TKxInspectorItemInstances TKxInspectorPropData::NewByNames(TKxCustomInspectorItem* AParent, TObject* AInstance,
                                                           const std::vector<String>& Names, bool Exclude,
                                                           TTypeKinds TypeKinds) {
  TKxInspectorItemInstances Result;
  const std::vector<PPropInfo> Props = SortedPropList(ClassWithTypeInfo(AInstance), TypeKinds);
  for (PPropInfo P : Props) {
    bool Listed = false;
    for (auto It = Names.rbegin(); It != Names.rend() && !Listed; ++It) Listed = SameText(*It, P->Name);
    if (Listed != Exclude) Result.push_back(New(AParent, AInstance, P));
  }
  return Result;
}

void TKxInspectorPropData::AddTypeMapping(PTypeInfo Target, PTypeInfo Source, TClass ObjectClass,
                                          const String& PropName) {
  TypeInfoMapRegister()->Add(new TKxInspectorTypeInfoMapperRegItem(ObjectClass, PropName, Source, Target));
}

void TKxInspectorPropData::SetInstance(TObject* Value) {
  if (Value == FInstance) return;
  if (FProp) CheckPropOwner(Value, FProp);
  Follow(FInstance, false);
  FInstance = Value;
  Follow(FInstance, true);
  Rekey();
  Invalidate();
}

void TKxInspectorPropData::SetProp(PPropInfo Value) {
  if (Value == FProp) return;
  if (Value) CheckPropOwner(FInstance, Value);
  FProp = Value;
  Rekey();
  SetTypeInfo(Value ? Value->PropType : nullptr);
  Invalidate();
}

bool TKxInspectorPropData::IsEqualReference(TKxCustomInspectorData* Ref) {
  auto* P = dynamic_cast<TKxInspectorPropData*>(Ref);
  return P && P->FInstance == FInstance && P->FProp == FProp;
}

size_t TKxInspectorPropData::ReferenceKey() const {
  return std::hash<const void*>()(FInstance) * 31 + std::hash<const void*>()(FProp);
}

bool TKxInspectorPropData::IsReadOnlyProperty() { return IsInitialized() && !FProp->IsWritable(); }

void TKxInspectorPropData::BeginWrite(TTypeKinds Kinds, const char* TypeWord) {
  CheckWriteAccess();
  if (!FProp->IsWritable()) Abort();
  if (!IsKindOf(GetTypeInfo(), Kinds)) NoAccessAs(TypeWord);
}

Extended TKxInspectorPropData::GetAsFloat() {
  CheckReadAccess();
  if (!IsKindOf(GetTypeInfo(), {tkFloat})) NoAccessAs("Float");
  return GetFloatProp(FInstance, FProp);
}

void TKxInspectorPropData::SetAsFloat(Extended Value) {
  BeginWrite({tkFloat}, "Float");
  CheckFloatBounds(GetTypeInfo(), Value);
  SetFloatProp(FInstance, FProp, Value);
  Changed();
}

Int64 TKxInspectorPropData::GetAsInt64() {
  CheckReadAccess();
  if (!IsKindOf(GetTypeInfo(), {tkInt64})) NoAccessAs("Int64");
  return GetInt64Prop(FInstance, FProp);
}

void TKxInspectorPropData::SetAsInt64(Int64 Value) {
  BeginWrite({tkInt64}, "Int64");
  CheckOrdinalRange(GetTypeInfo(), Value);
  SetInt64Prop(FInstance, FProp, Value);
  Changed();
}

TMethod TKxInspectorPropData::GetAsMethod() {
  CheckReadAccess();
  if (!IsKindOf(GetTypeInfo(), {tkMethod})) NoAccessAs("TMethod");
  return GetMethodProp(FInstance, FProp);
}

void TKxInspectorPropData::SetAsMethod(const TMethod& Value) {
  BeginWrite({tkMethod}, "TMethod");
  SetMethodProp(FInstance, FProp, Value);
  Changed();
}

Int64 TKxInspectorPropData::GetAsOrdinal() {
  CheckReadAccess();
  PTypeInfo T = GetTypeInfo();
  if (T->Kind == tkClass) return Int64(reinterpret_cast<intptr_t>(GetObjectProp(FInstance, FProp)));
  if (!IsKindOf(T, DataOrdinalKinds)) NoAccessAs("Ordinal");
  Int64 V = GetOrdProp(FInstance, FProp);
  return T->Kind == tkSet ? V : Widen(T, V);
}

void TKxInspectorPropData::SetAsOrdinal(Int64 Value) {
  BeginWrite(DataOrdinalKinds + TTypeKinds{tkClass}, "Ordinal");
  PTypeInfo T = GetTypeInfo();
  if (T->Kind == tkClass)
    SetObjectProp(FInstance, FProp, reinterpret_cast<TObject*>(intptr_t(Value)));
  else if (T->Kind == tkSet)
    SetOrdProp(FInstance, FProp, Int64(CheckedSetBits(T, uint64_t(Value))));
  else {
    CheckOrdinalRange(T, Value);
    SetOrdProp(FInstance, FProp, Value);
  }
  Changed();
}

String TKxInspectorPropData::GetAsString() {
  CheckReadAccess();
  if (!IsKindOf(GetTypeInfo(), tkStrings)) NoAccessAs("string");
  return GetStrProp(FInstance, FProp);
}

void TKxInspectorPropData::SetAsString(const String& Value) {
  BeginWrite(tkStrings, "string");
  if (GetTypeInfo()->Kind == tkString) CheckShortStringLength(GetTypeInfo(), Value);
  SetStrProp(FInstance, FProp, Value);
  Changed();
}

Variant TKxInspectorPropData::GetAsVariant() {
  CheckReadAccess();
  if (!IsKindOf(GetTypeInfo(), {tkVariant})) NoAccessAs("variant");
  return GetVariantProp(FInstance, FProp);
}

void TKxInspectorPropData::SetAsVariant(const Variant& Value) {
  BeginWrite({tkVariant}, "variant");
  SetVariantProp(FInstance, FProp, Value);
  Changed();
}

namespace {
// Published sets travel as one 64-bit ordinal.
size_t PublishedSetBytes(PTypeInfo T) { return size_t(std::clamp(SetTypeByteCount(T), 0, 8)); }
}  // namespace

void TKxInspectorPropData::GetAsSet(void* Buffer) {
  CheckReadAccess();
  if (!IsKindOf(GetTypeInfo(), {tkSet})) NoAccessAs("set");
  Int64 V = GetOrdProp(FInstance, FProp);
  // The ordinal counts from member 0; the buffer from the first byte's member.
  uint64_t Bits = uint64_t(V) >> SetTypeFirstOrdinal(GetTypeInfo());
  std::memcpy(Buffer, &Bits, PublishedSetBytes(GetTypeInfo()));
}

void TKxInspectorPropData::SetAsSet(const void* Buffer) {
  BeginWrite({tkSet}, "set");
  uint64_t Bits = 0;
  std::memcpy(&Bits, Buffer, PublishedSetBytes(GetTypeInfo()));
  Integer First = SetTypeFirstOrdinal(GetTypeInfo());
  uint64_t Ord = First < 64 ? Bits << First : 0;
  if (First >= 64 || (Ord >> First) != Bits) OutOfRange(0, 63);
  SetOrdProp(FInstance, FProp, Int64(CheckedSetBits(GetTypeInfo(), Ord)));
  Changed();
}

// ---------------------------------------------------------------------------
// Set member data
// ---------------------------------------------------------------------------
TKxInspectorSetMemberData::TKxInspectorSetMemberData(const String& AName, Integer ABitOffset,
                                                     TKxCustomInspectorData* ASetData)
    : TKxCustomInspectorData(AName, vcl::TypeInfo<Boolean>()), FBitOffset(ABitOffset), FDataParent(ASetData) {}

TKxCustomInspectorItem* TKxInspectorSetMemberData::New(TKxCustomInspectorItem* AParent, Integer Ordinal,
                                                       TKxCustomInspectorData* ASetData) {
  if (!ASetData) throw EKxInspectorData(RsEKxAssertDataParent);
  if (!AParent) throw EKxInspectorData(RsEKxAssertParent);
  PTypeInfo Comp = ASetData->GetTypeInfo() ? ASetData->GetTypeInfo()->CompType : nullptr;
  Int64 Min = Comp ? Comp->MinValue : 0;
  // A member outside the set's type has no bit in the set buffer.
  if (Comp && (Ordinal < Comp->MinValue || Ordinal > Comp->MaxValue)) OutOfRange(Comp->MinValue, Comp->MaxValue);
  Int64 Offset = (Ordinal / 8 - Min / 8) * 8 + Ordinal % 8;
  if (Offset < 0 || Offset >= 8 * SetBufferBytes) OutOfRange(Min, Min / 8 * 8 + 8 * SetBufferBytes - 1);
  String Name = Comp && Comp->Kind == tkEnumeration ? GetEnumName(Comp, Ordinal) : IntToStr(Ordinal);
  return NewItemOrDrop(RegisterInstance(new TKxInspectorSetMemberData(Name, Integer(Offset), ASetData)), AParent);
}

bool TKxInspectorSetMemberData::IsEqualReference(TKxCustomInspectorData* Ref) {
  auto* M = dynamic_cast<TKxInspectorSetMemberData*>(Ref);
  return M && M->FDataParent == FDataParent && M->FBitOffset == FBitOffset;
}

size_t TKxInspectorSetMemberData::ReferenceKey() const {
  return std::hash<const void*>()(FDataParent) * 31 + size_t(FBitOffset);
}

void TKxInspectorSetMemberData::NotifyRemoveData(TKxCustomInspectorData* Data) {
  if (Data == FDataParent) delete this;
}

Int64 TKxInspectorSetMemberData::GetAsOrdinal() {
  CheckReadAccess();
  unsigned char Buf[SetBufferBytes] = {};
  FDataParent->GetAsSet(Buf);
  return (Buf[FBitOffset / 8] >> (FBitOffset % 8)) & 1;
}

void TKxInspectorSetMemberData::SetAsOrdinal(Int64 Value) {
  CheckWriteAccess();
  unsigned char Buf[SetBufferBytes] = {};
  FDataParent->GetAsSet(Buf);
  unsigned char Bit = static_cast<unsigned char>(1u << (FBitOffset % 8));
  if (Value)
    Buf[FBitOffset / 8] |= Bit;
  else
    Buf[FBitOffset / 8] &= static_cast<unsigned char>(~Bit);
  FDataParent->SetAsSet(Buf);
}

KX_INSPECTOR_DATA_REFUSES(TKxInspectorSetMemberData, GetAsMethod, SetAsMethod, TMethod, "TMethod")
KX_INSPECTOR_DATA_REFUSES(TKxInspectorSetMemberData, GetAsString, SetAsString, String, "string")
KX_INSPECTOR_DATA_REFUSES(TKxInspectorSetMemberData, GetAsVariant, SetAsVariant, Variant, "variant")

Extended TKxInspectorSetMemberData::GetAsFloat() {
  CheckReadAccess();
  NoAccessAs("Float");
}
void TKxInspectorSetMemberData::SetAsFloat(Extended) {
  CheckWriteAccess();
  NoAccessAs("Float");
}
Int64 TKxInspectorSetMemberData::GetAsInt64() {
  CheckReadAccess();
  NoAccessAs("Int64");
}
void TKxInspectorSetMemberData::SetAsInt64(Int64) {
  CheckWriteAccess();
  NoAccessAs("Int64");
}
void TKxInspectorSetMemberData::GetAsSet(void*) {
  CheckReadAccess();
  NoAccessAs("set");
}
void TKxInspectorSetMemberData::SetAsSet(const void*) {
  CheckWriteAccess();
  NoAccessAs("set");
}

}  // namespace kx
