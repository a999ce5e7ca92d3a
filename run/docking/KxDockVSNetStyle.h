// The auto-hide dock style: a form docked on a side of a dock server can be
// pinned away into a channel, a narrow bar of tabs along that side of the
// server's form. Resting the mouse on a tab (or clicking it) slides the form
// out over the client area in a popup panel; the panel slides back after the
// mouse has left it for a while or when the focus leaves the form. The pin
// button in the form's title bar moves it between its side panel and the
// channel.
//
// Everything not told here is the gradient-caption style's.
#pragma once

#include <memory>
#include <vector>

#include "KxDockVIDStyle.h"
#include "vcl/ExtCtrls.h"

namespace kx {

class TKxDockVSChannel;
class TKxDockVSBlock;
class TKxDockVSPane;
class TKxDockVSNETPanel;
class TKxDockVSPopupPanel;
class TKxDockVSPopupPanelSplitter;
class TKxDockVSNetStyle;

enum TKxDockBlockType { btConjoinBlock, btTabBlock };
enum TKxDockChannelState { csShow, csHide };
enum TKxDockBtnState { bsUp, bsNormal, bsDown };

// The pin button of a title bar (beside the codes of the base trees).
constexpr Integer HT_DOCK_AUTOHIDE = 40;

// The settings of the channels of a style.
class TKxDockVSNETChannelOption : public TKxDockBasicServerOption {
  VCL_DECLARE_CLASS(TKxDockVSNETChannelOption, TKxDockBasicServerOption)
 public:
  explicit TKxDockVSNETChannelOption(TKxDockObservableStyle* ADockStyle) : TKxDockBasicServerOption(ADockStyle) {}
  void Assign(TPersistent* Source) override;

  Integer GetActivePaneSize() const { return FActivePaneSize; }
  // Below 24 becomes 24.
  void SetActivePaneSize(Integer Value);
  bool GetShowImage() const { return FShowImage; }
  void SetShowImage(bool Value) { FShowImage = Value; }
  bool GetMouseleaveHide() const { return FMouseleaveHide; }
  void SetMouseleaveHide(bool Value) { FMouseleaveHide = Value; }
  Integer GetHideHoldTime() const { return FHideHoldTime; }
  // Milliseconds; below 100 becomes 100.
  void SetHideHoldTime(Integer Value) { FHideHoldTime = std::max<Integer>(100, Value); }
  TColor GetTabColor() const { return FTabColor; }
  void SetTabColor(TColor Value);

 private:
  Integer FActivePaneSize = 100;
  bool FShowImage = true;
  bool FMouseleaveHide = true;
  Integer FHideHoldTime = 1000;
  TColor FTabColor = clBtnFace;
};

// One tab of a channel.
class TKxDockVSPane : public TObject {
  VCL_DECLARE_CLASS(TKxDockVSPane, TObject)
 public:
  TKxDockVSPane(TKxDockVSBlock* ABlock, TCustomForm* AForm, Integer AWidth, Integer AIndex);
  ~TKxDockVSPane() override;
  bool Active() const;

  TKxDockVSBlock* Block;
  TCustomForm* DockForm;
  Integer Index;
  // The size of the popup panel across the bar for this form.
  Integer Width;
  bool Visible;
};

// A group of tabs: the forms of one tab host (btTabBlock), or every other
// form of the channel (the one btConjoinBlock, always the first block).
class TKxDockVSBlock : public TObject {
  VCL_DECLARE_CLASS(TKxDockVSBlock, TObject)
 public:
  explicit TKxDockVSBlock(TKxDockVSChannel* AChannel) : VSChannel(AChannel) {}
  ~TKxDockVSBlock() override;

