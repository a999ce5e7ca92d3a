// What the user does in the day view: the cell selection (blocks and time
// spans), the selected appointment, the keyboard, the mouse and editing an
// appointment's text in place (quick entry included).
#include <cmath>
#include <optional>

#include "DateUtils.h"

#include "KxTFDays.h"

namespace kx {

namespace {

Int64 DayNumber(TDateTime D) { return Int64(std::floor(D)); }

// Whether every column a template lays out from Date shows a day of the
// years 1 to 9999.
bool DaysShowable(const TKxTFDaysTemplate* T, TDateTime Date) {
  static const double First = EncodeDate(1, 1, 1), Last = EncodeDate(9999, 12, 31);
  const double D = std::floor(Date);
  const double End = T->GetActiveTemplate() == agtLinear
                         ? D + std::max(T->GetLinearDayCount(), 1) - 1
                         : D;
  return D >= First && End <= Last;
}

// Date moved by N months, the day kept within the month; false when the
// year would leave 1 to 9999.
bool MonthsOn(TDateTime Date, Integer N, TDateTime& To) {
  Word Y, M, D;
  DecodeDate(Date, Y, M, D);
  Int64 Year = Int64(Y) + N / 12, Month = Int64(M) + N % 12;
  if (Month < 1) {
    Month += 12;
    --Year;
  } else if (Month > 12) {
    Month -= 12;
    ++Year;
  }
  if (Year < 1 || Year > 9999) return false;
  const Word Last = DaysInAMonth(Word(Year), Word(Month));
  To = EncodeDate(Word(Year), Word(Month), std::min(D, Last));
  return true;
}

// Granularities the keyboard steps through, finest last.
constexpr Integer GranSteps[] = {60, 30, 20, 15, 12, 10, 6, 5, 4, 3, 2, 1};

bool Negative(const TPoint& P) { return P.X < 0 || P.Y < 0; }

bool LineBreak(char C) { return C == '\r' || C == '\n'; }

// The editor shows a description without its line breaks (Shown); the user
// made Edited of it. The part the user changed (between the common start and
// the common end of Shown and Edited) is replaced in the description, so the
// line breaks outside it stay where they were: a break just before or just
// after the changed characters stays too. Text typed where a hidden break
// stands goes after the break.
String EditedKeepingLineBreaks(const String& Desc, const String& Shown, const String& Edited) {
  if (RemoveLineBreaks(Desc) != Shown) return Edited;  // changed meanwhile
  size_t Head = 0;
  const size_t Most = std::min(Shown.size(), Edited.size());
  while (Head < Most && Shown[Head] == Edited[Head]) ++Head;
  while (Head > 0 && (static_cast<unsigned char>(Shown[Head]) & 0xC0) == 0x80) --Head;
  size_t Tail = 0;
  while (Tail < Most - Head && Shown[Shown.size() - 1 - Tail] == Edited[Edited.size() - 1 - Tail])
    ++Tail;
  while (Tail > 0 && (static_cast<unsigned char>(Shown[Shown.size() - Tail]) & 0xC0) == 0x80) --Tail;
  // Where the N-th shown byte stands in the description.
  auto InDesc = [&](size_t N) {
    size_t Kept = 0;
    for (size_t I = 0; I < Desc.size(); ++I) {
      if (LineBreak(Desc[I])) continue;
      if (Kept++ == N) return I;
    }
    return Desc.size();
  };
  // The changed shown bytes are Head to End (End excluded); in the
  // description they run from the first of them to just after the last,
  // so the line breaks on either side stay out of the part replaced.
  const size_t End = Shown.size() - Tail;
  const size_t From = InDesc(Head), To = End > Head ? InDesc(End - 1) + 1 : From;
  return Desc.substr(0, From) + Edited.substr(Head, Edited.size() - Head - Tail) + Desc.substr(To);
}

}  // namespace

// ---------------------------------------------------------------------------
// Cell selection
// ---------------------------------------------------------------------------
TPoint TKxTFDays::GetSelStart() {
  if (!FTimeSpan)
    return TPoint(std::min(FAnchor.X, FEnd.X), std::min(FAnchor.Y, FEnd.Y));
  const bool AnchorFirst = FAnchor.X < FEnd.X || (FAnchor.X == FEnd.X && FAnchor.Y <= FEnd.Y);
  return AnchorFirst ? FAnchor : FEnd;
}

TPoint TKxTFDays::GetSelEnd() {
  if (!FTimeSpan)
    return TPoint(std::max(FAnchor.X, FEnd.X), std::max(FAnchor.Y, FEnd.Y));
  const bool AnchorFirst = FAnchor.X < FEnd.X || (FAnchor.X == FEnd.X && FAnchor.Y <= FEnd.Y);
  return AnchorFirst ? FEnd : FAnchor;
}

bool TKxTFDays::ValidSelection() const {
  return !Negative(FAnchor) && !Negative(FEnd);
}

void TKxTFDays::ClearSelection() {
  FAnchor = FEnd = TPoint(-1, -1);
  Invalidate();
}

void TKxTFDays::SetSelStart(const TPoint& P) {
  const bool Blocks = FTimeBlocks->Count() > 0;
  if (Blocks && (P.Y < 0 || P.Y >= RowCount() || RowToTimeBlock(P.Y) < 0)) return;
  FAnchor = FEnd = P;
  if (Blocks) {
    Integer S, E;
    GridBlockRows(P.Y, S, E);  // a block may begin before the grid does
    FAnchor.Y = S;
    FEnd.Y = E;
  }
  Invalidate();
}

// Accepts (C, R) as the end point when the column Against lies on the same
// date as C, or on the day before or after it in the same schedule.
bool TKxTFDays::SelectAcross(Integer Against, Integer C, Integer R) {
  TKxTFDaysCol* A = FCols->Items(Against);
  TKxTFDaysCol* B = FCols->Items(C);
  const bool SameName = A->GetSchedName() == B->GetSchedName();
  const Int64 DayDiff = std::abs(DayNumber(A->GetSchedDate()) - DayNumber(B->GetSchedDate()));
  const bool Blocks = FTimeBlocks->Count() > 0;
  if (Blocks && SameName && DayDiff == 1 && GetSelStart().X != C) SetSelStart(TPoint(C, GetSelStart().Y));
  if (!((SameName && DayDiff == 1 && !Blocks) || DayDiff == 0)) return false;
  FTimeSpan = (SameName && DayDiff == 1) || (FTimeSpan && SameName && DayDiff == 0);
  FEnd = TPoint(C, R);
  Invalidate();
  return true;
}

void TKxTFDays::SetSelEnd(const TPoint& P) {
  Integer C = P.X, R = P.Y;
  const bool Blocks = FTimeBlocks->Count() > 0;
  if (C < 0 || C >= FCols->Count() || R < 0 || R >= RowCount()) return;
  if (Blocks) {
    if (RowToTimeBlock(R) < 0) return;
    Integer S, E;
    GridBlockRows(R, S, E);
    const TPoint Keep = FEnd;
    SetSelStart(TPoint(GetSelStart().X, S));
    FEnd = Keep;
    R = E;
  }
  if (TPoint(C, R) == FEnd || Negative(FAnchor) || Negative(FEnd)) return;
  if (SelectAcross(FEnd.X, C, R)) return;
  if (SelectAcross(FAnchor.X, C, R)) return;
  // Farther away: every column between must show the day after its neighbour.
  const Integer From = std::min(GetSelStart().X, C), To = std::max(GetSelStart().X, C);
  for (Integer I = From + 1; I <= To; ++I) {
    TKxTFDaysCol* L = FCols->Items(I - 1);
    TKxTFDaysCol* N = FCols->Items(I);
    if (L->GetSchedName() != N->GetSchedName() ||
        DayNumber(N->GetSchedDate()) != DayNumber(L->GetSchedDate()) + 1) {
      FTimeSpan = false;
      return;
    }
  }
  FTimeSpan = true;
  FEnd = TPoint(C, R);
  Invalidate();
}

bool TKxTFDays::CellIsSelected(const TPoint& P) {
  const TPoint S = GetSelStart(), E = GetSelEnd();
  if (Negative(S) || Negative(E) || Negative(P) || P.X >= FCols->Count() ||
      S.X >= FCols->Count() || E.X >= FCols->Count())
    return false;
  TKxTFDaysCol* CS = FCols->Items(S.X);
  TKxTFDaysCol* CE = FCols->Items(E.X);
  TKxTFDaysCol* CP = FCols->Items(P.X);
  const bool SameName = CS->GetSchedName() == CE->GetSchedName();
  const Int64 DS = DayNumber(CS->GetSchedDate()), DE = DayNumber(CE->GetSchedDate()),
              DP = DayNumber(CP->GetSchedDate());
  if (SameName && DS == DE)
    return CP->GetSchedName() == CS->GetSchedName() && DP == DS && S.Y <= P.Y && P.Y <= E.Y;
  if (SameName) {
    if (CP->GetSchedName() != CS->GetSchedName() || DP < std::min(DS, DE) || DP > std::max(DS, DE))
      return false;
    if (DP == DS) return P.Y >= S.Y;
    if (DP == DE) return P.Y <= E.Y;
    return true;
  }
  if (DS != DE || DP != DS) return false;
  if (P.Y < std::min(S.Y, E.Y) || P.Y > std::max(S.Y, E.Y)) return false;
  for (Integer I = S.X; I <= E.X; ++I)
    if (FCols->Items(I)->GetSchedName() == CP->GetSchedName()) return true;
  return false;
}

bool TKxTFDays::ColIsSelected(Integer Col) {
  const TPoint S = GetSelStart(), E = GetSelEnd();
  if (S.X < 0 || E.X < 0 || Col < 0 || Col >= FCols->Count() || E.X >= FCols->Count())
    return false;
  TKxTFDaysCol* CS = FCols->Items(S.X);
  TKxTFDaysCol* CE = FCols->Items(E.X);
  TKxTFDaysCol* CP = FCols->Items(Col);
  const bool SameName = CS->GetSchedName() == CE->GetSchedName();
  const Int64 DS = DayNumber(CS->GetSchedDate()), DE = DayNumber(CE->GetSchedDate()),
              DP = DayNumber(CP->GetSchedDate());
  if (SameName)
    return CP->GetSchedName() == CS->GetSchedName() && DP >= std::min(DS, DE) &&
           DP <= std::max(DS, DE);
  if (DS != DE || DP != DS) return false;
  for (Integer I = S.X; I <= E.X; ++I)
    if (FCols->Items(I)->GetSchedName() == CP->GetSchedName()) return true;
  return false;
}

bool TKxTFDays::RowIsSelected(Integer Row) {
  const TPoint S = GetSelStart(), E = GetSelEnd();
  if (Negative(S) || Negative(E) || E.X >= FCols->Count()) return false;
  TKxTFDaysCol* CS = FCols->Items(S.X);
  TKxTFDaysCol* CE = FCols->Items(E.X);
  if (DayNumber(CS->GetSchedDate()) == DayNumber(CE->GetSchedDate()))
    return S.Y <= Row && Row <= E.Y;
  if (CS->GetSchedName() == CE->GetSchedName()) return Row >= S.Y || Row <= E.Y;
  return false;
}

bool TKxTFDays::GroupHdrIsSelected(Integer Col) {
  Integer S, E;
  GetGroupStartEndCols(Col, S, E);
  for (Integer I = S; I <= E; ++I)
    if (ColIsSelected(I)) return true;
  return false;
}

bool TKxTFDays::BlockHdrIsSelected(Integer Row) {
  if (RowToTimeBlock(Row) < 0) return false;
  Integer S, E;
  GetBlockStartEndRows(Row, S, E);
  for (Integer R = S; R <= E; ++R)
    if (RowIsSelected(R)) return true;
  return false;
}

std::vector<TPoint> TKxTFDays::EnumSelCells() {
  std::vector<TPoint> Cells;
  if (!ValidSelection()) return Cells;
  for (Integer C = 0; C < FCols->Count(); ++C)
    for (Integer R = 0; R < RowCount(); ++R)
      if (CellIsSelected(TPoint(C, R))) Cells.emplace_back(C, R);
  return Cells;
}

std::vector<Integer> TKxTFDays::EnumSelCols() {
  std::vector<Integer> Cols;
  if (!ValidSelection()) return Cols;
  for (Integer C = 0; C < FCols->Count(); ++C)
    if (ColIsSelected(C)) Cols.push_back(C);
  return Cols;
}

std::vector<Integer> TKxTFDays::EnumSelRows() {
  std::vector<Integer> Rows;
  if (!ValidSelection()) return Rows;
  for (Integer R = 0; R < RowCount(); ++R)
    if (RowIsSelected(R)) Rows.push_back(R);
  return Rows;
}

void TKxTFDays::SetSelAppt(TKxTFAppt* Appt) {
  // The handlers, and the edit the change commits, may free this view or
  // the appointment: a freed one is not selected.
  TKxTFWatch Alive(FHint->Watches());
  std::optional<TKxTFWatch> Kept;
  auto Watch = [&Kept](TKxTFAppt* A) {
    Kept.reset();
    if (A) Kept.emplace(A->Watches());
  };
  auto Still = [&Kept](TKxTFAppt*& A) {
    if (Kept && Kept->Gone) A = nullptr;
  };
  Watch(Appt);
  if (OnSelectingAppt) {
    TKxTFAppt* Asked = Appt;
    OnSelectingAppt(this, Appt);  // may hand back another appointment
    if (Alive.Gone) return;
    if (Appt == Asked)
      Still(Appt);
    else
      Watch(Appt);
  }
  if (Appt == FSelAppt) return;
  FinishEditAppt();
  if (Alive.Gone) return;
  Still(Appt);
  if (OnSelectAppt) {
    OnSelectAppt(this, FSelAppt, Appt);
    if (Alive.Gone) return;
    Still(Appt);
  }
  FSelAppt = Appt;
  if (OnSelectedAppt) {
    OnSelectedAppt(this);
    if (Alive.Gone) return;
  }
  Invalidate();
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------
void TKxTFDays::MoveFocus(TShiftState Shift) {
  const TPoint P(FFocusedCol, FFocusedRow);
  if (Shift.Contains(ssShift))
    SetSelEnd(P);
  else
    SetSelStart(P);
  if (FFocusedCol >= 0) ColInView(FFocusedCol);
  if (FFocusedRow >= 0) RowInView(FFocusedRow);
}

void TKxTFDays::KeyDown(Word& Key, TShiftState Shift) {
  {
    TKxTFWatch Alive(FHint->Watches());  // OnKeyDown may free this view
    TKxTFControl::KeyDown(Key, Shift);
    if (Alive.Gone) {
      Key = 0;  // taken: there is no view left to hand it on to
      return;
    }
  }
  const bool Ctrl = Shift.Contains(ssCtrl), Alt = Shift.Contains(ssAlt),
             Sh = Shift.Contains(ssShift);
  const Integer Rows = RowCount(), Page = FullVisibleRows();
  // The focus events may free this view: the key then goes no further.
  TKxTFWatch Alive(FHint->Watches());
  auto FocusRow = [&](Integer Row) {
    if (Rows > 0) SetFocusedRow(std::clamp(Row, 0, Rows - 1));
    return !Alive.Gone;
  };
  auto FocusCol = [&](Integer Col) {
    if (FCols->Count() > 0) SetFocusedCol(std::clamp(Col, 0, FCols->Count() - 1));
    return !Alive.Gone;
  };
  // Moves the template's date by days or months; at the ends of the years 1
  // to 9999 a key changes nothing.
  auto DatesBy = [&](Integer Days, Integer Months) {
    if (FTemplate->GetActiveTemplate() == agtNone) return;
    TDateTime To = BaseDate() + Days;
    if (Months != 0 && !MonthsOn(BaseDate(), Months, To)) return;
    if (DaysShowable(FTemplate.get(), To)) GotoDate(To);
  };
  // Brings a time of day into view; a time the grid does not show changes
  // nothing.
  auto TimeInView = [&](TDateTime T) {
    const Integer Row = RowOfTimeInGrid(T);
    if (Row >= 0) RowInView(Row);
  };
  switch (Key) {
    case VK_ESCAPE:
      if (!CancelDragging()) return;  // left to the form (a Cancel button)
      break;
    case VK_RETURN:
      if (Alt && !Ctrl && FSelAppt && FFocusedCol >= 0) EditAppt(FFocusedCol, FSelAppt);
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      const bool Up = Key == VK_PRIOR;
      if (Ctrl) {
        DatesBy(0, Up ? -1 : 1);
      } else if (!Alt) {
        if (Up) {
          SetTopRow(std::max(FTopRow - Page, 0));
          if (Alive.Gone || !FocusRow(std::max(FFocusedRow - Page, FTopRow))) break;
        } else {
          SetTopRow(std::min(FTopRow + Page, Rows - Page));
          if (Alive.Gone || !FocusRow(std::min(FFocusedRow + Page, Rows - 1))) break;
        }
        MoveFocus(Shift);
      }
      break;
    }
    case VK_END:
      if (Ctrl) {
        TimeInView(AdjustEndTime(FPrimeTime->GetEndTime()));
      } else if (!Alt && Rows > 0) {
        RowInView(Rows - 1);
        if (!Alive.Gone && FocusRow(Rows - 1)) MoveFocus(Shift);
      }
      break;
    case VK_HOME:
      if (Ctrl) {
        const Integer Row = TimeToRow(FPrimeTime->GetStartTime());
        if (Row >= 0) SetTopRow(Row);
      } else if (!Alt) {
        SetTopRow(0);
        if (!Alive.Gone && FocusRow(0)) MoveFocus(Shift);
      }
      break;
    case VK_LEFT:
    case VK_RIGHT: {
      const bool Left = Key == VK_LEFT;
      if (Ctrl) {
        DatesBy(Left ? -1 : 1, 0);
      } else if (Alt) {
        if (Left) SelFirstApptPrevCol(); else SelFirstApptNextCol();
      } else if (FCols->Count() > 0) {
        if (FocusCol(Left ? std::max(FFocusedCol - 1, 0) : FFocusedCol + 1)) MoveFocus(Shift);
      }
      break;
    }
    case VK_UP:
    case VK_DOWN: {
      const bool Up = Key == VK_UP;
      if (Ctrl) {
        DatesBy(Up ? -7 : 7, 0);
      } else if (Alt) {
        if (Up) SelPrevAppt(); else SelNextAppt();
      } else {
        if (FocusRow(Up ? std::max(FFocusedRow - 1, 0) : FFocusedRow + 1)) MoveFocus(Shift);
      }
      break;
    }
    case VK_INSERT:
    case VK_DELETE: {
      const bool Ins = Key == VK_INSERT;
      if (Ctrl && !Sh && !Alt) {
        const auto* B = std::begin(GranSteps);
        const auto* E = std::end(GranSteps);
        const auto* At = std::find(B, E, FGranularity);
        if (At != E) {
          if (Ins && At + 1 != E) SetGranularity(*(At + 1));
          if (!Ins && At != B) SetGranularity(*(At - 1));
        }
      } else if (!Ctrl && !Alt) {
        if (Ins) {
          if (Sh) DoInsertSchedule(); else DoInsertAppt();
        } else {
          if (Sh) DoDeleteSchedule(); else DoDeleteAppt();
        }
      }
      break;
    }
    default:
      if (Key >= VK_F1 && Key <= VK_F12) {
        if (!Ctrl) break;
        Integer Hour = Key == VK_F12 ? 0 : Key - VK_F1 + 1;
        if (Sh) Hour += 12;
        TimeInView(EncodeTime(Word(Hour), 0, 0, 0));
        break;
      }
      return;
  }
  Key = 0;
}

void TKxTFDays::KeyPress(Char& Key) {
  TKxTFControl::KeyPress(Key);
  QuickEntry(Key);
}

void TKxTFDays::QuickEntry(Char Key) {
  // Characters arrive one UTF-8 code unit at a time: the appointment is
  // made once the whole character is in.
  String Typed;
  if (TakeTypedChar(FPendingChar, Key, Typed)) QuickEntry(Typed);
}

// ---------------------------------------------------------------------------
// Appointment navigation
// ---------------------------------------------------------------------------
void TKxTFDays::ApptInView(TKxTFAppt* Appt, Integer Col) {
  TKxTFDaysCol* Column = FCols->Items(Col);
  if (!Column->Schedule()) return;
  Integer S, E;
  CalcStartEndRows(Appt, Column->GetSchedDate(), S, E);
  RowInView(std::clamp(S, 0, RowCount() - 1));
  ColInView(Col);
}

void TKxTFDays::SelApptCell(TKxTFAppt* Appt, Integer Col) {
  TKxTFDaysCol* Column = FCols->Items(Col);
  if (!Column->Schedule() || !Column->Schedule()->ApptByID(Appt->ID())) return;
  Integer S, E;
  CalcStartEndRows(Appt, Column->GetSchedDate(), S, E);
  S = std::clamp(S, 0, RowCount() - 1);
  SetSelStart(TPoint(Col, S));
  SetFocusedCol(Col);
  SetFocusedRow(S);
}

bool TKxTFDays::SelectFound(TKxTFAppt* Appt, Integer Col) {
  if (!Appt) return false;
  {
    // A selection handler that frees the view or the appointment ends the move.
    TKxTFWatch Alive(FHint->Watches()), Kept(Appt->Watches());
    SetSelAppt(Appt);
    if (Alive.Gone || Kept.Gone) return true;
  }
  ApptInView(Appt, Col);
  SelApptCell(Appt, Col);
  return true;
}

void TKxTFDays::SelFirstAppt() {
  for (Integer C = 0; C < FCols->Count(); ++C)
    if (SelectFound(FCols->Items(C)->GetFirstAppt(), C)) return;
}

void TKxTFDays::SelLastAppt() {
  for (Integer C = FCols->Count() - 1; C >= 0; --C)
    if (SelectFound(FCols->Items(C)->GetLastAppt(), C)) return;
}

void TKxTFDays::SelNextAppt() {
  for (Integer C = std::max(FFocusedCol, 0); C < FCols->Count(); ++C) {
    TKxTFDaysCol* Col = FCols->Items(C);
    TKxTFAppt* A = FSelAppt && Col->ApptInCol(FSelAppt) ? Col->GetNextAppt(FSelAppt)
                                                        : Col->GetFirstAppt();
    if (SelectFound(A, C)) return;
  }
}

void TKxTFDays::SelPrevAppt() {
  for (Integer C = FFocusedCol >= 0 ? FFocusedCol : FCols->Count() - 1; C >= 0; --C) {
    TKxTFDaysCol* Col = FCols->Items(C);
    TKxTFAppt* A = FSelAppt && Col->ApptInCol(FSelAppt) ? Col->GetPrevAppt(FSelAppt)
                                                        : Col->GetLastAppt();
    if (SelectFound(A, C)) return;
  }
}

void TKxTFDays::SelFirstApptNextCol() {
  for (Integer C = FFocusedCol + 1; C < FCols->Count(); ++C)
    if (SelectFound(FCols->Items(C)->GetFirstAppt(), C)) return;
}

void TKxTFDays::SelFirstApptPrevCol() {
  for (Integer C = std::min(std::max(FFocusedCol - 1, 0), FCols->Count() - 1); C >= 0; --C)
    if (SelectFound(FCols->Items(C)->GetFirstAppt(), C)) return;
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------
void TKxTFDays::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!GetEnabled()) return;
  if (FHint) FHint->ReleaseHandle();
  {
    TKxTFWatch Alive(FHint->Watches());  // OnMouseDown may free this view
    TKxTFControl::MouseDown(Button, Shift, X, Y);
    if (Alive.Gone) return;
  }
  if (Shift.Contains(ssDouble)) return;
  {
    TKxTFWatch Alive(FHint->Watches());  // so may OnEnter and the focus events
    FocusView();
    if (Alive.Gone) return;
  }
  TKxTFDaysCoord Coord = PtToCell(X, Y);
  if (Button != mbLeft) return;
  FPressCol = Coord.Col;
  FLastMouse = TPoint(X, Y);
  FLastShift = Shift;
  const TKxTFDaysState What = CanDragWhat(Coord);
  if (What == agsMoveAppt) {
    StartAutoScrollTimer();
    BeginDrag(false, -1);
    return;
  }
  if (What == agsSizeAppt) {
    StartAutoScrollTimer();
    BeginDragging(Coord, agsSizeAppt, FSelAppt);
    return;
  }
  {
    TKxTFWatch Alive(FHint->Watches());  // so may the selection's handlers
    SetSelAppt(Coord.Appt);
    if (Alive.Gone) return;
  }
  Coord = PtToCell(X, Y);
  {
    TKxTFWatch Alive(FHint->Watches());  // and the focus events
    if (Coord.Col >= 0) SetFocusedCol(Coord.Col);
    if (Alive.Gone) return;
    if (Coord.Row >= 0) SetFocusedRow(Coord.Row);
    if (Alive.Gone) return;
  }
  if (Coord.Col >= 0 && Coord.Row >= 0)
    SetSelStart(TPoint(Coord.Col, Coord.Row));
  else if (Coord.Col == -1 && Coord.Row >= 0)
    SetSelStart(TPoint(FFocusedCol, Coord.Row));
  else if (Coord.Row == -1 && Coord.Col >= 0)
    SetSelStart(TPoint(Coord.Col, FFocusedRow));
  if (What != agsNormal) {
    BeginDragging(Coord, What, nullptr);
    return;
  }
  FSelecting = !FSelAppt;
  StartAutoScrollTimer();
  if (FSelAppt && Coord.Col >= 0) EditAppt(Coord.Col, FSelAppt);
}

