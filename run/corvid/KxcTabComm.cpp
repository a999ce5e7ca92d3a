// The tab style and the tab wallpaper.
#include "KxcTabComm.h"

#include "vcl/StdCtrls.h"

namespace kx {

// ---------------------------------------------------------------------------
// TKxcTabStyle
// ---------------------------------------------------------------------------
TKxcTabStyle::TKxcTabStyle(TControl* Control)
    : FControl(Control), FFont(std::make_unique<TFont>()), FGradient(std::make_unique<TKxcGradient>()) {
  // The font is copied once. Without a control the style keeps a default font.
  if (Control) FFont->Assign(Control->GetFont());
}

TKxcTabStyle::~TKxcTabStyle() = default;

// Copies the look into this style's own objects and leaves the control and the handlers as they
// are. A source of another class goes to the inherited Assign.
void TKxcTabStyle::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxcTabStyle*>(Source);
  if (!S) return TPersistent::Assign(Source);
  if (S == this) return;
  bool Any = false;
  // The results are gathered with |= and not with ||, which would stop storing fields after the
  // first one that differs. Ten changed fields still lead to a single Changed call below.
  Any |= KxcStore(FBorders, S->FBorders);
  Any |= KxcStore(FBevelInner, S->FBevelInner);
  Any |= KxcStore(FBevelOuter, S->FBevelOuter);
  Any |= KxcStore(FBold, S->FBold);
  Any |= KxcStore(FBackgrColor, S->FBackgrColor);
  Any |= KxcStore(FTextStyle, S->FTextStyle);
  Any |= KxcStore(FCaptionHAlign, S->FCaptionHAlign);
  Any |= KxcStore(FCaptionVAlign, S->FCaptionVAlign);
  Any |= KxcStore(FGlyphHAlign, S->FGlyphHAlign);
  Any |= KxcStore(FGlyphVAlign, S->FGlyphVAlign);
  // The gradient and the font stay out of Any because they report by their own routes: the
  // gradient through the handler SetChanged gave it, the font through OnFontChanged.
  FGradient->Assign(S->FGradient.get());
  SetFont(S->GetFont());
  if (Any) Changed();
}

// Null is ignored. FFont is filled before OnFontChanged fires, since the tab controls rebuild
// their rotated fonts from it in that handler.
void TKxcTabStyle::SetFont(TFont* Value) {
  if (!Value) return;
  FFont->Assign(Value);
  // The whole font is taken over, not just the size. With a control font of size 8, a Value of
  // size 12 replaces it, and a Value of size 7 leaves it alone.
  if (FControl && FControl->GetFont()->GetSize() < Value->GetSize()) FControl->GetFont()->Assign(Value);
  if (OnFontChanged) OnFontChanged(this);
}

// Copies into the gradient the style owns, so pointers from GetGradient stay valid and Value
// remains the caller's.
void TKxcTabStyle::SetGradient(TKxcGradient* Value) {
  if (Value) FGradient->Assign(Value);
}

// Replaces the handlers of both the style and its gradient, so an edit made directly on the
// gradient is reported like a change of the style.
void TKxcTabStyle::SetChanged(const TNotifyEvent& Handler, TControl* Control) {
  (void)Control;
  OnChanged = Handler;
  FGradient->OnChanged = Handler;
}

// ---------------------------------------------------------------------------
// TKxcTabsWallpaper
// ---------------------------------------------------------------------------
namespace {
// Gives null when there is no image, no graphic or a graphic that is not a bitmap. The bitmap
// belongs to the image.
TBitmap* PictureBitmapOf(TImage* Image) {
  if (!Image) return nullptr;
  return dynamic_cast<TBitmap*>(Image->GetPicture()->GetGraphic());
}
}  // namespace

// FBitmap exists from here on, so the other methods use it without a check.
TKxcTabsWallpaper::TKxcTabsWallpaper() : FBitmap(std::make_unique<TBitmap>()) {}
TKxcTabsWallpaper::~TKxcTabsWallpaper() = default;

// Takes over the options and the bitmap. The image reference is not copied.
void TKxcTabsWallpaper::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxcTabsWallpaper*>(Source);
  if (!S) return TPersistent::Assign(Source);
  if (S == this) return;
  bool Any = false;
  Any |= KxcStore(FFillCaptions, S->FFillCaptions);
  Any |= KxcStore(FFillCaptionBakgr, S->FFillCaptionBakgr);
  Any |= KxcStore(FFillClient, S->FFillClient);
  Any |= KxcStore(FTile, S->FTile);
  Any |= KxcStore(FIncludeBevels, S->FIncludeBevels);
  SetBitmap(S->GetBitmap());
  if (Any) Changed();
}

