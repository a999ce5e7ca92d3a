// Shared state of the control framework's source files.
#pragma once

#include "vcl/Controls.h"

namespace vcl {
namespace detail {

// The graphic control holding the mouse through its parent's capture.
extern TControl* GCaptureControl;
// Window handle to control, for the window procedure.
void RegisterControlWindow(HWND Wnd, TWinControl* Control);
void UnregisterControlWindow(HWND Wnd);
// The control whose window is being created: its window procedure adopts
// the first window that reports to it.
extern thread_local TWinControl* GCreatingControl;
// Drag and drop in progress.
bool DragActive();
void DragMouseMove(const TPoint& Screen);
void DragMouseUp(const TPoint& Screen);

}  // namespace detail
}  // namespace vcl
