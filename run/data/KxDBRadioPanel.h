// A panel of radio buttons, one per line of Items, in one or more columns;
// the field holds the value of the checked button (its line of Values, or
// its item text where Values has none).
#pragma once

#include <memory>
#include <vector>

#include "KxPanel.h"
#include "db/DBCtrls.h"

namespace kx {
using namespace vcl;

class TKxDBRadioPanel;

// One radio button of the panel: a click counts only when the panel's
// record may change.
class TGroupButton : public TRadioButton {
  VCL_DECLARE_CLASS(TGroupButton, TRadioButton)
 public:
  TGroupButton(TKxDBRadioPanel* APanel);
  ~TGroupButton() override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CN_COMMAND, CNCommand, TWMCommand)
  VCL_END_MESSAGE_MAP(TRadioButton)

 protected:
  void CNCommand(TWMCommand& M);
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;

 private:
  friend class TKxDBRadioPanel;
  TKxDBRadioPanel* FPanel;
  String FTypedBytes;  // the first bytes of a character typed on the button
  bool FHandlingClick = false;
};

class TKxDBRadioPanel : public TFieldControl<TKxCustomPanel> {
  VCL_DECLARE_CLASS(TKxDBRadioPanel, TKxCustomPanel)
 public:
  explicit TKxDBRadioPanel(TComponent* AOwner);
  ~TKxDBRadioPanel() override;

  TStrings* GetItems() const { return FItems.get(); }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  TStrings* GetValues() const { return FValues.get(); }
  void SetValues(TStrings* Value);
  Integer GetColumns() const { return FColumns; }
  void SetColumns(Integer Value);
  Integer GetItemIndex() const { return FItemIndex; }
  void SetItemIndex(Integer Value);
  String GetValue() const { return FValue; }
  void SetValue(const String& Value);
  Integer ButtonCount() const { return Integer(FButtons.size()); }
  TGroupButton* Buttons(Integer Index) const { return FButtons.at(size_t(Index)); }
  // The value of the button at Index: its line of Values when that holds
  // text, else its item text.
  String GetButtonValue(Integer Index) const;
  // The position of the first button whose value is Value; -1 for none.
  Integer IndexOfValue(const String& Value) const;
  // Whether the record may change now (asks the link for edit mode).
  virtual bool CanModify();
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  void Loaded() override;
  void ReadState(TReader* Reader) override;
  void BoundsChanged() override;
  void DoExit() override;
  void EnabledChanged() override;
  void FontChanged() override;
  void Click() override;
  void KeyPress(Char& Key) override;
  // The buttons are the panel's own: never streamed.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {}

 private:
  friend class TGroupButton;
  void ItemsChange(TObject* Sender);
  void ButtonClick(TObject* Sender);
  void UpdateButtons();
  void ArrangeButtons();
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  std::vector<TGroupButton*> FButtons;
  std::unique_ptr<TStringList> FItems;
  Integer FItemIndex = -1;
  Integer FColumns = 1;
  bool FReading = false;
  bool FUpdating = false;
  String FValue;
  std::unique_ptr<TStringList> FValues;
  bool FInSetValue = false;
};

}  // namespace kx
