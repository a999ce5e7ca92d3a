// Printing a string list, HTML-formatted lines or a bitmap on the global
// printer, with events for progress and page changes and owner drawing.
#pragma once

#include "KxComponentBase.h"
#include "gfx/Graphics.h"

namespace kx {
using namespace vcl;

using TKxProgressEvent = TEvent<void(TObject* Sender, Integer Current, Integer Total)>;
using TKxNextPageEvent = TEvent<void(TObject* Sender, Integer PageNumber)>;
using TKxPrintMeasureItemEvent =
    TEvent<void(TObject* Sender, TCanvas* ACanvas, Integer AIndex, const String& AItem, Integer& AHeight)>;
using TKxPrintDrawItemEvent =
    TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, Integer AIndex, const String& AItem)>;

// How PrintImage places the bitmap: at the top-left corner, centred on the
// page, or stretched over the whole page.
enum TKxBitmapStyle : Integer { kbsNormal, kbsCentered, kbsStretched };

// The height of a line of simple HTML (<b>, <i>, <u>, <br>, &amp; &lt; &gt;
// &quot; &nbsp;) on Canvas, and drawing it into Rect. Scale is the device's
// dots per inch (the font sizes are in points either way).
Integer KxHTMLTextHeight(TCanvas* Canvas, const String& Text, Integer Scale);
void KxHTMLDrawText(TCanvas* Canvas, const TRect& Rect, const String& Text, Integer Scale);

class TKxPrint : public TKxComponent {
  VCL_DECLARE_CLASS(TKxPrint, TKxComponent)
 public:
  explicit TKxPrint(TComponent* AOwner) : TKxComponent(AOwner) {}
  void Print(TStringList* Value);
  void PrintHTML(TStrings* Value);
  void PrintImage(TBitmap* Value, TKxBitmapStyle Style);
  void Abort();
  Integer GetScaleX() const;
  Integer GetScaleY() const;

  bool GetOwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool Value) { FOwnerDraw = Value; }

  TNotifyEvent OnBeginPrint;
  TNotifyEvent OnFinishedPrint;
  TKxProgressEvent OnProgress;
  TKxNextPageEvent OnNextPage;
  TKxPrintMeasureItemEvent OnMeasureItem;
  TKxPrintDrawItemEvent OnDrawItem;

 protected:
  virtual Integer MeasureItem(TCanvas* ACanvas, Integer AIndex, const String& AItem);
  virtual void DrawItem(TCanvas* ACanvas, const TRect& ARect, Integer AIndex, const String& AItem);

 private:
  template <class Measure, class Draw>
  void PrintLines(TStrings* Value, Measure M, Draw D);
  bool FOwnerDraw = false;
};

}  // namespace kx
