#include "KxZEBUtils.h"

#include <cstdlib>
#include <cstring>

namespace kx {

Integer RectWidth(const TRect& R) { return std::abs(R.Right - R.Left); }

Integer RectHeight(const TRect& R) { return std::abs(R.Bottom - R.Top); }

Integer DrawText(TCanvas* Canvas, const String& Text, Integer Len, TRect& R, Integer Flags) {
  return DrawText(Canvas, Text.c_str(), Len, R, Flags & ~Integer(DT_MODIFYSTRING));
}

Integer DrawText(TCanvas* Canvas, const char* Text, Integer Len, TRect& R, Integer Flags) {
  if (!Canvas) return 0;
  size_t Size = Text ? std::strlen(Text) : 0;
  // A length past the end of the text draws what there is, never beyond it.
  if (Len >= 0 && size_t(Len) < Size) Size = size_t(Len);
  String S(Text ? Text : "", Size);
  return Canvas->DC()->DrawText(S, R, Cardinal(Flags) & ~DT_MODIFYSTRING);
}

}  // namespace kx
