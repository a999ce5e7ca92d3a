// A markup label whose caption is a template naming fields of the current
// record: <FIELD="Name"> becomes the field's display text and
// <FIELDLABEL="Name"> its display label. The caption follows every change
// of the record.
#pragma once

#include <memory>

#include "KxHTControls.h"
#include "db/DB.h"

namespace kx {
using namespace vcl;

class TKxDBHTLabel : public TKxCustomHTLabel {
  VCL_DECLARE_CLASS(TKxDBHTLabel, TKxCustomHTLabel)
 public:
  explicit TKxDBHTLabel(TComponent* AOwner);
  ~TKxDBHTLabel() override;

  // Mask with its tags replaced from DataSet's current record (or by the
  // field names in parentheses without an open dataset).
  static String ReplaceFieldTags(const String& Text, TDataSet* DataSet);

  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* V);
  String GetMask() const { return FMask; }
  void SetMask(const String& V);
  void SetAutoSize(bool V) override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_GETDATALINK, CMGetDataLink, TMessage)
  VCL_END_MESSAGE_MAP(TKxCustomHTLabel)

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  String GetLabelText() override;
  void CMGetDataLink(TMessage& M) { M.Result = LRESULT(FDataLink.get()); }

 private:
  void UpdateCaption(TObject* Sender = nullptr);
  std::unique_ptr<TFieldDataLink> FDataLink;
  String FMask;
};

}  // namespace kx
