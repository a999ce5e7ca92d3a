// The dataset status label and the transparent navigator.
#include "KxDBControls.h"
#include "KxDBControlsConst.h"
#include "KxDBPublished.internal.h"
#include "SysUtils.h"

namespace kx {

VCL_ENUM(TDBLabelStyle, lsState, lsRecordNo, lsRecordSize)
VCL_ENUM(TDBLabelOptions, doCaption, doGlyph, doBoth)
VCL_ENUM(TGlyphAlign, glGlyphLeft, glGlyphRight)

namespace {

// One kind for each caption and for each used cell; DBStatusKind returns 0 to 5, and
// CaptionsChanged trims the user's list to this length.
constexpr Integer StatusKinds = 6;
// One cell more than there are kinds. UpdateStatus divides the strip's width by this number, so it
// must match what MakeStateStrip draws: 112 / 7 = 16.
constexpr Integer GlyphCells = 7;
constexpr Integer CellWidth = 16, CellHeight = 12;
// The strip's background, left out when a cell is drawn.
constexpr TColor GlyphBack = clOlive;

// Kind must lie in 0 to 5, as nothing is checked here; GetCaption turns a negative kind away
// first.
const String& DefaultCaption(Integer Kind) {
  // The table holds addresses, not copies, so it does not matter whether the strings, which are
  // defined in another source file, were constructed before it.
  static const String* const Captions[StatusKinds] = {&RsInactiveData, &RsBrowseData, &RsEditData,
                                                      &RsInsertData,   &RsSetKeyData, &RsCalcFieldsData};
  return *Captions[Kind];
}

// The seven 16 x 12 cells: a grey dot (closed), a green arrow (browse), a
// yellow pencil (edit), a blue plus (insert), a key (search), a sigma
// (calculate), and a spare blank cell.
std::unique_ptr<TBitmap> MakeStateStrip() {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(CellWidth * GlyphCells, CellHeight);
  TCanvas* C = B->Canvas();
  // The whole strip gets the background colour first, so that whatever a picture leaves uncovered
  // drops out in Paint. A picture that used this colour itself would get holes.
  C->Brush()->SetColor(GlyphBack);
  C->FillRect(TRect(0, 0, B->Width(), B->Height()));
  // Left edge of a cell in the strip: cell 3 starts at 48. The order of the cells must follow the
  // numbers of DBStatusKind.
  auto Cell = [](Integer I) { return I * CellWidth; };
  C->Pen()->SetColor(clBlack);
  // closed
  C->Brush()->SetColor(clGray);
  C->Ellipse(Cell(0) + 4, 2, Cell(0) + 12, 10);
  // browse: a right-pointing triangle
  C->Brush()->SetColor(clGreen);
  TPoint Arrow[] = {TPoint(Cell(1) + 5, 1), TPoint(Cell(1) + 12, 6), TPoint(Cell(1) + 5, 11)};
  C->Polygon(std::vector<TPoint>(std::begin(Arrow), std::end(Arrow)));
  // edit: a slanted pencil
  C->Brush()->SetColor(clYellow);
  TPoint Pencil[] = {TPoint(Cell(2) + 3, 10), TPoint(Cell(2) + 11, 2), TPoint(Cell(2) + 13, 4),
                     TPoint(Cell(2) + 5, 12)};
  C->Polygon(std::vector<TPoint>(std::begin(Pencil), std::end(Pencil)));
  // insert: a plus
  C->Brush()->SetColor(clBlue);
  // FillRect leaves out the right and bottom edges: the upright covers columns 7 and 8 and rows 2
  // to 10 of the cell, the crossbar below columns 3 to 12 and rows 5 and 6.
  C->FillRect(TRect(Cell(3) + 7, 2, Cell(3) + 9, 11));
  C->FillRect(TRect(Cell(3) + 3, 5, Cell(3) + 13, 7));
  // search: a key
  C->Brush()->SetColor(clMaroon);
  C->Ellipse(Cell(4) + 2, 3, Cell(4) + 8, 9);
  C->FillRect(TRect(Cell(4) + 8, 5, Cell(4) + 14, 7));
  C->FillRect(TRect(Cell(4) + 11, 7, Cell(4) + 13, 10));
  // calculate: a sigma
  C->Pen()->SetColor(clPurple);
  C->MoveTo(Cell(5) + 12, 2);
  C->LineTo(Cell(5) + 4, 2);
  C->LineTo(Cell(5) + 8, 6);
  C->LineTo(Cell(5) + 4, 10);
  C->LineTo(Cell(5) + 12, 10);
  return B;
}

}  // namespace

// Maps a dataset state to the index shared by the captions and the glyph cells. States without a
// picture of their own borrow a related one; the rest give -1, which callers must test before
// using it as an index.
Integer DBStatusKind(TDataSetState State) {
  switch (State) {
    case dsInactive:
    case dsBrowse:
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
      // The cast relies on these six states being numbered 0 to 5 in this order, from dsInactive
      // to dsCalcFields; the caption table and the strip are laid out the same way.
      return Integer(State);
    // Entering a filter looks like entering a search key.
    case dsFilter:
      return Integer(dsSetKey);
    // These states occur while a field's new, old or current value is being read, and are shown as
    // editing.
    case dsNewValue:
    case dsOldValue:
    case dsCurValue:
      return Integer(dsEdit);
    default:
      return -1;
  }
}

// ---------------------------------------------------------------------------
// TKxStatusDataLink
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxStatusDataLink, TDataLink, nullptr, (void)0)

