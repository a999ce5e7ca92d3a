// The day view printer: the day grid split into pages of column bands and
// row bands, each page recorded by the printer base.
#pragma once

#include <unordered_set>

#include "KxTFDays.h"

namespace kx {

// Declares the printer that puts a day view on paper, with its page settings, its columns and a
// record of where each page lies in the grid. TKxTFDaysPrinter owns the attribute objects and the
// columns, and holds lengths in its own measure, which Px turns into pixels when a page is drawn.
// DrawBody looks up the TKxTFDaysPageInfo of the page it is asked for and hands it down to the
// private Draw methods, which ask CellRect and GetApptRect where things go. The page records must
// therefore exist before a page is drawn. FDrawnAppts and FApptTotal live across the pages of a
// document, because progress counts appointments and not pages.
class TKxTFDaysPrinter;

// Page settings that belong to a printer. The setters share one Put, so a real change is announced
// through Change() and an equal value is not.
class TKxTFDaysPrinterPageLayout : public TKxTFPrinterPageLayout {
  VCL_DECLARE_CLASS(TKxTFDaysPrinterPageLayout, TKxTFPrinterPageLayout)
 public:
  using TKxTFPrinterPageLayout::TKxTFPrinterPageLayout;
  void Assign(TPersistent* Source) override;
  Integer GetColsPerPage() const { return FColsPerPage; }
  // Counts below zero are stored as 0, so -3 gives 0.
  void SetColsPerPage(Integer Value) { Put(FColsPerPage, std::max(Value, 0)); }
  Integer GetRowsPerPage() const { return FRowsPerPage; }
  void SetRowsPerPage(Integer Value) { Put(FRowsPerPage, std::max(Value, 0)); }
  bool GetAlwaysShowColHdr() const { return FAlwaysShowColHdr; }
  void SetAlwaysShowColHdr(bool Value) { Put(FAlwaysShowColHdr, Value); }
  bool GetAlwaysShowRowHdr() const { return FAlwaysShowRowHdr; }
  void SetAlwaysShowRowHdr(bool Value) { Put(FAlwaysShowRowHdr, Value); }

 private:
  template <class T>
  void Put(T& Field, T Value) {
    // Runs before the comparison, so even setting the value already held goes through the
    // printer's check. If the check throws, the field keeps its old value.
    Printer()->SetPropertyCheck();
    if (Field == Value) return;
    Field = Value;
    Change();
  }
  Integer FColsPerPage = 0, FRowsPerPage = 0;
  bool FAlwaysShowColHdr = false, FAlwaysShowRowHdr = false;
};

// Where one page lies in the grid (inclusive ranges, printer pixels).
struct TKxTFDaysPageInfo {
  Integer PageNum = 0;
  // Both ends belong to the page: StartRow 16 with EndRow 31 makes 16 rows.
  Integer StartRow = 0, EndRow = 0, StartCol = 0, EndCol = 0;
  // One height for the rows and one width for the columns of the page. CellRect multiplies them by
  // the distance from StartRow and StartCol.
  Integer PageRowHeight = 0, PageColWidth = 0;
  // With a header switched off, the cells start at 0 on that axis instead of after the header.
  bool ShowRowHdr = false, ShowColHdr = false;
};

// The printer's columns: laid on the printer's grid of rows.
class TKxTFDaysPrinterCols : public TKxTFDaysCols {
 public:
  // The base gets a null pointer, as these columns belong to no day view on screen. The overrides
  // below answer for the printer instead.
  explicit TKxTFDaysPrinterCols(TKxTFDaysPrinter* aPrinter)
      : TKxTFDaysCols(nullptr), FPrinter(aPrinter) {}
  TPersistent* GetOwner() const override;
  Integer GridRowCount() const override;
  void GridStartEndRows(TKxTFAppt* Appt, TDateTime Date, Integer& StartRow,
                        Integer& EndRow) const override;

 private:
  // Not owned. The printer holds these columns in FCols, so it must outlive them.
  TKxTFDaysPrinter* FPrinter;
};

// Sizes set here are in the printer's measure, while the page geometry methods answer in pixels. A
// new drawing method has to convert each size with Px exactly once.
class TKxTFDaysPrinter : public TKxTFPrinter {
  VCL_DECLARE_CLASS(TKxTFDaysPrinter, TKxTFPrinter)
 public:
  explicit TKxTFDaysPrinter(TComponent* AOwner);
  ~TKxTFDaysPrinter() override;

  virtual void Prepare();
  virtual void PrintDirect();
  virtual void SetProperties(TKxTFDays* aDays);
  virtual void CalcPageInfo();
  // DrawBody keeps the returned reference for a whole page, so the record must stay in place until
  // that page is finished.
  const TKxTFDaysPageInfo& GetPageInfo(Integer PageNum) const;
  Integer PageInfoCount() const { return Integer(FPageInfos.size()); }

