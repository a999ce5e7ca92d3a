// The typed items on live components: values shown as their type's text,
// edited through keys, lists and the mouse, refused text leaving the stored
// value alone, and the Boolean check box drawn and toggled.
#include <functional>

#include "InspectorControlSupport.h"
#include "Variants.h"
#include "vcl/ExtCtrls.h"

namespace insptest {

namespace {

class InspectorTyped : public InspectorUiFixture {
 protected:
  void SetUp() override {
    InspectorUiFixture::SetUp();
    Insp->BeforeItemCreate = TInspectorItemBeforeCreateEvent();  // the registered items show the values
    Edit = new TEdit(Form);
    Edit->SetName("Edit1");
    Edit->SetParent(Form);
    Edit->SetBounds(400, 80, 120, 24);
    Insp->SetDivider(120);
    Insp->SetHeight(360);
  }
  void Enter(const String& Name, const String& Text) {
    Pick(Name);
    ASSERT_TRUE(Editor());
    Editor()->SetText(Text);
    Key(VK_RETURN);
  }
  void ShowBooleansAsCheckBoxes() {
    Insp->AfterItemCreate = TInspectorItemEvent([](TObject*, TKxCustomInspectorItem* I) {
      if (auto* B = dynamic_cast<TKxInspectorBooleanItem*>(I)) B->SetShowAsCheckBox(true);
    });
  }
  // Frees the button under the inspector, then runs Act: nothing may raise.
  void FreeButtonThen(const std::function<void()>& Act) {
    std::vector<String> Shown;
    Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Shown.push_back(E->Message()); });
    delete Button;
    Button = nullptr;
    Pump();
    Shoot();
    Act();
    Shoot();
    Application->OnException = TExceptionEvent();
    EXPECT_TRUE(Shown.empty()) << (Shown.empty() ? String() : Shown.front());
    EXPECT_TRUE(Errors.empty());
  }
  TEdit* Edit = nullptr;
};

}  // namespace

TEST_F(InspectorTyped, EachKindGetsItsItemClass) {
  Inspect(Button);
  const std::pair<const char*, TClass> Cases[] = {
      {"Caption", TKxInspectorStringItem::StaticClass()},  {"Width", TKxInspectorIntegerItem::StaticClass()},
      {"Cursor", TKxInspectorIntegerItem::StaticClass()},  {"Enabled", TKxInspectorBooleanItem::StaticClass()},
      {"Anchors", TKxInspectorSetItem::StaticClass()},     {"BiDiMode", TKxInspectorEnumItem::StaticClass()},
  };
  for (auto& [Name, Class] : Cases) {
    SCOPED_TRACE(Name);
    EXPECT_EQ(Row(Name)->ClassType(), Class);
  }
  EXPECT_EQ(Row("Cursor")->GetDisplayValue(), "0");
  EXPECT_EQ(Row("Anchors")->GetDisplayValue(), "[akLeft,akTop]");
}

TEST_F(InspectorTyped, IntegersTakeNumbersAndIdentifiersAndRefuseWhatDoesNotFit) {
  auto* Panel = new TPanel(Form);
  Panel->SetParent(Form);
  Inspect(Panel);
  // A type with identifiers shows and takes them.
  EXPECT_EQ(Row("Color")->GetDisplayValue(), "clBtnFace");
  Enter("Color", "clRed");
  EXPECT_EQ(Panel->GetColor(), clRed);
  Enter("Color", "$00FF00");
  EXPECT_EQ(Row("Color")->GetDisplayValue(), "clLime");
  Enter("Cursor", "-5");
  EXPECT_EQ(Panel->GetCursor(), -5);
  EXPECT_TRUE(Errors.empty());
  // Outside the type's range, outside 32 bits, not a number: refused, kept.
  for (const char* Bad : {"40000", "99999999999", "12abc"}) {
    SCOPED_TRACE(Bad);
    Errors.clear();
    Enter("Cursor", Bad);
    EXPECT_EQ(Panel->GetCursor(), -5);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Editor()->GetText(), "-5");
  }
  EXPECT_NE(Errors[0].find("12abc"), String::npos) << Errors[0];
  Errors.clear();
  Enter("Cursor", "40000");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("32767"), String::npos) << "the range is named: " << Errors[0];
}

