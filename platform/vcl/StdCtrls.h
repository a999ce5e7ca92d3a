// Standard controls: labels, edits, memos, buttons, check boxes, radio
// buttons, group boxes, list boxes and combo boxes, and the extra controls
// that go with them (panels, radio groups, bevels, shapes, paint boxes,
// images).
//
// Every control here draws itself in a plain classic look and handles its
// own keyboard and mouse input. Changes reach the parent as the OS controls
// send them (WM_COMMAND with BN_CLICKED, EN_CHANGE, LBN_SELCHANGE,
// CBN_SELCHANGE ...), which the parent reflects back as CN_COMMAND; the
// control turns that into its event (OnClick, OnChange). A control without
// a window handle fires the event directly.
#pragma once

#include <vector>

#include "vcl/Forms.h"

namespace vcl {

// Notification codes of the standard controls (WM_COMMAND's high word).
constexpr Integer BN_PUSHED = 2;
constexpr Integer BN_UNPUSHED = 3;
constexpr Integer EN_SETFOCUS = 0x0100;
constexpr Integer EN_KILLFOCUS = 0x0200;
constexpr Integer EN_UPDATE = 0x0400;
constexpr Integer EN_MAXTEXT = 0x0501;
constexpr Integer LBN_SELCHANGE = 1;
constexpr Integer LBN_DBLCLK = 2;
constexpr Integer CBN_DBLCLK = 2;
constexpr Integer CBN_EDITCHANGE = 5;
constexpr Integer CBN_DROPDOWN = 7;
constexpr Integer CBN_CLOSEUP = 8;
constexpr Integer CBN_SELENDOK = 9;

enum TTextLayout { tlTop, tlCenter, tlBottom };
VCL_DECLARE_ENUM(TTextLayout)
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
VCL_DECLARE_ENUM(TEditCharCase)
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
VCL_DECLARE_ENUM(TScrollStyle)
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
VCL_DECLARE_ENUM(TCheckBoxState)
enum TLeftRight { taLeftJustifyLR, taRightJustifyLR };
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };
VCL_DECLARE_ENUM(TListBoxStyle)
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
VCL_DECLARE_ENUM(TComboBoxStyle)
enum TOwnerDrawStateItem {
  odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive, odNoAccel,
  odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit
};
using TOwnerDrawState = Set<TOwnerDrawStateItem>;
enum TPanelBevel { pbNone, pbLowered, pbRaised };
enum TBevelStyle { bsLowered, bsRaised };
VCL_DECLARE_ENUM(TBevelStyle)
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
VCL_DECLARE_ENUM(TBevelShape)
enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
VCL_DECLARE_ENUM(TShapeType)

using TDrawItemEvent = TEvent<void(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = TEvent<void(TWinControl* Control, Integer Index, Integer& Height)>;

// Draws the classic 3D frame: TopLeft colour on the top and left edges,
// BottomRight on the others; shrinks Rect by Width.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, Integer Width);

// ---------------------------------------------------------------------------
// Labels
// ---------------------------------------------------------------------------
class TCustomLabel : public TGraphicControl {
  VCL_DECLARE_CLASS(TCustomLabel, TGraphicControl)
 public:
  explicit TCustomLabel(TComponent* AOwner);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TTextLayout GetLayout() const { return FLayout; }
  void SetLayout(TTextLayout V);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);
  bool GetTransparent() const { return !ControlStyle.Contains(csOpaque); }
  void SetTransparent(bool V);
  bool GetShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool V);
  // The control that gets the focus when the label's accelerator is typed.
  TWinControl* GetFocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* V);
  void SetAutoSize(bool V) override;
  TNotifyEvent OnMouseEnterLabel;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar, TMessage)
  VCL_END_MESSAGE_MAP(TGraphicControl)

 protected:
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  virtual void AdjustBounds();
  // Draws (or with DT_CALCRECT measures) the caption.
  virtual void DoDrawText(TRect& Rect, Cardinal Flags);
  virtual String GetLabelText();
  void CMTextChanged(TMessage& M);
  void CMFontChanged(TMessage& M);
  void CMDialogChar(TMessage& M);
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
  VCL_DECLARE_CLASS(TLabel, TCustomLabel)
 public:
  using TCustomLabel::TCustomLabel;
};

