// The shade, the shadow box and the bitmap image.
#include "KxcShade.h"

#include <algorithm>

#include "KxSysUtils.h"
#include "KxcUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace kx {

namespace {
// Either flag means that properties are still coming from a form file, so sizes and pictures are
// not final yet.
bool ShadeLoading(const TComponent* C) {
  return C->ComponentState().Contains(csLoading) || C->ComponentState().Contains(csReading);
}
bool ShadeDesigning(const TComponent* C) { return C->ComponentState().Contains(csDesigning); }

// The clear brush leaves the picture under the frame visible. Pen and brush styles go back to
// solid because later drawing uses the same canvas; the pen colour stays black.
void ShadeDesignFrame(TCanvas* C, const TRect& R) {
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetStyle(psDash);
  C->Brush()->SetStyle(bsClear);
  C->Rectangle(R.Left, R.Top, R.Right, R.Bottom);
  C->Pen()->SetStyle(psSolid);
  C->Brush()->SetStyle(bsSolid);
}

// Yields null for a missing image and for a picture whose graphic is not a bitmap, so callers need
// just one test.
TBitmap* ShadeBitmapOf(TImage* I) { return I ? dynamic_cast<TBitmap*>(I->GetPicture()->GetGraphic()) : nullptr; }
}  // namespace

// ---------------------------------------------------------------------------
// Shade
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcShade, TKxCustomPanel, &DefaultFactory<TKxcShade>, {
  using C = TKxcShade;
  Published<C>(Rec).RedeclareDefaults({{"Width", 105}, {"Height", 105}});
  Published<C>(Rec).Prop("Image", &C::GetImage, &C::SetImage);
})

TKxcShade::TKxcShade(TComponent* AOwner) : TKxCustomPanel(AOwner), FImage(std::make_unique<TBitmap>()) {
  SetBounds(Left(), Top(), 105, 105);
  // A shade newly placed in the designer takes its picture at the first paint. Otherwise the Image
  // it holds is used until RemakeBackground is called.
  FCompute = ShadeDesigning(this) && !ShadeLoading(this);
}

TKxcShade::~TKxcShade() = default;

void TKxcShade::SetImage(TBitmap* V) {
  if (V)
    FImage->Assign(V);
  else
    FImage->Assign(nullptr);
  Invalidate();
}

// Only sets the flag and asks for a repaint; the picture itself is taken in Paint, where the final
// size is known.
void TKxcShade::RemakeBackground() {
  FCompute = true;
  Invalidate();
}

// Resizing in the designer makes the picture out of date, so it is taken again. While loading it
// is not, because that would replace the Image stored in the form file, and at run time the
// picture is kept as it is.
void TKxcShade::WMSize(TMessage&) {
  if (ShadeDesigning(this) && !ShadeLoading(this)) RemakeBackground();
}

// Adds 0x39 to red and green, each capped at 0xFF, and leaves blue alone, which gives a light
// yellowish tint. The value holds red in the low byte: 0xC0C0C0 becomes 0xC0F9F9, and a red of
// 0xF0 stops at 0xFF. ColorToRGB comes first because a system colour holds an index, not channels.
TColor TKxcShade::ShadeColor(TColor C) {
  const Cardinal V = Cardinal(ColorToRGB(C));
  const Cardinal R = std::min<Cardinal>((V & 0xFF) + 0x39, 0xFF);
  const Cardinal G = std::min<Cardinal>(((V >> 8) & 0xFF) + 0x39, 0xFF);
  return TColor((V & 0xFF0000) | (G << 8) | R);
}

