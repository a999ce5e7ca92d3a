// Actions: commands shared by menu items, buttons and other clients.
//
// A client (a control, a menu item) links to an action through an action
// link: the action pushes its Caption, Enabled, Checked, Hint, ImageIndex,
// ShortCut, Visible and HelpContext into every linked client, and running
// the client (a click) executes the action. Actions refresh themselves in
// the application's idle time: each visible form asks its controls to
// InitiateAction, which runs the action's Update (OnUpdate, or the action
// list's OnUpdate, or the target the action handles).
#pragma once

#include <vector>

#include "gfx/ImgList.h"
#include "vcl/Controls.h"

namespace vcl {

class TBasicAction;
class TContainedAction;
class TCustomAction;
class TCustomActionList;
class TMenuItem;

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------
class TBasicActionLink : public TObject {
  VCL_DECLARE_CLASS(TBasicActionLink, TObject)
 public:
  explicit TBasicActionLink(TObject* AClient) {}
  ~TBasicActionLink() override;
  TBasicAction* Action() const { return FAction; }
  TBasicAction* GetAction() const { return FAction; }
  virtual void SetAction(TBasicAction* Value);
  // Runs the action for a client component; true when the action ran.
  virtual bool Execute(TComponent* AComponent = nullptr);
  virtual bool Update();
  virtual bool IsOnExecuteLinked() { return true; }
  TNotifyEvent OnChange;

 protected:
  friend class TBasicAction;
  virtual void AssignClient(TObject* AClient) {}
  virtual void Change();
  TBasicAction* FAction = nullptr;
};

class TActionLink : public TBasicActionLink {
  VCL_DECLARE_CLASS(TActionLink, TBasicActionLink)
 public:
  using TBasicActionLink::TBasicActionLink;
  // A property is linked when the client's value still equals the action's.
  virtual bool IsCaptionLinked();
  virtual bool IsCheckedLinked();
  virtual bool IsEnabledLinked();
  virtual bool IsGroupIndexLinked();
  virtual bool IsHelpContextLinked();
  virtual bool IsHintLinked();
  virtual bool IsImageIndexLinked();
  virtual bool IsShortCutLinked();
  virtual bool IsVisibleLinked();
  virtual void SetAutoCheck(bool Value) {}
  virtual void SetCaption(const String& Value) {}
  virtual void SetChecked(bool Value) {}
  virtual void SetEnabled(bool Value) {}
  virtual void SetGroupIndex(Integer Value) {}
  virtual void SetHelpContext(Integer Value) {}
  virtual void SetHint(const String& Value) {}
  virtual void SetImageIndex(Integer Value) {}
  virtual void SetShortCut(TShortCut Value) {}
  virtual void SetVisible(bool Value) {}
};

// Links a control to an action; the control owns it (TControl::ActionLink).
// A change of the action reaches the control only where the control still
// shows the action's value. Checked and ImageIndex reach controls that
// publish such a property.
class TControlActionLink : public TActionLink {
  VCL_DECLARE_CLASS(TControlActionLink, TActionLink)
 public:
  explicit TControlActionLink(TObject* AClient) : TActionLink(AClient) { AssignClient(AClient); }
  TControl* Client() const { return FClient; }
  bool IsCaptionLinked() override;
  bool IsCheckedLinked() override;
  bool IsEnabledLinked() override;
  bool IsHintLinked() override;
  bool IsHelpContextLinked() override;
  bool IsImageIndexLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetCaption(const String& Value) override;
  void SetChecked(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetHint(const String& Value) override;
  void SetHelpContext(Integer Value) override;
  void SetImageIndex(Integer Value) override;
  void SetVisible(bool Value) override;

 protected:
  void AssignClient(TObject* AClient) override { FClient = dynamic_cast<TControl*>(AClient); }
  TControl* FClient = nullptr;
};

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------
class TBasicAction : public TComponent {
  VCL_DECLARE_CLASS(TBasicAction, TComponent)
 public:
  explicit TBasicAction(TComponent* AOwner);
  ~TBasicAction() override;
  // Runs OnExecute; false when nothing handled the action.
  virtual bool Execute();
  // Runs OnUpdate; false when nothing handled it.
  virtual bool Update();
  virtual bool HandlesTarget(TObject* Target) { return false; }
  virtual void UpdateTarget(TObject* Target) {}
  virtual void ExecuteTarget(TObject* Target) {}
  bool Suspended() const { return false; }
  void RegisterChanges(TBasicActionLink* Value);
  void UnRegisterChanges(TBasicActionLink* Value);
  Integer ClientCount() const { return Integer(FClients.size()); }
  TBasicActionLink* Clients(Integer Index) const { return FClients.at(size_t(Index)); }
  // The client that ran the action last (a button, a menu item).
  TComponent* ActionComponent() const { return FActionComponent; }
  void SetActionComponent(TComponent* V);
  TNotifyEvent GetOnExecute() const { return FOnExecute; }
  void SetOnExecute(const TNotifyEvent& V);
  TNotifyEvent OnUpdate;
  TNotifyEvent GetOnUpdate() const { return OnUpdate; }
  void SetOnUpdate(const TNotifyEvent& V) { OnUpdate = V; }
  bool ExecuteAction(TBasicAction* Action) override { return false; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void Change();
  TNotifyEvent FOnExecute;
  std::vector<TBasicActionLink*> FClients;
  TComponent* FActionComponent = nullptr;
};

class TContainedAction : public TBasicAction {
  VCL_DECLARE_CLASS(TContainedAction, TBasicAction)
 public:
  explicit TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}
  ~TContainedAction() override;
  // Asks the action list's OnExecute, then OnExecute, then the application.
  bool Execute() override;
  bool Update() override;
  TCustomActionList* ActionList() const { return FActionList; }
  TCustomActionList* GetActionList() const { return FActionList; }
  void SetActionList(TCustomActionList* V);
  String GetCategory() const { return FCategory; }
  void SetCategory(const String& V);
  Integer GetIndex() const;
  void SetIndex(Integer V);
  Integer Index() const { return GetIndex(); }
  bool HasParent() const override { return FActionList != nullptr; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

 protected:
  friend class TCustomActionList;
  TCustomActionList* FActionList = nullptr;
  String FCategory;
};

class TCustomAction : public TContainedAction {
  VCL_DECLARE_CLASS(TCustomAction, TContainedAction)
 public:
  explicit TCustomAction(TComponent* AOwner);
  ~TCustomAction() override;
  bool Execute() override;
  // Runs OnHint; false suppresses the hint.
  virtual bool DoHint(String& HintStr);

