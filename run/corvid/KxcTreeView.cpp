// Styled tree views and the check tree view.
#include "KxcTreeView.h"

#include <functional>
#include <sstream>
#include <vector>

#include "KxcUtils.h"
#include "vcl/ComponentWatch.h"
#include "win/Windows.h"

namespace kx {

namespace {
// Every node in index order.
template <class F>
void EachNode(TTreeNodes* Items, F Fn) {
  // The next node is looked up only after Fn returns, so Fn must not delete the node it is given.
  for (TTreeNode* N = Items->GetFirstNode(); N; N = N->GetNext()) Fn(N);
}

// One parsed line of node data, held here until the whole text has been checked; -1 stands for no
// state or image.
struct TNodeLine {
  Integer Level = 0, State = -1, Image = -1, Selected = -1;
  String Text;
};
}  // namespace

// ---------------------------------------------------------------------------
// TKxcCustomTreeView
// ---------------------------------------------------------------------------
TKxcCustomTreeView::TKxcCustomTreeView(TComponent* AOwner)
    : TKxExCustomTreeView(AOwner), FBevelSelection(std::make_unique<TKxcBevelOptions>()) {
  // A change inside the bevel options comes back through BevelChanged, which repaints the tree.
  FBevelSelection->OnChanged = TNotifyEvent::Bind<&TKxcCustomTreeView::BevelChanged>(this);
  if (ComponentState().Contains(csDesigning)) GetWallpaper();
}

TKxcCustomTreeView::~TKxcCustomTreeView() = default;

void TKxcCustomTreeView::BevelChanged(TObject*) { Invalidate(); }

// Only the size is taken over, not the position: Left and Top stay this tree's own. Sources that
// are not styled tree views go to the base class, and assigning a tree to itself does nothing.
void TKxcCustomTreeView::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxcCustomTreeView*>(Source);
  if (!S) return TKxExCustomTreeView::Assign(Source);
  if (S == this) return;
  SetBounds(GetLeft(), GetTop(), S->GetWidth(), S->GetHeight());
  SetAlign(S->GetAlign());
  SetParent(S->GetParent());
  GetItems()->Assign(S->GetItems());
}

// Creates the bitmap on demand even through a const tree, which is why the field is mutable.
// PaintWindow reads the field directly, so painting does not create one.
TBitmap* TKxcCustomTreeView::GetWallpaper() const {
  if (!FWallpaper) FWallpaper = std::make_unique<TBitmap>();
  return FWallpaper.get();
}

// The picture is assigned into the tree's own bitmap; the pointer V is not kept.
void TKxcCustomTreeView::SetWallpaper(TBitmap* V) {
  GetWallpaper()->Assign(V);
  Invalidate();
}

void TKxcCustomTreeView::SetOptions(TcrvTreeViewOptions V) {
  if (!KxcStore(FOptions, V)) return;
  if (FOptions.Contains(ftvFlatScroll)) UpdateFlatScrollBar();
}

// Updates the node that is selected now; CNNotify moves the bold along with later selection
// changes.
void TKxcCustomTreeView::SetBoldSelection(bool V) {
  FBoldSelection = V;
  if (TTreeNode* N = GetSelected()) SetNodeBoldState(N, V);
}

// The native tree takes this style from CreateParams, so an existing window is recreated to show
// the change. Without a window the stored flag is enough, as CreateParams reads it when the window
// is made. The two setters below work the same way.
void TKxcCustomTreeView::SetHotTrack(bool V) {
  if (!KxcStore(FHotTrackStyle, V)) return;
  TKxExCustomTreeView::SetHotTrack(V);
  if (HandleAllocated()) RecreateWnd();
}

void TKxcCustomTreeView::SetCheckBoxes(bool V) {
  if (!KxcStore(FCheckBoxesStyle, V)) return;
  TKxExCustomTreeView::SetCheckBoxes(V);
  if (HandleAllocated()) RecreateWnd();
}

void TKxcCustomTreeView::SetToolTips(bool V) {
  if (!KxcStore(FToolTipsStyle, V)) return;
  TKxExCustomTreeView::SetToolTips(V);
  if (HandleAllocated()) RecreateWnd();
}

void TKxcCustomTreeView::CreateParams(TCreateParams& Params) {
  TKxExCustomTreeView::CreateParams(Params);
  if (FHotTrackStyle) Params.Style |= TVS_TRACKSELECT;
  if (FCheckBoxesStyle) Params.Style |= TVS_CHECKBOXES;
  // The native style is a negative one, so the bit is set when tool tips are off.
  if (!FToolTipsStyle) Params.Style |= TVS_NOTOOLTIPS;
}

