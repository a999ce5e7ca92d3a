// A label that draws a small HTML-like markup: <b>, <i>, <u>, <s>, <br>,
// <font color=... size=... face=...>, <a href="..."> links and the entities
// &lt; &gt; &amp; &quot; &nbsp;. Other tags are dropped from the text.
// A click on a link fires OnHyperLinkClick with the link's target.
#pragma once

#include <vector>

#include "KxLabel.h"

namespace kx {
using namespace vcl;

using THyperLinkClick = TEvent<void(TObject* Sender, String LinkName)>;

class TKxCustomHTLabel : public TKxCustomLabel {
  VCL_DECLARE_CLASS(TKxCustomHTLabel, TKxCustomLabel)
 public:
  explicit TKxCustomHTLabel(TComponent* AOwner);
  void AdjustBounds() override;
  // The markup without its tags, as it reads (lines joined with "\n").
  String PlainText();
  // The link under a client point, or "".
  String LinkAt(Integer X, Integer Y);
  THyperLinkClick OnHyperLinkClick;

 protected:
  struct TRun {
    String Text;
    TFontStyles Style;
    TColor Color = clNone;
    Integer Size = 0;
    String Face;
    String Link;
    bool Break = false;  // a line break before this run
    TRect Bounds;        // where it was last drawn
  };
  std::vector<TRun> Parse(const String& Markup);
  // Lays the runs out from Origin; draws them when Draw, and gives the extent.
  TSize Layout(TCanvas* C, std::vector<TRun>& Runs, TPoint Origin, bool Draw);
  void Paint() override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void ApplyRunFont(TCanvas* C, const TRun& R);
  std::vector<TRun> FRuns;
  TCursor FSavedCursor = crDefault;
  bool FOverLink = false;
};

class TKxHTLabel : public TKxCustomHTLabel {
  VCL_DECLARE_CLASS(TKxHTLabel, TKxCustomHTLabel)
 public:
  using TKxCustomHTLabel::TKxCustomHTLabel;
};

}  // namespace kx
