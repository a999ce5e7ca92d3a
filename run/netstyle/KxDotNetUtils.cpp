#include "KxDotNetUtils.h"

#include "gfx/Graphics.h"

namespace kx {

namespace {
TColor GHighlightColor = TColor(0x733800);
TColor GBorderColor = clGray;

void FrameLine(TDeviceContext& D, const TRect& R, TColor C) {
  if (R.Right - R.Left <= 0 || R.Bottom - R.Top <= 0) return;
  TBrushData B;
  B.Color = ColorToRGB(C);
  // A one-pixel frame: four strips.
  D.FillRect(TRect(R.Left, R.Top, R.Right, R.Top + 1), B);
  D.FillRect(TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), B);
  D.FillRect(TRect(R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1), B);
  D.FillRect(TRect(R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1), B);
}

void PaintFrame(TWinControl* Control, TColor Color, bool Active) {
  if (!Control || !Control->HandleAllocated()) return;
  HWND H = Control->Handle();
  TRect WR;
  GetWindowRect(H, WR);
  const Integer W = WR.Right - WR.Left, Ht = WR.Bottom - WR.Top;
  HDC DC = GetWindowDC(H);
  if (TDeviceContext* D = TDeviceContext::FromHandle(DC)) {
    FrameLine(*D, TRect(0, 0, W, Ht), Active ? GHighlightColor : GBorderColor);
    FrameLine(*D, TRect(1, 1, W - 1, Ht - 1), Active ? GHighlightColor : Color);
  }
  ReleaseDC(H, DC);
}

bool HasFocus(TWinControl* Control) { return Control->HandleAllocated() && GetFocus() == Control->Handle(); }
}  // namespace

void SetDotNetFrameColors(TColor HighlightColor, TColor BorderColor) {
  GHighlightColor = HighlightColor;
  GBorderColor = BorderColor;
}

TColor DotNetFrameHighlightColor() { return GHighlightColor; }
TColor DotNetFrameBorderColor() { return GBorderColor; }

void DrawDotNetControl(TWinControl* Control, TColor Color, bool InControl) {
  if (!Control) return;
  PaintFrame(Control, Color, HasFocus(Control) || InControl);
}

void DotNetMessageHandler(TMessage& Msg, TWinControl* Control, TColor Color, bool& InControl) {
  if (!Control) return;
  switch (Msg.Msg) {
    case WM_SETFOCUS:
      PaintFrame(Control, Color, true);
      break;
    case WM_KILLFOCUS:
      // The focus is on its way out: the message tells the state.
      PaintFrame(Control, Color, InControl);
      break;
    case WM_NCPAINT:
    case WM_PAINT:
      // The client's painting covers the frame of a control without a
      // border of its own: the frame comes back after it.
      DrawDotNetControl(Control, Color, InControl);
      break;
    case CM_MOUSEENTER:
      // A parent also hears of its children's enter and leave: only the
      // control's own count.
      if (Msg.LParam != 0 && Msg.LParam != LPARAM(static_cast<TControl*>(Control))) break;
      InControl = true;
      DrawDotNetControl(Control, Color, InControl);
      break;
    case CM_MOUSELEAVE:
      if (Msg.LParam != 0 && Msg.LParam != LPARAM(static_cast<TControl*>(Control))) break;
      InControl = false;
      DrawDotNetControl(Control, Color, InControl);
      break;
    default:
      break;
  }
}

}  // namespace kx
