/*
 * Ties a spin edit to one dataset field, with an empty text able to stand for null. A field data
 * link carries the traffic: its events put the field's text in the edit and, on leaving, the
 * edit's text back in the field. Keys and clicks ask the link for edit mode before the text
 * changes, since the edit stays read-only until the link reports editing. FIsNull links loading,
 * typing and stepping: while it is true and nulls are allowed, a text that arrives is emptied
 * again, so it must be right before the text is set.
 */
#include "KxDBSpinEdit.h"
#include "KxDBPublished.internal.h"

#include "Classes.Streaming.h"
#include "FlagGuard.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxDBSpinEdit, TKxSpinEdit, &DefaultFactory<TKxDBSpinEdit>, {
  Published<TKxDBSpinEdit>(Rec)
      .Prop("AllowNull", &TKxDBSpinEdit::GetAllowNull, &TKxDBSpinEdit::SetAllowNull).Default(true)
      .Prop("DataField", &TKxDBSpinEdit::GetDataField, &TKxDBSpinEdit::SetDataField)
      .Prop("DataSource", &TKxDBSpinEdit::GetDataSource, &TKxDBSpinEdit::SetDataSource)
      .Prop("ReadOnly", &TKxDBSpinEdit::GetReadOnly, &TKxDBSpinEdit::SetReadOnly).Default(false)
      .Prop("ParentColor", &TKxDBSpinEdit::GetParentColor, &TKxDBSpinEdit::SetParentColor).Default(false)
      .Prop("TabStop", &TKxDBSpinEdit::GetTabStop, &TKxDBSpinEdit::SetTabStop).Default(true);
  Published<TKxDBSpinEdit> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
})

TKxDBSpinEdit::TKxDBSpinEdit(TComponent* AOwner) : TKxSpinEdit(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  // This is the base edit's own flag; the class's SetReadOnly goes to the link instead.
  // EditingChange lifts the flag later.
  TCustomEdit::SetReadOnly(true);
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxDBSpinEdit::DataChange>(this);
  FDataLink->OnEditingChange = TNotifyEvent::Bind<&TKxDBSpinEdit::EditingChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TKxDBSpinEdit::UpdateData>(this);
  FDataLink->OnActiveChange = TNotifyEvent::Bind<&TKxDBSpinEdit::ActiveChange>(this);
}

TKxDBSpinEdit::~TKxDBSpinEdit() {
  FDataLink->SetControl(nullptr);
  FDataLink.reset();
}

void TKxDBSpinEdit::DefineProperties(TFiler* Filer) {
  TKxSpinEdit::DefineProperties(Filer);
  // Older forms stored the link's flag under this name; it is only read.
  Filer->DefineProperty("ReadOnlyField", [this](TReader* R) { SetReadOnly(R->ReadBoolean()); }, nullptr, false);
}

void TKxDBSpinEdit::SetDataSource(TDataSource* V) {
  if (FDataLink->DataSourceFixed() && ComponentState().Contains(csLoading)) return;
  FDataLink->SetDataSource(V);
  if (V) V->FreeNotification(this);
}

void TKxDBSpinEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TKxSpinEdit::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == GetDataSource()) SetDataSource(nullptr);
}

bool TKxDBSpinEdit::ExecuteAction(TBasicAction* Action) {
  return TKxSpinEdit::ExecuteAction(Action) || FDataLink->ExecuteAction(Action);
}

bool TKxDBSpinEdit::UpdateAction(TBasicAction* Action) {
  return TKxSpinEdit::UpdateAction(Action) || FDataLink->UpdateAction(Action);
}

// With the format #,##0.00 the value 1234.5 would display as 1,234.50; the plain string has no
// grouping.
String TKxDBSpinEdit::FieldText(TField* F, bool EditForm) {
  auto* N = dynamic_cast<TNumericField*>(F);
  if (N && !N->DisplayFormat().empty()) return F->GetAsString();
  return EditForm ? F->Text() : F->DisplayText();
}

void TKxDBSpinEdit::DataChange(TObject*) {
  // Keeps SetValue from asking for edit mode when the new text merely comes from the field.
  TFlagGuard G(FDataChanging);
  TField* F = Field();
  if (!F) {
    FIsNull = false;
    SetText(ComponentState().Contains(csDesigning) ? GetName() : String());
    return;
  }
  if (Focused() && FDataLink->CanModify()) {
    SetText(FieldText(F, true));
    return;
  }
  // Set before the text: a stale true would make TextChanged wipe a real value such as 5.
  FIsNull = F->DisplayText().empty();
  SetText(FieldText(F, false));
  TDataSet* D = FDataLink->DataSet();
  if (FDataLink->Editing() || (D && D->State() == dsInsert)) SetModified(true);
}

