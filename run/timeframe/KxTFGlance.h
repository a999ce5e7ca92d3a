// Glance views: a grid of day cells under a title strip. Every cell stands
// for one date (a split cell for two), shows a title with the date and small
// pictures, and holds the schedules of its date for every name the view
// lists; an attached viewer paints the appointments into the cell bodies.
// The user selects dates with the mouse and drops appointments on cells.
//
// KxTFGlance.cpp holds the cells, attributes, geometry and dates;
// KxTFGlance.paint.cpp the painting, selection, mouse, hints and drops.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vcl/Forms.h"
#include "ImgList.h"
#include "KxTFManager.h"
#include "KxTFUtils.h"

namespace kx {

class TKxTFCustomGlance;
class TKxTFGlanceCell;
class TKxTFGlanceCells;
class TKxTFGlanceCellAttr;
class TKxTFGlanceViewer;
class TKxTFCellPic;

// Stores Value in Field; true when that changed it.
template <class T>
bool StoreNew(T& Field, const T& Value) {
  if (Field == Value) return false;
  Field = Value;
  return true;
}

class EKxTFGlanceError : public Exception {
 public:
  using Exception::Exception;
  Exception* Clone() const override { return new EKxTFGlanceError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

// Raises EKxTFGlanceError unless a calendar of Days days from the StartOfWeek
// day on or before Start shows only days of the years 1 to 9999.
void CheckCalendarDays(TDateTime Start, TTFDayOfWeek StartOfWeek, Integer Days);

class EGlanceViewerError : public EKxTFGlanceError {
 public:
  using EKxTFGlanceError::EKxTFGlanceError;
  Exception* Clone() const override { return new EGlanceViewerError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

// The vertical alignment of the date routines, published by the glance's
// text attributes.
VCL_DECLARE_ENUM(TKxTFVAlignment)

enum TKxTFSplitOrientation { soHorizontal, soVertical };
VCL_DECLARE_ENUM(TKxTFSplitOrientation)
enum TKxTFFrameStyle { fs3DRaised, fs3DLowered, fsFlat, fsNone };
VCL_DECLARE_ENUM(TKxTFFrameStyle)
// alTop .. alRight of the platform's alignment; other values are refused.
using TKxTFTitleAlign = TAlign;
enum TKxTFGlanceSelOrder { soColMajor, soRowMajor, soRect };
VCL_DECLARE_ENUM(TKxTFGlanceSelOrder)

using TKxTFGlanceDrawTitleEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect)>;
using TKxTFGlanceDrawCellEvent =
    TEvent<void(TObject* Sender, TCanvas* ACanvas, const TRect& ACellRect, const TRect& ATitleRect,
                const TRect& ABodyRect, TKxTFGlanceCellAttr* Attr, TKxTFGlanceCell* Cell)>;
using TKxTFGlanceDropApptEvent = TEvent<void(TObject* Sender, TKxTFAppt* Appt, TDateTime& NewStartDate,
                                             TDateTime& NewEndDate, bool& Confirm)>;
using TKxTFUpdateCellTitleTextEvent =
    TEvent<void(TObject* Sender, TKxTFGlanceCell* Cell, String& NewText)>;
using TKxApptHintEvent = TEvent<void(TObject* Sender, TKxTFAppt* Appt, bool& Handled)>;
using TKxTFUpdateTitleEvent = TEvent<void(TObject* Sender, String& NewTitle)>;
using TKxTFDrawDWTitleEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect,
                                          TTFDayOfWeek DOW, const String& DWName)>;

// What PtToCell finds at a point of the glance.
struct TKxTFGlanceCoord {
  Integer Col = -1;
  Integer Row = -1;
  TKxTFGlanceCell* Cell = nullptr;
  Integer CellX = 0;
  Integer CellY = 0;
  Integer AbsX = 0;
  Integer AbsY = 0;
  bool DragAccept = false;
  bool InCellTitle = false;
  TKxTFCellPic* CellTitlePic = nullptr;
  TKxTFAppt* Appt = nullptr;
};

// ---------------------------------------------------------------------------
// Title pictures
// ---------------------------------------------------------------------------

class TKxTFCellPic : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxTFCellPic, TCollectionItem)
 public:
  explicit TKxTFCellPic(TCollection* Collection);
  ~TKxTFCellPic() override;
  const String& GetPicName() const { return FPicName; }
  void SetPicName(const String& Value);
  Integer GetPicIndex() const { return FPicIndex; }
  void SetPicIndex(Integer Value);
  TStrings* GetHints() const { return FHints.get(); }
  void SetHints(TStrings* Value) { FHints->Assign(Value); }
  void SetPicPoint(Integer X, Integer Y) { FPicPoint = TPoint(X, Y); }
  const TPoint& PicPoint() const { return FPicPoint; }
  String GetDisplayName() const override;
  void Assign(TPersistent* Source) override;
  class TKxTFCellPics* PicCollection() const;
  // Repaints the glance of the cell that owns the list.
  void Change();

