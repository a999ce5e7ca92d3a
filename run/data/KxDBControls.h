// Data-aware edits (masked text, text with a button, a date, a number with a
// calculator), the dataset status label and the transparent navigator.
//
// How every field control of the package binds to its field: the control
// reads the field on each data-change notification of its link, asks the
// link for edit mode before any change of its text (EditCanModify, keys,
// cut and paste), marks the link modified on Change, gives its value back
// when the link updates the record, and writes the record when the focus
// leaves. Escape throws the pending change away. The edit window stays
// read-only while the link is not editing. A failing record update on exit
// selects the text, takes the focus back and goes on as an exception.
#pragma once

#include <functional>
#include <memory>

#include "KxBaseEdits.h"
#include "KxLabel.h"
#include "KxMaskEdit.h"
#include "KxToolEdit.h"
#include "db/DBCtrls.h"

namespace kx {
using namespace vcl;

using TKxDBAcceptValueEvent =
    TEvent<void(TObject* Sender, const String& OldValue, String& NewValue, bool& Accept, bool& Post)>;

// Shared bookkeeping of the edits: the link is the control's (TFieldControl).
// UpdateRecord on exit with the failure rule above.
void KxUpdateRecordOnExit(TWinControl* Control, TDataLink* Link, const std::function<void()>& SelectAllText);

// ---------------------------------------------------------------------------
// TKxDBMaskEdit
// ---------------------------------------------------------------------------
class TKxDBMaskEdit : public TFieldControl<TKxCustomMaskEdit> {
  VCL_DECLARE_CLASS(TKxDBMaskEdit, TKxCustomMaskEdit)
 public:
  explicit TKxDBMaskEdit(TComponent* AOwner);
  void SetDataField(const String& Value);
  // The designed mask; empty while the mask in force was copied from the field.
  TEditMask GetEditMask() const { return FMaskFromField ? TEditMask() : TKxCustomMaskEdit::GetEditMask(); }
  void SetEditMask(const TEditMask& Value);
  bool EditCanModify() override { return FDataLink->Edit(); }
  void Reset() override;
  // Forgets a MaxLength copied from the size of the field of that name.
  void ResetMaxLength();
  TKxDBAcceptValueEvent OnAcceptNewValue;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_CUT, WMCut, TMessage)
    VCL_MESSAGE_HANDLER(WM_PASTE, WMPaste, TMessage)
    VCL_MESSAGE_HANDLER(WM_UNDO, WMUndo, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TKxCustomMaskEdit>)

 protected:
  void Loaded() override;
  void DoEnter() override;
  void DoExit() override;
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Paint() override;
  void WMCut(TMessage& M);
  void WMPaste(TMessage& M);
  void WMUndo(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void ActiveChange(TObject* Sender);
  void SetFocused(bool Value);
  TAlignment FAlignment = taLeftJustify;
  bool FFocused = false;
  String FOldValue;
  bool FMaskFromField = false;
};

// ---------------------------------------------------------------------------
// TKxDBComboEdit
// ---------------------------------------------------------------------------
class TKxDBComboEdit : public TFieldControl<TKxCustomComboEdit> {
  VCL_DECLARE_CLASS(TKxDBComboEdit, TKxCustomComboEdit)
 public:
  explicit TKxDBComboEdit(TComponent* AOwner);
  void SetDataField(const String& Value);
  bool EditCanModify() override { return FDataLink->Edit(); }
  void Reset() override;
  void ResetMaxLength();

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_CUT, WMCut, TMessage)
    VCL_MESSAGE_HANDLER(WM_PASTE, WMPaste, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TKxCustomComboEdit>)

