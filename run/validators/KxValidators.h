// Validators: components that check the value of a control each, held in
// order by a TKxValidators container. Validate runs them, reports every
// failure to an optional validation summary (a list of error texts) and an
// optional error indicator (an icon beside the failing control), and lets
// the application stop at the first failure.
//
// Six kinds exist (required field, compare, range, file-mask expression,
// custom, controls compare); a process-wide registry lists them with their
// display names.
#pragma once

#include <vector>

#include "KxComponentBase.h"
#include "Variants.h"
#include "vcl/Controls.h"

namespace vcl {
class TStringList;
class TReader;
}  // namespace vcl

namespace kx {

class IKxErrorIndicator;
class TKxValidators;

class IKxValidationProperty : public IInterface {
 public:
  static const TGUID IID;  // {564FD9F5-BE57-4559-A6AF-B0624C956E50}
  virtual Variant GetValidationPropertyValue() = 0;
  virtual String GetValidationPropertyName() = 0;

 protected:
  ~IKxValidationProperty() = default;
};

class IKxValidationSummary : public IInterface {
 public:
  static const TGUID IID;  // {F2E4F4E5-E831-4514-93C9-0E2ACA941DCF}
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void AddError(const String& ErrorMessage) = 0;
  virtual void RemoveError(const String& ErrorMessage) = 0;

 protected:
  ~IKxValidationSummary() = default;
};

VCL_DECLARE_EXCEPTION(EValidatorError, Exception)

enum TKxValidateCompareOperator {
  vcoLessThan,
  vcoLessOrEqual,
  vcoEqual,
  vcoGreaterOrEqual,
  vcoGreaterThan,
  vcoNotEqual
};
VCL_DECLARE_ENUM(TKxValidateCompareOperator)

using TKxCustomValidateEvent = TEvent<void(TObject* Sender, Variant ValueToValidate, bool& Valid)>;
class TKxBaseValidator;
using TKxValidateFailEvent = TEvent<void(TObject* Sender, TKxBaseValidator* BaseValidator, bool& Continue)>;

// Whether the relation of a value to the compared value passes Operator.
bool KxValidateCompare(const Variant& Value, const Variant& Compared, TKxValidateCompareOperator Operator);

class TKxBaseValidator : public TKxComponent {
  VCL_DECLARE_CLASS(TKxBaseValidator, TKxComponent)
 public:
  explicit TKxBaseValidator(TComponent* AOwner);
  ~TKxBaseValidator() override;

  // The kind registry.
  static void RegisterBaseValidator(const String& DisplayName, TClass ValidatorClass);
  static Integer BaseValidatorsCount();
  // Raises EQuillException for an index outside 0..count-1.
  static void GetBaseValidatorInfo(Integer Index, String& DisplayName, TClass& ValidatorClass);

  TControl* GetErrorControl() const { return FErrorControl; }
  void SetErrorControl(TControl* Value);
  TControl* GetControlToValidate() const { return FControlToValidate; }
  void SetControlToValidate(TControl* Value);
  String GetPropertyToValidate() const { return FPropertyToValidate; }
  void SetPropertyToValidate(const String& Value) { FPropertyToValidate = Value; }
  String GetGroupName() const { return FGroupName; }
  void SetGroupName(const String& Value) { FGroupName = Value; }
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  String GetErrorMessage() const { return FErrorMessage; }
  void SetErrorMessage(const String& Value) { FErrorMessage = Value; }
  TNotifyEvent OnValidateFailed;

  TKxValidators* GetValidators() const { return FValidators; }

  virtual Variant GetValidationPropertyValue();
  virtual void SetValid(bool Value);
  virtual bool GetValid() const { return FValid; }
  virtual void Validate() = 0;
  // No kind gives a data link.
  virtual TObject* GetDataLink(TControl* AControl) { return nullptr; }

  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

 protected:
  virtual void DoValidateFailed();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ReadState(TReader* Reader) override;
  // The value of a property of a control, as Validate reads it.
  static Variant ReadControlValue(TControl* AControl, const String& PropName, bool DatesAsDates);
  void SetControlRef(TControl*& Field, TControl* Value);
  // Whether any control reference of this validator still holds C (a kind
  // with references of its own adds them), so that its free notification
  // stays while one does.
  virtual bool ReferencesControl(TControl* C) const { return C == FErrorControl || C == FControlToValidate; }
  // Counts a failure of a validator of Container that was freed before it
  // could store it.
  static void CountFailure(TKxValidators* Container);

 private:
  friend class TKxValidators;
  bool FValid = true;
  TControl* FErrorControl = nullptr;
  TControl* FControlToValidate = nullptr;
  String FPropertyToValidate;
  String FGroupName;
  bool FEnabled = true;
  String FErrorMessage;
  TKxValidators* FValidators = nullptr;
};

// Fails for an empty text (and, for a date, the date 0); a number or a
// Boolean is always there, so it passes.
class TKxRequiredFieldValidator : public TKxBaseValidator {
  VCL_DECLARE_CLASS(TKxRequiredFieldValidator, TKxBaseValidator)
 public:
  using TKxBaseValidator::TKxBaseValidator;
  void Validate() override;
};

class TKxCompareValidator : public TKxBaseValidator {
  VCL_DECLARE_CLASS(TKxCompareValidator, TKxBaseValidator)
 public:
  using TKxBaseValidator::TKxBaseValidator;
  void Validate() override;
  Variant GetValueToCompare() const { return FValueToCompare; }
  void SetValueToCompare(const Variant& Value) { FValueToCompare = Value; }
  TKxValidateCompareOperator GetOperator() const { return FOperator; }
  void SetOperator(TKxValidateCompareOperator Value) { FOperator = Value; }

