/*
 * Draws a rotary knob and turns mouse, keyboard and timer input into a position between Min and
 * Max. Steps and drags end in SetParams, which clamps the position, asks for a repaint and fires
 * OnChange last; a drag first passes through SetAngleParams, which turns its angle into a
 * position. Painting has two layers: face and ticks are kept in FBitmap and rebuilt when FRedraw
 * is set, or at every paint with themes on, while the pointer is drawn afresh on top. While a form
 * loads, ranges are stored unchecked until Loaded checks them.
 */
#include "KxDialButton.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "KxHMIResources.h"
#include "KxThemes.h"
#include "Regions.h"
#include "SysConst.h"
#include "vcl/ExtCtrls.h"

namespace kx {

VCL_ENUM(TKxDialPointerShape, psLine, psTriangle, psDot, psOwnerDraw)

namespace {
// The least radius of 15 plus the 11 pixels kept around the face for ticks; SetBounds derives the
// least control size, 2 * 26 + 1 = 53, from it.
constexpr Integer MinHalfSize = 26;

double AngleToRad(TKxDialAngle A) { return A * M_PI / 1800.0; }
TKxDialAngle RadToAngle(double R) { return TKxDialAngle(std::lround(R * 1800.0 / M_PI)); }

// Angle 0 lies straight below the centre because Y grows downwards; 900 is left, 1800 above and
// 2700 right. Angles below 0 or above 3600 work too, which the triangle pointer relies on.
TPoint AngleToPoint(TKxDialAngle Angle, const TPoint& Center, Integer Radius) {
  double A = AngleToRad(Angle);
  return TPoint(Center.X - Integer(std::lround(std::sin(A) * Radius)),
                Center.Y + Integer(std::lround(Radius * std::cos(A))));
}

// Per channel Trunc(X * A + (1 - X) * B).
TColor Blend(double X, TColor A, TColor B) {
  // System colours such as clBtnHighlight are no RGB values, so they are resolved before the
  // channels are split.
  Cardinal CA = Cardinal(ColorToRGB(A)), CB = Cardinal(ColorToRGB(B)), R = 0;
  for (int S = 0; S < 24; S += 8) {
    double V = X * ((CA >> S) & 0xFF) + (1 - X) * ((CB >> S) & 0xFF);
    R |= Cardinal(std::clamp(Integer(std::trunc(V)), 0, 255)) << S;
  }
  return TColor(R);
}

TColor Halved(TColor C) {
  Cardinal V = Cardinal(ColorToRGB(C));
  // The mask drops the bit that each channel shifts into the one below: 0xFF8040 becomes 0x7FC020
  // and then 0x7F4020.
  return TColor(((V >> 1) & 0x7F7F7F));
}

Integer ClampAngle(TKxDialAngle A) { return std::clamp(A, 0, 3600); }
Integer ClampRepeat(TKxRepeatValue V) { return std::clamp(V, 10, 1000); }
}  // namespace

TKxCustomDialButton::TKxCustomDialButton(TComponent* AOwner) : TKxExCustomControl(AOwner) {
  ControlStyle = ControlStyle + TControlStyle{csCaptureMouse, csClickEvents};
  IncludeThemeStyle(this, TControlStyle{csParentBackground});
  SetColor(clWindow);
  SetParentColor(true);
  SetTabStop(true);
  // A virtual call in a constructor runs this class's version, so an override in a descendant is
  // not reached here.
  SetTicks(FTickStyle);
  // SetBounds raises 51 to the least size of 53, which gives radius 15 and FSize 53, the same as
  // the field defaults.
  SetBounds(Left(), Top(), 51, 51);
}

TKxCustomDialButton::~TKxCustomDialButton() { StopRepeat(); }

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------
// Differences of positions take 64 bits: Min and Max may lie at the ends of Integer.
TKxDialAngle TKxCustomDialButton::PosToAngle(Integer Pos) const {
  // An empty range would divide by zero; the pointer then rests at the start of the arc.
  if (FMax == FMin) return FMinAngle;
  // With the defaults, position 50 gives 300 + 3000 * 50 / 100 = 1800, straight up.
  return FMinAngle + TKxDialAngle(Int64(FMaxAngle - FMinAngle) * (Int64(Pos) - FMin) / (Int64(FMax) - FMin));
}

Integer TKxCustomDialButton::AngleToPos(TKxDialAngle Angle) const {
  if (FMaxAngle == FMinAngle) return FMin;
  // The division drops the fraction: with the defaults, angle 1829 gives 1529 * 100 / 3000 = 50.
  // Angles outside the arc give positions outside Min..Max, so callers limit the angle or the
  // result.
  const Int64 Pos = FMin + Int64(Angle - FMinAngle) * (Int64(FMax) - FMin) / (FMaxAngle - FMinAngle);
  return Integer(std::clamp<Int64>(Pos, INT32_MIN, INT32_MAX));
}

void TKxCustomDialButton::SetParams(Integer Position, Integer Min, Integer Max) {
  // A form file gives Max before Min: the pair is checked once both are read.
  if (ComponentState().Contains(csLoading)) {
    FPosition = Position;
    FMin = Min;
    FMax = Max;
    return;
  }
  // The check comes before the first assignment, so a refused range leaves the knob as it was.
  if (Max < Min) throw EInvalidOperation(Format(RsEPropertyOutOfRange, {String(ClassName())}));
  Position = std::clamp(Position, Min, Max);
  bool Changed = false;
  if (Min != FMin || Max != FMax) {
    FMin = Min;
    FMax = Max;
    // Ticks outside the new range would point off the arc.
    if (FTickStyle != tsManual) SetTicks(FTickStyle);
    // The ticks are part of the cached bitmap, so a new range needs it rebuilt; a new position
    // alone moves only the pointer.
    FRedraw = true;
    Invalidate();
    Changed = true;
  }
  if (Position != FPosition) {
    FPosition = Position;
    RedrawPointer();
    Changed = true;
  }
  // OnChange comes last, when range, ticks and position agree, and at most once per call even if
  // both range and position changed. Its handler may free the knob, so no member may be used after
  // it.
  if (Changed) Change();
}

// Sets the arc and moves the position to match Angle. The setters for the arc's ends pass the
// current angle, so the pointer keeps its direction and the position changes: at position 50
// (angle 1800), lowering MaxAngle to 1800 gives position 100.
void TKxCustomDialButton::SetAngleParams(TKxDialAngle Angle, TKxDialAngle MinAngle, TKxDialAngle MaxAngle) {
  Angle = ClampAngle(Angle);
  MinAngle = ClampAngle(MinAngle);
  MaxAngle = ClampAngle(MaxAngle);
  // Angle is dropped while loading: the form file stores Position instead, and the angle follows
  // from it.
  if (ComponentState().Contains(csLoading)) {
    FMinAngle = MinAngle;
    FMaxAngle = MaxAngle;
    return;
  }
  if (MaxAngle < MinAngle) throw EInvalidOperation(Format(RsEPropertyOutOfRange, {String(ClassName())}));
  if (Angle < MinAngle) Angle = MinAngle;
  if (MinAngle != FMinAngle || MaxAngle != FMaxAngle) {
    FMinAngle = MinAngle;
    FMaxAngle = MaxAngle;
    FRedraw = true;
    Invalidate();
  }
  // FMaxAngle already holds the new value here, so an angle beyond either end of the arc stops at
  // that end.
  Integer Pos = AngleToPos(std::min(Angle, FMaxAngle));
  if (Pos != FPosition) SetParams(Pos, FMin, FMax);
}

void TKxCustomDialButton::SetTick(Integer Value, Integer Length) {
  // A tick outside the range would be drawn off the arc.
  if (Value < FMin || Value > FMax) throw EInvalidOperation(Format(SOutOfRange, {FMin, FMax}));
  for (auto& T : FTicks)
    if (T->Value == Value) {
      // There is one tick per value: setting it again replaces the length and keeps the colour.
      T->Length = Length;
      T->Changed = true;
      FRedraw = true;
      Invalidate();
      return;
    }
  auto T = std::make_unique<TKxDialTick>();
  T->Value = Value;
  T->Length = Length;
  FTicks.push_back(std::move(T));
  FRedraw = true;
  Invalidate();
}

// Throws away all ticks, including those added with SetTick, and builds the set for Style. Every
// style but tsNone gets long ticks at both ends; tsAuto fills the space between, and tsManual
// leaves that to the caller.
void TKxCustomDialButton::SetTicks(TTickStyle Style) {
  FTicks.clear();
  if (Style != tsNone) {
    // If Min equals Max, the second call finds the first tick and no duplicate arises.
    SetTick(FMin, tlLong);
    SetTick(FMax, tlLong);
  }
  if (Style == tsAuto) {
    // The arc has 3600 tenths of a degree: more ticks than that only lie on
    // each other, so a wide range takes every k-th step of Frequency.
    constexpr Int64 MostAutoTicks = 3600;
    const Int64 Range = Int64(FMax) - FMin;
    Int64 Step = FFrequency;
    // Rounds the factor up so that the limit holds: range 100000 with Frequency 10 would give
    // 10000 steps, so the factor is (10000 + 3599) / 3600 = 3 and Step becomes 30. SetFrequency
    // keeps the divisor at 1 or more.
    if (Range / Step > MostAutoTicks) Step *= (Range / Step + MostAutoTicks - 1) / MostAutoTicks;
    bool Middle = true;
    // The values rise and differ from Min and Max: appended without a search.
    for (Int64 V = Int64(FMin) + Step; V < FMax; V += Step) {
      auto T = std::make_unique<TKxDialTick>();
      T->Value = Integer(V);
      // Lengths alternate from the first inner tick: with the defaults 10 is middle, 20 long, 30
      // middle, up to 90.
      T->Length = Middle ? tlMiddle : tlLong;
      FTicks.push_back(std::move(T));
      Middle = !Middle;
    }
  }
  FRedraw = true;
  Invalidate();
}

void TKxCustomDialButton::SetTickStyle(TTickStyle Value) {
  if (Value == FTickStyle) return;
  FTickStyle = Value;
  SetTicks(Value);
}

void TKxCustomDialButton::SetFrequency(Integer Value) {
  if (Value <= 0) Value = 1;
  if (Value == FFrequency) return;
  FFrequency = Value;
  // Only tsAuto depends on the frequency; rebuilding in another style would discard ticks set by
  // hand for nothing.
  if (FTickStyle == tsAuto) SetTicks(FTickStyle);
}

void TKxCustomDialButton::SetSmallChange(Integer Value) {
  // A small step above the large one falls back to half the large one: with LargeChange 2, asking
  // for 5 gives 1. The result is at least 1, so a step always has a direction.
  if (Value > FLargeChange) Value = FLargeChange / 2;
  FSmallChange = std::max(Value, 1);
}

void TKxCustomDialButton::SetLargeChange(Integer Value) {
  // Stays at least one above SmallChange, added in 64 bits because SmallChange may be the largest
  // Integer.
  FLargeChange = Integer(std::max<Int64>(Value, std::min<Int64>(Int64(FSmallChange) + 1, INT32_MAX)));
}

void TKxCustomDialButton::SetRepeatDelay(TKxRepeatValue Value) { FRepeatDelay = ClampRepeat(Value); }
void TKxCustomDialButton::SetRepeatRate(TKxRepeatValue Value) { FRepeatRate = ClampRepeat(Value); }

void TKxCustomDialButton::SetButtonEdge(Integer Value) {
  Value = std::clamp(Value, 0, 100);
  if (Value == FButtonEdge) return;
  FButtonEdge = Value;
  // The flat cap inside the edge is part of the bitmap. The edge also shortens the pointer, which
  // DrawPointer works out at each paint.
  FRedraw = true;
  Invalidate();
}

void TKxCustomDialButton::SetPointerColorOn(TColor Value) {
  if (Value == FPointerColorOn) return;
  FPointerColorOn = Value;
  // The colour for the other state is not on screen, so it needs no repaint.
  if (FState) RedrawPointer();
}

void TKxCustomDialButton::SetPointerColorOff(TColor Value) {
  if (Value == FPointerColorOff) return;
  FPointerColorOff = Value;
  if (!FState) RedrawPointer();
}

void TKxCustomDialButton::SetPointerSize(Integer Value) {
  Value = std::clamp(Value, 1, 100);
  if (Value == FPointerSize) return;
  FPointerSize = Value;
  RedrawPointer();
}

void TKxCustomDialButton::SetPointerShape(TKxDialPointerShape Value) {
  if (Value == FPointerShape) return;
  FPointerShape = Value;
  Invalidate();
}

void TKxCustomDialButton::SetState(bool Value) {
  if (Value == FState) return;
  FState = Value;
  RedrawPointer();
}

void TKxCustomDialButton::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  FRedraw = true;
  // WS_BORDER is given to the window in CreateParams, so an existing window has to be created
  // again.
  if (HandleAllocated()) RecreateWnd();
  // The least size and the radius limit both include the border width, so the same bounds are
  // applied once more.
  SetBounds(Left(), Top(), Width(), Height());
}

