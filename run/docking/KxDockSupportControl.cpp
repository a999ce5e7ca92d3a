/*
 * Lets the user drag a control, preview where it will land, and dock or float it there. The global
 * entry points go through KxGlobalDockManager, which keeps the dragged control and its drag
 * object. That object owns a capture window whose mouse and key messages come back to the manager
 * as DragTo, DropOrStay and DragDone. DragTo picks a registered site and asks it for an edge and a
 * rectangle; DragDone undocks, floats or drops, then frees the object. The panel is a dock site
 * with a dock tree, and the splitter runs its own mouse drag from MouseDown to StopSizing.
 */
#include "KxDockSupportControl.h"

#include <cmath>
#include <cstdlib>

#include "KxDockSupportProc.h"

namespace kx {

bool KxDockIsLoading() { return KxGlobalDockManager && KxGlobalDockManager->IsDockLoading(); }

void KxDockBeginDrag(TControl* Control, bool Immediate, Integer Threshold) {
  if (KxGlobalDockManager) KxGlobalDockManager->BeginDrag(Control, Immediate, Threshold);
}

void KxDockCancelDrag() {
  if (KxGlobalDockManager) KxGlobalDockManager->CancelDrag();
}

namespace {

// The screen rectangle of a control: its window for a windowed control.
TRect ScreenRect(TControl* C) {
  // The system gives a window's rectangle in screen coordinates already. Asking HandleAllocated
  // first avoids creating a window just to measure it.
  if (auto* W = dynamic_cast<TWinControl*>(C); W && W->HandleAllocated()) {
    TRect R;
    GetWindowRect(W->WindowHandle(), R);
    return R;
  }
  if (!C->Parent()) return C->BoundsRect();
  const TPoint O = C->Parent()->ClientToScreen(TPoint(C->Left(), C->Top()));
  return Bounds(O.X, O.Y, C->Width(), C->Height());
}

// Climbs to the outermost parent and returns its window, or 0 if C is null or that parent has no
// window yet.
HWND TopWindowOf(TControl* C) {
  while (C && C->Parent()) C = C->Parent();
  auto* W = dynamic_cast<TWinControl*>(C);
  return W && W->HandleAllocated() ? W->WindowHandle() : HWND(0);
}

bool IsOwnFeedback(HWND H) {
  TWinControl* W = FindControl(H);
  return W && Is<TKxAlphaBlendedForm>(W);
}

// Top-level windows from the top of the Z order down.
std::vector<HWND> ZOrder() {
  // The result is a snapshot; the loop ends when GetWindow finds nothing below the bottom window.
  std::vector<HWND> L;
  for (HWND H = GetTopWindow(0); H; H = GetWindow(H, GW_HWNDNEXT)) L.push_back(H);
  return L;
}

}  // namespace

// ---------------------------------------------------------------------------
// TKxAlphaBlendedForm
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxAlphaBlendedForm, TForm, nullptr, (void)0)

TKxAlphaBlendedForm::TKxAlphaBlendedForm(TComponent* AOwner) : TForm(AOwner) {
  // Stays hidden and of zero size until ShowAt places it. An alpha of 140 out of 255 keeps what
  // lies below visible through the preview.
  SetVisible(false);
  SetColor(clHighlight);
  SetAlphaBlend(true);
  SetAlphaBlendValue(140);
  SetBorderIcons(TBorderIcons{});
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetBounds(0, 0, 0, 0);
}

void TKxAlphaBlendedForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // On the layered window that alpha blending makes, this style lets the mouse hit the windows
  // below, so the preview does not come between pointer and site.
  Params.ExStyle |= WS_EX_TRANSPARENT;
}

