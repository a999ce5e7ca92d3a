// The zone tree and zones of the gradient-caption style: gradient title bars,
// drops aimed at splitters, tab hosts made in place and zones that keep their
// shares when the site is resized.
#include <cmath>
#include <functional>

#include "KxDockControlForm.routines.h"
#include "KxDockSupportProc.h"
#include "KxDockVIDStyle.h"

namespace kx {

VCL_CLASS_EX(TKxDockVIDZone, TKxDockAdvZone, nullptr, (void)0)
VCL_CLASS_EX(TKxDockVIDTree, TKxDockAdvTree, nullptr, (void)0)

namespace {

// nearbyint follows the current rounding mode, by default to the nearest whole number with ties to
// even, so 2.5 gives 2 and 3.5 gives 4.
Integer RoundI(double V) { return Integer(std::nearbyint(V)); }

// Null without a dock manager, without a drag, or when the drag under way uses another kind of
// drag object, so callers must test the result.
TKxDockVIDDragDockObject* VIDDrag() {
  return KxGlobalDockManager ? dynamic_cast<TKxDockVIDDragDockObject*>(KxGlobalDockManager->DragObject()) : nullptr;
}

TKxDockDragDockObject* AnyDrag() { return KxGlobalDockManager ? KxGlobalDockManager->DragObject() : nullptr; }

void NoSite(TControl* C) {
  if (auto* F = dynamic_cast<TForm*>(C)) F->SetActiveControl(nullptr);
  if (auto* W = dynamic_cast<TWinControl*>(C)) KxDockSetDockSite(W, false);
}

// The real forms of a dragged host, in the order of its site.
std::vector<TControl*> FormsOf(TControl* Host) {
  // The drag object is built on the host just to list its forms. Callers get their own vector, so
  // docking the forms elsewhere one by one does not disturb the list they walk.
  TKxDockVIDDragDockObject Collect(Host);
  std::vector<TControl*> L;
  for (Integer I = 0; I < Collect.GetSourceDockClientCount(); ++I) L.push_back(Collect.GetSourceDockClient(I));
  return L;
}

}  // namespace

// ---------------------------------------------------------------------------
// TKxDockVIDTree
// ---------------------------------------------------------------------------
TKxDockVIDTree::TKxDockVIDTree(TWinControl* ADockSite, TKxDockZoneClass ADockZoneClass,
                               TKxDockObservableStyle* ADockStyle)
    : TKxDockAdvTree(ADockSite, ADockZoneClass, ADockStyle) {
  // Defaults in pixels. The border width of 0 makes the Half term in TKxDockVIDZone::Insert and
  // Remove 0, and the minimum size of 20 is the length those methods try to leave each neighbour.
  SetButtonHeight(11);
  SetButtonWidth(13);
  SetLeftOffset(4);
  SetRightOffset(4);
  SetTopOffset(4);
  SetBottomOffset(3);
  SetButtonSplitter(2);
  SetBorderWidth(0);
  SetMinSize(20);
}

// The flag matters for tab hosts alone: CloseButtonShown and DrawDockGrabber test it together with
// a check for TKxDockTabHostForm. Other forms follow their dock client's EnableCloseButton.
void TKxDockVIDTree::SetShowCloseButtonOnGrabber(bool Value) {
  if (Value == FShowCloseButtonOnGrabber) return;
  FShowCloseButtonOnGrabber = Value;
  UpdateAll();
  DockSite()->Invalidate();
}

// AdjustDockRect reads this flag, so a change moves the docked controls and needs UpdateAll as
// well as a repaint.
void TKxDockVIDTree::SetAlwaysShowGrabber(bool Value) {
  if (Value == FAlwaysShowGrabber) return;
  FAlwaysShowGrabber = Value;
  UpdateAll();
  DockSite()->Invalidate();
}

void TKxDockVIDTree::SyncWithStyle() {
  TKxDockAdvTree::SyncWithStyle();
  TKxDockObservableStyle* S = GetDockStyle();
  // A style or option of another class leaves the present setting as it is. Both setters return
  // early on an equal value, so the Invalidate at the end is what repaints when something else,
  // such as a colour, has changed.
  if (auto* V = dynamic_cast<TKxDockVIDStyle*>(S)) SetAlwaysShowGrabber(V->GetAlwaysShowGrabber());
  if (auto* O = S ? dynamic_cast<TKxDockVIDTabServerOption*>(S->TabServerOption()) : nullptr)
    SetShowCloseButtonOnGrabber(O->GetShowCloseButtonOnGrabber());
  DockSite()->Invalidate();
}

// Repaints the place a docked form takes in its host site, title bar included, as the site and not
// the form draws that bar. Nothing happens unless the nearest form around Control is docked in a
// site with a working dock manager.
void TKxDockVIDTree::InvalidateDockSite(TControl* Control) {
  TCustomForm* Form = Control ? GetParentForm(Control, false) : nullptr;
  if (!Form || !Form->HostDockSite() || !Form->HostDockSite()->UseDockManager() || !Form->HostDockSite()->DockManager())
    return;
  TWinControl* Site = Form->HostDockSite();
  TRect R;
  Site->DockManager()->GetControlBounds(Form, R);
  // The handle test keeps a repaint request from reaching a site without a window. The last
  // argument leaves the background unerased, which avoids flicker.
  if (Site->HandleAllocated()) InvalidateRect(Site->WindowHandle(), &R, false);
}

void TKxDockVIDTree::WindowProc(TMessage& Message) {
  if (Message.Msg == CM_DOCKNOTIFICATION) {
    auto& N = reinterpret_cast<TCMDockNotification&>(Message);
    // The title bar shows the form's text, so a changed text must repaint the site.
    if (N.NotifyRec && (N.NotifyRec->Msg == WM_SETTEXT || N.NotifyRec->Msg == CM_INVALIDATEDOCKHOST))
      InvalidateDockSite(static_cast<TControl*>(N.Client));
  } else if (Message.Msg == CM_DOCKCLIENT && !KxDockVIDLastDockRect().IsEmpty()) {
    // A form docked while a drop rectangle is shown lands there.
    auto* D = static_cast<TDragDockObject*>(reinterpret_cast<TCMDockClient&>(Message).DockSource);
    if (D) {
      D->DockRect = KxDockVIDLastDockRect();
      TAlign A = D->DropAlign;
      // Called for its side effects: GetDockEdge stores the drop size and dock rectangle in the
      // tree. The edge goes to the local A, so the drag object keeps its own DropAlign. This has
      // to come before the inherited handler, which does the docking.
      GetDockEdge(D->DockRect, D->DragPos, A, D->Control());
    }
  }
  TKxDockAdvTree::WindowProc(Message);
}

// Leaving ARect untouched is how this method says that there is no title bar. DrawDockGrabber
// relies on that when it probes the control's bounds.
void TKxDockVIDTree::AdjustDockRect(TControl* Control, TRect& ARect) {
  TKxDockZone* Top = TopZone();
  // A single form in a client-aligned site (a conjoin host's panel holding
  // one visible form) fills the site without a title bar.
  if (FAlwaysShowGrabber || DockSite()->GetAlign() != alClient || (Top && Top->VisibleChildTotal() > 1))
    TKxDockAdvTree::AdjustDockRect(Control, ARect);
}

// The right edge leaves room for the close button whether or not one is drawn, so the text keeps
// its place when the button goes.
TRect TKxDockVIDTree::GetCaptionRect(const TRect& Band) const {
  return TRect(Band.Left + CaptionLeftOffset + 2, Band.Top + 1, Band.Right + 1 - GetButtonWidth() - CaptionRightOffset,
               Band.Bottom - 2);
}

// Paints in layers: gradient band, grabber pattern, caption text, then the close button. A null
// Control throws. Grabbers that are not at the top, or a style without this kind of conjoin
// option, draw nothing.
void TKxDockVIDTree::DrawDockGrabber(TControl* Control, const TRect& R) {
  if (!Control) throw EKxDockError(RsEDockControlCannotIsNil);
  TKxDockObservableStyle* S = GetDockStyle();
  auto* Opt = S ? dynamic_cast<TKxDockVIDConjoinServerOption*>(S->ConjoinServerOption()) : nullptr;
  if (GetDockGrabbersPosition() != gpTop || !Opt) return;
  // No title bar is drawn where none is kept.
  TRect Probe = Control->BoundsRect();
  AdjustDockRect(Control, Probe);
  // An unmoved top means that AdjustDockRect kept no room for a bar, and painting one would cover
  // the form.
  if (Probe.Top == Control->Top()) return;
  TCanvas* C = Canvas();
  TWinControl* A = Screen->ActiveControl();
  auto* W = dynamic_cast<TWinControl*>(Control);
  // The bar is active while the focused control is this control or lies inside it. Focused() is
  // tested too, because Screen can still name an active control when the focus is elsewhere.
  const bool Active = A && A->Focused() && (A == Control || (W && W->ContainsControl(A)));
  // The band starts 2 pixels down and is 3 less than the grabber size high: a grabber of 20 at top
  // 0 gives a band from 2 to 19.
  const TRect Band(R.Left, R.Top + 2, R.Right, R.Top + 2 + GetGrabberSize() - 3);
  if (Active)
    PaintGradientBackground(C, Band, Opt->GetActiveTitleStartColor(), Opt->GetActiveTitleEndColor(),
                            Opt->GetActiveTitleVerticalGradient());
  else
    PaintGradientBackground(C, Band, Opt->GetInactiveTitleStartColor(), Opt->GetInactiveTitleEndColor(),
                            Opt->GetInactiveTitleVerticalGradient());
  C->Brush()->SetStyle(bsClear);
  PaintDockGrabberRect(C, W, Band, Opt->GetActiveDockGrabber());
  C->Font()->Assign(Active ? Opt->GetActiveFont() : Opt->GetInactiveFont());
  // A clear brush lets the text stand on the gradient without a filled box behind it.
  C->Brush()->SetStyle(bsClear);
  TRect T = GetCaptionRect(Band);
  String Text = Control->GetText();
  TTextFormat F{tfSingleLine, tfVerticalCenter};
  if (Opt->GetTextEllipsis()) F.Include(tfEndEllipsis);
  switch (Opt->GetTextAlignment()) {
    case taRightJustify: F.Include(tfRight); break;
    case taCenter: F.Include(tfCenter); break;
    default: F.Include(tfLeft); break;
  }
  C->TextRect(T, Text, F);
  if (Is<TKxDockTabHostForm>(Control) && !FShowCloseButtonOnGrabber) return;
  // This position must match the Close rectangle in GetTopGrabbersHTFlag, or clicks would miss the
  // drawn button.
  DrawVIDCloseButton(C, FindControlZone(Control), R.Right - GetRightOffset() - GetButtonWidth(),
                     R.Top + GetTopOffset());
}

// Tells the hit test whether a button is there, by the same conditions the drawing uses. A control
// without a dock client counts as having one.
bool TKxDockVIDTree::CloseButtonShown(TKxDockZone* Zone) {
  TControl* C = Zone ? Zone->ChildControl : nullptr;
  if (!C || (Is<TKxDockTabHostForm>(C) && !FShowCloseButtonOnGrabber)) return false;
  IKxDockClient* Client = KxDockClientOf(C);
  return !Client || Client->EnableCloseButton();
}

// The classic caption close button (the platform has no visual themes).
void TKxDockVIDTree::DrawVIDCloseButton(TCanvas* C, TKxDockZone* Zone, Integer Left, Integer Top) {
  if (!Zone || !Zone->ChildControl) return;
  if (IKxDockClient* Client = KxDockClientOf(Zone->ChildControl); Client && !Client->EnableCloseButton()) return;
  const bool Down = Is<TKxDockAdvZone>(Zone) && static_cast<TKxDockAdvZone*>(Zone)->CloseBtnDown;
  const TRect R(Left, Top, Left + GetButtonWidth(), Top + GetButtonHeight());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(R);
  C->Pen()->SetStyle(psSolid);
  // Light left and top edges with dark right and bottom edges look raised. Swapping the two
  // colours makes the button look pressed.
  C->Pen()->SetColor(Down ? clBtnShadow : clBtnHighlight);
  C->MoveTo(R.Left, R.Bottom - 1);
  C->LineTo(R.Left, R.Top);
  C->LineTo(R.Right - 1, R.Top);
  C->Pen()->SetColor(Down ? clBtnHighlight : clBtnShadow);
  C->LineTo(R.Right - 1, R.Bottom - 1);
  // LineTo leaves out its end point, so the line runs to Left - 1 to paint the corner pixel as
  // well.
  C->LineTo(R.Left - 1, R.Bottom - 1);
  const Integer D = Down ? 1 : 0;
  // For a raised 13 by 11 button at 0,0 this gives X0 = 3, X1 = 9, Y0 = 2 and Y1 = 8, a cross 6
  // pixels high. A pressed button moves it one pixel right and down.
  const Integer X0 = R.Left + 3 + D, X1 = R.Right - 4 + D, Y0 = R.Top + 2 + D, Y1 = R.Bottom - 3 + D;
  C->Pen()->SetColor(clBtnText);
  // The second pass draws both strokes one pixel further in, which makes them two pixels wide.
  for (Integer K = 0; K < 2; ++K) {
    C->MoveTo(X0 + K, Y0);
    C->LineTo(X0 + K + (Y1 - Y0), Y1);
    C->MoveTo(X1 - K, Y0);
    C->LineTo(X1 - K - (Y1 - Y0), Y1);
  }
}

// Returns the zone when the mouse is on its title bar, otherwise null with HTFlag unchanged.
// TopLeft(doHorizontal) is the zone's top and TopLeft(doVertical) its left. The zone must hold a
// control, as the button is placed from the control's bounds.
TKxDockZone* TKxDockVIDTree::GetTopGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) {
  const Integer T = Zone->TopLeft(doHorizontal), L = Zone->TopLeft(doVertical), G = GetGrabberSize();
  if (!(T <= MousePos.Y && MousePos.Y <= T + G && L <= MousePos.X && MousePos.X <= L + Zone->HeightWidth(doVertical)))
    return nullptr;
  TControl* C = Zone->ChildControl;
  const Integer Right = C->Left() + C->Width() - GetRightOffset(), Top = C->Top() - G + GetTopOffset();
  const TRect Close(Right - GetButtonWidth(), Top, Right, Top + GetButtonHeight());
  // Where no button is shown its place counts as caption, so pressing there acts on the title bar.
  HTFlag = PtInRect(Close, MousePos) && CloseButtonShown(Zone) ? HTCLOSE : HTCAPTION;
  return Zone;
}

