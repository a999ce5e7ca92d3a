// The inspector grid and its items.
#include "KxcInspectorGrid.h"

#include <algorithm>

#include "KxcUtils.h"
#include "vcl/ComponentWatch.h"
#include "win/Windows.h"

namespace kx {

namespace {
// A change flag lives in the value's object slot: null is unchanged.
TObject ChangedMarkObject;
// The mark is one shared static object, so flagging a value allocates nothing and clearing the
// flag frees nothing; readers just test the slot against null.
TObject* const ChangedMark = &ChangedMarkObject;
}  // namespace

// --- Items -------------------------------------------------------------------

TKxcGridItem::TKxcGridItem(TCollection* Collection)
    : TCollectionItem(Collection),
      FSaved(std::make_unique<TStringList>()),
      FValues(std::make_unique<TStringList>()) {
  // Bound in the body, when both lists exist, because ValuesChanged works on FSaved as well as
  // FValues.
  FValues->SetOnChange(TNotifyEvent::Bind<&TKxcGridItem::ValuesChanged>(this));
}

// The handler is bound to this item, so it is cut before the lists go; otherwise a change raised
// during their destruction would run ValuesChanged on a dying item.
TKxcGridItem::~TKxcGridItem() { FValues->SetOnChange(nullptr); }

void TKxcGridItem::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxcGridItem*>(Source)) {
    FCaption = S->FCaption;
    EditMask = S->EditMask;
    // The expansion goes in before the values, because their assignment raises the change event
    // and ValuesChanged collapses an item left with fewer than two values.
    FExpanded = S->FExpanded;
    FSelected = S->FSelected;
    FValues->Assign(S->FValues.get());
    Quietly([&] { FSaved->Assign(S->FSaved.get()); });
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

// The cast is unchecked, so an item must sit in a TKxcGridItems or in no collection; GetValue and
// SetValue both cope with null.
TKxcGridItems* TKxcGridItem::Items() const { return static_cast<TKxcGridItems*>(Collection()); }

// The handler found on entry is put back on both ways out, so a nested call leaves it off until
// the outermost one ends. No event is made up for afterwards: a caller that needs the rows rebuilt
// must ask for it, as UndoAll does.
template <class F>
void TKxcGridItem::Quietly(F&& Fn) {
  const TNotifyEvent Saved = FValues->GetOnChange();
  FValues->SetOnChange(nullptr);
  try {
    Fn();
  } catch (...) {
    FValues->SetOnChange(Saved);
    throw;
  }
  FValues->SetOnChange(Saved);
}

void TKxcGridItem::SetCaption(const String& V) {
  if (V == FCaption) return;
  FCaption = V;
  // Changed reaches TKxcGridItems::Update, whose OnUpdate makes the grid rebuild its rows; the
  // equality test above spares that for an unchanged caption.
  Changed(false);
}

void TKxcGridItem::SetExpanded(bool V) {
  // Expanding needs at least two values. Asking a collapsed one-value item to expand gives New =
  // false, equal to the current state, so nothing is rebuilt.
  const bool New = V && FValues->Count() >= 2;
  if (New == FExpanded) return;
  FExpanded = New;
  Changed(false);
}

String TKxcGridItem::GetValue() const {
  const Integer N = FValues->Count();
  if (N == 0) return String();
  const TKxcGridItems* C = Items();
  if (N == 1 || (C && !C->GetShowMultiValues())) return FValues->Get(0);
  // Values a and b give "[a,b]". SetValue and CanModifyCell refuse this row, so the joined text is
  // not written back as a value. An item without a collection is shown this way too.
  String S = "[";
  for (Integer I = 0; I < N; ++I) {
    if (I) S += ",";
    S += FValues->Get(I);
  }
  return S + "]";
}

bool TKxcGridItem::IsChanged(Integer SubRow) const {
  // Sub-row 0 is the item's own row and value rows count from 1, so 0 and 1 both mean value 0, and
  // sub-row 3 means value 2. Past the last value the answer is false.
  const Integer I = SubRow > 0 ? SubRow - 1 : 0;
  return I < FValues->Count() && FValues->GetObject(I) != nullptr;
}

// Index must be valid in FValues. A value without a saved text counts as changed, and one typed
// back to its saved text loses the flag. Call it inside Quietly: PutObject raises the change
// event, and ValuesChanged would come back here.
void TKxcGridItem::Flag(Integer Index) {
  const bool Differs = Index >= FSaved->Count() || FValues->Get(Index) != FSaved->Get(Index);
  FValues->PutObject(Index, Differs ? ChangedMark : nullptr);
}

void TKxcGridItem::SetValue(Integer SubRow, const String& Value) {
  // The own row of a multi-valued item shows all values: it edits none,
  // unless it shows the first value only.
  const TKxcGridItems* C = Items();
  if (SubRow == 0 && FValues->Count() > 1 && (!C || C->GetShowMultiValues())) return;
  const Integer I = SubRow > 0 ? SubRow - 1 : 0;
  if (I >= FValues->Count()) return;
  if (FValues->Get(I) == Value) return;
  // Quiet because ValuesChanged would end in a rebuild, which hides the open editor while the user
  // is typing in it. The grid's SetEditText refreshes the affected cells itself.
  Quietly([&] {
    FValues->Put(I, Value);
    Flag(I);
  });
}

void TKxcGridItem::Undo(Integer Index) {
  if (Index < 0 || Index >= FValues->Count() || Index >= FSaved->Count()) return;
  // The flag is cleared quietly so that the Put below is what raises the event; ValuesChanged then
  // flags the values again and has the rows rebuilt.
  Quietly([&] { FValues->PutObject(Index, nullptr); });
  FValues->Put(Index, FSaved->Get(Index));
}

// All texts are restored with the event off and ValuesChanged is called once by hand, so an item
// with three values asks for one rebuild instead of one for every write.
void TKxcGridItem::UndoAll() {
  Quietly([&] {
    for (Integer I = 0; I < FValues->Count() && I < FSaved->Count(); ++I) {
      FValues->Put(I, FSaved->Get(I));
      FValues->PutObject(I, nullptr);
    }
  });
  ValuesChanged(FValues.get());
}

bool TKxcGridItem::GetHasChanged() const {
  for (Integer I = 0; I < FValues->Count(); ++I)
    if (FValues->GetObject(I)) return true;
  return false;
}

// Works on the value of the sub-row that RowToItem stored last, while GetHasChanged looks at all
// values: clearing value 1 still reports true if value 0 is flagged. Nothing is repainted, and the
// next Flag call on that value works the mark out again.
void TKxcGridItem::SetHasChanged(bool V) {
  const Integer I = FSubRow > 0 ? FSubRow - 1 : 0;
  if (I < FValues->Count()) Quietly([&] { FValues->PutObject(I, V ? ChangedMark : nullptr); });
}

// Keeps FSaved as long as FValues, matched by position. Surplus saved texts go from the end, and a
// new value saves its present text: when a, b grows to a, b, c, the c is saved and starts
// unchanged. Quietly is needed because Flag writes to FValues.
void TKxcGridItem::ValuesChanged(TObject*) {
  Quietly([&] {
    while (FSaved->Count() > FValues->Count()) FSaved->Delete(FSaved->Count() - 1);
    for (Integer I = FSaved->Count(); I < FValues->Count(); ++I) FSaved->Add(FValues->Get(I));
    // A value written from outside is flagged against its saved text.
    for (Integer I = 0; I < FValues->Count(); ++I) Flag(I);
  });
  // Written directly, since SetExpanded would call Changed a second time.
  if (FExpanded && FValues->Count() < 2) FExpanded = false;
  Changed(false);
}

// TCollection holds this call back between BeginUpdate and EndUpdate, which is how the grid's
// UndoAll and the '*' key get by with a single rebuild.
void TKxcGridItems::Update(TCollectionItem* Item) {
  TCollection::Update(Item);
  if (OnUpdate) OnUpdate(this);
}

void TKxcGridItems::SetShowMultiValues(bool V) {
  if (V == FShowMultiValues) return;
  FShowMultiValues = V;
  // Raised directly rather than through Changed, so BeginUpdate does not hold this rebuild back.
  if (OnUpdate) OnUpdate(this);
}

// --- The grid ----------------------------------------------------------------

TKxcInspectorGrid::TKxcInspectorGrid(TComponent* AOwner)
    : TKxcStringGrid(AOwner), FItems(std::make_unique<TKxcGridItems>()) {
  SetDefaultDrawing(false);
  SetDefaultRowHeight(16);
  SetColCount(2);
  // Items start on the first row: column 0 holds the captions.
  SetFixedRows(0);
  TGridOptions O = GetOptions();
  O.Include(goEditing);
  O.Include(goAlwaysShowEditor);
  SetOptions(O);
  SetCaptionTextAlignment(taLeftJustify);
  FItems->OnUpdate = TNotifyEvent::Bind<&TKxcInspectorGrid::ItemsUpdated>(this);
  // There are no items yet, so this leaves the one empty row.
  Rebuild();
}

// FItems is destroyed after this body, and dropping its items can raise OnUpdate; cutting it keeps
// Rebuild from running on a dying grid.
TKxcInspectorGrid::~TKxcInspectorGrid() { FItems->OnUpdate = nullptr; }

void TKxcInspectorGrid::ItemsUpdated(TObject*) { Rebuild(); }

void TKxcInspectorGrid::Rebuild() {
  if (FRebuilding || ComponentState().Contains(csDestroying)) return;
  // The rows are laid out afresh: an open memo would go on editing a row
  // that may now stand for another item (or show a text undone meanwhile).
  // Its text is in the item already.
  if (TMemo* M = Editor(); M && M->GetVisible()) {
    // The grid takes the focus before the memo is hidden; hiding a focused control would send the
    // keyboard elsewhere.
    if (M->Focused() && CanFocus()) SetFocus();
    M->SetVisible(false);
  }
  FRebuilding = true;
  ++FRebuilds;
  const bool Third = ColCount() > 2;
  Integer R = 0;
  // Adds rows as needed but does not remove any. A third column, where there is one, receives the
  // saved text.
  auto Put = [&](Integer Row, const String& C0, const String& C1, const String& C2) {
    if (Row >= RowCount()) SetRowCount(Row + 1);
    SetCells(0, Row, C0);
    SetCells(1, Row, C1);
    if (Third) SetCells(2, Row, C2);
  };
  try {
    for (TCollectionItem* CI : *FItems) {
      auto* It = static_cast<TKxcGridItem*>(CI);
      It->FRow = R;
      TStrings* V = It->GetValues();
      const Integer N = V->Count();
      // The own row of a multi-valued item leaves the saved column blank, since its value rows
      // show their own saved texts.
      if (N == 1) Put(R, It->GetCaption(), V->Get(0), It->SavedValues()->Count() ? It->SavedValues()->Get(0) : String());
      else if (N == 0) Put(R, It->GetCaption(), String(), String());
      else Put(R, It->GetCaption(), It->GetValue(), String());
      ++R;
      if (N >= 2 && It->GetExpanded())
        for (Integer I = 0; I < N; ++I, ++R)
          Put(R, String(), V->Get(I), I < It->SavedValues()->Count() ? It->SavedValues()->Get(I) : String());
    }
    // An empty sheet keeps one empty row (the grid needs a current cell).
    if (R == 0) Put(R++, String(), String(), String());
    // Cuts the rows left over from a longer layout: if five rows were there and the items now need
    // three, the last two go here.
    SetRowCount(R);
  } catch (...) {
    // Left set, the flag would make all later calls return at the top.
    FRebuilding = false;
    throw;
  }
  FRebuilding = false;
  Invalidate();
}

// Besides finding the item it stores the sub-row in it, so a later call for another row of the
// same item overwrites that; read SubRow() straight after the call.
TKxcGridItem* TKxcInspectorGrid::RowToItem(Integer ARow) {
  Integer R = 0;
  for (TCollectionItem* CI : *FItems) {
    auto* It = static_cast<TKxcGridItem*>(CI);
    // The span must match what Rebuild lays out. With a collapsed item followed by an expanded one
    // of two values, the second takes rows 1 to 3, and ARow 3 gives sub-row 2.
    const Integer Span = 1 + (It->GetExpanded() ? It->GetValues()->Count() : 0);
    if (ARow >= R && ARow < R + Span) {
      It->FSubRow = ARow - R;
      return It;
    }
    R += Span;
  }
  return nullptr;
}

Integer TKxcInspectorGrid::ItemToRow(TKxcGridItem* Item) const {
  Integer R = 0;
  for (TCollectionItem* CI : *FItems) {
    auto* It = static_cast<TKxcGridItem*>(CI);
    if (It == Item) return R;
    R += 1 + (It->GetExpanded() ? It->GetValues()->Count() : 0);
  }
  return -1;
}

void TKxcInspectorGrid::UndoAll() {
  // Holds back the updates of the single items. EndUpdate must also run after an exception, or the
  // collection would stay locked and the grid would stop following it.
  FItems->BeginUpdate();
  try {
    for (TCollectionItem* CI : *FItems) static_cast<TKxcGridItem*>(CI)->UndoAll();
  } catch (...) {
    FItems->EndUpdate();
    throw;
  }
  FItems->EndUpdate();
}

void TKxcInspectorGrid::UndoCurent() {
  // The whole item is undone, even when the current row is just one of its values.
  if (TKxcGridItem* It = RowToItem(Row())) It->UndoAll();
}

bool TKxcInspectorGrid::SelectCell(Integer ACol, Integer ARow) { return TKxcStringGrid::SelectCell(ACol, ARow); }

void TKxcInspectorGrid::GetCellStyle(TObject* Sender, Integer& ACol, Integer& ARow, TcrvGridCellStyle& Style) {
  Style.BevelInner = bvNone;
  Style.BevelOuter = bvSpace;
  Style.BevelBold = false;
  TKxcGridItem* Current = RowToItem(Row());
  // On an empty sheet there is no current item, and the base class gets the style with just the
  // bevels set.
  if (Current) {
    if (ACol > 0) Style.BackColor = clBtnFace;
    else Style.BackColor = ARow == Row() ? clBtnShadow : DecColor(clBtnShadow, 20);
    if (!Style.Hot) {
      Style.TextColor = ACol == 0 ? TColor(0xFFFFFF) : clBlack;
      // The caption of the current item stands out even when the current row is one of its value
      // rows, because ItemToRow gives the item's own row.
      if (ACol == 0 && ARow == ItemToRow(Current)) Style.TextColor = TColor(0xFFFF);
    }
    Style.Interspace = ACol == 0 ? 13 : 3;
    Style.FontStyle = TFontStyles();
    if (TKxcGridItem* It = RowToItem(ARow)) {
      const Integer Sub = It->SubRow();
      // An own row is bold when any value of the item changed, a value row when its own value did.
      if (It->GetHasChanged() && (It->IsChanged(Sub) || Sub == 0)) Style.FontStyle = TFontStyles{fsBold};
    }
  }
  TKxcStringGrid::GetCellStyle(Sender, ACol, ARow, Style);
}

void TKxcInspectorGrid::GetCellGradientParams(TObject* Sender, Integer ACol, Integer ARow, TRect& CellRect,
                                              TKxcGradient*& Gradient) {
  TKxcStringGrid::GetCellGradientParams(Sender, ACol, ARow, CellRect, Gradient);
}

void TKxcInspectorGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  TKxcStringGrid::DrawCell(ACol, ARow, ARect, AState);
  if (ACol != 0) return;
  TKxcGridItem* It = RowToItem(ARow);
  if (!It || It->GetValues()->Count() < 2 || It->SubRow() != 0) return;
  TCanvas* C = Canvas();
  // Centres a box seven pixels high: in a row of 16 it runs from 5 to 12, with the bar at 8.
  const Integer Top = ARect.Top + (ARect.Height()) / 2 - 3;
  const TRect B(ARect.Left + 2, Top, ARect.Left + 9, Top + 7);
  C->FillRect(B);
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetWidth(1);
  C->MoveTo(B.Left + 1, B.Top + 3);
  C->LineTo(B.Right - 1, B.Top + 3);
  // The upright stroke turns the minus into a plus, the sign of a collapsed item.
  if (!It->GetExpanded()) {
    C->MoveTo(B.Left + 3, B.Top + 1);
    C->LineTo(B.Left + 3, B.Bottom - 1);
  }
}