  void AddDockControl(TWinControl* Control);
  TKxDockVSPane* AddPane(TCustomForm* Form, Integer W);
  void DeletePane(Integer I);
  // The pane of Form (in a tab block also the tab host itself gives pane 0);
  // I is -1 when none.
  TKxDockVSPane* FindDockControl(TControl* Form, Integer& I) const;
  Integer GetTotalWidth() const;
  void ResetActiveBlockWidth();
  Integer PaneCount() const { return Integer(Panes.size()); }
  TKxDockVSPane* Pane(Integer I) const { return Panes.at(size_t(I)).get(); }
  bool AnyVisible() const;
  // The first visible pane from From on, cyclically (nil when none).
  TKxDockVSPane* NextVisible(Integer From) const;

  TKxDockVSChannel* VSChannel;
  std::vector<std::unique_ptr<TKxDockVSPane>> Panes;
  Integer ActiveBlockWidth = 24;
  Integer InactiveBlockWidth = 24;
  TKxDockBlockType BlockType = btConjoinBlock;
  Integer BlockStartPos = 0;
  TKxDockVSPane* ActivePane = nullptr;
  // The tab host a btTabBlock stands for (compared by address only).
  TWinControl* TabHost = nullptr;
};

// The bar of tabs along one side of a dock server's form.
class TKxDockVSChannel : public TCustomControl {
  VCL_DECLARE_CLASS(TKxDockVSChannel, TCustomControl)
 public:
  explicit TKxDockVSChannel(TComponent* AOwner);
  ~TKxDockVSChannel() override;
  void AfterConstruction() override;

  void AddDockControl(TWinControl* Control);
  void RemoveDockControl(TWinControl* Control);
  void FindDockControl(TControl* Control, Integer& BlockIndex, Integer& PaneIndex) const;
  TKxDockVSPane* FindPane(TControl* Control) const;
  TKxDockVSPane* GetPaneWithControl(TControl* Control) const { return FindPane(Control); }
  TKxDockVSPane* PaneAtPos(const TPoint& P);
  void GetBlockRect(TKxDockVSBlock* Block, Integer Index, TRect& R);

  // Slides the pane's form out (animated).
  void PopupDockForm(TKxDockVSPane* Pane);
  void PopupDockForm(TControl* Control) { PopupDockForm(FindPane(Control)); }
  // Shows the pane's form at once, then docks it back into the side panel.
  void ShowPopupPanel(TKxDockVSPane* Pane);
  void ShowPopupPanel(TControl* Control) { ShowPopupPanel(FindPane(Control)); }
  // Hides the popup at once.
  void HidePopupPanel(TKxDockVSPane* Pane);
  void HidePopupPanel(TControl* Control) { HidePopupPanel(FindPane(Control)); }
  void HidePopupPanelWithAnimate();
  void ResetPosition();
  void ResetPopupPanelHeight();
  void ResetActivePaneWidth();
  void SetVSPopupPanelSplitterPosition();
  void AutoFocusActiveDockForm();
  TCustomForm* GetActiveDockForm() const;
  TKxDockServer* GetDockServer() const;
  TKxDockVSNetStyle* GetDockStyle() const;
  TAlign ChannelAlign() const;
  void SetActivePaneSize(Integer Value);
  void SetTabColor(TColor Value);
  void SetBlockStartOffset(Integer Value);
  void SetPopupPane(TKxDockVSPane* Pane);
  void InternalInsertControl(TWinControl* Control);
  void InternalRemoveControl(TWinControl* Control);
  void CreateVSPopupPanel();
  void DestroyVSPopupPanel();
  TKxDockVSBlock* GetBlock(Integer I) const { return BlockList.at(size_t(I)).get(); }
  Integer GetBlockCount() const { return Integer(BlockList.size()); }
  void DeleteBlock(Integer I);
  void RemoveAllBlock();

  // The popup panel, its splitter, the same-aligned controls of the parent
  // and the channel brought to front in the order the slide needs.
  void BringPopupToFront();
  virtual void PopupPaneChanged() {}
  virtual void ResetFontAngle();
  virtual void ResetBlock();
  virtual void SyncWithStyle();

