// The paint image control: its published values, the event frame, the clip
// tools and the figure and line tools, driven with simulated mouse input.
#include <strings.h>

#include "DrawImageTestSupport.h"
#include "KxBrennConst.h"
#include "SysUtils.h"

namespace {
using namespace drawtest;

TEST(DrawImageControl, PublishesItsDefaultsAndOffersTheToolNamesInOrder) {
  TKxDrawImage I(nullptr);
  EXPECT_EQ(I.GetShape(), "line");
  EXPECT_FALSE(I.GetPolygonChecked());
  EXPECT_EQ(I.GetStars(), 1);
  EXPECT_EQ(I.GetStarPoints(), 5);
  EXPECT_EQ(I.GetBlocks(), 32);
  EXPECT_EQ(I.GetSpirals(), 3);
  EXPECT_EQ(I.GetWidth(), 256);
  EXPECT_EQ(I.GetHeight(), 256);
  EXPECT_TRUE(I.GetAutoSize());
  EXPECT_EQ(I.Picture()->Width(), 256);
  EXPECT_EQ(TColor(I.DrawCanvas()->Pixels[128][128]), clWhite);
  TStringList* L = I.GetShapes();
  ASSERT_EQ(L->Count(), 100);
  EXPECT_EQ(L->Get(0), "airbrush");
  EXPECT_EQ(L->Get(99), "zoomkeepbrush");
  // Strictly smaller neighbours, compared without regard to case, prove both the order and that no
  // name occurs twice.
  for (Integer K = 1; K < L->Count(); ++K)
    EXPECT_LT(strcasecmp(L->Get(K - 1).c_str(), L->Get(K).c_str()), 0) << L->Get(K);
}

TEST(DrawImageControl, RefusesCountsTheToolsCannotUseAndKeepsTheValue) {
  TKxDrawImage I(nullptr);
  struct TCase {
    void (TKxDrawImage::*Set)(Integer);
    Integer (TKxDrawImage::*Get)() const;
    Integer Bad, Good;
  };
  // The limits differ: 0 is refused for stars and points but is a usable count of spirals, where
  // -1 is the first value refused.
  const TCase Cases[] = {{&TKxDrawImage::SetStars, &TKxDrawImage::GetStars, 0, 4},
                         {&TKxDrawImage::SetStarPoints, &TKxDrawImage::GetStarPoints, 0, 20},
                         {&TKxDrawImage::SetBlocks, &TKxDrawImage::GetBlocks, -3, 300},
                         {&TKxDrawImage::SetSpirals, &TKxDrawImage::GetSpirals, -1, 0}};
  for (const TCase& C : Cases) {
    (I.*C.Set)(C.Good);
    EXPECT_THROW((I.*C.Set)(C.Bad), EKxPaintFXError);
    EXPECT_EQ((I.*C.Get)(), C.Good);
  }
}

TEST(DrawImageControl, FormFileRoundTripKeepsTheToolSettings) {
  TKxDrawImage A(nullptr);
  A.SetName("Paint");
  // The settings differ from the defaults of "line", 1, 5, 32 and 3, so B can have them only from
  // the stream.
  A.SetShape("ellipse");
  A.SetStars(4);
  A.SetStarPoints(7);
  A.SetBlocks(8);
  A.SetSpirals(5);
  A.SetPolygonChecked(true);
  A.DrawCanvas()->Pixels[3][4] = clRed;
  TMemoryStream S;
  S.WriteComponent(&A);
  S.SetPosition(0);
  TKxDrawImage B(nullptr);
  S.ReadComponent(&B);
  EXPECT_EQ(B.GetShape(), "ellipse");
  EXPECT_EQ(B.GetStars(), 4);
  EXPECT_EQ(B.GetStarPoints(), 7);
  EXPECT_EQ(B.GetBlocks(), 8);
  EXPECT_EQ(B.GetSpirals(), 5);
  EXPECT_TRUE(B.GetPolygonChecked());
  // The picture read is the picture written: loading paints nothing over it.
  EXPECT_EQ(B.Picture()->Width(), 256);
  EXPECT_EQ(TColor(B.DrawCanvas()->Pixels[3][4]), clRed);
  EXPECT_EQ(TColor(B.DrawCanvas()->Pixels[128][128]), clWhite);
}

TEST(DrawImageFrame, RubberBandLineLeavesOnlyTheFinalLine) {
  TPaintDesk D;
  // The band goes first to (60, 10), then to (60, 60). The diagonal holds (35, 35), while (35, 10)
  // lies on the first band and (60, 35) on the path between the mouse points, so both must be
  // white.
  D.Drag("line", {{10, 10}, {60, 10}, {60, 60}});
  EXPECT_EQ(D.Px(35, 35), clBlack);
  EXPECT_EQ(D.Px(10, 10), clBlack);
  EXPECT_EQ(D.Px(35, 10), clWhite);  // the first band was erased
  EXPECT_EQ(D.Px(60, 35), clWhite);
  EXPECT_FALSE(D.Img->Stroke().Active);
}

TEST(DrawImageFrame, CtrlAltMovesAndReleasesDoNothing) {
  TPaintDesk D;
  D.Img->SetShape("line");
  D.Down(10, 10);
  const auto Before = D.All();
  {
    // Both keys are down for the move and the release, but not for the press. The ignored release
    // leaves the stroke active and its last point at the press.
    THeldKey Ctrl(VK_CONTROL), Alt(VK_MENU);
    D.Move(50, 50);
    D.Up(50, 50);
  }
  EXPECT_EQ(D.Img->Stroke().Last, TPoint(10, 10));
  EXPECT_TRUE(D.Img->Stroke().Active);
  EXPECT_EQ(D.All(), Before);
}

TEST(DrawImageFrame, CtrlShiftPressStartsAtTheCloneSource) {
  TPaintDesk D;
  D.RightClick(100, 90);
  EXPECT_EQ(D.Img->Stroke().CloneSource, TPoint(100, 90));
  D.Img->SetShape("freehand");
  {
    THeldKey Ctrl(VK_CONTROL), Shift(VK_SHIFT);
    // The press lands at (10, 10), but the stroke begins at the point the right click stored. The
    // keys are up again before the release.
    D.Down(10, 10);
  }
  EXPECT_EQ(D.Img->Stroke().Origin, TPoint(100, 90));
  D.Up(10, 10);
}

TEST(DrawImageFrame, TwoControlsKeepTheirOwnStrokesAndWindows) {
  // The forms are 320 wide, so they cover columns 20 to 339 and 420 to 739. They must not overlap,
  // because simulated clicks go to screen positions.
  auto A = std::make_unique<TPaintDesk>(20);
  auto B = std::make_unique<TPaintDesk>(420);
  A->Drag("polyline", {{10, 10}, {40, 10}});
  A->Drag("", {{40, 10}, {40, 40}});
  B->Drag("polyline", {{100, 100}, {120, 100}});
  // Two strokes on one desk and one on the other give 2 and 1 vertices; a list shared by the
  // controls would hold 3.
  EXPECT_EQ(A->Img->Stroke().Vertices.size(), 2u);
  EXPECT_EQ(B->Img->Stroke().Vertices.size(), 1u);
  EXPECT_NE(A->Img->EffectsForm(), B->Img->EffectsForm());
  B.reset();  // frees B's windows only
  A->Img->Effects();
  A->Img->RunEffect(0);
  EXPECT_TRUE(A->Img->PreviewForm()->GetVisible());
  A->Img->Backgrounds();
  EXPECT_TRUE(A->Img->BackdropForm()->GetVisible());
}

TEST(DrawImageFrame, HandlersMayFreeTheControl) {
  TPaintDesk D;
  // The handler is the control's own: nothing of it is touched after the delete.
  D.Img->OnColorPicked = [P = &D](TObject* S, TColor) {
    // Img is cleared before the delete so that the desk holds no stale pointer. The colour is
    // reported during the release, when Up has already worked out its screen point from Img; after
    // that the desk can take no more strokes.
    P->Img = nullptr;
    delete static_cast<TKxDrawImage*>(S);
  };
  D.Img->SetShape("paintpick");
  D.Down(10, 10);
  D.Up(10, 10);
  EXPECT_EQ(D.Img, nullptr);
  TPaintDesk E;
  E.Img->OnMouseUp = [P = &E](TObject* S, TMouseButton, TShiftState, Integer, Integer) {
    P->Img = nullptr;
    delete static_cast<TKxDrawImage*>(S);
  };
  E.Img->SetShape("paintpick");
  E.Down(10, 10);
  E.Up(10, 10);
  EXPECT_EQ(E.Img, nullptr);
}

// ---------------------------------------------------------------------------
// Clip tools
// ---------------------------------------------------------------------------
TEST(DrawImageClipTools, SnapshotThenPasteCopiesTheArea) {
  TPaintDesk D;
  D.C()->Brush()->SetStyle(bsSolid);
  D.C()->Brush()->SetColor(clRed);
  D.C()->FillRect(TRect(10, 10, 20, 20));
  D.C()->Brush()->SetStyle(bsClear);
  D.Drag("snapshot", {{10, 10}, {15, 15}, {19, 19}});
  EXPECT_EQ(D.Img->GetShape(), "");
  EXPECT_EQ(D.Img->Stroke().ClipRect, TRect(10, 10, 19, 19));
  EXPECT_EQ(D.Px(15, 10), clRed);
  EXPECT_EQ(D.Px(22, 15), clWhite);  // the dotted band is gone
  const auto Before = D.All();
  D.Drag("", {{100, 100}, {130, 130}});  // no tool: nothing changes
  EXPECT_EQ(D.All(), Before);
  D.Drag("paste", {{100, 100}});
  // The clip takes in both its corners, so 10 to 19 gives 10 columns. Pasted at 100 it fills 100
  // to 109 and leaves 110 white.
  EXPECT_EQ(D.Px(100, 100), clRed);
  EXPECT_EQ(D.Px(109, 109), clRed);
  EXPECT_EQ(D.Px(110, 110), clWhite);
}

TEST(DrawImageClipTools, ReversedSnapshotClipsTheSameArea) {
  TPaintDesk D;
  D.Drag("snapshot", {{19, 19}, {10, 10}});
  EXPECT_EQ(D.Img->Stroke().ClipRect, TRect(19, 19, 10, 10));  // kept as given
  D.Img->CopyClip();
  // The size is the distance between the corners plus one, whichever comes first: 19 - 10 + 1 =
  // 10.
  EXPECT_EQ(D.Img->ClipBitmap()->GetWidth(), 10);
  EXPECT_EQ(D.Img->ClipBitmap()->GetHeight(), 10);
}

TEST(DrawImageClipTools, ClipAllCopiesTheWholePicture) {
  TPaintDesk D;
  D.C()->Pixels[255][255] = clBlue;
  D.C()->Pixels[0][0] = clRed;
  D.Img->ClipAll();
  TBitmap* Clip = D.Img->ClipBitmap();
  ASSERT_EQ(Clip->GetWidth(), 256);
  ASSERT_EQ(Clip->GetHeight(), 256);
  EXPECT_EQ(TColor(Clip->Canvas()->Pixels[255][255]) & 0xFFFFFF, clBlue);
  EXPECT_EQ(TColor(Clip->Canvas()->Pixels[0][0]) & 0xFFFFFF, clRed);
}

TEST(DrawImageClipTools, RangeMoveLeavesNoTrailWhileRangeSmearDoes) {
  for (const char* Tool : {"rangemove", "rangesmear"}) {
    SCOPED_TRACE(Tool);
    TPaintDesk D;
    D.C()->Brush()->SetStyle(bsSolid);
    D.C()->Brush()->SetColor(clRed);
    D.C()->FillRect(TRect(0, 0, 10, 10));
    // Setting the rectangle directly takes the place of a snapshot stroke. A 10 x 10 copy at (50,
    // 50) covers (55, 55), and the last one at (80, 80) covers (85, 85). Moving must put back what
    // lay under the earlier copy; smearing leaves the copy there.
    D.Img->Stroke().ClipRect = TRect(0, 0, 9, 9);
    D.Drag(Tool, {{50, 50}, {60, 60}, {70, 70}, {80, 80}});
    const bool Smear = String(Tool) == "rangesmear";
    EXPECT_EQ(D.Px(55, 55) == clWhite, !Smear);
    EXPECT_NE(D.Px(85, 85), clWhite);  // the range stays where it was let go
  }
}

TEST(DrawImageClipTools, PaintPickTakesThePixelAndReportsIt) {
  TPaintDesk D;
  D.C()->Pixels[30][30] = clTeal;
  // These pixels lie 5 columns to the left and right of the later Alt click at (30, 40). Their
  // mean is (50, 0, 100): 100 / 2 for red and 200 / 2 for blue.
  D.C()->Pixels[25][40] = TColor(RGB(100, 0, 0));
  D.C()->Pixels[35][40] = TColor(RGB(0, 0, 200));
  std::vector<TColor> Picked;
  D.Img->OnColorPicked = [&](TObject*, TColor C) { Picked.push_back(C); };
  D.Drag("paintpick", {{30, 30}});
  EXPECT_EQ(D.C()->Brush()->GetColor(), clTeal);
  EXPECT_EQ(D.Img->GetShape(), "");
  D.Img->SetShape("paintpick");
  {
    THeldKey Alt(VK_MENU);
    D.Drag("", {{30, 40}});
  }
  ASSERT_EQ(Picked.size(), 2u);
  EXPECT_EQ(Picked[0], clTeal);
  EXPECT_EQ(Picked[1], TColor(RGB(50, 0, 100)));
}

TEST(DrawImageClipTools, TransCopyLeavesOutTheTransparentColour) {
  TPaintDesk D;
  D.C()->Brush()->SetStyle(bsSolid);
  D.C()->Brush()->SetColor(clBlue);
  D.C()->FillRect(TRect(100, 100, 110, 110));
  D.C()->Pixels[0][0] = clRed;  // the clip: red at its corner, white around
  D.Img->Stroke().ClipRect = TRect(0, 0, 3, 3);
  D.C()->Brush()->SetStyle(bsClear);
  D.Drag("transcopy", {{100, 100}});
  // The red corner is copied and the white pixel at (1, 1) is not, so white is the transparent
  // colour here and the blue ground shows through.
  EXPECT_EQ(D.Px(100, 100), clRed);
  EXPECT_EQ(D.Px(101, 101), clBlue);
}

// ---------------------------------------------------------------------------
// Figures
// ---------------------------------------------------------------------------
TEST(DrawImageFigures, RectangleStarsDrawsNestedCopies) {
  TPaintDesk D;
  D.Img->SetStars(3);
  D.Drag("rectangle", {{20, 20}, {50, 50}, {80, 80}});
  // From the centre to a side is 30 pixels; three copies divide this into steps of 10, which puts
  // the left sides at 20, 30 and 40. The columns between them stay unfilled.
  for (Integer X : {20, 30, 40}) EXPECT_EQ(D.Px(X, 50), clBlack) << X;
  for (Integer X : {25, 35, 50}) EXPECT_EQ(D.Px(X, 50), clWhite) << X;
}

TEST(DrawImageFigures, MultiClickFiguresStepThroughTheirStages) {
  struct TCase {
    const char* Tool;
    std::vector<String> After;  // Shape after each click stroke
  };
  // The stroke after the last stage leads back to stage 1, so the next figure can begin at once;
  // only "bezier" passes through its bare name on the way.
  const TCase Cases[] = {
      {"chord", {"chord1", "chord2", "chord3", "chord1"}},
      {"arc", {"arc1", "arc2", "arc3", "arc1"}},
      {"pie", {"pie1", "pie2", "pie3", "pie1"}},
      {"triangle", {"triangle1", "triangle2", "triangle1"}},
      {"skewrect", {"skewrect1", "skewrect2", "skewrect1"}},
      {"cube", {"cube1", "cube2", "cube1"}},
      {"bezier", {"bezier1", "bezier2", "bezier", "bezier1"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Tool);
    TPaintDesk D;
    D.Img->SetShape(C.Tool);
    std::vector<String> Seen;
    Integer P = 40;
    for (size_t K = 0; K < C.After.size(); ++K, P += 30) {
      D.Drag("", {{P, P}, {P + 10, P + 5}, {P + 20, P + 10}});
      Seen.push_back(D.Img->GetShape());
    }
    EXPECT_EQ(Seen, C.After);
  }
}

TEST(DrawImageFigures, ChordClosesWithALineOnTheThirdClick) {
  TPaintDesk D;
  D.Drag("chord", {{20, 20}, {60, 60}, {100, 100}});
  // The ellipse spans 20 to 100 both ways, with its centre at (60, 60). The clicks at its right
  // and left ends make the straight side run through that centre.
  D.Drag("", {{100, 60}});
  EXPECT_EQ(D.Px(60, 60), clWhite);
  D.Drag("", {{20, 60}});
  EXPECT_EQ(D.Img->GetShape(), "chord3");
  EXPECT_EQ(D.Px(60, 60), clBlack);  // the chord's straight side
}

TEST(DrawImageFigures, PolylineKeepsEveryVertexAndRightClickEndsIt) {
  TPaintDesk D;
  D.Drag("polyline", {{10, 10}, {30, 10}});
  D.Drag("", {{30, 10}, {30, 30}});
  ASSERT_EQ(D.Img->Stroke().Vertices.size(), 2u);
  // The first stroke adds its press point and the second its release point, so the turn at (30,
  // 10) is not in the list.
  EXPECT_EQ(D.Img->Stroke().Vertices[0], TPoint(10, 10));  // the first stroke's press point
  EXPECT_EQ(D.Img->Stroke().Vertices[1], TPoint(30, 30));
  EXPECT_TRUE(D.Img->Stroke().Active);
  // A long figure: no click is lost past the hundredth.
  for (Integer K = 0; K < 110; ++K) D.Drag("", {{40 + K, 200}});
  EXPECT_EQ(D.Img->Stroke().Vertices.size(), 112u);
  EXPECT_EQ(D.Img->Stroke().Vertices.back(), TPoint(149, 200));
  D.RightClick(200, 200);
  EXPECT_TRUE(D.Img->Stroke().Vertices.empty());
  EXPECT_FALSE(D.Img->Stroke().Active);
}

TEST(DrawImageFigures, PolygonRightClickFillsOnlyWithMoreThanTwoVertices) {
  TPaintDesk D;
  D.C()->Brush()->SetStyle(bsSolid);
  D.C()->Brush()->SetColor(clRed);
  D.Drag("Polygon", {{20, 20}});
  D.Drag("", {{100, 20}});
  // The picture is saved with two vertices in place, so a right click that filled or closed the
  // figure would show.
  const auto Two = D.All();
  D.RightClick(100, 20);
  EXPECT_EQ(D.All(), Two);
  D.Drag("Polygon", {{20, 20}});
  D.Drag("", {{100, 20}});
  D.Drag("", {{20, 100}});
  D.RightClick(20, 100);
  // The triangle's long side runs where X + Y = 120. (40, 40) adds up to 80 and is inside, (90,
  // 90) to 180 and is outside.
  EXPECT_EQ(D.Px(40, 40), clRed);
  EXPECT_EQ(D.Px(90, 90), clWhite);
}

TEST(DrawImageFigures, StarIsAPentagramOrAPentagonAndTakesManyPoints) {
  struct TCase {
    bool Polygon;
    Integer Points;
    TColor Centre;
  };
  // With the alternate fill a pentagram's inner pentagon stays unfilled.
  const TCase Cases[] = {{false, 5, clWhite}, {true, 5, clRed}, {false, 15, clRed}, {false, 40, clRed}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Points);
    TPaintDesk D;
    D.C()->Brush()->SetStyle(bsSolid);
    D.C()->Brush()->SetColor(clRed);
    D.Img->SetPolygonChecked(C.Polygon);
    D.Img->SetStarPoints(C.Points);
    D.Drag("Star", {{128, 128}, {128, 90}, {128, 60}});
    EXPECT_EQ(D.Px(128, 128), C.Centre);
    // The stroke gives a radius of 128 - 60 = 68. This probe is 6 pixels inside the top vertex at
    // row 60, and the next one, at row 40, lies 20 beyond it.
    EXPECT_EQ(D.Px(128, 66), clRed);
    EXPECT_EQ(D.Px(128, 40), clWhite);  // the band beyond the vertex is gone
  }
}

TEST(DrawImageFigures, SpiroReportsItsConditionsAndDrawsNothing) {
  struct TCase {
    Integer Height;
    TPoint A, B;
    String Message;
  };
  // The first picture is 256 x 200 and so not square. In the second case the press is 68 from the
  // centre and about 66 from the release, together more than half the side, 128. In the third the
  // two points are 2 pixels apart, below the 5 given in the message.
  const TCase Cases[] = {
      {200, {100, 100}, {120, 100}, RsImageMustBeSquare},
      {256, {128, 60}, {100, 0}, RsSumOfRadiTolarge},
      {256, {128, 100}, {130, 100}, Format(RsBothRadiMustBeGr, {5})},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Message);
    TPaintDesk D;
    D.Img->Picture()->Bitmap()->SetHeight(C.Height);
    D.Fill(clWhite);
    const auto Before = D.All();
    ClearShownDialogs();
    // The answer has to be queued before the stroke starts, because the message box opens during
    // it. Clearing the list first makes the count of one belong to this stroke alone.
    QueueMessageAnswer(mrOk);
    D.Drag("Spiro", {C.A, C.B});
    ASSERT_EQ(ShownDialogs().size(), 1u);
    EXPECT_EQ(ShownDialogs()[0].Text, C.Message);
    EXPECT_EQ(D.All(), Before);
  }
  TPaintDesk D;
  D.Drag("Spiro", {{128, 90}, {128, 70}});
  EXPECT_NE(D.All(), std::vector<TColor>(256 * 256, clWhite));
}

