// The drawn buttons as an application meets them: the shaped button's
// window region (painting and clicks stop at the outline), the grid of cell
// buttons and the bitmap button with its derived faces, all driven by the
// platform's input simulation.
#include "BrennControlsSupport.h"
#include "KxArrayButton.h"
#include "KxBitmapButton.h"
#include "KxShapedButton.h"
#include "SysUtils.h"
#include "gfx/Regions.h"

using namespace brennctl;
using namespace kx;

namespace {

// ---------------------------------------------------------------------------
// The shaped button
// ---------------------------------------------------------------------------
struct ShapedButtonTest : TBrennFormTest {
  TKxShapedButton* B = nullptr;
  // Clicks counts finished clicks on the button, while FormPresses counts mouse-downs that reached
  // the form. A click outside the outline has to leave the first alone and raise the second, so
  // the pair tells "let through" from "lost".
  int Clicks = 0, FormPresses = 0;
  void SetUp() override {
    TBrennFormTest::SetUp();
    B = Add<TKxShapedButton>(20, 20);
    B->SetColor(clYellow);
    B->OnClick = [this](TObject*) { ++Clicks; };
    F->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++FormPresses; };
    Pump();
  }
};

// Each property's declared default is compared with the value a new button really has. Form files
// leave out properties that equal their declared default, so if the two drifted apart, a setting
// would silently change when it is loaded.
TEST_F(ShapedButtonTest, ANewButtonIsAnUpTriangleOf65Pixels) {
  EXPECT_EQ(B->Width(), 65);
  EXPECT_EQ(B->Height(), 65);
  EXPECT_EQ(B->GetButtonShape(), kxSTriangleUp);
  // The defaults are read from a second button because SetUp has already coloured B yellow. It
  // lives on the stack with a null owner, so no form deletes it as well.
  TKxShapedButton N(nullptr);
  EXPECT_EQ(N.GetColor(), clWindow);
  EXPECT_EQ(N.GetHotColor(), clBlue);
  EXPECT_EQ(N.GetFlatBorderColor(), clWhite);
  struct {
    const char* Name;
    Int64 Default;
  } Cases[] = {{"ButtonShape", kxSTriangleUp}, {"Color", Int64(clWindow)}, {"AntiAlias", 0},
               {"HotColor", Int64(clBlue)},    {"Flat", 0},                {"FlatBorderColor", Int64(clWhite)},
               {"FlatArrow", 0},               {"Width", 65},              {"Height", 65}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    PPropInfo P = GetPropInfo(&N, C.Name);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Default, C.Default);
    EXPECT_EQ(GetOrdProp(&N, P), C.Default);
  }
  EXPECT_TRUE(IsNoSubclassControl(&N));
}

TEST_F(ShapedButtonTest, TheWindowRegionIsTheShape) {
  B->SetButtonShape(kxSLeftArrow);
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first. Got
  // stays the test's own handle, is refilled for each shape and is deleted once at the end.
  HRGN Got = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(B->GetHandle(), Got), 0);
  // The notch and the head are both 65 div 8 = 8 pixels deep: the shoulders stand at 65 - 8 = 57
  // and the notch reaches x = 8, with the middle at 65 div 2 = 32. Despite the name kxSLeftArrow,
  // the tip is at the right edge.
  const TPoint Arrow[] = {{0, 0}, {57, 0}, {65, 32}, {57, 65}, {0, 65}, {8, 32}};
  HRGN Want = CreatePolygonRgn(Arrow, 6, WINDING);
  EXPECT_TRUE(EqualRgn(Got, Want));
  DeleteRgn(Want);
  // FlatArrow halves the notch: c = 65 div 16 = 4.
  B->SetFlatArrow(true);
  ASSERT_NE(GetWindowRgn(B->GetHandle(), Got), 0);
  // With a depth of 4 the shoulders move out to 65 - 4 = 61 and the notch ends at x = 4, while the
  // tip stays at 65, 32.
  const TPoint Flat[] = {{0, 0}, {61, 0}, {65, 32}, {61, 65}, {0, 65}, {4, 32}};
  Want = CreatePolygonRgn(Flat, 6, WINDING);
  EXPECT_TRUE(EqualRgn(Got, Want));
  DeleteRgn(Want);
  // A new size makes a new region.
  B->SetButtonShape(kxSRound);
  B->SetBounds(20, 20, 80, 40);
  ASSERT_NE(GetWindowRgn(B->GetHandle(), Got), 0);
  // The region has to follow the new 80 by 40 bounds. One left over from the 65 pixel square would
  // cut off the right side of the button.
  Want = CreateEllipticRgn(0, 0, 80, 40);
  EXPECT_TRUE(EqualRgn(Got, Want));
  DeleteRgn(Want);
  DeleteRgn(Got);
  Integer Px = 0, Py = 0;
  TKxShapedButton::CalcPentagon(65, 65, Px, Py);
  EXPECT_EQ(Px, 12);
  EXPECT_EQ(Py, 21);
}

