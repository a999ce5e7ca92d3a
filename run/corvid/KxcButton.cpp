// The glyph button.
#include "KxcButton.h"

#include "ImgList.h"
#include "KxThemes.h"
#include "KxcGlyphResources.h"
#include "KxcUtils.h"
#include "vcl/ExtCtrls.h"

namespace kx {

// Paints a button in the shape of its picture and lets the picture, not the rectangle around it,
// react to the mouse. The pictures come from an image list or are generated from one glyph;
// GetBitmaps builds them once the button is loaded, and setters that affect them call Rebuild. The
// mouse methods keep FInShape and FPressed, from which Paint chooses the look that ApplicateGlyph
// composes in an off-screen buffer. Blinking comes from a timer that several buttons may share:
// the button holding the timer's event passes the tick to the others of its owner, and FBlinkTick
// carries it into the next painting.
const String RsEErrorDuringAccessGlyphsListOrGlyphP = "Error during access to the glyphs list or the glyph";

VCL_ENUM(TDrawMode, dmUseImageList, dmAutoCtrl3D, dmAutoFlat, dmAutoShadow)
VCL_ENUM(TcrvBtnState, fbsOriginal, fbsInactive, fbsActive, fbsPushed, fbsDisabled)
VCL_ENUM(TcrvButtonOption, boBlinkWhenActive, boBlinkWhenInactive, boBlinkWhenPushed, boChangeColorWhenActive,
         boChangeColorWhenPushed, boDelicateInactive, boDrawPushedAsFlat, boRaisedInactive, boRefreshOnActivate,
         boRefreshOnPush, boShadowSurround, boShiftMouseOnPush)
VCL_SET(TcrvButtonOptions, TcrvButtonOption)

VCL_CLASS_EX(TKxcBtnGlyphs, TPersistent, &DefaultFactory<TKxcBtnGlyphs>, {
  using C = TKxcBtnGlyphs;
  Published<C>(Rec)
      .Prop("GlyphInactive", &C::GetGlyphInactive, &C::SetGlyphInactive)
      .Prop("GlyphMask", &C::GetGlyphMask, &C::SetGlyphMask)
      .Prop("GlyphPushed", &C::GetGlyphPushed, &C::SetGlyphPushed)
      .Prop("GlyphActive", &C::GetGlyphActive, &C::SetGlyphActive)
      .Prop("GlyphDisabled", &C::GetGlyphDisabled, &C::SetGlyphDisabled);
})
VCL_CLASS_EX(TKxcGlyphsIndexes, TPersistent, &DefaultFactory<TKxcGlyphsIndexes>, {
  using C = TKxcGlyphsIndexes;
  Published<C>(Rec)
      .Prop("Inactive", &C::GetInactive, &C::SetInactive).Default(0)
      .Prop("Pushed", &C::GetPushed, &C::SetPushed).Default(1)
      .Prop("Active", &C::GetActive, &C::SetActive).Default(2)
      .Prop("Disabled", &C::GetDisabled, &C::SetDisabled).Default(-1)
      .Prop("Mask", &C::GetMask, &C::SetMask).Default(3);
})
VCL_CLASS_EX(TKxcButton, TKxExGraphicControl, &DefaultFactory<TKxcButton>, {
  using C = TKxcButton;
  PublishExGraphicControl<C>(Rec);
  Published<C>(Rec)
      .RedeclareDefaults({{"ShowHint", 1}, {"ParentShowHint", 0}})
      .Prop("Glyphs", &C::GetGlyphs, &C::SetGlyphs).Stored(false)
      .Prop("DrawMode", &C::GetDrawMode, &C::SetDrawMode).Default(dmUseImageList)
      .Prop("GlyphsList", &C::GetGlyphsList, &C::SetGlyphsList).Stored(&C::IsGlyphsListStored)
      .Prop("Glyph", &C::GetGlyph, &C::SetGlyph)
      .Prop("NumGlyphs", &C::GetNumGlyphs, &C::SetNumGlyphs).Default(3)
      .Prop("TransparentColor", &C::GetTransparentColor, &C::SetTransparentColor).Type(TypeInfoColor()).Default(32896)
      .Prop("AutoTransparentColor", &C::GetAutoTransparentColor, &C::SetAutoTransparentColor).Default(ftcUser)
      .Prop("ShiftMaskWhenPushed", &C::GetShiftMaskWhenPushed, &C::SetShiftMaskWhenPushed)
      .Prop("GlyphsIndexes", &C::GetGlyphsIndexes, &C::SetGlyphsIndexes)
      .Prop("ShadowDepth", &C::GetShadowDepth, &C::SetShadowDepth).Default(5)
      .Prop("ColorHighlight", &C::GetColorHighlight, &C::SetColorHighlight).Type(TypeInfoColor()).Default(Int64(clBtnHighlight))
      .Prop("ColorShadow", &C::GetColorShadow, &C::SetColorShadow).Type(TypeInfoColor()).Default(Int64(clBtnShadow))
      .Prop("ColorDarkShadow", &C::GetColorDarkShadow, &C::SetColorDarkShadow).Type(TypeInfoColor()).Default(0)
      .Prop("DisabledMaskColor", &C::GetDisabledMaskColor, &C::SetDisabledMaskColor).Type(TypeInfoColor()).Default(0)
      .Prop("Options", &C::GetOptions, &C::SetOptions).NoDefault()
      .Prop("ChangeColorOnActivate", &C::GetChangeColorOnActivate, &C::SetChangeColorOnActivate)
      .Prop("ChangeColorOnPush", &C::GetChangeColorOnPush, &C::SetChangeColorOnPush)
      .Prop("BlinkTimer", &C::GetBlinkTimer, &C::SetBlinkTimer)
      .Prop("TestMode", &C::GetTestMode, &C::SetTestMode).Default(0)
      .Prop("HintColor", &C::GetHintColor, &C::SetHintColor).Type(TypeInfoColor()).Default(Int64(clDefault))
      .Prop("OnMouseEnter", &C::OnMouseEnter)
      .Prop("OnMouseLeave", &C::OnMouseLeave)
      .Prop("OnParentColorChange", &C::OnParentColorChange);
})

// ---------------------------------------------------------------------------
// Pictures and indexes
// ---------------------------------------------------------------------------
TKxcBtnGlyphs::TKxcBtnGlyphs()
    : FGlyphInactive(std::make_unique<TBitmap>()),
      FGlyphMask(std::make_unique<TBitmap>()),
      FGlyphPushed(std::make_unique<TBitmap>()),
      FGlyphActive(std::make_unique<TBitmap>()),
      FGlyphDisabled(std::make_unique<TBitmap>()) {}

TKxcBtnGlyphs::~TKxcBtnGlyphs() = default;

// Empties the pictures but keeps the bitmap objects, so pointers to them stay valid. Drawing and
// hit test treat size zero as "no picture".
void TKxcBtnGlyphs::Clear() {
  for (TBitmap* B : {FGlyphInactive.get(), FGlyphMask.get(), FGlyphPushed.get(), FGlyphActive.get(),
                     FGlyphDisabled.get()})
    B->SetSize(0, 0);
}

namespace {

bool KxcBtnEmpty(TBitmap* B) { return !B || B->GetEmpty(); }

void KxcBtnFill(TBitmap* B, Integer W, Integer H, TColor C) {
  // With 24 bits a colour is stored exactly, which the later comparisons with the transparent
  // colour depend on.
  B->SetPixelFormat(pf24bit);
  B->SetSize(W, H);
  B->Canvas()->Brush()->SetStyle(bsSolid);
  B->Canvas()->Brush()->SetColor(C);
  B->Canvas()->FillRect(TRect(0, 0, W, H));
}

// Every pixel of Trans stays; every other becomes Flat.
std::unique_ptr<TBitmap> KxcBtnSilhouette(TBitmap* Src, TColor Trans, TColor Flat) {
  auto S = std::make_unique<TBitmap>();
  S->Assign(Src);
  // A format with fewer colours could round the pixels, and the test against the transparent
  // colour would fail.
  S->SetPixelFormat(pf24bit);
  TCanvas* C = S->Canvas();
  // GetPixel returns plain RGB values, so system colours such as clBtnShadow are resolved before
  // they are compared or written.
  const TColor T = ColorToRGB(Trans), F = ColorToRGB(Flat);
  for (Integer Y = 0; Y < S->GetHeight(); ++Y)
    for (Integer X = 0; X < S->GetWidth(); ++X)
      if (C->GetPixel(X, Y) != T) C->SetPixel(X, Y, F);
  return S;
}

}  // namespace

TKxcButton::TKxcButton(TComponent* AOwner)
    : TKxExGraphicControl(AOwner),
      FGlyphs(std::make_unique<TKxcBtnGlyphs>()),
      FGlyph(std::make_unique<TBitmap>()),
      FShiftMaskWhenPushed(std::make_unique<TKxcPointClass>()),
      FGlyphsIndexes(std::make_unique<TKxcGlyphsIndexes>()),
      FChangeColorOnActivate(std::make_unique<TKxcTwainColors>()),
      FChangeColorOnPush(std::make_unique<TKxcTwainColors>()),
      FWork(std::make_unique<TBitmap>()),
      FBuffer(std::make_unique<TBitmap>()) {
  // csOpaque promises that the control covers its whole rectangle; Paint keeps this by drawing the
  // parent's image into its buffer first.
  ControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks};
  IncludeThemeStyle(this, TControlStyle{csParentBackground});
  // A size to start with; GetBitmaps replaces it by the size of the inactive picture.
  SetBounds(Left(), Top(), 20, 20);
  SetShowHint(true);
  FChangeColorOnActivate->SetFromColor(clBlack);
  FChangeColorOnPush->SetFromColor(clBlack);
  FChangeColorOnActivate->KeepStartValues();
  FChangeColorOnPush->KeepStartValues();
  // From here on a change of an index rebuilds the pictures, and a change of the shift adjusts the
  // push offset.
  FGlyphsIndexes->OnChanged = TNotifyEvent::Bind<&TKxcButton::IndexesChanged>(this);
  FShiftMaskWhenPushed->OnChanged = TNotifyEvent::Bind<&TKxcButton::ShiftMaskChanged>(this);
  // The list gets no owner because the unique_ptr frees it; an owner would free it a second time.
  FOwnList = std::make_unique<TImageList>(nullptr);
  FOwnList->SetWidth(KxcDefaultButtonSize);
  FOwnList->SetHeight(KxcDefaultButtonSize);
  try {
    KxcRegisterGlyphResources();
    TBitmap Strip;
    Strip.LoadFromResourceName(0, "KxcButtonDEFAULT");
    FOwnList->AddMasked(&Strip, TColor(0x008080));
  } catch (Exception&) {
    // Without the picture the list stays empty and the button blank.
  }
  FGlyphsList = FOwnList.get();
}

