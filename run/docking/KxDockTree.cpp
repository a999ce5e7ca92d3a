// Zone model, geometry and the insert / remove / hide / show / resize
// algorithms of the dock-zone tree.
#include "KxDockTree.h"

#include <exception>

#include <cmath>
#include <functional>

#include "KxDockSupportProc.h"
#include "vcl/Forms.h"

namespace kx {

const TGUID IKxDockManager::IID = TGUID::FromString("{7B0AACBC-E9BF-42F8-9629-E551067090B2}");

// Indexed by the ordinal of TAlign. alTop and alBottom give doHorizontal, where zones are stacked
// one above the other; alLeft and alRight give doVertical, where they stand side by side.
const TDockOrientation KxDockAlignOrientation[7] = {doNoOrient, doHorizontal, doHorizontal, doVertical,
                                                    doVertical, doNoOrient,   doNoOrient};
// Same index: true for alBottom and alRight, where the new zone comes after the one it is dropped
// on.
const bool KxDockAlignInsertAfter[7] = {false, false, true, false, true, false, false};

namespace {

const String SDockTreeRemoveError = "Error removing control from dock tree";
const String SDockZoneNotFound = " - Dock zone not found";
const String SDockZoneHasNoCtl = " - Dock zone has no control";

// The site's client rectangle less what the site keeps for itself.
struct TSiteAccess : TWinControl {
  // AdjustClientRect is reached by naming it through a derived class; the resulting member pointer
  // can then be applied to a plain TWinControl.
  static void Adjust(TWinControl* W, TRect& R) { (W->*(&TSiteAccess::AdjustClientRect))(R); }
};

TRect AdjustedClientRect(TWinControl* Site) {
  TRect R = Site->GetClientRect();
  TSiteAccess::Adjust(Site, R);
  return R;
}

// Values outside the tables map to entry 0, which has no orientation and inserts before.
Integer AlignIndex(TAlign A) {
  const Integer I = Integer(A);
  return I >= 0 && I < 7 ? I : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// TKxDockZone
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockZone, TObject, nullptr, (void)0)

TKxDockZone::TKxDockZone(TKxDockTree* ATree) : Tree(ATree) {}

void TKxDockZone::SetVisibled(bool Value) {
  FVisibled = Value;
  // The size is kept for a later Insert, so this has to run while ZoneLimit still holds the old
  // edge; Remove collapses that edge afterwards.
  if (!Value && ParentZone)
    VisibleSize = ParentZone->Orientation != doNoOrient ? LimitSize() : Tree->FTopXYLimit;
}

namespace {

// Counts the zones of a sibling chain that pass Pred, each with its subtree
// when Deep is set.
template <class TPred>
Integer CountChain(const TKxDockZone* First, bool Forward, bool Deep, TPred Pred) {
  Integer N = 0;
  for (auto* Z = First; Z; Z = Forward ? Z->NextSibling : Z->PrevSibling) {
    N += Integer(Pred(Z));
    // ChildZones is the first child, so the recursion runs forward even when the outer chain runs
    // backward. Children of a zone that fails Pred are still counted.
    if (Deep) N += CountChain(Z->ChildZones, true, true, Pred);
  }
  return N;
}

bool Any(const TKxDockZone*) { return true; }
bool Shown(const TKxDockZone* Z) { return Z->GetVisibled(); }

}  // namespace

// These counts walk the links at each call, so they hold in the middle of a relinking. With two
// children, one of them hidden and holding two visible zones, ChildCount is 2, VisibleChildCount
// 1, ChildTotal 4 and VisibleChildTotal 3.
Integer TKxDockZone::ChildCount() const { return CountChain(ChildZones, true, false, Any); }
Integer TKxDockZone::VisibleChildCount() const { return CountChain(ChildZones, true, false, Shown); }
Integer TKxDockZone::ChildTotal() const { return CountChain(ChildZones, true, true, Any); }
Integer TKxDockZone::VisibleChildTotal() const { return CountChain(ChildZones, true, true, Shown); }
// The sibling counts start at the neighbour, so the zone itself is not included.
Integer TKxDockZone::NextSiblingCount() const { return CountChain(NextSibling, true, false, Any); }
Integer TKxDockZone::PrevSiblingCount() const { return CountChain(PrevSibling, false, false, Any); }
Integer TKxDockZone::VisibleNextSiblingCount() const { return CountChain(NextSibling, true, false, Shown); }
Integer TKxDockZone::VisiblePrevSiblingCount() const { return CountChain(PrevSibling, false, false, Shown); }
Integer TKxDockZone::VisibleNextSiblingTotal() const { return CountChain(NextSibling, true, true, Shown); }

TKxDockZone* TKxDockZone::FirstSibling() {
  auto* Z = this;
  while (Z->PrevSibling) Z = Z->PrevSibling;
  return Z;
}

TKxDockZone* TKxDockZone::LastSibling() {
  auto* Z = this;
  while (Z->NextSibling) Z = Z->NextSibling;
  return Z;
}

TKxDockZone* TKxDockZone::LastChild() const {
  auto* Z = ChildZones;
  while (Z && Z->NextSibling) Z = Z->NextSibling;
  return Z;
}

// Hidden zones stay linked in their chain, so layout code has to look past them for the real
// neighbour.
TKxDockZone* TKxDockZone::AfterClosestVisibleZone() const {
  for (auto* Z = NextSibling; Z; Z = Z->NextSibling)
    if (Z->FVisibled) return Z;
  return nullptr;
}

TKxDockZone* TKxDockZone::BeforeClosestVisibleZone() const {
  for (auto* Z = PrevSibling; Z; Z = Z->PrevSibling)
    if (Z->FVisibled) return Z;
  return nullptr;
}

TKxDockZone* TKxDockZone::FirstVisibleChildZone() const {
  for (auto* Z = ChildZones; Z; Z = Z->NextSibling)
    if (Z->FVisibled) return Z;
  return nullptr;
}

TKxDockZone* TKxDockZone::LastVisibleChildZone() const {
  TKxDockZone* Last = nullptr;
  for (auto* Z = ChildZones; Z && Z->FVisibled; Z = Z->NextSibling) Last = Z;
  return Last;
}

String TKxDockZone::GetControlName() const {
  if (!ChildControl) return String();
  // The name is the key by which SetControlName finds the control again, so a control without one
  // cannot be described and raises.
  if (ChildControl->GetName().empty()) throw EKxDockError("Docked control must have a name");
  return ChildControl->GetName();
}

// Finds where the zone begins on the axis of O, in the site's client coordinates. Beginnings are
// not stored: a zone starts at the ZoneLimit of the nearest visible sibling before it. With
// side-by-side zones ending at 100 and 300, the second begins at 100.
Integer TKxDockZone::TopLeft(TDockOrientation O) const {
  for (const TKxDockZone* W = this; W && W != Tree->FTopZone; W = W->ParentZone) {
    // A zone with no visible sibling before it begins where its ancestor begins, so the search
    // goes on upward and ends at the site's own edge.
    if (W->ParentZone && W->ParentZone->Orientation == O)
      if (auto* B = W->BeforeClosestVisibleZone()) return B->ZoneLimit;
  }
  const TRect R = AdjustedClientRect(Tree->FDockSite);
  switch (O) {
    case doHorizontal: return R.Top;
    case doVertical: return R.Left;
    default: return 0;
  }
}

Integer TKxDockZone::HeightWidth(TDockOrientation O) const {
  TKxDockZone* Top = Tree->FTopZone;
  if (O == doNoOrient) return 0;
  // The top zone and a lone control directly below it fill the site, whatever their stored limits
  // say.
  if (this == Top || (ParentZone == Top && ChildControl && Top->ChildCount() == 1)) {
    const TRect R = AdjustedClientRect(Tree->FDockSite);
    return O == doHorizontal ? R.Height() : R.Width();
  }
  // The nearest zone in a chain that is divided along O decides the extent: edges at 100 and 300
  // give 300 - 100 = 200.
  for (const TKxDockZone* W = this; W && W != Top; W = W->ParentZone)
    if (W->ParentZone && W->ParentZone->Orientation == O) return W->ZoneLimit - W->LimitBegin();
  if (!Top) return 0;
  // Nothing on the way up divides this axis, so the zone spans the whole tree. FTopXYLimit is the
  // extent along the top zone's orientation and the top's ZoneLimit the extent across it: for a
  // doHorizontal top these are height and width.
  return O == Top->Orientation ? Tree->FTopXYLimit : Top->ZoneLimit;
}

Integer TKxDockZone::LimitBegin() const {
  // A zone's ZoneLimit lies on the axis of its parent's orientation, so its beginning has to be
  // taken on that same axis. The top zone has no parent and uses its own.
  const TDockOrientation O = this == Tree->FTopZone || !ParentZone ? Orientation : ParentZone->Orientation;
  return O == doNoOrient ? 0 : TopLeft(O);
}

Integer TKxDockZone::LimitSize() const {
  const TDockOrientation O = this == Tree->FTopZone || !ParentZone ? Orientation : ParentZone->Orientation;
  return O == doNoOrient ? Tree->FTopXYLimit : HeightWidth(O);
}

TRect TKxDockZone::ZoneRect() const {
  // doVertical measures give the x values and doHorizontal ones the y values. The rectangle still
  // includes the room that Update later takes off for splitters.
  return Bounds(TopLeft(doVertical), TopLeft(doHorizontal), HeightWidth(doVertical), HeightWidth(doHorizontal));
}

void TKxDockZone::AdjustZoneLimit(Integer Value) {
  ZoneLimit = Value;
  if (PrevSibling) PrevSibling->ZoneLimit += Value;
}

void TKxDockZone::LButtonDblClkMethod() {
  // With no target site ManualDock makes the control float.
  if (ChildControl) ChildControl->ManualDock(nullptr, nullptr, alTop);
}

// Finds how far nested edges on the parent's axis reach into this zone. For a zone from 0 to 300
// with nested zones ending at 120 and 300, both the minimum and the maximum are 120.
Integer TKxDockZone::GetSplitterLimit(bool IsMin) {
  Integer Limit = IsMin ? ZoneLimit : LimitBegin();
  if (ChildZones && ParentZone) ChildZones->DoGetSplitterLimit(ParentZone->Orientation, IsMin, Limit);
  return Limit;
}

void TKxDockZone::DoGetSplitterLimit(TDockOrientation Orient, bool IsMin, Integer& LimitResult) {
  if (FVisibled && ParentZone && ParentZone->Orientation == Orient) {
    if (IsMin)
      LimitResult = std::min(LimitResult, ZoneLimit);
    else if (AfterClosestVisibleZone())
      LimitResult = std::max(LimitResult, ZoneLimit);
  }
  // Both links are followed, so a call on a first child covers all its siblings and everything
  // below them.
  if (NextSibling) NextSibling->DoGetSplitterLimit(Orient, IsMin, LimitResult);
  if (ChildZones) ChildZones->DoGetSplitterLimit(Orient, IsMin, LimitResult);
}

void TKxDockZone::SetChildControlVisible(TControl* Client, bool AVisible) {
  if (Client) Client->SetVisible(AVisible);
}

void TKxDockZone::Insert(Integer DockSize, bool Hide) {
  InsertOrRemove(DockSize, true, Hide);
  // An inner zone whose children were all hidden is hidden too and has to come back first, with
  // its remembered size. The test stands before FVisibled is set, as this zone would otherwise
  // count as a visible child.
  if (ParentZone && ParentZone->VisibleChildCount() == 0) ParentZone->Insert(ParentZone->VisibleSize, Hide);
  FVisibled = true;
  if (!ParentZone) return;
  // All limits are settled before a control moves: equal shares first, then the outer edges, then
  // the controls.
  ParentZone->ResetChildren(this);
  Tree->SetNewBounds(ParentZone);
  Tree->UpdateChild(ParentZone);
}

void TKxDockZone::Remove(Integer DockSize, bool Hide) {
  InsertOrRemove(DockSize, false, Hide);
  // Only hiding marks the zone hidden and stores its size. With Hide false it stays visible until
  // RemoveZone unlinks it.
  SetVisibled(!Hide);
  // Hiding the last visible child hides the parent as well, and so on upward, stopping below the
  // top zone.
  if (ParentZone && ParentZone != Tree->FTopZone && ParentZone->VisibleChildCount() == 0)
    ParentZone->Remove(ParentZone->LimitSize(), Hide);
  if (!AfterClosestVisibleZone())
    if (auto* B = BeforeClosestVisibleZone()) {
      // When the last visible zone goes, the one before it takes over its end edge: of 0 to 100
      // and 100 to 300, the first becomes 0 to 300.
      B->ZoneLimit = ZoneLimit;
      Tree->SetNewBounds(B);
    }
  // The zone is left with no extent, its end equal to its beginning.
  ZoneLimit = LimitBegin();
}

// Gives each visible child the same size along Orientation and moves nested edges in proportion.
// Fresh is a zone just shown again, whose old limit says nothing about the earlier layout; it may
// be null.
void TKxDockZone::ResetChildren(TKxDockZone* Fresh) {
  TDockOrientation O = Orientation;
  if (O == doNoOrient) return;
  const Integer Total = HeightWidth(O);
  TKxDockZone* First = FirstVisibleChildZone();
  if (!First) return;
  Integer Size = Total / VisibleChildCount();
  const Integer Begin = First->LimitBegin();
  Tree->FShiftScaleOrientation = O;
  Tree->FParentLimit = 0;
  const Integer D0 = First->ZoneLimit - Begin;
  // An old size below 1 gives no usable ratio and would divide by zero at 0, so nested edges then
  // keep their scale.
  Tree->FScaleBy = D0 < 1 ? 1 : double(Size) / D0;
  if (Tree->FScaleBy != 1 && First->ChildZones && First->VisibleChildCount() > 0)
    Tree->ForEachAt(First->ChildZones, &TKxDockTree::ScaleChildZone, tskMiddle, tspChild);
  // OldLimit follows the edges as they were before this pass, because the old size of the next
  // zone is its ZoneLimit minus the old edge before it.
  Integer OldLimit = First == Fresh ? Begin : First->ZoneLimit;
  First->ZoneLimit = Begin + Size;
  First->Update();
  TKxDockZone* Prev = First;
  for (TKxDockZone* N = First->AfterClosestVisibleZone(); N; N = N->AfterClosestVisibleZone()) {
    const Integer D = N->ZoneLimit - OldLimit;
    Tree->FScaleBy = D < 1 ? 1 : double(Size) / D;
    // Nested edges are first moved with the zone's beginning and then scaled about it. With edges
    // 100 and 300 evened out to 150 and 300, the second zone shifts by 50 and scales by 150 / 200
    // = 0.75.
    Tree->FShiftBy = Prev->ZoneLimit - OldLimit;
    const bool HasVisibleChildren = N->ChildZones && N->VisibleChildCount() > 0;
    if (Tree->FShiftBy != 0 && HasVisibleChildren)
      Tree->ForEachAt(N->ChildZones, &TKxDockTree::ShiftZone, tskForward, tspSibling);
    // The new beginning is the fixed point of the scaling: a nested edge at 200 shifts to 250 and
    // becomes 250 * 0.75 + 0.25 * 150 = 225, still the middle of its zone.
    Tree->FParentLimit = Prev->ZoneLimit;
    if (Tree->FScaleBy != 1 && HasVisibleChildren)
      Tree->ForEachAt(N->ChildZones, &TKxDockTree::ScaleChildZone, tskForward, tspSibling);
    if (N != Fresh) OldLimit = N->ZoneLimit;
    N->ZoneLimit = Prev->ZoneLimit + Size;
    if (!N->AfterClosestVisibleZone()) {
      // The last zone takes what the division left over: 302 shared by 3 gives 100, 100 and 102. A
      // Size of 0 is raised to 1 because a remainder by zero is undefined.
      if (Size == 0) Size = 1;
      N->ZoneLimit += Total % Size;
    }
    N->Update();
    Prev = N;
  }
}

void TKxDockZone::Update() {
  TWinControl* Site = Tree->FDockSite;
  // During a batch nothing moves here; the last EndUpdate lays out the whole tree.
  if (!FVisibled || !ChildControl || Tree->FUpdateCount > 0 || Site->ComponentState().Contains(csDestroying))
    return;
  if (!ParentZone) return;
  const TDockOrientation PO = ParentZone->Orientation;
  ChildControl->DockOrientation = PO;
  Integer W = HeightWidth(doVertical), H = HeightWidth(doHorizontal);
  for (TKxDockZone* A = ParentZone; A; A = A->ParentZone)
    if (A->AfterClosestVisibleZone() && A->Orientation == PO) {
      if (PO == doHorizontal) W -= Tree->FDockSplitterWidth;
      else H -= Tree->FDockSplitterWidth;
      break;
    }
  TKxDockZone* Top = Tree->FTopZone;
  // Room for a splitter after this zone is kept when something visible follows it, or when its
  // edge lies short of the tree's outer edge on the same axis. With a splitter width of 4, a zone
  // of 100 leaves 96 before AdjustDockRect takes its part.
  if ((NextSibling && VisibleNextSiblingTotal() > 0) ||
      (ParentZone != Top && PO == Top->Orientation && ZoneLimit < Tree->FTopXYLimit) ||
      (PO != Top->Orientation && ZoneLimit < Top->ZoneLimit)) {
    if (PO == doHorizontal) H -= Tree->FDockSplitterWidth;
    else W -= Tree->FDockSplitterWidth;
  }
  TRect R = Bounds(TopLeft(doVertical), TopLeft(doHorizontal), W, H);
  Tree->AdjustDockRect(ChildControl, R);
  // A zone narrower than its grabber and splitter leaves the control no
  // room, not a negative size (which a window cannot keep, so every later
  // layout would move it again).
  R.Right = std::max(R.Right, R.Left);
  R.Bottom = std::max(R.Bottom, R.Top);
  ChildControl->SetBoundsRect(R);
}

TRect TKxDockZone::GetFrameRect() const {
  const Integer B = NextSibling ? Tree->FBorderWidth : 0;
  const Integer L = TopLeft(doVertical), T = TopLeft(doHorizontal);
  return TRect(L, T, L + HeightWidth(doVertical) - B, T + HeightWidth(doHorizontal) - B);
}

bool TKxDockZone::SetControlName(const String& Name) {
  TControl* Client = nullptr;
  Tree->FDockSite->ReloadDockedControl(Name, Client);
  if (Client) {
    // Makes InsertControl, when reached through ManualDock, put the control into this zone instead
    // of adding a new one.
    Tree->FReplacementZone = this;
    ChildControl = Client;
    DoCustomSetControlName();
    // Resets the pointer on every way out of the block, also when ManualDock throws. If it stayed
    // set, later inserts would land in this zone and hide and show requests would be ignored.
    struct TClear {
      TKxDockTree* T;
      ~TClear() { T->FReplacementZone = nullptr; }
    } Clear{Tree};
    if (IsInside) Client->ManualDock(Tree->FDockSite, nullptr, alNone);
    SetChildControlVisible(Client, ControlVisibled);
  }
  return Client != nullptr;
}

// ---------------------------------------------------------------------------
// TKxDockTree: construction and style
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockTree, TObject, nullptr, (void)0)

TKxDockTree::TKxDockTree(TWinControl* ADockSite, TKxDockZoneClass ADockZoneClass, TKxDockObservableStyle* ADockStyle)
    : FDockZoneClass(ADockZoneClass ? ADockZoneClass : &KxMakeZone<TKxDockZone>), FDockSite(ADockSite) {
  FCanvas = std::make_unique<TCanvas>();
  FStyleLink = std::make_unique<TKxDockStyleLink>();
  // The style is set before the handler is attached, so DockStyleChanged cannot be reached while
  // there is no top zone.
  FStyleLink->SetDockStyle(ADockStyle);
  FStyleLink->OnStyleChanged = TNotifyEvent([this](TObject* S) { DockStyleChanged(S); });
  FDockSite->SetShowHint(true);
  FTopZone = NewZone();
  BeginUpdate();
  try {
    for (Integer I = 0; I < FDockSite->ControlCount(); ++I) InsertControl(FDockSite->Controls(I), alLeft, nullptr);
    FTopZone->ResetChildren(nullptr);
  } catch (...) {
    EndUpdate();
    // The destructor does not run for an object whose constructor throws, so the zones made so far
    // are freed here.
    PruneZone(FTopZone);
    throw;
  }
  EndUpdate();
  // At design time the site keeps its own window procedure. FHooked records the exchange, so the
  // destructor puts back only what was replaced.
  if (!FDockSite->ComponentState().Contains(csDesigning)) {
    FOldWndProc = FDockSite->WindowProc;
    FDockSite->WindowProc = TWndMethod([this](TMessage& M) { WindowProc(M); });
    FHooked = true;
  }
}

TKxDockTree::~TKxDockTree() {
  // The style link goes first, so no style change arrives while the zones are being freed. The
  // window procedure follows, because its replacement captures this.
  FStyleLink.reset();
  if (FHooked) FDockSite->WindowProc = FOldWndProc;
  if (FTopZone) PruneZone(FTopZone);
}

void TKxDockTree::AfterConstruction() {
  TObject::AfterConstruction();
  // Sends the first style notification by hand, since the handler was attached after the style.
  FStyleLink->StyleChanged();
}

HRESULT TKxDockTree::QueryInterface(const TGUID& IID, void** Obj) {
  if (IID == IKxDockManager::IID || IID == IDockManager::IID || IID == IInterface::IID) {
    *Obj = static_cast<IKxDockManager*>(this);
    // The caller receives a reference of its own and has to give it back with Release.
    AddRef();
    return S_OK;
  }
  *Obj = nullptr;
  return E_NOINTERFACE;
}

Integer TKxDockTree::Release() {
  // The result is kept in a local, because the counter is gone once the object has deleted itself.
  const Integer R = --FRefCount;
  if (R == 0) delete this;
  return R;
}

namespace {
// Holds the tree's layout for the life of one change, so that every docked
// control is moved once, when the change is complete. Should the change
// fail, the count is still given back; a failure of the final layout then
// does not hide the first one.
class TTreeUpdate {
 public:
  explicit TTreeUpdate(TKxDockTree* Tree) : FTree(Tree), FUnwinding(std::uncaught_exceptions()) {
    FTree->BeginUpdate();
  }
  // EndUpdate moves controls and may throw; without noexcept(false) such an exception would end
  // the program.
  ~TTreeUpdate() noexcept(false) {
    // An unchanged count means the scope ended normally. Comparing with the count at construction,
    // not with zero, keeps this right when the whole batch runs during the unwinding of an earlier
    // exception.
    if (std::uncaught_exceptions() == FUnwinding) {
      FTree->EndUpdate();
      return;
    }
    try {
      FTree->EndUpdate();
    } catch (...) {
    }
  }
  TTreeUpdate(const TTreeUpdate&) = delete;
  TTreeUpdate& operator=(const TTreeUpdate&) = delete;

