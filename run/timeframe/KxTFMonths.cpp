// The months view: its calendar layout, kinds of days, weekday strip, title
// and navigation.
#include "KxTFMonths.h"

#include <cmath>

#include "DateUtils.h"

namespace kx {

VCL_ENUM(TKxTFMonthsScrollSize, mssMonth, mssWeek)

namespace {
// Has to equal the initial value of FOffDays: in VCL a property at its declared default is left
// out of the form file and keeps the value it was created with.
constexpr TTFDaysOfWeek Weekend{dowSunday, dowSaturday};
TDateTime Day(TDateTime D) { return std::floor(D); }
}  // namespace

VCL_CLASS_EX(TKxTFMonths, TKxTFCustomGlance, &DefaultFactory<TKxTFMonths>, {
  using M = TKxTFMonths;
  Published<M>(Rec)
      .Prop("ScrollSize", &M::GetScrollSize, &M::SetScrollSize).Default(mssMonth)
      // The date names the month and year: they need not be kept apart.
      .Prop("Month", &M::GetMonth, &M::SetMonth).Stored(false)
      .Prop("Year", &M::GetYear, &M::SetYear).Stored(false)
      .Prop("DisplayDate", &M::GetDisplayDate, &M::SetDisplayDate).Type(TypeInfoDate()).NoDefault()
      .Prop("DWNames", &M::GetDWNames, &M::SetDWNames)
      .Prop("DWTitleAttr", &M::GetDWTitleAttr, &M::SetDWTitleAttr)
      .Prop("OffDays", &M::GetOffDays, &M::SetOffDays).Default(Weekend)
      .Prop("ExtraDayCellAttr", &M::GetExtraDayCellAttr, &M::SetExtraDayCellAttr)
      .Prop("OffDayCellAttr", &M::GetOffDayCellAttr, &M::SetOffDayCellAttr)
      .Prop("SplitSatSun", &M::GetSplitSatSun, &M::SetSplitSatSun).Default(0)
      .Prop("StartOfWeek", &M::GetStartOfWeek, &M::SetStartOfWeekValue).Default(dowSunday)
      .Prop("ColCount", &M::GetColCount, &M::SetColCountValue).Default(7)
      .Prop("FirstDayOfMonthFormat", &M::GetFirstDayOfMonthFormat, &M::SetFirstDayOfMonthFormat)
      .Prop("DayFormat", &M::GetDayFormat, &M::SetDayFormat)
      .Prop("OnDrawDWTitle", &M::OnDrawDWTitle)
      .Prop("OnUpdateTitle", &M::OnUpdateTitle);
})

TKxTFMonths::TKxTFMonths(TComponent* AOwner) : TKxTFCustomGlance(AOwner) {
  FDWNames = std::make_unique<TKxTFDWNames>();
  FDWNames->OnChange = TNotifyEvent::Bind<&TKxTFMonths::DWNamesChange>(this);
  FExtraDayCellAttr = std::make_unique<TKxTFGlanceCellAttr>(this);
  FOffDayCellAttr = std::make_unique<TKxTFGlanceCellAttr>(this);
  GetCellAttr()->GetTitleAttr()->SetColor(clWhite);
  FExtraDayCellAttr->GetTitleAttr()->SetColor(clWhite);
  FOffDayCellAttr->GetTitleAttr()->SetColor(clWhite);
  FDWTitleAttr = std::make_unique<TKxTFGlanceTitle>(this);
  FDWTitleAttr->GetTxtAttr()->GetFont()->SetSize(8);
  FDWTitleAttr->GetTxtAttr()->GetFont()->SetStyle(TFontStyles{});
  FDWTitleAttr->GetTxtAttr()->SetStartFontStyle(TFontStyles{});
  FDWTitleAttr->SetHeight(20);
  FDWTitleAttr->GetFrameAttr()->SetStyle(fs3DRaised);
  FDWTitleAttr->OnChange = TNotifyEvent::Bind<&TKxTFCustomGlance::GlanceTitleChange>(this);
  GetCells()->EnsureCells();
  SetDisplayDate(Date());
  // The base laid out its cells before this view could: now with its rules.
  GetCells()->ConfigCells();
}

TKxTFMonths::~TKxTFMonths() {
  // The handler is bound to this object. Dropped first, it cannot be called while members are
  // being destroyed.
  FDWNames->OnChange = TNotifyEvent();
  FDWTitleAttr->OnChange = TNotifyEvent();
}

// Both range checks come before the assignment, so a date they refuse with an exception leaves the
// date, grid and title as they were.
void TKxTFMonths::SetDisplayDate(TDateTime Value) {
  // Six weeks of days around the month, all within the calendar.
  CheckCalendarDays(Value, GetStartOfWeek(), 1);
  // By month the grid starts from the first of the month, by week from the date itself: 17 May
  // 2024 is passed on as 1 May or as 17 May.
  const TDateTime Start = FScrollSize == mssWeek ? Value : FirstOfMonth(Value);
  CheckCalendarDays(Start, GetStartOfWeek(), 7 * GetRowCount());
  FDisplayDate = Value;
  const TDateTime OldOrigin = GetOriginDate();
  SetStartDate(Start);
  // The kinds of days follow the displayed month even where the grid stays.
  if (EqualDates(OldOrigin, GetOriginDate()) && !Loading() && !Creating()) {
    // With weeks from Sunday, 31 January and 1 February 2024 share a week. In week scrolling a
    // move between them leaves the origin alone but changes which cells are extra days, and with
    // them titles and attributes.
    UpdateCellTitles();
    Invalidate();
  }
  UpdateTitle();
}

Word TKxTFMonths::GetMonth() const { return ExtractMonth(FDisplayDate); }
Word TKxTFMonths::GetYear() const { return ExtractYear(FDisplayDate); }

void TKxTFMonths::SetMonth(Word Value) {
  // DisplayDate carries the month in a form file, so a Month read while loading is passed over.
  if (Loading()) return;
  EnsureMonth(Value);
  if (GetMonth() == Value) return;
  const Word Y = GetYear();
  // The day is cut to the length of the new month: 31 January set to month 4 becomes 30 April,
  // where EncodeDate would reject the 31st.
  const Word D = std::min<Word>(ExtractDay(FDisplayDate), DaysInAMonth(Y, Value));
  // EncodeDate gives midnight, so the time of day is added back.
  SetDisplayDate(EncodeDate(Y, Value, D) + (FDisplayDate - Day(FDisplayDate)));
}

void TKxTFMonths::SetYear(Word Value) {
  if (Loading()) return;
  if (GetYear() == Value) return;
  const Word M = GetMonth();
  // 29 February 2024 set to 2023 becomes 28 February.
  const Word D = std::min<Word>(ExtractDay(FDisplayDate), DaysInAMonth(Value, M));
  SetDisplayDate(EncodeDate(Value, M, D) + (FDisplayDate - Day(FDisplayDate)));
}

void TKxTFMonths::NextMonth() {
  // A copy is stepped, so the field changes only in SetDisplayDate, after its checks. IncMonths
  // cuts the day and nothing remembers the old one: 31 January 2024 goes to 29 February, and
  // PrevMonth then to 29 January.
  TDateTime D = FDisplayDate;
  IncMonths(D, 1);
  SetDisplayDate(D);
}

void TKxTFMonths::PrevMonth() {
  TDateTime D = FDisplayDate;
  IncMonths(D, -1);
  SetDisplayDate(D);
}

void TKxTFMonths::NextWeek() {
  TDateTime D = FDisplayDate;
  IncWeeks(D, 1);
  SetDisplayDate(D);
}

void TKxTFMonths::PrevWeek() {
  TDateTime D = FDisplayDate;
  IncWeeks(D, -1);
  SetDisplayDate(D);
}

void TKxTFMonths::ScrollNext() {
  if (FScrollSize == mssWeek)
    NextWeek();
  else
    NextMonth();
}

void TKxTFMonths::ScrollPrev() {
  if (FScrollSize == mssWeek)
    PrevWeek();
  else
    PrevMonth();
}

void TKxTFMonths::Navigate(TKxTFControl* aControl, TStrings* SchedNames, TKxTFDateList* Dates) {
  TKxTFCustomGlance::Navigate(aControl, SchedNames, Dates);
  if (Dates && Dates->Count() > 0) SetDisplayDate(Dates->GetDate(0));
}

bool TKxTFMonths::CellIsExtraDay(TKxTFGlanceCell* Cell) const {
  const TDateTime D = Cell->GetCellDate();
  return ExtractYear(D) != GetYear() || ExtractMonth(D) != GetMonth();
}

bool TKxTFMonths::CellIsOffDay(TKxTFGlanceCell* Cell) const {
  return FOffDays.Contains(DateToDOW(Cell->GetCellDate()));
}

TKxTFGlanceCellAttr* TKxTFMonths::GetCellAttr(TKxTFGlanceCell* Cell) {
  // The first match wins: a selected cell ignores its kind, and a Sunday of a neighbouring month
  // is shown as an extra day, not an off day.
  if (CellIsSelected(Cell)) return GetSelCellAttr();
  if (CellIsExtraDay(Cell)) return FExtraDayCellAttr.get();
  if (CellIsOffDay(Cell)) return FOffDayCellAttr.get();
  return GetCellAttr();
}

// Scans the whole grid, so the answer holds only once every cell has its date. With Monday to
// Friday shown and May 2024 displayed, 1 June is a hidden Saturday and Monday 3 June has no
// earlier June cell, so it gives true.
bool TKxTFMonths::FirstShownOfItsMonth(TDateTime D) const {
  const Word Y = ExtractYear(D), Mo = ExtractMonth(D);
  auto Earlier = [&](TKxTFGlanceCell* C) {
    if (!C) return false;
    const TDateTime E = C->GetCellDate();
    return Day(E) < Day(D) && ExtractYear(E) == Y && ExtractMonth(E) == Mo;
  };
  for (Integer I = 0; I < GetCells()->Count(); ++I) {
    TKxTFGlanceCell* C = GetCells()->Items(I);
    if (Earlier(C) || (C->IsSplit() && Earlier(C->GetSubCell()))) return false;
  }
  return true;
}

String TKxTFMonths::GetCellTitleText(TKxTFGlanceCell* Cell) {
  const TDateTime D = Cell->GetCellDate();
  // The first cell of another month names it: the first of the month, the
  // grid's first cell, or, where fewer than seven weekdays are shown and the
  // first falls on a hidden one, the month's first shown day.
  const bool MonthName = CellIsExtraDay(Cell) && (IsFirstOfMonth(D) ||
                                                  EqualDates(D, GetOriginDate()) ||
                                                  FirstShownOfItsMonth(D));
  return FormatDateTime(MonthName ? FFirstDayOfMonthFormat : FDayFormat, D);
}

bool TKxTFMonths::DOWShowing(TTFDayOfWeek DOW) const {
  // While split, Sunday sits in Saturday's cell and has no column, so it shows exactly when
  // Saturday does.
  if (DOW == dowSunday && FSplitSatSun) return DOWShowing(dowSaturday);
  TTFDayOfWeek D = GetStartOfWeek();
  for (Integer I = 0; I < GetColCount(); ++I) {
    if (D == DOW) return true;
    IncDOW(D, 1);
  }
  return false;
}

void TKxTFMonths::SetSplitSatSun(bool Value) {
  if (Value == FSplitSatSun) return;
  // A form file holds the column count and week start this step leads to.
  if (!ComponentState().Contains(csLoading) && (DOWShowing(dowSunday) || DOWShowing(dowSaturday))) {
    if (Value) {
      // The shared cell needs Saturday directly before Sunday. Seven columns from Sunday become
      // six from Monday, the last holding both days.
      if (GetStartOfWeek() == dowSunday) TKxTFCustomGlance::SetStartOfWeek(dowMonday);
      SetColCount(GetColCount() - 1);
    } else {
      // Sunday gets a column back. The week start is not moved, so six columns from Monday become
      // seven, Monday to Sunday.
      SetColCount(std::min<Integer>(GetColCount() + 1, 7));
    }
  }
  // DOWShowing above needs the old flag and ConfigCells the new one, so the flag changes between
  // them.
  FSplitSatSun = Value;
  ReconfigCells();
}

void TKxTFMonths::SetStartOfWeek(TTFDayOfWeek Value) {
  // Sunday cannot head a row while it shares Saturday's cell; the week then begins with that cell.
  if (FSplitSatSun && Value == dowSunday) Value = dowSaturday;
  // The six weeks from the new first day stay within the calendar.
  if (Value != GetStartOfWeek())
    CheckCalendarDays(FScrollSize == mssWeek ? FDisplayDate : FirstOfMonth(FDisplayDate), Value,
                      7 * GetRowCount());
  TKxTFCustomGlance::SetStartOfWeek(Value);
}

void TKxTFMonths::SetColCount(Integer Value) {
  // Rows are seven days apart, so an eighth column would repeat the first day of the next row.
  TKxTFCustomGlance::SetColCount(std::min<Integer>(Value, 7));
}

void TKxTFMonths::SetOffDays(TTFDaysOfWeek Value) {
  if (StoreNew(FOffDays, Value)) Invalidate();
}

void TKxTFMonths::SetDayFormat(const String& Value) {
  if (StoreNew(FDayFormat, Value)) FormatsChanged();
}

void TKxTFMonths::SetFirstDayOfMonthFormat(const String& Value) {
  if (StoreNew(FFirstDayOfMonthFormat, Value)) FormatsChanged();
}

void TKxTFMonths::FormatsChanged() {
  // The cells show the new formats at once, not at the next layout.
  if (!Loading() && !Creating()) UpdateCellTitles();
  Invalidate();
}

void TKxTFMonths::UpdateTitle() {
  String NewTitle = FormatDateTime("mmmm yyyy", FDisplayDate);
  if (NewTitle == GetTitleAttr()->GetTitle()) return;
  if (OnUpdateTitle) OnUpdateTitle(this, NewTitle);
  GetTitleAttr()->SetTitle(NewTitle);
}

void TKxTFMonths::ConfigCells() {
  const TDateTime Origin = Day(GetOriginDate());
  for (Integer Row = 0; Row < GetRowCount(); ++Row) {
    // Counts the days that split cells have added in this row. It starts over per row, as 7 * Row
    // already covers whole weeks.
    Integer K = 0;
    for (Integer Col = 0; Col < GetColCount(); ++Col) {
      TKxTFGlanceCell* Cell = GetCells()->GetCell(Col, Row);
      if (!Cell) continue;
      // With six columns from Monday 29 April 2024 and the split on, column 5 is Saturday 4 May,
      // its sub cell takes 5 May, and row 1 starts on 6 May.
      const TDateTime D = Origin + 7 * Row + Col + K;
      SetCellDate(Cell, D);
      if (FSplitSatSun && DateToDOW(D) == dowSaturday) {
        SplitCell(Cell);
        ++K;
        SetCellDate(Cell->GetSubCell(), Origin + 7 * Row + Col + K);
      } else {
        // Undoes a split left from an earlier layout in which this cell held a Saturday.
        CombineCell(Cell);
      }
    }
  }
  // Runs last, so the base works on cells that already have their new dates.
  TKxTFCustomGlance::ConfigCells();
}

Integer TKxTFMonths::GetDataTop() {
  Integer Top = TKxTFCustomGlance::GetDataTop();
  // FDWTitleAttr is null until the constructor makes it; the test lets the data top be asked for
  // before that.
  if (FDWTitleAttr && FDWTitleAttr->GetVisible()) Top += FDWTitleAttr->GetHeight();
  return Top;
}

void TKxTFMonths::DrawTitle(TCanvas* ACanvas) {
  TKxTFCustomGlance::DrawTitle(ACanvas);
  if (!FDWTitleAttr->GetVisible()) return;
  DrawDWStrip(
      ACanvas, FDWTitleAttr.get(), TKxTFCustomGlance::GetDataTop(), GetDataTop(),
      [&](TTFDayOfWeek& D) {
        String Name = FDWNames->GetDWName(DOWToBorl(D));
        if (FSplitSatSun && D == dowSaturday) {
          // D is a reference: it is left on Sunday, the second day this column covers, and the two
          // names are joined with a slash.
          IncDOW(D, 1);
          Name += "/" + FDWNames->GetDWName(DOWToBorl(D));
        }
        return Name;
      },
      OnDrawDWTitle);
}

}  // namespace kx
