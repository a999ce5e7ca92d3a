// Dock server and dock client components, their side panels and splitters,
// the basic dock style and the global dock manager that keeps the registry
// of servers, clients and host forms.
#pragma once

#include <vector>

#include "KxDockSupportClass.h"
#include "KxDockSupportControl.h"
#include "KxDockTree.h"
#include "vcl/Forms.h"

namespace kx {

enum TKxDockPosition { dpLeft, dpRight, dpTop, dpBottom, dpCustom };
VCL_DECLARE_ENUM(TKxDockPosition)

class TKxDockServer;
class TKxDockClient;
class TKxDockBaseControl;
class TKxDockBasicStyle;
class TKxDockPanel;
class TKxDockSplitter;
class TKxDockConjoinPanel;
class TKxDockTabPageControl;
class TKxDockConjoinHostForm;
class TKxDockTabHostForm;

enum TKxDockSizeFrom { sdfClient, sdfDockPanel };

// A side panel of a dock server: collapsed while it shows no docked form,
// expanded to the arriving form's remembered size.
class TKxDockPanel : public TKxDockCustomPanel {
  VCL_DECLARE_CLASS(TKxDockPanel, TKxDockCustomPanel)
 public:
  explicit TKxDockPanel(TComponent* AOwner);
  ~TKxDockPanel() override;
  TKxDockServer* DockServer() const { return FDockServer; }
  // Tells the old server goodbye and the new one welcome, through the two
  // hooks below.
  void SetDockServer(TKxDockServer* Value);
  bool IsCustom = false;
  // Hooks for styles that keep parts of their own per server (channels, say);
  // nothing here.
  virtual void AddDockServer(TKxDockServer*) {}
  virtual void RemoveDockServer(TKxDockServer*) {}
  // Fills List with the forms docked here, for styles that track them; this
  // panel leaves it as it is.
  virtual void GetDockedControls(TList*) {}
  Integer GetPanelIndex() const;
  void ResetPosition();
  virtual void ShowDockPanel(bool MakeVisible, TControl* Client, TKxDockSizeFrom PanelSizeFrom);
  Integer VisibleClientCount() const;

  void CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect, TPoint MousePos,
                         bool& CanDock) override;
  void CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void CustomPositionDockRect(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  bool CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) override;
  // Docking by code (ManualDock, a layout being loaded) opens the panel too.
  void DockDrop(TDragDockObject* Source, Integer X, Integer Y) override;

 protected:
  // A stored form that holds this panel is left out like a missing one.
  void ReloadDockedControl(const String& AControlName, TControl*& AControl) override;
  bool DoUnDock(TWinControl* NewTarget, TControl* Client) override;
  // The zone tree of the server's style.
  IDockManager* CreateDockManager() override;

 private:
  TKxDockServer* FDockServer = nullptr;
};

class TKxDockSplitter : public TKxDockCustomPanelSplitter {
  VCL_DECLARE_CLASS(TKxDockSplitter, TKxDockCustomPanelSplitter)
 public:
  explicit TKxDockSplitter(TComponent* AOwner);
  TKxDockServer* DockServer = nullptr;
  Integer GetSplitterIndex() const;

 protected:
  TControl* FindControl() override;
};

using TKxDockPanelClass = TKxDockPanel* (*)(TComponent* Owner);
using TKxDockSplitterClass = TKxDockSplitter* (*)(TComponent* Owner);
extern TKxDockPanelClass DefaultDockPanelClass;
extern TKxDockSplitterClass DefaultDockSplitterClass;
// The panel of a new conjoin host and the page control of a new tab host.
using TKxDockConjoinPanelClass = TKxDockConjoinPanel* (*)(TComponent* Owner);
using TKxDockTabClass = TKxDockTabPageControl* (*)(TComponent* Owner);
extern TKxDockConjoinPanelClass DefaultConjoinPanelClass;
extern TKxDockTabClass DefaultTabDockClass;

