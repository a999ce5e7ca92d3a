/*
 * Connects the nodes of a tree view to the pages of an IPageList through a page index held in each
 * node. When a selection is about to move, CanChange asks the list about the target page, and
 * Change then activates it; both find the page through TargetPageIndex, which falls back to the
 * page default. The indexes travel as a binary block that ReadData and WriteData share between
 * form files and window re-creation, where DestroyWnd saves them and CreateWnd puts them back on
 * the rebuilt nodes. The settings tree adds images for branches and leaves on top of this and
 * remembers the highlighted leaf in FPrevNode, which must be reset before a new leaf is recorded
 * and cleared when that node is deleted.
 */
#include "KxPageListTreeView.h"

#include <cstring>

#include "Classes.Streaming.h"

namespace kx {

namespace {
// Registers the published properties that both concrete trees share. It is a template so that the
// member pointers are taken from the concrete class C, which lets a member redeclared there, such
// as OnGetImageIndex in the settings tree, replace the inherited one.
template <class C>
void PublishPageTree(TClassRec* Rec, bool WithMultiSelect) {
  auto P = Published<C>(Rec);
  P.Prop("AutoExpand", &C::GetAutoExpand, &C::SetAutoExpand).Default(true)
      .Prop("BorderStyle", &C::GetBorderStyle, &C::SetBorderStyle).Default(bsSingle)
      .Prop("ChangeDelay", &C::GetChangeDelay, &C::SetChangeDelay).Default(0)
      .Prop("HideSelection", &C::GetHideSelection, &C::SetHideSelection).Default(true)
      .Prop("HotTrack", &C::GetHotTrack, &C::SetHotTrack).Default(false)
      .Prop("Images", &C::GetImages, &C::SetImages)
      .Prop("Indent", &C::GetIndent, &C::SetIndent).Default(19)
      .Prop("ReadOnly", &C::GetReadOnly, &C::SetReadOnly).Default(true)
      .Prop("RightClickSelect", &C::GetRightClickSelect, &C::SetRightClickSelect).Default(false)
      .Prop("RowSelect", &C::GetRowSelect, &C::SetRowSelect).Default(false)
      .Prop("ShowButtons", &C::GetShowButtons, &C::SetShowButtons).Default(false)
      .Prop("ShowLines", &C::GetShowLines, &C::SetShowLines).Default(false)
      .Prop("ShowRoot", &C::GetShowRoot, &C::SetShowRoot).Default(true)
      .Prop("SortType", &C::GetSortType, &C::SetSortType).Default(stNone)
      .Prop("StateImages", &C::GetStateImages, &C::SetStateImages)
      .Prop("TabStop", &C::GetTabStop, &C::SetTabStop).Default(true)
      .Prop("ToolTips", &C::GetToolTips, &C::SetToolTips).Default(true)
      .Prop("PageDefault", &C::GetPageDefault, &C::SetPageDefault).Default(0)
      .Prop("PageLinks", &C::GetPageLinks, &C::SetLinks)
      .Prop("PageList", &C::GetPageList, &C::SetPageList)
      .Prop("OnAddition", &C::OnAddition)
      .Prop("OnAdvancedCustomDraw", &C::OnAdvancedCustomDraw)
      .Prop("OnAdvancedCustomDrawItem", &C::OnAdvancedCustomDrawItem)
      .Prop("OnChange", &C::OnChange)
      .Prop("OnChanging", &C::OnChanging)
      .Prop("OnCollapsed", &C::OnCollapsed)
      .Prop("OnCollapsing", &C::OnCollapsing)
      .Prop("OnCompare", &C::OnCompare)
      .Prop("OnCreateNodeClass", &C::OnCreateNodeClass)
      .Prop("OnCustomDraw", &C::OnCustomDraw)
      .Prop("OnCustomDrawItem", &C::OnCustomDrawItem)
      .Prop("OnDeletion", &C::OnDeletion)
      .Prop("OnEdited", &C::OnEdited)
      .Prop("OnEditing", &C::OnEditing)
      .Prop("OnExpanded", &C::OnExpanded)
      .Prop("OnExpanding", &C::OnExpanding)
      .Prop("OnGetImageIndex", &C::OnGetImageIndex)
      .Prop("OnGetSelectedIndex", &C::OnGetSelectedIndex)
      .Prop("Items", &C::GetItems, &C::SetItems);
  // The settings tree passes false and so does not publish MultiSelect; its image handling follows
  // a single highlighted leaf.
  if (WithMultiSelect)
    Published<C>(Rec).Prop("MultiSelect", &C::GetMultiSelect, &C::SetMultiSelect).Default(false);
}
}  // namespace

VCL_CLASS_EX(TKxPageIndexNode, TTreeNode, nullptr, {
  Published<TKxPageIndexNode>(Rec).Prop("PageIndex", &TKxPageIndexNode::GetPageIndex,
                                        &TKxPageIndexNode::SetPageIndex);
})
VCL_CLASS_EX(TKxPageIndexNodes, TTreeNodes, nullptr, {})
VCL_CLASS_EX(TKxPageLinks, TPersistent, nullptr, {})
VCL_CLASS_EX(TKxCustomPageListTreeView, TKxExCustomTreeView, nullptr, {})
VCL_CLASS_EX(TKxPageListTreeView, TKxCustomPageListTreeView, &DefaultFactory<TKxPageListTreeView>,
             { PublishPageTree<TKxPageListTreeView>(Rec, true); })
VCL_CLASS_EX(TKxSettingsTreeImages, TPersistent, &DefaultFactory<TKxSettingsTreeImages>, {
  Published<TKxSettingsTreeImages>(Rec)
      .Prop("CollapsedIndex", &TKxSettingsTreeImages::CollapsedIndex).Default(0)
      .Prop("ExpandedIndex", &TKxSettingsTreeImages::ExpandedIndex).Default(1)
      .Prop("SelectedIndex", &TKxSettingsTreeImages::SelectedIndex).Default(2)
      .Prop("ImageIndex", &TKxSettingsTreeImages::ImageIndex).Default(-1);
})
VCL_CLASS_EX(TKxCustomSettingsTreeView, TKxCustomPageListTreeView, nullptr, {})
VCL_CLASS_EX(TKxSettingsTreeView, TKxCustomSettingsTreeView, &DefaultFactory<TKxSettingsTreeView>, {
  PublishPageTree<TKxSettingsTreeView>(Rec, false);
  Published<TKxSettingsTreeView>(Rec)
      .Prop("PageNodeImages", &TKxSettingsTreeView::GetPageNodeImages, &TKxSettingsTreeView::SetImageSelection)
      .Prop("OnGetImageIndex", &TKxSettingsTreeView::OnGetImageIndex)
      .Prop("OnGetSelectedIndex", &TKxSettingsTreeView::OnGetSelectedIndex);
})

// ---------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------
void TKxPageIndexNode::Assign(TPersistent* Source) {
  TTreeNode::Assign(Source);
  // Writes the field directly instead of calling SetPageIndex, so copying a node does not alter
  // its parent. A source of another class leaves the index as it was.
  if (auto* N = dynamic_cast<TKxPageIndexNode*>(Source)) FPageIndex = N->FPageIndex;
}

// In a settings tree a branch shows the page of its first leaf, so a new index on that leaf is
// handed to the parent. The climb ends after one level, because the parent has children and fails
// the leaf test: setting the first leaf to 4 sets its branch to 4 and leaves the branch's own
// parent alone.
void TKxPageIndexNode::SetPageIndex(Integer Value) {
  if (Value == FPageIndex) return;
  FPageIndex = Value;
  if (!dynamic_cast<TKxCustomSettingsTreeView*>(GetTreeView())) return;
  auto* P = dynamic_cast<TKxPageIndexNode*>(GetParent());
  if (P && P->GetFirstChild() == this && !HasChildren() && !GetFirstChild()) P->SetPageIndex(Value);
}

namespace {
// Builds the value from single bytes, so neither the host's byte order nor the alignment of P
// matters. The shifts are done unsigned because the top byte could otherwise run into the sign
// bit. Bytes 02 01 00 00 give 258, and four FF bytes give -1.
Integer GetLE32(const Byte* P) {
  return Integer(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24);
}
// The inverse of GetLE32: 258 is written as 02 01 00 00, whatever the byte order of the host.
void PutLE32(TStream* S, Integer V) {
  const uint32_t U = uint32_t(V);
  const Byte B[4] = {Byte(U), Byte(U >> 8), Byte(U >> 16), Byte(U >> 24)};
  S->WriteBuffer(B, 4);
}
}  // namespace

// Takes everything from the current position to the end of the stream as the payload, so the
// caller must position the stream on the count.
void TKxPageIndexNodes::ReadData(TStream* Stream) {
  // The whole payload is checked before any node changes, so a damaged
  // entry in a form file cannot leave the tree half-updated.
  const Int64 Left = Stream->Size() - Stream->Position();
  if (Left < 4) throw EReadError("Links: the node count is missing");
  std::vector<Byte> Buf(static_cast<size_t>(Left));
  Stream->ReadBuffer(Buf.data(), Left);
  const Integer N = GetLE32(Buf.data());
  if (N < 0) throw EReadError("Links: negative node count");
  // The size must match exactly: a count of 3 calls for 4 + 3 * 4 = 16 bytes. The product is
  // computed in 64 bits because a damaged count such as 1073741824 would overflow 32 bits when
  // multiplied by 4.
  if (Left != 4 + Int64(N) * 4)
    throw EReadError("Links: " + std::to_string(N) + " page indexes announced, " +
                     std::to_string((Left - 4) / 4) + " present");
  if (N == 0) return;
  const bool Suspend = GetHandle() != 0;
  if (Suspend) BeginUpdate();
  // Ends the update from a destructor, so the tree is released even when setting an index throws.
  struct TEnd {
    TKxPageIndexNodes* Self;
    bool On;
    ~TEnd() { if (On) Self->EndUpdate(); }
  } End{this, Suspend};
  const std::vector<TTreeNode*> Nodes = ToList();
  for (size_t I = 0; I < Nodes.size() && I < size_t(N); ++I)
    if (auto* Node = dynamic_cast<TKxPageIndexNode*>(Nodes[I])) Node->SetPageIndex(GetLE32(&Buf[4 + I * 4]));
}

void TKxPageIndexNodes::WriteData(TStream* Stream) const {
  const std::vector<TTreeNode*> Nodes = ToList();
  PutLE32(Stream, Integer(Nodes.size()));
  for (TTreeNode* N : Nodes) {
    auto* P = dynamic_cast<TKxPageIndexNode*>(N);
    // A node of another class still takes up a slot, written as 0; leaving it out would shift the
    // indexes of the nodes after it.
    PutLE32(Stream, P ? P->GetPageIndex() : 0);
  }
}

void TKxPageIndexNodes::DefineProperties(TFiler* Filer) {
  // The inherited properties are defined first, so the nodes precede their links in the form file
  // and exist by the time ReadData runs.
  TTreeNodes::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "Links", [this](TStream* S) { ReadData(S); }, [this](TStream* S) { WriteData(S); }, true);
}

