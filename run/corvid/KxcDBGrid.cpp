// The styled data grid.
#include "KxcDBGrid.h"

#include <algorithm>

#include "KxcUtils.h"
#include "win/Windows.h"

namespace kx {

// Extends the data grid with a tiled wallpaper, glyphs in wrapped column titles and columns that
// share the client width. Paint settles the title height before the inherited painting, and
// DrawCell then takes over title and indicator cells while data cells stay with TDBGrid.
// FitColumns does the sizing and records the client width and column shape it worked from, which
// Resize and LayoutChanged compare to decide whether to fit again. The glyph list and the image
// belong to other components, so change links and free notifications keep those pointers valid.
TKxcDBGrid::TKxcDBGrid(TComponent* AOwner)
    : TDBGrid(AOwner),
      FBitmap(std::make_unique<TBitmap>()),
      FChangeLink(std::make_unique<TChangeLink>()),
      FGlyphBitmap(std::make_unique<TBitmap>()) {
  FChangeLink->OnChange = TNotifyEvent::Bind<&TKxcDBGrid::GlyphsChanged>(this);
  // Row 0 is the title only when TitleOffset() is above zero. Without titles it is a data row,
  // whose height must be left alone.
  if (RowCount() > 0 && TitleOffset() > 0) SetRowHeights(0, FCaptionHeight);
}

TKxcDBGrid::~TKxcDBGrid() {
  // The list holds a pointer to the change link, which dies with this grid, so it must let go of
  // it first.
  if (FGlyphs) FGlyphs->UnRegisterChanges(FChangeLink.get());
}

// --- Properties -----------------------------------------------------------

void TKxcDBGrid::SetAutoColumnSize(bool V) {
  if (V == FAutoColumnSize) return;
  FAutoColumnSize = V;
  // When the option is switched off this returns at once and the columns keep the widths they last
  // had.
  FitColumns();
}

void TKxcDBGrid::SetBitmap(TBitmap* V) {
  // The picture is copied, so the caller keeps its bitmap. Null installs a fresh empty bitmap
  // instead, because EffectiveWallpaper dereferences FBitmap unchecked.
  if (V) FBitmap->Assign(V);
  else FBitmap = std::make_unique<TBitmap>();
  Invalidate();
}

void TKxcDBGrid::SetImage(TImage* V) {
  if (V == FImage) return;
  // The notification moves along with the pointer: the old image is released before the new one is
  // watched, so Notification can clear FImage when its component goes away.
  if (FImage) FImage->RemoveFreeNotification(this);
  FImage = V;
  if (FImage) FImage->FreeNotification(this);
  Invalidate();
}

// The grid's own bitmap wins over the image. The image counts only if its graphic is a non-empty
// TBitmap; an icon or a metafile gives no wallpaper. The result is borrowed, and null means plain
// painting.
TBitmap* TKxcDBGrid::EffectiveWallpaper() const {
  if (!FBitmap->Empty()) return FBitmap.get();
  if (FImage) {
    if (auto* B = dynamic_cast<TBitmap*>(FImage->Picture()->GetGraphic()); B && !B->Empty()) return B;
  }
  return nullptr;
}

void TKxcDBGrid::SetCaptionHeight(Integer V) {
  FCaptionHeight = V;
  // A negative height means automatic: nothing is set here, and the repaint lets Paint measure the
  // captions through TitleHeight.
  if (V < 0) Invalidate();
  else if (RowCount() > 0 && TitleOffset() > 0) SetRowHeights(0, V);
}

void TKxcDBGrid::SetCaptionTextAlignment(TAlignment V) {
  if (V == FCaptionTextAlignment) return;
  FCaptionTextAlignment = V;
  Invalidate();
}

void TKxcDBGrid::SetGlyphs(TImageList* V) {
  if (V == FGlyphs) return;
  if (FGlyphs) {
    // Must happen while FGlyphs still names the old list, otherwise that list would go on
    // reporting changes to this grid.
    FGlyphs->UnRegisterChanges(FChangeLink.get());
    FGlyphs->RemoveFreeNotification(this);
  }
  FGlyphs = V;
  if (FGlyphs) {
    FGlyphs->RegisterChanges(FChangeLink.get());
    FGlyphs->FreeNotification(this);
  }
  Invalidate();
}

void TKxcDBGrid::SetSingleGlyph(bool V) {
  FSingleGlyph = V;
  Invalidate();
}

// The repaint also runs Paint, which measures the titles again when the height is automatic, so a
// new glyph width is taken into account.
void TKxcDBGrid::GlyphsChanged(TObject*) { Invalidate(); }

void TKxcDBGrid::Loaded() {
  // Goes first because it ends the csLoading state, during which FitColumns refuses to work.
  TDBGrid::Loaded();
  if (FCaptionHeight >= 0 && RowCount() > 0 && TitleOffset() > 0) SetRowHeights(0, FCaptionHeight);
  if (FAutoColumnSize) FitColumns();
}

void TKxcDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    if (AComponent == FGlyphs) {
      FGlyphs->UnRegisterChanges(FChangeLink.get());
      // Cleared so that later painting and the destructor do not reach into a list that is gone.
      FGlyphs = nullptr;
      Invalidate();
    }
    if (AComponent == FImage) {
      FImage = nullptr;
      Invalidate();
    }
  }
  TDBGrid::Notification(AComponent, Operation);
}

