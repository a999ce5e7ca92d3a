// The styled labels: focus coupling, styled caption painting, glyph label.
#include "KxcLabel.h"

#include "KxcGlyphResources.h"
#include "KxcUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/StdCtrls.h"

namespace kx {

// MakeRotatedFont compares these weights by order, so they must keep running from thin to heavy.
VCL_ENUM(TFontWeight, fwDONTCARE, fwTHIN, fwEXTRALIGHT, fwLIGHT, fwNORMAL, fwMEDIUM, fwSEMIBOLD,
         fwBOLD, fwEXTRABOLD, fwHEAVY)

const Integer RadianEscapments[4] = {0, -1800, -900, 900};

// A property equal to its default is not streamed, so a default here must match what a new object
// starts with: AutoSize 1 goes with SetAutoSize(true) in the constructor.
VCL_CLASS_EX(TKxcCustomLabel, TKxExGraphicControl, nullptr, {
  using C = TKxcCustomLabel;
  PublishExGraphicControl<C>(Rec);
  Published<C>(Rec)
      .RedeclareDefaults({{"AutoSize", 1}})
      .Prop("FocusControl", &C::GetFocusControl, &C::SetFocusControl)
      .Prop("FocusControlMethod", &C::GetFocusControlMethod, &C::SetFocusControlMethod).Default(fcmOnMouseDown)
      .Prop("Transparent", &C::GetTransparent, &C::SetTransparent).Default(1)
      .Prop("OnMouseEnter", &C::OnMouseEnter)
      .Prop("OnMouseLeave", &C::OnMouseLeave);
})
VCL_CLASS_EX(TKxcLabel, TKxcCustomLabel, &DefaultFactory<TKxcLabel>, {
  using C = TKxcLabel;
  Published<C>(Rec)
      .Prop("TextStyles", &C::GetTextStyles, &C::SetTextStyles)
      .Prop("Colors", &C::GetColors, &C::SetColors)
      .Prop("Gradient", &C::GetGradient, &C::SetGradient)
      .Prop("Illumination", &C::GetIllumination, &C::SetIllumination)
      .Prop("Direction", &C::GetDirection, &C::SetDirection).Default(fldLeftRight)
      .Prop("FontWeight", &C::GetFontWeight, &C::SetFontWeight).Default(fwDONTCARE)
      .Prop("Options", &C::GetOptions, &C::SetOptions).Default(TcrvLabelOptions{floActiveWhileControlFocused})
      .Prop("Texture", &C::GetTexture, &C::SetTexture).Stored(&C::IsTextureStored)
      .Prop("Background", &C::GetBackground, &C::SetBackground).Stored(&C::IsBackgroundStored)
      .Prop("TextureImage", &C::GetTextureImage, &C::SetTextureImage)
      .Prop("BackgroundImage", &C::GetBackgroundImage, &C::SetBackgroundImage)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(taLeftJustify);
})
VCL_CLASS_EX(TKxcGlyphLabel, TKxcLabel, &DefaultFactory<TKxcGlyphLabel>, {
  using C = TKxcGlyphLabel;
  Published<C>(Rec)
      .Prop("GlyphKind", &C::GetGlyphKind, &C::SetGlyphKind).Default(fgkDefault)
      .Prop("GlyphOn", &C::GetGlyphOn, &C::SetGlyphOn).Stored(&C::IsCustomGlyphs)
      .Prop("GlyphOff", &C::GetGlyphOff, &C::SetGlyphOff).Stored(&C::IsCustomGlyphs)
      .Prop("GlyphDisabled", &C::GetGlyphDisabled, &C::SetGlyphDisabled).Stored(&C::IsCustomGlyphs);
})

// ---------------------------------------------------------------------------
// Bitmap helpers the family's controls share
// ---------------------------------------------------------------------------
TBitmap* KxcMadeBitmap(std::unique_ptr<TBitmap>& B) {
  // The bitmap is made on first use, so getters built on this do not return null. The unique_ptr
  // keeps ownership; callers must not free the result.
  if (!B) B = std::make_unique<TBitmap>();
  return B.get();
}

// Null empties the bitmap instead of destroying it, so a pointer handed out earlier by a getter
// stays valid. Assigning a bitmap to itself does nothing.
void KxcCopyBitmap(std::unique_ptr<TBitmap>& B, TBitmap* V) {
  KxcMadeBitmap(B);
  if (V == B.get()) return;
  if (V)
    B->Assign(V);
  else
    B->SetSize(0, 0);
}

void KxcLoadCheckGlyphs(std::unique_ptr<TBitmap>& On, std::unique_ptr<TBitmap>& Off,
                        std::unique_ptr<TBitmap>& Disabled) {
  // The glyph resources must be registered before LoadFromResourceName can find them by name.
  KxcRegisterGlyphResources();
  const std::pair<std::unique_ptr<TBitmap>*, const char*> Glyphs[] = {
      {&On, "KxcON"}, {&Off, "KxcOFF"}, {&Disabled, "KxcDISABLED"}};
  for (auto& [B, Name] : Glyphs) {
    TBitmap* G = KxcMadeBitmap(*B);
    G->SetSize(0, 0);
    G->LoadFromResourceName(0, Name);
    // With tmAuto the transparent colour comes from the bitmap itself, so no key colour is named
    // here.
    G->SetTransparentMode(tmAuto);
    G->SetTransparent(true);
  }
}

// ---------------------------------------------------------------------------
// Focus hook
// ---------------------------------------------------------------------------
void TKxcFocusHook::Install(TWinControl* Control) {
  if (!Control) return;
  // Nothing to do when this hook is still on top of the same control. If something else was put
  // over it, Remove leaves the old link passing messages on and a new link goes on top.
  if (FControl == Control && FLink && Control->WindowProc == FMine) return;
  Remove();
  FLink = std::make_shared<TLink>();
  FLink->Owner = this;
  FLink->Previous = Control->WindowProc;
  // The procedure holds the link and not the hook, because it may stay in the control's chain
  // after the hook is gone. The hook is reached through Link->Owner, which Remove sets to null.
  std::shared_ptr<TLink> Link = FLink;
  FMine = TWndMethod([Link](TMessage& M) {
    // Keep the link while its owner may free itself in a handler.
    std::shared_ptr<TLink> Keep = Link;
    if (Keep->Alive && Keep->Owner) {
      TKxcFocusHook* H = Keep->Owner;
      if (M.Msg == WM_SETFOCUS && H->OnFocus) H->OnFocus(true);
      else if (M.Msg == WM_KILLFOCUS && H->OnFocus) H->OnFocus(false);
      else if (M.Msg == WM_DESTROY && H->OnDestroy) H->OnDestroy();
    }
    // Handlers run before the control's own processing. Previous is read from the kept link, so
    // the message still gets through when a handler has removed or freed the hook.
    if (Keep->Previous) Keep->Previous(M);
  });
  FControl = Control;
  Control->WindowProc = FMine;
}

// For a control that is being destroyed: FControl is cleared first, so Remove drops the link
// without touching the control's WindowProc.
void TKxcFocusHook::Forget() {
  FControl = nullptr;
  Remove();
}

void TKxcFocusHook::Remove() {
  if (!FLink) return;
  // Put the previous procedure back when this hook is still the top of the
  // chain; otherwise the link stays, passing every message on.
  if (FControl && FControl->WindowProc == FMine) FControl->WindowProc = FLink->Previous;
  // A link buried under a later hook lives on through the copy its procedure holds; from here on
  // it just calls Previous.
  FLink->Alive = false;
  FLink->Owner = nullptr;
  FLink.reset();
  FMine = nullptr;
  FControl = nullptr;
}

// ---------------------------------------------------------------------------
// Focus coupling
// ---------------------------------------------------------------------------
void TKxcFocusCoupling::Set(TComponent* Owner, TWinControl* V, bool Hooked) {
  if (Control == V) return;
  // The old control is released completely, hook first and then notification, before the new one
  // is stored. A null V therefore detaches, which is what the label's destructor uses.
  Hook.Remove();
  if (Control) Control->RemoveFreeNotification(Owner);
  Control = V;
  // The flag described the former control. It starts false even if the new control has the focus
  // already, since the hook reports changes and not the present state.
  Focused = false;
  if (V) {
    // Makes V tell Owner when it is destroyed; the owner's Notification must pass that on to
    // Removed, or Control would dangle.
    V->FreeNotification(Owner);
    if (Hooked) Hook.Install(V);
  }
}

void TKxcFocusCoupling::Removed(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == Control) {
    // Forget and not Remove, as the control is already on its way out and its window procedure
    // must be left alone.
    Hook.Forget();
    Control = nullptr;
    Focused = false;
  }
}

