/*
 * Loads and stores a component's published properties through an application storage, finding them
 * by run-time type information. LoadProperties and StoreProperties first hand storage and path
 * down to child stores, then run LoadData or StoreData inside the storage's InUpdate, between the
 * before and after events. The list store extends those two steps with keyed entries, whose
 * objects may be stores themselves. FBusy marks a store that is already at work, so stores that
 * refer to each other do not recurse without end. Free notifications keep the references to the
 * storage and to listed components from outliving them.
 */
#include "KxPropertyStore.h"

#include "SysUtils.h"
#include "FlagGuard.h"
#include "TypInfo.h"
#include "Variants.h"

#include <memory>

namespace kx {

VCL_CLASS(TKxIgnorePropertiesStringList, TStringList)
VCL_CLASS_EX(TKxCustomPropertyStore, TKxComponent, &DefaultFactory<TKxCustomPropertyStore>,
             {
               Published<TKxCustomPropertyStore>(Rec)
                   .Implements<IKxAppStorageHandler>()
                   .Implements<IKxPropertyEditorHandler>();
             })
VCL_CLASS_EX(TKxCustomPropertyListStore, TKxCustomPropertyStore, &DefaultFactory<TKxCustomPropertyListStore>,
             { Published<TKxCustomPropertyListStore>(Rec).Implements<IKxPropertyListEditorHandler>(); })

namespace {
// These names concern the store's own settings, identity and events rather than the data it keeps.
// A descendant's published property with one of these names, in any letter case, is neither
// stored, assigned nor displayed.
const char* const NeverStored[] = {
    "AboutQuill", "AppStorage", "AppStoragePath", "AutoLoad", "ClearBeforeLoad", "Name", "Tag", "Enabled",
    "ReadOnly", "DeleteBeforeStore", "IgnoreLastLoadTime", "IgnoreProperties", "OnBeforeLoadProperties",
    "OnAfterLoadProperties", "OnBeforeStoreProperties", "OnAfterStoreProperties"};

bool IsNeverStored(const String& Name) {
  for (const char* N : NeverStored)
    if (SameText(Name, N)) return true;
  return false;
}


// Copies one published value; objects are copied into the ones there.
void CopyProperty(TObject* Dest, const TObject* Source, PPropInfo P) {
  // The property kind selects the matching pair of typed accessors. A value without a setter is
  // passed over, while an object property needs none, because its contents are assigned in place.
  switch (P->Kind()) {
    case tkClass: {
      // Objects the store holds take the values; references to components
      // that live elsewhere stay as they are.
      auto* S = dynamic_cast<TPersistent*>(GetObjectProp(Source, P));
      auto* D = dynamic_cast<TPersistent*>(GetObjectProp(Dest, P));
      // A null on either side leaves the property alone, and S != D keeps an object shared by both
      // instances from being assigned to itself.
      if (S && D && S != D && (!Is<TComponent>(D) || Is<TKxCustomPropertyStore>(D))) D->Assign(S);
      return;
    }
    case tkInteger: case tkChar: case tkWChar: case tkEnumeration: case tkSet:
      if (P->IsWritable()) SetOrdProp(Dest, P, GetOrdProp(Source, P));
      return;
    case tkInt64:
      if (P->IsWritable()) SetInt64Prop(Dest, P, GetInt64Prop(Source, P));
      return;
    case tkFloat:
      if (P->IsWritable()) SetFloatProp(Dest, P, GetFloatProp(Source, P));
      return;
    case tkString: case tkLString: case tkWString: case tkUString:
      if (P->IsWritable()) SetStrProp(Dest, P, GetStrProp(Source, P));
      return;
    case tkVariant:
      if (P->IsWritable()) SetVariantProp(Dest, P, GetVariantProp(Source, P));
      return;
    default:
      return;  // events and interfaces belong to the instance
  }
}
}  // namespace

void TKxIgnorePropertiesStringList::AddDelete(const String& Name, bool Delete) {
  Integer I = IndexOf(Name);
  if (Delete) {
    // The parameter hides the method of the same name, so the call has to be qualified.
    if (I >= 0) TStringList::Delete(I);
  } else if (I < 0) {
    Add(Name);
  }
}

// ---------------------------------------------------------------------------
// TKxCustomPropertyStore
// ---------------------------------------------------------------------------
TKxCustomPropertyStore::TKxCustomPropertyStore(TComponent* AOwner)
    : TKxComponent(AOwner), FIgnoreProperties(std::make_unique<TKxIgnorePropertiesStringList>()) {}

TKxCustomPropertyStore::~TKxCustomPropertyStore() { SetAppStorage(nullptr); }

// Copies property by property only from a store of exactly the same class, because this class's
// descriptors are applied to both objects; other sources go to the inherited Assign.
// FIgnoreProperties plays no part here, so properties ignored for storage are still copied.
void TKxCustomPropertyStore::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxCustomPropertyStore*>(Source);
  if (!S || S->ClassType() != ClassType()) {
    TKxComponent::Assign(Source);
    return;
  }
  if (S == this) return;
  TFlagGuard Busy(FBusy);
  for (PPropInfo P : ClassType()->AllProps())
    if (!IsNeverStored(P->Name) && P->IsReadable() && !IsBusyStore(P)) CopyProperty(this, S, P);
}

