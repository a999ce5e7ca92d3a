// The day view printer: drawing one page (headers, cells, appointments).
#include "KxTFDays.h"

#include <cmath>

#include "SysUtils.h"

namespace kx {


// Paints one page of the day view onto a canvas from its page record. DrawBody fills the page,
// then draws the corner, the headers, the cells and last the appointments, so later steps cover
// earlier ones. CellRect is the base of the geometry: row -1 means the column titles, row -2 the
// group band and column -1 the row header. GetApptRect builds on it and on the column's map, which
// places overlapping appointments side by side. Event handlers run in between and may abort the
// job or change the data, so the loops test Aborted() again and DrawAppts looks its objects up
// afresh.
TRect TKxTFDaysPrinter::CellRect(Integer Col, Integer Row, const TKxTFDaysPageInfo& I) const {
  // Hdrs includes Group. With Group 40 and Hdrs 100, a column title fills 40 to 100 and the first
  // row starts at 100.
  const Integer RowHdr = Px(FRowHdrWidth, true), Group = Px(CalcGroupHdrHeight(), false),
                Hdrs = Px(CalcGroupColHdrsHeight(), false);
  const Integer X0 = I.ShowRowHdr ? RowHdr : 0, Y0 = I.ShowColHdr ? Hdrs : 0;
  const bool InRows = Row >= I.StartRow && Row <= I.EndRow, InCols = Col >= I.StartCol && Col <= I.EndCol;
  // With a row header of 200, StartCol 3 and columns 300 wide, column 4 starts at 200 + 1 * 300 =
  // 500.
  const Integer Y = Y0 + (Row - I.StartRow) * I.PageRowHeight, X = X0 + (Col - I.StartCol) * I.PageColWidth;
  // Has to come before the general Row < 0 case, which would answer row -2 with the column title's
  // cell. The group is cut to the data area, as it may begin or end on another page.
  if (Row == -2 && Col >= 0) {
    TRect R = VirtualGroupHdrRect(Col, I);
    const TRect Band(X0, 0, X0 + GetDataWidth(I.ShowRowHdr), Group);
    TRect Out;
    return IntersectRect(Out, R, Band) ? Out : TRect();
  }
  // The corner exists only where both headers are shown.
  if (Col < 0 && Row < 0) return I.ShowRowHdr && I.ShowColHdr ? TRect(0, 0, RowHdr, Hdrs) : TRect();
  if (Col < 0 && InRows) return I.ShowRowHdr ? TRect(0, Y, RowHdr, Y + I.PageRowHeight) : TRect();
  if (InCols && Row < 0) return I.ShowColHdr ? TRect(X, Group, X + I.PageColWidth, Hdrs) : TRect();
  if (InCols && InRows) return TRect(X, Y, X + I.PageColWidth, Y + I.PageRowHeight);
  // Cells off the page give an empty rectangle, so callers must bring a row into the page's range
  // before relying on its position.
  return TRect();
}

// Neighbouring columns with the same title form a group, and the search runs over all columns, not
// just the page's. With titles A, A, B, A, column 1 gives 0 to 1 and column 3 gives 3 to 3: equal
// titles that do not touch are separate groups.
void TKxTFDaysPrinter::GetGroupStartEndCols(Integer Col, Integer& StartCol, Integer& EndCol) const {
  const String& T = this->Col(Col)->GetGroupTitle();
  StartCol = EndCol = Col;
  while (StartCol > 0 && this->Col(StartCol - 1)->GetGroupTitle() == T) --StartCol;
  while (EndCol < FCols->Count() - 1 && this->Col(EndCol + 1)->GetGroupTitle() == T) ++EndCol;
}

// The group's full extent, as if the page had no edges. For a group of columns 2 to 5 on a page
// starting at column 4, with a header of 200 and columns of 300, Left is 200 - 600 = -400 and the
// right edge 800. CellRect then cuts this to 200 to 800, which is columns 4 and 5.
TRect TKxTFDaysPrinter::VirtualGroupHdrRect(Integer Col, const TKxTFDaysPageInfo& I) const {
  Integer S, E;
  GetGroupStartEndCols(Col, S, E);
  const Integer X0 = I.ShowRowHdr ? Px(FRowHdrWidth, true) : 0;
  const Integer Left = X0 + (S - I.StartCol) * I.PageColWidth;
  return TRect(Left, 0, Left + I.PageColWidth * (E - S + 1), Px(CalcGroupHdrHeight(), false));
}

// clDefault on the appointment means that it has no colour of its own.
TColor TKxTFDaysPrinter::GetApptDispColor(TKxTFAppt* Appt) const {
  return Appt->GetColor() == clDefault ? FApptAttr->GetColor() : Appt->GetColor();
}

Integer TKxTFDaysPrinter::GetMajorTickLength() { return Px(FRowHdrWidth, true); }

Integer TKxTFDaysPrinter::GetMinorTickLength(TCanvas* C) {
  TFont Old;
  // A copy of the font, not the pointer, because the canvas font is changed in place and has to be
  // put back for the caller.
  Old.Assign(C->Font());
  C->Font()->Assign(FFancyRowHdrAttr->GetMinorFont());
  // A sample as wide as a long label, so the short tick runs under the label's text.
  const Integer W = C->TextWidth("22:22a");
  C->Font()->Assign(&Old);
  return W;
}

// Rows normally show only minutes, such as ":30", as the large number beside them gives the hour.
// The full form is for rows where that number may be absent: hourly rows, and a first row that
// begins in the middle of an hour.
String TKxTFDaysPrinter::GetMinorLabel(Integer Row, const TKxTFDaysPageInfo& I) const {
  String Fmt = ":nn";
  if (FGranularity == 60 || (Row == I.StartRow && !RowStartsHour(Row))) {
    Fmt = "h:nn";
  } else {
    // The first row of the hour in which the page ends. If that is also the page's first row, the
    // page holds a single hour, and this row names it in full.
    const Integer B = HourStartRow(RowToHour(I.EndRow));
    if ((Row == B && !RowStartsHour(Row)) || (B == I.StartRow && Row == B)) Fmt = "h:nn";
  }
  // Only the full form carries the letter: 14:30 becomes "2:30p", or "14:30" with Hr2400 on.
  if (Fmt == "h:nn" && !FFancyRowHdrAttr->GetHr2400()) Fmt = "h:nna/p";
  return FormatDateTime(Fmt, RowToTime(Row));
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
void TKxTFDaysPrinter::DrawBody(TCanvas* C, TRect ARect, Integer PageNum) {
  if (Aborted()) return;
  const TKxTFDaysPageInfo& I = GetPageInfo(PageNum);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  // DrawDataCell relies on this fill, since it leaves cells of the page colour unpainted.
  C->FillRect(ARect);
  DrawCorner(C);
  if (I.ShowColHdr) {
    // DrawGroupHdrs reads the title of the first column at once, so it must not run without
    // columns.
    if (FCols->Count() > 0) {
      DrawGroupHdrs(C, I);
      for (Integer Col = I.StartCol; Col <= I.EndCol && !Aborted(); ++Col) DrawColGroupHdr(C, Col, false, I);
    } else {
      DrawEmptyColHdr(C, I);
    }
  }
  if (I.ShowRowHdr) {
    if (FRowHdrType == rhFancy)
      DrawFancyRowHdrs(C, I);
    else
      for (Integer Row = I.StartRow; Row <= I.EndRow && !Aborted(); ++Row) DrawRowHdr(C, Row, I);
  }
  // The cells go before the appointments, which would otherwise be covered by shading and grid
  // lines.
  for (Integer Row = I.StartRow; Row <= I.EndRow && !Aborted(); ++Row)
    for (Integer Col = I.StartCol; Col <= I.EndCol; ++Col) DrawDataCell(C, Col, Row, I);
  if (!ComponentState().Contains(csDesigning)) DrawAppts(C, I);
  TKxTFPrinter::DrawBody(C, ARect, PageNum);
}

// A flat frame is only the right and bottom edge, as the neighbouring cells supply the other two.
// LineTo leaves out its end point, hence Left - 1. The pen's colour is put back, but its width
// stays 1.
void TKxTFDaysPrinter::DrawFrame(TCanvas* C, const TRect& R, bool Frame3D) {
  const TColor Old = C->Pen()->GetColor();
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(Frame3D ? clBtnShadow : FGridLineColor);
  C->MoveTo(R.Right - 1, R.Top);
  C->LineTo(R.Right - 1, R.Bottom - 1);
  C->LineTo(R.Left - 1, R.Bottom - 1);
  // A light left and top edge against the darker right and bottom gives the raised look.
  if (Frame3D) {
    C->Pen()->SetColor(clBtnHighlight);
    C->MoveTo(R.Left, R.Bottom - 2);
    C->LineTo(R.Left, R.Top);
    C->LineTo(R.Right - 1, R.Top);
  }
  C->Pen()->SetColor(Old);
}

void TKxTFDaysPrinter::DrawCorner(TCanvas* C) {
  const TRect R(0, 0, Px(FRowHdrWidth, true), Px(CalcGroupColHdrsHeight(), false));
  C->Brush()->SetColor(FHdrAttr->GetColor());
  C->FillRect(R);
  if (FHdrAttr->GetFrame3D()) {
    DrawFrame(C, R, true);
  } else if (FRowHdrType == rhFancy) {
    C->Pen()->SetColor(FFancyRowHdrAttr->GetTickColor());
    C->MoveTo(R.Right - 1, R.Top);
    C->LineTo(R.Right - 1, R.Bottom - 1);
    C->LineTo(R.Left - 1, R.Bottom - 1);
  } else {
    DrawFrame(C, R, false);
  }
  if (OnDrawCorner) CallOut([&] { OnDrawCorner(this, C, R, agcTopLeft); });
}

void TKxTFDaysPrinter::DrawGroupHdrs(TCanvas* C, const TKxTFDaysPageInfo& I) {
  if (CalcGroupHdrHeight() <= 0) return;
  // The page's first column gets a header even when its group began on an earlier page. After
  // that, a new one is drawn wherever the title differs from the column before.
  String Last = Col(I.StartCol)->GetGroupTitle();
  DrawColGroupHdr(C, I.StartCol, true, I);
  for (Integer Col = I.StartCol + 1; Col <= I.EndCol; ++Col)
    if (this->Col(Col)->GetGroupTitle() != Last) {
      Last = this->Col(Col)->GetGroupTitle();
      DrawColGroupHdr(C, Col, true, I);
    }
}

// Draws a column title or a group title. They differ in the rectangle, the text, the attribute set
// and the handler, and share the rest.
void TKxTFDaysPrinter::DrawColGroupHdr(TCanvas* C, Integer Col, bool IsGroup, const TKxTFDaysPageInfo& I) {
  TRect R;
  String Text;
  TKxTFDaysHdrAttr* A;
  if (IsGroup) {
    // The part of the group on this page, so that its title is centred on
    // paper also when the group goes on over the next column band.
    R = CellRect(Col, -2, I);
    Text = this->Col(Col)->GetGroupTitle();
    A = FGroupHdrAttr.get();
  } else {
    R = CellRect(Col, -1, I);
    Text = this->Col(Col)->GetTitle();
    A = FHdrAttr.get();
  }
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(A->GetColor());
  C->FillRect(R);
  C->Font()->Assign(A->GetFont());
  TRect T = R;
  InflateRect(T, -2, -2);
  TTextFormat F{tfNoPrefix, tfCenter};
  // The ellipsis styles add their flags and fall through to the matching clip style, so they have
  // its flags as well.
  switch (FColTitleStyle) {
    case ctsSingleEllipsis: F.Include(tfEndEllipsis); [[fallthrough]];
    case ctsSingleClip:
    case ctsHide: F.Include(tfSingleLine); F.Include(tfVerticalCenter); break;
    case ctsMultiEllipsis: F.Include(tfEditControl); F.Include(tfEndEllipsis); [[fallthrough]];
    case ctsMultiClip: F.Include(tfWordBreak); break;
    case ctsRotated: break;
  }
  // Vertical centring works for single lines only. For wrapped text, tfCalcRect measures without
  // drawing, and the top moves down by half the spare height: text 40 high in a cell of 60 starts
  // 10 lower. Text too tall for the cell starts at the top and is cut below.
  if (FColTitleStyle == ctsMultiClip || FColTitleStyle == ctsMultiEllipsis) {
    TRect M = T;
    String S = Text;
    TTextFormat CF = F;
    CF.Include(tfCalcRect);
    C->TextRect(M, S, CF);
    if (M.Height() < T.Height()) T.Top += (T.Height() - M.Height()) / 2;
  }
  C->Brush()->SetStyle(bsClear);
  if (FColTitleStyle == ctsRotated) {
    // Turned as on screen, by the attribute's TitleRotation.
    TRect Bounds;
    DrawAngleText(C, T, Bounds, A->GetTitleRotation(), taCenter, vaCenter, Text);
  } else if (!(FColTitleStyle == ctsHide && C->TextWidth(Text) > T.Width())) {
    // Not reached for ctsHide when the title is wider than the cell: it is left out whole instead
    // of being cut.
    C->TextRect(T, Text, F);
  }
  C->Brush()->SetStyle(bsSolid);
  DrawFrame(C, R, FHdrAttr->GetFrame3D());
  if (IsGroup ? bool(OnDrawGroupHdr) : bool(OnDrawColHdr))
    (IsGroup ? OnDrawGroupHdr : OnDrawColHdr)(this, C, R, Col, false);
}

// With no columns to title, one blank band runs across the data width with a line under it.
void TKxTFDaysPrinter::DrawEmptyColHdr(TCanvas* C, const TKxTFDaysPageInfo& I) {
  const Integer X0 = I.ShowRowHdr ? Px(FRowHdrWidth, true) : 0;
  const TRect R(X0, 0, X0 + GetDataWidth(I.ShowRowHdr), Px(CalcGroupColHdrsHeight(), false));
  C->Brush()->SetColor(FHdrAttr->GetColor());
  C->FillRect(R);
  C->Pen()->SetColor(clGray);
  C->MoveTo(R.Left, R.Bottom - 1);
  C->LineTo(R.Right, R.Bottom - 1);
}

void TKxTFDaysPrinter::DrawRowHdr(TCanvas* C, Integer Row, const TKxTFDaysPageInfo& I) {
  const TRect R = CellRect(-1, Row, I);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FHdrAttr->GetColor());
  C->FillRect(R);
  C->Font()->Assign(FHdrAttr->GetFont());
  // On the filled cell: no second background under the text.
  C->Brush()->SetStyle(bsClear);
  DrawAlignedText(C, R, FormatDateTime(GetTimeFormat(), RowToTime(Row)), 2, 1);
  C->Brush()->SetStyle(bsSolid);
  DrawFrame(C, R, FHdrAttr->GetFrame3D());
  if (OnDrawRowHdr) CallOut([&] { OnDrawRowHdr(this, C, R, Row, false); });
}

// Draws rows with minute labels and a large number for each hour. With half-hour rows from
// midnight and a page of rows 17 to 24, row 17 reads "8:30". At row 18 the hour changes, but 8 had
// only one row here and gets no number. At row 20 the number 9 is drawn across rows 18 and 19, as
// "9a" because it is the page's first.
void TKxTFDaysPrinter::DrawFancyRowHdrs(TCanvas* C, const TKxTFDaysPageInfo& I) {
  const Integer Major = GetMajorTickLength(), Minor = GetMinorTickLength(C);
  Integer PrevHour = RowToHour(I.StartRow);
  bool FirstLabel = true;
  const TKxTFDaysFancyRowHdrAttr* A = FFancyRowHdrAttr.get();
  for (Integer Row = I.StartRow; Row <= I.EndRow && !Aborted(); ++Row) {
    // An hour's number is drawn only once the loop has left that hour or reached the last row.
    // Drawn earlier, it would be wiped out by the fills of the hour's later rows.
    const bool HourChanges = RowToHour(Row) != PrevHour || Row == I.EndRow;
    const TRect R = CellRect(-1, Row, I);
    // The minor row: fill, the right edge, the tick and the label.
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(A->GetColor());
    C->FillRect(R);
    C->Pen()->SetColor(A->GetTickColor());
    C->Pen()->SetWidth(1);
    C->MoveTo(R.Right - 1, R.Top);
    C->LineTo(R.Right - 1, R.Bottom);
    // The line under the last row of an hour crosses the whole header, while the others stay as
    // short as a label.
    const Integer Tick = RowEndsHour(Row) ? Major : Minor;
    C->MoveTo(R.Right - 1, R.Bottom - 1);
    C->LineTo(R.Right - 1 - Tick, R.Bottom - 1);
    C->Font()->Assign(A->GetMinorFont());
    C->Brush()->SetStyle(bsClear);
    TRect L(R.Left, R.Top, R.Right - 2, R.Bottom - 2);
    String Label = GetMinorLabel(Row, I);
    C->TextRect(L, Label, TTextFormat{tfSingleLine, tfVerticalCenter, tfRight, tfNoPrefix});
    if (OnDrawMinorRowHdr) CallOut([&] { OnDrawMinorRowHdr(this, C, R, Row, false); });
    // Skipped on the second row because the finished hour then had one row on the page, too little
    // for the large number.
    if (HourChanges && FGranularity != 60 && Row != I.StartRow + 1) {
      // The hour is cut to the rows on this page, so its number is centred in the visible part.
      TRect Top = CellRect(-1, std::max(HourStartRow(PrevHour), I.StartRow), I);
      TRect Bottom = CellRect(-1, std::min(HourEndRow(PrevHour), I.EndRow), I);
      TRect M(1, std::max(Top.Top, I.ShowColHdr ? Px(CalcGroupColHdrsHeight(), false) : 0),
              Px(FRowHdrWidth, true), Bottom.Bottom - 1);
      String Text;
      if (A->GetHr2400()) {
        Text = IntToStr(PrevHour);
      } else {
        // In the 12-hour form 0 becomes 12 and 13 becomes 1. The letter goes only on the first
        // number of the page and on midnight and noon: "9a", "10", "11", "12p", "1".
        Text = IntToStr(PrevHour == 0 ? 12 : PrevHour > 12 ? PrevHour - 12 : PrevHour);
        if (FirstLabel || PrevHour == 0 || PrevHour == 12) Text += PrevHour < 12 ? "a" : "p";
      }
      C->Font()->Assign(A->GetMajorFont());
      C->TextRect(M, Text, TTextFormat{tfSingleLine, tfVerticalCenter, tfLeft, tfNoPrefix});
      // Row may already belong to the next hour, so the handler gets the row before it.
      if (OnDrawMajorRowHdr) CallOut([&] { OnDrawMajorRowHdr(this, C, M, Row - 1, false); });
      FirstLabel = false;
    }
    if (HourChanges) PrevHour = RowToHour(Row);
    C->Brush()->SetStyle(bsSolid);
  }
}

void TKxTFDaysPrinter::DrawDataCell(TCanvas* C, Integer Col, Integer Row, const TKxTFDaysPageInfo& I) {
  const TRect R = CellRect(Col, Row, I);
  // The page colour gives way to the prime time colour, and OnShadeCell has the last word over
  // both.
  TColor Color = FColor;
  if (Row >= TimeToRow(FPrimeTime->GetStartTime()) &&
      Row <= TimeToRow(AdjustEndTime(FPrimeTime->GetEndTime())))
    Color = FPrimeTime->GetColor();
  if (OnShadeCell) CallOut([&] { OnShadeCell(this, Col, Row, Color); });
  // DrawBody has already filled the page with FColor, so cells of that colour need no fill of
  // their own.
  if (Color != FColor) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color);
    C->FillRect(R);
  }
  C->Pen()->SetColor(FGridLineColor);
  C->Pen()->SetWidth(1);
  // Only the bottom and right lines are drawn. The line ends at Top - 1 because LineTo leaves out
  // its last point.
  C->MoveTo(R.Left, R.Bottom - 1);
  C->LineTo(R.Right - 1, R.Bottom - 1);
  C->LineTo(R.Right - 1, R.Top - 1);
  if (OnDrawDataCell) CallOut([&] { OnDrawDataCell(this, C, R, Col, Row); });
}

