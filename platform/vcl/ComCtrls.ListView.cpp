/*
 * Draws and runs a list view by itself: layout, selection, scrolling, input and caption editing
 * are worked out here, while the outside world is still told through LVN_ and NM_ notifications. A
 * state change goes through NativeSetState, NotifyItem and Notify, and CNNotify turns the
 * notification into the virtual methods and the On... events. Geometry comes from CellSize and
 * LayoutItem, measured again on each call, with FTopLine as the scroll position in lines. Handlers
 * may delete rows in the middle of an operation, so code that goes on after a notification checks
 * the index or looks the item up again. FAnchor, FHot and FEditIndex are plain row numbers, which
 * changes to the list have to keep up to date.
 */
#include "vcl/ComCtrls.ListView.h"

#include <algorithm>
#include <cstring>

#include "SysUtils.h"
#include "gfx/ImgList.h"
#include "vcl/ComCtrls.internal.h"
#include "vcl/ComponentWatch.h"
#include "vcl/StdCtrls.h"

namespace vcl {

VCL_ENUM(TViewStyle, vsIcon, vsSmallIcon, vsList, vsReport)
VCL_ENUM(TItemChange, ctText, ctImage, ctState)
VCL_ENUM(TDisplayCode, drBounds, drIcon, drLabel, drSelectBounds)
VCL_ENUM(TIconArrangement, iaTop, iaLeft)
VCL_ENUM(TListArrangement, arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid)
VCL_ENUM(TItemState, isNone, isCut, isDropHilited, isFocused, isSelected, isActivating)
VCL_ENUM(TSearchDirection, sdLeft, sdRight, sdAbove, sdBelow, sdAll)

namespace {

// The timer that runs between a click on the label of the one selected item and the start of
// editing. WM_TIMER messages with another id go on to the base class.
constexpr UINT_PTR EditTimerId = 0x7411;

// Throws and never returns, so a caller can use it as the whole body of a failed range check. An
// index of 7 gives "List index out of bounds (7)".
[[noreturn]] void IndexError(Integer Index) {
  throw EListError(Format("List index out of bounds (%d)", {Index}));
}

// Packs a state image index into bits 12 to 15 of a state word, the bits that LVIS_STATEIMAGEMASK
// covers: 2 becomes 0x2000. Zero and negative indexes both give no bits, so the word alone cannot
// tell 0 from -1.
UINT StateImageBits(Integer StateIndex) {
  return StateIndex > 0 ? INDEXTOSTATEIMAGEMASK(UINT(StateIndex) & 0xF) : 0;
}

// Picks one kind of change for the event even when several flags are set: text wins over image,
// and whatever is left counts as a state change.
TItemChange ChangeOf(UINT Changed) {
  if (Changed & LVIF_TEXT) return ctText;
  if (Changed & LVIF_IMAGE) return ctImage;
  return ctState;
}

}  // namespace

// ---------------------------------------------------------------------------
// The in-place caption editor
// ---------------------------------------------------------------------------
class TListEditor : public TInPlaceEdit {
 public:
  // The callback passes the end of editing on to the view. Losing the focus accepts the text, but
  // only while this is still the view's editor and an edit is running: NativeEndEdit and the
  // view's destructor set FEditIndex to -1 before they take the editor away, so the focus loss
  // they cause does nothing.
  explicit TListEditor(TCustomListView* View)
      : TInPlaceEdit(
            [this, View](bool Cancel, bool FocusLost) {
              if (!FocusLost)
                View->NativeEndEdit(Cancel);
              else if (View->FEditor.get() == this && View->FEditIndex >= 0)
                View->NativeEndEdit(false);
            },
            false) {}
};

// ---------------------------------------------------------------------------
// TListColumn, TListColumns
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TListColumn, TCollectionItem, &DefaultFactory<TListColumn>, {
  Published<TListColumn>(Rec)
      .Prop("Alignment", &TListColumn::GetAlignment, &TListColumn::SetAlignment).Default(taLeftJustify)
      .Prop("AutoSize", &TListColumn::GetAutoSize, &TListColumn::SetAutoSize).Default(false)
      .Prop("Caption", &TListColumn::GetCaption, &TListColumn::SetCaption)
      .Prop("ImageIndex", &TListColumn::GetImageIndex, &TListColumn::SetImageIndex).Default(-1)
      .Prop("MaxWidth", &TListColumn::GetMaxWidth, &TListColumn::SetMaxWidth).Default(0)
      .Prop("MinWidth", &TListColumn::GetMinWidth, &TListColumn::SetMinWidth).Default(0)
      .Prop("Tag", &TListColumn::Tag)
      .Prop("Width", &TListColumn::GetWidth, &TListColumn::SetWidth).Default(50);
})

TListColumn::TListColumn(TCollection* Collection) : TCollectionItem(Collection) {}

// Copies the fields directly instead of calling the setters, so one change is reported and not one
// for each property, and the width is not clamped against limits that are only half copied.
// FWidthType and FWidth belong together: the first holds the mode, the second the last fixed
// width.
void TListColumn::Assign(TPersistent* Source) {
  if (auto* C = dynamic_cast<TListColumn*>(Source)) {
    FCaption = C->FCaption;
    FAlignment = C->FAlignment;
    FWidth = C->FWidth;
    FWidthType = C->FWidthType;
    FAutoSize = C->FAutoSize;
    FMinWidth = C->FMinWidth;
    FMaxWidth = C->FMaxWidth;
    FImageIndex = C->FImageIndex;
    Tag = C->Tag;
    DoChange();
    return;
  }
  TCollectionItem::Assign(Source);
}

String TListColumn::GetDisplayName() const {
  return FCaption.empty() ? TCollectionItem::GetDisplayName() : FCaption;
}

// Null when the column is in no collection or in one that is not a TListColumns; GetWidth then
// falls back on the stored width.
TCustomListView* TListColumn::ListView() const {
  auto* Cols = dynamic_cast<TListColumns*>(Collection());
  return Cols ? Cols->Owner_() : nullptr;
}

// Reports the change to the collection, whose Update override has the view laid out and painted
// again.
void TListColumn::DoChange() { Changed(false); }

void TListColumn::SetCaption(const String& V) {
  if (FCaption == V) return;
  FCaption = V;
  DoChange();
}

void TListColumn::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  DoChange();
}

// A FWidthType of 0 or more means a fixed width, returned from FWidth. A negative one is a mode
// and is measured on each call, so the result follows the caption, the items and the font without
// any cached value to refresh.
TWidth TListColumn::GetWidth() const {
  TCustomListView* LV = ListView();
  if (FWidthType >= 0 || !LV) return FWidth;
  // Sized to the caption, or to the widest text of the column.
  Integer Col = GetIndex();
  // The 12 pixels match the margin of 6 on either side that PaintHeader and PaintItem leave. With
  // ColumnTextWidth the caption does not count, only the cells do: texts of 40 and 70 pixels give
  // a width of 82, and a list without items gives 0 before any image is added.
  Integer W = LV->TextWidthOf(FCaption) + 12;
  if (FWidthType == ColumnTextWidth) {
    W = 0;
    Integer N = LV->Items()->Count();
    for (Integer I = 0; I < N; ++I) {
      TListItem* It = LV->Items()->Item(I);
      // Column 0 shows the caption, so sub-item 0 belongs to column 1. A row with too few
      // sub-items is measured as empty text.
      String S = Col == 0 ? It->Caption() : (Col - 1 < It->SubItems()->Count() ? It->SubItems()->Get(Col - 1) : "");
      W = std::max(W, LV->TextWidthOf(S) + 12);
    }
    // Only the first column shows the small image, which takes its width and a gap of 2: 16-pixel
    // images add 18.
    if (Col == 0 && LV->GetSmallImages()) W += LV->GetSmallImages()->GetWidth() + 2;
  }
  return W;
}

// Fixed widths are held within the limits, where 0 means no limit; the upper limit is tested last
// and wins if the two conflict. With a minimum of 20, a width of 5 is stored as 20. Negative
// values are modes and pass unclamped.
void TListColumn::SetWidth(TWidth V) {
  if (V >= 0) {
    if (FMinWidth > 0 && V < FMinWidth) V = FMinWidth;
    if (FMaxWidth > 0 && V > FMaxWidth) V = FMaxWidth;
  }
  // For a mode only FWidthType has to match; for a fixed width both fields must, because FWidth
  // keeps its old value while a mode is set.
  if (FWidthType == V && (V < 0 || FWidth == V)) return;
  FWidthType = V;
  // A mode leaves FWidth alone, so the last fixed width stays stored.
  if (V >= 0) FWidth = V;
  DoChange();
}

void TListColumn::SetAutoSize(bool V) {
  if (FAutoSize == V) return;
  FAutoSize = V;
  DoChange();
}

// A negative limit is stored as 0, which means none. A fixed width below the new limit is raised
// at once through SetWidth, which also reports the change; a measured width is left as it is.
void TListColumn::SetMinWidth(TWidth V) {
  FMinWidth = std::max(V, 0);
  if (FMinWidth > 0 && FWidthType >= 0 && FWidth < FMinWidth) SetWidth(FMinWidth);
}

// The counterpart of SetMinWidth: a fixed width of 120 becomes 80 when the limit is set to 80,
// while measured widths are not limited.
void TListColumn::SetMaxWidth(TWidth V) {
  FMaxWidth = std::max(V, 0);
  if (FMaxWidth > 0 && FWidthType >= 0 && FWidth > FMaxWidth) SetWidth(FMaxWidth);
}

void TListColumn::SetImageIndex(Integer V) {
  if (FImageIndex == V) return;
  FImageIndex = V;
  DoChange();
}

VCL_CLASS_EX(TListColumns, TCollection, nullptr, (void)0)

TListColumns::TListColumns(TCustomListView* AOwner) : TCollection(TListColumn::StaticClass()), FOwner(AOwner) {}

TPersistent* TListColumns::GetOwner() const { return FOwner; }

// Lays out the whole view whichever column changed, since a new width moves the columns to its
// right. During the view's destruction nothing is done, because the layout code needs the item
// list.
void TListColumns::Update(TCollectionItem*) {
  if (FOwner && !FOwner->FDestroying) FOwner->ItemsChanged(true);
}

// ---------------------------------------------------------------------------
// TListItem
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TListItem, TPersistent,
             [](TObject* Arg) -> TObject* { return new TListItem(dynamic_cast<TListItems*>(Arg)); }, (void)0)

uint64_t TListItem::Serial(const TListItem* Item) { return Item ? LiveSetOf<TListItem>().Serial(Item) : 0; }

// The item enters the set of live items here and leaves it as the last step of the destructor.
// Serial asks that same set, and answers 0 for a null item.
TListItem::TListItem(TListItems* AOwner) : FOwner(AOwner) { LiveSetOf<TListItem>().Add(this); }

// Takes the item out of its list as part of freeing it, so a plain delete is enough for Delete and
// Clear. An owner-data item has a row number in FOwnerIndex, never was in FItems, and skips all of
// this.
TListItem::~TListItem() {
  // Must come before the notifications: from here on Changed and the sub-item callback stay quiet,
  // a second Delete is ignored, and Clear refuses to run from an OnDeletion handler.
  FDeleting = true;
  if (FOwner && FOwnerIndex < 0) {
    auto& V = FOwner->FItems;
    auto It = std::find(V.begin(), V.end(), this);
    if (It != V.end()) {
      Integer Index = Integer(It - V.begin());
      TCustomListView* LV = FOwner->FOwner;
      // The edit is cancelled and LVN_DELETEITEM sent while the item is still in FItems, because
      // CNNotify finds the item by its index and hands it to OnDeletion.
      if (LV && LV->FEditIndex == Index) FireFromDestructor(LV, [&] { LV->NativeEndEdit(true); });
      if (LV) FireFromDestructor(LV, [&] { LV->NotifyItem(LVN_DELETEITEM, Index, 0, 0, 0); });
      // The handlers that just ran may have added, removed or sorted items, so the position found
      // earlier no longer counts.
      It = std::find(V.begin(), V.end(), this);
      if (It != V.end()) {
        Index = Integer(It - V.begin());
        V.erase(It);
        if (LV) {
          // Row numbers past the erased one move down by one: with row 3 gone, an anchor of 5
          // becomes 4. An anchor on the erased row itself becomes -1, meaning none.
          if (LV->FAnchor > Index) --LV->FAnchor; else if (LV->FAnchor == Index) LV->FAnchor = -1;
          if (LV->FHot == Index) LV->FHot = -1;
          if (LV->FEditIndex > Index) --LV->FEditIndex;
          if (!FOwner->FClearing) LV->ItemsChanged(true);
        }
      }
    }
  }
  LiveSetOf<TListItem>().Remove(this);
}

// Uses the setters, so each copied property has its usual effects: events, repainting and, with a
// sorting view, a new sort that may move this item. Selection and focus are not copied.
void TListItem::Assign(TPersistent* Source) {
  if (auto* I = dynamic_cast<TListItem*>(Source)) {
    SetCaption(I->FCaption);
    SetData(I->FData);
    SetImageIndex(I->FImageIndex);
    SetStateIndex(I->FStateIndex);
    SetOverlayIndex(I->FOverlayIndex);
    SetIndent(I->FIndent);
    GetSubItems()->Assign(I->GetSubItems());
    return;
  }
  TPersistent::Assign(Source);
}

TCustomListView* TListItem::GetListView() const { return FOwner ? FOwner->FOwner : nullptr; }
HWND TListItem::GetHandle() const { return FOwner ? FOwner->GetHandle() : 0; }

// Gives -1 for an item without an owner or not yet in the list. An ordinary item is searched for
// from the start, so the cost grows with the list; avoid calling this in a loop over all items.
Integer TListItem::GetIndex() const {
  if (FOwnerIndex >= 0) return FOwnerIndex;
  if (!FOwner) return -1;
  auto& V = FOwner->FItems;
  auto It = std::find(V.begin(), V.end(), this);
  return It == V.end() ? -1 : Integer(It - V.begin());
}

