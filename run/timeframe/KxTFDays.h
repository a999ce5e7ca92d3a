// The day view: a grid whose columns are schedules (one name on one date)
// and whose rows are the time slots of a day; its look (attribute objects),
// its time blocks, its columns and templates, and the appointment map that
// lays overlapping appointments side by side.
#pragma once

#include <memory>
#include <vector>

#include "vcl/StdCtrls.h"
#include "KxTFManager.h"
#include "KxTFSparseMatrix.h"
#include "KxTFUtils.h"

namespace kx {

class TKxTFDays;
class TKxTFDaysCol;
class TKxTFDaysCols;

class EKxTFDaysError : public Exception {
 public:
  using Exception::Exception;
  Exception* Clone() const override { return new EKxTFDaysError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

class EKxTFBlockGranError : public EKxTFDaysError {
 public:
  using EKxTFDaysError::EKxTFDaysError;
  Exception* Clone() const override { return new EKxTFBlockGranError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

enum TKxTFDaysGrouping { grNone, grDate, grResource, grCustom };
VCL_DECLARE_ENUM(TKxTFDaysGrouping)
enum TKxTFColTitleStyle {
  ctsSingleClip, ctsSingleEllipsis, ctsMultiClip, ctsMultiEllipsis, ctsHide, ctsRotated
};
VCL_DECLARE_ENUM(TKxTFColTitleStyle)
enum TKxTFRowHdrType { rhGrid, rhFancy };
VCL_DECLARE_ENUM(TKxTFRowHdrType)
enum TKxTFDaysOption {
  agoSizeCols, agoSizeRows, agoSizeColHdr, agoSizeRowHdr, agoMoveCols, agoSizeAppt, agoMoveAppt,
  agoSnapMove, agoSnapSize, agoEditing, agoShowPics, agoShowText, agoShowApptHints,
  agoShowColHdrHints, agoShowSelHint, agoEnforceMaxColWidth, agoQuickEntry, agoFormattedDesc
};
VCL_DECLARE_ENUM(TKxTFDaysOption)
using TKxTFDaysOptions = Set<TKxTFDaysOption>;
enum TKxTFDaysTemplates { agtNone, agtLinear, agtComparative };
VCL_DECLARE_ENUM(TKxTFDaysTemplates)
enum TKxTFVisibleScrollBar { vsbHorz, vsbVert };
VCL_DECLARE_ENUM(TKxTFVisibleScrollBar)
using TKxTFVisibleScrollBars = Set<TKxTFVisibleScrollBar>;
enum TKxTFTimeStampStyle { tssNone, tssFullI, tssHalfI, tssBlock };
VCL_DECLARE_ENUM(TKxTFTimeStampStyle)
enum TKxTFSelCellStyle { scsSolid, scsFrame, scsCombo };
VCL_DECLARE_ENUM(TKxTFSelCellStyle)
enum TKxTFGrabStyle { gs3D, gsFlat };
enum TKxTFDaysCorner { agcTopLeft, agcTopRight, agcBottomLeft, agcBottomRight };
enum TKxTFDaysState {
  agsNormal, agsSizeCol, agsSizeRow, agsSizeColHdr, agsSizeRowHdr, agsMoveCol, agsSizeAppt,
  agsMoveAppt
};

using TKxTFGranularityChangingEvent = TEvent<void(TObject* Sender, Integer& NewGran)>;
using TKxTFDateChangingEvent = TEvent<void(TObject* Sender, TDateTime& NewDate)>;
using TKxTFUpdateColTitlesEvent = TEvent<void(TObject* Sender, TKxTFDaysCol* Col,
                                              String& NewGroupTitle, String& NewTitle)>;
using TKxTFListMoveEvent = TEvent<void(TObject* Sender, Integer CurIndex, Integer NewIndex)>;

// ---------------------------------------------------------------------------
// Attribute objects
// ---------------------------------------------------------------------------

// What header and appointment attributes share: a font of their own that
// follows the owning view's while ParentFont is set.
class TKxTFDaysFontAttr : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFDaysFontAttr, TPersistent)
 public:
  explicit TKxTFDaysFontAttr(TKxTFDays* Owner);
  ~TKxTFDaysFontAttr() override;
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value);
  bool GetParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  virtual void Change();
  virtual void FontChange(TObject* Sender);
  virtual void ParentFontChanged();
  TKxTFDays* Owner() const { return FOwner; }
  // Makes the present values the ones a form file may leave out; for owners
  // that start an attribute off differently from its siblings.
  void KeepAsInitial() { FInitialParentFont = FParentFont; }
  bool ParentFontStored() const { return FParentFont != FInitialParentFont; }

 protected:
  // Copies Source's font and parent-font setting, as Assign does.
  void AssignFont(TKxTFDaysFontAttr* Source);
  TKxTFDays* FOwner;

 private:
  void BindFont();
  std::unique_ptr<TFont> FFont;
  bool FParentFont;
  bool FInitialParentFont;
};

// Look of a header band (column, row, group and block headers).
class TKxTFDaysHdrAttr : public TKxTFDaysFontAttr {
  VCL_DECLARE_CLASS(TKxTFDaysHdrAttr, TKxTFDaysFontAttr)
 public:
  using TKxTFDaysFontAttr::TKxTFDaysFontAttr;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  bool GetFrame3D() const { return FFrame3D; }
  void SetFrame3D(bool Value);
  TColor GetFrameColor() const { return FFrameColor; }
  void SetFrameColor(TColor Value);
  Integer GetTitleRotation() const { return FTitleRotation; }
  void SetTitleRotation(Integer Value);
  void Assign(TPersistent* Source) override;

 private:
  TColor FColor = clBtnFace;
  bool FFrame3D = true;
  TColor FFrameColor = clBlack;
  Integer FTitleRotation = 0;
};

// Look of an appointment.
class TKxTFDaysApptAttr : public TKxTFDaysFontAttr {
  VCL_DECLARE_CLASS(TKxTFDaysApptAttr, TKxTFDaysFontAttr)
 public:
  using TKxTFDaysFontAttr::TKxTFDaysFontAttr;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TColor GetFrameColor() const { return FFrameColor; }
  void SetFrameColor(TColor Value);
  Integer GetFrameWidth() const { return FFrameWidth; }
  void SetFrameWidth(Integer Value);
  void Assign(TPersistent* Source) override;

 private:
  TColor FColor = clWhite;
  TColor FFrameColor = clBlack;
  Integer FFrameWidth = 1;
};

// The time-of-day row header drawn with ticks.
class TKxTFDaysFancyRowHdrAttr : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFDaysFancyRowHdrAttr, TPersistent)
 public:
  explicit TKxTFDaysFancyRowHdrAttr(TKxTFDays* Owner);
  ~TKxTFDaysFancyRowHdrAttr() override;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  bool GetHr2400() const { return FHr2400; }
  void SetHr2400(bool Value);
  TFont* GetMinorFont() const { return FMinorFont.get(); }
  void SetMinorFont(TFont* Value);
  TFont* GetMajorFont() const { return FMajorFont.get(); }
  void SetMajorFont(TFont* Value);
  TColor GetTickColor() const { return FTickColor; }
  void SetTickColor(TColor Value);
  bool GetOnlyShow00Minutes() const { return FOnlyShow00Minutes; }
  void SetOnlyShow00Minutes(bool Value);
  void Assign(TPersistent* Source) override;
  virtual void Change();
  virtual void FontChange(TObject* Sender);
  void KeepAsInitial() { FInitialTickColor = FTickColor; }
  bool TickColorStored() const { return FTickColor != FInitialTickColor; }

 private:
  void BindFonts(bool On);
  TColor FColor = clBtnFace;
  bool FHr2400 = false;
  std::unique_ptr<TFont> FMinorFont;
  std::unique_ptr<TFont> FMajorFont;
  TColor FTickColor = clGray;
  bool FOnlyShow00Minutes = true;
  TKxTFDays* FOwner;
  TColor FInitialTickColor = clGray;
};