void TKxTFDays::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (!GetEnabled()) return;
  {
    TKxTFWatch Alive(FHint->Watches());  // OnMouseMove may free this view
    TKxTFControl::MouseMove(Shift, X, Y);
    if (Alive.Gone) return;
  }
  const TKxTFDaysCoord Coord = PtToCell(X, Y);
  if (FState == agsNormal && FHint) {
    // A hint shown at once runs OnShowHint, whose handler may free this view.
    TKxTFWatch Hint(FHint->Watches());
    if (Coord.Appt)
      DoApptHint(Coord);
    else
      DoCellHint(Coord);
    if (Hint.Gone) return;
  }
  if (!Focused() && !Designing()) return;
  FLastMouse = TPoint(X, Y);
  FLastShift = Shift;
  if (FState >= agsSizeCol && FState <= agsMoveCol) {
    ContinueDragging(Coord, FDragAppt);
    return;
  }
  if (FState == agsSizeAppt) {
    SetAutoScrollDir(X, Y, 0);
    if (FAutoScrollDir == asdNowhere) ContinueDragging(DragCoordAt(X, Y), FDragAppt);
    return;
  }
  if (FState == agsMoveAppt) return;
  if (!FSelecting || !Shift.Contains(ssLeft) || FCols->Count() == 0) return;
  const Integer Col = Coord.Col >= 0 ? Coord.Col : FLeftCol;
  const Integer Row = Coord.Row >= 0 ? std::min({Coord.Row, RowCount() - 1, BottomRow() + 1})
                      : FAutoScrollDir == asdDown ? RowCount() - 1
                                                  : FTopRow;
  if (Col < 0 || Row < 0) return;
  SetFocusedCol(Col);
  SetFocusedRow(Row);
  const TPoint OldEnd = FEnd;
  SetSelEnd(TPoint(Col, Row));
  if (FHint) {
    TKxTFWatch Hint(FHint->Watches());
    ShowSelHint(Coord, FEnd.X != OldEnd.X || FEnd.Y != OldEnd.Y);
    if (Hint.Gone) return;  // freed by the hint's handler
  }
  SetAutoScrollDir(X, Y, 0);
}