void TKxcInspectorGrid::Resize() {
  TKxcStringGrid::Resize();
  if (ColCount() < 2) return;
  // Column 1 takes the room of the client area (which leaves out a shown
  // scroll bar) that the other columns and the grid lines leave.
  Integer Others = 0;
  for (Integer I = 0; I < ColCount(); ++I)
    if (I != 1) Others += GetColWidths(I);
  // With a client width of 200, column 0 at 64 and lines of 1, column 1 gets 200 - 64 - 2 = 134.
  // When no room is left, the default width is used, but at least 1.
  const Integer W1 = GetClientWidth() - Others - ColCount() * GetGridLineWidth();
  const Integer W = W1 > 0 ? W1 : std::max(1, GetDefaultColWidth());
  if (GetColWidths(1) != W) SetColWidths(1, W);
}

void TKxcInspectorGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxcStringGrid::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  Integer ACol = -1, ARow = -1;
  MouseToCell(X, Y, ACol, ARow);
  if (ACol != 0 || ARow < 0) return;
  TKxcGridItem* It = RowToItem(ARow);
  if (!It || It->SubRow() != 0) return;
  It->SetExpanded(!It->GetExpanded());
  // Expanding or collapsing moves the rows below, so the clicked row keeps its number and can be
  // made current after the rebuild.
  if (ARow < RowCount() && ColCount() > 1) SetRow(ARow);
}