// Base of the small attribute objects whose Change repaints the owning view.
class TKxTFDaysAttrBase : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFDaysAttrBase, TPersistent)
 public:
  explicit TKxTFDaysAttrBase(TKxTFDays* Owner) : FOwner(Owner) {}
  virtual void Change();
  TKxTFDays* Owner() const { return FOwner; }

 protected:
  // Stores Value and calls Change when it differs.
  template <class T>
  void Put(T& Field, const T& Value) {
    if (Field == Value) return;
    Field = Value;
    Change();
  }
  TKxTFDays* FOwner;
};

// The coloured strip at the left edge of an appointment.
class TKxTFDaysApptBar : public TKxTFDaysAttrBase {
  VCL_DECLARE_CLASS(TKxTFDaysApptBar, TKxTFDaysAttrBase)
 public:
  using TKxTFDaysAttrBase::TKxTFDaysAttrBase;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { Put(FColor, Value); }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value) { Put(FVisible, Value); }
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value) { Put(FWidth, std::max(Value, 0)); }
  TKxTFTimeStampStyle GetTimeStampStyle() const { return FTimeStampStyle; }
  void SetTimeStampStyle(TKxTFTimeStampStyle Value) { Put(FTimeStampStyle, Value); }
  TColor GetTimeStampColor() const { return FTimeStampColor; }
  void SetTimeStampColor(TColor Value) { Put(FTimeStampColor, Value); }
  void Assign(TPersistent* Source) override;

 private:
  TColor FColor = clBlue;
  bool FVisible = true;
  Integer FWidth = 5;
  TKxTFTimeStampStyle FTimeStampStyle = tssBlock;
  TColor FTimeStampColor = clBlue;
};

// Look of selected cells.
class TKxTFSelCellAttr : public TKxTFDaysAttrBase {
  VCL_DECLARE_CLASS(TKxTFSelCellAttr, TKxTFDaysAttrBase)
 public:
  using TKxTFDaysAttrBase::TKxTFDaysAttrBase;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { Put(FColor, Value); }
  Integer GetFrameWidth() const { return FFrameWidth; }
  void SetFrameWidth(Integer Value) { Put(FFrameWidth, Value); }
  TKxTFSelCellStyle GetStyle() const { return FStyle; }
  void SetStyle(TKxTFSelCellStyle Value) { Put(FStyle, Value); }
  void Assign(TPersistent* Source) override;

 private:
  TColor FColor = clNavy;
  Integer FFrameWidth = 2;
  TKxTFSelCellStyle FStyle = scsSolid;
};

// The resize handles of the selected appointment.
class TKxTFDaysGrabHandles : public TKxTFDaysAttrBase {
  VCL_DECLARE_CLASS(TKxTFDaysGrabHandles, TKxTFDaysAttrBase)
 public:
  using TKxTFDaysAttrBase::TKxTFDaysAttrBase;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { Put(FColor, Value); }
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer Value) { Put(FHeight, std::max(Value, 1)); }
  TKxTFGrabStyle GetStyle() const { return FStyle; }
  void SetStyle(TKxTFGrabStyle Value);
  void Assign(TPersistent* Source) override;

 private:
  TColor FColor = clBlue;
  Integer FHeight = 6;
  TKxTFGrabStyle FStyle = gsFlat;
};

// A 16 x 16 picture filled with one colour, stretched over weekend or
// prime-time cells. A program may draw into it; while it is still the colour
// alone, cells take the colour with a plain fill (the same pixels, faster).
class TKxTFDaysFillPic {
 public:
  TKxTFDaysFillPic();
  TKxTFDaysFillPic(TKxTFDaysFillPic&&) = delete;
  TBitmap* Bitmap() const { return FBitmap.get(); }
  void Fill(TColor Color);
  void PaintCell(TCanvas* C, const TRect& R, TColor Color) const;

 private:
  std::unique_ptr<TBitmap> FBitmap;
  bool FPlain = true, FFilling = false;
};

// The working hours shaded in the grid.
class TKxTFDaysPrimeTime : public TKxTFDaysAttrBase {
  VCL_DECLARE_CLASS(TKxTFDaysPrimeTime, TKxTFDaysAttrBase)
 public:
  explicit TKxTFDaysPrimeTime(TKxTFDays* Owner);
  ~TKxTFDaysPrimeTime() override;
  TDateTime GetStartTime() const { return FStartTime; }
  void SetStartTime(TDateTime Value);
  TDateTime GetEndTime() const { return FEndTime; }
  void SetEndTime(TDateTime Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TBitmap* FillPic() const { return FFillPic.Bitmap(); }
  const TKxTFDaysFillPic& FillPicture() const { return FFillPic; }
  void Change() override;
  void Assign(TPersistent* Source) override;

 private:
  bool Validating() const;
  void PaintFillPic();
  TDateTime FStartTime;
  TDateTime FEndTime;
  TColor FColor = clYellow;
  TKxTFDaysFillPic FFillPic;
};

// What detail of an appointment is drawn at which size.
class TKxTFDaysThresholds : public TKxTFDaysAttrBase {
  VCL_DECLARE_CLASS(TKxTFDaysThresholds, TKxTFDaysAttrBase)
 public:
  using TKxTFDaysAttrBase::TKxTFDaysAttrBase;
  Integer GetDetailHeight() const { return FDetailHeight; }
  void SetDetailHeight(Integer Value) { Put(FDetailHeight, std::max(Value, 1)); }
  Integer GetDetailWidth() const { return FDetailWidth; }
  void SetDetailWidth(Integer Value) { Put(FDetailWidth, std::max(Value, 1)); }
  Integer GetEditHeight() const { return FEditHeight; }
  void SetEditHeight(Integer Value) { FEditHeight = std::max(Value, 0); }
  Integer GetEditWidth() const { return FEditWidth; }
  void SetEditWidth(Integer Value) { FEditWidth = std::max(Value, 0); }
  Integer GetTextHeight() const { return FTextHeight; }
  void SetTextHeight(Integer Value) { Put(FTextHeight, std::max(Value, 0)); }
  Integer GetTextWidth() const { return FTextWidth; }
  void SetTextWidth(Integer Value) { Put(FTextWidth, std::max(Value, 0)); }
  bool GetDropTextFirst() const { return FDropTextFirst; }
  void SetDropTextFirst(bool Value) { Put(FDropTextFirst, Value); }
  bool GetPicsAllOrNone() const { return FPicsAllOrNone; }
  void SetPicsAllOrNone(bool Value) { Put(FPicsAllOrNone, Value); }
  bool GetWholePicsOnly() const { return FWholePicsOnly; }
  void SetWholePicsOnly(bool Value) { Put(FWholePicsOnly, Value); }
  void Assign(TPersistent* Source) override;

 private:
  Integer FDetailHeight = 10, FDetailWidth = 10, FEditHeight = 1, FEditWidth = 10;
  Integer FTextHeight = 1, FTextWidth = 10;
  bool FDropTextFirst = true, FPicsAllOrNone = false, FWholePicsOnly = true;
};

// Handed to OnGetApptDrawInfo for one appointment at a time.
class TKxTFDaysApptDrawInfo : public TObject {
 public:
  TKxTFDaysApptDrawInfo() : Font(std::make_unique<TFont>()) {}
  TColor Color = clWhite;
  TColor FrameColor = clBlack;
  Integer FrameWidth = 1;
  std::unique_ptr<TFont> Font;
  bool Visible = true;
  void SetFont(TFont* Value) { Font->Assign(Value); }
};
using TKxTFGetDaysApptDrawInfoEvent =
    TEvent<void(TObject* Sender, TKxTFAppt* Appt, TKxTFDaysApptDrawInfo* DrawInfo)>;

// The view's scroll bars: the thumb is one page (LargeChange) long.
class TKxTFDaysScrollBar : public TScrollBar {
  VCL_DECLARE_CLASS(TKxTFDaysScrollBar, TScrollBar)
 public:
  explicit TKxTFDaysScrollBar(TComponent* AOwner);
  virtual Integer GetLargeChangeValue() const { return GetLargeChange(); }
  virtual void SetLargeChangeValue(Integer Value);
  virtual void UpdateRange();
  // Range 0..Max with the thumb at Position, keeping the page.
  void SetRange(Integer Position, Integer Max);