// ---------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------
class TCustomEdit : public TCustomControl {
  VCL_DECLARE_CLASS(TCustomEdit, TCustomControl)
 public:
  explicit TCustomEdit(TComponent* AOwner);
  void Clear();
  void ClearSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  void ClearUndo() { FUndoText.clear(); FCanUndo = false; }
  bool CanUndo() const { return FCanUndo; }
  void SelectAll();
  Integer GetSelTextBuf(char* Buffer, Integer BufSize);
  void SetSelTextBuf(const char* Buffer) { SetSelText(Buffer ? Buffer : ""); }

  // Byte offsets into the UTF-8 text.
  Integer GetSelStart() const { return FSelStart; }
  void SetSelStart(Integer V);
  Integer GetSelLength() const { return FSelLength; }
  void SetSelLength(Integer V);
  String GetSelText();
  // Replaces the selection (as typing does: MaxLength and CharCase apply).
  void SetSelText(const String& V);
  Integer SelStart() const { return FSelStart; }
  Integer SelLength() const { return FSelLength; }
  String SelText() { return GetSelText(); }
  Integer GetMaxLength() const { return FMaxLength; }
  void SetMaxLength(Integer V);
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V);
  Char GetPasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(Char V);
  TEditCharCase GetCharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase V);
  bool GetModified() const { return FModified; }
  void SetModified(bool V) { FModified = V; }
  bool Modified() const { return FModified; }
  bool GetAutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool V) { FAutoSelect = V; }
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool V);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  TNotifyEvent OnChange;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CN_COMMAND, CNCommand, TWMCommand)
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_ENTER, CMEnter, TMessage)
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMSetFocus, TWMSetFocus)
    VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMKillFocus, TWMKillFocus)
    VCL_MESSAGE_HANDLER(WM_CUT, WMCut, TMessage)
    VCL_MESSAGE_HANDLER(WM_COPY, WMCopy, TMessage)
    VCL_MESSAGE_HANDLER(WM_PASTE, WMPaste, TMessage)
    VCL_MESSAGE_HANDLER(WM_CLEAR, WMClear, TMessage)
    VCL_MESSAGE_HANDLER(WM_UNDO, WMUndo, TMessage)
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

  // The height AutoSize gives a single-line edit: the font's text height
  // and 8 pixels with a border (4 without).
  Integer AutoHeight();

 protected:
  void CreateParams(TCreateParams& Params) override;
  // A single-line edit with AutoSize keeps AutoHeight whatever height it is
  // given; a multi-line one keeps any height.
  bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;
  void Loaded() override;
  void CMFontChanged(TMessage& M);
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  // What a key does in the edit once OnKeyDown has seen it.
  void EditKeyDown(Word& Key, TShiftState Shift);
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  virtual void Change();
  virtual bool MultiLine() const { return false; }
  virtual bool WantReturns() const { return false; }
  virtual bool WantTabs() const { return false; }
  // Whether Key may be typed (mask edits refuse some).
  virtual bool AcceptChar(Char Key) { return true; }
  // Replaces bytes [Start, Start+Len) of the text by S as the user would.
  virtual void ReplaceRange(Integer Start, Integer Len, const String& S);
  void SetSelection(Integer Anchor, Integer Caret);
  Integer CaretPos() const { return FCaretAtStart ? FSelStart : FSelStart + FSelLength; }
  Integer AnchorPos() const { return FCaretAtStart ? FSelStart + FSelLength : FSelStart; }
  String DisplayText();
  // Caret offset of a client point.
  virtual Integer PosFromPoint(Integer X, Integer Y);
  virtual TRect TextArea();
  void NotifyParent(Integer Code);
  void CNCommand(TWMCommand& M);
  void CMTextChanged(TMessage& M);
  void CMEnter(TMessage& M);
  void WMGetDlgCode(TMessage& M);
  void WMSetFocus(TWMSetFocus& M);
  void WMKillFocus(TWMKillFocus& M);
  void WMCut(TMessage& M) { CutToClipboard(); }
  void WMCopy(TMessage& M) { CopyToClipboard(); }
  void WMPaste(TMessage& M) { PasteFromClipboard(); }
  void WMClear(TMessage& M) { ClearSelection(); }
  void WMUndo(TMessage& M) { Undo(); }
  Integer FSelStart = 0, FSelLength = 0;
  bool FCaretAtStart = false;
  Integer FMaxLength = 0;
  bool FReadOnly = false;
  Char FPasswordChar = 0;
  TEditCharCase FCharCase = ecNormal;
  bool FModified = false;
  bool FAutoSelect = true;
  bool FHideSelection = true;
  TBorderStyle FBorderStyle = bsSingle;
  bool FUserEdit = false;
  String FPendingChar;  // the bytes so far of a character typed byte by byte
  String FUndoText;
  bool FCanUndo = false;
  Integer FScrollX = 0;
};

