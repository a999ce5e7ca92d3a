/*
 * Searches one field of the linked dataset for the text the user types. Every change of the text
 * restarts a timer; its tick checks the text against the field's type and then either moves the
 * dataset to a matching record or has it filter through the edit's own handler. That handler takes
 * the place of the dataset's own, which is remembered with its filtering state, still consulted if
 * it was filtering, and given back when the text is emptied, the source changes or the edit is
 * destroyed. Whether it is installed is read from the dataset, not from a flag.
 */
#include "KxDBFindEdit.h"

#include <charconv>

#include "KxDBPublished.internal.h"
#include "TypInfo.h"

namespace kx {

VCL_ENUM(TKxEditFindStyle, fsNavigate, fsFilter)
VCL_ENUM(TKxEditFindMode, fmFirstPos, fmAnyPos)

VCL_CLASS_EX(TKxDBFindEdit, TKxMaskEdit, &DefaultFactory<TKxDBFindEdit>, {
  Published<TKxDBFindEdit>(Rec)
      .Prop("DataField", &TKxDBFindEdit::GetDataField, &TKxDBFindEdit::SetDataField)
      .Prop("DataSource", &TKxDBFindEdit::GetDataSource, &TKxDBFindEdit::SetDataSource)
      .Prop("FindStyle", &TKxDBFindEdit::GetFindStyle, &TKxDBFindEdit::SetFindStyle).Default(fsNavigate)
      .Prop("FindMode", &TKxDBFindEdit::GetFindMode, &TKxDBFindEdit::SetFindMode).Default(fmFirstPos)
      .Prop("IgnoreCase", &TKxDBFindEdit::GetIgnoreCase, &TKxDBFindEdit::SetIgnoreCase).Default(true)
      .Prop("AutoSelect", &TKxDBFindEdit::GetAutoSelect, &TKxDBFindEdit::SetAutoSelect).Default(true)
      .Prop("CharCase", &TKxDBFindEdit::GetCharCase, &TKxDBFindEdit::SetCharCase).Default(ecNormal)
      .Prop("HideSelection", &TKxDBFindEdit::GetHideSelection, &TKxDBFindEdit::SetHideSelection).Default(true)
      .Prop("MaxLength", &TKxDBFindEdit::GetMaxLength, &TKxDBFindEdit::SetMaxLength).Default(0)
      .Prop("PasswordChar", &TKxDBFindEdit::GetPasswordChar, &TKxDBFindEdit::SetPasswordChar).Default(0)
      .Prop("ReadOnly", &TKxDBFindEdit::GetReadOnly, &TKxDBFindEdit::SetReadOnly).Default(false)
      .Prop("OnChange", &TKxDBFindEdit::OnChange)
      .Prop("BorderStyle", &TKxDBFindEdit::GetBorderStyle, &TKxDBFindEdit::SetBorderStyle).Default(bsSingle)
      .Prop("EditMask", &TKxDBFindEdit::GetEditMask, &TKxDBFindEdit::SetEditMask)
      .Prop("ParentColor", &TKxDBFindEdit::GetParentColor, &TKxDBFindEdit::SetParentColor).Default(false)
      .Prop("TabStop", &TKxDBFindEdit::GetTabStop, &TKxDBFindEdit::SetTabStop).Default(true);
  Published<TKxDBFindEdit> P(Rec);
  dbctl::PublishPopupAndDock(P);
  dbctl::PublishFlatLook<TKxDBFindEdit>(Rec, true);
})

namespace {
// Milliseconds to wait before the very first search and after the text is emptied.
constexpr Cardinal FirstDelay = 400;
constexpr Cardinal NextDelay = 100;
}  // namespace

TKxDBFindEdit::TKxDBFindEdit(TComponent* AOwner) : TKxMaskEdit(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(FirstDelay);
  FTimer->SetOnTimer(TNotifyEvent::Bind<&TKxDBFindEdit::FTimerTimer>(this));
  FDataLink->SetControl(this);
  FDataLink->OnActiveChange = TNotifyEvent::Bind<&TKxDBFindEdit::ActiveChange>(this);
}

TKxDBFindEdit::~TKxDBFindEdit() {
  // The dataset must not keep calling a handler of a control that is gone,
  // whether or not it is open now.
  RestoreFilter(FDataLink->DataSet());
  FDataLink->SetControl(nullptr);
  // Cleared before the source is dropped, so that the link cannot call ActiveChange on an edit
  // that is being taken apart.
  FDataLink->OnActiveChange = nullptr;
  FDataLink->SetDataSource(nullptr);
  FDataLink.reset();
}

void TKxDBFindEdit::SetDataSource(TDataSource* V) {
  if (FDataLink->DataSourceFixed() && ComponentState().Contains(csLoading)) return;
  if (V == GetDataSource()) return;
  // Has to come before the switch: afterwards the link leads to the new dataset, and the old one
  // would keep this edit's handler.
  RestoreFilter(FDataLink->DataSet());
  FDataLink->SetDataSource(V);
  if (V) V->FreeNotification(this);
}

void TKxDBFindEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TKxMaskEdit::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == GetDataSource()) SetDataSource(nullptr);
}

