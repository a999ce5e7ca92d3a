// Compound rows: columns made of child items, their widths in percent, the
// row's rectangles parted among them, and editing handed to the selected
// column. The date-time row is a date column beside a time column.
#include <algorithm>
#include <functional>
#include <optional>

#include "KxInspector.h"
#include "KxInspector.internal.h"
#include "SysUtils.h"

namespace kx {

namespace {
const String RsEKxInspItemNotAChild = "The item is not a row under this compound item";
const String RsEKxInspItemColNotFound = "The column does not belong to this compound item";
const String RsEKxInspItemItemIsNotCol = "The item is not a column of this compound item";
const String RsEKxAssertInspectorPainter = "The inspector has no painter to lay out the columns";
const String RsEKxInspDateTimeColumnGone = "The date or time column of this row was freed";
}  // namespace

VCL_ENUM(TInspectorCompoundItemFlag, icifSingleName, icifSingleNameUseFirstCol)
VCL_SET(TInspectorCompoundItemFlags, TInspectorCompoundItemFlag)

VCL_CLASS_EX(TKxInspectorCompoundColumn, TPersistent, nullptr, (void)0)

#define KX_COMPOUND_ITEM_CLASS(Name_, Parent_, Body_)                                        \
  VCL_CLASS_EX(Name_, Parent_, nullptr, {                                                    \
    RegisterInspectorItemClass(Rec, [](TKxCustomInspectorItem* P, TKxCustomInspectorData* D) \
                                        -> TKxCustomInspectorItem* { return new Name_(P, D); }); \
    Body_;                                                                                   \
  })

KX_COMPOUND_ITEM_CLASS(TKxInspectorCustomCompoundItem, TKxCustomInspectorItem, (void)0)
KX_COMPOUND_ITEM_CLASS(TKxInspectorCompoundItem, TKxInspectorCustomCompoundItem, (void)0)
KX_COMPOUND_ITEM_CLASS(TKxInspectorDateTimeItem, TKxInspectorCustomCompoundItem, {
  using I = TKxInspectorDateTimeItem;
  Published<I>(Rec)
      .Prop("DateFormat", &I::GetDateFormat, &I::SetDateFormat)
      .Prop("TimeShowAMPM", &I::GetTimeShowAMPM, &I::SetTimeShowAMPM).Default(false)
      .Prop("TimeShowSeconds", &I::GetTimeShowSeconds, &I::SetTimeShowSeconds).Default(true);
})

// ---------------------------------------------------------------------------
// Column
// ---------------------------------------------------------------------------
TKxInspectorCompoundColumn::TKxInspectorCompoundColumn(TKxInspectorCustomCompoundItem* AParent,
                                                       TKxCustomInspectorItem* AItem)
    : FParent(AParent) {
  // A null AItem equals the initial FItem, so the column simply starts empty. A refused item
  // raises here before anything has moved, and as the constructor did not finish, the destructor
  // does not run.
  SetItem(AItem);
}

// A column freed through ColumnItemGone comes here with FItem already null, so an item that is
// being destroyed is not put back among the rows.
TKxInspectorCompoundColumn::~TKxInspectorCompoundColumn() {
  if (FItem) FParent->ReturnChild(FItem);
}

// Swaps the column's item by moving the old one to the compound's rows and the new one out of
// them. An item held by another column is refused too: TakeChild took it out of the rows, so
// IndexOf no longer finds it.
void TKxInspectorCompoundColumn::SetItem(TKxCustomInspectorItem* Value) {
  if (Value == FItem) return;
  // Checked before anything moves, so a refused item leaves the column as
  // it was.
  if (Value && (Value->GetParent() != FParent || FParent->IndexOf(Value) < 0))
    throw EKxInspectorItem(RsEKxInspItemNotAChild);
  // FItem is cleared before ReturnChild, which may end an edit and so run other code; by then the
  // column must no longer claim the item.
  if (TKxCustomInspectorItem* Old = FItem) {
    FItem = nullptr;
    FParent->ReturnChild(Old);
  }
  // The item leaves the rows before it is recorded here. It must not stand in both places, since
  // the destructor would then add it to the rows a second time.
  if (Value) FParent->TakeChild(Value);
  FItem = Value;
  FParent->InvalidateList();
}

// The -1 counts as not shown in DivideRect and DrawColumns, so a caller has to follow with
// RecalcColumnWidths, as SetWidthExternal does, before the column can appear.
void TKxInspectorCompoundColumn::SetWidthSet(Integer Value) {
  FWidthSet = Value;
  FWidth = -1;
}

void TKxInspectorCompoundColumn::SetWidthExternal(Integer Value) {
  if (Value == FWidthSet) return;
  SetWidthSet(Value);
  // Passing this column serves its request first. With widths 60 and 40, asking 70 for the second
  // gives it 70, and the first, still asking for 60, gets the 30 left.
  FParent->RecalcColumnWidths(this);
  FParent->InvalidateItem();
}

// ---------------------------------------------------------------------------
// Compound item: life and columns
// ---------------------------------------------------------------------------
TKxInspectorCustomCompoundItem::TKxInspectorCustomCompoundItem(TKxCustomInspectorItem* AParent,
                                                               TKxCustomInspectorData* AData)
    : TKxCustomInspectorItem(AParent, AData) {
  FHasColumns = true;
  // The base constructor set its flags before this class could filter them.
  SetFlags(GetFlags());
}

TKxInspectorCustomCompoundItem::~TKxInspectorCustomCompoundItem() {
  // Each column hands its item back to the rows, which the base frees.
  FColumnsGone = true;
  std::vector<TKxInspectorCompoundColumn*> Columns;
  // The list is emptied before the first delete, so nothing reached from a column's destructor can
  // find a freed column in FColumns.
  Columns.swap(FColumns);
  for (auto It = Columns.rbegin(); It != Columns.rend(); ++It) delete *It;
  FSelectedColumnIndex = -1;
  // The base frees the rows next, no longer as a compound row's.
  FHasColumns = false;
}

// Takes the item out of FItems without freeing it; from here the column answers for it. An item
// that is not in the list is ignored.
void TKxInspectorCustomCompoundItem::TakeChild(TKxCustomInspectorItem* Item) {
  auto It = std::find(FItems.rbegin(), FItems.rend(), Item);
  // A reverse iterator's base() points one past its element, so it is advanced once first. In {a,
  // b, c} with b found, the erase hits index 1, which is b.
  if (It != FItems.rend()) FItems.erase(std::next(It).base());
}

void TKxInspectorCustomCompoundItem::ReturnChild(TKxCustomInspectorItem* Item) {
  if (FColumnsGone) {
    // Going away: the base frees its rows next, with no one to tell.
    FItems.push_back(Item);
    return;
  }
  // The item becomes a row of its own: what was typed into it is stored.
  if (Item->GetEditing()) {
    // Storing the typed value can run code that frees the item. The weak pointer tells, and a
    // freed item must not be added to the rows.
    std::weak_ptr<void> Life = Item->GetLife();
    Item->DoneEdit(false);
    if (Life.expired()) return;
  }
  Add(Item);
}

TKxInspectorCompoundColumn* TKxInspectorCustomCompoundItem::GetColumns(Integer Index) const {
  // The range test comes before the cast to size_t, which would turn a negative index into a huge
  // one.
  if (Index < 0 || Index >= GetColumnCount()) TList::Error(SListIndexError, Index);
  return FColumns[size_t(Index)];
}

Integer TKxInspectorCustomCompoundItem::IndexOfColumnPrim(const TKxInspectorCompoundColumn* Column) const {
  for (Integer I = GetColumnCount() - 1; I >= 0; --I)
    if (FColumns[size_t(I)] == Column) return I;
  return -1;
}

// Compares pointers without dereferencing Item, so it can be asked about an item that has since
// been freed. A null Item would match a column that holds no item, so callers that may have null
// must rule it out first.
Integer TKxInspectorCustomCompoundItem::IndexOfColumnPrim(const TKxCustomInspectorItem* Item) const {
  for (Integer I = GetColumnCount() - 1; I >= 0; --I)
    if (FColumns[size_t(I)]->GetItem() == Item) return I;
  return -1;
}

// Index may equal the column count, which appends. The column is built outside the try block: if
// its item is refused, nothing has been inserted and there is nothing to undo.
void TKxInspectorCustomCompoundItem::InsertColumnPrim(Integer Index, TKxCustomInspectorItem* Item) {
  if (Index < 0 || Index > GetColumnCount()) TList::Error(SListIndexError, Index);
  auto* Column = new TKxInspectorCompoundColumn(this, Item);
  try {
    FColumns.insert(FColumns.begin() + Index, Column);
    // The selection stays with its column.
    if (GetColumnCount() > 1 && Index <= FSelectedColumnIndex) ++FSelectedColumnIndex;
    RecalcColumnWidths(Column);
  } catch (...) {
    // Undoes just what was done: the insert itself may have failed, so the column is looked up
    // first. The selection is corrected before the erase, while the count and positions are those
    // the shift above was made with.
    auto It = std::find(FColumns.begin(), FColumns.end(), Column);
    if (It != FColumns.end()) {
      if (GetColumnCount() > 1 && It - FColumns.begin() <= FSelectedColumnIndex) --FSelectedColumnIndex;
      FColumns.erase(It);
    }
    // The column's destructor gives the item back to the rows, so a failed insert leaves it a
    // child row as before.
    delete Column;
    throw;
  }
  InvalidateItem();
}

void TKxInspectorCustomCompoundItem::InsertColumnPrim(Integer Index, Integer ChildIndex) {
  InsertColumnPrim(Index, GetItems(ChildIndex));
}

Integer TKxInspectorCustomCompoundItem::AddColumnPrim(TKxCustomInspectorItem* Item) {
  Integer Index = GetColumnCount();
  InsertColumnPrim(Index, Item);
  return Index;
}

Integer TKxInspectorCustomCompoundItem::AddColumnPrim(Integer ChildIndex) { return AddColumnPrim(GetItems(ChildIndex)); }

// A bad index raises in GetColumns before anything changes. The item is not freed: it goes back to
// the rows through the column's destructor.
void TKxInspectorCustomCompoundItem::DeleteColumnPrim(Integer Index) {
  TKxInspectorCompoundColumn* Column = GetColumns(Index);
  const bool WasSelected = Index == FSelectedColumnIndex;
  // Read before the erase, because GetEditing asks the selected column, and afterwards that index
  // may stand for another column.
  const bool WasEditing = WasSelected && GetEditing();
  std::weak_ptr<void> Life = GetLife();
  // The column leaves the list before it is deleted, since its destructor can end an edit and run
  // code that looks through the columns.
  FColumns.erase(FColumns.begin() + Index);
  delete Column;  // its item, editing or not, becomes a row again
  // Ending the item's edit may have freed this row, so no member may be touched until this test
  // has passed.
  if (Life.expired()) return;
  ColumnRemoved(Index);
  // The editor closed with the removed column, so it opens again on the column that is selected
  // now.
  if (WasEditing && IsSelectedRow()) InitEdit();
  InvalidateItem();
}

void TKxInspectorCustomCompoundItem::ColumnRemoved(Integer Index) {
  // The selection stays with its column when one before it goes, else
  // falls to the last column.
  if (Index < FSelectedColumnIndex) --FSelectedColumnIndex;
  // Reached with an index past the end or with no selection. Removing the selected last of three
  // columns gives 1; removing the sole column gives -1.
  if (!GetSelectedColumn()) FSelectedColumnIndex = GetColumnCount() - 1;
  // The columns left share the whole row again.
  RecalcColumnWidths(nullptr);
}

void TKxInspectorCustomCompoundItem::ColumnItemGone(TKxCustomInspectorItem* Item) {
  // During this row's own destruction the count is 0, so the search fails and the call does
  // nothing.
  Integer Index = IndexOfColumnPrim(Item);
  if (Index < 0) return;
  TKxInspectorCompoundColumn* Column = FColumns[size_t(Index)];
  FColumns.erase(FColumns.begin() + Index);
  // Must precede the delete, or the column's destructor would hand the dying item to ReturnChild.
  Column->FItem = nullptr;  // nothing to give back
  delete Column;
  ColumnRemoved(Index);
  TKxCustomInspector* I = GetInspector();
  // An inspector that is being torn down is not asked to repaint.
  if (I && !I->IsDestroying()) InvalidateItem();
}

void TKxInspectorCustomCompoundItem::DeleteColumnPrim(TKxInspectorCompoundColumn* Column) {
  Integer I = IndexOfColumnPrim(Column);
  if (I < 0) throw EKxInspectorItem(RsEKxInspItemColNotFound);
  DeleteColumnPrim(I);
}

void TKxInspectorCustomCompoundItem::DeleteColumnPrim(TKxCustomInspectorItem* Item) {
  // The null test is needed because a null item would match a column without an item and delete
  // that one.
  Integer I = Item ? IndexOfColumnPrim(Item) : -1;
  if (I < 0) throw EKxInspectorItem(RsEKxInspItemItemIsNotCol);
  DeleteColumnPrim(I);
}

// ---------------------------------------------------------------------------
// Widths and rectangles
// ---------------------------------------------------------------------------
void TKxInspectorCustomCompoundItem::RecalcColumnWidths(TKxInspectorCompoundColumn* Column) {
  // A hidden column (negative request) takes no room; a request over what
  // is left gets what is left.
  Integer Remaining = 100;
  // Columns that ask for 0 are collected here and sized last, when it is known what the fixed
  // requests leave.
  std::vector<TKxInspectorCompoundColumn*> Auto;
  auto Place = [&](TKxInspectorCompoundColumn* C) {
    const Integer Set = C->GetWidthSet();
    if (Set == 0) {
      Auto.push_back(C);
    } else if (Set < 0) {
      C->SetWidth(Set);
    } else {
      // Requests are served in turn: 70 and then 50 come out as 70 and 30, and a further fixed
      // column gets 0.
      const Integer W = std::min(Set, Remaining);
      C->SetWidth(W);
      Remaining -= W;
    }
  };
  // The column whose request changed is placed before the rest, so a shortage falls on the others.
  if (Column) Place(Column);
  for (Integer I = 0; I < GetColumnCount(); ++I)
    if (FColumns[size_t(I)] != Column) Place(FColumns[size_t(I)]);
  // With no sharing column the rest of the row stays unused: 30 and 30 leave 40 percent empty.
  if (Auto.empty()) return;
  const Integer Share = Remaining / Integer(Auto.size());
  for (TKxInspectorCompoundColumn* C : Auto) C->SetWidth(Share);
  // The remainder of the division goes to the first column collected. Three sharing columns with
  // 100 left get 34, 33 and 33.
  Auto.front()->SetWidth(Share + Remaining % Integer(Auto.size()));
}

void TKxInspectorCustomCompoundItem::SetRects(TInspectorPaintRect Kind, const TRect& Value) {
  TKxCustomInspectorItem::SetRects(Kind, Value);
  // The base has stored the row's own rectangle by now. DivideRect also reads the matching area
  // rectangle, so the area has to be set before the name or value rectangle, or the columns get an
  // outdated top and bottom.
  if (Kind == iprName || Kind == iprValue) {
    DivideRect(Kind, Value);
  } else if (Kind == iprEditValue && Value.IsEmpty()) {
    // The painter hides the row's editor: that is the column's.
    if (TKxInspectorCompoundColumn* C = GetSelectedColumn(); C && C->GetItem())
      C->GetItem()->SetRects(iprEditValue, TRect());
  }
}

void TKxInspectorCustomCompoundItem::DivideRect(TInspectorPaintRect Kind, const TRect& Value) {
  TKxInspectorPainter* P = GetInspector() ? GetInspector()->GetActivePainter() : nullptr;
  if (!P) throw EKxInspectorItem(RsEKxAssertInspectorPainter);
  const Integer DW = P->DividerWidth();
  Integer Shown = 0;
  for (Integer I = 0; I < GetColumnCount(); ++I)
    if (FColumns[size_t(I)]->GetWidth() > 0) ++Shown;
  // Dividers stand between shown columns, so there is one fewer than there are columns. A width of
  // 203 with two columns and a divider of 3 leaves 200 to share.
  const Integer Avail = std::max(0, Value.Width() - (Shown > 1 ? (Shown - 1) * DW : 0));
  // Each column gets its share of the available width; the fractions
  // are carried so that the columns end up together as wide as the row.
  const TInspectorPaintRect AreaKind = Kind == iprName ? iprNameArea : iprValueArea;
  const TRect Area = GetRects(AreaKind);
  double ExactSum = 0;
  Integer IntSum = 0;
  Integer Left = Value.Left;
  for (Integer I = 0; I < GetColumnCount(); ++I) {
    TKxInspectorCompoundColumn* C = FColumns[size_t(I)];
    // Starts with no width. A column that is not shown keeps it and still has it stored below, so
    // rectangles from an earlier layout cannot catch a mouse press.
    TRect R(Left, Value.Top, Left, Value.Bottom);
    if (C->GetWidth() > 0) {
      double W = C->GetWidth() / 100.0 * Avail;
      ExactSum += W;
      IntSum += Integer(W);
      // Widths of 34 and 33 percent of 105 are 35.7 and 34.65. The first is cut to 35; at the
      // second the exact sum is 70.35 against 69, so it is drawn 35 wide instead of 34.
      if (ExactSum - IntSum > 1) {
        ++IntSum;
        W += 1;
      }
      R.Right = Left + Integer(W);
      Left = R.Right + DW;
    }
    TKxCustomInspectorItem* Item = C->GetItem();
    if (!Item) continue;
    Item->SetRects(Kind, R);
    // Across, the column's area follows its own rectangle; from top to bottom it spans the row's
    // whole area, which is what MouseDown tests.
    Item->SetRects(AreaKind, TRect(R.Left, Area.Top, R.Right, Area.Bottom));
    if (Kind != iprValue) continue;
    // CalcEditBasedRects takes no item, so the painter's current item is switched to the column's
    // for the call. It is put back on the failing path as well, or the painter would go on with
    // the column's item in place of the row.
    TKxCustomInspectorItem* Saved = P->FItem;
    P->FItem = Item;
    try {
      P->CalcEditBasedRects();
    } catch (...) {
      P->FItem = Saved;
      throw;
    }
    P->FItem = Saved;
  }
}

// From is not examined itself, so -1 with Step 1 finds the first shown column, and the count with
// Step -1 the last. Step must not be 0, as the index would then stand still.
Integer TKxInspectorCustomCompoundItem::NextShownColumn(Integer From, Integer Step) const {
  for (Integer I = From + Step; I >= 0 && I < GetColumnCount(); I += Step)
    if (FColumns[size_t(I)]->GetWidth() > 0 && FColumns[size_t(I)]->GetItem()) return I;
  return -1;
}

Integer TKxInspectorCustomCompoundItem::LastDrawnColumn() const {
  for (Integer I = GetColumnCount() - 1; I >= 0; --I)
    if (FColumns[size_t(I)]->GetWidth() > 0) return I;
  // With no shown column, index 0 still lets DrawColumns visit the first one. Without columns, -1
  // keeps its loop from running.
  return GetColumnCount() > 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Selection and editing
// ---------------------------------------------------------------------------
bool TKxInspectorCustomCompoundItem::IsSelectedRow() const {
  TKxCustomInspector* I = GetInspector();
  return I && !I->IsDestroying() && I->GetSelected() == this;
}

// SetSelectedColumnIndex stores its value unchecked, so the range is tested here; an index out of
// range means that no column is selected.
TKxInspectorCompoundColumn* TKxInspectorCustomCompoundItem::GetSelectedColumn() const {
  Integer I = FSelectedColumnIndex;
  return I >= 0 && I < GetColumnCount() ? FColumns[size_t(I)] : nullptr;
}

void TKxInspectorCustomCompoundItem::SetSelectedColumn(TKxInspectorCompoundColumn* Value) {
  // Null or a column of another row gives -1, which clears the selection.
  SetSelectedColumnIndex(IndexOfColumnPrim(Value));
}

void TKxInspectorCustomCompoundItem::SetSelectedColumnIndex(Integer Value) {
  if (Value == FSelectedColumnIndex) return;
  std::weak_ptr<void> Life = GetLife();
  // Runs before the index changes, because DoneEdit goes to the selected column; later it would
  // reach the new column and leave the old editor open.
  DoneEdit(false);
  // Storing the edit may have freed this row.
  if (Life.expired()) return;
  FSelectedColumnIndex = Value;
  // Only the inspector's selected row has an editor.
  if (IsSelectedRow()) InitEdit();
  InvalidateItem();
}

namespace {
// Folds "no column" and "a column without an item" into one null, so the forwarding methods below
// need a single test and do nothing in either case.
TKxCustomInspectorItem* ItemOf(const TKxInspectorCompoundColumn* C) { return C ? C->GetItem() : nullptr; }
}  // namespace

bool TKxInspectorCustomCompoundItem::GetEditing() const {
  TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn());
  return I && I->GetEditing();
}

TCustomEdit* TKxInspectorCustomCompoundItem::GetEditCtrl() const {
  TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn());
  return I ? I->GetEditCtrl() : nullptr;
}

