// The look changed from a handler the look calls while it draws the rows:
// the replaced painter lives until the paint ends, stops drawing rows, takes
// its canvas watch off, and the new look draws the frame (in bands too).
#include <string>

#include "InspectorControlSupport.h"

namespace insptest::reviewpaintfreedlook {

class ReviewInspectorPaintFreedLook : public TypedInspectorUiFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    TypedInspectorUiFixture::SetUp();
    Insp->SetStyle(isBorland);
    Insp->SetUseBands(GetParam());
    Inspect(Button);
  }
};

TEST_P(ReviewInspectorPaintFreedLook, TheLookChangedFromAHandler) {
  auto* L = dynamic_cast<TKxInspectorBorlandPainter*>(Insp->GetActivePainter());
  ASSERT_NE(L, nullptr);
  TKxCustomInspectorItem* Target = Insp->VisibleItems(3);
  TKxCustomInspector* I = Insp;
  L->OnSetItemColors = TOnKxInspectorSetItemColors([Target, I](TKxCustomInspectorItem* Item, TCanvas*) {
    if (Item == Target) I->SetStyle(isDotNet);
  });
  TBitmap B;
  B.SetSize(Insp->GetWidth(), Insp->GetHeight());
  Integer Drawn = 0;
  try {
    Insp->PaintTo(B.Canvas(), 0, 0);
  } catch (Exception& E) {
    ADD_FAILURE() << "raised: " << E.Message().c_str();
  }
  EXPECT_FALSE(Insp->Canvas()->OnChanging.Assigned());
  auto* D = dynamic_cast<TKxInspectorDotNETPainter*>(Insp->GetActivePainter());
  ASSERT_NE(D, nullptr);
  // The new look drew the frame: its handler saw the rows after the change.
  D->OnSetItemColors = TOnKxInspectorSetItemColors([&Drawn](TKxCustomInspectorItem*, TCanvas*) { ++Drawn; });
  Insp->PaintTo(B.Canvas(), 0, 0);
  EXPECT_GT(Drawn, 0);
  EXPECT_FALSE(Insp->Canvas()->OnChanging.Assigned());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReviewInspectorPaintFreedLook, ::testing::Values(false, true),
                         [](const auto& P) { return P.param ? std::string("Bands") : std::string("Rows"); });

}  // namespace insptest::reviewpaintfreedlook
