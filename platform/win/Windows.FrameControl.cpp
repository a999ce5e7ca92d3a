// DrawFrameControl over the device context: the scroll-bar arrow buttons.
#include <algorithm>

#include "win/DrawEdge.h"

namespace vcl {

// Paints a scroll-bar arrow button in layers: the face, a border, then a triangle built from
// one-pixel strips. A kind other than DFC_SCROLL or an arrow code above DFCS_SCROLLRIGHT returns
// false before anything is drawn, while an empty rectangle counts as success. The border comes
// from DrawEdge unless the state asks for a flat frame.
bool DrawFrameControl(HDC DC, const TRect& Rect, UINT Kind, UINT State) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D || Kind != DFC_SCROLL) return false;
  const UINT Arrow = State & 0xFF;
  if (Arrow > DFCS_SCROLLRIGHT) return false;
  TRect R = Rect;
  if (R.IsEmpty()) return true;
  TBrushData Face;
  Face.Color = ColorToRGB(clBtnFace);
  D->FillRect(R, Face);
  // DrawEdge takes a rectangle it may change, so it gets a copy.
  TRect E = R;
  if (State & DFCS_FLAT) {
    TBrushData Frame;
    Frame.Color = ColorToRGB(clBtnShadow);
    D->FrameRect(R, Frame);
  } else {
    DrawEdge(DC, E, (State & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  }
  // A filled triangle centred in the square, about a third of its size.
  const Integer Size = std::max<Integer>(2, std::min(R.Width(), R.Height()) / 3);
  // A pushed button shifts its arrow one pixel right and down.
  const Integer CX = R.Left + R.Width() / 2 + ((State & DFCS_PUSHED) ? 1 : 0);
  const Integer CY = R.Top + R.Height() / 2 + ((State & DFCS_PUSHED) ? 1 : 0);
  TBrushData Ink;
  Ink.Color = ColorToRGB((State & DFCS_INACTIVE) ? clGrayText : clBtnText);
  for (Integer I = 0; I < Size; ++I) {
    // Row I of the triangle, from its tip.
    switch (Arrow) {
      case DFCS_SCROLLLEFT:
        D->FillRect(TRect(CX - Size / 2 + I, CY - I, CX - Size / 2 + I + 1, CY + I + 1), Ink);
        break;
      case DFCS_SCROLLRIGHT:
        D->FillRect(TRect(CX + Size / 2 - I, CY - I, CX + Size / 2 - I + 1, CY + I + 1), Ink);
        break;
      case DFCS_SCROLLUP:
        D->FillRect(TRect(CX - I, CY - Size / 2 + I, CX + I + 1, CY - Size / 2 + I + 1), Ink);
        break;
      default:
        D->FillRect(TRect(CX - I, CY + Size / 2 - I, CX + I + 1, CY + Size / 2 - I + 1), Ink);
        break;
    }
  }
  return true;
}

}  // namespace vcl
