// Activation, the designer routing of input, and the selection services.
#include "DesignTestSupport.h"

#include "KxDesignConst.h"

namespace rtdtest {

// Activation is where a missing container is noticed: constructing the surface with a null owner
// succeeds, SetActive raises the error, and the surface has to report itself inactive afterwards.
TEST_F(DesignFixture, ActivationNeedsAContainer) {
  TKxDesignSurface Loose(nullptr);
  try {
    Loose.SetActive(true);
    FAIL() << "activated without a container";
  } catch (EQuillException& E) {
    EXPECT_NE(E.Message().find("Container"), String::npos) << E.Message();
  }
  EXPECT_FALSE(Loose.Active());

  // A windowed owner becomes the container.
  auto* Host = new TPanel(F);
  Host->SetParent(F);
  // There is no SetContainer call on this path; the owner given to the constructor is enough, and
  // Container reads it back once the surface is active.
  auto* Owned = new TKxDesignSurface(Host);
  Owned->SetActive(true);
  EXPECT_EQ(Owned->Container(), Host);
  Owned->SetActive(false);
}

TEST_F(DesignFixture, ContainerOffAnyFormIsRefused) {
  TPanel Parentless(nullptr);
  TPanel Inner(nullptr);
  // Locals are destroyed in reverse order, so the surface goes first, then Inner, then Parentless.
  // Keep this declaration order so that the child never outlives its parent.
  Inner.SetParent(&Parentless);
  TKxDesignSurface Surface(nullptr);
  // This call stands outside the try block because assigning such a container is accepted. The
  // refusal comes from SetActive.
  Surface.SetContainer(&Inner);
  try {
    Surface.SetActive(true);
    FAIL() << "designed a panel that sits on no form";
  } catch (EQuillException& E) {
    EXPECT_NE(E.Message().find("TKxDesignDesignerMessenger"), String::npos) << E.Message();
  }
  EXPECT_FALSE(Surface.Active());
  EXPECT_EQ(Inner.WindowProc, Inner.WindowProc);
}

TEST_F(DesignFixture, SettingActiveTwiceFiresOnce) {
  Integer Changes = 0;
  S()->OnSelectionChange = [&Changes](TObject*) { ++Changes; };
  S()->SetActive(true);
  S()->SetActive(true);
  // The repeated activation is a no-op, so the event has fired once. The pair of deactivations
  // below likewise adds one call, giving 2.
  EXPECT_EQ(Changes, 1);
  S()->SetActive(false);
  S()->SetActive(false);
  EXPECT_EQ(Changes, 2);
}

TEST_F(DesignFixture, DesignedButtonIsSelectedNotClickedUntilDeactivated) {
  auto* B = Add<TButton>(P, 40, 40, 80, 30, "Button1");
  Integer Clicks = 0;
  B->OnClick = [&Clicks](TObject*) { ++Clicks; };
  S()->SetActive(true);
  EXPECT_TRUE(B->ComponentState().Contains(csDesigning));
  EXPECT_EQ(F->Designer != nullptr, true);
  // The button covers 40 to 120 across and 40 to 70 down, so this point hits it. The same click is
  // repeated after deactivation, which leaves the surface's state as the only difference.
  SimulateClick(At(50, 50));
  Pump();
  EXPECT_EQ(Clicks, 0);
  ASSERT_EQ(S()->Count(), 1);
  EXPECT_EQ(S()->Selection(0), B);

  S()->SetActive(false);
  EXPECT_FALSE(B->ComponentState().Contains(csDesigning));
  EXPECT_EQ(F->Designer, nullptr);
  EXPECT_EQ(S()->Count(), 0);
  SimulateClick(At(50, 50));
  Pump();
  EXPECT_EQ(Clicks, 1);
}

TEST_F(DesignFixture, RightButtonReachesTheDesignedControl) {
  auto* B = Add<TButton>(P, 40, 40, 80, 30, "Button1");
  Integer Downs = 0;
  B->OnMouseDown = [&Downs](TObject*, TMouseButton Btn, TShiftState, Integer, Integer) {
    // Counting just mbRight keeps a left press that slipped through from satisfying the test.
    if (Btn == mbRight) ++Downs;
  };
  S()->SetActive(true);
  SimulateClick(At(50, 50), TSimButton::Right);
  Pump();
  EXPECT_EQ(Downs, 1);
  // The right press goes to the control instead of the selection service, so nothing gets
  // selected.
  EXPECT_EQ(S()->Count(), 0);
}

TEST_F(DesignFixture, NestedControlIsDesignedOnlyWhenItsPanelOwnsIt) {
  auto* Sub = Add<TPanel>(P, 20, 20, 200, 150, "Panel1");
  // The last argument makes Sub the owner. The next button has the same parent but is not owned by
  // Sub, and that difference decides both the design state and the hit test.
  auto* ByPanel = Add<TButton>(Sub, 10, 10, 60, 25, "Inner1", Sub);
  auto* ByContainer = Add<TButton>(Sub, 10, 60, 60, 25, "Inner2");
  S()->SetActive(true);
  EXPECT_TRUE(ByPanel->ComponentState().Contains(csDesigning));
  EXPECT_FALSE(ByContainer->ComponentState().Contains(csDesigning));
  // The surface looks into the panel only for controls of the panel's own
  // owner: those the panel owns are its business.
  EXPECT_EQ(S()->FindControl(20 + 15, 20 + 15), Sub);
  // Inner2 starts at (20 + 10, 20 + 60) = (30, 80), so (35, 85) is inside it. The point tested
  // before, (35, 35), is inside Inner1 in the same way, yet the answer there is the panel.
  EXPECT_EQ(S()->FindControl(20 + 15, 20 + 65), ByContainer);
}

TEST_F(DesignFixture, SelectedContainerFollowsTheSelection) {
  auto* Sub = Add<TPanel>(P, 20, 20, 200, 150, "Panel1");
  auto* B = Add<TButton>(Sub, 10, 10, 60, 25, "Button1");
  S()->SetActive(true);
  // The rule has four cases: with nothing selected the answer is the surface's container, a
  // selected panel answers itself, a selected button answers its parent, and several selected fall
  // back to the container.
  EXPECT_EQ(S()->GetSelectedContainer(), P);
  S()->Select(Sub);
  EXPECT_EQ(S()->GetSelectedContainer(), Sub);
  S()->Select(B);
  EXPECT_EQ(S()->GetSelectedContainer(), Sub);
  S()->SetSelected({Sub, B, F});  // the form is not a control of the design: still added, it is a control
  EXPECT_EQ(S()->GetSelectedContainer(), P);
  EXPECT_EQ(S()->ContainerToSelectedContainer(TPoint(50, 50)), TPoint(50, 50));
  S()->Select(B);
  // The button's parent sits at (20, 20) in the container, so (50, 50) becomes (50 - 20, 50 - 20).
  // Just above, with several selected, the target is the container itself and the point stays
  // unchanged.
  EXPECT_EQ(S()->ContainerToSelectedContainer(TPoint(50, 50)), TPoint(30, 30));
  EXPECT_THROW(S()->Selector()->AddToSelection(nullptr), EQuillException);
}

TEST_F(DesignFixture, CursorFollowsHandlesOfTheFirstSelectedOnly) {
  auto* A = Add<TButton>(P, 40, 40, 80, 40, "Button1");
  auto* B = Add<TButton>(P, 200, 40, 80, 40, "Button2");
  S()->SetActive(true);
  S()->Select(A);
  // The middle of the button is clear of the squares on its edges, so the cursor is the one for
  // the body of a selected control.
  EXPECT_EQ(S()->GetCursor(80, 60), crHandPoint);
  EXPECT_EQ(S()->GetCursor(40, 40), crSizeNWSE);   // left-top square
  EXPECT_EQ(S()->GetCursor(80, 40), crSizeNS);     // middle-top square
  // The button spans 40 to 120, so 119 is its last pixel column. The bottom row is 79 for the same
  // reason.
  EXPECT_EQ(S()->GetCursor(119, 60), crSizeWE);    // right-middle square
  EXPECT_EQ(S()->GetCursor(40, 79), crSizeNESW);   // left-bottom square
  S()->Selector()->AddToSelection(B);
  // This is the middle of B, which is selected too, but second; the hand cursor is not given for
  // it.
  EXPECT_EQ(S()->GetCursor(240, 60), crDefault);
  EXPECT_EQ(S()->GetCursor(350, 200), crDefault);
}

TEST_F(DesignFixture, ControlFreedElsewhereLeavesTheSelection) {
  auto* A = Add<TButton>(P, 40, 40, 80, 40, "Button1");
  auto* B = Add<TButton>(P, 200, 40, 80, 40, "Button2");
  S()->SetActive(true);
  S()->SetSelected({A, B});
  delete A;
  ASSERT_EQ(S()->Count(), 1);
  EXPECT_EQ(S()->Selection(0), B);
  // Nothing is asserted here. The call has to get through the remaining selection without touching
  // the deleted button.
  S()->UpdateDesigner();
}

TEST_F(DesignFixture, PanelWhoseSurfaceWasDestroyedSaysSo) {
  Add<TButton>(P, 40, 40, 80, 40, "Button1");
  S()->SetActive(true);
  // This frees everything the panel owns, its surface included. The panel must then report itself
  // inactive, raise an error on activation and still be able to repaint.
  P->DestroyComponents();
  EXPECT_FALSE(P->Active());
  EXPECT_THROW(P->SetActive(true), EQuillException);
  P->Repaint();
}

TEST_F(DesignFixture, FreeingTheFormWhileActiveIsClean) {
  Add<TButton>(P, 40, 40, 80, 40, "Button1");
  S()->SetActive(true);
  // With a control selected, the form is torn down while the selection still refers to one of its
  // children.
  S()->Select(P->Controls(0));
  delete F;
  F = nullptr;
}

}  // namespace rtdtest

