// Data-aware controls: edits, labels, check boxes, lists, radio groups,
// memos, images, the dataset navigator and the lookup controls.
//
// How a data-aware control follows its field
// - Each control owns a TFieldDataLink whose Control is the control; the
//   link's data-change notification reads the field into the control, its
//   update-data notification writes the control's value back into the field.
//   CM_GETDATALINK answers the link (the message result is the link).
// - The control changes nothing until the link's Edit succeeds: typing,
//   pasting, clicking or choosing first asks the link, which puts the
//   dataset in edit mode when the data source's AutoEdit allows it. A
//   read-only control, a read-only field or a dataset that cannot be
//   modified refuses the change, and the control keeps showing the field.
// - A change reaches the field when the control loses the focus (the
//   link's UpdateRecord), when Enter is pressed in a single-line control,
//   and whenever the dataset writes its record (Post). If the field refuses
//   the value the control keeps the focus, selects its text and the error
//   goes on to the caller. Escape throws the pending change away and shows
//   the field again.
// - A field that asks for the focus (TField::FocusControl, as a failed
//   required-field check does) sends it to its control.
// - While a control is painted as a copy (csPaintCopy, inside a grid), it
//   paints the field's display text of the record being drawn instead of
//   its own state.
#pragma once

#include <memory>
#include <vector>

#include "db/DB.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Mask.h"
#include "vcl/StdCtrls.h"

namespace vcl {

// A hidden control of a window class, kept by a data-aware control to paint
// copies of itself the way that class draws. The class names the framework
// uses are "EDIT", "COMBOBOX", "LISTBOX" and "BUTTON"; any other raises
// EInvalidOperation naming the class.
class TPaintControl : public TObject {
  VCL_DECLARE_CLASS(TPaintControl, TObject)
 public:
  TPaintControl(TWinControl* AOwner, const String& ClassName);
  ~TPaintControl() override;
  // The hidden control, created on first use with the owner's size, font
  // and colour.
  TWinControl* Control();
  HWND Handle();
  void DestroyHandle();
  String ClassName() const { return FClassName; }
  TWinControl* Owner() const { return FOwner; }
  // Sets the text and paints the control into DC at its owner's size.
  void PaintText(HDC DC, const String& Text);

 private:
  TWinControl* FOwner;
  String FClassName;
  std::unique_ptr<TWinControl> FControl;
};

// The field text a control shows while painted as a copy: the display text
// of its link's field, or empty without one.
String PaintCopyText(TFieldDataLink* Link);

// Sets a control's data source: a fixed source stays while the control is
// being loaded; a new source tells the control when it goes away.
void SetControlDataSource(TDataLink* Link, TComponent* Control, TDataSource* Value);

// What every control that shows one field shares: its field link (what the
// control answers to CM_GETDATALINK), the data source, field and read-only
// properties, letting go of a source that goes away, and the link's actions
// after the control's own.
template <class Base>
class TFieldControl : public Base {
 public:
  explicit TFieldControl(TComponent* AOwner) : Base(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    FDataLink->SetControl(this);
  }
  // The link hears nothing more once the control goes.
  ~TFieldControl() override {
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnEditingChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    FDataLink->OnActiveChange = nullptr;
    FDataLink->SetControl(nullptr);
  }
  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value) { SetControlDataSource(FDataLink.get(), this, Value); }
  String GetDataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& Value) { FDataLink->SetFieldName(Value); }
  // The link's flag: the control never changes its field.
  bool GetReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
  TField* Field() const { return FDataLink->Field(); }
  bool ExecuteAction(TBasicAction* Action) override {
    return Base::ExecuteAction(Action) || FDataLink->ExecuteAction(Action);
  }
  bool UpdateAction(TBasicAction* Action) override {
    return Base::UpdateAction(Action) || FDataLink->UpdateAction(Action);
  }
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_GETDATALINK) {
      Message.Result = LRESULT(FDataLink.get());
      return;
    }
    Base::Dispatch(Message);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    Base::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
  }
  std::unique_ptr<TFieldDataLink> FDataLink;
};

