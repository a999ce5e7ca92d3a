// The data grid: a grid over a dataset, one row per record of the data
// link's buffer window and one column per TColumn.
//
// - Rows: the grid holds only the records its data link buffers (as many as
//   fit the height), so painting and scrolling cost the same for any size
//   of dataset. The vertical scroll bar shows the record number when the
//   dataset is sequenced.
// - Columns: by default (State csDefault) one per visible field, rebuilt
//   whenever the dataset's layout changes; once columns are added or
//   changed by hand (csCustomized) they are kept, stored in form files and
//   can be written to and read from a stream. A column's Color, Width,
//   Font, Alignment, ReadOnly and title values follow the field and the
//   grid (the Default* members) until set; AssignedValues tells which are
//   set, RestoreDefaults forgets them.
// - Editing goes through the dataset: the first change puts it in edit
//   mode, leaving the row (or posting) writes it, Escape cancels it. Down
//   on the last record appends one, Insert inserts, Ctrl+Delete deletes
//   (asking first with dgConfirmDelete).
// - With dgMultiSelect, Ctrl+click toggles a row, Shift+click and
//   Shift+Up/Down extend the selection; SelectedRows holds the bookmarks.
#pragma once

#include <memory>
#include <vector>

#include "db/DB.h"
#include "vcl/Grids.h"

namespace vcl {

class TCustomDBGrid;
class TColumn;


enum TDBGridOption {
  dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
  dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect
};
VCL_DECLARE_ENUM(TDBGridOption)
using TDBGridOptions = Set<TDBGridOption>;
VCL_DECLARE_SET(TDBGridOptions)

enum TColumnValue {
  cvColor, cvWidth, cvFont, cvAlignment, cvReadOnly, cvTitleColor, cvTitleCaption, cvTitleAlignment,
  cvTitleFont, cvImeMode, cvImeName
};
VCL_DECLARE_ENUM(TColumnValue)
using TColumnValues = Set<TColumnValue>;

enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
VCL_DECLARE_ENUM(TColumnButtonStyle)

enum TDBGridColumnsState { csDefault, csCustomized };
VCL_DECLARE_ENUM(TDBGridColumnsState)

using TDrawDataCellEvent = TEvent<void(TObject* Sender, const TRect& Rect, TField* Field, TGridDrawState State)>;
using TDrawColumnCellEvent =
    TEvent<void(TObject* Sender, const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State)>;
using TDBGridClickEvent = TEvent<void(TColumn* Column)>;

// ---------------------------------------------------------------------------
// TColumnTitle
// ---------------------------------------------------------------------------
class TColumnTitle : public TPersistent {
  VCL_DECLARE_CLASS(TColumnTitle, TPersistent)
 public:
  explicit TColumnTitle(TColumn* Column);
  ~TColumnTitle() override;
  void Assign(TPersistent* Source) override;
  TAlignment DefaultAlignment() const;
  TColor DefaultColor() const;
  TFont* DefaultFont() const;
  String DefaultCaption() const;
  void RestoreDefaults();
  TAlignment GetAlignment() const;
  void SetAlignment(TAlignment V);
  String GetCaption() const;
  void SetCaption(const String& V);
  TColor GetColor() const;
  void SetColor(TColor V);
  TFont* GetFont() const;
  void SetFont(TFont* V) { GetFont()->Assign(V); }
  TFont* Font() const { return GetFont(); }
  String Caption() const { return GetCaption(); }
  TColumn* Column() const { return FColumn; }
  bool IsAlignmentStored() const;
  bool IsCaptionStored() const;
  bool IsColorStored() const;
  bool IsFontStored() const;

 protected:
  TPersistent* GetOwner() const override;

 private:
  void FontChanged(TObject* Sender);
  TColumn* FColumn;
  TAlignment FAlignment = taLeftJustify;
  String FCaption;
  TColor FColor = clBtnFace;
  std::unique_ptr<TFont> FFont;
  mutable bool FSyncing = false;
};

// ---------------------------------------------------------------------------
// TColumn
// ---------------------------------------------------------------------------
class TColumn : public TCollectionItem {
  VCL_DECLARE_CLASS(TColumn, TCollectionItem)
 public:
  explicit TColumn(TCollection* Collection);
  ~TColumn() override;
  void Assign(TPersistent* Source) override;
  String GetDisplayName() const override;
  TAlignment DefaultAlignment() const;
  TColor DefaultColor() const;
  TFont* DefaultFont() const;
  bool DefaultReadOnly() const;
  Integer DefaultWidth() const;
  // Forgets every value set on the column (and its title).
  virtual void RestoreDefaults();
  TColumnValues AssignedValues() const { return FAssignedValues; }
  TCustomDBGrid* Grid() const;
  // Created by hand (stored), or one of the grid's default columns.
  bool IsStored() const { return FStored; }
  void SetIsStored(bool V) { FStored = V; }

