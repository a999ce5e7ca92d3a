// Grabbers, splitters, painting, hit tests and the mouse handling of the
// dock-zone tree, and its stream.
#include <algorithm>

#include "KxDockSupportControl.h"
#include "KxDockSupportProc.h"
#include "KxDockTree.h"
#include "vcl/Forms.h"

namespace kx {

namespace {

// Draws the grabbers and splitters of a dock site, turns mouse messages on them into docking
// actions, and saves and loads the zone tree. WindowProc sees the site's messages first and hands
// the mouse ones to handlers, which ask InternalHitTest for the zone and the part under the
// pointer. A splitter drag lives in FSizingZone, FSizingDC and FSizePos from SplitterMouseDown to
// SplitterMouseUp, which turns the final position into zone limits. Loading reads and checks the
// whole stream into flat records before BuildFromRecords links new zones from them.
const TCursor SplitterCursors[3] = {crDefault, crVSplit, crHSplit};

// The halves are taken as signed 16-bit values, because a captured mouse can be left of or above
// the site: a low word of 0xFFFB gives X = -5, not 65531.
TPoint MsgPoint(const TMessage& M) { return TPoint(SmallInt(M.LParam & 0xFFFF), SmallInt((M.LParam >> 16) & 0xFFFF)); }

}  // namespace

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------
TKxDockGrabbersPosition TKxDockTree::GetDockGrabbersPosition() {
  // Sites aligned to the top or bottom get the grabber at the left of each control, the others
  // above it. The bottom and right cases handled elsewhere are not produced here.
  const TAlign A = FDockSite->GetAlign();
  return A == alTop || A == alBottom ? gpLeft : gpTop;
}

// Takes the border off all four sides, then the grabber off one. With border 2 and a grabber of 12
// on top, (0,0,100,100) becomes (2,14,98,98).
void TKxDockTree::AdjustDockRect(TControl*, TRect& ARect) {
  InflateRect(ARect, -FBorderWidth, -FBorderWidth);
  switch (GetDockGrabbersPosition()) {
    case gpTop: ARect.Top += FGrabberSize; break;
    case gpBottom: ARect.Bottom -= FGrabberSize; break;
    case gpLeft: ARect.Left += FGrabberSize; break;
    case gpRight: ARect.Right -= FGrabberSize; break;
  }
}

// Works back from a control's bounds to the frame around it: AdjustDockRect shrinks a copy, and
// the amount lost on each side is added outside. With border 2 and a top grabber of 12, bounds
// (2,14,98,98) shrink to (4,28,96,96), which gives the frame (0,0,100,100).
TRect TKxDockTree::GetFrameRect(TControl* Control) {
  if (!Control) throw EKxDockError(RsEDockControlCannotIsNil);
  const TRect C = Control->BoundsRect();
  TRect A = C;
  AdjustDockRect(Control, A);
  TRect R;
  // The left edge goes one pixel further out than the other sides and is held at 0.
  R.Left = std::max(0, C.Left - (A.Left - C.Left) - 1);
  R.Top = C.Top - (A.Top - C.Top);
  R.Right = C.Right + (C.Right - A.Right);
  R.Bottom = C.Bottom + (C.Bottom - A.Bottom);
  return R;
}

// The same frame in screen coordinates; a null control gives an empty rectangle here, where
// GetFrameRect throws.
TRect TKxDockTree::GetFrameRectEx(TControl* Control) {
  if (!Control) return TRect();
  TRect R = GetFrameRect(Control);
  const TPoint O = FDockSite->ClientToScreen(TPoint(0, 0));
  OffsetRect(R, O.X, O.Y);
  return R;
}

// The splitter is the last strip inside the zone, not a gap after it. In a horizontal parent a
// zone ending at 200 with a splitter of 4 owns rows 196 to 200, across the parent's full extent.
// Without a visible sibling after it there is nothing to resize, and the result is empty.
TRect TKxDockTree::GetSplitterRect(TKxDockZone* Zone) {
  if (!Zone || !Zone->GetVisibled() || !Zone->ParentZone || Zone->ParentZone->Orientation == doNoOrient ||
      Zone->VisibleNextSiblingCount() == 0)
    return TRect();
  const Integer B = Zone->ParentZone->LimitBegin(), E = Zone->ParentZone->ZoneLimit;
  const Integer S = Zone->ZoneLimit - FDockSplitterWidth;
  if (Zone->ParentZone->Orientation == doHorizontal) return TRect(B, S, E, Zone->ZoneLimit);
  return TRect(S, B, Zone->ZoneLimit, E);
}

// ---------------------------------------------------------------------------
// Hit tests
// ---------------------------------------------------------------------------
TKxDockZone* TKxDockTree::InternalHitTest(const TPoint& MousePos, Integer& HTFlag) {
  HTFlag = 0;
  // Controls are tried from the last to the first, so that the one on top wins where they overlap.
  for (Integer I = FDockSite->ControlCount() - 1; I >= 0; --I) {
    TControl* C = FDockSite->Controls(I);
    const bool Shown = C->GetVisible() && (!Is<TWinControl>(C) || static_cast<TWinControl*>(C)->Showing());
    if (!Shown) continue;
    const TPoint P(MousePos.X - C->Left(), MousePos.Y - C->Top());
    if (!C->GetClientRect().Contains(P)) continue;
    // A visible control that is not docked here covers the zones beneath it, so the point belongs
    // to no zone.
    if (C->HostDockSite() != FDockSite) return nullptr;
    TKxDockZone* Z = FindControlZone(C);
    if (Z) HTFlag = HTCLIENT;
    return Z;
  }
  // Grabbers, borders and splitters lie outside the controls and are found by walking the zones,
  // starting below the top zone.
  if (FTopZone && FTopZone->ChildZones) return DoFindZone(MousePos, HTFlag, FTopZone->ChildZones);
  return nullptr;
}

// Tests this zone first (splitter, then grabber, then border), then its later siblings, then its
// children. Zone must not be null; the recursion checks this before each step.
TKxDockZone* TKxDockTree::DoFindZone(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) {
  TKxDockZone* Result = nullptr;
  TKxDockZone* P = Zone->ParentZone;
  if (P && Zone->NextSibling && P->Orientation != doNoOrient) {
    const bool H = P->Orientation == doHorizontal;
    const Integer Along = H ? MousePos.Y : MousePos.X, Across = H ? MousePos.X : MousePos.Y;
    // Both ends count as hits: with a limit of 200 and a width of 4, positions 196 to 200 are on
    // the splitter.
    if (Zone->ZoneLimit - FDockSplitterWidth <= Along && Along <= Zone->ZoneLimit && P->LimitBegin() <= Across &&
        Across <= P->ZoneLimit) {
      // When the siblings after it are hidden the strip does not act as a splitter and is reported
      // as client area.
      HTFlag = Zone->VisibleNextSiblingTotal() > 0 ? HT_DOCK_SPLITTER : HTCLIENT;
      Result = Zone;
    }
  }
  if (!Result && Zone->ChildControl) {
    switch (GetDockGrabbersPosition()) {
      case gpTop: Result = GetTopGrabbersHTFlag(MousePos, HTFlag, Zone); break;
      case gpBottom: Result = GetBottomGrabbersHTFlag(MousePos, HTFlag, Zone); break;
      case gpLeft: Result = GetLeftGrabbersHTFlag(MousePos, HTFlag, Zone); break;
      case gpRight: Result = GetRightGrabbersHTFlag(MousePos, HTFlag, Zone); break;
    }
    if (!Result) Result = GetBorderHTFlag(MousePos, HTFlag, Zone);
  }
  // A hit on a hidden zone is dropped here, so that the search goes on to its siblings and
  // children.
  if (Result && !Result->GetVisibled()) Result = nullptr;
  if (!Result && Zone->NextSibling) Result = DoFindZone(MousePos, HTFlag, Zone->NextSibling);
  if (!Result && Zone->ChildZones) Result = DoFindZone(MousePos, HTFlag, Zone->ChildZones);
  return Result;
}

// The strip runs over the whole width of the zone, but the close area is measured from the
// control's right edge: for a control from 2 to 98 and a grabber of 12, X above 83 is the close
// button and the rest is caption.
TKxDockZone* TKxDockTree::GetTopGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) {
  const Integer L = Zone->TopLeft(doVertical), T = Zone->TopLeft(doHorizontal);
  const Integer W = Zone->HeightWidth(doVertical);
  if (!(T + FBorderWidth <= MousePos.Y && MousePos.Y <= T + FBorderWidth + FGrabberSize && L <= MousePos.X &&
        MousePos.X <= L + W))
    return nullptr;
  TControl* C = Zone->ChildControl;
  HTFlag = MousePos.X > C->Left() + C->Width() - FGrabberSize - 3 ? HTCLOSE : HTCAPTION;
  return Zone;
}