void TKxcShade::Paint() {
  TCanvas* C = Canvas();
  const Integer W = Width(), H = Height();
  // Copies what the parent shows behind the shade into FImage and tints it there. The result stays
  // in FImage, so later paints only draw it.
  if (FCompute && W > 0 && H > 0) {
    FImage->SetPixelFormat(pf24bit);
    FImage->SetSize(W, H);
    // The plain fill gives the bitmap defined pixels even without a parent to copy from.
    FImage->Canvas()->Brush()->SetColor(Parent() ? Parent()->GetColor() : clBtnFace);
    FImage->Canvas()->FillRect(TRect(0, 0, W, H));
    if (Parent()) GetParentImageRect(this, BoundsRect(), FImage->Canvas()->GetHandle());
    TCanvas* IC = FImage->Canvas();
    // This touches each pixel, 11025 of them at the default 105 by 105, which is why it runs only
    // when FCompute asks for it. It must not run twice over the same picture, as the tint would
    // add up.
    for (Integer Y = 0; Y < H; ++Y)
      for (Integer X = 0; X < W; ++X) IC->SetPixel(X, Y, ShadeColor(IC->GetPixel(X, Y)));
    FCompute = false;
  }
  if (!FImage->Empty() && FImage->Width() > 0) C->Draw(0, 0, FImage.get());
  if (ShadeDesigning(this)) ShadeDesignFrame(C, GetClientRect());
}

// ---------------------------------------------------------------------------
// Shadow
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcShadow, TKxExGraphicControl, &DefaultFactory<TKxcShadow>, {
  using C = TKxcShadow;
  PublishExGraphicControl<C>(Rec);
  Published<C>(Rec)
      .Prop("Control", &C::GetControl, &C::SetControl)
      .Prop("Style", &C::GetStyle, &C::SetStyle)
      .Prop("StyleActive", &C::GetStyleActive, &C::SetStyleActive)
      .Prop("Shadowed", &C::GetShadowed, &C::SetShadowed).Default(1)
      .Prop("ShadowDepth", &C::GetShadowDepth, &C::SetShadowDepth).Default(6)
      .Prop("ShadowImage", &C::GetShadowImage, &C::SetShadowImage).Stored(&C::IsShadowImageStored)
      .Prop("AutoTransparentColor", &C::GetAutoTransparentColor, &C::SetAutoTransparentColor)
      .Default(ftcRightTopPixel)
      .Prop("TransparentShadow", &C::GetTransparentShadow, &C::SetTransparentShadow).Default(1)
      .Prop("MaskedShadow", &C::GetMaskedShadow, &C::SetMaskedShadow).Default(0)
      // The default pattern the constructor makes brings white.
      .Prop("TransparentColor", &C::GetTransparentColor, &C::SetTransparentColor).Type(TypeInfoColor())
      .Default(0xFFFFFF)
      .Prop("MaskedFromColor", &C::GetMaskedFromColor, &C::SetMaskedFromColor).Type(TypeInfoColor())
      .Default(0x008080)
      .Prop("MaskedToColor", &C::GetMaskedToColor, &C::SetMaskedToColor).Type(TypeInfoColor())
      .Default(Int64(clBtnFace))
      .Prop("AfterPaint", &C::AfterPaint)
      .Prop("OnControlEnter", &C::OnControlEnter)
      .Prop("OnControlExit", &C::OnControlExit);
})

TKxcShadow::TKxcShadow(TComponent* AOwner)
    : TKxExGraphicControl(AOwner),
      FStyle(std::make_unique<TKxcTextBoxStyle>()),
      FStyleActive(std::make_unique<TKxcTextBoxStyle>()),
      FShadowImage(std::make_unique<TBitmap>()),
      FBuffer(std::make_unique<TBitmap>()),
      FColors(std::make_unique<TKxc3DLocalColors>(nullptr)) {
  // Both styles report to the same handler, so editing either one repaints the box.
  const TNotifyEvent Repaint = TNotifyEvent::Bind<&TKxcShadow::StyleChanged>(this);
  FStyle->OnChanged = Repaint;
  FStyleActive->OnChanged = Repaint;
  SetBounds(Left(), Top(), 120, 23);
  MakeDefaultPattern();
  // The default pattern brings white as its transparent colour: it stands
  // for the default in form files too.
  FTransparentColor = TColor(0xFFFFFF);
}

// The hosted control may outlive the shadow, and its events are bound to this object. They are
// cleared here, unless the control is itself being destroyed.
TKxcShadow::~TKxcShadow() {
  if (FControl && !FControl->ComponentState().Contains(csDestroying)) TakeHandlersOff(FControl);
}

