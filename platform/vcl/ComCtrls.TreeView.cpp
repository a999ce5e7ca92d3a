/*
 * A tree view that plays both sides of the Win32 tree-view protocol: it answers the TVM_ messages
 * itself and sends itself the TVN_ notifications. Nodes form linked sibling lists under a
 * TTreeNodes. Input, messages and properties meet in the Native methods, whose Notify calls reach
 * CNNotify, which calls the On... handlers and hands back their veto. Handlers may delete nodes or
 * the whole tree, so code after a notification looks nodes up again by item id or asks a
 * TComponentWatch. Flat and Rows are position caches rebuilt on demand; BeginUpdate and EndUpdate
 * hold back the refresh.
 */
#include "vcl/ComCtrls.TreeView.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "SysUtils.h"
#include "gfx/ImgList.h"
#include "vcl/ComCtrls.internal.h"
#include "vcl/ComponentWatch.h"
#include "vcl/StdCtrls.h"

namespace vcl {

VCL_CLASS(ETreeViewError, Exception)
VCL_ENUM(TCustomDrawTarget, dtControl, dtItem, dtSubItem)
VCL_ENUM(TCustomDrawStage, cdPrePaint, cdPostPaint, cdPreErase, cdPostErase)
VCL_ENUM(TCustomDrawStateItem, cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot,
         cdsMarked, cdsIndeterminate)
VCL_ENUM(TNodeAttachMode, naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert)
VCL_ENUM(TAddMode, taAddFirst, taAdd, taInsert)
VCL_ENUM(TSortType, stNone, stData, stText, stBoth)
VCL_ENUM(TNodeState, nsCut, nsDropHilited, nsFocused, nsSelected, nsExpanded)
VCL_ENUM(TMultiSelectStyles, msControlSelect, msShiftSelect, msVisibleOnly, msSiblingOnly)
VCL_SET(TMultiSelectStyle, TMultiSelectStyles)

TCustomDrawState CustomDrawStateFromItemState(UINT S) {
  // Bits are tested one by one, so states add up: CDIS_SELECTED | CDIS_FOCUS gives {cdsSelected,
  // cdsFocused}. A bit with no counterpart here is dropped.
  TCustomDrawState R;
  if (S & CDIS_SELECTED) R.Include(cdsSelected);
  if (S & CDIS_GRAYED) R.Include(cdsGrayed);
  if (S & CDIS_DISABLED) R.Include(cdsDisabled);
  if (S & CDIS_CHECKED) R.Include(cdsChecked);
  if (S & CDIS_FOCUS) R.Include(cdsFocused);
  if (S & CDIS_DEFAULT) R.Include(cdsDefault);
  if (S & CDIS_HOT) R.Include(cdsHot);
  if (S & CDIS_MARKED) R.Include(cdsMarked);
  if (S & CDIS_INDETERMINATE) R.Include(cdsIndeterminate);
  return R;
}

namespace {

// WM_TIMER tells the two timers apart by these ids, so they must differ. The first delays
// OnChange, the second delays the label edit that a click asks for.
constexpr UINT_PTR ChangeTimerId = 0x7401;
constexpr UINT_PTR EditTimerId = 0x7402;

// Item ids are counted, not taken from addresses, so a new node allocated where a deleted one
// lived still gets another id. Starting at 1 keeps a null HTREEITEM free to mean no item.
std::atomic<uintptr_t> NextItemId{1};

// The node travels as the item's lParam, put there by FillItem; the result is null when the
// notification has no node in that slot.
TTreeNode* NodeOfItem(const TTVItem& I) { return reinterpret_cast<TTreeNode*>(I.lParam); }

// Describes a node for a notification. A null Node gives a null handle, a null lParam and no
// state, which is how an empty old or new item looks. Text is left out: callers that send it add
// TVIF_TEXT and pszText themselves.
void FillItem(TTVItem& I, TTreeNode* Node) {
  I.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  I.hItem = Node ? Node->ItemId() : nullptr;
  I.lParam = LPARAM(Node);
  I.state = Node ? Node->GetItemState() : 0;
  I.stateMask = 0xFFFF;
}

String LowerUtf8(const String& S) { return AnsiLowerCase(S); }

}  // namespace

// ---------------------------------------------------------------------------
// The in-place label editor
// ---------------------------------------------------------------------------
class TTreeEditor : public TInPlaceEdit {
 public:
  // The callback tells the tree how typing ended. On a key the Cancel flag decides; on loss of
  // focus the text is kept, but only while this editor still serves a running edit. The check
  // matters because the editor outlives an edit and loses the focus again when NativeEndEdit moves
  // it.
  explicit TTreeEditor(TCustomTreeView* Tree)
      : TInPlaceEdit(
            [this, Tree](bool Cancel, bool FocusLost) {
              if (!FocusLost)
                Tree->NativeEndEdit(Cancel);
              else if (Tree->FEditor.get() == this && Tree->FEditNode)
                Tree->NativeEndEdit(false);
            },
            true) {}
};

// ---------------------------------------------------------------------------
// TTreeNode
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TTreeNode, TPersistent,
             [](TObject* Arg) -> TObject* { return new TTreeNode(dynamic_cast<TTreeNodes*>(Arg)); }, (void)0)

uint64_t TTreeNode::Serial(const TTreeNode* Node) { return Node ? LiveSetOf<TTreeNode>().Serial(Node) : 0; }

// Gives the node its id and, with an owner, makes it findable through GetNode. It is not part of
// the tree yet: FInTree turns true in Link, and until then the setters store values without
// repainting or sorting.
TTreeNode::TTreeNode(TTreeNodes* AOwner) : FOwner(AOwner) {
  LiveSetOf<TTreeNode>().Add(this);
  uintptr_t Id = NextItemId.fetch_add(1);
  FItemId = reinterpret_cast<HTREEITEM>(Id);
  if (FOwner) FOwner->FHandles[Id] = this;
}

// Takes the node out in a fixed order: end an edit inside the branch, delete the children from the
// last to the first, send TVN_DELETEITEM, unlink, clear the view's pointers, then move the
// selection. Each child unlinks itself, which is what ends the loop over FLastChild. A node that
// is not in the tree skips all this and just leaves the handle map and the live set.
TTreeNode::~TTreeNode() {
  // Set before any handler runs: Delete, NativeExpand, RunSelect and ResortIfNeeded all refuse or
  // skip a node that carries this flag.
  FDeleting = true;
  TCustomTreeView* Tree = FOwner ? FOwner->FOwner : nullptr;
  if (FInTree && FOwner) {
    // The selection leaves a deleted branch: next sibling, else the parent,
    // else the previous sibling.
    TTreeNode* NewSel = nullptr;
    // True for the top node of a deleted branch alone: children deleted in the loop below see a
    // parent with FDeleting set and leave the selection to it. Clear and the tree's destructor
    // move no selection.
    bool MoveSel = Tree && !Tree->FDestroying && !FOwner->FClearing && Tree->FSelected &&
                   (!FParent || !FParent->FDeleting) &&
                   (Tree->FSelected == this || Tree->FSelected->HasAsParent(this));
    if (MoveSel) NewSel = FNext ? FNext : FParent ? FParent : FPrev;
    // The id is kept apart from the pointer because the handlers called below may delete NewSel;
    // the lookup at the end then tells whether it still exists before it is used.
    HTREEITEM NewSelId = NewSel ? NewSel->FItemId : nullptr;
    if (Tree) FireFromDestructor(Tree, [&] { Tree->NodeDeleting(this); });
    while (FLastChild) delete FLastChild;
    // Sent after the children are gone but before Unlink, so OnDeletion hears of children before
    // their parent and still finds this node with its parent and siblings.
    if (Tree) FireFromDestructor(Tree, [&] { Tree->NotifyTree(TVN_DELETEITEM, 0, this, nullptr); });
    TTreeNode* P = FParent;
    FOwner->Unlink(this);
    // Clears the view's pointers to this node, FSelected among them; the test for an empty
    // FSelected below depends on this call coming first.
    if (Tree) Tree->NodeRemoved(this);
    // A parent that has lost its last child also loses its button and its expanded state. A parent
    // that is itself being deleted is left alone.
    if (P && P->FCount == 0 && !P->FDeleting) {
      P->FHasChildren = false;
      P->FExpanded = false;
    }
    FOwner->Invalidate(true, true);
    // FSelected is still null here unless a handler has picked another node, and that choice
    // stands. The move passes false for AllowVeto, so OnChanging is told but cannot refuse.
    if (MoveSel && Tree->FSelected == nullptr && NewSel && FOwner->GetNode(NewSelId) == NewSel &&
        !NewSel->FDeleting)
      Tree->RunSelect(NewSel, TVC_UNKNOWN, false);
  }
  if (FOwner) FOwner->FHandles.erase(reinterpret_cast<uintptr_t>(FItemId));
  LiveSetOf<TTreeNode>().Remove(this);
}

// Copies the content through the setters, so changes repaint and may sort the level again.
// Children, position, expansion and selection stay as they are; FData is copied as a bare pointer,
// so both nodes then share what it points to.
void TTreeNode::Assign(TPersistent* Source) {
  if (auto* N = dynamic_cast<TTreeNode*>(Source)) {
    SetText(N->FText);
    SetData(N->FData);
    SetImageIndex(N->FImageIndex);
    SetSelectedIndex(N->FSelectedIndex);
    SetStateIndex(N->FStateIndex);
    SetOverlayIndex(N->FOverlayIndex);
    SetCut(N->GetCut());
    SetBold(N->GetBold());
    SetHasChildren(N->FHasChildren);
    return;
  }
  TPersistent::Assign(Source);
}

TCustomTreeView* TTreeNode::GetTreeView() const { return FOwner ? FOwner->FOwner : nullptr; }
HWND TTreeNode::GetHandle() const {
  TCustomTreeView* T = GetTreeView();
  return T && T->HandleAllocated() ? T->WindowHandle() : 0;
}

// Walks the tree parent first: the first child, else the next sibling of the nearest node on the
// way up that has one. With roots A and B and a child A1 under A, the order is A, A1, B, null.
// Collapsed branches are included.
TTreeNode* TTreeNode::GetNext() const {
  if (FFirstChild) return FFirstChild;
  for (const TTreeNode* N = this; N; N = N->FParent)
    if (N->FNext) return N->FNext;
  return nullptr;
}

// Follows the last child down to the end of the branch; a node without children is its own answer.
// GetPrev needs this to step back into the previous sibling's branch.
TTreeNode* TTreeNode::GetLastDescendant() const {
  const TTreeNode* N = this;
  while (N->FLastChild) N = N->FLastChild;
  return const_cast<TTreeNode*>(N);
}

// The reverse of GetNext: what comes just before a node is the end of its previous sibling's
// branch, or the parent when it is the first child.
TTreeNode* TTreeNode::GetPrev() const {
  if (FPrev) return FPrev->GetLastDescendant();
  return FParent;
}

// Visible means that all ancestors are expanded, not that the row is scrolled into the window. The
// walk is GetNext's, except that children of a collapsed node are passed over. Rows builds its
// list with it.
TTreeNode* TTreeNode::GetNextVisible() const {
  if (!GetIsVisible()) return nullptr;
  if (FExpanded && FFirstChild) return FFirstChild;
  for (const TTreeNode* N = this; N; N = N->FParent)
    if (N->FNext) return N->FNext;
  return nullptr;
}

// Mirror of GetNextVisible: goes to the end of the previous sibling's branch, but descends only
// through expanded nodes, so a collapsed sibling is itself the answer.
TTreeNode* TTreeNode::GetPrevVisible() const {
  if (!GetIsVisible()) return nullptr;
  if (FPrev) {
    TTreeNode* N = FPrev;
    while (N->FExpanded && N->FLastChild) N = N->FLastChild;
    return N;
  }
  return FParent;
}

TTreeNode* TTreeNode::GetNextChild(TTreeNode* Value) const {
  return Value && Value->FParent == this ? Value->FNext : nullptr;
}
TTreeNode* TTreeNode::GetPrevChild(TTreeNode* Value) const {
  return Value && Value->FParent == this ? Value->FPrev : nullptr;
}

// Looks at proper ancestors, so a node is not its own parent here. A null Value gives true, so
// callers that mean a real node must test for null first.
bool TTreeNode::HasAsParent(TTreeNode* Value) const {
  if (!Value) return true;
  for (TTreeNode* P = FParent; P; P = P->FParent)
    if (P == Value) return true;
  return false;
}

Integer TTreeNode::IndexOf(TTreeNode* Value) const {
  Integer I = 0;
  for (TTreeNode* N = FFirstChild; N; N = N->FNext, ++I)
    if (N == Value) return I;
  return -1;
}

// Walks the sibling links, so the cost grows with Index. The check against FCount is what lets the
// loop follow FNext without testing for null.
TTreeNode* TTreeNode::GetItem(Integer Index) const {
  if (Index < 0 || Index >= FCount) throw ETreeViewError(Format("List index out of bounds (%d)", {Index}));
  TTreeNode* N = FFirstChild;
  while (Index-- > 0) N = N->FNext;
  return N;
}

// Copies Value's content into the child already at Index; no node is replaced or moved.
void TTreeNode::SetItem(Integer Index, TTreeNode* Value) { GetItem(Index)->Assign(Value); }

Integer TTreeNode::GetIndex() const {
  Integer I = 0;
  for (TTreeNode* N = FPrev; N; N = N->FPrev) ++I;
  return I;
}

// Flat renumbers FAbsIndex when the order has changed, so it has to run before the field is read.
// A node outside the tree has no position and gives -1.
Integer TTreeNode::GetAbsoluteIndex() const {
  if (!FOwner || !FInTree) return -1;
  FOwner->Flat();
  return FAbsIndex;
}

Integer TTreeNode::GetLevel() const {
  Integer L = 0;
  for (TTreeNode* P = FParent; P; P = P->FParent) ++L;
  return L;
}

// A root node in the tree has no ancestors to ask and so counts as visible.
bool TTreeNode::GetIsVisible() const {
  if (!FInTree) return false;
  for (TTreeNode* P = FParent; P; P = P->FParent)
    if (!P->FExpanded) return false;
  return true;
}

// A structural change makes the row list stale but keeps the flat order, since expanding or
// collapsing moves no node. Otherwise just this node's row is repainted.
void TTreeNode::Changed(bool Structure) {
  if (!FOwner || !FInTree) return;
  if (Structure)
    FOwner->Invalidate(true, false);
  else if (TCustomTreeView* T = GetTreeView())
    T->InvalidateNode(this);
}

// Sorts the node's whole sibling level again when the tree's SortType depends on what changed:
// stText reacts to text, stData to data, stBoth to either. Levels below are left alone. A node on
// its way out is skipped so that its destructor works on steady links.
void TTreeNode::ResortIfNeeded(bool ByText, bool ByData) {
  TCustomTreeView* T = GetTreeView();
  if (!T || !FInTree || FDeleting) return;
  TSortType S = T->FSortType;
  if ((ByText && (S == stText || S == stBoth)) || (ByData && (S == stData || S == stBoth))) {
    if (FParent)
      FParent->AlphaSort(false);
    else
      FOwner->AlphaSort(false);
  }
}

void TTreeNode::SetText(const String& V) {
  if (FText == V) return;
  FText = V;
  Changed();
  ResortIfNeeded(true, false);
}

// Data is not drawn, so no repaint is asked for here; a sort that follows brings its own.
void TTreeNode::SetData(void* V) {
  if (FData == V) return;
  FData = V;
  ResortIfNeeded(false, true);
}

void TTreeNode::SetImageIndex(Integer V) {
  if (FImageIndex == V) return;
  FImageIndex = V;
  Changed();
}

void TTreeNode::SetSelectedIndex(Integer V) {
  if (FSelectedIndex == V) return;
  FSelectedIndex = V;
  Changed();
}

// Values below -1 become -1. Zero is stored but shows nothing, because painting and GetItemState
// use the index only when it is above 0.
void TTreeNode::SetStateIndex(Integer V) {
  if (V < -1) V = -1;
  if (FStateIndex == V) return;
  FStateIndex = V;
  Changed();
}

void TTreeNode::SetOverlayIndex(Integer V) {
  if (FOverlayIndex == V) return;
  FOverlayIndex = V;
  Changed();
}

// A node may claim children it does not have yet. It then shows a button, and NativeExpand lets
// OnExpanding fill the branch when it is first opened.
void TTreeNode::SetHasChildren(bool V) {
  if (FHasChildren == V) return;
  FHasChildren = V;
  Changed();
}

void TTreeNode::SetExpanded(bool V) {
  if (V)
    Expand(false);
  else
    Collapse(false);
}

// With MultiSelect the caret node counts as selected along with those that carry the TVIS_SELECTED
// bit; without it, FSelected alone decides.
bool TTreeNode::GetSelected() const {
  TCustomTreeView* T = GetTreeView();
  if (!T) return false;
  if (T->FMultiSelect) return (FState & TVIS_SELECTED) != 0 || T->FSelected == this;
  return T->FSelected == this;
}

// In a multi-selection tree that already has a caret elsewhere, the node just joins the selection,
// and no selection notification is sent. Otherwise it becomes the caret through NativeSelect,
// where OnChanging may refuse. Deselecting the caret node selects null.
void TTreeNode::SetSelected(bool V) {
  TCustomTreeView* T = GetTreeView();
  if (!T || !FInTree) return;
  if (V) {
    if (T->FMultiSelect && T->FSelected && T->FSelected != this) {
      T->Subselect(this);
      return;
    }
    T->NativeSelect(this, TVC_UNKNOWN);
  } else if (T->FMultiSelect && T->FSelected != this) {
    // The bit and the list change together: GetSelected reads the bit, while GetSelectionCount and
    // GetSelection read FSelections.
    FState &= ~TVIS_SELECTED;
    auto& S = T->FSelections;
    S.erase(std::remove(S.begin(), S.end(), this), S.end());
    Changed();
  } else if (T->FSelected == this) {
    T->NativeSelect(nullptr, TVC_UNKNOWN);
  }
}

