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
// Where the button went down for the drag BeginDrag is about to start
// (set by the automatic drag on a mouse press; used once).
extern bool GHasDragStart;
extern TPoint GDragStart;
// A control goes away: a drag of it ends without a drop; a target of one
// is forgotten.
void DragControlDestroyed(TControl* Control);
// Docking: a site leaves the list of dock sites; the dock site a client
// dragged to a screen point would go to (null: none); the visible dock
// client of a site under a screen point.
void ForgetDockSite(TWinControl* Site);
TWinControl* FindDockSite(TControl* Client, const TPoint& P);
TControl* DockClientAt(TWinControl* Site, const TPoint& P);
// Releases (CM_RELEASE) of a form while a message to it or to one of its
// windows is still being handled further up the stack (a click whose
// handler closed the form and then ran a modal loop): whether one runs,
// and the release kept until the last of them has returned.
bool DispatchRunsWithin(HWND Form);
void HoldRelease(HWND Form);

}  // namespace detail
}  // namespace vcl
