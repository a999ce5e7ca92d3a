// Forms, the screen and the application object.
//
// Creating forms: a form class with a form resource (registered under its
// upper-cased class name) is loaded from it by AfterConstruction, which
// TClassRec::Create, Application->CreateForm and CreateForm<T> call; it then
// fires OnCreate. A form made with plain `new` (or CreateNewForm<T>) is the
// framework's CreateNew: no resource.
//
// Message loops: Application->HandleMessage handles one message (waiting for
// one when the queue is empty); ProcessMessages handles what is queued;
// RunLoopUntil runs a nested loop until a condition holds, which is what
// ShowModal does. Tests answer modal forms and message boxes through
// SetModalHook and SetMessageBoxHook instead of waiting.
#pragma once

#include <functional>
#include <map>

#include "vcl/Controls.h"

namespace vcl {

class TCustomForm;
class TForm;
class TScreen;
class TApplication;
class TMainMenu;
class TMenuItem;
class TPopupMenu;
class TScrollingWinControl;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
VCL_DECLARE_ENUM(TFormBorderStyle)
using TBorderStyle = TFormBorderStyle;
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
VCL_DECLARE_ENUM(TBorderIcon)
using TBorderIcons = Set<TBorderIcon>;
VCL_DECLARE_SET(TBorderIcons)
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
VCL_DECLARE_ENUM(TFormStyle)
enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};
VCL_DECLARE_ENUM(TPosition)
enum TPrintScale { poNone, poProportional, poPrintToFit };
VCL_DECLARE_ENUM(TPrintScale)
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
VCL_DECLARE_ENUM(TWindowState)
enum TCloseAction { caNone, caHide, caFree, caMinimize };
VCL_DECLARE_ENUM(TCloseAction)
enum TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = Set<TFormStateItem>;

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;
using TShortCutEvent = TEvent<void(TWMKey& Msg, bool& Handled)>;
using TMessageEvent = TEvent<void(TMsg& Msg, bool& Handled)>;
using TIdleEvent = TEvent<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = TEvent<void(TObject* Sender, Exception* E)>;
using TShowHintEvent = TEvent<void(String& HintStr, bool& CanShow, THintInfo& HintInfo)>;
using TWindowHook = std::function<bool(TMessage& Message)>;

using TActionEvent = TEvent<void(TBasicAction* Action, bool& Handled)>;

// ---------------------------------------------------------------------------
// Scrolling
// ---------------------------------------------------------------------------
enum TScrollBarKind { sbHorizontal, sbVertical };
VCL_DECLARE_ENUM(TScrollBarKind)
using TScrollBarInc = Integer;

// One scroll bar of a scrolling control. Range is the extent of what the
// control shows (its children), in pixels; the bar appears when Range is
// larger than the client area (and Visible). Position is how far the view
// is scrolled: changing it moves the children.
class TControlScrollBar : public TPersistent {
  VCL_DECLARE_CLASS(TControlScrollBar, TPersistent)
 public:
  TControlScrollBar(TScrollingWinControl* AControl, TScrollBarKind AKind);
  void Assign(TPersistent* Source) override;
  TScrollBarKind Kind() const { return FKind; }
  // Whether the bar shows now.
  bool IsScrollBarVisible() const;
  // Position while the bar shows, 0 otherwise.
  Integer ScrollPos() const { return IsScrollBarVisible() ? FPosition : 0; }
  TScrollBarInc GetIncrement() const { return FIncrement; }
  void SetIncrement(TScrollBarInc V);
  Integer GetMargin() const { return FMargin; }
  void SetMargin(Integer V);
  // Clamped to 0 .. Range - client size.
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer V);
  Integer GetRange() const { return FRange; }
  // Setting Range by hand switches the control's AutoScroll off.
  void SetRange(Integer V);
  bool IsRangeStored() const;
  bool GetTracking() const { return FTracking; }
  void SetTracking(bool V) { FTracking = V; }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool V);
  Integer Position() const { return FPosition; }
  Integer Range() const { return FRange; }
  // The largest Position for the current range and client size.
  Integer MaxPosition() const;

 protected:
  TPersistent* GetOwner() const override;

 private:
  friend class TScrollingWinControl;
  // The client size along the bar.
  Integer ControlSize() const;
  // Range without switching AutoScroll off.
  void DoSetRange(Integer V);
  void ScrollMessage(Integer Code, Integer Pos);
  TScrollingWinControl* FControl;
  TScrollBarKind FKind;
  TScrollBarInc FIncrement = 8;
  Integer FMargin = 0;
  Integer FPosition = 0;
  Integer FRange = 0;
  bool FTracking = false;
  bool FVisible = true;
};

