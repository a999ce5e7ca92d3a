// The family's check box and its radio groups.
#include "KxcCheckBox.h"

#include "KxThemes.h"
#include "vcl/ComponentWatch.h"
#include "KxcUtils.h"

namespace kx {

// Draws a check box in an off-screen buffer and copies it to the control's canvas, and lets boxes
// with the same nonzero GroupIndex under one owner act as a radio group. Setters note what has
// changed and ask for a repaint: FGlyphRedrawNeeded makes Paint fetch a transparent box's parent
// image again even when drawing fast, and FFaceOnly limits it to the text. Mouse events switch
// FActive, which selects the active colours and styles. The mouse release in WndProc toggles the
// state before the base class sees the message. FCoupling links the box to a control it can focus.
VCL_CLASS_EX(TKxcCheckBox, TKxExGraphicControl, &DefaultFactory<TKxcCheckBox>, {
  using C = TKxcCheckBox;
  PublishExGraphicControl<C>(Rec);
  Published<C>(Rec)
      .Prop("Checked", &C::GetChecked, &C::SetChecked).Default(0)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(taRightJustify)
      .Prop("GlyphKind", &C::GetGlyphKind, &C::SetGlyphKind).Default(fgkDefault)
      .Prop("GlyphOn", &C::GetGlyphOn, &C::SetGlyphOn).Stored(&C::IsCustomGlyphs)
      .Prop("GlyphOff", &C::GetGlyphOff, &C::SetGlyphOff).Stored(&C::IsCustomGlyphs)
      .Prop("GlyphDisabled", &C::GetGlyphDisabled, &C::SetGlyphDisabled).Stored(&C::IsCustomGlyphs)
      .Prop("Glyph", &C::GetGlyph, &C::SetGlyph).Stored(&C::IsGlyphStored)
      .Prop("GroupIndex", &C::GetGroupIndex, &C::SetGroupIndex).Default(0)
      .Prop("GlyphShift", &C::GetGlyphShift, &C::SetGlyphShift)
      .Prop("Transparent", &C::GetTransparent, &C::SetTransparent).Default(0)
      .Prop("TextStyles", &C::GetTextStyles, &C::SetTextStyles)
      .Prop("Colors", &C::GetColors, &C::SetColors)
      .Prop("Options", &C::GetOptions, &C::SetOptions).Default(TcrvCheckBoxOptions{fcoFastDraw})
      .Prop("Gradient", &C::GetGradient, &C::SetGradient)
      .Prop("Illumination", &C::GetIllumination, &C::SetIllumination)
      .Prop("DisabledMaskColor", &C::GetDisabledMaskColor, &C::SetDisabledMaskColor).Type(TypeInfoColor()).Default(0)
      .Prop("Interspace", &C::GetInterspace, &C::SetInterspace).Default(0)
      .Prop("FocusControl", &C::GetFocusControl, &C::SetFocusControl)
      .Prop("FocusControlMethod", &C::GetFocusControlMethod, &C::SetFocusControlMethod).Default(fcmOnMouseDown)
      .Prop("AfterPaint", &C::AfterPaint)
      .Prop("OnMouseEnter", &C::OnMouseEnter)
      .Prop("OnMouseLeave", &C::OnMouseLeave);
})

TKxcCheckBox::TKxcCheckBox(TComponent* AOwner)
    : TKxExGraphicControl(AOwner),
      FGlyphShift(std::make_unique<TKxcPointClass>()),
      FTextStyles(std::make_unique<TKxcLabelTextStyles>()),
      FColors(std::make_unique<TKxcLabelColors>()),
      FGradient(std::make_unique<TKxcGradient>()),
      FIllumination(std::make_unique<TKxcIllumination>()),
      FBuffer(std::make_unique<TBitmap>()) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csReplicatable};
  IncludeThemeStyle(this, TControlStyle{csParentBackground});
  SetBounds(Left(), Top(), 80, 17);
  FBuffer->Canvas()->Brush()->SetColor(clBtnFace);
  FBuffer->Canvas()->Brush()->SetStyle(bsSolid);
  const TNotifyEvent OnFace = TNotifyEvent::Bind<&TKxcCheckBox::FaceChanged>(this);
  FGradient->OnChanged = OnFace;
  FGlyphShift->OnChanged = OnFace;
  const TNotifyEvent OnColors = TNotifyEvent::Bind<&TKxcCheckBox::ColorsChanged>(this);
  FIllumination->OnChanged = OnColors;
  FTextStyles->OnChanged = OnColors;
  FColors->OnChanged = OnColors;
  FCoupling.Hook.OnFocus = [this](bool Focused) { HookFocus(Focused); };
  SetGlyphKind(fgkDefault);
}

