// Items for values that refer to objects and methods: object references
// with their properties as child rows, components chosen from a list of the
// components of their owners, fonts edited in the font dialog, font names,
// string lists edited in a small modal editor, and event handlers chosen
// from a register of named methods. Included at the end of KxInspector.h;
// include that header instead.
#pragma once

#include "KxInspector.h"
#include "vcl/Forms.h"

namespace kx {

enum TInspectorClassFlag { icfCreateMemberItems, icfShowClassName, icfRenderAsCategory };
VCL_DECLARE_ENUM(TInspectorClassFlag)
using TInspectorClassFlags = Set<TInspectorClassFlag>;
VCL_DECLARE_SET(TInspectorClassFlags)

enum TInspectorComponentFlag {
  icfShowOwnerNames, icfNoShowFirstOwnerName, icfSortComponents, icfSortOwners, icfKeepFirstOwnerAsFirst
};
VCL_DECLARE_ENUM(TInspectorComponentFlag)
using TInspectorComponentFlags = Set<TInspectorComponentFlag>;
VCL_DECLARE_SET(TInspectorComponentFlags)

enum TInspectorTMethodFlag {
  imfShowInstanceNames, imfNoShowFirstInstanceName, imfSortMethods, imfSortInstances, imfKeepFirstInstanceAsFirst
};
VCL_DECLARE_ENUM(TInspectorTMethodFlag)
using TInspectorTMethodFlags = Set<TInspectorTMethodFlag>;
VCL_DECLARE_SET(TInspectorTMethodFlags)

// An object reference: "(TClassName)", or the name of the referenced object
// as its value list gives it. While CreateMemberItems or RenderAsCategory is
// on, the object's properties (not its events) are child rows.
class TKxInspectorClassItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorClassItem, TKxCustomInspectorItem)
 public:
  TKxInspectorClassItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  ~TKxInspectorClassItem() override;
  bool CanEdit() const override;
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
  void InvalidateItem() override;
  void InvalidateMetaData() override;
  bool IsCategory() const override { return GetRenderAsCategory(); }

  virtual void CreateMembers();
  virtual void DeleteMembers();
  virtual bool GetCreateMemberItems() const { return FItemClassFlags.Contains(icfCreateMemberItems); }
  virtual TInspectorClassFlags GetItemClassFlags() const { return FItemClassFlags; }
  virtual bool GetRenderAsCategory() const { return FItemClassFlags.Contains(icfRenderAsCategory); }
  virtual bool GetShowClassName() const { return FItemClassFlags.Contains(icfShowClassName); }
  virtual void SetCreateMemberItems(bool Value) { SetClassFlag(icfCreateMemberItems, Value); }
  virtual void SetItemClassFlags(TInspectorClassFlags Value);
  virtual void SetRenderAsCategory(bool Value) { SetClassFlag(icfRenderAsCategory, Value); }
  virtual void SetShowClassName(bool Value) { SetClassFlag(icfShowClassName, Value); }

  // The object the value refers to; null for a null reference or a value
  // that cannot be read.
  TObject* ReferencedObject() const;
  // The class the value's type declares.
  TClass DeclaredClass() const;

 protected:
  // Stores the flags without any check (the component item filters first).
  void StoreItemClassFlags(TInspectorClassFlags Value) { FItemClassFlags = Value; }

 private:
  class TMemberWatch;
  void SetClassFlag(TInspectorClassFlag F, bool On);
  void FollowMemberInstance(TObject* Value);
  void MemberComponentFreed(TComponent* C);
  bool ShownAbove(TObject* Obj) const;
  TInspectorClassFlags FItemClassFlags;
  // Whose properties the child rows show; compared, never used. A component
  // is followed, and forgotten with its rows when it goes.
  TObject* FLastMemberInstance = nullptr;
  TComponent* FMemberComponent = nullptr;  // the same, when it is a component
  std::unique_ptr<TComponent> FMemberWatch;  // made when a component is first followed
  // Rows are made once the data layer has the item (it then asks for them).
  bool FMetaDataDone = false;
};

