/*
 * Gives docked forms a look and layout in which zones sharing a column can be maximised or
 * minimised with an expand button next to the close button. The style object supplies factories
 * for the panels, splitter, tree and zones, and the drag object shows where a form would land.
 * While a form is dragged, the panel places a rectangle, the tree turns it into a target control
 * and a side, and the drop uses that pair. Showing or hiding a zone then either resizes the panel
 * or shares out the column's length. Most passes over the zones take their scale, shift, limit and
 * orientation from fields on the tree, so these must be set just before each pass.
 */
#include "KxDockVCStyle.h"

#include <algorithm>
#include <cmath>

#include "KxDockControlForm.routines.h"
#include "KxDockSupportProc.h"
#include "KxThemes.h"

namespace kx {

namespace {

// The alignments at the start and the end of each orientation.
const TAlign SideAlign[3][2] = {{alNone, alNone}, {alTop, alBottom}, {alLeft, alRight}};

// The order matters: DrawDockGrabber uses these values as indexes into its two tables of themed
// arrow buttons.
enum TArrow { arNone, arUp, arDown, arLeft, arRight };
// The expand button's arrow by whether the zone is maximised and the site's
// orientation.
const TArrow ExpandArrow[2][3] = {{arNone, arLeft, arUp}, {arNone, arRight, arDown}};

TDockOrientation Other(TDockOrientation O) { return KxDockExchangeOrient(O); }
// An orientation names the way its zones are split, so doHorizontal measures from top to bottom.
// For a rectangle (10, 20, 110, 60) Start and End give 20 and 60 for doHorizontal, and 10 and 110
// for anything else.
Integer Start(const TRect& R, TDockOrientation O) { return O == doHorizontal ? R.Top : R.Left; }
Integer End(const TRect& R, TDockOrientation O) { return O == doHorizontal ? R.Bottom : R.Right; }

TKxDockTabPageControl* MakeTabs(TComponent* Owner) {
  auto* P = new TKxDockVCTabPageControl(Owner);
  // Called once the constructor has finished, when virtual calls reach the most derived class.
  P->AfterConstruction();
  return P;
}

template <class T>
TKxDockBasicServerOption* MakeVCOption(TKxDockObservableStyle* Style) {
  return new T(Style);
}

// Yields null for a null zone and for a zone of another class, so callers test the result instead
// of the argument.
TKxDockVCZone* VC(TKxDockZone* Z) { return dynamic_cast<TKxDockVCZone*>(Z); }

// The visible children of a zone, in order.
std::vector<TKxDockZone*> VisibleChildren(TKxDockZone* P) {
  // The list is a snapshot: callers may change limits, styles or visibility while they walk it. A
  // null parent gives an empty list.
  std::vector<TKxDockZone*> L;
  if (P)
    for (TKxDockZone* C = P->ChildZones; C; C = C->NextSibling)
      if (C->GetVisibled()) L.push_back(C);
  return L;
}

void DrawButtonFrame(TCanvas* C, const TRect& R, bool Pushed) {
  // Swapping the light and the dark colour is all that makes the button look sunken.
  KxDockFrame3D(C, R, Pushed ? clBtnShadow : clBtnHighlight, Pushed ? clBtnHighlight : clBtnShadow);
}

// Tells Insert that the column is already in its maximised arrangement. Z itself is left out,
// since its own style may be a leftover from when it was last shown.
bool HasSizedNeighbour(TKxDockZone* Z) {
  for (TKxDockZone* C : VisibleChildren(Z->ParentZone))
    if (auto* V = VC(C); V && C != Z && V->ZoneSizeStyle != zssNormal) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Style and options
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVCConjoinServerOption, TKxDockBasicConjoinServerOption, nullptr, {
  Published<TKxDockVCConjoinServerOption>(Rec)
      .Prop("BorderWidth", &TKxDockVCConjoinServerOption::GetBorderWidth,
            &TKxDockVCConjoinServerOption::SetBorderWidth)
      .Default(4);
})
VCL_CLASS_EX(TKxDockVCTabServerOption, TKxDockBasicTabServerOption, nullptr, (void)0)

void TKxDockVCConjoinServerOption::SetBorderWidth(Integer Value) {
  // The range check comes first, so a negative width throws and leaves the old value in place.
  // Setting the present value again returns before Changed and so raises no notification.
  if (Value < 0) throw ERangeError(Format("BorderWidth must be at least 0 (%d)", {Value}));
  if (Value == FBorderWidth) return;
  FBorderWidth = Value;
  Changed();
}

void TKxDockVCConjoinServerOption::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxDockVCConjoinServerOption*>(Source);
  if (!S) {
    TKxDockBasicConjoinServerOption::Assign(Source);
    return;
  }
  // The width goes through its setter, so the range check and the change notice apply to a copied
  // value too. Both steps run inside one InUpdate call.
  InUpdate([&] {
    SetBorderWidth(S->FBorderWidth);
    TKxDockBasicConjoinServerOption::Assign(Source);
  });
}

VCL_CLASS_EX(TKxDockVCStyle, TKxDockAdvStyle, &DefaultFactory<TKxDockVCStyle>, {
  Published<TKxDockVCStyle>(Rec)
      .Prop("ConjoinServerOption", &TKxDockVCStyle::ConjoinServerOption, &TKxDockVCStyle::SetConjoinServerOption)
      .Prop("TabServerOption", &TKxDockVCStyle::TabServerOption, &TKxDockVCStyle::SetTabServerOption);
})

TKxDockVCStyle::TKxDockVCStyle(TComponent* AOwner) : TKxDockAdvStyle(AOwner) {
  DockPanelClass = [](TComponent* Owner) -> TKxDockPanel* { return new TKxDockVCPanel(Owner); };
  DockSplitterClass = [](TComponent* Owner) -> TKxDockSplitter* { return new TKxDockVCSplitter(Owner); };
  ConjoinPanelClass = [](TComponent* Owner) -> TKxDockConjoinPanel* { return new TKxDockVCConjoinPanel(Owner); };
  TabDockClass = &MakeTabs;
  // Panels and conjoined forms get the same tree and zone classes, so size styles and the expand
  // button work alike in both.
  DockPanelTreeClass = ConjoinPanelTreeClass = &KxMakeTree<TKxDockVCTree>;
  DockPanelZoneClass = ConjoinPanelZoneClass = &KxMakeZone<TKxDockVCZone>;
  ConjoinServerOptionClass = &MakeVCOption<TKxDockVCConjoinServerOption>;
  TabServerOptionClass = &MakeVCOption<TKxDockVCTabServerOption>;
}

void TKxDockVCStyle::SetDockBaseControl(bool IsCreate, TKxDockBaseControl* Control) {
  TKxDockAdvStyle::SetDockBaseControl(IsCreate, Control);
  auto* Client = dynamic_cast<TKxDockClient*>(Control);
  if (!Client) return;
  // FSwitching is up while the client's settings are changed here, and the destructor of TEnd
  // lowers it on each way out, an exception from a setter included.
  FSwitching = true;
  struct TEnd {
    bool& F;
    ~TEnd() { F = false; }
  } End{FSwitching};
  if (IsCreate) {
    // Read before the setting is switched off, because the other branch writes this value back
    // when the client leaves the style.
    FOldEachOtherDock = Client->GetEachOtherDock();
    Client->SetEachOtherDock(false);
    Client->SetDirectDrag(true);
  } else {
    Client->SetEachOtherDock(FOldEachOtherDock);
  }
}

void TKxDockVCStyle::FormStartDock(TKxDockClient* Client, TKxDockDragDockObject*& Source) {
  TKxDockAdvStyle::FormStartDock(Client, Source);
  if (Client && Client->ParentForm()) {
    // The base class may already have made a drag object. It is freed before the reference is
    // pointed at the new one, so the caller is left with just one object to own. A client with no
    // form keeps the base object.
    delete Source;
    Source = new TKxDockVCDragDockObject(Client->ParentForm());
  }
}

// ---------------------------------------------------------------------------
// Drag object
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVCDragDockObject, TKxDockDragDockObject, nullptr, (void)0)

TKxDockVCDragDockObject::TKxDockVCDragDockObject(TControl* AControl)
    : TKxDockDragDockObject(AControl),
      FPattern(std::make_unique<TBitmap>()),
      FThinBrush(std::make_unique<TBrush>()) {
  FrameWidth = 3;
  FPattern->SetSize(8, 8);
  // Builds a one-pixel checkerboard: (0, 0) is black, (1, 0) white, (1, 1) black. Used as a brush,
  // it gives a dotted frame.
  for (Integer Y = 0; Y < 8; ++Y)
    for (Integer X = 0; X < 8; ++X) FPattern->Canvas()->SetPixel(X, Y, (X + Y) % 2 ? clWhite : clBlack);
  FThinBrush->SetStyle(bsSolid);
  // The brush is handed a bare pointer while FPattern keeps ownership, so the bitmap has to stay
  // alive as long as the brush is used.
  FThinBrush->SetBitmap(FPattern.get());
}

void TKxDockVCDragDockObject::GetBrush_PenSize_DrawRect(TBrush*& ABrush, Integer& PenSize, bool DoErase,
                                                        TRect& DrawRect) {
  // The thin frame belongs to moving over a target, the wide one to all else. An erase has to use
  // the brush of the frame it removes: on leaving, the last frame was thin, so only the erase is
  // thin; on the first move with no LastTarget, the frame to remove was still wide.
  const bool Thin = (PreviousState == dsDragEnter && CurrentState == dsDragMove && !(DoErase && !LastTarget)) ||
                    (PreviousState == dsDragMove && CurrentState == dsDragMove) ||
                    (PreviousState == dsDragMove && CurrentState == dsDragLeave && DoErase);
  if (Thin) {
    ABrush = FThinBrush.get();
    PenSize = 1;
  } else {
    ABrush = Brush();
    PenSize = GetFrameWidth();
  }
  // This call changes the state it reads, so erase and draw must come in that order. After the
  // erase on leaving, PreviousState is dsDragEnter, and the draw that follows sees enter and leave
  // and takes the wide brush.
  if (PreviousState == dsDragMove && CurrentState == dsDragLeave) {
    PreviousState = dsDragEnter;
    LastTarget = nullptr;
  } else {
    LastTarget = TargetControl();
  }
  // Erasing goes by the rectangle that was last shown, since DockRect may have moved on by then.
  DrawRect = DoErase ? LastShownRect : DockRect;
}

