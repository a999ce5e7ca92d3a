// Forms, the screen and the application.
#include "vcl/Forms.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Controls.internal.h"
#include "vcl/Menus.h"

namespace vcl {

// Runs forms, the screen that lists them and the application whose loop feeds them messages. Forms
// register with Screen on construction and leave it on destruction; Screen also records the active
// form and the focused control. ProcessMessage offers a message to the application's handlers, the
// hint window and the key route before dispatching it, and an empty queue leads to Idle.
// SetFocusedControl turns a focus change into exit and enter messages, and ShowModal runs a nested
// loop until a result is set. Event handlers may free the form they belong to, so methods that
// continue after one often check a TComponentWatch first.
VCL_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
VCL_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)
VCL_SET(TBorderIcons, TBorderIcon)
VCL_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
VCL_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
         poMainFormCenter, poOwnerFormCenter)
VCL_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)
VCL_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)

String GetShortHint(const String& Hint) {
  size_t P = Hint.find('|');
  // "Copy|Copies the selection" gives "Copy". A hint without a bar is returned whole by both
  // functions.
  return P == String::npos ? Hint : Hint.substr(0, P);
}

String GetLongHint(const String& Hint) {
  size_t P = Hint.find('|');
  // The text after the first bar; further bars stay in it.
  return P == String::npos ? Hint : Hint.substr(P + 1);
}

namespace {
// Counts focus changes: a CM_ENTER/CM_EXIT handler that moves the focus
// itself ends the focus change in progress.
Integer FocusCount = 0;

// Returns false when a handler changed the focus itself. SetFocusedControl raises FocusCount, so
// the saved count no longer matches and the caller drops its outdated change.
bool SendFocusMessage(HWND Wnd, UINT Msg) {
  Integer Count = FocusCount;
  SendMessage(Wnd, Msg);
  return FocusCount == Count;
}

// The close events under their own names. The can-close event shares its
// signature with other yes/no events, so its properties name their type.
struct TFormEventNames {
  // Runs during static initialisation, through the object defined with the type.
  TFormEventNames() { RegisterEventType("TCloseEvent", TCloseEvent::Signature()); }
} FormEventNames;
PTypeInfo CloseQueryEventType() {
  // Built on the first call, so its use does not depend on the order in which static objects are
  // initialised.
  static PTypeInfo T = NewMethodTypeInfo("TCloseQueryEvent", TCloseQueryEvent::Signature());
  return T;
}
}  // namespace

// ---------------------------------------------------------------------------
// TCustomForm
// ---------------------------------------------------------------------------
// A form starts hidden, with its own font, colour and hint setting.
VCL_CLASS_EX(TCustomForm, TScrollingWinControl, nullptr, {
  Published<TCustomForm>(Rec)
      .Redeclare("ParentColor").Default(false)
      .Redeclare("ParentFont").Default(false)
      .Redeclare("ParentShowHint").Default(false)
      .Redeclare("Visible").Default(false);
})

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  // The fields are written directly, so no setter reacts while the form is half built.
  FLeft = 0;
  FTop = 0;
  FWidth = 320;
  FHeight = 240;
  FVisible = false;
  FColor = clBtnFace;
  FParentColor = false;
  FParentFont = false;
  FParentShowHint = false;
  FBrush->SetColor(clBtnFace);
  // The canvas is tied to this form before FCanvas takes ownership of it.
  auto* C = new TControlCanvas();
  C->SetControl(this);
  FCanvas.reset(C);
  FIcon = std::make_unique<TIcon>();
  // From here on the screen holds a plain pointer to the form, which the destructor must take
  // back.
  if (Screen) Screen->AddForm(this);
}

// Tears down in a fixed order: OnDestroy runs while window, controls and canvas still exist, then
// the application and screen let go of the form, and the window is destroyed after that.
TCustomForm::~TCustomForm() {
  // Marks the form as being destroyed first; Notification tests that state before it refreshes the
  // menu bar.
  Destroying();
  DoDestroy();
  if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
  if (Application && Application->FHintControl && ContainsControl(Application->FHintControl))
    Application->CancelHint();
  if (Application && Application->FMouseControl && ContainsControl(Application->FMouseControl))
    Application->FMouseControl = nullptr;
  if (Screen) Screen->RemoveForm(this);
  // The menu may be attached to another window by now, and is detached only if it still names this
  // one.
  if (FMenu && FMenu->GetWindowHandle() == FHandle) FMenu->SetWindowHandle(0);
  FMenuDropDown.reset();
  if (FHandle) {
    DestroyHandle();
    // Destroying the window destroys the windows it owns (a pop-up form
    // owned by this one): the activation that then falls back on this window
    // may name this form and its focused control to the screen again, and
    // the controls go next.
    if (Screen) Screen->RemoveForm(this);
  }
  FCanvas.reset();
}

void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  // Only descendants have stored contents to read. The base classes themselves, forms marked
  // FCreatedNew and forms in design state skip this.
  if (!FCreatedNew && ClassType() != TForm::StaticClass() && ClassType() != TCustomForm::StaticClass() &&
      ClassType() != TCustomDockForm::StaticClass() && !ComponentState().Contains(csDesigning)) {
    // Set just while the stored contents are read; the catch block clears it too before passing
    // the exception on.
    FFormState.Include(fsCreating);
    try {
      InitInheritedComponent(this, TForm::StaticClass());
    } catch (...) {
      FFormState.Exclude(fsCreating);
      throw;
    }
    FFormState.Exclude(fsCreating);
  }
  // Comes after reading, so a handler and controls that came from the stream are in place when
  // OnCreate runs.
  DoCreate();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
  // Runs inside the destructor: an exception of the handler goes to the
  // application's handler instead of out of the destructor (which would
  // end the program).
  if (!OnDestroy) return;
  try {
    OnDestroy(this);
  } catch (...) {
    if (Application)
      Application->HandleException(this);
  }
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
  // The handler receives Action by reference and may replace the caller's choice.
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::WMPaint(TWMPaint& M) {
  // Paint messages can nest. The flag is cleared only by the call that found it unset, so an inner
  // paint does not end the outer one's state.
  const bool Had = ControlState.Contains(csCustomPaint);
  ControlState.Include(csCustomPaint);
  TComponentWatch Watch(this);
  TScrollingWinControl::Dispatch(reinterpret_cast<TMessage&>(M));
  if (!Watch.Gone() && !Had) ControlState.Exclude(csCustomPaint);
}

void TCustomForm::PaintWindow(HDC DC) {
  // The canvas borrows DC for the length of Paint. Both ways out give the handle back and unlock,
  // unless the form and its canvas are gone.
  FCanvas->Lock();
  FCanvas->SetHandle(DC);
  // OnPaint may free the form (and its canvas).
  TComponentWatch Watch(this);
  try {
    Paint();
  } catch (...) {
    if (!Watch.Gone()) {
      FCanvas->SetHandle(nullptr);
      FCanvas->Unlock();
    }
    throw;
  }
  if (Watch.Gone()) return;
  FCanvas->SetHandle(nullptr);
  FCanvas->Unlock();
}