class TEdit : public TCustomEdit {
  VCL_DECLARE_CLASS(TEdit, TCustomEdit)
 public:
  using TCustomEdit::TCustomEdit;
};

class TCustomMemo : public TCustomEdit {
  VCL_DECLARE_CLASS(TCustomMemo, TCustomEdit)
 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  // The text line by line; changing it changes the text.
  TStrings* Lines() const { return FLines.get(); }
  void SetLines(TStrings* V);
  TStrings* GetLines() const { return FLines.get(); }
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle V);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);
  bool GetWantReturns() const { return FWantReturns; }
  void SetWantReturns(bool V) { FWantReturns = V; }
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool V) { FWantTabs = V; }
  // Line and column (bytes) of the caret.
  TPoint CaretPos();

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_VSCROLL, WMVScroll, TWMScroll)
    VCL_MESSAGE_HANDLER(WM_HSCROLL, WMHScroll, TWMScroll)
  VCL_END_MESSAGE_MAP(TCustomEdit)

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  // Inside the window's sunken edge when that edge encloses the bars.
  TRect TextArea() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void WMVScroll(TWMScroll& M);
  void WMHScroll(TWMScroll& M);
  // The wheel scrolls the rows (three a notch), leaving the caret.
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  bool MultiLine() const override { return true; }
  bool WantReturns() const override { return FWantReturns; }
  bool WantTabs() const override { return FWantTabs; }
  Integer PosFromPoint(Integer X, Integer Y) override;
  Integer LineHeight();
  std::unique_ptr<TStrings> FLines;
  TAlignment FAlignment = taLeftJustify;
  TScrollStyle FScrollBars = ssNone;
  bool FWordWrap = true;
  bool FWantReturns = true;
  bool FWantTabs = false;
  Integer FTopLine = 0;  // the first display row shown

 private:
  // A display row: bytes [Start, End) of the text, without its line break.
  // A line is one row, or several where WordWrap breaks it.
  struct TDisplayRow {
    Integer Start, End;
  };
  bool Wraps() const;
  // The rows, made again only when the text, the width or the font changed.
  const std::vector<TDisplayRow>& DisplayRows();
  bool SoftRowEnd(size_t Row) const;  // the row ends where WordWrap broke its line
  size_t RowOfCaret(Integer Caret);
  Integer RowLeft(TCanvas* C, size_t Row, const String& S);
  Integer OffsetAtRowX(size_t Row, Integer X);
  // Moves the memo's own key (Key is one of them) once OnKeyDown saw it.
  void MemoKeyDown(Word& Key, TShiftState Shift);
  // The width of the widest row, for the horizontal scroll bar.
  Integer RowsWidth();
  void SyncScrollBar(Integer Bar, Integer Max, Integer Page, Integer Pos);
  bool WheelRows(Integer By);
  // Whether the window draws the sunken edge (around the bars), not Paint.
  bool WindowEdge();
  std::vector<TDisplayRow> FRows;
  String FRowsText;
  TFontData FRowsFont;
  Integer FRowsWidth = -2;
  Integer FRowsMaxWidth = -1;  // RowsWidth() of the rows made; -1 not measured yet
  // Each unwrapped row's width as last measured, for the text and the font
  // it was measured in: an edit measures again only the rows it changed.
  std::vector<Integer> FRowWidths;
  String FWidthsText;
  TFontData FWidthsFont;
  // The caret the view last followed (-1 after the rows were made again):
  // the scroll bars may take the view away from the caret until it moves.
  Integer FFollowedCaret = -1;
  // The caret offset that shows at the end of the row WordWrap broke there
  // rather than at the start of the next (after End or a click past a row's end).
  Integer FRowEndCaret = -1;
};

class TMemo : public TCustomMemo {
  VCL_DECLARE_CLASS(TMemo, TCustomMemo)
 public:
  using TCustomMemo::TCustomMemo;
};