 protected:
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
};

// The memo the view places over an appointment to edit its text. Editing
// itself (starting, finishing, quick entry) belongs to the view's editing
// code; the editor only reports how it was left.
class TKxTFInPlaceApptEditor : public TMemo {
  VCL_DECLARE_CLASS(TKxTFInPlaceApptEditor, TMemo)
 public:
  explicit TKxTFInPlaceApptEditor(TComponent* AOwner);
  TKxTFAppt* Appt = nullptr;
  bool QuickEntry = false;
  // The text as the editor showed it when it opened: an edit that leaves
  // it so writes nothing.
  String Opened;
  bool Cancelled() const { return FCancelled; }

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DoExit() override;

 private:
  bool FCancelled = false;
};

// The names behind a comparative template; tells of each move.
class TKxTFCompNamesList : public TStringList {
  VCL_DECLARE_CLASS(TKxTFCompNamesList, TStringList)
 public:
  void Move(Integer CurIndex, Integer NewIndex) override;
  TKxTFListMoveEvent OnMove;
};

String RemoveLineBreaks(const String& S);
// HAlign 0 left, 1 right, 2 centre; VAlign 0 top, 1 centre, 2 bottom.
void DrawAlignedText(TCanvas* Canvas, const TRect& R, const String& Text, Integer HAlign,
                     Integer VAlign);

// ---------------------------------------------------------------------------
// Time blocks
// ---------------------------------------------------------------------------

class TKxTFDaysTimeBlock : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxTFDaysTimeBlock, TCollectionItem)
 public:
  explicit TKxTFDaysTimeBlock(TCollection* Collection);
  Integer GetLength() const { return FLength; }
  void SetLength(Integer Value);
  const String& GetTitle() const { return FTitle; }
  void SetTitle(const String& Value);
  const String& GetName() const { return FName; }
  void SetName(const String& Value);
  bool GetAllowAppts() const { return FAllowAppts; }
  void SetAllowAppts(bool Value) { FAllowAppts = Value; }
  // Length in grid rows of the owning view.
  Integer GridLength() const;
  void Assign(TPersistent* Source) override;
  String GetDisplayName() const override;
  TKxTFDays* View() const;

 private:
  void Change();
  Integer FLength = 1;
  String FTitle;
  String FName;
  bool FAllowAppts = true;
};

class TKxTFDaysTimeBlocks : public TCollection {
  VCL_DECLARE_CLASS(TKxTFDaysTimeBlocks, TCollection)
 public:
  explicit TKxTFDaysTimeBlocks(TKxTFDays* View);
  TKxTFDaysTimeBlock* Add() { return static_cast<TKxTFDaysTimeBlock*>(TCollection::Add()); }
  TKxTFDaysTimeBlock* Items(Integer I) const { return static_cast<TKxTFDaysTimeBlock*>(GetItem(I)); }
  TKxTFDaysTimeBlock* FindBlock(const String& Name) const;
  TKxTFDaysTimeBlock* BlockByName(const String& Name) const;
  TPersistent* GetOwner() const override;
  TKxTFDays* View() const { return FView; }

 private:
  TKxTFDays* FView;
};

class TKxTFDaysBlockProps : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFDaysBlockProps, TPersistent)
 public:
  explicit TKxTFDaysBlockProps(TKxTFDays* Owner);
  ~TKxTFDaysBlockProps() override;
  Integer GetBlockGran() const { return FBlockGran; }
  void SetBlockGran(Integer Value);
  TDateTime GetDayStart() const { return FDayStart; }
  void SetDayStart(TDateTime Value);
  TKxTFDaysHdrAttr* GetBlockHdrAttr() const { return FBlockHdrAttr.get(); }
  void SetBlockHdrAttr(TKxTFDaysHdrAttr* Value);
  TKxTFDaysHdrAttr* GetSelBlockHdrAttr() const { return FSelBlockHdrAttr.get(); }
  void SetSelBlockHdrAttr(TKxTFDaysHdrAttr* Value);
  Integer GetBlockHdrWidth() const { return FBlockHdrWidth; }
  void SetBlockHdrWidth(Integer Value);
  TColor GetOffTimeColor() const { return FOffTimeColor; }
  void SetOffTimeColor(TColor Value);
  TColor GetDataDivColor() const { return FDataDivColor; }
  void SetDataDivColor(TColor Value);
  bool GetSnapMove() const { return FSnapMove; }
  void SetSnapMove(bool Value) { FSnapMove = Value; }
  bool GetDrawOffTime() const { return FDrawOffTime; }
  void SetDrawOffTime(bool Value);
  void Assign(TPersistent* Source) override;

 private:
  void Repaint();
  Integer FBlockGran = 60;
  TDateTime FDayStart = 0;
  TKxTFDays* FOwner;
  std::unique_ptr<TKxTFDaysHdrAttr> FBlockHdrAttr;
  std::unique_ptr<TKxTFDaysHdrAttr> FSelBlockHdrAttr;
  Integer FBlockHdrWidth = 50;
  TColor FOffTimeColor = clGray;
  TColor FDataDivColor = clBlack;
  bool FSnapMove = true;
  bool FDrawOffTime = true;
};

// ---------------------------------------------------------------------------
// The appointment map of one column
// ---------------------------------------------------------------------------

// Row-by-sub-column layout of a column's appointments. Sub-column -1 of a
// row counts the appointments on it, sub-column 0 holds the group's
// sub-column count, sub-columns 1.. hold the appointments.
class TKxTFApptMap : public TObject {
 public:
  explicit TKxTFApptMap(TKxTFDaysCol* Col) : FCol(Col) {}
  void Clear();
  void Add(TKxTFAppt* Appt);
  // Takes a placed appointment out (one that is being freed); the group
  // counts stay until the next Refresh.
  void Remove(TKxTFAppt* Appt);
  void ProcessMapGroup(Integer StartRow, Integer EndRow);
  void UpdateMapGroups();
  void Refresh();
  Integer ColCount(Integer Row) const;
  TKxTFAppt* GetLocation(Integer Row, Integer MapCol) const;
  Integer LocateMapCol(TKxTFAppt* Appt, Integer Row) const;
  // (ID, appointment) pairs, by row then sub-column, each appointment once.
  void GetAppts(Integer StartRow, Integer EndRow, TStrings* List) const;
  bool HasAppt(TKxTFAppt* Appt) const;
  void Dump(const String& FileName) const;

 private:
  struct TPlace {
    Integer StartRow, EndRow, MapCol;
  };
  Integer RowCount() const;
  Integer Count(Integer Row) const {
    return Row >= 0 && size_t(Row) < FRows.size() ? FRows[size_t(Row)].Count : 0;
  }
  // The map column of the last appointment on the row.
  Integer LastMapCol(Integer Row) const;
  // The lowest map column free on every row of StartRow..EndRow.
  Integer FirstFreeMapCol(Integer StartRow, Integer EndRow) const;
  // Add with the rows worked out (raw) and the owner's row count.
  void Place(TKxTFAppt* Appt, Integer StartRow, Integer EndRow, Integer Rows);
  // Where a placed appointment is, or nil.
  const TPlace* PlaceOf(const TKxTFAppt* Appt) const;
  TKxTFDaysCol* FCol;
  // One entry per row of the day, each a flat array over its map columns:
  // reading a place costs no walk, whatever the number of appointments.
  struct TRow {
    Integer Count = 0;  // appointments placed on the row
    Integer Group = 0;  // sub-columns of the row's group
    std::vector<Integer> Cells;  // handle by map column (index 0 unused), 0 when free
    std::vector<UInt64> Used;  // the occupied map columns as bits
  };
  std::vector<TRow> FRows;
  // Appointments by handle (1-based), with the rows and the map column each
  // was given, and the handle of each appointment.
  std::vector<TKxTFAppt*> FAppts;
  std::vector<TPlace> FPlaces;
  // Handle - 1 of each placed appointment, by address: an open-addressing
  // table (a power of two, at most half full; nil keys are free slots, a
  // taken-out appointment keeps its key with NoHandle).
  static constexpr size_t NoHandle = ~size_t(0);
  std::vector<std::pair<const TKxTFAppt*, size_t>> FIndex;
  size_t FIndexed = 0;
  // The handle after the one looked up last: painting asks for the
  // appointments in schedule order, the order they were placed in.
  mutable size_t FNextHandle = 0;
  size_t SlotOf(const TKxTFAppt* Appt) const;
  void Index(const TKxTFAppt* Appt, size_t Handle);
};