// ---------------------------------------------------------------------------
// Where a drop goes
// ---------------------------------------------------------------------------
void TKxDockVIDTree::GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) {
  const TPoint P = DockSite()->ScreenToClient(MousePos);
  Integer HT = 0;
  TKxDockZone* Zone = InternalHitTest(P, HT);
  if (!Zone) {
    InfluenceRect = TRect();
    CanDock = false;
    return;
  }
  TRect R;
  if (HT == HT_DOCK_SPLITTER) {
    R = GetSplitterRect(Zone);
  } else {
    TControl* Ctl = Zone->ChildControl;
    const TPoint P2 = Ctl ? Ctl->ScreenToClient(MousePos) : MousePos;
    const TAlign A = ComputeVIDDockingRect(Ctl, Client, InfluenceRect, P2);
    // Without a usable edge, or over the dragged control itself, there is nothing to dock to.
    if (A == alNone || Ctl == Client) {
      InfluenceRect = TRect();
      CanDock = false;
      return;
    }
    TKxDockZone* Parent = Zone->ParentZone;
    const TDockOrientation O = Parent ? Parent->Orientation : doNoOrient;
    const TAlign After = O == doVertical ? alRight : alBottom, Before = O == doVertical ? alLeft : alTop;
    // With no parent orientation there is no splitter to aim at, so the rectangle from
    // ComputeVIDDockingRect stands.
    if (O == doNoOrient) return;
    TKxDockZone* Next = Zone->AfterClosestVisibleZone();
    TKxDockZone* Prev = Zone->BeforeClosestVisibleZone();
    // A splitter belongs to the zone before it. Aiming at the far edge therefore uses this zone's
    // splitter, and aiming at the near edge uses that of the previous visible zone.
    if (A == After && Next) R = GetSplitterRect(Zone);
    else if (A == Before && Prev) R = GetSplitterRect(Prev);
    else return;
    // The area grows by 10 pixels on both sides across the splitter, so a strip 4 wide becomes 24
    // wide and is easier to hit.
    if (O == doVertical) InflateRect(R, 10, 0);
    else InflateRect(R, 0, 10);
  }
  const TPoint O = DockSite()->ClientToScreen(TPoint(0, 0));
  OffsetRect(R, O.X, O.Y);
  InfluenceRect = R;
}

