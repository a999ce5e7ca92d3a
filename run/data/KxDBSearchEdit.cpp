#include "KxDBSearchEdit.h"

#include "FlagGuard.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

namespace kx {

VCL_CLASS_EX(TKxDBCustomSearchEdit, TKxCustomEdit, nullptr, {
  Published<TKxDBCustomSearchEdit>(Rec)
      .Prop("ClearOnEnter", &TKxDBCustomSearchEdit::GetClearOnEnter, &TKxDBCustomSearchEdit::SetClearOnEnter)
      .Default(true)
      .Prop("DataField", &TKxDBCustomSearchEdit::GetDataField, &TKxDBCustomSearchEdit::SetDataField)
      .Prop("DataResult", &TKxDBCustomSearchEdit::GetDataResult, &TKxDBCustomSearchEdit::SetDataResult)
      .Prop("DataSource", &TKxDBCustomSearchEdit::GetDataSource, &TKxDBCustomSearchEdit::SetDataSource);
})
VCL_CLASS_EX(TKxDBSearchEdit, TKxDBCustomSearchEdit, &DefaultFactory<TKxDBSearchEdit>, {
  Published<TKxDBSearchEdit>(Rec)
      .Prop("Alignment", &TKxDBSearchEdit::GetAlignment, &TKxDBSearchEdit::SetAlignment).Default(taLeftJustify)
      .Prop("AutoSelect", &TKxDBSearchEdit::GetAutoSelect, &TKxDBSearchEdit::SetAutoSelect).Default(true)
      .Prop("BorderStyle", &TKxDBSearchEdit::GetBorderStyle, &TKxDBSearchEdit::SetBorderStyle).Default(bsSingle)
      .Prop("CharCase", &TKxDBSearchEdit::GetCharCase, &TKxDBSearchEdit::SetCharCase).Default(ecNormal)
      .Prop("HideSelection", &TKxDBSearchEdit::GetHideSelection, &TKxDBSearchEdit::SetHideSelection).Default(true)
      .Prop("MaxLength", &TKxDBSearchEdit::GetMaxLength, &TKxDBSearchEdit::SetMaxLength).Default(0)
      .Prop("ReadOnly", &TKxDBSearchEdit::GetReadOnly, &TKxDBSearchEdit::SetReadOnly).Default(false)
      .Prop("SearchOptions", &TKxDBSearchEdit::GetSearchOptions, &TKxDBSearchEdit::SetSearchOptions)
      .Default(TLocateOptions{loCaseInsensitive, loPartialKey})
      .Prop("TabStop", &TKxDBSearchEdit::GetTabStop, &TKxDBSearchEdit::SetTabStop).Default(true)
      .Prop("Text", &TKxDBSearchEdit::GetCaptionProp, &TKxDBSearchEdit::SetCaption)
      .Prop("OnChange", &TKxDBSearchEdit::OnChange);
})

TKxDBCustomSearchEdit::TKxDBCustomSearchEdit(TComponent* AOwner)
    : TKxCustomEdit(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxDBCustomSearchEdit::DataChange>(this);
  SetText(String());
}

TKxDBCustomSearchEdit::~TKxDBCustomSearchEdit() {
  FDataLink->SetControl(nullptr);
  FDataLink.reset();
}

void TKxDBCustomSearchEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomEdit::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == GetDataSource()) SetDataSource(nullptr);
}

Variant TKxDBCustomSearchEdit::GetResult() {
  TDataSet* D = FDataLink->DataSet();
  if (!D || FDataResult.empty()) return Null();
  return D->Lookup(GetDataField(), GetText(), FDataResult);
}

void TKxDBCustomSearchEdit::CMChanged(TMessage& M) {
  // Completing the text changes it again; that change searches nothing.
  if (FCompleting) return;
  const TComponentState St = ComponentState();
  if (St.Contains(csDesigning) && St.Contains(csLoading)) return;
  TDataSet* D = FDataLink->DataSet();
  if (!D || !FDataLink->Active() || Screen->ActiveControl() != this) return;
  String Typed = GetText();
  // An empty text names no record (a partial match of nothing would take
  // the first one and undo ClearOnEnter).
  if (Typed.empty()) return;
  if (!D->Locate(GetDataField(), Typed, FSearchOptions)) return;
  TFlagGuard Completing(FCompleting);
  SetText(D->FieldByName(GetDataField())->GetAsString());
  SetSelStart(Integer(Typed.size()));
  SetSelLength(GetTextLen() - Integer(Typed.size()));
}

void TKxDBCustomSearchEdit::KeyPress(Char& Key) {
  // Backspace takes the selected completion together with the last typed
  // character.
  if (Key == Char(VK_BACK) && GetSelStart() > 0) {
    Integer Start = GetSelStart(), Len = GetSelLength();
    SetSelStart(Start - 1);
    SetSelLength(Len + 1);
  }
  TKxCustomEdit::KeyPress(Key);
}

void TKxDBCustomSearchEdit::DataChange(TObject*) {
  TField* F = FDataLink->Field();
  if (!F) {
    SetText(ComponentState().Contains(csDesigning) ? GetName() : String());
    return;
  }
  // The record moves while the user types: what is typed stays.
  if (Screen->ActiveControl() == this) return;
  SetText(FDataLink->CanModify() ? F->Text() : F->DisplayText());
  SelectAll();
}

void TKxDBCustomSearchEdit::DoEnter() {
  if (FClearOnEnter) SetText(String());
  TKxCustomEdit::DoEnter();
}

void TKxDBCustomSearchEdit::DoExit() {
  TKxCustomEdit::DoExit();
  if (TField* F = FDataLink->Field()) SetText(F->GetAsString());
}

}  // namespace kx
