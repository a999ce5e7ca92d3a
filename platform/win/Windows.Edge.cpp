// DrawEdge over the device context.
#include "win/DrawEdge.h"

namespace vcl {

namespace {

// Draws a rectangle's 3D border as up to two nested one-pixel rings, outer then inner, on the
// sides the flags name. DrawEdge picks the colour pair of a ring, DrawRing paints it and Shrink
// steps the working rectangle inside it, so the inner ring, the middle fill and the adjusted
// result start from what is left.
struct TRing {
  TColor TopLeft, BottomRight;
};

// One ring of lines on the sides of Flags along R's border.
void DrawRing(TDeviceContext& D, const TRect& R, UINT Flags, const TRing& C) {
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  TBrushData B;
  auto Fill = [&](const TRect& Part, TColor Color) {
    B.Color = ColorToRGB(Color);
    D.FillRect(Part, B);
  };
  // Left and top stop one pixel short because the right and bottom lines own those corners: for
  // 0,0,10,10 the left line covers rows 0 to 8.
  if (Flags & BF_LEFT) Fill(TRect(R.Left, R.Top, R.Left + 1, R.Bottom - 1), C.TopLeft);
  if (Flags & BF_TOP) Fill(TRect(R.Left, R.Top, R.Right - 1, R.Top + 1), C.TopLeft);
  if (Flags & BF_RIGHT) Fill(TRect(R.Right - 1, R.Top, R.Right, R.Bottom), C.BottomRight);
  if (Flags & BF_BOTTOM) Fill(TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), C.BottomRight);
}

void Shrink(TRect& R, UINT Flags) {
  if (Flags & BF_LEFT) ++R.Left;
  if (Flags & BF_TOP) ++R.Top;
  if (Flags & BF_RIGHT) --R.Right;
  if (Flags & BF_BOTTOM) --R.Bottom;
}

}  // namespace

bool DrawEdge(HDC DC, TRect& R, UINT Edge, UINT Flags) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D) return false;
  TRect Inner = R;
  const bool Flat = Flags & (BF_FLAT | BF_MONO);
  const TColor FlatColor = (Flags & BF_MONO) ? clWindowFrame : clBtnShadow;
  if (Edge & BDR_OUTER) {
    TRing C = Flat ? TRing{FlatColor, FlatColor}
              : (Edge & BDR_RAISEDOUTER) ? TRing{cl3DLight, cl3DDkShadow}
                                         : TRing{clBtnShadow, clBtnHighlight};
    DrawRing(*D, Inner, Flags, C);
    Shrink(Inner, Flags);
  }
  if (Edge & BDR_INNER) {
    TRing C = Flat ? TRing{Flags & BF_MONO ? clWindow : clBtnFace, Flags & BF_MONO ? clWindow : clBtnFace}
              : (Edge & BDR_RAISEDINNER) ? TRing{clBtnHighlight, clBtnShadow}
                                         : TRing{cl3DDkShadow, cl3DLight};
    DrawRing(*D, Inner, Flags, C);
    Shrink(Inner, Flags);
  }
  // Two full rings can use up a small rectangle: a width of 0 to 3 shrinks to 2 to 1, which has no
  // middle.
  if ((Flags & BF_MIDDLE) && Inner.Right > Inner.Left && Inner.Bottom > Inner.Top) {
    TBrushData B;
    B.Color = ColorToRGB(Flat ? clWindow : clBtnFace);
    D->FillRect(Inner, B);
  }
  // The caller's rectangle changes only here.
  if (Flags & BF_ADJUST) R = Inner;
  return true;
}

}  // namespace vcl