bool TKxInspectorCustomCompoundItem::GetEditCtrlDestroying() const {
  TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn());
  return I && I->GetEditCtrlDestroying();
}

void TKxInspectorCustomCompoundItem::InitEdit() {
  if (TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn())) I->InitEdit();
}

void TKxInspectorCustomCompoundItem::DoneEdit(bool CancelEdits) {
  if (TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn())) I->DoneEdit(CancelEdits);
}

void TKxInspectorCustomCompoundItem::HideEditorOfLostRow() {
  if (TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn())) I->HideEditorOfLostRow();
}

void TKxInspectorCustomCompoundItem::ShowEditorAgain() {
  if (TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn())) I->ShowEditorAgain();
}

bool TKxInspectorCustomCompoundItem::EditFocused() {
  TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn());
  return I && I->GetEditCtrl() && I->GetEditCtrl()->Focused();
}

void TKxInspectorCustomCompoundItem::SetFocus() {
  if (TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn())) I->SetFocus();
}

void TKxInspectorCustomCompoundItem::EditKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn());
  // Without an open column editor the key gets the base row's handling.
  if (I && I->GetEditing())
    I->EditKeyDown(Sender, Key, Shift);
  else
    TKxCustomInspectorItem::EditKeyDown(Sender, Key, Shift);
}

