// Scrolling controls: TControlScrollBar, TScrollingWinControl, TScrollBox.
#include <algorithm>

#include "SysUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace vcl {

// Scrolls a windowed control by shifting its children against the position held in one scroll bar
// object per axis. A bar's range is set by the program or measured from the children by
// CalcAutoRange, and UpdateScrollBars then decides which bars the window needs. Scroll messages go
// to the matching bar, whose SetPosition moves the children and the thumb. Showing a bar shrinks
// the client area and can cause a new alignment, so FCalculatingRange and FUpdatingScrollBars keep
// these routes from re-entering themselves. While the control is loading, values are stored but
// the window's bars are left alone.
VCL_ENUM(TScrollBarKind, sbHorizontal, sbVertical)

// ---------------------------------------------------------------------------
// TControlScrollBar
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TControlScrollBar, TPersistent, nullptr, {
  Published<TControlScrollBar>(Rec)
      .Prop("Increment", &TControlScrollBar::GetIncrement, &TControlScrollBar::SetIncrement).Default(8)
      .Prop("Margin", &TControlScrollBar::GetMargin, &TControlScrollBar::SetMargin).Default(0)
      .Prop("Range", &TControlScrollBar::GetRange, &TControlScrollBar::SetRange).Default(0)
          .Stored(&TControlScrollBar::IsRangeStored)
      .Prop("Position", &TControlScrollBar::GetPosition, &TControlScrollBar::SetPosition).Default(0)
      .Prop("Tracking", &TControlScrollBar::GetTracking, &TControlScrollBar::SetTracking).Default(false)
      .Prop("Visible", &TControlScrollBar::GetVisible, &TControlScrollBar::SetVisible).Default(true);
})

TControlScrollBar::TControlScrollBar(TScrollingWinControl* AControl, TScrollBarKind AKind)
    : FControl(AControl), FKind(AKind) {}

TPersistent* TControlScrollBar::GetOwner() const { return FControl; }

void TControlScrollBar::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TControlScrollBar*>(Source);
  // A null source or one of another class ends up here, because the cast yields null for both.
  if (!S) return TPersistent::Assign(Source);
  FIncrement = S->FIncrement;
  FMargin = S->FMargin;
  FTracking = S->FTracking;
  FVisible = S->FVisible;
  // DoSetRange is used because SetRange would switch AutoScroll off on the receiving control. The
  // range goes in before the position, since SetPosition clamps to a limit derived from it.
  DoSetRange(S->FRange);
  SetPosition(S->FPosition);
}

Integer TControlScrollBar::ControlSize() const {
  TRect C = FControl->GetClientRect();
  return FKind == sbHorizontal ? C.Width() : C.Height();
}

// The furthest position that still fills the view: a range of 500 in a client width of 200 gives
// 300. A range smaller than the view gives 0, so there is nothing to scroll.
Integer TControlScrollBar::MaxPosition() const { return std::max(0, FRange - ControlSize()); }

