// Enhanced metafiles from outside whose shapes or regions are far larger
// than the picture, or built to make region building slow: read within a
// bounded time, or refused. Path records out of their usual order, and
// shapes of other writers printed larger than the picture.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "PrintingSupport.h"
#include "rtl/Classes.h"
#include "vcl/Printers.h"

using namespace vcl;
using namespace printtest;

namespace {

// A file of W x H pixels (a reference device of ten pixels a millimetre)
// with a red brush selected.
struct TBoundsEmf : TEmfBuilder {
  TBoundsEmf(int W, int H) : TEmfBuilder(W, H) {
    Rec(39, {1, 0, 0x0000FF, 0});  // a red brush in slot 1, selected
    Rec(37, {1});
  }
};

// Reads and draws the file in a child process that the alarm stops after
// five seconds; the child says whether the file was read or refused.
void LoadWithin5s(const std::vector<uint8_t>& Bytes) {
  alarm(5);
  TStringStream S(String(Bytes.begin(), Bytes.end()));
  TMetafile M;
  try {
    M.LoadFromStream(&S);
    TBitmap Bmp(20, 20);  // what was read must draw in bounded time too
    Bmp.Canvas()->Draw(0, 0, &M);
  } catch (const EInvalidGraphic&) {
    std::fprintf(stderr, "refused\n");
    std::_Exit(0);
  }
  std::fprintf(stderr, "read\n");
  std::_Exit(0);
}

}  // namespace

TEST(EmfBounds, HugeShapesAndRegionsReadQuickly) {
  struct {
    const char* What;
    std::function<void(TBoundsEmf&)> Add;
    int W = 20, H = 20;  // the picture's size in pixels
  } Cases[] = {
      // A poly-polygon ring of no area that runs 200 million pixels down a
      // 20 x 20 picture: nothing of it can show.
      {"poly-polygon far taller than the picture",
       [](TBoundsEmf& E) { E.Rec(8, {0, 0, 10, 200000000, 1, 3, 3, 5, 0, 5, 200000000, 5, 0}); }},
      // The same as a path that is filled.
      {"filled path far taller than the picture",
       [](TBoundsEmf& E) {
         E.Rec(59, {});
         E.Rec(27, {5, 0});                 // MOVETOEX
         E.Rec(54, {5, 200000000});         // LINETO
         E.Rec(54, {5, 0});
         E.Rec(60, {});
         E.Rec(62, {0, 0, 10, 10});
       }},
      // An ellipse in a path clipped to: its region is what is built.
      {"clip path of an ellipse far larger than the picture",
       [](TBoundsEmf& E) {
         E.Rec(59, {});
         E.Rec(42, {0, 0, 8, 200000000});  // ELLIPSE inside the path
         E.Rec(60, {});
         E.Rec(67, {RGN_COPY});
       }},
      // 20,000 rectangles of a clip region that all overlap one another
      // (a staircase): 320 KB of record.
      {"clip region of overlapping rectangles",
       [](TBoundsEmf& E) {
         const uint32_t N = 20000;
         E.Begin(75);
         E.U32(32 + 16 * N);
         E.U32(RGN_COPY);
         for (uint32_t V : {32u, 1u, N, 16 * N, 0u, 0u, 40000u, 40000u}) E.U32(V);
         for (uint32_t K = 0; K < N; ++K)
           for (uint32_t V : {K, K, K + 1, K + N}) E.U32(V);
         E.End();
       }},
      // The same on a picture the size of a page at 600 pixels an inch:
      // 8,000 rectangles (128 KB of record), each 8,000 pixels tall.
      {"clip region of overlapping rectangles on a page-sized picture",
       [](TBoundsEmf& E) {
         const uint32_t N = 8000;
         E.Begin(75);
         E.U32(32 + 16 * N);
         E.U32(RGN_COPY);
         for (uint32_t V : {32u, 1u, N, 16 * N, 0u, 0u, 2 * N, 2 * N}) E.U32(V);
         for (uint32_t K = 0; K < N; ++K)
           for (uint32_t V : {K, K, K + 1, K + N}) E.U32(V);
         E.End();
       },
       5000, 7000},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TBoundsEmf E(C.W, C.H);
    C.Add(E);
    const std::vector<uint8_t> Bytes = E.Finish();
    // Killed by the alarm (a shape or region built row by row far past the
    // picture) is the fault.
    EXPECT_EXIT(LoadWithin5s(Bytes), ::testing::ExitedWithCode(0), "read|refused");
  }
}

