// A grid painted onto a canvas that already shows something: whatever the
// options, the picture is the grid's alone, the same as onto a blank canvas
// (the default drawing covers everything without an erase first; without
// it, or with grid lines left out, the erase fills what the paint leaves).
#include <algorithm>

#include "GridsTestSupport.h"
#include "vcl/Grids.h"

using namespace vcl;
using namespace ctltest;

namespace {

std::vector<uint32_t> PaintOverPixels(TCustomGrid* G, TColor Under) {
  TBitmap B(300, 200);
  B.Canvas()->Brush()->SetColor(Under);
  B.Canvas()->FillRect(TRect(0, 0, 300, 200));
  G->PaintTo(B.Canvas(), 0, 0);
  TPixmap P = B.Pixels();
  return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
}

class GridsPaintOverTest : public ControlsFixture {};

TEST_F(GridsPaintOverTest, NothingUnderTheGridShowsThrough) {
  struct TCase {
    const char* Name;
    TGridOptions Remove;
    bool DefaultDrawing;
  };
  const TCase Cases[] = {
      {"default drawing, all lines", {}, true},
      {"no lines between data cells", {goVertLine, goHorzLine}, true},
      {"no lines at all", {goVertLine, goHorzLine, goFixedVertLine, goFixedHorzLine}, true},
      {"no vertical lines", {goVertLine, goFixedVertLine}, true},
      {"cells drawn by the handler only", {}, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 320, 220);
    auto* G = new TStringGrid(F);
    G->SetParent(F);
    G->SetBorderStyle(bsNone);
    G->SetScrollBars(ssNone);
    // Fewer columns and rows than fill the grid: room beyond them too.
    G->SetBounds(0, 0, 300, 200);
    G->SetColCount(3);
    G->SetRowCount(4);
    G->SetDefaultColWidth(70);
    G->SetDefaultRowHeight(22);
    G->SetColor(clWhite);
    for (Integer R = 0; R < 4; ++R)
      for (Integer C = 0; C < 3; ++C) G->SetCells(C, R, IntToStr(C) + ":" + IntToStr(R));
    G->SetOptions(G->Options() - Case.Remove);
    G->SetDefaultDrawing(Case.DefaultDrawing);
    // Draws nothing: what the grid itself fills is all there is.
    G->OnDrawCell = [](TObject*, Integer, Integer, TRect, TGridDrawState) {};
    G->HandleNeeded();
    const std::vector<uint32_t> OverRed = PaintOverPixels(G, clRed);
    const std::vector<uint32_t> OverWhite = PaintOverPixels(G, clWhite);
    EXPECT_EQ(OverRed, OverWhite);
    TBitmap Probe(1, 1);
    Probe.Canvas()->SetPixel(0, 0, clRed);
    const uint32_t Red = Probe.Pixels().Bits[0];
    EXPECT_EQ(std::count(OverRed.begin(), OverRed.end(), Red), 0);
    delete F;
  }
}

}  // namespace
