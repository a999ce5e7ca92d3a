// Rows, data objects and inspected objects that go away while the inspector
// is busy with them: handlers that clear the rows of the value being written,
// sub-objects freed with their component, members outside their set.
#include "InspectorTestSupport.h"

namespace kxtest {
namespace {

class InspectorLifetime : public InspectorFixture {};

TEST_F(InspectorLifetime, HandlersMayClearTheRowsOfTheValueBeingWritten) {
  // Each case installs a handler that empties the inspectors while a write
  // through the Left row notifies; the write lands and nothing is touched
  // after it was freed.
  enum Hook { DataValueChanged, ItemValueChanged, DataChanged, FreeOtherInspector };
  for (Hook H : {DataValueChanged, ItemValueChanged, DataChanged, FreeOtherInspector}) {
    SCOPED_TRACE(int(H));
    auto* Other = new TKxCustomInspector(Form);
    TKxCustomInspectorItem* Row = ItemFor(Edit, "Left");
    TKxCustomInspectorItem* OtherRow = ItemFor(Edit, "Left", Other);
    TKxCustomInspectorData* D = Row->GetData();
    ASSERT_EQ(OtherRow->GetData(), D);
    Integer OtherTold = 0;
    Other->OnDataValueChanged = [&](TObject*, TKxCustomInspectorData*) { ++OtherTold; };
    auto ClearAll = [&] {
      Root()->Clear();
      if (Other) Other->GetRoot()->Clear();
    };
    switch (H) {
      case DataValueChanged:
        Inspector->OnDataValueChanged = [&](TObject*, TKxCustomInspectorData*) { ClearAll(); };
        break;
      case ItemValueChanged: Row->OnValueChanged = [&](TObject*) { ClearAll(); }; break;
      case DataChanged: D->OnDataChanged = [&](TObject*) { ClearAll(); }; break;
      case FreeOtherInspector:
        D->OnDataChanged = [&](TObject*) {
          delete Other;
          Other = nullptr;
        };
        break;
    }
    D->SetAsOrdinal(33);
    EXPECT_EQ(Edit->GetLeft(), 33);
    if (H == FreeOtherInspector) {
      EXPECT_EQ(OtherTold, 0);
      EXPECT_EQ(Row->GetData()->GetAsOrdinal(), 33);
      Root()->Clear();
    } else {
      EXPECT_EQ(Root()->GetCount(), 0);
      // The data object went with its rows once the write was over.
      EXPECT_EQ(ItemFor(Edit, "Left")->GetData()->GetAsOrdinal(), 33);
      Root()->Clear();
      delete Other;
    }
    Inspector->OnDataValueChanged = nullptr;
  }
}

TEST_F(InspectorLifetime, SubObjectRowsLetGoWithTheirComponent) {
  TKxCustomInspectorItem* FontRow = ItemFor(Edit, "Font");
  TKxCustomInspectorItem* Size = TKxInspectorPropData::New(FontRow, Edit->GetFont(), "Size");
  TKxCustomInspectorItem* Name = TKxInspectorPropData::New(FontRow, Edit->GetFont(), "Name");
  ASSERT_NE(Size, nullptr);
  ASSERT_NE(Name, nullptr);
  EXPECT_EQ(Name->ClassType(), TKxInspectorFontNameItem::StaticClass());
  Size->GetData()->SetAsOrdinal(14);
  EXPECT_EQ(Edit->GetFont()->GetSize(), 14);
  delete Edit;  // frees its font
  Edit = nullptr;
  for (TKxCustomInspectorItem* Row : {Size, Name}) {
    EXPECT_FALSE(Row->GetData()->IsInitialized());
    EXPECT_EQ(Row->GetValueText(), "(uninitialized)");
  }
  EXPECT_THROW(Size->GetData()->GetAsOrdinal(), EKxInspectorData);
  EXPECT_THROW(Name->GetData()->SetAsString("Sans"), EKxInspectorData);
}

TEST_F(InspectorLifetime, SetMembersOutsideTheSetTypeAreRefused) {
  TKxCustomInspectorItem* Anchors = ItemFor(Edit, "Anchors");
  PTypeInfo Comp = NewOrdTypeInfo(tkInteger, "TFar", otUByte, 8, 15);
  PTypeInfo SetType = NewSetTypeInfo("TFarSet", Comp);
  unsigned char Buf[32] = {};
  TKxCustomInspectorItem* VarSet = TKxInspectorVarData::New(Root(), "Far", SetType, Buf);
  struct Case {
    TKxCustomInspectorItem* Set;
    Integer Ordinal;
  };
  const Case Cases[] = {{Anchors, akBottom + 1}, {Anchors, -1}, {Anchors, 1000}, {VarSet, 7}, {VarSet, 300}};
  Integer Before = DataRegister()->GetCount();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Ordinal);
    EXPECT_THROW(TKxInspectorSetMemberData::New(C.Set, C.Ordinal, C.Set->GetData()), ERangeError);
  }
  EXPECT_EQ(DataRegister()->GetCount(), Before);
  EXPECT_EQ(Edit->GetAnchors(), (TAnchors{akLeft, akTop}));
  // A set type wider than the set buffer cannot be copied into it.
  PTypeInfo Wide = NewSetTypeInfo("TWideSet", NewOrdTypeInfo(tkInteger, "TWide", otUWord, 0, 300));
  unsigned char WideVar[40] = {};
  TKxCustomInspectorItem* WideSet = TKxInspectorVarData::New(Root(), "Wide", Wide, WideVar);
  TKxCustomInspectorItem* Member = TKxInspectorSetMemberData::New(WideSet, 5, WideSet->GetData());
  EXPECT_THROW(Member->GetData()->GetAsOrdinal(), EKxInspectorData);
  EXPECT_THROW(Member->GetData()->SetAsOrdinal(1), EKxInspectorData);
  // The bounds themselves are members.
  TKxCustomInspectorItem* Last = TKxInspectorSetMemberData::New(VarSet, 15, VarSet->GetData());
  Last->GetData()->SetAsOrdinal(1);
  EXPECT_EQ(Buf[0], 0x80);
}

