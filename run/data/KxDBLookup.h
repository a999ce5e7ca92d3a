// Lookup controls: a list box, a drawn combo box and an edit with a drop-down
// list, showing the records of a lookup dataset. The list and the combo write
// the key of the chosen record into a field of a data dataset; the edit tells
// it. Keys travel as text; EmptyValue stands for "no record".
#pragma once

#include <memory>
#include <vector>

#include "KxDBUtils.h"
#include "KxExControls.h"
#include "KxToolEdit.h"
#include "db/DB.h"
#include "Graphics.h"
#include "vcl/Forms.h"

namespace kx {
using namespace vcl;

enum TLookupListStyle { lsFixed, lsDelimited };
VCL_DECLARE_ENUM(TLookupListStyle)
enum TDropDownAlign { daLeft, daRight, daCenter };
VCL_DECLARE_ENUM(TDropDownAlign)

using TGetImageEvent = TEvent<void(TObject* Sender, bool IsEmpty, TGraphic*& Graphic, Integer& TextMargin)>;

class TKxLookupControl;

// Enters or leaves lookup mode for a data field: in lookup mode the key goes
// to the data dataset's key field of the lookup field and the list reads the
// lookup field's own dataset through LookupSource. LookupMode is updated
// before the list is attached, so the list is built for the new mode.
void ApplyLookupMode(TField* DataField, bool& LookupMode, TField*& MasterField, TDataSource* LookupSource,
                     TDataLink* ListLink, String& KeyFieldName);
// Where a drop-down of Width x Height opens for Combo (screen): below it,
// above it when below would leave the work area, aligned by Align, and kept
// inside the work area.
TPoint DropDownOrigin(TControl* Combo, Integer Width, Integer Height, TDropDownAlign Align);
// Refuses a change of the list side's key field or source: in lookup mode
// the lookup field defines them, and a fixed data source keeps them.
void CheckListSideChangeable(bool LookupMode, TDataLink* DataLink);
// Points ListLink at Source; when the new set-up is refused the old source
// stays linked and the error propagates.
void SetListLinkSource(TDataLink* ListLink, TDataSource* Source);
// Stores a property the list is built from and rebuilds the list with
// Rebuild; a value the lookup dataset cannot serve is refused, the old one
// and the old list staying. Returns whether the value changed.
template <class F>
bool ChangeListSetting(String& Prop, const String& V, F Rebuild) {
  if (V == Prop) return false;
  String Old = Prop;
  Prop = V;
  try {
    Rebuild();
  } catch (...) {
    Prop = Old;
    Rebuild();
    throw;
  }
  return true;
}

// The drop-down button of the lookup combos: raised (sunken while Pressed),
// with a dark arrow when the combo can open, a grey one otherwise.
void PaintLookupButton(TCanvas* C, const TRect& R, bool Pressed, bool Active);

// The data side: where the key is read from and written to.
class TKxDataSourceLink : public TDataLink {
  VCL_DECLARE_CLASS(TKxDataSourceLink, TDataLink)
 public:
  TKxLookupControl* FDataControl = nullptr;

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void FocusControl(TFieldRef Field) override;
};

// The list side: the lookup dataset whose records are shown.
class TLookupSourceLink : public TDataLink {
  VCL_DECLARE_CLASS(TLookupSourceLink, TDataLink)
 public:
  TKxLookupControl* FDataControl = nullptr;

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void DataSetChanged() override;
};

class TKxLookupControl : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxLookupControl, TKxExCustomControl)
 public:
  explicit TKxLookupControl(TComponent* AOwner);
  ~TKxLookupControl() override;

  // --- Key and display values ---
  bool ValueIsEmpty(const String& S) const { return S == FEmptyValue; }
  String GetValue() const { return FValue; }
  virtual void SetValue(const String& S);
  String GetDisplayValue() const { return FDisplayValue; }
  void SetDisplayValue(const String& S);
  Variant GetKeyValue() const;
  void SetKeyValue(const Variant& V);
  void ClearValue() { SetValueKey(FEmptyValue); }
  // Takes S as the key without writing it anywhere.
  void SetValueKey(const String& S);
  bool CanModify();
  TField* Field() const { return FDataField; }
  bool ListActive() const { return FListActive; }
  bool LookupMode() const { return FLookupMode; }
  String SearchTextNow() const { return FSearchText; }
  // Fields of the lookup dataset shown per record, in LookupDisplay order.
  const std::vector<TField*>& ListFields() const { return FListFields; }
  TField* DisplayField() const { return FDisplayField; }
  TField* KeyField() const { return FKeyField; }

  // --- Properties ---
  TDataSource* GetDataSource() const;
  void SetDataSource(TDataSource* V);
  String GetDataField() const { return FDataFieldName; }
  void SetDataField(const String& V);
  TDataSource* GetLookupSource() const;
  void SetLookupSource(TDataSource* V);
  String GetLookupField() const;
  void SetLookupField(const String& V);
  String GetLookupDisplay() const { return FLookupDisplay; }
  void SetLookupDisplay(const String& V);
  Integer GetLookupDisplayIndex() const { return FDisplayIndex; }
  void SetLookupDisplayIndex(Integer V);
  String GetLookupFormat() const { return FLookupFormat; }
  void SetLookupFormat(const String& V);
  TLookupListStyle GetListStyle() const { return FListStyle; }
  virtual void SetListStyle(TLookupListStyle V);
  Char GetFieldsDelimiter() const { return FFieldsDelimiter; }
  virtual void SetFieldsDelimiter(Char V);
  String GetEmptyValue() const { return FEmptyValue; }
  void SetEmptyValue(const String& V);
  bool GetEmptyStrIsNull() const { return FEmptyStrIsNull; }
  void SetEmptyStrIsNull(bool V);
  String GetDisplayEmpty() const { return FDisplayEmpty; }
  void SetDisplayEmpty(const String& V);
  TColor GetEmptyItemColor() const { return FEmptyItemColor; }
  void SetEmptyItemColor(TColor V);
  bool GetIgnoreCase() const { return FIgnoreCase; }
  void SetIgnoreCase(bool V) { FIgnoreCase = V; }
  bool GetIndexSwitch() const { return FIndexSwitch; }
  void SetIndexSwitch(bool V) { FIndexSwitch = V; }
  Integer GetItemHeight() const { return GetTextHeight(); }
  void SetItemHeight(Integer V);
  bool IsItemHeightStored() const { return FItemHeight > DefaultTextHeight(); }
  bool IsEmptyValueStored() const { return !FEmptyValue.empty(); }
  virtual bool GetReadOnly() const;
  virtual void SetReadOnly(bool V);
  bool GetUseRecordCount() const { return FUseRecordCount; }
  void SetUseRecordCount(bool V);

  TGetImageEvent OnGetImage;
  TNotifyEvent OnChange;

  // --- Searching and formatting ---
  bool Locate(TField* SearchField, const String& S, bool Exact);
  bool LocateKey();
  bool LocateDisplay();
  bool SearchText(String& S);
  void ProcessSearchKey(Char Key);
  String DoFormatLine();
  Integer GetWindowWidth();
  Integer DefaultTextHeight() const;
  Integer GetTextHeight() const;
  Integer GetBorderSize();
  virtual TGraphic* GetPicture(bool Current, bool Empty, Integer& TextMargin);
  void DrawPicture(TCanvas* Canvas, const TRect& Rect, TGraphic* Graphic);
  // Clears the incremental search (also the shared time-out stays as is).
  void ClearSearchText() {
    FSearchText.clear();
    FTypedBytes.clear();
  }

  // Callbacks of the links.
  void DataLinkActiveChanged();
  void CheckDataLinkActiveChanged();
  void DataLinkRecordChanged(TField* AField);
  virtual void ListLinkActiveChanged();
  virtual void ListLinkDataChanged() {}
  bool FocusDataField();

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  virtual void KeyValueChanged() {}
  virtual void DisplayValueChanged() {}
  virtual void UpdateDisplayEmpty(const String& NewText) { (void)NewText; }
  virtual void ResetField();
  virtual void Change();
  void UpdateDisplayValue();
  void UpdateKeyValue();
  void SelectKeyValue(const String& S);
  void SetFieldValue(TField* AField, const String& S);
  void CheckNotCircular();
  void ChangeListProperty(String& Prop, const String& V);
  void CheckNotLookup();
  void FocusSet(HWND PreviousWindow) override;
  void FocusKilled(HWND NextWindow) override;
  void GetDlgCode(TDlgCodes& Code) override;
  bool Reading() const { return ComponentState().Contains(csReading) || ComponentState().Contains(csLoading); }
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  // Re-applies the height after a change of the row height.
  virtual void RowHeightChanged() {}
  TDataSet* ListDataSet() const { return FLookupLink->GetDataSet(); }

  std::unique_ptr<TKxDataSourceLink> FDataLink;
  std::unique_ptr<TLookupSourceLink> FLookupLink;
  // Every search of the list goes through it (see CreateLocate).
  std::unique_ptr<TKxLocateObject> FLocate;
  TDataSource* FLookupSource = nullptr;  // the lookup field's dataset, in lookup mode
  std::vector<TField*> FListFields;
  TField* FDataField = nullptr;
  TField* FMasterField = nullptr;
  TField* FKeyField = nullptr;
  TField* FDisplayField = nullptr;
  String FDataFieldName;
  String FLookupFieldName;
  String FLookupDisplay;
  Integer FDisplayIndex = 0;
  String FLookupFormat;
  TLookupListStyle FListStyle = lsFixed;
  Char FFieldsDelimiter = ',';
  String FValue;
  String FDisplayValue;
  String FSearchText;
  String FTypedBytes;  // the first bytes of a character being typed
  String FEmptyValue;
  bool FEmptyStrIsNull = true;
  String FDisplayEmpty;
  TColor FEmptyItemColor = clWindow;
  bool FIgnoreCase = true;
  bool FIndexSwitch = true;
  Integer FItemHeight = 0;
  bool FUseRecordCount = false;
  bool FListActive = false;
  bool FLookupMode = false;
  bool FFocused = false;
  bool FPopup = false;
};