// ---------------------------------------------------------------------------
// TDBEdit
// ---------------------------------------------------------------------------
class TDBEdit : public TFieldControl<TCustomMaskEdit> {
  VCL_DECLARE_CLASS(TDBEdit, TCustomMaskEdit)
 public:
  explicit TDBEdit(TComponent* AOwner);
  void SetDataField(const String& Value);
  bool EditCanModify() override { return FDataLink->Edit(); }
  // Shows the field again (the pending change is lost) and selects it all.
  void Reset() override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_ENTER, CMEnter, TMessage)
    VCL_MESSAGE_HANDLER(CM_EXIT, CMExit, TMessage)
    VCL_MESSAGE_HANDLER(WM_CUT, WMCut, TMessage)
    VCL_MESSAGE_HANDLER(WM_PASTE, WMPaste, TMessage)
    VCL_MESSAGE_HANDLER(WM_UNDO, WMUndo, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TCustomMaskEdit>)

 protected:
  void Loaded() override;
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Paint() override;
  void CMEnter(TMessage& M);
  void CMExit(TMessage& M);
  void WMCut(TMessage& M);
  void WMPaste(TMessage& M);
  void WMUndo(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void ActiveChange(TObject* Sender);
  void ResetMaxLength();
  void SetFocused(bool Value);
  TAlignment FAlignment = taLeftJustify;
  bool FFocused = false;
};

// ---------------------------------------------------------------------------
// TDBText
// ---------------------------------------------------------------------------
class TDBText : public TFieldControl<TCustomLabel> {
  VCL_DECLARE_CLASS(TDBText, TCustomLabel)
 public:
  explicit TDBText(TComponent* AOwner);

 protected:
  void Loaded() override;
  void Paint() override;

 private:
  void DataChange(TObject* Sender);
  String FieldText();
};

// ---------------------------------------------------------------------------
// TDBCheckBox
// ---------------------------------------------------------------------------
// The box is checked when the field holds one of the ValueChecked texts
// (';'-separated, compared without case), unchecked for one of the
// ValueUnchecked texts, grayed for a null field or any other text. A
// boolean field is read and written as a boolean. Writing stores the first
// text of the list (a grayed box clears the field).
class TDBCheckBox : public TFieldControl<TCustomCheckBox> {
  VCL_DECLARE_CLASS(TDBCheckBox, TCustomCheckBox)
 public:
  explicit TDBCheckBox(TComponent* AOwner);
  String GetValueChecked() const { return FValueCheck; }
  void SetValueChecked(const String& Value);
  String GetValueUnchecked() const { return FValueUncheck; }
  void SetValueUnchecked(const String& Value);
  void Toggle() override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_EXIT, CMExit, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TCustomCheckBox>)

 protected:
  void KeyPress(Char& Key) override;
  void Paint() override;
  void CMExit(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  TCheckBoxState GetFieldState();
  String FValueCheck = "True";
  String FValueUncheck = "False";
};

// ---------------------------------------------------------------------------
// TDBComboBox
// ---------------------------------------------------------------------------
// Edits a field through a combo box: the field holds the text shown. A list
// style shows the item whose text the field holds (none for other texts).
class TDBComboBox : public TFieldControl<TCustomComboBox> {
  VCL_DECLARE_CLASS(TDBComboBox, TCustomComboBox)
 public:
  explicit TDBComboBox(TComponent* AOwner);
  void SetStyle(TComboBoxStyle Value);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_EXIT, CMExit, TMessage)
    VCL_MESSAGE_HANDLER(WM_CUT, WMCut, TMessage)
    VCL_MESSAGE_HANDLER(WM_PASTE, WMPaste, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TCustomComboBox>)

 protected:
  virtual String GetComboText();
  virtual void SetComboText(const String& Value);
  void Change() override;
  void Select() override;
  void DropDown() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Paint() override;
  void CMExit(TMessage& M);
  void WMCut(TMessage& M);
  void WMPaste(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  std::unique_ptr<TPaintControl> FPaintControl;
};