// Null empties the bitmap but keeps the object, so GetBitmap never returns null.
void TKxcTabsWallpaper::SetBitmap(TBitmap* Value) {
  if (Value)
    FBitmap->Assign(Value);
  else
    FBitmap->SetSize(0, 0);
  // A bitmap given here wins over an attached image. Null falls back to the image if its picture
  // holds a bitmap, and otherwise to no wallpaper.
  if (Value)
    FSource = wsBitmap;
  else if (PictureBitmapOf(FImage))
    FSource = wsImage;
  else
    FSource = wsNone;
}

// FSource alone decides which bitmap is used. The result can be null even for wsImage, when the
// picture no longer holds a bitmap, so callers must check it.
TBitmap* TKxcTabsWallpaper::Effective() const {
  switch (FSource) {
    case wsBitmap: return FBitmap.get();
    case wsImage: return PictureBitmapOf(FImage);
    default: return nullptr;
  }
}

void TKxcTabsWallpaper::SetImage(TImage* Value) {
  // The old image is released before the pointer is overwritten, so it must still be alive here.
  // Without an owner component no free notification is requested, which is why SetOwnerComponent
  // has to come first.
  if (FImage && FOwnerComponent) FImage->RemoveFreeNotification(FOwnerComponent);
  FImage = Value;
  if (FImage && FOwnerComponent) FImage->FreeNotification(FOwnerComponent);
  // The source is chosen at this moment. An image without a bitmap selects FBitmap.
  FSource = PictureBitmapOf(Value) ? wsImage : wsBitmap;
  Changed();
}

// ---------------------------------------------------------------------------
// Type information
// ---------------------------------------------------------------------------
#define KXC_TAB_COLOR_PROP(Name_, Default_) \
  .Prop(#Name_, &C::Get##Name_, &C::Set##Name_).Type(TypeInfoColor()).Default(Integer(Default_))

// The defaults given here have to match the initial values in the class declaration: streaming
// leaves out a property equal to its default, and reading then relies on the constructed value.
VCL_CLASS_EX(TKxcTabStyle, TPersistent, &DefaultFactory<TKxcTabStyle>, {
  using C = TKxcTabStyle;
  Published<C>(Rec)
      .Prop("Borders", &C::GetBorders, &C::SetBorders).Type(TcrvSidesTypeInfo()).Default(crvAllSides)
      .Prop("BevelInner", &C::GetBevelInner, &C::SetBevelInner).Default(bvNone)
      .Prop("BevelOuter", &C::GetBevelOuter, &C::SetBevelOuter).Default(bvNone)
      .Prop("Bold", &C::GetBold, &C::SetBold).Default(0)
      .Prop("BackgrColor", &C::GetBackgrColor, &C::SetBackgrColor).Type(TypeInfoColor()).Default(Integer(clBtnFace))
      .Prop("Font", &C::GetFont, &C::SetFont)
      .Prop("TextStyle", &C::GetTextStyle, &C::SetTextStyle).Default(fstNone)
      .Prop("CaptionHAlign", &C::GetCaptionHAlign, &C::SetCaptionHAlign).Default(fhaLeft)
      .Prop("CaptionVAlign", &C::GetCaptionVAlign, &C::SetCaptionVAlign).Default(fvaCenter)
      .Prop("GlyphHAlign", &C::GetGlyphHAlign, &C::SetGlyphHAlign).Default(fhaLeft)
      .Prop("GlyphVAlign", &C::GetGlyphVAlign, &C::SetGlyphVAlign).Default(fvaCenter)
      .Prop("Gradient", &C::GetGradient, &C::SetGradient);
})

VCL_CLASS_EX(TKxcTabsWallpaper, TPersistent, &DefaultFactory<TKxcTabsWallpaper>, {
  using C = TKxcTabsWallpaper;
  Published<C>(Rec)
      .Prop("Bitmap", &C::GetBitmap, &C::SetBitmap)
      .Prop("Image", &C::GetImage, &C::SetImage)
      .Prop("FillCaptions", &C::GetFillCaptions, &C::SetFillCaptions).Default(1)
      .Prop("FillCaptionBakgr", &C::GetFillCaptionBakgr, &C::SetFillCaptionBakgr).Default(0)
      .Prop("FillClient", &C::GetFillClient, &C::SetFillClient).Default(0)
      .Prop("Tile", &C::GetTile, &C::SetTile).Default(1)
      .Prop("IncludeBevels", &C::GetIncludeBevels, &C::SetIncludeBevels).Default(1);
})

}  // namespace kx
