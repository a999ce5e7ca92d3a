// The date-time picker and the month calendar.
//
// TDateTimePicker shows a date or a time as a row of fields (day, month,
// year, hour, ...) of which one has the focus. Up and Down change the focused
// field (wrapping inside it, without carrying into the next), Left and Right
// move between fields, digits type into it, Home and End take its least and
// greatest value. A date picker in combo-box mode opens a month calendar
// below itself (F4, Alt+Down or a click on its button); in up-down mode, and
// for times, two small buttons step the focused field.
//
// A change made by the user sends DTN_DATETIMECHANGE to the parent as
// WM_NOTIFY, which the parent reflects back to the picker as CN_NOTIFY; there
// the picker takes the value and fires OnChange. The value is read and set
// through DTM_GETSYSTEMTIME / DTM_SETSYSTEMTIME as the OS control's is, with
// GDT_NONE standing for the unchecked state of a picker with a check box.
//
// The drop-down calendar is an ordinary popup window that does not block: it
// stays open until a day is chosen, Escape or Enter is pressed, or the focus
// moves away. Tests reach it with DropDownCalendar().
#pragma once

#include <memory>
#include <vector>

#include "vcl/Forms.h"

namespace vcl {

// ---------------------------------------------------------------------------
// System time records
// ---------------------------------------------------------------------------
struct TSystemTime {
  Word wYear = 0;
  Word wMonth = 0;
  Word wDayOfWeek = 0;  // 0 = Sunday
  Word wDay = 0;
  Word wHour = 0;
  Word wMinute = 0;
  Word wSecond = 0;
  Word wMilliseconds = 0;
};
using PSystemTime = TSystemTime*;
using SYSTEMTIME = TSystemTime;

void DateTimeToSystemTime(TDateTime DateTime, TSystemTime& SystemTime);
// EConvertError for a record that is no valid date or time.
TDateTime SystemTimeToDateTime(const TSystemTime& SystemTime);

// ---------------------------------------------------------------------------
// Messages and notifications of the date-time picker and month calendar
// ---------------------------------------------------------------------------
constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;  // LParam: TSystemTime*; answers GDT_VALID or GDT_NONE
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;  // WParam: GDT_VALID or GDT_NONE; LParam: TSystemTime*
constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;       // LParam: TSystemTime[2]; answers GDTR_ flags
constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;       // WParam: GDTR_ flags; LParam: TSystemTime[2]
constexpr UINT DTM_SETFORMAT = DTM_FIRST + 5;      // LParam: const char* (null: the default format)
constexpr UINT DTM_SETMCCOLOR = DTM_FIRST + 6;
constexpr UINT DTM_GETMCCOLOR = DTM_FIRST + 7;
constexpr UINT DTM_GETMONTHCAL = DTM_FIRST + 8;    // the open calendar's window, or 0
constexpr UINT DTM_SETMCFONT = DTM_FIRST + 9;
constexpr UINT DTM_GETMCFONT = DTM_FIRST + 10;
constexpr UINT DTM_CLOSEMONTHCAL = DTM_FIRST + 13;

constexpr Integer GDT_ERROR = -1;
constexpr Integer GDT_VALID = 0;
constexpr Integer GDT_NONE = 1;
constexpr Integer GDTR_MIN = 0x0001;
constexpr Integer GDTR_MAX = 0x0002;

constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_SHOWNONE = 0x0002;
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;
constexpr DWORD DTS_APPCANPARSE = 0x0010;
constexpr DWORD DTS_RIGHTALIGN = 0x0020;

constexpr Integer DTN_FIRST = -760;
constexpr Integer DTN_DATETIMECHANGE = DTN_FIRST + 1;  // -759
constexpr Integer DTN_USERSTRING = DTN_FIRST + 2;
constexpr Integer DTN_WMKEYDOWN = DTN_FIRST + 3;
constexpr Integer DTN_FORMAT = DTN_FIRST + 4;
constexpr Integer DTN_FORMATQUERY = DTN_FIRST + 5;
constexpr Integer DTN_DROPDOWN = DTN_FIRST + 6;        // -754
constexpr Integer DTN_CLOSEUP = DTN_FIRST + 7;         // -753

struct TNMDateTimeChange {
  TNMHdr nmhdr;
  DWORD dwFlags = GDT_VALID;
  TSystemTime st;
};
using PNMDateTimeChange = TNMDateTimeChange*;

constexpr UINT MCM_FIRST = 0x1000;
constexpr UINT MCM_GETCURSEL = MCM_FIRST + 1;
constexpr UINT MCM_SETCURSEL = MCM_FIRST + 2;
constexpr UINT MCM_GETTODAY = MCM_FIRST + 13;
constexpr Integer MCN_FIRST = -750;
constexpr Integer MCN_SELCHANGE = MCN_FIRST + 2;
constexpr Integer MCN_SELECT = MCN_FIRST + 4;

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------
VCL_DECLARE_EXCEPTION(EDateTimeError, Exception)
VCL_DECLARE_EXCEPTION(ECommonCalendarError, Exception)

enum TDateTimeKind { dtkDate, dtkTime };
VCL_DECLARE_ENUM(TDateTimeKind)
enum TDTDateMode { dmComboBox, dmUpDown };
VCL_DECLARE_ENUM(TDTDateMode)
enum TDTDateFormat { dfShort, dfLong };
VCL_DECLARE_ENUM(TDTDateFormat)
enum TDTCalAlignment { dtaLeft, dtaRight };
VCL_DECLARE_ENUM(TDTCalAlignment)
enum TCalDayOfWeek { dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday, dowSaturday, dowSunday,
                     dowLocaleDefault };
VCL_DECLARE_ENUM(TCalDayOfWeek)

// ---------------------------------------------------------------------------
// TCommonCalendar: the value and its limits
// ---------------------------------------------------------------------------
class TCommonCalendar : public TCustomControl {
  VCL_DECLARE_CLASS(TCommonCalendar, TCustomControl)
 public:
  explicit TCommonCalendar(TComponent* AOwner);

