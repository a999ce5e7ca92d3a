// Grids: a scrolling table of cells with fixed (title) columns and rows,
// selection, sizing and moving of columns and rows by mouse, keyboard
// navigation and an in-place editor.
//
// Geometry
// - Every column has a width and every row a height (ColWidths/RowHeights,
//   starting at DefaultColWidth/DefaultRowHeight); a grid line of
//   GridLineWidth follows each visible cell on its right and bottom. A
//   width or height of 0 (or less) hides the column or row: it takes no
//   room and no line.
// - The fixed columns and rows stay at the left and top; the others scroll,
//   LeftCol/TopRow being the first scrolled one shown. CellRect gives the
//   client rectangle of a cell that is on screen (an empty one otherwise).
//
// Descendants
// - Draw cells in DrawCell (the default fires OnDrawCell); with
//   DefaultDrawing on, the grid fills the cell's background first and draws
//   the focus rectangle after. A descendant that draws a cell's whole face
//   itself (background included) overrides PaintCell to leave that fill out.
// - The in-place editor asks GetEditText when it shows, reports every
//   change through SetEditText, and asks CanEditShow / CanEditModify /
//   GetEditMask / GetEditStyle. Enter toggles the editor (unless
//   goAlwaysShowEditor), Escape brings back the cell's text.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "vcl/Mask.h"
#include "vcl/StdCtrls.h"

namespace vcl {

VCL_DECLARE_EXCEPTION(EInvalidGridOperation, Exception)

extern const String SIndexOutOfRange;   // "Grid index out of range"
extern const String SFixedColTooBig;    // "Fixed column count must be less than column count"
extern const String SFixedRowTooBig;    // "Fixed row count must be less than row count"
extern const String SBadGridCount;      // "Grid count must not be negative"

enum TGridOption {
  goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
  goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect,
  goAlwaysShowEditor, goThumbTracking
};
VCL_DECLARE_ENUM(TGridOption)
using TGridOptions = Set<TGridOption>;
VCL_DECLARE_SET(TGridOptions)

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
VCL_DECLARE_ENUM(TGridDrawStateItem)
using TGridDrawState = Set<TGridDrawStateItem>;

enum TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };
VCL_DECLARE_ENUM(TGridState)

enum TEditStyle { esSimple, esEllipsis, esPickList };
VCL_DECLARE_ENUM(TEditStyle)

struct TGridCoord {
  Integer X = 0, Y = 0;
  bool operator==(const TGridCoord&) const = default;
};

// A block of cells: Left/Top and Right/Bottom are inclusive column and row
// indexes.
struct TGridRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  TGridCoord TopLeft() const { return {Left, Top}; }
  TGridCoord BottomRight() const { return {Right, Bottom}; }
  bool Contains(Integer ACol, Integer ARow) const {
    return ACol >= Left && ACol <= Right && ARow >= Top && ARow <= Bottom;
  }
  bool operator==(const TGridRect&) const = default;
};

class TCustomGrid;
class TInplaceEdit;

using TSelectCellEvent = TEvent<void(TObject* Sender, Integer ACol, Integer ARow, bool& CanSelect)>;
using TDrawCellEvent = TEvent<void(TObject* Sender, Integer ACol, Integer ARow, TRect Rect, TGridDrawState State)>;
using TGetEditEvent = TEvent<void(TObject* Sender, Integer ACol, Integer ARow, String& Value)>;
using TSetEditEvent = TEvent<void(TObject* Sender, Integer ACol, Integer ARow, const String& Value)>;
using TMovedEvent = TEvent<void(TObject* Sender, Integer FromIndex, Integer ToIndex)>;

