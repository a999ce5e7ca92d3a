/*
 * Lays out and drives a day grid whose rows are slices of time and whose columns each show a
 * schedule for a date. Registration blocks publish the properties; the methods then derive pixel
 * geometry on demand from grid times, granularity, FTopRow and FLeftCol. Setters typically correct
 * or refuse a value, store it and, outside loading, bring maps, scroll bars and painting up to
 * date; Loaded catches up after streaming. Columns connect to schedules, and appointment pointers
 * are dropped when a manager lets go. Where handlers may free the view, a TKxTFWatch is tested
 * before members are touched again.
 */
#include "KxTFDays.h"

#include <cmath>

#include "DateUtils.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TKxTFDaysGrouping, grNone, grDate, grResource, grCustom)
VCL_ENUM(TKxTFColTitleStyle, ctsSingleClip, ctsSingleEllipsis, ctsMultiClip, ctsMultiEllipsis,
         ctsHide, ctsRotated)
VCL_ENUM(TKxTFRowHdrType, rhGrid, rhFancy)
VCL_ENUM(TKxTFDaysOption, agoSizeCols, agoSizeRows, agoSizeColHdr, agoSizeRowHdr, agoMoveCols,
         agoSizeAppt, agoMoveAppt, agoSnapMove, agoSnapSize, agoEditing, agoShowPics, agoShowText,
         agoShowApptHints, agoShowColHdrHints, agoShowSelHint, agoEnforceMaxColWidth,
         agoQuickEntry, agoFormattedDesc)
VCL_ENUM(TKxTFDaysTemplates, agtNone, agtLinear, agtComparative)
VCL_ENUM(TKxTFVisibleScrollBar, vsbHorz, vsbVert)
VCL_ENUM(TKxTFTimeStampStyle, tssNone, tssFullI, tssHalfI, tssBlock)
VCL_ENUM(TKxTFSelCellStyle, scsSolid, scsFrame, scsCombo)

namespace {
// Serves both as the constructor's starting value and as the declared default of Options, so the
// two agree. The streaming system leaves a property at its default out of the form file, so
// changing this set also changes what existing forms read back.
const TKxTFDaysOptions DefaultOptions{agoSizeCols,  agoSizeRows,  agoSizeColHdr,    agoSizeRowHdr,
                                      agoSizeAppt,  agoMoveAppt,  agoEditing,       agoShowPics,
                                      agoShowText,  agoShowApptHints, agoShowSelHint, agoQuickEntry};
// Declared default of Weekend. The field has to start with the same two days, because a value
// equal to the default is not written to the form file.
const TTFDaysOfWeek DefaultWeekend{dowSunday, dowSaturday};
constexpr TColor clDaysSilver = clSilver;
}  // namespace

// The attribute and collection classes pass no factory, as the view builds the ones it needs
// around its own pointer; the component, collection item and string list classes below pass
// DefaultFactory.
VCL_CLASS_EX(TKxTFDaysFontAttr, TPersistent, nullptr, (void)0)

VCL_CLASS_EX(TKxTFDaysHdrAttr, TKxTFDaysFontAttr, nullptr, {
  using H = TKxTFDaysHdrAttr;
  Published<H>(Rec)
      .Prop("Color", &H::GetColor, &H::SetColor).Type(TypeInfoColor()).Default(clBtnFace)
      .Prop("Font", &H::GetFont, &H::SetFont)
      // Instances start off differently (a selected header's font is set),
      // so each is stored where it differs from its own start.
      .Prop("ParentFont", &H::GetParentFont, &H::SetParentFont).NoDefault()
      .Stored(&H::ParentFontStored)
      .Prop("Frame3D", &H::GetFrame3D, &H::SetFrame3D).Default(1)
      .Prop("FrameColor", &H::GetFrameColor, &H::SetFrameColor).Type(TypeInfoColor()).NoDefault()
      .Prop("TitleRotation", &H::GetTitleRotation, &H::SetTitleRotation).Default(0);
})

VCL_CLASS_EX(TKxTFDaysApptAttr, TKxTFDaysFontAttr, nullptr, {
  using A = TKxTFDaysApptAttr;
  Published<A>(Rec)
      .Prop("Color", &A::GetColor, &A::SetColor).Type(TypeInfoColor()).NoDefault()
      .Prop("Font", &A::GetFont, &A::SetFont)
      .Prop("ParentFont", &A::GetParentFont, &A::SetParentFont).NoDefault()
      .Stored(&A::ParentFontStored)
      .Prop("FrameColor", &A::GetFrameColor, &A::SetFrameColor).Type(TypeInfoColor()).Default(0)
      .Prop("FrameWidth", &A::GetFrameWidth, &A::SetFrameWidth).Default(1);
})

VCL_CLASS_EX(TKxTFDaysFancyRowHdrAttr, TPersistent, nullptr, {
  using F = TKxTFDaysFancyRowHdrAttr;
  Published<F>(Rec)
      .Prop("Color", &F::GetColor, &F::SetColor).Type(TypeInfoColor()).Default(clBtnFace)
      .Prop("Hr2400", &F::GetHr2400, &F::SetHr2400).Default(0)
      .Prop("MinorFont", &F::GetMinorFont, &F::SetMinorFont)
      .Prop("MajorFont", &F::GetMajorFont, &F::SetMajorFont)
      .Prop("TickColor", &F::GetTickColor, &F::SetTickColor).Type(TypeInfoColor()).NoDefault()
      .Stored(&F::TickColorStored)
      .Prop("OnlyShow00Minutes", &F::GetOnlyShow00Minutes, &F::SetOnlyShow00Minutes).Default(1);
})

VCL_CLASS_EX(TKxTFDaysAttrBase, TPersistent, nullptr, (void)0)

VCL_CLASS_EX(TKxTFDaysApptBar, TKxTFDaysAttrBase, nullptr, {
  using B = TKxTFDaysApptBar;
  Published<B>(Rec)
      .Prop("Color", &B::GetColor, &B::SetColor).Type(TypeInfoColor()).Default(clBlue)
      .Prop("Width", &B::GetWidth, &B::SetWidth).Default(5)
      .Prop("Visible", &B::GetVisible, &B::SetVisible).Default(1)
      .Prop("TimeStampStyle", &B::GetTimeStampStyle, &B::SetTimeStampStyle).Default(tssBlock)
      .Prop("TimeStampColor", &B::GetTimeStampColor, &B::SetTimeStampColor)
      .Type(TypeInfoColor()).Default(clBlue);
})

VCL_CLASS_EX(TKxTFSelCellAttr, TKxTFDaysAttrBase, nullptr, {
  using S = TKxTFSelCellAttr;
  Published<S>(Rec)
      .Prop("Color", &S::GetColor, &S::SetColor).Type(TypeInfoColor()).Default(clNavy)
      .Prop("FrameWidth", &S::GetFrameWidth, &S::SetFrameWidth).Default(2)
      .Prop("Style", &S::GetStyle, &S::SetStyle).Default(scsSolid);
})

VCL_CLASS_EX(TKxTFDaysGrabHandles, TKxTFDaysAttrBase, nullptr, {
  using G = TKxTFDaysGrabHandles;
  Published<G>(Rec)
      .Prop("Color", &G::GetColor, &G::SetColor).Type(TypeInfoColor()).Default(clBlue)
      .Prop("Height", &G::GetHeight, &G::SetHeight).Default(6);
})

VCL_CLASS_EX(TKxTFDaysPrimeTime, TKxTFDaysAttrBase, nullptr, {
  using P = TKxTFDaysPrimeTime;
  Published<P>(Rec)
      .Prop("StartTime", &P::GetStartTime, &P::SetStartTime).Type(TypeInfoTime()).NoDefault()
      .Prop("EndTime", &P::GetEndTime, &P::SetEndTime).Type(TypeInfoTime()).NoDefault()
      .Prop("Color", &P::GetColor, &P::SetColor).Type(TypeInfoColor()).NoDefault();
})

VCL_CLASS_EX(TKxTFDaysThresholds, TKxTFDaysAttrBase, nullptr, {
  using T = TKxTFDaysThresholds;
  Published<T>(Rec)
      .Prop("DetailHeight", &T::GetDetailHeight, &T::SetDetailHeight).Default(10)
      .Prop("DetailWidth", &T::GetDetailWidth, &T::SetDetailWidth).Default(10)
      .Prop("EditHeight", &T::GetEditHeight, &T::SetEditHeight).Default(1)
      .Prop("EditWidth", &T::GetEditWidth, &T::SetEditWidth).Default(10)
      .Prop("TextHeight", &T::GetTextHeight, &T::SetTextHeight).Default(1)
      .Prop("TextWidth", &T::GetTextWidth, &T::SetTextWidth).Default(10)
      .Prop("DropTextFirst", &T::GetDropTextFirst, &T::SetDropTextFirst).Default(1)
      .Prop("PicsAllOrNone", &T::GetPicsAllOrNone, &T::SetPicsAllOrNone).Default(0)
      .Prop("WholePicsOnly", &T::GetWholePicsOnly, &T::SetWholePicsOnly).Default(1);
})

VCL_CLASS_EX(TKxTFDaysScrollBar, TScrollBar, &DefaultFactory<TKxTFDaysScrollBar>, {
  using S = TKxTFDaysScrollBar;
  Published<S>(Rec)
      .Prop("LargeChange", &S::GetLargeChangeValue, &S::SetLargeChangeValue).Default(1);
  Published<S>(Rec).RedeclareDefaults({{"Ctl3D", 0}, {"ParentCtl3D", 0}});
})

VCL_CLASS_EX(TKxTFInPlaceApptEditor, TMemo, &DefaultFactory<TKxTFInPlaceApptEditor>, {
  Published<TKxTFInPlaceApptEditor>(Rec).RedeclareDefaults(
      {{"Ctl3D", 0}, {"ParentCtl3D", 0}, {"BorderStyle", bsNone}});
})
VCL_CLASS_EX(TKxTFCompNamesList, TStringList, &DefaultFactory<TKxTFCompNamesList>, (void)0)

VCL_CLASS_EX(TKxTFDaysTimeBlock, TCollectionItem, &DefaultFactory<TKxTFDaysTimeBlock>, {
  using B = TKxTFDaysTimeBlock;
  Published<B>(Rec)
      .Prop("Length", &B::GetLength, &B::SetLength).Default(1)
      .Prop("Title", &B::GetTitle, &B::SetTitle)
      .Prop("Name", &B::GetName, &B::SetName)
      .Prop("AllowAppts", &B::GetAllowAppts, &B::SetAllowAppts).Default(1);
})
VCL_CLASS_EX(TKxTFDaysTimeBlocks, TCollection, nullptr, (void)0)

