#include "KxInspector.h"

#include <algorithm>

#include "KxInspectorConst.h"
#include "SysUtils.h"
#include "KxZEBUtils.h"

namespace kx {

VCL_CLASS(EKxInspector, EQuillException)
VCL_CLASS(EKxInspectorItem, EKxInspector)
VCL_CLASS(EKxInspectorData, EKxInspector)
VCL_CLASS(EKxInspectorReg, EKxInspector)

VCL_ENUM(TInspectorItemFlag, iifReadonly, iifHidden, iifExpanded, iifVisible, iifQualifiedNames, iifAutoUpdate,
         iifMultiLine, iifValueList, iifAllowNonListValues, iifOwnerDrawListFixed, iifOwnerDrawListVariable,
         iifEditButton, iifEditFixed, iifOwnerDrawListMaxHeight)
VCL_ENUM(TInspectorItemSortKind, iskNone, iskName, iskManual, iskCustom)
VCL_ENUM(TInspectorPaintRect, iprItem, iprButtonArea, iprBtnSrcRect, iprBtnDstRect, iprNameArea, iprName,
         iprValueArea, iprValue, iprEditValue, iprEditButton, iprUser1, iprUser2, iprUser3, iprUser4, iprUser5,
         iprUser6)

VCL_CLASS_EX(TKxInspectorItemSizing, TPersistent, nullptr, {
  Published<TKxInspectorItemSizing>(Rec)
      .Prop("MinHeight", &TKxInspectorItemSizing::GetMinHeight, &TKxInspectorItemSizing::SetMinHeight)
      .Type(TypeInfoItemRowSizing()).Default(irsNoReSize)
      .Prop("Sizable", &TKxInspectorItemSizing::GetSizable, &TKxInspectorItemSizing::SetSizable).Default(false)
      .Prop("SizingFactor", &TKxInspectorItemSizing::GetSizingFactor, &TKxInspectorItemSizing::SetSizingFactor)
      .Type(TypeInfoItemRowSizing()).Default(irsNoReSize);
})

// ---------------------------------------------------------------------------
// Item class creators
// ---------------------------------------------------------------------------
namespace {
std::map<TClass, TKxInspectorItemCreator>& Creators() {
  static auto* M = new std::map<TClass, TKxInspectorItemCreator>;
  return *M;
}
}  // namespace

void RegisterInspectorItemClass(TClass ItemClass, TKxInspectorItemCreator Create) { Creators()[ItemClass] = Create; }

TKxCustomInspectorItem* CreateInspectorItem(TClass ItemClass, TKxCustomInspectorItem* AParent,
                                            TKxCustomInspectorData* AData) {
  for (TClass C = ItemClass; C; C = C->Parent) {
    auto It = Creators().find(C);
    if (It != Creators().end()) {
      if (C != ItemClass)
        throw EKxInspectorItem("The item class " + ItemClass->Name + " cannot be created");
      return It->second(AParent, AData);
    }
  }
  throw EKxInspectorItem("The class " + (ItemClass ? ItemClass->Name : String("(nil)")) + " is no item class");
}

#define KX_INSPECTOR_ITEM_CLASS(Name_, Parent_)                                               \
  VCL_CLASS_EX(Name_, Parent_, nullptr, {                                                    \
    RegisterInspectorItemClass(Rec, [](TKxCustomInspectorItem* P, TKxCustomInspectorData* D) \
                                        -> TKxCustomInspectorItem* { return new Name_(P, D); }); \
  })

KX_INSPECTOR_ITEM_CLASS(TKxCustomInspectorItem, TPersistent)
KX_INSPECTOR_ITEM_CLASS(TKxInspectorCustomCategoryItem, TKxCustomInspectorItem)
KX_INSPECTOR_ITEM_CLASS(TKxInspectorStringItem, TKxCustomInspectorItem)
KX_INSPECTOR_ITEM_CLASS(TKxInspectorIntegerItem, TKxCustomInspectorItem)
KX_INSPECTOR_ITEM_CLASS(TKxInspectorEnumItem, TKxCustomInspectorItem)
KX_INSPECTOR_ITEM_CLASS(TKxInspectorCharItem, TKxCustomInspectorItem)
KX_INSPECTOR_ITEM_CLASS(TKxInspectorInt64Item, TKxCustomInspectorItem)
KX_INSPECTOR_ITEM_CLASS(TKxInspectorComponentItem, TKxInspectorClassItem)
KX_INSPECTOR_ITEM_CLASS(TKxInspectorVariantItem, TKxCustomInspectorItem)

// ---------------------------------------------------------------------------
// Row sizing
// ---------------------------------------------------------------------------
void TKxInspectorItemSizing::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxInspectorItemSizing*>(Source)) {
    SetMinHeight(S->FMinHeight);
    SetSizingFactor(S->FSizingFactor);
    return;
  }
  TPersistent::Assign(Source);
}

