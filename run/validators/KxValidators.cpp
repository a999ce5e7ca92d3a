/*
 * Runs a list of checks on control values and reports the outcome. A container walks its
 * validators in list order; each one reads its control's value, judges it and stores the result
 * through SetValid, which also counts failures in the container. From those results the container
 * feeds error texts to a summary and icons to an indicator, both held in update mode for the
 * length of the run. Event handlers may free objects halfway, so pointers are watched or looked up
 * again before use. Controls and components are held as plain pointers, kept valid by free
 * notifications. A process-wide registry lists the validator classes.
 */
#include "KxValidators.h"

#include <algorithm>

#include "Classes.Lists.h"
#include "Classes.Streaming.h"
#include "KxErrorIndicator.h"
#include "KxValidatorsConst.h"
#include "Masks.h"
#include "TypInfo.h"
#include "Units.h"
#include "vcl/ComponentWatch.h"

namespace kx {

// Supports finds an interface by this id, so a control that offers a validation property must
// answer to the same value.
const TGUID IKxValidationProperty::IID = TGUID::FromString("{564FD9F5-BE57-4559-A6AF-B0624C956E50}");
const TGUID IKxValidationSummary::IID = TGUID::FromString("{F2E4F4E5-E831-4514-93C9-0E2ACA941DCF}");

VCL_CLASS(EValidatorError, Exception)
VCL_ENUM(TKxValidateCompareOperator, vcoLessThan, vcoLessOrEqual, vcoEqual, vcoGreaterOrEqual,
         vcoGreaterThan, vcoNotEqual)

bool KxValidateCompare(const Variant& Value, const Variant& Compared, TKxValidateCompareOperator Operator) {
  // Values that cannot be brought to one type (the text "abc" against a
  // number) are not comparable: the check fails rather than raising out of
  // the run.
  TVariantRelationship R = vrNotEqual;
  try {
    // For 7 against 10 this gives vrLessThan, which passes vcoLessThan, vcoLessOrEqual and
    // vcoNotEqual below and fails the other three.
    R = VarCompareValue(Value, Compared);
  } catch (EVariantError&) {
    R = vrNotEqual;
  } catch (EConvertError&) {
    R = vrNotEqual;
  }
  // vrNotEqual means unequal without an order. Of the six operators only vcoNotEqual accepts it,
  // so a text that cannot be compared with a number passes vcoNotEqual and fails the rest.
  switch (Operator) {
    case vcoLessThan: return R == vrLessThan;
    case vcoLessOrEqual: return R == vrLessThan || R == vrEqual;
    case vcoEqual: return R == vrEqual;
    case vcoGreaterOrEqual: return R == vrGreaterThan || R == vrEqual;
    case vcoGreaterThan: return R == vrGreaterThan;
    case vcoNotEqual: return R != vrEqual;
  }
  // Reached only when Operator holds a number outside the enumeration; such a check fails.
  return false;
}

// ---------------------------------------------------------------------------
// The kind registry
// ---------------------------------------------------------------------------
namespace {

// One registry entry. The class is the key: RegisterBaseValidator looks for duplicates by Class
// and does not compare display names.
struct TValidatorKind {
  String DisplayName;
  TClass Class;
};

// A pointer set to a constant null is ready before any dynamic initialiser runs, so other units
// may register kinds while they load, in whatever order that happens.
std::vector<TValidatorKind>* GKinds = nullptr;

// Builds the registry on first use. GKinds must be assigned before the first registration, because
// RegisterBaseValidator calls Kinds() again; with GKinds still null that call would start building
// anew without end.
std::vector<TValidatorKind>& Kinds() {
  if (!GKinds) {
    GKinds = new std::vector<TValidatorKind>;
    // The six kinds, in the order the designer offers them.
    TKxBaseValidator::RegisterBaseValidator("Required Field Validator", TKxRequiredFieldValidator::StaticClass());
    TKxBaseValidator::RegisterBaseValidator("Compare Validator", TKxCompareValidator::StaticClass());
    TKxBaseValidator::RegisterBaseValidator("Range Validator", TKxRangeValidator::StaticClass());
    TKxBaseValidator::RegisterBaseValidator("Regular Expression Validator",
                                            TKxRegularExpressionValidator::StaticClass());
    TKxBaseValidator::RegisterBaseValidator("Custom Validator", TKxCustomValidator::StaticClass());
    TKxBaseValidator::RegisterBaseValidator("Controls Compare Validator",
                                            TKxControlsCompareValidator::StaticClass());
  }
  return *GKinds;
}

void InitValidatorsUnit() { Kinds(); }
// The null matters as much as the delete: a later call of Kinds() then builds a fresh list and
// does not touch freed memory.
void FinalValidatorsUnit() {
  delete GKinds;
  GKinds = nullptr;
}

// Compares type-info pointers, so a property counts as a date only when it is declared with one of
// exactly these three types.
bool IsDateProp(PPropInfo P) {
  return P->PropType == TypeInfoDateTime() || P->PropType == TypeInfoDate() || P->PropType == TypeInfoTime();
}

}  // namespace

VCL_UNIT(KxValidators, "", InitValidatorsUnit, FinalValidatorsUnit)

// Loading the package registers the kinds, so that form files that hold
// validators read without further set-up.
namespace {
// The constant exists for its initialiser, which calls InitValidatorsUnit at load time. The unit's
// own initialisation may call it again without harm, since Kinds() builds only while GKinds is
// null.
const bool GKindsAtLoad = (InitValidatorsUnit(), true);
}

// Adds a kind at the end of the list, so indexes already handed out stay good. A class that is
// already listed is skipped and keeps its first display name. RegisterClass makes the class known
// to the streaming system by name.
void TKxBaseValidator::RegisterBaseValidator(const String& DisplayName, TClass ValidatorClass) {
  std::vector<TValidatorKind>& K = Kinds();
  for (const TValidatorKind& E : K)
    if (E.Class == ValidatorClass) return;
  RegisterClass(ValidatorClass);
  K.push_back({DisplayName, ValidatorClass});
}

// Valid indexes for GetBaseValidatorInfo run from 0 to this count less one; with just the six
// built-in kinds that is 0 to 5.
Integer TKxBaseValidator::BaseValidatorsCount() { return Integer(Kinds().size()); }

void TKxBaseValidator::GetBaseValidatorInfo(Integer Index, String& DisplayName, TClass& ValidatorClass) {
  std::vector<TValidatorKind>& K = Kinds();
  // Checked before either output is written, so a caller's variables are unchanged when this
  // raises.
  if (Index < 0 || Index >= Integer(K.size())) throw EQuillException(Format(RsEInvalidIndexd, {Index}));
  DisplayName = K[size_t(Index)].DisplayName;
  ValidatorClass = K[size_t(Index)].Class;
}

// ---------------------------------------------------------------------------
// TKxBaseValidator
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxBaseValidator, TKxComponent, nullptr, {
  Published<TKxBaseValidator>(Rec)
      .Prop("Valid", &TKxBaseValidator::GetValid, &TKxBaseValidator::SetValid)
      .Default(1)
      .Prop("ErrorControl", &TKxBaseValidator::GetErrorControl, &TKxBaseValidator::SetErrorControl)
      .Prop("ControlToValidate", &TKxBaseValidator::GetControlToValidate, &TKxBaseValidator::SetControlToValidate)
      .Prop("PropertyToValidate", &TKxBaseValidator::GetPropertyToValidate, &TKxBaseValidator::SetPropertyToValidate)
      .Prop("GroupName", &TKxBaseValidator::GetGroupName, &TKxBaseValidator::SetGroupName)
      .Prop("Enabled", &TKxBaseValidator::GetEnabled, &TKxBaseValidator::SetEnabled)
      .Default(1)
      .Prop("ErrorMessage", &TKxBaseValidator::GetErrorMessage, &TKxBaseValidator::SetErrorMessage)
      .Prop("OnValidateFailed", &TKxBaseValidator::OnValidateFailed);
})