void TKxStatusDataLink::ActiveChanged() { DataSetChanged(); }

// The full refresh: the record count is taken again before the status. ActiveChanged comes here
// too, since opening or closing changes both.
void TKxStatusDataLink::DataSetChanged() {
  if (FStatusLabel) FStatusLabel->UpdateData();
}

// Moving to another record changes the record number but not the count, so the cheaper
// UpdateStatus is enough. The other styles show nothing that depends on the current record.
void TKxStatusDataLink::DataSetScrolled(Integer) {
  if (FStatusLabel && FStatusLabel->GetStyle() == lsRecordNo) FStatusLabel->UpdateStatus();
}

// The record size does not depend on edit mode, so that style is spared the refresh.
void TKxStatusDataLink::EditingChanged() {
  if (FStatusLabel && FStatusLabel->GetStyle() != lsRecordSize) FStatusLabel->UpdateStatus();
}

// Goes through DataSetChanged rather than UpdateStatus, so that the record count is read again as
// well.
void TKxStatusDataLink::LayoutChanged() {
  if (FStatusLabel && FStatusLabel->GetStyle() != lsRecordSize) DataSetChanged();
}

// ---------------------------------------------------------------------------
// TKxDBStatusLabel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBStatusLabel, TKxCustomLabel, &DefaultFactory<TKxDBStatusLabel>, {
  Published<TKxDBStatusLabel>(Rec)
      .Prop("DataSource", &TKxDBStatusLabel::GetDataSource, &TKxDBStatusLabel::SetDataSource)
      .Prop("DataSetName", &TKxDBStatusLabel::GetStoredDataSetName, &TKxDBStatusLabel::SetDataSetName)
      .Prop("Captions", &TKxDBStatusLabel::GetCaptions, &TKxDBStatusLabel::SetCaptions)
      .Prop("Style", &TKxDBStatusLabel::GetStyle, &TKxDBStatusLabel::SetStyle).Default(lsState)
      .Prop("CalcRecCount", &TKxDBStatusLabel::GetCalcRecCount, &TKxDBStatusLabel::SetCalcRecCount).Default(false)
      .Prop("ShowOptions", &TKxDBStatusLabel::GetShowOptions, &TKxDBStatusLabel::SetShowOptions).Default(doCaption)
      .Prop("GlyphAlign", &TKxDBStatusLabel::GetGlyphAlign, &TKxDBStatusLabel::SetGlyphAlign).Default(glGlyphLeft)
      .Prop("EditColor", &TKxDBStatusLabel::GetEditColor, &TKxDBStatusLabel::SetEditColor).Default(clRed)
      .Prop("Alignment", &TKxDBStatusLabel::GetAlignment, &TKxDBStatusLabel::SetAlignment).Default(taLeftJustify)
      .Prop("AutoSize", &TKxDBStatusLabel::GetAutoSize, &TKxDBStatusLabel::SetAutoSize).Default(true)
      .Prop("Layout", &TKxDBStatusLabel::GetLayout, &TKxDBStatusLabel::SetLayout).Default(tlCenter)
      .Prop("ShadowColor", &TKxDBStatusLabel::GetShadowColor, &TKxDBStatusLabel::SetShadowColor)
      .Type(TypeInfoColor())
      .Default(clBtnHighlight)
      .Prop("ShadowPos", &TKxDBStatusLabel::GetShadowPos, &TKxDBStatusLabel::SetShadowPos).Default(spRightBottom)
      .Prop("ShadowSize", &TKxDBStatusLabel::GetShadowSize, &TKxDBStatusLabel::SetShadowSize).Default(0)
      .Prop("Transparent", &TKxDBStatusLabel::GetTransparent, &TKxDBStatusLabel::SetTransparent).Default(false)
      .Prop("WordWrap", &TKxDBStatusLabel::GetWordWrap, &TKxDBStatusLabel::SetWordWrap).Default(false)
      .Prop("OnGetDataName", &TKxDBStatusLabel::OnGetDataName)
      .Prop("OnGetRecNo", &TKxDBStatusLabel::OnGetRecNo)
      .Prop("OnGetRecordCount", &TKxDBStatusLabel::OnGetRecordCount);
  Published<TKxDBStatusLabel>(Rec).Prop("PopupMenu", &TKxDBStatusLabel::GetPopupMenu, &TKxDBStatusLabel::SetPopupMenu);
})

