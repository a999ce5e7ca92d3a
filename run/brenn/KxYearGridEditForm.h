// The year planner's note editor: a memo with buttons that load the note
// from a text file, save it to one, accept or cancel.
#pragma once

#include "KxComponent.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace kx {

class TYearGridEditForm : public TKxForm {
  VCL_DECLARE_CLASS(TYearGridEditForm, TKxForm)
 public:
  explicit TYearGridEditForm(TComponent* AOwner);

  TPanel* Panel1;
  TButton* BtnLoad;
  TButton* BtnSave;
  TButton* BtnOK;
  TButton* BtnCancel;
  TMemo* Memo1;

  void LoadClick(TObject* Sender);
  void SaveClick(TObject* Sender);
  void FormShow(TObject* Sender);
  // The controls the constructor builds are not written to form files.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 protected:
  void DoShow() override;
};

}  // namespace kx