TKxcButton::~TKxcButton() {
  // Hands the timer's event to another button or clears it, so that the timer does not call a
  // destroyed button.
  SetBlinkTimer(nullptr);
  // The button's own list was not registered for notification and is freed with the button.
  if (FGlyphsList && FGlyphsList != FOwnList.get()) FGlyphsList->RemoveFreeNotification(this);
}

void TKxcButton::Loaded() {
  TKxExGraphicControl::Loaded();
  // Until this flag is set GetBitmaps returns at once, so properties read from the form do not
  // each build the pictures.
  FLoaded = true;
  GetBitmaps();
}

void TKxcButton::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExGraphicControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Cleared directly: the timer is on its way out, so its event needs no new holder.
  if (AComponent == FBlinkTimer) FBlinkTimer = nullptr;
  if (AComponent == FGlyphsList) {
    // A freed list is never used again: the button's own takes its place.
    FGlyphsList = FOwnList.get();
    Rebuild();
  }
}

void TKxcButton::Rebuild() {
  GetBitmaps();
  Invalidate();
}

void TKxcButton::IndexesChanged(TObject*) { Rebuild(); }

// The cursor moves on a press by the offset the hit test uses, also when it
// changes after the pictures were built.
void TKxcButton::ShiftMaskChanged(TObject*) {
  // In the other draw modes GetBitmaps determines the offset, and this property does not enter it.
  if (FDrawMode == dmUseImageList) FPushShift = TPoint(FShiftMaskWhenPushed->GetX(), FShiftMaskWhenPushed->GetY());
}

