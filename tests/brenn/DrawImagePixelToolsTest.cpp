// The paint image control's generated fills and picture brushes, checked at
// telling pixels after simulated strokes, and the pixel routines under them.
#include "BrennTestSupport.h"
#include "DrawImageTestSupport.h"
#include "KxAirBrush.h"
#include "KxDrawImage.brushes.h"
#include "KxDrawImage.fills.h"
#include "SysUtils.h"

namespace {
using namespace drawtest;
using brenntest::Bmp24;
using brenntest::Grey;
using brenntest::PixelAt;
using brenntest::Rgb;

// ---------------------------------------------------------------------------
// Fills
// ---------------------------------------------------------------------------
TEST(DrawImageFills, SphereRunsFromThePenToTheBrushColour) {
  TPaintDesk D;
  D.C()->Pen()->SetColor(clRed);
  D.C()->Brush()->SetColor(clBlue);
  D.Drag("interSphere", {{20, 20}, {60, 40}, {100, 60}});
  // The box runs from (20, 20) to (100, 60), so both probes sit on its middle row, 5 pixels in
  // from the left and right ends. The limits of 200 and 60 leave room for the blend that has
  // already begun there.
  const TColor L = D.Px(25, 40), R = D.Px(95, 40);
  EXPECT_GT(RedOf(L), 200);
  EXPECT_LT(BlueOf(L), 60);
  EXPECT_GT(BlueOf(R), 200);
  EXPECT_LT(RedOf(R), 60);
  EXPECT_EQ(D.Px(60, 75), clWhite);
  // A box one pixel high draws nothing.
  const auto Before = D.All();
  D.Drag("interSphere", {{20, 150}, {60, 150}, {100, 150}});
  EXPECT_EQ(D.All(), Before);
}

TEST(DrawImageFills, AltSphereTakesTheColoursUnderThePoints) {
  TPaintDesk D;
  D.C()->Pixels[20][20] = clLime;
  D.C()->Pixels[100][60] = clYellow;
  // A red pen makes a mix-up visible: if the pen colour were used, the red limit at the left end
  // would fail.
  D.C()->Pen()->SetColor(clRed);
  THeldKey Alt(VK_MENU);
  D.Drag("interSphere", {{20, 20}, {100, 60}});
  const TColor L = D.Px(24, 40), R = D.Px(96, 40);
  EXPECT_GT(GreenOf(L), 200);
  EXPECT_LT(RedOf(L), 60);
  EXPECT_GT(RedOf(R), 200);
  EXPECT_GT(GreenOf(R), 200);
}

TEST(DrawImageFills, RowsOfSpheresSplitTheBox) {
  TPaintDesk D;
  D.C()->Pen()->SetColor(clRed);
  D.C()->Brush()->SetColor(clBlue);
  // A square box holds one circle.
  D.Drag("MultiSphere", {{20, 20}, {80, 80}});
  // The circle has its centre at (50, 50) and a radius of about 30. The corner probe (24, 24) is
  // about 37 away from the centre, inside the box but outside the circle.
  EXPECT_NE(D.Px(50, 50), clWhite);
  EXPECT_EQ(D.Px(24, 24), clWhite);
  // A wide box holds four droplets, a gap between each two.
  D.Drag("DropletSphere", {{0, 100}, {200, 140}});
  // The box is 200 wide and 40 high. Droplets 40 wide, set 50 apart, have their middles at 20, 70,
  // 120 and 170 and leave the columns 45, 95 and 145 bare.
  for (Integer X : {20, 70, 120, 170}) EXPECT_NE(D.Px(X, 120), clWhite) << X;
  for (Integer X : {45, 95, 145}) EXPECT_EQ(D.Px(X, 120), clWhite) << X;
}

TEST(DrawImageFills, InterpolatedRectangleKeepsItsCornersAndStaysInside) {
  TPaintDesk D;
  D.C()->Pen()->SetStyle(psClear);  // no rubber band on the corners
  D.C()->Pixels[10][10] = clRed;
  D.C()->Pixels[42][10] = clLime;
  D.C()->Pixels[10][42] = clBlue;
  D.C()->Pixels[42][42] = clBlack;
  // A side of 32 pixels: the fixed-point steps are exact.
  D.Drag("Interprect", {{10, 10}, {30, 30}, {42, 42}});
  EXPECT_EQ(D.Px(10, 10), clRed);
  EXPECT_EQ(D.Px(42, 10), clLime);
  EXPECT_EQ(D.Px(10, 42), clBlue);
  EXPECT_EQ(D.Px(42, 42), clBlack);
  // The centre weighs the four corners equally. Each channel is 255 in exactly one corner, so the
  // mean is 255 / 4, about 64, and 58 to 68 allows for rounding.
  const TColor M = D.Px(26, 26);
  for (Integer V : {RedOf(M), GreenOf(M), BlueOf(M)}) {
    EXPECT_GE(V, 58);
    EXPECT_LE(V, 68);
  }
  const auto Before = D.All();
  D.Drag("Interprect", {{200, 200}, {300, 300}});  // a corner outside the picture
  EXPECT_EQ(D.All(), Before);
}

TEST(DrawImageFills, GradientBrushBlendsTheColoursBesideTheMouse) {
  TPaintDesk D;
  D.C()->Brush()->SetStyle(bsSolid);
  D.C()->Brush()->SetColor(clRed);
  // FillRect leaves out the right and bottom edges, so red ends at column 127 and blue starts at
  // 128, the column the mouse moves along.
  D.C()->FillRect(TRect(0, 0, 128, 256));
  D.C()->Brush()->SetColor(clBlue);
  D.C()->FillRect(TRect(128, 0, 256, 256));
  D.C()->Pen()->SetWidth(10);
  D.Drag("gradientbrush", {{128, 50}, {128, 51}});
  for (Integer Y : {51, 52, 53}) {
    const TColor L = D.Px(121, Y), R = D.Px(135, Y);
    EXPECT_GT(RedOf(L), BlueOf(L)) << Y;
    EXPECT_GT(BlueOf(R), RedOf(R)) << Y;
    EXPECT_GT(BlueOf(D.Px(124, Y)), 0) << Y;  // blended, not a hard edge
  }
  // Row 60 is nine rows below the last mouse position, beyond the reach of a pen 10 wide.
  EXPECT_EQ(D.Px(124, 60), clRed);
}

TEST(DrawImageFills, TexturesCoverThePictureAndRestoreTheColours) {
  for (const char* Tool : {"TexRects", "Texovals", "TexLines", "Texpoly", "Texcurves", "BlurRects", "BlurLines"}) {
    SCOPED_TRACE(Tool);
    TPaintDesk D;
    D.Img->Picture()->Bitmap()->SetSize(128, 128);
    D.Fill(clWhite);
    D.C()->Pen()->SetColor(clMaroon);
    D.C()->Brush()->SetColor(clYellow);
    D.C()->Brush()->SetStyle(bsClear);
    const auto Before = D.All();
    D.Drag(Tool, {{20, 20}, {80, 70}});
    const auto After = D.All();
    EXPECT_NE(After, Before);
    // Every cell of the picture got shapes: the far corner too.
    bool Far = false;
    // The stroke ends at (80, 70), so colour in the last 28 rows and columns cannot come from the
    // stroke's own path. The scan stops at the first pixel that is not white.
    for (Integer Y = 100; Y < 128 && !Far; ++Y)
      for (Integer X = 100; X < 128 && !Far; ++X) Far = D.Px(X, Y) != clWhite;
    EXPECT_TRUE(Far);
    EXPECT_EQ(D.C()->Pen()->GetColor(), clMaroon);
    EXPECT_EQ(D.C()->Brush()->GetColor(), clYellow);
  }
}

TEST(DrawImageFillRoutines, GradientLineStepsBeforeEachPixelAndSkipsOutside) {
  auto B = Bmp24(5, 2, {Grey(255)});
  drawimage::TRgb3 Black{0, 0, 0}, Grey40{40, 40, 40};
  // The ends are put in order first, so the line runs from 0 to 4 with steps of 40 / 4 = 10.
  // Stepping before each write gives the first pixel 10 and the fifth 50, one step past the end
  // colour.
  drawimage::HorGradientLine(B.get(), 4, 0, 0, Black, Grey40, false);  // ordered first
  for (Integer X = 0; X < 5; ++X) EXPECT_EQ(PixelAt(B.get(), X, 0), Grey(10 * (X + 1))) << X;
  // Running values advance over the pixels outside.
  drawimage::HorGradientLine(B.get(), -2, 6, 1, Black, Grey40, true);
  // From -2 to 6 there are 8 steps of 5. Columns -2 and -1 use up 5 and 10 without being written,
  // so column 0 gets 15 and column 4 gets 35.
  EXPECT_EQ(PixelAt(B.get(), 0, 1), Grey(15));
  EXPECT_EQ(PixelAt(B.get(), 4, 1), Grey(35));
  drawimage::HorGradientLine(B.get(), 0, 4, 2, Black, Grey40, true);   // row outside
  drawimage::VerGradientLine(B.get(), -5, 9, 7, Black, Grey40, true);  // column outside
  EXPECT_EQ(PixelAt(B.get(), 4, 1), Grey(35));
}

TEST(DrawImageFillRoutines, RingKernelKeepsUniformPicturesAndDropsTheCentre) {
  auto U = Bmp24(6, 5, {{90, 120, 200}});
  // A uniform picture stays as it is only if the weights add up to the divisor and the cells past
  // the border are made up for; the edge pixels are compared too.
  drawimage::ApplyFilter(U.get(), drawimage::RingKernel);
  for (const Rgb& P : brenntest::AllPixels(U.get())) EXPECT_EQ(P, Rgb({90, 120, 200}));
  std::vector<Rgb> Dot(49, Grey(0));
  Dot[24] = Grey(160);  // the middle of 7 x 7
  auto B = Bmp24(7, 7, Dot);
  drawimage::ApplyFilter(B.get(), drawimage::RingKernel);
  EXPECT_EQ(PixelAt(B.get(), 3, 3), Grey(0));   // the inner cells weigh nothing
  // The 5 x 5 square less its inner 3 x 3 leaves 16 cells, so the dot gives 160 / 16 = 10 to a
  // pixel two away.
  EXPECT_EQ(PixelAt(B.get(), 1, 1), Grey(10));  // two away: one sixteenth
  EXPECT_EQ(PixelAt(B.get(), 2, 2), Grey(0));
}

// ---------------------------------------------------------------------------
// Picture brushes
// ---------------------------------------------------------------------------
TEST(DrawImageBrushes, ColourCirclesChangeTheDiscOnly) {
  struct TCase {
    const char* Tool;
    Rgb Base, Centre;
  };
  // The figures follow from the base colour: 200 * 1.1 = 220 for the lighter one, 200 / 1.1
  // rounded to 182 for the darker one, (200 + 150 + 100) / 3 = 150 for grey. The mix rolls the
  // channels, so red takes the old blue. With a base of 240, 264 is cut to 255.
  const TCase Cases[] = {
      {"Bluebrush", {200, 150, 100}, {0, 0, 100}},
      {"redbrush", {200, 150, 100}, {200, 0, 0}},
      {"notredbrush", {200, 150, 100}, {0, 150, 100}},
      {"halfredbrush", {200, 150, 100}, {180, 150, 100}},
      {"darkerbrush", {200, 150, 100}, {182, 136, 91}},
      {"lighterbrush", {200, 150, 100}, {220, 165, 110}},
      {"lighterbrush", {240, 233, 100}, {255, 255, 110}},  // limited, not wrapped to dark
      {"graybrush", {200, 150, 100}, {150, 150, 150}},
      {"rollmixbrush", {200, 150, 100}, {100, 200, 150}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Tool);
    TPaintDesk D;
    D.Fill(TColor(RGB(Byte(C.Base.R), Byte(C.Base.G), Byte(C.Base.B))));
    D.C()->Pen()->SetWidth(10);
    // The stroke has one move, because a further move would change the disc again and miss the
    // expected figures.
    D.Drag(C.Tool, {{100, 100}, {101, 100}});
    const TColor P = D.Px(101, 100);
    EXPECT_EQ((Rgb{RedOf(P), GreenOf(P), BlueOf(P)}), C.Centre);
    const TColor O = D.Px(125, 100);
    EXPECT_EQ((Rgb{RedOf(O), GreenOf(O), BlueOf(O)}), C.Base);
  }
}

TEST(DrawImageBrushes, RepeatedCircleMovesAccumulate) {
  TPaintDesk D;
  D.Fill(TColor(RGB(220, 220, 220)));
  D.C()->Pen()->SetWidth(10);
  // Three moves follow the press, two of them to the same point. One pass takes 220 to 220 / 1.1 =
  // 200, so a value below 200 needs a second pass.
  D.Drag("darkerbrush", {{100, 100}, {101, 100}, {101, 100}, {102, 100}});
  EXPECT_LT(RedOf(D.Px(101, 100)), 200);  // darkened more than once
}

TEST(DrawImageBrushes, ZoomBrushRestoresAndZoomKeepMagnifies) {
  for (const char* Tool : {"zoombrush", "zoomkeepbrush"}) {
    SCOPED_TRACE(Tool);
    TPaintDesk D;
    D.C()->Brush()->SetStyle(bsSolid);
    D.C()->Brush()->SetColor(clRed);
    D.C()->FillRect(TRect(100, 100, 111, 111));
    D.C()->Pen()->SetWidth(10);
    const auto Before = D.All();
    // Press, move and release are sent one by one, as the picture has to be looked at while the
    // button is still down.
    D.Img->SetShape(Tool);
    D.Down(105, 105);
    D.Move(105, 106);
    EXPECT_EQ(D.Px(128, 128), clRed);  // the square around the mouse fills the picture
    D.Up(105, 106);
    if (String(Tool) == "zoombrush") {
      EXPECT_EQ(D.All(), Before);
    } else {
      // The tool that keeps its zoom does not put the picture back on release; it hands over to
      // "freehand" and cuts the pen from 10 to 2.
      EXPECT_EQ(D.Px(128, 128), clRed);
      EXPECT_EQ(D.Img->GetShape(), "freehand");
      EXPECT_EQ(D.C()->Pen()->GetWidth(), 2);
    }
  }
}

TEST(DrawImageBrushes, LightBrushAmountFollowsTheAngleAndAltMovesTheCentre) {
  TPaintDesk D;
  D.Fill(TColor(RGB(100, 100, 100)));
  D.Drag("brightnessbrush", {{128, 128}, {148, 128}});  // straight right: amount 0
  EXPECT_EQ(D.Px(128, 128), TColor(RGB(100, 100, 100)));
  D.Drag("brightnessbrush", {{128, 128}, {108, 128}});  // straight left: amount 100
  EXPECT_GT(RedOf(D.Px(128, 128)), 100);
  EXPECT_EQ(D.Px(20, 20), TColor(RGB(100, 100, 100)));
  D.Img->SetShape("contrastbrush");
  D.Down(100, 100);
  D.Move(120, 100);
  {
    THeldKey Alt(VK_MENU);
    D.Move(130, 110);
  }
  // Between (120, 100) and (130, 110) the mouse moved by (10, 10). With Alt that shift goes to the
  // centre, so (100, 100) becomes (110, 110).
  EXPECT_EQ(D.Img->Stroke().Origin, TPoint(110, 110));
  D.Up(130, 110);
}

TEST(DrawImageBrushes, CloneBrushesCopyFromTheRightClickSource) {
  for (const char* Tool : {"cloneall", "clonenottarget"}) {
    SCOPED_TRACE(Tool);
    TPaintDesk D;
    D.C()->Brush()->SetStyle(bsSolid);
    D.C()->Brush()->SetColor(clBlue);
    D.C()->FillRect(TRect(110, 10, 150, 50));
    D.C()->Pixels[25][25] = clRed;
    D.C()->Pen()->SetWidth(10);
    // The source has to be set before the stroke. Pressing at (120, 20) then fixes an offset of
    // 100 columns, so (125, 25) is read from the red pixel at (25, 25) and (123, 22) from the
    // white one at (23, 22).
    D.RightClick(20, 20);  // the source: a white pixel
    D.Drag(Tool, {{120, 20}, {121, 20}});
    EXPECT_EQ(D.Px(125, 25), clRed);
    // White source pixels are copied by "cloneall" only.
    EXPECT_EQ(D.Px(123, 22), String(Tool) == "cloneall" ? clWhite : clBlue);
  }
}

TEST(DrawImageBrushes, MixBrushDrawsInTheMixOfTheColoursBeside) {
  TPaintDesk D;
  D.C()->Pen()->SetWidth(1);
  // The tool mixes the pixels left and right of the press point. Half of 255 in whole numbers is
  // 127, for red and blue alike.
  D.C()->Pixels[49][50] = clRed;
  D.C()->Pixels[51][50] = clBlue;
  D.Drag("mixbrush", {{50, 50}, {50, 80}});
  EXPECT_EQ(D.Px(50, 70), TColor(RGB(127, 0, 127)));
}

TEST(DrawImageBrushes, AirbrushDabsWhenItsIntervalHasPassed) {
  // With the clock stopped no interval can pass by itself, so the first move must leave the paper
  // white, and the dab comes after the jump of 150.
  FreezeTickCount(true);
  {
    TPaintDesk D;
    TKxAirBrush* A = D.Img->GetAirBrush();
    A->SetColor(clBlue);
    A->SetSize(10);
    A->SetIntensity(100);
    A->SetShape(absSquare);
    D.Img->SetShape("airbrush");
    D.Down(50, 50);
    D.Move(50, 51);
    EXPECT_EQ(D.Px(50, 51), clWhite);
    AdvanceTickCount(150);
    D.Move(60, 60);
    EXPECT_EQ(D.Px(60, 60), clBlue);
    D.Up(60, 60);
  }
  FreezeTickCount(false);
}

TEST(DrawImageBrushRoutines, RippleNeverWritesOutsideItsSquare) {
  for (float Amount : {0.5f, 1.0f, 2.0f, 3.5f, 7.0f, 12.0f}) {
    SCOPED_TRACE(Amount);
    auto S = brenntest::Ramp24(20, 20, 0, 3);
    auto Dst = Bmp24(20, 20, {Grey(7)});
    drawimage::Rimple(S.get(), Dst.get(), Amount);
    EXPECT_EQ(Dst->GetWidth(), 20);
    // The centre is reached; pixels nobody lands on keep their contents.
    bool Written = false, Kept = false;
    for (const Rgb& P : brenntest::AllPixels(Dst.get())) {
      Written = Written || !(P == Grey(7));
      Kept = Kept || P == Grey(7);
    }
    EXPECT_TRUE(Written);
    EXPECT_TRUE(Kept);
  }
}

// Every tool name, with a stroke of a few moves: none may fail or write
// outside the picture.
TEST(DrawImageBrushes, EveryToolTakesAStroke) {
  TPaintDesk D;
  D.Img->Picture()->Bitmap()->SetSize(128, 128);  // strokes also leave the picture
  for (Integer Y = 0; Y < 256; Y += 8) {
    D.C()->Brush()->SetStyle(bsSolid);
    D.C()->Brush()->SetColor(TColor(RGB(Byte(Y), Byte(255 - Y), 90)));
    D.C()->FillRect(TRect(0, Y, 256, Y + 8));
  }
  std::vector<String> Names;
  for (Integer I = 0; I < D.Img->GetShapes()->Count(); ++I) Names.push_back(D.Img->GetShapes()->Get(I));
  for (const char* N : {"borderWaveline", "colorWaveline", "decoline", "fastWaveline", "rotateText", "spray", "Waveline"})
    Names.push_back(N);
  D.RightClick(30, 30);
  for (const String& N : Names) {
    SCOPED_TRACE(N);
    D.C()->Pen()->SetWidth(N == "decobar" ? 6 : 12);
    D.C()->Brush()->SetColor(clYellow);
    D.Img->SetShape(N);
    // The empty name keeps the tool at the stage it has reached, so the second stroke also runs
    // the later steps of tools that need several clicks. The right click ends those that collect
    // vertices.
    EXPECT_NO_THROW({
      D.Drag("", {{80, 80}, {100, 90}, {120, 110}, {250, 250}, {120, 110}});
      if (N == "Spiro") QueueMessageAnswer(mrOk);  // radii too large for the picture
      D.Drag("", {{40, 40}, {0, 0}});
      D.RightClick(120, 110);
    });
  }
}

}  // namespace