// Computes the preview for a drop on the splitter after Z, in site coordinates, and records Z as
// the target. The preview takes from both sides in proportion: in a parent 400 high starting at 0,
// a splitter at 100 gives a ratio of 0.25, so a preview 200 high runs from 50 to 250.
void TKxDockVIDTree::SplitterPlacement(TKxDockZone* Z, TControl* Client, TRect& R) {
  TKxDockZone* Parent = Z->ParentZone;
  Integer L = Parent->TopLeft(doVertical), T = Parent->TopLeft(doHorizontal);
  Integer W = Parent->HeightWidth(doVertical), H = Parent->HeightWidth(doHorizontal);
  const Integer Begin = Parent->ChildZones ? Parent->ChildZones->LimitBegin() : 0;
  if (Parent->Orientation == doHorizontal) {
    const double Ratio = H > 0 ? double(Z->ZoneLimit - Begin) / H : 0;
    // The preview takes at most half of the parent.
    H = std::min(H / 2, Client->ClientHeight());
    T = Z->ZoneLimit - RoundI(H * Ratio);
  } else {
    const double Ratio = W > 0 ? double(Z->ZoneLimit - Begin) / W : 0;
    W = std::min(W / 2, Client->ClientWidth());
    L = Z->ZoneLimit - RoundI(W * Ratio);
  }
  R = Bounds(L, T, W, H);
  // A hidden zone has no splitter to drop on, so it gets a rectangle but does not become the
  // target.
  if (!Z->GetVisibled()) return;
  if (TKxDockDragDockObject* D = AnyDrag()) {
    // The drop is expressed as lying after Z, below or to the right, whichever side of the
    // splitter the mouse came from.
    D->SetDropAlign(Parent->Orientation == doHorizontal ? alBottom : alRight);
    D->SetDropOnControl(Z->ChildControl);
  }
  DropDockZone = Z;
}

