/*
 * Paints and runs two kinds of picture button that share one face painter. TButtonGlyph owns the
 * glyph strip; its Draw places picture and text through CalcLayout, passes the strip to
 * DrawButtonGlyph and then writes the caption. TBitBtn's SetKind writes several properties at
 * once, and GetKind later compares them to see whether the kind still holds. TSpeedButton tracks
 * presses itself in FState and FDragging, and grouped buttons stay exclusive by broadcasting
 * CM_BUTTONPRESSED through their parent. A changed bitmap notifies its TButtonGlyph, which
 * notifies the button, which repaints.
 */
#include "vcl/Buttons.h"

#include <algorithm>

#include "vcl/ActnList.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace vcl {

VCL_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
VCL_ENUM(TButtonState, bsUp, bsDisabled, bsDown, bsExclusive)
VCL_ENUM(TButtonStyle, bsAutoDetect, bsWin31, bsNew)
VCL_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll)

namespace {

// Pixels of bitmaps are 0xAARRGGBB words; colours are $00BBGGRR.
TColor PixelRGB(uint32_t P) { return TColor(RGB(Byte(P >> 16), Byte(P >> 8), Byte(P))); }
// Resolves system colours first, then swaps the red and blue bytes and makes the pixel opaque:
// clRed, $0000FF, becomes 0xFFFF0000.
uint32_t RGBPixel(TColor C) {
  C = ColorToRGB(C);
  return 0xFF000000u | (uint32_t(GetRValue(TColorRef(C))) << 16) | (uint32_t(GetGValue(TColorRef(C))) << 8) |
         GetBValue(TColorRef(C));
}

// Background of the built-in glyphs (their bottom-left pixel).
constexpr TColor GlyphBack = clOlive;
// The coordinates in DrawKindGlyph are laid out for a square of this size. Being square, a
// standard glyph also counts as a single cell in TButtonGlyph::SetGlyph.
constexpr Integer GlyphSize = 18;

void Lines(TCanvas* C, TColor Color, Integer Width, std::initializer_list<TPoint> Pts) {
  C->Pen()->SetColor(Color);
  C->Pen()->SetWidth(Width);
  C->Polyline(std::vector<TPoint>(Pts));
}

// Fills the square with GlyphBack and draws the symbol on top. The symbols keep clear of the
// bottom-left corner, because that pixel supplies the transparent colour; ink there would turn the
// wrong colour transparent.
void DrawKindGlyph(TCanvas* C, TBitBtnKind Kind) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GlyphBack);
  C->FillRect(TRect(0, 0, GlyphSize, GlyphSize));
  C->Pen()->SetStyle(psSolid);
  switch (Kind) {
    case bkOK:
    case bkYes:
      Lines(C, clGreen, 3, {TPoint(3, 9), TPoint(7, 13), TPoint(15, 4)});
      break;
    case bkAll:
      Lines(C, clGreen, 2, {TPoint(1, 8), TPoint(4, 12), TPoint(10, 4)});
      Lines(C, clGreen, 2, {TPoint(7, 10), TPoint(10, 14), TPoint(16, 6)});
      break;
    case bkCancel:
      Lines(C, clRed, 3, {TPoint(4, 4), TPoint(14, 14)});
      Lines(C, clRed, 3, {TPoint(14, 4), TPoint(4, 14)});
      break;
    case bkNo:
      C->Pen()->SetColor(clRed);
      C->Pen()->SetWidth(2);
      // A clear brush keeps the ring hollow, so the background inside it still becomes
      // transparent.
      C->Brush()->SetStyle(bsClear);
      C->Ellipse(2, 2, 16, 16);
      Lines(C, clRed, 2, {TPoint(5, 5), TPoint(13, 13)});
      break;
    case bkAbort:
      C->Pen()->SetColor(clMaroon);
      C->Pen()->SetWidth(1);
      C->Brush()->SetColor(clRed);
      C->Ellipse(1, 1, 17, 17);
      Lines(C, clWhite, 2, {TPoint(6, 6), TPoint(12, 12)});
      Lines(C, clWhite, 2, {TPoint(12, 6), TPoint(6, 12)});
      break;
    case bkHelp:
      Lines(C, clNavy, 2, {TPoint(5, 6), TPoint(6, 3), TPoint(9, 2), TPoint(12, 3), TPoint(13, 6), TPoint(9, 9),
                           TPoint(9, 12)});
      C->Brush()->SetColor(clNavy);
      C->FillRect(TRect(8, 14, 11, 17));
      break;
    case bkClose:
      // An open door with an arrow leaving through it.
      C->Pen()->SetWidth(1);
      C->Pen()->SetColor(clBlack);
      C->Brush()->SetColor(clTeal);
      C->Rectangle(9, 1, 17, 17);
      C->Brush()->SetColor(clYellow);
      C->Polygon({TPoint(9, 1), TPoint(13, 3), TPoint(13, 17), TPoint(9, 16)});
      Lines(C, clBlack, 2, {TPoint(1, 9), TPoint(7, 9)});
      Lines(C, clBlack, 1, {TPoint(4, 6), TPoint(7, 9), TPoint(4, 12)});
      break;
    case bkRetry:
      C->Pen()->SetColor(clGreen);
      C->Pen()->SetWidth(2);
      C->Arc(2, 2, 16, 16, 16, 9, 9, 2);
      Lines(C, clGreen, 2, {TPoint(12, 1), TPoint(9, 2), TPoint(12, 5)});
      break;
    case bkIgnore:
      Lines(C, clNavy, 2, {TPoint(2, 12), TPoint(6, 6), TPoint(10, 12), TPoint(15, 5)});
      Lines(C, clNavy, 2, {TPoint(11, 5), TPoint(15, 5), TPoint(15, 9)});
      break;
    case bkCustom: break;
  }
  C->Pen()->SetWidth(1);
}