 private:
  TKxDockTree* FTree;
  int FUnwinding;
};
}  // namespace

void TKxDockTree::DockStyleChanged(TObject*) {
  // Both setters below ask for a layout of their own; inside the batch these requests do nothing
  // and one layout follows at the end.
  TTreeUpdate Batch(this);
  SyncWithStyle();
}

void TKxDockTree::SyncWithStyle() {
  TKxDockObservableStyle* S = GetDockStyle();
  if (!S || !S->ConjoinServerOption()) return;
  SetGrabberSize(S->ConjoinServerOption()->GetGrabbersSize());
  SetDockSplitterWidth(S->ConjoinServerOption()->GetSplitterWidth());
}

void TKxDockTree::InvalidateSite() { FDockSite->Invalidate(); }

// ---------------------------------------------------------------------------
// Updates and queries
// ---------------------------------------------------------------------------
void TKxDockTree::EndUpdate() {
  // Only the outermost call lays out. An unmatched one sets the count back to 0 and lays out at
  // once.
  if (--FUpdateCount <= 0) {
    FUpdateCount = 0;
    UpdateAll();
  }
}

void TKxDockTree::UpdateAll() { UpdateChild(nullptr); }

void TKxDockTree::UpdateChild(TKxDockZone* Zone) {
  if (FUpdateCount != 0 || FDockSite->DockClientCount() == 0) return;
  // The site realigns once after all its controls have moved, not after each.
  FDockSite->DisableAlign();
  // Switches aligning on again even when moving a control throws.
  struct TEnable {
    TWinControl* Site;
    ~TEnable() { Site->EnableAlign(); }
  } Enable{FDockSite};
  // The walk follows sibling links too, so the zones after Zone are updated along with its
  // subtree. A null Zone means the whole tree.
  ForEachAt(Zone, &TKxDockTree::UpdateZone);
}

void TKxDockTree::UpdateZone(TKxDockZone* Zone) {
  // The count is tested again because insertion and removal also pass this procedure straight to
  // ForEachAt, often in the middle of a batch.
  if (FUpdateCount == 0) Zone->Update();
}

void TKxDockTree::GetControlBounds(TControl* Control, TRect& CtlBounds) {
  TKxDockZone* Z = FindControlZone(Control);
  CtlBounds = Z ? Z->ZoneRect() : TRect();
}

TKxDockZone* TKxDockTree::FindControlZone(TControl* Control, bool WithHidden) {
  // Without this test a null Control would match the first zone that holds none, such as the top
  // zone.
  if (!Control || !FTopZone) return nullptr;
  // Depth first: the zone, its next siblings, then its children.
  std::vector<TKxDockZone*> Stack{FTopZone};
  while (!Stack.empty()) {
    TKxDockZone* Z = Stack.back();
    Stack.pop_back();
    if (Z->ChildControl == Control && (Z->GetVisibled() || WithHidden)) return Z;
    // The children are pushed first, so the sibling is taken off the stack before them.
    if (Z->ChildZones) Stack.push_back(Z->ChildZones);
    if (Z->NextSibling) Stack.push_back(Z->NextSibling);
  }
  return nullptr;
}

TKxDockZone* TKxDockTree::FindControlZoneAndLevel(TControl* Control, Integer& CtlLevel, bool WithHidden) {
  CtlLevel = 0;
  if (!Control || !FTopZone) return nullptr;
  std::vector<std::pair<TKxDockZone*, Integer>> Stack{{FTopZone, 0}};
  while (!Stack.empty()) {
    auto [Z, L] = Stack.back();
    Stack.pop_back();
    if (Z->ChildControl == Control && (Z->GetVisibled() || WithHidden)) {
      // The level counts steps down from the top zone, which is 0. It is set even when the zone
      // found is hidden and null is returned.
      CtlLevel = L;
      // Only visible zones come back from below the top zone.
      return Z == FTopZone || Z->GetVisibled() ? Z : nullptr;
    }
    if (Z->ChildZones) Stack.push_back({Z->ChildZones, L + 1});
    if (Z->NextSibling) Stack.push_back({Z->NextSibling, L});
  }
  return nullptr;
}

void TKxDockTree::ReplaceZoneChild(TControl* OldControl, TControl* NewControl) {
  if (TKxDockZone* Z = FindControlZone(OldControl, true)) Z->ChildControl = NewControl;
  UpdateAll();
}

// The next InsertControl fills the zone found here. A control that has no visible zone, or null,
// ends the replacement.
void TKxDockTree::SetReplacingControl(TControl* Control) { FReplacementZone = FindControlZone(Control); }

TControl* TKxDockTree::GetActiveControl() {
  TWinControl* A = Screen->ActiveControl();
  return A && FDockSite->ContainsControl(A) ? A : nullptr;
}

TControl* TKxDockTree::GetDockEdge(const TRect&, const TPoint&, TAlign&, TControl*) { return nullptr; }

void TKxDockTree::GetSiteInfo(TControl*, TRect& InfluenceRect, TPoint, bool&) {
  GetWindowRect(FDockSite->Handle(), InfluenceRect);
  // Widens the area that attracts a dragged control by 10 pixels per side: 100 to 300 becomes 90
  // to 310.
  InflateRect(InfluenceRect, 10, 10);
}

void TKxDockTree::SetGrabberSize(Integer Value) {
  if (Value == FGrabberSize) return;
  FGrabberSize = Value;
  UpdateAll();
  InvalidateSite();
}

void TKxDockTree::SetBorderWidth(Integer Value) {
  if (Value == FBorderWidth) return;
  FBorderWidth = Value;
  UpdateAll();
  InvalidateSite();
}

void TKxDockTree::SetDockSplitterWidth(Integer Value) {
  if (Value == FDockSplitterWidth) return;
  FDockSplitterWidth = Value;
  UpdateAll();
}

Integer TKxDockTree::GetDockSiteSizeWithOrientation(TDockOrientation Orient) {
  switch (Orient) {
    case doHorizontal: return FDockSite->Height();
    case doVertical: return FDockSite->Width();
    default: throw EKxDockError(RsEDockCannotGetValueWithNoOrient);
  }
}

void TKxDockTree::SetDockSiteSizeWithOrientation(TDockOrientation Orient, Integer Value) {
  switch (Orient) {
    case doHorizontal: FDockSite->SetHeight(Value); break;
    case doVertical: FDockSite->SetWidth(Value); break;
    default: throw EKxDockError(RsEDockCannotSetValueWithNoOrient);
  }
}

Integer TKxDockTree::GetDockSiteSize() { return GetDockSiteSizeWithOrientation(KxDockGetControlOrient(FDockSite)); }

void TKxDockTree::SetDockSiteSize(Integer Value) {
  // A site that fills its parent has no size of its own to set.
  if (FDockSite->GetAlign() == alClient) return;
  const TDockOrientation O = KxDockGetControlOrient(FDockSite);
  if (O == doNoOrient) throw EKxDockError(RsEDockCannotSetValueWithNoOrient);
  TWinControl* P = FDockSite->Parent();
  // Position and size change in separate steps, and the parent must not realign the site in
  // between.
  if (P) P->DisableAlign();
  struct TEnable {
    TWinControl* P;
    ~TEnable() {
      if (P) P->EnableAlign();
    }
  } Enable{P};
  const TAlign A = FDockSite->GetAlign();
  if (A == alClient) return;
  const Integer Old = GetDockSiteSizeWithOrientation(O);
  // A site at the bottom or right keeps its far edge and moves its near one: top 400 and height
  // 100, set to 150, gives top 350, with the bottom still at 500.
  if (A == alBottom) FDockSite->SetTop(FDockSite->Top() + Old - Value);
  if (A == alRight) FDockSite->SetLeft(FDockSite->Left() + Old - Value);
  SetDockSiteSizeWithOrientation(O, Value);
}

Integer TKxDockTree::GetDockClientLimit(TDockOrientation Orient, bool IsMin) {
  if (!FTopZone || !FTopZone->ChildZones) return 0;
  // A single child has no inner dividers, so the whole range of the site is open.
  if (FTopZone->ChildCount() == 1) return IsMin ? 0 : GetDockSiteSizeWithOrientation(Orient);
  Integer Limit;
  if (IsMin) {
    // The last visible child, also when hidden children come before it.
    TKxDockZone* Last = nullptr;
    for (TKxDockZone* C = FTopZone->ChildZones; C; C = C->NextSibling)
      if (C->GetVisibled()) Last = C;
    TKxDockZone* Z = Orient != FTopZone->Orientation ? FTopZone : Last;
    Limit = Z ? Z->LimitBegin() : 0;
  } else {
    TKxDockZone* Z = Orient != FTopZone->Orientation ? FTopZone : FTopZone->FirstVisibleChildZone();
    Limit = Z ? Z->ZoneLimit : 0;
  }
  // The value so far is a starting point: the beginning of the last visible child for the minimum,
  // the end of the first one for the maximum. The walk then tightens it with the edges of the
  // whole tree.
  FTopZone->DoGetSplitterLimit(Orient, IsMin, Limit);
  return Limit;
}

void TKxDockTree::ControlQuery(TWinControl*, TList* List) {
  if (!List) throw EAssertionFailed("Assertion failure (KxDockTree)");
  List->Clear();
  std::vector<TKxDockZone*> Stack;
  if (FTopZone) Stack.push_back(FTopZone);
  while (!Stack.empty()) {
    TKxDockZone* Z = Stack.back();
    Stack.pop_back();
    if (Is<TCustomForm>(Z->ChildControl))
      if (IKxDockClient* C = KxDockClientOf(Z->ChildControl); C && C->IsDocked()) List->Add(Z->ChildControl);
    // The sibling is pushed first, so children come before siblings in the list, the opposite of
    // the order in FindControlZone.
    if (Z->NextSibling) Stack.push_back(Z->NextSibling);
    if (Z->ChildZones) Stack.push_back(Z->ChildZones);
  }
}

TAlign TKxDockTree::GetDockAlign(TControl* Client, TControl*& DropCtl) {
  if (!DropCtl) return alRight;
  const TRect C = Client->BoundsRect(), D = DropCtl->BoundsRect();
  // The tests run in a fixed order and the first hit wins. Over a drop control of (0, 0, 200,
  // 100), a client of (0, 0, 200, 50) starts at its top, ends above its bottom and spans its
  // width, so it docks on top.
  if (C.Top <= D.Top && C.Bottom < D.Bottom && C.Right >= D.Right) return alTop;
  if (C.Left <= D.Left && C.Right < D.Right && C.Bottom >= D.Bottom) return alLeft;
  if (C.Top >= (D.Top + D.Bottom) / 2) return alBottom;
  return alRight;
}

void TKxDockTree::PositionDockRect(TControl*, TControl* DropCtl, TAlign DropAlign, TRect& DockRect) {
  // With several visible clients half of the drop control is marked; otherwise the site itself is
  // used, in half when it holds one client and whole when it is empty.
  if (DropCtl && DropCtl->DockOrientation != doNoOrient && FDockSite->VisibleDockClientCount() > 1) {
    DockRect = Bounds(DropCtl->Left(), DropCtl->Top(), DropCtl->Width(), DropCtl->Height());
    const Integer W = DockRect.Width() / 2, H = DockRect.Height() / 2;
    switch (DropAlign) {
      case alLeft: DockRect.Right = DockRect.Left + W; break;
      // Both halves get the same size, also for odd ones: a width of 101 gives 0 to 50 on the left
      // and 51 to 101 on the right.
      case alRight: DockRect.Left += DockRect.Width() - W; break;
      case alTop: DockRect.Bottom = DockRect.Top + H; break;
      case alBottom: DockRect.Top += DockRect.Height() - H; break;
      default: break;
    }
  } else {
    DockRect = TRect(0, 0, FDockSite->ClientWidth(), FDockSite->ClientHeight());
    if (FDockSite->VisibleDockClientCount() > 0) switch (DropAlign) {
        case alTop: DockRect.Bottom /= 2; break;
        case alBottom: DockRect.Top = DockRect.Bottom / 2; break;
        case alLeft: DockRect.Right /= 2; break;
        case alRight: DockRect.Left = DockRect.Right / 2; break;
        default: break;
      }
  }
  // Both branches worked in the site's client coordinates; the result is wanted on the screen.
  const TPoint O = FDockSite->ClientToScreen(TPoint(0, 0));
  OffsetRect(DockRect, O.X, O.Y);
}

void TKxDockTree::ForEachAt(TKxDockZone* Zone, TKxDockForEachZoneProc Proc, TKxDockTreeScanKind ScanKind,
                            TKxDockTreeScanPriority ScanPriority) {
  if (!Zone) {
    // A missing top zone is made here, so Proc has at least one zone to work on.
    if (!FTopZone) FTopZone = NewZone();
    Zone = FTopZone;
  }
  DoForEach(Zone, Proc, ScanKind, ScanPriority);
}

// Priority says which link is followed first, and Kind whether Proc runs before, between or after
// the two branches. For a zone with one child and one next sibling, tspChild with tskMiddle visits
// the child, the zone and then the sibling.
void TKxDockTree::DoForEach(TKxDockZone* Zone, TKxDockForEachZoneProc Proc, TKxDockTreeScanKind Kind,
                            TKxDockTreeScanPriority Priority) {
  // The links are read before Proc runs: a zone it changes still leads on.
  TKxDockZone* First = Priority == tspChild ? Zone->ChildZones : Zone->NextSibling;
  TKxDockZone* Second = Priority == tspChild ? Zone->NextSibling : Zone->ChildZones;
  if (Kind == tskForward) (this->*Proc)(Zone);
  if (First) DoForEach(First, Proc, Kind, Priority);
  if (Kind == tskMiddle) (this->*Proc)(Zone);
  if (Second) DoForEach(Second, Proc, Kind, Priority);
  if (Kind == tskBackward) (this->*Proc)(Zone);
}

// ---------------------------------------------------------------------------
// Scaling and shifting
// ---------------------------------------------------------------------------
void TKxDockTree::ScaleZone(TKxDockZone* Zone) {
  // Scales about the origin, where ScaleChildZone keeps the fixed point its caller has set.
  FParentLimit = 0;
  ScaleChildZone(Zone);
}

void TKxDockTree::ScaleChildZone(TKxDockZone* Zone) {
  // Edges on the other axis are left alone, as the factor was worked out for one axis.
  if (!Zone->ParentZone || !Zone->GetVisibled() || Zone->ParentZone->Orientation != FShiftScaleOrientation) return;
  Zone->ZoneLimit = Integer(std::nearbyint(Zone->ZoneLimit * FScaleBy + (1 - FScaleBy) * FParentLimit));
}

void TKxDockTree::ShiftZone(TKxDockZone* Zone) {
  if (Zone == FTopZone || !Zone->ParentZone || Zone->ParentZone->Orientation != FShiftScaleOrientation) return;
  Zone->ZoneLimit += FShiftBy;
  // A zone pushed below the minimum is widened again. LimitBegin reads the edge of the sibling
  // before it, so that sibling has to be shifted first; this is why ResetChildren walks forward.
  if (Zone->LimitSize() < FMinSize) Zone->ZoneLimit = Zone->LimitBegin() + FMinSize;
}

// ---------------------------------------------------------------------------
// Insertion
// ---------------------------------------------------------------------------
void TKxDockTree::InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl) {
  // The control takes over an existing zone with its place and size, and the tree keeps its shape.
  if (FReplacementZone) {
    FReplacementZone->ChildControl = Control;
    FReplacementZone->Update();
    return;
  }
  if (!FTopZone) return;
  // A form coming back to a site that kept a hidden zone for it loses that
  // zone first; when it was the site's only zone, the form docks into an
  // empty tree.
  if (FTopZone->ChildZones)
    if (TKxDockZone* Old = FindControlZone(Control, true)) {
      TTreeUpdate Batch(this);
      RemoveZone(Old, false);
    }
  // RemoveZone can put another zone at the top, so FTopZone is read afresh.
  if (!FTopZone) return;
  if (!FTopZone->ChildZones) {
    // The first control fills the site and needs no orientation yet; the second one brings it.
    TRect R = AdjustedClientRect(FDockSite);
    Integer W = R.Width(), H = R.Height();
    // An auto-sized site without clients may have no extent, so the control's floating size stands
    // in for a zero width or height.
    if (FDockSite->GetAutoSize()) {
      if (W == 0) W = Control->GetUndockWidth();
      if (H == 0) H = Control->GetUndockHeight();
    }
    R = Bounds(R.Left, R.Top, W, H);
    AdjustDockRect(Control, R);
    Control->SetBoundsRect(R);
    TKxDockZone* Z = NewZone();
    Z->ChildControl = Control;
    Z->ParentZone = FTopZone;
    FTopZone->ChildZones = Z;
  } else {
    TTreeUpdate Batch(this);
    if (InsertAt == alNone || InsertAt == alClient) InsertAt = alRight;
    TKxDockZone* DropZone = FindControlZone(DropCtl);
    TDockOrientation NewOrientation = KxDockAlignOrientation[AlignIndex(InsertAt)];
    // While there is one child the top zone's orientation is open, and the new control decides it.
    // The two extents are stored to match: for doHorizontal the width goes to ZoneLimit and the
    // height to FTopXYLimit.
    if (FTopZone->ChildCount() == 1) {
      TKxDockZone* Only = FTopZone->ChildZones;
      FTopZone->Orientation = NewOrientation;
      if (NewOrientation == doHorizontal) {
        FTopZone->ZoneLimit = Only->HeightWidth(doVertical);
        FTopXYLimit = Only->HeightWidth(doHorizontal);
      } else if (NewOrientation == doVertical) {
        FTopZone->ZoneLimit = Only->HeightWidth(doHorizontal);
        FTopXYLimit = Only->HeightWidth(doVertical);
      }
    }
    TKxDockZone* Added = NewZone();
    Added->ChildControl = Control;
    // A control added along the axis of its target's chain becomes one more sibling. Dropped at
    // the bottom of one of two side-by-side zones, it shares that zone's place under a new
    // doHorizontal parent.
    const TDockOrientation Current =
        DropZone && DropZone->ParentZone ? DropZone->ParentZone->Orientation : FTopZone->Orientation;
    if (NewOrientation == doNoOrient) NewOrientation = Current;
    const bool After = KxDockAlignInsertAfter[AlignIndex(InsertAt)];
    if (Current == NewOrientation)
      InsertSibling(Added, DropZone, After, true);
    else
      InsertNewParent(Added, DropZone, NewOrientation, After, true);
  }
  InvalidateSite();
}