// A list of lookup records with an optional empty row on top.
class TKxDBLookupList : public TKxLookupControl {
  VCL_DECLARE_CLASS(TKxDBLookupList, TKxLookupControl)
 public:
  explicit TKxDBLookupList(TComponent* AOwner);
  ~TKxDBLookupList() override;

  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void SetRowCount(Integer N);
  Integer GetRowCount() const { return FRowCount; }
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  // Records buffered (or all of them with UseRecordCount).
  Integer RecordCount() const { return FRecordCount; }
  Integer ActiveRecordIndex() const { return FRecordIndex; }
  bool EmptyRowVisible() const { return !FDisplayEmpty.empty(); }
  bool KeySelected() const { return FKeySelected; }
  // Wheel steps as the control takes them (the result is whether it moved).
  bool WheelDown(TShiftState Shift);
  bool WheelUp(TShiftState Shift);

  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void WndProc(TMessage& M) override;

 protected:
  virtual void DrawItemText(TCanvas* ACanvas, const TRect& Rect, bool IsEmptyRow, bool Selected);
  void ListLinkActiveChanged() override;
  void ListLinkDataChanged() override;
  void KeyValueChanged() override;
  void DisplayValueChanged() override;
  void UpdateDisplayEmpty(const String& NewText) override;
  void RowHeightChanged() override;
  void CreateParams(TCreateParams& Params) override;
  void Loaded() override;
  void Paint() override;
  void FontChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void ListDataChanged();
  void SelectCurrent();
  void SelectItemAt(Integer X, Integer Y);
  void StopTracking();
  void TimerScroll();
  void UpdateScrollBar();
  void UpdateBufferCount(Integer Rows);
  void ReapplyHeight();
  void Scroll(Integer Code, Integer Pos);
  Integer VisibleRecords() const { return FRowCount - (EmptyRowVisible() ? 1 : 0); }