// Sets DockRect, in screen coordinates, to where Client would land. The order of the tests
// matters: title bar, then splitter, then the client area of a control, then the bare site.
// SplitterPlacement also sets DropDockZone, which steers the later insert.
void TKxDockVIDTree::PositionDockRect(TControl* Client, TControl* DropCtl, TAlign DropAlign, TRect& DockRect) {
  TAlign Align = DropAlign == alNone ? alClient : DropAlign;
  // A target left from an earlier mouse position must not steer this drop.
  DropDockZone = nullptr;
  TWinControl* Site = DockSite();
  const Integer VisibleCount = Site->VisibleDockClientCount();
  TKxDockDragDockObject* Drag = AnyDrag();
  TPoint P;
  if (Drag) P = Drag->DragPos;
  else GetCursorPos(P);
  P = Site->ScreenToClient(P);
  Integer HT = 0;
  TKxDockZone* Zone = InternalHitTest(P, HT);
  const TPoint O = Site->ClientToScreen(TPoint(0, 0));
  auto ToScreen = [&](TRect& R) { OffsetRect(R, O.X, O.Y); };
  const bool OnGrabber = Zone && Zone->ChildControl && (HT == HTCAPTION || HT == HTCLOSE);
  // Over a title bar the drop means joining as a tab, hence alClient. DropTabControl becomes the
  // tab host's page control, or null over a plain form.
  if (OnGrabber) {
    DockRect = Zone->ChildControl->BoundsRect();
    if (Drag) Drag->SetDropAlign(alClient);
    if (TKxDockVIDDragDockObject* V = VIDDrag()) {
      auto* Host = dynamic_cast<TKxDockTabHostForm*>(Zone->ChildControl);
      V->DropTabControl = Host ? dynamic_cast<TKxDockVIDTabPageControl*>(Host->PageControl) : nullptr;
    }
  }
  if (!DropCtl) {
    if (OnGrabber) {
      if (Drag) Drag->SetDropOnControl(Zone->ChildControl);
      ToScreen(DockRect);
      return;
    }
    if (Zone && HT == HT_DOCK_SPLITTER) {
      SplitterPlacement(Zone, Client, DockRect);
      ToScreen(DockRect);
      return;
    }
    if (Zone && Zone->ChildControl && HT == HTCLIENT) {
      // Over a control's client area the work goes on as if the caller had named that control.
      DropCtl = Zone->ChildControl;
    } else if (Zone) {
      return;
    } else {
      // No zone is under the mouse: an empty site offers its whole area, while one with visible
      // forms offers the half on the chosen side. In a site 400 high, alBottom gives 200 to 400.
      DockRect = TRect(0, 0, Site->ClientWidth(), Site->ClientHeight());
      if (VisibleCount > 0) switch (Align) {
          case alTop: DockRect.Bottom /= 2; break;
          case alBottom: DockRect.Top = DockRect.Bottom / 2; break;
          case alLeft: DockRect.Right /= 2; break;
          case alRight: DockRect.Left = DockRect.Right / 2; break;
          default: break;
        }
      ToScreen(DockRect);
      return;
    }
  }
  Zone = FindControlZone(DropCtl);
  if (!Zone) return;
  const Integer G = GetGrabberSize();
  TKxDockZone* Parent = Zone->ParentZone;
  const TDockOrientation Orient = Parent ? Parent->Orientation : doNoOrient;
  TRect R;
  auto ControlRect = [&] {
    R = DropCtl->BoundsRect();
    // The control's bounds leave out its title bar, which the preview has to cover as well.
    R.Top -= G;
  };
  auto ParentRect = [&] {
    R = Bounds(Parent->TopLeft(doVertical), Parent->TopLeft(doHorizontal), Parent->HeightWidth(doVertical),
               Parent->HeightWidth(doHorizontal));
  };
  if (Orient == doNoOrient) {
    ControlRect();
  } else {
    const bool V = Orient == doVertical;
    const TAlign After = V ? alRight : alBottom, Before = V ? alLeft : alTop;
    // Only a splitter that is there, between visible neighbours, takes the
    // drop (a hidden zone, such as the one a floated form keeps, has none).
    if (Align == After && Zone->AfterClosestVisibleZone()) {
      SplitterPlacement(Zone, Client, DockRect);
      ToScreen(DockRect);
      return;
    }
    if (TKxDockZone* Prev = Zone->BeforeClosestVisibleZone(); Align == Before && Prev) {
      SplitterPlacement(Prev, Client, DockRect);
      ToScreen(DockRect);
      return;
    }
    // At the outer end of the row no neighbour is left, so the form takes a slice of the whole
    // parent. A drop across the row divides just this control's area.
    if (Align == After || Align == Before) ParentRect();
    else ControlRect();
  }
  OffsetRect(R, 0, G);
  Integer L = R.Left, T = R.Top - G, W = R.Width(), H = R.Height();
  // The form keeps its undocked size unless that is more than half the space: with 300 available
  // and an undocked width of 200, it gets 150.
  if (Align == alLeft || Align == alRight) W = std::min(Client->GetUndockWidth(), W / 2);
  if (Align == alTop || Align == alBottom) H = std::min(Client->GetUndockHeight(), H / 2);
  // Bottom and right drops are measured from the far edge, so the start moves by whatever length
  // is left over.
  if (Align == alBottom) T += R.Height() - H;
  if (Align == alRight) L += R.Width() - W;
  DockRect = Bounds(L, T, W, H);
  ToScreen(DockRect);
}

TControl* TKxDockVIDTree::GetDockEdge(const TRect& DockRect, const TPoint& MousePos, TAlign& DropAlign,
                                      TControl* Control) {
  TControl* Result = TKxDockAdvTree::GetDockEdge(DockRect, MousePos, DropAlign, Control);
  // Stores the length along the drop's axis: the width for left and right, the height for top and
  // bottom, 0 for a tab drop. While the lock is held the size and rectangle set earlier stay,
  // which InsertControl needs when it docks a new tab host.
  if (DropDockSizeLock == 0) {
    if (DropAlign == alLeft || DropAlign == alRight) SetDropDockSize(DockRect.Width());
    else if (DropAlign == alTop || DropAlign == alBottom) SetDropDockSize(DockRect.Height());
    else SetDropDockSize(0);
    SetDockRect(DockRect);
  }
  return Result;
}

// A splitter target overrides the sibling the caller chose.
void TKxDockVIDTree::InsertSibling(TKxDockZone* NewZone, TKxDockZone* SiblingZone, bool InsertLast, bool Update) {
  TKxDockAdvTree::InsertSibling(NewZone, DropDockZone ? DropDockZone : SiblingZone, InsertLast, Update);
}

void TKxDockVIDTree::InsertNewParent(TKxDockZone* NewZone, TKxDockZone* SiblingZone,
                                     TDockOrientation ParentOrientation, bool InsertLast, bool Update) {
  // A drop aimed at a splitter goes between the two zones, never under a
  // new parent.
  if (DropDockZone) InsertSibling(NewZone, DropDockZone, InsertLast, Update);
  else TKxDockAdvTree::InsertNewParent(NewZone, SiblingZone, ParentOrientation, InsertLast, Update);
}