// ---------------------------------------------------------------------------
// Appointments
// ---------------------------------------------------------------------------
void TKxTFDaysPrinter::DrawAppts(TCanvas* C, const TKxTFDaysPageInfo& I) {
  if (Aborted()) return;
  // The starting report of 0 is made while no appointment has been drawn, so pages after the first
  // drawn appointment do not reset the progress. An empty first page leaves the set empty, and the
  // next page reports 0 again.
  if (OnApptProgress && FDrawnAppts.empty()) CallOut([&] { OnApptProgress(this, 0, GetApptCount()); });
  ProcessAppMessages();
  // The handlers run between appointments may free the manager, a schedule
  // or columns: the column and its schedule are looked up again each time.
  for (Integer Col = I.StartCol; Col <= I.EndCol && !Aborted(); ++Col) {
    for (Integer A = 0; !Aborted() && Col < FCols->Count(); ++A) {
      TKxTFSched* S = this->Col(Col)->Schedule();
      // The count is read afresh each time round, because the last handler may have removed the
      // schedule or some of its appointments.
      if (!S || A >= S->ApptCount()) break;
      TKxTFDaysCol* K = this->Col(Col);
      TKxTFAppt* Appt = S->GetAppt(A);
      Integer SR, ER;
      CalcStartEndRows(Appt, K->GetSchedDate(), SR, ER);
      // Any overlap with the page's rows counts. On a page of rows 16 to 31, an appointment in
      // rows 30 to 35 is drawn here and again on the page with row 32, while one in rows 32 to 35
      // is passed over.
      if (SR > I.EndRow || ER < I.StartRow) continue;
      // An appointment that came in while the pages were drawn is laid out
      // with the others first.
      if (K->LocateMapCol(Appt, SR < 0 && ER >= 0 ? 0 : SR) < 1) K->RefreshMap();
      DrawAppt(C, Col, Appt, I);
      // Each appointment counts once, however many pages it spans; the
      // total grows with appointments that came in meanwhile.
      if (FDrawnAppts.insert(Appt).second) {
        FApptTotal = std::max(FApptTotal, Integer(FDrawnAppts.size()));
        if (OnApptProgress) CallOut([&] { OnApptProgress(this, Integer(FDrawnAppts.size()), GetApptCount()); });
      }
      ProcessAppMessages();
    }
  }
}

