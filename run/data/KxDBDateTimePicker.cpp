/*
 * Binds the date-time picker to a field through the inherited data link. DataChange shows the
 * field's value, cut to the part the picker's kind displays, and UpdateData writes it back,
 * merging it with the part of the field that is not shown. User input first asks the link for edit
 * mode, and Change writes to the field at once instead of waiting for the exit. Null is kept
 * beside the value in FNullValue, which must be right before UpdateData runs. FLocked follows the
 * link's editing state and, together with CanModify, decides whether input is refused.
 */
#include "KxDBDateTimePicker.h"
#include "KxDBPublished.internal.h"

#include <cmath>

#include "DateUtils.h"

namespace kx {

namespace {
bool IsDateTimeType(vcl::TField* F) { return F && (F->DataType() == ftDateTime || F->DataType() == ftTimeStamp); }
TDateTime DaysOf(TDateTime V) { return std::trunc(V); }
// The fraction is taken without its sign, as days before 30 December 1899 are negative while their
// time still counts forward: -1.25 gives 0.25, or 6:00.
TDateTime TimeOfDay(TDateTime V) { return std::fabs(V - std::trunc(V)); }
}  // namespace

VCL_CLASS_EX(TKxDBDateTimePicker, TKxDateTimePicker, &DefaultFactory<TKxDBDateTimePicker>, {
  Published<TKxDBDateTimePicker>(Rec)
      .Prop("BeepOnError", &TKxDBDateTimePicker::GetBeepOnError, &TKxDBDateTimePicker::SetBeepOnError).Default(true)
      .Prop("DataField", &TKxDBDateTimePicker::GetDataField, &TKxDBDateTimePicker::SetDataField)
      .Prop("DataSource", &TKxDBDateTimePicker::GetDataSource, &TKxDBDateTimePicker::SetDataSource)
      .Prop("ReadOnly", &TKxDBDateTimePicker::GetReadOnly, &TKxDBDateTimePicker::SetReadOnly).Default(false)
      .Prop("TrimValue", &TKxDBDateTimePicker::GetTrimValue, &TKxDBDateTimePicker::SetTrimValue).Default(true)
      .Prop("ParentColor", &TKxDBDateTimePicker::GetParentColor, &TKxDBDateTimePicker::SetParentColor).Default(false);
  Published<TKxDBDateTimePicker> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
})

TKxDBDateTimePicker::TKxDBDateTimePicker(TComponent* AOwner) : TFieldControl(AOwner) {
  ControlStyle.Include(csReplicatable);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxDBDateTimePicker::DataChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TKxDBDateTimePicker::UpdateData>(this);
  FDataLink->OnEditingChange = TNotifyEvent::Bind<&TKxDBDateTimePicker::EditingChange>(this);
  OnDropDown = TNotifyEvent::Bind<&TKxDBDateTimePicker::EditOnPopup>(this);
  OnCloseUp = TNotifyEvent::Bind<&TKxDBDateTimePicker::EditOnPopup>(this);
}

TKxDBDateTimePicker::~TKxDBDateTimePicker() {
  OnDropDown = nullptr;
  OnCloseUp = nullptr;
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
}

void TKxDBDateTimePicker::SetTrimValue(bool V) {
  if (FTrimValue == V) return;
  FTrimValue = V;
  // Shows the field again, since the setting decides how much of its value is cut off.
  DataChange(this);
}

// True when the control handles the whole value: the field can hold both parts and trimming is
// off.
bool TKxDBDateTimePicker::IsDateAndTimeField() const { return IsDateTimeType(FDataLink->Field()) && !FTrimValue; }

// With trimming on, 45000.25 becomes 45000 in a date picker and 0.25 in a time picker.
TDateTime TKxDBDateTimePicker::Cut(TDateTime V) const {
  if (IsDateAndTimeField()) return V;
  return GetKind() == dtkDate ? DaysOf(V) : TimeOfDay(V);
}

// Serves both the opening and the closing of the calendar, so the dataset is asked for edit mode
// at either point.
void TKxDBDateTimePicker::EditOnPopup(TObject*) { FDataLink->Edit(); }

bool TKxDBDateTimePicker::IsNull() const {
  // Bound, Null is a state the control is put in (a null field, Delete, an
  // unticked box), not a value: a time of 00:00 or the date 1899-12-30 is a
  // value like any other.
  if (!FDataLink->Field()) return TKxDateTimePicker::IsNull();
  return FNullValue || (GetShowCheckbox() && !GetChecked());
}

void TKxDBDateTimePicker::DataChange(TObject*) {
  vcl::TField* F = FDataLink->Field();
  // Set before the value is shown, because the check box and CheckNullValue below depend on it.
  FNullValue = F && F->IsNull();
  if (F) {
    SetDateTime(Cut(F->IsNull() ? GetNullDate() : F->AsDateTime()));
    // A box shows a value ticked, Null unticked.
    if (GetShowCheckbox()) SetChecked(!FNullValue);
  } else if (ComponentState().Contains(csDesigning)) {
    SetDateTime(Now());
  }
  CheckNullValue();
}

void TKxDBDateTimePicker::UpdateData(TObject*) {
  vcl::TField* F = FDataLink->Field();
  if (!F || !FDataLink->Editing()) return;
  if (IsNull()) {
    // Written as a variant Null, as no date value could express it.
    F->SetAsVariant(Null());
    return;
  }
  TDateTime V = GetDateTime();
  bool Date = GetKind() == dtkDate;
  TDateTime Mine = Date ? DaysOf(V) : TimeOfDay(V);
  if (IsDateAndTimeField()) {
    F->SetAsDateTime(V);
  } else if (IsDateTimeType(F)) {
    // Only the picker's part changes; the field keeps the other.
    TDateTime Old = F->IsNull() ? 0 : F->AsDateTime();
    // A date picker set to 45001 over a field at 45000.25 writes 45001.25; a time picker set to
    // 0.5 writes 45000.5. A null field supplies 0 for the missing part.
    F->SetAsDateTime(Date ? ComposeDateTime(Mine, Old) : ComposeDateTime(Old, Mine));
  } else {
    F->SetAsDateTime(Mine);
  }
}

void TKxDBDateTimePicker::Change() {
  FDataLink->Edit();
  TKxDateTimePicker::Change();
  // Marked first: a value the field refuses now is tried again on exit.
  if (FDataLink->Editing()) FDataLink->Modified();
  UpdateData(this);
}

// Being locked alone refuses nothing: a dataset that is browsing but may be modified still accepts
// input, which then starts the edit.
void TKxDBDateTimePicker::EditingChange(TObject*) { FLocked = !FDataLink->Editing(); }

// The key is passed by pointer so that KeyDown, whose key has another type, can pass null and
// clear its own.
void TKxDBDateTimePicker::Refuse(Char* Key) {
  if (FBeepOnError) MessageBeep(0);
  if (Key) *Key = 0;
}

void TKxDBDateTimePicker::KeyDown(Word& Key, TShiftState Shift) {
  // The left and right arrows still work on a read-only record, since they only move between the
  // parts of the date.
  if (Key != VK_LEFT && Key != VK_RIGHT && FLocked && !FDataLink->CanModify()) {
    Refuse(nullptr);
    Key = 0;
    return;
  }
  bool NoMods = !Shift.Contains(ssShift) && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl);
  if (Key == VK_INSERT || Key == VK_DELETE) {
    TKxDateTimePicker::KeyDown(Key, Shift);
    if (Key == VK_INSERT && Shift == TShiftState{ssShift}) {
      FDataLink->Edit();
    } else if (Key == VK_DELETE && NoMods) {
      // Delete empties the value: the field becomes Null.
      FDataLink->Edit();
      // Must be set before UpdateData below, which asks IsNull whether to write Null or a date.
      FNullValue = true;
      TDateTime N = GetNullDate();
      SetDateTime(IsDateAndTimeField() ? N : Cut(N));
      CheckNullValue();
      UpdateData(this);
    }
    return;
  }
  // The arrows and Tab only move about, so they do not start an edit.
  if (Key != VK_LEFT && Key != VK_RIGHT && Key != VK_TAB) FDataLink->Edit();
  TKxDateTimePicker::KeyDown(Key, Shift);
}