// ---------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------
class TButtonControl : public TCustomControl {
  VCL_DECLARE_CLASS(TButtonControl, TCustomControl)
 public:
  explicit TButtonControl(TComponent* AOwner);
  // While set, a change of the check state does not call Click.
  bool GetClicksDisabled() const { return FClicksDisabled; }
  void SetClicksDisabled(bool V) { FClicksDisabled = V; }

 protected:
  friend class TCustomRadioGroup;
  // Pressed-state tracking shared by push buttons and check boxes.
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  // The button was pressed and released: clicked through BN_CLICKED.
  void Activate();
  void NotifyParent(Integer Code);
  void DrawCaption(TCanvas* C, TRect R, Cardinal Flags, bool Enabled);
  void DrawFocus(TCanvas* C, TRect R);
  bool FPressed = false;  // held down with the mouse or the space bar
  bool FTracking = false;
  bool FMouseInside = false;
  bool FClicksDisabled = false;
};

class TButton : public TButtonControl {
  VCL_DECLARE_CLASS(TButton, TButtonControl)
 public:
  explicit TButton(TComponent* AOwner);
  // Sets the parent form's ModalResult (when the button has one), then OnClick.
  void Click() override;
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool V);
  bool GetCancel() const { return FCancel; }
  void SetCancel(bool V) { FCancel = V; }
  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult V) { FModalResult = V; }
  TModalResult ModalResult() const { return FModalResult; }
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CN_COMMAND, CNCommand, TWMCommand)
    VCL_MESSAGE_HANDLER(CM_DIALOGKEY, CMDialogKey, TMessage)
    VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar, TMessage)
    VCL_MESSAGE_HANDLER(CM_FOCUSCHANGED, CMFocusChanged, TMessage)
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
  VCL_END_MESSAGE_MAP(TButtonControl)

 protected:
  void Paint() override;
  // Whether this button answers Enter now: the focused button, or the
  // default button while no other button has the focus.
  bool IsActiveDefault();
  void CNCommand(TWMCommand& M);
  void CMDialogKey(TMessage& M);
  void CMDialogChar(TMessage& M);
  void CMFocusChanged(TMessage& M);
  void WMGetDlgCode(TMessage& M);
  void CMTextChanged(TMessage& M) { Invalidate(); }
  bool FDefault = false;
  bool FCancel = false;
  bool FActive = false;
  bool FWordWrap = false;
  TModalResult FModalResult = mrNone;
};

class TCustomCheckBox : public TButtonControl {
  VCL_DECLARE_CLASS(TCustomCheckBox, TButtonControl)
 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  // Unchecked -> checked -> (grayed, when allowed) -> unchecked.
  virtual void Toggle();
  TCheckBoxState GetState() const { return FState; }
  // Fires OnClick when the state changes.
  void SetState(TCheckBoxState V);
  TCheckBoxState State() const { return FState; }
  bool GetChecked() const { return FState == cbChecked; }
  void SetChecked(bool V) { SetState(V ? cbChecked : cbUnchecked); }
  bool Checked() const { return GetChecked(); }
  bool GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool V) { FAllowGrayed = V; }
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CN_COMMAND, CNCommand, TWMCommand)
    VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar, TMessage)
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
  VCL_END_MESSAGE_MAP(TButtonControl)

 protected:
  void Paint() override;
  void CNCommand(TWMCommand& M);
  void CMDialogChar(TMessage& M);
  void CMTextChanged(TMessage& M) { Invalidate(); }
  // Draws the box (or the round mark of radio buttons) and the caption.
  void PaintCheck(bool Radio, bool Checked, bool Grayed);
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
  TAlignment FAlignment = taRightJustify;
  bool FWordWrap = false;
};

class TCheckBox : public TCustomCheckBox {
  VCL_DECLARE_CLASS(TCheckBox, TCustomCheckBox)
 public:
  using TCustomCheckBox::TCustomCheckBox;
};

class TRadioButton : public TButtonControl {
  VCL_DECLARE_CLASS(TRadioButton, TButtonControl)
 public:
  explicit TRadioButton(TComponent* AOwner);
  bool GetChecked() const { return FChecked; }
  // Checking a radio button unchecks the others of its parent and fires OnClick.
  void SetChecked(bool V);
  bool Checked() const { return FChecked; }
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CN_COMMAND, CNCommand, TWMCommand)
    VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar, TMessage)
    VCL_MESSAGE_HANDLER(CM_ENTER, CMEnter, TMessage)
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
  VCL_END_MESSAGE_MAP(TButtonControl)

 protected:
  void Paint() override;
  void CNCommand(TWMCommand& M);
  void CMDialogChar(TMessage& M);
  void CMEnter(TMessage& M);
  void CMTextChanged(TMessage& M) { Invalidate(); }
  void WMGetDlgCode(TMessage& M) { M.Result = DLGC_RADIOBUTTON | DLGC_BUTTON; }
  bool FChecked = false;
  TAlignment FAlignment = taRightJustify;
};

