// The data grid: options, sorting by title buttons, selection, mouse and
// keys, column and row sizing, layout notifications.
#include "KxDBGrid.h"
#include "KxDBPublished.internal.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Classes.Streaming.h"
#include "KxDBGridConst.h"
#include "KxFormPlacement.h"
#include "StrUtils.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TSortMarker, smNone, smDown, smUp)
VCL_ENUM(TSelectColumn, scDataBase, scGrid)
VCL_ENUM(TKxDBGridLayoutChangeKind, lcLayoutChanged, lcSizeChanged, lcTopLeftChanged)
VCL_ENUM(TKxDBGridControlSize, fcCellSize, fcDesignSize, fcBiggest)

VCL_CLASS(EQuillDbGridException, EQuillException)

namespace {
// Editing, titles, indicator, column resize, column lines, row lines, tabs,
// confirm delete, cancel on exit.
const TDBGridOptions DefaultKxOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
                                      dgRowLines, dgTabs, dgConfirmDelete, dgCancelOnExit};
}  // namespace

// A Default only tells the form streamer which value to leave out of the file; it does not set the
// property, so it has to equal the value a new grid starts with. The order counts as well:
// AutoSizeRows comes before RowResize, RowsHeight and TitleRowHeight, whose setters turn their
// value down while rows size themselves.
VCL_CLASS_EX(TKxDBGrid, TKxExDBGrid, &DefaultFactory<TKxDBGrid>, {
  PublishExWinControl<TKxDBGrid>(Rec);
  // Options is the grid's own: multi-select and always-show-editor are kept
  // here, whichever way the value arrives (form file, RTTI, script).
  Published<TKxDBGrid>(Rec)
      .Prop("Options", &TKxDBGrid::GetOptions, &TKxDBGrid::SetOptions)
      .Type(TDBGridOptionsTypeInfo())
      .Default(DefaultKxOptions)
      .Prop("FixedCols", &TKxDBGrid::GetFixedCols, &TKxDBGrid::SetFixedCols).Default(0)
      .Prop("AutoAppend", &TKxDBGrid::AutoAppend).Default(true)
      .Prop("AutoSort", &TKxDBGrid::AutoSort).Default(true)
      .Prop("SortMarker", &TKxDBGrid::GetSortMarker, &TKxDBGrid::SetSortMarker).Default(smNone)
      .Prop("SortedField", &TKxDBGrid::GetSortedField, &TKxDBGrid::SetSortedField)
      .Prop("ClearSelection", &TKxDBGrid::ClearSelection).Default(true)
      .Prop("MultiSelect", &TKxDBGrid::GetMultiSelect, &TKxDBGrid::SetMultiSelect).Default(false)
      .Prop("ShowGlyphs", &TKxDBGrid::GetShowGlyphs, &TKxDBGrid::SetShowGlyphs).Default(true)
      .Prop("TitleButtons", &TKxDBGrid::GetTitleButtons, &TKxDBGrid::SetTitleButtons).Default(false)
      .Prop("BeepOnError", &TKxDBGrid::BeepOnError).Default(true)
      .Prop("AlternateRowColor", &TKxDBGrid::GetAlternateRowColor, &TKxDBGrid::SetAlternateRowColor)
      .Default(Int64(clNone))
      .Prop("AlternateRowFontColor", &TKxDBGrid::GetAlternateRowFontColor, &TKxDBGrid::SetAlternateRowFontColor)
      .Default(Int64(clNone))
      .Prop("PostOnEnterKey", &TKxDBGrid::PostOnEnterKey).Default(false)
      .Prop("SelectColumn", &TKxDBGrid::SelectColumn).Default(scDataBase)
      .Prop("ShowTitleHint", &TKxDBGrid::ShowTitleHint).Default(false)
      .Prop("ShowCellHint", &TKxDBGrid::ShowCellHint).Default(false)
      .Prop("TitleArrow", &TKxDBGrid::GetTitleArrow, &TKxDBGrid::SetTitleArrow).Default(false)
      .Prop("MaxColumnWidth", &TKxDBGrid::GetMaxColumnWidth, &TKxDBGrid::SetMaxColumnWidth).Default(0)
      .Prop("MinColumnWidth", &TKxDBGrid::GetMinColumnWidth, &TKxDBGrid::SetMinColumnWidth).Default(0)
      .Prop("AutoSizeColumns", &TKxDBGrid::GetAutoSizeColumns, &TKxDBGrid::SetAutoSizeColumns).Default(false)
      .Prop("AutoSizeColumnIndex", &TKxDBGrid::GetAutoSizeColumnIndex, &TKxDBGrid::SetAutoSizeColumnIndex)
      .Default(-1)
      .Prop("CanDelete", &TKxDBGrid::CanDelete).Default(true)
      .Prop("EditControls", &TKxDBGrid::EditControls, &TKxDBGrid::SetEditControls)
      .Prop("AutoSizeRows", &TKxDBGrid::GetAutoSizeRows, &TKxDBGrid::SetAutoSizeRows).Default(true)
      .Prop("ReduceFlicker", &TKxDBGrid::ReduceFlicker).Default(true)
      .Prop("RowResize", &TKxDBGrid::GetRowResize, &TKxDBGrid::SetRowResize).Default(false)
      .Prop("RowsHeight", &TKxDBGrid::GetRowsHeight, &TKxDBGrid::SetRowsHeight).NoDefault()
      .Prop("TitleRowHeight", &TKxDBGrid::GetTitleRowHeight, &TKxDBGrid::SetTitleRowHeight).NoDefault()
      .Prop("WordWrap", &TKxDBGrid::GetWordWrap, &TKxDBGrid::SetWordWrap).Default(false)
      .Prop("ShowMemos", &TKxDBGrid::GetShowMemos, &TKxDBGrid::SetShowMemos).Default(true)
      .Prop("BooleanEditor", &TKxDBGrid::GetBooleanEditor, &TKxDBGrid::SetBooleanEditor).Default(true)
      .Prop("IniStorage", &TKxDBGrid::GetIniStorage, &TKxDBGrid::SetIniStorage)
      .Prop("TitlePopup", &TKxDBGrid::GetTitlePopup, &TKxDBGrid::SetTitlePopup)
      .Prop("SelectColumnsDialogStrings", &TKxDBGrid::SelectColumnsDialogStrings,
            &TKxDBGrid::SetSelectColumnsDialogStrings)
      .Prop("OnCheckButton", &TKxDBGrid::OnCheckButton)
      .Prop("OnGetCellProps", &TKxDBGrid::OnGetCellProps)
      .Prop("OnGetCellParams", &TKxDBGrid::OnGetCellParams)
      .Prop("OnGetBtnParams", &TKxDBGrid::OnGetBtnParams)
      .Prop("OnEditChange", &TKxDBGrid::OnEditChange)
      .Prop("OnShowEditor", &TKxDBGrid::OnShowEditor)
      .Prop("OnTitleBtnClick", &TKxDBGrid::OnTitleBtnClick)
      .Prop("OnTitleBtnDblClick", &TKxDBGrid::OnTitleBtnDblClick)
      .Prop("OnTopLeftChanged", &TKxDBGrid::OnTopLeftChanged)
      .Prop("OnDrawColumnTitle", &TKxDBGrid::OnDrawColumnTitle)
      .Prop("OnShowTitleHint", &TKxDBGrid::OnShowTitleHint)
      .Prop("OnShowCellHint", &TKxDBGrid::OnShowCellHint)
      .Prop("OnTitleArrowMenuEvent", &TKxDBGrid::OnTitleArrowMenuEvent)
      .Prop("OnCheckIfBooleanField", &TKxDBGrid::OnCheckIfBooleanField)
      .Prop("OnColumnResized", &TKxDBGrid::OnColumnResized);
  Published<TKxDBGrid> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
})
VCL_CLASS_EX(TKxSelectDialogColumnStrings, TPersistent, &DefaultFactory<TKxSelectDialogColumnStrings>, {
  Published<TKxSelectDialogColumnStrings>(Rec)
      .Prop("Caption", &TKxSelectDialogColumnStrings::Caption)
      .Prop("RealNamesOption", &TKxSelectDialogColumnStrings::RealNamesOption)
      .Prop("OK", &TKxSelectDialogColumnStrings::OK)
      .Prop("NoSelectionWarning", &TKxSelectDialogColumnStrings::NoSelectionWarning);
})
VCL_CLASS_EX(TKxDBGridControl, TCollectionItem, &DefaultFactory<TKxDBGridControl>, {
  Published<TKxDBGridControl>(Rec)
      .Prop("ControlName", &TKxDBGridControl::ControlName)
      .Prop("FieldName", &TKxDBGridControl::FieldName)
      .Prop("FitCell", &TKxDBGridControl::FitCell).Default(fcCellSize)
      .Prop("LeaveOnEnterKey", &TKxDBGridControl::LeaveOnEnterKey).Default(false)
      .Prop("LeaveOnUpDownKey", &TKxDBGridControl::LeaveOnUpDownKey).Default(false);
})
VCL_CLASS_EX(TKxDBGridControls, TCollection, nullptr, (void)0)

