// How the day view draws itself: corners, header bands, data cells and the
// appointments, all into a scratch bitmap that is then copied at once.
#include <cmath>
#include <unordered_set>

#include "KxTFDays.h"

namespace kx {

namespace {

// Restores a canvas's pen and brush when it goes out of scope.
struct TToolsKeeper {
  // Holds a plain pointer, so the canvas must outlive the keeper. Pen colour and width and brush
  // colour and style come back at the end of the scope; a font, a pen style or mode and a brush
  // bitmap set meanwhile stay on the canvas, so code that changes those has to put them back
  // itself.
  TCanvas* C;
  TColor PenColor, BrushColor;
  Integer PenWidth;
  TBrushStyle BrushStyle;
  explicit TToolsKeeper(TCanvas* Canvas)
      : C(Canvas),
        PenColor(Canvas->Pen()->GetColor()),
        BrushColor(Canvas->Brush()->GetColor()),
        PenWidth(Canvas->Pen()->GetWidth()),
        BrushStyle(Canvas->Brush()->GetStyle()) {}
  ~TToolsKeeper() {
    // The brush style is put back after the brush colour, so whatever setting a colour does to the
    // style, the saved style is the one that remains. Line keeps the same order when it hands the
    // brush back.
    C->Pen()->SetColor(PenColor);
    C->Pen()->SetWidth(PenWidth);
    C->Brush()->SetColor(BrushColor);
    C->Brush()->SetStyle(BrushStyle);
  }
};

void Line(TCanvas* C, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  TPen* P = C->Pen();
  TBrush* B = C->Brush();
  // Exactly one of the two comparisons must hold, which rules out slanted lines and lines of no
  // length. A brush with a bitmap would fill with its pattern, so that case goes to LineTo as
  // well. The rectangle works in both directions: from (10, 5) to (10, 9) it covers rows 5 to 8,
  // and from X 9 back to X 5 it covers columns 6 to 9.
  if ((X1 == X2) != (Y1 == Y2) && P->GetWidth() == 1 && P->GetStyle() == psSolid && P->GetMode() == pmCopy &&
      !B->GetBitmap()) {
    // A thin solid line along an axis covers a one-pixel-wide rectangle
    // (its end point left out, as LineTo leaves it): filled at once rather
    // than plotted pixel by pixel.
    const TRect R(std::min(X1, X2 + 1), std::min(Y1, Y2 + 1), std::max(X1 + 1, X2), std::max(Y1 + 1, Y2));
    const TColor Color = B->GetColor();
    const TBrushStyle Style = B->GetStyle();
    B->SetStyle(bsSolid);
    B->SetColor(P->GetColor());
    C->FillRect(R);
    B->SetColor(Color);
    B->SetStyle(Style);
    // FillRect takes no account of the pen position, so it is moved to the end point by hand. A
    // caller that goes on with LineTo then starts from the same place on either path.
    C->MoveTo(X2, Y2);
    return;
  }
  C->MoveTo(X1, Y1);
  C->LineTo(X2, Y2);
}

// The part of R inside Within (all of R without a Within), filled.
void FillInside(TCanvas* C, const TRect& R, TColor Color, const TRect* Within) {
  if (!Within) return FillSolid(C, R, Color);
  const TRect F(std::max(R.Left, Within->Left), std::max(R.Top, Within->Top),
                std::min(R.Right, Within->Right), std::min(R.Bottom, Within->Bottom));
  // With no overlap the intersection comes out with its sides crossed or equal; such a rectangle
  // is dropped here and not handed to FillSolid.
  if (F.Right > F.Left && F.Bottom > F.Top) FillSolid(C, F, Color);
}

// Line, kept inside Within: a thin line along an axis is cut to it (a
// line of another kind is drawn whole when it reaches inside at all).
void LineInside(TCanvas* C, Integer X1, Integer Y1, Integer X2, Integer Y2, const TRect* Within) {
  if (!Within) return Line(C, X1, Y1, X2, Y2);
  // The same rectangle Line would fill, used here to sort the line into three cases: wholly inside
  // goes to Line unchanged, wholly outside is skipped, and the rest is cut. With Within spanning
  // columns 0 to 20, a thin line from X 10 to X 30 is filled from column 10 up to, but not
  // including, column 20.
  const TRect R(std::min(X1, X2 + 1), std::min(Y1, Y2 + 1), std::max(X1 + 1, X2), std::max(Y1 + 1, Y2));
  if (R.Left >= Within->Left && R.Right <= Within->Right && R.Top >= Within->Top &&
      R.Bottom <= Within->Bottom)
    return Line(C, X1, Y1, X2, Y2);
  if (R.Right <= Within->Left || R.Left >= Within->Right || R.Bottom <= Within->Top ||
      R.Top >= Within->Bottom)
    return;
  TPen* P = C->Pen();
  // This has to match the test in Line: a line that Line would draw by LineTo does not cover just
  // the rectangle R, so cutting R would give other pixels.
  if ((X1 == X2) != (Y1 == Y2) && P->GetWidth() == 1 && P->GetStyle() == psSolid &&
      P->GetMode() == pmCopy && !C->Brush()->GetBitmap())
    return FillInside(C, R, P->GetColor(), Within);
  Line(C, X1, Y1, X2, Y2);
}

// An empty format falls back to "t", which FormatDateTime reads as the short time format.
String TimeText(const String& Format, TDateTime T) {
  return FormatDateTime(Format.empty() ? String("t") : Format, T);
}

// Calls Fn(list, index) for each image of an appointment that its manager
// can show, in drawing order: the custom images of its image map, then the
// alarm, shared and modified state images.
template <class F>
void ForEachApptImage(TKxTFScheduleManager* M, TKxTFAppt* Appt, F Fn) {
  // The one place where image lists and indexes are checked. An index below zero or past the end
  // of the list is skipped silently, so Fn may use both arguments without testing them.
  // CreatePicDrawList and DrawPics both rely on this.
  auto Visit = [&](TCustomImageList* Images, Integer Index) {
    if (Images && Index >= 0 && Index < Images->Count()) Fn(Images, Index);
  };
  if (TCustomImageList* Custom = M->GetCustomImages())
    if (TKxTFCustomImageMap* Map = Appt->ImageMapIfMade())
      for (Integer I = 0; I < Map->Count(); ++I) Visit(Custom, Map->GetImage(I));
  if (TCustomImageList* State = M->GetStateImages()) {
    TKxTFStateImageMap* Map = M->StateImageMap();
    // One of the two alarm images is asked for whether the alarm is on or off; a map that gives no
    // valid index for the disabled state shows nothing. The shared and modified images are asked
    // for just when their flag is set.
    Visit(State, Map->GetImage(Appt->GetAlarmEnabled() ? spAlarmEnabled : spAlarmDisabled));
    if (Appt->Shared()) Visit(State, Map->GetImage(spShared));
    if (Appt->Modified()) Visit(State, Map->GetImage(spModified));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers every element uses
// ---------------------------------------------------------------------------
void TKxTFDays::DrawDither(TCanvas* C, const TRect& R, TColor Color1, TColor Color2) {
  // Checkerboard of single pixels: Color1 where X + Y is even, Color2 where it is odd, so (0, 0)
  // gets Color1 and (1, 0) gets Color2. The side is even, so the pattern joins without a seam when
  // the brush repeats it.
  TBitmap Pattern(8, 8);
  TCanvas* P = Pattern.Canvas();
  for (Integer Y = 0; Y < 8; ++Y)
    for (Integer X = 0; X < 8; ++X) P->SetPixel(X, Y, (X + Y) % 2 ? Color2 : Color1);
  TToolsKeeper Keep(C);
  C->Brush()->SetBitmap(&Pattern);
  C->FillRect(R);
  // The pattern is a local bitmap, so the brush must let go of it before this method returns.
  // TToolsKeeper does not do that, and a bitmap left on the brush would also push Line off its
  // fast path.
  C->Brush()->SetBitmap(nullptr);
}

// A flat frame is just the right and bottom edges, so neighbouring cells share one line between
// them and do not draw two side by side. In 3D the Color argument is ignored in favour of the
// system button colours.
void TKxTFDays::DrawFrame(TCanvas* C, const TRect& R, bool Is3D, TColor Color) {
  TToolsKeeper Keep(C);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(Is3D ? clBtnShadow : Color);
  Line(C, R.Right - 1, R.Top, R.Right - 1, R.Bottom);
  Line(C, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
  if (!Is3D) return;
  C->Pen()->SetColor(clBtnHighlight);
  // Both highlight lines stop one pixel short of the shadow edges, which leaves the top right and
  // bottom left corner pixels to the shadow drawn before.
  Line(C, R.Left, R.Top, R.Right - 1, R.Top);
  Line(C, R.Left, R.Top, R.Left, R.Bottom - 1);
}

// Walks once round the edge, clockwise from the top left, and blackens every second pixel. On is
// carried across the corners, and each side starts past the pixel the previous one ended on, so
// the dots keep their rhythm. A 4 by 3 rectangle has 4 + 2 + 3 + 1 = 10 edge pixels, of which 5
// are set.
void TKxTFDays::ManualFocusRect(TCanvas* C, const TRect& R) {
  bool On = true;
  auto Dot = [&](Integer X, Integer Y) {
    if (On) C->SetPixel(X, Y, clBlack);
    On = !On;
  };
  for (Integer X = R.Left; X < R.Right; ++X) Dot(X, R.Top);
  for (Integer Y = R.Top + 1; Y < R.Bottom; ++Y) Dot(R.Right - 1, Y);
  for (Integer X = R.Right - 2; X >= R.Left; --X) Dot(X, R.Bottom - 1);
  for (Integer Y = R.Bottom - 2; Y > R.Top; --Y) Dot(R.Left, Y);
}

TRect TKxTFDays::HeaderTextRect(const TRect& R) const {
  TRect T = R;
  InflateRect(T, -2, -2);
  return T;
}

// ---------------------------------------------------------------------------
// The pipeline
// ---------------------------------------------------------------------------
void TKxTFDays::Paint() {
  const Integer W = ClientWidth(), H = ClientHeight();
  // Returns before the scratch bitmap is touched, so no bitmap without width or height is ever
  // made here.
  if (W <= 0 || H <= 0) return;
  // The bitmap is kept between paints and replaced when the client size changes. It therefore
  // still holds the previous picture, and the fill of the whole area below has to come before
  // anything else is drawn.
  if (!FScratch || FScratch->Width() != W || FScratch->Height() != H)
    FScratch = std::make_unique<TBitmap>(W, H);
  TBitmap& Scratch = *FScratch;
  TCanvas* C = Scratch.Canvas();
  C->SetFont(GetFont());
  const TRect Whole(0, 0, W, H);
  if (FDitheredBackground)
    DrawDither(C, Whole, GetColor(), clGray);
  else
    FillSolid(C, Whole, GetColor());
  DrawCorner(C, agcTopLeft);
  if (FCols->Count() == 0) DrawEmptyColHdr(C);
  DrawGroupHdrs(C);
  if (FCols->Count() > 0)
    for (Integer Col = FLeftCol; Col <= RightCol(); ++Col) DrawColGroupHdr(C, Col, false);
  if (FVScrollBar->GetVisible()) DrawCorner(C, agcTopRight);
  // The order from here on is from back to front. Cells lay down backgrounds and grid lines,
  // appointments cover several cells and so must follow them, and the bottom corners come after
  // both because the appointments' clip reaches down to the client's bottom edge. Drag feedback
  // goes over everything.
  FillBlockHdrDeadSpace(C);
  for (Integer B = 0; B < FTimeBlocks->Count(); ++B) DrawBlockHdr(C, B);
  if (FRowHdrType == rhFancy)
    DrawFancyRowHdrs(C);
  else
    for (Integer Row = FTopRow; Row <= BottomRow(); ++Row) DrawRowHdr(C, Row);
  if (FCols->Count() > 0)
    for (Integer Row = FTopRow; Row <= BottomRow(); ++Row)
      for (Integer Col = FLeftCol; Col <= RightCol(); ++Col) DrawDataCell(C, Col, Row);
  if (!Designing()) DrawAppts(C, false);
  if (FHScrollBar->GetVisible()) {
    DrawCorner(C, agcBottomLeft);
    if (FVScrollBar->GetVisible()) DrawCorner(C, agcBottomRight);
  }
  PaintDragFeedback(C);
  if (GetEnabled()) {
    Canvas()->Draw(0, 0, &Scratch);
    return;
  }
  // Disabled: the image in grey shades, lighter than the original.
  for (Integer Y = 0; Y < H; ++Y)
    for (Integer X = 0; X < W; ++X) {
      // Colours are resolved to RGB first because a system colour has no usable red, green and
      // blue parts. The weights add up to 100, so L stays within 0 to 255 and the grey within 128
      // to 255: black becomes 128, pure red has L = 76 and becomes 166, and white stays 255.
      const TColor P = ColorToRGB(C->GetPixel(X, Y));
      const Integer L = (GetRValue(P) * 30 + GetGValue(P) * 59 + GetBValue(P) * 11) / 100;
      const Byte G = Byte(128 + L / 2);
      C->SetPixel(X, Y, TColor(RGB(G, G, G)));
    }
  Canvas()->Draw(0, 0, &Scratch);
}

// ---------------------------------------------------------------------------
// Headers
// ---------------------------------------------------------------------------
void TKxTFDays::DrawCorner(TCanvas* C, TKxTFDaysCorner Corner) {
  const Integer W = ClientWidth(), H = ClientHeight();
  const Integer VW = FVScrollBar->GetVisible() ? FVScrollBar->GetWidth() : 0;
  const Integer HH = FHScrollBar->GetVisible() ? FHScrollBar->GetHeight() : 0;
  TRect R;
  switch (Corner) {
    case agcTopLeft: R = TRect(0, 0, CalcBlockRowHdrsWidth(), CalcGroupColHdrsHeight()); break;
    case agcTopRight: {
      // The corner also fills the gap when the columns end before the scroll bar. With a client
      // width of 400 and a bar of 16, a last column ending at 350 gives a corner from 350; one
      // ending at 390 runs under the bar, and the corner starts at 384.
      Integer Left = W - VW;
      if (FCols->Count() > 0) Left = std::min(CellRect(RightCol(), -1).Right, W - VW);
      R = TRect(Left, 0, W, CalcGroupColHdrsHeight());
      break;
    }
    case agcBottomLeft: R = TRect(0, H - HH, CalcBlockRowHdrsWidth(), H); break;
    // One pixel larger to the left and to the top than the square where the two scroll bars meet,
    // so it overlaps the area next to them by one pixel.
    case agcBottomRight: R = TRect(W - VW - 1, H - HH - 1, W, H); break;
  }
  TToolsKeeper Keep(C);
  FillSolid(C, R, FHdrAttr->GetColor());
  if (FHdrAttr->GetFrame3D()) {
    DrawFrame(C, R, true, FGridLineColor);
  } else {
    C->Pen()->SetWidth(1);
    switch (Corner) {
      case agcTopLeft:
        // DrawMinor ends its cells with a line in the tick colour, so with fancy row headers the
        // corner above uses the same colour and the vertical line runs through.
        if (FRowHdrType == rhFancy) {
          C->Pen()->SetColor(FFancyRowHdrAttr->GetTickColor());
          Line(C, R.Right - 1, R.Top, R.Right - 1, R.Bottom);
          Line(C, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
        } else {
          DrawFrame(C, R, false, FGridLineColor);
        }
        break;
      case agcTopRight:
        C->Pen()->SetColor(clGray);
        Line(C, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
        if (FCols->Count() > 0 && CellRect(RightCol(), -1).Right > W - VW)
          Line(C, W - VW, R.Top, W - VW, R.Bottom);
        break;
      case agcBottomLeft:
        C->Pen()->SetColor(clGray);
        Line(C, R.Right - 1, R.Top, R.Right - 1, R.Bottom);
        Line(C, R.Left, R.Top, R.Right, R.Top);
        break;
      case agcBottomRight: break;
    }
  }
  // The handler is called last, so it can paint over the finished corner. Pen and brush changes it
  // makes are undone by Keep, a font it sets is not.
  if (OnDrawCorner) OnDrawCorner(this, C, R, Corner);
}

void TKxTFDays::DrawEmptyColHdr(TCanvas* C) {
  const Integer Left = CalcBlockRowHdrsWidth();
  const TRect R(Left, 0, Left + GetDataWidth(), CalcGroupColHdrsHeight());
  TToolsKeeper Keep(C);
  FillSolid(C, R, FHdrAttr->GetColor());
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(clGray);
  Line(C, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
}

// Draws one group header for each run of neighbouring visible columns with equal titles. Titles A,
// A, B, A give three headers, at the first, third and fourth column: a title that comes back after
// another one starts a new run. The leftmost visible column gets its header even if its run began
// further left.
void TKxTFDays::DrawGroupHdrs(TCanvas* C) {
  if (CalcGroupHdrHeight() == 0 || FCols->Count() == 0) return;
  DrawColGroupHdr(C, FLeftCol, true);
  String Last = FCols->Items(FLeftCol)->GetGroupTitle();
  for (Integer Col = FLeftCol + 1; Col <= RightCol(); ++Col) {
    const String& T = FCols->Items(Col)->GetGroupTitle();
    if (T == Last) continue;
    DrawColGroupHdr(C, Col, true);
    Last = T;
  }
}

// Draws both header rows. The flag picks the rectangle, the title, the selection test and the
// attributes; from there on the two share the code, apart from the focus rectangle, which belongs
// to column headers alone, and the event raised at the end.
void TKxTFDays::DrawColGroupHdr(TCanvas* C, Integer Col, bool IsGroupHdr) {
  TKxTFDaysCol* Column = FCols->Items(Col);
  TRect R;
  String Text;
  TKxTFDaysHdrAttr* Attr;
  bool Selected;
  if (IsGroupHdr) {
    R = VirtualGroupHdrRect(Col);
    // A group can begin at a column scrolled out to the left. Cutting its rectangle at the row
    // headers keeps the fill off them and centres the title in what is left.
    R.Left = std::max(R.Left, CalcBlockRowHdrsWidth());
    Text = Column->GetGroupTitle();
    Selected = GroupHdrIsSelected(Col);
    Attr = Selected ? FSelGroupHdrAttr.get() : FGroupHdrAttr.get();
  } else {
    R = CellRect(Col, -1);
    Text = Column->GetTitle();
    Selected = ColIsSelected(Col);
    Attr = Selected ? FSelHdrAttr.get() : FHdrAttr.get();
  }
  TToolsKeeper Keep(C);
  FillSolid(C, R, Attr->GetColor());
  C->SetFont(Attr->GetFont());
  C->Brush()->SetStyle(bsClear);
  TRect T = HeaderTextRect(R);
  TTextFormat F{tfNoPrefix, tfCenter};
  switch (FColTitleStyle) {
    case ctsSingleClip:
    case ctsHide: F = F + TTextFormat{tfVerticalCenter, tfSingleLine}; break;
    case ctsSingleEllipsis: F = F + TTextFormat{tfVerticalCenter, tfSingleLine, tfEndEllipsis}; break;
    case ctsMultiClip: F.Include(tfWordBreak); break;
    case ctsMultiEllipsis: F = F + TTextFormat{tfWordBreak, tfEditControl, tfEndEllipsis}; break;
    case ctsRotated: break;
  }
  // Vertical centring in text output works for single lines, so wrapped titles are measured first
  // and their rectangle is moved down. With 40 pixels of room and a text 14 high, the top moves by
  // 20 - 7 = 13 and the bottom stays where it was. A text as high as the room or higher starts at
  // the top and is cut below. Measuring uses copies, so T still holds the real bounds.
  if (FColTitleStyle == ctsMultiClip || FColTitleStyle == ctsMultiEllipsis) {
    TRect M = T;
    String S = Text;
    C->TextRect(M, S, F + TTextFormat{tfCalcRect});
    const Integer h = RectHeight(M), HT = RectHeight(T);
    if (h < HT) {
      const Integer Bottom = T.Bottom;
      T.Top = T.Top + HT / 2 - h / 2;
      T.Bottom = std::min(T.Top + HT, Bottom);
    }
  }
  // With ctsHide a title that does not fit is left out completely and not cut off. A title exactly
  // as wide as the room is still drawn. The width is measured in the font set above, so this must
  // come after SetFont.
  const bool Hidden = FColTitleStyle == ctsHide && C->TextWidth(Text) > RectWidth(T);
  if (FColTitleStyle == ctsRotated) {
    TRect Bounds;
    DrawAngleText(C, T, Bounds, Attr->GetTitleRotation(), taCenter, vaCenter, Text);
  } else if (!Hidden) {
    String S = Text;
    C->TextRect(T, S, F);
  }
  if (!IsGroupHdr && Col == FFocusedCol && Focused() && FShowFocus) {
    TRect FR = R;
    InflateRect(FR, -2, -2);
    ManualFocusRect(C, FR);
  }
  DrawFrame(C, R, Attr->GetFrame3D(), Attr->GetFrameColor());
  if (IsGroupHdr) {
    if (OnDrawGroupHdr) OnDrawGroupHdr(this, C, R, Col, Selected);
  } else if (OnDrawColHdr) {
    OnDrawColHdr(this, C, R, Col, Selected);
  }
}

void TKxTFDays::FillBlockHdrDeadSpace(TCanvas* C) {
  if (FTimeBlocks->Count() == 0) return;
  TKxTFDaysHdrAttr* Attr = FTimeBlockProps->GetBlockHdrAttr();
  // Covers the block header column above the first block and below the last one. It takes block 0
  // as the topmost and the final block as the lowest; S and E merely receive the results that are
  // not needed.
  const TRect Data = GetDataAreaRect();
  const Integer W = CalcBlockHdrWidth();
  TToolsKeeper Keep(C);
  auto Band = [&](Integer Top, Integer Bottom) {
    if (Bottom <= Top) return;
    const TRect R(0, Top, W, Bottom);
    FillSolid(C, R, FTimeBlockProps->GetOffTimeColor());
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(Attr->GetFrameColor());
    Line(C, R.Right - 1, R.Top, R.Right - 1, R.Bottom);
    Line(C, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
  };
  // Block rows may lie before the grid's first row or after its last (blocks
  // from 08:00 on a grid from 12:00): their tops are computed, not looked up.
  Integer First, Last, S, E;
  GetTimeBlockStartEnd(0, First, E);
  GetTimeBlockStartEnd(FTimeBlocks->Count() - 1, S, Last);
  // With a header height of 30, rows 20 high, row 0 on top and a first block starting at row 4,
  // the band ends at 30 + 4 * 20 = 110. The limits from the data area keep a block that starts far
  // below, or ends far above, from stretching the band beyond what is visible.
  if (FTopRow < First) Band(Data.Top, std::min(BlockRowTop(First), Data.Bottom));
  if (Last < BottomRow()) Band(std::max(BlockRowTop(Int64(Last) + 1), Data.Top), Data.Bottom);
}

// Gives the top of a row that need not exist in the grid, which is why CellRect is not used. Rows
// above the top row give smaller, possibly negative values. The sum is made in 64 bits and clamped
// before it is narrowed, so a row far away ends at the limit and does not wrap round.
Integer TKxTFDays::BlockRowTop(Int64 Row) const {
  const Int64 Y = CalcGroupColHdrsHeight() + (Row - FTopRow) * Int64(FRowHeight);
  return Integer(std::clamp<Int64>(Y, -MaxInt, MaxInt));
}

void TKxTFDays::DrawBlockHdr(TCanvas* C, Integer Block) {
  Integer S, E;
  GetTimeBlockStartEnd(Block, S, E);
  // Beyond this point at least one row of the block is visible, so max(S, FTopRow) is a visible
  // row. That row is used both for the cell rectangle and for the selection test.
  if (E < FTopRow || S > BottomRow()) return;
  const TRect Visible = CellRect(-2, std::max(S, FTopRow));
  // The whole header, also the part of a block that starts before the grid.
  const TRect Whole(0, BlockRowTop(S), CalcBlockHdrWidth(), BlockRowTop(Int64(E) + 1));
  const Integer W = RectWidth(Whole), H = RectHeight(Whole);
  // Also covers rows so far away that BlockRowTop clamps both ends to the same value, which leaves
  // a height of zero.
  if (W <= 0 || H <= 0) return;
  const bool Selected = BlockHdrIsSelected(std::max(S, FTopRow));
  TKxTFDaysHdrAttr* Attr =
      Selected ? FTimeBlockProps->GetSelBlockHdrAttr() : FTimeBlockProps->GetBlockHdrAttr();
  // The header is drawn at full size in a bitmap of its own, so the title is centred on the whole
  // block. While the block scrolls, the title moves with it and is not centred again in the
  // visible part.
  TBitmap B(W, H);
  TCanvas* BC = B.Canvas();
  const TRect Local(0, 0, W, H);
  FillSolid(BC, Local, Attr->GetColor());
  BC->SetFont(Attr->GetFont());
  BC->Brush()->SetStyle(bsClear);
  TRect Bounds;
  DrawAngleText(BC, Local, Bounds, Attr->GetTitleRotation(), taCenter, vaCenter,
                FTimeBlocks->Items(Block)->GetTitle());
  if (Attr->GetFrame3D()) {
    DrawFrame(BC, Local, true, Attr->GetFrameColor());
  } else {
    BC->Pen()->SetColor(Attr->GetFrameColor());
    Line(BC, W - 1, 0, W - 1, H);
    Line(BC, 0, H - 1, W, H - 1);
  }
  // The part of the header below the data area's top (a header scrolled
  // partly away shows its bottom part).
  const TRect Data = GetDataAreaRect();
  TRect Dest(Visible.Left, std::max(Whole.Top, Data.Top), Visible.Right,
             std::min(Whole.Bottom, Data.Bottom));
  if (RectHeight(Dest) <= 0) return;
  const Integer SrcTop = Whole.Top < Data.Top ? H - RectHeight(Dest) : 0;
  C->CopyRect(Dest, BC, TRect(0, SrcTop, W, SrcTop + RectHeight(Dest)));
}

void TKxTFDays::DrawRowHdr(TCanvas* C, Integer Row) {
  const TRect Cell = CellRect(-1, Row);
  const TRect R(CalcBlockHdrWidth(), Cell.Top, CalcBlockHdrWidth() + FRowHdrWidth,
                Cell.Top + FRowHeight);
  const bool Selected = RowIsSelected(Row);
  TKxTFDaysHdrAttr* Attr = Selected ? FSelHdrAttr.get() : FHdrAttr.get();
  TToolsKeeper Keep(C);
  C->SetFont(Attr->GetFont());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Attr->GetColor());
  DrawAlignedText(C, R, TimeText(GetTimeFormat(), RowToTime(Row)), 2, 1);
  if (Row == FFocusedRow && Focused() && FShowFocus) {
    TRect FR = R;
    InflateRect(FR, -2, -2);
    ManualFocusRect(C, FR);
  }
  DrawFrame(C, R, Attr->GetFrame3D(), Attr->GetFrameColor());
  if (OnDrawRowHdr) OnDrawRowHdr(this, C, R, Row, Selected);
}

// The tick is as long as a sample label in the minor font, less 10 pixels. A bitmap of one pixel
// supplies the canvas to measure on, so the result depends on the minor font alone and leaves the
// painted canvas untouched.
Integer TKxTFDays::GetMinorTickLength() {
  TBitmap Probe(1, 1);
  Probe.Canvas()->SetFont(FFancyRowHdrAttr->GetMinorFont());
  return Probe.Canvas()->TextWidth("22:22a") - 10;
}

String TKxTFDays::GetMinorLabel(Integer Row) {
  const bool H24 = FFancyRowHdrAttr->GetHr2400();
  // With rows of one hour the label has to name the hour itself, as in "9:00a" or, in 24-hour
  // style, "9:00". Finer rows show just the minutes, as in ":30", because DrawFancyRowHdrs writes
  // the hour beside them.
  const String Fmt = FGranularity == 60 ? (H24 ? "h:nn" : "h:nna/p") : ":nn";
  const TDateTime T = RowToTime(Row);
  Word Hr, Mi, Se, Ms;
  DecodeTime(T, Hr, Mi, Se, Ms);
  if (FFancyRowHdrAttr->GetOnlyShow00Minutes() && Mi != 0) return "";
  if (H24 || FGranularity == 60) return FormatDateTime(Fmt, T);
  // Finds the first visible row on a full hour, with the bottom row as the fallback. That row
  // shows "am" or "pm", so the half of the day can be read even when neither midnight nor noon is
  // in view. With half-hour rows from 8:30 the labels run ":30", "am", ":30", ":00" and so on,
  // until 12:00 shows "pm".
  Integer Marker = BottomRow();
  for (Integer R = FTopRow; R < BottomRow(); ++R) {
    Word H2, M2, S2, X2;
    DecodeTime(RowToTime(R), H2, M2, S2, X2);
    if (M2 == 0) {
      Marker = R;
      break;
    }
  }
  if (Hr == 0 && Mi == 0) return "am";
  if (Hr == 12 && Mi == 0) return "pm";
  // The minutes are tested too because the fallback marker, the bottom row, need not lie on a full
  // hour; it then keeps its ordinary label.
  if (Row != Marker || Mi != 0) return FormatDateTime(Fmt, T);
  return Hr >= 12 ? "pm" : "am";
}

void TKxTFDays::DrawMinor(TCanvas* C, const TRect& R, Integer Row, const String& Text,
                          Integer TickLength, bool Selected) {
  TToolsKeeper Keep(C);
  TKxTFDaysFancyRowHdrAttr* Attr = FFancyRowHdrAttr.get();
  FillSolid(C, R, Attr->GetColor());
  if (Selected) {
    // The selection colour leaves a strip on the left in the normal colour, half as wide as the
    // space the minor tick does not need: a cell 60 wide with a tick of 30 is coloured from 15 on.
    // The tick length is asked for again here because TickLength may be the longer one at the end
    // of an hour.
    const Integer Left = R.Left + (RectWidth(R) - GetMinorTickLength()) / 2;
    FillSolid(C, TRect(Left, R.Top, R.Right, R.Bottom), FSelFancyRowHdrAttr->GetColor());
    Attr = FSelFancyRowHdrAttr.get();
  }
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(Attr->GetTickColor());
  Line(C, R.Right - 1, R.Top, R.Right - 1, R.Bottom);
  // Drawn from right to left. As the end point is left out, a tick of 30 in a cell whose right
  // side is 60 covers columns 26 to 55, clear of the vertical line at column 59.
  Line(C, R.Right - 5, R.Bottom - 1, R.Right - 5 - TickLength, R.Bottom - 1);
  TRect T(R.Left, R.Top, R.Right - 6, R.Bottom - 2);
  C->SetFont(Attr->GetMinorFont());
  C->Brush()->SetStyle(bsClear);
  if (Row == FFocusedRow && Focused() && FShowFocus) {
    TRect FR = R;
    InflateRect(FR, -2, -2);
    // The focus rectangle is narrowed to the label, so the minor font must already be set on the
    // canvas when the text is measured.
    FR.Left = FR.Right - C->TextWidth(Text) - 2;
    ManualFocusRect(C, FR);
  }
  String S = Text;
  C->TextRect(T, S, TTextFormat{tfRight, tfVerticalCenter, tfSingleLine, tfNoPrefix});
  if (OnDrawMinorRowHdr) OnDrawMinorRowHdr(this, C, R, Row, Selected);
}

// Minor cells are drawn row by row, and the large hour number is written once the hour is over, on
// top of the cells it spans. Written any earlier, it would be painted over by the fills of the
// cells still to come.
void TKxTFDays::DrawFancyRowHdrs(TCanvas* C) {
  const Integer Major = GetMajorTickLength(), Minor = GetMinorTickLength();
  Integer CurHour = RowToHour(FTopRow);
  bool HourSelected = false, PrevHourSelected = false;
  const Integer Bottom = BottomRow();
  for (Integer R = FTopRow; R <= Bottom; ++R) {
    const Integer H = RowToHour(R);
    // The bottom row counts as the end of an hour too, since no later row would trigger the number
    // of the hour still open. The selection state gathered so far is handed to PrevHourSelected
    // before it starts afresh, because the number drawn below belongs to the hour that has just
    // ended.
    const bool NewHour = H != CurHour || R == Bottom;
    if (NewHour) {
      PrevHourSelected = HourSelected;
      HourSelected = false;
    }
    bool RowSelected = false;
    for (Integer Col = 0; Col < FCols->Count() && !RowSelected; ++Col)
      RowSelected = CellIsSelected(TPoint(Col, R));
    HourSelected = HourSelected || RowSelected;
    DrawMinor(C, CellRect(-1, R), R, GetMinorLabel(R), RowEndsHour(R) ? Major : Minor,
              RowSelected);
    // One-hour rows already carry the hour in their minor label, so no large number is added.
    if (!NewHour || FGranularity == 60) continue;
    // When the hour changes on the second visible row, just one row of the old hour is in view at
    // the top, and its number is left out.
    if (R != FTopRow + 1) {
      const Integer Left = CalcBlockHdrWidth();
      const TRect Data = GetDataAreaRect();
      // Spans the hour's rows, cut to the visible area, so that the number of an hour scrolled
      // partly away is centred in what remains.
      TRect L(Left, std::max(VirtualCellRect(-1, HourStartRow(CurHour)).Top, Data.Top),
              Left + FRowHdrWidth - Minor,
              std::min(VirtualCellRect(-1, HourEndRow(CurHour)).Bottom - 1, ClientHeight()));
      // In 12-hour style hour 0 and hour 12 both read 12, and 13 reads 1.
      String Text;
      if (FFancyRowHdrAttr->GetHr2400())
        Text = IntToStr(CurHour);
      else
        Text = IntToStr(CurHour == 0 ? 12 : CurHour <= 12 ? CurHour : CurHour - 12);
      TToolsKeeper Keep(C);
      C->SetFont(PrevHourSelected ? FSelFancyRowHdrAttr->GetMajorFont()
                                  : FFancyRowHdrAttr->GetMajorFont());
      C->Brush()->SetStyle(bsClear);
      C->TextRect(L, Text, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine, tfNoPrefix});
      if (OnDrawMajorRowHdr) OnDrawMajorRowHdr(this, C, L, R - 1, PrevHourSelected);
    }
    CurHour = H;
  }
}

// ---------------------------------------------------------------------------
// Data cells
// ---------------------------------------------------------------------------
Integer TKxTFDays::RowOfTimeInGrid(TDateTime Time) const {
  // TimeToRow can answer with rows outside the grid; this turns them into -1, so callers have one
  // value to test.
  const Integer Row = TimeToRow(Time);
  return Row >= 0 && Row < RowCount() ? Row : -1;
}

void TKxTFDays::DrawDataCell(TCanvas* C, Integer Col, Integer Row) {
  const TRect R = VirtualCellRect(Col, Row);
  const Integer PS = TimeToRow(FPrimeTime->GetStartTime());
  const Integer PE = TimeToRow(AdjustEndTime(FPrimeTime->GetEndTime()));
  const bool InPrime = PS <= Row && Row <= PE;
  const bool Weekend = IsWeekend(Col);
  // A weekend column takes the weekend colour even during prime time. The handler may then replace
  // the colour, and the tests below compare against the original one: a colour changed by the
  // handler is filled plainly, without the picture. A cell left in the control's own colour needs
  // no fill, as Paint has already laid down that background.
  TColor Color = Weekend ? FWeekendColor : InPrime ? FPrimeTime->GetColor() : GetColor();
  if (OnShadeCell) OnShadeCell(this, Col, Row, Color);
  TToolsKeeper Keep(C);
  // The weekend and prime-time pictures are stretched over their cells (a
  // plain fill while a picture is still its colour alone).
  const bool WeekendPic = Weekend && Color == FWeekendColor;
  if (WeekendPic || (!Weekend && InPrime && Color == FPrimeTime->GetColor())) {
    if (FDitheredBackground)
      DrawDither(C, R, Color, clWhite);
    else
      (WeekendPic ? FWeekendPic : FPrimeTime->FillPicture()).PaintCell(C, R, Color);
  } else if (Color != GetColor()) {
    FillSolid(C, R, Color);
  } else if (FDitheredBackground) {
    DrawDither(C, R, Color, clWhite);
  }
  const TPoint P(Col, Row);
  if (CellIsSelected(P)) {
    const TKxTFSelCellStyle Style = FSelCellAttr->GetStyle();
    const bool Anchor = Col == FAnchor.X && Row == FAnchor.Y;
    // The combo style fills the selection solidly except for the anchor cell, which gets a frame
    // on all four sides so that it stands out as the starting point.
    if (Style == scsSolid || (Style == scsCombo && !Anchor)) {
      FillSolid(C, R, FSelCellAttr->GetColor());
    } else {
      const Integer FW = FSelCellAttr->GetFrameWidth();
      // A wide pen is centred on its line, so the rectangle shrinks until the stroke fits into the
      // cell. In a cell from 0 to 50 with a frame width of 3 the lines lie at 1 and 48 and cover
      // pixels 0 to 2 and 47 to 49. Odd widths need the extra pixel off the right and bottom
      // because those sides of R are exclusive.
      TRect F = R;
      InflateRect(F, -(FW / 2), -(FW / 2));
      if (FW % 2) {
        --F.Right;
        --F.Bottom;
      }
      const TPoint S = GetSelStart(), E = GetSelEnd();
      bool L = true, T = true, Rt = true, B = true;
      // The frame goes round the selection as a whole, not round each cell. A rectangular
      // selection draws a side just on the cells along that border. A time span runs on from
      // column to column, so its cells keep both vertical sides, while the top belongs to the
      // first cell and the bottom to the last.
      if (Style == scsFrame && !(FTimeSpan)) {
        L = Col == S.X;
        Rt = Col == E.X;
        T = Row == S.Y;
        B = Row == E.Y;
      } else if (Style == scsFrame) {
        T = P == S;
        B = P == E;
      }
      C->Pen()->SetColor(FSelCellAttr->GetColor());
      C->Pen()->SetWidth(FW);
      if (L) Line(C, F.Left, F.Top, F.Left, F.Bottom);
      if (T) Line(C, F.Left, F.Top, F.Right, F.Top);
      if (Rt) Line(C, F.Right, F.Top, F.Right, F.Bottom);
      if (B) Line(C, F.Left, F.Bottom, F.Right, F.Bottom);
    }
  }
  if (Col == FFocusedCol && Row == FFocusedRow && Focused() && FShowFocus) {
    TRect F(R.Left + 1, R.Top + 1, R.Right - 2, R.Bottom - 2);
    ManualFocusRect(C, F);
  }
  // One-pixel lines are filled as rectangles: the same pixels, drawn as spans.
  TColor Bottom = FGridLineColor;
  if (FTimeBlocks->Count() > 0) {
    Integer First, E;
    GetTimeBlockStartEnd(0, First, E);
    // Both stay -1 for a row outside the time blocks, which no row equals. The divider colour then
    // goes to the last row of a block and to the row just above the first block.
    Integer BS = -1, BE = -1;
    if (RowToTimeBlock(Row) >= 0) GetBlockStartEndRows(Row, BS, BE);
    if (Row == First - 1 || Row == BE) Bottom = FTimeBlockProps->GetDataDivColor();
  }
  // Grid lines and the bar strip are drawn after the selection, so a solid selection does not hide
  // them. The white strip stops one pixel short of the bottom and leaves the grid line visible
  // beneath it.
  FillSolid(C, TRect(R.Right - 1, R.Top, R.Right, R.Bottom), FGridLineColor);
  FillSolid(C, TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), Bottom);
  const Integer BW = FApptBar->GetWidth();
  FillSolid(C, TRect(R.Left, R.Top, R.Left + BW, R.Bottom - 1), clWhite);
  FillSolid(C, TRect(R.Left + BW, R.Top, R.Left + BW + 1, R.Bottom), clBlack);
  if (OnDrawDataCell) OnDrawDataCell(this, C, R, Col, Row);
}

// ---------------------------------------------------------------------------
// Appointments
// ---------------------------------------------------------------------------
TColor TKxTFDays::GetApptDispColor(TKxTFAppt* Appt, bool Selected) {
  // clDefault stands for "no colour of its own". The order is the selection colour, then the
  // appointment's colour, then the general one, so with a default selection colour a selected
  // appointment keeps the colour it had.
  if (Selected && FSelApptAttr->GetColor() != clDefault) return FSelApptAttr->GetColor();
  if (Appt->GetColor() != clDefault) return Appt->GetColor();
  return FApptAttr->GetColor();
}

void TKxTFDays::GetApptDrawInfo(TKxTFDaysApptDrawInfo* DrawInfo, TKxTFAppt* Appt,
                                TKxTFDaysApptAttr* Attr) {
  DrawInfo->Color = GetApptDispColor(Appt, Appt == FSelAppt);
  DrawInfo->FrameColor = Attr->GetFrameColor();
  DrawInfo->FrameWidth = Attr->GetFrameWidth();
  DrawInfo->SetFont(Attr->GetFont());
  DrawInfo->Visible = true;
  // The fields are filled in before the event, so the handler sees the defaults and can override
  // any of them; clearing Visible suppresses the appointment. The handler may also free
  // appointments, which is why DrawApptDetail compares FApptsGone around this call.
  if (OnGetApptDrawInfo) OnGetApptDrawInfo(this, Appt, DrawInfo);
}

void TKxTFDays::DrawAppts(TCanvas* C, bool DrawAll) {
  if (FCols->Count() == 0) return;
  const Integer FirstCol = DrawAll ? 0 : FLeftCol, LastCol = DrawAll ? FCols->Count() - 1 : RightCol();
  const Integer FirstRow = DrawAll ? 0 : FTopRow, LastRow = DrawAll ? RowCount() - 1 : BottomRow();
  const Integer Level = C->SaveState();
  // Clipped to the data area: never over the row or time-block headers.
  C->IntersectClipRect(
      TRect(CalcBlockRowHdrsWidth(), CalcGroupColHdrsHeight(), ClientWidth(), ClientHeight()));
  try {
    for (Integer Col = FirstCol; Col <= LastCol; ++Col) {
      TKxTFDaysCol* Column = FCols->Items(Col);
      TKxTFSched* S = Column->Schedule();
      if (!S) continue;
      TKxTFAppt* Held = nullptr;
      Integer HeldStart = 0, HeldEnd = 0;
      // The appointments to draw, taken before any handler runs: one that
      // frees an appointment shortens the schedule's list under the walk.
      struct TToDraw {
        TKxTFAppt* Appt;
        Integer StartRow, EndRow;
      };
      std::vector<TToDraw> ToDraw;
      for (Integer I = 0; I < S->ApptCount(); ++I) {
        TKxTFAppt* A = S->GetAppt(I);
        Integer SR, ER;
        CalcStartEndRows(A, Column->GetSchedDate(), SR, ER);
        if (SR > LastRow || ER < FirstRow) continue;
        // The selected appointment is put aside and drawn after the others of its column, so
        // neither it nor its grab handles are covered by a neighbour.
        if (A == FSelAppt) {
          Held = A;
          HeldStart = SR;
          HeldEnd = ER;
          continue;
        }
        ToDraw.push_back({A, SR, ER});
      }
      // FApptsGone tells the walk that appointments have gone. While it equals GoneBefore, the
      // pointers taken above are used directly. Once it has moved, each pointer is looked up among
      // those still in the schedule before it is used, and GoneSeen limits the rebuilding of that
      // set to the times the counter moves again.
      const Integer GoneBefore = FApptsGone;
      Integer GoneSeen = GoneBefore;
      std::unordered_set<const TKxTFAppt*> Left;
      for (const TToDraw& D : ToDraw) {
        TKxTFAppt* A = D.Appt;
        if (FApptsGone != GoneBefore) {
          // Some appointment went: only those still in the schedule are drawn.
          if (FApptsGone != GoneSeen) {
            GoneSeen = FApptsGone;
            Left.clear();
            for (Integer I = 0; I < S->ApptCount(); ++I) Left.insert(S->GetAppt(I));
          }
          if (!Left.count(A)) continue;
        }
        DrawAppt(C, Col, A, D.StartRow, D.EndRow);
        // A handler may have taken the column or its schedule away.
        if (Col >= FCols->Count() || FCols->Items(Col) != Column || Column->Schedule() != S) {
          Held = nullptr;
          break;
        }
      }
      // Held may have been freed by a handler, so it is compared with the current selection as a
      // bare pointer before anything is read from it.
      if (Held && Held == FSelAppt) DrawAppt(C, Col, Held, HeldStart, HeldEnd);
      if (Col >= FCols->Count() || FCols->Items(Col) != Column || Column->Schedule() != S) break;
    }
  } catch (...) {
    C->RestoreState(Level);
    throw;
  }
  C->RestoreState(Level);
}

void TKxTFDays::DrawAppt(TCanvas* C, Integer Col, TKxTFAppt* Appt, Integer StartRow,
                         Integer EndRow) {
  TRect R;
  if (!TryGetApptRect(Col, Appt, R) || IsRectEmpty(R)) return;
  // Only what the data area shows is drawn.
  const TRect Data = GetDataAreaRect();
  // Touching edges count as outside because right and bottom are exclusive.
  if (R.Right <= Data.Left || R.Left >= Data.Right || R.Bottom <= Data.Top || R.Top >= Data.Bottom)
    return;
  // Each appointment starts from the data area's clip, whatever the one
  // before (or a handler) left.
  const Integer Level = C->SaveState();
  try {
    DrawApptDetail(C, R, Appt, Appt == FSelAppt, Col, StartRow, EndRow);
  } catch (...) {
    C->RestoreState(Level);
    throw;
  }
  C->RestoreState(Level);
}

void TKxTFDays::DrawApptDetail(TCanvas* C, const TRect& R, TKxTFAppt* Appt, bool Selected,
                               Integer Col, Integer StartRow, Integer EndRow) {
  TKxTFDaysApptAttr* Attr = Appt == FSelAppt ? FSelApptAttr.get() : FApptAttr.get();
  TKxTFDaysApptDrawInfo Info;
  {
    // The counter does not say which appointment went, so any removal during the handler ends the
    // drawing of this one; Appt must not be read after that. The same check follows the bar,
    // appointment and top handle events below.
    const Integer Gone = FApptsGone;
    GetApptDrawInfo(&Info, Appt, Attr);
    if (FApptsGone != Gone) return;  // freed by the handler
  }
  if (!Info.Visible) return;
  TToolsKeeper Keep(C);
  C->SetFont(Info.Font.get());
  const Integer Half = Attr->GetFrameWidth() / 2;
  // O is where the frame's pen runs, moved inwards by half the frame width so the stroke stays
  // inside R. Even widths get one pixel back on the right and bottom: for R from 0 to 100 and a
  // width of 2, the lines lie at 1 and 99 and cover 0 to 1 and 98 to 99.
  TRect O = R;
  InflateRect(O, -Half, -Half);
  if (Attr->GetFrameWidth() % 2 == 0) {
    ++O.Right;
    ++O.Bottom;
  }
  if (Attr->GetFrameWidth() == 1 && Info.FrameWidth <= 1) {
    // A one-pixel frame round the whole rectangle: each pixel is filled
    // once with the colour it ends with. The bar (drawn next, inside the
    // rectangle) covers its columns from top to bottom, the left edge with
    // them; the rest is the frame's top, bottom and right edges (and the
    // left one without a bar) round the fill.
    const Integer X0 =
        FApptBar->GetVisible() ? std::clamp(R.Left + FApptBar->GetWidth() - 1, R.Left, R.Right) : R.Left;
    auto Fill = [C](const TRect& F, TColor Color) {
      if (!F.IsEmpty()) FillSolid(C, F, Color);
    };
    // X0 is the first column right of the bar. With the left side at 10 and a bar width of 7 it is
    // 16, since the bar fills columns 10 to 15. If the bar takes up the full width, nothing
    // remains to be filled.
    if (X0 < R.Right) {
      const Integer L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
      Fill(TRect(X0, T, Rt, T + 1), Info.FrameColor);
      // The two conditions here and below stop a single-row or single-column appointment from
      // having the same edge filled twice.
      if (B - 1 > T) Fill(TRect(X0, B - 1, Rt, B), Info.FrameColor);
      if (X0 == L) Fill(TRect(L, T + 1, L + 1, B - 1), Info.FrameColor);
      if (Rt - 1 > L || X0 > L) Fill(TRect(Rt - 1, T + 1, Rt, B - 1), Info.FrameColor);
      Fill(TRect(std::max(X0, L + 1), T + 1, Rt - 1, B - 1), Info.Color);
    }
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Info.Color);
  } else {
    FillSolid(C, R, Info.Color);
    if (Info.FrameWidth <= 1) {
      // A one-pixel frame is four filled edges: the pixels of the closed line.
      FillSolid(C, TRect(O.Left, O.Top, O.Right, O.Top + 1), Info.FrameColor);
      FillSolid(C, TRect(O.Left, O.Bottom - 1, O.Right, O.Bottom), Info.FrameColor);
      FillSolid(C, TRect(O.Left, O.Top, O.Left + 1, O.Bottom), Info.FrameColor);
      FillSolid(C, TRect(O.Right - 1, O.Top, O.Right, O.Bottom), Info.FrameColor);
      C->Brush()->SetColor(Info.Color);
    } else {
      C->Pen()->SetColor(Info.FrameColor);
      C->Pen()->SetWidth(Info.FrameWidth);
      C->Polyline({TPoint(O.Left, O.Top), TPoint(O.Right - 1, O.Top), TPoint(O.Right - 1, O.Bottom - 1),
                   TPoint(O.Left, O.Bottom - 1), TPoint(O.Left, O.Top)});
    }
  }
  TRect Inner = O;
  InflateRect(Inner, -Half, -Half);
  TRect Text = Inner;
  if (FApptBar->GetVisible()) {
    // The bar gets one column less than its nominal width, and the text area starts after the full
    // width, so one column is left between them.
    TRect Bar(Inner.Left, Inner.Top, Inner.Left + FApptBar->GetWidth() - 1, Inner.Bottom);
    Text.Left = Inner.Left + FApptBar->GetWidth();
    const Integer Gone = FApptsGone;
    // The bar stays inside its appointment, however narrow.
    struct TWithin {
      // A reference to the member itself, not a copy of its value: the constructor points
      // FBarWithin at R and the destructor puts the old value back, also when the bar's handler
      // throws. R is gone once the drawing is over, so the member must not keep pointing at it.
      const TRect*& P;
      const TRect* Old;
      TWithin(const TRect*& Slot, const TRect* R) : P(Slot), Old(Slot) { P = R; }
      ~TWithin() { P = Old; }
    } Within(FBarWithin, &R);
    DrawApptBar(C, Appt, Bar, Col, StartRow, EndRow);
    if (FApptsGone != Gone) return;  // freed by the bar's handler
  }
  AdjustForMargins(Text);
  bool DrawText = false, DrawPicsToo = false;
  {
    TKxTFPicDrawList Pics;
    Integer PicsHeight = 0, PicsWidth = 0;
    // The order is fixed: the list is built, then filtered, which sets the final positions and the
    // total size, then the decision is made, and the text moves right just when pictures were
    // really drawn. If the filter empties the list, the text keeps the full width.
    CreatePicDrawList(Text, Appt, Pics);
    FilterPicDrawList(Text, Pics, PicsHeight, PicsWidth);
    CanDrawWhat(C, Text, PicsHeight, DrawText, DrawPicsToo);
    if (DrawPicsToo && !Pics.empty()) {
      DrawListPics(C, Text, Pics);
      Text.Left += PicsWidth;
    }
  }
  if (DrawText && Text.Right > Text.Left && Text.Bottom > Text.Top && GetScheduleManager()) {
    String S = GetScheduleManager()->GetApptDisplayText(this, Appt);
    TTextFormat F{tfWordBreak, tfEditControl, tfNoPrefix};
    // Without agoFormattedDesc the description is joined into running text and ends in an ellipsis
    // when it does not fit; with it, line breaks stay and the text is cut off without a mark.
    if (!FOptions.Contains(agoFormattedDesc)) {
      S = RemoveLineBreaks(S);
      F.Include(tfEndEllipsis);
    }
    C->Brush()->SetStyle(bsClear);
    C->TextRect(Text, S, F);
  }
  if (OnDrawAppt) {
    const Integer Gone = FApptsGone;
    OnDrawAppt(this, C, R, Appt, Selected);
    if (FApptsGone != Gone) return;  // freed by the handler
  }
  // The handles come last and lie outside R, directly above and below it, so drawing them does not
  // hide the appointment's own content.
  if (Selected) {
    const Integer Gone = FApptsGone;
    if (FOptions.Contains(agoMoveAppt)) DrawGrabHandle(C, GetTopGrabHandleRect(Col, Appt), Appt, true);
    if (FApptsGone != Gone) return;  // freed by the handle's handler
    if (FOptions.Contains(agoSizeAppt))
      DrawGrabHandle(C, GetBottomGrabHandleRect(Col, Appt), Appt, false);
  }
}

void TKxTFDays::DrawApptBar(TCanvas* C, TKxTFAppt* Appt, const TRect& BarRect, Integer Col,
                            Integer StartRow, Integer EndRow) {
  TToolsKeeper Keep(C);
  // An appointment's own bar colour wins; clDefault means it has none, and the general bar colour
  // is used.
  const TColor BarColor = Appt->GetBarColor() != clDefault ? Appt->GetBarColor() : FApptBar->GetColor();
  FillInside(C, BarRect, BarColor, FBarWithin);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor((Appt == FSelAppt ? FSelApptAttr.get() : FApptAttr.get())->GetFrameColor());
  LineInside(C, BarRect.Right - 1, BarRect.Top, BarRect.Right - 1, BarRect.Bottom, FBarWithin);
  const TRect TS = CalcTimeStampRect(Appt, BarRect, Col, StartRow, EndRow);
  // A block in the bar's own colour lies on the bar's fill (left of its
  // line): drawing it would change no pixel.
  const TKxTFTimeStampStyle Style = FApptBar->GetTimeStampStyle();
  if (Style != tssNone &&
      !(Style == tssBlock && ColorToRGB(FApptBar->GetTimeStampColor()) == ColorToRGB(BarColor)))
    DrawTimeStamp(C, TS);
  if (OnDrawApptBar) {
    // The handler draws where it likes.
    const TRect* Within = FBarWithin;
    FBarWithin = nullptr;
    // Puts the limit back when the block ends, whether the handler returns or throws, so later
    // drawing in the same appointment is cut as before.
    struct TBack {
      const TRect*& P;
      const TRect* Old;
      ~TBack() { P = Old; }
    } Back{FBarWithin, Within};
    OnDrawApptBar(this, C, Appt, Col, BarRect, TS);
  }
}

// Marks the real times within the rows the appointment occupies, which may begin earlier and end
// later than it does. For rows from 9:00 to 10:00, an appointment from 9:15 to 9:45 and a bar 40
// high, the fractions are 0.25 and 0.75, so the mark runs from 10 to 30 pixels below the bar's
// top.
TRect TKxTFDays::CalcTimeStampRect(TKxTFAppt* Appt, const TRect& BarRect, Integer Col,
                                   Integer StartRow, Integer EndRow) {
  const TDateTime Date = FCols->Items(Col)->GetSchedDate();
  const double T0 = RowToTime(std::max(StartRow, 0));
  const double Span = RowEndTime(std::min(EndRow, RowCount() - 1)) - T0;
  double SF = 0, EF = 1;
  // An appointment that starts or ends on another day keeps 0 or 1 at that end, so the mark
  // reaches the edge of the bar. A span of zero or less also leaves the full bar and avoids the
  // division. Times beyond the grid's rows give fractions outside 0 to 1 and are clamped below.
  if (Span > 0) {
    if (Appt->StartDate() == std::trunc(Date)) SF = (Appt->StartTime() - T0) / Span;
    if (Appt->EndDate() == std::trunc(Date)) EF = (Appt->EndTime() - T0) / Span;
  }
  const Integer H = RectHeight(BarRect);
  return TRect(BarRect.Left, BarRect.Top + Integer(std::nearbyint(H * std::clamp(SF, 0.0, 1.0))),
               BarRect.Right,
               BarRect.Top + Integer(std::nearbyint(H * std::clamp(EF, 0.0, 1.0))));
}

void TKxTFDays::DrawTimeStamp(TCanvas* C, const TRect& R) {
  TToolsKeeper Keep(C);
  const TColor Color = FApptBar->GetTimeStampColor();
  C->Pen()->SetColor(Color);
  C->Pen()->SetWidth(1);
  // Mid is the right limit of the half-width styles. For a bar from 10 to 16 it is 13, so the
  // block covers columns 10 to 12. The upright stroke is one pixel wide on bars narrower than 6
  // and two pixels wide otherwise.
  const Integer Mid = (R.Left + R.Right) / 2;
  const Integer VW = FApptBar->GetWidth() < 6 ? 1 : 2;
  const TRect* W = FBarWithin;  // inside the appointment being drawn, if any
  switch (FApptBar->GetTimeStampStyle()) {
    case tssFullI: {
      LineInside(C, R.Left + 1, R.Top, R.Right - 1, R.Top, W);
      LineInside(C, R.Left + 1, R.Bottom - 1, R.Right - 1, R.Bottom - 1, W);
      const Integer X = R.Left + RectWidth(R) / 2;
      FillInside(C, TRect(X, R.Top + 1, X + VW, R.Bottom - 1), Color, W);
      break;
    }
    case tssHalfI:
      LineInside(C, R.Left, R.Top, Mid, R.Top, W);
      LineInside(C, R.Left, R.Bottom - 1, Mid, R.Bottom - 1, W);
      FillInside(C, TRect(Mid, R.Top + 1, Mid + VW, R.Bottom), Color, W);
      break;
    case tssBlock: FillInside(C, TRect(R.Left, R.Top, Mid, R.Bottom), Color, W); break;
    case tssNone: break;
  }
}

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------
void TKxTFDays::CreatePicDrawList(const TRect& R, TKxTFAppt* Appt, TKxTFPicDrawList& List) {
  if (!FOptions.Contains(agoShowPics)) return;
  // X is where the next picture goes: each one moves it by its width plus a gap of 2. The
  // appointment's own glyph comes first and needs no schedule manager; the images after it do.
  Integer X = R.Left;
  if (TGraphic* G = Appt->GlyphGraphic()) {
    TKxTFDrawPicInfo P;
    P.Graphic = G;
    P.Left = X;
    P.Top = R.Top;
    List.push_back(P);
    X += G->Width() + 2;
  }
  TKxTFScheduleManager* M = GetScheduleManager();
  if (!M) return;
  ForEachApptImage(M, Appt, [&](TCustomImageList* Images, Integer Index) {
    TKxTFDrawPicInfo P;
    P.ImageList = Images;
    P.ImageIndex = Index;
    P.Left = X;
    P.Top = R.Top;
    List.push_back(P);
    X += Images->GetWidth() + 2;
  });
}

void TKxTFDays::FilterPicDrawList(const TRect& R, TKxTFPicDrawList& List, Integer& PicsHeight,
                                  Integer& PicsWidth) {
  PicsHeight = PicsWidth = 0;
  if (List.empty()) return;
  // With the all-or-none setting, the last picture decides for the whole list, as it lies furthest
  // right. In a room from 10 to 50, two pictures 16 wide start at 10 and 28 and end at 44, so they
  // stay; a third would end at 62, and the list is emptied with both sizes left at 0.
  if (FThresholds->GetPicsAllOrNone() && List.back().Left + List.back().Width() >= R.Right) {
    List.clear();
    return;
  }
  Integer X = R.Left, Tallest = 0;
  for (TKxTFDrawPicInfo& P : List) {
    // Positions are worked out afresh from the list as it now stands, so PicsWidth matches what
    // will be drawn. Two pictures of 16 by 16 give a width of 36 and a height of 18, the gaps of 2
    // included.
    P.Left = X;
    X += P.Width() + 2;
    Tallest = std::max(Tallest, P.Height());
  }
  PicsHeight = Tallest + 2;
  PicsWidth = X - R.Left;
}

void TKxTFDays::DrawListPics(TCanvas* C, const TRect& R, const TKxTFPicDrawList& List) {
  (void)R;
  for (const TKxTFDrawPicInfo& P : List) {
    // An entry carries either a graphic or an image list with an index; the graphic is tested
    // first, and without one the image list must be set.
    if (P.Graphic)
      C->Draw(P.Left, P.Top, P.Graphic);
    else
      P.ImageList->Draw(C, P.Left, P.Top, P.ImageIndex);
  }
}

void TKxTFDays::CanDrawWhat(TCanvas* C, const TRect& R, Integer PicsHeight, bool& DrawText,
                            bool& DrawPics) {
  (void)C;
  (void)R;
  (void)PicsHeight;
  // The options alone decide. The canvas, the rectangle and the height of the pictures have no
  // influence on the answer.
  DrawPics = FOptions.Contains(agoShowPics);
  DrawText = FOptions.Contains(agoShowText);
}

// Draws the images straight away, without a list, and moves R.Top below the tallest one plus a gap
// of 2, where DrawApptDetail moves its text to the right. R stays as it was when there is nothing
// to show. The appointment's own glyph is not part of this.
void TKxTFDays::DrawPics(TCanvas* C, TRect& R, TKxTFAppt* Appt) {
  TKxTFScheduleManager* M = GetScheduleManager();
  if (!M) return;
  Integer X = R.Left, Tallest = 0;
  ForEachApptImage(M, Appt, [&](TCustomImageList* Images, Integer Index) {
    Images->Draw(C, X, R.Top, Index);
    X += Images->GetWidth() + 2;
    Tallest = std::max(Tallest, Images->GetHeight());
  });
  if (Tallest > 0) R.Top += Tallest + 2;
}

void TKxTFDays::DrawGrabLines(TCanvas* C, Integer Top, Integer Left, Integer Right) {
  TToolsKeeper Keep(C);
  C->Pen()->SetWidth(1);
  // Six rows from Top downwards, light to dark twice over, which look like two raised ridges.
  const TColor Shades[] = {clWhite, clSilver, clGray, clWhite, clSilver, clGray};
  for (Integer I = 0; I < 6; ++I) {
    C->Pen()->SetColor(Shades[I]);
    Line(C, Left, Top + I, Right, Top + I);
  }
}

Integer TKxTFDays::GetTallestColTitle(TCanvas* C) {
  Integer Tallest = 0;
  // The loop sets a header font for each column, and TToolsKeeper does not cover fonts, so a copy
  // is taken here and put back at the end.
  TFont Keep;
  Keep.Assign(C->Font());
  for (Integer Col = 0; Col < FCols->Count(); ++Col) {
    TRect R = CellRect(Col, -1);
    InflateRect(R, -2, -2);
    C->SetFont((ColIsSelected(Col) ? FSelHdrAttr.get() : FHdrAttr.get())->GetFont());
    String T = FCols->Items(Col)->GetTitle();
    // tfCalcRect measures without drawing and changes R to the size the wrapped title needs. The
    // result is the height of the text alone, without the 2 pixels taken off at each edge above,
    // and 0 when there are no columns.
    C->TextRect(R, T, TTextFormat{tfCalcRect, tfWordBreak, tfCenter});
    Tallest = std::max(Tallest, RectHeight(R));
  }
  C->SetFont(&Keep);
  return Tallest;
}

TRect TKxTFDays::GetTopGrabHandleRect(Integer Col, TKxTFAppt* Appt) {
  TRect R;
  // An empty rectangle stands for "no handle": DrawGrabHandle returns at once for it, so callers
  // need not test whether the appointment has a place in the column.
  if (Col < 0 || !Appt || !TryGetApptRect(Col, Appt, R)) return TRect(0, 0, 0, 0);
  return TRect(R.Left, R.Top - FGrabHandles->GetHeight(), R.Right, R.Top);
}

TRect TKxTFDays::GetBottomGrabHandleRect(Integer Col, TKxTFAppt* Appt) {
  TRect R;
  if (Col < 0 || !Appt || !TryGetApptRect(Col, Appt, R)) return TRect(0, 0, 0, 0);
  return TRect(R.Left, R.Bottom, R.Right, R.Bottom + FGrabHandles->GetHeight());
}

void TKxTFDays::DrawGrabHandle(TCanvas* C, const TRect& R, TKxTFAppt* Appt, bool TopHandle) {
  if (IsRectEmpty(R)) return;
  TToolsKeeper Keep(C);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FGrabHandles->GetColor());
  // Rectangle outlines with the pen and fills with the brush in one call, so both have to be set
  // up before it.
  C->Rectangle(R);
  if (OnDrawGrabHandle) OnDrawGrabHandle(this, C, R, Appt, TopHandle);
}

}  // namespace kx
