// The airbrush: soft dabs of one colour in one of seven shapes.
#pragma once

#include "KxComponentBase.h"

namespace vcl {
class TBitmap;
class TCanvas;
using TColor = Integer;
}  // namespace vcl

namespace kx {

enum TKxAirBrushShape : Byte { absRound, absSquare, absLeftSlash, absRightSlash, absHorizontal, absVertical, absSpray };
VCL_DECLARE_ENUM(TKxAirBrushShape)

class TKxAirBrush : public TKxComponent {
  VCL_DECLARE_CLASS(TKxAirBrush, TKxComponent)
 public:
  explicit TKxAirBrush(TComponent* AOwner);
  ~TKxAirBrush() override;

  // Paints one dab centred on (X, Y).
  void Draw(TCanvas* ACanvas, Integer X, Integer Y);
  // True when more than Interval milliseconds have passed since the last
  // dab; the time of the dab is then now.
  bool GetAir();
  void MakeBrush();
  void MakeSpray();

  Integer GetSize() const { return FSize; }
  void SetSize(Integer V);  // 10 .. 200; others are ignored
  TColor GetColor() const { return FColor; }
  void SetColor(TColor V);
  Integer GetIntensity() const { return FIntensity; }
  void SetIntensity(Integer V);  // 1 .. 100; others are ignored
  TKxAirBrushShape GetShape() const { return FShape; }
  void SetShape(TKxAirBrushShape V);
  Integer GetInterval() const { return FInterval; }
  void SetInterval(Integer V) { FInterval = V; }

  // The dab mask: white background, the shape in the brush colour.
  TBitmap* BrushImage() const { return FBitmap; }

 private:
  TBitmap* FBitmap;
  Integer FSize = 40;
  TColor FColor = 0;
  Integer FIntensity = 10;
  TKxAirBrushShape FShape = absRound;
  Integer FInterval = 100;
  Cardinal FLastAir = 0;
};

}  // namespace kx