void TKxInspectorCustomCompoundItem::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  const TPoint P(X, Y);
  for (Integer I = GetColumnCount() - 1; I >= 0; --I) {
    TKxCustomInspectorItem* Item = FColumns[size_t(I)]->GetItem();
    // A press on the gap between two columns lies in neither area, so it changes nothing.
    if (!Item || !(Item->GetRects(iprNameArea).Contains(P) || Item->GetRects(iprValueArea).Contains(P))) continue;
    std::weak_ptr<void> ItemLife = Item->GetLife();
    SetSelectedColumnIndex(I);
    // Selecting may store the previous column's edit and so free items. The row's items are freed
    // with it, so a live item means the row still stands and may be asked for its selection, which
    // that code may also have moved elsewhere.
    if (!ItemLife.expired() && ItemOf(GetSelectedColumn()) == Item) Item->MouseDown(Button, Shift, X, Y);
    return;
  }
}

void TKxInspectorCustomCompoundItem::Deactivate() {
  if (TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn())) I->Deactivate();
}

void TKxInspectorCustomCompoundItem::StopTracking() {
  if (TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn())) I->StopTracking();
}

// The rest of a press goes where the press went.
void TKxInspectorCustomCompoundItem::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // No hit test here: the press selected its column, which goes on receiving the moves even when
  // the pointer has left it.
  if (TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn())) I->MouseMove(Shift, X, Y);
}

