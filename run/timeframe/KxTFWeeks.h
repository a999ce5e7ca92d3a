// The weeks view: one or more weeks of day cells. One week is laid out in
// two columns (a week-at-a-glance page); several weeks take a row each with
// a column per displayed weekday. SplitDay shares a split cell with the
// displayed day before it.
#pragma once

#include "KxTFGlance.h"

namespace kx {

enum TKxTFDispOrder { doLeftRight, doTopBottom };
VCL_DECLARE_ENUM(TKxTFDispOrder)

class TKxTFWeeks : public TKxTFCustomGlance {
  VCL_DECLARE_CLASS(TKxTFWeeks, TKxTFCustomGlance)
 public:
  explicit TKxTFWeeks(TComponent* AOwner);
  ~TKxTFWeeks() override;

  TDateTime GetDisplayDate() const { return GetStartDate(); }
  void SetDisplayDate(TDateTime Value);
  TTFDaysOfWeek GetDisplayDays() const { return FDisplayDays; }
  void SetDisplayDays(TTFDaysOfWeek Value);
  TKxTFDispOrder GetDisplayOrder() const { return FDisplayOrder; }
  void SetDisplayOrder(TKxTFDispOrder Value);
  TKxTFDWNames* GetDWNames() const { return FDWNames.get(); }
  void SetDWNames(TKxTFDWNames* Value) { FDWNames->Assign(Value); }
  TKxTFGlanceTitle* GetDWTitleAttr() const { return FDWTitleAttr.get(); }
  void SetDWTitleAttr(TKxTFGlanceTitle* Value) { FDWTitleAttr->Assign(Value); }
  bool GetIgnoreSplit() const { return FIgnoreSplit; }
  void SetIgnoreSplit(bool Value);
  TTFDayOfWeek GetSplitDay() const { return FSplitDay; }
  void SetSplitDay(TTFDayOfWeek Value);
  Integer GetWeekCount() const { return FWeekCount; }
  void SetWeekCount(Integer Value);

  void NextWeek() { SetDisplayDate(GetDisplayDate() + 7); }
  void PrevWeek() { SetDisplayDate(GetDisplayDate() - 7); }
  Integer DisplayDayCount() const;
  TTFDayOfWeek GetSplitParentDay() const;
  void UpdateTitle();
  void DWNamesChange(TObject* Sender);

  void Navigate(TKxTFControl* aControl, TStrings* SchedNames, TKxTFDateList* Dates) override;
  void SetStartOfWeek(TTFDayOfWeek Value) override;
  void DrawTitle(TCanvas* ACanvas) override;
  void ConfigCells() override;
  String GetCellTitleText(TKxTFGlanceCell* Cell) override;
  Integer GetDataTop() override;

  TKxTFDrawDWTitleEvent OnDrawDWTitle;
  TKxTFUpdateTitleEvent OnUpdateTitle;

 private:
  // A change of the split day, IgnoreSplit or the displayed days: the
  // week's first day under the new rules is checked before they are
  // stored, then the cells are laid out anew.
  void ChangeSplitRules(TTFDayOfWeek Split, bool Ignore, TTFDaysOfWeek Days);
  Integer FWeekCount = 1;
  TTFDaysOfWeek FDisplayDays{dowSunday, dowMonday, dowTuesday, dowWednesday, dowThursday,
                             dowFriday, dowSaturday};
  TTFDayOfWeek FSplitDay = dowSunday;
  bool FIgnoreSplit = false;
  TKxTFDispOrder FDisplayOrder = doLeftRight;
  std::unique_ptr<TKxTFDWNames> FDWNames;
  std::unique_ptr<TKxTFGlanceTitle> FDWTitleAttr;
};

}  // namespace kx