// The rows give the top and bottom. The column's map gives the left and right: M is the
// appointment's place, counted from 1, among the N that share the cell's width.
TRect TKxTFDaysPrinter::GetApptRect(Integer Col, TKxTFAppt* Appt, const TKxTFDaysPageInfo& I) const {
  if (!Appt) return TRect();
  TKxTFDaysCol* K = this->Col(Col);
  Integer S, E;
  CalcStartEndRows(Appt, K->GetSchedDate(), S, E);
  // Begun before the grid's first row, it is placed as if it started at row 0, where the map is
  // also asked.
  if (S < 0 && E >= 0) S = 0;
  E = std::min(E, I.EndRow);
  const Integer M = K->LocateMapCol(Appt, S), N = K->MapColCount(S);
  // The map has to know the appointment before this is called, which is why DrawAppts refreshes it
  // for newcomers.
  if (M < 1) throw EKxTFDaysError(RsEMapColNotFoundForAppointment);
  if (N < 1) throw EKxTFPrinterError(RsECorruptAppointmentMap);
  const TRect First = CellRect(Col, std::max(S, I.StartRow), I);
  // CellRect gives nothing for rows off the page, so the top is counted back from the first
  // visible row. For an appointment starting at row 14 on a page starting at row 16, with rows 50
  // high and cells from 100, it is 100 - 2 * 50 = 0. DrawAppt clips off the part above the cells.
  const Integer Top = S < I.StartRow ? First.Top - (I.StartRow - S) * I.PageRowHeight : First.Top;
  // Pixels left over by the division go one each to the first places, so no gap remains at the
  // cell's edge. A width of 100 for three places gives 34, 33 and 33, starting at 0, 34 and 67.
  const Integer W = I.PageColWidth / N, Rest = I.PageColWidth % N;
  const Integer Left = First.Left + std::min(M - 1, Rest) * (W + 1) + std::max(M - 1 - Rest, 0) * W;
  const Integer Right = Left + W + (M <= Rest ? 1 : 0) - Px(FApptBuffer, true);
  return TRect(Left, Top, Right, CellRect(Col, E, I).Bottom);
}