 private:
  String FPicName;
  Integer FPicIndex = -1;
  std::unique_ptr<TStringList> FHints;
  TPoint FPicPoint{0, 0};
};

class TKxTFCellPics : public TCollection {
  VCL_DECLARE_CLASS(TKxTFCellPics, TCollection)
 public:
  explicit TKxTFCellPics(TKxTFGlanceCell* Cell);
  TKxTFCellPic* Add() { return static_cast<TKxTFCellPic*>(TCollection::Add()); }
  TKxTFCellPic* AddPic(const String& PicName, Integer PicIndex);
  TKxTFCellPic* PicByName(const String& PicName) const;
  Integer GetPicIndex(const String& PicName) const;
  TKxTFCellPic* Items(Integer I) const { return static_cast<TKxTFCellPic*>(GetItem(I)); }
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override;
  TKxTFGlanceCell* Cell() const { return FCell; }

 private:
  TKxTFGlanceCell* FCell;
};

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------

class TKxTFGlanceCell : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxTFGlanceCell, TCollectionItem)
 public:
  explicit TKxTFGlanceCell(TCollection* Collection);
  ~TKxTFGlanceCell() override;

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TDateTime GetCellDate() const { return FCellDate; }
  // The published writer: refused on a view that lays out its own dates.
  void SetCellDate(TDateTime Value);
  void InternalSetCellDate(TDateTime Value);
  Integer GetColIndex() const { return FColIndex; }
  Integer GetRowIndex() const { return FRowIndex; }
  void SetColIndex(Integer Value) { FColIndex = Value; }
  void SetRowIndex(Integer Value) { FRowIndex = Value; }
  TKxTFCellPics* GetCellPics() const { return FCellPics.get(); }
  void SetCellPics(TKxTFCellPics* Value);
  bool GetCanSelect() const { return FCanSelect; }
  void SetCanSelect(bool Value) { FCanSelect = Value; }
  const String& TitleText() const { return FTitleText; }
  void SetTitleText(const String& Value) { FTitleText = Value; }

  // Splitting: a split cell shows two dates, its own (the parent half) and
  // its sub-cell's. Combine on either half joins them and frees the sub-cell.
  void Split();
  void Combine();
  TKxTFSplitOrientation GetSplitOrientation() const { return FSplitOrientation; }
  void SetSplitOrientation(TKxTFSplitOrientation Value);
  bool IsSplit() const { return FLink != nullptr; }
  bool IsSubCell() const { return FSubCell; }
  bool IsParent() const { return !FSubCell; }
  TKxTFGlanceCell* GetParentCell() { return FSubCell ? FLink : this; }
  TKxTFGlanceCell* GetSubCell() { return FSubCell ? this : FLink; }

  // The schedules of the cell's date, one per name of the glance's SchedNames.
  Integer ScheduleCount() const { return FSchedules.Count(); }
  TKxTFSched* GetSchedule(Integer Index) const {
    return static_cast<TKxTFSched*>(FSchedules.GetObject(Index));
  }
  Integer IndexOfSchedule(const String& SchedName, TDateTime SchedDate) const;
  Integer IndexOfSchedObj(TKxTFSched* Sched) const;
  bool IsSchedUsed(TKxTFSched* Sched) const { return IndexOfSchedObj(Sched) >= 0; }
  void CheckConnections();

  String GetDisplayName() const override;
  void Assign(TPersistent* Source) override;
  virtual void Change();
  TKxTFGlanceCells* Cells() const { return FCells; }
  TKxTFCustomGlance* Glance() const;

 private:
  friend class TKxTFGlanceCells;
  friend class TKxTFCustomGlance;
  // Lets go of every schedule the cell holds.
  void ReleaseAll();
  // After a split or combine outside a configuration.
  void Reshaped();
  TStringList FSchedules;
  String FTitleText;
  TKxTFGlanceCell* FLink = nullptr;
  TKxTFSplitOrientation FSplitOrientation = soHorizontal;
  bool FSubCell = false;
  bool FDestroying = false;
  TKxTFGlanceCells* FCells = nullptr;
  TColor FColor = clWhite;
  TDateTime FCellDate = 0;
  Integer FColIndex = 0;
  Integer FRowIndex = 0;
  std::unique_ptr<TKxTFCellPics> FCellPics;
  bool FCanSelect = true;
};

