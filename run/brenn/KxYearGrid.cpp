// The year planner grid.
#include "KxYearGrid.h"

#include <algorithm>
#include <vector>

#include "KxBrennConst.h"
#include "KxSysUtils.h"
#include "KxYearGridEditForm.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "gfx/Graphics.h"
#include "vcl/Clipbrd.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/ShellAPI.h"
#include "win/Windows.h"

namespace kx {

// Shows one year as a grid of months against weekday slots and keeps a note, a colour and a find
// mark for each day. SetupYearData lays the days out in FYearData, indexed by day slot and month
// whatever the orientation; drawing, hints, menu commands, search, the year file and the HTML
// export work from that table. Changing the year or the first weekday rebuilds it, which wipes the
// notes unless the caller has copied them. AdjustBounds then fits cells and control to the texts.
// One application-wide hint handler serves the live planners, so construction and destruction must
// register and unregister them.
VCL_ENUM(TKxYearGridOrientation, yoHorizontal, yoVertical)
VCL_ENUM(TKxWeekDay, wdMonday, wdTuesday, wdWednesday, wdThursday, wdFriday, wdSaturday, wdSunday)
VCL_SET(TKxWeekDaySet, TKxWeekDay)
VCL_ENUM(TKxAutoSizeOption, aoGrid, aoFirstColumn, aoFirstRow, aoColumns, aoRows)
VCL_SET(TKxAutoSizeOptions, TKxAutoSizeOption)
VCL_CLASS(EKxYearGridError, EQuillException)

VCL_CLASS_EX(TKxYearGrid, TDrawGrid, &DefaultFactory<TKxYearGrid>, {
  using C = TKxYearGrid;
  Published<C>(Rec)
      // The planner's cell counts at creation (horizontal).
      .RedeclareDefaults({{"ColCount", 38}, {"RowCount", 13}})
      // AutoSize, on from the start, turns the scroll bars off.
      .Redeclare("ScrollBars").Default(ssNone)
      .Redeclare("ShowHint").Default(true)
      .Redeclare("ParentShowHint").Default(false)
      .Prop("HTMLBorder", &C::GetHTMLBorder, &C::SetHTMLBorder).Default(false)
      .Prop("HTMLFontName", &C::GetHTMLFontName, &C::SetHTMLFontName)
      .Prop("BorderColor", &C::GetBorderColor, &C::SetBorderColor).Type(TypeInfoColor()).Default(0x00EEF5FF)
      .Prop("BookMarkColor", &C::GetBookMarkColor, &C::SetBookMarkColor).Type(TypeInfoColor()).Default(Int64(clYellow))
      .Prop("Orientation", &C::GetOrientation, &C::SetOrientation).Default(yoHorizontal)
      .Prop("FirstDayOfWeek", &C::GetFirstDayOfWeek, &C::SetFirstDayOfWeek).Default(wdMonday)
      .Prop("Year", &C::GetYear, &C::SetYear)
      .Prop("YearFile", &C::GetYearFile, &C::SetYearFile)
      .Prop("AutoSize", &C::GetYearAutoSize, &C::SetAutoSize).Default(true)
      .Prop("AutoSizeOptions", &C::GetAutoSizeOptions, &C::SetAutoSizeOptions)
      .Type(TKxAutoSizeOptionsTypeInfo())
      .Default(TKxAutoSizeOptions{aoGrid, aoFirstColumn, aoFirstRow, aoColumns, aoRows})
      .Prop("FirstColWidth", &C::GetFirstColWidth, &C::SetFirstColWidth).Default(70)
      .Prop("FirstRowHeight", &C::GetFirstRowHeight, &C::SetFirstRowHeight).Default(18)
      .Prop("CellMargins", &C::GetCellMargins, &C::SetCellMargins)
      .Prop("WeekendDays", &C::GetWeekendDays, &C::SetWeekendDays)
      .Type(TKxWeekDaySetTypeInfo())
      .Default(TKxWeekDaySet{wdSaturday, wdSunday})
      .Prop("MonthNamesAlignment", &C::GetMonthNamesAlignment, &C::SetMonthNamesAlignment).Default(taLeftJustify)
      .Prop("DayNamesAlignment", &C::GetDayNamesAlignment, &C::SetDayNamesAlignment).Default(taLeftJustify)
      .Prop("DaysAlignment", &C::GetDaysAlignment, &C::SetDaysAlignment).Default(taLeftJustify)
      .Prop("YearAlignment", &C::GetYearAlignment, &C::SetYearAlignment).Default(taLeftJustify)
      .Prop("DefaultColWidth", &C::GetDefaultColWidth, &C::SetYearDefaultColWidth).Default(16)
      .Prop("DefaultRowHeight", &C::GetDefaultRowHeight, &C::SetYearDefaultRowHeight).Default(18)
      .Prop("OnYearChanged", &C::OnYearChanged)
      .Prop("OnSelectDate", &C::OnSelectDate)
      .Prop("OnInfoChanging", &C::OnInfoChanging);
})

namespace {

// Every live planner; the application's hint event goes through one
// handler that serves them all and passes other hints on to the handler
// the application had before the first planner came.
struct TYearHintHook {
  // Plain pointers, not owned: the destructor of a planner takes its own out through
  // YearUnhookGrid.
  std::vector<TKxYearGrid*> Grids;
  // Restored when the last planner goes, provided our handler is still the one installed.
  TShowHintEvent Previous;
  // Kept so that hooking and unhooking can tell whether the application's current handler is ours.
  TShowHintEvent Own;
};

// Built on first use, so a planner created early does not depend on the order in which statics are
// initialised.
TYearHintHook& YearHints() {
  static TYearHintHook H;
  return H;
}

void YearShowHint(String& HintStr, bool& CanShow, THintInfo& HintInfo) {
  TYearHintHook& H = YearHints();
  // A hint that belongs to a planner ends here; the previous handler sees just the hints of other
  // controls.
  for (TKxYearGrid* G : H.Grids)
    if (HintInfo.HintControl == G) {
      G->DoShowHint(HintStr, CanShow, HintInfo);
      return;
    }
  if (H.Previous) H.Previous(HintStr, CanShow, HintInfo);
}

void YearHookGrid(TKxYearGrid* G) {
  TYearHintHook& H = YearHints();
  // Without an application object the planner is not registered at all; YearUnhookGrid copes,
  // since removing an absent pointer changes nothing.
  if (!Application) return;
  if (H.Grids.empty()) {
    static const char Code = 0;
    H.Own = TShowHintEvent(&YearShowHint, &Code);
    // If our handler is already installed it must not be saved as Previous: YearShowHint would
    // then call itself without end.
    if (Application->OnShowHint != H.Own) H.Previous = Application->OnShowHint;
    Application->OnShowHint = H.Own;
  }
  H.Grids.push_back(G);
  // Both are settings of the whole application, applied again for each planner that registers.
  Application->SetShowHint(true);
  Application->HintHidePause = 5000;
}

void YearUnhookGrid(TKxYearGrid* G) {
  TYearHintHook& H = YearHints();
  // Taken out before the emptiness test, so that the last planner to go is the one that gives the
  // handler back.
  H.Grids.erase(std::remove(H.Grids.begin(), H.Grids.end(), G), H.Grids.end());
  if (!H.Grids.empty() || !Application) return;
  // A handler that someone else installed over ours in the meantime is left in place.
  if (Application->OnShowHint == H.Own) Application->OnShowHint = H.Previous;
  H.Previous = nullptr;
}

// A line break (CR LF, lone CR or lone LF) as Sep.
String YearReplaceBreaks(const String& S, const String& Sep) {
  String R;
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '\r') {
      R += Sep;
      // The LF of a CR LF pair is skipped so that the pair gives one Sep: with "||", "a", CR, LF,
      // "b" becomes "a||b", not "a||||b".
      if (I + 1 < S.size() && S[I + 1] == '\n') ++I;
    } else if (S[I] == '\n') {
      R += Sep;
    } else {
      R += S[I];
    }
  }
  return R;
}

