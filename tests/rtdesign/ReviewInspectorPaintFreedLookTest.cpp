// The look changed (its painter freed) from a handler the look calls while
// it draws the rows. The paint still uses the freed painter after the
// handler returns (a use after free under the sanitizers): the test is off
// until the inspector keeps a painter alive for the length of its paint.
#include <cstdio>

#include "InspectorControlSupport.h"

namespace insptest::reviewpaintfreedlook {

class ReviewInspectorPaintFreedLook : public TypedInspectorUiFixture {
 protected:
  void SetUp() override {
    TypedInspectorUiFixture::SetUp();
    Insp->SetStyle(isBorland);
    Inspect(Button);
  }
};

TEST_F(ReviewInspectorPaintFreedLook, DISABLED_TheLookChangedFromAHandler) {
  auto* L = dynamic_cast<TKxInspectorBorlandPainter*>(Insp->GetActivePainter());
  ASSERT_NE(L, nullptr);
  TKxCustomInspectorItem* Target = Insp->VisibleItems(3);
  TKxCustomInspector* I = Insp;
  L->OnSetItemColors = TOnKxInspectorSetItemColors([Target, I](TKxCustomInspectorItem* Item, TCanvas*) {
    if (Item == Target) I->SetStyle(isDotNet);
  });
  TBitmap B;
  B.SetSize(Insp->GetWidth(), Insp->GetHeight());
  try {
    Insp->PaintTo(B.Canvas(), 0, 0);
  } catch (Exception& E) {
    std::printf("raised: %s\n", E.Message().c_str());
  }
  EXPECT_FALSE(Insp->Canvas()->OnChanging.Assigned());
  Insp->PaintTo(B.Canvas(), 0, 0);
}

}  // namespace insptest::reviewpaintfreedlook
