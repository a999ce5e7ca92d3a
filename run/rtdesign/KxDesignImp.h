// The default selector with its grab handles, the controller and its mouse
// tools (mover, bander, sizer), and the two messengers: one that routes input
// through the form's designer hook, one that replaces window procedures.
#pragma once

#include <memory>

#include "KxDesignSurface.h"

namespace kx {
using namespace vcl;

// Lets a user select, move, band-select and size controls on a form while the program runs. A
// messenger intercepts the window messages of the designed controls, and the controller receives
// keys and mouse events and holds at most one mouse tool for the drag in progress. The tools share
// the press, move, release or cancel sequence and reach the selection through the surface they
// were built with. The selector keeps a list of handle sets, each made of four strips for one
// selected control. The types refer to each other and to the surface mostly through plain
// pointers, so lifetimes matter when anything is destroyed.
class TKxDesignSelector;
class TKxDesignHandles;

// A strip of grab handle drawn along one edge of a selected control.
class TKxDesignHandle : public TCustomControl {
  VCL_DECLARE_CLASS(TKxDesignHandle, TCustomControl)
 public:
  explicit TKxDesignHandle(TComponent* AOwner);
  bool Resizeable() const { return FResizeable; }
  // Stores the flag and nothing more: no repaint is triggered, so a visible strip keeps its old
  // look until it is invalidated.
  void SetResizeable(bool Value) { FResizeable = Value; }
  TRect HandleRect(Integer Index);
  // The square (0..3) under a point of the strip, or -1.
  Integer HitRect(const TPoint& P);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgnd, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  // Has to cover the whole strip, because the background is never erased before it runs.
  void Paint() override;
  // A result of 1 tells Windows that the background is already erased. The inherited handler is
  // not called, which avoids the flicker of a fill followed by the paint.
  void WMEraseBkgnd(TMessage& M) { M.Result = 1; }

 private:
  Integer HandleWidth();
  // Starts false, while the flag in TKxDesignHandles starts true, so the two agree only after the
  // value has been passed down to the strip.
  bool FResizeable = false;
};

class TKxDesignHandles : public TComponent {
  VCL_DECLARE_CLASS(TKxDesignHandles, TComponent)
 public:
  explicit TKxDesignHandles(TComponent* AOwner);
  ~TKxDesignHandles() override;
  TWinControl* Container() const { return FContainer; }
  void SetContainer(TWinControl* Value);
  TControl* Selected() const { return FSelected; }
  void SetSelected(TControl* Value);
  bool Resizeable() const { return FResizeable; }
  void SetResizeable(bool Value);
  Integer GetHandleWidth();
  void UpdateHandles();
  void ShowHideHandles(bool AShow);
  void RepaintHandles();
  TPoint SelectedToContainer(const TPoint& P);
  TRect SelectedToScreenRect(const TRect& R);
  TRect GetSelectionRect();
  void SetHandleRects(const TRect& R);
  TKxDesignHandleId HitRect(Integer X, Integer Y);
  // Top, left, right, bottom.
  TKxDesignHandle* Strip(Integer I) const { return FStrips[I]; }

 protected:
  // VCL calls this with opRemove when a component goes away, but for a component with another
  // owner only if FreeNotification was requested. It is the place to drop plain pointers such as
  // FSelected before they dangle.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TWinControl* FContainer = nullptr;
  TControl* FSelected = nullptr;
  bool FResizeable = true;
  TKxDesignHandle* FStrips[4] = {};
};

class TKxDesignSelector : public TKxDesignCustomSelector {
  VCL_DECLARE_CLASS(TKxDesignSelector, TKxDesignCustomSelector)
 public:
  explicit TKxDesignSelector(TKxDesignSurface* ASurface);
  ~TKxDesignSelector() override;
  Integer HandleWidth() const { return FHandleWidth; }
  void SetHandleWidth(Integer Value);

  Integer GetCount() override;
  TControl* GetSelection(Integer Index) override;
  void SetSelection(Integer Index, TControl* Value) override;
  bool IsSelected(TControl* AValue) override;
  TControl* GetClientControl(TControl* AControl) override;
  TCursor GetCursor(Integer X, Integer Y) override;
  TKxDesignHandleId GetHitHandle(Integer X, Integer Y) override;
  void AddToSelection(TControl* AValue) override;
  void ClearSelection() override;
  void RemoveFromSelection(TControl* AValue) override;
  void Update() override;
  TKxDesignHandles* FindHandles(TControl* AValue);
  TKxDesignHandles* Handles(Integer Index) const;
  void ShowHideResizeHandles();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::vector<TKxDesignHandles*> FHandles;
  Integer FHandleWidth = 8;
};

// Common interface of the drag tools, which lets the controller drive any of them through one
// pointer. Cancel is the only step with a default, and that default does nothing, so a tool that
// leaves nothing on screen need not override it.
class TKxDesignCustomMouseTool : public TObject {
  VCL_DECLARE_CLASS(TKxDesignCustomMouseTool, TObject)
 public:
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) = 0;
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y) = 0;
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) = 0;
  // Erases what the tool drew and applies nothing.
  virtual void Cancel() {}
  TRect DragRect;
};