namespace {
constexpr Integer IndicatorWidth = 11;
constexpr Integer ColumnSizingZone = 5;

void Beep(bool Enabled) {
  if (Enabled) MessageBeep(0);
}

// Whether an index on a ';'-separated field list orders the rows by Field
// first: an index on CITY;NAME does not sort by NAME.
bool IndexLeadsWith(const String& List, const String& Field) {
  // Without a ';' End is npos and substr takes the whole list. From CITY;NAME only CITY is
  // compared.
  const size_t End = List.find(';');
  return SameText(Trim(List.substr(0, End)), Field);
}
}  // namespace

// ---------------------------------------------------------------------------
// Small persistent parts
// ---------------------------------------------------------------------------
TKxSelectDialogColumnStrings::TKxSelectDialogColumnStrings()
    : Caption(RsKxDBGridSelectTitle), OK(RsKxDBGridOKCaption), NoSelectionWarning(RsKxDBGridSelectWarning) {}

void TKxSelectDialogColumnStrings::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxSelectDialogColumnStrings*>(Source)) {
    Caption = S->Caption;
    RealNamesOption = S->RealNamesOption;
    OK = S->OK;
    NoSelectionWarning = S->NoSelectionWarning;
    return;
  }
  TPersistent::Assign(Source);
}

void TKxDBGridControl::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxDBGridControl*>(Source)) {
    ControlName = S->ControlName;
    FieldName = S->FieldName;
    FitCell = S->FitCell;
    LeaveOnEnterKey = S->LeaveOnEnterKey;
    LeaveOnUpDownKey = S->LeaveOnUpDownKey;
    // Cleared instead of copied, since a size noted for the item's former control need not fit the
    // newly named one.
    DesignWidth = DesignHeight = 0;
    return;
  }
  TCollectionItem::Assign(Source);
}

TKxDBGridControls::TKxDBGridControls(TKxDBGrid* Grid)
    : TCollection(TKxDBGridControl::StaticClass()), FGrid(Grid) {}

TPersistent* TKxDBGridControls::GetOwner() const { return FGrid; }

TKxDBGridControl* TKxDBGridControls::ControlByField(const String& FieldName) const {
  for (TCollectionItem* I : *this) {
    auto* C = static_cast<TKxDBGridControl*>(I);
    if (SameText(C->FieldName, FieldName)) return C;
  }
  return nullptr;
}

TKxDBGridControl* TKxDBGridControls::ControlByName(const String& ControlName) const {
  for (TCollectionItem* I : *this) {
    auto* C = static_cast<TKxDBGridControl*>(I);
    if (SameText(C->ControlName, ControlName)) return C;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------
TKxDBGrid::TKxDBGrid(TComponent* AOwner)
    : TKxExDBGrid(AOwner),
      FControls(std::make_unique<TKxDBGridControls>(this)),
      FIniLink(std::make_unique<TKxIniLink>()),
      FDialogStrings(std::make_unique<TKxSelectDialogColumnStrings>()) {
  // Data cells are drawn by this grid; the framework's own default drawing
  // stays for the fixed cells.
  FControls->SetPropName("EditControls");
  // Goes through this class's setter, so that the multi-select and editor flags kept here and the
  // base grid's options start in step.
  SetOptions(DefaultKxOptions);
  FIniLink->OnSave = [this](TObject*) { Save(); };
  FIniLink->OnLoad = [this](TObject*) { Load(); };
  FRowsHeight = GetDefaultRowHeight();
  FTitleRowHeight = RowCount() > 0 ? RowHeights(0) : FRowsHeight;
}

TKxDBGrid::~TKxDBGrid() {
  // The control is hidden while the grid is still whole. The links are only forgotten below, as
  // the grid does not own them.
  HideCurrentControl();
  FLinks.clear();
}

void TKxDBGrid::Loaded() {
  // Has to come first: it clears csLoading, and both ApplyFixedCols and DoAutoSizeColumns return
  // at once while that flag is set.
  TKxExDBGrid::Loaded();
  // The controls are searched for only now, when the whole form has been read and each one the
  // items refer to can exist.
  for (TCollectionItem* I : *FControls)
    if (TWinControl* C = FindEditControl(static_cast<TKxDBGridControl*>(I))) C->Hide();
  ApplyFixedCols();
  DoAutoSizeColumns();
}

// Older form files stored these settings as flags under other names; they
// are read, never written.
void TKxDBGrid::DefineProperties(TFiler* Filer) {
  TKxExDBGrid::DefineProperties(Filer);
  Filer->DefineProperty(
      "AlternRowColor", [this](TReader* R) { SetAlternateRowColor(R->ReadBoolean() ? TColor(0xCCCCCC) : clNone); },
      nullptr, false);
  Filer->DefineProperty(
      "AlternRowFontColor", [this](TReader* R) { SetAlternateRowFontColor(R->ReadBoolean() ? clBlack : clNone); },
      nullptr, false);
  Filer->DefineProperty("PostOnEnter", [this](TReader* R) { PostOnEnterKey = R->ReadBoolean(); }, nullptr, false);
}

void TKxDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExDBGrid::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FIniStorage) {
    // Set directly and not through SetIniStorage, which would call back into a component that is
    // being destroyed.
    FIniStorage = nullptr;
    FIniLink->SetStorage(nullptr);
  }
  if (AComponent == FTitlePopup) FTitlePopup = nullptr;
  if (AComponent == FCurrentControl) {
    FCurrentControl = nullptr;
    FCurrentItem = nullptr;
  }
}

// Null also stands for a closed dataset, so the callers need just one test before they move or
// read records.
TDataSet* TKxDBGrid::LinkedDataSet() const { return DataLink()->Active() ? DataLink()->DataSet() : nullptr; }

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------
TDBGridOptions TKxDBGrid::GetOptions() const {
  TDBGridOptions O = TKxExDBGrid::GetOptions();
  // Both flags are taken from the grid's own fields, because SetOptions keeps dgAlwaysShowEditor
  // from the base and the base cannot report it.
  O -= TDBGridOptions{dgMultiSelect, dgAlwaysShowEditor};
  if (FMultiSelect) O.Include(dgMultiSelect);
  if (FAlwaysShowEditor) O.Include(dgAlwaysShowEditor);
  return O;
}