void TKxDockTree::InsertSibling(TKxDockZone* NewZone, TKxDockZone* SiblingZone, bool InsertLast, bool Update) {
  // A control dropped on itself has no target and goes to the start or end of the top level.
  if (SiblingZone && NewZone->ChildControl && SiblingZone->ChildControl == NewZone->ChildControl) SiblingZone = nullptr;
  if (!SiblingZone) {
    SiblingZone = FTopZone->ChildZones;
    if (InsertLast) SiblingZone = SiblingZone->LastSibling();
  }
  TKxDockZone* Parent = SiblingZone->ParentZone;
  NewZone->ParentZone = Parent;
  if (InsertLast) {
    NewZone->PrevSibling = SiblingZone;
    NewZone->NextSibling = SiblingZone->NextSibling;
    if (NewZone->NextSibling) NewZone->NextSibling->PrevSibling = NewZone;
    SiblingZone->NextSibling = NewZone;
  } else {
    // If the target was the first child, the parent's ChildZones has to move to the new zone, or
    // walks from the parent would miss it.
    NewZone->NextSibling = SiblingZone;
    NewZone->PrevSibling = SiblingZone->PrevSibling;
    if (NewZone->PrevSibling) NewZone->PrevSibling->NextSibling = NewZone;
    else if (Parent) Parent->ChildZones = NewZone;
    SiblingZone->PrevSibling = NewZone;
  }
  if (Update && Parent) {
    // Earlier sizes are not kept: zones of 100 and 200 and a new one sharing 300 get 100 each.
    Parent->ResetChildren(nullptr);
    UpdateChild(Parent);
  }
}