void TKxInspectorItemSizing::SetMinHeight(TItemRowSizing Value) {
  Integer OldHeight = FItem ? FItem->GetHeight() : 0;
  if (Value != irsNoReSize) {
    if (Value == FMinHeight) return;
    // A step this large keeps the row at its minimum whatever is asked.
    if (FSizingFactor == irsNoReSize) FSizingFactor = 0x0FFFFFFF;
    FMinHeight = Value;
  } else if (FSizingFactor != irsNoReSize) {
    SetSizingFactor(irsNoReSize);
    return;
  } else {
    if (FMinHeight == irsItemHeight) return;
    FMinHeight = irsItemHeight;
  }
  if (FItem) FItem->SetHeight(OldHeight);
}

void TKxInspectorItemSizing::SetSizingFactor(TItemRowSizing Value) {
  if (Value == FSizingFactor) return;
  Integer OldHeight = FItem ? FItem->GetHeight() : 0;
  FSizingFactor = Value;
  if (Value != irsNoReSize) {
    if (FItem) FItem->SetHeight(OldHeight);
  } else {
    FMinHeight = irsItemHeight;
  }
}

// ---------------------------------------------------------------------------
// Item: construction and the tree
// ---------------------------------------------------------------------------
TKxCustomInspectorItem::TKxCustomInspectorItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData) {
  SetFlags(TInspectorItemFlags{iifVisible});
  if (AData) FDisplayName = AData->GetName();
  if (AParent) {
    FInspector = AParent->GetInspector();
    AParent->Add(this);
  }
  FData = AData;
}

namespace {
// Asks for the cache line at P ahead of its use. Written as an instruction
// the compiler must keep: a helper made only of prefetch builtins and loads
// counts as free of side effects, and its calls are dropped.
inline void PrefetchLine(const void* P) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(P)));
#else
  __builtin_prefetch(P);
  asm volatile("" : : "r"(P) : "memory");
#endif
}

// Bytes of a row and of a data object asked for ahead: the larger item
// classes reach past the base class, and neither starts on a line.
constexpr size_t RowPrefetchBytes = 320, DataPrefetchBytes = 192;

void PrefetchBytes(const void* P, size_t Bytes) {
  const char* C = static_cast<const char*>(P);
  for (size_t Off = 0; Off < Bytes; Off += 64) PrefetchLine(C + Off);
}

}  // namespace

void TKxCustomInspectorItem::BeforeDestruction() {
  FDestroying = true;
  if (FParent) {
    // Trees are emptied from the last child up: search from the end.
    auto& Siblings = FParent->FItems;
    auto It = std::find(Siblings.rbegin(), Siblings.rend(), this);
    if (It != Siblings.rend()) Siblings.erase(std::next(It).base());
    // A compound row's column item is no sibling: its column goes with it.
    if (FParent->FHasColumns) static_cast<TKxInspectorCustomCompoundItem*>(FParent)->ColumnItemGone(this);
  }
  FLife.reset();
  // A row freed while its value is being stored (its edit may have been
  // ended meanwhile) still lets go of its editor and list.
  if (FInspector && FInspector->GetRoot() != this) {
    FApplying = 0;
    // Called from the destructor, where this is a plain row: nothing to
    // close or release unless an editor or a list is about.
    if (FDroppedDown || FListBox || FEditCtrl) {
      CloseUp(false);
      ReleaseEditor();
    }
    FEditing = false;
  }
  if (FInspector) {
    FInspector->RemoveNotifySort(this);
    FInspector->RemoveVisible(this);
  }
}

TKxCustomInspectorItem::~TKxCustomInspectorItem() {
  if (!FDestroying) BeforeDestruction();
  while (!FItems.empty()) {
    const size_t N = FItems.size();
    // The next rows and the next data object are asked for ahead (see
    // PrefetchRowsAhead: the same holds for the rows under a row).
    if (N > 2) PrefetchBytes(FItems[N - 3], RowPrefetchBytes);
    if (N > 1 && FItems[N - 2]->FData) PrefetchBytes(FItems[N - 2]->FData, DataPrefetchBytes);
    TKxCustomInspectorItem* Child = FItems.back();
    delete Child;  // takes itself out of FItems
  }
  if (FData) FData->RemoveItem(this);
}