void TKxDBGrid::SetOptions(TDBGridOptions V) {
  FMultiSelect = V.Contains(dgMultiSelect);
  // Row selection wins: with dgRowSelect there is no single cell for a permanent editor.
  FAlwaysShowEditor = V.Contains(dgAlwaysShowEditor) && !V.Contains(dgRowSelect);
  // The framework grid does the bookmark work of a multi-selection; the
  // editor is shown by this grid when a cell is entered.
  TDBGridOptions Base = V - TDBGridOptions{dgAlwaysShowEditor};
  TKxExDBGrid::SetOptions(Base);
  // Read back after the base call, which sets the low-level options from the data grid's. Row
  // sizing and the permanent editor are added last, or that call would undo them.
  TGridOptions G = TCustomGrid::GetOptions();
  if (FRowResize && !FAutoSizeRows) G.Include(goRowSizing);
  else G.Exclude(goRowSizing);
  if (FAlwaysShowEditor && !V.Contains(dgRowSelect)) G.Include(goAlwaysShowEditor);
  TCustomGrid::SetOptions(G);
}

void TKxDBGrid::SetMultiSelect(bool V) {
  TDBGridOptions O = GetOptions();
  if (V) O.Include(dgMultiSelect);
  else O.Exclude(dgMultiSelect);
  SetOptions(O);
}

void TKxDBGrid::SetTitleButtons(bool V) {
  if (FTitleButtons == V) return;
  FTitleButtons = V;
  Invalidate();
}

void TKxDBGrid::SetSortedField(const String& V) {
  if (FSortedField == V) return;
  FSortedField = V;
  Invalidate();
}

void TKxDBGrid::SetSortMarker(TSortMarker V) {
  if (FSortMarker == V) return;
  FSortMarker = V;
  if (!FSortMarkerUpdating) Invalidate();
}

bool TKxDBGrid::SortMarkerAssigned(const String& AFieldName) {
  // The empty test keeps a column without a field name from matching an empty FSortedField, which
  // stands for no sorting.
  return !AFieldName.empty() && SameText(AFieldName, FSortedField);
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------
void TKxDBGrid::SelectAll() {
  TDataSet* DS = LinkedDataSet();
  if (!FMultiSelect || !DS) return;
  // The selection list works on the current record, so each record has to be made current once;
  // the time taken grows with the dataset. The bookmark brings the user back to the starting
  // record.
  TBookmark Saved = DS->GetBookmark();
  DS->DisableControls();
  try {
    DS->First();
    while (!DS->Eof()) {
      SelectedRows()->SetCurrentRowSelected(true);
      DS->Next();
    }
  } catch (...) {
    DS->GotoBookmark(Saved);
    DS->EnableControls();
    throw;
  }
  // Moves back before the controls are enabled, so that they refresh once and at the old record.
  DS->GotoBookmark(Saved);
  DS->EnableControls();
  Invalidate();
}

void TKxDBGrid::UnselectAll() {
  SelectedRows()->Clear();
  Invalidate();
}

void TKxDBGrid::ToggleRowSelection() {
  if (!FMultiSelect || !LinkedDataSet()) return;
  SelectedRows()->SetCurrentRowSelected(!SelectedRows()->GetCurrentRowSelected());
  Invalidate();
}

void TKxDBGrid::GotoSelection(Integer Index) {
  TDataSet* DS = LinkedDataSet();
  if (!FMultiSelect || !DS || Index < 0 || Index >= SelectedRows()->Count()) return;
  DS->GotoBookmark(SelectedRows()->Items(Index));
}

Integer TKxDBGrid::SelCount() {
  if (!FMultiSelect || !DataLink()->Active()) return 0;
  return SelectedRows()->Count();
}

bool TKxDBGrid::ActiveRowSelected() {
  return FMultiSelect && DataLink()->Active() && SelectedRows()->GetCurrentRowSelected();
}

void TKxDBGrid::SetRow(Integer V) {
  // V is a raw grid row, titles included, and the dataset is moved rather than the cursor. With
  // one title row, V = 4 and active record 1, Target is 3 and MoveBy gets 2. Title rows and rows
  // without a record beep.
  const Integer Target = V - TitleOffset();
  if (LinkedDataSet() && Target >= 0 && Target < DataLink()->GetRecordCount()) {
    DataLink()->MoveBy(Target - DataLink()->ActiveRecord());
    return;
  }
  Beep(BeepOnError);
}

void TKxDBGrid::DisableScroll() { ++FDisableCount; }

void TKxDBGrid::EnableScroll() {
  // An extra call is ignored. Calls nest, and only the last one scrolls, by 0, to make up for what
  // was skipped.
  if (FDisableCount == 0) return;
  if (--FDisableCount == 0 && DataLink()->Active()) Scroll(0);
}

void TKxDBGrid::Scroll(Integer Distance) {
  if (FDisableCount > 0) return;
  TKxExDBGrid::Scroll(Distance);
  // Scrolling may shift painted rows as they are. When an alternate color is set and differs from
  // the grid's own, the whole grid is repainted so that the striping fits the new rows.
  auto Differs = [](TColor C, TColor Own) { return C != clNone && C != Own; };
  if (Differs(FAlternateRowColor, GetColor()) || Differs(FAlternateRowFontColor, GetFont()->GetColor()))
    Invalidate();
}

// ---------------------------------------------------------------------------
// Layout notifications
// ---------------------------------------------------------------------------
void TKxDBGrid::RegisterLayoutChangeLink(TKxDBGridLayoutChangeLink* Link) {
  // Null and repeated links are dropped, so each link is told once. The grid keeps bare pointers:
  // a link has to unregister before it is destroyed.
  if (Link && std::find(FLinks.begin(), FLinks.end(), Link) == FLinks.end()) FLinks.push_back(Link);
}

void TKxDBGrid::UnregisterLayoutChangeLink(TKxDBGridLayoutChangeLink* Link) {
  FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), Link), FLinks.end());
}

void TKxDBGrid::NotifyLayoutChange(TKxDBGridLayoutChangeKind Kind) {
  // A link may unregister itself while it is told.
  std::vector<TKxDBGridLayoutChangeLink*> Links = FLinks;
  // The copy may be out of date: an earlier handler can have removed a later link, so each is
  // looked up again before it is called.
  for (TKxDBGridLayoutChangeLink* L : Links)
    if (std::find(FLinks.begin(), FLinks.end(), L) != FLinks.end() && L->OnChange) L->OnChange(this, Kind);
  if (FCurrentControl && FCurrentControl->GetVisible() && !FInLayoutNotify) {
    // Stops a layout change raised while the control is being placed from placing it again. It is
    // reset on an exception too, or the control would no longer follow the grid.
    FInLayoutNotify = true;
    try {
      PlaceControl(FCurrentControl, Col(), Row());
    } catch (...) {
      FInLayoutNotify = false;
      throw;
    }
    FInLayoutNotify = false;
  }
}

void TKxDBGrid::SetFixedCols(Integer V) {
  V = std::max(0, V);
  if (FFixedDataCols == V) return;
  // Stored without an upper limit, because the number of columns can still change; ApplyFixedCols
  // fits it to the columns each time.
  FFixedDataCols = V;
  ApplyFixedCols();
}

// The framework grid counts the indicator among its fixed columns and resets
// them on every layout; at least one data column keeps scrolling.
void TKxDBGrid::ApplyFixedCols() {
  if (!DataLink()->Active() || ComponentState().Contains(csLoading)) return;
  // With 3 columns and 5 wanted, N becomes 2, while FFixedDataCols keeps the 5 for a later layout
  // with more columns. The framework wants the fixed count below ColCount, hence the test that
  // follows.
  const Integer N = std::clamp(FFixedDataCols, 0, std::max(0, Columns()->Count() - 1));
  if (IndicatorOffset() + N < ColCount()) TCustomGrid::SetFixedCols(IndicatorOffset() + N);
  EnsureScrolledColumn();
}