// The settings a server pushes onto one of its splitters.
class TKxDockSplitterStyle : public TPersistent {
  VCL_DECLARE_CLASS(TKxDockSplitterStyle, TPersistent)
 public:
  TKxDockSplitterStyle(TKxDockServer* Server, TKxDockSplitter* Splitter, TCursor ACursor);
  void Assign(TPersistent* Source) override;
  void AssignToSplitter(TKxDockSplitter* Splitter);
  TKxDockSplitter* Splitter() const { return FSplitter; }
  void SetSplitter(TKxDockSplitter* Value);

  TColor GetColor() const { return FColor; }
  void SetColor(TColor V);
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor V);
  bool GetParentColor() const { return FParentColor; }
  void SetParentColor(bool V);
  TResizeStyle GetResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle V);
  Integer GetSize() const { return FSize; }
  void SetSize(Integer V);
  Integer GetMinSize() const { return FMinSize; }
  void SetMinSize(Integer V);

 private:
  TKxDockSplitter* FSplitter = nullptr;
  TKxDockServer* FServer = nullptr;
  TColor FColor = clBtnFace;
  TCursor FCursor = crDefault;
  bool FParentColor = false;
  TResizeStyle FResizeStyle = rsPattern;
  Integer FSize = 3;
  Integer FMinSize = 30;
};

// The root dock style: the classes servers build their panels and splitters
// from, and the decisions on showing, hiding and restoring forms.
class TKxDockBasicStyle : public TKxDockObservableStyle {
  VCL_DECLARE_CLASS(TKxDockBasicStyle, TKxDockObservableStyle)
 public:
  explicit TKxDockBasicStyle(TComponent* AOwner);
  ~TKxDockBasicStyle() override;
  TKxDockPanelClass DockPanelClass;
  TKxDockSplitterClass DockSplitterClass;
  TKxDockConjoinPanelClass ConjoinPanelClass;
  TKxDockTabClass TabDockClass;
  TKxDockTreeFactory DockPanelTreeClass;
  TKxDockZoneClass DockPanelZoneClass;
  TKxDockTreeFactory ConjoinPanelTreeClass;
  TKxDockZoneClass ConjoinPanelZoneClass;

  virtual void SetDockBaseControl(bool IsCreate, TKxDockBaseControl* Control);
  virtual bool CanSetEnableDocked(TKxDockBaseControl*) { return true; }
  virtual bool CanSetLeftDocked(TKxDockBaseControl*) { return true; }
  virtual bool CanSetRightDocked(TKxDockBaseControl*) { return true; }
  virtual bool CanSetTopDocked(TKxDockBaseControl*) { return true; }
  virtual bool CanSetBottomDocked(TKxDockBaseControl*) { return true; }
  virtual bool CanSetEachOtherDocked(TKxDockBaseControl*) { return true; }
  virtual Integer GetDockState(TKxDockClient* Client);
  virtual void ShowDockForm(TKxDockClient* Client);
  virtual void HideDockForm(TKxDockClient* Client);
  virtual void RestoreClient(TKxDockClient* Client);
  // What the routines ShowDockForm, HideDockForm and GetFormVisible do for
  // a form whose client uses this style: show or hide it with the hosts and
  // panels that hold it, and tell whether it is on screen.
  virtual void DoShowDockForm(TWinControl* Form);
  virtual void DoHideDockForm(TWinControl* Form);
  virtual bool GetDockFormVisible(TKxDockClient* Client);
  virtual bool DockServerWindowProc(TKxDockServer*, TMessage&) { return false; }
  virtual bool DockClientWindowProc(TKxDockClient*, TMessage&) { return false; }
  // The drag object of a drag of Client's form (none: the drag manager's).
  virtual void FormStartDock(TKxDockClient*, TKxDockDragDockObject*&) {}
  // Drops onto a client form: a form dropped on another form builds a
  // conjoin host (an edge of the form) or a tab host (its middle) around the
  // two.
  virtual void FormGetSiteInfo(TKxDockClient* Client, TKxDockDragDockObject* Source, TControl* Dragged,
                               TRect& InfluenceRect, TPoint MousePos, bool& CanDock);
  virtual void FormDockOver(TKxDockClient* Client, TKxDockDragDockObject* Source, Integer X, Integer Y,
                            TDragState State, bool& Accept);
  virtual void FormPositionDockRect(TKxDockClient* Client, TKxDockDragDockObject* Source);
  virtual void FormDockDrop(TKxDockClient* Client, TKxDockDragDockObject* Source, Integer X, Integer Y);
  virtual void FormGetDockEdge(TKxDockClient* Client, TKxDockDragDockObject* Source, TPoint MousePos,
                               TAlign& DropAlign);

