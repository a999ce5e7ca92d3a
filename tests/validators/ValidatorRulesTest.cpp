// The kinds' rules, the container's run (groups, stops, events, updates),
// the kind registry and what happens when the things a run holds are freed.
#include "ValidatorsTestSupport.h"

#include "Classes.Lists.h"
#include "Masks.h"
#include "TypInfo.h"
#include "vcl/ComCtrls.h"

using namespace valtest;

namespace {

// Calling Validate on a validator runs that one check and, on failure, its own OnValidateFailed.
// Calling it on Vals runs the whole pass with groups, the container's event, summary texts and
// icons. Each test picks the narrower call unless it needs the effects of a run.
class ValidatorRulesTest : public ValidatorsFixture {};

TEST(ValidatorRegistryTest, ListsTheSixKindsInOrderOnceEach) {
  const char* Names[] = {"Required Field Validator", "Compare Validator",  "Range Validator",
                         "Regular Expression Validator", "Custom Validator", "Controls Compare Validator"};
  TClass Classes[] = {TKxRequiredFieldValidator::StaticClass(),  TKxCompareValidator::StaticClass(),
                      TKxRangeValidator::StaticClass(),          TKxRegularExpressionValidator::StaticClass(),
                      TKxCustomValidator::StaticClass(),         TKxControlsCompareValidator::StaticClass()};
  // Registering a class a second time under another name must change nothing: the count stays 6
  // and the range validator keeps its first name.
  TKxBaseValidator::RegisterBaseValidator("Again", TKxRangeValidator::StaticClass());
  ASSERT_EQ(TKxBaseValidator::BaseValidatorsCount(), 6);
  for (Integer I = 0; I < 6; ++I) {
    String Name;
    TClass Cls = nullptr;
    TKxBaseValidator::GetBaseValidatorInfo(I, Name, Cls);
    EXPECT_EQ(Name, Names[I]);
    EXPECT_EQ(Cls, Classes[I]);
    // A registered kind can also be found by its class name through FindClass.
    EXPECT_EQ(FindClass(Cls->Name), Cls);
  }
  String Name;
  TClass Cls = nullptr;
  // Valid indexes run from 0 to 5; both neighbours raise, and the output arguments are not to be
  // relied on then.
  EXPECT_THROW(TKxBaseValidator::GetBaseValidatorInfo(6, Name, Cls), EQuillException);
  EXPECT_THROW(TKxBaseValidator::GetBaseValidatorInfo(-1, Name, Cls), EQuillException);
}

TEST_F(ValidatorRulesTest, RequiredFieldPassesNumbersAndFailsTheZeroDate) {
  TKxEdit* E = AddEdit(20, "Edit");
  auto* Num = AddValidator<TKxRequiredFieldValidator>(E, "");
  Num->SetPropertyToValidate("Tag");  // an integer property
  // Starting from false shows that a passing check stores true itself and does not merely leave
  // the earlier outcome in place.
  Num->SetValid(false);               // a failure of an earlier run
  Num->Validate();
  EXPECT_TRUE(Num->GetValid());

  auto* Picker = new TDateTimePicker(F);
  Picker->SetParent(F);
  auto* Day = AddValidator<TKxRequiredFieldValidator>(Picker, "");
  Day->SetPropertyToValidate("Date");
  // The value must arrive as a date variant. Only then can the check treat day 0 as an empty
  // field, while the plain integer above passes as a number.
  EXPECT_EQ(VarType(Day->GetValidationPropertyValue()), varDate);
  Picker->SetDate(0);
  Day->Validate();
  EXPECT_FALSE(Day->GetValid());
  Picker->SetDate(45000);
  Day->Validate();
  EXPECT_TRUE(Day->GetValid());

  // No control, or no such property: the value is null, which passes.
  auto* Loose = AddValidator<TKxRequiredFieldValidator>(nullptr, "");
  Loose->Validate();
  EXPECT_TRUE(Loose->GetValid());
  auto* Wrong = AddValidator<TKxRequiredFieldValidator>(E, "");
  Wrong->SetPropertyToValidate("NoSuchProperty");
  // An unknown property name reads as null instead of raising.
  EXPECT_TRUE(VarIsNull(Wrong->GetValidationPropertyValue()));
}

// Counts what the range check stores.
class TCountingRange : public TKxRangeValidator {
 public:
  using TKxRangeValidator::TKxRangeValidator;
  // Each store is recorded and then passed on, so the validator still behaves as usual while the
  // test sees intermediate outcomes that GetValid would hide.
  void SetValid(bool Value) override {
    Stored.push_back(Value);
    TKxRangeValidator::SetValid(Value);
  }
  std::vector<bool> Stored;
};

TEST_F(ValidatorRulesTest, RangeStoresOneOutcomePerCheck) {
  TKxEdit* E = AddEdit(20, "Edit");
  auto* R = AddValidator<TCountingRange>(E, "");
  R->SetPropertyToValidate("Tag");
  R->SetMinimumValue(10);
  R->SetMaximumValue(20);
  int Failed = 0;
  R->OnValidateFailed = TNotifyEvent([&](TObject*) { ++Failed; });
  // Both limits belong to the range: 10 and 20 pass, 9 and 21 fail.
  const struct {
    Integer Value;
    bool Valid;
  } Cases[] = {{9, false}, {10, true}, {15, true}, {20, true}, {21, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    E->SetTag(C.Value);
    R->Stored.clear();
    Failed = 0;
    R->Validate();
    // The whole vector is compared, not just the last value. A check that stored the lower limit's
    // result and then the upper one's would leave two entries, and for 9 it could end on true,
    // since 9 is below the maximum of 20.
    EXPECT_EQ(R->Stored, std::vector<bool>{C.Valid});
    EXPECT_EQ(Failed, C.Valid ? 0 : 1);
  }
}

TEST_F(ValidatorRulesTest, CompareOperatorsFollowTheVariantRelation) {
  TKxEdit* E = AddEdit(20, "Edit");
  auto* C = AddValidator<TKxCompareValidator>(E, "");
  C->SetPropertyToValidate("Tag");
  C->SetValueToCompare(5);
  // The three flags are the expected outcomes for 4, 5 and 6 against the compared value 5. For
  // vcoLessOrEqual, 4 and 5 pass and 6 fails.
  const struct {
    TKxValidateCompareOperator Op;
    bool Less, Equal, Greater;
  } Cases[] = {{vcoLessThan, true, false, false},     {vcoLessOrEqual, true, true, false},
               {vcoEqual, false, true, false},        {vcoGreaterOrEqual, false, true, true},
               {vcoGreaterThan, false, false, true},  {vcoNotEqual, true, false, true}};
  for (const auto& K : Cases) {
    C->SetOperator(K.Op);
    for (auto [Value, Want] : {std::pair{4, K.Less}, std::pair{5, K.Equal}, std::pair{6, K.Greater}}) {
      E->SetTag(Value);
      C->Validate();
      EXPECT_EQ(C->GetValid(), Want) << GetEnumName(GetTypeInfo(static_cast<TKxValidateCompareOperator*>(nullptr)), K.Op)
                                     << " " << Value;
    }
  }
  // Not comparable (null against a number) passes only "not equal".
  C->SetControlToValidate(nullptr);
  // With no control the value is null while the compared value is still 5. The two have no order,
  // so vcoLessOrEqual fails although neither side is greater.
  C->SetOperator(vcoNotEqual);
  C->Validate();
  EXPECT_TRUE(C->GetValid());
  C->SetOperator(vcoLessOrEqual);
  C->Validate();
  EXPECT_FALSE(C->GetValid());
}

TEST_F(ValidatorRulesTest, ControlsCompareTakesBothSidesAndNulls) {
  TKxEdit* Pass = AddEdit(20, "Pass");
  TKxEdit* Again = AddEdit(60, "Again");
  auto* V = AddValidator<TKxControlsCompareValidator>(Pass, "Passwords differ");
  V->SetCompareToControl(Again);
  V->SetCompareToProperty("Text");
  Type(Pass, "sécret");
  Type(Again, "sécret");
  EXPECT_TRUE(Vals->Validate());
  // Only the accent differs now, and that is enough to make the texts unequal.
  Type(Again, "secret");
  EXPECT_FALSE(Vals->Validate());
  EXPECT_EQ(Texts(), std::vector<String>{"Passwords differ"});
  // Both sides null: equal while nulls are allowed, a failure otherwise.
  V->SetControlToValidate(nullptr);
  // Clearing both controls makes both values null, so from here AllowNull alone decides the
  // outcome.
  V->SetCompareToControl(nullptr);
  V->Validate();
  EXPECT_TRUE(V->GetValid());
  V->SetAllowNull(false);
  V->Validate();
  EXPECT_FALSE(V->GetValid());
}

TEST_F(ValidatorRulesTest, CustomValidatorStartsFromTheCurrentOutcome) {
  TKxEdit* E = AddEdit(20, "Edit");
  auto* C = AddValidator<TKxCustomValidator>(E, "");
  C->Validate();  // no handler: stays as it was
  EXPECT_TRUE(C->GetValid());
  std::vector<bool> Seen;
  // Valid comes in holding the outcome of the previous check, and what the handler leaves in it
  // becomes the new one. The first call sees true and stores false for the two letters of "ab";
  // the second sees that false and stores true for "abc", hence the recorded true, false.
  C->OnValidate = TKxCustomValidateEvent([&](TObject* Sender, Variant Value, bool& Valid) {
    EXPECT_EQ(Sender, C);
    Seen.push_back(Valid);
    Valid = VarToStr(Value).size() >= 3;
  });
  Type(E, "ab");
  C->Validate();
  EXPECT_FALSE(C->GetValid());
  Type(E, "abc");
  C->Validate();
  EXPECT_TRUE(C->GetValid());
  EXPECT_EQ(Seen, (std::vector<bool>{true, false}));
}

TEST_F(ValidatorRulesTest, GroupsAreComparedWithoutCaseAndUngroupedOnesAlwaysRun) {
  TKxEdit* E = AddEdit(20, "Edit");
  auto* Grouped = AddValidator<TKxCustomValidator>(E, "");
  Grouped->SetGroupName("Input");
  auto* Free = AddValidator<TKxCustomValidator>(E, "");
  std::vector<String> Ran;
  Grouped->OnValidate = TKxCustomValidateEvent([&](TObject*, Variant, bool&) { Ran.push_back("grouped"); });
  Free->OnValidate = TKxCustomValidateEvent([&](TObject*, Variant, bool&) { Ran.push_back("free"); });
  // A named group runs its own validators and the ungrouped ones, in the order they were added. An
  // empty group name does not mean all groups: it runs only the ungrouped ones.
  const struct {
    const char* Group;
    std::vector<String> Want;
  } Cases[] = {{"INPUT", {"grouped", "free"}}, {"input", {"grouped", "free"}}, {"", {"free"}}, {"Other", {"free"}}};
  for (const auto& C : Cases) {
    Ran.clear();
    // The handlers leave Valid untouched and it starts as true, so every run passes.
    EXPECT_TRUE(Vals->Validate(C.Group));
    EXPECT_EQ(Ran, C.Want) << C.Group;
  }
  // A disabled validator never runs.
  Free->SetEnabled(false);
  Ran.clear();
  Vals->Validate("input");
  EXPECT_EQ(Ran, std::vector<String>{"grouped"});
}

TEST_F(ValidatorRulesTest, AFailureWithoutMessageReportsNothingButStillFails) {
  TKxEdit* E = AddEdit(20, "Edit");
  auto* R = AddValidator<TKxRequiredFieldValidator>(E, "");
  int Own = 0, Container = 0;
  R->OnValidateFailed = TNotifyEvent([&](TObject* S) {
    EXPECT_EQ(S, R);
    ++Own;
  });
  Vals->OnValidateFailed = TKxValidateFailEvent([&](TObject* S, TKxBaseValidator* V, bool& Continue) {
    EXPECT_EQ(S, Vals);
    EXPECT_EQ(V, R);
    // Continue comes in as true, so a run goes on to the next validator unless a handler clears
    // it.
    EXPECT_TRUE(Continue);
    ++Container;
  });
  EXPECT_FALSE(Vals->Validate());
  EXPECT_EQ(Own, 1);
  EXPECT_EQ(Container, 1);
  // The empty message is what keeps summary and indicator out of it; both events fired and the run
  // still returned false.
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Ind->GetCount(), 0);
}

TEST_F(ValidatorRulesTest, StoppingAtTheFirstFailureLeavesLaterValidatorsAndIconsAlone) {
  TKxEdit* A = AddEdit(20, "A");
  TKxEdit* B = AddEdit(60, "B");
  TKxEdit* C = AddEdit(100, "C");
  AddValidator<TKxRequiredFieldValidator>(A, "A missing");
  auto* RB = AddValidator<TKxRequiredFieldValidator>(B, "B missing");
  AddValidator<TKxRequiredFieldValidator>(C, "C missing");
  Ind->SetError(C, "an older error");
  Type(A, "x");
  // A passes, so the first failure is B's. Clearing Continue ends the run there: C, which is empty
  // too, is never checked, and a second call of this handler would fail the comparison with RB.
  Vals->OnValidateFailed = TKxValidateFailEvent([&](TObject*, TKxBaseValidator* V, bool& Continue) {
    EXPECT_EQ(V, RB);
    Continue = false;
  });
  RB->SetValid(true);
  EXPECT_FALSE(Vals->Validate());
  EXPECT_EQ(Texts(), std::vector<String>{"B missing"});
  EXPECT_EQ(Ind->GetError(B), "B missing");
  EXPECT_EQ(Ind->GetError(C), "an older error");  // no clearing pass ran
}

TEST_F(ValidatorRulesTest, SummaryKeepsOneEntryPerTextAndFiresAfterUpdates) {
  int Added = 0, Removed = 0, Changed = 0;
  Summary->OnAddError = TNotifyEvent([&](TObject*) { ++Added; });
  Summary->OnRemoveError = TNotifyEvent([&](TObject*) { ++Removed; });
  Summary->OnChange = TNotifyEvent([&](TObject*) { ++Changed; });
  Summary->AddError("Ünïcode text");
  // Texts are compared without case, accented letters included, and the first spelling stays. The
  // duplicate raises neither OnAddError nor OnChange.
  Summary->AddError("ÜNÏCODE TEXT");
  EXPECT_EQ(Texts(), std::vector<String>{"Ünïcode text"});
  EXPECT_EQ(Added, 1);
  EXPECT_EQ(Changed, 1);
  Summary->RemoveError("not there");
  EXPECT_EQ(Removed, 0);
  Summary->RemoveError("Ünïcode text");
  EXPECT_EQ(Removed, 1);
  EXPECT_EQ(Changed, 2);
  // If the unmatched EndUpdate took the count to -1, later updates would no longer balance; the
  // next AddError must raise its event at once.
  Summary->EndUpdate();  // never below zero
  Summary->AddError("x");
  EXPECT_EQ(Added, 2);

  Added = Changed = 0;
  Summary->GetSummaries()->Clear();
  for (const char* Name : {"A", "B", "C"}) AddValidator<TKxRequiredFieldValidator>(AddEdit(20, Name), String(Name) + " missing");
  EXPECT_FALSE(Vals->Validate());
  EXPECT_EQ(Texts().size(), 3u);
  // The three texts are added inside the run's update, so they raise no OnAddError of their own
  // and share one OnChange when the update ends.
  EXPECT_EQ(Changed, 1);
  EXPECT_EQ(Added, 0);
}

TEST_F(ValidatorRulesTest, FileMasksDecideTheExpressionKind) {
  TKxEdit* E = AddEdit(20, "Edit");
  auto* R = AddValidator<TKxRegularExpressionValidator>(E, "bad");
  // A set stands for exactly one character, so "[0-9]" accepts "7" but not "42". Matching ignores
  // case, and an empty expression accepts only an empty text.
  const struct {
    const char* Expression;
    const char* Text;
    bool Valid;
  } Cases[] = {{"A*", "apple", true},      {"A*", "Avocado", true}, {"A*", "banana", false},
               {"[0-9]", "7", true},       {"[0-9]", "42", false},  {"a.b", "a.b", true},
               {"[", "[", true},  // equal to the expression: no mask is read
               {"?é", "xÉ", true},         {"", "", true},          {"", "x", false}};
  for (const auto& C : Cases) {
    R->SetValidationExpression(C.Expression);
    Type(E, C.Text);
    R->Validate();
    EXPECT_EQ(R->GetValid(), C.Valid) << C.Expression << " / " << C.Text;
  }
  // A mask the matcher rejects raises out of the run, which still closes
  // both updates.
  R->SetValidationExpression("[0-9");
  // The text has to differ from the expression, or the equality test would pass it before the
  // broken mask is read.
  Type(E, "5");
  int Changed = 0;
  Summary->OnChange = TNotifyEvent([&](TObject*) { ++Changed; });
  EXPECT_THROW(Vals->Validate(), EMaskException);
  Summary->AddError("after");
  EXPECT_EQ(Changed, 1);  // no update left open
  Ind->SetError(E, "after");
  // The worker waits while an update is open, so its start shows that the run closed the
  // indicator's update in spite of the exception.
  EXPECT_TRUE(Ind->BlinkThreadRunning());
}

TEST_F(ValidatorRulesTest, InsertAndRemoveRefuseWhatIsNotTheirs) {
  auto* V = new TKxRequiredFieldValidator(F);
  EXPECT_THROW(Vals->Insert(nullptr), EAssertionFailed);
  EXPECT_THROW(Vals->Remove(nullptr), EAssertionFailed);
  auto* Other = new TKxValidators(F);
  Other->Insert(V);
  Vals->Insert(V);  // taken over: it now belongs to this container only
  EXPECT_EQ(V->GetValidators(), Vals);
  EXPECT_EQ(Other->GetCount(), 0);
  // Inserting a validator the container already holds adds no second entry.
  Vals->Insert(V);
  EXPECT_EQ(Vals->GetCount(), 1);
  // The refused Remove must also leave the validator where it is, which the unchanged count
  // confirms.
  EXPECT_THROW(Other->Remove(V), EAssertionFailed);
  EXPECT_EQ(Vals->GetCount(), 1);
  auto* W = new TKxCompareValidator(F);
  Vals->Insert(W);
  Vals->Exchange(0, 1);
  EXPECT_EQ(Vals->GetItem(0), W);
  // Two validators are held, so the indexes are 0 and 1, and 2 is just past the end.
  EXPECT_THROW(Vals->Exchange(0, 2), EListError);
  // Designer paste: a new parent takes it.
  W->SetParentComponent(Other);
  EXPECT_EQ(W->GetParentComponent(), Other);
  EXPECT_EQ(Vals->GetCount(), 1);
  delete W;
  EXPECT_EQ(Other->GetCount(), 0);
  // The count is taken after W is gone. Deleting Vals then removes two components from the form:
  // the container and V, the one validator still in it.
  const Integer Before = F->ComponentCount();
  delete Vals;  // frees its validator
  Vals = nullptr;
  EXPECT_EQ(F->ComponentCount(), Before - 2);
}

TEST_F(ValidatorRulesTest, FreedPartnersAreForgotten) {
  TKxEdit* E = AddEdit(20, "Edit");
  TKxEdit* Other = AddEdit(60, "Other");
  auto* C = AddValidator<TKxControlsCompareValidator>(E, "x");
  // The edit is now both validated control and error control, so freeing it once has to clear two
  // references.
  C->SetErrorControl(E);
  C->SetCompareToControl(Other);
  delete E;
  EXPECT_EQ(C->GetControlToValidate(), nullptr);
  EXPECT_EQ(C->GetErrorControl(), nullptr);
  delete Other;
  EXPECT_EQ(C->GetCompareToControl(), nullptr);
  // Owned elsewhere, so the container hears of it only through its free
  // notification.
  auto* Lone = new TKxValidationSummary(nullptr);
  Vals->SetValidationSummaryComponent(Lone);
  delete Lone;
  EXPECT_EQ(Vals->GetValidationSummary(), nullptr);
  EXPECT_EQ(Vals->GetValidationSummaryComponent(), nullptr);
  delete Ind;
  Ind = nullptr;
  EXPECT_EQ(Vals->GetErrorIndicatorComponent(), nullptr);
  // The validator left in the container has lost both its controls. Two null values count as equal
  // by default, so the run passes, without summary or indicator.
  EXPECT_TRUE(Vals->Validate());
}

TEST_F(ValidatorRulesTest, OnlyImplementersBecomeSummaryOrIndicator) {
  auto* Plain = new TComponent(F);
  Plain->SetName("Plain");
  EXPECT_THROW(Vals->SetValidationSummaryComponent(Plain), EQuillException);
  EXPECT_THROW(Vals->SetErrorIndicatorComponent(Plain), EQuillException);
  // A refused component leaves the earlier partner in place instead of clearing it.
  EXPECT_EQ(Vals->GetValidationSummaryComponent(), Summary);
  EXPECT_EQ(Vals->GetErrorIndicatorComponent(), Ind);
}

TEST_F(ValidatorRulesTest, HandlersMayFreeTheIndicatorTheControlOrTheContainer) {
  TKxEdit* A = AddEdit(20, "A");
  TKxEdit* B = AddEdit(60, "B");
  auto* RA = AddValidator<TKxRequiredFieldValidator>(A, "A missing");
  AddValidator<TKxRequiredFieldValidator>(B, "B missing");
  // This handler runs in the middle of the pass. Freeing B leaves the second validator without a
  // control, so its value is null and passes, and only A's text is reported. The icon for A is
  // skipped because the indicator is gone.
  RA->OnValidateFailed = TNotifyEvent([&](TObject*) {
    delete Ind;
    Ind = nullptr;
    delete B;
  });
  EXPECT_FALSE(Vals->Validate());
  EXPECT_EQ(Texts(), std::vector<String>{"A missing"});
  Vals->OnValidateFailed = TKxValidateFailEvent([&](TObject*, TKxBaseValidator*, bool&) {
    delete Vals;
    Vals = nullptr;
  });
  // The old handler has to go before the second run, or it would delete B again.
  RA->OnValidateFailed = nullptr;
  // The container is freed inside its own Validate, together with RA. The call must still return
  // false without touching its members afterwards.
  EXPECT_FALSE(Vals->Validate());
  EXPECT_EQ(Vals, nullptr);
}

}  // namespace

