// The library's label: text margins on both sides, a drop shadow, a caption
// and a default colour descendants can supply, and a size request flag.
#pragma once

#include "KxExStdCtrls.h"

namespace kx {
using namespace vcl;

enum TShadowPosition { spLeftTop, spLeftBottom, spRightBottom, spRightTop };
VCL_DECLARE_ENUM(TShadowPosition)

class TKxCustomLabel : public TKxExCustomLabel {
  VCL_DECLARE_CLASS(TKxCustomLabel, TKxExCustomLabel)
 public:
  explicit TKxCustomLabel(TComponent* AOwner);

  Integer GetLeftMargin() const { return FLeftMargin; }
  void SetLeftMargin(Integer V);
  Integer GetRightMargin() const { return FRightMargin; }
  void SetRightMargin(Integer V);
  TColor GetShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor V);
  Integer GetShadowSize() const { return FShadowSize; }
  void SetShadowSize(Integer V);
  TShadowPosition GetShadowPos() const { return FShadowPos; }
  void SetShadowPos(TShadowPosition V);
  // The text the label draws (the caption unless a descendant says else).
  virtual String GetLabelCaption();
  // Recomputes the size when AutoSize is on or a new size was requested.
  void AdjustBounds() override;

 protected:
  // The text colour when the font asks for none of its own.
  virtual TColor GetDefaultFontColor();
  String GetLabelText() override { return GetLabelCaption(); }
  // Fills the background unless transparent; gives the client rectangle.
  TRect PaintBackground();
  void Paint() override;
  void DoDrawText(TRect& Rect, Cardinal Flags) override;
  Integer FLeftMargin = 0;
  Integer FRightMargin = 0;
  TColor FShadowColor = clBtnHighlight;
  Integer FShadowSize = 0;
  TShadowPosition FShadowPos = spRightBottom;
  // Set to make the next AdjustBounds size the label even without AutoSize.
  bool FNeedsResize = false;
};

class TKxLabel : public TKxCustomLabel {
  VCL_DECLARE_CLASS(TKxLabel, TKxCustomLabel)
 public:
  using TKxCustomLabel::TKxCustomLabel;
};

}  // namespace kx