 private:
  Variant FValueToCompare;
  TKxValidateCompareOperator FOperator = vcoEqual;
};

class TKxRangeValidator : public TKxBaseValidator {
  VCL_DECLARE_CLASS(TKxRangeValidator, TKxBaseValidator)
 public:
  using TKxBaseValidator::TKxBaseValidator;
  void Validate() override;
  Variant GetMinimumValue() const { return FMinimumValue; }
  void SetMinimumValue(const Variant& Value) { FMinimumValue = Value; }
  Variant GetMaximumValue() const { return FMaximumValue; }
  void SetMaximumValue(const Variant& Value) { FMaximumValue = Value; }

 private:
  Variant FMinimumValue, FMaximumValue;
};

// Passes when the value's text equals the expression or matches it as a
// file mask (MatchesMask: *, ? and [sets], case-insensitive). A mask the
// matcher rejects raises its EMaskException out of Validate.
class TKxRegularExpressionValidator : public TKxBaseValidator {
  VCL_DECLARE_CLASS(TKxRegularExpressionValidator, TKxBaseValidator)
 public:
  using TKxBaseValidator::TKxBaseValidator;
  void Validate() override;
  String GetValidationExpression() const { return FValidationExpression; }
  void SetValidationExpression(const String& Value) { FValidationExpression = Value; }

 private:
  String FValidationExpression;
};

class TKxCustomValidator : public TKxBaseValidator {
  VCL_DECLARE_CLASS(TKxCustomValidator, TKxBaseValidator)
 public:
  using TKxBaseValidator::TKxBaseValidator;
  void Validate() override;
  TKxCustomValidateEvent OnValidate;

 protected:
  virtual bool DoValidate();
};

class TKxControlsCompareValidator : public TKxBaseValidator {
  VCL_DECLARE_CLASS(TKxControlsCompareValidator, TKxBaseValidator)
 public:
  using TKxBaseValidator::TKxBaseValidator;
  ~TKxControlsCompareValidator() override;
  void Validate() override;
  TControl* GetCompareToControl() const { return FCompareToControl; }
  void SetCompareToControl(TControl* Value);
  String GetCompareToProperty() const { return FCompareToProperty; }
  void SetCompareToProperty(const String& Value) { FCompareToProperty = Value; }
  TKxValidateCompareOperator GetOperator() const { return FOperator; }
  void SetOperator(TKxValidateCompareOperator Value) { FOperator = Value; }
  bool GetAllowNull() const { return FAllowNull; }
  void SetAllowNull(bool Value) { FAllowNull = Value; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool ReferencesControl(TControl* C) const override {
    return C == FCompareToControl || TKxBaseValidator::ReferencesControl(C);
  }

 private:
  TControl* FCompareToControl = nullptr;
  String FCompareToProperty;
  TKxValidateCompareOperator FOperator = vcoEqual;
  bool FAllowNull = true;
};

class TKxValidators : public TKxComponent {
  VCL_DECLARE_CLASS(TKxValidators, TKxComponent)
 public:
  explicit TKxValidators(TComponent* AOwner);
  ~TKxValidators() override;

  bool Validate() { return Validate(String()); }
  bool Validate(const String& GroupName);
  void Insert(TKxBaseValidator* Validator);
  void Remove(TKxBaseValidator* Validator);
  void Exchange(Integer Index1, Integer Index2);
  Integer GetCount() const { return Integer(FItems.size()); }
  TKxBaseValidator* GetItem(Integer Index) const { return FItems.at(size_t(Index)); }

  // The summary and the indicator as interfaces (null when unset).
  IKxValidationSummary* GetValidationSummary() const { return FSummary; }
  IKxErrorIndicator* GetErrorIndicator() const { return FIndicator; }
  // The components behind them, as the form stores them. A component that
  // does not implement the interface raises EQuillException and changes
  // nothing.
  TComponent* GetValidationSummaryComponent() const { return FSummaryComponent; }
  void SetValidationSummaryComponent(TComponent* Value);
  TComponent* GetErrorIndicatorComponent() const { return FIndicatorComponent; }
  void SetErrorIndicatorComponent(TComponent* Value);
  TKxValidateFailEvent OnValidateFailed;

  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 protected:
  virtual bool DoValidateFailed(TKxBaseValidator* Validator);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TKxBaseValidator;
  std::vector<TKxBaseValidator*> FItems;
  // Failures its validators stored so far: a run still sees a failure of a
  // validator that its own handler then freed.
  UInt64 FFailuresStored = 0;
  TComponent* FSummaryComponent = nullptr;
  IKxValidationSummary* FSummary = nullptr;
  TComponent* FIndicatorComponent = nullptr;
  IKxErrorIndicator* FIndicator = nullptr;
};

class TKxValidationSummary : public TKxComponent, public IKxValidationSummary {
  VCL_DECLARE_CLASS(TKxValidationSummary, TKxComponent)
 public:
  explicit TKxValidationSummary(TComponent* AOwner);
  ~TKxValidationSummary() override;

  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TKxComponent::QueryInterface(IID, Obj); }
  Integer AddRef() override { return -1; }
  Integer Release() override { return -1; }

  void BeginUpdate() override;
  void EndUpdate() override;
  void AddError(const String& ErrorMessage) override;
  void RemoveError(const String& ErrorMessage) override;
  TStringList* GetSummaries();

  TNotifyEvent OnChange;
  TNotifyEvent OnAddError;
  TNotifyEvent OnRemoveError;

 protected:
  virtual void Change();

 private:
  TStringList* FSummaries = nullptr;
  Integer FUpdateCount = 0;
  Integer FPendingChanges = 0;
};

}  // namespace kx
