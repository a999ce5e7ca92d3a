// The label (margins, shadow, size requests), the markup label (its markup,
// its links) and the panel's automatic arrangement.
#include "KxHTControls.h"
#include "KxLabel.h"
#include "KxPanel.h"
#include "StdCtrlsTestSupport.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace stdtest;

namespace {

class LabelsPanelsTest : public StdFixture {};

// A label with its own caption and colour, as descendants make them.
class TStatusLikeLabel : public TKxCustomLabel {
 public:
  using TKxCustomLabel::TKxCustomLabel;
  String GetLabelCaption() override { return "Edit"; }
  void RequestSize() {
    FNeedsResize = true;
    AdjustBounds();
  }

 protected:
  TColor GetDefaultFontColor() override { return clRed; }
};

TEST_F(LabelsPanelsTest, LabelMarginsWidenItAndMoveTheText) {
  auto* L = Add<TKxLabel>(10, 10);
  L->SetAutoSize(true);
  L->SetCaption("Hello");
  Integer Plain = L->Width();
  L->SetLeftMargin(20);
  L->SetRightMargin(7);
  EXPECT_EQ(L->Width(), Plain + 27);
  // A right-justified label grows to the left.
  L->SetAlignment(taRightJustify);
  Integer Right = L->Left() + L->Width();
  L->SetCaption("Hello, world");
  EXPECT_EQ(L->Left() + L->Width(), Right);
  F->Show();
  Pump();
  auto Img = RenderControl(L);
  for (Integer Y = 0; Y < L->Height(); ++Y)
    for (Integer X = 0; X < 20; ++X) ASSERT_GT(Luma(Img->Canvas()->GetPixel(X, Y)), 150) << X << "," << Y;
}

TEST_F(LabelsPanelsTest, DescendantCaptionColourAndSizeRequestAreHonoured) {
  auto* L = Add<TStatusLikeLabel>(10, 10, 200, 30);
  L->SetAutoSize(false);
  L->SetTransparent(false);
  L->SetColor(clWhite);
  L->RequestSize();
  EXPECT_LT(L->Width(), 60);  // sized to "Edit" once, without AutoSize
  F->Show();
  Pump();
  auto Img = RenderControl(L);
  bool Red = false;
  for (Integer Y = 0; Y < L->Height(); ++Y)
    for (Integer X = 0; X < L->Width(); ++X) {
      TColor C = ColorToRGB(Img->Canvas()->GetPixel(X, Y));
      Red = Red || ((C & 0xFF) > 200 && ((C >> 8) & 0xFF) < 60 && ((C >> 16) & 0xFF) < 60);
    }
  EXPECT_TRUE(Red);
}

TEST_F(LabelsPanelsTest, LabelShadowFallsToItsSide) {
  auto* L = Add<TKxLabel>(10, 10);
  L->SetAutoSize(true);
  L->SetTransparent(false);
  L->SetColor(clWhite);
  L->SetCaption("I");
  L->SetShadowColor(clBlue);
  L->SetShadowSize(3);
  L->SetShadowPos(spRightBottom);
  F->Show();
  Pump();
  auto Img = RenderControl(L);
  // Blue appears only below or right of the text's own dark pixels.
  Integer FirstDarkY = -1, FirstBlueY = -1;
  for (Integer Y = 0; Y < L->Height(); ++Y)
    for (Integer X = 0; X < L->Width(); ++X) {
      TColor C = ColorToRGB(Img->Canvas()->GetPixel(X, Y));
      bool Blue = ((C >> 16) & 0xFF) > 200 && (C & 0xFF) < 80;
      if (Blue && FirstBlueY < 0) FirstBlueY = Y;
      if (Luma(C) < 60 && !Blue && FirstDarkY < 0) FirstDarkY = Y;
    }
  ASSERT_GE(FirstDarkY, 0);
  ASSERT_GE(FirstBlueY, 0);
  EXPECT_GT(FirstBlueY, FirstDarkY);
}

TEST_F(LabelsPanelsTest, MarkupLabelDrawsItsMarkupAndReportsLinks) {
  auto* L = Add<TKxHTLabel>(10, 10);
  L->SetAutoSize(true);
  L->SetCaption("<b>Customer</b>: Smith &amp; Sons<br><a href=\"mailto:x\">write</a> <i>now</i> <blink>!");
  EXPECT_EQ(L->PlainText(), "Customer: Smith & Sons\nwrite now !");
  L->SetCaption("a");
  Integer OneLine = L->Height();
  L->SetCaption("a<br>b");
  EXPECT_GT(L->Height(), OneLine + OneLine / 2);
  // Bold text is wider than the same text plain.
  L->SetCaption("<b>Customer</b>");
  Integer Bold = L->Width();
  L->SetCaption("Customer");
  EXPECT_GT(Bold, L->Width());
  // A click on the link reports its target; elsewhere nothing.
  L->SetCaption("see <a href=\"page2\">here</a>");
  std::vector<String> Links;
  L->OnHyperLinkClick = THyperLinkClick([&](TObject*, String Link) { Links.push_back(Link); });
  F->Show();
  Pump();
  auto Img = RenderControl(L);  // lays the runs out
  Integer LinkX = -1;
  for (Integer X = L->Width() - 1; X >= 0 && LinkX < 0; --X)
    for (Integer Y = 0; Y < L->Height(); ++Y) {
      TColor C = ColorToRGB(Img->Canvas()->GetPixel(X, Y));
      if (((C >> 16) & 0xFF) > 150 && (C & 0xFF) < 100) {
        LinkX = X;
        break;
      }
    }
  ASSERT_GE(LinkX, 0);  // the link is blue
  EXPECT_EQ(L->LinkAt(LinkX, L->Height() / 2), "page2");
  SimulateClick(At(L, LinkX, L->Height() / 2));
  SimulateClick(At(L, 2, L->Height() / 2));
  Pump();
  EXPECT_EQ(Links, (std::vector<String>{"page2"}));
}

TEST_F(LabelsPanelsTest, PanelArrangesInRowsWrapsAndReportsItsSize) {
  auto* P = Add<TKxPanel>(0, 0, 200, 100);
  std::vector<Integer> Widths, Heights;
  P->OnChangedWidth = TKxPanelChangedSizeEvent([&](TObject*, Integer W) { Widths.push_back(W); });
  P->OnChangedHeight = TKxPanelChangedSizeEvent([&](TObject*, Integer H) { Heights.push_back(H); });
  P->SetBevelOuter(bvNone);
  F->Show();  // children realign through the panel's window
  std::vector<TEdit*> E;
  for (Integer I = 0; I < 5; ++I) {
    auto* C = new TEdit(F);
    C->SetParent(P);
    C->SetAutoSize(false);  // boxes of a set size
    C->SetBounds(0, 0, 60, 20);
    E.push_back(C);
  }
  TKxArrangeSettings S;
  S.SetBorderLeft(3);
  S.SetBorderTop(3);
  S.SetDistanceHorizontal(3);
  S.SetDistanceVertical(3);
  S.SetAutoSize(asHeight);
  S.SetAutoArrange(true);
  P->SetArrangeSettings(&S);
  // 3 + 60 + 3 + 60 + 3 + 60 = 189 fits in 200; the fourth wraps.
  EXPECT_EQ(E[2]->Left(), 129);
  EXPECT_EQ(E[3]->Left(), 3);
  EXPECT_EQ(E[3]->Top(), 26);
  EXPECT_EQ(P->Height(), 3 + 20 + 3 + 20 + 3);
  EXPECT_EQ(Heights, (std::vector<Integer>{49}));
  // Hidden controls take no place.
  E[1]->SetVisible(false);
  EXPECT_EQ(E[2]->Left(), 66);
  EXPECT_EQ(E[4]->Left(), 3);
  // Sizing the width too: one row, at most MaxWidth wide.
  P->GetArrangeSettings()->SetAutoSize(asBoth);
  EXPECT_EQ(P->Width(), 3 + 4 * 63 + 3 - 3);
  EXPECT_EQ(E[4]->Top(), 3);
  P->GetArrangeSettings()->SetMaxWidth(140);
  EXPECT_EQ(P->Width(), 3 + 60 + 3 + 60 + 3);
  EXPECT_EQ(E[3]->Top(), 26);
  EXPECT_FALSE(Widths.empty());
  EXPECT_EQ(Widths.back(), P->Width());
  // Held while disabled, arranged once enabled.
  P->DisableArrange();
  E[1]->SetVisible(true);
  EXPECT_EQ(E[2]->Left(), 66);
  P->EnableArrange();
  EXPECT_EQ(E[2]->Left(), 3);
  // The settings object is copied, not shared.
  S.SetBorderLeft(30);
  EXPECT_EQ(P->GetArrangeSettings()->GetBorderLeft(), 3);
}

}  // namespace
