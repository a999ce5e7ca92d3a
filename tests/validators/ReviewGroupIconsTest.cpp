// Icons of validators that did not take part in a run (another group) stay
// while their failure stands, as their summary texts do; a run of their own
// group that passes takes them away.
#include "ValidatorsTestSupport.h"

using namespace valtest;

namespace {

class ReviewGroupIconsTest : public ValidatorsFixture {};

TEST_F(ReviewGroupIconsTest, ARunOfOneGroupLeavesTheIconsOfAnotherGroupsFailures) {
  TKxEdit* Street = AddEdit(20, "Street");
  TKxEdit* Card = AddEdit(60, "Card");
  AddValidator<TKxRequiredFieldValidator>(Street, "Street missing")->SetGroupName("Address");
  AddValidator<TKxRequiredFieldValidator>(Card, "Card missing")->SetGroupName("Payment");
  // An ungrouped check on the street edit that always passes: it runs in
  // every group's run.
  auto* Length = AddValidator<TKxRegularExpressionValidator>(Street, "Street too long");
  Length->SetValidationExpression("*");

  EXPECT_FALSE(Vals->Validate("Address"));
  ASSERT_NE(Ind->IconOf(Street), nullptr);
  Type(Card, "4111");
  EXPECT_TRUE(Vals->Validate("Payment"));
  // The street is still wrong: its icon stays beside its text.
  EXPECT_EQ(Texts(), std::vector<String>{"Street missing"});
  ASSERT_NE(Ind->IconOf(Street), nullptr);
  EXPECT_EQ(Ind->GetError(Street), "Street missing");
  EXPECT_EQ(Ind->IconOf(Card), nullptr);

  Type(Street, "Hauptstraße 1");
  EXPECT_TRUE(Vals->Validate("address"));
  EXPECT_EQ(Ind->IconOf(Street), nullptr);
  EXPECT_TRUE(Texts().empty());
}

}  // namespace
