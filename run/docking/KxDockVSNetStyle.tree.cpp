// The auto-hide style's zone tree: the pin button beside the close button
// of every title bar, flat buttons that light up under the mouse, and the
// tab visibility stored after each zone of a layout.
#include <functional>

#include "KxDockControlForm.routines.h"
#include "KxDockGlobals.h"
#include "KxDockVSNetStyle.h"

namespace kx {

VCL_CLASS_EX(TKxDockVSNETZone, TKxDockVIDZone, nullptr, (void)0)

TKxDockVSNETZone::~TKxDockVSNETZone() {
  // AutoHideZone is a plain pointer to the zone whose pin is held down. Clearing it here lets
  // DoLButtonUp notice that the zone died while the button was held.
  if (auto* T = dynamic_cast<TKxDockVSNETTree*>(Tree); T && T->AutoHideZone == this) T->AutoHideZone = nullptr;
}

void TKxDockVSNETZone::SetAutoHideBtnState(TKxDockBtnState Value) {
  // DoMouseMove sets the state on each move, so the site is repainted only when the look really
  // changes.
  if (Value == AutoHideBtnState) return;
  AutoHideBtnState = Value;
  if (Tree && Tree->DockSite()) Tree->DockSite()->Invalidate();
}

void TKxDockVSNETZone::SetCloseBtnState(TKxDockBtnState Value) {
  if (Value == CloseBtnState) return;
  CloseBtnState = Value;
  if (Tree && Tree->DockSite()) Tree->DockSite()->Invalidate();
}

void TKxDockVSNETZone::DoCustomSetControlName() {
  TKxDockVIDZone::DoCustomSetControlName();
  auto* Popup = Tree ? dynamic_cast<TKxDockVSPopupPanel*>(Tree->DockSite()) : nullptr;
  auto* W = dynamic_cast<TWinControl*>(ChildControl);
  if (!Popup || !Popup->VSChannel || !W) return;
  TKxDockVSChannel* C = Popup->VSChannel;
  // The channel must know the control before TakeWidth runs, because widths are given only to
  // forms for which FindPane finds a pane.
  C->AddDockControl(W);
  auto TakeWidth = [&](TControl* F) {
    TKxDockVSPane* P = C->FindPane(F);
    TKxDockClient* Client = FindDockClient(F);
    // A stored width of zero or less means none was kept, and the pane's own width stays.
    if (P && Client && Client->VSPaneWidth > 0) P->Width = Client->VSPaneWidth;
  };
  TakeWidth(W);
  // When W is a tab host, its forms sit three parents below it: form, sheet, page control, host.
  // This loop finds the panes of those forms in the tab blocks and gives each its own stored
  // width.
  for (Integer B = 0; B < C->GetBlockCount(); ++B)
    if (C->GetBlock(B)->BlockType == btTabBlock)
      for (auto& P : C->GetBlock(B)->Panes)
        if (P->DockForm->Parent() && P->DockForm->Parent()->Parent() &&
            P->DockForm->Parent()->Parent()->Parent() == W)
          TakeWidth(P->DockForm);
}

VCL_CLASS_EX(TKxDockVSNETTree, TKxDockVIDTree, nullptr, (void)0)

TKxDockVSNETTree::TKxDockVSNETTree(TWinControl* ADockSite, TKxDockZoneClass ADockZoneClass,
                                   TKxDockObservableStyle* ADockStyle)
    : TKxDockVIDTree(ADockSite, ADockZoneClass, ADockStyle) {
  // These sizes feed the pin's hit rectangle, its drawing position and the caption's right edge.
  // All three are computed separately, so check them together after a change here.
  SetButtonHeight(12);
  SetButtonWidth(16);
  SetLeftOffset(2);
  SetRightOffset(3);
  SetTopOffset(4);
  SetBottomOffset(3);
  SetButtonSplitter(2);
  SetCaptionLeftOffset(5);
  SetCaptionRightOffset(5);
}

void TKxDockVSNETTree::RemoveControl(TControl* Control) {
  // A control that leaves the popup without being destroyed skips the block below and goes
  // straight to the base, so its tab in the channel is not touched here.
  auto* Popup = dynamic_cast<TKxDockVSPopupPanel*>(DockSite());
  // An auto-hidden form being freed: its tab and the place its side panel
  // keeps for it go now, while it is still a control.
  if (Popup && Control && Control->ComponentState().Contains(csDestroying) && Popup->VSChannel) {
    if (auto* T = Popup->VSNETDockPanel ? dynamic_cast<TKxDockTree*>(Popup->VSNETDockPanel->DockManager()) : nullptr)
      T->RemoveControl(Control);
    if (auto* W = dynamic_cast<TWinControl*>(Control)) Popup->VSChannel->RemoveDockControl(W);
  }
  TKxDockVIDTree::RemoveControl(Control);
}

namespace {
// A control without a dock client, or a null one, counts as having its close button. Only a client
// that refuses the button gives true.
bool CloseButtonOff(TControl* C) {
  IKxDockClient* Client = C ? KxDockClientOf(C) : nullptr;
  return Client && !Client->EnableCloseButton();
}
}  // namespace

// The title bar lies above the control, hence Top minus the grabber size. For a control at Left 0
// and 200 wide, Right is 200 - 16 - 3 - 2 = 179 and the pin covers 163 to 179. Without a close
// button it moves 18 to the right, to 181 to 197, the place the close button would have taken.
TRect TKxDockVSNETTree::AutoHideButtonRect(TControl* C) {
  const Integer G = GetGrabberSize();
  Integer Right = C->Left() + C->Width() - GetButtonWidth() - GetRightOffset() - GetButtonSplitter();
  if (CloseButtonOff(C)) Right += GetButtonWidth() + GetButtonSplitter();
  const Integer Top = C->Top() - G + GetTopOffset();
  return TRect(Right - GetButtonWidth(), Top, Right, Top + GetButtonHeight());
}

// The base finds the zone and its hit flag first, and a hit on the close button wins. A point
// inside the pin's rectangle then turns the flag into HT_DOCK_AUTOHIDE, which the mouse handlers
// and the hint test for.
TKxDockZone* TKxDockVSNETTree::GetTopGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) {
  TKxDockZone* Z = TKxDockVIDTree::GetTopGrabbersHTFlag(MousePos, HTFlag, Zone);
  if (!Z || !Z->ChildControl) return Z;
  TControl* C = Z->ChildControl;
  // The pin (in the close button's place when the form has none) is hit
  // where it is drawn: not on a site aligned to the client area.
  if (DockSite()->GetAlign() != alClient && HTFlag != HTCLOSE && PtInRect(AutoHideButtonRect(C), MousePos))
    HTFlag = HT_DOCK_AUTOHIDE;
  return Z;
}