TKxDBStatusLabel::TKxDBStatusLabel(TComponent* AOwner)
    : TKxCustomLabel(AOwner), FCaptions(std::make_unique<TStringList>()), FGlyph(MakeStateStrip()) {
  SetShadowSize(0);
  SetLayout(tlCenter);
  // Without this the control would take its component name as its caption; the text shown comes
  // from GetLabelCaption instead.
  ControlStyle.Exclude(csSetCaption);
  ControlStyle.Exclude(csReplicatable);
  SetShowAccelChar(false);
  // The link must exist before UpdateData runs below, which uses it without a null test.
  FDataLink = std::make_unique<TKxStatusDataLink>(this);
  FCaptions->SetOnChange(TNotifyEvent::Bind<&TKxDBStatusLabel::CaptionsChanged>(this));
  SetCaption(String());
  // Sized to what it shows from the start, as it is once read from a form
  // file.
  UpdateData();
}

TKxDBStatusLabel::~TKxDBStatusLabel() {
  // The link goes first, so that no dataset event can reach the label while its other members are
  // being destroyed.
  FDataLink.reset();
  FCaptions->SetOnChange(nullptr);
}

// The setters for source, style and counting skip their refresh while the form is being read; this
// one call makes up for all of them once the properties are in place.
void TKxDBStatusLabel::Loaded() {
  TKxCustomLabel::Loaded();
  UpdateData();
}

void TKxDBStatusLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomLabel::Notification(AComponent, Operation);
  // Lets go of a data source that is being freed, so that the link does not keep a dangling
  // pointer. The link is tested because it may already be gone.
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

void TKxDBStatusLabel::SetDataSource(TDataSource* Value) {
  SetControlDataSource(FDataLink.get(), this, Value);
  if (!ComponentState().Contains(csLoading)) UpdateData();
}

// The name put before the state caption. At run time the OnGetDataName event wins, then the stored
// name, and with no stored name the component name of the dataset. At design time the stored text
// is returned as it is.
String TKxDBStatusLabel::GetDataSetName() {
  if (ComponentState().Contains(csDesigning)) return FDataSetName;
  if (OnGetDataName) return OnGetDataName(this);
  if (FDataSetName.empty() && FDataLink->DataSet()) return FDataLink->DataSet()->GetName();
  return FDataSetName;
}

void TKxDBStatusLabel::SetDataSetName(const String& Value) {
  FDataSetName = Value;
  Invalidate();
}

