// The data grid's drawing: its own glyphs, data cells with their colours,
// glyphs and check boxes, title buttons with sort markers, and the
// multi-selection marks of the indicator.
#include <algorithm>
#include <array>

#include "KxDBGrid.h"
#include "vcl/StdCtrls.h"

namespace kx {

namespace {
// Transparent keys of the glyph families.
constexpr TColor CellGlyphKey = TColor(0x008080);
constexpr TColor MarkerKey = TColor(0xFF00FF);
// White pixels vanish in glyphs with this key, so the popup triangle and the selection marks are
// drawn in black ink only. The pages need white paper and therefore use another key.
constexpr TColor ArrowKey = clWhite;
constexpr TColor GlyphInk = TColor(0x000000);
constexpr TColor GlyphShade = TColor(0x808080);
constexpr TColor GlyphPaper = TColor(0xFFFFFF);

// The whole bitmap starts in the key colour, so a pixel that is not drawn later stays transparent.
// The brush is left on the key, and callers must set their own colour before filling.
std::unique_ptr<TBitmap> NewGlyph(Integer W, Integer H, TColor Key) {
  auto B = std::make_unique<TBitmap>(W, H);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(Key);
  C->FillRect(TRect(0, 0, W, H));
  B->SetTransparentColor(Key);
  B->SetTransparent(true);
  return B;
}

// Fills the full rectangle with the edge colour, then covers all but a one-pixel rim. The brush is
// left on Fill, which is why PageGlyph sets the ink again after calling this.
void Box(TCanvas* C, const TRect& R, TColor Fill, TColor Edge) {
  C->Brush()->SetColor(Edge);
  C->FillRect(R);
  C->Brush()->SetColor(Fill);
  C->FillRect(TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1));
}

// A page (18 x 14) with a mark of its own per field family.
std::unique_ptr<TBitmap> PageGlyph(Integer Kind) {
  // Right and bottom bounds are exclusive: the page covers columns 3 to 14 and rows 1 to 12, and
  // its paper 4 to 13 and 2 to 11. The marks below keep inside that paper.
  auto B = NewGlyph(18, 14, CellGlyphKey);
  TCanvas* C = B->Canvas();
  Box(C, TRect(3, 1, 15, 13), GlyphPaper, GlyphShade);
  C->Brush()->SetColor(GlyphInk);
  switch (Kind) {
    case TKxDBGrid::giBlob:  // bytes: a checker pattern
      for (Integer Y = 3; Y < 11; ++Y)
        for (Integer X = 5; X < 13; ++X)
          if ((X + Y) % 2 == 0) C->SetPixel(X, Y, GlyphInk);
      break;
    case TKxDBGrid::giMemo:  // lines of text
      // Lines fall on rows 3, 5, 7 and 9. The one on row 9 ends at column 10 instead of 13, like
      // the short last line of a paragraph.
      for (Integer Y = 3; Y < 11; Y += 2) C->FillRect(TRect(5, Y, Y == 9 ? 10 : 13, Y + 1));
      break;
    case TKxDBGrid::giPict:  // a hill under a sun
      C->FillRect(TRect(10, 3, 12, 5));
      C->FillRect(TRect(5, 9, 13, 11));
      C->FillRect(TRect(7, 7, 10, 9));
      break;
    case TKxDBGrid::giOle:  // a frame in the frame
      Box(C, TRect(6, 4, 12, 10), GlyphPaper, GlyphInk);
      break;
    case TKxDBGrid::giObject:  // a cross
      C->FillRect(TRect(8, 3, 10, 11));
      C->FillRect(TRect(5, 6, 13, 8));
      break;
    case TKxDBGrid::giData:  // a small table
      for (Integer Y = 3; Y < 11; Y += 3) C->FillRect(TRect(5, Y, 13, Y + 1));
      C->FillRect(TRect(8, 3, 9, 11));
      break;
    default:  // not empty: a filled block
      C->FillRect(TRect(5, 3, 13, 11));
      break;
  }
  return B;
}

std::unique_ptr<TBitmap> CheckGlyph(bool Checked) {
  auto B = NewGlyph(18, 14, CellGlyphKey);
  TCanvas* C = B->Canvas();
  Box(C, TRect(3, 1, 15, 13), GlyphPaper, GlyphShade);
  if (Checked) {
    // A tick, three pixels thick.
    static const std::array<std::pair<Integer, Integer>, 7> Tick{
        {{5, 6}, {6, 7}, {7, 8}, {8, 7}, {9, 6}, {10, 5}, {11, 4}}};
    // Each point is the top of a three-pixel column, so the tick reaches from row 4 (the last
    // point) to row 10 (the third point, 8 + 2) and stays on the paper.
    for (auto [X, Y] : Tick) {
      C->SetPixel(X, Y, GlyphInk);
      C->SetPixel(X, Y + 1, GlyphInk);
      C->SetPixel(X, Y + 2, GlyphInk);
    }
  }
  return B;
}

// A triangle pointing down (or up) in a W x H glyph.
std::unique_ptr<TBitmap> TriangleGlyph(Integer W, Integer H, bool Down, TColor Key, TColor Ink) {
  auto B = NewGlyph(W, H, Key);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(Ink);
  // Each row loses one pixel on both sides. A width of 10 gives 5 rows of 10, 8, 6, 4 and 2
  // pixels; a width of 9 gives 5 rows ending in a single pixel.
  const Integer Rows = (W + 1) / 2;
  const Integer Top = (H - Rows) / 2;
  for (Integer I = 0; I < Rows; ++I) {
    // Both directions fill the same rows and differ only in order. With H = 9 and 5 rows, Top is
    // 2: the widest row lies at 2 when pointing down and at 6 when pointing up.
    const Integer Y = Down ? Top + I : Top + Rows - 1 - I;
    C->FillRect(TRect(I, Y, W - I, Y + 1));
  }
  return B;
}

std::unique_ptr<TBitmap> MakeGlyph(Integer Index) {
  switch (Index) {
    case TKxDBGrid::giSortDown: return TriangleGlyph(10, 9, true, MarkerKey, GlyphShade);
    case TKxDBGrid::giSortUp: return TriangleGlyph(10, 9, false, MarkerKey, GlyphShade);
    case TKxDBGrid::giChecked: return CheckGlyph(true);
    case TKxDBGrid::giUnchecked: return CheckGlyph(false);
    case TKxDBGrid::giPopup: return TriangleGlyph(9, 9, true, ArrowKey, GlyphInk);
    // An index without a case here or in PageGlyph still yields a picture, the filled block, so
    // the result is never null.
    default: return PageGlyph(Index);
  }
}

// One cache shared by all grids, with a slot per glyph index that GridBitmap fills on first use.
// The array owns the bitmaps until the program ends. A glyph index of 12 or more needs a larger
// array.
std::array<std::unique_ptr<TBitmap>, 12>& Glyphs() {
  static std::array<std::unique_ptr<TBitmap>, 12> G;
  return G;
}

// The multi-selection marks of the indicator: a dot for selected rows, an
// arrow for the current one when selected (white is transparent).
TBitmap* SelectionMark(bool Arrow) {
  // Both marks are drawn once and kept here. Callers borrow the pointer and must not delete it.
  static std::unique_ptr<TBitmap> Dot, Arr;
  std::unique_ptr<TBitmap>& B = Arrow ? Arr : Dot;
  if (!B) {
    B = NewGlyph(Arrow ? 6 : 5, Arrow ? 9 : 5, ArrowKey);
    TCanvas* C = B->Canvas();
    C->Brush()->SetColor(GlyphInk);
    if (Arrow) {
      for (Integer I = 0; I < 5; ++I) C->FillRect(TRect(I, I, I + 1, 9 - I));
    } else {
      // Two overlapping rectangles fill the 5 x 5 square except for its four corner pixels, which
      // makes it look round.
      C->FillRect(TRect(1, 0, 4, 5));
      C->FillRect(TRect(0, 1, 5, 4));
    }
  }
  return B.get();
}

// Formatted text through the canvas (DT_ flags as the OS takes them).
void DrawTextIn(TCanvas* C, String& S, TRect& R, Cardinal Flags) {
  // Only the flags listed here are passed on; another DT_ flag is dropped silently until it gets a
  // line of its own. With DT_CALCRECT the measured size comes back in R, so callers must pass a
  // rectangle they can spare.
  TTextFormat F;
  if (Flags & DT_CALCRECT) F.Include(tfCalcRect);
  if (Flags & DT_CENTER) F.Include(tfCenter);
  if (Flags & DT_RIGHT) F.Include(tfRight);
  if (Flags & DT_WORDBREAK) F.Include(tfWordBreak);
  if (Flags & DT_SINGLELINE) F.Include(tfSingleLine);
  if (Flags & DT_END_ELLIPSIS) F.Include(tfEndEllipsis);
  if (Flags & DT_EXPANDTABS) F.Include(tfExpandTabs);
  if (Flags & DT_NOPREFIX) F.Include(tfNoPrefix);
  if (Flags & DT_RTLREADING) F.Include(tfRtlReading);
  C->TextRect(R, S, F);
}

// The added 1 sends an odd leftover pixel to the left and top margins: an 18-wide glyph in a cell
// from 0 to 21 starts at 2, not 1. The bitmap must not be null.
void DrawCentred(TCanvas* C, const TRect& R, TBitmap* B) {
  C->Draw((R.Left + R.Right - B->GetWidth() + 1) / 2, (R.Top + R.Bottom - B->GetHeight() + 1) / 2, B);
}

// The field types for which OnCheckIfBooleanField is asked. Real boolean fields are absent because
// FBooleanEditor alone decides about them.
bool IsCheckType(TFieldType T) {
  return T == ftString || T == ftSmallint || T == ftInteger || T == ftWord || T == ftWideString ||
         T == ftLargeint;
}
}  // namespace