// ---------------------------------------------------------------------------
// Columns
// ---------------------------------------------------------------------------

class TKxTFDaysCol : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxTFDaysCol, TCollectionItem)
 public:
  explicit TKxTFDaysCol(TCollection* Collection);
  ~TKxTFDaysCol() override;
  TDateTime GetSchedDate() const { return FSchedDate; }
  void SetSchedDate(TDateTime Value);
  const String& GetSchedName() const { return FSchedName; }
  void SetSchedName(const String& Value);
  const String& GetGroupTitle() const { return FGroupTitle; }
  void SetGroupTitle(const String& Value);
  const String& GetTitle() const { return FTitle; }
  void SetTitle(const String& Value);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value);
  void SetSchedule(const String& SchedName, TDateTime SchedDate);
  TKxTFSched* Schedule() const { return FSchedule; }
  void Connect();
  void Disconnect();
  bool Connected() const { return FSchedule != nullptr; }
  void RefreshMap() { FMap->Refresh(); }
  // Runs OnUpdateColTitles, whose handler may free this column.
  void UpdateTitles();
  void CheckTemplate();
  TKxTFDaysCols* ColCollection() const;
  TKxTFDays* View() const;
  String GetDisplayName() const override;
  void SetIndex(Integer Value) override;
  void Assign(TPersistent* Source) override;

  void CalcStartEndRows(TKxTFAppt* Appt, Integer& StartRow, Integer& EndRow) const;
  TKxTFAppt* GetFirstAppt() const;
  TKxTFAppt* GetLastAppt() const;
  TKxTFAppt* GetNextAppt(TKxTFAppt* Appt) const;
  TKxTFAppt* GetPrevAppt(TKxTFAppt* Appt) const;
  bool ApptInCol(TKxTFAppt* Appt) const { return FMap->HasAppt(Appt); }
  Integer LocateMapCol(TKxTFAppt* Appt, Integer Row) const { return FMap->LocateMapCol(Appt, Row); }
  Integer MapColCount(Integer Row) const { return FMap->ColCount(Row); }
  TKxTFAppt* MapLocation(Integer MapCol, Integer Row) const { return FMap->GetLocation(Row, MapCol); }
  // Writes "Map Dump (<index>).txt" into Folder.
  void DumpMap(const String& Folder) const;
  TKxTFApptMap* Map() const { return FMap.get(); }

 private:
  friend class TKxTFDaysPrinter;  // connects its columns itself
  std::vector<TKxTFAppt*> ListedAppts() const;
  // After a new schedule name or date: connects, retitles and leaves the
  // template, stopping when a title handler freed the column.
  void Reconnected();
  std::unique_ptr<TKxTFApptMap> FMap;
  bool FDateUnset = true;
  TDateTime FSchedDate = 0;
  String FSchedName;
  TKxTFSched* FSchedule = nullptr;
  String FGroupTitle;
  String FTitle;
  Integer FWidth = 0;
  bool FDisconnecting = false;
};

class TKxTFDaysCols : public TCollection {
  VCL_DECLARE_CLASS(TKxTFDaysCols, TCollection)
 public:
  explicit TKxTFDaysCols(TKxTFDays* View);
  TKxTFDaysCol* Add() { return static_cast<TKxTFDaysCol*>(TCollection::Add()); }
  TKxTFDaysCol* Items(Integer I) const { return static_cast<TKxTFDaysCol*>(GetItem(I)); }
  void EnsureCol(Integer Index) const;
  TPersistent* GetOwner() const override;
  virtual void SizeCols();
  void ResizeCols() { SizeCols(); }
  void EnsureMinColWidth();
  void EnsureMaxColWidth();
  void MoveCol(Integer CurIndex, Integer NewIndex);
  void UpdateTitles();
  TKxTFDays* View() const { return FView; }
  bool Adding() const { return FAdding; }
  bool Sizing() const { return FSizing; }
  bool Updating() const { return FUpdating; }
  void RememberCount() { FLastCount = Count(); }
  // The grid of rows the columns' maps are laid on: the view's, unless a
  // descendant lays them on another (a printer's).
  virtual Integer GridRowCount() const;
  virtual void GridStartEndRows(TKxTFAppt* Appt, TDateTime Date, Integer& StartRow,
                                Integer& EndRow) const;

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  friend class TKxTFDaysTemplate;
  TKxTFDays* FView;
  Integer FLastCount = 0;
  bool FAdding = false, FSizing = false, FUpdating = false;
};

// Builds the columns from a pattern: consecutive days of one schedule, or
// several schedules on one day.
class TKxTFDaysTemplate : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFDaysTemplate, TPersistent)
 public:
  explicit TKxTFDaysTemplate(TKxTFDays* View);
  ~TKxTFDaysTemplate() override;
  TKxTFDaysTemplates GetActiveTemplate() const { return FActiveTemplate; }
  void SetActiveTemplate(TKxTFDaysTemplates Value);
  TDateTime GetCompDate() const { return FCompDate; }
  void SetCompDate(TDateTime Value);
  TKxTFCompNamesList* GetCompNames() const { return FCompNames.get(); }
  void SetCompNames(TKxTFCompNamesList* Value);
  Integer GetLinearDayCount() const { return FLinearDayCount; }
  void SetLinearDayCount(Integer Value);
  TDateTime GetLinearEndDate() const { return FLinearEndDate; }
  void SetLinearEndDate(TDateTime Value);
  const String& GetLinearName() const { return FLinearName; }
  void SetLinearName(const String& Value);
  TDateTime GetLinearStartDate() const { return FLinearStartDate; }
  void SetLinearStartDate(TDateTime Value);
  bool GetShortTitles() const { return FShortTitles; }
  void SetShortTitles(bool Value);
  bool GetIgnoreNav() const { return FIgnoreNav; }
  void SetIgnoreNav(bool Value) { FIgnoreNav = Value; }
  void Assign(TPersistent* Source) override;
  void UpdateGrid();
  void BeginGridUpdate() { FGridUpdating = true; }
  void EndGridUpdate();
  bool GridUpdating() const { return FGridUpdating; }
  void BeginCompNamesUpdate() { FCompNamesUpdating = true; }
  void EndCompNamesUpdate();
  virtual void CompNamesChanged(TObject* Sender);
  virtual void CompNamesMoved(TObject* Sender, Integer CurIndex, Integer NewIndex);
  virtual void LinearDaysChanged();
  // False when the handler freed the view.
  bool DoDateChangingEvent(TDateTime& NewDate);
  void DoDateChangedEvent();

 private:
  bool Loading() const;
  // Runs Fn between BeginGridUpdate and EndGridUpdate; false when a handler
  // run inside (the columns' titles, the batches loaded at the end) freed
  // the view, and this template with it.
  template <class F>
  bool InGridUpdate(F Fn);
  TKxTFDaysTemplates FActiveTemplate = agtNone;
  TDateTime FCompDate;
  std::unique_ptr<TKxTFCompNamesList> FCompNames;
  Integer FLinearDayCount = 1;
  TDateTime FLinearEndDate;
  String FLinearName;
  TDateTime FLinearStartDate;
  bool FShortTitles = true;
  bool FIgnoreNav = false;
  TKxTFDays* FView;
  bool FGridUpdating = false, FCompNamesUpdating = false, FCompNamesChangePending = false;
};

// One picture drawn in an appointment: an image-list image (ImageList and
// ImageIndex) or a graphic, at (Left, Top).
struct TKxTFDrawPicInfo {
  TCustomImageList* ImageList = nullptr;
  Integer ImageIndex = -1;
  TGraphic* Graphic = nullptr;
  Integer Left = 0;
  Integer Top = 0;
  Integer Width() const { return Graphic ? Graphic->Width() : ImageList->GetWidth(); }
  Integer Height() const { return Graphic ? Graphic->Height() : ImageList->GetHeight(); }
};
using TKxTFPicDrawList = std::vector<TKxTFDrawPicInfo>;

enum TKxTFAutoScrollDir { asdUp, asdDown, asdLeft, asdRight, asdNowhere };

