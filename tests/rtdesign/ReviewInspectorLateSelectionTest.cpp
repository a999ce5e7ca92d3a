// A selection lost while only a question was asked of the inspector (its rows,
// their places, a paint) is told later from the message queue: windows made
// again before the news comes, objects freed before or inside it, handlers
// of a selection changed by keys or the mouse that free the inspector, and
// the program ending with inspectors alive.
#include <functional>

#include "InspectorControlSupport.h"

namespace insptest::reviewlatesel {

namespace {
TKxCustomInspectorItem* LateSelShownRow(TKxCustomInspector* I, const String& N) {
  for (Integer K = 0; K < I->VisibleCount(); ++K)
    if (I->VisibleItems(K)->GetDisplayName() == N) return I->VisibleItems(K);
  return nullptr;
}

// A shown form holding a button and an inspector showing the button's
// properties, Font opened and Font.Size selected with its editor open.
struct TLateSelScene {
  TForm* F = nullptr;
  TButton* B = nullptr;
  TKxInspector* I = nullptr;
  int Selected = 0;
  std::function<void()> OnSelected;
  TLateSelScene() {
    F = NewInspectorHostForm(B);
    I = PlaceInspector(F);
    F->Show();
    Pump();
    I->SetInspectObject(B);
    Pump();
    LateSelShownRow(I, "Font")->SetExpanded(true);
    Pump();
    SelectSize();
    Pump();
    I->OnItemSelected = TNotifyEvent([this](TObject*) {
      ++Selected;
      if (OnSelected) OnSelected();
    });
  }
  ~TLateSelScene() {
    delete F;
    Pump();
  }
  void SelectSize() {
    if (!LateSelShownRow(I, "Size")) LateSelShownRow(I, "Font")->SetExpanded(true);
    I->SetSelectedIndex(I->VisibleIndex(LateSelShownRow(I, "Size")));
  }
  // Font folded inside an update; a question finds the loss.
  void LoseByAsking() {
    I->BeginUpdate();
    LateSelShownRow(I, "Font")->SetExpanded(false);
    (void)I->VisibleCount();
  }
  // Frees the inspector (or its form) as the last thing a handler does.
  void FreeInspector(bool WithForm) {
    TComponent* Victim = WithForm ? static_cast<TComponent*>(F) : I;
    if (WithForm) F = nullptr;
    I = nullptr;
    delete Victim;
  }
};
}  // namespace

// The news was posted to a window that went before it came; the window made
// again must still be told of this loss and of later ones.
TEST(ReviewInspectorLateSelection, NewsPostedToAWindowThatWentIsPostedAgain) {
  TLateSelScene S;
  S.LoseByAsking();
  S.I->SetWantTabs(true);  // makes the window again
  Pump();
  EXPECT_EQ(S.Selected, 1);
  S.I->EndUpdate();
  Pump();
  EXPECT_EQ(S.Selected, 1);

  S.SelectSize();
  EXPECT_EQ(S.Selected, 2);
  Pump();
  S.LoseByAsking();
  Pump();
  EXPECT_EQ(S.Selected, 3);
  S.I->EndUpdate();
  Pump();
  EXPECT_EQ(S.Selected, 3);
}

// A loss found while the inspector had no window is told once the window is
// back, even after a news posted earlier went with an older window.
TEST(ReviewInspectorLateSelection, ALossFoundWithoutAWindowIsToldWhenTheWindowIsBack) {
  TLateSelScene S;
  S.LoseByAsking();
  S.I->EndUpdate();
  EXPECT_EQ(S.Selected, 1);
  S.I->SetParent(nullptr);  // the posted news goes with the window
  Pump();
  S.I->SetParent(S.F);
  Pump();
  S.SelectSize();
  EXPECT_EQ(S.Selected, 2);
  Pump();
  TKxCustomInspectorItem* Size = S.I->GetSelected();
  ASSERT_TRUE(Size && Size->GetEditing());
  Size->GetEditCtrl()->SetText("17");

  S.I->SetParent(nullptr);
  LateSelShownRow(S.I, "Font")->SetExpanded(false);
  (void)S.I->VisibleCount();
  EXPECT_EQ(S.Selected, 2);
  S.I->SetParent(S.F);
  Pump();
  EXPECT_EQ(S.Selected, 3);
  EXPECT_FALSE(Size->GetEditing());
  EXPECT_EQ(S.B->GetFont()->GetSize(), 17);
}

// The inspector, its form or the inspected button freed before the news
// comes; the inspector or its form freed by the handlers the late news runs
// (the typed value's change handler, the selection handler).
TEST(ReviewInspectorLateSelection, ObjectsFreedBeforeOrInsideTheNews) {
  enum TWhen { Before, ValueHandler, SelectionHandler };
  struct Case {
    const char* Name;
    TWhen When;
    int Victim;  // 0 the inspector, 1 its form, 2 the button
    int Told;
  };
  const Case Cases[] = {
      {"inspector freed before", Before, 0, 0},
      {"form freed before", Before, 1, 0},
      {"button freed before", Before, 2, 1},
      {"value handler frees the inspector", ValueHandler, 0, 0},
      {"value handler frees the form", ValueHandler, 1, 0},
      {"selection handler frees the inspector", SelectionHandler, 0, 1},
      {"selection handler frees the form", SelectionHandler, 1, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLateSelScene S;
    S.I->GetSelected()->GetEditCtrl()->SetText("31");
    Integer SizeStored = 0;
    TLateSelScene* P = &S;
    const Case* K = &C;
    S.I->OnItemValueChanged = TInspectorItemEvent([P, K, &SizeStored](TObject*, TKxCustomInspectorItem*) {
      SizeStored = P->B->GetFont()->GetSize();
      if (K->When == ValueHandler) P->FreeInspector(K->Victim == 1);
    });
    S.OnSelected = [P, K] {
      if (K->When == SelectionHandler) P->FreeInspector(K->Victim == 1);
    };
    S.LoseByAsking();
    ASSERT_EQ(S.Selected, 0);
    if (C.When == Before) {
      if (C.Victim == 2) {
        delete S.B;
        S.B = nullptr;
      } else {
        S.FreeInspector(C.Victim == 1);
      }
    }
    Pump();
    EXPECT_EQ(S.Selected, C.Told);
    if (C.When != Before) {
      EXPECT_EQ(SizeStored, 31);
    }
    if (S.I) {
      EXPECT_EQ(S.I->GetSelected(), nullptr);
      S.I->EndUpdate();
      Pump();
      EXPECT_EQ(S.Selected, C.Told);
    }
  }
}

// The rows of the lost row's parent are made again (cleared) before the
// news comes: what was typed into the lost row is still stored, once.
TEST(ReviewInspectorLateSelection, ALostRowClearedBeforeTheNewsStoresWhatWasTyped) {
  TLateSelScene S;
  S.I->GetSelected()->GetEditCtrl()->SetText("19");
  int Stored = 0;
  S.I->OnItemValueChanged = TInspectorItemEvent([&Stored](TObject*, TKxCustomInspectorItem*) { ++Stored; });
  S.LoseByAsking();
  TKxCustomInspectorItem* Font = LateSelShownRow(S.I, "Font");
  Font->Clear();
  S.I->EndUpdate();
  Pump();
  EXPECT_EQ(S.B->GetFont()->GetSize(), 19);
  EXPECT_EQ(Stored, 1);
  EXPECT_EQ(S.Selected, 1);
  EXPECT_EQ(S.I->GetSelected(), nullptr);
}

// The program ends with inspectors alive: one with its editor open, one
// with the news of a lost selection still queued.
TEST(ReviewInspectorLateSelection, TheProgramEndsWithInspectorsEditingOrWaitingForTheNews) {
  for (const bool Queued : {false, true}) {
    SCOPED_TRACE(Queued ? "news queued" : "editor open");
    EXPECT_EXIT(
        {
          auto* S = new TLateSelScene;
          auto* Other = PlaceInspector(S->F);
          Other->SetLeft(200);
          Other->SetInspectObject(S->B);
          Pump();
          if (Queued) S->LoseByAsking();
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// Two inspectors share the data of the button they show while one of them
// is cleared and filled again, round after round.
TEST(ReviewInspectorLateSelection, TwoInspectorsShareTheDataAcrossClearsAndRefills) {
  TLateSelScene S;
  auto* Other = PlaceInspector(S.F);
  Other->SetLeft(200);
  for (int Round = 0; Round < 4; ++Round) {
    SCOPED_TRACE(Round);
    const String Text = "R" + IntToStr(Round);
    Other->SetInspectObject(S.B);
    Pump();
    S.I->Clear();
    Pump();
    S.I->SetInspectObject(S.B);
    Pump();
    TKxCustomInspectorItem* Cap = LateSelShownRow(S.I, "Caption");
    TKxCustomInspectorItem* OtherCap = LateSelShownRow(Other, "Caption");
    ASSERT_TRUE(Cap && OtherCap);
    EXPECT_EQ(Cap->GetData(), OtherCap->GetData());
    S.I->SetSelected(Cap);
    ASSERT_TRUE(Cap->GetEditCtrl());
    Cap->GetEditCtrl()->SetText(Text);
    S.I->SetSelectedIndex(0);
    EXPECT_EQ(S.B->Caption(), Text);
    EXPECT_EQ(OtherCap->GetDisplayValue(), Text);
    Other->Clear();
    Pump();
  }
}

// The selection handler frees the inspector when the selection moves by a
// key (typed into the inspector or its editor), by a right click on the
// parent's +/- of the selected row, by a drag over the rows, or when code
// folds a whole subtree.
class ReviewLateSelUi : public TypedInspectorUiFixture {
 protected:
  void Refill() {
    if (!Insp) {
      Insp = new TKxInspector(Form);
      Insp->SetParent(Form);
      Insp->SetBounds(10, 10, 300, 360);
      Insp->SetDivider(120);
    }
    Insp->SetWantTabs(true);
    Inspect(Button);
    Row("Font")->SetExpanded(true);
    Pump();
    Shoot();
    PickRow("Size");
  }
  void FreeOnSelection() {
    TKxInspector** Where = &Insp;
    Insp->OnItemSelected = TNotifyEvent([Where](TObject*) {
      TKxInspector* V = *Where;
      *Where = nullptr;
      delete V;
    });
  }
};

TEST_F(ReviewLateSelUi, TheSelectionHandlerFreesTheInspectorOnAKey) {
  // Typed into the row's editor, which has the focus; the inspector moves.
  const struct {
    Integer VK;
    bool Shift;
  } Keys[] = {{VK_DOWN, false}, {VK_UP, false}, {VK_NEXT, false}, {VK_PRIOR, false}, {VK_TAB, false}, {VK_TAB, true}};
  for (const auto& K : Keys) {
    SCOPED_TRACE(String(K.Shift ? "Shift+" : "") + "key " + IntToStr(K.VK));
    Refill();
    FreeOnSelection();
    Key(K.VK, K.Shift);
    EXPECT_EQ(Insp, nullptr);
  }
}

TEST_F(ReviewLateSelUi, TheSelectionHandlerFreesTheInspectorOnTheMouseOrAFold) {
  for (int Way = 0; Way < 3; ++Way) {
    SCOPED_TRACE(Way == 0 ? "right click on the parent's +/-" : Way == 1 ? "drag to the next row" : "subtree folded");
    Refill();
    FreeOnSelection();
    if (Way == 0) {
      TRect B = Row("Font")->GetRects(iprBtnDstRect);
      ASSERT_FALSE(B.IsEmpty());
      Click(TPoint((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2), TSimButton::Right);
    } else if (Way == 1) {
      const Integer R = Insp->GetSelectedIndex();
      const TPoint From = At(NameAt(R)), To = At(NameAt(R + 1));
      AdvanceTickCount(2000);
      SimulateMouseDown(From);
      Pump();
      SimulateMouseMove(To);
      Pump();
      SimulateMouseUp(To);
      Pump();
    } else {
      Row("Object")->ExpandItems(false);
    }
    EXPECT_EQ(Insp, nullptr);
  }
}

}  // namespace insptest::reviewlatesel
