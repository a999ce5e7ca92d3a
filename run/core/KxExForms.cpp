/*
 * Keeps the form's keyboard cues in step with input by sending WM_CHANGEUISTATE to its own window.
 * Showing initializes the cue state, navigation keys and Alt then clear the hide flags, and both
 * handlers pass their message on to the inherited dispatch.
 */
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

// The Integer only selects this overload; its value is ignored.
TKxExForm::TKxExForm(TComponent* AOwner, Integer) : TKxExWinControlT<TForm>(AOwner) {
  MarkCreatedNew();
  HintColor = clDefault;
}

void TKxExForm::CMShowingChanged(TMessage& Msg) {
  // Sent only while showing, so hiding the form leaves the cue state alone.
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
      // Clearing a hide flag makes its cue visible. Alt clears both flags, 1 | 2 = 3, giving a
      // WParam of 0x30002.
      SendMessage(Handle(), WM_CHANGEUISTATE, UIStateParam(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL));
      break;
    default:
      break;
  }
  inherited::Dispatch(reinterpret_cast<TMessage&>(Msg));
}

// ---------------------------------------------------------------------------
// TKxExScrollBox
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxExScrollBox, TScrollBox, &DefaultFactory<TKxExScrollBox>, { PublishExWinControl<TKxExScrollBox>(Rec); })

}  // namespace kx
