// An inspector let go of (ReleaseInspector) from handlers that then run a
// loop of their own, as a modal dialog does: a click or Enter in a row's
// open value list, a key in its editor, a paint, a row drawn on its own; its
// window made again before the release is served; the program ending with
// releases queued. And a look changed from the open list.
#include <functional>
#include <string>

#include "InspectorControlSupport.h"

namespace insptest::reviewrelease {

class ReviewInspectorRelease : public InspectorUiFixture {
 protected:
  // The handler of a changed value releases the inspector and pumps the
  // queue once; whether the inspector lived through that loop.
  void ReviewReleaseOnChange() {
    I = Insp;
    Alive = Insp->GetAliveToken();
    Insp->OnItemValueChanged = TInspectorItemEvent([this](TObject*, TKxCustomInspectorItem*) {
      if (Told++ > 0) return;
      I->ReleaseInspector();
      Pump();
      AliveInLoop = !Alive.expired();
    });
  }
  TKxInspector* I = nullptr;
  std::weak_ptr<void> Alive;
  Integer Told = 0;
  bool AliveInLoop = false;
};

TEST_F(ReviewInspectorRelease, FromAClickInTheOpenValueList) {
  Inspect(Button);
  Pick("Enabled");
  TKxCustomInspectorItem* It = Insp->GetSelected();
  Key(VK_DOWN, false, false, true);  // Alt+Down
  ASSERT_TRUE(It->GetDroppedDown());
  TKxInspectorListBox* L = It->GetListBox();
  ReviewReleaseOnChange();
  const TPoint P = L->ClientToScreen(TPoint(5, L->GetItemHeight() / 2));
  AdvanceTickCount(2000);
  SimulateMouseDown(P);
  Pump();
  SimulateMouseUp(P);
  Pump();
  EXPECT_EQ(Told, 1);
  EXPECT_FALSE(Button->GetEnabled());
  EXPECT_TRUE(AliveInLoop);
  Pump();
  EXPECT_TRUE(Alive.expired());
  Insp = nullptr;
}

// The look changed from a click in the open list (held as the release is):
// the old look goes once the list's message has returned, the new one paints.
TEST_F(ReviewInspectorRelease, TheLookChangedFromAClickInTheOpenValueList) {
  Insp->SetStyle(isBorland);
  Inspect(Button);
  Pick("Enabled");
  TKxCustomInspectorItem* It = Insp->GetSelected();
  Key(VK_DOWN, false, false, true);
  ASSERT_TRUE(It->GetDroppedDown());
  TKxInspectorListBox* L = It->GetListBox();
  TKxInspector* I = Insp;
  Insp->OnItemValueChanged = TInspectorItemEvent([&](TObject*, TKxCustomInspectorItem*) {
    if (Told++ > 0) return;
    I->SetStyle(isDotNet);
    Pump();
  });
  const TPoint P = L->ClientToScreen(TPoint(5, L->GetItemHeight() / 2));
  AdvanceTickCount(2000);
  SimulateMouseDown(P);
  Pump();
  SimulateMouseUp(P);
  Pump();
  EXPECT_EQ(Told, 1);
  EXPECT_NE(dynamic_cast<TKxInspectorDotNETPainter*>(Insp->GetActivePainter()), nullptr);
  Repaint();
  Shoot();
}

TEST_F(ReviewInspectorRelease, FromEnterInTheOpenValueList) {
  Inspect(Button);
  Pick("Enabled");
  TKxCustomInspectorItem* It = Insp->GetSelected();
  Key(VK_DOWN, false, false, true);  // Alt+Down
  ASSERT_TRUE(It->GetDroppedDown());
  Key(VK_UP);
  ReviewReleaseOnChange();
  Key(VK_RETURN);
  EXPECT_EQ(Told, 1);
  EXPECT_FALSE(Button->GetEnabled());
  EXPECT_TRUE(AliveInLoop);
  Pump();
  EXPECT_TRUE(Alive.expired());
  if (Alive.expired()) Insp = nullptr;
}

TEST_F(ReviewInspectorRelease, FromAKeyInTheEditor) {
  Inspect(Button);
  Pick("Enabled");
  ReviewReleaseOnChange();
  Key(VK_DOWN, false, true);  // Ctrl+Down steps the value
  EXPECT_EQ(Told, 1);
  EXPECT_FALSE(Button->GetEnabled());
  EXPECT_TRUE(AliveInLoop);
  Pump();
  EXPECT_TRUE(Alive.expired());
  Insp = nullptr;
}

// The window goes and comes back (a new parent, a recreated window) between
// the release and its turn in the queue: the inspector still goes.
TEST_F(ReviewInspectorRelease, TheWindowMadeAgainBeforeTheQueueIsServed) {
  Inspect(Button);
  std::weak_ptr<void> Alive = Insp->GetAliveToken();
  Insp->ReleaseInspector();
  Insp->RecreateWnd();
  ASSERT_TRUE(Insp->HandleAllocated());
  Pump();
  Pump();
  EXPECT_TRUE(Alive.expired());
  if (!Alive.expired()) return;  // the fixture frees it
  Insp = nullptr;
}

// A click handler releases the inspector, makes its window again and runs a
// loop: the click is still being handled (by the same inspector, now with
// another window), so the inspector lives through the loop and goes after.
TEST_F(ReviewInspectorRelease, TheWindowMadeAgainInTheHandlerThatRunsALoop) {
  Inspect(Button);
  Insp->SetSelectedIndex(0);
  Shoot();
  TKxInspector* I = Insp;
  std::weak_ptr<void> Alive = Insp->GetAliveToken();
  Integer Told = 0;
  bool AliveInLoop = false;
  Insp->OnItemSelected = TNotifyEvent([&](TObject*) {
    if (Told++ > 0) return;
    I->ReleaseInspector();
    I->RecreateWnd();
    Pump();
    AliveInLoop = !Alive.expired();
  });
  Click(NameAt(2));
  EXPECT_EQ(Told, 1);
  EXPECT_TRUE(AliveInLoop);
  Pump();
  EXPECT_TRUE(Alive.expired());
  if (Alive.expired()) Insp = nullptr;
}

// A row drawn on its own (PaintItem) whose handler releases the inspector
// and runs a loop: the inspector lives to the row's end and goes after.
TEST_F(ReviewInspectorRelease, FromAHandlerOfARowDrawnOnItsOwn) {
  Insp->SetStyle(isBorland);
  Inspect(Button);
  auto* L = dynamic_cast<TKxInspectorBorlandPainter*>(Insp->GetActivePainter());
  ASSERT_NE(L, nullptr);
  TKxCustomInspectorItem* Target = Insp->VisibleItems(2);
  TKxInspector* I = Insp;
  std::weak_ptr<void> Alive = Insp->GetAliveToken();
  bool AliveInLoop = false;
  Integer Told = 0;
  L->OnSetItemColors = TOnKxInspectorSetItemColors([&, Target, I](TKxCustomInspectorItem* Item, TCanvas*) {
    if (Item != Target || Told++ > 0) return;
    I->ReleaseInspector();
    Pump();
    AliveInLoop = !Alive.expired();
  });
  TBitmap B;
  B.SetSize(Insp->GetWidth(), Insp->GetHeight());
  L->Setup(B.Canvas());
  L->PaintItem(Target);
  EXPECT_EQ(Told, 1);
  EXPECT_TRUE(AliveInLoop);
  EXPECT_FALSE(Alive.expired());
  Pump();
  EXPECT_TRUE(Alive.expired());
  if (Alive.expired()) Insp = nullptr;
}

// A row's colour handler in a real paint releases the inspector and runs a
// loop: the paint is still running, so the inspector lives through the loop,
// draws no further row, and goes after.
TEST_F(ReviewInspectorRelease, FromAPaintHandlerThatRunsALoop) {
  Insp->SetStyle(isBorland);
  Inspect(Button);
  auto* L = dynamic_cast<TKxInspectorBorlandPainter*>(Insp->GetActivePainter());
  ASSERT_NE(L, nullptr);
  TKxCustomInspectorItem* Target = Insp->VisibleItems(2);
  TKxInspector* I = Insp;
  std::weak_ptr<void> Alive = Insp->GetAliveToken();
  bool AliveInLoop = false, Released = false;
  Integer After = 0;
  L->OnSetItemColors = TOnKxInspectorSetItemColors([&, Target, I](TKxCustomInspectorItem* Item, TCanvas*) {
    if (Released) ++After;
    if (Item != Target || Released) return;
    Released = true;
    I->ReleaseInspector();
    Pump();
    AliveInLoop = !Alive.expired();
  });
  Repaint();
  EXPECT_TRUE(Released);
  EXPECT_TRUE(AliveInLoop);
  EXPECT_EQ(After, 0);
  Pump();
  EXPECT_TRUE(Alive.expired());
  if (Alive.expired()) Insp = nullptr;
}

// A click on a row's edit button whose handler deletes the inspector, or
// releases it and runs a loop: nothing of it is touched after the click.
TEST_F(ReviewInspectorRelease, FromARowsEditButton) {
  for (const bool Delete : {false, true}) {
    SCOPED_TRACE(Delete ? "deleted" : "released");
    if (!Insp) {
      Insp = new TKxInspector(Form);
      Insp->SetParent(Form);
      Insp->SetBounds(10, 10, 300, 200);
      Insp->BeforeItemCreate = TInspectorItemBeforeCreateEvent(
          [](TObject*, TKxCustomInspectorData*, TClass& C) { C = TTextItem::StaticClass(); });
      Pump();
    }
    Inspect(Button);
    Pick("Hint");
    TKxCustomInspectorItem* It = Insp->GetSelected();
    It->SetFlags(It->GetFlags() + TInspectorItemFlags{iifEditButton});
    Shoot();
    const TRect B = It->GetRects(iprEditButton);
    ASSERT_FALSE(B.IsEmpty());
    TKxInspector* I = Insp;
    std::weak_ptr<void> Alive = Insp->GetAliveToken();
    Integer Edits = 0;
    bool AliveInLoop = false;
    Insp->OnItemEdit = TOnKxInspectorItemEdit([&, I, Delete](TObject*, TKxCustomInspectorItem*, String&) {
      if (Edits++ > 0) return;
      if (Delete) {
        delete I;
        return;
      }
      I->ReleaseInspector();
      Pump();
      AliveInLoop = !Alive.expired();
    });
    Click(TPoint((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2));
    EXPECT_EQ(Edits, 1);
    if (!Delete) EXPECT_TRUE(AliveInLoop);
    Pump();
    EXPECT_TRUE(Alive.expired());
    if (Alive.expired()) Insp = nullptr;
  }
}

// The program ends with a release still queued, and with another put off
// behind a loop that never returned to the queue.
TEST(ReviewInspectorReleaseExit, TheProgramEndsWithReleasesQueued) {
  EXPECT_EXIT(
      {
        TButton* B = nullptr;
        TForm* F = NewInspectorHostForm(B);
        TKxInspector* I1 = PlaceInspector(F);
        TKxInspector* I2 = PlaceInspector(F);
        I2->SetLeft(310);
        TKxInspectorPropData::New(I1->GetRoot(), B, tkProperties);
        TKxInspectorPropData::New(I2->GetRoot(), B, tkProperties);
        F->Show();
        Pump();
        I1->ReleaseInspector();
        I2->ReleaseInspector();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace insptest::reviewrelease
