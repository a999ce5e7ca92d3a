// The flying text.
#include "KxcFlyingText.h"

#include <cmath>

#include "KxcUtils.h"
#include "vcl/ExtCtrls.h"

namespace kx {

// A Default value is the one the form file leaves out, so it has to agree with what a newly
// constructed control holds; otherwise a saved control would load with a different setting.
VCL_CLASS_EX(TKxcFlyingText, TKxCustomPanel, &DefaultFactory<TKxcFlyingText>, {
  using C = TKxcFlyingText;
  Published<C>(Rec)
      .Prop("AlignTextHorizontal", &C::GetAlignTextHorizontal, &C::SetAlignTextHorizontal).Default(fhaCenter)
      .Prop("AlignTextVertical", &C::GetAlignTextVertical, &C::SetAlignTextVertical).Default(fvaCenter)
      .Prop("Transparent", &C::GetTransparent, &C::SetTransparent).Default(0)
      .Prop("BackgrColor", &C::GetBackgrColor, &C::SetBackgrColor).Type(TypeInfoColor()).Default(Int64(clBlack))
      .Prop("Gradient", &C::GetGradient, &C::SetGradient)
      .Prop("Gradient3D", &C::GetGradient3D, &C::SetGradient3D)
      .Prop("InteriorOffset", &C::GetInteriorOffset, &C::SetInteriorOffset).Default(0)
      .Prop("ScalePercent", &C::GetScalePercent, &C::SetScalePercent).Default(5)
      .Prop("StepScaleFactor", &C::GetStepScaleFactor, &C::SetStepScaleFactor)
      .Prop("ResultFont", &C::GetResultFont, &C::SetResultFont)
      .Prop("TimerInterval", &C::GetTimerInterval, &C::SetTimerInterval).Default(10)
      .Prop("Active", &C::GetActive, &C::SetActive).Default(0)
      .Prop("ClearOldText", &C::GetClearOldText, &C::SetClearOldText).Default(1)
      .Prop("ClearOldTextWhileDrawing", &C::GetClearOldTextWhileDrawing, &C::SetClearOldTextWhileDrawing).Default(1)
      .Prop("Cycled", &C::GetCycled, &C::SetCycled).Default(0)
      .Prop("Text", &C::GetTextLines, &C::SetTextLines)
      .Prop("FastDraw", &C::GetFastDraw, &C::SetFastDraw).Default(1)
      .Prop("View3D", &C::GetView3D, &C::SetView3D)
      .Prop("Direction", &C::GetDirection, &C::SetDirection).Default(fsdRaising)
      .Prop("ShowTextWhilePassive", &C::GetShowTextWhilePassive, &C::SetShowTextWhilePassive).Default(1)
      .Prop("OnTextLineChanging", &C::OnTextLineChanging)
      .Prop("StepShift", &C::GetStepShift, &C::SetStepShift);
})

TKxcFlyingText::TKxcFlyingText(TComponent* AOwner)
    : TKxCustomPanel(AOwner),
      FGradient(std::make_unique<TKxcGradient>()),
      FGradient3D(std::make_unique<TKxc3DGradient>()),
      FResultFont(std::make_unique<TFont>()),
      FText(std::make_unique<TStringList>()),
      FView3D(std::make_unique<TKxc2DAlign>()),
      FStepShift(std::make_unique<TKxcPointClass>()),
      FTextBitmap(std::make_unique<TBitmap>()),
      FScaled(std::make_unique<TBitmap>()),
      FBackground(std::make_unique<TBitmap>()),
      FTextBuffer(std::make_unique<TBitmap>()),
      FWork(std::make_unique<TBitmap>()),
      FTimer(std::make_unique<TTimer>(nullptr)) {
  SetBounds(Left(), Top(), 105, 105);
  FGradient->SetActive(true);
  FGradient->SetFromColor(clWhite);
  FGradient3D->SetFromColor(clBlack);
  FGradient3D->SetToColor(clGray);
  // What the control starts its gradients with stands for their defaults in form files.
  FGradient->KeepStartValues();
  // The handlers are bound only after the colours, font and lines are set, so setting up the
  // gradients does not trigger a rebuild for each change.
  FGradient3D->KeepStartValues();
  FResultFont->SetName("Times");
  FResultFont->SetStyle(TFontStyles{fsBold});
  FResultFont->SetSize(90);
  FResultFont->SetColor(clWhite);
  FText->Add("Hello");
  FText->Add("World");
  const TNotifyEvent OnStyle = TNotifyEvent::Bind<&TKxcFlyingText::StyleChanged>(this);
  FGradient->OnChanged = OnStyle;
  FGradient3D->OnChanged = OnStyle;
  FView3D->OnChanged = OnStyle;
  // The timer stays off until SetActive turns it on.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(FTimerInterval);
  FTimer->SetOnTimer(TNotifyEvent::Bind<&TKxcFlyingText::TimerFired>(this));
}

// Stops the ticks before the bitmaps and the text that TimerStep uses are destroyed.
TKxcFlyingText::~TKxcFlyingText() { FTimer->SetEnabled(false); }

// Before the first Paint there are no bitmaps to show, and without a parent there is nowhere to
// show them, so the request is dropped.
void TKxcFlyingText::RepaintIfReady() {
  if (FInitialised && GetParent()) Repaint();
}

void TKxcFlyingText::Rebuild() {
  BuildBitmaps();
  RepaintIfReady();
}

void TKxcFlyingText::StyleChanged(TObject*) { Rebuild(); }

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------
void TKxcFlyingText::SetActive(bool V) {
  FActive = V;
  // In the form designer the flag is stored but the timer is left alone, so the text does not move
  // there.
  if (!ComponentState().Contains(csDesigning)) FTimer->SetEnabled(V);
}

// Replaces the lines with trimmed copies; a null V leaves the list empty. The timer is off
// meanwhile, and FLine returns to 0 because the new list may be shorter than the old position.
// Rebuild finds the timer off and leaves it off, so the earlier state comes back only at the end.
void TKxcFlyingText::SetTextLines(TStrings* V) {
  const bool Was = FTimer->GetEnabled();
  FTimer->SetEnabled(false);
  FText->Clear();
  if (V)
    for (Integer I = 0; I < V->Count(); ++I) FText->Add(Trim(V->Strings(I)));
  FLine = 0;
  Rebuild();
  FTimer->SetEnabled(Was);
}

void TKxcFlyingText::SetTimerInterval(Word V) {
  FTimerInterval = V;
  FTimer->SetInterval(V);
}

void TKxcFlyingText::SetScalePercent(Integer V) {
  // The percentage is the smallest size of the zoom relative to the full text, so values outside 1
  // to 99 are ignored and the old one is kept.
  if (V < 1 || V > 99) return;
  FScalePercent = V;
  Rebuild();
}

void TKxcFlyingText::SetStepScaleFactor(Single V) {
  // The size is multiplied or divided by this factor at each tick; a value below 1 would turn the
  // chosen direction round.
  FStepScaleFactor = std::clamp(V, 1.0f, 2.0f);
  Rebuild();
}

void TKxcFlyingText::SetDirection(TcrvScalingDir V) {
  if (FDirection == V) return;
  FDirection = V;
  // At run time nothing is rebuilt: TimerStep reads the direction at every tick, so the zoom turns
  // round from its current size.
  if (ComponentState().Contains(csDesigning)) Rebuild();
}

void TKxcFlyingText::SetAlignTextHorizontal(TcrvHorAlign V) {
  FHorAlign = V;
  Rebuild();
}
void TKxcFlyingText::SetAlignTextVertical(TcrvVertAlign V) {
  FVertAlign = V;
  Rebuild();
}
void TKxcFlyingText::SetBackgrColor(TColor V) {
  FBackgrColor = V;
  FBackgroundStale = true;
  Rebuild();
}
void TKxcFlyingText::SetFastDraw(bool V) {
  if (KxcStore(FFastDraw, V)) Rebuild();
}
void TKxcFlyingText::SetShowTextWhilePassive(bool V) {
  if (KxcStore(FShowTextWhilePassive, V)) Rebuild();
}
void TKxcFlyingText::SetTransparent(bool V) {
  FTransparent = V;
  FBackgroundStale = true;
  Rebuild();
}
void TKxcFlyingText::SetResultFont(TFont* V) {
  if (V && V != FResultFont.get()) FResultFont->Assign(V);
  // No repaint is requested here, so the new font appears with the next paint.
  BuildBitmaps();
}

void TKxcFlyingText::VisibleChanged() {
  TKxCustomPanel::VisibleChanged();
  if (GetVisible()) Rebuild();
}

void TKxcFlyingText::WMSize(TMessage& M) {
  inherited::Dispatch(M);
  // The background bitmap has the control's size, so it has to be drawn again for the new one.
  FBackgroundStale = true;
  Rebuild();
}

void TKxcFlyingText::RepaintBackground() {
  FFullRestore = true;
  RepaintIfReady();
}

void TKxcFlyingText::RemakeBackground() {
  FBackgroundStale = true;
  RepaintIfReady();
}

// ---------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------
void TKxcFlyingText::BuildBitmaps() {
  // Until the first Paint a change of a property only sizes the work bitmap. Paint then sets
  // FInitialised and calls this again for the real build, so loading many properties does not
  // render the text each time.
  if (!FInitialised) {
    FWork->SetSize(Width(), Height());
    return;
  }
  const bool Was = FTimer->GetEnabled();
  FTimer->SetEnabled(false);
  if (FBackgroundStale) {
    FBackground->SetSize(Width(), Height());
    TCanvas* C = FBackground->Canvas();
    C->Brush()->SetStyle(bsSolid);
    // For a transparent control the parent's colour goes down first and GetParentImageRect then
    // draws over it; without a parent the control's own colour is used.
    C->Brush()->SetColor(FTransparent && GetParent() ? GetParent()->GetColor() : FBackgrColor);
    C->FillRect(TRect(0, 0, Width(), Height()));
    if (FTransparent && GetParent()) GetParentImageRect(this, BoundsRect(), C->GetHandle());
  }
  BuildTxtBitmap();
  // Going through size zero discards the old pixels, so nothing of an earlier frame is kept.
  FWork->SetSize(0, 0);
  FWork->SetSize(Width(), Height());
  FTimer->SetEnabled(Was);
  FBackgroundStale = false;
}

// Renders the current line at full size, with its depth layers, into FTextBitmap, then resets the
// drift and the zoom to their starting values. Paint only scales this bitmap, so the costly text
// drawing happens once per line and not once per frame.
void TKxcFlyingText::BuildTxtBitmap() {
  TCanvas* C = FTextBitmap->Canvas();
  C->SetFont(FResultFont.get());
  const Integer Depth = FGradient3D->GetDepth();
  // An empty list, or FLine past its end, gives an empty line and draws no text.
  const String Line = FLine < FText->Count() ? FText->Strings(FLine) : String();
  TSize Ext{0, 0};
  if (FText->Count() > 0) {
    Ext = C->TextExtent(Line);
    // Leaves room for the layers, which lie up to Depth pixels apart: a text of 200 by 50 with
    // Depth 10 needs a bitmap of 210 by 60.
    Ext.cx += Depth;
    Ext.cy += Depth;
  }
  FTextBitmap->SetSize(Ext.cx, Ext.cy);
  FShift = FOldShift = TPoint(0, 0);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBlack);
  C->FillRect(TRect(0, 0, Ext.cx, Ext.cy));
  // Turns an alignment into the offset of the rearmost layer: with Depth 10, 0 gives 0, 1 gives 5
  // and any other value gives 10.
  auto Start = [Depth](Integer A) { return A == 0 ? 0 : A == 1 ? Depth / 2 : Depth; };
  Integer X = Start(FView3D->GetHorizontal()), Y = Start(FView3D->GetVertical());
  C->Brush()->SetStyle(FTransparent ? bsClear : bsSolid);
  const HDC DC = C->GetHandle();
  const TRect All(0, 0, Ext.cx, Ext.cy);
  if (!Line.empty()) {
    C->Brush()->SetStyle(bsClear);
    for (Integer I = 0; I < Depth; ++I) {
      if (FGradient3D->GetGType() != fgtFlat) {
        C->Font()->SetColor(FGradient3D->GetColorFromGradientLine(Word(Depth), Word(I)));
        C->TextOut(X, Y, Line);
      } else {
        FGradient3D->TextOut(DC, Line, All, X, Y);
      }
      // Each layer moves one pixel towards Depth / 2 and then swings around it. With Depth 10 and
      // X starting at 0, the layers lie at 0, 1, 2, 3, 4, 5, 4, 5, 4, 5 and the front text lands
      // at 4.
      Y += Y < Depth / 2 ? 1 : -1;
      X += X < Depth / 2 ? 1 : -1;
    }
    // The layers may have changed the font's colour, so it is set back before the front text is
    // drawn over them.
    C->Font()->SetColor(FResultFont->GetColor());
    FGradient->TextOut(DC, Line, All, X, Y);
  }
  // A receding text starts at full size, the others at ScalePercent of it. A bitmap of 200 by 60
  // at 5 percent starts at 10 by 5: the height is 3 plus the extra 2.
  if (FDirection == fsdRecessing) {
    FWidth = Single(Ext.cx);
    FHeight = Single(Ext.cy);
  } else {
    FWidth = Ext.cx * FScalePercent / 100.0f;
    FHeight = Ext.cy * FScalePercent / 100.0f + 2;
  }
  FOldWidth = FWidth;
  FOldHeight = FHeight;
  if (FClearOldText) FTextBuffer->SetSize(0, 0);
  FScaled->SetSize(0, 0);
  // Full size is enough for every frame, since TimerStep ends the line once the text would grow
  // beyond it.
  FScaled->SetSize(Ext.cx, Ext.cy);
  FScaled->Canvas()->Brush()->SetColor(clBlack);
  FScaled->Canvas()->FillRect(All);
  FFullRestore = true;
}

