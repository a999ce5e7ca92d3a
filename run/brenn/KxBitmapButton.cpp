// The bitmap button: derived faces, the visible-pixel test and latching.
#include "KxBitmapButton.h"

#include <cmath>

#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxBitmapButton, TKxExGraphicControl, &DefaultFactory<TKxBitmapButton>, {
  using C = TKxBitmapButton;
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 24}, {"Height", 24}})
      .Prop("Bitmap", &C::GetBitmap, &C::SetBitmap)
      .Prop("Caption", &C::GetCaption, &C::SetCaption)
      .Prop("CaptionLeft", &C::GetCaptionLeft, &C::SetCaptionLeft).Default(0)
      .Prop("CaptionTop", &C::GetCaptionTop, &C::SetCaptionTop).Default(0)
      .Prop("LighterFontColor", &C::GetLighterFontColor, &C::SetLighterFontColor).Type(TypeInfoColor()).Default(0)
      .Prop("DarkerFontColor", &C::GetDarkerFontColor, &C::SetDarkerFontColor).Type(TypeInfoColor()).Default(0)
      // Latching first: a stored Down needs it.
      .Prop("Latching", &C::GetLatching, &C::SetLatching).Default(false)
      .Prop("Down", &C::GetDown, &C::SetDown).Default(false)
      .Prop("HotTrack", &C::GetHotTrack, &C::SetHotTrack).Default(true);
})

TKxBitmapButton::TKxBitmapButton(TComponent* AOwner)
    : TKxExGraphicControl(AOwner),
      FBitmap(std::make_unique<TBitmap>()),
      FLighter(std::make_unique<TBitmap>()),
      FDarker(std::make_unique<TBitmap>()),
      FNormal(std::make_unique<TBitmap>()) {
  // With the mouse captured, a release outside the button still reaches MouseUp, which has to
  // clear FPushed.
  ControlStyle.Include(csCaptureMouse);
  ControlStyle.Include(csClickEvents);
  // The face first: a size change gives the button its bitmap's size.
  FBitmap->SetPixelFormat(pf24bit);
  FBitmap->SetSize(24, 24);
  TCanvas* C = FBitmap->Canvas();
  C->Brush()->SetColor(clGray);
  C->FillRect(TRect(1, 1, 23, 23));
  SetBounds(Left(), Top(), 24, 24);
  // Attached last, so that the drawing above does not run DoBitmapChange at every step.
  FBitmap->OnChange = [this](TObject* S) { DoBitmapChange(S); };
}

// The handler holds this pointer, so it is detached before the members are destroyed.
TKxBitmapButton::~TKxBitmapButton() { FBitmap->OnChange = nullptr; }

// Nothing is rebuilt here directly: the bitmap's change notification runs DoBitmapChange, which
// resizes the button and redraws the faces.
void TKxBitmapButton::SetBitmap(TBitmap* V) {
  FBitmap->Assign(V);
  FBitmap->SetTransparent(true);
}

void TKxBitmapButton::DoBitmapChange(TObject*) {
  if (FBitmap->GetPixelFormat() != pf24bit) {
    TNotifyEvent Saved = FBitmap->OnChange;
    // MakeHelperBitmap reads three bytes per pixel, hence the conversion. It changes the bitmap
    // too, so the handler is taken off meanwhile to keep this method from being entered again, and
    // is put back even on an exception.
    FBitmap->OnChange = nullptr;
    try {
      FBitmap->SetPixelFormat(pf24bit);
    } catch (...) {
      FBitmap->OnChange = Saved;
      throw;
    }
    FBitmap->OnChange = Saved;
  }
  // The size comes before the faces, because MakeCaption clips the text to the control's width and
  // height.
  SetBounds(Left(), Top(), FBitmap->GetWidth(), FBitmap->GetHeight());
  UpdateBitmaps();
}

void TKxBitmapButton::SetCaption(const String& V) {
  if (V == FCaption) return;
  FCaption = V;
  UpdateBitmaps();
}