Integer TKxCustomDialButton::BorderWidth() const {
  return FBorderStyle == bsSingle ? GetSystemMetrics(SM_CXBORDER) : 0;
}

void TKxCustomDialButton::SetRadius(Integer Value) {
  // Keeps 11 pixels between face and edge: 10 for the longest tick and one spare. A 101 by 101
  // knob without border gets at most 100 / 2 - 11 = 39. The minimum of 15 wins over this limit.
  Integer Limit = (std::min(Height(), Width() - 1)) / 2 - 11 - BorderWidth();
  Value = std::max(std::min(Value, Limit), 15);
  if (Value == FRadius) return;
  FRadius = Value;
  // Makes the centre, FSize / 2, lie at FRadius + 11, so a tick of length 10 ends inside the
  // bitmap.
  FSize = 2 * FRadius + 23;
  FRedraw = true;
  Invalidate();
}

void TKxCustomDialButton::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  Integer Least = 2 * MinHalfSize + 1 + 2 * BorderWidth();
  if (AWidth < Least || AHeight < Least) FRedraw = true;
  AWidth = std::max(AWidth, Least);
  AHeight = std::max(AHeight, Least);
  TKxExCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Width plus height exceeds any limit, so SetRadius picks the largest face that fits. A radius
  // set earlier is therefore replaced whenever the bounds are set.
  SetRadius(Width() + Height());
  // SetRadius returns early when the radius is unchanged, so the size is set here as well.
  FSize = 2 * FRadius + 23;
}