// The cell a state is drawn from, or -1 for an embossed copy of the up cell.
Integer CellOf(TButtonState State, TNumGlyphs N) {
  // With three cells an exclusive button borrows the down cell, number 2; with one or two it falls
  // back to the up cell. A disabled button needs at least two cells, otherwise -1 asks for
  // embossing.
  switch (State) {
    case bsUp: return 0;
    case bsDisabled: return N >= 2 ? 1 : -1;
    case bsDown: return N >= 3 ? 2 : 0;
    case bsExclusive: return N >= 4 ? 3 : N >= 3 ? 2 : 0;
  }
  return 0;
}

}  // namespace

String BitBtnCaption(TBitBtnKind Kind) {
  // Indexed by the enum value, so the entries must stay in the order of TBitBtnKind; the same goes
  // for the table of modal results below.
  static const char* const Captions[] = {"",       "OK",      "Cancel",  "&Help",   "&Yes", "&No",
                                         "&Close", "Abort",   "&Retry",  "&Ignore", "&All"};
  return Captions[size_t(Kind)];
}

TModalResult BitBtnModalResult(TBitBtnKind Kind) {
  static const TModalResult Results[] = {mrNone, mrOk,    mrCancel, mrNone,   mrYes, mrNo,
                                         mrNone, mrAbort, mrRetry,  mrIgnore, mrAll};
  return Results[size_t(Kind)];
}

std::unique_ptr<TBitmap> CreateBitBtnGlyph(TBitBtnKind Kind) {
  auto B = std::make_unique<TBitmap>();
  if (Kind == bkCustom) return B;
  B->SetSize(GlyphSize, GlyphSize);
  DrawKindGlyph(B->Canvas(), Kind);
  return B;
}

void DrawButtonGlyph(TCanvas* Canvas, TBitmap* Glyph, TNumGlyphs NumGlyphs, TButtonState State, Integer X, Integer Y,
                     bool Transparent) {
  if (!Glyph || Glyph->Empty()) return;
  // Callers may pass any count; the clamp also keeps the division below away from zero.
  NumGlyphs = std::clamp(NumGlyphs, 1, 4);
  // Columns left over by the division are not drawn: a strip 33 wide with 2 cells gives cells of
  // 16 and ignores the last column.
  Integer W = Glyph->Width() / NumGlyphs, H = Glyph->Height();
  if (W <= 0) return;
  TPixmap Src = Glyph->Pixels();
  if (!Src.Bits) return;
  // The key is read from the whole strip before a cell is cut out, so a cell whose own corner
  // holds ink still uses the shared background colour.
  TColor Key = ColorToRGB(Glyph->GetTransparentColor());
  Integer Cell = CellOf(State, NumGlyphs);
  if (Cell >= 0) {
    TBitmap B(W, H);
    uint32_t* Dst = B.BeginWrite();
    // Copies the cell starting at column Cell * W; for cell 2 of a strip with 16-pixel cells that
    // is column 32. The alpha byte is forced to opaque, leaving transparency to the colour key
    // alone.
    for (Integer J = 0; J < H; ++J)
      for (Integer I = 0; I < W; ++I) Dst[size_t(J) * size_t(W) + size_t(I)] = Src.At(Cell * W + I, J) | 0xFF000000u;
    B.CairoSurface();
    B.SetTransparentColor(Key);
    B.SetTransparent(Transparent);
    Canvas->Draw(X, Y, &B);
    return;
  }
  // Embossed: the glyph's ink (what is neither background nor white) in
  // the highlight colour one pixel down and right, then in the shadow.
  TColor Hi = ColorToRGB(clBtnHighlight), Sh = ColorToRGB(clBtnShadow);
  // Blank fills the pixels without ink and becomes the transparent colour of the result, so it has
  // to differ from both ink colours or part of the embossing would disappear.
  TColor Blank = clFuchsia;
  while (Blank == Hi || Blank == Sh) Blank = TColor(Blank ^ 0x010101);
  // One pixel larger each way, which gives the shifted highlight copy room at the right and bottom
  // edges.
  TBitmap B(W + 1, H + 1);
  uint32_t* Dst = B.BeginWrite();
  std::fill(Dst, Dst + size_t(W + 1) * size_t(H + 1), RGBPixel(Blank));
  auto Ink = [&](Integer I, Integer J) {
    TColor P = PixelRGB(Src.At(I, J));
    return P != Key && P != clWhite;
  };
  for (Integer J = 0; J < H; ++J)
    for (Integer I = 0; I < W; ++I)
      if (Ink(I, J)) Dst[size_t(J + 1) * size_t(W + 1) + size_t(I + 1)] = RGBPixel(Hi);
  // Written second, so where the two copies overlap the shadow wins and the highlight shows only
  // along the lower right edges.
  for (Integer J = 0; J < H; ++J)
    for (Integer I = 0; I < W; ++I)
      if (Ink(I, J)) Dst[size_t(J) * size_t(W + 1) + size_t(I)] = RGBPixel(Sh);
  B.CairoSurface();
  B.SetTransparentColor(Blank);
  // The embossed copy is drawn transparent whatever the caller passed, since Blank is only a
  // filler colour.
  B.SetTransparent(true);
  Canvas->Draw(X, Y, &B);
}

