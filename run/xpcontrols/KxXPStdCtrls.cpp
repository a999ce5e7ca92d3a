/*
 * Implements a captioned container, a check box and a progress bar, and publishes their properties
 * for streaming. In the first two, setters drop an unchanged value, store a new one and ask for a
 * repaint, and Paint derives the whole picture from the stored fields and DrawState. The container
 * also has to keep its child area in step with what it paints. The check box draws its box from
 * gradient bitmaps that HookResized prepares, so these must be rendered before a paint can show
 * them. The progress bar takes a filled length in pixels and composes frame and blocks off screen
 * before copying them out.
 */
#include "KxXPStdCtrls.h"

#include <algorithm>

#include "KxQuillUtils.h"
#include "KxXPCoreUtils.h"
#include "KxXPResources.h"
#include "KxZEBUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TKxXPEnabledMode, emAffectChilds, emNormal)

// ---------------------------------------------------------------------------
// Container
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPCustomContainer, TKxXPCustomControl, nullptr, {})
VCL_CLASS_EX(TKxXPContainer, TKxXPCustomContainer, &DefaultFactory<TKxXPContainer>, {
  using C = TKxXPContainer;
  Published<C>(Rec)
      .Redeclare("Width").Default(185)
      .Redeclare("Height").Default(41)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(taCenter)
      .Prop("BoundColor", &C::GetBoundColor, &C::SetBoundColor).Type(TypeInfoColor()).Default(Int64(clGray))
      .Prop("BoundLines", &C::GetBoundLines, &C::SetBoundLines).Type(TKxXPBoundLinesTypeInfo()).Default(TKxXPBoundLines{})
      .Prop("EnabledMode", &C::GetEnabledMode, &C::SetEnabledMode).Default(emNormal)
      .Prop("Focusable", &C::GetFocusable, &C::SetFocusable).Default(false)
      .Prop("Glyph", &C::GetGlyph, &C::SetGlyph)
      .Prop("GlyphLayout", &C::GetGlyphLayout, &C::SetGlyphLayout).Default(glCenter)
      .Prop("Layout", &C::GetLayout, &C::SetLayout).Default(tlCenter)
      .Prop("ShowBoundLines", &C::GetShowBoundLines, &C::SetShowBoundLines).Default(true)
      .Prop("ShowCaption", &C::GetShowCaption, &C::SetShowCaption).Default(false)
      .Prop("Spacing", &C::GetSpacing, &C::SetSpacing).Default(5)
      .Prop("WordWrap", &C::GetWordWrap, &C::SetWordWrap).Default(false)
      .Prop("OnEnabledChanged", &C::OnEnabledChanged)
      .Prop("OnPaint", &C::OnPaint);
})

TKxXPCustomContainer::TKxXPCustomContainer(TComponent* AOwner)
    : TKxXPCustomControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  // Lets the form designer place other controls inside this one.
  ControlStyle = ControlStyle + TControlStyle{csAcceptsControls};
  // The size must match the Width and Height defaults published above: a value equal to its
  // default is not stored with the form, so loading relies on the constructor to set it.
  SetBounds(Left(), Top(), 185, 41);
}

// Sets the area in which aligned children are laid out, keeping them clear of border, bound lines
// and glyph. With no border, a left bound line and a glyph 16 pixels wide, children start at X 17.
// A setter that changes a value read here has to call Relayout.
void TKxXPCustomContainer::AdjustClientRect(TRect& Rect) {
  Rect = ClientRect();
  KxXPAdjustBoundRect(Byte(GetBorderWidth()), FShowBoundLines, FBoundLines, Rect);
  if (!FGlyph->GetEmpty()) Rect.Left += FGlyph->GetWidth();
}

