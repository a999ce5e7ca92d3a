// A status bar under a data grid: one panel per visible grid column, kept
// aligned with the columns (widths, scrolling, indicator) through the grid's
// layout-change links. Panels of chosen fields show a value the application
// calculates in OnCalculate; the footer recalculates when the dataset's data
// change (not when the current record moves).
#pragma once

#include <memory>

#include "KxDBGrid.h"
#include "vcl/ComCtrls.h"

namespace kx {

// Declared ahead because the column collection and the data link below each hold a plain pointer
// back to the footer, while the footer owns both of them.
class TKxDBGridFooter;

// One panel's settings, tied to a grid column through the field name. The getters return the
// stored fields directly; the setters are compiled elsewhere, so a change should go through them
// and not straight to the private fields.
class TFooterColumn : public TCollectionItem {
  VCL_DECLARE_CLASS(TFooterColumn, TCollectionItem)
 public:
  explicit TFooterColumn(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;
  String GetDisplayName() const override;

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TStatusPanelBevel GetBevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel V);
  TBiDiMode GetBiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode V);
  const String& GetDisplayMask() const { return FDisplayMask; }
  void SetDisplayMask(const String& V);
  const String& GetFieldName() const { return FFieldName; }
  void SetFieldName(const String& V);
  bool GetParentBiDiMode() const { return FParentBiDiMode; }
  void SetParentBiDiMode(bool V);
  TStatusPanelStyle GetStyle() const { return FStyle; }
  void SetStyle(TStatusPanelStyle V);
  Integer GetWidthIfIgnore() const { return FWidthIfIgnore; }
  void SetWidthIfIgnore(Integer V);
  // Starts as Null, not as an empty Variant. It is a plain public member with no setter, so
  // assigning it notifies nobody, and the panels show a new value only once they are redrawn.
  Variant Value = Null();

 private:
  TAlignment FAlignment = taCenter;
  TStatusPanelBevel FBevel = pbLowered;
  TBiDiMode FBiDiMode = bdLeftToRight;
  String FDisplayMask, FFieldName;
  bool FParentBiDiMode = true;
  TStatusPanelStyle FStyle = psText;
  Integer FWidthIfIgnore = 64;
};

class TFooterColumns : public TCollection {
  VCL_DECLARE_CLASS(TFooterColumns, TCollection)
 public:
  explicit TFooterColumns(TKxDBGridFooter* Footer);
  // Hides the inherited Add to return the concrete type. The unchecked cast here and in Items
  // holds only while the collection creates nothing but TFooterColumn items.
  TFooterColumn* Add() { return static_cast<TFooterColumn*>(TCollection::Add()); }
  TFooterColumn* Items(Integer Index) const { return static_cast<TFooterColumn*>(GetItem(Index)); }
  TPersistent* GetOwner() const override;

 protected:
  // By the VCL's convention a null Item means that the collection as a whole changed, for instance
  // an item was added or removed, so an implementation must not dereference it unchecked.
  void Update(TCollectionItem* Item) override;

 private:
  // Not owned. The footer holds this collection in a unique_ptr, so the collection must not
  // outlive it.
  TKxDBGridFooter* FFooter;
};

class TFooterDataLink : public TDataLink {
  VCL_DECLARE_CLASS(TFooterDataLink, TDataLink)
 public:
  explicit TFooterDataLink(TKxDBGridFooter* Footer) : FFooter(Footer) { SetVisualControl(true); }

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  // Empty on purpose: the VCL's inherited version calls DataSetChanged, so without this override
  // every scroll through the records would recalculate the footer.
  void DataSetScrolled(Integer Distance) override {}
  void LayoutChanged() override;

 private:
  TKxDBGridFooter* FFooter;
};

using TCalculateEvent = TEvent<void(TObject* Sender, const String& FieldName, Variant& CalcValue)>;
using TDisplayTextEvent =
    TEvent<void(TObject* Sender, TFooterColumn* Column, const Variant& Value, String& Text)>;

// Owns its columns and both links, but only refers to the grid, whose lifetime is decided
// elsewhere.
class TKxDBGridFooter : public TStatusBar {
  VCL_DECLARE_CLASS(TKxDBGridFooter, TStatusBar)
 public:
  explicit TKxDBGridFooter(TComponent* AOwner);
  ~TKxDBGridFooter() override;

  TFooterColumns* Columns() const { return FColumns.get(); }
  // Copies V's items into the existing collection. The caller keeps V, and pointers obtained from
  // Columns() stay valid, though the items behind them may be replaced.
  void SetColumns(TFooterColumns* V) { FColumns->Assign(V); }
  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* V);
  TDataSource* DataSource() const { return GetDataSource(); }
  TKxDBGrid* GetDBGrid() const { return FDBGrid; }
  void SetDBGrid(TKxDBGrid* V);
  TKxDBGrid* DBGrid() const { return FDBGrid; }
  bool GetIgnoreHorzScrolling() const { return FIgnoreHorzScrolling; }
  void SetIgnoreHorzScrolling(bool V);
  bool GetIgnoreResizing() const { return FIgnoreResizing; }
  void SetIgnoreResizing(bool V);

  // Asks OnCalculate for every column's value, then redraws the panels.
  void ReCalc();
  virtual void DrawPanels();
  virtual void KxDBGridLayoutChanged(TKxDBGrid* Grid, TKxDBGridLayoutChangeKind Kind);

  TCalculateEvent OnCalculate;
  TDisplayTextEvent OnDisplayText;

 protected:
  // The VCL calls this with opRemove when another component is being freed, which is the moment to
  // let go of a grid held by plain pointer.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void AddColumnPanel(Integer DataCol);
  String ValueText(TFooterColumn* Column, const Variant& V) const;
  // Members are destroyed in reverse order: the data link goes first, then the columns, then this
  // layout link. Keep that in mind when reordering them, since both the data link and the columns
  // point back to the footer.
  std::unique_ptr<TKxDBGridLayoutChangeLink> FLayoutLink;
  std::unique_ptr<TFooterColumns> FColumns;
  std::unique_ptr<TFooterDataLink> FDataLink;
  TKxDBGrid* FDBGrid = nullptr;
  bool FIgnoreHorzScrolling = false;
  bool FIgnoreResizing = false;
  bool FInReCalc = false;
};

}  // namespace kx