VCL_CLASS_EX(TKxTFDaysBlockProps, TPersistent, nullptr, {
  using P = TKxTFDaysBlockProps;
  Published<P>(Rec)
      .Prop("BlockGran", &P::GetBlockGran, &P::SetBlockGran).Default(60)
      .Prop("DayStart", &P::GetDayStart, &P::SetDayStart).Type(TypeInfoTime()).NoDefault()
      .Prop("BlockHdrAttr", &P::GetBlockHdrAttr, &P::SetBlockHdrAttr)
      .Prop("SelBlockHdrAttr", &P::GetSelBlockHdrAttr, &P::SetSelBlockHdrAttr)
      .Prop("BlockHdrWidth", &P::GetBlockHdrWidth, &P::SetBlockHdrWidth).Default(50)
      .Prop("OffTimeColor", &P::GetOffTimeColor, &P::SetOffTimeColor)
      .Type(TypeInfoColor()).Default(clGray)
      .Prop("DataDivColor", &P::GetDataDivColor, &P::SetDataDivColor)
      .Type(TypeInfoColor()).Default(0)
      .Prop("SnapMove", &P::GetSnapMove, &P::SetSnapMove).Default(1)
      .Prop("DrawOffTime", &P::GetDrawOffTime, &P::SetDrawOffTime).Default(1);
})

VCL_CLASS_EX(TKxTFDaysCol, TCollectionItem, &DefaultFactory<TKxTFDaysCol>, {
  using C = TKxTFDaysCol;
  Published<C>(Rec)
      .Prop("SchedDate", &C::GetSchedDate, &C::SetSchedDate).Type(TypeInfoDate())
      .Prop("SchedName", &C::GetSchedName, &C::SetSchedName)
      .Prop("GroupTitle", &C::GetGroupTitle, &C::SetGroupTitle)
      .Prop("Title", &C::GetTitle, &C::SetTitle)
      .Prop("Width", &C::GetWidth, &C::SetWidth).NoDefault();
})
VCL_CLASS_EX(TKxTFDaysCols, TCollection, nullptr, (void)0)

VCL_CLASS_EX(TKxTFDaysTemplate, TPersistent, nullptr, {
  using T = TKxTFDaysTemplate;
  Published<T>(Rec)
      .Prop("CompDate", &T::GetCompDate, &T::SetCompDate).Type(TypeInfoDate()).NoDefault()
      .Prop("CompNames", &T::GetCompNames, &T::SetCompNames)
      .Prop("LinearDayCount", &T::GetLinearDayCount, &T::SetLinearDayCount).Default(1)
      .Prop("LinearEndDate", &T::GetLinearEndDate, &T::SetLinearEndDate)
      .Type(TypeInfoDate()).NoDefault()
      .Prop("LinearName", &T::GetLinearName, &T::SetLinearName)
      .Prop("LinearStartDate", &T::GetLinearStartDate, &T::SetLinearStartDate)
      .Type(TypeInfoDate()).NoDefault()
      .Prop("ShortTitles", &T::GetShortTitles, &T::SetShortTitles).Default(1)
      .Prop("IgnoreNav", &T::GetIgnoreNav, &T::SetIgnoreNav).Default(0)
      // Last, so that a template rebuilds the columns once everything else is in.
      .Prop("ActiveTemplate", &T::GetActiveTemplate, &T::SetActiveTemplate).Default(agtNone);
})

VCL_CLASS_EX(TKxTFDays, TKxTFControl, &DefaultFactory<TKxTFDays>, {
  using D = TKxTFDays;
  Published<D>(Rec)
      .Prop("ScheduleManager", &D::GetScheduleManager, &D::SetScheduleManager)
      .Prop("DateFormat", &D::GetDateFormat, &D::SetDateFormatValue)
      .Prop("TimeFormat", &D::GetTimeFormat, &D::SetTimeFormatValue)
      .Prop("GridStartTime", &D::GetGridStartTime, &D::SetGridStartTime).Type(TypeInfoTime())
      .Default(0)
      .Prop("GridEndTime", &D::GetGridEndTime, &D::SetGridEndTime).Type(TypeInfoTime())
      .Default(0)
      .Prop("Granularity", &D::GetGranularity, &D::SetGranularity).Default(30)
      .Prop("MinRowHeight", &D::GetMinRowHeight, &D::SetMinRowHeight).Default(12)
      .Prop("RowHeight", &D::GetRowHeight, &D::SetRowHeight).Default(19)
      .Prop("ColHdrHeight", &D::GetColHdrHeight, &D::SetColHdrHeight).Default(30)
      .Prop("GroupHdrHeight", &D::GetGroupHdrHeight, &D::SetGroupHdrHeight).Default(25)
      .Prop("RowHdrWidth", &D::GetRowHdrWidth, &D::SetRowHdrWidth).Default(50)
      .Prop("DefColWidth", &D::GetDefColWidth, &D::SetDefColWidth).Default(100)
      .Prop("MinColWidth", &D::GetMinColWidth, &D::SetMinColWidth).Default(5)
      .Prop("AutoSizeCols", &D::GetAutoSizeCols, &D::SetAutoSizeCols).Default(1)
      .Prop("Grouping", &D::GetGrouping, &D::SetGrouping).NoDefault()
      .Prop("Cols", &D::GetCols, &D::SetCols)
      .Prop("Template", &D::GetTemplate, &D::SetTemplate)
      .Prop("TopRow", &D::GetTopRow, &D::SetTopRow).Default(0)
      .Prop("LeftCol", &D::GetLeftCol, &D::SetLeftCol).Default(-1)
      .Prop("Options", &D::GetOptions, &D::SetOptions).Default(DefaultOptions)
      .Prop("ColTitleStyle", &D::GetColTitleStyle, &D::SetColTitleStyle).Default(ctsSingleEllipsis)
      .Prop("RowHdrType", &D::GetRowHdrType, &D::SetRowHdrType).Default(rhFancy)
      .Prop("ApptBuffer", &D::GetApptBuffer, &D::SetApptBuffer).Default(5)
      .Prop("GridLineColor", &D::GetGridLineColor, &D::SetGridLineColor)
      .Type(TypeInfoColor()).Default(clGray)
      .Prop("Weekend", &D::GetWeekend, &D::SetWeekend).Default(DefaultWeekend)
      .Prop("WeekendColor", &D::GetWeekendColor, &D::SetWeekendColor)
      .Type(TypeInfoColor()).Default(clSilver)
      .Prop("DitheredBackground", &D::GetDitheredBackground, &D::SetDitheredBackground).Default(1)
      .Prop("ShowFocus", &D::GetShowFocus, &D::SetShowFocus).Default(1)
      .Prop("BorderStyle", &D::GetBorderStyle, &D::SetBorderStyle).Default(bsSingle)
      .Prop("HdrAttr", &D::GetHdrAttr, &D::SetHdrAttr)
      .Prop("SelHdrAttr", &D::GetSelHdrAttr, &D::SetSelHdrAttr)
      .Prop("GroupHdrAttr", &D::GetGroupHdrAttr, &D::SetGroupHdrAttr)
      .Prop("SelGroupHdrAttr", &D::GetSelGroupHdrAttr, &D::SetSelGroupHdrAttr)
      .Prop("FancyRowHdrAttr", &D::GetFancyRowHdrAttr, &D::SetFancyRowHdrAttr)
      .Prop("SelFancyRowHdrAttr", &D::GetSelFancyRowHdrAttr, &D::SetSelFancyRowHdrAttr)
      .Prop("ApptAttr", &D::GetApptAttr, &D::SetApptAttr)
      .Prop("SelApptAttr", &D::GetSelApptAttr, &D::SetSelApptAttr)
      .Prop("SelCellAttr", &D::GetSelCellAttr, &D::SetSelCellAttr)
      .Prop("ApptBar", &D::GetApptBar, &D::SetApptBar)
      .Prop("GrabHandles", &D::GetGrabHandles, &D::SetGrabHandles)
      .Prop("TimeBlocks", &D::GetTimeBlocks, &D::SetTimeBlocks)
      .Prop("TimeBlockProps", &D::GetTimeBlockProps, &D::SetTimeBlockProps)
      .Prop("HintProps", &D::GetHintProps, &D::SetHintProps)
      .Prop("PrimeTime", &D::GetPrimeTime, nullptr)
      .Prop("Thresholds", &D::GetThresholds, nullptr)
      .Prop("OnGranularityChanging", &D::OnGranularityChanging)
      .Prop("OnGranularityChanged", &D::OnGranularityChanged)
      .Prop("OnDateChanging", &D::OnDateChanging)
      .Prop("OnDateChanged", &D::OnDateChanged)
      .Prop("OnUpdateColTitles", &D::OnUpdateColTitles)
      .Prop("OnFocusedRowChanged", &D::OnFocusedRowChanged)
      .Prop("OnFocusedColChanged", &D::OnFocusedColChanged)
      .Prop("OnGetApptDrawInfo", &D::OnGetApptDrawInfo)
      .Prop("OnDrawCorner", &D::OnDrawCorner)
      .Prop("OnDrawColHdr", &D::OnDrawColHdr)
      .Prop("OnDrawGroupHdr", &D::OnDrawGroupHdr)
      .Prop("OnDrawRowHdr", &D::OnDrawRowHdr)
      .Prop("OnDrawMajorRowHdr", &D::OnDrawMajorRowHdr)
      .Prop("OnDrawMinorRowHdr", &D::OnDrawMinorRowHdr)
      .Prop("OnDrawDataCell", &D::OnDrawDataCell)
      .Prop("OnDrawAppt", &D::OnDrawAppt)
      .Prop("OnDrawApptBar", &D::OnDrawApptBar)
      .Prop("OnDrawGrabHandle", &D::OnDrawGrabHandle)
      .Prop("OnShadeCell", &D::OnShadeCell)
      .Prop("OnSelectingAppt", &D::OnSelectingAppt)
      .Prop("OnSelectAppt", &D::OnSelectAppt)
      .Prop("OnSelectedAppt", &D::OnSelectedAppt)
      .Prop("OnInsertAppt", &D::OnInsertAppt)
      .Prop("OnInsertSchedule", &D::OnInsertSchedule)
      .Prop("OnDeleteAppt", &D::OnDeleteAppt)
      .Prop("OnDeleteSchedule", &D::OnDeleteSchedule)
      .Prop("OnCreateQuickEntry", &D::OnCreateQuickEntry)
      .Prop("OnQuickEntry", &D::OnQuickEntry)
      .Prop("OnBeginEdit", &D::OnBeginEdit)
      .Prop("OnSizeAppt", &D::OnSizeAppt)
      .Prop("OnDropAppt", &D::OnDropAppt)
      .Prop("OnFailEditor", &D::OnFailEditor)
      .Prop("OnShowHint", &D::GetOnShowHint, &D::SetOnShowHint)
      .Prop("OnSizeCol", &D::OnSizeCol)
      .Prop("OnSizeRow", &D::OnSizeRow)
      .Prop("OnSizeColHdr", &D::OnSizeColHdr)
      .Prop("OnSizeRowHdr", &D::OnSizeRowHdr)
      .Prop("OnMoveCol", &D::OnMoveCol);
  Published<D>(Rec)
      .Redeclare("Color").Default(clDaysSilver)
      .Redeclare("ParentColor").Default(0);
})

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------
TKxTFDays::TKxTFDays(TComponent* AOwner) : TKxTFControl(AOwner), FOptions(DefaultOptions) {
  // Mouse capture keeps move and release messages coming to the view when a drag leaves its
  // bounds.
  ControlStyle.Include(csCaptureMouse);
  ControlStyle.Include(csClickEvents);
  // Opaque declares that painting covers the whole client area. It belongs with WndProc, which
  // answers WM_ERASEBKGND without erasing anything.
  ControlStyle.Include(csOpaque);
  ControlStyle.Include(csDoubleClicks);
  SetBounds(GetLeft(), GetTop(), 400, 300);
  // This pair matches the redeclared defaults of ParentColor and Color, so an untouched view
  // writes neither to the form file.
  SetParentColor(false);
  SetColor(clSilver);
  // SetWeekendColor returns early when the colour is unchanged, so the picture for the starting
  // colour has to be filled here.
  PaintWeekendPic();
  // Both bars start hidden; SetTFVisibleScrollBars shows them once CheckSBVis finds them needed.
  // The view is their owner and frees them as components, which is why plain pointers are kept.
  auto MakeBar = [this](TScrollBarKind Kind) {
    auto* B = new TKxTFDaysScrollBar(this);
    B->SetVisible(false);
    B->SetKind(Kind);
    B->SetTabStop(false);
    // No anchors, because AlignScrollBars computes the bounds of both bars itself and parent
    // alignment would work against it.
    B->SetAnchors(TAnchors{});
    B->SetParent(this);
    B->OnScroll = TScrollEvent::Bind<&TKxTFDays::ScrollBarScroll>(this);
    return B;
  };
  FVScrollBar = MakeBar(sbVertical);
  FHScrollBar = MakeBar(sbHorizontal);
  // The attribute objects are not owned components, so unique_ptr members hold them; each gets the
  // view's pointer to reach back to it.
  FHdrAttr = std::make_unique<TKxTFDaysHdrAttr>(this);
  FSelHdrAttr = std::make_unique<TKxTFDaysHdrAttr>(this);
  FGroupHdrAttr = std::make_unique<TKxTFDaysHdrAttr>(this);
  FSelGroupHdrAttr = std::make_unique<TKxTFDaysHdrAttr>(this);
  FSelHdrAttr->GetFont()->SetColor(clBlack);
  FSelGroupHdrAttr->GetFont()->SetColor(clBlack);
  // Has to follow the colour changes: black then belongs to the start from which a stored
  // ParentFont is told apart.
  FSelHdrAttr->KeepAsInitial();
  FSelGroupHdrAttr->KeepAsInitial();
  FFancyRowHdrAttr = std::make_unique<TKxTFDaysFancyRowHdrAttr>(this);
  FSelFancyRowHdrAttr = std::make_unique<TKxTFDaysFancyRowHdrAttr>(this);
  FSelFancyRowHdrAttr->SetTickColor(clBlack);
  FSelFancyRowHdrAttr->GetMinorFont()->SetColor(clBlack);
  FSelFancyRowHdrAttr->GetMajorFont()->SetColor(clBlack);
  // Comes after the tick and font colours for the same reason as with the selected headers above.
  FSelFancyRowHdrAttr->KeepAsInitial();
  FSelCellAttr = std::make_unique<TKxTFSelCellAttr>(this);
  FApptBar = std::make_unique<TKxTFDaysApptBar>(this);
  FCols = std::make_unique<TKxTFDaysCols>(this);
  FTimeBlocks = std::make_unique<TKxTFDaysTimeBlocks>(this);
  FTimeBlockProps = std::make_unique<TKxTFDaysBlockProps>(this);
  // The editor is one child control reused for each edit. It stays hidden between edits, and its
  // Appt pointer tells which appointment is being edited.
  FEditor = new TKxTFInPlaceApptEditor(this);
  FEditor->SetVisible(false);
  FEditor->SetParent(this);
  FThresholds = std::make_unique<TKxTFDaysThresholds>(this);
  FPrimeTime = std::make_unique<TKxTFDaysPrimeTime>(this);
  FApptAttr = std::make_unique<TKxTFDaysApptAttr>(this);
  FSelApptAttr = std::make_unique<TKxTFDaysApptAttr>(this);
  FTemplate = std::make_unique<TKxTFDaysTemplate>(this);
  FGrabHandles = std::make_unique<TKxTFDaysGrabHandles>(this);
  FHintProps = std::make_unique<TKxTFHintProps>(this);
  FHint = new TKxTFHint(this);
  // The hint only borrows these properties; FHintProps keeps the ownership, so the destructor has
  // to clear the pointer again.
  FHint->HintProps = FHintProps.get();
}

