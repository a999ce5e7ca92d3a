// The library's message dialog: a message with standard buttons or with
// buttons of the caller's own (captions and the results they give), a default
// and a cancel button, and no time-out.
//
// Like every dialog of the platform it is answered through the platform's
// dialog hook (Dialogs.h): headless runs queue the result of the button to
// press with QueueMessageAnswer. An answer that is not one of the dialog's
// buttons raises EDialogError, so a dialog never waits for nobody.
//
// DynControlEngine names the engine the caller builds its own dialogs with.
// The message box itself is always the platform's dialog, whichever engine
// is given: its buttons, default, cancel and answers are the same, only the
// look of the controls does not follow the engine.
#pragma once

#include <vector>

#include "KxTypes.h"
#include "vcl/Dialogs.h"

namespace kx {

class TKxCustomDynControlEngine;

// Standard buttons; DefaultButton must be one of Buttons (otherwise the first
// shown button is the default).
Integer KxMessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx = 0,
                     TMsgDlgBtn DefaultButton = mbOK, TKxCustomDynControlEngine* DynControlEngine = nullptr);

// Buttons of the caller's own: Buttons[i] shows as a button giving
// ButtonResults[i]. DefaultButton and CancelButton index into Buttons (-1:
// the first button is the default / there is no cancel button; closing the
// dialog then gives mrCancel only when that is one of the results). Raises
// EKxDialogError when the two lists differ in length, a list is empty, or an
// index is out of range.
Integer KxMessageDlg(const String& Caption, const String& Msg, TMsgDlgType DlgType,
                     const std::vector<String>& Buttons, const std::vector<Integer>& ButtonResults,
                     Integer HelpCtx = 0, Integer DefaultButton = 0, Integer CancelButton = -1,
                     TKxCustomDynControlEngine* DynControlEngine = nullptr);

// The application's message box with the platform's MB_ flags; an empty
// caption shows the application's title. Answers the button (IDOK...).
Integer MessageBox(const String& Msg, const String& Caption, UINT Flags);

VCL_DECLARE_EXCEPTION(EKxDialogError, EQuillException)

// The base of the library's non-visual dialog components: Execute shows the
// dialog and tells whether the user confirmed it. OnShow fires before the
// dialog shows and OnClose after it has gone, also when showing fails.
class TKxCommonDialog : public TKxComponent {
  VCL_DECLARE_CLASS(TKxCommonDialog, TKxComponent)
 public:
  explicit TKxCommonDialog(TComponent* AOwner) : TKxComponent(AOwner) {}
  // Runs the dialog: DoShow, ShowDialog, DoClose.
  virtual bool Execute();

  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 protected:
  // What the dialog does; descendants override it.
  virtual bool ShowDialog() = 0;
  virtual void DoShow();
  virtual void DoClose();
};

}  // namespace kx
