// The tab styles of the page control through a form file: its styles start
// from other values than the tab control's, and a value set back to the tab
// control's start must come back too.
#include <gtest/gtest.h>

#include <memory>

#include "KxcPage.h"
#include "KxcTab.h"
#include "KxcUtils.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

TEST(ReviewCorvidTabStyles, StyleValuesComeBackWhateverTheControlStartsWith) {
  struct TCase {
    const char* Name;
    // Picks the class of both Src and Dst, so a value the text leaves out can only come from that
    // same class's own start.
    bool Page;
    TColor Normal, Selected;
    TcrvHorAlign NormalAlign, SelectedAlign;
  };
  // In the first row, a writer that compared with the tab control's starts would leave out
  // clBtnFace and fhaLeft. The fresh page control would then keep its own starts and the checks
  // below would fail.
  const TCase Cases[] = {
      {"page control set to the tab control's starts", true, clBtnFace, clBtnFace, fhaLeft, fhaLeft},
      {"page control set away from every start", true, clNavy, clBtnShadow, fhaRight, fhaLeft},
      {"tab control set to the page control's starts", false, clBtnShadow, clBtnFace, fhaCenter, fhaCenter},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TWinControl> Src, Dst;
    if (C.Page) {
      Src = std::make_unique<TKxcPageControl>(nullptr);
      Dst = std::make_unique<TKxcPageControl>(nullptr);
    } else {
      Src = std::make_unique<TKxcTabControl>(nullptr);
      Dst = std::make_unique<TKxcTabControl>(nullptr);
    }
    Src->SetName("RvTabs");
    // Both returns must deduce the same pair type, so the two classes' style getters have to
    // return matching types. The static_cast holds because the loop creates only these two
    // classes.
    auto Styles = [&](TWinControl* W) {
      if (auto* P = dynamic_cast<TKxcPageControl*>(W)) return std::pair{P->GetTabStyle(), P->GetTabSelectedStyle()};
      auto* T = static_cast<TKxcTabControl*>(W);
      return std::pair{T->GetTabStyle(), T->GetTabSelectedStyle()};
    };
    auto [N, S] = Styles(Src.get());
    N->SetBackgrColor(C.Normal);
    S->SetBackgrColor(C.Selected);
    N->SetCaptionHAlign(C.NormalAlign);
    S->SetCaptionHAlign(C.SelectedAlign);
    // Written only after all four setters have run; Dst is still untouched, so whatever it shows
    // later came from this text or its own start.
    const String Text = ComponentToString(Src.get());
    SCOPED_TRACE(Text);
    StringToComponent(Dst.get(), Text);
    auto [DN, DS] = Styles(Dst.get());
    EXPECT_EQ(DN->GetBackgrColor(), C.Normal);
    EXPECT_EQ(DS->GetBackgrColor(), C.Selected);
    EXPECT_EQ(DN->GetCaptionHAlign(), C.NormalAlign);
    EXPECT_EQ(DS->GetCaptionHAlign(), C.SelectedAlign);
  }
  // Styles left as they start write neither value.
  for (bool Page : {false, true}) {
    std::unique_ptr<TWinControl> W;
    if (Page)
      W = std::make_unique<TKxcPageControl>(nullptr);
    else
      W = std::make_unique<TKxcTabControl>(nullptr);
    W->SetName("RvPlain");
    const String Text = ComponentToString(W.get());
    // The search covers the whole text, so one match from either the normal or the selected style
    // fails it.
    EXPECT_EQ(Text.find("BackgrColor"), String::npos) << Text;
    EXPECT_EQ(Text.find("CaptionHAlign"), String::npos) << Text;
  }
}

}  // namespace
