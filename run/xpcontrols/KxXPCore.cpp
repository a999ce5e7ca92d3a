/*
 * Gives the themed controls their common behaviour: framework messages become hook calls, and the
 * hooks keep the draw state and ask for repaints. WndProc lets the framework handle a message
 * first and then runs the matching hook, guarding against a control freed by an event handler. A
 * style object takes its theme from a shared style manager or from its own setting. Manager and
 * controls know each other by plain pointers and rely on free notices to drop them. A gradient
 * object keeps a bitmap of its bands, sized to its parent control.
 */
#include "KxXPCore.h"

#include <algorithm>

#include "KxXPCoreUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TKxXPBoundLine, blLeft, blTop, blRight, blBottom)
VCL_SET(TKxXPBoundLines, TKxXPBoundLine)
VCL_ENUM(TKxXPControlStyleItem, csRedrawCaptionChanged, csRedrawBorderChanged, csRedrawEnabledChanged,
         csRedrawFocusedChanged, csRedrawMouseDown, csRedrawMouseEnter, csRedrawMouseLeave, csRedrawMouseMove,
         csRedrawMouseUp, csRedrawParentColorChanged, csRedrawParentFontChanged, csRedrawPosChanged,
         csRedrawResized)
VCL_ENUM(TKxXPDrawStateItem, dsDefault, dsHighlight, dsClicked, dsFocused)
VCL_ENUM(TKxXPGlyphLayout, glBottom, glCenter, glTop)
VCL_ENUM(TKxXPTheme, WindowsXP, OfficeXP)
VCL_ENUM(TKxXPGradientStyle, gsLeft, gsTop, gsRight, gsBottom)

VCL_CLASS_EX(TKxXPCustomComponent, TKxComponent, nullptr, {})
VCL_CLASS_EX(TKxXPWinControl, TKxExWinControl, nullptr,
             { Published<TKxXPWinControl>(Rec).Redeclare("Color").Default(Int64(clWindow)); })
VCL_CLASS_EX(TKxXPCustomControl, TKxExCustomControl, nullptr, {
  PublishExWinControl<TKxXPCustomControl>(Rec);
  // The constructor paints double-buffered.
  Published<TKxXPCustomControl>(Rec).Redeclare("DoubleBuffered").Default(true);
})
VCL_CLASS_EX(TKxXPUnlimitedControl, TKxXPCustomControl, nullptr, {})

// ---------------------------------------------------------------------------
// TKxXPCustomControl
// ---------------------------------------------------------------------------
TKxXPCustomControl::TKxXPCustomControl(TComponent* AOwner) : TKxExCustomControl(AOwner) {
  // csOpaque promises that the control fills its whole area itself, so a derived Paint has to
  // cover every pixel. csCaptureMouse keeps the mouse with the control during a press, so the
  // button-up arrives here even when the cursor has left.
  ControlStyle = ControlStyle + TControlStyle{csOpaque, csReplicatable, csCaptureMouse, csClickEvents, csDoubleClicks};
  SetDoubleBuffered(true);
}

// The lock is a flag and not a count: after two calls, a single EndUpdate opens it again.
void TKxXPCustomControl::BeginUpdate() { UpdateLocked = true; }

void TKxXPCustomControl::EndUpdate() {
  UpdateLocked = false;
  // Redraws once, whether or not anything changed, because requests made during the lock were
  // dropped and not remembered.
  InternalRedraw();
}

void TKxXPCustomControl::InternalRedraw() {
  if (!UpdateLocked) Invalidate();
}

void TKxXPCustomControl::LockedInvalidate() {
  if (!UpdateLocked) Invalidate();
}

TColor TKxXPCustomControl::ParentColorValue() const {
  // A control without a parent falls back to the standard button face colour.
  if (TWinControl* P = Parent()) return P->GetColor();
  return clBtnFace;
}

