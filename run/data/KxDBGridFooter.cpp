/*
 * Keeps a status bar's panels lined up under a grid's columns and shows a calculated value in
 * those that have a matching footer column. Dataset events lead to ReCalc, which has OnCalculate
 * fill the footer columns' values and then calls DrawPanels. Changes of layout or of a footer
 * column's properties go to DrawPanels directly, which discards the panels and builds them again
 * from the values already held. FInReCalc is shared by both paths and stops a handler from setting
 * off another calculation.
 */
#include "KxDBGridFooter.h"
#include "KxDBPublished.internal.h"

#include <algorithm>

namespace kx {

// Value is not among the published properties: it is a result that ReCalc fills in.
VCL_CLASS_EX(TFooterColumn, TCollectionItem, &DefaultFactory<TFooterColumn>, {
  Published<TFooterColumn>(Rec)
      .Prop("Alignment", &TFooterColumn::GetAlignment, &TFooterColumn::SetAlignment).Default(taCenter)
      .Prop("Bevel", &TFooterColumn::GetBevel, &TFooterColumn::SetBevel).Default(pbLowered)
      .Prop("BiDiMode", &TFooterColumn::GetBiDiMode, &TFooterColumn::SetBiDiMode).Default(bdLeftToRight)
      .Prop("DisplayMask", &TFooterColumn::GetDisplayMask, &TFooterColumn::SetDisplayMask)
      .Prop("FieldName", &TFooterColumn::GetFieldName, &TFooterColumn::SetFieldName)
      .Prop("ParentBiDiMode", &TFooterColumn::GetParentBiDiMode, &TFooterColumn::SetParentBiDiMode).Default(true)
      .Prop("Style", &TFooterColumn::GetStyle, &TFooterColumn::SetStyle).Default(psText)
      .Prop("WidthIfIgnore", &TFooterColumn::GetWidthIfIgnore, &TFooterColumn::SetWidthIfIgnore).Default(64);
})
VCL_CLASS_EX(TFooterColumns, TCollection, nullptr, (void)0)
VCL_CLASS_EX(TFooterDataLink, TDataLink, nullptr, (void)0)
// The panels are rebuilt from the grid's columns: a form file does not keep them.
VCL_CLASS_EX(TKxDBGridFooter, TStatusBar, &DefaultFactory<TKxDBGridFooter>, {
  Published<TKxDBGridFooter>(Rec)
      .Prop("Columns", &TKxDBGridFooter::Columns, &TKxDBGridFooter::SetColumns)
      .Prop("DataSource", &TKxDBGridFooter::GetDataSource, &TKxDBGridFooter::SetDataSource)
      .Prop("DBGrid", &TKxDBGridFooter::GetDBGrid, &TKxDBGridFooter::SetDBGrid)
      .Prop("IgnoreHorzScrolling", &TKxDBGridFooter::GetIgnoreHorzScrolling,
            &TKxDBGridFooter::SetIgnoreHorzScrolling)
      .Default(false)
      .Prop("IgnoreResizing", &TKxDBGridFooter::GetIgnoreResizing, &TKxDBGridFooter::SetIgnoreResizing)
      .Default(false)
      .Prop("Panels", &TKxDBGridFooter::GetPanels, &TKxDBGridFooter::SetPanels)
      .Stored(false)
      .Prop("SizeGrip", &TKxDBGridFooter::GetSizeGrip, &TKxDBGridFooter::SetSizeGrip)
      .Default(false)
      .Prop("OnCalculate", &TKxDBGridFooter::OnCalculate)
      .Prop("OnDisplayText", &TKxDBGridFooter::OnDisplayText);
  Published<TKxDBGridFooter> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
  Published<TKxDBGridFooter>(Rec).RedeclareDefaults({{"ParentColor", 0}});
})

namespace {
constexpr Integer IndicatorWidth = 11;
}

// ---------------------------------------------------------------------------
// TFooterColumn
// ---------------------------------------------------------------------------
void TFooterColumn::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TFooterColumn*>(Source)) {
    // Going through the setters means that only properties that differ report a change. Value is
    // not copied, and a new field name clears the one held here.
    SetAlignment(S->FAlignment);
    SetBevel(S->FBevel);
    SetBiDiMode(S->FBiDiMode);
    SetDisplayMask(S->FDisplayMask);
    SetFieldName(S->FFieldName);
    SetParentBiDiMode(S->FParentBiDiMode);
    SetStyle(S->FStyle);
    SetWidthIfIgnore(S->FWidthIfIgnore);
    return;
  }
  // A null source, or one of another type, fails the cast and is left to the base class.
  TCollectionItem::Assign(Source);
}