// ---------------------------------------------------------------------------
// Containers
// ---------------------------------------------------------------------------
class TCustomGroupBox : public TCustomControl {
  VCL_DECLARE_CLASS(TCustomGroupBox, TCustomControl)
 public:
  explicit TCustomGroupBox(TComponent* AOwner);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar, TMessage)
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void CMDialogChar(TMessage& M);
  void CMTextChanged(TMessage& M);
};

class TGroupBox : public TCustomGroupBox {
  VCL_DECLARE_CLASS(TGroupBox, TCustomGroupBox)
 public:
  using TCustomGroupBox::TCustomGroupBox;
};

class TCustomPanel : public TCustomControl {
  VCL_DECLARE_CLASS(TCustomPanel, TCustomControl)
 public:
  explicit TCustomPanel(TComponent* AOwner);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TBevelCut GetBevelInner() const { return FInner; }
  void SetBevelInner(TBevelCut V);
  TBevelCut GetBevelOuter() const { return FOuter; }
  void SetBevelOuter(TBevelCut V);
  TBevelWidth GetBevelWidth() const { return FBevelW; }
  void SetBevelWidth(TBevelWidth V);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  bool GetFullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool V) { FFullRepaint = V; }
  bool GetLocked() const { return FLocked; }
  void SetLocked(bool V) { FLocked = V; }
  TTextLayout GetVerticalAlignment() const { return FVertical; }
  void SetVerticalAlignment(TTextLayout V);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void CMTextChanged(TMessage& M) { Invalidate(); }
  TAlignment FAlignment = taCenter;
  TTextLayout FVertical = tlCenter;
  TBevelCut FInner = bvNone, FOuter = bvRaised;
  TBevelWidth FBevelW = 1;
  TBorderStyle FBorderStyle = bsNone;
  bool FFullRepaint = true;
  bool FLocked = false;
};

class TPanel : public TCustomPanel {
  VCL_DECLARE_CLASS(TPanel, TCustomPanel)
 public:
  using TCustomPanel::TCustomPanel;
};

// ---------------------------------------------------------------------------
// List boxes
// ---------------------------------------------------------------------------
class TCustomListBox;

// The items of a list box or combo box: a string list that tells its
// control when it changes.
class TControlItems : public TStringList {
  VCL_DECLARE_CLASS(TControlItems, TStringList)
 public:
  TControlItems() = default;
  std::function<void()> OnItemsChange;

 protected:
  void Changed() override;
};

class TCustomListBox : public TCustomControl {
  VCL_DECLARE_CLASS(TCustomListBox, TCustomControl)
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  TStrings* Items() const { return FItems.get(); }
  TStrings* GetItems() const { return FItems.get(); }
  void SetItems(TStrings* V) { FItems->Assign(V); }
  void Clear() { FItems->Clear(); }
  void ClearSelection();
  void SelectAll();
  void DeleteSelected();
  Integer GetItemIndex() const { return FItemIndex; }
  // -1 clears; an index out of range raises EListError and keeps the selection.
  void SetItemIndex(Integer V);
  Integer ItemIndex() const { return FItemIndex; }
  Integer Count() const { return FItems->Count(); }
  bool GetSelected(Integer Index) const;
  void SetSelected(Integer Index, bool V);
  Integer SelCount() const;
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool V);
  bool GetExtendedSelect() const { return FExtendedSelect; }
  void SetExtendedSelect(bool V) { FExtendedSelect = V; }
  Integer GetTopIndex() const { return FTopIndex; }
  void SetTopIndex(Integer V);
  Integer GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(Integer V);
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool V);
  TListBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TListBoxStyle V);
  bool GetIntegralHeight() const { return FIntegralHeight; }
  void SetIntegralHeight(bool V) { FIntegralHeight = V; }
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  // The item at a client point (-1 when none, or the nearest with Existing false).
  Integer ItemAtPos(const TPoint& Pos, bool Existing);
  TRect ItemRect(Integer Index);
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CN_COMMAND, CNCommand, TWMCommand)
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(WM_VSCROLL, WMVScroll, TWMScroll)
    VCL_MESSAGE_HANDLER(CM_MOUSEWHEEL, CMMouseWheel, TCMMouseWheel)
    VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMFocus, TMessage)
    VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMFocus, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Resize() override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  virtual void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(Integer Index, Integer& Height);
  virtual void ItemsChanged();
  // Selects Index as the user would (moving the focus item, notifying).
  void UserSelect(Integer Index, TShiftState Shift);
  void NotifyParent(Integer Code);
  Integer VisibleRows();
  void UpdateScrollBar();
  void MakeVisible(Integer Index);
  void CNCommand(TWMCommand& M);
  void WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void WMVScroll(TWMScroll& M);
  void CMMouseWheel(TCMMouseWheel& M);
  void WMFocus(TMessage& M);
  std::unique_ptr<TControlItems> FItems;
  std::vector<bool> FSelection;
  Integer FItemIndex = -1;
  Integer FAnchor = -1;
  Integer FTopIndex = 0;
  Integer FItemHeight = 16;
  bool FMultiSelect = false;
  bool FExtendedSelect = true;
  bool FSorted = false;
  bool FIntegralHeight = false;
  TListBoxStyle FStyle = lbStandard;
  TBorderStyle FBorderStyle = bsSingle;
  bool FMouseSelecting = false;
};