Extended TKxDBSpinEdit::GetValue() {
  Extended V = TKxSpinEdit::GetValue();
  // An empty text that reads as 0 is null, while a typed 0 is a real zero.
  FIsNull = GetText().empty() && V == 0;
  return V;
}

void TKxDBSpinEdit::SetValue(Extended V) {
  FIsNull = GetText().empty() && V == 0;
  // With an empty text and V = 0 the base is skipped, so the text stays empty; V = 3 goes through.
  if (!(FAllowNull && FIsNull)) TKxSpinEdit::SetValue(V);
  if (!FDataChanging) FDataLink->Edit();
}

void TKxDBSpinEdit::TextChanged() {
  // The base puts "0" for an empty text; a null value stays empty.
  if (FIsNull && FAllowNull && !GetText().empty()) {
    SetText(String());
    return;
  }
  TKxSpinEdit::TextChanged();
}

void TKxDBSpinEdit::UpClick(TObject* Sender) {
  // A record that cannot change keeps what it shows.
  if (!FDataLink->Edit()) return;
  // The first click up from null lands on 0 and stops there. SetValue sees the empty text and
  // raises FIsNull again, so the flag is cleared after that call and before the text is set.
  if (FIsNull) {
    SetValue(0);
    FIsNull = false;
    SetText("0");
    return;
  }
  TKxSpinEdit::UpClick(Sender);
}

void TKxDBSpinEdit::DownClick(TObject* Sender) {
  if (!FDataLink->Edit()) return;
  if (FIsNull) {
    SetValue(0);
    FIsNull = false;
    SetText("0");
  }
  // Unlike UpClick, this goes on after putting the 0, so one click from null lets the base step
  // down from it.
  TKxSpinEdit::DownClick(Sender);
}

bool TKxDBSpinEdit::IsValidChar(Char Key) {
  if (TKxSpinEdit::IsValidChar(Key)) return true;
  return FAllowNull && (Key == Char(VK_BACK) || Key == Char(127));
}

void TKxDBSpinEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && FDataLink->Editing()) {
    // Escape is taken only while editing; otherwise it goes on to the base.
    FDataLink->Reset();
    SelectAll();
    Key = 0;
    return;
  }
  bool Modifies = Key == VK_DELETE || Key == VK_BACK || (Key == VK_INSERT && Shift.Contains(ssShift)) ||
                  (Key >= 0x20 && Key < 0x7F && IsValidChar(Char(Key)));
  // The edit acts on the key within its own handling: edit mode first.
  if (Modifies) FDataLink->Edit();
  TKxSpinEdit::KeyDown(Key, Shift);
}

void TKxDBSpinEdit::KeyPress(Char& Key) {
  // A typed digit ends the null state; without this the text would be
  // cleared again as soon as it changed.
  if (Byte(Key) >= 32 && IsValidChar(Key)) {
    FIsNull = false;
    // Characters whose key code tells nothing (a minus sign, the decimal
    // separator, the keypad's digits) ask for edit mode here, before the
    // edit takes them.
    FDataLink->Edit();
  }
  TKxSpinEdit::KeyPress(Key);
}

void TKxDBSpinEdit::Change() {
  if (Field()) FDataLink->Modified();
  TKxSpinEdit::Change();
}

void TKxDBSpinEdit::UpdateData(TObject*) {
  // An empty text clears a numeric field, which is how null gets stored.
  if (FDataLink->Editing()) Field()->SetText(GetText());
}

void TKxDBSpinEdit::EditingChange(TObject*) { TCustomEdit::SetReadOnly(!FDataLink->Editing()); }

void TKxDBSpinEdit::ActiveChange(TObject*) {
  if (!ComponentState().Contains(csDesigning)) SetEnabled(FDataLink->Active());
}

void TKxDBSpinEdit::DoExit() {
  try {
    if (GetModified()) FDataLink->Modified();
    FDataLink->UpdateRecord();
  } catch (...) {
    // A value that is refused brings the focus back here, and the base exit handling is not run.
    SetFocus();
    SelectAll();
    throw;
  }
  TKxSpinEdit::DoExit();
}

}  // namespace kx