  TBorderStyle FBorderStyle = bsSingle;
  Integer FRowCount = 0;
  Integer FRecordIndex = 0;
  Integer FRecordCount = 0;
  bool FKeySelected = false;
  bool FSelectEmpty = false;
  bool FLockPosition = false;
  bool FTracking = false;
  bool FTimerActive = false;
  Integer FMousePos = 0;
  Integer FScrollMin = 0, FScrollMax = 0, FScrollPos = 0;
};

class TKxDBLookupCombo;

// The combo's drop-down: the list as a borderless tool window that never
// takes the activation.
class TKxPopupDataList : public TKxDBLookupList {
  VCL_DECLARE_CLASS(TKxPopupDataList, TKxDBLookupList)
 public:
  explicit TKxPopupDataList(TComponent* AOwner);
  TKxDBLookupCombo* Combo() const { return FCombo; }
  void ShowAt(const TPoint& Origin);
  void HidePopup();
  bool IsShowing() const { return FShown; }
  void WndProc(TMessage& M) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  TKxDBLookupCombo* FCombo = nullptr;
  bool FShown = false;
};

// A drawn combo box whose drop-down is a lookup list.
class TKxDBLookupCombo : public TKxLookupControl {
  VCL_DECLARE_CLASS(TKxDBLookupCombo, TKxLookupControl)
 public:
  explicit TKxDBLookupCombo(TComponent* AOwner);
  ~TKxDBLookupCombo() override;