void TKxTFDaysPrinter::DrawAppt(TCanvas* C, Integer Col, TKxTFAppt* Appt, const TKxTFDaysPageInfo& I) {
  const TRect R = GetApptRect(Col, Appt, I);
  if (R.IsEmpty()) return;
  const Integer X0 = I.ShowRowHdr ? Px(FRowHdrWidth, true) : 0;
  const Integer Y0 = I.ShowColHdr ? Px(CalcGroupColHdrsHeight(), false) : 0;
  const TRect Data(X0, Y0, X0 + GetDataWidth(I.ShowRowHdr), Y0 + GetDataHeight(I.ShowColHdr));
  // Saved before any clip is set, so that the clip ends with this appointment.
  const Integer Level = C->SaveState();
  // Cut by the data area: an appointment that goes on from the page before,
  // one whose handlers draw, or one with pictures (a picture cut short may
  // reach past R). Inside it, a clip would cut nothing and only lengthen the
  // page. The frame, of any width, stays inside R but for half a pixel past
  // its right and bottom edges.
  const TRect Reach(R.Left, R.Top, R.Right + 1, R.Bottom + 1);
  const bool Inside = Reach.Left >= Data.Left && Reach.Top >= Data.Top && Reach.Right <= Data.Right &&
                      Reach.Bottom <= Data.Bottom;
  if (OnGetApptDrawInfo || OnDrawAppt || OnDrawApptBar || FShowPics || !Inside) C->IntersectClipRect(Data);
  Integer S, E;
  // The rows are passed on uncut by the page, as the time stamp is worked out from the
  // appointment's whole span in the grid.
  CalcStartEndRows(Appt, this->Col(Col)->GetSchedDate(), S, E);
  try {
    DrawApptDetail(C, R, Appt, Col, S, E);
  } catch (const EKxTFPrinterFreed&) {
    // This exception goes up with the canvas left untouched. Others have the saved state restored
    // first.
    throw;
  } catch (...) {
    C->RestoreState(Level);
    throw;
  }
  C->RestoreState(Level);
}

