// Data connectors: components that bind to a data source without a data
// link of the framework's, through the interface IKxDataSource.
//
// A connector registers itself with its data source (IKxDataConnectorRegistry)
// when the source is assigned, and unregisters when it is taken away or
// either of them goes. The source tells its connectors what happened by
// calling their Dispatch with a message whose number is the notification:
// KX_DC_ACTIVECHANGED (100), KX_DC_RECORDCHANGED (101), KX_DC_UPDATEDATA (102)
// and KX_DC_LAYOUTCHANGED (103).
#pragma once

#include "db/DB.h"
#include "KxTypes.h"
#include "win/Messages.h"

namespace kx {

class TKxDataConnector;

constexpr UINT KX_DC_ACTIVECHANGED = 100;
constexpr UINT KX_DC_RECORDCHANGED = 101;
constexpr UINT KX_DC_UPDATEDATA = 102;
constexpr UINT KX_DC_LAYOUTCHANGED = 103;

// What a connector may ask of its source. The slot order is fixed.
class IKxDataSource : public IInterface {
 public:
  static const TGUID IID;
  virtual void Edit() = 0;
  virtual TDataSetState GetState() = 0;
  virtual bool GetAutoEdit() = 0;
  virtual bool GetEnabled() = 0;
  virtual TDataSet* GetDataSet() = 0;
  virtual void DataSetEdit() = 0;
  virtual bool CanModify() = 0;
  virtual void First() = 0;
  virtual void Last() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual bool Eof() = 0;
  virtual bool Bof() = 0;
  virtual Integer RecordCount() = 0;
  virtual TField* FieldByName(const String& FieldName) = 0;
  virtual TField* FindField(const String& FieldName) = 0;
  virtual void GetFieldNames(TStrings* List) = 0;
  virtual Integer GetRecNo() = 0;
  virtual void SetRecNo(Integer Value) = 0;
  virtual void Append() = 0;
  virtual void Insert() = 0;
  virtual void Post() = 0;
  virtual void Cancel() = 0;
  virtual void Delete() = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual Integer MoveBy(Integer Distance) = 0;
  virtual bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual Integer GetFieldCount() = 0;
  virtual TObject* GetField(Integer Index) = 0;
  virtual String GetFieldName(TObject* Field) = 0;
  virtual TFieldType GetFieldType(TObject* Field) = 0;
  virtual Integer GetFieldSize(TObject* Field) = 0;
  virtual String GetFieldDisplayLabel(TObject* Field) = 0;
  virtual Integer GetFieldDisplayWidth(TObject* Field) = 0;
  virtual void SetFieldDisplayWidth(TObject* Field, Integer Value) = 0;
  virtual String GetFieldEditMask(TObject* Field) = 0;
  virtual bool GetFieldReadOnly(TObject* Field) = 0;
  virtual bool GetFieldVisible(TObject* Field) = 0;
  virtual bool GetFieldRequired(TObject* Field) = 0;
  virtual void FieldClear(TObject* Field) = 0;
  virtual bool GetFieldIsNull(TObject* Field) = 0;
  virtual bool GetFieldIsBlob(TObject* Field) = 0;
  virtual bool GetFieldCanModify(TObject* Field) = 0;
  virtual Variant GetFieldOldValue(TObject* Field) = 0;
  virtual Variant GetFieldValue(TObject* Field) = 0;
  virtual void SetFieldValue(TObject* Field, const Variant& Value) = 0;
  virtual String GetFieldString(TObject* Field) = 0;
  virtual void SetFieldString(TObject* Field, const String& Value) = 0;
  virtual WideString GetFieldWideString(TObject* Field) = 0;
  virtual void SetFieldWideString(TObject* Field, const WideString& Value) = 0;
  virtual Integer GetFieldInteger(TObject* Field) = 0;
  virtual void SetFieldInteger(TObject* Field, Integer Value) = 0;
  virtual Double GetFieldFloat(TObject* Field) = 0;
  virtual void SetFieldFloat(TObject* Field, Double Value) = 0;
  virtual TDateTime GetFieldDateTime(TObject* Field) = 0;
  virtual void SetFieldDateTime(TObject* Field, TDateTime Value) = 0;
  virtual bool GetFieldBoolean(TObject* Field) = 0;
  virtual void SetFieldBoolean(TObject* Field, bool Value) = 0;

 protected:
  ~IKxDataSource() = default;
};

// The source's register of its connectors.
class IKxDataConnectorRegistry : public IInterface {
 public:
  static const TGUID IID;
  virtual void AddDataConnector(TKxDataConnector* Connector) = 0;
  virtual void RemoveDataConnector(TKxDataConnector* Connector) = 0;

 protected:
  ~IKxDataConnectorRegistry() = default;
};

// The base of every connector. Descendants react to the notifications by
// overriding the four virtuals (or through the events).
class TKxDataConnector : public TKxComponent {
  VCL_DECLARE_CLASS(TKxDataConnector, TKxComponent)
 public:
  explicit TKxDataConnector(TComponent* AOwner);
  ~TKxDataConnector() override;

  TDataSource* GetDataSource() const { return FDataSource; }
  // The source must serve connectors (answer IKxDataConnectorRegistry and
  // IKxDataSource), else EKxDataConnectorError and nothing changes; nil
  // unregisters and clears it.
  void SetDataSource(TDataSource* Value);
  // The source's interface, or null without a source.
  IKxDataSource* DataSourceIntf() const { return FIntf; }
  // A source with an open dataset.
  bool Active() const;

  // Receives the source's notifications.
  virtual void Dispatch(TMessage& Message);

  TNotifyEvent OnActiveChanged;
  TNotifyEvent OnRecordChanged;
  TNotifyEvent OnUpdateData;
  TNotifyEvent OnLayoutChanged;

 protected:
  virtual void ActiveChanged();
  virtual void RecordChanged();
  virtual void UpdateData();
  virtual void LayoutChanged();
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Unregister();
  TDataSource* FDataSource = nullptr;
  IKxDataSource* FIntf = nullptr;
};

VCL_DECLARE_EXCEPTION(EKxDataConnectorError, EQuillException)

}  // namespace kx