  virtual void DropDown();
  virtual void CloseUp(bool Accept);
  bool ListVisible() const { return FListVisible; }
  TKxPopupDataList* PopupList() const { return FDataList; }
  Integer GetMinHeight() { return DefaultTextHeight() + GetBorderSize() + 3; }
  Integer ButtonWidth() const { return FButtonWidth; }
  String GetShownText() const { return FText; }
  String GetDisplayValues(Integer Index) const;

  TDropDownAlign GetDropDownAlign() const { return FDropDownAlign; }
  void SetDropDownAlign(TDropDownAlign V) { FDropDownAlign = V; }
  Integer GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer V) { FDropDownCount = V; }
  Integer GetDropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(Integer V) { FDropDownWidth = V; }
  bool GetEscapeClear() const { return FEscapeClear; }
  void SetEscapeClear(bool V) { FEscapeClear = V; }
  bool GetDisplayAllFields() const { return FDisplayAllFields && !FLookupMode; }
  void SetDisplayAllFields(bool V);
  void SetListStyle(TLookupListStyle V) override;
  void SetFieldsDelimiter(Char V) override;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  TGraphic* GetPicture(bool Current, bool Empty, Integer& TextMargin) override;

  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void WndProc(TMessage& M) override;
  void Click() override;

 protected:
  void KeyValueChanged() override;
  void DisplayValueChanged() override;
  void ListLinkActiveChanged() override;
  void ListLinkDataChanged() override;
  void UpdateDisplayEmpty(const String& NewText) override;
  void ResetField() override;
  void RowHeightChanged() override;
  void FocusKilled(HWND NextWindow) override;
  void GetDlgCode(TDlgCodes& Code) override;
  void FontChanged() override;
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void ListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  bool WheelStep(bool Down, TShiftState Shift);
  void StepRecord(bool Down);
  void UpdateFieldText();
  void UpdateCurrentImage();
  void InvalidateText();
  // The drop-down button: on the right, on the left with right-to-left alignment.
  TRect ButtonArea();
  void StopTracking();
  void TrackButton(Integer X, Integer Y);
  void SetText(const String& S) { FText = S; }
  void ClearDisplayValues() { FDisplayValues.clear(); }
  void PaintColumns(TCanvas* C, const TRect& R, Integer Margin);

  struct TDisplayValue {
    String Text;
    Integer Width;
    TAlignment Alignment;
  };
  TKxPopupDataList* FDataList = nullptr;
  std::vector<TDisplayValue> FDisplayValues;
  std::unique_ptr<TPicture> FSelImage;
  Integer FSelMargin = 0;
  Integer FButtonWidth = 0;
  String FText;
  TAlignment FAlignment = taLeftJustify;
  bool FListVisible = false;
  bool FPressed = false;
  bool FTracking = false;
  TDropDownAlign FDropDownAlign = daLeft;
  Integer FDropDownCount = 8;
  Integer FDropDownWidth = 0;
  bool FEscapeClear = true;
  bool FDisplayAllFields = false;
};

