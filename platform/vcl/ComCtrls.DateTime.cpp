// The date-time picker and the month calendar.
#include "vcl/ComCtrls.DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DateUtils.h"
#include "vcl/StdCtrls.h"

namespace vcl {

// Provides the date logic, painting and input of a month calendar and a date-time picker, both of
// which keep one date-time value under shared minimum and maximum limits. User input in the
// calendar goes through UserMove, which stores the value and fires OnChange, while setting a value
// from code stores it silently. In the picker a format picture is parsed into fields, and keys,
// digits and clicks edit one field at a time. User edits end in UserChange, which stores the value
// and sends a notification that comes back through CNNotify, and that is where OnChange fires. The
// picker's drop-down is a calendar in its own popup window that never takes the focus, so the
// picker forwards the navigation keys to it and reads the chosen day when it closes.
VCL_CLASS(EDateTimeError, Exception)
VCL_CLASS(ECommonCalendarError, Exception)
VCL_ENUM(TDateTimeKind, dtkDate, dtkTime)
VCL_ENUM(TDTDateMode, dmComboBox, dmUpDown)
VCL_ENUM(TDTDateFormat, dfShort, dfLong)
VCL_ENUM(TDTCalAlignment, dtaLeft, dtaRight)
VCL_ENUM(TCalDayOfWeek, dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday, dowSaturday, dowSunday,
         dowLocaleDefault)

// ---------------------------------------------------------------------------
// System time records
// ---------------------------------------------------------------------------
void DateTimeToSystemTime(TDateTime DateTime, TSystemTime& ST) {
  Word Y, M, D, H, N, S, MS;
  DecodeDate(DateTime, Y, M, D);
  DecodeTime(DateTime, H, N, S, MS);
  ST.wYear = Y;
  ST.wMonth = M;
  ST.wDay = D;
  // DayOfWeek counts from 1 for Sunday, the system record from 0 for Sunday, hence the shift: a
  // Wednesday is 4 in the library and 3 in the record.
  ST.wDayOfWeek = Word(DayOfWeek(DateTime) - 1);
  ST.wHour = H;
  ST.wMinute = N;
  ST.wSecond = S;
  ST.wMilliseconds = MS;
}

// The record's wDayOfWeek is ignored, since the date alone determines it. Fields that form no real
// date or time make the encoding raise EConvertError, so the message handlers that take a record
// from outside wrap this call in a try block.
TDateTime SystemTimeToDateTime(const TSystemTime& ST) {
  return ComposeDateTime(EncodeDate(ST.wYear, ST.wMonth, ST.wDay),
                         EncodeTime(ST.wHour, ST.wMinute, ST.wSecond, ST.wMilliseconds));
}

namespace {

// The earliest date the OS calendar shows.
const TDateTime FirstShownDate = EncodeDate(1752, 9, 14);
// The two shown dates stand in for a limit that is not set, so range checks have real bounds to
// compare with even when MinDate and MaxDate are 0.
const TDateTime LastShownDate = EncodeDate(9999, 12, 31);

// Gives midnight of the day by decoding and encoding again instead of cutting off the fraction.
// Range checks and day comparisons rely on this, because two values on the same day differ as long
// as their times differ.
TDateTime DatePart(TDateTime V) {
  Word Y, M, D;
  DecodeDate(V, Y, M, D);
  return EncodeDate(Y, M, D);
}

// Gives the time of day without its date, rounded to what hours, minutes, seconds and milliseconds
// can hold. It is paired with DatePart and ComposeDateTime wherever one half of a value is
// replaced and the other kept.
TDateTime TimePart(TDateTime V) {
  Word H, N, S, MS;
  DecodeTime(V, H, N, S, MS);
  return EncodeTime(H, N, S, MS);
}

// Builds the triangle from three one-pixel rows that are 1, 3 and 5 pixels wide, centred in B.
// Pointing up, the narrow row is at CY - 1 and the wide one at CY + 1; pointing down, the order is
// mirrored.
void Arrow(TCanvas* C, const TRect& B, bool Up, TColor Col) {
  Integer CX = (B.Left + B.Right) / 2, CY = (B.Top + B.Bottom) / 2;
  for (Integer D = 0; D < 3; ++D) {
    Integer Y = Up ? CY - 1 + D : CY + 1 - D;
    FillSolid(C, TRect(CX - D, Y, CX + D + 1, Y + 1), Col);
  }
}

// The same idea turned sideways: four one-pixel columns that are 1, 3, 5 and 7 pixels high. With
// Left set the tip is at CX - 2 and the base at CX + 1, otherwise the tip is at CX + 1.
void SideArrow(TCanvas* C, const TRect& B, bool Left, TColor Col) {
  Integer CX = (B.Left + B.Right) / 2, CY = (B.Top + B.Bottom) / 2;
  for (Integer D = 0; D < 4; ++D) {
    Integer X = Left ? CX - 2 + D : CX + 1 - D;
    FillSolid(C, TRect(X, CY - D, X + 1, CY + D + 1), Col);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TCommonCalendar
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCommonCalendar, TCustomControl, nullptr, {
  Published<TCommonCalendar>(Rec).Redeclare("ParentColor").Default(false).Redeclare("TabStop").Default(true);
})

TCommonCalendar::TCommonCalendar(TComponent* AOwner) : TCustomControl(AOwner) {
  FDateTime = Now();
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
}

TDate TCommonCalendar::GetDate() const { return DatePart(FDateTime); }

// A limit of 0 means that none is set. The time part of a set limit is dropped, so the limit day
// itself counts as allowed from its first moment to its last.
TDateTime TCommonCalendar::LowLimit() const { return FMinDate != 0 ? DatePart(FMinDate) : FirstShownDate; }
TDateTime TCommonCalendar::HighLimit() const { return FMaxDate != 0 ? DatePart(FMaxDate) : LastShownDate; }

bool TCommonCalendar::InRange(TDateTime V) const {
  TDateTime D = DatePart(V);
  return D >= LowLimit() && D <= HighLimit();
}

// Compares whole days, so 23:59 on the maximum day still passes. It raises ECommonCalendarError
// before anything is stored, which leaves the old value in place when SetDateTime fails.
void TCommonCalendar::CheckRange(TDateTime V) const {
  TDateTime D = DatePart(V);
  if (D < LowLimit())
    throw ECommonCalendarError(Format("Date is less than minimum of %s", {DateToStr(LowLimit())}));
  if (D > HighLimit())
    throw ECommonCalendarError(Format("Date exceeds maximum of %s", {DateToStr(HighLimit())}));
}

void TCommonCalendar::SetDateTime(TDateTime V) {
  CheckRange(V);
  Store(V);
}

// Replaces the day and keeps the time of day already held, then takes the checked route through
// SetDateTime, so a day outside the limits raises an exception.
void TCommonCalendar::SetDate(TDate V) { SetDateTime(ComposeDateTime(DatePart(V), TimePart(FDateTime))); }

// Stores without a range check and without firing an event, so callers must have checked or
// clamped the value already. An equal value returns early and costs no repaint.
void TCommonCalendar::Store(TDateTime V) {
  if (FDateTime == V) return;
  FDateTime = V;
  Invalidate();
}

// Both tests run before the assignment, so a rejected minimum leaves the calendar as it was.
// Passing 0 removes the limit and skips the tests.
void TCommonCalendar::SetMinDate(TDate V) {
  if (V != 0 && FMaxDate != 0 && DatePart(V) > DatePart(FMaxDate))
    throw ECommonCalendarError(
        Format("Minimum date %s is later than the maximum date %s", {DateToStr(V), DateToStr(FMaxDate)}));
  if (V != 0 && DatePart(V) < FirstShownDate)
    throw ECommonCalendarError(Format("Date is less than minimum of %s", {DateToStr(FirstShownDate)}));
  FMinDate = V;
  // A value now below the new minimum moves up to that day and keeps its time. This runs after the
  // assignment because LowLimit reads FMinDate.
  if (DatePart(FDateTime) < LowLimit()) Store(ComposeDateTime(LowLimit(), TimePart(FDateTime)));
  Invalidate();
}

// Mirror of SetMinDate: a maximum earlier than a set minimum is refused, 0 lifts the limit, and a
// value beyond the new maximum is pulled back to it. When both limits are replaced, clear them
// first, or the new one may be refused against the old opposite one.
void TCommonCalendar::SetMaxDate(TDate V) {
  if (V != 0 && FMinDate != 0 && DatePart(V) < DatePart(FMinDate))
    throw ECommonCalendarError(
        Format("Maximum date %s is earlier than the minimum date %s", {DateToStr(V), DateToStr(FMinDate)}));
  FMaxDate = V;
  if (DatePart(FDateTime) > HighLimit()) Store(ComposeDateTime(HighLimit(), TimePart(FDateTime)));
  Invalidate();
}

void TCommonCalendar::SetFirstDayOfWeek(TCalDayOfWeek V) {
  if (FFirstDayOfWeek == V) return;
  FFirstDayOfWeek = V;
  Invalidate();
}

// Gives the weekday of the first column with 0 for Sunday, while the enumeration starts at Monday.
// Monday (0) becomes 1 and Sunday (6) becomes 7 % 7 = 0; the locale default is treated as Sunday.
Integer TCommonCalendar::FirstColumnDay() const {
  if (FFirstDayOfWeek == dowLocaleDefault) return 0;
  return (Integer(FFirstDayOfWeek) + 1) % 7;
}

// ---------------------------------------------------------------------------
// TMonthCalendar
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TMonthCalendar, TCommonCalendar, &DefaultFactory<TMonthCalendar>, {
  Published<TMonthCalendar>(Rec)
      .Prop("Date", &TMonthCalendar::GetDate, &TMonthCalendar::SetDate).Type(TypeInfoDate())
      .Prop("FirstDayOfWeek", &TMonthCalendar::GetFirstDayOfWeek, &TMonthCalendar::SetFirstDayOfWeek)
          .Default(dowLocaleDefault)
      .Prop("MaxDate", &TMonthCalendar::GetMaxDate, &TMonthCalendar::SetMaxDate).Type(TypeInfoDate())
      .Prop("MinDate", &TMonthCalendar::GetMinDate, &TMonthCalendar::SetMinDate).Type(TypeInfoDate())
      .Prop("ShowToday", &TMonthCalendar::GetShowToday, &TMonthCalendar::SetShowToday).Default(true)
      .Prop("TabStop", &TMonthCalendar::GetTabStop, &TMonthCalendar::SetTabStop).Default(true)
      .Prop("OnChange", &TMonthCalendar::OnChange);
})

TMonthCalendar::TMonthCalendar(TComponent* AOwner) : TCommonCalendar(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  // The base constructor stored the current moment; the calendar starts at midnight of that day so
  // that its value is a plain date.
  FDateTime = DatePart(FDateTime);
  FVisibleMonth = StartOfTheMonth(FDateTime);
  TSize S = PreferredSize();
  SetBounds(0, 0, S.cx, S.cy);
}

TMonthCalendar::TMetrics TMonthCalendar::Metrics() {
  TBitmap B(1, 1);
  B.Canvas()->SetFont(GetFont());
  TMetrics M;
  Integer TH = B.Canvas()->TextHeight("Wg");
  M.CellW = std::max(B.Canvas()->TextWidth("Wed"), B.Canvas()->TextWidth("30")) + 8;
  M.CellH = TH + 4;
  M.HeaderH = TH + 8;
  M.DayNamesH = M.CellH + 2;
  M.TodayH = FShowToday ? M.CellH + 2 : 0;
  return M;
}

TSize TMonthCalendar::PreferredSize() {
  TMetrics M = Metrics();
  // Seven columns with a margin of 4 on either side, and always six week rows, so the size does
  // not change from month to month. A text height of 13 with the today line shown gives 21 + 19 +
  // 102 + 19 + 6 = 167.
  return TSize{7 * M.CellW + 8, M.HeaderH + M.DayNamesH + 6 * M.CellH + M.TodayH + 6};
}

// Changes just the month on view, not the selected date. The month is held as its first day, which
// GridStart depends on and which makes the comparison below work for any day of that month.
void TMonthCalendar::SetVisibleMonth(TDate V) {
  TDate M = StartOfTheMonth(V);
  if (M == FVisibleMonth) return;
  FVisibleMonth = M;
  Invalidate();
}

void TMonthCalendar::SetShowToday(bool V) {
  if (FShowToday == V) return;
  FShowToday = V;
  Invalidate();
}

// Brings the month of the stored date into view, so a date chosen from the grey days of a
// neighbouring month also turns the page.
void TMonthCalendar::Store(TDateTime V) {
  TCommonCalendar::Store(V);
  SetVisibleMonth(V);
}

// Finds the day in the top left cell by stepping back from the first of the month to the first
// column's weekday. If the month begins on a Wednesday (3) and weeks on Monday (1), the offset is
// 2; if it begins on a Sunday, it is (0 - 1 + 7) % 7 = 6. Adding 7 keeps the remainder from going
// negative.
TDate TMonthCalendar::GridStart() {
  Integer Dow = DayOfWeek(FVisibleMonth) - 1;  // 0 = Sunday
  Integer Offset = (Dow - FirstColumnDay() + 7) % 7;
  return FVisibleMonth - Offset;
}

TRect TMonthCalendar::PrevButtonRect() {
  TMetrics M = Metrics();
  return TRect(4, 2, 4 + 16, M.HeaderH - 2);
}

TRect TMonthCalendar::NextButtonRect() {
  TMetrics M = Metrics();
  return TRect(ClientWidth() - 4 - 16, 2, ClientWidth() - 4, M.HeaderH - 2);
}

TRect TMonthCalendar::DayRect(TDate Day) {
  TMetrics M = Metrics();
  // Rounds to the nearest whole number of days, because the difference is a floating-point value
  // that could lie just below an integer. A day outside the 42 cells gets an empty rectangle.
  // Index 9 is column 2 of row 1.
  Integer I = Integer(std::floor(DatePart(Day) - GridStart() + 0.5));
  if (I < 0 || I >= 42) return TRect();
  Integer X = 4 + (I % 7) * M.CellW, Y = M.HeaderH + M.DayNamesH + (I / 7) * M.CellH;
  return TRect(X, Y, X + M.CellW, Y + M.CellH);
}

// Inverse of DayRect; 0 means that the point is not on a day.
TDate TMonthCalendar::DayAt(Integer X, Integer Y) {
  TMetrics M = Metrics();
  Integer GY = Y - M.HeaderH - M.DayNamesH;
  // Points left of the grid or above it must be refused before the division, which truncates
  // toward zero and would otherwise put them in column 0 or row 0.
  if (X < 4 || GY < 0) return 0;
  Integer Col = (X - 4) / M.CellW, Row = GY / M.CellH;
  if (Col >= 7 || Row >= 6) return 0;
  return GridStart() + Row * 7 + Col;
}

void TMonthCalendar::Paint() {
  TCanvas* C = Canvas();
  TMetrics M = Metrics();
  TRect R = GetClientRect();
  FillSolid(C, R, clWindow);
  C->SetFont(GetFont());
  // Title: month and year between the two arrows.
  FillSolid(C, TRect(0, 0, R.Right, M.HeaderH), clActiveCaption);
  Word Y, Mo, D;
  DecodeDate(FVisibleMonth, Y, Mo, D);
  String Title = LongMonthNames()[Mo] + " " + IntToStr(Integer(Y));
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetColor(clCaptionText);
  TRect TR(0, 0, R.Right, M.HeaderH);
  C->DC()->DrawText(Title, TR, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  SideArrow(C, PrevButtonRect(), true, clCaptionText);
  SideArrow(C, NextButtonRect(), false, clCaptionText);
  // Day names, then a line.
  C->Font()->SetColor(clHighlight);
  for (Integer Col = 0; Col < 7; ++Col) {
    // Converts a column to a weekday with 0 for Sunday; the name table is indexed from 1, hence
    // the + 1 where the name is fetched.
    Integer Dow = (FirstColumnDay() + Col) % 7;
    TRect NR(4 + Col * M.CellW, M.HeaderH, 4 + (Col + 1) * M.CellW, M.HeaderH + M.CellH);
    String N = ShortDayNames()[Dow + 1];
    C->Brush()->SetStyle(bsClear);
    C->DC()->DrawText(N, NR, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  }
  FillSolid(C, TRect(4, M.HeaderH + M.CellH, 4 + 7 * M.CellW, M.HeaderH + M.CellH + 1), clBtnShadow);
  // The days.
  TDate Start = GridStart();
  TDate Sel = DatePart(FDateTime);
  TDate Now_ = DatePart(Today());
  for (Integer I = 0; I < 42; ++I) {
    TDate Day = Start + I;
    TRect DR = DayRect(Day);
    Word DY, DM, DD;
    DecodeDate(Day, DY, DM, DD);
    // Comparing month numbers alone is enough: 42 consecutive days cannot reach the same month of
    // another year.
    bool Other = DM != Mo;
    bool Selected = Day == Sel;
    if (Selected) FillSolid(C, DR, clHighlight);
    TColor Col = Selected ? clHighlightText : (Other || !InRange(Day)) ? clGrayText : clWindowText;
    C->Font()->SetColor(Col);
    // Set again for every cell because the frame around today gives the brush a colour further
    // down, and the numbers are meant to be drawn without a background of their own.
    C->Brush()->SetStyle(bsClear);
    String S = IntToStr(Integer(DD));
    TRect T = DR;
    C->DC()->DrawText(S, T, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    if (Day == Now_ && FShowToday) {
      C->Brush()->SetColor(clRed);
      C->FrameRect(DR);
    }
  }
  if (FShowToday) {
    Integer TY = M.HeaderH + M.DayNamesH + 6 * M.CellH + 2;
    TRect T(4, TY, R.Right - 4, TY + M.CellH);
    C->Font()->SetColor(clWindowText);
    C->Brush()->SetStyle(bsClear);
    String S = "Today: " + DateToStr(Now_);
    C->DC()->DrawText(S, T, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  }
}

void TMonthCalendar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCommonCalendar::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // A popup calendar must not take the focus: the picker holds it while the calendar is open, and
  // closes the calendar as soon as it loses it.
  if (FTabStop && CanFocus() && !Focused() && !(GetWindowLong(Handle(), GWL_STYLE) & WS_POPUP)) SetFocus();
  TPoint P(X, Y);
  if (PtInRect(PrevButtonRect(), P)) {
    // The arrows turn the page without touching the selection, so no change event follows.
    SetVisibleMonth(IncMonth(FVisibleMonth, -1));
    return;
  }
  if (PtInRect(NextButtonRect(), P)) {
    SetVisibleMonth(IncMonth(FVisibleMonth, 1));
    return;
  }
  TMetrics M = Metrics();
  // Clicks below the sixth week row count as clicks on the today line. Today is selected if the
  // limits allow it; otherwise the click does nothing.
  if (FShowToday && Y >= M.HeaderH + M.DayNamesH + 6 * M.CellH) {
    TDate T = DatePart(Today());
    if (InRange(T)) DaySelected(T);
    return;
  }
  TDate Day = DayAt(X, Y);
  if (Day != 0 && InRange(Day)) DaySelected(Day);
}

// The hook for a day chosen by click or Enter. Here it moves the selection; the picker's popup
// overrides it to hand the day to the picker.
void TMonthCalendar::DaySelected(TDate Day) { UserMove(Day); }

// The route for changes made by the user: unlike Store it checks the range quietly and fires
// OnChange. Choosing the day that is already selected fires nothing but still brings its month
// back into view if the user had paged away.
void TMonthCalendar::UserMove(TDate Day) {
  if (!InRange(Day)) return;
  TDateTime V = ComposeDateTime(DatePart(Day), TimePart(FDateTime));
  if (V == FDateTime) {
    SetVisibleMonth(V);
    return;
  }
  Store(V);
  Change();
}

void TMonthCalendar::Change() {
  if (OnChange) OnChange(this);
}

void TMonthCalendar::KeyDown(Word& Key, TShiftState Shift) {
  TCommonCalendar::KeyDown(Key, Shift);
  TDate D = DatePart(FDateTime);
  TDate Next = D;
  switch (Key) {
    case VK_LEFT: Next = D - 1; break;
    case VK_RIGHT: Next = D + 1; break;
    case VK_UP: Next = D - 7; break;
    case VK_DOWN: Next = D + 7; break;
    // IncMonth shortens the day where the target month needs it, so Page Down on 31 January lands
    // on the last day of February.
    case VK_PRIOR: Next = IncMonth(D, -1); break;
    case VK_NEXT: Next = IncMonth(D, 1); break;
    case VK_HOME: Next = StartOfTheMonth(D); break;
    case VK_END: Next = DatePart(EndOfTheMonth(D)); break;
    case VK_RETURN:
      DaySelected(D);
      Key = 0;
      return;
    default: return;
  }
  Key = 0;
  // Clamping lets a large step stop at the limit, where UserMove would refuse the date altogether.
  // With a minimum on the 10th, the Up key on the 12th goes to the 10th, not to the 5th.
  Next = std::clamp(Next, LowLimit(), HighLimit());
  UserMove(Next);
}

// Asks for the arrow keys, which a dialog would otherwise use to move between its controls.
void TMonthCalendar::WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS; }

void TMonthCalendar::MCMessage(TMessage& M) {
  switch (M.Msg) {
    case MCM_GETCURSEL:
      if (auto* ST = reinterpret_cast<TSystemTime*>(M.LParam)) DateTimeToSystemTime(DatePart(FDateTime), *ST);
      M.Result = 1;
      return;
    case MCM_SETCURSEL: {
      auto* ST = reinterpret_cast<TSystemTime*>(M.LParam);
      // Stays 0 for a missing record, for fields that form no date and for a day outside the
      // limits; the selection is then unchanged. A successful set keeps the time of day and,
      // coming from code, does not fire OnChange.
      M.Result = 0;
      if (!ST) return;
      TDateTime V;
      try {
        V = SystemTimeToDateTime(*ST);
      } catch (EConvertError&) {
        return;
      }
      if (!InRange(V)) return;
      Store(ComposeDateTime(DatePart(V), TimePart(FDateTime)));
      M.Result = 1;
      return;
    }
    case MCM_GETTODAY:
      if (auto* ST = reinterpret_cast<TSystemTime*>(M.LParam)) DateTimeToSystemTime(DatePart(Today()), *ST);
      M.Result = 1;
      return;
    default:
      inherited::Dispatch(M);
  }
}

void TMonthCalendar::CMFontChanged(TMessage& M) {
  inherited::Dispatch(M);
  Invalidate();
}

// ---------------------------------------------------------------------------
// The picker's drop-down calendar
// ---------------------------------------------------------------------------
class TDateTimeCalendarPopup : public TMonthCalendar {
 public:
  // Created without an owner, as the picker holds it in a smart pointer and destroys it first, so
  // FPicker stays valid. With no tab stop, the inherited MouseDown does not move the focus here.
  explicit TDateTimeCalendarPopup(TDateTimePicker* Picker) : TMonthCalendar(nullptr), FPicker(Picker) {
    FVisible = false;
    FTabStop = false;
  }
  void WndProc(TMessage& M) override {
    // Clicks on the calendar leave the activation and the focus where they are.
    if (M.Msg == WM_MOUSEACTIVATE) {
      M.Result = MA_NOACTIVATE;
      return;
    }
    TMonthCalendar::WndProc(M);
  }
  // Keys the picker passes on while the calendar is open.
  void Key(Word Key) { KeyDown(Key, TShiftState()); }

 protected:
  void CreateParams(TCreateParams& P) override {
    TMonthCalendar::CreateParams(P);
    // Replaces the inherited style completely. A child window would be clipped by the form, so
    // this one is a top-level popup without a parent; it stays out of the taskbar, above other
    // windows, and is not activated.
    P.Style = WS_POPUP | WS_BORDER;
    P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    P.WndParent = 0;
  }
  // Sends the chosen day to the picker in place of UserMove. Arrow keys still go through UserMove,
  // so they move the selection in the popup while the picker's own value waits until the calendar
  // is accepted.
  void DaySelected(TDate Day) override { FPicker->CalendarChose(Day); }

 private:
  TDateTimePicker* FPicker;
};

// ---------------------------------------------------------------------------
// TDateTimePicker
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDateTimePicker, TCommonCalendar, &DefaultFactory<TDateTimePicker>, {
  Published<TDateTimePicker>(Rec)
      .Prop("CalAlignment", &TDateTimePicker::GetCalAlignment, &TDateTimePicker::SetCalAlignment).Default(dtaLeft)
      .Prop("Date", &TDateTimePicker::GetDate, &TDateTimePicker::SetDate).Type(TypeInfoDate())
      .Prop("Format", &TDateTimePicker::GetFormat, &TDateTimePicker::SetFormat)
      .Prop("Time", &TDateTimePicker::GetTime, &TDateTimePicker::SetTime).Type(TypeInfoTime())
      .Prop("ShowCheckbox", &TDateTimePicker::GetShowCheckbox, &TDateTimePicker::SetShowCheckbox).Default(false)
      .Prop("Checked", &TDateTimePicker::GetChecked, &TDateTimePicker::SetChecked).Default(true)
      .Prop("DateFormat", &TDateTimePicker::GetDateFormat, &TDateTimePicker::SetDateFormat).Default(dfShort)
      .Prop("DateMode", &TDateTimePicker::GetDateMode, &TDateTimePicker::SetDateMode).Default(dmComboBox)
      .Prop("Kind", &TDateTimePicker::GetKind, &TDateTimePicker::SetKind).Default(dtkDate)
      .Prop("MaxDate", &TDateTimePicker::GetMaxDate, &TDateTimePicker::SetMaxDate).Type(TypeInfoDate())
      .Prop("MinDate", &TDateTimePicker::GetMinDate, &TDateTimePicker::SetMinDate).Type(TypeInfoDate())
      .Prop("TabStop", &TDateTimePicker::GetTabStop, &TDateTimePicker::SetTabStop).Default(true)
      .Prop("OnChange", &TDateTimePicker::OnChange)
      .Prop("OnCloseUp", &TDateTimePicker::OnCloseUp)
      .Prop("OnDropDown", &TDateTimePicker::OnDropDown);
})

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TCommonCalendar(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque, csFixedHeight};
  // Whole seconds: what the fields show is what the value holds.
  Word H, N, S, MS;
  DecodeTime(FDateTime, H, N, S, MS);
  // The value taken from the clock carries milliseconds, which no field can show.
  FDateTime = ComposeDateTime(DatePart(FDateTime), EncodeTime(H, N, S, 0));
  SetBounds(0, 0, 186, 21);
  Rebuild();
}

TDateTimePicker::~TDateTimePicker() {
  // The popup goes before the rest because it points back to this picker. The window is destroyed
  // here, in this class's destructor, while messages sent during the destruction can still reach
  // its handlers.
  Destroying();
  FCalendar.reset();
  if (FHandle) DestroyHandle();
}

void TDateTimePicker::CreateParams(TCreateParams& Params) {
  TCommonCalendar::CreateParams(Params);
  if (FKind == dtkTime)
    Params.Style |= DTS_TIMEFORMAT;
  else if (FDateFormat == dfLong)
    Params.Style |= DTS_LONGDATEFORMAT;
  // Times have no calendar to drop down, so they get the up-down buttons whatever DateMode says.
  // The painting and mouse code use the opposite test, a date kind in combo-box mode, and must
  // stay in step with this line.
  if (FDateMode == dmUpDown || FKind == dtkTime) Params.Style |= DTS_UPDOWN;
  if (FShowCheckbox) Params.Style |= DTS_SHOWNONE;
}

void TDateTimePicker::Loaded() {
  TCommonCalendar::Loaded();
  Rebuild();
}

TTime TDateTimePicker::GetTime() const { return TimePart(FDateTime); }

void TDateTimePicker::SetTime(TTime V) { SetDateTime(ComposeDateTime(DatePart(FDateTime), TimePart(V))); }

void TDateTimePicker::SetDateTime(TDateTime V) {
  // Whole seconds, as the picker shows them.
  Word H, N, S, MS;
  DecodeTime(V, H, N, S, MS);
  // Milliseconds are cut off, not rounded: 10:20:30.750 becomes 10:20:30.
  V = ComposeDateTime(DatePart(V), EncodeTime(H, N, S, 0));
  TCommonCalendar::SetDateTime(V);
  // Half-typed digits are dropped after the new value is accepted, or a later commit would
  // overwrite it with them.
  FTyped.clear();
  // Setting a value ticks the checkbox, except while the form is being read: there, a stored
  // Checked of false must survive whichever property arrives first.
  if (FShowCheckbox && !ComponentState().Contains(csReading)) FChecked = true;
}

void TDateTimePicker::Store(TDateTime V) { TCommonCalendar::Store(V); }

void TDateTimePicker::SetKind(TDateTimeKind V) {
  if (FKind == V) return;
  FKind = V;
  // An open calendar is closed without taking its date, since a time picker has none. Rebuild is
  // needed because the default picture depends on the kind.
  if (FDroppedDown) CloseCalendar(false);
  Rebuild();
}

void TDateTimePicker::SetDateMode(TDTDateMode V) {
  if (FDateMode == V) return;
  FDateMode = V;
  if (FDroppedDown) CloseCalendar(false);
  Invalidate();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat V) {
  if (FDateFormat == V) return;
  FDateFormat = V;
  Rebuild();
}

void TDateTimePicker::SetFormat(const String& V) {
  if (FFormat == V) return;
  FFormat = V;
  Rebuild();
}

// Sets the state from code and sends no notification; UserSetChecked is the counterpart that does.
void TDateTimePicker::SetChecked(bool V) {
  if (FChecked == V) return;
  FChecked = V;
  Invalidate();
}

void TDateTimePicker::SetShowCheckbox(bool V) {
  if (FShowCheckbox == V) return;
  FShowCheckbox = V;
  Invalidate();
}

// --- the picture -------------------------------------------------------------

namespace {

using TField = TDateTimePicker::TField;

// Runs of one letter in the OS picture.
void ParseNativePicture(const String& P, std::vector<TField>& Out) {
  // Splits the picture into fields by runs of the same letter, with the run length as the width.
  // "dddd, MMMM d" gives a day name of width 4, the literal ", ", a month of width 4, a space and
  // a day of width 1. Case matters: M is the month and m the minute, H the 24-hour and h the
  // 12-hour clock.
  size_t I = 0;
  // Neighbouring literal pieces are joined into one field, so quoted and unquoted text side by
  // side does not produce separate entries.
  auto Literal = [&](const String& S) {
    if (!Out.empty() && Out.back().Kind == TDateTimePicker::fkLiteral)
      Out.back().Text += S;
    else {
      TField F;
      F.Text = S;
      Out.push_back(F);
    }
  };
  while (I < P.size()) {
    char C = P[I];
    if (C == '\'') {
      String S;
      ++I;
      while (I < P.size()) {
        if (P[I] == '\'') {
          // Inside quotes, a doubled apostrophe stands for one apostrophe and does not end the
          // text. Text with no closing quote runs to the end of the picture.
          if (I + 1 < P.size() && P[I + 1] == '\'') {
            S += '\'';
            I += 2;
            continue;
          }
          ++I;
          break;
        }
        S += P[I++];
      }
      // Two apostrophes with nothing between them, outside quoted text, also mean a single
      // apostrophe. The scan above reads them as an empty quotation, so they are recognised here.
      if (S.empty() && I >= 2 && P[I - 2] == '\'') S = "'";
      Literal(S);
      continue;
    }
    size_t J = I;
    while (J < P.size() && P[J] == C) ++J;
    Integer N = Integer(J - I);
    TField F;
    F.Width = N;
    switch (C) {
      case 'd': F.Kind = N >= 3 ? TDateTimePicker::fkDayName : TDateTimePicker::fkDay; break;
      case 'M': F.Kind = TDateTimePicker::fkMonth; break;
      case 'y': F.Kind = TDateTimePicker::fkYear; break;
      case 'h': F.Kind = TDateTimePicker::fkHour12; break;
      case 'H': F.Kind = TDateTimePicker::fkHour24; break;
      case 'm': F.Kind = TDateTimePicker::fkMinute; break;
      case 's': F.Kind = TDateTimePicker::fkSecond; break;
      case 't': F.Kind = TDateTimePicker::fkAmPm; break;
      default:
        // Letters with no meaning and punctuation are kept as literal text, repeated as often as
        // they occur.
        Literal(String(size_t(N), C));
        I = J;
        continue;
    }
    Out.push_back(F);
    I = J;
  }
}

// The run-time library's date and time formats, turned into the OS picture.
String LibraryToNativePicture(const String& Fmt, bool Time) {
  // With "/" as the date separator, "mm/dd/yyyy" becomes MM'/'dd'/'yyyy, and with ":" for times
  // "h:mm:ss ampm" becomes h':'mm':'ss' 'tt. Separators are filled in from the settings at this
  // point, so the result holds fixed text.
  String Out, Pending;
  const String Lower = LowerCase(Fmt);
  // The marker usually follows the hour, but its presence decides between the 12-hour h and the
  // 24-hour H, so the whole format is searched before the first field is written.
  bool HasAmPm = Lower.find("am/pm") != String::npos || Lower.find("a/p") != String::npos ||
                 Lower.find("ampm") != String::npos;
  bool AfterHour = false;
  size_t I = 0;
  // Literal text is gathered and written as one quoted run before the next field.
  auto Quote = [&](const String& S) { Pending += S; };
  auto Field = [&](const String& F) {
    if (!Pending.empty()) {
      Out += '\'';
      // An apostrophe inside the quoted run is doubled, which is how ParseNativePicture reads it
      // back as text.
      for (char C : Pending) Out += C == '\'' ? String("''") : String(1, C);
      Out += '\'';
      Pending.clear();
    }
    Out += F;
  };
  while (I < Fmt.size()) {
    char C = Fmt[I];
    char L = char(std::tolower(static_cast<unsigned char>(C)));
    if (C == '"' || C == '\'') {
      size_t J = Fmt.find(C, I + 1);
      if (J == String::npos) J = Fmt.size();
      Quote(Fmt.substr(I + 1, J - I - 1));
      I = J + 1;
      continue;
    }
    if (L == 'a' && (Lower.compare(I, 5, "am/pm") == 0 || Lower.compare(I, 3, "a/p") == 0 ||
                     Lower.compare(I, 4, "ampm") == 0)) {
      Field("tt");
      I += Lower.compare(I, 5, "am/pm") == 0 ? 5 : Lower.compare(I, 4, "ampm") == 0 ? 4 : 3;
      continue;
    }
    size_t J = I;
    while (J < Fmt.size() && std::tolower(static_cast<unsigned char>(Fmt[J])) == L) ++J;
    Integer N = Integer(J - I);
    switch (L) {
      case 'd': Field(String(size_t(std::min(N, 4)), 'd')); AfterHour = false; break;
      case 'y': Field(N <= 2 ? "yy" : "yyyy"); AfterHour = false; break;
      case 'm':
        // In the library's formats m can be a month or a minute. It is a minute right after an
        // hour, as in "hh:mm", or when a time format has one or two of them; otherwise it is a
        // month. The time separator leaves AfterHour set, so the colon between the two does no
        // harm.
        if (AfterHour || (Time && N <= 2))
          Field(N >= 2 ? "mm" : "m");
        else
          Field(String(size_t(std::min(N, 4)), 'M'));
        AfterHour = false;
        break;
      case 'n': Field(N >= 2 ? "mm" : "m"); AfterHour = false; break;
      case 'h': Field(String(size_t(std::min(N, 2)), HasAmPm ? 'h' : 'H')); AfterHour = true; break;
      case 's': Field(N >= 2 ? "ss" : "s"); break;
      case 'z': break;  // milliseconds are not shown
      case '/': Quote(String(1, DateSeparator())); break;
      case ':': Quote(String(1, TimeSeparator())); break;
      default: Quote(Fmt.substr(I, size_t(N))); break;
    }
    I = J;
  }
  // An empty field writes out literal text still waiting at the end; without it, trailing text
  // would be lost.
  Field(String());
  return Out;
}

}  // namespace

// Must run after each change to something the picture depends on: the kind, the date format or the
// custom format. A custom format is taken as a native picture without translation; only the
// library defaults are converted.
void TDateTimePicker::Rebuild() {
  FFields.clear();
  String P = FFormat;
  if (P.empty()) {
    if (FKind == dtkTime)
      P = LibraryToNativePicture(LongTimeFormat(), true);
    else
      P = LibraryToNativePicture(FDateFormat == dfLong ? LongDateFormat() : ShortDateFormat(), false);
  }
  ParseNativePicture(P, FFields);
  // A new picture may have fewer fields, so the focused index is pulled back into range. With no
  // editable field it rests at 0, which is why code that uses it checks for an empty list first.
  FField = std::clamp(FField, 0, std::max(0, FieldCount() - 1));
  FTyped.clear();
  Invalidate();
}

// Returns positions in FFields, leaving out literals and day names. FField is an index into this
// list, not into FFields: for MM'/'dd'/'yyyy the list is 0, 2, 4, so FField 1 is the day at
// FFields[2].
std::vector<Integer> TDateTimePicker::EditableFields() const {
  std::vector<Integer> R;
  for (Integer I = 0; I < Integer(FFields.size()); ++I)
    if (FFields[size_t(I)].Kind != fkLiteral && FFields[size_t(I)].Kind != fkDayName) R.push_back(I);
  return R;
}

Integer TDateTimePicker::FieldCount() const { return Integer(EditableFields().size()); }

void TDateTimePicker::SetFocusedField(Integer V) {
  V = std::clamp(V, 0, std::max(0, FieldCount() - 1));
  if (V == FField) return;
  // Typed digits belong to the field that is still focused, so they are committed before the index
  // changes.
  CommitTyping();
  FField = V;
  Invalidate();
}

String TDateTimePicker::FieldText(const TField& F, TDateTime V) const {
  Word Y, M, D, H, N, S, MS;
  DecodeDate(V, Y, M, D);
  DecodeTime(V, H, N, S, MS);
  // Pads with leading zeros up to the width but never shortens: 7 at width 2 is "07", and 12 at
  // width 1 stays "12".
  auto Num = [](Integer X, Integer W) {
    String R = IntToStr(X);
    while (Integer(R.size()) < W) R = "0" + R;
    return R;
  };
  switch (F.Kind) {
    case fkLiteral: return F.Text;
    case fkDay: return Num(D, F.Width >= 2 ? 2 : 1);
    case fkDayName: {
      Integer Dow = DayOfWeek(V);
      return F.Width >= 4 ? LongDayNames()[Dow] : ShortDayNames()[Dow];
    }
    case fkMonth:
      if (F.Width >= 4) return LongMonthNames()[M];
      if (F.Width == 3) return ShortMonthNames()[M];
      return Num(M, F.Width);
    case fkYear:
      if (F.Width <= 2) return Num(Y % 100, 2);
      if (F.Width == 1) return IntToStr(Integer(Y % 10));
      return Num(Y, 4);
    // Hours 0 and 12 both read as 12 on the 12-hour clock, and 13 reads as 1.
    case fkHour12: return Num(H % 12 == 0 ? 12 : H % 12, F.Width);
    case fkHour24: return Num(H, F.Width);
    case fkMinute: return Num(N, F.Width);
    case fkSecond: return Num(S, F.Width);
    case fkAmPm: {
      String T = H < 12 ? TimeAMString() : TimePMString();
      return F.Width == 1 ? T.substr(0, 1) : T;
    }
  }
  return String();
}

String TDateTimePicker::DisplayText() {
  String S;
  auto Ed = EditableFields();
  for (Integer I = 0; I < Integer(FFields.size()); ++I) {
    // The focused field shows the digits typed so far in place of its stored value.
    bool Typing = !FTyped.empty() && FField < Integer(Ed.size()) && Ed[size_t(FField)] == I;
    S += Typing ? FTyped : FieldText(FFields[size_t(I)], FDateTime);
  }
  return S;
}

void TDateTimePicker::FieldLimits(const TField& F, Integer& Lo, Integer& Hi) const {
  Word Y, M, D;
  DecodeDate(FDateTime, Y, M, D);
  switch (F.Kind) {
    // The highest day depends on the month and year currently held, so the range must be asked for
    // again after each change.
    case fkDay: Lo = 1; Hi = DaysInAMonth(Y, M); break;
    case fkMonth: Lo = 1; Hi = 12; break;
    case fkYear: Lo = YearOf(LowLimit()); Hi = YearOf(HighLimit()); break;
    case fkHour12: Lo = 1; Hi = 12; break;
    case fkHour24: Lo = 0; Hi = 23; break;
    case fkMinute:
    case fkSecond: Lo = 0; Hi = 59; break;
    // The half of the day is treated as a number, 0 for morning and 1 for afternoon, so stepping
    // and setting work as for the other fields.
    case fkAmPm: Lo = 0; Hi = 1; break;
    default: Lo = Hi = 0; break;
  }
}

Integer TDateTimePicker::FieldValue(const TField& F, TDateTime V) const {
  Word Y, M, D, H, N, S, MS;
  DecodeDate(V, Y, M, D);
  DecodeTime(V, H, N, S, MS);
  switch (F.Kind) {
    case fkDay: return D;
    case fkMonth: return M;
    case fkYear: return Y;
    case fkHour12: return H % 12 == 0 ? 12 : H % 12;
    case fkHour24: return H;
    case fkMinute: return N;
    case fkSecond: return S;
    case fkAmPm: return H < 12 ? 0 : 1;
    default: return 0;
  }
}

TDateTime TDateTimePicker::WithField(const TField& F, TDateTime V, Integer Value) const {
  Word Y, M, D, H, N, S, MS;
  DecodeDate(V, Y, M, D);
  DecodeTime(V, H, N, S, MS);
  switch (F.Kind) {
    case fkDay: D = Word(Value); break;
    case fkMonth: M = Word(Value); break;
    case fkYear: Y = Word(std::clamp(Value, 1, 9999)); break;
    // Keeps the half of the day while the hour changes. In the afternoon, 3 becomes 15 and 12
    // becomes 0 + 12 = 12; in the morning, 12 becomes 0.
    case fkHour12: H = Word((Value % 12) + (H >= 12 ? 12 : 0)); break;
    case fkHour24: H = Word(Value); break;
    case fkMinute: N = Word(Value); break;
    case fkSecond: S = Word(Value); break;
    // Moves between the halves at the same clock hour: 15 with value 0 becomes 3, and 3 with value
    // 1 becomes 15.
    case fkAmPm: H = Word(H % 12 + (Value ? 12 : 0)); break;
    default: break;
  }
  // A day the new month or year does not have becomes its last day.
  D = Word(std::min<Integer>(D, DaysInAMonth(Y, M)));
  return ComposeDateTime(EncodeDate(Y, M, D), EncodeTime(H, N, S, 0));
}

// The common end of user edits. A value beyond the limits is moved to the nearest allowed day,
// where SetDateTime would raise. The value is stored before the notification goes out, so the
// receiver already sees the new one.
void TDateTimePicker::UserChange(TDateTime V) {
  TDateTime D = DatePart(V);
  if (D < LowLimit()) V = ComposeDateTime(LowLimit(), TimePart(V));
  if (D > HighLimit()) V = ComposeDateTime(HighLimit(), TimePart(V));
  // An unchanged value is normally not reported. With an unticked checkbox it is, because the
  // notification is what ticks the box in CNNotify.
  if (V == FDateTime && (!FShowCheckbox || FChecked)) return;
  Store(V);
  TNMDateTimeChange N;
  N.dwFlags = GDT_VALID;
  DateTimeToSystemTime(V, N.st);
  SendNotify(DTN_DATETIMECHANGE, &N);
}

void TDateTimePicker::UserSetChecked(bool V) {
  if (FChecked == V) return;
  FChecked = V;
  Invalidate();
  // No event is fired directly; CNNotify reacts to this record and calls Change. Its flag tells
  // the receiver whether there is a date at all.
  TNMDateTimeChange N;
  if (V) {
    N.dwFlags = GDT_VALID;
    DateTimeToSystemTime(FDateTime, N.st);
  } else {
    N.dwFlags = GDT_NONE;
  }
  SendNotify(DTN_DATETIMECHANGE, &N);
}

void TDateTimePicker::SendNotify(Integer Code, void* Record, LRESULT* Result) {
  TNMHdr Local;
  // Record must begin with the notification header, since it is cast without conversion. Codes
  // that carry no further data pass null and use the local header.
  TNMHdr* H = Record ? static_cast<TNMHdr*>(Record) : &Local;
  H->hwndFrom = FHandle;
  H->idFrom = FHandle;
  H->code = Code;
  // With window handles on both sides the notification goes through the parent, which can see it
  // first. Without them it is performed directly on the picker, so the events fire even before a
  // window exists.
  LRESULT R;
  if (FParent && FParent->HandleAllocated() && HandleAllocated())
    R = SendMessage(FParent->Handle(), WM_NOTIFY, WPARAM(FHandle), LPARAM(H));
  else
    R = Perform(CN_NOTIFY, WPARAM(FHandle), LPARAM(H));
  if (Result) *Result = R;
}

void TDateTimePicker::StepField(Integer Delta) {
  auto Ed = EditableFields();
  if (Ed.empty() || (FShowCheckbox && !FChecked)) return;
  // Digits still being typed are taken over first, so the step starts from the number the user
  // sees.
  CommitTyping();
  const TField& F = FFields[size_t(Ed[size_t(FField)])];
  Integer Lo, Hi;
  FieldLimits(F, Lo, Hi);
  Integer V = FieldValue(F, FDateTime) + Delta;
  // Fields wrap round without carrying into their neighbours: minute 59 plus 1 becomes 0 and the
  // hour stays. The year is the exception and stops at its limits.
  if (F.Kind == fkYear)
    V = std::clamp(V, Lo, Hi);
  else if (V > Hi)
    V = Lo;
  else if (V < Lo)
    V = Hi;
  UserChange(WithField(F, FDateTime, V));
}

void TDateTimePicker::SetFieldValue(Integer Value) {
  auto Ed = EditableFields();
  if (Ed.empty()) return;
  const TField& F = FFields[size_t(Ed[size_t(FField)])];
  Integer Lo, Hi;
  FieldLimits(F, Lo, Hi);
  // A number outside the field's range is brought to the nearest end, so code behind this call
  // does not meet a month 13.
  UserChange(WithField(F, FDateTime, std::clamp(Value, Lo, Hi)));
}

void TDateTimePicker::CommitTyping() {
  if (FTyped.empty()) return;
  auto Ed = EditableFields();
  String T = FTyped;
  // Cleared before the value is applied, so an event handler that leads back here finds nothing
  // left to commit.
  FTyped.clear();
  if (Ed.empty()) return;
  const TField& F = FFields[size_t(Ed[size_t(FField)])];
  Integer V = StrToIntDef(T, -1);
  if (V < 0) return;
  if (F.Kind == fkYear && T.size() <= 2) {
    // Two digits: the year of this century or the last, whichever lies
    // within fifty years of now.
    Integer Cur = YearOf(Today());
    // If the current year is 2030, typing 45 gives 2045, while 85 first gives 2085, which is more
    // than 2080 and so becomes 1985.
    Integer Y = (Cur / 100) * 100 + V;
    if (Y > Cur + 50) Y -= 100;
    V = Y;
  }
  SetFieldValue(V);
  Invalidate();
}

// --- messages --------------------------------------------------------------

void TDateTimePicker::Change() {
  if (OnChange) OnChange(this);
}

void TDateTimePicker::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TDateTimePicker::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

// Receives the picker's own notifications and turns them into the events OnChange, OnDropDown and
// OnCloseUp. The checkbox state follows the flag in the record: GDT_NONE unticks it and GDT_VALID
// ticks it.
void TDateTimePicker::CNNotify(TMessage& M) {
  auto* H = reinterpret_cast<TNMHdr*>(M.LParam);
  if (!H) return inherited::Dispatch(M);
  switch (H->code) {
    case DTN_DATETIMECHANGE: {
      auto* N = reinterpret_cast<TNMDateTimeChange*>(M.LParam);
      if (N->dwFlags == DWORD(GDT_NONE)) {
        if (FShowCheckbox) FChecked = false;
      } else if (N->dwFlags == DWORD(GDT_VALID)) {
        TDateTime DT;
        try {
          DT = SystemTimeToDateTime(N->st);
        } catch (EConvertError&) {
          return;
        }
        if (InRange(DT)) Store(DT);
        if (FShowCheckbox) FChecked = true;
      }
      Invalidate();
      Change();
      return;
    }
    case DTN_DROPDOWN:
      DropDown();
      return;
    case DTN_CLOSEUP:
      CloseUp();
      return;
    default:
      inherited::Dispatch(M);
  }
}

void TDateTimePicker::DTMessage(TMessage& M) {
  switch (M.Msg) {
    case DTM_GETSYSTEMTIME: {
      auto* ST = reinterpret_cast<TSystemTime*>(M.LParam);
      // An unticked checkbox means that there is no date: the record is cleared and the result
      // says so, although the picker still holds its last value.
      if (FShowCheckbox && !FChecked) {
        if (ST) *ST = TSystemTime();
        M.Result = GDT_NONE;
        return;
      }
      if (ST) DateTimeToSystemTime(FDateTime, *ST);
      M.Result = GDT_VALID;
      return;
    }
    case DTM_SETSYSTEMTIME: {
      // The result remains 0 on every early return for bad input. A successful set stores the
      // value without notifying the parent, as the change came from code.
      M.Result = 0;
      if (Integer(M.WParam) == GDT_NONE) {
        if (!FShowCheckbox) return;
        FChecked = false;
        Invalidate();
        M.Result = 1;
        return;
      }
      auto* ST = reinterpret_cast<TSystemTime*>(M.LParam);
      if (Integer(M.WParam) != GDT_VALID || !ST) return;
      TDateTime DT;
      try {
        DT = SystemTimeToDateTime(*ST);
      } catch (EConvertError&) {
        return;
      }
      if (!InRange(DT)) return;
      FTyped.clear();
      Store(DT);
      FChecked = true;
      Invalidate();
      M.Result = 1;
      return;
    }
    case DTM_GETRANGE: {
      auto* ST = reinterpret_cast<TSystemTime*>(M.LParam);
      Integer Flags = 0;
      if (ST) {
        // The record pointer must have room for two entries, the minimum first. A limit that is
        // not set is left cleared, and the returned flags say which entries count.
        ST[0] = ST[1] = TSystemTime();
        if (FMinDate != 0) DateTimeToSystemTime(DatePart(FMinDate), ST[0]);
        if (FMaxDate != 0) DateTimeToSystemTime(DatePart(FMaxDate), ST[1]);
      }
      if (FMinDate != 0) Flags |= GDTR_MIN;
      if (FMaxDate != 0) Flags |= GDTR_MAX;
      M.Result = Flags;
      return;
    }
    case DTM_SETRANGE: {
      auto* ST = reinterpret_cast<TSystemTime*>(M.LParam);
      M.Result = 0;
      try {
        // Both dates are decoded and compared before the old limits are touched, so a malformed or
        // reversed range changes nothing.
        TDate Lo = (M.WParam & GDTR_MIN) && ST ? DatePart(SystemTimeToDateTime(ST[0])) : 0;
        TDate Hi = (M.WParam & GDTR_MAX) && ST ? DatePart(SystemTimeToDateTime(ST[1])) : 0;
        if (Lo != 0 && Hi != 0 && Lo > Hi) return;
        // The old limits are dropped first because each setter checks against the opposite one:
        // going from 2000-2005 to 2010-2015, the new minimum would be refused by the old maximum.
        FMinDate = 0;
        FMaxDate = 0;
        SetMaxDate(Hi);
        SetMinDate(Lo);
      } catch (Exception&) {
        return;
      }
      M.Result = 1;
      return;
    }
    case DTM_SETFORMAT:
      // A null pointer gives an empty format, which brings back the picture built from the
      // library's settings.
      SetFormat(M.LParam ? String(reinterpret_cast<const char*>(M.LParam)) : String());
      M.Result = 1;
      return;
    case DTM_GETMONTHCAL:
      // The calendar object outlives its closing, so the open state is tested too; a hidden popup
      // is not reported.
      M.Result = FDroppedDown && FCalendar && FCalendar->HandleAllocated() ? LRESULT(FCalendar->Handle()) : 0;
      return;
    case DTM_CLOSEMONTHCAL:
      if (FDroppedDown) CloseCalendar(false);
      return;
    default:
      inherited::Dispatch(M);
  }
}

void TDateTimePicker::WMGetDlgCode(TMessage& M) {
  M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
  // While the calendar is open, Enter and Escape must reach KeyDown to accept or dismiss it; a
  // dialog would otherwise use them for its default and cancel buttons.
  if (FDroppedDown) M.Result |= DLGC_WANTALLKEYS;
}

void TDateTimePicker::WMGetText(TMessage& M) {
  // Serves both the text and the length message from one string, so they agree. An unticked picker
  // reads as empty.
  String S = (FShowCheckbox && !FChecked) ? String() : DisplayText();
  if (M.Msg == WM_GETTEXTLENGTH) {
    M.Result = LRESULT(S.size());
    return;
  }
  auto* Buf = reinterpret_cast<char*>(M.LParam);
  Integer Room = Integer(M.WParam);
  if (!Buf || Room <= 0) {
    M.Result = 0;
    return;
  }
  // The room includes the terminating zero: ten characters with room for five are copied as four
  // plus the zero, and the result is 4.
  size_t N = std::min(S.size(), size_t(Room - 1));
  std::memcpy(Buf, S.data(), N);
  Buf[N] = 0;
  M.Result = LRESULT(N);
}

void TDateTimePicker::WMSetText(TMessage& M) {
  // Text set from code is read as a date (or time); text that is none is
  // ignored, as the OS control does.
  String S = M.LParam ? String(reinterpret_cast<const char*>(M.LParam)) : String();
  M.Result = 0;
  TDateTime V;
  bool Ok = FKind == dtkTime ? TryStrToTime(S, V) : TryStrToDateTime(S, V);
  if (!Ok || !InRange(V)) return;
  // Text supplies only part of the value: a time keeps the current date, and a date without a
  // time, or at midnight, keeps the current time of day.
  if (FKind == dtkTime)
    V = ComposeDateTime(DatePart(FDateTime), TimePart(V));
  else if (TimePart(V) == 0)
    V = ComposeDateTime(DatePart(V), TimePart(FDateTime));
  FTyped.clear();
  Store(V);
  if (FShowCheckbox) FChecked = true;
  M.Result = 1;
}

void TDateTimePicker::WMSetFocus(TWMSetFocus& M) {
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
  Invalidate();
}

void TDateTimePicker::WMKillFocus(TWMKillFocus& M) {
  if (FDroppedDown) CloseCalendar(false);
  // Leaving the control ends the entry, so a year with fewer than four digits is completed at this
  // point.
  CommitTyping();
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
  Invalidate();
}

void TDateTimePicker::WMSysKeyDown(TWMKey& M) {
  if (M.CharCode == VK_DOWN || M.CharCode == VK_UP) {
    // Alt+Down opens the calendar, Alt+Up closes it.
    if (FKind == dtkDate && FDateMode == dmComboBox) SetDroppedDown(M.CharCode == VK_DOWN);
    M.Result = 0;
    return;
  }
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
}

void TDateTimePicker::CMCancelMode(TMessage& M) {
  // A click inside the popup also arrives as a cancel request, with the clicked control in LParam,
  // and must not close the calendar before it can be handled. The cast matters, since the address
  // is compared as a TControl pointer.
  if (FCalendar && M.LParam == LPARAM(static_cast<TControl*>(FCalendar.get()))) return;
  if (FDroppedDown) CloseCalendar(false);
}

void TDateTimePicker::CMFontChanged(TMessage& M) {
  inherited::Dispatch(M);
  Invalidate();
}

void TDateTimePicker::CMEnabledChanged(TMessage& M) {
  if (!GetEnabled() && FDroppedDown) CloseCalendar(false);
  inherited::Dispatch(M);
  Invalidate();
}

// --- the calendar ------------------------------------------------------------

TMonthCalendar* TDateTimePicker::DropDownCalendar() const { return FDroppedDown ? FCalendar.get() : nullptr; }

// Opening is silently refused for times, for the up-down mode and for a disabled picker.
void TDateTimePicker::SetDroppedDown(bool V) {
  if (V == FDroppedDown) return;
  if (!V) {
    CloseCalendar(false);
    return;
  }
  if (FKind != dtkDate || FDateMode != dmComboBox || !GetEnabled()) return;
  // Typed digits are committed first, so the calendar opens on the date the user has entered.
  CommitTyping();
  // Sent before the limits and the value are copied to the calendar, so changes made by an
  // OnDropDown handler still take effect.
  SendNotify(DTN_DROPDOWN, nullptr);
  // Created on first use and then kept, so later openings reuse the same object; its settings are
  // therefore copied again each time.
  if (!FCalendar) FCalendar = std::make_unique<TDateTimeCalendarPopup>(this);
  FCalendar->SetFont(GetFont());
  // Limits from the last opening are cleared first, as the setters would check the new ones
  // against them.
  FCalendar->SetMinDate(0);
  FCalendar->SetMaxDate(0);
  FCalendar->SetMaxDate(FMaxDate);
  FCalendar->SetMinDate(FMinDate);
  FCalendar->SetFirstDayOfWeek(FFirstDayOfWeek);
  if (InRange(FDateTime)) FCalendar->SetDateTime(DatePart(FDateTime));
  FDropValue = FDateTime;
  TSize S = FCalendar->PreferredSize();
  // The popup hangs below the picker, flush with its left edge or, for dtaRight, with its right
  // edge. A calendar wider than the picker then starts further left: 186 - 218 gives an offset of
  // -32.
  TPoint P = ClientToScreen(TPoint(FCalAlignment == dtaRight ? Width() - S.cx : 0, Height()));
  // PreferredSize covers the inside; the 2 extra pixels are the popup's one-pixel border on each
  // side.
  FCalendar->SetBounds(P.X, P.Y, S.cx + 2, S.cy + 2);
  FDroppedDown = true;
  SetWindowPos(FCalendar->Handle(), HWND_TOPMOST, P.X, P.Y, S.cx + 2, S.cy + 2, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // The picker needs the focus while the calendar is open, because it receives the keys and passes
  // them on.
  if (CanFocus() && !Focused()) SetFocus();
  Invalidate();
}

void TDateTimePicker::CloseCalendar(bool Accept) {
  if (!FDroppedDown) return;
  // Cleared before the window is hidden and the parent notified, so a nested call made from either
  // returns at once.
  FDroppedDown = false;
  TDate Chosen = FCalendar ? FCalendar->GetDate() : 0;
  if (FCalendar && FCalendar->HandleAllocated()) ShowWindow(FCalendar->Handle(), SW_HIDE);
  Invalidate();
  // The close-up goes out before the accepted date is stored, so OnCloseUp still sees the old
  // value and OnChange follows it.
  SendNotify(DTN_CLOSEUP, nullptr);
  if (Accept) UserChange(ComposeDateTime(DatePart(Chosen), TimePart(FDateTime)));
}

void TDateTimePicker::CalendarChose(TDate Day) {
  // CloseCalendar reads the chosen day back from the calendar, so the day has to be set there
  // first.
  if (FCalendar) FCalendar->SetDateTime(DatePart(Day));
  CloseCalendar(true);
}

// --- input ---------------------------------------------------------------

void TDateTimePicker::KeyDown(Word& Key, TShiftState Shift) {
  TCommonCalendar::KeyDown(Key, Shift);
  // A key handler may already have consumed the key by setting it to 0.
  if (Key == 0) return;
  // An open calendar gets the navigation keys and the fields see none of them. Enter accepts the
  // date, while Escape and F4 close without it; other keys are left unhandled.
  if (FDroppedDown) {
    switch (Key) {
      case VK_ESCAPE: CloseCalendar(false); break;
      case VK_RETURN: CloseCalendar(true); break;
      case VK_F4: CloseCalendar(false); break;
      case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
        static_cast<TDateTimeCalendarPopup*>(FCalendar.get())->Key(Key);
        break;
      default: return;
    }
    Key = 0;
    return;
  }
  const Integer N = FieldCount();
  switch (Key) {
    case VK_F4:
      if (Shift.Empty()) SetDroppedDown(true);
      break;
    case VK_LEFT:
    case VK_RIGHT:
      if (N > 0) {
        CommitTyping();
        // Moves round in a circle; adding N - 1 is one step left without a negative remainder.
        // With three fields, Left from field 0 goes to (0 + 2) % 3 = 2.
        FField = (FField + (Key == VK_RIGHT ? 1 : N - 1)) % N;
        Invalidate();
      }
      break;
    case VK_UP: StepField(1); break;
    case VK_DOWN: StepField(-1); break;
    case VK_PRIOR: StepField(1); break;
    case VK_NEXT: StepField(-1); break;
    case VK_HOME:
    case VK_END: {
      if (N == 0 || (FShowCheckbox && !FChecked)) break;
      CommitTyping();
      const TField& F = FFields[size_t(EditableFields()[size_t(FField)])];
      Integer Lo, Hi;
      // Read after the commit, since the typed number may have changed the month and with it the
      // last day that End should choose.
      FieldLimits(F, Lo, Hi);
      SetFieldValue(Key == VK_HOME ? Lo : Hi);
      break;
    }
    case VK_SPACE:
      if (FShowCheckbox) UserSetChecked(!FChecked);
      break;
    default: return;
  }
  Key = 0;
}

void TDateTimePicker::KeyPress(Char& Key) {
  TCommonCalendar::KeyPress(Key);
  if (Key == 0 || FDroppedDown) return;
  auto Ed = EditableFields();
  if (Ed.empty() || (FShowCheckbox && !FChecked)) return;
  const TField& F = FFields[size_t(Ed[size_t(FField)])];
  if (F.Kind == fkAmPm) {
    char C = char(std::toupper(static_cast<unsigned char>(Key)));
    String Am = UpperCase(TimeAMString()), Pm = UpperCase(TimePMString());
    // AM/PM fields are set by the first letter of the locale's strings, in either case. Any other
    // character is swallowed.
    if (!Am.empty() && C == Am[0]) SetFieldValue(0);
    else if (!Pm.empty() && C == Pm[0]) SetFieldValue(1);
    Key = 0;
    return;
  }
  if (Key < '0' || Key > '9') return;
  const Char Digit = Key;
  Key = 0;
  Integer Lo, Hi;
  FieldLimits(F, Lo, Hi);
  String T = FTyped + String(1, Digit);
  Integer V = StrToInt(T);
  if (F.Kind == fkYear) {
    // A year is taken once its four digits are in (or on leaving the field).
    if (T.size() >= 4) {
      FTyped.clear();
      // The typed text is cleared first, so the field shows the stored year, which may have been
      // clamped to the limits.
      SetFieldValue(V);
    } else {
      FTyped = T;
    }
    Invalidate();
    return;
  }
  // When the two digits together are too large, the new one starts over: in a month, 1 followed by
  // 5 would be 15, so the entry becomes 5.
  if (V > Hi) {
    T = String(1, Digit);
    V = Digit - '0';
  }
  FTyped = T;
  // A valid number takes effect with each digit. In a month, 1 sets January and waits, as 10 to 12
  // are still possible, whereas 3 ends the entry because 30 exceeds 12. In a day field, a leading
  // 0 is below the minimum, so it is only remembered until the next digit.
  if (V >= Lo) SetFieldValue(V);
  // No further digit fits: the next one starts the field again.
  if (T.size() >= 2 || V * 10 > Hi) FTyped.clear();
  Invalidate();
}

void TDateTimePicker::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCommonCalendar::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !GetEnabled()) return;
  if (CanFocus() && !Focused()) SetFocus();
  TPoint P(X, Y);
  if (FShowCheckbox && PtInRect(CheckboxRect(), P)) {
    UserSetChecked(!FChecked);
    return;
  }
  TRect B = ButtonRect();
  if (PtInRect(B, P)) {
    if (FKind == dtkDate && FDateMode == dmComboBox) {
      SetDroppedDown(!FDroppedDown);
    } else {
      // The upper half steps up and the lower half down, once per press. FPressedButton holds 0 or
      // 1 to match the index of the halves in Paint.
      bool Up = Y < (B.Top + B.Bottom) / 2;
      FPressedButton = Up ? 0 : 1;
      StepField(Up ? 1 : -1);
      Invalidate();
    }
    return;
  }
  if (FDroppedDown) CloseCalendar(false);
  // Uses the same text widths as Paint, so the field under the pointer is the one the user sees
  // there. Clicks on literal text or empty space leave the focused field alone.
  for (Integer I = 0; I < FieldCount(); ++I)
    if (PtInRect(FieldRect(I), P)) {
      SetFocusedField(I);
      return;
    }
}

void TDateTimePicker::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCommonCalendar::MouseUp(Button, Shift, X, Y);
  // Any button's release ends the pressed look, also outside the control, as the mouse is captured
  // during the press.
  if (FPressedButton != -1) {
    FPressedButton = -1;
    Invalidate();
  }
}