  TDateTime GetDateTime() const { return FDateTime; }
  // Outside MinDate..MaxDate raises ECommonCalendarError and keeps the value.
  virtual void SetDateTime(TDateTime V);
  TDateTime DateTime() const { return FDateTime; }
  TDate GetDate() const;
  // Replaces the date, keeping the time of day.
  void SetDate(TDate V);
  TDate Date() const { return GetDate(); }
  // Zero is no limit. A minimum after the maximum (or the other way round)
  // raises ECommonCalendarError; the value is moved inside the new range.
  TDate GetMinDate() const { return FMinDate; }
  void SetMinDate(TDate V);
  TDate GetMaxDate() const { return FMaxDate; }
  void SetMaxDate(TDate V);
  TCalDayOfWeek GetFirstDayOfWeek() const { return FFirstDayOfWeek; }
  void SetFirstDayOfWeek(TCalDayOfWeek V);
  // The effective limits: MinDate and MaxDate, or the widest dates shown.
  TDateTime LowLimit() const;
  TDateTime HighLimit() const;
  // Whether the date part of V lies within the limits.
  bool InRange(TDateTime V) const;

 protected:
  // Raises ECommonCalendarError when the date of V is outside the limits.
  void CheckRange(TDateTime V) const;
  // Stores a value already checked; repaints.
  virtual void Store(TDateTime V);
  // First column of the week, 0 = Sunday.
  Integer FirstColumnDay() const;
  TDateTime FDateTime = 0;
  TDate FMinDate = 0;
  TDate FMaxDate = 0;
  TCalDayOfWeek FFirstDayOfWeek = dowLocaleDefault;
};

// ---------------------------------------------------------------------------
// TMonthCalendar
// ---------------------------------------------------------------------------
class TMonthCalendar : public TCommonCalendar {
  VCL_DECLARE_CLASS(TMonthCalendar, TCommonCalendar)
 public:
  explicit TMonthCalendar(TComponent* AOwner);