// Writes the state straight to the native item. Only bits named in StateMask change; the others
// keep their value. A null Node is ignored, which lets callers pass on the result of a failed
// lookup.
void TKxcCustomTreeView::SetNodeState_(TTreeNode* Node, UINT StateMask, UINT State) {
  if (!Node) return;
  TTVItem I;
  I.mask = TVIF_STATE;
  I.hItem = Node->GetItemId();
  I.stateMask = StateMask;
  I.state = State;
  Perform(TVM_SETITEM, 0, LPARAM(&I));
}

void TKxcCustomTreeView::SetNodeBoldState(TTreeNode* Node, bool Bold) {
  // With the mask on TVIS_BOLD, a state of 0 clears just that bit and leaves selection, expansion
  // and state image alone.
  SetNodeState_(Node, TVIS_BOLD, Bold ? TVIS_BOLD : 0);
}

void TKxcCustomTreeView::UpdateFlatScrollBar() {
  // PaintWindow ends with this call, so a failure to update the range is dropped here instead of
  // breaking off a paint.
  try {
    if (HandleAllocated()) UpdateScrollRange();
  } catch (...) {
  }
}

void TKxcCustomTreeView::CNNotify(TMessage& M) {
  auto* H = reinterpret_cast<TNMHdr*>(M.LParam);
  if (H && H->code == TVN_SELCHANGING && FBoldSelection) {
    auto* T = reinterpret_cast<TNMTreeView*>(H);
    // The item handles are copied before the handlers run and turned into nodes only afterwards,
    // because a handler may delete nodes or the tree itself.
    const HTREEITEM Old = T->itemOld.hItem, New = T->itemNew.hItem;
    TComponentWatch Watch(this);
    inherited::Dispatch(M);
    // A change that OnChanging refused leaves the bold where it is.
    if (Watch.Gone() || M.Result != 0) return;
    TTreeNodes* Items = GetItems();
    SetNodeBoldState(Items->GetNode(Old), false);
    SetNodeBoldState(Items->GetNode(New), true);
    // The message has already been dispatched in this branch; falling through would dispatch it
    // twice.
    return;
  }
  // FEditing makes PaintWindow leave the scroll bars alone during a label edit. OnEndEdit runs
  // while Editing() still returns true and before the base class handles the notification.
  if (H) switch (H->code) {
      case TVN_BEGINLABELEDIT: FEditing = true; break;
      case TVN_ENDLABELEDIT:
        if (OnEndEdit) OnEndEdit(this);
        FEditing = false;
        break;
      default: break;
    }
  inherited::Dispatch(M);
}

void TKxcCustomTreeView::CMDesignHitTest(TMessage& M) {
  // The coordinates are signed 16-bit halves of LParam: a low word of 0xFFFF means X = -1, not
  // 65535.
  const Integer X = Integer(SmallInt(M.LParam & 0xFFFF)), Y = Integer(SmallInt((M.LParam >> 16) & 0xFFFF));
  // A result of 1 makes the form designer pass the mouse to the tree, so nodes can be expanded and
  // collapsed at design time; elsewhere the click stays with the designer.
  M.Result = GetHitTestInfoAt(X, Y).Contains(htOnButton) ? 1 : 0;
}