// Sends LVN_ITEMCHANGED with the same state as old and new. CNNotify therefore fires OnChange but
// not OnSelectItem, which needs a difference in the selected bit. An item outside a list, or one
// being deleted, reports nothing.
void TListItem::Changed(TItemChange C) {
  // A temporary owner-data item is filled by OnData: nothing to tell.
  if (FOwnerIndex >= 0) return;
  TCustomListView* LV = GetListView();
  Integer I = GetIndex();
  if (!LV || I < 0 || FDeleting) return;
  LV->NotifyItem(LVN_ITEMCHANGED, I, C == ctText ? LVIF_TEXT : C == ctImage ? LVIF_IMAGE : LVIF_STATE, GetState(),
                 GetState());
  LV->InvalidateItem(I);
}

void TListItem::SetCaption(const String& V) {
  if (FCaption == V) return;
  FCaption = V;
  Changed(ctText);
  TCustomListView* LV = GetListView();
  // With a text sort the whole list is sorted after each new caption, so the item may have another
  // index when this returns. BeginUpdate holds back the layout but not this sort.
  if (LV && FOwnerIndex < 0 && (LV->FSortType == stText || LV->FSortType == stBoth)) LV->AlphaSort();
}

// The list is made on first use. Its callback holds a plain pointer to the item, which works
// because the item owns the list the callback sits in.
TStrings* TListItem::GetSubItems() const {
  if (!FSubItems) {
    FSubItems = std::make_unique<TControlItems>();
    auto* Self = const_cast<TListItem*>(this);
    FSubItems->OnItemsChange = [Self]() {
      // While an owner-data item is being filled, its strings change on each fetch; repainting for
      // that would cause the next fetch.
      if (Self->FOwnerIndex >= 0) return;
      if (TCustomListView* LV = Self->GetListView()) {
        Integer I = Self->GetIndex();
        if (I >= 0 && !Self->FDeleting) LV->InvalidateItem(I);
      }
    };
  }
  return FSubItems.get();
}

void TListItem::SetSubItems(TStrings* V) { GetSubItems()->Assign(V); }

// Data is not shown, so nothing is repainted; it matters only to a view that sorts by data, which
// sorts again at once.
void TListItem::SetData(void* V) {
  if (FData == V) return;
  FData = V;
  TCustomListView* LV = GetListView();
  if (LV && FOwnerIndex < 0 && (LV->FSortType == stData || LV->FSortType == stBoth)) LV->AlphaSort();
}

void TListItem::SetImageIndex(Integer V) {
  if (FImageIndex == V) return;
  FImageIndex = V;
  Changed(ctImage);
}

// For an item in the list the change goes through NativeSetState, so OnChanging can refuse it and
// StoreState writes the field. During an owner-data fetch the handler is only filling the
// temporary item, and the value is stored directly.
void TListItem::SetStateIndex(Integer V) {
  if (FStateIndex == V) return;
  TCustomListView* LV = GetListView();
  Integer I = GetIndex();
  if (LV && I >= 0 && !FDeleting && !(FOwner && FOwner->FFetching)) {
    LV->NativeSetState(I, StateImageBits(V), LVIS_STATEIMAGEMASK);
    // No image is no bits in the state word, whether the index is 0 or -1, so the exact value has
    // to be written here.
    if (V <= 0) FStateIndex = V;
    return;
  }
  FStateIndex = V;
}

void TListItem::SetOverlayIndex(Integer V) {
  if (FOverlayIndex == V) return;
  FOverlayIndex = V;
  Changed(ctImage);
}

void TListItem::SetIndent(Integer V) {
  if (FIndent == V) return;
  FIndent = V;
  if (TCustomListView* LV = GetListView()) LV->InvalidateItem(GetIndex());
}

// An item in a list asks the view, because the states of owner-data rows are kept apart from the
// item. Outside a list the word is built from the item's own fields.
UINT TListItem::GetState() const {
  TCustomListView* LV = GetListView();
  Integer I = GetIndex();
  if (LV && I >= 0) return LV->StateOf(I);
  return FState | StateImageBits(FStateIndex);
}

// State image 2 is the ticked box and 1 the empty one, as in the Windows control. The shift by 12
// brings the index down: 0x2000 gives 2. SetChecked writes the same two values through
// SetStateIndex.
bool TListItem::GetChecked() const { return ((GetState() & LVIS_STATEIMAGEMASK) >> 12) == 2; }

void TListItem::SetChecked(bool V) { SetStateIndex(V ? 2 : 1); }

bool TListItem::GetSelected() const { return (GetState() & LVIS_SELECTED) != 0; }
bool TListItem::GetFocused() const { return (GetState() & LVIS_FOCUSED) != 0; }
bool TListItem::GetCut() const { return (GetState() & LVIS_CUT) != 0; }
bool TListItem::GetDropTarget() const { return (GetState() & LVIS_DROPHILITED) != 0; }

// Changes the selected bit only. Focus, anchor and scroll position stay as they are, unlike with
// the view's own SetSelected, which goes through NativeSelectOnly.
void TListItem::SetSelected(bool V) {
  TCustomListView* LV = GetListView();
  Integer I = GetIndex();
  if (!LV || I < 0) return;
  if (V && !LV->FMultiSelect) {
    // One selection at a time: the others go first.
    for (Integer K = 0; K < LV->Items()->Count(); ++K)
      if (K != I && (LV->StateOf(K) & LVIS_SELECTED)) LV->NativeSetState(K, 0, LVIS_SELECTED);
  }
  LV->NativeSetState(I, V ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

// Only one item has the focus, even with multiple selection, so it is taken from the others first.
// If no anchor is set, NativeSetState makes the newly focused row the anchor.
void TListItem::SetFocused(bool V) {
  TCustomListView* LV = GetListView();
  Integer I = GetIndex();
  if (!LV || I < 0) return;
  if (V)
    for (Integer K = 0; K < LV->Items()->Count(); ++K)
      if (K != I && (LV->StateOf(K) & LVIS_FOCUSED)) LV->NativeSetState(K, 0, LVIS_FOCUSED);
  LV->NativeSetState(I, V ? LVIS_FOCUSED : 0, LVIS_FOCUSED);
}

// An item that is not in the list has index -1, which NativeSetState ignores.
void TListItem::SetCut(bool V) {
  if (TCustomListView* LV = GetListView()) LV->NativeSetState(GetIndex(), V ? LVIS_CUT : 0, LVIS_CUT);
}

void TListItem::SetDropTarget(bool V) {
  if (TCustomListView* LV = GetListView()) LV->NativeSetState(GetIndex(), V ? LVIS_DROPHILITED : 0, LVIS_DROPHILITED);
}

// In a view this is where the item is now, scrolling included, and not the value last set: in an
// icon view scrolled by one line of 50 pixels, an item placed at Y 100 answers 50.
TPoint TListItem::GetPosition() const {
  TCustomListView* LV = GetListView();
  if (!LV) return FPosition;
  return LV->LayoutItem(GetIndex()).Bounds.TopLeft();
}

// The flag makes LayoutItem use this point in the two icon views instead of the place in the grid;
// Arrange clears it again. List and report views ignore it.
void TListItem::SetPosition(const TPoint& V) {
  FHasPosition = true;
  FPosition = V;
  if (TCustomListView* LV = GetListView()) LV->Invalidate();
}

TRect TListItem::DisplayRect(TDisplayCode Code) const {
  TCustomListView* LV = GetListView();
  Integer I = GetIndex();
  if (!LV || I < 0) return TRect();
  auto L = LV->LayoutItem(I);
  switch (Code) {
    case drIcon: return L.Icon;
    case drLabel: return L.Label;
    // Icon and label together, or the label alone if the icon takes no width. With row selection
    // in the report view the whole row is highlighted, so its bounds replace both.
    case drSelectBounds: {
      TRect R = L.Label;
      if (L.Icon.Width() > 0) UnionRect(R, R, L.Icon);
      if (LV->FViewStyle == vsReport && LV->FRowSelect) R = L.Bounds;
      return R;
    }
    default: return L.Bounds;
  }
}

void TListItem::MakeVisible(bool PartialOK) {
  if (TCustomListView* LV = GetListView()) LV->EnsureVisible(GetIndex());
}

void TListItem::Update() {
  if (TCustomListView* LV = GetListView()) LV->InvalidateItem(GetIndex());
}

// The destructor removes the item from the list. An item already being freed is left alone, so an
// OnDeletion handler cannot free it twice, and so is the owner-data item, which belongs to FTemp.
void TListItem::Delete() {
  if (FDeleting || FOwnerIndex >= 0) return;
  delete this;
}

bool TListItem::EditCaption() {
  TCustomListView* LV = GetListView();
  return LV && LV->NativeEditLabel(GetIndex());
}

// Ends only an edit of this item; an edit on another row goes on.
void TListItem::CancelEdit() {
  TCustomListView* LV = GetListView();
  if (LV && LV->FEditIndex == GetIndex()) LV->NativeEndEdit(true);
}

// ---------------------------------------------------------------------------
// TListItems
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TListItems, TPersistent, nullptr, (void)0)

TListItems::TListItems(TCustomListView* AOwner) : FOwner(AOwner) {}

TListItems::~TListItems() { Clear(); }

TPersistent* TListItems::GetOwner() const { return FOwner; }
HWND TListItems::GetHandle() const { return FOwner && FOwner->HandleAllocated() ? FOwner->WindowHandle() : 0; }

// With owner data there are no item objects, just a number of rows and their states.
Integer TListItems::GetCount() const { return FOwner && FOwner->FOwnerData ? FOwnerCount : Integer(FItems.size()); }

TListItem* TListItems::Add() { return AddItem(nullptr, -1); }

TListItem* TListItems::Insert(Integer Index) { return AddItem(nullptr, Index); }

// An index outside 0 to Count appends, which is how Add works with its -1. The list owns the item
// from here on and deletes it in Clear. Nothing is sorted here: a sorting view sorts when the
// caption or the data is set.
TListItem* TListItems::AddItem(TListItem* Item, Integer Index) {
  if (FOwner && FOwner->FOwnerData) throw EListError("An owner-data list view takes its items from OnData");
  if (Index < 0 || Index > Integer(FItems.size())) Index = Integer(FItems.size());
  if (!Item) Item = FOwner ? FOwner->CreateListItem() : new TListItem(this);
  Item->FOwner = this;
  FItems.insert(FItems.begin() + Index, Item);
  if (FOwner) {
    // Row numbers at or after the new row move up by one: after an insert at 2, an anchor of 2
    // becomes 3 and one of 1 stays. A value of -1 is never touched, as Index is at least 0 here.
    if (FOwner->FAnchor >= Index) ++FOwner->FAnchor;
    if (FOwner->FHot >= Index) ++FOwner->FHot;
    if (FOwner->FEditIndex >= Index) ++FOwner->FEditIndex;
    // Sent once the item is in place and the row numbers are right, so an OnInsert handler sees
    // the list in its new state.
    FOwner->NotifyItem(LVN_INSERTITEM, Index, 0, 0, 0);
    FOwner->ItemsChanged(true);
  }
  return Item;
}

void TListItems::Delete(Integer Index) {
  // There is no object to free with owner data; the count goes down by one, and the rows' contents
  // stay a matter for OnData.
  if (FOwner && FOwner->FOwnerData) {
    if (Index < 0 || Index >= FOwnerCount) IndexError(Index);
    SetCount(FOwnerCount - 1);
    return;
  }
  if (Index < 0 || Index >= Integer(FItems.size())) IndexError(Index);
  // The item's destructor erases the pointer from FItems, so nothing is erased here.
  delete FItems[size_t(Index)];
}

void TListItems::Clear() {
  if (FOwner && FOwner->FOwnerData) {
    SetCount(0);
    return;
  }
  if (FItems.empty()) return;
  // An OnDeletion handler runs inside an item's destructor with the item still in the list.
  // Clearing at that moment would delete the same item again, so it is refused before anything has
  // changed.
  for (const TListItem* I : FItems)
    if (I->GetDeleting()) throw EInvalidOperation("List items cannot be cleared while the deletion of one of them runs");
  // Holds back layout and repainting until the list is empty and the view's row numbers are reset.
  // LVN_DELETEALLITEMS is sent first, and then each item still sends its own LVN_DELETEITEM.
  BeginUpdate();
  FClearing = true;
  if (FOwner) {
    FOwner->NativeEndEdit(true);
    TNMListView NM;
    NM.hdr.code = LVN_DELETEALLITEMS;
    FOwner->Notify(NM.hdr);
  }
  while (!FItems.empty()) delete FItems.front();
  // The loop above ends because each destructor erases its own item. Items that a handler adds in
  // the meantime are freed as well.
  FClearing = false;
  if (FOwner) {
    FOwner->FAnchor = -1;
    FOwner->FHot = -1;
    FOwner->FTopLine = 0;
  }
  EndUpdate();
}

// Negative counts become 0. Rows that remain keep their state and new ones start without any:
// going from 5 to 3 and back to 5 leaves rows 3 and 4 unselected.
void TListItems::SetCount(Integer V) {
  if (!FOwner || !FOwner->FOwnerData) throw EListError("Only an owner-data list view sets its item count");
  V = std::max(V, 0);
  FOwnerCount = V;
  FOwnerStates.resize(size_t(V), 0);
  if (FOwner->FAnchor >= V) FOwner->FAnchor = -1;
  if (FOwner->FHot >= V) FOwner->FHot = -1;
  // The row being edited is gone, so its text has nowhere to go and the edit is cancelled.
  if (FOwner->FEditIndex >= V) FOwner->NativeEndEdit(true);
  FOwner->ItemsChanged(true);
}

void TListItems::BeginUpdate() { ++FUpdateCount; }

// Calls may be nested, and only the outermost one lays out and repaints. A call without a matching
// BeginUpdate is ignored, so the counter does not go below 0.
void TListItems::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0 && FOwner) FOwner->ItemsChanged(true);
}