// ---------------------------------------------------------------------------
// TButtonGlyph
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TButtonGlyph, TObject, nullptr, (void)0)

TButtonGlyph::TButtonGlyph() : FOriginal(std::make_unique<TBitmap>()) {
  FOriginal->OnChange = TNotifyEvent::Bind<&TButtonGlyph::GlyphChanged>(this);
}

// Unhooked before the members are destroyed, so the bitmap cannot call back into an object that is
// going away.
TButtonGlyph::~TButtonGlyph() { FOriginal->OnChange = nullptr; }

void TButtonGlyph::GlyphChanged(TObject*) {
  if (OnChange) OnChange(this);
}

void TButtonGlyph::SetGlyph(TBitmap* V) {
  // A null bitmap empties the glyph but leaves the cell count as it was.
  if (V) FOriginal->Assign(V);
  else FOriginal->SetSize(0, 0);
  if (V && V->Height() > 0 && V->Width() % V->Height() == 0) {
    // Only an exact multiple of the height counts as a strip of square cells. A 32x16 bitmap gives
    // 2 cells and an 80x16 one would give 5, which is taken as a single wide picture. Any other
    // shape, such as 40x16, keeps the present count.
    Integer N = V->Width() / V->Height();
    SetNumGlyphs(N > 4 ? 1 : N);
  }
  // Sent explicitly because SetNumGlyphs stays silent when the count does not change.
  GlyphChanged(this);
}

void TButtonGlyph::SetNumGlyphs(TNumGlyphs V) {
  // FNumGlyphs therefore stays within 1..4, and GlyphSize can divide by it without a check.
  V = std::clamp(V, 1, 4);
  if (V == FNumGlyphs) return;
  FNumGlyphs = V;
  GlyphChanged(this);
}

TPoint TButtonGlyph::GlyphSize() const {
  if (FOriginal->Empty()) return TPoint(0, 0);
  return TPoint(FOriginal->Width() / FNumGlyphs, FOriginal->Height());
}