// An empty rectangle means hide, which is how DefaultDockImage erases the preview.
void TKxAlphaBlendedForm::ShowAt(const TRect& R) {
  if (R.IsEmpty()) {
    if (HandleAllocated()) ShowWindow(WindowHandle(), SW_HIDE);
    return;
  }
  SetBoundsRect(R);
  // SWP_NOACTIVATE leaves the focus where it is while the preview appears and moves.
  SetWindowPos(Handle(), HWND_TOPMOST, R.Left, R.Top, R.Width(), R.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// ---------------------------------------------------------------------------
// TKxDockDragDockObject
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockDragDockObject, TDragDockObject, nullptr, (void)0)

TKxDockDragDockObject::TKxDockDragDockObject(TControl* AControl) : TDragDockObject(AControl) {
  FrameWidth = 4;
  FFeedbackForm.reset(CreateNewForm<TKxAlphaBlendedForm>(nullptr));
}

TKxDockDragDockObject::~TKxDockDragDockObject() {
  // Covers an object deleted with its capture window still open. After a normal end FCaptureWnd is
  // 0 and nothing happens here.
  if (FCaptureWnd) ReleaseCapture(FCaptureWnd);
}

// Created on first request. The drag object keeps ownership, so callers must not delete the form.
TKxAlphaBlendedForm* TKxDockDragDockObject::GetAlphaBlendedTab() {
  if (!FTabFeedbackForm) FTabFeedbackForm.reset(CreateNewForm<TKxAlphaBlendedForm>(nullptr));
  return FTabFeedbackForm.get();
}

// A window made for the drag takes the mouse, so moves reach MouseMsg whatever lies below the
// pointer. The callback holds this, so the window must not outlive the object.
HWND TKxDockDragDockObject::Capture() {
  FCaptureWnd = AllocateHWnd(TWndMethod([this](TMessage& M) { MouseMsg(M); }));
  SetCapture(FCaptureWnd);
  return FCaptureWnd;
}

void TKxDockDragDockObject::ReleaseCapture(HWND Handle) {
  if (!Handle) return;
  // Giving up the capture sends WM_CAPTURECHANGED at once, and MouseMsg answers it with
  // DragDone(false). Within DragDone the Cancelling flag stops that second call.
  if (GetCapture() == Handle) ::vcl::ReleaseCapture();
  DeallocateHWnd(Handle);
  if (Handle == FCaptureWnd) FCaptureWnd = 0;
}

// Turns messages of the capture window into manager calls. A drop or cancel frees this object, so
// no member may be touched after those calls; the catch block works through the local Mgr for that
// reason.
void TKxDockDragDockObject::MouseMsg(TMessage& M) {
  TKxDockManager* Mgr = KxGlobalDockManager;
  if (!Mgr) return;
  try {
    switch (M.Msg) {
      case WM_MOUSEMOVE: {
        // LParam packs two signed 16-bit client coordinates. The SmallInt casts keep the sign:
        // 0xFFF6 is -10, not 65526, as happens left of or above the window.
        TPoint P(SmallInt(M.LParam & 0xFFFF), SmallInt((M.LParam >> 16) & 0xFFFF));
        ClientToScreen(FCaptureWnd, P);
        Mgr->DragTo(P);
        break;
      }
      case WM_LBUTTONUP:
      case WM_RBUTTONUP: Mgr->DropOrStay(); break;
      case WM_CAPTURECHANGED:
        // Once another window has the mouse, the button-up may not arrive here, so the drag is
        // cancelled.
        if (HWND(M.LParam) != FCaptureWnd) Mgr->DragDone(false);
        break;
      case WM_KEYDOWN:
      case CN_KEYDOWN:
        if (M.WParam == WPARAM(VK_CONTROL)) {
          CtrlDown = true;
          // The pointer has not moved, but Ctrl changes what GetDockSiteAtPos returns, so the last
          // position is run again to refresh the preview.
          Mgr->DragTo(DragPos);
        } else if (M.WParam == WPARAM(VK_ESCAPE)) {
          M.Result = 1;
          Mgr->DragDone(false);
        }
        break;
      case WM_KEYUP:
      case CN_KEYUP:
        if (M.WParam == WPARAM(VK_CONTROL)) {
          CtrlDown = false;
          Mgr->DragTo(DragPos);
        }
        break;
      default: M.Result = DefWindowProc(FCaptureWnd, M.Msg, M.WParam, M.LParam); break;
    }
  } catch (...) {
    // An exception during a move would leave the mouse captured, so the drag is cancelled before
    // it goes on. If DragDone itself threw, it has already cleared the dragged control and is not
    // called again.
    if (Mgr->DragControl()) Mgr->DragDone(false);
    throw;
  }
}

// Shifts DockRect by the shortest way, axis by axis, until the pointer touches ARect. With ARect
// from 100 to 300 and the pointer at 90, Pull weighs 10 against 210 and returns 10, and DockRect
// moves 10 to the left. A pointer within the range gives 0.
void TKxDockDragDockObject::AdjustDockRect(const TRect& ARect) {
  auto Pull = [](Integer V, Integer Lo, Integer Hi) {
    if (V >= Lo && V <= Hi) return 0;
    const Integer A = Lo - V, B = Hi - V;
    return std::abs(A) < std::abs(B) ? A : B;
  };
  // Both shifts are worked out before DockRect moves, because PositionFloatingRect passes DockRect
  // itself as ARect.
  const Integer DX = Pull(DragPos.X, ARect.Left, ARect.Right), DY = Pull(DragPos.Y, ARect.Top, ARect.Bottom);
  if (DX || DY) OffsetRect(DockRect, -DX, -DY);
}

void TKxDockDragDockObject::PositionFloatingRect() {
  TControl* C = Control();
  const Integer W = C->GetUndockWidth(), H = C->GetUndockHeight();
  // The grab point is a share of the size, since the undocked size may differ from the docked one.
  // Grabbed at 0.25, with an undock width of 400 and the pointer at 500, the left edge is 500 -
  // 100 = 400.
  const Integer L = Integer(std::nearbyint(DragPos.X - W * MouseDeltaX));
  const Integer T = Integer(std::nearbyint(DragPos.Y - H * MouseDeltaY));
  DockRect = TRect(L, T, L + W, T + H);
  AdjustDockRect(DockRect);
}

HWND TKxDockDragDockObject::DragFindWindow(const TPoint& Pos) {
  TWinControl* W = FindVCLWindow(Pos);
  return W ? W->Handle() : HWND(0);
}

void TKxDockDragDockObject::EndDrag(TObject* Target, Integer X, Integer Y) {
  if (KxGlobalDockManager) KxGlobalDockManager->DoEndDrag(Target, X, Y);
}

// A refused or cancelled drag is reported with a null target, even if a site lay below the
// pointer.
void TKxDockDragDockObject::Finished(TObject* Target, Integer X, Integer Y, bool Accepted) {
  EndDrag(Accepted ? Target : nullptr, X, Y);
}

// Finds the client of the target site under the pointer, so that the drop can be placed against
// it. Null means that the drop is placed against the site itself.
TControl* TKxDockDragDockObject::GetDropCtl() {
  TWinControl* T = FTargetControl;
  if (!T || !T->UseDockManager() || !T->DockManager() || T->DockClientCount() == 0) return nullptr;
  if (T->DockClientCount() == 1 && T->DockClients(0) == Control()) return nullptr;
  // The pointer may be over a child deep inside a docked client, so the search climbs the parents
  // until one is in the site's client list or the site is reached.
  for (TControl* C = FindDragTarget(DragPos, false); C && C != T; C = C->Parent())
    for (Integer I = 0; I < T->DockClientCount(); ++I)
      if (T->DockClients(I) == C) return C;
  return nullptr;
}

void TKxDockDragDockObject::GetBrush_PenSize_DrawRect(TBrush*& ABrush, Integer& PenSize, bool DoErase,
                                                      TRect& DrawRect) {
  ABrush = Brush();
  PenSize = GetFrameWidth();
  // Erasing needs the rectangle drawn last, as DockRect already holds the new one.
  DrawRect = DoErase ? LastShownRect : DockRect;
}

void TKxDockDragDockObject::DrawDragRect(bool DoErase) {
  // An unchanged rectangle is not redrawn, which avoids flicker. LastShownRect is updated at the
  // end, because GetBrush_PenSize_DrawRect needs the old value for erasing.
  if (DockRect == LastShownRect) return;
  if (DoErase) EraseDragDockImage();
  DrawDragDockImage();
  LastShownRect = DockRect;
}

void TKxDockDragDockObject::DefaultDockImage(bool Erase) {
  TBrush* B;
  Integer Pen;
  TRect R;
  GetBrush_PenSize_DrawRect(B, Pen, Erase, R);
  if (Erase) {
    FFeedbackForm->ShowAt(TRect());
    TDragDockObject::EraseDragDockImage();
  } else {
    FFeedbackForm->ShowAt(R);
    TDragDockObject::DrawDragDockImage();
  }
}

// ---------------------------------------------------------------------------
// TKxDockManager
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockManager, TObject, nullptr, (void)0)