// --- Painting ----------------------------------------------------------------

void TKxcDBGrid::TileWallpaper(TBitmap* W, const TRect& R) {
  TDeviceContext* D = Canvas()->DC();
  TDeviceContext* S = W->Canvas()->DC();
  const Integer BW = W->Width(), BH = W->Height();
  // Tiling starts at the cell's own corner and the last tile is cut to fit: a cell 50 high with a
  // bitmap 20 high gets strips of 20, 20 and 10. The bitmap needs a width and height above zero,
  // or the loops would not advance.
  for (Integer Y = R.Top; Y < R.Bottom;) {
    const Integer TH = std::min(std::min(R.Height(), R.Bottom - Y), BH);
    for (Integer X = R.Left; X < R.Right;) {
      const Integer TW = std::min(std::min(R.Width(), R.Right - X), BW);
      D->BitBlt(X, Y, TW, TH, S, 0, 0, SRCCOPY);
      X += TW;
    }
    Y += TH;
  }
}

void TKxcDBGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  const Integer Ind = IndicatorOffset(), Title = TitleOffset();
  const bool TitleRow = ARow < Title, IndicatorCol = ACol < Ind;
  if (!TitleRow && !IndicatorCol) {
    TDBGrid::DrawCell(ACol, ARow, ARect, AState);
    return;
  }
  // From here on the cell is a title cell, an indicator cell or the corner where both meet.
  TBitmap* W = EffectiveWallpaper();
  if (W) {
    TileWallpaper(W, ARect);
    if (IndicatorCol) {
      TRect B(ARect.Left, ARect.Top, ARect.Right - 1, ARect.Bottom - 1);
      DrawBoxEx(Canvas()->GetHandle(), B, crvAllSides, bvNone, bvRaised, false, clBtnFace, true);
      return;
    }
  } else if (IndicatorCol || !TitleRow) {
    // Without a wallpaper the whole indicator column, corner included, is drawn by the base class.
    // Data cells have already returned above, so IndicatorCol alone decides here.
    TDBGrid::DrawCell(ACol, ARow, ARect, AState);
    return;
  }
  DrawTitleCell(ACol, ARect);
}

