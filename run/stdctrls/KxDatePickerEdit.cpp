/*
 * Edits a date as masked text and keeps the last date taken in FDate, where 0 means no date.
 * SetDateFormat derives the format and the mask, and UpdateDisplay writes FDate back as text and
 * clears the modified flag. Typed text is read through TextToDate, either on demand in GetDate or
 * on leaving, when CheckValidDate stores it or raises. The calendar hands its choice to
 * AcceptValue, which checks the limits before setting the date.
 */
#include "KxDatePickerEdit.h"

#include <cctype>

#include "DateUtils.h"
#include "KxStdCtrlsConst.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxCustomDatePickerEdit, TKxCustomCheckedMaskEdit, nullptr, (void)0)
VCL_CLASS_EX(TKxDatePickerEdit, TKxCustomDatePickerEdit, &DefaultFactory<TKxDatePickerEdit>, {
  Published<TKxDatePickerEdit>(Rec)
      .Prop("AllowNoDate", &TKxDatePickerEdit::GetAllowNoDate, &TKxDatePickerEdit::SetAllowNoDate).Default(false)
      .Prop("AlwaysReturnEditDate", &TKxDatePickerEdit::GetAlwaysReturnEditDate,
            &TKxDatePickerEdit::SetAlwaysReturnEditDate).Default(true)
      .Prop("Checked", &TKxDatePickerEdit::GetChecked, &TKxDatePickerEdit::SetChecked).Default(true)
      .Prop("NoDateShortcut", &TKxDatePickerEdit::GetNoDateShortcut, &TKxDatePickerEdit::SetNoDateShortcut)
      .Prop("NoDateText", &TKxDatePickerEdit::GetNoDateText, &TKxDatePickerEdit::SetNoDateText)
      .Prop("ShowCheckBox", &TKxDatePickerEdit::GetShowCheckBox, &TKxDatePickerEdit::SetShowCheckbox).Default(false)
      .Prop("OnChange", &TKxDatePickerEdit::OnChange)
      .Prop("OnCheckClick", &TKxDatePickerEdit::OnCheckClick);
})

TKxCustomDatePickerEdit::TKxCustomDatePickerEdit(TComponent* AOwner) : TKxCustomCheckedMaskEdit(AOwner) {
  FShowButton = true;
  FImageKind = ikDropDown;
  FClickKey = ShortCut(VK_DOWN, TShiftState{ssAlt});
  FNoDateShortcut = ShortCut(VK_DELETE, TShiftState{ssAlt});
  SetPopup(new TKxPopupCalendar(this));
  // The empty string selects the system short date format, so FDateFormat and FMask are filled
  // before the edit is first used.
  SetDateFormat(String());
}

namespace {
// A date format the edit can mask: day, month and year, each at least once,
// between separators that are neither letters nor digits.
bool IsMaskableDateFormat(const String& F) {
  bool Day = false, Month = false, Year = false;
  for (char C : F) {
    const char L = char(std::tolower(Byte(C)));
    Day |= L == 'd';
    Month |= L == 'm';
    Year |= L == 'y';
    // Quotes and bytes from 0x80 up are refused along with other letters and digits, so
    // "dd/mm/yyyy" passes while "d mmm yyyy 'y'" does not.
    if (L != 'd' && L != 'm' && L != 'y' && (Byte(C) >= 0x80 || std::isalnum(Byte(C)) || C == '"' || C == '\''))
      return false;
  }
  return Day && Month && Year;
}
}  // namespace

void TKxCustomDatePickerEdit::SetDateFormat(const String& V) {
  const String Source = V.empty() ? ShortDateFormat() : V;
  // The check comes before the fields are assigned, so a refused format leaves the current one in
  // force.
  if (!IsMaskableDateFormat(Source))
    throw EConvertError(Format("'%s' is not a date format of day, month and year", {Source}));
  FixedWidthDateFormat(Source, '_', FDateFormat, FMask);
  UpdateDisplay();
}

bool TKxCustomDatePickerEdit::IsEmptyMaskText(const String& AText) {
  // One digit is enough to count as typed: "__/__/____" is empty, "1_/__/____" is not.
  return std::none_of(AText.begin(), AText.end(), [](char C) { return std::isdigit(Byte(C)); });
}

bool TKxCustomDatePickerEdit::TextToDate(const String& AText, TDateTime& ADate) {
  if (IsEmptyMaskText(AText) || (!FNoDateText.empty() && AText == FNoDateText)) return false;
  TFormatSettings FS = FormatSettings;
  // The text was written with the edit's own format, so it has to be read with that one and not
  // with the global setting, which may order day and month differently.
  FS.ShortDateFormat = FDateFormat;
  return TryStrToDate(AText, ADate, FS);
}

TDateTime TKxCustomDatePickerEdit::GetDate() {
  // A cleared check box reports no date although FDate keeps its value, so checking the box again
  // brings the old date back.
  if (FShowCheckBox && !FChecked) return 0;
  TDateTime D;
  // Unmodified text is not parsed, since it was produced from FDate. Modified text that does not
  // read as a date falls back to FDate.
  if (FAlwaysReturnEditDate && GetModified() && TextToDate(TControl::GetText(), D)) return D;
  return FDate;
}