// The first column after the fixed ones that shows (the first scrolled one
// when all are hidden).
Integer TKxDBGrid::CalcLeftColumn() {
  const Integer First = TCustomGrid::FixedCols();
  for (Integer I = First; I < ColCount(); ++I)
    if (ColWidths(I) > 0) return I;
  return std::min(First, ColCount() - 1);
}

// The cursor never rests on a fixed or hidden column left of the first one
// that shows.
void TKxDBGrid::EnsureScrolledColumn() {
  if (!DataLink()->Active() || ColCount() <= TCustomGrid::FixedCols()) return;
  const Integer Left = CalcLeftColumn();
  if (Col() < Left) SetCol(Left);
}

void TKxDBGrid::LayoutChanged() {
  TKxExDBGrid::LayoutChanged();
  // The order matters: fixed columns first, since the base has just reset them, then limits, then
  // fitting, and the links last, so that they see the final widths.
  ApplyFixedCols();
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  ClampWidths();
  DoAutoSizeColumns();
  NotifyLayoutChange(lcLayoutChanged);
}

void TKxDBGrid::Resize() {
  TKxExDBGrid::Resize();
  DoAutoSizeColumns();
  NotifyLayoutChange(lcSizeChanged);
}

void TKxDBGrid::TopLeftChanged() {
  TKxExDBGrid::TopLeftChanged();
  // The highlight of a selected row runs across all columns, so a sideways scroll has to redraw
  // the row.
  if (TKxExDBGrid::GetOptions().Contains(dgRowSelect)) InvalidateRow(Row());
  // The pressed title is remembered by its column number, which after scrolling may no longer lie
  // under the mouse.
  StopTracking();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
  NotifyLayoutChange(lcTopLeftChanged);
}

void TKxDBGrid::ColWidthsChanged() {
  TKxExDBGrid::ColWidthsChanged();
  if (!FInAutoSize) ClampWidths();
  EnsureScrolledColumn();
  NotifyLayoutChange(lcLayoutChanged);
}

// ---------------------------------------------------------------------------
// Column widths
// ---------------------------------------------------------------------------
Integer TKxDBGrid::FirstVisibleColumn() const {
  for (Integer I = 0; I < Columns()->Count(); ++I)
    if (Columns()->Items(I)->Visible()) return I;
  return -1;
}

Integer TKxDBGrid::LastVisibleColumn() const {
  for (Integer I = Columns()->Count() - 1; I >= 0; --I)
    if (Columns()->Items(I)->Visible()) return I;
  return -1;
}

void TKxDBGrid::SetAutoSizeColumns(bool V) {
  if (FAutoSizeColumns == V) return;
  FAutoSizeColumns = V;
  DoAutoSizeColumns();
}

void TKxDBGrid::SetAutoSizeColumnIndex(Integer V) {
  if (FAutoSizeColumnIndex == V) return;
  // -1 spreads the width over all visible columns, -2 gives the rest to the last visible one, and
  // 0 or more names a column. Anything lower is taken as -2.
  FAutoSizeColumnIndex = std::max(-2, V);
  DoAutoSizeColumns();
}

void TKxDBGrid::SetMinColumnWidth(Integer V) {
  FMinColumnWidth = std::max(0, V);
  DoMinColWidth();
}

void TKxDBGrid::SetMaxColumnWidth(Integer V) {
  FMaxColumnWidth = std::max(0, V);
  DoMaxColWidth();
}

void TKxDBGrid::ClampWidths() {
  // The maximum is applied last and wins if the limits cross: with a minimum of 100 and a maximum
  // of 60, a column of 40 goes to 100 and then to 60.
  DoMinColWidth();
  DoMaxColWidth();
}

void TKxDBGrid::DoMinColWidth() {
  if (FAutoSizeColumns || FMinColumnWidth <= 0 || FInAutoSize) return;
  // SetWidth comes back through ColWidthsChanged and ClampWidths; the flag makes that inner call
  // return at once.
  FInAutoSize = true;
  for (Integer I = 0; I < Columns()->Count(); ++I) {
    TColumn* C = Columns()->Items(I);
    if (C->Visible() && C->Width() < FMinColumnWidth) C->SetWidth(FMinColumnWidth);
  }
  FInAutoSize = false;
}

void TKxDBGrid::DoMaxColWidth() {
  if (FAutoSizeColumns || FMaxColumnWidth <= 0 || FInAutoSize) return;
  FInAutoSize = true;
  for (Integer I = 0; I < Columns()->Count(); ++I) {
    TColumn* C = Columns()->Items(I);
    if (C->Visible() && C->Width() > FMaxColumnWidth) C->SetWidth(FMaxColumnWidth);
  }
  FInAutoSize = false;
}

void TKxDBGrid::DoAutoSizeColumns() {
  // While the user drags a column border nothing is fitted; MouseUp calls this method again when
  // the drag is over.
  if (!FAutoSizeColumns || FInAutoSize || Columns()->Count() == 0 || FGridState == gsColSizing) return;
  if (ComponentState().Contains(csLoading)) return;
  const TDBGridOptions O = TKxExDBGrid::GetOptions();
  const Integer Line = O.Contains(dgColLines) ? GetGridLineWidth() : 0;
  Integer Avail = GetClientWidth();
  if (O.Contains(dgIndicator)) Avail -= Line + IndicatorWidth;
  std::vector<TColumn*> Vis;
  for (Integer I = 0; I < Columns()->Count(); ++I)
    if (Columns()->Items(I)->Visible()) Vis.push_back(Columns()->Items(I));
  if (Vis.empty()) return;
  // Changing widths can scroll the grid sideways, so the first scrolled column is put back at the
  // end.
  const Integer SaveLeft = LeftCol();
  FInAutoSize = true;
  BeginLayout();
  try {
    if (FAutoSizeColumnIndex == -1) {
      // Each visible column brings one grid line. With a client width of 314, an indicator,
      // 1-pixel lines and columns of 50 and 100, Avail is 302 and then 300, the factor is 2 and
      // the columns become 100 and 200.
      Avail -= Line * Integer(Vis.size());
      Integer Sum = 0;
      for (TColumn* C : Vis) Sum += C->Width();
      const double Factor = double(Avail) / double(Sum > 0 ? Sum : 1);
      if (Factor != 1.0) {
        Integer Used = 0;
        for (size_t I = 0; I + 1 < Vis.size(); ++I) {
          Integer W = std::max(1, Integer(std::lround(Vis[I]->Width() * Factor)));
          Vis[I]->SetWidth(W);
          Used += W;
        }
        // The last column takes what is left instead of its own rounded share, so rounding leaves
        // no gap: 100 pixels over three equal columns give 33, 33 and 34.
        Vis.back()->SetWidth(std::max(1, Avail - Used));
      }
    } else if (FAutoSizeColumnIndex == -2) {
      Integer Others = 0;
      for (size_t I = 0; I + 1 < Vis.size(); ++I) Others += Vis[I]->Width() + Line;
      Integer W = Avail - Others - Line;
      if (W > 0) Vis.back()->SetWidth(W);
    } else if (FAutoSizeColumnIndex <= LastVisibleColumn()) {
      // The index is in range here: the setter keeps it at -2 or above, and it does not exceed the
      // last visible column. A hidden target is left as it is.
      TColumn* Target = Columns()->Items(FAutoSizeColumnIndex);
      Integer Others = 0;
      for (TColumn* C : Vis)
        if (C != Target) Others += C->Width() + Line;
      Integer W = Avail - Others - Line;
      if (W > 0 && Target->Visible()) Target->SetWidth(W);
    }
  } catch (...) {
    EndLayout();
    FInAutoSize = false;
    throw;
  }
  EndLayout();
  // Reset only after EndLayout, because the layout change that follows from it calls this method
  // again.
  FInAutoSize = false;
  if (LeftCol() != SaveLeft && SaveLeft < ColCount()) SetLeftCol(SaveLeft);
}

