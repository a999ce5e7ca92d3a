// The gradient-caption dock style: every docked form gets a title bar
// painted as a colour gradient with the form's caption and a close button,
// forms dropped onto each other join a conjoin host or a tab host whose tabs
// the style draws itself, and a dragged host docks all of its forms at once.
//
// The unit holds the style and its two option objects, the gradient routine,
// the drop geometry over floating forms and tab hosts, the drag object, the
// dock panel and conjoin panel, the drawn tab strip with its page control and
// sheets, and the style's zone tree and zones.
#pragma once

#include <vector>

#include "KxDockAdvTree.h"
#include "KxDockControlForm.adv.h"
#include "KxDockControlForm.hosts.h"

namespace kx {

class TKxDockVIDTabPageControl;
class TKxDockVIDTabSheet;
class TKxDockVIDTree;

using TKxDockSystemInfoChange = TEvent<void(bool Value)>;

// Fills ARect with a gradient from StartColor to EndColor in 256 bands
// (left to right, or top to bottom with Vertical). The first band has
// StartColor, the last one is one step short of EndColor; equal colours
// make one fill.
void PaintGradientBackground(TCanvas* Canvas, const TRect& ARect, TColor StartColor, TColor EndColor, bool Vertical);

// The drop side of a point of Target (client coordinates) for Dragged: the
// title bar (or a tab control's tab strip) means alClient, the outer fifths
// of the client area the sides, the centre nothing (alNone, DockRect left as
// it is). DockRect comes back in screen coordinates.
TAlign ComputeVIDDockingRect(TControl* Target, TControl* Dragged, TRect& DockRect, const TPoint& MousePos);

// The drop rectangle last computed over a floating form or a floating tab
// host (screen coordinates). A drag clears it when it starts and when it ends,
// so a later drop never uses a rectangle of an earlier drag.
TRect KxDockVIDLastDockRect();
void KxDockVIDSetLastDockRect(const TRect& R);

// The caption colours, fonts and sizes of the title bars. While SystemInfo is
// on, the values follow the system's caption settings (and are not stored);
// changing any of them turns it off.
class TKxDockVIDConjoinServerOption : public TKxDockBasicConjoinServerOption {
  VCL_DECLARE_CLASS(TKxDockVIDConjoinServerOption, TKxDockBasicConjoinServerOption)
 public:
  explicit TKxDockVIDConjoinServerOption(TKxDockObservableStyle* ADockStyle);
  ~TKxDockVIDConjoinServerOption() override;
  void Assign(TPersistent* Source) override;
  void Changed() override;
  virtual void UpdateDefaultSystemCaptionInfo();

  TFont* GetActiveFont() const { return FActiveFont.get(); }
  void SetActiveFont(TFont* Value) { FActiveFont->Assign(Value); }
  TFont* GetInactiveFont() const { return FInactiveFont.get(); }
  void SetInactiveFont(TFont* Value) { FInactiveFont->Assign(Value); }
  TAlignment GetTextAlignment() const { return FTextAlignment; }
  void SetTextAlignment(TAlignment Value) { Store(FTextAlignment, Value); }
  TColor GetActiveTitleStartColor() const { return FActiveTitleStartColor; }
  void SetActiveTitleStartColor(TColor Value) { Store(FActiveTitleStartColor, Value); }
  TColor GetActiveTitleEndColor() const { return FActiveTitleEndColor; }
  void SetActiveTitleEndColor(TColor Value) { Store(FActiveTitleEndColor, Value); }
  bool GetActiveTitleVerticalGradient() const { return FActiveTitleVerticalGradient; }
  virtual void SetActiveTitleVerticalGradient(bool Value) { Store(FActiveTitleVerticalGradient, Value); }
  bool GetActiveDockGrabber() const { return FActiveDockGrabber; }
  virtual void SetActiveDockGrabber(bool Value) { Store(FActiveDockGrabber, Value); }
  TColor GetInactiveTitleStartColor() const { return FInactiveTitleStartColor; }
  void SetInactiveTitleStartColor(TColor Value) { Store(FInactiveTitleStartColor, Value); }
  TColor GetInactiveTitleEndColor() const { return FInactiveTitleEndColor; }
  void SetInactiveTitleEndColor(TColor Value) { Store(FInactiveTitleEndColor, Value); }
  bool GetInactiveTitleVerticalGradient() const { return FInactiveTitleVerticalGradient; }
  virtual void SetInactiveTitleVerticalGradient(bool Value) { Store(FInactiveTitleVerticalGradient, Value); }
  bool GetTextEllipsis() const { return FTextEllipsis; }
  void SetTextEllipsis(bool Value) { Store(FTextEllipsis, Value); }
  bool GetSystemInfo() const { return FSystemInfo; }
  void SetSystemInfo(bool Value);
  bool IsNotSystemInfo() const { return !FSystemInfo; }
  void SetDefaultSystemCaptionInfo();
  void FontChanged(TObject* Sender);
  void SettingChange(TObject* Sender);