 private:
  std::vector<TKxDockBaseControl*> FControls;
};

// What a server and a client share: the switches, the style link and the
// hooks on the owning form.
class TKxDockBaseControl : public TKxComponent, public IKxDockFormHook {
  VCL_DECLARE_CLASS(TKxDockBaseControl, TKxComponent)
 public:
  explicit TKxDockBaseControl(TComponent* AOwner);
  ~TKxDockBaseControl() override;
  TWndMethod* HookedWindowProc() override { return FHooked ? &FOldWindowProc : nullptr; }
  TCloseEvent* HookedOnClose() override { return FHooked ? &FOldOnClose : nullptr; }
  TNotifyEvent* HookedOnCreate() override { return FHooked ? &FOldOnCreate : nullptr; }
  TForm* ParentForm() const { return FParentForm; }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Assign(TPersistent* Source) override;

  TKxDockBasicStyle* GetDockStyle() const { return FDockStyle; }
  void SetDockStyle(TKxDockBasicStyle* Value);
  bool GetEnableDock() const { return FEnableDock; }
  virtual void SetEnableDock(bool V);
  bool GetLeftDock() const { return FLeftDock; }
  virtual void SetLeftDock(bool V);
  bool GetRightDock() const { return FRightDock; }
  virtual void SetRightDock(bool V);
  bool GetTopDock() const { return FTopDock; }
  virtual void SetTopDock(bool V);
  bool GetBottomDock() const { return FBottomDock; }
  virtual void SetBottomDock(bool V);
  bool GetCustomDock() const { return FCustomDock; }
  void SetCustomDock(bool V) { FCustomDock = V; }
  bool GetEachOtherDock() const { return FEachOtherDock; }
  virtual void SetEachOtherDock(bool V);
  // The switch for a side given by align.
  bool SideDock(TAlign Align) const;

 protected:
  virtual void AddDockStyle(TKxDockBasicStyle*) {}
  virtual void RemoveDockStyle(TKxDockBasicStyle*) {}
  virtual void DoFormOnClose(TObject* Sender, TCloseAction& Action);
  virtual void DoFormOnCreate(TObject* Sender);
  virtual void WindowProc(TMessage& Message);
  void PassOn(TMessage& Message);
  // A side switched off: the forms that side holds leave it.
  virtual void SideOff(TAlign) {}
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  bool FormAlive() const { return FParentForm && !FParentForm->ComponentState().Contains(csDestroying); }

  bool FEnableDock = true, FLeftDock = true, FTopDock = true, FRightDock = true, FBottomDock = true,
       FCustomDock = true, FEachOtherDock = true;
  TKxDockBasicStyle* FDockStyle = nullptr;
  TForm* FParentForm = nullptr;

 private:
  TCloseEvent FOldOnClose;
  TNotifyEvent FOldOnCreate;
  TWndMethod FOldWindowProc;
  bool FHooked = false;
};

using TKxDockGetClientAlignSizeEvent = TEvent<void(TAlign Align, Integer& Value)>;
using TKxDockFinishSetDockPanelSizeEvent = TEvent<void(TKxDockPanel* DockPanel)>;
using TKxDockCustomPanelEvent = TEvent<void(TKxDockServer* Sender, TWinControl*& AParent, TAlign& Align)>;

