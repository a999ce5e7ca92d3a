/*
 * Implements the behaviour of a button drawn as a graphic control: the mouse and keyboard handlers
 * keep the hot and pushed states in FStates, and painting reads them. Buttons cooperate by
 * messages. A change of down state, group or AllowAllUp is broadcast to the controls of the same
 * parent, where ButtonPressed reacts, and a new size can be sent to the controls of the form,
 * where CMForceSize adopts it. A left press with a menu attached runs the whole drop-down sequence
 * inside MouseDown, including the closing MouseUp.
 */
#include "KxButton.h"

#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TKxGraphicButtonState, gbHot, gbPushed)

VCL_CLASS_EX(TKxCustomGraphicButton, TKxGraphicControl, nullptr, (void)0)

TKxCustomGraphicButton::TKxCustomGraphicButton(TComponent* AOwner)
    : TKxGraphicControl(AOwner), FBitmap(std::make_unique<TBitmap>()), FHotTrackFont(std::make_unique<TFont>()) {
  ControlStyle += TControlStyle{csCaptureMouse, csClickEvents, csSetCaption};
  // Without csDoubleClicks the second of two quick clicks arrives as an ordinary click.
  ControlStyle -= TControlStyle{csOpaque, csDoubleClicks};
  SetBounds(0, 0, 40, 40);
}

TKxCustomGraphicButton::~TKxCustomGraphicButton() = default;

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
void TKxCustomGraphicButton::Paint() {
  // The order is the stacking order: frame, button, then the arrow on top.
  PaintFrame(Canvas());
  PaintButton(Canvas());
  if (!FDropArrow || !FDropDownMenu) return;
  // For a button 100 wide and 40 high this is (84, 20, 91, 29); the pushed state shifts it by one
  // pixel each way.
  TRect R(Width() - 16, Height() / 2, Width() - 9, Height() / 2 + 9);
  if (FStates.Contains(gbPushed)) OffsetRect(R, 1, 1);
  DrawDropArrow(Canvas(), R);
}

// Only selects the font for the current state.
void TKxCustomGraphicButton::PaintButton(TCanvas* ACanvas) {
  if (FStates.Contains(gbHot) && FHotTrack)
    ACanvas->SetFont(FHotTrackFont.get());
  else
    ACanvas->SetFont(GetFont());
}

void TKxCustomGraphicButton::DrawDropArrow(TCanvas* ACanvas, const TRect& ARect) {
  ACanvas->Pen()->SetColor(Enabled() ? clWindowText : clInactiveCaption);
  // Draws up to four rows, each one pixel shorter at both ends. From 84 to 91 the rows are 7, 5, 3
  // and 1 pixels wide, as LineTo leaves out its end point. The second condition stops early in a
  // narrow rectangle.
  for (Integer I = 0; I <= 3 && ARect.Left + I <= ARect.Right - I; ++I) {
    ACanvas->MoveTo(ARect.Left + I, ARect.Top + I);
    ACanvas->LineTo(ARect.Right - I, ARect.Top + I);
  }
}

bool TKxCustomGraphicButton::InsideBtn(Integer X, Integer Y) {
  return TRect(0, 0, Width(), Height()).Contains(TPoint(X, Y));
}

// Invalidates the area in the parent, with erasing, so that what lies behind a button that is not
// opaque is drawn afresh. The handle is tested first because asking for Handle would create the
// window.
void TKxCustomGraphicButton::RepaintBackground() {
  TWinControl* P = Parent();
  if (P && P->HandleAllocated()) {
    TRect R = BoundsRect();
    InvalidateRect(P->Handle(), &R, true);
  }
  Repaint();
}

void TKxCustomGraphicButton::CMSysColorChange(TMessage& M) {
  inherited::Dispatch(M);
  RepaintBackground();
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------
void TKxCustomGraphicButton::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  // A flat button lets the parent show through, so it must not claim to be opaque.
  if (FFlat)
    ControlStyle -= TControlStyle{csOpaque};
  else
    ControlStyle += TControlStyle{csOpaque};
  RepaintBackground();
}

void TKxCustomGraphicButton::SetDropDownMenu(TPopupMenu* Value) {
  if (FDropDownMenu == Value) return;
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = Value;
  // The menu may live on another form: it tells us when it goes.
  if (FDropDownMenu) FDropDownMenu->FreeNotification(this);
  // The menu affects the picture only through the arrow.
  if (FDropArrow) Invalidate();
}

void TKxCustomGraphicButton::SetDropArrow(bool Value) {
  if (FDropArrow == Value) return;
  FDropArrow = Value;
  Invalidate();
}