TKxTFDays::~TKxTFDays() {
  // An open edit is kept, as when the editor loses the focus; a store that
  // refuses it is reported to the application, as nothing can raise here.
  CommitEditReporting();
  // The columns release their schedules while the view is still whole; the
  // collection is not told, as there is no grid left to lay out.
  FCols->BeginUpdate();
  FCols->Clear();
  // Cuts the callback, so that a change to the list during the rest of the teardown no longer
  // reaches a view that is partly gone.
  FTemplate->GetCompNames()->SetOnChange(TNotifyEvent());
  // FHintProps is destroyed with the members, before the base class frees the components the view
  // owns, so the hint must not keep the pointer.
  FHint->HintProps = nullptr;
}

void TKxTFDays::PaintWeekendPic() { FWeekendPic.Fill(FWeekendColor); }

void TKxTFDays::CreateParams(TCreateParams& Params) { ViewParams(Params, FBorderStyle); }

// Does once, in a fixed order, the work the setters skip during loading: check the grid times, set
// the scroll positions, end the loading state, work out the bars, let the template lay out
// columns, then connect the columns.
void TKxTFDays::Loaded() {
  // The setters let any order of the grid times through while loading: a
  // file whose end lies before its start is refused here, as the setters
  // refuse it.
  if (MinutesOf(FGridEndTime) != 0 && FGridEndTime <= FGridStartTime)
    throw EKxTFDaysError(RsEGridEndTimeCannotBePriorToGridStart);
  // FLeftCol is -1 when there are no columns, a position the bar cannot show, hence the floor of
  // 0.
  FHScrollBar->SetRange(std::max(FLeftCol, 0), FHScrollBar->GetMax());
  FVScrollBar->SetRange(FTopRow, FVScrollBar->GetMax());
  // The inherited call ends the loading state, so the scroll bar checks below it run in full.
  TKxTFControl::Loaded();
  CheckSBVis();
  CheckSBParams();
  // A template lays its columns out again; the left column read from the
  // file stays where it still names a column, else the nearest one.
  const Integer KeepLeft = FLeftCol;
  // UpdateGrid may move FLeftCol while it rebuilds columns, which is why the value was saved just
  // before.
  FTemplate->UpdateGrid();
  FCols->RememberCount();
  // A file may name a column it does not hold.
  FLeftCol = FCols->Count() == 0 ? -1 : std::clamp(KeepLeft, 0, FCols->Count() - 1);
  // Columns connect only after the template has settled which columns there are; connecting
  // earlier would tie schedules to columns that may be replaced.
  for (TCollectionItem* I : *FCols) static_cast<TKxTFDaysCol*>(I)->Connect();
  AlignScrollBars();
}

void TKxTFDays::Resize() {
  // An edit that cannot be finished stops the whole adjustment, leaving rows, columns and bars as
  // they were.
  if (!FinishEditApptKept()) return;
  AlignScrollBars();
  if (!Loading()) {
    // Keeps a row from being taller than the data area: with 15 pixels left, rows of 19 become 15.
    // The floor of 1 keeps the divisions by FRowHeight valid when the area shrinks to nothing.
    if (GetDataHeight() < FRowHeight) FRowHeight = std::max(GetDataHeight(), 1);
    FCols->EnsureMaxColWidth();
    if (FAutoSizeCols) {
      // CheckSBVis returns true when it has already refitted the columns, so they are refitted
      // here only if it has not. With a horizontal bar showing, the columns sit at widths that
      // need scrolling and are left alone.
      if (!CheckSBVis() && !FVisibleScrollBars.Contains(vsbHorz)) FCols->ResizeCols();
    } else {
      CheckSBVis();
    }
    CheckSBParams();
  }
  TKxTFControl::Resize();
}

void TKxTFDays::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Asks for the arrow keys and for all other keys, Tab and Enter included, which a dialog would
    // otherwise use to move between its controls.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS; return;
    // Reports the background as not erased, as painting covers it; erasing first would show as
    // flicker.
    case WM_ERASEBKGND: Message.Result = 0; return;
    case WM_SETCURSOR:
      if (SetDragCursor(Message)) return;
      break;
    case WM_TIMER:
      // Timer 1 belongs to automatic scrolling and is consumed even when that is switched off;
      // other timers go on to the base class.
      if (Message.WParam == 1) {
        if (FAutoScrollOn) AutoScrollTick();
        return;
      }
      break;
    case CM_MOUSELEAVE:
      if (FHint) FHint->ReleaseHandle();
      break;
    // WParam carries the schedule whose columns should rebuild their maps; a null pointer rebuilds
    // the map of every column. The message then still reaches the base class.
    case CN_REQUESTREFRESH: {
      auto* Sched = reinterpret_cast<TKxTFSched*>(Message.WParam);
      for (TCollectionItem* I : *FCols) {
        auto* C = static_cast<TKxTFDaysCol*>(I);
        if (!Sched || C->Schedule() == Sched) C->RefreshMap();
      }
      break;
    }
    case CM_FONTCHANGED:
      FHdrAttr->ParentFontChanged();
      FSelHdrAttr->ParentFontChanged();
      FApptAttr->ParentFontChanged();
      FSelApptAttr->ParentFontChanged();
      break;
    case CM_CTL3DCHANGED:
      TKxTFControl::WndProc(Message);
      // The border is part of the window parameters made in CreateParams, so a changed 3D look
      // takes effect only in a new window.
      if (FBorderStyle == bsSingle) RecreateWnd();
      return;
    case CM_ENABLEDCHANGED: {
      TKxTFControl::WndProc(Message);
      FVScrollBar->SetEnabled(GetEnabled());
      FHScrollBar->SetEnabled(GetEnabled());
      Invalidate();
      // CheckSBParams does nothing but set this flag while the view is disabled. The flag is
      // cleared before the call, so the postponed ranges are applied once.
      if (GetEnabled() && FScrollBarParamsPending) {
        FScrollBarParamsPending = false;
        CheckSBParams();
      }
      return;
    }
    default: break;
  }
  TKxTFControl::WndProc(Message);
}

void TKxTFDays::DoEnter() {
  // OnEnter and the focus events may free this view.
  TKxTFWatch Alive(FHint->Watches());
  TKxTFControl::DoEnter();
  if (!Alive.Gone && OnFocusedColChanged) OnFocusedColChanged(this);
  if (!Alive.Gone && OnFocusedRowChanged) OnFocusedRowChanged(this);
  if (!Alive.Gone) Invalidate();
}

// Runs in the opposite order to DoEnter: the focus events go first and the inherited OnExit last.
// If a handler frees the view, the repaint and the inherited call are both skipped.
void TKxTFDays::DoExit() {
  TKxTFWatch Alive(FHint->Watches());  // as in DoEnter
  if (OnFocusedColChanged) OnFocusedColChanged(this);
  if (!Alive.Gone && OnFocusedRowChanged) OnFocusedRowChanged(this);
  if (Alive.Gone) return;
  Invalidate();
  TKxTFControl::DoExit();
}