// Paints from back to front while R shrinks to the room still free: background, bound lines, the
// OnPaint handler, glyph, caption. Each step relies on the R left by the one before, so their
// order also fixes the layout.
void TKxXPCustomContainer::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  if (Designing()) C->DrawFocusRect(R);
  // A clear brush keeps the text drawn later from filling the background behind its letters.
  C->Brush()->SetStyle(bsClear);
  if (FShowBoundLines && !FBoundLines.Empty()) {
    KxXPDrawBoundLines(C, FBoundLines, FBoundColor, R);
    KxXPAdjustBoundRect(Byte(GetBorderWidth()), FShowBoundLines, FBoundLines, R);
  }
  // The handler runs before glyph and caption, so what it draws lies beneath them. It is called
  // even when ShowCaption is off.
  if (OnPaint) OnPaint(this, R, C, C->Font());
  if (!FGlyph->GetEmpty()) {
    FGlyph->SetTransparent(true);
    const Integer GH = FGlyph->GetHeight();
    Integer Y = R.Top;
    if (FGlyphLayout == glBottom) Y = R.Bottom - GH;
    // In a room 41 pixels high a 16 pixel glyph starts at 0 + 12 + 1 = 13.
    if (FGlyphLayout == glCenter) Y = R.Top + (R.Bottom - R.Top - GH) / 2 + 1;
    C->Draw(R.Left, Y, FGlyph.get());
    R.Left += FGlyph->GetWidth();
  }
  if (!FShowCaption) return;
  C->SetFont(GetFont());
  R.Left += FSpacing;
  R.Right -= FSpacing;
  R.Top += 1;
  R.Bottom -= 1;
  // At design time two grey lines mark the left and right limits that Spacing sets for the
  // caption.
  if (Designing()) {
    C->Pen()->SetColor(clGray);
    KxXPDrawLine(C, R.Left, R.Top, R.Left, R.Bottom);
    KxXPDrawLine(C, R.Right, R.Top, R.Right, R.Bottom);
  }
  Integer Flags = DT_EXPANDTABS | DT_END_ELLIPSIS;
  if (FWordWrap) Flags |= DT_WORDBREAK;
  const String Text = GetText();
  // A caption wider than the room starts at the left, so its start shows.
  if (C->TextWidth(Text) <= R.Width()) {
    if (FAlignment == taRightJustify) Flags |= DT_RIGHT;
    if (FAlignment == taCenter) Flags |= DT_CENTER;
  }
  if (FLayout != tlTop) {
    // Measuring rewrites the rectangle, so it works on a copy and R keeps its full room. A 13
    // pixel line in 39 pixels leaves Free at 26: the caption moves down 13 when centred and 26 at
    // the bottom.
    TRect M = R;
    kx::DrawText(C, Text, -1, M, Flags | DT_CALCRECT);
    const Integer Free = R.Height() - M.Height();
    R.Top += FLayout == tlBottom ? Free : Free / 2;
  }
  kx::DrawText(C, Text, -1, R, Flags);
}

// In emAffectChilds mode the direct children take over this control's Enabled value, which also
// enables a child that had been disabled on its own. The event fires last, so its handler finds
// the children already switched.
void TKxXPCustomContainer::HookEnabledChanged() {
  TKxXPCustomControl::HookEnabledChanged();
  if (FEnabledMode == emAffectChilds)
    for (Integer I = 0; I < ControlCount(); ++I) Controls(I)->SetEnabled(GetEnabled());
  if (OnEnabledChanged) OnEnabledChanged(this);
}

// Without Focusable the base hook is skipped: the press is only recorded in DrawState and
// repainted, whatever RedrawStyle holds.
void TKxXPCustomContainer::HookMouseDown() {
  if (FFocusable) {
    TKxXPCustomControl::HookMouseDown();
    return;
  }
  DrawState.Include(dsClicked);
  InternalRedraw();
}

void TKxXPCustomContainer::HookPosChanged() {
  TKxXPCustomControl::HookPosChanged();
  // The default RedrawStyle lacks csRedrawPosChanged, so the container asks for the repaint
  // itself.
  InternalRedraw();
}

// For the setters whose values AdjustClientRect reads: bound lines, their visibility and the
// glyph. Children are realigned first, then the container repaints. Spacing and the caption
// settings do not move children and need only the repaint.
void TKxXPCustomContainer::Relayout() {
  Realign();
  InternalRedraw();
}

