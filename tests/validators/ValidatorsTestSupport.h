// A form to validate: edits typed into through the message queue, a frozen
// clock that steps the error indicator's blinking, and helpers to read the
// icons.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "../support/FormSupport.h"
#include "KxEdit.h"
#include "KxErrorIndicator.h"
#include "KxValidators.h"
#include "vcl/Forms.h"

namespace valtest {

using namespace vcl;
using namespace kx;
using testsupport::Pump;

// Advances the frozen clock by Ms and waits (pumping the worker's handed
// over calls) until the indicator has run one more blink step.
inline bool StepBlink(TKxErrorIndicator* Ind, Cardinal Ms = 250) {
  const Integer Before = Ind->BlinkSteps();
  AdvanceTickCount(Ms);
  const UInt64 Give = UInt64(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch()).count()) + 5000;
  while (Ind->BlinkSteps() == Before) {
    CheckSynchronize(5);
    if (UInt64(std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch()).count()) > Give)
      return false;
  }
  return true;
}

// Whether the control has an icon that shows now.
inline bool IconShown(TKxErrorIndicator* Ind, TControl* C) {
  TKxErrorControl* E = Ind->IconOf(C);
  return E && E->GetVisible();
}

class ValidatorsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 420, 300);
    Vals = new TKxValidators(F);
    Summary = new TKxValidationSummary(F);
    Ind = new TKxErrorIndicator(F);
    Vals->SetValidationSummaryComponent(Summary);
    Vals->SetErrorIndicatorComponent(Ind);
  }
  void TearDown() override {
    delete F;
    Pump();
    ResetInputState();
    FreezeTickCount(false);
  }
  TKxEdit* AddEdit(Integer Top, const char* Name) {
    auto* E = new TKxEdit(F);
    E->SetName(Name);
    E->SetParent(F);
    E->SetBounds(20, Top, 160, 24);
    E->SetText("");
    return E;
  }
  template <class V>
  V* AddValidator(TControl* C, const String& Message) {
    auto* R = new V(F);
    Vals->Insert(R);
    R->SetControlToValidate(C);
    R->SetPropertyToValidate("Text");
    R->SetErrorMessage(Message);
    return R;
  }
  // Replaces the edit's text the way a user does: focus, select all, type.
  // Text of several bytes arrives as one WM_CHAR per UTF-8 byte.
  void Type(TKxEdit* E, const String& Text) {
    if (!F->GetVisible()) F->Show();
    E->SetFocus();
    Pump();
    E->SelectAll();
    SimulateKeyPress(VK_DELETE);
    Pump();
    for (char Ch : Text) PostMessage(E->Handle(), WM_CHAR, WPARAM(Byte(Ch)), 0);
    Pump();
  }
  // Lets every icon finish its blinking (five blinks of 250 ms).
  void FinishBlinking() {
    for (int I = 0; I < 10 && Ind->BlinkThreadRunning(); ++I) ASSERT_TRUE(StepBlink(Ind));
  }
  std::vector<String> Texts() {
    std::vector<String> R;
    for (Integer I = 0; I < Summary->GetSummaries()->Count(); ++I) R.push_back(Summary->GetSummaries()->Get(I));
    return R;
  }
  TForm* F = nullptr;
  TKxValidators* Vals = nullptr;
  TKxValidationSummary* Summary = nullptr;
  TKxErrorIndicator* Ind = nullptr;
};

}  // namespace valtest