Integer TKxCustomInspectorItem::Add(TKxCustomInspectorItem* Item) {
  Integer Index = GetCount();
  Insert(Index, Item);
  return Index;
}

void TKxCustomInspectorItem::Insert(Integer Index, TKxCustomInspectorItem* Item) {
  Item->SetParent(this);
  if (Index < 0 || Index > GetCount()) TList::Error(SListIndexError, Index);
  FItems.insert(FItems.begin() + Index, Item);
  TKxCustomInspectorItem* DP = Item->GetDisplayParent();
  (DP ? DP : this)->InvalidateSort();
}

void TKxCustomInspectorItem::SetParent(TKxCustomInspectorItem* Value) {
  if (Value == FParent) return;
  if (FParent) throw EKxInspectorItem(RsEKxInspItemHasParent);
  FParent = Value;
}

void TKxCustomInspectorItem::SetInspector(TKxCustomInspector* Value) {
  if (!FParent) FInspector = Value;
}

TKxCustomInspectorItem* TKxCustomInspectorItem::GetItems(Integer I) const {
  if (I < 0 || I >= GetCount()) TList::Error(SListIndexError, I);
  return FItems[size_t(I)];
}

void TKxCustomInspectorItem::Delete(Integer Index) {
  TKxCustomInspectorItem* DP = GetItems(Index)->GetDisplayParent();
  if (DeleteRow(Index, DP)) (DP ? DP : this)->InvalidateSort();
}

bool TKxCustomInspectorItem::DeleteRow(Integer Index, TKxCustomInspectorItem* DP) {
  TKxCustomInspectorItem* Child = GetItems(Index);
  if (FInspector && FInspector->HasLostRow() && FInspector->CanRebuildList()) {
    // A row that lost the selection before (it or one of the rows it
    // holds), its news still to come or being told, ends its edit with
    // what was typed before it goes.
    std::weak_ptr<void> Life = GetLife(), ChildLife = Child->GetLife();
    if (!FInspector->TellLostSelectionBefore(Child) || Life.expired()) return false;
    if (ChildLife.expired()) return true;
  }
  if (FInspector && FInspector->GetSelected() == Child) {
    // Moving the selection runs handlers, which may free the row (rows
    // made again), this item or the whole inspector.
    std::weak_ptr<void> Life = GetLife(), ChildLife = Child->GetLife();
    if (FInspector->CanRebuildList()) {
      // The display parent may be refused; the row is lost all the same.
      FInspector->SetSelected(DP);
      if (!Life.expired() && !ChildLife.expired() && FInspector->GetSelected() == Child)
        FInspector->LoseSelectionOf(Child);
    } else {
      // The inspector or its form is going: the row's edit ends without
      // writing and the row goes, taking the selection along.
      Child->DoneEdit(true);
    }
    if (Life.expired()) return false;
    if (ChildLife.expired()) return true;
  }
  delete Child;
  return true;
}

void TKxCustomInspectorItem::Delete(TKxCustomInspectorItem* Item) {
  Integer I = IndexOf(Item);
  if (I >= 0) Delete(I);
}

void TKxCustomInspectorItem::Delete(TKxCustomInspectorData* Data) {
  Integer I = IndexOf(Data);
  if (I >= 0) Delete(I);
}

Integer TKxCustomInspectorItem::IndexOf(const TKxCustomInspectorItem* Item) const {
  for (Integer I = GetCount() - 1; I >= 0; --I)
    if (FItems[size_t(I)] == Item) return I;
  return -1;
}

Integer TKxCustomInspectorItem::IndexOf(const TKxCustomInspectorData* Data) const {
  for (Integer I = GetCount() - 1; I >= 0; --I)
    if (FItems[size_t(I)]->GetData() == Data) return I;
  return -1;
}