void TCustomForm::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  // A form without a parent becomes a top-level window owned by the application window, so the
  // child window bits have to go.
  if (!FParent && !FParentWindow) {
    P.WndParent = Application ? Application->Handle() : 0;
    P.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
  }
  P.WindowClass.style = CS_DBLCLKS;
  // A form placed inside another window takes no frame or title bar from its border settings.
  if (FParent || FParentWindow) return;
  switch (FBorderStyle) {
    case bsNone: P.Style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: P.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: P.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      P.Style |= WS_POPUP | WS_CAPTION;
      P.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
  }
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) P.ExStyle |= WS_EX_TOOLWINDOW;
  if (FFormStyle == fsStayOnTop) P.ExStyle |= WS_EX_TOPMOST;
  if (FBorderStyle != bsNone) {
    if (FBorderIcons.Contains(biSystemMenu)) P.Style |= WS_SYSMENU;
    // Dialogs and tool windows get no minimise or maximise box, whatever FBorderIcons says.
    if (FBorderStyle != bsDialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin) {
      if (FBorderIcons.Contains(biMinimize)) P.Style |= WS_MINIMIZEBOX;
      if (FBorderIcons.Contains(biMaximize)) P.Style |= WS_MAXIMIZEBOX;
    }
    if (FBorderIcons.Contains(biHelp)) P.ExStyle |= WS_EX_CONTEXTHELP;
  }
}

void TCustomForm::SetBorderStyle(TFormBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  if (FHandle) {
    // The bounds are taken before the window is rebuilt and put back after, so the form keeps its
    // place and outer size.
    TRect R = BoundsRect();
    RecreateWnd();
    SetBounds(R.Left, R.Top, R.Width(), R.Height());
  }
}

