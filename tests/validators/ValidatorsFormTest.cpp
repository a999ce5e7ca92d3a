// Validating a form the way a user meets it: values typed into edits,
// Validate after each round, and Valid, the summary and the icons read
// after every run.
#include "ValidatorsTestSupport.h"

#include "Classes.Lists.h"
#include "vcl/StdCtrls.h"

using namespace valtest;

namespace {

class ValidatorsFormTest : public ValidatorsFixture {};

TEST_F(ValidatorsFormTest, TypedValuesDecideValidTheSummaryAndTheIcons) {
  TKxEdit* Name = AddEdit(20, "NameEdit");
  TKxEdit* Code = AddEdit(60, "CodeEdit");
  TKxEdit* City = AddEdit(100, "CityEdit");
  auto* NameReq = AddValidator<TKxRequiredFieldValidator>(Name, "Name is required");
  auto* CodeMask = AddValidator<TKxRegularExpressionValidator>(Code, "Four digits");
  CodeMask->SetValidationExpression("[0-9][0-9][0-9][0-9]");
  auto* CityMask = AddValidator<TKxRegularExpressionValidator>(City, "City starts with Zü");
  CityMask->SetValidationExpression("zü*");

  // Round 1: nothing typed.
  EXPECT_FALSE(Vals->Validate());
  EXPECT_FALSE(NameReq->GetValid());
  EXPECT_FALSE(CodeMask->GetValid());
  EXPECT_FALSE(CityMask->GetValid());
  EXPECT_EQ(Texts(), (std::vector<String>{"Name is required", "Four digits", "City starts with Zü"}));
  FinishBlinking();
  for (TKxEdit* E : {Name, Code, City}) EXPECT_TRUE(IconShown(Ind, E)) << E->GetName();
  EXPECT_EQ(Ind->GetError(Code), "Four digits");

  // Round 2: good name and city (non-ASCII, other case), a bad code.
  Type(Name, "Zoë Ωmega");
  Type(Code, "12a4");
  Type(City, "ZÜRICH");
  ASSERT_EQ(City->GetText(), "ZÜRICH");
  EXPECT_FALSE(Vals->Validate());
  EXPECT_TRUE(NameReq->GetValid());
  EXPECT_FALSE(CodeMask->GetValid());
  EXPECT_TRUE(CityMask->GetValid());
  // Texts of validators that pass now leave the summary.
  EXPECT_EQ(Texts(), (std::vector<String>{"Four digits"}));
  FinishBlinking();
  EXPECT_EQ(Ind->IconOf(Name), nullptr);
  EXPECT_EQ(Ind->IconOf(City), nullptr);
  EXPECT_TRUE(IconShown(Ind, Code));

  // Round 3: everything good.
  Type(Code, "8042");
  EXPECT_TRUE(Vals->Validate());
  EXPECT_TRUE(CodeMask->GetValid());
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Ind->GetCount(), 0);

  // Round 4: the name emptied again fails again.
  Type(Name, "");
  EXPECT_FALSE(Vals->Validate());
  EXPECT_EQ(Texts(), (std::vector<String>{"Name is required"}));
  EXPECT_EQ(Ind->GetCount(), 1);
}

TEST_F(ValidatorsFormTest, TheIconOnAnErrorControlGoesWhenTheValidatorPassesAgain) {
  TKxEdit* Amount = AddEdit(20, "AmountEdit");
  auto* Marker = new TLabel(F);
  Marker->SetParent(F);
  Marker->SetBounds(200, 20, 60, 20);
  auto* Req = AddValidator<TKxRequiredFieldValidator>(Amount, "Amount missing");
  Req->SetErrorControl(Marker);
  EXPECT_FALSE(Vals->Validate());
  EXPECT_NE(Ind->IconOf(Marker), nullptr);
  EXPECT_EQ(Ind->IconOf(Amount), nullptr);
  Type(Amount, "12");
  EXPECT_TRUE(Vals->Validate());
  EXPECT_EQ(Ind->IconOf(Marker), nullptr);
  EXPECT_EQ(Ind->GetCount(), 0);
}

TEST_F(ValidatorsFormTest, TheDrawnIconShowsRedBesideTheFailingEdit) {
  TKxEdit* Name = AddEdit(20, "NameEdit");
  AddValidator<TKxRequiredFieldValidator>(Name, "Name is required");
  F->Show();
  Pump();
  EXPECT_FALSE(Vals->Validate());
  FinishBlinking();
  Pump();
  TKxErrorControl* Icon = Ind->IconOf(Name);
  ASSERT_NE(Icon, nullptr);
  // Middle right, one pixel off the edit's right edge.
  EXPECT_EQ(Icon->Left(), Name->Left() + Name->Width() + 1);
  EXPECT_EQ(Icon->Top(), Name->Top() + (Name->Height() - 16) / 2);
  TBitmap Shot(F->Width(), F->Height());
  ASSERT_TRUE(CaptureWindow(F->Handle(), Shot.Canvas()->GetHandle()));
  TPoint O = F->ClientToScreen(TPoint(Icon->Left(), Icon->Top()));
  TColor C = Shot.Canvas()->GetPixel(O.X - F->Left() + 3, O.Y - F->Top() + 8);
  const Cardinal V = Cardinal(ColorToRGB(C));
  EXPECT_GT(V & 0xFF, 150u) << std::hex << V;          // red
  EXPECT_LT((V >> 8) & 0xFF, 90u) << std::hex << V;    // little green
  EXPECT_EQ(Icon->GetHint(), "Name is required");
}

}  // namespace