// Works in coordinates relative to Client and adds its origin and Offset at the end. The axis
// across the layout is simply centred; along the layout, Margin is the gap before the first item
// and Spacing the gap between the two, and a -1 in either is worked out from the free room.
void TButtonGlyph::CalcLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const String& Caption,
                              TButtonLayout Layout, Integer Margin, Integer Spacing, TPoint& GlyphPos,
                              TRect& TextBounds, Cardinal BiDiFlags) {
  // Right-to-left reading mirrors a horizontal layout.
  if (BiDiFlags & DT_RIGHT) {
    if (Layout == blGlyphLeft) Layout = blGlyphRight;
    else if (Layout == blGlyphRight) Layout = blGlyphLeft;
  }
  TPoint ClientSize(Client.Width(), Client.Height());
  TPoint GSize = GlyphSize();
  TPoint TSize(0, 0);
  TextBounds = TRect(0, 0, 0, 0);
  if (!Caption.empty()) {
    TextBounds = TRect(0, 0, ClientSize.X, 0);
    String S = Caption;
    // DT_CALCRECT measures without drawing: the rectangle starts with the client width and no
    // height and comes back with the size of the text.
    Canvas->DC()->DrawText(S, TextBounds, DT_CALCRECT | BiDiFlags);
    TSize = TPoint(TextBounds.Width(), TextBounds.Height());
  }
  bool Horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
  TPoint TextPos;
  if (Horizontal) {
    GlyphPos.Y = (ClientSize.Y - GSize.Y + 1) / 2;
    TextPos.Y = (ClientSize.Y - TSize.Y + 1) / 2;
  } else {
    GlyphPos.X = (ClientSize.X - GSize.X + 1) / 2;
    TextPos.X = (ClientSize.X - TSize.X + 1) / 2;
  }
  // Spacing means nothing without both a glyph and a caption.
  if (TSize.X == 0 || GSize.X == 0) Spacing = 0;
  // From here the sums use one axis, width for side-by-side layouts and height for stacked ones,
  // so the same formulas serve all four layouts.
  Integer Client1 = Horizontal ? ClientSize.X : ClientSize.Y;
  Integer G1 = Horizontal ? GSize.X : GSize.Y;
  Integer T1 = Horizontal ? TSize.X : TSize.Y;
  if (Margin == -1) {
    if (Spacing == -1) {
      // Free room is split in three: before, between and after. In a client width of 75 with a
      // glyph of 18 and text of 30, Margin and Spacing are both 27 / 3 = 9.
      Margin = (Client1 - (G1 + T1)) / 3;
      Spacing = Margin;
    } else {
      // Centres glyph, gap and text as one block. With the same 75, 18 and 30 and a Spacing of 4,
      // Margin is (75 - 52 + 1) / 2 = 12, so a glyph on the left starts at 12 and the text at 34.
      Margin = (Client1 - (G1 + Spacing + T1) + 1) / 2;
    }
  } else if (Spacing == -1) {
    // With a fixed Margin the text is centred in what remains beyond the glyph. A Margin of 5 with
    // the same sizes gives (75 - 23 - 30) / 2 = 11 on both sides of the text.
    Spacing = (Client1 - (Margin + G1) - T1) / 2;
  }
  // Only the main-axis coordinate is set here; the other one was centred above. For right and
  // bottom layouts Margin counts from the far edge and the text goes before the glyph.
  switch (Layout) {
    case blGlyphLeft:
      GlyphPos.X = Margin;
      TextPos.X = GlyphPos.X + GSize.X + Spacing;
      break;
    case blGlyphRight:
      GlyphPos.X = ClientSize.X - Margin - GSize.X;
      TextPos.X = GlyphPos.X - Spacing - TSize.X;
      break;
    case blGlyphTop:
      GlyphPos.Y = Margin;
      TextPos.Y = GlyphPos.Y + GSize.Y + Spacing;
      break;
    case blGlyphBottom:
      GlyphPos.Y = ClientSize.Y - Margin - GSize.Y;
      TextPos.Y = GlyphPos.Y - Spacing - TSize.Y;
      break;
  }
  GlyphPos.X += Client.Left + Offset.X;
  GlyphPos.Y += Client.Top + Offset.Y;
  OffsetRect(TextBounds, TextPos.X + Client.Left + Offset.X, TextPos.Y + Client.Top + Offset.Y);
}

TRect TButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const String& Caption,
                         TButtonLayout Layout, Integer Margin, Integer Spacing, TButtonState State, bool Transparent,
                         Cardinal BiDiFlags, bool ShowAccelChar) {
  TPoint GlyphPos;
  TRect TextBounds;
  // The same flags go to measuring and drawing. If DT_NOPREFIX reached only one of them, a caption
  // with an ampersand would be drawn at another width than it was measured.
  Cardinal Flags = BiDiFlags | (ShowAccelChar ? 0 : DT_NOPREFIX);
  CalcLayout(Canvas, Client, Offset, Caption, Layout, Margin, Spacing, GlyphPos, TextBounds, Flags);
  DrawButtonGlyph(Canvas, FOriginal.get(), FNumGlyphs, State, GlyphPos.X, GlyphPos.Y, Transparent);
  if (!Caption.empty()) {
    // Keeps the text from painting a box behind itself. The brush is left clear on return, so a
    // caller that fills afterwards must set its style again.
    Canvas->Brush()->SetStyle(bsClear);
    Cardinal TF = DT_CENTER | DT_VCENTER | Flags;
    TColor Color = Canvas->Font()->GetColor();
    // Disabled text gets the same relief as an embossed glyph: a highlight copy one pixel down and
    // right, then the shadow copy over it.
    if (State == bsDisabled) {
      TRect R = TextBounds;
      OffsetRect(R, 1, 1);
      String S = Caption;
      Canvas->Font()->SetColor(clBtnHighlight);
      Canvas->DC()->DrawText(S, R, TF);
      Canvas->Font()->SetColor(clBtnShadow);
    }
    TRect R = TextBounds;
    String S = Caption;
    Canvas->DC()->DrawText(S, R, TF);
    // Puts back the font colour that the disabled case replaced.
    Canvas->Font()->SetColor(Color);
  }
  return TextBounds;
}

// ---------------------------------------------------------------------------
// TBitBtn
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TBitBtn, TButton, &DefaultFactory<TBitBtn>, {
  Published<TBitBtn>(Rec)
      .Prop("Glyph", &TBitBtn::GetGlyph, &TBitBtn::SetGlyph)
      .Prop("Kind", &TBitBtn::GetKind, &TBitBtn::SetKind).Default(bkCustom)
      .Prop("Layout", &TBitBtn::GetLayout, &TBitBtn::SetLayout).Default(blGlyphLeft)
      .Prop("Margin", &TBitBtn::GetMargin, &TBitBtn::SetMargin).Default(-1)
      .Prop("NumGlyphs", &TBitBtn::GetNumGlyphs, &TBitBtn::SetNumGlyphs).Default(1)
      .Prop("Spacing", &TBitBtn::GetSpacing, &TBitBtn::SetSpacing).Default(4)
      .Prop("Style", &TBitBtn::GetStyle, &TBitBtn::SetStyle).Default(bsAutoDetect);
})

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TButtonGlyph>()) {
  FGlyph->OnChange = TNotifyEvent::Bind<&TBitBtn::GlyphChanged>(this);
}