void TKxTFDaysPrinter::DrawApptDetail(TCanvas* C, TRect R, TKxTFAppt* Appt, Integer Col, Integer StartRow,
                                      Integer EndRow) {
  TKxTFDaysApptDrawInfo Info;
  // Info starts with the printer's settings, and the handler may replace them before painting
  // begins.
  Info.Color = GetApptDispColor(Appt);
  Info.FrameColor = FApptAttr->GetFrameColor();
  Info.FrameWidth = Px(FApptAttr->GetFrameWidth(), false);
  Info.SetFont(FApptAttr->GetFont());
  Info.Visible = true;
  if (OnGetApptDrawInfo) CallOut([&] { OnGetApptDrawInfo(this, Appt, &Info); });
  // A hidden appointment is not painted at all, and OnDrawAppt is not called for it either.
  if (!Info.Visible) return;
  C->Font()->Assign(Info.Font.get());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Info.Color);
  C->Pen()->SetColor(Info.FrameColor);
  C->Pen()->SetWidth(std::max(Info.FrameWidth, 1));
  C->FillRect(R);
  // The pen is centred on its line, so the line is moved inward to keep the frame inside R. For R
  // from 0 to 100 and a width of 4, Half is 2 and Even is 1: the left line lies at 2 and the right
  // one at 98, covering 96 to 100.
  const Integer Half = Info.FrameWidth / 2, Even = Info.FrameWidth % 2 == 0 ? 1 : 0;
  TRect F(R.Left + Half, R.Top + Half, R.Right - Half + Even, R.Bottom - Half + Even);
  if (Info.FrameWidth > 0)
    C->Polyline({TPoint(F.Left, F.Top), TPoint(F.Right - 1, F.Top), TPoint(F.Right - 1, F.Bottom - 1),
                 TPoint(F.Left, F.Bottom - 1), TPoint(F.Left, F.Top)});
  // An appointment no larger than either threshold shows just its fill and frame.
  if (R.Height() > Px(FThresholds->GetDetailHeight(), false) &&
      R.Width() > Px(FThresholds->GetDetailWidth(), true)) {
    // From the middle of the frame line to its inner edge, so the bar and the text do not cover
    // the frame.
    InflateRect(F, -Half, -Half);
    TRect Text = F;
    if (FApptBar->GetVisible()) {
      const TRect Bar(F.Left, F.Top, F.Left + Px(FApptBar->GetWidth(), true), F.Bottom - 1);
      DrawApptBar(C, Appt, Bar, Col, StartRow, EndRow);
      Text.Left = Bar.Right;
    }
    InflateRect(Text, -2, -2);
    bool DrawText = false, DrawPics = false;
    TKxTFPicDrawList Pics;
    Integer PicsHeight = 0, PicsWidth = 0;
    // The order matters: filtering settles the pictures' height, CanDrawWhat needs that height,
    // and the text then starts after the width the pictures took.
    CreatePicDrawList(Text, Appt, Pics);
    FilterPicDrawList(Text, Pics, PicsHeight, PicsWidth);
    CanDrawWhat(C, Text, PicsHeight, DrawText, DrawPics);
    if (DrawPics && !Pics.empty()) {
      DrawListPics(C, Pics);
      Text.Left += PicsWidth;
    }
    if (DrawText) {
      String S = GetScheduleManager()
                     ? CallOut([&] { return GetScheduleManager()->GetApptDisplayText(this, Appt); })
                     : String();
      TTextFormat Fmt{tfNoPrefix};
      // Formatted text keeps its line breaks. Otherwise they are removed, and the text wraps as
      // one paragraph that ends in an ellipsis where it does not fit.
      if (FFormattedDesc) {
        Fmt.Include(tfWordBreak);
        Fmt.Include(tfEditControl);
      } else {
        S = RemoveLineBreaks(S);
        Fmt.Include(tfEndEllipsis);
        Fmt.Include(tfWordBreak);
      }
      C->Brush()->SetStyle(bsClear);
      C->TextRect(Text, S, Fmt);
      C->Brush()->SetStyle(bsSolid);
    }
  }
  // Comes last and gets the whole rectangle, so a handler can paint over the finished appointment.
  if (OnDrawAppt) CallOut([&] { OnDrawAppt(this, C, R, Appt, false); });
}

