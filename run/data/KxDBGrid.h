// The library's data grid.
//
// On top of the framework's data grid it adds:
// - title buttons that track the mouse and ask for a sort (SortedField and
//   SortMarker; with AutoSort a dataset index on the clicked field is chosen
//   when the dataset publishes IndexDefs and IndexName; otherwise the
//   application sorts in OnTitleBtnClick);
// - multi-row selection by bookmark (MultiSelect, SelectAll, SelCount...);
// - alternate row colours and per-cell colour events;
// - glyphs for BLOB-like fields and check boxes for Boolean-like fields,
//   toggled by click, space, "+"/"-";
// - completion from a column's pick list and an incremental search in
//   lookup fields while typing;
// - per-field edit controls (EditControls) placed over the current cell;
// - automatic column sizing and width limits, row heights;
// - layout-change links (the footer follows the grid through one);
// - column layouts kept in an application storage, and a column dialog.
#pragma once

#include <memory>
#include <vector>

#include "KxExDBGrids.h"
#include "vcl/Menus.h"

namespace kx {

class TKxDBGrid;
class TKxFormPlacement;
class TKxIniLink;
class TKxCustomAppStorage;

VCL_DECLARE_EXCEPTION(EQuillDbGridException, EQuillException)

enum TSortMarker { smNone, smDown, smUp };
VCL_DECLARE_ENUM(TSortMarker)
enum TSelectColumn { scDataBase, scGrid };
VCL_DECLARE_ENUM(TSelectColumn)
enum TKxDBGridLayoutChangeKind { lcLayoutChanged, lcSizeChanged, lcTopLeftChanged };
VCL_DECLARE_ENUM(TKxDBGridLayoutChangeKind)
enum TKxDBGridControlSize { fcCellSize, fcDesignSize, fcBiggest };
VCL_DECLARE_ENUM(TKxDBGridControlSize)

using TCheckTitleBtnEvent = TEvent<void(TObject* Sender, Integer ACol, TField* Field, bool& Enabled)>;
using TGetCellPropsEvent = TEvent<void(TObject* Sender, TField* Field, TFont* AFont, TColor& Background)>;
using TGetCellParamsEvent =
    TEvent<void(TObject* Sender, TField* Field, TFont* AFont, TColor& Background, bool Highlight)>;
using TGetBtnParamsEvent = TEvent<void(TObject* Sender, TField* Field, TFont* AFont, TColor& Background,
                                       TSortMarker& ASortMarker, bool IsDown)>;
using TKxShowEditorEvent = TEvent<void(TObject* Sender, TField* Field, bool& AllowEdit)>;
using TTitleClickEvent = TEvent<void(TObject* Sender, Integer ACol, TField* Field)>;
using TDrawColumnTitleEvent =
    TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TColumn* AColumn, TBitmap*& ASortMarker,
                bool IsDown, Integer& Offset, bool& DefaultDrawText, bool& DefaultDrawSortMarker)>;
using TKxTitleHintEvent = TEvent<void(TObject* Sender, TField* Field, String& AHint, Integer& ATimeOut)>;
using TKxCheckIfBooleanFieldEvent =
    TEvent<bool(TKxDBGrid* Grid, TField* Field, String& StringForTrue, String& StringForFalse)>;
using TKxDBGridColumnResizeEvent = TEvent<void(TKxDBGrid* Grid, Integer ACol, Integer NewWidth)>;
using TKxDBGridLayoutChangeEvent = TEvent<void(TKxDBGrid* Grid, TKxDBGridLayoutChangeKind Kind)>;

// Registered with a grid, told of its layout, size and scroll changes.
class TKxDBGridLayoutChangeLink {
 public:
  TKxDBGridLayoutChangeEvent OnChange;
};

// Captions of the column dialog.
class TKxSelectDialogColumnStrings : public TPersistent {
  VCL_DECLARE_CLASS(TKxSelectDialogColumnStrings, TPersistent)
 public:
  TKxSelectDialogColumnStrings();
  void Assign(TPersistent* Source) override;
  String Caption, RealNamesOption, OK, NoSelectionWarning;
};

// One per-field edit control: the control named ControlName (owned by the
// grid's owner) edits FieldName over the current cell.
class TKxDBGridControl : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxDBGridControl, TCollectionItem)
 public:
  explicit TKxDBGridControl(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;
  String ControlName, FieldName;
  TKxDBGridControlSize FitCell = fcCellSize;
  bool LeaveOnEnterKey = false;
  bool LeaveOnUpDownKey = false;
  // Recorded when the control is placed the first time.
  Integer DesignWidth = 0, DesignHeight = 0;
};