// Fills an 8 by 8 checkerboard, black where X + Y is even. With white transparent, only every
// second pixel darkens the background. The top right pixel (7, 0) is white, in keeping with the
// published default ftcRightTopPixel.
void TKxcShadow::MakeDefaultPattern() {
  FShadowImage->SetPixelFormat(pf24bit);
  FShadowImage->SetSize(8, 8);
  TCanvas* C = FShadowImage->Canvas();
  for (Integer Y = 0; Y < 8; ++Y)
    for (Integer X = 0; X < 8; ++X) C->SetPixel(X, Y, (X + Y) % 2 == 0 ? clBlack : clWhite);
  FTransparentColor = TColor(0xFFFFFF);
  // The pattern can be made again at any time, so form files need not carry it.
  FStoreShadowImage = false;
}

// Decides whether a form file has to hold the image. The pixels are compared as well as the flag,
// because the bitmap can be edited in place without SetShadowImage. An empty one is not stored;
// Loaded or BuildBuffer replaces it with the default.
bool TKxcShadow::IsShadowImageStored() const {
  if (FStoreShadowImage) return true;
  TBitmap* B = FShadowImage.get();
  if (B->Empty()) return false;
  if (B->Width() != 8 || B->Height() != 8) return true;
  TCanvas* C = B->Canvas();
  for (Integer Y = 0; Y < 8; ++Y)
    for (Integer X = 0; X < 8; ++X)
      if (C->GetPixel(X, Y) != ((X + Y) % 2 == 0 ? TColor(0) : TColor(0xFFFFFF))) return true;
  return false;
}

void TKxcShadow::StyleChanged(TObject*) { Invalidate(); }

// Draws the box on the given context and returns the area inside its borders. Measuring and
// drawing are one step, so a caller that wants only the size has to pass a context that is not on
// the screen.
TRect TKxcShadow::BoxInterior(HDC DC) {
  TRect R = GetClientRect();
  // Leaves room for the shadow at the right and bottom. At 120 by 23 with a depth of 6 the box is
  // 114 by 17.
  if (FShadowed) {
    R.Right -= FShadowDepth;
    R.Bottom -= FShadowDepth;
  } else {
    R.Right -= 1;
    R.Bottom -= 1;
  }
  auto* W = dynamic_cast<TWinControl*>(FControl);
  // Only a windowed control can have the focus; for others, or with no control, the normal style
  // applies.
  TKxcTextBoxStyle* S = W && W->Focused() ? FStyleActive.get() : FStyle.get();
  FColors->SetHighlight(S->GetHighlightColor());
  FColors->SetShadow(S->GetShadowColor());
  // DrawBoxEx takes its colours from a global that other controls share, so the earlier value is
  // put back on both ways out, including when drawing throws.
  TKxc3DLocalColors* Was = crvGlobalData.Active3DColors;
  crvGlobalData.Active3DColors = FColors.get();
  try {
    R = DrawBoxEx(DC, R, S->GetSides(), S->GetInner(), S->GetOuter(), S->GetBold(), FStyle->GetBackgroundColor(),
                  false);
  } catch (...) {
    crvGlobalData.Active3DColors = Was;
    throw;
  }
  crvGlobalData.Active3DColors = Was;
  return R;
}

// Moves the hosted control into the box. The control is a sibling of the shadow, not a child, so
// the interior is shifted by the shadow's own position to get parent coordinates.
void TKxcShadow::PlaceControl(const TRect& Interior) {
  if (!FControl) return;
  TRect P = Interior;
  OffsetRect(P, Left(), Top());
  // Bounds are set only if they differ. Paint calls this too, and an unconditional change there
  // could set off one repaint after another.
  if (FControl->Left() != P.Left || FControl->Top() != P.Top)
    FControl->SetBounds(P.Left, P.Top, FControl->Width(), FControl->Height());
  // The interior's right and bottom edges count as part of it, hence the added 1: an interior from
  // 3, 3 to 111, 14 gives a control 109 wide and 12 high.
  if (FControl->Width() != P.Width() + 1 || FControl->Height() != P.Height() + 1)
    FControl->SetBounds(P.Left, P.Top, P.Width() + 1, P.Height() + 1);
}