TEST_F(InspectorLifetime, ClearingCopesWithRowsThatTakeSiblingsAlong) {
  TKxCustomInspectorItem* First = ItemFor(Edit, "Anchors");
  TKxCustomInspectorData* SetData = First->GetData();
  TKxInspectorSetMemberData::New(Root(), akTop, SetData);
  ASSERT_EQ(ItemFor(Edit, "Anchors")->GetData(), SetData);
  Root()->Delete(First);
  // The set's last row now comes after its member's: deleting it frees the
  // member's row too.
  ASSERT_EQ(Root()->GetCount(), 2);
  EXPECT_NO_THROW(Root()->Clear());
  EXPECT_EQ(Root()->GetCount(), 0);
}

TEST_F(InspectorLifetime, PropertiesOfAnotherClassAreRefused) {
  PPropInfo Text = GetPropInfo(Edit, "Text");
  PPropInfo Big = GetPropInfo(Probe, "Big");
  ASSERT_TRUE(Text && Big);
  Integer Before = DataRegister()->GetCount();
  EXPECT_THROW(TKxInspectorPropData::New(Root(), Probe, Text), EKxInspectorData);
  EXPECT_EQ(DataRegister()->GetCount(), Before);
  auto* Row = TKxInspectorPropData::New(Root(), Edit, Text);
  auto* D = static_cast<TKxInspectorPropData*>(Row->GetData());
  EXPECT_THROW(D->SetInstance(Probe), EKxInspectorData);
  EXPECT_THROW(D->SetProp(Big), EKxInspectorData);
  EXPECT_EQ(D->GetInstance(), Edit);
  EXPECT_EQ(D->GetProp(), Text);
  // Another object of the declaring class takes the same property.
  auto* Probe2 = new TInspectorProbe(Form);
  auto* BigRow = TKxInspectorPropData::New(Root(), Probe2, Big);
  ASSERT_NE(BigRow, nullptr);
  BigRow->GetData()->SetAsInt64(5);
  EXPECT_EQ(Probe2->GetBig(), 5);
}

TEST_F(InspectorLifetime, PublishedSetsTakeOnlyTheirMembers) {
  TKxCustomInspectorData* Anchors = ItemFor(Edit, "Anchors")->GetData();
  const TAnchors Before{akLeft, akTop};
  EXPECT_THROW(Anchors->SetAsOrdinal(1 << 4), ERangeError);
  EXPECT_THROW(Anchors->SetAsOrdinal(-1), ERangeError);
  unsigned char Buf[32] = {};
  Buf[0] = 0x81;  // akLeft and a bit past akBottom
  EXPECT_THROW(Anchors->SetAsSet(Buf), ERangeError);
  EXPECT_EQ(Edit->GetAnchors(), Before);
  Anchors->SetAsOrdinal((1 << akRight) | (1 << akBottom));
  EXPECT_EQ(Edit->GetAnchors(), (TAnchors{akRight, akBottom}));
}

TEST_F(InspectorLifetime, AVariableAndItsFirstFieldKeepTheirOwnTypes) {
  struct {
    Integer First;
    Integer Second;
  } Pair{7, 9};
  TKxCustomInspectorItem* Whole = TKxInspectorVarData::New(Root(), "Pair", TypeInfo<Int64>(), &Pair);
  TKxCustomInspectorItem* First = TKxInspectorVarData::New(Root(), "First", TypeInfo<Integer>(), &Pair.First);
  ASSERT_NE(First, nullptr);
  EXPECT_NE(First->GetData(), Whole->GetData());
  EXPECT_EQ(First->GetData()->GetTypeInfo(), TypeInfo<Integer>());
  EXPECT_EQ(First->ClassType(), TKxInspectorIntegerItem::StaticClass());
  EXPECT_EQ(First->GetData()->GetAsOrdinal(), 7);
  // The same variable under the same type still shares one data object.
  EXPECT_EQ(TKxInspectorVarData::New(Root(), "Again", TypeInfo<Integer>(), &Pair.First)->GetData(), First->GetData());
}

}  // namespace
}  // namespace kxtest