// ---------------------------------------------------------------------------
// Page-list tree view
// ---------------------------------------------------------------------------
TKxCustomPageListTreeView::TKxCustomPageListTreeView(TComponent* AOwner)
    : TKxExCustomTreeView(AOwner), FLinks(std::make_unique<TKxPageLinks>(this)) {
  // These four values repeat the defaults declared in PublishPageTree. A property equal to its
  // declared default is left out of the form file, so if the two places disagreed, a saved value
  // could come back changed.
  SetReadOnly(true);
  SetShowLines(false);
  SetAutoExpand(true);
  SetShowButtons(false);
}

TKxCustomPageListTreeView::~TKxCustomPageListTreeView() {
  // Withdraws the free notification while this component is still intact. The page list itself is
  // not freed.
  SetPageList(nullptr);
  FLinks.reset();
  FSavedLinks.reset();
}

// The cast is unchecked and relies on CreateNodes, so an override of that method must also return
// a TKxPageIndexNodes or a descendant of it.
TKxPageIndexNodes* TKxCustomPageListTreeView::GetItems() const {
  return static_cast<TKxPageIndexNodes*>(TKxExCustomTreeView::GetItems());
}

TTreeNodes* TKxCustomPageListTreeView::CreateNodes() { return new TKxPageIndexNodes(this); }