void TKxDBDateTimePicker::KeyPress(Char& Key) {
  if (FLocked && !FDataLink->CanModify()) {
    Refuse(&Key);
    return;
  }
  TKxDateTimePicker::KeyPress(Key);
  // The inherited handler has already used up the key.
  if (Key == 0) return;
  vcl::TField* F = FDataLink->Field();
  if (Byte(Key) >= 32 && F && !F->IsValidChar(Key)) {
    Refuse(&Key);
    return;
  }
  if (Key == 27) {
    // Escape drops the pending change and shows the field's value again.
    FDataLink->Reset();
    if (CanFocus()) SetFocus();
  } else if (Byte(Key) >= 32) {
    FDataLink->Edit();
  }
}

void TKxDBDateTimePicker::WMLButtonDown(TMessage& M) {
  if (FLocked && !FDataLink->CanModify()) {
    // A read-only record: the focus, but no calendar and no change.
    if (HandleAllocated()) SendCancelMode(this);
    if (CanFocus()) SetFocus();
    return;
  }
  TFieldControl<TKxDateTimePicker>::Dispatch(M);
}

void TKxDBDateTimePicker::CNNotify(TMessage& M) {
  auto* H = reinterpret_cast<TNMHdr*>(M.LParam);
  if (H && H->code == DTN_DATETIMECHANGE) {
    FDataLink->Edit();
    // A value the user picks ends the null state; the box ticked off
    // (no value) is the null state.
    FNullValue = reinterpret_cast<TNMDateTimeChange*>(H)->dwFlags == DWORD(GDT_NONE);
  }
  TFieldControl<TKxDateTimePicker>::Dispatch(M);
}

void TKxDBDateTimePicker::DoExit() {
  // A record the field cannot take is reported, and the focus stays.
  try {
    // The write comes before the inherited exit, so that OnExit does not run for a value the field
    // refused.
    FDataLink->UpdateRecord();
  } catch (...) {
    if (CanFocus()) SetFocus();
    throw;
  }
  TKxDateTimePicker::DoExit();
}

}  // namespace kx