// Unhooked first, so a glyph change during destruction cannot call Invalidate on a button being
// torn down.
TBitBtn::~TBitBtn() { FGlyph->OnChange = nullptr; }

void TBitBtn::GlyphChanged(TObject*) { Invalidate(); }

void TBitBtn::Loaded() { TButton::Loaded(); }

// The close and help kinds return before TButton::Click when they find a form to close or a help
// context to show. Without one they fall through to an ordinary click.
void TBitBtn::Click() {
  switch (FKind) {
    case bkClose:
      if (TCustomForm* F = GetParentForm(this)) {
        F->Close();
        return;
      }
      break;
    case bkHelp: {
      // Climbs from the button itself through its parents to the first control with a nonzero help
      // context.
      TControl* C = this;
      while (C && C->GetHelpContext() == 0) C = C->Parent();
      if (C && Application) {
        Application->HelpContext(C->GetHelpContext());
        return;
      }
      break;
    }
    default: break;
  }
  TButton::Click();
}

void TBitBtn::SetGlyph(TBitmap* V) {
  FGlyph->SetGlyph(V);
  // Marks the glyph as the user's own, which makes the next GetKind answer bkCustom.
  FModifiedGlyph = true;
  Invalidate();
}

// Checks the stored kind against the properties it once set, and on a mismatch overwrites FKind,
// which is mutable for this purpose. The change sticks: if a bkOK button is read while its
// ModalResult is not mrOk, it stays bkCustom even after mrOk is put back.
TBitBtnKind TBitBtn::GetKind() const {
  if (FKind != bkCustom) {
    bool DefaultKind = FKind == bkOK || FKind == bkYes;
    bool CancelKind = FKind == bkCancel || FKind == bkNo;
    if (DefaultKind != FDefault || CancelKind != FCancel || FModalResult != BitBtnModalResult(FKind) ||
        FModifiedGlyph)
      FKind = bkCustom;
  }
  return FKind;
}

void TBitBtn::SetKind(TBitBtnKind V) {
  if (V == FKind) return;
  // Choosing bkCustom changes the stored kind alone; caption, glyph and modal result stay as they
  // are.
  if (V != bkCustom) {
    SetDefault(V == bkOK || V == bkYes);
    SetCancel(V == bkCancel || V == bkNo);
    // A loaded caption stays; a kind set later brings its own.
    bool Loading = ComponentState().Contains(csLoading);
    if ((!Loading || GetText().empty()) && !BitBtnCaption(V).empty()) SetCaption(BitBtnCaption(V));
    SetModalResult(BitBtnModalResult(V));
    auto G = CreateBitBtnGlyph(V);
    // Goes to FGlyph directly, because the button's own SetGlyph would mark the glyph as modified
    // and undo the kind at the next read.
    FGlyph->SetGlyph(G.get());
    FModifiedGlyph = false;
  }
  // Stored last, once the properties GetKind compares already agree with the new kind.
  FKind = V;
  Invalidate();
}

bool TBitBtn::IsCustomCaption() const {
  return const_cast<TBitBtn*>(this)->GetText() != BitBtnCaption(GetKind());
}

void TBitBtn::SetLayout(TButtonLayout V) {
  if (FLayout == V) return;
  FLayout = V;
  Invalidate();
}

void TBitBtn::SetMargin(Integer V) {
  // Values below -1 are ignored, not clamped, so the old margin stays.
  if (V == FMargin || V < -1) return;
  FMargin = V;
  Invalidate();
}

void TBitBtn::SetSpacing(Integer V) {
  if (V == FSpacing) return;
  FSpacing = V;
  Invalidate();
}

void TBitBtn::SetNumGlyphs(TNumGlyphs V) {
  FGlyph->SetNumGlyphs(V);
  Invalidate();
}

void TBitBtn::SetStyle(TButtonStyle V) {
  if (V == FStyle) return;
  FStyle = V;
  Invalidate();
}

