// Docking: dock sites, dock clients, the dock drag object, manual docking
// and floating.
//
// A control docks into a site through CM_DOCKCLIENT (the site's DockDrop),
// leaves it through CM_UNDOCKCLIENT (the site's DoUnDock) and floats through
// CM_FLOAT. Dock moves a control between sites and keeps both sites' dock
// client lists in step; a site that uses a dock manager hands the layout of
// its clients to it.
#include <algorithm>
#include <cmath>

#include "SysUtils.h"
#include "vcl/Controls.internal.h"
#include "vcl/Forms.h"

namespace vcl {

const TGUID IDockManager::IID = TGUID::FromString("{3F6A2C91-5B0E-4D7A-9E21-7C48B1D0A6E3}");

namespace {

// The list is allocated once and not deleted, so a site destroyed late in program shutdown can
// still take itself out of it.
std::vector<TWinControl*>& SiteList() {
  static auto* L = new std::vector<TWinControl*>;
  return *L;
}

// Removing before adding keeps a site from being listed twice; registering one again moves it to
// the end, and unregistering one that is not listed changes nothing. The order matters to
// FindDockSite, which falls back on the earliest candidate.
void RegisterDockSite(TWinControl* Site, bool Register) {
  auto& L = SiteList();
  L.erase(std::remove(L.begin(), L.end(), Site), L.end());
  if (Register) L.push_back(Site);
}

// The screen rectangle of a control (its window rectangle for a form).
TRect ScreenBounds(TControl* C) {
  // Without a window handle there is no window rectangle to ask for, so the position is then
  // worked out from the parent below.
  if (auto* W = dynamic_cast<TWinControl*>(C); W && W->HandleAllocated()) {
    TRect R;
    GetWindowRect(W->WindowHandle(), R);
    return R;
  }
  if (!C->Parent()) return C->BoundsRect();
  TPoint O = C->Parent()->ClientToScreen(TPoint(C->Left(), C->Top()));
  return Bounds(O.X, O.Y, C->Width(), C->Height());
}

// A floating host is just the frame of the one control it holds.
bool IsFloatingHost(TControl* Client, TWinControl* Site) {
  // A window that has a parent or is itself docked does not stand alone on the screen, so it
  // cannot be a floating host.
  if (!Site || Site->Parent() || Site->HostDockSite()) return false;
  TClass C = Client->GetFloatingDockSiteClass();
  // A control whose floating class is its own floats as itself and has no host. InheritsFrom also
  // accepts hosts of a class derived from the requested one.
  return C && C != Client->ClassType() && Site->ClassType()->InheritsFrom(C);
}

// Places a floating host so that its client area covers R (screen).
void PlaceClientArea(TWinControl* Host, const TRect& R) {
  // The frame's size is not known beforehand, so the host is first put at R, then sized by its
  // client area, and finally shifted by however far the client origin missed R. With R.Left = 100
  // and a border of 8 the client area starts at 108, so Left becomes 100 + 100 - 108 = 92.
  Host->SetBounds(R.Left, R.Top, R.Width(), R.Height());
  Host->SetClientWidth(R.Width());
  Host->SetClientHeight(R.Height());
  TPoint CO = Host->ClientToScreen(TPoint(0, 0));
  Host->SetBounds(Host->Left() + R.Left - CO.X, Host->Top() + R.Top - CO.Y, Host->Width(), Host->Height());
}

}  // namespace

// ---------------------------------------------------------------------------
// TDragDockObject
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDragDockObject, TBaseDragControlObject, nullptr, (void)0)

TDragDockObject::TDragDockObject(TControl* AControl) : TBaseDragControlObject(AControl) {
  FBrush = std::make_unique<TBrush>();
  FBrush->SetColor(clGray);
  if (AControl) DockRect = ScreenBounds(AControl);
}

TDragDockObject::~TDragDockObject() = default;

void TDragDockObject::SetBrush(TBrush* Value) {
  if (Value) FBrush->Assign(Value);
}

TCursor TDragDockObject::GetDragCursor(bool Accepted, Integer, Integer) { return crDefault; }

// Only the size of ARect counts; the position follows the mouse. MouseDeltaX and MouseDeltaY are
// fractions of the size, so the grabbed spot stays under the cursor even when the size changes:
// with a width of 200, MouseDeltaX = 0.25 and DragPos.X = 500, the left edge is 500 - 50 = 450.
void TDragDockObject::AdjustDockRect(const TRect& ARect) {
  const Integer W = ARect.Width(), H = ARect.Height();
  const Integer L = DragPos.X - Integer(std::lround(W * MouseDeltaX));
  const Integer T = DragPos.Y - Integer(std::lround(H * MouseDeltaY));
  DockRect = Bounds(L, T, W, H);
}

