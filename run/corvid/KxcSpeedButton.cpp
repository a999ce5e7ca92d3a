// The family's speed buttons.
#include "KxcSpeedButton.h"

#include "KxcUtils.h"
#include "vcl/Forms.h"

namespace kx {

// Draws two kinds of speed button and keeps their hover and press state. Mouse handling sets
// FHovering and FPressed and asks for a repaint; Paint turns the flags into a bevel and a colour,
// or in the derived button into one of three styles, and PaintFrameAndGlyph finishes both
// pictures. The derived button answers GetColor and GetActiveColor from its styles, so form files
// store the styles and not the two colour properties. Where an inherited call may free the button,
// a TComponentWatch is asked before any member is touched again.
VCL_CLASS_EX(TKxcSpeedButton, TSpeedButton, &DefaultFactory<TKxcSpeedButton>, {
  using C = TKxcSpeedButton;
  Published<C>(Rec)
      .Prop("AboutQuill", &C::GetAboutQuill, &C::SetAboutQuill).Stored(false)
      .Prop("Color", &C::GetColor, &C::SetColor).Type(TypeInfoColor()).NoDefault()
      .Prop("ActiveColor", &C::GetActiveColor, &C::SetActiveColor).Type(TypeInfoColor()).NoDefault()
      .Prop("Frame", &C::GetFrame, &C::SetFrame).Default(1)
      .Prop("FrameColor", &C::GetFrameColor, &C::SetFrameColor).Type(TypeInfoColor()).Default(0)
      .Prop("DefaultStyle", &C::GetDefaultStyle, &C::SetDefaultStyle).Default(0)
      .Prop("Control", &C::GetControl, &C::SetControl)
      .Prop("CaptionLabel", &C::GetCaptionLabel, &C::SetCaptionLabel)
      .Prop("ModalResult", &C::GetModalResult, &C::SetModalResult).Default(0);
})
VCL_CLASS_EX(TKxcExtSpeedButton, TKxcSpeedButton, &DefaultFactory<TKxcExtSpeedButton>, {
  using C = TKxcExtSpeedButton;
  Published<C>(Rec)
      .Redeclare("Color").Stored(false)
      .Redeclare("ActiveColor").Stored(false)
      .Prop("Style", &C::GetStyle, &C::SetStyle)
      .Prop("StyleActive", &C::GetStyleActive, &C::SetStyleActive)
      .Prop("StylePushed", &C::GetStylePushed, &C::SetStylePushed)
      .Prop("Font", &C::GetButtonFont, &C::SetButtonFont);
})

// ---------------------------------------------------------------------------
// TKxcSpeedButton
// ---------------------------------------------------------------------------
TKxcSpeedButton::TKxcSpeedButton(TComponent* AOwner)
    : TSpeedButton(AOwner), FColor(IncColor(clBtnFace, 30)), FActiveColor(IncColor(FColor, 10)) {}

// Uses the setters so that both controls drop their free notification to this button; otherwise
// they would later notify an object that is gone.
TKxcSpeedButton::~TKxcSpeedButton() {
  SetControl(nullptr);
  SetCaptionLabel(nullptr);
}

// Clears the pointers directly, as the component is already being removed. The two tests are
// independent because one control may fill both roles.
void TKxcSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
  TSpeedButton::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FControl) FControl = nullptr;
  if (AComponent == FCaptionLabel) FCaptionLabel = nullptr;
}

void TKxcSpeedButton::SetColor(TColor V) {
  if (KxcStore(FColor, V)) Invalidate();
}
void TKxcSpeedButton::SetActiveColor(TColor V) {
  if (KxcStore(FActiveColor, V)) Invalidate();
}
void TKxcSpeedButton::SetFrame(bool V) {
  if (KxcStore(FFrame, V)) Invalidate();
}
void TKxcSpeedButton::SetFrameColor(TColor V) {
  if (KxcStore(FFrameColor, V)) Invalidate();
}
void TKxcSpeedButton::SetDefaultStyle(bool V) {
  if (KxcStore(FDefaultStyle, V)) Invalidate();
}