bool TKxDockVSNETTree::CloseButtonShown(TKxDockZone* Zone) {
  if (!TKxDockVIDTree::CloseButtonShown(Zone)) return false;
  // For a tab host the form on the active page decides. A host without an active page, or with an
  // empty one, keeps the button.
  if (auto* Host = dynamic_cast<TKxDockTabHostForm*>(Zone->ChildControl))
    for (Integer I = 0; I < Host->ControlCount(); ++I)
      if (auto* Pages = dynamic_cast<TKxDockTabPageControl*>(Host->Controls(I)))
        if (TKxDockTabSheet* P = Pages->ActivePage(); P && P->ControlCount() > 0 && CloseButtonOff(P->Controls(0)))
          return false;
  return true;
}

void TKxDockVSNETTree::DoMouseMove(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  // The base goes first because Zone and HTFlag are passed by reference and the code below reads
  // them.
  TKxDockVIDTree::DoMouseMove(Msg, Zone, HTFlag);
  // A held button the mouse is not over (another zone, or off the site) is
  // drawn up.
  if (AutoHideZone && AutoHideZone != Zone) AutoHideZone->SetAutoHideBtnState(bsUp);
  if (auto* Held = dynamic_cast<TKxDockVSNETZone*>(CloseBtnZone()); Held && Held != Zone)
    Held->SetCloseBtnState(bsUp);
  auto* Z = dynamic_cast<TKxDockVSNETZone*>(Zone);
  if (!Z) return;
  // A held button looks pressed under the mouse and raised away from it. A button that is not held
  // is raised under the mouse, unless the other one is being held, and is flat otherwise.
  if (Z->AutoHideBtnDown)
    Z->SetAutoHideBtnState(HTFlag == HT_DOCK_AUTOHIDE ? bsDown : bsUp);
  else
    Z->SetAutoHideBtnState(HTFlag == HT_DOCK_AUTOHIDE && !Z->CloseBtnDown ? bsUp : bsNormal);
  if (Z->CloseBtnDown)
    Z->SetCloseBtnState(HTFlag == HTCLOSE ? bsDown : bsUp);
  else
    Z->SetCloseBtnState(HTFlag == HTCLOSE && !Z->AutoHideBtnDown ? bsUp : bsNormal);
}