void TKxDBFindEdit::SetDataField(const String& V) {
  if (!V.empty()) FDataLink->SetFieldName(V);
}

void TKxDBFindEdit::SetFindStyle(TKxEditFindStyle V) {
  FFindStyle = V;
  if (V == fsNavigate) FFindMode = fmFirstPos;
  ActiveChange(this);
}

// fmAnyPos is kept only in filter style, so FindStyle has to be set before FindMode, which is also
// their published order.
void TKxDBFindEdit::SetFindMode(TKxEditFindMode V) { FFindMode = FFindStyle == fsFilter ? V : fmFirstPos; }

void TKxDBFindEdit::Change() {
  FTimer->SetEnabled(false);
  if (GetText().empty()) FTimer->SetInterval(FirstDelay);
  // The tick comes later through the message loop, so it already finds the text stored on the next
  // line.
  FTimer->SetEnabled(true);
  FSearchText = GetText();
  TKxMaskEdit::Change();
}

void TKxDBFindEdit::Find(const String& AText) {
  FSearchText = AText;
  // Runs the tick directly, which also stops a search still waiting; the text in the edit stays as
  // it is.
  FTimerTimer(this);
}

void TKxDBFindEdit::ResetFilter() {
  TDataSet* D = FDataLink->DataSet();
  if (!D) return;
  SetText(String());
  D->SetFiltered(false);
}

void TKxDBFindEdit::RestoreFilter(TDataSet* D) {
  // Covers a null dataset, a second call and a handler that other code has set since: none of them
  // is touched.
  if (!FilterInstalled(D)) return;
  D->SetOnFilterRecord(FOldFilterRecord);
  D->SetFiltered(FOldFiltered);
  FOldFilterRecord = nullptr;
}

void TKxDBFindEdit::ActiveChange(TObject*) {
  TDataSet* D = FDataLink->DataSet();
  // An installed handler must not be saved as the old one, or AFilterRecord would call itself
  // without end.
  if (FFindStyle != fsFilter || !D || !FDataLink->Active() || FSearchText.empty() || FilterInstalled(D)) return;
  FOldFilterRecord = D->GetOnFilterRecord();
  FOldFiltered = D->GetFiltered();
  D->SetOnFilterRecord(OwnFilter());
}

void TKxDBFindEdit::FTimerTimer(TObject*) {
  FTimer->SetEnabled(false);
  ActiveChange(this);
  TDataSet* D = FDataLink->DataSet();
  if (!D) return;
  // Filtering goes off first, so that switching it on below makes the dataset test its records
  // against the new text.
  if (FFindStyle == fsFilter) D->SetFiltered(false);
  if (FSearchText.empty()) {
    if (FFindStyle == fsFilter) RestoreFilter(D);
    FTimer->SetInterval(NextDelay);
    return;
  }
  TField* F = FDataLink->Field();
  if (!FDataLink->Active() || !F) return;
  // DateVal comes first because it may also rewrite FSearchText, which the branches below then
  // use.
  if (DateVal() && !F->IsBlob()) {
    if (FFindStyle == fsFilter) {
      D->SetFiltered(true);
    } else if (Is<TDateField>(F) || IsTextField(F)) {
      TLocateOptions Options{loPartialKey};
      if (FIgnoreCase) Options.Include(loCaseInsensitive);
      // A date field is compared as a date: its text form may differ from
      // the user's (leading zeros, year digits).
      Variant Key = FSearchText;
      if (Is<TDateField>(F)) Key = VarFromDateTime(StrToDate(FSearchText));
      D->Locate(GetDataField(), Key, Options);
    } else {
      LocateText(D, F);
    }
  }
  FTimer->SetInterval(NextDelay);
}