// Passes the free notifications of sites and dragged controls to the manager.
class TKxDockManagerWatch : public TComponent {
 public:
  explicit TKxDockManagerWatch(TKxDockManager* AManager) : TComponent(nullptr), Manager(AManager) {}
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // This can arrive while AComponent is being destroyed, so Forget compares its address and does
    // not call into it.
    if (Operation == opRemove) Manager->Forget(AComponent);
  }
  TKxDockManager* Manager;
};

TKxDockManager::TKxDockManager() : FWatch(std::make_unique<TKxDockManagerWatch>(this)) {}

TKxDockManager::~TKxDockManager() {
  // The order matters. The drag ends while the global pointer is still set, because EndDrag calls
  // through it; then the watch goes, so that no late notification reaches a manager that is half
  // destroyed.
  CancelDrag();
  FWatch.reset();
  if (KxGlobalDockManager == this) KxGlobalDockManager = nullptr;
}

void TKxDockManager::RegisterDockSite(TWinControl* Site, bool DoRegister) {
  if (!Site) return;
  // Registering twice keeps the first place in the list, and removing an unknown site does
  // nothing. The list order counts when two sites share a window.
  auto I = std::find(FDockSiteList.begin(), FDockSiteList.end(), Site);
  if (DoRegister && I == FDockSiteList.end()) {
    FDockSiteList.push_back(Site);
    Site->FreeNotification(FWatch.get());
  }
  if (!DoRegister && I != FDockSiteList.end()) FDockSiteList.erase(I);
}

void TKxDockManager::Forget(TComponent* Component) {
  FDockSiteList.erase(std::remove(FDockSiteList.begin(), FDockSiteList.end(), Component), FDockSiteList.end());
  FSiteList.erase(std::remove_if(FSiteList.begin(), FSiteList.end(), [&](auto& E) { return E.first == Component; }),
                  FSiteList.end());
  // The site lists are cleaned in any case; the pointers below matter while a drag object exists.
  if (!FDragObject) return;
  if (FDragObject->TargetControl() == Component) FDragObject->SetTargetControl(nullptr);
  if (FDragObject->DropOnControl == Component) FDragObject->SetDropOnControl(nullptr);
  if (Component == FDragControl) {
    // The form being dragged goes: the drag ends without it.
    FDragControl = nullptr;
    // With both pointers to the control cleared first, DragDone skips the undocking, floating and
    // focus work on a control that is going away.
    FDragObject->SetControl(nullptr);
    DragDone(false);
  }
}

// Stores the present size for later use. A floating control keeps its full undock size; a docked
// one keeps its frame height in a top or bottom panel and its frame width in a left or right one.
// Other alignments store nothing.
void TKxDockManager::CalcDockSizes(TControl* Control) {
  if (Control->Floating()) {
    Control->SetUndockHeight(Control->Height());
    Control->SetUndockWidth(Control->Width());
    return;
  }
  auto* Panel = dynamic_cast<TKxDockCustomPanel*>(Control->HostDockSite());
  if (!Panel) return;
  IKxDockManager* M = Panel->GetKxDockManager();
  if (!M) return;
  const TRect R = M->GetFrameRect(Control);
  switch (Panel->GetAlign()) {
    case alTop:
    case alBottom: Control->SetTBDockHeight(R.Height()); break;
    case alLeft:
    case alRight: Control->SetLRDockWidth(R.Width()); break;
    default: break;
  }
}

void TKxDockManager::BeginDrag(TControl* Control, bool Immediate, Integer Threshold) {
  if (!Control || Control->GetDragKind() != dkDock) return;
  CalcDockSizes(Control);
  if (FDragControl) return;
  // The control still takes its button as pressed, and the real button-up will go to the capture
  // window. A synthetic one at the pointer's place lets it leave that state first.
  if (Control->ControlState.Contains(csLButtonDown)) {
    TPoint P;
    GetCursorPos(P);
    P = Control->ScreenToClient(P);
    Control->Perform(WM_LBUTTONUP, 0, MakeLParam(Word(P.X), Word(P.Y)));
  }
  if (Threshold < 0) Threshold = Mouse->DragThreshold;
  DragInitControl(Control, Immediate, Threshold);
}

// Obj belongs to this method until DragInit takes it over, so the early return and the catch block
// delete it.
void TKxDockManager::DragInitControl(TControl* Control, bool Immediate, Integer Threshold) {
  FDragControl = Control;
  Control->FreeNotification(FWatch.get());
  TKxDockDragDockObject* Obj = nullptr;
  try {
    // The dock client may supply its own drag object through Obj; the standard one is the
    // fallback.
    if (KxGlobalDockClient) KxGlobalDockClient->FormStartDock(Obj);
    if (!Obj) Obj = new TKxDockDragDockObject(Control);
    // FormStartDock may have called CancelDrag, which clears FDragControl although there is no
    // drag object yet. The start is then given up.
    if (!FDragControl) {
      delete Obj;
      return;
    }
    TRect R;
    auto* Panel = dynamic_cast<TKxDockCustomPanel*>(Control->HostDockSite());
    if (IKxDockManager* M = Panel ? Panel->GetKxDockManager() : nullptr) R = M->GetFrameRectEx(Control);
    else R = ScreenRect(Control);
    Obj->DockRect = R;
    // Starting with equal rectangles means that DrawDragRect draws nothing until DockRect changes.
    Obj->LastShownRect = R;
  } catch (...) {
    delete Obj;
    FDragControl = nullptr;
    throw;
  }
  DragInit(Obj, Immediate, Threshold);
}

void TKxDockManager::DragInit(TKxDockDragDockObject* ADragObject, bool Immediate, Integer Threshold) {
  FDragObject = ADragObject;
  FDragObject->SetTargetControl(nullptr);
  GetCursorPos(FDragStartPos);
  FDragObject->DragPos = FDragStartPos;
  FDragSaveCursor = Screen->GetCursor();
  FDragCapture = FDragObject->Capture();
  FDragThreshold = Threshold;
  FAccepted = true;
  const TRect& D = FDragObject->DockRect;
  // The grab point as a share of the rectangle: a start at X 150 on a rectangle from 100 to 300
  // gives 50 / 200 = 0.25. A side under one pixel gives 0, which avoids dividing by zero.
  FDragObject->MouseDeltaX = D.Width() >= 1 ? double(FDragStartPos.X - D.Left) / D.Width() : 0;
  FDragObject->MouseDeltaY = D.Height() >= 1 ? double(FDragStartPos.Y - D.Top) / D.Height() : 0;
  FSiteList.clear();
  if (Immediate) {
    FDragOperation = dopDock;
    FDragObject->DrawDragDockImage();
  } else {
    FDragOperation = dopNone;
  }
  // The distance from the start is zero here, so a positive threshold makes DragTo return at once;
  // a threshold of 0 lets it look for a site straight away.
  if (FDragOperation != dopNone) DragTo(FDragStartPos);
}

