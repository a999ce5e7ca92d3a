// A small tree of zones (first child, siblings, parent) with scans that visit
// a zone, its subtree and the zones after it in its sibling chain. The dock
// layout information tree derives from it.
#pragma once

#include "KxDockGlobals.h"
#include "vcl/Forms.h"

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

// The form events a TKxDockBaseGetFormEventComponent stands between: name,
// event type, parameters, arguments.
#define KX_DOCK_FORM_EVENTS(X)                                                                                       \
  X(Activate, TNotifyEvent, (TObject * Sender), (Sender))                                                            \
  X(Close, TCloseEvent, (TObject * Sender, TCloseAction & Action), (Sender, Action))                                 \
  X(CloseQuery, TCloseQueryEvent, (TObject * Sender, bool& CanClose), (Sender, CanClose))                            \
  X(Create, TNotifyEvent, (TObject * Sender), (Sender))                                                              \
  X(Deactivate, TNotifyEvent, (TObject * Sender), (Sender))                                                          \
  X(Destroy, TNotifyEvent, (TObject * Sender), (Sender))                                                             \
  X(Hide, TNotifyEvent, (TObject * Sender), (Sender))                                                                \
  X(Paint, TNotifyEvent, (TObject * Sender), (Sender))                                                               \
  X(ShortCut, TShortCutEvent, (TWMKey & Msg, bool& Handled), (Msg, Handled))                                         \
  X(Show, TNotifyEvent, (TObject * Sender), (Sender))                                                                \
  X(DockDrop, TDockDropEvent, (TObject * Sender, TDragDockObject * Source, Integer X, Integer Y),                    \
    (Sender, Source, X, Y))                                                                                          \
  X(DockOver, TDockOverEvent,                                                                                        \
    (TObject * Sender, TDragDockObject * Source, Integer X, Integer Y, TDragState State, bool& Accept),              \
    (Sender, Source, X, Y, State, Accept))                                                                           \
  X(GetSiteInfo, TGetSiteInfoEvent,                                                                                  \
    (TObject * Sender, TControl * DockClient, TRect & InfluenceRect, TPoint MousePos, bool& CanDock),                \
    (Sender, DockClient, InfluenceRect, MousePos, CanDock))                                                          \
  X(KeyDown, TKeyEvent, (TObject * Sender, Word & Key, TShiftState Shift), (Sender, Key, Shift))                     \
  X(KeyPress, TKeyPressEvent, (TObject * Sender, char32_t & Key), (Sender, Key))                                     \
  X(KeyUp, TKeyEvent, (TObject * Sender, Word & Key, TShiftState Shift), (Sender, Key, Shift))                       \
  X(MouseWheel, TMouseWheelEvent,                                                                                    \
    (TObject * Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool& Handled),                       \
    (Sender, Shift, WheelDelta, MousePos, Handled))                                                                  \
  X(MouseWheelDown, TMouseWheelUpDownEvent, (TObject * Sender, TShiftState Shift, TPoint MousePos, bool& Handled),   \
    (Sender, Shift, MousePos, Handled))                                                                              \
  X(MouseWheelUp, TMouseWheelUpDownEvent, (TObject * Sender, TShiftState Shift, TPoint MousePos, bool& Handled),     \
    (Sender, Shift, MousePos, Handled))                                                                              \
  X(UnDock, TUnDockEvent, (TObject * Sender, TControl * Client, TWinControl * NewTarget, bool& Allow),               \
    (Sender, Client, NewTarget, Allow))                                                                              \
  X(CanResize, TCanResizeEvent, (TObject * Sender, Integer & NewWidth, Integer & NewHeight, bool& Resize),           \
    (Sender, NewWidth, NewHeight, Resize))                                                                           \
  X(Click, TNotifyEvent, (TObject * Sender), (Sender))                                                               \
  X(ConstrainedResize, TConstrainedResizeEvent,                                                                      \
    (TObject * Sender, Integer & MinWidth, Integer & MinHeight, Integer & MaxWidth, Integer & MaxHeight),            \
    (Sender, MinWidth, MinHeight, MaxWidth, MaxHeight))                                                              \
  X(ContextPopup, TContextPopupEvent, (TObject * Sender, TPoint MousePos, bool& Handled),                            \
    (Sender, MousePos, Handled))                                                                                     \
  X(DblClick, TNotifyEvent, (TObject * Sender), (Sender))                                                            \
  X(DragDrop, TDragDropEvent, (TObject * Sender, TObject * Source, Integer X, Integer Y), (Sender, Source, X, Y))    \
  X(DragOver, TDragOverEvent,                                                                                        \
    (TObject * Sender, TObject * Source, Integer X, Integer Y, TDragState State, bool& Accept),                       \
    (Sender, Source, X, Y, State, Accept))                                                                           \
  X(EndDock, TEndDragEvent, (TObject * Sender, TObject * Target, Integer X, Integer Y), (Sender, Target, X, Y))      \
  X(MouseDown, TMouseEvent, (TObject * Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y),        \
    (Sender, Button, Shift, X, Y))                                                                                   \
  X(MouseMove, TMouseMoveEvent, (TObject * Sender, TShiftState Shift, Integer X, Integer Y), (Sender, Shift, X, Y))  \
  X(MouseUp, TMouseEvent, (TObject * Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y),          \
    (Sender, Button, Shift, X, Y))                                                                                   \
  X(Resize, TNotifyEvent, (TObject * Sender), (Sender))                                                              \
  X(StartDock, TStartDockEvent, (TObject * Sender, TDragDockObject * &DragObject), (Sender, DragObject))