// A component reference chosen from the components its owners own. Owners
// that are freed leave the list.
class TKxInspectorComponentItem : public TKxInspectorClassItem {
  VCL_DECLARE_CLASS(TKxInspectorComponentItem, TKxInspectorClassItem)
 public:
  TKxInspectorComponentItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  ~TKxInspectorComponentItem() override;
  void SetFlags(TInspectorItemFlags Value) override;
  void SetItemClassFlags(TInspectorClassFlags Value) override;
  void GetValueList(TStrings* Strings) override;
  TInspectorComponentFlags GetItemComponentFlags() const { return FItemComponentFlags; }
  virtual void SetItemComponentFlags(TInspectorComponentFlags Value);

  Integer AddOwner(TComponent* AOwner);
  void DeleteOwner(TComponent* AOwner);
  void DeleteOwner(Integer Index);
  Integer OwnerCount() const { return Integer(FOwners.size()); }
  TComponent* GetOwners(Integer Index) const;
  void SetOwners(Integer Index, TComponent* Value);

  bool GetShowOwnerNames() const { return FItemComponentFlags.Contains(icfShowOwnerNames); }
  void SetShowOwnerNames(bool Value) { SetComponentFlag(icfShowOwnerNames, Value); }
  bool GetNoShowFirstOwnerName() const { return FItemComponentFlags.Contains(icfNoShowFirstOwnerName); }
  void SetNoShowFirstOwnerName(bool Value) { SetComponentFlag(icfNoShowFirstOwnerName, Value); }
  bool GetSortComponents() const { return FItemComponentFlags.Contains(icfSortComponents); }
  void SetSortComponents(bool Value) { SetComponentFlag(icfSortComponents, Value); }
  bool GetSortOwners() const { return FItemComponentFlags.Contains(icfSortOwners); }
  void SetSortOwners(bool Value) { SetComponentFlag(icfSortOwners, Value); }
  bool GetKeepFirstOwnerAsFirst() const { return FItemComponentFlags.Contains(icfKeepFirstOwnerAsFirst); }
  void SetKeepFirstOwnerAsFirst(bool Value) { SetComponentFlag(icfKeepFirstOwnerAsFirst, Value); }

 private:
  class TOwnerWatch;
  void SetComponentFlag(TInspectorComponentFlag F, bool On);
  TInspectorComponentFlags FItemComponentFlags;
  std::vector<TComponent*> FOwners;  // not owned; followed
  std::unique_ptr<TComponent> FOwnerWatch;  // made when an owner is first followed
  void FollowOwner(TComponent* C, bool On);
};

// A font: its properties as child rows and an edit button that opens the
// font dialog.
class TKxInspectorFontItem : public TKxInspectorClassItem {
  VCL_DECLARE_CLASS(TKxInspectorFontItem, TKxInspectorClassItem)
 public:
  TKxInspectorFontItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  void Edit() override;
  void SetFlags(TInspectorItemFlags Value) override;
};

// A font name from the screen's fonts; with UseFont each name in the list is
// drawn in its own font.
class TKxInspectorFontNameItem : public TKxInspectorStringItem {
  VCL_DECLARE_CLASS(TKxInspectorFontNameItem, TKxInspectorStringItem)
 public:
  TKxInspectorFontNameItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  void GetValueList(TStrings* Strings) override;
  void SetFlags(TInspectorItemFlags Value) override;
  void DoDrawListItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State) override;
  void DoMeasureListItem(TWinControl* Control, Integer Index, Integer& Height) override;
  void DoMeasureListItemWidth(TWinControl* Control, Integer Index, Integer& Width) override;
  bool GetUseFont() const { return FUseFont; }
  void SetUseFont(bool Value);

 private:
  // Points the canvas's font at the list entry's name while UseFont is on.
  void UseEntryFont(TWinControl* Control, Integer Index, TCanvas* Canvas);
  bool FUseFont = false;
};

