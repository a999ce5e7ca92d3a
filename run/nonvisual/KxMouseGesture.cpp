/*
 * Turns the mouse's path while a button is held into a string of direction characters and fires
 * the matching event on release. The thread's WH_MOUSE callback passes screen positions to the
 * recogniser: a press starts a gesture, a move extends it, a release ends it and runs the
 * handlers. That order matters, because the press clears what the previous gesture collected. The
 * callback is a plain function with no object behind it, so the recogniser, the hook handle and
 * the watched button messages sit in file-level variables, written only by the hook component that
 * created the recogniser.
 */
#include "KxMouseGesture.h"

#include <cmath>

#include "Classes.Threads.h"
#include "KxNonVisualConst.h"
#include "win/Hooks.h"
#include "win/Messages.h"

namespace kx {

VCL_ENUM(TKxActivationMode, amAppStart, amManual)

VCL_CLASS_EX(TKxMouseGesture, TKxComponent, &DefaultFactory<TKxMouseGesture>, {
  using G = TKxMouseGesture;
  Published<G>(Rec)
      .Prop("TrailLimit", &G::GetTrailLimit, &G::SetTrailLimit).Default(1000)
      .Prop("TrailInterval", &G::GetTrailInterval, &G::SetTrailInterval).Default(2)
      .Prop("Grid", &G::GetGrid, &G::SetGrid).Default(15)
      .Prop("Delay", &G::GetDelay, &G::SetDelay).Default(500)
      .Prop("Active", &G::GetActive, &G::SetActive).Default(1)
      .Prop("OnMouseGestureCustomInterpretation", &G::OnMouseGestureCustomInterpretation)
      .Prop("OnMouseGestureCancelled", &G::OnMouseGestureCancelled)
      .Prop("OnMouseGestureUp", &G::OnMouseGestureUp)
      .Prop("OnMouseGestureDown", &G::OnMouseGestureDown)
      .Prop("OnMouseGestureLeft", &G::OnMouseGestureLeft)
      .Prop("OnMouseGestureRight", &G::OnMouseGestureRight)
      .Prop("OnMouseGestureLeftLowerEdge", &G::OnMouseGestureLeftLowerEdge)
      .Prop("OnMouseGestureRightLowerEdge", &G::OnMouseGestureRightLowerEdge)
      .Prop("OnMouseGestureLeftUpperEdge", &G::OnMouseGestureLeftUpperEdge)
      .Prop("OnMouseGestureRightUpperEdge", &G::OnMouseGestureRightUpperEdge);
})

namespace {
// These codes travel through the object slots of the gesture list and come back in the switch of
// EndMouseGesture. gcLeft is 0 and is therefore stored as a null pointer, so a hit is judged by
// its index and not by its object.
enum TGestureCode { gcLeft, gcRight, gcUp, gcDown, gcLeftUpper, gcRightUpper, gcLeftLower, gcRightLower };
}

TKxMouseGesture::TKxMouseGesture(TComponent* AOwner) : TKxComponent(AOwner), FGestureList(new TStringList) {
  FGestureList->SetSorted(true);
  LoadGestureTable();
  FActive = !ComponentState().Contains(csDesigning);
}

TKxMouseGesture::~TKxMouseGesture() = default;

void TKxMouseGesture::LoadGestureTable() {
  FGestureList->Clear();
  const struct { const char* Text; Integer Code; } Table[] = {
      {"L", gcLeft}, {"R", gcRight}, {"U", gcUp}, {"D", gcDown},
      {"7", gcLeftUpper}, {"9", gcRightUpper}, {"1", gcLeftLower}, {"3", gcRightLower}};
  for (const auto& E : Table) FGestureList->AddObject(E.Text, reinterpret_cast<TObject*>(intptr_t(E.Code)));
}

void TKxMouseGesture::SetActive(bool Value) { FActive = ComponentState().Contains(csDesigning) ? false : Value; }
// An out-of-range value falls back to the default instead of the nearest bound: 50 and 20000 both
// give 1000.
void TKxMouseGesture::SetTrailLimit(Integer Value) { FTrailLimit = Value < 100 || Value > 10000 ? 1000 : Value; }
void TKxMouseGesture::SetTrailInterval(Integer Value) { FTrailInterval = Value < 1 || Value > 100 ? 2 : Value; }
void TKxMouseGesture::SetGrid(Integer Value) {
  FGrid = Value < 10 || Value > 500 ? 15 : Value;
  // TrailMouseGesture compares against the half, so it must follow the grid; integer division
  // makes 15 give 7.
  FGridHalf = FGrid / 2;
}
void TKxMouseGesture::SetDelay(Integer Value) { FDelay = Value < 500 ? 500 : Value; }

void TKxMouseGesture::AddGestureChar(Char C) {
  // Several steps in one direction leave a single character: the steps R, R, D, D, R give "RDR".
  if (C == FLastPushed) return;
  FGesture += C;
  FLastPushed = C;
}

void TKxMouseGesture::StartMouseGesture(Integer X, Integer Y) {
  if (!FActive) return;
  FLastPushed = 0;
  FGesture.clear();
  FInProgress = true;
  FTrailCount = 0;
  FTrailX = X;
  FTrailY = Y;
}

void TKxMouseGesture::TrailMouseGesture(Integer X, Integer Y) {
  if (!FActive) return;
  // Each reported move counts as one trail point; a trail longer than the
  // limit is no longer followed (what was collected still counts at the end).
  if (!FInProgress || ++FTrailCount > FTrailLimit) {
    FInProgress = false;
    return;
  }
  const Integer Dx = X - FTrailX, Dy = Y - FTrailY;
  const Integer Adx = std::abs(Dx), Ady = std::abs(Dy);
  FTrailX = X;
  FTrailY = Y;
  // Each step is measured from the previous reported move, not from the press. A step under half a
  // grid cell on both axes adds nothing: with the default 7, (6, -6) is dropped while (7, 0)
  // counts.
  if (Adx < FGridHalf && Ady < FGridHalf) return;
  if (FDTolerance != 0) {
    // With the tolerance at 75, T is 0.25 and a step is diagonal when its shorter side is at least
    // a quarter of the longer. (20, -8) gives R2 = 0.4 and adds '9', since y grows downwards; (40,
    // -5) gives 0.125 and falls through to 'R'. A zero side gets the ratio 0.0, which avoids the
    // division and keeps straight steps out.
    const double T = 1.0 - FDTolerance / 100.0;
    const double R1 = Ady == 0 ? 0.0 : double(Adx) / Ady;
    const double R2 = Adx == 0 ? 0.0 : double(Ady) / Adx;
    if ((T <= R1 && R1 <= 1.0) || (T <= R2 && R2 <= 1.0)) {
      if (Dx < 0 && Dy > 0) AddGestureChar('1');
      else if (Dx > 0 && Dy > 0) AddGestureChar('3');
      else if (Dx < 0 && Dy < 0) AddGestureChar('7');
      else if (Dx > 0 && Dy < 0) AddGestureChar('9');
      return;
    }
  }
  if (Ady < Adx) {
    if (Dx > 0) AddGestureChar('R');
    else if (Dx < 0) AddGestureChar('L');
  } else if (Ady > Adx) {
    if (Dy > 0) AddGestureChar('D');
    else if (Dy < 0) AddGestureChar('U');
  }
}

void TKxMouseGesture::EndMouseGesture() {
  if (!FActive) return;
  FInProgress = false;
  if (FGesture.empty()) {
    DoMouseGestureCancelled();
    return;
  }
  // The copy keeps the text stable if a handler starts another gesture. No member is read once a
  // handler has run, because a handler may free the hook component and this recogniser with it.
  const String G = FGesture;
  // An assigned custom handler takes the gesture over completely, so the single direction events
  // stay silent even for strings it ignores.
  if (DoMouseGestureCustomInterpretation(G)) return;
  Integer Index = FGestureList->IndexOf(G);
  // Longer strings such as "RD" are not in the table and reach only the custom handler.
  if (Index < 0) return;
  switch (Integer(intptr_t(FGestureList->Objects(Index)))) {
    case gcLeft: DoMouseGestureLeft(); break;
    case gcRight: DoMouseGestureRight(); break;
    case gcUp: DoMouseGestureUp(); break;
    case gcDown: DoMouseGestureDown(); break;
    case gcLeftUpper: DoMouseGestureLeftUpperEdge(); break;
    case gcRightUpper: DoMouseGestureRightUpperEdge(); break;
    case gcLeftLower: DoMouseGestureLeftLowerEdge(); break;
    case gcRightLower: DoMouseGestureRightLowerEdge(); break;
    default: break;
  }
}

void TKxMouseGesture::Fire(const TNotifyEvent& E) {
  // Calling through a local copy keeps the callable alive if the handler reassigns the event or
  // frees this object while it runs.
  if (auto Handler = E) Handler(this);
}
void TKxMouseGesture::DoMouseGestureRight() { Fire(OnMouseGestureRight); }
void TKxMouseGesture::DoMouseGestureLeft() { Fire(OnMouseGestureLeft); }
void TKxMouseGesture::DoMouseGestureUp() { Fire(OnMouseGestureUp); }
void TKxMouseGesture::DoMouseGestureDown() { Fire(OnMouseGestureDown); }
void TKxMouseGesture::DoMouseGestureLeftLowerEdge() { Fire(OnMouseGestureLeftLowerEdge); }
void TKxMouseGesture::DoMouseGestureRightUpperEdge() { Fire(OnMouseGestureRightUpperEdge); }
void TKxMouseGesture::DoMouseGestureLeftUpperEdge() { Fire(OnMouseGestureLeftUpperEdge); }
void TKxMouseGesture::DoMouseGestureRightLowerEdge() { Fire(OnMouseGestureRightLowerEdge); }
void TKxMouseGesture::DoMouseGestureCancelled() { Fire(OnMouseGestureCancelled); }
bool TKxMouseGesture::DoMouseGestureCustomInterpretation(const String& AGesture) {
  auto Handler = OnMouseGestureCustomInterpretation;
  if (!Handler) return false;
  Handler(this, AGesture);
  return true;
}

// ---------------------------------------------------------------------------
// The hook
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxMouseGestureHook, TKxComponent, &DefaultFactory<TKxMouseGestureHook>, {
  using H = TKxMouseGestureHook;
  Published<H>(Rec)
      .Prop("Active", &H::GetActive, &H::SetActive)
      .NoDefault()
      .Stored(&H::IsActiveStored)
      .Prop("ActivationMode", &H::GetActivationMode, &H::SetActivationMode).Default(amAppStart)
      .Prop("MouseButton", &H::GetMouseButton, &H::SetMouseButton).Default(mbRight)
      .Prop("OnMouseGestureCustomInterpretation", &H::GetMouseGestureCustomInterpretation,
            &H::SetMouseGestureCustomInterpretation);
})