// A windowed control whose children may extend past its client area: the
// scroll bars move them into view. With AutoScroll the ranges follow the
// children.
class TScrollingWinControl : public TWinControl {
  VCL_DECLARE_CLASS(TScrollingWinControl, TWinControl)
 public:
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;
  bool GetAutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool V);
  bool AutoScroll() const { return FAutoScroll; }
  TControlScrollBar* HorzScrollBar() const { return FHorzScrollBar.get(); }
  TControlScrollBar* VertScrollBar() const { return FVertScrollBar.get(); }
  void SetHorzScrollBar(TControlScrollBar* V) { FHorzScrollBar->Assign(V); }
  void SetVertScrollBar(TControlScrollBar* V) { FVertScrollBar->Assign(V); }
  // Scrolls so that the control (a child at any depth) is wholly in view.
  void ScrollInView(TControl* AControl);
  // Shows, hides and sets the scroll bars from the ranges and positions.
  void UpdateScrollBars();
  void DisableAutoRange();
  void EnableAutoRange();
  // ScrollInView when AutoScroll is on (the focus moved to AControl).
  virtual void AutoScrollInView(TControl* AControl);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_HSCROLL, WMHScroll, TMessage)
    VCL_MESSAGE_HANDLER(WM_VSCROLL, WMVScroll, TMessage)
  VCL_END_MESSAGE_MAP(TWinControl)

 protected:
  void CreateWnd() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void AdjustClientRect(TRect& Rect) override;
  // Recomputes the ranges from the children (AutoScroll).
  virtual void CalcAutoRange();
  void WMHScroll(TMessage& M);
  void WMVScroll(TMessage& M);

 private:
  friend class TControlScrollBar;
  std::unique_ptr<TControlScrollBar> FHorzScrollBar, FVertScrollBar;
  bool FAutoScroll = true;
  Integer FAutoRangeCount = 0;
  bool FUpdatingScrollBars = false;
  bool FCalculatingRange = false;
};

class TScrollBox : public TScrollingWinControl {
  VCL_DECLARE_CLASS(TScrollBox, TScrollingWinControl)
 public:
  explicit TScrollBox(TComponent* AOwner);
  // bsSingle (the default) or bsNone.
  TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle V);

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  TFormBorderStyle FBorderStyle = bsSingle;
};

// What the form designer installs on a form it edits.
class IDesignerHook {
 public:
  virtual ~IDesignerHook() = default;
  // True when the designer handled the message (the control does not see it).
  virtual bool IsDesignMsg(TControl* Sender, TMessage& Message) = 0;
  virtual void Modified() {}
  virtual void Notification(TComponent* AComponent, TOperation Operation) {}
  virtual void PaintGrid() {}
  virtual void PaintMenu() {}
  virtual void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {}
  virtual String UniqueName(const String& BaseName) { return BaseName + "1"; }
  virtual TComponent* GetRoot() { return nullptr; }
  virtual TCustomForm* GetCustomForm() { return FForm; }
  virtual void SetCustomForm(TCustomForm* Value) { FForm = Value; }
  virtual bool GetIsControl() { return FIsControl; }
  virtual void SetIsControl(bool Value) { FIsControl = Value; }

 private:
  TCustomForm* FForm = nullptr;
  bool FIsControl = false;
};

// ---------------------------------------------------------------------------
// TCustomForm
// ---------------------------------------------------------------------------
class TCustomForm : public TScrollingWinControl {
  VCL_DECLARE_CLASS(TCustomForm, TScrollingWinControl)
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  // Loads the form resource (unless made as a new form) and fires OnCreate.
  void AfterConstruction() override;
  void MarkCreatedNew() { FCreatedNew = true; }