class TListBox : public TCustomListBox {
  VCL_DECLARE_CLASS(TListBox, TCustomListBox)
 public:
  using TCustomListBox::TCustomListBox;
};

// ---------------------------------------------------------------------------
// Combo boxes
// ---------------------------------------------------------------------------
// The list a control drops down: a top-most popup window, hidden until
// shown, that never takes the activation (or the focus) from the form.
class TPopupListWindow : public TCustomControl {
 public:
  TPopupListWindow();
  void WndProc(TMessage& M) override;

 protected:
  void CreateParams(TCreateParams& P) override;
};

class TComboListWindow;

class TCustomComboBox : public TCustomEdit {
  VCL_DECLARE_CLASS(TCustomComboBox, TCustomEdit)
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  TStrings* Items() const { return FItems.get(); }
  TStrings* GetItems() const { return FItems.get(); }
  void SetItems(TStrings* V) { FItems->Assign(V); }
  void Clear();
  Integer GetItemIndex() const { return FItemIndex; }
  // Shows the item's text; -1 clears. Out of range raises EListError.
  void SetItemIndex(Integer V);
  Integer ItemIndex() const { return FItemIndex; }
  TComboBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TComboBoxStyle V);
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool V);
  Integer GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer V) { FDropDownCount = V; }
  Integer GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(Integer V) { FItemHeight = V; }
  bool GetDroppedDown() const;
  void SetDroppedDown(bool V);
  bool DroppedDown() const { return GetDroppedDown(); }
  // Screen rectangle of the open list, and of one of its items.
  TRect DropDownRect() const;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CN_COMMAND, CNCommand, TWMCommand)
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(CM_CANCELMODE, CMCancelMode, TMessage)
    VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMKillFocus, TWMKillFocus)
  VCL_END_MESSAGE_MAP(TCustomEdit)

 protected:
  friend class TComboListWindow;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Change() override;
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  virtual void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State);
  bool AcceptChar(Char Key) override { return FStyle != csDropDownList; }
  Integer PosFromPoint(Integer X, Integer Y) override;
  // A streamed index waits here for the items that follow it.
  void Loaded() override;
  void ItemsChanged();
  // Chooses an item as the user does: text, OnChange, OnSelect.
  void UserSelect(Integer Index);
  TRect ButtonRect();
  void CNCommand(TWMCommand& M);
  void WMGetDlgCode(TMessage& M);
  void CMCancelMode(TMessage& M);
  void WMKillFocus(TWMKillFocus& M);
  std::unique_ptr<TControlItems> FItems;
  Integer FItemIndex = -1;
  TComboBoxStyle FStyle = csDropDown;
  bool FSorted = false;
  Integer FDropDownCount = 8;
  Integer FItemHeight = 16;
  std::unique_ptr<TComboListWindow> FList;
  bool FDropped = false;
  bool FSettingItem = false;
  Integer FLoadedItemIndex = -2;
};

class TComboBox : public TCustomComboBox {
  VCL_DECLARE_CLASS(TComboBox, TCustomComboBox)
 public:
  using TCustomComboBox::TCustomComboBox;
};

