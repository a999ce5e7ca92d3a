// The styled string grid.
#include "KxcStringGrid.h"

#include <algorithm>

#include "KxcUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace kx {

// Paints a string grid with styled captions and cells, and edits its data cells in a single memo
// laid over the cell. DrawCell fills a style record, lets handlers change it, then draws wallpaper
// or gradient, box and text in that order. ShowEditorAtCell records the edited cell in FEditCol
// and FEditRow, and the memo's text is written back to that cell, so both must be set before the
// change event is connected. PlaceMemo keeps the memo on its cell when the layout moves. Handlers
// may free the grid, so the editing methods check a watch after reaching them.
VCL_ENUM(TcrvStringGridExtOption, fsgVertCaptions, fsgHottrack, fsgMemoEditor, fsgWordWrap, fsgCellHeightAutoSize,
         fsgTabThroughCells)
VCL_SET(TcrvStringGridExtOptions, TcrvStringGridExtOption)

namespace {
Cardinal AlignFlag(TAlignment A) {
  switch (A) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}
}  // namespace

TKxcStringGrid::TKxcStringGrid(TComponent* AOwner)
    : TStringGrid(AOwner),
      FCaptionFont(std::make_unique<TFont>()),
      FBitmap(std::make_unique<TBitmap>()),
      FCaptions(std::make_unique<TStringList>()),
      FEditorFont(std::make_unique<TFont>()),
      FTimer(std::make_unique<TTimer>(nullptr)) {
  // Brings changes made directly to the caption list into the cells as well.
  FCaptions->SetOnChange(TNotifyEvent::Bind<&TKxcStringGrid::CaptionsChanged>(this));
  // Stays off until KeyPress opens the memo.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(200);
  FTimer->SetOnTimer(TNotifyEvent::Bind<&TKxcStringGrid::TimerTick>(this));
  TGridOptions O = GetOptions();
  O.Include(goEditing);
  SetOptions(O);
  // The designer gets no memo, so each method that uses FMemo tests it for null first.
  if (!ComponentState().Contains(csDesigning)) {
    // Owned by the grid, which frees it along with its other components.
    FMemo = new TMemo(this);
    FMemo->SetVisible(false);
    FMemo->SetBorderStyle(bsNone);
    FMemo->SetParent(this);
    FMemo->OnExit = TNotifyEvent::Bind<&TKxcStringGrid::MemoExit>(this);
    SetDefaultDrawing(false);
  }
}

TKxcStringGrid::~TKxcStringGrid() {
  FTimer->SetEnabled(false);
  // The base destructor frees the memo after this body has run; with its events cut, a change or
  // loss of focus on the way cannot call into a grid already partly destroyed.
  if (FMemo) {
    FMemo->OnChange = nullptr;
    FMemo->OnExit = nullptr;
  }
}

// --- Properties -----------------------------------------------------------

void TKxcStringGrid::SetCaptionTextAlignment(TAlignment V) {
  FCaptionTextAlignment = V;
  Invalidate();
}

void TKxcStringGrid::SetTextAlignment(TAlignment V) {
  FTextAlignment = V;
  Invalidate();
}

void TKxcStringGrid::SetCaptionFont(TFont* V) {
  FCaptionFont->Assign(V);
  Invalidate();
}

void TKxcStringGrid::SetCaptions(TStrings* V) {
  FCaptions->Assign(V);
  ApplyCaptions();
}

TBitmap* TKxcStringGrid::GetBitmap() const { return FBitmap.get(); }

void TKxcStringGrid::SetBitmap(TBitmap* V) {
  // Null puts an empty bitmap in place, so FBitmap is never null and EffectiveWallpaper can ask it
  // for Empty.
  if (V) FBitmap->Assign(V);
  else FBitmap = std::make_unique<TBitmap>();
  Invalidate();
}

void TKxcStringGrid::SetImage(TImage* V) {
  if (V == FImage) return;
  // The notification is moved from the old image to the new one, so that Notification clears
  // FImage when the image in use is freed elsewhere.
  if (FImage) FImage->RemoveFreeNotification(this);
  FImage = V;
  if (FImage) FImage->FreeNotification(this);
  Invalidate();
}