void TKxCustomGraphicButton::Notification(TComponent* AComponent, TOperation Operation) {
  TKxGraphicControl::Notification(AComponent, Operation);
  // Clears the pointer when the menu is destroyed, so that Paint and DoDropDownMenu do not use a
  // dead menu.
  if (Operation == opRemove && AComponent == FDropDownMenu) SetDropDownMenu(nullptr);
}

void TKxCustomGraphicButton::SetHotFont(TFont* Value) { FHotTrackFont->Assign(Value); }

void TKxCustomGraphicButton::SetHotTrackFontOptions(TKxTrackFontOptions Value) {
  if (FHotTrackFontOptions == Value) return;
  FHotTrackFontOptions = Value;
  UpdateTrackFont(FHotTrackFont.get(), GetFont(), FHotTrackFontOptions);
}

// The hot font is derived from the control's font and has to be refreshed with it.
void TKxCustomGraphicButton::FontChanged() {
  TKxGraphicControl::FontChanged();
  UpdateTrackFont(FHotTrackFont.get(), GetFont(), FHotTrackFontOptions);
}

void TKxCustomGraphicButton::TextChanged() {
  TKxGraphicControl::TextChanged();
  RepaintBackground();
}

void TKxCustomGraphicButton::EnabledChanged() {
  TKxGraphicControl::EnabledChanged();
  // The mouse handlers return early on a disabled button, so MouseLeave could not clear these
  // states later.
  if (!Enabled()) FStates.Clear();
  RepaintBackground();
}

// ---------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------
void TKxCustomGraphicButton::SetDown(bool Value) {
  if (FGroupIndex == 0) Value = false;
  // Without AllowAllUp a button that is down cannot be raised through here; it goes up when
  // another button of the group goes down, as ButtonPressed sets FDown directly.
  if (Value == FDown || (FDown && !FAllowAllUp)) return;
  // Must precede Broadcast, because the siblings read GetDown from the sender.
  FDown = Value;
  Broadcast();
  Invalidate();
}

void TKxCustomGraphicButton::SetGroupIndex(Integer Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = Value;
  // Tells the new group: if this button is down, a member that is down goes up, and the members
  // take over its AllowAllUp.
  Broadcast();
}

void TKxCustomGraphicButton::SetAllowAllUp(bool Value) {
  if (FAllowAllUp == Value) return;
  FAllowAllUp = Value;
  Broadcast();
}

void TKxCustomGraphicButton::Broadcast() {
  TWinControl* P = Parent();
  if (FGroupIndex == 0 || !P) return;
  // Works on a copy of the list, so a handler that reorders the parent's controls does not disturb
  // the loop. The sender gets the message too and ignores it.
  std::vector<TControl*> Siblings;
  for (Integer I = 0; I < P->ControlCount(); ++I) Siblings.push_back(P->Controls(I));
  for (TControl* C : Siblings) C->Perform(CM_KXBUTTONPRESSED, WPARAM(FGroupIndex), LPARAM(this));
}

void TKxCustomGraphicButton::CMButtonPressed(TMessage& M) {
  auto* Sender = dynamic_cast<TKxCustomGraphicButton*>(reinterpret_cast<TObject*>(M.LParam));
  if (Sender) ButtonPressed(Sender, Integer(M.WParam));
}

void TKxCustomGraphicButton::ButtonPressed(TKxCustomGraphicButton* Sender, Integer AGroupIndex) {
  if (AGroupIndex != FGroupIndex || Sender == this) return;
  // Only a sender that is down raises this button; one that went up leaves it alone.
  if (Sender->GetDown() && FDown) {
    FDown = false;
    FStates.Exclude(gbPushed);
    RepaintBackground();
  }
  // Sets the field without SetAllowAllUp, which would broadcast again.
  FAllowAllUp = Sender->GetAllowAllUp();
}

void TKxCustomGraphicButton::Click() {
  // Done before the inherited Click, so click handlers see the new state. With AllowAllUp a click
  // toggles; without it the button goes or stays down.
  if (FGroupIndex != 0) SetDown(FAllowAllUp ? !FDown : true);
  try {
    TKxGraphicControl::Click();
  } catch (...) {
    // If a click handler throws, the button must not stay drawn as pushed; the exception then goes
    // on.
    FStates.Exclude(gbPushed);
    RepaintBackground();
    throw;
  }
}

// ---------------------------------------------------------------------------
// Same size
// ---------------------------------------------------------------------------
void TKxCustomGraphicButton::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TKxGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (!FForceSameSize) return;
  TCustomForm* Form = GetParentForm(this);
  if (!Form) return;
  // Width goes into the low 16 bits and height into the high 16: 100 by 40 gives 40 * 65536 + 100
  // = 2621540. Both are read after the inherited call, which may have adjusted them.
  WPARAM Size = WPARAM(Word(Width())) | (WPARAM(Word(Height())) << 16);
  std::vector<TControl*> Controls;
  // Reaches the controls that sit directly on the form.
  for (Integer I = 0; I < Form->ControlCount(); ++I) Controls.push_back(Form->Controls(I));
  for (TControl* C : Controls) C->Perform(CM_KXFORCESIZE, Size, LPARAM(this));
}

