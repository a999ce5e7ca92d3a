/*
 * Draws on small in-memory bitmaps and reads single pixels back to pin down which pixels a canvas
 * call covers and in which colour. Most tests start from a fresh white paper, change pen or brush,
 * draw, and compare pixels or whole snapshots. Pen, brush, clip, origin and pen position live in
 * the canvas, so the order of calls within a test matters. The later tests leave the shapes and
 * cover events, handles, locking between threads and canvases that borrow their context through
 * hooks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "Graphics.h"

using namespace vcl;

namespace {

// One expected pixel, in the canvas's logical coordinates.
struct TPixelCheck {
  Integer X, Y;
  TColor Color;
};

// Draw gets the canvas of a paper made for that case alone, so a case may change pen or brush
// without putting them back.
struct TShapeCase {
  const char* Name;
  std::function<void(TCanvas*)> Draw;
  std::vector<TPixelCheck> Expect;
};

// A white bitmap whose canvas draws blue outlines and red fills.
struct TPaper {
  // B must stay declared before C: members are initialised in declaration order, and C is taken
  // from the finished bitmap. C points to the canvas of this very B, so a copied paper would still
  // draw on the first one.
  TBitmap B{24, 24};
  TCanvas* C = B.Canvas();
  TPaper() {
    C->Pen()->SetColor(clBlue);
    C->Brush()->SetColor(clRed);
  }
  TColor At(Integer X, Integer Y) { return C->Pixels[X][Y]; }
};

// Copies Width * Height 32-bit words into a vector, so a snapshot keeps its contents while drawing
// goes on. The cast to size_t makes the product wider than Integer. Rows are taken as lying one
// after another without gaps.
std::vector<uint32_t> Snapshot(TBitmap& B) {
  TPixmap P = B.Pixels();
  return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
}

}  // namespace

TEST(Canvas, ShapesCoverTheOSPixels) {
  // Right and bottom are exclusive: Rectangle(2, 2, 8, 6) covers columns 2 to 7 and rows 2 to 5.
  // The curved figures take a start point and an end point and run counter-clockwise between them.
  // The pie goes from the right (20,10) to the top (10,0), which is the upper right quarter, so
  // (14,5) is filled. The chord goes from right to left over the top, and the arc from left to
  // right along the bottom, hence its blue pixel at (10,19).
  const TShapeCase Cases[] = {
      {"rectangle excludes right and bottom",
       [](TCanvas* C) { C->Rectangle(2, 2, 8, 6); },
       {{2, 2, clBlue}, {7, 2, clBlue}, {8, 2, clWhite}, {7, 5, clBlue}, {7, 6, clWhite}, {3, 3, clRed}, {6, 4, clRed}}},
      {"rectangle without pen fills one pixel less",
       [](TCanvas* C) {
         // Without an outline the fill also stops one column and one row sooner: columns 2 to 6
         // and rows 2 to 4, so (7,4) and (6,5) stay white.
         C->Pen()->SetStyle(psClear);
         C->Rectangle(2, 2, 8, 6);
       },
       {{2, 2, clRed}, {6, 4, clRed}, {7, 4, clWhite}, {6, 5, clWhite}}},
      {"ellipse touches the middle of each side",
       [](TCanvas* C) { C->Ellipse(0, 0, 11, 11); },
       {{5, 0, clBlue}, {0, 5, clBlue}, {10, 5, clBlue}, {5, 10, clBlue}, {0, 0, clWhite}, {11, 5, clWhite}, {5, 5, clRed}}},
      {"line omits its end point",
       [](TCanvas* C) {
         C->MoveTo(2, 2);
         C->LineTo(8, 2);
       },
       {{2, 2, clBlue}, {7, 2, clBlue}, {8, 2, clWhite}, {1, 2, clWhite}, {4, 1, clWhite}, {4, 3, clWhite}}},
      {"diagonal line is one pixel wide",
       [](TCanvas* C) {
         C->MoveTo(0, 0);
         C->LineTo(5, 5);
       },
       {{0, 0, clBlue}, {4, 4, clBlue}, {5, 5, clWhite}, {1, 0, clWhite}, {0, 1, clWhite}}},
      {"wide pen is centred on the line",
       [](TCanvas* C) {
         // Three pixels centred on row 10 are rows 9, 10 and 11.
         C->Pen()->SetWidth(3);
         C->MoveTo(4, 10);
         C->LineTo(16, 10);
       },
       {{10, 9, clBlue}, {10, 10, clBlue}, {10, 11, clBlue}, {10, 8, clWhite}, {10, 12, clWhite}}},
      {"wide inside-frame pen stays inside",
       [](TCanvas* C) {
         C->Pen()->SetWidth(3);
         // The border grows inwards only: columns 2 to 4 are blue and column 5 is already fill. A
         // centred pen of this width would spill into column 1.
         C->Pen()->SetStyle(psInsideFrame);
         C->Rectangle(2, 2, 12, 12);
       },
       {{1, 5, clWhite}, {2, 5, clBlue}, {4, 5, clBlue}, {5, 5, clRed}, {11, 5, clBlue}, {12, 5, clWhite}}},
      {"fill ignores the pen",
       [](TCanvas* C) { C->FillRect(TRect(1, 1, 4, 4)); },
       {{1, 1, clRed}, {3, 3, clRed}, {4, 3, clWhite}, {3, 4, clWhite}}},
      {"frame is one pixel of brush",
       [](TCanvas* C) { C->FrameRect(TRect(1, 1, 6, 6)); },
       {{1, 1, clRed}, {5, 5, clRed}, {3, 1, clRed}, {2, 2, clWhite}, {6, 6, clWhite}}},
      {"polygon outline includes its vertices",
       [](TCanvas* C) { C->Polygon({{0, 0}, {12, 0}, {0, 12}}); },
       {{0, 0, clBlue}, {12, 0, clBlue}, {0, 12, clBlue}, {3, 3, clRed}, {10, 10, clWhite}}},
      {"polyline joins without fill",
       [](TCanvas* C) { C->Polyline({{2, 2}, {10, 2}, {10, 10}}); },
       {{2, 2, clBlue}, {10, 2, clBlue}, {10, 9, clBlue}, {10, 10, clWhite}, {5, 5, clWhite}}},
      {"straight bezier is a line",
       [](TCanvas* C) { C->PolyBezier({{0, 5}, {3, 5}, {6, 5}, {9, 5}}); },
       {{0, 5, clBlue}, {8, 5, clBlue}, {9, 5, clWhite}, {4, 4, clWhite}}},
      {"round rectangle cuts its corners",
       [](TCanvas* C) { C->RoundRect(0, 0, 12, 12, 6, 6); },
       {{0, 0, clWhite}, {6, 0, clBlue}, {0, 6, clBlue}, {11, 6, clBlue}, {6, 6, clRed}}},
      {"pie is the counter-clockwise sector",
       [](TCanvas* C) { C->Pie(0, 0, 20, 20, 20, 10, 10, 0); },
       {{14, 5, clRed}, {5, 14, clWhite}, {14, 14, clWhite}, {5, 5, clWhite}, {19, 10, clBlue}}},
      {"chord closes the arc with a line",
       [](TCanvas* C) { C->Chord(0, 0, 20, 20, 20, 10, 0, 10); },
       {{10, 5, clRed}, {10, 15, clWhite}, {10, 0, clBlue}, {10, 19, clWhite}}},
      {"arc draws only the outline",
       [](TCanvas* C) { C->Arc(0, 0, 20, 20, 0, 10, 20, 10); },
       {{10, 19, clBlue}, {10, 0, clWhite}, {10, 15, clWhite}}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TPaper P;
    Case.Draw(P.C);
    // EXPECT rather than ASSERT lets the loop go on, so one run reports each wrong pixel of a case
    // under the name set by the trace.
    for (const auto& E : Case.Expect) EXPECT_EQ(P.At(E.X, E.Y), E.Color) << "pixel " << E.X << "," << E.Y;
  }
}

TEST(Canvas, StyledPensFollowTheirPattern) {
  TPaper P;
  P.C->Pen()->SetStyle(psDot);
  // This has to come before the line is drawn, because the brush decides what appears in the gaps
  // of a styled pen.
  P.C->Brush()->SetStyle(bsClear);
  P.C->MoveTo(0, 1);
  P.C->LineTo(12, 1);
  // Dots are three pixels on, three off; a clear brush leaves the gaps.
  std::vector<TColor> Row;
  // The end point is left out, so a line from 0 to 12 gives twelve pixels, two full periods of
  // six.
  for (Integer X = 0; X < 12; ++X) Row.push_back(P.At(X, 1));
  EXPECT_EQ(Row, std::vector<TColor>({clBlue, clBlue, clBlue, clWhite, clWhite, clWhite, clBlue, clBlue, clBlue,
                                      clWhite, clWhite, clWhite}));
  // A solid brush paints the gaps in its colour.
  P.C->Brush()->SetColor(clLime);
  // Setting a colour has just turned the clear brush solid, so no SetStyle is needed. The pattern
  // begins anew at this line's start: columns 0 to 2 are dots, 3 to 5 a gap, and column 4 shows
  // the brush.
  P.C->MoveTo(0, 3);
  P.C->LineTo(6, 3);
  EXPECT_EQ(P.At(4, 3), clLime);
}

TEST(Canvas, PenModesAreRasterOperations) {
  TPaper P;
  P.C->Brush()->SetColor(clTeal);
  // Only the left half turns teal, so the figures below cross two different backgrounds.
  P.C->FillRect(TRect(0, 0, 12, 24));
  auto Before = Snapshot(P.B);
  P.C->Pen()->SetMode(pmXor);
  P.C->Pen()->SetColor(clWhite);
  P.C->Brush()->SetStyle(bsClear);
  // Xor with white flips all 24 colour bits. Where figures overlap the order does not matter:
  // after two rounds each pixel has been flipped an even number of times and is back at its old
  // value.
  for (int I = 0; I < 2; ++I) {
    P.C->Rectangle(4, 4, 20, 20);
    P.C->Ellipse(2, 2, 22, 18);
    P.C->MoveTo(0, 0);
    P.C->LineTo(23, 17);
  }
  EXPECT_EQ(Snapshot(P.B), Before);

  P.C->Pen()->SetMode(pmNot);
  P.C->MoveTo(0, 10);
  P.C->LineTo(5, 10);
  // pmNot inverts what is there and takes no account of the pen colour: teal 0x808000 becomes
  // 0x7F7FFF. Column 5 is the end point and stays teal.
  EXPECT_EQ(P.At(2, 10), TColor(ColorToRGB(clTeal) ^ 0xFFFFFF));
  EXPECT_EQ(P.At(5, 10), clTeal);

  P.C->Pen()->SetMode(pmMask);
  P.C->Pen()->SetColor(TColor(0x0000FF));
  P.C->MoveTo(0, 12);
  P.C->LineTo(5, 12);
  // The pen is pure red and teal has no red, so the and of the two gives 0, black.
  EXPECT_EQ(P.At(2, 12), TColor(ColorToRGB(clTeal) & 0x0000FF));
}

TEST(Canvas, CopyModesCombineSourceDestinationAndBrush) {
  // M cuts complements back to the 24 colour bits, since ~S on 32 bits would also set the top
  // byte. For example, cmSrcErase gives S & ~D = 0xC02050 and cmPatInvert gives Pat ^ D =
  // 0x99991E.
  const uint32_t S = 0xF0A050, D = 0x33CC0F, Pat = 0xAA5511, M = 0xFFFFFF;
  const std::pair<TCopyMode, uint32_t> Cases[] = {
      {cmSrcCopy, S},          {cmSrcAnd, S & D},          {cmSrcPaint, S | D},
      {cmSrcInvert, S ^ D},    {cmNotSrcCopy, ~S & M},     {cmDstInvert, ~D & M},
      {cmBlackness, 0},        {cmWhiteness, M},           {cmMergeCopy, Pat & S},
      {cmPatCopy, Pat},        {cmSrcErase, S & ~D & M},   {cmNotSrcErase, ~(S | D) & M},
      {cmMergePaint, (~S | D) & M}, {cmPatPaint, (Pat | ~S | D) & M}, {cmPatInvert, Pat ^ D},
  };
  TBitmap Src(4, 4);
  Src.Canvas()->Brush()->SetColor(TColor(S));
  Src.Canvas()->FillRect(TRect(0, 0, 4, 4));
  for (const auto& [Mode, Expected] : Cases) {
    SCOPED_TRACE(ColorToString(Mode));
    TBitmap Dst(4, 4);
    TCanvas* C = Dst.Canvas();
    C->Brush()->SetColor(TColor(D));
    C->FillRect(TRect(0, 0, 4, 4));
    // The brush has two roles in turn: first it lays down D, then it supplies the pattern for the
    // copy. Setting Pat before the fill would lose the destination value.
    C->Brush()->SetColor(TColor(Pat));
    C->SetCopyMode(Mode);
    // The target covers only columns and rows 1 and 2, so (0,0) and (3,3) must keep D.
    C->CopyRect(TRect(1, 1, 3, 3), Src.Canvas(), TRect(0, 0, 2, 2));
    EXPECT_EQ(C->Pixels[2][2], TColor(Expected));
    EXPECT_EQ(C->Pixels[0][0], TColor(D));
    EXPECT_EQ(C->Pixels[3][3], TColor(D));
  }
}

TEST(Canvas, CopyRectStretchesWithNearestPixels) {
  TBitmap Src(2, 2);
  Src.Canvas()->Pixels[0][0] = clRed;
  Src.Canvas()->Pixels[1][0] = clLime;
  Src.Canvas()->Pixels[0][1] = clBlue;
  Src.Canvas()->Pixels[1][1] = clYellow;
  TBitmap Dst(4, 4);
  // Each source pixel becomes a block of 2 x 2: (1,1) still lies in the red block, (2,1) in the
  // lime one to its right.
  Dst.Canvas()->CopyRect(TRect(0, 0, 4, 4), Src.Canvas(), TRect(0, 0, 2, 2));
  EXPECT_EQ(Dst.Canvas()->Pixels[1][1], clRed);
  EXPECT_EQ(Dst.Canvas()->Pixels[2][1], clLime);
  EXPECT_EQ(Dst.Canvas()->Pixels[1][2], clBlue);
  EXPECT_EQ(Dst.Canvas()->Pixels[3][3], clYellow);
  // A negative destination width mirrors.
  Dst.Canvas()->CopyRect(TRect(4, 0, 0, 4), Src.Canvas(), TRect(0, 0, 2, 2));
  EXPECT_EQ(Dst.Canvas()->Pixels[0][0], clLime);
  EXPECT_EQ(Dst.Canvas()->Pixels[3][0], clRed);
  // Copying a canvas onto itself with overlap reads the source first.
  Dst.Canvas()->CopyRect(TRect(1, 0, 4, 4), Dst.Canvas(), TRect(0, 0, 3, 4));
  // After mirroring, row 0 reads lime, lime, red, red. Moving columns 0 to 2 one to the right puts
  // lime at both 1 and 2.
  EXPECT_EQ(Dst.Canvas()->Pixels[1][0], clLime);
  EXPECT_EQ(Dst.Canvas()->Pixels[2][0], clLime);
}

TEST(Canvas, ClippingAndSavedState) {
  TPaper P;
  Integer Level = P.C->SaveState();
  P.C->IntersectClipRect(TRect(4, 4, 12, 12));
  P.C->ExcludeClipRect(TRect(6, 6, 8, 8));
  // ClipRect answers with the bounding box, so the hole cut out of the middle does not show in it.
  EXPECT_EQ(P.C->ClipRect(), TRect(4, 4, 12, 12));
  P.C->FillRect(TRect(0, 0, 24, 24));
  // Pixels outside the clip read as invalid.
  EXPECT_EQ(P.At(0, 0), CLR_INVALID);
  // The clip must be lifted before the checks below, as white pixels outside it could not be read
  // otherwise.
  P.C->RestoreState(Level);
  EXPECT_EQ(P.C->ClipRect(), TRect(0, 0, 24, 24));
  EXPECT_EQ(P.At(4, 4), clRed);
  EXPECT_EQ(P.At(11, 11), clRed);
  EXPECT_EQ(P.At(3, 4), clWhite);
  EXPECT_EQ(P.At(12, 11), clWhite);
  EXPECT_EQ(P.At(6, 6), clWhite);
  // The hole excludes its right and bottom edge like other rectangles, so (6,6) was spared and
  // (8,8) painted.
  EXPECT_EQ(P.At(8, 8), clRed);
  // The window origin moves logical coordinates.
  P.C->SetWindowOrg(TPoint(-10, -10));
  P.C->FillRect(TRect(0, 0, 2, 2));
  // An origin of -10 puts logical 0 at device 10, so the 24 device columns run from -10 to 14 in
  // logical terms.
  EXPECT_EQ(P.C->ClipRect(), TRect(-10, -10, 14, 14));
  P.C->SetWindowOrg(TPoint());
  EXPECT_EQ(P.At(10, 10), clRed);
  EXPECT_EQ(P.At(12, 12), clWhite);
}

TEST(Canvas, DeviceOriginAndSystemClipFrameAChildWindow) {
  // How the window layer paints a child at (5,5) of a form's back buffer
  // whose visible part is (5,5)-(15,15).
  TBitmap Back(24, 24);
  // Back is declared first and so outlives the context it is selected into.
  TDeviceContext DC;
  DC.SelectBitmap(&Back);
  DC.SetDeviceOrigin(TPoint(5, 5));
  TClipRegion Visible(TRect(5, 5, 15, 15));
  DC.SetSystemClip(&Visible);
  TClipRegion App(TRect(0, 0, 20, 4));
  DC.SelectClipRegion(&App);
  TBrushData Red;
  Red.Color = clRed;
  DC.FillRect(TRect(-5, -5, 30, 30), Red);
  // The application clip counts from the device origin: it covers (5,5)-(25,9) of the bitmap. Cut
  // with the visible part this leaves (5,5)-(15,9), which is (0,0)-(10,4) seen from the origin.
  EXPECT_EQ(DC.ClipBox(), TRect(0, 0, 10, 4));
  EXPECT_EQ(Back.Canvas()->Pixels[5][5], clRed);
  EXPECT_EQ(Back.Canvas()->Pixels[14][8], clRed);
  EXPECT_EQ(Back.Canvas()->Pixels[14][9], clWhite);
  EXPECT_EQ(Back.Canvas()->Pixels[15][5], clWhite);
  EXPECT_EQ(Back.Canvas()->Pixels[4][5], clWhite);
  // Removing the clip region cannot escape the system clip.
  DC.SelectClipRegion(nullptr);
  DC.FillRect(TRect(-5, -5, 30, 30), Red);
  EXPECT_EQ(Back.Canvas()->Pixels[14][14], clRed);
  EXPECT_EQ(Back.Canvas()->Pixels[15][15], clWhite);
  // Nothing was saved on this context, so there is no level 1 to go back to, and the call reports
  // false.
  EXPECT_FALSE(DC.Restore(1));
}

TEST(Canvas, FocusRectangleIsUndoneByDrawingItAgain) {
  TPaper P;
  P.C->Brush()->SetColor(clSilver);
  P.C->FillRect(TRect(0, 0, 24, 24));
  auto Before = Snapshot(P.B);
  P.C->DrawFocusRect(TRect(2, 2, 12, 10));
  EXPECT_NE(Snapshot(P.B), Before);
  // A dotted frame: neighbours along an edge differ, the inside is untouched.
  EXPECT_NE(P.At(2, 2), P.At(3, 2));
  EXPECT_EQ(P.At(5, 5), clSilver);
  // The undo needs exactly the same rectangle, since drawing again flips the same dots back.
  P.C->DrawFocusRect(TRect(2, 2, 12, 10));
  EXPECT_EQ(Snapshot(P.B), Before);
}

TEST(Canvas, FloodFillBySurfaceAndBorder) {
  TPaper P;
  P.C->Brush()->SetStyle(bsClear);
  P.C->Rectangle(2, 2, 12, 12);
  P.C->Brush()->SetColor(clLime);
  // fsBorder spreads over any colour until it meets blue, so the inside, columns and rows 3 to 10,
  // turns lime. The brush is solid by now because a colour was set on it.
  P.C->FloodFill(5, 5, clBlue, fsBorder);
  EXPECT_EQ(P.At(5, 5), clLime);
  EXPECT_EQ(P.At(10, 10), clLime);
  EXPECT_EQ(P.At(2, 2), clBlue);
  EXPECT_EQ(P.At(15, 15), clWhite);
  P.C->Brush()->SetColor(clYellow);
  // fsSurface spreads only over white. It runs round the outside to (0,0), and the closed blue
  // outline keeps it from the lime.
  P.C->FloodFill(20, 20, clWhite, fsSurface);
  EXPECT_EQ(P.At(0, 0), clYellow);
  EXPECT_EQ(P.At(5, 5), clLime);
}

TEST(Canvas, PixelsAndPenPos) {
  TPaper P;
  P.C->Pixels[3][4] = clRed;
  EXPECT_EQ(TColor(P.C->Pixels[3][4]), clRed);
  EXPECT_EQ(TColor(P.C->Pixels[-1][4]), CLR_INVALID);
  EXPECT_EQ(TColor(P.C->Pixels[24][0]), CLR_INVALID);
  P.C->MoveTo(3, 4);
  P.C->LineTo(9, 6);
  // The pen position moves to the end point even though LineTo leaves that pixel unpainted.
  EXPECT_EQ(P.C->GetPenPos(), TPoint(9, 6));
  P.C->TextOut(2, 2, "Ab");
  EXPECT_EQ(P.C->GetPenPos(), TPoint(2 + P.C->TextWidth("Ab"), 2));
}

TEST(Canvas, ChangeEventsBracketDrawing) {
  TBitmap B(8, 8);
  std::vector<String> Log;
  B.Canvas()->OnChanging = TNotifyEvent([&](TObject*) { Log.push_back("changing"); });
  B.Canvas()->OnChange = TNotifyEvent([&](TObject*) { Log.push_back("change"); });
  B.OnChange = TNotifyEvent([&](TObject*) { Log.push_back("bitmap"); });
  B.Canvas()->FillRect(TRect(0, 0, 2, 2));
  // Comparing the whole log fixes both order and number: one fill raises each event once, the
  // bitmap's own last.
  EXPECT_EQ(Log, std::vector<String>({"changing", "change", "bitmap"}));
}

TEST(Canvas, HandlesMapBackToTheirContext) {
  // Allocated on the heap so that the bitmap can be deleted while H keeps its old value.
  auto* B = new TBitmap(8, 8);
  HDC H = B->Canvas()->GetHandle();
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(TDeviceContext::FromHandle(H), B->Canvas()->DC());
  // A second canvas on the same handle draws into the same bitmap.
  TCanvas Other;
  EXPECT_THROW(Other.FillRect(TRect(0, 0, 1, 1)), EInvalidOperation);
  Other.SetHandle(H);
  Other.Brush()->SetColor(clRed);
  Other.FillRect(TRect(0, 0, 2, 2));
  EXPECT_EQ(B->Canvas()->Pixels[1][1], clRed);
  // Other lets go of the handle before the bitmap and its context disappear.
  Other.SetHandle(nullptr);
  delete B;
  EXPECT_EQ(TDeviceContext::FromHandle(H), nullptr);
  EXPECT_THROW(Other.SetHandle(H), EInvalidOperation);
}

TEST(Canvas, LockIsExclusiveAcrossThreads) {
  TBitmap B(4, 4);
  TCanvas* C = B.Canvas();
  C->Lock();
  C->Lock();
  EXPECT_EQ(C->LockCount(), 2);
  bool Got = true;
  // The attempt needs a second thread, because the lock can be taken again by the thread that
  // holds it. Joining at once means Got is read only after the thread has written it.
  std::thread([&] { Got = C->TryLock(); }).join();
  EXPECT_FALSE(Got);
  C->Unlock();
  C->Unlock();
  std::thread([&] {
    Got = C->TryLock();
    // The thread that took the lock must give it back itself, or the count below would not be 0.
    if (Got) C->Unlock();
  }).join();
  EXPECT_TRUE(Got);
  EXPECT_EQ(C->LockCount(), 0);
}

TEST(Canvas, ControlCanvasTakesItsContextFromTheHooks) {
  // The hook lambdas capture nothing, so what they share with the test lives in statics.
  static TBitmap* Target = nullptr;
  static std::unique_ptr<TDeviceContext> Given;
  static int Released = 0;
  TBitmap B(6, 6);
  Target = &B;
  // The control framework installs its own hooks: give them back afterwards.
  auto OldGet = TControlCanvas::GetControlDCHook;
  auto OldRelease = TControlCanvas::ReleaseControlDCHook;
  TControlCanvas::GetControlDCHook = [](TObject*) -> HDC {
    Given = std::make_unique<TDeviceContext>();
    Given->SelectBitmap(Target);
    return Given->Handle();
  };
  TControlCanvas::ReleaseControlDCHook = [](TObject*, HDC DC) {
    if (Given && Given->Handle() == DC) ++Released;
    Given.reset();
  };
  TObject Control;
  {
    TControlCanvas C;
    EXPECT_THROW(C.FillRect(TRect(0, 0, 1, 1)), EInvalidOperation);
    C.SetControl(&Control);
    C.Brush()->SetColor(clRed);
    C.FillRect(TRect(0, 0, 3, 3));
    EXPECT_EQ(B.Canvas()->Pixels[2][2], clRed);
  }
  // Checked after the block, when the canvas is gone: the context must have been handed back
  // exactly once, with the handle that was given out.
  EXPECT_EQ(Released, 1);
  TControlCanvas::GetControlDCHook = OldGet;
  TControlCanvas::ReleaseControlDCHook = OldRelease;
}

TEST(Canvas, HugeShapesAreClippedCheaply) {
  TPaper P;
  // The width is 4000000000, more than a signed 32-bit integer holds, so extents need wider
  // arithmetic. The paper lies deep inside the ellipse.
  P.C->Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
  P.C->Pen()->SetWidth(5);
  P.C->Polygon({{-100000000, 0}, {100000000, 3}, {0, 100000000}});
  EXPECT_EQ(P.At(12, 12), clRed);
  // Only the visible part of a very long text is rendered.
  P.C->Brush()->SetColor(clWhite);
  P.C->TextOut(-500000, 0, String(200000, 'W'));
  // The text stands at the top of the paper, so row 20 keeps the red of the polygon.
  EXPECT_EQ(P.At(12, 20), clRed);
}