void TCustomForm::SetBorderIcons(TBorderIcons V) {
  if (FBorderIcons == V) return;
  FBorderIcons = V;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle V) {
  if (FFormStyle == V) return;
  // Refused before the field changes, so the form keeps its former style.
  if (V == fsMDIChild || V == fsMDIForm)
    throw EInvalidOperation("Multiple-document forms are not supported");
  FFormStyle = V;
  // A live window just changes its place in the stacking order and need not be rebuilt. Without a
  // window, CreateParams applies the style later.
  if (FHandle)
    SetWindowPos(FHandle, V == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetAlphaBlend(bool V) {
  if (FAlphaBlend == V) return;
  FAlphaBlend = V;
  ApplyAlphaBlend();
}

void TCustomForm::SetAlphaBlendValue(Byte V) {
  if (FAlphaBlendValue == V) return;
  FAlphaBlendValue = V;
  ApplyAlphaBlend();
}

// A translucent form is a layered window whose opacity the display reads
// from the window's "#opacity" property; a child form has no opacity of its own.
void TCustomForm::ApplyAlphaBlend() {
  if (!HandleAllocated() || FParent || FParentWindow) return;
  // 255 is fully opaque and needs no layering. Blending on with value 128 gives a layered window
  // with opacity 128; blending off writes 255 again.
  const bool Layered = FAlphaBlend && FAlphaBlendValue < 255;
  const LONG_PTR Ex = GetWindowLong(FHandle, GWL_EXSTYLE);
  SetWindowLong(FHandle, GWL_EXSTYLE, Layered ? (Ex | WS_EX_LAYERED) : (Ex & ~LONG_PTR(WS_EX_LAYERED)));
  SetProp(FHandle, "#opacity", Layered ? FAlphaBlendValue : 255);
  SetWindowPos(FHandle, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void TCustomForm::SetWindowState(TWindowState V) {
  if (FWindowState == V) return;
  FWindowState = V;
  // For a form not on screen the state is just remembered, and CMShowingChanged picks the show
  // command from it.
  if (FHandle && FShowing)
    ShowWindow(FHandle, V == wsMaximized ? SW_SHOWMAXIMIZED : V == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  // These are plain pointers to components that can be freed on their own, so a removed one must
  // be forgotten here.
  if (Operation == opRemove) {
    if (AComponent == FActiveControl) FActiveControl = nullptr;
    if (AComponent == FFocusedControl) FFocusedControl = nullptr;
    if (AComponent == FMenu) {
      FMenu = nullptr;
      // A form being destroyed has no use for a refreshed menu bar.
      if (!ComponentState().Contains(csDestroying)) Perform(CM_MENUCHANGED);
    }
  }
  if (Designer) Designer->Notification(AComponent, Operation);
}

void TCustomForm::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
  TWinControl::ValidateRename(AComponent, CurName, NewName);
  if (Designer) Designer->ValidateRename(AComponent, CurName, NewName);
}

void TCustomForm::GetChildren(TGetChildProc Proc, TComponent* Root) {
  TWinControl::GetChildren(Proc, Root);
  // Owned components without a parent, which the inherited call does not reach through the
  // controls, are reported as well. Those with a parent are left to that parent.
  for (Integer I = 0; I < ComponentCount(); ++I) {
    TComponent* C = Components(I);
    if (!C->HasParent()) Proc(C);
  }
}

// Showing and placement -------------------------------------------------------
void TCustomForm::Show() {
  SetVisible(true);
  // Done on each call, so Show also raises a form that was visible already.
  BringToFront();
  if (FHandle) BringWindowToTop(FHandle);
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::CMVisibleChanged(TMessage& M) {
  if (FVisible)
    FFormState.Include(fsVisible);
  else
    FFormState.Exclude(fsVisible);
  inherited::Dispatch(M);
}

// Works out the first position from FPosition, then keeps the form within the work area.
void TCustomForm::PlaceOnShow() {
  // Later shows keep the place the form has by then.
  if (FPlaced) return;
  FPlaced = true;
  TRect Area;
  TCustomForm* Center = nullptr;
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
      Area = TRect(0, 0, Screen->Width(), Screen->Height());
      break;
    case poMainFormCenter:
      Center = Application ? Application->MainForm() : nullptr;
      break;
    case poOwnerFormCenter:
      // An owner that is not a form, such as the application, leads to the main form instead.
      Center = dynamic_cast<TCustomForm*>(Owner());
      if (!Center && Application) Center = Application->MainForm();
      break;
    case poDefault:
    case poDefaultPosOnly:
      Area = GetWorkArea();
      break;
    // The remaining settings keep the form where its bounds put it.
    default: return;
  }
  if (FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) {
    // Without a form to centre on, or when that form is this one, the screen is used.
    if (!Center || Center == this) {
      Area = TRect(0, 0, Screen->Width(), Screen->Height());
    } else {
      Area = Center->BoundsRect();
    }
  }
  // Half the spare room goes before the form: an area 1000 wide and a form of 320 give an offset
  // of 340.
  Integer X = Area.Left + (Area.Width() - FWidth) / 2;
  Integer Y = Area.Top + (Area.Height() - FHeight) / 2;
  if (FPosition == poDefault || FPosition == poDefaultPosOnly) {
    X = 22;
    Y = 22;
  }
  TRect WA = GetWorkArea();
  // The lower limit is applied last, so a form larger than the work area keeps its left edge in
  // view. With an area from 0 to 1000 and a width of 1200, the inner step gives -200 and the outer
  // one 0.
  X = std::max(WA.Left, std::min(X, WA.Right - FWidth));
  Y = std::max(WA.Top, std::min(Y, WA.Bottom - FHeight));
  SetBounds(X, Y, FWidth, FHeight);
}

void TCustomForm::CMShowingChanged(TMessage&) {
  // fsShowing is set while OnShow or OnHide runs, so a handler that changes Visible again arrives
  // here and is refused.
  if (FFormState.Contains(fsShowing)) throw EInvalidOperation("Cannot change Visible in OnShow or OnHide");
  FFormState.Include(fsShowing);
  struct TGuard {
    TCustomForm* F;
    ~TGuard() { F->FFormState.Exclude(fsShowing); }
  } Guard{this};
  if (FShowing) {
    // OnShow runs before placing and showing, so a size or position setting it changes still
    // counts.
    DoShow();
    PlaceOnShow();
    Integer Cmd = FWindowState == wsMaximized ? SW_SHOWMAXIMIZED : FWindowState == wsMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    ShowWindow(FHandle, Cmd);
  } else {
    DoHide();
    if (Screen && Screen->FActiveControl && ContainsControl(Screen->FActiveControl) && FActive) {
      // the focus leaves with the form
    }
    ShowWindow(FHandle, SW_HIDE);
  }
}

// Activation and focus ----------------------------------------------------------
void TCustomForm::WMActivate(TWMActivate& M) { SetActive(M.Active != WA_INACTIVE); }

void TCustomForm::SetActive(bool Value) {
  FActive = Value;
  if (!Value) return;
  // A form activated without an active control looks for one to start with, except in design
  // state.
  if (!FActiveControl && !ComponentState().Contains(csDesigning))
    FActiveControl = FindNextControl(nullptr, true, true, false);
  SetWindowFocus();
}

namespace {
// Whether the form's designer keeps the focus of Control to itself: a
// designer edits the controls it put into design state; the others (an
// inspector beside a design surface) take the focus as usual.
bool DesignerClaims(IDesignerHook* Designer, TWinControl* Control) {
  return Designer && Control && Control->ComponentState().Contains(csDesigning);
}
}  // namespace

void TCustomForm::SetWindowFocus() {
  // The window of the form itself takes the focus when there is no active control or the designer
  // claims it.
  HWND FocusHandle =
      (FActiveControl && !DesignerClaims(Designer, FActiveControl)) ? FActiveControl->Handle() : Handle();
  // Focus that is already right is left alone, which avoids a needless round of focus messages.
  if (FocusHandle && FocusHandle != ::vcl::GetFocus()) ::vcl::SetFocus(FocusHandle);
}

void TCustomForm::CMActivate(TMessage&) {
  FFormState.Include(fsActivated);
  Activate();
}

void TCustomForm::CMDeactivate(TMessage&) { Deactivate(); }

// Records which control has the focus within this form. Null is accepted and clears it.
void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (FActiveControl == Control) return;
  // The control must lie on this form and not be the form itself. While loading, CanFocus is not
  // asked, since the form may not be able to take the focus yet.
  if (Control && !(Control != this && GetParentForm(Control) == this &&
                   (ComponentState().Contains(csLoading) || Control->CanFocus())))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  FActiveControl = Control;
  if (!ComponentState().Contains(csLoading)) {
    // An inactive form just remembers the control; SetActive gives it the focus later.
    if (FActive) SetWindowFocus();
  }
}

void TCustomForm::FocusControl(TWinControl* Control) {
  // On an active form SetActiveControl has moved the focus already. Otherwise SetFocus has to do
  // it.
  bool WasActive = FActive;
  SetActiveControl(Control);
  if (!WasActive) SetFocus();
}

void TCustomForm::SetFocus() {
  if (FActive) return;
  if (!(FVisible && GetEnabled())) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  SetWindowFocus();
}

// Updates the screen's records, then walks from the old focused control to the new one, sending
// exit and enter messages. Returns false when a handler moved the focus elsewhere or freed a party
// to the change.
bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  if (!Control) throw EInvalidOperation("No control to focus on " + ClassName());
  // Only a control on this form: the form would otherwise keep pointing at a
  // control another form frees.
  if (Control != this && !ContainsControl(Control))
    throw EInvalidOperation("Cannot focus " + Control->ClassName() + " '" + Control->GetName() + "': it is not on this form");
  // Makes any focus change still in progress further up the stack see a different count and stop.
  ++FocusCount;
  if (!Designer || (Control != this && !DesignerClaims(Designer, Control)))
    FActiveControl = Control != this ? Control : nullptr;
  // Kept for the comparison at the end, which decides whether the screen's change events fire.
  TWinControl* OldActive = Screen->FActiveControl;
  TCustomForm* OldForm = Screen->FActiveCustomForm;
  Screen->FActiveControl = Control;
  Screen->FActiveCustomForm = this;
  auto& CF = Screen->FCustomForms;
  // Moves this form to the front, so the list runs from the most recently focused form backwards.
  CF.erase(std::remove(CF.begin(), CF.end(), this), CF.end());
  CF.insert(CF.begin(), this);
  Screen->FActiveForm = dynamic_cast<TForm*>(this);
  // This control is already in the middle of a focus change, so its messages are not sent a second
  // time.
  if (Control->ControlState.Contains(csFocusing)) return false;
  // A handler of the messages below (OnDeactivate, OnActivate, OnExit,
  // OnEnter) may free the control, or this form (closing it): the focus
  // change then ends there.
  TComponentWatch FormWatch(this), ControlWatch(Control);
  auto Stopped = [&] { return FormWatch.Gone() || ControlWatch.Gone(); };
  Control->ControlState.Include(csFocusing);
  struct TGuard {
    TWinControl* C;
    const TComponentWatch& W;
    ~TGuard() {
      if (!W.Gone()) C->ControlState.Exclude(csFocusing);
    }
  } Guard{Control, ControlWatch};
  if (Screen->FFocusedForm != this) {
    if (Screen->FFocusedForm) {
      HWND H = Screen->FFocusedForm->FHandle;
      // Cleared before the message, so a focus change made by the handler does not deactivate the
      // same form again.
      Screen->FFocusedForm = nullptr;
      if (H && !SendFocusMessage(H, CM_DEACTIVATE)) return false;
      if (Stopped()) return false;
    }
    Screen->FFocusedForm = this;
    if (!SendFocusMessage(FHandle, CM_ACTIVATE)) return false;
    if (Stopped()) return false;
  }
  if (!FFocusedControl) FFocusedControl = this;
  if (FFocusedControl != Control) {
    // Climbs from the old control to the first container that also holds the new one, sending
    // CM_EXIT on the way. This form holds Control, as checked above, so the climb stops here at
    // the latest.
    while (FFocusedControl && !FFocusedControl->ContainsControl(Control)) {
      HWND H = FFocusedControl->FHandle;
      // Moved on before sending, so that a handler changing the focus starts from a container
      // already past the one being left.
      FFocusedControl = FFocusedControl->FParent;
      if (H && !SendFocusMessage(H, CM_EXIT)) return false;
      if (Stopped()) return false;
    }
    // Goes down one level per round, outermost first. From an edit in one panel to a button in
    // another, the order is: exit edit, exit first panel, enter second panel, enter button.
    while (FFocusedControl != Control) {
      TWinControl* T = Control;
      while (T->FParent != FFocusedControl) T = T->FParent;
      FFocusedControl = T;
      if (!SendFocusMessage(T->Handle(), CM_ENTER)) return false;
      if (Stopped()) return false;
    }
    // Reaches CMFocusChanged, which scrolls the control into view.
    Perform(CM_FOCUSCHANGED, 0, LPARAM(Control));
    if (Stopped()) return false;
  }
  // Fired last, when the records and messages have settled, and only if the form or control
  // differs from the one before.
  if (OldForm != this && Screen->OnActiveFormChange) Screen->OnActiveFormChange(Screen);
  if (OldActive != Control && Screen->OnActiveControlChange) Screen->OnActiveControlChange(Screen);
  return !Stopped();
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
  if (!Control) throw EInvalidOperation("No control to take the focus from on " + ClassName());
  // When the control is about to go, the focus path falls back to its parent, so the next walk
  // does not start from a freed control.
  if (Removing && Control->ContainsControl(FFocusedControl)) FFocusedControl = Control->FParent;
  // Covers an active control nested anywhere inside the one losing the focus.
  if (Control->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
  // A form that is not active takes no focus back, so the screen would keep
  // pointing at the control that goes.
  if (Removing && Screen && Screen->FActiveControl && Control->ContainsControl(Screen->FActiveControl))
    Screen->FActiveControl = nullptr;
}

void TCustomForm::CMFocusChanged(TMessage& M) {
  // Scrolling containers bring the newly focused control into view.
  auto* C = reinterpret_cast<TWinControl*>(M.LParam);
  // Goes from the inner container outwards, so nested scroll boxes take their turn in showing the
  // control.
  for (TWinControl* P = C ? C->Parent() : nullptr; P; P = P->Parent())
    if (auto* S = dynamic_cast<TScrollingWinControl*>(P)) S->AutoScrollInView(C);
}

void TCustomForm::CMDialogKey(TMessage& M) {
  auto& K = MsgAs<TWMKey>(M);
  // GetKeyState is negative while a key is down. With Alt held the navigation below is skipped.
  if (GetKeyState(VK_MENU) >= 0) {
    switch (K.CharCode) {
      case VK_TAB:
        if (GetKeyState(VK_CONTROL) >= 0) {
          // Tab goes forward and Shift+Tab back. Ctrl+Tab is not taken here and goes on to the
          // inherited handling.
          SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
          M.Result = 1;
          return;
        }
        break;
      case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
        // Only a plain arrow moves the focus; with Ctrl or Shift held the
        // key stays with the focused control.
        if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0) break;
        if (FActiveControl && FActiveControl->Parent()) {
          // Right and Down go forward, Left and Up go back, among the controls of the active
          // control's parent.
          FActiveControl->Parent()->SelectNext(FActiveControl, K.CharCode == VK_RIGHT || K.CharCode == VK_DOWN, false);
          M.Result = 1;
        }
        return;
      default: break;
    }
  }
  inherited::Dispatch(M);
}

// OnShortCut, then the main menu, then the form's action lists, then the
// application.
bool TCustomForm::IsShortCut(TWMKey& Message) {
  bool Handled = false;
  if (OnShortCut) OnShortCut(Message, Handled);
  if (!Handled && FMenu) Handled = FMenu->IsShortCut(Message);
  if (!Handled) Handled = ActionListsShortCut(this, Message);
  if (!Handled && Application) Handled = Application->IsShortCut(Message);
  return Handled;
}

void TCustomForm::UpdateActions() {
  // Actions are not refreshed on a form being designed.
  if (ComponentState().Contains(csDesigning)) return;
  InitiateAction();
  // Visits controls at any depth. It is a named std::function because the lambda has to call
  // itself.
  std::function<void(TWinControl*)> Walk = [&](TWinControl* W) {
    for (Integer I = 0; I < W->ControlCount(); ++I) {
      TControl* C = W->Controls(I);
      if (C->GetAction()) C->InitiateAction();
      if (auto* CW = dynamic_cast<TWinControl*>(C)) Walk(CW);
    }
  };
  Walk(this);
  // The items on the menu bar; drop-downs refresh theirs when they open.
  if (FMenu)
    for (TMenuItem* I : FMenu->VisibleTopItems()) I->InitiateAction();
}

void TCustomForm::SendCancelMode(TControl* Sender) {
  if (FActive && FActiveControl) FActiveControl->Perform(CM_CANCELMODE, 0, LPARAM(Sender));
}

std::unique_ptr<TBitmap> TCustomForm::GetFormImage() {
  // An empty client area still gives a bitmap of one pixel by one.
  auto B = std::make_unique<TBitmap>(std::max(1, ClientWidth()), std::max(1, ClientHeight()));
  // The background is filled first, so places that PaintTo leaves undrawn show the form's colour.
  B->Canvas()->Brush()->SetColor(FColor);
  B->Canvas()->FillRect(TRect(0, 0, B->Width(), B->Height()));
  PaintTo(B->Canvas()->GetHandle(), 0, 0);
  return B;
}

// Closing -------------------------------------------------------------------------
bool TCustomForm::CloseQuery() {
  // Without a handler the form may close.
  bool Can = true;
  if (OnCloseQuery) OnCloseQuery(this, Can);
  return Can;
}

void TCustomForm::Close() {
  // A modal form just records a result. The loop in ShowModal notices it and calls CloseModal,
  // which asks OnCloseQuery there, so the question is not put twice.
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  // OnCloseQuery and OnClose may free the form themselves.
  TComponentWatch Watch(this);
  if (!CloseQuery() || Watch.Gone()) return;
  // Hiding is what happens unless OnClose chooses otherwise.
  TCloseAction Action = caHide;
  DoClose(Action);
  if (Action == caNone || Watch.Gone()) return;
  // Closing the main form ends the program for any action but caNone, which has returned above.
  if (Application && Application->MainForm() == this)
    Application->Terminate();
  else if (Action == caHide)
    Hide();
  else if (Action == caMinimize)
    SetWindowState(wsMinimized);
  else
    ReleaseForm();
}

void TCustomForm::CloseModal() {
  // Stays caNone when closing is refused, so the switch below resets the result.
  TCloseAction Action = caNone;
  // OnCloseQuery and OnClose may free the form themselves.
  TComponentWatch Watch(this);
  const bool Can = CloseQuery();
  if (Watch.Gone()) return;
  if (Can) {
    Action = caHide;
    DoClose(Action);
    if (Watch.Gone()) return;
  }
  switch (Action) {
    // With the result back at mrNone the loop in ShowModal goes on and the form stays open.
    case caNone: FModalResult = mrNone; break;
    // The release is posted, so ShowModal can still finish with the form.
    case caFree: ReleaseForm(); break;
    default: break;
  }
}

// Posted instead of deleting here, because a method or handler of this form is often still on the
// call stack.
void TCustomForm::ReleaseForm() { PostMessage(Handle(), CM_RELEASE); }

void TCustomForm::CMRelease(TMessage&) {
  // A message to this form or one of its windows still being handled (a
  // click whose handler closed the form, then ran a modal loop that brought
  // this release): the form goes once that handling has returned.
  if (HandleAllocated() && detail::DispatchRunsWithin(Handle())) {
    detail::HoldRelease(Handle());
    return;
  }
  delete this;
}

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMSysCommand(TWMSysCommand& M) {
  // The system uses the low four bits for itself, so they are masked off: 0xF032 is compared as
  // 0xF030.
  switch (M.CmdType & 0xFFF0) {
    case SC_KEYMENU:
      M.Result = MenuKey(Word(reinterpret_cast<TMessage&>(M).LParam)) ? 1 : 0;
      if (M.Result) return;
      break;
    case SC_MAXIMIZE: SetWindowState(wsMaximized); return;
    case SC_MINIMIZE: SetWindowState(wsMinimized); return;
    case SC_RESTORE: SetWindowState(wsNormal); return;
    default: inherited::Dispatch(reinterpret_cast<TMessage&>(M));
  }
}

void TCustomForm::CMTextChanged(TMessage& M) { inherited::Dispatch(M); }

// Shows the form, disables the other windows and handles messages until FModalResult is set. What
// it changes in the screen and application is undone by Restore, on normal return and on an
// exception.
Integer TCustomForm::ShowModal() {
  // The form must be hidden, enabled and not modal already.
  if (FVisible || !GetEnabled() || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
    throw EInvalidOperation("Cannot make a visible window modal");
  // A drag or pressed button elsewhere would otherwise keep the mouse from the new form.
  if (HWND C = GetCapture()) SendMessage(C, WM_CANCELMODE);
  ReleaseCapture();
  Application->ModalStarted();
  FFormState.Include(fsModal);
  HWND ActiveWindow = GetActiveWindow();
  Integer SaveFocusCount = FocusCount;
  // The list works as a stack with its newest entry in front, so nested modal forms restore in
  // reverse order.
  Screen->FSaveFocusedList.insert(Screen->FSaveFocusedList.begin(), Screen->FFocusedForm);
  // Set ahead of showing, so SetFocusedControl sees no change of form and does not deactivate the
  // previous one. That is also why CM_ACTIVATE is sent by hand below.
  Screen->FFocusedForm = this;
  TCursor SaveCursor = Screen->GetCursor();
  Screen->SetCursor(crDefault);
  // Other windows of the thread are disabled while the form is modal.
  std::vector<HWND> Disabled;
  for (HWND W : GetTopLevelWindows())
    if (W != Application->Handle() && IsWindowVisible(W) && IsWindowEnabled(W)) {
      // Just the windows disabled here are noted, so one that was disabled before stays so
      // afterwards.
      EnableWindow(W, false);
      Disabled.push_back(W);
    }
  auto Restore = [&]() {
    // Comes before SetActiveWindow, since a disabled window cannot take the activation. Windows
    // destroyed in the meantime are skipped.
    for (HWND W : Disabled)
      if (IsWindow(W)) EnableWindow(W, true);
    auto& L = Screen->FSaveFocusedList;
    // The saved form may have been freed during the loop, and RemoveForm then took its entry out.
    if (!L.empty()) {
      Screen->FFocusedForm = L.front();
      L.erase(L.begin());
    } else {
      Screen->FFocusedForm = nullptr;
    }
    if (ActiveWindow && IsWindow(ActiveWindow)) SetActiveWindow(ActiveWindow);
    // Puts the count back, so a focus handler that opened this form can finish its own change. The
    // focus moves inside the modal loop would otherwise look like a newer one.
    FocusCount = SaveFocusCount;
    FFormState.Exclude(fsModal);
    Screen->SetCursor(SaveCursor);
    Application->ModalFinished();
  };
  Integer Result = mrNone;
  try {
    Show();
    SendMessage(Handle(), CM_ACTIVATE);
    // A result left from an earlier run would end the loop at once.
    FModalResult = mrNone;
    if (Application->ModalHook()) Application->ModalHook()(this);
    // Tested before each round of message handling. Termination gives mrCancel without asking the
    // form; any other result goes through CloseModal, which may reset it to mrNone and keep the
    // loop going.
    Application->RunLoopUntil([this]() {
      if (Application->Terminated())
        FModalResult = mrCancel;
      else if (FModalResult != mrNone)
        CloseModal();
      return FModalResult != mrNone;
    });
    // Taken before the messages below, whose handlers could still change the field.
    Result = FModalResult;
    SendMessage(Handle(), CM_DEACTIVATE);
    // If another window has become active, the activation stays there and is not handed back.
    if (GetActiveWindow() != FHandle) ActiveWindow = 0;
    Hide();
  } catch (...) {
    Hide();
    Restore();
    throw;
  }
  Restore();
  return Result;
}

VCL_CLASS_EX(TForm, TCustomForm, &DefaultFactory<TForm>, {
  Published<TForm>(Rec)
      .Prop("ActiveControl", &TForm::GetActiveControl, &TForm::SetActiveControl)
      .Prop("AutoScroll", &TForm::GetAutoScroll, &TForm::SetAutoScroll).Default(true)
      .Prop("DockSite", &TForm::GetDockSite, &TForm::SetDockSite).Default(false)
      .Prop("HorzScrollBar", &TForm::HorzScrollBar, &TForm::SetHorzScrollBar)
      .Prop("Menu", &TForm::GetMenu, &TForm::SetMenu)
      .Prop("UseDockManager", &TForm::GetUseDockManager, &TForm::SetUseDockManager).Default(false)
      .Prop("VertScrollBar", &TForm::VertScrollBar, &TForm::SetVertScrollBar)
      .Prop("OnDockDrop", &TForm::OnDockDrop)
      .Prop("OnDockOver", &TForm::OnDockOver)
      .Prop("OnEndDock", &TForm::OnEndDock)
      .Prop("OnGetSiteInfo", &TForm::OnGetSiteInfo)
      .Prop("OnStartDock", &TForm::OnStartDock)
      .Prop("OnUnDock", &TForm::OnUnDock)
      .Prop("BorderIcons", &TForm::GetBorderIcons, &TForm::SetBorderIcons).Type(TBorderIconsTypeInfo())
          .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize})
      .Prop("BorderStyle", &TForm::GetBorderStyle, &TForm::SetBorderStyle).Default(bsSizeable)
      .Prop("ClientHeight", &TForm::GetClientHeight, &TForm::SetClientHeight).Stored(false)
      .Prop("ClientWidth", &TForm::GetClientWidth, &TForm::SetClientWidth).Stored(false)
      .Prop("FormStyle", &TForm::GetFormStyle, &TForm::SetFormStyle).Default(fsNormal)
      .Prop("AlphaBlend", &TForm::GetAlphaBlend, &TForm::SetAlphaBlend).Default(false)
      .Prop("AlphaBlendValue", &TForm::GetAlphaBlendValue, &TForm::SetAlphaBlendValue).Default(255)
      .Prop("KeyPreview", &TForm::GetKeyPreview, &TForm::SetKeyPreview).Default(false)
      .Prop("OldCreateOrder", &TForm::OldCreateOrder).Default(false)
      .Prop("PixelsPerInch", &TForm::PixelsPerInch)
      .Prop("Position", &TForm::GetPosition, &TForm::SetPosition).Default(poDesigned)
      .Prop("PrintScale", &TForm::PrintScale).Default(poProportional)
      .Prop("Scaled", &TForm::Scaled).Default(true)
      .Prop("TextHeight", &TForm::TextHeight)
      .Prop("WindowState", &TForm::GetWindowState, &TForm::SetWindowState).Default(wsNormal)
      .Prop("OnActivate", &TForm::OnActivate)
      .Prop("OnClose", &TForm::OnClose)
      .Prop("OnCloseQuery", &TForm::OnCloseQuery).Type(CloseQueryEventType())
      .Prop("OnCreate", &TForm::OnCreate)
      .Prop("OnDeactivate", &TForm::OnDeactivate)
      .Prop("OnDestroy", &TForm::OnDestroy)
      .Prop("OnHide", &TForm::OnHide)
      .Prop("OnPaint", &TForm::OnPaint)
      .Prop("OnShow", &TForm::OnShow);
})

// ---------------------------------------------------------------------------
// TScreen
// ---------------------------------------------------------------------------
VCL_CLASS(TMonitor, TObject)
TRect TMonitor::BoundsRect() const { return TRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); }
TRect TMonitor::WorkareaRect() const { return GetWorkArea(); }