class TKxDBGridControls : public TCollection {
  VCL_DECLARE_CLASS(TKxDBGridControls, TCollection)
 public:
  explicit TKxDBGridControls(TKxDBGrid* Grid);
  TKxDBGridControl* Add() { return static_cast<TKxDBGridControl*>(TCollection::Add()); }
  TKxDBGridControl* Items(Integer Index) const { return static_cast<TKxDBGridControl*>(GetItem(Index)); }
  TKxDBGridControl* ControlByField(const String& FieldName) const;
  TKxDBGridControl* ControlByName(const String& ControlName) const;
  TPersistent* GetOwner() const override;

 private:
  TKxDBGrid* FGrid;
};

class TKxDBGrid : public TKxExDBGrid {
  VCL_DECLARE_CLASS(TKxDBGrid, TKxExDBGrid)
 public:
  explicit TKxDBGrid(TComponent* AOwner);
  ~TKxDBGrid() override;

  // Options: multi-select and always-show-editor are the grid's own.
  TDBGridOptions GetOptions() const;
  void SetOptions(TDBGridOptions V);
  TDBGridOptions Options() const { return GetOptions(); }
  bool GetMultiSelect() const { return FMultiSelect; }
  // Leading data columns that do not scroll (the indicator not counted);
  // kept while the link is inactive, applied when it is active.
  Integer GetFixedCols() const { return FFixedDataCols; }
  void SetFixedCols(Integer V);
  void SetMultiSelect(bool V);

  // Sorting
  const String& GetSortedField() const { return FSortedField; }
  void SetSortedField(const String& V);
  TSortMarker GetSortMarker() const { return FSortMarker; }
  void SetSortMarker(TSortMarker V);
  bool GetTitleButtons() const { return FTitleButtons; }
  void SetTitleButtons(bool V);
  bool AutoSort = true;

  // Selection
  void SelectAll();
  void UnselectAll();
  void ToggleRowSelection();
  void GotoSelection(Integer Index);
  Integer SelCount();
  bool ActiveRowSelected();
  bool ClearSelection = true;

  void DisableScroll();
  void EnableScroll();
  bool ScrollDisabled() const { return FDisableCount > 0; }
  // Moves the dataset to the record shown in a grid row (title rows
  // counted); beeps when no record shows there.
  void SetRow(Integer V);

  // Layout links
  void RegisterLayoutChangeLink(TKxDBGridLayoutChangeLink* Link);
  void UnregisterLayoutChangeLink(TKxDBGridLayoutChangeLink* Link);

  // Columns
  void InitializeColumnsWidth(Integer MinWidth, Integer MaxWidth, const std::vector<Integer>& Widths,
                              bool CheckTitles);
  Integer FirstVisibleColumn() const;
  Integer LastVisibleColumn() const;
  bool GetAutoSizeColumns() const { return FAutoSizeColumns; }
  void SetAutoSizeColumns(bool V);
  Integer GetAutoSizeColumnIndex() const { return FAutoSizeColumnIndex; }
  void SetAutoSizeColumnIndex(Integer V);
  Integer GetMinColumnWidth() const { return FMinColumnWidth; }
  void SetMinColumnWidth(Integer V);
  Integer GetMaxColumnWidth() const { return FMaxColumnWidth; }
  void SetMaxColumnWidth(Integer V);

  // Rows
  bool GetAutoSizeRows() const { return FAutoSizeRows; }
  void SetAutoSizeRows(bool V);
  Integer GetRowsHeight() const { return FRowsHeight; }
  void SetRowsHeight(Integer V);
  Integer GetTitleRowHeight() const { return FTitleRowHeight; }
  void SetTitleRowHeight(Integer V);
  bool GetRowResize() const { return FRowResize; }
  void SetRowResize(bool V);

