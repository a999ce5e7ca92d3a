/*
 * Searches a dataset while the user types and completes the text from the record found. CMChanged
 * takes each change of the text, locates a record and selects the part that was not typed, so that
 * further typing replaces it. FCompleting keeps the completion from starting another search.
 * Having the focus decides who owns the text: with it the user's typing stays, without it
 * DataChange shows the current record's field. Positions in the text are byte offsets, so the
 * helpers step over whole UTF-8 characters.
 */
#include "KxDBSearchEdit.h"

#include <algorithm>

#include "FlagGuard.h"
#include "KxDBPublished.internal.h"
#include "KxData.internal.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

namespace kx {

namespace {

// In UTF-8 the bytes after the first of a character have 10 as their top bits: 0xA9 & 0xC0 is
// 0x80, while a leading 0xC3 gives 0xC0.
bool IsContinuationByte(char C) { return (Byte(C) & 0xC0) == 0x80; }

// Byte offset of the character before the one at byte offset P.
Integer PrevCharStart(const String& S, Integer P) {
  // For the bytes 61 C3 A9 and P = 3, the step back lands on A9, a continuation byte, and goes on
  // to offset 1. At the start of the text the result stays 0.
  if (P <= 0) return 0;
  --P;
  while (P > 0 && IsContinuationByte(S[size_t(P)])) --P;
  return P;
}

// Byte offset just past the first Count characters of S (its length when
// it has fewer).
Integer CharsToBytes(const String& S, size_t Count) {
  // For the bytes C3 A9 61 and a count of 1 the result is 2, as the whole first character is
  // passed.
  size_t P = 0;
  for (; P < S.size() && Count > 0; --Count) {
    ++P;
    while (P < S.size() && IsContinuationByte(S[P])) ++P;
  }
  return Integer(P);
}

}  // namespace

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
      .Prop("OnChange", &TKxDBSearchEdit::OnChange)
      .Prop("ParentColor", &TKxDBSearchEdit::GetParentColor, &TKxDBSearchEdit::SetParentColor).Default(false)
      .Prop("OnParentColorChange", &TKxDBSearchEdit::OnParentColorChange);
  Published<TKxDBSearchEdit> P(Rec);
  P.Prop("PopupMenu", &TKxDBSearchEdit::GetPopupMenu, &TKxDBSearchEdit::SetPopupMenu);
  dbctl::PublishFlat(Rec, true);
  dbctl::PublishImeSettings(Rec, true);
})

TKxDBCustomSearchEdit::TKxDBCustomSearchEdit(TComponent* AOwner)
    : TKxCustomEdit(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxDBCustomSearchEdit::DataChange>(this);
  SetText(String());
}

TKxDBCustomSearchEdit::~TKxDBCustomSearchEdit() {
  // The link forgets the control first, so it cannot call back into an edit that is being
  // destroyed.
  FDataLink->SetControl(nullptr);
  FDataLink.reset();
}

void TKxDBCustomSearchEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomEdit::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == GetDataSource()) SetDataSource(nullptr);
}

// Returns the DataResult value of the record whose field equals the text, leaving the dataset
// where it is. Null means no dataset or no DataResult name.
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
  // Only text that changes while the edit has the focus is searched. Text set by DataChange for
  // another record must not move the dataset.
  if (!D || !FDataLink->Active() || Screen->ActiveControl() != this) return;
  String Typed = GetText();
  // An empty text names no record (a partial match of nothing would take
  // the first one and undo ClearOnEnter).
  if (Typed.empty() || detail::EndsInsideChar(Typed)) return;
  // A successful search moves the dataset and so can raise DataChange, which leaves the text alone
  // while this edit is active. When nothing is found, both the text and the record stay as they
  // are.
  if (!D->Locate(GetDataField(), Typed, FSearchOptions)) return;
  TFlagGuard Completing(FCompleting);
  String Found = D->FieldByName(GetDataField())->GetAsString();
  SetText(Found);
  // The completion starts after as many characters as were typed (the
  // found text may spell them with other bytes: another case).
  const Integer Start = CharsToBytes(Found, detail::CharCount(Typed));
  // Typing "mu" and finding "Munich" puts the start at 2 and selects 6 - 2 = 4 bytes, "nich". The
  // next character typed replaces that part.
  SetSelStart(Start);
  SetSelLength(GetTextLen() - Start);
}

void TKxDBCustomSearchEdit::KeyPress(Char& Key) {
  // Backspace takes the selected completion together with the last typed
  // character.
  if (Key == Char(VK_BACK) && GetSelStart() > 0) {
    // The end is worked out before the start moves, because moving it may drop the selection. With
    // "Munich" and "nich" selected, the end is 6, the start goes from 2 to 1 and the length
    // becomes 5, so the key leaves "M". With the caret at 0 the key keeps its usual effect.
    const Integer Start = GetSelStart(), End = Start + GetSelLength();
    SetSelStart(PrevCharStart(GetText(), Start));
    SetSelLength(End - GetSelStart());
  }
  TKxCustomEdit::KeyPress(Key);
}

void TKxDBCustomSearchEdit::DataChange(TObject*) {
  TField* F = FDataLink->Field();
  if (!F) {
    // With no field, the designer shows the control's name and a running program shows nothing.
    SetText(ComponentState().Contains(csDesigning) ? GetName() : String());
    return;
  }
  // The record moves while the user types: what is typed stays.
  if (Screen->ActiveControl() == this) return;
  // A field that can be changed shows its editing text, and any other its formatted display text.
  SetText(FDataLink->CanModify() ? F->Text() : F->DisplayText());
  SelectAll();
}

void TKxDBCustomSearchEdit::DoEnter() {
  // The text is cleared before the inherited call, so code run from there already finds it empty.
  // The empty text starts no search.
  if (FClearOnEnter) SetText(String());
  TKxCustomEdit::DoEnter();
}

// The inherited exit runs while the typed text is still there. After it the edit shows the current
// record's value, so text that matched nothing does not remain; without a field the text is left
// as it is.
void TKxDBCustomSearchEdit::DoExit() {
  TKxCustomEdit::DoExit();
  if (TField* F = FDataLink->Field()) SetText(F->GetAsString());
}

}  // namespace kx