namespace {
// Posted by an XP control to itself when it gains or loses the focus: once
// the form's active control has settled, every XP control of the form runs
// its focus hook (the framework tells only the form of a focus change).
constexpr UINT WM_XPFOCUSSETTLED = WM_APP + 0x3A1;

// Walks the tree depth first and lists a control before its children. The root itself is not
// added, and plain windowed controls are searched too, so XP controls inside panels are found.
void CollectXPControls(TWinControl* Parent, std::vector<TKxXPCustomControl*>& List) {
  for (Integer I = 0; I < Parent->ControlCount(); ++I) {
    TControl* C = Parent->Controls(I);
    if (auto* X = dynamic_cast<TKxXPCustomControl*>(C)) List.push_back(X);
    if (auto* W = dynamic_cast<TWinControl*>(C)) CollectXPControls(W, List);
  }
}

// Has to list the same messages as the switch at the end of WndProc: a message missing here never
// reaches its hook.
bool HasHook(UINT Msg) {
  switch (Msg) {
    case CM_BORDERCHANGED: case CM_ENABLEDCHANGED: case CM_FOCUSCHANGED: case CM_MOUSEENTER:
    case CM_MOUSELEAVE: case CM_PARENTCOLORCHANGED: case CM_PARENTFONTCHANGED: case CM_TEXTCHANGED:
    case WM_MOUSEMOVE: case WM_SIZE: case WM_WINDOWPOSCHANGED:
      return true;
    default: return false;
  }
}
}  // namespace

void TKxXPCustomControl::NotifyFocusChanged(TWinControl* Root) {
  if (!Root) return;
  // The list is complete before the first hook runs, so the tree is not being walked while hooks
  // change focus or state.
  std::vector<TKxXPCustomControl*> List;
  CollectXPControls(Root, List);
  for (TKxXPCustomControl* C : List) C->HookFocusedChanged();
}

void TKxXPCustomControl::WndProc(TMessage& Message) {
  if (Message.Msg == WM_XPFOCUSSETTLED) {
    NotifyFocusChanged(GetParentForm(this));
    return;
  }
  if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) {
    TComponentWatch Watch(this);
    TKxExCustomControl::WndProc(Message);
    // Posted and not called directly, so that it runs after the focus change has finished. The
    // handle is checked because the window may be gone once the framework has handled the message.
    if (!Watch.Gone() && HandleAllocated()) PostMessage(WindowHandle(), WM_XPFOCUSSETTLED, 0, 0);
    return;
  }
  if (Message.Msg == WM_CANCELMODE || Message.Msg == WM_CAPTURECHANGED) {
    TComponentWatch Watch(this);
    TKxExCustomControl::WndProc(Message);
    // WM_CAPTURECHANGED names the window that takes the mouse; none (0)
    // is the control's own release on button up.
    const bool Lost = Message.Msg == WM_CANCELMODE ||
                      (Message.LParam != 0 && HWND(Message.LParam) != WindowHandle());
    // Letting go of the mouse on a normal button-up gives LParam 0 and is no loss, so the regular
    // MouseUp path can still finish the click.
    if (!Watch.Gone() && Lost) CancelPress();
    return;
  }
  if (Message.Msg == CM_DIALOGCHAR && !Designing()) {
    // A matching accelerator ends here with Result set; any other character goes on to the
    // framework, so that other controls can be tried.
    if (DialogChar(Message)) return;
    TKxExCustomControl::WndProc(Message);
    return;
  }
  if (!HasHook(Message.Msg)) {
    TKxExCustomControl::WndProc(Message);
    return;
  }
  // A handler of the framework (OnResize, OnMouseEnter) may free the control.
  TComponentWatch Watch(this);
  // The framework goes first, so each hook sees the new size, text or enabled state and not the
  // old one.
  TKxExCustomControl::WndProc(Message);
  if (Watch.Gone()) return;
  switch (Message.Msg) {
    case CM_BORDERCHANGED: HookBorderChanged(); break;
    case CM_ENABLEDCHANGED: HookEnabledChanged(); break;
    case CM_FOCUSCHANGED: HookFocusedChanged(); break;
    case CM_MOUSEENTER: HookMouseEnter(); break;
    case CM_MOUSELEAVE: HookMouseLeave(); break;
    case CM_PARENTCOLORCHANGED: HookParentColorChanged(); break;
    case CM_PARENTFONTCHANGED: HookParentFontChanged(); break;
    case CM_TEXTCHANGED: HookTextChanged(); break;
    // Coordinates are signed 16-bit values and turn negative when a captured mouse moves left of
    // or above the control: a low word of 0xFFFB must be read as -5, not 65531.
    case WM_MOUSEMOVE: HookMouseMove(SmallInt(Message.LParamLo()), SmallInt(Message.LParamHi())); break;
    case WM_SIZE: HookResized(); break;
    case WM_WINDOWPOSCHANGED: HookPosChanged(); break;
    default: break;
  }
}