void TKxDockVIDTree::RemoveZone(TKxDockZone* Zone, bool Hide) {
  // The target is dropped before the zone goes, so no pointer to a removed zone remains. The next
  // sibling counts too, because the splitter lies between the two.
  if (DropDockZone && (Zone == DropDockZone || Zone == DropDockZone->NextSibling)) DropDockZone = nullptr;
  TKxDockAdvTree::RemoveZone(Zone, Hide);
}

// ---------------------------------------------------------------------------
// Docking a control
// ---------------------------------------------------------------------------
TKxDockTabHostForm* TKxDockVIDTree::TabHostStep(TControl*& DropCtl, TAlign& InsertAt, TControl* F) {
  TKxDockZone* Z = DropCtl ? FindControlZone(DropCtl) : nullptr;
  TKxDockClient* D = DropCtl ? FindDockClient(DropCtl) : nullptr;
  if (!Z || !D) return nullptr;
  TControl* Old = DropCtl;
  const TDockOrientation O = Z->ParentZone ? Z->ParentZone->Orientation : doNoOrient;
  if (O == doHorizontal) {
    if (Z->PrevSibling) DropCtl = Z->PrevSibling->ChildControl, InsertAt = alBottom;
    else DropCtl = Z->NextSibling ? Z->NextSibling->ChildControl : nullptr, InsertAt = alTop;
  } else {
    if (Z->PrevSibling) DropCtl = Z->PrevSibling->ChildControl, InsertAt = alRight;
    else DropCtl = Z->NextSibling ? Z->NextSibling->ChildControl : nullptr, InsertAt = alLeft;
  }
  // The old site is read first, since creating the tab host takes the form out of it.
  auto* Conjoin = dynamic_cast<TKxDockConjoinPanel*>(Old->HostDockSite());
  TKxDockTabHostForm* Host = D->CreateTabHostAndDockControl(Old, F);
  if (!Host) return nullptr;
  if (Conjoin && Conjoin->GetParentForm()) Conjoin->GetParentForm()->SetUnDockControl(Host);
  NoSite(Old);
  NoSite(F);
  TPoint P = DockSite()->ClientToScreen(TPoint(0, 0));
  if (DockSite()->GetAlign() == alBottom) P.Y -= Old->GetTBDockHeight();
  else if (DockSite()->GetAlign() == alRight) P.X -= Old->GetLRDockWidth();
  Host->SetLeft(P.X);
  Host->SetTop(P.Y);
  Host->SetUndockWidth(Old->GetUndockWidth());
  Host->SetUndockHeight(Old->GetUndockHeight());
  Host->SetLRDockWidth(Old->GetLRDockWidth());
  // The docked host needs a title bar of its own on top of the old form's height.
  Host->SetTBDockHeight(GetGrabberSize() + Old->GetTBDockHeight());
  Host->SetVisible(true);
  return Host;
}

// Sorts a drop into one of these: pages for an existing tab host, a new tab host made with the
// form dropped on, a conjoin host whose layout moves in, or a plain insert by the base class.
// Docking a new host calls ManualDock on this same site and so leads back into docking here.
void TKxDockVIDTree::InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl) {
  const bool Lock = !KxGlobalDockIsLoading();
  if (Lock) KxDockLockWindow(nullptr);
  // The destructor does the clean-up on each way out, exceptions included.
  struct TEnd {
    TKxDockVIDTree* T;
    bool Lock;
    ~TEnd() {
      // A splitter aimed at belongs to one drop only.
      T->DropDockZone = nullptr;
      if (Lock) KxDockUnLockWindow();
    }
  } End{this, Lock};
  TWinControl* Site = DockSite();
  auto* DropTabs = dynamic_cast<TKxDockTabHostForm*>(DropCtl);
  auto DockInto = [&](TKxDockTabHostForm* T, const std::vector<TControl*>& Forms, size_t From) {
    // Runs from the last form down to index From. The comparison uses the value before the
    // decrement, so From = 0 ends correctly with an unsigned index. Three forms with From = 1 dock
    // indexes 2 and 1.
    for (size_t I = Forms.size(); I-- > From;) {
      Forms[I]->ManualDock(T->PageControl, nullptr, alNone);
      NoSite(Forms[I]);
    }
  };
  if (Is<TKxDockableForm>(Control)) {
    if (InsertAt == alClient && DropTabs && DropTabs->PageControl) {
      // The host's forms join the tab host as pages; the emptied host goes.
      const std::vector<TControl*> Forms = FormsOf(Control);
      Control->SetVisible(false);
      DockInto(DropTabs, Forms, 0);
    } else if (InsertAt == alClient && Is<TKxDockCustomPanel>(Site) && Site->VisibleDockClientCount() > 1 && DropCtl) {
      const std::vector<TControl*> Forms = FormsOf(Control);
      if (Forms.empty() || !FindControlZone(DropCtl)) {
        TKxDockAdvTree::InsertControl(Control, InsertAt, DropCtl);
      } else {
        Control->SetVisible(false);
        TAlign At = InsertAt;
        TControl* On = DropCtl;
        if (TKxDockTabHostForm* Host = TabHostStep(On, At, Forms.front())) {
          // TabHostStep has already docked the first form, so the rest start at index 1.
          DockInto(Host, Forms, 1);
          Host->ManualDock(Site, On, At);
        }
      }
    } else if (auto* Conjoin = dynamic_cast<TKxDockConjoinHostForm*>(Control); Conjoin && InsertAt != alClient) {
      // Bringing the host's own zones up to date first matters, as InsertFromConjoinHost scales
      // their limits against the panel's client rectangle.
      if (Conjoin->Panel)
        if (IKxDockManager* M = Conjoin->Panel->GetKxDockManager()) M->ResetBounds(true);
      TKxDockAdvTree::InsertControl(Control, InsertAt, DropCtl);
      // The inherited insert must come first, because it creates the zone that is then turned into
      // a copy of the host's layout.
      InsertFromConjoinHost(Conjoin);
    } else {
      TKxDockAdvTree::InsertControl(Control, InsertAt, DropCtl);
    }
  } else {
    if (InsertAt == alTop || InsertAt == alLeft) SetDropDockSize(GetDropDockSize() + GetDockSplitterWidth() / 2);
    TKxDockZone* Top = TopZone();
    if (InsertAt == alClient && DropTabs && DropTabs->PageControl) {
      Control->ManualDock(DropTabs->PageControl, nullptr, alClient);
    } else if (InsertAt == alClient && Top && Top->ChildZones && DropCtl && FindControlZone(DropCtl) &&
               FindDockClient(DropCtl)) {
      // Counted before TabHostStep, which takes the old form out and so changes the tree.
      const Integer Count = Top->ChildCount();
      TKxDockZone* DZ = FindControlZone(DropCtl);
      TRect R = DropCtl->BoundsRect();
      if (DropCtl->DockOrientation == doHorizontal) {
        // A zone that does not reach the end of the site is followed by a splitter, and the
        // rectangle includes it so that the tab host gets the whole space back.
        if (DZ->ZoneLimit != Site->Height()) R.Bottom += GetDockSplitterWidth();
      } else if (DZ->ZoneLimit != Site->Width()) {
        R.Right += GetDockSplitterWidth();
      }
      SetDockRect(R);
      TControl* On = DropCtl;
      TAlign At = InsertAt;
      if (TKxDockTabHostForm* Host = TabHostStep(On, At, Control)) {
        if (Count >= 2 || Is<TKxDockPanel>(Site)) {
          const TRect D = GetDockRect();
          // TabHostStep has turned At into a side by now. The height gets the grabber size added,
          // as the rectangle came from control bounds that exclude the title bar.
          SetDropDockSize(At == alLeft || At == alRight ? D.Width() : D.Height() + GetGrabberSize());
          LockDropDockSize();
          struct TUnlockSize {
            TKxDockVIDTree* T;
            ~TUnlockSize() { T->UnlockDropDockSize(); }
          } Unlock{this};
          // The size lock keeps GetDockEdge from replacing the size just set while the host docks.
          Host->ManualDock(Site, On, At);
        } else if (Site->Parent()) {
          // With fewer than two zones in a site that is no TKxDockPanel, the tab host stays
          // undocked and takes over the bounds of the site's parent.
          Host->SetBoundsRect(Site->Parent()->BoundsRect());
        }
      }
    } else {
      // Also a tab drop aimed at no docked form: the form docks beside the
      // others rather than being lost.
      TKxDockAdvTree::InsertControl(Control, InsertAt, DropCtl);
    }
    // The inserts above may have changed the stored rectangle, so the one shown to the user is put
    // back.
    if (!KxDockVIDLastDockRect().IsEmpty()) SetDockRect(KxDockVIDLastDockRect());
  }
  if (TopZone()) ForEachAt(nullptr, &TKxDockTree::UpdateZone);
}