void TKxDBGrid::InitializeColumnsWidth(Integer MinWidth, Integer MaxWidth, const std::vector<Integer>& Widths,
                                       bool CheckTitles) {
  // Fitting is off while the widths are set, or it would spread them over the grid at once.
  const bool SaveAuto = FAutoSizeColumns;
  FAutoSizeColumns = false;
  const Integer First = Widths.empty() ? 0 : Widths.front();
  // A positive limit is stored, 0 keeps the present one, and a negative one takes the first entry
  // of Widths, or 0 if there is none.
  if (MinWidth > 0) FMinColumnWidth = MinWidth;
  else if (MinWidth < 0) FMinColumnWidth = std::max(0, First);
  if (MaxWidth > 0) FMaxColumnWidth = MaxWidth;
  else if (MaxWidth < 0) FMaxColumnWidth = std::max(0, First);
  BeginLayout();
  try {
    size_t K = 0;
    for (Integer I = 0; I < Columns()->Count(); ++I) {
      TColumn* C = Columns()->Items(I);
      if (!C->Visible()) continue;
      // The last entry serves all further columns: Widths of 80 and 120 give 80, 120, 120 and so
      // on. K counts visible columns only, so a hidden one uses up no entry.
      Integer W = Widths.empty() ? 0 : Widths[std::min(K, Widths.size() - 1)];
      ++K;
      if (W <= 0) W = C->DefaultWidth();
      if (CheckTitles && TKxExDBGrid::GetOptions().Contains(dgTitles)) {
        Canvas()->SetFont(C->Title()->Font());
        W = std::max(W, Canvas()->TextWidth(C->Title()->Caption()) + 4);
      }
      if (MinWidth >= 0 && FMinColumnWidth > 0) W = std::max(W, FMinColumnWidth);
      if (MaxWidth >= 0 && FMaxColumnWidth > 0) W = std::min(W, FMaxColumnWidth);
      C->SetWidth(W);
    }
  } catch (...) {
    EndLayout();
    FAutoSizeColumns = SaveAuto;
    throw;
  }
  EndLayout();
  FAutoSizeColumns = SaveAuto;
}

// ---------------------------------------------------------------------------
// Row heights
// ---------------------------------------------------------------------------
void TKxDBGrid::SetAutoSizeRows(bool V) {
  if (FAutoSizeRows == V) return;
  FAutoSizeRows = V;
  // Rows that size themselves cannot be dragged. Setting the options again makes SetOptions work
  // out goRowSizing anew.
  if (V) FRowResize = false;
  SetOptions(GetOptions());
  ApplyRowHeights();
}

void TKxDBGrid::SetRowResize(bool V) {
  FRowResize = V && !FAutoSizeRows;
  SetOptions(GetOptions());
}

void TKxDBGrid::SetRowsHeight(Integer V) {
  if (FAutoSizeRows) {
    // The given height is ignored; the field takes the height in use, so that reading the property
    // back gives the real one.
    FRowsHeight = GetDefaultRowHeight();
    return;
  }
  FRowsHeight = std::max(1, V);
  ApplyRowHeights();
}

void TKxDBGrid::SetTitleRowHeight(Integer V) {
  if (FAutoSizeRows || !TKxExDBGrid::GetOptions().Contains(dgTitles)) return;
  FTitleRowHeight = std::max(1, V);
  ApplyRowHeights();
}

void TKxDBGrid::ApplyRowHeights() {
  if (FAutoSizeRows) {
    FRowsHeight = GetDefaultRowHeight();
    return;
  }
  // SetDefaultRowHeight gives every row the same height, the title included, so the title's height
  // is set again after it.
  const Integer Title = FTitleRowHeight;
  SetDefaultRowHeight(FRowsHeight);
  if (TitleOffset() > 0 && RowCount() > 0 && Title > 0) {
    FTitleRowHeight = Title;
    SetRowHeights(0, Title);
  }
  // The base layout is called directly, past this class's clamping and notifying. It can set the
  // title row anew, which is why its height is applied once more.
  TKxExDBGrid::LayoutChanged();
  if (TitleOffset() > 0 && RowCount() > 0 && Title > 0) SetRowHeights(0, Title);
}

void TKxDBGrid::RowHeightsChanged() {
  TKxExDBGrid::RowHeightsChanged();
  if (!FRowResize || FAutoSizeRows) return;
  // Dragging one row changes the height of all: the first row that differs gives the new default.
  // The scan starts at TopRow, so the title row is left out. FRowsHeight is stored before
  // SetDefaultRowHeight, so a nested call finds equal heights and stops.
  for (Integer R = TopRow(); R < RowCount(); ++R)
    if (RowHeights(R) != FRowsHeight) {
      FRowsHeight = RowHeights(R);
      SetDefaultRowHeight(FRowsHeight);
      break;
    }
}

// ---------------------------------------------------------------------------
// Title buttons and sorting
// ---------------------------------------------------------------------------
TColumn* TKxDBGrid::DataColumnAt(Integer RawCol) const {
  // With an indicator the offset is 1, so raw column 3 is data column 2 and raw column 0 gives
  // null.
  Integer I = RawCol - IndicatorOffset();
  return I >= 0 && I < Columns()->Count() ? Columns()->Items(I) : nullptr;
}

void TKxDBGrid::CheckTitleButton(Integer ACol, Integer ARow, bool& Enabled) {
  Enabled = true;
  if (!OnCheckButton) return;
  TColumn* C = ACol >= 0 && ACol < Columns()->Count() ? Columns()->Items(ACol) : nullptr;
  OnCheckButton(this, ACol, C ? C->Field() : nullptr, Enabled);
}

void TKxDBGrid::StopTracking() {
  if (!FTracking) return;
  // The flags are cleared before the capture is released, so that a message sent by the release
  // finds the tracking over.
  FTracking = false;
  FPressed = false;
  SetMouseCapture(false);
  for (Integer R = 0; R < TitleOffset(); ++R) InvalidateRow(R);
}

void TKxDBGrid::TrackButton(Integer X, Integer Y) {
  TGridCoord Cell = MouseCoord(X, Y);
  TRect CR = GetClientRect();
  bool Inside = X >= CR.Left && X < CR.Right && Y >= CR.Top && Y < CR.Bottom;
  // The button looks pressed only over the title where the press began; sliding off releases it
  // and sliding back presses it again. Titles are redrawn only when this changes.
  bool Now = Inside && Cell.Y >= 0 && Cell.Y < TitleOffset() && Cell.X == FPressedCol;
  if (Now != FPressed) {
    FPressed = Now;
    for (Integer R = 0; R < TitleOffset(); ++R) InvalidateRow(R);
  }
}