void TKxcShadow::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TKxExGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // While loading, the bounds of shadow and control are not final; the first Paint places the
  // control instead.
  if (!FControl || ShadeLoading(this)) return;
  // Measured on a scratch bitmap: nothing is drawn on the screen here.
  TBitmap Scratch;
  // A size of at least 1 by 1 gives a usable canvas even when the shadow has no area.
  Scratch.SetSize(std::max(1, Width()), std::max(1, Height()));
  PlaceControl(BoxInterior(Scratch.Canvas()->GetHandle()));
}

// Only marks the buffer as stale. Several property changes in a row therefore cost one build, at
// the next paint.
void TKxcShadow::Rebuild() {
  FRebuild = true;
  Invalidate();
}

// Clears both events whatever they hold. Controls without a window have no focus events and are
// left alone.
void TKxcShadow::TakeHandlersOff(TControl* C) {
  if (auto* W = dynamic_cast<TWinControl*>(C)) {
    W->OnEnter = TNotifyEvent();
    W->OnExit = TNotifyEvent();
  }
}

void TKxcShadow::SetControl(TControl* V) {
  // Both checks come before any change, so a refused control leaves the present one hosted and
  // connected.
  if (V == this) throw EInvalidOperation("A shadow cannot host itself");
  // Nor a control it lies on: that would be moved into its own child.
  if (auto* W = dynamic_cast<TWinControl*>(V); W && W->ContainsControl(this))
    throw EInvalidOperation("A shadow cannot host a control it lies on");
  if (V == FControl) return;
  // The old control is released completely before the new one is stored, or it would go on calling
  // this shadow.
  if (FControl) {
    TakeHandlersOff(FControl);
    FControl->RemoveFreeNotification(this);
  }
  FControl = V;
  if (V) {
    // Asks to be told when the control is freed, so that Notification can drop the pointer.
    V->FreeNotification(this);
    if (auto* W = dynamic_cast<TWinControl*>(V)) {
      // From here on the shadow uses the control's OnEnter and OnExit itself, replacing what was
      // in them. Code that wants these moments can use OnControlEnter and OnControlExit of the
      // shadow.
      W->OnEnter = TNotifyEvent::Bind<&TKxcShadow::ControlEnter>(this);
      W->OnExit = TNotifyEvent::Bind<&TKxcShadow::ControlExit>(this);
    }
    if (Parent() && V->Parent() != Parent()) V->SetParent(Parent());
    // The bounds do not change; the call is made for its side effect of fitting the control into
    // the box.
    SetBounds(Left(), Top(), Width(), Height());
  }
  Invalidate();
}

void TKxcShadow::ControlEnter(TObject*) {
  if (OnControlEnter) {
    // The handler may free the shadow.
    TComponentWatch Watch(this);
    OnControlEnter(this);
    if (Watch.Gone()) return;
  }
  // Tested after the event, as the handler may have detached or freed the control. The style
  // colours are applied last and so override what the handler set.
  if (!FControl) return;
  FControl->GetFont()->SetColor(FStyleActive->GetTextColor());
  FControl->SetColor(FStyleActive->GetBackgroundColor());
  Invalidate();
}

// The counterpart of ControlEnter: it puts the colours of the normal style back, again after the
// event and with the same checks.
void TKxcShadow::ControlExit(TObject*) {
  if (OnControlExit) {
    TComponentWatch Watch(this);
    OnControlExit(this);
    if (Watch.Gone()) return;
  }
  if (!FControl) return;
  FControl->GetFont()->SetColor(FStyle->GetTextColor());
  FControl->SetColor(FStyle->GetBackgroundColor());
  Invalidate();
}

// The control must share the shadow's parent, since PlaceControl works in that parent's
// coordinates. It stays where it is when the shadow loses its parent or is being destroyed.
void TKxcShadow::SetParent(TWinControl* AParent) {
  TKxExGraphicControl::SetParent(AParent);
  if (FControl && AParent && !ComponentState().Contains(csDestroying) && FControl->Parent() != AParent)
    FControl->SetParent(AParent);
}

void TKxcShadow::CMFontChanged(TMessage& M) {
  TKxExGraphicControl::Dispatch(M);
  if (FControl) FControl->GetFont()->Assign(GetFont());
}