namespace {

TEST_F(ValidatorRulesTest, TypedTextThatIsNoNumberFailsARangeInsteadOfRaising) {
  TKxEdit* Age = AddEdit(20, "Age");
  auto* R = AddValidator<TKxRangeValidator>(Age, "Age 18 to 99");
  R->SetMinimumValue(18);
  R->SetMaximumValue(99);
  // An empty edit fails here too, so a range check also rejects a field left blank.
  const struct {
    const char* Typed;
    bool Valid;
  } Cases[] = {{"42", true}, {"17", false}, {"abc", false}, {"", false}, {"١٢", false}};
  for (const auto& C : Cases) {
    Type(Age, C.Typed);
    EXPECT_NO_THROW(Vals->Validate()) << C.Typed;
    EXPECT_EQ(R->GetValid(), C.Valid) << C.Typed;
    // The summary text follows the latest run: it is absent after "42", appears with "17", and
    // stays a single entry through the later failures because the message is the same.
    EXPECT_EQ(Texts().size(), C.Valid ? 0u : 1u) << C.Typed;
  }
}

}  // namespace

namespace {

// An edit that tells validators what to check: its text in upper case.
class TValidatedEdit : public TKxEdit, public IKxValidationProperty {
 public:
  using TKxEdit::TKxEdit;
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TKxEdit::QueryInterface(IID, Obj); }
  Integer AddRef() override { return -1; }
  Integer Release() override { return -1; }
  // The control answers for the validation interface itself and leaves other requests to TKxEdit.
  // With two base classes the interface has its own address inside the object, so the cast is
  // needed before the pointer is stored as void.
  bool GetInterface(const TGUID& IID, void** Obj) override {
    if (IID == IKxValidationProperty::IID) {
      *Obj = static_cast<IKxValidationProperty*>(this);
      return true;
    }
    return TKxEdit::GetInterface(IID, Obj);
  }
  Variant GetValidationPropertyValue() override { return Variant(AnsiUpperCase(GetText())); }
  String GetValidationPropertyName() override { return "Text"; }
};