  std::unique_ptr<TTimer> AnimationDelayTimer;
  TKxDockVSPane* ActivePane = nullptr;
  TKxDockVSNETPanel* VSNETDockPanel = nullptr;
  Integer CurrentPos = 0;
  std::vector<std::unique_ptr<TKxDockVSBlock>> BlockList;
  Integer ChannelWidth = 22;
  Integer BlockStartOffset = 2;
  Integer BlockUpOffset = 2;
  Integer BlockInterval = 13;
  TKxDockVSPopupPanel* VSPopupPanel = nullptr;
  TKxDockVSPopupPanelSplitter* VSPopupPanelSplitter = nullptr;
  Integer ActivePaneSize = 100;
  TKxDockVSPane* MouseOverPane = nullptr;
  std::unique_ptr<TKxDockStyleLink> DockStyleLink;
  TColor TabColor = clBtnFace;

  void Paint() override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // A side bar moved or stretched by the panels above and below it takes
  // its popup along.
  void Resize() override;

 private:
  void DoAnimationDelay();
  // Makes the pane's form (or, for a tab block, its tab host) the one shown
  // in the popup panel.
  void ShowPaneAlone(TKxDockVSPane* Pane);
  TControl* DockedControlOf(TKxDockVSPane* Pane) const;
  // The paint and hit-test walk over the visible panes.
  template <class F>
  void ForEachVisiblePane(F&& Visit);
};

// The server's side panel of the style.
class TKxDockVSNETPanel : public TKxDockVIDPanel {
  VCL_DECLARE_CLASS(TKxDockVSNETPanel, TKxDockVIDPanel)
 public:
  using TKxDockVIDPanel::TKxDockVIDPanel;
  ~TKxDockVSNETPanel() override;
  using TChannelClass = TKxDockVSChannel* (*)(TComponent* Owner);
  TChannelClass VSChannelClass = [](TComponent* O) { return new TKxDockVSChannel(O); };
  TKxDockVSChannel* VSChannel = nullptr;

  virtual void CreateVSChannel();
  virtual void DestroyVSChannel();
  // Moves Form into the channel.
  virtual void DoHideControl(TWinControl* Form);
  // Docks Form back from the popup panel (only a popup panel does this).
  virtual void DoShowControl(TWinControl* Form);
  // The pin: into the channel from a side panel, back from a popup panel.
  void DoAutoHideControl(TWinControl* Form);
  void AddDockServer(TKxDockServer* Server) override;
  void RemoveDockServer(TKxDockServer* Server) override;
  void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  // The channel is the panel's, but the form frees it among its children,
  // in their order: before or after the panel.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // The left channel's width taken into the start of the top and bottom
  // channels' tabs.
  void UpdateChannelOffsets();
};

// The panel a popped-up form lives in, over the server form's client area.
class TKxDockVSPopupPanel : public TKxDockVSNETPanel {
  VCL_DECLARE_CLASS(TKxDockVSPopupPanel, TKxDockVSNETPanel)
 public:
  TKxDockVSPopupPanel(TComponent* AOwner, TKxDockVSNETPanel* APanel);
  explicit TKxDockVSPopupPanel(TComponent* AOwner) : TKxDockVSPopupPanel(AOwner, nullptr) {}
  ~TKxDockVSPopupPanel() override;
  void DestroyVSChannel() override { VSChannel = nullptr; }
  TKxDockVSNETPanel* VSNETDockPanel = nullptr;
  void ShowDockPanel(bool MakeVisible, TControl* Client, TKxDockSizeFrom PanelSizeFrom) override;
  void CreateVSChannel() override {}
  void DoHideControl(TWinControl*) override {}
  void DoShowControl(TWinControl* Form) override;
  // A form leaving the popup loses its zone here: none is kept.
  bool KeepsFloatedZones() const override { return false; }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_UNDOCKCLIENT, CMUnDockClient, TCMUnDockClient)
  VCL_END_MESSAGE_MAP(TKxDockVSNETPanel)

 protected:
  IDockManager* CreateDockManager() override;
  // A form floated or docked elsewhere by code leaves the auto-hide system:
  // its zone here, its tab and the place its side panel kept for it go.
  // (Docking back moves it without undocking it from here.)
  void CMUnDockClient(TCMUnDockClient& M);
};

