// Published properties with their defaults, and a form with a container of
// every kind, a summary and an indicator through a form file and back.
#include "ValidatorsTestSupport.h"

#include "../formfiles/FormStreamSupport.h"
#include "TypInfo.h"

using namespace valtest;

namespace {

// Checks the validator components in two ways: through their published property info, and through
// a form that is written out and read back. The first test compares each property's kind, declared
// default and starting value with a table. The second builds a source form with a container, six
// validators, a summary and an indicator, passes it through formfiles::ReadBack and finds the
// copies again by component name, so whatever is looked up there must be named first. That test
// runs once per file format, chosen by its bool parameter.
struct TValPropCase {
  const char* Name;
  TTypeKind Kind;
  Int64 Default;
};

// A missing property ends only this call, because ASSERT_NE returns from the helper and not from
// the test. The remaining cases for that object are then skipped while the caller goes on with the
// next object. The trace adds class and property name to each failure.
void ExpectValProps(TObject* O, std::initializer_list<TValPropCase> Cases) {
  for (const TValPropCase& C : Cases) {
    SCOPED_TRACE(String(O->ClassName()) + "." + C.Name);
    PPropInfo P = GetPropInfo(O, C.Name);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Kind(), C.Kind);
    EXPECT_EQ(P->Default, C.Default);
    // NoDefault means there is no declared value to compare with, so the current value is left
    // unread; this also keeps GetOrdProp away from the string, variant and method entries. With a
    // default, a fresh object must agree with it: Enabled needs 1 both in its property info and in
    // the new instance.
    if (C.Default != NoDefault) { EXPECT_EQ(GetOrdProp(O, P), C.Default); }
  }
}

TEST(ValidatorsPublishedTest, EveryComponentPublishesItsPropertiesWithTheirDefaults) {
  TComponent Owner(nullptr);
  const std::initializer_list<TValPropCase> Base = {
      {"Valid", tkEnumeration, 1},          {"ErrorControl", tkClass, NoDefault},
      {"ControlToValidate", tkClass, NoDefault}, {"PropertyToValidate", tkLString, NoDefault},
      {"GroupName", tkLString, NoDefault},   {"Enabled", tkEnumeration, 1},
      {"ErrorMessage", tkLString, NoDefault}, {"OnValidateFailed", tkMethod, NoDefault}};
  // Creating through the class reference lets one table of shared properties run against six
  // classes. Owner frees the instances when the test ends.
  for (TClass C : {TKxRequiredFieldValidator::StaticClass(), TKxCompareValidator::StaticClass(),
                   TKxRangeValidator::StaticClass(), TKxRegularExpressionValidator::StaticClass(),
                   TKxCustomValidator::StaticClass(), TKxControlsCompareValidator::StaticClass()})
    ExpectValProps(C->Create(&Owner), Base);
  // From here on a table lists only what the class has beyond Base, or, for classes that are not
  // validators, their own properties.
  ExpectValProps(new TKxCompareValidator(&Owner),
                 {{"ValueToCompare", tkVariant, NoDefault}, {"Operator", tkEnumeration, vcoEqual}});
  ExpectValProps(new TKxRangeValidator(&Owner),
                 {{"MinimumValue", tkVariant, NoDefault}, {"MaximumValue", tkVariant, NoDefault}});
  ExpectValProps(new TKxRegularExpressionValidator(&Owner), {{"ValidationExpression", tkLString, NoDefault}});
  ExpectValProps(new TKxCustomValidator(&Owner), {{"OnValidate", tkMethod, NoDefault}});
  ExpectValProps(new TKxControlsCompareValidator(&Owner),
                 {{"CompareToControl", tkClass, NoDefault}, {"CompareToProperty", tkLString, NoDefault},
                  {"Operator", tkEnumeration, vcoEqual}, {"AllowNull", tkEnumeration, 1}});
  ExpectValProps(new TKxValidators(&Owner), {{"ValidationSummary", tkClass, NoDefault},
                                            {"ErrorIndicator", tkClass, NoDefault},
                                            {"OnValidateFailed", tkMethod, NoDefault}});
  ExpectValProps(new TKxValidationSummary(&Owner), {{"OnChange", tkMethod, NoDefault},
                                                   {"OnAddError", tkMethod, NoDefault},
                                                   {"OnRemoveError", tkMethod, NoDefault}});
  ExpectValProps(new TKxErrorIndicator(&Owner), {{"BlinkRate", tkInteger, 250},
                                                {"BlinkStyle", tkEnumeration, ebsBlinkIfDifferentError},
                                                {"Images", tkClass, NoDefault},
                                                {"ImageIndex", tkInteger, 0}});
}