// ---------------------------------------------------------------------------
// Resizing
// ---------------------------------------------------------------------------
void TKxDockVIDTree::ScaleRun(TKxDockZone* First, TKxDockZone* Last, double Scale, Integer From) {
  for (TKxDockZone* Z = First; Z; Z = Z->NextSibling) {
    if (Z->GetVisibled()) Z->ZoneLimit = RoundI(Z->ZoneLimit * Scale + (1 - Scale) * From);
    if (Z == Last) break;
  }
}

// Fits the tree to the site's present client area. It does nothing while the site is loading or
// empty, or when the rectangle is unchanged and Force is false.
void TKxDockVIDTree::ResetBounds(bool Force) {
  TWinControl* Site = DockSite();
  if (Site->ComponentState().Contains(csLoading) || !TopZone() || Site->DockClientCount() == 0) return;
  TRect R = Site->GetClientRect();
  if (auto* P = dynamic_cast<TKxDockConjoinPanel*>(Site); P && P->GetParentForm()) {
    // A conjoin panel can still have no size, in which case its form's undocked size stands in for
    // the missing width or height.
    if (R.Width() == 0) R.Right = R.Left + P->GetParentForm()->GetUndockWidth();
    if (R.Height() == 0) R.Bottom = R.Top + P->GetParentForm()->GetUndockHeight();
  }
  if (!Force && R == FOldResetRect) return;
  TKxDockZone* Top = TopZone();
  if (Top->Orientation == doHorizontal) {
    // The top zone's own limit holds the size across its orientation, and the top XY limit holds
    // the size along it.
    if (R.Width() > 0) Top->ZoneLimit = R.Width();
    if (R.Height() > 0) SetTopXYLimit(R.Height());
  } else if (Top->Orientation == doVertical) {
    if (R.Height() > 0) Top->ZoneLimit = R.Height();
    if (R.Width() > 0) SetTopXYLimit(R.Width());
  }
  if (!KxGlobalDockIsLoading() && UpdateCount() == 0) {
    // Every zone keeps its share of the length along its parent.
    auto Scale = [&](TDockOrientation O, Integer New, Integer Old) {
      // Limits are positions measured from the site's origin, so one factor fits all depths.
      // Growing from 400 to 600 gives 1.5, and limits 100 and 400 become 150 and 600. A zero old
      // or new size gives 1.0 and leaves the limits alone.
      const double S = New > 0 && Old > 0 ? double(New) / Old : 1.0;
      if (S == 1.0) return;
      std::function<void(TKxDockZone*)> Walk = [&](TKxDockZone* Z) {
        for (; Z; Z = Z->NextSibling) {
          if (Z->ParentZone && Z->ParentZone->Orientation == O && Z->GetVisibled()) Z->ZoneLimit = RoundI(Z->ZoneLimit * S);
          Walk(Z->ChildZones);
        }
      };
      Walk(Top->ChildZones);
    };
    // Must run before FOldResetRect is replaced below, since the factors come from the old size.
    Scale(doHorizontal, R.Height(), FOldResetRect.Height());
    Scale(doVertical, R.Width(), FOldResetRect.Width());
  }
  SetNewBounds(nullptr);
  if (UpdateCount() == 0) ForEachAt(nullptr, &TKxDockTree::UpdateZone);
  FOldResetRect = R;
}