// The bar beside the popup panel that resizes it.
class TKxDockVSPopupPanelSplitter : public TCustomControl {
  VCL_DECLARE_CLASS(TKxDockVSPopupPanelSplitter, TCustomControl)
 public:
  explicit TKxDockVSPopupPanelSplitter(TComponent* AOwner);
  TKxDockVSPopupPanel* VSPopupPanel() const { return FPanel; }
  // A panel is required.
  void SetVSPopupPanel(TKxDockVSPopupPanel* Value);
  TAlign GetVSChannelAlign() const;
  Integer SplitWidth = 4;
  bool GetAutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(bool V) { FAutoSnap = V; }
  bool GetBeveled() const { return FBeveled; }
  void SetBeveled(bool V) { FBeveled = V; }
  Integer GetMinSize() const { return FMinSize; }
  void SetMinSize(Integer V) { FMinSize = std::max<Integer>(1, V); }
  TResizeStyle GetResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle V) { FResizeStyle = V; }
  TSplitterCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved, OnPaint;

  // Gives the popup panel NewSize across the channel's axis, moves the
  // splitter to the new edge and records the size as the pane's width.
  void UpdateControlSize(Integer NewSize);
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  TKxDockVSPopupPanel* FPanel = nullptr;
  bool FAutoSnap = false;
  bool FBeveled = false;
  Integer FMinSize = 30;
  TResizeStyle FResizeStyle = rsPattern;
  bool FDragging = false;
  TPoint FDownPos;
  Integer FStartSize = 0;
  Integer FMaxSize = 0;
};

class TKxDockVSNETSplitter : public TKxDockVIDSplitter {
  VCL_DECLARE_CLASS(TKxDockVSNETSplitter, TKxDockVIDSplitter)
 public:
  using TKxDockVIDSplitter::TKxDockVIDSplitter;
};

class TKxDockVSNETConjoinPanel : public TKxDockVIDConjoinPanel {
  VCL_DECLARE_CLASS(TKxDockVSNETConjoinPanel, TKxDockVIDConjoinPanel)
 public:
  using TKxDockVIDConjoinPanel::TKxDockVIDConjoinPanel;
};

// A sheet of the style's tab hosts: remembers whether its form was visible
// before the host was auto-hidden.
class TKxDockVSNETTabSheet : public TKxDockVIDTabSheet {
  VCL_DECLARE_CLASS(TKxDockVSNETTabSheet, TKxDockVIDTabSheet)
 public:
  explicit TKxDockVSNETTabSheet(TComponent* AOwner) : TKxDockVIDTabSheet(AOwner) {}
  bool OldVisible = true;
  void SetOldVisible(bool Value) { OldVisible = Value; }
};

// A zone of the style's tree: the states of its two flat buttons and the
// tab visibility read from a layout.
class TKxDockVSNETZone : public TKxDockVIDZone {
  VCL_DECLARE_CLASS(TKxDockVSNETZone, TKxDockVIDZone)
 public:
  explicit TKxDockVSNETZone(TKxDockTree* ATree) : TKxDockVIDZone(ATree) {}
  // The tree never points at a zone that is gone (one freed with its pin
  // held).
  ~TKxDockVSNETZone() override;
  bool AutoHideBtnDown = false;
  TKxDockBtnState AutoHideBtnState = bsNormal;
  TKxDockBtnState CloseBtnState = bsNormal;
  bool VSPaneVisible = true;
  // Repaint the site when the state changes.
  void SetAutoHideBtnState(TKxDockBtnState Value);
  void SetCloseBtnState(TKxDockBtnState Value);
  void SetAutoHideBtnDown(bool Value) { AutoHideBtnDown = Value; }
  void SetVSPaneVisible(bool Value) { VSPaneVisible = Value; }
  // A zone of a popup panel that finds its form gives it a tab again.
  void DoCustomSetControlName() override;
};

