// Data objects for values that are neither variables nor published
// properties: values the application reads and writes in its own handlers,
// values of a configuration store kept as text, and the keys of an INI file.
#pragma once

#include "IniFiles.h"
#include "KxInspector.h"

namespace kx {

extern const String RsEKxAssertINIFile;

// Handlers of event-backed data; Sender is the data object.
using TKxInspAsFloat = TEvent<void(TObject* Sender, Extended& Value)>;
using TKxInspAsInt64 = TEvent<void(TObject* Sender, Int64& Value)>;
using TKxInspAsMethod = TEvent<void(TObject* Sender, TMethod& Value)>;
using TKxInspAsString = TEvent<void(TObject* Sender, String& Value)>;
// Buffer holds at least 32 bytes; BufferSize is the set's byte count.
using TKxInspAsSet = TEvent<void(TObject* Sender, void* Buffer, Integer& BufferSize)>;
using TKxInspSupportsMethodPointers = TEvent<void(TObject* Sender, bool& Supported)>;
// Configuration sections and keys becoming rows: a handler may rename the
// row, change the key's type, or leave it out.
using TKxInspConfSectionEvent = TEvent<void(String& SectionName, bool& Parse)>;
using TKxInspConfKeyEvent =
    TEvent<void(const String& SectionName, String& ItemName, PTypeInfo& ATypeInfo, bool& Allow)>;

// A value the application keeps itself: each accessor calls a handler.
class TKxInspectorEventData : public TKxCustomInspectorData {
  VCL_DECLARE_CLASS(TKxInspectorEventData, TKxCustomInspectorData)
 public:
  // The row for the value under AParent; items made with the same parent,
  // name and type share one data object, whose handlers the application
  // then assigns (GetData() of the item returned).
  static TKxCustomInspectorItem* New(TKxCustomInspectorItem* AParent, const String& AName, PTypeInfo ATypeInfo);

  KX_INSPECTOR_DATA_ACCESSORS
  bool IsEqualReference(TKxCustomInspectorData* Ref) override;
  size_t ReferenceKey() const override;
  bool SupportsMethodPointers() const override;
  bool HasValue() override { return IsInitialized(); }
  bool IsAssigned() override { return IsInitialized(); }
  bool IsInitialized() override;
  bool IsReadOnlyProperty() override { return false; }
  TKxCustomInspectorItem* GetParentItem() const { return FParentItem; }

#define KX_EVENT_DATA_PROPERTY(Type_, Name_)                    \
  const Type_& Get##Name_() const { return F##Name_; }          \
  void Set##Name_(const Type_& Value) { Assign(F##Name_, Value); }
  KX_EVENT_DATA_PROPERTY(TKxInspAsFloat, OnGetAsFloat)
  KX_EVENT_DATA_PROPERTY(TKxInspAsInt64, OnGetAsInt64)
  KX_EVENT_DATA_PROPERTY(TKxInspAsMethod, OnGetAsMethod)
  KX_EVENT_DATA_PROPERTY(TKxInspAsInt64, OnGetAsOrdinal)
  KX_EVENT_DATA_PROPERTY(TKxInspAsString, OnGetAsString)
  KX_EVENT_DATA_PROPERTY(TKxInspAsSet, OnGetAsSet)
  KX_EVENT_DATA_PROPERTY(TKxInspAsFloat, OnSetAsFloat)
  KX_EVENT_DATA_PROPERTY(TKxInspAsInt64, OnSetAsInt64)
  KX_EVENT_DATA_PROPERTY(TKxInspAsMethod, OnSetAsMethod)
  KX_EVENT_DATA_PROPERTY(TKxInspAsInt64, OnSetAsOrdinal)
  KX_EVENT_DATA_PROPERTY(TKxInspAsString, OnSetAsString)
  KX_EVENT_DATA_PROPERTY(TKxInspAsSet, OnSetAsSet)
  KX_EVENT_DATA_PROPERTY(TKxInspSupportsMethodPointers, OnSupportsMethodPointers)
#undef KX_EVENT_DATA_PROPERTY

 protected:
  TKxInspectorEventData(const String& AName, PTypeInfo ATypeInfo) : TKxCustomInspectorData(AName, ATypeInfo) {}