// Null just disconnects the old control. The new control's enabled state is left as it is here; it
// is brought into line at the next SetEnabled.
void TKxcSpeedButton::SetControl(TControl* V) {
  if (FControl == V) return;
  if (FControl) FControl->RemoveFreeNotification(this);
  FControl = V;
  if (V) V->FreeNotification(this);
}

void TKxcSpeedButton::SetCaptionLabel(TControl* V) {
  if (FCaptionLabel == V) return;
  if (FCaptionLabel) FCaptionLabel->RemoveFreeNotification(this);
  FCaptionLabel = V;
  if (V) V->FreeNotification(this);
  Invalidate();
}

// The button's own state must change first: with A and B linked to each other, disabling A
// disables B, which finds A already disabled and stops.
void TKxcSpeedButton::SetEnabled(bool V) {
  TSpeedButton::SetEnabled(V);
  // Passed on only as a change: buttons that are each other's Control (or
  // their own) would otherwise pass it round for ever.
  if (FControl && FControl->GetEnabled() != V) FControl->SetEnabled(V);
}

void TKxcSpeedButton::CMMouseEnter(TMessage& M) {
  // OnMouseEnter and OnMouseLeave may free the button.
  vcl::TComponentWatch Watch(this);
  inherited::Dispatch(M);
  if (!Watch.Gone()) DoMouseEnter();
}

void TKxcSpeedButton::CMMouseLeave(TMessage& M) {
  vcl::TComponentWatch Watch(this);
  inherited::Dispatch(M);
  if (!Watch.Gone()) DoMouseLeave();
}

void TKxcSpeedButton::DoMouseEnter() {
  if (ComponentState().Contains(csDesigning)) return;
  FHovering = true;
  // The colours are read through the virtual getters, so the derived button compares its styles
  // here. A pressed button repaints even with equal colours, because its bevel also depends on
  // hovering.
  if (FPressed || GetColor() != GetActiveColor()) Invalidate();
}

void TKxcSpeedButton::DoMouseLeave() {
  if (ComponentState().Contains(csDesigning)) return;
  FHovering = false;
  if (FPressed || GetColor() != GetActiveColor()) Invalidate();
}

void TKxcSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  vcl::TComponentWatch Watch(this);
  TSpeedButton::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone()) return;
  // Set only after the inherited call, which may run a handler that frees the button.
  FPressed = true;
  Invalidate();
}

// Whatever the inherited call runs still sees FPressed as true; the flag drops afterwards.
void TKxcSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  vcl::TComponentWatch Watch(this);
  TSpeedButton::MouseUp(Button, Shift, X, Y);
  if (Watch.Gone()) return;
  FPressed = false;
  Invalidate();
}

void TKxcSpeedButton::Click() {
  vcl::TComponentWatch Watch(this);
  TSpeedButton::Click();
  // FModalResult is read after the inherited click, so a handler can still change it. Zero leaves
  // the form alone.
  if (Watch.Gone() || FModalResult == 0) return;
  if (TCustomForm* F = vcl::GetParentForm(this)) F->SetModalResult(FModalResult);
}

// CaptionWidth is the text width measured with the font just painted; the glyph is placed to the
// left of a caption of that width.
void TKxcSpeedButton::PaintFrameAndGlyph(Integer CaptionWidth) {
  const TRect Client = ClientRect();
  if (FFrame) {
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->Brush()->SetColor(FFrameColor);
    Canvas()->FrameRect(Client);
  }
  TBitmap* G = GetGlyph();
  if (!G || G->GetEmpty()) return;
  const Integer P = PressOffset();
  // Centres glyph and caption together, then moves left by the spacing and one pixel: width 100,
  // glyph 16, caption 40 and spacing 4 give 22 - 4 - 1 = 17, or 18 while pressed.
  const Integer X = (Width() - G->GetWidth() - CaptionWidth) / 2 + P - GetSpacing() - 1;
  const Integer Y = (Height() - G->GetHeight()) / 2 + P + 1;
  TRect R = Client;
  CreateBitmapExt(Canvas()->GetHandle(), G, R, X, Y, fwoNone, fdsDefault, true,
                  GetTransparentColor(G, ftcLeftBottomPixel), 0);
}