// Bitmap takes precedence over Image. An Image that holds some other kind of graphic counts as no
// wallpaper.
TBitmap* TKxcStringGrid::EffectiveWallpaper() const {
  if (!FBitmap->Empty()) return FBitmap.get();
  if (FImage) {
    TGraphic* G = FImage->Picture()->GetGraphic();
    if (auto* B = dynamic_cast<TBitmap*>(G); B && !B->Empty()) return B;
  }
  return nullptr;
}

void TKxcStringGrid::SetHottrack(bool Value) {
  if (Value) FExtOptions.Include(fsgHottrack);
  else FExtOptions.Exclude(fsgHottrack);
}

void TKxcStringGrid::SetMemoEditor(bool Value) {
  if (Value) FExtOptions.Include(fsgMemoEditor);
  else FExtOptions.Exclude(fsgMemoEditor);
}

void TKxcStringGrid::SetWordWrap(bool Value) {
  if (Value) FExtOptions.Include(fsgWordWrap);
  else FExtOptions.Exclude(fsgWordWrap);
}

void TKxcStringGrid::SetVertCaptions(bool Value) {
  if (Value) FExtOptions.Include(fsgVertCaptions);
  else FExtOptions.Exclude(fsgVertCaptions);
  ApplyCaptions();
}

void TKxcStringGrid::Loaded() {
  TStringGrid::Loaded();
  // ApplyCaptions does nothing while loading, when the column and row counts may not be final, so
  // the captions reach the cells here.
  ApplyCaptions();
  Invalidate();
}

void TKxcStringGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TStringGrid::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImage) {
    FImage = nullptr;
    Invalidate();
  }
}

void TKxcStringGrid::CaptionsChanged(TObject*) { ApplyCaptions(); }

void TKxcStringGrid::ApplyCaptions() {
  // The flag stops a cell change made below from entering this method again.
  if (FApplyingCaptions || ComponentState().Contains(csLoading)) return;
  FApplyingCaptions = true;
  // Vertical captions fill column 0 downwards, others row 0 across. Five captions on three columns
  // set the first three cells.
  const bool Vert = FExtOptions.Contains(fsgVertCaptions);
  // Lines beyond the last column (row) are not shown.
  const Integer N = std::min(FCaptions->Count(), Vert ? RowCount() : ColCount());
  // An Exception from a cell ends the filling but goes no further, so the flag is still cleared
  // and later calls are not shut out.
  try {
    for (Integer I = 0; I < N; ++I) {
      if (Vert) SetCells(0, I, FCaptions->Get(I));
      else SetCells(I, 0, FCaptions->Get(I));
    }
  } catch (const Exception&) {
  }
  FApplyingCaptions = false;
}

// --- Navigation ------------------------------------------------------------

void TKxcStringGrid::GetNextCell(Integer& ACol, Integer& ARow) {
  // Walks the data cells row by row and wraps at the end. With 4 columns and 3 rows, one of each
  // fixed, (3,1) goes to (1,2) and (3,2) goes back to (1,1).
  if (ACol >= ColCount() - 1) {
    ACol = FixedCols();
    ARow = ARow >= RowCount() - 1 ? FixedRows() : ARow + 1;
  } else {
    ++ACol;
  }
}

void TKxcStringGrid::GetPriorCell(Integer& ACol, Integer& ARow) {
  // The reverse walk: in the same grid (1,2) goes to (3,1) and (1,1) wraps to (3,2).
  if (ACol > FixedCols()) {
    --ACol;
  } else {
    ACol = ColCount() - 1;
    ARow = ARow <= FixedRows() ? RowCount() - 1 : ARow - 1;
  }
}

void TKxcStringGrid::ClearSelection() {
  // A grid made up of fixed cells has no data cell to select. Otherwise the selection shrinks to
  // the first data cell.
  if (FixedCols() >= ColCount() || FixedRows() >= RowCount()) return;
  SetSelection(TGridRect{FixedCols(), FixedRows(), FixedCols(), FixedRows()});
}

bool TKxcStringGrid::CanEditShow() {
  // With the memo editor on, the built-in editor must stay shut, or two editors would hold the
  // same cell.
  if (FExtOptions.Contains(fsgMemoEditor)) return false;
  return TStringGrid::CanEditShow();
}

// --- Painting ----------------------------------------------------------------

void TKxcStringGrid::Paint() {
  // The tiled wallpaper is laid out afresh for each paint (the picture may
  // have changed since).
  FWallTiles.reset();
  TStringGrid::Paint();
}