  void Show();
  void Hide();
  // Raises EInvalidOperation for a visible, disabled or already modal form.
  virtual Integer ShowModal();
  void Close();
  virtual bool CloseQuery();
  // Frees the form once the messages queued for it are handled (the
  // framework's Release; that name is taken by IInterface here).
  void ReleaseForm();
  void FocusControl(TWinControl* Control);
  void SetFocus() override;
  bool SetFocusedControl(TWinControl* Control);
  void DefocusControl(TWinControl* Control, bool Removing);
  virtual bool IsShortCut(TWMKey& Message);
  virtual void UpdateActions();
  // The form's client area as a bitmap.
  std::unique_ptr<TBitmap> GetFormImage();
  // Prints the form's image on one page of the global Printer(), sized by
  // PrintScale: poNone pixel for pixel, poProportional at the same size on
  // paper as on the screen, poPrintToFit as large as the page allows.
  void Print();
  TPrintScale PrintScale = poProportional;
  void SendCancelMode(TControl* Sender);
  void CloseModal();

  TWinControl* ActiveControl() const { return FActiveControl; }
  TWinControl* GetActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);
  TWinControl* FocusedControl() const { return FFocusedControl; }
  bool Active() const { return FActive; }
  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult V) { FModalResult = V; }
  TModalResult ModalResult() const { return FModalResult; }
  TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle V);
  TBorderIcons GetBorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons V);
  TFormStyle GetFormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle V);
  TPosition GetPosition() const { return FPosition; }
  void SetPosition(TPosition V) { FPosition = V; }
  TWindowState GetWindowState() const { return FWindowState; }
  void SetWindowState(TWindowState V);
  // Translucency: with AlphaBlend the window shows at AlphaBlendValue
  // (0 clear .. 255 opaque) on the display.
  bool GetAlphaBlend() const { return FAlphaBlend; }
  void SetAlphaBlend(bool V);
  Byte GetAlphaBlendValue() const { return FAlphaBlendValue; }
  void SetAlphaBlendValue(Byte V);
  bool GetKeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool V) { FKeyPreview = V; }
  TFormState FormState() const { return FFormState; }
  Integer PixelsPerInch = 96;
  bool Scaled = true;
  Integer TextHeight = 13;
  bool OldCreateOrder = false;
  String HelpFile;
  IDesignerHook* Designer = nullptr;
  IDesignerHook* GetDesigner() const { return Designer; }
  void SetDesigner(IDesignerHook* V) { Designer = V; }
  TCanvas* Canvas() const { return FCanvas.get(); }
  TIcon* Icon() const { return FIcon.get(); }
  // The main menu, shown as a bar above the client area of a top-level form.
  TMainMenu* GetMenu() const { return FMenu; }
  void SetMenu(TMainMenu* Value);
  TMainMenu* Menu() const { return FMenu; }
  // Height of the menu bar (0 without one).
  Integer MenuBarHeight() const;
  // Screen rectangle of a top-level item on the menu bar (empty when not shown).
  TRect MenuBarItemRect(TMenuItem* Item);
  // Opens the drop-down of a top-level menu item (or clicks an item without
  // sub-items). Headless, the popup menu hook answers it.
  void DropDownMenuItem(TMenuItem* Item);
  // Paints the menu bar into DC with the window's top-left at the origin.
  void PaintMenuBar(HDC DC);

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TShortCutEvent OnShortCut;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_ACTIVATE, WMActivate, TWMActivate)
    VCL_MESSAGE_HANDLER(WM_CLOSE, WMClose, TMessage)
    VCL_MESSAGE_HANDLER(WM_SYSCOMMAND, WMSysCommand, TWMSysCommand)
    VCL_MESSAGE_HANDLER(CM_ACTIVATE, CMActivate, TMessage)
    VCL_MESSAGE_HANDLER(CM_DEACTIVATE, CMDeactivate, TMessage)
    VCL_MESSAGE_HANDLER(CM_DIALOGKEY, CMDialogKey, TMessage)
    VCL_MESSAGE_HANDLER(CM_SHOWINGCHANGED, CMShowingChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_VISIBLECHANGED, CMVisibleChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_RELEASE, CMRelease, TMessage)
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_FOCUSCHANGED, CMFocusChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_MENUCHANGED, CMMenuChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_ACTIONEXECUTE, CMActionExecute, TMessage)
    VCL_MESSAGE_HANDLER(CM_ACTIONUPDATE, CMActionUpdate, TMessage)
    VCL_MESSAGE_HANDLER(WM_NCCALCSIZE, WMNCCalcSize, TMessage)
    VCL_MESSAGE_HANDLER(WM_NCHITTEST, WMNCHitTest, TMessage)
    VCL_MESSAGE_HANDLER(WM_NCPAINT, WMNCPaint, TMessage)
    VCL_MESSAGE_HANDLER(WM_NCLBUTTONDOWN, WMNCLButtonDown, TMessage)
    VCL_MESSAGE_HANDLER(WM_PAINT, WMPaint, TWMPaint)
  VCL_END_MESSAGE_MAP(TScrollingWinControl)

 protected:
  void CreateParams(TCreateParams& Params) override;
  void PaintWindow(HDC DC) override;
  virtual void Paint();
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  void SetWindowFocus();
  void SetActive(bool Value);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) override;
  TComponent* GetChildOwner() override { return this; }
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void PlaceOnShow();

  void WMActivate(TWMActivate& M);
  void WMClose(TMessage& M);
  void WMSysCommand(TWMSysCommand& M);
  void CMActivate(TMessage& M);
  void CMDeactivate(TMessage& M);
  void CMDialogKey(TMessage& M);
  void CMShowingChanged(TMessage& M);
  void CMVisibleChanged(TMessage& M);
  void CMRelease(TMessage& M);
  void CMTextChanged(TMessage& M);
  void CMFocusChanged(TMessage& M);
  void CMMenuChanged(TMessage& M);
  void CMActionExecute(TMessage& M);
  void CMActionUpdate(TMessage& M);
  void WMNCCalcSize(TMessage& M);
  void WMNCHitTest(TMessage& M);
  void WMNCPaint(TMessage& M);
  // A form paints itself (OnPaint) also when it holds no controls.
  void WMPaint(TWMPaint& M);
  void WMNCLButtonDown(TMessage& M);
  void CreateWnd() override;
  void DestroyWnd() override;
  // Top-level items on the bar with their rectangles in window coordinates.
  std::vector<std::pair<TMenuItem*, TRect>> MenuBarLayout();
  // The menu-bar accelerator (Alt+letter; 0: F10) opens its drop-down.
  bool MenuKey(Word Key);

  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  bool FActive = false;
  TModalResult FModalResult = mrNone;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TFormStyle FFormStyle = fsNormal;
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  bool FAlphaBlend = false;
  Byte FAlphaBlendValue = 255;
  void ApplyAlphaBlend();
  bool FKeyPreview = false;
  TFormState FFormState;
  bool FCreatedNew = false;
  bool FPlaced = false;
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TIcon> FIcon;
  TMainMenu* FMenu = nullptr;
  std::unique_ptr<TPopupMenu> FMenuDropDown;
  TMenuItem* FMenuBarHot = nullptr;

  friend class TScreen;
  friend class TApplication;
  friend class TWinControl;
};