// ---------------------------------------------------------------------------
// Splitter
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVCSplitter, TKxDockSplitter, &DefaultFactory<TKxDockVCSplitter>, (void)0)

TKxDockVCSplitter::TKxDockVCSplitter(TComponent* AOwner) : TKxDockSplitter(AOwner), FOldSize(Integer(GetMinSize())) {}

// Finds the panel on the splitter's own side. The result is null without a dock server, which the
// callers have to allow for.
TKxDockPanel* TKxDockVCSplitter::Panel() const {
  return DockServer ? DockServer->DockPanelWithAlign(GetAlign()) : nullptr;
}

bool TKxDockVCSplitter::DoCanResize(Integer& NewSize) {
  if (!TKxDockSplitter::DoCanResize(NewSize)) return false;
  // Only shrinking is checked against the zones; growth needs no more than the base class's
  // consent. FOldSize is the last size accepted, so a drag that grows and then turns back is
  // checked from the turning point.
  if (NewSize < FOldSize) {
    TKxDockPanel* P = Panel();
    if (!P) return false;
    const TAlign A = GetAlign();
    if (auto* T = dynamic_cast<TKxDockTree*>(P->GetKxDockManager())) {
      const Integer L = T->GetDockClientLimit(KxDockGetControlOrient(P), A == alTop || A == alLeft);
      const Integer M = T->GetMinSize();
      // With a zone limit L of 120 and a minimum of 20, a left or top panel may not go below 140,
      // which leaves the zone behind that limit its minimum.
      if ((A == alTop || A == alLeft) && NewSize < L + M) return false;
      // On the right or bottom the limits move with the panel's far edge, so shrinking eats into
      // the zone next to the splitter. A panel of 200 with L at 120 and a minimum of 20 stops at
      // 100: the limit then has moved from 120 to 20.
      if ((A == alBottom || A == alRight) && NewSize < KxDockGetControlSize(P) + M - L) return false;
    }
  }
  FOldSize = NewSize;
  return true;
}

void TKxDockVCSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // DoCanResize compares with FOldSize, so it has to hold the panel's present size before the base
  // class starts the drag; the value from an earlier drag could be out of date.
  if (Button == mbLeft)
    if (TKxDockPanel* P = Panel()) FOldSize = KxDockGetControlSize(P);
  TKxDockSplitter::MouseDown(Button, Shift, X, Y);
}

void TKxDockVCSplitter::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxDockPanel* P = Panel();
  if (!P) return;
  IKxDockManager* M = P->GetKxDockManager();
  // The resize bracket stays open over the base call and the ResetBounds after it, because
  // TKxDockVCTree::ResetBounds moves the zones of a right or bottom panel only while ResizeCount()
  // is above zero. TEnd closes it last, even after an exception.
  if (M) M->BeginResizeDockSite();
  struct TEnd {
    IKxDockManager* M;
    ~TEnd() {
      if (M) M->EndResizeDockSite();
    }
  } End{M};
  TKxDockSplitter::MouseUp(Button, Shift, X, Y);
  // The tree follows the new size while it still knows the splitter did it.
  if (M) M->ResetBounds(false);
}

void TKxDockVCSplitter::Paint() { KxDockVCLook::PaintSplitter(this); }

// ---------------------------------------------------------------------------
// Panel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVCPanel, TKxDockAdvPanel, &DefaultFactory<TKxDockVCPanel>, (void)0)
VCL_CLASS_EX(TKxDockVCConjoinPanel, TKxDockConjoinPanel, &DefaultFactory<TKxDockVCConjoinPanel>, (void)0)
VCL_CLASS_EX(TKxDockVCTabPageControl, TKxDockAdvTabPageControl, &DefaultFactory<TKxDockVCTabPageControl>, (void)0)

void TKxDockVCPanel::CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect,
                                       TPoint MousePos, bool& CanDock) {
  // The area starts as the panel's window and is widened only across its docking edge, by an
  // offset taken from the dragged form's size and where it was grabbed. Bottom and right panels
  // use 1 minus the grab fraction, as they measure from the form's opposite edge. Without a Source
  // the fractions count as 0.
  GetWindowRect(Handle(), InfluenceRect);
  const double DX = Source ? Source->MouseDeltaX : 0, DY = Source ? Source->MouseDeltaY : 0;
  switch (GetAlign()) {
    case alTop:
      if (MousePos.Y >= InfluenceRect.Top)
        InflateRect(InfluenceRect, 0, KxDockGetMinOffset(Client->GetTBDockHeight(), Client->Height(), DY));
      break;
    case alBottom:
      if (MousePos.Y <= InfluenceRect.Top)
        InflateRect(InfluenceRect, 0, KxDockGetMinOffset(Client->GetTBDockHeight(), Client->Height(), 1 - DY));
      break;
    case alLeft:
      if (MousePos.X >= InfluenceRect.Left)
        InflateRect(InfluenceRect, KxDockGetMinOffset(Client->GetLRDockWidth(), Client->Width(), DX), 0);
      break;
    case alRight:
      if (MousePos.X <= InfluenceRect.Left)
        InflateRect(InfluenceRect, KxDockGetMinOffset(Client->GetLRDockWidth(), Client->Width(), 1 - DX), 0);
      break;
    default: break;
  }
  // The target and side come from the drag object as the last move left them; with no Source the
  // question is put for no control and alNone.
  CanDock = IsDockable(this, Client, Source ? Source->DropOnControl : nullptr, Source ? Source->DropAlign : alNone);
}

void TKxDockVCPanel::CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State,
                                    bool& Accept) {
  TKxDockAdvPanel::CustomDockOver(Source, X, Y, State, Accept);
  auto* VCSource = dynamic_cast<TKxDockVCDragDockObject*>(Source);
  // Each state is passed on, not just moves, because the drag object picks its frame from the
  // previous and the current state.
  if (VCSource) VCSource->EnterState(State);
  if (State != dsDragMove) return;
  IKxDockManager* M = GetKxDockManager();
  if (!M) return;
  // The rectangle just placed for this position decides where the form goes.
  TAlign A = Source->DropAlign;
  // GetDockEdge also writes the side into A, so the target is set first and the side after it.
  // CustomDockDrop later relies on this pair.
  Source->SetDropOnControl(M->GetDockEdge(Source->DockRect, Source->DragPos, A, Source->Control()));
  Source->SetDropAlign(A);
  TRect P;
  GetWindowRect(Handle(), P);
  const TRect D = Source->DockRect;
  const TAlign Al = GetAlign();
  const bool Spans = (Al == alTop || Al == alBottom) ? D.Left == P.Left && D.Right == P.Right
                                                      : D.Top == P.Top && D.Bottom == P.Bottom;
  TControl* On = Source->DropOnControl;
  TControl* C = Source->Control();
  // The rectangle is trimmed only when the form would land beside a control from another site.
  // With no target, with itself, or with a neighbour in its own site, it keeps the size it was
  // given.
  if (Spans || !On || On == C || On->HostDockSite() == C->HostDockSite()) return;
  // The preview gets the form's undocked size along the column, less the caption that a floating
  // form loses when it docks. An undocked height of 200 with a caption of 23 shows a rectangle 177
  // high.
  const Integer Cap = C->Floating() ? GetSystemMetrics(SM_CYCAPTION) : 0;
  const TDockOrientation O = C->HostDockSite() ? KxDockGetControlOrient(C->HostDockSite()) : doNoOrient;
  if ((A == alTop || A == alBottom) && O != doHorizontal)
    Source->DockRect.Bottom = Source->DockRect.Top + C->GetUndockHeight() - Cap;
  else if ((A == alLeft || A == alRight) && O != doVertical)
    Source->DockRect.Right = Source->DockRect.Left + C->GetUndockWidth() - Cap;
}