// --- painting --------------------------------------------------------------

TRect TDateTimePicker::ButtonRect() {
  TRect R = GetClientRect();
  // The 2 pixels are the two border rings that Paint draws, so the button sits just inside them.
  InflateRect(R, -2, -2);
  Integer W = (FKind == dtkDate && FDateMode == dmComboBox) ? 17 : 15;
  return TRect(R.Right - W, R.Top, R.Right, R.Bottom);
}

TRect TDateTimePicker::CheckboxRect() {
  if (!FShowCheckbox) return TRect();
  Integer CY = ClientHeight() / 2;
  return TRect(5, CY - 6, 18, CY + 7);
}

// Walks the fields from left to right and adds up their text widths until it reaches the wanted
// one. The start (4, or 22 beside a checkbox), the font and the typed text must match Paint, or
// clicks would hit the wrong field. An index out of range gives an empty rectangle.
TRect TDateTimePicker::FieldRect(Integer Field) {
  auto Ed = EditableFields();
  if (Field < 0 || Field >= Integer(Ed.size())) return TRect();
  TBitmap B(1, 1);
  B.Canvas()->SetFont(GetFont());
  Integer X = FShowCheckbox ? 22 : 4;
  Integer TH = B.Canvas()->TextHeight("Wg");
  Integer Y = (ClientHeight() - TH) / 2;
  for (Integer I = 0; I < Integer(FFields.size()); ++I) {
    bool Typing = !FTyped.empty() && Ed[size_t(FField)] == I;
    String S = Typing ? FTyped : FieldText(FFields[size_t(I)], FDateTime);
    Integer W = B.Canvas()->TextWidth(S);
    if (I == Ed[size_t(Field)]) return TRect(X, Y, X + W, Y + TH);
    X += W;
  }
  return TRect();
}