VCL_CLASS_EX(TScreen, TComponent, nullptr, (void)0)

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  FMonitor = std::make_unique<TMonitor>();
  FHintFont = std::make_unique<TFont>();
  FHintFont->SetColor(clInfoText);
  FIconFont = std::make_unique<TFont>();
  FMenuFont = std::make_unique<TFont>();
}

TScreen::~TScreen() = default;

void TScreen::AddForm(TCustomForm* Form) {
  // Called from TCustomForm's constructor, before the form is a TForm: Forms()
  // therefore sorts the forms out when asked.
  FCustomForms.push_back(Form);
}

// Drops the screen's pointers to the form. The form's controls must still exist, because
// ContainsControl looks at them. A repeated call is harmless to the lists: there is just nothing
// left to erase.
void TScreen::RemoveForm(TCustomForm* Form) {
  FCustomForms.erase(std::remove(FCustomForms.begin(), FCustomForms.end(), Form), FCustomForms.end());
  FSaveFocusedList.erase(std::remove(FSaveFocusedList.begin(), FSaveFocusedList.end(), Form), FSaveFocusedList.end());
  if (FActiveForm && static_cast<TCustomForm*>(FActiveForm) == Form) FActiveForm = nullptr;
  if (FActiveCustomForm == Form) FActiveCustomForm = nullptr;
  if (FFocusedForm == Form) FFocusedForm = nullptr;
  if (FActiveControl && Form->ContainsControl(FActiveControl)) FActiveControl = nullptr;
}