void TKxcDBGrid::DrawTitleCell(Integer ACol, const TRect& ARect) {
  const Integer DataCol = ACol - IndicatorOffset();
  // Column is null when the grid has no column at this position; the title font of the grid,
  // clBtnFace and an empty caption then stand in.
  TColumn* Column = DataCol >= 0 && DataCol < Columns()->Count() ? Columns()->Items(DataCol) : nullptr;
  TCanvas* C = Canvas();
  C->Font()->Assign(Column ? Column->Title()->Font() : GetTitleFont());
  TRect TR = ARect;
  // TR is the text area, one pixel inside the cell, and BR grows back to the full cell: for a cell
  // of 0,0,100,20, TR is 1,1,99,19.
  InflateRect(TR, -1, -1);
  TRect BR = TR;
  InflateRect(BR, 1, 1);
  const TColor TitleColor = Column ? Column->Title()->GetColor() : clBtnFace;
  // ColorToRGB resolves system colours first, so a system colour and the plain RGB value it
  // currently maps to compare as equal.
  const bool Transparent = EffectiveWallpaper() != nullptr || ColorToRGB(TitleColor) == ColorToRGB(GetColor());
  TRect Box(BR.Left, BR.Top, BR.Right - 1, BR.Bottom - 1);
  DrawBoxEx(C->GetHandle(), Box, crvAllSides, bvNone, bvRaised, false, TitleColor, Transparent);

  if (FGlyphs) {
    // A single glyph means image 0 for every title; otherwise the image index is the column index,
    // and columns beyond the end of the list go without.
    const Integer Index = FSingleGlyph ? 0 : DataCol;
    if (Index >= 0 && Index < FGlyphs->Count() && FGlyphs->GetBitmap(Index, FGlyphBitmap.get()) &&
        !FGlyphBitmap->Empty()) {
      const Integer GW = FGlyphBitmap->Width(), GH = FGlyphBitmap->Height();
      // Centred vertically: a glyph 16 high in a cell 20 high starts 2 below the top. A taller one
      // starts at the top and is cut at the cell edge below.
      TRect G(BR.Left + 2, BR.Top + std::max<Integer>(0, (BR.Height() - GH) / 2), BR.Left + 2 + GW, 0);
      G.Bottom = G.Top + GH;
      G.Right = std::min(G.Right, BR.Right);
      G.Bottom = std::min(G.Bottom, BR.Bottom);
      CreateBitmapExt(C->GetHandle(), FGlyphBitmap.get(), G, 0, 0, fwoNone, fdsDefault, true,
                      GetTransparentColor(FGlyphBitmap.get(), ftcLeftBottomPixel), clBlack);
      TR.Left += GW;
      // The measuring rectangle has to narrow with the text, or the caption would be measured with
      // fewer lines than it is drawn with.
      BR = TR;
    }
  }

  TDeviceContext* D = C->DC();
  const Integer OldMode = D->SetBkMode(TRANSPARENT);
  const Cardinal Align = FCaptionTextAlignment == taRightJustify ? DT_RIGHT
                         : FCaptionTextAlignment == taCenter     ? DT_CENTER
                                                                  : DT_LEFT;
  const String Caption = Column ? Column->Title()->Caption() : String();
  String Measure = Caption;
  TRect MR = BR;
  // DT_CALCRECT draws nothing; it sets MR.Bottom to the end of the wrapped text.
  D->DrawText(Measure, MR, Align | DT_WORDBREAK | DT_CALCRECT);
  // Centres the caption. In a cell of 0,0,100,20 without a glyph, text 13 high gives MR.Bottom 13,
  // so TR.Top moves by (19 - 13) / 2 = 3 to 4. The max keeps a caption taller than the cell from
  // starting above it.
  TR.Top += std::max<Integer>(0, (TR.Bottom - MR.Bottom) / 2);
  String Out = Caption;
  const TColor OldText = D->SetTextColor(ColorToRGB(C->Font()->GetColor()));
  D->DrawText(Out, TR, Align | DT_WORDBREAK);
  // The device context is shared with the drawing that follows, so colour and background mode go
  // back to what they were.
  D->SetTextColor(OldText);
  D->SetBkMode(OldMode);
}

