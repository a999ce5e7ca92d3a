// The day view printer: settings, rows and times, pagination and the
// assembly of its document.
#include "KxTFDays.h"

#include <cmath>

#include "SysUtils.h"
#include "vcl/Forms.h"

namespace kx {

// Publishes the settings of a printer that lays out schedules as day columns over rows of time,
// and turns those settings into pages. Rows and times convert through minutes since midnight,
// counted from the grid start in steps of the granularity. Prepare drives a run: it connects the
// columns to schedules, rebuilds their maps, has CalcPageInfo cut rows and columns into bands, and
// starts one page for each page info. That order matters, since maps exist for connected columns
// only and a page's ranges must be known before it is drawn. Event handlers may delete columns in
// between, so columns are found again by ID after such calls.
VCL_CLASS_EX(TKxTFDaysPrinterPageLayout, TKxTFPrinterPageLayout, nullptr, {
  using L = TKxTFDaysPrinterPageLayout;
  Published<L>(Rec)
      .Prop("ColsPerPage", &L::GetColsPerPage, &L::SetColsPerPage).Default(0)
      .Prop("RowsPerPage", &L::GetRowsPerPage, &L::SetRowsPerPage).Default(0)
      .Prop("AlwaysShowColHdr", &L::GetAlwaysShowColHdr, &L::SetAlwaysShowColHdr).Default(0)
      .Prop("AlwaysShowRowHdr", &L::GetAlwaysShowRowHdr, &L::SetAlwaysShowRowHdr).Default(0);
})

VCL_CLASS_EX(TKxTFDaysPrinter, TKxTFPrinter, &DefaultFactory<TKxTFDaysPrinter>, {
  using D = TKxTFDaysPrinter;
  Published<D>(Rec)
      .Prop("PageLayout", &D::GetPageLayout, &D::SetPageLayout)
      .Prop("ApptAttr", &D::GetApptAttr, &D::SetApptAttr)
      .Prop("ApptBar", &D::GetApptBar, &D::SetApptBar)
      .Prop("ApptBuffer", &D::GetApptBuffer, &D::SetApptBuffer).NoDefault()
      .Prop("ColHdrHeight", &D::GetColHdrHeight, &D::SetColHdrHeight).NoDefault()
      .Prop("Color", &D::GetColor, &D::SetColor).Type(TypeInfoColor()).Default(clWhite)
      .Prop("Cols", &D::GetCols, &D::SetCols)
      .Prop("ColTitleStyle", &D::GetColTitleStyle, &D::SetColTitleStyle).NoDefault()
      .Prop("DateFormat", &D::GetDateFormat, &D::SetDateFormat)
      .Prop("FancyRowHdrAttr", &D::GetFancyRowHdrAttr, &D::SetFancyRowHdrAttr)
      .Prop("FormattedDesc", &D::GetFormattedDesc, &D::SetFormattedDesc).NoDefault()
      .Prop("Granularity", &D::GetGranularity, &D::SetGranularity).Default(30)
      .Prop("GridLineColor", &D::GetGridLineColor, &D::SetGridLineColor).Type(TypeInfoColor()).NoDefault()
      .Prop("GroupHdrAttr", &D::GetGroupHdrAttr, &D::SetGroupHdrAttr)
      .Prop("GroupHdrHeight", &D::GetGroupHdrHeight, &D::SetGroupHdrHeight).Default(25)
      .Prop("Grouping", &D::GetGrouping, &D::SetGrouping).NoDefault()
      .Prop("HdrAttr", &D::GetHdrAttr, &D::SetHdrAttr)
      // A new printer starts at 0, below what the writers take: 0 is the
      // default, so a form file never asks for it.
      .Prop("MinColWidth", &D::GetMinColWidth, &D::SetMinColWidth).Default(0)
      .Prop("MinRowHeight", &D::GetMinRowHeight, &D::SetMinRowHeight).Default(0)
      .Prop("PrimeTime", &D::GetPrimeTime, &D::SetPrimeTime)
      .Prop("RowHdrType", &D::GetRowHdrType, &D::SetRowHdrType).NoDefault()
      .Prop("RowHdrWidth", &D::GetRowHdrWidth, &D::SetRowHdrWidth).NoDefault()
      .Prop("RowHeight", &D::GetRowHeight, &D::SetRowHeight).NoDefault()
      .Prop("ShowPics", &D::GetShowPics, &D::SetShowPics).NoDefault()
      .Prop("ShowText", &D::GetShowText, &D::SetShowText).NoDefault()
      .Prop("Thresholds", &D::GetThresholds, &D::SetThresholds)
      .Prop("TimeFormat", &D::GetTimeFormat, &D::SetTimeFormat)
      .Prop("GridStartTime", &D::GetGridStartTime, &D::SetGridStartTime).Type(TypeInfoTime()).NoDefault()
      .Prop("GridEndTime", &D::GetGridEndTime, &D::SetGridEndTime).Type(TypeInfoTime()).NoDefault()
      .Prop("OnDrawCorner", &D::OnDrawCorner)
      .Prop("OnDrawGroupHdr", &D::OnDrawGroupHdr)
      .Prop("OnDrawMinorRowHdr", &D::OnDrawMinorRowHdr)
      .Prop("OnDrawMajorRowHdr", &D::OnDrawMajorRowHdr)
      .Prop("OnUpdateColTitles", &D::OnUpdateColTitles)
      .Prop("OnDrawColHdr", &D::OnDrawColHdr)
      .Prop("OnDrawRowHdr", &D::OnDrawRowHdr)
      .Prop("OnDrawDataCell", &D::OnDrawDataCell)
      .Prop("OnDrawAppt", &D::OnDrawAppt)
      .Prop("OnDrawApptBar", &D::OnDrawApptBar)
      .Prop("OnGetApptDrawInfo", &D::OnGetApptDrawInfo)
      .Prop("OnShadeCell", &D::OnShadeCell)
      .Prop("OnApptProgress", &D::OnApptProgress);
})

namespace {
const String RsEPageTooSmallForAColumn =
    "The page body is too small for one column of the minimum width";
const String RsEPageTooSmallForARow = "The page body is too small for one row of the minimum height";
}  // namespace

// ---------------------------------------------------------------------------
// Page layout and columns
// ---------------------------------------------------------------------------
void TKxTFDaysPrinterPageLayout::Assign(TPersistent* Source) {
  TKxTFPrinterPageLayout::Assign(Source);
  // A source of another layout class still passes on the settings the base copied; only the four
  // below need this class.
  if (auto* S = dynamic_cast<TKxTFDaysPrinterPageLayout*>(Source)) {
    FColsPerPage = S->FColsPerPage;
    FRowsPerPage = S->FRowsPerPage;
    FAlwaysShowColHdr = S->FAlwaysShowColHdr;
    FAlwaysShowRowHdr = S->FAlwaysShowRowHdr;
  }
}

TPersistent* TKxTFDaysPrinterCols::GetOwner() const { return FPrinter; }

Integer TKxTFDaysPrinterCols::GridRowCount() const { return FPrinter->RowCount(); }

void TKxTFDaysPrinterCols::GridStartEndRows(TKxTFAppt* Appt, TDateTime Date, Integer& StartRow,
                                            Integer& EndRow) const {
  // The columns use the printer's own row arithmetic, so their maps agree with the rows that
  // CalcPageInfo hands out to pages.
  FPrinter->CalcStartEndRows(Appt, Date, StartRow, EndRow);
}

// ---------------------------------------------------------------------------
// Construction and settings
// ---------------------------------------------------------------------------
TKxTFDaysPrinter::TKxTFDaysPrinter(TComponent* AOwner)
    : TKxTFPrinter(AOwner),
      FApptAttr(std::make_unique<TKxTFDaysApptAttr>(nullptr)),
      FApptBar(std::make_unique<TKxTFDaysApptBar>(nullptr)),
      FHdrAttr(std::make_unique<TKxTFDaysHdrAttr>(nullptr)),
      FGroupHdrAttr(std::make_unique<TKxTFDaysHdrAttr>(nullptr)),
      FFancyRowHdrAttr(std::make_unique<TKxTFDaysFancyRowHdrAttr>(nullptr)),
      FPrimeTime(std::make_unique<TKxTFDaysPrimeTime>(nullptr)),
      FThresholds(std::make_unique<TKxTFDaysThresholds>(nullptr)),
      FCols(std::make_unique<TKxTFDaysPrinterCols>(this)) {
  InitPrinter();  // the layout of this class
}

TKxTFDaysPrinter::~TKxTFDaysPrinter() {
  FreeDoc();
  // The columns hold schedules of this printer; they go before it lets go.
  FCols.reset();
}

TKxTFPrinterPageLayout* TKxTFDaysPrinter::CreateLayout() { return new TKxTFDaysPrinterPageLayout(this); }

TKxTFDaysPrinterPageLayout* TKxTFDaysPrinter::GetPageLayout() const {
  // The cast holds because CreateLayout makes a layout of this class.
  return static_cast<TKxTFDaysPrinterPageLayout*>(TKxTFPrinter::GetPageLayout());
}

void TKxTFDaysPrinter::SetGranularity(Integer Value) {
  SetPropertyCheck();
  // The value is lowered until it divides 60, so an hour is a whole number of rows: 45 becomes 30,
  // and 25 becomes 20.
  Value = std::clamp(Value, 1, 60);
  while (60 % Value != 0) --Value;
  // Keeps the height of a full day within 32767. At 30 minutes a day has 48 rows, so a row may be
  // 682 high; at 1 minute there are 1440 rows and the limit is 22.
  const Integer Limit = 32767 / ((60 / Value) * 24);
  if (FRowHeight > Limit) FRowHeight = Limit;
  if (Value == FGranularity) return;
  FGranularity = Value;
  // A change of granularity moves appointments to other rows, so the maps must follow. While
  // loading this is left out; Prepare rebuilds them before printing in any case.
  if (!ComponentState().Contains(csLoading)) RebuildMaps();
}

namespace {
// 00:00 as the end of a grid means the end of the day.
TDateTime TestedEnd(TDateTime T) {
  Word H, M, S, MS;
  DecodeTime(T, H, M, S, MS);
  // Only hour and minute decide about midnight, so 00:00:30 also counts as the end of the day. For
  // other times the date part is dropped, which leaves a plain time of day to compare.
  return H == 0 && M == 0 ? EncodeTime(23, 59, 59, 999) : T - std::floor(T);
}
}  // namespace

void TKxTFDaysPrinter::SetGridEndTime(TDateTime Value) {
  const bool Loading = ComponentState().Contains(csLoading);
  // An end equal to the start is refused too, but 00:00 passes for a start of 08:00 because it is
  // tested as 23:59:59.999. While loading, the two times arrive one after the other, and the first
  // would be tested against a bound that is about to change.
  if (!Loading && TestedEnd(Value) <= FGridStartTime - std::floor(FGridStartTime))
    throw EKxTFDaysError(RsEGridEndTimeCannotBePriorToGridStart);
  FGridEndTime = Value;
  if (!Loading) RebuildMaps();
}

void TKxTFDaysPrinter::SetGridStartTime(TDateTime Value) {
  const bool Loading = ComponentState().Contains(csLoading);
  // The new start is tested against the present end, so the order of calls matters: to go from
  // 08:00-12:00 to 14:00-18:00, set the end first, or 14:00 is refused against 12:00.
  if (!Loading && TestedEnd(FGridEndTime) <= Value - std::floor(Value))
    throw EKxTFDaysError(RsEGridStartTimeCannotBeAfterGridEndTi);
  FGridStartTime = Value;
  if (!Loading) RebuildMaps();
}

namespace {

// Runs Fn on each column there is now, looked up again by its ID before
// each call: a handler run inside may delete columns.
template <class F>
void EachColByID(TKxTFDaysCols* Cols, F Fn) {
  std::vector<Integer> IDs;
  IDs.reserve(size_t(Cols->Count()));
  // IDs are kept because a deletion would shift indexes and leave pointers dangling. Columns added
  // while Fn runs are not visited.
  for (Integer I = 0; I < Cols->Count(); ++I) IDs.push_back(Cols->Items(I)->GetID());
  for (Integer ID : IDs)
    if (TCollectionItem* I = Cols->FindItemID(ID)) Fn(static_cast<TKxTFDaysCol*>(I));
}

}  // namespace

void TKxTFDaysPrinter::SetGrouping(TKxTFDaysGrouping Value) {
  SetPropertyCheck();
  FGrouping = Value;
  EachColByID(FCols.get(), [this](TKxTFDaysCol* C) { UpdateColTitles(C); });
}

void TKxTFDaysPrinter::SetDateFormat(const String& Value) {
  // The base must store the format first, since UpdateColTitles reads it back through
  // GetDateFormat.
  TKxTFPrinter::SetDateFormat(Value);
  EachColByID(FCols.get(), [this](TKxTFDaysCol* C) { UpdateColTitles(C); });
}

void TKxTFDaysPrinter::SetMeasure(TKxTFPrinterMeasure Value) {
  Converting([&] {
    // The old unit is read before the base class switches it at the end. While loading nothing is
    // converted, as the sizes being read are already meant in the unit of the form file.
    const TKxTFPrinterMeasure Old = GetMeasure();
    if (Value != Old && !ComponentState().Contains(csLoading)) {
      // The flag tells the axis: widths convert horizontally and heights vertically, because a
      // device may have different resolutions along the two.
      auto C = [&](Integer V, bool Horizontal) { return ConvertMeasure(V, Old, Value, Horizontal); };
      FApptAttr->SetFrameWidth(C(FApptAttr->GetFrameWidth(), false));
      FApptBar->SetWidth(C(FApptBar->GetWidth(), true));
      SetApptBuffer(C(FApptBuffer, true));
      SetColHdrHeight(C(FColHdrHeight, false));
      SetGroupHdrHeight(C(FGroupHdrHeight, false));
      for (Integer I = 0; I < FCols->Count(); ++I) Col(I)->SetWidth(C(Col(I)->GetWidth(), true));
      // The minimums go straight to their fields, since a new printer's 0 lies below what the
      // setters take and has to survive a change of unit.
      FMinColWidth = std::max(C(FMinColWidth, true), 0);
      FMinRowHeight = std::max(C(FMinRowHeight, false), 0);
      SetRowHdrWidth(C(FRowHdrWidth, true));
      SetRowHeight(C(FRowHeight, false));
      FThresholds->SetDetailHeight(C(FThresholds->GetDetailHeight(), false));
      FThresholds->SetDetailWidth(C(FThresholds->GetDetailWidth(), true));
    }
    TKxTFPrinter::SetMeasure(Value);
  });
}

void TKxTFDaysPrinter::SetProperties(TKxTFDays* aDays) {
  // Copies the look of an on-screen view. A null view changes nothing, and the printer's columns
  // and MinRowHeight stay as they are.
  if (!aDays) return;
  auto Screen = [&](Integer L, bool Horizontal) {
    // Goes in two steps: screen pixels to printer pixels, then printer pixels to the unit the
    // printer measures in now.
    return ConvertMeasure(ScreenToPrinter(L, Horizontal), pmPixels, GetMeasure(), Horizontal);
  };
  SetApptAttr(aDays->GetApptAttr());
  // Must follow the assignment above, which brings in the width in screen pixels; the other way
  // round the converted width would be overwritten. The appointment bar and the thresholds follow
  // the same pattern.
  FApptAttr->SetFrameWidth(Screen(aDays->GetApptAttr()->GetFrameWidth(), false));
  SetApptBar(aDays->GetApptBar());
  FApptBar->SetWidth(Screen(aDays->GetApptBar()->GetWidth(), true));
  SetApptBuffer(Screen(aDays->GetApptBuffer(), true));
  SetColHdrHeight(Screen(aDays->GetColHdrHeight(), false));
  SetColor(aDays->GetColor());
  SetColTitleStyle(aDays->GetColTitleStyle());
  SetDateFormat(aDays->GetDateFormat());
  SetFancyRowHdrAttr(aDays->GetFancyRowHdrAttr());
  const TKxTFDaysOptions O = aDays->GetOptions();
  SetFormattedDesc(O.Contains(agoFormattedDesc));
  SetGranularity(aDays->GetGranularity());
  SetGridLineColor(aDays->GetGridLineColor());
  SetGroupHdrAttr(aDays->GetGroupHdrAttr());
  SetGroupHdrHeight(Screen(aDays->GetGroupHdrHeight(), false));
  SetGrouping(aDays->GetGrouping());
  SetHdrAttr(aDays->GetHdrAttr());
  SetMinColWidth(Screen(aDays->GetMinColWidth(), true));
  SetPrimeTime(aDays->GetPrimeTime());
  SetRowHdrType(aDays->GetRowHdrType());
  SetRowHdrWidth(Screen(aDays->GetRowHdrWidth(), true));
  SetRowHeight(Screen(aDays->GetRowHeight(), false));
  SetShowPics(O.Contains(agoShowPics));
  SetShowText(O.Contains(agoShowText));
  SetThresholds(aDays->GetThresholds());
  FThresholds->SetDetailHeight(Screen(aDays->GetThresholds()->GetDetailHeight(), false));
  FThresholds->SetDetailWidth(Screen(aDays->GetThresholds()->GetDetailWidth(), true));
  SetTimeFormat(aDays->GetTimeFormat());
  // Both times are written directly, because the setters test each one against the other and could
  // throw halfway when the whole range moves. The maps still reflect the old times until they are
  // rebuilt, which Prepare does.
  FGridStartTime = aDays->GetGridStartTime();
  FGridEndTime = aDays->GetGridEndTime();
}

// ---------------------------------------------------------------------------
// Columns and their schedules
// ---------------------------------------------------------------------------
void TKxTFDaysPrinter::UpdateColTitles(TKxTFDaysCol* C) {
  // A column without a date gets empty text here instead of a formatted placeholder date.
  const String DateText = C->FDateUnset ? String() : FormatDateTime(GetDateFormat(), C->GetSchedDate());
  String NameText = C->GetSchedName();
  // The display name of a connected schedule takes precedence over the column's own schedule name,
  // unless it is empty.
  if (C->Schedule() && !C->Schedule()->GetSchedDisplayName().empty())
    NameText = C->Schedule()->GetSchedDisplayName();
  String Group, Title;
  // For the name Room 1 and the date text 5/1, no grouping gives the title "Room 1 - 5/1", grDate
  // puts 5/1 in the group and Room 1 in the title, and grResource swaps them. With grNone the
  // group title is stored empty, so a custom one is lost; grCustom reads the present one and keeps
  // it.
  switch (FGrouping) {
    case grNone: Title = NameText + " - " + DateText; break;
    case grDate: Group = DateText; Title = NameText; break;
    case grResource: Group = NameText; Title = DateText; break;
    case grCustom: Group = C->GetGroupTitle(); Title = NameText + " - " + DateText; break;
  }
  if (OnUpdateColTitles) {
    const Integer ID = C->GetID();
    CallOut([&] { OnUpdateColTitles(this, C, Group, Title); });
    // The pointer is only compared, not followed, so the test works even when C has been freed.
    if (FCols->FindItemID(ID) != C) return;  // the handler deleted the column
  }
  C->SetGroupTitle(Group);
  C->SetTitle(Title);
}

void TKxTFDaysPrinter::ConnectCols() {
  EachColByID(FCols.get(), [this](TKxTFDaysCol* C) {
    // Needs a manager, a date and a name to look up a schedule. Columns that are already connected
    // keep the schedule they have.
    if (!C->Connected() && GetScheduleManager() && !C->FDateUnset && !C->GetSchedName().empty()) {
      // The manager may load the schedule through its own handler (which
      // may delete the column).
      const Integer ID = C->GetID();
      TKxTFSched* S = CallOut([&] { return RetrieveSchedule(C->GetSchedName(), C->GetSchedDate()); });
      if (FCols->FindItemID(ID) != C) return;
      C->FSchedule = S;
    }
    // Runs for unconnected columns as well, and after the lookup, so that the display name of a
    // schedule just found reaches the title.
    UpdateColTitles(C);
  });
}

void TKxTFDaysPrinter::RebuildMaps() {
  for (Integer I = 0; I < FCols->Count(); ++I)
    if (Col(I)->Connected()) Col(I)->RefreshMap();
}

void TKxTFDaysPrinter::DestroySchedNotification(TKxTFSched* Schedule) {
  // The destructor resets FCols while the base part of the printer is still alive, so a
  // notification may arrive when there are no columns left.
  if (!FCols) return;
  for (Integer I = 0; I < FCols->Count(); ++I)
    if (Col(I)->FSchedule == Schedule) {
      // The loop goes on after a match, as several columns may show the same schedule. The map is
      // cleared along with the pointer so that it keeps no entries of a schedule that is going
      // away.
      Col(I)->FSchedule = nullptr;
      Col(I)->Map()->Clear();
    }
}

// A schedule let go (the printer leaves its manager, or the manager goes
// away and frees it afterwards) is no longer printed from.
void TKxTFDaysPrinter::RelSchedNotification(TKxTFSched* Schedule) {
  DestroySchedNotification(Schedule);
  TKxTFComponent::RelSchedNotification(Schedule);
}

Integer TKxTFDaysPrinter::GetApptCount() const {
  // With a document the total stays as it was when last counted, even if schedules change later.
  // Without one it is counted afresh, and a schedule shown in two columns counts twice.
  if (State() != spsNoDoc) return FApptTotal;
  Integer N = 0;
  for (Integer I = 0; I < FCols->Count(); ++I)
    if (Col(I)->Connected()) N += Col(I)->Schedule()->ApptCount();
  return N;
}

void TKxTFDaysPrinter::CreateDoc() {
  TKxTFPrinter::CreateDoc();
  // A first count; Prepare repeats it once ConnectCols may have added schedules.
  FApptTotal = 0;
  for (Integer I = 0; I < FCols->Count(); ++I)
    if (Col(I)->Connected()) FApptTotal += Col(I)->Schedule()->ApptCount();
}

void TKxTFDaysPrinter::FreeDoc() {
  TKxTFPrinter::FreeDoc();
  FDrawnAppts.clear();
  if (!ComponentState().Contains(csDestroying)) {
    // From here on GetPageInfo throws until CalcPageInfo has run again.
    FPageInfos.clear();
    FPageInfoCalculated = false;
  }
}

// ---------------------------------------------------------------------------
// Rows and times
// ---------------------------------------------------------------------------
Integer TKxTFDaysPrinter::Minutes(TDateTime T) const {
  Word H, M, S, MS;
  DecodeTime(T, H, M, S, MS);
  // Seconds are dropped, so 08:29:59 gives 509, the same as 08:29.
  return Integer(H) * 60 + M;
}

Integer TKxTFDaysPrinter::RowCount() const {
  Integer End = Minutes(FGridEndTime);
  const bool Midnight = End == 0;
  if (Midnight) End = 23 * 60 + 59;
  // A midnight end is taken as 23:59, one minute short, and the extra row makes up for it: from
  // 08:00 at 30 minutes, 959 / 30 is 31, plus 1 is 32 rows. For other ends a remainder shorter
  // than a row is dropped, so 08:00 to 17:10 gives 18 rows.
  return (End - Minutes(FGridStartTime)) / FGranularity + (Midnight ? 1 : 0);
}

Integer TKxTFDaysPrinter::TimeToRow(TDateTime T) const {
  // Rounds down rather than towards zero, so a time before the grid start gets a negative row:
  // 07:50 on a grid from 08:00 is row -1, where integer division would give 0. The result is not
  // limited to the rows of the grid.
  return Integer(std::floor(double(Minutes(T) - Minutes(FGridStartTime)) / FGranularity));
}

TDateTime TKxTFDaysPrinter::RowToTime(Integer Row) const {
  const Integer M = Minutes(FGridStartTime) + Row * FGranularity;
  // The row after the last one of a day that ends at midnight would start at hour 24, which is no
  // time of day; the last moment of the day stands in for it.
  if (M / 60 >= 24) return EncodeTime(23, 59, 59, 999);
  return EncodeTime(Word(M / 60), Word(M % 60), 0, 0);
}

TDateTime TKxTFDaysPrinter::RowEndTime(Integer Row) const {
  // One second before the next row begins, so that neighbouring rows do not overlap: a 30-minute
  // row from 08:00 ends at 08:29:59.
  return RowToTime(Row) + double(FGranularity) / 1440.0 - 1.0 / 86400.0;
}

TDateTime TKxTFDaysPrinter::AdjustEndTime(TDateTime T) {
  // An end time is exclusive. One second less keeps an appointment that ends at 09:00 out of the
  // row that begins at 09:00.
  double F = (T - std::floor(T)) - 1.0 / 86400.0;
  // Brings an end of 00:00, negative after the subtraction, round to 23:59:59.
  return F - std::floor(F);
}

Integer TKxTFDaysPrinter::RowToHour(Integer Row) const { return Minutes(RowToTime(Row)) / 60; }

bool TKxTFDaysPrinter::RowStartsHour(Integer Row) const {
  EnsureRow(Row);
  return Minutes(RowToTime(Row)) % 60 == 0;
}

bool TKxTFDaysPrinter::RowEndsHour(Integer Row) const {
  EnsureRow(Row);
  // Looks at the last minute the row covers. With 30-minute rows, 08:30 covers up to minute 539 of
  // the day, and 539 % 60 is 59; 08:00 ends at minute 509, which gives 29.
  return (Minutes(RowToTime(Row)) + FGranularity - 1) % 60 == 59;
}

Integer TKxTFDaysPrinter::HourStartRow(Integer Hour) const { return TimeToRow(EncodeTime(Word(Hour), 0, 0, 0)); }
// The row that holds minute 59 of the hour. On a grid from 08:00 with 30-minute rows, hour 9 runs
// from row 2 to row 3.
Integer TKxTFDaysPrinter::HourEndRow(Integer Hour) const { return TimeToRow(EncodeTime(Word(Hour), 59, 0, 0)); }

void TKxTFDaysPrinter::EnsureRow(Integer Row) const {
  if (Row >= RowCount()) throw EKxTFPrinterError(Format(RsEInvalidRowd, {Row}));
}

void TKxTFDaysPrinter::CalcStartEndRows(TKxTFAppt* Appt, TDateTime SchedDate, Integer& StartRow,
                                        Integer& EndRow) const {
  const double Day = std::trunc(SchedDate);
  // An appointment that began on another day fills this one from the first row, and one that ends
  // on another day runs to the last row. On a full-day grid of 30-minute rows, 22:00 to 02:00
  // takes rows 44 to 47 on the first day and 0 to 3 on the second. Times on the day itself are not
  // limited to the grid, so callers may get rows outside it.
  StartRow = Appt->StartDate() == Day ? TimeToRow(Appt->StartTime()) : 0;
  EndRow = Appt->EndDate() == Day ? TimeToRow(AdjustEndTime(Appt->EndTime())) : RowCount() - 1;
}

// ---------------------------------------------------------------------------
// Pagination
// ---------------------------------------------------------------------------
Integer TKxTFDaysPrinter::CalcGroupHdrHeight() const { return FGrouping != grNone ? FGroupHdrHeight : 0; }

Integer TKxTFDaysPrinter::CalcGroupColHdrsHeight() const { return CalcGroupHdrHeight() + FColHdrHeight; }

Integer TKxTFDaysPrinter::GetDataWidth(bool ShowRowHdr) const {
  // The body is measured in pixels but the header width in the printer's unit, hence the
  // conversion before subtracting.
  return GetBodyWidth() - (ShowRowHdr ? Px(FRowHdrWidth, true) : 0);
}

Integer TKxTFDaysPrinter::GetDataHeight(bool ShowColHdr) const {
  return GetBodyHeight() - (ShowColHdr ? Px(CalcGroupColHdrsHeight(), false) : 0);
}

void TKxTFDaysPrinter::CalcPageInfo() {
  FPageInfos.clear();
  // Cleared first and set again only at the end, so when a band throws, GetPageInfo refuses to
  // answer instead of serving a partial list.
  FPageInfoCalculated = false;
  // A run of rows or columns that shares a page along one axis. Size is the pixel height or width
  // of one item, and Hdr tells whether the header is shown beside it.
  struct TBand {
    Integer First, Last, Size;
    bool Hdr;
  };
  // Splits Count items into bands of at least MinSize pixels; a band that
  // cannot hold a single item would never advance, so it is an error.
  auto Bands = [](Integer Count, Integer PerPage, Integer MinSize, bool AlwaysHdr,
                  auto Space, const String& TooSmall) {
    // Stays empty when there is nothing to split; no pages result then, and Prepare reports that
    // there is no data.
    std::vector<TBand> R;
    for (Integer First = 0; First < Count;) {
      // The first band has its header in any case, later ones only if the layout asks for it.
      // Without the header a band has more room and may hold more items.
      const bool Hdr = First == 0 || AlwaysHdr;
      const Integer Room = Space(Hdr);
      // With 0 per page the aim is to fit all items on one page, and the minimum size then decides
      // whether they must be split. With 1000 pixels of room, 48 rows and a minimum of 30, 1000 /
      // 48 gives 20, which is raised to 30; 33 rows fit, so the bands are rows 0 to 32 and 33 to
      // 47.
      const Integer N = PerPage > 0 ? PerPage : Count;
      // At least one pixel, however small the minimum is in the unit.
      const Integer Size = std::max({Room / N, MinSize, Integer(1)});
      // Room can be zero or negative when the headers take up the whole body; the result is then
      // below 1 and ends in the error.
      const Integer Fit = Size > 0 ? Room / Size : 0;
      if (Fit < 1) throw EKxTFPrinterError(TooSmall);
      const Integer Last = std::min(First + Fit - 1, Count - 1);
      R.push_back({First, Last, Size, Hdr});
      First = Last + 1;
    }
    return R;
  };
  TKxTFDaysPrinterPageLayout* L = GetPageLayout();
  // The lower limit of 1 covers the 0 of a new printer and is applied in the printer's unit,
  // before the conversion to pixels. Columns below use 5 in the same way.
  const auto Rows = Bands(RowCount(), L->GetRowsPerPage(), Px(std::max(FMinRowHeight, 1), false),
                          L->GetAlwaysShowColHdr(), [&](bool H) { return GetDataHeight(H); },
                          RsEPageTooSmallForARow);
  const auto Cols = Bands(FCols->Count(), L->GetColsPerPage(), Px(std::max(FMinColWidth, 5), true),
                          L->GetAlwaysShowRowHdr(), [&](bool H) { return GetDataWidth(H); },
                          RsEPageTooSmallForAColumn);
  // Pages run down through all row bands before moving to the next columns: with two column bands
  // and three row bands, pages 1 to 3 show the first columns and 4 to 6 the others.
  for (const TBand& C : Cols)
    for (const TBand& R : Rows) {
      TKxTFDaysPageInfo I;
      I.PageNum = Integer(FPageInfos.size()) + 1;
      I.StartRow = R.First;
      I.EndRow = R.Last;
      I.StartCol = C.First;
      I.EndCol = C.Last;
      I.PageRowHeight = R.Size;
      I.PageColWidth = C.Size;
      // The headers cross over: the row header takes width, so it belongs to the column band,
      // while the column header takes height and belongs to the row band.
      I.ShowRowHdr = C.Hdr;
      I.ShowColHdr = R.Hdr;
      FPageInfos.push_back(I);
    }
  FPageInfoCalculated = true;
}

const TKxTFDaysPageInfo& TKxTFDaysPrinter::GetPageInfo(Integer PageNum) const {
  if (!FPageInfoCalculated || PageNum < 1 || PageNum > Integer(FPageInfos.size()))
    throw EKxTFPrinterError(RsENoPageInfoExists);
  // Page numbers start at 1. The reference points into the list, so it must not be kept across
  // FreeDoc or another CalcPageInfo.
  return FPageInfos[size_t(PageNum - 1)];
}

// ---------------------------------------------------------------------------
// The document
// ---------------------------------------------------------------------------
void TKxTFDaysPrinter::Prepare() {
  NewDoc();
  try {
    // Has to come before the maps and the total, which both skip columns without a schedule.
    ConnectCols();
    RebuildMaps();
    // The total counts the schedules as connected now.
    FApptTotal = 0;
    for (Integer I = 0; I < FCols->Count(); ++I)
      if (Col(I)->Connected()) FApptTotal += Col(I)->Schedule()->ApptCount();
    FDrawnAppts.clear();
    CalcPageInfo();
    if (FPageInfos.empty()) throw EKxTFPrinterError(RsEThereIsNoDataToPrint);
    // Each call starts the page for the next page info, so the infos must be complete by now. An
    // abort ends the loop early, and FinishDoc still runs.
    for (size_t I = 0; I < FPageInfos.size() && !Aborted(); ++I) NewPage();
  } catch (const EKxTFPrinterFreed&) {
    // Passed on without touching any member; every other failure frees the unfinished document
    // first.
    throw;
  } catch (...) {
    FreeDoc();
    throw;
  }
  FDrawnAppts.clear();
  FinishDoc();
}

void TKxTFDaysPrinter::PrintDirect() {
  // Prepare would free an earlier document anyway; it must not stop the
  // switch to printing directly.
  FreeDoc();
  SetDirectPrint(true);
  // Restores the normal mode however Prepare ends, by return or by exception.
  struct TReset {
    TKxTFDaysPrinter* P;
    std::weak_ptr<const char> Life;
    ~TReset() {
      // A handler may delete the printer during Prepare. The weak pointer shows this without
      // following P, which would be dangling.
      if (Life.expired()) return;
      // As at the start, the document goes before the mode is switched.
      P->FreeDoc();
      P->SetDirectPrint(false);
    }
  } Reset{this, LifeToken()};
  Prepare();
}

}  // namespace kx