Integer TScreen::FormCount() const {
  Integer N = 0;
  // Uses the same test as Forms, so the valid indexes there run from 0 to this count minus one.
  for (TCustomForm* F : FCustomForms)
    if (dynamic_cast<TForm*>(F)) ++N;
  return N;
}

TForm* TScreen::Forms(Integer Index) const {
  // Index counts down over the TForm entries and skips other custom forms. With a TForm, a plain
  // custom form and another TForm in the list, index 1 gives the last. A negative or too large
  // index ends at the exception.
  if (Index >= 0)
    for (TCustomForm* C : FCustomForms)
      if (auto* F = dynamic_cast<TForm*>(C))
        if (Index-- == 0) return F;
  throw EListError(Format("List index out of bounds (%d)", {Index}));
}

TCustomForm* TScreen::CustomForms(Integer Index) const {
  if (Index < 0 || Index >= CustomFormCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FCustomForms[size_t(Index)];
}

TMonitor* TScreen::Monitors(Integer Index) const {
  // A single monitor is kept, so 0 is the sole valid index.
  if (Index != 0) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FMonitor.get();
}

void TScreen::SetCursor(TCursor V) {
  // The field keeps crDefault as it was given; the arrow merely stands in for it when the cursor
  // is shown.
  FCursor = V;
  ::vcl::SetCursor(GetCursors(V == crDefault ? crArrow : V));
}

HCURSOR TScreen::GetCursors(Integer Index) const {
  // Registered cursors are looked up first, so an entry can also replace a built-in one.
  auto It = FCursors.find(Index);
  if (It != FCursors.end()) return It->second;
  // Built-in cursors have stock handles; unknown ones fall back to the arrow.
  if (Index <= 0 && Index >= crSizeAll) return HCURSOR(0x7F00 - Index);
  return HCURSOR(0x7F00 - crArrow);
}

void TScreen::SetCursors(Integer Index, HCURSOR Handle) {
  // A null handle removes the entry, and GetCursors falls back to the built-in cursor for that
  // index.
  if (Handle)
    FCursors[Index] = Handle;
  else
    FCursors.erase(Index);
}

const std::vector<String>& TScreen::Fonts() {
  // Read on first use and then kept, so fonts installed later do not appear in a list already
  // filled.
  if (FFonts.empty()) FFonts = InstalledFontFamilies();
  return FFonts;
}

// ---------------------------------------------------------------------------
// TApplication
// ---------------------------------------------------------------------------
namespace {

// Timer numbers on the application window, by which WndProc tells the two apart.
constexpr UINT_PTR HintShowTimer = 1, HintHideTimer = 2;

void AppHandleException(TObject* Sender) {
  if (Application) Application->HandleException(Sender);
}

void AppHintMouseMessage(TControl* Control, TMessage& Message) {
  if (Application) Application->HintMouseMessage(Control, Message);
}

void AppControlDestroyed(TControl* Control) {
  // Controls may still be destroyed when there is no application any more.
  if (!Application) return;
  // The hint window is a control too, and its own end calls for no hint to be cancelled.
  if (Application->HintWindow() && Control == Application->HintWindow()) return;
  Application->CancelHintFor(Control);
}

// Wakes a main thread that sleeps in WaitMessage, so its loop gets round to CheckSynchronize.
void AppWakeMainThread(TObject*) { WakeQueue(MainThreadID); }

}  // namespace

VCL_CLASS_EX(TApplication, TComponent, nullptr, (void)0)

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  TWndClass C;
  C.lpfnWndProc = &TApplication::WndProc;
  C.lpszClassName = "TApplication";
  RegisterClass(C);
  // A window of no size. It owns the top-level forms, as CreateParams sets up, and receives the
  // hint timers and unhandled actions.
  FHandle = CreateWindowEx(WS_EX_TOOLWINDOW, "TApplication", Title, WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS |
                           WS_SYSMENU | WS_MINIMIZEBOX, GetSystemMetrics(SM_CXSCREEN) / 2,
                           GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, 0);
  HintWindowClass = THintWindow::StaticClass();
  // The control code reaches the application through these function pointers.
  auto& H = ControlHooks();
  H.HandleException = &AppHandleException;
  H.HintMouseMessage = &AppHintMouseMessage;
  H.ControlDestroyed = &AppControlDestroyed;
  SetWakeMainThread(TNotifyEvent(&AppWakeMainThread));
}