// Draws a glyph the first time it is asked for and returns the cached one afterwards. Indexes
// outside the cache give null; the bitmap stays owned by the cache.
TBitmap* TKxDBGrid::GridBitmap(Integer Index) {
  if (Index < 0 || Index >= Integer(Glyphs().size())) return nullptr;
  auto& G = Glyphs()[size_t(Index)];
  if (!G) G = MakeGlyph(Index);
  return G.get();
}

// ---------------------------------------------------------------------------
// Field kinds
// ---------------------------------------------------------------------------
bool TKxDBGrid::EditWithBoolBox(TField* Field) {
  if (!Field) return false;
  if (FBooleanEditor && Field->GetDataType() == ftBoolean) return true;
  if (!OnCheckIfBooleanField || !IsCheckType(Field->GetDataType())) return false;
  // Reset before every question, so that strings set for one field do not carry over to the next.
  // GetImageIndex reads FStringForFalse right after this call and depends on it belonging to the
  // same field.
  FStringForTrue = "1";
  FStringForFalse = "0";
  return OnCheckIfBooleanField(this, Field, FStringForTrue, FStringForFalse);
}

// Returns -1 when the cell has no glyph, and DrawColumnCell then goes on to its text branches.
Integer TKxDBGrid::GetImageIndex(TField* Field) {
  if (!FShowGlyphs || !Field) return -1;
  const TFieldType T = Field->GetDataType();
  if (T == ftBoolean && !FBooleanEditor) return -1;
  if (EditWithBoolBox(Field)) {
    if (Field->IsNull()) return -1;
    // Only the false string, compared without regard to case, clears the box. With the default
    // "0", a value of "1" is checked, and so is any other text, even an empty one that is not
    // null.
    if (T == ftString || T == ftWideString) return AnsiSameText(Field->AsString(), FStringForFalse) ? giUnchecked : giChecked;
    if (T == ftBoolean) return Field->AsBoolean() ? giChecked : giUnchecked;
    return Field->AsLargeInt() != 0 ? giChecked : giUnchecked;
  }
  switch (T) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob: return giBlob;
    case ftMemo:
    // When memos are shown, -1 lets DrawColumnCell write their text instead of the glyph.
    case ftWideMemo: return FShowMemos ? -1 : giMemo;
    case ftGraphic: return giPict;
    case ftParadoxOle:
    case ftDBaseOle: return giOle;
    case ftCursor:
    case ftReference:
    case ftDataSet: return giData;
    default: return -1;
  }
}