// ---------------------------------------------------------------------------
// TDBListBox
// ---------------------------------------------------------------------------
// The item whose text the field holds is selected; choosing an item stores
// its text.
class TDBListBox : public TFieldControl<TCustomListBox> {
  VCL_DECLARE_CLASS(TDBListBox, TCustomListBox)
 public:
  explicit TDBListBox(TComponent* AOwner);
  void Click() override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_EXIT, CMExit, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TCustomListBox>)

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void CMExit(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
};

// ---------------------------------------------------------------------------
// TDBRadioGroup
// ---------------------------------------------------------------------------
// One button per line of Items; the field holds the line of Values at the
// checked button's position (the item text where Values has no line).
class TDBRadioGroup : public TFieldControl<TCustomRadioGroup> {
  VCL_DECLARE_CLASS(TDBRadioGroup, TCustomRadioGroup)
 public:
  explicit TDBRadioGroup(TComponent* AOwner);
  TStrings* Values() const { return FValues.get(); }
  TStrings* GetValues() const { return FValues.get(); }
  void SetValues(TStrings* Value);
  String GetValue() const { return FValue; }
  // Checks the button of Value (none when no button has it).
  void SetValue(const String& Value);
  String Value() const { return FValue; }
  void Click() override;
  TNotifyEvent OnChange;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_EXIT, CMExit, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TCustomRadioGroup>)

 protected:
  bool CanModify() override;
  virtual void Change();
  void KeyPress(Char& Key) override;
  void CMExit(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  String GetButtonValue(Integer Index) const;
  std::unique_ptr<TStringList> FValues;
  String FValue;
  bool FInSetValue = false;
};

// ---------------------------------------------------------------------------
// TDBMemo
// ---------------------------------------------------------------------------
// A memo on a text or blob field. With AutoDisplay off a blob is shown as
// "(label)" until LoadMemo (a double click or Enter) loads it; while it is
// not loaded the memo changes nothing.
class TDBMemo : public TFieldControl<TCustomMemo> {
  VCL_DECLARE_CLASS(TDBMemo, TCustomMemo)
 public:
  explicit TDBMemo(TComponent* AOwner);
  bool GetAutoDisplay() const { return FAutoDisplay; }
  void SetAutoDisplay(bool Value);
  void LoadMemo();
  bool MemoLoaded() const { return FMemoLoaded; }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_ENTER, CMEnter, TMessage)
    VCL_MESSAGE_HANDLER(CM_EXIT, CMExit, TMessage)
    VCL_MESSAGE_HANDLER(WM_CUT, WMCut, TMessage)
    VCL_MESSAGE_HANDLER(WM_PASTE, WMPaste, TMessage)
    VCL_MESSAGE_HANDLER(WM_UNDO, WMUndo, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TCustomMemo>)

 protected:
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void DblClick() override;
  void Paint() override;
  void CMEnter(TMessage& M);
  void CMExit(TMessage& M);
  void WMCut(TMessage& M);
  void WMPaste(TMessage& M);
  void WMUndo(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void SetFocused(bool Value);
  bool FAutoDisplay = true;
  bool FMemoLoaded = false;
  bool FFocused = false;
};