// The string-list editor: a memo with a line count, OK and Cancel.
class TSLEditorForm : public TCustomForm {
  VCL_DECLARE_CLASS(TSLEditorForm, TCustomForm)
 public:
  explicit TSLEditorForm(TComponent* AOwner);
  TGroupBox* GroupBox() const { return FGroupBox; }
  TLabel* LineCountLabel() const { return FLineCount; }
  TMemo* Memo() const { return FMemo; }
  TButton* OKButton() const { return FOK; }
  TButton* CancelButton() const { return FCancel; }
  TNotifyEvent OnContentsChanged;

 private:
  void MemoChange(TObject* Sender);
  TGroupBox* FGroupBox = nullptr;
  TLabel* FLineCount = nullptr;
  TMemo* FMemo = nullptr;
  TButton* FOK = nullptr;
  TButton* FCancel = nullptr;
};

// A string list: "(TStringList)" with an edit button that opens the editor,
// or with MultiLine its text edited in place.
class TKxInspectorTStringsItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorTStringsItem, TKxCustomInspectorItem)
 public:
  TKxInspectorTStringsItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  void Edit() override;
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
  void SetFlags(TInspectorItemFlags Value) override;
  // The editor's live update: the list takes the memo's text.
  void ContentsChanged(TObject* Sender);

 private:
  TStrings* List() const;
};

class TKxInspectorTMethodItem;

// One instance in a method item's register and its named methods.
class TInstanceItem : public TObject {
 public:
  TInstanceItem(TObject* AInstance, TKxInspectorTMethodItem* AOwner) : FInstance(AInstance), FOwner(AOwner) {}
  TObject* GetInstance() const { return FInstance; }
  // Names, each with its code address as object; and the bound methods, in
  // the same order.
  TStringList* GetMethods() { return &FMethods; }
  const TMethod& GetMethod(Integer Index) const;
  Integer GetAbsoluteIndex() const { return FAbsoluteIndex; }
  TKxInspectorTMethodItem* GetOwner() const { return FOwner; }

 private:
  friend class TKxInspectorTMethodItem;
  TObject* FInstance;
  TComponent* FComponent = nullptr;  // the instance, when it is a component
  TStringList FMethods;
  std::vector<TMethod> FBound;
  Integer FAbsoluteIndex = 0;
  TKxInspectorTMethodItem* FOwner;
};