// ---------------------------------------------------------------------------
// Cell colours
// ---------------------------------------------------------------------------
void TKxDBGrid::SetAlternateRowColor(TColor V) {
  // This setter and those below return early on an unchanged value, which spares a repaint of the
  // whole grid.
  if (FAlternateRowColor == V) return;
  FAlternateRowColor = V;
  Invalidate();
}

void TKxDBGrid::SetAlternateRowFontColor(TColor V) {
  if (FAlternateRowFontColor == V) return;
  FAlternateRowFontColor = V;
  Invalidate();
}

void TKxDBGrid::SetShowGlyphs(bool V) {
  if (FShowGlyphs == V) return;
  FShowGlyphs = V;
  Invalidate();
}

void TKxDBGrid::SetShowMemos(bool V) {
  if (FShowMemos == V) return;
  FShowMemos = V;
  Invalidate();
}

void TKxDBGrid::SetBooleanEditor(bool V) {
  if (FBooleanEditor == V) return;
  FBooleanEditor = V;
  Invalidate();
}

void TKxDBGrid::SetWordWrap(bool V) {
  if (FWordWrap == V) return;
  FWordWrap = V;
  Invalidate();
}

void TKxDBGrid::SetTitleArrow(bool V) {
  if (FTitleArrow == V) return;
  FTitleArrow = V;
  Invalidate();
}