 protected:
  void Loaded() override;
  void DoEnter() override;
  void DoExit() override;
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Paint() override;
  void WMCut(TMessage& M);
  void WMPaste(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void SetFocused(bool Value);
  bool FFocused = false;
};

// ---------------------------------------------------------------------------
// TKxDBDateEdit
// ---------------------------------------------------------------------------
// A date field: a new date keeps the field's time of day, and a date whose
// day is unchanged writes nothing. Without DateAutoBetween, dates outside
// MinDate..MaxDate raise EQuillException (the field's value comes back).
class TKxDBDateEdit : public TFieldControl<TKxCustomDateEdit> {
  VCL_DECLARE_CLASS(TKxDBDateEdit, TKxCustomDateEdit)
 public:
  explicit TKxDBDateEdit(TComponent* AOwner);
  bool EditCanModify() override { return FDataLink->Edit(); }
  void Reset() override;
  void SetDate(TDateTime Value) override;
  bool IsValidDate(TDateTime ADate);
  void UpdateMask() override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_CUT, WMCut, TMessage)
    VCL_MESSAGE_HANDLER(WM_PASTE, WMPaste, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TKxCustomDateEdit>)

 protected:
  void PopupDropDown(bool DisableEdit) override;
  bool AcceptPopup(Variant& Value) override;
  void AcceptValue(const Variant& Value) override;
  void ApplyDate(TDateTime Value) override;
  void DoExit() override;
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Paint() override;
  void WMCut(TMessage& M);
  void WMPaste(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  bool FResetting = false;
};

// ---------------------------------------------------------------------------
// TKxDBCalcEdit
// ---------------------------------------------------------------------------
class TKxDBCalcEdit : public TFieldControl<TKxCalcEdit> {
  VCL_DECLARE_CLASS(TKxDBCalcEdit, TKxCalcEdit)
 public:
  explicit TKxDBCalcEdit(TComponent* AOwner);
  void SetDataSource(TDataSource* Value);
  void SetDataField(const String& Value);
  bool EditCanModify() override { return FDataLink->Edit(); }
  void Reset() override;
  // Takes range, decimals, display format and alignment from the field.
  void UpdateFieldParams();
  bool GetDefaultParams() const { return FDefaultParams; }
  void SetDefaultParams(bool V);
  // Whether an empty text stores Null (follows ZeroEmpty until set itself).
  bool GetEmptyIsNull() const { return FEmptyIsNull; }
  void SetEmptyIsNull(bool V);
  bool IsEmptyIsNullStored() const { return FEmptyIsNull != FZeroEmpty; }
  void SetZeroEmpty(bool V) override;
  void SetText(const String& V) override;
  String GetDisplayText() override;
  void DataChanged() override;
  void UpdatePopup() override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_CUT, WMCut, TMessage)
    VCL_MESSAGE_HANDLER(WM_PASTE, WMPaste, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TKxCalcEdit>)

 protected:
  void Loaded() override;
  void PopupDropDown(bool DisableEdit) override;
  void AcceptValue(const Variant& Value) override;
  bool IsValidChar(Char Key) override;
  void DoExit() override;
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void WMCut(TMessage& M);
  void WMPaste(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateFieldData(TObject* Sender);
  Extended FieldValue(TField* F);
  bool FDefaultParams = false;
  bool FEmptyIsNullAuto = true;
  bool FEmptyIsNull = true;
};

// ---------------------------------------------------------------------------
// TKxDBStatusLabel
// ---------------------------------------------------------------------------
enum TDBLabelStyle { lsState, lsRecordNo, lsRecordSize };
VCL_DECLARE_ENUM(TDBLabelStyle)
enum TDBLabelOptions { doCaption, doGlyph, doBoth };
VCL_DECLARE_ENUM(TDBLabelOptions)
enum TGlyphAlign { glGlyphLeft, glGlyphRight };
VCL_DECLARE_ENUM(TGlyphAlign)
using TGetStringEvent = TEvent<String(TObject* Sender)>;
using TDataValueEvent = TEvent<void(TObject* Sender, TDataSet* DataSet, Integer& Value)>;

class TKxDBStatusLabel;

class TKxStatusDataLink : public TDataLink {
  VCL_DECLARE_CLASS(TKxStatusDataLink, TDataLink)
 public:
  explicit TKxStatusDataLink(TKxDBStatusLabel* ALabel) : FStatusLabel(ALabel) {}
  ~TKxStatusDataLink() override { FStatusLabel = nullptr; }

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer Distance) override;
  void EditingChanged() override;
  void LayoutChanged() override;