// Paints from the outside in: background, default frame, bevel, glyph with caption, then the focus
// rectangle. R shrinks with each border, so the face is laid out in what is left.
void TBitBtn::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  bool Down = FPressed;
  bool IsDefault = FActive || Focused();
  if (IsDefault) {
    C->Brush()->SetColor(clWindowFrame);
    C->FrameRect(R);
    InflateRect(R, -1, -1);
  }
  // A pressed button swaps the raised bevel for a single shadow line, and its face moves one pixel
  // down and right below.
  if (Down) {
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(R);
    InflateRect(R, -1, -1);
  } else if (FStyle == bsWin31) {
    Frame3D(C, R, clBtnHighlight, clBtnShadow, 2);
  } else {
    Frame3D(C, R, clBtnHighlight, cl3DDkShadow, 1);
    Frame3D(C, R, clBtnFace, clBtnShadow, 1);
  }
  // Disabled takes precedence over pressed, so a button disabled during a press is drawn greyed.
  TButtonState State = !GetEnabled() ? bsDisabled : Down ? bsDown : bsUp;
  C->SetFont(GetFont());
  TRect Face = R;
  TRect TextR = FGlyph->Draw(C, Face, Down ? TPoint(1, 1) : TPoint(0, 0), GetText(), FLayout, FMargin, FSpacing,
                             State, true, DrawTextBiDiModeFlags(0));
  if (Focused()) {
    TRect F = R;
    InflateRect(F, -2, -2);
    // In the bsWin31 style the focus rectangle hugs the caption, using the bounds Draw returned;
    // otherwise, or without text, it follows the face two pixels in.
    if (FStyle == bsWin31 && !GetText().empty()) {
      F = TextR;
      InflateRect(F, 2, 1);
    }
    DrawFocus(C, F);
  }
}

// ---------------------------------------------------------------------------
// TSpeedButton
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TSpeedButton, TGraphicControl, &DefaultFactory<TSpeedButton>, {
  Published<TSpeedButton>(Rec)
      .Prop("Action", &TSpeedButton::GetAction, &TSpeedButton::SetAction)
      .Redeclare("ParentColor").Default(false)
      .Prop("AllowAllUp", &TSpeedButton::GetAllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false)
      .Prop("GroupIndex", &TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex).Default(0)
      .Prop("Down", &TSpeedButton::GetDown, &TSpeedButton::SetDown).Default(false)
      .Prop("Flat", &TSpeedButton::GetFlat, &TSpeedButton::SetFlat).Default(false)
      .Prop("Glyph", &TSpeedButton::GetGlyph, &TSpeedButton::SetGlyph)
      .Prop("Layout", &TSpeedButton::GetLayout, &TSpeedButton::SetLayout).Default(blGlyphLeft)
      .Prop("Margin", &TSpeedButton::GetMargin, &TSpeedButton::SetMargin).Default(-1)
      .Prop("NumGlyphs", &TSpeedButton::GetNumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1)
      .Prop("ShowAccelChar", &TSpeedButton::GetShowAccelChar, &TSpeedButton::SetShowAccelChar).Default(true)
      .Prop("Spacing", &TSpeedButton::GetSpacing, &TSpeedButton::SetSpacing).Default(4)
      .Prop("Transparent", &TSpeedButton::GetTransparent, &TSpeedButton::SetTransparent).Default(true);
})

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TButtonGlyph>()) {
  SetBounds(0, 0, 23, 22);
  // Clicks come from the button's own press tracking.
  ControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks};
  FGlyph->OnChange = TNotifyEvent::Bind<&TSpeedButton::GlyphChanged>(this);
  // Written straight to the fields; the false here has to agree with the default declared for
  // ParentColor in the property list above.
  FColor = clBtnFace;
  FParentColor = false;
}

TSpeedButton::~TSpeedButton() { FGlyph->OnChange = nullptr; }

void TSpeedButton::GlyphChanged(TObject*) { Invalidate(); }

void TSpeedButton::Click() {
  // A linked action gets the click first; the inherited click runs only when ExecuteControlAction
  // reports false.
  if (!ExecuteControlAction(this)) TGraphicControl::Click();
}

void TSpeedButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  ControlActionChange(this, CheckDefaults);
  if (auto* A = dynamic_cast<TCustomAction*>(GetAction())) {
    // With CheckDefaults set, only values still at their defaults, group 0 and not down, are taken
    // from the action. The group must come first, because SetDown forces false while the group is
    // 0.
    if (!CheckDefaults || FGroupIndex == 0) SetGroupIndex(A->GetGroupIndex());
    if (!CheckDefaults || !FDown) SetDown(A->GetChecked());
  }
}

void TSpeedButton::InitiateAction() { UpdateControlAction(this); }

TControlActionLink* TSpeedButton::CreateActionLink() { return new TSpeedButtonActionLink(this); }

// ---------------------------------------------------------------------------
// TSpeedButtonActionLink
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TSpeedButtonActionLink, TControlActionLink, nullptr, (void)0)

TSpeedButtonActionLink::TSpeedButtonActionLink(TObject* AClient) : TControlActionLink(AClient) {}

// Null when the client is not a speed button, which is why callers test the result.
TSpeedButton* TSpeedButtonActionLink::Button() const { return dynamic_cast<TSpeedButton*>(FClient); }

bool TSpeedButtonActionLink::IsCheckedLinked() {
  auto* A = dynamic_cast<TCustomAction*>(FAction);
  return A && Button() && Button()->Down() == A->GetChecked();
}

bool TSpeedButtonActionLink::IsGroupIndexLinked() {
  auto* A = dynamic_cast<TCustomAction*>(FAction);
  return A && Button() && Button()->GroupIndex() == A->GetGroupIndex();
}