void TKxcFlyingText::TimerFired(TObject*) { TimerStep(); }

// Advances the zoom by one step. When the size leaves its range it moves on to the next line, and
// otherwise it only asks for a repaint.
void TKxcFlyingText::TimerStep() {
  if (FText->Count() == 0) {
    SetActive(false);
    return;
  }
  if (FDirection == fsdRecessing) {
    // When shrinking, the previous size is the larger one and must be kept, so that Paint restores
    // the rim the text has just left. When growing, the new size covers the old, so both are set
    // alike.
    FOldWidth = FWidth;
    FOldHeight = FHeight;
    FWidth /= FStepScaleFactor;
    FHeight /= FStepScaleFactor;
  } else {
    FWidth *= FStepScaleFactor;
    FHeight *= FStepScaleFactor;
    FOldWidth = FWidth;
    FOldHeight = FHeight;
  }
  const Single TW = Single(FTextBitmap->GetWidth()), TH = Single(FTextBitmap->GetHeight());
  const Single P = FScalePercent / 100.0f;
  // With a full width of 200, 5 percent and a factor of 2, a receding text passes 100, 50, 25 and
  // 12.5; the next step, 6.25, is below 10 and ends the line.
  if (FWidth < TW * P || FWidth > TW || FHeight < TH * P || FHeight > TH) {
    vcl::TComponentWatch Watch(this);
    // A copy keeps the handler alive should it free this control.
    if (const TTextLineChangingEvent E = OnTextLineChanging) E(this, FLine);
    // The handler may have freed this control, so no member may be touched after that.
    if (Watch.Gone()) return;
    ++FLine;
    if (FLine >= FText->Count()) {
      FLine = 0;
      // An uncycled run stops after the last line, with the bitmaps prepared for the first one.
      if (!FCycled) {
        SetActive(false);
        BuildBitmaps();
        return;
      }
    }
    BuildTxtBitmap();
  } else {
    // In the middle of a line, Paint needs to restore only the area the text touches.
    FFullRestore = false;
  }
  RepaintIfReady();
}