bool TTreeNode::GetFocused() const {
  TCustomTreeView* T = GetTreeView();
  return T && T->FSelected == this;
}

// Without MultiSelect this is the same as selecting the node, notifications included. With it,
// FSelected is set directly, so OnChanging and OnChange do not run. False does nothing: the focus
// leaves a node by going to another.
void TTreeNode::SetFocused(bool V) {
  TCustomTreeView* T = GetTreeView();
  if (!T || !FInTree) return;
  if (V && T->FSelected != this) {
    if (T->FMultiSelect) {
      // Moves the caret and keeps the other selected nodes.
      TTreeNode* Old = T->FSelected;
      T->FSelected = this;
      if (Old) T->InvalidateNode(Old);
      Changed();
    } else {
      T->NativeSelect(this, TVC_UNKNOWN);
    }
  }
}

bool TTreeNode::GetDropTarget() const {
  TCustomTreeView* T = GetTreeView();
  return T && T->FDropTarget == this;
}

void TTreeNode::SetDropTarget(bool V) {
  TCustomTreeView* T = GetTreeView();
  if (!T) return;
  if (V)
    T->SetDropTarget(this);
  else if (T->FDropTarget == this)
    T->SetDropTarget(nullptr);
}

void TTreeNode::SetCut(bool V) {
  if (GetCut() == V) return;
  FState = V ? (FState | TVIS_CUT) : (FState & ~TVIS_CUT);
  Changed();
}

void TTreeNode::SetBold(bool V) {
  if (GetBold() == V) return;
  FState = V ? (FState | TVIS_BOLD) : (FState & ~TVIS_BOLD);
  Changed();
}

// Only the cut and bold bits come from FState; the rest is worked out at each call from the fields
// that own it, so it cannot go stale.
UINT TTreeNode::GetItemState() const {
  UINT S = FState & (TVIS_CUT | TVIS_BOLD);
  if (GetSelected()) S |= TVIS_SELECTED;
  if (GetDropTarget()) S |= TVIS_DROPHILITED;
  if (FExpanded) S |= TVIS_EXPANDED;
  if (FExpandedOnce) S |= TVIS_EXPANDEDONCE;
  // State and overlay indexes sit in four bits each, the state image at bit 12 and the overlay at
  // bit 8. FStateIndex 2 gives 0x2000 and FOverlayIndex 1 gives 0x0100; the shifts in
  // TVM_INSERTITEM and TVM_SETITEM undo this.
  if (FStateIndex > 0) S |= INDEXTOSTATEIMAGEMASK(UINT(FStateIndex) & 0xF);
  if (FOverlayIndex > 0) S |= INDEXTOOVERLAYMASK(UINT(FOverlayIndex) & 0xF);
  return S;
}

// A node that merely claims children is passed on as well, since expanding it is what gives
// OnExpanding the chance to add them.
void TTreeNode::Expand(bool Recurse) {
  TCustomTreeView* T = GetTreeView();
  if (!T || !FInTree) return;
  if (FHasChildren || FCount > 0) T->NativeExpand(this, TVE_EXPAND);
  if (Recurse) {
    // The children are listed after NativeExpand has run, so nodes that OnExpanding has just added
    // are expanded too. A list is used because the handlers may change the sibling links during
    // the loop.
    std::vector<TTreeNode*> Kids;
    for (TTreeNode* N = FFirstChild; N; N = N->FNext) Kids.push_back(N);
    for (TTreeNode* K : Kids)
      if (FOwner->GetNode(K->FItemId) == K) K->Expand(true);
  }
}

// Closes this node first, so a selection inside the branch moves up to it at once. With Recurse
// the hidden descendants are closed as well; otherwise they would show open again at the next
// expand.
void TTreeNode::Collapse(bool Recurse) {
  TCustomTreeView* T = GetTreeView();
  if (!T || !FInTree) return;
  T->NativeExpand(this, TVE_COLLAPSE);
  if (Recurse) {
    std::vector<TTreeNode*> Kids;
    for (TTreeNode* N = FFirstChild; N; N = N->FNext) Kids.push_back(N);
    for (TTreeNode* K : Kids)
      if (FOwner->GetNode(K->FItemId) == K) K->Collapse(true);
  }
}

void TTreeNode::MakeVisible() {
  TCustomTreeView* T = GetTreeView();
  if (!T || !FInTree) return;
  // The chain is gathered from the parent upward and then walked backward, so the outermost
  // ancestor opens first. A veto leaves a gap in the chain; GetIsVisible then fails below and
  // nothing is scrolled.
  std::vector<TTreeNode*> Chain;
  for (TTreeNode* P = FParent; P; P = P->FParent) Chain.push_back(P);
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    if (!(*It)->FExpanded) T->NativeExpand(*It, TVE_EXPAND);
  if (GetIsVisible()) {
    // The expansions above made the row list stale, and FRow is valid only after Rows has rebuilt
    // it.
    FOwner->Rows();
    T->EnsureRowVisible(FRow);
  }
}

// Searches this node and its whole branch for a destructor still at work. Such a destructor may
// have called a handler that now wants to delete an ancestor of its node.
bool TTreeNode::DeletionRunsWithin() const {
  if (FDeleting) return true;
  for (const TTreeNode* C = FFirstChild; C; C = C->FNext)
    if (C->DeletionRunsWithin()) return true;
  return false;
}

namespace {
[[noreturn]] void DeletionRuns() {
  throw EInvalidOperation("Tree nodes cannot be deleted while the deletion of a node among them runs");
}
}  // namespace

// A second request for a node already being deleted is ignored. If a descendant's destructor is
// still running, deleting this node would delete that descendant twice, so an exception is raised
// instead.
void TTreeNode::Delete() {
  if (FDeleting) return;
  if (DeletionRunsWithin()) DeletionRuns();
  delete this;
}

// The children are checked before anything changes, so an exception leaves the branch whole. The
// update lock turns the single deletions into one refresh.
void TTreeNode::DeleteChildren() {
  for (const TTreeNode* C = FFirstChild; C; C = C->FNext)
    if (C->DeletionRunsWithin()) DeletionRuns();
  if (FOwner) FOwner->BeginUpdate();
  while (FLastChild) delete FLastChild;
  FHasChildren = false;
  FExpanded = false;
  if (FOwner) FOwner->EndUpdate();
  Changed(true);
}

// Client coordinates relative to the current scroll position, so the result may lie above or below
// the window. A node under a collapsed parent gives an empty rectangle.
TRect TTreeNode::DisplayRect(bool TextOnly) const {
  TCustomTreeView* T = GetTreeView();
  if (!T || !GetIsVisible()) return TRect();
  FOwner->Rows();
  auto L = T->LayoutRow(const_cast<TTreeNode*>(this), FRow);
  return TextOnly ? L.Label : L.Row;
}

bool TTreeNode::EditText() {
  TCustomTreeView* T = GetTreeView();
  return T && FInTree && T->NativeEditLabel(this);
}

void TTreeNode::EndEdit(bool Cancel) {
  if (TCustomTreeView* T = GetTreeView()) T->NativeEndEdit(Cancel);
}

bool TTreeNode::AlphaSort(bool ARecurse) { return CustomSort(nullptr, 0, ARecurse); }

// Sorts the children of this node, not the node itself. A SortProc receives the two node pointers
// as its first arguments and Data as its third; without one, CompareNodes decides and passes Data
// on to OnCompare.
bool TTreeNode::CustomSort(TTVCompare SortProc, LPARAM Data, bool ARecurse) {
  TCustomTreeView* T = GetTreeView();
  if (!T || !FOwner) return false;
  std::function<Integer(TTreeNode*, TTreeNode*)> Cmp;
  if (SortProc)
    Cmp = [SortProc, Data](TTreeNode* A, TTreeNode* B) { return SortProc(LPARAM(A), LPARAM(B), Data); };
  else
    Cmp = [T, Data](TTreeNode* A, TTreeNode* B) { return T->CompareNodes(A, B, Integer(Data)); };
  FOwner->SortLevel(this, Cmp, ARecurse);
  return true;
}

// Moves the node with its whole branch. Mode is first turned into a parent and the sibling to
// stand after, read while the links are still intact; the node is then unlinked and linked there.
// A target inside its own branch would cut the branch off the tree in a ring, so it is refused, as
// are nodes of another tree.
void TTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
  if (!FOwner || !FInTree) return;
  if (Destination == this) return;
  if (Destination && Destination->HasAsParent(this)) return;  // into its own subtree
  if (Destination && Destination->FOwner != FOwner) return;
  TTreeNode* NewParent = nullptr;
  TTreeNode* After = nullptr;  // null: first place
  switch (Mode) {
    case naAdd:
      NewParent = Destination ? Destination->FParent : nullptr;
      After = NewParent ? NewParent->FLastChild : FOwner->FLast;
      break;
    case naAddFirst:
      NewParent = Destination ? Destination->FParent : nullptr;
      After = nullptr;
      break;
    case naAddChild:
      NewParent = Destination;
      After = NewParent ? NewParent->FLastChild : FOwner->FLast;
      break;
    case naAddChildFirst:
      NewParent = Destination;
      After = nullptr;
      break;
    case naInsert:
      NewParent = Destination ? Destination->FParent : nullptr;
      // Standing before Destination means standing after its previous sibling. With siblings A, B,
      // C, inserting C before B gives After = A and the order A, C, B.
      After = Destination ? Destination->FPrev : FOwner->FLast;
      break;
  }
  // Happens when the node is already last in the level or already stands right before Destination.
  // Linking it after itself would make a ring.
  if (After == this) return;  // already there
  TTreeNode* OldParent = FParent;
  FOwner->Unlink(this);
  if (OldParent && OldParent->FCount == 0) {
    OldParent->FHasChildren = false;
    OldParent->FExpanded = false;
  }
  TCustomTreeView* T = GetTreeView();
  // A text sort overrides the place that Mode asked for but keeps the parent. The search runs
  // after Unlink, so it sees the level as it is without this node.
  if (T && (T->FSortType == stText || T->FSortType == stBoth)) After = FOwner->SortedAfter(NewParent, this);
  FOwner->Link(this, NewParent, After);
  FOwner->Invalidate(true, true);
}

// ---------------------------------------------------------------------------
// TTreeNodes
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TTreeNodes, TPersistent, nullptr, (void)0)

TTreeNodes::TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) {}

TTreeNodes::~TTreeNodes() { Clear(); }

TPersistent* TTreeNodes::GetOwner() const { return FOwner; }
HWND TTreeNodes::GetHandle() const { return FOwner && FOwner->HandleAllocated() ? FOwner->WindowHandle() : 0; }

// Marks the caches stale; they are rebuilt when next read. Inside BeginUpdate the view is not
// told, and the last EndUpdate makes up for it with one NodesChanged.
void TTreeNodes::Invalidate(bool RowsToo, bool FlatToo) const {
  if (RowsToo) FRowsValid = false;
  if (FlatToo) FFlatValid = false;
  if (FOwner && FUpdateCount == 0) FOwner->NodesChanged(RowsToo);
}

// Lists the nodes in GetNext order, collapsed branches included, and stores each one's place in
// FAbsIndex. The result is a reference to the cache, so a later rebuild changes it under the
// caller.
const std::vector<TTreeNode*>& TTreeNodes::Flat() const {
  if (!FFlatValid) {
    FFlat.clear();
    for (TTreeNode* N = FFirst; N; N = N->GetNext()) {
      N->FAbsIndex = Integer(FFlat.size());
      FFlat.push_back(N);
    }
    FFlatValid = true;
  }
  return FFlat;
}

// Lists the nodes whose ancestors are all expanded and stores their row in FRow. Old entries are
// first set to -1, so a node that has been hidden keeps no row. With A expanded over A1 and then
// B, the rows are A 0, A1 1, B 2.
const std::vector<TTreeNode*>& TTreeNodes::Rows() const {
  if (!FRowsValid) {
    for (TTreeNode* N : FRows) N->FRow = -1;
    FRows.clear();
    for (TTreeNode* N = FFirst; N; N = N->GetNextVisible()) {
      N->FRow = Integer(FRows.size());
      FRows.push_back(N);
    }
    FRowsValid = true;
  }
  return FRows;
}

// Puts an unlinked node behind After, or in first place when After is null; After must be a child
// of Parent. First and Last refer to the parent's ends or to the tree's own, so roots need no
// separate code. Nothing is repainted: callers follow up with Invalidate.
void TTreeNodes::Link(TTreeNode* Node, TTreeNode* Parent, TTreeNode* After) {
  TTreeNode*& First = Parent ? Parent->FFirstChild : FFirst;
  TTreeNode*& Last = Parent ? Parent->FLastChild : FLast;
  Node->FParent = Parent;
  Node->FPrev = After;
  // The follower is read before First or After->FNext is overwritten below; in the other order the
  // rest of the level would be lost.
  Node->FNext = After ? After->FNext : First;
  if (Node->FNext)
    Node->FNext->FPrev = Node;
  else
    Last = Node;
  if (After)
    After->FNext = Node;
  else
    First = Node;
  if (Parent) {
    ++Parent->FCount;
    Parent->FHasChildren = true;
  } else {
    ++FRootCount;
  }
  Node->FInTree = true;
  FRowsValid = FFlatValid = false;
}

// Takes the node out of its level but leaves its own children attached, which is why MoveTo
// carries the whole branch along. The parent's FHasChildren and FExpanded are left to the caller.
void TTreeNodes::Unlink(TTreeNode* Node) {
  if (!Node->FInTree) return;
  TTreeNode* Parent = Node->FParent;
  TTreeNode*& First = Parent ? Parent->FFirstChild : FFirst;
  TTreeNode*& Last = Parent ? Parent->FLastChild : FLast;
  if (Node->FPrev)
    Node->FPrev->FNext = Node->FNext;
  else
    First = Node->FNext;
  if (Node->FNext)
    Node->FNext->FPrev = Node->FPrev;
  else
    Last = Node->FPrev;
  if (Parent)
    --Parent->FCount;
  else
    --FRootCount;
  Node->FParent = Node->FNext = Node->FPrev = nullptr;
  Node->FInTree = false;
  // Nodes that left the tree keep no stale positions.
  if (FRowsValid)
    for (TTreeNode* N : FRows) N->FRow = -1;
  // The list must be emptied, not just marked stale: the node may be freed next, and Rows writes
  // to the old entries when it rebuilds.
  FRows.clear();
  FRowsValid = FFlatValid = false;
}

// Finds the last sibling that does not compare greater than Node, assuming the level is already
// sorted, since it stops at the first greater one. Among a, c, c a new b goes after a, and a new c
// goes after both others, so equal nodes keep the order of arrival. Null means first place.
TTreeNode* TTreeNodes::SortedAfter(TTreeNode* Parent, TTreeNode* Node) const {
  TTreeNode* After = nullptr;
  for (TTreeNode* N = Parent ? Parent->FFirstChild : FFirst; N; N = N->FNext) {
    if (N == Node) continue;
    if (FOwner->CompareNodes(N, Node, 0) > 0) break;
    After = N;
  }
  return After;
}

// Makes the node, describes its place in a TVM_INSERTITEM message to the tree itself, and lets
// NativeMessage link it. OnAddition follows once the node is in place.
TTreeNode* TTreeNodes::InternalAddObject(TTreeNode* Node, const String& S, void* Ptr, TAddMode AddMode) {
  // Node: the parent for the add modes, the node to insert before for taInsert.
  TTreeNode* Result = FOwner->CreateNode();
  if (!Result) throw ETreeViewError("Cannot create a tree node");
  // Sets the owner and the map entry once more, so a node class whose factory did not pass the
  // owner on is still found by GetNode. For a plain TTreeNode this repeats what the constructor
  // did.
  Result->FOwner = this;
  FHandles[reinterpret_cast<uintptr_t>(Result->FItemId)] = Result;
  Result->FText = S;
  Result->FData = Ptr;
  TTVInsertStruct IS;
  IS.hParent = TVI_ROOT;
  if (AddMode == taInsert) {
    if (Node && Node->FParent) IS.hParent = Node->FParent->FItemId;
    IS.hInsertAfter = Node ? (Node->FPrev ? Node->FPrev->FItemId : TVI_FIRST) : TVI_LAST;
  } else {
    if (Node) IS.hParent = Node->FItemId;
    IS.hInsertAfter = AddMode == taAddFirst ? TVI_FIRST : TVI_LAST;
  }
  // Text sorting overrides the requested place but not the parent. TVI_SORT makes the message
  // handler look the place up with SortedAfter.
  if (FOwner->FSortType == stText || FOwner->FSortType == stBoth) IS.hInsertAfter = TVI_SORT;
  IS.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  // pszText is a writable pointer, so it is given a local copy that lives until the message has
  // been handled.
  std::string Text = S;
  IS.item.pszText = Text.data();
  IS.item.hItem = Result->FItemId;
  IS.item.lParam = LPARAM(Result);
  IS.item.iImage = Result->FImageIndex;
  IS.item.iSelectedImage = Result->FSelectedIndex;
  // A result of 0 means that the node was not linked. Deleting it then is quiet, because the
  // destructor sends deletion notifications only for nodes in the tree.
  try {
    if (!FOwner->Perform(TVM_INSERTITEM, 0, LPARAM(&IS))) throw ETreeViewError("Failed to insert a tree node");
  } catch (...) {
    delete Result;
    throw;
  }
  FOwner->Added(Result);
  return Result;
}

