// Lists of text lines kept inside a form. TKxStrHolder holds one list,
// stores it as "StrData" (the key string, then every line XOR-encoded with
// it, see XorEncode; an obfuscation kept for the file format, not a secret:
// the key is stored beside the lines) with the format version
// "InternalVer", and expands macros written into the lines as the macro
// character followed by a name. TKxMultiStringHolder holds named lists.
#pragma once

#include <memory>

#include "KxComponentBase.h"
#include "Variants.h"

namespace kx {
using namespace vcl;

using TMacroTextEvent = TEvent<void(TObject* Sender, const Variant& Data, String& Text)>;

class TKxMacros;

class TKxMacro : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxMacro, TCollectionItem)
 public:
  explicit TKxMacro(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;
  String GetDisplayName() const override;
  void SetDisplayName(const String& Value) override;
  // The value as text, passed through OnGetText.
  String GetText() const;
  void Clear() { FData = Unassigned(); }
  bool IsEqual(const TKxMacro* Value) const;
  TKxMacros* GetMacros() const;

  const String& GetName() const { return FName; }
  // A name another macro of the list bears (without regard to case) raises
  // EQuillException (SDuplicateString).
  void SetName(const String& Value) { SetDisplayName(Value); }
  Variant GetAsVariant() const { return FData; }
  void SetAsVariant(const Variant& Value) { FData = Value; }
  bool IsValueStored() const { return !VarIsEmpty(FData); }

  TMacroTextEvent OnGetText;

 private:
  String FName;
  Variant FData;
};

class TKxMacros : public TOwnedCollection {
  VCL_DECLARE_CLASS(TKxMacros, TOwnedCollection)
 public:
  explicit TKxMacros(TPersistent* AOwner);
  Integer IndexOf(const String& AName) const;
  TKxMacro* FindMacro(const String& Value) const;
  // A missing name raises EQuillException (SInvalidPropertyValue).
  TKxMacro* MacroByName(const String& Value) const;
  TKxMacro* GetItem(Integer Index) const { return static_cast<TKxMacro*>(TOwnedCollection::GetItem(Index)); }
  void SetItem(Integer Index, TKxMacro* Value) { GetItem(Index)->Assign(Value); }
  TKxMacro* Items(Integer Index) const { return GetItem(Index); }
  void AddMacro(TKxMacro* Value) { Value->SetCollection(this); }
  void RemoveMacro(TKxMacro* Value) {
    if (Value->GetCollection() == this) Value->SetCollection(nullptr);
  }
  TKxMacro* CreateMacro(const String& Name);
  TKxMacro* Add() { return static_cast<TKxMacro*>(TOwnedCollection::Add()); }
  bool IsEqual(const TKxMacros* Value) const;
  // Copies the values of the macros of Value that this list names.
  void AssignValues(const TKxMacros* Value);
  // The text with every reference replaced by "?" and every doubled macro
  // character reduced to one; with DoCreate this list becomes the macros
  // named, values kept by name.
  String ParseString(const String& Value, bool DoCreate, Char SpecialChar);
  // Names separated by ";" give and take a variant array in their order.
  Variant GetMacroValue(const String& MacroName) const;
  void SetMacroValue(const String& MacroName, const Variant& Value);
  void GetMacroList(std::vector<TKxMacro*>& List, const String& MacroNames) const;
};

class TKxStrHolder : public TComponent {
  VCL_DECLARE_CLASS(TKxStrHolder, TComponent)
 public:
  explicit TKxStrHolder(TComponent* AOwner);
  ~TKxStrHolder() override;

  void Assign(TPersistent* Source) override;
  void Clear() { FStrings->Clear(); }
  Integer MacroCount() const { return FMacros->Count(); }
  TKxMacro* MacroByName(const String& MacroName) const { return FMacros->MacroByName(MacroName); }
  // The lines (each ended by CR LF) with the macros' texts in place.
  String ExpandMacros();
  String GetCommaText() const { return FStrings->GetCommaText(); }
  void SetCommaText(const String& Value) { FStrings->SetCommaText(Value); }

