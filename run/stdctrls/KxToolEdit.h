// Edits with a button: the popup window they drop down, the edit-with-button
// base that owns and steers it, and the date edit with its calendar popup.
#pragma once

#include <algorithm>
#include <memory>

#include "KxExMask.h"
#include "Variants.h"
#include "vcl/ComCtrls.h"

namespace kx {
using namespace vcl;

enum TKxPopupAlign { epaRight, epaLeft };
VCL_DECLARE_ENUM(TKxPopupAlign)
// What the button shows: the glyph given, the edit's own default picture, a
// drop-down arrow or an ellipsis.
enum TKxImageKind { ikCustom, ikDefault, ikDropDown, ikEllipsis };
VCL_DECLARE_ENUM(TKxImageKind)

using TKxPopupCloseUpEvent = TEvent<void(TObject* Sender, bool Accept)>;

// A borderless-looking top-level window that shows beside an editor without
// taking the activation or the focus from the editor's form. It asks its
// owner to close it through OnCloseUp (CloseUp), so the owner decides what
// accepting means.
class TKxPopupWindow : public TCustomControl {
  VCL_DECLARE_CLASS(TKxPopupWindow, TCustomControl)
 public:
  explicit TKxPopupWindow(TComponent* AOwner);

  // Shows the window with its top-left corner at Origin (screen).
  virtual void Show(const TPoint& Origin);
  virtual void Hide();
  bool IsShowing() const { return FShown; }
  // Asks the owner to close the popup, accepting its value or not.
  virtual void CloseUp(bool Accept);
  virtual Variant GetValue() { return Null(); }
  virtual void SetValue(const Variant& Value) { (void)Value; }
  virtual String GetPopupText() { return VarToStr(GetValue()); }
  // Keys the editor passes on while the popup shows. Enter and Escape ask to
  // close (accepting or not).
  void KeyPress(Char& Key) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  TWinControl* EditControl() const { return FEditControl; }
  // Whether Control is this popup or lies inside it.
  bool Contains(TControl* Control) const;
  TKxPopupCloseUpEvent OnCloseUp;

  void WndProc(TMessage& M) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  TWinControl* FEditControl = nullptr;
  bool FShown = false;
};

class TKxCustomComboEdit;

// Draws Editor the way an unfocused combo edit shows its value: Text in the
// text area with Alignment, and the button. Returns false when the editor's
// own painting serves (a focused editor, or left-aligned text with
// StandardPaint), so the caller falls back to it.
bool PaintComboEdit(TKxCustomComboEdit* Editor, const String& Text, TAlignment Alignment, bool StandardPaint,
                    TCanvas* ACanvas, TMessage& Message);

// A masked edit with a button on its right. The button (or ClickKey) drops
// the popup down when the edit has one and otherwise fires OnButtonClick.
// While the popup shows, Enter accepts it, Escape, a click outside, the
// button and focus loss close it without accepting; other keys go to the
// popup (or to the edit when the popup was opened with editing left on).
class TKxCustomComboEdit : public TKxExCustomMaskEdit {
  VCL_DECLARE_CLASS(TKxCustomComboEdit, TKxExCustomMaskEdit)
 public:
  explicit TKxCustomComboEdit(TComponent* AOwner);
  ~TKxCustomComboEdit() override;