void TListItems::Assign(TPersistent* Source) {
  auto* Src = dynamic_cast<TListItems*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  // Without this test Clear would empty the source before it is copied.
  if (Src == this) return;
  // The update count has to come down on the error path too, or the view would never lay out or
  // repaint again; hence EndUpdate both in the handler and after it.
  BeginUpdate();
  try {
    Clear();
    for (Integer I = 0; I < Src->Count(); ++I) Add()->Assign(Src->Item(I));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

Integer TListItems::IndexOf(TListItem* Value) const {
  // The owner-data item is not in FItems and answers with the row it was last filled for.
  if (Value && Value->FOwnerIndex >= 0 && Value->FOwner == this) return Value->FOwnerIndex;
  auto It = std::find(FItems.begin(), FItems.end(), Value);
  return It == FItems.end() ? -1 : Integer(It - FItems.begin());
}

// With owner data a single item, FTemp, is filled anew for each call. A pointer from an earlier
// call is the same object and now shows the later row, so finish with one row before asking for
// the next.
TListItem* TListItems::GetItem(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
  if (FOwner && FOwner->FOwnerData) {
    if (!FTemp) FTemp.reset(FOwner->CreateListItem());
    TListItem* T = FTemp.get();
    T->FOwner = const_cast<TListItems*>(this);
    T->FOwnerIndex = Index;
    // Reset before the fetch, so that a value the OnData handler leaves out does not come from the
    // row fetched before.
    T->FCaption.clear();
    T->GetSubItems()->Clear();
    T->FData = nullptr;
    T->FImageIndex = -1;
    T->FStateIndex = -1;
    T->FIndent = 0;
    // While FFetching is set, SetStateIndex writes into the item instead of changing the row's
    // state. The previous value is restored rather than false, because an OnData handler may
    // itself fetch another row, and it is restored when the handler throws as well.
    bool Was = FFetching;
    FFetching = true;
    try {
      FOwner->OwnerDataFetch(T);
    } catch (...) {
      FFetching = Was;
      throw;
    }
    FFetching = Was;
    return T;
  }
  return FItems[size_t(Index)];
}

void TListItems::SetItem(Integer Index, TListItem* Value) { GetItem(Index)->Assign(Value); }

// ---------------------------------------------------------------------------
// TCustomListView
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomListView, TCustomControl, nullptr, {
  Published<TCustomListView>(Rec).Redeclare("ParentColor").Default(false).Redeclare("TabStop").Default(true);
})
VCL_CLASS_EX(TListView, TCustomListView, &DefaultFactory<TListView>, {
  Published<TListView>(Rec)
      .Prop("BorderStyle", &TListView::GetBorderStyle, &TListView::SetBorderStyle).Default(bsSingle)
      .Prop("Checkboxes", &TListView::GetCheckboxes, &TListView::SetCheckboxes).Default(false)
      .Prop("ColumnClick", &TListView::GetColumnClick, &TListView::SetColumnClick).Default(true)
      .Prop("Columns", &TListView::GetColumns, &TListView::SetColumns)
      .Prop("GridLines", &TListView::GetGridLines, &TListView::SetGridLines).Default(false)
      .Prop("Items", &TListView::GetItems, &TListView::SetItems)
      .Prop("HideSelection", &TListView::GetHideSelection, &TListView::SetHideSelection).Default(true)
      .Prop("HotTrack", &TListView::GetHotTrack, &TListView::SetHotTrack).Default(false)
      .Prop("LargeImages", &TListView::GetLargeImages, &TListView::SetLargeImages)
      .Prop("MultiSelect", &TListView::GetMultiSelect, &TListView::SetMultiSelect).Default(false)
      .Prop("OwnerData", &TListView::GetOwnerData, &TListView::SetOwnerData).Default(false)
      .Prop("ReadOnly", &TListView::GetReadOnly, &TListView::SetReadOnly).Default(false)
      .Prop("RowSelect", &TListView::GetRowSelect, &TListView::SetRowSelect).Default(false)
      .Prop("ShowColumnHeaders", &TListView::GetShowColumnHeaders, &TListView::SetShowColumnHeaders).Default(true)
      .Prop("SmallImages", &TListView::GetSmallImages, &TListView::SetSmallImages)
      .Prop("SortType", &TListView::GetSortType, &TListView::SetSortType).Default(stNone)
      .Prop("StateImages", &TListView::GetStateImages, &TListView::SetStateImages)
      .Prop("TabStop", &TListView::GetTabStop, &TListView::SetTabStop).Default(true)
      .Prop("ViewStyle", &TListView::GetViewStyle, &TListView::SetViewStyle).Default(vsIcon)
      .Prop("OnChange", &TListView::OnChange).Type(NamedEventType<TLVChangeEvent>("TLVChangeEvent"))
      .Prop("OnChanging", &TListView::OnChanging).Type(NamedEventType<TLVChangingEvent>("TLVChangingEvent"))
      .Prop("OnColumnClick", &TListView::OnColumnClick).Type(NamedEventType<TLVColumnClickEvent>("TLVColumnClickEvent"))
      .Prop("OnCompare", &TListView::OnCompare).Type(NamedEventType<TLVCompareEvent>("TLVCompareEvent"))
      .Prop("OnCustomDraw", &TListView::OnCustomDraw).Type(NamedEventType<TLVCustomDrawEvent>("TLVCustomDrawEvent"))
      .Prop("OnCustomDrawItem", &TListView::OnCustomDrawItem).Type(NamedEventType<TLVCustomDrawItemEvent>("TLVCustomDrawItemEvent"))
      .Prop("OnCustomDrawSubItem", &TListView::OnCustomDrawSubItem).Type(NamedEventType<TLVCustomDrawSubItemEvent>("TLVCustomDrawSubItemEvent"))
      .Prop("OnData", &TListView::OnData).Type(NamedEventType<TLVOwnerDataEvent>("TLVOwnerDataEvent"))
      .Prop("OnDeletion", &TListView::OnDeletion).Type(NamedEventType<TLVDeletedEvent>("TLVDeletedEvent"))
      .Prop("OnEdited", &TListView::OnEdited).Type(NamedEventType<TLVEditedEvent>("TLVEditedEvent"))
      .Prop("OnEditing", &TListView::OnEditing).Type(NamedEventType<TLVEditingEvent>("TLVEditingEvent"))
      .Prop("OnInsert", &TListView::OnInsert).Type(NamedEventType<TLVDeletedEvent>("TLVDeletedEvent"))
      .Prop("OnSelectItem", &TListView::OnSelectItem).Type(NamedEventType<TLVSelectItemEvent>("TLVSelectItemEvent"));
})

TCustomListView::TCustomListView(TComponent* AOwner) : TCustomControl(AOwner) {
  // csOpaque tells the framework that the control covers its whole client area, which Paint does
  // by filling it first.
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  SetBounds(0, 0, 250, 150);
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FListItems.reset(CreateListItems());
  FListColumns = std::make_unique<TListColumns>(this);
}

TCustomListView::~TCustomListView() {
  // From here on ItemsChanged does nothing and Notify calls this control directly instead of
  // sending through the parent.
  FDestroying = true;
  if (HandleAllocated()) KillTimer(WindowHandle(), EditTimerId);
  // Makes the editor's callback ignore the focus loss that comes with taking the editor away.
  FEditIndex = -1;
  if (FEditor) FEditor->SetParent(nullptr);
  FEditor.reset();
  // If the owner is going too, the handlers may belong to an object that is already partly
  // destroyed, so they are dropped before the items are freed. Otherwise OnDeletion still fires
  // for each item.
  if (Owner() && Owner()->ComponentState().Contains(csDestroying)) {
    OnDeletion = nullptr;
    OnChange = nullptr;
    OnChanging = nullptr;
    OnSelectItem = nullptr;
  }
  FListItems->BeginUpdate();
  // Has to happen before the reset below: each item's destructor comes back to the view and reads
  // FListItems, which is already null while reset destroys the list.
  FListItems->Clear();
  FListItems.reset();
  FListColumns.reset();
}

TListItem* TCustomListView::CreateListItem() { return new TListItem(FListItems.get()); }
TListItems* TCustomListView::CreateListItems() { return new TListItems(this); }

void TCustomListView::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  // Indexed by FViewStyle, so the entries must stay in the order of TViewStyle.
  static const DWORD Styles[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  P.Style |= Styles[FViewStyle];
  if (!FMultiSelect) P.Style |= LVS_SINGLESEL;
  if (!FHideSelection) P.Style |= LVS_SHOWSELALWAYS;
  if (!FReadOnly) P.Style |= LVS_EDITLABELS;
  if (FOwnerData) P.Style |= LVS_OWNERDATA;
  if (!FShowColumnHeaders) P.Style |= LVS_NOCOLUMNHEADER;
  if (!FColumnClick) P.Style |= LVS_NOSORTHEADER;
  if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
  // Without these two class styles a change of size does not by itself invalidate the whole
  // window.
  P.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// The scroll bars can be set only once there is a window handle, so a range worked out earlier is
// applied now. The row height is measured again as well.
void TCustomListView::CreateWnd() {
  TCustomControl::CreateWnd();
  FRowHeight = 0;
  UpdateScrollRange();
}

void TCustomListView::DestroyWnd() {
  // The edit is cancelled while the view's window still exists, since the notification and the
  // editor both use it.
  NativeEndEdit(true);
  if (HandleAllocated()) KillTimer(WindowHandle(), EditTimerId);
  TCustomControl::DestroyWnd();
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  bool Hit = false;
  // One image list may serve in several of the roles, so all three fields are tested. Row height
  // depends on two of the lists and is measured again.
  if (AComponent == FLargeImages) FLargeImages = nullptr, Hit = true;
  if (AComponent == FSmallImages) FSmallImages = nullptr, Hit = true;
  if (AComponent == FStateImages) FStateImages = nullptr, Hit = true;
  if (Hit) {
    FRowHeight = 0;
    ItemsChanged(true);
  }
}

// ---- properties ----------------------------------------------------------

void TCustomListView::SetViewStyle(TViewStyle V) {
  if (FViewStyle == V) return;
  FViewStyle = V;
  FTopLine = 0;
  ItemsChanged(true);
}

// The setters made here cover flags that layout and painting read afresh, so laying out and
// repainting is enough and the window is kept.
#define LV_SETTER(Name, Field)                \
  void TCustomListView::Set##Name(bool V) {    \
    if (Field == V) return;                    \
    Field = V;                                 \
    ItemsChanged(true);                        \
  }
LV_SETTER(RowSelect, FRowSelect)
LV_SETTER(GridLines, FGridLines)
LV_SETTER(HotTrack, FHotTrack)
LV_SETTER(HideSelection, FHideSelection)
LV_SETTER(ShowColumnHeaders, FShowColumnHeaders)
LV_SETTER(Checkboxes, FCheckboxes)
#undef LV_SETTER

void TCustomListView::SetMultiSelect(bool V) {
  if (FMultiSelect == V) return;
  FMultiSelect = V;
  if (!V) {
    // Only the focused (else the first) selected item stays selected.
    Integer Keep = -1;
    for (Integer I = 0; I < FListItems->Count(); ++I)
      if (StateOf(I) & LVIS_SELECTED) {
        // With rows 2, 5 and 7 selected and the focus on 5, Keep goes from 2 to 5 and stays there,
        // since 7 is neither the first nor focused.
        if (Keep < 0 || (StateOf(I) & LVIS_FOCUSED)) Keep = I;
      }
    for (Integer I = 0; I < FListItems->Count(); ++I)
      if (I != Keep && (StateOf(I) & LVIS_SELECTED)) NativeSetState(I, 0, LVIS_SELECTED);
  }
}

void TCustomListView::SetReadOnly(bool V) {
  if (FReadOnly == V) return;
  FReadOnly = V;
  // A running edit ends with its text accepted, not cancelled.
  if (V) NativeEndEdit(false);
}

void TCustomListView::SetOwnerData(bool V) {
  if (FOwnerData == V) return;
  // Clear must run while the old mode is still set: it frees the item objects in one mode and only
  // resets the count in the other. With the flag changed first, the objects would stay behind in
  // FItems.
  FListItems->Clear();
  FOwnerData = V;
  FListItems->FOwnerCount = 0;
  FListItems->FOwnerStates.clear();
  ItemsChanged(true);
}

void TCustomListView::SetBorderStyle(TBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  // The border is part of the window styles set in CreateParams, so a window that exists is made
  // again.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListView::SetSortType(TSortType V) {
  if (FSortType == V) return;
  FSortType = V;
  // While the form is being loaded the sort is skipped. Changing to stNone keeps the present
  // order.
  if (V != stNone && !ComponentState().Contains(csLoading)) AlphaSort();
}

// Registering for the free notification has the view's Notification called when the image list is
// destroyed, which then clears the field. The old list is told to stop before the new one is
// stored.
static void SwapList(TCustomImageList*& Field, TCustomImageList* V, TComponent* Self) {
  if (Field) Field->RemoveFreeNotification(Self);
  Field = V;
  if (Field) Field->FreeNotification(Self);
}

void TCustomListView::SetLargeImages(TCustomImageList* V) {
  if (FLargeImages == V) return;
  SwapList(FLargeImages, V, this);
  ItemsChanged(true);
}

void TCustomListView::SetSmallImages(TCustomImageList* V) {
  if (FSmallImages == V) return;
  SwapList(FSmallImages, V, this);
  FRowHeight = 0;
  ItemsChanged(true);
}

void TCustomListView::SetStateImages(TCustomImageList* V) {
  if (FStateImages == V) return;
  SwapList(FStateImages, V, this);
  FRowHeight = 0;
  ItemsChanged(true);
}

// ---- selection -----------------------------------------------------------

UINT TCustomListView::StateOf(Integer Index) const {
  // An index outside the list gives 0, so loops that change states stay within bounds even when a
  // handler shortens the list. Owner-data states come from their own array and do not call OnData.
  if (Index < 0 || Index >= FListItems->Count()) return 0;
  if (FOwnerData) return FListItems->FOwnerStates[size_t(Index)];
  TListItem* I = FListItems->FItems[size_t(Index)];
  return I->FState | StateImageBits(I->FStateIndex);
}

// The reverse of StateOf: the image bits go into FStateIndex and the rest into FState, so 0x2003
// is stored as index 2 and state 3.
void TCustomListView::StoreState(Integer Index, UINT State) {
  if (FOwnerData) {
    FListItems->FOwnerStates[size_t(Index)] = State;
    return;
  }
  TListItem* I = FListItems->FItems[size_t(Index)];
  I->FState = State & ~LVIS_STATEIMAGEMASK;
  UINT Img = (State & LVIS_STATEIMAGEMASK) >> 12;
  // Without image bits a positive index becomes 0, while 0 and -1 stay as they were.
  if (Img > 0 || I->FStateIndex > 0) I->FStateIndex = Img > 0 ? Integer(Img) : I->FStateIndex > 0 ? 0 : I->FStateIndex;
}

// The forgiving form of GetItem: null instead of an exception for a bad index. With owner data
// each call fills the shared item through OnData.
TListItem* TCustomListView::ItemAt(Integer Index) const {
  if (Index < 0 || Index >= FListItems->Count()) return nullptr;
  return FListItems->GetItem(Index);
}

// Changes the bits in Mask to those in State and leaves the rest: an item both focused and
// selected (3), with State 0 and Mask LVIS_SELECTED, ends as 1. True means the state is as asked,
// also when there was nothing to change; false means a bad index or a refusal.
bool TCustomListView::NativeSetState(Integer Index, UINT State, UINT Mask) {
  if (Index < 0 || Index >= FListItems->Count()) return false;
  UINT Old = StateOf(Index);
  UINT New = (Old & ~Mask) | (State & Mask);
  if (New == Old) return true;
  // A nonzero answer means an OnChanging handler refused the change. The handler may also have
  // removed rows, so the index is tested again before anything is stored.
  if (NotifyItem(LVN_ITEMCHANGING, Index, LVIF_STATE, Old, New) != 0) return false;
  if (Index >= FListItems->Count()) return false;
  StoreState(Index, New);
  // The first item to get the focus becomes the start for later range selections; an anchor
  // already set stays.
  if ((New & LVIS_FOCUSED) && !(Old & LVIS_FOCUSED) && FAnchor < 0) FAnchor = Index;
  InvalidateItem(Index);
  NotifyItem(LVN_ITEMCHANGED, Index, LVIF_STATE, Old, New);
  return true;
}

// The other rows are cleared first, so handlers see the old selection go before the new one comes.
// An index of -1 only clears, and with Focus false the focused row keeps its focus.
void TCustomListView::NativeSelectOnly(Integer Index, bool Focus) {
  Integer N = FListItems->Count();
  for (Integer I = 0; I < N; ++I)
    if (I != Index && (StateOf(I) & (LVIS_SELECTED | (Focus ? LVIS_FOCUSED : 0))))
      NativeSetState(I, 0, LVIS_SELECTED | (Focus ? LVIS_FOCUSED : 0));
  if (Index >= 0 && Index < N) {
    UINT Bits = LVIS_SELECTED | (Focus ? LVIS_FOCUSED : 0);
    NativeSetState(Index, Bits, Bits);
    FAnchor = Index;
    EnsureVisible(Index);
  }
}

// The anchor is not moved, so repeated Shift presses all start from the same row: with the anchor
// at 3, going to 6 selects 3 to 6, and then going to 1 selects 1 to 3. With Keep, rows outside the
// range stay selected.
void TCustomListView::NativeSelectRange(Integer From, Integer To, bool Keep) {
  Integer Lo = std::min(From, To), Hi = std::max(From, To);
  for (Integer I = 0; I < FListItems->Count(); ++I) {
    bool In = I >= Lo && I <= Hi;
    if (In)
      NativeSetState(I, LVIS_SELECTED, LVIS_SELECTED);
    else if (!Keep && (StateOf(I) & LVIS_SELECTED))
      NativeSetState(I, 0, LVIS_SELECTED);
  }
  for (Integer I = 0; I < FListItems->Count(); ++I)
    if (I != To && (StateOf(I) & LVIS_FOCUSED)) NativeSetState(I, 0, LVIS_FOCUSED);
  NativeSetState(To, LVIS_FOCUSED, LVIS_FOCUSED);
  EnsureVisible(To);
}

TListItem* TCustomListView::GetSelected() const {
  for (Integer I = 0; I < FListItems->Count(); ++I)
    if (StateOf(I) & LVIS_SELECTED) return FListItems->GetItem(I);
  return nullptr;
}

// An item of another list is ignored. Null clears the selection but leaves the focus where it is.
void TCustomListView::SetSelected(TListItem* V) {
  Integer I = V ? FListItems->IndexOf(V) : -1;
  if (V && I < 0) return;
  NativeSelectOnly(I, I >= 0);
}

Integer TCustomListView::GetItemIndex() const {
  for (Integer I = 0; I < FListItems->Count(); ++I)
    if (StateOf(I) & LVIS_SELECTED) return I;
  return -1;
}

void TCustomListView::SetItemIndex(Integer V) {
  // -1 is allowed and clears the selection; anything else outside the list throws.
  if (V < -1 || V >= FListItems->Count()) IndexError(V);
  NativeSelectOnly(V, V >= 0);
}

TListItem* TCustomListView::GetItemFocused() const {
  for (Integer I = 0; I < FListItems->Count(); ++I)
    if (StateOf(I) & LVIS_FOCUSED) return FListItems->GetItem(I);
  return nullptr;
}

void TCustomListView::SetItemFocused(TListItem* V) {
  if (V)
    V->SetFocused(true);
  else if (TListItem* F = GetItemFocused())
    F->SetFocused(false);
}

TListItem* TCustomListView::GetDropTarget() const {
  for (Integer I = 0; I < FListItems->Count(); ++I)
    if (StateOf(I) & LVIS_DROPHILITED) return FListItems->GetItem(I);
  return nullptr;
}

// At most one item is meant to be highlighted, so the old one is cleared first. Null just removes
// the highlight.
void TCustomListView::SetDropTarget(TListItem* V) {
  Integer Want = V ? FListItems->IndexOf(V) : -1;
  for (Integer I = 0; I < FListItems->Count(); ++I)
    if (I != Want && (StateOf(I) & LVIS_DROPHILITED)) NativeSetState(I, 0, LVIS_DROPHILITED);
  if (Want >= 0) NativeSetState(Want, LVIS_DROPHILITED, LVIS_DROPHILITED);
}

Integer TCustomListView::GetSelCount() const {
  Integer C = 0;
  for (Integer I = 0; I < FListItems->Count(); ++I)
    if (StateOf(I) & LVIS_SELECTED) ++C;
  return C;
}

void TCustomListView::ClearSelection() {
  for (Integer I = 0; I < FListItems->Count(); ++I)
    if (StateOf(I) & LVIS_SELECTED) NativeSetState(I, 0, LVIS_SELECTED);
}

void TCustomListView::SelectAll() {
  if (!FMultiSelect) return;
  for (Integer I = 0; I < FListItems->Count(); ++I) NativeSetState(I, LVIS_SELECTED, LVIS_SELECTED);
}

void TCustomListView::DeleteSelected() {
  if (FOwnerData) return;
  FListItems->BeginUpdate();
  // Runs from the end because deleting a row moves those after it down; the rows still to be
  // visited keep their numbers. The update pair makes one layout of it all.
  for (Integer I = FListItems->Count() - 1; I >= 0; --I)
    if (StateOf(I) & LVIS_SELECTED) FListItems->Delete(I);
  FListItems->EndUpdate();
}

// ---- the framework notifications ----------------------------------------

bool TCustomListView::CanChange(TListItem* Item, Integer Change) {
  bool R = true;
  if (OnChanging) OnChanging(this, Item, TItemChange(Change), R);
  return R;
}

void TCustomListView::Change(TListItem* Item, Integer Change) {
  if (OnChange) OnChange(this, Item, TItemChange(Change));
}

void TCustomListView::DoSelectItem(TListItem* Item, bool Selected) {
  if (OnSelectItem) OnSelectItem(this, Item, Selected);
}

void TCustomListView::ColClick(TListColumn* Column) {
  if (OnColumnClick) OnColumnClick(this, Column);
}

bool TCustomListView::CanEdit(TListItem* Item) {
  bool R = true;
  if (OnEditing) OnEditing(this, Item, R);
  return R;
}

void TCustomListView::Edit(const TLVItem& Item) {
  TListItem* It = ItemAt(Item.iItem);
  // A null text is how NativeEndEdit reports a cancelled edit: OnEdited does not fire and the
  // caption stays.
  if (!It || !Item.pszText) return;
  String S = Item.pszText;
  if (OnEdited) OnEdited(this, It, S);
  // OnEdited may have changed the text in S or deleted rows, so the index is tested again and the
  // item looked up anew. With owner data the caption is not stored here; the handler has the new
  // text.
  if (Item.iItem < FListItems->Count() && !FOwnerData) FListItems->GetItem(Item.iItem)->SetCaption(S);
}

void TCustomListView::Delete(TListItem* Item) {
  if (OnDeletion) OnDeletion(this, Item);
}

void TCustomListView::InsertItem(TListItem* Item) {
  if (OnInsert) OnInsert(this, Item);
}

// Returns whether a handler filled the item. Without one the item keeps the blank values that
// GetItem gave it.
bool TCustomListView::OwnerDataFetch(TListItem* Item) {
  if (OnData) {
    OnData(this, Item);
    return true;
  }
  return false;
}

// Each drawing stage is announced only if the stage before asked for it, so a handler for a fine
// stage also makes the coarser ones true: OnCustomDrawSubItem alone gives true for control, item
// and sub-item.
bool TCustomListView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) {
  if (Stage != cdPrePaint) return false;
  switch (Target) {
    case dtControl: return bool(OnCustomDraw) || bool(OnCustomDrawItem) || bool(OnCustomDrawSubItem);
    case dtItem: return bool(OnCustomDrawItem) || bool(OnCustomDrawSubItem);
    case dtSubItem: return bool(OnCustomDrawSubItem);
  }
  return false;
}

