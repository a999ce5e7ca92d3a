// The weeks view: its cell layout, weekday strip, title and navigation.
#include "KxTFWeeks.h"

#include <cmath>

namespace kx {

VCL_ENUM(TKxTFDispOrder, doLeftRight, doTopBottom)

namespace {
// Kept equal to the initial value of FDisplayDays, since it is the published default of
// DisplayDays.
constexpr TTFDaysOfWeek AllDays{dowSunday,   dowMonday, dowTuesday, dowWednesday,
                                dowThursday, dowFriday, dowSaturday};

// The displayed day before the split day, whose cell the split day shares.
TTFDayOfWeek SplitParent(TTFDayOfWeek Split, TTFDaysOfWeek Days) {
  // Steps back a day at a time. With split Sunday and the whole week shown the result is Saturday;
  // with Saturday hidden it is Friday. The test against Split ends the loop after one full turn
  // when no other day is displayed, and Split itself comes back.
  TTFDayOfWeek D = Split;
  do IncDOW(D, -1);
  while (!Days.Contains(D) && D != Split);
  return D;
}

// The first day of a week asked to begin on Value under the split rules: a
// week with splitting never begins on the split day (the split day shares
// the cell of the displayed day before it, and a week that began on it
// would hand its first day to the week before).
TTFDayOfWeek WeekStartUnder(TTFDayOfWeek Value, TTFDayOfWeek Split, bool Ignore, TTFDaysOfWeek Days) {
  if (Ignore || !Days.Contains(Split)) return Value;
  // Looks for the first displayed day from Value on; Split is displayed here, so the loop ends.
  // With Saturday hidden, split Sunday and Value Saturday, First becomes Sunday, the split day,
  // and the week starts on Friday instead.
  TTFDayOfWeek First = Value;
  while (!Days.Contains(First)) IncDOW(First, 1);
  return First == Split ? SplitParent(Split, Days) : Value;
}
}  // namespace

// The defaults repeat what the constructor and the field initialisers set. The VCL leaves a
// property that equals its default out of the form file, so the two places must change together.
VCL_CLASS_EX(TKxTFWeeks, TKxTFCustomGlance, &DefaultFactory<TKxTFWeeks>, {
  using W = TKxTFWeeks;
  Published<W>(Rec)
      .Prop("DisplayDate", &W::GetDisplayDate, &W::SetDisplayDate).Type(TypeInfoDate())
      .NoDefault()
      .Prop("DisplayDays", &W::GetDisplayDays, &W::SetDisplayDays).Default(AllDays)
      .Prop("DisplayOrder", &W::GetDisplayOrder, &W::SetDisplayOrder).Default(doLeftRight)
      .Prop("DWNames", &W::GetDWNames, &W::SetDWNames)
      .Prop("DWTitleAttr", &W::GetDWTitleAttr, &W::SetDWTitleAttr)
      .Prop("IgnoreSplit", &W::GetIgnoreSplit, &W::SetIgnoreSplit).Default(0)
      .Prop("SplitDay", &W::GetSplitDay, &W::SetSplitDay).Default(dowSunday)
      .Prop("WeekCount", &W::GetWeekCount, &W::SetWeekCount).Default(1)
      .Prop("StartOfWeek", &W::GetStartOfWeek, &W::SetStartOfWeekValue).Default(dowMonday)
      .Prop("OnDrawDWTitle", &W::OnDrawDWTitle)
      .Prop("OnUpdateTitle", &W::OnUpdateTitle);
  Published<W>(Rec).Redeclare("GapSize").Default(4);
})

TKxTFWeeks::TKxTFWeeks(TComponent* AOwner) : TKxTFCustomGlance(AOwner) {
  SetGapSize(4);
  GetCellAttr()->GetTitleAttr()->SetColor(clWhite);
  GetCellAttr()->GetTitleAttr()->GetFrameAttr()->SetColor(clGray);
  FDWNames = std::make_unique<TKxTFDWNames>();
  FDWNames->OnChange = TNotifyEvent::Bind<&TKxTFWeeks::DWNamesChange>(this);
  FDWTitleAttr = std::make_unique<TKxTFGlanceTitle>(this);
  FDWTitleAttr->Assign(GetTitleAttr());
  FDWTitleAttr->GetTxtAttr()->GetFont()->SetSize(8);
  FDWTitleAttr->SetHeight(20);
  // Bound last, so that the copying and resizing above raise no title change while the view is
  // still being built.
  FDWTitleAttr->OnChange = TNotifyEvent::Bind<&TKxTFCustomGlance::GlanceTitleChange>(this);
  SetStartOfWeek(dowMonday);
  // The base laid out its cells before this view could: now with its rules.
  GetCells()->EnsureCells();
  GetCells()->ConfigCells();
  // Comes after the first day of the week is set, since the range check in SetDisplayDate counts
  // from it.
  SetDisplayDate(Date());
}

TKxTFWeeks::~TKxTFWeeks() {
  // Both objects are members and outlive this body; without handlers they cannot call into a view
  // that is already half destroyed.
  FDWNames->OnChange = TNotifyEvent();
  FDWTitleAttr->OnChange = TNotifyEvent();
}

void TKxTFWeeks::SetDisplayDate(TDateTime Value) {
  // Checked before the date is stored, so a refused date leaves the old one in place. One week
  // asks for 7 days, three weeks for 21.
  CheckCalendarDays(Value, GetStartOfWeek(), 7 * std::max<Integer>(FWeekCount, 1));
  SetStartDate(Value);
  UpdateTitle();
}

void TKxTFWeeks::Navigate(TKxTFControl* aControl, TStrings* SchedNames, TKxTFDateList* Dates) {
  TKxTFCustomGlance::Navigate(aControl, SchedNames, Dates);
  // A null or empty list leaves the displayed date as it was.
  if (Dates && Dates->Count() > 0) SetDisplayDate(Dates->GetDate(0));
}

Integer TKxTFWeeks::DisplayDayCount() const {
  Integer N = 0;
  for (Integer D = dowSunday; D <= dowSaturday; ++D)
    if (FDisplayDays.Contains(TTFDayOfWeek(D))) ++N;
  return N;
}

TTFDayOfWeek TKxTFWeeks::GetSplitParentDay() const { return SplitParent(FSplitDay, FDisplayDays); }

void TKxTFWeeks::UpdateTitle() {
  String NewTitle = Format(RsWeekOf, {FormatDateTime("mmm d, yyyy", GetOriginDate())});
  // Compared before the handler runs, so a title that already reads this way raises no event. What
  // NewTitle holds after the handler is what gets stored.
  if (NewTitle == GetTitleAttr()->GetTitle()) return;
  if (OnUpdateTitle) OnUpdateTitle(this, NewTitle);
  GetTitleAttr()->SetTitle(NewTitle);
}

void TKxTFWeeks::DWNamesChange(TObject*) {
  UpdateCellTitles();
  Invalidate();
}

void TKxTFWeeks::SetStartOfWeek(TTFDayOfWeek Value) {
  Value = WeekStartUnder(Value, FSplitDay, FIgnoreSplit, FDisplayDays);
  // The weeks from the new first day stay within the calendar.
  if (Value != GetStartOfWeek()) CheckCalendarDays(GetStartDate(), Value, 7 * FWeekCount);
  TKxTFCustomGlance::SetStartOfWeek(Value);
}

void TKxTFWeeks::ChangeSplitRules(TTFDayOfWeek Split, bool Ignore, TTFDaysOfWeek Days) {
  // The week's first day under the new rules is checked against the
  // calendar before any rule is stored: a refusal changes nothing.
  const TTFDayOfWeek Start = WeekStartUnder(GetStartOfWeek(), Split, Ignore, Days);
  if (Start != GetStartOfWeek()) CheckCalendarDays(GetStartDate(), Start, 7 * FWeekCount);
  FSplitDay = Split;
  FIgnoreSplit = Ignore;
  FDisplayDays = Days;
  // The rules must be stored by now, because SetStartOfWeek reads them from the fields; it arrives
  // at the same day as Start above.
  SetStartOfWeek(GetStartOfWeek());
  ReconfigCells();
}

void TKxTFWeeks::SetWeekCount(Integer Value) {
  Value = std::max<Integer>(Value, 1);
  if (Value == FWeekCount) return;
  CheckCalendarDays(GetStartDate(), GetStartOfWeek(), 7 * Value);
  // The call comes while the old count still holds; any layout it causes is done again below with
  // the new count.
  SetDisplayOrder(doLeftRight);
  FWeekCount = Value;
  ReconfigCells();
  RealignViewer();
}

void TKxTFWeeks::SetDisplayOrder(TKxTFDispOrder Value) {
  // Several weeks are laid out a row each, so a request for doTopBottom is turned back here.
  if (FWeekCount >= 2) Value = doLeftRight;
  if (Value == FDisplayOrder) return;
  FDisplayOrder = Value;
  ReconfigCells();
}

void TKxTFWeeks::SetDisplayDays(TTFDaysOfWeek Value) {
  // An empty set is refused: the loops that look for the next displayed day, in ConfigCells and
  // DrawTitle, would never end.
  if (Value.Empty() || Value == FDisplayDays) return;
  ChangeSplitRules(FSplitDay, FIgnoreSplit, Value);
}

void TKxTFWeeks::SetIgnoreSplit(bool Value) {
  if (Value != FIgnoreSplit) ChangeSplitRules(FSplitDay, Value, FDisplayDays);
}

void TKxTFWeeks::SetSplitDay(TTFDayOfWeek Value) {
  if (Value != FSplitDay) ChangeSplitRules(Value, FIgnoreSplit, FDisplayDays);
}

void TKxTFWeeks::ConfigCells() {
  bool CanSplit;
  if (FWeekCount == 1) {
    SetColCount(2);
    Integer N = DisplayDayCount();
    // An odd number of days needs a shared cell or one cell more. Seven days with split Sunday
    // make 7 / 2 = 3 rows, six cells with one split; with IgnoreSplit the 7 becomes 8, four rows,
    // and the eighth cell takes the next displayed day after the seventh.
    if (N % 2 == 1 && (!FDisplayDays.Contains(FSplitDay) || FIgnoreSplit)) ++N;
    SetRowCount(N / 2);
    // An even number of days fills both columns, so no cell is shared even if the split day is
    // displayed.
    CanSplit = !FIgnoreSplit && DisplayDayCount() % 2 == 1;
  } else {
    Integer N = DisplayDayCount();
    // The split day has no column of its own: seven displayed days make six columns.
    if (!FIgnoreSplit && FDisplayDays.Contains(FSplitDay)) --N;
    SetColCount(N);
    SetRowCount(FWeekCount);
    CanSplit = !FIgnoreSplit;
  }
  const TTFDayOfWeek P = GetSplitParentDay();
  // D is the next day to hand out, without its time of day; it runs on from row to row, skipping
  // hidden days.
  TDateTime D = std::floor(GetOriginDate());
  auto NextShown = [&] {
    while (!FDisplayDays.Contains(DateToDOW(D))) D += 1;
  };
  const Integer Cols = GetColCount(), Rows = GetRowCount();
  for (Integer I = 0; I < Cols * Rows; ++I) {
    // With two columns and three rows, cell 4 is column 1, row 1 from top to bottom, but column 0,
    // row 2 from left to right.
    const Integer Col = FDisplayOrder == doTopBottom ? I / Rows : I % Cols;
    const Integer Row = FDisplayOrder == doTopBottom ? I % Rows : I / Cols;
    TKxTFGlanceCell* Cell = GetCells()->GetCell(Col, Row);
    if (!Cell) continue;
    NextShown();
    SetCellDate(Cell, D);
    const TTFDayOfWeek W = DateToDOW(D);
    D += 1;
    if (W == P && FDisplayDays.Contains(FSplitDay) && CanSplit) {
      SplitCell(Cell);
      // Hidden days between the parent and the split day are skipped, so the lower half gets the
      // split day itself.
      NextShown();
      SetCellDate(Cell->GetSubCell(), D);
      D += 1;
    } else {
      // The cell may still be split from an earlier layout.
      CombineCell(Cell);
    }
  }
  TKxTFCustomGlance::ConfigCells();
}

String TKxTFWeeks::GetCellTitleText(TKxTFGlanceCell* Cell) {
  const TDateTime D = Cell->GetCellDate();
  String Text;
  // With several weeks the weekday strip names the day, so the title holds the date alone.
  if (FWeekCount == 1) Text = FDWNames->GetDWName(DayOfWeek(D)) + ", ";
  return Text + FormatDateTime(GetDateFormat().empty() ? String("mmm d") : GetDateFormat(), D);
}

Integer TKxTFWeeks::GetDataTop() {
  Integer Top = TKxTFCustomGlance::GetDataTop();
  // The pointer is tested because the constructor sets the gap size and title colours before it
  // makes FDWTitleAttr.
  if (FDWTitleAttr && FDWTitleAttr->GetVisible() && FWeekCount > 1) Top += FDWTitleAttr->GetHeight();
  return Top;
}

void TKxTFWeeks::DrawTitle(TCanvas* ACanvas) {
  TKxTFCustomGlance::DrawTitle(ACanvas);
  if (!FDWTitleAttr->GetVisible() || FWeekCount == 1) return;
  const TTFDayOfWeek P = GetSplitParentDay();
  DrawDWStrip(
      ACanvas, FDWTitleAttr.get(), TKxTFCustomGlance::GetDataTop(), GetDataTop(),
      [&](TTFDayOfWeek& D) {
        while (!FDisplayDays.Contains(D)) IncDOW(D, 1);
        String Name = FDWNames->GetDWName(DOWToBorl(D));
        if (D == P && FDisplayDays.Contains(FSplitDay) && !FIgnoreSplit) {
          // D is left on the second day of the pair, so both days take one heading and the strip
          // stays in step with the columns that ConfigCells made.
          IncDOW(D, 1);
          while (!FDisplayDays.Contains(D)) IncDOW(D, 1);
          Name += "/" + FDWNames->GetDWName(DOWToBorl(D));
        }
        return Name;
      },
      OnDrawDWTitle);
}

}  // namespace kx