void TKxCustomDialButton::Change() {
  if (OnChange) OnChange(this);
}

void TKxCustomDialButton::Loaded() {
  TKxExCustomControl::Loaded();
  // Makes up for the checks that SetParams and SetAngleParams skip during loading.
  if (FMax < FMin || FMaxAngle < FMinAngle)
    throw EInvalidOperation(Format(RsEPropertyOutOfRange, {String(ClassName())}));
  FPosition = std::clamp(FPosition, FMin, FMax);
  // The ticks still belong to the range from before loading; only hand-set ones are kept.
  if (FTickStyle != tsManual) SetTicks(FTickStyle);
  FRedraw = true;
  Invalidate();
  Change();
}

namespace {
// A step from a position, stopped at the ends of Integer (SetParams then
// clamps it to Min..Max).
Integer StepFrom(Integer Position, Int64 Delta) {
  return Integer(std::clamp<Int64>(Int64(Position) + Delta, INT32_MIN, INT32_MAX));
}
}  // namespace

void TKxCustomDialButton::IncPos(TShiftState Shift) {
  // Shift is tested before Ctrl, so both together make a large step and do not jump to the end.
  if (Shift.Contains(ssShift))
    SetPosition(StepFrom(FPosition, FLargeChange));
  else if (Shift.Contains(ssCtrl))
    SetPosition(FMax);
  else
    SetPosition(StepFrom(FPosition, FSmallChange));
}

