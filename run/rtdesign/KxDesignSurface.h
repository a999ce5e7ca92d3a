// The design surface: turns a windowed control of a running program into a
// form designer. A selector keeps the selection and its grab handles, a
// controller turns input into design actions and a messenger puts the
// container's controls under design; each is made from a class record that an
// application may replace before the first activation.
#pragma once

#include <functional>
#include <vector>

#include "KxDesignUtils.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {
using namespace vcl;

class TKxDesignSurface;
class TKxDesignMessageHook;

// True when the surface consumed the message; the point is in the
// container's client coordinates.
using TKxDesignMessage = std::function<bool(TControl* ASender, TMessage& AMsg, const TPoint& APt)>;
using TKxDesignGetAddClassEvent = TEvent<void(TObject* Sender, String& ioClass)>;
using TKxDesignObjectArray = std::vector<TObject*>;

enum TKxDesignHandleId {
  dhNone, dhLeftTop, dhMiddleTop, dhRightTop, dhLeftMiddle, dhRightMiddle, dhLeftBottom, dhMiddleBottom,
  dhRightBottom
};
VCL_DECLARE_ENUM(TKxDesignHandleId)

class TKxDesignCustomSelector : public TComponent {
  VCL_DECLARE_CLASS(TKxDesignCustomSelector, TComponent)
 public:
  explicit TKxDesignCustomSelector(TKxDesignSurface* ASurface);
  virtual Integer GetCount() = 0;
  virtual TControl* GetSelection(Integer Index) = 0;
  virtual void SetSelection(Integer Index, TControl* Value) = 0;
  virtual bool IsSelected(TControl* AValue) = 0;
  virtual TControl* GetClientControl(TControl* AControl) = 0;
  virtual TCursor GetCursor(Integer X, Integer Y) = 0;
  virtual TKxDesignHandleId GetHitHandle(Integer X, Integer Y) = 0;
  virtual void AddToSelection(TControl* AValue) = 0;
  virtual void ClearSelection() = 0;
  virtual void RemoveFromSelection(TControl* AValue) = 0;
  virtual void Update() = 0;
  void ToggleSelection(TControl* AValue);
  TKxDesignSurface* Surface() const { return FSurface; }

 protected:
  TKxDesignSurface* FSurface;
};

class TKxDesignCustomController : public TObject {
  VCL_DECLARE_CLASS(TKxDesignCustomController, TObject)
 public:
  explicit TKxDesignCustomController(TKxDesignSurface* ASurface) : FSurface(ASurface) {}
  virtual TRect GetDragRect() = 0;
  virtual bool KeyDown(Cardinal AKeycode) = 0;
  virtual bool KeyUp(Cardinal AKeycode) = 0;
  virtual bool MouseDown(TMouseButton Button, Integer X, Integer Y) = 0;
  virtual bool MouseMove(Integer X, Integer Y) = 0;
  virtual bool MouseUp(TMouseButton Button, Integer X, Integer Y) = 0;
  // Ends a drag without applying it: the surface is deactivated while the
  // mouse is down, and the release will never reach the controller.
  virtual void CancelDrag() {}
  static TShiftState GetShift();
  TKxDesignSurface* Surface() const { return FSurface; }

 protected:
  TKxDesignSurface* FSurface;
};

class TKxDesignCustomMessenger : public TObject {
  VCL_DECLARE_CLASS(TKxDesignCustomMessenger, TObject)
 public:
  TKxDesignCustomMessenger() = default;
  TWinControl* Container() const { return FContainer; }
  virtual void SetContainer(TWinControl* Value) { FContainer = Value; }
  virtual bool IsDesignMessage(TControl* ASender, TMessage& AMessage);
  virtual void Clear() {}
  virtual void DesignComponent(TComponent* AComponent, bool ADesigning) {}
  void DesignChildren(TWinControl* AContainer, bool ADesigning);

  TKxDesignMessage OnDesignMessage;

 protected:
  TWinControl* FContainer = nullptr;
};

// Replaces a windowed control's window procedure while it lives and hands
// every message to its messenger first.
class TKxDesignMessageHook : public TObject {
  VCL_DECLARE_CLASS(TKxDesignMessageHook, TObject)
 public:
  TKxDesignMessageHook(TKxDesignCustomMessenger* AUser, TWinControl* AClient);
  ~TKxDesignMessageHook() override;
  void Unhook();
  // The client is going away: nothing of it may be touched any more.
  void Forget() { FClient = nullptr; }
  TWinControl* Client() const { return FClient; }

 protected:
  void HookProc(TMessage& AMessage);

 private:
  TKxDesignCustomMessenger* FUser;
  TWinControl* FClient;
  TWndMethod FOldProc;
};

class TKxDesignSurface : public TComponent {
  VCL_DECLARE_CLASS(TKxDesignSurface, TComponent)
 public:
  explicit TKxDesignSurface(TComponent* AOwner);
  ~TKxDesignSurface() override;

  // Activation
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  TWinControl* Container() const { return FContainer; }
  void SetContainer(TWinControl* Value);
  String AddClass;

  TClass ControllerClass;
  TClass MessengerClass;
  TClass SelectorClass;
  TKxDesignCustomController* Controller() const { return FController; }
  TKxDesignCustomMessenger* Messenger() const { return FMessenger; }
  TKxDesignCustomSelector* Selector() const { return FSelector; }
  TKxDesignMessageHook* ContainerHook() const { return FContainerHook; }