void TKxcButton::SetDrawMode(TDrawMode V) {
  if (KxcStore(FDrawMode, V)) Rebuild();
}

// The built-in list is not written to the form; every button creates its own.
bool TKxcButton::IsGlyphsListStored() const { return FGlyphsList != FOwnList.get(); }

void TKxcButton::SetGlyphsList(TCustomImageList* V) {
  // Null is ignored, so a list once set stays until another replaces it or it is freed, when
  // Notification returns to the button's own.
  if (!V || V == FGlyphsList) return;
  if (FGlyphsList && FGlyphsList != FOwnList.get()) FGlyphsList->RemoveFreeNotification(this);
  FGlyphsList = V;
  if (V != FOwnList.get()) V->FreeNotification(this);
  Rebuild();
}

void TKxcButton::SetGlyph(TBitmap* V) {
  // Assigning the glyph to itself changes nothing, so it does not rebuild either.
  if (V == FGlyph.get()) return;
  if (V)
    FGlyph->Assign(V);
  else
    FGlyph->SetSize(0, 0);
  Rebuild();
  // May find another transparent colour in the new glyph and then rebuilds once more.
  ApplyAutoTransparentColor();
}

void TKxcButton::SetNumGlyphs(Integer V) {
  // Smaller values are ignored. In image-list mode GetBitmaps replaces the number by the size of
  // the list when it holds two or more pictures.
  if (V < 2) return;
  FNumGlyphs = V;
}

void TKxcButton::SetTransparentColor(TColor V) {
  // While the colour is taken from a corner of the glyph, a colour set by hand is ignored.
  if (FAutoTransparentColor != ftcUser) return;
  if (KxcStore(FTransparentColor, V)) Rebuild();
}

void TKxcButton::ApplyAutoTransparentColor() {
  if (FGlyph->GetEmpty() || FAutoTransparentColor == ftcUser) return;
  TBitmap Copy;
  Copy.Assign(FGlyph.get());
  // The last valid coordinates, one less than the size: in a glyph of 16 by 16 the left bottom
  // pixel is (0, 15).
  const Integer W = Copy.GetWidth() - 1, H = Copy.GetHeight() - 1;
  TPoint P;
  switch (FAutoTransparentColor) {
    case ftcLeftTopPixel: P = TPoint(0, 0); break;
    case ftcLeftBottomPixel: P = TPoint(0, H); break;
    case ftcRightTopPixel: P = TPoint(W, 0); break;
    // The right bottom corner also serves any value without a case of its own.
    default: P = TPoint(W, H); break;
  }
  const TColor C = Copy.Canvas()->GetPixel(P.X, P.Y);
  if (KxcStore(FTransparentColor, C)) Rebuild();
}

void TKxcButton::SetAutoTransparentColor(TcrvAutoTransparentColor V) {
  // Stored first, because ApplyAutoTransparentColor reads it. A change to ftcUser keeps the colour
  // found last.
  FAutoTransparentColor = V;
  if (!FGlyph->GetEmpty()) {
    ApplyAutoTransparentColor();
    Rebuild();
  }
}

void TKxcButton::SetEnabled(bool V) {
  if (V == GetEnabled()) return;
  TKxExGraphicControl::SetEnabled(V);
  if (GetParent()) Repaint();
}

void TKxcButton::SetGlyphsIndexes(TKxcGlyphsIndexes* V) {
  if (!V || V == FGlyphsIndexes.get()) return;
  // The fields are copied directly, so the change event does not rebuild the pictures for each of
  // the five; one Rebuild follows at the end.
  FGlyphsIndexes->FInactive = V->FInactive;
  FGlyphsIndexes->FPushed = V->FPushed;
  FGlyphsIndexes->FActive = V->FActive;
  FGlyphsIndexes->FDisabled = V->FDisabled;
  FGlyphsIndexes->FMask = V->FMask;
  Rebuild();
}

void TKxcButton::SetShadowDepth(Word V) {
  // The depth enters pictures, push offset and hit test in dmAutoShadow alone, so other modes just
  // store it.
  if (KxcStore(FShadowDepth, V) && FDrawMode == dmAutoShadow) Rebuild();
}