// Reports whether the window really has the bar, read from its style bits; FVisible merely permits
// one. Without a window the answer is false.
bool TControlScrollBar::IsScrollBarVisible() const {
  if (!FVisible || !FControl->HandleAllocated()) return false;
  const LONG_PTR S = GetWindowLong(FControl->WindowHandle(), GWL_STYLE);
  return (S & (FKind == sbHorizontal ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

void TControlScrollBar::SetIncrement(TScrollBarInc V) {
  // Zero would make the line buttons do nothing and a negative step would reverse them.
  if (V < 1 || V > 32767) throw EInvalidOperation(Format("Scroll increment %d is out of range (1 to 32767)", {V}));
  FIncrement = V;
}

void TControlScrollBar::SetMargin(Integer V) {
  if (V == FMargin) return;
  FMargin = std::max(0, V);
  // The margin is part of the measured range, so it has to be measured again. Without AutoScroll
  // this call just refreshes the bars.
  FControl->CalcAutoRange();
}

void TControlScrollBar::SetPosition(Integer V) {
  if (FControl->ComponentState().Contains(csLoading)) {
    // The range may not have been read yet, so clamping to MaxPosition here could cut a valid
    // stored position down to 0.
    FPosition = std::max(0, V);
    return;
  }
  V = std::clamp(V, 0, MaxPosition());
  if (V == FPosition) return;
  // Children move against the view: going from position 0 to 30 gives a Delta of -30, which shifts
  // them left or up.
  const Integer Delta = FPosition - V;
  // Stored before ScrollBy, so that code run by the move, such as AdjustClientRect, works with the
  // new offset.
  FPosition = V;
  if (FKind == sbHorizontal)
    FControl->ScrollBy(Delta, 0);
  else
    FControl->ScrollBy(0, Delta);
  // During UpdateScrollBars the thumb is left to its Apply step, which sends the position together
  // with range and page.
  if (FControl->HandleAllocated() && !FControl->FUpdatingScrollBars)
    SetScrollPos(FControl->WindowHandle(), FKind == sbHorizontal ? SB_HORZ : SB_VERT, FPosition, true);
}

void TControlScrollBar::SetRange(Integer V) {
  // A range set by hand is the control's to keep. One read from a stream
  // leaves AutoScroll as the stream has it: earlier form files stored the
  // ranges AutoScroll computed, and a control without AutoScroll has it
  // written off.
  if (!FControl->ComponentState().Contains(csLoading)) FControl->FAutoScroll = false;
  DoSetRange(V);
  FControl->UpdateScrollBars();
}

// A range that AutoScroll computes is not the form's to keep: reading it
// back would switch AutoScroll off.
bool TControlScrollBar::IsRangeStored() const { return !FControl->FAutoScroll; }

// Changes the number alone: AutoScroll and the window stay as they are, so the caller must follow
// with UpdateScrollBars when the bars should show it.
void TControlScrollBar::DoSetRange(Integer V) { FRange = std::max(0, V); }

void TControlScrollBar::SetVisible(bool V) {
  if (V == FVisible) return;
  FVisible = V;
  FControl->UpdateScrollBars();
}

// Pos matters for the thumb codes alone; the other moves start from the current position.
// SetPosition clamps the result: a line up from position 5 with increment 8 asks for -3 and lands
// on 0.
void TControlScrollBar::ScrollMessage(Integer Code, Integer Pos) {
  switch (Code) {
    case SB_LINEUP: SetPosition(FPosition - FIncrement); break;
    case SB_LINEDOWN: SetPosition(FPosition + FIncrement); break;
    // A page is one client extent, but at least 1, so the view still moves when the client area is
    // empty.
    case SB_PAGEUP: SetPosition(FPosition - std::max(1, ControlSize())); break;
    case SB_PAGEDOWN: SetPosition(FPosition + std::max(1, ControlSize())); break;
    case SB_THUMBPOSITION: SetPosition(Pos); break;
    case SB_THUMBTRACK:
      // Without tracking the view stays put during the drag and moves on SB_THUMBPOSITION.
      if (FTracking) SetPosition(Pos);
      break;
    case SB_TOP: SetPosition(0); break;
    case SB_BOTTOM: SetPosition(MaxPosition()); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// TScrollingWinControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TScrollingWinControl, TWinControl, nullptr, (void)0)

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner) {
  // The control owns its bars, and they hold a plain pointer back to it, which is valid for as
  // long as they exist.
  FHorzScrollBar = std::make_unique<TControlScrollBar>(this, sbHorizontal);
  FVertScrollBar = std::make_unique<TControlScrollBar>(this, sbVertical);
}

TScrollingWinControl::~TScrollingWinControl() = default;

// Switching on measures the children. Switching off clears both ranges, and UpdateScrollBars then
// removes the bars and brings a scrolled view back to 0.
void TScrollingWinControl::SetAutoScroll(bool V) {
  if (V == FAutoScroll) return;
  FAutoScroll = V;
  if (V) {
    CalcAutoRange();
  } else if (!ComponentState().Contains(csLoading)) {
    // (A stream may hold the ranges before AutoScroll: they are kept.)
    FHorzScrollBar->DoSetRange(0);
    FVertScrollBar->DoSetRange(0);
    UpdateScrollBars();
  }
}

// Calls nest: with AutoScroll on, CalcAutoRange leaves the ranges alone until as many
// EnableAutoRange calls have followed.
void TScrollingWinControl::DisableAutoRange() { ++FAutoRangeCount; }

void TScrollingWinControl::EnableAutoRange() {
  // A surplus call is ignored, which keeps the count from going negative.
  if (FAutoRangeCount == 0) return;
  if (--FAutoRangeCount == 0) CalcAutoRange();
}

void TScrollingWinControl::CreateWnd() {
  TWinControl::CreateWnd();
  // Ranges set before the window existed could not reach it, because UpdateScrollBars returns
  // without a handle. They are applied now.
  if (FAutoScroll)
    CalcAutoRange();
  else
    UpdateScrollBars();
}

void TScrollingWinControl::AdjustClientRect(TRect& Rect) {
  TWinControl::AdjustClientRect(Rect);
  // Aligned children lie out on the whole scrolled area.
  const Integer W = std::max(Rect.Width(), FHorzScrollBar->FRange);
  const Integer H = std::max(Rect.Height(), FVertScrollBar->FRange);
  // With a range of 600, a view 200 wide and position 50, a Rect starting at 0 becomes one from
  // -50 with width 600.
  Rect = Bounds(Rect.Left - FHorzScrollBar->FPosition, Rect.Top - FVertScrollBar->FPosition, W, H);
}

void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  // Showing or hiding a scroll bar changes the client area: align again.
  TRect Area = Rect;
  // An aligned control's OnResize may free this control (closing its form).
  TComponentWatch Watch(this);
  // The limit on passes ends a layout in which bars keep appearing and vanishing in turn.
  for (Integer Pass = 0; Pass < 3; ++Pass) {
    TRect R = Area;
    TWinControl::AlignControls(AControl, R);
    if (Watch.Gone()) return;
    CalcAutoRange();
    const TRect Now = GetClientRect();
    // Done once the client area has settled. A call from inside a running range calculation or bar
    // update also stops, and leaves the rest to that outer call.
    if (Now == Area || FCalculatingRange || FUpdatingScrollBars) break;
    Area = Now;
  }
}

// Measures how far the children reach and stores the result as both ranges. Children that stick to
// the right or bottom are summed apart, because their place follows the view and would otherwise
// feed the range back into itself.
void TScrollingWinControl::CalcAutoRange() {
  if (!FAutoScroll) return UpdateScrollBars();
  if (FAutoRangeCount > 0 || FCalculatingRange || ComponentState().Contains(csLoading)) return;
  FCalculatingRange = true;
  // The destructor clears the flag on exceptions too; a flag left set would block later
  // measurements.
  struct TGuard {
    bool& F;
    ~TGuard() { F = false; }
  } Guard{FCalculatingRange};
  // Left and Top are relative to the scrolled view, so the position is added to get the place in
  // the content. At position 50, a child with Left -10 and Width 100 ends at 50 - 10 + 100 = 140.
  const Integer HPos = FHorzScrollBar->FPosition, VPos = FVertScrollBar->FPosition;
  Integer HRange = 0, VRange = 0, HAligned = 0, VAligned = 0;
  const bool Designing = ComponentState().Contains(csDesigning);
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    // Hidden children do not count, except in design state.
    if (!C->GetVisible() && !Designing) continue;
    const TAnchors A = C->GetAnchors();
    switch (C->GetAlign()) {
      case alNone:
      case alCustom:
        // Controls that follow the right or bottom edge do not widen it.
        if (!A.Contains(akRight)) HRange = std::max(HRange, HPos + C->Left() + C->Width());
        if (!A.Contains(akBottom)) VRange = std::max(VRange, VPos + C->Top() + C->Height());
        break;
      case alLeft: HRange = std::max(HRange, HPos + C->Left() + C->Width()); break;
      case alTop: VRange = std::max(VRange, VPos + C->Top() + C->Height()); break;
      case alRight: HAligned += C->Width(); break;
      case alBottom: VAligned += C->Height(); break;
      default: break;
    }
  }
  // The margin follows measured content and is not added to an empty range. A reach of 140, margin
  // 10 and a right-aligned child of 30 give 180.
  if (HRange > 0) HRange += FHorzScrollBar->FMargin;
  if (VRange > 0) VRange += FVertScrollBar->FMargin;
  FHorzScrollBar->DoSetRange(HRange + HAligned);
  FVertScrollBar->DoSetRange(VRange + VAligned);
  UpdateScrollBars();
}

void TScrollingWinControl::UpdateScrollBars() {
  if (!HandleAllocated() || FUpdatingScrollBars || ComponentState().Contains(csLoading)) return;
  FUpdatingScrollBars = true;
  struct TGuard {
    bool& F;
    ~TGuard() { F = false; }
  } Guard{FUpdatingScrollBars};
  const HWND H = WindowHandle();
  const LONG_PTR Style = GetWindowLong(H, GWL_STYLE);
  const Integer VW = GetSystemMetrics(SM_CXVSCROLL), HH = GetSystemMetrics(SM_CYHSCROLL);
  TRect C;
  ::vcl::GetClientRect(H, C);
  // The client area the control would have with no bars.
  const Integer W0 = C.Width() + ((Style & WS_VSCROLL) ? VW : 0);
  const Integer H0 = C.Height() + ((Style & WS_HSCROLL) ? HH : 0);
  TControlScrollBar& HB = *FHorzScrollBar;
  TControlScrollBar& VB = *FVertScrollBar;
  // Each direction is first tested as if the other had no bar. With a view of 200 by 100, bars 17
  // thick and ranges 190 and 300, only the vertical bar is needed at first; it leaves 183, less
  // than 190, so the horizontal one follows.
  bool NeedH = HB.FVisible && HB.FRange > W0;
  bool NeedV = VB.FVisible && VB.FRange > H0;
  // One bar takes room from the other's direction.
  if (NeedV && !NeedH) NeedH = HB.FVisible && HB.FRange > W0 - VW;
  if (NeedH && !NeedV) NeedV = VB.FVisible && VB.FRange > H0 - HH;
  const Integer CW = std::max(0, W0 - (NeedV ? VW : 0)), CH = std::max(0, H0 - (NeedH ? HH : 0));
  auto Apply = [&](TControlScrollBar& B, bool Need, Integer Size, Integer Bar) {
    // A view scrolled past what is left to show comes back.
    Integer Max = Need ? std::max(0, B.FRange - Size) : 0;
    if (B.FPosition > Max) {
      const Integer Delta = B.FPosition - Max;
      // Written directly, since SetPosition would clamp against the present client area and not
      // against the Size worked out here.
      B.FPosition = Max;
      if (B.FKind == sbHorizontal)
        ScrollBy(Delta, 0);
      else
        ScrollBy(0, Delta);
    }
    TScrollInfo SI;
    SI.fMask = SIF_ALL;
    SI.nMin = 0;
    // The maximum is inclusive, hence the minus one. An empty range from 0 to 0 makes the window
    // take the bar away.
    SI.nMax = Need ? B.FRange - 1 : 0;
    SI.nPage = Need ? UINT(Size) : 0;
    SI.nPos = B.FPosition;
    SetScrollInfo(H, Bar, SI, true);
  };
  Apply(HB, NeedH, CW, SB_HORZ);
  Apply(VB, NeedV, CH, SB_VERT);
}

void TScrollingWinControl::ScrollInView(TControl* AControl) {
  if (!AControl || AControl == static_cast<TControl*>(this) || !ContainsControl(AControl)) return;
  TRect R = AControl->BoundsRect();
  // The bounds are relative to the control's own parent. For a control nested deeper they are
  // converted through screen coordinates to this client area.
  if (AControl->Parent() != this) {
    TPoint O = AControl->Parent()->ClientToScreen(R.TopLeft()) - ClientToScreen(TPoint(0, 0));
    R = Bounds(O.X, O.Y, R.Width(), R.Height());
  }
  TRect C = GetClientRect();
  // Moves by the least amount that shows the span. In a view of 200, a span from 250 to 290 moves
  // by 90; one starting at -20 moves back by 20. A span larger than the view is aligned at its
  // start instead.
  auto Bring = [](TControlScrollBar& B, Integer Lo, Integer Hi, Integer Size) {
    if (Lo < 0)
      B.SetPosition(B.GetPosition() + Lo);
    else if (Hi > Size)
      B.SetPosition(B.GetPosition() + (Hi - Lo > Size ? Lo : Hi - Size));
  };
  Bring(*FHorzScrollBar, R.Left, R.Right, C.Width());
  Bring(*FVertScrollBar, R.Top, R.Bottom, C.Height());
}

void TScrollingWinControl::AutoScrollInView(TControl* AControl) {
  if (FAutoScroll && AControl && !ComponentState().Contains(csLoading)) ScrollInView(AControl);
}

void TScrollingWinControl::WMHScroll(TMessage& M) {
  // A handle in LParam names a separate scroll bar control, whose messages take the normal route.
  // The window's own bars send none.
  if (M.LParam && HWND(M.LParam) != WindowHandle()) return inherited::Dispatch(M);
  FHorzScrollBar->ScrollMessage(Integer(M.WParamLo()), SmallInt(M.WParamHi()));
}

void TScrollingWinControl::WMVScroll(TMessage& M) {
  if (M.LParam && HWND(M.LParam) != WindowHandle()) return inherited::Dispatch(M);
  FVertScrollBar->ScrollMessage(Integer(M.WParamLo()), SmallInt(M.WParamHi()));
}

// ---------------------------------------------------------------------------
// TScrollBox
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TScrollBox, TScrollingWinControl, &DefaultFactory<TScrollBox>, {
  Published<TScrollBox>(Rec)
      .Prop("AutoScroll", &TScrollBox::GetAutoScroll, &TScrollBox::SetAutoScroll).Default(true)
      .Prop("BorderStyle", &TScrollBox::GetBorderStyle, &TScrollBox::SetBorderStyle).Default(bsSingle)
      .Prop("DockSite", &TScrollBox::GetDockSite, &TScrollBox::SetDockSite).Default(false)
      .Prop("HorzScrollBar", &TScrollBox::HorzScrollBar, &TScrollBox::SetHorzScrollBar)
      .Prop("TabStop", &TScrollBox::GetTabStop, &TScrollBox::SetTabStop).Default(false)
      .Prop("VertScrollBar", &TScrollBox::VertScrollBar, &TScrollBox::SetVertScrollBar)
      .Prop("OnDockDrop", &TScrollBox::OnDockDrop)
      .Prop("OnDockOver", &TScrollBox::OnDockOver)
      .Prop("OnEndDock", &TScrollBox::OnEndDock)
      .Prop("OnGetSiteInfo", &TScrollBox::OnGetSiteInfo)
      .Prop("OnStartDock", &TScrollBox::OnStartDock)
      .Prop("OnUnDock", &TScrollBox::OnUnDock);
})

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FWidth = 185;
  FHeight = 41;
}

void TScrollBox::SetBorderStyle(TFormBorderStyle V) {
  // The type is shared with forms, whose sizing, dialog and tool window borders are refused here
  // before anything changes.
  if (V != bsNone && V != bsSingle) throw EInvalidOperation("A scroll box's border style is bsNone or bsSingle");
  if (V == FBorderStyle) return;
  FBorderStyle = V;
  // The border is part of the window styles chosen in CreateParams, so the window has to be built
  // again.
  RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& P) {
  TScrollingWinControl::CreateParams(P);
  if (FBorderStyle != bsSingle) return;
  if (GetCtl3D())
    P.ExStyle |= WS_EX_CLIENTEDGE;
  else
    P.Style |= WS_BORDER;
}

}  // namespace vcl