// Sibling merely names the level: the new node goes to the end of it, not next to Sibling. A null
// Sibling means the root level.
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const String& S, void* Ptr) {
  return InternalAddObject(Sibling ? Sibling->FParent : nullptr, S, Ptr, taAdd);
}
TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* Sibling, const String& S, void* Ptr) {
  return InternalAddObject(Sibling ? Sibling->FParent : nullptr, S, Ptr, taAddFirst);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const String& S, void* Ptr) {
  return InternalAddObject(Parent, S, Ptr, taAdd);
}
TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* Parent, const String& S, void* Ptr) {
  return InternalAddObject(Parent, S, Ptr, taAddFirst);
}
// Here Sibling does fix the place, just before itself, unless the tree sorts by text. Without one
// the node goes to the end of the root level.
TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const String& S, void* Ptr) {
  if (!Sibling) return InternalAddObject(nullptr, S, Ptr, taAdd);
  return InternalAddObject(Sibling, S, Ptr, taInsert);
}

// Adds a node in the usual way first, which settles its place, sorting included. If the caller
// brought a node of its own, that node then takes over the place and the temporary one is deleted.
TTreeNode* TTreeNodes::AddNode(TTreeNode* Node, TTreeNode* Relative, const String& S, void* Ptr,
                               TNodeAttachMode Method) {
  TTreeNode* Added = nullptr;
  switch (Method) {
    case naAdd: Added = AddObject(Relative, S, Ptr); break;
    case naAddFirst: Added = AddObjectFirst(Relative, S, Ptr); break;
    case naAddChild: Added = AddChildObject(Relative, S, Ptr); break;
    case naAddChildFirst: Added = AddChildObjectFirst(Relative, S, Ptr); break;
    case naInsert: Added = InsertObject(Relative, S, Ptr); break;
  }
  if (Node && Node != Added && Added) {
    // A node the caller made stands in for the new one.
    Node->FOwner = this;
    FHandles[reinterpret_cast<uintptr_t>(Node->FItemId)] = Node;
    Node->FText = S;
    Node->FData = Ptr;
    // The place is read now because Unlink clears these links. Added is already out of the tree
    // when it is deleted, so no OnDeletion is sent for it.
    TTreeNode* Parent = Added->FParent;
    TTreeNode* After = Added->FPrev;
    BeginUpdate();
    Unlink(Added);
    Link(Node, Parent, After);
    Added->FInTree = false;
    delete Added;
    EndUpdate();
    Invalidate(true, true);
    return Node;
  }
  return Added;
}

// Checks the branches before touching anything, so the exception for a running deletion leaves the
// tree whole. An open label edit is cancelled first, while its node still exists.
void TTreeNodes::Clear() {
  if (!FFirst) return;
  for (const TTreeNode* N = FFirst; N; N = N->FNext)
    if (N->DeletionRunsWithin()) DeletionRuns();
  BeginUpdate();
  // FClearing stops the destructors from passing the selection from node to node. The old value is
  // restored rather than false, so a nested Clear from a handler does not end the outer one's
  // protection.
  bool Was = FClearing;
  FClearing = true;
  if (FOwner) FOwner->NativeEndEdit(true);
  while (FFirst) delete FFirst;
  FClearing = Was;
  if (FOwner) {
    FOwner->FSelected = nullptr;
    FOwner->FSelections.clear();
    FOwner->FTopIndex = 0;
  }
  EndUpdate();
}

void TTreeNodes::Delete(TTreeNode* Node) {
  if (Node && Node->FOwner == this) Node->Delete();
}

void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

// Updates nest: the refresh comes with the last EndUpdate, and a call without a matching
// BeginUpdate is ignored.
void TTreeNodes::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0 && FOwner) FOwner->NodesChanged(true);
}

// Assigning the list to itself must return early, because Clear would destroy the source. Both
// ways out call EndUpdate; a count left above zero would keep the view from repainting.
void TTreeNodes::Assign(TPersistent* Source) {
  auto* Src = dynamic_cast<TTreeNodes*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  if (Src == this) return;
  BeginUpdate();
  try {
    Clear();
    // Copies a level and goes down into children as it meets them. The fields are written past the
    // setters, so no repaint or sort runs per node. The data pointer is shared with the source;
    // expansion and selection are not taken over.
    std::function<void(TTreeNode*, TTreeNode*)> Copy = [&](TTreeNode* From, TTreeNode* Parent) {
      for (TTreeNode* N = From; N; N = N->FNext) {
        TTreeNode* C = AddChildObject(Parent, N->FText, N->FData);
        C->FImageIndex = N->FImageIndex;
        C->FSelectedIndex = N->FSelectedIndex;
        C->FStateIndex = N->FStateIndex;
        C->FOverlayIndex = N->FOverlayIndex;
        C->FState = N->FState & (TVIS_CUT | TVIS_BOLD);
        if (N->FFirstChild) Copy(N->FFirstChild, C);
        // Written after the children are copied, because Link switches the flag on for the parent.
        // The source's own value has the last word, also for a node that claims children it does
        // not have.
        C->FHasChildren = N->FHasChildren;
      }
    };
    Copy(Src->FFirst, nullptr);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

Integer TTreeNodes::GetCount() const { return Integer(Flat().size()); }

TTreeNode* TTreeNodes::GetNodeFromIndex(Integer Index) const {
  const auto& F = Flat();
  if (Index < 0 || Index >= Integer(F.size()))
    throw ETreeViewError(Format("List index out of bounds (%d)", {Index}));
  return F[size_t(Index)];
}

// An id whose node has been deleted is no longer in the map and gives null, as does a null id.
// Callers use this to find out whether a node survived a handler.
TTreeNode* TTreeNodes::GetNode(HTREEITEM ItemId) const {
  auto It = FHandles.find(reinterpret_cast<uintptr_t>(ItemId));
  return It == FHandles.end() ? nullptr : It->second;
}

std::vector<TTreeNode*> TTreeNodes::ToList() const { return Flat(); }

// Sorts a copy of the level and then writes the links anew; parent and counts stay the same. The
// sort is stable, so nodes that compare equal keep their order. A null Parent means the roots.
void TTreeNodes::SortLevel(TTreeNode* Parent, const std::function<Integer(TTreeNode*, TTreeNode*)>& Cmp,
                           bool Recurse) {
  std::vector<TTreeNode*> Kids;
  for (TTreeNode* N = Parent ? Parent->FFirstChild : FFirst; N; N = N->FNext) Kids.push_back(N);
  std::stable_sort(Kids.begin(), Kids.end(), [&](TTreeNode* A, TTreeNode* B) { return Cmp(A, B) < 0; });
  TTreeNode*& First = Parent ? Parent->FFirstChild : FFirst;
  TTreeNode*& Last = Parent ? Parent->FLastChild : FLast;
  TTreeNode* Prev = nullptr;
  for (TTreeNode* N : Kids) {
    N->FPrev = Prev;
    if (Prev)
      Prev->FNext = N;
    else
      First = N;
    Prev = N;
  }
  // The new last node still points at whatever followed it before the sort, so its link has to be
  // cut.
  if (Prev) Prev->FNext = nullptr;
  Last = Prev;
  if (Kids.empty()) First = nullptr;
  if (Recurse)
    for (TTreeNode* N : Kids)
      if (N->FFirstChild) SortLevel(N, Cmp, true);
  Invalidate(true, true);
}

bool TTreeNodes::AlphaSort(bool ARecurse) { return CustomSort(nullptr, 0, ARecurse); }

bool TTreeNodes::CustomSort(TTVCompare SortProc, LPARAM Data, bool ARecurse) {
  std::function<Integer(TTreeNode*, TTreeNode*)> Cmp;
  TCustomTreeView* T = FOwner;
  if (SortProc)
    Cmp = [SortProc, Data](TTreeNode* A, TTreeNode* B) { return SortProc(LPARAM(A), LPARAM(B), Data); };
  else
    Cmp = [T, Data](TTreeNode* A, TTreeNode* B) { return T->CompareNodes(A, B, Integer(Data)); };
  SortLevel(nullptr, Cmp, ARecurse);
  return true;
}

// ---------------------------------------------------------------------------
// TCustomTreeView
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomTreeView, TCustomControl, nullptr, {
  Published<TCustomTreeView>(Rec).Redeclare("ParentColor").Default(false).Redeclare("TabStop").Default(true);
})
VCL_CLASS_EX(TTreeView, TCustomTreeView, &DefaultFactory<TTreeView>, {
  Published<TTreeView>(Rec)
      .Prop("AutoExpand", &TTreeView::GetAutoExpand, &TTreeView::SetAutoExpand).Default(false)
      .Prop("BorderStyle", &TTreeView::GetBorderStyle, &TTreeView::SetBorderStyle).Default(bsSingle)
      .Prop("ChangeDelay", &TTreeView::GetChangeDelay, &TTreeView::SetChangeDelay).Default(0)
      .Prop("HideSelection", &TTreeView::GetHideSelection, &TTreeView::SetHideSelection).Default(true)
      .Prop("HotTrack", &TTreeView::GetHotTrack, &TTreeView::SetHotTrack).Default(false)
      .Prop("Images", &TTreeView::GetImages, &TTreeView::SetImages)
      .Prop("Indent", &TTreeView::GetIndent, &TTreeView::SetIndent).Default(19)
      .Prop("Items", &TTreeView::GetItems, &TTreeView::SetItems)
      .Prop("MultiSelect", &TTreeView::GetMultiSelect, &TTreeView::SetMultiSelect).Default(false)
      .Prop("ReadOnly", &TTreeView::GetReadOnly, &TTreeView::SetReadOnly).Default(false)
      .Prop("RightClickSelect", &TTreeView::GetRightClickSelect, &TTreeView::SetRightClickSelect).Default(false)
      .Prop("RowSelect", &TTreeView::GetRowSelect, &TTreeView::SetRowSelect).Default(false)
      .Prop("ShowButtons", &TTreeView::GetShowButtons, &TTreeView::SetShowButtons).Default(true)
      .Prop("ShowLines", &TTreeView::GetShowLines, &TTreeView::SetShowLines).Default(true)
      .Prop("ShowRoot", &TTreeView::GetShowRoot, &TTreeView::SetShowRoot).Default(true)
      .Prop("SortType", &TTreeView::GetSortType, &TTreeView::SetSortType).Default(stNone)
      .Prop("StateImages", &TTreeView::GetStateImages, &TTreeView::SetStateImages)
      .Prop("TabStop", &TTreeView::GetTabStop, &TTreeView::SetTabStop).Default(true)
      .Prop("ToolTips", &TTreeView::GetToolTips, &TTreeView::SetToolTips).Default(true)
      .Prop("OnAddition", &TTreeView::OnAddition).Type(NamedEventType<TTVExpandedEvent>("TTVExpandedEvent"))
      .Prop("OnAdvancedCustomDraw", &TTreeView::OnAdvancedCustomDraw).Type(NamedEventType<TTVAdvancedCustomDrawEvent>("TTVAdvancedCustomDrawEvent"))
      .Prop("OnAdvancedCustomDrawItem", &TTreeView::OnAdvancedCustomDrawItem).Type(NamedEventType<TTVAdvancedCustomDrawItemEvent>("TTVAdvancedCustomDrawItemEvent"))
      .Prop("OnCancelEdit", &TTreeView::OnCancelEdit).Type(NamedEventType<TTVChangedEvent>("TTVChangedEvent"))
      .Prop("OnChange", &TTreeView::OnChange).Type(NamedEventType<TTVChangedEvent>("TTVChangedEvent"))
      .Prop("OnChanging", &TTreeView::OnChanging).Type(NamedEventType<TTVChangingEvent>("TTVChangingEvent"))
      .Prop("OnCollapsed", &TTreeView::OnCollapsed).Type(NamedEventType<TTVExpandedEvent>("TTVExpandedEvent"))
      .Prop("OnCollapsing", &TTreeView::OnCollapsing).Type(NamedEventType<TTVCollapsingEvent>("TTVCollapsingEvent"))
      .Prop("OnCompare", &TTreeView::OnCompare).Type(NamedEventType<TTVCompareEvent>("TTVCompareEvent"))
      .Prop("OnCreateNodeClass", &TTreeView::OnCreateNodeClass).Type(NamedEventType<TTVCreateNodeClassEvent>("TTVCreateNodeClassEvent"))
      .Prop("OnCustomDraw", &TTreeView::OnCustomDraw).Type(NamedEventType<TTVCustomDrawEvent>("TTVCustomDrawEvent"))
      .Prop("OnCustomDrawItem", &TTreeView::OnCustomDrawItem).Type(NamedEventType<TTVCustomDrawItemEvent>("TTVCustomDrawItemEvent"))
      .Prop("OnDeletion", &TTreeView::OnDeletion).Type(NamedEventType<TTVExpandedEvent>("TTVExpandedEvent"))
      .Prop("OnEdited", &TTreeView::OnEdited).Type(NamedEventType<TTVEditedEvent>("TTVEditedEvent"))
      .Prop("OnEditing", &TTreeView::OnEditing).Type(NamedEventType<TTVEditingEvent>("TTVEditingEvent"))
      .Prop("OnExpanded", &TTreeView::OnExpanded).Type(NamedEventType<TTVExpandedEvent>("TTVExpandedEvent"))
      .Prop("OnExpanding", &TTreeView::OnExpanding).Type(NamedEventType<TTVExpandingEvent>("TTVExpandingEvent"))
      .Prop("OnGetImageIndex", &TTreeView::OnGetImageIndex).Type(NamedEventType<TTVExpandedEvent>("TTVExpandedEvent"))
      .Prop("OnGetSelectedIndex", &TTreeView::OnGetSelectedIndex).Type(NamedEventType<TTVExpandedEvent>("TTVExpandedEvent"));
})

TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  SetBounds(0, 0, 121, 97);
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
}

// Tears down in order: timers, editor, nodes. The nodes go last because their destructors still
// call back into this object.
TCustomTreeView::~TCustomTreeView() {
  // From here on Notify speaks to the tree directly instead of through the parent, NativeEndEdit
  // sends no notification, and deleted nodes no longer move the selection.
  FDestroying = true;
  if (HandleAllocated()) {
    KillTimer(WindowHandle(), ChangeTimerId);
    KillTimer(WindowHandle(), EditTimerId);
  }
  // Cleared before the editor loses its parent, so that its focus-loss callback finds no edit to
  // finish.
  FEditNode = nullptr;
  if (FEditor) FEditor->SetParent(nullptr);
  FEditor.reset();
  // Deleting the nodes tells OnDeletion of each, unless the owner (which
  // normally holds the handlers) is itself being torn down.
  if (Owner() && Owner()->ComponentState().Contains(csDestroying)) {
    OnDeletion = nullptr;
    OnChange = nullptr;
    OnChanging = nullptr;
  }
  if (FTreeNodes) {
    // This update is left open on purpose of effect: Clear's own EndUpdate then does not bring the
    // count to zero, and the dying control is not asked to repaint.
    FTreeNodes->BeginUpdate();
    FTreeNodes->Clear();
  }
  FTreeNodes.reset();
}

// The node list is made on first use, so reading Items works at any time, also before the window
// exists.
TTreeNodes* TCustomTreeView::GetItems() const {
  if (!FTreeNodes) FTreeNodes.reset(const_cast<TCustomTreeView*>(this)->CreateNodes());
  return FTreeNodes.get();
}

void TCustomTreeView::SetItems(TTreeNodes* V) { GetItems()->Assign(V); }

TTreeNodes* TCustomTreeView::CreateNodes() { return new TTreeNodes(this); }

// OnCreateNodeClass may name another class. It is used only if it descends from TTreeNode and its
// factory really returns a node; otherwise a plain TTreeNode is made.
TTreeNode* TCustomTreeView::CreateNode() {
  TTreeNodeClass Cls = TTreeNode::StaticClass();
  if (OnCreateNodeClass) OnCreateNodeClass(this, Cls);
  if (Cls && Cls != TTreeNode::StaticClass() && Cls->InheritsFrom(TTreeNode::StaticClass())) {
    if (auto* N = dynamic_cast<TTreeNode*>(Cls->Create(GetItems()))) return N;
  }
  return new TTreeNode(GetItems());
}

// ---- properties ----------------------------------------------------------

DWORD TCustomTreeView::TreeStyle() const {
  DWORD S = 0;
  if (FShowButtons) S |= TVS_HASBUTTONS;
  if (FShowLines) S |= TVS_HASLINES;
  if (FShowRoot) S |= TVS_LINESATROOT;
  // ReadOnly, HideSelection and ToolTips have style bits of the opposite sense, so these are set
  // when the property is off. Buttons, lines and root on with ReadOnly off, HideSelection on and
  // ToolTips on give HASBUTTONS, HASLINES, LINESATROOT and EDITLABELS.
  if (!FReadOnly) S |= TVS_EDITLABELS;
  if (!FHideSelection) S |= TVS_SHOWSELALWAYS;
  if (!FToolTips) S |= TVS_NOTOOLTIPS;
  if (FCheckBoxes) S |= TVS_CHECKBOXES;
  if (FHotTrack) S |= TVS_TRACKSELECT;
  if (FAutoExpand) S |= TVS_SINGLEEXPAND;
  if (FRowSelect) S |= TVS_FULLROWSELECT;
  return S;
}

void TCustomTreeView::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.Style |= TreeStyle();
  if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
  // With these class styles Windows would repaint the whole window at a change of width or height;
  // Resize does what is needed instead.
  P.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// The row height is measured afresh, and the scroll bar gets its range now, because
// UpdateScrollRange can talk to it only once there is a window.
void TCustomTreeView::CreateWnd() {
  TCustomControl::CreateWnd();
  FItemHeight = 0;
  UpdateScrollRange();
}

// The edit and the timers belong to the window, so they end while it still exists. A delayed
// change that has not fired yet is dropped, not delivered.
void TCustomTreeView::DestroyWnd() {
  NativeEndEdit(true);
  if (HandleAllocated()) {
    KillTimer(WindowHandle(), ChangeTimerId);
    KillTimer(WindowHandle(), EditTimerId);
  }
  FChangePending = false;
  TCustomControl::DestroyWnd();
}