void TKxCustomDialButton::DecPos(TShiftState Shift) {
  if (Shift.Contains(ssShift))
    SetPosition(StepFrom(FPosition, -Int64(FLargeChange)));
  else if (Shift.Contains(ssCtrl))
    SetPosition(FMin);
  else
    SetPosition(StepFrom(FPosition, -Int64(FSmallChange)));
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------
TPoint TKxCustomDialButton::GetCenter() const { return TPoint(FSize / 2, FSize / 2); }

// Gives 0..3600 by the same convention as AngleToPoint. The distance from the centre does not
// matter, so a drag may leave the face.
TKxDialAngle TKxCustomDialButton::MouseAngle(Integer X, Integer Y) const {
  TPoint C = GetCenter();
  // Straight above or below, the slope would divide by zero; the centre itself counts as below.
  if (X == C.X) return Y < C.Y ? 1800 : 0;
  double T = std::atan(double(C.Y - Y) / double(X - C.X));
  // atan covers only half a turn, so the left half needs the extra M_PI. Level with the centre T
  // is 0, giving 2700 on the right and 900 on the left.
  double R = X > C.X ? 3 * M_PI / 2 - T : 3 * M_PI / 2 - (T + M_PI);
  return RadToAngle(R);
}

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------
bool TKxCustomDialButton::Repeating() const { return FRepeatTimer && FRepeatTimer->GetEnabled(); }

// Keeps the timer object for the next press. May be called when nothing is repeating.
void TKxCustomDialButton::StopRepeat() {
  if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
  FRepeatDirection = 0;
}

void TKxCustomDialButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!Focused() && CanFocus()) SetFocus();
  if (Button == mbLeft) {
    // Tests against the rectangle of the last paint; before the first paint, or if no pointer was
    // drawn, a press counts as beside it.
    if (FPointerDrawn && PtInRect(FPointerRect, TPoint(X, Y))) {
      FDragging = true;
    } else {
      // Steps towards the press: with the pointer at 1800, a press on the left (900) turns down
      // and one on the right (2700) turns up.
      FRepeatDirection = MouseAngle(X, Y) < GetAngle() ? -1 : 1;
      {
        // OnChange may free the knob: then there is nothing to repeat.
        TComponentWatch Watch(this);
        if (FRepeatDirection < 0)
          DecPos(Shift);
        else
          IncPos(Shift);
        if (Watch.Gone()) return;
      }
      if (!FRepeatTimer) {
        FRepeatTimer = std::make_unique<TTimer>(nullptr);
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->SetOnTimer(TNotifyEvent::Bind<&TKxCustomDialButton::RepeatTimer>(this));
      }
      // The first repeat waits for the longer delay; RepeatTimer then switches to the repeat rate.
      FRepeatTimer->SetInterval(Cardinal(FRepeatDelay));
      FRepeatTimer->SetEnabled(true);
    }
  }
  TKxExCustomControl::MouseDown(Button, Shift, X, Y);
}

