// The band form (see KxBandForms.h).
#include "KxBandForms.h"

#include "TypInfo.h"
#include "vcl/Menus.h"
#include "win/Windows.h"

namespace kx {

// Keeps the settings of a form shown inside a shell band and answers four size questions about it:
// smallest, largest, step and current. Each answer comes from the matching event when one is
// assigned, otherwise from the constraints, the integral fields or the client area. The
// constructor leaves the form bare and hidden; InitBandForm must follow to give it the parent
// window, load it and size it. The context menu is only referenced, never freed here.
VCL_ENUM(TKxBandModeFlag, bmfVariableHeight, bmfDebossed, bmfBkColor)

VCL_CLASS_EX(TKxBandForm, TForm, &DefaultFactory<TKxBandForm>, {
  Published<TKxBandForm>(Rec)
      // A band shows no frame of its own.
      .RedeclareDefaults({{"BorderIcons", 0}, {"BorderStyle", bsNone}})
      .Prop("BandModeFlags", &TKxBandForm::GetBandModeFlags, &TKxBandForm::SetBandModeFlags)
      .Default(TKxBandModeFlags{bmfVariableHeight})
      .Prop("BandContextMenu", &TKxBandForm::GetBandContextMenu, &TKxBandForm::SetBandContextMenu)
      .Prop("BandIntegralX", &TKxBandForm::GetBandIntegralX, &TKxBandForm::SetBandIntegralX)
      .Default(1)
      .Prop("BandIntegralY", &TKxBandForm::GetBandIntegralY, &TKxBandForm::SetBandIntegralY)
      .Default(1)
      .Prop("OnBandGetMinSize", &TKxBandForm::OnBandGetMinSize)
      .Prop("OnBandGetMaxSize", &TKxBandForm::OnBandGetMaxSize)
      .Prop("OnBandGetIntegral", &TKxBandForm::OnBandGetIntegral)
      .Prop("OnBandGetActualSize", &TKxBandForm::OnBandGetActualSize);
})

TKxBandForm::TKxBandForm(TComponent* AOwner) : TForm(AOwner) {
  FBandModeFlags = TKxBandModeFlags{bmfVariableHeight};
  SetBorderIcons(TBorderIcons());
  SetBorderStyle(bsNone);
  SetBorderWidth(0);
  SetFormStyle(fsNormal);
  SetPosition(poDesigned);
  SetVisible(false);
  SetParentFont(false);
}

TKxBandForm::~TKxBandForm() {
  OnClick = nullptr;
  OnDblClick = nullptr;
  OnMouseDown = nullptr;
  OnMouseUp = nullptr;
  OnMouseMove = nullptr;
  OnMouseWheel = nullptr;
  OnMouseEnter = nullptr;
  OnMouseLeave = nullptr;
  OnKeyDown = nullptr;
  OnKeyPress = nullptr;
  OnKeyUp = nullptr;
}

void TKxBandForm::InitBandForm(HWND ParentWnd, TComObject* BandObject) {
  SetParentWindow(ParentWnd);
  // Called here and not from the constructor, because only now is the derived form class fully
  // built. The sizing below comes later so that the parent's client area wins over a size loaded
  // with the form. Without a parent window the loaded size stays.
  AfterConstruction();
  _BandObject = BandObject;
  TRect R;
  if (ParentWnd && ::vcl::GetClientRect(ParentWnd, R)) {
    SetClientWidth(R.Right - R.Left + 1);
    SetClientHeight(R.Bottom - R.Top + 1);
  }
}

void TKxBandForm::SetBandContextMenu(TPopupMenu* V) {
  if (V == FBandContextMenu) return;
  if (FBandContextMenu) FBandContextMenu->RemoveFreeNotification(this);
  FBandContextMenu = V;
  // Asks the menu to report its end, so that Notification can clear the pointer before it dangles.
  if (V) V->FreeNotification(this);
}

void TKxBandForm::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FBandContextMenu) FBandContextMenu = nullptr;
}

TPoint TKxBandForm::GetMinSize() {
  if (OnBandGetMinSize) return OnBandGetMinSize(this);
  return TPoint(Constraints()->GetMinWidth(), Constraints()->GetMinHeight());
}

TPoint TKxBandForm::GetMaxSize() {
  if (OnBandGetMaxSize) return OnBandGetMaxSize(this);
  Integer W = Constraints()->GetMaxWidth(), H = Constraints()->GetMaxHeight();
  // Constraints use 0 for no limit, the band uses -1: limits of 0 and 40 are reported as (-1, 40).
  return TPoint(W == 0 ? -1 : W, H == 0 ? -1 : H);
}

TPoint TKxBandForm::GetIntegral() {
  if (OnBandGetIntegral) return OnBandGetIntegral(this);
  return TPoint(FBandIntegralX, FBandIntegralY);
}

TPoint TKxBandForm::GetActualSize() {
  if (OnBandGetActualSize) return OnBandGetActualSize(this);
  return TPoint(ClientWidth(), ClientHeight());
}

}  // namespace kx