void TKxDockManager::DragTo(const TPoint& Pos) {
  if (!FDragObject) return;
  // A move is ignored while both distances are below the threshold. With 5, an offset of (4, 4) is
  // dropped and (5, 0) goes on.
  if (std::abs(FDragStartPos.X - Pos.X) < FDragThreshold && std::abs(FDragStartPos.Y - Pos.Y) < FDragThreshold)
    return;
  TKxDockDragDockObject* D = FDragObject;
  TWinControl* Target = GetDockSiteAtPos(Pos, FDragControl);
  // Read before the operation is set, so that the first drawing does not erase a preview that was
  // not shown yet.
  const bool WasShown = FDragOperation != dopNone;
  FDragOperation = dopDock;
  if (D->CanLeave(Target)) {
    // The leave call goes out while the drag object still holds the old site and position; the
    // enter call follows once both are new.
    if (D->TargetControl()) DoDockOver(dsDragLeave);
    // Site handlers may end the drag and so free D. FDragObject is checked before D is used again.
    if (!FDragObject) return;
    D->SetTargetControl(Target);
    D->DragPos = Pos;
    if (Target) DoDockOver(dsDragEnter);
    if (!FDragObject) return;
  }
  D->DragPos = Pos;
  if (Target) {
    D->TargetPos = Target->ScreenToClient(Pos);
    // The side comes first, so that the rectangle the site places shows it.
    D->SetDropOnControl(D->GetDropCtl());
    TAlign A = D->DropAlign;
    // A docked client under the pointer decides the edge, otherwise the site does, each with the
    // point in its own client coordinates. A starts as the previous side and keeps it if nobody
    // answers.
    if (TControl* On = D->DropOnControl) DoGetDockEdge(On, On->ScreenToClient(Pos), A);
    else DoGetDockEdge(Target, D->TargetPos, A);
    D->SetDropAlign(A);
    FAccepted = DoDockOver(dsDragMove);
  } else {
    FAccepted = true;
    D->SetDropOnControl(nullptr);
    if (KxGlobalDockClient) KxGlobalDockClient->FormPositionDockRect(D);
    else D->PositionFloatingRect();
  }
  D->DrawDragRect(WasShown);
}

TWinControl* TKxDockManager::GetDockSiteAtPos(const TPoint& MousePos, TControl* Client) {
  // Holding Ctrl hides the sites, so the control floats wherever the pointer is.
  if ((FDragObject && FDragObject->CtrlDown) || GetKeyState(VK_CONTROL) < 0 || FDockSiteList.empty()) return nullptr;
  FSiteList.clear();
  auto* ClientWin = dynamic_cast<TWinControl*>(Client);
  for (TWinControl* Site : FDockSiteList) {
    if (Site == Client || !Site->Showing() || !Site->GetEnabled() || !Site->HandleAllocated()) continue;
    if (!IsWindowVisible(Site->WindowHandle())) continue;
    // A site inside the dragged window is passed over, as the window cannot be docked into its own
    // child.
    if (ClientWin && ClientWin->HandleAllocated() && IsChild(ClientWin->WindowHandle(), Site->WindowHandle())) continue;
    bool CanDock = true;
    TRect Influence;
    DoGetSiteInfo(Site, Client, CanDock, MousePos, Influence);
    if (!CanDock || !Influence.Contains(MousePos)) continue;
    // Sites of one window: the one registered last comes first.
    const HWND Top = TopWindowOf(Site);
    // If the window has no entry yet, the search gives end() and the insert appends.
    auto I = std::find_if(FSiteList.begin(), FSiteList.end(), [&](auto& E) { return E.second == Top; });
    FSiteList.insert(I, {Site, Top});
  }
  if (FSiteList.empty()) return nullptr;
  TWinControl* Result = FSiteList.front().first;
  // With several candidates, the site whose top-level window is highest in the Z order wins.
  if (FSiteList.size() > 1)
    for (HWND H : ZOrder()) {
      auto I = std::find_if(FSiteList.begin(), FSiteList.end(), [&](auto& E) { return E.second == H; });
      if (I != FSiteList.end()) {
        Result = I->first;
        break;
      }
    }
  return Covered(Result, MousePos, Client) ? nullptr : Result;
}

// Tells whether another window hides the site at the pointer. It walks down the Z order until it
// meets the site's window, which means not covered, or the window found under the pointer.
bool TKxDockManager::Covered(TWinControl* Site, const TPoint& MousePos, TControl* Client) {
  HWND W = 0;
  if (FDragObject) W = FDragObject->DragFindWindow(MousePos);
  else if (TWinControl* Under = FindVCLWindow(MousePos)) W = Under->Handle();
  if (!W) return false;
  // The window found may be a nested child, while the Z order lists top-level windows, so its root
  // is compared.
  W = GetAncestor(W, GA_ROOT);
  const HWND T = TopWindowOf(Site);
  if (T == W) return false;
  const HWND C = TopWindowOf(Client);
  bool IsCovered = false;
  for (HWND H : ZOrder()) {
    if (H == T) break;
    // The preview forms lie on top and could otherwise count as cover.
    if (IsOwnFeedback(H)) continue;
    if (!W) {
      TRect R;
      if (IsWindowVisible(H) && GetWindowRect(H, R) && R.Contains(MousePos)) W = H;
    }
    if (H == W) {
      IsCovered = true;
      break;
    }
    // Below the dragged control's own window the search starts afresh: the next visible window
    // that contains the pointer becomes W.
    if (H == C) W = 0;
  }
  if (!IsCovered) return false;
  // The site that the control is docked in now does not count as cover.
  if (Client->HostDockSite() && Client->HostDockSite()->HandleAllocated() &&
      Client->HostDockSite()->WindowHandle() == W)
    return false;
  TRect R1, R2;
  GetWindowRect(W, R1);
  bool CanDock = true;
  // The site's influence area is asked for again, and the window counts as cover if it overlaps
  // that area, not merely for being higher.
  DoGetSiteInfo(Site, Client, CanDock, MousePos, R2);
  TRect X;
  return IntersectRect(X, R1, R2);
}