TEST(DrawImageFigures, GradedBarEndsAtThePenColourWithANarrowPen) {
  TPaintDesk D;
  D.C()->Pen()->SetWidth(3);
  D.C()->Pen()->SetColor(clBlack);
  D.C()->Brush()->SetColor(clWhite);
  D.Drag("decobar", {{20, 100}, {120, 100}, {200, 100}});
  // The innermost ring has the end colour, the outer ones grade towards it.
  EXPECT_EQ(D.Px(110, 100), clBlack);
  // 256 is above any channel value, so the first row passes. Going from row 86 to the axis at row
  // 100, no row may be lighter than the one before it.
  Integer Last = 256;
  for (Integer Y = 86; Y <= 100; ++Y) {
    const TColor P = D.Px(110, Y);
    EXPECT_EQ(RedOf(P), BlueOf(P)) << Y;
    EXPECT_LE(RedOf(P), Last) << Y;
    Last = RedOf(P);
  }
  EXPECT_EQ(D.C()->Pen()->GetWidth(), 3);
  EXPECT_EQ(D.C()->Pen()->GetColor(), clBlack);
}

TEST(DrawImageFigures, FloodFillBySurfaceAndByTheBorderColour) {
  TPaintDesk D;
  D.C()->Rectangle(40, 40, 120, 120);
  D.C()->Brush()->SetColor(clRed);
  // Without Alt the fill spreads over the white surface and stops at the frame. With Alt it starts
  // outside and spreads up to the border colour, so the red inside is out of its reach.
  D.Drag("floodfill", {{80, 80}});
  EXPECT_EQ(D.Px(80, 80), clRed);
  EXPECT_EQ(D.Px(20, 20), clWhite);
  D.C()->Brush()->SetColor(clBlue);
  {
    THeldKey Alt(VK_MENU);
    D.Drag("floodfill", {{20, 20}});
  }
  EXPECT_EQ(D.Px(20, 20), clBlue);
  EXPECT_EQ(D.Px(80, 80), clRed);
  EXPECT_EQ(D.Px(40, 80), clBlack);
}