void TKxcInspectorGrid::KeyPress(Char& Key) {
  const Char K = Key;
  if (K == '*' || K == '+' || K == '-') {
    TKxcGridItem* It = RowToItem(Row());
    if (!It) {
      TKxcStringGrid::KeyPress(Key);
      return;
    }
    const Integer Current = Row();
    const Integer Sub = It->SubRow();
    // A key with nothing to expand or collapse is typed like any other
    // (a value may start with a sign).
    bool Acts = false;
    if (K == '*') {
      for (TCollectionItem* CI : *FItems)
        if (auto* I = static_cast<TKxcGridItem*>(CI); !I->GetExpanded() && I->GetValues()->Count() >= 2) Acts = true;
    } else if (K == '+') {
      Acts = It->GetValues()->Count() >= 2 && !It->GetExpanded();
    } else {
      // Minus acts on the own row of an expanded item; on a value row it is typed, so "-5" can be
      // entered there.
      Acts = It->GetExpanded() && Sub == 0;
    }
    if (!Acts) {
      TKxcStringGrid::KeyPress(Key);
      return;
    }
    // A zero key swallows the sign, so it is not typed into the cell as well.
    Key = 0;
    if (K == '*') {
      FItems->BeginUpdate();
      for (TCollectionItem* CI : *FItems) static_cast<TKxcGridItem*>(CI)->SetExpanded(true);
      FItems->EndUpdate();
    } else if (K == '+') {
      if (It->GetValues()->Count() && !It->GetExpanded()) It->SetExpanded(true);
    } else if (It->GetValues()->Count() && It->GetExpanded() && Sub == 0) {
      It->SetExpanded(false);
    }
    if (Current < RowCount()) SetRow(Current);
    return;
  }
  TKxcStringGrid::KeyPress(Key);
}