void TKxCustomDialButton::RepeatTimer(TObject*) {
  FRepeatTimer->SetInterval(Cardinal(FRepeatRate));
  TShiftState Shift;
  // A timer event carries no shift state, so the keys are read here; a negative result means the
  // key is down. Pressing Shift during a repeat thus changes the step size.
  if (GetKeyState(VK_SHIFT) < 0) Shift.Include(ssShift);
  if (GetKeyState(VK_MENU) < 0) Shift.Include(ssAlt);
  if (GetKeyState(VK_CONTROL) < 0) Shift.Include(ssCtrl);
  if (FRepeatDirection < 0)
    DecPos(Shift);
  else if (FRepeatDirection > 0)
    IncPos(Shift);
}

void TKxCustomDialButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // Outside the arc the pointer stops at the nearer numeric end: with the defaults, angles below
  // 300 give Min and those above 3300 give Max.
  if (FDragging) SetAngle(MouseAngle(X, Y));
  TKxExCustomControl::MouseMove(Shift, X, Y);
}

void TKxCustomDialButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Releasing any button ends both the repeat and the drag.
  StopRepeat();
  FDragging = false;
  TKxExCustomControl::MouseUp(Button, Shift, X, Y);
}

void TKxCustomDialButton::WndProc(TMessage& Message) {
  // A press that loses the mouse (another window took it, the form closed a
  // menu over it) must not go on turning the knob.
  if (Message.Msg == WM_CAPTURECHANGED || Message.Msg == WM_CANCELMODE) {
    // The message also follows an ordinary release of the mouse, where stopping a second time
    // changes nothing.
    StopRepeat();
    FDragging = false;
  }
  TKxExCustomControl::WndProc(Message);
}

void TKxCustomDialButton::Click() {
  // Toggled before the inherited Click, so code run from there sees the new state.
  FState = !FState;
  Invalidate();
  TKxExCustomControl::Click();
}

void TKxCustomDialButton::KeyDown(Word& Key, TShiftState Shift) {
  TShiftState WithShift = Shift;
  // Page keys borrow the Shift path of IncPos and DecPos for a large step, even with Ctrl held.
  WithShift.Include(ssShift);
  switch (Key) {
    case VK_PRIOR: IncPos(WithShift); break;
    case VK_NEXT: DecPos(WithShift); break;
    case VK_END: SetPosition(FMax); break;
    case VK_HOME: SetPosition(FMin); break;
    case VK_LEFT:
    case VK_DOWN: DecPos(Shift); break;
    case VK_UP:
    case VK_RIGHT: IncPos(Shift); break;
    default: TKxExCustomControl::KeyDown(Key, Shift); return;
  }
  // Marks the key as used; keys not handled here reach the base class unchanged.
  Key = 0;
}

void TKxCustomDialButton::GetDlgCode(TDlgCodes& Code) {
  Code.Exclude(dgcNative);
  // Asks for the arrow keys, which a form would otherwise use to move the focus between controls.
  Code.Include(dgcArrows);
}

void TKxCustomDialButton::FocusSet(HWND PreviousWindow) {
  TKxExCustomControl::FocusSet(PreviousWindow);
  Invalidate();
}

void TKxCustomDialButton::FocusKilled(HWND NextWindow) {
  // The button may be released while another window has the focus, so the press ends here.
  StopRepeat();
  FDragging = false;
  TKxExCustomControl::FocusKilled(NextWindow);
  Invalidate();
}

void TKxCustomDialButton::ColorChanged() {
  // The face colour is drawn into the bitmap. The flag is set before the base class reacts, so a
  // repaint from there already rebuilds it.
  FRedraw = true;
  TKxExCustomControl::ColorChanged();
}