// ---------------------------------------------------------------------------
// The in-place editor
// ---------------------------------------------------------------------------
class TInplaceEdit : public TCustomMaskEdit {
  VCL_DECLARE_CLASS(TInplaceEdit, TCustomMaskEdit)
 public:
  explicit TInplaceEdit(TComponent* AOwner);
  // Drops the selection, leaving the caret at the end.
  void Deselect();
  // Hides the editor (the focus goes back to the grid when it had it).
  void Hide();
  // Places the editor over the cell rectangle and shows it.
  void Move(const TRect& Loc);
  // Whether the editor already shows the cell at this rectangle.
  bool PosEqual(const TRect& Rect) const;
  void SetFocus() override;
  // Follows the grid's current cell.
  void UpdateLoc(const TRect& Loc);
  bool Visible() const { return FShown; }
  TCustomGrid* Grid() const { return FGrid; }
  // Reloads the text from the grid (GetEditText) and the mask.
  virtual void UpdateContents();

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
  VCL_END_MESSAGE_MAP(TCustomMaskEdit)

 protected:
  friend class TCustomGrid;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Change() override;
  bool EditCanModify() override;
  // The editor's own area for text (less the button of a list editor).
  virtual void BoundsChanged();
  virtual void CloseUp(bool Accept) {}
  // Hands a key to the grid: navigation the editor does not use itself.
  void SendToGrid(Word& Key, TShiftState Shift);
  void WMGetDlgCode(TMessage& M);
  TCustomGrid* FGrid = nullptr;
  bool FShown = false;
  bool FUpdating = false;
  // The cell's text when the editor opened on it (what Escape brings back).
  String FOriginal;
};

using TGetPickListItems = TEvent<void(Integer ACol, Integer ARow, TStrings* Items)>;

class TPopupPickList;

// An editor with an edit button (ellipsis or drop-down arrow) at its right
// and, for esPickList, a list that drops down under the cell.
class TInplaceEditList : public TInplaceEdit {
  VCL_DECLARE_CLASS(TInplaceEditList, TInplaceEdit)
 public:
  explicit TInplaceEditList(TComponent* AOwner);
  ~TInplaceEditList() override;
  TEditStyle GetEditStyle() const { return FEditStyle; }
  void SetEditStyle(TEditStyle V);
  Integer ButtonWidth = 16;
  Integer DropDownRows = 7;
  TStrings* PickList() const;
  bool ListVisible() const { return FListVisible; }
  // The item chosen in the drop-down list, or -1.
  Integer ListItemIndex() const;
  bool Pressed() const { return FPressed; }
  void DropDown();
  void CloseUp(bool Accept) override;
  // Screen rectangle of the open list.
  TRect ListRect() const;
  TRect ButtonRect();
  void UpdateContents() override;
  TNotifyEvent OnEditButtonClick;
  TGetPickListItems OnGetPickListItems;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMKillFocus, TWMKillFocus)
    VCL_MESSAGE_HANDLER(CM_CANCELMODE, CMCancelMode, TMessage)
  VCL_END_MESSAGE_MAP(TInplaceEdit)

 protected:
  friend class TPopupPickList;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  Integer PosFromPoint(Integer X, Integer Y) override;
  virtual void EditButtonClick();
  // The item the dropped-down list starts at: the one showing the text
  // (-1 for none).
  virtual Integer ListStartIndex();
  void WMKillFocus(TWMKillFocus& M);
  void CMCancelMode(TMessage& M);
  TEditStyle FEditStyle = esSimple;
  std::unique_ptr<TPopupPickList> FList;
  bool FListVisible = false;
  bool FPressed = false;
};

// ---------------------------------------------------------------------------
// TCustomGrid
// ---------------------------------------------------------------------------
class TCustomGrid : public TCustomControl {
  VCL_DECLARE_CLASS(TCustomGrid, TCustomControl)
 public:
  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;

  // The cell under a client point ({-1,-1} outside the cells).
  TGridCoord MouseCoord(Integer X, Integer Y);
  void MouseToCell(Integer X, Integer Y, Integer& ACol, Integer& ARow);
  // Client rectangle of a cell on screen; empty when it is scrolled away or hidden.
  TRect CellRect(Integer ACol, Integer ARow);