// The focus hook's lambda holds a plain pointer to this box, so the control is uncoupled before
// the members are destroyed.
TKxcCheckBox::~TKxcCheckBox() { SetFocusControl(nullptr); }

// With FFaceOnly set, the next Paint keeps the background and glyphs already in the buffer and
// draws just the text over them. While loading the flag stays off, because the buffer may hold no
// finished picture yet.
void TKxcCheckBox::FaceChanged(TObject*) {
  if (!ComponentState().Contains(csLoading)) FFaceOnly = true;
  if (GetParent()) Repaint();
}

void TKxcCheckBox::ColorsChanged(TObject*) {
  // The shadow and highlight colours are derived from the parent's colour, so they are worked out
  // again before the repaint. Without a parent clBtnFace stands in.
  CalcShadowAndHighlightColors(GetParent() ? GetParent()->GetColor() : clBtnFace, FColors.get());
  if (GetParent()) Repaint();
}

// ---------------------------------------------------------------------------
// State and groups
// ---------------------------------------------------------------------------
void TKxcCheckBox::UncheckGroup() {
  if (!Owner() || FGroupIndex == 0) return;
  // The group is searched through the owner, not the parent, so boxes on different panels of one
  // form can belong together. FChecked is written directly because SetChecked(false) does nothing
  // to a group member.
  for (Integer I = 0; I < Owner()->ComponentCount(); ++I) {
    auto* B = dynamic_cast<TKxcCheckBox*>(Owner()->Components(I));
    if (!B || B == this || !B->FChecked || B->FGroupIndex != FGroupIndex) continue;
    B->FChecked = false;
    B->FGlyphRedrawNeeded = true;
    B->Invalidate();
  }
}

void TKxcCheckBox::SetChecked(bool V) {
  if (FChecked == V) return;
  FGlyphRedrawNeeded = true;
  // Outside a group the value is simply stored. In a group only true has an effect: with A
  // checked, checking B clears A, but SetChecked(false) on A leaves it checked, so a group is not
  // emptied this way.
  if (FGroupIndex == 0) {
    FChecked = V;
  } else if (V) {
    UncheckGroup();
    FChecked = true;
  }
  Invalidate();
}

void TKxcCheckBox::SetGroupIndex(Integer V) {
  if (FGroupIndex == V) return;
  FGroupIndex = V;
  // A checked box that joins a group wins: the member checked there until now is cleared.
  if (FChecked && V != 0) UncheckGroup();
}

TKxcCheckBox* TKxcCheckBox::GetCheckedItemInGroup() {
  // A checked box returns itself even with GroupIndex 0. Null means that no box of the group is
  // checked, or that there is no group or owner to search.
  if (FChecked) return this;
  if (FGroupIndex == 0 || !Owner()) return nullptr;
  for (Integer I = 0; I < Owner()->ComponentCount(); ++I) {
    auto* B = dynamic_cast<TKxcCheckBox*>(Owner()->Components(I));
    if (B && B->FGroupIndex == FGroupIndex && B->FChecked) return B;
  }
  return nullptr;
}

