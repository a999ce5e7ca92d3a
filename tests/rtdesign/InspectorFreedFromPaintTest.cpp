// An inspector, or the look it paints with, freed by a handler the look calls
// while it draws a row, through a real paint of the shown form; and a look
// changed while a single row is drawn again.
#include <functional>
#include <string>

#include "InspectorControlSupport.h"

namespace insptest::freedfrompaint {

// A column item that runs a hook once it has drawn its value.
class TFreedFromPaintColumnItem : public TTextItem {
  VCL_DECLARE_CLASS(TFreedFromPaintColumnItem, TTextItem)
 public:
  using TTextItem::TTextItem;
  void DrawValue(TCanvas* C) override {
    TTextItem::DrawValue(C);
    if (Drawn) Drawn();
  }
  static inline std::function<void()> Drawn;
};

VCL_CLASS_EX(TFreedFromPaintColumnItem, TTextItem, nullptr, (void)0)

namespace {
const bool FreedFromPaintRegistered = [] {
  RegisterInspectorItemClass(TFreedFromPaintColumnItem::StaticClass(),
                             [](TKxCustomInspectorItem* P, TKxCustomInspectorData* D) -> TKxCustomInspectorItem* {
                               return new TFreedFromPaintColumnItem(P, D);
                             });
  return true;
}();
}  // namespace

// How the handler lets go of what is painting.
enum class FreedFromPaintWay { ReleaseInspector, DeleteInspector, DeletePainterOwner, ReleaseThenDelete };

struct FreedFromPaintCase {
  const char* Name;
  FreedFromPaintWay Way;
  bool Bands;
  bool UserLook;  // a painter component of the user's, not a Style's
};

class InspectorFreedFromPaint : public TypedInspectorUiFixture,
                                public ::testing::WithParamInterface<FreedFromPaintCase> {
 protected:
  void SetUp() override {
    TypedInspectorUiFixture::SetUp();
    Insp->SetUseBands(GetParam().Bands);
    Inspect(Button);
  }
};

TEST_P(InspectorFreedFromPaint, TheRowsStopAndTheInspectorGoesOnce) {
  const FreedFromPaintCase& C = GetParam();
  // The user's look is a component of an owner of its own (a data module's).
  auto* Owner = new TComponent(nullptr);
  TKxInspectorBorlandPainter* L = nullptr;
  if (C.UserLook) {
    L = new TKxInspectorBorlandPainter(Owner);
    Insp->SetPainter(L);
    ASSERT_EQ(Insp->GetActivePainter(), L);
  } else {
    Insp->SetStyle(isBorland);
    L = dynamic_cast<TKxInspectorBorlandPainter*>(Insp->GetActivePainter());
    ASSERT_NE(L, nullptr);
  }
  Pump();
  TKxCustomInspectorItem* Target = Insp->VisibleItems(3);
  TKxInspector* I = Insp;
  std::weak_ptr<void> Alive = Insp->GetAliveToken();
  Integer Calls = 0, AfterRelease = 0;
  bool Released = false;
  L->OnSetItemColors = TOnKxInspectorSetItemColors([&, Target, I](TKxCustomInspectorItem* Item, TCanvas*) {
    ++Calls;
    if (Released) ++AfterRelease;
    if (Item != Target || Released) return;
    Released = true;
    switch (C.Way) {
      case FreedFromPaintWay::ReleaseInspector: I->ReleaseInspector(); break;
      case FreedFromPaintWay::DeleteInspector: delete I; break;
      case FreedFromPaintWay::DeletePainterOwner: delete Owner; break;
      case FreedFromPaintWay::ReleaseThenDelete:
        I->ReleaseInspector();
        delete I;
        break;
    }
  });
  Insp->Invalidate();
  Insp->Update();
  Pump();
  EXPECT_TRUE(Released);
  EXPECT_GE(Calls, 4);
  switch (C.Way) {
    case FreedFromPaintWay::ReleaseInspector:
      // The released inspector draws no further row, and goes once the
      // paint has returned and the queue has been served.
      EXPECT_EQ(AfterRelease, 0);
      Pump();
      EXPECT_TRUE(Alive.expired());
      break;
    case FreedFromPaintWay::DeleteInspector:
    case FreedFromPaintWay::ReleaseThenDelete:
      EXPECT_TRUE(Alive.expired());
      EXPECT_EQ(AfterRelease, 0);
      break;
    case FreedFromPaintWay::DeletePainterOwner:
      // The inspector lives on in its own look and paints again.
      ASSERT_FALSE(Alive.expired());
      EXPECT_NE(Insp->GetActivePainter(), nullptr);
      EXPECT_FALSE(Insp->Canvas()->OnChanging.Assigned());
      Insp->Invalidate();
      Insp->Update();
      Pump();
      break;
  }
  if (C.Way != FreedFromPaintWay::DeletePainterOwner) {
    Insp = nullptr;
    delete Owner;
  }
  // The form (or what is left of it) still paints and goes in TearDown.
  Form->Invalidate();
  Form->Update();
  Pump();
}

const FreedFromPaintCase FreedFromPaintCases[] = {
    {"Release", FreedFromPaintWay::ReleaseInspector, false, true},
    {"ReleaseBands", FreedFromPaintWay::ReleaseInspector, true, true},
    {"ReleaseStyleLook", FreedFromPaintWay::ReleaseInspector, false, false},
    {"Delete", FreedFromPaintWay::DeleteInspector, false, true},
    {"DeleteBands", FreedFromPaintWay::DeleteInspector, true, true},
    {"DeleteStyleLook", FreedFromPaintWay::DeleteInspector, false, false},
    {"DeleteStyleLookBands", FreedFromPaintWay::DeleteInspector, true, false},
    {"DeletePainterOwner", FreedFromPaintWay::DeletePainterOwner, false, true},
    {"DeletePainterOwnerBands", FreedFromPaintWay::DeletePainterOwner, true, true},
    {"ReleaseThenDelete", FreedFromPaintWay::ReleaseThenDelete, false, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, InspectorFreedFromPaint, ::testing::ValuesIn(FreedFromPaintCases),
                         [](const auto& P) { return std::string(P.param.Name); });

class InspectorFreedFromPaintLook : public TypedInspectorUiFixture {};

// Release outside a paint: the inspector goes when the queue is served, not
// at once (a caller may still use it in the same handler).
TEST_F(InspectorFreedFromPaintLook, ReleaseOutsideAPaintWaitsForTheQueue) {
  Inspect(Button);
  std::weak_ptr<void> Alive = Insp->GetAliveToken();
  Insp->ReleaseInspector();
  EXPECT_FALSE(Alive.expired());
  EXPECT_GT(Insp->VisibleCount(), 0);
  Pump();
  EXPECT_TRUE(Alive.expired());
  Insp = nullptr;
}

// Released from a handler of a click on a row that then runs a loop of its
// own (as a modal dialog does): the inspector stays while the click is being
// handled, and goes once it has returned.
TEST_F(InspectorFreedFromPaintLook, ReleasedFromAClickHandlerThatRunsALoop) {
  Inspect(Button);
  Insp->SetSelectedIndex(0);
  Shoot();
  std::weak_ptr<void> Alive = Insp->GetAliveToken();
  TKxInspector* I = Insp;
  Integer Told = 0;
  bool AliveAfterLoop = false;
  Insp->OnItemSelected = TNotifyEvent([&](TObject*) {
    if (Told++ > 0) return;
    I->ReleaseInspector();
    Pump();
    AliveAfterLoop = !Alive.expired();
  });
  Click(NameAt(2));
  EXPECT_EQ(Told, 1);
  EXPECT_TRUE(AliveAfterLoop);
  Pump();
  EXPECT_TRUE(Alive.expired());
  Insp = nullptr;
}

// A column of a compound row whose drawing frees the inspector (a user's
// item): the columns and the rows stop, through a real paint.
TEST_F(InspectorFreedFromPaintLook, AColumnOfACompoundRowFreesTheInspector) {
  Insp->SetStyle(isBorland);
  Insp->BeforeItemCreate = TInspectorItemBeforeCreateEvent([](TObject*, TKxCustomInspectorData* D, TClass& C) {
    C = D && D->GetName() == "B" ? TFreedFromPaintColumnItem::StaticClass() : TTextItem::StaticClass();
  });
  Integer V[3] = {1, 2, 3};
  auto* Row = new TKxInspectorCompoundItem(Insp->GetRoot(), nullptr);
  for (Integer I = 0; I < 3; ++I)
    Row->AddColumn(TKxInspectorVarData::New(Row, String(1, char('A' + I)), TypeInfo<Integer>(), &V[I]));
  Pump();
  std::weak_ptr<void> Alive = Insp->GetAliveToken();
  TKxInspector* I = Insp;
  Integer Drawn = 0;
  TFreedFromPaintColumnItem::Drawn = [&] {
    if (Drawn++ == 0) delete I;
  };
  Insp->Invalidate();
  Insp->Update();
  Pump();
  TFreedFromPaintColumnItem::Drawn = nullptr;
  EXPECT_EQ(Drawn, 1);
  EXPECT_TRUE(Alive.expired());
  Insp = nullptr;
  Form->Invalidate();
  Form->Update();
  Pump();
}

// A row drawn again on its own (a caller's PaintItem) whose handler changes
// the look: the look drawing it stays alive for the rest of the row.
TEST_F(InspectorFreedFromPaintLook, TheLookChangedWhileOneRowIsDrawn) {
  Insp->SetStyle(isBorland);
  Inspect(Button);
  auto* L = dynamic_cast<TKxInspectorBorlandPainter*>(Insp->GetActivePainter());
  ASSERT_NE(L, nullptr);
  TKxCustomInspectorItem* Target = Insp->VisibleItems(2);
  TKxInspector* I = Insp;
  Integer Changes = 0;
  L->OnSetItemColors = TOnKxInspectorSetItemColors([&Changes, Target, I](TKxCustomInspectorItem* Item, TCanvas*) {
    if (Item != Target) return;
    ++Changes;
    I->SetStyle(isDotNet);
  });
  TBitmap B;
  B.SetSize(Insp->GetWidth(), Insp->GetHeight());
  L->Setup(B.Canvas());
  L->PaintItem(Target);
  EXPECT_EQ(Changes, 1);
  EXPECT_NE(dynamic_cast<TKxInspectorDotNETPainter*>(Insp->GetActivePainter()), nullptr);
  EXPECT_FALSE(B.Canvas()->OnChanging.Assigned());
  // The new look paints; the old one is gone with its row.
  Insp->PaintTo(B.Canvas(), 0, 0);
  Repaint();
  EXPECT_FALSE(Insp->Canvas()->OnChanging.Assigned());
}

}  // namespace insptest::freedfrompaint