bool TKxDockVSNETTree::DoLButtonDown(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  const bool R = TKxDockVIDTree::DoLButtonDown(Msg, Zone, HTFlag);
  if (auto* Z = dynamic_cast<TKxDockVSNETZone*>(Zone)) {
    // For the close button just the look is set here. The pin's press is recorded in full below,
    // in AutoHideZone and AutoHideBtnDown.
    if (HTFlag == HTCLOSE) Z->SetCloseBtnState(bsDown);
    if (HTFlag == HT_DOCK_AUTOHIDE) {
      AutoHideZone = Z;
      Z->AutoHideBtnDown = true;
      Z->SetAutoHideBtnState(bsDown);
      // The release is ours wherever it happens.
      HoldMouseForButton();
    }
  }
  return R;
}

void TKxDockVSNETTree::DoLButtonUp(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  // This comes before the base call, since the zone of the close button may be gone once the base
  // has handled the release.
  if (auto* Held = dynamic_cast<TKxDockVSNETZone*>(CloseBtnZone())) Held->SetCloseBtnState(bsNormal);
  TKxDockVIDTree::DoLButtonUp(Msg, Zone, HTFlag);
  // Read after the base call: if the zone was destroyed in it, the zone's destructor has already
  // set this to null.
  TKxDockVSNETZone* Held = AutoHideZone;
  if (!Held) return;
  // The held state is cleared before DoAutoHideControl, which may take the form, and with it the
  // zone, away from this tree.
  AutoHideZone = nullptr;
  Held->AutoHideBtnDown = false;
  Held->SetAutoHideBtnState(bsNormal);
  // The click counts only if the mouse is released over the pin of the zone where it was pressed.
  // Anywhere else the press is simply dropped.
  if (HTFlag == HT_DOCK_AUTOHIDE && Zone == Held)
    if (auto* Site = dynamic_cast<TKxDockVSNETPanel*>(DockSite()))
      if (auto* W = dynamic_cast<TWinControl*>(Held->ChildControl)) Site->DoAutoHideControl(W);
}

void TKxDockVSNETTree::DropHeldButtons() {
  // The close zone is asked for before the base call, which may forget it. Neither button's action
  // is carried out here; both just go back to flat.
  if (auto* Held = dynamic_cast<TKxDockVSNETZone*>(CloseBtnZone())) Held->SetCloseBtnState(bsNormal);
  TKxDockVIDTree::DropHeldButtons();
  if (TKxDockVSNETZone* Z = AutoHideZone) {
    Z->AutoHideBtnDown = false;
    Z->SetAutoHideBtnState(bsNormal);
  }
  AutoHideZone = nullptr;
}

void TKxDockVSNETTree::MouseLeftSite() {
  // Lit buttons go flat; a held one keeps its look until it is let go.
  std::function<void(TKxDockZone*)> Walk = [&](TKxDockZone* Z) {
    // Siblings are taken by the loop and children by recursion, so the depth of the calls follows
    // the nesting of the zones and not their number.
    for (; Z; Z = Z->NextSibling) {
      if (auto* V = dynamic_cast<TKxDockVSNETZone*>(Z)) {
        if (!V->AutoHideBtnDown) V->SetAutoHideBtnState(bsNormal);
        if (!V->CloseBtnDown) V->SetCloseBtnState(bsNormal);
      }
      Walk(Z->ChildZones);
    }
  };
  if (TKxDockZone* Top = TopZone()) Walk(Top);
}

