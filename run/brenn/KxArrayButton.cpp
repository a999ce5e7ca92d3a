// The grid of cell buttons: geometry, pressing and releasing, painting and
// per-cell hints.
#include "KxArrayButton.h"

#include "KxThemes.h"
#include "vcl/ComponentWatch.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxArrayButton, TKxExGraphicControl, &DefaultFactory<TKxArrayButton>, {
  using C = TKxArrayButton;
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 35}, {"Height", 35}, {"ShowHint", 1}, {"ParentShowHint", 0}})
      .Prop("Rows", &C::GetRows, &C::SetRows).Default(1)
      .Prop("Cols", &C::GetCols, &C::SetCols).Default(1)
      .Prop("Captions", &C::GetCaptions, &C::SetCaptions)
      .Prop("Colors", &C::GetColors, &C::SetColors)
      .Prop("Hints", &C::GetHints, &C::SetHints)
      .Prop("Themed", &C::GetThemed, &C::SetThemed).Default(false)
      .Prop("OnArrayButtonClicked", &C::OnArrayButtonClicked);
})

TKxArrayButton::TKxArrayButton(TComponent* AOwner)
    : TKxExGraphicControl(AOwner),
      FCaptions(std::make_unique<TStringList>()),
      FColors(std::make_unique<TStringList>()),
      FHints(std::make_unique<TStringList>()),
      FCellEnabled(1, true) {
  ControlStyle.Include(csCaptureMouse);  // a release outside still ends the press
  SetBounds(Left(), Top(), 35, 35);
  SetShowHint(true);
}

TKxArrayButton::~TKxArrayButton() = default;

// The range check also keeps FRows and FCols above zero, which the divisions in CellRect and
// MouseToCell rely on. The new count is stored before SizeChanged runs, because that method reads
// the new size from the fields and only the old one from its arguments.
void TKxArrayButton::SetRows(Integer V) {
  if (V == FRows || V < 1 || V > 10) return;
  const Integer Old = FRows;
  FRows = V;
  Invalidate();
  SizeChanged(Old, FCols);
}

void TKxArrayButton::SetCols(Integer V) {
  if (V == FCols || V < 1 || V > 10) return;
  const Integer Old = FCols;
  FCols = V;
  Invalidate();
  SizeChanged(FRows, Old);
}

void TKxArrayButton::SizeChanged(Integer OldRows, Integer OldCols) {
  // Each flag stays with its column and row; cells that are new are enabled.
  std::vector<bool> Now(size_t(FRows * FCols), true);
  // The flags are stored row by row, so an index changes with the column count: growing from 2 x 2
  // to 2 rows of 3 moves the flag of row 1, column 0 from index 2 to index 3.
  for (Integer R = 0; R < std::min(OldRows, FRows); ++R)
    for (Integer C = 0; C < std::min(OldCols, FCols); ++C)
      Now[size_t(R * FCols + C)] = FCellEnabled[size_t(R * OldCols + C)];
  FCellEnabled = std::move(Now);
  // A press on a cell that was cut off is dropped, since MouseUp would otherwise use it to index
  // the smaller flag list.
  if (FPushed && (FPushedCell.X >= FCols || FPushedCell.Y >= FRows)) FPushed = false;
}

void TKxArrayButton::SetCaptions(TStrings* V) {
  FCaptions->Assign(V);
  Invalidate();
}

void TKxArrayButton::SetColors(TStrings* V) {
  FColors->Assign(V);
  Invalidate();
}

void TKxArrayButton::SetHints(TStrings* V) { FHints->Assign(V); }

void TKxArrayButton::SetThemed(bool V) {
  if (V == FThemed) return;
  FThemed = V;
  if (V)
    IncludeThemeStyle(this, TControlStyle{csParentBackground});
  else
    ExcludeThemeStyle(this, TControlStyle{csParentBackground});
  Invalidate();
}

bool TKxArrayButton::GetEnableds(Integer Index) const {
  if (Index < 0 || size_t(Index) >= FCellEnabled.size()) TList::Error(SListIndexError, Index);
  return FCellEnabled[size_t(Index)];
}

void TKxArrayButton::SetEnableds(Integer Index, bool V) {
  if (Index < 0 || size_t(Index) >= FCellEnabled.size()) TList::Error(SListIndexError, Index);
  if (FCellEnabled[size_t(Index)] == V) return;
  FCellEnabled[size_t(Index)] = V;
  // A cell disabled while it is held down comes up again.
  if (!V && FPushed && FPushedCell.Y * FCols + FPushedCell.X == Index) FPushed = false;
  Invalidate();
}

// The cells lie inside a one-pixel margin and share the width in whole pixels. With a width of 35
// and 4 columns, CW is 33 / 4 = 8, the cells span 1 to 33 and one spare pixel stays at the right.
TRect TKxArrayButton::CellRect(Integer ACol, Integer ARow) const {
  const Integer CW = (Width() - 2) / FCols, CH = (Height() - 2) / FRows;
  return TRect(1 + ACol * CW, 1 + ARow * CH, 1 + (ACol + 1) * CW, 1 + (ARow + 1) * CH);
}

void TKxArrayButton::MouseToCell(Integer X, Integer Y, Integer& ACol, Integer& ARow) const {
  const Integer CW = (Width() - 2) / FCols, CH = (Height() - 2) / FRows;
  // A control too small for its cells has cells of no size: no point lies in one.
  ACol = CW > 0 ? X / CW : -1;
  ARow = CH > 0 ? Y / CH : -1;
}

