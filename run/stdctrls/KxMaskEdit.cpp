/*
 * Sets up the masked edit with its button hidden and adds a variant with a check box in front of
 * the text. CheckBoxRect places the box at the left of the inherited text area, and TextArea moves
 * the text past it, so painting and mouse handling agree on the layout. Clicks and Ctrl+Space both
 * end in DoCheckClick, which toggles through the virtual SetChecked and then fires OnCheckClick.
 */
#include "KxMaskEdit.h"

#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxCustomMaskEdit, TKxCustomComboEdit, nullptr, (void)0)
VCL_CLASS_EX(TKxMaskEdit, TKxCustomMaskEdit, &DefaultFactory<TKxMaskEdit>, {
  Published<TKxMaskEdit>(Rec)
      .Prop("AutoSelect", &TKxMaskEdit::GetAutoSelect, &TKxMaskEdit::SetAutoSelect).Default(true)
      .Prop("CharCase", &TKxMaskEdit::GetCharCase, &TKxMaskEdit::SetCharCase).Default(ecNormal)
      .Prop("EditMask", &TKxMaskEdit::GetEditMask, &TKxMaskEdit::SetEditMask)
      .Prop("MaxLength", &TKxMaskEdit::GetMaxLength, &TKxMaskEdit::SetMaxLength).Default(0)
      .Prop("PasswordChar", &TKxMaskEdit::GetPasswordChar, &TKxMaskEdit::SetPasswordChar).Default(0)
      .Prop("ReadOnly", &TKxMaskEdit::GetReadOnly, &TKxMaskEdit::SetReadOnly).Default(false)
      .Prop("ShowButton", &TKxMaskEdit::GetShowButton, &TKxMaskEdit::SetShowButton).Default(false)
      .Prop("TabStop", &TKxMaskEdit::GetTabStop, &TKxMaskEdit::SetTabStop).Default(true)
      .Prop("Text", &TKxMaskEdit::GetCaptionProp, &TKxMaskEdit::SetCaption)
      .Prop("OnButtonClick", &TKxMaskEdit::OnButtonClick)
      .Prop("OnChange", &TKxMaskEdit::OnChange);
})

TKxCustomMaskEdit::TKxCustomMaskEdit(TComponent* AOwner) : TKxCustomComboEdit(AOwner) {
  // Matches the default published for ShowButton, so the two must change together.
  FShowButton = false;
  FClickKey = 0;
}

// ---------------------------------------------------------------------------
// TKxCustomCheckedMaskEdit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomCheckedMaskEdit, TKxCustomMaskEdit, nullptr, (void)0)

namespace {
constexpr Integer CheckSize = 13;
}

TKxCustomCheckedMaskEdit::TKxCustomCheckedMaskEdit(TComponent* AOwner) : TKxCustomMaskEdit(AOwner) {}

TRect TKxCustomCheckedMaskEdit::CheckBoxRect() {
  // The empty rectangle contains no point, which is why MouseDown needs no test of its own for a
  // hidden box.
  if (!FShowCheckBox) return TRect();
  // Calls the inherited version on purpose: the override has already moved its left edge past the
  // box.
  TRect R = TKxCustomMaskEdit::TextArea();
  // Centres the box vertically: in an area 19 high it starts (19 - 13) / 2 = 3 below the top.
  Integer Top = R.Top + (R.Height() - CheckSize) / 2;
  return TRect(R.Left, Top, R.Left + CheckSize, Top + CheckSize);
}

TRect TKxCustomCheckedMaskEdit::TextArea() {
  TRect R = TKxCustomMaskEdit::TextArea();
  // Reserves 16 pixels, 13 for the box and 3 as a gap before the text.
  if (FShowCheckBox) R.Left += CheckSize + 3;
  return R;
}

// Setting the value from code does not fire OnCheckClick; that event belongs to DoCheckClick.
void TKxCustomCheckedMaskEdit::SetChecked(bool V) {
  if (FChecked == V) return;
  FChecked = V;
  Invalidate();
}

void TKxCustomCheckedMaskEdit::SetShowCheckbox(bool V) {
  if (FShowCheckBox == V) return;
  FShowCheckBox = V;
  Invalidate();
}

void TKxCustomCheckedMaskEdit::DoCheckClick() {
  SetChecked(!FChecked);
  if (OnCheckClick) OnCheckClick(this);
}

void TKxCustomCheckedMaskEdit::Paint() {
  TKxCustomMaskEdit::Paint();
  if (!FShowCheckBox) return;
  TCanvas* C = Canvas();
  TRect B = CheckBoxRect();
  C->Brush()->SetColor(GetEnabled() ? clWindow : clBtnFace);
  C->FillRect(B);
  // Frame3D shrinks the rectangle it is given, so a copy is passed and B stays valid for placing
  // the tick.
  TRect F = B;
  Frame3D(C, F, clBtnShadow, clBtnHighlight, 1);
  if (!FChecked) return;
  C->Pen()->SetColor(GetEnabled() ? clWindowText : clGrayText);
  // Draws the tick three times, each one pixel lower, to thicken it. With the box at 0,0 the first
  // stroke runs from 3,5 through 5,7 towards 10,2.
  for (Integer I = 0; I < 3; ++I) {
    C->MoveTo(B.Left + 3, B.Top + 5 + I);
    C->LineTo(B.Left + 5, B.Top + 7 + I);
    C->LineTo(B.Left + 10, B.Top + 2 + I);
  }
}

void TKxCustomCheckedMaskEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && PtInRect(CheckBoxRect(), TPoint(X, Y))) {
    // Focus is taken before the toggle, so OnCheckClick runs after the focus change. The inherited
    // MouseDown is skipped for clicks on the box.
    if (CanFocus() && !Focused()) SetFocus();
    DoCheckClick();
    return;
  }
  TKxCustomMaskEdit::MouseDown(Button, Shift, X, Y);
}

void TKxCustomCheckedMaskEdit::KeyDown(Word& Key, TShiftState Shift) {
  // The shift state must be exactly Ctrl; Ctrl+Shift+Space goes to the inherited handler.
  if (FShowCheckBox && Key == VK_SPACE && Shift == TShiftState{ssCtrl}) {
    Key = 0;
    DoCheckClick();
    return;
  }
  TKxCustomMaskEdit::KeyDown(Key, Shift);
}

}  // namespace kx