// ---------------------------------------------------------------------------
// TKxDockVIDZone
// ---------------------------------------------------------------------------
namespace {

// Limit := Limit * Scale + (1 - Scale) * From for Z and every zone below it
// that lies along O.
void ScaleAlong(TKxDockZone* Z, TDockOrientation O, double Scale, Integer From, bool Self) {
  if (Self && Z->GetVisibled() && Z->ParentZone && Z->ParentZone->Orientation == O)
    Z->ZoneLimit = RoundI(Z->ZoneLimit * Scale + (1 - Scale) * From);
  for (TKxDockZone* C = Z->ChildZones; C; C = C->NextSibling) ScaleAlong(C, O, Scale, From, true);
}

// The zones from the parent's first child up to Before scale towards Begin
// (Before's own limit is already set); the ones from After on towards End.
void ScaleBefore(TKxDockZone* Parent, TKxDockZone* Before, double Scale, Integer Begin) {
  if (Scale == 1.0) return;
  for (TKxDockZone* Z = Parent->ChildZones; Z; Z = Z->NextSibling) {
    ScaleAlong(Z, Parent->Orientation, Scale, Begin, Z != Before);
    if (Z == Before) break;
  }
}

void ScaleAfter(TKxDockZone* After, double Scale, Integer End) {
  if (Scale == 1.0) return;
  // End is the fixed point, so a last zone that ends there stays there while those before it move.
  for (TKxDockZone* Z = After; Z; Z = Z->NextSibling) ScaleAlong(Z, Z->ParentZone->Orientation, Scale, End, true);
}

// A zero length gives 1.0, meaning no scaling, which avoids both a division by zero and zones
// collapsed to nothing.
double Ratio(double A, double B) { return A == 0 || B == 0 ? 1.0 : A / B; }

}  // namespace

// Makes the zone visible and takes its length from the visible siblings on both sides, in
// proportion to the room on each side. All limits are set before the layout is applied at the end.
void TKxDockVIDZone::Insert(Integer DockSize, bool Hide) {
  TKxDockZone* Parent = ParentZone;
  TKxDockTree* T = Tree;
  // A parent with no visible child has given up its own space and must get it back before it can
  // be divided.
  if (Parent && Parent->VisibleChildCount() == 0) Parent->Insert(Parent->VisibleSize, Hide);
  if (!Parent || (Parent == T->TopZone() && Parent->ChildCount() <= 1)) {
    SetVisibled(true);
    return;
  }
  const Integer Begin = Parent->ChildZones->LimitBegin();
  TKxDockZone* Before = BeforeClosestVisibleZone();
  TKxDockZone* After = AfterClosestVisibleZone();
  const Integer Half = (T->GetBorderWidth() * (After ? 1 : 0)) / 2;
  const Integer Total = Parent->HeightWidth(Parent->Orientation) + Half;
  // Hidden for now, so Count covers just the other visible children.
  SetVisibled(false);
  const Integer Count = Parent->VisibleChildCount(), Min = T->GetMinSize();
  Integer Size = DockSize;
  // The others must keep their minimum. With a total of 400, two others and a minimum of 20, a
  // request of 380 exceeds the limit of 360 and becomes 180. A request below the minimum, such as
  // 0, becomes half the total, here 200.
  if (Size >= Total - Count * Min) Size = (Total - Count * Min) / 2;
  if (Size < Min) Size = Total / 2;
  Integer Shrink = 0, Shift = 0;
  auto Reduce = [&] {
    // A single visible neighbour directly under the top zone is measured from the site's own
    // length, so its stored limit is not used.
    if (Count == 1 && Parent == T->TopZone()) Before->ZoneLimit = T->TopXYLimit() - Shrink;
    else Before->ZoneLimit -= Shrink;
  };
  if (!Before && !After) {
    ZoneLimit = Begin + Total;
  } else if (!Before) {
    ZoneLimit = LimitBegin() + Size + Half;
    Shift = Half + Size;
    if (Count == 1) After->ZoneLimit = Begin + Total;
  } else if (!After) {
    Shrink = Half + Size;
    Reduce();
    ZoneLimit = Begin + Total;
  } else {
    // The space before the gap gives its share. From 0 with a total of 400, the previous limit at
    // 100 and a size of 100, Shrink is 25 and Shift is 75: the previous zone now ends at 75 and
    // this one at 175.
    Shrink = RoundI(double(Before->ZoneLimit - Begin) * (Half + Size) / Total);
    Shift = Size - Shrink;
    Reduce();
    ZoneLimit = Before->ZoneLimit + Size;
  }
  if (Shrink != 0) {
    // Continuing that case, the factor is 75 / 100, so an earlier zone ending at 40 now ends at
    // 30.
    ScaleBefore(Parent, Before, Ratio(Before->ZoneLimit - Begin, Before->ZoneLimit - Begin + Shrink), Begin);
    if (Before->LimitSize() < Min) Before->ZoneLimit = Before->LimitBegin() + Min;
  }
  if (Shift != 0 && After) {
    const Integer End = Begin + Total, LB = LimitBegin();
    ScaleAfter(After, Ratio(End - LB - Shift, End - LB), End);
  }
  SetVisibled(true);
  T->SetNewBounds(Parent);
  T->UpdateChild(Parent);
}

// The reverse of Insert: hides the zone and hands its length to the visible siblings in proportion
// to their size.
void TKxDockVIDZone::Remove(Integer DockSize, bool Hide) {
  TKxDockZone* Parent = ParentZone;
  TKxDockTree* T = Tree;
  // When this is the last visible child its parent would be left empty, so the parent gives up its
  // space too, up the tree as far as needed.
  if (Parent && Parent != T->TopZone() && Parent->VisibleChildCount() == 1) Parent->Remove(Parent->LimitSize(), Hide);
  if (!Parent || (Parent == T->TopZone() && Parent->ChildCount() <= 1)) {
    SetVisibled(false);
    return;
  }
  const Integer Begin = Parent->ChildZones->LimitBegin();
  TKxDockZone* Before = BeforeClosestVisibleZone();
  TKxDockZone* After = AfterClosestVisibleZone();
  const Integer Half = (T->GetBorderWidth() * (After ? 1 : 0)) / 2;
  const Integer D = Parent->HeightWidth(Parent->Orientation), Total = Half + D;
  const Integer Count = Parent->VisibleChildCount(), Min = T->GetMinSize();
  Integer Size = DockSize;
  // Unlike in Insert, this zone is still visible and counted, hence Count - 1. With a total of
  // 400, three visible zones and a minimum of 20, at most 360 is released. A size of 0 is taken as
  // half the total.
  if (Size > Total - (Count - 1) * Min) Size = Total - (Count - 1) * Min;
  if (Size == 0) Size = Total / 2;
  SetVisibled(false);
  if (!Before && !After) return;
  const Integer End = Begin + Total;
  Integer Growth = 0, Shift = 0;
  if (!Before) {
    ZoneLimit = Begin + Half - Size;
    Shift = Half - Size;
  } else if (After) {
    // The gap is shared by size. With 400 in all, 100 released and the previous zone ending at 75
    // from 0, G = 100 * 75 / 300 = 25, so that zone ends at 100 again, undoing the example in
    // Insert.
    const Integer G = D - Size != 0 ? RoundI(double(Half + Size) * (Before->ZoneLimit - Begin) / (D - Size)) : 0;
    Before->ZoneLimit += G;
    ZoneLimit = Before->ZoneLimit;
    Growth = G;
    Shift = G - Size;
  } else {
    Before->ZoneLimit += Size - Half;
    ZoneLimit = End;
    Growth = Size - Half;
  }
  if (Growth != 0 && Before) {
    const Integer L = Before->ZoneLimit - Begin;
    ScaleBefore(Parent, Before, Ratio(L, L - Growth), Begin);
    if (Before->LimitSize() < Min) Before->ZoneLimit = Before->LimitBegin() + Min;
  }
  if (Shift != 0 && After) {
    const Integer LB = LimitBegin();
    // Removing a first zone of 100 from 400 gives the factor 400 / 300, so a limit at 250 moves to
    // 400 - 150 * 4 / 3 = 200, still halfway through what remains.
    ScaleAfter(After, Ratio(End - LB, End + Shift - LB), End);
  }
  T->SetNewBounds(Parent);
  T->UpdateChild(Parent);
}

