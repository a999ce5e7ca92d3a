// The inspector grid: a two-column property sheet on the styled string
// grid. Each item has a caption and one or more string values; an item with
// several values can expand into one row per value. Every value keeps its
// first text, so changed values show bold and can be undone.
#pragma once

#include <memory>

#include "KxcStringGrid.h"

namespace kx {

class TKxcGridItems;

class TKxcGridItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxcGridItem, TCollectionItem)
 public:
  explicit TKxcGridItem(TCollection* Collection);
  ~TKxcGridItem() override;
  void Assign(TPersistent* Source) override;

  // Empty without values; the first value, or all of them in brackets.
  String GetValue() const;
  // The change flag of value SubRow - 1 (of value 0 for the own row).
  bool IsChanged(Integer SubRow) const;
  // Sets value SubRow - 1 (value 0 for SubRow 0 of a one-value item) without
  // a rebuild; the own row of a multi-valued item is not editable.
  void SetValue(Integer SubRow, const String& Value);
  // Value Index takes its saved text again.
  void Undo(Integer Index);
  void UndoAll();

  String GetCaption() const { return FCaption; }
  void SetCaption(const String& V);
  String EditMask;
  TStrings* GetValues() const { return FValues.get(); }
  void SetValues(TStrings* V) { FValues->Assign(V); }
  TStrings* SavedValues() const { return FSaved.get(); }
  bool GetExpanded() const { return FExpanded; }
  void SetExpanded(bool V);
  bool GetSelected() const { return FSelected; }
  void SetSelected(bool V) { FSelected = V; }
  bool GetHasChanged() const;
  void SetHasChanged(bool V);
  Integer SubRow() const { return FSubRow; }
  Integer Row() const { return FRow; }

 private:
  friend class TKxcInspectorGrid;
  TKxcGridItems* Items() const;
  void ValuesChanged(TObject* Sender);
  // Runs F with the values' change event off.
  template <class F>
  void Quietly(F&& Fn);
  void Flag(Integer Index);

  String FCaption;
  std::unique_ptr<TStringList> FSaved;
  std::unique_ptr<TStringList> FValues;
  bool FExpanded = false;
  bool FSelected = false;
  Integer FSubRow = 0;
  Integer FRow = 0;
};

class TKxcGridItems : public TCollection {
  VCL_DECLARE_CLASS(TKxcGridItems, TCollection)
 public:
  TKxcGridItems() : TCollection(TKxcGridItem::StaticClass()) {}
  TKxcGridItem* Add() { return static_cast<TKxcGridItem*>(TCollection::Add()); }
  TKxcGridItem* Insert(Integer Index) { return static_cast<TKxcGridItem*>(TCollection::Insert(Index)); }
  TKxcGridItem* GetItems(Integer Index) const { return static_cast<TKxcGridItem*>(GetItem(Index)); }
  void SetItems(Integer Index, TKxcGridItem* V) { GetItems(Index)->Assign(V); }
  TKxcGridItem* Items(Integer Index) const { return GetItems(Index); }
  bool GetShowMultiValues() const { return FShowMultiValues; }
  void SetShowMultiValues(bool V);
  TNotifyEvent OnUpdate;

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  bool FShowMultiValues = true;
};

class TKxcInspectorGrid : public TKxcStringGrid {
  VCL_DECLARE_CLASS(TKxcInspectorGrid, TKxcStringGrid)
 public:
  explicit TKxcInspectorGrid(TComponent* AOwner);
  ~TKxcInspectorGrid() override;

  TKxcGridItems* Items() const { return FItems.get(); }
  // The item shown on a row (null without one); sets its sub-row.
  TKxcGridItem* RowToItem(Integer ARow);
  // The row of the item's own row.
  Integer ItemToRow(TKxcGridItem* Item) const;
  void UndoAll();
  // Undoes the item of the current row; nothing when the row has none.
  void UndoCurent();
  // Fills the rows from the items again.
  void Rebuild();
  // How many times the rows were built (each rebuild counts once).
  Integer RebuildCount() const { return FRebuilds; }

 protected:
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  bool SelectCell(Integer ACol, Integer ARow) override;
  void GetCellStyle(TObject* Sender, Integer& ACol, Integer& ARow, TcrvGridCellStyle& Style) override;
  void GetCellGradientParams(TObject* Sender, Integer ACol, Integer ARow, TRect& CellRect,
                             TKxcGradient*& Gradient) override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyPress(Char& Key) override;
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;
  String GetEditMask(Integer ACol, Integer ARow) override;
  bool CanEditModify() override;
  bool CanEditCell(Integer ACol, Integer ARow) override;

 private:
  void ItemsUpdated(TObject* Sender);
  bool CanModifyCell(Integer ARow);
  std::unique_ptr<TKxcGridItems> FItems;
  Integer FRebuilds = 0;
  bool FRebuilding = false;
};

}  // namespace kx
