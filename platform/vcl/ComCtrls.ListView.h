// The list view: TListColumn(s), TListItem(s), TCustomListView, TListView.
//
// Built like the tree view: a native layer that keeps the items, lays them
// out in the four view styles (large icons, small icons, list, report with
// a header), paints them in the classic plain look and handles the input,
// telling its owner through WM_NOTIFY (LVN_..., NM_CUSTOMDRAW), reflected
// back as CN_NOTIFY; and a framework layer that turns those into the
// protected virtuals (CanChange, Change, DoSelectItem, ColClick, CanEdit,
// Edit, Delete, InsertItem, OwnerDataFetch, custom draw) and the events.
#pragma once

#include <memory>
#include <vector>

#include "vcl/ComCtrls.TreeView.h"

namespace vcl {

class TCustomImageList;
class TCustomEdit;
class TListItem;
class TListItems;
class TListColumn;
class TListColumns;
class TCustomListView;
class TListEditor;
class TControlItems;

// ---------------------------------------------------------------------------
// The list view's styles and notifications
// ---------------------------------------------------------------------------
constexpr DWORD LVS_ICON = 0x0000;
// The four view styles are numbers 0 to 3 in a two-bit field, not separate flags. LVS_LIST (3)
// contains the bits of both LVS_REPORT (1) and LVS_SMALLICON (2), so mask with LVS_TYPEMASK and
// compare for equality; testing one bit would take a list view for a report.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_OWNERDATA = 0x1000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

// These bits go in the mask of a TLVItem and say which of its fields carry a value; a field whose
// bit is off is to be ignored, whatever it holds.
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_CUT = 0x0004;
constexpr UINT LVIS_DROPHILITED = 0x0008;
// Unlike the single-bit states above, this field and the next hold small one-based image numbers,
// where 0 means no image. Overlay image 3 is 3 << 8 = 0x0300.
constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
// The state image number sits in bits 12 to 15, so the checked image 2 is 0x2000 and the unchecked
// image 1 is 0x1000. Clear the whole field before setting a new number: or-ing 0x2000 onto 0x1000
// gives 0x3000, image 3.
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;

// The codes count downwards from here and are signed: LVN_ITEMCHANGED is -101 and LVN_KEYDOWN is
// -155. Compare them as signed values, or convert both sides alike.
constexpr Integer LVN_FIRST = -100;
constexpr Integer LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr Integer LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr Integer LVN_INSERTITEM = LVN_FIRST - 2;
constexpr Integer LVN_DELETEITEM = LVN_FIRST - 3;
constexpr Integer LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr Integer LVN_BEGINLABELEDIT = LVN_FIRST - 5;
constexpr Integer LVN_ENDLABELEDIT = LVN_FIRST - 6;
constexpr Integer LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr Integer LVN_BEGINDRAG = LVN_FIRST - 9;
constexpr Integer LVN_GETDISPINFO = LVN_FIRST - 50;
constexpr Integer LVN_KEYDOWN = LVN_FIRST - 55;

// The defaults describe item 0 with an empty mask, that is, a record that carries nothing yet. A
// sender sets the mask bit together with the field it fills in.
struct TLVItem {
  UINT mask = 0;
  Integer iItem = 0;
  Integer iSubItem = 0;
  UINT state = 0;
  // Names the bits of state that count. With state 0 and stateMask LVIS_SELECTED the item is
  // deselected while its focus and check image stay as they are.
  UINT stateMask = 0;
  // A borrowed pointer: the record neither copies nor frees the text, so the buffer must outlive
  // the notification. In LVN_ENDLABELEDIT a null pointer is the Win32 sign for a cancelled edit,
  // which differs from an empty string.
  char* pszText = nullptr;
  Integer cchTextMax = 0;
  Integer iImage = 0;
  LPARAM lParam = 0;
  Integer iIndent = 0;
};

struct TNMListView {
  // Has to stay the first member: notifications are passed on as a TNMHdr, and the receiver casts
  // that header back to the full record once it knows the code.
  TNMHdr hdr;
  // Starts at -1 because 0 is the first item; a record nobody filled in thus names no item.
  Integer iItem = -1;
  Integer iSubItem = 0;
  // Compare the new and old states to see what flipped. From old 0x0003 (focused and selected) to
  // new 0x0001, the differing bit is 0x0002: the item lost its selection and kept the focus.
  UINT uNewState = 0;
  UINT uOldState = 0;
  // Holds LVIF_ bits, not LVIS_ ones: it tells which kind of property changed, and the two state
  // words matter when LVIF_STATE is among them.
  UINT uChanged = 0;
  TPoint ptAction;
  LPARAM lParam = 0;
};
using PNMListView = TNMListView*;

struct TLVDispInfo {
  TNMHdr hdr;
  TLVItem item;
};

struct TNMLVCustomDraw {
  TNMCustomDraw nmcd;
  // Both colours start at 0, which is black and not "unset", so the sender must put the real
  // colours in before a handler reads or changes them.
  TColorRef clrText = 0;
  TColorRef clrTextBk = 0;
  Integer iSubItem = 0;
};

// ---------------------------------------------------------------------------
// Framework types
// ---------------------------------------------------------------------------
enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
// The order differs from the LVS_ values: vsSmallIcon is 1 but LVS_SMALLICON is 2, and vsReport is
// 3 but LVS_REPORT is 1. Translate between them; a cast would pick the wrong view.
VCL_DECLARE_ENUM(TViewStyle)
enum TItemChange { ctText, ctImage, ctState };
// Not the LVIF_ bits either: ctState is 2, while LVIF_STATE is 8 and the value 2 there is
// LVIF_IMAGE. The conversion has to be a case-by-case mapping.
VCL_DECLARE_ENUM(TItemChange)
enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
VCL_DECLARE_ENUM(TDisplayCode)
enum TIconArrangement { iaTop, iaLeft };
VCL_DECLARE_ENUM(TIconArrangement)
enum TListArrangement { arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid };
VCL_DECLARE_ENUM(TListArrangement)
enum TItemState { isNone, isCut, isDropHilited, isFocused, isSelected, isActivating };
// These are positions in a Set, not LVIS_ bits: isCut is 1 while LVIS_CUT is 4. isNone and
// isActivating have no LVIS_ constant above.
VCL_DECLARE_ENUM(TItemState)
using TItemStates = Set<TItemState>;
enum TSearchDirection { sdLeft, sdRight, sdAbove, sdBelow, sdAll };
VCL_DECLARE_ENUM(TSearchDirection)
using TWidth = Integer;
// The two special widths are negative so that they can't collide with a width in pixels. Code that
// takes a TWidth must test for them before it compares or adds it as a distance.
constexpr TWidth ColumnHeaderWidth = -2;
constexpr TWidth ColumnTextWidth = -1;

// Compares two items (passed as LPARAM) for CustomSort.
using TLVCompare = Integer (*)(LPARAM Item1, LPARAM Item2, LPARAM Data);

using TLVNotifyEvent = TEvent<void(TObject* Sender, TListItem* Item)>;
using TLVDeletedEvent = TLVNotifyEvent;
using TLVChangeEvent = TEvent<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVChangingEvent = TEvent<void(TObject* Sender, TListItem* Item, TItemChange Change, bool& AllowChange)>;
using TLVSelectItemEvent = TEvent<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVColumnClickEvent = TEvent<void(TObject* Sender, TListColumn* Column)>;
using TLVCompareEvent = TEvent<void(TObject* Sender, TListItem* Item1, TListItem* Item2, Integer Data, Integer& Compare)>;
using TLVEditingEvent = TEvent<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = TEvent<void(TObject* Sender, TListItem* Item, String& S)>;
using TLVOwnerDataEvent = TLVNotifyEvent;
using TLVCustomDrawEvent = TEvent<void(TCustomListView* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TLVCustomDrawItemEvent =
    TEvent<void(TCustomListView* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw)>;
using TLVCustomDrawSubItemEvent =
    TEvent<void(TCustomListView* Sender, TListItem* Item, Integer SubItem, TCustomDrawState State, bool& DefaultDraw)>;

// ---------------------------------------------------------------------------
// Columns
// ---------------------------------------------------------------------------
class TListColumn : public TCollectionItem {
  VCL_DECLARE_CLASS(TListColumn, TCollectionItem)
 public:
  explicit TListColumn(TCollection* Collection);
  void Assign(TPersistent* Source) override;
  String GetDisplayName() const override;

  String GetCaption() const { return FCaption; }
  // Reads the same field as GetCaption; the bare names throughout are shorthand for the getters.
  // Writing goes through the Set methods.
  String Caption() const { return FCaption; }
  void SetCaption(const String& V);
  TAlignment GetAlignment() const { return FAlignment; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  // The width in pixels (ColumnTextWidth / ColumnHeaderWidth size it to the
  // widest text / the caption).
  TWidth GetWidth() const;
  TWidth Width() const { return GetWidth(); }
  void SetWidth(TWidth V);
  // Returns the stored field as it stands, whereas GetWidth has a body of its own and answers in
  // pixels. Both underlying fields begin at 50, so a new column reads the same either way.
  TWidth GetWidthType() const { return FWidthType; }
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V);
  TWidth GetMinWidth() const { return FMinWidth; }
  void SetMinWidth(TWidth V);
  TWidth GetMaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(TWidth V);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  // A plain public field for the program's own use: with no setter, writing it triggers no update
  // of the view.
  Integer Tag = 0;
  TCustomListView* ListView() const;

 private:
  friend class TCustomListView;
  void DoChange();
  String FCaption;
  TAlignment FAlignment = taLeftJustify;
  TWidth FWidth = 50;
  TWidth FWidthType = 50;
  bool FAutoSize = false;
  // A maximum of 0 can't be a real limit, since a new column is already 50 wide; it stands for no
  // limit.
  TWidth FMinWidth = 0, FMaxWidth = 0;
  Integer FImageIndex = -1;
};

class TListColumns : public TCollection {
  VCL_DECLARE_CLASS(TListColumns, TCollection)
 public:
  explicit TListColumns(TCustomListView* AOwner);
  // Hides the base Add to return the concrete type. The unchecked static_cast, here and in
  // GetItem, relies on this collection holding nothing but TListColumn objects.
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* GetItem(Integer Index) const { return static_cast<TListColumn*>(TCollection::GetItem(Index)); }
  TListColumn* Items(Integer Index) const { return GetItem(Index); }
  TListColumn* operator[](Integer Index) const { return GetItem(Index); }
  TCustomListView* Owner_() const { return FOwner; }
  TPersistent* GetOwner() const override;

 protected:
  // By the TCollection convention, Item is the one column that changed, or null when the change
  // concerns the collection as a whole, so check it before use.
  void Update(TCollectionItem* Item) override;

 private:
  // A back pointer that owns nothing. The list view holds this collection in a unique_ptr, so the
  // view outlives it.
  TCustomListView* FOwner;
};

// ---------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------
class TListItem : public TPersistent {
  VCL_DECLARE_CLASS(TListItem, TPersistent)
 public:
  explicit TListItem(TListItems* AOwner);
  // Needs a body where TControlItems is a complete type, because the unique_ptr FSubItems deletes
  // it; with the forward declaration alone the deletion wouldn't compile.
  ~TListItem() override;
  // A number that no other item ever has, from the item's construction until
  // its destructor has run; 0 for one destroyed (or null). Holders of item
  // references that the program may delete (scripts) check theirs with it.
  static uint64_t Serial(const TListItem* Item);
  // True while the item is being destroyed.
  bool GetDeleting() const { return FDeleting; }
  void Assign(TPersistent* Source) override;

  String GetCaption() const { return FCaption; }
  String Caption() const { return FCaption; }
  void SetCaption(const String& V);
  TStrings* GetSubItems() const;
  TStrings* SubItems() const { return GetSubItems(); }
  void SetSubItems(TStrings* V);
  void* GetData() const { return FData; }
  void* Data() const { return FData; }
  void SetData(void* V);
  Integer GetImageIndex() const { return FImageIndex; }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  Integer GetStateIndex() const { return FStateIndex; }
  Integer StateIndex() const { return FStateIndex; }
  void SetStateIndex(Integer V);
  Integer GetOverlayIndex() const { return FOverlayIndex; }
  void SetOverlayIndex(Integer V);
  Integer GetIndent() const { return FIndent; }
  void SetIndent(Integer V);
  // Check boxes: the state image 2 (checked) or 1.
  bool GetChecked() const;
  bool Checked() const { return GetChecked(); }
  void SetChecked(bool V);
  bool GetSelected() const;
  bool Selected() const { return GetSelected(); }
  // Goes through the list view's changing / change notifications.
  void SetSelected(bool V);
  bool GetFocused() const;
  bool Focused() const { return GetFocused(); }
  void SetFocused(bool V);
  bool GetCut() const;
  void SetCut(bool V);
  bool GetDropTarget() const;
  void SetDropTarget(bool V);

  // An ordinary item stores no index, only FOwnerIndex for temporary ones, so its number comes
  // from its place in the owner's FItems and changes as items are inserted, deleted or sorted.
  Integer GetIndex() const;
  Integer Index() const { return GetIndex(); }
  TListItems* Owner() const { return FOwner; }
  TCustomListView* GetListView() const;
  TCustomListView* ListView() const { return GetListView(); }
  HWND GetHandle() const;
  // Icon-view position (client coordinates of the item's top-left).
  TPoint GetPosition() const;
  void SetPosition(const TPoint& V);
  Integer GetLeft() const { return GetPosition().X; }
  // Keeps the other coordinate by reading it back: for an item at (10, 40), SetLeft(25) calls
  // SetPosition with (25, 40). To move both ways, call SetPosition once.
  void SetLeft(Integer V) { SetPosition(TPoint(V, GetPosition().Y)); }
  Integer GetTop() const { return GetPosition().Y; }
  void SetTop(Integer V) { SetPosition(TPoint(GetPosition().X, V)); }

  TRect DisplayRect(TDisplayCode Code) const;
  void MakeVisible(bool PartialOK);
  void Update();
  void Delete();
  bool EditCaption();
  void CancelEdit();
  // The list view's state bits of the item (LVIS_...).
  UINT GetState() const;

 private:
  friend class TListItems;
  friend class TCustomListView;
  void Changed(TItemChange C);
  TListItems* FOwner;
  String FCaption;
  // Mutable so that the const GetSubItems can fill it. It starts null, so other code should go
  // through that getter instead of dereferencing the field.
  mutable std::unique_ptr<TControlItems> FSubItems;
  // Untyped, so the item has no way to delete what it points to; whoever sets it keeps the
  // ownership.
  void* FData = nullptr;
  // For this index and the two below, -1 means no image, because 0 is the first image of a list.
  Integer FImageIndex = -1;
  Integer FStateIndex = -1;
  Integer FOverlayIndex = -1;
  Integer FIndent = 0;
  UINT FState = 0;
  bool FDeleting = false;
  // Needed beside FPosition because (0, 0) is a valid place and can't double as "never
  // positioned".
  bool FHasPosition = false;
  TPoint FPosition;
  Integer FOwnerIndex = -1;  // the index a temporary owner-data item stands for
};

class TListItems : public TPersistent {
  VCL_DECLARE_CLASS(TListItems, TPersistent)
 public:
  explicit TListItems(TCustomListView* AOwner);
  ~TListItems() override;
  TListItem* Add();
  TListItem* Insert(Integer Index);
  // Adds a ready item (null: a new one) at Index (-1: the end).
  TListItem* AddItem(TListItem* Item, Integer Index = -1);
  void Delete(Integer Index);
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  void Assign(TPersistent* Source) override;
  Integer IndexOf(TListItem* Value) const;
  Integer GetCount() const;
  Integer Count() const { return GetCount(); }
  // Owner-data lists only: the number of items the program supplies.
  void SetCount(Integer V);
  // EListError when out of range. An owner-data list answers a temporary
  // item filled by OnData (valid until the next call).
  TListItem* GetItem(Integer Index) const;
  TListItem* Item(Integer Index) const { return GetItem(Index); }
  // In an owner-data list the results share the single FTemp: after a = list[3] and b = list[7], a
  // no longer stands for item 3. Copy what you need from the first before asking for the second.
  TListItem* operator[](Integer Index) const { return GetItem(Index); }
  void SetItem(Integer Index, TListItem* Value);
  TCustomListView* Owner_() const { return FOwner; }
  TPersistent* GetOwner() const override;
  HWND GetHandle() const;

 private:
  friend class TListItem;
  friend class TCustomListView;
  TCustomListView* FOwner;
  // The order of this vector is the item order. It holds raw pointers, so erasing or clearing
  // entries frees no item; each needs its own delete.
  std::vector<TListItem*> FItems;
  // A count and not a flag, so BeginUpdate calls can nest: two of them need two EndUpdate calls
  // before updating resumes.
  Integer FUpdateCount = 0;
  Integer FOwnerCount = 0;
  // An owner-data list has no lasting item objects to hold FState, so the state words are kept
  // here by index. The vector must keep step with FOwnerCount.
  std::vector<UINT> FOwnerStates;
  mutable std::unique_ptr<TListItem> FTemp;
  mutable bool FFetching = false;
  bool FClearing = false;
};

// ---------------------------------------------------------------------------
// TCustomListView
// ---------------------------------------------------------------------------
class TCustomListView : public TCustomControl {
  VCL_DECLARE_CLASS(TCustomListView, TCustomControl)
 public:
  explicit TCustomListView(TComponent* AOwner);
  // Must be defined where TListEditor is complete, since FEditor's unique_ptr deletes it and this
  // header only declares the name.
  ~TCustomListView() override;

  TListItems* GetItems() const { return FListItems.get(); }
  TListItems* Items() const { return FListItems.get(); }
  // Copies through Assign and leaves V with the caller. The list object itself stays the same, so
  // pointers obtained from GetItems remain good, though the items in it may not.
  void SetItems(TListItems* V) { FListItems->Assign(V); }
  TListColumns* GetColumns() const { return FListColumns.get(); }
  TListColumns* Columns() const { return FListColumns.get(); }
  void SetColumns(TListColumns* V) { FListColumns->Assign(V); }
  TListColumn* Column(Integer Index) const { return FListColumns->GetItem(Index); }

  TViewStyle GetViewStyle() const { return FViewStyle; }
  void SetViewStyle(TViewStyle V);
  // The first selected item.
  TListItem* GetSelected() const;
  TListItem* Selected() const { return GetSelected(); }
  // Selects just this item (null: clears the selection).
  void SetSelected(TListItem* V);
  Integer GetItemIndex() const;
  Integer ItemIndex() const { return GetItemIndex(); }
  void SetItemIndex(Integer V);
  TListItem* GetItemFocused() const;
  TListItem* ItemFocused() const { return GetItemFocused(); }
  void SetItemFocused(TListItem* V);
  TListItem* GetDropTarget() const;
  void SetDropTarget(TListItem* V);
  Integer GetSelCount() const;
  Integer SelCount() const { return GetSelCount(); }
  void ClearSelection();
  void SelectAll();
  void DeleteSelected();

  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool V);
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V);
  bool GetRowSelect() const { return FRowSelect; }
  void SetRowSelect(bool V);
  bool GetGridLines() const { return FGridLines; }
  void SetGridLines(bool V);
  bool GetHotTrack() const { return FHotTrack; }
  void SetHotTrack(bool V);
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool V);
  bool GetShowColumnHeaders() const { return FShowColumnHeaders; }
  void SetShowColumnHeaders(bool V);
  bool GetColumnClick() const { return FColumnClick; }
  // Only stores the flag, with no repaint or window change, so it takes effect the next time the
  // flag is read.
  void SetColumnClick(bool V) { FColumnClick = V; }
  bool GetCheckboxes() const { return FCheckboxes; }
  void SetCheckboxes(bool V);
  bool GetOwnerData() const { return FOwnerData; }
  void SetOwnerData(bool V);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  TSortType GetSortType() const { return FSortType; }
  void SetSortType(TSortType V);
  TCustomImageList* GetLargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* V);
  TCustomImageList* GetSmallImages() const { return FSmallImages; }
  void SetSmallImages(TCustomImageList* V);
  TCustomImageList* GetStateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* V);

  // Geometry and finding.
  TListItem* GetItemAt(Integer X, Integer Y);
  TListItem* GetNearestItem(const TPoint& Point, TSearchDirection Direction);
  TListItem* GetNextItem(TListItem* StartItem, TSearchDirection Direction, TItemStates States);
  TListItem* FindCaption(Integer StartIndex, const String& Value, bool Partial, bool Inclusive, bool Wrap);
  TListItem* FindData(Integer StartIndex, void* Value, bool Inclusive, bool Wrap);
  TListItem* GetTopItem();
  TListItem* TopItem() { return GetTopItem(); }
  Integer GetVisibleRowCount();
  Integer VisibleRowCount() { return GetVisibleRowCount(); }
  TPoint GetViewOrigin();
  // What the user has typed to find an item by its caption, while that
  // search lasts.
  String GetSearchString() const { return FSearch; }
  TRect GetBoundingRect();
  void Scroll(Integer DX, Integer DY);
  Integer StringWidth(const String& S);
  void UpdateItems(Integer FirstIndex, Integer LastIndex);
  void Arrange(TListArrangement Code);
  // Height of a report / list row, and of the header (0 when not shown).
  Integer RowHeight();
  Integer HeaderHeight();
  // Right edge of a column in client coordinates (report view).
  TRect ColumnRect(Integer Index);

  bool AlphaSort();
  // The comparison is a plain function pointer, which can't capture anything; context has to
  // travel through Data. It answers negative, zero or positive as Item1 sorts before, level with
  // or after Item2.
  bool CustomSort(TLVCompare SortProc, LPARAM Data);
  bool IsEditing() const;
  TCustomEdit* GetEditControl() const;

  using TCustomControl::Canvas;

  TLVChangeEvent OnChange;
  // Raised before the change, with AllowChange passed by reference so that a handler can refuse
  // it; OnChange has no such parameter, as it reports what has already happened.
  TLVChangingEvent OnChanging;
  TLVColumnClickEvent OnColumnClick;
  TLVCompareEvent OnCompare;
  TLVCustomDrawEvent OnCustomDraw;
  TLVCustomDrawItemEvent OnCustomDrawItem;
  TLVCustomDrawSubItemEvent OnCustomDrawSubItem;
  // The handler fills the temporary item it is given and mustn't keep the pointer, since the same
  // object serves the next index.
  TLVOwnerDataEvent OnData;
  TLVDeletedEvent OnDeletion;
  TLVEditedEvent OnEdited;
  TLVEditingEvent OnEditing;
  TLVNotifyEvent OnInsert;
  TLVSelectItemEvent OnSelectItem;

  // Messages not listed here go on to TCustomControl's map. A descendant with its own map must
  // name its direct base in the closing macro, or these three handlers are skipped.
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CN_NOTIFY, CNNotify, TMessage)
    VCL_MESSAGE_HANDLER(CM_MOUSEWHEEL, CMMouseWheel, TCMMouseWheel)
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

 public:
  void DefaultHandler(TMessage& Message) override;

 protected:
  // The item and column classes work on the view through its protected layer. Friendship isn't
  // inherited, so classes derived from them don't get this access.
  friend class TListItem;
  friend class TListItems;
  friend class TListColumn;
  friend class TListColumns;
  friend class TListEditor;

  virtual bool CanChange(TListItem* Item, Integer Change);
  virtual void Change(TListItem* Item, Integer Change);
  virtual void DoSelectItem(TListItem* Item, bool Selected);
  virtual void ColClick(TListColumn* Column);
  virtual bool CanEdit(TListItem* Item);
  virtual void Edit(const TLVItem& Item);
  virtual void Delete(TListItem* Item);
  virtual void InsertItem(TListItem* Item);
  virtual bool OwnerDataFetch(TListItem* Item);
  // C++ runs this class's own version of both factory methods when they are called during the
  // TCustomListView constructor, so a descendant's override is used only for calls made after
  // that.
  virtual TListItem* CreateListItem();
  virtual TListItems* CreateListItems();
  virtual bool IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage);
  virtual bool CustomDraw(const TRect& ARect, TCustomDrawStage Stage);
  virtual bool CustomDrawItem(TListItem* Item, TCustomDrawState State, TCustomDrawStage Stage);
  virtual bool CustomDrawSubItem(TListItem* Item, Integer SubItem, TCustomDrawState State, TCustomDrawStage Stage);
  virtual Integer CompareItems(TListItem* Item1, TListItem* Item2, Integer Data);

  void CreateParams(TCreateParams& Params) override;
  // Items, their states and the columns live in this object and not in the window, so a recreated
  // window can show them again from here.
  void CreateWnd() override;
  void DestroyWnd() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void Resize() override;
  void CNNotify(TMessage& M);
  void CMMouseWheel(TCMMouseWheel& M);
  void CMFontChanged(TMessage& M);

  // ---- the native layer -------------------------------------------------
  LRESULT Notify(TNMHdr& Hdr);
  // Packs the arguments into a TNMListView and sends it. For LVN_ITEMCHANGING a nonzero result
  // means, as in Win32, that the change is refused.
  LRESULT NotifyItem(Integer Code, Integer Index, UINT Changed, UINT OldState, UINT NewState);
  // Changes the state bits of Mask of one item; false when refused.
  bool NativeSetState(Integer Index, UINT State, UINT Mask);
  void NativeSelectOnly(Integer Index, bool Focus);
  void NativeSelectRange(Integer From, Integer To, bool Keep);
  bool NativeEditLabel(Integer Index);
  void NativeEndEdit(bool Cancel);
  void NativeKeyDown(Word Key, TShiftState Shift);
  void NativeChar(Char Key);
  void NativeMouseDown(UINT Msg, Integer X, Integer Y, TShiftState Shift);
  void NativeScroll(bool Horz, Integer Code, Integer Pos);
  // Returns the index and reports the details through the references. Check OnItem and OnStateIcon
  // as well as the index, since a click on a check box calls for other handling than one on the
  // label.
  Integer NativeHitTest(const TPoint& P, bool& OnItem, bool& OnStateIcon, Integer& Column);
  UINT StateOf(Integer Index) const;
  // Takes the complete state word, with no mask, so merge first: to deselect an item whose StateOf
  // is 0x2003, store 0x2003 & ~0x0002 = 0x2001. It can't report a refusal, unlike NativeSetState.
  void StoreState(Integer Index, UINT State);
  TListItem* ItemAt(Integer Index) const;
  void ItemsChanged(bool Layout);
  void UpdateScrollRange();
  void EnsureVisible(Integer Index);
  void SetTopLine(Integer V);
  void InvalidateItem(Integer Index);
  bool HasFocusNow();
  // Layout.
  struct TItemLayout {
    TRect Bounds, State, Icon, Label;
  };
  TItemLayout LayoutItem(Integer Index);
  Integer ItemsPerLine();
  Integer LineCount();
  Integer LinesPerPage();
  TSize CellSize();
  Integer TotalColumnWidth();
  Integer TextWidthOf(const String& S);
  void PaintHeader();
  // Inside the body the parameter hides the method of the same name, so calling that method there
  // takes this->NotifyItem.
  void PaintItem(Integer Index, bool NotifyItem);

 private:
  // Members are destroyed in reverse order, so unless the destructor resets them sooner, the
  // editor and the columns are gone before the items. Code run by an item's destruction mustn't
  // count on them.
  std::unique_ptr<TListItems> FListItems;
  std::unique_ptr<TListColumns> FListColumns;
  std::unique_ptr<TListEditor> FEditor;
  std::unique_ptr<TBitmap> FMeasure;
  // The three image lists are borrowed, unlike the unique_ptr members above, and may be destroyed
  // before the view. Notification is where such a pointer can be dropped on removal.
  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FSmallImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  TViewStyle FViewStyle = vsIcon;
  TSortType FSortType = stNone;
  TBorderStyle FBorderStyle = bsSingle;
  bool FMultiSelect = false;
  bool FReadOnly = false;
  bool FRowSelect = false;
  bool FGridLines = false;
  bool FHotTrack = false;
  bool FHideSelection = true;
  bool FShowColumnHeaders = true;
  bool FColumnClick = true;
  bool FCheckboxes = false;
  bool FOwnerData = false;
  bool FDestroying = false;
  bool FInEndEdit = false;
  Integer FTopLine = 0;
  // This and the next two fields are item indices, with -1 for none. They don't follow an item by
  // themselves: after item 2 is deleted, a stored 5 names what used to be item 6.
  Integer FAnchor = -1;
  Integer FEditIndex = -1;
  Integer FHot = -1;
  Integer FRowHeight = 0;
  String FSearch;
  // An unsigned tick count that wraps round. Take the elapsed time by unsigned subtraction:
  // 0x00000010 - 0xFFFFFFF0 = 0x20, still the right 32 ticks across the wrap.
  DWORD FSearchTick = 0;
};

class TListView : public TCustomListView {
  // Adds no behaviour, just a class of its own with the inherited constructors. Changes meant for
  // all list views belong in TCustomListView.
  VCL_DECLARE_CLASS(TListView, TCustomListView)
 public:
  using TCustomListView::TCustomListView;
};

}  // namespace vcl