// Defines a setter that stores the value and rebuilds when the pictures are generated from the
// glyph.
#define KXC_BUTTON_AUTO_SETTER(Name_, Type_)                  \
  void TKxcButton::Set##Name_(Type_ V) {                      \
    if (KxcStore(F##Name_, V) && Automatic()) Rebuild();      \
  }
KXC_BUTTON_AUTO_SETTER(ColorHighlight, TColor)
KXC_BUTTON_AUTO_SETTER(ColorShadow, TColor)
KXC_BUTTON_AUTO_SETTER(ColorDarkShadow, TColor)
KXC_BUTTON_AUTO_SETTER(DisabledMaskColor, TColor)
#undef KXC_BUTTON_AUTO_SETTER

void TKxcButton::SetOptions(TcrvButtonOptions V) {
  FOptions = V;
  // With an image list the options are just stored; Paint reads them the next time it runs.
  if (Automatic()) Rebuild();
}

void TKxcButton::GetBitmap_(Integer Index, TBitmap* Bitmap) {
  try {
    if (Automatic()) {
      Bitmap->Assign(FGlyph.get());
      return;
    }
    // An index outside the list raises here, so that the message names the index.
    if (!FGlyphsList || Index < 0 || Index >= FGlyphsList->Count())
      throw EListError("Image index " + IntToStr(Index) + " out of range");
    // The ground is the transparent colour, so what the list's picture leaves free counts as
    // transparent in drawing and hit test.
    KxcBtnFill(Bitmap, FGlyphsList->GetWidth(), FGlyphsList->GetHeight(), FTransparentColor);
    FGlyphsList->Draw(Bitmap->Canvas(), 0, 0, Index);
  } catch (Exception& E) {
    // Errors from both sources leave with the same leading text, followed by the original message.
    throw Exception(RsEErrorDuringAccessGlyphsListOrGlyphP + ": " + E.Message());
  }
}

void TKxcButton::GetBitmaps() {
  if (!FLoaded) return;
  // Pictures without a valid index must end up empty, not keep what they showed before.
  FGlyphs->Clear();
  if (Automatic()) {
    GeneratePictures();
  } else if (FGlyphsList) {
    const Integer N = FGlyphsList->Count();
    TKxcGlyphsIndexes* I = FGlyphsIndexes.get();
    // The fields are written directly: the setters' change event would call Rebuild, and with it
    // this method again. With two pictures and the indexes 0, 1, 2 and 3, active and mask become
    // -1, and the hit test then uses the inactive picture.
    if (I->FInactive < 0 || I->FInactive >= N) I->FInactive = 0;
    if (I->FPushed < 0 || I->FPushed >= N) I->FPushed = 1;
    if (I->FActive >= N) I->FActive = -1;
    if (I->FMask >= N) I->FMask = -1;
    const std::pair<Integer, TBitmap*> Map[] = {{I->FInactive, FGlyphs->GetGlyphInactive()},
                                                 {I->FPushed, FGlyphs->GetGlyphPushed()},
                                                 {I->FActive, FGlyphs->GetGlyphActive()},
                                                 {I->FDisabled, FGlyphs->GetGlyphDisabled()},
                                                 {I->FMask, FGlyphs->GetGlyphMask()}};
    // An index still beyond the list is skipped, such as pushed = 1 in a list of one. Its picture
    // stays empty, and a missing disabled picture is replaced in Paint by the inactive one drawn
    // as disabled.
    for (auto [Index, B] : Map)
      if (Index != -1 && Index < N) GetBitmap_(Index, B);
    if (N >= 2) FNumGlyphs = N;
  }
  // The distance by which a press moves the cursor. A shadow depth of 5 gives 4 in both
  // directions, or 1 when the pushed state is drawn flat.
  switch (FDrawMode) {
    case dmAutoCtrl3D: FPushShift = TPoint(2, 2); break;
    case dmAutoFlat: FPushShift = TPoint(1, 1); break;
    case dmUseImageList: FPushShift = TPoint(FShiftMaskWhenPushed->GetX(), FShiftMaskWhenPushed->GetY()); break;
    case dmAutoShadow:
      FPushShift = FOptions.Contains(boDrawPushedAsFlat) ? TPoint(1, 1)
                                                         : TPoint(FShadowDepth - 1, FShadowDepth - 1);
      break;
  }
  TBitmap* In = FGlyphs->GetGlyphInactive();
  // The control is one pixel wider and higher than its picture. Paint checks for the same size, so
  // both places have to agree.
  if (!In->GetEmpty()) SetBounds(Left(), Top(), In->GetWidth() + 1, In->GetHeight() + 1);
}

void TKxcButton::DrawPicture(TBitmap* Target, TBitmap* Picture, Integer X, Integer Y, TcrvDrawState DrawState) {
  // A state without a picture draws nothing, and what the target holds already stays.
  if (KxcBtnEmpty(Picture)) return;
  TRect R(0, 0, Target->GetWidth(), Target->GetHeight());
  // Pixels of FTransparentColor are left out, so several pictures can be laid over each other.
  CreateBitmapExt(Target->Canvas()->GetHandle(), Picture, R, X, Y, fwoNone, DrawState, true, FTransparentColor,
                  FDisabledMaskColor);
}

void TKxcButton::GeneratePictures() {
  // Generated pictures do not come from list positions. The mask index of -1 also makes
  // IsPointInShape go by the transparent colour of the picture.
  FGlyphsIndexes->FInactive = 0;
  FGlyphsIndexes->FPushed = -1;
  FGlyphsIndexes->FActive = -1;
  FGlyphsIndexes->FDisabled = -1;
  FGlyphsIndexes->FMask = -1;
  if (FGlyph->GetEmpty()) return;
  const Integer W = FGlyph->GetWidth(), H = FGlyph->GetHeight(), D = FShadowDepth;
  const bool Shadow = FDrawMode == dmAutoShadow;
  // Room for the layer with the largest offset: a glyph 16 wide gives 21 with a shadow depth of 5,
  // and 19 in the other modes, where layers move by up to 3.
  const Integer PW = Shadow ? W + D : W + 3, PH = Shadow ? H + D : H + 3;
  const bool Sur = FOptions.Contains(boShadowSurround);
  const bool Flat = FOptions.Contains(boDrawPushedAsFlat);
  const TColor T = FTransparentColor;
  // Three copies of the glyph, each in one flat colour. Stacked with small offsets they form the
  // relief; the glyph itself is laid on top later, in ApplicateGlyph.
  auto Dark = KxcBtnSilhouette(FGlyph.get(), T, FColorDarkShadow == 0 ? TColor(clBlack) : FColorDarkShadow);
  auto Hi = KxcBtnSilhouette(FGlyph.get(), T, FColorHighlight);
  auto Sh = KxcBtnSilhouette(FGlyph.get(), T, FColorShadow);
  struct TLayer {
    TBitmap* Pic;
    Integer X, Y;
    // Such a layer is painted only with boShadowSurround; it widens the edge to the sides.
    bool Surround;
  };
  auto Paint = [&](TBitmap* Target, std::initializer_list<TLayer> Layers) {
    // Starts from a ground of transparent colour, then paints the layers in the order given, so a
    // later one covers an earlier one.
    KxcBtnFill(Target, PW, PH, T);
    for (const TLayer& L : Layers)
      if (!L.Surround || Sur) DrawPicture(Target, L.Pic, L.X, L.Y, fdsDefault);
  };
  TBitmap* G = FGlyph.get();
  switch (FDrawMode) {
    case dmAutoShadow:
      // The pushed picture holds the glyph at full depth, exactly where the inactive picture has
      // its shadow, so the glyph seems to be pressed down onto it.
      Paint(FGlyphs->GetGlyphPushed(), {{G, D, D, false}});
      Paint(FGlyphs->GetGlyphInactive(), {{Sh.get(), D, D, false}});
      break;
    case dmAutoCtrl3D:
      // Dark lies at 3, light at 0 and shadow at 2; the glyph comes to 1 and leaves a light rim at
      // the top left and a dark one at the bottom right.
      Paint(FGlyphs->GetGlyphInactive(), {{Dark.get(), 0, 3, true}, {Dark.get(), 3, 0, true}, {Dark.get(), 3, 3, false},
                                          {Hi.get(), 0, 0, false}, {Hi.get(), 2, 0, true}, {Hi.get(), 0, 2, true},
                                          {Sh.get(), 1, 2, true}, {Sh.get(), 2, 1, true}, {Sh.get(), 2, 2, false}});
      // With boDrawPushedAsFlat the pushed picture stays empty, since Paint then shows the bare
      // glyph instead.
      if (!Flat)
        Paint(FGlyphs->GetGlyphPushed(), {{Hi.get(), 0, 3, true}, {Hi.get(), 3, 0, true}, {Hi.get(), 3, 3, false},
                                          {Dark.get(), 0, 0, false}, {Dark.get(), 2, 0, true}, {Dark.get(), 0, 2, true},
                                          {Sh.get(), 1, 2, true}, {Sh.get(), 2, 1, true}, {Sh.get(), 1, 1, false}});
      break;
    case dmAutoFlat:
      Paint(FGlyphs->GetGlyphInactive(), {{G, 0, 0, false}});
      // The raised edge exists just in the active picture. Paint also uses it for the inactive
      // state when boRaisedInactive is set.
      Paint(FGlyphs->GetGlyphActive(), {{Sh.get(), 0, 2, true}, {Sh.get(), 2, 0, true}, {Sh.get(), 2, 2, false},
                                        {Hi.get(), 0, 0, false}, {Hi.get(), 1, 0, true}, {Hi.get(), 0, 1, true}});
      if (!Flat) {
        if (FColorShadow != 0)
          Paint(FGlyphs->GetGlyphPushed(), {{Hi.get(), 0, 2, true}, {Hi.get(), 2, 0, true}, {Hi.get(), 2, 2, false},
                                            {Sh.get(), 0, 0, false}, {Sh.get(), 1, 0, true}, {Sh.get(), 0, 1, true}});
        else
          Paint(FGlyphs->GetGlyphPushed(), {{Hi.get(), 0, 2, true}, {Hi.get(), 2, 0, true}, {Hi.get(), 2, 2, false}});
      }
      break;
    case dmUseImageList: break;
  }
}

// ---------------------------------------------------------------------------
// Paint
// ---------------------------------------------------------------------------
void TKxcButton::ApplicateGlyph(TBitmap* Target, TcrvBtnState State, TcrvDrawState DrawState, Integer Offset) {
  const bool List = !Automatic();
  // F is the glyph's place inside its relief: 1 as a rule, 2 when pushed in dmAutoCtrl3D, where
  // light and dark have changed sides. Image-list pictures need no offset at all.
  Integer F = List ? 0 : (State == fbsPushed && FDrawMode == dmAutoCtrl3D ? 2 : 1);
  const Integer SO = List ? 0 : Offset;
  switch (State) {
    case fbsOriginal:
      // The bare glyph without relief, colour change or blinking.
      DrawPicture(Target, FGlyph.get(), Offset, Offset, DrawState);
      return;
    case fbsActive:
      DrawPicture(Target,
                  FDrawMode == dmAutoCtrl3D || FDrawMode == dmAutoShadow ? FGlyphs->GetGlyphInactive()
                                                                          : FGlyphs->GetGlyphActive(),
                  SO, SO, fdsDefault);
      break;
    case fbsPushed: DrawPicture(Target, FGlyphs->GetGlyphPushed(), SO, SO, fdsDefault); break;
    case fbsInactive:
    case fbsDisabled:
      if (FDrawMode == dmAutoFlat && FOptions.Contains(boRaisedInactive))
        DrawPicture(Target, FGlyphs->GetGlyphActive(), SO, SO, fdsDefault);
      else
        DrawPicture(Target, FGlyphs->GetGlyphInactive(), 0, 0, fdsDefault);
      // A disabled glyph is drawn at the plain offset, without the extra pixel.
      if (State == fbsDisabled) F = 0;
      break;
  }
  // Colours are replaced in a working copy, so the glyph itself keeps its own.
  FWork->Assign(List ? FGlyphs->GetGlyphInactive() : FGlyph.get());
  // The pushed state has a colour pair of its own; active and inactive share the other one.
  TKxcTwainColors* Pair = State == fbsPushed ? FChangeColorOnPush.get() : FChangeColorOnActivate.get();
  const bool BlinkOpt = (State == fbsActive && FOptions.Contains(boBlinkWhenActive)) ||
                        (State == fbsPushed && FOptions.Contains(boBlinkWhenPushed)) ||
                        (State == fbsInactive && FOptions.Contains(boBlinkWhenInactive));
  if (BlinkOpt && FBlinkTick) {
    // Each tick turns the colour over, so the changed and the original colour alternate.
    FBlinkColorOn = !FBlinkColorOn;
    if (FBlinkColorOn) ChangeBitmapColor(FWork.get(), Pair->GetFromColor(), Pair->GetToColor());
  } else if (!FBlinkTick) {
    // A painting that no tick caused starts the rhythm again: with two different colours the flag
    // becomes true, so the next tick shows the original colour and the one after it the changed
    // colour.
    FBlinkColorOn = Pair->GetFromColor() != Pair->GetToColor();
    const bool ChangeOpt = (State == fbsActive && FOptions.Contains(boChangeColorWhenActive)) ||
                           (State == fbsPushed && FOptions.Contains(boChangeColorWhenPushed));
    if (ChangeOpt && !List) ChangeBitmapColor(FWork.get(), Pair->GetFromColor(), Pair->GetToColor());
  }
  // The tick is used up here; a repaint for another reason must not turn the colour over as well.
  FBlinkTick = false;
  // A picture from the list is already complete, and the pushed picture of dmAutoShadow contains
  // the glyph, so nothing is laid on top.
  if (List || (State == fbsPushed && FDrawMode == dmAutoShadow)) return;
  if (DrawState == fdsDisabled) {
    // A silhouette in the button-face colour first covers the relief at the place where the
    // disabled glyph goes.
    auto S = KxcBtnSilhouette(FWork.get(), FTransparentColor, clBtnFace);
    DrawPicture(Target, S.get(), Offset + F, Offset + F, fdsDefault);
    FWork->Assign(FGlyph.get());
  }
  DrawPicture(Target, FWork.get(), Offset + F, Offset + F, DrawState);
}

void TKxcButton::Paint() {
  // Loaded is called for buttons read from a form. One created in code builds its pictures here,
  // at its first painting.
  if (!FLoaded) {
    FLoaded = true;
    GetBitmaps();
  }
  TBitmap* In = FGlyphs->GetGlyphInactive();
  const Integer W = In->GetWidth() + 1, H = In->GetHeight() + 1;
  // A size set from outside gives way to that of the picture. The comparison keeps each painting
  // from setting the bounds again.
  if (!In->GetEmpty() && (Width() != W || Height() != H)) SetBounds(Left(), Top(), W, H);
  KxcBtnFill(FBuffer.get(), Width(), Height(), clBtnFace);
  FBuffer->SetTransparent(false);
  // The parent's image goes in first, so that it shows wherever the pictures are transparent.
  if (GetParent()) GetParentImageRect(this, BoundsRect(), FBuffer->Canvas()->GetHandle());
  const bool Flat = FDrawMode == dmAutoFlat;
  const bool Raised = FOptions.Contains(boRaisedInactive);
  // Disabled is tested first and so outranks pointer and press.
  if (!GetEnabled()) {
    if (Automatic())
      ApplicateGlyph(FBuffer.get(), fbsDisabled, fdsDisabled, Flat && Raised ? 1 : 0);
    else if (!FGlyphs->GetGlyphDisabled()->GetEmpty())
      DrawPicture(FBuffer.get(), FGlyphs->GetGlyphDisabled(), 0, 0, fdsDefault);
    else
      DrawPicture(FBuffer.get(), In, 0, 0, fdsDisabled);
  } else if (FInShape && !FPressed) {
    // In dmAutoFlat the relief moves by 1 and the glyph, with its own extra pixel, comes to 2.
    ApplicateGlyph(FBuffer.get(), fbsActive, fdsDefault, Flat ? 1 : 0);
  } else if (FInShape && FPressed) {
    // The glyph alone at 3, the same place it has in the pushed flat picture: offset 2 plus 1.
    if (FOptions.Contains(boDrawPushedAsFlat) && Automatic())
      ApplicateGlyph(FBuffer.get(), fbsOriginal, fdsDefault, 3);
    else
      ApplicateGlyph(FBuffer.get(), fbsPushed, fdsDefault, Flat ? 2 : 0);
  } else {
    // A flat button at rest shows the bare glyph at 2, where the active state has it too, so the
    // glyph stays still when the pointer enters and just the edge appears.
    const TcrvDrawState DS = FOptions.Contains(boDelicateInactive) ? fdsDelicate : fdsDefault;
    if (!Flat)
      ApplicateGlyph(FBuffer.get(), fbsInactive, DS, 0);
    else if (Raised)
      ApplicateGlyph(FBuffer.get(), fbsInactive, DS, 1);
    else
      ApplicateGlyph(FBuffer.get(), fbsOriginal, DS, 2);
  }
  // Now the buffer becomes transparent: pixels that still have the button-face colour are not
  // copied to the canvas.
  FBuffer->SetTransparentColor(clBtnFace);
  FBuffer->SetTransparent(true);
  Canvas()->Draw(0, 0, FBuffer.get());
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------
bool TKxcButton::IsPointInShape(const TPoint& Client) {
  if (Client.X < 0 || Client.Y < 0 || Client.X >= Width() || Client.Y >= Height()) return false;
  TPoint P = Client;
  // While pressed, the offset is taken off the point again, so it is compared with the picture in
  // its unshifted place.
  if (FPressed && FInShape) {
    P.X -= FShiftMaskWhenPushed->GetX();
    P.Y -= FShiftMaskWhenPushed->GetY();
  }
  // The shape used in this mode has the glyph at the full depth, while the screen shows it near
  // the corner. With a depth of 5, the point (1, 1) becomes (6, 6) and, less the pixel below, (5,
  // 5): the glyph's first pixel.
  if (FDrawMode == dmAutoShadow) {
    P.X += FShadowDepth;
    P.Y += FShadowDepth;
  }
  P.X -= 1;
  P.Y -= 1;
  TBitmap* Shape;
  // With a mask, white marks the inside. Without one, any pixel that differs from the transparent
  // colour belongs to the shape, including the relief.
  bool UseMask = FGlyphsIndexes->FMask != -1;
  if (UseMask)
    Shape = FGlyphs->GetGlyphMask();
  else
    Shape = FDrawMode == dmAutoFlat     ? FGlyphs->GetGlyphActive()
            : FDrawMode == dmAutoShadow ? FGlyphs->GetGlyphPushed()
                                        : FGlyphs->GetGlyphInactive();
  // Without a picture, or beyond its edge, no point counts as inside, so a blank button does not
  // react.
  if (KxcBtnEmpty(Shape) || P.X < 0 || P.Y < 0 || P.X >= Shape->GetWidth() || P.Y >= Shape->GetHeight())
    return false;
  const TColor C = Shape->Canvas()->GetPixel(P.X, P.Y);
  return UseMask ? C == ColorToRGB(clWhite) : C != ColorToRGB(FTransparentColor);
}

bool TKxcButton::IsMouseInControl() {
  TPoint P;
  // Asks for the cursor's present position instead of relying on the last mouse message; a failed
  // query counts as outside.
  if (!GetCursorPos(P)) return false;
  return IsPointInShape(ScreenToClient(P));
}

void TKxcButton::RefreshLook() {
  // A disabled button looks the same wherever the pointer is, and without a parent there is
  // nothing to paint on.
  if (!GetEnabled() || !GetParent()) return;
  if (FChangeColorOnActivate->GetFromColor() != FChangeColorOnActivate->GetToColor()) return Repaint();
  const bool Still = FDrawMode == dmAutoCtrl3D || FDrawMode == dmAutoShadow ||
                     (FDrawMode == dmAutoFlat && FOptions.Contains(boRaisedInactive));
  if (Still && !FPressed && !FOptions.Contains(boDelicateInactive)) return;
  Repaint();
}

void TKxcButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  vcl::TComponentWatch Watch(this);
  TKxExGraphicControl::MouseMove(Shift, X, Y);
  if (Watch.Gone()) return;
  // The test itself depends on FInShape and FPressed, so it runs before either is changed.
  const bool In = IsPointInShape(TPoint(X, Y));
  // Moves within the picture, or beside it, end here; the events and the repaint belong to the
  // crossing of its edge.
  if (In == FInShape) return;
  // Copies keep the handlers alive should they free the button.
  if (const TNotifyEvent E = In ? OnMouseEnter : OnMouseLeave) E(this);
  if (Watch.Gone()) return;
  // Set after the event, so the handler still runs with the old state.
  FInShape = In;
  RefreshLook();
}

void TKxcButton::MouseEnter(TControl* AControl) {
  // Entering the rectangle is no enter yet: that waits for the picture.
  TNotifyEvent Saved = OnMouseEnter;
  // The event is taken away during the inherited call, so that one cannot fire it; MouseMove does
  // when the pointer reaches the picture.
  OnMouseEnter = nullptr;
  TKxExGraphicControl::MouseEnter(AControl);
  OnMouseEnter = Saved;
}

void TKxcButton::MouseLeave(TControl* AControl) {
  // The events belong to the shape: leaving the rectangle reports a leave
  // only when the pointer was over the picture.
  const bool WasIn = FInShape;
  {
    TNotifyEvent Saved = OnMouseLeave;
    // The inherited call must not report the leave, since it does not know whether the pointer was
    // over the picture.
    OnMouseLeave = nullptr;
    TKxExGraphicControl::MouseLeave(AControl);
    OnMouseLeave = Saved;
  }
  // FPressed stays as it is: a button held down while the pointer leaves remains pressed until
  // MouseUp, but a release outside does not click.
  FInShape = false;
  vcl::TComponentWatch Watch(this);
  if (const TNotifyEvent E = OnMouseLeave; WasIn && E) E(this);
  if (!Watch.Gone()) RefreshLook();
}

void TKxcButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown may free the button.
  vcl::TComponentWatch Watch(this);
  TKxExGraphicControl::MouseDown(Button, Shift, X, Y);
  // FInShape comes from an earlier MouseMove. A press beside the picture, though within the
  // rectangle, is ignored.
  if (Watch.Gone() || Button != mbLeft || !GetEnabled() || !FInShape) return;
  if (FOptions.Contains(boShiftMouseOnPush) && (FPushShift.X || FPushShift.Y)) {
    TPoint P;
    // The cursor follows the picture. With an image list and a shift of 2, a press at (10, 10)
    // moves it to (12, 12), and IsPointInShape takes the 2 off again while FPressed is set.
    if (GetCursorPos(P)) SetCursorPos(P.X + FPushShift.X, P.Y + FPushShift.Y);
  }
  FPressed = true;
  RefreshLook();
}

void TKxcButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  vcl::TComponentWatch Watch(this);
  TKxExGraphicControl::MouseUp(Button, Shift, X, Y);
  if (Watch.Gone() || Button != mbLeft) return;
  // A button disabled while it was held down does not act.
  const bool Clicked = FPressed && FInShape && GetEnabled();
  // Undoes the cursor's move from MouseDown, but just while the pointer is still over the picture;
  // elsewhere a jump would have no relation to it.
  if (FPressed && FInShape && FOptions.Contains(boShiftMouseOnPush) && (FPushShift.X || FPushShift.Y)) {
    TPoint P;
    if (GetCursorPos(P)) SetCursorPos(P.X - FPushShift.X, P.Y - FPushShift.Y);
  }
  // Released before OnClick runs, so a handler that takes long or opens a window does not leave
  // the button pressed.
  FPressed = false;
  if (const TNotifyEvent E = OnClick; Clicked && E) E(this);
  // The click handler may have freed the button, so its look is refreshed only if it still exists.
  if (!Watch.Gone()) RefreshLook();
}

// ---------------------------------------------------------------------------
// Blinking
// ---------------------------------------------------------------------------
TTimer* TKxcButton::GetBlinkTimer() const { return FBlinkTimer; }

namespace {
// Compares both method and object, so a handler of the program's own, or one bound to another
// button, is not mistaken for this button's.
bool KxcIsBlinkHandler(const TNotifyEvent& E, TKxcButton* B) {
  return E.Code() == &TMethodTag<&TKxcButton::BlinkHandlerTag>::Tag && E.Data() == static_cast<void*>(B);
}
}  // namespace