void TKxDBGrid::GetCellProps(TField* Field, TFont* AFont, TColor& Background, bool Highlight) {
  // FDrawRow counts title rows too, and adding FixedRows cancels that out. With one fixed row, row
  // 1 gives 2 (plain) and row 2 gives 3 (alternate). The stripes follow the position on screen,
  // not the record. A negative FDrawRow means no cell is being drawn through DrawCell, and no row
  // colour applies.
  const bool OddRow = FDrawRow >= 0 && (FDrawRow + FixedRows()) % 2 == 1;
  if ((FDrawRow >= 0 && FDrawRow < FixedRows()) || (FDrawRow >= 0 && FDrawCol < TCustomGrid::FixedCols())) {
    Background = FFixedColor;
  } else if (OddRow) {
    // clNone stands for "not set". An alternate colour equal to the grid's own is skipped as well,
    // which leaves the column's colour in place.
    if (FAlternateRowColor != clNone && FAlternateRowColor != GetColor()) Background = FAlternateRowColor;
    if (FAlternateRowFontColor != clNone) AFont->SetColor(FAlternateRowFontColor);
  }
  // The highlight comes after the stripes and overrides them; the events come last and can
  // override both. OnGetCellProps is called only when OnGetCellParams is not assigned.
  if (Highlight) {
    AFont->SetColor(clHighlightText);
    Background = clHighlight;
  }
  if (OnGetCellParams) OnGetCellParams(this, Field, AFont, Background, Highlight);
  else if (OnGetCellProps) OnGetCellProps(this, Field, AFont, Background);
}

bool TKxDBGrid::HighlightCell(Integer DataCol, Integer DataRow, const String& Value, TGridDrawState AState) {
  if (FMultiSelect && DataLink()->Active() && SelectedRows()->GetCurrentRowSelected()) return true;
  return TKxExDBGrid::HighlightCell(DataCol, DataRow, Value, AState);
}

