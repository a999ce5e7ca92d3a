// Fonts, pens and brushes: the framework's drawing objects, their published
// properties and the enumerations they use.
#include "Graphics.h"

namespace vcl {

// Holds the state of fonts, pens and brushes and tells their owner when it changes. A setter
// compares the new value with the stored one, returns if they are equal, and otherwise stores it
// and calls Changed, which fires OnChange. Assign does the same for a whole object, so a copy
// raises one notification however many values differ. The published tables bind the same getters
// and setters to property names, so a value set by name takes the same path. Two free functions
// turn pen modes and text format sets into the values GDI expects.
VCL_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
VCL_SET(TFontStyles, TFontStyle)
VCL_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
VCL_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
VCL_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
         pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)
VCL_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal,
         bsCross, bsDiagCross)
VCL_ENUM(TFillStyle, fsSurface, fsBorder)
VCL_ENUM(TFillMode, fmAlternate, fmWinding)
VCL_ENUM(TTextFormats, tfBottom, tfCalcRect, tfCenter, tfEditControl, tfEndEllipsis,
         tfPathEllipsis, tfExpandTabs, tfExternalLeading, tfLeft, tfModifyString, tfNoClip,
         tfNoPrefix, tfRight, tfRtlReading, tfSingleLine, tfTop, tfVerticalCenter, tfWordBreak,
         tfHidePrefix, tfNoFullWidthCharBreak, tfPrefixOnly, tfTabStop, tfWordEllipsis,
         tfComposited)

Integer PenModeToROP2(TPenMode Mode) {
  // Indexed by the ordinal of TPenMode, so the entries must stay in the enumeration's order:
  // pmCopy is the fifth name, ordinal 4, and picks R2_COPYPEN.
  static constexpr Integer Map[] = {R2_BLACK,       R2_WHITE,      R2_NOP,        R2_NOT,
                                    R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                    R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,   R2_NOTMERGEPEN,
                                    R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,     R2_NOTXORPEN};
  // As unsigned, a negative ordinal becomes a very large number, so the one upper bound below
  // catches bad values at both ends and turns them into R2_COPYPEN.
  unsigned I = unsigned(Mode);
  return I < std::size(Map) ? Map[I] : R2_COPYPEN;
}

// Collects the DT_ flag of each set member that has an entry. tfLeft and tfTop need none, since
// DT_LEFT and DT_TOP are zero; an empty set therefore means top left. A set of tfCenter and
// tfSingleLine gives 0x01 | 0x20 = 0x21.
Cardinal TextFormatToDT(const TTextFormat& Format) {
  static constexpr std::pair<TTextFormats, Cardinal> Map[] = {
      {tfBottom, DT_BOTTOM},           {tfCalcRect, DT_CALCRECT},
      {tfCenter, DT_CENTER},           {tfEditControl, DT_EDITCONTROL},
      {tfEndEllipsis, DT_END_ELLIPSIS}, {tfPathEllipsis, DT_PATH_ELLIPSIS},
      {tfExpandTabs, DT_EXPANDTABS},   {tfExternalLeading, DT_EXTERNALLEADING},
      {tfModifyString, DT_MODIFYSTRING}, {tfNoClip, DT_NOCLIP},
      {tfNoPrefix, DT_NOPREFIX},       {tfRight, DT_RIGHT},
      {tfRtlReading, DT_RTLREADING},   {tfSingleLine, DT_SINGLELINE},
      {tfVerticalCenter, DT_VCENTER},  {tfWordBreak, DT_WORDBREAK},
      {tfHidePrefix, DT_HIDEPREFIX},   {tfNoFullWidthCharBreak, DT_NOFULLWIDTHCHARBREAK},
      {tfPrefixOnly, DT_PREFIXONLY},   {tfTabStop, DT_TABSTOP},
      {tfWordEllipsis, DT_WORD_ELLIPSIS}};
  Cardinal R = 0;
  for (const auto& [F, DT] : Map)
    if (Format.Contains(F)) R |= DT;
  return R;
}