  // The month shown (its first day).
  TDate GetVisibleMonth() const { return FVisibleMonth; }
  void SetVisibleMonth(TDate V);
  // Client rectangle of a day of the shown month (or of the days of the
  // neighbouring months shown around it); empty when not shown.
  TRect DayRect(TDate Day);
  // The day at a client point, or 0.
  TDate DayAt(Integer X, Integer Y);
  TRect PrevButtonRect();
  TRect NextButtonRect();
  bool GetShowToday() const { return FShowToday; }
  void SetShowToday(bool V);
  // The size the calendar needs for its font.
  TSize PreferredSize();
  TNotifyEvent OnChange;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(MCM_GETCURSEL, MCMessage, TMessage)
    VCL_MESSAGE_HANDLER(MCM_SETCURSEL, MCMessage, TMessage)
    VCL_MESSAGE_HANDLER(MCM_GETTODAY, MCMessage, TMessage)
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
  VCL_END_MESSAGE_MAP(TCommonCalendar)

 protected:
  void Store(TDateTime V) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  // The user chose a day (a click or Enter).
  virtual void DaySelected(TDate Day);
  // The user moved the selection (keys, arrows): moves it, fires OnChange.
  virtual void UserMove(TDate Day);
  virtual void Change();
  void WMGetDlgCode(TMessage& M);
  void MCMessage(TMessage& M);
  void CMFontChanged(TMessage& M);

  struct TMetrics {
    Integer CellW = 0, CellH = 0, HeaderH = 0, DayNamesH = 0, TodayH = 0;
  };
  TMetrics Metrics();
  TDate GridStart();  // the day in the first cell
  TDate FVisibleMonth = 0;
  bool FShowToday = true;
};

// ---------------------------------------------------------------------------
// TDateTimePicker
// ---------------------------------------------------------------------------
class TDateTimePicker;

class TDateTimePicker : public TCommonCalendar {
  VCL_DECLARE_CLASS(TDateTimePicker, TCommonCalendar)
 public:
  explicit TDateTimePicker(TComponent* AOwner);
  ~TDateTimePicker() override;

  TTime GetTime() const;
  // Replaces the time of day, keeping the date.
  void SetTime(TTime V);
  TTime Time() const { return GetTime(); }
  void SetDateTime(TDateTime V) override;
  TDateTimeKind GetKind() const { return FKind; }
  void SetKind(TDateTimeKind V);
  TDTDateMode GetDateMode() const { return FDateMode; }
  void SetDateMode(TDTDateMode V);
  TDTDateFormat GetDateFormat() const { return FDateFormat; }
  void SetDateFormat(TDTDateFormat V);
  // The OS control's picture: d dd ddd dddd (day, weekday), M MM MMM MMMM
  // (month), yy yyyy (year), h hh (12-hour), H HH (24-hour), m mm (minute),
  // s ss (second), t tt (AM/PM), 'quoted text'. Empty: the locale's
  // short or long date format, or its long time format.
  String GetFormat() const { return FFormat; }
  void SetFormat(const String& V);
  TDTCalAlignment GetCalAlignment() const { return FCalAlignment; }
  void SetCalAlignment(TDTCalAlignment V) { FCalAlignment = V; }
  bool GetChecked() const { return FChecked; }
  void SetChecked(bool V);
  bool GetShowCheckbox() const { return FShowCheckbox; }
  void SetShowCheckbox(bool V);
  bool GetDroppedDown() const { return FDroppedDown; }
  bool DroppedDown() const { return FDroppedDown; }
  // Opens or closes the calendar as the user does.
  void SetDroppedDown(bool V);
  // The open calendar (a popup window), or null.
  TMonthCalendar* DropDownCalendar() const;
  // The text shown, field by field.
  String DisplayText();
  // Index of the focused field among the editable ones, and their count.
  Integer GetFocusedField() const { return FField; }
  void SetFocusedField(Integer V);
  Integer FieldCount() const;
  // Client rectangle of an editable field's text.
  TRect FieldRect(Integer Field);
  // The drop-down button (combo-box mode) or the up-down buttons.
  TRect ButtonRect();
  TRect CheckboxRect();