class TKxTFGlanceCells : public TCollection {
  VCL_DECLARE_CLASS(TKxTFGlanceCells, TCollection)
 public:
  explicit TKxTFGlanceCells(TKxTFCustomGlance* Glance);
  ~TKxTFGlanceCells() override;
  // The cells are the glance's own: Add makes none.
  TKxTFGlanceCell* Add();
  TKxTFGlanceCell* InternalAdd();
  TKxTFGlanceCell* GetCell(Integer Col, Integer Row) const;
  TKxTFGlanceCell* Items(Integer I) const { return static_cast<TKxTFGlanceCell*>(GetItem(I)); }
  void EnsureCellCount();
  void EnsureCells();
  virtual void ConfigCells();
  void ReconfigCells();
  void CheckConnections();
  bool IsSchedUsed(TKxTFSched* Sched) const;
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override;
  TKxTFCustomGlance* Glance() const { return FGlance; }
  bool Configuring() const { return FConfiguring; }
  bool CheckingAll() const { return FCheckingAll; }
  bool InternalAdding() const { return FInternalAdd; }
  bool Destroying() const { return FDestroying; }

 protected:
  // A cell made by anything but the collection itself (a form file, Add).
  virtual void AddError() {}

 private:
  friend class TKxTFGlanceCell;
  TKxTFCustomGlance* FGlance;
  bool FConfiguring = false;
  bool FCheckingAll = false;
  bool FInternalAdd = false;
  bool FDestroying = false;
};

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

class TKxTFFrameAttr : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFFrameAttr, TPersistent)
 public:
  explicit TKxTFFrameAttr(TControl* Control) : FControl(Control) {}
  TKxTFFrameStyle GetStyle() const { return FStyle; }
  void SetStyle(TKxTFFrameStyle Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value);
  void Assign(TPersistent* Source) override;
  virtual void Change();
  TControl* Control() const { return FControl; }
  TNotifyEvent OnChange;

 private:
  TControl* FControl;
  TKxTFFrameStyle FStyle = fsFlat;
  TColor FColor = clBlack;
  Integer FWidth = 1;
};

class TKxTFGlanceFrameAttr : public TKxTFFrameAttr {
  VCL_DECLARE_CLASS(TKxTFGlanceFrameAttr, TKxTFFrameAttr)
 public:
  explicit TKxTFGlanceFrameAttr(TKxTFCustomGlance* Glance);
  void Change() override;
};

class TKxTFTextAttr : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFTextAttr, TPersistent)
 public:
  TKxTFTextAttr();
  ~TKxTFTextAttr() override;
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  Integer GetRotation() const { return FRotation; }
  void SetRotation(Integer Value);
  TAlignment GetAlignH() const { return FAlignH; }
  void SetAlignH(TAlignment Value);
  TKxTFVAlignment GetAlignV() const { return FAlignV; }
  void SetAlignV(TKxTFVAlignment Value);
  void Assign(TPersistent* Source) override;
  virtual void Change();
  // The font style the owner starts the font with. A font made plain from
  // a bold start is written as such, so a form file brings it back plain.
  void SetStartFontStyle(const TFontStyles& Value) { FStartFontStyle = Value; }
  TNotifyEvent OnChange;

 protected:
  void DefineProperties(TFiler* Filer) override;

 private:
  std::unique_ptr<TFont> FFont;
  TFontStyles FStartFontStyle;
  Integer FRotation = 0;
  TAlignment FAlignH = taLeftJustify;
  TKxTFVAlignment FAlignV = vaCenter;
};

class TKxTFGlanceTitlePicAttr : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFGlanceTitlePicAttr, TPersistent)
 public:
  TAlignment GetAlignH() const { return FAlignH; }
  void SetAlignH(TAlignment Value);
  TKxTFVAlignment GetAlignV() const { return FAlignV; }
  void SetAlignV(TKxTFVAlignment Value);
  void Assign(TPersistent* Source) override;
  virtual void Change() { if (OnChange) OnChange(this); }
  TNotifyEvent OnChange;

 private:
  TAlignment FAlignH = taLeftJustify;
  TKxTFVAlignment FAlignV = vaCenter;
};