// Docking controls answer for themselves and forms through their dock client. Anything else is no
// site, so CanDock becomes false.
void TKxDockManager::DoGetSiteInfo(TControl* Target, TControl* Client, bool& CanDock, const TPoint& MousePos,
                                   TRect& InfluenceRect) {
  if (auto* C = dynamic_cast<TKxDockCustomControl*>(Target)) {
    C->CustomGetSiteInfo(FDragObject, Client, InfluenceRect, MousePos, CanDock);
  } else if (IKxDockClient* DC = Is<TCustomForm>(Target) ? KxDockClientOf(Target) : nullptr) {
    DC->FormGetSiteInfo(FDragObject, Client, InfluenceRect, MousePos, CanDock);
  } else {
    CanDock = false;
  }
}

// Without a target the answer is true, since floating needs no consent. A target without a handler
// leaves Accept true as well.
bool TKxDockManager::DoDockOver(TDragState State) {
  bool Accept = true;
  TWinControl* T = FDragObject ? FDragObject->TargetControl() : nullptr;
  if (!T) return true;
  const TPoint P = T->ScreenToClient(FDragObject->DragPos);
  if (auto* C = dynamic_cast<TKxDockCustomControl*>(T)) C->CustomDockOver(FDragObject, P.X, P.Y, State, Accept);
  else if (IKxDockClient* DC = KxDockClientOf(T)) DC->FormDockOver(FDragObject, P.X, P.Y, State, Accept);
  return Accept;
}

void TKxDockManager::DoGetDockEdge(TControl* Target, const TPoint& MousePos, TAlign& DropAlign) {
  if (auto* C = dynamic_cast<TKxDockCustomControl*>(Target)) C->CustomGetDockEdge(FDragObject, MousePos, DropAlign);
  else if (IKxDockClient* DC = Is<TCustomForm>(Target) ? KxDockClientOf(Target) : nullptr)
    DC->FormGetDockEdge(FDragObject, MousePos, DropAlign);
}

// A host that is not a TKxDockCustomControl gives false, which DragDone takes as a refused drop.
bool TKxDockManager::DoUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) {
  if (auto* Host = dynamic_cast<TKxDockCustomControl*>(Client->HostDockSite()))
    return Host->CustomUnDock(Source, NewTarget, Client);
  return false;
}

void TKxDockManager::DoDockDrop(TKxDockDragDockObject* Source, const TPoint& Pos) {
  TWinControl* T = Source->TargetControl();
  if (!T) return;
  const TPoint P = T->ScreenToClient(Pos);
  if (auto* C = dynamic_cast<TKxDockCustomControl*>(T)) C->CustomDockDrop(Source, P.X, P.Y);
  else if (IKxDockClient* DC = KxDockClientOf(T)) DC->FormDockDrop(Source, P.X, P.Y);
}

void TKxDockManager::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  if (auto* C = dynamic_cast<TKxDockCustomControl*>(Target)) C->CustomEndDock(Target, X, Y);
  else if (IKxDockClient* DC = KxDockClientOf(dynamic_cast<TControl*>(Target)))
    DC->FormEndDock(static_cast<TControl*>(Target), X, Y);
}

// Decides what letting go of the button means. It is a drop if the client may float or a site is
// below. A docked form that may not float and has no site stays where it is.
void TKxDockManager::DropOrStay() {
  if (!FDragObject) return;
  IKxDockClient* Client = KxGlobalDockClient;
  if (Client && Client->CanFloat()) return Finish(true);
  if (FDragObject->TargetControl()) return Finish(true);
  TControl* Form = Client ? Client->ParentForm() : nullptr;
  if (Form && Form->HostDockSite()) return Finish(false);
  Finish(true);
}

void TKxDockManager::Finish(bool Dropped) {
  // A drop onto a form asks that form's dock client first.
  TKxDockDragDockObject* D = FDragObject;
  if (Dropped && D->Control() && Is<TCustomForm>(D->TargetControl()))
    if (IKxDockClient* TargetClient = KxDockClientOf(D->TargetControl()))
      TargetClient->CheckIsDockable(dynamic_cast<TCustomForm*>(D->Control()), Dropped);
  DragDone(Dropped);
}

void TKxDockManager::CancelDrag() {
  if (FDragObject) DragDone(false);
  // Also ends a start that has no drag object yet; DragInitControl looks for this after
  // FormStartDock.
  FDragControl = nullptr;
}

void TKxDockManager::DragDone(bool Dropped) {
  TKxDockDragDockObject* D = FDragObject;
  // Cancelling lets the steps below run once, although releasing the capture calls back into this
  // method.
  if (!D || D->Cancelling) return;
  D->Cancelling = true;
  // Frees D on return and on an exception alike. D stays usable until then, even after FDragObject
  // has been cleared.
  std::unique_ptr<TKxDockDragDockObject> Owned(D);
  TWinControl* Target = D->TargetControl();
  TPoint Pos;
  bool Accepted = false;
  try {
    D->ReleaseCapture(FDragCapture);
    FDragCapture = 0;
    if (FDragOperation == dopDock) {
      D->EraseDragDockImage();
      D->Floating = !Target;
    }
    Pos = Target ? D->TargetPos : D->DragPos;
    TControl* C = FDragControl;
    // The tests below run from left to right with DoUnDock last, because it really detaches the
    // control: a cancelled or refused drop must not reach it. A control that has no host or
    // already floats needs no undocking.
    if (FDragOperation == dopDock && C) {
      // A site that refused the form does not receive it.
      Accepted = Dropped && (!Target || FAccepted) &&
                 (!C->HostDockSite() || C->Floating() || DoUnDock(D, Target, C));
      if (Accepted && D->Floating) {
        // If the focus is in the control or inside it, the old parent form would keep an active
        // control that has left it, so it is cleared before the move.
        if (auto* F = dynamic_cast<TCustomForm*>(C->Parent() ? GetParentForm(C) : nullptr);
            F && F->ActiveControl() && (F->ActiveControl() == C || (Is<TWinControl>(C) &&
                                                                    static_cast<TWinControl*>(C)->ContainsControl(
                                                                        F->ActiveControl()))))
          F->SetActiveControl(nullptr);
        // Holds for a control that is its own floating window, as a form can be. Docking it to a
        // null site makes it float at DockRect.
        if (C->GetFloatingDockSiteClass() == C->ClassType()) {
          const bool WasVisible = C->GetVisible();
          C->Dock(nullptr, D->DockRect);
          if (C->Left() != D->DockRect.Left || C->Top() != D->DockRect.Top)
            C->SetBounds(D->DockRect.Left, D->DockRect.Top, C->Width(), C->Height());
          if (WasVisible) C->BringToFront();
        }
      }
    } else if (C) {
      // Reached when the pointer did not pass the threshold. DragTo has set no target then, so a
      // mere click ends as not accepted.
      Accepted = Dropped && Target;
      Screen->SetCursor(FDragSaveCursor);
    }
    // Cleared before the drop handlers run; they take the control from the drag object instead.
    FDragControl = nullptr;
    if (Target) {
      if (Accepted) DoDockDrop(D, D->DragPos);
      else D->DragPos = Pos = TPoint();
    }
  } catch (...) {
    // Without this reset FDragControl would stay set, and BeginDrag would turn down later drags.
    FDragObject = nullptr;
    FDragControl = nullptr;
    FSiteList.clear();
    throw;
  }
  FDragObject = nullptr;
  FSiteList.clear();
  D->Cancelling = false;
  D->Finished(Target, Pos.X, Pos.Y, Accepted);
  FDragControl = nullptr;
}