void TKxcSpeedButton::Paint() {
  if (ComponentState().Contains(csDestroying)) return;
  if (FDefaultStyle) return TSpeedButton::Paint();
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  // A press shows as lowered only while the pointer is over the button; dragging off raises it
  // again although FPressed stays set.
  TBevelCut Bevel = FPressed && FHovering ? bvLowered : bvRaised;
  if (GetFlat() && !FPressed) Bevel = bvNone;
  if (FFrame) InflateRect(R, -1, -1);
  // The box is given its last column and row, not the ones after them: in a framed button 100
  // wide, Right goes from 99 to 98, just inside the frame line at 99.
  R.Right -= 1;
  R.Bottom -= 1;
  DrawBoxEx(C->GetHandle(), R, crvAllSides, bvNone, Bevel, false, FHovering ? FActiveColor : FColor, false);
  C->Brush()->SetStyle(GetTransparent() ? bsClear : bsSolid);
  C->Brush()->SetColor(FHovering ? FActiveColor : FColor);
  C->SetFont(GetFont());
  // Must follow SetFont, which would replace the grey again.
  if (!GetEnabled()) C->Font()->SetColor(clGrayText);
  TBitmap* G = GetGlyph();
  // Starts again from the full client area, since the box's insets do not apply to the text; the
  // caption is centred in what the glyph's width leaves.
  R = ClientRect();
  if (G) R.Left += G->GetWidth();
  if (FPressed) OffsetRect(R, 1, 1);
  String Text = GetText();
  C->Brush()->SetStyle(bsClear);
  // DT_VCENTER works only together with DT_SINGLELINE.
  TDeviceContext::FromHandle(C->GetHandle())->DrawText(Text, R, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  PaintFrameAndGlyph(C->TextWidth(Text));
}

// ---------------------------------------------------------------------------
// TKxcExtSpeedButton
// ---------------------------------------------------------------------------
TKxcExtSpeedButton::TKxcExtSpeedButton(TComponent* AOwner)
    : TKxcSpeedButton(AOwner),
      FStyle(std::make_unique<TKxcSpeedButtonStyle>()),
      FStyleActive(std::make_unique<TKxcSpeedButtonStyle>()),
      FStylePushed(std::make_unique<TKxcSpeedButtonStyle>()) {
  // The same starting colours as the base button, plus a pressed colour 10 darker than the normal
  // one.
  const TColor Face = IncColor(clBtnFace, 30);
  FStyle->SetColor(Face);
  FStyleActive->SetColor(IncColor(Face, 10));
  FStylePushed->SetColor(DecColor(Face, 10));
  FStyle->GetBevel()->SetInner(bvRaised);
  FStyleActive->GetBevel()->SetInner(bvRaised);
  FStylePushed->GetBevel()->SetInner(bvLowered);
  // What the button starts its styles with stands for their defaults in form files.
  FStyle->KeepStartValues();
  FStyleActive->KeepStartValues();
  FStylePushed->KeepStartValues();
  // Connected last, so that setting the starting values above does not call StyleChanged.
  const TNotifyEvent OnStyle = TNotifyEvent::Bind<&TKxcExtSpeedButton::StyleChanged>(this);
  FStyle->SetOnChanged(OnStyle);
  FStyleActive->SetOnChanged(OnStyle);
  FStylePushed->SetOnChanged(OnStyle);
}

TKxcExtSpeedButton::~TKxcExtSpeedButton() = default;

void TKxcExtSpeedButton::StyleChanged(TObject*) {
  if (!ComponentState().Contains(csLoading)) Invalidate();
}

// The styles hold the colours, and the inherited FColor and FActiveColor are not consulted. The
// setters do not invalidate themselves; repainting is left to StyleChanged.
TColor TKxcExtSpeedButton::GetColor() const { return FStyle->GetColor(); }
TColor TKxcExtSpeedButton::GetActiveColor() const { return FStyleActive->GetColor(); }
void TKxcExtSpeedButton::SetColor(TColor V) { FStyle->SetColor(V); }
void TKxcExtSpeedButton::SetActiveColor(TColor V) { FStyleActive->SetColor(V); }

// StyleActive and StylePushed keep their own fonts, and Paint uses the current style's font, so
// the hovered and pressed captions do not follow this setter. Null is ignored.
void TKxcExtSpeedButton::SetButtonFont(TFont* V) {
  if (!V) return;
  GetFont()->Assign(V);
  FStyle->SetFont(V);
}

// The base repaints only for differing colours or a press, but styles can also differ in bevel,
// font or gradient, so an enabled button with a parent is repainted regardless.
void TKxcExtSpeedButton::DoMouseEnter() {
  TKxcSpeedButton::DoMouseEnter();
  if (!GetEnabled() || ComponentState().Contains(csDesigning)) return;
  FHovering = true;
  if (GetParent()) Repaint();
}

void TKxcExtSpeedButton::DoMouseLeave() {
  TKxcSpeedButton::DoMouseLeave();
  if (!GetEnabled() || ComponentState().Contains(csDesigning)) return;
  FHovering = false;
  if (GetParent()) Repaint();
}

// The pushed test must come before the hover test, which would also match. A button pressed with
// the pointer outside falls through to the normal style.
TKxcSpeedButtonStyle* TKxcExtSpeedButton::CurrentStyle() const {
  if (FPressed && FHovering) return FStylePushed.get();
  if (FHovering) return FStyleActive.get();
  return FStyle.get();
}

void TKxcExtSpeedButton::Paint() {
  if (ComponentState().Contains(csDestroying)) return;
  // Skips the base button's Paint too, so neither styles nor frame are drawn.
  if (FDefaultStyle) return TSpeedButton::Paint();
  TKxcSpeedButtonStyle* S = CurrentStyle();
  TCanvas* C = Canvas();
  const HDC DC = C->GetHandle();
  TRect R = ClientRect();
  if (FFrame) InflateRect(R, -1, -1);
  R.Right -= 1;
  R.Bottom -= 1;
  TKxcBevelOptions* B = S->GetBevel();
  const bool GradOn = S->GetGradient()->GetActive();
  // From here R is the interior that the box drawing returned, so the gradient and the caption
  // keep inside the bevel.
  R = DrawBoxEx(DC, R, B->GetSides(), B->GetInner(), B->GetOuter(), B->GetBold(), S->GetColor(), GradOn);
  // Adds back the column and row taken off above, as the gradient gets a rectangle whose right and
  // bottom edges lie outside it.
  if (GradOn) S->GetGradient()->Draw(DC, TRect(R.Left, R.Top, R.Right + 1, R.Bottom + 1), psSolid, 1);
  TBitmap* G = GetGlyph();
  if (G && !G->GetEmpty()) R.Left += G->GetWidth();
  C->SetFont(S->GetFont());
  const String Text = GetText();
  const TSize Ext = C->TextExtent(Text);
  const Integer P = PressOffset();
  // With Left 20, RectW 60 and a text 40 wide, X is 20 + 10 = 30, or 31 while pressed. A text 70
  // wide gives 20 - 5 = 15, left of the interior.
  const Integer X = R.Left + (RectW(R) - Ext.cx) / 2 + P, Y = R.Top + (RectH(R) - Ext.cy) / 2 + P;
  C->Brush()->SetStyle(bsClear);
  // A disabled button is shown by the fstPushed text style in place of the style's own; the
  // colours passed stay the same.
  ExtTextOutExt(DC, X, Y, R, Text, GetEnabled() ? S->GetTextStyle() : fstPushed, false, false,
                S->GetFont()->GetColor(), S->GetDelineateColor(), S->HighlightColor(), S->ShadowColor(), nullptr,
                S->GetTextGradient(), S->GetFont());
  PaintFrameAndGlyph(Ext.cx);
}

}  // namespace kx