// Works out where a text of A by B goes on the control (Dest) and which part of it is seen
// (Source). Centred on a width of 100, a text 60 wide lands at X 20 with Source 0, while one 140
// wide lands at 0 with Source 20, cropped evenly on both sides. The drift S moves only Dest.
void TKxcFlyingText::Place(Single A, Single B, const TPoint& S, TRect& Dest, TPoint& Source) const {
  const Integer W = Width(), H = Height(), AI = Integer(A), BI = Integer(B);
  Integer X = 0, Y = 0;
  switch (FHorAlign) {
    case fhaLeft: X = 0; Source.X = 0; break;
    case fhaCenter: X = std::max(0, (W - AI) / 2); Source.X = std::max(0, (AI - W) / 2); break;
    case fhaRight: X = std::max(0, W - AI); Source.X = std::max(0, AI - W); break;
  }
  switch (FVertAlign) {
    case fvaTop: Y = 0; Source.Y = 0; break;
    case fvaCenter: Y = std::max(0, (H - BI) / 2); Source.Y = std::max(0, (BI - H) / 2); break;
    case fvaBottom: Y = std::max(0, H - BI); Source.Y = std::max(0, BI - H); break;
  }
  X += S.X;
  Y += S.Y;
  Dest = TRect(X, Y, X + std::min(W, AI), Y + std::min(H, BI));
}