Integer TKxcDBGrid::TitleHeight() {
  if (FCaptionHeight >= 0) return FCaptionHeight;
  // The tallest wrapped caption of the title row.
  TCanvas* C = Canvas();
  const Cardinal Align = FCaptionTextAlignment == taRightJustify ? DT_RIGHT
                         : FCaptionTextAlignment == taCenter     ? DT_CENTER
                                                                  : DT_LEFT;
  Integer H = 0;
  bool Shown = false;
  for (Integer I = 0; I < Columns()->Count(); ++I) {
    TColumn* Col = Columns()->Items(I);
    if (!Col->Visible()) continue;
    C->Font()->Assign(Col->Title()->Font());
    // The 2 taken off here and the 2 added to the height below match the one-pixel inset of
    // DrawTitleCell. The glyph width is taken off as well, so that lines wrap here as they do when
    // drawn.
    Integer W = Col->Width() - 2;
    if (FGlyphs && (FSingleGlyph ? 0 : I) < FGlyphs->Count()) W -= FGlyphs->GetWidth();
    String S = Col->Title()->Caption();
    TRect R(0, 0, std::max<Integer>(W, 1), 0);
    C->DC()->DrawText(S, R, Align | DT_WORDBREAK | DT_CALCRECT);
    H = std::max(H, R.Height() + 2);
    Shown = true;
  }
  if (!Shown) {
    // No column to show (no data source, a closed dataset): the empty
    // title is one line of the title font high.
    C->Font()->Assign(GetTitleFont());
    String S = " ";
    TRect R(0, 0, std::max<Integer>(GetClientWidth(), 1), 0);
    C->DC()->DrawText(S, R, Align | DT_WORDBREAK | DT_CALCRECT);
    H = R.Height() + 2;
  }
  return std::max<Integer>(H, 1);
}

void TKxcDBGrid::Paint() {
  if (RowCount() > 0 && TitleOffset() > 0) {
    const Integer H = TitleHeight();
    // Set only on a difference, so an unchanged title causes no layout work during painting.
    if (GetRowHeights(0) != H) SetRowHeights(0, H);
  }
  TDBGrid::Paint();
}

// --- Column fit --------------------------------------------------------------

void TKxcDBGrid::Resize() {
  TDBGrid::Resize();
  if (GetClientWidth() != FFittedWidth || ColumnShape() != FFittedShape) FitColumns();
}

// Fits without comparing width or shape first, unlike Resize and LayoutChanged.
void TKxcDBGrid::UpdateSize() { FitColumns(); }

void TKxcDBGrid::LayoutChanged() {
  TDBGrid::LayoutChanged();
  // Setting widths inside FitColumns can lead back here, hence the FFitting test. A column that
  // merely changed its width has the same shape and does not trigger a fit.
  if (!FFitting && ColumnShape() != FFittedShape) FitColumns();
}

// Lists field names, order and visibility: a shown ID followed by a hidden NAME gives
// "ID+;NAME-;". Widths are left out, so they do not count as a change of shape.
String TKxcDBGrid::ColumnShape() const {
  String S;
  TDBGridColumns* Cols = Columns();
  for (Integer I = 0; I < Cols->Count(); ++I) {
    TColumn* C = Cols->Items(I);
    S += C->FieldName();
    S += C->Visible() ? "+;" : "-;";
  }
  return S;
}