  TField* GetField() const;
  void SetField(TField* V);
  TField* Field() const { return GetField(); }
  const String& GetFieldName() const { return FFieldName; }
  void SetFieldName(const String& V);
  String FieldName() const { return FFieldName; }
  TAlignment GetAlignment() const;
  void SetAlignment(TAlignment V);
  TColumnButtonStyle GetButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TColumnButtonStyle V);
  TColor GetColor() const;
  void SetColor(TColor V);
  Integer GetDropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(Integer V);
  bool GetExpandable() const;
  bool Expandable() const { return GetExpandable(); }
  bool GetExpanded() const { return FExpanded; }
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool V);
  // The column this one was opened from (an object field's column), or nil.
  TColumn* ParentColumn() const { return FParentColumn; }
  // How many parent columns lie above this one (0 for a top column).
  Integer Depth() const;
  // True when every parent column is expanded, so the column can be shown.
  bool ParentsExpanded() const;
  TFont* GetFont() const;
  void SetFont(TFont* V) { GetFont()->Assign(V); }
  TFont* Font() const { return GetFont(); }
  TStrings* GetPickList() const { return FPickList.get(); }
  void SetPickList(TStrings* V) { FPickList->Assign(V); }
  TStrings* PickList() const { return FPickList.get(); }
  bool GetReadOnly() const;
  void SetReadOnly(bool V);
  TColumnTitle* GetTitle() const { return FTitle.get(); }
  void SetTitle(TColumnTitle* V) { FTitle->Assign(V); }
  TColumnTitle* Title() const { return FTitle.get(); }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool V);
  bool Visible() const { return FVisible; }
  Integer GetWidth() const;
  void SetWidth(Integer V);
  Integer Width() const { return GetWidth(); }
  bool IsAlignmentStored() const { return FAssignedValues.Contains(cvAlignment); }
  bool IsColorStored() const { return FAssignedValues.Contains(cvColor); }
  bool IsFontStored() const { return FAssignedValues.Contains(cvFont); }
  bool IsReadOnlyStored() const { return FAssignedValues.Contains(cvReadOnly); }
  bool IsWidthStored() const { return FAssignedValues.Contains(cvWidth); }

 protected:
  friend class TColumnTitle;
  friend class TDBGridColumns;
  friend class TCustomDBGrid;
  void FontChanged(TObject* Sender);
  // Stores a value set on the column (or its title), marking it assigned.
  template <class T>
  void StoreAssigned(T& Field, const T& Value, TColumnValue Which, bool AllItems = false);
  TColumnValues FAssignedValues;

 private:
  String FFieldName;
  mutable TField* FField = nullptr;
  mutable bool FFieldResolved = false;
  TAlignment FAlignment = taLeftJustify;
  TColumnButtonStyle FButtonStyle = cbsAuto;
  TColor FColor = clWindow;
  Integer FDropDownRows = 7;
  bool FExpanded = true;
  TColumn* FParentColumn = nullptr;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TStringList> FPickList;
  bool FReadOnly = false;
  std::unique_ptr<TColumnTitle> FTitle;
  bool FVisible = true;
  Integer FWidth = 64;
  bool FStored = true;
  mutable bool FSyncing = false;
};

// ---------------------------------------------------------------------------
// TDBGridColumns
// ---------------------------------------------------------------------------
class TDBGridColumns : public TCollection {
  VCL_DECLARE_CLASS(TDBGridColumns, TCollection)
 public:
  TDBGridColumns(TCustomDBGrid* Grid, TClass ColumnClass);
  // Adds a column by hand: default columns make way for it.
  TColumn* Add();
  TColumn* Items(Integer Index) const { return static_cast<TColumn*>(GetItem(Index)); }
  TColumn* operator[](Integer Index) const { return Items(Index); }
  TCustomDBGrid* Grid() const { return FGrid; }
  TDBGridColumnsState GetState() const;
  // csDefault drops the columns and lets the grid make its default ones;
  // csCustomized keeps the present ones as stored columns.
  void SetState(TDBGridColumnsState V);
  TDBGridColumnsState State() const { return GetState(); }
  // One stored column per field of the dataset.
  void RebuildColumns();
  void RestoreDefaults();
  void LoadFromFile(const String& FileName);
  void LoadFromStream(TStream* S);
  void SaveToFile(const String& FileName);
  void SaveToStream(TStream* S);
  TPersistent* GetOwner() const override;

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TCustomDBGrid* FGrid;
};