// Instantiates the run-time class, so a descendant is cloned as itself, and fills the new store
// through Assign. What Assign leaves out, such as storage, path and ignore list, is not carried
// over.
TKxCustomPropertyStore* TKxCustomPropertyStore::Clone(TComponent* AOwner) {
  auto* C = dynamic_cast<TKxCustomPropertyStore*>(ClassType()->CreateComponent(AOwner));
  if (!C) throw EKxAppStorageError(ClassName() + " cannot be created");
  try {
    C->Assign(this);
  } catch (...) {
    delete C;
    throw;
  }
  return C;
}

// Automatic loading waits until the component has been streamed in, when its storage and path are
// set.
void TKxCustomPropertyStore::Loaded() {
  TKxComponent::Loaded();
  if (FAutoLoad) LoadProperties();
}

// The free notification moves along with the reference, so the storage in use can clear
// FAppStorage when it is destroyed. Setting the same storage again returns before the child stores
// are touched.
void TKxCustomPropertyStore::SetAppStorage(TKxCustomAppStorage* Value) {
  if (Value == FAppStorage) return;
  if (FAppStorage) FAppStorage->RemoveFreeNotification(this);
  FAppStorage = Value;
  if (FAppStorage) FAppStorage->FreeNotification(this);
  UpdateChildPaths();
}

void TKxCustomPropertyStore::SetPath(const String& Value) {
  FAppStoragePath = Value;
  UpdateChildPaths();
}

void TKxCustomPropertyStore::SetIgnoreProperties(TStrings* Value) {
  if (Value) FIgnoreProperties->Assign(Value);
}

// Clears this store's pointer only: child stores registered with the storage themselves in
// SetAppStorage.
void TKxCustomPropertyStore::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FAppStorage) FAppStorage = nullptr;
}

bool TKxCustomPropertyStore::IsStoredProperty(const String& Name) const {
  return !IsNeverStored(Name) && FIgnoreProperties->IndexOf(Name) < 0 && GetPropInfo(this, Name);
}

// Applies the tests of IsStoredProperty to the whole class and also asks for readability. Loading,
// storing and path updates all walk this result, so an ignored name drops out of all three.
std::vector<PPropInfo> TKxCustomPropertyStore::StoredProperties() const {
  std::vector<PPropInfo> R;
  for (PPropInfo P : ClassType()->AllProps())
    if (P->IsReadable() && !IsNeverStored(P->Name) && FIgnoreProperties->IndexOf(P->Name) < 0) R.push_back(P);
  return R;
}

String TKxCustomPropertyStore::PropertyPath(PPropInfo P, bool Reading) {
  String N = P->Name;
  TranslatePropertyName(this, N, Reading);
  return TKxCustomAppStorage::ConcatPaths({FAppStoragePath, N});
}