// Keeps the list at no more than six entries: of eight strings the last two are removed, and
// entries 0 to 5 stay.
void TKxDBStatusLabel::CaptionsChanged(TObject*) {
  // Deleting a line fires OnChange again, so the handler is off while the list is trimmed. It has
  // to be put back on both ways out, or later changes would go unnoticed.
  FCaptions->SetOnChange(nullptr);
  try {
    while (FCaptions->Count() > StatusKinds) FCaptions->Delete(FCaptions->Count() - 1);
  } catch (...) {
    FCaptions->SetOnChange(TNotifyEvent::Bind<&TKxDBStatusLabel::CaptionsChanged>(this));
    throw;
  }
  FCaptions->SetOnChange(TNotifyEvent::Bind<&TKxDBStatusLabel::CaptionsChanged>(this));
  // At design time the state style shows the component name and no caption, so there is nothing to
  // repaint.
  if (!ComponentState().Contains(csDesigning)) Invalidate();
}

// A missing or empty entry falls back to the default. With the list "", "View", a closed dataset
// reads "Closed", browsing reads "View" and editing reads "Edit". A state without a kind gives an
// empty text.
String TKxDBStatusLabel::GetCaption(TDataSetState State) {
  Integer Kind = DBStatusKind(State);
  if (Kind < 0) return String();
  if (Kind < FCaptions->Count() && !FCaptions->Strings(Kind).empty()) return FCaptions->Strings(Kind);
  return DefaultCaption(Kind);
}

void TKxDBStatusLabel::SetStyle(TDBLabelStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  if (!ComponentState().Contains(csLoading)) UpdateData();
}

// When set, a dataset that is not sequenced is counted too; a sequenced one is counted either way.
void TKxDBStatusLabel::SetCalcRecCount(bool Value) {
  if (FCalcRecCount == Value) return;
  FCalcRecCount = Value;
  if (!ComponentState().Contains(csLoading)) UpdateData();
}

void TKxDBStatusLabel::SetShowOptions(TDBLabelOptions Value) {
  if (FShowOptions == Value) return;
  FShowOptions = Value;
  // The glyph options touch margins, cell and size, not the record count, so UpdateData is not
  // needed.
  UpdateStatus();
}

void TKxDBStatusLabel::SetGlyphAlign(TGlyphAlign Value) {
  if (FGlyphAlign == Value) return;
  FGlyphAlign = Value;
  UpdateStatus();
}

void TKxDBStatusLabel::SetEditColor(TColor Value) {
  if (FEditColor == Value) return;
  FEditColor = Value;
  // GetDefaultFontColor uses the edit colour in the state style only.
  if (FStyle == lsState) Invalidate();
}

void TKxDBStatusLabel::SetName(const String& Value) {
  TKxCustomLabel::SetName(Value);
  // The text shown at design time contains the component name.
  if (ComponentState().Contains(csDesigning)) Invalidate();
}

// Takes the record count again and then refreshes the rest. FRecordCount stays -1, meaning
// unknown, unless the style is lsRecordNo and the dataset is browsing or editing; while inserting,
// for example, no count is shown.
void TKxDBStatusLabel::UpdateData() {
  FRecordCount = -1;
  TDataSource* S = FDataLink->DataSource();
  if (FStyle == lsRecordNo && FDataLink->Active() && S && (S->State() == dsBrowse || S->State() == dsEdit)) {
    TDataSet* DS = FDataLink->DataSet();
    // The event replaces the label's own counting. It starts from -1, so a handler that leaves the
    // value alone leaves the count unknown.
    if (OnGetRecordCount) OnGetRecordCount(this, DS, FRecordCount);
    else if (FCalcRecCount || DS->IsSequenced()) FRecordCount = DS->RecordCount();
  }
  UpdateStatus();
}