  // Which classes a click, a load or a paste may create. The surface starts
  // with the standard controls; a class must be listed itself (a descendant
  // of a listed class is not let in).
  void AllowClass(TClass AClass);
  void DisallowClass(TClass AClass);
  void ClearAllowedClasses() { FAllowed.clear(); }
  bool IsClassAllowed(TClass AClass) const;
  const std::vector<TClass>& AllowedClasses() const { return FAllowed; }

  bool IsDesignMessage(TControl* ASender, TMessage& AMsg, const TPoint& APt);

  // Selection services
  Integer Count();
  TControl* Selection(Integer Index);
  void SetSelection(Integer Index, TControl* Value);
  TKxDesignObjectArray GetSelected();
  void SetSelected(const std::vector<TObject*>& Value);
  void ClearSelection();
  void Select(TControl* AControl);
  void SelectParent();
  void SelectionChange();
  void Change();
  virtual void UpdateDesigner();
  TWinControl* GetSelectedContainer();
  TPoint ContainerToSelectedContainer(const TPoint& APt);
  virtual TControl* FindControl(Integer X, Integer Y);
  virtual TCursor GetCursor(Integer X, Integer Y);
  virtual TKxDesignHandleId GetHitHandle(Integer X, Integer Y);

  // Creating, changing and removing
  void GetAddClass();
  TRect GetAddBounds();
  void AddComponent();
  void NudgeComponents(Integer DX, Integer DY);
  void GrowComponents(Integer DX, Integer DY);
  void DeleteComponents();
  void CopyComponents();
  void CutComponents();
  void PasteComponents();

  // Saving and loading in the text form
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdating; }
  void Clear();
  void SaveToStream(TStream* S);
  void SaveToFile(const String& FileName);
  void LoadFromStream(TStream* S);
  void LoadFromFile(const String& FileName);
  // Property errors the last load skipped (the design loads without them).
  const std::vector<String>& LoadErrors() const { return FLoadErrors; }
  void ReaderError(TReader* Reader, const String& Message, bool& Handled);

  TNotifyEvent OnChange;
  TKxDesignGetAddClassEvent OnGetAddClass;
  TNotifyEvent OnSelectionChange;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void NeedContainer();
  void NeedController();
  void NeedSelector();
  void NeedMessenger();
  [[noreturn]] void NilError(const char* Item);
  void Deactivate();
  void LoadWith(const std::function<void(TComponent*, TKxDesignClassCheck)>& Read);
  TKxDesignClassCheck ClassCheck();
  bool Protected(TControl* C);

  bool FActive = false;
  TWinControl* FContainer = nullptr;
  TKxDesignMessageHook* FContainerHook = nullptr;
  TKxDesignCustomController* FController = nullptr;
  TKxDesignCustomMessenger* FMessenger = nullptr;
  TKxDesignCustomSelector* FSelector = nullptr;
  TComponent* FUpdateOwner = nullptr;
  bool FUpdating = false;
  std::vector<TClass> FAllowed;
  std::vector<String> FLoadErrors;
};

// A panel that designs itself and paints rules behind the designed controls.
class TKxDesignPanel : public TPanel {
  VCL_DECLARE_CLASS(TKxDesignPanel, TPanel)
 public:
  explicit TKxDesignPanel(TComponent* AOwner);
  ~TKxDesignPanel() override;
  // Raises EQuillException once the surface was freed (by DestroyComponents
  // of the panel, say).
  TKxDesignSurface* Surface() const;
  bool DrawRules() const { return FDrawRules; }
  void SetDrawRules(bool Value);
  bool Active() const { return FSurface && FSurface->Active(); }
  void SetActive(bool Value) { Surface()->SetActive(Value); }
  TNotifyEvent GetOnChange() const { return FSurface ? FSurface->OnChange : TNotifyEvent(); }
  void SetOnChange(TNotifyEvent V) { Surface()->OnChange = V; }
  TKxDesignGetAddClassEvent GetOnGetAddClass() const {
    return FSurface ? FSurface->OnGetAddClass : TKxDesignGetAddClassEvent();
  }
  void SetOnGetAddClass(TKxDesignGetAddClassEvent V) { Surface()->OnGetAddClass = V; }
  TNotifyEvent GetOnSelectionChange() const { return FSurface ? FSurface->OnSelectionChange : TNotifyEvent(); }
  void SetOnSelectionChange(TNotifyEvent V) { Surface()->OnSelectionChange = V; }
  TNotifyEvent OnPaint;

  void Clear() { Surface()->Clear(); }
  void SaveToStream(TStream* S) { Surface()->SaveToStream(S); }
  void LoadFromStream(TStream* S) { Surface()->LoadFromStream(S); }
  void SaveToFile(const String& F) { Surface()->SaveToFile(F); }
  void LoadFromFile(const String& F) { Surface()->LoadFromFile(F); }

 protected:
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKxDesignSurface* FSurface;
  bool FDrawRules = true;
};

// A scroll box that never scrolls a control into view on its own.
class TKxDesignScrollBox : public TScrollBox {
  VCL_DECLARE_CLASS(TKxDesignScrollBox, TScrollBox)
 public:
  explicit TKxDesignScrollBox(TComponent* AOwner) : TScrollBox(AOwner) {}
  void AutoScrollInView(TControl* AControl) override {}
};

}  // namespace kx