void TKxDockTree::InsertNewParent(TKxDockZone* NewZone, TKxDockZone* SiblingZone, TDockOrientation ParentOrientation,
                                  bool InsertLast, bool Update) {
  // The parameter NewZone hides the method of the same name, hence this->.
  TKxDockZone* NewParent = this->NewZone();
  NewParent->Orientation = ParentOrientation;
  if (SiblingZone) {
    // The new parent takes over the target's edge and links, so the chain around it does not
    // notice the change. Target and new zone then hang below it as a chain of two.
    NewParent->ZoneLimit = SiblingZone->ZoneLimit;
    NewParent->ParentZone = SiblingZone->ParentZone;
    NewParent->PrevSibling = SiblingZone->PrevSibling;
    NewParent->NextSibling = SiblingZone->NextSibling;
    if (NewParent->PrevSibling) NewParent->PrevSibling->NextSibling = NewParent;
    else if (NewParent->ParentZone) NewParent->ParentZone->ChildZones = NewParent;
    if (NewParent->NextSibling) NewParent->NextSibling->PrevSibling = NewParent;
    SiblingZone->ParentZone = NewParent;
    NewZone->ParentZone = NewParent;
    TKxDockZone* A = InsertLast ? SiblingZone : NewZone;
    TKxDockZone* B = InsertLast ? NewZone : SiblingZone;
    NewParent->ChildZones = A;
    A->PrevSibling = nullptr;
    A->NextSibling = B;
    B->PrevSibling = A;
    B->NextSibling = nullptr;
    // The target's limit was measured on the old axis. On the new one, the container's end is the
    // limit of the zone above the new parent.
    if (InsertLast && NewParent->ParentZone) SiblingZone->ZoneLimit = NewParent->ParentZone->ZoneLimit;
  } else {
    TKxDockZone* OldTop = FTopZone;
    // The new top divides the other axis, so the two extents change roles. Side-by-side zones 300
    // wide and 200 high had FTopXYLimit 300 and ZoneLimit 200; below a doHorizontal top these
    // become 200 and 300.
    NewParent->ZoneLimit = FTopXYLimit;
    FTopXYLimit = OldTop->ZoneLimit;
    FShiftScaleOrientation = ParentOrientation;
    // The old tree gives half of its extent on the new axis to the new zone.
    FScaleBy = 0.5;
    OldTop->ParentZone = NewParent;
    NewZone->ParentZone = NewParent;
    if (InsertLast) {
      // The old top now counts as a child, so its flag has to tell whether anything in it shows.
      OldTop->SetVisibled(OldTop->VisibleChildCount() > 0);
      NewParent->ChildZones = OldTop;
      OldTop->NextSibling = NewZone;
      NewZone->PrevSibling = OldTop;
      FTopZone = NewParent;
      ForEachAt(OldTop, &TKxDockTree::ScaleZone);
    } else {
      NewParent->ChildZones = NewZone;
      NewZone->NextSibling = OldTop;
      OldTop->PrevSibling = NewZone;
      // The top is exchanged before the walks below, because ShiftZone passes over FTopZone and
      // the old top's own edge has to move too.
      FTopZone = NewParent;
      NewZone->ZoneLimit = FTopXYLimit / 2;
      ForEachAt(OldTop, &TKxDockTree::ScaleZone);
      // The new zone takes the first half, so the old tree, already halved, moves behind it: with
      // an extent of 200 it shifts by 100.
      FShiftBy = FTopXYLimit / 2;
      ForEachAt(OldTop, &TKxDockTree::ShiftZone);
    }
    ForEachAt(nullptr, &TKxDockTree::UpdateZone);
  }
  if (Update) {
    NewParent->ResetChildren(nullptr);
    ForEachAt(nullptr, &TKxDockTree::UpdateZone);
  }
}