TEST_F(ShapedButtonTest, EveryShapeTakesClicksInsideAndLetsThemThroughOutside) {
  struct {
    TKxButtonShapes Shape;
    // Both points lie within the 65 by 65 bounds, so only the region can tell them apart. For
    // kxSLeftArrow the notch reaches x = 8 at y = 32, which puts 2, 32 outside; kxSRightArrow has
    // its outside point at 62, 32, on the opposite edge.
    TPoint Inside, Outside;
  } Cases[] = {
      {kxSLeftArrow, {30, 32}, {2, 32}},      {kxSRightArrow, {30, 32}, {62, 32}},
      {kxSRound, {32, 32}, {3, 3}},            {kxSHex, {32, 32}, {3, 3}},
      {kxSOctagon, {32, 32}, {1, 1}},          {kxSPar, {32, 32}, {3, 3}},
      {kxSDiamond, {32, 32}, {3, 3}},          {kxSTriangleUp, {32, 45}, {3, 3}},
      {kxSTriangleDown, {32, 10}, {3, 62}},    {kxSTriangleLeft, {45, 32}, {3, 3}},
      {kxSTriangleRight, {15, 32}, {62, 3}},   {kxSPentagon, {32, 32}, {2, 2}},
      {kxSRevPentagon, {32, 32}, {2, 62}},     {kxSRing, {5, 32}, {32, 32}},  // the hole
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(int(C.Shape));
    B->SetButtonShape(C.Shape);
    // Pending messages are handled before the counters are cleared, so the clicks and pixels below
    // belong to the new shape and the counts start from zero for each one.
    Pump();
    Clicks = FormPresses = 0;
    Click(B, C.Inside.X, C.Inside.Y);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(FormPresses, 0);
    Click(B, C.Outside.X, C.Outside.Y);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(FormPresses, 1);  // the form under the button took it
    // Painting stops at the outline too: the form shows there.
    if (C.Shape != kxSRing) {
      // The ring is left out because its face lets the form show through, so the button's yellow
      // would not be found even at a point inside its region.
      EXPECT_EQ(PixelOf(B, C.Inside.X, C.Inside.Y), TColor(clYellow));
    }
    EXPECT_EQ(PixelOf(B, C.Outside.X, C.Outside.Y), TColor(clWhite));
  }
}

TEST_F(ShapedButtonTest, AFastSecondClickIsASecondPress) {
  AdvanceTickCount(2000);
  // The point 32, 50 is well inside the default up triangle. The platform can report the second
  // press of a fast pair as a double click instead of a plain press, and the expected count of 2
  // requires that one to click as well.
  SimulateDblClick(At(B, 32, 50));
  Pump();
  EXPECT_EQ(Clicks, 2);
}

TEST_F(ShapedButtonTest, TheRingShowsTheBackgroundThroughItsFaceAndHole) {
  F->SetColor(clSilver);
  B->SetButtonShape(kxSRing);
  B->SetCaption("Hidden");
  Pump();
  EXPECT_EQ(PixelOf(B, 32, 32), TColor(clSilver));  // outside the region
  EXPECT_EQ(PixelOf(B, 8, 32), TColor(clSilver));   // the face lets the form through
  // The bevel shows round the ring, and no caption is drawn in the hole.
  auto Img = ShotOf(B);
  TRect Ink = InkBounds(*Img, clSilver);
  EXPECT_LE(Ink.Left, 2);
  EXPECT_GE(Ink.Right, 62);
  TBitmap Hole(20, 10);
  // The copied piece is 20 by 10 pixels around the centre at 32, 32: x runs from 22 to 42 and y
  // from 27 to 37. A centred caption would leave ink here, so an empty result means that none was
  // drawn.
  Hole.Canvas()->CopyRect(TRect(0, 0, 20, 10), Img->Canvas(), TRect(22, 27, 42, 37));
  EXPECT_TRUE(InkBounds(Hole, clSilver).IsEmpty());
}