// Must agree with the test at the top of SetValue: a cell opened here but refused there would take
// typing and drop it.
bool TKxcInspectorGrid::CanModifyCell(Integer ARow) {
  TKxcGridItem* It = RowToItem(ARow);
  if (!It) return false;
  return !(FItems->GetShowMultiValues() && It->SubRow() == 0 && It->GetValues()->Count() > 1);
}

bool TKxcInspectorGrid::CanEditModify() { return CanModifyCell(Row()); }

// Captions in column 0 and saved texts in column 2 stay read-only.
bool TKxcInspectorGrid::CanEditCell(Integer ACol, Integer ARow) { return ACol == 1 && CanModifyCell(ARow); }

String TKxcInspectorGrid::GetEditMask(Integer ACol, Integer ARow) {
  String Mask;
  if (TKxcGridItem* It = RowToItem(ARow); It && CanModifyCell(ARow)) Mask = It->EditMask;
  // The handler receives the item's mask, or an empty one for a row that cannot be edited, and may
  // replace it.
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, Mask);
  return Mask;
}

void TKxcInspectorGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  // OnSetEditText may free the grid.
  TComponentWatch Watch(this);
  TKxcStringGrid::SetEditText(ACol, ARow, Value);
  if (Watch.Gone()) return;
  TKxcGridItem* It = RowToItem(ARow);
  if (!It) return;
  const Integer Sub = It->SubRow();
  // SetValue does not rebuild, so other cells showing the same value are brought up to date below.
  It->SetValue(Sub, Value);
  if (Sub > 0) {
    const Integer Own = ItemToRow(It);
    // Changing b to x turns the own row's "[a,b]" into "[a,x]".
    SetCells(1, Own, It->GetValue());
    InvalidateRow(Own);
  } else if (It->GetExpanded() && It->GetValues()->Count() > 0) {
    // The own row edited the first value (multi-values not shown): the
    // first value row shows it too.
    const Integer First = ItemToRow(It) + 1;
    if (First < RowCount()) {
      SetCells(1, First, It->GetValues()->Get(0));
      InvalidateRow(First);
    }
  }
  // The edit may have set or cleared the change flag, which decides whether the row is bold.
  InvalidateRow(ARow);
}