bool TCustomListView::CustomDraw(const TRect& ARect, TCustomDrawStage Stage) {
  bool R = true;
  if (Stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, ARect, R);
  return R;
}

bool TCustomListView::CustomDrawItem(TListItem* Item, TCustomDrawState State, TCustomDrawStage Stage) {
  bool R = true;
  if (Stage == cdPrePaint && OnCustomDrawItem) OnCustomDrawItem(this, Item, State, R);
  return R;
}

bool TCustomListView::CustomDrawSubItem(TListItem* Item, Integer SubItem, TCustomDrawState State,
                                        TCustomDrawStage Stage) {
  bool R = true;
  if (Stage == cdPrePaint && OnCustomDrawSubItem) OnCustomDrawSubItem(this, Item, SubItem, State, R);
  return R;
}

// A handler's answer is final, 0 included. Without one, case is ignored at first and serves only
// to break ties, so "abc" and "ABC" still get a fixed order between them.
Integer TCustomListView::CompareItems(TListItem* Item1, TListItem* Item2, Integer Data) {
  Integer R = 0;
  if (OnCompare) {
    OnCompare(this, Item1, Item2, Data, R);
    return R;
  }
  R = AnsiCompareText(Item1->FCaption, Item2->FCaption);
  if (R == 0) R = AnsiCompareStr(Item1->FCaption, Item2->FCaption);
  return R;
}

bool TCustomListView::AlphaSort() { return CustomSort(nullptr, 0); }

// The sort is stable, so items that compare equal keep their order. Selection and focus are stored
// in the items and move with them, but row numbers do not: the edit is finished first and the
// anchor dropped. The comparison must be a consistent order and must not add or delete items while
// the sort runs.
bool TCustomListView::CustomSort(TLVCompare SortProc, LPARAM Data) {
  if (FOwnerData) return false;
  NativeEndEdit(false);
  auto& V = FListItems->FItems;
  std::stable_sort(V.begin(), V.end(), [&](TListItem* A, TListItem* B) {
    return (SortProc ? SortProc(LPARAM(A), LPARAM(B), Data) : CompareItems(A, B, Integer(Data))) < 0;
  });
  FAnchor = -1;
  ItemsChanged(true);
  return true;
}

