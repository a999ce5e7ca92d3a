/*
 * Builds and frees a tree of zones, and chains a component into a form's events. A zone points
 * down only to its first child; the rest hang on the sibling links, so each insertion or removal
 * has to keep the sibling, parent and top links in step. Freeing goes through FreeChain, which
 * switches the scan state to snDeleted and lets a backward scan delete what it visits. The event
 * component saves each handler of its owner form, puts its own in front, and takes itself out of
 * the chain when destroyed.
 */
#include "KxDockSupportClass.h"

namespace kx {

VCL_CLASS_EX(TKxDockBaseZone, TObject, nullptr, (void)0)
VCL_CLASS_EX(TKxDockBaseTree, TObject, nullptr, (void)0)

TKxDockBaseZone::~TKxDockBaseZone() {
  // Only the links are cleared: neighbours are not told and children are not freed, so a zone must
  // be unlinked by the tree before it goes.
  Tree = nullptr;
  ChildZone = NextSibling = PrevSibling = ParentZone = nullptr;
}

TKxDockBaseZone* TKxDockBaseZone::GetParentZone() const {
  for (const TKxDockBaseZone* Z = this; Z; Z = Z->PrevSibling)
    if (Z->ParentZone) return Z->ParentZone;
  return nullptr;
}

Integer TKxDockBaseZone::GetChildCount() const {
  Integer N = 0;
  for (TKxDockBaseZone* Z = ChildZone; Z; Z = Z->NextSibling) ++N;
  return N;
}

TKxDockBaseZone* TKxDockBaseZone::GetChildZone(Word Index) const {
  TKxDockBaseZone* Z = ChildZone;
  for (Word I = 0; Z && I < Index; ++I) Z = Z->NextSibling;
  return Z;
}

Integer TKxDockBaseZone::GetNextSibingCount() const {
  Integer N = 0;
  for (TKxDockBaseZone* Z = NextSibling; Z; Z = Z->NextSibling) ++N;
  return N;
}

Integer TKxDockBaseZone::GetPrevSibingCount() const {
  Integer N = 0;
  for (TKxDockBaseZone* Z = PrevSibling; Z; Z = Z->PrevSibling) ++N;
  return N;
}

TKxDockBaseTree::TKxDockBaseTree(TKxDockBaseZoneClass ZoneClass) : FZoneClass(ZoneClass) {
  // The tree starts with one zone, which is both top and current, so there is a zone to add to
  // from the start.
  FTopZone = NewZone();
  FCurrentZone = FTopZone;
}

TKxDockBaseTree::~TKxDockBaseTree() {
  // The derived part of the tree is already gone here, so the scan runs this class's ScanTreeZone,
  // not an override.
  FreeChain(FTopZone);
  FTopZone = FCurrentZone = nullptr;
}

void TKxDockBaseTree::ForwardScanTree(TKxDockBaseZone* Zone) {
  // Sibling chains are walked in a loop so that a long chain cannot exhaust
  // the stack; only the depth recurses.
  for (; Zone; Zone = Zone->NextSibling) {
    // The child is read before the scan: children that ScanTreeZone gives to a childless zone are
    // not visited in this pass. Zone must outlive its scan, since NextSibling is read afterwards.
    TKxDockBaseZone* Child = Zone->ChildZone;
    ScanTreeZone(Zone);
    ForwardScanTree(Child);
  }
}

void TKxDockBaseTree::MiddleScanTree(TKxDockBaseZone* Zone) {
  while (Zone) {
    MiddleScanTree(Zone->ChildZone);
    // Taken before the scan, which may delete Zone.
    TKxDockBaseZone* Next = Zone->NextSibling;
    ScanTreeZone(Zone);
    Zone = Next;
  }
}

void TKxDockBaseTree::BackwardScanTree(TKxDockBaseZone* Zone) {
  if (!Zone) return;
  // Both links are followed before Zone is scanned, so deleting it there breaks nothing still to
  // be walked. For a chain A, B where A has child C the order is C, B, A.
  BackwardScanTree(Zone->ChildZone);
  BackwardScanTree(Zone->NextSibling);
  ScanTreeZone(Zone);
}

void TKxDockBaseTree::ScanTreeZone(TKxDockBaseZone* Zone) {
  if (ScanProc) ScanProc(Zone);
  if (FScanState == snDeleted) {
    // Without this the current zone would dangle; after a removal it may therefore be nullptr.
    if (FCurrentZone == Zone) FCurrentZone = nullptr;
    delete Zone;
  }
}

void TKxDockBaseTree::FreeChain(TKxDockBaseZone* First) {
  if (!First) return;
  // The former state is put back even when ScanProc throws, or later ordinary scans would delete
  // the zones they visit.
  const TKxDockScanZoneNotification Old = FScanState;
  FScanState = snDeleted;
  try {
    BackwardScanTree(First);
  } catch (...) {
    FScanState = Old;
    throw;
  }
  FScanState = Old;
}

TKxDockBaseZone* TKxDockBaseTree::AddChildZone(TKxDockBaseZone* Parent, TKxDockBaseZone* Zone) {
  if (Parent->ChildZone) return AddNextSibling(Parent->ChildZone, Zone);
  if (!Zone) Zone = NewZone();
  Parent->ChildZone = Zone;
  Zone->ParentZone = Parent;
  Zone->PrevSibling = Zone->NextSibling = nullptr;
  return Zone;
}

// Appends at the end of the chain, not right after Zone: adding N to A in A, B, C gives A, B, C,
// N. NewOne must come alone, as its own NextSibling is overwritten.
TKxDockBaseZone* TKxDockBaseTree::AddNextSibling(TKxDockBaseZone* Zone, TKxDockBaseZone* NewOne) {
  if (!NewOne) NewOne = NewZone();
  TKxDockBaseZone* Last = Zone;
  while (Last->NextSibling) Last = Last->NextSibling;
  Last->NextSibling = NewOne;
  NewOne->PrevSibling = Last;
  NewOne->NextSibling = nullptr;
  NewOne->ParentZone = Zone->GetParentZone();
  return NewOne;
}

TKxDockBaseZone* TKxDockBaseTree::AddPrevSibling(TKxDockBaseZone* Zone, TKxDockBaseZone* NewOne) {
  if (!NewOne) NewOne = NewZone();
  TKxDockBaseZone* Parent = Zone->GetParentZone();
  NewOne->ParentZone = Parent;
  NewOne->PrevSibling = Zone->PrevSibling;
  NewOne->NextSibling = Zone;
  // Whatever led to Zone must now lead to NewOne: the sibling before it, else the parent's child
  // link, else the top of the tree.
  if (Zone->PrevSibling)
    Zone->PrevSibling->NextSibling = NewOne;
  else if (Parent)
    Parent->ChildZone = NewOne;
  else
    FTopZone = NewOne;
  Zone->PrevSibling = NewOne;
  return NewOne;
}

// Puts NewOne above the whole sibling chain, not above Zone alone: with A, B, C under P, calling
// it for B gives P, NewOne, and A, B, C below that.
TKxDockBaseZone* TKxDockBaseTree::AddParentZone(TKxDockBaseZone* Zone, TKxDockBaseZone* NewOne) {
  if (!NewOne) NewOne = NewZone();
  TKxDockBaseZone* First = Zone;
  while (First->PrevSibling) First = First->PrevSibling;
  TKxDockBaseZone* OldParent = First->ParentZone;
  NewOne->ParentZone = OldParent;
  NewOne->PrevSibling = NewOne->NextSibling = nullptr;
  if (OldParent)
    OldParent->ChildZone = NewOne;
  else
    FTopZone = NewOne;
  NewOne->ChildZone = First;
  // Every zone of the chain gets the new parent, not only the first: a later
  // sibling keeping its old parent would name a zone that no longer holds it.
  for (TKxDockBaseZone* Z = First; Z; Z = Z->NextSibling) Z->ParentZone = NewOne;
  return NewOne;
}

void TKxDockBaseTree::RemoveChildZone(TKxDockBaseZone* Zone) {
  TKxDockBaseZone* First = Zone->ChildZone;
  Zone->ChildZone = nullptr;
  FreeChain(First);
}

void TKxDockBaseTree::RemoveNextSibling(TKxDockBaseZone* Zone) {
  TKxDockBaseZone* First = Zone->NextSibling;
  if (First) First->PrevSibling = nullptr;
  Zone->NextSibling = nullptr;
  FreeChain(First);
}

void TKxDockBaseTree::RemovePrevSibling(TKxDockBaseZone* Zone) {
  // Frees the siblings before Zone (not Zone and those after it); Zone
  // becomes the first of its chain.
  TKxDockBaseZone* First = Zone->PrevSibling;
  if (!First) return;
  while (First->PrevSibling) First = First->PrevSibling;
  // Looked up before the links are cut, because Zone may know its parent only through the siblings
  // before it.
  TKxDockBaseZone* Parent = Zone->GetParentZone();
  // Ends the chain to be freed just before Zone; otherwise the backward scan would run on and
  // delete Zone too.
  Zone->PrevSibling->NextSibling = nullptr;
  Zone->PrevSibling = nullptr;
  Zone->ParentZone = Parent;
  if (Parent)
    Parent->ChildZone = Zone;
  else if (FTopZone == First)
    FTopZone = Zone;
  FreeChain(First);
}

// ---------------------------------------------------------------------------
// TKxDockBaseGetFormEventComponent

VCL_CLASS_EX(TKxDockBaseGetFormEventComponent, TComponent, nullptr, (void)0)

using TFormEvents = TKxDockBaseGetFormEventComponent;

TKxDockBaseGetFormEventComponent::TKxDockBaseGetFormEventComponent(TComponent* AOwner) : TComponent(AOwner) {
  FParentForm = dynamic_cast<TCustomForm*>(AOwner);
  if (!FParentForm) throw EInvalidOperation("A form event component must be owned by a form");
  // At design time nothing is hooked; FHooked stays false and the destructor leaves the form
  // alone.
  if (ComponentState().Contains(csDesigning)) return;
  TCustomForm* F = FParentForm;
#define KX_DOCK_HOOK(Name, Ev, Params, Args) \
  FOld##Name = F->On##Name;                  \
  F->On##Name = Ev::Bind<&TFormEvents::DoFormOn##Name>(this);
  KX_DOCK_FORM_EVENTS(KX_DOCK_HOOK)
#undef KX_DOCK_HOOK
  FOldWindowProc = F->WindowProc;
  F->WindowProc = TWndMethod::Bind<&TFormEvents::WindowProc>(this);
  FHooked = true;
}

TKxDockBaseGetFormEventComponent::~TKxDockBaseGetFormEventComponent() {
  TCustomForm* F = FParentForm;
  FParentForm = nullptr;
  if (!FHooked || F->ComponentState().Contains(csDestroying)) return;
  // Cleared first so that the Hooked... methods return nullptr and KxDockUnhook's search passes
  // over this component.
  FHooked = false;
  // A handler the application set after this component took the event stays;
  // a dock component that hooked the form later passes on to what this one
  // passed on to.
#define KX_DOCK_UNHOOK(Name, Ev, Params, Args)                                                   \
  KxDockUnhook<Ev>(F, F->On##Name, Ev::Bind<&TFormEvents::DoFormOn##Name>(this), FOld##Name, \
                   &IKxDockFormHook::HookedOn##Name);
  // If the form leads to a later component L, and L to this one, L's saved handler is replaced by
  // the one saved here.
  KX_DOCK_FORM_EVENTS(KX_DOCK_UNHOOK)
#undef KX_DOCK_UNHOOK
  KxDockUnhook<TWndMethod>(F, F->WindowProc, TWndMethod::Bind<&TFormEvents::WindowProc>(this), FOldWindowProc,
                           &IKxDockFormHook::HookedWindowProc);
}

// A derived override that does not call this version keeps the event from the form's earlier
// handler.
#define KX_DOCK_DEFINE_HOOK(Name, Ev, Params, Args) \
  void TKxDockBaseGetFormEventComponent::DoFormOn##Name Params {  \
    if (FOld##Name) FOld##Name Args;                               \
  }
KX_DOCK_FORM_EVENTS(KX_DOCK_DEFINE_HOOK)
#undef KX_DOCK_DEFINE_HOOK

void TKxDockBaseGetFormEventComponent::WindowProc(TMessage& Message) {
  if (FOldWindowProc) FOldWindowProc(Message);
}

}  // namespace kx