void TCustomTreeView::Loaded() {
  TCustomControl::Loaded();
  // SetSortType does not sort while the form is loading, since the nodes may not be there yet; the
  // sort is made up for here.
  if (FSortType != stNone) AlphaSort(true);
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && (AComponent == FImages || AComponent == FStateImages)) {
    // The list is going: forget it without calling into it.
    if (AComponent == FImages) FImages = nullptr;
    if (AComponent == FStateImages) FStateImages = nullptr;
    FItemHeight = 0;
    NodesChanged(true);
  }
}

// Makes a setter for a setting that is read at painting or input time, so a refresh is enough and
// the window is kept. Setting FItemHeight to 0 has the row height measured again before the
// refresh uses it.
#define TREE_SETTER(Name, Field, Type)     \
  void TCustomTreeView::Set##Name(Type V) { \
    if (Field == V) return;               \
    Field = V;                            \
    FItemHeight = 0;                      \
    NodesChanged(true);                   \
  }
TREE_SETTER(AutoExpand, FAutoExpand, bool)
TREE_SETTER(HideSelection, FHideSelection, bool)
TREE_SETTER(HotTrack, FHotTrack, bool)
TREE_SETTER(RowSelect, FRowSelect, bool)
TREE_SETTER(ShowButtons, FShowButtons, bool)
TREE_SETTER(ShowLines, FShowLines, bool)
TREE_SETTER(ShowRoot, FShowRoot, bool)
TREE_SETTER(ToolTips, FToolTips, bool)
TREE_SETTER(CheckBoxes, FCheckBoxes, bool)
#undef TREE_SETTER

void TCustomTreeView::SetBorderStyle(TBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  // The border is a window style set in CreateParams, so a change needs a new window. DestroyWnd
  // cancels an open edit on the way.
  if (HandleAllocated()) RecreateWnd();
}

// Switching to read-only finishes an open edit and keeps the typed text, since Cancel is false.
void TCustomTreeView::SetReadOnly(bool V) {
  if (FReadOnly == V) return;
  FReadOnly = V;
  if (V) NativeEndEdit(false);
}

void TCustomTreeView::SetIndent(Integer V) {
  V = std::max(V, 0);
  if (FIndent == V) return;
  FIndent = V;
  NodesChanged(false);
}

// Leaving multi-selection reduces the selection to the caret node.
void TCustomTreeView::SetMultiSelect(bool V) {
  if (FMultiSelect == V) return;
  FMultiSelect = V;
  if (!V) ClearSelection(true);
}

void TCustomTreeView::SetImages(TCustomImageList* V) {
  if (FImages == V) return;
  // The free notification makes Notification clear FImages when the list is destroyed, so it must
  // follow the field: off the old list, on the new one.
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = V;
  if (FImages) FImages->FreeNotification(this);
  FItemHeight = 0;
  NodesChanged(true);
}

void TCustomTreeView::SetStateImages(TCustomImageList* V) {
  if (FStateImages == V) return;
  if (FStateImages) FStateImages->RemoveFreeNotification(this);
  FStateImages = V;
  if (FStateImages) FStateImages->FreeNotification(this);
  FItemHeight = 0;
  NodesChanged(true);
}

// Going back to stNone leaves the nodes in the order they have.
void TCustomTreeView::SetSortType(TSortType V) {
  if (FSortType == V) return;
  FSortType = V;
  if (V != stNone && !ComponentState().Contains(csLoading)) AlphaSort(true);
}

bool TCustomTreeView::AlphaSort(bool ARecurse) { return GetItems()->AlphaSort(ARecurse); }
bool TCustomTreeView::CustomSort(TTVCompare SortProc, LPARAM Data, bool ARecurse) {
  return GetItems()->CustomSort(SortProc, Data, ARecurse);
}

// Negative means Node1 comes first. A handler replaces the built-in order entirely, and one that
// leaves R alone makes the nodes equal. Without a handler case is ignored at first and then breaks
// the tie, so abc and ABC still get a fixed order.
Integer TCustomTreeView::CompareNodes(TTreeNode* Node1, TTreeNode* Node2, Integer Data) {
  Integer R = 0;
  if (OnCompare) {
    OnCompare(this, Node1, Node2, Data, R);
    return R;
  }
  R = AnsiCompareText(Node1->FText, Node2->FText);
  if (R == 0) R = AnsiCompareStr(Node1->FText, Node2->FText);
  return R;
}

// ---- selection -----------------------------------------------------------

TTreeNode* TCustomTreeView::GetSelected() const { return FSelected; }

// A node of another tree is ignored. With MultiSelect the other selected nodes are dropped, so
// this selects V alone.
void TCustomTreeView::SetSelected(TTreeNode* V) {
  if (V && V->FOwner != FTreeNodes.get()) return;
  if (FMultiSelect) ClearSelection(false);
  NativeSelect(V, TVC_UNKNOWN);
}

void TCustomTreeView::SetDropTarget(TTreeNode* V) {
  if (FDropTarget == V) return;
  if (FDropTarget) InvalidateNode(FDropTarget);
  FDropTarget = V;
  if (V) InvalidateNode(V);
}

TTreeNode* TCustomTreeView::GetTopItem() const {
  const auto& R = GetItems()->Rows();
  return FTopIndex >= 0 && FTopIndex < Integer(R.size()) ? R[size_t(FTopIndex)] : nullptr;
}

// SetTopIndex limits the position to the last full page, so a node near the end may land lower
// than the top row.
void TCustomTreeView::SetTopItem(TTreeNode* V) {
  if (!V || !V->GetIsVisible()) return;
  GetItems()->Rows();
  SetTopIndex(V->FRow);
}

Integer TCustomTreeView::GetSelectionCount() const {
  if (!FMultiSelect) return FSelected ? 1 : 0;
  return Integer(FSelections.size());
}

TTreeNode* TCustomTreeView::GetSelection(Integer Index) const {
  if (!FMultiSelect) {
    if (Index == 0 && FSelected) return FSelected;
  } else if (Index >= 0 && Index < Integer(FSelections.size())) {
    return FSelections[size_t(Index)];
  }
  throw ETreeViewError(Format("List index out of bounds (%d)", {Index}));
}

// Keeps the bits and the list in step: a node that leaves FSelections loses TVIS_SELECTED.
// FSelected itself does not change; with KeepPrimary it is put back as the one entry, even if it
// was missing from the list.
void TCustomTreeView::ClearSelection(bool KeepPrimary) {
  for (TTreeNode* N : FSelections)
    if (!KeepPrimary || N != FSelected) {
      N->FState &= ~TVIS_SELECTED;
      InvalidateNode(N);
    }
  FSelections.clear();
  if (KeepPrimary && FSelected) {
    FSelected->FState |= TVIS_SELECTED;
    FSelections.push_back(FSelected);
  }
}

// Adds the node once, however often it is called, and sends no notification, so OnChange does not
// hear of it.
void TCustomTreeView::Subselect(TTreeNode* Node, bool Validate) {
  if (!Node || !FMultiSelect) return;
  if (std::find(FSelections.begin(), FSelections.end(), Node) == FSelections.end()) FSelections.push_back(Node);
  Node->FState |= TVIS_SELECTED;
  InvalidateNode(Node);
}

// The first node becomes the caret through NativeSelect, with its notifications; the others then
// join quietly. Without MultiSelect the rest of the list is ignored.
void TCustomTreeView::Select(const std::vector<TTreeNode*>& Nodes) {
  if (!FMultiSelect) {
    if (!Nodes.empty()) NativeSelect(Nodes.front(), TVC_UNKNOWN);
    return;
  }
  ClearSelection(false);
  if (Nodes.empty()) return;
  NativeSelect(Nodes.front(), TVC_UNKNOWN);
  for (TTreeNode* N : Nodes) Subselect(N);
}

// Selects as a click with these keys would: Ctrl adds or removes one node, Shift takes the rows
// from the anchor to the node, and no key selects the node alone. FShiftAnchor is where the next
// Shift range starts.
void TCustomTreeView::Select(TTreeNode* Node, TShiftState Shift) {
  if (!Node) return;
  if (!FMultiSelect) {
    NativeSelect(Node, TVC_UNKNOWN);
    return;
  }
  if (Shift.Contains(ssCtrl) && FMultiSelectStyle.Contains(msControlSelect)) {
    bool On = std::find(FSelections.begin(), FSelections.end(), Node) != FSelections.end();
    // Ctrl on the caret node changes nothing: On is true, but the node is FSelected, so neither
    // branch runs.
    if (On && Node != FSelected) {
      Node->SetSelected(false);
      return;
    }
    if (!On && NativeSelect(Node, TVC_UNKNOWN)) {
      Subselect(Node);
      FShiftAnchor = Node;
    }
    return;
  }
  if (Shift.Contains(ssShift) && FMultiSelectStyle.Contains(msShiftSelect) && FShiftAnchor) {
    TTreeNode* Anchor = FShiftAnchor;
    // The selection is asked for before the old one is cleared, so a veto leaves everything as it
    // was. The anchor is put back afterwards, so another Shift click spans from the same node.
    if (!NativeSelect(Node, TVC_UNKNOWN)) return;
    ClearSelection(false);
    const auto& R = GetItems()->Rows();
    // The range runs either way: anchor row 5 and clicked row 2 select rows 2 to 5. An anchor
    // inside a collapsed branch has no row, and the range shrinks to the clicked one.
    Integer A = Anchor->GetIsVisible() ? Anchor->FRow : -1, B = Node->FRow;
    if (A < 0) A = B;
    for (Integer I = std::min(A, B); I <= std::max(A, B); ++I) {
      TTreeNode* N = R[size_t(I)];
      if (FMultiSelectStyle.Contains(msSiblingOnly) && N->FParent != Node->FParent) continue;
      Subselect(N);
    }
    FShiftAnchor = Anchor;
    return;
  }
  if (!NativeSelect(Node, TVC_UNKNOWN)) return;
  ClearSelection(false);
  Subselect(Node);
  FShiftAnchor = Node;
}

// ---- the framework notifications ----------------------------------------

bool TCustomTreeView::CanEdit(TTreeNode* Node) {
  // The answer starts as true, so without a handler, or with one that does not touch it, the
  // action is allowed. The other Can... methods work the same way.
  bool R = true;
  if (OnEditing) OnEditing(this, Node, R);
  return R;
}

bool TCustomTreeView::CanChange(TTreeNode* Node) {
  bool R = true;
  if (OnChanging) OnChanging(this, Node, R);
  return R;
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
  bool R = true;
  if (OnCollapsing) OnCollapsing(this, Node, R);
  return R;
}

bool TCustomTreeView::CanExpand(TTreeNode* Node) {
  bool R = true;
  if (OnExpanding) OnExpanding(this, Node, R);
  return R;
}

void TCustomTreeView::Change(TTreeNode* Node) {
  if (OnChange) OnChange(this, Node);
}

void TCustomTreeView::Collapse(TTreeNode* Node) {
  if (OnCollapsed) OnCollapsed(this, Node);
}

void TCustomTreeView::Expand(TTreeNode* Node) {
  if (OnExpanded) OnExpanded(this, Node);
}

void TCustomTreeView::Delete(TTreeNode* Node) {
  if (OnDeletion) OnDeletion(this, Node);
}

void TCustomTreeView::Added(TTreeNode* Node) {
  if (OnAddition) OnAddition(this, Node);
}

// Null text in the item means that the edit was cancelled. Otherwise OnEdited may change S before
// it is stored, and the node is looked up again because the handler may have deleted it. SetText
// may then sort the level.
void TCustomTreeView::Edit(const TTVItem& Item) {
  TTreeNode* Node = GetItems()->GetNode(Item.hItem);
  if (Item.pszText) {
    String S = Item.pszText;
    // OnEdited may free the tree (closing its form): the text then goes nowhere.
    TComponentWatch Watch(this);
    if (OnEdited) OnEdited(this, Node, S);
    if (Watch.Gone()) return;
    if (Node && GetItems()->GetNode(Item.hItem) == Node) Node->SetText(S);
  } else if (OnCancelEdit) {
    OnCancelEdit(this, Node);
  }
}

// The handler is expected to set the node's ImageIndex; the caller reads the field after this
// returns.
void TCustomTreeView::GetImageIndex(TTreeNode* Node) {
  if (OnGetImageIndex) OnGetImageIndex(this, Node);
}

void TCustomTreeView::GetSelectedIndex(TTreeNode* Node) {
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node);
}

bool TCustomTreeView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) {
  // The plain events carry no stage and count only before painting; later stages look at the
  // advanced events alone. An item handler also makes the control count as custom drawn.
  if (Stage == cdPrePaint) {
    if (Target == dtItem) return bool(OnCustomDrawItem) || bool(OnAdvancedCustomDrawItem);
    if (Target == dtControl)
      return bool(OnCustomDraw) || bool(OnAdvancedCustomDraw) || bool(OnCustomDrawItem) ||
             bool(OnAdvancedCustomDrawItem);
    return false;
  }
  if (Target == dtItem) return bool(OnAdvancedCustomDrawItem);
  if (Target == dtControl) return bool(OnAdvancedCustomDraw) || bool(OnAdvancedCustomDrawItem);
  return false;
}

bool TCustomTreeView::CustomDraw(const TRect& ARect, TCustomDrawStage Stage) {
  // Both handlers share R, so the advanced one sees and may change the plain one's answer. The
  // watch is asked in between, because the second handler is itself a member of the tree that may
  // be gone. False stops the default drawing.
  bool R = true;
  // A drawing handler may free the tree (closing its form): drawing then stops.
  TComponentWatch Watch(this);
  if (Stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, ARect, R);
  if (Watch.Gone()) return false;
  if (OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, ARect, Stage, R);
  return R && !Watch.Gone();
}

bool TCustomTreeView::CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage,
                                     bool& PaintImages) {
  bool R = true;
  PaintImages = true;
  TComponentWatch Watch(this);
  if (Stage == cdPrePaint && OnCustomDrawItem) OnCustomDrawItem(this, Node, State, R);
  if (Watch.Gone()) return false;
  if (OnAdvancedCustomDrawItem) OnAdvancedCustomDrawItem(this, Node, State, Stage, PaintImages, R);
  return R && !Watch.Gone();
}

void TCustomTreeView::DoChangeNow(TTreeNode* Node) {
  // Cleared before the handler runs, so an OnChange that selects another node can start a new
  // delay of its own.
  FChangePending = false;
  Change(Node);
}

void TCustomTreeView::KillChangeTimer() {
  if (FChangePending && HandleAllocated()) KillTimer(WindowHandle(), ChangeTimerId);
  FChangePending = false;
}

