// Clearing rows as one teardown of the data register, driven the way users
// reach it: two inspectors sharing data, rows freed singly meanwhile,
// components freed under the rows, listeners of removals that clear or free
// an inspector, and objects made again where freed ones lived.
#include <functional>
#include <random>

#include "InspectorTestSupport.h"

namespace kxtest {
namespace {

class ReviewTeardown : public InspectorFixture {};

// A variable's data that hears of every removal and runs a hook on it.
class TReviewAllListener : public TKxInspectorVarData {
 public:
  TReviewAllListener(void* Address) : TKxInspectorVarData("L", TypeInfo<Integer>(), Address) {}
  bool ListensForRemovals() const override { return true; }
  void NotifyRemoveData(TKxCustomInspectorData* Data) override {
    ++Told;
    if (Hook) Hook(Data);
  }
  std::function<void(TKxCustomInspectorData*)> Hook;
  int Told = 0;
};

// The register holds exactly Live, in this order, each found at its place.
void ReviewExpectRegister(const std::vector<TKxCustomInspectorData*>& Live, Integer Baseline) {
  TKxInspDataReg* Reg = DataRegister();
  ASSERT_EQ(Reg->GetCount(), Baseline + Integer(Live.size()));
  for (size_t I = 0; I < Live.size(); ++I) {
    ASSERT_EQ(Reg->GetItems(Baseline + Integer(I)), Live[I]) << I;
    ASSERT_EQ(Reg->Locate(Live[I]), Baseline + Integer(I)) << I;
  }
}

// Random rows made and freed, inside and outside nested teardowns, against
// a plain list of what should be filed: holes, packing, the key table's
// growth and reuse of freed addresses all meet here.
TEST_F(ReviewTeardown, RandomMixOfFilingsAndFreeingsKeepsTheRegisterExact) {
  TKxInspDataReg* Reg = DataRegister();
  const Integer Baseline = Reg->GetCount();
  std::vector<Integer> Vars(97);
  struct Row {
    TKxCustomInspectorItem* Item;
    Integer* Var;
  };
  std::vector<Row> Rows;
  std::vector<TKxCustomInspectorData*> Live;
  std::mt19937 Rng(7);
  int Depth = 0;
  for (int Step = 0; Step < 3000; ++Step) {
    int Op = int(Rng() % 10);
    if (Op < 4) {
      Integer* V = &Vars[Rng() % Vars.size()];
      TKxCustomInspectorItem* It = TKxInspectorVarData::New(Root(), "V", TypeInfo<Integer>(), V);
      if (std::find(Live.begin(), Live.end(), It->GetData()) == Live.end()) Live.push_back(It->GetData());
      Rows.push_back({It, V});
    } else if (Op < 7 && !Rows.empty()) {
      // Newest rows go most often, as a clear does.
      size_t K = Rng() % 3 == 0 ? Rng() % Rows.size() : Rows.size() - 1;
      TKxCustomInspectorData* D = Rows[K].Item->GetData();
      Root()->Delete(Rows[K].Item);
      Rows.erase(Rows.begin() + long(K));
      bool Shown = std::any_of(Rows.begin(), Rows.end(), [&](const Row& R) { return R.Item->GetData() == D; });
      if (!Shown) Live.erase(std::find(Live.begin(), Live.end(), D));
    } else if (Op == 7 && Depth < 3) {
      Reg->BeginTeardown();
      ++Depth;
    } else if (Op == 8 && Depth > 0) {
      Reg->EndTeardown();
      --Depth;
    } else if (Op == 9) {
      ReviewExpectRegister(Live, Baseline);
      if (HasFatalFailure()) return;
    }
    ASSERT_EQ(Reg->GetCount(), Baseline + Integer(Live.size())) << "step " << Step;
  }
  while (Depth-- > 0) Reg->EndTeardown();
  ReviewExpectRegister(Live, Baseline);
  Root()->Clear();
  EXPECT_EQ(Reg->GetCount(), Baseline);
}

// Two inspectors show the edit; one is cleared while the other's rows are
// read, written and their set members expanded and collapsed; the edit is
// then freed under the other's rows, during a teardown and after it.
TEST_F(ReviewTeardown, SharedRowsSurviveAClearAndAComponentFreedUnderThem) {
  auto* Other = new TKxCustomInspector(Form);
  TKxInspectorPropData::New(Root(), Edit, tkProperties);
  TKxInspectorPropData::New(Other->GetRoot(), Edit, tkProperties);
  TKxCustomInspectorItem* Anchors = ItemFor(Edit, "Anchors", Other);
  ASSERT_GT(Anchors->GetCount(), 0);
  Anchors->SetExpanded(true);
  TKxCustomInspectorItem* Left = ItemFor(Edit, "Left", Other);

  DataRegister()->BeginTeardown();
  Root()->Clear();
  EXPECT_EQ(Left->GetDisplayValue(), IntToStr(Edit->GetLeft()));
  Left->SetDisplayValue("33");
  EXPECT_EQ(Edit->GetLeft(), 33);
  Anchors->SetExpanded(false);
  Anchors->SetExpanded(true);
  for (Integer I = 0; I < Anchors->GetCount(); ++I) {
    TKxCustomInspectorData* M = Anchors->GetItems(I)->GetData();
    EXPECT_TRUE(M->IsRegistered());
    EXPECT_GE(DataRegister()->Locate(M), 0);
  }
  // Rows made again for the same edit share the other's data.
  TKxInspectorPropData::New(Root(), Edit, tkProperties);
  EXPECT_EQ(ItemFor(Edit, "Left")->GetData(), Left->GetData());
  Root()->Clear();
  // The edit goes while the other inspector still shows it, mid-teardown.
  delete Edit;
  Edit = nullptr;
  DataRegister()->EndTeardown();
  Other->Repaint();
  Other->GetRoot()->Clear();
  delete Other;
}

// A listener of every removal is told of each data object a clear frees,
// once, and may clear or free another inspector from its notice.
TEST_F(ReviewTeardown, ListenerOfEveryRemovalMayClearOrFreeAnInspector) {
  const Integer Baseline = DataRegister()->GetCount();
  auto* Other = new TKxCustomInspector(Form);
  Integer Anchor = 0;
  auto* L = static_cast<TReviewAllListener*>(DataRegister()->Add(new TReviewAllListener(&Anchor)));
  L->NewItem(Other->GetRoot());
  TKxInspectorPropData::New(Other->GetRoot(), Edit, tkProperties);
  TKxInspectorPropData::New(Root(), Edit, tkProperties);
  std::vector<Integer> Vars(40);
  for (Integer& V : Vars) TKxInspectorVarData::New(Root(), "V", TypeInfo<Integer>(), &V);
  bool FreedOther = false;
  L->Hook = [&, Other](TKxCustomInspectorData*) {
    if (!FreedOther && L->Told == 10) {
      FreedOther = true;
      delete Other;  // the listener goes with it
    }
  };
  Root()->Clear();
  EXPECT_TRUE(FreedOther);
  EXPECT_EQ(DataRegister()->GetCount(), Baseline);
  ReviewExpectRegister({}, Baseline);
}

// A listener's hook clears the very inspector whose clear told it.
TEST_F(ReviewTeardown, ListenerClearingTheInspectorBeingCleared) {
  const Integer Baseline = DataRegister()->GetCount();
  Integer Anchor = 0;
  auto* L = static_cast<TReviewAllListener*>(DataRegister()->Add(new TReviewAllListener(&Anchor)));
  auto* Other = new TKxCustomInspector(Form);
  L->NewItem(Other->GetRoot());
  TKxInspectorPropData::New(Root(), Edit, tkProperties);
  bool Again = false;
  L->Hook = [&](TKxCustomInspectorData*) {
    if (!Again) {
      Again = true;
      Root()->Clear();
    }
  };
  Root()->Clear();
  EXPECT_EQ(Root()->GetCount(), 0);
  EXPECT_EQ(DataRegister()->GetCount(), Baseline + 1);
  ReviewExpectRegister({L}, Baseline);
  delete Other;
  EXPECT_EQ(DataRegister()->GetCount(), Baseline);
}

// A change handler of a data object clears the rows and makes them again,
// and the inspector now refuses the row of that very value: the data object,
// still notifying, must outlive its handler and go once it is done.
TEST_F(ReviewTeardown, ChangeHandlerRemakingARefusedRowOfItsOwnData) {
  const Integer Baseline = DataRegister()->GetCount();
  Integer Value = 1, Other = 2;
  bool Refuse = false;
  Inspector->BeforeItemCreate = [&](TObject*, TKxCustomInspectorData* Data, TClass& ItemClass) {
    if (Refuse && Data->GetName() == "V") ItemClass = nullptr;
  };
  TKxCustomInspectorItem* Row = TKxInspectorVarData::New(Root(), "V", TypeInfo<Integer>(), &Value);
  ASSERT_TRUE(Row);
  TKxCustomInspectorData* D = Row->GetData();
  int Calls = 0;
  D->OnDataChanged = [&](TObject*) {
    if (++Calls > 1) return;
    Root()->Clear();
    Refuse = true;
    EXPECT_EQ(TKxInspectorVarData::New(Root(), "V", TypeInfo<Integer>(), &Value), nullptr);
    TKxInspectorVarData::New(Root(), "W", TypeInfo<Integer>(), &Other);
  };
  D->SetAsOrdinal(5);
  EXPECT_EQ(Value, 5);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Root()->GetCount(), 1);
  EXPECT_EQ(DataRegister()->GetCount(), Baseline + 1);
  Root()->Clear();
  EXPECT_EQ(DataRegister()->GetCount(), Baseline);
}

}  // namespace
}  // namespace kxtest