void TKxcButton::SetBlinkTimer(TTimer* V) {
  if (FBlinkTimer == V) return;
  if (TTimer* Old = FBlinkTimer) {
    // A timer has one event, held by the button that set it last. If that button leaves, the first
    // other button of the owner with the same timer takes over, and the rest keep blinking.
    // Without an heir the event is cleared; a foreign handler stays untouched.
    if (KxcIsBlinkHandler(Old->GetOnTimer(), this)) {
      TKxcButton* Heir = nullptr;
      if (Owner())
        for (Integer I = 0; I < Owner()->ComponentCount() && !Heir; ++I) {
          auto* B = dynamic_cast<TKxcButton*>(Owner()->Components(I));
          if (B && B != this && B->FBlinkTimer == Old) Heir = B;
        }
      Old->SetOnTimer(Heir ? TNotifyEvent::Bind<&TKxcButton::BlinkHandlerTag>(Heir) : TNotifyEvent());
    }
    Old->RemoveFreeNotification(this);
  }
  FBlinkTimer = V;
  if (V) {
    V->FreeNotification(this);
    // Takes the event from its previous holder. That button goes on blinking, because
    // BlinkTimerFired looks up the buttons that share the timer.
    V->SetOnTimer(TNotifyEvent::Bind<&TKxcButton::BlinkHandlerTag>(this));
  }
}