TApplication::~TApplication() {
  // The hooks go first, since deleting the hint window would otherwise call back into an
  // application being torn down.
  auto& H = ControlHooks();
  H.HandleException = nullptr;
  H.HintMouseMessage = nullptr;
  H.ControlDestroyed = nullptr;
  delete FHintWindow;
  if (FHandle) DestroyWindow(FHandle);
}

String TApplication::ExeName() const {
  char Buf[4096];
  // The call adds no terminating zero, so the length comes from N. A failure gives an empty name.
  ssize_t N = ::readlink("/proc/self/exe", Buf, sizeof(Buf) - 1);
  return N > 0 ? String(Buf, size_t(N)) : String();
}

LRESULT TApplication::WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Messages sent while the constructor creates the window arrive before Application is assigned,
  // and get the default handling.
  if (Application && Application->FHandle == Wnd) {
    TMessage M;
    M.Msg = Msg;
    M.WParam = WParam;
    M.LParam = LParam;
    // Runs over a copy, so a hook may add or remove hooks while it is called. The first one to
    // return true ends the handling.
    for (auto& [Id, Hook] : std::vector<std::pair<const void*, TWindowHook>>(Application->FWindowHooks))
      if (Hook(M)) return M.Result;
    if (Msg == CM_ACTIONEXECUTE || Msg == CM_ACTIONUPDATE) {
      // Actions nobody else handled go to the active form as targets.
      TCustomForm* F = Screen ? Screen->ActiveCustomForm() : nullptr;
      // The active form is asked first, then the main form if it is another one. A result of 1
      // means the action was taken.
      if (F && F->Perform(Msg, WParam, LParam) == 1) return 1;
      TForm* Main = Application->MainForm();
      if (Main && static_cast<TCustomForm*>(Main) != F && Main->Perform(Msg, WParam, LParam) == 1) return 1;
      return 0;
    }
    if (Msg == WM_TIMER) {
      if (WParam == HintShowTimer) {
        // Timers repeat until killed, while a hint is to be shown once per wait.
        Application->StopHintTimer();
        TPoint P;
        GetCursorPos(P);
        Application->ActivateHint(P);
        return 0;
      }
      if (WParam == HintHideTimer) {
        Application->CancelHint();
        return 0;
      }
    }
  }
  return DefWindowProc(Wnd, Msg, WParam, LParam);
}