void TKxXPCustomContainer::SetAlignment(TAlignment V) {
  if (V == FAlignment) return;
  FAlignment = V;
  InternalRedraw();
}
void TKxXPCustomContainer::SetBoundColor(TColor V) {
  if (V == FBoundColor) return;
  FBoundColor = V;
  InternalRedraw();
}
void TKxXPCustomContainer::SetBoundLines(TKxXPBoundLines V) {
  if (V == FBoundLines) return;
  FBoundLines = V;
  Relayout();
}
void TKxXPCustomContainer::SetEnabledMode(TKxXPEnabledMode V) {
  if (V == FEnabledMode) return;
  FEnabledMode = V;
  // Applies the new mode to the children at once, without waiting for Enabled to change;
  // OnEnabledChanged fires here as well.
  HookEnabledChanged();
}
void TKxXPCustomContainer::SetGlyph(TBitmap* V) {
  if (V == FGlyph.get()) return;
  // Copies the picture into the container's own bitmap, so V stays with the caller.
  FGlyph->Assign(V);
  Relayout();
}
void TKxXPCustomContainer::SetGlyphLayout(TKxXPGlyphLayout V) {
  if (V == FGlyphLayout) return;
  FGlyphLayout = V;
  InternalRedraw();
}
void TKxXPCustomContainer::SetLayout(TTextLayout V) {
  if (V == FLayout) return;
  FLayout = V;
  InternalRedraw();
}
void TKxXPCustomContainer::SetShowBoundLines(bool V) {
  if (V == FShowBoundLines) return;
  FShowBoundLines = V;
  Relayout();
}
void TKxXPCustomContainer::SetShowCaption(bool V) {
  if (V == FShowCaption) return;
  FShowCaption = V;
  InternalRedraw();
}
void TKxXPCustomContainer::SetSpacing(Byte V) {
  if (V == FSpacing) return;
  FSpacing = V;
  InternalRedraw();
}
void TKxXPCustomContainer::SetWordWrap(bool V) {
  if (V == FWordWrap) return;
  FWordWrap = V;
  InternalRedraw();
}

// ---------------------------------------------------------------------------
// Check box
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPCustomCheckControl, TKxXPCustomStyleControl, nullptr, {})
VCL_CLASS_EX(TKxXPCheckbox, TKxXPCustomCheckControl, &DefaultFactory<TKxXPCheckbox>, {
  using C = TKxXPCheckbox;
  Published<C>(Rec)
      .Hide("OnDblClick")  // no double clicks: they come as clicks
      .Redeclare("TabStop").Default(true)
      .Redeclare("Width").Default(161)
      .Redeclare("Height").Default(17)
      .Prop("BoundLines", &C::GetBoundLines, &C::SetBoundLines).Type(TKxXPBoundLinesTypeInfo()).Default(TKxXPBoundLines{})
      .Prop("Checked", &C::GetChecked, &C::SetChecked).Default(false)
      .Prop("Spacing", &C::GetSpacing, &C::SetSpacing).Default(3)
      .Prop("Style", &C::GetStyle, &C::SetStyle)
      .Prop("StyleManager", &C::GetStyleManager, &C::SetStyleManager);
})

TKxXPCustomCheckControl::TKxXPCustomCheckControl(TComponent* AOwner)
    : TKxXPCustomStyleControl(AOwner),
      FBgGradient(std::make_unique<TBitmap>()),
      FCkGradient(std::make_unique<TBitmap>()),
      FHlGradient(std::make_unique<TBitmap>()) {
  // Without csDoubleClicks the second of two fast clicks arrives as an ordinary click, so the box
  // toggles twice.
  ControlStyle = ControlStyle - TControlStyle{csDoubleClicks};
  SetTabStop(true);
  SetBounds(Left(), Top(), 161, 17);
}

// Renders the three fillings of the box: normal, pressed and highlighted. S leaves out the
// one-pixel frame on each side, so a check size of 13 gives bitmaps of 11 x 11. Their size depends
// on FCheckSize alone, not on the size of the control.
void TKxXPCustomCheckControl::HookResized() {
  TKxXPCustomStyleControl::HookResized();
  const Integer S = FCheckSize - 2;
  KxXPCreateGradientRect(S, S, clWhite, TColor(0xE7EBEF), 16, gsTop, false, FBgGradient.get());
  KxXPCreateGradientRect(S, S, TColor(0xC6CFD6), TColor(0xEBF3F7), 16, gsTop, true, FCkGradient.get());
  KxXPCreateGradientRect(S, S, TColor(0xCEF3FF), TColor(0x0096E7), 16, gsTop, true, FHlGradient.get());
  LockedInvalidate();
}

void TKxXPCustomCheckControl::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  if (Designing()) C->DrawFocusRect(R);
  if (!FBoundLines.Empty())
    KxXPDrawBoundLines(C, FBoundLines, Theme() == WindowsXP ? TColor(0x733800) : TColor(0xF7FBFF), R);
  if (DrawState.Contains(dsFocused)) C->DrawFocusRect(R);
  // Needs the full client rectangle, as the box is placed from its edges; R is narrowed for the
  // text only afterwards.
  DrawCheckSymbol(R);
  // DrawCheckSymbol leaves a solid brush behind, which would paint a background behind the
  // caption.
  C->Brush()->SetStyle(bsClear);
  const bool Rtl = GetBiDiMode() == bdRightToLeft;
  // The box starts 2 pixels from the edge, so the 4 leaves Spacing + 2 pixels between box and
  // text. With a check size of 13 and a spacing of 3, the box ends at 15 and the text starts at
  // 20.
  if (Rtl)
    R.Right -= FCheckSize + FSpacing + 4;
  else
    R.Left += FCheckSize + FSpacing + 4;
  KxXPPlaceText(this, C, GetText(), GetFont(), Enabled(), true, Rtl ? taRightJustify : taLeftJustify, true, R);
}