// Tells whether the property leads back to a store already at work. If A holds B and B holds A, A
// marks itself busy and updates B; B then finds A busy and skips it, which ends the cycle.
bool TKxCustomPropertyStore::IsBusyStore(PPropInfo P) {
  if (P->Kind() != tkClass) return false;
  auto* S = dynamic_cast<TKxCustomPropertyStore*>(GetObjectProp(this, P));
  return S && S->FBusy;
}

void TKxCustomPropertyStore::UpdateChildPaths() {
  TFlagGuard Busy(FBusy);
  for (PPropInfo P : StoredProperties()) {
    if (P->Kind() != tkClass || IsBusyStore(P)) continue;
    auto* Child = dynamic_cast<TKxCustomPropertyStore*>(GetObjectProp(this, P));
    if (!Child || Child == this) continue;
    // Storage comes before path. SetAppStorage returns early when the storage is unchanged, but
    // SetPath always walks on to the child's own children, so the whole branch ends with its final
    // paths.
    Child->SetAppStorage(FAppStorage);
    Child->SetPath(PropertyPath(P, false));
  }
}

void TKxCustomPropertyStore::LoadData() {
  for (PPropInfo P : StoredProperties())
    if (!IsBusyStore(P)) FAppStorage->ReadProperty(PropertyPath(P, true), this, P->Name, true, true);
}

void TKxCustomPropertyStore::StoreData() {
  for (PPropInfo P : StoredProperties())
    if (!IsBusyStore(P)) FAppStorage->WriteProperty(PropertyPath(P, false), this, P->Name, true);
}

// Does nothing, and fires no events, when disabled or without a storage. Child paths are renewed
// on each run, since a child object or the ignore list may have changed without passing through
// SetAppStorage or SetPath.
void TKxCustomPropertyStore::LoadProperties() {
  if (!FEnabled || !FAppStorage) return;
  TFlagGuard Busy(FBusy);
  UpdateChildPaths();
  if (OnBeforeLoadProperties) OnBeforeLoadProperties(this);
  FAppStorage->InUpdate([&] {
    // In a list store this drops the entries even if the storage holds no list to replace them;
    // LoadData alone would keep them in that case.
    if (FClearBeforeLoad) Clear();
    LoadData();
  });
  if (OnAfterLoadProperties) OnAfterLoadProperties(this);
}

// FReadOnly blocks storing but not loading.
void TKxCustomPropertyStore::StoreProperties() {
  if (!FEnabled || !FAppStorage || FReadOnly) return;
  TFlagGuard Busy(FBusy);
  UpdateChildPaths();
  if (OnBeforeStoreProperties) OnBeforeStoreProperties(this);
  FAppStorage->InUpdate([&] {
    // Removes leftovers under this path that StoreData would not overwrite, such as the value of a
    // property that has since been ignored.
    if (FDeleteBeforeStore) FAppStorage->DeleteSubTree(FAppStoragePath);
    StoreData();
  });
  if (OnAfterStoreProperties) OnAfterStoreProperties(this);
}

void TKxCustomPropertyStore::Clear() {}

// Without a component name the class name serves, less its leading T: TKxCustomPropertyStore shows
// as KxCustomPropertyStore. The size test keeps a one-letter class name from becoming empty.
String TKxCustomPropertyStore::GetVisibleObjectName() {
  if (!GetName().empty()) return GetName();
  String N = ClassName();
  return N.size() > 1 && (N[0] == 'T' || N[0] == 't') ? N.substr(1) : N;
}

// The ignore list is not consulted, so a property left out of storage can still be shown and
// edited.
bool TKxCustomPropertyStore::IsPropertyDisplayed(const String& PropertyName) {
  return !IsNeverStored(PropertyName) && GetPropInfo(this, PropertyName);
}

// Only a property that currently holds a store becomes a node. Unknown names, null references and
// other objects count as inline.
bool TKxCustomPropertyStore::IsPropertyEditedInline(const String& PropertyName) {
  PPropInfo P = GetPropInfo(this, PropertyName);
  if (!P || P->Kind() != tkClass) return true;
  return !dynamic_cast<TKxCustomPropertyStore*>(GetObjectProp(this, P));
}

