// A row's colour handler that clears the rows, frees the object they show
// or collapses the rows above, while the rows are drawn: through a real paint of the shown form and
// through a row drawn on its own, in both looks. Nothing freed is drawn.
#include <string>

#include "InspectorControlSupport.h"

namespace insptest::reviewrowsgoinpaint {

enum class ReviewRowsGoWay { ClearRoot, ClearInspector, FreeObject, Collapse };

struct ReviewRowsGoCase {
  const char* Name;
  ReviewRowsGoWay Way;
  bool DotNet;
  bool OneRow;  // PaintItem(Item) rather than the whole paint
  bool Bands = false;
};

class ReviewInspectorRowsGoInPaint : public TypedInspectorUiFixture,
                                     public ::testing::WithParamInterface<ReviewRowsGoCase> {};

TEST_P(ReviewInspectorRowsGoInPaint, NothingFreedIsDrawn) {
  const ReviewRowsGoCase& C = GetParam();
  Insp->SetStyle(C.DotNet ? isDotNet : isBorland);
  Insp->SetUseBands(C.Bands);
  auto* Obj = new TButton(Form);
  Obj->SetParent(Form);
  Inspect(Obj);
  TKxInspectorPainter* L = Insp->GetActivePainter();
  TKxCustomInspectorItem* Target = Insp->VisibleItems(3);
  TKxInspector* I = Insp;
  Integer Told = 0;
  auto Handler = TOnKxInspectorSetItemColors([&, Target, I](TKxCustomInspectorItem* Item, TCanvas*) {
    if (Item != Target || Told++ > 0) return;
    switch (C.Way) {
      case ReviewRowsGoWay::ClearRoot: I->GetRoot()->Clear(); break;
      case ReviewRowsGoWay::ClearInspector: I->Clear(); break;
      case ReviewRowsGoWay::FreeObject: delete Obj; break;
      case ReviewRowsGoWay::Collapse: I->VisibleItems(0)->SetExpanded(false); break;
    }
  });
  if (auto* B = dynamic_cast<TKxInspectorBorlandPainter*>(L)) B->OnSetItemColors = Handler;
  if (auto* D = dynamic_cast<TKxInspectorDotNETPainter*>(L)) D->OnSetItemColors = Handler;
  if (C.OneRow) {
    TBitmap B;
    B.SetSize(Insp->GetWidth(), Insp->GetHeight());
    L->Setup(B.Canvas());
    L->PaintItem(Target);
  } else {
    Repaint();
  }
  EXPECT_GE(Told, 1);
  // The view shows the rows as they are now.
  Repaint();
  if (C.Way == ReviewRowsGoWay::ClearRoot || C.Way == ReviewRowsGoWay::ClearInspector)
    EXPECT_EQ(Insp->VisibleCount(), 0);
  if (C.Way == ReviewRowsGoWay::Collapse) EXPECT_EQ(Insp->VisibleCount(), 1);
  Insp->Clear();
  Pump();
}

const ReviewRowsGoCase ReviewRowsGoCases[] = {
    {"ClearRoot", ReviewRowsGoWay::ClearRoot, false, false},
    {"ClearInspectorDotNet", ReviewRowsGoWay::ClearInspector, true, false},
    {"FreeObject", ReviewRowsGoWay::FreeObject, false, false},
    {"FreeObjectDotNet", ReviewRowsGoWay::FreeObject, true, false},
    {"Collapse", ReviewRowsGoWay::Collapse, false, false},
    {"CollapseDotNet", ReviewRowsGoWay::Collapse, true, false},
    {"CollapseBands", ReviewRowsGoWay::Collapse, false, false, true},
    {"ClearRootBandsDotNet", ReviewRowsGoWay::ClearRoot, true, false, true},
    {"ClearRootOneRow", ReviewRowsGoWay::ClearRoot, false, true},
    {"ClearRootOneRowDotNet", ReviewRowsGoWay::ClearRoot, true, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, ReviewInspectorRowsGoInPaint, ::testing::ValuesIn(ReviewRowsGoCases),
                         [](const auto& P) { return std::string(P.param.Name); });

}  // namespace insptest::reviewrowsgoinpaint