// A clip to the path when there is no path (it was filled already) changes
// nothing, as the drawing program saw it: what follows still draws.
TEST(EmfBounds, ClipToAPathAlreadyUsedKeepsTheDrawing) {
  TBoundsEmf E(20, 20);
  E.Rec(59, {});                 // BEGINPATH
  E.Rec(43, {2, 2, 6, 6});       // a rectangle in the path
  E.Rec(60, {});                 // ENDPATH
  E.Rec(62, {0, 0, 20, 20});     // FILLPATH: the path is used up
  E.Rec(67, {RGN_AND});          // SELECTCLIPPATH without a path
  E.Rec(37, {0x80000000u | 8});  // no pen
  E.Rec(43, {10, 10, 19, 19});   // a red square
  const std::vector<uint8_t> Bytes = E.Finish();
  TStringStream S(String(Bytes.begin(), Bytes.end()));
  TMetafile M;
  M.LoadFromStream(&S);
  TBitmap Bmp(M.Width(), M.Height());
  Bmp.Canvas()->Brush()->SetColor(clWhite);
  Bmp.Canvas()->FillRect(TRect(0, 0, M.Width(), M.Height()));
  Bmp.Canvas()->Draw(0, 0, &M);
  EXPECT_EQ(ColorToRGB(Bmp.Canvas()->GetPixel(4, 4)), clRed);    // the filled path
  EXPECT_EQ(ColorToRGB(Bmp.Canvas()->GetPixel(14, 14)), clRed);  // the square after the clip
}


// A diamond read from a file prints as a shape, whether the file holds it as
// a polygon, a poly-polygon or a filled path: printed five times larger than
// the picture, its edge is where the line is, not stairs of the picture's
// pixels.
TEST(EmfBounds, ShapesOfOtherWritersPrintAsShapes) {
  struct {
    const char* What;
    std::function<void(TBoundsEmf&)> Add;
  } Cases[] = {
      {"polygon", [](TBoundsEmf& E) { E.Rec(3, {0, 0, 400, 400, 4, 200, 0, 400, 200, 200, 400, 0, 200}); }},
      {"poly-polygon",
       [](TBoundsEmf& E) { E.Rec(8, {0, 0, 400, 400, 1, 4, 4, 200, 0, 400, 200, 200, 400, 0, 200}); }},
      {"filled path",
       [](TBoundsEmf& E) {
         E.Rec(59, {});
         E.Rec(27, {200, 0});
         E.Rec(54, {400, 200});
         E.Rec(54, {200, 400});
         E.Rec(54, {0, 200});
         E.Rec(61, {});  // CLOSEFIGURE
         E.Rec(60, {});
         E.Rec(62, {0, 0, 400, 400});
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TBoundsEmf E(400, 400);
    E.Rec(37, {0x80000000u | 8});  // no pen
    C.Add(E);
    const std::vector<uint8_t> Bytes = E.Finish();
    TStringStream S(String(Bytes.begin(), Bytes.end()));
    TMetafile M;
    M.LoadFromStream(&S);
    printtest::TTempDir Dir;
    TPrinter P;
    TDeviceMode Mode;
    Mode.PaperName = "A4";
    Mode.Resolution = 300;
    P.SetPrinter("PDF file", "", Dir / "shape.pdf", Mode);
    P.BeginDoc();
    P.Canvas()->StretchDraw(TRect(100, 100, 2100, 2100), &M);
    P.EndDoc();
    // The upper right edge runs from 1100,100 to 2100,1100 (x - y = 1000)
    // in the page's pixels at 300 per inch; inside is x - y < 1000.
    printtest::TRenderedPage Page = printtest::RenderPage(Dir / "shape.pdf", 1, 300, Dir / "shape");
    ASSERT_GT(Page.Width, 2100);
    Integer Off = 0, Inside = 0;
    for (Integer Y = 200; Y < 1000; ++Y) {
      if (printtest::Near(Page.At(1000 + Y + 3, Y), clRed)) ++Off;    // 3 pixels outside the edge
      if (printtest::Near(Page.At(1000 + Y - 3, Y), clRed)) ++Inside;  // 3 pixels inside
    }
    EXPECT_EQ(Off, 0);
    EXPECT_EQ(Inside, 800);
  }
}