// ---------------------------------------------------------------------------
// TDBImage
// ---------------------------------------------------------------------------
// Shows the picture a blob field holds, in any format TGraphicField reads.
// With AutoDisplay off the picture is loaded only by LoadPicture (a double
// click or Enter). A blob that is not a valid picture shows no picture: on
// automatic loading the control shows the field's label and the error text,
// LoadPicture raises EInvalidGraphic. Cut, copy and paste work on the
// clipboard's bitmap format (CF_BITMAP, a BMP file's bytes); Delete cuts.
// QuickDraw is kept for callers: pictures are drawn in full colour here.
class TDBImage : public TFieldControl<TCustomControl> {
  VCL_DECLARE_CLASS(TDBImage, TCustomControl)
 public:
  explicit TDBImage(TComponent* AOwner);
  TPicture* Picture() const { return FPicture.get(); }
  TPicture* GetPicture() const { return FPicture.get(); }
  void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
  bool GetAutoDisplay() const { return FAutoDisplay; }
  void SetAutoDisplay(bool Value);
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool GetCenter() const { return FCenter; }
  void SetCenter(bool Value);
  bool GetQuickDraw() const { return FQuickDraw; }
  void SetQuickDraw(bool Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // Loads the field's picture; a blob that is no picture raises
  // EInvalidGraphic and leaves the picture empty.
  void LoadPicture();
  bool PictureLoaded() const { return FPictureLoaded; }
  // Why the last automatic load showed no picture (empty when it did).
  String LoadError() const { return FLoadError; }
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_EXIT, CMExit, TMessage)
    VCL_MESSAGE_HANDLER(WM_CUT, WMCut, TMessage)
    VCL_MESSAGE_HANDLER(WM_COPY, WMCopy, TMessage)
    VCL_MESSAGE_HANDLER(WM_PASTE, WMPaste, TMessage)
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMFocus, TMessage)
    VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMFocus, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TCustomControl>)

 protected:
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  void CMExit(TMessage& M);
  void WMCut(TMessage& M) { CutToClipboard(); }
  void WMCopy(TMessage& M) { CopyToClipboard(); }
  void WMPaste(TMessage& M) { PasteFromClipboard(); }
  void WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS; }
  void WMFocus(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void PictureChanged(TObject* Sender);
  // Loads the field into the picture, raising what the graphic raised.
  void LoadFromField();
  TRect DestRect();
  std::unique_ptr<TPicture> FPicture;
  TBorderStyle FBorderStyle = bsSingle;
  bool FAutoDisplay = true;
  bool FStretch = false;
  bool FCenter = true;
  bool FQuickDraw = true;
  bool FPictureLoaded = false;
  bool FPictureLoading = false;
  String FLoadError;
};

// ---------------------------------------------------------------------------
// TDBNavigator
// ---------------------------------------------------------------------------
enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
VCL_DECLARE_ENUM(TNavigateBtn)
using TButtonSet = Set<TNavigateBtn>;
VCL_DECLARE_SET(TButtonSet)
enum TNavButtonStyleItem { nsAllowTimer, nsFocusRect };
using TNavButtonStyle = Set<TNavButtonStyleItem>;

using ENavClick = TEvent<void(TObject* Sender, TNavigateBtn Button)>;

class TDBNavigator;

// One button of a navigator.
class TNavButton : public TSpeedButton {
  VCL_DECLARE_CLASS(TNavButton, TSpeedButton)
 public:
  explicit TNavButton(TComponent* AOwner);
  TNavigateBtn Index = nbFirst;
  TNavButtonStyle NavStyle;

 protected:
  void Paint() override;
};

// The navigator's link: it tells the navigator of state and data changes.
class TNavDataLink : public TDataLink {
  VCL_DECLARE_CLASS(TNavDataLink, TDataLink)
 public:
  explicit TNavDataLink(TDBNavigator* ANav) : FNavigator(ANav) {}

 protected:
  void EditingChanged() override;
  void DataSetChanged() override;
  void ActiveChanged() override;

 private:
  TDBNavigator* FNavigator;
};