class TKxDockServer : public TKxDockBaseControl {
  VCL_DECLARE_CLASS(TKxDockServer, TKxDockBaseControl)
 public:
  explicit TKxDockServer(TComponent* AOwner);
  ~TKxDockServer() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TKxDockPanel* DockPanel(TKxDockPosition I) const { return FPanels[I]; }
  TKxDockSplitter* Splitter(TKxDockPosition I) const { return FSplitters[I]; }
  TKxDockSplitterStyle* SplitterStyle(TKxDockPosition I) const { return FSplitterStyles[I]; }
  void SetSplitterStyle(TKxDockPosition I, TKxDockSplitterStyle* Value) { FSplitterStyles[I]->Assign(Value); }
  TKxDockPanel* DockPanelWithAlign(TAlign A) const;
  TKxDockSplitter* DockSplitterWithAlign(TAlign A) const;
  Integer GetClientAlignControl(TAlign Align);
  void DoFinishSetDockPanelSize(TKxDockPanel* Panel) {
    if (OnFinishSetDockPanelSize) OnFinishSetDockPanelSize(Panel);
  }
  void DoFloatDockClients(TKxDockPanel* Panel);

  bool GetAutoFocusDockedForm() const { return FAutoFocusDockedForm; }
  void SetAutoFocusDockedForm(bool V) { FAutoFocusDockedForm = V; }
  TKxDockSplitterStyle* GetLeftSplitterStyle() const { return FSplitterStyles[dpLeft]; }
  void SetLeftSplitterStyle(TKxDockSplitterStyle* V) { SetSplitterStyle(dpLeft, V); }
  TKxDockSplitterStyle* GetRightSplitterStyle() const { return FSplitterStyles[dpRight]; }
  void SetRightSplitterStyle(TKxDockSplitterStyle* V) { SetSplitterStyle(dpRight, V); }
  TKxDockSplitterStyle* GetTopSplitterStyle() const { return FSplitterStyles[dpTop]; }
  void SetTopSplitterStyle(TKxDockSplitterStyle* V) { SetSplitterStyle(dpTop, V); }
  TKxDockSplitterStyle* GetBottomSplitterStyle() const { return FSplitterStyles[dpBottom]; }
  void SetBottomSplitterStyle(TKxDockSplitterStyle* V) { SetSplitterStyle(dpBottom, V); }

  TKxDockGetClientAlignSizeEvent OnGetClientAlignSize;
  TKxDockFinishSetDockPanelSizeEvent OnFinishSetDockPanelSize;
  TKxDockCustomPanelEvent OnCustomPanel;

 protected:
  void AddDockStyle(TKxDockBasicStyle* Style) override;
  void RemoveDockStyle(TKxDockBasicStyle* Style) override;
  void WindowProc(TMessage& Message) override;
  void SideOff(TAlign Align) override;

 private:
  void CreateDockPanelAndSplitter();
  void DestroyDockPanelAndSplitter();
  TKxDockPanelClass FDockPanelClass = nullptr;
  TKxDockSplitterClass FDockSplitterClass = nullptr;
  TKxDockPanel* FPanels[5] = {};
  TKxDockSplitter* FSplitters[5] = {};
  TKxDockSplitterStyle* FSplitterStyles[5] = {};
  bool FAutoFocusDockedForm = true;
  bool FDestroyingPanels = false;
};

using TKxDockCheckDockableEvent =
    TEvent<void(TKxDockClient* DockClient, TForm* DockForm, TKxDockServer* DockServer, TKxDockPanel* DockPanel,
                bool& CanDock)>;
using TKxDockNCButtonEvent = TEvent<void(TKxDockClient* DockClient, TMouseButton Button, SmallInt X, SmallInt Y,
                                         Integer HitTest, TKxDockMouseStation MouseStation)>;
using TKxDockNCMouseMoveEvent =
    TEvent<void(TKxDockClient* DockClient, SmallInt X, SmallInt Y, Integer HitTest, TKxDockMouseStation MouseStation)>;
using TKxDockPaintDockEvent = TEvent<void(TCanvas* Canvas, TControl* Control, const TRect& ARect)>;
using TKxDockFormHintEvent = TEvent<void(Integer HTFlag, String& HintStr, bool& CanShow)>;
using TKxDockTabHostFormCreatedEvent = TEvent<void(TKxDockClient* DockClient, TKxDockTabHostForm* TabHost)>;

class TKxDockClient : public TKxDockBaseControl, public IKxDockClient {
  VCL_DECLARE_CLASS(TKxDockClient, TKxDockBaseControl)
 public:
  explicit TKxDockClient(TComponent* AOwner);
  ~TKxDockClient() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // From another client also the host classes and the client's own
  // settings (DockLevel stored plainly: nothing floats).
  void Assign(TPersistent* Source) override;