namespace {
TKxMouseGesture* GRecogniser = nullptr;
bool GHooked = false;
bool GHookActive = false;
HHOOK GHook = 0;
UINT GButtonDown = WM_RBUTTONDOWN;
UINT GButtonUp = WM_RBUTTONUP;

LRESULT KxMouseGestureHook(Integer Code, WPARAM WParam, LPARAM LParam) {
  // A gesture handler may free the hook component, which unhooks: the
  // message still goes on to the hooks after this one.
  const HHOOK Self = GHook;
  // Win32 wants a negative code passed on without being handled.
  if (Code >= 0 && GHookActive && GRecogniser) {
    const TPoint Pt = reinterpret_cast<const MOUSEHOOKSTRUCT*>(LParam)->pt;
    const UINT Msg = UINT(WParam);
    if (Msg == WM_MOUSEMOVE) GRecogniser->TrailMouseGesture(Pt.X, Pt.Y);
    // A press soon after the last one comes as a double click: it starts a
    // gesture all the same.
    if (Msg == GButtonDown || Msg == GButtonDown + 2) GRecogniser->StartMouseGesture(Pt.X, Pt.Y);
    else if (Msg == GButtonUp) GRecogniser->EndMouseGesture();
  }
  return CallNextHookEx(Self, Code, WParam, LParam);
}
}  // namespace

