// A small tree of zones (first child, siblings, parent) with scans that visit
// a zone, its subtree and the zones after it in its sibling chain. The dock
// layout information tree derives from it.
#pragma once

#include "KxDockGlobals.h"

namespace kx {

class TKxDockBaseTree;

class TKxDockBaseZone : public TObject {
  VCL_DECLARE_CLASS(TKxDockBaseZone, TObject)
 public:
  explicit TKxDockBaseZone(TKxDockBaseTree* ATree) : Tree(ATree) {}
  ~TKxDockBaseZone() override;

  // The parent; a later sibling whose own parent field is empty finds it
  // through the siblings before it.
  virtual TKxDockBaseZone* GetParentZone() const;
  Integer GetChildCount() const;
  // The child at Index counting from 0, nullptr beyond the last.
  TKxDockBaseZone* GetChildZone(Word Index) const;
  Integer GetNextSibingCount() const;
  Integer GetPrevSibingCount() const;
  virtual TKxDockBaseZone* CreateChildZone() { return nullptr; }

  TKxDockBaseTree* Tree = nullptr;
  TKxDockBaseZone* ChildZone = nullptr;
  TKxDockBaseZone* NextSibling = nullptr;
  TKxDockBaseZone* PrevSibling = nullptr;
  TKxDockBaseZone* ParentZone = nullptr;
};

using TKxDockBaseZoneClass = TKxDockBaseZone* (*)(TKxDockBaseTree* Tree);

enum TKxDockScanZoneNotification { snNone, snAdded, snExtracted, snDeleted };

using TKxDockScanTreeZoneProc = void (*)(TKxDockBaseZone* Zone);

class TKxDockBaseTree : public TObject {
  VCL_DECLARE_CLASS(TKxDockBaseTree, TObject)
 public:
  // The tree owns its zones; ZoneClass makes every zone it creates itself.
  explicit TKxDockBaseTree(TKxDockBaseZoneClass ZoneClass);
  ~TKxDockBaseTree() override;

  // Each scan covers Zone, its subtree and the zones after it in its chain.
  virtual void ForwardScanTree(TKxDockBaseZone* Zone);   // zone, children, siblings
  virtual void BackwardScanTree(TKxDockBaseZone* Zone);  // children, siblings, zone
  virtual void MiddleScanTree(TKxDockBaseZone* Zone);    // children, zone, siblings
  // The work done per zone: the scan procedure, and freeing while deleting.
  virtual void ScanTreeZone(TKxDockBaseZone* Zone);

  virtual TKxDockBaseZone* AddChildZone(TKxDockBaseZone* Parent, TKxDockBaseZone* Zone);
  virtual TKxDockBaseZone* AddNextSibling(TKxDockBaseZone* Zone, TKxDockBaseZone* NewOne);
  virtual TKxDockBaseZone* AddPrevSibling(TKxDockBaseZone* Zone, TKxDockBaseZone* NewOne);
  virtual TKxDockBaseZone* AddParentZone(TKxDockBaseZone* Zone, TKxDockBaseZone* NewOne);
  // Free the children (the following siblings, the preceding siblings) with
  // their subtrees and clear the link that led to them.
  virtual void RemoveChildZone(TKxDockBaseZone* Zone);
  virtual void RemoveNextSibling(TKxDockBaseZone* Zone);
  virtual void RemovePrevSibling(TKxDockBaseZone* Zone);
  virtual void RemoveParentZone(TKxDockBaseZone*) {}

  TKxDockBaseZone* TopZone() const { return FTopZone; }
  TKxDockBaseZone* CurrentZone() const { return FCurrentZone; }
  void SetCurrentZone(TKxDockBaseZone* Z) { FCurrentZone = Z; }
  TKxDockScanZoneNotification ScanState() const { return FScanState; }
  TKxDockScanTreeZoneProc ScanProc = nullptr;

 protected:
  TKxDockBaseZone* NewZone() { return FZoneClass(this); }
  void FreeChain(TKxDockBaseZone* First);

  TKxDockScanZoneNotification FScanState = snNone;
  TKxDockBaseZoneClass FZoneClass;
  TKxDockBaseZone* FTopZone = nullptr;
  TKxDockBaseZone* FCurrentZone = nullptr;
};

}  // namespace kx