// Result of PtToCell.
struct TKxTFDaysCoord {
  Integer Col = -3;
  Integer Row = -3;
  Integer CellX = -100;
  Integer CellY = -100;
  Integer AbsX = 0;
  Integer AbsY = 0;
  TKxTFSched* Schedule = nullptr;
  TKxTFAppt* Appt = nullptr;
  bool InDataCell = false;
};

// ---------------------------------------------------------------------------
// The view
// ---------------------------------------------------------------------------

class TKxTFDays : public TKxTFControl {
  VCL_DECLARE_CLASS(TKxTFDays, TKxTFControl)
 public:
  explicit TKxTFDays(TComponent* AOwner);
  ~TKxTFDays() override;

  // Rows and times.
  Integer GetGranularity() const { return FGranularity; }
  void SetGranularity(Integer Value);
  TDateTime GetGridStartTime() const { return FGridStartTime; }
  void SetGridStartTime(TDateTime Value);
  TDateTime GetGridEndTime() const { return FGridEndTime; }
  void SetGridEndTime(TDateTime Value);
  Integer RowsPerHour() const { return 60 / FGranularity; }
  Integer RowCount() const;
  TDateTime RowToTime(Integer Row) const;
  Integer TimeToRow(TDateTime Time) const;
  void TimeToTop(TDateTime Time) { SetTopRow(TimeToRow(Time)); }
  virtual TDateTime AdjustEndTime(TDateTime Time) const;
  bool RowStartsHour(Integer Row) const;
  bool RowEndsHour(Integer Row) const;
  TDateTime RowEndTime(Integer Row) const;
  Integer RowToHour(Integer Row) const;
  Integer HourStartRow(Integer Hour) const;
  Integer HourEndRow(Integer Hour) const;

  // Sizes.
  Integer GetRowHeight() const { return FRowHeight; }
  void SetRowHeight(Integer Value);
  Integer GetMinRowHeight() const { return FMinRowHeight; }
  void SetMinRowHeight(Integer Value);
  Integer GetColHdrHeight() const { return FColHdrHeight; }
  void SetColHdrHeight(Integer Value);
  Integer GetGroupHdrHeight() const { return FGroupHdrHeight; }
  void SetGroupHdrHeight(Integer Value);
  Integer GetRowHdrWidth() const { return FRowHdrWidth; }
  void SetRowHdrWidth(Integer Value);
  Integer GetDefColWidth() const { return FDefColWidth; }
  void SetDefColWidth(Integer Value) { FDefColWidth = Value; }
  Integer GetMinColWidth() const { return FMinColWidth; }
  void SetMinColWidth(Integer Value);
  bool GetAutoSizeCols() const { return FAutoSizeCols; }
  void SetAutoSizeCols(bool Value);

  // Columns, template and grouping.
  TKxTFDaysCols* GetCols() const { return FCols.get(); }
  void SetCols(TKxTFDaysCols* Value) { FCols->Assign(Value); }
  TKxTFDaysTemplate* GetTemplate() const { return FTemplate.get(); }
  void SetTemplate(TKxTFDaysTemplate* Value) { FTemplate->Assign(Value); }
  TKxTFDaysGrouping GetGrouping() const { return FGrouping; }
  void SetGrouping(TKxTFDaysGrouping Value);

  // Scrolling and focus.
  Integer GetTopRow() const { return FTopRow; }
  void SetTopRow(Integer Value);
  Integer GetLeftCol() const { return FLeftCol; }
  void SetLeftCol(Integer Value);
  Integer GetFocusedRow();
  void SetFocusedRow(Integer Value);
  Integer GetFocusedCol();
  void SetFocusedCol(Integer Value);
  void RowInView(Integer Row);
  void ColInView(Integer Col);

  // Plain settings.
  TKxTFDaysOptions GetOptions() const { return FOptions; }
  void SetOptions(TKxTFDaysOptions Value);
  TKxTFColTitleStyle GetColTitleStyle() const { return FColTitleStyle; }
  void SetColTitleStyle(TKxTFColTitleStyle Value);
  TKxTFRowHdrType GetRowHdrType() const { return FRowHdrType; }
  void SetRowHdrType(TKxTFRowHdrType Value);
  Integer GetApptBuffer() const { return FApptBuffer; }
  void SetApptBuffer(Integer Value);
  TColor GetGridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(TColor Value);
  TTFDaysOfWeek GetWeekend() const { return FWeekend; }
  void SetWeekend(TTFDaysOfWeek Value);
  TColor GetWeekendColor() const { return FWeekendColor; }
  void SetWeekendColor(TColor Value);
  bool GetDitheredBackground() const { return FDitheredBackground; }
  void SetDitheredBackground(bool Value);
  bool GetShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  void SetDateFormat(const String& Value) override;
  void SetTimeFormatValue(const String& Value) { SetTimeFormat(Value); }
  void SetDateFormatValue(const String& Value) { SetDateFormat(Value); }

  // Owned attribute objects.
  TKxTFDaysHdrAttr* GetHdrAttr() const { return FHdrAttr.get(); }
  void SetHdrAttr(TKxTFDaysHdrAttr* V) { AssignAttr(FHdrAttr.get(), V); }
  TKxTFDaysHdrAttr* GetSelHdrAttr() const { return FSelHdrAttr.get(); }
  void SetSelHdrAttr(TKxTFDaysHdrAttr* V) { AssignAttr(FSelHdrAttr.get(), V); }
  TKxTFDaysHdrAttr* GetGroupHdrAttr() const { return FGroupHdrAttr.get(); }
  void SetGroupHdrAttr(TKxTFDaysHdrAttr* V) { AssignAttr(FGroupHdrAttr.get(), V); }
  TKxTFDaysHdrAttr* GetSelGroupHdrAttr() const { return FSelGroupHdrAttr.get(); }
  void SetSelGroupHdrAttr(TKxTFDaysHdrAttr* V) { AssignAttr(FSelGroupHdrAttr.get(), V); }
  TKxTFDaysFancyRowHdrAttr* GetFancyRowHdrAttr() const { return FFancyRowHdrAttr.get(); }
  void SetFancyRowHdrAttr(TKxTFDaysFancyRowHdrAttr* V) { AssignAttr(FFancyRowHdrAttr.get(), V); }
  TKxTFDaysFancyRowHdrAttr* GetSelFancyRowHdrAttr() const { return FSelFancyRowHdrAttr.get(); }
  void SetSelFancyRowHdrAttr(TKxTFDaysFancyRowHdrAttr* V) { AssignAttr(FSelFancyRowHdrAttr.get(), V); }
  TKxTFDaysApptAttr* GetApptAttr() const { return FApptAttr.get(); }
  void SetApptAttr(TKxTFDaysApptAttr* V) { AssignAttr(FApptAttr.get(), V); }
  TKxTFDaysApptAttr* GetSelApptAttr() const { return FSelApptAttr.get(); }
  void SetSelApptAttr(TKxTFDaysApptAttr* V) { AssignAttr(FSelApptAttr.get(), V); }
  TKxTFSelCellAttr* GetSelCellAttr() const { return FSelCellAttr.get(); }
  void SetSelCellAttr(TKxTFSelCellAttr* V) { AssignAttr(FSelCellAttr.get(), V); }
  TKxTFDaysApptBar* GetApptBar() const { return FApptBar.get(); }
  void SetApptBar(TKxTFDaysApptBar* V) { AssignAttr(FApptBar.get(), V); }
  TKxTFDaysGrabHandles* GetGrabHandles() const { return FGrabHandles.get(); }
  void SetGrabHandles(TKxTFDaysGrabHandles* V) { AssignAttr(FGrabHandles.get(), V); }
  TKxTFDaysTimeBlocks* GetTimeBlocks() const { return FTimeBlocks.get(); }
  void SetTimeBlocks(TKxTFDaysTimeBlocks* V) { FTimeBlocks->Assign(V); }
  TKxTFDaysBlockProps* GetTimeBlockProps() const { return FTimeBlockProps.get(); }
  void SetTimeBlockProps(TKxTFDaysBlockProps* V) { FTimeBlockProps->Assign(V); }
  TKxTFHintProps* GetHintProps() const { return FHintProps.get(); }
  void SetHintProps(TKxTFHintProps* V) { FHintProps->Assign(V); }
  TKxTFDaysPrimeTime* GetPrimeTime() const { return FPrimeTime.get(); }
  TKxTFDaysThresholds* GetThresholds() const { return FThresholds.get(); }
  TKxTFDaysScrollBar* VertScrollBar() const { return FVScrollBar; }
  TKxTFDaysScrollBar* HorzScrollBar() const { return FHScrollBar; }
  TKxTFInPlaceApptEditor* Editor() const { return FEditor; }
  TKxTFHint* HintWindow() const { return FHint; }
  // Kept in the hint window, which raises it before a hint shows.
  const TKxTFShowHintEvent& GetOnShowHint() const { return FHint->OnShowHint; }
  void SetOnShowHint(const TKxTFShowHintEvent& Value) { FHint->OnShowHint = Value; }
  TBitmap* WeekendPic() const { return FWeekendPic.Bitmap(); }