// The action tells its links before it takes the new value: a button
// still showing the old one follows.
void TSpeedButtonActionLink::SetChecked(bool Value) {
  if (IsCheckedLinked()) Button()->SetDown(Value);
}

void TSpeedButtonActionLink::SetGroupIndex(Integer Value) {
  // Applied without asking IsGroupIndexLinked, unlike SetChecked, which follows only a button that
  // still matches the action.
  if (TSpeedButton* B = Button()) B->SetGroupIndex(Value);
}

void TSpeedButton::Loaded() {
  TGraphicControl::Loaded();
  // Enabled and Down may have been loaded in either order, so the drawn state is derived again
  // once both are known.
  FState = GetEnabled() ? (FDown ? bsExclusive : bsUp) : bsDisabled;
}

void TSpeedButton::SetGlyph(TBitmap* V) {
  FGlyph->SetGlyph(V);
  Invalidate();
}
void TSpeedButton::SetNumGlyphs(TNumGlyphs V) {
  FGlyph->SetNumGlyphs(V);
  Invalidate();
}
void TSpeedButton::SetLayout(TButtonLayout V) {
  if (FLayout == V) return;
  FLayout = V;
  Invalidate();
}
void TSpeedButton::SetMargin(Integer V) {
  if (V == FMargin || V < -1) return;
  FMargin = V;
  Invalidate();
}
void TSpeedButton::SetSpacing(Integer V) {
  if (V == FSpacing) return;
  FSpacing = V;
  Invalidate();
}
void TSpeedButton::SetTransparent(bool V) {
  if (V == FTransparent) return;
  FTransparent = V;
  // csOpaque promises that the control covers its whole area. A transparent button must not claim
  // that, or what lies behind it might not be painted.
  if (V) ControlStyle.Exclude(csOpaque);
  else ControlStyle.Include(csOpaque);
  Invalidate();
}
void TSpeedButton::SetShowAccelChar(bool V) {
  if (V == FShowAccelChar) return;
  FShowAccelChar = V;
  Invalidate();
}
void TSpeedButton::SetFlat(bool V) {
  if (V == FFlat) return;
  FFlat = V;
  Invalidate();
}

void TSpeedButton::SetDown(bool V) {
  // Outside a group a request to go down turns into a request to be up, which usually ends at the
  // next test.
  if (FGroupIndex == 0) V = false;
  if (V == FDown) return;
  // The last button down of a group that must keep one down stays down.
  if (FDown && !FAllowAllUp) return;
  FDown = V;
  if (V) {
    if (FState == bsUp) Invalidate();
    FState = bsExclusive;
  } else {
    FState = bsUp;
    Invalidate();
  }
  // Sent after FDown is set, because the receivers read it from the sender. Going up needs no
  // message: it releases no other button.
  if (V) UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(Integer V) {
  if (FGroupIndex == V) return;
  FGroupIndex = V;
  // A button that is already down releases the one held down in the group it joins, and passes on
  // its AllowAllUp.
  UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool V) {
  if (FAllowAllUp == V) return;
  FAllowAllUp = V;
  UpdateExclusive();
}

// Sends the group number and the button's own address to the parent's controls; CMButtonPressed in
// each speed button decides whether it is concerned. Without a group or a parent there is nobody
// to tell.
void TSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !Parent()) return;
  TMessage M{};
  M.Msg = CM_BUTTONPRESSED;
  M.WParam = WPARAM(FGroupIndex);
  M.LParam = LPARAM(this);
  M.Result = 0;
  Parent()->Broadcast(M);
}

void TSpeedButton::CMButtonPressed(TMessage& M) {
  // LParam is taken as a TSpeedButton without a check, so whoever sends CM_BUTTONPRESSED must put
  // one there, or null.
  auto* Sender = reinterpret_cast<TSpeedButton*>(M.LParam);
  if (Integer(M.WParam) != FGroupIndex || Sender == this || !Sender) return;
  // If A is down in group 1 and B goes down, A gets B's message and releases itself here. It
  // writes the fields directly because SetDown would refuse to release a button while AllowAllUp
  // is false.
  if (Sender->FDown && FDown) {
    FDown = false;
    FState = bsUp;
    Invalidate();
  }
  // Copied to the field, not through SetAllowAllUp, which would broadcast again from every
  // receiver.
  FAllowAllUp = Sender->FAllowAllUp;
}

void TSpeedButton::CMDialogChar(TMessage& M) {
  if (IsAccel(Word(M.WParam), GetText()) && GetEnabled() && GetVisible() && Parent() && Parent()->Showing()) {
    Click();
    M.Result = 1;
    return;
  }
  inherited::Dispatch(M);
}

void TSpeedButton::CMEnabledChanged(TMessage& M) {
  inherited::Dispatch(M);
  FState = GetEnabled() ? (FDown ? bsExclusive : bsUp) : bsDisabled;
  // Ends a press in progress, so the later mouse release no longer counts as a click.
  if (!GetEnabled()) FDragging = false;
  Invalidate();
}

