#include "KxComponent.h"

namespace kx {

VCL_CLASS_EX(TKxGraphicControl, TKxExGraphicControl, &DefaultFactory<TKxGraphicControl>, (void)0)
VCL_CLASS_EX(TKxCustomControl, TKxExCustomControl, &DefaultFactory<TKxCustomControl>, (void)0)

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

}  // namespace kx