void TKxDockVSNETTree::DoLButtonDbClk(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  // A slid-out panel ignores double clicks on its title bars, and BeginDrag below refuses drags
  // there in the same way.
  if (dynamic_cast<TKxDockVSPopupPanel*>(DockSite())) return;
  TKxDockVIDTree::DoLButtonDbClk(Msg, Zone, HTFlag);
}

void TKxDockVSNETTree::BeginDrag(TControl* Control, bool Immediate, Integer Threshold) {
  if (dynamic_cast<TKxDockVSPopupPanel*>(DockSite())) return;
  TKxDockVIDTree::BeginDrag(Control, Immediate, Threshold);
}

void TKxDockVSNETTree::DoHideZoneChild(TKxDockZone* Zone) {
  // For a tab host, closing means the form on the active page, and the other tabs stay. The method
  // returns even when nothing could be closed, so the host itself never reaches the base's
  // handling.
  if (auto* Host = Zone ? dynamic_cast<TKxDockTabHostForm*>(Zone->ChildControl) : nullptr) {
    TKxDockTabPageControl* Pages = nullptr;
    for (Integer I = 0; I < Host->ControlCount() && !Pages; ++I)
      Pages = dynamic_cast<TKxDockTabPageControl*>(Host->Controls(I));
    TKxDockTabSheet* Page = Pages ? Pages->ActivePage() : nullptr;
    auto* F = Page && Page->ControlCount() > 0 ? dynamic_cast<TCustomForm*>(Page->Controls(0)) : nullptr;
    if (F && !CloseButtonOff(F)) F->Close();
    return;
  }
  TKxDockVIDTree::DoHideZoneChild(Zone);
}

void TKxDockVSNETTree::DoOtherHint(TKxDockZone* Zone, Integer HTFlag, String& HintStr) {
  TKxDockVIDTree::DoOtherHint(Zone, HTFlag, HintStr);
  if (HTFlag == HT_DOCK_AUTOHIDE) HintStr = RsDockVSNETDockTreeAutoHideBtnHint;
}

// For a band 200 wide and 20 high starting at 0, with two buttons, the caption runs from 7 to 201
// - 5 - 2 - 32 = 162 and from 1 to 18. It ends just left of the pin, which starts at 163.
TRect TKxDockVSNETTree::GetCaptionRect(const TRect& Band) const {
  if (DockSite()->GetAlign() == alClient) return TKxDockVIDTree::GetCaptionRect(Band);
  IKxDockClient* Own = KxDockClientOf(DockSite());
  const Integer N = Own && !Own->EnableCloseButton() ? 1 : 2;
  return TRect(Band.Left + CaptionLeftOffset + 2, Band.Top + 1,
               Band.Right + 1 - CaptionRightOffset - GetButtonSplitter() - GetButtonWidth() * N, Band.Bottom - 2);
}

void TKxDockVSNETTree::DrawDockGrabber(TControl* Control, const TRect& R) {
  TKxDockVIDTree::DrawDockGrabber(Control, R);
  if (DockSite()->GetAlign() == alClient) return;
  // AdjustDockRect takes the title bar off the rectangle. If the top has not moved, the control
  // has no bar and so no pin.
  TRect Probe = Control->BoundsRect();
  AdjustDockRect(Control, Probe);
  if (Probe.Top == Control->Top()) return;  // no title bar here
  // This is the pin's place beside a close button: 200 - 3 - 32 - 2 = 163 for a bar ending at 200,
  // the same as in AutoHideButtonRect. DrawAutoHideButton adds the shift for a form without one.
  DrawAutoHideButton(FindControlZone(Control), R.Right - GetRightOffset() - 2 * GetButtonWidth() - GetButtonSplitter(),
                     R.Top + GetTopOffset());
}