  // IKxDockClient
  TControl* ParentForm() override { return FParentForm; }
  bool DirectDrag() override { return FDirectDrag; }
  bool CanFloat() override { return FCanFloat; }
  bool EnableCloseButton() override { return FEnableCloseButton; }
  bool ShowHint() override { return FShowHint; }
  bool IsDocked() override { return GetDockState() == 1; }
  void DoNCButtonDown(TWMNCHitMessage& Msg, TMouseButton Button, TKxDockMouseStation Station) override;
  void DoNCButtonUp(TWMNCHitMessage& Msg, TMouseButton Button, TKxDockMouseStation Station) override;
  void DoNCButtonDblClk(TWMNCHitMessage& Msg, TMouseButton Button, TKxDockMouseStation Station) override;
  void DoNCMouseMove(TWMNCHitMessage& Msg, TKxDockMouseStation Station) override;
  void DoFormShowHint(Integer HTFlag, String& HintStr, bool& CanShow) override;
  void FormStartDock(TKxDockDragDockObject*& Source) override;
  void FormGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect, TPoint MousePos,
                       bool& CanDock) override;
  void FormDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void FormPositionDockRect(TKxDockDragDockObject* Source) override;
  void FormGetDockEdge(TKxDockDragDockObject* Source, TPoint MousePos, TAlign& DropAlign) override;
  void FormDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  void FormEndDock(TControl* Target, Integer X, Integer Y) override;
  void CheckIsDockable(TCustomForm* DockForm, bool& CanDock) override;

  Integer GetDockState();
  void RestoreChild();
  // The parent form shown or hidden with its host chain (ShowDockForm,
  // HideDockForm).
  void ShowParentForm();
  void HideParentForm();
  // The tab host whose page holds the docked form, else null.
  TKxDockTabHostForm* FindTabHostForm();
  void MakeShowEvent();
  void MakeHideEvent();
  // The panel (page control) of a new host, made from this client's class;
  // null when the class is unset.
  TKxDockConjoinPanel* CreateConjoinPanelClass(TForm* ConjoinHost);
  TKxDockTabPageControl* CreateTabDockClass(TForm* TabHost);
  // A new floating host around Control1 (at its place) and Control2; with a
  // class unset, the host holds nothing and is freed: null.
  TKxDockConjoinHostForm* CreateConjoinHostAndDockControl(TControl* Control1, TControl* Control2, TAlign DockType);
  TKxDockTabHostForm* CreateTabHostAndDockControl(TControl* Control1, TControl* Control2);
  TKxDockConjoinPanelClass ConjoinPanelClass = nullptr;
  TKxDockTabClass TabDockClass = nullptr;
  void DoPaintDockGrabber(TCanvas* Canvas, TControl* Control, const TRect& R) {
    if (OnPaintDockGrabber) OnPaintDockGrabber(Canvas, Control, R);
  }
  void DoPaintDockSplitter(TCanvas* Canvas, TControl* Control, const TRect& R) {
    if (OnPaintDockSplitter) OnPaintDockSplitter(Canvas, Control, R);
  }

  TWinControl* LastDockSite() const { return FLastDockSite; }
  void SetLastDockSite(TWinControl* Value);
  Integer UnDockLeft = 0, UnDockTop = 0, VSPaneWidth = 0;
  bool ParentVisible = false;
  TWinControl* CurrentDockSite = nullptr;

  Integer GetLRDockWidth() const { return FParentForm->GetLRDockWidth(); }
  void SetLRDockWidth(Integer V) { FParentForm->SetLRDockWidth(V); }
  Integer GetTBDockHeight() const { return FParentForm->GetTBDockHeight(); }
  void SetTBDockHeight(Integer V) { FParentForm->SetTBDockHeight(V); }
  TPopupMenu* GetNCPopupMenu() const { return FNCPopupMenu; }
  void SetNCPopupMenu(TPopupMenu* V);
  bool GetDirectDrag() const { return FDirectDrag; }
  void SetDirectDrag(bool V) { FDirectDrag = V; }
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool V) { FShowHint = V; }
  bool GetCanFloat() const { return FCanFloat; }
  void SetCanFloat(bool V) { FCanFloat = V; }
  Integer GetDockLevel() const { return FDockLevel; }
  void SetDockLevel(Integer V);
  bool GetEnableCloseButton() const { return FEnableCloseButton; }
  void SetEnableCloseButton(bool V) { FEnableCloseButton = V; }
  void SetEnableDock(bool V) override;

  TNotifyEvent OnFormShow, OnFormHide;
  TKxDockCheckDockableEvent OnCheckIsDockable;
  TKxDockNCButtonEvent OnNCButtonDown, OnNCButtonUp, OnNCButtonDblClk;
  TKxDockNCMouseMoveEvent OnNCMouseMove;
  TKxDockPaintDockEvent OnPaintDockGrabber, OnPaintDockSplitter;
  TKxDockFormHintEvent OnFormShowHint;
  TKxDockTabHostFormCreatedEvent OnTabHostFormCreated;

 protected:
  void AddDockStyle(TKxDockBasicStyle* Style) override;
  void RemoveDockStyle(TKxDockBasicStyle* Style) override;
  void DoFormOnClose(TObject* Sender, TCloseAction& Action) override;
  void WindowProc(TMessage& Message) override;
  void SideOff(TAlign Align) override;
  virtual void DoMenuPopup(Integer X, Integer Y);

 private:
  void CaptionPress(TMessage& Message);
  TWinControl* FLastDockSite = nullptr;
  TPopupMenu* FNCPopupMenu = nullptr;
  bool FDirectDrag = false, FShowHint = true, FCanFloat = true, FEnableCloseButton = true;
  Integer FDockLevel = 0;
};