// Replaces from left to right and goes on behind each match, so text put in by To is not searched
// again. From must not be empty: find would match at the same place for ever. With CR LF for "||",
// "a||||b" gets two line breaks.
String YearReplaceAll(const String& S, const String& From, const String& To) {
  String R;
  size_t Pos = 0;
  while (true) {
    const size_t P = S.find(From, Pos);
    if (P == String::npos) break;
    R += S.substr(Pos, P - Pos) + To;
    Pos = P + From.size();
  }
  return R + S.substr(Pos);
}

// Markup characters as entities.
String YearHtmlEscape(const String& S) {
  String R;
  // One pass over the characters, so the ampersand of an entity just written is not escaped a
  // second time.
  for (char C : S) switch (C) {
      case '&': R += "&amp;"; break;
      case '<': R += "&lt;"; break;
      case '>': R += "&gt;"; break;
      case '"': R += "&quot;"; break;
      case '\'': R += "&#39;"; break;
      default: R += C;
    }
  return R;
}

// Index 0 is the header in both directions, and a slot before the first or after the last day of
// its month has no display text. What is left is a real day.
bool YearDayCell(const TYearData& D, Integer DayIndex, Integer MonthIndex) {
  return DayIndex >= 1 && MonthIndex >= 1 && !D.DisplayText.empty();
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------
TKxYearGrid::TKxYearGrid(TComponent* AOwner)
    : TDrawGrid(AOwner),
      FCellMargins(std::make_unique<TKxRect>(1, 1, 1, 1)),
      FCellMarginsStart(FCellMargins.get()) {
  // A changed margin alters the measured cell sizes as well as the text positions, hence the new
  // fit and the repaint.
  FCellMargins->OnChange = [this](TObject*) { AdjustBounds(); Invalidate(); };
  Word Y = 0, M = 0, D = 0;
  DecodeDate(Date(), Y, M, D);
  FTodayYear = Y;
  FTodayMonth = M;
  FTodayDay = D;
  // Set directly and not through SetYear: the slots are built once further down, and no
  // OnYearChanged is raised during construction.
  FYear = Y;
  SetBounds(Left(), Top(), 512, 213);
  SetShowHint(true);
  // The defaults come before ApplyDimensions, which gives the first column and row their own
  // sizes; a default set later would overwrite those.
  TDrawGrid::SetDefaultColWidth(16);
  TDrawGrid::SetDefaultRowHeight(18);
  ApplyDimensions();
  BuildMenu();
  SetupYearData();
  // Switched on after SetupYearData, because AdjustBounds measures the texts of the slots.
  SetAutoSize(true);
  FCellMarginsStart.Keep();
  YearHookGrid(this);
}

TKxYearGrid::~TKxYearGrid() { YearUnhookGrid(this); }

// Gives the days the long side, columns when horizontal and rows when vertical, then sets the
// header sizes again. FYearData is not touched, so a turn of the grid keeps the notes.
void TKxYearGrid::ApplyDimensions() {
  if (FOrientation == yoHorizontal) {
    SetColCount(DaySlots);
    SetRowCount(MonthSlots);
  } else {
    SetColCount(MonthSlots);
    SetRowCount(DaySlots);
  }
  SetFixedCols(1);
  SetFixedRows(1);
  SetColWidths(0, FFirstColWidth);
  SetRowHeights(0, FFirstRowHeight);
}

// The items are owned by the popup and call the command methods of this grid. Those added with
// DayOnly also go into FDayItems, in order, for MenuPopup to switch; seven are added so, and
// FDayItems must have room for them.
void TKxYearGrid::BuildMenu() {
  FPopup = std::make_unique<TPopupMenu>(nullptr);
  FPopup->OnPopup = [this](TObject* S) { MenuPopup(S); };
  Integer DayItem = 0;
  auto Item = [&](const String& Caption, std::function<void()> Run, bool DayOnly) {
    auto* I = new TMenuItem(FPopup.get());
    I->SetCaption(Caption);
    // Separator lines come with no action and get no click handler.
    if (Run) I->OnClick = [Run](TObject*) { Run(); };
    FPopup->Items()->Add(I);
    if (DayOnly) FDayItems[DayItem++] = I;
  };
  auto Line = [&]() { Item("-", nullptr, false); };
  Item(RsYear, [this] { AskYear(); }, false);
  Line();
  Item(RsEdit, [this] { EditCurrentDay(); }, true);
  Item(RsColor, [this] { ColorCurrentDay(); }, true);
  Item(RsNoColor, [this] { NoColorCurrentDay(); }, true);
  Line();
  Item(RsCopyItem, [this] { CopyCurrentDay(); }, true);
  Item(RsCutItem, [this] { CutCurrentDay(); }, true);
  Item(RsPasteItem, [this] { PasteCurrentDay(); }, true);
  Item(RsDeleteItem, [this] { DeleteCurrentDay(); }, true);
  Line();
  Item(RsSaveAllInfo, [this] { SaveAsHTML(this); }, false);
  Item(RsSaveFoundInfo, [this] { SaveFound(this); }, false);
  Line();
  Item(RsBorderColor, [this] { AskBorderColor(); }, false);
  Item(RsBookMarkColor, [this] { AskBookMarkColor(); }, false);
  Line();
  Item(RsFindItem, [this] { Find(); }, false);
  Item(RsClearFind, [this] { ClearBookMarks(); }, false);
}

// Runs as the menu opens and enables the day commands according to the selected cell, so they are
// grey while it is not a day.
void TKxYearGrid::MenuPopup(TObject*) {
  Integer DI = 0, MI = 0;
  const bool Day = CurrentDaySlot(DI, MI);
  for (TMenuItem* I : FDayItems)
    if (I) I->SetEnabled(Day);
}

// A menu assigned to the grid takes precedence; the built-in one is the fallback.
TPopupMenu* TKxYearGrid::GetPopupMenuForContext() {
  if (TPopupMenu* P = TDrawGrid::GetPopupMenuForContext()) return P;
  return FPopup.get();
}

void TKxYearGrid::DefineProperties(TFiler* Filer) {
  TDrawGrid::DefineProperties(Filer);
  // Read but not written: there is no writer and the data flag is false. A stored GridYear goes
  // through SetYear, with its range check and event.
  Filer->DefineProperty("GridYear", [this](TReader* R) { ReadGridYear(R); }, nullptr, false);
}

void TKxYearGrid::ReadGridYear(TReader* Reader) { SetYear(Reader->ReadInteger()); }

void TKxYearGrid::Loaded() {
  TDrawGrid::Loaded();
  // AdjustBounds does nothing while the form is being read, so the fit is made up for here, after
  // the inherited call has ended the loading state.
  AdjustBounds();
}

void TKxYearGrid::SetParent(TWinControl* AParent) {
  TDrawGrid::SetParent(AParent);
  // The parent is null when the grid is taken off its parent; there is nothing to fit then.
  if (AParent) AdjustBounds();
}

// Replaces the date the constructor took from the clock. It decides the red cell, the today hint
// and the year that SetYear(0) stands for.
void TKxYearGrid::SetToday(Integer AYear, Integer AMonth, Integer ADay) {
  FTodayYear = AYear;
  FTodayMonth = AMonth;
  FTodayDay = ADay;
  Invalidate();
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------
void TKxYearGrid::SetBorderColor(TColor V) {
  if (V == FBorderColor) return;
  FBorderColor = V;
  Invalidate();
}

void TKxYearGrid::SetBookMarkColor(TColor V) {
  if (V == FBookMarkColor) return;
  FBookMarkColor = V;
  Invalidate();
}

void TKxYearGrid::SetOrientation(TKxYearGridOrientation V) {
  if (V == FOrientation) return;
  FOrientation = V;
  ApplyDimensions();
  // Rows and columns have changed places, so the widths and heights must be measured afresh.
  AdjustBounds();
  Invalidate();
}

void TKxYearGrid::SetFirstDayOfWeek(TKxWeekDay V) {
  if (V == FFirstDayOfWeek) return;
  // The days move to the slots of their new weekday and keep their notes,
  // colours and marks.
  struct TDayKeep {
    String Info;
    TColor CustomColor;
    bool Custom, BookMark;
  };
  std::vector<TDayKeep> Kept;
  std::vector<std::pair<Integer, Integer>> Days;  // month, day
  for (Integer MI = 1; MI < MonthSlots; ++MI)
    for (Integer DI = 1; DI < DaySlots; ++DI) {
      const TYearData& D = FYearData[DI][MI];
      // Headers and empty slots have no date to travel with and are left out.
      if (D.DayNumber < 1) continue;
      Days.emplace_back(MI, D.DayNumber);
      Kept.push_back({D.InfoText, D.CustomColor, D.Custom, D.BookMark});
    }
  // Changed after the copying and before the rebuild: SetupYearData reads it and clears the slots.
  FFirstDayOfWeek = V;
  SetupYearData();
  for (size_t I = 0; I < Days.size(); ++I) {
    // FStartDay already holds the new layout. For a month that begins on a Wednesday the start is
    // 3 with Monday first and 4 with Sunday first, so the note of the 10th moves from slot 12 to
    // slot 13.
    TYearData& D = FYearData[FStartDay[Days[I].first] + Days[I].second - 1][Days[I].first];
    D.InfoText = Kept[I].Info;
    D.CustomColor = Kept[I].CustomColor;
    D.Custom = Kept[I].Custom;
    D.BookMark = Kept[I].BookMark;
  }
}

void TKxYearGrid::SetYear(Integer V) {
  if (V == FYear) return;
  // 0 stands for the year of today's date as the planner knows it.
  const Integer NewYear = V == 0 ? FTodayYear : V;
  // Refused before anything changes: the dates of the year must encode.
  if (NewYear < 1 || NewYear > 9999) throw EKxYearGridError(Format(RsEYearOutOfRange, {NewYear}));
  FYear = NewYear;
  // The slots are rebuilt empty: notes, colours and marks of the old year are gone unless SaveYear
  // was called before.
  SetupYearData();
  // Comes last, so the handler finds the new year complete and nothing here touches the grid after
  // it.
  if (OnYearChanged) OnYearChanged(this, FYear);
}

// With aoGrid the control grows to show its whole content, so its scroll bars are put away while
// AutoSize is on and brought back when it goes off.
void TKxYearGrid::SetAutoSize(bool V) {
  if (V == FAutoSizeOn) return;
  FAutoSizeOn = V;
  // A form file holds the scroll bars as they were.
  const bool Reading = ComponentState().Contains(csReading) || ComponentState().Contains(csLoading);
  if (FAutoSizeOptions.Contains(aoGrid) && !Reading) {
    if (V) {
      // Must be read before the next line replaces it; switching AutoSize off restores this value.
      FSavedScrollBars = GetScrollBars();
      SetScrollBars(ssNone);
    } else {
      SetScrollBars(FSavedScrollBars);
    }
  }
  AdjustBounds();
}

void TKxYearGrid::SetAutoSizeOptions(TKxAutoSizeOptions V) {
  if (V == FAutoSizeOptions) return;
  FAutoSizeOptions = V;
  AdjustBounds();
}

void TKxYearGrid::SetFirstColWidth(Integer V) {
  // Remembered apart from the column itself: when AutoSize measures the first column, that width
  // wins on screen, while ApplyDimensions starts again from this one.
  FFirstColWidth = V;
  if (GetColCount() > 0) SetColWidths(0, V);
  AdjustBounds();
}

void TKxYearGrid::SetFirstRowHeight(Integer V) {
  FFirstRowHeight = V;
  if (GetRowCount() > 0) SetRowHeights(0, V);
  AdjustBounds();
}

void TKxYearGrid::SetCellMargins(TKxRect* V) {
  // The values are copied into the grid's own object, which carries the OnChange handler. Null and
  // the object itself are ignored.
  if (V && V != FCellMargins.get()) FCellMargins->Assign(V);
}

void TKxYearGrid::SetMonthNamesAlignment(TAlignment V) {
  FMonthNamesAlignment = V;
  Invalidate();
}
void TKxYearGrid::SetDayNamesAlignment(TAlignment V) {
  FDayNamesAlignment = V;
  Invalidate();
}
void TKxYearGrid::SetDaysAlignment(TAlignment V) {
  FDaysAlignment = V;
  Invalidate();
}
void TKxYearGrid::SetYearAlignment(TAlignment V) {
  FYearAlignment = V;
  Invalidate();
}

void TKxYearGrid::SetYearDefaultColWidth(Integer V) {
  // Setting the default width resets the columns, the header column included, so its width is
  // saved here and put back afterwards.
  const Integer First = GetColCount() > 0 ? GetColWidths(0) : FFirstColWidth;
  TDrawGrid::SetDefaultColWidth(V);
  if (GetColCount() > 0) SetColWidths(0, First);
}

void TKxYearGrid::SetYearDefaultRowHeight(Integer V) {
  // As with the columns: the header row keeps its height across the change of the default.
  const Integer First = GetRowCount() > 0 ? GetRowHeights(0) : FFirstRowHeight;
  TDrawGrid::SetDefaultRowHeight(V);
  if (GetRowCount() > 0) SetRowHeights(0, First);
}

// ---------------------------------------------------------------------------
// The year
// ---------------------------------------------------------------------------
void TKxYearGrid::SetupMonths() {
  for (Integer M = 1; M <= 12; ++M) {
    const TDateTime First = EncodeDate(Word(FYear), Word(M), 1);
    // December always has 31 days (and 9999 has no next January).
    Word D = 31;
    if (M < 12) {
      Word Y = 0, Mo = 0;
      // The day before the first of the next month is the last of this one, so leap years need no
      // rule of their own.
      DecodeDate(EncodeDate(Word(FYear), Word(M + 1), 1) - 1, Y, Mo, D);
    }
    FDaysInMonth[M] = D;
    // DayOfWeek counts from Sunday as 1, the weekday enum from Monday as 0. A first on a Sunday
    // with Monday leading gives 1 - 1 = 0, lifted to 7; with Sunday leading it gives 1 - 7 = -6,
    // lifted to 1.
    Integer S = DayOfWeek(First) - (Integer(FFirstDayOfWeek) + 1);
    if (S < 1) S += 7;
    FStartDay[M] = S;
  }
}

// Builds each slot from nothing for FYear and FFirstDayOfWeek, which must both be set before. Slot
// 0 of either index holds the headings, with the year in the corner.
void TKxYearGrid::SetupYearData() {
  SetupMonths();
  for (Integer MI = 0; MI < MonthSlots; ++MI)
    for (Integer DI = 0; DI < DaySlots; ++DI) {
      TYearData& D = FYearData[DI][MI];
      // Drops note, colours and mark too; a caller that wants them must copy them first, as
      // SetFirstDayOfWeek does.
      D = TYearData();
      String Initial;
      if (DI >= 1) {
        // Gives the index into ShortDayNames, where 1 is Sunday. With Monday first, slot 1 gives 1
        // + 0 + 1 = 2, Monday; with Sunday first it gives 1 + 6 + 1 = 8, brought back to 1.
        Integer W = (DI - 1) % 7 + 1 + Integer(FFirstDayOfWeek) + 1;
        if (W > 7) W -= 7;
        Initial = ShortDayNames()[W].substr(0, 1);
      }
      if (DI == 0 && MI == 0)
        D.DisplayText = IntToStr(FYear);
      else if (MI == 0)
        D.DisplayText = Initial;
      else if (DI == 0)
        D.DisplayText = LongMonthNames()[MI];
      else if (DI >= FStartDay[MI] && DI < FStartDay[MI] + FDaysInMonth[MI]) {
        // With a start of 3 and 31 days, slots 3 to 33 get the numbers 1 to 31; the slots around
        // them stay without text.
        D.DayNumber = DI - FStartDay[MI] + 1;
        D.DisplayText = IntToStr(D.DayNumber);
      }
      const TColor Base = DI >= 1 && Initial == "S" ? clSilver : clWhite;
      D.DefaultColor = Base;
      D.CustomColor = Base;
    }
  AdjustBounds();
  Invalidate();
}

bool TKxYearGrid::IsCurrentYear() const { return FYear == FTodayYear; }

// ---------------------------------------------------------------------------
// Cells and dates
// ---------------------------------------------------------------------------
bool TKxYearGrid::ColRowToDayMonthIndex(Integer ACol, Integer ARow, Integer& DayIndex, Integer& MonthIndex) const {
  const Integer DI = FOrientation == yoHorizontal ? ACol : ARow;
  const Integer MI = FOrientation == yoHorizontal ? ARow : ACol;
  if (DI < 0 || DI >= DaySlots || MI < 0 || MI >= MonthSlots) return false;
  DayIndex = DI;
  MonthIndex = MI;
  return true;
}

// The reverse of ColRowToDayMonthIndex, without a range check: the caller passes indices that are
// already valid.
void TKxYearGrid::DayMonthIndexToColRow(Integer DayIndex, Integer MonthIndex, Integer& ACol, Integer& ARow) const {
  if (FOrientation == yoHorizontal) {
    ACol = DayIndex;
    ARow = MonthIndex;
  } else {
    ACol = MonthIndex;
    ARow = DayIndex;
  }
}

// Both results are 0 for a cell outside the table. An empty slot still reports its month, so it is
// the day that tells whether there is a date.
void TKxYearGrid::ColRowToDayMonth(Integer ACol, Integer ARow, Integer& Day, Integer& Month) const {
  Integer DI = 0, MI = 0;
  if (!ColRowToDayMonthIndex(ACol, ARow, DI, MI)) {
    Day = Month = 0;
    return;
  }
  Month = MI;
  Day = FYearData[DI][MI].DayNumber;
}

bool TKxYearGrid::DateToCell(TDateTime ADate, Integer& ACol, Integer& ARow) const {
  Word Y = 0, M = 0, D = 0;
  DecodeDate(ADate, Y, M, D);
  if (Integer(Y) != FYear) return false;
  // Start slot plus day less one: if March starts in slot 3, the 10th is in slot 12, which is
  // column 12, row 3 when horizontal.
  DayMonthIndexToColRow(FStartDay[M] + D - 1, M, ACol, ARow);
  return true;
}

bool TKxYearGrid::GetDateInfo(TDateTime ADate, String& AText) const {
  Word Y = 0, M = 0, D = 0;
  DecodeDate(ADate, Y, M, D);
  // A date of another year has no slot here; AText is then left as it was.
  if (Integer(Y) != FYear) return false;
  AText = FYearData[FStartDay[M] + D - 1][M].InfoText;
  return true;
}

// Writes the note straight into the table: OnInfoChanging is not raised and the colour of the day
// stays.
bool TKxYearGrid::SetDateInfo(TDateTime ADate, const String& AText) {
  Word Y = 0, M = 0, D = 0;
  DecodeDate(ADate, Y, M, D);
  if (Integer(Y) != FYear) return false;
  FYearData[FStartDay[M] + D - 1][M].InfoText = AText;
  Invalidate();
  return true;
}

// The gate for the commands on the selected day: it fails on headers and empty slots and then
// leaves the indices alone.
bool TKxYearGrid::CurrentDaySlot(Integer& DayIndex, Integer& MonthIndex) const {
  Integer DI = 0, MI = 0;
  if (!ColRowToDayMonthIndex(GetCol(), GetRow(), DI, MI)) return false;
  if (!YearDayCell(FYearData[DI][MI], DI, MI)) return false;
  DayIndex = DI;
  MonthIndex = MI;
  return true;
}

// Points into FYearData, or is null when no day is selected. Commands that open a dialog keep the
// indices and look the slot up afterwards.
TYearData* TKxYearGrid::CurrentDay() {
  Integer DI = 0, MI = 0;
  return CurrentDaySlot(DI, MI) ? &FYearData[DI][MI] : nullptr;
}

bool TKxYearGrid::GetCellData(String& S) const {
  Integer DI = 0, MI = 0;
  if (!CurrentDaySlot(DI, MI)) return false;
  S = FYearData[DI][MI].InfoText;
  return true;
}

bool TKxYearGrid::SetCellData(const String& S) {
  TYearData* D = CurrentDay();
  if (!D) return false;
  D->InfoText = S;
  Invalidate();
  return true;
}

// Empty for a day without a note as well as for no day at all; GetCellData tells the two apart.
String TKxYearGrid::GetSelDateText() const {
  String S;
  GetCellData(S);
  return S;
}

void TKxYearGrid::SetSelDateText(const String& Value) { SetCellData(Value); }

void TKxYearGrid::ClearBookMarks() {
  bool Any = false;
  for (auto& Col : FYearData)
    for (TYearData& D : Col) {
      // Remembers whether there was a mark, so that a grid without marks is not repainted.
      Any = Any || D.BookMark;
      D.BookMark = false;
    }
  if (Any) Invalidate();
}

// Refuses headers and empty slots, so the selection does not move onto a cell without a date. For
// a day it reports the date, the note and the colour in effect through OnSelectDate.
bool TKxYearGrid::SelectCell(Integer ACol, Integer ARow) {
  if (!TDrawGrid::SelectCell(ACol, ARow)) return false;
  Integer DI = 0, MI = 0;
  if (!ColRowToDayMonthIndex(ACol, ARow, DI, MI)) return false;
  const TYearData& D = FYearData[DI][MI];
  // EncodeDate below needs a real day number, so this test has to come first.
  if (!YearDayCell(D, DI, MI) || D.DayNumber < 1) return false;
  if (OnSelectDate)
    OnSelectDate(this, EncodeDate(Word(FYear), Word(MI), Word(D.DayNumber)), D.InfoText,
                 D.Custom ? D.CustomColor : D.DefaultColor);
  return true;
}

void TKxYearGrid::DblClick() {
  // A handler of the application takes the place of the built-in editor.
  if (OnDblClick) {
    OnDblClick(this);
    return;
  }
  // Only the day under the mouse is edited: a double click on a header cell
  // or an empty slot leaves the selection on another day.
  TPoint P;
  GetCursorPos(P);
  P = ScreenToClient(P);
  const TGridCoord Cell = MouseCoord(P.X, P.Y);
  if (Cell.X != GetCol() || Cell.Y != GetRow()) return;
  EditCurrentDay();
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------
void TKxYearGrid::EditCurrentDay() {
  Integer DI = 0, MI = 0;
  if (!CurrentDaySlot(DI, MI)) return;
  // Not owned by the grid: the grid may go while the editor is up.
  std::unique_ptr<TYearGridEditForm> F(new TYearGridEditForm(nullptr));
  // The memo ends its lines with LF alone: a CR would show as a character.
  F->Memo1->SetText(YearReplaceBreaks(FYearData[DI][MI].InfoText, "\n"));
  // Set up before the dialog: the grid can be freed while it is open, and after that no member may
  // be touched.
  TComponentWatch Watch(this);
  const Integer R = F->ShowModal();
  if (Watch.Gone() || R != mrOk) return;
  // Notes keep their line breaks as CR LF, as the year file gives them back.
  String Text = YearReplaceBreaks(F->Memo1->GetText(), "\r\n");
  bool CanChange = true;
  if (OnInfoChanging) OnInfoChanging(this, Text, CanChange);
  // The handler may have freed the grid as well, so the watch is asked again before the table is
  // used.
  if (Watch.Gone() || !CanChange) return;
  TYearData& D = FYearData[DI][MI];
  // A note left as it was changes nothing (a colour chosen for a day
  // without a note stays).
  if (Text == D.InfoText) return;
  D.InfoText = Text;
  // A first note colours a plain day with NoteColor, a colour already chosen is kept, and emptying
  // the note takes the colouring away.
  if (!Text.empty() && !D.Custom) {
    D.Custom = true;
    D.CustomColor = NoteColor;
  } else if (Text.empty()) {
    D.Custom = false;
  }
  Invalidate();
}

// Opens the dialog on the day's last custom colour, even if that colour is switched off at the
// moment.
void TKxYearGrid::ColorCurrentDay() {
  Integer DI = 0, MI = 0;
  if (!CurrentDaySlot(DI, MI)) return;
  std::unique_ptr<TColorDialog> Dlg(new TColorDialog(nullptr));
  Dlg->SetOptions(TColorDialogOptions{cdFullOpen, cdAnyColor});
  Dlg->SetColor(FYearData[DI][MI].CustomColor);
  TComponentWatch Watch(this);
  // The order matters: whether the grid is gone can be asked only once the dialog has closed.
  if (!Dlg->Execute() || Watch.Gone()) return;
  FYearData[DI][MI].CustomColor = Dlg->GetColor();
  FYearData[DI][MI].Custom = true;
  Invalidate();
}

void TKxYearGrid::NoColorCurrentDay() {
  if (TYearData* D = CurrentDay()) {
    // Just the flag goes; CustomColor keeps its value, and the colour dialog offers it again next
    // time.
    D->Custom = false;
    Invalidate();
  }
}

void TKxYearGrid::CopyCurrentDay() {
  if (TYearData* D = CurrentDay()) Clipboard()->SetAsText(D->InfoText);
}

void TKxYearGrid::CutCurrentDay() {
  if (TYearData* D = CurrentDay()) {
    Clipboard()->SetAsText(D->InfoText);
    // Cutting, pasting and deleting change the text alone: the colouring stays, and OnInfoChanging
    // is not raised.
    D->InfoText.clear();
    Invalidate();
  }
}

void TKxYearGrid::PasteCurrentDay() {
  TYearData* D = CurrentDay();
  if (!D || !Clipboard()->HasFormat(CF_TEXT)) return;
  // The text is stored as the clipboard gives it; SaveYear accepts CR LF, lone CR and lone LF
  // alike.
  D->InfoText = Clipboard()->GetAsText();
  Invalidate();
}

void TKxYearGrid::DeleteCurrentDay() {
  if (TYearData* D = CurrentDay()) {
    D->InfoText.clear();
    Invalidate();
  }
}

void TKxYearGrid::AskYear() {
  TComponentWatch Watch(this);
  // A cancelled box returns the default, here the current year, and SetYear then does nothing.
  const String S = InputBox(RsYearGrid, RsEnterYear, IntToStr(FYear));
  if (Watch.Gone()) return;
  Integer Y = 0;
  if (!TryStrToInt(Trim(S), Y)) {
    ShowMessage(Format(RsInvalidYear, {S}));
    return;
  }
  // The menu takes a narrower range than SetYear, which allows 1 to 9999: entering 1998 leaves the
  // planner as it is.
  if (Y >= 1999 && Y <= 2050) SetYear(Y);
}

void TKxYearGrid::AskBorderColor() {
  std::unique_ptr<TColorDialog> Dlg(new TColorDialog(nullptr));
  Dlg->SetColor(FBorderColor);
  TComponentWatch Watch(this);
  if (Dlg->Execute() && !Watch.Gone()) SetBorderColor(Dlg->GetColor());
}

void TKxYearGrid::AskBookMarkColor() {
  std::unique_ptr<TColorDialog> Dlg(new TColorDialog(nullptr));
  Dlg->SetColor(FBookMarkColor);
  TComponentWatch Watch(this);
  if (Dlg->Execute() && !Watch.Gone()) SetBookMarkColor(Dlg->GetColor());
}

// Marks the days whose notes contain the text, whatever the case. The marks colour the cells and
// select the rows for SaveFound. Old marks go first, even if the box is then cancelled.
void TKxYearGrid::Find() {
  ClearBookMarks();
  TComponentWatch Watch(this);
  const String S = InputBox(RsYearGridFind, RsEnterSeachText, "");
  if (Watch.Gone() || S.empty()) return;
  // Both sides are lowered, so "Dentist" finds "call DENTIST".
  const String Lower = AnsiLowerCase(S);
  for (auto& Col : FYearData)
    for (TYearData& D : Col)
      if (AnsiLowerCase(D.InfoText).find(Lower) != String::npos) D.BookMark = true;
  Invalidate();
}

// ---------------------------------------------------------------------------
// Hints
// ---------------------------------------------------------------------------
String TKxYearGrid::CellHint(Integer ACol, Integer ARow) const {
  Integer DI = 0, MI = 0;
  if (!ColRowToDayMonthIndex(ACol, ARow, DI, MI)) return String();
  const TYearData& D = FYearData[DI][MI];
  String H;
  if (DI >= 1 && MI >= 1 && IsCurrentYear() && MI == FTodayMonth && D.DisplayText == IntToStr(FTodayDay))
    H = RsToday;
  if (!D.InfoText.empty()) H += (H.empty() ? "" : " ") + D.InfoText;
  return H;
}

void TKxYearGrid::DoShowHint(String& HintStr, bool& CanShow, THintInfo& HintInfo) {
  if (HintInfo.HintControl != this) return;
  Integer ACol = -1, ARow = -1;
  MouseToCell(HintInfo.CursorPos.X, HintInfo.CursorPos.Y, ACol, ARow);
  HintStr = CellHint(ACol, ARow);
  if (HintStr.empty()) {
    // Also reached when the mouse is over no cell: the -1 indices give an empty text, and CellRect
    // is not asked.
    CanShow = false;
    return;
  }
  // Limits the hint to this cell, so that moving to the next one asks for a new text.
  HintInfo.CursorRect = CellRect(ACol, ARow);
}

// ---------------------------------------------------------------------------
// Drawing and sizing
// ---------------------------------------------------------------------------
void TKxYearGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  // The inherited method raises OnDrawCell; without a handler the planner paints the cell itself.
  if (OnDrawCell)
    TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
  else
    DefaultDrawCell(ACol, ARow, ARect, AState);
}

// The brush is chosen in layers, later ones winning: grid colour, header colour, day colour or red
// for today, and last the find mark.
void TKxYearGrid::DefaultDrawCell(Integer ACol, Integer ARow, const TRect& Rect, TGridDrawState) {
  Integer DI = 0, MI = 0;
  if (!ColRowToDayMonthIndex(ACol, ARow, DI, MI)) return;
  const TYearData& D = FYearData[DI][MI];
  TCanvas* C = Canvas();
  const String Text = D.DisplayText;
  C->SetFont(GetFont());
  // The canvas is shared by the cells, so colour and style are reset here; otherwise the bold
  // white of today would run on into the next cells.
  C->Font()->SetColor(clBlack);
  C->Font()->SetStyle(TFontStyles());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  TAlignment Align = taLeftJustify;
  if (DI == 0) {
    C->Brush()->SetColor(FBorderColor);
    Align = FMonthNamesAlignment;
  } else if (MI == 0) {
    if (D.DefaultColor == clWhite) C->Brush()->SetColor(FBorderColor);
    Align = FDayNamesAlignment;
  }
  // The corner also counts as a month-name cell above, so its own alignment has to be set after
  // that.
  if (DI == 0 && MI == 0) Align = FYearAlignment;
  if (DI >= 1 && MI >= 1) {
    Align = FDaysAlignment;
    if (IsCurrentYear() && MI == FTodayMonth && !Text.empty() && Text == IntToStr(FTodayDay)) {
      C->Font()->SetStyle(TFontStyles{fsBold});
      C->Font()->SetColor(clWhite);
      C->Brush()->SetColor(clRed);
    } else {
      C->Brush()->SetColor(D.Custom ? D.CustomColor : D.DefaultColor);
    }
  }
  // Placed after the day colours, so a found day shows its mark even when it is today.
  if (D.BookMark) C->Brush()->SetColor(FBookMarkColor);
  const Integer TW = C->TextWidth(Text);
  const TKxRect* M = FCellMargins.get();
  Integer X = Rect.Left + M->GetLeft();
  // In a cell 16 wide with text 6 wide and margins of 1, right alignment starts at 16 - 6 - 1 = 9
  // and centring at (16 - 6 - 1 - 1 + 2) / 2 = 5.
  if (Align == taRightJustify)
    X = Rect.Right - TW - M->GetRight();
  else if (Align == taCenter)
    X = Rect.Left + (Rect.Right - Rect.Left - TW - M->GetLeft() - M->GetRight() + 2) / 2;
  C->TextRect(Rect, X, Rect.Top, Text);
}

// Measures the display texts on a bitmap of its own, with the grid's font, and sets the sizes the
// options ask for. Parts without their option keep the size they have.
void TKxYearGrid::UpdateAllSizes() {
  TBitmap Measure(1, 1);
  TCanvas* C = Measure.Canvas();
  C->SetFont(GetFont());
  const TKxRect* M = FCellMargins.get();
  const Integer Cols = GetColCount(), Rows = GetRowCount();
  auto Text = [&](Integer Col, Integer Row) -> String {
    Integer DI = 0, MI = 0;
    return ColRowToDayMonthIndex(Col, Row, DI, MI) ? FYearData[DI][MI].DisplayText : String();
  };
  if (FAutoSizeOptions.Contains(aoFirstRow) && Rows > 0) {
    Integer H = 0;
    for (Integer Col = 0; Col < Cols; ++Col) H = std::max(H, C->TextHeight(Text(Col, 0)));
    SetRowHeights(0, H + M->GetTop() + M->GetBottom());
  }
  if (FAutoSizeOptions.Contains(aoFirstColumn) && Cols > 0) {
    Integer W = 0;
    for (Integer Row = 0; Row < Rows; ++Row) W = std::max(W, C->TextWidth(Text(0, Row)));
    SetColWidths(0, W + M->GetLeft() + M->GetRight());
  }
  if (FAutoSizeOptions.Contains(aoRows)) {
    Integer H = 0;
    for (Integer Row = 1; Row < Rows; ++Row)
      for (Integer Col = 0; Col < Cols; ++Col) H = std::max(H, C->TextHeight(Text(Col, Row)));
    for (Integer Row = 1; Row < Rows; ++Row) SetRowHeights(Row, H + M->GetTop() + M->GetBottom());
  }
  if (FAutoSizeOptions.Contains(aoColumns)) {
    // One width serves the day or month columns: the widest text among them, heading included,
    // plus the side margins. A widest text of 12 with margins of 1 gives 14 for each.
    Integer W = 0;
    for (Integer Col = 1; Col < Cols; ++Col)
      for (Integer Row = 0; Row < Rows; ++Row) W = std::max(W, C->TextWidth(Text(Col, Row)));
    for (Integer Col = 1; Col < Cols; ++Col) SetColWidths(Col, W + M->GetLeft() + M->GetRight());
  }
}

// Call this after a change to texts, font, margins or cell sizes. It does nothing while a form is
// loading or AutoSize is off, and without aoGrid it sizes the cells but not the control.
void TKxYearGrid::AdjustBounds() {
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading) || !FAutoSizeOn) return;
  UpdateAllSizes();
  if (!FAutoSizeOptions.Contains(aoGrid)) return;
  const Integer GLW = GetGridLineWidth();
  // The sum is a fixed 4, one grid line, and each column with its line. Widths of 70 and 37 times
  // 16 with lines of 1 give 5 + 71 + 37 * 17 = 705.
  Integer W = 4 + GLW, H = 4 + GLW;
  for (Integer Col = 0; Col < GetColCount(); ++Col) W += GetColWidths(Col) + GLW;
  for (Integer Row = 0; Row < GetRowCount(); ++Row) H += GetRowHeights(Row) + GLW;
  SetBounds(Left(), Top(), W, H);
}