void TKxCustomGraphicButton::CMForceSize(TMessage& M) {
  if (reinterpret_cast<TObject*>(M.LParam) == this) return;
  Integer W = Integer(Word(M.WParam & 0xFFFF)), H = Integer(Word((M.WParam >> 16) & 0xFFFF));
  // Calls the inherited SetBounds, not this class's own, so that a resized button does not send
  // the size round again. The position stays.
  TKxGraphicControl::SetBounds(Left(), Top(), W, H);
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------
bool TKxCustomGraphicButton::WantKey(Integer Key, TShiftState Shift, const WideString& KeyText) {
  // Leaves only the three modifier keys, so a held mouse button does not matter. The accelerator
  // needs Alt alone; Ctrl+Alt is passed on.
  TShiftState Modifiers = Shift * TShiftState{ssShift, ssAlt, ssCtrl};
  if (IsAccel(Word(Key), GetText()) && Enabled() && Modifiers == TShiftState{ssAlt}) {
    Click();
    return true;
  }
  return TKxGraphicControl::WantKey(Key, Shift, KeyText);
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------
void TKxCustomGraphicButton::MouseEnter(TControl* AControl) {
  // Does nothing while MouseInside already holds, which avoids needless repaints.
  if (ComponentState().Contains(csDesigning) || !Enabled() || MouseInside()) return;
  FStates.Include(gbHot);
  TKxGraphicControl::MouseEnter(AControl);
  if (FFlat) RepaintBackground();
  if (FHotTrack) Repaint();
}

void TKxCustomGraphicButton::MouseLeave(TControl* AControl) {
  if (!Enabled() || !MouseInside()) return;
  FStates.Exclude(gbHot);
  TKxGraphicControl::MouseLeave(AControl);
  if (FFlat) RepaintBackground();
  if (FHotTrack) Repaint();
}

void TKxCustomGraphicButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!Enabled()) return;
  TKxGraphicControl::MouseDown(Button, Shift, X, Y);
  if (InsideBtn(X, Y)) {
    FStates = TKxGraphicButtonStates{gbHot, gbPushed};
    RepaintBackground();
  }
  // With the capture, moves and the release arrive even outside the button; MouseMove depends on
  // that.
  SetMouseCapture(true);
  // The bottom left corner in screen coordinates, where the menu is to open.
  TPoint P = ClientToScreen(TPoint(0, Height()));
  DoDropDownMenu(Button, Shift, P.X, P.Y);
}

void TKxCustomGraphicButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxGraphicControl::MouseMove(Shift, X, Y);
  if (!GetMouseCapture()) return;
  bool Inside = InsideBtn(X, Y);
  // Repaints only when the pointer crosses the edge. gbPushed is left as it is, so dragging back
  // in shows the pressed look again.
  if (Inside == FStates.Contains(gbHot)) return;
  if (Inside)
    FStates.Include(gbHot);
  else
    FStates.Exclude(gbHot);
  RepaintBackground();
}

void TKxCustomGraphicButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Comes before the Enabled test, so a button disabled during the press still gives up the mouse.
  if (GetMouseCapture()) SetMouseCapture(false);
  if (!Enabled()) return;
  TKxGraphicControl::MouseUp(Button, Shift, X, Y);
  FStates.Exclude(gbPushed);
  RepaintBackground();
}

bool TKxCustomGraphicButton::DoDropDownMenu(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button != mbLeft || !FDropDownMenu) return false;
  TPopupMenu* Menu = FDropDownMenu;
  Menu->SetPopupComponent(this);
  // Shifts X to the point the menu aligns to: for a left edge at 200 and a width of 100, paRight
  // gives 300 and paCenter 250.
  switch (Menu->GetAlignment()) {
    case paRight: X += Width(); break;
    case paCenter: X += Width() / 2; break;
    default: break;
  }
  bool Handled = false;
  if (OnDropDownMenu) OnDropDownMenu(this, TPoint(X, Y), Handled);
  // A handler that served the request replaces the menu; capture and pushed state then last until
  // the actual mouse release.
  if (Handled) return true;
  Menu->Popup(X, Y);
  // The clicks that closed the menu are not the button's.
  TMsg Msg;
  while (PeekMessage(Msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  // The real release may have been spent on the menu or removed by the loop above, so the capture
  // and the pushed state are ended by hand, before OnDropDownClose runs.
  MouseUp(Button, Shift, X, Y);
  if (OnDropDownClose) OnDropDownClose(this);
  return true;
}

}  // namespace kx
