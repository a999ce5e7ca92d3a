// What the day view shows while the user works with the mouse: the outline
// of a drag, the hints over appointments, cells and the selection, and the
// auto-scroll that keeps a drag going past an edge of the data area.
#include <cmath>

#include "KxTFDays.h"

namespace kx {

namespace {

// Turns mouse positions during a drag into rows, columns and feedback. DrawDrag works out
// rectangles from the drag state, keeps them in FDragOutline and invalidates the view;
// PaintDragFeedback later draws them onto a canvas. On a tick, AutoScrollTick scrolls by one row
// or column, then feeds the last mouse position through the drag code again. Several of these
// calls run handlers that may free the view, so a TKxTFWatch or a false result must be checked
// before a member is touched again.
TDateTime DatePart(TDateTime D) { return std::floor(D); }
TDateTime TimePart(TDateTime D) { return D - std::floor(D); }

}  // namespace

// ---------------------------------------------------------------------------
// Auto-scroll
// ---------------------------------------------------------------------------
void TKxTFDays::StartAutoScrollTimer() {
  // Reset first, so a direction left from an earlier drag cannot scroll on the new timer's first
  // tick.
  FAutoScrollDir = asdNowhere;
  if (!HandleAllocated()) return;
  SetTimer(Handle(), 1, 60);
  FAutoScrollOn = true;
}

void TKxTFDays::KillAutoScrollTimer() {
  FAutoScrollDir = asdNowhere;
  if (!FAutoScrollOn) return;
  // The flag makes a second call harmless; the timer itself is tied to the window handle, hence
  // the check below.
  FAutoScrollOn = false;
  if (HandleAllocated()) KillTimer(Handle(), 1);
}

// Vertical edges are tested first, so a corner scrolls up or down, not sideways. With a data area
// from 100 to 400 and Margin 10, Y 109 scrolls up and Y 390 already scrolls down.
void TKxTFDays::SetAutoScrollDir(Integer X, Integer Y, Integer Margin) {
  TRect R = GetDataAreaRect();
  InflateRect(R, -Margin, -Margin);
  if (Y < R.Top)
    FAutoScrollDir = asdUp;
  else if (Y >= R.Bottom)
    FAutoScrollDir = asdDown;
  else if (X < R.Left)
    FAutoScrollDir = asdLeft;
  else if (X >= R.Right)
    FAutoScrollDir = asdRight;
  else
    FAutoScrollDir = asdNowhere;
}

TKxTFDaysCoord TKxTFDays::DragCoordAt(Integer X, Integer Y) {
  TKxTFDaysCoord Coord = PtToCell(X, Y);
  if (FCols->Count() == 0) return Coord;
  const TRect Data = GetDataAreaRect();
  // A point outside the columns is pulled to the nearest visible one, so a drag past the side
  // keeps a usable column.
  if (Coord.Col < 0) Coord.Col = X < Data.Left ? FLeftCol : std::max(RightCol(), 0);
  // Naming the row below the visible ones lets a drag reach past the edge: with BottomRow 19 of 48
  // rows this gives 20, and at the end of the day it stays at 47.
  if (Y >= Data.Bottom)
    Coord.Row = std::min(BottomRow() + 1, RowCount() - 1);
  else if (Y < Data.Top)
    Coord.Row = FTopRow;
  // Looked up again because Col may have been replaced above.
  if (Coord.Col >= 0 && Coord.Col < FCols->Count()) Coord.Schedule = FCols->Items(Coord.Col)->Schedule();
  return Coord;
}

void TKxTFDays::AutoScrollTick() {
  if (FCols->Count() == 0) return;
  // Scrolling commits an open edit, the replayed move runs OnMouseMove and
  // the feedback OnShowHint: any of their handlers may free this view (and
  // its hint with it) or the dragged appointment.
  TKxTFWatch Alive(FHint->Watches());
  // Kept to tell whether the setters really scrolled.
  const Integer OldTop = FTopRow, OldLeft = FLeftCol;
  switch (FAutoScrollDir) {
    case asdUp: SetTopRow(std::max(FTopRow - 1, 0)); break;
    // The top row stops where the last page is full: 48 rows with 20 fully visible stop at 28.
    case asdDown: SetTopRow(std::min(FTopRow + 1, RowCount() - FullVisibleRows())); break;
    case asdLeft: SetLeftCol(std::max(FLeftCol - 1, 0)); break;
    case asdRight:
      if (FLeftCol + FullVisibleCols() < FCols->Count()) SetLeftCol(FLeftCol + 1);
      break;
    case asdNowhere: break;
  }
  if (Alive.Gone) return;
  // At the end of the grid nothing moved, so the feedback already shown still holds.
  if (FAutoScrollDir == asdNowhere || (FTopRow == OldTop && FLeftCol == OldLeft)) return;
  // The remembered move runs again over the newly shown rows: it extends a
  // drag-selection or a header drag.
  if (FState != agsMoveAppt) {
    // A mouse held still sends no moves, so the last one is replayed. Moving an appointment is
    // left out, as the framework's own drag drives it.
    MouseMove(FLastShift, FLastMouse.X, FLastMouse.Y);
    if (Alive.Gone) return;
  }
  Repaint();
  if (Alive.Gone) return;
  // Taken after the scroll, so the same pixel now names a newly shown row.
  const TKxTFDaysCoord Coord = DragCoordAt(FLastMouse.X, FLastMouse.Y);
  if (FState == agsSizeAppt) {
    ContinueDragging(Coord, FDragAppt);
  } else if (FState == agsMoveAppt && Coord.Col >= 0 && Coord.Row >= 0) {
    DrawDrag(FDragCoord, FDragAppt, true);
    FDragCoord = Coord;
    // This may free the view, so nothing that uses a member may follow it.
    DrawDrag(FDragCoord, FDragAppt, false);
  }
}

// ---------------------------------------------------------------------------
// Drag feedback
// ---------------------------------------------------------------------------
void TKxTFDays::OutlineRows(const String& SchedName, TDateTime NewStart, TDateTime NewEnd,
                            bool StartRow0, bool LimitBottom) {
  if (FCols->Count() == 0) return;
  const TRect Data = GetDataAreaRect();
  const Integer Last = RowCount() - 1;
  // Appends one rectangle per visible column; the caller clears the list first.
  for (Integer Col = FLeftCol; Col <= RightCol(); ++Col) {
    TKxTFDaysCol* C = FCols->Items(Col);
    const TDateTime D = DatePart(C->GetSchedDate());
    if (C->GetSchedName() != SchedName || D < DatePart(NewStart) || D > DatePart(NewEnd)) continue;
    // A day strictly between start and end keeps the full range. A span from 22:00 to 02:00 the
    // next day runs from the 22:00 row to the last row in one column, and from row 0 in the next.
    Integer First = 0, End = Last;
    if (D == DatePart(NewStart)) First = StartRow0 ? 0 : TimeToRow(TimePart(NewStart));
    if (D == DatePart(NewEnd)) End = TimeToRow(AdjustEndTime(TimePart(NewEnd)));
    // First is clamped before End because it is End's lower bound, and std::clamp needs its bounds
    // in order.
    First = std::clamp(First, 0, Last);
    End = std::clamp(End, First, Last);
    const TRect T = VirtualCellRect(Col, First), B = VirtualCellRect(Col, End);
    TRect R(T.Left, std::max(T.Top, Data.Top), T.Right, B.Bottom);
    if (LimitBottom) R.Bottom = std::min(R.Bottom, Data.Bottom);
    // Drops a column whose rows are scrolled out above: with Data.Top 55 and a bottom of 40 the
    // rectangle is empty.
    if (R.Bottom > R.Top) FDragOutline.push_back(R);
  }
}

bool TKxTFDays::DrawDrag(const TKxTFDaysCoord& Coord, TKxTFAppt* Appt, bool Erase) {
  FDragOutline.clear();
  Invalidate();
  if (Erase) return true;
  // The start-end hint runs OnShowHint, whose handler may free this view.
  auto ShowTimes = [this](TDateTime SD, TDateTime ED, TDateTime ST, TDateTime ET, Integer X,
                          Integer Y) {
    TKxTFWatch Alive(FHint->Watches());
    FHint->StartEndHint(SD, ED, ST, ET, X, Y, SD != ED);
    // Reads the local watch, not a member, since the view may be gone here.
    return !Alive.Gone;
  };
  switch (FState) {
    case agsSizeCol:
    case agsSizeRowHdr:
      FDragOutline.push_back(TRect(Coord.AbsX, 0, Coord.AbsX + 1, ClientHeight()));
      break;
    case agsSizeRow:
    case agsSizeColHdr:
      FDragOutline.push_back(TRect(0, Coord.AbsY, ClientWidth(), Coord.AbsY + 1));
      break;
    case agsMoveCol: {
      if (Coord.Col < 0 || Coord.Col >= FCols->Count()) break;
      const TRect H = VirtualCellRect(Coord.Col, -1);
      // The mark shows the side where the column will land: dragging from column 2 to 4 marks the
      // right edge of 4, dragging to 1 marks the left edge of 1.
      const Integer X = Coord.Col > FDragStart.Col ? H.Right - 2 : H.Left;
      FDragOutline.push_back(TRect(X, 0, X + 3, ClientHeight()));
      break;
    }
    case agsSizeAppt: {
      if (!Appt || Coord.Col < 0 || !FCols->Items(Coord.Col)->Schedule() || FDragStart.Col < 0) break;
      TDateTime NewEnd;
      // Coord is not passed on: it only gates this case, and the new end comes from the drag state
      // the view holds.
      CalcSizeEndTime(Appt, NewEnd);
      OutlineRows(FCols->Items(FDragStart.Col)->GetSchedName(), Appt->StartDateTime(), NewEnd,
                  false, true);
      if (FHint && FOptions.Contains(agoShowApptHints) && !FDragOutline.empty()) {
        // The last rectangle belongs to the rightmost outlined column, so the hint sits by the end
        // of a span over several days.
        const TRect L = FDragOutline.back();
        return ShowTimes(Appt->StartDate(), DatePart(NewEnd), Appt->StartTime(), TimePart(NewEnd),
                         L.Left + 2, L.Bottom + 2);
      }
      break;
    }
    case agsMoveAppt: {
      if (!Appt || Coord.Col < 0 || Coord.Col >= FCols->Count() || Coord.Row < 0) break;
      TKxTFDaysCoord C = Coord;
      // Lets the target lie at most one row above the visible ones: with FTopRow 10, row 3 becomes
      // 9.
      C.Row = std::max(C.Row, std::max(FTopRow - 1, 0));
      TDateTime NS, NE;
      // Shift held in FDragShift keeps the dates, Alt keeps the times.
      CalcMoveStartEnd(Appt, C, FDragShift.Contains(ssShift), FDragShift.Contains(ssAlt), NS, NE);
      OutlineRows(FCols->Items(C.Col)->GetSchedName(), NS, NE, false, false);
      if (FHint && FOptions.Contains(agoShowApptHints) && !FDragOutline.empty()) {
        const TRect L = FDragOutline.back();
        return ShowTimes(DatePart(NS), DatePart(NE), TimePart(NS), TimePart(NE), L.Right + 2,
                         L.Top + 2);
      }
      break;
    }
    case agsNormal: break;
  }
  return true;
}

void TKxTFDays::PaintDragFeedback(TCanvas* C) {
  if (FDragOutline.empty()) return;
  const TPenMode Mode = C->Pen()->GetMode();
  const TColor PenColor = C->Pen()->GetColor();
  const Integer PenWidth = C->Pen()->GetWidth();
  const TBrushStyle BrushStyle = C->Brush()->GetStyle();
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(clBlack);
  // pmNot inverts what is beneath, so the outline shows on light and dark cells alike; the old pen
  // is put back at the end.
  C->Pen()->SetMode(pmNot);
  const bool Lines = FState != agsSizeAppt && FState != agsMoveAppt;
  for (const TRect& R : FDragOutline) {
    if (Lines) {
      // Header drags: a line of inverted pixels, dotted unless it is the
      // three-pixel mark of a column move.
      const bool Dotted = FState != agsMoveCol;
      for (Integer Y = R.Top; Y < R.Bottom; ++Y)
        for (Integer X = R.Left; X < R.Right; ++X) {
          // Skips every other pixel: a vertical line at X 100 inverts the even Y values.
          if (Dotted && (X + Y) % 2 != 0) continue;
          const TColor P = ColorToRGB(C->GetPixel(X, Y));
          C->SetPixel(X, Y, TColor(RGB(255 - GetRValue(P), 255 - GetGValue(P), 255 - GetBValue(P))));
        }
      continue;
    }
    C->Polyline({TPoint(R.Left, R.Top), TPoint(R.Right - 2, R.Top), TPoint(R.Right - 2, R.Bottom - 2),
                 TPoint(R.Left, R.Bottom - 2), TPoint(R.Left, R.Top)});
  }
  C->Pen()->SetMode(Mode);
  C->Pen()->SetColor(PenColor);
  C->Pen()->SetWidth(PenWidth);
  C->Brush()->SetStyle(BrushStyle);
}

// ---------------------------------------------------------------------------
// Hints
// ---------------------------------------------------------------------------
void TKxTFDays::DoApptHint(const TKxTFDaysCoord& Coord) {
  if (!FHint || !Coord.Appt || Coord.Col < 0 || Editing() ||
      !FOptions.Contains(agoShowApptHints))
    return;
  TRect R, Shown;
  // The hint hangs from the visible part, so an appointment reaching below the data area still
  // gets it near the edge. One the map cannot place gets none.
  if (!TryGetApptRect(Coord.Col, Coord.Appt, R) || !IntersectRect(Shown, R, GetDataAreaRect())) return;
  FHint->ApptHint(Coord.Appt, Shown.Left + 2, Shown.Bottom + 2, true, true,
                  FOptions.Contains(agoFormattedDesc), String());
}

void TKxTFDays::DoCellHint(const TKxTFDaysCoord& Coord) {
  if (!FHint || Designing()) return;
  String Text;
  if (Coord.Row == -1 && Coord.Col >= 0 && FOptions.Contains(agoShowColHdrHints))
    Text = FCols->Items(Coord.Col)->GetTitle();
  // Headers count as inside from -2 up; the -3 of an unset coordinate does not, and gets an empty
  // rectangle instead of a CellRect call.
  const bool InGrid = Coord.Col >= -2 && Coord.Row >= -2 && Coord.Col < FCols->Count();
  FHint->CellHint(Coord.Row, Coord.Col, Text, InGrid ? CellRect(Coord.Col, Coord.Row) : EmptyRect());
}

void TKxTFDays::ShowSelHint(const TKxTFDaysCoord& Coord, bool EndMoved) {
  if (!FHint) return;
  const TPoint S = GetSelStart(), E = GetSelEnd();
  // A single cell counts as no span, so a hint still open is closed.
  if (!FOptions.Contains(agoShowSelHint) || !ValidSelection() || (S.X == E.X && S.Y == E.Y)) {
    FHint->ReleaseHandle();
    return;
  }
  if (!EndMoved) return;
  const TDateTime StartDate = DatePart(FCols->Items(S.X)->GetSchedDate());
  const TDateTime EndDate = DatePart(FCols->Items(E.X)->GetSchedDate());
  const TRect Cell = Coord.Col >= 0 && Coord.Row >= 0 ? CellRect(Coord.Col, Coord.Row)
                                                      : CellRect(E.X, E.Y);
  // The end is the last minute of the end row: with 30-minute rows, one starting at 09:00 gives
  // 09:29.
  FHint->StartEndHint(StartDate, EndDate, RowToTime(S.Y),
                      RowToTime(E.Y) + (FGranularity - 1) / 1440.0, Cell.Left, Cell.Top,
                      StartDate != EndDate);
}

// ---------------------------------------------------------------------------
// Double clicks
// ---------------------------------------------------------------------------
void TKxTFDays::DblClick() {
  // A false result means that committing the edit freed the view, so the inherited call must not
  // run.
  if (!FinishEditApptKept()) return;
  TKxTFControl::DblClick();
}

}  // namespace kx