// ---------------------------------------------------------------------------
// The year file
// ---------------------------------------------------------------------------
void TKxYearGrid::SaveYear(const String& FileName) {
  // A name passed in serves this call alone; YearFile is not changed by it.
  const String Name = FileName.empty() ? FYearFile : FileName;
  if (Name.empty()) throw EKxYearGridError(RsEYearFileNoName);
  String Out;
  TStringList Fields;
  // Months outside, day slots inside: the line of a slot is month * 38 + day slot, counted from 0,
  // and LoadYear relies on that order. Headers and empty slots are written too, 13 * 38 = 494
  // lines in all.
  for (Integer MI = 0; MI < MonthSlots; ++MI)
    for (Integer DI = 0; DI < DaySlots; ++DI) {
      const TYearData& D = FYearData[DI][MI];
      Fields.Clear();
      Fields.Add(D.DisplayText);
      // Line breaks are written as "||" so that a slot stays on one line; LoadYear turns them back
      // into CR LF.
      Fields.Add(YearReplaceBreaks(D.InfoText, "||"));
      Fields.Add(ColorToString(D.DefaultColor));
      Fields.Add(ColorToString(D.CustomColor));
      Fields.Add(D.Custom ? "true" : "false");
      Out += Fields.GetCommaText() + "\r\n";
    }
  SaveString(Name, Out);
}

