// The Brenn effects library: class-level operations on 24-bit bitmaps
// (three bytes a pixel, blue, green, red; row 0 at the top).
#pragma once

#include "KxTypes.h"
#include "gfx/Types.h"

namespace vcl {
// Declares the effects as static operations that take bitmaps by pointer and write into a
// destination or back into the bitmap passed in, so an instance holds nothing they need.
// Reconstruction filters are plain functions of one signature, listed with a name and a width in a
// table whose entries match the filter and width parameters of Stretch. TBitmap is merely forward
// declared, as pointers and references are enough here.
class TBitmap;
using TColor = Integer;
}

namespace kx {

// Styles of the light and effect brushes of the paint image control; the
// effects themselves read only mbHor .. mbSplitWaste.
enum TLightBrush : Byte {
  // The order matters: SqueezeHor accepts its styles by comparing against mbHor and mbRound2, and
  // the name list given to VCL_ENUM follows the same sequence.
  lbBrightness, lbContrast, lbSaturation, lbFisheye, lbrotate, lbtwist, lbrimple,
  mbHor, mbTop, mbBottom, mbDiamond, mbWaste, mbRound, mbRound2, mbSplitRound, mbSplitWaste
};
VCL_DECLARE_ENUM(TLightBrush)

// A reconstruction filter: the weight at a distance from the sample centre.
using TKxResampleFilter = float (*)(float);

// Pairs a filter with the width that belongs to it, so that both can be handed to Stretch
// together.
struct TKxResampleEntry {
  const char* Name;
  TKxResampleFilter Filter;
  float Width;
};

float BoxFilter(float X);
float TriangleFilter(float X);
float HermiteFilter(float X);
float BellFilter(float X);
float SplineFilter(float X);
float Lanczos3Filter(float X);
float MitchellFilter(float X);

// "Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell".
extern const TKxResampleEntry ResampleFilters[7];

// No instance is needed: every operation is static. The component exists so
// that the library can be dropped on a form like its other parts.
class TKxPaintFX : public TComponent {
  VCL_DECLARE_CLASS(TKxPaintFX, TComponent)
 public:
  // Passes the owner to TComponent and sets up nothing else, since the operations are static.
  explicit TKxPaintFX(TComponent* AOwner) : TComponent(AOwner) {}

  // Geometric transforms.
  static void SmoothResize(TBitmap*& Src, TBitmap*& Dst);
  // CX and CY are the turning point in destination coordinates and Angle is in degrees, clockwise
  // when positive. Dst keeps its size but becomes 24-bit.
  static void SmoothRotate(TBitmap*& Src, TBitmap*& Dst, Integer CX, Integer CY, float Angle);
  // Amount scales the lens radius relative to the width of Dst; 0 throws.
  static void FishEye(TBitmap*& Bmp, TBitmap*& Dst, float Amount);
  // Amount is the number of pixels from the centre per radian of twist, so small values twist
  // more. A negative value twists the other way, and 0 throws.
  static void Twist(TBitmap*& Bmp, TBitmap*& Dst, Integer Amount);
  // Amount must be positive and is both the height of the wave and a quarter of its length in
  // pixels. Inference is used by style 2 alone, as a multiplier on the second sine's frequency.
  static void Wave(TBitmap* Clip, Integer Amount, Integer Inference, Integer Style);
  // Styles outside mbHor to mbRound2 throw. Dst is neither resized nor cleared, so whatever lies
  // beside the squeezed rows remains visible.
  static void SqueezeHor(TBitmap* Src, TBitmap* Dst, Integer Amount, TLightBrush Style);
  // Amount is the greatest width of each half and is limited to half the source width. An Amount
  // of 0 draws the source unchanged.
  static void SplitRound(TBitmap* Src, TBitmap* Dst, Integer Amount, TLightBrush Style);
  // Amount is the number of tiles along each side, not their size. Dst takes over the picture and
  // size of Src.
  static void Tile(TBitmap* Src, TBitmap* Dst, Integer Amount);
  // Amount is the position of the fold as a fraction of the width of Src1. All three bitmaps are
  // left at 24 bits, and Dst gets the width of Src1 and the height of Src2.
  static void FoldRight(TBitmap* Src1, TBitmap* Src2, TBitmap* Dst, float Amount);
  // Factor is a fraction of the width of Dst. When it rounds to no pixels or to more than half the
  // width, Dst just receives the drawn source.
  static void Shake(TBitmap* Src, TBitmap* Dst, float Factor);
  // The vertical counterpart of Shake: Factor is a fraction of the height, and columns move
  // instead of rows.
  static void ShakeDown(TBitmap* Src, TBitmap* Dst, float Factor);
  static void FlipDown(TBitmap* Bmp);
  static void FlipRight(TBitmap* Bmp);
  // Overwrites the right half with the mirrored left half, unlike FlipRight, which keeps all
  // pixels.
  static void MirrorRight(TBitmap* Bmp);
  static void MirrorDown(TBitmap* Bmp);
  // Turns a quarter counterclockwise and TurnRight clockwise. Dst is resized to the swapped
  // dimensions and may be Src itself; Src is left at 24 bits.
  static void Turn(TBitmap* Src, TBitmap* Dst);
  static void TurnRight(TBitmap* Src, TBitmap* Dst);
  // Seam is a divisor, so larger values give narrower blended bands; 0 throws.
  static void MakeSeamlessClip(TBitmap*& Clip, Integer Seam);