// The store stays attached to the given storage and path afterwards, so a later StoreProperties
// writes to the same place.
void TKxCustomPropertyStore::ReadFromAppStorage(TKxCustomAppStorage* AppStorage, const String& BasePath) {
  SetAppStorage(AppStorage);
  SetPath(BasePath);
  LoadProperties();
}

void TKxCustomPropertyStore::WriteToAppStorage(TKxCustomAppStorage* AppStorage, const String& BasePath) {
  SetAppStorage(AppStorage);
  SetPath(BasePath);
  StoreProperties();
}

// ---------------------------------------------------------------------------
// TKxCustomPropertyListStore
// ---------------------------------------------------------------------------
TKxCustomPropertyListStore::TKxCustomPropertyListStore(TComponent* AOwner) : TKxCustomPropertyStore(AOwner) {}

TKxCustomPropertyListStore::~TKxCustomPropertyListStore() { ClearItems(); }

TStringList* TKxCustomPropertyListStore::GetItems() const {
  // Made on first use, so that a descendant's list class is the one made.
  if (!FItems) FItems.reset(const_cast<TKxCustomPropertyListStore*>(this)->CreateItemList());
  return FItems.get();
}

TStringList* TKxCustomPropertyListStore::CreateItemList() { return new TStringList; }

// A component is watched so that Notification can drop its entry if it is destroyed elsewhere.
Integer TKxCustomPropertyListStore::AddObject(const String& Key, TObject* AObject) {
  if (auto* C = dynamic_cast<TComponent*>(AObject)) C->FreeNotification(this);
  return GetItems()->AddObject(Key, AObject);
}

void TKxCustomPropertyListStore::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomPropertyStore::Notification(AComponent, Operation);
  // Tests FItems rather than calling GetItems, which would create a list just to search it.
  if (Operation != opRemove || !FItems) return;
  // Runs backwards because Delete moves the following entries down. The key goes together with the
  // object.
  for (Integer I = FItems->Count() - 1; I >= 0; --I)
    if (FItems->GetObject(I) == AComponent) FItems->Delete(I);
}

void TKxCustomPropertyListStore::ClearItems() {
  if (!FItems) return;
  TStringsUpdate U(FItems.get());
  while (FItems->Count() > 0) {
    Integer Last = FItems->Count() - 1;
    TObject* O = FItems->GetObject(Last);
    // The entry leaves the list before its object is deleted, so a removal notice sent during
    // destruction finds nothing to delete a second time.
    FItems->Delete(Last);
    if (auto* C = dynamic_cast<TComponent*>(O)) C->RemoveFreeNotification(this);
    if (FFreeObjects) delete O;
  }
}

void TKxCustomPropertyListStore::Clear() {
  TKxCustomPropertyStore::Clear();
  ClearItems();
}

// Replaces the entries with copies after the published properties have been taken over. A source
// that is no list store leaves the entries as they are.
void TKxCustomPropertyListStore::Assign(TPersistent* Source) {
  TKxCustomPropertyStore::Assign(Source);
  auto* S = dynamic_cast<TKxCustomPropertyListStore*>(Source);
  if (!S || S == this) return;
  ClearItems();
  for (Integer I = 0; I < S->GetCount(); ++I) {
    TObject* O = S->GetObject(I);
    TObject* Copy = nullptr;
    if (auto* Store = dynamic_cast<TKxCustomPropertyStore*>(O)) {
      // The clone belongs to this store's owner, or to this store when it has none.
      Copy = Store->Clone(Owner() ? Owner() : this);
    } else if (auto* P = dynamic_cast<TPersistent*>(O)) {
      auto* C = dynamic_cast<TPersistent*>(P->ClassType()->Create());
      if (C) C->Assign(P);
      Copy = C;
    }
    // An object that is neither a store nor a persistent leaves Copy null, so its key is kept
    // without an object.
    AddObject(S->GetItems()->Get(I), Copy);
  }
}