// ---------------------------------------------------------------------------
// TBookmarkList
// ---------------------------------------------------------------------------
class TBookmarkList {
 public:
  explicit TBookmarkList(TCustomDBGrid* AGrid) : FGrid(AGrid) {}
  void Clear();
  // Deletes the selected records from the dataset.
  void Delete();
  // Where Item is (true) or would go in the sorted list.
  bool Find(const TBookmark& Item, Integer& Index);
  Integer IndexOf(const TBookmark& Item);
  // Drops bookmarks of records that are gone; true when any was dropped.
  bool Refresh();
  Integer Count() const { return Integer(FList.size()); }
  const TBookmark& Items(Integer Index) const;
  bool GetCurrentRowSelected();
  void SetCurrentRowSelected(bool Value);
  bool CurrentRowSelected() { return GetCurrentRowSelected(); }

 private:
  friend class TCustomDBGrid;
  TDataSet* DataSet() const;
  Integer Compare(const TBookmark& A, const TBookmark& B) const;
  void LinkActive(bool Value);
  TCustomDBGrid* FGrid;
  std::vector<TBookmark> FList;
};

// ---------------------------------------------------------------------------
// TCustomDBGrid
// ---------------------------------------------------------------------------
class TCustomDBGrid : public TCustomGrid, protected TGridDataLinkClient {
  VCL_DECLARE_CLASS(TCustomDBGrid, TCustomGrid)
 public:
  explicit TCustomDBGrid(TComponent* AOwner);
  ~TCustomDBGrid() override;

  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* V);
  TDataSource* DataSource() const { return GetDataSource(); }
  TGridDataLink* DataLink() const { return FDataLink.get(); }
  TDBGridColumns* GetColumns() const { return FColumns.get(); }
  void SetColumns(TDBGridColumns* V) { FColumns->Assign(V); }
  TDBGridColumns* Columns() const { return FColumns.get(); }
  TDBGridOptions GetOptions() const { return FDBOptions; }
  void SetOptions(TDBGridOptions V);
  TDBGridOptions Options() const { return FDBOptions; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V);
  TFont* GetTitleFont() const { return FTitleFont.get(); }
  void SetTitleFont(TFont* V) { FTitleFont->Assign(V); }
  TFont* TitleFont() const { return FTitleFont.get(); }
  TField* GetSelectedField() const;
  void SetSelectedField(TField* V);
  TField* SelectedField() const { return GetSelectedField(); }
  Integer GetSelectedIndex() const;
  void SetSelectedIndex(Integer V);
  Integer SelectedIndex() const { return GetSelectedIndex(); }
  TBookmarkList* SelectedRows() { return &FBookmarks; }
  // The field of column Index (null for a column without one).
  TField* Fields(Integer Index) const { return FDataLink->Fields(Index); }
  Integer FieldCount() const { return FDataLink->FieldCount(); }
  // Whether a column shows the dataset field at FieldIndex.
  bool ValidFieldIndex(Integer FieldIndex) const { return FDataLink->GetMappedIndex(FieldIndex) >= 0; }
  Integer IndicatorOffset() const { return FIndicatorOffset; }
  bool IsColumnsStored() const;
  Integer TitleOffset() const { return FTitleOffset; }

  void BeginLayout();
  void EndLayout();
  // Lays the columns, rows and data link out again (after a change of the
  // dataset's fields, the columns or the size).
  void LayoutChanged() override;
  void DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State);
  void DefaultDrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State);
  bool ValidFieldIndexInColumns(Integer Index) const { return Index >= 0 && Index < FColumns->Count(); }
  // The column that shows the current cell.
  TColumn* SelectedColumn() const;

  TDrawDataCellEvent OnDrawDataCell;
  TDrawColumnCellEvent OnDrawColumnCell;
  TNotifyEvent OnColEnter;
  TNotifyEvent OnColExit;
  TNotifyEvent OnEditButtonClick;
  TDBGridClickEvent OnCellClick;
  TDBGridClickEvent OnTitleClick;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void CreateWnd() override;
  void Resize() override;
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  // Data cells paint their own background (PaintColumnCell): the grid's fill
  // is left out for them.
  void PaintCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DoExit() override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void CalcSizingState(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                       Integer& SizingOfs) override;
  bool SelectCell(Integer ACol, Integer ARow) override;
  bool CanEditShow() override;
  bool CanEditModify() override;
  bool CanEditAcceptKey(Char Key) override;
  TInplaceEdit* CreateEditor() override;
  String GetEditMask(Integer ACol, Integer ARow) override;
  String GetEditText(Integer ACol, Integer ARow) override;
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;
  TEditStyle GetEditStyle(Integer ACol, Integer ARow) override;
  Integer GetEditLimit() override;
  void ColWidthsChanged() override;
  void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
  void TopLeftChanged() override;
  void UpdateScrollRange() override;
  void UpdateScrollPos() override;
  void UpdateVertScrollBar() override;
  void ScrollVert(Integer Code, Integer Pos) override;
  void DoSelectionChanged() override;

  // A data cell's whole drawing, with the cell's record active: with
  // DefaultDrawing the cell is filled in its column's colour (or the
  // highlight) and its text written, then DrawColumnCell runs; without it
  // only DrawColumnCell (the events) draws. A descendant that draws its data
  // cells its own way overrides this and draws each cell once.
  virtual void PaintColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State);
  virtual void DrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State);
  virtual void DrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State);
  virtual void EditButtonClick();
  virtual void CellClick(TColumn* Column);
  virtual void TitleClick(TColumn* Column);
  virtual void ColEnter();
  virtual void ColExit();
  virtual bool HighlightCell(Integer DataCol, Integer DataRow, const String& Value, TGridDrawState AState);
  // The indicator cell of a record row; Current marks the active record.
  virtual void DrawIndicator(const TRect& R, Integer DataRow, bool Current);
  virtual void DrawTitle(const TRect& R, TColumn* Column);
  // Builds the default columns from the dataset's visible fields.
  void BuildDefaultColumns();
  // Gives the grid's columns the widths of the TColumns (0 hides one).
  virtual void SetColumnAttributes();
  // The expand button inside a title text rectangle (empty when too narrow).
  static TRect ExpandButtonRect(const TRect& TextRect, bool RightToLeft);
  // Draws the expand button of an expandable column into Button.
  void DrawExpandButton(TCanvas* C, const TRect& Button, TColumn* Column, TColor Back);
  // The expandable column whose title expand button is under (X, Y), or nil.
  virtual TColumn* ExpandButtonAt(Integer X, Integer Y);

  // The data link's view
  void LinkActive(bool Value) override;
  void DataChanged() override;
  void EditingChanged() override;
  void RecordChanged(TField* Field) override;
  void Scroll(Integer Distance) override;
  void UpdateData() override;
  bool FocusField(TField* Field) override;

 private:
  friend class TDBGridColumns;
  friend class TColumn;
  friend class TColumnTitle;
  friend class TBookmarkList;
  class TLayoutClient;
  void InternalLayout();
  // Opens the columns of object fields into one column per child field.
  void SyncChildColumns();
  void UpdateRowCount();
  void SyncRow();
  void ApplyGridOptions();
  void MoveRecord(Integer Distance, TShiftState Shift);
  void DeleteRecords();
  // Before the grid leaves the record: whether the open editor lets its
  // text go. A mask that refuses it tells the user and keeps the editor on
  // its cell; false too when a handler freed the grid.
  bool EditorTextAccepted();
  // Whether the open editor's mask takes its text where it stands; a
  // refusal tells the user and keeps the editor focused.
  bool EditorTextFits();
  void ColumnsChanged(TColumn* Item);
  void TitleFontChanged(TObject* Sender);
  bool AcquireLayout() const {
    return FLayoutLock == 0 && !ComponentState().Contains(csLoading) && !ComponentState().Contains(csDestroying);
  }
  Integer RawToDataColumn(Integer ACol) const { return ACol - FIndicatorOffset; }
  Integer DataToRawColumn(Integer ACol) const { return ACol + FIndicatorOffset; }

  std::unique_ptr<TGridDataLink> FDataLink;
  std::unique_ptr<TDBGridColumns> FColumns;
  std::unique_ptr<TFont> FTitleFont;
  TBookmarkList FBookmarks{this};
  TDBGridOptions FDBOptions;
  bool FReadOnly = false;
  bool FInResize = false;
  Integer FIndicatorOffset = 1, FTitleOffset = 1;
  Integer FLayoutLock = 0;
  bool FInLayout = false;
  bool FInColumnChange = false;
  String FEditText;
  Integer FEditCol = -1;
  Integer FLastCol = -1;
  TBookmark FSelectAnchor;
};

class TDBGrid : public TCustomDBGrid {
  VCL_DECLARE_CLASS(TDBGrid, TCustomDBGrid)
 public:
  using TCustomDBGrid::TCustomDBGrid;
  using TCustomDBGrid::DrawColumnCell;
  using TCustomDBGrid::DrawDataCell;
};

}  // namespace vcl
