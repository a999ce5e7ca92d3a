// Handlers of the application that free what they were handed: a custom
// validator's OnValidate that frees the validator itself or the container
// (closing the form does both), a validator's OnValidateFailed that frees
// it. Nothing is stored into freed memory, and the run still fails.
#include "ValidatorsTestSupport.h"

using namespace valtest;

namespace {

class ReviewCustomHandlerTest : public ValidatorsFixture {};

TEST_F(ReviewCustomHandlerTest, AHandlerThatFreesTheValidatorOrItsContainerEndsTheCheckQuietly) {
  enum TFrees { freesValidator, freesContainer };
  for (TFrees Frees : {freesValidator, freesContainer}) {
    SCOPED_TRACE(Frees == freesValidator ? "frees the validator" : "frees the container");
    TKxEdit* E = AddEdit(20, "Edit");
    auto* C = AddValidator<TKxCustomValidator>(E, "refused");
    bool Called = false;
    C->OnValidate = TKxCustomValidateEvent([&, Frees](TObject* Sender, Variant, bool& Valid) {
      Called = true;
      Valid = false;
      if (Frees == freesValidator) {
        delete static_cast<TKxCustomValidator*>(Sender);
      } else {
        TKxValidators* Doomed = Vals;
        Vals = nullptr;
        delete Doomed;
      }
    });
    TKxValidators* Run = Vals;
    EXPECT_FALSE(Run->Validate());
    EXPECT_TRUE(Called);
    if (Vals) { EXPECT_EQ(Vals->GetCount(), 0); }
    delete E;
  }
}

TEST_F(ReviewCustomHandlerTest, AValidatorCalledDirectlyMayBeFreedByItsHandler) {
  TKxEdit* E = AddEdit(20, "Edit");
  auto* C = AddValidator<TKxCustomValidator>(E, "refused");
  C->OnValidate = TKxCustomValidateEvent([](TObject* Sender, Variant, bool& Valid) {
    Valid = false;
    delete static_cast<TKxCustomValidator*>(Sender);
  });
  C->Validate();
  EXPECT_EQ(Vals->GetCount(), 0);
}

TEST_F(ReviewCustomHandlerTest, AFailureWhoseHandlerFreesTheValidatorStillFailsTheRun) {
  TKxEdit* E = AddEdit(20, "Edit");
  auto* Passing = AddValidator<TKxRequiredFieldValidator>(E, "never shown");
  E->SetText("filled");
  TKxEdit* Empty = AddEdit(60, "Empty");
  auto* Doomed = AddValidator<TKxRequiredFieldValidator>(Empty, "required");
  Doomed->OnValidateFailed = TNotifyEvent([](TObject* Sender) { delete Sender; });
  EXPECT_FALSE(Vals->Validate());
  EXPECT_EQ(Vals->GetCount(), 1);
  EXPECT_EQ(Vals->GetItem(0), Passing);
  EXPECT_TRUE(Vals->Validate());  // what is left passes
}

}  // namespace
