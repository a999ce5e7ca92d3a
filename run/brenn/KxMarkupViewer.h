// A windowed viewer for longer markup text (KxMarkupCommon.h) with a
// vertical scroll bar. The text is laid out into an off-screen bitmap as
// wide as the area left of the bar; only the lines inside the view are
// drawn. Its parser starts from 12-point black "Arial" whatever the Font.
#pragma once

#include <memory>

#include "KxExControls.h"
#include "KxMarkupCommon.h"
#include "vcl/StdCtrls.h"

namespace kx {

class TKxMarkupViewer : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxMarkupViewer, TKxExCustomControl)
 public:
  explicit TKxMarkupViewer(TComponent* AOwner);
  ~TKxMarkupViewer() override;

  String GetText() const { return FText; }
  // Normalised, parsed and measured; a new text shows from its top.
  void SetText(const String& V);
  TColor GetBackColor() const { return FBackColor; }
  void SetBackColor(TColor V);
  Integer GetMarginLeft() const { return FMarginLeft; }
  void SetMarginLeft(Integer V);
  Integer GetMarginRight() const { return FMarginRight; }
  void SetMarginRight(Integer V);
  Integer GetMarginTop() const { return FMarginTop; }
  void SetMarginTop(Integer V);

  // Null until the window exists.
  TScrollBar* ScrollBar() const { return FScrollBar.get(); }
  TBitmap* DrawBitmap() const { return FDrawBitmap.get(); }
  Integer ViewTop() const { return FViewTop; }
  Integer ViewBottom() const { return FViewBottom; }
  // The height of the document at the last layout, in pixels.
  Integer DocumentHeight() const { return FDocumentHeight; }
  const TKxHTMLElementStack& Elements() const { return *FElements; }

 protected:
  void CreateWnd() override;
  void Paint() override;

 private:
  void ScrollViewer(TObject* Sender);
  void RenderHTML();
  std::unique_ptr<TScrollBar> FScrollBar;
  std::unique_ptr<TBitmap> FDrawBitmap;
  std::unique_ptr<TBitmap> FMeasure;
  Integer FViewTop = 0, FViewBottom = 0, FDocumentHeight = 0;
  std::unique_ptr<TKxHTMLElementStack> FElements, FTags;
  TColor FBackColor = clWhite;
  Integer FMarginLeft = 5, FMarginRight = 5, FMarginTop = 5;
  String FText;
};

}  // namespace kx