// Brings margins, glyph cell and record number in line with the current state, then resizes and
// repaints. It leaves FRecordCount as it is, which is why scrolling may call it directly.
void TKxDBStatusLabel::UpdateStatus() {
  if (!FDataLink->DataSource()) FCell.reset();
  Integer CellW = FGlyph->Width() / GlyphCells;
  if (FStyle == lsState && (FShowOptions == doGlyph || FShowOptions == doBoth)) {
    if (FGlyphAlign == glGlyphLeft) {
      // With AutoSize on, the Alignment property itself is overwritten, so that the text sits at
      // the side away from the glyph.
      if (GetAutoSize()) SetAlignment(taRightJustify);
      SetRightMargin(0);
      // Makes room for the cell with 2 pixels on either side: 16 + 4 = 20. Paint counts on the
      // same spacing.
      SetLeftMargin(CellW + 4);
    } else {
      if (GetAutoSize()) SetAlignment(taLeftJustify);
      SetLeftMargin(0);
      SetRightMargin(CellW + 4);
    }
    if (FDataLink->DataSource()) {
      Integer Kind = DBStatusKind(FDataLink->DataSource()->State());
      if (Kind < 0) {
        // A state without a picture must drop the old cell, or Paint would go on drawing the
        // previous state.
        FCell.reset();
      } else {
        if (!FCell) FCell = std::make_unique<TBitmap>();
        FCell->SetSize(CellW, FGlyph->Height());
        // Copies one cell out of the strip: kind 2 (edit) takes columns 32 up to 48.
        FCell->Canvas()->CopyRect(TRect(0, 0, CellW, FGlyph->Height()), FGlyph->Canvas(),
                                  TRect(Kind * CellW, 0, (Kind + 1) * CellW, FGlyph->Height()));
      }
    }
  } else {
    FCell.reset();
    SetLeftMargin(0);
    SetRightMargin(0);
    if (FStyle == lsRecordNo) {
      // -1 stands for no known record number, and GetLabelCaption tests for it. It is set first,
      // so that a closed or empty dataset does not keep the last number.
      FRecordNo = -1;
      if (FDataLink->Active()) {
        TDataSet* DS = FDataLink->DataSet();
        if (OnGetRecNo) {
          OnGetRecNo(this, DS, FRecordNo);
        } else {
          // A dataset may raise an exception when asked for its record number; the label then
          // shows none instead of passing the error on from a mere refresh.
          try {
            if (!DS->IsEmpty()) FRecordNo = DS->RecNo();
          } catch (const Exception&) {
            FRecordNo = -1;
          }
        }
      }
    }
  }
  // The text is computed and never set through Caption, so the label has to be told that its size
  // may be out of date before AdjustBounds runs.
  FNeedsResize = true;
  AdjustBounds();
  Invalidate();
}

// Builds the text on demand from what UpdateData and UpdateStatus stored and from the live state.
// At design time the component name stands in, except that the record styles show real figures
// when the dataset is open.
String TKxDBStatusLabel::GetLabelCaption() {
  if (ComponentState().Contains(csDesigning) && (FStyle == lsState || !FDataLink->Active()))
    return Format("(%s)", {GetName()});
  TDataSource* S = FDataLink->DataSource();
  if (!S) return String();
  switch (FStyle) {
    case lsState: {
      if (FShowOptions == doGlyph) return String();
      String C = GetCaption(S->State());
      String N = GetDataSetName();
      // For example "Orders: Browse", or just "Browse" when there is no name.
      return N.empty() ? C : Format("%s: %s", {N, C});
    }
    case lsRecordNo:
      if (!FDataLink->Active()) return String();
      // Record 3 of 10 reads "3:10"; a known number alone reads "3", a known count alone "( 10 )".
      if (FRecordNo >= 0 && FRecordCount >= 0) return Format("%d:%d", {FRecordNo, FRecordCount});
      if (FRecordNo >= 0) return IntToStr(FRecordNo);
      if (FRecordCount >= 0) return Format("( %d )", {FRecordCount});
      return String();
    case lsRecordSize:
      return FDataLink->Active() ? IntToStr(FDataLink->DataSet()->RecordSize()) : String();
  }
  return String();
}

TColor TKxDBStatusLabel::GetDefaultFontColor() {
  TDataSource* S = FDataLink->DataSource();
  // Applies while a record is edited or inserted; in other states the label keeps its inherited
  // colour.
  if (FStyle == lsState && S && (S->State() == dsEdit || S->State() == dsInsert)) return FEditColor;
  return TKxCustomLabel::GetDefaultFontColor();
}