void TKxTFDaysPrinter::DrawApptBar(TCanvas* C, TKxTFAppt* Appt, const TRect& Bar, Integer Col,
                                   Integer StartRow, Integer EndRow) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Appt->GetBarColor() == clDefault ? FApptBar->GetColor() : Appt->GetBarColor());
  C->FillRect(Bar);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(FApptAttr->GetFrameColor());
  C->MoveTo(Bar.Right - 1, Bar.Top);
  C->LineTo(Bar.Right - 1, Bar.Bottom);
  // Worked out even when no stamp is drawn, because the handler receives the rectangle too.
  const TRect TS = CalcTimeStampRect(Appt, Bar, Col, StartRow, EndRow);
  if (FApptBar->GetTimeStampStyle() != tssNone) DrawTimeStamp(C, TS);
  if (OnDrawApptBar) CallOut([&] { OnDrawApptBar(this, C, Appt, Col, Bar, TS); });
}

// ---------------------------------------------------------------------------
// Pictures: sizes of the image lists are screen pixels, made printer pixels.
// ---------------------------------------------------------------------------
void TKxTFDaysPrinter::CreatePicDrawList(const TRect& R, TKxTFAppt* Appt, TKxTFPicDrawList& List) {
  TKxTFScheduleManager* M = GetScheduleManager();
  if (!FShowPics || !M) return;
  Integer X = R.Left;
  // A missing image list or an index out of range adds nothing and leaves no gap, since X moves on
  // only after a picture is added.
  auto Add = [&](TCustomImageList* Images, Integer Index) {
    if (!Images || Index < 0 || Index >= Images->Count()) return;
    TKxTFDrawPicInfo P;
    P.ImageList = Images;
    P.ImageIndex = Index;
    P.Left = X;
    P.Top = R.Top;
    List.push_back(P);
    X += ScreenToPrinter(Images->GetWidth() + 2, true);
  };
  // The order here is the order on paper: custom pictures first, then the alarm state, then the
  // shared mark.
  if (TCustomImageList* Custom = M->GetCustomImages())
    if (TKxTFCustomImageMap* Map = Appt->ImageMapIfMade())
      for (Integer I = 0; I < Map->Count(); ++I) Add(Custom, Map->GetImage(I));
  if (TCustomImageList* State = M->GetStateImages()) {
    TKxTFStateImageMap* Map = M->StateImageMap();
    Add(State, Map->GetImage(Appt->GetAlarmEnabled() ? spAlarmEnabled : spAlarmDisabled));
    if (Appt->Shared()) Add(State, Map->GetImage(spShared));
  }
}

