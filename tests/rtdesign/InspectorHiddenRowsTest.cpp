// Rows an inspector's BeforeItemCreate handler refuses leave nothing behind
// in the data register: a hidden property's data goes with the call, so
// showing an object again and again does not grow the register, and a new
// object at a freed one's address never meets a left-over entry.
#include "InspectorTestSupport.h"

namespace kxtest {
namespace {

class InspectorHiddenRows : public InspectorFixture {};

TEST_F(InspectorHiddenRows, RefusedRowsLeaveNoDataInTheRegister) {
  const Integer Baseline = DataRegister()->GetCount();
  Inspector->BeforeItemCreate = [](TObject*, TKxCustomInspectorData* Data, TClass& ItemClass) {
    if (Data->GetName() != "Left") ItemClass = nullptr;
  };
  for (int Round = 0; Round < 3; ++Round) {
    TKxInspectorPropData::New(Root(), Edit, tkProperties);
    EXPECT_EQ(Root()->GetCount(), 1);
    EXPECT_EQ(DataRegister()->GetCount(), Baseline + 1);
    Root()->Clear();
    EXPECT_EQ(DataRegister()->GetCount(), Baseline);
  }
  // Set members refused the same way.
  Inspector->BeforeItemCreate = [](TObject*, TKxCustomInspectorData* Data, TClass& ItemClass) {
    if (dynamic_cast<TKxInspectorSetMemberData*>(Data)) ItemClass = nullptr;
  };
  TKxInspectorPropData::New(Root(), Edit, "Anchors");
  ASSERT_EQ(Root()->GetCount(), 1);
  Root()->GetItems(0)->SetExpanded(true);
  Root()->Clear();
  EXPECT_EQ(DataRegister()->GetCount(), Baseline);
}

}  // namespace
}  // namespace kxtest