TTreeNode* TKxCustomPageListTreeView::CreateNode() {
  auto* N = new TKxPageIndexNode(GetItems());
  // A new node starts at the page default rather than at 0, so with a default of 3 it leads to
  // page 3 until it is given an index of its own.
  N->SetPageIndex(FPageDefault);
  return N;
}

void TKxCustomPageListTreeView::SetLinks(TKxPageLinks* Value) { FLinks->Assign(Value); }

void TKxCustomPageListTreeView::SetPageList(IPageList* Value) {
  if (Value == FPageList) return;
  // Has to come before FPageListComponent is overwritten, or the old list would keep this tree in
  // its notification list.
  if (FPageListComponent) FPageListComponent->RemoveFreeNotification(this);
  FPageList = Value;
  // An IPageList that is not a component gives null here and sends no free notification. Its owner
  // must then call SetPageList(nullptr) before destroying it.
  FPageListComponent = Value ? dynamic_cast<TComponent*>(Value) : nullptr;
  if (FPageListComponent) FPageListComponent->FreeNotification(this);
}

void TKxCustomPageListTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomTreeView::Notification(AComponent, Operation);
  // Compares component pointers, because the interface part of an object can have a different
  // address from its component part. Clearing both fields makes CanChange and Change skip the list
  // from then on.
  if (Operation == opRemove && AComponent && AComponent == FPageListComponent) {
    FPageList = nullptr;
    FPageListComponent = nullptr;
  }
}