// The inherited call may run a key handler that destroys the control, so Watch is asked before any
// field is read. A handler can also set Key to 0, which prevents the toggle. Space changes the
// state directly through SetChecked, not through Click.
void TKxXPCustomCheckControl::KeyDown(Word& Key, TShiftState Shift) {
  TComponentWatch Watch(this);
  TKxXPCustomStyleControl::KeyDown(Key, Shift);
  if (Watch.Gone() || Key != VK_SPACE) return;
  // A held key repeats its key down: one toggle a press.
  if (FSpaceHeld) return;
  FSpaceHeld = true;
  SetChecked(!FChecked);
}

void TKxXPCustomCheckControl::KeyUp(Word& Key, TShiftState Shift) {
  // Cleared before the inherited call, so the next press toggles again even if a handler changes
  // Key, and no field is touched after the handler has run.
  if (Key == VK_SPACE) FSpaceHeld = false;
  TKxXPCustomStyleControl::KeyUp(Key, Shift);
}

// A focus change anywhere on the form runs this hook in all its XP controls, so Focused() has to
// tell whether this one holds the focus.
void TKxXPCustomCheckControl::HookFocusedChanged() {
  // The key up of a press goes elsewhere once the focus has left.
  if (!Focused()) FSpaceHeld = false;
  TKxXPCustomStyleControl::HookFocusedChanged();
}

void TKxXPCustomCheckControl::SetBoundLines(TKxXPBoundLines V) {
  if (V == FBoundLines) return;
  FBoundLines = V;
  LockedInvalidate();
}

void TKxXPCustomCheckControl::SetChecked(bool V) {
  if (V == FChecked) return;
  FChecked = V;
  LockedInvalidate();
}

void TKxXPCustomCheckControl::SetSpacing(Byte V) {
  if (V == FSpacing) return;
  FSpacing = V;
  LockedInvalidate();
}

// Toggles first, so that an OnClick handler reads the new Checked value.
void TKxXPCheckbox::Click() {
  SetChecked(!GetChecked());
  TKxXPCustomStyleControl::Click();
}

// Draws frame, filling and check mark in that order. SX is the left edge of the frame and IX, one
// pixel further in, that of the filling; both are measured from the right edge when the control
// reads right to left. A press whose pointer has left the box has dsClicked without dsHighlight
// and looks like the normal state.
void TKxXPCheckbox::DrawCheckSymbol(const TRect& R) {
  TCanvas* C = Canvas();
  const Integer S = FCheckSize, Y0 = (Height() - S) / 2;
  const bool Rtl = GetBiDiMode() == bdRightToLeft;
  const Integer SX = Rtl ? R.Right - S - 2 : R.Left + 2;
  const Integer IX = Rtl ? R.Right - S - 1 : R.Left + 3;
  const TKxXPTheme T = Theme();
  const bool Hot = DrawState.Contains(dsHighlight), Down = DrawState.Contains(dsClicked);
  C->Pen()->SetColor(T == OfficeXP && Hot ? TColor(0x663300) : TColor(0x845118));
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->Rectangle(Bounds(SX, Y0, S, S));
  if (T == WindowsXP) {
    if (Hot && Down) {
      C->Draw(IX, Y0 + 1, FCkGradient.get());
    } else if (Hot) {
      C->Draw(IX, Y0 + 1, FHlGradient.get());
      // Covers the middle of the highlight with the normal filling, leaving a ring one pixel wide:
      // at a check size of 13, a 9 x 9 copy inside the 11 x 11 highlight.
      C->CopyRect(Bounds(IX + 1, Y0 + 2, S - 4, S - 4), FBgGradient->Canvas(), Bounds(0, 0, S - 4, S - 4));
    } else {
      C->Draw(IX, Y0 + 1, FBgGradient.get());
    }
  } else if (Hot) {
    C->Brush()->SetColor(Down ? TColor(0xCC9999) : TColor(0xD6BEB5));
    C->FillRect(Bounds(IX, Y0 + 1, S - 2, S - 2));
  }
  if (!FChecked) return;
  // Loaded anew for each paint, because the recolouring below changes its pixels. Only black ones
  // change, so the silver ground still matches the transparent colour. Under OfficeXP the mark
  // stays black except while pressed.
  TBitmap Mark;
  LoadXPGlyph(&Mark, "KxXPCheckboxCHECKBOX");
  if (T == WindowsXP)
    KxXPColorizeBitmap(&Mark, TColor(0x21A621));
  else if (Hot && Down)
    KxXPColorizeBitmap(&Mark, clWhite);
  Mark.SetTransparentColor(TColor(0xC0C0C0));
  Mark.SetTransparent(true);
  // Centres the 7 x 7 mark for a check size of 13: the filling starts at X 3 and is 11 wide, the
  // mark starts at 5, and 2 pixels remain on either side. The vertical offset works the same way.
  C->Draw(Rtl ? R.Right - S + 1 : S / 2 - 1, Y0 + 3, &Mark);
}