void TKxDBStatusLabel::Paint() {
  TKxCustomLabel::Paint();
  if (FStyle != lsState || FShowOptions == doCaption || !FCell) return;
  TRect R = GetClientRect();
  // At the right the glyph starts 2 pixels into the margin: in a label 100 wide with a margin of
  // 20, X is 82 and the cell ends at 98.
  Integer X = FGlyphAlign == glGlyphLeft ? 2 : R.Width() - GetRightMargin() + 2;
  Integer Y = 0;
  if (GetLayout() == tlCenter) Y = (R.Height() - FCell->Height()) / 2;
  else if (GetLayout() == tlBottom) Y = R.Height() - FCell->Height();
  // BrushCopy leaves out the pixels in the strip's background colour, so the label shows around
  // the picture.
  Canvas()->BrushCopy(TRect(X, Y, X + FCell->Width(), Y + FCell->Height()), FCell.get(),
                      TRect(0, 0, FCell->Width(), FCell->Height()), GlyphBack);
}

// ---------------------------------------------------------------------------
// TKxDBNavigator
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBNavigator, TDBNavigator, &DefaultFactory<TKxDBNavigator>, {
  Published<TKxDBNavigator>(Rec)
      .Prop("Transparent", &TKxDBNavigator::GetTransparent, &TKxDBNavigator::SetTransparent)
      .Default(true)
      .Prop("ParentBackground", &TKxDBNavigator::GetParentBackground, &TKxDBNavigator::SetParentBackground)
      .Default(true)
      .Prop("ParentColor", &TKxDBNavigator::GetParentColor, &TKxDBNavigator::SetParentColor).Default(false)
      .Prop("TabStop", &TKxDBNavigator::GetTabStop, &TKxDBNavigator::SetTabStop).Default(true);
  Published<TKxDBNavigator> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
})

TKxDBNavigator::TKxDBNavigator(TComponent* AOwner) : TDBNavigator(AOwner) { SetTransparent(true); }

// There is no test for an unchanged value: the constructor's call must set the style flag, the
// parent background and the buttons whatever the field held before.
void TKxDBNavigator::SetTransparent(bool Value) {
  FTransparent = Value;
  // An opaque control promises to fill its whole area, so the parent need not paint beneath it; a
  // transparent one must not make that promise.
  if (Value) ControlStyle.Exclude(csOpaque);
  else ControlStyle.Include(csOpaque);
  SetParentBackground(Value);
  for (Integer B = nbFirst; B <= nbRefresh; ++B)
    if (TNavButton* Btn = Buttons(TNavigateBtn(B))) Btn->SetTransparent(Value);
  Invalidate();
}

void TKxDBNavigator::WMEraseBkgnd(TMessage& M) {
  TWinControl* P = Parent();
  TDeviceContext* DC = TDeviceContext::FromHandle(HDC(M.WParam));
  // Without a parent or a usable device context there is nothing to show through, so the inherited
  // erasing takes over.
  if (!FTransparent || !P || !DC) {
    TDBNavigator::Dispatch(M);
    return;
  }
  // The parent paints its own background and client into our DC, moved so
  // that our corner lies where we stand on it.
  TPoint Org = DC->WindowOrg();
  // A navigator at (10, 20) moves an origin of (0, 0) to (10, 20), so that the parent's point (10,
  // 20) lands on the navigator's top left corner.
  DC->SetWindowOrg(TPoint(Org.X + Left(), Org.Y + Top()));
  try {
    P->Perform(WM_ERASEBKGND, M.WParam, M.WParam);
    P->Perform(WM_PRINTCLIENT, M.WParam, M.WParam);
  } catch (...) {
    // The origin is put back on failure as well; otherwise later drawing into this context would
    // be shifted.
    DC->SetWindowOrg(Org);
    throw;
  }
  DC->SetWindowOrg(Org);
  // Tells Windows that the background has been erased.
  M.Result = 1;
}

void TKxDBNavigator::Paint() {
  // The parent's background shows through; an opaque navigator fills its own.
  if (!FTransparent) TDBNavigator::Paint();
}

}  // namespace kx