// A method pointer (an event) chosen by name from the methods the
// application registered, per instance.
class TKxInspectorTMethodItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorTMethodItem, TKxCustomInspectorItem)
 public:
  TKxInspectorTMethodItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  ~TKxInspectorTMethodItem() override;
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
  void SetFlags(TInspectorItemFlags Value) override;
  void GetValueList(TStrings* Strings) override;

  void AddInstance(TObject* Instance, const String& Name);
  // A bound method of a listed instance; or a published method of it by its
  // code address.
  void AddMethod(const TMethod& Method, const String& Name);
  void AddMethod(TObject* Instance, const void* Code, const String& Name);
  void DeleteInstance(Integer Index);
  void DeleteInstance(TObject* Instance);
  void DeleteInstance(const String& Name);
  void DeleteMethod(const TMethod& Method);
  void DeleteMethod(Integer InstanceIndex, Integer MethodIndex);
  void DeleteMethod(Integer InstanceIndex, const String& MethodName);
  void DeleteMethod(TObject* Instance, Integer MethodIndex);
  void DeleteMethod(TObject* Instance, const String& MethodName);
  void DeleteMethod(const String& InstanceName, Integer MethodIndex);
  void DeleteMethod(const String& InstanceName, const String& MethodName);
  void ClearInstances();
  void ClearMethods(Integer Index);
  void ClearMethods(TObject* Instance);
  void ClearMethods(const String& Name);
  Integer IndexOfInstance(TObject* Instance) const;
  Integer IndexOfInstance(const String& Name) const;
  Integer IndexOfMethod(const TMethod& Method) const;
  Integer IndexOfMethod(Integer InstanceIndex, const String& MethodName) const;
  Integer IndexOfMethod(TObject* Instance, const String& MethodName) const;
  Integer IndexOfMethod(const String& InstanceName, const String& MethodName) const;
  Integer InstanceCount() const { return FInstances ? FInstances->Count() : 0; }
  TObject* Instances(Integer Index) const { return Entry(Index)->GetInstance(); }
  String InstanceNames(Integer Index) const { return InstanceList().Get(Index); }
  Integer MethodCount(TObject* Instance) const;
  TMethod Methods(TObject* Instance, Integer Index) const;
  String MethodNames(TObject* Instance, Integer Index) const;
  // Conversions between methods, their names and their absolute indices
  // (all instances' methods numbered in the order of adding).
  TMethod MethodFromName(const String& Name) const;
  String NameFromMethod(const TMethod& Method) const;
  TMethod MethodFromAbsIndex(Integer Index) const;
  Integer AbsIndexFromMethod(const TMethod& Method) const;

  TInspectorTMethodFlags GetItemTMethodFlags() const { return FItemTMethodFlags; }
  void SetItemTMethodFlags(TInspectorTMethodFlags Value);
  bool GetShowInstanceNames() const { return FItemTMethodFlags.Contains(imfShowInstanceNames); }
  void SetShowInstanceNames(bool Value) { SetMethodFlag(imfShowInstanceNames, Value); }
  bool GetNoShowFirstInstanceName() const { return FItemTMethodFlags.Contains(imfNoShowFirstInstanceName); }
  void SetNoShowFirstInstanceName(bool Value) { SetMethodFlag(imfNoShowFirstInstanceName, Value); }
  bool GetSortMethods() const { return FItemTMethodFlags.Contains(imfSortMethods); }
  void SetSortMethods(bool Value) { SetMethodFlag(imfSortMethods, Value); }
  bool GetSortInstances() const { return FItemTMethodFlags.Contains(imfSortInstances); }
  void SetSortInstances(bool Value) { SetMethodFlag(imfSortInstances, Value); }
  bool GetKeepFirstInstanceAsFirst() const { return FItemTMethodFlags.Contains(imfKeepFirstInstanceAsFirst); }
  void SetKeepFirstInstanceAsFirst(bool Value) { SetMethodFlag(imfKeepFirstInstanceAsFirst, Value); }

 protected:
  virtual void AddInstancePrim(TObject* Instance, const String& Name);
  virtual void AddMethodPrim(Integer InstanceIndex, const TMethod& Method, const String& Name);

 private:
  class TInstanceWatch;
  TInstanceItem* Entry(Integer Index) const;
  Integer EntryOf(const TMethod& Method) const;
  Integer CheckedInstance(TObject* Instance) const;
  Integer CheckedInstance(const String& Name) const;
  void DeleteMethodAt(Integer InstanceIndex, Integer MethodIndex);
  void ShiftAbsoluteIndices(Integer After, Integer Delta);
  void SetMethodFlag(TInspectorTMethodFlag F, bool On);
  // Names; objects: the owned TInstanceItem entries. Made when first
  // needed: most event rows never list an instance.
  mutable std::unique_ptr<TStringList> FInstances;
  TStringList& InstanceList() const {
    if (!FInstances) FInstances = std::make_unique<TStringList>();
    return *FInstances;
  }
  TInspectorTMethodFlags FItemTMethodFlags{imfShowInstanceNames, imfNoShowFirstInstanceName, imfSortMethods,
                                           imfSortInstances, imfKeepFirstInstanceAsFirst};
  std::unique_ptr<TComponent> FInstanceWatch;  // made when a component is first listed
  void FollowInstance(TComponent* C, bool On);
};

}  // namespace kx