// ---------------------------------------------------------------------------
// Removal
// ---------------------------------------------------------------------------
void TKxDockTree::RemoveControl(TControl* Control) {
  TKxDockZone* Z = FindControlZone(Control, true);
  if (!Z) return;
  // A zone waiting for a replacement gives up its control but stays, so the next control finds its
  // place.
  if (Z == FReplacementZone) {
    Z->ChildControl = nullptr;
  } else {
    TTreeUpdate Batch(this);
    // Remove passes the room on to a neighbour while the links still stand; RemoveZone then takes
    // the zone out and deletes it, so Z must not be used after that call.
    if (Z->ParentZone && Z->ParentZone->Orientation != doNoOrient && Z->GetVisibled()) Z->Remove(Z->LimitSize(), false);
    RemoveZone(Z, false);
    SetNewBounds(nullptr);
    UpdateAll();
  }
  Control->DockOrientation = doNoOrient;
  InvalidateSite();
}

// Takes the zone out of its sibling chain and, if it was first, passes the parent's ChildZones on.
// ParentZone and the zone's own children stay as they are.
void TKxDockTree::UnlinkZone(TKxDockZone* Zone) {
  if (Zone->PrevSibling) Zone->PrevSibling->NextSibling = Zone->NextSibling;
  else if (Zone->ParentZone) Zone->ParentZone->ChildZones = Zone->NextSibling;
  if (Zone->NextSibling) Zone->NextSibling->PrevSibling = Zone->PrevSibling;
  Zone->PrevSibling = Zone->NextSibling = nullptr;
}

