// Drags the program interrupts (freeing the dragged control, deactivating
// the surface) and a surface used before its first activation.
#include "DesignTestSupport.h"

namespace rtdtest {

namespace {
bool Dragging(TKxDesignSurface* S) { return dynamic_cast<TKxDesignController*>(S->Controller())->DragInProgress(); }
}  // namespace

TEST_F(DesignFixture, ControlFreedDuringADragEndsTheDragCleanly) {
  // Press on the first of two selected buttons (its body or, with two
  // selected, where its right-bottom square lies), free it, drag, release.
  struct Case {
    const char* What;
    Integer PressX, PressY;
    TRect SecondAfter;
  } Cases[] = {
      {"move", 60, 60, TRect(208, 48, 288, 88)},   // the rest still moves
      {"size", 120, 80, TRect(200, 40, 280, 80)},  // nobody else is sized
  };
  for (const Case& C : Cases) {
    auto* A = Add<TButton>(P, 40, 40, 80, 40, "Button1");
    auto* B = Add<TButton>(P, 200, 40, 80, 40, "Button2");
    S()->SetActive(true);
    S()->SetSelected({A, B});
    Down(C.PressX, C.PressY);
    ASSERT_TRUE(Dragging(S())) << C.What;
    delete A;
    Move(C.PressX + 8, C.PressY + 8);
    Up(C.PressX + 8, C.PressY + 8);
    EXPECT_FALSE(Dragging(S())) << C.What;
    EXPECT_EQ(B->BoundsRect(), C.SecondAfter) << C.What;
    EXPECT_FALSE(P->AlignDisabled()) << C.What;
    S()->SetActive(false);
    delete B;
  }
}

TEST_F(DesignFixture, PanelFreedUnderADragGivesItsParentsAlignmentBack) {
  auto* Sub = Add<TPanel>(P, 20, 20, 200, 150, "Panel1");
  auto* In = Add<TButton>(Sub, 10, 10, 80, 30, "Button1", Sub);
  S()->SetActive(true);
  S()->Select(Sub);
  Down(20 + 30, 20 + 25);  // on the button the panel owns: the panel is clicked
  ASSERT_TRUE(P->AlignDisabled());
  (void)In;
  delete Sub;
  Move(80, 80);
  Up(80, 80);
  EXPECT_FALSE(Dragging(S()));
  EXPECT_FALSE(P->AlignDisabled());
  EXPECT_EQ(S()->Count(), 0);
}

TEST_F(DesignFixture, DeactivatingDuringADragEndsItWithoutApplying) {
  auto* A = Add<TButton>(P, 40, 40, 80, 40, "Button1");
  S()->SetActive(true);
  Down(60, 60);
  Move(80, 80);
  ASSERT_TRUE(P->AlignDisabled());
  S()->SetActive(false);
  EXPECT_FALSE(Dragging(S()));
  EXPECT_FALSE(P->AlignDisabled());
  Up(80, 80);
  EXPECT_EQ(A->BoundsRect(), TRect(40, 40, 120, 80));
  // The next drag starts afresh.
  S()->SetActive(true);
  Drag(60, 60, 68, 60);
  EXPECT_EQ(A->Left(), 48);
  EXPECT_FALSE(P->AlignDisabled());
}

TEST_F(DesignFixture, SelectionServicesWorkBeforeTheFirstActivation) {
  auto* A = Add<TButton>(P, 40, 40, 80, 40, "Button1");
  EXPECT_EQ(S()->GetHitHandle(40, 40), dhNone);
  S()->Select(A);
  ASSERT_EQ(S()->Count(), 1);
  EXPECT_EQ(S()->FindControl(60, 60), A);
  S()->SetActive(true);
  // The squares of a selection made before activation answer the mouse.
  Drag(120, 80, 128, 88);
  EXPECT_EQ(A->BoundsRect(), TRect(40, 40, 128, 88));
  S()->SetActive(false);
  EXPECT_EQ(S()->Count(), 0);

  // Paste on a surface that was never active.
  auto* Fresh = new TKxDesignPanel(F);
  Fresh->SetParent(F);
  Fresh->SetBounds(10, 320, 200, 60);
  S()->SetActive(true);
  S()->Select(A);
  S()->CopyComponents();
  S()->SetActive(false);
  Fresh->Surface()->PasteComponents();
  ASSERT_EQ(Fresh->Surface()->Count(), 1);
  EXPECT_EQ(Fresh->Surface()->Selection(0)->GetName(), "Button1");
  EXPECT_EQ(Fresh->Surface()->Selection(0)->Parent(), Fresh);
}

}  // namespace rtdtest