void TKxcFlyingText::Paint() {
  if (!FInitialised) {
    // Must be set before BuildBitmaps, which otherwise returns without building anything.
    FInitialised = true;
    FBackgroundStale = true;
    BuildBitmaps();
  }
  TCanvas* C = Canvas();
  const Integer SW = Integer(FWidth), SH = Integer(FHeight);
  TCanvas* SC = FScaled->Canvas();
  SC->Brush()->SetStyle(bsSolid);
  SC->Brush()->SetColor(clBlack);
  // The previous frame may have been larger, and its edges would show around a smaller text.
  SC->FillRect(TRect(0, 0, FScaled->GetWidth(), FScaled->GetHeight()));
  if (SW > 0 && SH > 0 && !FTextBitmap->GetEmpty()) SC->StretchDraw(TRect(0, 0, SW, SH), FTextBitmap.get());
  TRect D, P;
  TPoint DS, PS;
  // D is the place of this frame and P that of the previous one; the fast path has to cover both.
  Place(FWidth, FHeight, FShift, D, DS);
  Place(FOldWidth, FOldHeight, FOldShift, P, PS);
  const bool Show = FShowTextWhilePassive || FActive;
  auto DrawText = [&](TBitmap* Target, const TRect& Into) {
    TRect R(0, 0, Target->GetWidth(), Target->GetHeight());
    // Only the left and top of Into are used, which is why the callers pass zero for the other
    // two.
    CreateBitmapExt(Target->Canvas()->GetHandle(), FTextBuffer.get(), R, Into.Left, Into.Top, fwoNone, fdsDefault,
                    FTransparent, clBlack, 0);
  };
  if (FFastDraw) {
    if (FFullRestore && (FClearOldText || !FActive)) {
      C->Draw(0, 0, FBackground.get());
      FFullRestore = true;
    }
    FTextBuffer->SetSize(D.Width(), D.Height());
    P.Right += std::abs(FShift.X - FOldShift.X);
    P.Bottom += std::abs(FShift.Y - FOldShift.Y);
    // Widens P to the box around the old and new places, so one copy both erases the old text and
    // shows the new one without flicker between them.
    P.Left = std::min(P.Left, D.Left);
    P.Top = std::min(P.Top, D.Top);
    P.Right = std::max(P.Right, D.Right);
    P.Bottom = std::max(P.Bottom, D.Bottom);
    // Only the part on the control is recomposed: a large StepShift takes the
    // text far off it, and a work bitmap of the whole way would not be made.
    P.Left = std::clamp(P.Left, 0, Width());
    P.Top = std::clamp(P.Top, 0, Height());
    // Clamped from P.Left, already limited above, so the width cannot turn negative; a text wholly
    // off the control gives 0, and the work bitmap is then made one pixel wide.
    P.Right = std::clamp(P.Right, P.Left, Width());
    P.Bottom = std::clamp(P.Bottom, P.Top, Height());
    FWork->SetSize(std::max(1, P.Width()), std::max(1, P.Height()));
    if (FDirection == fsdRecessing) {
      FTextBuffer->Canvas()->Brush()->SetColor(clBlack);
      FTextBuffer->Canvas()->FillRect(TRect(0, 0, D.Width(), D.Height()));
    }
    FTextBuffer->Canvas()->CopyRect(TRect(0, 0, D.Width(), D.Height()), SC,
                                    TRect(DS.X, DS.Y, DS.X + D.Width(), DS.Y + D.Height()));
    const TRect WR(0, 0, FWork->GetWidth(), FWork->GetHeight());
    // Taking the stored background wipes the previous frame; taking the control's own canvas keeps
    // what is on it, so earlier frames remain as a trail.
    FWork->Canvas()->CopyRect(WR, FClearOldTextWhileDrawing ? FBackground->Canvas() : C,
                              TRect(P.Left, P.Top, P.Left + WR.Right, P.Top + WR.Bottom));
    // The work bitmap begins at P, so the text's place is made relative to it: D.Left 30 with
    // P.Left 25 draws at 5.
    if (Show) DrawText(FWork.get(), TRect(D.Left - P.Left, D.Top - P.Top, 0, 0));
    C->Draw(P.Left, P.Top, FWork.get());
  } else {
    // The slower path composes the whole control in every frame, so it needs neither the old place
    // nor FFullRestore.
    FTextBuffer->SetSize(Width(), Height());
    FWork->SetSize(Width(), Height());
    const TRect All(0, 0, Width(), Height());
    FWork->Canvas()->CopyRect(All, FBackground->Canvas(), All);
    FTextBuffer->Canvas()->Brush()->SetColor(clBlack);
    FTextBuffer->Canvas()->FillRect(All);
    if (Show) {
      FTextBuffer->Canvas()->CopyRect(D, SC, TRect(DS.X, DS.Y, DS.X + D.Width(), DS.Y + D.Height()));
      DrawText(FWork.get(), TRect(0, 0, 0, 0));
    }
    C->Draw(0, 0, FWork.get());
  }
  // Kept before the drift is added, so the next paint knows where this frame lay. The drift
  // advances with each paint, not with each tick.
  FOldShift = FShift;
  // The drift stops growing far beyond any screen, so it never overflows.
  auto Drift = [](Integer A, Integer B) {
    // The sum is made in 64 bits, because two large Integer values could overflow before the clamp
    // applied.
    return Integer(std::clamp<Int64>(Int64(A) + B, -0x1FFFFFFF, 0x1FFFFFFF));
  };
  FShift.X = Drift(FShift.X, FStepShift->GetX());
  FShift.Y = Drift(FShift.Y, FStepShift->GetY());
  if (ComponentState().Contains(csDesigning)) {
    C->Pen()->SetColor(clBlack);
    C->Pen()->SetStyle(psDash);
    // With a clear brush the rectangle is only an outline, and the text drawn before it stays
    // visible.
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(0, 0, Width(), Height());
  }
}

}  // namespace kx
