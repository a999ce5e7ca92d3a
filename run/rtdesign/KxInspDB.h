// The fields of a dataset's current record as inspector rows. Each field is
// reached through a field data link, so its row follows the dataset like a
// data-aware control: moved records, opening and closing, edit state. The
// field's type picks the row through the field-type mapping register.
#pragma once

#include <memory>
#include <vector>

#include "KxInspector.h"
#include "db/DB.h"

namespace kx {

// The table and field parts of a field's origin ("TABLE.FIELD"): the table
// is empty without a point; the field part falls back to the field's name.
String GetTableName(TField* Field);
String GetFieldName(TField* Field);

class TKxInspectorDBData : public TKxCustomInspectorData {
  VCL_DECLARE_CLASS(TKxInspectorDBData, TKxCustomInspectorData)
 public:
  ~TKxInspectorDBData() override;
  // The row of one field; null when the dataset has no such field or no
  // row class shows its type.
  static TKxCustomInspectorItem* New(TKxCustomInspectorItem* AParent, TDataSource* ADataSource,
                                     const String& AFieldName);
  // Rows of every field, in the dataset's field order (fields without a row
  // are left out).
  static TKxInspectorItemInstances New(TKxCustomInspectorItem* AParent, TDataSource* ADataSource);
  // Rows of the named fields, in the list's order.
  static TKxInspectorItemInstances New(TKxCustomInspectorItem* AParent, TDataSource* ADataSource,
                                       const std::vector<String>& AFieldNames);
  static TKxInspectorRegister* ItemRegister();
  // Field type (and optionally field and table name) to type information;
  // add registrations of TKxInspectorTFieldTypeRegItem to refine it.
  static TKxInspectorRegister* FieldTypeMapping();

  virtual void ActiveChange(TObject* Sender);
  virtual void DataChange(TObject* Sender);
  virtual void EditingChange(TObject* Sender);
  virtual TDataSource* GetDataSource() const;
  virtual TField* GetField() const;
  virtual String GetFieldName() const;
  virtual void InitDB(TDataSource* ADataSource, const String& AFieldName);
  virtual void SetDataSource(TDataSource* Value);
  virtual void SetField(TField* Value);
  virtual void SetFieldName(const String& Value);

  KX_INSPECTOR_DATA_ACCESSORS
  bool IsEqualReference(TKxCustomInspectorData* Ref) override;
  // Fields come and go with the dataset: every object shares one key and
  // equality decides.
  size_t ReferenceKey() const override { return 0x5f1e1d; }
  bool HasValue() override;
  bool IsAssigned() override;
  bool IsInitialized() override;
  bool IsReadOnlyProperty() override;

 protected:
  TKxInspectorDBData();

 private:
  class TWriting;
  class TLinkEvent;
  TField* BeginWrite(TTypeKinds Kinds, const char* TypeWord);
  TField* StartEdit();
  TField* ReadField(TTypeKinds Kinds, const char* TypeWord);
  std::unique_ptr<TFieldDataLink> FDataLink;
  Integer FWriting = 0;  // own writes do not restart the edit that made them
};

class TKxInspectorTFieldTypeRegItem : public TKxCustomInspectorRegItem {
  VCL_DECLARE_CLASS(TKxInspectorTFieldTypeRegItem, TKxCustomInspectorRegItem)
 public:
  TKxInspectorTFieldTypeRegItem(const String& AFieldName, const String& ATableName, TFieldType AFieldType,
                                PTypeInfo ATypeInfo)
      : TKxCustomInspectorRegItem(nullptr), FFieldName(AFieldName), FTableName(ATableName), FFieldType(AFieldType),
        FTypeInfo(ATypeInfo) {}
  Integer MatchValue(TKxCustomInspectorData* ADataObj) override;
  Integer MatchPercent(TKxCustomInspectorData* ADataObj) override;
  const String& GetFieldName() const { return FFieldName; }
  const String& GetTableName() const { return FTableName; }
  TFieldType GetFieldType() const { return FFieldType; }
  PTypeInfo GetTypeInfo() const { return FTypeInfo; }

 private:
  String FFieldName;
  String FTableName;
  TFieldType FFieldType;
  PTypeInfo FTypeInfo;
};

}  // namespace kx
