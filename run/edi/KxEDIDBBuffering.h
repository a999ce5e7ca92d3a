// Profiles EDI implementation guides into three datasets (loops, segments with
// their loops, elements with type, greatest length and greatest number of
// occurrences within one segment) and derives from those datasets the field
// layouts of one table per loop and one per segment.
//
// Table and field names are made of segment, element and loop IDs read from
// outside data. Before any table event runs, every ID and every name made
// from them is checked to be a plain identifier (a letter or underscore,
// then letters, digits or underscores); anything else stops the run with
// EKxEDIError, so a handler that builds DDL from the names meets no quotes,
// blanks or punctuation.
#pragma once

#include "KxComponent.h"
#include "db/DB.h"

namespace kx {

class TEDIFileSpec;
class TEDISEFFile;

VCL_DECLARE_EXCEPTION(EKxEDIError, EQuillException)

extern const String RsENoProfileDatasets;

// True for 1 to 128 ASCII letters, digits and underscores, not starting
// with a digit.
bool IsEDIIdentifier(const String& Name);

using TKxAfterProfiledTransactionSetEvent = TEvent<void(TObject* Sender, TObject* TransactionSet)>;
using TKxAfterProfiledSegmentEvent = TEvent<void(TObject* Sender, TObject* Segment)>;

class TKxEDIDBProfiler : public TKxComponent {
  VCL_DECLARE_CLASS(TKxEDIDBProfiler, TKxComponent)
 public:
  explicit TKxEDIDBProfiler(TComponent* AOwner) : TKxComponent(AOwner) {}
  ~TKxEDIDBProfiler() override;

  TDataSet* GetElementProfiles() const { return FElementProfiles; }
  void SetElementProfiles(TDataSet* Value) { SetRef(FElementProfiles, Value); }
  TDataSet* GetSegmentProfiles() const { return FSegmentProfiles; }
  void SetSegmentProfiles(TDataSet* Value) { SetRef(FSegmentProfiles, Value); }
  TDataSet* GetLoopProfiles() const { return FLoopProfiles; }
  void SetLoopProfiles(TDataSet* Value) { SetRef(FLoopProfiles, Value); }
  TKxAfterProfiledTransactionSetEvent OnAfterProfiledTransactionSet;
  TKxAfterProfiledSegmentEvent OnAfterProfiledSegment;

  virtual void DoAfterProfiledTransactionSet(TObject* TransactionSet);
  virtual void DoAfterProfiledSegment(TObject* Segment);
  // Deletes every record of the three datasets.
  virtual void ClearProfile();
  virtual void AddElement(const String& SegmentId, const String& ElementId, const String& ElementType,
                          Integer MaximumLength);
  // Edits the current element record: the count and length only grow.
  virtual void UpdateElement(const String& SegmentId, const String& ElementId, const String& ElementType,
                             Integer MaximumLength, Integer Count);
  virtual void AddSegment(const String& SegmentId, const String& OwnerLoopId, const String& ParentLoopId);
  virtual void AddLoop(const String& OwnerLoopId, const String& ParentLoopId);
  // Locate the record (letter case ignored); a found one becomes current.
  virtual bool ElementExist(const String& SegmentId, const String& ElementId);
  virtual bool SegmentExist(const String& SegmentId, const String& OwnerLoopId, const String& ParentLoopId);
  virtual bool LoopExist(const String& OwnerLoopId, const String& ParentLoopId);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Raises RsENoProfileDatasets unless all three are set; switches their
  // filtering off and opens them.
  void PrepareDataSets();
  // One segment: its loop, the segment, then each element with its
  // occurrence number under Key.
  struct TElementVisit {
    String Key;
    String ElementId;
    String ElementType;
    Integer MaximumLength;
  };
  void ProfileSegment(TObject* Segment, const String& SegmentId, const String& OwnerLoopId,
                      const String& ParentLoopId, const std::vector<TElementVisit>& Elements);

 private:
  void SetRef(TDataSet*& Field, TDataSet* Value);
  TDataSet* FElementProfiles = nullptr;
  TDataSet* FSegmentProfiles = nullptr;
  TDataSet* FLoopProfiles = nullptr;
};

class TKxEDIDBSpecProfiler : public TKxEDIDBProfiler {
  VCL_DECLARE_CLASS(TKxEDIDBSpecProfiler, TKxEDIDBProfiler)
 public:
  using TKxEDIDBProfiler::TKxEDIDBProfiler;
  void BuildProfile(TEDIFileSpec* Spec);
};

class TKxEDIDBSEFProfiler : public TKxEDIDBProfiler {
  VCL_DECLARE_CLASS(TKxEDIDBSEFProfiler, TKxEDIDBProfiler)
 public:
  using TKxEDIDBProfiler::TKxEDIDBProfiler;
  void BuildProfile(TEDISEFFile* Sef);
};

class TKxEDIFieldDef : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxEDIFieldDef, TCollectionItem)
 public:
  explicit TKxEDIFieldDef(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;

  String GetFieldName() const { return FFieldName; }
  void SetFieldName(const String& Value) { FFieldName = Value; }
  String GetFieldType() const { return FFieldType; }
  void SetFieldType(const String& Value) { FFieldType = Value; }
  TFieldType GetDataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  Integer GetMaximumLength() const { return FMaximumLength; }
  void SetMaximumLength(Integer Value) { FMaximumLength = Value; }
  TUpdateStatus GetUpdateStatus() const { return FUpdateStatus; }
  void SetUpdateStatus(TUpdateStatus Value) { FUpdateStatus = Value; }

 private:
  String FFieldName;
  String FFieldType;
  TFieldType FDataType = ftUnknown;
  Integer FMaximumLength = 0;
  TUpdateStatus FUpdateStatus = usUnmodified;
};

