// Mouse tools and keys: moving, sizing, banding and creating with simulated
// input, and the actions keys start.
#include "DesignTestSupport.h"

namespace rtdtest {

TEST_F(DesignFixture, DragMovesInFourPixelSteps) {
  auto* B = Add<TButton>(P, 40, 40, 80, 30, "Button1");
  S()->SetActive(true);
  Integer Changes = 0;
  S()->OnChange = [&Changes](TObject*) { ++Changes; };
  struct Case {
    // Changes is a running total, and each expected position builds on the drag before it.
    Integer DX, DY, Left, Top, Changes;
  } Cases[] = {{3, 0, 40, 40, 0}, {7, 0, 44, 40, 1}, {-9, 5, 36, 44, 2}};
  for (const Case& C : Cases) {
    // Adding how far the button has already moved keeps the press 10 pixels inside its corner in
    // each case.
    Drag(50 + (B->Left() - 40), 50 + (B->Top() - 40), 50 + (B->Left() - 40) + C.DX, 50 + (B->Top() - 40) + C.DY);
    EXPECT_EQ(B->Left(), C.Left) << C.DX;
    EXPECT_EQ(B->Top(), C.Top) << C.DY;
    EXPECT_EQ(Changes, C.Changes) << C.DX;
  }
}

TEST_F(DesignFixture, ShiftClickAddsAndDragMovesTheWholeSelection) {
  auto* A = Add<TButton>(P, 40, 40, 80, 30, "Button1");
  auto* B = Add<TButton>(P, 200, 40, 80, 30, "Button2");
  S()->SetActive(true);
  Click(50, 50);
  // Shift stays down across the whole click, which makes it add to the selection instead of
  // replacing it.
  SimulateKeyDown(VK_SHIFT);
  Click(210, 50);
  SimulateKeyUp(VK_SHIFT);
  Pump();
  ASSERT_EQ(S()->Count(), 2);
  EXPECT_EQ(S()->Selection(0), A);
  EXPECT_EQ(S()->Selection(1), B);
  // The press lands on B, already selected, so the selection survives and both buttons move by the
  // same (8, 12). Both offsets are multiples of 4 and apply in full.
  Drag(210, 50, 218, 62);
  EXPECT_EQ(A->BoundsRect(), TRect(48, 52, 128, 82));
  EXPECT_EQ(B->BoundsRect(), TRect(208, 52, 288, 82));
  // A click on one of the selected keeps the whole selection.
  EXPECT_EQ(S()->Count(), 2);
}

TEST_F(DesignFixture, PressOnEmptyPlaceClearsAndBandSelectsNothing) {
  auto* A = Add<TButton>(P, 40, 40, 80, 30, "Button1");
  S()->SetActive(true);
  S()->Select(A);
  // The band encloses the whole button, yet the selection ends up empty. Its rectangle can still
  // be read from the controller after the release.
  Drag(10, 10, 150, 150);
  EXPECT_EQ(S()->Count(), 0);
  EXPECT_EQ(S()->Controller()->GetDragRect(), TRect(10, 10, 150, 150));
}

TEST_F(DesignFixture, PendingClassCreatesAtPressOrOverTheBand) {
  S()->SetActive(true);
  Integer Asked = 0;
  S()->OnGetAddClass = [&Asked](TObject*, String& Cls) {
    // Only the first two requests get a class, so later presses would create nothing.
    if (Asked++ < 2) Cls = "TButton";
  };
  Click(60, 70);
  auto* First = dynamic_cast<TButton*>(P->FindComponent("Button1"));
  ASSERT_NE(First, nullptr);
  // A button that was never placed supplies the default size, sparing the test fixed numbers.
  TButton Probe(nullptr);
  EXPECT_EQ(First->BoundsRect(), TRect(60, 70, 60 + Probe.Width(), 70 + Probe.Height()));
  EXPECT_TRUE(First->ComponentState().Contains(csDesigning));
  EXPECT_EQ(S()->Selection(0), First);
  // The pending class is used up by one creation; the next press has to ask for it again.
  EXPECT_TRUE(S()->AddClass.empty());

  // Press on the empty container (not on the new button), band, release.
  Drag(200, 150, 283, 190);
  auto* Second = dynamic_cast<TButton*>(P->FindComponent("Button2"));
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->BoundsRect(), TRect(200, 150, 280, 190));
  EXPECT_EQ(Second->Parent(), P);
}

TEST_F(DesignFixture, CreationGoesIntoTheSelectedPanel) {
  auto* Sub = Add<TPanel>(P, 20, 20, 250, 200, "Panel1");
  S()->SetActive(true);
  S()->Select(Sub);
  S()->AddClass = "TButton";
  S()->AddComponent();
  // The selected panel becomes only the parent. The new button is still found among the components
  // of P.
  auto* B = dynamic_cast<TButton*>(P->FindComponent("Button1"));
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->Parent(), Sub);
}

TEST_F(DesignFixture, RefusedOrUnknownClassCreatesNothing) {
  S()->SetActive(true);
  S()->AddClass = "TNoSuchThing";
  S()->AddComponent();
  // An unknown name raises no error and stays pending, whereas a disallowed class, tried next,
  // raises one.
  EXPECT_EQ(S()->AddClass, "TNoSuchThing");
  S()->DisallowClass(TButton::StaticClass());
  S()->AddClass = "TButton";
  EXPECT_THROW(S()->AddComponent(), EQuillException);
  EXPECT_EQ(P->FindComponent("Button1"), nullptr);
}