// ---------------------------------------------------------------------------
// TGraphicsObject
// ---------------------------------------------------------------------------
VCL_CLASS(TGraphicsObject, TPersistent)

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// TFont
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TFont, TGraphicsObject, &DefaultFactory<TFont>, {
  Published<TFont>(Rec)
      .Prop("Charset", &TFont::GetCharset, &TFont::SetCharset).Type(GetTypeInfo(static_cast<const Byte*>(nullptr)))
      .Prop("Color", &TFont::GetColor, &TFont::SetColor).Type(TypeInfoColor())
      .Prop("Height", &TFont::GetHeight, &TFont::SetHeight)
      .Prop("Name", &TFont::GetName, &TFont::SetName)
      .Prop("Orientation", &TFont::GetOrientation, &TFont::SetOrientation).Default(0)
      .Prop("Pitch", &TFont::GetPitch, &TFont::SetPitch).Default(fpDefault)
      .Prop("Size", &TFont::GetSize, &TFont::SetSize).Stored(false)
      .Prop("Style", &TFont::GetStyle, &TFont::SetStyle).Type(TFontStylesTypeInfo()).NoDefault();  // always written, as a font of any owner may start bold
})

namespace {
// a*b/c rounded half away from zero, as the OS's MulDiv.
Integer MulDivRound(Integer A, Integer B, Integer C) {
  // The -1 for a zero divisor is also a possible ordinary result, so a caller cannot tell the two
  // apart.
  if (C == 0) return -1;
  // Widened before multiplying, so the product of two 32-bit values cannot overflow.
  Int64 P = Int64(A) * B;
  // Rounds the magnitudes by adding half the divisor, then puts the sign back, because integer
  // division truncates towards zero. For -13 * 72 / 96 that is (936 + 48) / 96 = 10, giving -10.
  Int64 Q = (P >= 0) == (C > 0) ? (std::abs(P) + std::abs(Int64(C)) / 2) / std::abs(Int64(C))
                                : -((std::abs(P) + std::abs(Int64(C)) / 2) / std::abs(Int64(C)));
  return Integer(Q);
}
}  // namespace

TFont::TFont() = default;

