// Clearing many rows at once: the data register drops the objects that go
// together, while objects other inspectors still show stay filed and
// findable, and lookups made in the middle of a teardown see only live ones.
#include "InspectorTestSupport.h"

namespace kxtest {
namespace {

class InspectorTeardown : public InspectorFixture {};

// Every registered object is found again at its own place.
void ExpectRegisterConsistent() {
  TKxInspDataReg* Reg = DataRegister();
  for (Integer I = 0; I < Reg->GetCount(); ++I) {
    TKxCustomInspectorData* D = Reg->GetItems(I);
    ASSERT_TRUE(D->IsRegistered());
    EXPECT_EQ(Reg->Locate(D), I);
  }
}

TEST_F(InspectorTeardown, ClearingOneInspectorKeepsWhatAnotherShows) {
  const Integer Baseline = DataRegister()->GetCount();
  auto* Other = new TKxCustomInspector(Form);
  // Both show every property of the edit (the set rows bring their member
  // rows, which listen to their set); the first also shows the form.
  TKxInspectorPropData::New(Root(), Edit, tkProperties);
  TKxInspectorPropData::New(Other->GetRoot(), Edit, tkProperties);
  const Integer Shared = DataRegister()->GetCount();
  TKxInspectorPropData::New(Root(), Form, tkProperties);
  ASSERT_GT(Shared - Baseline, 20);
  ASSERT_GT(DataRegister()->GetCount(), Shared);

  Root()->Clear();
  EXPECT_EQ(Root()->GetCount(), 0);
  EXPECT_EQ(DataRegister()->GetCount(), Shared);
  ExpectRegisterConsistent();
  // A row made again shares the data the other inspector still shows.
  TKxCustomInspectorItem* Left = ItemFor(Edit, "Left");
  TKxCustomInspectorItem* OtherLeft = ItemFor(Edit, "Left", Other);
  EXPECT_EQ(Left->GetData(), OtherLeft->GetData());
  EXPECT_GE(DataRegister()->Locate(Left->GetData()), 0);
  TKxCustomInspectorItem* Anchors = ItemFor(Edit, "Anchors", Other);
  ASSERT_GT(Anchors->GetCount(), 0);
  EXPECT_TRUE(Anchors->GetItems(0)->GetData()->IsRegistered());

  Root()->Clear();
  Other->GetRoot()->Clear();
  EXPECT_EQ(DataRegister()->GetCount(), Baseline);
  delete Other;
}

TEST_F(InspectorTeardown, LookupsDuringATeardownSeeOnlyLiveObjects) {
  TKxInspDataReg* Reg = DataRegister();
  const Integer Baseline = Reg->GetCount();
  std::vector<Integer> Vars(300);
  std::vector<TKxCustomInspectorItem*> Rows;
  for (Integer& V : Vars) Rows.push_back(TKxInspectorVarData::New(Root(), "V", TypeInfo<Integer>(), &V));
  ASSERT_EQ(Reg->GetCount(), Baseline + 300);
  Reg->BeginTeardown();
  // Half the rows go, their data with them; the register counts them out
  // at once and finds neither them nor anything in their place.
  for (Integer I = 299; I >= 0; I -= 2) Root()->Delete(Rows[size_t(I)]);
  EXPECT_EQ(Reg->GetCount(), Baseline + 150);
  // Made again on a freed variable's address (the new object may well take
  // the freed one's memory), a row gets a new data object, filed and found.
  TKxCustomInspectorItem* Again = TKxInspectorVarData::New(Root(), "V", TypeInfo<Integer>(), &Vars[1]);
  EXPECT_TRUE(Again->GetData()->IsRegistered());
  EXPECT_EQ(Again->GetData()->GetItemCount(), 1);
  EXPECT_EQ(Reg->Locate(Again->GetData()), Reg->GetCount() - 1);
  // A row of a variable still shown shares its data.
  TKxCustomInspectorItem* Kept = TKxInspectorVarData::New(Root(), "V", TypeInfo<Integer>(), &Vars[0]);
  EXPECT_EQ(Kept->GetData(), Rows[0]->GetData());
  EXPECT_EQ(Kept->GetData()->GetItemCount(), 2);
  Root()->Delete(Kept);
  Reg->EndTeardown();
  EXPECT_EQ(Reg->GetCount(), Baseline + 151);
  ExpectRegisterConsistent();
  Root()->Clear();
  EXPECT_EQ(Reg->GetCount(), Baseline);
}

TEST_F(InspectorTeardown, RowsFreedOneByOneLeaveTheRegisterAtOnce) {
  TKxInspDataReg* Reg = DataRegister();
  const Integer Baseline = Reg->GetCount();
  std::vector<Integer> Vars(64);
  std::vector<TKxCustomInspectorItem*> Rows;
  for (Integer& V : Vars) Rows.push_back(TKxInspectorVarData::New(Root(), "V", TypeInfo<Integer>(), &V));
  // Oldest first, so the register's order keeps holes in front.
  for (size_t I = 0; I < Rows.size(); ++I) {
    Root()->Delete(Rows[I]);
    ASSERT_EQ(Reg->GetCount(), Baseline + Integer(Rows.size() - I - 1));
    if (I + 1 < Rows.size()) {
      EXPECT_EQ(Reg->Locate(Rows[I + 1]->GetData()), Baseline);
      EXPECT_EQ(Reg->GetItems(Baseline), Rows[I + 1]->GetData());
    }
  }
  ExpectRegisterConsistent();
}

}  // namespace
}  // namespace kxtest