TKxBaseValidator::TKxBaseValidator(TComponent* AOwner) : TKxComponent(AOwner) {}

// Gives up the free notifications first, then leaves the container. Remove asserts that
// FValidators is that container, so the link must still be set here. A container that is itself
// being destroyed clears FValidators beforehand, and this step is skipped.
TKxBaseValidator::~TKxBaseValidator() {
  SetErrorControl(nullptr);
  SetControlToValidate(nullptr);
  if (FValidators) FValidators->Remove(this);
}

// Field is one of this validator's own control members, passed by reference. It gets the new value
// before ReferencesControl is asked, so the answer covers what is still held. If ErrorControl and
// ControlToValidate are both the same edit, clearing ErrorControl keeps the notification, and
// Notification can still null the other pointer when the edit is freed.
void TKxBaseValidator::SetControlRef(TControl*& Field, TControl* Value) {
  if (Field == Value) return;
  TControl* Old = Field;
  Field = Value;
  // Another reference of this validator may still need the old control.
  if (Old && !ReferencesControl(Old)) Old->RemoveFreeNotification(this);
  if (Value) Value->FreeNotification(this);
}

// A new control replaces the property name as well: by the name the control reports through
// IKxValidationProperty, or by an empty one. Code that sets both must therefore set
// ControlToValidate first and PropertyToValidate after it.
void TKxBaseValidator::SetControlToValidate(TControl* Value) {
  if (Value == FControlToValidate) return;
  SetControlRef(FControlToValidate, Value);
  // While a form loads, the stored property name must win, whichever of the two properties is read
  // first.
  if (ComponentState().Contains(csLoading)) return;
  IKxValidationProperty* VP = nullptr;
  FPropertyToValidate = Value && Supports(Value, VP) ? VP->GetValidationPropertyName() : String();
}