void TKxCustomPageListTreeView::SetPageDefault(Integer Value) {
  if (Value == FPageDefault) return;
  // Nodes still at the old default follow the new one and the others stay: going from 0 to 2 turns
  // indexes 0, 1, 0 into 2, 1, 2. A node given the old default on purpose cannot be told apart and
  // moves as well.
  for (TTreeNode* N : GetItems()->ToList())
    if (auto* P = dynamic_cast<TKxPageIndexNode*>(N); P && P->GetPageIndex() == FPageDefault) P->SetPageIndex(Value);
  // Stored after the loop, which still compares against the old default.
  FPageDefault = Value;
}

// Needs a page list, and both callers check for one first. With five pages, an index of 7 and a
// default of 0, the result is 0; with an empty list neither value fits and the result is -1.
Integer TKxCustomPageListTreeView::TargetPageIndex(TTreeNode* Node) const {
  auto* P = dynamic_cast<TKxPageIndexNode*>(Node);
  const Integer Count = FPageList->GetPageCount();
  const Integer I = P ? P->GetPageIndex() : -1;
  if (I >= 0 && I < Count) return I;
  if (FPageDefault >= 0 && FPageDefault < Count) return FPageDefault;
  return -1;
}

bool TKxCustomPageListTreeView::CanChange(TTreeNode* Node) {
  // The inherited check goes first, and when it refuses, the page list is not asked.
  bool Result = TKxExCustomTreeView::CanChange(Node);
  // The list is asked about the page the selection will show, so a node
  // that falls back to the page default can still be selected; a node that
  // shows no page asks nothing.
  if (Result && Node && FPageList)
    if (const Integer I = TargetPageIndex(Node); I >= 0) Result = FPageList->CanChange(I);
  return Result;
}

void TKxCustomPageListTreeView::Change(TTreeNode* Node) {
  TKxExCustomTreeView::Change(Node);
  // Unlike CanChange, this passes a target of -1 on to the list.
  if (FPageList && Node) FPageList->SetActivePageIndex(TargetPageIndex(Node));
}

void TKxCustomPageListTreeView::DestroyWnd() {
  // The links are saved just when the window is to be re-created and there are nodes to restore,
  // not when the component itself is going away. This must happen before the inherited call, while
  // the nodes still carry their indexes.
  if (GetCreateWndRestores() && !ComponentState().Contains(csDestroying) && GetItems()->GetCount() > 0) {
    FSavedLinks = std::make_unique<TMemoryStream>();
    GetItems()->WriteData(FSavedLinks.get());
    // ReadData reads from the current position to the end, so without the rewind it would find no
    // bytes and raise EReadError.
    FSavedLinks->SetPosition(0);
  }
  TKxExCustomTreeView::DestroyWnd();
}

