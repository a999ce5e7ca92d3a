// The tree view: TTreeNode, TTreeNodes, TCustomTreeView and TTreeView.
//
// The control is built in two layers, as the OS control and its framework
// wrapper are:
// - the native layer keeps the nodes, paints them in the classic look,
//   answers the TVM_ messages and handles keyboard and mouse input in
//   DefaultHandler (after OnKeyDown / before OnMouseDown, as an OS control
//   does). What it wants to tell its owner goes to the parent as WM_NOTIFY
//   (TVN_..., NM_CUSTOMDRAW), which the parent reflects back as CN_NOTIFY;
//   without windows the notification is delivered as CN_NOTIFY directly.
// - the framework layer turns CN_NOTIFY into the protected virtuals
//   (CanChange, Change, CanExpand, Expand, CanEdit, Edit, Delete, custom
//   draw ...) which fire the On... events. Descendants override the virtuals,
//   or handle CN_NOTIFY and the TVM_ messages themselves.
//
// Nodes live in the TTreeNodes list, with or without a window handle; a
// re-created window keeps them.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vcl/ComCtrls.Pages.h"
#include "vcl/Forms.h"

namespace vcl {

class TCustomImageList;
class TCustomEdit;
class TTreeNode;
class TTreeNodes;
class TCustomTreeView;

VCL_DECLARE_EXCEPTION(ETreeViewError, Exception)

// ---------------------------------------------------------------------------
// Common-control notifications shared by the tree and list views
// ---------------------------------------------------------------------------
constexpr Integer NM_FIRST = 0;
constexpr Integer NM_OUTOFMEMORY = NM_FIRST - 1;
constexpr Integer NM_CLICK = NM_FIRST - 2;
constexpr Integer NM_DBLCLK = NM_FIRST - 3;
constexpr Integer NM_RETURN = NM_FIRST - 4;
constexpr Integer NM_RCLICK = NM_FIRST - 5;
constexpr Integer NM_RDBLCLK = NM_FIRST - 6;
constexpr Integer NM_SETFOCUS = NM_FIRST - 7;
constexpr Integer NM_KILLFOCUS = NM_FIRST - 8;
constexpr Integer NM_CUSTOMDRAW = NM_FIRST - 12;
constexpr Integer NM_HOVER = NM_FIRST - 13;

// Custom-draw stages, answers and item states.
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
constexpr DWORD CDDS_PREERASE = 0x00000003;
constexpr DWORD CDDS_POSTERASE = 0x00000004;
constexpr DWORD CDDS_ITEM = 0x00010000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
constexpr DWORD CDDS_ITEMPREERASE = CDDS_ITEM | CDDS_PREERASE;
constexpr DWORD CDDS_ITEMPOSTERASE = CDDS_ITEM | CDDS_POSTERASE;
constexpr DWORD CDDS_SUBITEM = 0x00020000;
constexpr LRESULT CDRF_DODEFAULT = 0x00;
constexpr LRESULT CDRF_NEWFONT = 0x02;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x04;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x10;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x20;
constexpr LRESULT CDRF_NOTIFYPOSTERASE = 0x40;
constexpr LRESULT TVCDRF_NOIMAGES = 0x00010000;
constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_GRAYED = 0x0002;
constexpr UINT CDIS_DISABLED = 0x0004;
constexpr UINT CDIS_CHECKED = 0x0008;
constexpr UINT CDIS_FOCUS = 0x0010;
constexpr UINT CDIS_DEFAULT = 0x0020;
constexpr UINT CDIS_HOT = 0x0040;
constexpr UINT CDIS_MARKED = 0x0080;
constexpr UINT CDIS_INDETERMINATE = 0x0100;

struct TNMCustomDraw {
  TNMHdr hdr;
  DWORD dwDrawStage = 0;
  HDC hdc = nullptr;
  TRect rc;
  uintptr_t dwItemSpec = 0;
  UINT uItemState = 0;
  LPARAM lItemlParam = 0;
};
using PNMCustomDraw = TNMCustomDraw*;

// The framework's custom-draw vocabulary.
enum TCustomDrawTarget { dtControl, dtItem, dtSubItem };
VCL_DECLARE_ENUM(TCustomDrawTarget)
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
VCL_DECLARE_ENUM(TCustomDrawStage)
enum TCustomDrawStateItem {
  cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot, cdsMarked, cdsIndeterminate
};
VCL_DECLARE_ENUM(TCustomDrawStateItem)
using TCustomDrawState = Set<TCustomDrawStateItem>;
// CDIS_ bits <-> TCustomDrawState.
TCustomDrawState CustomDrawStateFromItemState(UINT ItemState);

// ---------------------------------------------------------------------------
// The tree view's messages, styles and notifications
// ---------------------------------------------------------------------------
struct _TREEITEM;
using HTREEITEM = _TREEITEM*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(intptr_t(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(intptr_t(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(intptr_t(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(intptr_t(-0x0FFFD));

constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_INSERTITEM = TV_FIRST + 0;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_SETINDENT = TV_FIRST + 7;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETITEM = TV_FIRST + 12;
constexpr UINT TVM_SETITEM = TV_FIRST + 13;
constexpr UINT TVM_EDITLABEL = TV_FIRST + 14;
constexpr UINT TVM_GETEDITCONTROL = TV_FIRST + 15;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_ENDEDITLABELNOW = TV_FIRST + 22;
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_RTLREADING = 0x0040;
constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_TRACKSELECT = 0x0200;
constexpr DWORD TVS_SINGLEEXPAND = 0x0400;
constexpr DWORD TVS_INFOTIP = 0x0800;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;
constexpr DWORD TVS_NOSCROLL = 0x2000;
constexpr DWORD TVS_NONEVENHEIGHT = 0x4000;

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;

constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT TVIS_USERMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT I) { return I << 12; }
constexpr UINT INDEXTOOVERLAYMASK(UINT I) { return I << 8; }
constexpr Integer I_CHILDRENCALLBACK = -1;

constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr UINT TVE_COLLAPSERESET = 0x8000;

constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVGN_LASTVISIBLE = 0x000A;

constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

constexpr Integer TVN_FIRST = -400;
constexpr Integer TVN_SELCHANGING = TVN_FIRST - 1;
constexpr Integer TVN_SELCHANGED = TVN_FIRST - 2;
constexpr Integer TVN_GETDISPINFO = TVN_FIRST - 3;
constexpr Integer TVN_SETDISPINFO = TVN_FIRST - 4;
constexpr Integer TVN_ITEMEXPANDING = TVN_FIRST - 5;
constexpr Integer TVN_ITEMEXPANDED = TVN_FIRST - 6;
constexpr Integer TVN_BEGINDRAG = TVN_FIRST - 7;
constexpr Integer TVN_BEGINRDRAG = TVN_FIRST - 8;
constexpr Integer TVN_DELETEITEM = TVN_FIRST - 9;
constexpr Integer TVN_BEGINLABELEDIT = TVN_FIRST - 10;
constexpr Integer TVN_ENDLABELEDIT = TVN_FIRST - 11;
constexpr Integer TVN_KEYDOWN = TVN_FIRST - 12;

// One item's attributes, as the TVM_ messages and notifications carry them.
// pszText is null in the end-of-edit notification of a cancelled edit.
struct TTVItem {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  char* pszText = nullptr;
  Integer cchTextMax = 0;
  Integer iImage = 0;
  Integer iSelectedImage = 0;
  Integer cChildren = 0;
  LPARAM lParam = 0;
};
using PTVItem = TTVItem*;

struct TTVInsertStruct {
  HTREEITEM hParent = nullptr;
  HTREEITEM hInsertAfter = nullptr;
  TTVItem item;
};

struct TTVHitTestInfo {
  TPoint pt;
  UINT flags = 0;
  HTREEITEM hItem = nullptr;
};

struct TNMTreeView {
  TNMHdr hdr;
  UINT action = 0;
  TTVItem itemOld;
  TTVItem itemNew;
  TPoint ptDrag;
};
using PNMTreeView = TNMTreeView*;

struct TTVDispInfo {
  TNMHdr hdr;
  TTVItem item;
};
using PTVDispInfo = TTVDispInfo*;

struct TNMTVCustomDraw {
  TNMCustomDraw nmcd;
  TColorRef clrText = 0;
  TColorRef clrTextBk = 0;
  Integer iLevel = 0;
};
using PNMTVCustomDraw = TNMTVCustomDraw*;

struct TTVKeyDown {
  TNMHdr hdr;
  Word wVKey = 0;
  UINT flags = 0;
};

// ---------------------------------------------------------------------------
// Framework types
// ---------------------------------------------------------------------------
enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };
VCL_DECLARE_ENUM(TNodeAttachMode)
enum TAddMode { taAddFirst, taAdd, taInsert };
VCL_DECLARE_ENUM(TAddMode)
// THitTest / THitTests (htAbove ... htToRight) are shared with the tab control.
enum TSortType { stNone, stData, stText, stBoth };
VCL_DECLARE_ENUM(TSortType)
enum TNodeState { nsCut, nsDropHilited, nsFocused, nsSelected, nsExpanded };
VCL_DECLARE_ENUM(TNodeState)
enum TMultiSelectStyles { msControlSelect, msShiftSelect, msVisibleOnly, msSiblingOnly };
VCL_DECLARE_ENUM(TMultiSelectStyles)
using TMultiSelectStyle = Set<TMultiSelectStyles>;
VCL_DECLARE_SET(TMultiSelectStyle)

using TTreeNodeClass = TClass;
// Compares two nodes (passed as LPARAM) for CustomSort; Data is the caller's.
using TTVCompare = Integer (*)(LPARAM Node1, LPARAM Node2, LPARAM Data);

using TTVChangingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVChangedEvent = TEvent<void(TObject* Sender, TTreeNode* Node)>;
using TTVEditingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = TEvent<void(TObject* Sender, TTreeNode* Node, String& S)>;
using TTVExpandingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = TEvent<void(TObject* Sender, TTreeNode* Node)>;
using TTVCompareEvent = TEvent<void(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, Integer Data, Integer& Compare)>;
using TTVCustomDrawEvent = TEvent<void(TCustomTreeView* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TTVCustomDrawItemEvent =
    TEvent<void(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw)>;
using TTVAdvancedCustomDrawEvent =
    TEvent<void(TCustomTreeView* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw)>;
using TTVAdvancedCustomDrawItemEvent =
    TEvent<void(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage,
                bool& PaintImages, bool& DefaultDraw)>;
using TTVCreateNodeClassEvent = TEvent<void(TCustomTreeView* Sender, TTreeNodeClass& NodeClass)>;

// ---------------------------------------------------------------------------
// TTreeNode
// ---------------------------------------------------------------------------
class TTreeNode : public TPersistent {
  VCL_DECLARE_CLASS(TTreeNode, TPersistent)
 public:
  explicit TTreeNode(TTreeNodes* AOwner);
  // Deleting a node deletes its children first and takes it out of its tree
  // (OnDeletion fires for each); the tree's selection moves on.
  ~TTreeNode() override;
  // A number that no other node ever has, from the node's construction until
  // its destructor has run; 0 for one destroyed (or null). Holders of node
  // references that the program may delete (scripts) check theirs with it.
  static uint64_t Serial(const TTreeNode* Node);

  // Copies text, data, images, state and the children flag (not children).
  void Assign(TPersistent* Source) override;

  // Navigation (null at the ends).
  TTreeNode* GetFirstChild() const { return FFirstChild; }
  TTreeNode* getFirstChild() const { return FFirstChild; }
  TTreeNode* GetLastChild() const { return FLastChild; }
  TTreeNode* GetNextSibling() const { return FNext; }
  TTreeNode* getNextSibling() const { return FNext; }
  TTreeNode* GetPrevSibling() const { return FPrev; }
  TTreeNode* getPrevSibling() const { return FPrev; }
  // Next / previous node in tree order (depth first), expanded or not.
  TTreeNode* GetNext() const;
  TTreeNode* GetPrev() const;
  // Next / previous node whose ancestors are all expanded.
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  // The child after / before Value (null when Value is not a child).
  TTreeNode* GetNextChild(TTreeNode* Value) const;
  TTreeNode* getNextChild(TTreeNode* Value) const { return GetNextChild(Value); }
  TTreeNode* GetPrevChild(TTreeNode* Value) const;
  TTreeNode* getPrevChild(TTreeNode* Value) const { return GetPrevChild(Value); }
  TTreeNode* GetLastDescendant() const;
  // True when Value is an ancestor of this node (true for null).
  bool HasAsParent(TTreeNode* Value) const;
  // Index of a child, -1 when Value is not a child.
  Integer IndexOf(TTreeNode* Value) const;

  TTreeNode* GetParent() const { return FParent; }
  TTreeNode* Parent() const { return FParent; }
  TTreeNodes* GetOwner_() const { return FOwner; }
  TTreeNodes* Owner() const { return FOwner; }
  TCustomTreeView* GetTreeView() const;
  TCustomTreeView* TreeView() const { return GetTreeView(); }
  Integer GetCount() const { return FCount; }
  Integer Count() const { return FCount; }
  // The Index-th child; ETreeViewError when out of range.
  TTreeNode* GetItem(Integer Index) const;
  TTreeNode* Item(Integer Index) const { return GetItem(Index); }
  void SetItem(Integer Index, TTreeNode* Value);
  Integer GetIndex() const;
  Integer Index() const { return GetIndex(); }
  // Position in tree order among all nodes.
  Integer GetAbsoluteIndex() const;
  Integer AbsoluteIndex() const { return GetAbsoluteIndex(); }
  Integer GetLevel() const;
  Integer Level() const { return GetLevel(); }
  HTREEITEM GetItemId() const { return FItemId; }
  HTREEITEM ItemId() const { return FItemId; }
  HWND GetHandle() const;
  HWND Handle() const { return GetHandle(); }
  bool GetDeleting() const { return FDeleting; }
  bool Deleting() const { return FDeleting; }
  // The node or one under it is being deleted (its deletion event runs):
  // deleting it, or clearing its nodes, raises EInvalidOperation then.
  bool DeletionRunsWithin() const;
  // Every ancestor is expanded.
  bool GetIsVisible() const;
  bool IsVisible() const { return GetIsVisible(); }

  String GetText() const { return FText; }
  String Text() const { return FText; }
  void SetText(const String& V);
  void* GetData() const { return FData; }
  void* Data() const { return FData; }
  void SetData(void* V);
  Integer GetImageIndex() const { return FImageIndex; }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  Integer GetSelectedIndex() const { return FSelectedIndex; }
  Integer SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(Integer V);
  // State image (1-based, as the OS keeps it: 0 and -1 show none).
  Integer GetStateIndex() const { return FStateIndex; }
  Integer StateIndex() const { return FStateIndex; }
  void SetStateIndex(Integer V);
  Integer GetOverlayIndex() const { return FOverlayIndex; }
  Integer OverlayIndex() const { return FOverlayIndex; }
  void SetOverlayIndex(Integer V);
  // The expand button: on by itself when children are added, off when the
  // last child goes; may be set for a node whose children load on expanding.
  bool GetHasChildren() const { return FHasChildren; }
  bool HasChildren() const { return FHasChildren; }
  void SetHasChildren(bool V);
  bool GetExpanded() const { return FExpanded; }
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool V);
  bool GetSelected() const;
  bool Selected() const { return GetSelected(); }
  void SetSelected(bool V);
  bool GetFocused() const;
  bool Focused() const { return GetFocused(); }
  void SetFocused(bool V);
  bool GetDropTarget() const;
  bool DropTarget() const { return GetDropTarget(); }
  void SetDropTarget(bool V);
  bool GetCut() const { return (FState & TVIS_CUT) != 0; }
  bool Cut() const { return GetCut(); }
  void SetCut(bool V);
  bool GetBold() const { return (FState & TVIS_BOLD) != 0; }
  void SetBold(bool V);
  // The OS item state (TVIS_ bits, state and overlay images included).
  UINT GetItemState() const;

  // Expanding asks CanExpand (OnExpanding) and tells Expand (OnExpanded);
  // collapsing likewise. Recurse works on the whole subtree.
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  // Expands the ancestors and scrolls the node into view.
  void MakeVisible();
  void Delete();
  void DeleteChildren();
  // The row (TextOnly: the label) in client coordinates; empty when the
  // node is hidden in a collapsed parent.
  TRect DisplayRect(bool TextOnly) const;
  // Starts editing the label in place; false when that is refused.
  bool EditText();
  // Ends the label edit of the tree (Cancel drops the new text).
  void EndEdit(bool Cancel);
  // Sorts the children (by OnCompare, else by text); Recurse sorts below too.
  bool AlphaSort(bool ARecurse = false);
  bool CustomSort(TTVCompare SortProc, LPARAM Data, bool ARecurse = false);
  // Moves the node (with its subtree) relative to Destination. Moving a node
  // into its own subtree does nothing.
  virtual void MoveTo(TTreeNode* Destination, TNodeAttachMode Mode);

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  void Changed(bool Structure = false);
  void ResortIfNeeded(bool ByText, bool ByData);
  TTreeNodes* FOwner = nullptr;
  TTreeNode* FParent = nullptr;
  TTreeNode* FFirstChild = nullptr;
  TTreeNode* FLastChild = nullptr;
  TTreeNode* FNext = nullptr;
  TTreeNode* FPrev = nullptr;
  Integer FCount = 0;
  String FText;
  void* FData = nullptr;
  Integer FImageIndex = 0;
  Integer FSelectedIndex = 0;
  Integer FStateIndex = -1;
  Integer FOverlayIndex = -1;
  UINT FState = 0;  // TVIS_CUT, TVIS_BOLD, TVIS_SELECTED (multi-select) ...
  bool FHasChildren = false;
  bool FExpanded = false;
  bool FExpandedOnce = false;
  bool FDeleting = false;
  bool FInTree = false;
  HTREEITEM FItemId = nullptr;
  // Cached position in tree order / in the visible rows (see TTreeNodes).
  mutable Integer FAbsIndex = -1;
  mutable Integer FRow = -1;
};

// ---------------------------------------------------------------------------
// TTreeNodes
// ---------------------------------------------------------------------------
class TTreeNodes : public TPersistent {
  VCL_DECLARE_CLASS(TTreeNodes, TPersistent)
 public:
  explicit TTreeNodes(TCustomTreeView* AOwner);
  ~TTreeNodes() override;

  // Each adds a node with text S (and data Ptr) and returns it:
  // Add: last sibling of Sibling (root level for null); AddFirst: first
  // sibling; AddChild / AddChildFirst: last / first child of Parent (root
  // level for null); Insert: just before Sibling (root end for null).
  // A sorted tree (SortType stText or stBoth) puts the node in text order.
  TTreeNode* Add(TTreeNode* Sibling, const String& S) { return AddObject(Sibling, S, nullptr); }
  TTreeNode* AddFirst(TTreeNode* Sibling, const String& S) { return AddObjectFirst(Sibling, S, nullptr); }
  TTreeNode* AddChild(TTreeNode* Parent, const String& S) { return AddChildObject(Parent, S, nullptr); }
  TTreeNode* AddChildFirst(TTreeNode* Parent, const String& S) { return AddChildObjectFirst(Parent, S, nullptr); }
  TTreeNode* Insert(TTreeNode* Sibling, const String& S) { return InsertObject(Sibling, S, nullptr); }
  TTreeNode* AddObject(TTreeNode* Sibling, const String& S, void* Ptr);
  TTreeNode* AddObjectFirst(TTreeNode* Sibling, const String& S, void* Ptr);
  TTreeNode* AddChildObject(TTreeNode* Parent, const String& S, void* Ptr);
  TTreeNode* AddChildObjectFirst(TTreeNode* Parent, const String& S, void* Ptr);
  TTreeNode* InsertObject(TTreeNode* Sibling, const String& S, void* Ptr);
  // Adds a node (made by the caller with the tree's node list as owner, or
  // null for a new one) relative to Relative as Method says.
  TTreeNode* AddNode(TTreeNode* Node, TTreeNode* Relative, const String& S, void* Ptr, TNodeAttachMode Method);

  void Clear();
  void Delete(TTreeNode* Node);
  // Batches repaints; the last EndUpdate repaints once.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }
  // Copies every node (structure, texts, images, data) of another list.
  void Assign(TPersistent* Source) override;

  Integer GetCount() const;
  Integer Count() const { return GetCount(); }
  // The Index-th node in tree order; ETreeViewError when out of range.
  TTreeNode* GetNodeFromIndex(Integer Index) const;
  TTreeNode* Item(Integer Index) const { return GetNodeFromIndex(Index); }
  TTreeNode* operator[](Integer Index) const { return GetNodeFromIndex(Index); }
  TTreeNode* GetFirstNode() const { return FFirst; }
  // The node of an item handle (null for an unknown one).
  TTreeNode* GetNode(HTREEITEM ItemId) const;
  TCustomTreeView* GetOwner_() const { return FOwner; }
  TCustomTreeView* Owner() const { return FOwner; }
  TPersistent* GetOwner() const override;
  HWND GetHandle() const;
  HWND Handle() const { return GetHandle(); }
  bool AlphaSort(bool ARecurse = true);
  bool CustomSort(TTVCompare SortProc, LPARAM Data, bool ARecurse = true);
  // Every node in tree order.
  std::vector<TTreeNode*> ToList() const;

 protected:
  // Links a new node into the tree as the native control inserts items.
  TTreeNode* InternalAddObject(TTreeNode* Node, const String& S, void* Ptr, TAddMode AddMode);

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  // Root level (the children of no node).
  TTreeNode* FFirst = nullptr;
  TTreeNode* FLast = nullptr;
  Integer FRootCount = 0;
  TCustomTreeView* FOwner;
  Integer FUpdateCount = 0;
  bool FClearing = false;
  std::unordered_map<uintptr_t, TTreeNode*> FHandles;
  // Caches of tree order and visible rows, rebuilt after changes.
  mutable std::vector<TTreeNode*> FFlat;
  mutable bool FFlatValid = false;
  mutable std::vector<TTreeNode*> FRows;
  mutable bool FRowsValid = false;
  void Invalidate(bool Rows, bool Flat) const;
  const std::vector<TTreeNode*>& Flat() const;
  const std::vector<TTreeNode*>& Rows() const;
  // Linking a node at a place (Parent null: root level; After null: first).
  void Link(TTreeNode* Node, TTreeNode* Parent, TTreeNode* After);
  void Unlink(TTreeNode* Node);
  TTreeNode* SortedAfter(TTreeNode* Parent, TTreeNode* Node) const;
  void SortLevel(TTreeNode* Parent, const std::function<Integer(TTreeNode*, TTreeNode*)>& Cmp, bool Recurse);
};

// ---------------------------------------------------------------------------
// TCustomTreeView
// ---------------------------------------------------------------------------
class TTreeEditor;

class TCustomTreeView : public TCustomControl {
  VCL_DECLARE_CLASS(TCustomTreeView, TCustomControl)
 public:
  explicit TCustomTreeView(TComponent* AOwner);
  ~TCustomTreeView() override;

  TTreeNodes* GetItems() const;
  TTreeNodes* Items() const { return GetItems(); }
  void SetItems(TTreeNodes* V);

  // Selection (single selection: the caret node).
  TTreeNode* GetSelected() const;
  TTreeNode* Selected() const { return GetSelected(); }
  // Selects a node (null: none) as the program does: OnChanging may refuse.
  void SetSelected(TTreeNode* V);
  TTreeNode* GetDropTarget() const { return FDropTarget; }
  TTreeNode* DropTarget() const { return FDropTarget; }
  void SetDropTarget(TTreeNode* V);
  // The node in the first visible row.
  TTreeNode* GetTopItem() const;
  TTreeNode* TopItem() const { return GetTopItem(); }
  void SetTopItem(TTreeNode* V);
  // Multi-selection.
  Integer GetSelectionCount() const;
  Integer SelectionCount() const { return GetSelectionCount(); }
  TTreeNode* GetSelection(Integer Index) const;
  TTreeNode* Selections(Integer Index) const { return GetSelection(Index); }
  // Selects Node as a click with Shift does (Ctrl toggles, Shift extends).
  void Select(TTreeNode* Node, TShiftState ShiftState = TShiftState());
  void Select(const std::vector<TTreeNode*>& Nodes);
  void Subselect(TTreeNode* Node, bool Validate = false);
  void ClearSelection(bool KeepPrimary = false);

  bool GetAutoExpand() const { return FAutoExpand; }
  void SetAutoExpand(bool V);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  Integer GetChangeDelay() const { return FChangeDelay; }
  void SetChangeDelay(Integer V) { FChangeDelay = V; }
  bool GetCreateWndRestores() const { return FCreateWndRestores; }
  void SetCreateWndRestores(bool V) { FCreateWndRestores = V; }
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool V);
  bool GetHotTrack() const { return FHotTrack; }
  void SetHotTrack(bool V);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  TCustomImageList* GetStateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* V);
  Integer GetIndent() const { return FIndent; }
  void SetIndent(Integer V);
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool V);
  TMultiSelectStyle GetMultiSelectStyle() const { return FMultiSelectStyle; }
  void SetMultiSelectStyle(TMultiSelectStyle V) { FMultiSelectStyle = V; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V);
  bool GetRightClickSelect() const { return FRightClickSelect; }
  void SetRightClickSelect(bool V) { FRightClickSelect = V; }
  bool GetRowSelect() const { return FRowSelect; }
  void SetRowSelect(bool V);
  bool GetShowButtons() const { return FShowButtons; }
  void SetShowButtons(bool V);
  bool GetShowLines() const { return FShowLines; }
  void SetShowLines(bool V);
  bool GetShowRoot() const { return FShowRoot; }
  void SetShowRoot(bool V);
  TSortType GetSortType() const { return FSortType; }
  // A sort type other than stNone sorts the tree now.
  void SetSortType(TSortType V);
  bool GetToolTips() const { return FToolTips; }
  void SetToolTips(bool V);
  bool GetCheckBoxes() const { return FCheckBoxes; }
  void SetCheckBoxes(bool V);

  // Geometry.
  Integer ItemHeight();
  // Rows that fit in the client area (whole rows).
  Integer VisibleCount();
  THitTests GetHitTestInfoAt(Integer X, Integer Y);
  // The node in the row at a client point (null when none).
  TTreeNode* GetNodeAt(Integer X, Integer Y);

  void FullExpand();
  void FullCollapse();
  bool AlphaSort(bool ARecurse = true);
  bool CustomSort(TTVCompare SortProc, LPARAM Data, bool ARecurse = true);

  // Label editing.
  bool IsEditing() const;
  TCustomEdit* GetEditControl() const;

  // Text form of the nodes: one line per node, its level as leading tabs.
  // Loading checks the whole text before it replaces the nodes: a line
  // deeper than its predecessor's level + 1 raises ETreeViewError and keeps
  // the tree as it was.
  void LoadFromFile(const String& FileName);
  void LoadFromStream(TStream* Stream);
  void SaveToFile(const String& FileName);
  void SaveToStream(TStream* Stream);

  // The canvas the control paints on (valid while painting and in the
  // custom-draw events).
  using TCustomControl::Canvas;

  TTVExpandedEvent OnAddition;
  TTVAdvancedCustomDrawEvent OnAdvancedCustomDraw;
  TTVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;
  TTVChangedEvent OnCancelEdit;
  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandedEvent OnCollapsed;
  TTVCollapsingEvent OnCollapsing;
  TTVCompareEvent OnCompare;
  TTVCreateNodeClassEvent OnCreateNodeClass;
  TTVCustomDrawEvent OnCustomDraw;
  TTVCustomDrawItemEvent OnCustomDrawItem;
  TTVExpandedEvent OnDeletion;
  TTVEditedEvent OnEdited;
  TTVEditingEvent OnEditing;
  TTVExpandedEvent OnExpanded;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnGetImageIndex;
  TTVExpandedEvent OnGetSelectedIndex;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CN_NOTIFY, CNNotify, TMessage)
    VCL_MESSAGE_HANDLER(CM_MOUSEWHEEL, CMMouseWheel, TCMMouseWheel)
    VCL_MESSAGE_HANDLER(CM_COLORCHANGED, CMColorChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_DRAG, CMDrag, TCMDrag)
  VCL_END_MESSAGE_MAP(TCustomControl)

 public:
  void WndProc(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

 protected:
  friend class TTreeNode;
  friend class TTreeNodes;
  friend class TTreeEditor;

  // The framework's notifications, each firing its event.
  virtual bool CanEdit(TTreeNode* Node);
  virtual bool CanChange(TTreeNode* Node);
  virtual bool CanCollapse(TTreeNode* Node);
  virtual bool CanExpand(TTreeNode* Node);
  virtual void Change(TTreeNode* Node);
  virtual void Collapse(TTreeNode* Node);
  virtual void Expand(TTreeNode* Node);
  virtual void Delete(TTreeNode* Node);
  virtual void Added(TTreeNode* Node);
  // The label edit ended: Item.pszText holds the new text, or is null when
  // the edit was cancelled.
  virtual void Edit(const TTVItem& Item);
  virtual void GetImageIndex(TTreeNode* Node);
  virtual void GetSelectedIndex(TTreeNode* Node);
  virtual TTreeNode* CreateNode();
  virtual TTreeNodes* CreateNodes();
  virtual bool IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage);
  virtual bool CustomDraw(const TRect& ARect, TCustomDrawStage Stage);
  virtual bool CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage, bool& PaintImages);
  // The default comparison of two nodes for sorting.
  virtual Integer CompareNodes(TTreeNode* Node1, TTreeNode* Node2, Integer Data);

  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void Resize() override;
  void DoEndDrag(TObject* Target, Integer X, Integer Y) override;