TEST_F(ShapedButtonTest, TheHotCaptionColourShowsWhileTheMouseIsOver) {
  B->SetButtonShape(kxSRound);
  B->SetCaption("WWW");
  B->SetHotColor(clRed);
  Pump();
  // Each call takes a new picture, so the count follows the current hot state. The mask keeps the
  // three colour bytes for the comparison. Red comes only from the hot caption, as the face is
  // yellow; the tests ask for more than zero because the exact number depends on the font.
  auto Count = [&](TColor Want) {
    auto Img = ShotOf(B);
    int N = 0;
    for (Integer Y = 0; Y < Img->Height(); ++Y)
      for (Integer X = 0; X < Img->Width(); ++X)
        if ((Img->Canvas()->GetPixel(X, Y) & 0xFFFFFF) == Want) ++N;
    return N;
  };
  EXPECT_EQ(Count(clRed), 0);
  Move(B, 32, 32);
  EXPECT_TRUE(B->Hot());
  EXPECT_GT(Count(clRed), 0);
  Move(F, 400, 300);
  EXPECT_FALSE(B->Hot());
  EXPECT_EQ(Count(clRed), 0);
}

// ---------------------------------------------------------------------------
// The grid of cell buttons
// ---------------------------------------------------------------------------
struct ArrayButtonTest : TBrennFormTest {
  TKxArrayButton* A = nullptr;
  // The clicked cells in the order of their events, with the column in X and the row in Y.
  std::vector<TPoint> Clicked;
  void SetUp() override {
    TBrennFormTest::SetUp();
    A = Add<TKxArrayButton>(20, 20);
    A->OnArrayButtonClicked = [this](Integer C, Integer R) { Clicked.push_back(TPoint(C, R)); };
    Pump();
  }
  // The middle of a cell in the button's own coordinates, worked out from CellRect so that it
  // follows the current size and grid. With three columns at the default size, cell 1, 0 spans 12
  // to 23 and 1 to 34, which gives 17, 17.
  TPoint Centre(Integer C, Integer R) {
    TRect Cell = A->CellRect(C, R);
    return TPoint((Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2);
  }
  void ClickCell(Integer C, Integer R) {
    TPoint P = Centre(C, R);
    Click(A, P.X, P.Y);
  }
};

TEST_F(ArrayButtonTest, ANewButtonIsOneEnabledCell) {
  EXPECT_EQ(A->Width(), 35);
  EXPECT_EQ(A->Height(), 35);
  EXPECT_TRUE(A->GetShowHint());
  EXPECT_EQ(GetPropInfo(A, "ShowHint")->Default, 1);
  EXPECT_EQ(GetPropInfo(A, "Rows")->Default, 1);
  ClickCell(0, 0);
  ASSERT_EQ(Clicked.size(), 1u);
  EXPECT_EQ(Clicked[0], TPoint(0, 0));
}

TEST_F(ArrayButtonTest, CellsAreFoundFromThePointAndTheStripBesideThemIsNone) {
  A->SetCols(3);
  // The numbers fit a one pixel frame: (35 - 2) / 3 = 11 pixels a column, so column 1 runs from 1
  // + 11 = 12 to 23 and column 2 ends at 34. The pixel column at x = 34 belongs to no cell.
  EXPECT_EQ(A->CellRect(1, 0), TRect(12, 1, 23, 34));
  Integer C = 0, R = 0;
  A->MouseToCell(34, 5, C, R);
  // (34 - 1) / 11 gives 3, one more than the last column index. MouseToCell does not clamp, so a
  // caller has to check the result against the grid before using it as a cell.
  EXPECT_EQ(C, 3);  // beyond the last column
  Click(A, 34, 5);
  EXPECT_TRUE(Clicked.empty());
  Click(A, 25, 5);
  ASSERT_EQ(Clicked.size(), 1u);
  EXPECT_EQ(Clicked[0], TPoint(2, 0));
  // Counts of 0 and 11 are ignored without an exception, and the earlier 3 columns and 1 row stay
  // in force.
  for (Integer V : {0, 11}) {
    A->SetCols(V);
    A->SetRows(V);
  }
  EXPECT_EQ(A->GetCols(), 3);
  EXPECT_EQ(A->GetRows(), 1);
}

TEST_F(ArrayButtonTest, AReleaseAnywhereClicksThePressedCell) {
  A->SetBounds(20, 20, 82, 82);
  A->SetCols(2);
  A->SetRows(2);
  int Downs = 0, Ups = 0;
  A->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++Downs; };
  A->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++Ups; };
  const TPoint P = Centre(1, 0);
  Down(A, P.X, P.Y);
  EXPECT_TRUE(A->Pushed());
  // The release happens over the form, far from the button, yet it still has to reach the button
  // and end the press. The click is reported for the cell that was pressed, not for the place of
  // the release.
  Up(F, 400, 300);
  ASSERT_EQ(Clicked.size(), 1u);
  EXPECT_EQ(Clicked[0], TPoint(1, 0));
  EXPECT_FALSE(A->Pushed());
  EXPECT_EQ(Downs, 1);  // the published mouse events fire too
  EXPECT_EQ(Ups, 1);
}