// ---------------------------------------------------------------------------
// Data cells
// ---------------------------------------------------------------------------
void TKxDBGrid::WriteCellText(TCanvas* C, TRect R, Integer DX, Integer DY, const String& Text,
                              TAlignment Alignment, bool RightToLeft, bool SingleLineEllipsis) {
  Cardinal Flags = DT_EXPANDTABS | DT_NOPREFIX;
  if (Alignment == taRightJustify) Flags |= DT_RIGHT;
  else if (Alignment == taCenter) Flags |= DT_CENTER;
  if (RightToLeft) Flags |= DT_RTLREADING;
  // The ellipsis form wins over word wrap, so a caller can force a single line even while
  // FWordWrap is on.
  if (SingleLineEllipsis) Flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
  else if (FWordWrap) Flags |= DT_WORDBREAK;
  // Uses the brush colour the caller has set, and runs before the early return so that empty or
  // very narrow cells are still cleared.
  C->FillRect(R);
  // DX is taken off on both sides, DY only at the top. With DX = 2 a cell 4 pixels wide has no
  // room left, and no text is drawn.
  TRect T(R.Left + DX, R.Top + DY, R.Right - DX, R.Bottom);
  if (T.Right <= T.Left || Text.empty()) return;
  TBrushStyle Saved = C->Brush()->GetStyle();
  // A clear brush keeps the text output from painting a background of its own. The caller's style
  // is put back at the end.
  C->Brush()->SetStyle(bsClear);
  if (!RightToLeft && !SingleLineEllipsis && !FWordWrap && Text.find_first_of("\t\r\n") == String::npos) {
    // One line as it stands (most cells): drawn where the formatter would
    // put it and clipped to the same box, without laying it out first.
    Integer X = T.Left;
    // For a box from 2 to 98 and text 30 wide, right alignment starts at 68 and centring at 2 + 66
    // / 2 = 35. Text wider than the box starts left of it, and its beginning is clipped.
    if (Alignment != taLeftJustify) {
      const Integer W = C->TextWidth(Text);
      X = Alignment == taRightJustify ? T.Right - W : T.Left + (T.Width() - W) / 2;
    }
    C->TextRect(T, X, T.Top, Text);
  } else {
    String S = Text;
    DrawTextIn(C, S, T, Flags);
  }
  C->Brush()->SetStyle(Saved);
}

void TKxDBGrid::DefaultDataCellDraw(const TRect& Rect, TField* Field, TGridDrawState State) {
  DefaultDrawDataCell(Rect, Field, State);
}

// The grid draws its data cells whole in DrawColumnCell: the framework's
// fill and text pass are left out.
void TKxDBGrid::PaintColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State) {
  DrawColumnCell(Rect, DataCol, Column, State);
}