// Just passes the call on; its address is the mark by which KxcIsBlinkHandler knows the event.
void TKxcButton::BlinkHandlerTag(TObject* Sender) { BlinkTimerFired(Sender); }

void TKxcButton::BlinkTimerFired(TObject* Sender) {
  // In the designer the buttons blink in test mode only.
  if (ComponentState().Contains(csDesigning) && !FTestMode) return;
  // Without an owner there is no list in which to look for other buttons, so this one blinks
  // alone.
  if (!Owner()) return Blink();
  // A blink may free buttons; collect first, then check each is still there.
  std::vector<TKxcButton*> Buttons;
  for (Integer I = 0; I < Owner()->ComponentCount(); ++I)
    if (auto* B = dynamic_cast<TKxcButton*>(Owner()->Components(I)); B && B->FBlinkTimer == Sender)
      Buttons.push_back(B);
  std::vector<std::unique_ptr<vcl::TComponentWatch>> Watches;
  for (TKxcButton* B : Buttons) Watches.push_back(std::make_unique<vcl::TComponentWatch>(B));
  for (size_t I = 0; I < Buttons.size(); ++I)
    if (!Watches[I]->Gone()) Buttons[I]->Blink();
}

void TKxcButton::Blink() {
  // Drops a tick that no painting has used, in case the conditions below no longer hold.
  FBlinkTick = false;
  bool Cond;
  // The same choice of state as in Paint. Two equal colours mean there is nothing to see, so such
  // a button is not repainted.
  if (FPressed && FInShape)
    Cond = FOptions.Contains(boBlinkWhenPushed) && FChangeColorOnPush->GetFromColor() != FChangeColorOnPush->GetToColor();
  else if (FInShape)
    Cond = FOptions.Contains(boBlinkWhenActive) &&
           FChangeColorOnActivate->GetFromColor() != FChangeColorOnActivate->GetToColor();
  else
    Cond = FOptions.Contains(boBlinkWhenInactive) &&
           FChangeColorOnActivate->GetFromColor() != FChangeColorOnActivate->GetToColor();
  if (!Cond) return;
  // Set directly before the repaint, which hands it to ApplicateGlyph to turn the colour over.
  FBlinkTick = true;
  if (GetParent()) Repaint();
}

void TKxcButton::SetTestMode(bool V) {
  // Spread to all buttons of the owner, because the tick asks just the button that holds the
  // timer's event, and that can be any of them.
  FTestMode = V;
  if (!Owner()) return;
  for (Integer I = 0; I < Owner()->ComponentCount(); ++I)
    if (auto* B = dynamic_cast<TKxcButton*>(Owner()->Components(I))) B->FTestMode = V;
}

}  // namespace kx