  // The button's action: toggles the popup, or fires OnButtonClick.
  void DoClick();
  bool GetPopupVisible() const;
  TKxPopupWindow* Popup() const { return FPopup; }
  Integer GetButtonWidth() const { return FShowButton ? FButtonWidth : 0; }
  // Edits of one owner with the same GroupIndex (0 or above) keep one
  // button width: a width set on one goes to the others (not while a form
  // file loads them). Below 0 (-1, the default) is no group.
  void SetButtonWidth(Integer V);
  Integer GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer V) { FGroupIndex = V; }
  bool GetShowButton() const { return FShowButton; }
  void SetShowButton(bool V);
  TShortCut GetClickKey() const { return FClickKey; }
  void SetClickKey(TShortCut V) { FClickKey = V; }
  bool GetAlwaysShowPopup() const { return FAlwaysShowPopup; }
  void SetAlwaysShowPopup(bool V) { FAlwaysShowPopup = V; }
  bool GetDirectInput() const { return FDirectInput; }
  void SetDirectInput(bool V) { FDirectInput = V; }
  TKxPopupAlign GetPopupAlign() const { return FPopupAlign; }
  void SetPopupAlign(TKxPopupAlign V) { FPopupAlign = V; }
  bool GetBeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool V) { FBeepOnError = V; }
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TKxImageKind GetImageKind() const { return FImageKind; }
  void SetImageKind(TKxImageKind V);
  bool GetButtonFlat() const { return FButtonFlat; }
  void SetButtonFlat(bool V);
  // The hint shown while the pointer is over the button (the control's own
  // hint elsewhere).
  String GetButtonHint() const { return FButtonHint; }
  void SetButtonHint(const String& V) { FButtonHint = V; }
  // The button's picture with ImageKind ikCustom (an ellipsis while empty).
  // With NumGlyphs 2 to 4 the glyph holds that many pictures side by side:
  // up, disabled, pressed (and a fourth the button never shows).
  TBitmap* GetGlyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* V);
  Integer GetNumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(Integer V);
  // With ImageKind ikCustom, an image of Images (ImageIndex 0 or above and
  // within the list) is the button's picture before the glyph; a disabled
  // edit draws it greyed. A freed list is let go.
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  // The flat look: a one-line border and a flat button. With ParentFlat the
  // edit follows its parent's published Flat (a parent without one: not
  // flat); setting Flat turns ParentFlat off. Reading Flat tells whether
  // the edit draws flat now.
  bool GetFlat() const { return IsFlat(); }
  void SetFlat(bool V);
  bool GetParentFlat() const { return FParentFlat; }
  void SetParentFlat(bool V);
  // Whether the edit draws flat now (Flat, or the parent's with ParentFlat).
  bool IsFlat() const;
  // Flat is written only when it is the edit's own.
  bool IsFlatStored() const { return !FParentFlat; }
  // The area the text is drawn in (client coordinates), left of the button.
  TRect EditTextArea() { return TextArea(); }
  TRect ButtonRect();

  virtual void PopupDropDown(bool DisableEdit);
  virtual void PopupCloseUp(TObject* Sender, bool Accept);
  // Fires OnChange as a change of the text would.
  void DoChange() { Change(); }
  // The error signal: a beep when BeepOnError.
  void DoBeepOnError();
  // Brackets text changes the control makes itself (showing a value), so
  // that Change can tell them from the user's.
  void BeginInternalChange() { ++FInternalChange; }
  void EndInternalChange() { FInternalChange = std::max(0, FInternalChange - 1); }
  bool InternalChanging() const { return FInternalChange > 0; }

  TNotifyEvent OnButtonClick;
  TNotifyEvent OnPopupShown;
  TNotifyEvent OnPopupHidden;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_CANCELMODE, CMCancelMode, TMessage)
    VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMKillFocus, TWMKillFocus)
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
  VCL_END_MESSAGE_MAP(TKxExCustomMaskEdit)

 protected:
  // Popup hooks: moving the window, and the value handed across.
  virtual void ShowPopup(const TPoint& Origin);
  virtual void HidePopup();
  virtual Variant GetPopupValue();
  virtual void SetPopupValue(const Variant& Value);
  // Whether the value of an accepting close is taken (may change it).
  virtual bool AcceptPopup(Variant& Value);
  // Puts an accepted popup value into the edit.
  virtual void AcceptValue(const Variant& Value);
  // Text changes while the popup shows.
  virtual void PopupChange();
  virtual void ButtonClick();
  // Adopts APopup as the edit's popup (owned by the edit).
  void SetPopup(TKxPopupWindow* APopup);

  TRect TextArea() override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Change() override;
  bool HintShow(THintInfo& HintInfo) override;
  void CMCancelMode(TMessage& M);
  void WMKillFocus(TWMKillFocus& M);
  void WMGetDlgCode(TMessage& M);
  void DrawButton(TCanvas* C);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Where the popup goes: below the edit (above when it would leave the
  // work area), aligned by PopupAlign, kept inside the work area.
  TPoint PopupOrigin();

  TKxPopupWindow* FPopup = nullptr;
  Integer FButtonWidth = 21;
  Integer FGroupIndex = -1;
  bool FShowButton = true;
  TShortCut FClickKey = 0;
  bool FAlwaysShowPopup = false;
  bool FDirectInput = true;
  TKxPopupAlign FPopupAlign = epaRight;
  bool FBeepOnError = true;
  TAlignment FAlignment = taLeftJustify;
  TKxImageKind FImageKind = ikCustom;
  bool FButtonFlat = false;
  String FButtonHint;
  std::unique_ptr<TBitmap> FGlyph;
  Integer FNumGlyphs = 1;
  TCustomImageList* FImages = nullptr;
  Integer FImageIndex = -1;
  bool FFlat = false;
  bool FParentFlat = true;
  bool FPopupEditDisabled = false;
  bool FButtonPressed = false;
  bool FTracking = false;
  bool FClosing = false;
  Integer FInternalChange = 0;
};

