// Free routines of the dock components: finding a form's dock component,
// docking rules, drop regions, showing and hiding docked forms, the record
// of where a form leaves from and the layout-loading bracket.
#pragma once

#include "KxDockControlForm.h"

namespace kx {

TKxDockClient* FindDockClient(TControl* Client);
TKxDockServer* FindDockServer(TControl* Client);
// Whether Client may dock into Sender (a dock panel, a host's site, or a
// client form). DropCtl and DockAlign are accepted for the callers' sake.
bool IsDockable(TWinControl* Sender, TControl* Client, TControl* DropCtl = nullptr, TAlign DockAlign = alNone);
// The drop region of a client point of AControl; ARect gets the docking
// rectangle in screen coordinates when a region is hit.
TAlign ComputeDockingRect(TControl* AControl, TRect& ARect, const TPoint& MousePos);
Integer GetClientAlignControlArea(TWinControl* AControl, TAlign Align, TControl* Exclude = nullptr);
// "Unknown", "Docking" or "Floating" for the dock states 0 to 2, the number
// itself for any other.
String DockStateStr(Integer DockState);
void ShowDockForm(TWinControl* DockWindow);
void HideDockForm(TWinControl* DockWindow);
bool GetFormVisible(TWinControl* DockWindow);
void ResetDockClient(TKxDockClient* DockClient, TControl* NewTarget);
// Whether a control that a stored layout names may dock back into Site: a
// windowed control that is neither Site nor holds it (a layout naming the
// server's own form, or a host for its own site, is damaged).
bool KxDockMayReload(TWinControl* Site, TControl* Control);
// The show or hide event of Host's dock client (none without one).
void MakeDockClientEvent(TControl* Host, bool Visible);
// AControl, the last client of the closing host Sender, floats where the
// host's frame was, at its undock size.
void DoFloat(TControl* Sender, TControl* AControl);
// The form leaves its site; for a form with a dock server, the forms in its
// side panels float instead.
void DoFloatForm(TControl* DockForm);
// Every top-level form with a dock client or server is floated that way.
void DoFloatAllForm();
void BeginDockLoading();
void EndDockLoading();
bool KxGlobalDockIsLoading();

}  // namespace kx