void TFont::Assign(TPersistent* Source) {
  if (auto* F = dynamic_cast<TFont*>(Source)) {
    TFontData D = F->FData;
    // Keeps the point size when the two fonts differ in resolution: Height -16 at 96 pixels per
    // inch is 12 points, which becomes -24 at 144. A positive Height is copied unscaled, and this
    // font's own PixelsPerInch stays as it was.
    if (F->PixelsPerInch != PixelsPerInch && D.Height < 0)
      D.Height = -MulDivRound(F->GetSize(), PixelsPerInch, 72);
    // Compares the rescaled data, not the source's raw data, so assigning an equivalent font of
    // another resolution raises no notification.
    if (D == FData && FColor == F->FColor) return;
    FData = D;
    FColor = F->FColor;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TFont::SetName(const TFontName& V) {
  // An empty name is ignored and the current one kept.
  if (V.empty() || V == FData.Name) return;
  FData.Name = V;
  Changed();
}

// Derived from Height on every call, which is why Size is published as not stored. The sign flips:
// Height -16 at 96 pixels per inch reads as 12, and a positive Height reads as a negative size.
Integer TFont::GetSize() const { return -MulDivRound(FData.Height, 72, PixelsPerInch); }

// Stores points as a negative Height: 10 at 96 pixels per inch is 13.33, kept as -13, which
// GetSize rounds back to 10. SetHeight does the comparison and the notification.
void TFont::SetSize(Integer V) { SetHeight(-MulDivRound(V, PixelsPerInch, 72)); }

void TFont::SetHeight(Integer V) {
  if (V == FData.Height) return;
  FData.Height = V;
  Changed();
}

void TFont::SetColor(TColor V) {
  if (V == FColor) return;
  FColor = V;
  Changed();
}

void TFont::SetStyle(TFontStyles V) {
  if (V == FData.Style) return;
  FData.Style = V;
  Changed();
}

void TFont::SetCharset(TFontCharset V) {
  if (V == FData.Charset) return;
  FData.Charset = V;
  Changed();
}

void TFont::SetPitch(TFontPitch V) {
  if (V == FData.Pitch) return;
  FData.Pitch = V;
  Changed();
}

void TFont::SetOrientation(Integer V) {
  if (V == FData.Orientation) return;
  FData.Orientation = V;
  Changed();
}

// Replaces the whole record with a single notification. The colour lives outside it in FColor and
// is untouched.
void TFont::SetData(const TFontData& D) {
  if (D == FData) return;
  FData = D;
  Changed();
}

// ---------------------------------------------------------------------------
// TPen
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TPen, TGraphicsObject, &DefaultFactory<TPen>, {
  Published<TPen>(Rec)
      .Prop("Color", &TPen::GetColor, &TPen::SetColor).Type(TypeInfoColor()).Default(clBlack)
      .Prop("Mode", &TPen::GetMode, &TPen::SetMode).Default(pmCopy)
      .Prop("Style", &TPen::GetStyle, &TPen::SetStyle).Default(psSolid)
      .Prop("Width", &TPen::GetWidth, &TPen::SetWidth).Default(1);
})

void TPen::Assign(TPersistent* Source) {
  if (auto* P = dynamic_cast<TPen*>(Source)) {
    // The mode is kept apart from FData, so it has to be compared and copied separately.
    if (P->FData == FData && P->FMode == FMode) return;
    FData = P->FData;
    FMode = P->FMode;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TPen::SetColor(TColor V) {
  if (V == FData.Color) return;
  FData.Color = V;
  Changed();
}

void TPen::SetStyle(TPenStyle V) {
  if (V == FData.Style) return;
  FData.Style = V;
  Changed();
}

void TPen::SetWidth(Integer V) {
  // Clamped before the comparison, so setting 0 on a pen of width 1 counts as no change.
  V = std::max(V, 1);
  if (V == FData.Width) return;
  FData.Width = V;
  Changed();
}

void TPen::SetMode(TPenMode V) {
  if (V == FMode) return;
  FMode = V;
  Changed();
}

// ---------------------------------------------------------------------------
// TBrush
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TBrush, TGraphicsObject, &DefaultFactory<TBrush>, {
  Published<TBrush>(Rec)
      .Prop("Color", &TBrush::GetColor, &TBrush::SetColor).Type(TypeInfoColor()).Default(clWhite)
      .Prop("Style", &TBrush::GetStyle, &TBrush::SetStyle).Default(bsSolid);
})

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

void TBrush::Assign(TPersistent* Source) {
  if (auto* B = dynamic_cast<TBrush*>(Source)) {
    if (B->FData == FData && B->FBitmap == FBitmap) return;
    FData = B->FData;
    // Both brushes now refer to the same bitmap object; its pixels are not copied.
    FBitmap = B->FBitmap;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TBrush::SetColor(TColor V) {
  // Colouring a clear brush makes it solid, even when the colour is the one already stored, so the
  // early return must not apply to bsClear. To end up with a clear brush, set Style after Color.
  if (V == FData.Color && FData.Style != bsClear) return;
  FData.Color = V;
  if (FData.Style == bsClear) FData.Style = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle V) {
  if (V == FData.Style) return;
  FData.Style = V;
  Changed();
}

void TBrush::SetBitmap(TBitmap* V) {
  // Compares pointers, not pixels: setting the same bitmap again after drawing on it raises no
  // notification.
  if (V == FBitmap) return;
  FBitmap = V;
  Changed();
}

// Returns a snapshot. The bitmap's pixels are copied into a new block on each call, so later
// drawing on the bitmap does not alter data already handed out.
TBrushData TBrush::Data() const {
  TBrushData D = FData;
  if (FBitmap && !FBitmap->Empty()) {
    auto P = std::make_shared<TBrushPattern>();
    TPixmap Px = FBitmap->Pixels();
    P->Width = Px.Width;
    P->Height = Px.Height;
    // Rows are packed without padding: in a pattern 8 wide, the pixel at X 3, Y 2 is element 2 * 8
    // + 3 = 19.
    P->Pixels.resize(size_t(Px.Width) * Px.Height);
    for (Integer Y = 0; Y < Px.Height; ++Y)
      for (Integer X = 0; X < Px.Width; ++X) P->Pixels[size_t(Y) * Px.Width + X] = Px.At(X, Y);
    D.Pattern = std::move(P);
  }
  return D;
}

}  // namespace vcl
