// A column of a compound row whose drawing (a user's item) frees the look
// or changes it, through a real paint of the shown form: the rest of the
// row is not drawn with a look that has not been set up, and the inspector
// paints on in its new look; a column that clears the rows (its own row
// with them) ends the paint. And a row's editor drawing that frees the
// inspector while the paint hides it.
#include <functional>
#include <string>

#include "InspectorControlSupport.h"

namespace insptest::reviewcompoundlook {

class TReviewCompoundLookItem : public TTextItem {
  VCL_DECLARE_CLASS(TReviewCompoundLookItem, TTextItem)
 public:
  using TTextItem::TTextItem;
  void DrawName(TCanvas* C) override {
    TTextItem::DrawName(C);
    if (NameDrawn) NameDrawn();
  }
  void DrawValue(TCanvas* C) override {
    TTextItem::DrawValue(C);
    if (ValueDrawn) ValueDrawn();
  }
  static inline std::function<void()> NameDrawn, ValueDrawn;
};

VCL_CLASS_EX(TReviewCompoundLookItem, TTextItem, nullptr, (void)0)

namespace {
const bool ReviewCompoundLookRegistered = [] {
  RegisterInspectorItemClass(TReviewCompoundLookItem::StaticClass(),
                             [](TKxCustomInspectorItem* P, TKxCustomInspectorData* D) -> TKxCustomInspectorItem* {
                               return new TReviewCompoundLookItem(P, D);
                             });
  return true;
}();
}  // namespace

enum class ReviewCompoundLookWay { FreeUserLook, ChangeStyle, ClearRows };

struct ReviewCompoundLookCase {
  const char* Name;
  ReviewCompoundLookWay Way;
  bool InName;  // the hook runs in the column's name, else in its value
  bool DotNet;  // the look the row starts in
};

class ReviewInspectorCompoundLook : public TypedInspectorUiFixture,
                                    public ::testing::WithParamInterface<ReviewCompoundLookCase> {
 protected:
  void TearDown() override {
    TReviewCompoundLookItem::NameDrawn = nullptr;
    TReviewCompoundLookItem::ValueDrawn = nullptr;
    TypedInspectorUiFixture::TearDown();
  }
};

TEST_P(ReviewInspectorCompoundLook, AColumnFreesOrChangesTheLook) {
  const ReviewCompoundLookCase& C = GetParam();
  (void)ReviewCompoundLookRegistered;
  auto* Owner = new TComponent(nullptr);
  if (C.Way == ReviewCompoundLookWay::FreeUserLook) {
    if (C.DotNet)
      Insp->SetPainter(new TKxInspectorDotNETPainter(Owner));
    else
      Insp->SetPainter(new TKxInspectorBorlandPainter(Owner));
  } else {
    Insp->SetStyle(C.DotNet ? isDotNet : isBorland);
  }
  Insp->BeforeItemCreate = TInspectorItemBeforeCreateEvent([](TObject*, TKxCustomInspectorData* D, TClass& Cls) {
    Cls = D && D->GetName() == "A" ? TReviewCompoundLookItem::StaticClass() : TTextItem::StaticClass();
  });
  Integer V[3] = {1, 2, 3};
  auto* Row = new TKxInspectorCompoundItem(Insp->GetRoot(), nullptr);
  for (Integer I = 0; I < 3; ++I)
    Row->AddColumn(TKxInspectorVarData::New(Row, String(1, char('A' + I)), TypeInfo<Integer>(), &V[I]));
  Row->SetSingleName(false);
  Pump();
  TKxInspector* I = Insp;
  Integer Told = 0;
  std::function<void()> Hook = [&] {
    if (Told++ > 0) return;  // the new look draws the row again
    if (C.Way == ReviewCompoundLookWay::FreeUserLook) {
      delete Owner;
      Owner = nullptr;
    } else if (C.Way == ReviewCompoundLookWay::ClearRows) {
      I->GetRoot()->Clear();  // the compound row goes with the others
    } else {
      I->SetStyle(C.DotNet ? isBorland : isDotNet);
    }
  };
  (C.InName ? TReviewCompoundLookItem::NameDrawn : TReviewCompoundLookItem::ValueDrawn) = Hook;
  Repaint();
  EXPECT_GE(Told, 1);
  if (C.Way == ReviewCompoundLookWay::FreeUserLook) EXPECT_EQ(Owner, nullptr);
  ASSERT_NE(Insp->GetActivePainter(), nullptr);
  EXPECT_FALSE(Insp->Canvas()->OnChanging.Assigned());
  Repaint();
  delete Owner;
}

const ReviewCompoundLookCase ReviewCompoundLookCases[] = {
    {"FreeUserLookInValue", ReviewCompoundLookWay::FreeUserLook, false, false},
    {"FreeUserLookInName", ReviewCompoundLookWay::FreeUserLook, true, false},
    {"FreeDotNetUserLookInValue", ReviewCompoundLookWay::FreeUserLook, false, true},
    {"ChangeStyleInValue", ReviewCompoundLookWay::ChangeStyle, false, false},
    {"ChangeStyleInName", ReviewCompoundLookWay::ChangeStyle, true, false},
    {"ChangeDotNetStyleInName", ReviewCompoundLookWay::ChangeStyle, true, true},
    {"ClearRowsInName", ReviewCompoundLookWay::ClearRows, true, false},
    {"ClearRowsInDotNetValue", ReviewCompoundLookWay::ClearRows, false, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, ReviewInspectorCompoundLook, ::testing::ValuesIn(ReviewCompoundLookCases),
                         [](const auto& P) { return std::string(P.param.Name); });

// The selected row scrolled out of view: the paint hides its editor through
// the row's DrawEditor, which (a user's item) frees the inspector there.
class TReviewHiddenEditorItem : public TTextItem {
  VCL_DECLARE_CLASS(TReviewHiddenEditorItem, TTextItem)
 public:
  using TTextItem::TTextItem;
  void DrawEditor(TCanvas* C) override {
    TTextItem::DrawEditor(C);
    if (Drawn) Drawn();
  }
  static inline std::function<void()> Drawn;
};

VCL_CLASS_EX(TReviewHiddenEditorItem, TTextItem, nullptr, (void)0)

namespace {
const bool ReviewHiddenEditorRegistered = [] {
  RegisterInspectorItemClass(TReviewHiddenEditorItem::StaticClass(),
                             [](TKxCustomInspectorItem* P, TKxCustomInspectorData* D) -> TKxCustomInspectorItem* {
                               return new TReviewHiddenEditorItem(P, D);
                             });
  return true;
}();
}  // namespace

class ReviewInspectorHiddenEditor : public TypedInspectorUiFixture,
                                    public ::testing::WithParamInterface<bool> {};

TEST_P(ReviewInspectorHiddenEditor, TheHiddenEditorsRowFreesTheInspector) {
  (void)ReviewHiddenEditorRegistered;
  Insp->SetStyle(GetParam() ? isDotNet : isBorland);
  Insp->BeforeItemCreate = TInspectorItemBeforeCreateEvent(
      [](TObject*, TKxCustomInspectorData*, TClass& Cls) { Cls = TReviewHiddenEditorItem::StaticClass(); });
  Inspect(Button);
  PickRow("Caption");
  ASSERT_GT(Insp->VisibleCount(), 30);
  Insp->SetTopIndex(Insp->VisibleCount() - 5);
  Pump();
  ASSERT_NE(Insp->GetTopIndex(), 0);
  TKxInspector* I = Insp;
  std::weak_ptr<void> Alive = Insp->GetAliveToken();
  Integer Told = 0;
  TReviewHiddenEditorItem::Drawn = [&] {
    if (Told++ == 0) delete I;
  };
  Repaint();
  TReviewHiddenEditorItem::Drawn = nullptr;
  EXPECT_GE(Told, 1);
  EXPECT_TRUE(Alive.expired());
  if (Alive.expired()) Insp = nullptr;
  Form->Invalidate();
  Form->Update();
  Pump();
}

INSTANTIATE_TEST_SUITE_P(Looks, ReviewInspectorHiddenEditor, ::testing::Bool(),
                         [](const auto& P) { return std::string(P.param ? "DotNet" : "Borland"); });

}  // namespace insptest::reviewcompoundlook