// The signs of X and Y are tested as well as the cell, because integer division truncates towards
// zero: X = -3 with cells 11 wide gives column 0. The upper tests reject the pixels left over
// after the last cell.
bool TKxArrayButton::CellAt(Integer X, Integer Y, Integer& ACol, Integer& ARow) const {
  MouseToCell(X, Y, ACol, ARow);
  return X >= 0 && Y >= 0 && ACol >= 0 && ACol < FCols && ARow >= 0 && ARow < FRows;
}

void TKxArrayButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown may free the control.
  TComponentWatch Watch(this);
  TKxExGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone()) return;
  Integer C, R;
  if (Button != mbLeft || !CellAt(X, Y, C, R)) return;
  if (!FCellEnabled[size_t(R * FCols + C)]) return;
  FPushed = true;
  // X holds the column and Y the row, here and in FHotCell.
  FPushedCell = TPoint(C, R);
  Invalidate();
}

void TKxArrayButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);
  TKxExGraphicControl::MouseUp(Button, Shift, X, Y);
  // Tested after the inherited call, whose handler may free the control, disable the pressed cell
  // or shrink the grid; the latter two can clear FPushed.
  if (Watch.Gone() || Button != mbLeft || !FPushed) return;
  // The press ends wherever the mouse is; only an enabled cell clicks.
  FPushed = false;
  Invalidate();
  // The cell is copied and the press already ended before the event runs, and no member is used
  // after it, as its handler may change the grid or free the control.
  const TPoint P = FPushedCell;
  if (FCellEnabled[size_t(P.Y * FCols + P.X)] && OnArrayButtonClicked) OnArrayButtonClicked(P.X, P.Y);
}

// FHotCell only detects that the mouse has reached another cell and a repaint is due; Paint finds
// the highlighted cell from the cursor itself. During a press the hot cell stays as it was.
void TKxArrayButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxExGraphicControl::MouseMove(Shift, X, Y);
  if (FPushed) return;
  Integer C, R;
  if (!CellAt(X, Y, C, R)) C = R = -1;
  if (TPoint(C, R) != FHotCell) {
    FHotCell = TPoint(C, R);
    Invalidate();
  }
}

// Leaving does not reset FHotCell, so coming back to the same cell is no change for MouseMove.
// This repaint brings the themed highlight back.
void TKxArrayButton::MouseEnter(TControl* AControl) {
  TKxExGraphicControl::MouseEnter(AControl);
  Repaint();
}

void TKxArrayButton::MouseLeave(TControl* AControl) {
  TKxExGraphicControl::MouseLeave(AControl);
  Repaint();
}

void TKxArrayButton::FontChanged() {
  TKxExGraphicControl::FontChanged();
  Canvas()->SetFont(GetFont());
  Invalidate();
}

void TKxArrayButton::Paint() {
  TCanvas* Cv = Canvas();
  Cv->SetFont(GetFont());
  const bool Designing = ComponentState().Contains(csDesigning);
  const bool ThemedFace = FThemed && ThemeServices()->ThemesEnabled();
  // (-1, -1) lies in no cell. Only the themed face has a highlight, so the cursor is looked up
  // just for that.
  TPoint Mouse(-1, -1);
  if (ThemedFace) {
    GetCursorPos(Mouse);
    Mouse = ScreenToClient(Mouse);
  }
  for (Integer R = 0; R < FRows; ++R)
    for (Integer C = 0; C < FCols; ++C) {
      const Integer Index = R * FCols + C;
      TRect Rect = CellRect(C, R);
      // Captions, colours and hints go by plain index and, unlike the enabled flags, do not move
      // with their cells when the column count changes. Lists shorter than the grid are allowed.
      String Caption = Index < FCaptions->Count() ? FCaptions->Get(Index) : String();
      TColor Face = TColor(0xC0C0C0);
      if (Index < FColors->Count()) {
        // Text that names no colour raises an exception; the cell then gets the default grey and
        // the rest of the grid is still painted.
        try {
          Face = StringToColor(FColors->Get(Index));
        } catch (Exception&) {
          Face = TColor(0xC0C0C0);
        }
      }
      const bool Down = !Designing && FPushed && FPushedCell == TPoint(C, R);
      if (ThemedFace) {
        Rect = DrawThemedButtonFace(this, Cv, Rect, 0, bsAutoDetect, false, Down, false, PtInRect(Rect, Mouse));
        Cv->Brush()->SetStyle(bsClear);
      } else {
        // Set again for each cell, because drawing a caption leaves the brush clear.
        Cv->Brush()->SetStyle(bsSolid);
        Cv->Brush()->SetColor(Face);
        DrawThemedBackground(this, Cv, Rect);
        if (Down)
          Frame3D(Cv, Rect, clBlack, clBtnHighlight, 1);
        else
          Frame3D(Cv, Rect, clBtnHighlight, clBlack, 1);
      }
      if (!Caption.empty()) {
        Cv->Brush()->SetStyle(bsClear);
        Cv->DC()->DrawText(Caption, Rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      }
    }
}

void TKxArrayButton::DoShowHint(String& HintStr, bool& CanShow, THintInfo& HintInfo) {
  // The application's OnShowHint is raised for any control, so hints of others are left alone.
  if (HintInfo.HintControl != this) return;
  Integer C, R;
  MouseToCell(HintInfo.CursorPos.X, HintInfo.CursorPos.Y, C, R);
  if (C < 0 || R < 0) return;
  const Integer Index = R * FCols + C;
  HintStr = Index < FHints->Count() ? FHints->Get(Index) : GetHint();
  // Limiting the hint to the cell's rectangle makes the application ask again when the cursor
  // moves on to a neighbouring cell.
  HintInfo.CursorRect = CellRect(C, R);
  CanShow = true;
}

}  // namespace kx