void TKxDBGrid::DoTitleClick(Integer ACol, TField* AField) {
  TDataSet* DS = LinkedDataSet();
  bool Done = false;
  // The index properties are looked up by name, so no particular dataset class is needed, only one
  // that publishes both.
  if (AutoSort && AField && DS && IsPublishedProp(DS, "IndexDefs") && IsPublishedProp(DS, "IndexName")) {
    auto* Defs = dynamic_cast<TIndexDefs*>(GetObjectProp(DS, "IndexDefs"));
    if (Defs) {
      // smUp stands for a descending order. The loop looks for an index that runs the other way:
      // with smDown it passes over an ascending index and stops at a descending one. If there is
      // none, Found is the last index that fits the field.
      bool Descending = FSortMarker == smUp;
      TIndexDef* Found = nullptr;
      for (Integer I = 0; I < Defs->Count(); ++I) {
        TIndexDef* D = Defs->Items(I);
        if (!IndexLeadsWith(D->Fields(), AField->FieldName())) continue;
        Found = D;
        const bool IsDesc = D->Options().Contains(ixDescending);
        if (IsDesc != Descending) break;
      }
      if (Found) {
        SetSortedField(AField->FieldName());
        SetSortMarker(Found->Options().Contains(ixDescending) ? smUp : smDown);
        try {
          SetStrProp(DS, "IndexName", Found->Name());
        } catch (const Exception&) {
          // The marker stays; the dataset keeps its order.
        }
        Done = true;
      }
    }
  }
  // No index was found, so only the marker turns and the records keep their order. A newly clicked
  // field starts with smUp, and further clicks switch between smDown and smUp.
  if (!Done && AutoSort && AField) {
    if (!SameText(AField->FieldName(), FSortedField)) {
      SetSortedField(AField->FieldName());
      SetSortMarker(smUp);
    } else if (FSortMarker == smDown) {
      SetSortMarker(smUp);
    } else if (FSortMarker == smUp) {
      SetSortMarker(smDown);
    }
  }
  // Called last, so the handler can read the new SortedField and SortMarker and sort the data
  // itself.
  if (OnTitleBtnClick) OnTitleBtnClick(this, ACol, AField);
}

void TKxDBGrid::TitleClick(TColumn* Column) {
  TKxExDBGrid::TitleClick(Column);
  FTitleClickCol = Column ? Column->Index() : -1;
}

bool TKxDBGrid::DoTitleBtnDblClick() {
  bool Handled = false;
  // The range is tested because the columns may have changed since the click.
  if (OnTitleBtnDblClick && FTitleClickCol >= 0 && FTitleClickCol < Columns()->Count()) {
    OnTitleBtnDblClick(this, FTitleClickCol, Columns()->Items(FTitleClickCol)->Field());
    Handled = true;
  }
  FTitleClickCol = -1;
  return Handled;
}

void TKxDBGrid::DblClick() {
  if (!DoTitleBtnDblClick()) TKxExDBGrid::DblClick();
}

void TKxDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  const bool Designing = ComponentState().Contains(csDesigning);
  if (!Designing && !CanFocus()) return;
  const TDBGridOptions O = TKxExDBGrid::GetOptions();
  TGridState SizeState;
  Integer SI, SP, SO;
  // Asked before the clicks are told apart: near a column border the press starts a resize and
  // must not count as a click on a title button.
  CalcSizingState(X, Y, SizeState, SI, SP, SO);
  TGridCoord Cell = MouseCoord(X, Y);
  if (SizeState == gsNormal && Button == mbLeft && !Designing) {
    if (TColumn* E = ExpandButtonAt(X, Y)) {
      E->SetExpanded(!E->GetExpanded());
      if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
      return;
    }
  }
  // Cell 0, 0 is the corner only when both titles and indicator are shown, hence the tests of both
  // options.
  if (SizeState == gsNormal && Button == mbRight && Cell.X == 0 && Cell.Y == 0 && O.Contains(dgTitles) &&
      O.Contains(dgIndicator)) {
    if (FTitleArrow && OnTitleArrowMenuEvent) OnTitleArrowMenuEvent(this);
    if (FTitlePopup) {
      TPoint P = Mouse->GetCursorPos();
      FTitlePopup->SetPopupComponent(this);
      FTitlePopup->Popup(P.X, P.Y);
    }
    return;
  }
  if (SizeState == gsNormal && FTitleButtons && DataLink()->Active() && !Designing && Cell.Y >= 0 &&
      Cell.Y < TitleOffset() && DataColumnAt(Cell.X)) {
    if (Button == mbRight && O.Contains(dgColumnResize)) {
      // Columns can be dragged with the right button too.
      FSwapButtons = true;
      // The base only drags with the left button; FSwapButtons makes MouseUp report the left one
      // as well, so that press and release match.
      TKxExDBGrid::MouseDown(mbLeft, Shift, X, Y);
      return;
    }
    if (Button == mbLeft) {
      FTitleClickCol = Cell.X - IndicatorOffset();
      bool Enabled = true;
      CheckTitleButton(Cell.X - IndicatorOffset(), Cell.Y, Enabled);
      if (!Enabled) {
        Beep(BeepOnError);
        return;
      }
      if (!Focused() && CanFocus()) SetFocus();
      // The capture brings the release to this grid even if the mouse has left it by then.
      SetMouseCapture(true);
      FTracking = true;
      FPressedCol = Cell.X;
      FPressed = false;
      TrackButton(X, Y);
      if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
      return;
    }
  }
  if (SizeState == gsNormal && Cell.Y >= 0 && Cell.Y < TitleOffset() && DataColumnAt(Cell.X))
    FTitleClickCol = Cell.X - IndicatorOffset();
  else if (Cell.Y >= TitleOffset())
    FTitleClickCol = -1;
  const Integer OldCol = Col(), OldRow = Row();
  // Only a plain left click on a data row adds to the selection; Ctrl and Shift keep the
  // framework's own meaning.
  const bool KeepSelection = FMultiSelect && !ClearSelection && Button == mbLeft && Cell.Y >= TitleOffset() &&
                             !Shift.Contains(ssCtrl) && !Shift.Contains(ssShift);
  const std::vector<TBookmark> Keep = KeepSelection ? SelectionCopy() : std::vector<TBookmark>();
  if (!Shift.Contains(ssShift)) FSelAnchor.clear();
  TKxExDBGrid::MouseDown(Button, Shift, X, Y);
  // ColEnter opens the editor when the column changes; a click in the same column on another row
  // has to do it here.
  if (FAlwaysShowEditor && Col() == OldCol && Row() != OldRow && !EditorMode()) ShowEditor();
  // The framework cleared the selection; without ClearSelection a plain
  // click adds the row to it.
  if (KeepSelection) Reselect(Keep);
}

std::vector<TBookmark> TKxDBGrid::SelectionCopy() {
  std::vector<TBookmark> Keep;
  for (Integer I = 0; I < SelectedRows()->Count(); ++I) Keep.push_back(SelectedRows()->Items(I));
  return Keep;
}

void TKxDBGrid::Reselect(const std::vector<TBookmark>& Keep) {
  TDataSet* DS = LinkedDataSet();
  if (!DS || Keep.empty()) return;
  TBookmark Here = DS->GetBookmark();
  // Each kept row has to be made current to be marked, with the controls held still meanwhile.
  // Bookmarks of records that are gone are skipped, and the dataset ends where the click or key
  // had left it.
  DS->DisableControls();
  for (const TBookmark& B : Keep)
    if (DS->BookmarkValid(B)) {
      DS->GotoBookmark(B);
      SelectedRows()->SetCurrentRowSelected(true);
    }
  DS->GotoBookmark(Here);
  DS->EnableControls();
  Invalidate();
}