// ---------------------------------------------------------------------------
// Progress bar
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomXPProgressBar, TKxCustomGradientProgressBar, nullptr, {})
VCL_CLASS_EX(TKxXPProgressBar, TKxCustomXPProgressBar, &DefaultFactory<TKxXPProgressBar>, {
  using P = TKxXPProgressBar;
  Published<P>(Rec)
      .Prop("BarColorFrom", &P::GetBarColorFrom, &P::SetBarColorFrom).Type(TypeInfoColor()).Default(0x31D329)
      .Prop("BarColorTo", &P::GetBarColorTo, &P::SetBarColorTo).Type(TypeInfoColor()).Default(0xADEFAD)
      .Prop("Max", &P::GetMax, &P::SetMax).Default(100)
      .Prop("Min", &P::GetMin, &P::SetMin).Default(0)
      .Prop("Orientation", &P::GetOrientation, &P::SetOrientation).Default(pbHorizontal)
      .Prop("Position", &P::GetPosition, &P::SetPosition).Default(0)
      .Prop("Smooth", &P::GetSmooth, &P::SetSmooth).Default(false)
      .Prop("Steps", &P::GetSteps, &P::SetSteps).Default(7)
      .Redeclare("ParentColor").Default(false)
      .Redeclare("Color").Default(Int64(clWindow));
})

TKxCustomXPProgressBar::TKxCustomXPProgressBar(TComponent* AOwner) : TKxCustomGradientProgressBar(AOwner) {
  // These values repeat the published defaults above and must change together with them.
  SetSteps(7);
  SetParentColor(false);
  SetColor(clWindow);
  SetBarColorFrom(TColor(0x31D329));
  SetBarColorTo(TColor(0xADEFAD));
}

void TKxCustomXPProgressBar::DrawLine(TCanvas* ACanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, TColor AColor) {
  ACanvas->Pen()->SetColor(AColor);
  KxXPDrawLine(ACanvas, X1, Y1, X2, Y2);
}

// Splits the block along the bar's length and runs the gradient from BarColorTo at both outer
// edges to BarColorFrom in the middle, which gives a rounded look. An odd thickness gives the
// second half the extra pixel: 15 splits into 7 and 8.
void TKxCustomXPProgressBar::DrawBlock(TCanvas* ACanvas, const TRect& R) {
  if (GetOrientation() == pbHorizontal) {
    const Integer Mid = R.Top + R.Height() / 2;
    GradientFillRect(ACanvas, TRect(R.Left, R.Top, R.Right, Mid), GetBarColorTo(), GetBarColorFrom(), fdTopDown, 255);
    GradientFillRect(ACanvas, TRect(R.Left, Mid, R.Right, R.Bottom), GetBarColorFrom(), GetBarColorTo(), fdTopDown, 255);
  } else {
    const Integer Mid = R.Left + R.Width() / 2;
    GradientFillRect(ACanvas, TRect(R.Left, R.Top, Mid, R.Bottom), GetBarColorTo(), GetBarColorFrom(), fdLeftRight, 255);
    GradientFillRect(ACanvas, TRect(Mid, R.Top, R.Right, R.Bottom), GetBarColorFrom(), GetBarColorTo(), fdLeftRight, 255);
  }
}