// Works in three steps: read into Slots, check year and layout, then write into the table. An
// error in the first two leaves the planner as it was.
void TKxYearGrid::LoadYear(const String& FileName) {
  const String Name = FileName.empty() ? FYearFile : FileName;
  if (Name.empty()) throw EKxYearGridError(RsEYearFileNoName);
  TStringList Lines;
  Lines.LoadFromFile(Name);
  while (Lines.GetCount() > 0 && Trim(Lines.Get(Lines.GetCount() - 1)).empty()) Lines.Delete(Lines.GetCount() - 1);
  // Ends the load with an exception; the line is given counted from 1.
  auto Damaged = [&](Integer Line, const String& What) {
    throw EKxYearGridError(Format(RsEYearFileDamaged, {Name, Line, What}));
  };
  const Integer Expected = MonthSlots * DaySlots;
  if (Lines.GetCount() != Expected)
    Damaged(Lines.GetCount() + 1, "it holds " + IntToStr(Lines.GetCount()) + " lines instead of " +
                                      IntToStr(Expected));
  // Everything is read and checked before the year changes.
  struct TSlot {
    String Display, Info;
    TColor Default, Custom;
    bool IsCustom;
  };
  std::vector<TSlot> Slots(static_cast<size_t>(Expected));
  TStringList Fields;
  for (Integer I = 0; I < Expected; ++I) {
    Fields.SetCommaText(Lines.Get(I));
    if (Fields.GetCount() != 5) Damaged(I + 1, "a line must hold five fields");
    TSlot& S = Slots[size_t(I)];
    S.Display = Fields.Get(0);
    S.Info = YearReplaceAll(Fields.Get(1), "||", "\r\n");
    try {
      S.Default = StringToColor(Fields.Get(2));
      S.Custom = StringToColor(Fields.Get(3));
    } catch (const EConvertError&) {
      Damaged(I + 1, "a colour cannot be read");
    }
    S.IsCustom = Fields.Get(4) == "true";
  }
  // The file's year and layout: its header cell names the year, and every
  // slot shows what that year shows there.
  Integer FileYear = 0;
  if (!TryStrToInt(Slots[0].Display, FileYear) || FileYear < 1 || FileYear > 9999)
    Damaged(1, "the year cannot be read");
  const Integer OldYear = FYear;
  if (FileYear != FYear) {
    // Check the layout against the file's year without touching this one.
    std::unique_ptr<TKxYearGrid> Probe(new TKxYearGrid(nullptr));
    // The probe must have the same first weekday, since that decides where the days lie. Its own
    // year change raises no event of this planner.
    Probe->SetFirstDayOfWeek(FFirstDayOfWeek);
    Probe->SetYear(FileYear);
    for (Integer I = 0; I < Expected; ++I)
      if (Probe->FYearData[I % DaySlots][I / DaySlots].DisplayText != Slots[size_t(I)].Display)
        Damaged(I + 1, "the days do not lie where this planner puts them");
  } else {
    for (Integer I = 0; I < Expected; ++I)
      if (FYearData[I % DaySlots][I / DaySlots].DisplayText != Slots[size_t(I)].Display)
        Damaged(I + 1, "the days do not lie where this planner puts them");
  }
  // The year changes and its data come in first; the change is told once
  // the load is complete (its handler may free or reload the planner).
  if (FileYear != OldYear) {
    // Set directly, since SetYear would raise OnYearChanged before the notes are in.
    FYear = FileYear;
    SetupYearData();
  }
  for (Integer I = 0; I < Expected; ++I) {
    TYearData& D = FYearData[I % DaySlots][I / DaySlots];
    const TSlot& S = Slots[size_t(I)];
    // Equal to what the slot shows already, by the check above, so the cell sizes need no new fit.
    // Day numbers are not in the file and stay from SetupYearData; when the year stays the same,
    // so do the find marks.
    D.DisplayText = S.Display;
    D.InfoText = S.Info;
    D.DefaultColor = S.Default;
    D.CustomColor = S.Custom;
    D.Custom = S.IsCustom;
  }
  Invalidate();
  if (FileYear != OldYear && OnYearChanged) OnYearChanged(this, FYear);
}