TEST_F(InspectorTyped, EnumerationsFromTheirDropDown) {
  Inspect(Edit);
  Pick("CharCase");
  TKxCustomInspectorItem* It = Insp->GetSelected();
  EXPECT_EQ(Editor()->GetText(), "ecNormal");
  Key(VK_DOWN, false, false, true);  // Alt+Down
  ASSERT_TRUE(It->GetDroppedDown());
  TStrings* L = It->GetListBox()->Items();
  ASSERT_EQ(L->Count(), 3);
  EXPECT_EQ(L->Get(2), "ecLowerCase");
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(Edit->GetCharCase(), ecUpperCase);
  // Text for an enumeration: a name, or an ordinal that has one.
  It->SetDisplayValue("2");
  EXPECT_EQ(Edit->GetCharCase(), ecLowerCase);
  for (const char* Bad : {"7", "-1", "ecShouting", "it's"}) {
    SCOPED_TRACE(Bad);
    try {
      It->SetDisplayValue(Bad);
      ADD_FAILURE() << "accepted";
    } catch (EKxInspectorItem& E) {
      EXPECT_EQ(E.Message(), Format("%s is not a valid value", {QuotedStr(Bad)}));
    }
    EXPECT_EQ(Edit->GetCharCase(), ecLowerCase);
  }
}

TEST_F(InspectorTyped, SetsExpandToBooleansThatWriteTheWholeSet) {
  Inspect(Button);
  auto* Set = static_cast<TKxInspectorSetItem*>(Row("Anchors"));
  ASSERT_EQ(Set->GetCount(), 4);
  const char* Names[] = {"akLeft", "akTop", "akRight", "akBottom"};
  for (Integer I = 0; I < 4; ++I) {
    EXPECT_EQ(Set->GetItems(I)->GetDisplayName(), Names[I]);
    EXPECT_EQ(Set->GetItems(I)->ClassType(), TKxInspectorBooleanItem::StaticClass());
  }
  EXPECT_FALSE(Set->CanEdit()) << "the set's own text is not edited by default";
  Pick("Anchors");
  Key(VK_ADD);
  Shoot();
  Pick("akRight");
  EXPECT_EQ(Editor()->GetText(), "False");
  Key(VK_DOWN, false, true);  // Ctrl+Down: next value
  EXPECT_EQ(Button->GetAnchors(), (TAnchors{akLeft, akTop, akRight}));
  EXPECT_EQ(Set->GetDisplayValue(), "[akLeft,akTop,akRight]");
  // With EditString the set takes text; unknown members are refused.
  Set->SetEditString(true);
  Enter("Anchors", "[akBottom, akLeft]");
  EXPECT_EQ(Button->GetAnchors(), (TAnchors{akLeft, akBottom}));
  Enter("Anchors", "[akLeft,akNowhere]");
  EXPECT_EQ(Button->GetAnchors(), (TAnchors{akLeft, akBottom}));
  EXPECT_EQ(Errors.size(), 1u);
  // Read-only reaches the members; turning members off removes exactly them.
  Set->SetReadOnly(true);
  for (Integer I = 0; I < 4; ++I) EXPECT_TRUE(Set->GetItems(I)->GetReadOnly());
  Set->SetReadOnly(false);
  EXPECT_FALSE(Set->GetItems(0)->GetReadOnly());
  Set->SetCreateMemberItems(false);
  EXPECT_EQ(Set->GetCount(), 0);
  Set->SetRenderAsCategory(true);
  EXPECT_TRUE(Set->IsCategory());
  EXPECT_EQ(Set->GetCount(), 4);
  // Members shown for the category alone follow read-only too.
  Set->SetReadOnly(true);
  for (Integer I = 0; I < 4; ++I) EXPECT_TRUE(Set->GetItems(I)->GetReadOnly()) << I;
}