void TKxTFDays::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!GetEnabled()) return;
  {
    TKxTFWatch Alive(FHint->Watches());  // OnMouseUp may free this view
    TKxTFControl::MouseUp(Button, Shift, X, Y);
    if (Alive.Gone) return;
  }
  if (Button != mbLeft) return;
  KillAutoScrollTimer();
  FSelecting = false;
  if (FState == agsNormal && FHint) FHint->ReleaseHandle();
  if (FState >= agsSizeCol && FState <= agsMoveCol) {
    EndDragging(PtToCell(X, Y), FDragAppt);
    return;
  }
  if (FState == agsSizeAppt) EndDragging(DragCoordAt(X, Y), FDragAppt);
}

bool TKxTFDays::CancelDragging() {
  if (FState == agsNormal || FState == agsMoveAppt) return false;
  KillAutoScrollTimer();
  DrawDrag(FDragCoord, FDragAppt, true);
  if (FHint) FHint->ReleaseHandle();
  FState = agsNormal;
  FDragAppt = nullptr;
  return true;
}

bool TKxTFDays::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  TKxTFWatch Alive(FHint->Watches());  // OnMouseWheelDown may free this view
  const bool Handled = TKxTFControl::DoMouseWheelDown(Shift, MousePos);
  if (Alive.Gone) return true;
  if (!Handled && FTopRow < RowCount() - FullVisibleRows()) SetTopRow(FTopRow + 1);
  return true;
}