void TCustomListView::CNNotify(TMessage& M) {
  auto* Hdr = reinterpret_cast<TNMHdr*>(M.LParam);
  if (!Hdr) return;
  switch (Hdr->code) {
    case LVN_ITEMCHANGING: {
      auto* NM = reinterpret_cast<TNMListView*>(M.LParam);
      TListItem* Item = ItemAt(NM->iItem);
      // A result of 1 makes NativeSetState give up the change.
      if (Item && !CanChange(Item, ChangeOf(NM->uChanged))) M.Result = 1;
      break;
    }
    case LVN_ITEMCHANGED: {
      auto* NM = reinterpret_cast<TNMListView*>(M.LParam);
      TListItem* Item = ItemAt(NM->iItem);
      if (!Item) break;
      Change(Item, ChangeOf(NM->uChanged));
      // OnSelectItem follows only when the selected bit differs between the two states. Old 1 and
      // new 3 differ in bit 2, so the item was selected; a mere change of focus gives OnChange
      // alone.
      if ((NM->uChanged & LVIF_STATE) && ((NM->uOldState ^ NM->uNewState) & LVIS_SELECTED)) {
        // OnChange may have deleted the item, or had the shared owner-data item filled with
        // another row.
        Item = ItemAt(NM->iItem);
        if (Item) DoSelectItem(Item, (NM->uNewState & LVIS_SELECTED) != 0);
      }
      break;
    }
    case LVN_INSERTITEM: {
      auto* NM = reinterpret_cast<TNMListView*>(M.LParam);
      if (TListItem* Item = ItemAt(NM->iItem)) InsertItem(Item);
      break;
    }
    case LVN_DELETEITEM: {
      auto* NM = reinterpret_cast<TNMListView*>(M.LParam);
      // Fires OnDeletion only; the item is being freed by its destructor, which sent this
      // notification.
      if (TListItem* Item = ItemAt(NM->iItem)) Delete(Item);
      break;
    }
    case LVN_COLUMNCLICK: {
      auto* NM = reinterpret_cast<TNMListView*>(M.LParam);
      if (NM->iSubItem >= 0 && NM->iSubItem < FListColumns->Count()) ColClick(FListColumns->GetItem(NM->iSubItem));
      break;
    }
    case LVN_BEGINLABELEDIT: {
      auto* DI = reinterpret_cast<TLVDispInfo*>(M.LParam);
      TListItem* Item = ItemAt(DI->item.iItem);
      // A result of 1 keeps NativeEditLabel from opening the editor.
      if (!Item || !CanEdit(Item)) M.Result = 1;
      break;
    }
    case LVN_ENDLABELEDIT: {
      auto* DI = reinterpret_cast<TLVDispInfo*>(M.LParam);
      Edit(DI->item);
      break;
    }
    case NM_CUSTOMDRAW: {
      auto* CD = reinterpret_cast<TNMLVCustomDraw*>(M.LParam);
      TCanvas* C = Canvas();
      M.Result = CDRF_DODEFAULT;
      DWORD Stage = CD->nmcd.dwDrawStage;
      if (Stage == CDDS_PREPAINT) {
        if (IsCustomDrawn(dtControl, cdPrePaint) && !CustomDraw(CD->nmcd.rc, cdPrePaint)) {
          M.Result = CDRF_SKIPDEFAULT;
          break;
        }
        // Asks Paint for a notification for each item. Without a handler for items or sub-items
        // the flag stays off, and those notifications are not sent.
        if (IsCustomDrawn(dtItem, cdPrePaint)) M.Result |= CDRF_NOTIFYITEMDRAW;
      } else if (Stage == CDDS_ITEMPREPAINT || Stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        TListItem* Item = ItemAt(Integer(CD->nmcd.dwItemSpec));
        if (!Item) break;
        TCustomDrawState State = CustomDrawStateFromItemState(CD->nmcd.uItemState);
        // The canvas is set up with the font and colours the item is about to be painted in and
        // these are remembered, so a change made by the handler shows up in the comparison further
        // down.
        C->SetFont(GetFont());
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(TColor(CD->clrTextBk));
        C->Font()->SetColor(TColor(CD->clrText));
        TColor F0 = C->Font()->GetColor(), B0 = C->Brush()->GetColor();
        TFontStyles S0 = C->Font()->GetStyle();
        bool Default = Stage & CDDS_SUBITEM ? CustomDrawSubItem(Item, CD->iSubItem, State, cdPrePaint)
                                            : CustomDrawItem(Item, State, cdPrePaint);
        if (!Default) {
          M.Result = CDRF_SKIPDEFAULT;
          break;
        }
        // The handler's colours go back in the structure and CDRF_NEWFONT tells PaintItem to use
        // them. The font itself stays on the canvas, where PaintItem copies it.
        if (F0 != C->Font()->GetColor() || B0 != C->Brush()->GetColor() || S0 != C->Font()->GetStyle()) {
          CD->clrText = TColorRef(C->Font()->GetColor());
          CD->clrTextBk = TColorRef(C->Brush()->GetColor());
          M.Result |= CDRF_NEWFONT;
        }
        if (!(Stage & CDDS_SUBITEM) && IsCustomDrawn(dtSubItem, cdPrePaint)) M.Result |= CDRF_NOTIFYSUBITEMDRAW;
      }
      break;
    }
    default: break;
  }
}

void TCustomListView::CMMouseWheel(TCMMouseWheel& M) {
  M.Result = 1;
  if (DoMouseWheel(TShiftState::FromInt(M.ShiftState), M.WheelDelta, TPoint(M.XPos, M.YPos))) return;
  // A positive delta scrolls up. Whole notches count: a delta of -240 at 3 lines a notch moves the
  // top line down by 6, and SetTopLine keeps it in range.
  SetTopLine(FTopLine - M.WheelDelta / WHEEL_DELTA * (Mouse ? Mouse->WheelScrollLines() : 3));
}

// The base class handles the change first; then the cached row height is dropped, since it comes
// from the text height.
void TCustomListView::CMFontChanged(TMessage& M) {
  inherited::Dispatch(M);
  FRowHeight = 0;
  ItemsChanged(true);
}

// ---- the native layer ----------------------------------------------------

LRESULT TCustomListView::Notify(TNMHdr& Hdr) {
  Hdr.hwndFrom = HandleAllocated() ? WindowHandle() : 0;
  Hdr.idFrom = UINT_PTR(Hdr.hwndFrom);
  TWinControl* P = Parent();
  // With windows on both sides the notification goes to the parent as WM_NOTIFY, as a Windows
  // control sends it. Without them, or during destruction, the control handles CN_NOTIFY itself,
  // so events also fire for a view that has no window yet.
  if (!FDestroying && P && P->HandleAllocated() && HandleAllocated())
    return SendMessage(P->WindowHandle(), WM_NOTIFY, Hdr.idFrom, LPARAM(&Hdr));
  return Perform(CN_NOTIFY, Hdr.idFrom, LPARAM(&Hdr));
}

LRESULT TCustomListView::NotifyItem(Integer Code, Integer Index, UINT Changed, UINT OldState, UINT NewState) {
  TNMListView NM;
  NM.hdr.code = Code;
  NM.iItem = Index;
  NM.uChanged = Changed;
  NM.uOldState = OldState;
  NM.uNewState = NewState;
  if (!FOwnerData && Index >= 0 && Index < Integer(FListItems->FItems.size()))
    NM.lParam = LPARAM(FListItems->FItems[size_t(Index)]);
  return Notify(NM.hdr);
}

// The focus in the caption editor counts as the view's own, so the selection does not turn to its
// unfocused look when editing starts.
bool TCustomListView::HasFocusNow() {
  return HandleAllocated() && (GetFocus() == WindowHandle() ||
                               (FEditor && FEditor->HandleAllocated() && GetFocus() == FEditor->WindowHandle()));
}

bool TCustomListView::IsEditing() const { return FEditIndex >= 0 && FEditor; }
TCustomEdit* TCustomListView::GetEditControl() const { return IsEditing() ? FEditor.get() : nullptr; }

// Returns true if the editor is open on the row at the end, also when it was open there before. An
// edit on another row is accepted first, and a pending edit timer is stopped.
bool TCustomListView::NativeEditLabel(Integer Index) {
  if (FReadOnly || FDestroying || Index < 0 || Index >= FListItems->Count()) return false;
  if (FEditIndex == Index) return true;
  if (FEditIndex >= 0) NativeEndEdit(false);
  if (HandleAllocated()) KillTimer(WindowHandle(), EditTimerId);
  EnsureVisible(Index);
  TLVDispInfo DI;
  DI.hdr.code = LVN_BEGINLABELEDIT;
  DI.item.iItem = Index;
  // OnEditing may refuse the edit or delete rows; in both cases no editor is shown.
  if (Notify(DI.hdr) != 0 || Index >= FListItems->Count()) return false;
  // Made once and then reused. NativeEndEdit only hides it, as it may have been called from the
  // editor's own callback.
  if (!FEditor) FEditor = std::make_unique<TListEditor>(this);
  FEditIndex = Index;
  TRect R = LayoutItem(Index).Label;
  // Leaves 24 pixels for typing beyond the caption and is never narrower than 50: a label of 20
  // pixels gives 50, one of 80 gives 104.
  Integer W = std::max<Integer>(R.Width() + 24, 50);
  FEditor->SetFont(GetFont());
  FEditor->SetBounds(R.Left - 1, R.Top - 1, W, std::max<Integer>(R.Height(), RowHeight()) + 2);
  FEditor->SetText(FListItems->GetItem(Index)->Caption());
  FEditor->SetVisible(true);
  FEditor->SetParent(this);
  FEditor->SelectAll();
  if (HandleAllocated() && IsShowing() && FEditor->CanFocus()) FEditor->SetFocus();
  return true;
}

void TCustomListView::NativeEndEdit(bool Cancel) {
  // OnEdited, a sort set off by the new caption or the focus change can all lead back here;
  // FInEndEdit turns those inner calls into nothing.
  if (FEditIndex < 0 || !FEditor || FInEndEdit) return;
  FInEndEdit = true;
  // A copy of the text, which pszText points into and which must therefore last until the
  // notification returns.
  std::string Text = FEditor->GetText();
  bool HadFocus = FEditor->HandleAllocated() && GetFocus() == FEditor->WindowHandle();
  TLVDispInfo DI;
  DI.hdr.code = LVN_ENDLABELEDIT;
  DI.item.mask = LVIF_TEXT;
  DI.item.iItem = FEditIndex;
  DI.item.pszText = Cancel ? nullptr : Text.data();
  DI.item.cchTextMax = Integer(Text.size());
  try {
    if (!FDestroying) Notify(DI.hdr);
  } catch (...) {
    // If a handler throws, the editing state is still taken down, or FInEndEdit would block the
    // end of each later edit.
    FEditIndex = -1;
    FEditor->SetVisible(false);
    FInEndEdit = false;
    throw;
  }
  // Reset before the focus moves, so that the editor's focus-loss callback finds no edit to
  // finish.
  FEditIndex = -1;
  // The focus comes back to the list only if the editor had it; if the user has gone to another
  // control it stays there.
  if (HadFocus && !FDestroying && CanFocus()) SetFocus();
  FEditor->SetVisible(false);
  FInEndEdit = false;
  Invalidate();
}

// ---- layout --------------------------------------------------------------

Integer TCustomListView::TextWidthOf(const String& S) {
  // The bitmap only lends its canvas, so text can be measured before the view has a window. The
  // font is set each time because the view's may have changed.
  if (!FMeasure) FMeasure = std::make_unique<TBitmap>(1, 1);
  FMeasure->Canvas()->SetFont(GetFont());
  return FMeasure->Canvas()->TextWidth(S);
}

Integer TCustomListView::StringWidth(const String& S) { return TextWidthOf(S); }

Integer TCustomListView::RowHeight() {
  // Zero means not measured yet; whatever changes the font or the small or state images sets it
  // back to 0. The height is the text plus 3, or the taller image plus 1, and at least 16: text of
  // 13 gives 16, and 32-pixel images give 33.
  if (FRowHeight <= 0) {
    if (!FMeasure) FMeasure = std::make_unique<TBitmap>(1, 1);
    FMeasure->Canvas()->SetFont(GetFont());
    Integer H = FMeasure->Canvas()->TextHeight("Wg") + 3;
    if (FSmallImages) H = std::max(H, FSmallImages->GetHeight() + 1);
    if (FStateImages) H = std::max(H, FStateImages->GetHeight() + 1);
    FRowHeight = std::max<Integer>(H, 16);
  }
  return FRowHeight;
}

Integer TCustomListView::HeaderHeight() {
  // Zero whenever no header is shown, so callers can add the height without testing the view
  // style.
  if (FViewStyle != vsReport || !FShowColumnHeaders) return 0;
  if (!FMeasure) FMeasure = std::make_unique<TBitmap>(1, 1);
  FMeasure->Canvas()->SetFont(GetFont());
  return FMeasure->Canvas()->TextHeight("Wg") + 6;
}

Integer TCustomListView::TotalColumnWidth() {
  Integer W = 0;
  for (Integer I = 0; I < FListColumns->Count(); ++I) W += FListColumns->GetItem(I)->GetWidth();
  return W;
}

// Columns start at X 0 and lie side by side: widths 50, 80 and 30 put column 1 at 50 to 130. An
// index past the last column gives an empty width at the right end.
TRect TCustomListView::ColumnRect(Integer Index) {
  Integer X = 0;
  for (Integer I = 0; I < Index && I < FListColumns->Count(); ++I) X += FListColumns->GetItem(I)->GetWidth();
  Integer W = Index < FListColumns->Count() ? FListColumns->GetItem(Index)->GetWidth() : 0;
  return TRect(X, 0, X + W, HeaderHeight());
}

TSize TCustomListView::CellSize() {
  switch (FViewStyle) {
    case vsIcon: {
      // Without images a 32-pixel icon is assumed. With text 13 pixels high the cell is then 75 by
      // 55: 32 + 6 + 13 + 4.
      Integer IW = FLargeImages ? FLargeImages->GetWidth() : 32, IH = FLargeImages ? FLargeImages->GetHeight() : 32;
      if (!FMeasure) FMeasure = std::make_unique<TBitmap>(1, 1);
      FMeasure->Canvas()->SetFont(GetFont());
      return TSize{std::max<Integer>(IW + 16, 75), IH + 6 + FMeasure->Canvas()->TextHeight("Wg") + 4};
    }
    case vsSmallIcon:
    case vsList: {
      // All cells are as wide as the widest caption, so each call goes through all the items, and
      // with owner data through OnData for each row. A caption of 60 with 16-pixel images and
      // check boxes gives 60 + 6 + 18 + 16 = 100.
      Integer W = 0;
      for (Integer I = 0; I < FListItems->Count(); ++I) W = std::max(W, TextWidthOf(FListItems->GetItem(I)->Caption()));
      W += 6 + (FSmallImages ? FSmallImages->GetWidth() + 2 : 0) + ((FStateImages || FCheckboxes) ? 16 : 0);
      return TSize{std::max<Integer>(W, FViewStyle == vsList ? 40 : 60), RowHeight()};
    }
    default: return TSize{TotalColumnWidth(), RowHeight()};
  }
}

// A line is the unit of scrolling: a row of cells in the icon views, a column of items in the list
// view, one item in the report. The result is at least 1, as callers divide by it.
Integer TCustomListView::ItemsPerLine() {
  TSize Cell = CellSize();
  switch (FViewStyle) {
    case vsIcon:
    case vsSmallIcon: return std::max<Integer>(1, ClientWidth() / std::max<Integer>(Cell.cx, 1));
    case vsList: return std::max<Integer>(1, ClientHeight() / std::max<Integer>(Cell.cy, 1));
    default: return 1;
  }
}

