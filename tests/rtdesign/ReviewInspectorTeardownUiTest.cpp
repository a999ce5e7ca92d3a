// Two inspectors on one form share the rows' data: one is cleared (and the
// component both show freed mid-clear) while the other is edited, scrolled
// and its sub-rows opened and closed with the keyboard and the mouse.
#include "InspectorControlSupport.h"

namespace insptest::reviewteardownui {

class ReviewTeardownUi : public InspectorUiFixture {
 protected:
  void SetUp() override {
    InspectorUiFixture::SetUp();
    Insp->BeforeItemCreate = nullptr;
    Insp->SetHeight(300);
    Insp->SetDivider(120);
    Target = new TEdit(Form);
    Target->SetName("Target");
    Target->SetParent(Form);
    Target->SetBounds(330, 360, 120, 24);
    Second = new TKxInspector(Form);
    Second->SetName("Second");
    Second->SetParent(Form);
    Second->SetBounds(320, 60, 300, 280);
  }
  TEdit* Target = nullptr;
  TKxInspector* Second = nullptr;
};

TEST_F(ReviewTeardownUi, ClearingOneInspectorWhileTheOtherIsUsed) {
  Insp->AddComponent(Target, "Target", true);
  Second->AddComponent(Target, "Target", true);
  Pump();
  Row("Font")->SetExpanded(true);
  Row("Anchors")->SetExpanded(true);
  Pump();
  Pick("Left");
  ASSERT_TRUE(Editor());
  Key(VK_END);
  Type("7");
  // The other inspector goes through its rows while this one edits.
  Second->Clear();
  Pump();
  EXPECT_TRUE(Editor());
  Key(VK_RETURN);
  EXPECT_EQ(Target->GetLeft(), 3307);
  // Walk down the rows, open and close the font's rows by keys, scroll.
  for (int I = 0; I < 12; ++I) Key(VK_DOWN);
  Key(VK_NEXT);
  Key(VK_PRIOR);
  Pick("Font");
  Key(VK_SUBTRACT);
  Key(VK_ADD);
  Pick("Color");
  Shoot();
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);

  // Shown by both again, the edit goes in the middle of the other's clear.
  Second->AddComponent(Target, "Target", true);
  Pump();
  DataRegister()->BeginTeardown();
  Second->Clear();
  delete Target;
  Target = nullptr;
  Pump();
  DataRegister()->EndTeardown();
  Repaint();
  for (int I = 0; I < 6; ++I) Key(VK_UP);
  Key(VK_NEXT);
  Shoot();
  Insp->Clear();
  Pump();
  EXPECT_EQ(Insp->GetRoot()->GetCount(), 0);
}

}  // namespace insptest::reviewteardownui