  Integer GetCapacity() const { return FStrings->Capacity(); }
  void SetCapacity(Integer Value) { FStrings->SetCapacity(Value); }
  Char GetMacroChar() const { return FMacroChar; }
  void SetMacroChar(Char Value);
  TKxMacros* GetMacros() const { return FMacros.get(); }
  void SetMacros(TKxMacros* Value) { FMacros->AssignValues(Value); }
  TDuplicates GetDuplicates() const { return FStrings->Duplicates(); }
  void SetDuplicates(TDuplicates Value) { FStrings->SetDuplicates(Value); }
  const String& GetKeyString() const { return FKeyString; }
  void SetKeyString(const String& Value) { FKeyString = Value; }
  bool GetSorted() const { return FStrings->Sorted(); }
  void SetSorted(bool Value) { FStrings->SetSorted(Value); }
  TStrings* GetStrings() const;
  void SetStrings(TStrings* Value) { FStrings->Assign(Value); }
  TStrings* Strings() const { return GetStrings(); }

  TNotifyEvent OnExpandMacros;
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void AssignTo(TPersistent* Dest) override;
  void DefineProperties(TFiler* Filer) override;
  virtual void Changed();
  virtual void Changing();
  virtual void BeforeExpandMacros();

 private:
  void StringsChanged(TObject* Sender);
  void StringsChanging(TObject* Sender);
  void RecreateMacros();
  void ReadStrings(TReader* Reader);
  void WriteStrings(TWriter* Writer);
  void ReadVersion(TReader* Reader);
  void WriteVersion(TWriter* Writer);
  std::unique_ptr<TStringList> FStrings;
  std::unique_ptr<TKxMacros> FMacros;
  String FKeyString;
  Char FMacroChar = '%';
  Integer FStreamedVersion = 0;
};

VCL_DECLARE_EXCEPTION(EKxMultiStringHolderException, Exception)

class TKxMultiStringHolderCollectionItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxMultiStringHolderCollectionItem, TCollectionItem)
 public:
  explicit TKxMultiStringHolderCollectionItem(TCollection* Collection);
  ~TKxMultiStringHolderCollectionItem() override;
  String GetDisplayName() const override;
  // Blanks around the name are removed; a name another item bears (without
  // regard to case) raises EQuillException (SDuplicateString).
  void SetDisplayName(const String& Value) override;
  const String& GetName() const { return FName; }
  void SetName(const String& Value) { SetDisplayName(Value); }
  TStrings* GetStrings() const;
  void SetStrings(TStrings* Value);
  void Assign(TPersistent* Source) override;

 private:
  String FName;
  std::unique_ptr<TStringList> FStrings;
};

class TKxMultiStringHolderCollection : public TOwnedCollection {
  VCL_DECLARE_CLASS(TKxMultiStringHolderCollection, TOwnedCollection)
 public:
  explicit TKxMultiStringHolderCollection(TPersistent* AOwner);
  TKxMultiStringHolderCollectionItem* GetItem(Integer Index) const {
    return static_cast<TKxMultiStringHolderCollectionItem*>(TOwnedCollection::GetItem(Index));
  }
  void SetItem(Integer Index, TKxMultiStringHolderCollectionItem* Value) { GetItem(Index)->Assign(Value); }
  TKxMultiStringHolderCollectionItem* Add() {
    return static_cast<TKxMultiStringHolderCollectionItem*>(TOwnedCollection::Add());
  }
  TKxMultiStringHolderCollectionItem* Insert(Integer Index);
  bool DoesNameExist(const String& Name) const;
};

class TKxMultiStringHolder : public TComponent {
  VCL_DECLARE_CLASS(TKxMultiStringHolder, TComponent)
 public:
  explicit TKxMultiStringHolder(TComponent* AOwner);
  ~TKxMultiStringHolder() override;
  // A name no item bears raises EKxMultiStringHolderException.
  TKxMultiStringHolderCollectionItem* GetItemByName(const String& Name) const;
  TStrings* GetStringsByName(const String& Name) const { return GetItemByName(Name)->GetStrings(); }
  TKxMultiStringHolderCollection* GetMultipleStrings() const { return FMultipleStrings.get(); }
  void SetMultipleStrings(TKxMultiStringHolderCollection* Value) { FMultipleStrings->Assign(Value); }

 private:
  std::unique_ptr<TKxMultiStringHolderCollection> FMultipleStrings;
};

}  // namespace kx
