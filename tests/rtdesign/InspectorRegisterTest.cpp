// Choosing the item class of a value: scores, Compare rules, the newest
// registration winning ties, and the climb from a data class's own register
// to its parent's.
#include "InspectorTestSupport.h"

namespace kxtest {
namespace {

// Adds a registration for one test and takes it out again.
class TempRegistration {
 public:
  TempRegistration(TKxInspectorRegister* R, TKxCustomInspectorRegItem* Item) : FReg(R), FItem(Item) { R->Add(Item); }
  ~TempRegistration() { FReg->Delete(FItem); }

 private:
  TKxInspectorRegister* FReg;
  TKxCustomInspectorRegItem* FItem;
};

// Item classes a test registers so that its choice is visible.
KX_DECLARE_INSPECTOR_ITEM(TProbeItemA, TKxCustomInspectorItem)
KX_DECLARE_INSPECTOR_ITEM(TProbeItemB, TKxCustomInspectorItem)
VCL_CLASS_EX(TProbeItemA, TKxCustomInspectorItem, nullptr, {
  RegisterInspectorItemClass(Rec, [](TKxCustomInspectorItem* P, TKxCustomInspectorData* D) -> TKxCustomInspectorItem* {
    return new TProbeItemA(P, D);
  });
})
VCL_CLASS_EX(TProbeItemB, TKxCustomInspectorItem, nullptr, {
  RegisterInspectorItemClass(Rec, [](TKxCustomInspectorItem* P, TKxCustomInspectorData* D) -> TKxCustomInspectorItem* {
    return new TProbeItemB(P, D);
  });
})

class InspectorRegister : public InspectorFixture {};

TEST_F(InspectorRegister, DefaultsChooseByTypeClassAndName) {
  struct Case {
    TObject* Instance;
    const char* Prop;
    TClass Expected;
  };
  TFont* EditFont = Edit->GetFont();
  const Case Cases[] = {
      {Edit, "Enabled", TKxInspectorBooleanItem::StaticClass()},      // exact Boolean beats the enumeration kind
      {Edit, "Align", TKxInspectorEnumItem::StaticClass()},
      {Edit, "Left", TKxInspectorIntegerItem::StaticClass()},
      {Edit, "Anchors", TKxInspectorSetItem::StaticClass()},
      {Edit, "Font", TKxInspectorFontItem::StaticClass()},
      {Edit, "OnChange", TKxInspectorTMethodItem::StaticClass()},
      {Edit, "Name", TKxInspectorStringItem::StaticClass()},
      {Edit, "Text", TKxInspectorStringItem::StaticClass()},          // the caption registration
      {EditFont, "Name", TKxInspectorFontNameItem::StaticClass()},    // the property register's own row
      {DBEdit, "DataSource", TKxInspectorComponentItem::StaticClass()},  // inherited class beats the class kind
      {Data, "DataSet", TKxInspectorComponentItem::StaticClass()},
      {Data, "Active", TKxInspectorBooleanItem::StaticClass()},
      {Probe, "List", TKxInspectorTStringsItem::StaticClass()},      // a TStringList gets the TStrings item
      {Probe, "Big", TKxInspectorInt64Item::StaticClass()},
      {Probe, "Ratio", TKxInspectorFloatItem::StaticClass()},
      {Probe, "When", TKxInspectorDateTimeItem::StaticClass()},
      {Probe, "Tag2", TKxInspectorVariantItem::StaticClass()},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Prop);
    TKxCustomInspectorItem* Item = ItemFor(C.Instance, C.Prop);
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ(Item->ClassType(), C.Expected) << Item->ClassName();
    EXPECT_EQ(Item->GetParent(), Root());
    EXPECT_EQ(Item->GetInspector(), Inspector);
  }
  // An interface property has no registration at all.
  EXPECT_EQ(ItemFor(Probe, "Probe"), nullptr);
  EXPECT_EQ(ItemFor(Probe, "NoSuchProperty"), nullptr);
}

TEST_F(InspectorRegister, CaptionItemsAreMultiLineAndSizable) {
  TKxCustomInspectorItem* Text = ItemFor(Edit, "Text");
  EXPECT_TRUE(Text->GetAutoUpdate());
  EXPECT_TRUE(Text->GetMultiline());
  EXPECT_EQ(Text->GetRowSizing()->GetSizingFactor(), irsValueHeight);
  EXPECT_EQ(Text->GetRowSizing()->GetMinHeight(), irsItemHeight);
  EXPECT_TRUE(Text->GetRowSizing()->GetSizable());
  // A plain string keeps a single line.
  EXPECT_FALSE(ItemFor(Edit, "Name")->GetMultiline());
}

TEST_F(InspectorRegister, FontNameScoresAndClimb) {
  auto* Reg = TKxInspectorPropData::ItemRegister();
  ASSERT_EQ(Reg->GetCount(), 1);
  TKxCustomInspectorItem* Name = ItemFor(Edit->GetFont(), "Name");
  EXPECT_EQ(Reg->GetItems(0)->MatchPercent(Name->GetData()), 92);
  EXPECT_EQ(Reg->GetItems(0)->MatchValue(Name->GetData()), 8 + 32);
  // The property register finds no perfect fit and climbs to the base
  // register, whose string kind does not displace it.
  EXPECT_EQ(Reg->FindMatch(Name->GetData()), Reg->GetItems(0));
}

TEST_F(InspectorRegister, NewerRegistrationsWinTies) {
  auto* Base = TKxCustomInspectorData::ItemRegister();
  TClass A = TProbeItemA::StaticClass();
  {
    // A second integer kind: met first, it serves every integer.
    TempRegistration R(Base, new TKxInspectorTypeKindRegItem(A, tkInteger));
    EXPECT_EQ(ItemFor(Edit, "Left")->ClassType(), A);
  }
  {
    // An exact type added later beats the integer kind.
    TempRegistration R(Base, new TKxInspectorTypeInfoRegItem(A, TypeInfo<Integer>()));
    EXPECT_EQ(ItemFor(Edit, "Top")->ClassType(), A);
    EXPECT_EQ(ItemFor(Probe, "Small")->ClassType(), TKxInspectorIntegerItem::StaticClass());  // a Byte
  }
  {
    // An enumeration kind added later is met first and keeps its place
    // even against the exact Boolean row.
    TempRegistration R(Base, new TKxInspectorTypeKindRegItem(A, tkEnumeration));
    EXPECT_EQ(ItemFor(Edit, "Visible")->ClassType(), A);
  }
  EXPECT_EQ(ItemFor(Edit, "Width")->ClassType(), TKxInspectorIntegerItem::StaticClass());
}

TEST_F(InspectorRegister, PropertyRegistrationsAndTheirPercentages) {
  auto* Reg = TKxInspectorPropData::ItemRegister();
  TClass A = TProbeItemA::StaticClass(), B = TProbeItemB::StaticClass();
  TKxCustomInspectorItem* Hint = ItemFor(Edit, "Hint");
  TKxCustomInspectorData* D = Hint->GetData();
  struct Case {
    TClass ObjectClass;
    const char* Name;
    PTypeInfo Type;
    Integer Value, Percent;
  };
  const Case Cases[] = {
      {nullptr, "", nullptr, 0, 0},                                  // no condition never fits
      {TEdit::StaticClass(), "", nullptr, 32, 88},                   // class only: -4 name, -8 type
      {TControl::StaticClass(), "hint", nullptr, 16 + 8, 42},        // inherited class halves
      {nullptr, "Hint", TypeInfo<String>(), 8 + 2, 92},              // no class: -8
      {nullptr, "", TypeInfoCaption(), 1, 44},                       // kind only halves; -8 -4
      {TEdit::StaticClass(), "Hint", TypeInfo<Integer>(), 0, 0},     // wrong kind fails
      {TButton::StaticClass(), "Hint", nullptr, 0, 0},               // unrelated class fails
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Percent);
    TKxInspectorPropRegItem R(A, C.ObjectClass, C.Name, C.Type);
    EXPECT_EQ(R.MatchValue(D), C.Value);
    EXPECT_EQ(R.MatchPercent(D), C.Percent);
  }
  // A fitting property registration keeps its place against any other kind.
  TempRegistration R(Reg, new TKxInspectorPropRegItem(B, TEdit::StaticClass(), "Hint", nullptr));
  EXPECT_EQ(ItemFor(Edit, "Hint", nullptr)->ClassType(), B);
}