class TForm : public TCustomForm {
  VCL_DECLARE_CLASS(TForm, TCustomForm)
 public:
  using TCustomForm::TCustomForm;
};
using TFormClass = TClass;

// The form a floating control is put on: a tool window that is a dock site,
// shows its one client over its whole client area, follows the client's
// caption and goes away when its last client leaves.
class TCustomDockForm : public TCustomForm {
  VCL_DECLARE_CLASS(TCustomDockForm, TCustomForm)
 public:
  explicit TCustomDockForm(TComponent* AOwner);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_DOCKNOTIFICATION, CMDockNotification, TCMDockNotification)
  VCL_END_MESSAGE_MAP(TCustomForm)

 protected:
  void DoAddDockClient(TControl* Client, const TRect& ARect) override;
  void DoRemoveDockClient(TControl* Client) override;
  void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) override;
  void CMDockNotification(TCMDockNotification& M);
};

// A form of class T: resource loaded (when it has one) and OnCreate fired.
template <class T>
T* CreateForm(TComponent* AOwner) {
  T* F = new T(AOwner);
  try {
    F->AfterConstruction();
  } catch (...) {
    delete F;
    throw;
  }
  return F;
}

// A form of class T without its resource (the framework's CreateNew).
template <class T>
T* CreateNewForm(TComponent* AOwner) {
  T* F = new T(AOwner);
  F->MarkCreatedNew();
  F->AfterConstruction();
  return F;
}

