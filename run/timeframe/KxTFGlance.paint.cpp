// Glance views on the screen: painting, the selection of dates, the mouse,
// appointment hints and appointments dropped on cells.
#include <cmath>

#include "KxSysUtils.h"
#include "KxTFGlance.h"

namespace kx {

namespace {

// Keeps a canvas's pen, brush and font for a scope.
class TCanvasKeeper {
 public:
  // Assign copies the settings into the keeper's own objects, so later changes on the canvas leave
  // the saved copies alone. Just the canvas pointer is held, so the canvas must outlive the
  // keeper.
  explicit TCanvasKeeper(TCanvas* C) : FC(C) {
    FPen.Assign(C->Pen());
    FBrush.Assign(C->Brush());
    FFont.Assign(C->Font());
  }
  // Runs on an exception as well, so a throwing event handler can't leave its font or pen behind
  // for the next drawing step.
  ~TCanvasKeeper() {
    FC->Pen()->Assign(&FPen);
    FC->Brush()->Assign(&FBrush);
    FC->Font()->Assign(&FFont);
  }

 private:
  TCanvas* FC;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
};

// LineTo leaves out the end point, which is why callers pass R.Right or R.Bottom as the end and
// still stay inside the rectangle.
void GlanceLine(TCanvas* C, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  C->MoveTo(X1, Y1);
  C->LineTo(X2, Y2);
}

}  // namespace

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
void TKxTFCustomGlance::Paint() {
  const Integer W = ClientWidth(), H = ClientHeight();
  // An empty client area ends here, before the buffer could be given a zero size.
  if (W <= 0 || H <= 0) return;
  // The buffer is kept between paints and resized when the client size differs, so it still holds
  // the previous picture until the fill below covers it.
  if (FPaintBuffer->Width() != W || FPaintBuffer->Height() != H) FPaintBuffer->SetSize(W, H);
  TCanvas* C = FPaintBuffer->Canvas();
  FillSolid(C, TRect(0, 0, W, H), GetColor());
  DrawTitle(C);
  DrawCells(C);
  if (!GetEnabled()) {
    // Disabled: the picture in light grey shades.
    for (Integer Y = 0; Y < H; ++Y)
      for (Integer X = 0; X < W; ++X) {
        const TColor P = ColorToRGB(C->GetPixel(X, Y));
        // The weights add up to 100, so L stays within 0 to 255. Pure red gives 255 * 30 / 100 =
        // 76.
        const Integer L = (GetRValue(P) * 30 + GetGValue(P) * 59 + GetBValue(P) * 11) / 100;
        // Maps brightness to the upper half of the range: black becomes 128, red with L = 76
        // becomes 166, and white becomes 128 + 127 = 255, which still fits a Byte.
        const Byte G = Byte(128 + L / 2);
        C->SetPixel(X, Y, TColor(RGB(G, G, G)));
      }
  }
  Canvas()->Draw(0, 0, FPaintBuffer.get());
}

// The right and bottom lines come second, so the corners they share with the other two take
// BRColor. The pen colour is put back at the end.
void TKxTFCustomGlance::Draw3DFrame(TCanvas* ACanvas, const TRect& R, TColor TLColor,
                                    TColor BRColor) {
  const TColor Keep = ACanvas->Pen()->GetColor();
  ACanvas->Pen()->SetColor(TLColor);
  GlanceLine(ACanvas, R.Left, R.Top, R.Right, R.Top);
  GlanceLine(ACanvas, R.Left, R.Top, R.Left, R.Bottom);
  ACanvas->Pen()->SetColor(BRColor);
  GlanceLine(ACanvas, R.Right - 1, R.Top, R.Right - 1, R.Bottom);
  GlanceLine(ACanvas, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
  ACanvas->Pen()->SetColor(Keep);
}

// A flat strip frame is a bottom rule that grows upwards: with width 2 and R.Bottom = 20 the lines
// lie at 19 and 18. The pen stays changed afterwards; both callers hold a TCanvasKeeper that
// restores it.
void TKxTFCustomGlance::DrawStripFrame(TCanvas* ACanvas, const TRect& R, TKxTFFrameAttr* Frame) {
  switch (Frame->GetStyle()) {
    case fs3DRaised: Draw3DFrame(ACanvas, R, clBtnHighlight, clBtnShadow); break;
    case fs3DLowered: Draw3DFrame(ACanvas, R, clBtnShadow, clBtnHighlight); break;
    case fsFlat:
      ACanvas->Pen()->SetColor(Frame->GetColor());
      ACanvas->Pen()->SetWidth(1);
      for (Integer I = 0; I < Frame->GetWidth(); ++I)
        GlanceLine(ACanvas, R.Left, R.Bottom - 1 - I, R.Right, R.Bottom - 1 - I);
      break;
    case fsNone: break;
  }
}

// The left and right edges of each name come from the cells of row 0, so the names line up with
// the grid columns, while Top and Bottom place the strip itself.
void TKxTFCustomGlance::DrawDWStrip(TCanvas* ACanvas, TKxTFGlanceTitle* Attr, Integer Top,
                                    Integer Bottom,
                                    const std::function<String(TTFDayOfWeek&)>& NameOf,
                                    const TKxTFDrawDWTitleEvent& Event) {
  TCanvasKeeper Keep(ACanvas);
  TKxTFFrameAttr* F = Attr->GetFrameAttr();
  TKxTFTextAttr* T = Attr->GetTxtAttr();
  // NameOf receives this variable by reference. A change it makes reaches the event and also the
  // IncDOW step that leads to the next column.
  TTFDayOfWeek D = FStartOfWeek;
  for (Integer Col = 0; Col < FColCount; ++Col) {
    const TRect Whole = WholeCellRect(Col, 0);
    const TRect R(Whole.Left, Top, Whole.Right, Bottom);
    TRect TextR = R;
    InflateRect(TextR, -1, -1);
    FillSolid(ACanvas, R, Attr->GetColor());
    switch (F->GetStyle()) {
      case fs3DRaised:
      case fs3DLowered: DrawStripFrame(ACanvas, R, F); break;
      case fsFlat:
        // Each name boxed: the left edge only in the first column.
        ACanvas->Pen()->SetColor(F->GetColor());
        ACanvas->Pen()->SetWidth(F->GetWidth());
        if (Col == 0) GlanceLine(ACanvas, R.Left, R.Top, R.Left, R.Bottom);
        // Runs down the right edge and back along the bottom. Ending at R.Left - 1 gets the pixel
        // at R.Left drawn, as the end point itself is left out.
        ACanvas->Polyline({TPoint(R.Right - 1, R.Top), TPoint(R.Right - 1, R.Bottom - 1),
                           TPoint(R.Left - 1, R.Bottom - 1)});
        break;
      case fsNone:
        // Underlined.
        ACanvas->Pen()->SetColor(F->GetColor());
        ACanvas->Pen()->SetWidth(1);
        for (Integer I = 0; I < F->GetWidth(); ++I)
          GlanceLine(ACanvas, R.Left, R.Bottom - 1 - I, R.Right, R.Bottom - 1 - I);
        break;
    }
    const String Name = NameOf(D);
    ACanvas->SetFont(T->GetFont());
    ACanvas->Brush()->SetStyle(bsClear);
    TRect Took{0, 0, 0, 0};
    DrawAngleText(ACanvas, TextR, Took, T->GetRotation(), T->GetAlignH(), T->GetAlignV(), Name);
    // Fired after the name is drawn, so a handler can paint over it. The keeper undoes handler
    // changes to pen, brush and font at the end of the strip, not between columns.
    if (Event) Event(this, ACanvas, R, D, Name);
    IncDOW(D, 1);
  }
}

void TKxTFCustomGlance::DrawTitle(TCanvas* ACanvas) {
  if (!FTitleAttr->GetVisible()) return;
  const TRect R = TitleRect();
  {
    // The inner block ends the keeper's life before DoDrawTitle, so the handler gets the canvas
    // with its earlier pen, brush and font.
    TCanvasKeeper Keep(ACanvas);
    TRect T = R;
    InflateRect(T, -2, -2);
    FillSolid(ACanvas, R, FTitleAttr->GetColor());
    DrawStripFrame(ACanvas, R, FTitleAttr->GetFrameAttr());
    ACanvas->SetFont(FTitleAttr->GetTxtAttr()->GetFont());
    ACanvas->Brush()->SetStyle(bsClear);
    String Text = FTitleAttr->GetTitle();
    ACanvas->TextRect(T, Text,
                      TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine, tfNoPrefix});
  }
  DoDrawTitle(ACanvas, R);
}

void TKxTFCustomGlance::DoDrawTitle(TCanvas* ACanvas, const TRect& ARect) {
  if (OnDrawTitle) OnDrawTitle(this, ACanvas, ARect);
}

void TKxTFCustomGlance::DrawCells(TCanvas* ACanvas) {
  for (Integer Col = 0; Col < FColCount; ++Col)
    for (Integer Row = 0; Row < FRowCount; ++Row) {
      // A grid position may have no cell; it is skipped and keeps the background filled in by
      // Paint.
      TKxTFGlanceCell* C = FCells->GetCell(Col, Row);
      if (!C) continue;
      DrawCell(ACanvas, C);
      // The second half of a split cell is a cell of its own, reached through its parent and drawn
      // after it.
      if (C->IsSplit()) DrawCell(ACanvas, C->GetSubCell());
    }
}

void TKxTFCustomGlance::DrawCell(TCanvas* ACanvas, TKxTFGlanceCell* Cell) {
  const TRect CR = CellRect(Cell);
  TKxTFGlanceCellAttr* Attr = GetCellAttr(Cell);
  const TRect TR = CellTitleRect(Cell);
  TRect BR = CalcCellBodyRect(Cell, CellIsSelected(Cell), true);
  if (Attr->GetTitleAttr()->GetVisible()) DrawCellTitle(ACanvas, TR, Cell, Attr);
  FillSolid(ACanvas, BR, Attr->GetColor());
  // Drawn after both fills, which could otherwise cover the frame lines along the cell's edges.
  DrawCellFrame(ACanvas, CR, Cell, Attr);
  if (FViewer && !Designing()) FViewer->PaintTo(ACanvas, Cell);
  // Comes last, so an OnDrawCell handler paints over the finished cell, including what the viewer
  // has painted.
  DoDrawCell(ACanvas, CR, TR, BR, Attr, Cell);
}

void TKxTFCustomGlance::DoDrawCell(TCanvas* ACanvas, const TRect& CellRect, const TRect& TitleRect,
                                   const TRect& BodyRect, TKxTFGlanceCellAttr* Attr,
                                   TKxTFGlanceCell* Cell) {
  if (OnDrawCell) OnDrawCell(this, ACanvas, CellRect, TitleRect, BodyRect, Attr, Cell);
}

void TKxTFCustomGlance::DrawCellTitle(TCanvas* ACanvas, const TRect& ARect, TKxTFGlanceCell* Cell,
                                      TKxTFGlanceCellAttr* Attr) {
  TKxTFGlanceTitleAttr* T = Attr->GetTitleAttr();
  FillSolid(ACanvas, ARect, T->GetColor());
  // A title along the top or bottom sets its pictures side by side; one along the left or right
  // stacks them.
  const bool Horizontal = T->GetAlign() == alTop || T->GetAlign() == alBottom;
  // Without a cell there is no text or picture to draw, and the title gets just its fill and
  // frame.
  if (Cell) {
    TRect TextR = ARect;
    InflateRect(TextR, -2, -2);
    // With no title text the pictures have the whole inner rectangle; otherwise the room is cut
    // down below by what the text took.
    TRect Room = TextR;
    TKxTFTextAttr* DT = T->GetDayTxtAttr();
    if (!Cell->TitleText().empty()) {
      TCanvasKeeper Keep(ACanvas);
      ACanvas->SetFont(DT->GetFont());
      ACanvas->Brush()->SetStyle(bsClear);
      TRect Took{0, 0, 0, 0};
      DrawAngleText(ACanvas, TextR, Took, DT->GetRotation(), DT->GetAlignH(), DT->GetAlignV(),
                    Cell->TitleText());
      // What is left beside the text holds the pictures.
      if (Horizontal) {
        // With TextR from 2 to 98 and text ending at 30, the pictures get 30 to 98. The clamp to
        // TextR keeps the room from turning inside out when the text is wider than the title.
        // Centred text leaves a room of no size.
        if (DT->GetAlignH() == taLeftJustify)
          Room.Left = std::min(Took.Right, TextR.Right);
        else if (DT->GetAlignH() == taRightJustify)
          Room.Right = std::max(Took.Left, TextR.Left);
        else
          Room = TRect(TextR.Left, TextR.Top, TextR.Left, TextR.Top);
      } else {
        // The same split for an upright title, measured from top to bottom.
        if (DT->GetAlignV() == vaTop)
          Room.Top = std::min(Took.Bottom, TextR.Bottom);
        else if (DT->GetAlignV() == vaBottom)
          Room.Bottom = std::max(Took.Top, TextR.Top);
        else
          Room = TRect(TextR.Left, TextR.Top, TextR.Left, TextR.Top);
      }
    }
    // PicsToDraw also makes sure that FCellPics is set, which DrawTitlePics relies on without
    // testing it.
    if (PicsToDraw(Cell)) DrawTitlePics(ACanvas, Room, Cell, Attr, Horizontal);
  }
  DrawCellTitleFrame(ACanvas, ARect, Attr);
}

void TKxTFCustomGlance::DrawTitlePics(TCanvas* ACanvas, const TRect& Room, TKxTFGlanceCell* Cell,
                                      TKxTFGlanceCellAttr* Attr, bool Horizontal) {
  Integer W = 0, H = 0;
  // The gap of 2 must match the step in the drawing loop below; otherwise centred and right or
  // bottom aligned pictures would be misplaced.
  GetPicsWidthHeight(Cell, 2, Horizontal, W, H);
  TKxTFGlanceTitlePicAttr* P = Attr->GetTitleAttr()->GetPicAttr();
  Integer X = Room.Left, Y = Room.Top;
  switch (P->GetAlignH()) {
    // For a room from 10 to 110 and two pictures 16 wide, W is 16 + 2 + 16 = 34 and X becomes 10 +
    // 50 - 17 = 43.
    case taCenter: X = Room.Left + RectWidth(Room) / 2 - W / 2; break;
    case taRightJustify: X = Room.Right - W; break;
    default: break;
  }
  switch (P->GetAlignV()) {
    case vaCenter: Y = Room.Top + RectHeight(Room) / 2 - H / 2; break;
    case vaBottom: Y = Room.Bottom - H; break;
    default: break;
  }
  TKxTFCellPics* Pics = Cell->GetCellPics();
  for (Integer I = 0; I < Pics->Count(); ++I) {
    TKxTFCellPic* Pic = Pics->Items(I);
    // Skipped pictures take no room, just as GetPicsWidthHeight leaves them out of the measured
    // length.
    if (!ValidPicIndex(Pic->GetPicIndex())) continue;
    Pic->SetPicPoint(X, Y);
    FCellPics->Draw(ACanvas, X, Y, Pic->GetPicIndex(), true);
    if (Horizontal)
      X += FCellPics->GetWidth() + 2;
    else
      Y += FCellPics->GetHeight() + 2;
  }
}

// A quick test that looks for an index of zero or more. An index past the end of the image list
// still answers true here and is sorted out by ValidPicIndex while drawing.
bool TKxTFCustomGlance::PicsToDraw(TKxTFGlanceCell* Cell) const {
  if (!FCellPics || FCellPics->Count() == 0 || !Cell) return false;
  TKxTFCellPics* Pics = Cell->GetCellPics();
  for (Integer I = 0; I < Pics->Count(); ++I)
    if (Pics->Items(I)->GetPicIndex() >= 0) return true;
  return false;
}

bool TKxTFCustomGlance::ValidPicIndex(Integer PicIndex) const {
  return FCellPics && PicIndex >= 0 && PicIndex < FCellPics->Count();
}

// Measures the pictures as one run along the title: lengths and gaps add up in that direction,
// while the other direction is the size of a single picture.
void TKxTFCustomGlance::GetPicsWidthHeight(TKxTFGlanceCell* Cell, Integer PicBuffer,
                                           bool Horizontal, Integer& PicsWidth,
                                           Integer& PicsHeight) const {
  PicsWidth = PicsHeight = 0;
  if (!FCellPics || !Cell) return;
  Integer Sum = 0;
  TKxTFCellPics* Pics = Cell->GetCellPics();
  for (Integer I = 0; I < Pics->Count(); ++I)
    if (ValidPicIndex(Pics->Items(I)->GetPicIndex()))
      Sum += (Horizontal ? FCellPics->GetWidth() : FCellPics->GetHeight()) + PicBuffer;
  // Every picture added a gap behind it, so the last one comes off: three pictures 16 wide with a
  // gap of 2 give 54 - 2 = 52. With no valid picture the sum stays 0 rather than going negative.
  if (Sum > 0) Sum -= PicBuffer;
  if (Horizontal) {
    PicsHeight = FCellPics->GetHeight();
    PicsWidth = Sum;
  } else {
    PicsWidth = FCellPics->GetWidth();
    PicsHeight = Sum;
  }
}

void TKxTFCustomGlance::DrawCellFrame(TCanvas* ACanvas, const TRect& R, TKxTFGlanceCell* Cell,
                                      TKxTFGlanceCellAttr* Attr) {
  TKxTFFrameAttr* F = Attr->GetFrameAttr();
  switch (F->GetStyle()) {
    case fs3DRaised: Draw3DFrame(ACanvas, R, clBtnHighlight, clBtnShadow); break;
    case fs3DLowered: Draw3DFrame(ACanvas, R, clBtnShadow, clBtnHighlight); break;
    case fsFlat:
      ACanvas->Pen()->SetColor(F->GetColor());
      ACanvas->Pen()->SetWidth(1);
      // A wider frame grows inwards from the cell's edge, one line per step.
      for (Integer I = 0; I < F->GetWidth(); ++I) {
        GlanceLine(ACanvas, R.Left, R.Bottom - 1 - I, R.Right, R.Bottom - 1 - I);
        GlanceLine(ACanvas, R.Right - 1 - I, R.Top, R.Right - 1 - I, R.Bottom);
        // Cells draw their right and bottom edges, so a left edge is needed just in the first
        // column; elsewhere the neighbour's right edge already separates the two.
        if (Cell && Cell->GetColIndex() == 0) GlanceLine(ACanvas, R.Left + I, R.Top, R.Left + I, R.Bottom);
      }
      break;
    case fsNone: break;
  }
}

void TKxTFCustomGlance::DrawCellTitleFrame(TCanvas* ACanvas, const TRect& R,
                                           TKxTFGlanceCellAttr* Attr) {
  TKxTFGlanceTitleAttr* T = Attr->GetTitleAttr();
  TKxTFFrameAttr* F = T->GetFrameAttr();
  switch (F->GetStyle()) {
    case fs3DRaised: Draw3DFrame(ACanvas, R, clBtnHighlight, clBtnShadow); break;
    case fs3DLowered: Draw3DFrame(ACanvas, R, clBtnShadow, clBtnHighlight); break;
    case fsFlat:
      ACanvas->Pen()->SetColor(F->GetColor());
      // The flat line lies on the title's side facing the cell body: at the top of a bottom title,
      // at the right of a left one, and so on.
      for (Integer I = 0; I < F->GetWidth(); ++I) switch (T->GetAlign()) {
          case alBottom: GlanceLine(ACanvas, R.Left + 4, R.Top + I, R.Right - 4, R.Top + I); break;
          case alLeft: GlanceLine(ACanvas, R.Right - 1 - I, R.Top, R.Right - 1 - I, R.Bottom); break;
          case alRight: GlanceLine(ACanvas, R.Left + I, R.Top, R.Left + I, R.Bottom); break;
          default:
            // Reached by a top title; this is the one alignment where the attribute can switch the
            // line off.
            if (Attr->GetDrawBottomLine())
              GlanceLine(ACanvas, R.Left + FGapSize, R.Bottom - 1 - I, R.Right - FGapSize,
                   R.Bottom - 1 - I);
            break;
        }
      break;
    case fsNone: break;
  }
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------
bool TKxTFCustomGlance::DateIsSelected(TDateTime Date) const { return FSel->IndexOf(Date) >= 0; }

// The selection holds dates, not cells, so cells that show the same date are selected and
// deselected together.
bool TKxTFCustomGlance::CellIsSelected(TKxTFGlanceCell* Cell) const {
  return Cell && DateIsSelected(Cell->GetCellDate());
}

// Cells that refuse selection and dates already in the list are skipped, which lets the range code
// below visit a cell twice without creating duplicates.
void TKxTFCustomGlance::InternalSelectCell(TKxTFGlanceCell* Cell) {
  if (Cell && Cell->GetCanSelect() && !DateIsSelected(Cell->GetCellDate()))
    FSel->Add(Cell->GetCellDate());
}

void TKxTFCustomGlance::InternalDeselectCell(TKxTFGlanceCell* Cell) {
  if (!Cell) return;
  const Integer I = FSel->IndexOf(Cell->GetCellDate());
  if (I >= 0) FSel->Delete(I);
}

void TKxTFCustomGlance::SelectCell(TKxTFGlanceCell* Cell, bool Clear) {
  // Called before the update count goes up, so an exception from it leaves nothing to unwind.
  EnsureCell(Cell);
  BeginSelUpdate();
  try {
    // The anchor moves along with a fresh selection. Adding a cell without Clear keeps the old
    // anchor, and a later Shift click extends from there.
    if (Clear) {
      FSel->Clear();
      FSelAnchor = Cell;
    }
    InternalSelectCell(Cell);
  } catch (...) {
    // The count must come down on failure too, or later selection changes would stay unreported.
    EndSelUpdate();
    throw;
  }
  EndSelUpdate();
}

void TKxTFCustomGlance::DeselectCell(TKxTFGlanceCell* Cell) {
  EnsureCell(Cell);
  InternalDeselectCell(Cell);
}

void TKxTFCustomGlance::BeginSelUpdate() {
  // Only the outermost call resets the mark, so a nested batch can't lose a change noted before it
  // began.
  if (FSelUpdating++ == 0) FSelDirty = false;
}

void TKxTFCustomGlance::EndSelUpdate() {
  // An extra call without a matching BeginSelUpdate is ignored, which keeps the count from going
  // below zero.
  if (FSelUpdating == 0) return;
  if (--FSelUpdating > 0 || !FSelDirty) return;
  // Cleared before the report, so changes made by the OnSelChanged handler start from a clean
  // mark.
  FSelDirty = false;
  SelChange(FSel.get());
}

// While a batch is open a change is just noted; EndSelUpdate then calls this again, giving one
// event and one repaint for the whole batch.
void TKxTFCustomGlance::SelChange(TObject*) {
  if (FSelUpdating > 0) {
    FSelDirty = true;
    return;
  }
  if (OnSelChanged) OnSelChanged(this);
  Invalidate();
}

// Given a parent cell this takes both halves of the split; given a sub cell it takes that half
// alone.
void TKxTFCustomGlance::SelectHalves(TKxTFGlanceCell* Cell) {
  InternalSelectCell(Cell);
  if (Cell && Cell->IsParent() && Cell->IsSplit()) InternalSelectCell(Cell->GetSubCell());
}

// Positions outside the grid or without a cell are passed over, so the range loops needn't test
// for them.
void TKxTFCustomGlance::SelectAt(Integer Col, Integer Row) {
  TKxTFGlanceCell* C = ValidCell(Col, Row) ? FCells->GetCell(Col, Row) : nullptr;
  if (!C) return;
  SelectHalves(C);
}

// Rebuilds the selection from the anchor to the mouse cell each time, so a range shrinks as easily
// as it grows. The halves of a split cell count as two steps, parent first, and the half lying
// outside the range is taken away again.
void TKxTFCustomGlance::UpdateSelection() {
  TKxTFGlanceCell* A = FSelAnchor;
  TKxTFGlanceCell* M = FMouseCell;
  if (!A || !M) return;
  // A date shown by both ends is kept selected even when a step below
  // takes one half away: the halves are compared by their dates.
  auto SubOf = [](TKxTFGlanceCell* C) { return C->IsParent() ? C->GetSubCell() : nullptr; };
  auto ParentOf = [](TKxTFGlanceCell* C) { return C->IsSubCell() ? C->GetParentCell() : nullptr; };
  auto Off = [this](TKxTFGlanceCell* C) {
    if (C) InternalDeselectCell(C);
  };
  const Integer ARow = A->GetRowIndex(), ACol = A->GetColIndex();
  const Integer MRow = M->GetRowIndex(), MCol = M->GetColIndex();
  BeginSelUpdate();
  try {
    FSel->Clear();
    switch (FSelOrder) {
      case soRowMajor:
        // The mouse is above, so the range ends at the anchor. With seven columns, anchor at row
        // 3, column 2 and mouse at row 1, column 5, it takes columns 0 to 2 of row 3, all of row
        // 2, and columns 5 and 6 of row 1.
        if (MRow < ARow) {
          for (Integer C = 0; C <= ACol; ++C) SelectAt(C, ARow);
          // The anchor is the last cell of the range here, and its sub half would come after it.
          Off(SubOf(A));
        } else if (MRow > ARow) {
          SelectHalves(A);
          for (Integer C = ACol + 1; C < FColCount; ++C) SelectAt(C, ARow);
        } else if (A == M) {
          InternalSelectCell(A);
        } else {
          // Orders the two ends from left to right. For two halves of one split cell the columns
          // are equal, so L is the anchor and R the mouse cell.
          TKxTFGlanceCell* L = MCol < ACol ? M : A;
          TKxTFGlanceCell* R = L == A ? M : A;
          SelectHalves(L);
          InternalSelectCell(R);
          // When the range ends on a sub half, the parent half comes before it and belongs to the
          // range.
          if (R->IsSubCell()) InternalSelectCell(R->GetParentCell());
          for (Integer C = L->GetColIndex() + 1; C < R->GetColIndex(); ++C) SelectAt(C, MRow);
        }
        // Rows strictly between the two ends are taken whole; for the same or adjacent rows the
        // loop does nothing.
        for (Integer Row = std::min(ARow, MRow) + 1; Row < std::max(ARow, MRow); ++Row)
          for (Integer C = 0; C < FColCount; ++C) SelectAt(C, Row);
        if (MRow < ARow) {
          SelectHalves(M);
          for (Integer C = MCol + 1; C < FColCount; ++C) SelectAt(C, MRow);
        } else if (MRow > ARow) {
          for (Integer C = 0; C <= MCol; ++C) SelectAt(C, MRow);
          Off(SubOf(M));
        }
        break;
      case soColMajor:
        // The same steps as for rows, with rows and columns exchanged: the range runs down a
        // column and goes on at the top of the next.
        if (MCol < ACol) {
          for (Integer R = 0; R <= ARow; ++R) SelectAt(ACol, R);
          Off(SubOf(A));
        } else if (MCol > ACol) {
          SelectHalves(A);
          for (Integer R = ARow + 1; R < FRowCount; ++R) SelectAt(ACol, R);
        } else {
          // SelectAt takes both halves at each row, so the tests below remove the one before the
          // upper end and the one after the lower end.
          for (Integer R = std::min(ARow, MRow); R <= std::max(ARow, MRow); ++R) SelectAt(ACol, R);
          if (MRow < ARow) {
            Off(ParentOf(M));
            Off(SubOf(A));
          } else if (A == M) {
            // A single half is wanted, so the other half of the same split cell goes. Two
            // different halves of one cell match none of these branches and both stay.
            Off(A->IsSplit() ? (A->IsParent() ? A->GetSubCell() : A->GetParentCell()) : nullptr);
          } else if (ARow < MRow) {
            Off(SubOf(M));
            Off(ParentOf(A));
          }
        }
        for (Integer C = std::min(ACol, MCol) + 1; C < std::max(ACol, MCol); ++C)
          for (Integer R = 0; R < FRowCount; ++R) SelectAt(C, R);
        if (MCol < ACol) {
          SelectHalves(M);
          for (Integer R = MRow + 1; R < FRowCount; ++R) SelectAt(MCol, R);
        } else if (MCol > ACol) {
          for (Integer R = 0; R <= MRow; ++R) SelectAt(MCol, R);
          Off(SubOf(M));
        }
        break;
      case soRect:
        for (Integer R = std::min(ARow, MRow); R <= std::max(ARow, MRow); ++R)
          for (Integer C = std::min(ACol, MCol); C <= std::max(ACol, MCol); ++C) SelectAt(C, R);
        // Inside a rectangle, reading order decides which end is first: the first end loses a
        // parent half before it, the last end a sub half after it.
        if (MRow < ARow || (MRow == ARow && MCol < ACol)) {
          Off(SubOf(A));
          Off(ParentOf(M));
        } else {
          Off(ParentOf(A));
          Off(SubOf(M));
        }
        break;
    }
    // The two ends themselves always stay selected.
    InternalSelectCell(A);
    // Needed in soRect when the anchor is a sub half and the mouse is on its parent: the steps
    // above remove both dates, and these two calls bring them back.
    InternalSelectCell(M);
  } catch (...) {
    EndSelUpdate();
    throw;
  }
  EndSelUpdate();
}

void TKxTFCustomGlance::SetSelAppt(TKxTFAppt* Appt) {
  if (Appt == FSelAppt) return;
  FSelAppt = Appt;
  Invalidate();
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------
void TKxTFCustomGlance::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxTFControl::MouseDown(Button, Shift, X, Y);
  if (GetEnabled() && CanFocus() && !Designing()) SetFocus();
  const TKxTFGlanceCoord Coord = PtToCell(X, Y);
  // Pressing outside the cells counts as a different cell too, so it hides a viewer that sits on
  // one.
  if (FViewer && FViewer->Cell() != Coord.Cell) FViewer->SetVisible(false);
  if (!Shift.Contains(ssLeft)) return;
  TKxTFGlanceCell* Cell = Coord.Cell;
  if (Shift.Contains(ssShift)) {
    if (Cell && Cell->GetCanSelect()) {
      // UpdateSelection reads the far end of the range from FMouseCell, so it must be set first.
      FMouseCell = Cell;
      UpdateSelection();
    }
  } else if (Shift.Contains(ssCtrl)) {
    // Ctrl toggles one cell and leaves the rest of the selection and the anchor alone.
    if (Cell) {
      if (CellIsSelected(Cell))
        DeselectCell(Cell);
      else
        SelectCell(Cell, false);
    }
  } else {
    if (Cell && Cell->GetCanSelect()) SelectCell(Cell, true);
    SetSelAppt(Coord.Appt);
    if (Coord.Appt) {
      // The pending drag takes the button release: a release that has not
      // moved the pointer past the drag threshold is the click's end
      // (DoEndDrag).
      FPressPoint = TPoint(X, Y);
      // DoStartDrag reads this to find the schedule the appointment is dragged from. It is set
      // just for the BeginDrag call and cleared on both ways out, so a later drag from the viewer
      // can't pick up a stale cell.
      FPressCell = Cell;
      try {
        BeginDrag(false);
      } catch (...) {
        FPressCell = nullptr;
        throw;
      }
      FPressCell = nullptr;
      // Set when BeginDrag has left a drag under way, so DoEndDrag can tell a press on an
      // appointment from other drags.
      FPressDragPending = Dragging();
    }
  }
}

void TKxTFCustomGlance::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxTFControl::MouseMove(Shift, X, Y);
  const TKxTFGlanceCoord Coord = PtToCell(X, Y);
  if (!Focused() && !Designing()) return;
  FHint->MultiLineObjHint(Coord.CellTitlePic, X, Y,
                          Coord.CellTitlePic ? Coord.CellTitlePic->GetHints() : nullptr);
  if (Coord.Col >= 0 && Coord.Row >= 0 && !Coord.InCellTitle) CheckApptHint(Coord);
  // Outside the cells the selection stays as it is: the pointer coming back
  // carries the drag on.
  if (!Coord.Cell || Coord.Cell == FMouseCell) return;
  // Tracked without a button held as well. The range is rebuilt on entering another cell, not on
  // each movement within one.
  FMouseCell = Coord.Cell;
  if (Shift.Contains(ssLeft)) UpdateSelection();
}

void TKxTFCustomGlance::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxTFControl::MouseUp(Button, Shift, X, Y);
  PlaceViewer(X, Y);
}