  Integer GetColCount() const { return Integer(FColWidths.size()); }
  void SetColCount(Integer V);
  Integer GetRowCount() const { return Integer(FRowHeights.size()); }
  void SetRowCount(Integer V);
  Integer ColCount() const { return GetColCount(); }
  Integer RowCount() const { return GetRowCount(); }
  Integer GetFixedCols() const { return FFixedCols; }
  void SetFixedCols(Integer V);
  Integer GetFixedRows() const { return FFixedRows; }
  void SetFixedRows(Integer V);
  Integer FixedCols() const { return FFixedCols; }
  Integer FixedRows() const { return FFixedRows; }
  Integer GetDefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(Integer V);
  Integer GetDefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(Integer V);
  Integer GetColWidths(Integer Index) const;
  void SetColWidths(Integer Index, Integer V);
  Integer GetRowHeights(Integer Index) const;
  void SetRowHeights(Integer Index, Integer V);
  Integer ColWidths(Integer Index) const { return GetColWidths(Index); }
  Integer RowHeights(Integer Index) const { return GetRowHeights(Index); }
  Integer GetGridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(Integer V);
  TGridOptions GetOptions() const { return FOptions; }
  void SetOptions(TGridOptions V);
  TGridOptions Options() const { return FOptions; }
  bool GetDefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool V);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle V);
  TColor GetFixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor V);

  Integer GetCol() const { return FCurrent.X; }
  void SetCol(Integer V);
  Integer GetRow() const { return FCurrent.Y; }
  void SetRow(Integer V);
  Integer Col() const { return FCurrent.X; }
  Integer Row() const { return FCurrent.Y; }
  Integer GetLeftCol() const { return FTopLeft.X; }
  void SetLeftCol(Integer V);
  Integer GetTopRow() const { return FTopLeft.Y; }
  void SetTopRow(Integer V);
  Integer LeftCol() const { return FTopLeft.X; }
  Integer TopRow() const { return FTopLeft.Y; }
  // Scrolled columns / rows that show completely (at least one when any is left).
  Integer VisibleColCount();
  Integer VisibleRowCount();
  TGridRect GetSelection() const;
  void SetSelection(const TGridRect& V);
  TGridRect Selection() const { return GetSelection(); }
  bool GetEditorMode() const { return FEditorMode; }
  void SetEditorMode(bool V);
  bool EditorMode() const { return FEditorMode; }
  TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }
  TGridState GridState() const { return FGridState; }
  // The column or row a mouse press at a client point would size, and
  // where its boundary is (gsNormal when none).
  virtual void CalcSizingState(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                               Integer& SizingOfs);

  void ShowEditor();
  void HideEditor();
  // Repaints one cell.
  void InvalidateCell(Integer ACol, Integer ARow);
  void InvalidateCol(Integer ACol);
  void InvalidateRow(Integer ARow);
  void InvalidateEditor();
  void InvalidateGrid() { Invalidate(); }
  // Moves a column or row (as dragging its title does) and tells ColumnMoved/RowMoved.
  void MoveColumn(Integer FromIndex, Integer ToIndex);
  void MoveRow(Integer FromIndex, Integer ToIndex);

  TSelectCellEvent OnSelectCell;
  TDrawCellEvent OnDrawCell;
  TGetEditEvent OnGetEditMask;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  TNotifyEvent OnTopLeftChanged;
  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(WM_HSCROLL, WMHScroll, TWMScroll)
    VCL_MESSAGE_HANDLER(WM_VSCROLL, WMVScroll, TWMScroll)
    VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMFocus, TMessage)
    VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMFocus, TMessage)
    VCL_MESSAGE_HANDLER(WM_SETCURSOR, WMSetCursorGrid, TWMSetCursor)
    VCL_MESSAGE_HANDLER(CM_CANCELMODE, CMCancelMode, TMessage)
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
    VCL_MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgndGrid, TWMEraseBkgnd)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  friend class TInplaceEdit;
  friend class TInplaceEditList;
  // Lets go of an in-place editor a handler freed.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Resize() override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  // The grid's own keys (cell navigation, F2), without the key events.
  void GridKeyDown(Word& Key, TShiftState Shift);
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

  // Overridables
  virtual void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState);
  // One cell's drawing as Paint asks for it: with DefaultDrawing the
  // background is filled (the highlight for a selected cell), then DrawCell
  // runs. The 3D edge of fixed cells and the focus rectangle follow it.
  virtual void PaintCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState);
  virtual bool SelectCell(Integer ACol, Integer ARow);
  virtual bool CanEditAcceptKey(Char Key) { return true; }
  virtual bool CanGridAcceptKey(Word Key, TShiftState Shift) { return true; }
  virtual bool CanEditModify();
  virtual bool CanEditShow();
  virtual TInplaceEdit* CreateEditor();
  virtual String GetEditMask(Integer ACol, Integer ARow);
  virtual String GetEditText(Integer ACol, Integer ARow);
  virtual void SetEditText(Integer ACol, Integer ARow, const String& Value);
  virtual TEditStyle GetEditStyle(Integer ACol, Integer ARow) { return esSimple; }
  virtual Integer GetEditLimit() { return 0; }
  virtual void TopLeftChanged();
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  virtual void SizeChanged(Integer OldColCount, Integer OldRowCount) {}
  virtual void ColumnMoved(Integer FromIndex, Integer ToIndex);
  virtual void RowMoved(Integer FromIndex, Integer ToIndex);
  // The current cell moved (after SelectCell allowed it).
  virtual void DoSelectionChanged() {}
  virtual void Paint3DFixed(const TRect& R);
  // The cell at Cur becomes current; Shift extends the range selection.
  void FocusCell(Integer ACol, Integer ARow, bool MoveAnchor);
  // Makes the current cell visible and shows/updates the editor.
  void MoveCurrent(Integer ACol, Integer ARow, bool MoveAnchor, bool Show);
  void MoveTopLeft(Integer ALeft, Integer ATop);
  void ClampInView(Integer ACol, Integer ARow);
  virtual void UpdateScrollRange();
  virtual void UpdateScrollPos();
  // Sets the vertical bar's range and visibility, within UpdateScrollRange.
  virtual void UpdateVertScrollBar();
  void UpdateEdit();
  void UpdateText();
  void HideEdit();
  // Scrolled rows that fit into the client height from TopRow.
  Integer FixedWidth() const;
  Integer FixedHeight() const;
  Integer ExtentOfCol(Integer I) const;
  Integer ExtentOfRow(Integer I) const;
  void WMGetDlgCode(TMessage& M);
  void WMHScroll(TWMScroll& M);
  void WMVScroll(TWMScroll& M);
  void WMFocus(TMessage& M);
  void WMSetCursorGrid(TWMSetCursor& M);
  void CMCancelMode(TMessage& M);
  void CMFontChanged(TMessage& M);
  void WMEraseBkgndGrid(TWMEraseBkgnd& M);
  // Scroll bar commands, by axis; descendants take the vertical one over.
  virtual void ScrollVert(Integer Code, Integer Pos);
  virtual void ScrollHorz(Integer Code, Integer Pos);
  void ScrollAxis(bool Vert, Integer Code, Integer Pos);
  // The dataset-style models clamp the rows themselves.
  virtual void ChangeSize(Integer NewColCount, Integer NewRowCount);

  std::vector<Integer> FColWidths;
  std::vector<Integer> FRowHeights;
  Integer FFixedCols = 1, FFixedRows = 1;
  Integer FDefaultColWidth = 64, FDefaultRowHeight = 24;
  Integer FGridLineWidth = 1;
  TGridOptions FOptions;
  bool FDefaultDrawing = true;
  TBorderStyle FBorderStyle = bsSingle;
  TScrollStyle FScrollBars = ssBoth;
  TColor FFixedColor = clBtnFace;
  TGridCoord FCurrent{1, 1};
  TGridCoord FAnchor{1, 1};
  TGridCoord FTopLeft{1, 1};
  TGridState FGridState = gsNormal;
  bool FEditorMode = false;
  TInplaceEdit* FInplaceEdit = nullptr;
  Integer FInplaceCol = -1, FInplaceRow = -1;
  bool FCanEditModify = false;
  // Sizing and moving by mouse.
  Integer FSizingIndex = -1, FSizingPos = 0, FSizingOfs = 0;
  Integer FMoveIndex = -1, FMovePos = -1;
  bool FSaveCellExtents = true;
  Integer FUpdatingScroll = 0;
};

