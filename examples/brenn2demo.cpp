// Brenn paint control demo: a picture drawn by the paint image control's
// tools, driven by simulated mouse strokes, written to brenn2demo.png in the
// folder given as the argument (the current folder without one).
#include <cstdio>
#include <vector>

#include "KxDrawImage.h"
#include "SysUtils.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

using namespace kx;

namespace {

TKxDrawImage* Img = nullptr;

void Pump() { Application->ProcessMessages(); }

// One left-button stroke through the points; Right presses the right button
// at the last point afterwards (it ends the vertex figures).
void Stroke(const String& Tool, const std::vector<TPoint>& Path, bool Right = false) {
  Img->SetShape(Tool);
  SimulateMouseDown(Img->ClientToScreen(Path.front()));
  Pump();
  for (size_t I = 1; I < Path.size(); ++I) {
    SimulateMouseMove(Img->ClientToScreen(Path[I]));
    Pump();
  }
  SimulateMouseUp(Img->ClientToScreen(Path.back()));
  Pump();
  if (Right) {
    SimulateClick(Img->ClientToScreen(Path.back()), TSimButton::Right);
    Pump();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const String Dir = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(40, 40, 300, 300);
  Img = new TKxDrawImage(F);
  Img->SetParent(F);
  Img->ResetPicture();
  F->Show();
  Pump();
  TCanvas* C = Img->DrawCanvas();

  // A sky from a vertical gradient column, a sun, hills of spheres.
  C->Pen()->SetColor(TColor(RGB(40, 90, 200)));
  C->Brush()->SetColor(TColor(RGB(190, 220, 255)));
  C->Brush()->SetStyle(bsSolid);
  Stroke("interSphere", {{150, 10}, {200, 40}, {236, 76}});
  C->Pen()->SetColor(TColor(RGB(30, 120, 30)));
  C->Brush()->SetColor(TColor(RGB(150, 220, 120)));
  Stroke("MultiSphere", {{0, 170}, {128, 200}, {255, 230}});
  C->Pen()->SetColor(clNavy);
  C->Brush()->SetColor(clYellow);
  Img->SetStars(2);
  Img->SetStarPoints(5);
  Stroke("Star", {{60, 60}, {70, 40}, {60, 25}});
  C->Pen()->SetColor(clMaroon);
  C->Brush()->SetColor(TColor(RGB(200, 120, 60)));
  Img->SetStars(3);
  Stroke("rectangle", {{20, 120}, {60, 150}, {90, 170}});
  C->Pen()->SetColor(clPurple);
  C->Pen()->SetWidth(2);
  Stroke("line", {{100, 100}, {140, 120}});
  Stroke("line", {{140, 120}, {170, 95}});
  Stroke("line", {{170, 95}, {100, 100}});
  C->Pen()->SetWidth(1);
  C->Brush()->SetStyle(bsClear);
  C->Pen()->SetColor(clTeal);
  Img->SetSpirals(4);
  Stroke("spiral", {{200, 130}, {230, 130}});
  C->Pen()->SetColor(clBlue);
  Stroke("vmirror", {{10, 245}, {40, 235}, {70, 250}, {100, 238}});
  // A graded bar from the brush colour to the pen colour.
  C->Pen()->SetColor(clRed);
  C->Brush()->SetColor(clYellow);
  C->Pen()->SetWidth(24);
  Stroke("decobar", {{110, 215}, {240, 215}});
  C->Pen()->SetWidth(14);
  Stroke("redbrush", {{40, 60}, {50, 62}});
  C->Pen()->SetWidth(1);

  const String Out = Dir + "brenn2demo.png";
  Img->Picture()->Bitmap()->SaveToPNGFile(Out);
  std::printf("wrote %s\n", Out.c_str());
  delete F;
  return 0;
}