TEST_F(ArrayButtonTest, AClickHandlerMayFreeTheButton) {
  TKxArrayButton** Slot = &A;
  // Deleting the button also destroys this function object and what it captured. The slot's
  // address is therefore copied to the stack first, since it is needed after the delete. For the
  // same reason the button may not touch its own members once the handler has returned.
  A->OnArrayButtonClicked = [Slot](Integer, Integer) {
    TKxArrayButton** Held = Slot;  // the handler goes with the button
    delete *Held;
    *Held = nullptr;
  };
  // The click is aimed through the form, so the helper is not handed a control that dies during
  // the call. The point 30, 30 lands at 10, 10 inside the button, which sits at 20, 20 and is 35
  // pixels square.
  Click(F, 30, 30);
  EXPECT_EQ(A, nullptr);
}

// The lists run along the rows: index = row * columns + column. In this 2 by 2 grid "clLime" at
// index 2 therefore belongs to column 0, row 1. The cells are (82 - 2) / 2 = 40 pixels wide, so 10
// and 50 fall into the first and second column or row.
TEST_F(ArrayButtonTest, FacesAndCaptionsComeFromTheListsInCellOrder) {
  A->SetBounds(20, 20, 82, 82);
  A->SetCols(2);
  A->SetRows(2);
  TStringList Colors;
  Colors.SetText("clRed\nnot a colour\nclLime");
  A->SetColors(&Colors);
  EXPECT_EQ(PixelOf(A, 10, 10), TColor(clRed));
  EXPECT_EQ(PixelOf(A, 50, 10), TColor(0xC0C0C0));  // no colour: silver
  EXPECT_EQ(PixelOf(A, 10, 50), TColor(clLime));
  EXPECT_EQ(PixelOf(A, 50, 50), TColor(0xC0C0C0));  // missing: silver
  TStringList Caps;
  Caps.SetText("A\nB\nC\nD");
  A->SetCaptions(&Caps);
  auto Img = ShotOf(A);
  TBitmap Cell(40, 40);
  Cell.Canvas()->CopyRect(TRect(0, 0, 40, 40), Img->Canvas(), A->CellRect(0, 1));
  EXPECT_FALSE(InkBounds(Cell, clLime).IsEmpty());  // "C" on the lime cell
  // The cell's hint, or the control's for cells past the list.
  TStringList Hints;
  Hints.SetText("first");
  A->SetHints(&Hints);
  A->SetHint("all");
  THintInfo Info;
  Info.HintControl = A;
  // Cell 1, 1 has index 3 and the hint list holds one line, so the control's own hint is used.
  // CursorRect is still narrowed to that cell.
  Info.CursorPos = Centre(1, 1);
  String S;
  bool Can = false;
  A->DoShowHint(S, Can, Info);
  EXPECT_TRUE(Can);
  EXPECT_EQ(S, "all");
  EXPECT_EQ(Info.CursorRect, A->CellRect(1, 1));
  Info.CursorPos = Centre(0, 0);
  A->DoShowHint(S, Can, Info);
  EXPECT_EQ(S, "first");
}

TEST_F(ArrayButtonTest, DisabledCellsTakeNoPressAndABadIndexIsRefused) {
  A->SetBounds(20, 20, 82, 82);
  A->SetCols(2);
  A->SetRows(2);
  // Index 2 is row 1 * 2 columns + column 0, the cell that ClickCell(0, 1) presses.
  A->SetEnableds(2, false);
  ClickCell(0, 1);
  EXPECT_TRUE(Clicked.empty());
  EXPECT_FALSE(A->Pushed());
  ClickCell(1, 1);
  EXPECT_EQ(Clicked.size(), 1u);
  // Valid indexes for four cells run from 0 to 3, so 4 is the first one past the end. Reading and
  // writing both have to refuse it.
  for (Integer Bad : {-1, 4, 1000}) {
    SCOPED_TRACE(Bad);
    EXPECT_THROW(A->SetEnableds(Bad, false), EListError);
    EXPECT_THROW(A->GetEnableds(Bad), EListError);
  }
}