// BeginInternalChange for the lifetime of the object.
class TKxInternalChange {
 public:
  explicit TKxInternalChange(TKxCustomComboEdit* Edit) : FEdit(Edit) { FEdit->BeginInternalChange(); }
  ~TKxInternalChange() { FEdit->EndInternalChange(); }
  TKxInternalChange(const TKxInternalChange&) = delete;
  TKxInternalChange& operator=(const TKxInternalChange&) = delete;

 private:
  TKxCustomComboEdit* FEdit;
};

class TKxComboEdit : public TKxCustomComboEdit {
  VCL_DECLARE_CLASS(TKxComboEdit, TKxCustomComboEdit)
 public:
  using TKxCustomComboEdit::TKxCustomComboEdit;
};

// ---------------------------------------------------------------------------
// The date edit
// ---------------------------------------------------------------------------
// Source (a date format such as the user's short one) with every part at a
// fixed width, years of YearWidth digits (four or two), two-digit months and
// days, into Format; into Mask the edit mask that holds such dates with
// Blank for empty places (dates may be left blank).
void FixedWidthDateFormat(const String& Source, Char Blank, String& Format, String& Mask, Integer YearWidth = 4);

enum TDayOfWeekName { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
VCL_DECLARE_ENUM(TDayOfWeekName)

using TKxAcceptDateEvent = TEvent<void(TObject* Sender, TDateTime& ADate, bool& Action)>;

// A month calendar in a popup window; a click on a day accepts it.
class TKxPopupCalendar : public TKxPopupWindow {
  VCL_DECLARE_CLASS(TKxPopupCalendar, TKxPopupWindow)
 public:
  explicit TKxPopupCalendar(TComponent* AOwner);
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  TMonthCalendar* Calendar() const { return FCalendar; }
  // Rectangle of Day in the popup's client coordinates.
  TRect DayRect(TDate Day);
  // The calendar's weekend days (bit 0 Sunday to bit 6 Saturday) and the
  // colour of their numbers, and the hints of its arrows.
  void SetWeekendLook(Byte Days, TColor Color);
  void SetArrowHints(const String& Previous, const String& Next);
  // The colour of the calendar's page behind the days (clWindow draws it
  // as a plain month calendar).
  void SetPageColor(TColor Color);

 private:
  TMonthCalendar* FCalendar = nullptr;
};

// A date in the user's short date format (with a four-digit year, or two
// with YearDigits) under a matching mask; the calendar drops down from the button. A blank text is
// the null date (NullDate).
class TKxCustomDateEdit : public TKxCustomComboEdit {
  VCL_DECLARE_CLASS(TKxCustomDateEdit, TKxCustomComboEdit)
 public:
  explicit TKxCustomDateEdit(TComponent* AOwner);