  void CNNotify(TMessage& M);
  void CMMouseWheel(TCMMouseWheel& M);
  void CMColorChanged(TMessage& M);
  void CMFontChanged(TMessage& M);
  void CMDrag(TCMDrag& M);

  // The node being dragged by the automatic drag mode.
  TTreeNode* FDragNode = nullptr;
  TTreeNode* FLastDropTarget = nullptr;

  // ---- the native layer -------------------------------------------------
  // Window style bits of the properties (TVS_...).
  DWORD TreeStyle() const;
  // Sends a notification to the parent (or straight back as CN_NOTIFY).
  LRESULT Notify(TNMHdr& Hdr);
  LRESULT NotifyTree(Integer Code, UINT Action, TTreeNode* OldNode, TTreeNode* NewNode);
  // Changes the caret (the selected node); false when refused.
  bool NativeSelect(TTreeNode* Node, UINT Cause);
  // Expands / collapses / toggles one node; false when nothing changed.
  bool NativeExpand(TTreeNode* Node, UINT Code);
  bool NativeEditLabel(TTreeNode* Node);
  void NativeEndEdit(bool Cancel);
  void NativeKeyDown(Word Key, TShiftState Shift);
  void NativeChar(Char Key);
  void NativeMouseDown(UINT Msg, Integer X, Integer Y, TShiftState Shift);
  void NativeMouseMove(Integer X, Integer Y, TShiftState Shift);
  void NativeMouseUp(Integer X, Integer Y);
  void NativeScroll(Integer Code, Integer Pos);
  UINT NativeHitTest(const TPoint& P, TTreeNode** Node);
  LRESULT NativeMessage(TMessage& M, bool& Handled);
  void NodeDeleting(TTreeNode* Node);
  void NodeRemoved(TTreeNode* Node);
  void NodesChanged(bool Structure);
  void UpdateScrollRange();
  void EnsureRowVisible(Integer Row);
  Integer TopIndex() const { return FTopIndex; }
  void SetTopIndex(Integer V);
  // Layout of one row.
  struct TRowLayout {
    TRect Row, Button, State, Icon, Label;
    Integer Indent = 0;  // x where the node's own column ends
    bool HasButton = false;
  };
  TRowLayout LayoutRow(TTreeNode* Node, Integer Row);
  Integer LabelWidth(TTreeNode* Node);
  void PaintRow(TTreeNode* Node, Integer Row, bool NotifyItem, bool NotifyPost);
  void PaintLines(TTreeNode* Node, const TRowLayout& L);
  void InvalidateNode(TTreeNode* Node);
  bool HasFocusNow();