 private:
  TKxDBStatusLabel* FStatusLabel;
};

// Shows the state of a data source's dataset (caption, glyph or both), the
// current record number and count ("5:120"), or the record size.
class TKxDBStatusLabel : public TKxCustomLabel {
  VCL_DECLARE_CLASS(TKxDBStatusLabel, TKxCustomLabel)
 public:
  explicit TKxDBStatusLabel(TComponent* AOwner);
  ~TKxDBStatusLabel() override;

  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  String GetDataSetName();
  String GetStoredDataSetName() const { return FDataSetName; }
  void SetDataSetName(const String& Value);
  TStrings* GetCaptions() const { return FCaptions.get(); }
  void SetCaptions(TStrings* Value) { FCaptions->Assign(Value); }
  TDBLabelStyle GetStyle() const { return FStyle; }
  void SetStyle(TDBLabelStyle Value);
  bool GetCalcRecCount() const { return FCalcRecCount; }
  void SetCalcRecCount(bool Value);
  TDBLabelOptions GetShowOptions() const { return FShowOptions; }
  void SetShowOptions(TDBLabelOptions Value);
  TGlyphAlign GetGlyphAlign() const { return FGlyphAlign; }
  void SetGlyphAlign(TGlyphAlign Value);
  TColor GetEditColor() const { return FEditColor; }
  void SetEditColor(TColor Value);
  void SetName(const String& Value) override;
  // The caption of a state: the line of Captions for its kind when it holds
  // text, else the default caption (empty for states without one).
  virtual String GetCaption(TDataSetState State);
  virtual void UpdateData();
  virtual void UpdateStatus();
  String GetLabelCaption() override;
  // The glyph cell shown now (nullptr when none).
  TBitmap* Cell() const { return FCell.get(); }
  Integer RecordNo() const { return FRecordNo; }
  Integer RecordCount() const { return FRecordCount; }

  TGetStringEvent OnGetDataName;
  TDataValueEvent OnGetRecNo;
  TDataValueEvent OnGetRecordCount;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  TColor GetDefaultFontColor() override;

 private:
  friend class TKxStatusDataLink;
  void CaptionsChanged(TObject* Sender);
  String FDataSetName;
  TDBLabelStyle FStyle = lsState;
  TColor FEditColor = clRed;
  bool FCalcRecCount = false;
  std::unique_ptr<TStringList> FCaptions;
  std::unique_ptr<TBitmap> FGlyph;
  std::unique_ptr<TBitmap> FCell;
  TGlyphAlign FGlyphAlign = glGlyphLeft;
  std::unique_ptr<TKxStatusDataLink> FDataLink;
  Integer FRecordCount = -1;
  Integer FRecordNo = -1;
  TDBLabelOptions FShowOptions = doCaption;
};

// The status kind of a dataset state: the first six states stand for
// themselves, dsFilter for dsSetKey, the value states for dsEdit; -1 for the
// later states (which have no caption and no glyph).
Integer DBStatusKind(TDataSetState State);

// ---------------------------------------------------------------------------
// TKxDBNavigator
// ---------------------------------------------------------------------------
// The framework navigator with the parent's background behind its buttons.
class TKxDBNavigator : public TDBNavigator {
  VCL_DECLARE_CLASS(TKxDBNavigator, TDBNavigator)
 public:
  explicit TKxDBNavigator(TComponent* AOwner);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool Value);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgnd, TMessage)
  VCL_END_MESSAGE_MAP(TDBNavigator)

 protected:
  void Paint() override;
  void WMEraseBkgnd(TMessage& M);

 private:
  bool FTransparent = false;
};

}  // namespace kx