class ValidatorsFormFileTest : public ::testing::TestWithParam<bool> {
 protected:
  // The reader creates components from the class names in the file, so these classes have to be
  // registered before the form is read back.
  void SetUp() override {
    RegisterClasses({TKxValidators::StaticClass(), TKxValidationSummary::StaticClass(),
                     TKxErrorIndicator::StaticClass(), TKxEdit::StaticClass()});
  }
};

TEST_P(ValidatorsFormFileTest, TheContainerKeepsItsValidatorsInOrder) {
  // The form owns every component created below with Src.get(), so the raw pointers stay valid
  // until Src is destroyed and must not be deleted separately.
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  Src->SetName("Entry");
  auto* Name = new TKxEdit(Src.get());
  Name->SetName("NameEdit");
  Name->SetParent(Src.get());
  auto* Again = new TKxEdit(Src.get());
  Again->SetName("AgainEdit");
  Again->SetParent(Src.get());
  auto* Vals = new TKxValidators(Src.get());
  Vals->SetName("Checks");
  auto* Summary = new TKxValidationSummary(Src.get());
  Summary->SetName("Summary");
  auto* Ind = new TKxErrorIndicator(Src.get());
  Ind->SetName("Icons");
  // 400 and ebsAlwaysBlink differ from the declared defaults 250 and ebsBlinkIfDifferentError. A
  // value lost on the way would come back as the default and fail the check.
  Ind->SetBlinkRate(400);
  Ind->SetBlinkStyle(ebsAlwaysBlink);
  Vals->SetValidationSummaryComponent(Summary);
  Vals->SetErrorIndicatorComponent(Ind);
  // Inserts in call order, which is the order the copy is compared with later. The result is the
  // base type, so callers cast back to set properties of their own class. The umlaut in the
  // message puts non-ASCII text through both formats.
  auto Add = [&](TKxBaseValidator* V, const char* VName) {
    V->SetName(VName);
    Vals->Insert(V);
    V->SetControlToValidate(Name);
    V->SetPropertyToValidate("Text");
    V->SetErrorMessage(String("Fehler: ") + VName + " ä");
    return V;
  };
  Add(new TKxRequiredFieldValidator(Src.get()), "Required")->SetGroupName("Input");
  auto* Cmp = static_cast<TKxCompareValidator*>(Add(new TKxCompareValidator(Src.get()), "Compare"));
  Cmp->SetValueToCompare("Zoë");
  Cmp->SetOperator(vcoNotEqual);
  auto* Rng = static_cast<TKxRangeValidator*>(Add(new TKxRangeValidator(Src.get()), "Range"));
  // One bound is an integer and the other a fraction, so the variants have to carry both kinds of
  // number through the file.
  Rng->SetMinimumValue(3);
  Rng->SetMaximumValue(9.5);
  static_cast<TKxRegularExpressionValidator*>(Add(new TKxRegularExpressionValidator(Src.get()), "Mask"))
      ->SetValidationExpression("[a-z]*");
  Add(new TKxCustomValidator(Src.get()), "Custom")->SetEnabled(false);
  auto* Ctl = static_cast<TKxControlsCompareValidator*>(Add(new TKxControlsCompareValidator(Src.get()), "Both"));
  // Again is a different edit from the one in ControlToValidate, so a mix-up between the
  // references would show.
  Ctl->SetCompareToControl(Again);
  Ctl->SetCompareToProperty("Text");
  Ctl->SetAllowNull(false);
  Ctl->SetErrorControl(Again);
  // Valid has the declared default 1, so only false can prove that the value was stored.
  Ctl->SetValid(false);

  // false reads the form back from binary, true from text.
  auto F = formfiles::ReadBack<TForm>(Src.get(), GetParam());
  auto* V2 = dynamic_cast<TKxValidators*>(F->FindComponent("Checks"));
  ASSERT_NE(V2, nullptr);
  // References have to lead to the components of the new form, so they are compared with what F
  // finds by name and not with the source pointers.
  EXPECT_EQ(V2->GetValidationSummaryComponent(), F->FindComponent("Summary"));
  EXPECT_EQ(V2->GetErrorIndicatorComponent(), F->FindComponent("Icons"));
  EXPECT_NE(V2->GetValidationSummary(), nullptr);
  // Stops the test on a wrong count, because the code below indexes items 0 to 5.
  ASSERT_EQ(V2->GetCount(), 6);
  const char* Order[] = {"Required", "Compare", "Range", "Mask", "Custom", "Both"};
  for (Integer I = 0; I < 6; ++I) {
    TKxBaseValidator* V = V2->GetItem(I);
    EXPECT_EQ(V->GetName(), Order[I]);
    // The form owns the validators, yet their parent component has to be the container; without
    // that link they would not be its items after reading.
    EXPECT_EQ(V->GetParentComponent(), V2);
    EXPECT_EQ(V->GetControlToValidate(), F->FindComponent("NameEdit"));
    EXPECT_EQ(V->GetPropertyToValidate(), "Text");
    EXPECT_EQ(V->GetErrorMessage(), String("Fehler: ") + Order[I] + " ä");
  }
  EXPECT_EQ(V2->GetItem(0)->GetGroupName(), "Input");
  // The casts from here on go by position: Compare was inserted second, so it is item 1.
  auto* C2 = static_cast<TKxCompareValidator*>(V2->GetItem(1));
  EXPECT_EQ(VarToStr(C2->GetValueToCompare()), "Zoë");
  EXPECT_EQ(C2->GetOperator(), vcoNotEqual);
  auto* R2 = static_cast<TKxRangeValidator*>(V2->GetItem(2));
  EXPECT_EQ(R2->GetMinimumValue().AsInteger(), 3);
  EXPECT_DOUBLE_EQ(R2->GetMaximumValue().AsDouble(), 9.5);
  EXPECT_EQ(static_cast<TKxRegularExpressionValidator*>(V2->GetItem(3))->GetValidationExpression(), "[a-z]*");
  EXPECT_FALSE(V2->GetItem(4)->GetEnabled());
  auto* B2 = static_cast<TKxControlsCompareValidator*>(V2->GetItem(5));
  EXPECT_EQ(B2->GetCompareToControl(), F->FindComponent("AgainEdit"));
  EXPECT_EQ(B2->GetErrorControl(), F->FindComponent("AgainEdit"));
  EXPECT_EQ(B2->GetCompareToProperty(), "Text");
  EXPECT_FALSE(B2->GetAllowNull());
  EXPECT_FALSE(B2->GetValid());
  auto* I2 = dynamic_cast<TKxErrorIndicator*>(F->FindComponent("Icons"));
  EXPECT_EQ(I2->GetBlinkRate(), 400);
  EXPECT_EQ(I2->GetBlinkStyle(), ebsAlwaysBlink);
  // The read form validates like the one written.
  EXPECT_FALSE(V2->Validate("input"));
}

// Turns the parameter into a readable test name: false ends in Binary, true in Text.
INSTANTIATE_TEST_SUITE_P(Formats, ValidatorsFormFileTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "Text" : "Binary"; });

}  // namespace