void TKxcCustomTreeView::PaintWindow(HDC DC) {
  // FWallpaper may still be null here, or hold an empty bitmap; both take the plain path below.
  const bool Wall = !ComponentState().Contains(csDestroying) && IsItAFilledBitmap(FWallpaper.get());
  if (!Wall) {
    TKxExCustomTreeView::PaintWindow(DC);
  } else {
    const TRect Client = GetClientRect();
    const Integer W = Client.Width(), H = Client.Height();
    // The tree painted off screen, then its background replaced by the
    // tiled wallpaper.
    TBitmap S(W, H), P(W, H);
    TRect All(0, 0, W, H);
    CreateBitmapExt(P.Canvas()->GetHandle(), FWallpaper.get(), All, 0, 0, fwoTile, fdsDefault, false, 0, 0);
    TKxExCustomTreeView::PaintWindow(S.Canvas()->GetHandle());
    // The bevel must be on S before the background is replaced below, since the finished S is what
    // gets copied to the window.
    if (TTreeNode* N = GetSelected()) {
      TRect R = N->DisplayRect(true);
      R.Right -= 1, R.Bottom -= 1;
      DrawBoxEx(S.Canvas()->GetHandle(), R, FBevelSelection->GetSides(), FBevelSelection->GetInner(),
                FBevelSelection->GetOuter(), FBevelSelection->GetBold(), 0, true);
    }
    // GetColor may return a system colour constant, while GetPixel returns real RGB values, so the
    // colour is resolved before comparing.
    const TColor Back = ColorToRGB(GetColor());
    TDeviceContext& SD = *S.Canvas()->DC();
    TDeviceContext& PD = *P.Canvas()->DC();
    // Each pixel that has exactly the tree's background colour takes the wallpaper's pixel at the
    // same place, including such pixels inside icons or text. The work grows with the area: a
    // client of 200 x 100 means 20000 comparisons.
    for (Integer Y = 0; Y < H; ++Y)
      for (Integer X = 0; X < W; ++X)
        if (SD.GetPixel(X, Y) == Back) SD.SetPixel(X, Y, PD.GetPixel(X, Y));
    // The finished picture reaches the window in a single copy, so the intermediate steps are not
    // visible.
    if (TDeviceContext* D = TDeviceContext::FromHandle(DC)) D->BitBlt(0, 0, W, H, &SD, 0, 0, SRCCOPY);
  }
  TWMPaint Msg{};
  // Runs after either way of painting, so the handler draws over the finished tree.
  if (OnDraw) OnDraw(this, Msg);
  if (FOptions.Contains(ftvFlatScroll) && !FEditing) UpdateFlatScrollBar();
}

// --- nodes in form files ---------------------------------------------------

String TKxcCustomTreeView::NodesText() const {
  // Each text is preceded by its length, so it may itself contain colons or line breaks. A root
  // node "Ab" with state 1 and both image indexes 0 becomes "0 1 0 0 2:Ab" and a line break.
  std::ostringstream O;
  EachNode(GetItems(), [&](TTreeNode* N) {
    O << N->GetLevel() << ' ' << N->GetStateIndex() << ' ' << N->GetImageIndex() << ' ' << N->GetSelectedIndex()
      << ' ' << N->GetText().size() << ':' << N->GetText() << '\n';
  });
  return O.str();
}

// Works in two passes: the first parses and checks everything into Lines, the second replaces the
// nodes. A damaged text therefore raises EReadError while the old nodes are still in place. An
// empty text clears the tree.
void TKxcCustomTreeView::ReadNodesText(const String& Text) {
  std::vector<TNodeLine> Lines;
  size_t Pos = 0;
  auto Fail = [] { throw EReadError("Damaged tree node data"); };
  while (Pos < Text.size()) {
    TNodeLine L;
    // Only the numbers up to the colon are parsed from this piece, so 64 characters are enough and
    // long texts are not copied again for each node. The node's own text is cut from the full
    // string further down.
    std::istringstream In(Text.substr(Pos, std::min<size_t>(Text.size() - Pos, 64)));
    size_t Len = 0;
    char Colon = 0;
    if (!(In >> L.Level >> L.State >> L.Image >> L.Selected >> Len >> Colon) || Colon != ':') Fail();
    // tellg gives the length of the part before the text. For "0 1 0 0 2:Ab" at Pos 0 it is 10, so
    // the text covers 10 and 11, the line break must be at 12 and the next line starts at 13.
    const size_t Start = Pos + size_t(In.tellg());
    // The order of the tests matters: the first keeps the unsigned subtraction from wrapping, the
    // second ensures that Start + Len is a valid index for the third.
    if (Start > Text.size() || Text.size() - Start < Len + 1 || Text[Start + Len] != '\n') Fail();
    // A level may go one deeper than the node before it, no more.
    const Integer Deepest = Lines.empty() ? 0 : Lines.back().Level + 1;
    // The first node must have level 0. States stop at 15 because the native item keeps the state
    // image index in four bits.
    if (L.Level < 0 || L.Level > Deepest || L.State < -1 || L.State > 15) Fail();
    L.Text = Text.substr(Start, Len);
    Lines.push_back(std::move(L));
    Pos = Start + Len + 1;
  }
  TTreeNodes* Items = GetItems();
  Items->BeginUpdate();
  // EndUpdate has to run on failure too, or the tree would stay locked against repainting; hence
  // the rethrow below.
  try {
    Items->Clear();
    // Path holds the ancestors of the next node, one for each level. Cutting it to L.Level leaves
    // the parent at the back. For levels 0, 1, 1, 2 the third node cuts it back to the root, and
    // the fourth becomes a child of the third. The level check above ensures that resize only ever
    // shrinks it; growing would add null parents.
    std::vector<TTreeNode*> Path;
    for (const TNodeLine& L : Lines) {
      Path.resize(size_t(L.Level));
      TTreeNode* N = Items->AddChild(Path.empty() ? nullptr : Path.back(), L.Text);
      N->SetImageIndex(L.Image);
      N->SetSelectedIndex(L.Selected);
      // With -1 the node keeps the state it got on insertion, which in the check tree is 1, set by
      // TVMInsertItem.
      if (L.State != -1) N->SetStateIndex(L.State);
      Path.push_back(N);
    }
  } catch (...) {
    Items->EndUpdate();
    throw;
  }
  Items->EndUpdate();
}