TEST(DrawImageFigures, MirrorsAndSnappingLines) {
  TPaintDesk D;
  D.Drag("vmirror", {{20, 30}, {40, 30}, {60, 30}});
  // The picture is 256 wide, so column X is mirrored at 256 - X: 30 gives 226. The centre mirror
  // turns both values: (40, 60) gives (216, 196).
  EXPECT_EQ(D.Px(30, 30), clBlack);
  EXPECT_EQ(D.Px(256 - 30, 30), clBlack);
  D.Drag("cmirror", {{20, 60}, {60, 60}});
  EXPECT_EQ(D.Px(40, 60), clBlack);
  EXPECT_EQ(D.Px(256 - 40, 256 - 60), clBlack);
  // "sline" snaps to the direction it started in.
  D.Drag("sline", {{50, 150}, {60, 152}, {80, 153}});
  // The first move is 10 across and 2 down, so the line is held to row 150 although the mouse
  // later drifts to row 153.
  EXPECT_EQ(D.Px(55, 150), clBlack);
  EXPECT_EQ(D.Px(55, 152), clWhite);
}

TEST(DrawImageFigures, SymmetryDrawsEveryArmAndTakesManyArms) {
  TPaintDesk D;
  D.Img->SetStarPoints(20);
  D.Drag("sym", {{128, 40}, {138, 40}});
  // The arm turned half a revolution about the centre is drawn too.
  bool Found = false;
  // Half a turn about (128, 128) takes the stroke to row 216, from column 128 to 118, with its
  // middle at column 123. Rows 213 to 219 allow for 3 pixels of rounding.
  for (Integer Y = 213; Y <= 219; ++Y) Found = Found || D.Px(123, Y) == clBlack;
  EXPECT_TRUE(Found);
}

TEST(DrawImageFigures, BlocksFillsTheCellUnderTheMouse) {
  TPaintDesk D;
  D.C()->Brush()->SetStyle(bsSolid);
  D.C()->Brush()->SetColor(clGreen);
  D.Img->SetBlocks(8);  // cells of 32 x 32
  D.Drag("Blocks", {{40, 40}});
  // The click at 40 falls in cell 40 / 32 = 1 in whole numbers, which covers 32 to 63; 64 belongs
  // to the next cell.
  EXPECT_EQ(D.Px(32, 32), clGreen);
  EXPECT_EQ(D.Px(63, 63), clGreen);
  EXPECT_EQ(D.Px(64, 64), clWhite);
  D.Img->SetBlocks(1000);  // cells narrower than a pixel: nothing to fill
  D.Drag("Blocks", {{100, 100}});
  EXPECT_EQ(D.Px(100, 100), clWhite);
}

}  // namespace