// Turns the tree's notifications into events. M.Result carries the answer back to the Native
// method that sent the notification: for the asking codes a value other than 0 is a veto.
void TCustomTreeView::CNNotify(TMessage& M) {
  auto* Hdr = reinterpret_cast<TNMHdr*>(M.LParam);
  if (!Hdr) return;
  switch (Hdr->code) {
    case TVN_SELCHANGING: {
      auto* NM = reinterpret_cast<TNMTreeView*>(M.LParam);
      if (!CanChange(NodeOfItem(NM->itemNew))) M.Result = 1;
      break;
    }
    case TVN_SELCHANGED: {
      auto* NM = reinterpret_cast<TNMTreeView*>(M.LParam);
      TTreeNode* Node = NodeOfItem(NM->itemNew);
      if (FChangeDelay > 0 && HandleAllocated() && !FDestroying) {
        // A new selection restarts the delay, so running through rows with the arrow keys gives
        // one OnChange, when the movement stops. The timer then reports the node selected at that
        // moment, not this one.
        KillChangeTimer();
        FChangePending = true;
        SetTimer(WindowHandle(), ChangeTimerId, UINT(FChangeDelay));
      } else {
        DoChangeNow(Node);
      }
      break;
    }
    case TVN_ITEMEXPANDING: {
      auto* NM = reinterpret_cast<TNMTreeView*>(M.LParam);
      TTreeNode* Node = NodeOfItem(NM->itemNew);
      // TVE_TOGGLE holds both the collapse and the expand bit, so only collapse without expand
      // goes to OnCollapsing.
      bool Ok = (NM->action & TVE_COLLAPSE) && !(NM->action & TVE_EXPAND) ? CanCollapse(Node) : CanExpand(Node);
      if (!Ok) M.Result = 1;
      break;
    }
    case TVN_ITEMEXPANDED: {
      auto* NM = reinterpret_cast<TNMTreeView*>(M.LParam);
      TTreeNode* Node = NodeOfItem(NM->itemNew);
      // The mask keeps the basic action and drops flags such as TVE_COLLAPSERESET.
      if ((NM->action & 3) == TVE_COLLAPSE)
        Collapse(Node);
      else if ((NM->action & 3) == TVE_EXPAND)
        Expand(Node);
      break;
    }
    case TVN_DELETEITEM: {
      auto* NM = reinterpret_cast<TNMTreeView*>(M.LParam);
      TTreeNode* Node = NodeOfItem(NM->itemOld);
      if (Node == FLastDropTarget) FLastDropTarget = nullptr;
      if (Node) Delete(Node);
      break;
    }
    case TVN_BEGINLABELEDIT: {
      auto* DI = reinterpret_cast<TTVDispInfo*>(M.LParam);
      // An edit must not open in the middle of a drag.
      if (Dragging() || !CanEdit(NodeOfItem(DI->item))) M.Result = 1;
      break;
    }
    case TVN_ENDLABELEDIT: {
      auto* DI = reinterpret_cast<TTVDispInfo*>(M.LParam);
      Edit(DI->item);
      break;
    }
    case TVN_GETDISPINFO: {
      auto* DI = reinterpret_cast<TTVDispInfo*>(M.LParam);
      TTreeNode* Node = NodeOfItem(DI->item);
      if (!Node) break;
      // A handler is called only for the image the sender asked for. It works by setting the
      // node's field, which is therefore read after the call.
      if (DI->item.mask & TVIF_IMAGE) {
        GetImageIndex(Node);
        DI->item.iImage = Node->FImageIndex;
      }
      if (DI->item.mask & TVIF_SELECTEDIMAGE) {
        GetSelectedIndex(Node);
        DI->item.iSelectedImage = Node->FSelectedIndex;
      }
      break;
    }
    case TVN_BEGINDRAG: {
      auto* NM = reinterpret_cast<TNMTreeView*>(M.LParam);
      TTreeNode* Node = NodeOfItem(NM->itemNew);
      FDragNode = Node;
      // With manual dragging the node is merely remembered. In automatic mode it gets the focus
      // and the selection before the drag starts; the mouse has already passed the threshold in
      // NativeMouseMove, so the drag begins at once.
      if (Node && GetDragMode() == dmAutomatic && GetDragKind() == dkDrag) {
        Node->SetFocused(true);
        Node->SetSelected(true);
        BeginDrag(true);
      }
      break;
    }
    case NM_CUSTOMDRAW: {
      auto* CD = reinterpret_cast<TNMTVCustomDraw*>(M.LParam);
      TCanvas* C = Canvas();
      M.Result = CDRF_DODEFAULT;
      switch (CD->nmcd.dwDrawStage) {
        case CDDS_PREPAINT: {
          if (IsCustomDrawn(dtControl, cdPrePaint)) {
            if (!CustomDraw(CD->nmcd.rc, cdPrePaint)) {
              M.Result = CDRF_SKIPDEFAULT;
              break;
            }
          }
          // These flags tell Paint which further notifications are wanted; without a handler the
          // rows are painted with no custom-draw traffic.
          if (IsCustomDrawn(dtItem, cdPrePaint) || IsCustomDrawn(dtItem, cdPreErase))
            M.Result |= CDRF_NOTIFYITEMDRAW;
          if (IsCustomDrawn(dtItem, cdPostPaint)) M.Result |= CDRF_NOTIFYPOSTPAINT;
          if (IsCustomDrawn(dtControl, cdPostPaint)) M.Result |= CDRF_NOTIFYPOSTPAINT;
          break;
        }
        case CDDS_POSTPAINT:
          if (IsCustomDrawn(dtControl, cdPostPaint)) CustomDraw(CD->nmcd.rc, cdPostPaint);
          break;
        case CDDS_ITEMPREPAINT: {
          TTreeNode* Node = reinterpret_cast<TTreeNode*>(CD->nmcd.lItemlParam);
          if (!Node) break;
          TCustomDrawState State = CustomDrawStateFromItemState(CD->nmcd.uItemState);
          // Loads the canvas with what the row would use by default, so the handler can read it
          // and change just a part.
          C->SetFont(GetFont());
          C->Brush()->SetColor(GetColor());
          C->Brush()->SetStyle(bsSolid);
          if (State.Contains(cdsSelected)) {
            C->Font()->SetColor(TColor(CD->clrText));
            C->Brush()->SetColor(TColor(CD->clrTextBk));
          }
          // A copy taken before the handler runs. If font or brush colour differs afterwards, the
          // colours go back in the structure and CDRF_NEWFONT tells PaintRow to use them; the font
          // itself simply stays on the canvas.
          TFont Before;
          Before.Assign(C->Font());
          TColor BrushBefore = C->Brush()->GetColor();
          auto SameFont = [](TFont* A, TFont* B) {
            return A->GetName() == B->GetName() && A->GetHeight() == B->GetHeight() &&
                   A->GetStyle() == B->GetStyle() && A->GetColor() == B->GetColor();
          };
          bool PaintImages = true;
          TComponentWatch Watch(this);
          bool Default = CustomDrawItem(Node, State, cdPrePaint, PaintImages);
          if (Watch.Gone()) {
            M.Result = CDRF_SKIPDEFAULT;
            break;
          }
          if (!PaintImages) M.Result |= TVCDRF_NOIMAGES;
          if (!Default) {
            M.Result |= CDRF_SKIPDEFAULT;
          } else if (!SameFont(&Before, C->Font()) || BrushBefore != C->Brush()->GetColor()) {
            CD->clrText = TColorRef(C->Font()->GetColor());
            CD->clrTextBk = TColorRef(C->Brush()->GetColor());
            M.Result |= CDRF_NEWFONT;
          }
          if (IsCustomDrawn(dtItem, cdPostPaint)) M.Result |= CDRF_NOTIFYPOSTPAINT;
          break;
        }
        case CDDS_ITEMPOSTPAINT: {
          TTreeNode* Node = reinterpret_cast<TTreeNode*>(CD->nmcd.lItemlParam);
          if (!Node) break;
          bool PaintImages = true;
          CustomDrawItem(Node, CustomDrawStateFromItemState(CD->nmcd.uItemState), cdPostPaint, PaintImages);
          break;
        }
        default: break;
      }
      break;
    }
    default: break;
  }
}

void TCustomTreeView::CMColorChanged(TMessage& M) {
  inherited::Dispatch(M);
  Invalidate();
}

void TCustomTreeView::CMFontChanged(TMessage& M) {
  inherited::Dispatch(M);
  FItemHeight = 0;
  NodesChanged(true);
}

void TCustomTreeView::CMMouseWheel(TCMMouseWheel& M) {
  M.Result = 1;
  if (DoMouseWheel(TShiftState::FromInt(M.ShiftState), M.WheelDelta, TPoint(M.XPos, M.YPos))) return;
  // Rolling forward scrolls up: a delta of 120 at three lines a notch lowers FTopIndex by 3, and
  // -120 raises it by 3. SetTopIndex keeps the result in range.
  SetTopIndex(FTopIndex - M.WheelDelta / WHEEL_DELTA * (Mouse ? Mouse->WheelScrollLines() : 3));
}

// The inherited dispatch comes first, since it fills M.Result with whether the drag is accepted,
// and a node is highlighted only if it is. A drop leaves the highlight in place; DoEndDrag removes
// it.
void TCustomTreeView::CMDrag(TCMDrag& M) {
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
  auto* R = static_cast<TDragRec*>(M.DragRec);
  if (!R) return;
  switch (M.DragMessage) {
    case dmDragMove: {
      TPoint P = ScreenToClient(R->Pos);
      TTreeNode* Node = GetNodeAt(P.X, P.Y);
      if (Node && (Node != FDropTarget || Node == FLastDropTarget)) {
        FLastDropTarget = nullptr;
        if (M.Result != 0)
          SetDropTarget(Node);
        else if (FDropTarget == Node)
          SetDropTarget(nullptr);
      }
      break;
    }
    case dmDragLeave:
      FLastDropTarget = FDropTarget;
      SetDropTarget(nullptr);
      break;
    case dmDragDrop:
      FLastDropTarget = nullptr;
      break;
    default: break;
  }
}

// The drop target is still set while the inherited call runs, and is cleared only afterwards.
void TCustomTreeView::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  TCustomControl::DoEndDrag(Target, X, Y);
  SetDropTarget(nullptr);
  FLastDropTarget = nullptr;
  FDragNode = nullptr;
}

void TCustomTreeView::WndProc(TMessage& M) {
  // The automatic drag mode starts dragging from the tree's own drag
  // detection (TVN_BEGINDRAG), not at the press: the press selects first.
  if (!ComponentState().Contains(csDesigning) && (M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK) &&
      !Dragging() && GetDragMode() == dmAutomatic && GetDragKind() == dkDrag) {
    // This path goes round the inherited WndProc, so the flag that marks the button as held is set
    // here.
    ControlState.Include(csLButtonDown);
    Dispatch(M);
    return;
  }
  TCustomControl::WndProc(M);
}

// ---------------------------------------------------------------------------
// The native layer
// ---------------------------------------------------------------------------
LRESULT TCustomTreeView::Notify(TNMHdr& Hdr) {
  // Goes the way a Windows control's notification does, to the parent window, which reflects it
  // back as CN_NOTIFY. Without a parent or a window, or during destruction, the tree sends
  // CN_NOTIFY to itself, so the events work before the control is shown. The result is the
  // handler's answer.
  Hdr.hwndFrom = HandleAllocated() ? WindowHandle() : 0;
  Hdr.idFrom = UINT_PTR(Hdr.hwndFrom);
  TWinControl* P = Parent();
  if (!FDestroying && P && P->HandleAllocated() && HandleAllocated())
    return SendMessage(P->WindowHandle(), WM_NOTIFY, Hdr.idFrom, LPARAM(&Hdr));
  return Perform(CN_NOTIFY, Hdr.idFrom, LPARAM(&Hdr));
}

// Old and new are separate slots: TVN_DELETEITEM uses the old one, while expanding and dragging
// use the new one. The point is in client coordinates once there is a window, else in screen
// coordinates.
LRESULT TCustomTreeView::NotifyTree(Integer Code, UINT Action, TTreeNode* OldNode, TTreeNode* NewNode) {
  TNMTreeView NM;
  NM.hdr.code = Code;
  NM.action = Action;
  FillItem(NM.itemOld, OldNode);
  FillItem(NM.itemNew, NewNode);
  GetCursorPos(NM.ptDrag);
  if (HandleAllocated()) NM.ptDrag = ScreenToClient(NM.ptDrag);
  return Notify(NM.hdr);
}

// Moves FSelected and is what the other selection methods end in. It asks with TVN_SELCHANGING,
// moves the caret and its bits, expands if wanted, and reports with TVN_SELCHANGED. Choosing the
// current node again succeeds without any notification.
bool TCustomTreeView::RunSelect(TTreeNode* Node, UINT Cause, bool AllowVeto) {
  if (Node == FSelected) return true;
  TTreeNode* Old = FSelected;
  LRESULT R = NotifyTree(TVN_SELCHANGING, Cause, Old, Node);
  // With AllowVeto false the handler is still told, but its refusal is ignored; this serves moves
  // that must happen, such as leaving a deleted or collapsed branch.
  if (R != 0 && AllowVeto) return false;
  TTreeNodes* Items = GetItems();
  if (Node && (Node->FDeleting || Items->GetNode(Node->FItemId) != Node || !Node->FInTree)) return false;
  if (Old && Items->GetNode(Old->FItemId) != Old) Old = nullptr;
  // Read again, because the OnChanging handler may have changed the selection or deleted the old
  // node.
  Old = FSelected;
  FSelected = Node;
  if (!FMultiSelect) {
    if (Old) Old->FState &= ~TVIS_SELECTED;
    if (Node) Node->FState |= TVIS_SELECTED;
  } else if (Node) {
    // The caret is always one of the selected nodes.
    Subselect(Node);
  }
  if (Old) InvalidateNode(Old);
  if (Node) {
    // Opens the new node and closes the one left behind, unless that is an ancestor of the new
    // one. Going from A to its sibling B closes A; going from A to its child leaves A open.
    if (FAutoExpand) {
      if (!Node->FExpanded && (Node->FHasChildren || Node->FCount)) NativeExpand(Node, TVE_EXPAND);
      if (Old && Old != Node && !Node->HasAsParent(Old) && Items->GetNode(Old->FItemId) == Old)
        NativeExpand(Old, TVE_COLLAPSE);
    }
    // The expansions above run handlers that may have selected something else; the view then does
    // not scroll to this node, and the report below names the actual FSelected.
    if (FSelected == Node) {
      Node->MakeVisible();
      InvalidateNode(Node);
    }
  }
  NotifyTree(TVN_SELCHANGED, Cause, Old, FSelected);
  return true;
}

bool TCustomTreeView::NativeSelect(TTreeNode* Node, UINT Cause) {
  if (FMultiSelect && Node && Cause != TVC_UNKNOWN) {
    // A plain click or key in a multi-selection tree selects just the node.
    if (!RunSelect(Node, Cause, true)) return false;
    // Cleared only after RunSelect has succeeded, so a veto leaves the old multi-selection
    // untouched.
    ClearSelection(false);
    Subselect(Node);
    FShiftAnchor = Node;
    return true;
  }
  bool R = RunSelect(Node, Cause, true);
  if (R && FMultiSelect && Node) Subselect(Node);
  // The first node selected becomes the start of a later Shift range. Later programmatic
  // selections do not move it.
  if (R && !FShiftAnchor) FShiftAnchor = Node;
  return R;
}

// Returns true only if the state really changed. OnExpanding or OnCollapsing is asked before and
// may refuse; OnExpanded or OnCollapsed is told after, when the new state and the row list are
// already in place.
bool TCustomTreeView::NativeExpand(TTreeNode* Node, UINT Code) {
  if (!Node || !Node->FInTree || Node->FDeleting) return false;
  TTreeNodes* Items = GetItems();
  UINT Action = Code & 3;
  if (Action == TVE_TOGGLE) Action = Node->FExpanded ? TVE_COLLAPSE : TVE_EXPAND;
  HTREEITEM Id = Node->FItemId;
  if (Action == TVE_EXPAND) {
    // An open node with children has nothing to do. One that is marked open but has no children
    // goes on, so that a handler may fill it.
    if (Node->FExpanded && Node->FCount > 0) return false;
    if (!Node->FHasChildren && Node->FCount == 0) return false;
    if (NotifyTree(TVN_ITEMEXPANDING, TVE_EXPAND, nullptr, Node) != 0) return false;
    // Id was saved before the handler ran, so this comparison does not need to read the node,
    // which may be gone.
    if (Items->GetNode(Id) != Node) return false;
    if (Node->FCount == 0) {
      // Nothing came to show: the button goes.
      Node->FHasChildren = false;
      Node->FExpanded = false;
      Node->Changed(true);
      return false;
    }
    Node->FExpanded = true;
    Node->FExpandedOnce = true;
    Items->Invalidate(true, false);
    NotifyTree(TVN_ITEMEXPANDED, TVE_EXPAND, nullptr, Node);
    return true;
  }
  if (Action == TVE_COLLAPSE) {
    if (!Node->FExpanded) return false;
    if (NotifyTree(TVN_ITEMEXPANDING, TVE_COLLAPSE, nullptr, Node) != 0) return false;
    if (Items->GetNode(Id) != Node) return false;
    Node->FExpanded = false;
    Items->Invalidate(true, false);
    // A caret inside the closing branch would be hidden, so it moves up to the closed node,
    // without a veto.
    if (FSelected && FSelected->HasAsParent(Node)) RunSelect(Node, TVC_UNKNOWN, false);
    if (FMultiSelect) {
      // Works on a copy, because SetSelected(false) erases from FSelections during the loop.
      for (TTreeNode* N : std::vector<TTreeNode*>(FSelections))
        if (N != FSelected && N->HasAsParent(Node)) N->SetSelected(false);
    }
    if (Code & TVE_COLLAPSERESET) {
      Items->BeginUpdate();
      while (Node->FLastChild) delete Node->FLastChild;
      Items->EndUpdate();
      // Set after the deletions, because the destructor of the last child clears the flag. The
      // button remains, so the next expand asks OnExpanding to fill the branch again.
      Node->FHasChildren = true;
      Node->FExpandedOnce = false;
    }
    NotifyTree(TVN_ITEMEXPANDED, TVE_COLLAPSE, nullptr, Node);
    return true;
  }
  return false;
}

bool TCustomTreeView::HasFocusNow() {
  // The label editor is part of the tree for this purpose; otherwise the selection would be drawn
  // as unfocused as soon as an edit starts.
  return HandleAllocated() && (GetFocus() == WindowHandle() ||
                               (FEditor && FEditor->HandleAllocated() && GetFocus() == FEditor->WindowHandle()));
}

bool TCustomTreeView::IsEditing() const { return FEditNode != nullptr && FEditor != nullptr; }

TCustomEdit* TCustomTreeView::GetEditControl() const { return IsEditing() ? FEditor.get() : nullptr; }

// Opens the editor over the label. Another edit under way is finished first and its text kept, and
// the node must become the selected one, so a veto by OnChanging or OnEditing stops the edit. The
// editor is made once and used again.
bool TCustomTreeView::NativeEditLabel(TTreeNode* Node) {
  if (!Node || FReadOnly || FDestroying || !Node->FInTree) return false;
  if (FEditNode == Node) return true;
  if (FEditNode) NativeEndEdit(false);
  if (HandleAllocated()) KillTimer(WindowHandle(), EditTimerId);
  if (FSelected != Node && !NativeSelect(Node, TVC_UNKNOWN)) return false;
  Node->MakeVisible();
  TTVDispInfo DI;
  DI.hdr.code = TVN_BEGINLABELEDIT;
  FillItem(DI.item, Node);
  DI.item.mask |= TVIF_TEXT;
  std::string Text = Node->FText;
  DI.item.pszText = Text.data();
  if (Notify(DI.hdr) != 0) return false;
  if (GetItems()->GetNode(Node->FItemId) != Node) return false;
  if (!FEditor) FEditor = std::make_unique<TTreeEditor>(this);
  FEditNode = Node;
  TRect R = Node->DisplayRect(true);
  // Leaves 24 pixels to type in, at least 40 in all, but stops at the right edge of the window. A
  // label 60 wide at Left 30 in a client width of 100 asks for 84 and gets 70. Near the edge 20
  // pixels remain.
  Integer W = std::max<Integer>(R.Width() + 24, 40);
  W = std::min<Integer>(W, std::max<Integer>(ClientWidth() - R.Left, 20));
  FEditor->SetFont(GetFont());
  FEditor->SetBounds(R.Left - 1, R.Top - 1, W, R.Height() + 2);
  FEditor->SetText(Node->FText);
  FEditor->SetVisible(true);
  FEditor->SetParent(this);
  FEditor->SelectAll();
  if (HandleAllocated() && IsShowing() && FEditor->CanFocus()) FEditor->SetFocus();
  return true;
}