void TKxCustomDatePickerEdit::SetDate(TDateTime V) {
  FDate = V == 0 ? 0 : DateOf(V);
  UpdateDisplay();
}

bool TKxCustomDatePickerEdit::IsEmpty() { return FAllowNoDate && GetDate() == 0; }

void TKxCustomDatePickerEdit::UpdateMask() {
  if (GetEditMask() != FMask) SetEditMask(FMask);
}

void TKxCustomDatePickerEdit::UpdateDisplay() {
  TKxInternalChange Internal(this);
  // The no-date text appears just while the edit is unfocused. The mask has to go first, because
  // free text such as "none" would not fit it.
  if (FDate == 0 && FAllowNoDate && !FNoDateText.empty() && !Focused()) {
    SetEditMask(String());
    SetText(FNoDateText);
  } else {
    UpdateMask();
    SetText(FDate == 0 ? String() : FormatDateTime(FDateFormat, FDate));
  }
  // Writing the text is not a user edit. With the flag cleared, GetDate answers from FDate again
  // until something is typed.
  SetModified(false);
}

void TKxCustomDatePickerEdit::SetAllowNoDate(bool V) {
  if (FAllowNoDate == V) return;
  FAllowNoDate = V;
  UpdateDisplay();
}

void TKxCustomDatePickerEdit::SetNoDateText(const String& V) {
  if (FNoDateText == V) return;
  FNoDateText = V;
  UpdateDisplay();
}

void TKxCustomDatePickerEdit::SetChecked(bool V) {
  if (V == FChecked) return;
  TKxCustomCheckedMaskEdit::SetChecked(V);
  UpdateDisplay();
}

bool TKxCustomDatePickerEdit::ValidateDate(TDateTime ADate) {
  if (ADate == 0) return true;
  // The limits are cut to whole days, so a MinDate of noon on some day still admits that day,
  // whose date value is midnight.
  if (FMinDate != 0 && ADate < DateOf(FMinDate)) return false;
  if (FMaxDate != 0 && ADate > DateOf(FMaxDate)) return false;
  return true;
}

void TKxCustomDatePickerEdit::CheckValidDate() {
  if (FShowCheckBox && !FChecked) return;
  String T = TControl::GetText();
  TDateTime D = 0;
  bool IsDate = TextToDate(T, D);
  // No date covers both an untouched mask and the no-date text. It is accepted just when
  // AllowNoDate is on, and D is then expected to be 0, which ValidateDate lets through.
  bool NoDate = IsEmptyMaskText(T) || (!FNoDateText.empty() && T == FNoDateText);
  if ((!IsDate && !(NoDate && FAllowNoDate)) || !ValidateDate(D))
    throw EConvertError(Format(RsEInvalidDate, {T}));
  // 0 stands for no date: that day typed would silently become none.
  if (IsDate && D == 0) throw EConvertError(Format(RsENoDateDay, {T}));
  FDate = IsDate ? D : 0;
}

Variant TKxCustomDatePickerEdit::GetPopupValue() { return FPopup->GetValue(); }

void TKxCustomDatePickerEdit::SetPopupValue(const Variant& Value) {
  (void)Value;
  // An unchecked edit opens on the date it keeps switched off.
  TDateTime D = FShowCheckBox && !FChecked ? FDate : GetDate();
  // No date is passed to the calendar as Null, the same form AcceptValue turns back into 0.
  FPopup->SetValue(D == 0 ? Variant(Null()) : VarFromDateTime(D));
}

void TKxCustomDatePickerEdit::AcceptValue(const Variant& Value) {
  TDateTime D = VarIsNull(Value) || VarIsEmpty(Value) ? 0 : VarToDateTime(Value);
  // A date outside the limits gives a beep and leaves date, check box and text as they were.
  if (!ValidateDate(D)) {
    DoBeepOnError();
    return;
  }
  // The inherited setter is called directly, because this class's SetChecked would first redisplay
  // the old FDate.
  if (FShowCheckBox) TKxCustomCheckedMaskEdit::SetChecked(true);
  SetDate(D);
  // This must follow SetDate, whose UpdateDisplay clears the flag.
  SetModified(true);
}

void TKxCustomDatePickerEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (FAllowNoDate && FNoDateShortcut != 0 && ShortCut(Key, Shift) == FNoDateShortcut) {
    Key = 0;
    SetDate(0);
    SetModified(true);
    return;
  }
  TKxCustomCheckedMaskEdit::KeyDown(Key, Shift);
}

void TKxCustomDatePickerEdit::DoEnter() {
  // An empty mask means the no-date text may be showing. Displaying again on entry puts the mask
  // back so that a date can be typed.
  if (GetEditMask().empty()) UpdateDisplay();
  TKxCustomCheckedMaskEdit::DoEnter();
}

void TKxCustomDatePickerEdit::DoExit() {
  if (GetModified() && GetEnableValidation()) {
    try {
      CheckValidDate();
    } catch (...) {
      // The focus returns to the edit with its text selected for retyping, and the exception goes
      // on so that the user is told why.
      SelectAll();
      if (CanFocus()) SetFocus();
      throw;
    }
  }
  TKxCustomCheckedMaskEdit::DoExit();
  // This runs after the inherited exit and shows the stored date in full format, or the no-date
  // text now that the edit is being left.
  UpdateDisplay();
}

}  // namespace kx