  // Cells
  bool EditWithBoolBox(TField* Field);
  Integer GetImageIndex(TField* Field);
  void DefaultDataCellDraw(const TRect& Rect, TField* Field, TGridDrawState State);
  TColor GetAlternateRowColor() const { return FAlternateRowColor; }
  void SetAlternateRowColor(TColor V);
  TColor GetAlternateRowFontColor() const { return FAlternateRowFontColor; }
  void SetAlternateRowFontColor(TColor V);
  bool GetShowGlyphs() const { return FShowGlyphs; }
  void SetShowGlyphs(bool V);
  bool GetShowMemos() const { return FShowMemos; }
  void SetShowMemos(bool V);
  bool GetBooleanEditor() const { return FBooleanEditor; }
  void SetBooleanEditor(bool V);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);
  bool GetTitleArrow() const { return FTitleArrow; }
  void SetTitleArrow(bool V);

  // Per-field controls
  TKxDBGridControls* EditControls() const { return FControls.get(); }
  void SetEditControls(TKxDBGridControls* V) { FControls->Assign(V); }
  // The control now placed over the cell (nil when none).
  TWinControl* CurrentControl() const { return FCurrentControl; }
  void CloseControl();
  void HideCurrentControl();

  // Layout storage and the column dialog
  void SaveColumnsLayout(TKxCustomAppStorage* AppStorage, const String& Section = String());
  void RestoreColumnsLayout(TKxCustomAppStorage* AppStorage, const String& Section = String());
  void SaveToAppStore(TKxCustomAppStorage* AppStorage, const String& Section);
  void LoadFromAppStore(TKxCustomAppStorage* AppStorage, const String& Section);
  void Save();
  void Load();
  void ShowColumnsDialog();
  TKxFormPlacement* GetIniStorage() const { return FIniStorage; }
  void SetIniStorage(TKxFormPlacement* V);
  TKxSelectDialogColumnStrings* SelectColumnsDialogStrings() const { return FDialogStrings.get(); }
  void SetSelectColumnsDialogStrings(TKxSelectDialogColumnStrings* V) { FDialogStrings->Assign(V); }
  TSelectColumn SelectColumn = scDataBase;

  // The search word of the lookup search (upper-cased when compared).
  const String& SearchWord() const { return FWord; }

  bool AutoAppend = true;
  bool BeepOnError = true;
  bool PostOnEnterKey = false;
  bool ShowTitleHint = false;
  bool ShowCellHint = false;
  bool CanDelete = true;
  bool ReduceFlicker = true;
  TPopupMenu* GetTitlePopup() const { return FTitlePopup; }
  void SetTitlePopup(TPopupMenu* V);

  TCheckTitleBtnEvent OnCheckButton;
  TGetCellPropsEvent OnGetCellProps;
  TGetCellParamsEvent OnGetCellParams;
  TGetBtnParamsEvent OnGetBtnParams;
  TNotifyEvent OnEditChange;
  TKxShowEditorEvent OnShowEditor;
  TTitleClickEvent OnTitleBtnClick;
  TTitleClickEvent OnTitleBtnDblClick;
  TNotifyEvent OnTopLeftChanged;
  TDrawColumnTitleEvent OnDrawColumnTitle;
  TKxTitleHintEvent OnShowTitleHint;
  TKxTitleHintEvent OnShowCellHint;
  TNotifyEvent OnTitleArrowMenuEvent;
  TKxCheckIfBooleanFieldEvent OnCheckIfBooleanField;
  TKxDBGridColumnResizeEvent OnColumnResized;

  // The shared glyph of an index of the glyph table (null when out of range).
  static TBitmap* GridBitmap(Integer Index);
  enum : Integer {
    giBlob, giMemo, giPict, giOle, giObject, giData, giNotEmpty, giSortDown, giSortUp, giChecked, giUnchecked,
    giPopup
  };

 protected:
  void Loaded() override;
  void DefineProperties(TFiler* Filer) override;
  void Paint() override;
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  void PaintColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State) override;
  void DrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State) override;
  void DrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State) override {}
  bool HighlightCell(Integer DataCol, Integer DataRow, const String& Value, TGridDrawState AState) override;
  bool CanEditShow() override;
  TInplaceEdit* CreateEditor() override;
  TEditStyle GetEditStyle(Integer ACol, Integer ARow) override;
  void LayoutChanged() override;
  void Scroll(Integer Distance) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void CalcSizingState(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                       Integer& SizingOfs) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void TopLeftChanged() override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  void Resize() override;
  void CellClick(TColumn* Column) override;
  void TitleClick(TColumn* Column) override;
  void DblClick() override;
  void ColEnter() override;
  void WndProc(TMessage& Msg) override;
  bool HintShow(THintInfo& HintInfo) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  virtual void DoDrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState);
  virtual void DoDrawColumnTitle(TCanvas* ACanvas, const TRect& ARect, TColumn* AColumn, TBitmap*& ASortMarker,
                                 bool IsDown, Integer& Offset, bool& DefaultDrawText, bool& DefaultDrawSortMarker);
  virtual void DoMinColWidth();
  virtual void DoMaxColWidth();
  virtual void DoAutoSizeColumns();
  virtual void DoGetBtnParams(TField* Field, TFont* AFont, TColor& Background, TSortMarker& ASortMarker,
                              bool IsDown);
  virtual void PlaceControl(TWinControl* Control, Integer ACol, Integer ARow);
  virtual bool DoTitleBtnDblClick();
  virtual void DoTitleClick(Integer ACol, TField* AField);
  virtual void CheckTitleButton(Integer ACol, Integer ARow, bool& Enabled);
  virtual bool SortMarkerAssigned(const String& AFieldName);
  virtual void EditChanged(TObject* Sender);
  virtual void GetCellProps(TField* Field, TFont* AFont, TColor& Background, bool Highlight);

  // The dataset a sort addresses; the multi-sort grid shares it.
  TDataSet* LinkedDataSet() const;
  void NotifyLayoutChange(TKxDBGridLayoutChangeKind Kind);
  bool FSortMarkerUpdating = false;

 private:
  friend class TKxDBGridInplaceEdit;
  void DrawTitleCell(Integer ACol, Integer ARow, TRect ARect);
  TColumn* ExpandButtonAt(Integer X, Integer Y) override;
  void WriteCellText(TCanvas* C, TRect R, Integer DX, Integer DY, const String& Text, TAlignment Alignment,
                     bool RightToLeft, bool SingleLineEllipsis);
  void StopTracking();
  void TrackButton(Integer X, Integer Y);
  TColumn* DataColumnAt(Integer RawCol) const;
  void ChangeBoolean(Integer Mode);  // 0 toggle, 1 true, 2 false
  // Typed is one character: one byte, or the bytes of a UTF-8 sequence.
  bool LookupSearch(const String& Typed);
  bool PickListComplete(const String& Typed);
  // The selected cell's lookup field when its editor drops down the lookup
  // list (a writable lookup field with its dataset open), else null.
  TField* LookupListField();
  // Fills the lookup list with the lookup dataset's result values and keeps
  // their keys; takes the key of a chosen item into the key fields.
  void FillLookupList(TField* F, TStrings* Items);
  void TakeLookupChoice(Integer Index);
  // The list item of the record's present key, or -1.
  Integer LookupKeyIndex();
  std::vector<Variant> FLookupKeys;
  void ApplyRowHeights();
  void ClampWidths();
  void ControlWndProc(TMessage& Msg);
  void RestoreControlProc();
  TWinControl* FindEditControl(TKxDBGridControl* Item) const;
  bool IsControlRecord(TDataSet* DS) const;
  bool PreviewControlKey(TWinControl* Control, TMessage& Msg);
  bool CellReadOnly() const;
  std::vector<TBookmark> SelectionCopy();
  void Reselect(const std::vector<TBookmark>& Keep);

  bool FMultiSelect = false;
  Integer FFixedDataCols = 0;
  void ApplyFixedCols();
  Integer CalcLeftColumn();
  bool LeavesSelection(Word Key, TShiftState Shift);
  void EnsureScrolledColumn();
  TBookmark FSelAnchor;
  bool FAlwaysShowEditor = false;
  TDBGridOptions FOptionsWanted;
  String FSortedField;
  TSortMarker FSortMarker = smNone;
  bool FTitleButtons = false;
  bool FTracking = false, FPressed = false;
  Integer FPressedCol = -1;
  bool FSwapButtons = false;
  Integer FTitleClickCol = -1;
  Integer FDisableCount = 0;
  bool FAutoSizeColumns = false;
  Integer FAutoSizeColumnIndex = -1;
  Integer FMinColumnWidth = 0, FMaxColumnWidth = 0;
  bool FInAutoSize = false;
  bool FAutoSizeRows = true;
  Integer FRowsHeight = 0, FTitleRowHeight = 0;
  bool FRowResize = false;
  TColor FAlternateRowColor = clNone, FAlternateRowFontColor = clNone;
  bool FShowGlyphs = true, FShowMemos = true, FBooleanEditor = true, FWordWrap = false, FTitleArrow = false;
  Integer FDrawRow = -1, FDrawCol = -1;
  TField* FBooleanFieldToEdit = nullptr;
  String FWord;
  String FStringForTrue = "1", FStringForFalse = "0";
  std::vector<TKxDBGridLayoutChangeLink*> FLinks;
  std::unique_ptr<TKxDBGridControls> FControls;
  TWinControl* FCurrentControl = nullptr;
  TKxDBGridControl* FCurrentItem = nullptr;
  TWndMethod FOldControlProc;
  Variant FControlOldValue;
  TBookmark FControlOldRecord;
  TKxFormPlacement* FIniStorage = nullptr;
  TPopupMenu* FTitlePopup = nullptr;
  std::unique_ptr<TKxIniLink> FIniLink;
  std::unique_ptr<TKxSelectDialogColumnStrings> FDialogStrings;
  bool FInLayoutNotify = false;
};

}  // namespace kx