  TDateTime GetDate();
  virtual void SetDate(TDateTime Value);
  TDateTime GetMinDate() const { return FMinDate; }
  void SetMinDate(TDateTime V);
  TDateTime GetMaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime V);
  bool GetDateAutoBetween() const { return FDateAutoBetween; }
  void SetDateAutoBetween(bool V);
  // Whether an empty value shows as today (the data-aware edit applies it).
  bool GetDefaultToday() const { return FDefaultToday; }
  void SetDefaultToday(bool V) { FDefaultToday = V; }
  bool GetCheckOnExit() const { return FCheckOnExit; }
  void SetCheckOnExit(bool V) { FCheckOnExit = V; }
  Char GetBlanksChar() const { return FBlanksChar; }
  void SetBlanksChar(Char V);
  // The weekday the calendar's rows start with.
  TDayOfWeekName GetStartOfWeek() const { return FStartOfWeek; }
  void SetStartOfWeek(TDayOfWeekName V);
  // The format dates are shown and read in, and the mask that goes with it.
  String GetDateFormat() const { return FDateFormat; }
  String GetDateMask() const { return FDateMask; }
  // Raises EConvertError when the text is neither blank nor a date.
  void CheckValidDate();
  // Re-reads the user's date format and the mask from it.
  virtual void UpdateMask();
  // Whether the text holds no digits (the mask's blank text).
  bool IsEmptyText();
  // Weekend days (bit 0 Sunday to bit 6 Saturday; Sunday by default), whose
  // numbers the calendar draws in WeekendColor (clRed).
  Byte GetWeekends() const { return FWeekends; }
  void SetWeekends(Byte V);
  TColor GetWeekendColor() const { return FWeekendColor; }
  void SetWeekendColor(TColor V);
  // The hints of the calendar's arrows: line 0 for the previous month's,
  // line 1 for the next month's (none without a line).
  TStrings* GetCalendarHints() const { return FCalendarHints.get(); }
  void SetCalendarHints(TStrings* V);
  // 0: the calendar drops down; 1: the button (and ClickKey) shows it in a
  // modal dialog titled DialogTitle, whose OK takes the chosen day.
  Integer GetCalendarStyle() const { return FCalendarStyle; }
  void SetCalendarStyle(Integer V);
  String GetDialogTitle() const { return FDialogTitle; }
  void SetDialogTitle(const String& V) { FDialogTitle = V; }
  // How many digits the year shows and is typed with: 0 the default (four),
  // 1 four, 2 two (read back by the century window). Other values raise
  // ERangeError.
  Integer GetYearDigits() const { return FYearDigits; }
  void SetYearDigits(Integer V);
  // The page colour of the calendar, dropped down or in its dialog
  // (clMenu by default).
  TColor GetPopupColor() const { return FPopupColor; }
  void SetPopupColor(TColor V);
  void PopupDropDown(bool DisableEdit) override;
  TKxAcceptDateEvent OnAcceptDate;

 protected:
  virtual void ApplyDate(TDateTime Value);
  virtual void UpdateFormat();
  virtual void UpdatePopup();
  bool AcceptPopup(Variant& Value) override;
  void AcceptValue(const Variant& Value) override;
  Variant GetPopupValue() override;
  void SetPopupValue(const Variant& Value) override;
  void DoExit() override;
  TDateTime Clamp(TDateTime Value) const;

  TDateTime FMinDate;
  TDateTime FMaxDate;
  bool FDateAutoBetween = true;
  bool FDefaultToday = false;
  bool FCheckOnExit = false;
  Char FBlanksChar = ' ';
  TDayOfWeekName FStartOfWeek = Mon;
  String FDateFormat;
  String FDateMask;
  Byte FWeekends = 1;
  TColor FWeekendColor = clRed;
  std::unique_ptr<TStringList> FCalendarHints;
  Integer FCalendarStyle = 0;
  String FDialogTitle;
  Integer FYearDigits = 0;
  TColor FPopupColor = clMenu;
  // Runs the dialog-style calendar.
  void ShowCalendarDialog();
};

class TKxDateEdit : public TKxCustomDateEdit {
  VCL_DECLARE_CLASS(TKxDateEdit, TKxCustomDateEdit)
 public:
  using TKxCustomDateEdit::TKxCustomDateEdit;
};

}  // namespace kx