// The top grabber turned on its side: the close button sits at the upper end. With the control's
// top at 2 and a grabber of 12, Y below 17 means close.
TKxDockZone* TKxDockTree::GetLeftGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) {
  const Integer L = Zone->TopLeft(doVertical), T = Zone->TopLeft(doHorizontal);
  const Integer H = Zone->HeightWidth(doHorizontal);
  if (!(L + FBorderWidth <= MousePos.X && MousePos.X <= L + FBorderWidth + FGrabberSize && T <= MousePos.Y &&
        MousePos.Y <= T + H))
    return nullptr;
  HTFlag = MousePos.Y < Zone->ChildControl->Top() + FGrabberSize + 3 ? HTCLOSE : HTCAPTION;
  return Zone;
}

// The border is what lies in the zone's frame but not in the frame shrunk by the border width. It
// is tested after the grabber, so the grabber wins where they meet.
TKxDockZone* TKxDockTree::GetBorderHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) {
  const TRect R = Zone->GetFrameRect();
  TRect Inner = R;
  InflateRect(Inner, -FBorderWidth, -FBorderWidth);
  if (R.Contains(MousePos) && !Inner.Contains(MousePos)) {
    HTFlag = HTBORDER;
    return Zone;
  }
  return nullptr;
}

// The result can be null although HTFlag is set, for instance over the splitter of a zone that
// holds other zones and no control.
TControl* TKxDockTree::HitTest(const TPoint& MousePos, Integer& HTFlag) {
  TKxDockZone* Z = InternalHitTest(MousePos, HTFlag);
  return Z ? Z->ChildControl : nullptr;
}

