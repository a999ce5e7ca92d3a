// The persistent rectangle.
#include "KxRect.h"

#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxRect, TPersistent, &DefaultFactory<TKxRect>, {
  using R = TKxRect;
  Published<R>(Rec)
      .Prop("Left", &R::GetLeft, &R::SetLeft).Default(0)
      .Prop("Top", &R::GetTop, &R::SetTop).Default(0)
      .Prop("Right", &R::GetRight, &R::SetRight).Default(0)
      .Prop("Bottom", &R::GetBottom, &R::SetBottom).Default(0);
})

void TKxRect::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxRect*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  SetRect(S->Rect());
}

// Compares the four sides first, so setting the present values again stays silent. The fields are
// written before Changed, so a handler reads the new rectangle whole.
void TKxRect::SetRect(const TRect& R) {
  if (R.Left == FLeft && R.Top == FTop && R.Right == FRight && R.Bottom == FBottom) return;
  FLeft = R.Left;
  FTop = R.Top;
  FRight = R.Right;
  FBottom = R.Bottom;
  Changed();
}

// Side is a reference to one of the four fields, so the public setters share this one
// test-and-notify path.
void TKxRect::SetSide(Integer& Side, Integer V) {
  if (Side == V) return;
  Side = V;
  Changed();
}

void TKxRect::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace kx