TEST_F(InspectorRegister, TypeMappingPercentagesAndEffect) {
  TKxCustomInspectorItem* Hint = ItemFor(Edit, "Hint");
  TKxCustomInspectorData* D = Hint->GetData();
  PTypeInfo Str = TypeInfo<String>();
  struct Case {
    TClass ObjectClass;
    const char* Name;
    Integer Percent;
  };
  const Case Cases[] = {
      {nullptr, "", 70},
      {nullptr, "Hint", 75},
      {TEdit::StaticClass(), "Hint", 100},
      {TWinControl::StaticClass(), "", 82},  // 82.5 rounds down
  };
  for (const Case& C : Cases) {
    TKxInspectorTypeInfoMapperRegItem M(C.ObjectClass, C.Name, Str, TypeInfo<Integer>());
    EXPECT_EQ(M.MatchPercent(D), C.Percent) << C.Name;
  }
  // A mapping shows the probe's Ratio (a Double) through the Integer item.
  auto* Map = TKxInspectorPropData::TypeInfoMapRegister();
  TempRegistration R(Map, new TKxInspectorTypeInfoMapperRegItem(TInspectorProbe::StaticClass(), "Ratio",
                                                                TypeInfo<Double>(), TypeInfo<Integer>()));
  TKxCustomInspectorItem* Ratio = ItemFor(Probe, "Ratio");
  EXPECT_EQ(Ratio->ClassType(), TKxInspectorIntegerItem::StaticClass());
  EXPECT_EQ(Ratio->GetData()->GetTypeInfo(), TypeInfo<Integer>());
}