// Places the preview in screen coordinates. Across the panel it follows the mouse by the point
// where the form was grabbed; along the panel it covers the full length, or just the form's own
// length once it lies over the panel.
void TKxDockVCPanel::CustomPositionDockRect(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  TControl* C = Source->Control();
  const TPoint Mouse = ClientToScreen(TPoint(X, Y));
  X = Mouse.X;
  Y = Mouse.Y;
  // Border and grabber belong to the site the form is docked in now; a floating form has neither,
  // so both stay 0.
  Integer B = 0, G = 0;
  if (auto* Site = dynamic_cast<TKxDockCustomPanel*>(C->HostDockSite()))
    if (IKxDockManager* M = Site->GetKxDockManager()) {
      B = 2 * M->GetBorderWidth();
      G = M->GetGrabberSize();
    }
  TRect P;
  GetWindowRect(Handle(), P);
  const Integer Cap = C->Floating() ? GetSystemMetrics(SM_CYCAPTION) : 0;
  // A form docked in another site has a size dictated by that site, so its undocked size is used
  // in place of its present one.
  const bool Docked = C->HostDockSite() && C->HostDockSite() != this;
  const TAlign A = GetAlign();
  const Integer W = (A == alTop || A == alBottom) ? (Docked ? C->GetUndockWidth() : C->Width())
                                                  : (Docked ? C->GetUndockHeight() : C->Height());
  if (A != alTop && A != alBottom && A != alLeft && A != alRight) {
    // The base class is given client coordinates, as this method was, so the conversion to screen
    // coordinates is undone before the call.
    const TPoint Client = ScreenToClient(Mouse);
    TKxDockAdvPanel::CustomPositionDockRect(Source, Client.X, Client.Y);
    return;
  }
  // Depth is across the panel's edge, length along it; the same for both
  // kinds of panel with the axes swapped.
  const bool Across = A == alTop || A == alBottom;
  const bool AtStart = A == alTop || A == alLeft;
  const Integer Depth = Across ? C->GetTBDockHeight() : C->GetLRDockWidth();
  const Integer DepthSize = Across ? C->Height() : C->Width(), LengthSize = Across ? C->Width() : C->Height();
  const double DepthDelta = Across ? Source->MouseDeltaY : Source->MouseDeltaX;
  const double LengthDelta = Across ? Source->MouseDeltaX : Source->MouseDeltaY;
  const Integer MouseDepth = Across ? Y : X, MouseLength = Across ? X : Y;
  const TPoint Origin = ClientToScreen(TPoint(0, 0));
  const Integer PanelDepth = Across ? Height() : Width();
  const Integer DepthStart = Across ? P.Top : P.Left, DepthEnd = Across ? P.Bottom : P.Right;
  const Integer LengthStart = Across ? Origin.X : Origin.Y, LengthEnd = LengthStart + (Across ? Width() : Height());
  // S0 is the edge nearer the screen's origin. With the mouse at 500, an offset of 30 and a depth
  // of 100, a top panel gives 470 to 570, while a bottom panel counts back from the far edge and
  // gives 430 to 530.
  const Integer S0 = AtStart ? MouseDepth - KxDockGetMinOffset(Depth, B + DepthSize, DepthDelta)
                             : MouseDepth + KxDockGetMinOffset(Depth, B + DepthSize, 1 - DepthDelta) - Depth;
  Integer T0 = LengthStart, T1 = LengthEnd;
  // The middle of the rectangle decides: only when it lies strictly inside a panel that has some
  // depth is the form placed among the zones. Otherwise the preview runs along the whole panel.
  if (PanelDepth > 0 && S0 + Depth / 2 > DepthStart && S0 + Depth / 2 < DepthEnd) {
    // Keeps the grab point under the mouse. With B 8, a length of 200, G 12 and a fraction of
    // 0.25, the rectangle starts 55 pixels before the mouse, a quarter of 220.
    T0 = MouseLength - Integer(std::lround((B + LengthSize + G) * LengthDelta));
    T1 = T0 + G + W + B - Cap;
  }
  // A form as long as the panel or longer is shown filling it exactly, so the preview does not
  // stick out past the ends.
  if (T1 - T0 >= LengthEnd - LengthStart) T0 = LengthStart, T1 = LengthEnd;
  TRect R = Across ? TRect(T0, S0, T1, S0 + Depth) : TRect(S0, T0, S0 + Depth, T1);
  R.Left += 1;
  Source->DockRect = R;
}

void TKxDockVCPanel::CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  // The frame states are reset even when the drop comes to nothing. GetDropOnControl returns the
  // dragged control itself when it would land where it already is, and such a drop is not passed
  // to the base class.
  if (auto* V = dynamic_cast<TKxDockVCDragDockObject*>(Source)) V->ResetStates();
  if (Source->DropOnControl != Source->Control()) TKxDockAdvPanel::CustomDockDrop(Source, X, Y);
}

bool TKxDockVCPanel::CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) {
  // With no new target, or when the form stays in its own site, the target is worked out again for
  // the final position; otherwise the values from the last move stand.
  if (!NewTarget || NewTarget == Client->HostDockSite())
    if (IKxDockManager* M = GetKxDockManager()) {
      TAlign A = Source->DropAlign;
      Source->SetDropOnControl(M->GetDockEdge(Source->DockRect, Source->DragPos, A, Client));
      Source->SetDropAlign(A);
    }
  const TPoint P = ScreenToClient(Source->DragPos);
  const TAlign Al = GetAlign();
  // Only the direction along the panel counts here: a top or bottom panel looks at X, a left or
  // right one at Y. Zero and the full width or height still count as inside.
  const bool Outside = (Al == alTop || Al == alBottom) ? P.X < 0 || P.X > Width() : P.Y < 0 || P.Y > Height();
  if (Outside || Source->CtrlDown || Source->Floating) return TKxDockAdvPanel::CustomUnDock(Source, NewTarget, Client);
  // Dropped back on itself inside the panel, the form reports success without any of the base
  // class's undocking. The test above goes first, so a drag out of the panel, Ctrl or a floating
  // drop still undocks it.
  if (Source->DropOnControl == Client) return true;
  return TKxDockAdvPanel::CustomUnDock(Source, NewTarget, Client);
}

// ---------------------------------------------------------------------------
// Zone
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVCZone, TKxDockAdvZone, nullptr, (void)0)

TKxDockVCZone::~TKxDockVCZone() {
  // The tree keeps a plain pointer to the zone whose expand button is held. Clearing it here keeps
  // later mouse messages from reaching a freed zone.
  if (auto* T = VCTree(); T && T->ExpandBtnZone() == this) T->SetExpandBtnZone(nullptr);
}

TKxDockVCTree* TKxDockVCZone::VCTree() const { return dynamic_cast<TKxDockVCTree*>(Tree); }

// Changes the styles only and moves no limits; the layout has to be brought into line by the
// caller or by a later pass.
void TKxDockVCZone::DoSetChildSizeStyle(TKxDockZoneSizeStyle Style) {
  for (TKxDockZone* C : VisibleChildren(this))
    if (auto* V = VC(C)) V->ZoneSizeStyle = Style;
}

void TKxDockVCZone::InsertOrRemove(Integer DockSize, bool Inserting, bool Hide) {
  if (Inserting) Insert(DockSize, Hide);
  else Remove(DockSize, Hide);
}

// Shows the zone and finds it room in one of three ways. In a parent split the same way as the
// site the panel itself grows; next to a maximised or minimised neighbour the zone comes in
// minimised; in any other column the neighbours give up length in proportion.
void TKxDockVCZone::Insert(Integer DockSize, bool Hide) {
  TKxDockVCTree* T = VCTree();
  TKxDockZone* P = ParentZone;
  if (!T || !P) {
    SetVisibled(true);
    return;
  }
  // A parent whose children are all hidden is out of the layout too, so it is brought back first
  // with the size it last had. Only then do its position and length mean anything for this zone.
  // Remove hides an emptied parent in the same way.
  if (P->VisibleChildCount() == 0 && P->ParentZone) P->Insert(P->VisibleSize, Hide);
  // The only child of the top zone has no neighbour to share with and needs no more than to be
  // shown.
  if (P == T->TopZone() && P->ChildCount() == 1) {
    SetVisibled(true);
    return;
  }
  const TDockOrientation SO = T->SiteOrientation();
  if (SO != doNoOrient && P->Orientation == SO) {
    // The zone widens the panel outward by its own dock size.
    TKxDockZone* Before = BeforeClosestVisibleZone();
    TKxDockZone* After = AfterClosestVisibleZone();
    // The last zone also carries the border at the panel's edge; a zone with another behind it
    // does not.
    const Integer G = After ? 0 : T->GetBorderWidth();
    // Must be read before SetVisibled below. A zone that is already visible on entry takes its
    // size from the tree, while one coming back from hiding takes DockSize.
    const bool Fresh = GetVisibled();
    Integer H = T->GetDockHeightWidth(SO) - G;
    if (Before) {
      if (T->TopZone()->VisibleChildCount() == 2 && Fresh) Before->ZoneLimit = G + T->TopXYLimit();
      // A returning last zone with DockSize 100 and a border of 4, behind a zone that ends at 150,
      // ends at 254, and that limit becomes the panel's new size.
      ZoneLimit = Before->ZoneLimit + (Fresh ? H : DockSize + G);
      H = ZoneLimit;
    } else if (After) {
      // The first zone pushes the others along. Returning with DockSize 100, it ends at 100, the
      // zones after it shift by 100, and a panel of 200 grows to 300.
      const Integer Begin = LimitBegin();
      ZoneLimit = Begin + (Fresh ? H : DockSize - G);
      T->SetShiftBy(ZoneLimit - Begin);
      T->SetShiftScaleOrientation(SO);
      T->ForEachAt(After, &TKxDockTree::ShiftZone, tskForward, tspSibling);
      H = T->GetDockSiteSize() + ZoneLimit - Begin;
    }
    SetVisibled(true);
    T->SetDockSiteSize(H);
    if (auto* Panel = dynamic_cast<TKxDockPanel*>(T->DockSite()); Panel && Panel->DockServer())
      Panel->DockServer()->GetClientAlignControl(Panel->GetAlign());
    return;
  }
  if (HasSizedNeighbour(this)) {
    // The zone is made visible before the column is laid out, because ResetDockZoneSizeStyle
    // places visible children only.
    SetVisibled(true);
    ZoneSizeStyle = zssMinimum;
    T->ResetDockZoneSizeStyle(P, zssMaximum, nullptr);
    return;
  }
  // Across the panel: the zone takes its length from its neighbours, each
  // side in proportion to what it holds.
  if (P->Orientation == doNoOrient) {
    TKxDockZone::Insert(DockSize, Hide);
    return;
  }
  const TDockOrientation O = P->Orientation;
  const Integer Begin = P->TopLeft(O), Len = P->HeightWidth(O), End = Begin + Len;
  TKxDockZone* Before = BeforeClosestVisibleZone();
  TKxDockZone* After = AfterClosestVisibleZone();
  // From here VisibleChildCount includes this zone, which the arithmetic for Room depends on.
  SetVisibled(true);
  if (!Before && !After) {
    ZoneLimit = End;
    return;
  }
  // Room is what is left when each zone keeps its minimum. In a column of 300 with three zones and
  // a minimum of 20 it is 240, so a DockSize of 260 is cut to 120. In a column of 50 it is -10,
  // the half is negative, and the zone gets an even third, 16.
  const Integer Room = Len - P->VisibleChildCount() * T->GetMinSize();
  Integer D = DockSize;
  if (D >= Room) D = Room / 2;
  if (D <= 0) D = Len / std::max(1, P->VisibleChildCount());
  const Integer OldBefore = Before ? Before->ZoneLimit : Begin;
  Integer NewBefore = OldBefore;
  // With zones on both sides, each side gives in proportion to its length. In a column from 0 to
  // 300 split at 100, a zone of 60 moves the split to 100 - 60 * 100 / 300 = 80 and ends at 140.
  // The sides go from 100 and 200 to 80 and 160.
  if (Before && After) NewBefore = OldBefore - Integer(std::lround(double(D) * (OldBefore - Begin) / std::max(1, Len)));
  else if (Before) NewBefore = End - D;
  if (Before) Before->ZoneLimit = NewBefore;
  ZoneLimit = After ? NewBefore + D : End;
  // OldBefore is passed twice because the hidden zone took up no length: the zones after it used
  // to start where the zones before it ended.
  T->ShareColumn(P, Before, Begin, OldBefore, After, OldBefore, ZoneLimit, End);
}