String TFooterColumn::GetDisplayName() const {
  return FFieldName.empty() ? TCollectionItem::GetDisplayName() : FFieldName;
}

// An equal value returns early, which spares a rebuild of the panels: Changed leads to
// TFooterColumns::Update and so to DrawPanels.
#define KX_FOOTER_SETTER(Name, Type, Field)  \
  void TFooterColumn::Set##Name(Type V) {    \
    if (Field == V) return;                  \
    Field = V;                               \
    Changed(false);                          \
  }
KX_FOOTER_SETTER(Alignment, TAlignment, FAlignment)
KX_FOOTER_SETTER(Bevel, TStatusPanelBevel, FBevel)
KX_FOOTER_SETTER(BiDiMode, TBiDiMode, FBiDiMode)
KX_FOOTER_SETTER(DisplayMask, const String&, FDisplayMask)
KX_FOOTER_SETTER(ParentBiDiMode, bool, FParentBiDiMode)
KX_FOOTER_SETTER(Style, TStatusPanelStyle, FStyle)
KX_FOOTER_SETTER(WidthIfIgnore, Integer, FWidthIfIgnore)
#undef KX_FOOTER_SETTER

void TFooterColumn::SetFieldName(const String& V) {
  if (FFieldName == V) return;
  FFieldName = V;
  // The old result belongs to the old field. It must be cleared before Changed, whose redraw then
  // asks OnCalculate for the new field.
  Value = Null();
  Changed(false);
}

// ---------------------------------------------------------------------------
// TFooterColumns, TFooterDataLink
// ---------------------------------------------------------------------------
TFooterColumns::TFooterColumns(TKxDBGridFooter* Footer)
    : TCollection(TFooterColumn::StaticClass()), FFooter(Footer) {}

TPersistent* TFooterColumns::GetOwner() const { return FFooter; }

// Which item changed does not matter, as the panels are rebuilt as a whole.
void TFooterColumns::Update(TCollectionItem*) {
  if (FFooter) FFooter->DrawPanels();
}

// Runs on closing as well as opening; on closing, ReCalc sets the values back to Null.
void TFooterDataLink::ActiveChanged() {
  if (FFooter) FFooter->ReCalc();
}

void TFooterDataLink::DataSetChanged() {
  if (FFooter) FFooter->ReCalc();
}

// A new layout leaves the values as they are, so only the panels are rebuilt.
void TFooterDataLink::LayoutChanged() {
  if (FFooter) FFooter->DrawPanels();
}

// ---------------------------------------------------------------------------
// TKxDBGridFooter
// ---------------------------------------------------------------------------
TKxDBGridFooter::TKxDBGridFooter(TComponent* AOwner)
    : TStatusBar(AOwner),
      FLayoutLink(std::make_unique<TKxDBGridLayoutChangeLink>()),
      FColumns(std::make_unique<TFooterColumns>(this)),
      FDataLink(std::make_unique<TFooterDataLink>(this)) {
  FColumns->SetPropName("Columns");
  FLayoutLink->OnChange = [this](TKxDBGrid* G, TKxDBGridLayoutChangeKind K) { KxDBGridLayoutChanged(G, K); };
  SetSizeGrip(false);
}

TKxDBGridFooter::~TKxDBGridFooter() {
  // The grid must drop the link before the link is freed. FColumns goes last, since detaching the
  // data source can still call ReCalc, which walks the columns.
  if (FDBGrid) FDBGrid->UnregisterLayoutChangeLink(FLayoutLink.get());
  FDBGrid = nullptr;
  FDataLink->SetDataSource(nullptr);
  FDataLink.reset();
  FColumns.reset();
}