 private:
  template <class T>
  void Store(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    SetSystemInfo(false);
    Changed();
  }
  bool FTextEllipsis = true;
  TAlignment FTextAlignment = taLeftJustify;
  TColor FInactiveTitleEndColor = clInactiveCaption;
  TColor FInactiveTitleStartColor = clInactiveCaption;
  bool FInactiveTitleVerticalGradient = false;
  TColor FActiveTitleEndColor = clActiveCaption;
  TColor FActiveTitleStartColor = clActiveCaption;
  bool FActiveTitleVerticalGradient = false;
  bool FActiveDockGrabber = false;
  bool FSystemInfo = false;
  std::unique_ptr<TFont> FActiveFont;
  std::unique_ptr<TFont> FInactiveFont;
  // Set while the system values are being loaded: no change of them turns
  // SystemInfo off.
  bool FLoadingSystem = false;
};

// The look of the drawn tab strips of the style's tab hosts.
class TKxDockVIDTabServerOption : public TKxDockBasicTabServerOption {
  VCL_DECLARE_CLASS(TKxDockVIDTabServerOption, TKxDockBasicTabServerOption)
 public:
  explicit TKxDockVIDTabServerOption(TKxDockObservableStyle* ADockStyle);
  ~TKxDockVIDTabServerOption() override;
  void Assign(TPersistent* Source) override;

  TColor GetActiveSheetColor() const { return FActiveSheetColor; }
  void SetActiveSheetColor(TColor Value) { Store(FActiveSheetColor, Value); }
  TColor GetInactiveSheetColor() const { return FInactiveSheetColor; }
  void SetInactiveSheetColor(TColor Value) { Store(FInactiveSheetColor, Value); }
  TColor GetHotTrackColor() const { return FHotTrackColor; }
  void SetHotTrackColor(TColor Value) { Store(FHotTrackColor, Value); }
  TFont* GetActiveFont() const { return FActiveFont.get(); }
  void SetActiveFont(TFont* Value) { FActiveFont->Assign(Value); }
  TFont* GetInactiveFont() const { return FInactiveFont.get(); }
  void SetInactiveFont(TFont* Value) { FInactiveFont->Assign(Value); }
  bool GetShowTabImages() const { return FShowTabImages; }
  void SetShowTabImages(bool Value) { Store(FShowTabImages, Value); }
  bool GetShowCloseButtonOnTabs() const { return FShowCloseButtonOnTabs; }
  virtual void SetShowCloseButtonOnTabs(bool Value) { Store(FShowCloseButtonOnTabs, Value); }
  bool GetShowCloseButtonOnGrabber() const { return FShowCloseButtonOnGrabber; }
  virtual void SetShowCloseButtonOnGrabber(bool Value) { Store(FShowCloseButtonOnGrabber, Value); }
  void FontChanged(TObject* Sender) { Changed(); }