void TKxTFDaysPrinter::FilterPicDrawList(const TRect& R, TKxTFPicDrawList& List, Integer& PicsHeight,
                                         Integer& PicsWidth) {
  PicsHeight = PicsWidth = 0;
  if (List.empty()) return;
  auto W = [&](const TKxTFDrawPicInfo& P) { return ScreenToPrinter(P.Width(), true); };
  auto H = [&](const TKxTFDrawPicInfo& P) { return ScreenToPrinter(P.Height(), false); };
  // The pictures run from left to right, so if the last one fits, those before it fit as well.
  if (FThresholds->GetPicsAllOrNone() && List.back().Left + W(List.back()) >= R.Right) {
    List.clear();
    return;
  }
  TKxTFPicDrawList Kept;
  Integer X = R.Left, Tallest = 0;
  for (TKxTFDrawPicInfo P : List) {
    // Too tall a picture is dropped in any case, too wide a one only if whole pictures are asked
    // for. The test uses the place given when the list was built; the pictures kept are then moved
    // left to close the gaps.
    if ((FThresholds->GetWholePicsOnly() && P.Left + W(P) + 2 >= R.Right) || P.Top + H(P) + 2 >= R.Bottom)
      continue;
    P.Left = X;
    X = P.Left + ScreenToPrinter(P.Width() + 2, true) + 2;
    Tallest = std::max(Tallest, ScreenToPrinter(P.Height() + 2, false) + 2);
    Kept.push_back(P);
  }
  List = std::move(Kept);
  PicsHeight = List.empty() ? 0 : Tallest;
  // This is how far the text has to move. If one screen pixel makes six printer pixels, a picture
  // 16 wide takes (16 + 2) * 6 + 2 = 110, and two of them 220.
  PicsWidth = X - R.Left;
}