bool TKxTFDays::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  TKxTFWatch Alive(FHint->Watches());  // OnMouseWheelUp may free this view
  const bool Handled = TKxTFControl::DoMouseWheelUp(Shift, MousePos);
  if (Alive.Gone) return true;
  if (!Handled && FTopRow > 0) SetTopRow(FTopRow - 1);
  return true;
}

// ---------------------------------------------------------------------------
// Navigation by dates (through the template)
// ---------------------------------------------------------------------------
void TKxTFDays::GotoDate(TDateTime Date) {
  if (FTemplate->GetActiveTemplate() == agtNone) return;
  if (!DaysShowable(FTemplate.get(), Date))
    throw EKxTFDaysError("The days shown would lie outside the years 1 to 9999");
  if (FTemplate->GetActiveTemplate() == agtLinear) {
    TKxTFWatch Alive(FHint->Watches());  // the date events may free this view
    FTemplate->SetLinearStartDate(Date);
    if (Alive.Gone) return;
  }
  if (FTemplate->GetActiveTemplate() == agtComparative) FTemplate->SetCompDate(Date);
}

TDateTime TKxTFDays::BaseDate() const {
  return FTemplate->GetActiveTemplate() == agtLinear ? FTemplate->GetLinearStartDate()
                                                      : FTemplate->GetCompDate();
}