// Keeps the DockSite property and the manager's list in step. A control in the form designer gets
// the property but is not registered, so drags do not find it.
void KxDockSetDockSite(TWinControl* Control, bool Value) {
  Control->SetDockSite(Value);
  if (KxGlobalDockManager && !Control->ComponentState().Contains(csDesigning))
    KxGlobalDockManager->RegisterDockSite(Control, Value);
}

namespace {
// Alignment of a parent held off for a scope (also when it is left by an
// exception).
struct TAlignPause {
  explicit TAlignPause(TWinControl* AP) : P(AP) { P->DisableAlign(); }
  ~TAlignPause() { P->EnableAlign(); }
  TWinControl* P;
};
}  // namespace

// ---------------------------------------------------------------------------
// TKxDockCustomControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockCustomControl, TKxExCustomControl, nullptr, (void)0)

IKxDockManager* TKxDockCustomControl::GetKxDockManager() {
  IDockManager* M = DockManager();
  if (!M) return nullptr;
  void* P = nullptr;
  // QueryInterface adds a reference, which is given back at once. The caller gets a borrowed
  // pointer that lasts as long as the site's dock manager and must not be released.
  if (M->QueryInterface(IKxDockManager::IID, &P) != S_OK) return nullptr;
  auto* K = static_cast<IKxDockManager*>(P);
  K->Release();
  return K;
}

void TKxDockCustomControl::CustomGetSiteInfo(TKxDockDragDockObject*, TControl*, TRect& InfluenceRect, TPoint,
                                             bool&) {
  // The margin lets a site respond slightly before the pointer enters it: a window from 100 to 300
  // answers from 90 to 310. CanDock stays as the caller set it.
  GetWindowRect(Handle(), InfluenceRect);
  InflateRect(InfluenceRect, 10, 10);
}

void TKxDockCustomControl::CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState,
                                          bool&) {
  CustomPositionDockRect(Source, X, Y);
}

void TKxDockCustomControl::CustomPositionDockRect(TKxDockDragDockObject* Source, Integer, Integer) {
  TWinControl* T = Source->TargetControl();
  if (!T || !T->UseDockManager()) {
    Source->PositionFloatingRect();
    return;
  }
  TRect R;
  // R starts as the site's whole window, and the dock manager narrows it by side and client.
  // Without a manager the preview covers the whole site.
  GetWindowRect(T->Handle(), R);
  if (auto* P = dynamic_cast<TKxDockCustomPanel*>(T))
    if (IKxDockManager* M = P->GetKxDockManager())
      M->PositionDockRect(Source->Control(), Source->DropOnControl, Source->DropAlign, R);
  Source->DockRect = R;
}

void TKxDockCustomControl::CustomDockDrop(TKxDockDragDockObject* Source, Integer, Integer) {
  // DockRect is in screen coordinates, while Dock needs those of the site. With the client origin
  // at (200, 100), a left top corner of (250, 150) becomes (50, 50).
  TRect R = Source->DockRect;
  const TPoint O = ClientToScreen(TPoint(0, 0));
  OffsetRect(R, -O.X, -O.Y);
  TControl* C = Source->Control();
  {
    // Dock and InsertControl both change the layout. Holding alignment off until both are done
    // keeps the site from being laid out before the control has its zone.
    TAlignPause Pause{this};
    C->Dock(this, R);
    if (UseDockManager() && DockManager()) DockManager()->InsertControl(C, Source->DropAlign, Source->DropOnControl);
  }
  if (TCustomForm* F = GetParentForm(this)) F->BringToFront();
  if (auto* Form = dynamic_cast<TCustomForm*>(C)) {
    Form->SetActiveControl(nullptr);
    // A docked form stops being a site itself and leaves the manager's list.
    KxDockSetDockSite(Form, false);
  }
}

bool TKxDockCustomControl::CustomUnDock(TKxDockDragDockObject*, TWinControl* NewTarget, TControl* Client) {
  // Zero means that the host lets the client go; with another result DragDone treats the drop as
  // refused.
  return Perform(CM_UNDOCKCLIENT, WPARAM(NewTarget), LPARAM(Client)) == 0;
}

void TKxDockCustomControl::CustomGetDockEdge(TKxDockDragDockObject*, TPoint MousePos, TAlign& DropAlign) {
  DropAlign = GetDockEdge(MousePos);
}

// ---------------------------------------------------------------------------
// TKxDockCustomPanel
// ---------------------------------------------------------------------------
TKxDockTreeFactory DefaultDockTreeClass = [](TWinControl* Site, TKxDockZoneClass Zone,
                                             TKxDockObservableStyle* Style) -> TKxDockTree* {
  auto* T = new TKxDockTree(Site, Zone, Style);
  // AfterConstruction is called by hand, as C++ does not run it after a constructor.
  T->AfterConstruction();
  return T;
};
TKxDockZoneClass DefaultDockZoneClass = &KxMakeZone<TKxDockZone>;

VCL_CLASS_EX(TKxDockCustomPanel, TKxDockCustomControl, &DefaultFactory<TKxDockCustomPanel>,
             Published<TKxDockCustomPanel>(Rec).Redeclare("ParentColor").Default(false))