  // Colour, light and filter effects.
  static void AddColorNoise(TBitmap* Clip, Integer Amount);
  static void AddMonoNoise(TBitmap* Clip, Integer Amount);
  static void Contrast(TBitmap* Clip, Integer Amount);
  static void Lightness(TBitmap* Clip, Integer Amount);
  static void Darkness(TBitmap* Clip, Integer Amount);
  static void Saturation(TBitmap* Clip, Integer Amount);
  static void GrayScale(TBitmap* Clip);
  static void Invert(TBitmap* Src);
  static void KeepBlue(TBitmap* Src, float Factor);
  static void KeepGreen(TBitmap* Src, float Factor);
  static void KeepRed(TBitmap* Src, float Factor);
  static void FilterRed(TBitmap* Src, Integer Min, Integer Max);
  static void FilterGreen(TBitmap* Src, Integer Min, Integer Max);
  static void FilterBlue(TBitmap* Src, Integer Min, Integer Max);
  static void FilterXRed(TBitmap* Src, Integer Min, Integer Max);
  static void FilterXGreen(TBitmap* Src, Integer Min, Integer Max);
  static void FilterXBlue(TBitmap* Src, Integer Min, Integer Max);
  static void SplitLight(TBitmap* Clip, Integer Amount);
  static void Solarize(TBitmap* Src, TBitmap*& Dst, Integer Amount);
  static void Posterize(TBitmap* Src, TBitmap*& Dst, Integer Amount);
  static void Blend(TBitmap* Src1, TBitmap* Src2, TBitmap*& Dst, float Amount);
  static void Blend2(TBitmap* Src1, TBitmap* Src2, TBitmap*& Dst, float Amount);
  static void ExtractColor(TBitmap* Src, TColor AColor);
  static void ExcludeColor(TBitmap* Src, TColor AColor);
  static void SplitBlur(TBitmap* Clip, Integer Amount);
  static void GaussianBlur(TBitmap* Clip, Integer Amount);
  static void Smooth(TBitmap* Src, Integer Amount);
  static void SmoothPoint(TBitmap* Clip, Integer XK, Integer YK);
  static void AntiAlias(TBitmap* Clip);
  static void AntiAliasRect(TBitmap* Clip, Integer XOrigin, Integer YOrigin, Integer XFinal, Integer YFinal);
  static void Emboss(TBitmap*& Bmp);
  static void Spray(TBitmap* Clip, Integer Amount);
  static void Mosaic(TBitmap* Bm, Integer Size);
  static void Trace(TBitmap* Src, Integer Intensity);
  static void ShadowUpLeft(TBitmap* Src);
  static void ShadowUpRight(TBitmap* Src);
  static void ShadowDownLeft(TBitmap* Src);
  static void ShadowDownRight(TBitmap* Src);
  static void SemiOpaque(TBitmap* Src, TBitmap* Dst);
  static void QuartoOpaque(TBitmap* Src, TBitmap* Dst);
  static void SpotLight(TBitmap* Src, Integer Amount, const TRect& Spot);

  // Generated patterns and displacements.
  static void Marble(TBitmap* Src, TBitmap*& Dst, float Scale, Integer Turbulence);
  static void Marble2(TBitmap* Src, TBitmap*& Dst, float Scale, Integer Turbulence);
  static void Marble3(TBitmap* Src, TBitmap*& Dst, float Scale, Integer Turbulence);
  static void Marble4(TBitmap* Src, TBitmap*& Dst, float Scale, Integer Turbulence);
  static void Marble5(TBitmap* Src, TBitmap*& Dst, float Scale, Integer Turbulence);
  static void Marble6(TBitmap* Src, TBitmap*& Dst, float Scale, Integer Turbulence);
  static void Marble7(TBitmap* Src, TBitmap*& Dst, float Scale, Integer Turbulence);
  static void Marble8(TBitmap* Src, TBitmap*& Dst, float Scale, Integer Turbulence);
  static void Plasma(TBitmap* Src1, TBitmap* Src2, TBitmap* Dst, float Scale, float Turbulence);
  static void Mandelbrot(TBitmap* Src, Integer Factor);
  static void MaskMandelbrot(TBitmap* Src, Integer Factor);
  static void DrawMandelJulia(TBitmap* Src, float X0, float Y0, float X1, float Y1, Integer Niter,
                              bool Mandel);
  static void Triangles(TBitmap* Src, Integer Amount);
  static void RippleTooth(TBitmap* Src, Integer Amount);
  static void RippleTriangle(TBitmap* Src, Integer Amount);
  static void RippleRandom(TBitmap* Src, Integer Amount);
  static void TexturizeTile(TBitmap* Src, Integer Amount);
  static void TexturizeOverlap(TBitmap* Src, Integer Amount);
  static void HeightMap(TBitmap* Src, Integer Amount);

  // Filtered resampling into the destination's current size.
  static void Stretch(TBitmap* Src, TBitmap* Dst, TKxResampleFilter Filter, float AWidth);
  static void Grow(TBitmap* Src1, TBitmap* Src2, TBitmap* Dst, float Amount, Integer X, Integer Y);
};

// The palette of DrawMandelJulia; indexes outside 0 .. 15 give white.
TColor PaletteColor16(Integer Index);

}  // namespace kx