bool TKxXPCustomControl::DialogChar(TMessage& Message) {
  // The letter alone is enough only when the control has the focus; otherwise Alt must be down, so
  // that typing in another control does not trigger a click.
  if (IsAccel(Word(Message.WParam), GetText()) && CanFocus() && (Focused() || GetKeyState(VK_MENU) < 0)) {
    // Click may free the control, so only the message is touched after it.
    Click();
    Message.Result = 1;
    return true;
  }
  return false;
}

void TKxXPCustomControl::Click() {
  // The form gets the modal result before the click event runs, so a handler can still replace it.
  // A ModalResult of 0 is written too.
  if (TCustomForm* F = GetParentForm(this)) F->SetModalResult(ModalResult);
  TKxExCustomControl::Click();
}

void TKxXPCustomControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);
  TKxExCustomControl::MouseDown(Button, Shift, X, Y);
  // The base call runs the user's handler, which may free the control. Only the left button starts
  // a press.
  if (Watch.Gone() || Button != mbLeft) return;
  // Marks a press made by the mouse. A press by Space calls HookMouseDown without it, which keeps
  // the two kinds apart.
  LeftButtonDown = true;
  HookMouseDown();
}

void TKxXPCustomControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);
  TKxExCustomControl::MouseUp(Button, Shift, X, Y);
  // A press that CancelPress has already ended has cleared the flag, so a late button-up does
  // nothing more.
  if (Watch.Gone() || !LeftButtonDown) return;
  LeftButtonDown = false;
  HookMouseUp();
}

void TKxXPCustomControl::CancelPress() {
  // A press that lost the mouse ends without a click.
  ControlState = ControlState - TControlState{csLButtonDown, csClicked};
  // Only a mouse press is undone from here on. The flag is cleared before the capture is released,
  // so a nested call made by that release stops at this check.
  if (!LeftButtonDown) return;
  LeftButtonDown = false;
  if (GetMouseCapture()) SetMouseCapture(false);
  DrawState.Exclude(dsClicked);
  InternalRedraw();
}

void TKxXPCustomControl::MouseEnter(TControl* AControl) {
  FMouseInside = true;
  // HookMouseEnter raises the event itself once the draw state is up to date; without muting it
  // here, the handler could run twice for one entry. MouseLeave does the same for its event.
  detail::TMutedEvent Mute(OnMouseEnter);
  BaseWndProc(CM_MOUSEENTER, 0, AControl);
}

void TKxXPCustomControl::MouseLeave(TControl* AControl) {
  FMouseInside = false;
  detail::TMutedEvent Mute(OnMouseLeave);
  BaseWndProc(CM_MOUSELEAVE, 0, AControl);
}

// The plain hooks only pass their own csRedraw item to RedrawOn; a derived control overrides a
// hook when a change needs more than a repaint.
void TKxXPCustomControl::HookBorderChanged() { RedrawOn(csRedrawBorderChanged); }
void TKxXPCustomControl::HookEnabledChanged() { RedrawOn(csRedrawEnabledChanged); }

void TKxXPCustomControl::HookFocusedChanged() {
  if (Focused())
    DrawState.Include(dsFocused);
  else
    DrawState = DrawState - TKxXPDrawState{dsFocused, dsClicked};
  TCustomForm* F = GetParentForm(this);
  // True when any XP control is the form's active control, this one included. Default buttons use
  // it to give up their default look and the Enter key.
  SiblingActive = F && dynamic_cast<TKxXPCustomControl*>(F->GetActiveControl()) != nullptr;
  RedrawOn(csRedrawFocusedChanged);
}

