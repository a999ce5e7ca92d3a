// A control that one validator references twice (compared-to control and
// error control, or compared-to control and validated control) keeps its
// free notification while any of the references holds it: freeing it
// later clears the reference that is left instead of leaving it dangling.
#include "ValidatorsTestSupport.h"

using namespace valtest;

namespace {

class ReviewSharedReferenceTest : public ValidatorsFixture {
 protected:
  // Edits owned elsewhere: only a free notification tells the validator.
  TKxEdit* LooseEdit(const char* Text) {
    auto* E = new TKxEdit(nullptr);
    E->SetParent(F);
    E->SetText(Text);
    Loose.push_back(E);
    return E;
  }
  void Free(TKxEdit* E) {
    Loose.erase(std::remove(Loose.begin(), Loose.end(), E), Loose.end());
    delete E;
  }
  void TearDown() override {
    for (TKxEdit* E : Loose) delete E;
    ValidatorsFixture::TearDown();
  }
  std::vector<TKxEdit*> Loose;
};

TEST_F(ReviewSharedReferenceTest, DroppingOneOfTwoReferencesKeepsTheOtherWatched) {
  enum TDrop { dropErrorControl, dropControlToValidate };
  for (TDrop Drop : {dropErrorControl, dropControlToValidate}) {
    SCOPED_TRACE(Drop == dropErrorControl ? "error control moved away" : "validated control moved away");
    TKxEdit* A = LooseEdit("same");
    TKxEdit* B = LooseEdit("same");
    TKxEdit* C = LooseEdit("other");
    auto* V = AddValidator<TKxControlsCompareValidator>(A, "must match");
    V->SetCompareToControl(B);
    V->SetCompareToProperty("Text");
    if (Drop == dropErrorControl) {
      V->SetErrorControl(B);
      V->SetErrorControl(C);  // B stays the compared-to control
    } else {
      V->SetControlToValidate(B);
      V->SetPropertyToValidate("Text");
      V->SetControlToValidate(C);  // B stays the compared-to control
      V->SetPropertyToValidate("Text");
    }
    EXPECT_EQ(V->GetCompareToControl(), B);
    Free(B);
    EXPECT_EQ(V->GetCompareToControl(), nullptr);
    // The run reads the other side as null, not through the freed edit.
    EXPECT_FALSE(Vals->Validate());
    delete V;
    for (TKxEdit* E : std::vector<TKxEdit*>(Loose)) Free(E);
  }
}

TEST_F(ReviewSharedReferenceTest, MovingTheComparedToControlKeepsTheValidatedOneWatched) {
  TKxEdit* A = LooseEdit("x");
  TKxEdit* B = LooseEdit("x");
  auto* V = AddValidator<TKxControlsCompareValidator>(A, "must match");
  V->SetCompareToControl(A);
  V->SetCompareToControl(B);
  V->SetErrorControl(B);
  V->SetErrorControl(nullptr);  // B stays the compared-to control
  Free(A);
  EXPECT_EQ(V->GetControlToValidate(), nullptr);
  Free(B);
  EXPECT_EQ(V->GetCompareToControl(), nullptr);
  EXPECT_TRUE(Vals->Validate());  // both sides null, nulls allowed
}

}  // namespace
