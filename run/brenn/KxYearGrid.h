// The year planner: a draw grid with one line per month and one cell per day
// placed under its weekday, a note ("info") and a colour per day, a context
// menu for editing, colouring, copying, searching and exporting, a plain-text
// year file and an HTML export.
#pragma once

#include <memory>

#include "KxRect.h"
#include "StartValues.h"
#include "vcl/Grids.h"
#include "vcl/Menus.h"

namespace kx {

enum TKxYearGridOrientation { yoHorizontal, yoVertical };
VCL_DECLARE_ENUM(TKxYearGridOrientation)
enum TKxWeekDay { wdMonday, wdTuesday, wdWednesday, wdThursday, wdFriday, wdSaturday, wdSunday };
VCL_DECLARE_ENUM(TKxWeekDay)
using TKxWeekDaySet = Set<TKxWeekDay>;
VCL_DECLARE_SET(TKxWeekDaySet)
enum TKxAutoSizeOption { aoGrid, aoFirstColumn, aoFirstRow, aoColumns, aoRows };
VCL_DECLARE_ENUM(TKxAutoSizeOption)
using TKxAutoSizeOptions = Set<TKxAutoSizeOption>;
VCL_DECLARE_SET(TKxAutoSizeOptions)

using TOnYearChanged = TEvent<void(TObject* Sender, Integer AYear)>;
using TOnSelectDate = TEvent<void(TObject* Sender, TDateTime ADate, String InfoText, TColor InfoColor)>;
using TOnInfoChanging = TEvent<void(TObject* Sender, String& InfoText, bool& CanChange)>;

// One slot of the grid.
struct TYearData {
  String DisplayText;  // what the cell shows
  String InfoText;     // the day's notes
  Integer DayNumber = 0;
  TColor DefaultColor = clWhite;
  TColor CustomColor = clWhite;
  bool Custom = false;
  bool BookMark = false;
};

class TKxYearGrid : public TDrawGrid {
  VCL_DECLARE_CLASS(TKxYearGrid, TDrawGrid)
 public:
  static constexpr Integer DaySlots = 38, MonthSlots = 13;
  // The colour a note gives a day that has no colour of its own.
  static constexpr TColor NoteColor = TColor(0x00FDFACE);

  explicit TKxYearGrid(TComponent* AOwner);
  ~TKxYearGrid() override;

