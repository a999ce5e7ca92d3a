#include "KxDBRichEdit.h"

#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxDBRichEdit, TKxCustomRichEdit, &DefaultFactory<TKxDBRichEdit>, {
  Published<TKxDBRichEdit>(Rec)
      .Prop("AutoDisplay", &TKxDBRichEdit::GetAutoDisplay, &TKxDBRichEdit::SetAutoDisplay).Default(true)
      .Prop("BeepOnError", &TKxDBRichEdit::GetBeepOnError, &TKxDBRichEdit::SetBeepOnError).Default(true)
      .Prop("BorderStyle", &TKxDBRichEdit::GetBorderStyle, &TKxDBRichEdit::SetBorderStyle).Default(bsSingle)
      .Prop("DataField", &TKxDBRichEdit::GetDataField, &TKxDBRichEdit::SetDataField)
      .Prop("DataSource", &TKxDBRichEdit::GetDataSource, &TKxDBRichEdit::SetDataSource)
      .Prop("HideScrollBars", &TKxDBRichEdit::GetHideScrollBars, &TKxDBRichEdit::SetHideScrollBars).Default(true)
      .Prop("HideSelection", &TKxDBRichEdit::GetHideSelection, &TKxDBRichEdit::SetHideSelection).Default(true)
      .Prop("MaxLength", &TKxDBRichEdit::GetMaxLength, &TKxDBRichEdit::SetMaxLength).Default(0)
      .Prop("PlainText", &TKxDBRichEdit::GetPlainText, &TKxDBRichEdit::SetPlainText).Default(false)
      .Prop("ReadOnly", &TKxDBRichEdit::GetReadOnly, &TKxDBRichEdit::SetReadOnly).Default(false)
      .Prop("ScrollBars", &TKxDBRichEdit::GetScrollBars, &TKxDBRichEdit::SetScrollBars).Default(ssBoth)
      .Prop("TabStop", &TKxDBRichEdit::GetTabStop, &TKxDBRichEdit::SetTabStop).Default(true)
      .Prop("WantReturns", &TKxDBRichEdit::GetWantReturns, &TKxDBRichEdit::SetWantReturns).Default(true)
      .Prop("WantTabs", &TKxDBRichEdit::GetWantTabs, &TKxDBRichEdit::SetWantTabs).Default(false)
      .Prop("WordWrap", &TKxDBRichEdit::GetWordWrap, &TKxDBRichEdit::SetWordWrap).Default(true)
      .Prop("OnChange", &TKxDBRichEdit::OnChange)
      .Prop("OnProtectChange", &TKxDBRichEdit::OnProtectChange)
      .Prop("OnResizeRequest", &TKxDBRichEdit::OnResizeRequest)
      .Prop("OnSelectionChange", &TKxDBRichEdit::OnSelectionChange);
})

TKxDBRichEdit::TKxDBRichEdit(TComponent* AOwner) : TDBRichEditT<TKxCustomRichEdit>(AOwner) { SetScrollBars(ssBoth); }

}  // namespace kx
