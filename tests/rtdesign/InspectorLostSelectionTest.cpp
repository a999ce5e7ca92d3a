// A selection lost while the list is laid out again by a call that only asks
// (the rows shown, their places, a paint): the call runs no handler, and the
// loss is told from the message queue, where the handler may free the
// inspector or its form.
#include <functional>

#include "InspectorControlSupport.h"

namespace insptest::lostselection {

namespace {
TKxCustomInspectorItem* ShownRowNamed(TKxCustomInspector* I, const String& N) {
  for (Integer K = 0; K < I->VisibleCount(); ++K)
    if (I->VisibleItems(K)->GetDisplayName() == N) return I->VisibleItems(K);
  return nullptr;
}

// A shown form whose inspector has Font.Size selected (its editor open).
TKxInspector* InspectorOnFontSize(TForm*& F, TButton*& B) {
  F = NewInspectorHostForm(B);
  auto* I = PlaceInspector(F);
  F->Show();
  Pump();
  I->SetInspectObject(B);
  Pump();
  ShownRowNamed(I, "Font")->SetExpanded(true);
  Pump();
  I->SetSelectedIndex(I->VisibleIndex(ShownRowNamed(I, "Size")));
  return I;
}
}  // namespace

TEST(InspectorLostSelection, CallsThatOnlyAskLeaveTheSelectionHandlerToTheQueue) {
  struct Case {
    const char* Name;
    std::function<void(TKxCustomInspector*)> Ask;
  };
  const Case Cases[] = {
      {"VisibleCount", [](TKxCustomInspector* I) { EXPECT_GT(I->VisibleCount(), 0); }},
      {"VisibleItems", [](TKxCustomInspector* I) { EXPECT_NE(I->VisibleItems(0), nullptr); }},
      {"VisibleIndex", [](TKxCustomInspector* I) { EXPECT_GE(I->VisibleIndex(I->GetRoot()->GetItems(0)), 0); }},
      {"GetImageHeight", [](TKxCustomInspector* I) { EXPECT_GT(I->GetImageHeight(), 0); }},
      {"CalcImageHeight", [](TKxCustomInspector* I) { EXPECT_GT(I->CalcImageHeight(), 0); }},
      {"IdxToY", [](TKxCustomInspector* I) { EXPECT_GT(I->IdxToY(1), 0); }},
      {"YToIdx", [](TKxCustomInspector* I) { EXPECT_GE(I->YToIdx(20), 0); }},
      {"GetLastFullVisible", [](TKxCustomInspector* I) { EXPECT_GE(I->GetLastFullVisible(), 0); }},
      {"GetBandStarts", [](TKxCustomInspector* I) { EXPECT_FALSE(I->GetBandStarts().empty()); }},
      {"ScrollFactorV", [](TKxCustomInspector* I) { EXPECT_GT(I->ScrollFactorV(), 0.0); }},
      {"GetButtonRect", [](TKxCustomInspector* I) { (void)I->GetButtonRect(0); }},
      {"a paint", [](TKxCustomInspector* I) {
         TBitmap Frame;
         Frame.SetSize(I->GetWidth(), I->GetHeight());
         I->PaintTo(Frame.Canvas(), 0, 0);
       }},
  };
  for (const Case& C : Cases)
    for (const bool FreeForm : {false, true}) {
      SCOPED_TRACE(String(C.Name) + (FreeForm ? ", form freed" : ", inspector freed"));
      TForm* F = nullptr;
      TButton* B = nullptr;
      TKxInspector* I = InspectorOnFontSize(F, B);
      ASSERT_NE(I->GetSelected(), nullptr);
      std::weak_ptr<void> Alive = I->GetAliveToken();
      int Fired = 0;
      auto Free = [&] {
        if (++Fired > 1) return;
        if (FreeForm) {
          delete F;
          F = nullptr;
        } else {
          delete I;
        }
      };
      I->OnItemSelected = TNotifyEvent([&Free](TObject*) { Free(); });
      // Folded away inside an update: the list is stale and nothing was told.
      I->BeginUpdate();
      ShownRowNamed(I, "Font")->SetExpanded(false);
      EXPECT_EQ(Fired, 0);
      C.Ask(I);
      // The call answered on a live inspector; the loss is known, not told.
      EXPECT_EQ(Fired, 0);
      ASSERT_FALSE(Alive.expired());
      EXPECT_EQ(I->GetSelected(), nullptr);
      Pump();
      EXPECT_EQ(Fired, 1);
      EXPECT_TRUE(Alive.expired());
      delete F;
      Pump();
    }
}

// Told late, the loss still ends the row's edit with what was typed, once;
// a public call that changes the list tells it at once.
TEST(InspectorLostSelection, TheLateNewsAppliesTheTypedValueOnce) {
  for (const bool EndUpdateFirst : {false, true}) {
    SCOPED_TRACE(EndUpdateFirst ? "told by EndUpdate" : "told from the queue");
    TForm* F = nullptr;
    TButton* B = nullptr;
    TKxInspector* I = InspectorOnFontSize(F, B);
    TKxCustomInspectorItem* Size = I->GetSelected();
    ASSERT_NE(Size, nullptr);
    ASSERT_TRUE(Size->GetEditing());
    ASSERT_NE(Size->GetEditCtrl(), nullptr);
    Size->GetEditCtrl()->SetText("23");
    int Fired = 0;
    Integer SizeWhenTold = 0;
    I->OnItemSelected = TNotifyEvent([&](TObject*) {
      ++Fired;
      SizeWhenTold = B->GetFont()->GetSize();
    });
    I->BeginUpdate();
    ShownRowNamed(I, "Font")->SetExpanded(false);
    (void)I->VisibleCount();
    EXPECT_EQ(Fired, 0);
    if (EndUpdateFirst) {
      I->EndUpdate();
      EXPECT_EQ(Fired, 1);
      Pump();
    } else {
      Pump();
      EXPECT_EQ(Fired, 1);
      I->EndUpdate();
      Pump();
    }
    EXPECT_EQ(Fired, 1);
    EXPECT_EQ(SizeWhenTold, 23);
    EXPECT_FALSE(Size->GetEditing());
    EXPECT_EQ(I->GetSelected(), nullptr);
    delete F;
    Pump();
  }
}

}  // namespace insptest::lostselection