  // Rows and times.
  Integer RowCount() const;
  Integer TimeToRow(TDateTime T) const;
  TDateTime RowToTime(Integer Row) const;
  TDateTime RowEndTime(Integer Row) const;
  Integer RowToHour(Integer Row) const;
  bool RowStartsHour(Integer Row) const;
  bool RowEndsHour(Integer Row) const;
  Integer HourStartRow(Integer Hour) const;
  Integer HourEndRow(Integer Hour) const;
  static TDateTime AdjustEndTime(TDateTime T);
  void EnsureRow(Integer Row) const;
  // StartRow can come back below zero for an appointment that begins before the grid does.
  // GetApptRect, DrawAppts and CalcTimeStampRect each treat that as row 0.
  void CalcStartEndRows(TKxTFAppt* Appt, TDateTime SchedDate, Integer& StartRow, Integer& EndRow) const;

  // Page geometry in printer pixels from the body's top-left corner.
  TRect CellRect(Integer Col, Integer Row, const TKxTFDaysPageInfo& Info) const;
  // The width without the row header, already in pixels: callers add the header's width themselves
  // as the left offset. GetDataHeight works the same way downwards.
  Integer GetDataWidth(bool ShowRowHdr) const;
  Integer GetDataHeight(bool ShowColHdr) const;
  // In the printer's measure, not in pixels, as is CalcGroupColHdrsHeight. That second height
  // takes in the group band and the column titles together.
  Integer CalcGroupHdrHeight() const;
  Integer CalcGroupColHdrsHeight() const;
  TRect VirtualGroupHdrRect(Integer Col, const TKxTFDaysPageInfo& Info) const;
  void GetGroupStartEndCols(Integer Col, Integer& StartCol, Integer& EndCol) const;
  Integer GetApptCount() const;
  // The top may lie above the page's cells if the appointment began on an earlier page, while the
  // bottom is held to the page's last row. Throws if the column's map has no place for the
  // appointment.
  TRect GetApptRect(Integer Col, TKxTFAppt* Appt, const TKxTFDaysPageInfo& Info) const;
  TColor GetApptDispColor(TKxTFAppt* Appt) const;
  String GetMinorLabel(Integer Row, const TKxTFDaysPageInfo& Info) const;
  virtual Integer GetMinorTickLength(TCanvas* aCanvas);
  virtual Integer GetMajorTickLength();

  void DrawBody(TCanvas* aCanvas, TRect ARect, Integer PageNum) override;
  void SetMeasure(TKxTFPrinterMeasure Value) override;
  void CreateDoc() override;
  void FreeDoc() override;
  void DestroySchedNotification(TKxTFSched* Schedule) override;
  void RelSchedNotification(TKxTFSched* Schedule) override;