 private:
  void DoChangeNow(TTreeNode* Node);
  bool RunSelect(TTreeNode* Node, UINT Cause, bool AllowVeto);
  void KillChangeTimer();

  mutable std::unique_ptr<TTreeNodes> FTreeNodes;
  TTreeNode* FSelected = nullptr;   // the caret
  TTreeNode* FDropTarget = nullptr;
  TTreeNode* FHot = nullptr;
  std::vector<TTreeNode*> FSelections;  // multi-select, in order
  TTreeNode* FShiftAnchor = nullptr;
  TTreeNode* FEditNode = nullptr;
  std::unique_ptr<TTreeEditor> FEditor;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  Integer FIndent = 19;
  Integer FTopIndex = 0;
  Integer FChangeDelay = 0;
  TBorderStyle FBorderStyle = bsSingle;
  TSortType FSortType = stNone;
  TMultiSelectStyle FMultiSelectStyle{msControlSelect};
  bool FAutoExpand = false;
  bool FHideSelection = true;
  bool FHotTrack = false;
  bool FMultiSelect = false;
  bool FReadOnly = false;
  bool FRightClickSelect = false;
  bool FRowSelect = false;
  bool FShowButtons = true;
  bool FShowLines = true;
  bool FShowRoot = true;
  bool FToolTips = true;
  bool FCheckBoxes = false;
  bool FCreateWndRestores = true;
  bool FChangePending = false;
  bool FDestroying = false;
  bool FInEndEdit = false;
  // Mouse state of the native layer.
  TTreeNode* FPressNode = nullptr;
  TPoint FPressPos;
  bool FPressed = false;
  bool FEditOnUp = false;
  bool FDragBegun = false;
  // Incremental search.
  String FSearch;
  DWORD FSearchTick = 0;
  bool FEatChar = false;
  Integer FItemHeight = 0;  // 0: measure again
  std::unique_ptr<TBitmap> FMeasure;
  TTreeNode* FEditCandidate = nullptr;
};

class TTreeView : public TCustomTreeView {
  VCL_DECLARE_CLASS(TTreeView, TCustomTreeView)
 public:
  using TCustomTreeView::TCustomTreeView;
};

}  // namespace vcl