class TKxDesignMouseTool : public TKxDesignCustomMouseTool {
  VCL_DECLARE_CLASS(TKxDesignMouseTool, TKxDesignCustomMouseTool)
 public:
  explicit TKxDesignMouseTool(TKxDesignSurface* ASurface) : FSurface(ASurface) {}
  // The drag so far in steps of 4 pixels, truncated toward zero.
  virtual TPoint GetMouseDelta();

 protected:
  // Borrowed, not owned: the surface has to outlive the tool.
  TKxDesignSurface* FSurface;
  TPoint FLastMousePoint;
  TPoint FPressPoint;
};

class TKxDesignMover : public TKxDesignMouseTool {
  VCL_DECLARE_CLASS(TKxDesignMover, TKxDesignMouseTool)
 public:
  explicit TKxDesignMover(TKxDesignSurface* ASurface);
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // Painting the outlines a second time is what erases them. The call therefore fits only while
  // they are on screen; made at another moment, it would draw them instead.
  void Cancel() override { PaintDragRects(); }

 private:
  void CalcDragRects();
  void CalcPaintRects();
  void PaintDragRects();
  void ApplyDragRects();
  std::vector<TRect> FDragRects;
};

class TKxDesignBander : public TKxDesignMouseTool {
  VCL_DECLARE_CLASS(TKxDesignBander, TKxDesignMouseTool)
 public:
  explicit TKxDesignBander(TKxDesignSurface* ASurface) : TKxDesignMouseTool(ASurface) {}
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // Erases by painting again, as the mover does. PaintDragRect is virtual, so a derived tool that
  // draws differently also erases with its own version.
  void Cancel() override { PaintDragRect(); }

 protected:
  virtual TControl* GetClient();
  virtual void CalcDragRect();
  virtual void PaintDragRect();
};

// Reuses the press, move and cancel handling of the bander. What differs comes in through the
// virtual GetClient and CalcDragRect, and through its own MouseUp, so a change in the bander's
// mouse handling also changes sizing.
class TKxDesignSizer : public TKxDesignBander {
  VCL_DECLARE_CLASS(TKxDesignSizer, TKxDesignBander)
 public:
  // The control is picked once, at construction: the first selected one, or null when the
  // selection is empty. With two controls selected, only Selection(0) is sized.
  TKxDesignSizer(TKxDesignSurface* ASurface, TKxDesignHandleId AHandle)
      : TKxDesignBander(ASurface), FHandle(AHandle), FControl(ASurface->Count() > 0 ? ASurface->Selection(0) : nullptr) {}
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 protected:
  TControl* GetClient() override;
  void CalcDragRect() override;
  // The control being sized while it is still the first selected one.
  TControl* Sized();

 private:
  TKxDesignHandleId FHandle;
  // May outlive the control it points to, since the tool gets no notice of a deletion. Go through
  // Sized(), which ties it to the current selection, rather than using it directly.
  TControl* FControl;
};

enum TKxDesignDragMode { dmNone, dmMove, dmResize, dmSelect, dmCreate };
VCL_DECLARE_ENUM(TKxDesignDragMode)

enum TKxDesignAction {
  daSelectParent, daDelete, daCopy, daCut, daPaste, daNudgeLeft, daNudgeRight, daNudgeUp, daNudgeDown,
  daGrowWidth, daShrinkWidth, daGrowHeight, daShrinkHeight
};

// Only declared here, yet the controller holds it in a unique_ptr. The controller's constructor
// and destructor must therefore be defined where the full type is visible, or deleting the watch
// will not compile.
class TKxDesignDragWatch;

class TKxDesignController : public TKxDesignCustomController {
  VCL_DECLARE_CLASS(TKxDesignController, TKxDesignCustomController)
 public:
  explicit TKxDesignController(TKxDesignSurface* ASurface);
  ~TKxDesignController() override;
  // Returns a copy of the controller's own rectangle, which is separate from the DragRect of the
  // running tool.
  TRect GetDragRect() override { return FDragRect; }
  bool KeyDown(Cardinal AKeycode) override;
  bool KeyUp(Cardinal AKeycode) override;
  bool MouseDown(TMouseButton Button, Integer X, Integer Y) override;
  bool MouseMove(Integer X, Integer Y) override;
  bool MouseUp(TMouseButton Button, Integer X, Integer Y) override;
  void CancelDrag() override;
  void Action(TKxDesignAction AAction);
  TKxDesignDragMode DragMode() const { return FDragMode; }
  bool DragInProgress() const { return FDragInProgress; }