void TKxcShadow::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExGraphicControl::Notification(AComponent, Operation);
  // The control is already going away, so its events are not touched; only the pointer is dropped.
  if (Operation == opRemove && AComponent == FControl) FControl = nullptr;
}

void TKxcShadow::SetShadowed(bool V) {
  FShadowed = V;
  if (V && FShadowImage->Empty()) MakeDefaultPattern();
  Rebuild();
}

void TKxcShadow::SetShadowDepth(Word V) {
  FShadowDepth = V;
  Rebuild();
}

// A given image is copied and marked for storing. Null or an empty bitmap brings back the
// checkerboard and its white transparent colour.
void TKxcShadow::SetShadowImage(TBitmap* V) {
  if (V && !V->Empty()) {
    FShadowImage->Assign(V);
    FStoreShadowImage = true;
  } else {
    MakeDefaultPattern();
  }
  Rebuild();
}

void TKxcShadow::SetAutoTransparentColor(TcrvAutoTransparentColor V) {
  if (V == FAutoTransparentColor) return;
  FAutoTransparentColor = V;
  // The namespace must be written out, because the member function of the same name hides the free
  // one inside the class.
  FTransparentColor = kx::GetTransparentColor(FShadowImage.get(), V);
  Rebuild();
}

void TKxcShadow::SetTransparentShadow(bool V) {
  if (V == FTransparentShadow) return;
  FTransparentShadow = V;
  Rebuild();
}

void TKxcShadow::SetMaskedShadow(bool V) {
  if (V == FMaskedShadow) return;
  FMaskedShadow = V;
  Rebuild();
}

void TKxcShadow::SetTransparentColor(TColor V) {
  if (V == FTransparentColor) return;
  FTransparentColor = V;
  // The colour has no effect while the shadow is opaque. It is kept, and SetTransparentShadow
  // rebuilds when it turns transparency on.
  if (FTransparentShadow) Rebuild();
}

void TKxcShadow::SetMaskedFromColor(TColor V) {
  if (V == FMaskedFromColor) return;
  FMaskedFromColor = V;
  // As with the transparent colour, an inactive mask only stores the value; SetMaskedShadow
  // triggers the build later.
  if (FMaskedShadow) Rebuild();
}

void TKxcShadow::SetMaskedToColor(TColor V) {
  if (V == FMaskedToColor) return;
  FMaskedToColor = V;
  if (FMaskedShadow) Rebuild();
}

void TKxcShadow::Loaded() {
  TKxExGraphicControl::Loaded();
  if (FShadowed) {
    FBuffer = std::make_unique<TBitmap>();
    if (FShadowImage->Empty()) MakeDefaultPattern();
  }
  // The properties arrived one by one from the form file, so the buffer is built from the complete
  // set at the first paint.
  FRebuild = true;
}

// Composes the shadow area, with R in client coordinates, in FBuffer: face colour, the parent's
// picture, the tiled pattern, then the colour exchange. The order matters, as each step works on
// the pixels left by the one before.
void TKxcShadow::BuildBuffer(const TRect& R) {
  // The user's pattern is kept; only a missing one becomes the default.
  if (FShadowImage->Empty()) MakeDefaultPattern();
  // A depth greater than the control gives a negative size, which becomes 0 here. The method then
  // returns with FRebuild still set, so a later paint tries again.
  const Integer W = std::max(0, R.Width()), H = std::max(0, R.Height());
  FBuffer->SetPixelFormat(pf24bit);
  FBuffer->SetSize(W, H);
  if (W == 0 || H == 0) return;
  FBuffer->Canvas()->Brush()->SetColor(clBtnFace);
  FBuffer->Canvas()->FillRect(TRect(0, 0, W, H));
  if (FTransparentShadow && Parent()) {
    TRect P = R;
    // The parent's picture is requested in parent coordinates, so the client rectangle is moved by
    // the shadow's position.
    OffsetRect(P, Left(), Top());
    GetParentImageRect(this, P, FBuffer->Canvas()->GetHandle());
  }
  TRect B(0, 0, W, H);
  CreateBitmapExt(FBuffer->Canvas()->GetHandle(), FShadowImage.get(), B, 0, 0, fwoTile, fdsDefault,
                  FTransparentShadow, FTransparentColor, 0);
  // This gets the finished buffer, so it applies to pixels copied from the parent as well as to
  // the pattern.
  if (FMaskedShadow) ChangeBitmapColor(FBuffer.get(), FMaskedFromColor, FMaskedToColor);
  FRebuild = false;
}

