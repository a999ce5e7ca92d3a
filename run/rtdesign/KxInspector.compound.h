// Compound items: one inspector row that shows several items side by side.
// Each column of the row is an ordinary item with its own value and editor;
// the row divides its name and value areas among them by percentages. The
// date-time item is the compound of a date column and a time column.
// Included at the end of KxInspector.items.h; include KxInspector.h instead.
#pragma once

#include <functional>
#include <vector>

#include "KxInspector.h"

namespace kx {

enum TInspectorCompoundItemFlag { icifSingleName, icifSingleNameUseFirstCol };
VCL_DECLARE_ENUM(TInspectorCompoundItemFlag)
using TInspectorCompoundItemFlags = Set<TInspectorCompoundItemFlag>;
VCL_DECLARE_SET(TInspectorCompoundItemFlags)

class TKxInspectorCustomCompoundItem;

// One column of a compound row: its item and its width in percent of the
// row. WidthSet is the width asked for: 0 shares what the other columns
// leave, a negative value hides the column. Width is the width in effect
// (-1 until computed, negative for a hidden column).
class TKxInspectorCompoundColumn : public TPersistent {
  VCL_DECLARE_CLASS(TKxInspectorCompoundColumn, TPersistent)
 public:
  // Takes AItem, a child of AParent, out of AParent's rows.
  TKxInspectorCompoundColumn(TKxInspectorCustomCompoundItem* AParent, TKxCustomInspectorItem* AItem);
  // Gives the item back to the compound's rows.
  ~TKxInspectorCompoundColumn() override;
  TKxInspectorCustomCompoundItem* GetParent() const { return FParent; }
  TKxCustomInspectorItem* GetItem() const { return FItem; }
  // The new item must be a child row of the compound (or null); the old
  // item goes back among the rows.
  void SetItem(TKxCustomInspectorItem* Value);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value) { FWidth = Value; }
  Integer GetWidthSet() const { return FWidthSet; }
  // Stores the request and marks the width as not computed.
  void SetWidthSet(Integer Value);
  // Stores the request and lets the compound divide the row again.
  void SetWidthExternal(Integer Value);

 private:
  friend class TKxInspectorCustomCompoundItem;
  TKxInspectorCustomCompoundItem* FParent;
  TKxCustomInspectorItem* FItem = nullptr;
  Integer FWidthSet = 0;
  Integer FWidth = -1;
};

class TKxInspectorCustomCompoundItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorCustomCompoundItem, TKxCustomInspectorItem)
 public:
  TKxInspectorCustomCompoundItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  ~TKxInspectorCustomCompoundItem() override;

  // Columns
  virtual Integer GetColumnCount() const { return FColumnsGone ? 0 : Integer(FColumns.size()); }
  virtual TKxInspectorCompoundColumn* GetColumns(Integer Index) const;
  virtual TKxInspectorCompoundColumn* GetSelectedColumn() const;
  virtual Integer GetSelectedColumnIndex() const { return FSelectedColumnIndex; }
  virtual void SetSelectedColumn(TKxInspectorCompoundColumn* Value);
  virtual void SetSelectedColumnIndex(Integer Value);
  // Computes the widths in effect; Column (or null) is the one whose
  // request changed, which keeps it before the others.
  virtual void RecalcColumnWidths(TKxInspectorCompoundColumn* Column);
  // Parts the row's rectangle of the kind among the shown columns.
  virtual void DivideRect(TInspectorPaintRect Kind, const TRect& Value);
  // The shown column after (Step 1) or before (Step -1) the index From;
  // -1 when there is none.
  Integer NextShownColumn(Integer From, Integer Step) const;
  // A column's item is being freed: its column goes, the others share the
  // row.
  void ColumnItemGone(TKxCustomInspectorItem* Item);

  // Names: one name for the row, or one per column.
  virtual TInspectorCompoundItemFlags GetCompoundItemFlags() const { return FCompoundItemFlags; }
  virtual void SetCompoundItemFlags(TInspectorCompoundItemFlags Value);
  bool GetSingleName() const { return FCompoundItemFlags.Contains(icifSingleName); }
  void SetSingleName(bool Value);
  bool GetSingleNameUseFirstCol() const { return FCompoundItemFlags.Contains(icifSingleNameUseFirstCol); }
  void SetSingleNameUseFirstCol(bool Value);
  String GetDisplayName() const override;
  void SetDisplayName(const String& Value) override;

  // The row itself is never edited: editing goes to the selected column.
  void SetFlags(TInspectorItemFlags Value) override;
  bool GetEditing() const override;
  TCustomEdit* GetEditCtrl() const override;
  bool GetEditCtrlDestroying() const override;
  void InitEdit() override;
  void DoneEdit(bool CancelEdits) override;
  void HideEditorOfLostRow() override;
  void ShowEditorAgain() override;
  bool EditFocused() override;
  void SetFocus() override;
  void EditKeyDown(TObject* Sender, Word& Key, TShiftState Shift) override;
  // The selected column's list closes, its edit button lets go.
  void Deactivate() override;
  void StopTracking() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

  // Drawing
  void SetRects(TInspectorPaintRect Kind, const TRect& Value) override;
  void DrawName(TCanvas* ACanvas) override;
  void DrawValue(TCanvas* ACanvas) override;
  // Hides the selected column's editor when the painter hides the row's.
  void DrawEditor(TCanvas* ACanvas) override;

 protected:
  virtual Integer AddColumnPrim(TKxCustomInspectorItem* Item);
  virtual Integer AddColumnPrim(Integer ChildIndex);
  virtual void DeleteColumnPrim(TKxInspectorCompoundColumn* Column);
  virtual void DeleteColumnPrim(Integer Index);
  virtual void DeleteColumnPrim(TKxCustomInspectorItem* Item);
  virtual Integer IndexOfColumnPrim(const TKxInspectorCompoundColumn* Column) const;
  virtual Integer IndexOfColumnPrim(const TKxCustomInspectorItem* Item) const;
  virtual void InsertColumnPrim(Integer Index, TKxCustomInspectorItem* Item);
  virtual void InsertColumnPrim(Integer Index, Integer ChildIndex);

 private:
  friend class TKxInspectorCompoundColumn;
  // Moves a child row into a column and back.
  void TakeChild(TKxCustomInspectorItem* Item);
  void ReturnChild(TKxCustomInspectorItem* Item);
  bool IsSelectedRow() const;
  // After the column at Index went: the selection and the widths.
  void ColumnRemoved(Integer Index);
  // The last column drawn: the last shown one, else the first.
  Integer LastDrawnColumn() const;
  void DrawDivider(TKxInspectorPainter* P, TKxCustomInspectorItem* ColumnItem, TInspectorPaintRect Kind);
  // Draws each drawn column (the canvas kept apart for each) with the
  // divider of the Kind rectangle between them.
  void DrawColumns(TCanvas* ACanvas, TInspectorPaintRect Kind,
                   const std::function<void(Integer, TKxCustomInspectorItem*)>& Draw);
  // The selection look, or the plain name look, on the canvas.
  void ApplyNameLook(TCanvas* ACanvas, bool Selected);
  String QualifyingPrefix() const;
  TInspectorCompoundItemFlags FCompoundItemFlags;
  std::vector<TKxInspectorCompoundColumn*> FColumns;  // owned
  bool FColumnsGone = false;
  Integer FSelectedColumnIndex = 0;
};