void TKxBaseValidator::SetErrorControl(TControl* Value) { SetControlRef(FErrorControl, Value); }

// Stores the outcome and, for a failure, counts it before the event fires. The handler may free
// this validator, so nothing here touches a member after DoValidateFailed. Each call with false
// counts and fires again, even if the validator was already invalid.
void TKxBaseValidator::SetValid(bool Value) {
  FValid = Value;
  if (Value) return;
  if (FValidators) ++FValidators->FFailuresStored;
  DoValidateFailed();
}

// Lives in the base class because FFailuresStored is private to the container and friendship is
// not inherited: a derived kind such as TKxCustomValidator cannot raise the counter itself.
void TKxBaseValidator::CountFailure(TKxValidators* Container) {
  if (Container) ++Container->FFailuresStored;
}

void TKxBaseValidator::DoValidateFailed() {
  // Calls a local copy, so the event stays alive during the call even if the handler frees this
  // validator.
  if (TNotifyEvent Handler = OnValidateFailed) Handler(this);
}

// The control's own IKxValidationProperty comes first, and PropName is then ignored. Otherwise the
// value is read through type information. A missing control, an empty name, and an unknown or
// unreadable property all give Null and raise nothing here.
Variant TKxBaseValidator::ReadControlValue(TControl* AControl, const String& PropName, bool DatesAsDates) {
  if (!AControl) return Null();
  IKxValidationProperty* VP = nullptr;
  if (Supports(AControl, VP)) return VP->GetValidationPropertyValue();
  if (PropName.empty()) return Null();
  PPropInfo P = GetPropInfo(AControl, PropName);
  if (!P || !P->IsReadable()) return Null();
  Variant V = GetPropValue(AControl, PropName, false);
  // Marks the value as a date so that the required-field check takes its varDate branch. As a
  // plain floating-point number the date 0 would count as filled in.
  if (DatesAsDates && IsDateProp(P)) V = VarAsType(V, varDate);
  return V;
}

Variant TKxBaseValidator::GetValidationPropertyValue() {
  return ReadControlValue(FControlToValidate, FPropertyToValidate, true);
}

// Both fields are tested separately because one control may fill both roles. The property name is
// kept; with no control ReadControlValue gives Null.
void TKxBaseValidator::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FControlToValidate) FControlToValidate = nullptr;
  if (AComponent == FErrorControl) FErrorControl = nullptr;
}

TComponent* TKxBaseValidator::GetParentComponent() const { return FValidators; }

// Moves the validator to another container outside loading. Null, or a component that is not a
// TKxValidators, leaves it without a container.
void TKxBaseValidator::SetParentComponent(TComponent* Value) {
  if (ComponentState().Contains(csLoading)) return;  // ReadState files it
  if (FValidators) FValidators->Remove(this);
  if (auto* V = dynamic_cast<TKxValidators*>(Value)) V->Insert(this);
}

// Joins the container that is being read before the validator's own properties are read. Insert
// appends, so the order in the form file becomes the order of the run.
void TKxBaseValidator::ReadState(TReader* Reader) {
  if (auto* V = dynamic_cast<TKxValidators*>(Reader->Parent())) {
    if (FValidators && FValidators != V) FValidators->Remove(this);
    V->Insert(this);
  }
  TKxComponent::ReadState(Reader);
}

// ---------------------------------------------------------------------------
// The kinds
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxRequiredFieldValidator, TKxBaseValidator, &DefaultFactory<TKxRequiredFieldValidator>, (void)0)