TKxMouseGestureHook::TKxMouseGestureHook(TComponent* AOwner) : TKxComponent(AOwner) {
  CreateForThreadOrSystem(Cardinal(MainThreadID));
  FActiveStreamed = false;  // what construction sets was not read
}

TKxMouseGestureHook::TKxMouseGestureHook(TComponent* AOwner, Cardinal ThreadID) : TKxComponent(AOwner) {
  CreateForThreadOrSystem(ThreadID);
  FActiveStreamed = false;
}

void TKxMouseGestureHook::CreateForThreadOrSystem(Cardinal ThreadID) {
  if (GHooked || GRecogniser) {
    // A form being read (a second instance of a form that holds a hook
    // component) still loads: its component stays without hook and
    // recogniser (HookInstalled is false). Made in code, it raises.
    if (Owner() && (Owner()->ComponentState().Contains(csLoading) || Owner()->ComponentState().Contains(csReading))) {
      SetActive(FActivationMode == amAppStart);  // its own value only
      return;
    }
    throw EQuillException(RsECannotHookTwice);
  }
  // Refused before the recogniser exists, so no shared state is left behind.
  if (ThreadID == 0) throw EQuillException(RsEHookAllThreads);
  GRecogniser = new TKxMouseGesture(nullptr);
  // Set before SetMouseButton and SetActive are called, because both touch the shared variables
  // only when this flag is on.
  FOwnsRecogniser = true;
  // The button the component names and the one the hook watches agree from
  // the start (a former hook component may have chosen another).
  SetMouseButton(mbRight);
  if (ComponentState().Contains(csDesigning)) {
    FActive = false;
    return;
  }
  // At run time the hook follows ActivationMode from the start: amAppStart
  // recognises gestures at once, amManual waits for Active.
  SetActive(FActivationMode == amAppStart);
  FCurrentHook = SetWindowsHookEx(WH_MOUSE, &KxMouseGestureHook, 0, DWORD(ThreadID));
  // A failed installation raises nothing; it shows only in HookInstalled.
  FHookInstalled = FCurrentHook != 0;
  GHooked = FHookInstalled;
  GHook = FCurrentHook;
  GRecogniser->OnMouseGestureCustomInterpretation = FOnMouseGestureCustomInterpretation;
}