TEST_F(ValidatorRulesTest, AControlThatNamesItsValueIsReadThroughItsInterface) {
  auto* E = new TValidatedEdit(F);
  E->SetParent(F);
  auto* C = new TKxCompareValidator(F);
  Vals->Insert(C);
  C->SetPropertyToValidate("Tag");
  C->SetControlToValidate(E);
  // Assigning the control replaced "Tag" with the name the control gives. A property name chosen
  // by hand must therefore be set after SetControlToValidate.
  EXPECT_EQ(C->GetPropertyToValidate(), "Text");  // named by the control
  C->SetValueToCompare("ÉTÉ");
  E->SetText("été");
  // The value comes from the control's interface, so the typed "été" is compared as "ÉTÉ".
  C->Validate();
  EXPECT_TRUE(C->GetValid());
  // A plain control names nothing.
  C->SetControlToValidate(AddEdit(60, "Plain"));
  // The name taken from the earlier control does not carry over to one that names nothing.
  EXPECT_EQ(C->GetPropertyToValidate(), "");
}

}  // namespace

namespace {

// A summary and an indicator of the application's own that record what the
// container asks of them.
class TRecordingPartner : public TComponent, public IKxValidationSummary, public IKxErrorIndicator {
 public:
  using TComponent::TComponent;
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TComponent::QueryInterface(IID, Obj); }
  Integer AddRef() override { return -1; }
  Integer Release() override { return -1; }
  // One object serves as summary and indicator, so each request must get the matching base
  // pointer. Handing out the wrong one would send calls through the wrong interface.
  bool GetInterface(const TGUID& IID, void** Obj) override {
    if (IID == IKxValidationSummary::IID) {
      *Obj = static_cast<IKxValidationSummary*>(this);
      return true;
    }
    if (IID == IKxErrorIndicator::IID) {
      *Obj = static_cast<IKxErrorIndicator*>(this);
      return true;
    }
    return TComponent::GetInterface(IID, Obj);
  }
  // Both interfaces name their update pair alike; one record serves.
  void BeginUpdate() override { Calls.push_back("begin"); }
  void EndUpdate() override { Calls.push_back("end"); }
  void AddError(const String& M) override { Calls.push_back("add " + M); }
  void RemoveError(const String& M) override { Calls.push_back("remove " + M); }
  // A null control is recorded as "nil", so a call meant for every entry can be told from one for
  // a named control.
  void IndicatorSetError(TControl* C, const String& M) override {
    Calls.push_back("set " + (C ? C->GetName() : String("nil")) + " " + M);
  }
  void SetClientError(IKxErrorIndicatorClient*) override { Calls.push_back("client"); }
  std::vector<String> Calls;
};

