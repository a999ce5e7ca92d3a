// Property stores: components that save their own published properties into
// an application storage and read them back.
//
// A store keeps its published values under AppStoragePath in AppStorage, one
// value per property (see KxAppStorage for how each kind is kept). Nested
// stores (published properties holding a property store) go into a folder of
// the property's name with their own ignore lists. These names are never
// stored: the store's own settings (AppStorage, AppStoragePath, AutoLoad,
// ClearBeforeLoad, DeleteBeforeStore, Enabled, ReadOnly, IgnoreLastLoadTime,
// IgnoreProperties, the four load and store events), AboutQuill, Name and
// Tag; nor the names in IgnoreProperties.
//
// A list store adds entries. Under its path it keeps, besides its published
// values, <ItemName>Count and for entry i the value <ItemName>i holding the
// entry's text and, when the entry has an object, the folder <ItemName>i
// holding the object's values.
//
// Stores describe themselves to property editors (IKxPropertyEditorHandler):
// their name, or their class name without the leading T when unnamed; every
// published property except the never-stored ones above is shown under its
// own name, and properties holding another store are shown as nodes of their
// own. Descendants override the handler's members to give names and
// descriptions. List stores also answer IKxPropertyListEditorHandler.
#pragma once

#include "KxAppStorage.h"
#include "KxPropertyEditorIntf.h"

namespace kx {

// The names a store does not save. AddDelete(Name, True) removes Name,
// AddDelete(Name, False) adds it (once).
class TKxIgnorePropertiesStringList : public TStringList {
  VCL_DECLARE_CLASS(TKxIgnorePropertiesStringList, TStringList)
 public:
  TKxIgnorePropertiesStringList() = default;
  void AddDelete(const String& Name, bool Delete);
};

class TKxCustomPropertyStore : public TKxComponent, public IKxAppStorageHandler, public IKxPropertyEditorHandler {
  VCL_DECLARE_CLASS(TKxCustomPropertyStore, TKxComponent)
 public:
  explicit TKxCustomPropertyStore(TComponent* AOwner);
  ~TKxCustomPropertyStore() override;

  // From a store of the same class: its published values (the objects they
  // hold are copied with Assign).
  void Assign(TPersistent* Source) override;
  // A new store of this class with this store's published values.
  TKxCustomPropertyStore* Clone(TComponent* AOwner);
  void Loaded() override;

  // Save / read the published values (and entries); nothing happens while
  // disabled or without a storage, and nothing is saved while read-only.
  virtual void StoreProperties();
  virtual void LoadProperties();
  // Back to an empty state (list stores drop their entries).
  virtual void Clear();

  TKxCustomAppStorage* GetAppStorage() const { return FAppStorage; }
  virtual void SetAppStorage(TKxCustomAppStorage* Value);
  const String& GetAppStoragePath() const { return FAppStoragePath; }
  virtual void SetPath(const String& Value);
  bool GetAutoLoad() const { return FAutoLoad; }
  void SetAutoLoad(bool Value) { FAutoLoad = Value; }
  bool GetClearBeforeLoad() const { return FClearBeforeLoad; }
  void SetClearBeforeLoad(bool Value) { FClearBeforeLoad = Value; }
  bool GetDeleteBeforeStore() const { return FDeleteBeforeStore; }
  void SetDeleteBeforeStore(bool Value) { FDeleteBeforeStore = Value; }
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  TKxIgnorePropertiesStringList* GetIgnoreProperties() const { return FIgnoreProperties.get(); }
  // Copies the names.
  void SetIgnoreProperties(TStrings* Value);
  // True when the published property of that name is saved.
  bool IsStoredProperty(const String& Name) const;

  TNotifyEvent OnBeforeLoadProperties;
  TNotifyEvent OnAfterLoadProperties;
  TNotifyEvent OnBeforeStoreProperties;
  TNotifyEvent OnAfterStoreProperties;