 private:
  // Gives the watch access to the private drag state, such as FClicked and FAlignParent.
  friend class TKxDesignDragWatch;
  TControl* FClicked = nullptr;
  // The parent whose alignment the drag holds off.
  TWinControl* FAlignParent = nullptr;
  std::unique_ptr<TKxDesignDragWatch> FWatch;
  TKxDesignDragMode FDragMode = dmNone;
  TRect FDragRect;
  TShiftState FKeyModifiers;
  bool FDragInProgress = false;
  // Owns the current tool; assigning another or resetting it destroys the old one. As the last
  // member it is destroyed first, before FWatch.
  std::unique_ptr<TKxDesignCustomMouseTool> FMouseTool;
};

// ---------------------------------------------------------------------------
// Messengers
// ---------------------------------------------------------------------------
class TKxDesignMessageHookList : public TComponent {
  VCL_DECLARE_CLASS(TKxDesignMessageHookList, TComponent)
 public:
  explicit TKxDesignMessageHookList(TKxDesignCustomMessenger* AUser);
  ~TKxDesignMessageHookList() override;
  void Clear();
  void Hook(TWinControl* AClient);
  void Unhook(TComponent* AComponent);
  Integer Count() const { return Integer(FHooks.size()); }
  bool IsHooked(TComponent* AComponent) const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Owns the hooks: erasing an entry destroys its hook object.
  std::vector<std::unique_ptr<TKxDesignMessageHook>> FHooks;
  TKxDesignCustomMessenger* FUser;
};

class TKxDesignWinControlHookMessenger : public TKxDesignCustomMessenger {
  VCL_DECLARE_CLASS(TKxDesignWinControlHookMessenger, TKxDesignCustomMessenger)
 public:
  TKxDesignWinControlHookMessenger();
  ~TKxDesignWinControlHookMessenger() override;
  void Clear() override;
  void DesignComponent(TComponent* AComponent, bool ADesigning) override;
  void SetContainer(TWinControl* Value) override;
  // Lends the list out; the messenger keeps ownership, so callers must not delete it or keep it
  // beyond the messenger's life.
  TKxDesignMessageHookList* HookList() const { return FHookList.get(); }

 private:
  void HookWinControl(TWinControl* AWinControl);
  void UnhookWinControl(TWinControl* AWinControl);
  std::unique_ptr<TKxDesignMessageHookList> FHookList;
};

class TKxDesignDesignerMessenger;

// The designer hook installed on the form that hosts the container.
class TKxDesignDesigner : public TComponent, public IDesignerHook {
  VCL_DECLARE_CLASS(TKxDesignDesigner, TComponent)
 public:
  explicit TKxDesignDesigner(TKxDesignCustomMessenger* AMessenger);
  // VCL asks the form's designer here about messages for controls in design state. True means the
  // message was handled and the control does not process it; false lets it through.
  bool IsDesignMsg(TControl* Sender, TMessage& Message) override;
  void Modified() override {}
  void Notification(TComponent*, TOperation) override {}
  void PaintGrid() override {}
  void PaintMenu() override {}
  void ValidateRename(TComponent*, const String&, const String&) override {}
  String UniqueName(const String&) override { return String(); }
  TComponent* GetRoot() override { return nullptr; }
  // Always null, and SetCustomForm drops its argument, so the form cannot be found through this
  // hook. The messenger remembers it in FDesignedForm.
  TCustomForm* GetCustomForm() override { return nullptr; }
  void SetCustomForm(TCustomForm*) override {}
  bool GetIsControl() override { return false; }
  void SetIsControl(bool) override {}
  // The hook the form had before this one: it answers for controls outside
  // this designer's container (another surface on the same form).
  IDesignerHook* Previous = nullptr;

 private:
  TKxDesignCustomMessenger* FMessenger;
};

class TKxDesignDesignerMessenger : public TKxDesignCustomMessenger {
  VCL_DECLARE_CLASS(TKxDesignDesignerMessenger, TKxDesignCustomMessenger)
 public:
  TKxDesignDesignerMessenger();
  ~TKxDesignDesignerMessenger() override;
  void SetContainer(TWinControl* Value) override;
  void DesignComponent(TComponent* AComponent, bool ADesigning) override;
  void SetComponentDesigning(TComponent* AComponent, bool ADesigning);
  void UndesignComponent(TComponent* AComponent) { SetComponentDesigning(AComponent, false); }

 private:
  TCustomForm* FDesignedForm = nullptr;
  // Owned here while the form refers to it as its designer hook. It must be detached from the form
  // before it is destroyed, or the next message would reach a dead object.
  std::unique_ptr<TKxDesignDesigner> FDesigner;
};

}  // namespace kx
