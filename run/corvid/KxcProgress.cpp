// The family's progress bar.
#include "KxcProgress.h"

#include "KxThemes.h"
#include "KxcUtils.h"

namespace kx {

// Draws a percentage bar into an off-screen bitmap and copies the finished picture to the control
// in one step, so no half-drawn frame shows. Property setters store their value and ask for a
// repaint, and the two gradients and the colour set report their own changes through one shared
// handler that leads to the same repaint. A second bitmap keeps the parent's colour for the
// transparent look and is refilled when the size, the options or that colour has changed.
const String RsProgressCaption = "%d%%";

VCL_CLASS_EX(TKxcProgress, TKxExGraphicControl, &DefaultFactory<TKxcProgress>, {
  using C = TKxcProgress;
  PublishExGraphicControl<C>(Rec);
  Published<C>(Rec).Implements<IKxNoSubclassMarker>();
  Published<C>(Rec)
      .RedeclareDefaults({{"ParentColor", 0}, {"Color", Int64(clBlack)}, {"ParentFont", 0}})
      .Prop("Percent", &C::GetPercent, &C::SetPercent).Default(0)
      .Prop("Gradient", &C::GetGradient, &C::SetGradient)
      .Prop("GradientBack", &C::GetGradientBack, &C::SetGradientBack)
      .Prop("Colors", &C::GetColors, &C::SetColors)
      .Prop("BevelInner", &C::GetBevelInner, &C::SetBevelInner).Default(bvLowered)
      .Prop("BevelOuter", &C::GetBevelOuter, &C::SetBevelOuter).Default(bvNone)
      .Prop("BevelBold", &C::GetBevelBold, &C::SetBevelBold).Default(0)
      .Prop("Step", &C::GetStep, &C::SetStep).Default(3)
      .Prop("Interspace", &C::GetInterspace, &C::SetInterspace).Default(1)
      .Prop("CaptionAlignment", &C::GetCaptionAlignment, &C::SetCaptionAlignment).Default(taCenter)
      .Prop("CaptionDirection", &C::GetCaptionDirection, &C::SetCaptionDirection).Default(fldLeftRight)
      .Prop("CaptionStyle", &C::GetCaptionStyle, &C::SetCaptionStyle).Default(fstShadow)
      .Prop("Options", &C::GetOptions, &C::SetOptions).Default(TcrvProgressOptions{});
})

TKxcProgress::TKxcProgress(TComponent* AOwner)
    : TKxExGraphicControl(AOwner),
      FGradient(std::make_unique<TKxcGradient>()),
      FGradientBack(std::make_unique<TKxcGradient>()),
      FColors(std::make_unique<TKxcSimleLabelColors>()),
      FBuffer(std::make_unique<TBitmap>()),
      FBackground(std::make_unique<TBitmap>()) {
  // This replaces the inherited style set instead of adding to it. The opaque flag fits the empty
  // default Options; SetOptions switches it when transparency comes or goes.
  ControlStyle = TControlStyle{csOpaque, csDoubleClicks};
  SetBounds(Left(), Top(), 150, 15);
  SetColor(clBlack);
  GetFont()->SetColor(clWhite);
  // These colours and the caption are starting values for a bar dropped on a form in the designer;
  // a bar created at run time skips them.
  if (ComponentState().Contains(csDesigning)) {
    FGradient->SetActive(true);
    FGradient->SetOrientation(fgdVertical);
    FGradient->SetFromColor(clGreen);
    FGradient->SetToColor(clYellow);
    FGradientBack->SetActive(true);
    FGradientBack->SetOrientation(fgdVertical);
    FGradientBack->SetFromColor(clBlack);
    FGradientBack->SetToColor(clGreen);
    FColors->SetDelineate(clGray);
    FColors->SetShadow(clBlack);
    FColors->SetBackground(clBlack);
    SetText(RsProgressCaption);
  }
  // Hooked up last, so the colour and gradient changes made above do not call StyleChanged on a
  // bar still under construction.
  const TNotifyEvent OnStyle = TNotifyEvent::Bind<&TKxcProgress::StyleChanged>(this);
  FGradient->OnChanged = OnStyle;
  FGradientBack->OnChanged = OnStyle;
  FColors->OnChanged = OnStyle;
}

TKxcProgress::~TKxcProgress() = default;

// The marker is a second base class, so its address can differ from that of the object; the cast
// hands out the right one. Other interfaces are left to the base.
bool TKxcProgress::GetInterface(const TGUID& IID, void** Obj) {
  if (IID == IKxNoSubclassMarker::IID) {
    *Obj = static_cast<IKxNoSubclassMarker*>(this);
    return true;
  }
  return TKxExGraphicControl::GetInterface(IID, Obj);
}

void TKxcProgress::RepaintNow() {
  if (GetParent()) Repaint();
}

void TKxcProgress::StyleChanged(TObject*) { RepaintNow(); }
void TKxcProgress::TextChanged() {
  TKxExGraphicControl::TextChanged();
  RepaintNow();
}

// FPercent is stored before the gradient is told, so a repaint started by the gradient's OnChanged
// already formats the caption with the new number.
void TKxcProgress::SetPercent(Integer V) {
  if (V == FPercent || V < 0 || V > 100) return;
  FPercent = V;
  FGradient->SetPercentFilling(V);
}

// Assign may bring along the filled share of the source gradient, so the bar's own percentage is
// written back. At 0 this can wait, since Paint then draws no gradient.
void TKxcProgress::SetGradient(TKxcGradient* V) {
  FGradient->Assign(V);
  if (FPercent > 0 && FGradient->GetPercentFilling() != FPercent) FGradient->SetPercentFilling(FPercent);
}

void TKxcProgress::SetBevelInner(TBevelCut V) {
  FBevelInner = V;
  Invalidate();
}
void TKxcProgress::SetBevelOuter(TBevelCut V) {
  FBevelOuter = V;
  RepaintNow();
}
void TKxcProgress::SetBevelBold(bool V) {
  FBevelBold = V;
  RepaintNow();
}

#define KXC_PROGRESS_SETTER(Name_, Type_)           \
  void TKxcProgress::Set##Name_(Type_ V) {          \
    if (KxcStore(F##Name_, V)) RepaintNow();        \
  }
KXC_PROGRESS_SETTER(Step, Integer)
KXC_PROGRESS_SETTER(Interspace, Integer)
KXC_PROGRESS_SETTER(CaptionAlignment, TAlignment)
KXC_PROGRESS_SETTER(CaptionDirection, TcrvLabelDir)
KXC_PROGRESS_SETTER(CaptionStyle, TcrvTextStyle)
#undef KXC_PROGRESS_SETTER

void TKxcProgress::SetOptions(TcrvProgressOptions V) {
  FOptions = V;
  if (V.Contains(fpoTransparent)) {
    ControlStyle -= TControlStyle{csOpaque};
    IncludeThemeStyle(this, TControlStyle{csParentBackground});
  } else {
    ControlStyle += TControlStyle{csOpaque};
    ExcludeThemeStyle(this, TControlStyle{csParentBackground});
  }
  // Paint refills the background copy for a transparent bar alone, so the flag may stay set
  // through many opaque paints until transparency is switched on.
  FBackgroundStale = true;
  RepaintNow();
}

// With the caption "%d%%" and FPercent 40 this gives "40%". A caption that Format rejects is shown
// as it was typed.
String TKxcProgress::CaptionText() {
  const String Cap = GetText();
  try {
    return Format(Cap, {TVarRec(FPercent)});
  } catch (Exception&) {
    return Cap;
  }
}

void TKxcProgress::Paint() {
  const Integer W = Width(), H = Height();
  if (FBuffer->GetWidth() != W || FBuffer->GetHeight() != H) {
    FBuffer->SetSize(W, H);
    FBackground->SetSize(W, H);
    FBackgroundStale = true;
  }
  const bool Transparent = FOptions.Contains(fpoTransparent);
  const TColor ParentColor = GetParent() ? GetParent()->GetColor() : clBtnFace;
  // A parent that changed its colour since makes the copy stale too: the
  // buffer is drawn transparent in the parent's colour of now.
  if (Transparent && (FBackgroundStale || FBackgroundFill != ParentColor)) {
    FBackground->Canvas()->Brush()->SetColor(ParentColor);
    FBackground->Canvas()->FillRect(TRect(0, 0, W, H));
    FBackgroundStale = false;
    FBackgroundFill = ParentColor;
  }
  TCanvas* B = FBuffer->Canvas();
  // Each frame starts from the background copy, which wipes the caption and the gradients of the
  // frame before.
  B->CopyRect(TRect(0, 0, W, H), FBackground->Canvas(), TRect(0, 0, W, H));
  const HDC DC = B->GetHandle();
  TRect R(0, 0, W - 1, H - 1);
  R = DrawBoxEx(DC, R, crvAllSides, FBevelInner, FBevelOuter, FBevelBold, FColors->GetBackground(), Transparent);
  R.Top += 1;
  // At 0 percent neither the gradients nor the gaps are drawn, just the box and the caption. Above
  // 0 the back gradient goes first, because the front one covers part of it.
  if (FPercent > 0) {
    FGradientBack->Draw(DC, R, psSolid, 1);
    FGradient->Draw(DC, R, psSolid, 1);
    if (!Transparent && FInterspace > 0) {
      B->Brush()->SetStyle(bsSolid);
      B->Brush()->SetColor(FColors->GetBackground());
      // In 64 bits: Step and Interspace may be as large as Integer goes.
      const Int64 Pitch = std::max<Int64>(1, Int64(FStep) + FInterspace);
      const Int64 Count = W / Pitch + 2 - R.Left;
      // Each pitch starts with a gap in the background colour and leaves Step pixels of gradient
      // after it. With Step 3 and Interspace 1 the gaps are one pixel wide and start at R.Left,
      // R.Left + 4, R.Left + 8 and so on; the last is cut at R.Right.
      Int64 X = R.Left;
      for (Int64 I = 0; I < Count && X < R.Right; ++I, X += Pitch)
        B->FillRect(TRect(Integer(X), R.Top, Integer(std::min<Int64>(X + FInterspace, R.Right)), R.Bottom));
    }
  }
  const String Text = CaptionText();
  Canvas()->SetFont(GetFont());
  const TSize Ext = Canvas()->TextExtent(Text);
  const Integer cx0 = Ext.cx, cy0 = Ext.cy;
  Integer cx = cx0, cy = cy0;
  // Shadow and outline need room around the letters, two pixels each way for each effect: a text
  // of 30 by 13 with both counts as 34 by 17.
  if (FCaptionStyle == fstShadow || FCaptionStyle == fstVolumetric) {
    cx += 2;
    cy += 2;
  }
  if (FOptions.Contains(fpoDelineatedText)) {
    cx += 2;
    cy += 2;
  }
  const Integer A = FCaptionAlignment == taLeftJustify ? 0 : FCaptionAlignment == taRightJustify ? 1 : 2;
  Integer X = 0, Y = 0;
  switch (FCaptionDirection) {
    // For W 150 and cx 32 the text starts at 2 when left aligned, at 118 when right aligned and at
    // 59 when centred.
    case fldLeftRight:
      X = A == 0 ? 2 : A == 1 ? W - cx : (W - cx) / 2;
      Y = (H - cy) / 2;
      break;
    case fldRightLeft:
      X = A == 0 ? W + cx0 - cx - 2 : A == 1 ? cx0 : (W + cx) / 2;
      Y = cy0;
      break;
    case fldUpDown:
      X = cy0;
      Y = A == 0 ? 1 : A == 1 ? H - cx : (H - cx) / 2;
      break;
    case fldDownUp:
      X = 2;
      Y = A == 0 ? H + cy0 - cy - 2 : A == 1 ? cx0 - 4 : (H + cx0 + cy0 - cy) / 2;
      break;
  }
  B->Brush()->SetStyle(bsClear);
  ExtTextOutExt(DC, X, Y, TRect(0, 0, W, H), Text, FCaptionStyle, FOptions.Contains(fpoDelineatedText), false,
                GetFont()->GetColor(), FColors->GetDelineate(), FColors->GetHighlight(), FColors->GetShadow(),
                nullptr, nullptr, GetFont());
  // The transparent colour has to be the one the background was filled with above; otherwise the
  // fill would show as a solid block instead of letting the parent through.
  if (Transparent) {
    FBuffer->SetTransparentColor(ParentColor);
    FBuffer->SetTransparent(true);
  } else {
    FBuffer->SetTransparent(false);
  }
  Canvas()->Draw(0, 0, FBuffer.get());
}

}  // namespace kx
