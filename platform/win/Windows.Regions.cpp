// Window regions: the part of a window that shows and takes the mouse.
// Painting clips to it (window DCs, BeginPaint), hit tests and
// WindowFromPoint pass through what lies outside, and a display shapes the
// window it shows.
#include "gfx/Regions.h"
#include "win/Windows.internal.h"

namespace vcl {

using namespace win;

Integer SetWindowRgn(HWND Wnd, HRGN Rgn, bool Redraw) {
  PWindow W = FindLocal(Wnd);
  if (!W) return 0;
  std::shared_ptr<const TClipRegion> Shape;
  if (Rgn) {
    const TClipRegion* R = RegionOfHandle(Rgn);
    if (!R) return 0;
    Shape = std::make_shared<const TClipRegion>(*R);
    DeleteRgn(Rgn);
  }
  if (!Shape && !W->Shape) return 1;
  W->Shape = std::move(Shape);
  ++W->ShapeVersion;
  if (TDisplayHooks* D = Display(); D && !W->IsChild()) D->WindowChanged(*W);
  if (Redraw) {
    if (W->IsChild()) {
      // What the old region hid or showed of the parent is painted again.
      if (HWND P = GetParent(Wnd)) {
        TRect R = W->Rect;
        RedrawWindow(P, &R, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      }
    }
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  return 1;
}

Integer GetWindowRgn(HWND Wnd, HRGN Rgn) {
  PWindow W = Find(Wnd);
  if (!W || !W->Shape || !RegionOfHandle(Rgn)) return 0;
  HRGN Copy = CreateRgnFromClipRegion(*W->Shape);
  Integer Kind = CombineRgn(Rgn, Copy, nullptr, RGN_COPY);
  DeleteRgn(Copy);
  return Kind;
}

}  // namespace vcl
