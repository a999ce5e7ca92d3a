// GetDeviceCaps: what a device context tells about its device.
#pragma once

#include "win/WinTypes.h"

namespace vcl {

constexpr Integer HORZSIZE = 4;        // millimetres
constexpr Integer VERTSIZE = 6;
constexpr Integer HORZRES = 8;         // pixels
constexpr Integer VERTRES = 10;
constexpr Integer BITSPIXEL = 12;
constexpr Integer PLANES = 14;
constexpr Integer NUMCOLORS = 24;
constexpr Integer TECHNOLOGY = 2;
constexpr Integer LOGPIXELSX = 88;
constexpr Integer LOGPIXELSY = 90;
constexpr Integer PHYSICALWIDTH = 110;
constexpr Integer PHYSICALHEIGHT = 111;
constexpr Integer PHYSICALOFFSETX = 112;
constexpr Integer PHYSICALOFFSETY = 113;
constexpr Integer DT_RASDISPLAY = 1;
constexpr Integer DT_RASPRINTER = 2;

// A device other than the screen (a printer) registers its answers for the
// handle of its context; every other context answers as the screen does
// (96 pixels per inch, the size of its bitmap or of the screen).
struct TDeviceCaps {
  Integer Technology = DT_RASPRINTER;
  Integer PixelsX = 0, PixelsY = 0;         // printable area
  Integer PhysicalWidth = 0, PhysicalHeight = 0;
  Integer OffsetX = 0, OffsetY = 0;
  Integer LogPixelsX = 96, LogPixelsY = 96;
};
void RegisterDeviceCaps(HDC DC, const TDeviceCaps& Caps);
void UnregisterDeviceCaps(HDC DC);

Integer GetDeviceCaps(HDC DC, Integer Index);

}  // namespace vcl