// ---------------------------------------------------------------------------
// Rows and times
// ---------------------------------------------------------------------------
Integer TKxTFDays::MinutesOf(TDateTime T) const {
  // Every row and appointment rectangle asks this, so the time of day is
  // worked out here in doubles; it is the minute DecodeTime gives (both
  // round to the nearest millisecond), which is asked itself only when the
  // milliseconds lie too near a rounding boundary for doubles to be sure.
  const double X = std::fabs(T) * 86400000.0;
  // Below 1e15 neighbouring doubles are at most an eighth apart, so X still has a usable fraction
  // and fits an Int64. The absolute value is right for negative dates, whose time part counts
  // forward: -1.25 gives 108000000 ms, and modulo a day that is minute 360, 06:00.
  if (X < 1e15) {
    // Away from a half millisecond, rounding up from .5 and to the nearest
    // even number agree.
    const Int64 Whole = Int64(X);
    const double Frac = X - double(Whole);
    // The modulo comes after rounding so that a time just short of midnight wraps: 86399999.7 ms
    // rounds to 86400000 and becomes minute 0, not 1440.
    if (std::fabs(Frac - 0.5) > 0.1) return Integer((Whole + (Frac > 0.5)) % 86400000 / 60000);
  }
  Word H, M, S, MS;
  DecodeTime(T, H, M, S, MS);
  return Integer(H) * 60 + M;
}

// Remembers the decoded start minute and compares the time itself on each call, so code that
// assigns FGridStartTime need not clear anything.
Integer TKxTFDays::GridStartMinute() const {
  if (FGridStartTime != FKeptStart) {
    FKeptStartMin = MinutesOf(FGridStartTime);
    FKeptStart = FGridStartTime;
    // -1 is not a time of day, so RowCount finds its kept end out of date and counts again.
    FKeptEnd = -1;  // the row count follows
  }
  return FKeptStartMin;
}

Integer TKxTFDays::RowCount() const {
  // Has to run before the kept values are compared, because a changed grid start invalidates them
  // inside this call.
  const Integer Start = GridStartMinute();
  if (FGridEndTime == FKeptEnd && FGranularity == FKeptGran) return FKeptRows;
  Integer End = MinutesOf(FGridEndTime);
  const bool Midnight = End == 0;
  // An end of 00:00 means the end of the day. It is counted as minute 1439 and one row is added
  // back: from 08:00 at 30 minutes, (1439 - 480) / 30 is 31, plus 1 makes 32 rows. An end of 17:00
  // gives 540 / 30, 18 rows.
  if (Midnight) End = 23 * 60 + 59;
  // Never fewer than one row: grid times shorter than one row of the
  // granularity (or reversed ones read from a file) still leave the grid
  // start's row, so painting and keys have a row to work on.
  FKeptRows = std::max((End - Start) / FGranularity + (Midnight ? 1 : 0), 1);
  FKeptEnd = FGridEndTime;
  FKeptGran = FGranularity;
  return FKeptRows;
}

void TKxTFDays::EnsureRow(Integer Row) const {
  if (Row < 0 || Row >= RowCount()) throw EKxTFDaysError(RsERowIndexOutOfBounds);
}

void TKxTFDays::EnsureCol(Integer Col) const { FCols->EnsureCol(Col); }

// placeholder
TDateTime TKxTFDays::RowToTime(Integer Row) const {
  EnsureRow(Row);
  // Row 3 of a grid starting at 08:00 with 30 minute rows gives 480 + 90 = 570, which is 09:30.
  const Integer M = GridStartMinute() + Row * FGranularity;
  // EncodeTime takes no hour above 23, so a minute beyond the day becomes the day's last
  // millisecond.
  if (M / 60 > 23) return EncodeTime(23, 59, 59, 999);
  return EncodeTime(Word(M / 60), Word(M % 60), 0, 0);
}

// Inverse of RowToTime for any time within a row. With a grid start of 08:00 and 30 minutes, 09:45
// lies 105 minutes in, on row 3, while 07:50 lies at -10 and gives row -1. The result is not
// limited to existing rows; callers clamp it where they need to.
Integer TKxTFDays::TimeToRow(TDateTime Time) const {
  const Integer A = MinutesOf(Time) - GridStartMinute();
  // Floor division: a time before the grid start lies on a negative row.
  return A >= 0 ? A / FGranularity : -((-A + FGranularity - 1) / FGranularity);
}

// An end time is exclusive, so one second is taken off before it is mapped to a row: 10:00 becomes
// 09:59:59 and stays on the row starting 09:30. An end at midnight goes below zero, and the second
// floor wraps it to 23:59:59.
TDateTime TKxTFDays::AdjustEndTime(TDateTime Time) const {
  const double OneSecond = 1.0 / 86400.0;
  double T = (Time - std::floor(Time)) - OneSecond;
  return T - std::floor(T);
}

bool TKxTFDays::RowStartsHour(Integer Row) const { return MinutesOf(RowToTime(Row)) % 60 == 0; }

// Looks at the row's last minute: 09:30 with 30 minute rows gives 570 + 29 = 599, and 599 % 60 is
// 59, so the row closes its hour.
bool TKxTFDays::RowEndsHour(Integer Row) const {
  return (MinutesOf(RowToTime(Row)) + FGranularity - 1) % 60 == 59;
}

// Returns the last second that belongs to the row, so the row at 09:30 ends at 09:59:59 and does
// not touch the next one.
TDateTime TKxTFDays::RowEndTime(Integer Row) const {
  return RowToTime(Row) + double(FGranularity) / 1440.0 - 1.0 / 86400.0;
}

Integer TKxTFDays::RowToHour(Integer Row) const { return MinutesOf(RowToTime(Row)) / 60; }
// An hour outside the grid gives a row outside it too. With a start of 08:00 and 30 minute rows,
// hour 9 runs from row 2 to row 3, and hour 7 starts on row -2.
Integer TKxTFDays::HourStartRow(Integer Hour) const {
  return TimeToRow(EncodeTime(Word(Hour), 0, 0, 0));
}
Integer TKxTFDays::HourEndRow(Integer Hour) const {
  return TimeToRow(EncodeTime(Word(Hour), 59, 0, 0));
}

// Gives the rows an appointment covers on one day. Going from 22:00 to 02:00 the next day in a
// midnight grid of 60 minute rows, it covers rows 22 to 23 on the first day and 0 to 1 on the
// second. Rows before the grid start or after its end are passed on unclipped, so TryGetApptRect
// cuts them.
void TKxTFDays::CalcStartEndRows(TKxTFAppt* Appt, TDateTime SchedDate, Integer& StartRow,
                                 Integer& EndRow) const {
  const double Day = std::trunc(SchedDate);
  StartRow = Appt->StartDate() == Day ? TimeToRow(Appt->StartTime()) : 0;
  EndRow = Appt->EndDate() == Day ? TimeToRow(AdjustEndTime(Appt->EndTime())) : RowCount() - 1;
}

void TKxTFDays::SetGranularity(Integer Value) {
  if (OnGranularityChanging) {
    TKxTFWatch Alive(FHint->Watches());  // the handler may free this view
    OnGranularityChanging(this, Value);
    if (Alive.Gone) return;
  }
  // Rows must divide an hour evenly, so the value drops to the next divisor of 60: 45 becomes 30,
  // and 25 becomes 20. The loop ends at 1 at the latest.
  Value = std::clamp(Value, 1, 60);
  while (60 % Value != 0) --Value;
  // Keeps the rows of a full day within 32767 pixels: at 30 minutes 32767 / 48 allows 682 pixels a
  // row, at 1 minute 32767 / 1440 allows 22.
  const Integer Limit = 32767 / ((60 / Value) * 24);
  if (FRowHeight > Limit) FRowHeight = Limit;
  if (Value == FGranularity) return;
  // Raises before the granularity, the selection or the focused row changes, so time blocks that
  // do not suit the new value keep the old one in force.
  EnsureBlockRules(Value, FTimeBlockProps->GetBlockGran(), FTimeBlockProps->GetDayStart());
  // Row numbers mean other times once the granularity changes, so the top and focused rows are
  // saved as times first. Row 4 of a grid from 08:00 at 30 minutes is 10:00, which becomes row 8
  // at 15 minutes.
  const TDateTime TopTime = FTopRow < RowCount() ? RowToTime(FTopRow) : FGridStartTime;
  const TDateTime FocusTime = FFocusedRow >= 0 ? RowToTime(FFocusedRow) : -1;
  FGranularity = Value;
  ClearSelection();
  FollowFocusedRow(FocusTime);
  if (Loading()) return;
  // The maps are indexed by row, so they have to be rebuilt for the new rows before anything is
  // painted from them.
  RefreshMaps();
  FTopRow = std::clamp(TimeToRow(TopTime), 0, std::max(RowCount() - 1, 0));
  FVScrollBar->SetRange(FTopRow, FVScrollBar->GetMax());
  Refresh3();
  if (OnGranularityChanged) OnGranularityChanged(this);
}

// Call this after the new grid times or granularity are stored, with the time taken before.
// Without a focused row the time is ignored, which lets callers pass -1 for it.
void TKxTFDays::FollowFocusedRow(TDateTime Time) {
  if (FFocusedRow < 0) return;
  FFocusedRow = RowCount() == 0 ? -1 : std::clamp(TimeToRow(Time), 0, RowCount() - 1);
}

void TKxTFDays::SetGridStartTime(TDateTime Value) {
  Value = TimeOf(Value);  // a date handed along does not count
  // An end of midnight stands for the end of the day; compared as 0 it would refuse any start.
  const TDateTime End = MinutesOf(FGridEndTime) == 0 ? EncodeTime(23, 59, 59, 999) : FGridEndTime;
  // Checked before anything is stored, so a refused start leaves the grid unchanged. During
  // loading the end may not have been read yet, and Loaded makes the check instead.
  if (!Loading() && Value >= End) throw EKxTFDaysError(RsEGridStartTimeCannotBeAfterGridEndTi);
  const TDateTime TopTime = FTopRow < RowCount() ? RowToTime(FTopRow) : FGridStartTime;
  const TDateTime FocusTime = FFocusedRow >= 0 ? RowToTime(FFocusedRow) : -1;
  FGridStartTime = Value;
  GridTimesChanged(TopTime, FocusTime);
}

void TKxTFDays::SetGridEndTime(TDateTime Value) {
  Value = TimeOf(Value);
  // Midnight is widened to the day's last millisecond for the comparison only; the field keeps 0,
  // which RowCount recognises.
  const TDateTime End = MinutesOf(Value) == 0 ? EncodeTime(23, 59, 59, 999) : Value;
  if (!Loading() && End <= FGridStartTime)
    throw EKxTFDaysError(RsEGridEndTimeCannotBePriorToGridStart);
  const TDateTime TopTime = FTopRow < RowCount() ? RowToTime(FTopRow) : FGridStartTime;
  const TDateTime FocusTime = FFocusedRow >= 0 ? RowToTime(FFocusedRow) : -1;
  FGridEndTime = Value;
  GridTimesChanged(TopTime, FocusTime);
}