// The drag manager that is also the registry of servers, clients and host
// forms.
class TKxGlobalDockManager : public TKxDockManager {
  VCL_DECLARE_CLASS(TKxGlobalDockManager, TKxDockManager)
 public:
  Integer RegisterDockServer(TKxDockServer* Server) { return Add(FServers, Server); }
  Integer RegisterDockClient(TKxDockClient* Client) { return Add(FClients, Client); }
  Integer RegisterDockableForm(TForm* Form) { return Add(FForms, Form); }
  void UnRegisterDockServer(TKxDockServer* Server) { Remove(FServers, Server); }
  void UnRegisterDockClient(TKxDockClient* Client) { Remove(FClients, Client); }
  void UnRegisterDockableForm(TForm* Form) { Remove(FForms, Form); }
  Integer GetDockServerCount() const { return Integer(FServers.size()); }
  TKxDockServer* GetDockServer(Integer I) const { return FServers.at(size_t(I)); }
  Integer GetDockClientCount() const { return Integer(FClients.size()); }
  TKxDockClient* GetDockClient(Integer I) const { return FClients.at(size_t(I)); }
  Integer GetDockableFormCount() const { return Integer(FForms.size()); }
  TForm* GetDockableForm(Integer I) const { return FForms.at(size_t(I)); }
  TForm* FindDockServerForm(const String& Name) const;
  TForm* FindDockClientForm(const String& Name) const;
  TForm* FindDockControlForm(const String& Name) const;

 private:
  template <class T>
  static Integer Add(std::vector<T*>& L, T* Item) {
    for (size_t I = 0; I < L.size(); ++I)
      if (L[I] == Item) return Integer(I);
    L.push_back(Item);
    return Integer(L.size() - 1);
  }
  template <class T>
  static void Remove(std::vector<T*>& L, T* Item) {
    L.erase(std::remove(L.begin(), L.end(), Item), L.end());
  }
  std::vector<TKxDockServer*> FServers;
  std::vector<TKxDockClient*> FClients;
  std::vector<TForm*> FForms;
};

// The global dock manager as the registry, or null when there is none (or
// the drag manager in place is a plain one).
TKxGlobalDockManager* KxGlobalDockRegistry();
// The dock server or client among a form's components, or null.
TKxDockBaseControl* KxFindDockBaseControl(TComponent* Form);

}  // namespace kx