void TKxcShadow::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  // The shadow is as large as the box but moved right and down by the depth. At 120 by 23 and
  // depth 6 it covers 6, 6 to 120, 23, and the box drawn afterwards hides all but its right and
  // bottom parts.
  if (FShadowed) {
    R.Left += FShadowDepth;
    R.Top += FShadowDepth;
    // The size comparison catches resizing, which does not set FRebuild. In the designer the
    // buffer is built at each paint, so it follows changes to the form behind it.
    if (ShadeDesigning(this) || FRebuild || FBuffer->Width() != R.Width() || FBuffer->Height() != R.Height())
      BuildBuffer(R);
    if (FBuffer->Width() > 0) C->Draw(R.Left, R.Top, FBuffer.get());
  }
  // The box over the client less the depth (or less one pixel unshadowed);
  // the control goes into its interior.
  PlaceControl(BoxInterior(C->GetHandle()));
  if (AfterPaint) AfterPaint(this);
}

// ---------------------------------------------------------------------------
// Bitmap image
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcBitmapImage, TKxExGraphicControl, &DefaultFactory<TKxcBitmapImage>, {
  using C = TKxcBitmapImage;
  PublishExGraphicControl<C>(Rec);
  Published<C>(Rec)
      .Prop("Bitmap", &C::GetBitmap, &C::SetBitmap)
      .Prop("Image", &C::GetImage, &C::SetImage)
      .Prop("ImageAlign", &C::GetImageAlign, &C::SetImageAlign)
      .Prop("BitmapOption", &C::GetBitmapOption, &C::SetBitmapOption).Default(fwoNone)
      .Prop("DrawState", &C::GetDrawState, &C::SetDrawState).Default(fdsDefault)
      .Prop("Transparent", &C::GetTransparent, &C::SetTransparent).Default(0)
      .Prop("AutoTransparentColor", &C::GetAutoTransparentColor, &C::SetAutoTransparentColor)
      .Default(ftcLeftBottomPixel)
      .Prop("TransparentColor", &C::GetTransparentColor, &C::SetTransparentColor).Type(TypeInfoColor())
      .Default(0x008080)
      .Prop("Masked", &C::GetMasked, &C::SetMasked).Default(0)
      .Prop("MaskedColor", &C::GetMaskedColor, &C::SetMaskedColor).Type(TypeInfoColor()).Default(0x008080)
      .Prop("MaskedToColor", &C::GetMaskedToColor, &C::SetMaskedToColor).Type(TypeInfoColor())
      .Default(Int64(clBtnFace))
      .Prop("DisabledMaskColor", &C::GetDisabledMaskColor, &C::SetDisabledMaskColor).Type(TypeInfoColor())
      .Default(0)
      .Prop("FastDraw", &C::GetFastDraw, &C::SetFastDraw).Default(0)
      .Prop("OnChangeParams", &C::OnChangeParams);
})

TKxcBitmapImage::TKxcBitmapImage(TComponent* AOwner)
    : TKxExGraphicControl(AOwner), FResult(std::make_unique<TBitmap>()), FImageAlign(std::make_unique<TKxc2DAlign>()) {
  FImageAlign->OnChanged = TNotifyEvent::Bind<&TKxcBitmapImage::AlignChanged>(this);
  SetBounds(Left(), Top(), 105, 105);
}

TKxcBitmapImage::~TKxcBitmapImage() = default;

// Made on first read, so an empty bitmap here is normal; Effective skips it.
TBitmap* TKxcBitmapImage::GetBitmap() const {
  if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
  return FBitmap.get();
}

