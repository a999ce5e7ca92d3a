// What the designer draws: grab-handle strips and squares, the XOR rubber
// band of a drag, and the rules behind the design.
#include "DesignTestSupport.h"

#include "KxDesignUtils.h"
#include "gfx/Graphics.bitmap.h"

namespace rtdtest {

namespace {

Cardinal Rgb(TColor C) { return Cardinal(ColorToRGB(C)) & 0xFFFFFF; }

// What the form's window shows now (its back buffer), frame included.
std::unique_ptr<TBitmap> Screenshot(TForm* F) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(F->Width(), F->Height());
  CaptureWindow(F->Handle(), B->Canvas()->GetHandle());
  return B;
}

}  // namespace

TEST_F(DesignFixture, HandlesShowSquaresOnlyForASingleSelection) {
  P->SetDrawRules(false);
  auto* A = Add<TButton>(P, 40, 40, 80, 40, "Button1");
  auto* B = Add<TButton>(P, 200, 140, 80, 40, "Button2");
  S()->SetActive(true);
  S()->Select(A);
  auto Img = RenderControl(P);
  // Left-top square: 8 x 8 centred on the corner, black frame, white inside.
  EXPECT_EQ(Rgb(Img->Canvas()->GetPixel(36, 36)), 0x000000u);
  EXPECT_EQ(Rgb(Img->Canvas()->GetPixel(39, 39)), 0xFFFFFFu);
  // Between the squares the strip shows its dither: grey at its pattern's
  // first pixel, button face beside it.
  auto* H = dynamic_cast<TKxDesignSelector*>(S()->Selector())->Handles(0);
  TKxDesignHandle* Top = H->Strip(0);
  EXPECT_EQ(Top->BoundsRect(), TRect(36, 36, 124, 44));
  const Integer Gx = 36 + 20;  // x inside the strip, a multiple of 4 from its origin
  EXPECT_EQ(Rgb(Img->Canvas()->GetPixel(Gx, 36)), 0x808080u);
  EXPECT_EQ(Rgb(Img->Canvas()->GetPixel(Gx + 1, 36)), Rgb(clBtnFace));

  S()->Selector()->AddToSelection(B);
  Img = RenderControl(P);
  EXPECT_EQ(Rgb(Img->Canvas()->GetPixel(39, 39)), Rgb(clBtnFace)) << "no squares with two selected";
  // Taking the second away again leaves the first without squares.
  S()->Selector()->RemoveFromSelection(B);
  Img = RenderControl(P);
  EXPECT_EQ(Rgb(Img->Canvas()->GetPixel(39, 39)), Rgb(clBtnFace));
}

TEST_F(DesignFixture, RubberBandIsDrawnInXorAndErasedAgain) {
  S()->SetActive(true);
  Pump();
  auto Before = Screenshot(F);
  TRect WR;
  GetWindowRect(F->Handle(), WR);
  Down(20, 20);
  Move(120, 100);
  auto During = Screenshot(F);
  // Along the band's top edge (y = 20 in the panel) dots are inverted.
  const TPoint Edge = P->ClientToScreen(TPoint(0, 20));
  Integer Inverted = 0;
  Integer Other = 0;
  for (Integer X = 20; X < 120; ++X) {
    TPoint S = P->ClientToScreen(TPoint(X, 20));
    Cardinal B = Rgb(Before->Canvas()->GetPixel(S.X - WR.Left, Edge.Y - WR.Top));
    Cardinal D = Rgb(During->Canvas()->GetPixel(S.X - WR.Left, Edge.Y - WR.Top));
    if (D == (B ^ 0xFFFFFFu))
      ++Inverted;
    else if (D != B)
      ++Other;
  }
  EXPECT_GT(Inverted, 20);
  EXPECT_EQ(Other, 0);
  // Inside the band nothing changes.
  TPoint In = P->ClientToScreen(TPoint(70, 60));
  EXPECT_EQ(During->Canvas()->GetPixel(In.X - WR.Left, In.Y - WR.Top),
            Before->Canvas()->GetPixel(In.X - WR.Left, In.Y - WR.Top));
  Up(120, 100);
  auto After = Screenshot(F);
  for (Integer X = 20; X < 120; ++X) {
    TPoint S = P->ClientToScreen(TPoint(X, 20));
    ASSERT_EQ(After->Canvas()->GetPixel(S.X - WR.Left, S.Y - WR.Top),
              Before->Canvas()->GetPixel(S.X - WR.Left, S.Y - WR.Top))
        << X;
  }
}

TEST(DesignUtils, RulesFallEveryStepCountedFromZero) {
  TBitmap B;
  B.SetSize(100, 40);
  B.Canvas()->Brush()->SetColor(clBlack);
  B.Canvas()->FillRect(TRect(0, 0, 100, 40));
  DesignPaintRules(B.Canvas(), TRect(0, 0, 64, 40), 32, true);
  // Between the horizontal rules at 0 and 16.
  auto ColumnHas = [&B](Integer X, Cardinal C) {
    for (Integer Y = 1; Y < 16; ++Y)
      if (Rgb(B.Canvas()->GetPixel(X, Y)) == C) return true;
    return false;
  };
  for (Integer X : {0, 32, 64}) EXPECT_TRUE(ColumnHas(X, 0xDDDDDD)) << X;
  for (Integer X : {16, 48, 80}) EXPECT_TRUE(ColumnHas(X, 0xF0F0F0)) << X;
  for (Integer X : {8, 33, 63}) EXPECT_FALSE(ColumnHas(X, 0xDDDDDD) || ColumnHas(X, 0xF0F0F0)) << X;
}

TEST(DesignUtils, GridDotsEveryStep) {
  TBitmap B;
  B.SetSize(40, 40);
  DesignPaintGrid(B.Canvas(), TRect(0, 0, 40, 40), clWhite, clBlack, 8);
  EXPECT_EQ(Rgb(B.Canvas()->GetPixel(16, 24)), 0u);
  EXPECT_EQ(Rgb(B.Canvas()->GetPixel(17, 24)), 0xFFFFFFu);
  EXPECT_EQ(Rgb(B.Canvas()->GetPixel(16, 25)), 0xFFFFFFu);
}

TEST(DesignUtils, RectanglesAndNames) {
  EXPECT_EQ(DesignValidateRect(TRect(10, 20, 5, 8)), TRect(5, 8, 10, 20));
  EXPECT_EQ(DesignValidateRect(TRect(1, 2, 3, 4)), TRect(1, 2, 3, 4));
  TComponent Outer(nullptr);
  auto* Inner = new TComponent(&Outer);
  auto* B1 = new TComponent(Inner);
  B1->SetName("Button1");
  auto* B2 = new TComponent(&Outer);
  B2->SetName("Button2");
  EXPECT_FALSE(DesignNameIsUnique(Inner, "Button2"));
  EXPECT_EQ(DesignUniqueName(Inner, "TButton"), "Button3");
  EXPECT_EQ(DesignUniqueName(Inner, "TPanel"), "Panel1");
}

}  // namespace rtdtest