  bool GetHTMLBorder() const { return FHTMLBorder; }
  void SetHTMLBorder(bool V) { FHTMLBorder = V; }
  String GetHTMLFontName() const { return FHTMLFontName; }
  void SetHTMLFontName(const String& V) { FHTMLFontName = V; }
  TColor GetBorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor V);
  TColor GetBookMarkColor() const { return FBookMarkColor; }
  void SetBookMarkColor(TColor V);
  TKxYearGridOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TKxYearGridOrientation V);
  TKxWeekDay GetFirstDayOfWeek() const { return FFirstDayOfWeek; }
  // The days move under their new weekdays with their notes and colours.
  void SetFirstDayOfWeek(TKxWeekDay V);
  Integer GetYear() const { return FYear; }
  // A new year (0: the current one) starts empty: its notes and colours are
  // those of no day yet. A year outside 1 to 9999 raises EKxYearGridError
  // and changes nothing.
  void SetYear(Integer V);
  String GetYearFile() const { return FYearFile; }
  void SetYearFile(const String& V) { FYearFile = V; }
  bool GetYearAutoSize() const { return FAutoSizeOn; }
  void SetAutoSize(bool V) override;
  TKxAutoSizeOptions GetAutoSizeOptions() const { return FAutoSizeOptions; }
  void SetAutoSizeOptions(TKxAutoSizeOptions V);
  Integer GetFirstColWidth() const { return FFirstColWidth; }
  void SetFirstColWidth(Integer V);
  Integer GetFirstRowHeight() const { return FFirstRowHeight; }
  void SetFirstRowHeight(Integer V);
  TKxRect* GetCellMargins() const { return FCellMargins.get(); }
  void SetCellMargins(TKxRect* V);
  TKxWeekDaySet GetWeekendDays() const { return FWeekendDays; }
  void SetWeekendDays(TKxWeekDaySet V) { FWeekendDays = V; }
  TAlignment GetMonthNamesAlignment() const { return FMonthNamesAlignment; }
  void SetMonthNamesAlignment(TAlignment V);
  TAlignment GetDayNamesAlignment() const { return FDayNamesAlignment; }
  void SetDayNamesAlignment(TAlignment V);
  TAlignment GetDaysAlignment() const { return FDaysAlignment; }
  void SetDaysAlignment(TAlignment V);
  TAlignment GetYearAlignment() const { return FYearAlignment; }
  void SetYearAlignment(TAlignment V);
  // The inherited sizes; column 0 and row 0 keep theirs.
  void SetYearDefaultColWidth(Integer V);
  void SetYearDefaultRowHeight(Integer V);

  void SetupMonths();
  void SetupYearData();
  // Slot of a cell and back; false (and no change) outside the slots.
  bool ColRowToDayMonthIndex(Integer ACol, Integer ARow, Integer& DayIndex, Integer& MonthIndex) const;
  void DayMonthIndexToColRow(Integer DayIndex, Integer MonthIndex, Integer& ACol, Integer& ARow) const;
  void ColRowToDayMonth(Integer ACol, Integer ARow, Integer& Day, Integer& Month) const;
  void DayMonthToColRow(Integer Day, Integer Month, Integer& ACol, Integer& ARow) const {
    DayMonthIndexToColRow(Day, Month, ACol, ARow);
  }
  bool DateToCell(TDateTime ADate, Integer& ACol, Integer& ARow) const;
  bool GetDateInfo(TDateTime ADate, String& AText) const;
  bool SetDateInfo(TDateTime ADate, const String& AText);
  bool GetCellData(String& S) const;
  bool SetCellData(const String& S);
  String GetSelDateText() const;
  void SetSelDateText(const String& Value);
  void ClearBookMarks();
  void Find();
  // The year file; an empty name means YearFile. Writing goes through a
  // temporary file, so a failed write keeps the old file. Reading checks
  // the whole file first: a damaged one raises EKxYearGridError and leaves
  // the year as it was.
  void SaveYear(const String& FileName = String());
  void LoadYear(const String& FileName = String());
  // The HTML export; note texts and the font name are escaped.
  void MakeHTML(TStringList* List, bool Border, bool FoundOnly);
  void SaveAsHTML(TObject* Sender);
  void SaveFound(TObject* Sender);
  // Opens a file with the shell's "open" verb.
  void Launch(const String& FileName);
  bool IsCurrentYear() const;
  void AdjustBounds();
  void UpdateAllSizes();

  // The slot data (DayIndex 0..37, MonthIndex 0..12).
  const TYearData& Data(Integer DayIndex, Integer MonthIndex) const { return FYearData[DayIndex][MonthIndex]; }
  Integer DaysInMonth(Integer Month) const { return FDaysInMonth[Month]; }
  Integer StartDay(Integer Month) const { return FStartDay[Month]; }
  // The built-in menu and its commands on the current cell.
  TPopupMenu* YearMenu() const { return FPopup.get(); }
  void EditCurrentDay();
  void ColorCurrentDay();
  void NoColorCurrentDay();
  void CopyCurrentDay();
  void CutCurrentDay();
  void PasteCurrentDay();
  void DeleteCurrentDay();
  void AskYear();
  void AskBorderColor();
  void AskBookMarkColor();
  // The hint of a cell (empty: none).
  String CellHint(Integer ACol, Integer ARow) const;
  void DoShowHint(String& HintStr, bool& CanShow, THintInfo& HintInfo);
  // With a parent, automatic sizing measures and sizes the grid.
  void SetParent(TWinControl* AParent) override;
  // The shown today, for the hint and the red cell; tests move it.
  void SetToday(Integer AYear, Integer AMonth, Integer ADay);

  TOnYearChanged OnYearChanged;
  TOnSelectDate OnSelectDate;
  TOnInfoChanging OnInfoChanging;

 protected:
  void DefineProperties(TFiler* Filer) override;
  void Loaded() override;
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  bool SelectCell(Integer ACol, Integer ARow) override;
  void DblClick() override;
  TPopupMenu* GetPopupMenuForContext() override;
  void DefaultDrawCell(Integer ACol, Integer ARow, const TRect& Rect, TGridDrawState State);

 private:
  void BuildMenu();
  void MenuPopup(TObject* Sender);
  bool CurrentDaySlot(Integer& DayIndex, Integer& MonthIndex) const;
  TYearData* CurrentDay();
  void ApplyDimensions();
  void ReadGridYear(TReader* Reader);
  TYearData FYearData[DaySlots][MonthSlots];
  Integer FDaysInMonth[MonthSlots] = {};
  Integer FStartDay[MonthSlots] = {};
  Integer FTodayYear = 0, FTodayMonth = 0, FTodayDay = 0;
  bool FHTMLBorder = false;
  String FHTMLFontName = "Arial";
  TColor FBorderColor = TColor(0x00EEF5FF);
  TColor FBookMarkColor = clYellow;
  TKxYearGridOrientation FOrientation = yoHorizontal;
  TKxWeekDay FFirstDayOfWeek = wdMonday;
  Integer FYear = 0;
  String FYearFile;
  bool FAutoSizeOn = false;
  TKxAutoSizeOptions FAutoSizeOptions{aoGrid, aoFirstColumn, aoFirstRow, aoColumns, aoRows};
  Integer FFirstColWidth = 70, FFirstRowHeight = 18;
  std::unique_ptr<TKxRect> FCellMargins;
  TStartValues FCellMarginsStart;
  TKxWeekDaySet FWeekendDays{wdSaturday, wdSunday};
  TAlignment FMonthNamesAlignment = taLeftJustify, FDayNamesAlignment = taLeftJustify,
             FDaysAlignment = taLeftJustify, FYearAlignment = taLeftJustify;
  TScrollStyle FSavedScrollBars = ssBoth;
  std::unique_ptr<TPopupMenu> FPopup;
  TMenuItem* FDayItems[9] = {};
};

VCL_DECLARE_EXCEPTION(EKxYearGridError, EQuillException)

}  // namespace kx