  // Geometry.
  TRect GetAdjClientRect();
  TRect GetDataAreaRect();
  Integer GetDataWidth();
  Integer GetDataHeight();
  Integer CalcBlockHdrWidth() const;
  Integer CalcBlockRowHdrsWidth() const { return CalcBlockHdrWidth() + FRowHdrWidth; }
  Integer CalcGroupHdrHeight() const { return FGrouping != grNone ? FGroupHdrHeight : 0; }
  Integer CalcGroupColHdrsHeight() const { return CalcGroupHdrHeight() + FColHdrHeight; }
  Integer PossVisibleRows();
  Integer VisibleRows();
  Integer FullVisibleRows();
  Integer BottomRow() { return FTopRow + VisibleRows() - 1; }
  Integer VisibleCols();
  Integer FullVisibleCols();
  Integer RightCol() { return FLeftCol + VisibleCols() - 1; }
  TRect CellRect(Integer Col, Integer Row);
  TRect VirtualCellRect(Integer Col, Integer Row);
  TKxTFDaysCoord PtToCell(Integer X, Integer Y);
  TRect VirtualGroupHdrRect(Integer Col);
  void GetGroupStartEndCols(Integer Col, Integer& StartCol, Integer& EndCol) const;
  TRect VirtualBlockHdrRect(Integer Row);
  void EnsureCol(Integer Col) const;
  void EnsureRow(Integer Row) const;
  bool IsWeekend(Integer Col) const;
  TKxTFSched* GetFocusedSchedule();
  void CalcStartEndRows(TKxTFAppt* Appt, TDateTime SchedDate, Integer& StartRow,
                        Integer& EndRow) const;

  // The appointment map in pixels.
  TRect GetApptRect(Integer Col, TKxTFAppt* Appt);
  // As GetApptRect, but answers false instead of raising when the map does
  // not hold the appointment where it now starts (a map not yet rebuilt
  // after a change): hit tests and painting skip such an appointment.
  bool TryGetApptRect(Integer Col, TKxTFAppt* Appt, TRect& R);
  static Integer LocateDivCol(Integer X, Integer CellWidth, Integer SubColCount);

  // Time blocks.
  void GetTimeBlockStartEnd(Integer Block, Integer& StartRow, Integer& EndRow) const;
  Integer RowToTimeBlock(Integer Row) const;
  // The last row of block Block when it starts on row Start, at most RowCount.
  Int64 BlockEnd(Int64 Start, Integer Block) const;
  void GetBlockStartEndRows(Integer Row, Integer& StartRow, Integer& EndRow) const;
  void EnsureBlockRules(Integer Gran, Integer BlockGran, TDateTime DayStart) const;
  bool ValidateBlockRules(Integer Gran, Integer BlockGran, TDateTime DayStart) const;

  // Scroll bars.
  TKxTFVisibleScrollBars VisibleScrollBars() const { return FVisibleScrollBars; }
  void SetTFVisibleScrollBars(TKxTFVisibleScrollBars Value);
  void AlignScrollBars();
  bool CheckSBVis();
  void CheckSBParams();
  void ScrollBarScroll(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos);

  // Painting: everything is drawn into a scratch bitmap, then copied.
  void DrawCorner(TCanvas* C, TKxTFDaysCorner Corner);
  void DrawEmptyColHdr(TCanvas* C);
  void DrawGroupHdrs(TCanvas* C);
  void DrawColGroupHdr(TCanvas* C, Integer Col, bool IsGroupHdr);
  void FillBlockHdrDeadSpace(TCanvas* C);
  void DrawBlockHdr(TCanvas* C, Integer Block);
  // The top, in client pixels, of a block row that may lie outside the grid.
  Integer BlockRowTop(Int64 Row) const;
  // The rows of the block holding Row, clipped to the grid's rows.
  void GridBlockRows(Integer Row, Integer& StartRow, Integer& EndRow) const;
  void DrawRowHdr(TCanvas* C, Integer Row);
  void DrawFancyRowHdrs(TCanvas* C);
  void DrawMinor(TCanvas* C, const TRect& R, Integer Row, const String& Text, Integer TickLength,
                 bool Selected);
  String GetMinorLabel(Integer Row);
  virtual Integer GetMinorTickLength();
  virtual Integer GetMajorTickLength() { return FRowHdrWidth - 8; }
  void DrawDataCell(TCanvas* C, Integer Col, Integer Row);
  void DrawAppts(TCanvas* C, bool DrawAll);
  void DrawAppt(TCanvas* C, Integer Col, TKxTFAppt* Appt, Integer StartRow, Integer EndRow);
  void DrawApptDetail(TCanvas* C, const TRect& R, TKxTFAppt* Appt, bool Selected, Integer Col,
                      Integer StartRow, Integer EndRow);
  void DrawApptBar(TCanvas* C, TKxTFAppt* Appt, const TRect& BarRect, Integer Col,
                   Integer StartRow, Integer EndRow);
  TRect CalcTimeStampRect(TKxTFAppt* Appt, const TRect& BarRect, Integer Col, Integer StartRow,
                          Integer EndRow);
  void DrawTimeStamp(TCanvas* C, const TRect& R);
  static void AdjustForMargins(TRect& R) { InflateRect(R, -1, -1); }
  void DrawGrabHandle(TCanvas* C, const TRect& R, TKxTFAppt* Appt, bool TopHandle);
  void GetApptDrawInfo(TKxTFDaysApptDrawInfo* DrawInfo, TKxTFAppt* Appt, TKxTFDaysApptAttr* Attr);
  TColor GetApptDispColor(TKxTFAppt* Appt, bool Selected);
  static void ManualFocusRect(TCanvas* C, const TRect& R);
  static void DrawFrame(TCanvas* C, const TRect& R, bool Is3D, TColor Color);
  static void DrawDither(TCanvas* C, const TRect& R, TColor Color1, TColor Color2);
  Integer GetTallestColTitle(TCanvas* C);
  static void DrawGrabLines(TCanvas* C, Integer Top, Integer Left, Integer Right);

  // Pictures in appointments: the glyph, the custom images of the
  // appointment's image map and its state images, left to right.
  void CreatePicDrawList(const TRect& R, TKxTFAppt* Appt, TKxTFPicDrawList& List);
  void FilterPicDrawList(const TRect& R, TKxTFPicDrawList& List, Integer& PicsHeight,
                         Integer& PicsWidth);
  static void ClearPicDrawList(TKxTFPicDrawList& List) { List.clear(); }
  static void DrawListPics(TCanvas* C, const TRect& R, const TKxTFPicDrawList& List);
  void CanDrawWhat(TCanvas* C, const TRect& R, Integer PicsHeight, bool& DrawText, bool& DrawPics);
  void DrawPics(TCanvas* C, TRect& R, TKxTFAppt* Appt);