// N is the filled length in pixels, including a margin of one pixel at each end, so nothing is
// filled for an N of 2 or less. The bar is built in a bitmap and reaches ACanvas in one copy at
// the end, which avoids flicker. Magenta marks the pixels outside the rounded frame, so neither
// Color nor a bar colour should be exactly 0xFF00FF.
void TKxCustomXPProgressBar::DrawBar(TCanvas* ACanvas, Integer N) {
  const Integer W = Width(), H = Height(), B = BlockSize();
  TBitmap Bmp(W, H);
  TCanvas* C = Bmp.Canvas();
  C->Brush()->SetColor(TColor(0xFF00FF));
  C->FillRect(TRect(0, 0, W, H));
  C->Brush()->SetColor(GetColor());
  C->FillRect(TRect(3, 2, W - 3, H - 2));
  const TColor L = TColor(0xBEBEBE), D = TColor(0x686868), E = TColor(0xEFEFEF);
  // Order matters, as later lines cover earlier ones. In column 0 at height 17, the light line
  // covers rows 1 to 15 and the dark one then rows 2 to 14, leaving a light pixel at each end and
  // magenta in rows 0 and 16.
  const struct {
    Integer X1, Y1, X2, Y2;
    TColor Col;
  } Lines[] = {
      {0, 1, 0, H - 1, L},         {0, 2, 0, H - 2, D},         {W - 1, 1, W - 1, H - 1, L},
      {W - 1, 2, W - 1, H - 2, D}, {1, 0, 1, H, L},             {1, 1, 1, H - 1, D},
      {1, 2, 1, H - 2, L},         {W - 2, 0, W - 2, H, L},     {W - 2, 1, W - 2, H - 1, D},
      {W - 2, 2, W - 2, H - 2, L}, {2, 0, 2, H, D},             {2, 1, 2, H - 1, L},
      {2, 3, 2, H - 1, E},         {W - 3, 0, W - 3, H, D},     {W - 3, 1, W - 3, H - 1, L},
      {W - 3, 3, W - 3, H - 1, E}, {3, 0, W - 3, 0, D},         {3, 1, W - 3, 1, L},
      {3, 2, W - 3, 2, E},         {3, H - 1, W - 2, H - 1, D}, {3, H - 2, W - 3, H - 2, E},
  };
  for (const auto& Ln : Lines) DrawLine(C, Ln.X1, Ln.Y1, Ln.X2, Ln.Y2, Ln.Col);
  TRect R(3, 2, W - 3, H - 2);
  if (GetOrientation() == pbHorizontal) {
    if (GetSmooth()) {
      R.Right = R.Left + N;
      InflateRect(R, -1, -1);
      // With N at 50 the filling runs from 4 to 52; the limit keeps a full bar off the right
      // frame.
      R.Right = std::min(R.Right, W - 3);
      if (!R.IsEmpty()) DrawBlock(C, R);
    } else {
      // Blocks are B - 4 wide and start B - 2 apart, leaving gaps of 2. With B at 12 and N at 50
      // the five blocks span 4 to 12, 14 to 22 and so on up to 52, where the smooth bar ends too.
      // BlockSize() must exceed 2, as N falls by B - 2 a pass.
      TRect Blk(4, 3, B, H - 3);
      while (N > 2) {
        Blk.Right = std::min(Blk.Right, W - 3);
        if (Blk.Right > Blk.Left) DrawBlock(C, Blk);
        OffsetRect(Blk, B - 2, 0);
        N -= B - 2;
      }
    }
  } else {
    if (GetSmooth()) {
      // The vertical bar grows upwards from the bottom, so N limits the top edge.
      R.Top = std::max(R.Bottom - N, 3);
      InflateRect(R, -1, -1);
      if (!R.IsEmpty()) DrawBlock(C, R);
    } else {
      // Mirrors the horizontal blocks: B - 4 high, each next one B - 2 further up, with the
      // topmost cut off at row 3.
      TRect Blk(3, H - B + 1, W - 3, H - 3);
      while (N > 2) {
        Blk.Top = std::max(Blk.Top, 3);
        if (Blk.Bottom > Blk.Top) DrawBlock(C, Blk);
        OffsetRect(Blk, 0, -(B - 2));
        N -= B - 2;
      }
    }
  }
  // Magenta shows the parent, which rounds the frame's corners.
  TColor Back = clBtnFace;
  if (Parent()) Back = Parent()->GetColor();
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(Back);
  ACanvas->BrushCopy(TRect(0, 0, W, H), &Bmp, TRect(0, 0, W, H), TColor(0xFF00FF));
}

}  // namespace kx