TEST_F(InspectorTyped, StringsAndCharactersAsTyped) {
  Inspect(Edit);
  Pick("Text");
  Type("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
  Key(VK_RETURN);
  EXPECT_EQ(Edit->GetText(), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
  struct Case {
    const char* Typed;
    Integer Stored;
    const char* Shown;
  };
  const Case Cases[] = {{"*", '*', "*"}, {"#65", 65, "A"}, {"x65", 65, "A"}, {"#32", 32, "#32"},
                        {"#127", 127, "#127"}, {"", 0, "#0"}, {" ", 32, "#32"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Typed);
    Enter("PasswordChar", C.Typed);
    EXPECT_EQ(Integer(Edit->GetPasswordChar()), C.Stored);
    EXPECT_EQ(Row("PasswordChar")->GetDisplayValue(), C.Shown);
  }
  EXPECT_TRUE(Errors.empty());
  Enter("PasswordChar", "AB");
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Integer(Edit->GetPasswordChar()), 32);
}

TEST_F(InspectorTyped, FloatsInt64sAndVariantsOfVariables) {
  Double Ratio = 2.5;
  Int64 Big = 0;
  Variant V;
  auto* F = static_cast<TKxInspectorFloatItem*>(
      TKxInspectorVarData::New(Insp->GetRoot(), "Ratio", TypeInfo<Double>(), &Ratio));
  TKxCustomInspectorItem* I64 = TKxInspectorVarData::New(Insp->GetRoot(), "Big", TypeInfo<Int64>(), &Big);
  TKxCustomInspectorItem* Var = TKxInspectorVarData::New(Insp->GetRoot(), "Any", TypeInfo<Variant>(), &V);
  ASSERT_EQ(F->ClassType(), TKxInspectorFloatItem::StaticClass());
  EXPECT_EQ(I64->ClassType(), TKxInspectorInt64Item::StaticClass());
  EXPECT_EQ(Var->ClassType(), TKxInspectorVariantItem::StaticClass());
  Pump();
  EXPECT_EQ(F->GetDisplayValue(), "2.5");
  F->SetFormat("0.00");
  EXPECT_EQ(F->GetDisplayValue(), "2.50");
  Enter("Ratio", "0.125");
  EXPECT_EQ(Ratio, 0.125);
  Enter("Ratio", "one");
  EXPECT_EQ(Ratio, 0.125);
  EXPECT_EQ(Errors.size(), 1u);
  Enter("Big", "-9223372036854775808");
  EXPECT_EQ(Big, INT64_MIN);
  EXPECT_EQ(I64->GetDisplayValue(), "-9223372036854775808");
  EXPECT_EQ(Var->GetValueText(), "(unassigned)");
  Enter("Any", "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(VarToStr(V), "\xC3\xA9t\xC3\xA9");
}

// Numbers beyond what the float type holds, and the words for infinity and
// not-a-number, are refused rather than stored as infinity.
TEST_F(InspectorTyped, FloatsOutOfTheirTypesRangeAreRefused) {
  Double D = 1;
  Single S = 1;
  TKxInspectorVarData::New(Insp->GetRoot(), "D", TypeInfo<Double>(), &D);
  TKxInspectorVarData::New(Insp->GetRoot(), "S", TypeInfo<Single>(), &S);
  Pump();
  Enter("S", "3e38");
  EXPECT_FLOAT_EQ(S, 3e38f);
  Enter("D", "1e300");
  EXPECT_DOUBLE_EQ(D, 1e300);
  ASSERT_TRUE(Errors.empty());
  const std::pair<const char*, const char*> Refused[] = {{"S", "1e39"}, {"S", "-1e300"}, {"D", "1e400"},
                                                         {"D", "INF"},  {"D", "NAN"}};
  for (auto& [Name, Typed] : Refused) {
    SCOPED_TRACE(Typed);
    Errors.clear();
    Enter(Name, Typed);
    EXPECT_EQ(Errors.size(), 1u);
  }
  EXPECT_FLOAT_EQ(S, 3e38f);
  EXPECT_DOUBLE_EQ(D, 1e300);
}

// The box: 13 x 13 from 2 pixels right of the value's top left; the check
// mark strokes run from (L+1, T+3) down to (L+3, T+5) and up towards (L+8, T),
// each line leaving out its last pixel.
TEST_F(InspectorTyped, BooleanCheckBoxToggledByClickAndSpaceAndDrawn) {
  ShowBooleansAsCheckBoxes();
  Inspect(Button);
  auto* Item = static_cast<TKxInspectorBooleanItem*>(Row("Default"));
  ASSERT_TRUE(Item->GetShowAsCheckBox());
  Pick("Default");
  EXPECT_FALSE(Editor()) << "a check box needs no editor";
  EXPECT_TRUE(Item->GetEditing());
  Shoot();
  TRect Box = Item->GetCheckBoxRect();
  ASSERT_EQ(Box.Width(), 13);
  const Cardinal Frame = Rgb(clActiveBorder), Mark = Rgb(clWindowText);
  const Integer L = Box.Left + 2, T = Box.Top + 2;
  EXPECT_EQ(Pixel(Box.Left, Box.Top + 6), Frame);
  EXPECT_NE(Pixel(L + 3, T + 6), Mark) << "unchecked: no mark";
  // A click on the box toggles; beside it nothing happens.
  Click(TPoint(Box.Left + 6, Box.Top + 6));
  EXPECT_TRUE(Button->GetDefault());
  Shoot();
  for (TPoint P : {TPoint(L + 1, T + 3), TPoint(L + 3, T + 6), TPoint(L + 7, T + 3)}) {
    SCOPED_TRACE(P.X);
    EXPECT_EQ(Pixel(P.X, P.Y), Mark);
  }
  EXPECT_EQ(Pixel(Box.Left + 12, Box.Top + 6), Frame);
  Click(TPoint(Box.Right + 30, Box.Top + 6));
  EXPECT_TRUE(Button->GetDefault());
  Key(VK_SPACE);
  EXPECT_FALSE(Button->GetDefault());
  Key(VK_SPACE, true);  // with Shift: not a toggle
  EXPECT_FALSE(Button->GetDefault());
  // A double click toggles once: its second press is a double click.
  DblClick(TPoint(Box.Left + 6, Box.Top + 6));
  EXPECT_TRUE(Button->GetDefault());
  Click(TPoint(Box.Left + 6, Box.Top + 6), TSimButton::Right);
  EXPECT_TRUE(Button->GetDefault());
  // Back to a list: the editor returns, with False and True.
  Item->SetShowAsCheckBox(false);
  ASSERT_TRUE(Editor());
  EXPECT_EQ(Editor()->GetText(), "True");
}

// The component goes while its check box is being edited: clicks on the box
// and the space bar find nothing to write and raise nothing.
TEST_F(InspectorTyped, CheckBoxOfAFreedComponentIgnoresClicksAndSpace) {
  ShowBooleansAsCheckBoxes();
  Inspect(Button);
  Pick("Default");
  const TRect Box = static_cast<TKxInspectorBooleanItem*>(Row("Default"))->GetCheckBoxRect();
  FreeButtonThen([&] {
    Click(TPoint(Box.Left + 6, Box.Top + 6));
    Key(VK_SPACE);
  });
}

// The component goes while a set member's value list is in use: a double
// click that would step to the next value finds nothing to write.
TEST_F(InspectorTyped, MemberOfAFreedComponentIgnoresADoubleClick) {
  Inspect(Button);
  Row("Anchors")->SetExpanded(true);
  Pump();
  Pick("akRight");
  const TPoint V = ValueAt(Insp->GetSelectedIndex());
  FreeButtonThen([&] { DblClick(V); });
}

TEST_F(InspectorTyped, TypedIntegerTextRoundTrips) {
  PTypeInfo Color = TypeInfoColor();
  EXPECT_EQ(TypedIntToStr(Integer(clRed), Color), "clRed");
  EXPECT_EQ(StrToTypedInt("clRed", Color), Integer(clRed));
  EXPECT_EQ(TypedIntToStr(0x123456, Color), "1193046");
  EXPECT_EQ(StrToTypedInt("$10", TypeInfo<Integer>()), 16);
  EXPECT_THROW(StrToTypedInt("clNoSuchColour", Color), EConvertError);
}

// 32-bit integers, signed and unsigned, typed at their limits and past them:
// a number that does not fit is refused, never wrapped into another value.
TEST_F(InspectorTyped, IntegerLimitsAreKeptAndNothingWraps) {
  Integer I = 5;
  Cardinal U = 5;
  TKxInspectorVarData::New(Insp->GetRoot(), "I", TypeInfo<Integer>(), &I);
  TKxInspectorVarData::New(Insp->GetRoot(), "U", TypeInfo<Cardinal>(), &U);
  Pump();
  struct Case {
    const char* Row;
    const char* Typed;
    Int64 Stored;  // -1 for the signed row's $FFFFFFFF; 7 where refused
    const char* Shown;
  };
  const Case Cases[] = {
      {"I", "-2147483648", INT32_MIN, "-2147483648"}, {"I", "2147483647", INT32_MAX, "2147483647"},
      {"I", "$FFFFFFFF", -1, "-1"},                   {"I", "2147483648", 7, "7"},
      {"I", "4294967295", 7, "7"},                    {"I", "-2147483649", 7, "7"},
      {"U", "4294967295", UINT32_MAX, "4294967295"},  {"U", "0", 0, "0"},
      {"U", "-1", 7, "7"},                            {"U", "4294967296", 7, "7"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(C.Row) + " <- " + C.Typed);
    I = 7;
    U = 7;
    Errors.clear();
    Enter(C.Row, C.Typed);
    const Int64 Got = String(C.Row) == "I" ? Int64(I) : Int64(U);
    EXPECT_EQ(Got, C.Stored);
    EXPECT_EQ(Row(C.Row)->GetDisplayValue(), C.Shown);
    EXPECT_EQ(Errors.size(), C.Stored == 7 ? 1u : 0u);
  }
}

// A check box on a row that is not being edited sits on the row's own
// background; its frame must stand out from it, checked or not.
TEST_F(InspectorTyped, CheckBoxFrameStandsOutFromTheRowBackground) {
  ShowBooleansAsCheckBoxes();
  Inspect(Button);
  Pick("Caption");
  for (bool Checked : {false, true}) {
    SCOPED_TRACE(Checked);
    Button->SetDefault(Checked);
    Insp->Invalidate();
    Pump();
    Shoot();
    auto* Item = static_cast<TKxInspectorBooleanItem*>(Row("Default"));
    ASSERT_FALSE(Item->GetEditing());
    TRect Box = Item->GetCheckBoxRect();
    ASSERT_EQ(Box.Width(), 13);
    const Cardinal Back = Pixel(Box.Right + 4, Box.Top + 6);
    for (TPoint P : {TPoint(Box.Left, Box.Top + 6), TPoint(Box.Left + 6, Box.Top), TPoint(Box.Left + 12, Box.Top + 6),
                     TPoint(Box.Left + 6, Box.Top + 12)})
      EXPECT_NE(Pixel(P.X, P.Y), Back) << P.X << "," << P.Y;
  }
}

}  // namespace insptest