// A compound row whose columns the application makes from its child rows.
class TKxInspectorCompoundItem : public TKxInspectorCustomCompoundItem {
  VCL_DECLARE_CLASS(TKxInspectorCompoundItem, TKxInspectorCustomCompoundItem)
 public:
  using TKxInspectorCustomCompoundItem::TKxInspectorCustomCompoundItem;
  Integer AddColumn(TKxCustomInspectorItem* Item) { return AddColumnPrim(Item); }
  Integer AddColumn(Integer ChildIndex) { return AddColumnPrim(ChildIndex); }
  void DeleteColumn(TKxInspectorCompoundColumn* Column) { DeleteColumnPrim(Column); }
  void DeleteColumn(Integer Index) { DeleteColumnPrim(Index); }
  void DeleteColumn(TKxCustomInspectorItem* Item) { DeleteColumnPrim(Item); }
  Integer IndexOfColumn(const TKxInspectorCompoundColumn* Column) const { return IndexOfColumnPrim(Column); }
  Integer IndexOfColumn(const TKxCustomInspectorItem* Item) const { return IndexOfColumnPrim(Item); }
  void InsertColumn(Integer Index, TKxCustomInspectorItem* Item) { InsertColumnPrim(Index, Item); }
  void InsertColumn(Integer Index, Integer ChildIndex) { InsertColumnPrim(Index, ChildIndex); }
};

// A date and a time of day in one row: the date column (named after the
// value) and the time column, each edited on its own.
class TKxInspectorDateTimeItem : public TKxInspectorCustomCompoundItem {
  VCL_DECLARE_CLASS(TKxInspectorDateTimeItem, TKxInspectorCustomCompoundItem)
 public:
  TKxInspectorDateTimeItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  // The columns' items; one that was freed (its column went with it) raises
  // EKxInspectorItem.
  TKxInspectorDateItem* GetDateItem() const { return Column(FDateItem); }
  TKxInspectorTimeItem* GetTimeItem() const { return Column(FTimeItem); }
  String GetDateFormat() const { return GetDateItem()->GetDateFormat(); }
  void SetDateFormat(const String& Value) { GetDateItem()->SetDateFormat(Value); }
  bool GetTimeShowAMPM() const { return GetTimeItem()->GetShowAMPM(); }
  void SetTimeShowAMPM(bool Value) { GetTimeItem()->SetShowAMPM(Value); }
  bool GetTimeShowSeconds() const { return GetTimeItem()->GetShowSeconds(); }
  void SetTimeShowSeconds(bool Value) { GetTimeItem()->SetShowSeconds(Value); }

 private:
  template <class T>
  T* Column(T* Item) const {
    if (IndexOfColumnPrim(Item) < 0) ColumnGone();
    return Item;
  }
  [[noreturn]] static void ColumnGone();
  TKxInspectorDateItem* FDateItem;
  TKxInspectorTimeItem* FTimeItem;
};

}  // namespace kx
