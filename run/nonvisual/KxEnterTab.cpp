/*
 * Turns the Enter dialog key into Tab for the form that holds the component. CMDialogKey catches
 * the key, asks EnterHandled whether the focused control wants Enter for itself, and if not sends
 * the form a Tab instead. The arrow bitmap exists only while designing; at run time the control
 * hides itself.
 */
#include "KxEnterTab.h"

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {

VCL_CLASS_EX(TKxEnterAsTab, TKxExGraphicControl, &DefaultFactory<TKxEnterAsTab>, {
  using E = TKxEnterAsTab;
  Published<E>(Rec)
      .Prop("EnterAsTab", &E::GetEnterAsTab, &E::SetEnterAsTab).Default(1)
      .Prop("AllowDefault", &E::GetAllowDefault, &E::SetAllowDefault).Default(1)
      .Prop("OnHandleEnter", &E::OnHandleEnter)
      .RedeclareDefaults({{"Width", 28}, {"Height", 28}})
      .Redeclare("Visible")
      .Default(0)
      .Stored(&E::IsVisibleStored);
})

TKxEnterAsTab::TKxEnterAsTab(TComponent* AOwner) : TKxExGraphicControl(AOwner) {
  ControlStyle.Include(csFixedWidth);
  ControlStyle.Include(csFixedHeight);
  ControlStyle.Include(csNoStdEvents);
  SetBounds(Left(), Top(), 28, 28);
  if (ComponentState().Contains(csDesigning)) {
    // The design-time picture: an Enter arrow on the button face.
    FBitmap.reset(new TBitmap);
    FBitmap->SetSize(28, 28);
    TCanvas* C = FBitmap->Canvas();
    C->Brush()->SetColor(TColor(0xFF00FF));
    C->FillRect(TRect(0, 0, 28, 28));
    C->Pen()->SetColor(clBlack);
    C->MoveTo(20, 6);
    C->LineTo(20, 18);
    C->LineTo(7, 18);
    C->MoveTo(11, 14);
    C->LineTo(7, 18);
    C->LineTo(11, 22);
    FBitmap->SetTransparentColor(TColor(0xFF00FF));
    FBitmap->SetTransparent(true);
  } else {
    SetVisible(false);
  }
}

TKxEnterAsTab::~TKxEnterAsTab() = default;

void TKxEnterAsTab::SetBounds(Integer ALeft, Integer ATop, Integer, Integer) {
  TKxExGraphicControl::SetBounds(ALeft, ATop, 28, 28);
}

void TKxEnterAsTab::Paint() {
  if (!ComponentState().Contains(csDesigning) || !FBitmap) return;
  Canvas()->Brush()->SetColor(clBtnFace);
  Canvas()->FillRect(ClientRect());
  Canvas()->Draw(0, 0, FBitmap.get());
}

// The handler gets Handled preset to the default answer and may change it either way. With no
// active control the cast gives null, so the default is false.
bool TKxEnterAsTab::EnterHandled(TWinControl* AControl) {
  bool Handled = dynamic_cast<TButtonControl*>(AControl) != nullptr;
  if (auto Handler = OnHandleEnter) Handler(this, AControl, Handled);
  return Handled;
}

void TKxEnterAsTab::CMDialogKey(TMessage& Message) {
  const auto& K = MsgAs<TWMKey>(Message);
  if (K.CharCode == VK_RETURN && FEnterAsTab) {
    TCustomForm* F = GetParentForm(this);
    // EnterHandled is asked only while AllowDefault is set; without it OnHandleEnter does not fire
    // and buttons lose their Enter too.
    if (F && !(FAllowDefault && EnterHandled(F->ActiveControl()))) {
      // If this Tab reaches the handler again, it fails the VK_RETURN test and goes to the base
      // class, so the replay cannot loop.
      F->Perform(CM_DIALOGKEY, VK_TAB, 0);
      Message.Result = 1;
      return;
    }
  }
  TKxExGraphicControl::Dispatch(Message);
}

}  // namespace kx