void TKxTFCustomGlance::PlaceViewer(Integer X, Integer Y) {
  // The viewer is placed when exactly one date is selected, so a release after selecting a range
  // leaves it where it was.
  if (FSel->Count() != 1 || !FViewer) return;
  const TKxTFGlanceCoord Coord = PtToCell(X, Y);
  if (!Coord.Cell) return;
  FViewer->MoveTo(Coord.Cell);
  FViewer->SetVisible(true);
  if (!Coord.InCellTitle) FViewer->MouseAccel(X, Y);
}

// ---------------------------------------------------------------------------
// Hints
// ---------------------------------------------------------------------------
void TKxTFCustomGlance::CheckApptHint(const TKxTFGlanceCoord& Coord) {
  String Extra;
  if (FViewer && FViewer->GetShowSchedNamesInHint())
    Extra = StringsToStr(FSchedNames.get(), ", ", false);
  // The line break is added even when no schedule names are shown, so Extra is never empty.
  Extra += "\r\n";
  bool Handled = false;
  // The viewer is asked first, then the application's own handler.
  if (FViewer) FViewer->DoGlanceControlApptHint(this, Coord.Appt, Handled);
  if (!Handled && OnApptHint) OnApptHint(this, Coord.Appt, Handled);
  if (Handled) return;
  // Shown 8 pixels right of and below the pointer. Without a viewer the start and end times are
  // included.
  FHint->ApptHint(Coord.Appt, Coord.AbsX + 8, Coord.AbsY + 8,
                  !FViewer || FViewer->GetShowStartEndTimeInHint(), true, false, Extra);
}