 private:
  template <class T>
  void Store(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    Changed();
  }
  std::unique_ptr<TFont> FActiveFont;
  TColor FActiveSheetColor = clBtnFace;
  TColor FHotTrackColor = clBlue;
  std::unique_ptr<TFont> FInactiveFont;
  TColor FInactiveSheetColor = clBtnShadow;
  bool FShowTabImages = false;
  bool FShowCloseButtonOnTabs = false;
  bool FShowCloseButtonOnGrabber = true;
};

class TKxDockVIDStyle : public TKxDockAdvStyle {
  VCL_DECLARE_CLASS(TKxDockVIDStyle, TKxDockAdvStyle)
 public:
  explicit TKxDockVIDStyle(TComponent* AOwner);

  bool GetAlwaysShowGrabber() const { return FAlwaysShowGrabber; }
  virtual void SetAlwaysShowGrabber(bool Value);
  TKxDockSystemInfoChange SystemInfoChange;
  void DoSystemInfoChange(bool Value) {
    if (SystemInfoChange) SystemInfoChange(Value);
  }
  TKxDockVIDConjoinServerOption* VIDConjoinOption() const;
  TKxDockVIDTabServerOption* VIDTabOption() const;

  void FormStartDock(TKxDockClient* Client, TKxDockDragDockObject*& Source) override;
  void FormGetSiteInfo(TKxDockClient* Client, TKxDockDragDockObject* Source, TControl* Dragged, TRect& InfluenceRect,
                       TPoint MousePos, bool& CanDock) override;
  void FormDockOver(TKxDockClient* Client, TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State,
                    bool& Accept) override;
  void FormDockDrop(TKxDockClient* Client, TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  void FormGetDockEdge(TKxDockClient* Client, TKxDockDragDockObject* Source, TPoint MousePos,
                       TAlign& DropAlign) override;
  void SetDockBaseControl(bool IsCreate, TKxDockBaseControl* Control) override;

  // Whether a drop that makes or fills a tab host gives the focus to the
  // host's active form.
  bool FocusTabHostForm = true;
  // False for a style of this kind that has FocusTabHostForm off.
  static bool FocusesTabHostForm(TKxDockBasicStyle* Style);

 private:
  bool FAlwaysShowGrabber = false;
};

// The drag object of the style: it knows the real forms of a dragged host,
// and shows a tab where a form dropped onto a tab host will appear.
class TKxDockVIDDragDockObject : public TKxDockDragDockObject {
  VCL_DECLARE_CLASS(TKxDockVIDDragDockObject, TKxDockDragDockObject)
 public:
  explicit TKxDockVIDDragDockObject(TControl* AControl);
  ~TKxDockVIDDragDockObject() override;
  TControl* GetSourceDockClient(Integer Index) const { return FSourceDockClients.at(size_t(Index)); }
  Integer GetSourceDockClientCount() const { return Integer(FSourceDockClients.size()); }
  void SetOldState(TDragState Value) { OldState = Value; }
  void SetCurrState(TDragState Value) { CurrState = Value; }
  TDragState GetCurrState() const { return CurrState; }

  void DefaultDockImage(bool Erase) override;
  void MouseMsg(TMessage& Message) override;
  TControl* GetDropCtl() override;
  // The rectangle to show (or erase), and whether a tab drop is shown.
  void GetVIDDrawRect(TRect& DrawRect, bool Erase);

  TAlign PrevDropAlign = alNone;
  TDragState CurrState = dsDragEnter;
  TDragState OldState = dsDragEnter;
  TControl* PrevDragTarget = nullptr;
  TKxDockVIDTabPageControl* DropTabControl = nullptr;
  bool IsTabDockOver = false;
  bool LastErase = false;

 private:
  std::vector<TControl*> FSourceDockClients;
};

class TKxDockVIDSplitter : public TKxDockSplitter {
  VCL_DECLARE_CLASS(TKxDockVIDSplitter, TKxDockSplitter)
 public:
  using TKxDockSplitter::TKxDockSplitter;
};

class TKxDockVIDPanel : public TKxDockAdvPanel {
  VCL_DECLARE_CLASS(TKxDockVIDPanel, TKxDockAdvPanel)
 public:
  using TKxDockAdvPanel::TKxDockAdvPanel;
  void CustomStartDock(TKxDockDragDockObject*& Source) override;
  void CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect, TPoint MousePos,
                         bool& CanDock) override;
  void CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  void CustomGetDockEdge(TKxDockDragDockObject*, TPoint, TAlign&) override {}
  void UpdateCaption(TControl* Exclude) override;