// ---------------------------------------------------------------------------
// Radio groups
// ---------------------------------------------------------------------------
class TCustomRadioGroup : public TCustomGroupBox {
  VCL_DECLARE_CLASS(TCustomRadioGroup, TCustomGroupBox)
 public:
  explicit TCustomRadioGroup(TComponent* AOwner);
  ~TCustomRadioGroup() override;
  // One radio button per line.
  TStrings* Items() const { return FItems.get(); }
  TStrings* GetItems() const { return FItems.get(); }
  void SetItems(TStrings* V) { FItems->Assign(V); }
  Integer GetItemIndex() const { return FItemIndex; }
  // Checks that button (-1: none) and fires OnClick; out of range raises EListError.
  void SetItemIndex(Integer V);
  Integer ItemIndex() const { return FItemIndex; }
  Integer GetColumns() const { return FColumns; }
  // 1..16; other values raise EInvalidOperation.
  void SetColumns(Integer V);
  TRadioButton* Buttons(Integer Index) const { return FButtons.at(size_t(Index)); }
  void FlipChildren(bool AllLevels) {}

 protected:
  void Loaded() override;
  void Resize() override;
  virtual bool CanModify() { return true; }
  void UpdateButtons();
  void ArrangeButtons();
  void ButtonClick(TObject* Sender);
  // Checks the button of ItemIndex again (none: unchecks Clicked).
  void RestoreCheck(TRadioButton* Clicked);
  std::unique_ptr<TControlItems> FItems;
  std::vector<TRadioButton*> FButtons;
  Integer FItemIndex = -1;
  Integer FColumns = 1;
  bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
  VCL_DECLARE_CLASS(TRadioGroup, TCustomRadioGroup)
 public:
  using TCustomRadioGroup::TCustomRadioGroup;
};

// ---------------------------------------------------------------------------
// Graphic extras
// ---------------------------------------------------------------------------
class TBevel : public TGraphicControl {
  VCL_DECLARE_CLASS(TBevel, TGraphicControl)
 public:
  explicit TBevel(TComponent* AOwner);
  TBevelShape GetShape() const { return FShape; }
  void SetShape(TBevelShape V);
  TBevelStyle GetStyle() const { return FStyle; }
  void SetStyle(TBevelStyle V);

 protected:
  void Paint() override;
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

class TShape : public TGraphicControl {
  VCL_DECLARE_CLASS(TShape, TGraphicControl)
 public:
  explicit TShape(TComponent* AOwner);
  ~TShape() override;
  TShapeType GetShape() const { return FShape; }
  void SetShape(TShapeType V);
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* V) { FPen->Assign(V); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* V) { FBrush->Assign(V); }
  TPen* Pen() const { return FPen.get(); }
  TBrush* Brush() const { return FBrush.get(); }

 protected:
  void Paint() override;
  void StyleChanged(TObject* Sender) { Invalidate(); }
  TShapeType FShape = stRectangle;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
};

class TPaintBox : public TGraphicControl {
  VCL_DECLARE_CLASS(TPaintBox, TGraphicControl)
 public:
  explicit TPaintBox(TComponent* AOwner);
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
};

class TImage : public TGraphicControl {
  VCL_DECLARE_CLASS(TImage, TGraphicControl)
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* GetPicture() const { return FPicture.get(); }
  void SetPicture(TPicture* V) { FPicture->Assign(V); }
  TPicture* Picture() const { return FPicture.get(); }
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool V);
  bool GetCenter() const { return FCenter; }
  void SetCenter(bool V);
  bool GetProportional() const { return FProportional; }
  void SetProportional(bool V);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V);
  // Kept for the framework's callers: pictures here are drawn whole.
  bool GetIncrementalDisplay() const { return FIncrementalDisplay; }
  void SetIncrementalDisplay(bool V) { FIncrementalDisplay = V; }
  // The rectangle the picture is drawn into.
  TRect DestRect();

 protected:
  void Paint() override;
  bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;
  void PictureChanged(TObject* Sender);
  std::unique_ptr<TPicture> FPicture;
  bool FStretch = false, FCenter = false, FProportional = false, FTransparent = false;
  bool FIncrementalDisplay = false;
};

// ---------------------------------------------------------------------------
// Static text
// ---------------------------------------------------------------------------
enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };
VCL_DECLARE_ENUM(TStaticBorderStyle)