void TKxTFCustomGlance::CheckViewerApptHint(Integer X, Integer Y) { CheckApptHint(PtToCell(X, Y)); }

// ---------------------------------------------------------------------------
// Dragging appointments
// ---------------------------------------------------------------------------
TKxTFSched* TKxTFCustomGlance::ScheduleHolding(TKxTFGlanceCell* Cell, TKxTFAppt* Appt) {
  // The first schedule of the cell that holds the appointment wins; null means that none does or
  // that an argument was missing.
  if (!Cell || !Appt) return nullptr;
  for (Integer I = 0; I < Cell->ScheduleCount(); ++I) {
    TKxTFSched* S = Cell->GetSchedule(I);
    if (!S) continue;
    for (Integer J = 0; J < S->ApptCount(); ++J)
      if (S->GetAppt(J) == Appt) return S;
  }
  return nullptr;
}

void TKxTFCustomGlance::DoStartDrag(TDragObject*& DragObject) {
  // An edit still open in the viewer is finished before the drag begins and its data is filled in.
  if (FViewer && FViewer->Editing()) FViewer->FinishEditAppt();
  TKxTFControl::DoStartDrag(DragObject);
  if (!DragInfo()) return;
  DragInfo()->Appt = FSelAppt;
  // The schedule the appointment leaves when it is dropped elsewhere: of
  // the cell pressed on the glance, or else of the cell the viewer sits on
  // (a drag started from the viewer's own control).
  TKxTFGlanceCell* From = FPressCell ? FPressCell : FViewer ? FViewer->PhysicalCell() : nullptr;
  DragInfo()->Schedule = ScheduleHolding(From, FSelAppt);
}