// Shared end of both grid time setters. The two times were read under the old grid and are turned
// back into rows under the new one.
void TKxTFDays::GridTimesChanged(TDateTime TopTime, TDateTime FocusTime) {
  ClearSelection();
  FollowFocusedRow(FocusTime);
  if (Loading()) return;
  RefreshMaps();
  // Keeps the former top time in place but pulls the grid back to fill the last page: with 48
  // rows, 10 of them visible and the old time on row 40, the top row becomes 38. A time before the
  // new start goes to row 0. If all rows fit there is nothing to scroll.
  if (PossVisibleRows() < RowCount()) {
    const Integer Row = TopTime >= FGridStartTime ? TimeToRow(TopTime) : 0;
    FTopRow = std::max(std::min(Row, RowCount() - VisibleRows()), 0);
  } else {
    FTopRow = 0;
  }
  Refresh3();
}

// Visibility is settled first, since a bar takes room from the data area and the page sizes are
// computed from what remains.
void TKxTFDays::Refresh3() {
  CheckSBVis();
  CheckSBParams();
  Invalidate();
}

void TKxTFDays::RefreshMaps() {
  for (TCollectionItem* I : *FCols) static_cast<TKxTFDaysCol*>(I)->RefreshMap();
}

// ---------------------------------------------------------------------------
// Sizes and plain settings
// ---------------------------------------------------------------------------
void TKxTFDays::SetRowHeight(Integer Value) {
  // While loading, the view's size and headers are not final, so the limit by data height waits.
  if (!Loading()) Value = std::min(Value, GetDataHeight());
  // The minimum wins over the data height: a request for 40 in a data area of 30 gives 30, but in
  // one of 8 with a minimum of 12 it gives 12.
  Value = std::max({Value, FMinRowHeight, 1});
  // The same 32767 pixel limit for a full day as in SetGranularity, applied last so that it
  // overrides the minimum.
  Value = std::min(Value, 32767 / (RowsPerHour() * 24));
  if (Value == FRowHeight) return;
  FRowHeight = Value;
  if (!Loading()) Refresh3();
}

void TKxTFDays::SetMinRowHeight(Integer Value) {
  Value = std::max(Value, 5);
  if (Value == FMinRowHeight) return;
  FMinRowHeight = Value;
  // Raising the minimum lifts a lower row height with it; SetRowHeight then does the refresh.
  if (FRowHeight < Value) SetRowHeight(Value);
}

void TKxTFDays::SetColHdrHeight(Integer Value) {
  if (!Loading()) Value = std::min(Value, RectHeight(GetAdjClientRect()));
  Value = std::max(Value, 1);
  if (Value == FColHdrHeight) return;
  FColHdrHeight = Value;
  // The vertical bar starts below the headers, so its bounds follow the new height even while
  // loading.
  AlignScrollBars();
  if (!Loading()) Refresh3();
}

void TKxTFDays::SetGroupHdrHeight(Integer Value) {
  if (!Loading()) Value = std::min(Value, RectHeight(GetAdjClientRect()));
  Value = std::max(Value, 0);
  if (Value == FGroupHdrHeight) return;
  FGroupHdrHeight = Value;
  AlignScrollBars();
  if (!Loading()) Refresh3();
}

void TKxTFDays::SetRowHdrWidth(Integer Value) {
  if (!Loading()) Value = std::min(Value, RectWidth(GetAdjClientRect()));
  Value = std::max(Value, 1);
  if (Value == FRowHdrWidth) return;
  FRowHdrWidth = Value;
  AlignScrollBars();
  // With automatic widths, a true result from CheckSBVis means the columns have already been
  // fitted to the new space; fitting them again here would be double work.
  if (!FAutoSizeCols)
    CheckSBVis();
  else if (!CheckSBVis() && !FVisibleScrollBars.Contains(vsbHorz))
    FCols->ResizeCols();
  CheckSBParams();
  Invalidate();
}

void TKxTFDays::SetMinColWidth(Integer Value) {
  Value = std::max(Value, 5);
  if (Value == FMinColWidth) return;
  FMinColWidth = Value;
  if (!Loading()) FCols->EnsureMinColWidth();
}

void TKxTFDays::SetAutoSizeCols(bool Value) {
  if (Value == FAutoSizeCols) return;
  FAutoSizeCols = Value;
  if (Value && !CheckSBVis()) FCols->ResizeCols();
}

void TKxTFDays::SetGrouping(TKxTFDaysGrouping Value) {
  if (Value == FGrouping) return;
  // Just a switch to or from grNone changes the layout here; between two other groupings the
  // titles alone are updated.
  const bool BandChanges = FGrouping == grNone || Value == grNone;
  FGrouping = Value;
  FCols->UpdateTitles();
  if (BandChanges) {
    AlignScrollBars();
    if (!Loading()) {
      CheckSBVis();
      CheckSBParams();
    }
  }
  Invalidate();
}

void TKxTFDays::SetOptions(TKxTFDaysOptions Value) {
  const bool Open = FEditor && (FEditor->Appt || FEditor->GetVisible());
  const TKxTFDaysOptions Old = FOptions;
  // The new options are in force while the next test decides whether the open edit may continue.
  FOptions = Value;
  if (Open && (!FOptions.Contains(agoEditing) || !CanEdit())) {
    // Editing switched off: what was typed is dropped, not written.
    CancelEditAppt();
  } else if (Open && Old.Contains(agoFormattedDesc) != Value.Contains(agoFormattedDesc)) {
    // The text is written as the editor showed it (with or without its
    // line breaks); a store that refuses it leaves the options as they were.
    FOptions = Old;
    if (!FinishEditApptKept()) return;
    FOptions = Value;
  }
  Invalidate();
}

void TKxTFDays::SetColTitleStyle(TKxTFColTitleStyle Value) {
  if (Value == FColTitleStyle) return;
  FColTitleStyle = Value;
  Invalidate();
}

void TKxTFDays::SetRowHdrType(TKxTFRowHdrType Value) {
  if (Value == FRowHdrType) return;
  FRowHdrType = Value;
  Invalidate();
}

void TKxTFDays::SetApptBuffer(Integer Value) {
  Value = std::max(Value, 0);
  if (Value == FApptBuffer) return;
  FApptBuffer = Value;
  Invalidate();
}

void TKxTFDays::SetGridLineColor(TColor Value) {
  if (Value == FGridLineColor) return;
  FGridLineColor = Value;
  Invalidate();
}

void TKxTFDays::SetWeekend(TTFDaysOfWeek Value) {
  if (Value == FWeekend) return;
  FWeekend = Value;
  Invalidate();
}

void TKxTFDays::SetWeekendColor(TColor Value) {
  if (Value == FWeekendColor) return;
  FWeekendColor = Value;
  // The picture holds the old colour until it is filled again, so this precedes the repaint.
  PaintWeekendPic();
  Invalidate();
}

void TKxTFDays::SetDitheredBackground(bool Value) {
  FDitheredBackground = Value;
  Refresh();
}

void TKxTFDays::SetShowFocus(bool Value) {
  if (Value == FShowFocus) return;
  FShowFocus = Value;
  Invalidate();
}

void TKxTFDays::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The border style enters the window through CreateParams and needs a new window to show.
  RecreateWnd();
}

void TKxTFDays::SetDateFormat(const String& Value) {
  FDateFormat = Value;
  FCols->UpdateTitles();
  Invalidate();
}

bool TKxTFDays::IsWeekend(Integer Col) const {
  EnsureCol(Col);
  // DayOfWeek counts from 1 for Sunday, while the set holds day constants, so the number is
  // converted before the lookup.
  return FWeekend.Contains(BorlToDOW(DayOfWeek(FCols->Items(Col)->GetSchedDate())));
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------
TRect TKxTFDays::GetAdjClientRect() {
  TRect R = GetClientRect();
  // Goes by the set and not by the bars' own visibility, because SetTFVisibleScrollBars updates
  // the set before it shows or hides the controls.
  if (FVisibleScrollBars.Contains(vsbVert)) R.Right -= FVScrollBar->GetWidth();
  if (FVisibleScrollBars.Contains(vsbHorz)) R.Bottom -= FHScrollBar->GetHeight();
  return R;
}

TRect TKxTFDays::GetDataAreaRect() {
  TRect R = GetAdjClientRect();
  R.Left += CalcBlockRowHdrsWidth();
  R.Top += CalcGroupColHdrsHeight();
  return R;
}

Integer TKxTFDays::GetDataWidth() { return RectWidth(GetDataAreaRect()); }
Integer TKxTFDays::GetDataHeight() { return RectHeight(GetDataAreaRect()); }

Integer TKxTFDays::CalcBlockHdrWidth() const {
  return FTimeBlocks->Count() > 0 ? FTimeBlockProps->GetBlockHdrWidth() : 0;
}

// Counts the rows the height has room for, a partly cut last one included, whether or not that
// many exist: 100 pixels with rows of 19 give (100 + 18) / 19 = 6.
Integer TKxTFDays::PossVisibleRows() {
  const Integer H = GetAdjClientRect().Bottom - CalcGroupColHdrsHeight();
  return H <= 0 ? 0 : (H + FRowHeight - 1) / FRowHeight;
}

Integer TKxTFDays::VisibleRows() { return std::min(PossVisibleRows(), RowCount() - FTopRow); }

// If the grid runs out of rows before it runs out of room, the visible rows are all whole.
// Otherwise a remainder means the last one is cut: 100 % 19 is 5, so 5 of the 6 count.
Integer TKxTFDays::FullVisibleRows() {
  const Integer V = VisibleRows();
  if (V != PossVisibleRows()) return V;
  return GetDataHeight() % FRowHeight != 0 ? V - 1 : V;
}

// Includes a last column that is cut off: a data width of 250 with columns of 100 gives 3, for
// which FullVisibleCols then answers 2.
Integer TKxTFDays::VisibleCols() {
  if (FCols->Count() == 0 || FLeftCol < 0) return 0;
  const Integer W = GetDataWidth();
  Integer Sum = 0, N = 0;
  for (Integer C = FLeftCol; C < FCols->Count() && Sum < W; ++C, ++N)
    Sum += FCols->Items(C)->GetWidth();
  return N;
}

Integer TKxTFDays::FullVisibleCols() {
  const Integer N = VisibleCols();
  Integer Sum = 0;
  for (Integer C = FLeftCol; C < FLeftCol + N; ++C) Sum += FCols->Items(C)->GetWidth();
  return Sum > GetDataWidth() ? N - 1 : N;
}

// Works for columns scrolled off to the left as well. With headers 50 wide, columns of 100 and
// FLeftCol at 2, column 3 starts at 150 and column 1 at -50.
Integer TKxTFDays::ColLeft(Integer Col) const {
  Integer X = CalcBlockRowHdrsWidth();
  const Integer From = std::max(FLeftCol, 0);
  for (Integer C = From; C < Col; ++C) X += FCols->Items(C)->GetWidth();
  for (Integer C = Col; C < From; ++C) X -= FCols->Items(C)->GetWidth();
  return X;
}

// Gives the place a cell would have on an unlimited surface, so rows above FTopRow or columns left
// of FLeftCol get coordinates outside the data area. Index -1 stands for the row or column header,
// and -2 for the block or group header.
TRect TKxTFDays::VirtualCellRect(Integer Col, Integer Row) {
  if (Col == -2 && Row >= 0) return VirtualBlockHdrRect(Row);
  if (Row == -2 && Col >= 0) return VirtualGroupHdrRect(Col);
  TRect R{};
  if (Col < 0) {
    R.Left = CalcBlockHdrWidth();
    R.Right = R.Left + FRowHdrWidth;
  } else {
    R.Left = ColLeft(Col);
    R.Right = R.Left + FCols->Items(Col)->GetWidth();
  }
  if (Row < 0) {
    R.Top = CalcGroupHdrHeight();
    R.Bottom = R.Top + FColHdrHeight;
  } else {
    R.Top = CalcGroupColHdrsHeight() + (Row - FTopRow) * FRowHeight;
    R.Bottom = R.Top + FRowHeight;
  }
  return R;
}

namespace {
TRect Intersect(const TRect& A, const TRect& B) {
  TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom)};
  // Rectangles that do not overlap would give reversed edges; they become the empty rectangle
  // instead.
  if (R.Right <= R.Left || R.Bottom <= R.Top) return EmptyRect();
  return R;
}
}  // namespace

