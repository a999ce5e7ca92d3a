// The months view: a month calendar of six weeks by up to seven weekdays,
// with the days of the neighbouring months (extra days) and off days in
// attributes of their own, and optionally Saturday and Sunday sharing a
// split cell.
#pragma once

#include "KxTFGlance.h"

namespace kx {

enum TKxTFMonthsScrollSize { mssMonth, mssWeek };
VCL_DECLARE_ENUM(TKxTFMonthsScrollSize)

class TKxTFMonths : public TKxTFCustomGlance {
  VCL_DECLARE_CLASS(TKxTFMonths, TKxTFCustomGlance)
 public:
  explicit TKxTFMonths(TComponent* AOwner);
  ~TKxTFMonths() override;

  TDateTime GetDisplayDate() const { return FDisplayDate; }
  void SetDisplayDate(TDateTime Value);
  Word GetMonth() const;
  Word GetYear() const;
  void SetMonth(Word Value);
  void SetYear(Word Value);
  TKxTFMonthsScrollSize GetScrollSize() const { return FScrollSize; }
  void SetScrollSize(TKxTFMonthsScrollSize Value) { FScrollSize = Value; }
  TKxTFDWNames* GetDWNames() const { return FDWNames.get(); }
  void SetDWNames(TKxTFDWNames* Value) { FDWNames->Assign(Value); }
  TKxTFGlanceTitle* GetDWTitleAttr() const { return FDWTitleAttr.get(); }
  void SetDWTitleAttr(TKxTFGlanceTitle* Value) { FDWTitleAttr->Assign(Value); }
  TTFDaysOfWeek GetOffDays() const { return FOffDays; }
  void SetOffDays(TTFDaysOfWeek Value);
  TKxTFGlanceCellAttr* GetExtraDayCellAttr() const { return FExtraDayCellAttr.get(); }
  void SetExtraDayCellAttr(TKxTFGlanceCellAttr* Value) { FExtraDayCellAttr->Assign(Value); }
  TKxTFGlanceCellAttr* GetOffDayCellAttr() const { return FOffDayCellAttr.get(); }
  void SetOffDayCellAttr(TKxTFGlanceCellAttr* Value) { FOffDayCellAttr->Assign(Value); }
  bool GetSplitSatSun() const { return FSplitSatSun; }
  void SetSplitSatSun(bool Value);
  const String& GetDayFormat() const { return FDayFormat; }
  void SetDayFormat(const String& Value);
  const String& GetFirstDayOfMonthFormat() const { return FFirstDayOfMonthFormat; }
  void SetFirstDayOfMonthFormat(const String& Value);

  void NextMonth();
  void PrevMonth();
  void NextWeek();
  void PrevWeek();
  void ScrollNext();
  void ScrollPrev();
  bool CellIsExtraDay(TKxTFGlanceCell* Cell) const;
  bool CellIsOffDay(TKxTFGlanceCell* Cell) const;
  bool DOWShowing(TTFDayOfWeek DOW) const;
  // Whether the grid has a cell for Date: with fewer than seven columns
  // the weekdays after the last column are not shown.
  bool DateShowing(TDateTime Date) const { return CellOfDate(Date) != nullptr; }
  void UpdateTitle();
  void DWNamesChange(TObject* Sender) { Invalidate(); }

  void Navigate(TKxTFControl* aControl, TStrings* SchedNames, TKxTFDateList* Dates) override;
  void SetStartOfWeek(TTFDayOfWeek Value) override;
  void SetColCount(Integer Value) override;
  void DrawTitle(TCanvas* ACanvas) override;
  void ConfigCells() override;
  String GetCellTitleText(TKxTFGlanceCell* Cell) override;
  TKxTFGlanceCellAttr* GetCellAttr(TKxTFGlanceCell* Cell) override;
  using TKxTFCustomGlance::GetCellAttr;
  Integer GetDataTop() override;

  TKxTFDrawDWTitleEvent OnDrawDWTitle;
  TKxTFUpdateTitleEvent OnUpdateTitle;

 private:
  // No cell shows an earlier day of D's month.
  bool FirstShownOfItsMonth(TDateTime D) const;
  void FormatsChanged();
  TDateTime FDisplayDate = 0;
  std::unique_ptr<TKxTFDWNames> FDWNames;
  std::unique_ptr<TKxTFGlanceTitle> FDWTitleAttr;
  TTFDaysOfWeek FOffDays{dowSunday, dowSaturday};
  std::unique_ptr<TKxTFGlanceCellAttr> FExtraDayCellAttr;
  std::unique_ptr<TKxTFGlanceCellAttr> FOffDayCellAttr;
  TKxTFMonthsScrollSize FScrollSize = mssMonth;
  bool FSplitSatSun = false;
  String FDayFormat = "d";
  String FFirstDayOfMonthFormat = "mmm d";
};

}  // namespace kx