void TKxTFCustomGlance::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  TKxTFControl::DoEndDrag(Target, X, Y);
  // The exchange clears the mark on every end of a drag, even one with a target, so it can't
  // affect the next.
  if (!std::exchange(FPressDragPending, false) || Target) return;
  // A press on an appointment that never became a drag is a click.
  TPoint P;
  if (!GetCursorPos(P)) return;
  P = ScreenToClient(P);
  const Integer T = Mouse ? Mouse->DragThreshold : 5;
  // With a threshold of 5, a movement of 4 pixels still counts as a click and one of 5 in either
  // direction does not.
  if (std::abs(P.X - FPressPoint.X) >= T || std::abs(P.Y - FPressPoint.Y) >= T) return;
  PlaceViewer(P.X, P.Y);
}

// Both the selection and a running drag may point at the appointment; they are cleared before it
// goes, and DropAppt then finds no appointment and does nothing.
void TKxTFCustomGlance::DestroyApptNotification(TKxTFAppt* Appt) {
  if (Appt == FSelAppt) SetSelAppt(nullptr);
  if (DragInfo() && DragInfo()->Appt == Appt) DragInfo()->Appt = nullptr;
  TKxTFControl::DestroyApptNotification(Appt);
}

void TKxTFCustomGlance::DragOver(TObject* Source, Integer X, Integer Y, TDragState State,
                                 bool& Accept) {
  TKxTFControl::DragOver(Source, X, Y, State, Accept);
  // Overrides the answer of the base class for sources of this control family; for others that
  // answer stands.
  if (dynamic_cast<TKxTFControl*>(Source)) Accept = PtToCell(X, Y).DragAccept;
}