// Columns are sized from 5 pixels inside either border of a title cell,
// which is easier to hit than the framework's narrow zone around the line.
void TKxDBGrid::CalcSizingState(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                                Integer& SizingOfs) {
  TKxExDBGrid::CalcSizingState(X, Y, State, Index, SizingPos, SizingOfs);
  const TDBGridOptions O = TKxExDBGrid::GetOptions();
  if (!O.Contains(dgColumnResize) && !ComponentState().Contains(csDesigning)) return;
  const TGridCoord Cell = MouseCoord(X, Y);
  if (State == gsNormal && O.Contains(dgTitles) && Cell.Y == 0 && Cell.X >= 0) {
    const TRect R = CellRect(Cell.X, 0);
    Integer Sized = -1, Border = 0;
    // For a title from 100 to 180, X = 176 sizes this column with an offset of -4, and X = 103
    // sizes the one before it with an offset of 3. The offset keeps the line from jumping to the
    // mouse.
    if (X >= R.Right - ColumnSizingZone) {
      Sized = Cell.X;
      Border = R.Left + ExtentOfCol(Cell.X);
    } else if (X < R.Left + ColumnSizingZone) {
      // The column left of this one on screen: the last fixed one when this
      // is the first scrolled column.
      Sized = Cell.X == LeftCol() ? TCustomGrid::FixedCols() - 1 : Cell.X - 1;
      Border = R.Left;
    }
    if (Sized >= 0) {
      State = gsColSizing;
      Index = Sized;
      SizingPos = Border;
      SizingOfs = X - Border;
    }
  }
  // The indicator is never sized, so the left edge of the first data column counts as a normal
  // spot.
  if (State == gsColSizing && Index < IndicatorOffset()) {
    State = gsNormal;
    Index = -1;
    SizingPos = SizingOfs = 0;
  }
}

void TKxDBGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // While a title is held down the base is not told of moves, or it could start a drag of its own.
  // OnMouseMove is therefore called here.
  if (FTracking) {
    TrackButton(X, Y);
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    return;
  }
  TKxExDBGrid::MouseMove(Shift, X, Y);
}

void TKxDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FTracking) {
    TrackButton(X, Y);
    // Both values are saved before StopTracking, which clears FPressed. It in turn runs before the
    // click, so that a handler opening a window does not find the mouse still captured.
    const bool Fire = FPressed;
    const Integer PressedCol = FPressedCol;
    StopTracking();
    if (Fire && DataLink()->Active()) {
      TColumn* C = DataColumnAt(PressedCol);
      if (C) DoTitleClick(C->Index(), C->Field());
    }
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    return;
  }
  if (FSwapButtons) {
    FSwapButtons = false;
    Button = mbLeft;
  }
  // The sizing state is read before the base call, which ends the resize and resets it.
  const bool Sizing = FGridState == gsColSizing;
  const Integer SizedCol = FSizingIndex;
  const TDBGridOptions O = TKxExDBGrid::GetOptions();
  TGridCoord Cell = MouseCoord(X, Y);
  if (Button == mbLeft && !Sizing && FTitleArrow && O.Contains(dgTitles) && O.Contains(dgIndicator) &&
      Cell.X == 0 && Cell.Y == 0 && Columns()->Count() > 0) {
    TKxExDBGrid::MouseUp(Button, Shift, X, Y);
    ShowColumnsDialog();
    return;
  }
  const Integer SaveLeft = LeftCol();
  TKxExDBGrid::MouseUp(Button, Shift, X, Y);
  if (Sizing) {
    // With row selection the base call can scroll sideways, so the first scrolled column is put
    // back.
    if (O.Contains(dgRowSelect) && LeftCol() != SaveLeft) SetLeftCol(SaveLeft);
    Integer DataCol = SizedCol - IndicatorOffset();
    if (OnColumnResized && DataCol >= 0 && DataCol < Columns()->Count())
      OnColumnResized(this, DataCol, Columns()->Items(DataCol)->Width());
  }
  // Makes up for the fitting that DoAutoSizeColumns refused during the drag; it works only after
  // the base has left gsColSizing.
  DoAutoSizeColumns();
}

void TKxDBGrid::WndProc(TMessage& Msg) {
  // Another window or control is taking over, so the held title button is let go without a click.
  if (Msg.Msg == CM_CANCELMODE) StopTracking();
  if (Msg.Msg == WM_CHAR && FCurrentControl && FCurrentControl->GetVisible()) {
    // Keys typed while a per-field control is shown belong to it.
    PostMessage(FCurrentControl->GetHandle(), WM_CHAR, Msg.WParam, Msg.LParam);
    return;
  }
  TKxExDBGrid::WndProc(Msg);
}

// Titles hint their field name; cells (and titles without title hints)
// their full text when it does not fit.
bool TKxDBGrid::HintShow(THintInfo& HintInfo) {
  const bool Result = TKxExDBGrid::HintShow(HintInfo);
  TGridCoord Cell = MouseCoord(HintInfo.CursorPos.X, HintInfo.CursorPos.Y);
  TColumn* C = DataColumnAt(Cell.X);
  if (!C || Cell.Y < 0 || !DataLink()->Active()) return Result;
  TField* F = C->Field();
  const bool Title = Cell.Y < TitleOffset();
  const TRect R = CellRect(Cell.X, Cell.Y);
  if (Title && ShowTitleHint) {
    String Hint = C->FieldName();
    // Allows 250 ms for each character but no less than the time given: with 2500 ms given, 20
    // characters get 5000.
    Integer TimeOut = std::max(HintInfo.HideTimeout, Integer(Hint.size()) * 250);
    if (OnShowTitleHint) OnShowTitleHint(this, F, Hint, TimeOut);
    HintInfo.HintStr = Hint;
    HintInfo.HideTimeout = TimeOut;
  } else if (ShowCellHint) {
    String Hint;
    if (Title) {
      Hint = C->Title()->Caption();
    } else if (F && Cell.Y - TitleOffset() < DataLink()->GetRecordCount() &&
               ((!F->IsBlob() && !EditWithBoolBox(F)) || F->GetDataType() == ftMemo)) {
      // The hovered row's record, not the current one.
      const Integer Saved = DataLink()->ActiveRecord();
      DataLink()->SetActiveRecord(Cell.Y - TitleOffset());
      const TFieldType T = F->GetDataType();
      // Text and memo fields give their raw text; other types the formatted text the user sees,
      // such as a number with its separators.
      Hint = T == ftString || T == ftWideString || T == ftMemo ? F->AsString() : F->GetDisplayText();
      DataLink()->SetActiveRecord(Saved);
    }
    Canvas()->SetFont(Title ? C->Title()->Font() : C->Font());
    TRect M(0, 0, std::max(1, C->Width() - 4), 0);
    String S = Hint;
    // tfCalcRect only measures: M grows to the height the wrapped text needs, and nothing is
    // drawn.
    Canvas()->TextRect(M, S, TTextFormat{tfCalcRect, tfWordBreak, tfNoPrefix});
    // Text that fits the cell in both directions needs no hint. The handler is still called with
    // the empty text and may supply its own.
    if (!Hint.empty() && M.Height() + 2 < R.Height() && M.Width() < C->Width() - 2) Hint = String();
    Integer TimeOut = HintInfo.HideTimeout;
    if (OnShowCellHint) OnShowCellHint(this, F, Hint, TimeOut);
    HintInfo.HintStr = Hint;
    HintInfo.HideTimeout = TimeOut;
  } else {
    return Result;
  }
  HintInfo.CursorRect = R;
  if (!CustomHintWindowClass) HintInfo.HintPos = ClientToScreen(TPoint(R.Left, R.Top));
  return Result;
}