void TApplication::HookMainWindow(const TWindowHook& Hook, const void* Id) { FWindowHooks.emplace_back(Id, Hook); }

void TApplication::UnhookMainWindow(const void* Id) {
  // Removes all hooks registered under this Id.
  FWindowHooks.erase(std::remove_if(FWindowHooks.begin(), FWindowHooks.end(),
                                    [&](const auto& P) { return P.first == Id; }),
                     FWindowHooks.end());
}

// Creates an instance owned by the application. The first TForm made this way becomes the main
// form, whose closing ends the program.
void TApplication::CreateForm(TClass InstanceClass, void* Reference) {
  TObject* O = InstanceClass->Create(this);
  auto* C = dynamic_cast<TComponent*>(O);
  if (!C) {
    delete O;
    throw EInvalidCast(Format("%s is not a component class", {InstanceClass->Name}));
  }
  // Filled in after Create has returned, so code run during construction does not find the new
  // object through this variable.
  if (Reference) *static_cast<TComponent**>(Reference) = C;
  if (!FMainForm) {
    if (auto* F = dynamic_cast<TForm*>(C)) {
      // The window is made before the form is recorded, so a failure here leaves no main form set.
      F->HandleNeeded();
      FMainForm = F;
    }
  }
}

void TApplication::Run() {
  // Without a main form there is nothing to show or to close, so the program does not enter the
  // loop.
  if (!FMainForm) return;
  FMainForm->SetVisible(true);
  while (!FTerminated) {
    try {
      HandleMessage();
    } catch (...) {
      // An exception costs just the message being handled; the loop goes on.
      HandleException(this);
    }
  }
}

void TApplication::Terminate() {
  // The flag ends the loops, and the quit message wakes one that is waiting.
  FTerminated = true;
  PostQuitMessage(0);
}