void TKxBitmapButton::SetCaptionLeft(Integer V) {
  if (V == FCaptionLeft) return;
  FCaptionLeft = V;
  UpdateBitmaps();
}

void TKxBitmapButton::SetCaptionTop(Integer V) {
  if (V == FCaptionTop) return;
  FCaptionTop = V;
  UpdateBitmaps();
}

void TKxBitmapButton::SetLighterFontColor(TColor V) {
  if (V == FLighterFontColor) return;
  FLighterFontColor = V;
  UpdateBitmaps();
}

void TKxBitmapButton::SetDarkerFontColor(TColor V) {
  if (V == FDarkerFontColor) return;
  FDarkerFontColor = V;
  UpdateBitmaps();
}

// Without latching the button cannot stay down, so setting Down to true has no effect until
// Latching is on.
void TKxBitmapButton::SetDown(bool V) {
  FDown = FLatching && V;
  Invalidate();
}

void TKxBitmapButton::SetLatching(bool V) {
  FLatching = V;
  if (!V) {
    FDown = false;
    Invalidate();
  }
}

void TKxBitmapButton::FontChanged() {
  TKxExGraphicControl::FontChanged();
  Canvas()->SetFont(GetFont());
  UpdateBitmaps();
}

// Keeps four fifths of the distance to 255: 100 becomes 255 - 124 = 131, 0 becomes 51 and 255
// stays.
Byte TKxBitmapButton::LighterByte(Byte C) { return Byte(255 - Integer(std::nearbyint(4.0 * (255 - C) / 5))); }

// Keeps seven tenths: 100 becomes 70. In the default rounding mode halves go to the even number,
// so 255 gives 178.5 and then 178.
Byte TKxBitmapButton::DarkerByte(Byte C) { return Byte(Integer(std::nearbyint(7.0 * C / 10))); }

// The bottom left pixel stands for the see-through colour, whatever the bitmap's transparent
// colour is set to. A bitmap of a single colour therefore has no visible pixel and cannot be
// pressed.
bool TKxBitmapButton::IsVisiblePixel(Integer X, Integer Y) {
  const Integer W = FBitmap->GetWidth(), H = FBitmap->GetHeight();
  if (X < 0 || Y < 0 || X >= W || Y >= H) return false;
  TCanvas* C = FBitmap->Canvas();
  return C->GetPixel(X, Y) != C->GetPixel(0, H - 1);
}

// Each face has the caption drawn into it, so a new text, position, font or colour means making
// the faces again from FBitmap.
void TKxBitmapButton::UpdateBitmaps() {
  MakeLighter();
  MakeDarker();
  MakeNormal();
  Repaint();
}

void TKxBitmapButton::MakeLighter() {
  MakeHelperBitmap(FLighter.get(), &LighterByte);
  MakeCaption(FLighter.get(), FLighterFontColor);
}

void TKxBitmapButton::MakeDarker() {
  MakeHelperBitmap(FDarker.get(), &DarkerByte);
  MakeCaption(FDarker.get(), FDarkerFontColor);
}

void TKxBitmapButton::MakeNormal() {
  FNormal->Assign(FBitmap.get());
  MakeCaption(FNormal.get(), GetFont()->GetColor());
}

