// A combo box that edits one field of the current record; TKxDBComboBox
// adds Values, so that the list shows readable Items while the field stores
// the string at the same position in Values.
#pragma once

#include <memory>

#include "KxExStdCtrls.h"
#include "db/DBCtrls.h"

namespace kx {
using namespace vcl;

class TKxCustomDBComboBox : public TFieldControl<TKxExCustomComboBox> {
  VCL_DECLARE_CLASS(TKxCustomDBComboBox, TKxExCustomComboBox)
 public:
  explicit TKxCustomDBComboBox(TComponent* AOwner);
  ~TKxCustomDBComboBox() override;
  // A simple combo cannot be painted as a copy: refused with a fixed source.
  virtual void SetStyle(TComboBoxStyle Value);
  void SetItems(TStrings* Value);
  bool GetBeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool V) { FBeepOnError = V; }
  // Shows the field again.
  void Reset() { DataChange(this); }
  // The text the field gets, and showing a field text.
  virtual String GetComboText();
  virtual void SetComboText(const String& Value);
  // The text of a copy painted for the current record.
  virtual String GetPaintText();

 protected:
  void Loaded() override;
  void DoExit() override;
  void Change() override;
  void Click() override;
  void Select() override;
  void DropDown() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Paint() override;
  bool IsListStyle() const { return GetStyle() != csDropDown && GetStyle() != csSimple; }
  void DataChange(TObject* Sender);

 private:
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  std::unique_ptr<TPaintControl> FPaintControl;
  bool FBeepOnError = false;
  Integer FShowing = 0;
};

class TKxDBComboBox : public TKxCustomDBComboBox {
  VCL_DECLARE_CLASS(TKxDBComboBox, TKxCustomDBComboBox)
 public:
  explicit TKxDBComboBox(TComponent* AOwner);
  ~TKxDBComboBox() override;
  TStrings* GetValues() const { return FValues.get(); }
  void SetValues(TStrings* Value) { FValues->Assign(Value); }
  bool GetEnableValues() const { return FEnableValues; }
  void SetEnableValues(bool Value);
  void SetStyle(TComboBoxStyle Value) override;
  String GetComboText() override;
  void SetComboText(const String& Value) override;
  String GetPaintText() override;

 private:
  void ValuesChanged(TObject* Sender);
  std::unique_ptr<TStringList> FValues;
  bool FEnableValues = false;
};

}  // namespace kx