void TKxRequiredFieldValidator::Validate() {
  const Variant V = GetValidationPropertyValue();
  switch (VarType(V) & varTypeMask) {
    // A date is stored as a day number, so 0 stands for a date not filled in and fails; any other
    // day number passes.
    case varDate: SetValid(VarCompareValue(V, Variant(0)) != vrEqual); break;
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case varBoolean:
    case varByte: case varShortInt: case varWord: case varLongWord: case varInt64:
      // A number or a Boolean is always filled in; a failure of an earlier
      // run must not stay.
      SetValid(true);
      break;
    // Only a text equal to "" fails here. A text of one space differs from it and passes, as
    // nothing is trimmed.
    default: SetValid(VarCompareValue(V, Variant("")) != vrEqual); break;
  }
}

VCL_CLASS_EX(TKxCompareValidator, TKxBaseValidator, &DefaultFactory<TKxCompareValidator>, {
  Published<TKxCompareValidator>(Rec)
      .Prop("ValueToCompare", &TKxCompareValidator::GetValueToCompare, &TKxCompareValidator::SetValueToCompare)
      .Prop("Operator", &TKxCompareValidator::GetOperator, &TKxCompareValidator::SetOperator)
      .Default(vcoEqual);
})

void TKxCompareValidator::Validate() {
  // With the default operator vcoEqual the value must equal ValueToCompare; a value that cannot be
  // compared passes only under vcoNotEqual.
  SetValid(KxValidateCompare(GetValidationPropertyValue(), FValueToCompare, FOperator));
}

VCL_CLASS_EX(TKxRangeValidator, TKxBaseValidator, &DefaultFactory<TKxRangeValidator>, {
  Published<TKxRangeValidator>(Rec)
      .Prop("MinimumValue", &TKxRangeValidator::GetMinimumValue, &TKxRangeValidator::SetMinimumValue)
      .Prop("MaximumValue", &TKxRangeValidator::GetMaximumValue, &TKxRangeValidator::SetMaximumValue);
})

void TKxRangeValidator::Validate() {
  // One reading, one outcome: Valid is set once per run.
  const Variant V = GetValidationPropertyValue();
  // Both bounds are included: with 1 and 10, the values 1 and 10 pass while 0 and 11 fail. A
  // minimum above the maximum lets no number through. The second comparison is skipped when the
  // first fails.
  SetValid(KxValidateCompare(V, FMinimumValue, vcoGreaterOrEqual) &&
           KxValidateCompare(V, FMaximumValue, vcoLessOrEqual));
}

VCL_CLASS_EX(TKxRegularExpressionValidator, TKxBaseValidator, &DefaultFactory<TKxRegularExpressionValidator>, {
  Published<TKxRegularExpressionValidator>(Rec)
      .Prop("ValidationExpression", &TKxRegularExpressionValidator::GetValidationExpression,
            &TKxRegularExpressionValidator::SetValidationExpression);
})

void TKxRegularExpressionValidator::Validate() {
  const String S = VarToStr(GetValidationPropertyValue());
  // Equality is tested first, so a text identical to the expression passes without reaching the
  // mask matcher, even where the matcher would reject that expression as a mask.
  SetValid(S == FValidationExpression || MatchesMask(S, FValidationExpression));
}

VCL_CLASS_EX(TKxCustomValidator, TKxBaseValidator, &DefaultFactory<TKxCustomValidator>, {
  Published<TKxCustomValidator>(Rec).Prop("OnValidate", &TKxCustomValidator::OnValidate);
})

bool TKxCustomValidator::DoValidate() {
  // The handler starts from the stored outcome. One that leaves Valid alone keeps the result of
  // the previous run, and without a handler that result simply stands. The control is read only
  // when a handler is set.
  bool Result = GetValid();
  if (TKxCustomValidateEvent Handler = OnValidate) Handler(this, GetValidationPropertyValue(), Result);
  return Result;
}

void TKxCustomValidator::Validate() {
  // The handler may free this validator (or the form around it): its
  // outcome is then stored nowhere.
  TComponentWatch Self(this);
  // Taken before the handler runs: once this validator is freed, its FValidators can no longer be
  // read.
  TKxValidators* const Container = GetValidators();
  TComponentWatch ContainerWatch(Container);
  const bool Result = DoValidate();
  // A live validator stores the result, and SetValid counts a failure. For a freed one the failure
  // is counted directly, provided the container still exists; without that,
  // TKxValidators::Validate would see no change in the counter and could report success.
  if (!Self.Gone())
    SetValid(Result);
  else if (!Result && !ContainerWatch.Gone())
    CountFailure(Container);  // the run still hears that it failed
}

