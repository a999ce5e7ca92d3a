// The query parameters dialog: gives each parameter of a query its data type
// and value, or marks it null. It works on the caller's parameters in place.
#pragma once

#include "KxExForms.h"
#include "db/DB.h"

namespace vcl {
class TGroupBox;
class TLabel;
class TListBox;
class TComboBox;
class TEdit;
class TCheckBox;
class TButton;
}  // namespace vcl

namespace kx {

class TKxQueryParamsDialog : public TKxForm {
  VCL_DECLARE_CLASS(TKxQueryParamsDialog, TKxForm)
 public:
  explicit TKxQueryParamsDialog(TComponent* AOwner);

  // Fills the lists, shows the dialog modally; True when closed with OK.
  bool Edit(TParams* Params);

  TListBox* ParamList = nullptr;
  TComboBox* TypeList = nullptr;
  TEdit* ParamValue = nullptr;
  TCheckBox* NullValue = nullptr;
  TButton* OkBtn = nullptr;
  TButton* CancelBtn = nullptr;
  TButton* HelpBtn = nullptr;

  void ParamListChange(TObject* Sender);
  void TypeListChange(TObject* Sender);
  void ParamValueExit(TObject* Sender);
  void NullValueClick(TObject* Sender);
  void OkBtnClick(TObject* Sender);
  void HelpBtnClick(TObject* Sender);

 private:
  TParam* SelectedParam() const;
  void CheckValue(TParam* Param);
  void Unbind(TParam* Param);
  TParams* FParams = nullptr;
  bool FInChange = false;
  bool FInCheck = false;
};

// The names offered for the field types (index = type; empty: not offered).
const std::vector<String>& KxQueryParamTypeNames();

// Shows the dialog for the dataset's parameters. A help context of 0 hides
// the help button.
bool EditQueryParams(TDataSet* DataSet, TParams* Params, Integer HelpContext = 0);

}  // namespace kx