class TKxTFGlanceTitleAttr : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFGlanceTitleAttr, TPersistent)
 public:
  explicit TKxTFGlanceTitleAttr(TKxTFCustomGlance* Glance);
  ~TKxTFGlanceTitleAttr() override;
  TKxTFTitleAlign GetAlign() const { return FAlign; }
  void SetAlign(TKxTFTitleAlign Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  TKxTFGlanceFrameAttr* GetFrameAttr() const { return FFrameAttr.get(); }
  void SetFrameAttr(TKxTFGlanceFrameAttr* Value) { FFrameAttr->Assign(Value); }
  TKxTFTextAttr* GetDayTxtAttr() const { return FDayTxtAttr.get(); }
  void SetDayTxtAttr(TKxTFTextAttr* Value) { FDayTxtAttr->Assign(Value); }
  TKxTFGlanceTitlePicAttr* GetPicAttr() const { return FPicAttr.get(); }
  void SetPicAttr(TKxTFGlanceTitlePicAttr* Value) { FPicAttr->Assign(Value); }
  void Assign(TPersistent* Source) override;
  virtual void Change();

 private:
  void PartChange(TObject*) { Change(); }
  TKxTFCustomGlance* FGlance;
  TKxTFTitleAlign FAlign = alTop;
  TColor FColor = clBtnFace;
  Integer FHeight = 20;
  bool FVisible = true;
  std::unique_ptr<TKxTFGlanceFrameAttr> FFrameAttr;
  std::unique_ptr<TKxTFTextAttr> FDayTxtAttr;
  std::unique_ptr<TKxTFGlanceTitlePicAttr> FPicAttr;
};

class TKxTFGlanceCellAttr : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFGlanceCellAttr, TPersistent)
 public:
  explicit TKxTFGlanceCellAttr(TKxTFCustomGlance* Glance);
  ~TKxTFGlanceCellAttr() override;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TKxTFGlanceFrameAttr* GetFrameAttr() const { return FFrameAttr.get(); }
  void SetFrameAttr(TKxTFGlanceFrameAttr* Value) { FFrameAttr->Assign(Value); }
  TKxTFGlanceTitleAttr* GetTitleAttr() const { return FTitleAttr.get(); }
  void SetTitleAttr(TKxTFGlanceTitleAttr* Value) { FTitleAttr->Assign(Value); }
  bool GetDrawBottomLine() const { return FDrawBottomLine; }
  void SetDrawBottomLine(bool Value);
  void Assign(TPersistent* Source) override;
  virtual void Change();

 private:
  void PartChange(TObject*) { Change(); }
  TKxTFCustomGlance* FGlance;
  TColor FColor = clWhite;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TKxTFGlanceFrameAttr> FFrameAttr;
  std::unique_ptr<TKxTFGlanceTitleAttr> FTitleAttr;
  bool FDrawBottomLine = false;
};

// A strip across the whole control (the main title, a weekday strip).
class TKxTFGlanceTitle : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFGlanceTitle, TPersistent)
 public:
  explicit TKxTFGlanceTitle(TKxTFCustomGlance* Glance);
  ~TKxTFGlanceTitle() override;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TKxTFFrameAttr* GetFrameAttr() const { return FFrameAttr.get(); }
  void SetFrameAttr(TKxTFFrameAttr* Value) { FFrameAttr->Assign(Value); }
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  TKxTFTextAttr* GetTxtAttr() const { return FTxtAttr.get(); }
  void SetTxtAttr(TKxTFTextAttr* Value) { FTxtAttr->Assign(Value); }
  void Assign(TPersistent* Source) override;
  virtual void Change();
  TKxTFCustomGlance* Glance() const { return FGlance; }
  TNotifyEvent OnChange;

 private:
  void PartChange(TObject*) { Change(); }
  TKxTFCustomGlance* FGlance;
  TColor FColor = clBtnFace;
  std::unique_ptr<TKxTFFrameAttr> FFrameAttr;
  Integer FHeight = 40;
  bool FVisible = true;
  std::unique_ptr<TKxTFTextAttr> FTxtAttr;
};

class TKxTFGlanceMainTitle : public TKxTFGlanceTitle {
  VCL_DECLARE_CLASS(TKxTFGlanceMainTitle, TKxTFGlanceTitle)
 public:
  explicit TKxTFGlanceMainTitle(TKxTFCustomGlance* Glance);
  const String& GetTitle() const { return FTitle; }
  void SetTitle(const String& Value);
  void Assign(TPersistent* Source) override;

 private:
  String FTitle;
};

// The selected dates.
class TKxTFGlanceSelList : public TKxTFDateList {
 public:
  explicit TKxTFGlanceSelList(TKxTFCustomGlance* Glance) : FGlance(Glance) {}
  TKxTFCustomGlance* Glance() const { return FGlance; }

