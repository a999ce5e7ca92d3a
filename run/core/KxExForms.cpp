#include "KxExForms.h"

namespace kx {

namespace {
// WM_CHANGEUISTATE's WParam: the action in the low word, the flags in the high word.
constexpr WPARAM UIStateParam(Integer Action, Integer Flags) { return WPARAM(Action) | (WPARAM(Flags) << 16); }
}  // namespace

// ---------------------------------------------------------------------------
// TKxExForm
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxExForm, TForm, &DefaultFactory<TKxExForm>, { PublishExWinControl<TKxExForm>(Rec); })

TKxExForm::TKxExForm(TComponent* AOwner) : TKxExWinControlT<TForm>(AOwner) { HintColor = clDefault; }

TKxExForm::TKxExForm(TComponent* AOwner, Integer) : TKxExWinControlT<TForm>(AOwner) {
  MarkCreatedNew();
  HintColor = clDefault;
}

void TKxExForm::CMShowingChanged(TMessage& Msg) {
  if (Showing()) SendMessage(Handle(), WM_CHANGEUISTATE, UIStateParam(UIS_INITIALIZE, 0));
  inherited::Dispatch(Msg);
}

void TKxExForm::CMDialogKey(TWMKey& Msg) {
  switch (Msg.CharCode) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      SendMessage(Handle(), WM_CHANGEUISTATE, UIStateParam(UIS_CLEAR, UISF_HIDEFOCUS));
      break;
    case VK_MENU:
      SendMessage(Handle(), WM_CHANGEUISTATE, UIStateParam(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL));
      break;
    default:
      break;
  }
  inherited::Dispatch(reinterpret_cast<TMessage&>(Msg));
}

// ---------------------------------------------------------------------------
// TKxForm
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxForm, TKxExForm, &DefaultFactory<TKxForm>, (void)0)

TKxForm::TKxForm(TComponent* AOwner) : TKxExForm(AOwner) {}

TKxForm::TKxForm(TComponent* AOwner, Integer Dummy) : TKxExForm(AOwner, Dummy) {}

void TKxForm::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  if (GetFormStyle() == fsMDIChild) return;
  Params.Style |= WS_POPUP;
  // A form never owns itself: while its own window is being recreated it
  // may still be the active or the main form.
  TForm* Owner = Screen ? Screen->ActiveForm() : nullptr;
  if (Owner == this) Owner = nullptr;
  if (!Owner && Application && Application->MainForm() != this) Owner = Application->MainForm();
  if (Owner)
    Params.WndParent = Owner->Handle();
  else if (Application)
    Params.WndParent = Application->Handle();
}

// ---------------------------------------------------------------------------
// TKxExScrollBox
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxExScrollBox, TScrollBox, &DefaultFactory<TKxExScrollBox>, { PublishExWinControl<TKxExScrollBox>(Rec); })

}  // namespace kx