// Nothing is painted here: the rectangle is recorded as the one shown, and EraseDragDockImage
// clears that record again.
void TDragDockObject::DrawDragDockImage() {
  FShownRect = DockRect;
  EraseDockRect = true;
}

void TDragDockObject::EraseDragDockImage() {
  FShownRect = TRect();
  EraseDockRect = false;
}

// ---------------------------------------------------------------------------
// TControl: dock clients
// ---------------------------------------------------------------------------
void TControl::SetHostDockSite(TWinControl* Value) {
  // FHostDockSite is not set here, because Dock needs the old value to take the control off the
  // previous site's list.
  if (Value == FHostDockSite) return;
  if (Value)
    Dock(Value, BoundsRect());
  else
    Dock(nullptr, ScreenBounds(this));
}

bool TControl::Floating() const {
  auto* Self = const_cast<TControl*>(this);
  // An undocked control counts as floating when it can float as itself, as a form does. Any other
  // control floats when its dock site is a floating host.
  if (!FHostDockSite) return GetFloatingDockSiteClass() == ClassType();
  return IsFloatingHost(Self, FHostDockSite);
}

TClass TControl::GetFloatingDockSiteClass() const {
  if (FFloatingDockSiteClass) return FFloatingDockSiteClass;
  if (Is<TCustomForm>(const_cast<TControl*>(this))) return ClassType();
  return TCustomDockForm::StaticClass();
}

TAlign TControl::GetDockEdge(const TPoint& P) {
  // Points on or beyond an edge are settled first, left and right before top and bottom, so (-5,
  // -5) gives alLeft.
  if (P.X <= 0) return alLeft;
  if (P.X >= FWidth) return alRight;
  if (P.Y <= 0) return alTop;
  if (P.Y >= FHeight) return alBottom;
  // Inside: the side whose edge is nearest; ties go left, right, top, bottom.
  const Integer D[4] = {P.X, FWidth - P.X, P.Y, FHeight - P.Y};
  const TAlign Side[4] = {alLeft, alRight, alTop, alBottom};
  // For a 100 by 40 control and the point (30, 10) the distances are 30, 70, 10 and 30, so the
  // third is the smallest and the result is alTop.
  Integer Best = 0;
  for (Integer I = 1; I < 4; ++I)
    if (D[I] < D[Best]) Best = I;
  return Side[Best];
}

void TControl::DoStartDock(TDragObject*& DragObject) {
  // Without a handler, or when the handler creates no object, DragObject comes back null, whatever
  // it held before.
  TDragDockObject* D = nullptr;
  if (OnStartDock) OnStartDock(this, D);
  DragObject = D;
}

void TControl::DoEndDock(TObject* Target, Integer X, Integer Y) {
  if (OnEndDock) OnEndDock(this, Target, X, Y);
}

void TControl::DoDock(TWinControl* NewDockSite, TRect& ARect) {}

TWinControl* TControl::CreateFloatingDockSite(const TRect& R) {
  TClass C = GetFloatingDockSiteClass();
  // Null tells Dock that the control needs no host and floats as itself.
  if (!C || C == ClassType()) return nullptr;
  TObject* O = C->Create(Application);
  auto* Host = dynamic_cast<TWinControl*>(O);
  if (!Host) {
    // The object just made is of no use as a host and is deleted before the exception leaves,
    // since no caller would receive it.
    delete O;
    throw EInvalidOperation(Format("%s cannot be a floating dock site", {C->Name}));
  }
  PlaceClientArea(Host, R);
  return Host;
}