  // A store inside another object: takes the storage and path and saves or
  // reads itself there.
  void ReadFromAppStorage(TKxCustomAppStorage* AppStorage, const String& BasePath) override;
  void WriteToAppStorage(TKxCustomAppStorage* AppStorage, const String& BasePath) override;

  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TComponent::QueryInterface(IID, Obj); }
  Integer AddRef() override { return TComponent::AddRef(); }
  Integer Release() override { return TComponent::Release(); }

  String GetVisibleObjectName() override;
  String GetPropertyDisplayName(const String& PropertyName) override { return PropertyName; }
  String GetObjectDescription() override { return String(); }
  String GetPropertyDescription(const String&) override { return String(); }
  bool IsPropertyDisplayed(const String& PropertyName) override;
  bool IsPropertyEditedInline(const String& PropertyName) override;

 protected:
  // Gives nested stores this store's storage and their paths below its path.
  virtual void UpdateChildPaths();
  // The steps inside LoadProperties / StoreProperties.
  virtual void LoadData();
  virtual void StoreData();
  // The stored name of a property; Reading tells which way.
  virtual void TranslatePropertyName(TObject* Instance, String& Name, bool Reading) {}
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The published properties that are saved, in declaration order.
  std::vector<PPropInfo> StoredProperties() const;
  String PropertyPath(PPropInfo P, bool Reading);
  // True for a property holding a store that is itself in the middle of
  // passing its storage on, loading or storing: a store that points back to
  // one of the stores it belongs to is not visited again.
  bool IsBusyStore(PPropInfo P);

 private:
  bool FBusy = false;
  TKxCustomAppStorage* FAppStorage = nullptr;
  String FAppStoragePath;
  bool FAutoLoad = false;
  bool FClearBeforeLoad = false;
  bool FDeleteBeforeStore = false;
  bool FEnabled = true;
  bool FReadOnly = false;
  std::unique_ptr<TKxIgnorePropertiesStringList> FIgnoreProperties;
};

class TKxCustomPropertyListStore : public TKxCustomPropertyStore, public IKxPropertyListEditorHandler {
  VCL_DECLARE_CLASS(TKxCustomPropertyListStore, TKxCustomPropertyStore)
 public:
  explicit TKxCustomPropertyListStore(TComponent* AOwner);
  ~TKxCustomPropertyListStore() override;

  // The entries: each string names an entry, its object is the entry. The
  // list owns the objects: removing them through Clear or the store's
  // destruction frees them (unless FreeObjects is off); a component entry
  // freed elsewhere leaves the list by itself.
  TStringList* GetItems() const;
  Integer GetCount() const { return GetItems()->Count(); }
  TObject* GetObject(Integer Index) const { return GetItems()->GetObject(Index); }
  // Adds an entry (taking the object).
  Integer AddObject(const String& Key, TObject* AObject);
  const String& GetItemName() const { return FItemName; }
  bool GetFreeObjects() const { return FFreeObjects; }
  void SetFreeObjects(bool Value) { FFreeObjects = Value; }

  void Clear() override;
  // Also copies the entries (their objects cloned).
  void Assign(TPersistent* Source) override;

  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TComponent::QueryInterface(IID, Obj); }
  Integer AddRef() override { return TComponent::AddRef(); }
  Integer Release() override { return TComponent::Release(); }

  // New entries and copies get the key of no text (a copy: the key of the
  // entry copied) and go to the end of the list.
  Integer GetEntryCount() override { return GetCount(); }
  TPersistent* GetEntry(Integer Index) override;
  void MoveEntry(Integer FromIndex, Integer ToIndex) override;
  TPersistent* CreateNewEntry() override;
  TPersistent* CreateEntryCopy(Integer Index) override;
  void DeleteEntry(Integer Index) override;

 protected:
  virtual TStringList* CreateItemList();
  // A new entry object; null (the default) keeps entries as texts only.
  virtual TPersistent* CreateObject() { return nullptr; }
  void SetItemName(const String& Value) { FItemName = Value; }
  void LoadData() override;
  void StoreData() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ClearItems();

  mutable std::unique_ptr<TStringList> FItems;
  String FItemName = "Item";
  bool FFreeObjects = true;
};

}  // namespace kx
