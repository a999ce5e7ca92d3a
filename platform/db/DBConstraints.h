// Record-level check constraints of a dataset: each holds the condition a
// record must meet (the one typed by the application and the one imported
// from the database's dictionary) and the message shown when it fails.
#pragma once

#include "Classes.h"

namespace vcl {

class TCheckConstraint : public TCollectionItem {
  VCL_DECLARE_CLASS(TCheckConstraint, TCollectionItem)
 public:
  explicit TCheckConstraint(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;
  // The condition, or the message, or the class name when both are empty.
  String GetDisplayName() const override;

  const String& GetCustomConstraint() const { return FCustomConstraint; }
  void SetCustomConstraint(const String& Value);
  const String& GetErrorMessage() const { return FErrorMessage; }
  void SetErrorMessage(const String& Value);
  bool GetFromDictionary() const { return FFromDictionary; }
  void SetFromDictionary(bool Value) { FFromDictionary = Value; }
  const String& GetImportedConstraint() const { return FImportedConstraint; }
  void SetImportedConstraint(const String& Value);

 private:
  String FCustomConstraint, FErrorMessage, FImportedConstraint;
  bool FFromDictionary = false;
};

class TCheckConstraints : public TCollection {
  VCL_DECLARE_CLASS(TCheckConstraints, TCollection)
 public:
  explicit TCheckConstraints(TPersistent* AOwner)
      : TCollection(TCheckConstraint::StaticClass()), FOwner(AOwner) {}
  TCheckConstraint* Add() { return static_cast<TCheckConstraint*>(TCollection::Add()); }
  TCheckConstraint* Items(Integer Index) const { return static_cast<TCheckConstraint*>(GetItem(Index)); }
  // Copies Value's settings into the constraint at Index.
  void SetItems(Integer Index, TCheckConstraint* Value) { SetItem(Index, Value); }
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

}  // namespace vcl