// Ends the edit and lets Edit store the text or report the cancel. FInEndEdit stops a second run
// when the handlers or the focus change below make the editor ask for the end again. The text is
// read first, while the editor surely exists.
void TCustomTreeView::NativeEndEdit(bool Cancel) {
  if (!FEditNode || !FEditor || FInEndEdit) return;
  FInEndEdit = true;
  TTreeNode* Node = FEditNode;
  std::string Text = FEditor->GetText();
  bool HadFocus = FEditor->HandleAllocated() && GetFocus() == FEditor->WindowHandle();
  TTVDispInfo DI;
  DI.hdr.code = TVN_ENDLABELEDIT;
  FillItem(DI.item, Node);
  DI.item.mask |= TVIF_TEXT;
  DI.item.pszText = Cancel ? nullptr : Text.data();
  DI.item.cchTextMax = Integer(Text.size());
  // OnEdited or OnCancelEdit may free the tree (closing its form), and its
  // editor with it: the edit then ends there.
  TComponentWatch Watch(this);
  try {
    if (!FDestroying) Notify(DI.hdr);
  } catch (...) {
    // If the tree is gone, none of its members may be touched. Otherwise the edit is closed before
    // the exception goes on, or the tree would stay stuck in editing.
    if (Watch.Gone()) throw;
    FEditNode = nullptr;
    FEditor->SetVisible(false);
    FInEndEdit = false;
    throw;
  }
  if (Watch.Gone()) return;
  // Cleared before the focus goes back to the tree, so the editor's focus-loss callback finds the
  // edit already over.
  FEditNode = nullptr;
  // The editor is kept for the next edit: hiding it is safe even from inside
  // its own key handling.
  if (HadFocus && !FDestroying && CanFocus()) SetFocus();
  FEditor->SetVisible(false);
  FInEndEdit = false;
  Invalidate();
}

// ---- geometry ------------------------------------------------------------

Integer TCustomTreeView::ItemHeight() {
  // Zero means not measured. The height is the text height plus 3 or the tallest image, at least
  // 16, and made even: text of 13 gives 16, and images of 17 give 18. Measuring on a small bitmap
  // works without a window.
  if (FItemHeight <= 0) {
    TBitmap B(1, 1);
    B.Canvas()->SetFont(GetFont());
    Integer H = B.Canvas()->TextHeight("Wg") + 3;
    if (FImages) H = std::max(H, FImages->GetHeight());
    if (FStateImages) H = std::max(H, FStateImages->GetHeight());
    H = std::max(H, 16);
    if (H & 1) ++H;
    FItemHeight = H;
  }
  return FItemHeight;
}

Integer TCustomTreeView::VisibleCount() {
  // Counts whole rows only, and at least one, so that paging still moves in a very low window.
  return std::max<Integer>(1, ClientHeight() / ItemHeight());
}

// The 4 extra pixels are the margins: PaintRow starts the text 2 pixels inside the label. Bold is
// measured as bold, or the label would be too narrow.
Integer TCustomTreeView::LabelWidth(TTreeNode* Node) {
  if (!FMeasure) FMeasure = std::make_unique<TBitmap>(1, 1);
  TCanvas* C = FMeasure->Canvas();
  C->SetFont(GetFont());
  if (Node->GetBold()) C->Font()->SetStyle(C->Font()->GetStyle() + TFontStyles{fsBold});
  return C->TextWidth(Node->FText) + 4;
}

// Works out where the parts of a row lie, for painting, hit tests and the editor alike. With
// Indent 19, a root column, 16-pixel rows and images, level 1 at row 3 and top index 1: Top is 32,
// L.Indent 38, the button 24 to 33 across and 36 to 45 down, the icon 39 to 55, and the label
// starts at 56.
TCustomTreeView::TRowLayout TCustomTreeView::LayoutRow(TTreeNode* Node, Integer Row) {
  TRowLayout L;
  Integer IH = ItemHeight();
  Integer Top = (Row - FTopIndex) * IH;
  L.Row = TRect(0, Top, std::max<Integer>(ClientWidth(), 0), Top + IH);
  Integer Level = Node->GetLevel();
  bool RootCol = FShowRoot && (FShowLines || FShowButtons);
  Integer Cols = Level + (RootCol ? 1 : 0);
  L.Indent = Cols * FIndent;
  L.HasButton = FShowButtons && Node->FHasChildren && (Level > 0 || FShowRoot);
  if (Cols > 0) {
    Integer CX = L.Indent - FIndent / 2 - 1, CY = Top + IH / 2;
    L.Button = TRect(CX - 4, CY - 4, CX + 5, CY + 5);
  }
  Integer X = L.Indent + 1;
  if (FStateImages && Node->FStateIndex > 0) {
    Integer W = FStateImages->GetWidth(), H = FStateImages->GetHeight();
    L.State = Bounds(X, Top + (IH - H) / 2, W, H);
    X += W;
  } else {
    // A missing image gets a rectangle of no width at the current X; the hit test relies on
    // Width() to pass over it.
    L.State = TRect(X, Top, X, Top);
  }
  if (FImages) {
    Integer W = FImages->GetWidth(), H = FImages->GetHeight();
    L.Icon = Bounds(X, Top + (IH - H) / 2, W, H);
    X += W + 1;
  } else {
    L.Icon = TRect(X, Top, X, Top);
  }
  L.Label = TRect(X, Top, X + LabelWidth(Node), Top + IH);
  return L;
}

// Outside the client area the directions add up, so above and to the left can both be set, and no
// node is given. Inside, the parts are tested from left to right, and each test counts on the
// earlier ones having failed.
UINT TCustomTreeView::NativeHitTest(const TPoint& P, TTreeNode** Node) {
  if (Node) *Node = nullptr;
  UINT F = 0;
  Integer W = ClientWidth(), H = ClientHeight();
  if (P.Y < 0) F |= TVHT_ABOVE;
  if (P.Y >= H) F |= TVHT_BELOW;
  if (P.X < 0) F |= TVHT_TOLEFT;
  if (P.X >= W) F |= TVHT_TORIGHT;
  if (F) return F;
  const auto& R = GetItems()->Rows();
  Integer Row = FTopIndex + P.Y / ItemHeight();
  if (Row < 0 || Row >= Integer(R.size())) return TVHT_NOWHERE;
  TTreeNode* N = R[size_t(Row)];
  if (Node) *Node = N;
  TRowLayout L = LayoutRow(N, Row);
  if (P.X < L.Indent) {
    // The button answers in the whole last indent column, not just in its drawn box: with L.Indent
    // 38 and FIndent 19, from X 19 to 37.
    if (L.HasButton && P.X >= L.Indent - FIndent) return TVHT_ONITEMBUTTON;
    return TVHT_ONITEMINDENT;
  }
  if (L.State.Width() > 0 && P.X < L.State.Right) return TVHT_ONITEMSTATEICON;
  // The extra pixel is the gap that LayoutRow leaves between icon and label.
  if (L.Icon.Width() > 0 && P.X < L.Icon.Right + 1) return TVHT_ONITEMICON;
  if (P.X < L.Label.Right) return TVHT_ONITEMLABEL;
  return TVHT_ONITEMRIGHT;
}

THitTests TCustomTreeView::GetHitTestInfoAt(Integer X, Integer Y) {
  TTVHitTestInfo HT;
  HT.pt = TPoint(X, Y);
  Perform(TVM_HITTEST, 0, LPARAM(&HT));
  UINT F = HT.flags;
  THitTests R;
  if (F & TVHT_ABOVE) R.Include(htAbove);
  if (F & TVHT_BELOW) R.Include(htBelow);
  if (F & TVHT_NOWHERE) R.Include(htNowhere);
  // TVHT_ONITEM is a mask of the icon, label and state icon bits. NativeHitTest returns one part
  // at a time, so a point on a label gives htOnItem and htOnLabel.
  if ((F & TVHT_ONITEM) == TVHT_ONITEM) {
    R.Include(htOnItem);
  } else {
    if (F & TVHT_ONITEM) R.Include(htOnItem);
    if (F & TVHT_ONITEMICON) R.Include(htOnIcon);
    if (F & TVHT_ONITEMLABEL) R.Include(htOnLabel);
    if (F & TVHT_ONITEMSTATEICON) R.Include(htOnStateIcon);
  }
  if (F & TVHT_ONITEMBUTTON) R.Include(htOnButton);
  if (F & TVHT_ONITEMINDENT) R.Include(htOnIndent);
  if (F & TVHT_ONITEMRIGHT) R.Include(htOnRight);
  if (F & TVHT_TOLEFT) R.Include(htToLeft);
  if (F & TVHT_TORIGHT) R.Include(htToRight);
  return R;
}

TTreeNode* TCustomTreeView::GetNodeAt(Integer X, Integer Y) {
  TTVHitTestInfo HT;
  HT.pt = TPoint(X, Y);
  Perform(TVM_HITTEST, 0, LPARAM(&HT));
  // Indent, button and the space to the right of the label count as well, so any point on a row
  // finds its node; below the last row the result is null.
  if (!(HT.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT))) return nullptr;
  return GetItems()->GetNode(HT.hItem);
}

void TCustomTreeView::FullExpand() {
  TTreeNodes* Items = GetItems();
  // One refresh for the whole tree. The roots are listed first because the expand handlers may
  // change the sibling links.
  Items->BeginUpdate();
  std::vector<TTreeNode*> Roots;
  for (TTreeNode* N = Items->FFirst; N; N = N->FNext) Roots.push_back(N);
  for (TTreeNode* N : Roots)
    if (Items->GetNode(N->FItemId) == N) N->Expand(true);
  Items->EndUpdate();
}

void TCustomTreeView::FullCollapse() {
  TTreeNodes* Items = GetItems();
  Items->BeginUpdate();
  std::vector<TTreeNode*> Roots;
  for (TTreeNode* N = Items->FFirst; N; N = N->FNext) Roots.push_back(N);
  for (TTreeNode* N : Roots)
    if (Items->GetNode(N->FItemId) == N) N->Collapse(true);
  Items->EndUpdate();
}

// ---- scrolling -----------------------------------------------------------

void TCustomTreeView::NodesChanged(bool Structure) {
  // While an update is open nothing happens; EndUpdate calls this again when the count has reached
  // zero.
  if (FTreeNodes && FTreeNodes->FUpdateCount > 0) return;
  if (Structure) UpdateScrollRange();
  Invalidate();
}

void TCustomTreeView::UpdateScrollRange() {
  // Keeps FTopIndex where the last page is still full: 50 rows with 10 to a page allow 0 to 40, so
  // a top of 45 becomes 40. This is done even without a window; only the scroll bar needs one.
  if (!FTreeNodes) return;
  Integer Rows = Integer(FTreeNodes->Rows().size());
  Integer Page = VisibleCount();
  Integer MaxTop = std::max<Integer>(0, Rows - Page);
  if (FTopIndex > MaxTop) FTopIndex = MaxTop;
  if (FTopIndex < 0) FTopIndex = 0;
  if (!HandleAllocated()) return;
  TScrollInfo SI;
  SI.fMask = SIF_ALL;
  SI.nMin = 0;
  // The last row, not the row count: a scroll bar lets its position go to nMax - nPage + 1, here
  // 49 - 10 + 1 = 40, which matches MaxTop.
  SI.nMax = std::max<Integer>(0, Rows - 1);
  SI.nPage = UINT(Page);
  SI.nPos = FTopIndex;
  SetScrollInfo(WindowHandle(), SB_VERT, SI, true);
  // Showing or hiding the bar changes the client height.
  Integer Page2 = VisibleCount();
  if (Page2 != Page) {
    MaxTop = std::max<Integer>(0, Rows - Page2);
    if (FTopIndex > MaxTop) FTopIndex = MaxTop;
    SI.nPage = UINT(Page2);
    SI.nPos = FTopIndex;
    SetScrollInfo(WindowHandle(), SB_VERT, SI, true);
  }
}

// Limits V itself, so callers may pass numbers that are too small or too large; SB_BOTTOM simply
// passes the row count. An open label editor moves along with its node.
void TCustomTreeView::SetTopIndex(Integer V) {
  Integer Rows = Integer(GetItems()->Rows().size());
  V = std::clamp<Integer>(V, 0, std::max<Integer>(0, Rows - VisibleCount()));
  if (V == FTopIndex) return;
  FTopIndex = V;
  if (HandleAllocated()) SetScrollPos(WindowHandle(), SB_VERT, V, true);
  if (FEditNode && FEditor) {
    TRect R = FEditNode->DisplayRect(true);
    FEditor->SetTop(R.Top - 1);
  }
  Invalidate();
}

// Scrolls as little as possible. With top index 10 and 5 rows to a page, rows 10 to 14 need
// nothing, row 8 becomes the top, and row 17 gives a top of 13.
void TCustomTreeView::EnsureRowVisible(Integer Row) {
  if (Row < 0) return;
  Integer Page = VisibleCount();
  if (Row < FTopIndex)
    SetTopIndex(Row);
  else if (Row >= FTopIndex + Page)
    SetTopIndex(Row - Page + 1);
}

void TCustomTreeView::NativeScroll(Integer Code, Integer Pos) {
  Integer Page = VisibleCount();
  switch (Code) {
    case SB_LINEUP: SetTopIndex(FTopIndex - 1); break;
    case SB_LINEDOWN: SetTopIndex(FTopIndex + 1); break;
    case SB_PAGEUP: SetTopIndex(FTopIndex - Page); break;
    case SB_PAGEDOWN: SetTopIndex(FTopIndex + Page); break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: SetTopIndex(Pos); break;
    case SB_TOP: SetTopIndex(0); break;
    case SB_BOTTOM: SetTopIndex(Integer(GetItems()->Rows().size())); break;
    default: break;
  }
}

void TCustomTreeView::Resize() {
  // OnResize may free the tree (closing its form).
  TComponentWatch Watch(this);
  TCustomControl::Resize();
  if (Watch.Gone()) return;
  UpdateScrollRange();
}

void TCustomTreeView::InvalidateNode(TTreeNode* Node) {
  if (!Node || !HandleAllocated() || (FTreeNodes && FTreeNodes->FUpdateCount > 0)) return;
  if (!Node->GetIsVisible()) return;
  // Brings FRow up to date before it is used. The full width is repainted, since lines, images and
  // a row selection reach beyond the label.
  GetItems()->Rows();
  Integer IH = ItemHeight();
  TRect R(0, (Node->FRow - FTopIndex) * IH, ClientWidth(), (Node->FRow - FTopIndex + 1) * IH);
  InvalidateRect(WindowHandle(), &R, false);
}

// Called while the node still exists, because the cancel notification describes the node being
// edited. Deleting an ancestor ends the edit too.
void TCustomTreeView::NodeDeleting(TTreeNode* Node) {
  if (FEditNode && (FEditNode == Node || FEditNode->HasAsParent(Node))) NativeEndEdit(true);
}

// Forgets the node wherever the view may hold it. A new field that points to a node needs its line
// here, or it would keep pointing at freed memory.
void TCustomTreeView::NodeRemoved(TTreeNode* Node) {
  if (FSelected == Node) FSelected = nullptr;
  if (FDropTarget == Node) FDropTarget = nullptr;
  if (FLastDropTarget == Node) FLastDropTarget = nullptr;
  if (FHot == Node) FHot = nullptr;
  if (FPressNode == Node) FPressNode = nullptr;
  if (FDragNode == Node) FDragNode = nullptr;
  if (FShiftAnchor == Node) FShiftAnchor = nullptr;
  if (FEditCandidate == Node) FEditCandidate = nullptr;
  if (FEditNode == Node) FEditNode = nullptr;
  FSelections.erase(std::remove(FSelections.begin(), FSelections.end(), Node), FSelections.end());
}

// ---- painting ------------------------------------------------------------

void TCustomTreeView::PaintLines(TTreeNode* Node, const TRowLayout& L) {
  if (!FShowLines) return;
  TCanvas* C = Canvas();
  TColor LineColor = clGrayText;
  Integer Top = L.Row.Top, Bottom = L.Row.Bottom, Mid = Top + (Bottom - Top) / 2;
  Integer Level = Node->GetLevel();
  bool RootCol = FShowRoot;
  // Paints every second pixel, chosen by the sum of the coordinates, so lines drawn in pieces, row
  // by row, continue the same pattern. The end coordinate is not painted.
  auto Dotted = [&](Integer X1, Integer Y1, Integer X2, Integer Y2) {
    if (X1 == X2) {
      for (Integer Y = Y1; Y < Y2; ++Y)
        if (((X1 + Y) & 1) == 0) C->SetPixel(X1, Y, LineColor);
    } else {
      for (Integer X = X1; X < X2; ++X)
        if (((X + Y1) & 1) == 0) C->SetPixel(X, Y1, LineColor);
    }
  };
  // Column of the node itself.
  if (Level > 0 || RootCol) {
    Integer CX = L.Indent - FIndent / 2 - 1;
    // The upper half of the line is missing only for the first root, which has nothing above it.
    // The lower half is drawn only if a sibling follows.
    bool TopPart = Node->FParent || Node->FPrev;
    Dotted(CX, TopPart ? Top : Mid, CX, Node->FNext ? Bottom : Mid + 1);
    Dotted(CX, Mid, L.Indent, Mid);
  }
  // Columns of the ancestors that have siblings below.
  Integer Col = L.Indent / std::max<Integer>(FIndent, 1) - 1;
  for (TTreeNode* A = Node->FParent; A; A = A->FParent) {
    --Col;
    if (Col < 0) break;
    if (A->FNext) {
      Integer CX = (Col + 1) * FIndent - FIndent / 2 - 1;
      Dotted(CX, Top, CX, Bottom);
    }
  }
}