void TKxTFDays::ScrollDays(Integer N) {
  if (FTemplate->GetActiveTemplate() == agtNone) return;
  GotoDate(BaseDate() + N);
}

void TKxTFDays::ScrollMonths(Integer N) {
  if (FTemplate->GetActiveTemplate() == agtNone) return;
  TDateTime To;
  if (!MonthsOn(BaseDate(), N, To)) throw EKxTFDaysError("The date lies outside the years 1 to 9999");
  GotoDate(To);
}

void TKxTFDays::ScrollYears(Integer N) {
  if (FTemplate->GetActiveTemplate() == agtNone) return;
  Word Y, M, D;
  DecodeDate(BaseDate(), Y, M, D);
  const Int64 Year = Int64(Y) + N;
  if (Year < 1 || Year > 9999) throw EKxTFDaysError("The date lies outside the years 1 to 9999");
  GotoDate(EncodeDate(Word(Year), M, std::min(D, DaysInAMonth(Word(Year), M))));
}

void TKxTFDays::Navigate(TKxTFControl* Control, TStrings* SchedNames, TKxTFDateList* Dates) {
  TKxTFControl::Navigate(Control, SchedNames, Dates);
  if (FTemplate->GetIgnoreNav() || !Dates || Dates->Count() == 0) return;
  switch (FTemplate->GetActiveTemplate()) {
    case agtLinear:
    case agtComparative: GotoDate(Dates->GetDate(0)); return;
    case agtNone: break;
  }
  const Integer Names = SchedNames ? SchedNames->Count() : 0;
  FCols->BeginUpdate();
  try {
    FCols->Clear();
    const bool ByDate = FGrouping == grDate;
    const Integer Outer = ByDate ? Dates->Count() : Names, Inner = ByDate ? Names : Dates->Count();
    for (Integer O = 0; O < Outer; ++O)
      for (Integer I = 0; I < Inner; ++I) {
        const Integer D = ByDate ? O : I, N = ByDate ? I : O;
        FCols->Add()->SetSchedule(SchedNames->Strings(N), Dates->GetDate(D));
      }
  } catch (...) {
    FCols->EndUpdate();
    throw;
  }
  FCols->EndUpdate();
}