// ---------------------------------------------------------------------------
// TDrawGrid, TStringGrid
// ---------------------------------------------------------------------------
class TDrawGrid : public TCustomGrid {
  VCL_DECLARE_CLASS(TDrawGrid, TCustomGrid)
 public:
  using TCustomGrid::TCustomGrid;
  using TCustomGrid::CellRect;
  using TCustomGrid::MouseToCell;
};

class TStringGrid;

// One column or row of a string grid as a string list.
class TStringGridStrings : public TStrings {
  VCL_DECLARE_CLASS(TStringGridStrings, TStrings)
 public:
  TStringGridStrings(TStringGrid* AGrid, Integer AIndex, bool AIsCol)
      : FGrid(AGrid), FIndex(AIndex), FIsCol(AIsCol) {}
  void Clear() override;
  void Delete(Integer Index) override;
  void Insert(Integer Index, const String& S) override;
  String Get(Integer Index) const override;
  void Put(Integer Index, const String& S) override;
  TObject* GetObject(Integer Index) const override;
  void PutObject(Integer Index, TObject* AObject) override;
  Integer GetCount() const override;
  Integer Add(const String& S) override;
  void Assign(TPersistent* Source) override;

 private:
  TStringGrid* FGrid;
  Integer FIndex;
  bool FIsCol;
};