void TKxDockTree::RemoveZone(TKxDockZone* Zone, bool Hide) {
  // With Hide nothing is unlinked, and only the bounds and controls are refreshed.
  if (!Hide) {
    if (!Zone) throw EKxDockError(SDockTreeRemoveError + SDockZoneNotFound);
    if (!Zone->ChildControl) throw EKxDockError(SDockTreeRemoveError + SDockZoneHasNoCtl);
    TKxDockZone* Parent = Zone->ParentZone;
    // With no other visible child there is nobody to rearrange. Unlinking clears both neighbours,
    // so the two branches below are passed over.
    if (Parent && Parent->VisibleChildCount() <= 1) UnlinkZone(Zone);
    TKxDockZone* Other = Zone->PrevSibling ? Zone->PrevSibling : Zone->NextSibling;
    // An empty sibling (no form and no children) has nothing to take the
    // parent's place with: the zone only leaves, and the empty one goes below.
    if (Parent && Parent->ChildCount() == 2 && Other && (Other->ChildControl || Other->ChildZones)) {
      TKxDockZone* Sibling = Other;
      UnlinkZone(Zone);
      if (Sibling->ChildControl) {
        // Directly below the top the remaining control stays as the only child. Deeper down an
        // inner zone with one child has no purpose, so the parent takes over the control and
        // becomes a leaf.
        if (Parent == FTopZone) {
          Sibling->PrevSibling = Sibling->NextSibling = nullptr;
          Sibling->ZoneLimit = FTopZone->LimitSize();
          Sibling->Update();
        } else {
          Parent->Orientation = doNoOrient;
          Parent->ChildControl = Sibling->ChildControl;
          Parent->ChildZones = nullptr;
          delete Sibling;
        }
        ForEachAt(Parent, &TKxDockTree::UpdateZone);
      } else if (Parent == FTopZone) {
        // The remaining inner zone becomes the new top. It divides the other axis, so the two
        // extents change roles as in InsertNewParent.
        Sibling->ZoneLimit = FTopXYLimit;
        FTopXYLimit = FTopZone->ZoneLimit;
        Sibling->ParentZone = nullptr;
        Sibling->PrevSibling = Sibling->NextSibling = nullptr;
        delete FTopZone;
        FTopZone = Sibling;
      } else {
        TKxDockZone* Grand = Parent->ParentZone;
        // The sibling's children lie on the grandparent's axis, so they take the parent's place
        // there and two levels vanish: left, (Zone over (middle, right)) becomes left, middle,
        // right.
        TKxDockZone* FirstC = Sibling->ChildZones;
        TKxDockZone* LastC = Sibling->LastChild();
        FirstC->PrevSibling = Parent->PrevSibling;
        if (FirstC->PrevSibling) FirstC->PrevSibling->NextSibling = FirstC;
        else Grand->ChildZones = FirstC;
        for (TKxDockZone* C = FirstC; C; C = C->NextSibling) C->ParentZone = Grand;
        LastC->NextSibling = Parent->NextSibling;
        if (LastC->NextSibling) LastC->NextSibling->PrevSibling = LastC;
        ForEachAt(Grand, &TKxDockTree::UpdateZone);
        delete Parent;
        delete Sibling;
      }
    } else if (Parent && (Zone->PrevSibling || Zone->NextSibling || Parent->ChildZones == Zone)) {
      // Both neighbours are read first, because UnlinkZone clears the links.
      TKxDockZone* Prev = Zone->PrevSibling;
      TKxDockZone* Next = Zone->NextSibling;
      UnlinkZone(Zone);
      if (Prev) {
        // The zone before takes over the freed edge. A zone after needs no change of its own,
        // since its beginning is derived from whatever now comes before it.
        Prev->ZoneLimit = Zone->ZoneLimit;
        Prev->Update();
      } else if (Next) {
        Next->Update();
      }
      ForEachAt(Parent, &TKxDockTree::UpdateZone);
    }
    // Both members may point at the zone about to be deleted and must not outlive it.
    if (FReplacementZone == Zone) FReplacementZone = nullptr;
    if (FSizingZone == Zone) FSizingZone = nullptr;
    delete Zone;
    DropEmptyZones(false);
  }
  SetNewBounds(nullptr);
  UpdateAll();
}

