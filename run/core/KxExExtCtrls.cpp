/*
 * Adds to the framework splitter a search for zero-size neighbours. On a mouse press it looks
 * first just before the splitter, then at its far edge, and moves a control found there back in
 * front before the inherited handling runs.
 */
#include "KxExExtCtrls.h"

namespace kx {

VCL_CLASS_EX(TKxExCustomPanel, TCustomPanel, &DefaultFactory<TKxExCustomPanel>,
             { PublishExWinControl<TKxExCustomPanel>(Rec); })

VCL_CLASS_EX(TKxExSplitter, TSplitter, &DefaultFactory<TKxExSplitter>, { PublishExGraphicControl<TKxExSplitter>(Rec); })

TControl* TKxExSplitter::FindCollapsed(const TPoint& P) {
  TWinControl* Owner = Parent();
  const bool Horizontal = GetAlign() == alLeft;
  for (Integer I = 0; I < Owner->ControlCount(); ++I) {
    TControl* C = Owner->Controls(I);
    if (C == this || !C->GetVisible() || !C->GetEnabled()) continue;
    if ((Horizontal ? C->Width() : C->Height()) != 0) continue;
    TRect R = C->BoundsRect();
    if (Horizontal)
      --R.Left;
    else
      --R.Top;
    if (PtInRect(R, P)) return C;
  }
  return nullptr;
}

void TKxExSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  const TAlign A = GetAlign();
  if (Parent() && (A == alLeft || A == alTop)) {
    TPoint P(Left(), Top());
    if (A == alLeft)
      --P.X;
    else
      --P.Y;
    if (!FindCollapsed(P)) {
      // Only the far edge is left to test. With Left 100 and Width 3, P.X is 102; a collapsed
      // control at 103 has bounds 103..103, widened to 102..103, which hold 102.
      P = A == alLeft ? TPoint(Left() + Width() - 1, Top()) : TPoint(Left(), Top() + Height() - 1);
      if (TControl* Behind = FindCollapsed(P)) {
        if (A == alLeft)
          Behind->SetLeft(-1);
        else
          Behind->SetTop(-1);
      }
    }
  }
  TKxExGraphicControlT<TSplitter>::MouseDown(Button, Shift, X, Y);
}

}  // namespace kx