void TKxcCheckBox::SetCheckedItemInGroup(Integer TagNo) {
  if (FGroupIndex == 0 || !Owner()) return;
  for (Integer I = 0; I < Owner()->ComponentCount(); ++I) {
    auto* B = dynamic_cast<TKxcCheckBox*>(Owner()->Components(I));
    // The first match in the owner's component order is taken, so among equal tags the later ones
    // are not reached. If no tag matches, the group keeps its present choice.
    if (B && B->FGroupIndex == FGroupIndex && B->Tag() == TagNo) {
      B->SetChecked(true);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Glyphs and looks
// ---------------------------------------------------------------------------
TBitmap* TKxcCheckBox::GetGlyph() const { return KxcMadeBitmap(FGlyph); }

// FGlyphRedrawNeeded is not needed for the state glyphs: each paint that is not limited to the
// text draws the current one again.
void TKxcCheckBox::SetGlyphOn(TBitmap* V) {
  FGlyphs.SetOn(V);
  Invalidate();
}

void TKxcCheckBox::SetGlyphOff(TBitmap* V) {
  FGlyphs.SetOff(V);
  Invalidate();
}

void TKxcCheckBox::SetGlyphDisabled(TBitmap* V) {
  FGlyphs.SetDisabled(V);
  Invalidate();
}

void TKxcCheckBox::SetGlyph(TBitmap* V) {
  KxcCopyBitmap(FGlyph, V);
  FGlyphRedrawNeeded = true;
  Invalidate();
}

void TKxcCheckBox::SetGlyphKind(TcrvGlyphKind V) {
  FGlyphs.SetKind(V, ComponentState().Contains(csReading));
  FGlyphRedrawNeeded = true;
  Invalidate();
}

void TKxcCheckBox::SetAlignment(TAlignment V) {
  // The test comes before the assignment, so a refused value such as taCenter leaves the old
  // alignment in force.
  if (V != taLeftJustify && V != taRightJustify)
    throw EPropertyConvertError("A check box is aligned left or right");
  FAlignment = V;
  FGlyphRedrawNeeded = true;
  Invalidate();
}

void TKxcCheckBox::SetOptions(TcrvCheckBoxOptions V) {
  if (FOptions == V) return;
  FOptions = V;
  // The hook needs both the option and a control, which may be set in either order.
  // SetFocusControl covers the other order by passing the option to FCoupling.Set.
  if (V.Contains(fcoActiveWhileControlFocused)) {
    if (FCoupling.Control) FCoupling.Hook.Install(FCoupling.Control);
  } else {
    FCoupling.Hook.Remove();
  }
  CalcShadowAndHighlightColors(GetParent() ? GetParent()->GetColor() : clBtnFace, FColors.get());
  Invalidate();
}

void TKxcCheckBox::SetTransparent(bool V) {
  if (FTransparent == V) return;
  FTransparent = V;
  if (V)
    ExcludeThemeStyle(this, TControlStyle{csParentBackground});
  else
    IncludeThemeStyle(this, TControlStyle{csParentBackground});
  // Without this flag, fast drawing would skip the parent's image on the next paint, although a
  // box that has just become transparent needs it.
  FGlyphRedrawNeeded = true;
  if (GetParent()) Repaint();
}

void TKxcCheckBox::SetDisabledMaskColor(TColor V) {
  if (FDisabledMaskColor == V) return;
  FDisabledMaskColor = V;
  FGlyphRedrawNeeded = true;
  Invalidate();
}

void TKxcCheckBox::SetInterspace(Integer V) {
  if (FInterspace == V) return;
  FInterspace = V;
  FGlyphRedrawNeeded = true;
  Invalidate();
}

void TKxcCheckBox::TextChanged() {
  TKxExGraphicControl::TextChanged();
  Invalidate();
}

// Paint changes the style of this same font. Without the FPainting test, such a change would
// invalidate the box from inside its own paint and could keep it repainting.
void TKxcCheckBox::FontChanged() {
  // The paint sets bold and underline itself: that is no change to show.
  if (FPainting) return;
  FBuffer->Canvas()->SetFont(GetFont());
  Invalidate();
  TKxExGraphicControl::FontChanged();
}

// ---------------------------------------------------------------------------
// Focus coupling
// ---------------------------------------------------------------------------
void TKxcCheckBox::SetFocusControl(TWinControl* V) {
  FCoupling.Set(this, V, FOptions.Contains(fcoActiveWhileControlFocused));
}

void TKxcCheckBox::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExGraphicControl::Notification(AComponent, Operation);
  FCoupling.Removed(AComponent, Operation);
}

void TKxcCheckBox::HookFocus(bool Focused) { KxcCoupledFocus(this, Focused); }

void TKxcCheckBox::FocusCoupled() { FCoupling.Focus(); }

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------
void TKxcCheckBox::UpdateActiveLook() {
  // Picks the smallest repaint that shows the change of FActive. A different style, underline,
  // delineation or background needs a full one. If just the text colour differs, say black against
  // blue, the same pixels are drawn over and FFaceOnly is enough. With no difference nothing is
  // painted.
  if (FTextStyles->GetPassive() != FTextStyles->GetActive() || FOptions.Contains(fcoUnderlinedActive) ||
      (FOptions.Contains(fcoDelineatedText) && FColors->GetDelineate() != FColors->GetDelineateActive()) ||
      (!FTransparent && FColors->GetBackground() != FColors->GetBackgroundActive())) {
    if (GetParent()) Repaint();
  } else if (FColors->GetText() != FColors->GetTextActive()) {
    FFaceOnly = true;
    if (GetParent()) Repaint();
  }
}

// While the coupled control has the focus, entering and leaving are both ignored, so moving the
// mouse does not change the active look.
void TKxcCheckBox::MouseEnter(TControl* AControl) {
  if (ComponentState().Contains(csDesigning) || !GetEnabled() || FOptions.Contains(fcoIgnoreMouse) ||
      FCoupling.Focused)
    return;
  // The coupled control's focus handlers may free the box. Active is set
  // before, so the focus arriving there is no second enter.
  vcl::TComponentWatch Watch(this);
  FActive = true;
  if (FFocusControlMethod == fcmOnMouseEnter) FocusCoupled();
  if (Watch.Gone()) return;
  FGlyphRedrawNeeded = true;
  // Set a second time because the handlers run by FocusCoupled may have cleared it, and the paint
  // started below reads it.
  FActive = true;
  UpdateActiveLook();
  KxcFireMouseEnter(this, AControl);
}

void TKxcCheckBox::MouseLeave(TControl* AControl) {
  if (ComponentState().Contains(csDesigning) || !GetEnabled() || FOptions.Contains(fcoIgnoreMouse) ||
      FCoupling.Focused)
    return;
  FGlyphRedrawNeeded = true;
  FActive = false;
  UpdateActiveLook();
  TKxExGraphicControl::MouseLeave(AControl);
}

void TKxcCheckBox::WndProc(TMessage& Msg) {
  const bool Button = Msg.Msg == WM_LBUTTONDOWN || Msg.Msg == WM_LBUTTONUP || Msg.Msg == WM_LBUTTONDBLCLK;
  if (!Button || ComponentState().Contains(csDesigning)) return TKxExGraphicControl::WndProc(Msg);
  if (!GetEnabled() || FOptions.Contains(fcoIgnoreMouse)) {
    // A press begun before the box stopped listening still ends here: the
    // mouse is let go, or the box would keep every later click of the form.
    if (Msg.Msg == WM_LBUTTONUP) {
      ControlState.Exclude(csLButtonDown);
      ControlState.Exclude(csClicked);
      if (GetMouseCapture()) SetMouseCapture(false);
    }
    return;
  }
  if (Msg.Msg == WM_LBUTTONUP) {
    // Enabling and focusing the coupled control runs its handlers, which may
    // free the box: the mouse is let go first, or a box freed there would
    // leave its form holding the capture.
    if (GetMouseCapture()) SetMouseCapture(false);
    vcl::TComponentWatch Watch(this);
    const TPoint P(SmallInt(Msg.LParamLo()), SmallInt(Msg.LParamHi()));
    // In a group a click on the checked box asks for false, which SetChecked ignores, so the box
    // stays checked. A release outside the box toggles nothing: a captured release 5 pixels to the
    // left arrives as 0xFFFB, is read as -5 and fails the test.
    if (PtInRect(ClientRect(), P)) SetChecked(!FChecked);
    // Follows the state just set, and comes before FocusCoupled because a disabled control cannot
    // take the focus.
    if (FCoupling.Control && FOptions.Contains(fcoEnabledFocusControlWhileChecked)) FCoupling.Control->SetEnabled(FChecked);
    if (!Watch.Gone() && FFocusControlMethod == fcmOnMouseUp) FocusCoupled();
    // The base class gets the release last, so a click handler it runs already sees the new
    // FChecked.
    if (!Watch.Gone()) TKxExGraphicControl::WndProc(Msg);
    return;
  }
  // The press handlers may free the box.
  vcl::TComponentWatch Watch(this);
  // A double click replaces the second press with WM_LBUTTONDBLCLK, which does not focus the
  // coupled control. The release after it still toggles, so two quick clicks switch the box twice.
  TKxExGraphicControl::WndProc(Msg);
  if (!Watch.Gone() && Msg.Msg == WM_LBUTTONDOWN && FFocusControlMethod == fcmOnMouseDown) FocusCoupled();
}

// ---------------------------------------------------------------------------
// Paint
// ---------------------------------------------------------------------------
void TKxcCheckBox::Paint() {
  ++FPaintCount;
  FPainting = true;
  TFont* F = GetFont();
  if (FOptions.Contains(fcoBoldChecked)) {
    TFontStyles S = F->GetStyle();
    // F is the control's own font and keeps its style after the paint, so bold has to be taken off
    // again explicitly when the box is unchecked.
    if (FChecked) S += TFontStyles{fsBold}; else S -= TFontStyles{fsBold};
    F->SetStyle(S);
  }
  TBitmap* Check = nullptr;
  if (!GetEnabled() && FGlyphs.Disabled && !FGlyphs.Disabled->GetEmpty())
    Check = FGlyphs.Disabled.get();
  else
    Check = FChecked ? GetGlyphOn() : GetGlyphOff();

  TcrvTextStyle Style;
  TColor Delineate, TextColor;
  if (FActive) {
    Style = FTextStyles->GetActive();
    Delineate = FColors->GetDelineateActive();
    TextColor = FColors->GetTextActive();
  } else if (GetEnabled()) {
    Style = FTextStyles->GetPassive();
    Delineate = FColors->GetDelineate();
    TextColor = FColors->GetText();
  } else {
    Style = FTextStyles->GetDisabled();
    Delineate = FColors->GetDelineate();
    TextColor = FColors->GetTextDisabled();
  }
  if (FOptions.Contains(fcoUnderlinedActive)) {
    TFontStyles S = F->GetStyle();
    if (FActive) S += TFontStyles{fsUnderline}; else S -= TFontStyles{fsUnderline};
    F->SetStyle(S);
  }
  TCanvas* B = FBuffer->Canvas();
  // The font goes to the buffer after bold and underline are settled, so that TextExtent measures
  // the text as it will be drawn.
  B->SetFont(F);
  if (FTransparent) B->Brush()->SetStyle(bsClear);
  const String Text = GetText();
  const TSize Ext = B->TextExtent(Text);
  const Integer W = Width(), H = Height();
  // With a box 17 high and text 13 high, Y is 2. Text taller than the box starts at 0, so its top
  // is not cut off.
  const Integer Y = std::max(0, (H - Ext.cy) / 2);
  Integer G = 0;
  // The widest of all the pictures counts, not just the one shown now, so the text does not move
  // when the state changes. Widths of 13, 13 and 15 give 15.
  for (TBitmap* Gl : {FGlyphs.On.get(), FGlyphs.Off.get(), FGlyphs.Disabled.get(), FGlyph.get()})
    if (Gl) G = std::max(G, Gl->GetWidth());
  if (FBuffer->GetWidth() != W || FBuffer->GetHeight() != H) FBuffer->SetSize(W, H);
  const bool Designing = ComponentState().Contains(csDesigning);
  const bool Full = !FOptions.Contains(fcoFastDraw) || FGlyphRedrawNeeded || Designing;
  const TRect Client(0, 0, W, H);
  const TColor Back = FActive ? FColors->GetBackgroundActive() : FColors->GetBackground();
  if (!FFaceOnly) {
    B->Brush()->SetStyle(bsSolid);
    B->Brush()->SetColor(Back);
    B->FillRect(Client);
    // Fetched only on a full paint. A fast one leaves the plain fill as background, which the
    // transparent copy at the end leaves out.
    if (FTransparent && Full && GetParent()) GetParentImageRect(this, BoundsRect(), B->GetHandle());
  }
  B->Brush()->SetStyle(bsClear);
  // With the text on the right, G = 15 and Interspace = 4 put it at 19. With the text on the left,
  // it begins at 0 or just after the extra picture.
  const Integer X = FAlignment == taRightJustify ? G + FInterspace : (FGlyph ? FGlyph->GetWidth() : 0);
  TKxcCustomGradient* Grad = FGradient.get();
  // The gradient gives way when the active text colour differs from the normal one, so that the
  // active colour can be seen.
  if (FActive && FColors->GetTextActive() != FColors->GetText()) Grad = nullptr;
  ExtTextOutExt(B->GetHandle(), X, Y, Client, Text, Style, FOptions.Contains(fcoDelineatedText), FFaceOnly,
                TextColor, Delineate, FColors->GetHighlight(), FColors->GetShadow(), FIllumination.get(), Grad, F);
  if (!FFaceOnly) {
    // The buffer was filled afresh above, so the extra picture is drawn on
    // every full paint; fast drawing saves only the parent's image.
    {
      if (FGlyph && !FGlyph->GetEmpty()) {
        // The colour change works on a copy: the stored picture stays as given.
        TBitmap Extra;
        Extra.Assign(FGlyph.get());
        const TColor GT = GetTransparentColor(&Extra, ftcLeftBottomPixel);
        if (!FTransparent) ChangeBitmapColor(&Extra, GT, clBtnFace);
        TRect R = Client;
        CreateBitmapExt(B->GetHandle(), &Extra, R, 0, std::max(0, (H - Extra.GetHeight()) / 2), fwoNone,
                        fdsDefault, FTransparent, FTransparent ? GT : TColor(clBtnFace), FDisabledMaskColor);
      }
      // Cleared only when the background was redrawn, so a request that meets a paint of the text
      // alone stays pending for the next full one.
      FGlyphRedrawNeeded = false;
    }
    if (Check && !Check->GetEmpty()) {
      TBitmap Face;
      Face.Assign(Check);
      TColor CT = GetTransparentColor(&Face, ftcLeftBottomPixel);
      if (!FTransparent) {
        // The glyph's free pixels take the box's background (on a copy).
        ChangeBitmapColor(&Face, CT, Back);
        CT = Back;
      }
      // With the text on the left, the glyph sits at the right edge: a width of 80 and a glyph of
      // 13 give 67.
      const Integer GX = FAlignment == taRightJustify ? FGlyphShift->GetX() : W - Face.GetWidth();
      // The vertical shift is added after the clamp, so a negative value can still move the glyph
      // above the top edge.
      const Integer GY = std::max(0, (H - Face.GetHeight()) / 2) + FGlyphShift->GetY();
      TRect R = Client;
      CreateBitmapExt(B->GetHandle(), &Face, R, GX, GY, fwoNone, fdsDefault, FTransparent, CT, FDisabledMaskColor);
    }
  }
  if (FTransparent) {
    // With tmAuto the bitmap's bottom-left pixel decides which colour Draw leaves out.
    FBuffer->SetTransparentMode(tmAuto);
    FBuffer->SetTransparent(true);
  } else {
    FBuffer->SetTransparent(false);
  }
  Canvas()->Draw(0, 0, FBuffer.get());
  // Both flags are reset before the handler is called, so a font change made in AfterPaint is
  // treated as a real one, and a repaint it asks for is not limited to the text by this paint.
  FPainting = false;
  FFaceOnly = false;
  if (AfterPaint) AfterPaint(this);
}

}  // namespace kx