void TCustomTreeView::PaintRow(TTreeNode* Node, Integer Row, bool NotifyItem, bool NotifyPost) {
  // Paints in layers: custom-draw notification, lines, button, images, label, focus rectangle. The
  // handlers called on the way may delete the node or the tree, so after these calls the row is
  // given up if either is gone.
  TCanvas* C = Canvas();
  TRowLayout L = LayoutRow(Node, Row);
  bool Focus = HasFocusNow();
  bool IsSel = Node->GetSelected() && Node != FEditNode;
  bool ShowSel = IsSel && (Focus || !FHideSelection);
  bool Drop = FDropTarget == Node;
  bool Hot = FHotTrack && FHot == Node;
  UINT ItemState = 0;
  if (IsSel) ItemState |= CDIS_SELECTED;
  if (Node == FSelected && Focus) ItemState |= CDIS_FOCUS;
  if (Hot) ItemState |= CDIS_HOT;
  if (!GetEnabled()) ItemState |= CDIS_DISABLED;
  TColor TextColor = GetFont()->GetColor(), TextBk = GetColor();
  if (!GetEnabled()) TextColor = clGrayText;
  // A drop target is shown in highlight colours even without the focus. A selection gets them only
  // with the focus; without it, it is drawn on the button face colour, or not at all when
  // HideSelection is on.
  if (Drop || (ShowSel && Focus)) {
    TextColor = clHighlightText;
    TextBk = clHighlight;
  } else if (ShowSel) {
    TextColor = GetFont()->GetColor();
    TextBk = clBtnFace;
  } else if (Hot) {
    TextColor = clHotLight;
  }
  C->SetFont(GetFont());
  if (Node->GetBold()) C->Font()->SetStyle(C->Font()->GetStyle() + TFontStyles{fsBold});
  bool PaintImages = true, NewFont = false;
  TNMTVCustomDraw CD;
  if (NotifyItem) {
    CD.nmcd.hdr.code = NM_CUSTOMDRAW;
    CD.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    CD.nmcd.hdc = C->GetHandle();
    CD.nmcd.rc = L.Row;
    CD.nmcd.dwItemSpec = reinterpret_cast<uintptr_t>(Node->FItemId);
    CD.nmcd.uItemState = ItemState;
    CD.nmcd.lItemlParam = LPARAM(Node);
    CD.clrText = TColorRef(TextColor);
    CD.clrTextBk = TColorRef(TextBk);
    CD.iLevel = Node->GetLevel();
    TComponentWatch Watch(this);
    LRESULT R = Notify(CD.nmcd.hdr);
    if (Watch.Gone()) return;
    if (GetItems()->GetNode(Node->FItemId) != Node) return;
    if (R & CDRF_SKIPDEFAULT) return;
    if (R & TVCDRF_NOIMAGES) PaintImages = false;
    if (R & CDRF_NEWFONT) {
      // The handler's font is still on the canvas, so the reset further down is skipped, and the
      // label width is measured again with it.
      NewFont = true;
      TextColor = TColor(CD.clrText);
      TextBk = TColor(CD.clrTextBk);
    }
    NotifyPost = NotifyPost || (R & CDRF_NOTIFYPOSTPAINT);
    // The layout follows a font the handler chose.
    if (NewFont) {
      L = LayoutRow(Node, Row);
      L.Label.Right = L.Label.Left + C->TextWidth(Node->FText) + 4;
    }
  }
  if (!NewFont) {
    C->SetFont(GetFont());
    if (Node->GetBold()) C->Font()->SetStyle(C->Font()->GetStyle() + TFontStyles{fsBold});
  }
  PaintLines(Node, L);
  if (L.HasButton) {
    TRect B = L.Button;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(GetColor());
    C->FillRect(B);
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(B);
    Integer CX = (B.Left + B.Right) / 2, CY = (B.Top + B.Bottom) / 2;
    C->Pen()->SetColor(clWindowText);
    C->Pen()->SetWidth(1);
    C->Pen()->SetStyle(psSolid);
    C->MoveTo(B.Left + 2, CY);
    C->LineTo(B.Right - 2, CY);
    // The horizontal stroke alone is a minus; the vertical one makes it a plus, for a node that is
    // closed or has no children to show yet.
    if (!Node->FExpanded || Node->FCount == 0) {
      C->MoveTo(CX, B.Top + 2);
      C->LineTo(CX, B.Bottom - 2);
    }
  }
  if (PaintImages) {
    if (FStateImages && Node->FStateIndex > 0)
      FStateImages->Draw(C, L.State.Left, L.State.Top, Node->FStateIndex, GetEnabled());
    if (FImages) {
      TTVDispInfo DI;
      DI.hdr.code = TVN_GETDISPINFO;
      FillItem(DI.item, Node);
      DI.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      // The current indexes are sent along, so they stand if no handler changes them. Selected
      // nodes use the second one, and a negative index draws nothing.
      DI.item.iImage = Node->FImageIndex;
      DI.item.iSelectedImage = Node->FSelectedIndex;
      TComponentWatch Watch(this);
      Notify(DI.hdr);
      if (Watch.Gone()) return;
      if (GetItems()->GetNode(Node->FItemId) != Node) return;
      Integer Img = IsSel ? DI.item.iSelectedImage : DI.item.iImage;
      if (Img >= 0) {
        if (Node->GetCut() || Drop)
          FImages->Draw(C, L.Icon.Left, L.Icon.Top, Img, Drop ? dsSelected : dsFocus, itImage, GetEnabled());
        else
          FImages->Draw(C, L.Icon.Left, L.Icon.Top, Img, GetEnabled());
      }
      if (Node->FOverlayIndex >= 0) FImages->Draw(C, L.Icon.Left, L.Icon.Top, Node->FOverlayIndex, GetEnabled());
    }
  }
  TRect Label = L.Label;
  if (FRowSelect) Label = TRect(L.Indent, L.Row.Top, L.Row.Right, L.Row.Bottom);
  C->Brush()->SetStyle(bsSolid);
  // Paint has already filled the window with the tree's colour, so the label is filled only when
  // its background differs or a handler chose the look.
  if (TextBk != GetColor() || NewFont) {
    C->Brush()->SetColor(TextBk);
    C->FillRect(Label);
  }
  // A clear brush keeps the text from painting a box of its own over the background.
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetColor(TextColor);
  Integer TH = C->TextHeight("Wg");
  C->TextOut(L.Label.Left + 2, L.Row.Top + (L.Row.Height() - TH) / 2, Node->FText);
  C->Brush()->SetStyle(bsSolid);
  if (Node == FSelected && Focus && Node != FEditNode) {
    C->Brush()->SetColor(GetColor());
    C->Font()->SetColor(clWindowText);
    C->DrawFocusRect(Label);
  }
  if (NotifyPost) {
    CD.nmcd.hdr.code = NM_CUSTOMDRAW;
    CD.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    CD.nmcd.hdc = C->GetHandle();
    CD.nmcd.rc = L.Row;
    CD.nmcd.dwItemSpec = reinterpret_cast<uintptr_t>(Node->FItemId);
    CD.nmcd.uItemState = ItemState;
    CD.nmcd.lItemlParam = LPARAM(Node);
    Notify(CD.nmcd.hdr);
  }
}

void TCustomTreeView::Paint() {
  // Fills the background, offers the whole drawing to the handlers, then paints from the top row
  // down. The answer to the first notification decides whether the rows and the end are announced
  // as well.
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  TNMTVCustomDraw CD;
  CD.nmcd.hdr.code = NM_CUSTOMDRAW;
  CD.nmcd.dwDrawStage = CDDS_PREPAINT;
  CD.nmcd.hdc = C->GetHandle();
  CD.nmcd.rc = R;
  C->SetFont(GetFont());
  // The drawing handlers may free the tree (closing its form): painting then
  // stops where it is.
  TComponentWatch Watch(this);
  LRESULT Pre = Notify(CD.nmcd.hdr);
  if (Watch.Gone() || (Pre & CDRF_SKIPDEFAULT)) return;
  bool NotifyItems = (Pre & CDRF_NOTIFYITEMDRAW) != 0;
  bool NotifyPost = (Pre & CDRF_NOTIFYPOSTPAINT) != 0;
  // A copy, not a reference: a drawing handler may change the tree, and Rows would then rebuild
  // the vector under the loop.
  const std::vector<TTreeNode*> Rows = GetItems()->Rows();
  Integer IH = ItemHeight();
  for (Integer Row = FTopIndex; Row < Integer(Rows.size()); ++Row) {
    // Goes on until a row starts below the window, so a row that is partly visible is painted too:
    // 16-pixel rows in a height of 100 give seven, the last one from 96.
    if ((Row - FTopIndex) * IH >= R.Bottom) break;
    TTreeNode* N = Rows[size_t(Row)];
    if (GetItems()->GetNode(N->FItemId) != N) break;
    PaintRow(N, Row, NotifyItems, false);
    if (Watch.Gone()) return;
  }
  if (NotifyPost) {
    CD.nmcd.dwDrawStage = CDDS_POSTPAINT;
    CD.nmcd.hdc = C->GetHandle();
    Notify(CD.nmcd.hdr);
  }
}

// ---- input ---------------------------------------------------------------

void TCustomTreeView::NativeKeyDown(Word Key, TShiftState Shift) {
  TTVKeyDown KD;
  KD.hdr.code = TVN_KEYDOWN;
  KD.wVKey = Key;
  Notify(KD.hdr);
  if (IsEditing()) return;
  FSearch.clear();
  // The numeric-pad commands also produce characters: those are not typing.
  FEatChar = Key == VK_ADD || Key == VK_SUBTRACT || Key == VK_MULTIPLY;
  const auto& Rows = GetItems()->Rows();
  if (Rows.empty()) return;
  // A caret hidden in a collapsed branch counts as none; Row is then -1, and Up or Down goes to
  // the first row.
  TTreeNode* Cur = FSelected && FSelected->GetIsVisible() ? FSelected : nullptr;
  Integer Row = Cur ? Cur->FRow : -1;
  Integer Last = Integer(Rows.size()) - 1;
  // One row less than fits, so one row stays in sight as a bearing: with 10 visible rows Page Down
  // moves by 9.
  Integer Page = std::max<Integer>(1, VisibleCount() - 1);
  TTreeNode* Target = nullptr;
  bool Ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_UP:
      // With Ctrl the movement keys scroll the view and leave the selection where it is.
      if (Ctrl) return NativeScroll(SB_LINEUP, 0);
      Target = Row < 0 ? Rows[0] : Rows[size_t(std::max<Integer>(Row - 1, 0))];
      break;
    case VK_DOWN:
      if (Ctrl) return NativeScroll(SB_LINEDOWN, 0);
      Target = Row < 0 ? Rows[0] : Rows[size_t(std::min(Row + 1, Last))];
      break;
    case VK_HOME:
      if (Ctrl) return NativeScroll(SB_TOP, 0);
      Target = Rows[0];
      break;
    case VK_END:
      if (Ctrl) return NativeScroll(SB_BOTTOM, 0);
      Target = Rows[size_t(Last)];
      break;
    case VK_PRIOR:
      if (Ctrl) return NativeScroll(SB_PAGEUP, 0);
      Target = Rows[size_t(std::max<Integer>(Row < 0 ? 0 : Row - Page, 0))];
      break;
    case VK_NEXT:
      if (Ctrl) return NativeScroll(SB_PAGEDOWN, 0);
      Target = Rows[size_t(std::min<Integer>(Row < 0 ? 0 : Row + Page, Last))];
      break;
    case VK_LEFT:
      if (!Cur) return;
      // Left closes an open node first and goes to the parent only from a closed one; Right
      // mirrors this by opening first and then entering. On a closed root the parent is null, so
      // nothing happens.
      if (Cur->FExpanded && Cur->FCount > 0) {
        NativeExpand(Cur, TVE_COLLAPSE);
        return;
      }
      Target = Cur->FParent;
      break;
    case VK_BACK:
      if (!Cur) return;
      Target = Cur->FParent;
      break;
    case VK_RIGHT:
      if (!Cur) return;
      if (!Cur->FExpanded || Cur->FCount == 0) {
        if (Cur->FHasChildren) NativeExpand(Cur, TVE_EXPAND);
        return;
      }
      Target = Cur->FFirstChild;
      break;
    case VK_ADD:
      if (Cur) NativeExpand(Cur, TVE_EXPAND);
      return;
    case VK_SUBTRACT:
      if (Cur) NativeExpand(Cur, TVE_COLLAPSE);
      return;
    case VK_MULTIPLY:
      if (Cur) {
        // The whole branch opens with a single refresh at the end.
        GetItems()->BeginUpdate();
        Cur->Expand(true);
        GetItems()->EndUpdate();
      }
      return;
    case VK_F2:
      if (Cur) NativeEditLabel(Cur);
      return;
    case VK_SPACE:
      // Index 2 turns into 1 and any other value into 2, so a node whose state was never set
      // becomes 2 at the first press. A click on the state icon does the same.
      if (FCheckBoxes && Cur) Cur->SetStateIndex(Cur->FStateIndex == 2 ? 1 : 2);
      return;
    case VK_RETURN: {
      TNMHdr H;
      H.code = NM_RETURN;
      Notify(H);
      return;
    }
    default: return;
  }
  if (!Target) return;
  if (FMultiSelect && Shift.Contains(ssShift) && FMultiSelectStyle.Contains(msShiftSelect))
    Select(Target, TShiftState{ssShift});
  else
    NativeSelect(Target, TVC_BYKEYBOARD);
}

void TCustomTreeView::NativeChar(Char Key) {
  bool Eat = FEatChar;
  FEatChar = false;
  // Control characters such as Enter and Escape arrive here as well and are not text to look for.
  if (Byte(Key) < 32 || IsEditing() || Eat) return;
  const auto& Rows = GetItems()->Rows();
  if (Rows.empty()) return;
  DWORD Now = GetTickCount();
  if (FSearch.empty() || Now - FSearchTick > 1000) FSearch.clear();
  FSearchTick = Now;
  FSearch += Key;
  String Want = LowerUtf8(FSearch);
  Integer N = Integer(Rows.size());
  Integer Start = FSelected && FSelected->GetIsVisible() ? FSelected->FRow : -1;
  // A longer search string may stay on the current node; one letter moves on.
  Integer From = FSearch.size() > 1 && Start >= 0 ? Start : Start + 1;
  // Looks at all rows once, wrapping at the end. With 5 rows and the caret on row 4, From is 5 and
  // the order is 0, 1, 2, 3, 4, so the current row comes last.
  for (Integer K = 0; K < N; ++K) {
    TTreeNode* Node = Rows[size_t((From + K + N) % N)];
    if (LowerUtf8(Node->FText).compare(0, Want.size(), Want) == 0) {
      NativeSelect(Node, TVC_BYKEYBOARD);
      return;
    }
  }
  FSearch.clear();
}

void TCustomTreeView::NativeMouseDown(UINT Msg, Integer X, Integer Y, TShiftState Shift) {
  if (Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONDBLCLK) {
    // Taken before SetFocus below: a click that merely brings the focus to the tree must not count
    // as a click on an already selected label.
    bool HadFocus = HasFocusNow();
    if (IsEditing()) NativeEndEdit(false);
    if (CanFocus() && !Focused()) SetFocus();
    if (HandleAllocated()) KillTimer(WindowHandle(), EditTimerId);
    TTreeNode* Node = nullptr;
    UINT F = NativeHitTest(TPoint(X, Y), &Node);
    FEditOnUp = false;
    FPressed = false;
    FDragBegun = false;
    if (!Node) return;
    if (F & TVHT_ONITEMBUTTON) {
      NativeExpand(Node, TVE_TOGGLE);
      return;
    }
    // With RowSelect the indent and the space to the right belong to the item too; the button has
    // already been dealt with above.
    bool OnItem = (F & TVHT_ONITEM) != 0 || (FRowSelect && (F & (TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT)));
    if (!OnItem) return;
    if (Msg == WM_LBUTTONDBLCLK) {
      TNMHdr H;
      H.code = NM_DBLCLK;
      // A handler that answers NM_DBLCLK with a value other than 0 keeps the node from toggling.
      if (Notify(H) == 0 && GetItems()->GetNode(Node->FItemId) == Node && (F & TVHT_ONITEM))
        NativeExpand(Node, TVE_TOGGLE);
      return;
    }
    if ((F & TVHT_ONITEMSTATEICON) && FCheckBoxes) Node->SetStateIndex(Node->FStateIndex == 2 ? 1 : 2);
    bool WasSelected = Node == FSelected && HadFocus;
    if (FMultiSelect && (Shift.Contains(ssCtrl) || Shift.Contains(ssShift)))
      Select(Node, Shift);
    else if (!NativeSelect(Node, TVC_BYMOUSE))
      return;
    FPressNode = Node;
    FPressPos = TPoint(X, Y);
    FPressed = true;
    // Remembered for the button's release: only a click on the label of a node that was already
    // selected and focused may start an edit.
    FEditOnUp = WasSelected && (F & TVHT_ONITEMLABEL) && !FReadOnly;
    return;
  }
  if ((Msg == WM_RBUTTONDOWN || Msg == WM_RBUTTONDBLCLK) && FRightClickSelect) {
    TTreeNode* Node = GetNodeAt(X, Y);
    if (Node) NativeSelect(Node, TVC_BYMOUSE);
  }
}

void TCustomTreeView::NativeMouseMove(Integer X, Integer Y, TShiftState Shift) {
  if (FHotTrack) {
    TTreeNode* Node = nullptr;
    UINT F = NativeHitTest(TPoint(X, Y), &Node);
    if (!(F & TVHT_ONITEM)) Node = nullptr;
    if (Node != FHot) {
      if (FHot) InvalidateNode(FHot);
      FHot = Node;
      if (FHot) InvalidateNode(FHot);
    }
  }
  // A drag starts when the held mouse has moved by the threshold in either direction: with 5, from
  // X 10 to 14 is still a click and 15 is a drag. The flags are cleared first, so it is reported
  // once and the release opens no edit.
  if (FPressed && FPressNode && Shift.Contains(ssLeft) && !FDragBegun) {
    Integer T = Mouse ? Mouse->DragThreshold : 5;
    if (std::abs(X - FPressPos.X) >= T || std::abs(Y - FPressPos.Y) >= T) {
      FDragBegun = true;
      FEditOnUp = false;
      FPressed = false;
      TTreeNode* Node = FPressNode;
      NotifyTree(TVN_BEGINDRAG, 0, nullptr, Node);
    }
  }
}