void TKxDBGridFooter::Notification(TComponent* AComponent, TOperation Operation) {
  TStatusBar::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDBGrid) {
    // The grid is going away, so its pointer is just dropped; the redraw without a grid leaves the
    // bar empty.
    FDBGrid = nullptr;
    if (!ComponentState().Contains(csDestroying)) DrawPanels();
  }
  // FDataLink is null once the destructor has released it.
  if (FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

void TKxDBGridFooter::SetDBGrid(TKxDBGrid* V) {
  if (FDBGrid == V) return;
  if (FDBGrid) {
    FDBGrid->UnregisterLayoutChangeLink(FLayoutLink.get());
    FDBGrid->RemoveFreeNotification(this);
  }
  // Set before SetDataSource, which consults FDBGrid to decide which source to accept.
  FDBGrid = V;
  if (FDBGrid) {
    FDBGrid->FreeNotification(this);
    SetDataSource(FDBGrid->DataSource());
    FDBGrid->RegisterLayoutChangeLink(FLayoutLink.get());
  }
  DrawPanels();
}

void TKxDBGridFooter::SetDataSource(TDataSource* V) {
  // While a grid is assigned its own data source wins, even when that is null; a different V takes
  // effect only without a grid.
  if (FDBGrid && V != FDBGrid->DataSource()) V = FDBGrid->DataSource();
  if (FDataLink->DataSource() == V) return;
  FDataLink->SetDataSource(V);
  if (V) V->FreeNotification(this);
}

void TKxDBGridFooter::SetIgnoreHorzScrolling(bool V) {
  if (FIgnoreHorzScrolling == V) return;
  FIgnoreHorzScrolling = V;
  DrawPanels();
}

void TKxDBGridFooter::SetIgnoreResizing(bool V) {
  if (FIgnoreResizing == V) return;
  FIgnoreResizing = V;
  DrawPanels();
}

void TKxDBGridFooter::KxDBGridLayoutChanged(TKxDBGrid*, TKxDBGridLayoutChangeKind) { DrawPanels(); }

// A handler that walks the dataset to total it makes the dataset report a
// change when it re-enables its controls: that must not calculate again.
void TKxDBGridFooter::ReCalc() {
  if (!FColumns || FInReCalc) return;
  FInReCalc = true;
  try {
    for (Integer I = 0; I < FColumns->Count(); ++I) {
      TFooterColumn* C = FColumns->Items(I);
      // The handler is handed Value as the last calculation left it, not cleared. Without an
      // active dataset or a handler the value becomes Null.
      if (FDataLink->Active() && OnCalculate) OnCalculate(this, C->GetFieldName(), C->Value);
      else C->Value = Null();
    }
  } catch (...) {
    // If the flag stayed set, later calls would return at once and the totals would freeze.
    FInReCalc = false;
    throw;
  }
  FInReCalc = false;
  DrawPanels();
}

// A mask that does not suit the value shows the value as it is: painting a
// footer must not raise.
String TKxDBGridFooter::ValueText(TFooterColumn* Column, const Variant& V) const {
  if (VarIsNull(V) || VarIsEmpty(V)) return String();
  const String Mask = Trim(Column->GetDisplayMask());
  if (Mask.empty()) return VarToStr(V);
  try {
    // The argument's type has to suit the mask: "%d" for the integer kinds, "%.2f" for the others,
    // where 12.5 gives "12.50". A date is passed as its day number, and types not listed here
    // ignore the mask.
    switch (VarType(V)) {
      case varSmallint:
      case varInteger: return Format(Mask, {V.AsInteger()});
      case varSingle:
      case varDouble:
      case varCurrency:
      case varDate: return Format(Mask, {V.AsDouble()});
      default: return VarToStr(V);
    }
  } catch (const Exception&) {
    return VarToStr(V);
  }
}

void TKxDBGridFooter::AddColumnPanel(Integer DataCol) {
  TColumn* GC = FDBGrid->Columns()->Items(DataCol);
  // A hidden column gets no panel at all, as it takes no room in the grid.
  if (!GC->Visible()) return;
  TStatusPanel* P = Panels()->Add();
  TFooterColumn* FC = nullptr;
  // Names match regardless of case, and the first match wins when two footer columns name the same
  // field.
  for (Integer I = 0; I < FColumns->Count(); ++I)
    if (SameText(FColumns->Items(I)->GetFieldName(), GC->FieldName())) {
      FC = FColumns->Items(I);
      break;
    }
  Integer Width;
  if (FC) {
    P->SetAlignment(FC->GetAlignment());
    P->SetBevel(FC->GetBevel());
    P->SetBiDiMode(FC->GetBiDiMode());
    P->SetParentBiDiMode(FC->GetParentBiDiMode());
    P->SetStyle(FC->GetStyle());
    Variant V = FC->Value;
    // The result goes into the local V, not into the column's Value, so a value that stays Null is
    // asked for again at each redraw. The flag keeps dataset changes made by the handler from
    // starting ReCalc.
    if (VarIsNull(V) && OnCalculate && !FInReCalc) {
      FInReCalc = true;
      try {
        OnCalculate(this, FC->GetFieldName(), V);
      } catch (...) {
        FInReCalc = false;
        throw;
      }
      FInReCalc = false;
    }
    String Text = ValueText(FC, V);
    Width = FIgnoreResizing ? FC->GetWidthIfIgnore() : GC->Width();
    // Runs after the mask is applied and before SetText, so the handler has the last word on the
    // text.
    if (OnDisplayText) OnDisplayText(this, FC, V, Text);
    P->SetText(Text);
  } else {
    // A column without a footer column still needs a blank panel, or the panels after it would
    // shift left.
    P->SetBevel(pbNone);
    P->SetStyle(psText);
    P->SetText(String());
    Width = FIgnoreResizing ? 0 : GC->Width();
  }
  // Leaving out the line would let the panels drift left of their columns by one line width per
  // column.
  if (FDBGrid->Options().Contains(dgColLines)) Width += FDBGrid->GetGridLineWidth();
  P->SetWidth(Width);
}

void TKxDBGridFooter::DrawPanels() {
  if (!FColumns || ComponentState().Contains(csDestroying)) return;
  Panels()->Clear();
  if (!FDBGrid || GetSimplePanel()) return;
  Panels()->BeginUpdate();
  try {
    if (FDataLink->DataSource() != FDBGrid->DataSource()) SetDataSource(FDBGrid->DataSource());
    const TDBGridOptions O = FDBGrid->Options();
    const Integer Line = O.Contains(dgColLines) ? FDBGrid->GetGridLineWidth() : 0;
    const bool Indicator = O.Contains(dgIndicator);
    if (Indicator) {
      TStatusPanel* P = Panels()->Add();
      P->SetBevel(pbNone);
      P->SetStyle(psText);
      P->SetWidth(IndicatorWidth + Line);
    }
    const Integer Count = FDBGrid->Columns()->Count();
    // FixedCols counts the indicator too: with 3 fixed columns and an offset of 1, data columns 0
    // and 1 are fixed.
    const Integer Fixed = std::max(0, FDBGrid->FixedCols() - FDBGrid->IndicatorOffset());
    for (Integer I = 0; I < std::min(Fixed, Count); ++I) AddColumnPanel(I);
    Integer First, Last;
    if (FIgnoreHorzScrolling) {
      First = Fixed;
      Last = Count - 1;
    } else {
      // LeftCol counts the indicator as well. With LeftCol 4, an indicator, 5 visible columns and
      // 10 in all, First is 3 and Last is 8: one more than the visible count, for a column cut off
      // at the right edge.
      First = FDBGrid->LeftCol() - (Indicator ? 1 : 0);
      Last = std::min(First + FDBGrid->VisibleColCount(), Count - 1);
    }
    // Starting no lower than Fixed keeps the fixed columns from being added twice.
    for (Integer I = std::max(First, Fixed); I <= Last; ++I) AddColumnPanel(I);
    // A status bar stretches its last panel to the right edge; this blank one takes that space
    // instead of the last column's panel.
    TStatusPanel* End = Panels()->Add();
    End->SetBevel(pbNone);
    End->SetWidth(1);
  } catch (...) {
    // BeginUpdate has to be matched on this path too, or the panels would stay locked against
    // updates.
    Panels()->EndUpdate();
    throw;
  }
  Panels()->EndUpdate();
}

}  // namespace kx