bool TKxDockTree::DropEmptyZones(bool InnerOnly) {
  // Zones below the top that hold neither a form nor children: every later
  // walk expects an inner zone to have a first child. Removing one may empty
  // its parent, so the walk repeats until nothing goes. The zone being
  // filled by a docking control stays; with InnerOnly so do empty leaves.
  bool Dropped = false;
  for (bool Again = true; Again && FTopZone;) {
    Again = false;
    std::vector<TKxDockZone*> Stack;
    for (TKxDockZone* C = FTopZone->ChildZones; C; C = C->NextSibling) Stack.push_back(C);
    while (!Stack.empty() && !Again) {
      TKxDockZone* Z = Stack.back();
      Stack.pop_back();
      if (Z->ChildControl || Z->ChildZones || Z == FReplacementZone || (InnerOnly && Z->Orientation == doNoOrient)) {
        for (TKxDockZone* C = Z->ChildZones; C; C = C->NextSibling) Stack.push_back(C);
        continue;
      }
      // An empty zone at the end of its chain hands its edge to the one before, so the chain still
      // reaches the end of its container.
      if (Z->PrevSibling && !Z->NextSibling) Z->PrevSibling->ZoneLimit = Z->ZoneLimit;
      UnlinkZone(Z);
      if (FReplacementZone == Z) FReplacementZone = nullptr;
      if (FSizingZone == Z) FSizingZone = nullptr;
      delete Z;
      Again = Dropped = true;
    }
  }
  return Dropped;
}