// A component standing between its form (its owner) and the form's window
// procedure or handlers. Each passes on to what the form had when it came;
// one freed while a later one stands before it hands that on to the later
// one, so the chain never leads into a freed component.
class IKxDockFormHook {
 public:
  virtual ~IKxDockFormHook() = default;
  // Where this hook keeps what it passes on to; nil when it is not in that
  // chain.
  virtual TWndMethod* HookedWindowProc() = 0;
#define KX_DOCK_HOOK_SLOT(Name, Ev, Params, Args) \
  virtual Ev* HookedOn##Name() { return nullptr; }
  KX_DOCK_FORM_EVENTS(KX_DOCK_HOOK_SLOT)
#undef KX_DOCK_HOOK_SLOT
};

// Takes one hook out of one chain of Form: where the form's slot leads to
// Mine it gets Passed back, else the hook of Form that passes on to Mine
// passes on to Passed from now on.
template <class T>
void KxDockUnhook(TComponent* Form, T& Slot, const T& Mine, const T& Passed, T* (IKxDockFormHook::*Saved)()) {
  if (Slot == Mine) {
    Slot = Passed;
    return;
  }
  for (Integer I = 0; I < Form->ComponentCount(); ++I)
    if (auto* H = dynamic_cast<IKxDockFormHook*>(Form->Components(I)))
      if (T* S = (H->*Saved)(); S && *S == Mine) {
        *S = Passed;
        return;
      }
}

// Stands between a form (its owner) and the form's event handlers and window
// procedure: each DoFormOn... method runs the handler the form had, so a
// derived component observes the form by overriding them without taking its
// events away. OnExit and OnEndDrag are left to the form.
class TKxDockBaseGetFormEventComponent : public TComponent, public IKxDockFormHook {
  VCL_DECLARE_CLASS(TKxDockBaseGetFormEventComponent, TComponent)
 public:
  explicit TKxDockBaseGetFormEventComponent(TComponent* AOwner);
  // The form's handlers and window procedure go back to what they were,
  // where they still lead here.
  ~TKxDockBaseGetFormEventComponent() override;
  TCustomForm* ParentForm() const { return FParentForm; }

#define KX_DOCK_DECLARE_HOOK(Name, Ev, Params, Args) virtual void DoFormOn##Name Params;
  KX_DOCK_FORM_EVENTS(KX_DOCK_DECLARE_HOOK)
#undef KX_DOCK_DECLARE_HOOK
  virtual void DoFormOnExit(TObject*) {}
  virtual void DoFormOnEndDrag(TObject*, TObject*, Integer, Integer) {}
  virtual void WindowProc(TMessage& Message);

  TWndMethod* HookedWindowProc() override { return FHooked ? &FOldWindowProc : nullptr; }
#define KX_DOCK_HOOK_SLOT(Name, Ev, Params, Args) \
  Ev* HookedOn##Name() override { return FHooked ? &FOld##Name : nullptr; }
  KX_DOCK_FORM_EVENTS(KX_DOCK_HOOK_SLOT)
#undef KX_DOCK_HOOK_SLOT

 private:
#define KX_DOCK_SAVED_HOOK(Name, Ev, Params, Args) Ev FOld##Name;
  KX_DOCK_FORM_EVENTS(KX_DOCK_SAVED_HOOK)
#undef KX_DOCK_SAVED_HOOK
  TWndMethod FOldWindowProc;
  TCustomForm* FParentForm = nullptr;
  bool FHooked = false;
};

}  // namespace kx