namespace rtdtest {

TEST_F(DesignFixture, DesignScrollBoxNeverScrollsOnItsOwn) {
  auto* Plain = new TScrollBox(F);
  auto* Still = new TKxDesignScrollBox(F);
  // The casts give both list elements one type, which the braced list needs for its element type
  // to be deduced.
  for (TScrollBox* Box : {static_cast<TScrollBox*>(Plain), static_cast<TScrollBox*>(Still)}) {
    Box->SetParent(F);
    Box->SetBounds(10, 320, 120, 60);
    auto* Deep = new TPanel(F);
    Deep->SetParent(Box);
    // The child starts at 200 in a box 60 high, so bringing it into view requires scrolling. The
    // plain box shows that the request works, which gives the zero of the other box its meaning.
    Deep->SetBounds(0, 200, 50, 30);
    Box->AutoScrollInView(Deep);
  }
  EXPECT_GT(Plain->VertScrollBar()->Position(), 0);
  EXPECT_EQ(Still->VertScrollBar()->Position(), 0);
}

}  // namespace rtdtest

namespace rtdtest {

TEST_F(DesignFixture, TwoSurfacesOnOneFormEachKeepTheirControls) {
  auto* Second = new TKxDesignPanel(F);
  Second->SetParent(F);
  Second->SetBounds(10, 320, 400, 70);
  auto* Mine = Add<TButton>(P, 40, 40, 80, 30, "Button1");
  auto* Theirs = new TButton(Second);
  // Both buttons can be called Button1 because names have to be unique only within one owner, and
  // the owners differ.
  Theirs->SetName("Button1");
  Theirs->SetParent(Second);
  Theirs->SetBounds(20, 10, 80, 30);
  Integer Clicks = 0;
  Mine->OnClick = [&Clicks](TObject*) { ++Clicks; };
  // Either surface activated last (its hook on top of the other's), and
  // either one deactivated first.
  for (bool MineOnTop : {false, true})
    for (bool LowerOffFirst : {false, true}) {
      TKxDesignSurface* Lower = MineOnTop ? Second->Surface() : S();
      TKxDesignSurface* Upper = MineOnTop ? S() : Second->Surface();
      Lower->SetActive(true);
      Upper->SetActive(true);
      Click(60, 50);
      ASSERT_EQ(S()->Count(), 1) << MineOnTop;
      EXPECT_EQ(S()->Selection(0), Mine);
      EXPECT_EQ(Second->Surface()->Count(), 0) << MineOnTop;
      (LowerOffFirst ? Lower : Upper)->SetActive(false);
      // The one left still designs its own controls.
      S()->ClearSelection();
      // Both selections are emptied so that the counts checked below can come only from the next
      // two clicks.
      Second->Surface()->ClearSelection();
      Click(60, 50);
      Click(30, 330);  // on the other panel's button
      EXPECT_EQ(S()->Count(), S()->Active() ? 1 : 0) << MineOnTop << LowerOffFirst;
      EXPECT_EQ(Second->Surface()->Count(), Second->Surface()->Active() ? 1 : 0) << MineOnTop << LowerOffFirst;
      (LowerOffFirst ? Upper : Lower)->SetActive(false);
      // The designer has to be gone once both surfaces are off, whichever order was used; the next
      // pass starts from that state.
      EXPECT_EQ(F->Designer, nullptr);
    }
  // The button clicked only while its own surface was off: twice above, and now.
  Click(60, 50);
  // The surface of Mine goes off first in the passes (false, true) and (true, false), and the
  // click at (60, 50) reaches the button in each. The click above makes the third.
  EXPECT_EQ(Clicks, 3);
  // The form goes with both surfaces active.
  Second->Surface()->SetActive(true);
  // Deleting the form now has to take down two active hooks, not one.
  S()->SetActive(true);
  delete F;
  F = nullptr;
}

}  // namespace rtdtest