 private:
  TKxTFCustomGlance* FGlance;
};

// ---------------------------------------------------------------------------
// Viewers
// ---------------------------------------------------------------------------

enum TKxTFGlTxtVwEditorAlign { eaLine, eaCell };
VCL_DECLARE_ENUM(TKxTFGlTxtVwEditorAlign)

// What one cell's appointment lines are painted with.
struct TKxTFGlTxtVwDrawInfo {
  TKxTFGlanceCell* Cell = nullptr;
  TFont* Font = nullptr;
  TColor Color = clWhite;
  TRect Rect{0, 0, 0, 0};
};

using TKxTFLineDDClickEvent = TEvent<void(TObject* Sender, Integer LineNum)>;
using TKxDrawApptEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas,
                                     const TKxTFGlTxtVwDrawInfo& DrawInfo, TKxTFAppt* Appt,
                                     const TRect& Rect, bool& Handled)>;

// The base of the components that present the appointments of one glance
// cell. The glance sets the viewer's current cell (SetTo) while it paints
// and hit-tests each cell; MoveTo also places the viewer over a cell.
class TKxTFGlanceViewer : public TComponent {
  VCL_DECLARE_CLASS(TKxTFGlanceViewer, TComponent)
 public:
  explicit TKxTFGlanceViewer(TComponent* AOwner);
  ~TKxTFGlanceViewer() override;

  bool GetRepeatGrouped() const { return FRepeatGrouped; }
  void SetRepeatGrouped(bool Value);
  bool GetShowSchedNamesInHint() const { return FShowSchedNamesInHint; }
  void SetShowSchedNamesInHint(bool Value);
  bool GetShowStartEndTimeInHint() const { return FShowStartEndTimeInHint; }
  void SetShowStartEndTimeInHint(bool Value);
  bool GetInPlaceEdit() const { return FInPlaceEdit; }
  void SetInPlaceEditValue(bool Value) { SetInplaceEdit(Value); }

  virtual void SetInplaceEdit(bool Value) { FInPlaceEdit = Value; }
  virtual void SetVisible(bool Value) = 0;
  virtual void SetGlanceControl(TKxTFCustomGlance* Value);
  virtual void ParentReconfig() {}
  virtual void MouseAccel(Integer X, Integer Y) {}
  virtual void FinishEditAppt() {}
  virtual bool Editing() { return false; }
  virtual bool CanEdit() { return false; }
  virtual void Notify(TObject* Sender, TKxTFServNotifyCode Code);
  virtual void SetTo(TKxTFGlanceCell* Cell) { FCell = Cell; }
  virtual void MoveTo(TKxTFGlanceCell* Cell);
  virtual void Refresh() = 0;
  virtual void Realign() = 0;
  virtual void PaintTo(TCanvas* ACanvas, TKxTFGlanceCell* Cell) = 0;
  virtual TRect CalcBoundsRect(TKxTFGlanceCell* Cell);
  virtual TKxTFAppt* GetApptAt(Integer X, Integer Y) { return nullptr; }

  // The appointments of the current cell, in schedule order; with
  // RepeatGrouped an appointment of several schedules is listed once per
  // schedule, else once.
  Integer ApptCount();
  TKxTFAppt* GetAppt(Integer Index);
  TKxTFAppt* GetRepeatAppt(Integer Index);
  TKxTFAppt* GetDistinctAppt(Integer Index);
  void GetDistinctAppts(TStringList* List);
  Integer ScheduleCount() const;
  TKxTFSched* GetSchedule(Integer Index) const;
  TDateTime GetDate() const;
  void EnsureCol(Integer Col) const;
  void EnsureRow(Integer Row) const;
  // The glance's appointment hint, told to this viewer's OnApptHint.
  void DoGlanceControlApptHint(TObject* Sender, TKxTFAppt* Appt, bool& Handled);

  TKxTFCustomGlance* GlanceControl() const { return FGlanceControl; }
  TKxTFGlanceCell* Cell() const { return FCell; }
  TKxTFGlanceCell* PhysicalCell() const { return FPhysicalCell; }

  TKxApptHintEvent OnApptHint;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TKxTFCustomGlance* FGlanceControl = nullptr;
  TKxTFGlanceCell* FCell = nullptr;
  TKxTFGlanceCell* FPhysicalCell = nullptr;

