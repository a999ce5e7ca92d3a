// The data layer over real components and variables: reading and writing
// every property kind, range and kind errors, sharing one data object among
// inspectors, and components freed under the inspector.
#include <cstring>

#include "InspectorTestSupport.h"

namespace kxtest {
namespace {

// Adds nothing to the shared fixture; it only gives these tests their suite name.
class InspectorData : public InspectorFixture {};

// Each block writes through the data object and checks the component's own getter, so a value
// merely held in the data layer would not pass.
TEST_F(InspectorData, ReadsAndWritesEveryPropertyKind) {
  TKxCustomInspectorData* Left = ItemFor(Edit, "Left")->GetData();
  Left->SetAsOrdinal(-40);
  EXPECT_EQ(Edit->GetLeft(), -40);
  EXPECT_EQ(Left->GetAsOrdinal(), -40);

  TKxCustomInspectorData* Anchors = ItemFor(Edit, "Anchors")->GetData();
  // 32 bytes give 256 bits, room for the largest set. Member N is bit N % 8 of byte N / 8, so the
  // four anchors all lie in byte 0.
  unsigned char Buf[32] = {};
  Anchors->GetAsSet(Buf);
  EXPECT_EQ(Buf[0], (1 << akLeft) | (1 << akTop));
  Buf[0] = (1 << akRight) | (1 << akBottom);
  // The buffer replaces the whole set and is not merged into it: left and top are gone afterwards.
  Anchors->SetAsSet(Buf);
  EXPECT_EQ(Edit->GetAnchors(), (TAnchors{akRight, akBottom}));

  TKxCustomInspectorData* Align = ItemFor(Edit, "Align")->GetData();
  Align->SetAsOrdinal(alClient);
  EXPECT_EQ(Edit->GetAlign(), alClient);

  TKxCustomInspectorData* Text = ItemFor(Edit, "Text")->GetData();
  Text->SetAsString("Grüße, 世界");
  EXPECT_EQ(Edit->GetText(), "Grüße, 世界");
  EXPECT_EQ(Text->GetAsString(), "Grüße, 世界");

  TKxCustomInspectorData* Big = ItemFor(Probe, "Big")->GetData();
  // The value needs more than 32 bits; cut to 32 it would read back as 0.
  Big->SetAsInt64(INT64_C(1) << 40);
  EXPECT_EQ(Probe->GetBig(), INT64_C(1) << 40);

  TKxCustomInspectorData* Ratio = ItemFor(Probe, "Ratio")->GetData();
  // 2.75 has an exact binary form, so the comparison does not depend on rounding.
  Ratio->SetAsFloat(2.75);
  EXPECT_DOUBLE_EQ(Probe->GetRatio(), 2.75);

  TKxCustomInspectorData* Tag = ItemFor(Probe, "Tag2")->GetData();
  Tag->SetAsVariant(Variant("x"));
  EXPECT_EQ(VarToStr(Probe->GetTag2()), "x");
  EXPECT_EQ(VarToStr(Tag->GetAsVariant()), "x");

  // Class values are whole 64-bit addresses.
  TKxCustomInspectorData* DS = ItemFor(DBEdit, "DataSource")->GetData();
  EXPECT_EQ(DS->GetAsOrdinal(), Int64(reinterpret_cast<intptr_t>(Source)));
  // Zero is the null reference and clears the property; the next write puts the same source back
  // by its address.
  DS->SetAsOrdinal(0);
  EXPECT_EQ(DBEdit->GetDataSource(), nullptr);
  DS->SetAsOrdinal(Int64(reinterpret_cast<intptr_t>(Source)));
  EXPECT_EQ(DBEdit->GetDataSource(), Source);

  TKxCustomInspectorData* OnChange = ItemFor(Edit, "OnChange")->GetData();
  auto* Other = new TEdit(Form);
  Integer Fired = 0;
  // A method value is not built by hand here. The handler is assigned to a second edit, read from
  // there as a TMethod and written to the first, whose text change must then run it once.
  Other->OnChange = [&](TObject*) { ++Fired; };
  TKxCustomInspectorData* OtherChange = ItemFor(Other, "OnChange")->GetData();
  OnChange->SetAsMethod(OtherChange->GetAsMethod());
  Edit->SetText("changed");
  EXPECT_EQ(Fired, 1);


  TKxCustomInspectorData* Active = ItemFor(Data, "Active")->GetData();
  EXPECT_EQ(Active->GetAsOrdinal(), 0);
  EXPECT_FALSE(Active->IsReadOnlyProperty());
}

TEST_F(InspectorData, RefusesWrongKindsAndOutOfRangeValues) {
  struct Case {
    TObject* Instance;
    const char* Prop;
    std::function<void(TKxCustomInspectorData*)> Write;
    const char* Word;  // the accessor named in the error; null for a range error
  };
  // Rows with a word expect a kind error that names the accessor, the others a range error. The
  // low 32 bits of 1 << 32 are all zero, so a cut value would store 0 in Left, the very value
  // expected there at the end; only the exception tells the two apart.
  const Case Cases[] = {
      {Edit, "Left", [](TKxCustomInspectorData* D) { D->SetAsFloat(1); }, "Float"},
      {Edit, "Text", [](TKxCustomInspectorData* D) { D->SetAsOrdinal(1); }, "Ordinal"},
      {Edit, "Anchors", [](TKxCustomInspectorData* D) { D->SetAsString("x"); }, "string"},
      {Probe, "Ratio", [](TKxCustomInspectorData* D) { D->SetAsInt64(1); }, "Int64"},
      {Edit, "Left", [](TKxCustomInspectorData* D) { D->SetAsMethod(TMethod()); }, "TMethod"},
      {Edit, "Left", [](TKxCustomInspectorData* D) { D->SetAsVariant(Variant(1)); }, "variant"},
      {Edit, "Left", [](TKxCustomInspectorData* D) { D->SetAsOrdinal(INT64_C(1) << 32); }, nullptr},
      {Edit, "Align", [](TKxCustomInspectorData* D) { D->SetAsOrdinal(99); }, nullptr},
      {Probe, "Small", [](TKxCustomInspectorData* D) { D->SetAsOrdinal(256); }, nullptr},
      {Probe, "Unsigned", [](TKxCustomInspectorData* D) { D->SetAsOrdinal(-1); }, nullptr},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Prop);
    TKxCustomInspectorData* D = ItemFor(C.Instance, C.Prop)->GetData();
    if (C.Word) {
      // Caught by hand instead of with EXPECT_THROW, because the message has to be searched for
      // the accessor's name.
      try {
        C.Write(D);
        ADD_FAILURE() << "accepted";
      } catch (EKxInspectorData& E) {
        EXPECT_NE(E.Message().find(C.Word), String::npos) << E.Message();
      }
    } else {
      EXPECT_THROW(C.Write(D), ERangeError);
    }
  }
  // Nothing reached the components.
  EXPECT_EQ(Edit->GetLeft(), 0);
  // alNone is the value from before the loop: the refused 99 must not have been stored, not even
  // cut down to a valid member.
  EXPECT_EQ(Edit->GetAlign(), alNone);
  EXPECT_EQ(Probe->GetSmall(), 0);
  EXPECT_EQ(Probe->GetUnsigned(), 0u);
  // The top of an unsigned range is a valid value.
  ItemFor(Probe, "Unsigned")->GetData()->SetAsOrdinal(UINT32_MAX);
  EXPECT_EQ(Probe->GetUnsigned(), UINT32_MAX);
  // It must read back as 4294967295; the same 32 bits taken as signed would give -1.
  EXPECT_EQ(ItemFor(Probe, "Unsigned")->GetData()->GetAsOrdinal(), Int64(UINT32_MAX));
}

TEST_F(InspectorData, ReadOnlyPropertyAbortsSilently) {
  TKxCustomInspectorItem* Fixed = ItemFor(Probe, "Fixed");
  TKxCustomInspectorData* D = Fixed->GetData();
  EXPECT_TRUE(D->IsReadOnlyProperty());
  Integer Changes = 0;
  D->OnDataChanged = [&](TObject*) { ++Changes; };
  // EAbort is the exception that the application's default handling does not show to the user. The
  // value stays 7 and no change event fires.
  EXPECT_THROW(D->SetAsOrdinal(9), EAbort);
  EXPECT_EQ(D->GetAsOrdinal(), 7);
  EXPECT_EQ(Changes, 0);
}

// A data object is found by instance and property, so a row for the same property in another
// inspector joins the existing one. Its item list is what a change is passed on through and what
// keeps it alive.
TEST_F(InspectorData, TwoInspectorsShareOneDataObject) {
  auto* Second = new TKxCustomInspector(Form);
  Second->SetParent(Form);
  TKxCustomInspectorItem* A = ItemFor(Edit, "Hint");
  TKxCustomInspectorItem* B = ItemFor(Edit, "Hint", Second);
  ASSERT_NE(A, B);
  ASSERT_EQ(A->GetData(), B->GetData());
  EXPECT_EQ(A->GetData()->GetItemCount(), 2);
  // Another instance's property is another value.
  EXPECT_NE(ItemFor(DBEdit, "Hint")->GetData(), A->GetData());

  Integer ValueChangesA = 0, ValueChangesB = 0, DataEvents = 0;
  A->OnValueChanged = [&](TObject*) { ++ValueChangesA; };
  B->OnValueChanged = [&](TObject*) { ++ValueChangesB; };
  Inspector->OnDataValueChanged = [&](TObject*, TKxCustomInspectorData*) { ++DataEvents; };
  Second->OnDataValueChanged = [&](TObject*, TKxCustomInspectorData*) { ++DataEvents; };
  // One write through B's data reaches the component, then each row's OnValueChanged once and each
  // inspector's OnDataValueChanged once, which makes two data events.
  B->GetData()->SetAsString("shared");
  EXPECT_EQ(Edit->GetHint(), "shared");
  EXPECT_EQ(ValueChangesA, 1);
  EXPECT_EQ(ValueChangesB, 1);
  EXPECT_EQ(DataEvents, 2);

  // Closing one inspector leaves the data object serving the other.
  TKxCustomInspectorData* D = A->GetData();
  // Deleting the inspector takes its row B off the shared item list. D may still be used after
  // this only because A is on that list.
  delete Second;
  ASSERT_EQ(D->GetItemCount(), 1);
  EXPECT_EQ(D->GetItems(0), A);
  EXPECT_EQ(D->GetAsString(), "shared");
  // Its last item gone, the data object leaves the register.
  Integer Before = DataRegister()->GetCount();
  // D must not be used after this line, since A was the last item to hold it.
  Root()->Delete(A);
  EXPECT_EQ(DataRegister()->GetCount(), Before - 1);
}

TEST_F(InspectorData, SelectionOfSeveralComponentsGetsOneDataObjectPerProperty) {
  // A multi-selection shows each component's properties; the properties the
  // selection shares by name are told apart by instance.
  std::vector<TObject*> Selection{Edit, DBEdit, Data};
  std::vector<TKxCustomInspectorData*> Names;
  for (TObject* O : Selection) {
    // The names are given out of order and one in lower case, yet both match and come back in the
    // order of the property list. False keeps the named properties; true, further down, leaves
    // them out.
    TKxInspectorItemInstances Items = TKxInspectorPropData::NewByNames(Root(), O, {"Tag", "name"}, false, tkAny);
    ASSERT_EQ(Items.size(), 2u) << O->ClassName();
    EXPECT_EQ(Items[0]->GetName(), "Name");  // the sorted property list
    EXPECT_EQ(Items[1]->GetName(), "Tag");
    Names.push_back(Items[0]->GetData());
  }
  EXPECT_NE(Names[0], Names[1]);
  EXPECT_NE(Names[1], Names[2]);
  EXPECT_EQ(Names[2]->GetAsString(), "Data1");
  // Excluding instead lists every other published property.
  TKxInspectorItemInstances Rest = TKxInspectorPropData::NewByNames(Root(), Edit, {"Tag", "Name"}, true, tkAny);
  // The expected count is worked out from the class itself, so it holds when the control gains or
  // loses published properties.
  EXPECT_EQ(Rest.size(), GetPropList(Edit->ClassType(), tkAny).size() - 2);
}

TEST_F(InspectorData, AllPublishedPropertiesOfAFormControlGetItems) {
  TKxInspectorItemInstances Items = TKxInspectorPropData::New(Root(), DBEdit, tkProperties);
  // Items and properties are compared index by index, so this list has to be in the same order as
  // the one New walks through.
  std::vector<PPropInfo> Props = GetPropList(DBEdit->ClassType(), tkProperties, true);
  ASSERT_EQ(Items.size(), Props.size());
  for (size_t I = 0; I < Items.size(); ++I) {
    SCOPED_TRACE(Props[I]->Name);
    ASSERT_NE(Items[I], nullptr);
    EXPECT_EQ(Items[I]->GetName(), Props[I]->Name);
    // With a start position of 0, rfind can match only at the beginning. The check therefore
    // rejects a text that starts with "Exception" but not one that contains it later.
    EXPECT_EQ(Items[I]->GetValueText().rfind("Exception", 0), String::npos);
  }
  EXPECT_THROW(TKxInspectorPropData::New(Root(), nullptr, tkProperties), EKxInspectorData);
  // The cast picks the overload that takes a property record; a bare nullptr would not say which
  // one is meant.
  EXPECT_THROW(TKxInspectorPropData::New(Root(), Edit, PPropInfo(nullptr)), EKxInspectorData);
}

TEST_F(InspectorData, ComponentFreedUnderTheInspector) {
  TKxCustomInspectorItem* Hint = ItemFor(Edit, "Hint");
  TKxCustomInspectorItem* Font = ItemFor(Edit, "Font");
  // D is held by its row and not by the component, so the pointer stays usable after Edit is
  // deleted.
  TKxCustomInspectorData* D = Hint->GetData();
  EXPECT_TRUE(D->IsInitialized());
  delete Edit;
  // Cleared so that nothing uses the freed edit through the fixture's member.
  Edit = nullptr;
  // The rows stay, showing that there is nothing behind them any more.
  EXPECT_FALSE(D->IsInitialized());
  EXPECT_FALSE(Hint->CanEdit());
  EXPECT_EQ(Hint->GetValueText(), "(uninitialized)");
  EXPECT_EQ(Font->GetValueText(), "(uninitialized)");
  EXPECT_THROW(D->GetAsString(), EKxInspectorData);
  EXPECT_THROW(D->SetAsString("x"), EKxInspectorData);
  // A new edit (possibly at the freed one's address) gets data of its own.
  auto* Again = new TEdit(Form);
  Again->SetHint("new");
  TKxCustomInspectorItem* Fresh = ItemFor(Again, "Hint");
  // D still exists because the Hint row keeps it. A match on the address alone could hand it to
  // the new edit.
  EXPECT_NE(Fresh->GetData(), D);
  EXPECT_EQ(Fresh->GetData()->GetAsString(), "new");
}

TEST_F(InspectorData, DatasetFreedWhileSeveralRowsShowIt) {
  TKxInspectorItemInstances Rows = TKxInspectorPropData::New(Root(), Data, tkProperties);
  ASSERT_FALSE(Rows.empty());
  // This row belongs to the data source, which lives on, so its data stays initialised while all
  // the dataset's own rows lose theirs.
  TKxCustomInspectorItem* DataSet = ItemFor(Source, "DataSet");
  delete Data;
  Data = nullptr;
  for (TKxCustomInspectorItem* R : Rows) {
    // The list can hold null for a property that got no row.
    if (R) {
      EXPECT_FALSE(R->GetData()->IsInitialized()) << R->GetName();
    }
  }
  // The data source let go of the dataset, and its row reads the change.
  EXPECT_EQ(DataSet->GetData()->GetAsOrdinal(), 0);
}

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------
class InspectorVariables : public InspectorFixture {
 protected:
  // The data object works directly on the given address, so tests can compare the variable itself
  // after a write and can change it behind the data object's back.
  TKxCustomInspectorData* Var(const char* Name, PTypeInfo T, void* Address) {
    TKxCustomInspectorItem* I = TKxInspectorVarData::New(Root(), Name, T, Address);
    if (I) return I->GetData();
    ADD_FAILURE() << "no item for " << Name;
    return nullptr;
  }
};

TEST_F(InspectorVariables, RangesFollowTheOrdinalType) {
  Byte Percent = 5;
  // The type's range is narrower than its storage: 200 fits in a byte but lies above 100. It is
  // refused with the variable still at 5, while the bound 100 itself is accepted.
  auto* D = Var("Percent", NewOrdTypeInfo(tkInteger, "TPercent", otUByte, 0, 100), &Percent);
  EXPECT_THROW(D->SetAsOrdinal(200), ERangeError);
  EXPECT_EQ(Percent, 5);
  D->SetAsOrdinal(100);
  EXPECT_EQ(Percent, 100);

  Cardinal U = 3;
  auto* UD = Var("U", TypeInfo<Cardinal>(), &U);
  EXPECT_THROW(UD->SetAsOrdinal(-1), ERangeError);
  UD->SetAsOrdinal(4294967295LL);
  EXPECT_EQ(UD->GetAsOrdinal(), 4294967295LL);

  ShortInt S = -5;
  // -5 is stored as the byte 251; reading it without the sign would give 251.
  EXPECT_EQ(Var("S", TypeInfo<ShortInt>(), &S)->GetAsOrdinal(), -5);  // sign-extended
  Word W = 65535;
  // 65535 has all 16 bits set; reading it as signed would give -1.
  EXPECT_EQ(Var("W", TypeInfo<Word>(), &W)->GetAsOrdinal(), 65535);  // zero-extended

  Int64 Big = 0;
  // The bounds in the type info apply to 64-bit values too: 11 is one past the top, and -10 is the
  // lowest value allowed.
  auto* BD = Var("Big", NewOrdTypeInfo(tkInt64, "TSmallBig", otSLong, -10, 10), &Big);
  EXPECT_THROW(BD->SetAsInt64(11), ERangeError);
  BD->SetAsInt64(-10);
  EXPECT_EQ(Big, -10);
}

TEST_F(InspectorVariables, FloatTypesAndCurrencyRounding) {
  // Currency is a 64-bit integer counting ten-thousandths, so 12345 stands for 1.2345.
  Int64 Cur = 12345;
  auto* C = Var("Cur", TypeInfo<Currency>(), &Cur);
  EXPECT_DOUBLE_EQ(double(C->GetAsFloat()), 1.2345);
  // 1.23456 is 12345.6 ten-thousandths and rounds to 12346; plain truncation would store 12345.
  // The negative value has to round the same way, to -12346.
  C->SetAsFloat(1.23456);
  EXPECT_EQ(Cur, 12346);
  C->SetAsFloat(-1.23456);
  EXPECT_EQ(Cur, -12346);

  float F = 0;
  Var("F", TypeInfo<Single>(), &F)->SetAsFloat(0.5);
  EXPECT_EQ(F, 0.5f);
  Int64 Comp = 0;
  // Comp is a 64-bit integer that is read and written as a float, so 42 arrives as the integer 42.
  Var("Comp", TypeInfoComp(), &Comp)->SetAsFloat(42);
  EXPECT_EQ(Comp, 42);
  long double E = 0;
  // A third has no exact binary form. Equality holds only if the value passes through without
  // being narrowed, as it would be by a double where Extended is wider.
  Var("E", TypeInfo<Extended>(), &E)->SetAsFloat(1.0L / 3);
  EXPECT_EQ(E, 1.0L / 3);
}

TEST_F(InspectorVariables, ShortStringsHoldTheirMaximumLength) {
  // One length byte plus ten characters. The length is stored in byte 0, which is why the test
  // reads 10 there.
  unsigned char Buf[11] = {};
  auto* D = Var("Short", NewShortStringTypeInfo("String10", 10), Buf);
  D->SetAsString("0123456789");  // exactly the maximum fits
  EXPECT_EQ(Buf[0], 10);
  EXPECT_EQ(D->GetAsString(), "0123456789");
  // Eleven characters are refused as a whole instead of being cut to ten, so the earlier text must
  // still be there.
  EXPECT_THROW(D->SetAsString("0123456789A"), EKxInspectorData);
  EXPECT_EQ(D->GetAsString(), "0123456789");

  WideString Wide;
  auto* WD = Var("Wide", TypeInfo<WideString>(), &Wide);
  // The accessor takes UTF-8 while the variable holds UTF-16, so the text is converted on the way
  // in and again on the way back.
  WD->SetAsString("Ünïcode");
  EXPECT_EQ(Wide, u"Ünïcode");
  EXPECT_EQ(WD->GetAsString(), "Ünïcode");
}

TEST_F(InspectorVariables, SetsVariantsAndMethods) {
  TAnchors Anchors{akLeft};
  auto* S = Var("Anchors", TAnchorsTypeInfo(), &Anchors);
  // Caught by hand to look at the message: the refusal must name the Ordinal accessor and not be a
  // range error.
  try {
    S->SetAsOrdinal(1);
    ADD_FAILURE() << "a set was written as an ordinal";
  } catch (EKxInspectorData& E) {
    EXPECT_NE(E.Message().find("Ordinal"), String::npos);
  }
  unsigned char Buf[32] = {};
  Buf[0] = 1 << akBottom;
  // Writing the buffer replaces the set, so akLeft, its starting member, is gone.
  S->SetAsSet(Buf);
  EXPECT_EQ(Anchors, TAnchors{akBottom});

  // A Null variant counts as having no value, and then both reading and writing are refused.
  Variant V = Null();
  auto* VD = Var("V", TypeInfo<Variant>(), &V);
  EXPECT_FALSE(VD->HasValue());
  EXPECT_THROW(VD->GetAsVariant(), EKxInspectorData);
  EXPECT_THROW(VD->SetAsVariant(Variant(3)), EKxInspectorData);  // nor written
  // Assigned directly, past the data object. The write on the next line succeeds because the
  // variable's present content is looked at on each call.
  V = 2;
  VD->SetAsVariant(Variant(3));
  EXPECT_EQ(VarToStr(V), "3");
  // A default Variant is empty, which is a different state from Null: its row shows
  // "(unassigned)".
  Variant Empty;
  auto* ED = Var("Empty", TypeInfo<Variant>(), &Empty);
  EXPECT_FALSE(ED->IsAssigned());
  EXPECT_EQ(ED->GetItems(0)->GetValueText(), "(unassigned)");

  TObject* Obj = nullptr;
  auto* OD = Var("Obj", TypeInfo<TComponent*>(), &Obj);
  OD->SetAsOrdinal(Int64(reinterpret_cast<intptr_t>(Form)));
  EXPECT_EQ(Obj, Form);  // the whole address
}

TEST_F(InspectorVariables, AnUnsetVariableIsUninitialised) {
  Integer X = 0;
  auto* D = Var("X", TypeInfo<Integer>(), &X);
  TKxCustomInspectorItem* Item = D->GetItems(0);
  EXPECT_TRUE(Item->CanEdit());
  // Taking the address away leaves row and data in place but with nothing to read, so the row can
  // no longer be edited and reads throw.
  static_cast<TKxInspectorVarData*>(D)->SetAddress(nullptr);
  EXPECT_FALSE(Item->CanEdit());
  EXPECT_EQ(Item->GetValueText(), "(uninitialized)");
  EXPECT_THROW(D->GetAsOrdinal(), EKxInspectorData);
  // Two variables at one address share a data object.
  Integer Y = 0;
  auto* Y1 = Var("Y", TypeInfo<Integer>(), &Y);
  auto* Y2 = Var("Y again", TypeInfo<Integer>(), &Y);
  // The caption plays no part in the match; the same address is enough for the second row to join
  // the first one's data.
  EXPECT_EQ(Y1, Y2);
  EXPECT_EQ(Y1->GetItemCount(), 2);
}

// ---------------------------------------------------------------------------
// Set members
// ---------------------------------------------------------------------------
TEST_F(InspectorData, SetMemberOffsetsAndWrites) {
  struct Case {
    Int64 Min, Max, Ordinal;
    Integer Bytes, Offset;
  };
  // Bits are counted from the start of the byte that holds Min. For 8 to 15 that is bit 8, so 9
  // has offset 1 and one byte is enough. For 3 to 12 it is bit 0, so 12 has offset 12 and the set
  // takes two bytes. For 0 to 20 the member 17 has offset 17 in three bytes.
  const Case Cases[] = {{8, 15, 9, 1, 1}, {0, 20, 17, 3, 17}, {3, 12, 12, 2, 12}};
  // Holds all the buffers until the test ends. If one were freed inside the loop, the next could
  // get its address and be taken for the earlier variable.
  std::vector<std::unique_ptr<unsigned char[]>> Sets;
  for (const Case& C : Cases) {
    PTypeInfo Comp = NewOrdTypeInfo(tkInteger, "TRange", otUByte, C.Min, C.Max);
    PTypeInfo SetType = NewSetTypeInfo("TRangeSet", Comp);
    EXPECT_EQ(SetTypeByteCount(SetType), C.Bytes);
    // Each set variable at its own address (variables are told apart by it).
    auto Owned = std::make_unique<unsigned char[]>(32);
    unsigned char* Buf = Owned.get();
    std::memset(Buf, 0, 32);
    Sets.push_back(std::move(Owned));
    TKxCustomInspectorItem* SetItem = TKxInspectorVarData::New(Root(), "Set", SetType, Buf);
    TKxCustomInspectorItem* Member = TKxInspectorSetMemberData::New(SetItem, Integer(C.Ordinal), SetItem->GetData());
    ASSERT_NE(Member, nullptr);
    EXPECT_EQ(Member->ClassType(), TKxInspectorBooleanItem::StaticClass());
    auto* MD = static_cast<TKxInspectorSetMemberData*>(Member->GetData());
    EXPECT_EQ(MD->GetBitOffset(), C.Offset);
    // The members come from an integer range and have no names, so the number itself serves as the
    // name.
    EXPECT_EQ(MD->GetName(), IntToStr(Integer(C.Ordinal)));
    MD->SetAsOrdinal(1);
    // Offset 17 is bit 1 of byte 2, giving 2; offset 12 is bit 4 of byte 1, giving 16.
    EXPECT_EQ(Buf[C.Offset / 8], 1 << (C.Offset % 8));
    EXPECT_EQ(MD->GetAsOrdinal(), 1);
    MD->SetAsOrdinal(0);
    EXPECT_EQ(Buf[C.Offset / 8], 0);
    // A member is a yes or no value reached as an ordinal; the string accessor is refused like any
    // other wrong kind.
    EXPECT_THROW(MD->GetAsString(), EKxInspectorData);
  }
}

TEST_F(InspectorData, SetMembersOfAPublishedSetWriteTheProperty) {
  TKxCustomInspectorItem* Anchors = ItemFor(Edit, "Anchors");
  TKxCustomInspectorItem* Right = TKxInspectorSetMemberData::New(Anchors, akRight, Anchors->GetData());
  EXPECT_EQ(Right->GetName(), "akRight");
  Integer SetChanges = 0;
  Anchors->OnValueChanged = [&](TObject*) { ++SetChanges; };
  // Writing one member reads the set, changes a single bit and writes the set back through the
  // property. Left and top therefore stay, and the set's own row reports one change.
  Right->GetData()->SetAsOrdinal(1);
  EXPECT_EQ(Edit->GetAnchors(), (TAnchors{akLeft, akTop, akRight}));
  EXPECT_EQ(SetChanges, 1);
  // A member needs both the set's data to write through and a parent to place its row under; New
  // throws when either is null.
  EXPECT_THROW(TKxInspectorSetMemberData::New(Anchors, akLeft, nullptr), EKxInspectorData);
  EXPECT_THROW(TKxInspectorSetMemberData::New(nullptr, akLeft, Anchors->GetData()), EKxInspectorData);
}

TEST_F(InspectorData, FreeingTheSetDataFreesItsMembersElsewhere) {
  TKxCustomInspectorItem* Anchors = ItemFor(Edit, "Anchors");
  // Stops the set's row from making member rows of its own, whose data would upset the register
  // count checked at the end.
  static_cast<TKxInspectorSetItem*>(Anchors)->SetCreateMemberItems(false);
  // The member row lives under another parent than the set's row.
  auto* Group = new TKxInspectorCustomCategoryItem(Root(), nullptr);
  TKxCustomInspectorItem* Member = TKxInspectorSetMemberData::New(Group, akTop, Anchors->GetData());
  ASSERT_EQ(Group->GetCount(), 1);
  Integer Before = DataRegister()->GetCount();
  // The row takes the set data with it, the set data takes the member's data, and that removes the
  // row under Group. The register therefore loses two entries, and Member must not be used after
  // this.
  Root()->Delete(Anchors);  // the set data goes with its last item
  EXPECT_EQ(Group->GetCount(), 0);
  EXPECT_EQ(DataRegister()->GetCount(), Before - 2);
  (void)Member;
}

TEST_F(InspectorData, RegisterRefusesToRemoveAnEqualStranger) {
  Integer X = 0, Y = 0;
  TKxCustomInspectorItem* IX = TKxInspectorVarData::New(Root(), "X", TypeInfo<Integer>(), &X);
  TKxCustomInspectorItem* IY = TKxInspectorVarData::New(Root(), "Y", TypeInfo<Integer>(), &Y);
  auto* DX = static_cast<TKxInspectorVarData*>(IX->GetData());
  auto* DY = static_cast<TKxInspectorVarData*>(IY->GetData());
  // New data objects go to the end of the register, so X and Y hold the last two places in the
  // order they were made.
  EXPECT_EQ(DataRegister()->Locate(DX), DataRegister()->GetCount() - 2);
  EXPECT_EQ(DataRegister()->Locate(DY), DataRegister()->GetCount() - 1);
  // Moved onto Y's address, X finds the newer Y first: the register will
  // not take out the other object.
  DX->SetAddress(&Y);
  EXPECT_THROW(DataRegister()->Remove(DX), EKxInspectorData);
  // Locate compares what the data objects refer to and not their pointers, so both now lead to the
  // place of DY.
  EXPECT_EQ(DataRegister()->Locate(DX), DataRegister()->Locate(DY));
  // The count is one past the last valid index, so it must be refused.
  EXPECT_THROW(DataRegister()->GetItems(DataRegister()->GetCount()), EListError);
  // Freeing both still works.
  Root()->Delete(IY);
  // X goes second: with Y's data out of the register, a search for DX no longer meets it first.
  Root()->Delete(IX);
}

}  // namespace
}  // namespace kxtest