void TKxCustomDialButton::ParentColorChanged() {
  // The area around the face is filled with the parent's colour and is part of the bitmap.
  FRedraw = true;
  TKxExCustomControl::ParentColorChanged();
}

void TKxCustomDialButton::CreateParams(TCreateParams& Params) {
  TKxExCustomControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) Params.Style |= WS_BORDER;
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
void TKxCustomDialButton::RedrawPointer() { Invalidate(); }

static TColor ParentBrushColor(TControl* C) { return C->GetParent() ? C->GetParent()->GetColor() : C->GetColor(); }

void TKxCustomDialButton::Paint() {
  Canvas()->Brush()->SetColor(ParentBrushColor(this));
  Canvas()->Brush()->SetStyle(bsSolid);
  // Must come before BitmapNeeded, which with themes on copies this background from the canvas
  // into the bitmap.
  DrawThemedBackground(this, Canvas(), GetClientRect(), ParentBrushColor(this));
  BitmapNeeded();
  Canvas()->Draw(0, 0, FBitmap.get());
  // Needs the bitmap ready, as it may read a pixel from it. The pointer comes last, so nothing
  // covers it.
  DrawBorder();
  DrawPointer();
}

void TKxCustomDialButton::BitmapNeeded() {
  if (!FBitmap) {
    FBitmap = std::make_unique<TBitmap>();
    FRedraw = true;
  }
  // With themes on, the bitmap holds a copy of the background and is rebuilt at each paint;
  // otherwise it is reused until something sets FRedraw.
  if (!FRedraw && !ThemeServices()->ThemesEnabled()) return;
  if (FBitmap->Width() != FSize + 1 || FBitmap->Height() != FSize + 1) FBitmap->SetSize(FSize + 1, FSize + 1);
  if (ThemeServices()->ThemesEnabled())
    FBitmap->Canvas()->CopyRect(TRect(0, 0, FSize + 1, FSize + 1), Canvas(), TRect(0, 0, FSize + 1, FSize + 1));
  DrawButton();
  DrawTicks();
}

// Draws a bevel of thin pie slices lit from the top left, then covers its middle with a flat cap
// so that only a ring shows.
void TKxCustomDialButton::DrawButton() {
  TCanvas* C = FBitmap->Canvas();
  const Integer N = 2 * FRadius + 2, D = N - 1;
  const Integer Shift = FSize / 2 - FRadius;
  C->Brush()->SetColor(ParentBrushColor(this));
  C->Brush()->SetStyle(bsSolid);
  if (!ThemeServices()->ThemesEnabled()) C->FillRect(TRect(0, 0, FSize + 1, FSize + 1));
  TPoint OldOrg = C->GetWindowOrg();
  // Moves the origin so that (0, 0) is the corner of the face's box, 11 pixels in from the
  // bitmap's corner; it is put back at the end.
  C->SetWindowOrg(TPoint(-Shift, -Shift));
  const TColor High = clBtnHighlight, Face = GetColor(), Shadow = Halved(GetColor());
  // Without this each slice would get an outline that hides the gradient.
  C->Pen()->SetStyle(psClear);
  for (Integer I = 0; I < N; ++I) {
    // Fades from the highlight at the top left corner (I = 0, cosine 1) to the face colour at the
    // top right and bottom left, where the cosine is 0.
    C->Brush()->SetColor(Blend(std::cos(I * (M_PI / 2) / D), High, Face));
    C->Pie(0, 0, D, D, I + 1, 0, I - 1, 0);
    C->Pie(0, 0, D, D, 0, I - 1, 0, I + 1);
  }
  for (Integer I = 0; I < N; ++I) {
    // Goes on from the face colour at those two corners to the shadow at the bottom right.
    C->Brush()->SetColor(Blend(1 - std::sin(I * (M_PI / 2) / D), Face, Shadow));
    C->Pie(0, 0, D, D, D, I + 1, D, I - 1);
    C->Pie(0, 0, D, D, I - 1, D, I + 1, D);
  }
  // The edge is a percentage of the radius plus one pixel: 5 percent of 15 gives 0 + 1.
  const Integer E = FButtonEdge * FRadius / 100 + 1;
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetColor(Face);
  C->Brush()->SetColor(Face);
  C->Ellipse(E, E, D - E, D - E);
  C->Brush()->SetStyle(bsClear);
  C->Pen()->SetColor(clBtnText);
  C->Ellipse(0, 0, D, D);
  C->SetWindowOrg(OldOrg);
  FRedraw = false;
}