TKxMouseGestureHook::~TKxMouseGestureHook() {
  // A component whose construction failed installed nothing and frees
  // nothing of the working one.
  if (FOwnsRecogniser) {
    // The recogniser goes before the hook: with GRecogniser null, a callback that still arrives
    // only passes its message on.
    delete GRecogniser;
    GRecogniser = nullptr;
    GHookActive = false;
  }
  if (FHookInstalled && GHooked && UnhookWindowsHookEx(FCurrentHook)) {
    GHooked = false;
    GHook = 0;
  }
}

TKxMouseGesture* TKxMouseGestureHook::GetMouseGesture() { return GRecogniser; }

// The constructor ran before any property was read and so assumed amAppStart. A form with amManual
// and no stored Active is switched off here; a stored Active wins over the mode.
void TKxMouseGestureHook::Loaded() {
  TKxComponent::Loaded();
  // A form the designer wrote holds no Active (it is always false there):
  // at run time the component follows its ActivationMode then.
  if (!ComponentState().Contains(csDesigning) && !FActiveStreamed) SetActive(FActivationMode == amAppStart);
  FActiveStreamed = false;
}

void TKxMouseGestureHook::SetActive(bool Value) {
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) FActiveStreamed = true;
  FActive = ComponentState().Contains(csDesigning) ? false : Value;
  // A component loaded beside the working one keeps its own value without switching the shared
  // hook.
  if (FOwnsRecogniser) GHookActive = FActive;
}

void TKxMouseGestureHook::SetMouseButton(TMouseButton Value) {
  FMouseButton = Value;
  if (!FOwnsRecogniser) return;
  switch (Value) {
    case mbLeft: GButtonDown = WM_LBUTTONDOWN; GButtonUp = WM_LBUTTONUP; break;
    case mbMiddle: GButtonDown = WM_MBUTTONDOWN; GButtonUp = WM_MBUTTONUP; break;
    default: GButtonDown = WM_RBUTTONDOWN; GButtonUp = WM_RBUTTONUP; break;
  }
}

void TKxMouseGestureHook::SetMouseGestureCustomInterpretation(const TOnMouseGestureCustomInterpretation& Value) {
  FOnMouseGestureCustomInterpretation = Value;
  // Handlers reached through the hook get the recogniser as Sender, not this component.
  if (FOwnsRecogniser && GRecogniser) GRecogniser->OnMouseGestureCustomInterpretation = Value;
}

bool TKxMouseGestureHook::DoMouseGestureCustomInterpretation(const String& AGesture) {
  auto Handler = FOnMouseGestureCustomInterpretation;
  if (!Handler) return false;
  Handler(this, AGesture);
  return true;
}

}  // namespace kx
