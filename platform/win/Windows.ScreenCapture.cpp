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
    C->Draw(Wnd->Rect.Left, Wnd->Rect.Top, Wnd->BackBuffer.get());
  }
  return true;
}

}  // namespace vcl