void TKxcStringGrid::DrawWallpaper(HDC DC, const TRect& R, Integer ARow) {
  TBitmap* W = EffectiveWallpaper();
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  // EffectiveWallpaper gives no empty bitmap; the modulo and the loop steps below rely on BW and
  // BH being above zero.
  if (!W || !D || R.Width() <= 0 || R.Height() <= 0) return;
  const Integer BW = W->Width(), BH = W->Height();
  // Tiles run from the cell's top-left corner, the rows of the picture
  // shifted by the row's place, so that the caption column shows one
  // continuous wallpaper. They are copied from a sheet of tiles laid out
  // once a paint: one copy a cell.
  const Integer SY = (GetDefaultRowHeight() * ARow) % BH;
  // The extra picture height lets a copy start at any SY and still fill the cell. With a picture
  // 32 high and rows of 20, row 3 starts at 60 % 32 = 28 and needs 48 of the 52 lines.
  const Integer NeedW = R.Width(), NeedH = R.Height() + BH;
  if (!FWallTiles || FWallTiles->Width() < NeedW || FWallTiles->Height() < NeedH) {
    // A new sheet keeps the larger of the old and the needed size each way, so cells of different
    // shapes do not make it shrink and grow by turns.
    const Integer TW = std::max(NeedW, FWallTiles ? FWallTiles->Width() : 0);
    const Integer TH = std::max(NeedH, FWallTiles ? FWallTiles->Height() : 0);
    FWallTiles = std::make_unique<TBitmap>(TW, TH);
    TDeviceContext* T = FWallTiles->Canvas()->DC();
    TDeviceContext* S = W->Canvas()->DC();
    for (Integer Y = 0; Y < TH; Y += BH)
      for (Integer X = 0; X < TW; X += BW) T->BitBlt(X, Y, std::min(BW, TW - X), std::min(BH, TH - Y), S, 0, 0, SRCCOPY);
  }
  D->BitBlt(R.Left, R.Top, R.Width(), R.Height(), FWallTiles->Canvas()->DC(), 0, SY, SRCCOPY);
}

void TKxcStringGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  const bool Caption = IsCaptionCell(ACol, ARow);
  // Runs before the grid's own drawing, so the box and text come to lie over what a handler
  // paints. The font is assigned after it, whatever the handler left on the canvas.
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
  TCanvas* C = Canvas();
  HDC DC = C->GetHandle();
  const bool Hot = FExtOptions.Contains(fsgHottrack) && Caption && ACol == FHotCol && ARow == FHotRow;

  TcrvGridCellStyle St;
  St.Hot = Hot;
  St.CellRect = ARect;
  TAlignment Align;
  if (Caption) {
    C->Font()->Assign(FCaptionFont.get());
    Align = FCaptionTextAlignment;
    St.BevelOuter = bvRaised;
    St.BackColor = clBtnFace;
  } else {
    C->Font()->Assign(GetFont());
    Align = FTextAlignment;
    St.BevelOuter = bvNone;
    St.BackColor = AState.Contains(gdSelected) ? clHighlight : GetColor();
  }
  St.TextColor = Hot ? FHotTextColor : C->Font()->GetColor();
  // Comes after the hot colour and so wins over it.
  if (AState.Contains(gdSelected)) St.TextColor = clHighlightText;
  St.FontStyle = C->Font()->GetStyle();
  // Handlers get copies: changing them does not change which cell's text is read below.
  Integer Col = ACol, Row = ARow;
  GetCellStyle(this, Col, Row, St);
  C->Font()->SetStyle(St.FontStyle);
  TRect R = St.CellRect;
  // Ends here with nothing more painted, so the cell keeps what OnDrawCell drew.
  if (!St.DoDraw) return;
  // The caption wallpaper, where the box leaves it visible: under a
  // gradient fill (which paints nothing while inactive) or beside a cell
  // rectangle the style moved. A filled box covers the whole cell.
  if (Caption && (St.GradientFill || !(R == ARect))) DrawWallpaper(DC, ARect, ARow);
  if (St.GradientFill) {
    // Made on first use and then shared by the cells. Active is set again for each of them; other
    // settings a handler changes stay for the next.
    if (!FGradient) FGradient = std::make_unique<TKxcGradient>();
    FGradient->SetActive(true);
    TRect GR = R;
    // A copy of the pointer, so a handler can put in its own gradient, or null for no fill,
    // without touching the one the grid owns.
    TKxcGradient* G = FGradient.get();
    GetCellGradientParams(this, ACol, ARow, GR, G);
    if (G) GradientBox(C->GetHandle(), GR, G, psSolid, 1);
  }
  // Read again, since the handlers and font changes above may have left the canvas with another
  // handle.
  DC = C->GetHandle();
  // The box's right and bottom are its last pixels.
  const TRect Box(R.Left, R.Top, R.Right - 1, R.Bottom - 1);
  DrawBoxEx(DC, Box, St.BevelSides, St.BevelInner, St.BevelOuter, St.BevelBold, St.BackColor, St.GradientFill);

  TDeviceContext* D = C->DC();
  const String Text = GetCells(ACol, ARow);
  TRect TR = R;
  TR.Left += St.Interspace;
  // The old text colour and background mode are put back at the end, so the context is handed on
  // as it was found.
  const TColor OldColor = D->SetTextColor(ColorToRGB(St.TextColor));
  const Integer OldMode = D->SetBkMode(TRANSPARENT);
  String Measure = Text;
  TRect MR = R;
  // Measures only, always with word breaks, within the width the style left to the cell.
  D->DrawText(Measure, MR, AlignFlag(Align) | DT_CALCRECT | DT_WORDBREAK);
  // Text that needs more than both the default and the present row height is left out. With a
  // default of 20 and a row of 24, text 39 high is not drawn and text 24 high is.
  const bool TooTall = FExtOptions.Contains(fsgCellHeightAutoSize) && !Caption &&
                       MR.Height() > GetDefaultRowHeight() && MR.Height() > GetRowHeights(ARow);
  if (!TooTall && !Text.empty()) {
    // Centres the text vertically: in a cell from 20 to 44, text 14 high ends at 34, so the top
    // moves down by 5. Text taller than the cell starts at the top.
    TR.Top += std::max<Integer>(0, (TR.Bottom - MR.Bottom) / 2);
    String Out = Text;
    D->DrawText(Out, TR, AlignFlag(Align) | (FExtOptions.Contains(fsgWordWrap) ? DT_WORDBREAK : 0));
  }
  D->SetBkMode(OldMode);
  D->SetTextColor(OldColor);
  C->Font()->SetColor(GetFont()->GetColor());
}

