// Input helpers the grid tests share: a point inside a cell, clicks with
// Shift or Ctrl held, key presses; each pumps the queue afterwards.
#pragma once

#include "ControlsTestSupport.h"
#include "vcl/Grids.h"

namespace ctltest {

// Screen point a few pixels inside a cell.
inline TPoint CellPoint(TCustomGrid* G, Integer C, Integer R) {
  TRect Rc = G->CellRect(C, R);
  return At(G, Rc.Left + 5, Rc.Top + 5);
}

inline void ClickWith(const TPoint& Screen, bool Shift, bool Ctrl) {
  if (Shift) SimulateKeyDown(VK_SHIFT);
  if (Ctrl) SimulateKeyDown(VK_CONTROL);
  SimulateClick(Screen);
  if (Ctrl) SimulateKeyUp(VK_CONTROL);
  if (Shift) SimulateKeyUp(VK_SHIFT);
  Pump();
}

inline void Key(Integer VK, bool Shift = false, bool Ctrl = false, bool Alt = false) {
  SimulateKeyPress(VK, Shift, Ctrl, Alt);
  Pump();
}

}  // namespace ctltest