void TKxXPCustomControl::HookMouseDown() {
  // The focus is taken before dsClicked is set, because a focus hook that finds the control
  // unfocused would clear that item again.
  if (!Focused() && CanFocus()) SetFocus();
  DrawState.Include(dsClicked);
  RedrawOn(csRedrawMouseDown);
}

void TKxXPCustomControl::HookMouseEnter() {
  // No hot look at design time, but the event is still raised.
  if (!Designing()) {
    DrawState.Include(dsHighlight);
    RedrawOn(csRedrawMouseEnter);
  }
  if (OnMouseEnter) OnMouseEnter(this);
}

void TKxXPCustomControl::HookMouseLeave() {
  if (!Designing()) {
    // dsClicked stays, so a button held and left is still pressed and shows its pressed face again
    // when the mouse returns.
    DrawState.Exclude(dsHighlight);
    RedrawOn(csRedrawMouseLeave);
  }
  if (OnMouseLeave) OnMouseLeave(this);
}

void TKxXPCustomControl::HookMouseMove(Integer X, Integer Y) {
  // The position is not used here; it is passed for derived controls that override the hook.
  if (!Designing()) RedrawOn(csRedrawMouseMove);
}

void TKxXPCustomControl::HookMouseUp() {
  DrawState.Exclude(dsClicked);
  RedrawOn(csRedrawMouseUp);
  TPoint P;
  if (!GetCursorPos(P)) return;
  // While this control held the mouse, the one now under the cursor was not told of the entry, so
  // its enter hook is run directly. Otherwise it would stay cold until the mouse moved.
  auto* Other = dynamic_cast<TKxXPCustomControl*>(FindVCLWindow(P));
  if (Other && Other != this) Other->HookMouseEnter();
}

void TKxXPCustomControl::HookParentColorChanged() { RedrawOn(csRedrawParentColorChanged); }
void TKxXPCustomControl::HookParentFontChanged() { RedrawOn(csRedrawParentFontChanged); }
void TKxXPCustomControl::HookPosChanged() { RedrawOn(csRedrawPosChanged); }
void TKxXPCustomControl::HookResized() { RedrawOn(csRedrawResized); }
void TKxXPCustomControl::HookTextChanged() { RedrawOn(csRedrawCaptionChanged); }

// ---------------------------------------------------------------------------
// TKxXPStyle
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPStyle, TPersistent, &DefaultFactory<TKxXPStyle>, {
  Published<TKxXPStyle>(Rec)
      .Prop("Theme", &TKxXPStyle::GetOwnTheme, &TKxXPStyle::SetTheme).Default(WindowsXP)
      .Prop("UseStyleManager", &TKxXPStyle::GetUseStyleManager, &TKxXPStyle::SetUseStyleManager).Default(true);
})

void TKxXPStyle::Assign(TPersistent* Source) {
  // The setters are used so that a real change repaints this style's own control. The parent
  // pointer is not copied: a style stays with the control it was made for.
  if (auto* S = dynamic_cast<TKxXPStyle*>(Source)) {
    SetTheme(S->FTheme);
    SetUseStyleManager(S->FUseStyleManager);
    return;
  }
  TPersistent::Assign(Source);
}

TKxXPTheme TKxXPStyle::GetTheme() const {
  // The manager wins only if it is wanted and assigned. With an own theme of OfficeXP and a
  // manager set to WindowsXP the result is WindowsXP; it becomes OfficeXP when UseStyleManager is
  // turned off or the manager goes away. The published Theme property reads the own value, so the
  // manager's theme is never stored as the control's.
  if (FUseStyleManager && FParent && FParent->GetStyleManager()) return FParent->GetStyleManager()->GetTheme();
  return FTheme;
}

void TKxXPStyle::SetTheme(TKxXPTheme Value) {
  if (Value == FTheme) return;
  FTheme = Value;
  if (FParent) FParent->InternalRedraw();
}

void TKxXPStyle::SetUseStyleManager(bool Value) {
  if (Value == FUseStyleManager) return;
  FUseStyleManager = Value;
  if (FParent) FParent->InternalRedraw();
}

