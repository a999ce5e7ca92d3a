// The small dialog in which the user shows and hides the columns of a data
// grid: one checked line per column (or per dataset field that has one).
#pragma once

#include "KxDBGrid.h"
#include "KxExForms.h"
#include "vcl/CheckLst.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace kx {

class TfrmSelectColumn : public TKxForm {
  VCL_DECLARE_CLASS(TfrmSelectColumn, TKxForm)
 public:
  explicit TfrmSelectColumn(TComponent* AOwner);
  ~TfrmSelectColumn() override;

  void SetGrid(TCustomDBGrid* Grid, TSelectColumn Mode);
  // Rebuilds the lines from the grid (done on activation).
  void BuildList();

  TCheckListBox* clbList = nullptr;
  TPanel* Panel1 = nullptr;
  TCheckBox* cbWithFieldName = nullptr;
  TButton* ButtonOK = nullptr;
  String NoSelectionWarning;

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  // The list and the button panel are made by the constructor, so a form
  // file leaves them out: a form read from one has them already.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 private:
  void ListClickCheck(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  TCustomDBGrid* FGrid = nullptr;
  TSelectColumn FMode = scDataBase;
  bool FNotCancelled = true;
  bool FAnyChecked = true;
};

}  // namespace kx