namespace {
// Rows go from the end of a list. Freeing one reads the row and its data
// object throughout; in a large tree they are long out of the cache, so each
// row would wait for memory several times. The rows a few steps up the list
// are asked for ahead, their data objects a little later (once the row's own
// line, which names them, has come in), and the rows under a row later still
// (once its list of them has come in).
template <class L, class F, class G>
void PrefetchRowsAhead(const L& Items, F DataOf, G ChildrenOf) {
  constexpr size_t RowAhead = 12, DataAhead = 6, ChildAhead = 3;
  const size_t N = Items.size();
  if (N > RowAhead) PrefetchBytes(Items[N - 1 - RowAhead], RowPrefetchBytes);
  if (N > DataAhead) {
    const auto* Row = Items[N - 1 - DataAhead];
    if (const void* D = DataOf(Row)) PrefetchBytes(D, DataPrefetchBytes);
    const auto& Kids = ChildrenOf(Row);
    if (!Kids.empty()) PrefetchLine(Kids.data() + Kids.size() - 1);
  }
  if (N > ChildAhead) {
    const auto& Kids = ChildrenOf(Items[N - 1 - ChildAhead]);
    for (size_t K = Kids.size(), Taken = 0; K-- > 0 && Taken < 4; ++Taken) PrefetchBytes(Kids[K], RowPrefetchBytes);
  }
}
}  // namespace

void TKxCustomInspectorItem::Clear() {
  // Handlers run while the rows go (the selection moving off a row, data
  // objects told of others leaving) may free this item, or the inspector and
  // its rows: each step first checks that this item still lives.
  TKxCustomInspector* Insp = FInspector;
  std::weak_ptr<void> InspAlive = Insp ? Insp->GetAliveToken() : std::weak_ptr<void>();
  if (Insp) Insp->BeginUpdate();
  auto EndUpdate = [&] {
    if (Insp && !InspAlive.expired()) Insp->EndUpdate();
  };
  if (FItems.empty()) {
    EndUpdate();
    return;
  }
  std::weak_ptr<void> Life = GetLife();
  // The data objects that go leave the register's tables together.
  TKxInspDataReg* Reg = DataRegister();
  Reg->BeginTeardown();
  // The rows' display parent (the same for all of them: it is found among
  // this item and those above it) is sorted again once, not once for each
  // row that goes.
  TKxCustomInspectorItem* DP = FItems.back()->GetDisplayParent();
  try {
    // From the last child up; freeing one may take others with it (the
    // members of a set go with the set's data).
    while (!FItems.empty()) {
      PrefetchRowsAhead(
          FItems, [](const TKxCustomInspectorItem* I) { return I->FData; },
          [](const TKxCustomInspectorItem* I) -> const TKxInspItemList& { return I->FItems; });
      if (!DeleteRow(Integer(FItems.size()) - 1, DP) || Life.expired()) break;
    }
    if (!Life.expired()) (DP ? DP : this)->InvalidateSort();
  } catch (...) {
    Reg->EndTeardown();
    EndUpdate();
    throw;
  }
  Reg->EndTeardown();
  EndUpdate();
}

TKxCustomInspectorItem* TKxCustomInspectorItem::GetNextSibling() const {
  if (!FParent) return nullptr;
  Integer I = FParent->IndexOf(this);
  return I >= 0 && I + 1 < FParent->GetCount() ? FParent->GetItems(I + 1) : nullptr;
}

Integer TKxCustomInspectorItem::GetLevel() const {
  Integer Level = -1;
  for (const TKxCustomInspectorItem* I = this; I; I = I->GetParent())
    if (!I->GetHidden()) ++Level;
  return Level;
}

TKxCustomInspectorItem* TKxCustomInspectorItem::GetDisplayParent() const {
  for (TKxCustomInspectorItem* P = GetParent(); P; P = P->GetParent())
    if (!P->GetHidden()) return P;
  return FInspector ? FInspector->GetRoot() : nullptr;
}

TKxCustomInspectorItem* TKxCustomInspectorItem::GetCategory() const {
  for (TKxCustomInspectorItem* P = GetParent(); P; P = P->GetParent())
    if (P->IsCategory()) return P;
  return nullptr;
}

TKxCustomInspectorItem* TKxCustomInspectorItem::GetBaseCategory() const {
  if (IsCategory() && GetLevel() == 0) return const_cast<TKxCustomInspectorItem*>(this);
  TKxCustomInspectorItem* C = GetCategory();
  while (C && C->GetLevel() > 0) C = C->GetCategory();
  return C;
}

bool TKxCustomInspectorItem::GetIsCompoundColumn() const {
  // Compound items keep their columns outside the child list.
  return dynamic_cast<const TKxInspectorCustomCompoundItem*>(FParent) && FParent->IndexOf(this) < 0;
}