void TKxcStringGrid::GetCellStyle(TObject*, Integer& ACol, Integer& ARow, TcrvGridCellStyle& Style) {
  if (OnGetCellStyle) OnGetCellStyle(this, ACol, ARow, Style);
}

void TKxcStringGrid::GetCellGradientParams(TObject*, Integer ACol, Integer ARow, TRect& CellRect,
                                           TKxcGradient*& Gradient) {
  if (OnGetCellGradientParams) OnGetCellGradientParams(this, ACol, ARow, CellRect, Gradient);
}

// --- Hot tracking ------------------------------------------------------------

void TKxcStringGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TStringGrid::MouseMove(Shift, X, Y);
  if (!FExtOptions.Contains(fsgHottrack)) return;
  Integer ACol = -1, ARow = -1;
  MouseToCell(X, Y, ACol, ARow);
  if (ACol < 0 || ARow < 0) return;
  if (!IsCaptionCell(ACol, ARow)) {
    SetCursor(crCross);
    return;
  }
  SetCursor(crDefault);
  // Moves within the hot cell end here, so captions are repainted only when the hot one changes.
  if (ACol == FHotCol && ARow == FHotRow) return;
  // The last hot cell may have gone with a removed column or row, so it is tested against the
  // present counts first.
  if (FHotCol >= 0 && FHotCol < ColCount() && FHotRow < RowCount() && IsCaptionCell(FHotCol, FHotRow))
    InvalidateCell(FHotCol, FHotRow);
  // Invalidating only queues the painting; DrawCell runs later and sees the new hot cell set
  // below.
  InvalidateCell(ACol, ARow);
  FHotCol = ACol;
  FHotRow = ARow;
}

void TKxcStringGrid::CMMouseLeave(TMessage& M) {
  inherited::Dispatch(M);
  if (!FExtOptions.Contains(fsgHottrack)) return;
  if (FHotCol >= 0 && FHotCol < ColCount() && FHotRow >= 0 && FHotRow < RowCount())
    InvalidateCell(FHotCol, FHotRow);
  // Column -1 matches no cell, so FHotRow can keep its value.
  FHotCol = -1;
}