void TKxTFDaysPrinter::CanDrawWhat(TCanvas* C, const TRect& R, Integer PicsHeight, bool& DrawText,
                                   bool& DrawPics) {
  const Integer TH = C->TextHeight("Wq") * FThresholds->GetTextHeight();
  const Integer TW = (C->TextWidth("Bi") / 2) * FThresholds->GetTextWidth();
  if (TH < R.Height()) {
    DrawPics = true;
    // There is height to spare here, so only the width can rule out the text.
    DrawText = TW <= R.Width();
  } else if (FThresholds->GetDropTextFirst()) {
    DrawText = false;
    // Text has given way to pictures, but these go too if they must be whole and the tallest is
    // higher than the room.
    DrawPics = !(FThresholds->GetWholePicsOnly() && R.Height() < PicsHeight);
  } else {
    DrawText = TH <= R.Height() && TW <= R.Width();
    DrawPics = false;
  }
  // The printer's own switches come last and can only take away.
  DrawPics = DrawPics && FShowPics;
  DrawText = DrawText && FShowText;
}

void TKxTFDaysPrinter::DrawListPics(TCanvas* C, const TKxTFPicDrawList& List) {
  for (const TKxTFDrawPicInfo& P : List) {
    // The image on the appointment's colour, stretched to paper size.
    TBitmap Bmp(P.Width(), P.Height());
    Bmp.Canvas()->Brush()->SetColor(C->Brush()->GetColor());
    Bmp.Canvas()->FillRect(TRect(0, 0, P.Width(), P.Height()));
    P.ImageList->Draw(Bmp.Canvas(), 0, 0, P.ImageIndex);
    // The size takes in the same two extra screen pixels by which the list was spaced.
    C->StretchDraw(TRect(P.Left, P.Top, P.Left + ScreenToPrinter(P.Width() + 2, true),
                         P.Top + ScreenToPrinter(P.Height() + 2, false)),
                   &Bmp);
  }
}

// Maps the appointment's times onto the bar, in proportion to the time its rows cover. For 9:10 to
// 9:50 in rows covering 9:00 to 10:00, the fractions are 10/60 and 50/60, so on a bar 120 high the
// stamp runs from 20 to 100.
TRect TKxTFDaysPrinter::CalcTimeStampRect(TKxTFAppt* Appt, const TRect& Bar, Integer Col, Integer StartRow,
                                          Integer EndRow) const {
  // Rows outside the grid have no time of their own, so both ends are held to the grid first.
  StartRow = std::max(StartRow, 0);
  EndRow = std::min(EndRow, RowCount() - 1);
  const TDateTime T0 = RowToTime(StartRow), Span = RowEndTime(EndRow) - T0;
  const double Day = std::trunc(this->Col(Col)->GetSchedDate());
  // If the appointment starts on another day, the stamp begins at the top of the bar; if it ends
  // on another day, it reaches the bottom. The test on Span avoids a division by zero.
  const double F0 = Appt->StartDate() == Day && Span > 0 ? (Appt->StartTime() - T0) / Span : 0;
  const double F1 = Appt->EndDate() == Day && Span > 0 ? (Appt->EndTime() - T0) / Span : 1;
  const double H = Bar.Height();
  TRect R = Bar;
  R.Top = Bar.Top + Integer(std::nearbyint(H * F0));
  R.Bottom = Bar.Top + Integer(std::nearbyint(H * F1));
  return R;
}

void TKxTFDaysPrinter::DrawTimeStamp(TCanvas* C, TRect TS) {
  const TColor Old = C->Pen()->GetColor(), Color = FApptBar->GetTimeStampColor();
  const Integer Thick = ScreenToPrinter(2, false);
  // The upright is two screen pixels thick on a bar of at least 6 printer pixels and one on a
  // narrower bar.
  const Integer Thin = ScreenToPrinter(Px(FApptBar->GetWidth(), true) >= 6 ? 2 : 1, true);
  C->Pen()->SetColor(Color);
  switch (FApptBar->GetTimeStampStyle()) {
    // A full I: cross strokes at the start and end times, joined by an upright in the middle of
    // the bar.
    case tssFullI: {
      C->Pen()->SetWidth(Thick);
      C->MoveTo(TS.Left + 1, TS.Top);
      C->LineTo(TS.Right - 1, TS.Top);
      C->MoveTo(TS.Left + 1, TS.Bottom - 1);
      C->LineTo(TS.Right - 1, TS.Bottom - 1);
      C->Pen()->SetWidth(Thin);
      const Integer X = (TS.Left + TS.Right) / 2;
      C->MoveTo(X, TS.Top + 1);
      C->LineTo(X, TS.Bottom - 1);
      break;
    }
    case tssHalfI:
      // Only the left half of the bar is used, with the upright along the middle where the two
      // strokes end.
      TS.Right = (TS.Left + TS.Right) / 2;
      C->Pen()->SetWidth(Thick);
      C->MoveTo(TS.Left, TS.Top);
      C->LineTo(TS.Right, TS.Top);
      C->MoveTo(TS.Left, TS.Bottom);
      C->LineTo(TS.Right, TS.Bottom);
      C->Pen()->SetWidth(Thin);
      C->MoveTo(TS.Right, TS.Top + 1);
      C->LineTo(TS.Right, TS.Bottom);
      break;
    case tssBlock:
      C->Brush()->SetColor(Color);
      C->FillRect(TRect(TS.Left, TS.Top, (TS.Left + TS.Right) / 2, TS.Bottom));
      break;
    case tssNone: break;
  }
  C->Pen()->SetColor(Old);
  C->Pen()->SetWidth(1);
}

}  // namespace kx
