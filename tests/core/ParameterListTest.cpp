// The parameter list and its dialog, driven as a user would: typing,
// clicking radio buttons and check boxes, Enter and Escape.
#include "ExTestSupport.h"
#include "KxParameterList.h"
#include "vcl/StdCtrls.h"

using namespace kx;
using namespace extest;

namespace {

// The dialog tests fill a fresh list L through Add, install a modal hook and then call
// ShowParameterDialog. The hook plays the user while the dialog is open, which is when the
// parameters have controls to act on. Once the call returns, the tests read the outcome from the
// parameters. The list is made after the base fixture is set up and deleted before that is torn
// down.
class ParameterListTest : public ExFixture {
 protected:
  void SetUp() override {
    ExFixture::SetUp();
    L = new TKxParameterList(nullptr);
  }
  void TearDown() override {
    delete L;
    ExFixture::TearDown();
  }
  // The name is set before AddParameter, since the list checks it there and refuses a duplicate.
  // The list then owns the parameter, so tests don't delete it.
  template <class T>
  T* Add(const String& Name, const String& Caption) {
    auto* P = new T(L);
    P->SetSearchName(Name);
    P->SetCaption(Caption);
    L->AddParameter(P);
    return P;
  }
  template <class T>
  static T* Control(TKxBaseParameter* P) {
    // The cast gives null for a control of another type and also for a parameter without a
    // control, as after the dialog has closed.
    auto* C = dynamic_cast<T*>(P->WinControl());
    EXPECT_NE(C, nullptr);
    return C;
  }
  static void ClickCenter(TControl* C) {
    SimulateClick(At(C, C->GetWidth() / 2, C->GetHeight() / 2));
    Pump();
  }
  TKxParameterList* L = nullptr;
};

TEST_F(ParameterListTest, PositionDialogIsTypedIntoAndConfirmedWithEnter) {
  auto* Current = Add<TKxEditParameter>("CurrentPosition", "Current");
  Current->SetReadOnly(true);
  Current->SetAsString("5 / 200");
  Current->SetWidth(150);
  Current->SetLabelWidth(80);
  auto* NewPos = Add<TKxEditParameter>("NewPosition", "New");
  NewPos->SetWidth(150);
  NewPos->SetLabelWidth(80);
  auto* Kind = Add<TKxRadioGroupParameter>("Kind", "Movement");
  for (const char* S : {"Absolute", "Forward", "Backward", "Percentage"}) Kind->ItemList()->Add(S);
  Kind->SetItemIndex(0);
  Kind->SetColumns(2);
  Kind->SetWidth(305);
  Kind->SetHeight(54);
  L->SetCaption("Go to record");
  L->ArrangeSettings().WrapControls = true;
  // Each edit takes 80 + 150 = 230 pixels, so a pair side by side would need 460.
  L->ArrangeSettings().MaxWidth = 350;

  // Set before the dialog is shown, because ShowParameterDialog returns only after the form has
  // closed. The locals captured by reference are still alive while the hook runs.
  Application->SetModalHook([&](TCustomForm* F) {
    EXPECT_EQ(F->GetText(), "Go to record");
    auto* CurrentEdit = Control<TEdit>(Current);
    EXPECT_EQ(CurrentEdit->GetText(), "5 / 200");
    EXPECT_TRUE(CurrentEdit->GetReadOnly());
    auto* Edit = Control<TEdit>(NewPos);
    EXPECT_EQ(Edit->GetLeft(), 8 + 80) << "the caption takes the label width";
    EXPECT_GT(Edit->GetTop(), CurrentEdit->GetTop()) << "two 230-pixel items do not fit in 350";
    ClickCenter(Edit);
    SimulateText("20");
    auto* Group = Control<TRadioGroup>(Kind);
    EXPECT_EQ(Group->GetWidth(), 305);
    ClickCenter(Group->Buttons(3));
    // Enter goes to the focused control, so the edit takes the focus back after the click in the
    // radio group.
    Edit->SetFocus();
    SimulateKeyPress(VK_RETURN);
  });
  ASSERT_TRUE(L->ShowParameterDialog());
  // The lookup ignores case: the parameter was added as NewPosition.
  EXPECT_EQ(L->ParameterByName("newposition")->AsString(), "20");
  EXPECT_EQ(L->ParameterByName("NewPosition")->AsInteger(), 20);
  EXPECT_EQ(Kind->GetItemIndex(), 3);
  EXPECT_EQ(Current->AsString(), "5 / 200");
  EXPECT_EQ(L->ParameterDialog(), nullptr) << "the form goes with the dialog";
  EXPECT_EQ(NewPos->WinControl(), nullptr);
}

TEST_F(ParameterListTest, EscapeCancelsAndKeepsTheValues) {
  auto* P = Add<TKxEditParameter>("Name", "Name");
  P->SetAsString("before");
  Application->SetModalHook([&](TCustomForm*) {
    auto* Edit = Control<TEdit>(P);
    ClickCenter(Edit);
    SimulateText("xyz");
    SimulateKeyPress(VK_ESCAPE);
  });
  // Cancelling returns false, and the typed text never reaches the parameter.
  EXPECT_FALSE(L->ShowParameterDialog());
  EXPECT_EQ(P->AsString(), "before");
  // Text that is no number raises instead of reading as 0.
  EXPECT_THROW(P->AsInteger(), EConvertError);
}

TEST_F(ParameterListTest, ModifyAllDialogDisablesTheValueWhileClearingIsChecked) {
  auto* Field = Add<TKxComboBoxParameter>("ModifyField", "Field");
  for (const char* S : {"NAME", "CITY", "ZIP"}) Field->ItemList()->Add(S);
  Field->SetItemIndex(1);
  Field->SetLabelArrangeMode(lamAbove);
  auto* Clear = Add<TKxCheckBoxParameter>("ClearFieldValues", "Clear values");
  auto* ChangeTo = Add<TKxEditParameter>("ChangeTo", "Change to");
  // The reason names the other parameter by its search name and the value that disables this one:
  // true, so a checked box.
  ChangeTo->AddDisableReason("ClearFieldValues", true);
  auto* OnlyIfNull = Add<TKxCheckBoxParameter>("OnlyIfNull", "Only if empty");
  OnlyIfNull->AddDisableReason("ClearFieldValues", true);
  L->SetWidth(360);

  Application->SetModalHook([&](TCustomForm* F) {
    EXPECT_GE(F->ClientWidth(), 360);
    auto* Combo = Control<TComboBox>(Field);
    EXPECT_EQ(Combo->GetText(), "CITY");
    auto* Edit = Control<TEdit>(ChangeTo);
    EXPECT_TRUE(Edit->GetEnabled());
    ClickCenter(Control<TCheckBox>(Clear));
    EXPECT_FALSE(Edit->GetEnabled()) << "checking the box disables the value at once";
    EXPECT_FALSE(Control<TCheckBox>(OnlyIfNull)->GetEnabled());
    // The second click unchecks the box, so the edit can be typed into and Clear ends as false.
    ClickCenter(Control<TCheckBox>(Clear));
    EXPECT_TRUE(Edit->GetEnabled());
    ClickCenter(Edit);
    SimulateText("Berlin");
    Pump();
    Combo->SetFocus();
    // One step down from index 1, CITY, to index 2, ZIP.
    SimulateKeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(Combo->GetText(), "ZIP");
    ClickCenter(F->FindComponent("OkButton") ? static_cast<TControl*>(F->FindComponent("OkButton")) : nullptr);
  });
  ASSERT_TRUE(L->ShowParameterDialog());
  EXPECT_EQ(Field->AsString(), "ZIP");
  EXPECT_EQ(Field->GetItemIndex(), 2);
  EXPECT_FALSE(Clear->AsBoolean());
  EXPECT_EQ(ChangeTo->AsString(), "Berlin");
}

TEST_F(ParameterListTest, NamesAreUniqueAndBadIndexesRaise) {
  Add<TKxEditParameter>("A", "a");
  // Made without an owner, and "a" clashes with "A" because names are compared without case. The
  // test must not delete it after the refusal.
  auto* Dup = new TKxEditParameter(nullptr);
  Dup->SetSearchName("a");
  EXPECT_THROW(L->AddParameter(Dup), EKxParameterListError) << "the refused parameter is freed";
  EXPECT_EQ(L->Count(), 1);
  auto* R = Add<TKxRadioGroupParameter>("R", "r");
  R->ItemList()->Add("one");
  // With one item only index 0 exists, so 1 is the first index past the end.
  EXPECT_THROW(R->SetItemIndex(1), EKxParameterListError);
  // An unknown name gives null, while a bad index raises.
  EXPECT_EQ(L->ParameterByName("missing"), nullptr);
  delete R;
  EXPECT_EQ(L->Count(), 1) << "a parameter freed by itself leaves the list";
  EXPECT_THROW(L->Parameters(5), EListError);
}

}  // namespace