// ---------------------------------------------------------------------------
// TScreen
// ---------------------------------------------------------------------------
class TMonitor : public TObject {
  VCL_DECLARE_CLASS(TMonitor, TObject)
 public:
  HMONITOR Handle = 1;
  Integer MonitorNum = 0;
  bool Primary = true;
  TRect BoundsRect() const;
  TRect WorkareaRect() const;
  Integer Left() const { return BoundsRect().Left; }
  Integer Top() const { return BoundsRect().Top; }
  Integer Width() const { return BoundsRect().Width(); }
  Integer Height() const { return BoundsRect().Height(); }
};

class TScreen : public TComponent {
  VCL_DECLARE_CLASS(TScreen, TComponent)
 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  TForm* ActiveForm() const { return FActiveForm; }
  TCustomForm* ActiveCustomForm() const { return FActiveCustomForm; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  TCustomForm* FocusedForm() const { return FFocusedForm; }
  // The TForm descendants among CustomForms, in the same (front to back) order.
  Integer FormCount() const;
  TForm* Forms(Integer Index) const;
  Integer CustomFormCount() const { return Integer(FCustomForms.size()); }
  TCustomForm* CustomForms(Integer Index) const;
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor V);
  // The cursor image of an id: the standard crXXX ids have stock images;
  // ids registered with SetCursors (custom ones, usually from 1 up) give
  // theirs; an unknown id gives the arrow. Registering 0 for an id forgets it.
  HCURSOR GetCursors(Integer Index) const;
  void SetCursors(Integer Index, HCURSOR Handle);
  HCURSOR Cursors(Integer Index) const { return GetCursors(Index); }
  Integer Width() const { return GetSystemMetrics(SM_CXSCREEN); }
  Integer Height() const { return GetSystemMetrics(SM_CYSCREEN); }
  Integer DesktopWidth() const { return Width(); }
  Integer DesktopHeight() const { return Height(); }
  TRect WorkAreaRect() const { return GetWorkArea(); }
  Integer WorkAreaWidth() const { return GetWorkArea().Width(); }
  Integer WorkAreaHeight() const { return GetWorkArea().Height(); }
  Integer WorkAreaLeft() const { return GetWorkArea().Left; }
  Integer WorkAreaTop() const { return GetWorkArea().Top; }
  Integer PixelsPerInch() const { return 96; }
  Integer MonitorCount() const { return 1; }
  TMonitor* Monitors(Integer Index) const;
  TMonitor* MonitorFromPoint(const TPoint& P) const { return FMonitor.get(); }
  TMonitor* MonitorFromRect(const TRect& R) const { return FMonitor.get(); }
  TMonitor* MonitorFromWindow(HWND Wnd) const { return FMonitor.get(); }
  TFont* HintFont() const { return FHintFont.get(); }
  TFont* IconFont() const { return FIconFont.get(); }
  TFont* MenuFont() const { return FMenuFont.get(); }
  // Installed font families.
  const std::vector<String>& Fonts();

  TNotifyEvent OnActiveControlChange;
  TNotifyEvent OnActiveFormChange;

 private:
  friend class TCustomForm;
  friend class TApplication;
  void AddForm(TCustomForm* Form);
  void RemoveForm(TCustomForm* Form);
  std::vector<TCustomForm*> FCustomForms;
  std::vector<TCustomForm*> FSaveFocusedList;
  TForm* FActiveForm = nullptr;
  TCustomForm* FActiveCustomForm = nullptr;
  TWinControl* FActiveControl = nullptr;
  TCustomForm* FFocusedForm = nullptr;
  TCursor FCursor = crDefault;
  std::map<Integer, HCURSOR> FCursors;
  std::unique_ptr<TMonitor> FMonitor;
  std::unique_ptr<TFont> FHintFont, FIconFont, FMenuFont;
  std::vector<String> FFonts;
};

// ---------------------------------------------------------------------------
// TApplication
// ---------------------------------------------------------------------------
using TModalHook = std::function<void(TCustomForm* Form)>;
// Answers Application->MessageBox: returns the button (IDOK...).
using TMessageBoxHook = std::function<Integer(const String& Text, const String& Caption, UINT Flags)>;