  // Selection: a block of cells, or a time span over consecutive days of
  // one schedule.
  TPoint GetSelStart();
  TPoint GetSelEnd();
  void SetSelStart(const TPoint& P);
  void SetSelEnd(const TPoint& P);
  virtual void ClearSelection();
  bool ValidSelection() const;
  bool TimeSpanSelection() const { return FTimeSpan; }
  bool CellIsSelected(const TPoint& P);
  bool ColIsSelected(Integer Col);
  bool RowIsSelected(Integer Row);
  bool GroupHdrIsSelected(Integer Col);
  bool BlockHdrIsSelected(Integer Row);
  std::vector<TPoint> EnumSelCells();
  std::vector<Integer> EnumSelCols();
  std::vector<Integer> EnumSelRows();
  TKxTFAppt* GetSelAppt() const { return FSelAppt; }
  void SetSelAppt(TKxTFAppt* Appt);
  TRect GetTopGrabHandleRect(Integer Col, TKxTFAppt* Appt);
  TRect GetBottomGrabHandleRect(Integer Col, TKxTFAppt* Appt);
  // A point on the top handle (with agoMoveAppt) or the bottom one (with
  // agoSizeAppt) of Appt in the column Col.
  bool PtInTopHandle(const TPoint& P, Integer Col, TKxTFAppt* Appt);
  bool PtInBottomHandle(const TPoint& P, Integer Col, TKxTFAppt* Appt);

  // In-place editing and quick entry. Only a view that shows appointment
  // texts (agoShowText) edits them.
  void EditAppt(Integer Col, TKxTFAppt* Appt);
  virtual void FinishEditAppt();
  // FinishEditAppt, false when a handler it ran (the store's, through the
  // appointment's post) freed this view.
  bool FinishEditApptKept();
  // Ends an open edit without writing it, as Escape in the editor does (a
  // quick-entry appointment, never posted, is freed).
  void CancelEditAppt();
  virtual bool CanEdit() { return FOptions.Contains(agoShowText); }
  bool Editing() const { return FEditor && FEditor->GetVisible(); }
  // Called with every code unit typed into the view; a character made of
  // several UTF-8 code units enters once it is complete.
  void QuickEntry(Char Key);
  virtual void QuickEntry(const String& Typed);