VCL_CLASS_EX(TKxControlsCompareValidator, TKxBaseValidator, &DefaultFactory<TKxControlsCompareValidator>, {
  Published<TKxControlsCompareValidator>(Rec)
      .Prop("CompareToControl", &TKxControlsCompareValidator::GetCompareToControl,
            &TKxControlsCompareValidator::SetCompareToControl)
      .Prop("CompareToProperty", &TKxControlsCompareValidator::GetCompareToProperty,
            &TKxControlsCompareValidator::SetCompareToProperty)
      .Prop("Operator", &TKxControlsCompareValidator::GetOperator, &TKxControlsCompareValidator::SetOperator)
      .Default(vcoEqual)
      .Prop("AllowNull", &TKxControlsCompareValidator::GetAllowNull, &TKxControlsCompareValidator::SetAllowNull)
      .Default(1);
})

TKxControlsCompareValidator::~TKxControlsCompareValidator() { SetCompareToControl(nullptr); }

// Follows SetControlRef and SetControlToValidate for the third reference. It asks the overridden
// ReferencesControl, so a control that also serves as ControlToValidate or ErrorControl keeps its
// notification. Outside loading it replaces CompareToProperty too, so set the control before the
// property name.
void TKxControlsCompareValidator::SetCompareToControl(TControl* Value) {
  if (Value == FCompareToControl) return;
  TControl* Old = FCompareToControl;
  FCompareToControl = Value;
  if (Old && !ReferencesControl(Old)) Old->RemoveFreeNotification(this);
  if (Value) Value->FreeNotification(this);
  if (ComponentState().Contains(csLoading)) return;
  IKxValidationProperty* VP = nullptr;
  FCompareToProperty = Value && Supports(Value, VP) ? VP->GetValidationPropertyName() : String();
}

void TKxControlsCompareValidator::Notification(TComponent* AComponent, TOperation Operation) {
  TKxBaseValidator::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FCompareToControl) FCompareToControl = nullptr;
}

void TKxControlsCompareValidator::Validate() {
  const Variant V = GetValidationPropertyValue();
  const Variant Other = ReadControlValue(FCompareToControl, FCompareToProperty, false);
  // With AllowNull off, a missing value on either side fails whatever the operator, vcoNotEqual
  // included. With it on, such values go on to the ordinary comparison. An empty text is not null
  // and is compared like any other text.
  if (!FAllowNull && (VarIsClear(V) || VarIsNull(V) || VarIsClear(Other) || VarIsNull(Other))) {
    SetValid(false);
    return;
  }
  SetValid(KxValidateCompare(V, Other, FOperator));
}

// ---------------------------------------------------------------------------
// TKxValidators
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxValidators, TKxComponent, &DefaultFactory<TKxValidators>, {
  Published<TKxValidators>(Rec)
      .Prop("ValidationSummary", &TKxValidators::GetValidationSummaryComponent,
            &TKxValidators::SetValidationSummaryComponent)
      .Prop("ErrorIndicator", &TKxValidators::GetErrorIndicatorComponent, &TKxValidators::SetErrorIndicatorComponent)
      .Prop("OnValidateFailed", &TKxValidators::OnValidateFailed);
})

TKxValidators::TKxValidators(TComponent* AOwner) : TKxComponent(AOwner) {}

// The container owns its validators and frees them from the last to the first. The loop asks the
// list again on each pass and keeps no index, so it stays right if freeing one validator makes
// another leave.
TKxValidators::~TKxValidators() {
  while (!FItems.empty()) {
    TKxBaseValidator* V = FItems.back();
    FItems.pop_back();
    V->FValidators = nullptr;  // so that it does not remove itself
    delete V;
  }
  SetValidationSummaryComponent(nullptr);
  SetErrorIndicatorComponent(nullptr);
}

void TKxValidators::SetValidationSummaryComponent(TComponent* Value) {
  if (Value == FSummaryComponent) return;
  IKxValidationSummary* I = nullptr;
  // Raised before any field changes, so the previous summary stays in place after a refusal.
  if (Value && !Supports(Value, I)) throw EQuillException(Format(RsENotAValidationSummary, {Value->GetName()}));
  // One component may act as both summary and indicator. Its notification is dropped only when the
  // other role does not hold it; otherwise the pointer of that role would dangle after the
  // component is freed.
  if (FSummaryComponent && FSummaryComponent != FIndicatorComponent) FSummaryComponent->RemoveFreeNotification(this);
  FSummaryComponent = Value;
  FSummary = I;
  if (Value) Value->FreeNotification(this);
}