// The style's zone tree: the pin button beside the close button, flat
// buttons, and the tab visibility byte after each zone of a layout.
class TKxDockVSNETTree : public TKxDockVIDTree {
  VCL_DECLARE_CLASS(TKxDockVSNETTree, TKxDockVIDTree)
 public:
  TKxDockVSNETTree(TWinControl* ADockSite, TKxDockZoneClass ADockZoneClass, TKxDockObservableStyle* ADockStyle);
  TKxDockVSNETZone* AutoHideZone = nullptr;
  virtual void DrawAutoHideButton(TKxDockZone* Zone, Integer Left, Integer Top);
  // Where the pin of C's title bar is (site coordinates).
  TRect AutoHideButtonRect(TControl* C);

  void RemoveControl(TControl* Control) override;
  TKxDockZone* GetTopGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) override;
  void DoMouseMove(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  bool DoLButtonDown(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  void DoLButtonUp(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  void DoLButtonDbClk(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  void BeginDrag(TControl* Control, bool Immediate, Integer Threshold = -1) override;
  void DoHideZoneChild(TKxDockZone* Zone) override;
  void DoOtherHint(TKxDockZone* Zone, Integer HTFlag, String& HintStr) override;
  // Room for the pin as well, except on a site aligned to the client area.
  TRect GetCaptionRect(const TRect& Band) const override;
  void DrawDockGrabber(TControl* Control, const TRect& ARect) override;
  void DrawVIDCloseButton(TCanvas* Canvas, TKxDockZone* Zone, Integer Left, Integer Top) override;
  // Not for a tab host whose front form may not be closed either.
  bool CloseButtonShown(TKxDockZone* Zone) override;
  void PaintDockGrabberRect(TCanvas* Canvas, TWinControl* Control, const TRect& R, bool ActiveDockGrabber) override;
  void CustomSaveZone(TStream* Stream, TKxDockZone* Zone) override;
  Integer ZoneExtraSize() const override { return 1; }
  Byte ZoneExtraMax(Integer) const override { return 1; }
  void CustomLoadZoneExtra(TKxDockZone* Zone, const std::vector<Byte>& Extra) override;

 protected:
  void DropHeldButtons() override;
  void MouseLeftSite() override;
};

// The style's tab strip: taller tabs.
class TKxDockVSNETTabPanel : public TKxDockTabPanel {
  VCL_DECLARE_CLASS(TKxDockVSNETTabPanel, TKxDockTabPanel)
 public:
  explicit TKxDockVSNETTabPanel(TComponent* AOwner);
};

// The page control of the style's tab hosts.
class TKxDockVSNETTabPageControl : public TKxDockVIDTabPageControl {
  VCL_DECLARE_CLASS(TKxDockVSNETTabPageControl, TKxDockVIDTabPageControl)
 public:
  explicit TKxDockVSNETTabPageControl(TComponent* AOwner);
};

// The tab strips of the style: grey inactive text on a light strip, with
// the forms' icons.
class TKxDockVSNETTabServerOption : public TKxDockVIDTabServerOption {
  VCL_DECLARE_CLASS(TKxDockVSNETTabServerOption, TKxDockVIDTabServerOption)
 public:
  explicit TKxDockVSNETTabServerOption(TKxDockObservableStyle* ADockStyle);
};

// The title bars of the style: flat, white text on the active caption
// colour, black on the button face.
class TKxDockVSNETConjoinServerOption : public TKxDockVIDConjoinServerOption {
  VCL_DECLARE_CLASS(TKxDockVSNETConjoinServerOption, TKxDockVIDConjoinServerOption)
 public:
  explicit TKxDockVSNETConjoinServerOption(TKxDockObservableStyle* ADockStyle);
  void UpdateDefaultSystemCaptionInfo() override;
};

// The one slide animation of the program.
class TPopupPanelAnimate : public TTimer {
  VCL_DECLARE_CLASS(TPopupPanelAnimate, TTimer)
 public:
  explicit TPopupPanelAnimate(TComponent* AOwner);
  virtual void PopupForm(TKxDockVSChannel* Channel, Integer Width);
  virtual void HideForm(TKxDockVSChannel* Channel, Integer Width);
  // Ends the slide at once where it is (the channel's form gives its
  // alignment back).
  void Stop();
  Integer MaxWidth = 0;
  Integer CurrentWidth = 0;
  TKxDockVSChannel* AnimateChannel = nullptr;
  Integer AnimateState = 0;

 protected:
  void Timer() override;
};
// The shared animation (made on first use); nil when none exists.
TPopupPanelAnimate* PopupPanelAnimate();
TPopupPanelAnimate* ExistingPopupPanelAnimate();

class TKxDockVSNetStyle : public TKxDockVIDStyle {
  VCL_DECLARE_CLASS(TKxDockVSNetStyle, TKxDockVIDStyle)
 public:
  explicit TKxDockVSNetStyle(TComponent* AOwner);
  ~TKxDockVSNetStyle() override;

  // Program-wide animation settings.
  static Integer GetAnimationInterval();
  static Integer GetAnimationMoveWidth();
  static Integer GetAnimationStartInterval();
  static void SetAnimationInterval(Integer Value);
  static void SetAnimationMoveWidth(Integer Value);
  static void SetAnimationStartInterval(Integer Value);

  TKxDockVSNETChannelOption* GetChannelOption() const { return FChannelOption; }
  void SetChannelOption(TKxDockVSNETChannelOption* Value);

  void CreateServerOption() override;
  void FreeServerOption() override;
  bool DockServerWindowProc(TKxDockServer* Server, TMessage& Message) override;
  bool DockClientWindowProc(TKxDockClient* Client, TMessage& Message) override;
  void SetDockBaseControl(bool IsCreate, TKxDockBaseControl* Control) override;
  void ShowDockForm(TKxDockClient* Client) override;
  void HideDockForm(TKxDockClient* Client) override;
  void RestoreClient(TKxDockClient* Client) override;
  // A form with a tab is on screen while its tab shows.
  bool GetDockFormVisible(TKxDockClient* Client) override;
  // Shows a form; one in a popup panel slides out.
  void DoShowDockForm(TWinControl* Form) override;
  // Hides a form with its emptied hosts; one in a popup panel hides it.
  void DoHideDockForm(TWinControl* Form) override;
  // Shows a form and docks it back when it is auto-hidden.
  virtual void DoUnAutoHideDockForm(TWinControl* Form);

  // The hide countdown of a slid-out popup.
  void BeginPopup(TKxDockVSChannel* Channel);
  void EndPopup(TKxDockVSChannel* Channel);
  TTimer* HideTimer() const { return FHideTimer.get(); }
  Integer HideCountdown = 0;
  const std::vector<TKxDockServer*>& DockServerList() const { return FDockServerList; }

  using TChannelOptionClass = TKxDockVSNETChannelOption* (*)(TKxDockObservableStyle*);
  TChannelOptionClass ChannelOptionClass;

 private:
  void HideTimerTick();
  void SetDockFormVisible(TKxDockClient* Client, bool AVisible);
  std::unique_ptr<TTimer> FHideTimer;
  std::vector<TKxDockServer*> FDockServerList;
  TKxDockVSNETChannelOption* FChannelOption = nullptr;
};

// Every channel of every dock server but Exclude hides its popup at once.
void HideAllPopupPanel(TKxDockVSChannel* Exclude);
// The channel whose popup panel shows a form docked in HostDockSite.
TKxDockVSChannel* RetrieveChannel(TWinControl* HostDockSite);
void UnAutoHideDockForm(TWinControl* Form);
// The channels of one dock server, sides in the order none, top, bottom,
// left, right, client, custom.
std::vector<TKxDockVSChannel*> ChannelsOf(TKxDockServer* Server);
// Whether the screen point is over a popup panel, its splitter or a channel
// (or a popup window touching them).
bool IsOverPopupSystem(const TPoint& P);

}  // namespace kx