void TKxBitmapButton::MakeHelperBitmap(TBitmap* Target, Byte (*Transform)(Byte)) {
  const Integer W = FBitmap->GetWidth(), H = FBitmap->GetHeight();
  Target->SetPixelFormat(pf24bit);
  Target->SetSize(W, H);
  const bool Keyed = FBitmap->GetTransparent();
  Target->SetTransparent(Keyed);
  Cardinal Key = 0;
  if (Keyed) {
    Key = Cardinal(ColorToRGB(FBitmap->GetTransparentColor()));
    Target->SetTransparentColor(FBitmap->GetTransparentColor());
  }
  if (W == 0 || H == 0) return;
  for (Integer Y = 0; Y < H; ++Y) {
    const auto* In = static_cast<const Byte*>(FBitmap->ScanLine(Y));
    auto* Out = static_cast<Byte*>(Target->ScanLine(Y));
    for (Integer X = 0; X < W; ++X) {
      const Byte B = In[3 * X], G = In[3 * X + 1], R = In[3 * X + 2];
      // A colour value holds red in its low byte, while a 24-bit row stores blue, green, red.
      // Pixels of the key colour are copied unchanged: darkened from 255 to 178, for instance,
      // they would no longer match the key and would show up.
      const bool Transparent = Keyed && B == ((Key >> 16) & 0xFF) && G == ((Key >> 8) & 0xFF) && R == (Key & 0xFF);
      Out[3 * X] = Transparent ? B : Transform(B);
      Out[3 * X + 1] = Transparent ? G : Transform(G);
      Out[3 * X + 2] = Transparent ? R : Transform(R);
    }
  }
}

void TKxBitmapButton::MakeCaption(TBitmap* Target, TColor Color) {
  if (FCaption.empty()) return;
  TCanvas* C = Target->Canvas();
  C->Brush()->SetStyle(bsClear);
  C->SetFont(GetFont());
  // Set after SetFont, which brings the control's own font colour along.
  C->Font()->SetColor(Color);
  C->TextRect(TRect(0, 0, Width(), Height()), FCaptionLeft, FCaptionTop, FCaption);
}

void TKxBitmapButton::Paint() {
  TKxExGraphicControl::Paint();
  TCanvas* C = Canvas();
  // Pressed or latched wins over hot, and the dark face is shifted by one pixel to look pushed in.
  if (FPushed || FDown)
    C->Draw(1, 1, FDarker.get());
  else if (FHot && FHotTrack)
    C->Draw(0, 0, FLighter.get());
  else
    C->Draw(0, 0, FNormal.get());
}

void TKxBitmapButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  FPushed = IsVisiblePixel(X, Y);
  Repaint();
  TKxExGraphicControl::MouseDown(Button, Shift, X, Y);
}

// A press on the see-through part makes no click. The click has to arrive while FPushed is set,
// that is before MouseUp clears it.
void TKxBitmapButton::Click() {
  if (FPushed) TKxExGraphicControl::Click();
}

void TKxBitmapButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // A press on the see-through part latches nothing, nor one taken back
  // by releasing outside the button (it makes no click either).
  const bool Was = FPushed && GetClientRect().Contains(TPoint(X, Y));
  FPushed = false;
  // With latching on, a completed press flips FDown and any other release leaves it as it was;
  // with latching off it ends up false.
  FDown = FLatching && Was ? !FDown : (FLatching && FDown);
  Repaint();
  TKxExGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TKxBitmapButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxExGraphicControl::MouseMove(Shift, X, Y);
  const bool Now = IsVisiblePixel(X, Y);
  if (Now == FHot) return;
  FHot = Now;
  Invalidate();
}

void TKxBitmapButton::MouseLeave(TControl* AControl) {
  TKxExGraphicControl::MouseLeave(AControl);
  // No further move inside the button will clear the flag once the mouse is gone.
  FHot = false;
  MakeDarker();
  MakeNormal();
  Repaint();
}

void TKxBitmapButton::Loaded() {
  TKxExGraphicControl::Loaded();
  if (!FBitmap->GetEmpty()) {
    MakeDarker();
    MakeLighter();
    MakeNormal();
  }
  // The stored width and height may differ from the loaded bitmap's; Resize corrects them.
  Resize();
}

// The button always takes its bitmap's size, so another size is undone here. If SetBounds leads
// back to this method, the sizes match and it stops.
void TKxBitmapButton::Resize() {
  TKxExGraphicControl::Resize();
  if (Width() != FBitmap->GetWidth() || Height() != FBitmap->GetHeight())
    SetBounds(Left(), Top(), FBitmap->GetWidth(), FBitmap->GetHeight());
}

}  // namespace kx