void TKxDockTree::PruneZone(TKxDockZone* Zone) {
  if (!Zone) return;
  for (TKxDockZone* C = Zone->ChildZones; C;) {
    // The next link is read before the child is deleted.
    TKxDockZone* N = C->NextSibling;
    // Without a parent the child skips UnlinkZone in the recursion, as its whole chain is being
    // discarded. The zone on which pruning started still unlinks itself.
    C->ParentZone = nullptr;
    PruneZone(C);
    C = N;
  }
  Zone->ChildZones = nullptr;
  if (Zone->ParentZone) UnlinkZone(Zone);
  if (Zone == FTopZone) FTopZone = nullptr;
  if (FReplacementZone == Zone) FReplacementZone = nullptr;
  if (FSizingZone == Zone) FSizingZone = nullptr;
  delete Zone;
}

void TKxDockTree::SetNewBounds(TKxDockZone* Zone) {
  if (KxDockIsLoading()) return;
  if (!FTopZone) return;
  if (!Zone) Zone = FTopZone->ChildZones;
  if (!Zone) return;
  std::vector<TKxDockZone*> Stack{Zone};
  while (!Stack.empty()) {
    TKxDockZone* Z = Stack.back();
    Stack.pop_back();
    // The last visible zone of a chain has to end where its container ends: FTopXYLimit at the
    // first level, and deeper down the limit of the grandparent, which lies on the same axis.
    // Zones are visited before their children, so the limits read here are already corrected.
    if (Z != FTopZone && Z->ParentZone && !Z->AfterClosestVisibleZone()) {
      if (Z->ParentZone == FTopZone) Z->ZoneLimit = FTopXYLimit;
      else if (Z->ParentZone->ParentZone) Z->ZoneLimit = Z->ParentZone->ParentZone->ZoneLimit;
    }
    if (Z->NextSibling) Stack.push_back(Z->NextSibling);
    if (Z->ChildZones) Stack.push_back(Z->ChildZones);
  }
  InvalidateSite();
}

void TKxDockTree::ResetBounds(bool Force) {
  if (FDockSite->ComponentState().Contains(csLoading) || !FTopZone || FDockSite->DockClientCount() == 0) return;
  const TRect R = AdjustedClientRect(FDockSite);
  // The same rectangle needs no new layout unless the caller insists.
  if (!Force && R == FOldRect) return;
  FOldRect = R;
  if (FTopZone->Orientation == doHorizontal) {
    FTopZone->ZoneLimit = R.Width();
    // A site collapsed to nothing keeps its last extent, so the zones do not lose theirs.
    if (R.Height() > 0) FTopXYLimit = R.Height();
  } else if (FTopZone->Orientation == doVertical) {
    FTopZone->ZoneLimit = R.Height();
    if (R.Width() > 0) FTopXYLimit = R.Width();
  }
  // The last visible zones take up the change: edges at 100 and 300 in a site grown to 400 wide
  // become 100 and 400.
  SetNewBounds(nullptr);
  if (FUpdateCount == 0) ForEachAt(nullptr, &TKxDockTree::UpdateZone);
}

// ---------------------------------------------------------------------------
// Hide and show
// ---------------------------------------------------------------------------
namespace {

// The zones from Zone on: each zone, then its next siblings, then its
// children; with ZoneLast every zone comes after those instead.
std::vector<TKxDockZone*> ZonesInOrder(TKxDockZone* Zone, bool ZoneLast) {
  std::vector<TKxDockZone*> L;
  // The lambda calls itself, which needs a named std::function. The finished list lets callers
  // hide and show zones without changing the walk.
  std::function<void(TKxDockZone*)> Walk = [&](TKxDockZone* Z) {
    if (!ZoneLast) L.push_back(Z);
    if (Z->NextSibling) Walk(Z->NextSibling);
    if (Z->ChildZones) Walk(Z->ChildZones);
    if (ZoneLast) L.push_back(Z);
  };
  if (Zone) Walk(Zone);
  return L;
}

}  // namespace
// Limits come first, then the controls that are placed by them, then the repaint.
void TKxDockTree::FinishVisibilityChange() {
  SetNewBounds(nullptr);
  UpdateAll();
  InvalidateSite();
}

void TKxDockTree::HideControl(TControl* Control) {
  // While a control is being replaced its zone has to keep its place, so visibility changes are
  // ignored.
  if (FReplacementZone) return;
  TKxDockZone* Z = FindControlZone(Control);
  if (!Z) return;
  // The only visible zone is removed with the site's full extent, as it has no neighbour to
  // measure against.
  Z->Remove(FTopZone->VisibleChildTotal() == 1 ? FTopXYLimit : Z->LimitSize(), true);
  Control->DockOrientation = doNoOrient;
  FinishVisibilityChange();
}

void TKxDockTree::ShowControl(TControl* Control) {
  if (FReplacementZone) return;
  // The zone is hidden by now, so the search has to include hidden ones. VisibleSize was stored
  // when it was hidden.
  if (TKxDockZone* Z = FindControlZone(Control, true)) Z->Insert(Z->VisibleSize, false);
  FinishVisibilityChange();
}

void TKxDockTree::ControlVisibilityChanged(TControl* Control, bool Visible) {
  if (Visible) ShowControl(Control);
  else HideControl(Control);
}

void TKxDockTree::HideAllControl() {
  if (FReplacementZone || !FTopZone) return;
  // Each zone comes after its later siblings and its children here, so every chain is hidden from
  // its end towards its start.
  for (TKxDockZone* Z : ZonesInOrder(FTopZone->ChildZones, true))
    if (Z->ChildControl && Z->GetVisibled()) Z->Remove(Z->LimitSize(), true);
  FinishVisibilityChange();
}

void TKxDockTree::ShowAllControl() {
  if (FReplacementZone || !FTopZone) return;
  // Showing runs the other way, from the first zone on. Inner zones are not handled here, as
  // Insert brings back a parent that has no visible child.
  for (TKxDockZone* Z : ZonesInOrder(FTopZone, false))
    if (Z->ChildControl && !Z->GetVisibled()) Z->Insert(Z->VisibleSize, true);
  FinishVisibilityChange();
}

void TKxDockTree::HideOrShow(TKxDockZone* Zone, bool Show, bool SetControl) {
  if (Show) {
    Zone->Insert(Zone->VisibleSize, false);
    if (SetControl) Zone->SetChildControlVisible(Zone->ChildControl, true);
  } else {
    // The size is read while the zone still has its edges, before Remove collapses them.
    Zone->Remove(Zone->LimitSize(), true);
    if (SetControl) Zone->SetChildControlVisible(Zone->ChildControl, false);
  }
}

void TKxDockTree::HideSingleControl(TControl* Control) {
  if (FReplacementZone || !Control || !FTopZone) return;
  const std::vector<TKxDockZone*> Zones = ZonesInOrder(FTopZone, false);
  for (TKxDockZone* Z : Zones) {
    // Zones without a control are inner ones; Insert and Remove take them along with their
    // children.
    if (!Z->ChildControl) continue;
    if (Z->ChildControl != Control) {
      // Everything but Control is brought back, so afterwards Control is the one that is hidden.
      // Zones already in the wanted state are left alone.
      if (!Z->GetVisibled()) HideOrShow(Z, true, true);
    } else if (Control->GetVisible() && Z->GetVisibled()) {
      HideOrShow(Z, false, true);
    }
  }
  FinishVisibilityChange();
}

// The mirror of HideSingleControl: hides the other controls and leaves this one. If Control has no
// zone in the tree, the others are hidden all the same.
void TKxDockTree::ShowSingleControl(TControl* Control) {
  if (FReplacementZone || !Control || !FTopZone) return;
  const std::vector<TKxDockZone*> Zones = ZonesInOrder(FTopZone, false);
  for (TKxDockZone* Z : Zones) {
    if (!Z->ChildControl) continue;
    if (Z->ChildControl != Control) {
      if (Z->GetVisibled()) HideOrShow(Z, false, true);
    } else if (!Control->GetVisible() || !Z->GetVisibled()) {
      // Either flag may be off, the control's own or the zone's, and HideOrShow sets both.
      HideOrShow(Z, true, true);
    }
  }
  FinishVisibilityChange();
}

}  // namespace kx