void TDateTimePicker::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  FillSolid(C, R, GetEnabled() ? GetColor() : clBtnFace);
  Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
  Frame3D(C, R, cl3DDkShadow, clBtnFace, 1);
  if (FShowCheckbox) {
    TRect B = CheckboxRect();
    FillSolid(C, B, clWindow);
    TRect E = B;
    Frame3D(C, E, clBtnShadow, clBtnHighlight, 1);
    Frame3D(C, E, cl3DDkShadow, clBtnFace, 1);
    if (FChecked) {
      // The tick: a short stroke down and a long one up.
      for (Integer I = 0; I < 7; ++I) {
        Integer X = B.Left + 3 + I;
        // The tick's top goes down through offsets 5, 6 and 7 and then up through 6, 5, 4 and 3,
        // each column being 3 pixels high.
        Integer Y = I < 3 ? B.Top + 5 + I : B.Top + 7 - (I - 2);
        FillSolid(C, TRect(X, Y, X + 1, Y + 3), clWindowText);
      }
    }
  }
  C->SetFont(GetFont());
  const bool Off = (FShowCheckbox && !FChecked) || !GetEnabled();
  auto Ed = EditableFields();
  // Translates the focused field into its position in FFields; -1 matches no field, so a picture
  // without editable fields shows no highlight.
  Integer FocusIndex = Ed.empty() ? -1 : Ed[size_t(std::min(FField, Integer(Ed.size()) - 1))];
  TRect Clip = ButtonRect();
  Integer X = FShowCheckbox ? 22 : 4;
  Integer TH = C->TextHeight("Wg");
  Integer Y = (ClientHeight() - TH) / 2;
  for (Integer I = 0; I < Integer(FFields.size()); ++I) {
    bool Typing = !FTyped.empty() && I == FocusIndex;
    String S = Typing ? FTyped : FieldText(FFields[size_t(I)], FDateTime);
    Integer W = C->TextWidth(S);
    // The highlight appears only while typing would have an effect: not without the focus, not
    // when disabled or unticked, and not while the calendar receives the keys.
    bool Hi = I == FocusIndex && Focused() && !Off && !FDroppedDown;
    // Fields are cut off at the button's left edge, and one that lies wholly behind it gets no
    // width and is skipped below.
    TRect FR(X, Y, std::min(X + W, Clip.Left), Y + TH);
    if (Hi) FillSolid(C, FR, clHighlight);
    C->Font()->SetColor(Off ? clGrayText : Hi ? clHighlightText : GetFont()->GetColor());
    C->Brush()->SetStyle(bsClear);
    if (FR.Right > FR.Left) C->TextRect(FR, X, Y, S);
    X += W;
  }
  // The button(s).
  TRect B = ButtonRect();
  FillSolid(C, B, clBtnFace);
  TColor AC = GetEnabled() ? clBtnText : clGrayText;
  if (FKind == dtkDate && FDateMode == dmComboBox) {
    TRect E = B;
    if (FDroppedDown) {
      Frame3D(C, E, clBtnShadow, clBtnShadow, 1);
    } else {
      Frame3D(C, E, cl3DLight, cl3DDkShadow, 1);
      Frame3D(C, E, clBtnHighlight, clBtnShadow, 1);
    }
    Arrow(C, B, false, AC);
  } else {
    Integer Mid = (B.Top + B.Bottom) / 2;
    TRect Halves[2] = {TRect(B.Left, B.Top, B.Right, Mid), TRect(B.Left, Mid, B.Right, B.Bottom)};
    for (Integer K = 0; K < 2; ++K) {
      TRect E = Halves[K];
      if (FPressedButton == K)
        Frame3D(C, E, clBtnShadow, clBtnHighlight, 1);
      else {
        Frame3D(C, E, cl3DLight, cl3DDkShadow, 1);
        Frame3D(C, E, clBtnHighlight, clBtnShadow, 1);
      }
      Arrow(C, Halves[K], K == 0, AC);
    }
  }
}

}  // namespace vcl