class TApplication : public TComponent {
  VCL_DECLARE_CLASS(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  HWND Handle() const { return FHandle; }
  TForm* MainForm() const { return FMainForm; }
  void SetMainForm(TForm* V) { FMainForm = V; }
  String Title;
  String HelpFile;
  String ExeName() const;
  bool Terminated() const { return FTerminated; }
  // Clears the terminated flag (a new run after Terminate).
  void ResetTerminated() { FTerminated = false; }

  // Creates a form (or other component) of a class, owned by the
  // application; the first form becomes the main form.
  void CreateForm(TClass InstanceClass, void* Reference);
  template <class T>
  void CreateForm(T*& Reference) {
    CreateForm(T::StaticClass(), &Reference);
  }
  void Run();
  void Terminate();
  void ProcessMessages();
  void HandleMessage();
  bool ProcessMessage(TMsg& Msg);
  // A nested message loop: handles messages until Done() answers true or the
  // application terminates. Returns Done()'s last answer.
  bool RunLoopUntil(const std::function<bool()>& Done);
  void Idle(const TMsg& Msg);
  void HandleException(TObject* Sender);
  void ShowException(Exception* E);
  Integer MessageBox(const String& Text, const String& Caption, UINT Flags = MB_OK);
  // Asks the help event (OnHelp of the application extras); when it leaves
  // CallHelp set, hands the context to the help engine for HelpFile.
  // Answers whether help was given.
  bool HelpContext(Integer Context);
  // Minimises the application's shown top-level forms and fires OnMinimize;
  // Restore brings back the forms it minimised and fires OnRestore. Each
  // acts once until the other one runs.
  void Minimize();
  void Restore();
  void BringToFront();
  bool Active() const { return FActive; }
  void ModalStarted();
  void ModalFinished();
  bool IsShortCut(TWMKey& Message);
  // OnActionExecute / OnActionUpdate: true when the handler handled it.
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;
  TActionEvent OnActionExecute;
  TActionEvent OnActionUpdate;

  // Hooks of the main window (the hidden application window).
  void HookMainWindow(const TWindowHook& Hook, const void* Id);
  void UnhookMainWindow(const void* Id);

  // Hints
  TColor HintColor = clInfoBk;
  Integer HintPause = 500;
  Integer HintShortPause = 50;
  Integer HintHidePause = 2500;
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool V);
  String GetHint() const { return FHint; }
  void SetHint(const String& V);
  THintWindowClass HintWindowClass = nullptr;
  void ActivateHint(const TPoint& CursorPos);
  void CancelHint();
  void HideHint();
  // Forgets a control that is going away (hint and mouse tracking).
  void CancelHintFor(TControl* Control);
  void HintMouseMessage(TControl* Control, TMessage& Message);
  THintWindow* HintWindow() const { return FHintWindow; }
  bool HintActive() const { return FHintActive; }
  // Mouse enter/leave tracking: sends CM_MOUSELEAVE / CM_MOUSEENTER when the
  // control under the cursor changed. Runs before every mouse message and
  // when the application is idle.
  TControl* DoMouseIdle();

  // Tests: modal forms and message boxes are answered by these when set.
  void SetModalHook(const TModalHook& Hook) { FModalHook = Hook; }
  void SetMessageBoxHook(const TMessageBoxHook& Hook) { FMessageBoxHook = Hook; }
  const TModalHook& ModalHook() const { return FModalHook; }

  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TNotifyEvent OnHint;
  TShowHintEvent OnShowHint;
  TMessageEvent OnMessage;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnModalBegin;
  TNotifyEvent OnModalEnd;
  TShortCutEvent OnShortCut;

  static LRESULT WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

 private:
  friend class TCustomForm;
  bool IsKeyMsg(TMsg& Msg);
  bool IsHintMsg(TMsg& Msg);
  void DoActionIdle();
  void StartHintTimer(Integer Pause, Integer Kind);
  void StopHintTimer();
  HWND FHandle = 0;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FActive = true;
  Integer FModalLevel = 0;
  bool FShowHint = true;
  String FHint;
  bool FHintActive = false;
  TControl* FHintControl = nullptr;
  TRect FHintCursorRect;
  THintWindow* FHintWindow = nullptr;
  TControl* FMouseControl = nullptr;
  std::vector<std::pair<const void*, TWindowHook>> FWindowHooks;
  TModalHook FModalHook;
  TMessageBoxHook FMessageBoxHook;
};

extern TApplication* Application;
extern TScreen* Screen;

// "short|long" hints: the part before the bar, and the part after it (or
// the whole hint when it has no bar).
String GetShortHint(const String& Hint);
String GetLongHint(const String& Hint);

}  // namespace vcl