void TKxcCustomTreeView::DefineProperties(TFiler* Filer) {
  TKxExCustomTreeView::DefineProperties(Filer);
  // An empty tree writes no NodeData. Reading goes through the virtual ReadNodesText, so the check
  // tree learns that states were loaded.
  Filer->DefineProperty(
      "NodeData", [this](TReader* R) { ReadNodesText(R->ReadString()); },
      [this](TWriter* W) { W->WriteString(NodesText()); }, GetItems()->Count() > 0);
}

// ---------------------------------------------------------------------------
// TKxcCheckTreeView
// ---------------------------------------------------------------------------
TKxcCheckTreeView::TKxcCheckTreeView(TComponent* AOwner)
    : TKxcCustomTreeView(AOwner),
      FImages(std::make_unique<TImageList>(nullptr)),
      FGlyphChecked(std::make_unique<TBitmap>()),
      FGlyphUnChecked(std::make_unique<TBitmap>()),
      FGlyphSemiChecked(std::make_unique<TBitmap>()) {
  // The tree only borrows the list. The destructor detaches it first, because FImages is destroyed
  // before the base class part of the object.
  SetStateImages(FImages.get());
  if (ComponentState().Contains(csDesigning)) SetChecksScheme(2);
}

TKxcCheckTreeView::~TKxcCheckTreeView() { SetStateImages(nullptr); }

void TKxcCheckTreeView::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxcCheckTreeView*>(Source);
  if (!S) return TKxcCustomTreeView::Assign(Source);
  if (S == this) return;
  OnChangeCheck = S->OnChangeCheck;
  FGlyphChecked->Assign(S->FGlyphChecked.get());
  FGlyphUnChecked->Assign(S->FGlyphUnChecked.get());
  SetChecksScheme(S->FChecksScheme);
  FCheckStateInheritance = S->FCheckStateInheritance;
}

