/*
 * Plays a form's appearance or disappearance as a series of window regions. A Build method fills
 * FRegions from the largest region to the smallest; Play shows them in that order to make the form
 * vanish and in reverse to make it appear. The regions belong to this component until a window
 * accepts them, and those left over are deleted at the end. Handlers run during playback may free
 * the form or the component, so Play checks both after each step.
 */
#include "KxFormAnimation.h"

#include <algorithm>

#include "gfx/Regions.h"
#include "vcl/ComponentWatch.h"

namespace kx {

namespace {

// The pause between two steps; a frozen test clock is moved on instead.
void StepPause() {
  if (TickCountFrozen())
    AdvanceTickCount(10);
  else
    Sleep(10);
}

}  // namespace

TKxFormAnimation::TKxFormAnimation(TComponent* AOwner) : TKxComponent(AOwner) {
  auto* C = dynamic_cast<TControl*>(AOwner);
  FForm = C ? GetParentForm(C) : nullptr;
  // When the form is itself the owner, it frees this component along with itself, so a notice is
  // asked for only when the owner is some other control.
  if (FForm && FForm != AOwner) FForm->FreeNotification(this);
}

TKxFormAnimation::~TKxFormAnimation() { DeleteRegions(); }

void TKxFormAnimation::Reset() {
  DeleteRegions();
  // The form's larger side limits the number of regions. The builders move at least 2 pixels a
  // step, so they normally end well before that.
  FCapacity = FForm ? size_t(std::max({FForm->Width(), FForm->Height(), 0})) : 0;
}

bool TKxFormAnimation::Add(HRGN Rgn) {
  if (FRegions.size() >= FCapacity) {
    // Add takes over the region even when it refuses it, so callers must not delete it themselves.
    DeleteRgn(Rgn);
    return false;
  }
  FRegions.push_back(Rgn);
  return true;
}

void TKxFormAnimation::DeleteRegions() {
  // Zero marks a region that Show handed to the window. Windows owns it from then on, and it must
  // not be deleted here.
  for (HRGN R : FRegions)
    if (R) DeleteRgn(R);
  FRegions.clear();
}

void TKxFormAnimation::BuildInset(TShape Shape, Integer CornerWidth, Integer CornerHeight) {
  Reset();
  const Integer W = FForm->Width(), H = FForm->Height();
  for (Integer I = 0;; ++I) {
    // For a form of 100 by 60 the regions are (0,2,100,58), (2,4,98,56) and so on. At I = 15, Y is
    // 32 and past the middle at 30, so an empty region ends the list. A form taller than wide
    // stops at the X test instead, without the empty one.
    const Integer X = 2 * I, Y = 2 * I + 2;
    if (X >= W / 2) break;
    if (Y > H / 2) {
      Add(CreateRectRgn(0, 0, 0, 0));
      break;
    }
    HRGN R = Shape == shEllipse     ? CreateEllipticRgn(X, Y, W - X, H - Y)
             : Shape == shRectangle ? CreateRectRgn(X, Y, W - X, H - Y)
                                    : CreateRoundRectRgn(X, Y, W - X, H - Y, CornerWidth, CornerHeight);
    if (!Add(R)) break;
  }
}

void TKxFormAnimation::BuildHorizontally() {
  Reset();
  const Integer W = FForm->Width(), H = FForm->Height();
  for (Integer X = 0; X < W / 2; X += 2)
    if (!Add(CreateRectRgn(X, 0, W - X, H))) break;
}

void TKxFormAnimation::BuildVertically() {
  Reset();
  const Integer W = FForm->Width(), H = FForm->Height();
  // Y runs one step ahead of Prev so that the last step can close the band. With H = 102 the
  // middle is 51; Y = 52 would put the top below the bottom, so an empty region is used.
  for (Integer Prev = 0, Y = 2; Prev < H / 2; Prev = Y, Y += 2)
    if (!Add(Y > H / 2 ? CreateRectRgn(0, 0, 0, 0) : CreateRectRgn(0, Y, W, H - Y))) break;
}

void TKxFormAnimation::BuildTelevision() {
  Reset();
  const Integer W = FForm->Width(), H = FForm->Height();
  Integer Band = 0;
  for (Integer Y = 2; Y < H / 2; Y += 2) {
    if (!Add(CreateRectRgn(0, Y, W, H - Y))) return;
    Band = Y;
  }
  for (Integer X = 8; X + 6 < W / 2; X += 8)
    if (!Add(CreateRectRgn(X, Band, W - X, H - Band))) return;
}

void TKxFormAnimation::BuildToBottom() {
  Reset();
  const Integer W = FForm->Width(), H = FForm->Height();
  for (Integer Prev = 0, Y = 2; Prev < H; Prev = Y, Y += 2)
    if (!Add(CreateRectRgn(0, Y, W, H))) break;
}

void TKxFormAnimation::BuildToTop() {
  Reset();
  const Integer W = FForm->Width(), H = FForm->Height();
  for (Integer Y = 0; Y < H; Y += 2)
    if (!Add(CreateRectRgn(0, 0, W, H - Y - 2))) break;
}

void TKxFormAnimation::Show(HRGN& Rgn) {
  // A region the window took is the window's from then on.
  if (SetWindowRgn(FForm->Handle(), Rgn, true)) Rgn = 0;
  FForm->Repaint();
  StepPause();
}

void TKxFormAnimation::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FForm) FForm = nullptr;
}

