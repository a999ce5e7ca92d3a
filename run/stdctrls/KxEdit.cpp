/*
 * Provides the plain edit, whose text can be aligned left, centred or right. Paint leaves
 * left-aligned or focused edits to the inherited drawing and sends the rest to PaintAlignedEdit, a
 * free function that other edits can call as well. Change reports each text change to the control
 * through a CM_CHANGED message before the inherited handling runs.
 */
#include "KxEdit.h"

#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxCustomEdit, TKxExCustomEdit, nullptr,
             Published<TKxCustomEdit>(Rec).RedeclareDefaults({{"Cursor", crIBeam}, {"ParentColor", 0}, {"Color", clWindow}}))
VCL_CLASS_EX(TKxEdit, TKxCustomEdit, &DefaultFactory<TKxEdit>, {
  Published<TKxEdit>(Rec)
      .Prop("Alignment", &TKxEdit::GetAlignment, &TKxEdit::SetAlignment).Default(taLeftJustify)
      .Prop("AutoSelect", &TKxEdit::GetAutoSelect, &TKxEdit::SetAutoSelect).Default(true)
      .Prop("CharCase", &TKxEdit::GetCharCase, &TKxEdit::SetCharCase).Default(ecNormal)
      .Prop("MaxLength", &TKxEdit::GetMaxLength, &TKxEdit::SetMaxLength).Default(0)
      .Prop("PasswordChar", &TKxEdit::GetPasswordChar, &TKxEdit::SetPasswordChar).Default(0)
      .Prop("ReadOnly", &TKxEdit::GetReadOnly, &TKxEdit::SetReadOnly).Default(false)
      .Prop("TabStop", &TKxEdit::GetTabStop, &TKxEdit::SetTabStop).Default(true)
      .Prop("Text", &TKxEdit::GetCaptionProp, &TKxEdit::SetCaption)
      .Prop("OnChange", &TKxEdit::OnChange);
})

void PaintAlignedEdit(TCustomEdit* Edit, TCanvas* C, const TRect& TextArea, const String& Shown,
                      TAlignment Alignment) {
  // The whole client area is filled first and the border is drawn over it, so nothing of an
  // earlier alignment stays visible.
  TRect R = Edit->GetClientRect();
  C->Brush()->SetColor(Edit->GetEnabled() ? Edit->GetColor() : clBtnFace);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(R);
  if (Edit->GetBorderStyle() != bsNone) {
    // Frame3D shrinks R by the line width, so the second call draws its ring just inside the first
    // and the two make a sunken border.
    Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
    Frame3D(C, R, cl3DDkShadow, clBtnFace, 1);
  }
  C->SetFont(Edit->GetFont());
  // The grey has to be set after SetFont, which would otherwise replace it with the edit's own
  // colour.
  if (!Edit->GetEnabled()) C->Font()->SetColor(clGrayText);
  Integer W = C->TextWidth(Shown);
  Integer X = TextArea.Left;
  // For a text area from 2 to 102 and a text 30 wide, right alignment starts at 102 - 30 - 1 = 71
  // and centring at 2 + 70 / 2 = 37.
  if (Alignment == taRightJustify) X = TextArea.Right - W - 1;
  else if (Alignment == taCenter) X = TextArea.Left + (TextArea.Width() - W) / 2;
  C->Brush()->SetStyle(bsClear);
  // The height comes from "Wg", a tall letter and one with a descender, so the line stays at the
  // same height whatever the text is.
  C->TextRect(TextArea, X, TextArea.Top + (TextArea.Height() - C->TextHeight("Wg")) / 2, Shown);
  C->Brush()->SetStyle(bsSolid);
}

TKxCustomEdit::TKxCustomEdit(TComponent* AOwner) : TKxExCustomEdit(AOwner) {}

void TKxCustomEdit::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  // Alignment affects drawing alone, so a repaint is enough.
  Invalidate();
}

void TKxCustomEdit::Change() {
  // Every change of the text is announced to the control itself first, so
  // that descendants can follow typing in one message handler.
  Perform(CM_CHANGED, 0, LPARAM(static_cast<TControl*>(this)));
  TKxExCustomEdit::Change();
}

void TKxCustomEdit::Paint() {
  // While focused the text stays where the caret and selection expect it.
  if (FAlignment == taLeftJustify || Focused()) {
    TKxExCustomEdit::Paint();
    return;
  }
  PaintAlignedEdit(this, Canvas(), TextArea(), DisplayText(), FAlignment);
}

}  // namespace kx
