// The lookup edit bound to a data field: its text is the field's text, and
// the drop-down offers the lookup records' display texts to type into it.
#pragma once

#include <memory>

#include "KxDBLookup.h"

namespace kx {

class TKxDBLookupComboEdit : public TKxDBLookupEdit {
  VCL_DECLARE_CLASS(TKxDBLookupComboEdit, TKxDBLookupEdit)
 public:
  explicit TKxDBLookupComboEdit(TComponent* AOwner);
  ~TKxDBLookupComboEdit() override;

  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* V);
  String GetDataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& V);
  TField* Field() const { return FDataLink->Field(); }
  bool GetReadOnly() const { return FDataLink->ReadOnly() || TKxDBLookupEdit::GetReadOnly(); }
  void SetReadOnly(bool V);
  bool GetBeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool V) { FBeepOnError = V; }
  // Takes the field's value back into the edit, dropping what was typed.
  void Reset() override;

  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool TextChangeAllowed() override;
  void PopupDropDown(bool DisableEdit) override;
  void WndProc(TMessage& M) override;

 protected:
  bool EditCanModify() override;
  void ReplaceRange(Integer Start, Integer Len, const String& S) override;
  void Change() override;
  void DoEnter() override;
  void DoExit() override;
  void Loaded() override;
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void ActiveChange(TObject* Sender);
  void ResetMaxLength();

  std::unique_ptr<TFieldDataLink> FDataLink;
  bool FFocused = false;
  bool FBeepOnError = true;
};

}  // namespace kx
