// A spin edit on a numeric field; with AllowNull an empty text stands for
// (and stores) a null value.
#pragma once

#include <memory>

#include "KxSpin.h"
#include "db/DB.h"

namespace kx {
using namespace vcl;

class TKxDBSpinEdit : public TKxSpinEdit {
  VCL_DECLARE_CLASS(TKxDBSpinEdit, TKxSpinEdit)
 public:
  explicit TKxDBSpinEdit(TComponent* AOwner);
  ~TKxDBSpinEdit() override;

  TField* Field() const { return FDataLink->Field(); }
  bool GetAllowNull() const { return FAllowNull; }
  void SetAllowNull(bool V) { FAllowNull = V; }
  String GetDataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& V) { FDataLink->SetFieldName(V); }
  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* V);
  bool GetReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool V) { FDataLink->SetReadOnly(V); }
  // True while the control stands for a null value.
  bool IsNull() const { return FIsNull; }

  Extended GetValue() override;
  void SetValue(Extended V) override;
  void UpClick(TObject* Sender) override;
  void DownClick(TObject* Sender) override;
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_GETDATALINK, CMGetDataLink, TMessage)
  VCL_END_MESSAGE_MAP(TKxSpinEdit)

 protected:
  void DefineProperties(TFiler* Filer) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void TextChanged() override;
  bool IsValidChar(Char Key) override;
  void Change() override;
  void DoExit() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void CMGetDataLink(TMessage& M) { M.Result = LRESULT(FDataLink.get()); }

 private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void ActiveChange(TObject* Sender);
  // The text a field shows: its plain value when a display format would
  // put characters the spin edit cannot read.
  static String FieldText(TField* F, bool EditForm);

  std::unique_ptr<TFieldDataLink> FDataLink;
  bool FIsNull = false;
  bool FAllowNull = true;
  bool FDataChanging = false;
};

}  // namespace kx