 private:
  friend class TKxTFCustomGlance;
  friend class TKxTFGlanceCell;
  bool FRepeatGrouped = true;
  bool FShowSchedNamesInHint = true;
  bool FShowStartEndTimeInHint = true;
  bool FInPlaceEdit = true;
};

// ---------------------------------------------------------------------------
// The glance
// ---------------------------------------------------------------------------

class TKxTFCustomGlance : public TKxTFControl {
  VCL_DECLARE_CLASS(TKxTFCustomGlance, TKxTFControl)
 public:
  explicit TKxTFCustomGlance(TComponent* AOwner);
  ~TKxTFCustomGlance() override;

  // Published values.
  TKxTFGlanceCells* GetCells() const { return FCells.get(); }
  void SetCells(TKxTFGlanceCells* Value) { FCells->Assign(Value); }
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  Integer GetGapSize() const { return FGapSize; }
  void SetGapSize(Integer Value);
  TKxTFGlanceMainTitle* GetTitleAttr() const { return FTitleAttr.get(); }
  void SetTitleAttr(TKxTFGlanceMainTitle* Value);
  TKxTFGlanceCellAttr* GetCellAttr() const { return FCellAttr.get(); }
  void SetCellAttr(TKxTFGlanceCellAttr* Value);
  TKxTFGlanceCellAttr* GetSelCellAttr() const { return FSelCellAttr.get(); }
  void SetSelCellAttr(TKxTFGlanceCellAttr* Value);
  TCustomImageList* GetCellPics() const { return FCellPics; }
  void SetCellPics(TCustomImageList* Value);
  TKxTFGlanceViewer* GetViewer() const { return FViewer; }
  void SetViewer(TKxTFGlanceViewer* Value);
  TKxTFHintProps* GetHintProps() const { return FHintProps.get(); }
  void SetHintProps(TKxTFHintProps* Value) { FHintProps->Assign(Value); }
  TStrings* GetSchedNames() const { return FSchedNames.get(); }
  void SetSchedNames(TStrings* Value) { FSchedNames->Assign(Value); }
  void SetDateFormatValue(const String& Value) { SetDateFormat(Value); }
  void SetTimeFormatValue(const String& Value) { SetTimeFormat(Value); }
  Integer GetRowCount() const { return FRowCount; }
  void SetRowCount(Integer Value);
  Integer GetColCount() const { return FColCount; }
  virtual void SetColCount(Integer Value);
  void SetColCountValue(Integer Value) { SetColCount(Value); }
  TTFDayOfWeek GetStartOfWeek() const { return FStartOfWeek; }
  virtual void SetStartOfWeek(TTFDayOfWeek Value);
  void SetStartOfWeekValue(TTFDayOfWeek Value) { SetStartOfWeek(Value); }
  TDateTime GetStartDate() const { return FStartDate; }
  void SetStartDate(TDateTime Value);
  TDateTime GetOriginDate() const { return FOriginDate; }
  void SetOriginDate(TDateTime Value);
  bool AllowCustomDates() const { return FAllowCustomDates; }
  TKxTFGlanceSelOrder SelOrder() const { return FSelOrder; }
  void SetSelOrder(TKxTFGlanceSelOrder Value) { FSelOrder = Value; }
  TKxTFGlanceSelList* Sel() const { return FSel.get(); }
  TKxTFAppt* SelAppt() const { return FSelAppt; }
  TKxTFHint* HintWindow() const { return FHint; }
  TKxTFGlanceCell* SelAnchor() const { return FSelAnchor; }
  TKxTFGlanceCell* MouseCell() const { return FMouseCell; }

  // The viewer follows its cell when the glance is sized.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

  // Geometry (client pixels).
  virtual Integer GetDataTop();
  virtual Integer GetDataLeft() { return 0; }
  virtual Integer GetDataWidth() { return ClientWidth() - GetDataLeft(); }
  virtual Integer GetDataHeight() { return ClientHeight() - GetDataTop(); }
  TRect TitleRect();
  TRect WholeCellRect(Integer Col, Integer Row);
  void SplitRects(Integer Col, Integer Row, TRect& ParentRect, TRect& SubRect);
  TRect CellRect(TKxTFGlanceCell* Cell);
  TRect CalcCellTitleRect(TKxTFGlanceCell* Cell, bool Selected, bool Whole);
  TRect CalcCellBodyRect(TKxTFGlanceCell* Cell, bool Selected, bool Whole);
  TRect CellTitleRect(TKxTFGlanceCell* Cell);
  TRect CellBodyRect(TKxTFGlanceCell* Cell);
  TKxTFGlanceCoord PtToCell(Integer X, Integer Y);
  bool ValidCol(Integer Col) const { return Col >= 0 && Col < FColCount; }
  bool ValidRow(Integer Row) const { return Row >= 0 && Row < FRowCount; }
  bool ValidCell(Integer Col, Integer Row) const;
  void EnsureCol(Integer Col) const;
  void EnsureRow(Integer Row) const;
  void EnsureCell(TKxTFGlanceCell* Cell) const;