TPersistent* TKxCustomPropertyListStore::GetEntry(Integer Index) {
  return dynamic_cast<TPersistent*>(GetItems()->GetObject(Index));
}

void TKxCustomPropertyListStore::MoveEntry(Integer FromIndex, Integer ToIndex) {
  GetItems()->Move(FromIndex, ToIndex);
}

// The new entry gets an empty key. When CreateObject gives null, nothing is added.
TPersistent* TKxCustomPropertyListStore::CreateNewEntry() {
  TPersistent* O = CreateObject();
  if (O) AddObject(String(), O);
  return O;
}

TPersistent* TKxCustomPropertyListStore::CreateEntryCopy(Integer Index) {
  TPersistent* Source = GetEntry(Index);
  if (!Source) return nullptr;
  // Holds the copy until the list has it, so a failing Assign or AddObject frees it. Its class is
  // whatever CreateObject makes, not necessarily that of the source.
  std::unique_ptr<TPersistent> O(CreateObject());
  if (!O) return nullptr;
  O->Assign(Source);
  AddObject(GetItems()->Get(Index), O.get());
  return O.release();
}

// Follows the same order as ClearItems: out of the list first, then unwatched, then freed if
// FFreeObjects is set.
void TKxCustomPropertyListStore::DeleteEntry(Integer Index) {
  TStringList* Items = GetItems();
  TObject* O = Items->GetObject(Index);
  Items->Delete(Index);
  if (auto* C = dynamic_cast<TComponent*>(O)) C->RemoveFreeNotification(this);
  if (FFreeObjects) delete O;
}

void TKxCustomPropertyListStore::StoreData() {
  TKxCustomPropertyStore::StoreData();
  TStringList* Items = GetItems();
  GetAppStorage()->WriteList(
      GetAppStoragePath(), Items, Items->Count(),
      TKxAppStorageListItemEvent([&](TKxCustomAppStorage* S, const String& Path, TObject*, Integer I,
                                     const String& Name) {
        // With an item name of "Item", entry 2 has its key written at "Item2" under the list's
        // path and its object's properties at that same path. LoadData builds the path alike, so
        // both must change together.
        String IP = TKxCustomAppStorage::ConcatPaths({Path, Name + IntToStr(I)});
        S->WriteString(IP, Items->Get(I));
        TObject* O = Items->GetObject(I);
        if (auto* Store = dynamic_cast<TKxCustomPropertyStore*>(O))
          Store->WriteToAppStorage(S, IP);
        else if (auto* P = dynamic_cast<TPersistent*>(O))
          S->WritePersistent(IP, P);
      }),
      nullptr, FItemName);
}

void TKxCustomPropertyListStore::LoadData() {
  TKxCustomPropertyStore::LoadData();
  TKxCustomAppStorage* S = GetAppStorage();
  String Path = S->GetAbsPath(GetAppStoragePath());
  // Without a stored count there is no list to read, and the present entries stay. A stored count
  // of 0 goes on and empties the list.
  if (!S->ValueStored(TKxCustomAppStorage::ConcatPaths({Path, FItemName + "Count"}))) return;
  ClearItems();
  S->ReadList(Path, GetItems(),
              TKxAppStorageListItemEvent([&](TKxCustomAppStorage* St, const String& P, TObject*, Integer I,
                                             const String& Name) {
                String IP = TKxCustomAppStorage::ConcatPaths({P, Name + IntToStr(I)});
                String Key = St->ReadString(IP);
                // A null object is allowed here: the entry then consists of its key alone.
                TPersistent* O = CreateObject();
                try {
                  if (auto* Store = dynamic_cast<TKxCustomPropertyStore*>(O))
                    Store->ReadFromAppStorage(St, IP);
                  else if (O)
                    St->ReadPersistent(IP, O);
                } catch (...) {
                  // Until AddObject the list does not know the object, so a failed read has to
                  // free it here.
                  delete O;
                  throw;
                }
                AddObject(Key, O);
              }),
              FItemName);
}

}  // namespace kx