  // Settings.
  TKxTFDaysPrinterPageLayout* GetPageLayout() const;
  void SetPageLayout(TKxTFDaysPrinterPageLayout* Value) { TKxTFPrinter::SetPageLayout(Value); }
  TKxTFDaysApptAttr* GetApptAttr() const { return FApptAttr.get(); }
  // Copies V's settings into the printer's own object. A pointer taken earlier from the getter
  // stays good, and V remains the caller's. The other attribute setters do the same.
  void SetApptAttr(TKxTFDaysApptAttr* V) { Copy(FApptAttr.get(), V); }
  TKxTFDaysApptBar* GetApptBar() const { return FApptBar.get(); }
  void SetApptBar(TKxTFDaysApptBar* V) { Copy(FApptBar.get(), V); }
  TKxTFDaysHdrAttr* GetHdrAttr() const { return FHdrAttr.get(); }
  void SetHdrAttr(TKxTFDaysHdrAttr* V) { Copy(FHdrAttr.get(), V); }
  TKxTFDaysHdrAttr* GetGroupHdrAttr() const { return FGroupHdrAttr.get(); }
  void SetGroupHdrAttr(TKxTFDaysHdrAttr* V) { Copy(FGroupHdrAttr.get(), V); }
  TKxTFDaysFancyRowHdrAttr* GetFancyRowHdrAttr() const { return FFancyRowHdrAttr.get(); }
  void SetFancyRowHdrAttr(TKxTFDaysFancyRowHdrAttr* V) { Copy(FFancyRowHdrAttr.get(), V); }
  TKxTFDaysPrimeTime* GetPrimeTime() const { return FPrimeTime.get(); }
  void SetPrimeTime(TKxTFDaysPrimeTime* V) { Copy(FPrimeTime.get(), V); }
  TKxTFDaysThresholds* GetThresholds() const { return FThresholds.get(); }
  void SetThresholds(TKxTFDaysThresholds* V) { Copy(FThresholds.get(), V); }
  TKxTFDaysCols* GetCols() const { return FCols.get(); }
  void SetCols(TKxTFDaysCols* V) { FCols->Assign(V); }
  Integer GetApptBuffer() const { return FApptBuffer; }
  // The gap left free at the right of each appointment, in the printer's measure.
  void SetApptBuffer(Integer V) { Put(FApptBuffer, std::max(V, 0)); }
  Integer GetColHdrHeight() const { return FColHdrHeight; }
  void SetColHdrHeight(Integer V) { Put(FColHdrHeight, std::max(V, 0)); }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor V) { Put(FColor, V); }
  TKxTFColTitleStyle GetColTitleStyle() const { return FColTitleStyle; }
  void SetColTitleStyle(TKxTFColTitleStyle V) { Put(FColTitleStyle, V); }
  bool GetFormattedDesc() const { return FFormattedDesc; }
  void SetFormattedDesc(bool V) { Put(FFormattedDesc, V); }
  Integer GetGranularity() const { return FGranularity; }
  void SetGranularity(Integer Value);
  TColor GetGridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(TColor V) { Put(FGridLineColor, V); }
  Integer GetGroupHdrHeight() const { return FGroupHdrHeight; }
  void SetGroupHdrHeight(Integer V) { Put(FGroupHdrHeight, std::max(V, 0)); }
  TKxTFDaysGrouping GetGrouping() const { return FGrouping; }
  void SetGrouping(TKxTFDaysGrouping V);
  Integer GetMinColWidth() const { return FMinColWidth; }
  // Values under 5 are raised, so setting 0 stores 5.
  void SetMinColWidth(Integer V) { Put(FMinColWidth, std::max(V, 5)); }
  Integer GetMinRowHeight() const { return FMinRowHeight; }
  void SetMinRowHeight(Integer V) { Put(FMinRowHeight, std::max(V, 1)); }
  TKxTFRowHdrType GetRowHdrType() const { return FRowHdrType; }
  void SetRowHdrType(TKxTFRowHdrType V) { Put(FRowHdrType, V); }
  Integer GetRowHdrWidth() const { return FRowHdrWidth; }
  void SetRowHdrWidth(Integer V) { Put(FRowHdrWidth, std::max(V, 0)); }
  Integer GetRowHeight() const { return FRowHeight; }
  void SetRowHeight(Integer V) { Put(FRowHeight, std::max(V, 0)); }
  bool GetShowPics() const { return FShowPics; }
  void SetShowPics(bool V) { Put(FShowPics, V); }
  bool GetShowText() const { return FShowText; }
  void SetShowText(bool V) { Put(FShowText, V); }
  TDateTime GetGridStartTime() const { return FGridStartTime; }
  void SetGridStartTime(TDateTime Value);
  TDateTime GetGridEndTime() const { return FGridEndTime; }
  void SetGridEndTime(TDateTime Value);
  void SetDateFormat(const String& Value) override;

  // The day view's event types; Selected is always False on paper.
  TEvent<void(TObject*, TCanvas*, const TRect&, TKxTFDaysCorner)> OnDrawCorner;
  // The Integer is a column for the column and group headers and a row for the three row headers.
  // For a group it is the group's first column on the page being drawn.
  TEvent<void(TObject*, TCanvas*, const TRect&, Integer, bool)> OnDrawColHdr, OnDrawGroupHdr,
      OnDrawRowHdr, OnDrawMinorRowHdr, OnDrawMajorRowHdr;
  TKxTFUpdateColTitlesEvent OnUpdateColTitles;
  // The two Integers are the column, then the row.
  TEvent<void(TObject*, TCanvas*, const TRect&, Integer, Integer)> OnDrawDataCell;
  TEvent<void(TObject*, TCanvas*, const TRect&, TKxTFAppt*, bool)> OnDrawAppt;
  // The first rectangle is the whole bar, the second the part of it that covers the appointment's
  // time.
  TEvent<void(TObject*, TCanvas*, TKxTFAppt*, Integer, const TRect&, const TRect&)> OnDrawApptBar;
  // Called before the appointment is painted. The handler may change the colours, font and frame
  // width, or clear Visible to leave the appointment out.
  TKxTFGetDaysApptDrawInfoEvent OnGetApptDrawInfo;
  // The colour comes in as the prime time colour or the page colour, and what the handler leaves
  // in it is used for the cell.
  TEvent<void(TObject*, Integer, Integer, TColor&)> OnShadeCell;
  TKxTFProgressEvent OnApptProgress;

 protected:
  TKxTFPrinterPageLayout* CreateLayout() override;

