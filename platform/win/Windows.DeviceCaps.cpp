// GetDeviceCaps over the registered devices and the screen.
#include <map>
#include <mutex>

#include "gfx/Graphics.h"
#include "win/Windows.h"

namespace vcl {

namespace {
std::mutex CapsLock;
// Kept until the process ends: printers freed by other statics' destructors
// still unregister.
std::map<HDC, TDeviceCaps>& Registered() {
  static auto* M = new std::map<HDC, TDeviceCaps>();
  return *M;
}
// A memory context answers the depth of the bitmap selected into it; the
// screen and bitmaps of the device's format are 32 bits deep.
Integer BitmapBitsPerPixel(const TBitmap& B) {
  switch (B.GetPixelFormat()) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    default: return 32;
  }
}
}  // namespace

void RegisterDeviceCaps(HDC DC, const TDeviceCaps& Caps) {
  std::lock_guard<std::mutex> G(CapsLock);
  Registered()[DC] = Caps;
}

void UnregisterDeviceCaps(HDC DC) {
  std::lock_guard<std::mutex> G(CapsLock);
  Registered().erase(DC);
}

Integer GetDeviceCaps(HDC DC, Integer Index) {
  TDeviceCaps C;
  bool Known = false;
  Integer Bits = 32;
  {
    std::lock_guard<std::mutex> G(CapsLock);
    auto It = Registered().find(DC);
    if (It != Registered().end()) {
      C = It->second;
      Known = true;
    }
  }
  if (!Known) {
    C.Technology = DT_RASDISPLAY;
    TDeviceContext* D = DC ? TDeviceContext::FromHandle(DC) : nullptr;
    TBitmap* B = D ? D->SelectedBitmap() : nullptr;
    C.PixelsX = B ? B->Width() : GetSystemMetrics(SM_CXSCREEN);
    C.PixelsY = B ? B->Height() : GetSystemMetrics(SM_CYSCREEN);
    C.PhysicalWidth = C.PhysicalHeight = 0;  // displays have no sheet
    if (B) Bits = BitmapBitsPerPixel(*B);
  }
  auto MM = [](Integer Px, Integer Ppi) { return Ppi > 0 ? Integer(Int64(Px) * 254 / (Int64(Ppi) * 10)) : 0; };
  switch (Index) {
    case TECHNOLOGY: return C.Technology;
    case HORZRES: return C.PixelsX;
    case VERTRES: return C.PixelsY;
    case HORZSIZE: return MM(C.PixelsX, C.LogPixelsX);
    case VERTSIZE: return MM(C.PixelsY, C.LogPixelsY);
    case LOGPIXELSX: return C.LogPixelsX;
    case LOGPIXELSY: return C.LogPixelsY;
    case PHYSICALWIDTH: return C.PhysicalWidth;
    case PHYSICALHEIGHT: return C.PhysicalHeight;
    case PHYSICALOFFSETX: return C.OffsetX;
    case PHYSICALOFFSETY: return C.OffsetY;
    case BITSPIXEL: return Bits;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    // VREFRESH (116): the vertical refresh rate of a display, in hertz; the
    // platform's screen reports the common 60.
    case 116: return C.Technology == DT_RASDISPLAY ? 60 : 0;
    default: return 0;
  }
}

}  // namespace vcl