void TKxDBGrid::DrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State) {
  TCanvas* C = Canvas();
  TField* F = Column->Field();
  TDataSet* DS = LinkedDataSet();
  // A multi-selected row is highlighted in every column, whatever the focus or the current cell.
  bool Selected = FMultiSelect && DS && SelectedRows()->GetCurrentRowSelected();
  bool Highlight;
  if (Selected) {
    Highlight = true;
  } else {
    // ActiveRecord counts data rows from 0 while Row() includes the titles: with a title offset of
    // 1, grid row 3 is record 2 of the data link.
    const bool IsCurrent = DataLink()->ActiveRecord() == Row() - TitleOffset();
    const TDBGridOptions O = TKxExDBGrid::GetOptions();
    const bool CellSel = O.Contains(dgRowSelect) ? IsCurrent : (IsCurrent && DataCol == SelectedIndex());
    // Without the focus, the current cell keeps its highlight only if dgAlwaysShowSelection is
    // set.
    Highlight = CellSel && State.Contains(gdSelected) && (O.Contains(dgAlwaysShowSelection) || Focused());
  }
  // The column's colour and font are the starting point that GetCellProps changes. The brush is
  // set after it, so the fills below use the final colour.
  TColor Back = Column->GetColor();
  C->SetFont(Column->Font());
  GetCellProps(F, C->Font(), Back, Highlight);
  C->Brush()->SetColor(Back);
  const bool Designing = ComponentState().Contains(csDesigning);
  if (GetDefaultDrawing()) {
    const Integer Img = GetImageIndex(F);
    if (Img >= 0) {
      C->FillRect(Rect);
      DrawCentred(C, Rect, GridBitmap(Img));
    } else if (F && (F->GetDataType() == ftString || F->GetDataType() == ftWideString ||
                     F->GetDataType() == ftFixedChar ||
                     ((F->GetDataType() == ftMemo || F->GetDataType() == ftWideMemo) && FShowMemos))) {
      // A field with its own OnGetText handler shows what that handler makes of it; otherwise the
      // value itself is written, which gives memos their full text.
      String Text = F->GetOnGetText() ? F->GetDisplayText() : F->AsString();
      WriteCellText(C, Rect, 2, 2, Text, Column->GetAlignment(), false, false);
    } else if (F && EditWithBoolBox(F) && F->IsNull()) {
      // A null check box field has no glyph and stays blank rather than being written as text.
      // String fields never get here, as the branch above takes them.
      C->FillRect(Rect);
    } else {
      C->FillRect(Rect);
      DefaultDrawColumnCell(Rect, DataCol, Column, State);
    }
  }
  if (Columns()->State() == csDefault || !GetDefaultDrawing() || Designing) {
    if (OnDrawDataCell) OnDrawDataCell(this, Rect, F, State);
  }
  // Runs last, whether or not default drawing is on, so the handler can paint over everything
  // drawn before.
  if (OnDrawColumnCell) OnDrawColumnCell(this, Rect, DataCol, Column, State);
}

// ---------------------------------------------------------------------------
// Grid cells
// ---------------------------------------------------------------------------
void TKxDBGrid::DoDrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  TKxExDBGrid::DrawCell(ACol, ARow, ARect, AState);
}

void TKxDBGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  // GetCellProps reads these two to find the row's colours. They must be set before any drawing,
  // and each way out of this method must put FDrawRow back to -1.
  FDrawRow = ARow;
  FDrawCol = ACol;
  TCanvas* C = Canvas();
  const TDBGridOptions O = TKxExDBGrid::GetOptions();
  if (ARow < TitleOffset() && !ComponentState().Contains(csLoading)) {
    if (ACol >= IndicatorOffset()) {
      DrawTitleCell(ACol, ARow, ARect);
    } else {
      C->Brush()->SetColor(FFixedColor);
      C->FillRect(ARect);
      if (FTitleArrow && O.Contains(dgIndicator) && O.Contains(dgTitles) && ACol == 0 && ARow == 0)
        DrawCentred(C, ARect, GridBitmap(giPopup));
    }
    FDrawRow = -1;
    return;
  }
  C->SetFont(GetFont());
  // The inherited drawing has to come first, because the selection mark below covers the indicator
  // it leaves.
  DoDrawCell(ACol, ARow, ARect, AState);
  TDataSet* DS = LinkedDataSet();
  if (ACol < IndicatorOffset() && FMultiSelect && DS && DS->State() == dsBrowse) {
    const Integer DataRow = ARow - TitleOffset();
    if (DataRow >= 0 && DataRow < DataLink()->RecordCount()) {
      // The selection can only be asked about the active record, so the link is moved to this row
      // for one call and put back at once. Saved also tells whether this is the current row, which
      // gets the arrow instead of the dot.
      const Integer Saved = DataLink()->ActiveRecord();
      DataLink()->SetActiveRecord(DataRow);
      const bool Sel = SelectedRows()->GetCurrentRowSelected();
      DataLink()->SetActiveRecord(Saved);
      if (Sel) {
        C->Brush()->SetColor(FFixedColor);
        C->FillRect(ARect);
        TBitmap* B = SelectionMark(DataRow == Saved);
        const Integer Margin = O.Contains(dgColLines) && O.Contains(dgRowLines) ? 1 : 2;
        C->Draw(ARect.Right - B->GetWidth() - Margin, (ARect.Top + ARect.Bottom - B->GetHeight()) / 2, B);
      }
    }
  }
  FDrawRow = -1;
}