// Counterpart of VirtualCellRect for what is on screen: a cell scrolled out of view gives an empty
// rectangle, and block and group headers are cut to their visible band.
TRect TKxTFDays::CellRect(Integer Col, Integer Row) {
  const Integer X0 = CalcBlockRowHdrsWidth(), Y0 = CalcGroupColHdrsHeight();
  if (Col == -2 && Row >= 0)
    return Intersect(VirtualBlockHdrRect(Row), TRect{0, Y0, X0, Y0 + GetDataHeight()});
  if (Row == -2 && Col >= 0)
    return Intersect(VirtualGroupHdrRect(Col),
                     TRect{X0, 0, X0 + GetDataWidth(), CalcGroupHdrHeight()});
  // Two negative indexes mean the corner, whichever mix of -1 and -2 is given, as the two header
  // cases above each need the other index to be 0 or more.
  if (Col < 0 && Row < 0) return TRect{0, 0, X0, Y0};
  const bool RowShown = Row >= FTopRow && Row <= BottomRow();
  if (Col < 0) {
    if (!RowShown) return EmptyRect();
    const Integer Top = Y0 + (Row - FTopRow) * FRowHeight;
    return TRect{CalcBlockHdrWidth(), Top, CalcBlockHdrWidth() + FRowHdrWidth, Top + FRowHeight};
  }
  if (Col < FLeftCol || Col > RightCol()) return EmptyRect();
  if (Row < 0) {
    TRect R = VirtualCellRect(Col, -1);
    return TRect{R.Left, CalcGroupHdrHeight(), R.Right, Y0};
  }
  return RowShown ? VirtualCellRect(Col, Row) : EmptyRect();
}

// A group is an unbroken run of columns with equal titles. For titles A, A, B, A, column 1 gives 0
// to 1, while column 3 is a group of its own.
void TKxTFDays::GetGroupStartEndCols(Integer Col, Integer& StartCol, Integer& EndCol) const {
  EnsureCol(Col);
  const String& T = FCols->Items(Col)->GetGroupTitle();
  StartCol = EndCol = Col;
  while (StartCol > 0 && FCols->Items(StartCol - 1)->GetGroupTitle() == T) --StartCol;
  while (EndCol < FCols->Count() - 1 && FCols->Items(EndCol + 1)->GetGroupTitle() == T) ++EndCol;
}

// Spans the whole group, including member columns scrolled off to the left, so the rectangle may
// begin at a negative position.
TRect TKxTFDays::VirtualGroupHdrRect(Integer Col) {
  Integer S, E;
  GetGroupStartEndCols(Col, S, E);
  TRect R{ColLeft(S), 0, 0, CalcGroupHdrHeight()};
  R.Right = R.Left;
  for (Integer C = S; C <= E; ++C) R.Right += FCols->Items(C)->GetWidth();
  return R;
}

TRect TKxTFDays::VirtualBlockHdrRect(Integer Row) {
  EnsureRow(Row);
  Integer S, E;
  // A row in no block comes back as -1 for both ends. The rectangle then lies wholly above the
  // data area, and CellRect cuts it down to nothing.
  GetBlockStartEndRows(Row, S, E);
  TRect R{0, 0, CalcBlockHdrWidth(), 0};
  R.Top = CalcGroupColHdrsHeight() + (S - FTopRow) * FRowHeight;
  R.Bottom = R.Top + (E - S + 1) * FRowHeight;
  return R;
}

TKxTFDaysCoord TKxTFDays::PtToCell(Integer X, Integer Y) {
  TKxTFDaysCoord C;
  C.AbsX = X;
  C.AbsY = Y;
  const Integer X0 = CalcBlockRowHdrsWidth(), Y0 = CalcGroupColHdrsHeight();
  if (X < CalcBlockHdrWidth()) {
    C.Col = -2;
    C.CellX = X;
  } else if (X < X0) {
    C.Col = -1;
    C.CellX = X - CalcBlockHdrWidth();
  } else if (FLeftCol >= 0 && FCols->Count() > 0) {
    Integer Left = 0;
    // A point to the right of the last column ends the loop with that column still set and a CellX
    // beyond its width.
    for (Integer Col = FLeftCol; Col < FCols->Count(); ++Col) {
      const Integer W = FCols->Items(Col)->GetWidth();
      C.Col = Col;
      C.CellX = X - X0 - Left;
      if (Left + W > X - X0) break;
      Left += W;
    }
  }
  if (Y < CalcGroupHdrHeight()) {
    C.Row = -2;
    C.CellY = Y;
  } else if (Y < Y0) {
    C.Row = -1;
    C.CellY = Y - CalcGroupHdrHeight();
  } else if (RowCount() > 0) {
    // A point below the last row counts as the last row, with a CellY greater than the row height.
    const Integer Row = std::min(FTopRow + (Y - Y0) / FRowHeight, RowCount() - 1);
    C.Row = Row;
    C.CellY = Y - Y0 - (Row - FTopRow) * FRowHeight;
  }
  if (C.Col >= 0) {
    TKxTFDaysCol* Col = FCols->Items(C.Col);
    C.Schedule = Col->Schedule();
    Integer N;
    // N is the number of side by side slots at this row. It is read only for a data row of a
    // connected column, since the map is not consulted otherwise.
    if (C.Row >= 0 && Col->Connected() && (N = Col->MapColCount(C.Row)) > 0) {
      const Integer Sub = LocateDivCol(C.CellX, Col->GetWidth(), N);
      C.Appt = Col->MapLocation(Sub, C.Row);
      TRect R;
      // The map tells just which slot holds an appointment, not how much of it is drawn. A point
      // in the gap left by ApptBuffer, or below the last row, falls outside the rectangle and so
      // hits no appointment.
      if (C.Appt && !(TryGetApptRect(C.Col, C.Appt, R) && X >= R.Left && X < R.Right &&
                      Y >= R.Top && Y < R.Bottom))
        C.Appt = nullptr;
    }
  }
  C.InDataCell = C.Col >= 0 && C.Row >= 0;
  return C;
}

// ---------------------------------------------------------------------------
// The map in pixels
// ---------------------------------------------------------------------------
bool TKxTFDays::TryGetApptRect(Integer Col, TKxTFAppt* Appt, TRect& Out) {
  // Looks up the appointment's slot in the column's map at its first row and shares the cell width
  // among the slots. A null appointment gives true with an empty rectangle; false means the map
  // has no place for it, and Out then stays empty.
  Out = EmptyRect();
  if (!Appt) return true;
  TKxTFDaysCol* C = FCols->Items(Col);
  Integer S, E;
  CalcStartEndRows(Appt, C->GetSchedDate(), S, E);
  // An appointment that began before the grid start but reaches into the grid is drawn from row 0;
  // one that ends before the grid is left negative.
  if (S < 0 && E >= 0) S = 0;
  E = std::min(E, RowCount() - 1);
  const Integer MapCol = C->LocateMapCol(Appt, S);
  const Integer N = C->MapColCount(S);
  if (MapCol < 1 || N < 1) return false;
  const TRect Cell = VirtualCellRect(Col, S);
  const Integer W = RectWidth(Cell), Base = W / N, Rem = W % N;
  // Leftover pixels go one each to the first slots, so the slots fill the cell exactly. With a
  // width of 100 and 3 slots, Base is 33 and Rem is 1: the slots start at 0, 34 and 67 and are 34,
  // 33 and 33 wide. MapCol counts from 1.
  const Integer Left =
      Cell.Left + std::min(MapCol - 1, Rem) * (Base + 1) + std::max(MapCol - 1 - Rem, 0) * Base;
  const Integer Width = MapCol <= Rem ? Base + 1 : Base;
  // Rows are all RowHeight high: the end row's bottom follows from the start's top.
  Out = TRect{Left, Cell.Top, Left + Width - FApptBuffer, Cell.Top + (E - S + 1) * FRowHeight};
  return true;
}

// Raising form of TryGetApptRect. After a failure it repeats the lookup only to choose between the
// two errors: the appointment is not in the map, or the map has no slots at its row.
TRect TKxTFDays::GetApptRect(Integer Col, TKxTFAppt* Appt) {
  TRect R;
  if (TryGetApptRect(Col, Appt, R)) return R;
  TKxTFDaysCol* C = FCols->Items(Col);
  Integer S, E;
  CalcStartEndRows(Appt, C->GetSchedDate(), S, E);
  if (C->LocateMapCol(Appt, std::max(S, 0)) < 1)
    throw EKxTFDaysError(RsEMapColNotFoundForAppointment);
  throw EKxTFDaysError(RsECorruptAppointmentMap);
}

// Turns a position within a cell into a slot number counted from 1, as the map expects. Positions
// outside the cell go to the nearest slot.
Integer TKxTFDays::LocateDivCol(Integer X, Integer CellWidth, Integer N) {
  if (X <= 0) return 1;
  if (X >= CellWidth) return N;
  return GetDivNum(CellWidth, N, X) + 1;
}

// ---------------------------------------------------------------------------
// Time blocks
// ---------------------------------------------------------------------------
void TKxTFDays::GetTimeBlockStartEnd(Integer Block, Integer& StartRow, Integer& EndRow) const {
  // No block is answered with -1 for both rows, which GridBlockRows tests for.
  if (Block < 0) {
    StartRow = EndRow = -1;
    return;
  }
  FTimeBlocks->Items(Block);  // raises past the last block
  // In 64 bits: a block may be given any length; rows beyond the day are
  // clipped to the row after the last one.
  Int64 S = TimeToRow(FTimeBlockProps->GetDayStart());
  // Blocks have no stored position; each starts on the row after the one before it. With 30 minute
  // rows, units of 60 minutes, a day start on row 0 and lengths 1 and 2, the blocks take rows 0 to
  // 1 and 2 to 5.
  for (Integer I = 0; I < Block; ++I) S = BlockEnd(S, I) + 1;
  const Int64 E = BlockEnd(S, Block);
  StartRow = Integer(std::min<Int64>(S, RowCount()));
  EndRow = Integer(std::min<Int64>(E, RowCount()));
}