void TCustomTreeView::NativeMouseUp(Integer X, Integer Y) {
  bool Edit = FEditOnUp && FPressed;
  FPressed = false;
  FEditOnUp = false;
  TNMHdr H;
  H.code = NM_CLICK;
  Notify(H);
  if (Edit && FSelected && HandleAllocated()) {
    // The edit waits for the double-click time. A second press within it kills the timer in
    // NativeMouseDown, so a double click toggles the node and does not open the editor.
    FEditCandidate = FSelected;
    SetTimer(WindowHandle(), EditTimerId, GetDoubleClickTime());
  }
}

LRESULT TCustomTreeView::NativeMessage(TMessage& M, bool& Handled) {
  // Answers the tree-view messages from the node lists. Handled becomes false only for a message
  // not known here, so a known one that fails still returns 0 without reaching the inherited
  // handler.
  Handled = true;
  TTreeNodes* Items = GetItems();
  auto NodeOf = [&](HTREEITEM H) -> TTreeNode* { return Items->GetNode(H); };
  switch (M.Msg) {
    case TVM_INSERTITEM: {
      auto* IS = reinterpret_cast<TTVInsertStruct*>(M.LParam);
      if (!IS) return 0;
      TTreeNode* Node = reinterpret_cast<TTreeNode*>(IS->item.lParam);
      // The node object must come along in lParam, as InternalAddObject sends it. One that is
      // already linked is refused, since linking it twice would break the sibling lists.
      if (!Node || Node->FInTree) return 0;
      TTreeNode* Parent = IS->hParent == TVI_ROOT || !IS->hParent ? nullptr : NodeOf(IS->hParent);
      if (IS->hParent && IS->hParent != TVI_ROOT && !Parent) return 0;
      TTreeNode* After = nullptr;
      if (IS->hInsertAfter == TVI_FIRST) {
        After = nullptr;
      } else if (IS->hInsertAfter == TVI_LAST || !IS->hInsertAfter) {
        After = Parent ? Parent->FLastChild : Items->FLast;
      } else if (IS->hInsertAfter == TVI_SORT) {
        // The text has to be in the node before SortedAfter compares it with the siblings.
        if (IS->item.mask & TVIF_TEXT && IS->item.pszText) Node->FText = IS->item.pszText;
        After = Items->SortedAfter(Parent, Node);
      } else {
        After = NodeOf(IS->hInsertAfter);
        // An item to insert after that is unknown or sits under another parent falls back to the
        // end of the level, because Link requires After to be a child of Parent.
        if (!After || After->FParent != Parent) After = Parent ? Parent->FLastChild : Items->FLast;
      }
      const TTVItem& I = IS->item;
      if ((I.mask & TVIF_TEXT) && I.pszText) Node->FText = I.pszText;
      if (I.mask & TVIF_IMAGE) Node->FImageIndex = I.iImage;
      if (I.mask & TVIF_SELECTEDIMAGE) Node->FSelectedIndex = I.iSelectedImage;
      if (I.mask & TVIF_CHILDREN) Node->FHasChildren = I.cChildren != 0;
      if (I.mask & TVIF_STATE) {
        // The shift undoes the packing in GetItemState: 0x2000 becomes index 2. Parts of the state
        // that stateMask does not name keep their values.
        if (I.stateMask & TVIS_STATEIMAGEMASK) Node->FStateIndex = Integer((I.state & TVIS_STATEIMAGEMASK) >> 12);
        if (I.stateMask & TVIS_OVERLAYMASK) Node->FOverlayIndex = Integer((I.state & TVIS_OVERLAYMASK) >> 8);
        UINT Keep = I.stateMask & (TVIS_BOLD | TVIS_CUT);
        Node->FState = (Node->FState & ~Keep) | (I.state & Keep);
      }
      Items->Link(Node, Parent, After);
      Items->Invalidate(true, true);
      return LRESULT(Node->FItemId);
    }
    case TVM_DELETEITEM: {
      HTREEITEM H = reinterpret_cast<HTREEITEM>(M.LParam);
      if (H == TVI_ROOT || !H) {
        Items->Clear();
        return 1;
      }
      TTreeNode* N = NodeOf(H);
      if (!N) return 0;
      N->Delete();
      return 1;
    }
    case TVM_EXPAND: return NativeExpand(NodeOf(reinterpret_cast<HTREEITEM>(M.LParam)), UINT(M.WParam)) ? 1 : 0;
    case TVM_GETITEMRECT: {
      auto* R = reinterpret_cast<TRect*>(M.LParam);
      if (!R) return 0;
      // By convention the caller stores the item handle in the first bytes of the rectangle, so it
      // is read before the result overwrites it.
      TTreeNode* N = NodeOf(*reinterpret_cast<HTREEITEM*>(M.LParam));
      if (!N || !N->GetIsVisible()) return 0;
      *R = N->DisplayRect(M.WParam != 0);
      return 1;
    }
    case TVM_GETCOUNT: return Items->GetCount();
    case TVM_GETINDENT: return FIndent;
    case TVM_SETINDENT: SetIndent(Integer(M.WParam)); return 0;
    case TVM_GETITEMHEIGHT: return ItemHeight();
    case TVM_GETVISIBLECOUNT: return VisibleCount();
    case TVM_GETNEXTITEM: {
      TTreeNode* N = NodeOf(reinterpret_cast<HTREEITEM>(M.LParam));
      TTreeNode* R = nullptr;
      switch (UINT(M.WParam)) {
        case TVGN_ROOT: R = Items->FFirst; break;
        case TVGN_NEXT: R = N ? N->FNext : nullptr; break;
        case TVGN_PREVIOUS: R = N ? N->FPrev : nullptr; break;
        case TVGN_PARENT: R = N ? N->FParent : nullptr; break;
        case TVGN_CHILD: R = N ? N->FFirstChild : Items->FFirst; break;
        case TVGN_FIRSTVISIBLE: R = GetTopItem(); break;
        case TVGN_NEXTVISIBLE: R = N ? N->GetNextVisible() : nullptr; break;
        case TVGN_PREVIOUSVISIBLE: R = N ? N->GetPrevVisible() : nullptr; break;
        case TVGN_DROPHILITE: R = FDropTarget; break;
        case TVGN_CARET: R = FSelected; break;
        case TVGN_LASTVISIBLE: {
          const auto& Rows = Items->Rows();
          R = Rows.empty() ? nullptr : Rows.back();
          break;
        }
        default: break;
      }
      return R ? LRESULT(R->FItemId) : 0;
    }
    case TVM_SELECTITEM: {
      TTreeNode* N = NodeOf(reinterpret_cast<HTREEITEM>(M.LParam));
      switch (UINT(M.WParam)) {
        case TVGN_CARET: return NativeSelect(N, TVC_UNKNOWN) ? 1 : 0;
        case TVGN_DROPHILITE: SetDropTarget(N); return 1;
        case TVGN_FIRSTVISIBLE: SetTopItem(N); return 1;
        default: return 0;
      }
    }
    case TVM_GETITEM: {
      auto* I = reinterpret_cast<TTVItem*>(M.LParam);
      TTreeNode* N = I ? NodeOf(I->hItem) : nullptr;
      if (!N) return 0;
      if (I->mask & TVIF_TEXT) {
        if (I->pszText && I->cchTextMax > 0) {
          // Leaves room for the closing zero: a buffer of 4 gets three characters, so Hello
          // arrives as Hel.
          size_t Len = std::min(N->FText.size(), size_t(I->cchTextMax - 1));
          std::memcpy(I->pszText, N->FText.data(), Len);
          I->pszText[Len] = 0;
        }
      }
      if (I->mask & TVIF_IMAGE) I->iImage = N->FImageIndex;
      if (I->mask & TVIF_SELECTEDIMAGE) I->iSelectedImage = N->FSelectedIndex;
      if (I->mask & TVIF_CHILDREN) I->cChildren = N->FHasChildren ? 1 : 0;
      if (I->mask & TVIF_PARAM) I->lParam = LPARAM(N);
      // An empty mask asks for the whole low word of the state.
      if (I->mask & TVIF_STATE) I->state = N->GetItemState() & (I->stateMask ? I->stateMask : 0xFFFF);
      return 1;
    }
    case TVM_SETITEM: {
      auto* I = reinterpret_cast<TTVItem*>(M.LParam);
      TTreeNode* N = I ? NodeOf(I->hItem) : nullptr;
      if (!N) return 0;
      // Uses the setters, unlike the insert above, because the node is already shown: changes
      // repaint, may sort the level, and expanding runs the usual events.
      if ((I->mask & TVIF_TEXT) && I->pszText) N->SetText(I->pszText);
      if (I->mask & TVIF_IMAGE) N->SetImageIndex(I->iImage);
      if (I->mask & TVIF_SELECTEDIMAGE) N->SetSelectedIndex(I->iSelectedImage);
      if (I->mask & TVIF_CHILDREN) N->SetHasChildren(I->cChildren != 0);
      if (I->mask & TVIF_STATE) {
        UINT SM = I->stateMask;
        if (SM & TVIS_STATEIMAGEMASK) N->SetStateIndex(Integer((I->state & TVIS_STATEIMAGEMASK) >> 12));
        if (SM & TVIS_OVERLAYMASK) N->SetOverlayIndex(Integer((I->state & TVIS_OVERLAYMASK) >> 8));
        if (SM & TVIS_BOLD) N->SetBold((I->state & TVIS_BOLD) != 0);
        if (SM & TVIS_CUT) N->SetCut((I->state & TVIS_CUT) != 0);
        if (SM & TVIS_DROPHILITED) N->SetDropTarget((I->state & TVIS_DROPHILITED) != 0);
        if (SM & TVIS_EXPANDED) NativeExpand(N, (I->state & TVIS_EXPANDED) ? TVE_EXPAND : TVE_COLLAPSE);
      }
      return 1;
    }
    case TVM_EDITLABEL: {
      TTreeNode* N = NodeOf(reinterpret_cast<HTREEITEM>(M.LParam));
      return NativeEditLabel(N) && FEditor && FEditor->HandleAllocated() ? LRESULT(FEditor->WindowHandle())
                                                                          : (IsEditing() ? 1 : 0);
    }
    case TVM_GETEDITCONTROL:
      return IsEditing() && FEditor->HandleAllocated() ? LRESULT(FEditor->WindowHandle()) : 0;
    case TVM_ENDEDITLABELNOW: {
      bool Was = IsEditing();
      NativeEndEdit(M.WParam != 0);
      return Was ? 1 : 0;
    }
    case TVM_HITTEST: {
      auto* HT = reinterpret_cast<TTVHitTestInfo*>(M.LParam);
      if (!HT) return 0;
      TTreeNode* N = nullptr;
      HT->flags = NativeHitTest(HT->pt, &N);
      HT->hItem = N ? N->FItemId : nullptr;
      return LRESULT(HT->hItem);
    }
    case TVM_SORTCHILDREN: {
      TTreeNode* N = NodeOf(reinterpret_cast<HTREEITEM>(M.LParam));
      // Compares the text alone and does not ask OnCompare. TVI_ROOT is not in the handle map, so
      // N is null and the root level is sorted.
      auto Cmp = [](TTreeNode* A, TTreeNode* B) {
        Integer R = AnsiCompareText(A->FText, B->FText);
        return R;
      };
      Items->SortLevel(N, Cmp, M.WParam != 0);
      return 1;
    }
    case TVM_ENSUREVISIBLE: {
      TTreeNode* N = NodeOf(reinterpret_cast<HTREEITEM>(M.LParam));
      if (!N) return 0;
      N->MakeVisible();
      return 1;
    }
    default: break;
  }
  Handled = false;
  return 0;
}

void TCustomTreeView::DefaultHandler(TMessage& M) {
  // The tree-view messages form one block of numbers from TV_FIRST on; those not handled there go
  // on to the switch and then to the inherited handler.
  if (M.Msg >= TV_FIRST && M.Msg < TV_FIRST + 0x100) {
    bool Handled = false;
    LRESULT R = NativeMessage(M, Handled);
    if (Handled) {
      M.Result = R;
      return;
    }
  }
  switch (M.Msg) {
    case WM_GETDLGCODE:
      // Asks the form's keyboard navigation to leave arrow keys and characters to the tree.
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
    case WM_MOUSEMOVE: {
      auto& MM = MsgAs<TWMMouse>(M);
      NativeMouseMove(MM.XPos, MM.YPos, KeysToShiftState(Word(MM.Keys)));
      // Mouse moves and releases go on to the inherited handler, whereas button presses end here.
      break;
    }
    case WM_LBUTTONUP: {
      auto& MM = MsgAs<TWMMouse>(M);
      NativeMouseUp(MM.XPos, MM.YPos);
      break;
    }
    case WM_RBUTTONUP: {
      TNMHdr H;
      H.code = NM_RCLICK;
      Notify(H);
      break;
    }
    case WM_VSCROLL: {
      auto& S = MsgAs<TWMScroll>(M);
      NativeScroll(S.ScrollCode, S.Pos);
      M.Result = 0;
      return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The inherited handler runs first; then the selected rows are repainted, because their
      // colours depend on the focus.
      TCustomControl::DefaultHandler(M);
      if (FSelected) InvalidateNode(FSelected);
      if (FMultiSelect)
        for (TTreeNode* N : FSelections) InvalidateNode(N);
      TNMHdr H;
      H.code = M.Msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS;
      if (!FDestroying) Notify(H);
      return;
    }
    case WM_TIMER: {
      UINT_PTR Id = M.WParam;
      if (Id == ChangeTimerId) {
        // Windows timers repeat, so each is stopped on its first tick and works as a one-time
        // delay.
        if (HandleAllocated()) KillTimer(WindowHandle(), ChangeTimerId);
        if (FChangePending) DoChangeNow(FSelected);
        return;
      }
      if (Id == EditTimerId) {
        if (HandleAllocated()) KillTimer(WindowHandle(), EditTimerId);
        TTreeNode* N = FEditCandidate;
        FEditCandidate = nullptr;
        // By now the selection or the focus may have moved on, and the edit then does not open.
        if (N && N == FSelected && HasFocusNow()) NativeEditLabel(N);
        return;
      }
      break;
    }
    default: break;
  }
  TCustomControl::DefaultHandler(M);
}

// ---- text files ----------------------------------------------------------

void TCustomTreeView::SaveToStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to save the tree to");
  // One line per node, collapsed branches included, indented by one tab per level; LoadFromStream
  // reads the same form. An empty tree writes nothing.
  String Out;
  for (TTreeNode* N : GetItems()->Flat()) {
    Out.append(size_t(N->GetLevel()), '\t');
    Out += N->FText;
    Out += sLineBreak;
  }
  if (!Out.empty()) Stream->WriteBuffer(Out.data(), Integer(Out.size()));
}

void TCustomTreeView::SaveToFile(const String& FileName) {
  TFileStream S(FileName, fmCreate);
  SaveToStream(&S);
}

void TCustomTreeView::LoadFromStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to load the tree from");
  String Text;
  // Reads from the current position to the end, so the tree may follow other data in the stream.
  Int64 Size = Stream->Size() - Stream->Position();
  if (Size > 0) {
    Text.resize(size_t(Size));
    Stream->ReadBuffer(Text.data(), Integer(Size));
  }
  // Parse and check everything before touching the nodes.
  struct TLine {
    Integer Level;
    String Text;
  };
  std::vector<TLine> Lines;
  size_t P = 0;
  Integer Prev = -1;
  while (P < Text.size()) {
    size_t E = Text.find('\n', P);
    // Lines may end in a line feed with or without a carriage return, and the last one needs no
    // ending.
    String L = Text.substr(P, E == String::npos ? String::npos : E - P);
    P = E == String::npos ? Text.size() : E + 1;
    if (!L.empty() && L.back() == '\r') L.pop_back();
    Integer Level = 0;
    size_t I = 0;
    // Each leading tab or space is one level, so leading blanks cannot be part of a node's text.
    while (I < L.size() && (L[I] == '\t' || L[I] == ' ')) {
      ++Level;
      ++I;
    }
    L.erase(0, I);
    // A line may go at most one level deeper than the one before, or it would have no parent. Prev
    // starts at -1, so the first line must be at level 0. Levels 0, 1, 2, 0 pass; 0, 2 raises the
    // exception.
    if (Level > Prev + 1)
      throw ETreeViewError(Format("Invalid level (%d) for item \"%s\"", {Level, L}));
    Lines.push_back({Level, L});
    Prev = Level;
  }
  TTreeNodes* Items = GetItems();
  // Reached only when the whole text has passed the checks, so a malformed file leaves the old
  // nodes in place.
  Items->BeginUpdate();
  try {
    Items->Clear();
    std::vector<TTreeNode*> Stack;
    for (const TLine& L : Lines) {
      // Stack holds the latest node of each level. Cutting it to L.Level entries leaves the parent
      // on top: for levels 0, 1, 1 it goes from A to A, B, is cut back to A, and the third node
      // also lands under A.
      Stack.resize(size_t(L.Level));
      TTreeNode* Parent = L.Level > 0 ? Stack.back() : nullptr;
      Stack.push_back(Items->AddChild(Parent, L.Text));
    }
  } catch (...) {
    Items->EndUpdate();
    throw;
  }
  Items->EndUpdate();
}

void TCustomTreeView::LoadFromFile(const String& FileName) {
  TFileStream S(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&S);
}

}  // namespace vcl