void TKxcCheckTreeView::TVMInsertItem(TMessage& M) {
  if (auto* IS = reinterpret_cast<TTVInsertStruct*>(M.LParam)) {
    TTVItem& I = IS->item;
    // A node that brings no check state of its own starts unchecked.
    if (!(I.mask & TVIF_STATE) || !(I.stateMask & TVIS_STATEIMAGEMASK)) {
      I.mask |= TVIF_STATE | TVIF_HANDLE;
      I.stateMask |= TVIS_STATEIMAGEMASK;
      // The state image index sits in bits 12 to 15, so index 1 is 0x1000; the remaining state
      // bits stay as they came. Index 0 would show no image at all.
      I.state = (I.state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(1);
    }
  }
  inherited::Dispatch(M);
}

void TKxcCheckTreeView::ReadNodesText(const String& Text) {
  TKxcCustomTreeView::ReadNodesText(Text);
  // Reached only if the base class accepted the text; Loaded then keeps the stored states instead
  // of resetting them.
  FStatesRead = true;
}

void TKxcCheckTreeView::Loaded() {
  TKxcCustomTreeView::Loaded();
  // With -1 the pictures come from the glyph properties, which have been read by now. A scheme of
  // 0, the field's starting value, selects scheme 2. Any other scheme is loaded again if its
  // pictures are absent.
  if (FChecksScheme == -1)
    RebuildImages();
  else if (FChecksScheme == 0)
    SetChecksScheme(2);
  else if (FImages->Count() == 0) {
    const Integer N = FChecksScheme;
    // SetChecksScheme returns at once when the number is unchanged, so a different one is stored
    // first to force the load.
    FChecksScheme = -2;
    SetChecksScheme(N);
  }
  // Nodes keep the check states stored with them; only nodes without one
  // become unchecked.
  EachNode(GetItems(), [&](TTreeNode* N) {
    // States 1 to 3 survive only when they came from the form file. The state is set directly on
    // the node, so OnChangeCheck does not fire during loading.
    if (!FStatesRead || N->GetStateIndex() < 1 || N->GetStateIndex() > 3) N->SetStateIndex(1);
  });
  FStatesRead = false;
}

bool TKxcCheckTreeView::Checked(TTreeNode* Node) const { return Node && Node->GetStateIndex() != 1; }

// Unlike Toggle, this does not pass the state on to the parent or the children. A semi-checked
// node has state 3, which differs from both possible values of New, so it is not taken as already
// set.
void TKxcCheckTreeView::SetChecked(TTreeNode* Node, bool Value) {
  if (!Node) return;
  const Integer New = Value ? 2 : 1;
  if (Node->GetStateIndex() == New) return;
  SetStateIndex(Node, New);
  if (OnChangeCheck) OnChangeCheck(this, Node);
}

TTreeNode* TKxcCheckTreeView::CheckedItem() const {
  TTreeNode* Found = nullptr;
  EachNode(GetItems(), [&](TTreeNode* N) {
    // EachNode cannot stop early, so the test on Found keeps the first match while the rest are
    // walked.
    if (!Found && N->GetStateIndex() == 2) Found = N;
  });
  return Found;
}

// Setting the state image marks the node for repainting. The caption has not changed, so its
// rectangle is taken off the update region again and only the area outside it is redrawn.
void TKxcCheckTreeView::Apply(TTreeNode* Node, Integer State) {
  TRect R = Node->DisplayRect(true);
  Node->SetStateIndex(State);
  if (HandleAllocated()) ValidateRect(WindowHandle(), &R);
}

void TKxcCheckTreeView::SetStateIndex(TTreeNode* Node, Integer State) {
  if (!Node) return;
  // A radio button cannot be switched off directly, only by checking another node. Checking one
  // resets all others in the whole tree, not just its siblings; nodes without a state image are
  // skipped.
  if (FCheckKind == fckRadioButtons) {
    if (State == 1) return;
    if (State == 2) {
      EachNode(GetItems(), [&](TTreeNode* N) {
        if (N != Node && N->GetStateIndex() > 0) Apply(N, 1);
      });
    }
  }
  Apply(Node, State);
}

void TKxcCheckTreeView::Toggle(TTreeNode* Node) {
  if (!Node || Node->GetStateIndex() <= 0) return;
  TComponentWatch Watch(this);
  // Check boxes turn 2 into 1, and both 1 and 3 into 2. Radio buttons always go to 2.
  const Integer New = (Node->GetStateIndex() == 2 && FCheckKind == fckCheckBoxes) ? 1 : 2;
  SetStateIndex(Node, New);
  const UINT_PTR Id = Node->GetItemId() ? reinterpret_cast<UINT_PTR>(Node->GetItemId()) : 0;
  // A handler may delete nodes, the tree or its form: look the node up again.
  auto Alive = [&] { return !Watch.Gone() && GetItems()->GetNode(reinterpret_cast<HTREEITEM>(Id)) == Node; };
  if (OnChangeCheck) OnChangeCheck(this, Node);
  if (!Alive() || !FCheckStateInheritance) return;
  if (TTreeNode* P = Node->GetParent()) {
    Integer Count = 0, On = 0;
    for (TTreeNode* C = P->GetFirstChild(); C; C = C->GetNextSibling(), ++Count) On += C->GetStateIndex() == 2;
    // The parent sums up its direct children: with three children, none checked gives 1, all three
    // give 2, and one or two give 3.
    SetStateIndex(P, On == 0 ? 1 : On == Count ? 2 : 3);
  }
  // Read once before the loop, so all descendants get the same state even if a handler changes
  // Node meanwhile.
  const Integer State = Node->GetStateIndex(), Level = Node->GetLevel();
  // Kept by id: a handler may delete any of them before its turn.
  std::vector<HTREEITEM> Below;
  // In index order the descendants directly follow their node, so the walk ends at the first node
  // that is not deeper. From a node on level 1 followed by levels 2, 3, 2, 1 it collects three.
  for (TTreeNode* N = Node->GetNext(); N && N->GetLevel() > Level; N = N->GetNext()) Below.push_back(N->GetItemId());
  for (HTREEITEM Id : Below) {
    if (!Alive()) return;
    TTreeNode* N = GetItems()->GetNode(Id);
    // A node deleted by an earlier handler is skipped; if Node itself or the tree is gone, the
    // whole pass ends above.
    if (!N) continue;
    SetStateIndex(N, State);
    if (OnChangeCheck) OnChangeCheck(this, N);
  }
}

void TKxcCheckTreeView::WMLButtonDown(TMessage& M) {
  const Integer X = Integer(SmallInt(M.LParam & 0xFFFF)), Y = Integer(SmallInt((M.LParam >> 16) & 0xFFFF));
  TComponentWatch Watch(this);
  // The base class handles the click first, so Toggle works on the selection as it stands
  // afterwards. That dispatch can run handlers that destroy the tree, hence the check before any
  // member is used.
  inherited::Dispatch(M);
  if (Watch.Gone()) return;
  if (GetHitTestInfoAt(X, Y).Contains(htOnStateIcon)) Toggle(GetSelected());
}

void TKxcCheckTreeView::WMKeyDown(TMessage& M) {
  TComponentWatch Watch(this);
  // The key is noted before the dispatch, which may alter the message. Key repeat sends further
  // messages, so holding Space keeps toggling.
  const bool Space = M.WParam == VK_SPACE;
  inherited::Dispatch(M);
  if (!Watch.Gone() && Space) Toggle(GetSelected());
}

void TKxcCheckTreeView::SetChecksScheme(Integer N) {
  if (FChecksScheme == N) return;
  FChecksScheme = N;
  // Negative values only record that no built-in set is in use; the image list is left to
  // RebuildImages.
  if (N < 0) return;
  KxcRegisterTreeCheckResources();
  FImages->Clear();
  try {
    TBitmap Strip;
    Strip.LoadFromResourceName(0, "KxcCheckTreeViewCHECKS" + std::to_string(N));
    // The image size must be set before the strip is added, because the list cuts the strip by it:
    // 64 x 16 yields images 0 to 3. Image 0 is filler, since state image 0 means none.
    FImages->SetWidth(16);
    FImages->SetHeight(16);
    FImages->AddMasked(&Strip, TColor(0x008080));
  } catch (const Exception&) {
    // A number without a picture set, such as 7, ends up here and falls back to -1, with the image
    // list already cleared.
    FChecksScheme = -1;
    return;
  }
  // Copies the pictures into the glyph properties, bypassing their setters, which would reset the
  // scheme to -1. Scheme 4 has only images 0 and 1, so its checked and semi-checked glyphs become
  // empty.
  for (auto [I, G] : {std::pair{1, FGlyphUnChecked.get()}, {2, FGlyphChecked.get()}, {3, FGlyphSemiChecked.get()}})
    if (!FImages->GetBitmap(I, G)) G->SetSize(0, 0);
  Invalidate();
}

void TKxcCheckTreeView::RebuildImages() {
  // The checked and unchecked pictures are both required; until then the list stays as it is. This
  // matters when glyphs are set one after the other. The semi-checked picture is optional.
  if (!IsItAFilledBitmap(FGlyphChecked.get()) || !IsItAFilledBitmap(FGlyphUnChecked.get())) return;
  FImages->Clear();
  // All images in a list share one size, so the smallest width and height win: 18 x 18 and 16 x 16
  // give 16 x 16.
  Integer W = std::min(FGlyphChecked->Width(), FGlyphUnChecked->Width());
  Integer H = std::min(FGlyphChecked->Height(), FGlyphUnChecked->Height());
  if (IsItAFilledBitmap(FGlyphSemiChecked.get())) {
    W = std::min(W, FGlyphSemiChecked->Width());
    H = std::min(H, FGlyphSemiChecked->Height());
  }
  FImages->SetWidth(W);
  FImages->SetHeight(H);
  auto Add = [&](TBitmap* B) {
    // The bottom left pixel supplies the transparent colour, so it must belong to the picture's
    // background.
    if (IsItAFilledBitmap(B)) FImages->AddMasked(B, B->Canvas()->GetPixel(0, B->Height() - 1));
  };
  // The unchecked picture goes in twice to fill the unused index 0. That puts unchecked at 1,
  // checked at 2 and semi-checked at 3, matching the state numbers.
  Add(FGlyphUnChecked.get());
  Add(FGlyphUnChecked.get());
  Add(FGlyphChecked.get());
  Add(FGlyphSemiChecked.get());
}

// Setting one glyph ends the built-in scheme, but the other glyphs keep the pictures copied from
// it, so a single picture can be replaced. Null is ignored.
void TKxcCheckTreeView::SetGlyphChecked(TBitmap* V) {
  if (!V) return;
  FGlyphChecked->Assign(V);
  FChecksScheme = -1;
  RebuildImages();
  Invalidate();
}

void TKxcCheckTreeView::SetGlyphUnChecked(TBitmap* V) {
  if (!V) return;
  FGlyphUnChecked->Assign(V);
  FChecksScheme = -1;
  RebuildImages();
  Invalidate();
}

void TKxcCheckTreeView::SetGlyphSemiChecked(TBitmap* V) {
  if (!V) return;
  FGlyphSemiChecked->Assign(V);
  FChecksScheme = -1;
  RebuildImages();
  Invalidate();
}

// ---------------------------------------------------------------------------
// Type information
// ---------------------------------------------------------------------------
#define KXC_TREE_PROPS                                                                              \
  .Prop("Wallpaper", &C::GetWallpaper, &C::SetWallpaper)                                            \
      .Prop("Options", &C::GetOptions, &C::SetOptions)                                              \
      .Type(TcrvTreeViewOptionsTypeInfo())                                                          \
      .Default(TcrvTreeViewOptions{})                                                               \
      .Prop("BoldSelection", &C::GetBoldSelection, &C::SetBoldSelection)                            \
      .Default(0)                                                                                   \
      .Prop("BevelSelection", &C::GetBevelSelection, &C::SetBevelSelection)                         \
      .Prop("HotTrack", &C::GetHotTrack, &C::SetHotTrack)                                           \
      .Default(0)                                                                                   \
      .Prop("CheckBoxes", &C::GetCheckBoxes, &C::SetCheckBoxes)                                     \
      .Default(0)                                                                                   \
      .Prop("ToolTips", &C::GetToolTips, &C::SetToolTips)                                           \
      .Default(1)                                                                                   \
      .Prop("ShowButtons", &C::GetShowButtons, &C::SetShowButtons)                                  \
      .Default(1)                                                                                   \
      .Prop("ShowLines", &C::GetShowLines, &C::SetShowLines)                                        \
      .Default(1)                                                                                   \
      .Prop("ShowRoot", &C::GetShowRoot, &C::SetShowRoot)                                           \
      .Default(1)                                                                                   \
      .Prop("ReadOnly", &C::GetReadOnly, &C::SetReadOnly)                                           \
      .Default(0)                                                                                   \
      .Prop("RightClickSelect", &C::GetRightClickSelect, &C::SetRightClickSelect)                   \
      .Default(0)                                                                                   \
      .Prop("Indent", &C::GetIndent, &C::SetIndent)                                                 \
      .Default(19)                                                                                  \
      .Prop("SortType", &C::GetSortType, &C::SetSortType)                                           \
      .Default(stNone)                                                                              \
      .Prop("Images", &C::GetImages, &C::SetImages)                                                 \
      .Prop("BorderStyle", &C::GetBorderStyle, &C::SetBorderStyle)                                  \
      .Default(bsSingle)                                                                            \
      .Prop("OnChange", &C::OnChange)                                                               \
      .Prop("OnChanging", &C::OnChanging)                                                           \
      .Prop("OnExpanded", &C::OnExpanded)                                                           \
      .Prop("OnCollapsed", &C::OnCollapsed)                                                         \
      .Prop("OnEdited", &C::OnEdited)                                                               \
      .Prop("OnDraw", &C::OnDraw)                                                                   \
      .Prop("OnEndEdit", &C::OnEndEdit)

// Registered without a factory or published properties; the two classes below supply both. The
// property macro refers to a type C, so each of them must define that alias before using it.
VCL_CLASS_EX(TKxcCustomTreeView, TKxExCustomTreeView, nullptr, (void)0)
VCL_CLASS_EX(TKxcTreeView, TKxcCustomTreeView, &DefaultFactory<TKxcTreeView>, {
  using C = TKxcTreeView;
  RegisterEventType("FOnTNDrawEvent", FOnTNDrawEvent::Signature());
  Published<C>(Rec) KXC_TREE_PROPS.Prop("StateImages", &C::GetStateImages, &C::SetStateImages);
})
VCL_CLASS_EX(TKxcCheckTreeView, TKxcCustomTreeView, &DefaultFactory<TKxcCheckTreeView>, {
  using C = TKxcCheckTreeView;
  RegisterEventType("FOnTNDrawEvent", FOnTNDrawEvent::Signature());
  Published<C>(Rec) KXC_TREE_PROPS
      .Prop("OnChangeCheck", &C::OnChangeCheck)
      .Prop("GlyphChecked", &C::GetGlyphChecked, &C::SetGlyphChecked)
      .Prop("GlyphUnChecked", &C::GetGlyphUnChecked, &C::SetGlyphUnChecked)
      .Prop("GlyphSemiChecked", &C::GetGlyphSemiChecked, &C::SetGlyphSemiChecked)
      .Prop("CheckKind", &C::GetCheckKind, &C::SetCheckKind).Default(fckCheckBoxes)
      .Prop("ChecksScheme", &C::GetChecksScheme, &C::SetChecksScheme).NoDefault()
      .Prop("CheckStateInheritance", &C::GetCheckStateInheritance, &C::SetCheckStateInheritance).Default(0);
})

// ---------------------------------------------------------------------------
// Built-in check pictures
// ---------------------------------------------------------------------------
namespace {
// Draws image Index (1 unchecked, 2 checked, 3 semi-checked) of scheme Scheme
// at X on a strip whose background is the mask colour.
void KxcTreeCheckPicture(TCanvas* C, Integer Scheme, Integer Index) {
  // Each image is 16 pixels wide, so image 2 starts at X = 32 and its box at 34.
  const Integer X = Index * 16;
  const bool Round = Scheme == 3 || Scheme == 5;
  const TColor Face = Index == 3 ? TColor(0xC0C0C0) : clWhite;
  // Colours are stored as blue, green, red, so 0x800000 is a dark blue. None of the colours used
  // here may equal the mask colour 0x008080, or those pixels would turn transparent.
  const TColor Rim = Scheme == 1 ? TColor(0x808080) : Scheme == 5 ? TColor(0x800000) : TColor(0x404040);
  C->Pen()->SetColor(Rim);
  C->Brush()->SetColor(Face);
  if (Round)
    C->Ellipse(X + 2, 2, X + 14, 14);
  else
    C->Rectangle(X + 2, 2, X + 15, 15);
  if (Index == 1) return;
  C->Pen()->SetColor(Index == 3 ? TColor(0x808080) : clBlack);
  C->Brush()->SetColor(Index == 3 ? TColor(0x808080) : clBlack);
  if (Round) {
    C->Ellipse(X + 5, 5, X + 11, 11);
    return;
  }
  // The tick is the same thin line drawn three times, each one pixel lower. For image 2 the first
  // pass runs from (37, 7) down to (39, 9) and up towards (44, 4).
  for (Integer I = 0; I < 3; ++I) {
    C->MoveTo(X + 5, 7 + I);
    C->LineTo(X + 7, 9 + I);
    C->LineTo(X + 12, 4 + I);
  }
}
}  // namespace

void KxcRegisterTreeCheckResources() {
  // SetChecksScheme calls this before every load, so the strips are built only on the first call.
  static bool Done = false;
  if (Done) return;
  Done = true;
  for (Integer Scheme = 0; Scheme < 6; ++Scheme) {
    // Scheme 4 holds only the hidden image 0 and the unchecked picture.
    const Integer Images = Scheme == 4 ? 2 : 4;
    TBitmap B;
    // 24 bits per pixel keep the mask colour exact, which AddMasked relies on to find the
    // background.
    B.SetPixelFormat(pf24bit);
    B.SetSize(16 * Images, 16);
    B.Canvas()->Brush()->SetColor(TColor(0x008080));
    B.Canvas()->FillRect(TRect(0, 0, 16 * Images, 16));
    // Starts at 1, so image 0 stays pure mask colour and is fully transparent.
    for (Integer I = 1; I < Images; ++I) KxcTreeCheckPicture(B.Canvas(), Scheme, I);
    TStringStream S;
    B.SaveToStream(&S);
    // These names must match the ones SetChecksScheme puts together from the prefix and the scheme
    // number.
    static const char* const Names[] = {"KxcCheckTreeViewCHECKS0", "KxcCheckTreeViewCHECKS1", "KxcCheckTreeViewCHECKS2",
                                        "KxcCheckTreeViewCHECKS3", "KxcCheckTreeViewCHECKS4", "KxcCheckTreeViewCHECKS5"};
    RegisterResourceData(RT_RCDATA, Names[Scheme], S.DataString());
  }
}

}  // namespace kx