void TKxCustomPageListTreeView::CreateWnd() {
  // The inherited call has to come first, since ReadData needs the restored nodes to write the
  // indexes into.
  TKxExCustomTreeView::CreateWnd();
  if (!FSavedLinks) return;
  GetItems()->BeginUpdate();
  try {
    GetItems()->ReadData(FSavedLinks.get());
  } catch (...) {
    // Balances BeginUpdate on the failure path and drops the saved data before rethrowing, so that
    // a later window creation does not trip over the same stream.
    GetItems()->EndUpdate();
    FSavedLinks.reset();
    throw;
  }
  GetItems()->EndUpdate();
  FSavedLinks.reset();
}

// ---------------------------------------------------------------------------
// Settings tree
// ---------------------------------------------------------------------------
void TKxSettingsTreeImages::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxSettingsTreeImages*>(Source);
  // Another kind of source is left to TPersistent, which raises a conversion error unless the
  // source can assign itself. The TreeView pointer is not among the copied fields, so the target
  // stays with its own tree.
  if (!S) return TPersistent::Assign(Source);
  SelectedIndex = S->SelectedIndex;
  CollapsedIndex = S->CollapsedIndex;
  ImageIndex = S->ImageIndex;
  ExpandedIndex = S->ExpandedIndex;
}

TKxCustomSettingsTreeView::TKxCustomSettingsTreeView(TComponent* AOwner)
    : TKxCustomPageListTreeView(AOwner), FImages(std::make_unique<TKxSettingsTreeImages>()) {
  FImages->TreeView = this;
  SetAutoExpand(true);
  SetShowButtons(false);
  SetReadOnly(true);
  SetShowLines(false);
}

TKxCustomSettingsTreeView::~TKxCustomSettingsTreeView() {
  FImages->TreeView = nullptr;
  FPrevNode = nullptr;
}

namespace {
// Sets the normal and the selected image alike, so the control does not switch pictures by itself
// on selection; the choice is made by the image rule.
void NodeImages(TTreeNode* N, Integer I) {
  N->SetImageIndex(I);
  N->SetSelectedIndex(I);
}
// HasChildren is tested too, because a node can be marked as having children before they have been
// added.
bool IsLeaf(TTreeNode* N) { return !N->GetFirstChild() && !N->HasChildren(); }
}  // namespace

// With the initial image numbers, an expanded branch gets 1 and a collapsed one 0. A leaf gets 2
// when it is selected or is the first child of the selected node, and otherwise -1.
void TKxCustomSettingsTreeView::ApplyImageRule(TTreeNode* Node) {
  Integer Image;
  if (!IsLeaf(Node)) {
    Image = Node->Expanded() ? FImages->ExpandedIndex : FImages->CollapsedIndex;
  } else if (Node->Selected() || (Node->GetParent() && Node->GetParent()->GetFirstChild() == Node &&
                                  Node->GetParent()->Selected())) {
    // Must run before SetPreviousNode, because it takes the leaf that loses the highlight from
    // FPrevNode.
    ResetPreviousNode(Node);
    Image = FImages->SelectedIndex;
    SetPreviousNode(Node);
  } else {
    Image = FImages->ImageIndex;
  }
  NodeImages(Node, Image);
}

void TKxCustomSettingsTreeView::GetImageIndex(TTreeNode* Node) { DoGetImageIndex(this, Node); }
void TKxCustomSettingsTreeView::GetSelectedIndex(TTreeNode* Node) { DoGetSelectedIndex(this, Node); }

void TKxCustomSettingsTreeView::DoGetImageIndex(TObject* Sender, TTreeNode* Node) {
  // An assigned handler replaces the rule entirely, so this path then neither sets images nor
  // updates FPrevNode.
  if (OnGetImageIndex) OnGetImageIndex(Sender, Node);
  else ApplyImageRule(Node);
}

void TKxCustomSettingsTreeView::DoGetSelectedIndex(TObject* Sender, TTreeNode* Node) {
  if (OnGetSelectedIndex) OnGetSelectedIndex(Sender, Node);
  else ApplyImageRule(Node);
}