bool TKxDBFindEdit::IsTextField(TField* F) {
  TFieldType T = F->DataType();
  return ftStringTypes.Contains(T) || T == ftMemo || T == ftWideMemo;
}

bool TKxDBFindEdit::TextMatches(String Value) const {
  String S = FSearchText;
  if (FIgnoreCase) {
    Value = AnsiUpperCase(Value);
    S = AnsiUpperCase(S);
  }
  // With fmFirstPos the text "Ber" matches "Berlin" but not "Be": a value shorter than the text
  // never compares equal.
  return FFindMode == fmAnyPos ? Value.find(S) != String::npos : Value.compare(0, S.size(), S) == 0;
}

void TKxDBFindEdit::LocateText(TDataSet* D, TField* F) {
  // Numbers, times and the like are found by the text they show, which the
  // dataset's Locate (comparing values) cannot do; the walk ends on the
  // first match or goes back where it started.
  D->CheckBrowseMode();
  const TBookmark Start = D->GetBookmark();
  bool Found = false;
  D->DisableControls();
  try {
    D->First();
    while (!D->Eof() && !(Found = TextMatches(F->GetAsString()))) D->Next();
    // An empty bookmark means there was no record to go back to.
    if (!Found && !Start.empty()) D->GotoBookmark(Start);
  } catch (...) {
    D->EnableControls();
    throw;
  }
  D->EnableControls();
}

void TKxDBFindEdit::AFilterRecord(TDataSet* DataSet, bool& Accept) {
  Accept = true;
  // The dataset's former handler counts only if filtering was on before; a record it turns down
  // stays out whatever the text.
  if (FOldFiltered && FOldFilterRecord) FOldFilterRecord(DataSet, Accept);
  if (!Accept) return;
  Accept = TextMatches(DataSet->FieldByName(GetDataField())->GetAsString());
}

String TKxDBFindEdit::GetDateDelimiter() {
  for (char C : DateTimeToStr(Now()))
    if (C < '0' || C > '9') return String(1, C);
  return String();
}

bool TKxDBFindEdit::IsNumeric(const String& S) {
  double V = 0;
  const char* End = S.data() + S.size();
  auto R = std::from_chars(S.data(), End, V);
  // The whole string must be used up: "12" passes, while "12a" stops at the letter and fails.
  return !S.empty() && R.ec == std::errc() && R.ptr == End;
}

bool TKxDBFindEdit::IsDate(const String& S) {
  // Three numbers between two separators, read in the user's order; a lone
  // number or a part of a date is a number, not a date.
  const Char Sep = FormatSettings.DateSeparator;
  size_t P1 = S.find(Sep);
  if (P1 == String::npos || P1 == 0) return false;
  size_t P2 = S.find(Sep, P1 + 1);
  // Empty parts are refused: in "1//2" the second separator directly follows the first.
  if (P2 == String::npos || P2 == P1 + 1 || S.find(Sep, P2 + 1) != String::npos) return false;
  for (const String& Part : {S.substr(0, P1), S.substr(P1 + 1, P2 - P1 - 1), S.substr(P2 + 1)})
    if (!IsNumeric(Part)) return false;
  TDateTime D = 0;
  return TryStrToDate(S, D);
}

bool TKxDBFindEdit::DateVal() {
  bool IsDateText = IsDate(FSearchText);
  // The rewrite happens for every field type, but only a date field turns down text that is no
  // date.
  if (IsDateText) FSearchText = DateToStr(StrToDate(FSearchText));
  return Is<TDateField>(FDataLink->Field()) ? IsDateText : true;
}

}  // namespace kx