void TKxcDBGrid::FitColumns() {
  // Leaves before anything is recorded, so a grid still loading or of zero width keeps its old
  // marks and can be fitted later.
  if (FFitting || !FAutoColumnSize || ComponentState().Contains(csLoading) || Width() == 0) return;
  FFitting = true;
  // Recorded before any width changes, so layout calls that follow the fit find the shape
  // unchanged.
  FFittedShape = ColumnShape();
  FFittedWidth = GetClientWidth();
  try {
    TDBGridColumns* Cols = Columns();
    const Integer N = Cols->Count();
    // With more fixed columns than columns, First equals N, Den stays 0 and no width is touched.
    const Integer First = std::clamp<Integer>(FFixedWidthCols, 0, N);
    // Hidden columns take no room: they are neither counted nor sized (and
    // keep their widths for when they show again).
    auto Shown = [&](Integer I) { return Cols->Items(I)->Visible(); };
    // Widths near the integer limit add up in 64 bits.
    Int64 Den = 0, Num = 0;
    Integer Fitted = 0, Count = 0;
    for (Integer I = 0; I < N; ++I) Count += Shown(I);
    for (Integer I = First; I < N; ++I)
      if (Shown(I)) {
        Den += Int64(Cols->Items(I)->Width()) + 1;
        ++Fitted;
      }
    // With a client width of 400, the indicator on and three shown columns, this leaves 400 - 12 -
    // 3 = 385 before the scroll bar and fixed columns are taken off.
    Num = Int64(GetClientWidth()) - (GetOptions().Contains(dgIndicator) ? 12 : 2) - Count;
    if (GetScrollBars() == ssVertical || GetScrollBars() == ssBoth) Num -= GetSystemMetrics(SM_CXHSCROLL) + 2;
    for (Integer I = 0; I < First; ++I)
      if (Shown(I)) Num -= Cols->Items(I)->Width();
    // The columns share the room in proportion to their widths (each with
    // its grid line), rounded so that they fill it exactly: fitting again
    // at the same size changes nothing. A client too narrow for one pixel a
    // column leaves the widths alone.
    if (Den > 0 && Num >= 2 * Fitted) {
      BeginLayout();
      try {
        Int64 Cum = 0, PrevEnd = 0;
        for (Integer I = First; I < N; ++I) {
          if (!Shown(I)) continue;
          TColumn* Col = Cols->Items(I);
          // Adds the old width, so it must run before SetWidth replaces it. Rounding the running
          // end keeps errors from piling up: three columns of width 9 give Den 30, and with Num
          // 100 the ends are 33, 67 and 100, so the widths become 32, 33 and 32, which with three
          // grid lines make 100.
          Cum += Int64(Col->Width()) + 1;
          // Cum <= Den: the share stays within Num (the product may not fit 64 bits).
          const Int64 End = Int64((static_cast<__int128>(Cum) * Num + Den / 2) / Den);
          Col->SetWidth(Integer(std::max<Int64>(End - PrevEnd - 1, 1)));
          PrevEnd = End;
        }
      } catch (...) {
        // Balances BeginLayout before the exception travels on, so the grid is not left in a
        // suspended layout.
        EndLayout();
        throw;
      }
      EndLayout();
    }
  } catch (...) {
    // Left set, the flag would make every later call of FitColumns return at once.
    FFitting = false;
    throw;
  }
  FFitting = false;
}

// Default names the value at which a property is left out when a form is saved; it assigns
// nothing, so the field initialisers have to hold the same values. AboutQuill is marked as not
// stored and is not saved at all.
VCL_CLASS_EX(TKxcDBGrid, TDBGrid, &DefaultFactory<TKxcDBGrid>, {
  using C = TKxcDBGrid;
  Published<C>(Rec)
      .Prop("AboutQuill", &C::GetAboutQuill, &C::SetAboutQuill)
      .Stored(false)
      .Prop("AutoColumnSize", &C::GetAutoColumnSize, &C::SetAutoColumnSize)
      .Default(true)
      .Prop("Bitmap", &C::GetBitmap, &C::SetBitmap)
      .Prop("CaptionHeight", &C::GetCaptionHeight, &C::SetCaptionHeight)
      .Default(17)
      .Prop("CaptionTextAlignment", &C::GetCaptionTextAlignment, &C::SetCaptionTextAlignment)
      .Default(taCenter)
      .Prop("FixedWidthCols", &C::GetFixedWidthCols, &C::SetFixedWidthCols)
      .Default(0)
      .Prop("Glyphs", &C::GetGlyphs, &C::SetGlyphs)
      .Prop("Image", &C::GetImage, &C::SetImage)
      .Prop("SingleGlyph", &C::GetSingleGlyph, &C::SetSingleGlyph)
      .Default(false);
})

}  // namespace kx
