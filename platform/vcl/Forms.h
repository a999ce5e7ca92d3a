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
class TCustomForm : public TWinControl {
  VCL_DECLARE_CLASS(TCustomForm, TWinControl)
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
  VCL_END_MESSAGE_MAP(TWinControl)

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

  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  bool FActive = false;
  TModalResult FModalResult = mrNone;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TFormStyle FFormStyle = fsNormal;
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  bool FKeyPreview = false;
  TFormState FFormState;
  bool FCreatedNew = false;
  bool FPlaced = false;
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TIcon> FIcon;

  friend class TScreen;
  friend class TApplication;
};

class TForm : public TCustomForm {
  VCL_DECLARE_CLASS(TForm, TCustomForm)
 public:
  using TCustomForm::TCustomForm;
};
using TFormClass = TClass;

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
  Integer FormCount() const { return Integer(FForms.size()); }
  TForm* Forms(Integer Index) const;
  Integer CustomFormCount() const { return Integer(FCustomForms.size()); }
  TCustomForm* CustomForms(Integer Index) const;
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor V);
  HCURSOR GetCursors(Integer Index) const;
  void SetCursors(Integer Index, HCURSOR Handle);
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
  std::vector<TForm*> FForms;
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
  bool HelpContext(Integer Context) { return false; }
  void Minimize() {}
  void Restore() {}
  void BringToFront();
  bool Active() const { return FActive; }
  void ModalStarted();
  void ModalFinished();
  bool IsShortCut(TWMKey& Message);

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