// --- Memo editor -------------------------------------------------------------

void TKxcStringGrid::StoreEditedText(Integer ACol, Integer ARow, const String& Text) {
  // Unchanged text is not written, so opening a cell and leaving it does not reach the edit
  // handlers.
  if (IsDataCell(ACol, ARow) && GetCells(ACol, ARow) != Text) SetEditText(ACol, ARow, Text);
}

void TKxcStringGrid::StoreMemoText() {
  if (FMemo && FMemo->Focused()) StoreEditedText(FEditCol, FEditRow, FMemo->GetText());
}

void TKxcStringGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown, and the edit handlers the stored text reaches, may free
  // the grid.
  TComponentWatch Watch(this);
  TStringGrid::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone()) return;
  if (!GetOptions().Contains(goEditing) || ComponentState().Contains(csDesigning) || Button != mbLeft) return;
  // Must run before ShowEditorAtCell moves FEditCol and FEditRow, or the old cell's text would go
  // to the clicked cell.
  StoreMemoText();
  if (Watch.Gone()) return;
  Integer ACol = -1, ARow = -1;
  MouseToCell(X, Y, ACol, ARow);
  if (ACol < 0 || ARow < 0) return;
  if (ACol == 1 && OnDrawCell) OnDrawCell(this, ACol, ARow, CellRect(ACol, ARow), TGridDrawState{gdFocused});
  ShowEditorAtCell(ACol, ARow);
}

void TKxcStringGrid::ShowEditorAtCell(Integer ACol, Integer ARow) {
  // Callers need not check the cell: one that may not be edited leaves the selection and the memo
  // as they are.
  if (!FMemo || !FExtOptions.Contains(fsgMemoEditor) || !IsDataCell(ACol, ARow) || !CanEditCell(ACol, ARow)) return;
  SetSelection(TGridRect{ACol, ARow, ACol, ARow});
  // Moves the current cell too where the selection did not take it along.
  if (Col() != ACol || Row() != ARow) FocusCell(ACol, ARow, true);
  const TRect R = CellRect(ACol, ARow);
  // Cut while the memo is loaded, so that SetText does not count as an edit; it is connected again
  // as the last step.
  FMemo->OnChange = nullptr;
  FMemo->SetBoundsRect(R);
  FEditCol = ACol;
  FEditRow = ARow;
  FMemo->SetText(GetCells(ACol, ARow));
  FMemo->SetColor(FEditorColor);
  FMemo->GetFont()->Assign(FEditorFont.get());
  FMemo->SetVisible(true);
  // SetFocus raises an error on a control that cannot take the focus.
  if (FMemo->CanFocus()) FMemo->SetFocus();
  FMemo->OnChange = TNotifyEvent::Bind<&TKxcStringGrid::MemoChange>(this);
}

void TKxcStringGrid::MemoChange(TObject*) {
  if (!FMemo || !IsDataCell(FEditCol, FEditRow)) return;
  // Both the memo's change event and the timer lead here; whichever comes first makes a pending
  // tick needless.
  FTimer->SetEnabled(false);
  TComponentWatch Watch(this);
  StoreEditedText(FEditCol, FEditRow, FMemo->GetText());
  if (Watch.Gone()) return;
  // Any data row grows, the first one too where no caption row stands above
  // it (a row too low for its text would paint none of it).
  if (FExtOptions.Contains(fsgCellHeightAutoSize) && FEditRow >= FixedRows()) {
    TCanvas* C = Canvas();
    C->Font()->Assign(GetFont());
    // Starting from the default height lets a row shrink again when text is deleted. With a
    // default of 20 and texts needing 13 and 39, the row becomes 39.
    Integer H = GetDefaultRowHeight();
    for (Integer I = FixedCols(); I < ColCount(); ++I) {
      String S = GetCells(I, FEditRow);
      if (S.empty()) continue;
      // The column's width sets where the text wraps; DT_CALCRECT then replaces the height.
      TRect R(0, 0, GetColWidths(I), GetRowHeights(FEditRow));
      C->DC()->DrawText(S, R, DT_CALCRECT | DT_WORDBREAK);
      H = std::max(H, R.Height());
    }
    if (H != GetRowHeights(FEditRow)) SetRowHeights(FEditRow, H);
    // The row change may already have resized the memo through PlaceMemo, so it is set only where
    // the two still differ.
    if (FMemo->Height() != H) FMemo->SetHeight(H);
  }
}