// ---------------------------------------------------------------------------
// In-place editing and quick entry
// ---------------------------------------------------------------------------
void TKxTFDays::EditAppt(Integer Col, TKxTFAppt* Appt) {
  FEditor->QuickEntry = false;
  EnsureCol(Col);
  if (!FCols->Items(Col)->Schedule() || !Appt || !FOptions.Contains(agoEditing) || !CanEdit()) return;
  bool Allow = true;
  // OnBeginEdit, OnGetApptDrawInfo and OnFailEditor may free this view or
  // the appointment: nothing is opened then.
  TKxTFWatch Alive(FHint->Watches()), Kept(Appt->Watches());
  if (OnBeginEdit) OnBeginEdit(this, Appt, Allow);
  if (Alive.Gone || Kept.Gone || !Allow) return;
  TKxTFDaysApptDrawInfo Info;
  GetApptDrawInfo(&Info, Appt, FSelApptAttr.get());
  if (Alive.Gone || Kept.Gone) return;
  FEditor->SetFont(Info.Font.get());
  FEditor->SetColor(Info.Color);
  const Integer Inset = 2 * (Info.FrameWidth / 2);
  TRect R;
  if (!TryGetApptRect(Col, Appt, R)) return;
  InflateRect(R, -Inset, -Inset);
  if (FApptBar->GetVisible()) R.Left += FApptBar->GetWidth();
  AdjustForMargins(R);
  {
    // The text starts right of the pictures, as when painting.
    TKxTFPicDrawList Pics;
    Integer PicsHeight = 0, PicsWidth = 0;
    CreatePicDrawList(R, Appt, Pics);
    FilterPicDrawList(R, Pics, PicsHeight, PicsWidth);
    if (!Pics.empty()) R.Left += PicsWidth;
  }
  TRect B;
  IntersectRect(B, R, GetDataAreaRect());
  bool Border = false;
  if (RectWidth(B) < FThresholds->GetEditWidth() || RectHeight(B) < FThresholds->GetEditHeight()) {
    // Too small to type in: the application may place the editor elsewhere
    // (it then gets a border) or refuse the edit.
    bool Fail = false;
    if (OnFailEditor) OnFailEditor(this, Col, Appt, B, Fail);
    if (Alive.Gone || Kept.Gone || Fail) return;
    Border = true;
  }
  if (RectWidth(B) <= 0 || RectHeight(B) <= 0) return;
  FEditor->SetBorderStyle(Border ? bsSingle : bsNone);
  FEditor->SetBounds(B.Left, B.Top, RectWidth(B), RectHeight(B));
  FEditor->Appt = Appt;
  const String D = Appt->GetDescription();
  FEditor->SetText(FOptions.Contains(agoFormattedDesc) ? D : RemoveLineBreaks(D));
  FEditor->Opened = FEditor->GetText();
  Repaint();
  FEditor->Show();
  if (!Designing() && FEditor->CanFocus()) FEditor->SetFocus();
  FEditor->SetSelStart(0);
  FEditor->SetSelLength(0);
}

