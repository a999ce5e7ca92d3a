// An edit that moves a dataset to the first record whose field starts with
// (or equals) what is typed, completing the text from that record.
#pragma once

#include <memory>

#include "KxEdit.h"
#include "db/DB.h"

namespace kx {
using namespace vcl;

class TKxDBCustomSearchEdit : public TKxCustomEdit {
  VCL_DECLARE_CLASS(TKxDBCustomSearchEdit, TKxCustomEdit)
 public:
  explicit TKxDBCustomSearchEdit(TComponent* AOwner);
  ~TKxDBCustomSearchEdit() override;

  // The fields named by DataResult of the record whose DataField equals the
  // text: one value, a variant array of values, or Null.
  Variant GetResult();

  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* V) { FDataLink->SetDataSource(V); }
  String GetDataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& V) { FDataLink->SetFieldName(V); }
  TLocateOptions GetSearchOptions() const { return FSearchOptions; }
  void SetSearchOptions(TLocateOptions V) { FSearchOptions = V; }
  bool GetClearOnEnter() const { return FClearOnEnter; }
  void SetClearOnEnter(bool V) { FClearOnEnter = V; }
  String GetDataResult() const { return FDataResult; }
  void SetDataResult(const String& V) { FDataResult = V; }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_CHANGED, CMChanged, TMessage)
  VCL_END_MESSAGE_MAP(TKxCustomEdit)

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DoEnter() override;
  void DoExit() override;
  void KeyPress(Char& Key) override;
  void CMChanged(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  std::unique_ptr<TFieldDataLink> FDataLink;
  TLocateOptions FSearchOptions{loCaseInsensitive, loPartialKey};
  bool FClearOnEnter = true;
  String FDataResult;
  bool FCompleting = false;
};

class TKxDBSearchEdit : public TKxDBCustomSearchEdit {
  VCL_DECLARE_CLASS(TKxDBSearchEdit, TKxDBCustomSearchEdit)
 public:
  using TKxDBCustomSearchEdit::TKxDBCustomSearchEdit;
};

}  // namespace kx
