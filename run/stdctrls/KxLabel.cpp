/*
 * Implements the label's painting and self-sizing, both of which go through DoDrawText: with
 * DT_CALCRECT it measures, otherwise it paints the shadow and then the text. Paint fills the
 * background, takes off the margins and the room for the shadow, and shifts the text down for the
 * layout. AdjustBounds measures with the same wrapping choice and sets the label's size from the
 * result. Setters that change the space needed call AdjustBounds before Invalidate, while those
 * for the shadow's colour and corner only repaint.
 */
#include "KxLabel.h"

#include "TypInfo.h"

namespace kx {

VCL_ENUM(TShadowPosition, spLeftTop, spLeftBottom, spRightBottom, spRightTop)

VCL_CLASS_EX(TKxCustomLabel, TKxExCustomLabel, nullptr, Published<TKxCustomLabel>(Rec).RedeclareDefaults({{"AutoSize", 1}}))
VCL_CLASS_EX(TKxLabel, TKxCustomLabel, &DefaultFactory<TKxLabel>, {
  Published<TKxLabel>(Rec)
      .Prop("Alignment", &TKxLabel::GetAlignment, &TKxLabel::SetAlignment).Default(taLeftJustify)
      .Prop("Caption", &TKxLabel::GetCaptionProp, &TKxLabel::SetCaption)
      .Prop("Layout", &TKxLabel::GetLayout, &TKxLabel::SetLayout).Default(tlTop)
      .Prop("ShadowColor", &TKxLabel::GetShadowColor, &TKxLabel::SetShadowColor).Default(clBtnHighlight)
      .Prop("ShadowPos", &TKxLabel::GetShadowPos, &TKxLabel::SetShadowPos).Default(spRightBottom)
      .Prop("ShadowSize", &TKxLabel::GetShadowSize, &TKxLabel::SetShadowSize).Default(0)
      .Prop("ShowAccelChar", &TKxLabel::GetShowAccelChar, &TKxLabel::SetShowAccelChar).Default(true)
      .Prop("Transparent", &TKxLabel::GetTransparent, &TKxLabel::SetTransparent).Default(false)
      .Prop("WordWrap", &TKxLabel::GetWordWrap, &TKxLabel::SetWordWrap).Default(false);
})

TKxCustomLabel::TKxCustomLabel(TComponent* AOwner) : TKxExCustomLabel(AOwner) {}

// DoDrawText takes its text from GetLabelText, which forwards here, so an override changes what is
// painted without touching the caption.
String TKxCustomLabel::GetLabelCaption() { return GetText(); }

TColor TKxCustomLabel::GetDefaultFontColor() { return GetFont()->GetColor(); }

void TKxCustomLabel::SetLeftMargin(Integer V) {
  // Clamped before the comparison, so a negative value on a zero margin counts as no change.
  V = std::max(0, V);
  if (FLeftMargin == V) return;
  FLeftMargin = V;
  AdjustBounds();
  Invalidate();
}

void TKxCustomLabel::SetRightMargin(Integer V) {
  V = std::max(0, V);
  if (FRightMargin == V) return;
  FRightMargin = V;
  AdjustBounds();
  Invalidate();
}

void TKxCustomLabel::SetShadowColor(TColor V) {
  if (FShadowColor == V) return;
  FShadowColor = V;
  Invalidate();
}

void TKxCustomLabel::SetShadowSize(Integer V) {
  // Kept within 0 to 10: 25 becomes 10 and -3 becomes 0, which means no shadow.
  V = std::max(0, std::min(V, 10));
  if (FShadowSize == V) return;
  FShadowSize = V;
  AdjustBounds();
  Invalidate();
}

void TKxCustomLabel::SetShadowPos(TShadowPosition V) {
  if (FShadowPos == V) return;
  FShadowPos = V;
  // No AdjustBounds here: measuring adds the shadow size to the width and height whichever corner
  // is chosen.
  Invalidate();
}

void TKxCustomLabel::DoDrawText(TRect& R, Cardinal Flags) {
  if (Flags & DT_CALCRECT) {
    TKxExCustomLabel::DoDrawText(R, Flags);
    // The measured size covers text and shadow together: text of 50 by 13 with a shadow of 2 gives
    // 52 by 15.
    R.Right += FShadowSize;
    R.Bottom += FShadowSize;
    return;
  }
  String Text = GetLabelText();
  if (!FShowAccelChar) Flags |= DT_NOPREFIX;
  Flags = DrawTextBiDiModeFlags(Flags);
  TCanvas* C = Canvas();
  C->SetFont(GetFont());
  // A clear brush keeps the text from filling the area behind it, which would wipe out the shadow
  // painted first.
  C->Brush()->SetStyle(bsClear);
  if (FShadowSize > 0) {
    TRect S = R;
    // The shadow is the same text moved diagonally: size 2 at spLeftBottom gives DX = -2 and DY =
    // 2.
    Integer DX = (FShadowPos == spRightBottom || FShadowPos == spRightTop) ? FShadowSize : -FShadowSize;
    Integer DY = (FShadowPos == spLeftBottom || FShadowPos == spRightBottom) ? FShadowSize : -FShadowSize;
    OffsetRect(S, DX, DY);
    C->Font()->SetColor(FShadowColor);
    C->DC()->DrawText(Text, S, Flags);
  }
  // The colour is set again because the shadow pass leaves its own in the canvas font.
  C->Font()->SetColor(GetEnabled() ? GetDefaultFontColor() : TColor(clGrayText));
  C->DC()->DrawText(Text, R, Flags);
}

TRect TKxCustomLabel::PaintBackground() {
  TRect R = GetClientRect();
  if (GetTransparent()) return R;
  Canvas()->Brush()->SetColor(GetColor());
  Canvas()->Brush()->SetStyle(bsSolid);
  Canvas()->FillRect(R);
  return R;
}

void TKxCustomLabel::Paint() {
  TRect R = PaintBackground();
  R.Left += FLeftMargin;
  R.Right -= FRightMargin;
  // The shadow needs room on the side it falls to.
  if (FShadowPos == spLeftTop || FShadowPos == spLeftBottom) R.Left += FShadowSize;
  if (FShadowPos == spLeftTop || FShadowPos == spRightTop) R.Top += FShadowSize;
  Cardinal Flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE);
  Flags |= FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  if (FLayout != tlTop) {
    // Measuring rewrites the rectangle it is given, so it works on a copy. With a height of 40 and
    // a measured 15, tlBottom moves the text down 25 and centring moves it 12.
    TRect CR = R;
    DoDrawText(CR, Flags | DT_CALCRECT);
    Integer Off = FLayout == tlBottom ? R.Height() - CR.Height() : (R.Height() - CR.Height()) / 2;
    R.Top += Off;
  }
  DoDrawText(R, Flags);
}

void TKxCustomLabel::AdjustBounds() {
  // Leaves before FNeedsResize is cleared, so a size request made while loading is still pending
  // afterwards.
  if (ComponentState().Contains(csLoading)) return;
  if (!GetAutoSize() && !FNeedsResize) return;
  // The request serves one call only; without AutoSize the next call returns above.
  FNeedsResize = false;
  TRect R = GetClientRect();
  R.Right -= FLeftMargin + FRightMargin;
  // Without wrapping the width must not limit the text, so a very wide rectangle goes in and the
  // measured width comes back.
  if (!FWordWrap) R.Right = 32000;
  DoDrawText(R, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE));
  Integer W = R.Right + FLeftMargin + FRightMargin;
  Integer X = FLeft;
  // Keeps the right edge in place: left 10 and width 100 shrinking to 80 gives X = 30, still
  // ending at 110. Centred text moves by half the difference, to 20.
  if (FAlignment == taRightJustify && !FWordWrap) X += FWidth - W;
  if (FAlignment == taCenter && !FWordWrap) X += (FWidth - W) / 2;
  SetBounds(X, FTop, W, R.Bottom);
}

}  // namespace kx
