// Dragging appointments in the day view: sizing the end with the bottom
// grab handle, moving with the top one through the framework's drag and
// drop (from this view or another scheduling view).
#include <cmath>

#include "KxTFDays.h"

namespace kx {

namespace {

// TDateTime counts in days, so this is one second as a fraction of a day; half of it serves as the
// tolerance when computed times are compared.
constexpr double OneSecond = 1.0 / 86400.0;

// The right and bottom edges do not belong to the rectangle, so two rectangles that share an edge
// never both claim the same point.
bool InRect(const TRect& R, Integer X, Integer Y) {
  return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

}  // namespace

// A running drag answers with its own state; otherwise the first matching test wins, so the order
// matters. Sizing comes before column moving, or the last pixels of a header would start a move:
// in a column 100 wide, CellX 96 sizes and 95 goes on to the move test. Design time switches on
// the grid options only; the appointment handles still ask FOptions.
TKxTFDaysState TKxTFDays::CanDragWhat(const TKxTFDaysCoord& Coord) {
  if (FState != agsNormal) return FState;
  const bool Any = Designing();
  auto On = [&](TKxTFDaysOption O) { return Any || FOptions.Contains(O); };
  if (On(agoSizeCols) && Coord.Row == -1 && Coord.Col >= 0 &&
      Coord.CellX > FCols->Items(Coord.Col)->GetWidth() - 5)
    return agsSizeCol;
  if (On(agoSizeRows) && Coord.Col == -1 && Coord.Row >= 0 && Coord.CellY > FRowHeight - 5)
    return agsSizeRow;
  if (On(agoSizeColHdr) && Coord.Row == -1 && Coord.Col >= -2 && Coord.CellY > FColHdrHeight - 5)
    return agsSizeColHdr;
  if (On(agoSizeRowHdr) && Coord.Col == -1 && Coord.Row >= -2 && Coord.CellX > FRowHdrWidth - 5)
    return agsSizeRowHdr;
  if (On(agoMoveCols) && Coord.Row == -1 && Coord.Col >= 0 &&
      FTemplate->GetActiveTemplate() != agtLinear && FCols->Count() >= 2)
    return agsMoveCol;
  // Only the selected appointment offers handles. Where the two overlap, the top one wins and the
  // drag is a move.
  if (!FSelAppt || Coord.Col < 0) return agsNormal;
  const TPoint P(Coord.AbsX, Coord.AbsY);
  if (PtInTopHandle(P, Coord.Col, FSelAppt)) return agsMoveAppt;
  if (PtInBottomHandle(P, Coord.Col, FSelAppt)) return agsSizeAppt;
  return agsNormal;
}

bool TKxTFDays::PtInTopHandle(const TPoint& P, Integer Col, TKxTFAppt* Appt) {
  return FOptions.Contains(agoMoveAppt) && InRect(GetTopGrabHandleRect(Col, Appt), P.X, P.Y);
}

bool TKxTFDays::PtInBottomHandle(const TPoint& P, Integer Col, TKxTFAppt* Appt) {
  return FOptions.Contains(agoSizeAppt) && InRect(GetBottomGrabHandleRect(Col, Appt), P.X, P.Y);
}

// Start and current position begin as the same cell; ContinueDragging later moves only FDragCoord,
// so FDragStart stays the reference for distances and for the original schedule. A move begun
// outside the data cells has nothing to draw yet and reports true.
bool TKxTFDays::BeginDragging(const TKxTFDaysCoord& Coord, TKxTFDaysState State, TKxTFAppt* Appt) {
  Repaint();
  FState = State;
  FDragStart = FDragCoord = Coord;
  FDragAppt = Appt;
  return State == agsMoveAppt && !Coord.InDataCell ? true : DrawDrag(Coord, Appt, false);
}

// Returns true when the pointer brings no change; false can come only from DrawDrag, and callers
// then stop. The position is taken over only if it is valid for the current state, so FDragCoord
// holds the last acceptable target.
bool TKxTFDays::ContinueDragging(const TKxTFDaysCoord& Coord, TKxTFAppt* Appt) {
  bool Moves = false;
  TKxTFDaysCoord C = Coord;
  switch (FState) {
    case agsSizeCol:
    case agsSizeRow:
    case agsSizeColHdr:
    case agsSizeRowHdr: Moves = true; break;
    case agsMoveCol:
      // Leaving the header row does not cancel the move: the last column reached stays the target.
      Moves = C.Row == -1 && C.Col >= 0 && C.Col != FDragCoord.Col;
      break;
    case agsMoveAppt:
      Moves = C.Col != FDragCoord.Col || C.Row != FDragCoord.Row;
      break;
    case agsSizeAppt: {
      if (!FDragAppt || C.Col < 0 || C.Row < 0) break;
      // Sizing stays within the visible rows: with rows 10 to 30 showing, a pointer at row 40
      // counts as row 30. The comparison with FDragCoord follows the clamp, so moving further
      // outside causes no redrawing.
      C.Row = std::clamp(C.Row, FTopRow, BottomRow());
      // Only the appointment's own schedule, and never before its start.
      TKxTFDaysCol* Start = FDragStart.Col >= 0 ? FCols->Items(FDragStart.Col) : nullptr;
      TKxTFDaysCol* At = FCols->Items(C.Col);
      if (!Start || !Start->Schedule() || !At->Schedule() ||
          At->GetSchedName() != Start->GetSchedName())
        break;
      if (C.Col == FDragCoord.Col && C.Row == FDragCoord.Row) break;
      const TDateTime Date = std::floor(At->GetSchedDate());
      Integer SR, ER;
      CalcStartEndRows(FDragAppt, FDragAppt->StartDate(), SR, ER);
      // On the start date the row may not lie above the appointment's first row; on a later date
      // any row will do. With a first row of 18, row 17 is refused on that day but accepted on the
      // next.
      Moves = Date > FDragAppt->StartDate() || (Date == FDragAppt->StartDate() && C.Row >= SR);
      break;
    }
    case agsNormal: break;
  }
  if (!Moves) return true;
  // A freed dragged appointment is not drawn: FDragAppt was let go, and an
  // appointment handed in may be the same one.
  TKxTFAppt* A = FDragAppt ? FDragAppt : FState == agsSizeAppt ? nullptr : Appt;
  // The old position has to be dealt with before FDragCoord is overwritten, as it is the only
  // record of where the feedback was drawn.
  DrawDrag(FDragCoord, A, true);
  FDragCoord = C;
  if (FState != agsMoveAppt || C.InDataCell) return DrawDrag(FDragCoord, A, false);
  return true;
}

// The new size is the present one plus the distance dragged: a column 100 wide, dragged from x 200
// to 230, becomes 130. Confirm starts as true, so without a handler the change goes through. False
// means the view is gone and the caller must not touch it.
bool TKxTFDays::EndHeaderDrag() {
  const TKxTFDaysCoord S = FDragStart, C = FDragCoord;
  bool Confirm = true;
  Integer Info = 0;
  // The handlers may free this view (and its hint with it).
  TKxTFWatch Alive(FHint->Watches());
  switch (FState) {
    case agsSizeCol:
      Info = C.AbsX + FCols->Items(S.Col)->GetWidth() - S.AbsX;
      if (OnSizeCol) OnSizeCol(this, S.Col, Info, Confirm);
      if (Alive.Gone) return false;
      // The handler may have removed columns, so the index is checked again before use.
      if (Confirm && S.Col < FCols->Count()) FCols->Items(S.Col)->SetWidth(Info);
      break;
    case agsSizeRow:
      Info = C.AbsY + FRowHeight - S.AbsY;
      if (OnSizeRow) OnSizeRow(this, 0, Info, Confirm);
      if (Alive.Gone) return false;
      if (Confirm) SetRowHeight(Info);
      break;
    case agsSizeColHdr:
      Info = C.AbsY + FColHdrHeight - S.AbsY;
      if (OnSizeColHdr) OnSizeColHdr(this, 0, Info, Confirm);
      if (Alive.Gone) return false;
      if (Confirm) SetColHdrHeight(Info);
      break;
    case agsSizeRowHdr:
      Info = C.AbsX + FRowHdrWidth - S.AbsX;
      if (OnSizeRowHdr) OnSizeRowHdr(this, 0, Info, Confirm);
      if (Alive.Gone) return false;
      if (Confirm) SetRowHdrWidth(Info);
      break;
    case agsMoveCol:
      Info = C.Col;
      if (OnMoveCol) OnMoveCol(this, S.Col, Info, Confirm);
      if (Alive.Gone) return false;
      if (Confirm) FCols->MoveCol(S.Col, Info);
      break;
    default: return true;
  }
  if (Alive.Gone) return false;
  if (!Confirm || !Designing()) return true;
  try {
    if (TCustomForm* F = GetParentForm(this))
      if (IDesignerHook* D = F->GetDesigner()) D->Modified();
  } catch (...) {
    // a designer that fails to take the news does not undo the change
  }
  return !Alive.Gone;
}

// Handles the cursor message only over this window's own client area. False leaves the cursor to
// the default handling; a Result of 1 tells Windows that it has been set. A header that can only
// be moved falls to the default case and keeps the ordinary cursor.
bool TKxTFDays::SetDragCursor(TMessage& Message) {
  if (Integer(Message.LParam & 0xFFFF) != HTCLIENT || HWND(Message.WParam) != Handle()) return false;
  TPoint P;
  GetCursorPos(P);
  P = ScreenToClient(P);
  if (P.X < 0 || P.Y < 0 || P.X >= ClientWidth() || P.Y >= ClientHeight()) return false;
  TCursor C;
  switch (CanDragWhat(PtToCell(P.X, P.Y))) {
    case agsSizeCol:
    case agsSizeRowHdr: C = crHSplit; break;
    case agsSizeRow:
    case agsSizeColHdr: C = crVSplit; break;
    case agsSizeAppt: C = crSizeNS; break;
    case agsMoveAppt: C = crDrag; break;
    default: return false;
  }
  ::kx::SetCursor(Screen->Cursors(C));
  Message.Result = 1;
  return true;
}

// NewEnd is preset to the present end, so every early return means "no change", which EndDragging
// recognises by comparing the two.
void TKxTFDays::CalcSizeEndTime(TKxTFAppt* Appt, TDateTime& NewEnd) {
  NewEnd = Appt->EndDateTime();
  const TKxTFDaysCoord& C = FDragCoord;
  if (C.Col < 0 || C.Row < 0 || FDragStart.Col < 0) return;
  TKxTFDaysCol* At = FCols->Items(C.Col);
  const TDateTime Date = std::floor(At->GetSchedDate());
  if (At->GetSchedName() != FCols->Items(FDragStart.Col)->GetSchedName() || Date < Appt->StartDate())
    return;
  TDateTime End;
  // Snapping ends the appointment where the dropped row ends: with half-hour rows, the 10:00 row
  // gives 10:30. The last row has no following row to ask, hence RowEndTime.
  if (FOptions.Contains(agoSnapSize)) {
    End = Date + (C.Row + 1 < RowCount() ? RowToTime(C.Row + 1) : RowEndTime(C.Row));
  } else {
    // Without snapping the end keeps its offset within its row: an end at 10:10 in the 10:00 row,
    // dropped on the 11:00 row, becomes 11:10.
    const TDateTime EndRowStart = RowToTime(TimeToRow(AdjustEndTime(Appt->EndTime())));
    End = Date + RowToTime(C.Row) + (Appt->EndTime() - EndRowStart);
  }
  // An end at or before the start (an end offset in its row smaller than
  // the start's, dropped on the start row) keeps the present end.
  if (End > Appt->StartDateTime() + OneSecond / 2) NewEnd = End;
}

bool TKxTFDays::EndDragging(const TKxTFDaysCoord& Coord, TKxTFAppt* Appt) {
  // The hint's, the size event's and the appointment's change handlers may
  // free this view or the appointment: each step looks again.
  TKxTFWatch Alive(FHint->Watches());
  // Runs on every way out, exceptions included, and is declared after Alive so that it is
  // destroyed while Alive still exists. The move state is left standing because DragOver, DropAppt
  // and DoEndDrag decide when a move is over.
  struct TBackToNormal {
    TKxTFDays* V;
    TKxTFWatch& Alive;
    ~TBackToNormal() {
      if (Alive.Gone) return;
      if (V->FState != agsMoveAppt) V->FState = agsNormal;
      V->FDragAppt = nullptr;
    }
  } Back{this, Alive};
  DrawDrag(FDragCoord, FDragAppt, true);
  // This range test relies on the header states lying together in the enumeration, from agsSizeCol
  // to agsMoveCol.
  if (FState >= agsSizeCol && FState <= agsMoveCol) {
    if (!ContinueDragging(Coord, Appt)) return false;
    DrawDrag(FDragCoord, FDragAppt, true);
    return EndHeaderDrag();
  }
  // Moves leave here: their new times are worked out in DropAppt.
  if (FState != agsSizeAppt || !FDragAppt) return true;
  if (!ContinueDragging(Coord, Appt)) return false;
  DrawDrag(FDragCoord, FDragAppt, true);
  TKxTFAppt* A = FDragAppt;
  if (FHint) FHint->ReleaseHandle();
  if (!A) return true;  // freed by the hint's handler: nothing to size
  TKxTFWatch Kept(A->Watches());
  TDateTime NewEnd;
  CalcSizeEndTime(A, NewEnd);
  bool Confirm = true;
  if (OnSizeAppt) OnSizeAppt(this, A, NewEnd, Confirm);
  if (Alive.Gone) return false;
  if (Kept.Gone || !Confirm || NewEnd == A->EndDateTime()) return true;
  // Connections are refreshed on both sides of the change, once with the old times and once with
  // the new.
  if (TKxTFScheduleManager* M = GetScheduleManager()) M->RefreshConnections(A);
  if (Alive.Gone) return false;
  if (Kept.Gone) return true;
  // The whole part is the date and the fraction the time: 45000.75 splits into day 45000 and
  // 18:00.
  A->SetStartEnd(A->StartDate(), A->StartTime(), std::floor(NewEnd), NewEnd - std::floor(NewEnd));
  if (Alive.Gone) return false;
  if (Kept.Gone) return true;
  if (TKxTFScheduleManager* M = GetScheduleManager()) M->RefreshConnections(A);
  return !Alive.Gone;
}

// Coord must be a data cell, which DropAppt checks beforehand. KeepDates takes only the time of
// day from the drop, KeepTimes only the date; with both, the appointment ends up where it was.
void TKxTFDays::CalcMoveStartEnd(TKxTFAppt* Appt, const TKxTFDaysCoord& Coord, bool KeepDates,
                                 bool KeepTimes, TDateTime& NewStart, TDateTime& NewEnd) {
  const TDateTime Date = std::floor(FCols->Items(Coord.Col)->GetSchedDate());
  // A time block takes precedence: the appointment gets the block's length instead of its own, and
  // KeepDates and KeepTimes are not applied.
  if (FTimeBlockProps->GetSnapMove() && FTimeBlocks->Count() > 0 && RowToTimeBlock(Coord.Row) >= 0) {
    Integer S, E;
    GridBlockRows(Coord.Row, S, E);  // the part of the block the grid shows
    NewStart = Date + RowToTime(S);
    NewEnd = Date + RowEndTime(E);
    return;
  }
  NewStart = Date + RowToTime(Coord.Row);
  if (!FOptions.Contains(agoSnapMove))
    NewStart += Appt->StartTime() - RowToTime(TimeToRow(Appt->StartTime()));
  NewEnd = NewStart + (Appt->EndDateTime() - Appt->StartDateTime());
  // An end at midnight would fall on the next date. Two hours dropped at 22:00 therefore end at
  // 23:59:59 on the same day.
  if (std::abs(NewEnd - std::round(NewEnd)) < OneSecond / 2) NewEnd = std::round(NewEnd) - OneSecond;
  if (KeepDates) {
    NewStart = Appt->StartDate() + (NewStart - std::floor(NewStart));
    NewEnd = Appt->EndDate() + (NewEnd - std::floor(NewEnd));
  }
  if (KeepTimes) {
    NewStart = std::floor(NewStart) + Appt->StartTime();
    NewEnd = std::floor(NewEnd) + Appt->EndTime();
  }
}

// A drop without an appointment or outside the data cells changes nothing and still returns true;
// false is kept for a view that has been freed.
bool TKxTFDays::DropAppt(TKxTFDragInfo* DragInfo, Integer X, Integer Y) {
  if (FHint) FHint->ReleaseHandle();
  DrawDrag(FDragCoord, FDragAppt, true);
  if (!DragInfo || !DragInfo->Appt) return true;
  TKxTFAppt* Appt = DragInfo->Appt;
  const TKxTFDaysCoord Coord = PtToCell(X, Y);
  if (!Coord.InDataCell || Coord.Col < 0 || Coord.Row < 0) return true;
  // The drop event and the appointment's change handlers may free this view
  // or the appointment.
  TKxTFWatch Alive(FHint->Watches()), Kept(Appt->Watches());
  const bool OwnDrag = DragInfo->SourceControl == this;
  const String SchedName = FCols->Items(Coord.Col)->GetSchedName();
  TDateTime NS, NE;
  CalcMoveStartEnd(Appt, Coord, DragInfo->Shift.Contains(ssShift), DragInfo->Shift.Contains(ssAlt),
                   NS, NE);
  const bool Share = DragInfo->Shift.Contains(ssCtrl);
  bool Confirm = true;
  // What the drag information says is read before any handler runs: the
  // source view may go with the appointment.
  const String Source = DragInfo->Schedule ? DragInfo->Schedule->SchedName() : String();
  const bool FromGlance = IsClassByName(DragInfo->SourceControl, "TKxTFCustomGlance");
  if (OnDropAppt)
    OnDropAppt(Appt, SchedName, std::floor(NS), NS - std::floor(NS), std::floor(NE),
               NE - std::floor(NE), Share, Confirm);
  if (Alive.Gone) return false;
  if (Confirm && !Kept.Gone) {
    // Moving from Room 1 to Room 2 replaces the schedule; with Ctrl and unchanged dates the
    // appointment stays on both. Changed dates take it off the source even with Ctrl. A drag from
    // a glance counts as another source even if the names match.
    const bool OtherSource = FromGlance || SchedName != Source;
    const bool DatesChanged = Appt->StartDate() != std::floor(NS) || Appt->EndDate() != std::floor(NE);
    Appt->BeginUpdate();
    try {
      // The times first: times the appointment refuses (an end before the
      // start) leave its schedules as they were.
      Appt->SetStartEnd(std::floor(NS), NS - std::floor(NS), std::floor(NE), NE - std::floor(NE));
      // The appointment leaves only the schedule it was dragged from, from
      // a glance as from a day view; its other schedules stay.
      if (!Kept.Gone && (DatesChanged || (OtherSource && !Share)) && !Source.empty())
        Appt->RemoveSchedule(Source);
      if (!Kept.Gone) Appt->AddSchedule(SchedName);
    } catch (...) {
      // BeginUpdate needs its EndUpdate on the failing path too, unless the appointment itself is
      // gone.
      if (!Kept.Gone) Appt->EndUpdate();
      throw;
    }
    if (!Kept.Gone) Appt->EndUpdate();
    if (Alive.Gone) return false;
  }
  // The framework calls DoEndDrag on the source control only, so a view that merely receives the
  // drop has to reset its own state.
  if (!OwnDrag) FState = agsNormal;
  return true;
}

// The base call comes before DragInfo is filled, and the information is tested only afterwards.
void TKxTFDays::DoStartDrag(TDragObject*& DragObject) {
  // The edit's and OnStartDrag's handlers may free this view.
  TKxTFWatch Alive(FHint->Watches());
  FinishEditAppt();
  if (Alive.Gone) return;
  TKxTFControl::DoStartDrag(DragObject);
  if (Alive.Gone || !DragInfo()) return;
  DragInfo()->Appt = FSelAppt;
  // The column where the mouse went down tells which schedule the appointment is dragged from;
  // DropAppt may later remove it from that one. The focused column stands in when no press was
  // recorded.
  const Integer Col = FPressCol >= 0 ? FPressCol : FFocusedCol;
  if (Col >= 0 && Col < FCols->Count()) DragInfo()->Schedule = FCols->Items(Col)->Schedule();
}

void TKxTFDays::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  KillAutoScrollTimer();
  DrawDrag(FDragCoord, FDragAppt, true);
  FState = agsNormal;
  TKxTFControl::DoEndDrag(Target, X, Y);
}

void TKxTFDays::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
  // OnDragOver and the feedback's OnShowHint may free this view.
  TKxTFWatch Alive(FHint->Watches());
  TKxTFControl::DragOver(Source, X, Y, State, Accept);
  if (Alive.Gone) return;
  auto* View = dynamic_cast<TKxTFControl*>(Source);
  if (!View) return;
  TKxTFDaysCoord Coord = PtToCell(X, Y);
  // For a scheduling view as source this replaces the base class's answer; for other sources that
  // answer stands.
  Accept = Coord.InDataCell;
  TKxTFDragInfo* Info = View->DragInfo();
  TKxTFAppt* Appt = Info ? Info->Appt : nullptr;
  switch (State) {
    case dsDragEnter:
      if (!Info) return;
      FDragShift = Info->Shift;
      BeginDragging(Coord, agsMoveAppt, Appt);
      break;
    case dsDragLeave:
      // EndDragging clears FDragAppt but keeps the move state, so the appointment is passed
      // explicitly below. The source view stays in the move state, as the pointer may come back;
      // another view returns to normal.
      if (!EndDragging(Coord, Appt)) return;
      DrawDrag(FDragCoord, Appt, true);
      if (View != this) {
        FState = agsNormal;
        FAutoScrollDir = asdNowhere;
      }
      break;
    case dsDragMove:
      FLastMouse = TPoint(X, Y);
      SetAutoScrollDir(X, Y, 10);
      // Below the data area the target is the row after the last visible one, limited to the grid:
      // with bottom row 20 it is 21, or 20 if that is the last row.
      if (Y >= GetDataAreaRect().Bottom && FCols->Count() > 0)
        Coord.Row = std::min(BottomRow() + 1, RowCount() - 1);
      // While auto-scrolling is on, the feedback is not moved from here.
      if (FAutoScrollDir == asdNowhere) ContinueDragging(Coord, Appt);
      break;
  }
}

void TKxTFDays::DragDrop(TObject* Source, Integer X, Integer Y) {
  if (auto* View = dynamic_cast<TKxTFControl*>(Source))
    if (!DropAppt(View->DragInfo(), X, Y)) return;  // freed by a handler
  TKxTFControl::DragDrop(Source, X, Y);
}

}  // namespace kx