// Offers a key to the control concerned as a CN_ notification before normal dispatch. A true
// result means it was used up, and ProcessMessage then skips translation and dispatch.
bool TApplication::IsKeyMsg(TMsg& Msg) {
  if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
  HWND Wnd = GetCapture();
  if (!Wnd) {
    // Climbs from the target window to the nearest one that belongs to a control. If there is
    // none, the original target is asked.
    Wnd = Msg.hwnd;
    while (Wnd && !FindControl(Wnd)) Wnd = GetParent(Wnd);
    if (!Wnd) Wnd = Msg.hwnd;
  } else if (!FindControl(Wnd)) {
    // A capture window of the framework's own (a drag in progress) sees the
    // keys first; unhandled ones go on as usual.
    return SendMessage(Wnd, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
  }
  return SendMessage(Wnd, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

bool TApplication::IsHintMsg(TMsg& Msg) {
  // The message puts the hint away but is not consumed: the false result lets it go on to its
  // target.
  if (FHintWindow && FHintActive && FHintWindow->IsHintMsg(Msg)) CancelHint();
  return false;
}

bool TApplication::ExecuteAction(TBasicAction* Action) {
  bool Handled = false;
  if (OnActionExecute) OnActionExecute(Action, Handled);
  return Handled;
}

bool TApplication::UpdateAction(TBasicAction* Action) {
  bool Handled = false;
  if (OnActionUpdate) OnActionUpdate(Action, Handled);
  return Handled;
}

bool TApplication::IsShortCut(TWMKey& Message) {
  bool Handled = false;
  if (OnShortCut) OnShortCut(Message, Handled);
  return Handled;
}

bool TApplication::ProcessMessage(TMsg& Msg) {
  // False means the queue was empty. HandleMessage takes that as the sign to go idle.
  if (!PeekMessage(Msg, 0, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    FTerminated = true;
    // The quit message counts as processed but is not dispatched; the loops see FTerminated
    // instead.
    return true;
  }
  bool Handled = false;
  if (OnMessage) OnMessage(Msg, Handled);
  if (Msg.message == WM_MOUSEMOVE || Msg.message == WM_NCMOUSEMOVE) DoMouseIdle();
  // OnMessage has the first say, then the hint window, then the key route. What none of them takes
  // is translated and dispatched.
  if (!Handled && !IsHintMsg(Msg) && !IsKeyMsg(Msg)) {
    TranslateMessage(Msg);
    DispatchMessage(Msg);
  }
  return true;
}

void TApplication::ProcessMessages() {
  TMsg Msg;
  for (;;) {
    // Runs calls that other threads have queued for the main thread, before each message.
    if (GetCurrentThreadId() == MainThreadID) CheckSynchronize();
    if (!ProcessMessage(Msg)) break;
  }
  DoMouseIdle();
}

void TApplication::HandleMessage() {
  TMsg Msg;
  // Idle runs once the queue is empty, and may sleep there until something arrives.
  if (!ProcessMessage(Msg)) Idle(Msg);
}

bool TApplication::RunLoopUntil(const std::function<bool()>& Done) {
  while (!Done()) {
    // One last test after termination; the result is false if the condition is still not met.
    if (FTerminated) return Done();
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  }
  return true;
}

// Does the work that waits for an empty queue: mouse tracking, hint text, OnIdle, action updates
// and queued calls. Then it sleeps, unless something asked for another round.
void TApplication::Idle(const TMsg&) {
  TControl* Control = DoMouseIdle();
  if (FShowHint && !FMouseControl) CancelHint();
  // The long part of the hint under the mouse, or an empty text when there is no control.
  SetHint(Control ? GetLongHint(Control->GetHint()) : String());
  bool Done = true;
  try {
    // A handler that sets Done to false puts off the action updates and the sleep, and is called
    // again soon.
    if (OnIdle) OnIdle(this, Done);
    if (Done) DoActionIdle();
  } catch (...) {
    HandleException(this);
  }
  // A queued call that has just run may have left more to do, so the loop goes round again before
  // sleeping.
  if (GetCurrentThreadId() == MainThreadID && CheckSynchronize()) Done = false;
  if (Done && !FTerminated) {
    StartPendingThreads();
    WaitMessage();
  }
}

void TApplication::DoActionIdle() {
  if (!Screen) return;
  // Works on a copy, because an update handler may activate a form, which reorders the screen's
  // list.
  for (TCustomForm* F : std::vector<TCustomForm*>(Screen->FCustomForms))
    if (F->FVisible) F->UpdateActions();
}

TControl* TApplication::DoMouseIdle() {
  TPoint P;
  GetCursorPos(P);
  TControl* Result = FindDragTarget(P, true);
  // Controls in design state get no mouse enter or leave messages.
  if (Result && Result->ComponentState().Contains(csDesigning)) Result = nullptr;
  TControl* Capture = GetCaptureControl();
  if (FMouseControl != Result) {
    // While a control holds the capture, it alone is told about the mouse leaving or entering.
    if ((FMouseControl && !Capture) || (Capture && FMouseControl == Capture)) FMouseControl->Perform(CM_MOUSELEAVE);
    FMouseControl = Result;
    if ((FMouseControl && !Capture) || (Capture && FMouseControl == Capture)) FMouseControl->Perform(CM_MOUSEENTER);
  }
  return Result;
}

void TApplication::HandleException(TObject* Sender) {
  // Picks up the exception being handled, so this must be called from within a catch block.
  // Elsewhere it finds none and returns.
  std::exception_ptr P = std::current_exception();
  if (!P) return;
  try {
    // Thrown again to sort it by type. EAbort is caught first and dropped without a message.
    std::rethrow_exception(P);
  } catch (EAbort&) {
  } catch (Exception& E) {
    if (OnException)
      OnException(Sender, &E);
    else
      ShowException(&E);
  } catch (std::exception& E) {
    // Standard exceptions are wrapped, so OnException and ShowException deal with one type.
    Exception Wrapped(E.what());
    if (OnException)
      OnException(Sender, &Wrapped);
    else
      ShowException(&Wrapped);
  }
}

void TApplication::ShowException(Exception* E) {
  String Msg = E->Message();
  // Adds a full stop after characters that sort above it, such as letters and digits: "Disk full"
  // becomes "Disk full." while a text ending in "!" stays as it is.
  if (!Msg.empty() && Msg.back() > '.') Msg += '.';
  MessageBox(Msg, Title.empty() ? String("Error") : Title, MB_OK | MB_ICONSTOP);
}

Integer TApplication::MessageBox(const String& Text, const String& Caption, UINT Flags) {
  // An installed hook replaces the whole box, its return value included.
  if (FMessageBoxHook) return FMessageBoxHook(Text, Caption, Flags);
  std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
  // The low four bits hold the choice of buttons. With no one to ask, the answer is the one that
  // does not go ahead: cancel, abort or no. A plain OK box gives OK.
  switch (Flags & 0x0F) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
  }
}

void TApplication::BringToFront() {
  if (FMainForm && FMainForm->HandleAllocated()) BringWindowToTop(FMainForm->Handle());
}

void TApplication::ModalStarted() {
  ++FModalLevel;
  // Modal forms can nest. The begin event fires for the outermost one, and OnModalEnd when the
  // level is back at 0.
  if (FModalLevel == 1 && OnModalBegin) OnModalBegin(this);
}

void TApplication::ModalFinished() {
  --FModalLevel;
  if (FModalLevel == 0 && OnModalEnd) OnModalEnd(this);
}

// Hints -------------------------------------------------------------------------
void TApplication::SetShowHint(bool V) {
  if (FShowHint == V) return;
  FShowHint = V;
  if (!V) {
    CancelHint();
    // ActivateHint makes a new window when hints are switched on again.
    delete FHintWindow;
    FHintWindow = nullptr;
  }
}

void TApplication::SetHint(const String& V) {
  // Idle calls this over and over, so an unchanged text must not raise the event again.
  if (FHint == V) return;
  FHint = V;
  if (OnHint) {
    OnHint(this);
    return;
  }
  // Nobody handles the hint directly: offer it as an action to the active
  // form's controls (a status bar with AutoHint shows it).
  std::unique_ptr<THintAction> A(new THintAction(this));
  A->SetHint(V);
  A->Execute();
}

void TApplication::StartHintTimer(Integer Pause, Integer Kind) {
  StopHintTimer();
  // A pause of zero or less becomes one millisecond.
  SetTimer(FHandle, UINT_PTR(Kind), UINT(std::max(Pause, 1)));
}

void TApplication::StopHintTimer() {
  // Stops a hint that is still waiting to appear. The timer that takes a shown hint away belongs
  // to HideHint.
  KillTimer(FHandle, HintShowTimer);
}

// Decides from a mouse message whether to start, keep or drop a hint. The control is looked up
// from the mouse position, and the search climbs to the nearest parent that shows hints.
void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
  if (!FShowHint) return;
  TPoint P = Control->ClientToScreen(LParamToPoint(Message.LParam));
  TControl* C = FindDragTarget(P, true);
  while (C && !C->GetShowHint()) C = C->Parent();
  if (C && C->ComponentState().Contains(csDesigning)) C = nullptr;
  if (!C || C->GetHint().empty()) {
    CancelHint();
    return;
  }
  // While the mouse stays on the same control and inside the stored rectangle, the hint is left as
  // it is.
  if (C != FHintControl || !FHintCursorRect.Contains(P)) {
    // With a hint already on screen the next one comes after the shorter pause, so moving along a
    // row of buttons shows theirs quickly.
    Integer Pause = FHintActive ? HintShortPause : HintPause;
    if (FHintActive) HideHint();
    FHintControl = C;
    StartHintTimer(Pause, HintShowTimer);
  }
}

// Runs when the show timer fires. It fills Info with defaults, lets the control and then
// OnShowHint change or refuse them, and shows the window with what remains.
void TApplication::ActivateHint(const TPoint& CursorPos) {
  if (!FHintControl) return;
  TControl* C = FHintControl;
  THintInfo Info;
  Info.HintControl = C;
  Info.HintWindowClass = HintWindowClass;
  Info.HintPos = TPoint(CursorPos.X, CursorPos.Y + 20);
  Info.HintMaxWidth = Screen ? Screen->Width() : 1024;
  Info.HintColor = HintColor;
  Info.CursorRect = C->GetClientRect();
  Info.CursorPos = C->ScreenToClient(CursorPos);
  Info.HintStr = GetShortHint(C->GetHint());
  Info.HideTimeout = HintHidePause;
  // A result other than zero means the control refuses the hint.
  bool CanShow = C->Perform(CM_HINTSHOW, 0, LPARAM(&Info)) == 0;
  if (CanShow && OnShowHint) OnShowHint(Info.HintStr, CanShow, Info);
  FHintActive = CanShow && !Info.HintStr.empty();
  TPoint TL = C->ClientToScreen(Info.CursorRect.TopLeft());
  // Stored even when the hint is refused, so moves inside this rectangle do not start the timer
  // again.
  FHintCursorRect = Bounds(TL.X, TL.Y, Info.CursorRect.Width(), Info.CursorRect.Height());
  if (!FHintActive) return;
  // The window is kept from one hint to the next and replaced only when another class is asked
  // for.
  if (!FHintWindow || (Info.HintWindowClass && FHintWindow->ClassType() != Info.HintWindowClass)) {
    delete FHintWindow;
    TClass Cls = Info.HintWindowClass ? Info.HintWindowClass : THintWindow::StaticClass();
    FHintWindow = dynamic_cast<THintWindow*>(Cls->Create(nullptr));
    // A class that does not produce a hint window is replaced by the standard one.
    if (!FHintWindow) FHintWindow = new THintWindow(nullptr);
  }
  FHintWindow->SetColor(Info.HintColor);
  TRect R = FHintWindow->CalcHintRect(Info.HintMaxWidth, Info.HintStr, Info.HintData);
  OffsetRect(R, Info.HintPos.X, Info.HintPos.Y);
  FHintWindow->ActivateHintData(R, Info.HintStr, Info.HintData);
  // Without a positive timeout the hint stays until something cancels it.
  if (Info.HideTimeout > 0) SetTimer(FHandle, HintHideTimer, UINT(Info.HideTimeout));
}

void TApplication::HideHint() {
  // Gives up the window handle but keeps the object, which the next hint uses again.
  if (FHintWindow && FHintWindow->HandleAllocated()) FHintWindow->ReleaseHandle();
  FHintActive = false;
  KillTimer(FHandle, HintHideTimer);
}

// Drops both a hint still waiting and one on screen. HintMouseMessage then starts afresh with the
// next control.
void TApplication::CancelHint() {
  FHintControl = nullptr;
  StopHintTimer();
  HideHint();
}

void TApplication::CancelHintFor(TControl* Control) {
  // Both fields are plain pointers. This runs when a control is destroyed, so that neither goes on
  // naming it.
  if (FMouseControl == Control) FMouseControl = nullptr;
  if (FHintControl == Control) CancelHint();
}

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
TScreen* Screen = new TScreen(nullptr);
// Initialised in order of definition, so Screen exists by now. Application stays null until the
// constructor has returned, which the null tests in the hooks and in WndProc allow for.
TApplication* Application = new TApplication(nullptr);

}  // namespace vcl