// A label with a window of its own: text on the control's colour, with an
// optional border, sized to its text with AutoSize. Typing its accelerator
// focuses FocusControl.
class TCustomStaticText : public TCustomControl {
  VCL_DECLARE_CLASS(TCustomStaticText, TCustomControl)
 public:
  explicit TCustomStaticText(TComponent* AOwner);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TStaticBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TStaticBorderStyle V);
  TWinControl* GetFocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* V);
  bool GetShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool V);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V);
  void SetAutoSize(bool V) override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  void Paint() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Sizes the control to its text (and border) when AutoSize is on.
  virtual void AdjustBounds();
  Integer BorderSize() const { return FBorderStyle == sbsNone ? 0 : 1; }
  void CMTextChanged(TMessage& M);
  void CMFontChanged(TMessage& M);
  void CMDialogChar(TMessage& M);
  TAlignment FAlignment = taLeftJustify;
  TStaticBorderStyle FBorderStyle = sbsNone;
  TWinControl* FFocusControl = nullptr;
  bool FShowAccelChar = true;
  bool FTransparent = false;
};

class TStaticText : public TCustomStaticText {
  VCL_DECLARE_CLASS(TStaticText, TCustomStaticText)
 public:
  using TCustomStaticText::TCustomStaticText;
};

// ---------------------------------------------------------------------------
// Scroll bars
// ---------------------------------------------------------------------------
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
VCL_DECLARE_ENUM(TScrollCode)
using TScrollEvent = TEvent<void(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos)>;

// A stand-alone scroll bar: arrows, track and thumb. Clicking the arrows
// scrolls by SmallChange, the track by LargeChange, dragging the thumb
// tracks; arrow keys, Page Up/Down, Home and End work while focused. Each
// step fires OnScroll (which may change the new position), then OnChange
// when Position changed; a scroll ends with scEndScroll.
class TScrollBar : public TCustomControl {
  VCL_DECLARE_CLASS(TScrollBar, TCustomControl)
 public:
  explicit TScrollBar(TComponent* AOwner);
  TScrollBarKind GetKind() const { return FKind; }
  void SetKind(TScrollBarKind V);
  Integer GetMin() const { return FMin; }
  void SetMin(Integer V) { SetParams(FPosition, V, FMax); }
  Integer GetMax() const { return FMax; }
  void SetMax(Integer V) { SetParams(FPosition, FMin, V); }
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer V) { SetParams(V, FMin, FMax); }
  Integer Position() const { return FPosition; }
  Integer GetPageSize() const { return FPageSize; }
  // 0 .. Max - Min + 1; EInvalidOperation otherwise.
  void SetPageSize(Integer V);
  Integer GetSmallChange() const { return FSmallChange; }
  void SetSmallChange(Integer V) { FSmallChange = V; }
  Integer GetLargeChange() const { return FLargeChange; }
  void SetLargeChange(Integer V) { FLargeChange = V; }
  // Max below Min (or below PageSize) raises EInvalidOperation and keeps
  // the values; the position is brought into the range.
  void SetParams(Integer APosition, Integer AMin, Integer AMax);
  // The largest position the thumb can reach (Max less a page).
  Integer MaxPosition() const;
  // Parts of the bar, in client coordinates.
  TRect ArrowRect(bool Second);
  TRect ThumbRect();
  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(CN_HSCROLL, CNScroll, TWMScroll)
    VCL_MESSAGE_HANDLER(CN_VSCROLL, CNScroll, TWMScroll)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  virtual void Change();
  virtual void Scroll(TScrollCode ScrollCode, Integer& ScrollPos);
  // Runs one scroll step as the OS's notification would.
  void DoScroll(TScrollCode Code, Integer TrackPos = 0);
  // Position a thumb at this offset along the track stands for.
  Integer PosFromThumb(Integer Offset);
  Integer TrackLength();
  Integer ArrowSize();
  void WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS; }
  void CNScroll(TWMScroll& M);
  TScrollBarKind FKind = sbHorizontal;
  Integer FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0;
  Integer FSmallChange = 1, FLargeChange = 1;
  // Mouse tracking: which part was pressed (0 none, 1/2 arrows, 3/4 track
  // before/after the thumb, 5 thumb).
  Integer FHit = 0;
  Integer FThumbGrab = 0;
  Integer FTrackPos = 0;
};

}  // namespace vcl