 private:
  friend class TKxTFDaysPrinterCols;
  // Checks first, so a throwing check leaves the field alone. Unlike the page layout's Put, it
  // stores equal values too and announces nothing.
  template <class T>
  void Put(T& Field, T Value) {
    SetPropertyCheck();
    Field = Value;
  }
  template <class A>
  void Copy(A* Target, A* Source) {
    SetPropertyCheck();
    Target->Assign(Source);
  }
  // Horizontal picks the axis, since a printer's resolution may differ across and down the page.
  Integer Px(Integer Value, bool Horizontal) const { return ConvertMeasure(Value, GetMeasure(), pmPixels, Horizontal); }
  Integer Minutes(TDateTime T) const;
  void ConnectCols();
  void UpdateColTitles(TKxTFDaysCol* Col);
  void RebuildMaps();
  // Drawing methods often have a parameter called Col that hides this one, so they must write
  // this->Col(Col).
  TKxTFDaysCol* Col(Integer I) const { return FCols->Items(I); }
  // Page drawing.
  void DrawFrame(TCanvas* C, const TRect& R, bool Frame3D);
  void DrawCorner(TCanvas* C);
  void DrawGroupHdrs(TCanvas* C, const TKxTFDaysPageInfo& Info);
  void DrawColGroupHdr(TCanvas* C, Integer Col, bool IsGroup, const TKxTFDaysPageInfo& Info);
  void DrawEmptyColHdr(TCanvas* C, const TKxTFDaysPageInfo& Info);
  void DrawRowHdr(TCanvas* C, Integer Row, const TKxTFDaysPageInfo& Info);
  void DrawFancyRowHdrs(TCanvas* C, const TKxTFDaysPageInfo& Info);
  void DrawDataCell(TCanvas* C, Integer Col, Integer Row, const TKxTFDaysPageInfo& Info);
  void DrawAppts(TCanvas* C, const TKxTFDaysPageInfo& Info);
  void DrawAppt(TCanvas* C, Integer Col, TKxTFAppt* Appt, const TKxTFDaysPageInfo& Info);
  void DrawApptDetail(TCanvas* C, TRect R, TKxTFAppt* Appt, Integer Col, Integer StartRow, Integer EndRow);
  void DrawApptBar(TCanvas* C, TKxTFAppt* Appt, const TRect& Bar, Integer Col, Integer StartRow,
                   Integer EndRow);
  TRect CalcTimeStampRect(TKxTFAppt* Appt, const TRect& Bar, Integer Col, Integer StartRow,
                          Integer EndRow) const;
  void DrawTimeStamp(TCanvas* C, TRect TS);
  // These picture methods work in a fixed order: build the list, filter it, let CanDrawWhat decide
  // with the height that filtering found, then draw what is left.
  void CreatePicDrawList(const TRect& R, TKxTFAppt* Appt, TKxTFPicDrawList& List);
  void FilterPicDrawList(const TRect& R, TKxTFPicDrawList& List, Integer& PicsHeight, Integer& PicsWidth);
  void CanDrawWhat(TCanvas* C, const TRect& R, Integer PicsHeight, bool& DrawText, bool& DrawPics);
  void DrawListPics(TCanvas* C, const TKxTFPicDrawList& List);

  std::vector<TKxTFDaysPageInfo> FPageInfos;
  bool FPageInfoCalculated = false;
  // Appointments drawn in the current document: each counts once for the
  // progress, however many pages it spans.
  std::unordered_set<TKxTFAppt*> FDrawnAppts;
  // DrawAppts raises this when more appointments have been drawn than were expected, so the count
  // done does not pass it.
  Integer FApptTotal = 0;
  std::unique_ptr<TKxTFDaysApptAttr> FApptAttr;
  std::unique_ptr<TKxTFDaysApptBar> FApptBar;
  std::unique_ptr<TKxTFDaysHdrAttr> FHdrAttr, FGroupHdrAttr;
  std::unique_ptr<TKxTFDaysFancyRowHdrAttr> FFancyRowHdrAttr;
  std::unique_ptr<TKxTFDaysPrimeTime> FPrimeTime;
  std::unique_ptr<TKxTFDaysThresholds> FThresholds;
  std::unique_ptr<TKxTFDaysPrinterCols> FCols;
  Integer FApptBuffer = 0, FColHdrHeight = 0, FGroupHdrHeight = 25;
  TColor FColor = clWhite;
  TKxTFColTitleStyle FColTitleStyle = ctsSingleClip;
  bool FFormattedDesc = false, FShowPics = false, FShowText = false;
  // Minutes in a row. At 60 a row is a full hour, so the fancy header labels it with hour and
  // minutes and draws no large hour numbers.
  Integer FGranularity = 30;
  TColor FGridLineColor = clBlack;
  TKxTFDaysGrouping FGrouping = grNone;
  Integer FMinColWidth = 0, FMinRowHeight = 0;
  TKxTFRowHdrType FRowHdrType = rhGrid;
  Integer FRowHdrWidth = 0, FRowHeight = 0;
  TDateTime FGridStartTime = 0, FGridEndTime = 0;
};

}  // namespace kx
