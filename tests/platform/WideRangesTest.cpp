// Values at the far end of what is legal: pens far wider than the canvas and
// track bars over ranges far longer than their channel, up to the whole
// Integer range.
#include "ControlsTestSupport.h"
#include "Graphics.h"
#include "vcl/ComCtrls.h"
#include "win/Windows.h"

using namespace vcl;
using namespace ctltest;

namespace {

TEST(WideRangesPen, PenWiderThanTheCanvasCoversItInEveryShape) {
  struct {
    const char* Name;
    std::function<void(TCanvas*)> Draw;
  } Shapes[] = {
      {"line", [](TCanvas* C) { C->MoveTo(20, 20); C->LineTo(80, 70); }},
      {"polyline", [](TCanvas* C) { C->Polyline({TPoint(10, 10), TPoint(90, 15), TPoint(50, 90)}); }},
      {"rectangle", [](TCanvas* C) { C->Rectangle(30, 30, 70, 70); }},
      {"ellipse", [](TCanvas* C) { C->Ellipse(30, 30, 70, 70); }},
      {"round rectangle", [](TCanvas* C) { C->RoundRect(30, 30, 70, 70, 10, 10); }},
      {"pie", [](TCanvas* C) { C->Pie(30, 30, 70, 70, 70, 50, 30, 50); }},
  };
  for (Integer Width : {100000, 1000000, MaxInt}) {
    for (const auto& S : Shapes) {
      SCOPED_TRACE(String(S.Name) + " pen " + std::to_string(Width));
      TBitmap B(100, 100);
      TCanvas* C = B.Canvas();
      C->Brush()->SetColor(clWhite);
      C->FillRect(TRect(0, 0, 100, 100));
      C->Pen()->SetColor(clBlack);
      C->Pen()->SetWidth(Width);
      S.Draw(C);
      for (TPoint P : {TPoint(0, 0), TPoint(99, 0), TPoint(0, 99), TPoint(99, 99), TPoint(50, 50)})
        EXPECT_EQ(C->GetPixel(P.X, P.Y), clBlack) << P.X << "," << P.Y;
    }
  }
}

class WideRangesTrackBar : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 420, 200);
    T = new TTrackBar(F);
    T->SetParent(F);
    T->SetBounds(10, 10, 220, 45);
    F->Show();
    Pump();
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  // The channel pixel of every tick drawn: increasing, one tick a pixel.
  void ExpectTicksOnDistinctPixels() {
    const std::vector<Integer> Ticks = T->Ticks();
    ASSERT_GE(Ticks.size(), 2u);
    EXPECT_EQ(Ticks.front(), T->GetMin());
    EXPECT_EQ(Ticks.back(), T->GetMax());
    EXPECT_LE(Ticks.size(), size_t(T->Width()));
    for (size_t I = 1; I < Ticks.size(); ++I) ASSERT_LT(Ticks[I - 1], Ticks[I]) << I;
  }
  void Press(Integer VK) {
    SimulateKeyPress(VK);
    Pump();
  }
  TForm* F = nullptr;
  TTrackBar* T = nullptr;
};

TEST_F(WideRangesTrackBar, LongRangeDrawsATickAPixelAtMost) {
  T->SetMax(10000000);
  T->SetFrequency(1);
  ExpectTicksOnDistinctPixels();
  T->Repaint();
  // A range shorter than the channel keeps every tick.
  T->SetMax(20);
  EXPECT_EQ(T->Ticks().size(), 21u);
  T->SetFrequency(7);
  EXPECT_EQ(T->Ticks(), (std::vector<Integer>{0, 7, 14, 20}));
}

TEST_F(WideRangesTrackBar, WholeIntegerRangeByMouseAndKeys) {
  T->SetMax(MaxInt);
  T->SetMin(-MaxInt - 1);
  T->SetFrequency(1);
  T->SetPageSize(MaxInt);
  T->SetLineSize(MaxInt);
  ExpectTicksOnDistinctPixels();
  T->Repaint();
  T->SetPosition(MaxInt);
  EXPECT_LE(T->ThumbRect().Right, T->Width());
  T->SetFocus();
  Press(VK_RIGHT);
  Press(VK_NEXT);
  EXPECT_EQ(T->GetPosition(), MaxInt);
  Press(VK_HOME);
  EXPECT_EQ(T->GetPosition(), -MaxInt - 1);
  EXPECT_GE(T->ThumbRect().Left, 0);
  Press(VK_LEFT);
  Press(VK_PRIOR);
  EXPECT_EQ(T->GetPosition(), -MaxInt - 1);
  // A click right of the thumb pages up by MaxInt (from the lowest value:
  // to -1); one left of the channel pages down to the lowest again.
  SimulateClick(T->ClientToScreen(TPoint(T->Width() - 2, 20)));
  Pump();
  EXPECT_EQ(T->GetPosition(), -1);
  SimulateClick(T->ClientToScreen(TPoint(1, 20)));
  Pump();
  EXPECT_EQ(T->GetPosition(), -MaxInt - 1);
}

}  // namespace