// Values stands ahead of Expanded, the order SetExpanded needs: it turns true into false while
// fewer than two values are there.
VCL_CLASS_EX(TKxcGridItem, TCollectionItem, &DefaultFactory<TKxcGridItem>, {
  using C = TKxcGridItem;
  Published<C>(Rec)
      .Prop("Caption", &C::GetCaption, &C::SetCaption)
      .Prop("Values", &C::GetValues, &C::SetValues)
      .Prop("Expanded", &C::GetExpanded, &C::SetExpanded)
      .Default(false)
      .Prop("Selected", &C::GetSelected, &C::SetSelected)
      .Default(false)
      .Prop("HasChanged", &C::GetHasChanged, &C::SetHasChanged)
      .Stored(false);
})
VCL_CLASS_EX(TKxcGridItems, TCollection, nullptr, (void)0)
VCL_CLASS_EX(TKxcInspectorGrid, TKxcStringGrid, &DefaultFactory<TKxcInspectorGrid>, {
  Published<TKxcInspectorGrid>(Rec)
      .Redeclare("DefaultRowHeight")
      .Default(16)
      .Redeclare("ColCount")
      .Default(2)
      .Redeclare("RowCount")
      .Default(1)
      .Redeclare("FixedRows")
      .Default(0)
      .Redeclare("CaptionTextAlignment")
      .Default(taLeftJustify)
      .Redeclare("Options")
      .Default(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goEditing,
                            goAlwaysShowEditor});
})

}  // namespace kx