bool TKxTFDays::FinishEditApptKept() {
  TKxTFWatch Alive(FHint->Watches());
  FinishEditAppt();
  return !Alive.Gone;
}

void TKxTFDays::FinishEditAppt() {
  if (!FEditor) return;
  TKxTFAppt* A = FEditor->Appt;
  bool Quick = FEditor->QuickEntry;
  FEditor->Appt = nullptr;
  FEditor->QuickEntry = false;
  // Writing the text posts the appointment: the store's handler may free
  // this view (closing its form), editor and all.
  TKxTFWatch Alive(FHint->Watches());
  // The editor closes even when the store refuses the text.
  try {
    const String Text = FEditor->GetText();
    // Looking at an appointment's text changes nothing: only a text the
    // user changed is written (a quick-entry appointment always is).
    if (A && (Quick || Text != FEditor->Opened)) {
      A->SetDescription(FOptions.Contains(agoFormattedDesc)
                            ? Text
                            : EditedKeepingLineBreaks(A->GetDescription(), FEditor->Opened, Text));
      // A quick-entry appointment waits in an update block until its text
      // is in: only now does it reach the application's store.
      if (Quick) {
        Quick = false;
        A->EndUpdate();
      }
    }
  } catch (...) {
    if (Quick && !Alive.Gone) A->EndUpdate();
    if (!Alive.Gone && FEditor->GetVisible()) FEditor->Hide();
    throw;
  }
  if (Alive.Gone) return;
  if (FEditor->GetVisible()) FEditor->Hide();
}