// Ten buttons that move through a dataset and edit it. A button is enabled
// only when its action makes sense in the dataset's state. Delete asks
// "Delete record?" first while ConfirmDelete is on (the answer comes from a
// message dialog: Cancel keeps the record).
class TDBNavigator : public TCustomPanel {
  VCL_DECLARE_CLASS(TDBNavigator, TCustomPanel)
 public:
  explicit TDBNavigator(TComponent* AOwner);
  ~TDBNavigator() override;
  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  TButtonSet GetVisibleButtons() const { return FVisibleButtons; }
  void SetVisibleButtons(TButtonSet Value);
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool Value);
  bool GetConfirmDelete() const { return FConfirmDelete; }
  void SetConfirmDelete(bool Value) { FConfirmDelete = Value; }
  // The buttons' hints, one line per button in TNavigateBtn order; empty or
  // missing lines take the default hint.
  TStrings* Hints() const { return FHints.get(); }
  TStrings* GetHints() const { return FHints.get(); }
  void SetHints(TStrings* Value) { FHints->Assign(Value); }
  TNavButton* Buttons(TNavigateBtn Index) const { return FButtons[Index]; }
  TNavigateBtn FocusedButton() const { return FFocusedButton; }
  // Runs the button's action on the dataset (BeforeAction first, OnClick
  // after), as a click on it does.
  virtual void BtnClick(TNavigateBtn Index);
  ENavClick BeforeAction;
  ENavClick OnClick;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMEnabledChanged, TMessage)
  VCL_END_MESSAGE_MAP(TCustomPanel)

 protected:
  friend class TNavDataLink;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Its buttons are its own parts, made by its constructor: never streamed.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void Loaded() override;
  void Resize() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DataChanged();
  void EditingChanged();
  void ActiveChanged();
  void WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS; }
  void CMEnabledChanged(TMessage& M);

 private:
  void ClickHandler(TObject* Sender);
  void HintsChanged(TObject* Sender);
  void InitHints();
  void ArrangeButtons();
  std::unique_ptr<TNavDataLink> FDataLink;
  TNavButton* FButtons[nbRefresh + 1] = {};
  std::unique_ptr<TStringList> FHints;
  TButtonSet FVisibleButtons{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};
  TNavigateBtn FFocusedButton = nbFirst;
  bool FFlat = false;
  bool FConfirmDelete = true;
};

// ---------------------------------------------------------------------------
// Lookup controls
// ---------------------------------------------------------------------------
class TDBLookupControl;

// The link of a lookup control to its list dataset.
class TLookupListDataLink : public TDataLink {
  VCL_DECLARE_CLASS(TLookupListDataLink, TDataLink)
 public:
  explicit TLookupListDataLink(TDBLookupControl* AControl) : FControl(AControl) {}

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void LayoutChanged() override;

 private:
  TDBLookupControl* FControl;
};

// A control that picks a record of a list dataset (ListSource) by its key
// (KeyField) and shows its ListField (';'-separated names; ListFieldIndex
// picks the one shown). Bound to a field of another dataset (DataSource,
// DataField), choosing a record stores its key in that field; bound to a
// lookup field, the list, key and shown field come from the field's lookup
// definition and the key goes to the field's KeyFields field. Unbound, the
// choice is only KeyValue.
class TDBLookupControl : public TFieldControl<TCustomControl> {
  VCL_DECLARE_CLASS(TDBLookupControl, TCustomControl)
 public:
  explicit TDBLookupControl(TComponent* AOwner);
  ~TDBLookupControl() override;
  void SetDataSource(TDataSource* Value);
  void SetDataField(const String& Value);
  TDataSource* GetListSource() const { return FListLink->DataSource(); }
  void SetListSource(TDataSource* Value);
  String GetKeyField() const { return FKeyFieldName; }
  void SetKeyField(const String& Value);
  String GetListField() const { return FListFieldName; }
  void SetListField(const String& Value);
  Integer GetListFieldIndex() const { return FListFieldIndex; }
  void SetListFieldIndex(Integer Value);
  Variant GetKeyValue() const { return FKeyValue; }
  void SetKeyValue(const Variant& Value);
  Variant KeyValue() const { return FKeyValue; }
  // The text shown for KeyValue (empty when no list record has it).
  String GetText() const { return FText; }
  String Text() const { return FText; }
  TField* KeyFieldObj() const { return FKeyField; }
  TField* ListFieldObj() const { return FListField; }
  TDataSet* ListDataSet() const;
  bool ListActive() const { return FListActive; }
  // The list rows (key and text), read from the list dataset.
  Integer RowCountInList();
  Variant RowKey(Integer Row);
  String RowText(Integer Row);
  // The row of KeyValue, or -1.
  Integer KeyRow();
  TNotifyEvent OnChange;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_EXIT, CMExit, TMessage)
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMFocus, TMessage)
    VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMFocus, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TCustomControl>)

 protected:
  friend class TLookupListDataLink;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  // Chooses a key as the user does: into the field (when the link may
  // edit) or into KeyValue.
  void SelectKeyValue(const Variant& Value);
  virtual void KeyValueChanged() {}
  virtual void ListLinkDataChanged() {}
  virtual void UpdateListFields();
  bool CanModify();
  TField* MasterField() const { return FMasterField; }
  void CMExit(TMessage& M);
  void WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void WMFocus(TMessage& M);
  std::unique_ptr<TLookupListDataLink> FListLink;

 private:
  void DataLinkActiveChanged(TObject* Sender);
  void DataLinkRecordChanged(TObject* Sender);
  void ListLinkChanged();
  void LoadRows();
  void UpdateText();
  String FKeyFieldName;
  String FListFieldName;
  Integer FListFieldIndex = 0;
  TField* FKeyField = nullptr;
  TField* FListField = nullptr;
  TField* FMasterField = nullptr;
  TDataSource* FLookupSource = nullptr;  // feeds the list of a lookup field
  bool FListActive = false;
  bool FRowsValid = false;
  bool FLoadingRows = false;
  bool FLookupMode = false;
  Variant FKeyValue;
  String FText;
  struct TRow {
    Variant Key;
    String Text;
  };
  std::vector<TRow> FRows;
};

