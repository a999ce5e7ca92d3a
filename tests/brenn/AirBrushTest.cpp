// The airbrush as an application meets it: published settings with their
// defaults, a form file, dabs on a canvas and the dab timer.
#include "BrennTestSupport.h"

#include "../formfiles/FormStreamSupport.h"
#include "KxAirBrush.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

using namespace brenntest;

namespace {

TEST(AirBrushTest, PublishesItsSettingsWithTheirDefaults) {
  TKxAirBrush A(nullptr);
  struct {
    const char* Name;
    Int64 Default;
  } Cases[] = {{"Size", 40}, {"Color", 0}, {"Intensity", 10}, {"Shape", absRound}, {"Interval", 100}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    PPropInfo P = GetPropInfo(&A, C.Name);
    ASSERT_NE(P, nullptr);
    // The declared default and the value of a fresh brush are held to the same number because form
    // streaming leaves out a property that equals its default; if the two drifted apart, that
    // setting would be lost on reload.
    EXPECT_EQ(P->Default, C.Default);
    EXPECT_EQ(GetOrdProp(&A, P), C.Default);
  }
  EXPECT_NE(GetPropInfo(&A, "AboutQuill"), nullptr);
  EXPECT_TRUE(A.BrushImage()->GetEmpty());  // built by the first change
}

TEST(AirBrushTest, SettingsComeBackFromAFormFile) {
  RegisterClasses({TKxAirBrush::StaticClass(), TKxPaintFX::StaticClass()});
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* A = new TKxAirBrush(F.get());
    A->SetName("Air");
    auto* Fx = new TKxPaintFX(F.get());
    Fx->SetName("Fx");
    // Each value differs from its default, for example 60 against 40, so none can pass the check
    // by being left out of the form file.
    A->SetSize(60);
    A->SetColor(clRed);
    A->SetIntensity(55);
    A->SetShape(absSpray);
    A->SetInterval(20);
    auto Copy = formfiles::ReadBack<TForm>(F.get(), AsText);
    auto* B = dynamic_cast<TKxAirBrush*>(Copy->FindComponent("Air"));
    ASSERT_NE(B, nullptr);
    EXPECT_NE(dynamic_cast<TKxPaintFX*>(Copy->FindComponent("Fx")), nullptr);
    EXPECT_EQ(B->GetSize(), 60);
    EXPECT_EQ(B->GetColor(), clRed);
    EXPECT_EQ(B->GetIntensity(), 55);
    EXPECT_EQ(B->GetShape(), absSpray);
    EXPECT_EQ(B->GetInterval(), 20);
    EXPECT_EQ(B->BrushImage()->GetWidth(), 60);
  }
}

TEST(AirBrushTest, OutOfRangeSizesAndIntensitiesAreIgnored) {
  TKxAirBrush A(nullptr);
  // The width check below needs an image, and this accepted change builds it.
  A.SetColor(clBlue);
  for (int V : {9, 201}) A.SetSize(V);
  EXPECT_EQ(A.GetSize(), 40);
  EXPECT_EQ(A.BrushImage()->GetWidth(), 40);
  for (int V : {0, 101}) A.SetIntensity(V);
  EXPECT_EQ(A.GetIntensity(), 10);
}

TEST(AirBrushTest, DabsBlendTheColourInsideTheShapeOnly) {
  TBitmap Page(100, 100);  // white
  TKxAirBrush A(nullptr);
  A.SetSize(10);
  A.SetShape(absSquare);
  A.SetColor(clRed);
  A.SetIntensity(100);
  A.Draw(Page.Canvas(), 50, 50);
  // A dab of size 10 centred on 50 starts at 50 - 10 / 2 = 45, so 45 is painted and 44 is not. The
  // mask drops the top byte of the colour.
  EXPECT_EQ(Page.Canvas()->Pixels[45][45] & 0xFFFFFF, clRed);
  // Without a pen the filled square ends one pixel short, as on a device context.
  EXPECT_EQ(Page.Canvas()->Pixels[53][53] & 0xFFFFFF, clRed);
  EXPECT_EQ(Page.Canvas()->Pixels[44][44] & 0xFFFFFF, clWhite);
  EXPECT_EQ(Page.Canvas()->Pixels[55][55] & 0xFFFFFF, clWhite);
  A.SetIntensity(50);
  // This dab covers about 15 to 24, clear of the first one, so it blends with white paper.
  A.Draw(Page.Canvas(), 20, 20);
  // 0.5 * 255 + 0.5 * 0 = 127.5 rounds to 128 in green and blue.
  EXPECT_EQ(Page.Canvas()->Pixels[20][20] & 0xFFFFFF, 0x8080FF);
}

TEST(AirBrushTest, SprayPutsADotOnEveryThirdPixelInsideTheCircle) {
  TKxAirBrush A(nullptr);
  A.SetShape(absSpray);  // size 40, black
  TCanvas* C = A.BrushImage()->Canvas();
  // The centre is (20, 20). 21 and 39 are multiples of 3 and carry dots, 22 is not. (0, 0) would
  // fit that grid but lies about 28 pixels from the centre, past the radius of 20.
  EXPECT_EQ(C->Pixels[21][21] & 0xFFFFFF, clBlack);
  EXPECT_EQ(C->Pixels[22][21] & 0xFFFFFF, clWhite);
  EXPECT_EQ(C->Pixels[0][0] & 0xFFFFFF, clWhite);   // outside the circle
  EXPECT_EQ(C->Pixels[39][21] & 0xFFFFFF, clBlack); // (19, 1) from the centre
}

TEST(AirBrushTest, GetAirAnswersOncePerInterval) {
  FreezeTickCount(true);
  {
    TKxAirBrush A(nullptr);
    EXPECT_FALSE(A.GetAir());
    AdvanceTickCount(101);
    EXPECT_TRUE(A.GetAir());
    EXPECT_FALSE(A.GetAir());
    AdvanceTickCount(60);
    EXPECT_FALSE(A.GetAir());
    // The refused call did not restart the wait: 60 + 60 = 120 ticks since the last true answer
    // exceed the default interval of 100.
    AdvanceTickCount(60);
    EXPECT_TRUE(A.GetAir());
  }
  FreezeTickCount(false);
}

}  // namespace
