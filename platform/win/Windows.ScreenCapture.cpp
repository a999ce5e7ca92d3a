// The screen as a picture (see win/ScreenCapture.h).
#include "win/ScreenCapture.h"

#include "win/Windows.internal.h"

namespace vcl {

bool CaptureScreen(TBitmap& Target) {
  if (win::Display()) {
    if (win::CaptureDisplayRoot(Target)) return true;
    Target.SetSize(0, 0);
    return false;
  }
  const Integer W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  Target.SetPixelFormat(pf24bit);
  Target.SetSize(W, H);
  TCanvas* C = Target.Canvas();
  C->GetBrush()->SetColor(clBackground);
  C->GetBrush()->SetStyle(bsSolid);
  C->FillRect(TRect(0, 0, W, H));
  // The list runs topmost first: paint from its end so upper windows cover
  // lower ones.
  const std::vector<HWND> Order = win::TopLevels();
  for (auto It = Order.rbegin(); It != Order.rend(); ++It) {
    win::PWindow Wnd = win::FindLocal(*It);
    if (!Wnd || !Wnd->Visible() || !Wnd->BackBuffer || Wnd->BackBuffer->Empty()) continue;
    if (!Wnd->Shape) {
      C->Draw(Wnd->Rect.Left, Wnd->Rect.Top, Wnd->BackBuffer.get());
      continue;
    }
    // A window with a region shows only the pixels of its region.
    for (const TRect& R : Wnd->Shape->Rects()) {
      const TRect Dest(R.Left + Wnd->Rect.Left, R.Top + Wnd->Rect.Top, R.Right + Wnd->Rect.Left,
                       R.Bottom + Wnd->Rect.Top);
      C->CopyRect(Dest, Wnd->BackBuffer->Canvas(), R);
    }
  }
  return true;
}

}  // namespace vcl