void TKxcFocusCoupling::Focus() const {
  // SetFocus raises an exception on a control that is hidden or disabled, hence the CanFocus test.
  if (Control && Control->CanFocus() && !Control->Focused()) Control->SetFocus();
}

// ---------------------------------------------------------------------------
// TKxcCustomLabel
// ---------------------------------------------------------------------------
TKxcCustomLabel::TKxcCustomLabel(TComponent* AOwner) : TKxExGraphicControl(AOwner) {
  ControlStyle += TControlStyle{csOpaque, csReplicatable};
  SetAutoSize(true);
  FCoupling.Hook.OnFocus = [this](bool Focused) { HookFocus(Focused); };
  // WM_DESTROY means the control's window goes, not necessarily the control, which may get a new
  // window later. The flag makes the next Paint install the hook again.
  FCoupling.Hook.OnDestroy = [this] { FRehookNeeded = true; };
}

// Takes the hook and the free notification off while the label still exists, as the control may
// outlive it.
TKxcCustomLabel::~TKxcCustomLabel() { SetFocusControl(nullptr); }

void TKxcCustomLabel::SetFocusControl(TWinControl* V) { FCoupling.Set(this, V, FHookEnabled); }

// Switching the hook off keeps the coupled control, so a click still moves the focus to it; the
// label just stops following its focus changes.
void TKxcCustomLabel::SetHookEnabled(bool V) {
  if (FHookEnabled == V) return;
  FHookEnabled = V;
  if (!V)
    FCoupling.Hook.Remove();
  else if (FCoupling.Control)
    FCoupling.Hook.Install(FCoupling.Control);
}