  TNotifyEvent OnChange;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnDropDown;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(DTM_GETSYSTEMTIME, DTMessage, TMessage)
    VCL_MESSAGE_HANDLER(DTM_SETSYSTEMTIME, DTMessage, TMessage)
    VCL_MESSAGE_HANDLER(DTM_GETRANGE, DTMessage, TMessage)
    VCL_MESSAGE_HANDLER(DTM_SETRANGE, DTMessage, TMessage)
    VCL_MESSAGE_HANDLER(DTM_SETFORMAT, DTMessage, TMessage)
    VCL_MESSAGE_HANDLER(DTM_GETMONTHCAL, DTMessage, TMessage)
    VCL_MESSAGE_HANDLER(DTM_CLOSEMONTHCAL, DTMessage, TMessage)
    VCL_MESSAGE_HANDLER(CN_NOTIFY, CNNotify, TMessage)
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(WM_GETTEXT, WMGetText, TMessage)
    VCL_MESSAGE_HANDLER(WM_GETTEXTLENGTH, WMGetText, TMessage)
    VCL_MESSAGE_HANDLER(WM_SETTEXT, WMSetText, TMessage)
    VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMSetFocus, TWMSetFocus)
    VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMKillFocus, TWMKillFocus)
    VCL_MESSAGE_HANDLER(WM_SYSKEYDOWN, WMSysKeyDown, TWMKey)
    VCL_MESSAGE_HANDLER(CM_CANCELMODE, CMCancelMode, TMessage)
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMEnabledChanged, TMessage)
  VCL_END_MESSAGE_MAP(TCommonCalendar)

 protected:
  virtual void Change();
  virtual void DropDown();
  virtual void CloseUp();
  void Paint() override;
  void Loaded() override;
  void CreateParams(TCreateParams& Params) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Store(TDateTime V) override;
  // The user changed the value to V: it is moved inside the limits, then
  // DTN_DATETIMECHANGE goes out (GDT_NONE for an unchecked picker).
  void UserChange(TDateTime V);
  void UserSetChecked(bool V);
  void SendNotify(Integer Code, void* Record, LRESULT* Result = nullptr);
  void DTMessage(TMessage& M);
  void CNNotify(TMessage& M);
  void WMGetDlgCode(TMessage& M);
  void WMGetText(TMessage& M);
  void WMSetText(TMessage& M);
  void WMSetFocus(TWMSetFocus& M);
  void WMKillFocus(TWMKillFocus& M);
  void WMSysKeyDown(TWMKey& M);
  void CMCancelMode(TMessage& M);
  void CMFontChanged(TMessage& M);
  void CMEnabledChanged(TMessage& M);

 public:
  // One piece of the picture: a field or literal text.
  enum TFieldKind { fkLiteral, fkDay, fkDayName, fkMonth, fkYear, fkHour12, fkHour24, fkMinute, fkSecond, fkAmPm };
  struct TField {
    TFieldKind Kind = fkLiteral;
    Integer Width = 1;  // letters in the picture: d=1, dd=2, MMM=3 ...
    String Text;        // literal text
  };

 private:
  friend class TDateTimeCalendarPopup;
  void Rebuild();
  String FieldText(const TField& F, TDateTime V) const;
  std::vector<Integer> EditableFields() const;
  // Steps the focused field by Delta (wrapping inside the field).
  void StepField(Integer Delta);
  void SetFieldValue(Integer Value);
  void FieldLimits(const TField& F, Integer& Lo, Integer& Hi) const;
  Integer FieldValue(const TField& F, TDateTime V) const;
  TDateTime WithField(const TField& F, TDateTime V, Integer Value) const;
  void CommitTyping();
  void CloseCalendar(bool Accept);
  void CalendarChose(TDate Day);

  TDateTimeKind FKind = dtkDate;
  TDTDateMode FDateMode = dmComboBox;
  TDTDateFormat FDateFormat = dfShort;
  TDTCalAlignment FCalAlignment = dtaLeft;
  String FFormat;
  bool FChecked = true;
  bool FShowCheckbox = false;
  bool FDroppedDown = false;
  std::vector<TField> FFields;
  Integer FField = 0;        // among the editable fields
  String FTyped;             // digits typed into the focused field so far
  Integer FPressedButton = -1;
  TDateTime FDropValue = 0;  // the value when the calendar opened
  std::unique_ptr<TMonthCalendar> FCalendar;
};

}  // namespace vcl