TKxDockCustomPanel::TKxDockCustomPanel(TComponent* AOwner) : TKxDockCustomControl(AOwner) {
  ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                               csOpaque,          csDoubleClicks, csReplicatable};
  SetColor(clBtnFace);
  SetUseDockManager(true);
}

TKxDockCustomPanel::~TKxDockCustomPanel() {
  // Takes the panel off the manager's list while it is still intact.
  KxDockSetDockSite(this, false);
}

IDockManager* TKxDockCustomPanel::CreateDockManager() { return CreateDockManagerOf(nullptr, nullptr, nullptr); }

// Returns the present dock manager, or builds a tree with the defaults in place of a null Tree or
// Zone. The result is null if there is none and the panel is no dock site or has UseDockManager
// off.
IDockManager* TKxDockCustomPanel::CreateDockManagerOf(TKxDockTreeFactory Tree, TKxDockZoneClass Zone,
                                                      TKxDockObservableStyle* Style) {
  IDockManager* M = DockManager();
  if (!M && GetDockSite() && UseDockManager())
    M = (Tree ? Tree : DefaultDockTreeClass)(this, Zone ? Zone : DefaultDockZoneClass, Style);
  if (M) SetDoubleBuffered(true);
  return M;
}

void TKxDockCustomPanel::Paint() {
  Canvas()->Brush()->SetColor(GetColor());
  Canvas()->FillRect(GetClientRect());
}

void TKxDockCustomPanel::ReloadDockedControl(const String& AControlName, TControl*& AControl) {
  AControl = KxDockFindDockFormFromScreen(AControlName);
}

}  // namespace kx

namespace kx {

// ---------------------------------------------------------------------------
// TKxDockCustomPanelSplitter
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockCustomPanelSplitter, TKxExCustomControl, &DefaultFactory<TKxDockCustomPanelSplitter>, {
  Published<TKxDockCustomPanelSplitter>(Rec)
      .Prop("Align", &TKxDockCustomPanelSplitter::GetAlign, &TKxDockCustomPanelSplitter::SetAlign)
      .Default(alLeft)
      .Prop("AutoSnap", &TKxDockCustomPanelSplitter::GetAutoSnap, &TKxDockCustomPanelSplitter::SetAutoSnap)
      .Default(true)
      .Prop("Cursor", &TKxDockCustomPanelSplitter::GetCursor, &TKxDockCustomPanelSplitter::SetCursor)
      .Type(TypeInfoCursor())
      .Default(crHSplit)
      .Prop("Beveled", &TKxDockCustomPanelSplitter::GetBeveled, &TKxDockCustomPanelSplitter::SetBeveled)
      .Default(false)
      .Prop("MinSize", &TKxDockCustomPanelSplitter::GetMinSize, &TKxDockCustomPanelSplitter::SetMinSize)
      .Default(30)
      .Prop("ParentColor", &TKxDockCustomPanelSplitter::GetParentColor, &TKxDockCustomPanelSplitter::SetParentColor)
      .Default(true)
      .Prop("ResizeStyle", &TKxDockCustomPanelSplitter::GetResizeStyle,
            &TKxDockCustomPanelSplitter::SetResizeStyle)
      .Default(rsPattern)
      .Prop("Visible", &TKxDockCustomPanelSplitter::GetVisible, &TKxDockCustomPanelSplitter::SetVisible)
      .Default(true)
      .Prop("OnCanResize", &TKxDockCustomPanelSplitter::OnCanResize)
      .Prop("OnMoved", &TKxDockCustomPanelSplitter::OnMoved)
      .Prop("OnPaint", &TKxDockCustomPanelSplitter::OnPaint);
})

TKxDockCustomPanelSplitter::TKxDockCustomPanelSplitter(TComponent* AOwner) : TKxExCustomControl(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
  // Align, Cursor and ParentColor must match the defaults declared above. A value equal to its
  // default is left out when a form is saved, so another start value would come back wrong on
  // loading.
  SetAlign(alLeft);
  SetWidth(3);
  SetCursor(crHSplit);
  SetParentColor(true);
}

TKxDockCustomPanelSplitter::~TKxDockCustomPanelSplitter() {
  // If the splitter goes in the middle of a drag, the focused control would otherwise keep a key
  // handler that points to it.
  if (FActiveControl) {
    FActiveControl->OnKeyDown = FOldKeyDown;
    FActiveControl->RemoveFreeNotification(this);
  }
  ReleaseLineDC();
}

void TKxDockCustomPanelSplitter::SetBeveled(bool V) {
  if (V == FBeveled) return;
  FBeveled = V;
  Invalidate();
}

void TKxDockCustomPanelSplitter::SetMinSize(NaturalNumber V) {
  if (V < 1) throw ERangeError(Format("MinSize must be at least 1 (%d)", {V}));
  FMinSize = V;
}

TControl* TKxDockCustomPanelSplitter::FindControl() { return SplitterFindControl(this, GetAlign()); }

void TKxDockCustomPanelSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // Without a neighbour to resize, FControl is null, and MouseMove and MouseUp then do nothing.
  FControl = FindControl();
  FDownPos = TPoint(X, Y);
  if (!FControl) return;
  const bool LeftRight = GetAlign() == alLeft || GetAlign() == alRight;
  FMaxSize = SplitterMaxSize(FControl, GetAlign(), FMinSize);
  FOldSize = LeftRight ? FControl->Width() : FControl->Height();
  FNewSize = FOldSize;
  FSplit = 0;
  // At the press position the shift is zero, so this just applies the limits: FNewSize differs
  // from FOldSize if the present size lies outside them.
  UpdateSize(X, Y);
  SetCapture(Handle());
  AllocateLineDC();
  if (TCustomForm* F = GetParentForm(this); F && F->ActiveControl()) {
    FActiveControl = F->ActiveControl();
    FOldKeyDown = FActiveControl->OnKeyDown;
    // The keyboard focus stays with the form's active control during the drag, so its OnKeyDown is
    // borrowed to catch Escape. StopSizing puts the old handler back.
    FActiveControl->OnKeyDown = TKeyEvent([this](TObject* S, Word& K, TShiftState Sh) { FocusKeyDown(S, K, Sh); });
    FActiveControl->FreeNotification(this);
  }
  if (FResizeStyle == rsLine || FResizeStyle == rsPattern) DrawLine();
}