void TKxTFCustomGlance::DragDrop(TObject* Source, Integer X, Integer Y) {
  // The appointment is moved before the base class handles the drop, so whatever that triggers
  // sees the new dates.
  if (auto* View = dynamic_cast<TKxTFControl*>(Source)) DropAppt(View->DragInfo(), X, Y);
  TKxTFControl::DragDrop(Source, X, Y);
}

void TKxTFCustomGlance::DropAppt(TKxTFDragInfo* DragInfo, Integer X, Integer Y) {
  FHint->ReleaseHandle();
  if (!DragInfo || !DragInfo->Appt) return;
  const TKxTFGlanceCoord Coord = PtToCell(X, Y);
  if (!Coord.Cell) return;
  TKxTFAppt* Appt = DragInfo->Appt;
  TDateTime NewStart = std::floor(Coord.Cell->GetCellDate());
  // Keeps the length in days: an appointment from the 10th to the 12th dropped on the 20th runs to
  // the 22nd.
  TDateTime NewEnd = NewStart + (Appt->EndDate() - Appt->StartDate());
  bool Confirm = true;
  if (OnDropAppt) OnDropAppt(this, Appt, NewStart, NewEnd, Confirm);
  if (!Confirm) return;
  // The dates are cut to whole days once more after the handler has run, and the times of day come
  // from the appointment, so a drop changes the days alone.
  Appt->SetStartEnd(std::floor(NewStart), Appt->StartTime(), std::floor(NewEnd), Appt->EndTime());
  if (TKxTFScheduleManager* M = GetScheduleManager()) M->RefreshConnections(Appt);
}

}  // namespace kx