namespace {
// True when the focus is on the control itself or on something inside it.
bool HoldsFocus(TControl* C) {
  TWinControl* A = Screen->ActiveControl();
  auto* W = dynamic_cast<TWinControl*>(C);
  return A && A->Focused() && (A == C || (W && W->ContainsControl(A)));
}

// The flat button's frame: none for bsNormal.
void ButtonFrame(TCanvas* C, TKxDockBtnState State, bool Focused, Integer X, Integer Y, Integer W, Integer H) {
  if (State == bsNormal) return;
  C->Pen()->SetStyle(psSolid);
  // One path runs along the bottom and right edges, then the top and left ones after the colour
  // changes. A raised button has its dark edge at the bottom and right, a pressed one at the top
  // and left.
  C->Pen()->SetColor(State == bsUp ? clBlack : clBtnFace);
  C->MoveTo(X, Y + H);
  C->LineTo(X + W, Y + H);
  C->LineTo(X + W, Y);
  C->Pen()->SetColor(State == bsUp ? (Focused ? clBtnFace : clWhite) : clBlack);
  C->LineTo(X, Y);
  C->LineTo(X, Y + H);
}
}  // namespace

void TKxDockVSNETTree::DrawAutoHideButton(TKxDockZone* Zone, Integer X, Integer Y) {
  auto* Z = dynamic_cast<TKxDockVSNETZone*>(Zone);
  if (!Z || !Z->ChildControl) return;
  TCanvas* C = Canvas();
  // In the close button's place: drawn exactly where it is hit.
  if (CloseButtonOff(Z->ChildControl)) X += GetButtonWidth() + GetButtonSplitter();
  const bool Focused = HoldsFocus(Z->ChildControl);
  ButtonFrame(C, Z->AutoHideBtnState, Focused, X, Y, GetButtonWidth(), GetButtonHeight());
  // The pin moves one pixel when pressed but the frame does not, so this must follow ButtonFrame.
  if (Z->AutoHideBtnState == bsDown) ++X, ++Y;
  C->Pen()->SetColor(Focused ? clWhite : clBlack);
  auto Line = [&](Integer X0, Integer Y0, Integer X1, Integer Y1) {
    C->MoveTo(X + X0, Y + Y0);
    C->LineTo(X + X1, Y + Y1);
  };
  auto Poly = [&](std::initializer_list<TPoint> Pts) {
    bool First = true;
    for (const TPoint& P : Pts) {
      if (First) C->MoveTo(X + P.X, Y + P.Y);
      else C->LineTo(X + P.X, Y + P.Y);
      First = false;
    }
  };
  // The site's alignment tells whether the form is pinned to a side or slid out. Other alignments
  // get no pin.
  switch (DockSite()->GetAlign()) {
    case alTop:
    case alBottom:
    case alLeft:
    case alRight:  // pinned: the upright pin
      Line(9, 10, 9, 7);
      Line(6, 7, 13, 7);
      Poly({TPoint(7, 6), TPoint(7, 2), TPoint(10, 2), TPoint(10, 6), TPoint(11, 6), TPoint(11, 1)});
      break;
    case alNone:  // auto-hidden: the lying pin
      Line(5, 6, 8, 6);
      Line(8, 3, 8, 10);
      Poly({TPoint(9, 4), TPoint(12, 4), TPoint(12, 7), TPoint(9, 7), TPoint(9, 8), TPoint(13, 8)});
      break;
    default:
      break;
  }
}

void TKxDockVSNETTree::DrawVIDCloseButton(TCanvas* C, TKxDockZone* Zone, Integer Left, Integer Top) {
  if (!CloseButtonShown(Zone)) return;
  auto* Z = dynamic_cast<TKxDockVSNETZone*>(Zone);
  const TKxDockBtnState State = Z ? Z->CloseBtnState : bsNormal;
  const bool Focused = HoldsFocus(Zone->ChildControl);
  ButtonFrame(C, State, Focused, Left, Top, GetButtonWidth(), GetButtonHeight());
  const Integer D = State == bsDown ? 1 : 0;
  // The canvas is shared with the rest of the painting, so the pen width is put back at the end.
  const Integer OldWidth = C->Pen()->GetWidth();
  C->Pen()->SetColor(Focused ? clWhite : clBlack);
  C->Pen()->SetWidth(2);
  // The cross keeps clear of the frame: with Left 181 and Top 4 it spans 186 to 193 across and 7
  // to 14 down, in a button of 16 by 12. A pressed button shifts it by one pixel.
  const TRect B(Left + 5 + D, Top + 3 + D, Left + 12 + D, Top + 10 + D);
  C->MoveTo(B.Left, B.Top);
  C->LineTo(B.Right, B.Bottom);
  C->MoveTo(B.Right, B.Top);
  C->LineTo(B.Left, B.Bottom);
  C->Pen()->SetWidth(OldWidth);
}