void TKxInspectorCustomCompoundItem::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn())) I->MouseUp(Button, Shift, X, Y);
}

void TKxInspectorCustomCompoundItem::SetFlags(TInspectorItemFlags Value) {
  // Applied to whatever a caller passes, so the row cannot be given a list, a button or an
  // editable value of its own; those belong to the columns' items.
  Value = Value - TInspectorItemFlags{iifQualifiedNames, iifAutoUpdate, iifMultiLine, iifValueList,
                                      iifAllowNonListValues, iifOwnerDrawListFixed, iifOwnerDrawListVariable,
                                      iifEditButton, iifOwnerDrawListMaxHeight};
  Value = Value + TInspectorItemFlags{iifReadonly, iifEditFixed};
  TKxCustomInspectorItem::SetFlags(Value);
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------
void TKxInspectorCustomCompoundItem::SetCompoundItemFlags(TInspectorCompoundItemFlags Value) {
  // The first-column name implies a single name. When the single name is being switched off, the
  // dependent flag goes too; otherwise the second branch would put the single name straight back.
  // With both set, SetSingleName(false) gives an empty set, while asking for the dependent flag
  // alone from an empty set gives both.
  if (FCompoundItemFlags.Contains(icifSingleName) && !Value.Contains(icifSingleName))
    Value.Exclude(icifSingleNameUseFirstCol);
  else if (Value.Contains(icifSingleNameUseFirstCol))
    Value.Include(icifSingleName);
  if (Value == FCompoundItemFlags) return;
  FCompoundItemFlags = Value;
  InvalidateItem();
}

void TKxInspectorCustomCompoundItem::SetSingleName(bool Value) {
  TInspectorCompoundItemFlags F = FCompoundItemFlags;
  Value ? F.Include(icifSingleName) : F.Exclude(icifSingleName);
  SetCompoundItemFlags(F);
}

void TKxInspectorCustomCompoundItem::SetSingleNameUseFirstCol(bool Value) {
  TInspectorCompoundItemFlags F = FCompoundItemFlags;
  Value ? F.Include(icifSingleNameUseFirstCol) : F.Exclude(icifSingleNameUseFirstCol);
  SetCompoundItemFlags(F);
}

String TKxInspectorCustomCompoundItem::QualifyingPrefix() const {
  TKxCustomInspectorItem* P = GetParent();
  return P && P->GetQualifiedNames() ? P->GetDisplayName() + "." : String();
}

String TKxInspectorCustomCompoundItem::GetDisplayName() const {
  // Without a single name the row answers with an empty name, and DrawName lets the columns draw
  // theirs.
  if (!GetSingleName()) return String();
  if (!GetSingleNameUseFirstCol()) return TKxCustomInspectorItem::GetDisplayName();
  TKxCustomInspectorItem* First = GetColumnCount() > 0 ? FColumns[0]->GetItem() : nullptr;
  return QualifyingPrefix() + (First ? First->GetDisplayName() : String());
}

void TKxInspectorCustomCompoundItem::SetDisplayName(const String& Value) {
  if (!GetSingleName()) return;
  if (!GetSingleNameUseFirstCol()) {
    TKxCustomInspectorItem::SetDisplayName(Value);
    return;
  }
  String S = Value;
  const String Prefix = QualifyingPrefix();
  // Takes off the prefix that GetDisplayName adds, so a name read from the row can be written
  // back. With the prefix "Font.", "Font.Size" is stored in the first column as "Size".
  if (!Prefix.empty() && S.compare(0, Prefix.size(), Prefix) == 0) S.erase(0, Prefix.size());
  TKxCustomInspectorItem* First = GetColumnCount() > 0 ? FColumns[0]->GetItem() : nullptr;
  if (First && S != First->GetDisplayName()) {
    First->SetDisplayName(S);
    InvalidateItem();
  }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
void TKxInspectorCustomCompoundItem::ApplyNameLook(TCanvas* ACanvas, bool Selected) {
  TKxCustomInspector* I = GetInspector();
  TKxInspectorPainter* P = I ? I->GetActivePainter() : nullptr;
  if (!P) return;
  if (Selected) {
    const bool F = I->Focused();
    ACanvas->Brush()->SetColor(F ? P->GetSelectedColor() : P->GetHideSelectColor());
    ACanvas->SetFont(F ? P->GetSelectedFont() : P->GetHideSelectFont());
  } else {
    ACanvas->Brush()->SetColor(P->GetBackgroundColor());
    ACanvas->SetFont(P->GetNameFont());
  }
}

void TKxInspectorCustomCompoundItem::DrawDivider(TKxInspectorPainter* P, TKxCustomInspectorItem* ColumnItem,
                                                 TInspectorPaintRect Kind) {
  if (!P) return;
  const TRect R = ColumnItem->GetRects(Kind);
  // The line runs down the last pixel column inside the rectangle: right 80, top 10 and bottom 26
  // give x 79, from 11 to 24.
  P->PaintDivider(R.Right - 1, R.Top + 1, R.Bottom - 2);
}

void TKxInspectorCustomCompoundItem::DrawColumns(TCanvas* ACanvas, TInspectorPaintRect Kind,
                                                 const std::function<void(Integer, TKxCustomInspectorItem*)>& Draw) {
  const Integer Last = LastDrawnColumn();
  // A column's drawing (a user's item) may free this row with its
  // inspector: the columns stop, and neither it nor the canvas is touched.
  const std::weak_ptr<void> Life = GetLife();
  // It may also free the look drawing the row, or change the inspector's
  // look: the columns left are not drawn in a look that was never set up
  // on this canvas (the old look, if it stands, ends the row). The dividers
  // are drawn by the look only when it draws on this canvas (a look put in
  // while an earlier part of the row was drawn has not been set up yet).
  TKxCustomInspector* Insp = GetInspector();
  TKxInspectorPainter* Look = Insp ? Insp->GetActivePainter() : nullptr;
  if (Look && Look->GetCanvas() != ACanvas) Look = nullptr;
  const std::optional<TKxInspectorPainter::TPaintLife> LookLife =
      Look ? std::optional<TKxInspectorPainter::TPaintLife>(std::in_place, Look) : std::nullopt;
  for (Integer I = 0; I <= Last; ++I) {
    TKxInspectorCompoundColumn* C = FColumns[size_t(I)];
    TKxCustomInspectorItem* Item = C->GetItem();
    // A width of 0 still goes to Draw, which matters when LastDrawnColumn falls back to the first
    // column; a negative width is skipped.
    if (!Item || C->GetWidth() < 0) continue;
    // Saved for each column, so a font or brush set by one item does not carry over to the next.
    Integer State = SaveCanvasState(ACanvas);
    try {
      Draw(I, Item);
      if (Life.expired()) {
        // The saved entry is dropped by setting the counter back, without restoring anything to a
        // canvas that may have gone with the inspector.
        InspectorUnit().CanvasTop() = State - 1;
        return;
      }
      // Gone is asked first, so a freed look is recognized without relying on its address. The row
      // is alive at this point, so its inspector can be asked.
      if (Look && (LookLife->Gone() || Insp->GetActivePainter() != Look)) {
        RestoreCanvasState(ACanvas, State);
        return;
      }
      // Last is the last shown column, so no divider follows it; a column of width 0 gets none
      // either.
      if (I < Last && C->GetWidth() > 0) DrawDivider(Look, Item, Kind);
    } catch (...) {
      // The same choice as after a normal return: a drawing that raises may have freed the row as
      // well.
      if (Life.expired())
        InspectorUnit().CanvasTop() = State - 1;
      else
        RestoreCanvasState(ACanvas, State);
      throw;
    }
    RestoreCanvasState(ACanvas, State);
  }
}

void TKxInspectorCustomCompoundItem::DrawName(TCanvas* ACanvas) {
  const TKxInspectorPainter::TOwnRowDrawing Own(this);
  const bool Selected = IsSelectedRow();
  if (GetSingleName()) {
    ApplyNameLook(ACanvas, Selected);
    // Filled only for the selected row; the selection colour covers the whole name area, not just
    // the text's rectangle.
    if (Selected) ACanvas->FillRect(GetRects(iprNameArea));
    TKxCustomInspectorItem::DrawName(ACanvas);
    return;
  }
  const TRect Area = GetRects(iprNameArea);
  DrawColumns(ACanvas, iprName, [&](Integer I, TKxCustomInspectorItem* Item) {
    // Each column's part of the name area in its own look, so that only
    // the selected column shows selected.
    ApplyNameLook(ACanvas, Selected && I == FSelectedColumnIndex);
    const TRect N = Item->GetRects(iprName);
    ACanvas->FillRect(TRect(N.Left, Area.Top, N.Right, Area.Bottom));
    Item->DrawName(ACanvas);
  });
}

void TKxInspectorCustomCompoundItem::DrawValue(TCanvas* ACanvas) {
  const TKxInspectorPainter::TOwnRowDrawing Own(this);
  DrawColumns(ACanvas, iprValue, [&](Integer, TKxCustomInspectorItem* Item) { Item->DrawValue(ACanvas); });
}

void TKxInspectorCustomCompoundItem::DrawEditor(TCanvas* ACanvas) {
  // The row has no editor of its own; the columns draw theirs with their
  // values. Only the painter hiding the row's editor comes here.
  if (TKxCustomInspectorItem* I = ItemOf(GetSelectedColumn())) I->DrawEditor(ACanvas);
}

// ---------------------------------------------------------------------------
// Date-time item
// ---------------------------------------------------------------------------
TKxInspectorDateTimeItem::TKxInspectorDateTimeItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData)
    : TKxInspectorCustomCompoundItem(AParent, AData) {
  // SetCompoundItemFlags adds icifSingleName to this, so the row shows one name, taken from column
  // 0.
  SetCompoundItemFlags(TInspectorCompoundItemFlags{icifSingleNameUseFirstCol});
  // Both items get this row as parent and the same data, so they work on one value. They have to
  // be child rows before AddColumnPrim, which refuses anything else.
  FDateItem = new TKxInspectorDateItem(this, AData);
  FTimeItem = new TKxInspectorTimeItem(this, AData);
  // The date goes first because column 0 names the row and is selected at the start. Alone it gets
  // 100 percent; once the time column joins, both ask for 0 and get 50 each.
  AddColumnPrim(FDateItem);
  AddColumnPrim(FTimeItem);
}

// Reached from Column when the stored pointer belongs to no column any more. The lookup compares
// addresses only, so a freed item is not touched before this raises.
void TKxInspectorDateTimeItem::ColumnGone() { throw EKxInspectorItem(RsEKxInspDateTimeColumnGone); }

}  // namespace kx