  bool GetAutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool V);
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& V);
  String Caption() const { return FCaption; }
  bool GetChecked() const { return FChecked; }
  void SetChecked(bool V);
  bool Checked() const { return FChecked; }
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool V);
  bool Enabled() const { return FEnabled; }
  // Actions without an OnExecute are disabled when this is set.
  bool GetDisableIfNoHandler() const { return FDisableIfNoHandler; }
  void SetDisableIfNoHandler(bool V) { FDisableIfNoHandler = V; }
  Integer GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer V);
  Integer GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer V);
  String GetHint() const { return FHint; }
  void SetHint(const String& V);
  String Hint() const { return FHint; }
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  Integer ImageIndex() const { return FImageIndex; }
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut V);
  TShortCut ShortCut() const { return FShortCut; }
  // Further shortcuts, one per line as ShortCutToText writes them.
  TStrings* SecondaryShortCuts() const { return FSecondaryShortCuts.get(); }
  // Whether the action (or one of its secondary shortcuts) has this one.
  bool HandleShortCut(TShortCut Value) const;
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool V);
  bool Visible() const { return FVisible; }
  using THintEvent = TEvent<void(String& HintStr, bool& CanShow)>;
  THintEvent OnHint;

 protected:
  bool FAutoCheck = false;
  String FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  bool FDisableIfNoHandler = true;
  Integer FGroupIndex = 0;
  Integer FHelpContext = 0;
  String FHint;
  Integer FImageIndex = -1;
  TShortCut FShortCut = 0;
  bool FVisible = true;
  bool FChecking = false;
  std::unique_ptr<TStrings> FSecondaryShortCuts;
  template <class F>
  void ForEachLink(F Fn) {
    for (TBasicActionLink* L : std::vector<TBasicActionLink*>(FClients))
      if (auto* AL = dynamic_cast<TActionLink*>(L)) Fn(AL);
  }
};

// Carries a new application hint to whoever shows hints (a status bar with
// AutoHint): the application executes one whenever its hint changes and no
// OnHint handler takes it.
class THintAction : public TCustomAction {
  VCL_DECLARE_CLASS(THintAction, TCustomAction)
 public:
  explicit THintAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

class TAction : public TCustomAction {
  VCL_DECLARE_CLASS(TAction, TCustomAction)
 public:
  explicit TAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

// ---------------------------------------------------------------------------
// Action lists
// ---------------------------------------------------------------------------
using TActionEvent = TEvent<void(TBasicAction* Action, bool& Handled)>;
enum TActionListState { asNormal, asSuspended, asSuspendedEnabled };
VCL_DECLARE_ENUM(TActionListState)

class TCustomActionList : public TComponent {
  VCL_DECLARE_CLASS(TCustomActionList, TComponent)
 public:
  explicit TCustomActionList(TComponent* AOwner);
  ~TCustomActionList() override;
  Integer ActionCount() const { return Integer(FActions.size()); }
  TContainedAction* Actions(Integer Index) const;
  Integer IndexOf(const TContainedAction* Action) const;
  // Runs the action whose shortcut this key message is; true when one ran.
  bool IsShortCut(TWMKey& Message);
  // Runs OnExecute / OnUpdate of the list for an action; true when handled.
  virtual bool ExecuteAction(TBasicAction* Action) override;
  virtual bool UpdateAction(TBasicAction* Action) override;
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  TActionListState GetState() const { return FState; }
  void SetState(TActionListState V);
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  TNotifyEvent OnChange;

 protected:
  friend class TContainedAction;
  void AddAction(TContainedAction* Action);
  void RemoveAction(TContainedAction* Action);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetChildOrder(TComponent* Child, Integer Order) override;
  virtual void Change();
  std::vector<TContainedAction*> FActions;
  TCustomImageList* FImages = nullptr;
  TActionListState FState = asNormal;
};

class TActionList : public TCustomActionList {
  VCL_DECLARE_CLASS(TActionList, TCustomActionList)
 public:
  using TCustomActionList::TCustomActionList;
};

// Every live action list, for shortcut dispatch from the forms of an
// application.
const std::vector<TCustomActionList*>& ActionLists();
// Runs the shortcut through the action lists owned by Root (a form); true
// when an action ran.
bool ActionListsShortCut(TComponent* Root, TWMKey& Message);

// Controls that follow their action (TControl::GetAction) call these:
// ControlActionChange from ActionChange links the control to its action and
// copies the action's Caption, Enabled, Hint, HelpContext and Visible into
// it (with CheckDefaults only where the control still has its default);
// later changes of the action reach the control through the link.
// UpdateControlAction from InitiateAction runs the idle-time update.
// ExecuteControlAction from Click runs the action; false when the control
// has no action (the control then fires its own OnClick).
void ControlActionChange(TControl* Control, bool CheckDefaults);
bool UpdateControlAction(TControl* Control);
bool ExecuteControlAction(TControl* Control);

}  // namespace vcl