 protected:
  // The style's tree, following the style's conjoin option (title bar
  // height and splitter width).
  IDockManager* CreateDockManager() override;
};

class TKxDockVIDConjoinPanel : public TKxDockAdvConjoinPanel {
  VCL_DECLARE_CLASS(TKxDockVIDConjoinPanel, TKxDockAdvConjoinPanel)
 public:
  using TKxDockAdvConjoinPanel::TKxDockAdvConjoinPanel;
  void CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect, TPoint MousePos,
                         bool& CanDock) override;
  void CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  void CustomGetDockEdge(TKxDockDragDockObject*, TPoint, TAlign&) override {}
  void UpdateCaption(TControl* Exclude) override;
};

// The tab strip the style draws over the tab edge of its page control: flat
// tabs whose widths follow the captions and share the strip fairly, hot
// tracking, a press switches pages, dragging a tab along the strip moves it,
// dragging it off the strip undocks its form.
class TKxDockTabPanel : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxDockTabPanel, TKxExCustomControl)
 public:
  explicit TKxDockTabPanel(TComponent* AOwner);
  ~TKxDockTabPanel() override;

  TKxDockVIDTabPageControl* Page = nullptr;
  void SetPage(TKxDockVIDTabPageControl* Value) { Page = Value; }
  TColor ActiveSheetColor = 0;
  TColor HotTrackColor = clBlue;
  TFont* ActiveFont() const { return FActiveFont.get(); }
  TFont* InactiveFont() const { return FInactiveFont.get(); }

  Integer GetTabLeftOffset() const { return FTabLeftOffset; }
  void SetTabLeftOffset(Integer V) { StoreInvalidate(FTabLeftOffset, V); }
  Integer GetTabRightOffset() const { return FTabRightOffset; }
  void SetTabRightOffset(Integer V) { StoreInvalidate(FTabRightOffset, V); }
  Integer GetTabTopOffset() const { return FTabTopOffset; }
  void SetTabTopOffset(Integer V) { StoreInvalidate(FTabTopOffset, V); }
  Integer GetTabBottomOffset() const { return FTabBottomOffset; }
  void SetTabBottomOffset(Integer V) { StoreInvalidate(FTabBottomOffset, V); }
  Integer GetCaptionLeftOffset() const { return FCaptionLeftOffset; }
  void SetCaptionLeftOffset(Integer V) { StoreInvalidate(FCaptionLeftOffset, V); }
  Integer GetCaptionRightOffset() const { return FCaptionRightOffset; }
  void SetCaptionRightOffset(Integer V) { StoreInvalidate(FCaptionRightOffset, V); }
  Integer GetCaptionTopOffset() const { return FCaptionTopOffset; }
  void SetCaptionTopOffset(Integer V) { StoreInvalidate(FCaptionTopOffset, V); }
  Integer GetTabSplitterWidth() const { return FTabSplitterWidth; }
  void SetTabSplitterWidth(Integer V) { StoreInvalidate(FTabSplitterWidth, V); }
  Integer TabHeight = 22;
  void SetTabHeight(Integer Value);
  bool GetShowTabImages() const { return FShowTabImages; }
  void SetShowTabImages(bool Value);

  // The sheets with a tab, narrowest first.
  Integer SortCount() const { return Integer(FSorts.size()); }
  TKxDockVIDTabSheet* GetSorts(Integer Index) const { return FSorts.at(size_t(Index)); }
  Integer GetTotalTabWidth() const;
  TKxDockVIDTabSheet* GetMaxTabWidth();
  TKxDockVIDTabSheet* GetMinTabWidth();
  Integer GetPanelHeight() const;
  Integer GetPanelWidth() const;
  void SetPanelHeight(Integer Value);
  // Shares the strip among the visible tabs (the fair widths).
  void SetShowTabWidth();
  // Puts Sheet in its place among the sorted tabs.
  void SortSheet(TKxDockVIDTabSheet* Sheet, Integer Width);
  void DeleteSorts(TKxDockVIDTabSheet* Sheet);
  Integer FindSheetWithPos(Integer X, Integer Y, Integer MaxY, Integer MinY);
  virtual Integer GetPageIndexFromMousePos(Integer X, Integer Y);
  TControl* GetDockClientFromPageIndex(Integer Index);

  TKxDockTabSheet* SelectSheet = nullptr;
  std::vector<TKxDockTabSheet*> TempPages;
  Integer SelectHotIndex = -1;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_MOUSELEAVE, CMMouseLeave, TMessage)
  VCL_END_MESSAGE_MAP(TKxExCustomControl)

 public:
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Paint() override;

 protected:
  void Resize() override;
  void CMMouseLeave(TMessage& M);

 private:
  void StoreInvalidate(Integer& Field, Integer Value) {
    if (Field == Value) return;
    Field = Value;
    Invalidate();
  }
  // The button event of the form on a tab, as a non-client event of its
  // dock client.
  void TellClient(UINT Msg, TMouseButton Button, TShiftState Shift, Integer X, Integer Y, bool Up);
  std::unique_ptr<TFont> FActiveFont;
  std::unique_ptr<TFont> FInactiveFont;
  Integer FTabLeftOffset = 0, FTabRightOffset = 0, FTabTopOffset = 0, FTabBottomOffset = 3;
  Integer FCaptionLeftOffset = 5, FCaptionRightOffset = 5, FCaptionTopOffset = 0, FTabSplitterWidth = 3;
  std::vector<TKxDockVIDTabSheet*> FSorts;
  bool FShowTabImages = false;
};

