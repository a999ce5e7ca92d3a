// A handler of a row's drawing that frees the look drawing it (its owner
// goes) and then draws on the canvas it was handed, through a real paint of
// the shown form, in both looks and both layouts: nothing of the freed look
// is touched by that drawing, and the inspector paints on in its own look.
#include <string>

#include "InspectorControlSupport.h"

namespace insptest::reviewfreedlookdraws {

struct ReviewFreedLookDrawsCase {
  const char* Name;
  bool DotNet;
  bool Bands;
};

class ReviewInspectorFreedLookDraws : public TypedInspectorUiFixture,
                                      public ::testing::WithParamInterface<ReviewFreedLookDrawsCase> {};

TEST_P(ReviewInspectorFreedLookDraws, TheHandlerDrawsAfterFreeingTheLook) {
  const ReviewFreedLookDrawsCase& C = GetParam();
  Insp->SetUseBands(C.Bands);
  Inspect(Button);
  auto* Owner = new TComponent(nullptr);
  TKxInspectorPainter* L = nullptr;
  if (C.DotNet)
    L = new TKxInspectorDotNETPainter(Owner);
  else
    L = new TKxInspectorBorlandPainter(Owner);
  Insp->SetPainter(L);
  Pump();
  TKxCustomInspectorItem* Target = Insp->VisibleItems(3);
  Integer Told = 0;
  auto Handler = TOnKxInspectorSetItemColors([&, Target](TKxCustomInspectorItem* Item, TCanvas* Canvas) {
    if (Item != Target || Told++ > 0) return;
    delete Owner;
    Owner = nullptr;
    Canvas->FillRect(TRect(0, 0, 4, 4));
    Canvas->TextOut(0, 0, "x");
  });
  if (auto* B = dynamic_cast<TKxInspectorBorlandPainter*>(L)) B->OnSetItemColors = Handler;
  if (auto* D = dynamic_cast<TKxInspectorDotNETPainter*>(L)) D->OnSetItemColors = Handler;
  Repaint();
  EXPECT_EQ(Told, 1);
  EXPECT_EQ(Owner, nullptr);
  ASSERT_NE(Insp->GetActivePainter(), nullptr);
  EXPECT_FALSE(Insp->Canvas()->OnChanging.Assigned());
  Repaint();
  Shoot();
}

const ReviewFreedLookDrawsCase ReviewFreedLookDrawsCases[] = {
    {"Borland", false, false},
    {"BorlandBands", false, true},
    {"DotNet", true, false},
    {"DotNetBands", true, true},
};

INSTANTIATE_TEST_SUITE_P(Looks, ReviewInspectorFreedLookDraws, ::testing::ValuesIn(ReviewFreedLookDrawsCases),
                         [](const auto& P) { return std::string(P.param.Name); });

// A row drawn on its own (PaintItem) on the inspector's own canvas, whose
// handler frees the inspector (and with it the canvas and the look).
class ReviewInspectorFreedInOneRow : public TypedInspectorUiFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ReviewInspectorFreedInOneRow, TheInspectorFreedWhileOneRowIsDrawnOnItsCanvas) {
  Insp->SetStyle(GetParam() ? isDotNet : isBorland);
  Inspect(Button);
  TKxInspectorPainter* L = Insp->GetActivePainter();
  TKxCustomInspectorItem* Target = Insp->VisibleItems(2);
  TKxInspector* I = Insp;
  std::weak_ptr<void> Alive = Insp->GetAliveToken();
  Integer Told = 0;
  auto Handler = TOnKxInspectorSetItemColors([&, Target, I](TKxCustomInspectorItem* Item, TCanvas*) {
    if (Item != Target || Told++ > 0) return;
    delete I;
  });
  if (auto* B = dynamic_cast<TKxInspectorBorlandPainter*>(L)) B->OnSetItemColors = Handler;
  if (auto* D = dynamic_cast<TKxInspectorDotNETPainter*>(L)) D->OnSetItemColors = Handler;
  L->Setup(Insp->Canvas());
  L->PaintItem(Target);
  EXPECT_EQ(Told, 1);
  EXPECT_TRUE(Alive.expired());
  Insp = nullptr;
  Form->Invalidate();
  Form->Update();
  Pump();
}

INSTANTIATE_TEST_SUITE_P(Looks, ReviewInspectorFreedInOneRow, ::testing::Bool(),
                         [](const auto& P) { return std::string(P.param ? "DotNet" : "Borland"); });

}  // namespace insptest::reviewfreedlookdraws