Int64 TKxTFDays::BlockEnd(Int64 Start, Integer Block) const {
  // Number of grid rows in one unit of block length, at least 1 so that a unit finer than a row
  // still takes a whole row.
  const Int64 PerUnit = std::max(FTimeBlockProps->GetBlockGran() / FGranularity, 1);
  const Int64 Len = Int64(FTimeBlocks->Items(Block)->GetLength()) * PerUnit;
  // The cap also stops the running sum in the callers from growing: once a block passes the end of
  // the grid, the next start stays at RowCount() + 1.
  return std::min(Start + Len - 1, Int64(RowCount()));
}

// Walks the blocks from the day start until one contains the row. Rows before the day start, or
// after the last block, give -1.
Integer TKxTFDays::RowToTimeBlock(Integer Row) const {
  Int64 S = TimeToRow(FTimeBlockProps->GetDayStart());
  for (Integer I = 0; I < FTimeBlocks->Count() && S <= Row; ++I) {
    const Int64 E = BlockEnd(S, I);
    if (S <= Row && Row <= E) return I;
    S = E + 1;
  }
  return -1;
}

void TKxTFDays::GetBlockStartEndRows(Integer Row, Integer& StartRow, Integer& EndRow) const {
  GetTimeBlockStartEnd(RowToTimeBlock(Row), StartRow, EndRow);
}

// Limits a block to rows that exist, for callers that index by row. In a grid of 48 rows a block
// from -2 to 3 becomes 0 to 3, and an end of 48 becomes 47.
void TKxTFDays::GridBlockRows(Integer Row, Integer& StartRow, Integer& EndRow) const {
  GetBlockStartEndRows(Row, StartRow, EndRow);
  if (StartRow < 0 && EndRow < 0) return;  // in no block
  StartRow = std::clamp(StartRow, 0, std::max(RowCount() - 1, 0));
  EndRow = std::clamp(EndRow, StartRow, std::max(RowCount() - 1, 0));
}

// Turns a broken rule into false; any other kind of error still goes through to the caller.
bool TKxTFDays::ValidateBlockRules(Integer Gran, Integer BlockGran, TDateTime DayStart) const {
  try {
    EnsureBlockRules(Gran, BlockGran, DayStart);
    return true;
  } catch (EKxTFBlockGranError&) {
    return false;
  }
}

// Takes the values as arguments so that a setter can test a new one before storing it. With 30
// minute rows, a block unit of 60 passes and one of 45 leaves a remainder of 15 and is refused.
// Without blocks there is nothing to check.
void TKxTFDays::EnsureBlockRules(Integer Gran, Integer BlockGran, TDateTime DayStart) const {
  if (FTimeBlocks->Count() == 0) return;
  if (BlockGran < Gran) throw EKxTFBlockGranError(RsEGridGranularityCannotBeGreater);
  if (BlockGran % Gran != 0) throw EKxTFBlockGranError(RsETimeBlockGranularityMustBeEvenly);
  // The day start must fall on a row of the granularity being checked.
  const Integer Offset = MinutesOf(DayStart) - MinutesOf(FGridStartTime);
  // The day start may lie before the grid start, which makes the offset negative; adding Gran
  // brings the remainder into 0 to Gran - 1. A day start of 08:15 in a grid from 08:00 leaves 15
  // and is refused at 30 minutes.
  if (((Offset % Gran) + Gran) % Gran != 0)
    throw EKxTFBlockGranError(RsETimeBlocksMustBeginExactlyOn);
}

// ---------------------------------------------------------------------------
// Scroll bars
// ---------------------------------------------------------------------------
void TKxTFDays::SetTFVisibleScrollBars(TKxTFVisibleScrollBars Value) {
  if (Value == FVisibleScrollBars) return;
  FVisibleScrollBars = Value;
  // The bars are placed before they are shown, so one does not first appear at its former bounds.
  AlignScrollBars();
  FVScrollBar->SetVisible(Value.Contains(vsbVert));
  FHScrollBar->SetVisible(Value.Contains(vsbHorz));
}

void TKxTFDays::AlignScrollBars() {
  const Integer CW = ClientWidth(), CH = ClientHeight();
  const bool Horz = FVisibleScrollBars.Contains(vsbHorz), Vert = FVisibleScrollBars.Contains(vsbVert);
  const Integer VW = FVScrollBar->GetWidth(), HH = FHScrollBar->GetHeight();
  const Integer VTop = CalcGroupColHdrsHeight(), HLeft = CalcBlockRowHdrsWidth();
  // Each bar stops short of the other, leaving the corner between them free. The length is held at
  // 0 or more when the headers take up the whole view.
  FVScrollBar->SetBounds(CW - VW, VTop, VW, std::max((Horz ? CH - HH : CH) - VTop, 0));
  FHScrollBar->SetBounds(HLeft, CH - HH, std::max((Vert ? CW - VW : CW) - HLeft, 0), HH);
}

// Works out which bars are needed from scratch, applies them, and returns true when it has
// refitted the columns itself. The bars depend on each other, since each takes room from the
// direction the other one scrolls.
bool TKxTFDays::CheckSBVis() {
  const TKxTFVisibleScrollBars Old = FVisibleScrollBars;
  auto DataHeightWith = [&](TKxTFVisibleScrollBars Bars) {
    Integer H = ClientHeight() - CalcGroupColHdrsHeight();
    if (Bars.Contains(vsbHorz)) H -= FHScrollBar->GetHeight();
    return H;
  };
  auto DataWidthWith = [&](TKxTFVisibleScrollBars Bars) {
    Integer W = ClientWidth() - CalcBlockRowHdrsWidth();
    if (Bars.Contains(vsbVert)) W -= FVScrollBar->GetWidth();
    return W;
  };
  TKxTFVisibleScrollBars Needed;
  const Integer AllRows = RowCount() * FRowHeight;
  // A grid that is scrolled down keeps its bar even if the rows would now fit; without it there
  // would be no bar to scroll back with. The same holds for FLeftCol below.
  if (DataHeightWith(Needed) < AllRows || FTopRow > 0) Needed.Include(vsbVert);
  if (FCols->Count() > 0) {
    const Integer W = DataWidthWith(Needed);
    if (FAutoSizeCols) {
      // Automatic columns can shrink to the minimum width, so just that width counts: 10 columns
      // with a minimum of 5 need a bar only below 50 pixels.
      if (W < FCols->Count() * FMinColWidth || FLeftCol > 0) Needed.Include(vsbHorz);
    } else {
      Integer Sum = 0;
      bool Over = false;
      for (TCollectionItem* I : *FCols) {
        Sum += static_cast<TKxTFDaysCol*>(I)->GetWidth();
        if (Sum > W) {
          Over = true;
          break;
        }
      }
      if (Over || FLeftCol > 0) Needed.Include(vsbHorz);
    }
  }
  // Tested again because the horizontal bar takes height: rows of 390 pixels fit in 400, but not
  // in the 383 left beside a bar 17 high.
  if (Needed.Contains(vsbHorz) && (DataHeightWith(Needed) < AllRows || FTopRow > 0))
    Needed.Include(vsbVert);
  // Columns need refitting when the vertical bar has come or gone, as that alters the data width,
  // and only if they are sized automatically with no horizontal bar.
  const bool Result = FAutoSizeCols && !Needed.Contains(vsbHorz) &&
                      Needed.Contains(vsbVert) != Old.Contains(vsbVert);
  // Has to come before ResizeCols, which should see the width left by the new bars.
  SetTFVisibleScrollBars(Needed);
  if (Result) FCols->ResizeCols();
  CheckSBParams();
  return Result;
}

void TKxTFDays::CheckSBParams() {
  // While the view is disabled the ranges are left for CM_ENABLEDCHANGED, which calls this again.
  if (!GetEnabled()) {
    FScrollBarParamsPending = true;
    return;
  }
  if (FHScrollBar->GetVisible() || FVisibleScrollBars.Contains(vsbHorz)) {
    // The horizontal bar counts columns, not pixels, so its positions are column indexes.
    FHScrollBar->SetRange(std::max(FLeftCol, 0), std::max(FCols->Count() - 1, 0));
    Integer Page = VisibleCols();
    Integer Sum = 0;
    for (Integer C = FLeftCol; C >= 0 && C < FLeftCol + Page; ++C) Sum += FCols->Items(C)->GetWidth();
    // A column that is cut off does not count towards a page, so paging brings it into full view.
    // The page stays at least 1 even when a single column is wider than the view.
    if (Sum > GetDataWidth()) --Page;
    FHScrollBar->SetLargeChangeValue(std::max(Page, 1));
  }
  if (FVScrollBar->GetVisible() || FVisibleScrollBars.Contains(vsbVert)) {
    // The last row must be reachable: the range ends at the last row.
    FVScrollBar->SetRange(FTopRow, std::max(RowCount() - 1, 0));
    FVScrollBar->SetLargeChangeValue(std::max(FullVisibleRows(), 1));
  }
}

void TKxTFDays::ScrollBarScroll(TObject* Sender, TScrollCode Code, Integer& ScrollPos) {
  if (Loading()) return;
  {
    TKxTFWatch Alive(FHint->Watches());  // the focus and edit handlers may free this view
    // Taking the focus and closing the edit come before any movement. If the view is gone or the
    // edit stays open, the grid does not scroll.
    FocusView();
    if (Alive.Gone || !FinishEditApptKept()) return;
  }
  // The remaining codes are ignored; dragging the thumb is followed through scTrack while it
  // happens.
  if (Code != scLineUp && Code != scLineDown && Code != scPageUp && Code != scPageDown &&
      Code != scTrack)
    return;
  if (Sender == FVScrollBar) {
    // The range runs to the last row, so stepping down is limited here to a full last page: with
    // 48 rows and 10 whole ones visible, the top row stops at 38. ScrollPos is a reference, so the
    // bar receives the corrected position.
    if (Code == scLineDown || Code == scPageDown)
      ScrollPos = std::min(ScrollPos, RowCount() - FullVisibleRows());
    SetTopRow(std::max(ScrollPos, 0));
  } else if (Sender == FHScrollBar) {
    // If the columns from FLeftCol on already fit, moving further right would only open empty
    // space, so the position is put back.
    if (ScrollPos > FLeftCol && FLeftCol >= 0) {
      Integer Sum = 0;
      for (Integer C = FLeftCol; C < FCols->Count(); ++C) Sum += FCols->Items(C)->GetWidth();
      if (Sum <= GetDataWidth()) ScrollPos = FLeftCol;
    }
    if (FCols->Count() > 0) SetLeftCol(std::clamp(ScrollPos, 0, FCols->Count() - 1));
  }
  // At design time a scroll changes what the form file holds.
  if (Designing() && HandleAllocated() && !ComponentState().Contains(csUpdating)) {
    try {
      if (TCustomForm* F = GetParentForm(this))
        if (IDesignerHook* D = F->GetDesigner()) D->Modified();
    } catch (...) {
      // a designer that fails to take the news does not stop the scroll
    }
  }
}

