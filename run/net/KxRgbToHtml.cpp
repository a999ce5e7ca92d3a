/*
 * Keeps a colour and its six-digit text in step: setting either one recomputes the other. The two
 * free functions do a single conversion through a temporary component that has no owner.
 */
#include "KxRgbToHtml.h"

#include "SysUtils.h"

namespace kx {

VCL_CLASS_EX(TKxRGBToHTML, TKxComponent, &DefaultFactory<TKxRGBToHTML>, {
  using C = TKxRGBToHTML;
  Published<C>(Rec)
      .Prop("RGBColor", &C::GetRGBColor, &C::SetRGBColor)
      .Default(0)
      .Prop("HTMLColor", &C::GetHTMLColor, &C::SetHTMLColor);
})

TKxRGBToHTML::TKxRGBToHTML(TComponent* AOwner) : TKxComponent(AOwner) { SetRGBColor(clBlack); }

void TKxRGBToHTML::SetRGBColor(TColor Value) {
  FRGBColor = Value;
  Cardinal Rgb = Cardinal(ColorToRGB(Value));
  // TColor holds red in its lowest byte while HTML writes red first, so the bytes go out from low
  // to high: 0x0080FF becomes "FF8000".
  FHTMLColor = Format("%.2X%.2X%.2X", {Integer(Rgb & 0xFF), Integer((Rgb >> 8) & 0xFF), Integer((Rgb >> 16) & 0xFF)});
}

void TKxRGBToHTML::SetHTMLColor(const String& Value) {
  if (Value.size() != 6) return;
  Integer Part[3];
  for (Integer I = 0; I < 3; ++I) {
    Integer V = 0;
    for (Integer K = 0; K < 2; ++K) {
      char C = Value[size_t(I * 2 + K)];
      Integer D = C >= '0' && C <= '9' ? C - '0' : C >= 'a' && C <= 'f' ? C - 'a' + 10 : C >= 'A' && C <= 'F' ? C - 'A' + 10 : -1;
      // Neither field is written before the loops are done, so a bad digit leaves the old colour
      // and text in place.
      if (D < 0) return;
      V = V * 16 + D;
    }
    Part[I] = V;
  }
  FRGBColor = TColor(Part[0] + Part[1] * 256 + Part[2] * 65536);
  FHTMLColor = Value;
}

String RgbToHtml(TColor Color) {
  TKxRGBToHTML C(nullptr);
  C.SetRGBColor(Color);
  return C.GetHTMLColor();
}

TColor HtmlToRgb(const String& Text) {
  TKxRGBToHTML C(nullptr);
  C.SetHTMLColor(Text);
  return C.GetRGBColor();
}

}  // namespace kx
