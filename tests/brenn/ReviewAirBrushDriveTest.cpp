// The airbrush driven as the paint control drives it: the mouse moves over
// a shown form, the handler asks GetAir and dabs on the form's canvas.
#include "BrennTestSupport.h"

#include "../support/FormSupport.h"
#include "KxAirBrush.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

namespace {
using namespace brenntest;
using namespace vcl;
using testsupport::Pump;

TEST(ReviewAirBrushDrive, MouseStrokeDabsOncePerIntervalOnAFormCanvas) {
  FreezeTickCount(true);
  {
    auto* Form = CreateNewForm<TForm>(nullptr);
    std::unique_ptr<TForm> OwnForm(Form);
    Form->SetBounds(100, 100, 300, 200);
    Form->SetColor(clWhite);
    Form->Show();
    Pump();
    TKxAirBrush Brush(Form);
    Brush.SetColor(clBlue);
    Brush.SetIntensity(100);
    Brush.SetSize(10);
    Brush.SetShape(absSquare);
    int Dabs = 0;
    Form->OnMouseMove = TMouseMoveEvent([&](TObject*, TShiftState, Integer X, Integer Y) {
      if (!Brush.GetAir()) return;
      ++Dabs;
      Brush.Draw(Form->Canvas(), X, Y);
    });
    // Near the edges too: half the dab lies outside the canvas.
    const TPoint Path[] = {{20, 20}, {22, 20}, {60, 60}, {0, 0}, {200, 100}, {-30, -30}};
    for (const TPoint& P : Path) {
      AdvanceTickCount(P.X == 22 ? 5 : 150);
      SimulateMouseMove(Form->ClientToScreen(P));
      Pump();
    }
    EXPECT_EQ(Dabs, 4);  // the quick second move and the one off the form give none
    EXPECT_EQ(Form->Canvas()->Pixels[20][20] & 0xFFFFFF, clBlue);
    EXPECT_EQ(Form->Canvas()->Pixels[60][60] & 0xFFFFFF, clBlue);
    EXPECT_EQ(Form->Canvas()->Pixels[40][40] & 0xFFFFFF, clWhite);
    EXPECT_EQ(Form->Canvas()->Pixels[1][1] & 0xFFFFFF, clBlue);
    EXPECT_EQ(Form->Canvas()->Pixels[200][100] & 0xFFFFFF, clBlue);
    // The brush is freed with its owner while the form is alive.
    Form->OnMouseMove = TMouseMoveEvent();
  }
  FreezeTickCount(false);
}

}  // namespace