  // Dates and cells.
  virtual void ConfigCells();
  virtual void DoConfigCells();
  void ReconfigCells() { FCells->ReconfigCells(); }
  void SetCellDate(TKxTFGlanceCell* Cell, TDateTime Value) { Cell->InternalSetCellDate(Value); }
  void SplitCell(TKxTFGlanceCell* Cell) { Cell->Split(); }
  void CombineCell(TKxTFGlanceCell* Cell) { Cell->Combine(); }
  virtual String GetCellTitleText(TKxTFGlanceCell* Cell);
  void UpdateCellTitleText(TKxTFGlanceCell* Cell);
  void UpdateCellTitles();
  virtual TKxTFGlanceCellAttr* GetCellAttr(TKxTFGlanceCell* Cell);
  // The cell (or sub-cell) that shows Date, or nil.
  TKxTFGlanceCell* CellOfDate(TDateTime Date) const;
  // The first cell (or sub-cell) with a schedule that lists Appt, or nil.
  TKxTFGlanceCell* CellOfAppt(TKxTFAppt* Appt) const;

  // Schedules.
  // Cells of the new manager's schedules replace the old manager's.
  void SetScheduleManager(TKxTFScheduleManager* Value);
  void RelSchedNotification(TKxTFSched* Schedule) override;
  void ReleaseSchedule(const String& SchedName, TDateTime SchedDate) override;
  void SafeReleaseSchedule(TKxTFSched* Sched);
  void SchedNamesChange(TObject* Sender);
  void Notify(TObject* Sender, TKxTFServNotifyCode Code) override;
  void GlanceTitleChange(TObject* Sender);
  void ImageListChange(TObject* Sender);
  // Realigns the attached viewer, if any.
  void RealignViewer();

  // Selection.
  virtual void SelectCell(TKxTFGlanceCell* Cell, bool Clear);
  virtual void DeselectCell(TKxTFGlanceCell* Cell);
  virtual void InternalSelectCell(TKxTFGlanceCell* Cell);
  virtual void InternalDeselectCell(TKxTFGlanceCell* Cell);
  bool CellIsSelected(TKxTFGlanceCell* Cell) const;
  bool DateIsSelected(TDateTime Date) const;
  // Updates nest; the selection-changed event fires once at the outermost
  // end, and only when the selection changed.
  void BeginSelUpdate();
  void EndSelUpdate();
  virtual void SelChange(TObject* Sender);
  void UpdateSelection();
  void SetSelAppt(TKxTFAppt* Appt);

  // Drawing.
  virtual void DrawTitle(TCanvas* ACanvas);
  virtual void DoDrawTitle(TCanvas* ACanvas, const TRect& ARect);
  void DrawCells(TCanvas* ACanvas);
  void DrawCell(TCanvas* ACanvas, TKxTFGlanceCell* Cell);
  void DrawCellTitle(TCanvas* ACanvas, const TRect& ARect, TKxTFGlanceCell* Cell,
                     TKxTFGlanceCellAttr* Attr);
  void DrawCellFrame(TCanvas* ACanvas, const TRect& ARect, TKxTFGlanceCell* Cell,
                     TKxTFGlanceCellAttr* Attr);
  void DrawCellTitleFrame(TCanvas* ACanvas, const TRect& ARect, TKxTFGlanceCellAttr* Attr);
  virtual void DoDrawCell(TCanvas* ACanvas, const TRect& CellRect, const TRect& TitleRect,
                          const TRect& BodyRect, TKxTFGlanceCellAttr* Attr, TKxTFGlanceCell* Cell);
  static void Draw3DFrame(TCanvas* ACanvas, const TRect& ARect, TColor TLColor, TColor BRColor);
  // The frame of a strip across the control (main title, weekday strip).
  void DrawStripFrame(TCanvas* ACanvas, const TRect& R, TKxTFFrameAttr* Frame);
  // The strip of weekday names from Top to Bottom, one name per column,
  // starting at StartOfWeek. NameOf gives the name of a column's weekday and
  // may move the weekday on (for a column showing two); the weekday moves
  // on one more after each column.
  void DrawDWStrip(TCanvas* ACanvas, TKxTFGlanceTitle* Attr, Integer Top, Integer Bottom,
                   const std::function<String(TTFDayOfWeek&)>& NameOf,
                   const TKxTFDrawDWTitleEvent& Event);
  bool PicsToDraw(TKxTFGlanceCell* Cell) const;
  void GetPicsWidthHeight(TKxTFGlanceCell* Cell, Integer PicBuffer, bool Horizontal,
                          Integer& PicsWidth, Integer& PicsHeight) const;
  bool ValidPicIndex(Integer PicIndex) const;