// ---------------------------------------------------------------------------
// The lookup edit
// ---------------------------------------------------------------------------
class TKxDBLookupEdit;

// The lookup list of the edit's drop-down.
class TKxPopupDataWindow : public TKxPopupDataList {
  VCL_DECLARE_CLASS(TKxPopupDataWindow, TKxPopupDataList)
 public:
  TKxPopupDataWindow(TComponent* AOwner, TKxDBLookupEdit* Editor);
  // Asks the edit to close the drop-down, accepting the list's choice or not.
  virtual void CloseUp(bool Accept);
  void InvalidateEditor();
  void KeyPress(Char& Key) override;
  TGraphic* GetPicture(bool Current, bool Empty, Integer& TextMargin) override;
  TKxPopupCloseUpEvent OnCloseUpRequest;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Click() override;
  void DisplayValueChanged() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  TKxDBLookupEdit* FEditor;
};

// The popup window that holds the list.
class TKxLookupEditPopup : public TKxPopupWindow {
  VCL_DECLARE_CLASS(TKxLookupEditPopup, TKxPopupWindow)
 public:
  TKxLookupEditPopup(TComponent* AOwner, TKxDBLookupEdit* Editor);
  TKxPopupDataWindow* List() const { return FList; }
  void KeyDown(Word& Key, TShiftState Shift) override { FList->KeyDown(Key, Shift); }
  void KeyPress(Char& Key) override { FList->KeyPress(Key); }

 private:
  TKxPopupDataWindow* FList = nullptr;
};

class TKxDBLookupEdit : public TKxCustomComboEdit {
  VCL_DECLARE_CLASS(TKxDBLookupEdit, TKxCustomComboEdit)
 public:
  explicit TKxDBLookupEdit(TComponent* AOwner);
  ~TKxDBLookupEdit() override;

  TKxPopupDataWindow* PopupList() const { return FList; }
  String GetLookupValue();
  void SetLookupValue(const String& V);
  Integer GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer V) { FDropDownCount = std::min(std::max(V, 1), 50); }
  Integer GetDropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(Integer V) { FDropDownWidth = V; }
  bool GetPopupOnlyLocate() const { return FPopupOnlyLocate; }
  void SetPopupOnlyLocate(bool V) { FPopupOnlyLocate = V; }
  TDataSource* GetLookupSource() const { return FList->GetLookupSource(); }
  void SetLookupSource(TDataSource* V) { FList->SetLookupSource(V); }
  String GetLookupField() const { return FList->GetLookupField(); }
  void SetLookupField(const String& V) { FList->SetLookupField(V); }
  String GetLookupDisplay() const { return FList->GetLookupDisplay(); }
  void SetLookupDisplay(const String& V) { FList->SetLookupDisplay(V); }
  Integer GetLookupDisplayIndex() const { return FList->GetLookupDisplayIndex(); }
  void SetLookupDisplayIndex(Integer V) { FList->SetLookupDisplayIndex(V); }
  TLookupListStyle GetListStyle() const { return FList->GetListStyle(); }
  void SetListStyle(TLookupListStyle V) { FList->SetListStyle(V); }
  Char GetFieldsDelimiter() const { return FList->GetFieldsDelimiter(); }
  void SetFieldsDelimiter(Char V) { FList->SetFieldsDelimiter(V); }
  bool GetUseRecordCount() const { return FList->GetUseRecordCount(); }
  void SetUseRecordCount(bool V) { FList->SetUseRecordCount(V); }
  bool ChangeGuarded() const { return FChanging; }
  void SetGuarded(bool V) { FChanging = V; }
  // Whether the text may change now; asked by every path that changes it
  // (typing, steps through the list, choices in the drop-down).
  virtual bool TextChangeAllowed() { return !GetReadOnly(); }

  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TGetImageEvent OnGetImage;

  void PopupDropDown(bool DisableEdit) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;

 protected:
  void ShowPopup(const TPoint& Origin) override;
  void HidePopup() override;
  Variant GetPopupValue() override;
  void SetPopupValue(const Variant& Value) override;
  bool AcceptPopup(Variant& Value) override;
  void PopupChange() override;
  void Change() override;

  TKxLookupEditPopup* FHost = nullptr;
  TKxPopupDataWindow* FList = nullptr;
  Integer FDropDownCount = 8;
  Integer FDropDownWidth = 0;
  bool FPopupOnlyLocate = true;
  String FOldValue;
  bool FChanging = false;
  bool FSkipCompletion = false;
};

