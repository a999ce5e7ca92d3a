// Helpers shared by the effect files of KxPaintFX.
#pragma once

#include <cmath>
#include <memory>

#include "gfx/Graphics.h"
#include "KxBrennConst.h"
#include "KxPaintFX.h"

namespace kx::fx {

// One pixel of a 24-bit scan line.
struct TPx {
  Byte B, G, R;
};
static_assert(sizeof(TPx) == 3);

// Round to nearest, halves to even (the default floating-point mode).
inline Integer RoundI(double V) { return Integer(std::nearbyint(V)); }

inline Integer ClampToRange(Integer V, Integer Lo, Integer Hi) { return V > Hi ? Hi : (V < Lo ? Lo : V); }
inline Byte ClampToByte(Integer V) { return Byte(V < 0 ? 0 : (V > 255 ? 255 : V)); }
inline Byte ClampToByte64(int64_t V) { return Byte(V < 0 ? 0 : (V > 255 ? 255 : V)); }
inline Byte ClampToByte(double V) { return Byte(V < 0 ? 0 : (V > 255 ? 255 : RoundI(V))); }

float AngleOf(float X, float Y);

inline TPx* Row(TBitmap* B, Integer Y) { return static_cast<TPx*>(B->ScanLine(Y)); }

// Raises a clear error naming the operation.
[[noreturn]] void Fail(const char* Op, const String& What);
void NeedBitmap(const char* Op, TBitmap* B);
// At least one pixel wide and high.
void NeedPixels(const char* Op, TBitmap* B);
void NeedNonZero(const char* Op, const char* Arg, double V);

// A 24-bit copy of a bitmap.
std::unique_ptr<TBitmap> Copy24(TBitmap* Src);

// Sets a bitmap to 24-bit for the length of an effect and gives it its old
// pixel format back at the end.
class TTemp24 {
 public:
  explicit TTemp24(TBitmap* B);
  ~TTemp24();
  TTemp24(const TTemp24&) = delete;
  TTemp24& operator=(const TTemp24&) = delete;

 private:
  TBitmap* FBitmap;
  TPixelFormat FOld;
};

}  // namespace kx::fx