// A list of the list dataset's records; the row of KeyValue is selected.
// Clicking a row or moving with the arrow keys chooses it.
class TDBLookupListBox : public TDBLookupControl {
  VCL_DECLARE_CLASS(TDBLookupListBox, TDBLookupControl)
 public:
  explicit TDBLookupListBox(TComponent* AOwner);
  Integer GetRowCount() const { return FRowCount; }
  void SetRowCount(Integer Value);
  // bsNone leaves the sunken frame out; the rows stay where they are.
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  Integer GetTopRow() const { return FTopRow; }
  Integer ItemHeight();
  // The row at a client point, or -1.
  Integer RowAt(Integer Y);
  String SelectedItem() const { return GetText(); }

 protected:
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyValueChanged() override;
  void ListLinkDataChanged() override { Invalidate(); }
  void SelectRow(Integer Row);
  void MakeVisible(Integer Row);
  Integer FRowCount = 7;
  Integer FTopRow = 0;
  TBorderStyle FBorderStyle = bsSingle;
};

class TPopupDataList;

// The text of KeyValue in an edit-like box with a button that drops the
// list down. Choosing a row in the list (click, or the arrows and Enter)
// closes it and chooses that row; Escape closes it without a choice.
class TDBLookupComboBox : public TDBLookupControl {
  VCL_DECLARE_CLASS(TDBLookupComboBox, TDBLookupControl)
 public:
  explicit TDBLookupComboBox(TComponent* AOwner);
  ~TDBLookupComboBox() override;
  void DropDown();
  void CloseUp(bool Accept);
  bool ListVisible() const { return FListVisible; }
  Integer GetDropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(Integer Value) { FDropDownRows = std::max(1, Value); }
  // Where the open list stands against the box: its left edges, its right
  // edges or its middles in line.
  TAlignment GetDropDownAlign() const { return FDropDownAlign; }
  void SetDropDownAlign(TAlignment Value) { FDropDownAlign = Value; }
  // The open list's width; 0 (or less) takes the box's width.
  Integer GetDropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(Integer Value) { FDropDownWidth = Value; }
  // The row highlighted in the open list.
  Integer HighlightedRow() const;
  // The screen rectangle of the open list.
  TRect ListRect() const;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_CANCELMODE, CMCancelMode, TMessage)
    VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMKillFocus, TMessage)
  VCL_END_MESSAGE_MAP(TDBLookupControl)

 protected:
  friend class TPopupDataList;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyValueChanged() override { Invalidate(); }
  void ListLinkDataChanged() override { Invalidate(); }
  void CMCancelMode(TMessage& M);
  void WMKillFocus(TMessage& M);

 private:
  std::unique_ptr<TPopupDataList> FList;
  bool FListVisible = false;
  Integer FDropDownRows = 7;
  TAlignment FDropDownAlign = taLeftJustify;
  Integer FDropDownWidth = 0;
};

}  // namespace vcl

#include "DBCtrls.RichEdit.h"