void TKxcCustomLabel::SetTransparent(bool V) {
  FTransparent = V;
  Invalidate();
}

void TKxcCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExGraphicControl::Notification(AComponent, Operation);
  FCoupling.Removed(AComponent, Operation);
}

void TKxcCustomLabel::HookFocus(bool Focused) { KxcCoupledFocus(this, Focused); }

void TKxcCustomLabel::Paint() {
  // A derived Paint must call this one first, as TKxcLabel does, or the hook is not renewed.
  // Install does nothing if the hook is still in place, and the flag waits while hooking is
  // switched off.
  if (FRehookNeeded && FHookEnabled && FCoupling.Control) {
    FCoupling.Hook.Install(FCoupling.Control);
    FRehookNeeded = false;
  }
}

void TKxcCustomLabel::TextChanged() {
  TKxExGraphicControl::TextChanged();
  Invalidate();
}

void TKxcCustomLabel::FocusCoupled() { FCoupling.Focus(); }

// Each handler may free the label: it is looked at again only while it is there.
void TKxcCustomLabel::MouseEnter(TControl* AControl) {
  if (ComponentState().Contains(csDesigning)) return;
  vcl::TComponentWatch Watch(this);
  KxcFireMouseEnter(this, AControl);
  if (!Watch.Gone() && FFocusControlMethod == fcmOnMouseEnter) FocusCoupled();
}

void TKxcCustomLabel::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  vcl::TComponentWatch Watch(this);
  TKxExGraphicControl::MouseDown(Button, Shift, X, Y);
  // The focus moves after the inherited handling, so a handler that disables the label there also
  // stops the move.
  if (!Watch.Gone() && Button == mbLeft && GetEnabled() && FFocusControlMethod == fcmOnMouseDown) FocusCoupled();
}

void TKxcCustomLabel::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  vcl::TComponentWatch Watch(this);
  TKxExGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!Watch.Gone() && Button == mbLeft && GetEnabled() && FFocusControlMethod == fcmOnMouseUp) FocusCoupled();
}