// Hides the zone and undoes what Insert did: the panel shrinks, or the column closes over the gap.
// Neighbours and lengths are read while the zone is still visible, and most branches hide it only
// after that.
void TKxDockVCZone::Remove(Integer DockSize, bool Hide) {
  TKxDockVCTree* T = VCTree();
  TKxDockZone* P = ParentZone;
  if (!T || !P) {
    SetVisibled(false);
    return;
  }
  // The last visible child takes its parent out of the layout with it. The parent goes first,
  // while its length can still be measured.
  if (P != T->TopZone() && P->VisibleChildCount() == 1 && GetVisibled()) P->Remove(P->LimitSize(), Hide);
  if (P == T->TopZone() && P->ChildCount() <= 1) {
    SetVisibled(false);
    return;
  }
  const TDockOrientation SO = T->SiteOrientation();
  if (SO != doNoOrient && P->Orientation == SO) {
    // The panel shrinks by the zone.
    TKxDockZone* Before = BeforeClosestVisibleZone();
    TKxDockZone* After = AfterClosestVisibleZone();
    const Integer G = After ? 0 : T->GetBorderWidth();
    SetVisibled(false);
    ZoneLimit = LimitBegin() - G;
    // With nothing else visible, the panel's size is left as it is.
    if (!Before && !After) return;
    // The first zone leaves its gap at the start of the panel, so the zones after it move back.
    // For a DockSize of 100, limits of 180 and 300 become 80 and 200.
    if (!Before) {
      T->SetShiftBy(-DockSize - G);
      T->SetShiftScaleOrientation(SO);
      T->ForEachAt(After, &TKxDockTree::ShiftZone, tskForward, tspSibling);
    }
    // A last zone gives back its border as well: 100 with a border of 4 makes the panel 104
    // smaller.
    T->SetDockSiteSize(T->GetDockSiteSize() - DockSize - G);
    return;
  }
  switch (ZoneSizeStyle) {
    case zssMinimum:
      // Another zone may still be maximised, so the column keeps that arrangement without this
      // one. The zone must still be visible here, or Exclude would not be found among the children
      // and its limit would not be closed up.
      T->ResetDockZoneSizeStyle(P, zssMaximum, this);
      SetVisibled(false);
      break;
    case zssMaximum:
      // When the maximised zone goes, the rest share the column evenly. The styles are reset
      // before the zone is hidden, so it too is normal when it comes back.
      T->ResetDockZoneSizeStyle(P, zssNormal, this);
      if (auto* VP = VC(P)) VP->DoSetChildSizeStyle(zssNormal);
      SetVisibled(false);
      break;
    case zssNormal: {
      // The neighbours take the zone's length, each side in proportion to
      // what it holds.
      const TDockOrientation O = P->Orientation;
      if (O == doNoOrient) {
        TKxDockZone::Remove(DockSize, Hide);
        SetVisibled(false);
        break;
      }
      const Integer Begin = P->TopLeft(O), Len = P->HeightWidth(O), End = Begin + Len;
      TKxDockZone* Before = BeforeClosestVisibleZone();
      TKxDockZone* After = AfterClosestVisibleZone();
      // ZoneLimit is saved as the old start of the zones behind, since the end of this branch
      // overwrites it.
      const Integer OldBefore = Before ? Before->ZoneLimit : Begin, OldAfter = ZoneLimit;
      const Integer D = std::clamp(ZoneLimit - LimitBegin(), 0, Len);
      SetVisibled(false);
      if (!Before && !After) break;
      Integer NewBefore = Begin;
      // The reverse of the split in Insert. With a column of 300, zones before ending at 80 and
      // this zone ending at 140, D is 60 and the new split is 80 + 80 * 60 / 240 = 100. The lower
      // bound of 1 avoids a division by zero when the zone filled the column.
      if (Before && After)
        NewBefore = OldBefore + Integer(std::lround(double(OldBefore - Begin) * D / std::max(1, Len - D)));
      else if (Before)
        NewBefore = End;
      if (Before) Before->ZoneLimit = NewBefore;
      T->ShareColumn(P, Before, Begin, OldBefore, After, OldAfter, NewBefore, End);
      // Leaves the hidden zone with no length, starting where its visible predecessor now ends.
      ZoneLimit = LimitBegin();
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Tree
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVCTree, TKxDockAdvTree, nullptr, (void)0)

TKxDockVCTree::TKxDockVCTree(TWinControl* ADockSite, TKxDockZoneClass ADockZoneClass,
                             TKxDockObservableStyle* ADockStyle)
    : TKxDockAdvTree(ADockSite, ADockZoneClass ? ADockZoneClass : &KxMakeZone<TKxDockVCZone>, ADockStyle) {
  SetVersion(StreamVersion);
  // The same width as the published default of the BorderWidth option. It stands until
  // SyncWithStyle finds options of this style to read.
  SetBorderWidth(4);
  SetMinSize(20);
}

void TKxDockVCTree::SyncWithStyle() {
  // The base class goes first, so that the width from this style's options has the last word.
  TKxDockAdvTree::SyncWithStyle();
  if (TKxDockObservableStyle* S = GetDockStyle())
    if (auto* O = dynamic_cast<TKxDockVCConjoinServerOption*>(S->ConjoinServerOption()))
      SetBorderWidth(O->GetBorderWidth());
}

// The length of the columns that run across the site's orientation: the client height for a
// vertical site, else the width. CalcSplitterPos uses it as the far end of a column.
Integer TKxDockVCTree::SiteLength() const {
  const TDockOrientation O = SiteOrientation();
  return O == doVertical ? DockSite()->ClientHeight() : DockSite()->ClientWidth();
}

// The helpers of KxDockVCLook ask for this state instead of TKxDockVCZone, so they work with any
// zone class that carries it. Other zones and null give null.
TKxDockExpandState* KxDockVCLook::State(TKxDockZone* Z) { return dynamic_cast<TKxDockExpandState*>(Z); }

TDockOrientation KxDockVCLook::SiteOrientation(const TKxDockTree* T) { return KxDockGetControlOrient(T->DockSite()); }

// Expanding makes sense only in a column across the site with at least two visible zones; a lone
// zone has the whole length already.
bool KxDockVCLook::ExpandEnabled(const TKxDockTree* T, TKxDockZone* Zone) {
  TKxDockZone* P = Zone ? Zone->ParentZone : nullptr;
  return P && P->Orientation != doNoOrient && P->Orientation != SiteOrientation(T) && P->VisibleChildCount() >= 2;
}

// Lays out a column afresh from the size styles. In a column of 300 with a minimum of 20 and the
// middle of three zones maximised, the limits become 20, 280 and 300; for any other Style they are
// 100, 200 and 300. Exclude is a zone about to leave: it gets no length and is not counted. The
// styles must be set before the call.
void KxDockVCLook::ResetDockZoneSizeStyle(TKxDockTree* T, TKxDockZone* Parent, TKxDockZoneSizeStyle Style,
                                          TKxDockZone* Exclude) {
  const std::vector<TKxDockZone*> Zones = VisibleChildren(Parent);
  if (Zones.empty() || Parent->Orientation == doNoOrient) return;
  Integer N = Integer(Zones.size());
  // Exclude is taken off only if it is really among the visible children, so null or a hidden zone
  // does not spoil the division.
  if (std::find(Zones.begin(), Zones.end(), Exclude) != Zones.end()) --N;
  if (N <= 0) return;
  const TDockOrientation O = Parent->Orientation;
  const Integer Begin = Parent->TopLeft(O), Len = std::max(0, Parent->HeightWidth(O)), End = Begin + Len;
  // A column too short for its zones gives each its part of what there is
  // (a pixel or none), not a length beyond the column.
  const Integer Share = Len / N;
  // Three zones in a column of 30 get 10 each here, although the minimum may be 20.
  const Integer Least = std::min(T->GetMinSize(), Share);
  for (TKxDockZone* Z : Zones) {
    if (Z == Exclude) {
      Z->ZoneLimit = Z->LimitBegin();
      continue;
    }
    // From here N is the number of counted zones still to come. The maximised zone leaves Least
    // for each of them, and the last zone of an even split takes the rounding rest: 100 over three
    // zones ends at 33, 66 and 100.
    --N;
    const Integer From = Z->LimitBegin();
    TKxDockExpandState* V = State(Z);
    if (Style == zssMaximum)
      Z->ZoneLimit = V && V->ZoneSizeStyle == zssMaximum ? End - N * Least : From + Least;
    else
      Z->ZoneLimit = N == 0 ? End : From + Share;
    // Keeps each limit at or after the zone's start and inside the column. The inner max is needed
    // because std::clamp requires that its upper bound is not below the lower one.
    Z->ZoneLimit = std::clamp(Z->ZoneLimit, From, std::max(From, End));
  }
  T->SetNewBounds(Parent);
  T->ForEachAt(Parent, &TKxDockTree::UpdateZone, tskForward, tspSibling);
}

// Fits the zones on either side of a changed zone into their new space. Before must already have
// its new limit, and OldBefore and OldAfter must be the positions from before the change. The
// passes use tree fields, of which only the replacement zone is put back afterwards.
void TKxDockVCTree::ShareColumn(TKxDockZone* Parent, TKxDockZone* Before, Integer Begin, Integer OldBefore,
                                TKxDockZone* After, Integer OldAfter, Integer NewAfter, Integer End) {
  const TDockOrientation O = Parent->Orientation;
  TKxDockZone* const SavedReplacement = ReplacementZone();
  struct TRestore {
    TKxDockVCTree* T;
    TKxDockZone* Z;
    ~TRestore() { T->SetReplacementZone(Z); }
  } Restore{this, SavedReplacement};
  // The zones before Before keep their shares of [Begin, Before's end]; the
  // pass stops at Before, which has its limit already.
  if (Before && OldBefore > Begin) {
    // If the zones up to Before shrink from 100 to 80, the factor is 0.8 and an inner limit of 50
    // becomes 40. An empty old range is skipped, as it has no shares to keep and would divide by
    // zero.
    SetScaleBy(double(Before->ZoneLimit - Begin) / (OldBefore - Begin));
    SetParentLimit(Begin);
    SetShiftScaleOrientation(O);
    SetReplacementZone(Before);
    if (ScaleBy() != 1) ForEachAt(Parent->ChildZones, &TKxDockTree::ScaleChildZone, tskForward, tspSibling);
    // The stop mark is removed before the second pass, which has to run through to the last
    // sibling.
    SetReplacementZone(SavedReplacement);
    if (Before->ZoneLimit - Before->LimitBegin() < GetMinSize()) Before->ZoneLimit = Before->LimitBegin() + GetMinSize();
  }
  // The zones from After on keep their shares of [their start, End].
  if (After && End > OldAfter) {
    // Here the column's end is the fixed point. When the start moves from 100 to 140 in a column
    // ending at 300, the factor is 160 / 200 = 0.8 and a limit of 200 becomes 220.
    SetScaleBy(double(End - NewAfter) / (End - OldAfter));
    SetParentLimit(End);
    SetShiftScaleOrientation(O);
    if (ScaleBy() != 1) ForEachAt(After, &TKxDockTree::ScaleSiblingZone, tskForward, tspSibling);
    if (After->ZoneLimit - NewAfter < GetMinSize()) After->ZoneLimit = NewAfter + GetMinSize();
  }
}

void TKxDockVCTree::ScaleZone(TKxDockZone* Zone) {
  // Scaling is measured from the site's start. ShareColumn leaves another value in this field, so
  // it has to be cleared for each zone.
  SetParentLimit(0);
  ScaleChildZone(Zone);
}

void TKxDockVCTree::ScaleChildZone(TKxDockZone* Zone) {
  TKxDockZone* P = Zone->ParentZone;
  // Only visible zones whose parent is split in the direction of the current pass get the special
  // treatment below; the rest go straight to the base class.
  const bool InPass = P && Zone->GetVisibled() && P->Orientation == ShiftScaleOrientation();
  auto* V = VC(Zone);
  if (InPass && V && V->ZoneSizeStyle != zssNormal) {
    // Minimised and maximised zones are placed and not scaled, so the arrangement survives a
    // resize. In a column ending at 400 with two zones to follow and a minimum of 20, the
    // maximised one ends at 360.
    const Integer End = P->TopLeft(P->Orientation) + P->HeightWidth(P->Orientation);
    if (V->ZoneSizeStyle == zssMinimum) Zone->ZoneLimit = Zone->LimitBegin() + GetMinSize();
    else Zone->ZoneLimit = End - Zone->VisibleNextSiblingCount() * GetMinSize();
    return;
  }
  TKxDockAdvTree::ScaleChildZone(Zone);
  if (!InPass || P->Orientation != ShiftScaleOrientation()) return;
  if (Zone->LimitSize() < GetMinSize()) Zone->ZoneLimit = Zone->LimitBegin() + GetMinSize();
  // E is the last position at which this zone may start and still leave a minimum for itself and
  // each one after it. With a site length of 300, a splitter of 4, one zone to follow and a
  // minimum of 20, that is 262. If it starts later, the zone before it is cut back.
  const Integer E = GetDockSiteSizeWithOrientation(P->Orientation) + GetDockSplitterWidth() / 2 -
                    (Zone->VisibleNextSiblingCount() + 1) * GetMinSize();
  if (TKxDockZone* B = Zone->BeforeClosestVisibleZone(); B && Zone->LimitBegin() > E) B->ZoneLimit = E;
}

void TKxDockVCTree::ShiftZone(TKxDockZone* Zone) {
  TKxDockAdvTree::ShiftZone(Zone);
  // A shift can bring a limit too close to the zone's start, or even before it, so the minimum is
  // restored here, zone by zone.
  if (Zone->ParentZone && Zone->ParentZone->Orientation == ShiftScaleOrientation() &&
      Zone->LimitSize() < GetMinSize())
    Zone->ZoneLimit = Zone->LimitBegin() + GetMinSize();
}

void TKxDockVCTree::ResetBounds(bool Force) {
  if (KxGlobalDockIsLoading()) return;
  BeginUpdate();
  try {
    const TRect R = DockSite()->GetClientRect();
    const TRect Old = FLastRect;
    // Stored before the passes run, so that the next call measures its change from this size.
    FLastRect = R;
    TKxDockZone* Top = TopZone();
    const TDockOrientation SO = SiteOrientation();
    // On the first call there is no earlier size to compare with, so nothing is shifted or scaled.
    const bool Known = Old.Right > 0 || Old.Bottom > 0;
    // Resized through its splitter, a right or bottom panel gives the change
    // to the zones next to that splitter: all of them move with its far edge.
    const TAlign A = DockSite()->GetAlign();
    if (Known && ResizeCount() > 0 && Top && Top->ChildZones && (A == alRight || A == alBottom)) {
      // Widening a right panel from 200 to 230 moves each limit by 30. The zones behind keep their
      // length, and the one next to the splitter, which starts at 0, gains the 30.
      const Integer D = A == alRight ? R.Right - Old.Right : R.Bottom - Old.Bottom;
      if (D != 0) {
        SetShiftBy(D);
        SetShiftScaleOrientation(A == alRight ? doVertical : doHorizontal);
        ForEachAt(Top->ChildZones, &TKxDockTree::ShiftZone, tskForward, tspSibling);
        SetNewBounds(nullptr);
      }
    }
    if (Known && Top && Top->ChildZones && (SO == doVertical || SO == doHorizontal)) {
      // The zones across the site's length keep their proportions.
      const Integer Was = SO == doVertical ? Old.Height() : Old.Width();
      const Integer Now = SO == doVertical ? R.Height() : R.Width();
      if (Was != Now) {
        // A site that goes from 400 to 600 scales its columns by 1.5. The other two cases cover an
        // old length that cannot serve as a divisor.
        SetScaleBy(Was == 0 ? Now : Was < 0 ? 1 : double(Now) / Was);
        SetShiftScaleOrientation(Other(SO));
        if (ScaleBy() != 1) ForEachAt(nullptr, &TKxDockTree::ScaleZone, tskForward, tspSibling);
      }
    }
  } catch (...) {
    // The update count has to come down again before the exception goes on, or the tree would be
    // left in its update state.
    EndUpdate();
    throw;
  }
  EndUpdate();
  // Runs after the update has been closed, when the limits already fit the new size.
  TKxDockAdvTree::ResetBounds(Force);
}

void TKxDockVCTree::RemoveControl(TControl* Control) {
  const Integer Saved = GetDropDockSize();
  if (Control) {
    // The base class works with the tree's drop size, so for the length of this call it is the
    // form's own length along the column: the width in a horizontal site, else the height. The old
    // value comes back even after an exception.
    const TRect F = GetFrameRect(Control);
    SetDropDockSize(SiteOrientation() == doHorizontal ? F.Width() : F.Height());
  }
  struct TRestore {
    TKxDockVCTree* T;
    Integer V;
    ~TRestore() { T->SetDropDockSize(V); }
  } Restore{this, Saved};
  TKxDockAdvTree::RemoveControl(Control);
}

// The caller's last two arguments are ignored: each drag is started with true and 0.
void TKxDockVCTree::BeginDrag(TControl* Control, bool, Integer) {
  if (KxGlobalDockManager) KxGlobalDockManager->BeginDrag(Control, true, 0);
}

TAlign TKxDockVCTree::GetDockAlign(TControl* Client, TControl*& DropCtl) {
  const TAlign A = TKxDockAdvTree::GetDockAlign(Client, DropCtl);
  const TAlign S = DockSite()->GetAlign();
  // A drop along the panel's own direction, such as left or right in a left panel, concerns the
  // site as a whole and not one control, so the control is dropped and only the side is returned.
  if (((S == alTop || S == alBottom) && (A == alTop || A == alBottom)) ||
      ((S == alLeft || S == alRight) && (A == alLeft || A == alRight)))
    DropCtl = nullptr;
  return A;
}

// ---------------------------------------------------------------------------
// Drop decision
// ---------------------------------------------------------------------------
TControl* TKxDockVCTree::GetDockEdge(const TRect& DockRect, const TPoint&, TAlign& DropAlign, TControl* Control) {
  // The rectangle arrives in screen coordinates, while zone limits count from the site's corner.
  // The copy is moved, and the caller's rectangle stays as it was.
  const TPoint O = DockSite()->ClientToScreen(TPoint(0, 0));
  TRect R = DockRect;
  OffsetRect(R, -O.X, -O.Y);
  InitDockHeightWidth(0, DockSite()->Height(), DockSite()->Width());
  InitDockRectangles(R);
  TDockOrientation SO = SiteOrientation();
  // A site without a docking side follows the way its top zone is split, and an unsplit one counts
  // as vertical, so the steps below have a direction to work with.
  if (SO == doNoOrient) SO = TopZone() && TopZone()->Orientation != doNoOrient ? TopZone()->Orientation : doVertical;
  const TDockOrientation X = Other(SO);
  // The search runs in two steps: first the zone along the site's orientation, then the control
  // inside it along the other one. Either step may set DropAlign; if neither does, the caller's
  // value stands.
  TKxDockZone* Zone = GetDropOnZone(SO, R, DropAlign);
  TControl* Result = GetDropOnControl(X, Zone, Control, DropAlign, R);
  SetDropDockSize(End(R, X) - Start(R, X));
  return Result;
}

TKxDockZone* TKxDockVCTree::GetDropOnZone(TDockOrientation O, const TRect& R, TAlign& DropAlign) {
  const TDockOrientation X = Other(O);
  auto Extent = [&](TDockOrientation D) {
    return D == doHorizontal ? DockSite()->ClientHeight() : DockSite()->ClientWidth();
  };
  // A rectangle that misses the site in the cross direction has no target, and DropAlign is left
  // alone.
  if (Extent(X) < Start(R, X) || End(R, X) < 0) return nullptr;
  const Integer S = Start(R, O), E = End(R, O);
  const Integer C = (S + E) / 2;
  // Once the rectangle's middle is at or past an edge of the site, the form goes to that side of
  // the whole site. The null zone makes GetDropOnControl return null too.
  if (C <= 0) {
    DropAlign = SideAlign[O][0];
    return nullptr;
  }
  if (C >= Extent(O)) {
    DropAlign = SideAlign[O][1];
    return nullptr;
  }
  TKxDockZone* Top = TopZone();
  if (!Top || Top->VisibleChildCount() <= 1 || Top->Orientation != O) return Top;
  // How much of R lies before a boundary compared with after it.
  auto Ratio = [&](Integer P) { return E == P ? 9999.0 : double(P - S) / double(E - P); };
  const std::vector<TKxDockZone*> Zones = VisibleChildren(Top);
  double Q = Ratio(0);
  if (Q >= 1) return nullptr;
  if (Q >= 0) return Zones.front();
  for (size_t I = 0; I < Zones.size(); ++I) {
    const Integer P = Zones[I]->ZoneLimit;
    // A boundary at or behind the rectangle's end means it lies wholly before it. From 1 up this
    // zone holds the larger part, from 0 up to 1 the next one does, and a negative value moves on
    // to the next boundary.
    Q = P >= E ? 9999.0 : Ratio(P);
    if (Q >= 1) return Zones[I];
    if (Q >= 0) return I + 1 < Zones.size() ? Zones[I + 1] : Zones[I];
  }
  return Zones.back();
}

TControl* TKxDockVCTree::GetDropOnControl(TDockOrientation X, TKxDockZone* Zone, TControl* Control,
                                          TAlign& DropAlign, const TRect& R) {
  if (!Zone) return nullptr;
  std::vector<TKxDockZone*> Cands = VisibleChildren(Zone);
  // A zone without visible children is itself the candidate, so the loop serves a single form and
  // a column alike.
  if (Cands.empty()) Cands.push_back(Zone);
  const Integer RS = Start(R, X), RE = End(R, X);
  if (RS < Cands.front()->TopLeft(X)) {
    DropAlign = SideAlign[X][0];
    return Cands.front()->ChildControl;
  }
  for (size_t I = 0; I < Cands.size(); ++I) {
    TKxDockZone* Z = Cands[I];
    const Integer CS = Z->TopLeft(X), CE = CS + Z->HeightWidth(X);
    if (CE <= RS) continue;
    // Compares the gap behind the rectangle with the gap in front of it. In a zone from 0 to 200,
    // a rectangle from 40 to 100 gives 100 / 40 = 2.5 and goes before the control; one from 120 to
    // 180 gives 20 / 120 and goes after it. Equal starts count as before and avoid a division by
    // zero.
    const double Q = RS == CS ? 9999.0 : double(CE - RE) / double(RS - CS);
    if (Q >= 1) {
      DropAlign = SideAlign[X][0];
      return Z->ChildControl;
    }
    // Landing just in front of the dragged control's own zone would change nothing, so the control
    // itself is returned. CustomDockDrop and CustomUnDock take that as a sign to leave the form
    // where it is.
    if (I + 1 < Cands.size() && Control && Cands[I + 1]->ChildControl == Control) {
      DropAlign = SideAlign[X][0];
      return Control;
    }
    DropAlign = SideAlign[X][1];
    return Z->ChildControl;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Hit tests and mouse
// ---------------------------------------------------------------------------
namespace {

// The grabber's code at P: its close button at Close, the expand button one
// Step further, else the caption.
// The close button counts only where it is drawn: not for a form whose
// client has it off.
Integer ButtonCode(const TPoint& P, const TRect& Close, const TPoint& Step, const TControl* C) {
  TRect Expand = Close;
  OffsetRect(Expand, Step.X, Step.Y);
  IKxDockClient* Client = KxDockClientOf(const_cast<TControl*>(C));
  const bool Shown = !Client || Client->EnableCloseButton();
  return Close.Contains(P) ? (Shown ? HTCLOSE : HTCAPTION) : Expand.Contains(P) ? HT_DOCK_EXPAND : HTCAPTION;
}

}  // namespace

Integer KxDockVCLook::TopButtonCode(TKxDockAdvTree* T, const TPoint& P, TKxDockZone* Zone) {
  const TControl* C = Zone->ChildControl;
  const Integer BtnW = T->GetButtonWidth(), BtnH = T->GetButtonHeight(), O = T->GetTopOffset();
  // The grabber lies above the control, hence the - G in the heights. With Right at 197, a button
  // width of 12 and a gap of 2, the close button spans 185 to 197 and the expand button, one step
  // to the left, 171 to 183. DrawDockGrabber paints with its own arithmetic, so a change of layout
  // concerns both.
  const Integer G = T->GetGrabberSize(), Right = C->Left() + C->Width() - T->GetRightOffset();
  return ButtonCode(P, TRect(Right - BtnW, C->Top() + O - G, Right, C->Top() + O + BtnH - G),
                    TPoint(-(BtnW + T->GetButtonSplitter()), 0), C);
}

Integer KxDockVCLook::LeftButtonCode(TKxDockAdvTree* T, const TPoint& P, TKxDockZone* Zone) {
  const TControl* C = Zone->ChildControl;
  const Integer BtnW = T->GetButtonWidth(), BtnH = T->GetButtonHeight(), O = T->GetTopOffset();
  // Here the grabber lies to the left of the control, and the expand button is one step below the
  // close button instead of beside it.
  const Integer Left = C->Left() + T->GetLeftOffset() - T->GetGrabberSize();
  return ButtonCode(P, TRect(Left, C->Top() + O, Left + BtnW, C->Top() + O + BtnH),
                    TPoint(0, BtnH + T->GetButtonSplitter()), C);
}

bool KxDockVCLook::PressExpand(const TKxDockTree* T, TKxDockZone* Zone, Integer HTFlag) {
  auto* A = dynamic_cast<TKxDockAdvZone*>(Zone);
  TKxDockExpandState* S = State(Zone);
  // Nothing is marked unless the press hit an enabled expand button. The true result tells the
  // caller to hold the mouse and repaint.
  if (!A || !S || HTFlag != HT_DOCK_EXPAND || !ExpandEnabled(T, Zone)) return false;
  S->ExpandBtnDown = true;
  A->MouseDown = true;
  return true;
}

bool KxDockVCLook::FollowExpand(TKxDockZone* Held, TKxDockZone* Zone, Integer HTFlag) {
  auto* A = dynamic_cast<TKxDockAdvZone*>(Held);
  TKxDockExpandState* S = State(Held);
  if (!A || !S || !A->MouseDown) return false;
  // The button looks pressed only while the pointer is over it on the zone where the press began;
  // it pops up when the pointer leaves and goes down again on return. True means that the look has
  // changed, so the caller repaints no more than needed.
  const bool On = Zone == Held && HTFlag == HT_DOCK_EXPAND;
  if (On == S->ExpandBtnDown) return false;
  S->ExpandBtnDown = On;
  return true;
}

void KxDockVCLook::ReleaseExpand(TKxDockTree* T, TKxDockZone* Held, TKxDockZone* Zone, Integer HTFlag) {
  TKxDockExpandState* S = State(Held);
  if (!S) return;
  // The pressed state ends wherever the mouse is let go. The layout changes only if that happens
  // on the same, still enabled button, so moving away first cancels the click.
  S->ExpandBtnDown = false;
  if (auto* A = dynamic_cast<TKxDockAdvZone*>(Held)) A->MouseDown = false;
  if (Zone != Held || HTFlag != HT_DOCK_EXPAND || !ExpandEnabled(T, Held)) return;
  TKxDockZone* P = Held->ParentZone;
  // Must be read before the loop, which overwrites the style of this zone as well. A maximised
  // zone sends the whole column back to normal; otherwise the others become minimised and this one
  // maximised.
  const bool Maximised = S->ZoneSizeStyle == zssMaximum;
  for (TKxDockZone* C : VisibleChildren(P))
    if (TKxDockExpandState* V = State(C)) V->ZoneSizeStyle = Maximised ? zssNormal : zssMinimum;
  if (!Maximised) S->ZoneSizeStyle = zssMaximum;
  ResetDockZoneSizeStyle(T, P, S->ZoneSizeStyle, nullptr);
}

TKxDockZone* TKxDockVCTree::GetTopGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) {
  TKxDockZone* Z = TKxDockAdvTree::GetTopGrabbersHTFlag(MousePos, HTFlag, Zone);
  // Asked only after the base class has found the grabber, since the button arithmetic needs a
  // zone that has a control. It replaces the base class's code, as the expand button takes part in
  // the layout.
  if (Z) HTFlag = KxDockVCLook::TopButtonCode(this, MousePos, Zone);
  return Z;
}

TKxDockZone* TKxDockVCTree::GetLeftGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) {
  TKxDockZone* Z = TKxDockAdvTree::GetLeftGrabbersHTFlag(MousePos, HTFlag, Zone);
  if (Z) HTFlag = KxDockVCLook::LeftButtonCode(this, MousePos, Zone);
  return Z;
}

bool TKxDockVCTree::DoLButtonDown(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  const bool R = TKxDockAdvTree::DoLButtonDown(Msg, Zone, HTFlag);
  if (KxDockVCLook::PressExpand(this, Zone, HTFlag)) {
    // The press is remembered in three places: the mouse hold, the zone's flags and
    // FExpandBtnZone. DoLButtonUp and DropHeldButtons both clear the flags and the pointer.
    HoldMouseForButton();
    FExpandBtnZone = VC(Zone);
    InvalidateSite();
  }
  return R;
}

void TKxDockVCTree::DropHeldButtons() {
  TKxDockAdvTree::DropHeldButtons();
  // Ends a press without acting on it: the flags go, but no zone is resized.
  if (auto* Z = FExpandBtnZone) {
    Z->ExpandBtnDown = false;
    Z->MouseDown = false;
  }
  FExpandBtnZone = nullptr;
}

void TKxDockVCTree::DoMouseMove(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  TKxDockAdvTree::DoMouseMove(Msg, Zone, HTFlag);
  // While a splitter is being dragged the button does not react. With no button held the zone is
  // null, which FollowExpand answers with false.
  if (!SizingZone() && KxDockVCLook::FollowExpand(FExpandBtnZone, Zone, HTFlag)) InvalidateSite();
}

void TKxDockVCTree::DoLButtonUp(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  // Both values are taken before the base call, which may end the sizing or drop the held button.
  // A release that ends a splitter drag must not count as a click on the button.
  const bool Sizing = SizingZone() != nullptr;
  TKxDockVCZone* Held = FExpandBtnZone;
  TKxDockAdvTree::DoLButtonUp(Msg, Zone, HTFlag);
  if (Sizing || !Held) return;
  FExpandBtnZone = nullptr;
  KxDockVCLook::ReleaseExpand(this, Held, Zone, HTFlag);
  InvalidateSite();
}

void TKxDockVCTree::SplitterMouseUp() {
  TKxDockZone* Z = SizingZone();
  TKxDockZone* P = Z ? Z->ParentZone : nullptr;
  if (!P) {
    TKxDockAdvTree::SplitterMouseUp();
    return;
  }
  // Limits, splitter and panel size change together, so they are held in one update that TEnd
  // closes on each path out.
  BeginUpdate();
  struct TEnd {
    TKxDockVCTree* T;
    ~TEnd() { T->EndUpdate(); }
  } End{this};
  const TDockOrientation SO = SiteOrientation();
  TKxDockZone* After = Z->AfterClosestVisibleZone();
  const TPoint Pos = SizePos();
  // How far the splitter was dragged, measured at its middle. With a width of 4, a position of 148
  // and an old limit of 120, D is 2 + 148 - 120 = 30.
  const Integer D = GetDockSplitterWidth() / 2 + (P->Orientation == doHorizontal ? Pos.Y : Pos.X) - Z->ZoneLimit;
  if (SO == doNoOrient || P->Orientation != SO || D == 0 || !After) {
    // Dragging a splitter by hand inside a column ends the maximised arrangement; otherwise the
    // next scaling would put the zones back to their fixed lengths.
    if (auto* VP = VC(P)) VP->DoSetChildSizeStyle(zssNormal);
    TKxDockAdvTree::SplitterMouseUp();
    return;
  }
  // The zones after the splitter move with it and the panel takes the
  // difference: on a right or bottom panel, whose far edge stays, the other
  // way round.
  const TAlign A = DockSite()->GetAlign();
  const Integer Shift = (A == alRight || A == alBottom) ? -D : D;
  // Taking D off again shows the base class the splitter where it started, so the sized zone keeps
  // its old limit.
  if (Shift != D) SetSizePos(TPoint(Pos.X - D, Pos.Y - D));
  SetShiftBy(Shift);
  SetShiftScaleOrientation(P->Orientation);
  ForEachAt(After, &TKxDockTree::ShiftZone, tskForward, tspSibling);
  TKxDockAdvTree::SplitterMouseUp();
  // Comes last, when the limits are already in place. With D at 30, a left panel of 200 has moved
  // its later zones by 30 and now grows to 230.
  SetDockSiteSize(GetDockSiteSize() + D);
}

void TKxDockVCTree::CalcSplitterPos() {
  TKxDockZone* Z = SizingZone();
  if (!Z || !Z->ParentZone) return;
  const TDockOrientation O = Z->ParentZone->Orientation;
  const TDockOrientation SO = SiteOrientation();
  // In a column across the site the splitter may be dragged past its direct neighbours, since the
  // other zones can give way down to their minimum. Elsewhere it stays between the two zones it
  // separates.
  const bool InColumn = SO != doNoOrient && O != doNoOrient && SO != O;
  const Integer M = GetMinSize();
  TPoint Pos = SizePos();
  // A reference into Pos, so the clamping below changes the point that is stored at the end.
  Integer& V = O == doHorizontal ? Pos.Y : Pos.X;
  const Integer Start = Z->LimitBegin();
  if (V <= Start + M) {
    // Leaves a minimum for the sized zone and each one before it: with two before it, a minimum of
    // 20 and a splitter of 4, the lowest position is 3 * 20 - 2 = 58.
    if (!InColumn) V = Start + M;
    else if (const Integer Floor = (Z->VisiblePrevSiblingCount() + 1) * M - GetDockSplitterWidth() / 2; V <= Floor)
      V = Floor;
  }
  const Integer Limit = GetSplitterLimit(Z, false);
  if (V >= Limit - M) {
    if (!InColumn) V = Limit - M;
    else if (const Integer Ceiling = SiteLength() - Z->VisibleNextSiblingCount() * M; V >= Ceiling)
      V = Ceiling;
  }
  SetSizePos(Pos);
}

void TKxDockVCTree::DoHintShow(TMessage& Msg) {
  TKxDockAdvTree::DoHintShow(Msg);
  auto* Info = static_cast<THintInfo*>(reinterpret_cast<TCMHintShow&>(Msg).HintInfo);
  // A hint that the base class has refused, or a message without hint data, is left alone.
  if (!Info || Msg.Result != 0) return;
  Integer HT = 0;
  TKxDockZone* Z = InternalHitTest(Info->CursorPos, HT);
  if (!Z || HT != HT_DOCK_EXPAND) return;
  IKxDockClient* Client = KxDockClientOf(Z->ChildControl);
  // A client that has hints switched off gets no expand hint either. One that allows them may
  // still change the text or turn it down through its handler.
  if (Client && !Client->ShowHint()) return;
  Info->HintStr = RsDockVCDockTreeExpandBtnHint;
  bool CanShow = true;
  if (Client) Client->DoFormShowHint(HT, Info->HintStr, CanShow);
  if (!CanShow) Info->HintStr = String();
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
void KxDockVCLook::PaintSiteFrame(TKxDockAdvTree* T) {
  // The etched frame of the site and the dark line along its inner edge.
  TCanvas* C = T->Canvas();
  TWinControl* Site = T->DockSite();
  const TAlign A = Site->GetAlign();
  if (A == alTop || A == alBottom || A == alLeft || A == alRight) {
    TRect R = Site->GetClientRect();
    // Pushes the frame's short sides out of the client area, and the next two lines do the same
    // with the edge turned away from the site's inner area, so that those lines are clipped.
    InflateRect(R, T->GetBorderWidth(), 0);
    if (A == alTop) R.Bottom += T->GetBorderWidth();
    if (A == alBottom) R.Top -= T->GetBorderWidth();
    KxDockFrame3D(C, R, clBtnShadow, clBtnHighlight);
    // The second frame, one pixel further in and with the colours swapped, makes the etched
    // groove.
    InflateRect(R, -1, -1);
    KxDockFrame3D(C, R, clBtnHighlight, clBtnShadow);
    C->Pen()->SetColor(clBlack);
    if (A == alRight) {
      C->MoveTo(0, 0);
      C->LineTo(0, Site->Height());
    } else if (A == alBottom) {
      C->MoveTo(0, 0);
      C->LineTo(Site->Width(), 0);
    }
  }
}

void KxDockVCLook::DrawSplitterRect(TKxDockAdvTree* T, const TRect& R) {
  TRect B = R;
  InflateRect(B, 1, 1);
  DrawButtonFrame(T->Canvas(), B, false);
}

void KxDockVCLook::GetCaptionRect(TKxDockTree* T, TRect& R) {
  switch (T->GetDockGrabbersPosition()) {
    case gpTop: R.Bottom = R.Top + T->GetGrabberSize() + 2; break;
    case gpLeft: R.Right = R.Left + T->GetGrabberSize() + 2; break;
    default: break;
  }
}

void KxDockVCLook::DrawDockGrabber(TKxDockAdvTree* T, TControl* Control, const TRect& R, bool Themed) {
  TCanvas* C = T->Canvas();
  C->Brush()->SetStyle(bsSolid);
  // The whole strip is painted in the site's colour first, so a button that is not drawn or a bar
  // that does not fit leaves plain background and no remains of an earlier paint.
  C->Brush()->SetColor(T->DockSite()->GetColor());
  C->FillRect(R);
  const Integer O = T->GetTopOffset(), L = T->GetLeftOffset(), BW = T->GetBorderWidth();
  const Integer BtnW = T->GetButtonWidth(), BtnH = T->GetButtonHeight(), S = T->GetButtonSplitter();
  TKxDockZone* Zone = T->FindControlZone(Control);
  TKxDockExpandState* State = KxDockVCLook::State(Zone);
  auto* AdvZone = dynamic_cast<TKxDockAdvZone*>(Zone);
  auto Bar = [&](Integer X1, Integer Y1, Integer X2, Integer Y2) {
    // In a zone too small for its buttons the bar's ends cross over; it is then left out.
    if (X1 < X2 && Y1 < Y2) KxDockRaisedBar(C, X1, Y1, X2, Y2);
  };
  auto Face = [&](const TRect& B, bool Pushed) {
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(B);
    DrawButtonFrame(C, B, Pushed);
  };
  // With themes on, the buttons are the theme's small close button and
  // scroll-bar arrows.
  TThemeServices* Themes = ThemeServices();
  auto CloseButton = [&](Integer X, Integer Y) {
    // The place stays empty and the expand button does not move up, which matches ButtonCode: a
    // click there counts as the caption.
    if (IKxDockClient* Cl = KxDockClientOf(Control); Cl && !Cl->EnableCloseButton()) return;
    const bool Pushed = AdvZone && AdvZone->CloseBtnDown;
    const TRect B(X, Y, X + BtnW, Y + BtnH);
    if (Themed) {
      Themes->DrawElement(C->GetHandle(),
                          Themes->GetElementDetails(Pushed ? twSmallCloseButtonPushed : twSmallCloseButtonNormal), B);
      return;
    }
    Face(B, Pushed);
    const Integer D = Pushed ? 1 : 0, M = 3;
    C->Pen()->SetColor(clBtnText);
    // Each stroke is drawn twice, one pixel apart, to make it two pixels thick. In a button of 12
    // by 12 at the origin the first runs from (3, 3) to (9, 9). LineTo leaves out its end point,
    // which is why the other diagonal starts at Right - M - 1 and aims one pixel past its corner.
    for (Integer K = 0; K < 2; ++K) {
      C->MoveTo(B.Left + M + K + D, B.Top + M + D);
      C->LineTo(B.Right - M + K + D, B.Bottom - M + D);
      C->MoveTo(B.Right - M - 1 + K + D, B.Top + M + D);
      C->LineTo(B.Left + M - 1 + K + D, B.Bottom - M + D);
    }
  };
  auto ExpandButton = [&](Integer X, Integer Y) {
    const bool Enabled = ExpandEnabled(T, Zone);
    const bool Pushed = State && State->ExpandBtnDown;
    const TRect B(X, Y, X + BtnW, Y + BtnH);
    // The bool picks the row and the orientation the column. A site without orientation gives
    // arNone, and then the unthemed button stays blank.
    const TArrow Arrow = ExpandArrow[State && State->ZoneSizeStyle == zssMaximum][SiteOrientation(T)];
    if (Themed) {
      // The theme has no greyed arrow: a button that is off is drawn raised.
      static const TThemedScrollBar Normal[] = {tsScrollBarDontCare, tsArrowBtnUpNormal, tsArrowBtnDownNormal,
                                                tsArrowBtnLeftNormal, tsArrowBtnRightNormal};
      static const TThemedScrollBar Held[] = {tsScrollBarDontCare, tsArrowBtnUpPushed, tsArrowBtnDownPushed,
                                              tsArrowBtnLeftPushed, tsArrowBtnRightPushed};
      Themes->DrawElement(C->GetHandle(), Themes->GetElementDetails(Pushed && Enabled ? Held[Arrow] : Normal[Arrow]),
                          B);
      return;
    }
    Face(B, Pushed);
    if (Arrow == arNone) return;
    // A small filled triangle in the middle, grey when the button is off.
    const Integer D = Pushed ? 1 : 0, CX = (B.Left + B.Right) / 2 + D, CY = (B.Top + B.Bottom) / 2 + D;
    C->Pen()->SetColor(Enabled ? clBtnText : clBtnShadow);
    // Three lines of 1, 3 and 5 pixels build the triangle, starting at its tip. The + 1 makes up
    // for the end point that LineTo leaves out.
    for (Integer K = 0; K < 3; ++K) {
      switch (Arrow) {
        case arUp: C->MoveTo(CX - K, CY - 1 + K); C->LineTo(CX + K + 1, CY - 1 + K); break;
        case arDown: C->MoveTo(CX - K, CY + 1 - K); C->LineTo(CX + K + 1, CY + 1 - K); break;
        case arLeft: C->MoveTo(CX - 1 + K, CY - K); C->LineTo(CX - 1 + K, CY + K + 1); break;
        case arRight: C->MoveTo(CX + 1 - K, CY - K); C->LineTo(CX + 1 - K, CY + K + 1); break;
        default: break;
      }
    }
  };
  switch (T->GetDockGrabbersPosition()) {
    case gpTop:
      // The expand button goes to the left of the close button, the order that TopButtonCode tests
      // for. The two bars fill what is left of the strip, 4 pixels apart.
      ExpandButton(R.Right - L - 2 * BtnW - S - BW, R.Top + BW + O);
      CloseButton(R.Right - L - BtnW - BW, R.Top + BW + O);
      for (Integer K = 0; K < 2; ++K)
        Bar(R.Left + BW, R.Top + BW + O + 3 + 4 * K, R.Right - 2 * BtnW - T->GetRightOffset() - S - L - BW - 3,
            R.Top + BW + O + 5 + 4 * K);
      break;
    case gpLeft:
      // In an upright strip the close button is on top and the expand button below it, as
      // LeftButtonCode expects; the bars start under both.
      CloseButton(R.Left + BW + L, R.Top + BW + O);
      ExpandButton(R.Left + BW + L, R.Top + BW + O + BtnH + S);
      for (Integer K = 0; K < 2; ++K)
        Bar(R.Left + BW + L + 3 + 4 * K, R.Top + BW + 2 * BtnH + O + S + T->GetBottomOffset() + 3,
            R.Left + BW + L + 5 + 4 * K, R.Bottom - BW - 2);
      break;
    default: break;
  }
}

void KxDockVCLook::PaintSplitter(TKxDockSplitter* Splitter) {
  TRect R = Splitter->GetClientRect();
  // The rectangle is made larger than the client area so that unwanted edges of the frame are
  // clipped. On a top splitter the left, right and bottom edges fall outside and only the light
  // upper line shows.
  R.Right += 2;
  switch (Splitter->GetAlign()) {
    case alTop:
      R.Bottom += 2;
      InflateRect(R, 2, 0);
      break;
    case alBottom:
      R.Top -= 2;
      InflateRect(R, 2, 1);
      break;
    case alLeft: InflateRect(R, 0, 2); break;
    case alRight:
      OffsetRect(R, -1, 0);
      InflateRect(R, 0, 2);
      break;
    default: break;
  }
  TCanvas* C = Splitter->Canvas();
  C->Brush()->SetColor(Splitter->GetColor());
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(R);
  // A raised push button.
  KxDockFrame3D(C, R, clBtnHighlight, clBtnShadow);
}

void TKxDockVCTree::PaintDockSite() {
  // The frame goes first, so the zones and grabbers that the base class paints lie over it.
  KxDockVCLook::PaintSiteFrame(this);
  TKxDockAdvTree::PaintDockSite();
}

void TKxDockVCTree::DrawSplitterRect(const TRect& R) {
  TKxDockAdvTree::DrawSplitterRect(R);
  KxDockVCLook::DrawSplitterRect(this, R);
}

void TKxDockVCTree::GetCaptionRect(TRect& R) { KxDockVCLook::GetCaptionRect(this, R); }

void TKxDockVCTree::DrawDockGrabber(TControl* Control, const TRect& R) {
  TThemeServices* Themes = ThemeServices();
  // The theme state is asked for at each paint, so a switch of themes shows at the next repaint.
  KxDockVCLook::DrawDockGrabber(this, Control, R, Themes->ThemesAvailable() && Themes->ThemesEnabled());
}

// ---------------------------------------------------------------------------
// Stream: the size style before every zone record
// ---------------------------------------------------------------------------
void TKxDockVCTree::CustomSaveZone(TStream* Stream, TKxDockZone* Zone) {
  // The byte is written for each zone, zssNormal for those of another class, because the reader
  // expects one before every record.
  const Byte B = Byte(VC(Zone) ? VC(Zone)->ZoneSizeStyle : zssNormal);
  Stream->WriteBuffer(&B, 1);
  TKxDockAdvTree::CustomSaveZone(Stream, Zone);
}

void TKxDockVCTree::CustomLoadZone(TKxDockZone* Zone, Byte Custom) {
  // The byte is cast as it comes, so the numeric values of TKxDockZoneSizeStyle are part of the
  // saved format and must not be reordered.
  if (auto* V = VC(Zone)) V->ZoneSizeStyle = TKxDockZoneSizeStyle(Custom);
}

}  // namespace kx