class TKxDockVIDTabSheet : public TKxDockTabSheet {
  VCL_DECLARE_CLASS(TKxDockVIDTabSheet, TKxDockTabSheet)
 public:
  explicit TKxDockVIDTabSheet(TComponent* AOwner) : TKxDockTabSheet(AOwner) {}
  ~TKxDockVIDTabSheet() override;
  // The caption width plus the strip's caption offsets.
  Integer TabWidth = 0;
  // The width the tab is drawn with.
  Integer ShowTabWidth = 0;
  void SetTabWidth(Integer Value) { TabWidth = Value; }
  // Measures CaptionText with the font the tab is drawn with and moves the
  // sheet to its place among the sorted tabs.
  void SetSheetSort(const String& CaptionText);
  void Loaded() override;
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_SHOWINGCHANGED, CMShowingChanged, TMessage)
  VCL_END_MESSAGE_MAP(TKxDockTabSheet)

 public:
 protected:
  void CMTextChanged(TMessage& M);
  void CMShowingChanged(TMessage& M);
};

class TKxDockVIDTabPageControl : public TKxDockAdvTabPageControl {
  VCL_DECLARE_CLASS(TKxDockVIDTabPageControl, TKxDockAdvTabPageControl)
 public:
  explicit TKxDockVIDTabPageControl(TComponent* AOwner);
  ~TKxDockVIDTabPageControl() override;
  void AfterConstruction() override;
  void Loaded() override;

  using TTabPanelClass = TKxDockTabPanel* (*)(TComponent* Owner);
  TTabPanelClass TabPanelClass;
  TKxDockTabPanel* Panel = nullptr;
  TCustomImageList* TempImages = nullptr;
  virtual void CreatePanel();

  TKxDockVIDTabSheet* GetPage(Integer Index) const;
  TKxDockVIDTabSheet* GetActiveVIDPage() const;
  void SetActiveVIDPage(TKxDockVIDTabSheet* Value) { SetActivePage(Value); }
  Integer GetVisibleSheetCount() const;
  Integer GetPanelTabHeight() const { return Panel ? Panel->TabHeight : 0; }