// Stores the text of a memo opened by KeyPress after 200 ms, if no change event has stopped the
// timer before.
void TKxcStringGrid::TimerTick(TObject* Sender) { MemoChange(Sender); }

void TKxcStringGrid::PlaceMemo() {
  if (!FMemo || !FMemo->GetVisible()) return;
  // A cell that no longer exists gives an empty rectangle, which is handled below like one
  // scrolled out of view.
  const TRect R = IsDataCell(FEditCol, FEditRow) ? CellRect(FEditCol, FEditRow) : TRect();
  if (R.Width() > 0 && R.Height() > 0) {
    if (!(FMemo->BoundsRect() == R)) FMemo->SetBoundsRect(R);
    return;
  }
  // Scrolled out of view, or gone with a column or row: its text is in the
  // cell already; the grid takes the focus (which hides the memo).
  if (FMemo->Focused() && CanFocus()) SetFocus();
  FMemo->SetVisible(false);
}

// The base goes first, so that CellRect already answers for the new layout when PlaceMemo asks;
// the next three methods keep the same order.
void TKxcStringGrid::SizeChanged(Integer OldColCount, Integer OldRowCount) {
  TStringGrid::SizeChanged(OldColCount, OldRowCount);
  PlaceMemo();
}

void TKxcStringGrid::TopLeftChanged() {
  TStringGrid::TopLeftChanged();
  PlaceMemo();
}

void TKxcStringGrid::ColWidthsChanged() {
  TStringGrid::ColWidthsChanged();
  PlaceMemo();
}

void TKxcStringGrid::RowHeightsChanged() {
  TStringGrid::RowHeightsChanged();
  PlaceMemo();
}

// Hides the memo when it loses the focus and repaints the cell it covered. Nothing is stored here,
// as MemoChange has written each change already.
void TKxcStringGrid::MemoExit(TObject*) {
  if (!FMemo) return;
  FTimer->SetEnabled(false);
  if (FMemo->GetVisible()) {
    FMemo->SetVisible(false);
    if (IsDataCell(FEditCol, FEditRow)) InvalidateCell(FEditCol, FEditRow);
  }
}

void TKxcStringGrid::CMChildKey(TMessage& M) {
  const Integer Key = Integer(M.WParam);
  if (Key == VK_TAB && FMemo && FMemo->GetVisible() && FExtOptions.Contains(fsgTabThroughCells)) {
    // Marks the key as handled, so Tab does not also move the focus to another control.
    M.Result = 1;
    TComponentWatch Watch(this);
    StoreMemoText();
    if (Watch.Gone()) return;
    // The next cell the memo may open on (the one before with Shift): cells
    // it may not edit are passed over (a walk round every data cell ends
    // where it started).
    const bool Back = GetKeyState(VK_SHIFT) < 0;
    Integer C = FEditCol, R = FEditRow;
    // Bounds the search when no cell can be edited: 4 columns and 3 rows with one of each fixed
    // give 3 * 2 = 6 steps. The max calls give zero steps when all cells are fixed.
    const Integer Cells = std::max(0, ColCount() - FixedCols()) * std::max(0, RowCount() - FixedRows());
    for (Integer I = 0; I < Cells; ++I) {
      if (Back) GetPriorCell(C, R);
      else GetNextCell(C, R);
      if (IsDataCell(C, R) && CanEditCell(C, R)) break;
    }
    // Tests the cell once more, so a search that found none leaves the memo where it is.
    ShowEditorAtCell(C, R);
    return;
  }
  inherited::Dispatch(M);
}