void TControl::Dock(TWinControl* NewDockSite, const TRect& ARect) {
  if (!NewDockSite && GetFloatingDockSiteClass() != ClassType()) {
    // Floating a control that cannot stand alone: it goes on a host form.
    TWinControl* Host = CreateFloatingDockSite(ARect);
    if (Host) {
      // The nested Dock call has a non-null site, so it does not come back into this branch. The
      // host is shown after the control is on it, and stays hidden for a hidden control.
      Host->SetText(GetText());
      Dock(Host, Host->GetClientRect());
      if (FVisible) Host->Show();
      return;
    }
  }
  // DoDock gets a copy, so an override can change the rectangle used below without touching the
  // caller's.
  TRect R = ARect;
  DoDock(NewDockSite, R);
  TWinControl* Prev = FHostDockSite;
  // A floating host does not count as a site here: the size a control has on one is not a docked
  // size and must not be remembered as such.
  const bool PrevWasSite = Prev && !IsFloatingHost(this, Prev);
  // Docking again into the same site skips the list changes, so the client is not listed twice;
  // only its parent and bounds are set anew.
  if (Prev != NewDockSite) {
    if (Prev) {
      auto& L = Prev->FDockClients;
      L.erase(std::remove(L.begin(), L.end(), this), L.end());
      // The size it had docked is what it gets when it docks again.
      if (PrevWasSite) {
        FLRDockWidth = FWidth;
        FTBDockHeight = FHeight;
      }
    } else if (NewDockSite && !IsFloatingHost(this, NewDockSite)) {
      // The size it has on its own is what it floats with later.
      FUndockWidth = FWidth;
      // This is recorded when a control with no site at all docks into a real one. Coming from a
      // floating host leaves the stored undocked size as it was.
      FUndockHeight = FHeight;
    }
    if (NewDockSite) NewDockSite->FDockClients.push_back(this);
  }
  // The flag covers the changes of parent and bounds, and the guard clears it even when one of
  // them throws.
  ControlState.Include(csDocking);
  struct TGuard {
    TControl* C;
    ~TGuard() { C->ControlState.Exclude(csDocking); }
  } Guard{this};
  // Set before the control is moved, so that code run by the new parent or bounds already sees the
  // new site.
  FHostDockSite = NewDockSite;
  if (NewDockSite) {
    NewDockSite->DoAddDockClient(this, R);
  } else {
    // A form floats as itself.
    SetParent(nullptr);
    SetBounds(R.Left, R.Top, R.Width(), R.Height());
  }
  // The old site is told last, when the client is off its list and has its new place.
  if (Prev && Prev != NewDockSite) Prev->DoRemoveDockClient(this);
}

bool TControl::ManualDock(TWinControl* NewDockSite, TControl* DropControl, TAlign ControlSide) {
  if (!NewDockSite) {
    // Without a target the control floats from its present top left corner, with its remembered
    // undocked size rather than its current one.
    TRect R = ScreenBounds(this);
    return ManualFloat(Bounds(R.Left, R.Top, GetUndockWidth(), GetUndockHeight()));
  }
  // Docking into itself or into a control it contains would make the control its own ancestor.
  if (NewDockSite == static_cast<TControl*>(this) ||
      (Is<TWinControl>(this) && static_cast<TWinControl*>(this)->ContainsControl(NewDockSite)))
    throw EInvalidOperation(Format("Control '%s' cannot be docked into itself", {GetName()}));
  TDragDockObject Obj(this);
  Obj.DropAlign = ControlSide;
  Obj.DropOnControl = DropControl;
  Obj.Floating = false;
  Obj.DragTarget = NewDockSite;
  // The rectangle is in screen coordinates: the control's current size at the site's client
  // origin, unless a dock manager replaces it.
  TPoint O = NewDockSite->ClientOrigin();
  Obj.DockRect = Bounds(O.X, O.Y, FWidth, FHeight);
  if (NewDockSite->UseDockManager() && NewDockSite->DockManager())
    NewDockSite->DockManager()->PositionDockRect(this, DropControl, ControlSide, Obj.DockRect);
  // The old site may refuse. Nothing about the control has been changed up to here, so a refusal
  // leaves it docked as it was.
  if (FHostDockSite && !FHostDockSite->DoUnDock(NewDockSite, this)) return false;
  // There is no mouse, so the centre of the rectangle serves as the drop point. For a site origin
  // of (300, 200) and a 100 by 40 control that is (350, 220) on the screen and (50, 20) in the
  // site.
  Obj.DragPos = CenterPoint(Obj.DockRect);
  TPoint P = NewDockSite->ScreenToClient(Obj.DragPos);
  NewDockSite->DockDrop(&Obj, P.X, P.Y);
  return true;
}

bool TControl::ManualFloat(const TRect& ScreenPos) {
  // A floating host holds just this control and is not asked for permission; CMFloat then moves
  // that host instead of docking again.
  const bool InOwnHost = FHostDockSite && Floating();
  if (FHostDockSite && !InOwnHost && !FHostDockSite->DoUnDock(nullptr, this)) return false;
  TDragDockObject Obj(this);
  Obj.DockRect = ScreenPos;
  Obj.Floating = true;
  // Perform returns after the message is handled, so passing the address of a local object works.
  // A handler must not keep the pointer.
  Perform(CM_FLOAT, 0, LPARAM(&Obj));
  return true;
}