// ---------------------------------------------------------------------------
// TKxcLabel
// ---------------------------------------------------------------------------
TKxcLabel::TKxcLabel(TComponent* AOwner)
    : TKxcCustomLabel(AOwner),
      FTextStyles(std::make_unique<TKxcLabelTextStyles>()),
      FColors(std::make_unique<TKxcLabelColors>()),
      FGradient(std::make_unique<TKxcGradient>()),
      FIllumination(std::make_unique<TKxcIllumination>()),
      FBuffer(std::make_unique<TBitmap>()) {
  // The gradient has a handler of its own because it affects just the face of the letters; the
  // other three can change shadows and background and need a full paint.
  FGradient->OnChanged = TNotifyEvent::Bind<&TKxcLabel::GradientChanged>(this);
  const TNotifyEvent OnColors = TNotifyEvent::Bind<&TKxcLabel::ColorsChanged>(this);
  FIllumination->OnChanged = OnColors;
  FTextStyles->OnChanged = OnColors;
  FColors->OnChanged = OnColors;
  SetBounds(Left(), Top(), 100, 16);
  if (ComponentState().Contains(csDesigning)) GetFont()->SetName("Arial");
  // Paint uses FRotatedFont without a test, so the font has to exist before the constructor ends.
  MakeRotatedFont();
}

TKxcLabel::~TKxcLabel() = default;

void TKxcLabel::RepaintLabel() {
  if (GetParent()) Repaint();
}

void TKxcLabel::GradientChanged(TObject*) {
  // Tells the next Paint to leave the background and redraw the letter faces. Paint overrules it
  // where that is not enough and clears it when done.
  FFaceOnly = true;
  RepaintLabel();
}

void TKxcLabel::ColorsChanged(TObject*) {
  // The highlight and shadow colours depend on the colour behind the label: the parent's, or
  // clBtnFace while there is no parent.
  CalcShadowAndHighlightColors(GetParent() ? GetParent()->GetColor() : clBtnFace, FColors.get());
  Invalidate();
}

// Paint measures and draws with this copy and not with GetFont(), so a change of font, direction
// or weight must come through here to be seen.
void TKxcLabel::MakeRotatedFont() {
  // The table is indexed by direction, so its order must match TcrvLabelDir. Its entries are
  // tenths of a degree counted anticlockwise: -900 is a quarter turn clockwise, with the text
  // reading downwards.
  FRotatedFont.reset(CreateRotatedFont(GetFont(), RadianEscapments[FDirection]));
  // The weight steps of the platform: bold from semi-bold up, plain up to
  // normal, the font's own style otherwise.
  if (FFontWeight != fwDONTCARE) {
    TFontStyles S = FRotatedFont->GetStyle();
    if (FFontWeight >= fwSEMIBOLD)
      S += TFontStyles{fsBold};
    else if (FFontWeight <= fwNORMAL)
      S -= TFontStyles{fsBold};
    FRotatedFont->SetStyle(S);
  }
}

void TKxcLabel::SetDirection(TcrvLabelDir V) {
  FDirection = V;
  MakeRotatedFont();
  Invalidate();
}

void TKxcLabel::SetFontWeight(TFontWeight V) {
  if (FFontWeight == V) return;
  FFontWeight = V;
  MakeRotatedFont();
  Invalidate();
}

void TKxcLabel::SetOptions(TcrvLabelOptions V) {
  // Transparent letters are combined with the background in the buffer, so they bring buffered
  // drawing with them. Adding it before the comparison lets a repeated {floTransparentFont} count
  // as unchanged.
  if (V.Contains(floTransparentFont)) V += TcrvLabelOptions{floBufferedDraw};
  if (FOptions == V) return;
  FOptions = V;
  SetHookEnabled(V.Contains(floActiveWhileControlFocused));
  CalcShadowAndHighlightColors(GetParent() ? GetParent()->GetColor() : clBtnFace, FColors.get());
  Invalidate();
}

namespace {
// The image's picture when it is a bitmap with pixels; the picture itself is
// not touched (asking it for a bitmap would replace an icon by an empty one).
TBitmap* KxcImageBitmap(TImage* I) {
  if (!I) return nullptr;
  auto* B = dynamic_cast<TBitmap*>(I->GetPicture()->GetGraphic());
  return B && !B->GetEmpty() ? B : nullptr;
}
TBitmap* KxcOwnBitmap(const std::unique_ptr<TBitmap>& B) { return B && !B->GetEmpty() ? B.get() : nullptr; }
}  // namespace

// Choosing an image while the properties are read makes that image preferred. Called from Loaded,
// this gives the label's own bitmaps precedence again, whatever the reading order was.
void TKxcLabel::ChooseBitmaps() {
  FTextureImageFirst = false;
  FBackgroundImageFirst = false;
}