// ---------------------------------------------------------------------------
// HTML export
// ---------------------------------------------------------------------------
void TKxYearGrid::MakeHTML(TStringList* List, bool Border, bool FoundOnly) {
  List->Clear();
  const String Y = IntToStr(FYear);
  List->Add("<html><head><title>Year " + Y + "</title></head>");
  List->Add("<body>");
  List->Add("<font size=2 face=\"" + YearHtmlEscape(FHTMLFontName) + "\">");
  List->Add("<center><h3>Year " + Y + "</h3></center>");
  List->Add(String("<Table width=100% border=") + (Border ? "1" : "0") + ">");
  for (Integer M = 1; M <= 12; ++M)
    for (Integer DI = 1; DI < DaySlots; ++DI) {
      const TYearData& D = FYearData[DI][M];
      if (D.DisplayText.empty() || D.InfoText.empty() || D.DayNumber < 1) continue;
      if (FoundOnly && !D.BookMark) continue;
      const TDateTime Day = EncodeDate(Word(FYear), Word(M), Word(D.DayNumber));
      List->Add("<tr>");
      List->Add("<td width=20%>" + ShortDayNames()[DayOfWeek(Day)] + " " + FormatDateTime("d-mmm-yyyy", Day) +
                "</td>");
      // Escaped first and broken into lines after; the other way round the <br> tags would be
      // escaped too and show as text.
      List->Add("<td>" + YearReplaceBreaks(YearHtmlEscape(D.InfoText), "<br>") + "</td>");
      List->Add("</tr>");
    }
  List->Add("</table>");
  List->Add("</font></body></html>");
}