// The flag counts only when a zone came back, since DoFindZone may have set it for a hidden zone
// that it then dropped.
Integer TKxDockTree::GetHTFlag(const TPoint& MousePos) {
  Integer HT = 0;
  return InternalHitTest(MousePos, HT) ? HT : HT_DOCK_EXPAND;
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
void TKxDockTree::PaintSite(HDC DC) {
  FCanvas->SetHandle(DC);
  // The canvas only borrows the DC. The destructor takes it away again even when painting throws,
  // so the canvas does not hold a handle that is no longer valid.
  struct TDetach {
    TCanvas* C;
    ~TDetach() { C->SetHandle(nullptr); }
  } Detach{FCanvas.get()};
  PaintDockSite();
}

void TKxDockTree::PaintDockSite() {
  if (FTopZone) ForEachAt(nullptr, &TKxDockTree::DrawZone, tskBackward, tspSibling);
}

void TKxDockTree::DrawZone(TKxDockZone* Zone) {
  DrawZoneGrabber(Zone);
  DrawZoneSplitter(Zone);
}

void TKxDockTree::DrawZoneGrabber(TKxDockZone* Zone) {
  TControl* C = Zone->ChildControl;
  // A zone kept for a form that is docked elsewhere or floating gets no grabber.
  if (C && C->GetVisible() && C->HostDockSite() == FDockSite) DrawDockGrabber(C, GetFrameRect(C));
}

void TKxDockTree::DrawZoneSplitter(TKxDockZone* Zone) {
  const TRect R = GetSplitterRect(Zone);
  // GetSplitterRect answers with an all-zero rectangle when the zone has no splitter.
  if (R.Left != 0 || R.Right != 0) DrawSplitterRect(R);
}

void TKxDockTree::DrawSplitterRect(const TRect& R) {
  FCanvas->Brush()->SetColor(FDockSite->GetColor());
  FCanvas->Brush()->SetStyle(bsSolid);
  FCanvas->FillRect(R);
}

// R is the frame from GetFrameRect, so the grabber is drawn outside the control's own bounds.
void TKxDockTree::DrawDockGrabber(TControl* Control, const TRect& R) {
  TCanvas* C = FCanvas.get();
  const Integer BW = FBorderWidth, G = FGrabberSize;
  auto Background = [&](const TRect& B) {
    // A colour of clNone leaves whatever is already painted behind the grabber.
    if (GrabberBgColor == clNone) return;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(GrabberBgColor);
    C->Pen()->SetColor(GrabberBottomEdgeColor == clNone ? GrabberBgColor : GrabberBottomEdgeColor);
    C->Pen()->SetStyle(GrabberBottomEdgeColor == clNone ? psClear : psSolid);
    C->Rectangle(B);
    // The canvas is shared by the drawing that follows, so the pen is made solid again after a
    // possible psClear.
    C->Pen()->SetStyle(psSolid);
  };
  switch (GetDockGrabbersPosition()) {
    case gpTop:
      Background(TRect(R.Left, R.Top, R.Right, R.Top + G + 2));
      DrawCloseButton(Control, R.Right - G + BW + 1, R.Top + BW + 1);
      if (GrabberShowLines) {
        // The two bars end five pixels before the left edge of the close button.
        KxDockRaisedBar(C, R.Left + BW + 4, R.Top + 2 * BW + 3, R.Right - G + BW - 4, R.Top + BW + 5);
        KxDockRaisedBar(C, R.Left + BW + 4, R.Top + 2 * BW + 6, R.Right - G + BW - 4, R.Top + BW + 8);
      }
      if (GrabberBottomEdgeColor != clNone) {
        C->Pen()->SetColor(GrabberBottomEdgeColor);
        C->MoveTo(R.Left, R.Top + G - 1);
        C->LineTo(R.Right, R.Top + G - 1);
      }
      break;
    case gpLeft:
      Background(TRect(R.Left, R.Top, R.Left + G, R.Bottom));
      DrawCloseButton(Control, R.Left + 2 * BW + 1, R.Top + 2 * BW + 1);
      if (GrabberShowLines) {
        // Here the bars run downwards and begin below the close button at the upper end.
        KxDockRaisedBar(C, R.Left + BW + 3, R.Top + G + BW + 1, R.Left + BW + 5, R.Bottom + BW - 2);
        KxDockRaisedBar(C, R.Left + BW + 6, R.Top + G + BW + 1, R.Left + BW + 8, R.Bottom + BW - 2);
      }
      if (GrabberBottomEdgeColor != clNone) {
        C->Pen()->SetColor(GrabberBottomEdgeColor);
        C->MoveTo(R.Left + G, R.Top);
        C->LineTo(R.Left + G, R.Bottom);
      }
      break;
    default: break;
  }
}

// Themes are off here: the close button is the classic raised caption button.
void TKxDockTree::DrawCloseButton(TControl* Control, Integer X, Integer Y) {
  // A control without a dock client still gets a button; a client can switch it off. DoLButtonUp
  // applies the same rule, so a button that is not drawn does not close either.
  if (IKxDockClient* Client = KxDockClientOf(Control); Client && !Client->EnableCloseButton()) return;
  const Integer S = FGrabberSize - 2;
  TCanvas* C = FCanvas.get();
  const TRect R(X, Y, X + S, Y + S);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(R);
  KxDockFrame3D(C, R, clBtnHighlight, clBtnShadow);
  // The cross, two pixels thick, in the middle half of the button.
  const Integer M = std::max(2, S / 4);
  C->Pen()->SetColor(clBtnText);
  // Both strokes are drawn a second time one pixel to the right, which gives them their thickness.
  for (Integer D = 0; D < 2; ++D) {
    C->MoveTo(R.Left + M + D, R.Top + M);
    C->LineTo(R.Right - M + D, R.Bottom - M);
    C->MoveTo(R.Right - M - 1 + D, R.Top + M);
    C->LineTo(R.Left + M - 1 + D, R.Bottom - M);
  }
}

// ---------------------------------------------------------------------------
// Window procedure and mouse
// ---------------------------------------------------------------------------
void TKxDockTree::WindowProc(TMessage& M) {
  // The handlers may free the tree (a close button closes a form that takes
  // the site along); keep it alive until the message is through.
  // A tree nobody holds yet (still being made) is not counted here.
  const bool Held = FRefCount > 0;
  if (Held) AddRef();
  // Released in a destructor, so that the early returns and exceptions below give the reference
  // back too.
  struct TKeep {
    TKxDockTree* T;
    bool Held;
    ~TKeep() {
      if (Held) T->Release();
    }
  } Keep{this, Held};
  TKxDockZone* Zone = nullptr;
  Integer HT = 0;
  switch (M.Msg) {
    case WM_SETCURSOR:
      DoSetCursor(M);
      // The splitter cursor is set; the former window procedure would replace it with its own.
      if (M.Result == 1) return;
      break;
    case WM_MOUSEMOVE: DoMouseMove(M, Zone, HT); break;
    case WM_LBUTTONDOWN:
      // True means the press was used up. A press on a splitter or outside the zones returns false
      // and still reaches the former procedure.
      if (DoLButtonDown(M, Zone, HT)) return;
      break;
    case WM_LBUTTONUP: DoLButtonUp(M, Zone, HT); break;
    case WM_LBUTTONDBLCLK: DoLButtonDbClk(M, Zone, HT); break;
    case WM_RBUTTONDOWN: DoOtherButton(M, mbRight, true); break;
    case WM_RBUTTONUP: DoOtherButton(M, mbRight, false); break;
    case WM_MBUTTONDOWN: DoOtherButton(M, mbMiddle, true); break;
    case WM_MBUTTONUP: DoOtherButton(M, mbMiddle, false); break;
    case CM_DOCKNOTIFICATION: {
      auto& N = reinterpret_cast<TCMDockNotification&>(M);
      // A docked control was shown or hidden; the tree is told before the former procedure sees
      // the message.
      if (N.NotifyRec && N.NotifyRec->Msg == CM_VISIBLECHANGED)
        ControlVisibilityChanged(static_cast<TControl*>(N.Client), N.NotifyRec->WParam != 0);
      break;
    }
    default: break;
  }
  if (FOldWndProc) FOldWndProc(M);
  // Runs last because it looks at the result the former procedure left and replaces the hint text
  // it chose.
  if (M.Msg == CM_HINTSHOW) DoHintShow(M);
}

void TKxDockTree::DoMouseMove(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  const TPoint P = MsgPoint(Msg);
  if (FSizingZone) {
    // The band must be inverted at its old place before FSizePos moves, or the old one would stay
    // on the screen. CalcSplitterPos then limits the raw mouse position before the new band is
    // drawn.
    DrawSizeSplitter();
    FSizePos = P;
    CalcSplitterPos();
    DrawSizeSplitter();
  }
  Zone = InternalHitTest(P, HTFlag);
  if (!Zone || !Zone->ChildControl) return;
  if (IKxDockClient* Client = KxDockClientOf(Zone->ChildControl)) {
    TWMNCHitMessage NC{};
    KxDockCreateNCMessage(FDockSite, WM_NCMOUSEMOVE, HTFlag, NC, P);
    Client->DoNCMouseMove(NC, msConjoin);
  }
  // The hint is restarted when the part under the mouse changes, say from caption to close button,
  // not on each move.
  if (HTFlag != FOldHTFlag) {
    Application->CancelHint();
    Application->HintMouseMessage(FDockSite, Msg);
    Application->ActivateHint(FDockSite->ClientToScreen(P));
    FOldHTFlag = HTFlag;
  }
}

bool TKxDockTree::DoLButtonDown(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  const TPoint P = MsgPoint(Msg);
  Zone = InternalHitTest(P, HTFlag);
  if (!Zone) return false;
  if (HTFlag == HT_DOCK_SPLITTER) {
    SplitterMouseDown(Zone, P);
    return false;
  }
  // A press on the close button does nothing yet; the control is closed when the button is
  // released over it.
  if ((HTFlag == HTCAPTION || HTFlag == HTBORDER) && Zone->ChildControl) {
    TControl* C = Zone->ChildControl;
    KxGlobalDockClient = KxDockClientOf(C);
    // Remembered for DoLButtonDbClk, which sends the double click to the client that got the
    // press.
    FPressedClient = KxGlobalDockClient;
    if (KxGlobalDockClient) {
      TWMNCHitMessage NC{};
      KxDockCreateNCMessage(FDockSite, WM_NCLBUTTONDOWN, HTFlag, NC, P);
      KxGlobalDockClient->DoNCButtonDown(NC, mbLeft, msConjoin);
    }
    TMsg Pending;
    // With a double click already waiting the focus is left alone. The message is only looked at
    // and stays in the queue.
    if (!PeekMessage(Pending, FDockSite->Handle(), WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK, PM_NOREMOVE)) {
      auto* W = dynamic_cast<TWinControl*>(C);
      TWinControl* Active = Screen->ActiveControl();
      // Focus that is already on the control or inside it is not moved, so the user keeps the
      // place within a form.
      if (W && !(Active && (Active == W || W->ContainsControl(Active))) && W->CanFocus()) W->SetFocus();
    }
    if (C->GetDragKind() == dkDock && C->GetDragMode() == dmAutomatic) BeginDrag(C, true, -1);
  }
  return true;
}

void TKxDockTree::DoLButtonUp(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  // The end of a splitter drag comes first, wherever the mouse is, and the release is not treated
  // as a click on a zone.
  if (FSizingZone) {
    SplitterMouseUp();
    return;
  }
  const TPoint P = MsgPoint(Msg);
  Zone = InternalHitTest(P, HTFlag);
  if (!Zone || HTFlag == HT_DOCK_SPLITTER || !Zone->ChildControl) return;
  IKxDockClient* Client = KxDockClientOf(Zone->ChildControl);
  if (Client) {
    TWMNCHitMessage NC{};
    KxDockCreateNCMessage(FDockSite, WM_NCLBUTTONUP, HTFlag, NC, P);
    Client->DoNCButtonUp(NC, mbLeft, msConjoin);
  }
  // A control without a dock client can be closed too; a client that has its close button off
  // cannot.
  if (HTFlag == HTCLOSE && (!Client || Client->EnableCloseButton())) DoHideZoneChild(Zone);
}

void TKxDockTree::DoLButtonDbClk(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  const TPoint P = MsgPoint(Msg);
  Zone = InternalHitTest(P, HTFlag);
  const bool Acts = (Zone && Zone->ChildControl && HTFlag == HTCAPTION) || (Zone && HTFlag == HTBORDER);
  // FPressedClient is null when the press found no dock client, and then the double click has no
  // effect.
  if (Acts && FPressedClient) {
    TWMNCHitMessage NC{};
    KxDockCreateNCMessage(FDockSite, WM_NCLBUTTONDBLCLK, HTFlag, NC, P);
    FPressedClient->DoNCButtonDblClk(NC, mbLeft, msConjoin);
    if (FPressedClient->CanFloat()) {
      // The press before the double click may have begun a drag, which must end before the zone
      // acts on the double click.
      KxDockCancelDrag();
      Zone->LButtonDblClkMethod();
    }
  }
  Zone = nullptr;
}

// Passes right and middle clicks to the client under the mouse as if they came from a caption of
// its own. Splitters and zones without a control are left out.
void TKxDockTree::DoOtherButton(TMessage& Msg, TMouseButton Button, bool Down) {
  const TPoint P = MsgPoint(Msg);
  Integer HT = 0;
  TKxDockZone* Zone = InternalHitTest(P, HT);
  if (!Zone || !Zone->ChildControl || HT == HT_DOCK_SPLITTER) return;
  IKxDockClient* Client = KxDockClientOf(Zone->ChildControl);
  if (!Client) return;
  TWMNCHitMessage NC{};
  // Windows numbers the non-client button messages 0x160 below the client ones: WM_RBUTTONDOWN,
  // 0x204, becomes WM_NCRBUTTONDOWN, 0xA4.
  KxDockCreateNCMessage(FDockSite, Msg.Msg - 0x160, HT, NC, P);
  NC.Result = 1;
  if (Down) Client->DoNCButtonDown(NC, Button, msConjoin);
  else Client->DoNCButtonUp(NC, Button, msConjoin);
}

void TKxDockTree::DoSetCursor(TMessage& Msg) {
  // Answers just for the client area of the site window itself: the message also arrives for child
  // windows, which have their own cursors.
  if (Integer(Msg.LParam & 0xFFFF) != HTCLIENT || HWND(Msg.WParam) != FDockSite->Handle() ||
      FDockSite->VisibleDockClientCount() == 0)
    return;
  TPoint P;
  // WM_SETCURSOR carries no mouse position, so it is asked of the system.
  GetCursorPos(P);
  P = FDockSite->ScreenToClient(P);
  Integer HT = 0;
  TKxDockZone* Z = InternalHitTest(P, HT);
  if (Z && HT == HT_DOCK_SPLITTER) {
    // The parent's orientation is the index: zones in a horizontal parent are stacked, so their
    // splitter moves up and down and gets crVSplit.
    Screen->SetCursor(SplitterCursors[Z->ParentZone ? Integer(Z->ParentZone->Orientation) : 0]);
    Msg.Result = 1;
  }
}

void TKxDockTree::DoHintShow(TMessage& Msg) {
  // A result other than 0 means the hint has been refused already.
  if (Msg.Result != 0) return;
  auto* Info = static_cast<THintInfo*>(reinterpret_cast<TCMHintShow&>(Msg).HintInfo);
  if (!Info) return;
  Integer HT = 0;
  TKxDockZone* Zone = InternalHitTest(Info->CursorPos, HT);
  TControl* C = Zone ? Zone->ChildControl : nullptr;
  IKxDockClient* Client = KxDockClientOf(C);
  if (Client && !Client->ShowHint()) return;
  // Splitters show no hint, even if the site has one of its own.
  if (HT == HT_DOCK_SPLITTER) {
    Info->HintStr = String();
    return;
  }
  if (!C) return;
  // The hint stays valid while the mouse is inside this rectangle, here the whole frame of the
  // control.
  Info->CursorRect = GetFrameRect(C);
  if (HT == HTCAPTION) Info->HintStr = C->GetText();
  else if (HT == HTCLOSE) Info->HintStr = RsDockKxDockTreeCloseBtnHint;
  else DoOtherHint(Zone, HT, Info->HintStr);
  bool CanShow = true;
  // The client is asked after the text is chosen, so it has the last word on whether the hint is
  // shown.
  if (Client) Client->DoFormShowHint(HT, Info->HintStr, CanShow);
  if (!CanShow) Info->HintStr = String();
}

// A form is closed and not just hidden, so that its own close events run and can refuse.
void TKxDockTree::DoHideZoneChild(TKxDockZone* Zone) {
  TControl* C = Zone->ChildControl;
  if (auto* F = dynamic_cast<TCustomForm*>(C)) F->Close();
  else if (C) C->SetVisible(false);
}

// The second argument is ignored, and a control without a dock client is not dragged.
void TKxDockTree::BeginDrag(TControl* Control, bool, Integer Threshold) {
  if (IKxDockClient* Client = KxDockClientOf(Control)) KxDockBeginDrag(Control, Client->DirectDrag(), Threshold);
}

// ---------------------------------------------------------------------------
// Splitter dragging
// ---------------------------------------------------------------------------
void TKxDockTree::SplitterMouseDown(TKxDockZone* OnZone, const TPoint& MousePos) {
  // The capture brings the moves and the release here even when the mouse leaves the site. The
  // first band is drawn at once, so that the next move has one to erase.
  FSizingZone = OnZone;
  SetCapture(FDockSite->Handle());
  FSizingDC = GetDC(FDockSite->Handle());
  FSizePos = MousePos;
  DrawSizeSplitter();
}

// The band is centred on FSizePos and spans the zone: with a width of 4 and Y at 100 it covers
// rows 98 to 102. A second call at the same position removes it.
void TKxDockTree::DrawSizeSplitter() {
  if (!FSizingZone || !FSizingDC || !FSizingZone->ParentZone) return;
  const TRect Z = FSizingZone->ZoneRect();
  const Integer H = FDockSplitterWidth / 2;
  TRect R = FSizingZone->ParentZone->Orientation == doHorizontal
                ? TRect(Z.Left, FSizePos.Y - H, Z.Right, FSizePos.Y - H + FDockSplitterWidth)
                : TRect(FSizePos.X - H, Z.Top, FSizePos.X - H + FDockSplitterWidth, Z.Bottom);
  // Inverting twice gives the pixels back: the band erases itself.
  if (TDeviceContext* D = TDeviceContext::FromHandle(FSizingDC)) D->PatBlt(R, DSTINVERT);
  // A window DC shows what it drew on the display only when it is released:
  // each band is handed over at once, and the drag goes on with a new DC.
  ReleaseDC(FDockSite->Handle(), FSizingDC);
  // FSizingDC is thus a live DC between calls, and SplitterMouseUp has to release the last one.
  FSizingDC = GetDC(FDockSite->Handle());
}

// Gives the two ends between which the splitter may move: the near one from the zone itself, the
// far one from the next visible zone, or a computed end if there is none.
Integer TKxDockTree::GetSplitterLimit(TKxDockZone* AZone, bool IsCurrent) {
  if (IsCurrent) return AZone->GetSplitterLimit(false);
  if (TKxDockZone* N = AZone->AfterClosestVisibleZone()) return N->GetSplitterLimit(true);
  return AZone->LimitSize() + AZone->ZoneLimit;
}

// Keeps FMinSize free on both sides, and the splitter's width on the far one. Between 0 and 400,
// with a minimum of 20 and a width of 4, the position stays from 20 to 376. The upper limit is
// applied last and wins when the room is too small for both.
void TKxDockTree::CalcSplitterPos() {
  if (!FSizingZone || !FSizingZone->ParentZone) return;
  const Integer Low = GetSplitterLimit(FSizingZone, true), High = GetSplitterLimit(FSizingZone, false);
  Integer& V = FSizingZone->ParentZone->Orientation == doHorizontal ? FSizePos.Y : FSizePos.X;
  if (V < Low + FMinSize) V = Low + FMinSize;
  if (V > High - FMinSize - FDockSplitterWidth) V = High - FMinSize - FDockSplitterWidth;
}

void TKxDockTree::SplitterMouseUp() {
  ReleaseCapture();
  // Erases the last band, which needs FSizingZone and FSizingDC still set; they are cleared after
  // this.
  DrawSizeSplitter();
  if (FSizingDC) ReleaseDC(FDockSite->Handle(), FSizingDC);
  FSizingDC = nullptr;
  TKxDockZone* Sizing = FSizingZone;
  // Cleared before the zones are laid out, so that a mouse message arriving meanwhile does not go
  // on with the drag.
  FSizingZone = nullptr;
  if (!Sizing || !Sizing->ParentZone) return;
  TKxDockZone* Parent = Sizing->ParentZone;
  const Integer Pos = Parent->Orientation == doHorizontal ? FSizePos.Y : FSizePos.X;
  const Integer M = FMinSize, H = FDockSplitterWidth / 2;
  // The strip ends at the limit, so half a width is added to put it where the band was: position
  // 100 with a width of 4 gives a limit of 102.
  Sizing->ZoneLimit = Pos + H;
  // Earlier siblings are pushed back so that each keeps MinSize.
  Integer N = Sizing->PrevSiblingCount();
  TKxDockZone* Stop = nullptr;
  for (TKxDockZone* Z = Parent->ChildZones; Z && Z != Sizing; Z = Z->NextSibling) {
    // N is the number of zones from this one up to the dragged one. With two earlier zones ending
    // at 100 and 200, a drop at 90, M = 20 and H = 2, the first gets 90 - 40 + 2 = 52, which is
    // below 100, and the search stops there.
    Integer L = Pos - N * M + (Z == Parent->ChildZones ? H : 0);
    if (L <= Z->ZoneLimit) {
      Z->ZoneLimit = L;
      Stop = Z;
      break;
    }
    --N;
  }
  if (Stop) {
    TKxDockZone* Z = Stop->NextSibling;
    // The zones after the stop get the minimum size one by one, from left to right since each
    // starts where the one before ends: in the example the second ends at 72 and the dragged zone
    // at 92.
    for (Integer K = 0; K < N && Z; ++K, Z = Z->NextSibling) Z->ZoneLimit = Z->LimitBegin() + M;
  }
  Integer B = 1;
  for (TKxDockZone* Z = Sizing->NextSibling; Z; Z = Z->NextSibling, ++B) {
    // Later zones are pushed the other way, by one more minimum for each step. With a drop at 300,
    // M = 20 and H = 2, the next zone must end at 322 or beyond, or at 320 if it is the last.
    const Integer L = Pos + B * M + (Z->NextSibling ? H : 0);
    if (L >= Z->ZoneLimit) Z->ZoneLimit = L;
  }
  // The limits are settled by now, so the zones below the parent are laid out once, from the final
  // numbers.
  SetNewBounds(Parent);
  ForEachAt(Parent, &TKxDockTree::UpdateZone, tskForward, tspSibling);
}

// ---------------------------------------------------------------------------
// Stream
// ---------------------------------------------------------------------------
namespace {

// Longest control name a stream may carry; component names are short.
constexpr Integer kMaxNameBytes = 4096;
// Most zones a stream may carry: far beyond any dock site, small enough for
// the recursive walks of the tree.
constexpr size_t kMaxZones = 4096;
// Zone limits and sizes lie between 0 and this: the side of the largest
// square the platform can paint (a window beyond it cannot be drawn, and a
// drag over it would fail), far beyond any screen.
constexpr Integer kMaxCoord = 8192;

// Four bytes in the machine's own order, the same form that TryInt reads back.
void WriteInt(TStream* S, Integer V) { S->WriteBuffer(&V, 4); }
void WriteByte(TStream* S, Byte V) { S->WriteBuffer(&V, 1); }

// A bounded reader over the rest of a stream.
class TRecordReader {
 public:
  explicit TRecordReader(TStream* S) : FStream(S) {}
  // Asked of the stream anew on each call, so it follows the reads made so far.
  Int64 Left() { return FStream->Size() - FStream->Position(); }
  // With fewer than four bytes left it returns false, and neither V nor the stream position
  // changes.
  bool TryInt(Integer& V) {
    if (Left() < 4) return false;
    FStream->ReadBuffer(&V, 4);
    return true;
  }
  Integer Int(const char* What) {
    Integer V;
    if (!TryInt(V)) Fail(What);
    return V;
  }
  // Both ends are allowed: Min and kMaxCoord themselves pass.
  Integer Coord(const char* What, Integer Min = 0) {
    const Integer V = Int(What);
    if (V < Min || V > kMaxCoord) Fail(What);
    return V;
  }
  // The range is checked here, so a caller can turn the byte into an enumeration or a flag without
  // a test of its own.
  Byte Byte1(const char* What, Byte Max) {
    if (Left() < 1) Fail(What);
    Byte B;
    FStream->ReadBuffer(&B, 1);
    if (B > Max) Fail(What);
    return B;
  }
  String Name() {
    const Integer N = Int("name length");
    // Tested before the string is made: a negative length would become a huge size, and one beyond
    // the rest of the stream would reserve memory for bytes that are not there.
    if (N < 0 || N > kMaxNameBytes || N > Left()) Fail("name length");
    String S(size_t(N), '\0');
    if (N > 0) FStream->ReadBuffer(S.data(), N);
    return S;
  }
  [[noreturn]] static void Fail(const char* What) { throw EKxDockError(Format(RsEDockTreeStreamCorrupt, {What})); }

 private:
  TStream* FStream;
};

}  // namespace

// One zone as it stands in the stream, not linked to others; the order of the records and their
// levels hold the shape of the tree. Custom and Extra stay at their defaults for a tree that
// stores no such data.
struct TKxDockTree::TZoneRecord {
  Integer Level;
  TDockOrientation Orientation;
  Integer ZoneLimit;
  bool Visible, ControlVisible;
  Integer VisibleSize;
  bool Inside;
  String Name;
  Byte Custom = 0;
  std::vector<Byte> Extra;
};

void TKxDockTree::SaveToStream(TStream* Stream) {
  // Names are checked before anything is written: a tree holding an unnamed
  // control leaves the stream as it was.
  std::vector<TKxDockZone*> Stack;
  // Uses its own stack instead of recursion, and visits the zones for their names alone.
  if (FTopZone) Stack.push_back(FTopZone);
  while (!Stack.empty()) {
    TKxDockZone* Z = Stack.back();
    Stack.pop_back();
    (void)Z->GetControlName();
    if (Z->NextSibling) Stack.push_back(Z->NextSibling);
    if (Z->ChildZones) Stack.push_back(Z->ChildZones);
  }
  // The layout is version, size, zone records and end mark, and ReadCheckedStream expects the same
  // order. A tree without zones writes just the two numbers and the mark.
  WriteInt(Stream, FVersion);
  WriteInt(Stream, FTopXYLimit);
  if (FTopZone) DoSaveZone(Stream, FTopZone, 0);
  WriteInt(Stream, TreeStreamEndFlag);
}

// Writes a zone, then its children one level deeper, then its next sibling. A top zone with
// children A and B, where A holds C and D, gives the levels 0, 1, 2, 2, 1.
void TKxDockTree::DoSaveZone(TStream* Stream, TKxDockZone* Zone, Integer Level) {
  WriteInt(Stream, Level);
  CustomSaveZone(Stream, Zone);
  if (Zone->ChildZones) DoSaveZone(Stream, Zone->ChildZones, Level + 1);
  if (Zone->NextSibling) DoSaveZone(Stream, Zone->NextSibling, Level);
}

// ReadRecords takes the fields in exactly this order and size, so a change here needs the same
// change there.
void TKxDockTree::CustomSaveZone(TStream* Stream, TKxDockZone* Zone) {
  WriteByte(Stream, Byte(Zone->Orientation));
  WriteInt(Stream, Zone->ZoneLimit);
  WriteByte(Stream, Zone->GetVisibled());
  WriteByte(Stream, Zone->ChildControl ? Zone->ChildControl->GetVisible() : 0);
  WriteInt(Stream, Zone->VisibleSize);
  // Brought up to date at the moment of saving; a zone without a control counts as inside.
  Zone->IsInside = !Zone->ChildControl || Zone->ChildControl->HostDockSite() == FDockSite;
  WriteByte(Stream, Zone->IsInside);
  WriteControlName(Stream, Zone->GetControlName());
}

// The length in bytes comes first and no terminator follows; an empty name is just a length of 0.
void TKxDockTree::WriteControlName(TStream* Stream, const String& Name) {
  WriteInt(Stream, Integer(Name.size()));
  if (!Name.empty()) Stream->WriteBuffer(Name.data(), Int64(Name.size()));
}

void TKxDockTree::ReadRecords(TStream* Stream, std::vector<TZoneRecord>& Records) {
  TRecordReader R(Stream);
  // Stands for no record yet, so the first one can have level 0 and nothing else. After a record
  // of level 1, the levels 1 and 2 are accepted, while 0 and 3 are refused.
  Integer Prev = -1;
  for (;;) {
    const Integer Level = R.Int("end of stream before the end mark");
    // Tested before the level check, which the mark is not meant to pass.
    if (Level == TreeStreamEndFlag) return;
    // Every record starts at level 0 and goes at most one level deeper.
    if (Level < 0 || Level > Prev + 1 || (Prev < 0 && Level != 0) || (Prev >= 0 && Level == 0))
      R.Fail("zone level");
    if (Records.size() >= kMaxZones) R.Fail("zone count");
    TZoneRecord Z;
    Z.Level = Level;
    // This byte comes between level and orientation, and is read only by a tree whose limit is not
    // negative.
    if (const Integer Limit = CustomZoneByteLimit(); Limit >= 0) Z.Custom = R.Byte1("zone byte", Byte(Limit));
    Z.Orientation = TDockOrientation(R.Byte1("orientation", 2));
    // Negative limits pass this first check because a hidden zone may have one; the visible flag
    // that decides is read next.
    Z.ZoneLimit = R.Coord("zone limit", -kMaxCoord);
    Z.Visible = R.Byte1("visible flag", 1);
    // A hidden zone first among its siblings keeps a limit before its
    // parent's start; a shown zone lies within the site.
    if (Z.Visible && Z.ZoneLimit < 0) R.Fail("zone limit");
    Z.ControlVisible = R.Byte1("control visible flag", 1);
    Z.VisibleSize = R.Coord("visible size", -kMaxCoord);
    Z.Inside = R.Byte1("inside flag", 1);
    Z.Name = R.Name();
    // The top zone and inner zones hold no form (a form freed would free
    // the zone under the tree); a form kept outside the site only where the
    // site watches such forms, as it does for those floated out of it.
    if (Level == 0 && !Z.Name.empty()) R.Fail("name of the top zone");
    if (Prev >= 0 && Level > Prev && !Records.back().Name.empty()) R.Fail("name of an inner zone");
    if (!Z.Name.empty() && !Z.Inside && !KeepsOutsideForms()) R.Fail("inside flag of a form");
    // A zone kept for a form away is hidden: a shown one would lay the form
    // out in the site while it is elsewhere.
    if (!Z.Name.empty() && !Z.Inside && Z.Visible) R.Fail("visible flag of a form kept outside");
    // The extra bytes come last, each with a maximum of its own. Their number comes from the tree,
    // not from the stream.
    for (Integer K = 0; K < ZoneExtraSize(); ++K) Z.Extra.push_back(R.Byte1("zone data", ZoneExtraMax(K)));
    Records.push_back(std::move(Z));
    Prev = Level;
  }
}

// The version is compared before anything else is read, since the fields after it can be
// understood only in the matching layout. Returns the stored size and fills Records.
Integer TKxDockTree::ReadCheckedStream(TStream* Stream, std::vector<TZoneRecord>& Records) {
  TRecordReader R(Stream);
  const Integer V = R.Int("version");
  if (V != FVersion) throw EKxDockError(Format(RsEDockTreeStreamVersion, {V, FVersion}));
  const Integer TopXY = R.Coord("size");
  ReadRecords(Stream, Records);
  return TopXY;
}

// Does the same checks as a load and throws the same errors, but drops the records and leaves the
// tree alone. The stream is left after the end mark, so a caller that loads next has to go back
// first.
void TKxDockTree::CheckStream(TStream* Stream) {
  std::vector<TZoneRecord> Records;
  (void)ReadCheckedStream(Stream, Records);
}

// False for a site of another class, and ReadRecords then refuses forms marked as being outside.
bool TKxDockTree::KeepsOutsideForms() const {
  auto* Site = dynamic_cast<TKxDockCustomControl*>(FDockSite);
  return Site && Site->KeepsFloatedZones();
}

void TKxDockTree::LoadFromStream(TStream* Stream) {
  // The whole stream is read and checked before the tree changes: a stream
  // of another version or a damaged one leaves the layout as it was.
  std::vector<TZoneRecord> Records;
  const Integer TopXY = ReadCheckedStream(Stream, Records);
  // The zones the site kept for forms away go with the tree; the stream
  // brings its own.
  if (auto* Site = dynamic_cast<TKxDockCustomControl*>(FDockSite)) Site->ForgetFloatedZones();
  PruneZone(FTopZone);
  BeginUpdate();
  // Ends the update in a destructor, so that an exception while the zones are built does not leave
  // the tree locked.
  struct TEnd {
    TKxDockTree* T;
    ~TEnd() { T->EndUpdate(); }
  } End{this};
  FTopXYLimit = TopXY;
  BuildFromRecords(Records);
}

// Rebuilds the links from the levels alone. Last and LastLevel describe the latest zone that was
// kept, and a dropped record does not change them. Named zones have no children in a checked
// stream, so dropping one leaves no child without a parent.
void TKxDockTree::BuildFromRecords(std::vector<TZoneRecord>& Records) {
  Integer LastLevel = 0;
  TKxDockZone* Last = nullptr;
  for (TZoneRecord& Rec : Records) {
    TKxDockZone* Z = NewZone();
    Z->Orientation = Rec.Orientation;
    Z->ZoneLimit = Rec.ZoneLimit;
    Z->SetVisibled(Rec.Visible);
    Z->ControlVisibled = Rec.ControlVisible;
    Z->VisibleSize = Rec.VisibleSize;
    Z->IsInside = Rec.Inside;
    CustomLoadZone(Z, Rec.Custom);
    // A zone is linked before its control docks, so the control finds it.
    if (Rec.Level == 0) {
      FTopZone = Z;
    } else if (Last && Rec.Level == LastLevel) {
      Z->ParentZone = Last->ParentZone;
      Z->PrevSibling = Last;
      Last->NextSibling = Z;
    } else if (Last && Rec.Level > LastLevel) {
      // A deeper level makes the zone the first child of the one before it.
      Z->ParentZone = Last;
      Last->ChildZones = Z;
    } else if (Last) {
      TKxDockZone* Up = Last;
      // Climbs one parent for each level: from a last zone at level 3 to a record at level 1 it
      // goes up twice, and the new zone becomes the next sibling of the one found there.
      for (Integer K = LastLevel - Rec.Level; K > 0 && Up; --K) Up = Up->ParentZone;
      if (!Up) {
        delete Z;
        continue;
      }
      Z->ParentZone = Up->ParentZone;
      Z->PrevSibling = Up;
      Up->NextSibling = Z;
    } else {
      delete Z;
      continue;
    }
    if (!Rec.Name.empty() && !Z->SetControlName(Rec.Name)) {
      // The form of this zone is gone: the records after it attach as if it
      // had never been stored.
      if (Z == FTopZone) FTopZone = nullptr;
      // Taken out of its neighbours' links before it is deleted, so that none of them points to
      // freed memory.
      UnlinkZone(Z);
      delete Z;
      continue;
    }
    // A form kept outside (it floated away, or is pinned away): its zone is
    // the one the site keeps for it, watched as when the form left.
    if (Z->ChildControl && !Z->IsInside)
      if (auto* Site = dynamic_cast<TKxDockCustomControl*>(FDockSite)) Site->KeepFloatedZone(Z->ChildControl);
    // Applied after the control has been docked, so the zone already has its child here.
    if (!Rec.Extra.empty()) CustomLoadZoneExtra(Z, Rec.Extra);
    LastLevel = Rec.Level;
    Last = Z;
  }
  // A stream with no zone records still leaves the tree with an empty top zone.
  if (!FTopZone) FTopZone = NewZone();
  // An inner zone all of whose forms are gone would be a zone without a
  // first child.
  DropEmptyZones(true);
}

}  // namespace kx