 private:
  // Stores a different handler (another method, or the same method of
  // another object) and repaints; the stored one again changes nothing.
  template <class E>
  void Assign(E& Field, const E& Value) {
    if (Field == Value) return;
    Field = Value;
    Invalidate();
  }
  template <class E>
  const E& Handler(const E& Event, const char* TypeWord) const {
    if (!Event) NoAccessAs(TypeWord);
    return Event;
  }
  TKxInspAsFloat FOnGetAsFloat, FOnSetAsFloat;
  TKxInspAsInt64 FOnGetAsInt64, FOnSetAsInt64, FOnGetAsOrdinal, FOnSetAsOrdinal;
  TKxInspAsMethod FOnGetAsMethod, FOnSetAsMethod;
  TKxInspAsString FOnGetAsString, FOnSetAsString;
  TKxInspAsSet FOnGetAsSet, FOnSetAsSet;
  TKxInspSupportsMethodPointers FOnSupportsMethodPointers;
  TKxCustomInspectorItem* FParentItem = nullptr;
};

// A value of a configuration store, addressed by section and key and kept
// as text; descendants supply the store through the three operations.
class TKxInspectorCustomConfData : public TKxCustomInspectorData {
  VCL_DECLARE_CLASS(TKxInspectorCustomConfData, TKxCustomInspectorData)
 public:
  KX_INSPECTOR_DATA_ACCESSORS
  bool IsEqualReference(TKxCustomInspectorData* Ref) override;
  size_t ReferenceKey() const override;
  bool HasValue() override { return IsInitialized(); }
  bool IsAssigned() override { return IsInitialized() && ExistingValue(); }
  bool IsInitialized() override { return !FKey.empty() && !FSection.empty(); }
  bool IsReadOnlyProperty() override { return false; }
  // The stored text, whatever the value's type (a float row shows a stored
  // text that is no number this way).
  String ForceString();

  const String& GetKey() const { return FKey; }
  void SetKey(const String& Value);
  const String& GetSection() const { return FSection; }
  void SetSection(const String& Value);

 protected:
  TKxInspectorCustomConfData(const String& AName, const String& ASection, const String& AKey,
                             PTypeInfo ATypeInfo);
  virtual bool ExistingValue() = 0;
  virtual void WriteValue(const String& Value) = 0;
  virtual String ReadValue() = 0;

 private:
  // Stores the text and tells the rows.
  void Store(const String& Text);
  String FKey;
  String FSection;
};

// A key of an INI file (any TCustomIniFile; the file object is not owned:
// once it is freed, the rows stay and read as uninitialised).
class TKxInspectorINIFileData : public TKxInspectorCustomConfData {
  VCL_DECLARE_CLASS(TKxInspectorINIFileData, TKxInspectorCustomConfData)
 public:
  static TKxCustomInspectorItem* New(TKxCustomInspectorItem* AParent, const String& AName, const String& ASection,
                                     const String& AKey, PTypeInfo ATypeInfo, TCustomIniFile* AIniFile);
  // One row per key of the section, in the file's order (strings unless
  // the key handler says otherwise).
  static TKxInspectorItemInstances New(TKxCustomInspectorItem* AParent, const String& ASection,
                                       TCustomIniFile* AIniFile, const TKxInspConfKeyEvent& AOnAddKey);
  // One category per section holding its keys' rows; the result holds the
  // key rows. Sections without rows get no category.
  static TKxInspectorItemInstances New(TKxCustomInspectorItem* AParent, TCustomIniFile* AIniFile,
                                       const TKxInspConfSectionEvent& AOnAddSection,
                                       const TKxInspConfKeyEvent& AOnAddKey);

  ~TKxInspectorINIFileData() override;
  bool IsEqualReference(TKxCustomInspectorData* Ref) override;
  size_t ReferenceKey() const override;
  bool IsInitialized() override { return FINIFile && TKxInspectorCustomConfData::IsInitialized(); }
  // Null once the file object was freed.
  TCustomIniFile* GetINIFile() const { return FINIFile; }

 protected:
  TKxInspectorINIFileData(const String& AName, const String& ASection, const String& AKey, PTypeInfo ATypeInfo,
                          TCustomIniFile* AINIFile);
  bool ExistingValue() override;
  void WriteValue(const String& Value) override;
  String ReadValue() override;

 private:
  void FileFreed();
  TCustomIniFile* FINIFile;
  Integer FFreeNotification = 0;
};

}  // namespace kx
