// A dataset held by the engine's in-memory table driver: the table exists
// while the dataset is open and vanishes when it closes. Its structure
// comes from its persistent fields or is copied from another dataset;
// records come by editing or by a batch move from another dataset.
#pragma once

#include "KxComponentBase.h"
#include "db/DBTables.h"

namespace kx {
using namespace vcl;

class TKxBDEMemoryTable : public TDBDataSet {
  VCL_DECLARE_CLASS(TKxBDEMemoryTable, TDBDataSet)
 public:
  explicit TKxBDEMemoryTable(TComponent* AOwner = nullptr);
  ~TKxBDEMemoryTable() override;

  // Opens the table (making the in-memory table); it must be closed.
  void CreateTable();
  // Closes it: the engine drops the table and its records.
  void DeleteTable();
  // Drops every record: the open table is made again, empty, without
  // open, close or scroll events.
  void EmptyTable();
  // Takes the field definitions of Source (none: no fields at all) and
  // makes a field for each of a type the table takes.
  void CopyStructure(TDataSet* Source);
  // Copies records of Source: all from its first (Count <= 0) or Count
  // from its current record; batCopy takes Source's structure first. The
  // number of records copied.
  Integer BatchMove(TDataSet* Source, TBatchMode Mode, Integer Count);
  // Every record takes Values for the fields named (pairs up to the
  // shorter list).
  void SetFieldValues(const std::vector<String>& FieldNames, const std::vector<Variant>& Values);
  void GotoRecord(Integer RecordNo) { SetRecNo(RecordNo); }
  static bool SupportedFieldType(TFieldType Type);

  bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  Variant Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) override;
  bool IsSequenced() override { return !Filtered(); }

  bool EnableDelete() const { return FEnableDelete; }
  bool GetEnableDelete() const { return FEnableDelete; }
  void SetEnableDelete(bool Value) { FEnableDelete = Value; }
  const String& TableName() const { return FTableName; }
  const String& GetTableName() const { return FTableName; }
  void SetTableName(const String& Value);

 protected:
  void DoAfterClose() override;
  void DoAfterOpen() override;
  void DoAfterScroll() override;
  void DoBeforeClose() override;
  void DoBeforeOpen() override;
  void DoBeforeScroll() override;
  Integer GetRecordCount() override;
  Integer GetRecNo() override;
  void SetRecNo(Integer Value) override;
  void InternalDelete() override;
  void* CreateHandle() override;

 private:
  String FTableName;
  bool FEnableDelete = true;
  bool FEventsOff = false;
};

}  // namespace kx