// The mirror of SetValidationSummaryComponent, with the same order: check, release the old
// component, store component and interface together, then ask for notification.
void TKxValidators::SetErrorIndicatorComponent(TComponent* Value) {
  if (Value == FIndicatorComponent) return;
  IKxErrorIndicator* I = nullptr;
  if (Value && !Supports(Value, I)) throw EQuillException(Format(RsENotAnErrorIndicator, {Value->GetName()}));
  if (FIndicatorComponent && FIndicatorComponent != FSummaryComponent) FIndicatorComponent->RemoveFreeNotification(this);
  FIndicatorComponent = Value;
  FIndicator = I;
  if (Value) Value->FreeNotification(this);
}

// The interface pointers do not keep their components alive, so each is cleared together with its
// component. The two tests are independent because both roles may belong to the same component.
void TKxValidators::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FSummaryComponent) {
    FSummaryComponent = nullptr;
    FSummary = nullptr;
  }
  if (AComponent == FIndicatorComponent) {
    FIndicatorComponent = nullptr;
    FIndicator = nullptr;
  }
}

// Takes ownership and appends the validator at the end. Inserting one that is already listed
// changes nothing, which lets ReadState call this freely.
void TKxValidators::Insert(TKxBaseValidator* Validator) {
  Assert(Validator != nullptr, RsEInsertNilValidator, "KxValidators", __LINE__);
  // One container at a time: a validator left listed in its old container
  // would be freed under it.
  if (Validator->FValidators && Validator->FValidators != this) Validator->FValidators->Remove(Validator);
  Validator->FValidators = this;
  if (std::find(FItems.begin(), FItems.end(), Validator) == FItems.end()) FItems.push_back(Validator);
}

// Hands the validator back without freeing it; from here on this container's destructor no longer
// deletes it. The validator must belong to this container.
void TKxValidators::Remove(TKxBaseValidator* Validator) {
  Assert(Validator != nullptr, RsERemoveNilValidator, "KxValidators", __LINE__);
  Assert(Validator->FValidators == this, RsEValidatorNotChild, "KxValidators", __LINE__);
  Validator->FValidators = nullptr;
  auto It = std::find(FItems.begin(), FItems.end(), Validator);
  if (It != FItems.end()) FItems.erase(It);
}

// List order is run order, so this changes which failure is reported first. The message names the
// first bad index: with three validators, Exchange(1, 9) reports 9.
void TKxValidators::Exchange(Integer Index1, Integer Index2) {
  if (Index1 < 0 || Index1 >= GetCount() || Index2 < 0 || Index2 >= GetCount())
    throw EListError(Format("List index out of bounds (%d)", {Index1 < 0 || Index1 >= GetCount() ? Index1 : Index2}));
  std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
}

// Passes the validators on in list order, so that a saved form reads back with the same run order.
void TKxValidators::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (TKxBaseValidator* V : FItems) Proc(V);
}

// Without a handler the answer is true and the run goes on; a handler ends the run by setting
// Continue to false.
bool TKxValidators::DoValidateFailed(TKxBaseValidator* Validator) {
  bool Continue = true;
  // A copy: the handler may free this container, and its event with it.
  if (TKxValidateFailEvent Handler = OnValidateFailed) Handler(this, Validator, Continue);
  return Continue;
}

