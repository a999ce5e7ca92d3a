/*
 * Adjusts a form's position while the user drags it, so that it snaps to the edges of the work
 * area or the main form and takes touching forms along. A window procedure hook catches WM_MOVING,
 * and MoveTo passes the proposed rectangle through the enabled steps, which change it in place.
 * Each snap calls Touch for an edge, and Free then tells whether that edge still holds the form or
 * may let it go. The rectangle is only ever shifted, so the form keeps its size.
 */
#include "KxFormMagnet.h"

#include <algorithm>
#include <cstdlib>

#include "KxWndProcHook.h"
#include "win/Desktop.h"

namespace kx {

namespace {

// How long, in milliseconds, an edge keeps hold of the form after a touch.
constexpr UInt64 EdgeHoldMs = 250;

// The edge of R moved to a position, R keeping its size.
void SetLeft(TRect& R, Integer X) { OffsetRect(R, X - R.Left, 0); }
void SetRight(TRect& R, Integer X) { OffsetRect(R, X - R.Right, 0); }
void SetTop(TRect& R, Integer Y) { OffsetRect(R, 0, Y - R.Top); }
void SetBottom(TRect& R, Integer Y) { OffsetRect(R, 0, Y - R.Bottom); }

bool Between(Integer Low, Integer V, Integer High) { return Low < V && V < High; }

// Base moved by Delta (an Area may be any Cardinal): the result stays a
// coordinate with room for the form's size, never a wrapped value.
Integer Past(Integer Base, Int64 Delta) {
  // About half the Integer range. An area of 4000000000 added to 0 gives 1073741823, and adding a
  // form's width to that still fits.
  constexpr Int64 Limit = 0x3FFFFFFF;
  return Integer(std::clamp<Int64>(Int64(Base) + Delta, -Limit, Limit));
}

}  // namespace

TKxFormMagnet::TKxFormMagnet(TComponent* AOwner) : TKxComponent(AOwner) {
  FClock = [] { return GetTickCount64(); };
  auto* C = dynamic_cast<TControl*>(AOwner);
  FForm = C ? GetParentForm(C) : nullptr;
  // Nothing is hooked at design time, so forms being designed move freely. FHooked tells the
  // destructor whether there is a hook to remove.
  if (FForm && !ComponentState().Contains(csDesigning)) {
    RegisterWndProcHook(FForm, this, [this](TMessage& M) { return NewWndProc(M); }, hoBeforeMsg);
    FHooked = true;
  }
}

TKxFormMagnet::~TKxFormMagnet() {
  if (FHooked) UnRegisterWndProcHook(FForm, this, hoBeforeMsg);
}

void TKxFormMagnet::SetClock(TClock Clock) {
  // An empty function brings the system clock back, so FClock can be called without a test.
  FClock = Clock ? std::move(Clock) : TClock([] { return GetTickCount64(); });
}

bool TKxFormMagnet::Free(TEdge E) const {
  if (!FTouched[E]) return true;
  const UInt64 Now = FClock(), T = FTimes[E];
  // The difference is taken whichever value is larger. The times are unsigned, so a clock that was
  // replaced or set back would otherwise give a huge number. At exactly 250 ms the edge still
  // holds.
  return (Now > T ? Now - T : T - Now) > EdgeHoldMs;
}

bool TKxFormMagnet::NewWndProc(TMessage& Msg) {
  if (!FActive || Msg.Msg != WM_MOVING || !Msg.LParam || !FForm) return false;
  // For WM_MOVING, LParam points to the rectangle Windows is about to use, so writing to it moves
  // the form. Returning false lets the message go on to its normal handling.
  TRect& Proposed = *reinterpret_cast<TRect*>(Msg.LParam);
  const TRect Current = FForm->BoundsRect();
  TRect New = Proposed;
  MoveTo(Current, New);
  Proposed = New;
  return false;
}

void TKxFormMagnet::MoveTo(const TRect& Old, TRect& New) {
  // Runs before GlueForms so that the touching forms are moved by the snapped distance and not by
  // the raw one.
  if (FScreenMagnet) MagnetScreen(Old, New, MonitorWorkAreaFromRect(Old));
  if (FFormGlue) GlueForms(New);
  if (FMainFormMagnet && Application && Application->MainForm() &&
      static_cast<TCustomForm*>(Application->MainForm()) != FForm)
    MagnetToMain(Old, New, Application->MainForm()->BoundsRect());
}

void TKxFormMagnet::MagnetScreen(const TRect& Old, TRect& New, const TRect& S) {
  // Held as a signed 64-bit value, since comparing a negative distance with an unsigned area would
  // turn it into a large positive number.
  const Int64 A = FArea;
  // d in [Low..A]: at least Low, at most A and never above 255.
  auto In = [A](Integer D, Integer Low) { return D >= Low && D <= A && D <= 255; };
  // Used while an edge holds. Unlike In it excludes the area itself and has no limit of 255: with
  // an area of 15 it accepts -14 to 14.
  auto Near = [A](Integer D) { return Int64(std::abs(D)) < A; };

  // Comparing with the old position gives the direction of the drag. With an unchanged Left, as in
  // a purely vertical drag, the horizontal rules are skipped.
  if (New.Left < Old.Left) {
    const Integer DL = New.Left - S.Left, DR = S.Right - New.Right;
    // Once the edge is free, the form either snaps to it or jumps clear of it. With an area of 15
    // and S.Left = 0, a Left of 12 becomes 0. Dragged on to -3 after the hold time, it becomes
    // -15, out of reach of the edge. During the hold time -3 would go back to 0.
    if (Free(eLeft)) {
      if (In(DL, 2) || std::abs(DL) == 1) SetLeft(New, S.Left), Touch(eLeft);
      else if (In(std::abs(DL), 2)) SetLeft(New, Past(S.Left, -A)), Touch(eLeft);
      else if (In(DR, 2)) SetRight(New, Past(S.Right, -A)), Touch(eRight);
      else if (In(std::abs(DR), 1)) SetRight(New, S.Right), Touch(eRight);
    } else if (Near(DL)) {
      SetLeft(New, S.Left), Touch(eLeft);
    } else if (Near(DR)) {
      SetRight(New, S.Right), Touch(eRight);
    }
  } else if (New.Left > Old.Left) {
    // DL has the opposite sign here from the leftward case: it is positive while the form sticks
    // out past the left edge, so moving right brings it to S.Left.
    const Integer DR = S.Right - New.Right, DL = S.Left - New.Left;
    if (Free(eRight)) {
      if (In(DR, 2) || std::abs(DR) == 1) SetRight(New, S.Right), Touch(eRight);
      else if (In(std::abs(DR), 2)) SetRight(New, Past(S.Right, A)), Touch(eRight);
      else if (In(DL, 2)) SetLeft(New, S.Left), Touch(eLeft);
      else if (In(std::abs(DL), 1)) SetLeft(New, Past(S.Left, A)), Touch(eLeft);
    } else if (Near(DR)) {
      SetRight(New, S.Right), Touch(eRight);
    } else if (Near(DL)) {
      SetLeft(New, S.Left), Touch(eLeft);
    }
  }

  if (New.Top < Old.Top) {
    const Integer DT = New.Top - S.Top, DB = S.Bottom - New.Bottom;
    if (Free(eTop)) {
      if (In(DT, 2) || std::abs(DT) == 1) SetTop(New, S.Top), Touch(eTop);
      else if (In(std::abs(DT), 2)) SetTop(New, Past(S.Top, -A)), Touch(eTop);
      else if (In(DB, 2)) SetBottom(New, Past(S.Bottom, -A)), Touch(eBottom);
      else if (In(std::abs(DB), 1)) SetBottom(New, S.Bottom), Touch(eBottom);
    } else if (Near(DT)) {
      SetTop(New, S.Top), Touch(eTop);
    } else if (Near(DB)) {
      SetBottom(New, S.Bottom), Touch(eBottom);
    }
  } else if (New.Top > Old.Top) {
    const Integer DT = New.Top - S.Top, DB = S.Bottom - New.Bottom;
    if (Free(eBottom)) {
      // Moving down, the top edge is tested first. With an area of 15 and S.Top = 0, a Top of 5
      // jumps clear to 15, while -5 is drawn to 0.
      if (In(DT, 2)) SetTop(New, Past(S.Top, A)), Touch(eTop);
      else if (Near(DT)) SetTop(New, S.Top), Touch(eTop);
      else if (In(DB, 2)) SetBottom(New, S.Bottom), Touch(eBottom);
      else if (In(std::abs(DB), 1)) SetBottom(New, Past(S.Bottom, A)), Touch(eBottom);
    } else if (Near(DT)) {
      SetTop(New, S.Top), Touch(eTop);
    } else if (Near(DB)) {
      SetBottom(New, Past(S.Bottom, A)), Touch(eBottom);
    }
  }
}

void TKxFormMagnet::MagnetToMain(const TRect& Old, TRect& New, const TRect& M) {
  const Int64 A = FArea;
  auto In = [A](Integer D, Integer Low) { return D >= Low && D <= A && D <= 255; };
  auto Near = [A](Integer D) { return Int64(std::abs(D)) < A; };

  // Vertical rules while the form overlaps the main form horizontally.
  if (Between(M.Left, New.Left, M.Right) || Between(New.Left, M.Left, New.Right)) {
    // D is positive while the form lies below the main form, and E while its bottom is below the
    // main form's top. All vertical rules share the eTop mark, so a snap to either side of the
    // main form holds both.
    const Integer D = New.Top - M.Bottom, E = New.Bottom - M.Top;
    if (New.Top < Old.Top) {
      if (Free(eTop)) {
        // Coming from below with M.Bottom = 300 and an area of 15, a Top of 310 becomes 300. After
        // the hold time a Top of 296 becomes 285, so the form slides over the main form.
        if (In(D, 2)) SetTop(New, M.Bottom), Touch(eTop);
        else if (In(-D, 2)) SetTop(New, Past(M.Bottom, -A)), Touch(eTop);
        else if (In(E, 2)) SetBottom(New, M.Top), Touch(eTop);
        else if (In(-E, 2)) SetBottom(New, Past(M.Top, -A)), Touch(eTop);
      } else if (Near(D)) {
        SetTop(New, M.Bottom), Touch(eTop);
      } else if (Near(E)) {
        SetBottom(New, M.Top), Touch(eTop);
      }
    } else if (New.Top > Old.Top) {
      if (Free(eTop)) {
        if (In(D, 2)) SetTop(New, Past(M.Bottom, A)), Touch(eTop);
        else if (In(-D, 2)) SetTop(New, M.Bottom), Touch(eTop);
        else if (In(E, 1)) SetBottom(New, M.Top), Touch(eTop);
        else if (In(std::abs(E), 2)) SetBottom(New, Past(M.Top, A)), Touch(eTop);
      } else if (Near(D)) {
        SetTop(New, M.Bottom), Touch(eTop);
      } else if (Near(E)) {
        SetBottom(New, M.Top), Touch(eTop);
      }
    }
  }

  // Horizontal rules while it overlaps the main form vertically.
  if (Between(M.Top, New.Top, M.Bottom) || Between(New.Top, M.Top, New.Bottom)) {
    if (New.Left < Old.Left) {
      const Integer D = New.Left - M.Right, E = New.Right - M.Left;
      if (Free(eRight)) {
        if (In(D, 2)) SetLeft(New, M.Right), Touch(eRight);
        else if (In(std::abs(D), 2)) SetLeft(New, Past(M.Right, -A)), Touch(eRight);
        else if (In(E, 2)) SetRight(New, M.Left), Touch(eRight);
        else if (In(std::abs(E), 2)) SetRight(New, Past(M.Left, -A)), Touch(eRight);
      } else if (Near(D)) {
        SetLeft(New, M.Right), Touch(eRight);
      } else if (Near(E)) {
        SetRight(New, M.Left), Touch(eRight);
      }
    } else if (New.Left > Old.Left) {
      // Both distances are reversed from the leftward case, so D is positive while the form is
      // still to the left of the main form.
      const Integer D = M.Left - New.Right, E = M.Right - New.Left;
      if (Free(eRight)) {
        if (In(D, 2)) SetRight(New, M.Left), Touch(eRight);
        else if (In(std::abs(D), 2)) SetRight(New, Past(M.Left, A)), Touch(eRight);
        else if (In(E, 2)) SetLeft(New, M.Right), Touch(eRight);
        else if (In(std::abs(E), 2)) SetLeft(New, Past(M.Right, A)), Touch(eRight);
      } else if (Near(D)) {
        SetRight(New, M.Left), Touch(eRight);
      } else if (Near(E)) {
        SetLeft(New, M.Right), Touch(eRight);
      }
    }
  }
}

void TKxFormMagnet::GlueForms(const TRect& New) {
  if (!FForm || !Screen) return;
  // The form has not moved yet, so its bounds are still the old ones, and the difference to New is
  // the distance the others must follow.
  const TRect F = FForm->BoundsRect();
  const Integer DX = New.Left - F.Left, DY = New.Top - F.Top;
  if (!DX && !DY) return;
  std::vector<TCustomForm*> Glued;
  for (Integer I = 0; I < Screen->CustomFormCount(); ++I) {
    TCustomForm* G = Screen->CustomForms(I);
    // Leaves out the dragged form itself, forms embedded in another control and hidden ones.
    if (G == FForm || G->GetParent() || !G->GetVisible()) continue;
    const TRect R = G->BoundsRect();
    bool Stick = false;
    // Edges must match exactly, and the sides must overlap or at least meet. With the form at
    // (100,100,300,200), a neighbour whose Left is 300 and Top is 150 sticks; one whose Left is
    // 301 does not.
    if (F.Right == R.Left || R.Right == F.Left)
      Stick = (F.Top >= R.Top && R.Bottom >= F.Top) || (R.Top >= F.Top && F.Bottom >= R.Top);
    else if (F.Bottom == R.Top || R.Bottom == F.Top)
      Stick = (F.Left >= R.Left && R.Right >= F.Left) || (R.Left >= F.Left && F.Right >= R.Left);
    if (Stick) Glued.push_back(G);
  }
  // Only forms touching the dragged one directly are moved; a form that touches just one of those
  // stays where it is.
  for (TCustomForm* G : Glued) G->SetBounds(G->Left() + DX, G->Top() + DY, G->Width(), G->Height());
}

VCL_CLASS_EX(TKxFormMagnet, TKxComponent, &DefaultFactory<TKxFormMagnet>, {
  using T = TKxFormMagnet;
  Published<T>(Rec)
      .Prop("Active", &T::GetActive, &T::SetActive)
      .Default(false)
      .Prop("ScreenMagnet", &T::GetScreenMagnet, &T::SetScreenMagnet)
      .Default(true)
      .Prop("FormGlue", &T::GetFormGlue, &T::SetFormGlue)
      .Default(true)
      .Prop("Area", &T::GetArea, &T::SetArea)
      .Default(15)
      .Prop("MainFormMagnet", &T::GetMainFormMagnet, &T::SetMainFormMagnet)
      .Default(false);
})

}  // namespace kx