TEST_F(InspectorRegister, VariableDataClimbsToTheBaseRegister) {
  double Value = 1.5;
  TKxCustomInspectorItem* Item = TKxInspectorVarData::New(Root(), "Value", TypeInfo<Double>(), &Value);
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->ClassType(), TKxInspectorFloatItem::StaticClass());
  EXPECT_EQ(TKxInspectorVarData::ItemRegister()->GetCount(), 0);
  // A registration in the variable register serves variables only.
  TempRegistration R(TKxInspectorVarData::ItemRegister(),
                     new TKxInspectorTypeInfoRegItem(TProbeItemA::StaticClass(), TypeInfo<Double>()));
  double Other = 2;
  EXPECT_EQ(TKxInspectorVarData::New(Root(), "Other", TypeInfo<Double>(), &Other)->ClassType(),
            TProbeItemA::StaticClass());
  EXPECT_EQ(ItemFor(Probe, "Ratio")->ClassType(), TKxInspectorFloatItem::StaticClass());
}

TEST_F(InspectorRegister, InspectorEventsCanVetoOrReplaceTheClass) {
  TClass Seen = nullptr;
  Inspector->BeforeItemCreate = [&](TObject*, TKxCustomInspectorData*, TClass& C) {
    Seen = C;
    C = C == TKxInspectorBooleanItem::StaticClass() ? nullptr : TProbeItemB::StaticClass();
  };
  Integer Created = 0;
  Inspector->AfterItemCreate = [&](TObject*, TKxCustomInspectorItem*) { ++Created; };
  EXPECT_EQ(ItemFor(Edit, "Enabled"), nullptr);
  EXPECT_EQ(Seen, TKxInspectorBooleanItem::StaticClass());
  EXPECT_EQ(ItemFor(Edit, "Left")->ClassType(), TProbeItemB::StaticClass());
  EXPECT_EQ(Created, 1);
}

TEST(InspectorRegisterList, DeleteAndIndexByItemClass) {
  TKxInspectorRegister R(TKxCustomInspectorData::StaticClass());
  TClass A = TProbeItemA::StaticClass(), B = TProbeItemB::StaticClass();
  R.Add(new TKxInspectorTypeKindRegItem(A, tkInteger));
  R.Add(new TKxInspectorTypeKindRegItem(B, tkInteger));
  R.Add(new TKxInspectorTypeKindRegItem(A, tkFloat));
  EXPECT_EQ(R.IndexOf(A), 2);  // the last one
  R.Delete(A);
  EXPECT_EQ(R.GetCount(), 2);
  EXPECT_EQ(R.IndexOf(A), 0);
  R.Delete(TKxInspectorFontItem::StaticClass());  // none: nothing happens
  EXPECT_EQ(R.GetCount(), 2);
  EXPECT_THROW(R.Delete(5), EListError);
}

}  // namespace
}  // namespace kxtest