// Returns true when no validator that took part failed, so also when none took part. The run opens
// the updates, collects icons that may be cleared, walks the validators, then clears what no
// failure claims and closes the updates.
bool TKxValidators::Validate(const String& GroupName) {
  // Handlers may free the container, the summary or the indicator: each is
  // watched, and what is gone is not touched again.
  TComponentWatch Self(this);
  // Kept in locals so that EndUpdate reaches the same objects that got BeginUpdate, even if a
  // handler assigns another summary or indicator, or frees the container.
  TComponent* const SummaryOwner = FSummaryComponent;
  TComponent* const IndicatorOwner = FIndicatorComponent;
  IKxValidationSummary* const Summary = FSummary;
  IKxErrorIndicator* const Indicator = FIndicator;
  TComponentWatch SummaryWatch(SummaryOwner), IndicatorWatch(IndicatorOwner);
  auto SummaryLive = [&] { return Summary && !SummaryWatch.Gone(); };
  auto IndicatorLive = [&] { return Indicator && !IndicatorWatch.Gone(); };

  if (Summary) Summary->BeginUpdate();
  // If the indicator fails to open, the summary is already open and must be closed here, since
  // CloseUpdates is not in force yet.
  try {
    if (Indicator) Indicator->BeginUpdate();
  } catch (...) {
    if (SummaryLive()) Summary->EndUpdate();
    throw;
  }
  // Closes in the reverse order of opening. An exception from the indicator still closes the
  // summary, which would otherwise hold back its change event for good.
  auto CloseUpdates = [&] {
    try {
      if (IndicatorLive()) Indicator->EndUpdate();
    } catch (...) {
      if (SummaryLive()) Summary->EndUpdate();
      throw;
    }
    if (SummaryLive()) Summary->EndUpdate();
  };

  bool Result = true;
  try {
    // The control that shows a validator's icon.
    auto IconControl = [](TKxBaseValidator* V) { return V->FErrorControl ? V->FErrorControl : V->FControlToValidate; };
    // Whether a validator takes part in this run.
    auto TakesPart = [&](TKxBaseValidator* V) {
      // A validator without a group takes part in every run. One in group "Page1" runs for
      // "page1", as case is ignored, but not for the empty name that Validate() passes.
      return V->FEnabled && (V->FGroupName.empty() || AnsiSameText(V->FGroupName, GroupName));
    };
    // Icons of controls whose validators all pass go at the end of the run;
    // so do the summary texts of passing validators that no failure repeats.
    std::vector<TControl*> ToClear;
    // Gathers the controls of enabled validators from all groups, each control once. Failures in
    // the loop and the filters after it take out those whose icon has to stay.
    if (Indicator)
      for (TKxBaseValidator* V : FItems)
        if (V->FEnabled && V->FControlToValidate) {
          TControl* C = IconControl(V);
          if (std::find(ToClear.begin(), ToClear.end(), C) == ToClear.end()) ToClear.push_back(C);
        }
    std::vector<String> Passed, Failed;
    bool Stopped = false;
    // Validators can be freed by handlers: walk a copy and skip those gone.
    const std::vector<TKxBaseValidator*> Items = FItems;
    for (TKxBaseValidator* V : Items) {
      if (Self.Gone()) break;
      // Looks the pointer up without following it, as it may already be freed. This must come
      // before the first access to V.
      if (std::find(FItems.begin(), FItems.end(), V) == FItems.end()) continue;
      // Enabled and group are read at this validator's turn, so a handler that disables a later
      // validator takes effect within the same run.
      if (!V->FEnabled) continue;
      if (!V->FGroupName.empty() && !AnsiSameText(V->FGroupName, GroupName)) continue;
      // Only the difference counts, as the counter is never reset. If it stands at 4 and the
      // validator stores a failure and is then freed by its handler, it reads 5, and the run knows
      // of the failure without touching the validator.
      const UInt64 FailuresBefore = FFailuresStored;
      V->Validate();
      if (Self.Gone()) {
        Result = false;  // the run did not finish: nothing was shown to pass
        break;
      }
      if (std::find(FItems.begin(), FItems.end(), V) == FItems.end()) {
        // Freed (or moved) by a handler: a failure it stored still counts.
        if (FFailuresStored != FailuresBefore) Result = false;
        continue;
      }
      if (V->GetValid()) {
        if (!V->FErrorMessage.empty()) Passed.push_back(V->FErrorMessage);
        continue;
      }
      // A failure without a message or a control has nothing to show, but it still makes the run
      // fail and reaches OnValidateFailed below.
      if (!V->FErrorMessage.empty() && V->FControlToValidate) {
        TControl* C = IconControl(V);
        const String Message = V->FErrorMessage;
        Failed.push_back(Message);
        if (SummaryLive()) Summary->AddError(Message);
        if (IndicatorLive()) Indicator->IndicatorSetError(C, Message);
        // One failure is enough to keep the icon: if the required check passes and the range check
        // fails on the same edit, the edit leaves this list.
        ToClear.erase(std::remove(ToClear.begin(), ToClear.end(), C), ToClear.end());
      }
      Result = false;
      // The handler is called first and Self is asked after it, since the handler itself may free
      // the container.
      if (!DoValidateFailed(V) || Self.Gone()) {
        Stopped = true;  // the run ends here: nothing is cleared
        break;
      }
    }
    // Self is tested again because the loop can also end with the container gone while Stopped is
    // still false; FItems must not be read then.
    if (!Stopped && !Self.Gone()) {
      // A control freed during the run is no longer referenced by any
      // validator: it has no icon left to clear.
      auto Referenced = [&](TControl* C) {
        return std::any_of(FItems.begin(), FItems.end(),
                           [&](TKxBaseValidator* V) { return V->FErrorControl == C || V->FControlToValidate == C; });
      };
      ToClear.erase(std::remove_if(ToClear.begin(), ToClear.end(), [&](TControl* C) { return !Referenced(C); }),
                    ToClear.end());
      // An icon that a validator of another group still stands failed for
      // stays, as its summary text does.
      auto StillFailed = [&](TControl* C) {
        return std::any_of(FItems.begin(), FItems.end(), [&](TKxBaseValidator* V) {
          // Looks only at validators outside this run, whose Valid dates from earlier. If one of
          // group "A" stands failed on an edit, a clean run of group "B" leaves that edit's icon
          // alone.
          return V->FEnabled && !TakesPart(V) && !V->GetValid() && !V->FErrorMessage.empty() &&
                 V->FControlToValidate && IconControl(V) == C;
        });
      };
      ToClear.erase(std::remove_if(ToClear.begin(), ToClear.end(), StillFailed), ToClear.end());
      // An empty message is how the indicator is told to drop the icon.
      if (IndicatorLive())
        for (TControl* C : ToClear) Indicator->IndicatorSetError(C, String());
      // Two validators may share one message. If one passes and the other fails, the text stays;
      // case is ignored, as in RemoveError.
      if (SummaryLive())
        for (const String& M : Passed)
          if (std::none_of(Failed.begin(), Failed.end(), [&](const String& F) { return AnsiSameText(F, M); }))
            Summary->RemoveError(M);
    }
  } catch (...) {
    CloseUpdates();
    throw;
  }
  // Stands outside the try block, so an exception raised while closing does not lead to closing a
  // second time.
  CloseUpdates();
  return Result;
}