// ---------------------------------------------------------------------------
// TKxXPStyleManager
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPStyleManager, TKxXPCustomComponent, &DefaultFactory<TKxXPStyleManager>, {
  Published<TKxXPStyleManager>(Rec)
      .Prop("Theme", &TKxXPStyleManager::GetTheme, &TKxXPStyleManager::SetTheme).Default(WindowsXP)
      .Prop("OnThemeChanged", &TKxXPStyleManager::OnThemeChanged);
})

TKxXPStyleManager::TKxXPStyleManager(TComponent* AOwner) : TKxXPCustomComponent(AOwner) {}

TKxXPStyleManager::~TKxXPStyleManager() {
  // Has to come before the list is cleared. Invalidating only marks the controls, and they paint
  // later, after the manager reference has been dropped.
  InvalidateControls();
  // The notices stay: the component's own destructor tells every control
  // that watches the manager, so a style control drops its reference.
  FControls.clear();
}

void TKxXPStyleManager::RegisterControls(std::initializer_list<TKxXPCustomControl*> Controls) {
  for (TKxXPCustomControl* C : Controls) {
    // Null entries and controls already in the list are skipped, so registering twice is harmless
    // and one removal is enough.
    if (!C || std::find(FControls.begin(), FControls.end(), C) != FControls.end()) continue;
    FControls.push_back(C);
    // The list holds no ownership: a control freed first leaves it.
    C->FreeNotification(this);
  }
}

// Controls that are not in the list are ignored. A style control calls this while it still refers
// to the manager, so the notice is left in place here and the caller removes it itself afterwards.
void TKxXPStyleManager::UnregisterControls(std::initializer_list<TKxXPCustomControl*> Controls) {
  for (TKxXPCustomControl* C : Controls) {
    auto It = std::find(FControls.begin(), FControls.end(), C);
    if (It == FControls.end()) continue;
    FControls.erase(It);
    // A style control that still refers to this manager keeps its notice.
    auto* S = dynamic_cast<TKxXPCustomStyleControl*>(C);
    if (!S || S->GetStyleManager() != this) C->RemoveFreeNotification(this);
  }
}

void TKxXPStyleManager::InvalidateControls() {
  // Works on a copy, so a control that registers or unregisters during the loop cannot upset the
  // iteration.
  const std::vector<TKxXPCustomControl*> List = FControls;
  for (TKxXPCustomControl* C : List) C->InternalRedraw();
}

void TKxXPStyleManager::SetTheme(TKxXPTheme Value) {
  if (Value == FTheme) return;
  FTheme = Value;
  // The handler runs with the new theme in place and before the controls are marked, so changes it
  // makes show in the same repaint.
  if (OnThemeChanged) OnThemeChanged(this);
  InvalidateControls();
}

void TKxXPStyleManager::Notification(TComponent* AComponent, TOperation Operation) {
  TKxXPCustomComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // AComponent is already being destroyed, so it is only compared by address and not used as a
  // control.
  auto It = std::find(FControls.begin(), FControls.end(), AComponent);
  if (It != FControls.end()) FControls.erase(It);
}

// ---------------------------------------------------------------------------
// TKxXPCustomStyleControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPCustomStyleControl, TKxXPCustomControl, nullptr, {})

TKxXPCustomStyleControl::TKxXPCustomStyleControl(TComponent* AOwner)
    : TKxXPCustomControl(AOwner), FStyle(std::make_unique<TKxXPStyle>(this)) {}

// Both links are cut: the manager's list entry and the notice that would otherwise reach a dead
// control.
TKxXPCustomStyleControl::~TKxXPCustomStyleControl() {
  if (FStyleManager) {
    FStyleManager->UnregisterControls({this});
    FStyleManager->RemoveFreeNotification(this);
    FStyleManager = nullptr;
  }
}

void TKxXPCustomStyleControl::SetStyleManager(TKxXPStyleManager* Value) {
  if (Value == FStyleManager) return;
  if (FStyleManager) {
    // FStyleManager still points to the old manager at this moment, so UnregisterControls keeps
    // the notice and the next line removes it.
    FStyleManager->UnregisterControls({this});
    FStyleManager->RemoveFreeNotification(this);
  }
  if (Value) {
    Value->RegisterControls({this});
    // The notice goes both ways: RegisterControls makes the manager watch the control, and this
    // makes the control watch the manager, so either may be freed first.
    Value->FreeNotification(this);
  }
  FStyleManager = Value;
  InternalRedraw();
}

