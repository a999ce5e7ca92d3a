/*
 * Shows message boxes in two ways: with standard buttons through the platform's MessageDlg, and
 * with the caller's own captions and results through a TDialogRequest given to RunDialog. Both
 * settle the default button first. TKxCommonDialog::Execute runs a descendant's ShowDialog between
 * the OnShow and OnClose events.
 */
#include "KxDialogs.h"

#include "vcl/Forms.h"

namespace kx {

VCL_CLASS(EKxDialogError, EQuillException)

VCL_CLASS_EX(TKxCommonDialog, TKxComponent, nullptr, {
  Published<TKxCommonDialog>(Rec).Prop("OnShow", &TKxCommonDialog::OnShow).Prop("OnClose", &TKxCommonDialog::OnClose);
})

Integer MessageBox(const String& Msg, const String& Caption, UINT Flags) {
  // Without an Application there is nothing to show the box, so the answer is that of a cancelled
  // one.
  if (!Application) return IDCANCEL;
  return Application->MessageBox(Msg, Caption.empty() ? Application->Title : Caption, Flags);
}

bool TKxCommonDialog::Execute() {
  // DoShow runs outside the try: when an OnShow handler raises, DoClose is not called.
  DoShow();
  bool Result = false;
  try {
    Result = ShowDialog();
  } catch (...) {
    DoClose();
    throw;
  }
  DoClose();
  return Result;
}

void TKxCommonDialog::DoShow() {
  if (OnShow) OnShow(this);
}

void TKxCommonDialog::DoClose() {
  if (OnClose) OnClose(this);
}

namespace {

String TitleOf(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return String();
  }
}

}  // namespace

Integer KxMessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx,
                     TMsgDlgBtn DefaultButton, TKxCustomDynControlEngine*) {
  // An empty set becomes a single OK button.
  if (!Buttons.ToInt()) Buttons = TMsgDlgButtons{mbOK};
  // With {mbYes, mbNo} and the default mbOK, the scan stops at mbYes, which becomes the default.
  if (!Buttons.Contains(DefaultButton)) {
    for (Integer B = mbYes; B <= mbHelp; ++B)
      if (Buttons.Contains(TMsgDlgBtn(B))) {
        DefaultButton = TMsgDlgBtn(B);
        break;
      }
  }
  return MessageDlg(Msg, DlgType, Buttons, HelpCtx, DefaultButton);
}

Integer KxMessageDlg(const String& Caption, const String& Msg, TMsgDlgType DlgType,
                     const std::vector<String>& Buttons, const std::vector<Integer>& ButtonResults,
                     Integer HelpCtx, Integer DefaultButton, Integer CancelButton, TKxCustomDynControlEngine*) {
  const Integer Count = Integer(Buttons.size());
  if (Count == 0 || Buttons.size() != ButtonResults.size())
    throw EKxDialogError("A message dialog needs one result for each of its buttons");
  if (DefaultButton >= Count || CancelButton >= Count)
    throw EKxDialogError("The default or cancel button of a message dialog is not one of its buttons");
  TDialogRequest R;
  R.Kind = TDialogKind::Message;
  R.Title = Caption.empty() ? TitleOf(DlgType) : Caption;
  R.Text = Msg;
  R.DlgType = DlgType;
  R.ButtonCaptions = Buttons;
  R.ButtonResults.assign(ButtonResults.begin(), ButtonResults.end());
  // A default of -1 becomes button 0, while a negative CancelIndex is passed on unchanged.
  R.DefaultIndex = DefaultButton < 0 ? 0 : DefaultButton;
  R.CancelIndex = CancelButton;
  return RunDialog(R).ModalResult;
}

}  // namespace kx