// A handler run by a step (a paint, the form shown or hidden) may free the
// form, and this component with it, or only this component: the effect
// stops there. Answers false when it had to stop.
bool TKxFormAnimation::Play(bool Backwards) {
  // Local copies are needed because FForm can't be read once this component has been freed.
  TCustomForm* const F = FForm;
  TComponentWatch Self(this), Form(F);
  auto Stopped = [&] {
    // The form is tested first because the second case uses its handle, which is possible only
    // while the form still exists.
    if (Form.Gone()) {
      if (!Self.Gone()) DeleteRegions();
      return true;
    }
    if (Self.Gone()) {
      // The form keeps its whole window.
      SetWindowRgn(F->Handle(), 0, true);
      return true;
    }
    return false;
  };
  if (Backwards) {
    F->Hide();
    if (Stopped()) return false;
    // With an empty region set, the form can be shown without appearing whole before the first
    // step. If the window refuses the region, it still has to be deleted here.
    HRGN Empty = CreateRectRgn(0, 0, 0, 0);
    if (!SetWindowRgn(F->Handle(), Empty, false)) DeleteRgn(Empty);
  }
  F->Show();
  if (Stopped()) return false;
  const size_t N = FRegions.size();
  for (size_t I = 0; I < N; ++I) {
    Show(FRegions[Backwards ? N - 1 - I : I]);
    if (Stopped()) return false;
  }
  return true;
}

void TKxFormAnimation::AnimateDisappear() {
  if (!Play(false)) return;
  // Hidden before the region is removed; the other way round the whole form would flash up again
  // at the end.
  FForm->Hide();
  if (!FForm) return;
  SetWindowRgn(FForm->Handle(), 0, true);
  DeleteRegions();
}

void TKxFormAnimation::AnimateAppear() {
  if (!Play(true)) return;
  // A null region gives the form its full window back, including the parts the largest region
  // leaves out.
  SetWindowRgn(FForm->Handle(), 0, true);
  DeleteRegions();
}

// Both methods test FForm before building, since the Build methods use it without a test of their
// own.
#define KX_EFFECT(Name_, Build_)       \
  void TKxFormAnimation::Disappear##Name_() { \
    if (!FForm) return;                \
    Build_;                            \
    AnimateDisappear();                \
  }                                    \
  void TKxFormAnimation::Appear##Name_() {    \
    if (!FForm) return;                \
    Build_;                            \
    AnimateAppear();                   \
  }

KX_EFFECT(Ellipse, BuildInset(shEllipse))
KX_EFFECT(Rectangle, BuildInset(shRectangle))
KX_EFFECT(Horizontally, BuildHorizontally())
KX_EFFECT(Vertically, BuildVertically())
KX_EFFECT(Television, BuildTelevision())
KX_EFFECT(ToBottom, BuildToBottom())
KX_EFFECT(ToTop, BuildToTop())
#undef KX_EFFECT

void TKxFormAnimation::DisappearRoundedRectangle(Integer CornerWidth, Integer CornerHeight) {
  if (!FForm) return;
  BuildInset(shRounded, CornerWidth, CornerHeight);
  AnimateDisappear();
}

void TKxFormAnimation::AppearRoundedRectangle(Integer CornerWidth, Integer CornerHeight) {
  if (!FForm) return;
  BuildInset(shRounded, CornerWidth, CornerHeight);
  AnimateAppear();
}

VCL_CLASS_EX(TKxFormAnimation, TKxComponent, &DefaultFactory<TKxFormAnimation>, {})

}  // namespace kx
