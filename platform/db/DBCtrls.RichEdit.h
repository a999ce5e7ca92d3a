// TDBRichEdit: a rich edit showing and editing one field of a dataset.
#pragma once

#include <memory>

#include "db/DB.h"
#include "vcl/ComCtrls.RichEdit.h"

namespace vcl {

// A blob (memo) field is read and written as RTF, or as plain text when
// PlainText; any other field shows its text (PlainText is set for it).
// With AutoDisplay off a blob shows "(label)" until it is double-clicked or
// Enter is pressed. Typing and formatting put the dataset in edit mode;
// leaving the control writes the content to the field; Escape throws the
// change away.
class TDBRichEdit : public TCustomRichEdit {
  VCL_DECLARE_CLASS(TDBRichEdit, TCustomRichEdit)
 public:
  explicit TDBRichEdit(TComponent* AOwner);
  ~TDBRichEdit() override;

  // Loads the field's content when it is not shown yet.
  void LoadMemo();
  bool GetAutoDisplay() const { return FAutoDisplay; }
  void SetAutoDisplay(bool V);
  bool GetBeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool V) { FBeepOnError = V; }
  String GetDataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& V) { FDataLink->SetFieldName(V); }
  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* V);
  TField* Field() const { return FDataLink->Field(); }
  // The link's read-only flag (the window is read-only whenever the link
  // is not editing).
  bool GetReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool V) { FDataLink->SetReadOnly(V); }
  void SetPlainText(bool V) override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_GETDATALINK, CMGetDataLink, TMessage)
    VCL_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, WMLButtonDblClk, TMessage)
    VCL_MESSAGE_HANDLER(EM_SETCHARFORMAT, EMSetFormat, TMessage)
    VCL_MESSAGE_HANDLER(EM_SETPARAFORMAT, EMSetFormat, TMessage)
    VCL_MESSAGE_HANDLER(WM_PASTE, WMModify, TMessage)
    VCL_MESSAGE_HANDLER(WM_CUT, WMModify, TMessage)
  VCL_END_MESSAGE_MAP(TCustomRichEdit)

 protected:
  // Puts the link in edit mode; false when the field cannot be changed.
  virtual bool EditCanModify();
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void DoEnter() override;
  void DoExit() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CMGetDataLink(TMessage& M);
  void WMLButtonDblClk(TMessage& M);
  void EMSetFormat(TMessage& M);
  void WMModify(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void SetFocused(bool V);
  bool IsBlobField() const;

  std::unique_ptr<TFieldDataLink> FDataLink;
  bool FAutoDisplay = true;
  bool FBeepOnError = true;
  bool FFocused = false;
  bool FMemoLoaded = false;
  bool FLoading = false;
  bool FStateChanging = false;
  String FDataSave;  // the blob while entering edit mode (see DataChange)
};

}  // namespace vcl
