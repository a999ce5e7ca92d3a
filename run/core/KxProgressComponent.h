// A small progress dialog built in code: a caption, an information line, a
// progress bar and a Cancel button.
//
// With OnShow assigned, Execute shows the dialog modally and runs OnShow (the
// work) once the dialog is up; the work updates InfoLabel and the progress
// properties, lets messages through and stops when CancelPressed is True.
// The dialog closes when the work ends, and an exception of the work is
// raised again from Execute after the dialog has gone. Without OnShow the
// dialog is shown modeless and stays until the component goes or Execute
// runs again.
#pragma once

#include <exception>

#include "KxComponent.h"

namespace vcl {
class TProgressBar;
class TLabel;
class TButton;
}  // namespace vcl

namespace kx {

class TKxProgressComponent;

// The dialog's form. The posted CM_KXBUTTONPRESSED starts the work of the
// component that owns it.
class TKxProgressForm : public TKxForm {
  VCL_DECLARE_CLASS(TKxProgressForm, TKxForm)
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_KXBUTTONPRESSED, CMKxButtonPressed, TMessage)
  VCL_END_MESSAGE_MAP(TKxForm)

 public:
  TKxProgressForm(TComponent* AOwner, Integer Dummy);

 protected:
  void CMKxButtonPressed(TMessage& Msg);
};

class TKxProgressComponent : public TKxComponent {
  VCL_DECLARE_CLASS(TKxProgressComponent, TKxComponent)
 public:
  explicit TKxProgressComponent(TComponent* AOwner);
  ~TKxProgressComponent() override;

  // Builds and shows the dialog (see above).
  void Execute();
  // True once Cancel was clicked during the current Execute.
  bool CancelPressed() const { return FCancelPressed; }

  TCaption GetCaption() const { return FCaption; }
  void SetCaption(const TCaption& Value);
  TCaption GetInfoLabel() const { return FInfoLabel; }
  void SetInfoLabel(const TCaption& Value);
  Integer GetProgressMin() const { return FProgressMin; }
  void SetProgressMin(Integer Value);
  Integer GetProgressMax() const { return FProgressMax; }
  void SetProgressMax(Integer Value);
  Integer GetProgressStep() const { return FProgressStep; }
  void SetProgressStep(Integer Value);
  Integer GetProgressPosition() const { return FProgressPosition; }
  void SetProgressPosition(Integer Value);
  // The work; its presence selects the modal dialog.
  TNotifyEvent OnShow;
  // Fired when the dialog closes.
  TNotifyEvent OnClose;

  // The dialog while it exists (for the work and for tests), else null.
  TKxProgressForm* Form() const { return FForm; }
  TProgressBar* ProgressBar() const { return FProgressBar; }
  TLabel* Label() const { return FLabel; }
  TButton* CancelButton() const { return FCancelButton; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TKxProgressForm;
  void BuildDialog();
  void RunWork(TKxProgressForm* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void CancelClick(TObject* Sender);
  void DropDialog();

  TKxProgressForm* FForm = nullptr;
  TProgressBar* FProgressBar = nullptr;
  TLabel* FLabel = nullptr;
  TButton* FCancelButton = nullptr;
  TCaption FCaption;
  TCaption FInfoLabel;
  bool FCancelPressed = false;
  Integer FProgressMin = 0;
  Integer FProgressMax = 100;
  Integer FProgressStep = 1;
  Integer FProgressPosition = 0;
  std::exception_ptr FException;
};

}  // namespace kx