TBitmap* TKxcLabel::TextureInUse() const {
  TBitmap* Own = KxcOwnBitmap(FTexture);
  TBitmap* Image = KxcImageBitmap(FTextureImage);
  // The flag is a preference and not a demand: if the preferred source is missing or empty, the
  // other is used, and null comes back when neither has pixels.
  return FTextureImageFirst ? (Image ? Image : Own) : (Own ? Own : Image);
}

TBitmap* TKxcLabel::BackgroundInUse() const {
  TBitmap* Own = KxcOwnBitmap(FBackground);
  TBitmap* Image = KxcImageBitmap(FBackgroundImage);
  return FBackgroundImageFirst ? (Image ? Image : Own) : (Own ? Own : Image);
}

// Asking creates an empty bitmap if there is none. KxcOwnBitmap treats an empty one as absent, so
// reading the property does not change the painting.
TBitmap* TKxcLabel::GetTexture() const { return KxcMadeBitmap(FTexture); }
TBitmap* TKxcLabel::GetBackground() const { return KxcMadeBitmap(FBackground); }

void TKxcLabel::SetTexture(TBitmap* V) {
  KxcCopyBitmap(FTexture, V);
  FTextureImageFirst = false;
  Invalidate();
}

void TKxcLabel::SetBackground(TBitmap* V) {
  KxcCopyBitmap(FBackground, V);
  FBackgroundImageFirst = false;
  Invalidate();
}

void TKxcLabel::SetTextureImage(TImage* V) {
  if (FTextureImage == V) return;
  if (FTextureImage) FTextureImage->RemoveFreeNotification(this);
  FTextureImage = V;
  // The label does not own the image; this notification lets Notification clear the pointer when
  // the image is destroyed.
  if (V) V->FreeNotification(this);
  // The image's picture is preferred once it is chosen.
  FTextureImageFirst = true;
  Invalidate();
}

void TKxcLabel::SetBackgroundImage(TImage* V) {
  if (FBackgroundImage == V) return;
  if (FBackgroundImage) FBackgroundImage->RemoveFreeNotification(this);
  FBackgroundImage = V;
  if (V) V->FreeNotification(this);
  FBackgroundImageFirst = true;
  Invalidate();
}

void TKxcLabel::SetAlignment(TAlignment V) {
  FAlignment = V;
  Invalidate();
}

void TKxcLabel::Loaded() {
  TKxcCustomLabel::Loaded();
  ChooseBitmaps();
}

void TKxcLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TKxcCustomLabel::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // One image may serve as both texture and background, so both pointers are tested.
  if (AComponent == FTextureImage) FTextureImage = nullptr;
  if (AComponent == FBackgroundImage) FBackgroundImage = nullptr;
}

void TKxcLabel::FontChanged() {
  TKxcCustomLabel::FontChanged();
  MakeRotatedFont();
  Invalidate();
}

// Chooses the smallest repaint that shows the difference between the passive and active look. A
// new style or visible background needs the whole label, a new text colour alone just the faces,
// and equal looks nothing. Background colours do not count on a transparent label, which does not
// fill with them.
void TKxcLabel::UpdateActiveLook() {
  const bool Buffered = FOptions.Contains(floBufferedDraw);
  if (FTextStyles->GetPassive() != FTextStyles->GetActive() ||
      (FColors->GetBackground() != FColors->GetBackgroundActive() && !FTransparent)) {
    if (Buffered)
      RepaintLabel();
    else
      Invalidate();
  } else if (FOptions.Contains(floDelineatedText) && FColors->GetDelineate() != FColors->GetDelineateActive()) {
    RepaintLabel();
  } else if (FColors->GetText() != FColors->GetTextActive()) {
    FFaceOnly = true;
    RepaintLabel();
  }
}

// While the coupled control has the focus the label keeps its active look, so the mouse is
// ignored. The early return also skips the inherited part, so neither the event nor the focus move
// happens then.
void TKxcLabel::MouseEnter(TControl* AControl) {
  if (ComponentState().Contains(csDesigning) || !GetEnabled() || FOptions.Contains(floIgnoreMouse) ||
      FCoupling.Focused)
    return;
  FActive = true;
  UpdateActiveLook();
  // Comes last because the event handler may free the label; no member is touched after it.
  TKxcCustomLabel::MouseEnter(AControl);
}