void TKxCustomSettingsTreeView::ResetPreviousNode(TTreeNode* NewNode) {
  // A branch as the new node leaves the old highlight alone, and so does the leaf that already
  // holds it.
  if (!FPrevNode || !NewNode || NewNode == FPrevNode || !IsLeaf(NewNode)) return;
  NodeImages(FPrevNode, FImages->ImageIndex);
  // The row can be measured and repainted only when a window exists; without one, setting the
  // image numbers is enough.
  if (HandleAllocated()) {
    TRect R = FPrevNode->DisplayRect(false);
    InvalidateRect(Handle(), &R, true);
  }
}

void TKxCustomSettingsTreeView::SetPreviousNode(TTreeNode* NewNode) { FPrevNode = NewNode; }

// Walks outwards from Node in both directions and leaves Node's own images untouched. Leaves are
// passed over; for a branch with Recurse set, the walk goes on among the siblings of its first
// child.
void TKxCustomSettingsTreeView::ResetSiblings(TTreeNode* Node, Integer Image, bool Recurse) {
  auto Step = [&](TTreeNode* S) {
    if (IsLeaf(S)) return;
    NodeImages(S, Image);
    if (Recurse && S->GetFirstChild()) ResetSiblings(S->GetFirstChild(), Image, Recurse);
  };
  for (TTreeNode* S = Node->GetPrevSibling(); S; S = S->GetPrevSibling()) Step(S);
  for (TTreeNode* S = Node->GetNextSibling(); S; S = S->GetNextSibling()) Step(S);
}

bool TKxCustomSettingsTreeView::CanChange(TTreeNode* Node) {
  const bool Result = TKxCustomPageListTreeView::CanChange(Node);
  // The selection has not moved yet, so Selected() is still the node being left. Its leaf image is
  // put back only after the change has been allowed.
  if (Result && Selected() && IsLeaf(Selected())) NodeImages(Selected(), FImages->ImageIndex);
  return Result;
}

void TKxCustomSettingsTreeView::Change(TTreeNode* Node) {
  TKxCustomPageListTreeView::Change(Node);
  if (Node && !GetAutoExpand() && Node->Expanded()) Node->Expand(false);
}

// Updates the images before the inherited call. With automatic expansion on and the initial image
// numbers, opening branch B while a leaf of branch A is highlighted gives A image 0, B image 1,
// the old leaf -1 and B's first leaf 2, and FPrevNode then points to that first leaf.
void TKxCustomSettingsTreeView::Expand(TTreeNode* Node) {
  if (!IsLeaf(Node)) {
    if (GetAutoExpand()) ResetSiblings(Node, FImages->CollapsedIndex, true);
    NodeImages(Node, FImages->ExpandedIndex);
    if (TTreeNode* C = Node->GetFirstChild(); C && IsLeaf(C)) {
      ResetPreviousNode(C);
      NodeImages(C, FImages->SelectedIndex);
      if (HandleAllocated()) {
        TRect R = C->DisplayRect(false);
        InvalidateRect(Handle(), &R, true);
      }
      SetPreviousNode(C);
    }
  }
  TKxCustomPageListTreeView::Expand(Node);
}

void TKxCustomSettingsTreeView::Collapse(TTreeNode* Node) {
  TKxCustomPageListTreeView::Collapse(Node);
  if (!IsLeaf(Node)) NodeImages(Node, FImages->CollapsedIndex);
}

void TKxCustomSettingsTreeView::Delete(TTreeNode* Node) {
  TKxCustomPageListTreeView::Delete(Node);
  // Without this, the next ResetPreviousNode would write to a node that no longer exists. Just the
  // pointer values are compared, so it does no harm that this runs after the inherited call.
  if (Node == FPrevNode) FPrevNode = nullptr;
}

void TKxCustomSettingsTreeView::Loaded() {
  TKxCustomPageListTreeView::Loaded();
  // An empty tree has no first node and needs no images set.
  if (TTreeNode* First = GetItems()->GetFirstNode()) {
    ResetSiblings(First, FImages->CollapsedIndex, true);
    First->MakeVisible();
  }
}

}  // namespace kx
