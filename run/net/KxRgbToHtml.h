// Colours as the six hexadecimal digits RRGGBB of HTML and back.
#pragma once

#include "gfx/Graphics.h"
#include "KxComponent.h"

namespace kx {

class TKxRGBToHTML : public TKxComponent {
  VCL_DECLARE_CLASS(TKxRGBToHTML, TKxComponent)
 public:
  explicit TKxRGBToHTML(TComponent* AOwner);
  TColor GetRGBColor() const { return FRGBColor; }
  // A system colour is written as its current RGB value.
  void SetRGBColor(TColor Value);
  const String& GetHTMLColor() const { return FHTMLColor; }
  // Only six hexadecimal digits are taken (their letter case kept); any other
  // text changes nothing.
  void SetHTMLColor(const String& Value);

 private:
  TColor FRGBColor = clBlack;
  String FHTMLColor = "000000";
};

String RgbToHtml(TColor Color);
// 0 (black) for a text that is not six hexadecimal digits.
TColor HtmlToRgb(const String& Text);

}  // namespace kx
