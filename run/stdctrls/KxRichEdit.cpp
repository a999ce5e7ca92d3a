#include "KxRichEdit.h"

#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxCustomRichEdit, TCustomRichEdit, nullptr, {
  PublishExWinControl<TKxCustomRichEdit>(Rec);
  Published<TKxCustomRichEdit>(Rec).RedeclareDefaults({{"Cursor", crIBeam}, {"ParentColor", 0}, {"Color", clWindow}, {"TabStop", 1}});
})
VCL_CLASS_EX(TKxRichEdit, TKxCustomRichEdit, &DefaultFactory<TKxRichEdit>, {
  Published<TKxRichEdit>(Rec)
      .Prop("HideScrollBars", &TKxRichEdit::GetHideScrollBars, &TKxRichEdit::SetHideScrollBars).Default(true)
      .Prop("Lines", &TKxRichEdit::GetLines, &TKxRichEdit::SetLines)
      .Redeclare("Caption").Stored(false)  // the text is written as Lines
      .Prop("PlainText", &TKxRichEdit::GetPlainText, &TKxRichEdit::SetPlainText).Default(false)
      .Prop("ReadOnly", &TKxRichEdit::GetReadOnly, &TKxRichEdit::SetReadOnly).Default(false)
      .Prop("OnChange", &TKxRichEdit::OnChange)
      .Prop("OnResizeRequest", &TKxRichEdit::OnResizeRequest)
      .Prop("OnSelectionChange", &TKxRichEdit::OnSelectionChange);
})

TKxCustomRichEdit::TKxCustomRichEdit(TComponent* AOwner) : TKxExWinControlT<TCustomRichEdit>(AOwner) {}

void TKxCustomRichEdit::SetPlainText(bool V) {
  if (V == GetPlainText()) return;
  TCustomRichEdit::SetPlainText(V);
}

}  // namespace kx