void TSpeedButton::CMMouseEnter(TMessage& M) {
  // OnMouseEnter may free the button.
  TComponentWatch Watch(this);
  inherited::Dispatch(M);
  if (Watch.Gone()) return;
  if (!FMouseInControl && GetEnabled()) {
    FMouseInControl = true;
    // Only a flat button looks different under the mouse; others need no repaint.
    if (FFlat) Invalidate();
  }
}

void TSpeedButton::CMMouseLeave(TMessage& M) {
  inherited::Dispatch(M);
  if (FMouseInControl) {
    FMouseInControl = false;
    // During a press the repainting is left to MouseMove, which changes FState as the mouse
    // crosses the edge.
    if (FFlat && GetEnabled() && !FDragging) Invalidate();
  }
}

void TSpeedButton::WMLButtonDblClk(TWMMouse& M) {
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
  // A double click on a button held down is the group's "double click".
  if (FDown) DblClick();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown may free the button.
  TComponentWatch Watch(this);
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone()) return;
  if (Button == mbLeft && GetEnabled()) {
    // A button already held down keeps its exclusive look while pressed, but tracking starts all
    // the same so that the release can click it.
    if (!FDown) {
      FState = bsDown;
      Invalidate();
    }
    FDragging = true;
  }
}

void TSpeedButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  // While tracking, the look follows the mouse: inside the button shows pressed, outside it
  // springs back to up. A button that is Down shows exclusive in both cases.
  TButtonState NewState = FDown ? bsExclusive : bsUp;
  if (PtInRect(GetClientRect(), TPoint(X, Y))) NewState = FDown ? bsExclusive : bsDown;
  if (NewState != FState) {
    FState = NewState;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FDragging || Button != mbLeft) return;
  FDragging = false;
  bool DoClick = PtInRect(GetClientRect(), TPoint(X, Y));
  if (FGroupIndex == 0) {
    FState = bsUp;
    // A release outside also drops the hover flag, so a flat button does not stay raised.
    FMouseInControl = FMouseInControl && DoClick;
    Invalidate();
  } else if (DoClick) {
    // SetDown may refuse: clicking the one button down in a group without AllowAllUp leaves FDown
    // true. Click still follows below.
    SetDown(!FDown);
    // A button that had to stay down shows held down again.
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
  } else {
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
  }
  // Comes last, so handlers see the settled Down and State, and nothing here touches the button
  // after they have run.
  if (DoClick) Click();
}

// Brings FState into line with Enabled before drawing, then paints background and border, the
// dither of a held button, and the face.
void TSpeedButton::Paint() {
  TCanvas* C = Canvas();
  if (!GetEnabled()) {
    FState = bsDisabled;
    FDragging = false;
  } else if (FState == bsDisabled) {
    FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
  }
  C->SetFont(GetFont());
  TRect R = GetClientRect();
  bool Pushed = FState == bsDown || FState == bsExclusive;
  bool Designing = ComponentState().Contains(csDesigning);
  if (!FFlat) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(R);
    if (Pushed) {
      Frame3D(C, R, cl3DDkShadow, clBtnHighlight, 1);
      Frame3D(C, R, clBtnShadow, cl3DLight, 1);
    } else {
      Frame3D(C, R, clBtnHighlight, cl3DDkShadow, 1);
      Frame3D(C, R, cl3DLight, clBtnShadow, 1);
    }
  } else {
    if (!FTransparent) {
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(clBtnFace);
      C->FillRect(R);
    }
    if (Pushed || (FMouseInControl && FState != bsDisabled) || Designing) {
      // The edge is drawn on a copy, and R shrinks by one pixel below whether or not an edge
      // appeared. The glyph therefore does not jump when the mouse enters a flat button.
      TRect E = R;
      if (Pushed) Frame3D(C, E, clBtnShadow, clBtnHighlight, 1);
      else Frame3D(C, E, clBtnHighlight, clBtnShadow, 1);
    }
    InflateRect(R, -1, -1);
  }
  TPoint Offset(0, 0);
  if (Pushed) {
    if (FState == bsExclusive && (!FFlat || !FMouseInControl)) {
      // Held down: the classic dither of face and highlight.
      TBitmap Pattern(8, 8);
      // Alternates by the parity of I + J: pixel (0,0) gets the face colour, (1,0) the highlight,
      // (1,1) the face again. Eight is even, so the tiles join without a seam.
      for (Integer J = 0; J < 8; ++J)
        for (Integer I = 0; I < 8; ++I) Pattern.Canvas()->SetPixel(I, J, (I + J) % 2 ? clBtnHighlight : clBtnFace);
      C->Brush()->SetBitmap(&Pattern);
      C->FillRect(R);
      // Detached before Pattern goes out of scope, or the brush would keep pointing at a destroyed
      // bitmap.
      C->Brush()->SetBitmap(nullptr);
    }
    Offset = TPoint(1, 1);
  }
  C->Brush()->SetStyle(bsClear);
  FGlyph->Draw(C, R, Offset, GetText(), FLayout, FMargin, FSpacing, FState, FTransparent, DrawTextBiDiModeFlags(0),
               FShowAccelChar);
}

}  // namespace vcl
