// A tab click whose change handler frees the styled tab control.
#include <gtest/gtest.h>

#include <memory>

#include "../support/FormSupport.h"
#include "KxcTab.h"
#include "vcl/Forms.h"

using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

// The framework's tab control went on with the mouse press after OnChange
// had freed it.
TEST(ReviewCorvidTabFree, AChangeHandlerMayFreeTheControl) {
  ResetInputState();
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(40, 40, 320, 200);
  auto* T = new TKxcTabControl(Form.get());
  T->SetParent(Form.get());
  T->SetBounds(10, 10, 280, 120);
  T->Tabs()->Add("One");
  T->Tabs()->Add("Two");
  bool Freed = false;
  T->OnChange = [&](TObject*) {
    Freed = true;
    delete T;
  };
  Form->Show();
  Pump();
  const TRect R = T->TabRect(1);
  SimulateClick(At(T, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
  Pump();
  EXPECT_TRUE(Freed);
  ResetInputState();
}

}  // namespace