// The zones on both sides of a moved splitter scale the zones inside them
// along the same axis, instead of leaving them where they were.
void TKxDockVIDTree::SplitterMouseUp() {
  TKxDockZone* Z = SizingZone();
  TKxDockZone* N = Z ? Z->NextSibling : nullptr;
  // Read before the inherited method runs, as that moves the limit and the old lengths would be
  // lost.
  const Integer Old = Z ? Z->ZoneLimit : 0, Begin = Z ? Z->LimitBegin() : 0, NEnd = N ? N->ZoneLimit : 0;
  TKxDockAdvTree::SplitterMouseUp();
  if (!Z || !Z->ParentZone) return;
  const TDockOrientation O = Z->ParentZone->Orientation;
  // A zone from 0 to 200 dragged to 300 scales by 1.5, so a splitter inside it at 100 moves to
  // 150. The zone's own limit is already right. An old length below 1 gives no scaling.
  ScaleAlong(Z, O, Old - Begin < 1 ? 1.0 : double(Z->ZoneLimit - Begin) / (Old - Begin), Begin, false);
  // Hidden zones right after the splitter move with it, so they keep no length of their own.
  for (TKxDockZone* H = Z->NextSibling; H && !H->GetVisibled(); H = H->NextSibling) H->ZoneLimit = Z->ZoneLimit;
  if (N && N->GetVisibled())
    ScaleAlong(N, O, NEnd - Old < 1 ? 1.0 : double(N->ZoneLimit - Z->ZoneLimit) / (NEnd - Old), N->ZoneLimit, false);
  SetNewBounds(Z->ParentZone);
  ForEachAt(Z->ParentZone, &TKxDockTree::UpdateZone, tskForward, tspSibling);
}

// The forms of a conjoin host docked here move in with the host's layout:
// the host's zone becomes a zone holding copies of the host's zones, scaled
// into its rectangle, and each form docks into its copy. The emptied host
// closes itself.
void TKxDockVIDTree::InsertFromConjoinHost(TKxDockConjoinHostForm* Host) {
  TKxDockZone* ZH = FindControlZone(Host);
  auto* From = Host->Panel ? dynamic_cast<TKxDockTree*>(Host->Panel->GetKxDockManager()) : nullptr;
  // Without a zone or a layout to copy, the host simply stays docked as one form.
  if (!ZH || !From || !From->TopZone() || !From->TopZone()->ChildZones) return;
  const TRect R = ZH->ZoneRect(), HR = Host->Panel->GetClientRect();
  if (HR.Width() <= 0 || HR.Height() <= 0) return;
  // Converts a limit from the host's panel to this site. With a panel 200 high and a target zone
  // from 50 to 150, a limit of 100 becomes 50 + 100 * 100 / 200 = 100.
  auto Map = [&](TDockOrientation O, Integer V) {
    return O == doHorizontal ? R.Top + RoundI(double(V - HR.Top) * R.Height() / HR.Height())
                             : R.Left + RoundI(double(V - HR.Left) * R.Width() / HR.Width());
  };
  // Forms are docked after the copying is done, since each one that moves out changes the tree
  // being walked.
  std::vector<std::pair<TKxDockZone*, TControl*>> Leaves;
  std::function<void(TKxDockZone*, TKxDockZone*)> Copy = [&](TKxDockZone* Src, TKxDockZone* To) {
    TKxDockZone* Prev = nullptr;
    for (TKxDockZone* C = Src->ChildZones; C; C = C->NextSibling) {
      if (!C->ChildControl && !C->ChildZones) continue;
      TKxDockZone* N = NewZone();
      N->ParentZone = To;
      N->Orientation = C->Orientation;
      // A zone's limit lies along its parent's orientation, not its own, so the source parent
      // decides the axis.
      N->ZoneLimit = Map(Src->Orientation, C->ZoneLimit);
      N->VisibleSize = C->VisibleSize;
      N->SetVisibled(C->GetVisibled());
      if (Prev) {
        Prev->NextSibling = N;
        N->PrevSibling = Prev;
      } else {
        To->ChildZones = N;
      }
      Prev = N;
      if (C->ChildControl) Leaves.push_back({N, C->ChildControl});
      else Copy(C, N);
    }
  };
  ZH->ChildControl = nullptr;
  ZH->Orientation = From->TopZone()->Orientation;
  Copy(From->TopZone(), ZH);
  Host->SetVisible(false);
  for (auto& [Z, F] : Leaves) {
    // Makes the docking below use this copy instead of a new zone. It is cleared after each form,
    // even on an exception, so it cannot affect a later dock.
    SetReplacementZone(Z);
    struct TClear {
      TKxDockTree* T;
      ~TClear() { T->SetReplacementZone(nullptr); }
    } Clear{this};
    // Visibility is noted before docking and restored after it, so a form that was hidden in the
    // host stays hidden here.
    const bool Shown = F->GetVisible();
    F->ManualDock(DockSite(), nullptr, alNone);
    NoSite(F);
    // If the form did not end up in this site, its copy must not point to it.
    if (F->HostDockSite() != DockSite()) Z->ChildControl = nullptr;
    else F->SetVisible(Shown);
  }
  // Laid out once, after all forms are in, because the copied limits are final by then.
  SetNewBounds(nullptr);
  ForEachAt(nullptr, &TKxDockTree::UpdateZone);
}

}  // namespace kx