namespace {
// The last line gets its CR LF as well; an empty list gives an empty string.
String YearJoinLines(const TStringList& L) {
  String S;
  for (Integer I = 0; I < L.GetCount(); ++I) S += L.Get(I) + "\r\n";
  return S;
}
}  // namespace

void TKxYearGrid::SaveAsHTML(TObject*) {
  if (FYearFile.empty()) throw EKxYearGridError(RsEYearFileNoName);
  // The page lies beside the year file under the same name: "plan.dat" gives "plan.htm".
  const String Name = ChangeFileExt(FYearFile, ".htm");
  TStringList L;
  MakeHTML(&L, FHTMLBorder, false);
  SaveString(Name, YearJoinLines(L));
  Launch(Name);
}

void TKxYearGrid::SaveFound(TObject*) {
  if (FYearFile.empty()) throw EKxYearGridError(RsEYearFileNoName);
  const String Htm = ChangeFileExt(FYearFile, ".htm");
  // The pattern is applied to the bare file name and the folder put in front again, so the result
  // stays beside the year file and apart from the full export.
  const String Name = ExtractFilePath(Htm) + Format(RsFounds, {ExtractFileName(Htm)});
  TStringList L;
  MakeHTML(&L, FHTMLBorder, true);
  SaveString(Name, YearJoinLines(L));
  Launch(Name);
}

void TKxYearGrid::Launch(const String& FileName) {
  // Opens the page with the program registered for its file type.
  ShellExecute(GetForegroundWindow(), "open", FileName, "", "", SW_SHOWNORMAL);
}

}  // namespace kx