Integer TCustomListView::LineCount() {
  Integer N = FListItems->Count(), P = ItemsPerLine();
  // Rounds up, so a last line that is only partly filled counts: 10 items at 4 a line make 3
  // lines.
  return (N + P - 1) / P;
}

// Counts whole lines only, and at least one, so paging moves even in a window smaller than a line.
Integer TCustomListView::LinesPerPage() {
  TSize Cell = CellSize();
  switch (FViewStyle) {
    case vsList: return std::max<Integer>(1, ClientWidth() / std::max<Integer>(Cell.cx, 1));
    case vsReport: return std::max<Integer>(1, (ClientHeight() - HeaderHeight()) / RowHeight());
    default: return std::max<Integer>(1, ClientHeight() / std::max<Integer>(Cell.cy, 1));
  }
}

// Works out where the parts of an item are in client coordinates, with scrolling taken off, so an
// item out of view gets coordinates outside the window. An invalid index gives the default layout.
// Painting, hit testing and the editor all rely on these same rectangles.
TCustomListView::TItemLayout TCustomListView::LayoutItem(Integer Index) {
  TItemLayout L;
  if (Index < 0 || Index >= FListItems->Count()) return L;
  TListItem* Item = FListItems->GetItem(Index);
  String Caption = Item->Caption();
  Integer Indent = Item->GetIndent();
  TSize Cell = CellSize();
  // Check boxes take their space on each item, state images only on items that have one.
  bool HasState = FCheckboxes || (FStateImages && Item->GetStateIndex() > 0);
  Integer SW = FCheckboxes ? 16 : FStateImages ? FStateImages->GetWidth() : 0;
  if (FViewStyle == vsIcon) {
    Integer P = ItemsPerLine();
    Integer Line = Index / P - FTopLine, Col = Index % P;
    TPoint Org(Col * Cell.cx, Line * Cell.cy);
    // A placed position counts from the unscrolled origin, so only the scrolled height is taken
    // off.
    if (Item->FHasPosition) Org = TPoint(Item->FPosition.X, Item->FPosition.Y - FTopLine * Cell.cy);
    L.Bounds = Bounds(Org.X, Org.Y, Cell.cx, Cell.cy);
    Integer IW = FLargeImages ? FLargeImages->GetWidth() : 32, IH = FLargeImages ? FLargeImages->GetHeight() : 32;
    L.Icon = Bounds(Org.X + (Cell.cx - IW) / 2, Org.Y + 2, IW, IH);
    // The label is centred under the icon and no wider than the cell; PaintItem ends longer
    // captions with an ellipsis.
    Integer TW = std::min<Integer>(TextWidthOf(Caption) + 4, Cell.cx);
    Integer TH = Cell.cy - IH - 6;
    L.Label = Bounds(Org.X + (Cell.cx - TW) / 2, L.Icon.Bottom + 2, TW, TH);
    if (HasState) L.State = Bounds(L.Icon.Left - SW, L.Icon.Bottom - SW, SW, SW);
    return L;
  }
  Integer X, Y, H = Cell.cy;
  if (FViewStyle == vsReport) {
    X = 0;
    Y = HeaderHeight() + (Index - FTopLine) * H;
    L.Bounds = TRect(0, Y, std::max(TotalColumnWidth(), 0), Y + H);
  } else if (FViewStyle == vsList) {
    Integer P = ItemsPerLine();
    // The list view fills columns from top to bottom and scrolls sideways. With 10 items a column
    // and a top line of 1, item 23 is in column 1, row 3.
    X = (Index / P - FTopLine) * Cell.cx;
    Y = (Index % P) * H;
    L.Bounds = Bounds(X, Y, Cell.cx, H);
  } else {
    Integer P = ItemsPerLine();
    X = (Index % P) * Cell.cx;
    Y = (Index / P - FTopLine) * H;
    if (Item->FHasPosition) X = Item->FPosition.X, Y = Item->FPosition.Y - FTopLine * H;
    L.Bounds = Bounds(X, Y, Cell.cx, H);
  }
  // The parts follow each other from left to right. In a row starting at 0 with 16-pixel images,
  // indent 1 and a check box, the box starts at 18, the icon at 34 and the label at 52.
  Integer CX = X + 2 + (FSmallImages ? Indent * FSmallImages->GetWidth() : 0);
  if (HasState) {
    L.State = Bounds(CX, Y + (H - SW) / 2, SW, SW);
    CX += SW;
  } else {
    // A missing part gets an empty rectangle at the current X: nothing can hit it, but its left
    // edge still marks where the contents begin, which NativeHitTest uses.
    L.State = TRect(CX, Y, CX, Y);
  }
  if (FSmallImages) {
    Integer IW = FSmallImages->GetWidth(), IH = FSmallImages->GetHeight();
    L.Icon = Bounds(CX, Y + (H - IH) / 2, IW, IH);
    CX += IW + 2;
  } else {
    L.Icon = TRect(CX, Y, CX, Y);
  }
  Integer TW = TextWidthOf(Caption) + 4;
  Integer Right = CX + TW;
  if (FViewStyle == vsReport) {
    // In the report the label ends at the first column's right edge. Contents that already pass
    // that edge leave an empty label, not one of negative width.
    Integer ColR = FListColumns->Count() > 0 ? FListColumns->GetItem(0)->GetWidth() : ClientWidth();
    Right = std::min(Right, ColR);
  }
  L.Label = TRect(CX, Y, std::max(CX, Right), Y + H);
  return L;
}

// The index and OnItem say different things: in the report a point right of the caption returns
// its row with OnItem false. A point in the header returns -1 and sets Column, which is -1
// elsewhere.
Integer TCustomListView::NativeHitTest(const TPoint& P, bool& OnItem, bool& OnStateIcon, Integer& Column) {
  OnItem = OnStateIcon = false;
  Column = -1;
  if (FViewStyle == vsReport) {
    Integer HH = HeaderHeight();
    if (P.Y < HH) {
      for (Integer C = 0; C < FListColumns->Count(); ++C)
        if (PtInRect(ColumnRect(C), P)) Column = C;
      return -1;
    }
    Integer Index = FTopLine + (P.Y - HH) / RowHeight();
    if (P.Y < HH || Index < 0 || Index >= FListItems->Count()) return -1;
    TItemLayout L = LayoutItem(Index);
    Integer Col0 = FListColumns->Count() > 0 ? FListColumns->GetItem(0)->GetWidth() : ClientWidth();
    OnStateIcon = PtInRect(L.State, P);
    // With row selection the whole width of the columns counts as the item; without it only the
    // part from the check box or icon to the end of the label, within the first column.
    if (FRowSelect ? P.X < TotalColumnWidth() : (P.X < Col0 && P.X >= L.State.Left && P.X < L.Label.Right))
      OnItem = true;
    return Index;
  }
  // Items placed by position can be anywhere, so each one is tested, and where two overlap the
  // lower index wins.
  for (Integer I = 0; I < FListItems->Count(); ++I) {
    TItemLayout L = LayoutItem(I);
    if (PtInRect(L.Icon, P) || PtInRect(L.Label, P) || PtInRect(L.State, P)) {
      OnItem = true;
      OnStateIcon = PtInRect(L.State, P);
      return I;
    }
  }
  return -1;
}

TListItem* TCustomListView::GetItemAt(Integer X, Integer Y) {
  bool OnItem, OnState;
  Integer Col;
  Integer I = NativeHitTest(TPoint(X, Y), OnItem, OnState, Col);
  // A point on an empty part of a row gives null, even though the hit test knows the row.
  return OnItem ? ItemAt(I) : nullptr;
}