  // Hints and drops.
  virtual void CheckApptHint(const TKxTFGlanceCoord& Coord);
  void CheckViewerApptHint(Integer X, Integer Y);
  void DropAppt(TKxTFDragInfo* DragInfo, Integer X, Integer Y);
  // The selected appointment and a drag of it let go of a destroyed one.
  void DestroyApptNotification(TKxTFAppt* Appt) override;

  bool Loading() const { return ComponentState().Contains(csLoading); }
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  bool Creating() const { return FCreating; }

  TNotifyEvent OnConfigCells;
  TKxTFGlanceDrawTitleEvent OnDrawTitle;
  TKxTFGlanceDrawCellEvent OnDrawCell;
  TNotifyEvent OnSelChanged;
  TKxTFGlanceDropApptEvent OnDropAppt;
  TKxTFUpdateCellTitleTextEvent OnUpdateCellTitleText;
  TKxApptHintEvent OnApptHint;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, Integer X, Integer Y) override;
  void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, Integer X, Integer Y) override;

  bool FAllowCustomDates = false;
  TKxTFGlanceSelOrder FSelOrder = soRowMajor;

 private:
  friend class TKxTFGlanceCells;
  friend class TKxTFGlanceCell;
  // Picture room of a cell title, after the text has been drawn.
  void DrawTitlePics(TCanvas* ACanvas, const TRect& Room, TKxTFGlanceCell* Cell,
                     TKxTFGlanceCellAttr* Attr, bool Horizontal);
  // The schedule of Cell that lists Appt, or nil.
  static TKxTFSched* ScheduleHolding(TKxTFGlanceCell* Cell, TKxTFAppt* Appt);
  void SelectAt(Integer Col, Integer Row);
  // A click that leaves one date selected places the viewer on the cell at
  // the point and passes the click on.
  void PlaceViewer(Integer X, Integer Y);
  void SelectHalves(TKxTFGlanceCell* Cell);

  Integer FGapSize = 0;
  TBorderStyle FBorderStyle = bsSingle;
  TTFDayOfWeek FStartOfWeek = dowSunday;
  Integer FRowCount = 6;
  Integer FColCount = 7;
  std::unique_ptr<TKxTFGlanceCells> FCells;
  TDateTime FStartDate = 0;
  TDateTime FOriginDate = 0;
  TCustomImageList* FCellPics = nullptr;
  std::unique_ptr<TKxTFGlanceMainTitle> FTitleAttr;
  std::unique_ptr<TKxTFGlanceCellAttr> FCellAttr;
  std::unique_ptr<TKxTFGlanceCellAttr> FSelCellAttr;
  std::unique_ptr<TKxTFGlanceSelList> FSel;
  Integer FSelUpdating = 0;
  bool FSelDirty = false;
  TKxTFGlanceViewer* FViewer = nullptr;
  std::unique_ptr<TKxTFHintProps> FHintProps;
  std::unique_ptr<TStringList> FSchedNames;
  TKxTFAppt* FSelAppt = nullptr;
  bool FCreating = false;
  std::unique_ptr<TBitmap> FPaintBuffer;
  TKxTFGlanceCell* FSelAnchor = nullptr;
  TKxTFGlanceCell* FMouseCell = nullptr;
  std::unique_ptr<TChangeLink> FImageLink;
  TKxTFHint* FHint = nullptr;
  // The cell pressed while a press on an appointment starts its drag.
  TKxTFGlanceCell* FPressCell = nullptr;
  // A press on an appointment whose pending drag has not ended yet, and
  // where it was.
  bool FPressDragPending = false;
  TPoint FPressPoint{0, 0};
};

// A free grid: the application decides every cell's date and split in
// OnConfigCells, and may change them at any time.
class TKxTFGlance : public TKxTFCustomGlance {
  VCL_DECLARE_CLASS(TKxTFGlance, TKxTFCustomGlance)
 public:
  explicit TKxTFGlance(TComponent* AOwner);
};

}  // namespace kx