void TControl::CMFloat(TMessage& M) {
  auto* Obj = reinterpret_cast<TDragDockObject*>(M.LParam);
  if (!Obj) return;
  const TRect R = Obj->DockRect;
  if (FHostDockSite && Floating()) {
    // Already alone on a floating host: the host moves.
    PlaceClientArea(FHostDockSite, R);
    return;
  }
  Dock(nullptr, R);
}

// ---------------------------------------------------------------------------
// TWinControl: dock sites
// ---------------------------------------------------------------------------
std::vector<TWinControl*> TWinControl::DockSites() { return SiteList(); }

void TWinControl::SetDockSite(bool V) {
  if (FDockSite == V) return;
  FDockSite = V;
  // At design time the property is just stored: the site is not listed for docking and gets no
  // dock manager.
  if (ComponentState().Contains(csDesigning)) return;
  RegisterDockSite(this, V);
  if (!V)
    SetDockManager(nullptr);
  else if (FUseDockManager)
    SetDockManager(CreateDockManager());
}

void TWinControl::SetUseDockManager(bool V) {
  if (FUseDockManager == V) return;
  FUseDockManager = V;
  // Turning the flag off keeps the manager, which is why code that uses the manager tests the flag
  // as well as the pointer.
  if (V && FDockSite && !ComponentState().Contains(csDesigning)) SetDockManager(CreateDockManager());
}

void TWinControl::SetDockManager(IDockManager* Value) {
  if (Value == FDockManager) return;
  // The new manager is referenced before the old one is released, and the field is already
  // switched by then, so code run by Release does not find the old pointer.
  if (Value) Value->AddRef();
  IDockManager* Old = FDockManager;
  FDockManager = Value;
  if (Old) Old->Release();
}

// The base class makes no manager of its own; returning the current one turns the SetDockManager
// call around it into a no-op.
IDockManager* TWinControl::CreateDockManager() { return FDockManager; }

TControl* TWinControl::DockClients(Integer Index) const {
  if (Index < 0 || Index >= DockClientCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FDockClients[size_t(Index)];
}

Integer TWinControl::VisibleDockClientCount() const {
  return Integer(std::count_if(FDockClients.begin(), FDockClients.end(), [](TControl* C) { return C->GetVisible(); }));
}

// Drops a client without docking it elsewhere: its parent and bounds stay as they are. The manager
// is not told while the site is being destroyed, as the whole layout is going away then.
void TWinControl::DockClientGone(TControl* Client) {
  auto& L = FDockClients;
  L.erase(std::remove(L.begin(), L.end(), Client), L.end());
  Client->FHostDockSite = nullptr;
  if (FDockManager && FUseDockManager && !ComponentState().Contains(csDestroying)) FDockManager->RemoveControl(Client);
}

void TWinControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  // The parent comes first because ARect is relative to this site's client area.
  Client->SetParent(this);
  Client->SetBounds(ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
}

void TWinControl::DoRemoveDockClient(TControl* Client) {}

void TWinControl::DockDrop(TDragDockObject* Source, Integer X, Integer Y) {
  LRESULT R = Perform(CM_DOCKCLIENT, WPARAM(Source), MakeLParam(Word(X), Word(Y)));
  // A negative result means that the drop was refused, and the event is then not fired. The
  // message carries the coordinates cut to 16 bits each, while the event gets them in full.
  if (R >= 0 && OnDockDrop) OnDockDrop(this, Source, X, Y);
}

void TWinControl::CMDockClient(TCMDockClient& M) {
  auto* Src = static_cast<TDragDockObject*>(M.DockSource);
  M.Result = 0;
  if (!Src || !Src->Control()) {
    M.Result = -1;
    return;
  }
  TControl* C = Src->Control();
  TRect R = Src->DockRect;
  TPoint O = ClientOrigin();
  // DockRect is in screen coordinates and Dock expects the site's own: with a client origin of
  // (300, 200), a left top of (350, 220) becomes (50, 20).
  OffsetRect(R, -O.X, -O.Y);
  // Alignment waits until the client has both its parent and its place in the layout, so the site
  // is not laid out halfway through. The guard turns it on again even after an exception.
  DisableAlign();
  struct TGuard {
    TWinControl* W;
    ~TGuard() { W->EnableAlign(); }
  } Guard{this};
  // The control is docked before the manager hears of it, so InsertControl finds it already a
  // child of this site.
  C->Dock(this, R);
  if (FUseDockManager && FDockManager)
    FDockManager->InsertControl(C, Src->DropAlign, Src->DropOnControl);
  else if (C->GetAlign() != Src->DropAlign)
    C->SetAlign(Src->DropAlign);  // without a manager the side asked for is the alignment
}

bool TWinControl::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  bool Allow = true;
  if (OnUnDock) OnUnDock(this, Client, NewTarget, Allow);
  // The handler's veto comes first and spares the message; after that a nonzero result of the
  // message also refuses.
  return Allow && Perform(CM_UNDOCKCLIENT, WPARAM(NewTarget), LPARAM(Client)) == 0;
}