// ---------------------------------------------------------------------------
// TKxValidationSummary
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxValidationSummary, TKxComponent, &DefaultFactory<TKxValidationSummary>, {
  Published<TKxValidationSummary>(Rec)
      .Implements<IKxValidationSummary>()
      .Prop("OnChange", &TKxValidationSummary::OnChange)
      .Prop("OnAddError", &TKxValidationSummary::OnAddError)
      .Prop("OnRemoveError", &TKxValidationSummary::OnRemoveError);
})

TKxValidationSummary::TKxValidationSummary(TComponent* AOwner) : TKxComponent(AOwner) {}

TKxValidationSummary::~TKxValidationSummary() { delete FSummaries; }

// The list is created on first request and belongs to the summary, which frees it; callers must
// not.
TStringList* TKxValidationSummary::GetSummaries() {
  if (!FSummaries) FSummaries = new TStringList;
  return FSummaries;
}

// Keeps each text once, ignoring case: after "Name missing", adding "NAME MISSING" does nothing
// and the first spelling stays. Inside an update OnAddError is not fired, nor made up for later;
// listeners then hear only OnChange.
void TKxValidationSummary::AddError(const String& ErrorMessage) {
  TStringList* L = GetSummaries();
  for (Integer I = 0; I < L->Count(); ++I)
    if (AnsiSameText(L->Get(I), ErrorMessage)) return;
  L->Add(ErrorMessage);
  if (FUpdateCount == 0 && OnAddError) OnAddError(this);
  Change();
}

void TKxValidationSummary::RemoveError(const String& ErrorMessage) {
  TStringList* L = GetSummaries();
  for (Integer I = 0; I < L->Count(); ++I)
    if (AnsiSameText(L->Get(I), ErrorMessage)) {
      // The first match is enough, since AddError admits no second one. The return also keeps the
      // loop from going on over shifted indexes.
      L->Delete(I);
      if (FUpdateCount == 0 && OnRemoveError) OnRemoveError(this);
      Change();
      return;
    }
}

// Inside an update a change is only counted; EndUpdate then reports all of them with one event.
void TKxValidationSummary::Change() {
  if (FUpdateCount > 0) {
    ++FPendingChanges;
    return;
  }
  if (OnChange) OnChange(this);
}

void TKxValidationSummary::BeginUpdate() { ++FUpdateCount; }

// Only the outermost call reports, and only if something changed: three texts added within one
// update give a single OnChange. A call without a matching BeginUpdate is ignored, so the count
// never drops below zero.
void TKxValidationSummary::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount > 0 || FPendingChanges == 0) return;
  // Reset before the event, so that a handler which opens and closes an update of its own does not
  // set off the same report again.
  FPendingChanges = 0;
  Change();
}

}  // namespace kx
