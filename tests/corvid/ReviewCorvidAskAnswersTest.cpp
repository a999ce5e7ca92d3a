// Answers of the answer list with many buttons: every button number is an
// answer, set from code or by a click, never one cut down to a byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../support/FormSupport.h"
#include "KxcAskListBox.h"
#include "vcl/Forms.h"

using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

TEST(ReviewCorvidAskAnswers, EveryButtonNumberIsAnAnswer) {
  // The values straddle the byte limit: cut down to a byte, 256 would read as 0 and 300 as 44.
  for (Integer Buttons : {2, 255, 256, 300}) {
    SCOPED_TRACE(Buttons);
    ResetInputState();
    std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 1200, 200);
    // Owned by the form, so it goes with it at the end of each pass.
    auto* A = new TKxcAskListBox(Form.get());
    A->SetParent(Form.get());
    // At two pixels each, 300 buttons take 600 pixels before any spacing, leaving the last one
    // within reach of a click.
    A->SetButtonWidth(2);
    A->SetBounds(0, 0, 1150, 150);
    TStringList Captions;
    for (Integer I = 1; I <= Buttons; ++I) Captions.Add(std::to_string(I));
    A->SetButtons(&Captions);
    A->Items()->Add("First");
    A->Items()->Add("Second");
    Form->Show();
    Pump();
    EXPECT_TRUE(A->SetPushedButtonInLine(0, Buttons));
    EXPECT_EQ(A->GetPushedButtonInLine(0), Buttons);
    EXPECT_EQ(A->CountPushedButtonsInColon(Buttons), 1);
    // One past the last button is refused, and the answer already set must survive.
    EXPECT_FALSE(A->SetPushedButtonInLine(0, Buttons + 1));
    EXPECT_EQ(A->GetPushedButtonInLine(0), Buttons);
    const TRect B = A->ButtonRect(1, Buttons);
    SimulateClick(At(A, (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2));
    Pump();
    EXPECT_EQ(A->GetPushedButtonInLine(1), Buttons);
    // Two seconds later, the second click cannot pair with the first as a double-click.
    AdvanceTickCount(2000);
    SimulateClick(At(A, (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2));
    Pump();
    // Clicking the pushed button again releases it; 0 means no answer.
    EXPECT_EQ(A->GetPushedButtonInLine(1), 0);
  }
  ResetInputState();
}

}  // namespace