TEST_F(ValidatorRulesTest, TheContainerAsksItsPartnersOnlyWhatARunNeeds) {
  auto* P = new TRecordingPartner(F);
  P->SetName("Partner");
  Vals->SetValidationSummaryComponent(P);
  Vals->SetErrorIndicatorComponent(P);
  EXPECT_TRUE(Vals->Validate());
  // The pairs are doubled because the same object receives the summary's and the indicator's
  // update calls. With no validators nothing else is asked.
  EXPECT_EQ(P->Calls, (std::vector<String>{"begin", "begin", "end", "end"}));

  TKxEdit* E = AddEdit(20, "Field");
  AddValidator<TKxRequiredFieldValidator>(E, "needed");
  P->Calls.clear();
  EXPECT_FALSE(Vals->Validate());
  // A failure adds its summary text before it sets the icon, and both happen inside the updates.
  EXPECT_EQ(P->Calls, (std::vector<String>{"begin", "begin", "add needed", "set Field needed", "end", "end"}));
  Type(E, "x");
  P->Calls.clear();
  EXPECT_TRUE(Vals->Validate());
  // A pass sends an empty text for the control, which takes its icon away and explains the
  // trailing blank, and then removes the message from the summary.
  EXPECT_EQ(P->Calls, (std::vector<String>{"begin", "begin", "set Field ", "remove needed", "end", "end"}));
}

}  // namespace