// The bitmap of the linked image comes first, then the control's own, then null. It belongs to its
// source and may be replaced there, so it is looked up again for each use and not kept.
TBitmap* TKxcBitmapImage::Effective() const {
  if (TBitmap* I = ShadeBitmapOf(FImage); I && !I->Empty()) return I;
  if (FBitmap && !FBitmap->Empty() && FBitmap->Width() > 0) return FBitmap.get();
  return nullptr;
}

// Takes the transparent colour from the current picture, unless ftcUser says that the colour was
// chosen by hand. It has to run after each change of source, before Changed reports it.
void TKxcBitmapImage::Rederive() {
  if (TBitmap* B = Effective(); B && FAutoTransparentColor != ftcUser)
    FTransparentColor = kx::GetTransparentColor(B, FAutoTransparentColor);
}

// The common end of the setters. The flag is set before the event, so a handler that causes a
// repaint already gets the new state.
void TKxcBitmapImage::Changed() {
  FRebuild = true;
  if (OnChangeParams) OnChangeParams(this);
  Invalidate();
}

void TKxcBitmapImage::SetBitmap(TBitmap* V) {
  // The copy is finished before the old bitmap is released, so V may be the present bitmap, and a
  // failed Assign leaves the old one in place.
  auto N = std::make_unique<TBitmap>();
  if (V) N->Assign(V);
  FBitmap = std::move(N);
  Rederive();
  Changed();
}

void TKxcBitmapImage::SetImage(TImage* V) {
  // The old image is unregistered before the pointer changes; afterwards it could no longer be
  // reached.
  if (FImage) FImage->RemoveFreeNotification(this);
  FImage = V;
  if (V) V->FreeNotification(this);
  Rederive();
  Changed();
}

void TKxcBitmapImage::SetAutoSize(bool V) {
  // Without a picture there is no size to adopt, so the request is ignored and the property keeps
  // its value.
  if (V == FAutoSize || !Effective()) return;
  FAutoSize = V;
  TKxExGraphicControl::SetAutoSize(V);
  TBitmap* B = Effective();
  // Only an unscaled, untiled picture dictates the control's size; in the other modes the picture
  // follows the control.
  if (V && FBitmapOption == fwoNone && B->Width() > 0 && B->Height() > 0)
    SetBounds(Left(), Top(), B->Width(), B->Height());
  Changed();
}

void TKxcBitmapImage::SetTransparentColor(TColor V) {
  // A colour set by hand counts only in ftcUser mode. In the other modes it is derived from the
  // picture, and Rederive would overwrite it.
  if (FAutoTransparentColor != ftcUser || V == FTransparentColor) return;
  FTransparentColor = V;
  Changed();
}

// An equal value is not skipped: assigning it again reads the colour afresh, which helps after the
// bitmap was edited in place.
void TKxcBitmapImage::SetAutoTransparentColor(TcrvAutoTransparentColor V) {
  FAutoTransparentColor = V;
  Rederive();
  Changed();
}

// Each use defines one setter that compares, stores and calls Changed. The name is pasted into
// both the method and the field, so the two have to match. These settings do not alter the source
// picture, hence no call to Rederive.
#define KXC_IMAGE_SETTER(Name_, Type_)            \
  void TKxcBitmapImage::Set##Name_(Type_ V) {     \
    if (F##Name_ == V) return;                    \
    F##Name_ = V;                                 \
    Changed();                                    \
  }
KXC_IMAGE_SETTER(BitmapOption, TcrvWallpaperOption)
KXC_IMAGE_SETTER(DrawState, TcrvDrawState)
KXC_IMAGE_SETTER(Transparent, bool)
KXC_IMAGE_SETTER(Masked, bool)
KXC_IMAGE_SETTER(MaskedColor, TColor)
KXC_IMAGE_SETTER(MaskedToColor, TColor)
KXC_IMAGE_SETTER(DisabledMaskColor, TColor)
KXC_IMAGE_SETTER(FastDraw, bool)
#undef KXC_IMAGE_SETTER

void TKxcBitmapImage::RemakeBackground() {
  // With FastDraw a change behind a transparent image goes unnoticed, since the old result is
  // reused. This forces a new one, and Repaint draws it at once instead of waiting for the next
  // paint message.
  FRebuild = true;
  Repaint();
}