TEST_F(ArrayButtonTest, ACellDisabledWhilePressedComesUpWithoutAClick) {
  A->SetBounds(20, 20, 82, 82);
  A->SetCols(2);
  A->SetRows(2);
  const TPoint P = Centre(1, 1);
  Down(A, P.X, P.Y);
  ASSERT_TRUE(A->Pushed());
  // Taken while the cell is still held down, to have the pressed frame to compare with after the
  // release.
  const TColor Before = PixelOf(A, A->CellRect(1, 1).Left, A->CellRect(1, 1).Top);
  A->SetEnableds(3, false);
  Up(A, P.X, P.Y);
  EXPECT_FALSE(A->Pushed());
  EXPECT_TRUE(Clicked.empty());
  // Drawn up again: the top-left frame pixel is the highlight, not black.
  EXPECT_EQ(Before, TColor(clBlack));
  EXPECT_NE(PixelOf(A, A->CellRect(1, 1).Left, A->CellRect(1, 1).Top), TColor(clBlack));
  // Another cell still presses at once.
  ClickCell(0, 0);
  EXPECT_EQ(Clicked.size(), 1u);
}

// Flags belong to a column and row, not to a list index, so a change of the column count renumbers
// them. Column 0, row 1 is index 2 with two columns and index 3 with three.
TEST_F(ArrayButtonTest, EnabledFlagsStayWithTheirCellsWhenTheGridChanges) {
  A->SetCols(2);
  A->SetRows(2);
  A->SetEnableds(2, false);  // column 0, row 1
  A->SetCols(3);
  EXPECT_FALSE(A->GetEnableds(3));  // still column 0, row 1
  EXPECT_TRUE(A->GetEnableds(2));   // column 2, row 0 is new
  A->SetRows(1);
  A->SetRows(2);
  EXPECT_TRUE(A->GetEnableds(3));  // row 1 went and came back new
  // Index 4 with three columns is column 1, row 1. Going down to one column removes that cell, so
  // the two cells left, indexes 0 and 1, are both enabled.
  A->SetEnableds(4, false);
  A->SetCols(1);
  EXPECT_TRUE(A->GetEnableds(0));
  EXPECT_TRUE(A->GetEnableds(1));
}

// ---------------------------------------------------------------------------
// The bitmap button
// ---------------------------------------------------------------------------
struct BitmapButtonTest : TBrennFormTest {
  TKxBitmapButton* B = nullptr;
  int Clicks = 0;
  void SetUp() override {
    TBrennFormTest::SetUp();
    B = Add<TKxBitmapButton>(20, 20);
    B->OnClick = [this](TObject*) { ++Clicks; };
  }
  // A W x H picture: a white frame column at the left (the see-through
  // colour, as the bottom-left pixel) and Face elsewhere.
  std::unique_ptr<TBitmap> Picture(Integer W, Integer H, TColor Face) {
    auto P = std::make_unique<TBitmap>(W, H);
    P->SetPixelFormat(pf24bit);
    P->Canvas()->Brush()->SetColor(clWhite);
    P->Canvas()->FillRect(TRect(0, 0, W, H));
    // The face starts at x = 4 and leaves columns 0 to 3 white. Tests press at x = 1 for the
    // see-through part and at x = 10 or more for the visible one.
    P->Canvas()->Brush()->SetColor(Face);
    P->Canvas()->FillRect(TRect(4, 0, W, H));
    return P;
  }
};

// The lighter value goes a fifth of the way to 255: 100 + 155 / 5 = 131. The darker value is seven
// tenths, with halves rounded to the even number: 5 gives 3.5 and so 4, 15 gives 10.5 and so 10,
// and 255 gives 178.5 and so 178.
TEST_F(BitmapButtonTest, DerivedFacesMoveEachChannelTowardWhiteOrBlack) {
  struct {
    Byte In, Lighter, Darker;
  } Cases[] = {{100, 131, 70}, {150, 171, 105}, {200, 211, 140}, {5, 55, 4}, {15, 63, 10}, {25, 71, 18},
               {0, 51, 0},     {255, 255, 178}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(int(C.In));
    EXPECT_EQ(TKxBitmapButton::LighterByte(C.In), C.Lighter);
    EXPECT_EQ(TKxBitmapButton::DarkerByte(C.In), C.Darker);
  }
  // A TColor holds red in its lowest byte, then green, then blue. This one is red 200, green 150
  // and blue 100, three different values, so swapped channels would show in the results below.
  auto P = Picture(20, 10, TColor(200 | (150 << 8) | (100 << 16)));
  B->SetBitmap(P.get());
  EXPECT_EQ(B->LighterImage()->Canvas()->GetPixel(10, 5) & 0xFFFFFF, TColor(211 | (171 << 8) | (131 << 16)));
  EXPECT_EQ(B->DarkerImage()->Canvas()->GetPixel(10, 5) & 0xFFFFFF, TColor(140 | (105 << 8) | (70 << 16)));
  // The see-through colour stays as it is.
  EXPECT_EQ(B->DarkerImage()->Canvas()->GetPixel(1, 5) & 0xFFFFFF, TColor(clWhite));
}

