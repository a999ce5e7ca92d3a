/*
 * Registers the constraint item and its collection with the class system and carries out the
 * item's changes. The text setters store a value only when it differs and then call Changed, so
 * the owning collection hears of real changes only. Assign copies all settings at once and reports
 * them together.
 */
#include "DBConstraints.h"

#include "TypInfo.h"

namespace vcl {

// The default of 0 for FromDictionary matches the field's initial false; the two must stay in
// step.
VCL_CLASS_EX(TCheckConstraint, TCollectionItem, &DefaultFactory<TCheckConstraint>, {
  Published<TCheckConstraint>(Rec)
      .Prop("CustomConstraint", &TCheckConstraint::GetCustomConstraint, &TCheckConstraint::SetCustomConstraint)
      .Prop("ErrorMessage", &TCheckConstraint::GetErrorMessage, &TCheckConstraint::SetErrorMessage)
      .Prop("FromDictionary", &TCheckConstraint::GetFromDictionary, &TCheckConstraint::SetFromDictionary)
      .Default(0)
      .Prop("ImportedConstraint", &TCheckConstraint::GetImportedConstraint,
            &TCheckConstraint::SetImportedConstraint);
})
VCL_CLASS_EX(TCheckConstraints, TCollection, nullptr, (void)0)

void TCheckConstraint::Assign(TPersistent* Source) {
  if (auto* C = dynamic_cast<TCheckConstraint*>(Source)) {
    FCustomConstraint = C->FCustomConstraint;
    FErrorMessage = C->FErrorMessage;
    FImportedConstraint = C->FImportedConstraint;
    FFromDictionary = C->FFromDictionary;
    // The fields are set directly, not through the setters, so one notification follows when the
    // item is complete.
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

String TCheckConstraint::GetDisplayName() const {
  // The application's own condition takes precedence over the imported one.
  if (!FCustomConstraint.empty()) return FCustomConstraint;
  if (!FImportedConstraint.empty()) return FImportedConstraint;
  if (!FErrorMessage.empty()) return FErrorMessage;
  return ClassName();
}

void TCheckConstraint::SetCustomConstraint(const String& Value) {
  if (Value == FCustomConstraint) return;
  FCustomConstraint = Value;
  Changed(false);
}
void TCheckConstraint::SetErrorMessage(const String& Value) {
  if (Value == FErrorMessage) return;
  FErrorMessage = Value;
  Changed(false);
}
void TCheckConstraint::SetImportedConstraint(const String& Value) {
  if (Value == FImportedConstraint) return;
  FImportedConstraint = Value;
  Changed(false);
}

}  // namespace vcl