void TKxDockVSNETTree::PaintDockGrabberRect(TCanvas* Canvas, TWinControl* Control, const TRect& R,
                                            bool ActiveDockGrabber) {
  TKxDockVIDTree::PaintDockGrabberRect(Canvas, Control, R, false);
  if (ActiveDockGrabber || !HoldsFocus(Control)) {
    Canvas->Pen()->SetColor(clGray);
    // With a clear brush RoundRect draws just its outline, so what the base painted inside stays
    // visible.
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->RoundRect(R.Left + 1, R.Top, R.Right, R.Bottom, 2, 2);
  }
}

// ---------------------------------------------------------------------------
// Stream: one byte per zone, the form's tab visibility
// ---------------------------------------------------------------------------
void TKxDockVSNETTree::CustomSaveZone(TStream* Stream, TKxDockZone* Zone) {
  // The base writes its data first and the visibility byte follows it. Changing this order changes
  // the layout format.
  TKxDockVIDTree::CustomSaveZone(Stream, Zone);
  auto* Z = dynamic_cast<TKxDockVSNETZone*>(Zone);
  bool V = Z ? Z->VSPaneVisible : true;
  // In a popup panel the pane holds the current state, which overrides the one stored in the zone.
  // The zone then takes over that value, so it matches what was written.
  if (auto* Popup = dynamic_cast<TKxDockVSPopupPanel*>(DockSite()); Popup && Popup->VSChannel && Zone->ChildControl)
    if (TKxDockVSPane* P = Popup->VSChannel->FindPane(Zone->ChildControl)) V = P->Visible;
  if (Z) Z->VSPaneVisible = V;
  const Byte B = V ? 1 : 0;
  // The byte is written even for a zone without a child or of another class, where it is 1, so the
  // number of bytes per zone does not vary.
  Stream->WriteBuffer(&B, 1);
}

void TKxDockVSNETTree::CustomLoadZoneExtra(TKxDockZone* Zone, const std::vector<Byte>& Extra) {
  auto* Z = dynamic_cast<TKxDockVSNETZone*>(Zone);
  // A layout without the extra byte leaves the zone's visibility as it is.
  if (!Z || Extra.empty()) return;
  Z->VSPaneVisible = Extra[0] != 0;
  auto* Popup = dynamic_cast<TKxDockVSPopupPanel*>(DockSite());
  if (!Popup || !Popup->VSChannel || !Zone->ChildControl) return;
  TKxDockVSChannel* C = Popup->VSChannel;
  // Sets the pane's flag first and then brings the form in line through its dock client. A form
  // without a pane is skipped.
  auto Apply = [&](TControl* F, bool Visible) {
    TKxDockVSPane* P = C->FindPane(F);
    if (!P) return;
    P->Visible = Visible;
    if (TKxDockClient* Client = FindDockClient(F)) {
      if (Visible) {
        Client->ParentVisible = false;
        F->SetVisible(true);
        Client->MakeShowEvent();
      } else {
        Client->MakeHideEvent();
      }
    }
  };
  TControl* Ctl = Zone->ChildControl;
  // In a tab host the forms have their own states, kept in each sheet's OldVisible, and the zone's
  // byte is not applied. It counts only when the child holds no page control.
  bool Tabbed = false;
  if (auto* Host = dynamic_cast<TKxDockTabHostForm*>(Ctl))
    for (Integer I = 0; I < Host->ControlCount(); ++I)
      if (auto* Pages = dynamic_cast<TKxDockTabPageControl*>(Host->Controls(I))) {
        Tabbed = true;
        for (Integer K = 0; K < Pages->GetCount(); ++K)
          if (auto* S = dynamic_cast<TKxDockVSNETTabSheet*>(Pages->Pages(K)); S && S->ControlCount() > 0)
            Apply(S->Controls(0), S->OldVisible);
      }
  if (!Tabbed) Apply(Ctl, Z->VSPaneVisible);
  // Positions are computed once, after the flags of the panes have been set.
  C->ResetPosition();
}

}  // namespace kx