TEST_F(DesignFixture, SizingByHandlesNormalisesAndWorksWithTwoSelected) {
  auto* A = Add<TButton>(P, 40, 40, 80, 40, "Button1");
  auto* B = Add<TButton>(P, 200, 140, 80, 40, "Button2");
  S()->SetActive(true);
  S()->SetSelected({A, B});
  // No squares drawn with two selected, yet the first one's squares size it.
  EXPECT_FALSE(S()->GetHitHandle(40, 60) == dhNone);
  Drag(121, 60, 129, 60);  // right-middle square, 8 px right
  EXPECT_EQ(A->BoundsRect(), TRect(40, 40, 128, 80));
  // Left-middle square dragged 100 px right, past the right edge.
  S()->Select(A);
  Drag(41, 60, 141, 60);
  // The left edge goes from 40 to 140, beyond the right edge at 128. The two are swapped, giving
  // 128 to 140 instead of a negative width.
  EXPECT_EQ(A->BoundsRect(), TRect(128, 40, 140, 80));
}

TEST_F(DesignFixture, KeysNudgeAndGrowTheSelection) {
  // A height of 1 puts this button at the lower limit before the shrinking key arrives.
  auto* A = Add<TButton>(P, 40, 40, 80, 1, "Button1");
  auto* B = Add<TButton>(P, 200, 40, 80, 30, "Button2");
  S()->SetActive(true);
  S()->SetSelected({A, B});
  FocusDesign();
  Key(VK_LEFT, false, true);
  // Keys move by single pixels, without the four-pixel step of the mouse.
  EXPECT_EQ(A->Left(), 39);
  EXPECT_EQ(B->Left(), 199);
  // Handles are indexed like the selection, so 1 belongs to B.
  auto* H = dynamic_cast<TKxDesignSelector*>(S()->Selector())->Handles(1);
  EXPECT_EQ(H->Strip(1)->Left(), 199 - 4);  // left strip centred on the moved edge
  Key(VK_DOWN, false, true);
  EXPECT_EQ(A->Top(), 41);
  Key(VK_UP, true, false);
  // The limit applies to each control separately: A stays at 1 while B shrinks from 30 to 29.
  EXPECT_EQ(A->Height(), 1);
  EXPECT_EQ(B->Height(), 29);
  Key(VK_RIGHT, true, false);
  EXPECT_EQ(A->Width(), 81);
}

TEST_F(DesignFixture, ArrowsStayWithTheDesignBesideOtherControls) {
  // The edit gives the form another control that could take the focus when an arrow is pressed.
  auto* Other = new TEdit(F);
  Other->SetParent(F);
  Other->SetBounds(420, 10, 60, 22);
  auto* A = Add<TButton>(P, 40, 40, 80, 30, "Button1");
  S()->SetActive(true);
  Click(50, 50);
  Key(VK_RIGHT, false, true);
  Key(VK_ESCAPE);
  EXPECT_EQ(A->Left(), 41);
  EXPECT_EQ(GetFocus(), P->Handle());
  // The button's parent is the container, so Escape has nowhere to go and keeps it selected.
  EXPECT_EQ(S()->Selection(0), A);
}

TEST_F(DesignFixture, DeleteAndEscapeHonourModifiers) {
  auto* Sub = Add<TPanel>(P, 20, 20, 250, 200, "Panel1");
  auto* B = Add<TButton>(Sub, 10, 10, 60, 25, "Button1");
  S()->SetActive(true);
  S()->Select(B);
  FocusDesign();
  Key(VK_DELETE, true, false);
  // Delete pressed with a modifier is ignored.
  EXPECT_EQ(P->FindComponent("Button1"), B);
  Key(VK_ESCAPE);
  ASSERT_EQ(S()->Count(), 1);
  EXPECT_EQ(S()->Selection(0), Sub);
  // The walk stops at the container's children, and the container is never
  // deleted.
  Key(VK_ESCAPE);
  EXPECT_EQ(S()->Selection(0), Sub);
  S()->Select(P);
  Key(VK_DELETE);
  EXPECT_EQ(P->Parent(), F);
  EXPECT_NE(P->FindComponent("Panel1"), nullptr);
}

TEST_F(DesignFixture, DeletingAControlWithItsChildFreesEachOnce) {
  auto* Sub = Add<TPanel>(P, 20, 20, 250, 200, "Panel1");
  auto* B = Add<TButton>(Sub, 10, 10, 60, 25, "Button1");
  auto* C = Add<TButton>(P, 300, 10, 60, 25, "Button2");
  S()->SetActive(true);
  // Freeing the panel destroys its child B as well, so the deletion must not reach B a second
  // time, but still has to go on to C.
  S()->SetSelected({Sub, B, C});  // the panel first: its button goes with it
  S()->DeleteComponents();
  EXPECT_EQ(P->FindComponent("Panel1"), nullptr);
  EXPECT_EQ(P->FindComponent("Button1"), nullptr);
  EXPECT_EQ(P->FindComponent("Button2"), nullptr);
  EXPECT_EQ(S()->Count(), 0);
}

TEST_F(DesignFixture, CtrlReleasedBeforeTheLetterStillCopies) {
  Add<TButton>(P, 40, 40, 80, 30, "Button1");
  S()->SetActive(true);
  S()->Select(P->Controls(0));
  FocusDesign();
  SimulateKeyDown(VK_CONTROL);
  SimulateKeyDown('C');
  // Ctrl goes up before C does, so the copy must depend on the modifier held when the letter went
  // down, not when it is released.
  SimulateKeyUp(VK_CONTROL);
  SimulateKeyUp('C');
  Pump();
  EXPECT_TRUE(Clipboard()->HasFormat(DesignComponentsFormat()));
}

}  // namespace rtdtest