void TKxDockCustomPanelSplitter::CalcSplitSize(Integer X, Integer Y, Integer& NewSize, Integer& Split) {
  const TAlign A = GetAlign();
  Split = A == alLeft || A == alRight ? X - FDownPos.X : Y - FDownPos.Y;
  Integer S = 0;
  switch (A) {
    case alLeft: S = FControl->Width() + Split; break;
    case alRight: S = FControl->Width() - Split; break;
    case alTop: S = FControl->Height() + Split; break;
    case alBottom: S = FControl->Height() - Split; break;
    default: break;
  }
  // The lower bound is cut to FMaxSize, because std::clamp needs low <= high. With a minimum of 30
  // and a maximum of 20 the size is 20.
  NewSize = std::clamp(S, std::min<Integer>(FMinSize, FMaxSize), FMaxSize);
  // Corrects the shift so that the band stops where the size stops. A width of 100 shrunk by 80 is
  // raised from 20 to 30: the shift goes from -80 to -70 for alLeft and from 80 to 70 for alRight,
  // where growth runs the other way.
  if (NewSize != S) Split += A == alRight || A == alBottom ? S - NewSize : NewSize - S;
}

bool TKxDockCustomPanelSplitter::CanResize(Integer& NewSize) {
  bool Accept = true;
  if (OnCanResize) OnCanResize(this, NewSize, Accept);
  return Accept;
}

bool TKxDockCustomPanelSplitter::DoCanResize(Integer& NewSize) {
  const bool Accept = CanResize(NewSize);
  // Sizes are clamped to the minimum, so reaching it is the signal to snap shut: with MinSize 30,
  // a size of 30 becomes 0.
  if (Accept && FAutoSnap && NewSize <= FMinSize) NewSize = 0;
  return Accept;
}

void TKxDockCustomPanelSplitter::UpdateSize(Integer X, Integer Y) { CalcSplitSize(X, Y, FNewSize, FSplit); }

void TKxDockCustomPanelSplitter::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseMove(Shift, X, Y);
  if (!Shift.Contains(ssLeft) || !FControl) return;
  Integer NewSize, Split;
  CalcSplitSize(X, Y, NewSize, Split);
  if (!DoCanResize(NewSize) || NewSize == FNewSize) return;
  const bool Band = FResizeStyle == rsLine || FResizeStyle == rsPattern;
  // The band must be erased at the old FSplit before that changes, then drawn at the new one.
  if (Band) DrawLine();
  FNewSize = NewSize;
  FSplit = Split;
  if (FResizeStyle == rsUpdate) UpdateControlSize();
  if (Band) DrawLine();
}

void TKxDockCustomPanelSplitter::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseUp(Button, Shift, X, Y);
  if (!FControl) return;
  // The band goes before the neighbour is resized; inverting pixels that have moved would leave
  // marks.
  if (FLineVisible) DrawLine();
  UpdateControlSize();
  StopSizing();
}


void TKxDockCustomPanelSplitter::UpdateControlSize() {
  // FOldSize follows the applied size, so a repeated call with the same size does nothing and does
  // not fire OnMoved.
  if (FNewSize == FOldSize || !FControl) return;
  SplitterResizeControl(FControl, GetAlign(), FNewSize);
  Update();
  FOldSize = FNewSize;
  if (OnMoved) OnMoved(this);
}

// Ends the drag without applying FNewSize, so Escape discards a pending band, while sizes already
// applied under rsUpdate remain. A null FControl tells the mouse handlers that no drag is running.
void TKxDockCustomPanelSplitter::StopSizing() {
  if (!FControl) return;
  if (FLineVisible) DrawLine();
  FControl = nullptr;
  if (HandleAllocated() && GetCapture() == WindowHandle()) ::vcl::ReleaseCapture();
  ReleaseLineDC();
  if (FActiveControl) {
    FActiveControl->OnKeyDown = FOldKeyDown;
    FActiveControl->RemoveFreeNotification(this);
    FActiveControl = nullptr;
  }
}

void TKxDockCustomPanelSplitter::FocusKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) StopSizing();
  else if (FOldKeyDown) FOldKeyDown(Sender, Key, Shift);
}

void TKxDockCustomPanelSplitter::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomControl::Notification(AComponent, Operation);
  // The pointer is dropped, so neither StopSizing nor the destructor writes a handler into a
  // control that is gone.
  if (Operation == opRemove && AComponent == FActiveControl) FActiveControl = nullptr;
}

void TKxDockCustomPanelSplitter::AllocateLineDC() {
  // The parent's DC is used because the band is drawn outside the splitter, and BoundsRect is in
  // the parent's coordinates.
  if (!FLineDC && Parent()) FLineDC = GetDC(Parent()->Handle());
}

void TKxDockCustomPanelSplitter::ReleaseLineDC() {
  if (FLineDC && Parent()) ReleaseDC(Parent()->Handle(), FLineDC);
  FLineDC = nullptr;
}

void TKxDockCustomPanelSplitter::DrawLine() {
  FLineVisible = !FLineVisible;
  if (!FLineDC) return;
  TRect R = BoundsRect();
  if (GetAlign() == alLeft || GetAlign() == alRight) OffsetRect(R, FSplit, 0);
  else OffsetRect(R, 0, FSplit);
  // Inverting twice gives the pixels back: the band erases itself.
  if (TDeviceContext* D = TDeviceContext::FromHandle(FLineDC)) D->PatBlt(R, DSTINVERT);
  // A window DC shows what it drew on the display only when it is released:
  // each band is handed over at once, and the drag goes on with a new DC.
  ReleaseLineDC();
  AllocateLineDC();
}

void TKxDockCustomPanelSplitter::RequestAlign() {
  TKxExCustomControl::RequestAlign();
  // The two standard split cursors follow the alignment; another cursor chosen by the program is
  // left alone.
  if (GetCursor() == crHSplit || GetCursor() == crVSplit)
    SetCursor(GetAlign() == alTop || GetAlign() == alBottom ? crVSplit : crHSplit);
}

void TKxDockCustomPanelSplitter::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  if (FBeveled) {
    // The frame is widened lengthwise so that its ends fall outside the client area. At 3 by 100
    // pixels, the highlight lands on the column at x 2 and the shadow on the one at x 0, with the
    // background between them.
    if (GetAlign() == alLeft || GetAlign() == alRight) InflateRect(R, -1, 2);
    else InflateRect(R, 2, -1);
    OffsetRect(R, 1, 1);
    C->Brush()->SetColor(clBtnHighlight);
    C->FrameRect(R);
    OffsetRect(R, -2, -2);
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(R);
  }
  if (OnPaint) OnPaint(this);
}

}  // namespace kx