void TKxDBGrid::DoGetBtnParams(TField* Field, TFont* AFont, TColor& Background, TSortMarker& ASortMarker,
                               bool IsDown) {
  if (OnGetBtnParams) OnGetBtnParams(this, Field, AFont, Background, ASortMarker, IsDown);
}

void TKxDBGrid::DoDrawColumnTitle(TCanvas* ACanvas, const TRect& ARect, TColumn* AColumn, TBitmap*& ASortMarker,
                                  bool IsDown, Integer& Offset, bool& DefaultDrawText, bool& DefaultDrawSortMarker) {
  if (OnDrawColumnTitle)
    OnDrawColumnTitle(this, ACanvas, ARect, AColumn, ASortMarker, IsDown, Offset, DefaultDrawText,
                      DefaultDrawSortMarker);
}

void TKxDBGrid::DrawTitleCell(Integer ACol, Integer ARow, TRect ARect) {
  TCanvas* C = Canvas();
  TColumn* Column = DataColumnAt(ACol);
  const TDBGridOptions O = TKxExDBGrid::GetOptions();
  // Without an active data link the title is plain: fill and caption, with no frame, sort marker,
  // expand button or title events.
  if (!Column || !DataLink()->Active()) {
    C->Brush()->SetColor(FFixedColor);
    C->FillRect(ARect);
    if (Column && !DataLink()->Active()) {
      C->SetFont(Column->Title()->Font());
      WriteCellText(C, ARect, 2, 2, Column->Title()->Caption(), Column->Title()->GetAlignment(), false, true);
    }
    return;
  }
  const bool Down = FTitleButtons && FTracking && FPressed && FPressedCol == ACol;
  TRect R = ARect;
  if (FTitleButtons || (O.Contains(dgColLines) && O.Contains(dgRowLines))) {
    // A raised button (sunken while pressed).
    TRect E = R;
    // Frame3D shrinks E by the frame it draws, so everything after it stays inside the frame.
    // ExpandButtonAt repeats this one-pixel inset by hand; the two must change together.
    Frame3D(C, E, Down ? clBtnShadow : clBtnHighlight, Down ? clBtnHighlight : clBtnShadow, 1);
    R = E;
  }
  C->SetFont(TitleFont());
  C->Font()->Assign(Column->Title()->Font());
  TColor Back = Column->Title()->GetColor();
  TField* F = Column->Field();
  TSortMarker Marker = smNone;
  if (FTitleButtons && F) {
    if (SortMarkerAssigned(F->FieldName())) {
      Marker = FSortMarker;
      // The handler may change Marker. For the sorted column the result is stored as the grid's
      // sort marker; for other columns it affects this drawing only.
      DoGetBtnParams(F, C->Font(), Back, Marker, Down);
      FSortMarkerUpdating = true;
      SetSortMarker(Marker);
      FSortMarkerUpdating = false;
    } else {
      DoGetBtnParams(F, C->Font(), Back, Marker, Down);
    }
  } else if (F && SortMarkerAssigned(F->FieldName())) {
    Marker = FSortMarker;
  }
  C->Brush()->SetColor(Back);
  C->FillRect(R);
  // Moves the content one pixel right and down while the button is pressed. The right and bottom
  // edges stay, so the area gets a pixel smaller.
  if (Down) R = TRect(R.Left + 1, R.Top + 1, R.Right, R.Bottom);
  TBitmap* Bmp = Marker == smDown ? GridBitmap(giSortDown) : Marker == smUp ? GridBitmap(giSortUp) : nullptr;
  // A 10-wide sort glyph gives an offset of 16, so the marker starts 13 pixels from the right edge
  // and ends 3 before it. The caption gives up 14 pixels, leaving a gap of one.
  Integer Offset = Bmp ? Bmp->GetWidth() + 6 : 1;
  bool DrawText = true, DrawMarker = true;
  // Called after the fill and before caption and marker. The handler can swap the bitmap, move it
  // through Offset or switch either part off, so the text area is worked out only afterwards.
  DoDrawColumnTitle(C, R, Column, Bmp, Down, Offset, DrawText, DrawMarker);
  TRect TextR = R;
  if (Bmp) TextR.Right -= Bmp->GetWidth() + 4;
  if (DrawText) {
    if (Column->GetExpandable()) {
      const bool RTL = UseRightToLeftAlignment();
      const TRect B = ExpandButtonRect(TextR, RTL);
      if (!B.IsEmpty()) {
        DrawExpandButton(C, B, Column, Back);
        if (RTL) TextR.Left = B.Right;
        else TextR.Right = B.Left;
      }
    }
    C->Brush()->SetColor(Back);
    const Integer TH = C->TextHeight("^g");
    Integer DY = std::max(1, (R.Height() - TH) / 2);
    bool OneLine = !FWordWrap;
    if (FWordWrap) {
      // Measured at the width WriteCellText will really use, which is one pixel less on each side.
      TRect M(0, 0, std::max(1, TextR.Width() - 2), 0);
      String S = Column->Title()->Caption();
      DrawTextIn(C, S, M, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      // Wrapping is kept only if it takes more than one line and fits. With lines of 13, a caption
      // of 26 fits a title 30 high and starts at 2; in one 20 high it exceeds 18 and becomes a
      // single line with an ellipsis.
      if (M.Height() > R.Height() - 2 || M.Height() <= TH) OneLine = true;
      else DY = std::max(1, (R.Height() - M.Height()) / 2);
    }
    WriteCellText(C, TextR, 1, DY, Column->Title()->Caption(), Column->Title()->GetAlignment(), false, OneLine);
  }
  if (DrawMarker && Bmp) {
    C->Brush()->SetColor(Back);
    C->FillRect(TRect(TextR.Right, R.Top, R.Right, R.Bottom));
    const Integer X = R.Right - Offset + 3;
    const Integer Y = (R.Top + R.Bottom - Bmp->GetHeight()) / 2;
    // A marker that does not fit completely is left out rather than cut: in a title 12 pixels
    // wide, X would lie one pixel left of the edge.
    if (X >= R.Left && X + Bmp->GetWidth() <= R.Right) C->Draw(X, Y, Bmp);
  }
}

// The button lies where DrawTitleCell puts it: inside the title frame, left
// of the sort marker.
TColumn* TKxDBGrid::ExpandButtonAt(Integer X, Integer Y) {
  // Closed data shows no expand buttons, so there is nothing to hit.
  if (!DataLink()->Active() || !TitleOffset()) return nullptr;
  TGridCoord Cell = MouseCoord(X, Y);
  if (Cell.Y < 0 || Cell.Y >= TitleOffset()) return nullptr;
  TColumn* Column = DataColumnAt(Cell.X);
  if (!Column || !Column->GetExpandable()) return nullptr;
  const TDBGridOptions O = TKxExDBGrid::GetOptions();
  TRect R = CellRect(Cell.X, Cell.Y);
  if (FTitleButtons || (O.Contains(dgColLines) && O.Contains(dgRowLines)))
    R = TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  TField* F = Column->Field();
  if (F && FSortMarker != smNone && SortMarkerAssigned(F->FieldName())) {
    TBitmap* Bmp = GridBitmap(FSortMarker == smDown ? giSortDown : giSortUp);
    // Takes off the same width as DrawTitleCell does, 14 pixels for the built-in sort glyph, so
    // the button is looked for left of the marker.
    if (Bmp) R.Right -= Bmp->GetWidth() + 4;
  }
  const TRect B = ExpandButtonRect(R, UseRightToLeftAlignment());
  // ExpandButtonRect gives an empty rectangle when there is no button to hit; null then tells the
  // caller that the point belongs to the title itself.
  return !B.IsEmpty() && B.Contains(TPoint(X, Y)) ? Column : nullptr;
}

void TKxDBGrid::Paint() {
  TKxExDBGrid::Paint();
}

}  // namespace kx