bool TKxCustomInspectorItem::HasViewableItems() const {
  for (TKxCustomInspectorItem* C : FItems)
    if (C->GetVisible() && (!C->GetHidden() || (C->GetExpanded() && C->HasViewableItems()))) return true;
  return false;
}

void TKxCustomInspectorItem::ExpandItems(bool Expand) {
  // Folding a row away from under the selection runs the selection handler,
  // which may free rows of this subtree or the whole inspector.
  std::vector<std::pair<TKxCustomInspectorItem*, std::weak_ptr<void>>> Children;
  Children.reserve(FItems.size());
  for (TKxCustomInspectorItem* C : FItems) Children.emplace_back(C, C->GetLife());
  for (auto& [C, Life] : Children) {
    if (Life.expired() || !C->HasViewableItems()) continue;
    C->SetExpanded(Expand);
    if (!Life.expired()) C->ExpandItems(Expand);
  }
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------
String TKxCustomInspectorItem::GetName() const { return FData ? FData->GetName() : String(); }

String TKxCustomInspectorItem::GetFullName() const {
  String ParentName = FParent ? FParent->GetFullName() : String();
  return ParentName.empty() ? GetName() : ParentName + "." + GetName();
}

String TKxCustomInspectorItem::GetDisplayName() const {
  if (FParent && FParent->GetQualifiedNames()) return FParent->GetDisplayName() + "." + FDisplayName;
  return FDisplayName;
}

void TKxCustomInspectorItem::SetDisplayName(const String& Value) {
  String S = Value;
  if (FParent && FParent->GetQualifiedNames()) {
    String Prefix = FParent->GetDisplayName() + ".";
    if (S.compare(0, Prefix.size(), Prefix) == 0) S.erase(0, Prefix.size());
  }
  if (S == FDisplayName) return;
  FDisplayName = S;
  InvalidateItem();
}

String TKxCustomInspectorItem::GetSortName() const {
  String Own = Format("%.7d", {GetDisplayIndex()});
  TKxCustomInspectorItem* DP = GetDisplayParent();
  if (DP && (!FInspector || DP != FInspector->GetRoot()) && DP->GetParent())
    return DP->GetSortName() + char(31) + Own;
  return Own;
}

// ---------------------------------------------------------------------------
// Flags
// ---------------------------------------------------------------------------
void TKxCustomInspectorItem::SetFlags(TInspectorItemFlags Value) {
  if (Value.Contains(iifOwnerDrawListFixed) && Value.Contains(iifOwnerDrawListMaxHeight))
    Value.Exclude(iifOwnerDrawListFixed);
  if (Value.Contains(iifOwnerDrawListFixed) && Value.Contains(iifOwnerDrawListVariable))
    Value.Exclude(iifOwnerDrawListFixed);
  if (Value.Contains(iifAllowNonListValues) || Value.Contains(iifOwnerDrawListFixed) ||
      Value.Contains(iifOwnerDrawListVariable) || Value.Contains(iifOwnerDrawListMaxHeight))
    Value.Include(iifValueList);
  static_assert(iifOwnerDrawListMaxHeight < 16, "the flags are kept in 16 bits");
  const TInspectorItemFlags Old = TInspectorItemFlags::FromInt(FFlags);
  if (Value == Old) return;
  const TInspectorItemFlags Structural{iifHidden, iifExpanded, iifVisible};
  bool ListChanged = (Value * Structural) != (Old * Structural);
  const bool NowReadOnly = Value.Contains(iifReadonly) && !Old.Contains(iifReadonly);
  const bool NowWritable = !Value.Contains(iifReadonly) && Old.Contains(iifReadonly);
  FFlags = uint16_t(Value.ToInt() & 0xFFFF);
  // A row made read-only under its open editor takes nothing more from it;
  // the selected row made writable again edits again.
  if (NowReadOnly && FEditing) DoneEdit(true);
  if (NowWritable && !FEditing && FInspector && !FInspector->IsDestroying() && FInspector->GetSelected() == this)
    InitEdit();
  if (ListChanged)
    InvalidateList();
  else
    InvalidateItem();
}

void TKxCustomInspectorItem::SetFlag(TInspectorItemFlag F, bool On) {
  if (HasFlag(F) == On) return;
  TInspectorItemFlags V = GetFlags();
  if (On)
    V.Include(F);
  else
    V.Exclude(F);
  SetFlags(V);
}

// ---------------------------------------------------------------------------
// Display order
// ---------------------------------------------------------------------------
void TKxCustomInspectorItem::BuildDisplayableList(TKxInspectorItemInstances& ItemList) {
  ItemList.reserve(std::max<size_t>(ItemList.capacity(), 64));
  for (TKxCustomInspectorItem* C : FItems) {
    if (C->GetHidden()) {
      TKxInspectorItemInstances Sub;
      C->BuildDisplayableList(Sub);
      for (TKxCustomInspectorItem* S : Sub)
        if (std::find(ItemList.begin(), ItemList.end(), S) == ItemList.end()) ItemList.push_back(S);
    } else {
      ItemList.push_back(C);
    }
  }
}

void TKxCustomInspectorItem::ApplyDisplayIndices(const TKxInspectorItemInstances& ItemList) {
  for (Integer I = Integer(ItemList.size()) - 1; I >= 0; --I) ItemList[size_t(I)]->SetDisplayIndexValue(I);
}

void TKxCustomInspectorItem::NaturalSort() {
  TKxInspectorItemInstances L;
  BuildDisplayableList(L);
  ApplyDisplayIndices(L);
}

namespace {
// A row's name as the alphabetical sort compares it: an all-ASCII name
// also in lower case, which orders as the locale-aware comparison orders
// two such names (letters without case, then length), at the cost of a
// plain comparison.
struct TSortName {
  TKxCustomInspectorItem* Item;
  String Name;
  String Folded;
  bool Ascii;
};

TSortName SortNameOf(TKxCustomInspectorItem* Item) {
  TSortName N{Item, Item->GetDisplayName(), String(), true};
  N.Folded = N.Name;
  for (char& C : N.Folded) {
    if (static_cast<unsigned char>(C) >= 0x80) {
      N.Ascii = false;
      break;
    }
    if (C >= 'A' && C <= 'Z') C = char(C + 32);
  }
  return N;
}
}  // namespace

void TKxCustomInspectorItem::AlphaSort() {
  TKxInspectorItemInstances L;
  BuildDisplayableList(L);
  // Each name is asked for once, not once per comparison.
  std::vector<TSortName> Names;
  Names.reserve(L.size());
  for (TKxCustomInspectorItem* I : L) Names.push_back(SortNameOf(I));
  std::stable_sort(Names.begin(), Names.end(), [](const TSortName& A, const TSortName& B) {
    if (A.Ascii && B.Ascii) return A.Folded < B.Folded;
    return AnsiCompareText(A.Name, B.Name) < 0;
  });
  for (size_t I = 0; I < L.size(); ++I) L[I] = Names[I].Item;
  ApplyDisplayIndices(L);
}

void TKxCustomInspectorItem::DataSort() {
  TKxInspectorItemInstances L;
  BuildDisplayableList(L);
  // A copy: the handler may set another one while the rows are sorted.
  const TInspectorItemSortCompare Compare = GetOnCompare();
  std::stable_sort(L.begin(), L.end(), [&Compare](TKxCustomInspectorItem* A, TKxCustomInspectorItem* B) {
    return Compare && Compare(A, B) < 0;
  });
  ApplyDisplayIndices(L);
}

void TKxCustomInspectorItem::Sort() {
  switch (GetSortKind()) {
    case iskNone: NaturalSort(); break;
    case iskName: AlphaSort(); break;
    case iskCustom: DataSort(); break;
    case iskManual: break;
  }
}

void TKxCustomInspectorItem::UpdateDisplayOrder(TKxCustomInspectorItem* Item, Integer NewIndex) {
  TKxInspectorItemInstances L;
  BuildDisplayableList(L);
  std::stable_sort(L.begin(), L.end(), [](TKxCustomInspectorItem* A, TKxCustomInspectorItem* B) {
    Integer a = A->GetDisplayIndex(), b = B->GetDisplayIndex();
    if (a < 0) return false;
    return b < 0 || a < b;
  });
  auto It = std::find(L.begin(), L.end(), Item);
  if (It != L.end()) L.erase(It);
  NewIndex = std::clamp<Integer>(NewIndex, 0, Integer(L.size()));
  L.insert(L.begin() + NewIndex, Item);
  ApplyDisplayIndices(L);
}

void TKxCustomInspectorItem::SetDisplayIndex(Integer Value) {
  if (Value != FDisplayIndex) {
    if (TKxCustomInspectorItem* DP = GetDisplayParent()) DP->UpdateDisplayOrder(this, Value);
  }
  SetSortKind(iskManual);
  InvalidateSort();
}

void TKxCustomInspectorItem::SetSortKind(TInspectorItemSortKind Value) {
  if (Value == iskCustom && !(FOnCompare && *FOnCompare)) Value = iskNone;
  if (Value == FSortKind) return;
  FSortKind = Value;
  InvalidateSort();
}

void TKxCustomInspectorItem::SetOnCompare(const TInspectorItemSortCompare& Value) {
  const TInspectorItemSortCompare Old = GetOnCompare();
  if (Value.AsMethod() == Old.AsMethod() && bool(Value) == bool(Old)) return;
  if (Value)
    FOnCompare = std::make_unique<TInspectorItemSortCompare>(Value);
  else
    FOnCompare.reset();
  if (!Value) FSortKind = iskNone;
  InvalidateSort();
}

Integer TKxCustomInspectorItem::DoCompare(TKxCustomInspectorItem* Item) {
  const TInspectorItemSortCompare Compare = GetOnCompare();
  return Compare ? Compare(this, Item) : 0;
}

void TKxCustomInspectorItem::InvalidateSort() {
  if (FInspector && FInspector->GetLockCount() > 0) {
    FInspector->NotifySort(this);
    return;
  }
  if (GetSortKind() != iskManual) Sort();
  if (!FInspector || FInspector->GetLockCount() != -1) InvalidateList();
}

// ---------------------------------------------------------------------------
// Row height
// ---------------------------------------------------------------------------
Integer TKxCustomInspectorItem::SizingValue(TItemRowSizing Rule) const {
  switch (Rule) {
    case irsNameHeight: return FInspector ? FInspector->GetNameHeight() : 0;
    case irsValueHeight: return FInspector ? FInspector->GetValueHeight() : 0;
    case irsItemHeight: return FInspector ? FInspector->GetItemHeight() : 0;
    default: return Rule;
  }
}

Integer TKxCustomInspectorItem::GetHeight() const {
  if (FRowSizing.GetSizingFactor() == irsNoReSize) return FInspector ? FInspector->GetItemHeight() : 0;
  Int64 H = Int64(SizingValue(FRowSizing.GetMinHeight())) +
            Int64(FHeightFactor) * SizingValue(FRowSizing.GetSizingFactor());
  return Integer(std::min<Int64>(H, INT32_MAX));
}

void TKxCustomInspectorItem::SetHeight(Integer Value) {
  Integer V = std::max(0, Value - SizingValue(FRowSizing.GetMinHeight()));
  Integer Unit = SizingValue(FRowSizing.GetSizingFactor());
  V = FRowSizing.GetSizingFactor() != irsNoReSize && Unit > 0 ? V / Unit : 0;
  if (V == FHeightFactor) return;
  // The new height clears the layout; it is laid out again when next
  // asked for (at once when unlocked), not for each row of a build.
  SetHeightFactor(V);
  InvalidateItem();
}

void TKxCustomInspectorItem::SetHeightFactor(Integer Value) {
  FHeightFactor = Value;
  if (FInspector) FInspector->InvalidateHeight();
  InvalidateItem();
}

void TKxCustomInspectorItem::SetRowSizing(TKxInspectorItemSizing* Value) {
  if (Value && Value != &FRowSizing) FRowSizing.Assign(Value);
}

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------
Integer TKxCustomInspectorItem::GetInspectorPaintGeneration() const {
  return FInspector ? FInspector->GetPaintGeneration() : 0;
}

void TKxCustomInspectorItem::UpdateLastPaintGeneration() { FLastPaintGeneration = GetInspectorPaintGeneration(); }

TRect TKxCustomInspectorItem::GetRects(TInspectorPaintRect Kind) const {
  if (!FRects || FLastPaintGeneration != GetInspectorPaintGeneration()) return TRect();
  return FRects->R[Kind];
}

void TKxCustomInspectorItem::SetRects(TInspectorPaintRect Kind, const TRect& Value) {
  bool Stale = FLastPaintGeneration != GetInspectorPaintGeneration();
  UpdateLastPaintGeneration();
  if (!FRects) {
    FRects = std::make_unique<TPaintRects>();
  } else if (Stale) {
    for (TRect& R : FRects->R) R = TRect();
  }
  FRects->R[Kind] = Value;
}

// ---------------------------------------------------------------------------
// Value and drawing
// ---------------------------------------------------------------------------
bool TKxCustomInspectorItem::CanEdit() const {
  if (IsCategory() || GetReadOnly() || (FInspector && FInspector->GetReadOnly())) return false;
  return FData && FData->IsInitialized() && FData->HasValue();
}

String TKxCustomInspectorItem::GetValueText() const {
  try {
    if (!FData || !FData->IsInitialized()) return RsKxInspItemUnInitialized;
    if (!FData->HasValue()) return RsKxInspItemNoValue;
    if (!FData->IsAssigned()) return RsKxInspItemUnassigned;
    return GetDisplayValue();
  } catch (Exception& E) {
    return RsKxInspItemValueException + E.ClassName() + ": " + E.Message();
  } catch (std::exception& E) {
    return RsKxInspItemValueException + String("std::exception: ") + E.what();
  }
}

void TKxCustomInspectorItem::DrawName(TCanvas* ACanvas) {
  const TKxInspectorPainter::TOwnRowDrawing Own(this);
  TRect R = GetRects(iprName);
  TKxInspectorPainter* P = FInspector ? FInspector->GetActivePainter() : nullptr;
  if (P && P->GetDrawNameEndEllipsis()) {
    R.Right -= 2;
    DrawText(ACanvas, GetDisplayName(), -1, R, DT_END_ELLIPSIS | DT_SINGLELINE | DT_NOPREFIX);
  } else {
    DrawBoxedText(ACanvas, R, GetDisplayName());
  }
}

void TKxCustomInspectorItem::DrawBoxedText(TCanvas* ACanvas, const TRect& R, const String& Text) {
  TKxInspectorPainter* P = FInspector ? FInspector->GetActivePainter() : nullptr;
  if (P && P->TextBoxFilled(ACanvas, R)) {
    // The box already holds the brush's colour alone: the text is drawn
    // without filling it again, which would change nothing.
    TBrush* B = ACanvas->Brush();
    B->SetStyle(bsClear);
    try {
      ACanvas->TextRect(R, R.Left, R.Top, Text);
    } catch (...) {
      B->SetStyle(bsSolid);
      throw;
    }
    B->SetStyle(bsSolid);
  } else {
    ACanvas->TextRect(R, R.Left, R.Top, Text);
  }
}

void TKxCustomInspectorItem::DrawValue(TCanvas* ACanvas) {
  const TKxInspectorPainter::TOwnRowDrawing Own(this);
  String Text = GetValueText();
  TRect R = GetRects(iprValue);
  if (GetEditing()) {
    TColor Saved = ACanvas->Brush()->GetColor();
    ACanvas->Brush()->SetColor(clWindow);
    R = GetRects(iprValueArea);
    R.Top += 1;
    ACanvas->FillRect(R);
    DrawEditor(ACanvas);
    ACanvas->Brush()->SetColor(Saved);
  } else if (GetMultiline()) {
    DrawText(ACanvas, Text, -1, R, DT_WORDBREAK | DT_EDITCONTROL);
  } else {
    DrawBoxedText(ACanvas, R, Text);
  }
}

// ---------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------
void TKxCustomInspectorItem::InvalidateItem() {
  if (FInspector) FInspector->InvalidateItem(this);
}

void TKxCustomInspectorItem::InvalidateList() {
  if (FInspector) FInspector->InvalidateList();
}

void TKxCustomInspectorItem::InvalidateMetaData() { InvalidateItem(); }

void TKxCustomInspectorItem::InvalidateValue() { DoValueChanged(); }

void TKxCustomInspectorItem::DoValueChanged() {
  if (OnValueChanged) OnValueChanged.Call(this);
}

void TKxCustomInspectorItem::DoAfterItemCreate() {
  if (FInspector) FInspector->DoAfterItemCreate(this);
}

// ---------------------------------------------------------------------------
// Category item
// ---------------------------------------------------------------------------
void TKxInspectorCustomCategoryItem::SetFlags(TInspectorItemFlags Value) {
  Value = Value - TInspectorItemFlags{iifAutoUpdate, iifMultiLine, iifValueList, iifAllowNonListValues,
                                      iifOwnerDrawListFixed, iifOwnerDrawListVariable, iifEditButton,
                                      iifOwnerDrawListMaxHeight};
  Value = Value + TInspectorItemFlags{iifReadonly, iifEditFixed};
  TKxCustomInspectorItem::SetFlags(Value);
}

}  // namespace kx