  // Published, read and written through the panel.
  TColor GetActiveSheetColor() const { return Panel ? Panel->ActiveSheetColor : clBtnFace; }
  void SetActiveSheetColor(TColor Value);
  TColor GetInactiveSheetColor() const { return Panel ? Panel->GetColor() : clBtnShadow; }
  void SetInactiveSheetColor(TColor Value);
  TColor GetHotTrackColor() const { return Panel ? Panel->HotTrackColor : clBlue; }
  void SetHotTrackColor(TColor Value);
  TFont* GetActiveFont() const { return Panel ? Panel->ActiveFont() : nullptr; }
  void SetActiveFont(TFont* Value);
  TFont* GetInactiveFont() const { return Panel ? Panel->InactiveFont() : nullptr; }
  void SetInactiveFont(TFont* Value);
  bool GetShowTabImages() const { return Panel && Panel->GetShowTabImages(); }
  void SetShowTabImages(bool Value);
  Integer GetTabLeftOffset() const { return Panel ? Panel->GetTabLeftOffset() : 5; }
  void SetTabLeftOffset(Integer V);
  Integer GetTabRightOffset() const { return Panel ? Panel->GetTabRightOffset() : 5; }
  void SetTabRightOffset(Integer V);
  Integer GetTabTopOffset() const { return Panel ? Panel->GetTabTopOffset() : 3; }
  void SetTabTopOffset(Integer V);
  Integer GetTabBottomOffset() const { return Panel ? Panel->GetTabBottomOffset() : 3; }
  void SetTabBottomOffset(Integer V);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);

  void SetTabPosition(TTabPosition Value) override;
  void SetTabHeight(Integer Value) override;
  // The strip's thickness.
  Integer GetStripTabHeight() const { return Panel ? Panel->TabHeight : GetTabHeight(); }
  // The tab index brings the page of that tab forward (after loading for a
  // value read from a form file).
  void SetPageTabIndex(Integer Value);
  // A width above 1 gives every tab that width before the strip shares its
  // length; 1 (the starting value) or 0 lets the tabs follow their captions.
  void SetStripTabWidth(Integer Value);
  void SetActivePage(TKxDockTabSheet* Page) override;
  void SyncWithStyle() override;
  bool TakesSideTabs() const override { return false; }
  void Change() override;
  TControl* GetDockClientFromMousePos(const TPoint& MousePos) override;

  void CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect, TPoint MousePos,
                         bool& CanDock) override;
  void CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void CustomGetDockEdge(TKxDockDragDockObject* Source, TPoint MousePos, TAlign& DropAlign) override;
  void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  bool CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) override;
  void UpdateCaption(TControl* Exclude) override;
  void DockDrop(TDragDockObject* Source, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_DOCKNOTIFICATION, CMVIDDockNotification, TCMDockNotification)
  VCL_END_MESSAGE_MAP(TKxDockAdvTabPageControl)

 protected:
  // A form on a page that asks for its dock host to be repainted: the tab
  // host passes the request on to the site it is docked in.
  void CMVIDDockNotification(TCMDockNotification& M);
  void AdjustClientRect(TRect& Rect) override;
  void Resize() override;
  void Paint() override;
  void DoRemoveDockClient(TControl* Client) override;
  bool DoUnDock(TWinControl* NewTarget, TControl* Client) override;
  // The drawn strip shows buttons on either edge.
  bool ButtonStylesNeedTopTabs() const override { return false; }

 private:
  friend class TKxDockTabPanel;
  Integer FLoadedTabIndex = -1;
  void HostCaption();
  // Puts the icon of a form docked here in TempImages and on its tab.
  void AddFormIcon(TControl* Form);
  TCustomImageList* FImages = nullptr;
};

class TKxDockVIDZone : public TKxDockAdvZone {
  VCL_DECLARE_CLASS(TKxDockVIDZone, TKxDockAdvZone)
 public:
  explicit TKxDockVIDZone(TKxDockTree* ATree) : TKxDockAdvZone(ATree) {}
  Integer GetSplitterLimit(bool FromCurrent) override { return FromCurrent ? ZoneLimit : LimitBegin(); }
  // A zone shown or added takes its share; its siblings before it shrink in
  // proportion, the ones after it move towards the end. Removing is the
  // mirror image.
  void Insert(Integer DockSize, bool Hide) override;
  void Remove(Integer DockSize, bool Hide) override;
};

