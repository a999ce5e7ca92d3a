/*
 * Paints dabs by blending a mask into whatever the canvas already shows. Changing the size, colour
 * or shape redraws the mask in FBitmap through MakeBrush, while the intensity is read only when
 * Draw blends. Draw copies the canvas under the dab, mixes a copy of the mask into it and puts the
 * result back. Draw does not look at the clock: a caller that wants a steady rate asks GetAir
 * before each dab.
 */
#include "KxAirBrush.h"

#include <memory>
#include <vector>

#include "KxPaintFX.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "gfx/Graphics.h"

namespace kx {

VCL_ENUM(TKxAirBrushShape, absRound, absSquare, absLeftSlash, absRightSlash, absHorizontal, absVertical, absSpray)

VCL_CLASS_EX(TKxAirBrush, TKxComponent, &DefaultFactory<TKxAirBrush>, {
  using P = TKxAirBrush;
  Published<P>(Rec)
      .Prop("Size", &P::GetSize, &P::SetSize).Default(40)
      .Prop("Color", &P::GetColor, &P::SetColor).Default(0)
      .Prop("Intensity", &P::GetIntensity, &P::SetIntensity).Default(10)
      .Prop("Shape", &P::GetShape, &P::SetShape).Default(absRound)
      .Prop("Interval", &P::GetInterval, &P::SetInterval).Default(100);
})

TKxAirBrush::TKxAirBrush(TComponent* AOwner) : TKxComponent(AOwner), FBitmap(new TBitmap()) {
  FLastAir = GetTickCount();
}

TKxAirBrush::~TKxAirBrush() { delete FBitmap; }

void TKxAirBrush::SetSize(Integer V) {
  if (V == FSize || V < 10 || V > 200) return;
  FSize = V;
  MakeBrush();
}

void TKxAirBrush::SetColor(TColor V) {
  FColor = V;
  MakeBrush();
}

void TKxAirBrush::SetIntensity(Integer V) {
  if (V == FIntensity || V < 1 || V > 100) return;
  FIntensity = V;
}

void TKxAirBrush::SetShape(TKxAirBrushShape V) {
  FShape = V;
  MakeBrush();
}

// With an interval of 100 and the last dab at tick 1000, tick 1100 still answers false and tick
// 1101 true. A negative interval counts as 0.
bool TKxAirBrush::GetAir() {
  const Cardinal Now = GetTickCount();
  // The difference of two 32-bit tick values survives the counter's wrap.
  if (Cardinal(Now - FLastAir) > Cardinal(FInterval < 0 ? 0 : FInterval)) {
    FLastAir = Now;
    return true;
  }
  return false;
}

void TKxAirBrush::MakeBrush() {
  const Integer S = FSize, Q = S / 4;
  FBitmap->SetTransparent(false);
  FBitmap->SetSize(S, S);
  TCanvas* C = FBitmap->Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, S, S));
  C->Pen()->SetStyle(psClear);
  C->Brush()->SetColor(FColor);
  switch (FShape) {
    case absRound: C->Ellipse(0, 0, S, S); break;
    case absSquare: C->Rectangle(0, 0, S, S); break;
    // For S = 40, Q is 10 and the corners are (0,0), (10,0), (39,39) and (29,39).
    case absLeftSlash: C->Polygon({TPoint(0, 0), TPoint(Q, 0), TPoint(S - 1, S - 1), TPoint(S - Q - 1, S - 1)}); break;
    case absRightSlash: C->Polygon({TPoint(0, S - 1), TPoint(Q, S - 1), TPoint(S - 1, 0), TPoint(S - Q - 1, 0)}); break;
    case absHorizontal: C->Rectangle(0, Q, S - 1, S - Q - 1); break;
    case absVertical: C->Rectangle(Q, 0, S - Q - 1, S - 1); break;
    case absSpray: MakeSpray(); break;
  }
  FBitmap->SetTransparentColor(clWhite);
  FBitmap->SetTransparent(true);
}

// Adds dots to the background MakeBrush has just filled, on every third pixel strictly inside the
// circle. With S = 40, M is 20: (3,12) gives 289 + 64 = 353 < 400 and is set, (0,0) gives 800 and
// is not.
void TKxAirBrush::MakeSpray() {
  const Integer S = FSize, M = S / 2;
  TCanvas* C = FBitmap->Canvas();
  for (Integer X = 0; X < S; X += 3)
    for (Integer Y = 0; Y < S; Y += 3)
      if ((X - M) * (X - M) + (Y - M) * (Y - M) < M * M) C->SetPixel(X, Y, FColor);
}

void TKxAirBrush::Draw(TCanvas* ACanvas, Integer X, Integer Y) {
  if (!ACanvas || FBitmap->GetEmpty()) return;
  const Integer S = FSize, Left = X - S / 2, Top = Y - S / 2;
  auto Back = std::make_unique<TBitmap>();
  Back->SetSize(FBitmap->GetWidth(), FBitmap->GetHeight());
  Back->Canvas()->CopyRect(TRect(0, 0, S, S), ACanvas, TRect(Left, Top, Left + S, Top + S));
  // The blend works on a copy, so the mask keeps its own transparency and pixel format for the
  // next dab.
  auto Shape = std::make_unique<TBitmap>();
  Shape->Assign(FBitmap);
  Shape->SetTransparent(false);
  TBitmap* Result = new TBitmap();
  std::unique_ptr<TBitmap> OwnResult(Result);
  Back->SetPixelFormat(pf24bit);
  Shape->SetPixelFormat(pf24bit);
  Result->SetPixelFormat(pf24bit);
  TKxPaintFX::Blend2(Back.get(), Shape.get(), Result, float(FIntensity / 100.0));
  Result->SetTransparentColor(clWhite);
  Result->SetTransparent(true);
  ACanvas->Draw(Left, Top, Result);
}

}  // namespace kx