class TStringGrid : public TDrawGrid {
  VCL_DECLARE_CLASS(TStringGrid, TDrawGrid)
 public:
  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;
  String GetCells(Integer ACol, Integer ARow) const;
  void SetCells(Integer ACol, Integer ARow, const String& V);
  String Cells(Integer ACol, Integer ARow) const { return GetCells(ACol, ARow); }
  TObject* GetObjects(Integer ACol, Integer ARow) const;
  void SetObjects(Integer ACol, Integer ARow, TObject* V);
  TObject* Objects(Integer ACol, Integer ARow) const { return GetObjects(ACol, ARow); }
  // A column's / row's cells as a list (the list stays valid while the grid lives).
  TStrings* Cols(Integer Index);
  TStrings* Rows(Integer Index);
  void SetCols(Integer Index, TStrings* V) { Cols(Index)->Assign(V); }
  void SetRows(Integer Index, TStrings* V) { Rows(Index)->Assign(V); }

 protected:
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  String GetEditText(Integer ACol, Integer ARow) override;
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;
  void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
  void RowMoved(Integer FromIndex, Integer ToIndex) override;
  void ChangeSize(Integer NewColCount, Integer NewRowCount) override;

 private:
  friend class TStringGridStrings;
  void CheckCell(Integer ACol, Integer ARow) const;
  // Renumbers the stored cells after a column (or row) moved.
  void MoveCells(bool Cols, Integer FromIndex, Integer ToIndex);
  struct TCell {
    String Text;
    TObject* Object = nullptr;
  };
  // Cells by (row, column): only the cells that hold something are kept,
  // so a grid of a million rows costs nothing until it is filled.
  std::map<std::pair<Integer, Integer>, TCell> FCells;
  std::map<Integer, std::unique_ptr<TStringGridStrings>> FColLists, FRowLists;
};

}  // namespace vcl