// Registers the published properties every lookup list and combo shares, with the
// settings their constructors give the usual control properties.
template <class C>
void PublishLookupControl(TClassRec* Rec) {
  Published<C>(Rec)
      .Prop("DataField", &C::GetDataField, &C::SetDataField)
      .Prop("DataSource", &C::GetDataSource, &C::SetDataSource)
      .Prop("LookupSource", &C::GetLookupSource, &C::SetLookupSource)
      .Prop("LookupField", &C::GetLookupField, &C::SetLookupField)
      .Prop("LookupDisplay", &C::GetLookupDisplay, &C::SetLookupDisplay)
      .Prop("LookupDisplayIndex", &C::GetLookupDisplayIndex, &C::SetLookupDisplayIndex)
      .Default(0)
      .Prop("LookupFormat", &C::GetLookupFormat, &C::SetLookupFormat)
      .Prop("ListStyle", &C::GetListStyle, &C::SetListStyle)
      .Default(lsFixed)
      .Prop("FieldsDelimiter", &C::GetFieldsDelimiter, &C::SetFieldsDelimiter)
      .Default(',')
      .Prop("EmptyValue", &C::GetEmptyValue, &C::SetEmptyValue)
      .Stored(&C::IsEmptyValueStored)
      .Prop("EmptyStrIsNull", &C::GetEmptyStrIsNull, &C::SetEmptyStrIsNull)
      .Default(true)
      .Prop("DisplayEmpty", &C::GetDisplayEmpty, &C::SetDisplayEmpty)
      .Prop("EmptyItemColor", &C::GetEmptyItemColor, &C::SetEmptyItemColor)
      .Type(TypeInfoColor())
      .Default(clWindow)
      .Prop("IgnoreCase", &C::GetIgnoreCase, &C::SetIgnoreCase)
      .Default(true)
      .Prop("IndexSwitch", &C::GetIndexSwitch, &C::SetIndexSwitch)
      .Default(true)
      .Prop("ItemHeight", &C::GetItemHeight, &C::SetItemHeight)
      .Stored(&C::IsItemHeightStored)
      .Prop("ReadOnly", &C::GetReadOnly, &C::SetReadOnly)
      .Default(false)
      .Prop("UseRecordCount", &C::GetUseRecordCount, &C::SetUseRecordCount)
      .Default(false)
      .Prop("OnGetImage", &C::OnGetImage)
      .Prop("ParentColor", &C::GetParentColor, &C::SetParentColor)
      .Default(false)
      .Prop("TabStop", &C::GetTabStop, &C::SetTabStop)
      .Default(true);
}

}  // namespace kx
