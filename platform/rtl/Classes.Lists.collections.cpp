// TCollectionItem, TCollection and TOwnedCollection.
#include <algorithm>

#include "Classes.Lists.h"
#include "SysUtils.h"

namespace vcl {

VCL_ENUM(TCollectionNotification, cnAdded, cnExtracting, cnDeleting)

TCollection* FactoryArgAsCollection(TObject* Arg) {
  // A null argument yields a null collection and raises no flag, so the item is then built outside
  // any collection.
  if (!Arg) return nullptr;
  auto* C = dynamic_cast<TCollection*>(Arg);
  if (!C) throw EInvalidCast("Invalid class typecast");
  // The factory constructs the item right after this, and the class record
  // calls AfterConstruction once it is built.
  C->FAdding = true;
  return C;
}

// ---------------------------------------------------------------------------
// TCollectionItem
// ---------------------------------------------------------------------------
TCollectionItem::TCollectionItem(TCollection* Collection) {
  if (!Collection) return;
  // Created by a class-record factory: the collection hears of the item in
  // AfterConstruction, once the descendant's constructor has run. Created
  // with a bare new, it hears of it now.
  FAddPending = Collection->FAdding;
  // The flag is used up by the first item built, before InsertItem runs. Another item that a
  // descendant's constructor makes with a bare new is thus announced at once instead of waiting
  // for an AfterConstruction call.
  Collection->FAdding = false;
  Collection->InsertItem(this);
}

// Delete, Clear and Assign detach an item before freeing it, so FCollection is null here and its
// departure is not reported twice.
TCollectionItem::~TCollectionItem() {
  // An item whose construction failed leaves without being announced.
  if (FCollection) FCollection->RemoveItem(this, !FAddPending);
}

void TCollectionItem::AfterConstruction() {
  TPersistent::AfterConstruction();
  // Items announced by InsertItem arrive here with the flag down and must not be announced again.
  if (!FAddPending) return;
  FAddPending = false;
  if (FCollection) {
    FCollection->SetItemName(this);
    FCollection->Notify(this, cnAdded);
    FCollection->Changed();
  }
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (FCollection == Value) return;
  // checked before leaving the old collection, so a refused move keeps the item where it was
  if (Value && Value->FItemClass && !InheritsFrom(Value->FItemClass))
    throw EListError("Invalid property value");
  if (FCollection) FCollection->RemoveItem(this, true);
  // A pending announcement belonged to the old collection. With the flag down, InsertItem names
  // and announces the item in the new one right away.
  FAddPending = false;
  if (Value) Value->InsertItem(this);
}

Integer TCollectionItem::GetIndex() const {
  if (!FCollection) return -1;
  auto& Items = FCollection->FItems;
  auto It = std::find(Items.begin(), Items.end(), this);
  return It == Items.end() ? -1 : Integer(It - Items.begin());
}

void TCollectionItem::SetIndex(Integer Value) {
  Integer Cur = GetIndex();
  // An item outside a collection, or one already in place, returns before the range check and
  // reports nothing.
  if (Cur < 0 || Cur == Value) return;
  FCollection->CheckIndex(Value);
  auto B = FCollection->FItems.begin();
  // Rotating shifts the items in between by one place. With A B C D, moving A from 0 to 2 gives B
  // C A D.
  if (Cur < Value)
    std::rotate(B + Cur, B + Cur + 1, B + Value + 1);
  else
    std::rotate(B + Value, B + Cur, B + Cur + 1);
  Changed(true);
}

String TCollectionItem::GetDisplayName() const { return ClassName(); }

void TCollectionItem::SetDisplayName(const String& Value) { Changed(false); }

String TCollectionItem::GetNamePath() const {
  if (!FCollection) return ClassName();
  return FCollection->GetNamePath() + "[" + IntToStr(GetIndex()) + "]";
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

// A change made during an update is dropped here; the outermost EndUpdate makes up for it with one
// Update(nullptr).
void TCollectionItem::Changed(bool AllItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

// ---------------------------------------------------------------------------
// TCollection
// ---------------------------------------------------------------------------
TCollection::TCollection(TClass ItemClass) : FItemClass(ItemClass) {
  // A null class is accepted at this point, but Add raises for such a collection.
  if (ItemClass && !ItemClass->InheritsFrom(TCollectionItem::StaticClass()))
    throw EInvalidCast("Invalid class typecast");
}

TCollection::~TCollection() {
  // Keeps the count above zero during destruction: Clear takes it from 1 to 2 and back to 1, so
  // Changed does not reach Update.
  FUpdateCount = 1;
  Clear();
}

void TCollection::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= Count()) TList::Error(SListIndexError, Index);
}

void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  // IDs follow the order of joining, not position, and removing an item does not give its ID back.
  Item->FID = FNextID++;
  // A pending item is already in the list with its ID; AfterConstruction performs the three
  // remaining steps.
  if (Item->FAddPending) return;
  SetItemName(Item);
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item, bool Announce) {
  // Reported while the item is still in the list, so a handler can still find its index.
  if (Announce) Notify(Item, cnExtracting);
  // usually the last one (Clear, and items freed newest first)
  auto It = std::find(FItems.rbegin(), FItems.rend(), Item);
  // A reverse iterator's base() points one past its element. For an item at index 1, It.base() is
  // index 2 and std::next(It).base() is index 1, the one to erase.
  if (It != FItems.rend()) FItems.erase(std::next(It).base());
  Item->FCollection = nullptr;
  if (Announce) Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

TCollectionItem* TCollection::Add() {
  if (!FItemClass) throw EInvalidOperation("Collection has no item class");
  FAdding = true;
  TObject* O = nullptr;
  try {
    O = FItemClass->Create(this);
  } catch (...) {
    // If the factory throws before an item has taken the flag, leaving it set would make the next
    // item built with a bare new wait for an announcement that does not come.
    FAdding = false;
    throw;
  }
  FAdding = false;
  auto* Item = dynamic_cast<TCollectionItem*>(O);
  if (!Item) {
    delete O;
    throw EInvalidCast("Invalid class typecast");
  }
  // a factory that ignored its argument
  if (Item->FCollection != this) Item->SetCollection(this);
  return Item;
}

TCollectionItem* TCollection::Insert(Integer Index) {
  // checked first, so a bad index adds nothing
  if (Index < 0 || Index > Count()) TList::Error(SListIndexError, Index);
  TCollectionItem* Item = Add();
  // The item was announced at the end of the list and moves now. With three items, Insert(1) moves
  // it from 3 to 1 and reports a second change, while Insert(3) leaves it in place.
  Item->SetIndex(Index);
  return Item;
}

void TCollection::Delete(Integer Index) {
  CheckIndex(Index);
  TCollectionItem* Item = FItems[size_t(Index)];
  // The handler may detach the item, which the test below allows for, but must not free it, since
  // it is deleted here in either case.
  Notify(Item, cnDeleting);
  // detached while still whole, then freed
  if (Item->FCollection == this) RemoveItem(Item, true);
  delete Item;
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  TCollectionUpdate U(this);
  // The list is read afresh on each pass, because a handler may add or remove items meanwhile.
  while (!FItems.empty()) {
    TCollectionItem* Item = FItems.back();
    RemoveItem(Item, true);
    delete Item;
  }
}

void TCollection::ClearAndResetID() {
  Clear();
  FNextID = 0;
}

void TCollection::Exchange(Integer Index1, Integer Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
  Changed();
}

void TCollection::Move(Integer CurIndex, Integer NewIndex) {
  CheckIndex(CurIndex);
  GetItem(CurIndex)->SetIndex(NewIndex);
}

TCollectionItem* TCollection::FindItemID(Integer ID) const {
  for (TCollectionItem* Item : FItems)
    if (Item->FID == ID) return Item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  if (FUpdateCount == 0) return;  // unbalanced: ignored rather than blocking later updates
  --FUpdateCount;
  // Nested calls stop at the count test in Changed. The outermost one runs Update even if nothing
  // was modified.
  Changed();
}

TCollectionItem* TCollection::GetItem(Integer Index) const {
  CheckIndex(Index);
  return FItems[size_t(Index)];
}

// Value itself does not join the collection; the item at Index keeps its place and its ID.
void TCollection::SetItem(Integer Index, TCollectionItem* Value) { GetItem(Index)->Assign(Value); }

void TCollection::Assign(TPersistent* Source) {
  auto* Src = dynamic_cast<TCollection*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  if (Src == this) return;
  TCollectionUpdate U(this);
  // The copies are made before the old items go, so an item that cannot be
  // assigned leaves the collection as it was.
  const std::vector<TCollectionItem*> Old = FItems;
  // Copies join behind the old items. With IDs 0 to 2 here and two source items, the copies get
  // IDs 3 and 4 at indexes 3 and 4, then slide to indexes 0 and 1 once the old items go.
  std::vector<TCollectionItem*> Copies;
  try {
    for (TCollectionItem* From : std::vector<TCollectionItem*>(Src->FItems)) {
      TCollectionItem* Item = Add();
      Copies.push_back(Item);
      Item->Assign(From);
    }
  } catch (...) {
    for (auto It = Copies.rbegin(); It != Copies.rend(); ++It)
      if ((*It)->FCollection == this) {
        RemoveItem(*It, true);
        delete *It;
      }
    throw;
  }
  for (auto It = Old.rbegin(); It != Old.rend(); ++It)
    if ((*It)->FCollection == this) {
      RemoveItem(*It, true);
      delete *It;
    }
}

String TCollection::GetPropName() const {
  if (!FPropName.empty()) return FPropName;
  TPersistent* O = GetOwner();
  if (!O) return String();
  // Finds the name by asking the owner's class-type properties which one returns this collection.
  // A hit is cached; a miss is not, so a call made before the owner has stored the collection does
  // no lasting harm.
  for (PPropInfo P : GetPropList(O->ClassType(), {tkClass}))
    if (P->GetObj && P->GetObj(O) == static_cast<const TObject*>(this)) {
      FPropName = P->Name;
      break;
    }
  return FPropName;
}

// Falls back to the class name when the owner, its path or the property name is missing. For an
// owner path Grid1 and a property Columns the result is Grid1.Columns, and the item at index 2
// adds [2].
String TCollection::GetNamePath() const {
  String Result = ClassName();
  TPersistent* O = GetOwner();
  if (!O) return Result;
  String OwnerPath = O->GetNamePath();
  if (OwnerPath.empty()) return Result;
  String Prop = GetPropName();
  if (Prop.empty()) return Result;
  return OwnerPath + "." + Prop;
}

}  // namespace vcl