class TKxEDIFieldDefs : public TCollection {
  VCL_DECLARE_CLASS(TKxEDIFieldDefs, TCollection)
 public:
  TKxEDIFieldDefs() : TCollection(TKxEDIFieldDef::StaticClass()) {}
  TKxEDIFieldDef* Add() { return static_cast<TKxEDIFieldDef*>(TCollection::Add()); }
  TKxEDIFieldDef* Items(Integer Index) const { return static_cast<TKxEDIFieldDef*>(GetItem(Index)); }
};

using TKxTableExistsEvent = TEvent<void(TObject* Sender, const String& TableName, bool& Exists)>;
using TKxTableProfileEvent = TEvent<void(TObject* Sender, TKxEDIFieldDefs* FieldDefs, const String& TableName)>;
using TKxResolveFieldDefTypeEvent = TEvent<void(TObject* Sender, TKxEDIFieldDef* FieldDef)>;
using TKxBeforeApplyElementFilterEvent =
    TEvent<void(TObject* Sender, TDataSet* DataSet, const String& TableName, bool& ApplyFilter)>;

class TKxEDIDBBuffer : public TKxComponent {
  VCL_DECLARE_CLASS(TKxEDIDBBuffer, TKxComponent)
 public:
  // The most fields one element may add to a segment table.
  static constexpr Integer MaxElementCount = 999;

  explicit TKxEDIDBBuffer(TComponent* AOwner) : TKxComponent(AOwner) {}
  ~TKxEDIDBBuffer() override;

  TDataSet* GetElementProfiles() const { return FElementProfiles; }
  void SetElementProfiles(TDataSet* Value) { SetRef(FElementProfiles, Value); }
  TDataSet* GetSegmentProfiles() const { return FSegmentProfiles; }
  void SetSegmentProfiles(TDataSet* Value) { SetRef(FSegmentProfiles, Value); }
  TDataSet* GetLoopProfiles() const { return FLoopProfiles; }
  void SetLoopProfiles(TDataSet* Value) { SetRef(FLoopProfiles, Value); }
  String GetKeySuffix() const { return FKeySuffix; }
  void SetKeySuffix(const String& Value) { FKeySuffix = Value; }
  String GetLoopKeyPrefix() const { return FLoopKeyPrefix; }
  void SetLoopKeyPrefix(const String& Value) { FLoopKeyPrefix = Value; }
  String GetSegmentKeyPrefix() const { return FSegmentKeyPrefix; }
  void SetSegmentKeyPrefix(const String& Value) { FSegmentKeyPrefix = Value; }
  String GetElementNonKeyPrefix() const { return FElementNonKeyPrefix; }
  void SetElementNonKeyPrefix(const String& Value) { FElementNonKeyPrefix = Value; }

  TNotifyEvent OnBeforeOpenDataSets, OnAfterOpenDataSets, OnBeforeCloseDataSets, OnAfterCloseDataSets;
  TKxTableExistsEvent OnTableExists;
  TKxTableProfileEvent OnCreateTable, OnCheckForFieldChanges, OnAlterTable;
  TKxResolveFieldDefTypeEvent OnResolveFieldDefType;
  TKxBeforeApplyElementFilterEvent OnBeforeApplyElementFilter;

  virtual void DoBeforeOpenDataSets();
  virtual void DoAfterOpenDataSets();
  virtual void DoBeforeCloseDataSets();
  virtual void DoAfterCloseDataSets();
  virtual bool DoTableExists(const String& TableName);
  virtual void DoCreateTable(TKxEDIFieldDefs* FieldDefs, const String& TableName);
  virtual void DoCheckForFieldChanges(TKxEDIFieldDefs* FieldDefs, const String& TableName);
  virtual void DoAlterTable(TKxEDIFieldDefs* FieldDefs, const String& TableName);
  virtual void DoResolveFieldDefDataType(TKxEDIFieldDef* FieldDef);
  virtual bool DoBeforeApplyElementFilter(TDataSet* DataSet, const String& TableName);
  virtual void OpenProfileDataSets();
  virtual void CloseProfileDataSets();
  virtual bool TableExists(const String& TableName);
  // Hands the layout of every loop and segment table to the table events.
  virtual void SyncProfilesWithBuffer();
  void CreateFieldDefs(TKxEDIFieldDefs* FieldDefs, const String& SegmentId, const String& OwnerLoopId,
                       const String& ParentLoopId, TUpdateStatus Status);
  void CreateLoopFieldDefs(TKxEDIFieldDefs* FieldDefs, const String& LoopTable, const String& ParentLoopId,
                           TUpdateStatus Status);
  // The data type a profiled element type maps to.
  static TFieldType DataTypeOf(const String& ElementType);
  bool KeySuffixStored() const { return FKeySuffix != "_Id"; }
  bool LoopKeyPrefixStored() const { return FLoopKeyPrefix != "Loop_"; }
  bool ElementNonKeyPrefixStored() const { return FElementNonKeyPrefix != "E"; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DefineProperties(TFiler* Filer) override;

 private:
  void SetRef(TDataSet*& Field, TDataSet* Value);
  void CheckNames();
  String ForeignKeyName(const String& Loop) const;
  TDataSet* FElementProfiles = nullptr;
  TDataSet* FSegmentProfiles = nullptr;
  TDataSet* FLoopProfiles = nullptr;
  String FKeySuffix = "_Id";
  String FLoopKeyPrefix = "Loop_";
  String FSegmentKeyPrefix;
  String FElementNonKeyPrefix = "E";
};

}  // namespace kx