void TKxXPCustomStyleControl::Notification(TComponent* AComponent, TOperation Operation) {
  TKxXPCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FStyleManager) {
    // Once the reference is null, the style falls back to its own theme, and the redraw shows it.
    FStyleManager = nullptr;
    InternalRedraw();
  }
}

// ---------------------------------------------------------------------------
// TKxXPGradient
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPGradient, TPersistent, &DefaultFactory<TKxXPGradient>, {
  using G = TKxXPGradient;
  Published<G>(Rec)
      .Prop("Dithered", &G::GetDithered, &G::SetDithered).Default(true)
      .Prop("Colors", &G::GetColors, &G::SetColors).Default(16)
      .Prop("Enabled", &G::GetEnabled, &G::SetEnabled).Default(false)
      .Prop("EndColor", &G::GetEndColor, &G::SetEndColor).Type(TypeInfoColor()).Default(Int64(clSilver))
      .Prop("StartColor", &G::GetStartColor, &G::SetStartColor).Type(TypeInfoColor()).Default(Int64(clGray))
      .Prop("Style", &G::GetStyle, &G::SetStyle).Default(gsLeft);
})

TKxXPGradient::TKxXPGradient(TKxXPCustomControl* AParent) : FParent(AParent), FBitmap(std::make_unique<TBitmap>()) {}
TKxXPGradient::~TKxXPGradient() = default;

void TKxXPGradient::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxXPGradient*>(Source);
  if (!S) return TPersistent::Assign(Source);
  // The fields are copied directly, because the setters would rebuild the bands for each value
  // that differs; this way they are built once at the end. The parent and the bitmap stay this
  // object's own.
  FDithered = S->FDithered;
  FColors = S->FColors;
  FEnabled = S->FEnabled;
  FEndColor = S->FEndColor;
  FStartColor = S->FStartColor;
  FStyle = S->FStyle;
  Changed(true);
}

void TKxXPGradient::RecreateBands() {
  // The size of the bands comes from the parent, so without one there is nothing to build and the
  // values are just kept.
  if (!FBitmap || !FParent) return;
  KxXPCreateGradientRect(FParent->Width(), FParent->Height(), FStartColor, FEndColor, FColors, FStyle, FDithered,
                         FBitmap.get());
}

// Rebuild is true when the bands themselves would look different; the repaint is asked for in
// either case.
void TKxXPGradient::Changed(bool Rebuild) {
  if (Rebuild) RecreateBands();
  if (FParent) FParent->InternalRedraw();
}

void TKxXPGradient::SetDithered(bool V) {
  if (V == FDithered) return;
  FDithered = V;
  Changed(true);
}

void TKxXPGradient::SetColors(TKxXPGradientColors V) {
  // A gradient needs at least two bands. The check comes before anything is stored, so after the
  // exception the old count is still valid.
  if (V < 2) throw ERangeError("Gradient band count " + IntToStr(V) + " is outside 2..255");
  if (V == FColors) return;
  FColors = V;
  Changed(true);
}

void TKxXPGradient::SetEnabled(bool V) {
  if (V == FEnabled) return;
  FEnabled = V;
  // Turning the gradient on or off does not alter the bands, so the bitmap is kept and only a
  // repaint follows.
  Changed(false);
}

void TKxXPGradient::SetEndColor(TColor V) {
  if (V == FEndColor) return;
  // The new value must be stored before Changed, which builds the bands from the fields at once.
  // Setting both colours one after the other therefore builds them twice.
  FEndColor = V;
  Changed(true);
}

void TKxXPGradient::SetStartColor(TColor V) {
  if (V == FStartColor) return;
  FStartColor = V;
  Changed(true);
}

void TKxXPGradient::SetStyle(TKxXPGradientStyle V) {
  if (V == FStyle) return;
  FStyle = V;
  Changed(true);
}

}  // namespace kx