void TKxcBitmapImage::Loaded() {
  TKxExGraphicControl::Loaded();
  // While the form is read, the colour mode may arrive before the picture, so the colour is
  // derived again now that both are there.
  Rederive();
  FRebuild = true;
}

void TKxcBitmapImage::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImage) {
    // Effective falls back to the control's own bitmap from here on, and the flag makes the next
    // paint use it.
    FImage = nullptr;
    FRebuild = true;
  }
}

// Gives the area the picture occupies in client coordinates, or an empty rectangle without a
// picture. Stretching and tiling fill the control, so alignment plays no part in them.
TRect TKxcBitmapImage::PlacedRect() const {
  TBitmap* B = Effective();
  if (!B) return TRect();
  Integer A = B->Width(), H = B->Height();
  if (FBitmapOption == fwoStretch || FBitmapOption == fwoTile) return TRect(0, 0, Width(), Height());
  if (FBitmapOption == fwoPropStretch && A > 0 && H > 0) {
    // The smaller factor makes both sides fit. A 200 by 50 bitmap in a 100 by 100 control gives
    // min(2, 0.5) = 0.5, so 100 by 25; centred vertically it starts at row 37.
    const double K = std::min(double(Height()) / H, double(Width()) / A);
    A = Integer(A * K);
    H = Integer(H * K);
  }
  Integer X = 0, Y = 0;
  // The lower bound of 0 pins a picture larger than the control to the left or top edge instead of
  // starting it outside.
  if (FImageAlign->GetHorizontal() == fhaCenter) X = std::max(0, (Width() - A) / 2);
  if (FImageAlign->GetHorizontal() == fhaRight) X = std::max(0, Width() - A);
  if (FImageAlign->GetVertical() == fvaCenter) Y = std::max(0, (Height() - H) / 2);
  if (FImageAlign->GetVertical() == fvaBottom) Y = std::max(0, Height() - H);
  return TRect(X, Y, X + A, Y + H);
}

void TKxcBitmapImage::Paint() {
  TCanvas* C = Canvas();
  TBitmap* B = Effective();
  if (B) {
    const TRect P = PlacedRect();
    const TPoint Size(P.Width(), P.Height());
    // Resizing need not go through Changed, so a new size is detected here and forces a rebuild
    // even with FastDraw.
    if (Size.X != FLastSize.X || Size.Y != FLastSize.Y) FRebuild = true;
    // Without FastDraw the result is composed at each paint and follows what lies behind it; with
    // FastDraw only when something was marked as changed.
    if ((FRebuild || !FFastDraw) && Size.X > 0 && Size.Y > 0) {
      FLastSize = Size;
      FResult->SetPixelFormat(pf24bit);
      FResult->SetSize(Size.X, Size.Y);
      FResult->Canvas()->Brush()->SetColor(clBtnFace);
      FResult->Canvas()->FillRect(TRect(0, 0, Size.X, Size.Y));
      // The background has to be in the result before the bitmap goes over it, because transparent
      // pixels let it show through.
      if (FTransparent && Parent())
        GetParentImageRect(this, Bounds(Left() + P.Left, Top() + P.Top, Size.X, Size.Y),
                           FResult->Canvas()->GetHandle());
      TRect R(0, 0, Size.X, Size.Y);
      // A proportional stretch is a plain stretch into the placed size.
      const TcrvWallpaperOption Mode = FBitmapOption == fwoPropStretch ? fwoStretch : FBitmapOption;
      CreateBitmapExt(FResult->Canvas()->GetHandle(), B, R, 0, 0, Mode, FDrawState, FTransparent,
                      FTransparentColor, FDisabledMaskColor);
      if (FMasked) ChangeBitmapColor(FResult.get(), FMaskedColor, FMaskedToColor);
      FRebuild = false;
      // Counts real builds only; a paint that reuses FResult leaves it unchanged.
      ++FRebuildCount;
    }
    if (FResult->Width() > 0) C->Draw(P.Left, P.Top, FResult.get());
  }
  // A Tag of 9999 suppresses the dashed frame in the designer.
  if (ShadeDesigning(this) && GetTag() != 9999) ShadeDesignFrame(C, GetClientRect());
}

}  // namespace kx