// ---------------------------------------------------------------------------
// Keys and wheel
// ---------------------------------------------------------------------------
void TKxDBGrid::KeyDown(Word& Key, TShiftState Shift) {
  // The cases are tried from top to bottom, and one that deals with the key returns. Where
  // OnKeyDown is called here, the base must not call it a second time, and a handler that sets Key
  // to 0 ends the matter.
  TDataSet* DS = LinkedDataSet();
  if (!DS) {
    TKxExDBGrid::KeyDown(Key, Shift);
    return;
  }
  const bool Ctrl = Shift.Contains(ssCtrl);
  if (Ctrl && Key == VK_DELETE && !CanDelete) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    Key = 0;
    return;
  }
  // The framework adds a record when Down is pressed on the last one. Moving the dataset by hand
  // does not: MoveBy returns 0 there and the grid beeps. A record being inserted is left to the
  // base.
  if (Key == VK_DOWN && !Ctrl && !Shift.Contains(ssShift) && !AutoAppend && DS->State() != dsInsert) {
    // Without AutoAppend the last record stays the last.
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    if (Key == 0) return;
    if (FMultiSelect && ClearSelection) SelectedRows()->Clear();
    if (DS->MoveBy(1) == 0) Beep(BeepOnError);
    Key = 0;
    return;
  }
  if (FFixedDataCols > 0 && TCustomGrid::FixedCols() > IndicatorOffset() &&
      ((Key == VK_LEFT && Ctrl) ||
       (Key == VK_HOME && !Ctrl && Columns()->Count() > 1 && !TKxExDBGrid::GetOptions().Contains(dgRowSelect)))) {
    // The fixed columns are never entered: both keys go to the first column
    // that scrolls and shows.
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    if (Key == 0) return;
    if (Ctrl && FMultiSelect && ClearSelection) SelectedRows()->Clear();
    SetCol(CalcLeftColumn());
    Key = 0;
    return;
  }
  if (FMultiSelect && LeavesSelection(Key, Shift)) {
    // These moves leave the selection behind; OnKeyDown has its say first
    // (and only once).
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    if (Key == 0) return;
    SelectedRows()->Clear();
    Invalidate();
    // The handler is taken out during the base call so that it does not run twice, and put back on
    // an exception as well.
    const TKeyEvent Handler = std::exchange(OnKeyDown, TKeyEvent());
    try {
      TKxExDBGrid::KeyDown(Key, Shift);
    } catch (...) {
      OnKeyDown = Handler;
      throw;
    }
    OnKeyDown = Handler;
    return;
  }
  if (Key == VK_RETURN && PostOnEnterKey && !GetReadOnly() && dsEditModes.Contains(DS->State())) {
    // The controls first write their text into the fields; CheckBrowseMode then posts a changed
    // record or cancels an unchanged one. The key still goes on to the base.
    DataLink()->UpdateRecord();
    DS->CheckBrowseMode();
  }
  if (FMultiSelect && Shift == TShiftState{ssShift} && (Key == VK_UP || Key == VK_DOWN) &&
      DS->State() != dsInsert) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    if (Key == 0) return;
    // The first move anchors the selection; moving back toward the anchor
    // takes rows out again.
    TBookmarkList* Sel = SelectedRows();
    if (FSelAnchor.empty() || Sel->Count() == 0 || !DS->BookmarkValid(FSelAnchor)) {
      FSelAnchor = DS->GetBookmark();
      Sel->SetCurrentRowSelected(true);
    }
    // Cmp is positive below the anchor and negative above it. With the anchor on row 5, Shift+Down
    // twice selects 5, 6 and 7; Shift+Up on 7 then has Cmp > 0, so 7 is taken out and the cursor
    // goes to 6.
    const Integer Cmp = DS->CompareBookmarks(DS->GetBookmark(), FSelAnchor);
    const bool Back = (Key == VK_UP && Cmp > 0) || (Key == VK_DOWN && Cmp < 0);
    if (Back) Sel->SetCurrentRowSelected(false);
    if (DS->MoveBy(Key == VK_UP ? -1 : 1) == 0) Beep(BeepOnError);
    else if (!Back) Sel->SetCurrentRowSelected(true);
    Invalidate();
    Key = 0;
    return;
  }
  // A key without Shift ends the range, so the next Shift move sets a new anchor.
  if (!Shift.Contains(ssShift)) FSelAnchor.clear();
  if (FMultiSelect && !ClearSelection && !Shift.Contains(ssShift) && (Key == VK_UP || Key == VK_DOWN)) {
    // The framework clears the selection on a plain move; keep it.
    const std::vector<TBookmark> Keep = SelectionCopy();
    TKxExDBGrid::KeyDown(Key, Shift);
    Reselect(Keep);
    return;
  }
  TKxExDBGrid::KeyDown(Key, Shift);
}

// Keys whose move leaves a multi-selection behind.
bool TKxDBGrid::LeavesSelection(Word Key, TShiftState Shift) {
  const TDBGridOptions O = TKxExDBGrid::GetOptions();
  const bool RowSelect = O.Contains(dgRowSelect);
  if (Shift.Contains(ssCtrl))
    return Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END || Key == VK_HOME || Key == VK_UP || Key == VK_DOWN;
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT: return RowSelect;
    case VK_END:
    // With a single column, Home and End go to the first and last record as they do with row
    // selection.
    case VK_HOME: return RowSelect || Columns()->Count() == 1;
    case VK_ESCAPE: return true;
    // Shift+Page Up/Down extends the selection instead.
    case VK_PRIOR:
    case VK_NEXT: return !Shift.Contains(ssShift);
    case VK_INSERT: return O.Contains(dgEditing) && !GetReadOnly();
    case VK_TAB: {
      if (Shift.Contains(ssAlt) || !O.Contains(dgTabs)) return false;
      if (Shift.Contains(ssShift)) return Col() <= CalcLeftColumn();
      // Hidden columns at the end are passed over: with columns up to 5 and column 5 hidden,
      // leaving column 4 already leaves the row.
      Integer Last = ColCount() - 1;
      while (Last > Col() && ColWidths(Last) <= 0) --Last;
      return Col() >= Last;
    }
    default: return false;
  }
}

bool TKxDBGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  TDataSet* DS = LinkedDataSet();
  // Unposted changes are discarded before the wheel moves on, even if the handler below then takes
  // the event.
  if (DS && DS->State() != dsBrowse) DS->Cancel();
  if (OnMouseWheelDown) {
    bool Handled = false;
    OnMouseWheelDown(this, Shift, MousePos, Handled);
    if (Handled) return true;
  }
  if (!DS || !Focused()) return false;
  // Ctrl moves by a page less one row: 10 visible rows give a step of 9. The step is at least 1,
  // however low the grid is.
  DataLink()->MoveBy(Shift.Contains(ssCtrl) ? std::max(1, VisibleRowCount() - 1) : 1);
  return true;
}

bool TKxDBGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  TDataSet* DS = LinkedDataSet();
  if (DS && DS->State() != dsBrowse) DS->Cancel();
  if (OnMouseWheelUp) {
    bool Handled = false;
    OnMouseWheelUp(this, Shift, MousePos, Handled);
    if (Handled) return true;
  }
  if (!DS || !Focused()) return false;
  DataLink()->MoveBy(Shift == TShiftState{ssCtrl} ? -std::max(1, VisibleRowCount() - 1) : -1);
  return true;
}

void TKxDBGrid::ColEnter() {
  FWord = String();
  TKxExDBGrid::ColEnter();
  // Shows the editor again for the new cell; MouseDown does the same for a click on another row of
  // this column.
  if (FAlwaysShowEditor && !EditorMode()) ShowEditor();
}

// ---------------------------------------------------------------------------
// Storage link
// ---------------------------------------------------------------------------
void TKxDBGrid::SetTitlePopup(TPopupMenu* V) {
  if (FTitlePopup == V) return;
  // The old menu may outlive its use here, so its notification is withdrawn; the new one reports
  // its end, and Notification then clears the pointer.
  if (FTitlePopup) FTitlePopup->RemoveFreeNotification(this);
  FTitlePopup = V;
  if (V) V->FreeNotification(this);
}

void TKxDBGrid::SetIniStorage(TKxFormPlacement* V) {
  if (FIniStorage == V) return;
  if (FIniStorage) FIniStorage->RemoveFreeNotification(this);
  FIniStorage = V;
  FIniLink->SetStorage(V);
  if (V) V->FreeNotification(this);
}

}  // namespace kx