void TKxcLabel::MouseLeave(TControl* AControl) {
  if (ComponentState().Contains(csDesigning) || !GetEnabled() || FOptions.Contains(floIgnoreMouse) ||
      FCoupling.Focused)
    return;
  FActive = false;
  UpdateActiveLook();
  TKxcCustomLabel::MouseLeave(AControl);
}

void TKxcLabel::Paint() {
  TKxcCustomLabel::Paint();
  const String Text = GetText();
  if (Text.empty()) return;
  const bool Designing = ComponentState().Contains(csDesigning);
  // At design time floBufferedDraw alone does not buffer, but floTransparentFont still does, since
  // its drawing depends on the buffer.
  const bool Buffered = FOptions.Contains(floTransparentFont) || (FOptions.Contains(floBufferedDraw) && !Designing);
  TBitmap* const Texture = TextureInUse();
  TBitmap* const BackPicture = BackgroundInUse();
  // Drawing just the faces relies on what an earlier paint left on the canvas, so the first paint
  // must be full; buffered drawing and a background picture call for a full one too.
  if (Buffered || BackPicture || !FFirstPaintDone) FFaceOnly = false;
  FFirstPaintDone = true;
  TCanvas* Target = Buffered ? FBuffer->Canvas() : Canvas();
  Target->SetFont(FRotatedFont.get());
  // The extent ignores the font's rotation: cx runs along the text in all four directions. The box
  // is therefore worked out as if the text were horizontal and swapped later.
  const TSize Ext = Target->TextExtent(Text);
  const Integer cx = Ext.cx, cy = Ext.cy;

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

  // Adds one percent and two pixels along the text: an extent of 200 by 16 gives w0 = 204 and h0 =
  // 18. A shadow depth of 3 with delineated text then makes w = 209 and h = 23.
  const Integer w0 = cx + Integer(cx * 0.01) + 2, h0 = cy + 2;
  Integer w = w0, h = h0;
  if (Style == fstShadow || Style == fstVolumetric) {
    // However deep the shadow, the box and the origins below stay within
    // Integer (a bitmap that large is refused by the canvas anyway).
    const Integer Depth = std::min(FIllumination->GetShadowDepth(), Integer(0x1FFFFFFF));
    w += Depth;
    h += Depth;
  }
  if (FOptions.Contains(floDelineatedText)) {
    w += 2;
    h += 2;
  }
  const bool Vertical = FDirection == fldUpDown || FDirection == fldDownUp;
  // An aligned label gets its size from its parent, so just an unaligned one fits itself to the
  // text. For vertical text the sides swap: 209 by 23 becomes 23 wide and 209 high.
  if (GetAlign() == alNone && GetAutoSize()) {
    const Integer NW = Vertical ? h : w, NH = Vertical ? w : h;
    // Resizing from within Paint is done for a real difference only, or each paint would cause
    // another.
    if (NW != Width() || NH != Height()) SetBounds(Left(), Top(), NW, NH);
  }
  // Read after the possible resize. The extra e is what shadow and outline added, 209 - 204 = 5 in
  // the example above.
  const Integer W = Width(), H = Height(), e = w - w0;
  Integer X = 0, Y = 0;
  const Integer A = FAlignment == taLeftJustify ? 0 : FAlignment == taRightJustify ? 1 : 2;
  switch (FDirection) {
    case fldLeftRight:
      // With W = 300 and w = 209 the text starts at 0 when left-justified, 91 when right-justified
      // and 45 when centred.
      X = A == 0 ? 0 : A == 1 ? W - w : (W - w) / 2;
      Y = 0;
      break;
    case fldRightLeft:
      // The origin is where the text begins, and this text runs leftwards upside down.
      // Left-justified it starts near the right edge, at 300 - 5 - 2 = 293; right-justified it
      // starts at w0 = 204 and ends near 0. Y is h0 because the letters extend upwards from there.
      X = A == 0 ? W - e - 2 : A == 1 ? w0 : (W + w) / 2;
      Y = h0;
      break;
    case fldUpDown:
      // Text reading downwards has its letters to the left of the origin, so X starts one text
      // height in.
      X = h0;
      Y = A == 0 ? 1 : A == 1 ? H - w : (H - w) / 2;
      break;
    case fldDownUp:
      X = 0;
      // Text reading upwards begins at the bottom, so left-justified means near H, and the
      // position counts back from there.
      Y = A == 0 ? H - e - 2 : A == 1 ? w0 - 4 : (H + w0 - e) / 2;
      break;
  }
  // The buffer is kept between paints and resized just when the label's size has changed.
  if (Buffered && FBuffer->GetWidth() != W) FBuffer->SetWidth(W);
  if (Buffered && FBuffer->GetHeight() != H) FBuffer->SetHeight(H);
  // A clear brush keeps the text output from filling a box behind the letters.
  Target->Brush()->SetStyle(bsClear);
  const TRect Client(0, 0, W, H);
  const TColor BackColor = FActive ? FColors->GetBackgroundActive() : FColors->GetBackground();

  if (!FFaceOnly) {
    if (!FTransparent) {
      Target->Brush()->SetStyle(bsSolid);
      Target->Brush()->SetColor(BackColor);
      Target->FillRect(Client);
      Target->Brush()->SetStyle(bsClear);
    }
    if (BackPicture) {
      // Tiles the picture from the top left corner; a step of at least 1 guarantees that the loops
      // end.
      for (Integer TY = 0; TY < H; TY += std::max(1, BackPicture->GetHeight()))
        for (Integer TX = 0; TX < W; TX += std::max(1, BackPicture->GetWidth())) Target->Draw(TX, TY, BackPicture);
    } else if (Buffered && (FTransparent || FOptions.Contains(floTransparentFont)) && GetParent()) {
      // The buffer does not contain what lies behind the label, so it is filled with the parent's
      // colour and then handed to GetParentImageRect with the label's bounds. Unbuffered, the
      // label simply draws over what is already on its canvas.
      Target->Brush()->SetStyle(bsSolid);
      Target->Brush()->SetColor(GetParent()->GetColor());
      Target->FillRect(Client);
      Target->Brush()->SetStyle(bsClear);
      GetParentImageRect(this, BoundsRect(), Target->GetHandle());
    }
  }

  TKxcCustomGradient* Grad = FGradient.get();
  // A gradient would cover the text colour, so it is dropped when that colour has something to
  // show: an active colour of its own, or the disabled state.
  if ((FActive && FColors->GetTextActive() != FColors->GetText()) || !GetEnabled()) Grad = nullptr;

  const bool UseMask = Texture || FOptions.Contains(floTransparentFont);
  if (UseMask) {
    KxcMadeBitmap(FMask)->SetSize(W, H);
    TCanvas* M = FMask->Canvas();
    M->Brush()->SetStyle(bsSolid);
    // The mask is white text on black. And-ing a picture into it keeps the picture inside the
    // letters and leaves black around them, which the final or-ing treats as nothing.
    M->Brush()->SetColor(clBlack);
    M->FillRect(Client);
    M->SetFont(FRotatedFont.get());
    M->Font()->SetColor(clWhite);
    M->Brush()->SetStyle(bsClear);
    // The letters shift with the style: plain text moves by 0, or by 1 when delineated (4 / 2 -
    // 1); raised text by 1, or by 2 when delineated.
    Integer S = FOptions.Contains(floDelineatedText) ? 4 : 2;
    if (Style == fstNone || Style == fstShadow) S = S / 2 - 1;
    const bool Half = Style == fstRaised || Style == fstRecessed || Style == fstPushed || Style == fstVolumetric;
    M->TextOut(Half ? X + S / 2 : X + S, Half ? Y + S / 2 : Y + S, Text);
    if (!FTransparent) {
      M->SetCopyMode(cmSrcAnd);
      M->CopyRect(Client, Target, Client);
      M->SetCopyMode(cmSrcCopy);
      ChangeBitmapColor(FMask.get(), clBlack, BackColor);
      Canvas()->CopyRect(Client, M, Client);
      // This branch leaves before the common reset further down, so it clears the flag itself.
      FFaceOnly = false;
      return;
    }
    if (FOptions.Contains(floTransparentFont)) {
      // The text is not drawn yet, so the target holds just the background here, and the and-ing
      // cuts the letters out of it. Moving this below the text output would pick up the drawn text
      // instead.
      M->SetCopyMode(cmSrcAnd);
      M->CopyRect(Client, Target, Client);
      M->SetCopyMode(cmSrcCopy);
    } else {
      // Texture cannot be null here: the mask is in use, and floTransparentFont, the other reason
      // for it, has been ruled out.
      const Integer TW = std::max(1, Texture->GetWidth()), TH = std::max(1, Texture->GetHeight());
      M->SetCopyMode(cmSrcAnd);
      for (Integer TY = 0; TY < H; TY += TH)
        for (Integer TX = 0; TX < W; TX += TW)
          M->CopyRect(TRect(TX, TY, TX + TW, TY + TH), Texture->Canvas(), TRect(0, 0, TW, TH));
      M->SetCopyMode(cmSrcCopy);
    }
  }
  // The texture is or-ed over the text later, and black is the colour that lets it come through
  // unchanged.
  if (Texture) TextColor = clBlack;
  ExtTextOutExt(Target->GetHandle(), X, Y, Client, Text, Style, FOptions.Contains(floDelineatedText), FFaceOnly,
                TextColor, Delineate, FColors->GetHighlight(), FColors->GetShadow(), FIllumination.get(), Grad,
                FRotatedFont.get());
  FFaceOnly = false;
  if (UseMask && Style != fstPushed && FMask) {
    // Or-ing leaves the target alone where the mask is black and adds the texture or background
    // inside the letters. Pushed text goes without this step.
    Target->SetCopyMode(cmSrcPaint);
    Target->CopyRect(Client, FMask->Canvas(), Client);
    Target->SetCopyMode(cmSrcCopy);
  }
  // The finished picture reaches the screen in one step, which avoids flicker.
  if (Buffered) Canvas()->Draw(0, 0, FBuffer.get());
}