void TWinControl::CMUnDockClient(TCMUnDockClient& M) {
  M.Result = 0;
  auto* Client = static_cast<TControl*>(M.Client);
  // Only the manager's layout is updated here. The client list and FHostDockSite change later, in
  // Dock.
  if (Client && FUseDockManager && FDockManager) FDockManager->RemoveControl(Client);
}

void TWinControl::CMDockNotification(TCMDockNotification& M) { M.Result = 0; }

void TWinControl::GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) {
  GetWindowRect(Handle(), InfluenceRect);
  // The margin lets a site attract a control from 10 pixels outside each edge, so a 200 by 100
  // window reacts over 220 by 120. The event can change both the rectangle and CanDock.
  InflateRect(InfluenceRect, 10, 10);
  if (OnGetSiteInfo) OnGetSiteInfo(this, Client, InfluenceRect, MousePos, CanDock);
}

void TWinControl::ReloadDockedControl(const String& AControlName, TControl*& AControl) { AControl = nullptr; }

void TWinControl::PositionDockRect(TDragDockObject* D) {
  TControl* C = D->Control();
  if (!(FUseDockManager && FDockManager)) {
    // AdjustDockRect ignores the position, so the rectangle starts at zero and carries just the
    // undocked size.
    D->AdjustDockRect(Bounds(0, 0, C->GetUndockWidth(), C->GetUndockHeight()));
    return;
  }
  TRect R;
  GetWindowRect(Handle(), R);
  // The manager is handed the site's whole window rectangle and changes it to the place the
  // control would take.
  FDockManager->PositionDockRect(C, D->DropOnControl, D->DropAlign, R);
  D->DockRect = R;
}

void TWinControl::DockOver(TDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
  // The rectangle is computed before the event, so the handler sees the current one and its
  // changes are kept.
  PositionDockRect(Source);
  DoDockOver(Source, X, Y, State, Accept);
}

void TWinControl::DoDockOver(TDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
  if (OnDockOver) OnDockOver(this, Source, X, Y, State, Accept);
}

namespace detail {

void ForgetDockSite(TWinControl* Site) { RegisterDockSite(Site, false); }

TWinControl* FindDockSite(TControl* Client, const TPoint& P) {
  std::vector<TWinControl*> Candidates;
  for (TWinControl* S : SiteList()) {
    if (S == Client || !S->HandleAllocated() || !S->Showing() || !S->GetEnabled()) continue;
    if (!IsWindowVisible(S->WindowHandle())) continue;
    // A site inside the dragged control would end up as its own ancestor.
    if (auto* W = dynamic_cast<TWinControl*>(Client); W && W->ContainsControl(S)) continue;
    // Its own floating host is no place to drop a floating control.
    if (S == Client->HostDockSite() && Client->Floating()) continue;
    bool CanDock = true;
    TRect Influence;
    S->GetSiteInfo(Client, Influence, P, CanDock);
    if (CanDock && Influence.Contains(P)) Candidates.push_back(S);
  }
  if (Candidates.empty()) return nullptr;
  // The innermost site under the mouse wins; otherwise the first near one.
  for (TWinControl* W = FindVCLWindow(P); W; W = W->Parent())
    if (std::find(Candidates.begin(), Candidates.end(), W) != Candidates.end()) return W;
  // Reached when the point lies in the margin around a site rather than on one; the earliest
  // registered candidate is taken.
  return Candidates.front();
}

TControl* DockClientAt(TWinControl* Site, const TPoint& P) {
  // Counts down, so with three clients the indexes are 2, 1, 0 and the most recently added match
  // wins; an empty site skips the loop.
  for (Integer I = Site->DockClientCount(); I-- > 0;) {
    TControl* C = Site->DockClients(I);
    if (C->GetVisible() && C->Parent() && ScreenBounds(C).Contains(P)) return C;
  }
  return nullptr;
}

}  // namespace detail

}  // namespace vcl