TEST_F(BitmapButtonTest, TheButtonTakesTheBitmapsSizeAndOnlyVisiblePixelsPressIt) {
  TKxBitmapButton N(nullptr);
  EXPECT_EQ(N.Width(), 24);
  EXPECT_EQ(N.Height(), 24);
  EXPECT_EQ(GetPropInfo(&N, "Width")->Default, 24);
  auto P = Picture(16, 40, clRed);
  B->SetBitmap(P.get());
  EXPECT_EQ(B->Width(), 16);
  EXPECT_EQ(B->Height(), 40);
  EXPECT_EQ(B->GetBitmap()->GetPixelFormat(), pf24bit);
  EXPECT_TRUE(B->GetBitmap()->GetTransparent());
  Click(B, 1, 20);  // the bottom-left pixel's colour
  EXPECT_EQ(Clicks, 0);
  Click(B, 10, 20);
  EXPECT_EQ(Clicks, 1);
  // The pressed face is the darker one, one pixel right and down.
  Down(B, 10, 20);
  EXPECT_TRUE(B->Pushed());
  // Read while the button is held down. With the face moved by one pixel, row 1 is its first row
  // and x = 11 shows its column 10. Red 255 darkens to 178 while green and blue stay 0, which
  // makes the whole colour 178.
  const TColor Dark = PixelOf(B, 11, 1);
  Up(B, 10, 20);
  EXPECT_EQ(Dark, TColor(178));
}

// The down state changes on releases over visible pixels only, so the three clicks at x = 10 give
// down, up, down, and the one at x = 1 changes nothing. Turning latching off also clears the down
// state.
TEST_F(BitmapButtonTest, LatchingTogglesDownOnEachRelease) {
  auto P = Picture(20, 20, clRed);
  B->SetBitmap(P.get());
  B->SetDown(true);
  EXPECT_FALSE(B->GetDown());  // only a latching button stays down
  B->SetLatching(true);
  Click(B, 10, 10);
  EXPECT_TRUE(B->GetDown());
  Click(B, 1, 10);  // a press on the see-through part latches nothing
  EXPECT_TRUE(B->GetDown());
  Click(B, 10, 10);
  EXPECT_FALSE(B->GetDown());
  Click(B, 10, 10);
  EXPECT_TRUE(B->GetDown());
  B->SetLatching(false);
  EXPECT_FALSE(B->GetDown());
}

TEST_F(BitmapButtonTest, TheLighterCaptionColourShowsOnlyWhileHot) {
  auto P = Picture(60, 24, clBlue);
  B->SetBitmap(P.get());
  B->SetCaption("WW");
  // Moves the caption clear of the four see-through columns at the left. The face is blue, so red
  // pixels can only come from the caption in its hot colour.
  B->SetCaptionLeft(8);
  B->SetLighterFontColor(clRed);
  auto Reds = [&] {
    auto Img = ShotOf(B);
    int N = 0;
    for (Integer Y = 0; Y < Img->Height(); ++Y)
      for (Integer X = 0; X < Img->Width(); ++X)
        if ((Img->Canvas()->GetPixel(X, Y) & 0xFFFFFF) == clRed) ++N;
    return N;
  };
  EXPECT_EQ(Reds(), 0);
  Move(B, 30, 12);
  EXPECT_TRUE(B->Hot());
  EXPECT_GT(Reds(), 0);
  Move(B, 1, 12);  // over the see-through part
  EXPECT_FALSE(B->Hot());
  EXPECT_EQ(Reds(), 0);
  // With hot tracking off, the same point that turned the caption red before has to leave it
  // unchanged.
  B->SetHotTrack(false);
  Move(B, 30, 12);
  EXPECT_EQ(Reds(), 0);
}

}  // namespace