void TKxTFDays::CancelEditAppt() {
  if (!FEditor) return;
  TKxTFAppt* A = FEditor->Appt;
  const bool Quick = FEditor->QuickEntry;
  // With no appointment left, the editor losing the focus writes nothing.
  FEditor->Appt = nullptr;
  FEditor->QuickEntry = false;
  const bool HadFocus = FEditor->Focused();
  if (FEditor->GetVisible()) FEditor->Hide();
  // A quick-entry appointment waits in its update block, never posted.
  if (Quick && A) delete A;
  if (HadFocus && !Focused() && Showing() && CanFocus()) SetFocus();
}

void TKxTFDays::QuickEntry(const String& Typed) {
  if (Typed.empty() || static_cast<unsigned char>(Typed[0]) < 32 || !ValidSelection() || FSelAppt ||
      !FOptions.Contains(agoQuickEntry) || !FOptions.Contains(agoEditing) || !CanEdit())
    return;
  const TPoint S = GetSelStart(), E = GetSelEnd();
  TDateTime StartDate = std::floor(FCols->Items(S.X)->GetSchedDate());
  TDateTime EndDate = std::floor(FCols->Items(E.X)->GetSchedDate());
  TDateTime StartTime = RowToTime(S.Y);
  TDateTime EndTime = RowToTime(E.Y) + FGranularity / 1440.0;
  if (E.Y == RowCount() - 1) EndTime -= 1.0 / 86400.0;
  String ID;
  bool Confirm = true;
  if (OnCreateQuickEntry) {
    TKxTFWatch Alive(FHint->Watches());  // the handler may free this view
    OnCreateQuickEntry(this, ID, StartDate, StartTime, EndDate, EndTime, Confirm);
    if (Alive.Gone) return;
  }
  TKxTFScheduleManager* M = GetScheduleManager();
  if (!Confirm || !M) return;
  TKxTFAppt* A = M->dbNewAppt(ID);
  // Nothing is posted while the appointment is set up and its text typed:
  // Escape then leaves no record behind in the application's store.
  A->BeginUpdate();
  A->Persistent = true;
  try {
    A->SetStartEnd(StartDate, StartTime, EndDate, EndTime);
    for (Integer C = S.X; C <= E.X; ++C)
      if (ColIsSelected(C)) A->AddSchedule(FCols->Items(C)->GetSchedName());
  } catch (...) {
    delete A;
    throw;
  }
  A->Persistent = false;
  for (Integer C = S.X; C <= E.X; ++C) FCols->Items(C)->RefreshMap();
  // The selection's and the edit's handlers may free this view or the new
  // appointment (which then has nothing to finish).
  TKxTFWatch Alive(FHint->Watches()), Kept(A->Watches());
  SetSelAppt(A);
  if (Alive.Gone || Kept.Gone) return;
  EditAppt(S.X, A);
  if (Alive.Gone || Kept.Gone) return;
  if (FEditor->Appt != A) {
    // The editor could not open (editing refused, no room): the appointment
    // is kept as it is.
    A->EndUpdate();
    return;
  }
  FEditor->SetText(Typed);
  FEditor->SetSelStart(Integer(Typed.size()));
  FEditor->QuickEntry = true;
  if (OnQuickEntry) OnQuickEntry(this);
}

}  // namespace kx
