// The screen as a picture: what GetDC(0) would show.
//
// On an X display the root window is read back from the server, so other
// programs' windows are in it as the user sees them. Headless, the screen is
// composed from the program's own shown top-level windows (their painted
// back buffers, bottom-most first, each cut to its window region) over the
// desktop colour. The bitmap takes
// the size of the screen (GetSystemMetrics(SM_CXSCREEN/SM_CYSCREEN)).
#pragma once

#include "gfx/Graphics.h"

namespace vcl {

// Fills Target with the screen; false when no picture could be taken (the
// display refused the read), Target then left empty.
bool CaptureScreen(TBitmap& Target);

namespace win {
// The root window of the running X display into Target; false when no
// display runs on this thread or the server refused the read.
bool CaptureDisplayRoot(TBitmap& Target);
}  // namespace win

}  // namespace vcl