// ---------------------------------------------------------------------------
// TKxcGlyphLabel
// ---------------------------------------------------------------------------
TKxcGlyphLabel::TKxcGlyphLabel(TComponent* AOwner) : TKxcLabel(AOwner) {
  // Assigned and not added to, so this set replaces the one the base constructors built.
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csReplicatable};
  SetGlyphKind(fgkDefault);
}

TKxcGlyphLabel::~TKxcGlyphLabel() = default;

void TKxcGlyphLabel::SetGlyphKind(TcrvGlyphKind V) {
  // The reading state is passed on because choosing the custom kind empties the glyphs during
  // loading but keeps them at run time.
  FGlyphs.SetKind(V, ComponentState().Contains(csReading));
  Invalidate();
}

void TKxcGlyphLabel::SetGlyphOn(TBitmap* V) {
  FGlyphs.SetOn(V);
  Invalidate();
}

void TKxcGlyphLabel::SetGlyphOff(TBitmap* V) {
  FGlyphs.SetOff(V);
  Invalidate();
}

void TKxcGlyphLabel::SetGlyphDisabled(TBitmap* V) {
  FGlyphs.SetDisabled(V);
  Invalidate();
}

// ---------------------------------------------------------------------------
// TKxcCheckGlyphs
// ---------------------------------------------------------------------------
TBitmap* TKxcCheckGlyphs::GetOn() const { return KxcMadeBitmap(On); }
TBitmap* TKxcCheckGlyphs::GetOff() const { return KxcMadeBitmap(Off); }
TBitmap* TKxcCheckGlyphs::GetDisabled() const { return KxcMadeBitmap(Disabled); }

void TKxcCheckGlyphs::SetOn(TBitmap* V) {
  KxcCopyBitmap(On, V);
  // A glyph set by hand makes the set a custom one, so the kind no longer claims the default
  // pictures.
  Kind = fgkCustom;
}

void TKxcCheckGlyphs::SetOff(TBitmap* V) {
  KxcCopyBitmap(Off, V);
  Kind = fgkCustom;
}

void TKxcCheckGlyphs::SetDisabled(TBitmap* V) { KxcCopyBitmap(Disabled, V); }

void TKxcCheckGlyphs::SetKind(TcrvGlyphKind V, bool Reading) {
  Kind = V;
  // The constructor has already loaded the default glyphs. While reading they are emptied, so that
  // a glyph missing from the stream does not show the default picture. GlyphKind is published
  // ahead of the bitmaps, which are then read into the emptied ones.
  if (V == fgkCustom && Reading) {
    KxcCopyBitmap(On, nullptr);
    KxcCopyBitmap(Off, nullptr);
    KxcCopyBitmap(Disabled, nullptr);
  } else if (V == fgkDefault) {
    // Going back to the default kind loads all three pictures again and discards any set by hand.
    KxcLoadCheckGlyphs(On, Off, Disabled);
  }
}

}  // namespace kx