  // Dragging appointments: the bottom grab handle sizes, the top one moves
  // (through the framework's drag and drop).
  TKxTFDaysState State() const { return FState; }
  TKxTFDaysState CanDragWhat(const TKxTFDaysCoord& Coord);
  // These, DropAppt and DrawDrag run handlers (OnShowHint of the start-end
  // hint, OnSizeAppt, OnDropAppt, the header events, the appointment's change
  // handlers) that may free this view: false when they did.
  bool BeginDragging(const TKxTFDaysCoord& Coord, TKxTFDaysState State, TKxTFAppt* Appt);
  bool ContinueDragging(const TKxTFDaysCoord& Coord, TKxTFAppt* Appt);
  bool EndDragging(const TKxTFDaysCoord& Coord, TKxTFAppt* Appt);
  // Escape during one of the view's own drags (sizing an appointment,
  // sizing or moving headers): the drag ends changing nothing. False when
  // none runs (a move runs through the framework's drag, which Escape ends).
  bool CancelDragging();
  void CalcSizeEndTime(TKxTFAppt* Appt, TDateTime& NewEnd);
  void CalcMoveStartEnd(TKxTFAppt* Appt, const TKxTFDaysCoord& Coord, bool KeepDates,
                        bool KeepTimes, TDateTime& NewStart, TDateTime& NewEnd);
  bool DropAppt(TKxTFDragInfo* DragInfo, Integer X, Integer Y);
  void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, Integer X, Integer Y) override;
  // The feedback of a drag: lines for header drags, the outline of the
  // appointment's new rows while sizing or moving. It is drawn over the
  // painted image (so a repaint never leaves half of it behind); Erase
  // takes it away.
  bool DrawDrag(const TKxTFDaysCoord& Coord, TKxTFAppt* Appt, bool Erase);
  const std::vector<TRect>& DragOutline() const { return FDragOutline; }

  // Auto-scroll while a drag or a drag-selection goes past an edge of the
  // data area: timer 1, every 60 ms.
  TKxTFAutoScrollDir AutoScrollDir() const { return FAutoScrollDir; }
  bool AutoScrolling() const { return FAutoScrollOn; }
  void KillAutoScrollTimer();

  // Hints over appointments and cells.
  void DoApptHint(const TKxTFDaysCoord& Coord);
  void DoCellHint(const TKxTFDaysCoord& Coord);

  // Appointment navigation.
  void SelFirstAppt();
  void SelLastAppt();
  void SelNextAppt();
  void SelPrevAppt();
  void SelFirstApptNextCol();
  void SelFirstApptPrevCol();
  void ApptInView(TKxTFAppt* Appt, Integer Col);
  void SelApptCell(TKxTFAppt* Appt, Integer Col);

  // Date navigation through the template (nothing under agtNone).
  void GotoDate(TDateTime Date);
  void ScrollDays(Integer N);
  void ScrollMonths(Integer N);
  void ScrollYears(Integer N);
  void Navigate(TKxTFControl* Control, TStrings* SchedNames, TKxTFDateList* Dates) override;
  void PrevDate() { ScrollDays(-1); }
  void NextDate() { ScrollDays(1); }

  // Columns let go of the old manager's schedules and connect to the new one's.
  void SetScheduleManager(TKxTFScheduleManager* Value);
  void RefreshControl() override;
  void ReqSchedNotification(TKxTFSched* Schedule) override;
  void RelSchedNotification(TKxTFSched* Schedule) override;
  void ReleaseSchedule(const String& SchedName, TDateTime SchedDate) override;
  void DestroyApptNotification(TKxTFAppt* Appt) override;
  bool Loading() const { return ComponentState().Contains(csLoading); }
  bool Designing() const { return ComponentState().Contains(csDesigning); }

  TKxTFGranularityChangingEvent OnGranularityChanging;
  TNotifyEvent OnGranularityChanged;
  TKxTFDateChangingEvent OnDateChanging;
  TNotifyEvent OnDateChanged;
  TKxTFUpdateColTitlesEvent OnUpdateColTitles;
  TNotifyEvent OnFocusedRowChanged;
  TNotifyEvent OnFocusedColChanged;
  TKxTFGetDaysApptDrawInfoEvent OnGetApptDrawInfo;
  TEvent<void(TObject*, TCanvas*, const TRect&, TKxTFDaysCorner)> OnDrawCorner;
  TEvent<void(TObject*, TCanvas*, const TRect&, Integer, bool)> OnDrawColHdr, OnDrawGroupHdr,
      OnDrawRowHdr, OnDrawMajorRowHdr, OnDrawMinorRowHdr;
  TEvent<void(TObject*, TCanvas*, const TRect&, Integer, Integer)> OnDrawDataCell;
  TEvent<void(TObject*, TCanvas*, const TRect&, TKxTFAppt*, bool)> OnDrawAppt;
  TEvent<void(TObject*, TCanvas*, TKxTFAppt*, Integer, const TRect&, const TRect&)> OnDrawApptBar;
  TEvent<void(TObject*, TCanvas*, const TRect&, TKxTFAppt*, bool)> OnDrawGrabHandle;
  TEvent<void(TObject*, Integer, Integer, TColor&)> OnShadeCell;
  TEvent<void(TObject*, TKxTFAppt*&)> OnSelectingAppt;
  TEvent<void(TObject*, TKxTFAppt*, TKxTFAppt*)> OnSelectAppt;
  TNotifyEvent OnSelectedAppt, OnInsertAppt, OnInsertSchedule, OnDeleteAppt, OnDeleteSchedule;
  TEvent<void(TObject*, String&, TDateTime&, TDateTime&, TDateTime&, TDateTime&, bool&)>
      OnCreateQuickEntry;
  TNotifyEvent OnQuickEntry;
  TEvent<void(TObject*, TKxTFAppt*, bool&)> OnBeginEdit;
  TEvent<void(TObject*, TKxTFAppt*, TDateTime&, bool&)> OnSizeAppt;
  using TKxTFDragRowColEvent = TEvent<void(TObject*, Integer, Integer&, bool&)>;
  TKxTFDragRowColEvent OnSizeCol, OnSizeRow, OnSizeColHdr, OnSizeRowHdr, OnMoveCol;
  // Raised when the appointment's visible text area is narrower than
  // Thresholds.EditWidth or lower than EditHeight: the handler may move the
  // editor (which then gets a border) or set Fail to refuse the edit.
  TEvent<void(TObject*, Integer, TKxTFAppt*, TRect&, bool&)> OnFailEditor;
  TEvent<void(TKxTFAppt*, const String&, TDateTime, TDateTime, TDateTime, TDateTime, bool, bool&)>
      OnDropAppt;

 protected:
  void Paint() override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void DblClick() override;
  // Insert and Delete (Shift: the schedule ones) raise these events.
  virtual void DoInsertAppt() { if (OnInsertAppt) OnInsertAppt(this); }
  virtual void DoInsertSchedule() { if (OnInsertSchedule) OnInsertSchedule(this); }
  virtual void DoDeleteAppt() { if (OnDeleteAppt) OnDeleteAppt(this); }
  virtual void DoDeleteSchedule() { if (OnDeleteSchedule) OnDeleteSchedule(this); }
  void Loaded() override;
  void Resize() override;
  void CreateParams(TCreateParams& Params) override;
  void DoEnter() override;
  void DoExit() override;
  void WndProc(TMessage& Message) override;

 private:
  friend class TKxTFDaysCols;
  friend class TKxTFDaysCol;
  // A column lets go of its schedule: the view releases it unless another
  // column still shows it.
  void ReleaseColumnSchedule(const String& SchedName, TDateTime SchedDate);
  template <class A>
  void AssignAttr(A* Own, A* Value) {
    Own->Assign(Value);
    Invalidate();
  }
  void Refresh3();
  // Takes the input focus when the view can have it (not at design time).
  void FocusView();
  void RefreshMaps();
  // The focused row named the time Time before a change of the rows: it
  // names that time again afterwards, or the last row.
  void FollowFocusedRow(TDateTime Time);
  // After the grid times changed: rows follow their times, maps are rebuilt.
  void GridTimesChanged(TDateTime TopTime, TDateTime FocusTime);
  Integer MinutesOf(TDateTime T) const;
  // The grid start's minute and the row count, kept for the grid times and
  // the granularity they were worked out from (every rectangle asks them).
  Integer GridStartMinute() const;
  mutable TDateTime FKeptStart = -1, FKeptEnd = -1;
  mutable Integer FKeptGran = 0, FKeptStartMin = 0, FKeptRows = 0;
  Integer ColLeft(Integer Col) const;
  void PaintWeekendPic();
  // Keyboard: moves the focused cell, then starts (no Shift) or extends
  // (Shift) the selection there.
  void MoveFocus(TShiftState Shift);
  // The row of a time of day, or -1 when the grid does not show it.
  Integer RowOfTimeInGrid(TDateTime Time) const;
  bool SelectAcross(Integer Against, Integer C, Integer R);
  bool SelectFound(TKxTFAppt* Appt, Integer Col);
  TDateTime BaseDate() const;
  bool EndHeaderDrag();
  // The cursor over the client area says what a press would drag.
  bool SetDragCursor(TMessage& Message);
  TRect HeaderTextRect(const TRect& R) const;
  void StartAutoScrollTimer();
  void AutoScrollTick();
  // The auto-scroll direction for a point relative to the data area shrunk
  // by Margin pixels on every side.
  void SetAutoScrollDir(Integer X, Integer Y, Integer Margin);
  // The drag coordinate for a point, with the row under the data area's
  // bottom edge taken as the row below the last visible one.
  TKxTFDaysCoord DragCoordAt(Integer X, Integer Y);
  void PaintDragFeedback(TCanvas* C);
  // The rows of Appt between its new start and end in every column of the
  // schedule SchedName, as outline rectangles.
  void OutlineRows(const String& SchedName, TDateTime NewStart, TDateTime NewEnd, bool StartRow0,
                   bool LimitBottom);
  void ShowSelHint(const TKxTFDaysCoord& Coord, bool EndMoved);
  // Lets go of every appointment the view points at (selected, edited,
  // dragged), committing an open edit first when Commit is set.
  void ForgetAppts(bool Commit);
  // FinishEditAppt where nothing may raise: a failure goes to the
  // application's exception handling.
  void CommitEditReporting();
  // Drops the drag's references to Appt (to every appointment when nil).
  void DropDragAppt(TKxTFAppt* Appt);

  TPoint FAnchor{-1, -1}, FEnd{-1, -1};
  bool FTimeSpan = false;
  bool FSelecting = false;
  TKxTFDaysState FState = agsNormal;
  TKxTFDaysCoord FDragStart, FDragCoord;
  TKxTFAppt* FDragAppt = nullptr;
  Integer FPressCol = -1;
  TKxTFAutoScrollDir FAutoScrollDir = asdNowhere;
  bool FAutoScrollOn = false;
  TPoint FLastMouse{0, 0};
  TShiftState FLastShift;
  std::vector<TRect> FDragOutline;
  TShiftState FDragShift;
  // The code units of a character still being typed.
  String FPendingChar;

  TBorderStyle FBorderStyle = bsSingle;
  TKxTFVisibleScrollBars FVisibleScrollBars;
  bool FDitheredBackground = true;
  Integer FGranularity = 30;
  Integer FColHdrHeight = 30;
  Integer FRowHdrWidth = 50;
  Integer FRowHeight = 19;
  Integer FMinRowHeight = 12;
  Integer FDefColWidth = 100;
  Integer FMinColWidth = 5;
  bool FAutoSizeCols = true;
  TKxTFColTitleStyle FColTitleStyle = ctsSingleEllipsis;
  Integer FGroupHdrHeight = 25;
  std::unique_ptr<TKxTFDaysCols> FCols;
  std::unique_ptr<TKxTFDaysTemplate> FTemplate;
  Integer FTopRow = 0;
  Integer FFocusedRow = -1;
  Integer FLeftCol = -1;
  Integer FFocusedCol = -1;
  TKxTFDaysGrouping FGrouping = grNone;
  TDateTime FGridStartTime = 0;
  TDateTime FGridEndTime = 0;
  TKxTFDaysOptions FOptions;
  TKxTFRowHdrType FRowHdrType = rhFancy;
  Integer FApptBuffer = 5;
  TColor FGridLineColor = clGray;
  TTFDaysOfWeek FWeekend{dowSunday, dowSaturday};
  TColor FWeekendColor = clSilver;
  bool FShowFocus = true;
  bool FScrollBarParamsPending = false;
  bool FColumnReleasing = false;
  TKxTFAppt* FSelAppt = nullptr;
  // Counts appointments freed (and managers let go): a paint that called a
  // handler sees whether the appointment it draws is still there.
  Integer FApptsGone = 0;
  // While an appointment's bar is drawn: the appointment's rectangle, which
  // the bar and its time stamp stay inside.
  const TRect* FBarWithin = nullptr;
  std::unique_ptr<TKxTFDaysHdrAttr> FHdrAttr, FSelHdrAttr, FGroupHdrAttr, FSelGroupHdrAttr;
  std::unique_ptr<TKxTFDaysFancyRowHdrAttr> FFancyRowHdrAttr, FSelFancyRowHdrAttr;
  std::unique_ptr<TKxTFSelCellAttr> FSelCellAttr;
  std::unique_ptr<TKxTFDaysApptBar> FApptBar;
  std::unique_ptr<TKxTFDaysTimeBlocks> FTimeBlocks;
  std::unique_ptr<TKxTFDaysBlockProps> FTimeBlockProps;
  std::unique_ptr<TKxTFDaysThresholds> FThresholds;
  std::unique_ptr<TKxTFDaysPrimeTime> FPrimeTime;
  std::unique_ptr<TKxTFDaysApptAttr> FApptAttr, FSelApptAttr;
  std::unique_ptr<TKxTFDaysGrabHandles> FGrabHandles;
  std::unique_ptr<TKxTFHintProps> FHintProps;
  TKxTFDaysFillPic FWeekendPic;
  // The scratch bitmap every paint draws into; kept between paints.
  std::unique_ptr<TBitmap> FScratch;
  TKxTFInPlaceApptEditor* FEditor = nullptr;
  TKxTFHint* FHint = nullptr;
  TKxTFDaysScrollBar* FVScrollBar = nullptr;
  TKxTFDaysScrollBar* FHScrollBar = nullptr;
};

}  // namespace kx

// The day view printer belongs to this unit.
#include "KxTFDays.print.h"
