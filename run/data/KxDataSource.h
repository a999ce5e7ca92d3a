// A data source that also serves the library's data connectors: it answers
// IKxDataSource (navigation, editing, field access and bracketed bulk
// updates over its dataset) and IKxDataConnectorRegistry, and passes the
// dataset's notifications on to every registered connector.
#pragma once

#include <vector>

#include "KxDataConnector.h"

namespace kx {

class TKxDataSource;

// The source's own link to its dataset: turns the dataset's events into
// connector notifications.
class TKxDataSourceDataLink : public TDataLink {
 public:
  explicit TKxDataSourceDataLink(TKxDataSource* Source) : FSource(Source) {}

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  TKxDataSource* FSource;
};

class TKxDataSource : public TDataSource, public IKxDataSource, public IKxDataConnectorRegistry {
  VCL_DECLARE_CLASS(TKxDataSource, TDataSource)
 public:
  explicit TKxDataSource(TComponent* AOwner);
  ~TKxDataSource() override;

  // IInterface: the component's own, without reference counting.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TComponent::QueryInterface(IID, Obj); }
  Integer AddRef() override { return -1; }
  Integer Release() override { return -1; }

  // IKxDataConnectorRegistry
  void AddDataConnector(TKxDataConnector* Connector) override;
  void RemoveDataConnector(TKxDataConnector* Connector) override;
  TKxDataConnector* DataConnector(Integer Index) const { return FConnectors.at(size_t(Index)); }
  Integer DataConnectorCount() const { return Integer(FConnectors.size()); }

  // Calls every connector registered when the notification starts, in
  // registration order; one that unregisters meanwhile is skipped.
  void Notify(UINT Code);

  // IKxDataSource. Where the source has no dataset, the methods that need
  // one raise EDatabaseError (SDataSetClosed).
  void Edit() override { TDataSource::Edit(); }
  TDataSetState GetState() override { return TDataSource::GetState(); }
  bool GetAutoEdit() override { return TDataSource::GetAutoEdit(); }
  bool GetEnabled() override { return TDataSource::GetEnabled(); }
  TDataSet* GetDataSet() override { return TDataSource::GetDataSet(); }
  void DataSetEdit() override;
  bool CanModify() override;
  void First() override;
  void Last() override;
  void Next() override;
  void Prior() override;
  bool Eof() override;
  bool Bof() override;
  Integer RecordCount() override;
  TField* FieldByName(const String& FieldName) override;
  TField* FindField(const String& FieldName) override;
  void GetFieldNames(TStrings* List) override;
  Integer GetRecNo() override;
  void SetRecNo(Integer Value) override;
  void Append() override;
  void Insert() override;
  void Post() override;
  void Cancel() override;
  void Delete() override;
  void Open() override;
  void Close() override;
  Integer MoveBy(Integer Distance) override;
  bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  // Brackets bulk work: the outermost bracket disables the dataset's
  // controls and returns to the record it started on at its end (a record
  // that is gone is no error). An EndUpdate without a BeginUpdate does
  // nothing.
  void BeginUpdate() override;
  void EndUpdate() override;
  Integer GetFieldCount() override;
  TObject* GetField(Integer Index) override;
  String GetFieldName(TObject* Field) override;
  TFieldType GetFieldType(TObject* Field) override;
  Integer GetFieldSize(TObject* Field) override;
  String GetFieldDisplayLabel(TObject* Field) override;
  Integer GetFieldDisplayWidth(TObject* Field) override;
  void SetFieldDisplayWidth(TObject* Field, Integer Value) override;
  String GetFieldEditMask(TObject* Field) override;
  bool GetFieldReadOnly(TObject* Field) override;
  bool GetFieldVisible(TObject* Field) override;
  bool GetFieldRequired(TObject* Field) override;
  void FieldClear(TObject* Field) override;
  bool GetFieldIsNull(TObject* Field) override;
  bool GetFieldIsBlob(TObject* Field) override;
  bool GetFieldCanModify(TObject* Field) override;
  Variant GetFieldOldValue(TObject* Field) override;
  Variant GetFieldValue(TObject* Field) override;
  void SetFieldValue(TObject* Field, const Variant& Value) override;
  String GetFieldString(TObject* Field) override;
  void SetFieldString(TObject* Field, const String& Value) override;
  WideString GetFieldWideString(TObject* Field) override;
  void SetFieldWideString(TObject* Field, const WideString& Value) override;
  Integer GetFieldInteger(TObject* Field) override;
  void SetFieldInteger(TObject* Field, Integer Value) override;
  Double GetFieldFloat(TObject* Field) override;
  void SetFieldFloat(TObject* Field, Double Value) override;
  TDateTime GetFieldDateTime(TObject* Field) override;
  void SetFieldDateTime(TObject* Field, TDateTime Value) override;
  bool GetFieldBoolean(TObject* Field) override;
  void SetFieldBoolean(TObject* Field, bool Value) override;

 private:
  TDataSet* Required();
  TField* AsField(TObject* Field);
  TKxDataSourceDataLink* FSourceLink = nullptr;
  std::vector<TKxDataConnector*> FConnectors;
  Integer FUpdateCount = 0;
  TBookmark FUpdateBookmark;
};

}  // namespace kx