void TKxCustomDialButton::DrawTick(TCanvas* Canvas, TKxDialTick& Tick) {
  TKxDialAngle A = PosToAngle(Tick.Value);
  TPoint From = AngleToPoint(A, GetCenter(), FRadius), To = AngleToPoint(A, GetCenter(), FRadius + Tick.Length);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetColor(Tick.Color);
  Canvas->MoveTo(From.X, From.Y);
  Canvas->LineTo(To.X, To.Y);
  Tick.Changed = false;
}

void TKxCustomDialButton::DrawTicks() {
  // SetTick stores ticks in this style too; they are just not shown.
  if (FTickStyle == tsNone) return;
  for (auto& T : FTicks) DrawTick(FBitmap->Canvas(), *T);
}

void TKxCustomDialButton::DrawBorder() {
  TRect R = GetClientRect();
  InflateRect(R, -1, -1);
  // With themes on there is no single parent colour, so the frame takes the one found in the
  // bitmap's corner.
  TColor Color = ThemeServices()->ThemesEnabled() ? FBitmap->Canvas()->GetPixel(0, 0) : ParentBrushColor(this);
  Canvas()->Brush()->SetStyle(bsClear);
  Canvas()->Pen()->SetStyle(psSolid);
  Canvas()->Pen()->SetColor(Color);
  Canvas()->Rectangle(R);
  if (Focused()) {
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->DrawFocusRect(R);
  }
}

// Draws the pointer for the current angle and records its bounding box, which MouseDown uses to
// tell a drag from a press beside it.
void TKxCustomDialButton::DrawPointer() {
  if (!HandleAllocated()) return;
  TCanvas* C = Canvas();
  const TPoint Center = GetCenter();
  // Keeps the pointer on the flat cap: with radius 15 and edge 5, R is 15 * 95 / 100 = 14 and B is
  // 13.
  const Integer R = FRadius * (100 - FButtonEdge) / 100, B = R - 1;
  const TColor Color = FState ? FPointerColorOn : FPointerColorOff;
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetColor(Color);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color);
  const TKxDialAngle A = GetAngle();
  TRect Box;
  auto Grow = [&](const TPoint& P) {
    // An untouched box is all zero; the first point makes it one pixel large, and later points
    // extend it.
    if (Box.IsEmpty() && Box.Left == 0 && Box.Right == 0)
      Box = TRect(P.X, P.Y, P.X + 1, P.Y + 1);
    else
      Box = TRect(std::min(Box.Left, P.X), std::min(Box.Top, P.Y), std::max(Box.Right, P.X + 1),
                  std::max(Box.Bottom, P.Y + 1));
  };
  auto DotSquare = [&](TPoint& P, Integer& E) {
    // PointerSize is the diameter in percent of B, hence 200: 13 * 33 / 200 = 2. The dot's centre
    // lies at B - E, so its outer side touches B.
    E = B * FPointerSize / 200;
    P = AngleToPoint(A, Center, B - E);
    if (P.X > Center.X) ++P.X;
    if (P.Y > Center.Y) ++P.Y;
  };
  switch (FPointerShape) {
    case psLine: {
      // Runs inwards from B: size 33 ends at 13 * 68 / 100 = 8, and size 100 reaches the centre.
      TPoint P1 = AngleToPoint(A, Center, B), P2 = AngleToPoint(A, Center, B * (101 - FPointerSize) / 100);
      C->MoveTo(P1.X, P1.Y);
      C->LineTo(P2.X, P2.Y);
      Grow(P1);
      Grow(P2);
      break;
    }
    case psTriangle: {
      TPoint T = AngleToPoint(A, Center, B);
      Integer L = B * FPointerSize / 100;
      // Seen from the tip, the centre lies at A + 1800, so 1500 to either side puts the two
      // corners 30 degrees off that line. With equal sides L this is an equilateral triangle
      // pointing outwards.
      TPoint P1 = AngleToPoint(A - 1500, T, L), P2 = AngleToPoint(A + 1500, T, L);
      C->Polygon({T, P1, P2});
      Grow(T);
      Grow(P1);
      Grow(P2);
      break;
    }
    case psDot: {
      TPoint P;
      Integer E = 0;
      DotSquare(P, E);
      C->Ellipse(P.X - E, P.Y - E, P.X + E, P.Y + E);
      Grow(TPoint(P.X - E, P.Y - E));
      Grow(TPoint(P.X + E, P.Y + E));
      break;
    }
    case psOwnerDraw: {
      if (!OnDrawPointer) break;
      TPoint P;
      Integer E = 0;
      DotSquare(P, E);
      TRect Square(P.X - E, P.Y - E, P.X + E, P.Y + E);
      TPoint Org = C->GetWindowOrg();
      // Clip regions use device coordinates, so the window origin is subtracted; the ellipse is
      // one pixel larger than the square on each side.
      TPoint DevTopLeft(Square.Left - 1 - Org.X, Square.Top - 1 - Org.Y);
      HRGN Rgn = CreateEllipticRgn(DevTopLeft.X, DevTopLeft.Y, DevTopLeft.X + Square.Width() + 2,
                                   DevTopLeft.Y + Square.Height() + 2);
      C->SaveState();
      struct TClipGuard {
        TCanvas* C;
        HRGN R;
        // Runs even if the handler throws, so the canvas gets its old clipping back and the region
        // is deleted.
        ~TClipGuard() {
          C->RestoreState();
          DeleteRgn(R);
        }
      } Guard{C, Rgn};
      if (const TClipRegion* Clip = RegionOfHandle(Rgn)) C->SelectClipRegion(Clip);
      Grow(Square.TopLeft());
      Grow(Square.BottomRight());
      // Stored before the handler runs, as this case returns without reaching the code at the end.
      FPointerRect = Box;
      InflateRect(FPointerRect, 1, 1);
      FPointerDrawn = true;
      OnDrawPointer(this, Square);
      return;
    }
  }
  FPointerRect = Box;
  InflateRect(FPointerRect, 1, 1);
  // False if owner drawing has no handler; each press then turns the knob by steps.
  FPointerDrawn = !Box.IsEmpty();
}