class TKxDockVIDTree : public TKxDockAdvTree {
  VCL_DECLARE_CLASS(TKxDockVIDTree, TKxDockAdvTree)
 public:
  TKxDockVIDTree(TWinControl* ADockSite, TKxDockZoneClass ADockZoneClass, TKxDockObservableStyle* ADockStyle);

  TKxDockZone* DropDockZone = nullptr;
  Integer DropDockSizeLock = 0;
  void LockDropDockSize() { ++DropDockSizeLock; }
  void UnlockDropDockSize() { DropDockSizeLock = std::max(0, DropDockSizeLock - 1); }
  Integer CaptionLeftOffset = 0;
  Integer CaptionRightOffset = 0;
  void SetCaptionLeftOffset(Integer V) { CaptionLeftOffset = V; }
  void SetCaptionRightOffset(Integer V) { CaptionRightOffset = V; }
  bool GetShowCloseButtonOnGrabber() const { return FShowCloseButtonOnGrabber; }
  void SetShowCloseButtonOnGrabber(bool Value);
  bool GetAlwaysShowGrabber() const { return FAlwaysShowGrabber; }
  void SetAlwaysShowGrabber(bool Value);
  void InvalidateDockSite(TControl* Control);

  void WindowProc(TMessage& Message) override;
  void AdjustDockRect(TControl* Control, TRect& ARect) override;
  TKxDockZone* GetTopGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) override;
  TControl* GetDockEdge(const TRect& DockRect, const TPoint& MousePos, TAlign& DropAlign, TControl* Control) override;
  TKxDockGrabbersPosition GetDockGrabbersPosition() override { return gpTop; }
  void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) override;
  void InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl) override;
  void InsertNewParent(TKxDockZone* NewZone, TKxDockZone* SiblingZone, TDockOrientation ParentOrientation,
                       bool InsertLast, bool Update) override;
  void InsertSibling(TKxDockZone* NewZone, TKxDockZone* SiblingZone, bool InsertLast, bool Update) override;
  void DrawDockGrabber(TControl* Control, const TRect& ARect) override;
  virtual TRect GetCaptionRect(const TRect& Band) const;
  void PositionDockRect(TControl* Client, TControl* DropCtl, TAlign DropAlign, TRect& DockRect) override;
  void RemoveZone(TKxDockZone* Zone, bool Hide = false) override;
  void ResetBounds(bool Force) override;
  void SplitterMouseUp() override;
  virtual void PaintDockGrabberRect(TCanvas*, TWinControl*, const TRect&, bool) {}
  virtual void DrawVIDCloseButton(TCanvas* Canvas, TKxDockZone* Zone, Integer Left, Integer Top);
  // Whether the title bar of Zone's form shows a close button: a click acts
  // only where one is drawn.
  virtual bool CloseButtonShown(TKxDockZone* Zone);

 protected:
  void SyncWithStyle() override;

 private:
  // Makes DropCtl a tab host holding DropCtl and F, in DropCtl's place;
  // DropCtl and InsertAt come back as the host's insertion point.
  TKxDockTabHostForm* TabHostStep(TControl*& DropCtl, TAlign& InsertAt, TControl* F);
  void SplitterPlacement(TKxDockZone* Z, TControl* Client, TRect& R);
  void InsertFromConjoinHost(TKxDockConjoinHostForm* Host);
  // Scales the visible zones under Parent along its orientation:
  // limit := limit * Scale + (1 - Scale) * From, for the children from First
  // up to (and including) Last, or to the end when Last is null.
  void ScaleRun(TKxDockZone* First, TKxDockZone* Last, double Scale, Integer From);
  bool FShowCloseButtonOnGrabber = false;
  bool FAlwaysShowGrabber = false;
  TRect FOldResetRect;
  friend class TKxDockVIDZone;
};

}  // namespace kx