void TKxcStringGrid::KeyPress(Char& Key) {
  // Codes below 32, such as Enter and Backspace, go to the base class.
  if (Byte(Key) >= 32 && FMemo && FExtOptions.Contains(fsgMemoEditor) && GetOptions().Contains(goEditing)) {
    // A character typed on the grid opens the memo on the selected cell and
    // goes on into it (the rest of a UTF-8 character follows it there).
    if (!FMemo->GetVisible()) {
      // A byte of the form 10xxxxxx only continues a UTF-8 character and cannot open the memo. For
      // the bytes C3 A9, C3 passes, while A9 & C0 is 80 and is dropped if the memo is still
      // hidden.
      if ((Byte(Key) & 0xC0) == 0x80) return;
      const TGridRect S = GetSelection();
      if (!CanEditCell(S.Left, S.Top)) return;
      ShowEditorAtCell(S.Left, S.Top);
      // Opening may have been refused, and then there is no memo to send the character to.
      if (!FMemo->GetVisible()) return;
      // The typed character replaces the cell's text instead of being added to it.
      FMemo->SetText(String());
      FTimer->SetEnabled(true);
    }
    SendMessage(FMemo->Handle(), WM_CHAR, WPARAM(Byte(Key)), 0);
    // Cleared so that the character is not handled a second time.
    Key = 0;
    return;
  }
  TStringGrid::KeyPress(Key);
}

// --- Column fit --------------------------------------------------------------

void TKxcStringGrid::Resize() {
  TStringGrid::Resize();
  const Integer Last = ColCount() - 1;
  if (Last < 0) return;
  // The last column takes the room the others leave in the client area,
  // grid lines included (so no scroll bar comes of the fit). Other columns
  // wider than the control leave it its default width, reached by
  // scrolling: a width of zero or less would hide it.
  Integer Others = 0;
  for (Integer I = 0; I < Last; ++I) Others += GetColWidths(I);
  // A client width of 300 with two other columns of 80 and three grid lines of 1 leaves 300 - 160
  // - 3 = 137 for the last column.
  Integer W = GetClientWidth() - Others - ColCount() * GetGridLineWidth();
  if (W <= 0) W = std::max(1, GetDefaultColWidth());
  // Set only when it differs, so a resize that changes nothing does not start another round of
  // layout.
  if (GetColWidths(Last) != W) SetColWidths(Last, W);
}

}  // namespace kx

namespace kx {

// Continues a Published<C>(Rec) chain, so C must name the class where the macro is used.
// ExtOptions declares no default and AboutQuill is never stored.
#define KXC_STRINGGRID_PROPS                                                                                 \
  .Prop("AboutQuill", &C::GetAboutQuill, &C::SetAboutQuill)                                                 \
      .Stored(false)                                                                                         \
      .Prop("CaptionTextAlignment", &C::GetCaptionTextAlignment, &C::SetCaptionTextAlignment)               \
      .Default(taCenter)                                                                                     \
      .Prop("TextAlignment", &C::GetTextAlignment, &C::SetTextAlignment)                                     \
      .Default(taLeftJustify)                                                                                \
      .Prop("CaptionFont", &C::GetCaptionFont, &C::SetCaptionFont)                                           \
      .Prop("Captions", &C::GetCaptions, &C::SetCaptions)                                                    \
      .Prop("Bitmap", &C::GetBitmap, &C::SetBitmap)                                                          \
      .Prop("Image", &C::GetImage, &C::SetImage)                                                             \
      .Prop("ExtOptions", &C::GetExtOptions, &C::SetExtOptions)                                              \
      .Type(TcrvStringGridExtOptionsTypeInfo())                                                              \
      .NoDefault()                                                                                           \
      .Prop("EditorColor", &C::GetEditorColor, &C::SetEditorColor)                                           \
      .Type(TypeInfoColor())                                                                                 \
      .Default(Int64(0x00FEE392))                                                                            \
      .Prop("EditorFont", &C::GetEditorFont, &C::SetEditorFont)                                              \
      .Prop("OnGetCellStyle", &C::OnGetCellStyle)                                                            \
      .Prop("OnGetCellGradientParams", &C::OnGetCellGradientParams)

// The Options default contains goEditing because the constructor adds it. DefaultDrawing is turned
// off only outside the designer, and IsDefaultDrawingStored decides whether it is written.
VCL_CLASS_EX(TKxcStringGrid, TStringGrid, &DefaultFactory<TKxcStringGrid>, {
  using C = TKxcStringGrid;
  RegisterEventType("TcrvOnGetCellStyleEvent", TcrvOnGetCellStyleEvent::Signature());
  RegisterEventType("TcrvOnGetCellGradientParamsEvent", TcrvOnGetCellGradientParamsEvent::Signature());
  Published<C>(Rec)
      .Redeclare("Options")
      .Default(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goEditing})
      .Redeclare("DefaultDrawing")
      .Default(false)
      .Stored(&C::IsDefaultDrawingStored) KXC_STRINGGRID_PROPS;
})

}  // namespace kx