// ---------------------------------------------------------------------------
// Scrolling and focus
// ---------------------------------------------------------------------------
void TKxTFDays::SetTopRow(Integer Value) {
  // A value past the end becomes the last row, while a negative one raises below.
  Value = std::min(Value, std::max(RowCount() - 1, 0));
  if (Value == FTopRow) return;
  if (Value < 0) throw EKxTFDaysError(RsERowIndexOutOfBounds);
  // The editor lies over the grid at the old scroll position, so it is closed first; if that
  // fails, the top row stays as it is.
  if (!FinishEditApptKept()) return;
  FTopRow = Value;
  if (Loading()) return;
  // The position is held within the bar's present maximum; CheckSBVis sets the true range right
  // after.
  FVScrollBar->SetRange(std::min(Value, FVScrollBar->GetMax()), FVScrollBar->GetMax());
  CheckSBVis();
  Invalidate();
}

void TKxTFDays::SetLeftCol(Integer Value) {
  if (Value == FLeftCol) return;
  if (FCols->Count() == 0 && !Loading()) {
    // With no columns, -1 is the one accepted value.
    if (Value != -1) throw EKxTFDaysError(RsEColumnIndexOutOfBounds);
    FLeftCol = -1;
    Invalidate();
    return;
  }
  // A form file holds the left column before its columns are read.
  if (!Loading() && (Value < 0 || Value >= FCols->Count()))
    throw EKxTFDaysError(RsEColumnIndexOutOfBounds);
  FLeftCol = Value;
  if (Loading()) return;
  FHScrollBar->SetRange(std::min(Value, FHScrollBar->GetMax()), FHScrollBar->GetMax());
  if (!FCols->Updating()) Refresh3();
}

void TKxTFDays::FocusView() {
  // SetFocus raises for a control that is hidden or cannot take the focus, so both are tested
  // first. At design time the focus stays with the designer.
  if (!Designing() && Showing() && CanFocus()) SetFocus();
}

// Answers -1 while the view lacks the focus, although FFocusedRow is kept, so the row is there
// again when the focus returns.
Integer TKxTFDays::GetFocusedRow() { return Focused() ? FFocusedRow : -1; }
Integer TKxTFDays::GetFocusedCol() { return Focused() ? FFocusedCol : -1; }

void TKxTFDays::SetFocusedRow(Integer Value) {
  // With time blocks in use, a row outside them cannot take the focus and the request is dropped
  // without an error. The test precedes the bounds check.
  if (Value != -1 && FTimeBlocks->Count() > 0 && RowToTimeBlock(Value) < 0) return;
  if (Value == FFocusedRow) return;
  if (Value < -1 || Value >= RowCount()) throw EKxTFDaysError(RsERowIndexOutOfBounds);
  // Stored before the events run, so that handlers already see the new row.
  FFocusedRow = Value;
  // Taking the focus and the focus events run handlers that may free this
  // view.
  TKxTFWatch Alive(FHint->Watches());
  FocusView();
  if (Alive.Gone) return;
  // With an appointment selected, the grid does not scroll to follow the focused row.
  if (!FSelAppt && Value >= 0) RowInView(Value);
  if (Alive.Gone) return;
  if (OnFocusedRowChanged) OnFocusedRowChanged(this);
  if (!Alive.Gone) Invalidate();
}

void TKxTFDays::SetFocusedCol(Integer Value) {
  if (Value == FFocusedCol) return;
  if (Value < -1 || Value >= FCols->Count()) throw EKxTFDaysError(RsEColumnIndexOutOfBounds);
  FFocusedCol = Value;
  TKxTFWatch Alive(FHint->Watches());  // as in SetFocusedRow
  FocusView();
  // While the columns are being updated the focus is just recorded; scrolling, the event and the
  // repaint are left out.
  if (Alive.Gone || FCols->Updating()) return;
  if (Value >= 0) ColInView(Value);
  if (Alive.Gone) return;
  if (OnFocusedColChanged) OnFocusedColChanged(this);
  if (!Alive.Gone) Invalidate();
}

// Scrolls no further than needed: with 10 whole rows visible from row 0, row 12 makes the top row
// 3, so row 12 ends up last.
void TKxTFDays::RowInView(Integer Row) {
  EnsureRow(Row);
  if (Row < FTopRow) {
    SetTopRow(Row);
  } else if (Row > FTopRow + FullVisibleRows() - 1) {
    SetTopRow(std::max(Row - FullVisibleRows() + 1, 0));
  }
}

void TKxTFDays::ColInView(Integer Col) {
  EnsureCol(Col);
  if (Col < FLeftCol) {
    SetLeftCol(Col);
    return;
  }
  if (Col <= RightCol()) return;
  const Integer W = GetDataWidth();
  // Adds widths backwards from the wanted column until the view is full. With a width of 250 and
  // columns of 100, column 5 reaches 300 at column 3, so column 4 becomes the left one. A column
  // wider than the view stops at once, and the final min puts it at the left edge itself.
  Integer Sum = 0, C = Col;
  for (; C >= 0; --C) {
    Sum += FCols->Items(C)->GetWidth();
    if (Sum >= W) break;
  }
  SetLeftCol(std::min(std::max(C + 1, 0), Col));
}

TKxTFSched* TKxTFDays::GetFocusedSchedule() {
  const Integer C = GetFocusedCol();
  return C >= 0 ? FCols->Items(C)->Schedule() : nullptr;
}

// ---------------------------------------------------------------------------
// Manager notifications
// ---------------------------------------------------------------------------
void TKxTFDays::RefreshControl() {
  RefreshMaps();
  TKxTFControl::RefreshControl();
}

void TKxTFDays::ReqSchedNotification(TKxTFSched* Schedule) {
  TKxTFControl::ReqSchedNotification(Schedule);
  // A column's title handler may free columns or this view.
  TKxTFWatch Alive(FHint->Watches());
  // The key is copied before the loop, so later comparisons do not depend on Schedule after a
  // handler has run.
  const String Name = Schedule->SchedName();
  const TDateTime Day = std::trunc(Schedule->SchedDate());
  // Goes by index and reads Count anew each time, since Connect may lead to columns being removed,
  // which would upset an iterator.
  for (Integer I = 0; !Alive.Gone && I < FCols->Count(); ++I) {
    TKxTFDaysCol* C = FCols->Items(I);
    if (SameTFKey(C->GetSchedName(), Name) && std::trunc(C->GetSchedDate()) == Day) C->Connect();
  }
}

void TKxTFDays::RelSchedNotification(TKxTFSched* Schedule) {
  // The columns drop their pointers before the inherited handling of the release.
  for (TCollectionItem* I : *FCols) {
    auto* C = static_cast<TKxTFDaysCol*>(I);
    if (C->Schedule() == Schedule) C->Disconnect();
  }
  TKxTFControl::RelSchedNotification(Schedule);
}

void TKxTFDays::SetScheduleManager(TKxTFScheduleManager* Value) {
  if (Value == FScheduleManager) return;
  if (!FinishEditApptKept()) return;  // may raise: nothing has changed yet
  // The edit has just been finished, so nothing is left to commit. The pointers are dropped while
  // the old manager is still set, because they belong to its appointments.
  ForgetAppts(false);
  // Disconnecting has to happen under the old manager and connecting under the new one, so the
  // inherited setter sits between the two loops.
  for (TCollectionItem* I : *FCols) static_cast<TKxTFDaysCol*>(I)->Disconnect();
  TKxTFControl::SetScheduleManager(Value);
  for (TCollectionItem* I : *FCols) static_cast<TKxTFDaysCol*>(I)->Connect();
}

// Marks the release as coming from a column, which lets ReleaseSchedule keep a schedule that
// another column still shows.
void TKxTFDays::ReleaseColumnSchedule(const String& SchedName, TDateTime SchedDate) {
  const bool Was = FColumnReleasing;
  FColumnReleasing = true;
  // Restores the former flag even if the release raises; restoring the saved value and not plain
  // false keeps nested releases right.
  struct TReset {
    bool& F;
    bool V;
    ~TReset() { F = V; }
  } Reset{FColumnReleasing, Was};
  ReleaseSchedule(SchedName, SchedDate);
}

void TKxTFDays::ReleaseSchedule(const String& SchedName, TDateTime SchedDate) {
  // Only a column letting go keeps a schedule that another column shows. A
  // release from outside (the view leaving its manager by any path) or a
  // manager going away takes the schedule out of every column first.
  const bool Keep = FColumnReleasing && FScheduleManager && !FScheduleManager->IsDestroying();
  for (TCollectionItem* I : *FCols) {
    auto* C = static_cast<TKxTFDaysCol*>(I);
    if (!C->Connected() || !SameTFKey(C->GetSchedName(), SchedName) ||
        std::trunc(C->GetSchedDate()) != std::trunc(SchedDate))
      continue;
    // Another connected column shows the same schedule, so it stays. The column letting go must no
    // longer count as connected by now, or it would find itself here and the schedule would be
    // kept.
    if (Keep) return;
    C->Disconnect();
  }
  TKxTFControl::ReleaseSchedule(SchedName, SchedDate);
  // The view left its manager (or the manager is going): the appointments
  // it points at belong to that manager, which frees them without telling
  // views it no longer serves.
  if (!FColumnReleasing && (!FScheduleManager || FScheduleManager->IsDestroying() || ScheduleCount() == 0))
    ForgetAppts(FScheduleManager && !FScheduleManager->IsDestroying());
}

// Finishes the edit where an error must not travel on, as in the destructor. Application is tested
// because it may already be gone when the program ends.
void TKxTFDays::CommitEditReporting() {
  try {
    FinishEditAppt();
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

void TKxTFDays::ForgetAppts(bool Commit) {
  // Called while the manager lets go of the view: an error goes to the
  // application instead of breaking off the manager's work.
  if (Commit) CommitEditReporting();
  if (FEditor) {
    // Cleared before the editor is hidden, so that whatever hiding sets off finds no appointment
    // to write to.
    FEditor->Appt = nullptr;
    FEditor->QuickEntry = false;
    if (FEditor->GetVisible()) FEditor->Hide();
  }
  FSelAppt = nullptr;
  ++FApptsGone;
  DropDragAppt(nullptr);
}

// With a null argument all drag pointers are cleared; otherwise just those that point at the given
// appointment.
void TKxTFDays::DropDragAppt(TKxTFAppt* Appt) {
  auto Drop = [Appt](TKxTFAppt*& P) {
    if (!Appt || P == Appt) P = nullptr;
  };
  Drop(FDragAppt);
  Drop(FDragStart.Appt);
  Drop(FDragCoord.Appt);
  if (DragInfo()) {
    Drop(DragInfo()->Appt);
    // The schedule is dropped only when everything is being forgotten; the loss of one appointment
    // does not end its schedule.
    if (!Appt) DragInfo()->Schedule = nullptr;
  }
}

void TKxTFDays::DestroyApptNotification(TKxTFAppt* Appt) {
  // Marks that appointment pointers may have gone stale; ForgetAppts raises the same count.
  ++FApptsGone;
  if (Appt == FSelAppt) FSelAppt = nullptr;
  if (Appt == FEditor->Appt) FEditor->Appt = nullptr;
  // A drag of the appointment goes on without it: releasing changes nothing.
  DropDragAppt(Appt);
  // No map keeps a freed appointment, whenever the manager's refresh follows.
  for (TCollectionItem* I : *FCols) static_cast<TKxTFDaysCol*>(I)->Map()->Remove(Appt);
  TKxTFControl::DestroyApptNotification(Appt);
}

}  // namespace kx