// ---------------------------------------------------------------------------
// Type information
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomDialButton, TKxExCustomControl, nullptr, {})
VCL_CLASS_EX(TKxDialButton, TKxCustomDialButton, &DefaultFactory<TKxDialButton>, {
  using T = TKxDialButton;
  PublishExWinControl<T>(Rec);
  Published<T>(Rec)
      .Redeclare("Color")
      .Redeclare("ParentColor")
      .Default(true)
      .Redeclare("TabStop")
      .Default(true)
      .Prop("Angle", &T::GetAngle, &T::SetAngle)
      .Stored(false)
      .Prop("BorderStyle", &T::GetBorderStyle, &T::SetBorderStyle)
      .Default(bsNone)
      .Prop("ButtonEdge", &T::GetButtonEdge, &T::SetButtonEdge)
      .Default(5)
      .Prop("DefaultPos", &T::GetDefaultPos, &T::SetDefaultPos)
      .Default(0)
      .Prop("Frequency", &T::GetFrequency, &T::SetFrequency)
      .Default(10)
      .Prop("LargeChange", &T::GetLargeChange, &T::SetLargeChange)
      .Default(2)
      .Prop("Max", &T::GetMax, &T::SetMax)
      .Default(100)
      .Prop("MaxAngle", &T::GetMaxAngle, &T::SetMaxAngle)
      .Default(3300)
      .Prop("Min", &T::GetMin, &T::SetMin)
      .Default(0)
      .Prop("MinAngle", &T::GetMinAngle, &T::SetMinAngle)
      .Default(300)
      .Prop("PointerColorOn", &T::GetPointerColorOn, &T::SetPointerColorOn)
      .Type(TypeInfoColor())
      .Default(clBtnText)
      .Prop("PointerColorOff", &T::GetPointerColorOff, &T::SetPointerColorOff)
      .Type(TypeInfoColor())
      .Default(clGrayText)
      .Prop("PointerSize", &T::GetPointerSize, &T::SetPointerSize)
      .Default(33)
      .Prop("PointerShape", &T::GetPointerShape, &T::SetPointerShape)
      .Default(psLine)
      .Prop("Position", &T::GetPosition, &T::SetPosition)
      .Default(0)
      .Prop("Radius", &T::GetRadius, &T::SetRadius)
      .Default(15)
      .Prop("RepeatDelay", &T::GetRepeatDelay, &T::SetRepeatDelay)
      .Default(400)
      .Prop("RepeatRate", &T::GetRepeatRate, &T::SetRepeatRate)
      .Default(100)
      .Prop("SmallChange", &T::GetSmallChange, &T::SetSmallChange)
      .Default(1)
      .Prop("State", &T::GetState, &T::SetState)
      .Default(true)
      .Prop("TickStyle", &T::GetTickStyle, &T::SetTickStyle)
      .Default(tsAuto)
      .Prop("OnChange", &T::OnChange)
      .Prop("OnDrawPointer", &T::OnDrawPointer);
})

}  // namespace kx