TListItem* TCustomListView::GetNearestItem(const TPoint& Point, TSearchDirection Direction) {
  Integer Best = -1;
  Integer BestD = 0;
  for (Integer I = 0; I < FListItems->Count(); ++I) {
    TRect R = LayoutItem(I).Bounds;
    TPoint C((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    // The direction is judged by the centre of the item, and a centre level with the point still
    // counts. Squared distances are enough for comparing, and on a tie the lower index stays.
    bool Ok = Direction == sdAll || (Direction == sdBelow && C.Y >= Point.Y) ||
              (Direction == sdAbove && C.Y <= Point.Y) || (Direction == sdRight && C.X >= Point.X) ||
              (Direction == sdLeft && C.X <= Point.X);
    if (!Ok) continue;
    Integer D = (C.X - Point.X) * (C.X - Point.X) + (C.Y - Point.Y) * (C.Y - Point.Y);
    if (Best < 0 || D < BestD) Best = I, BestD = D;
  }
  return ItemAt(Best);
}

TListItem* TCustomListView::GetNextItem(TListItem* StartItem, TSearchDirection Direction, TItemStates States) {
  UINT Want = 0;
  if (States.Contains(isCut)) Want |= LVIS_CUT;
  if (States.Contains(isDropHilited)) Want |= LVIS_DROPHILITED;
  if (States.Contains(isFocused)) Want |= LVIS_FOCUSED;
  if (States.Contains(isSelected)) Want |= LVIS_SELECTED;
  Integer N = FListItems->Count();
  Integer Start = StartItem ? FListItems->IndexOf(StartItem) : -1;
  // The search moves by index. In an icon view with 4 items a line, sdBelow from item 2 looks at
  // 6, then 10; in the report the step is always 1 up or down.
  bool Back = Direction == sdAbove || Direction == sdLeft;
  Integer Step = Back ? -1 : 1;
  if (FViewStyle == vsIcon || FViewStyle == vsSmallIcon) {
    if (Direction == sdAbove || Direction == sdBelow) Step *= ItemsPerLine();
  } else if (FViewStyle == vsList && (Direction == sdLeft || Direction == sdRight)) {
    Step *= ItemsPerLine();
  }
  // Without a start item a backward search begins past the last item, as a forward one begins
  // before the first.
  if (Start < 0 && Back) Start = N;
  for (Integer I = Start + Step; I >= 0 && I < N; I += Step)
    if ((StateOf(I) & Want) == Want) return ItemAt(I);
  return nullptr;
}

TListItem* TCustomListView::FindCaption(Integer StartIndex, const String& Value, bool Partial, bool Inclusive,
                                        bool Wrap) {
  Integer N = FListItems->Count();
  if (N == 0) return nullptr;
  String Want = AnsiLowerCase(Value);
  // Case is ignored. Without Inclusive the start row is left for last when wrapping: among 5 items
  // from row 3 the order is 4, 0, 1, 2, 3. Without Wrap the search ends at the last item.
  Integer First = Inclusive ? StartIndex : StartIndex + 1;
  Integer Count = Wrap ? N : std::max<Integer>(0, N - First);
  for (Integer K = 0; K < Count; ++K) {
    // The second modulo brings a negative start into range: with 5 items, -1 becomes 4.
    Integer I = ((First + K) % N + N) % N;
    String C = AnsiLowerCase(FListItems->GetItem(I)->Caption());
    if (Partial ? C.compare(0, Want.size(), Want) == 0 : C == Want) return ItemAt(I);
  }
  return nullptr;
}

TListItem* TCustomListView::FindData(Integer StartIndex, void* Value, bool Inclusive, bool Wrap) {
  Integer N = FListItems->Count();
  if (N == 0) return nullptr;
  // The same walk as in FindCaption, but comparing the pointer values of Data.
  Integer First = Inclusive ? StartIndex : StartIndex + 1;
  Integer Count = Wrap ? N : std::max<Integer>(0, N - First);
  for (Integer K = 0; K < Count; ++K) {
    Integer I = ((First + K) % N + N) % N;
    if (FListItems->GetItem(I)->Data() == Value) return ItemAt(I);
  }
  return nullptr;
}

TListItem* TCustomListView::GetTopItem() {
  if (FViewStyle != vsReport && FViewStyle != vsList) return ItemAt(FTopLine * ItemsPerLine());
  return ItemAt(FTopLine * ItemsPerLine());
}

Integer TCustomListView::GetVisibleRowCount() {
  if (FViewStyle == vsReport || FViewStyle == vsList)
    return FViewStyle == vsList ? ItemsPerLine() : LinesPerPage();
  return LinesPerPage();
}

TPoint TCustomListView::GetViewOrigin() {
  TSize Cell = CellSize();
  // The distance scrolled in pixels, whole lines times the cell size: sideways in the list view,
  // downwards in the others.
  if (FViewStyle == vsList) return TPoint(FTopLine * Cell.cx, 0);
  return TPoint(0, FTopLine * Cell.cy);
}

TRect TCustomListView::GetBoundingRect() {
  TRect R;
  for (Integer I = 0; I < FListItems->Count(); ++I) {
    TRect B = LayoutItem(I).Bounds;
    if (I == 0)
      R = B;
    else
      UnionRect(R, R, B);
  }
  return R;
}

void TCustomListView::Scroll(Integer DX, Integer DY) {
  TSize Cell = CellSize();
  // Takes pixels but moves by whole lines: 40 pixels with rows of 16 scroll by 2. Only the
  // direction in which the view scrolls has an effect.
  if (FViewStyle == vsList)
    SetTopLine(FTopLine + DX / std::max<Integer>(Cell.cx, 1));
  else
    SetTopLine(FTopLine + DY / std::max<Integer>(Cell.cy, 1));
}

void TCustomListView::UpdateItems(Integer FirstIndex, Integer LastIndex) {
  for (Integer I = FirstIndex; I <= LastIndex; ++I) InvalidateItem(I);
}

void TCustomListView::Arrange(TListArrangement Code) {
  // Without the flag LayoutItem puts each item back at its place in the grid, in index order.
  for (TListItem* I : FListItems->FItems) I->FHasPosition = false;
  ItemsChanged(true);
}

// ---- scrolling -----------------------------------------------------------

void TCustomListView::ItemsChanged(bool Layout) {
  // Changes to items, columns and settings end here. During an update block nothing happens, as
  // EndUpdate calls this again with a full layout; the other tests cover the time when the view or
  // its list is being taken down.
  if (FDestroying || !FListItems || FListItems->FUpdateCount > 0) return;
  if (Layout) UpdateScrollRange();
  Invalidate();
}

void TCustomListView::UpdateScrollRange() {
  Integer Lines = LineCount(), Page = LinesPerPage();
  // The last line may not scroll above the bottom of the page: 25 lines with 10 on a page give a
  // highest top line of 15. FTopLine is corrected even without a window.
  Integer MaxTop = std::max<Integer>(0, Lines - Page);
  FTopLine = std::clamp<Integer>(FTopLine, 0, MaxTop);
  if (!HandleAllocated()) return;
  bool Horz = FViewStyle == vsList;
  TScrollInfo SI;
  SI.fMask = SIF_ALL;
  SI.nMin = 0;
  // The positions run from 0 to the last line. With the page size given as well, Windows hides the
  // bar when everything fits.
  SI.nMax = std::max<Integer>(0, Lines - 1);
  SI.nPage = UINT(Page);
  SI.nPos = FTopLine;
  SetScrollInfo(WindowHandle(), Horz ? SB_HORZ : SB_VERT, SI, true);
  // The other direction is not scrolled, so its bar gets an empty range.
  TScrollInfo Off;
  Off.fMask = SIF_ALL;
  SetScrollInfo(WindowHandle(), Horz ? SB_VERT : SB_HORZ, Off, true);
  // Showing or hiding a bar changes the client area and so perhaps the number of lines on a page.
  // The page is measured once more and the range corrected with it.
  Integer Page2 = LinesPerPage();
  if (Page2 != Page) {
    FTopLine = std::clamp<Integer>(FTopLine, 0, std::max<Integer>(0, Lines - Page2));
    SI.nPage = UINT(Page2);
    SI.nPos = FTopLine;
    SetScrollInfo(WindowHandle(), Horz ? SB_HORZ : SB_VERT, SI, true);
  }
}

void TCustomListView::SetTopLine(Integer V) {
  V = std::clamp<Integer>(V, 0, std::max<Integer>(0, LineCount() - LinesPerPage()));
  if (V == FTopLine) return;
  FTopLine = V;
  if (HandleAllocated()) SetScrollPos(WindowHandle(), FViewStyle == vsList ? SB_HORZ : SB_VERT, V, true);
  // The editor is a control of its own and does not scroll with the painted rows, so it is moved
  // to the new place of its label.
  if (FEditIndex >= 0 && FEditor) {
    TRect R = LayoutItem(FEditIndex).Label;
    FEditor->SetBounds(R.Left - 1, R.Top - 1, FEditor->Width(), FEditor->Height());
  }
  Invalidate();
}

void TCustomListView::EnsureVisible(Integer Index) {
  if (Index < 0 || Index >= FListItems->Count()) return;
  Integer Line = Index / ItemsPerLine(), Page = LinesPerPage();
  if (Line < FTopLine)
    SetTopLine(Line);
  else if (Line >= FTopLine + Page)
    SetTopLine(Line - Page + 1);
}

void TCustomListView::NativeScroll(bool Horz, Integer Code, Integer Pos) {
  // The list view scrolls sideways and the other styles downwards; messages for the other bar are
  // ignored. SetTopLine limits the position, so SB_BOTTOM can pass a value past the end.
  if (Horz != (FViewStyle == vsList)) return;
  Integer Page = LinesPerPage();
  switch (Code) {
    case SB_LINEUP: SetTopLine(FTopLine - 1); break;
    case SB_LINEDOWN: SetTopLine(FTopLine + 1); break;
    case SB_PAGEUP: SetTopLine(FTopLine - Page); break;
    case SB_PAGEDOWN: SetTopLine(FTopLine + Page); break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: SetTopLine(Pos); break;
    case SB_TOP: SetTopLine(0); break;
    case SB_BOTTOM: SetTopLine(LineCount()); break;
    default: break;
  }
}

void TCustomListView::Resize() {
  // OnResize may free the view (closing its form).
  TComponentWatch Watch(this);
  TCustomControl::Resize();
  if (Watch.Gone()) return;
  UpdateScrollRange();
}

void TCustomListView::InvalidateItem(Integer Index) {
  // During an update block single rows need no repainting, since EndUpdate repaints everything.
  if (!HandleAllocated() || Index < 0 || (FListItems && FListItems->FUpdateCount > 0)) return;
  TItemLayout L = LayoutItem(Index);
  TRect R = L.Bounds;
  // Report rows are invalidated to the edge of the window, past the last column.
  if (FViewStyle == vsReport) R.Right = std::max<Integer>(R.Right, ClientWidth());
  InvalidateRect(WindowHandle(), &R, false);
}

// ---- painting ------------------------------------------------------------

void TCustomListView::PaintHeader() {
  TCanvas* C = Canvas();
  Integer HH = HeaderHeight();
  if (HH <= 0) return;
  Integer W = ClientWidth();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(TRect(0, 0, W, HH));
  // The turn after the last column draws the empty header part to its right. If the columns
  // already fill the window, that part has no width and is skipped.
  for (Integer I = 0; I <= FListColumns->Count(); ++I) {
    TRect R = I < FListColumns->Count() ? ColumnRect(I) : TRect(TotalColumnWidth(), 0, W, HH);
    if (R.Width() <= 0) continue;
    TRect E = R;
    Frame3D(C, E, clBtnHighlight, clBtnShadow, 1);
    if (I == FListColumns->Count()) continue;
    TListColumn* Col = FListColumns->GetItem(I);
    C->SetFont(GetFont());
    C->Font()->SetColor(clBtnText);
    C->Brush()->SetStyle(bsClear);
    TRect T(R.Left + 6, R.Top, R.Right - 6, R.Bottom);
    Cardinal Flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                     (Col->Alignment() == taRightJustify ? DT_RIGHT : Col->Alignment() == taCenter ? DT_CENTER : DT_LEFT);
    String Cap = Col->Caption();
    C->DC()->DrawText(Cap, T, Flags);
    C->Brush()->SetStyle(bsSolid);
  }
}

// Paints one row in a fixed order: colours by state, the question to custom drawing, then
// background, check box or state image, icon, caption, sub-items and last the focus rectangle over
// them.
void TCustomListView::PaintItem(Integer Index, bool NotifyItem) {
  TCanvas* C = Canvas();
  TListItem* Item = FListItems->GetItem(Index);
  TItemLayout L = LayoutItem(Index);
  UINT State = StateOf(Index);
  bool Focus = HasFocusNow();
  // The row being edited is painted as unselected, because the editor lies over its label.
  bool Sel = (State & LVIS_SELECTED) && Index != FEditIndex;
  bool ShowSel = Sel && (Focus || !FHideSelection);
  bool Drop = (State & LVIS_DROPHILITED) != 0;
  UINT ItemState = 0;
  if (Sel) ItemState |= CDIS_SELECTED;
  if ((State & LVIS_FOCUSED) && Focus) ItemState |= CDIS_FOCUS;
  if (FHotTrack && FHot == Index) ItemState |= CDIS_HOT;
  if (!GetEnabled()) ItemState |= CDIS_DISABLED;
  TColor TextColor = GetEnabled() ? GetFont()->GetColor() : clGrayText, TextBk = GetColor();
  // A drop target always gets the highlight colours, a selected item only while the view has the
  // focus. Without the focus, and with HideSelection off, a selected item keeps its text colour on
  // a grey background.
  if (Drop || (ShowSel && Focus)) {
    TextColor = clHighlightText;
    TextBk = clHighlight;
  } else if (ShowSel) {
    TextBk = clBtnFace;
  } else if (FHotTrack && FHot == Index) {
    TextColor = clHotLight;
  }
  C->SetFont(GetFont());
  TNMLVCustomDraw CD;
  // Fills the structure anew for each question, with the colours as they are at that moment. The
  // handler's new colours come back in CD and are read from there after the call.
  auto Ask = [&](DWORD Stage, Integer Sub) -> LRESULT {
    CD.nmcd.hdr.code = NM_CUSTOMDRAW;
    CD.nmcd.dwDrawStage = Stage;
    CD.nmcd.hdc = C->GetHandle();
    CD.nmcd.rc = L.Bounds;
    CD.nmcd.dwItemSpec = uintptr_t(Index);
    CD.nmcd.uItemState = ItemState;
    CD.nmcd.lItemlParam = FOwnerData ? 0 : LPARAM(Item);
    CD.clrText = TColorRef(TextColor);
    CD.clrTextBk = TColorRef(TextBk);
    CD.iSubItem = Sub;
    return Notify(CD.nmcd.hdr);
  };
  bool NewFont = false;
  LRESULT R = CDRF_DODEFAULT;
  if (NotifyItem) {
    R = Ask(CDDS_ITEMPREPAINT, 0);
    // The handler may have deleted rows or had the shared owner-data item filled again, so the row
    // is tested and the item fetched once more.
    if (Index >= FListItems->Count()) return;
    Item = FListItems->GetItem(Index);
    if (R & CDRF_SKIPDEFAULT) return;
    if (R & CDRF_NEWFONT) {
      NewFont = true;
      TextColor = TColor(CD.clrText);
      TextBk = TColor(CD.clrTextBk);
    }
  }
  // Keeps the font as the item handler left it. Each sub-item starts from this copy, so a font
  // changed for one cell does not carry over to the next.
  TFont ItemFont;
  ItemFont.Assign(C->Font());
  bool SubNotify = NotifyItem && (R & CDRF_NOTIFYSUBITEMDRAW);
  // Background of the selection.
  TRect SelRect = L.Label;
  if (FViewStyle == vsReport && FRowSelect) SelRect = TRect(L.Bounds.Left, L.Bounds.Top, TotalColumnWidth(), L.Bounds.Bottom);
  // Paint has already filled the window in the control's colour, so a background is needed only
  // where the colour differs or the handler set one.
  if (TextBk != GetColor() || NewFont) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(TextBk);
    C->FillRect(SelRect);
  }
  // Check box or state image.
  if (FCheckboxes) {
    // A box of 13 by 13 pixels, one pixel inside the 16 that LayoutItem reserves. The tick is the
    // same stroke drawn three times, each a pixel lower, which makes it three pixels thick.
    TRect B(L.State.Left + 1, L.State.Top + 1, L.State.Left + 14, L.State.Top + 14);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWindow);
    C->FillRect(B);
    TRect F = B;
    Frame3D(C, F, clBtnShadow, clBtnHighlight, 1);
    Frame3D(C, F, cl3DDkShadow, clBtnFace, 1);
    if (Item->GetChecked()) {
      C->Pen()->SetColor(clWindowText);
      C->Pen()->SetWidth(1);
      for (Integer K = 0; K < 3; ++K) {
        C->MoveTo(B.Left + 3, B.Top + 5 + K);
        C->LineTo(B.Left + 5, B.Top + 7 + K);
        C->LineTo(B.Left + 10, B.Top + 2 + K);
      }
    }
  } else if (FStateImages && Item->GetStateIndex() > 0) {
    FStateImages->Draw(C, L.State.Left, L.State.Top, Item->GetStateIndex(), GetEnabled());
  }
  // Only the large icon view uses the large images. Icons are drawn in their selected form only
  // while the view has the focus.
  TCustomImageList* Imgs = FViewStyle == vsIcon ? FLargeImages : FSmallImages;
  if (Imgs && Item->ImageIndex() >= 0) {
    if (Sel && Focus)
      Imgs->Draw(C, L.Icon.Left, L.Icon.Top, Item->ImageIndex(), dsSelected, itImage, GetEnabled());
    else
      Imgs->Draw(C, L.Icon.Left, L.Icon.Top, Item->ImageIndex(), GetEnabled());
    if (Item->GetOverlayIndex() >= 0) Imgs->Draw(C, L.Icon.Left, L.Icon.Top, Item->GetOverlayIndex(), GetEnabled());
  }
  // Caption.
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetColor(TextColor);
  TRect TR(L.Label.Left + 2, L.Label.Top, L.Label.Right - 2, L.Label.Bottom);
  Cardinal Flags = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS |
                   (FViewStyle == vsIcon ? DT_CENTER | DT_TOP : DT_VCENTER | DT_LEFT);
  if (FViewStyle == vsReport && FListColumns->Count() > 0) {
    TAlignment A = FListColumns->GetItem(0)->Alignment();
    if (A == taRightJustify) Flags = (Flags & ~DT_LEFT) | DT_RIGHT;
  }
  String Cap = Item->Caption();
  C->DC()->DrawText(Cap, TR, Flags);
  // Sub-items (report view).
  if (FViewStyle == vsReport) {
    for (Integer Col = 1; Col < FListColumns->Count(); ++Col) {
      TRect CR = ColumnRect(Col);
      TRect Cell(CR.Left, L.Bounds.Top, CR.Right, L.Bounds.Bottom);
      Integer Sub = Col - 1;
      String S = Sub < Item->SubItems()->Count() ? Item->SubItems()->Get(Sub) : "";
      TColor SubText = (ShowSel && FRowSelect && Focus) || Drop ? clHighlightText : GetEnabled() ? GetFont()->GetColor() : clGrayText;
      C->SetFont(&ItemFont);
      // Colours set by the item handler also apply to the sub-items, except in a selected row with
      // row selection, where the text has to suit the highlight.
      C->Font()->SetColor(NewFont && !(ShowSel && FRowSelect) ? TextColor : SubText);
      if (SubNotify) {
        LRESULT SR = Ask(CDDS_ITEMPREPAINT | CDDS_SUBITEM, Col);
        if (Index >= FListItems->Count()) return;
        Item = FListItems->GetItem(Index);
        // The handler has drawn this cell itself; the remaining columns are still asked for and
        // drawn.
        if (SR & CDRF_SKIPDEFAULT) continue;
        if (SR & CDRF_NEWFONT) {
          C->Font()->SetColor(TColor(CD.clrText));
          if (TColor(CD.clrTextBk) != GetColor()) {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(TColor(CD.clrTextBk));
            C->FillRect(Cell);
          }
        }
      }
      C->Brush()->SetStyle(bsClear);
      TListColumn* Column = FListColumns->GetItem(Col);
      TRect T(Cell.Left + 6, Cell.Top, Cell.Right - 6, Cell.Bottom);
      Cardinal F = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                   (Column->Alignment() == taRightJustify ? DT_RIGHT
                    : Column->Alignment() == taCenter     ? DT_CENTER
                                                          : DT_LEFT);
      C->DC()->DrawText(S, T, F);
    }
  }
  C->Brush()->SetStyle(bsSolid);
  // Drawn last so that no cell background covers it, and left out while the row's editor is open.
  if ((State & LVIS_FOCUSED) && Focus && Index != FEditIndex) {
    C->Brush()->SetColor(GetColor());
    C->Font()->SetColor(clWindowText);
    C->DrawFocusRect(SelRect);
  }
}

