// A windowless label showing markup text (KxMarkupCommon.h), wrapped to its
// width, with left, right or centred lines, margins and optional automatic
// sizing. Layout and drawing are redone on every paint.
#pragma once

#include <memory>

#include "KxExControls.h"
#include "KxMarkupCommon.h"

namespace kx {

class TKxMarkupLabel : public TKxExPubGraphicControl {
  VCL_DECLARE_CLASS(TKxMarkupLabel, TKxExPubGraphicControl)
 public:
  explicit TKxMarkupLabel(TComponent* AOwner);
  ~TKxMarkupLabel() override;

  String GetText() const { return FText; }
  // Normalised (CR LF to a blank, trailing blanks dropped), then parsed.
  void SetText(const String& V);
  Integer GetMarginLeft() const { return FMarginLeft; }
  void SetMarginLeft(Integer V);
  Integer GetMarginRight() const { return FMarginRight; }
  void SetMarginRight(Integer V);
  Integer GetMarginTop() const { return FMarginTop; }
  void SetMarginTop(Integer V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  void SetAutoSize(bool V) override;
  // Parses the text again from the label's font and measures the runs.
  void Refresh();

  // The runs of the last parse, in document order.
  const TKxHTMLElementStack& Elements() const { return *FElements; }

 protected:
  void DefineProperties(TFiler* Filer) override;
  void Paint() override;
  void FontChanged() override;

 private:
  void RenderHTML();
  std::unique_ptr<TKxHTMLElementStack> FElements, FTags;
  std::unique_ptr<TBitmap> FMeasure;  // a canvas for measuring before there is a parent
  Integer FMarginLeft = 5, FMarginRight = 5, FMarginTop = 5;
  TAlignment FAlignment = taLeftJustify;
  String FText;
};

}  // namespace kx