void TCustomListView::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  TNMLVCustomDraw CD;
  CD.nmcd.hdr.code = NM_CUSTOMDRAW;
  CD.nmcd.dwDrawStage = CDDS_PREPAINT;
  CD.nmcd.hdc = C->GetHandle();
  CD.nmcd.rc = R;
  C->SetFont(GetFont());
  // The answer covers the whole control: CDRF_SKIPDEFAULT leaves items, grid and header undrawn,
  // and CDRF_NOTIFYITEMDRAW decides whether PaintItem asks for each item.
  LRESULT Pre = Notify(CD.nmcd.hdr);
  if (!(Pre & CDRF_SKIPDEFAULT)) {
    bool NotifyItems = (Pre & CDRF_NOTIFYITEMDRAW) != 0;
    Integer HH = HeaderHeight();
    C->SaveState();
    // Keeps rows and grid lines off the header area. The header is painted after the clipping has
    // been restored, as it lies outside this rectangle.
    C->IntersectClipRect(TRect(0, HH, R.Right, R.Bottom));
    Integer N = FListItems->Count();
    Integer First = FTopLine * ItemsPerLine();
    Integer Last = std::min<Integer>(N, (FTopLine + LinesPerPage() + 1) * ItemsPerLine());
    if (FViewStyle == vsIcon || FViewStyle == vsSmallIcon) {
      First = 0;
      Last = N;  // placed items may be anywhere
    }
    // The count is read on each turn because custom drawing handlers can delete rows.
    for (Integer I = First; I < Last && I < FListItems->Count(); ++I) {
      TRect B = LayoutItem(I).Bounds;
      if (B.Bottom < HH || B.Top >= R.Bottom || B.Right < 0 || B.Left >= R.Right) continue;
      PaintItem(I, NotifyItems);
    }
    if (FViewStyle == vsReport && FGridLines) {
      C->Pen()->SetColor(clBtnFace);
      C->Pen()->SetWidth(1);
      Integer RH = RowHeight(), W = TotalColumnWidth();
      // Each line runs along the last pixel row of an item and goes on below the last item to the
      // bottom of the window.
      for (Integer Y = HH + RH - 1; Y < R.Bottom; Y += RH) {
        C->MoveTo(0, Y);
        C->LineTo(W, Y);
      }
      for (Integer Col = 0; Col < FListColumns->Count(); ++Col) {
        Integer X = ColumnRect(Col).Right - 1;
        C->MoveTo(X, HH);
        C->LineTo(X, R.Bottom);
      }
    }
    C->RestoreState();
    PaintHeader();
  }
}

// ---- input ---------------------------------------------------------------

void TCustomListView::NativeKeyDown(Word Key, TShiftState Shift) {
  TNMHdr KD;
  KD.code = LVN_KEYDOWN;
  Notify(KD);
  // The LVN_KEYDOWN handler may have opened the editor, and then the key no longer moves the
  // selection.
  if (IsEditing()) return;
  Integer N = FListItems->Count();
  if (N == 0) return;
  TListItem* F = GetItemFocused();
  Integer Cur = F ? F->Index() : -1;
  // In the report a page is one row less than fits, so one row stays in sight: with 10 whole rows,
  // Page Down from row 20 goes to 29.
  Integer P = ItemsPerLine(), Page = std::max<Integer>(1, LinesPerPage() - (FViewStyle == vsReport ? 1 : 0));
  bool Vertical = FViewStyle == vsReport || FViewStyle == vsList;
  Integer Target = -1;
  switch (Key) {
    case VK_UP: Target = Cur < 0 ? 0 : Cur - (Vertical ? 1 : P); break;
    case VK_DOWN: Target = Cur < 0 ? 0 : Cur + (Vertical ? 1 : P); break;
    case VK_LEFT:
      if (FViewStyle == vsReport) return;
      Target = Cur < 0 ? 0 : Cur - (FViewStyle == vsList ? P : 1);
      break;
    case VK_RIGHT:
      if (FViewStyle == vsReport) return;
      Target = Cur < 0 ? 0 : Cur + (FViewStyle == vsList ? P : 1);
      break;
    case VK_HOME: Target = 0; break;
    case VK_END: Target = N - 1; break;
    case VK_PRIOR: Target = Cur - Page * (FViewStyle == vsReport ? 1 : P); break;
    case VK_NEXT: Target = Cur + Page * (FViewStyle == vsReport ? 1 : P); break;
    case VK_F2:
      if (Cur >= 0) NativeEditLabel(Cur);
      return;
    case VK_SPACE:
      if (Cur < 0) return;
      // Space toggles the check box of the focused row; with Ctrl and multiple selection it
      // toggles the selection of that row instead.
      if (FCheckboxes && !Shift.Contains(ssCtrl)) {
        ItemAt(Cur)->SetChecked(!ItemAt(Cur)->GetChecked());
        return;
      }
      if (FMultiSelect && Shift.Contains(ssCtrl)) NativeSetState(Cur, StateOf(Cur) ^ LVIS_SELECTED, LVIS_SELECTED);
      return;
    case 'A':
      if (Shift.Contains(ssCtrl) && FMultiSelect) SelectAll();
      return;
    case VK_RETURN: {
      TNMHdr H;
      H.code = NM_RETURN;
      Notify(H);
      return;
    }
    default: return;
  }
  // Moving by key ends a search by typing, so the next letter starts a new one.
  FSearch.clear();
  // In the report and list views a move past an end stops at that end. In the icon views it is
  // ignored: with 10 items at 4 a line, Down from item 8 would be 12 and does nothing.
  if (Vertical || Key == VK_HOME || Key == VK_END) Target = std::clamp(Target, 0, N - 1);
  if (Target < 0 || Target >= N) return;
  if (FMultiSelect && Shift.Contains(ssShift)) {
    NativeSelectRange(FAnchor >= 0 ? FAnchor : Target, Target, Shift.Contains(ssCtrl));
  } else if (FMultiSelect && Shift.Contains(ssCtrl)) {
    // Ctrl with a movement key moves the focus alone; selection and anchor stay, so separate rows
    // can be picked with Ctrl and Space.
    for (Integer I = 0; I < N; ++I)
      if (I != Target && (StateOf(I) & LVIS_FOCUSED)) NativeSetState(I, 0, LVIS_FOCUSED);
    NativeSetState(Target, LVIS_FOCUSED, LVIS_FOCUSED);
    EnsureVisible(Target);
  } else {
    NativeSelectOnly(Target, true);
  }
}

void TCustomListView::NativeChar(Char Key) {
  // Control characters and the space are not part of a search; space has its own meaning in
  // NativeKeyDown.
  if (Byte(Key) <= 32 || IsEditing()) return;
  Integer N = FListItems->Count();
  if (N == 0) return;
  DWORD Now = GetTickCount();
  // A pause of more than a second starts a new word. The unsigned subtraction stays right when the
  // tick counter wraps round to 0.
  if (Now - FSearchTick > 1000) FSearch.clear();
  FSearchTick = Now;
  FSearch += Key;
  TListItem* F = GetItemFocused();
  Integer Start = F ? F->Index() : -1;
  // The first letter looks from the row after the focused one, so it moves on to another match.
  // Further letters include the focused row: after B has found "Berlin", an e stays there because
  // "Be" still fits.
  TListItem* Hit = FindCaption(FSearch.size() > 1 && Start >= 0 ? Start : Start + 1, FSearch, true, true, true);
  if (Hit)
    NativeSelectOnly(Hit->Index(), true);
  else
    FSearch.clear();
}

void TCustomListView::NativeMouseDown(UINT Msg, Integer X, Integer Y, TShiftState Shift) {
  // Read before the focus is taken: a click that only brings the focus to the view must not count
  // as the second click that starts editing.
  bool HadFocus = HasFocusNow();
  if (IsEditing()) NativeEndEdit(false);
  if (CanFocus() && !Focused()) SetFocus();
  // The second press of a double click stops the timer that the first one may have started, so the
  // editor does not open after it.
  if (HandleAllocated()) KillTimer(WindowHandle(), EditTimerId);
  bool OnItem = false, OnState = false;
  Integer Col = -1;
  Integer Index = NativeHitTest(TPoint(X, Y), OnItem, OnState, Col);
  // A press on the header reports the column, if column clicks are enabled, and never touches the
  // selection.
  if (Col >= 0) {
    if (Msg == WM_LBUTTONDOWN && FColumnClick) {
      TNMListView NM;
      NM.hdr.code = LVN_COLUMNCLICK;
      NM.iSubItem = Col;
      Notify(NM.hdr);
    }
    return;
  }
  bool Right = Msg == WM_RBUTTONDOWN || Msg == WM_RBUTTONDBLCLK;
  if (!OnItem) {
    // A press on empty space clears the selection.
    if (!Right && !(FMultiSelect && (Shift.Contains(ssCtrl) || Shift.Contains(ssShift)))) ClearSelection();
    return;
  }
  if (OnState && FCheckboxes && !Right) {
    // A press on the check box changes the tick only; selection and focus stay.
    ItemAt(Index)->SetChecked(!ItemAt(Index)->GetChecked());
    return;
  }
  bool WasSelected = (StateOf(Index) & LVIS_SELECTED) && HadFocus && GetSelCount() == 1;
  if (FMultiSelect && Shift.Contains(ssShift) && !Right) {
    NativeSelectRange(FAnchor >= 0 ? FAnchor : Index, Index, Shift.Contains(ssCtrl));
  } else if (FMultiSelect && Shift.Contains(ssCtrl) && !Right) {
    NativeSetState(Index, StateOf(Index) ^ LVIS_SELECTED, LVIS_SELECTED);
    for (Integer I = 0; I < FListItems->Count(); ++I)
      if (I != Index && (StateOf(I) & LVIS_FOCUSED)) NativeSetState(I, 0, LVIS_FOCUSED);
    NativeSetState(Index, LVIS_FOCUSED, LVIS_FOCUSED);
    FAnchor = Index;
  } else if (!(Right && (StateOf(Index) & LVIS_SELECTED))) {
    // Reached by a plain press and by a right press on an unselected item. A right press on a
    // selected item keeps the whole selection, so that a menu can act on all of it.
    NativeSelectOnly(Index, true);
  }
  if (Msg == WM_LBUTTONDBLCLK) {
    TNMHdr H;
    H.code = NM_DBLCLK;
    Notify(H);
    return;
  }
  // Editing starts only on an item that was already the single selected one while the view had the
  // focus. It waits for the double-click time, because a second press may still follow.
  if (Msg == WM_LBUTTONDOWN && WasSelected && !FReadOnly && HandleAllocated()) {
    TItemLayout L = LayoutItem(Index);
    if (PtInRect(L.Label, TPoint(X, Y))) SetTimer(WindowHandle(), EditTimerId, GetDoubleClickTime());
  }
}

// Does what the Windows control's own window procedure would do with these messages. Branches that
// return have handled the message; those that break pass it on to the base class as well.
void TCustomListView::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case WM_GETDLGCODE:
      // Without this answer a dialog would take the arrow keys for moving between its controls.
      M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case WM_KEYDOWN:
      NativeKeyDown(Word(M.WParam), KeyDataToShiftState(Integer(M.LParam)));
      M.Result = 0;
      return;
    case WM_CHAR:
      NativeChar(Char(M.WParam));
      M.Result = 0;
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
      auto& MM = MsgAs<TWMMouse>(M);
      NativeMouseDown(M.Msg, MM.XPos, MM.YPos, KeysToShiftState(Word(MM.Keys)));
      M.Result = 0;
      return;
    }
    case WM_MOUSEMOVE:
      if (FHotTrack) {
        auto& MM = MsgAs<TWMMouse>(M);
        bool OnItem, OnState;
        Integer Col;
        Integer I = NativeHitTest(TPoint(MM.XPos, MM.YPos), OnItem, OnState, Col);
        if (!OnItem) I = -1;
        // Only the row left and the row entered are repainted, and only when the pointer changes
        // rows; index -1 is ignored by InvalidateItem.
        if (I != FHot) {
          InvalidateItem(FHot);
          FHot = I;
          InvalidateItem(FHot);
        }
      }
      break;
    case WM_LBUTTONUP: {
      TNMHdr H;
      H.code = NM_CLICK;
      Notify(H);
      break;
    }
    case WM_RBUTTONUP: {
      TNMHdr H;
      H.code = NM_RCLICK;
      Notify(H);
      break;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      auto& S = MsgAs<TWMScroll>(M);
      NativeScroll(M.Msg == WM_HSCROLL, S.ScrollCode, S.Pos);
      M.Result = 0;
      return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The base class handles the focus change first; the repaint is needed because the colours
      // of the selection and the focus rectangle depend on it.
      TCustomControl::DefaultHandler(M);
      Invalidate();
      return;
    }
    case WM_TIMER:
      if (M.WParam == EditTimerId) {
        // The timer would repeat, so it is stopped at its first tick. Focus and selection are
        // tested again, since both may have changed while it ran.
        if (HandleAllocated()) KillTimer(WindowHandle(), EditTimerId);
        TListItem* F = GetItemFocused();
        if (F && F->Selected() && HasFocusNow()) NativeEditLabel(F->Index());
        return;
      }
      break;
    default: break;
  }
  TCustomControl::DefaultHandler(M);
}

}  // namespace vcl
